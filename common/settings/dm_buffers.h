// TRVDEVMODE buffers of the driver libraries (zeroed global memory in the two
// kinds: the 1,572-byte DEVMODE the spooler sees, the 5,372-byte one with the
// non-device data), the private part's place and size, and the walk over the
// settings catalogue by table row and entry. It reads no setting.
#pragma once

#include "trv_records.h"

// Kinds of a TRVDEVMODE buffer: kind 1 the public and private part only; any
// other kind (0 is used) the whole record.
#define TRV_KIND_FULL 0
#define TRV_KIND_DEVMODE 1

// The bytes of a kind: TRV_DEVMODE_SIZE or TRV_FULL_SIZE.
DWORD dmGetSizeTRVDEVMODE(WORD kind);
// A zeroed global block of the kind's size (freed with dmDeleteTRVDEVMODE);
// NULL when out of memory.
TRVDEVMODE* dmCreateTRVDEVMODE(WORD kind);
// Copies the kind's bytes; nothing for a NULL argument.
void dmCopyTRVDEVMODE(TRVDEVMODE* dst, const TRVDEVMODE* src, WORD kind);
// Copies the non-device data (the 3,800 bytes from offset 1,572); returns
// dst (nothing copied for a NULL argument).
TRVDEVMODE* dmCopyNONDEVDAT(TRVDEVMODE* dst, const TRVDEVMODE* src);
// Clears the kind's bytes (nothing for NULL). Returns 0.
int dmZeroClearTRVDEVMODE(TRVDEVMODE* dm, WORD kind);
// Frees a block of dmCreateTRVDEVMODE, or another global block of the
// settings model (the skip array of the constraint pass); NULL is ignored.
void dmDeleteTRVDEVMODE(void* block);

// The private part (dm + 220), NULL for NULL.
BYTE* cdm_GetPrivateDataAddr(TRVDEVMODE* dm);
// The size of the private part, the value of dmDriverExtra: 1352.
WORD cdm_GetExtraSize(void);

// The catalogue walk: rows 0-11 of the range index (dma_catalog.h, DMA_ROW_*).
// The block of a row's items into *block: 1, or 0 for a row above 11 or a
// NULL output.
int dmGetDevmodeTableKind(WORD row, WORD* block);
// The DDM id of entry `index` of a row's item table; 0 at and past the end of
// the table, and for a row above 11.
WORD dmGetDevmodeDdmID(WORD row, WORD index);
