// Settings access of the driver libraries: the binding of the settings
// library mrlsetdb (loaded by the name in the driver library's own string
// table, shared by every user of the process and counted), and the reads and
// writes of one setting by DDM id through it, with string and LOGFONT results
// turned into pointers into the caller's records. Value-only shortcuts sit on
// top. It knows no setting's meaning; the effective values of settings that a
// master item switches off are ddm_core's.
//
// Results of ddm_GetValue and ddm_SetValue are those of mrlsetdb (dma_api.h:
// DMA_OK, DMA_ERR_*); without the library, or without its entry point, every
// access answers DMA_ERR_FAIL and writes nothing.
#pragma once

#include "dma_api.h"
#include "win32.h"

// The bytes a value buffer of ddm_GetValue holds: pointer-wide, so that it can
// receive a string or LOGFONT pointer. A scalar fills the bytes of the type
// handed out (a bit item its 4 bytes) and leaves the others as they were:
// zero the buffer to read it as a number.
#define DDM_VALUE_BYTES sizeof(DWORD_PTR)

// ---------------------------------------------------------------- binding
// Counts one user of the settings access. The first user loads mrlsetdb from
// the driver directory (vqlib_GetDriverDirectory: the resource library must be
// started) by the file name in string IDS_SETDB_LIBRARY_FILE of `module`, the
// driver library's own module. 1 when the library is loaded or another user
// was counted first (whether or not that first load worked); 0 for a first
// user whose module is NULL, whose string is missing or does not fit a path,
// or whose load failed. Every call, successful or not, is matched by one
// ddm_AccessEnd.
int ddm_AccessInit(HINSTANCE module);
// Counts one user less (never below zero); the last one frees mrlsetdb and
// forgets its entry points.
void ddm_AccessEnd(void);

// ---------------------------------------------------------------- item access
// Reads one item (dma_GetValue). `value` holds DDM_VALUE_BYTES bytes. On
// success a string or LOGFONT (type 6 or 9) is handed out as a pointer into
// the caller's record (block 0 `dm`, block 1 its non-device data, block 2
// `pd`); nothing is copied. An offset outside its block answers DMA_ERR_FAIL
// and leaves the offset in `value`.
WORD ddm_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value);
// Writes one item (dma_SetValue): `value` points to the value, or for strings
// and LOGFONTs to a pointer to the text or the LOGFONTW.
WORD ddm_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD type, DWORD size, const void* value);

// ---------------------------------------------------------------- shortcuts
// The item's value itself, pointer-wide since a string (type 6) gives its
// pointer. The expected type fixes the size the read must give: 4 for BOOL,
// long and DWORD, 2 for short and WORD, 1 for BYTE, any for a string; the type
// read is not compared. 0 for a NULL `dm`, another expected type, a failed
// read or another size: callers use it only where 0 is a safe default.
DWORD_PTR ctl_GetDDMValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type);
// Writes `value` (a string's pointer for type 6) with the size of its type
// (ddm_ValueSizeOfType); types without a plain value write nothing. The
// result of the write is not reported: 0, or -1 for a NULL `dm`.
int ctl_SetDDMValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type, DWORD_PTR value);
// The size the value shortcuts write a plain value with: 4 for BOOL, long and
// DWORD, 2 for short and WORD, 1 for BYTE, and for a string (value: its
// pointer) the bytes of the text with its NUL. The text is measured within
// the item's field: one without a NUL there gives the field size + 2, which
// the write refuses as too long. 0 for any other type and a NULL string.
DWORD ddm_ValueSizeOfType(WORD id, WORD type, DWORD_PTR value);
