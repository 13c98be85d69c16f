// The settings item catalogue: for every setting (DDM id) its storage block,
// offset, stored and presented value types and field size; the masks of the
// single-bit items; the map from the public item numbers (DmaIDs) to DDM ids;
// the input limits of the password items. Read-only data fixed at compile
// time, with the lookups over it. Applications and the spooler keep records
// laid out by these offsets, so none of them may move.
// It reads and writes no record: that is the settings access (mrlsetdb).
#pragma once

#include "dma_api.h"

#include <array>

// One item: 16 bytes. dwMax is the field's size in bytes for strings (NUL
// included) and LOGFONTs, 0 otherwise. A table ends with a row of id 0.
typedef struct _DMA_ITEM {
    WORD wDdmId;
    WORD wType;          // DDMTYPE_*
    WORD wPresentedType; // DDMTYPE_*, DDMTYPE_ASSTORED when handed out as stored
    WORD wReserved;      // 0
    DWORD dwOffset;      // from the first byte of the block
    DWORD dwMax;
} DMA_ITEM;
static_assert(sizeof(DMA_ITEM) == 16, "DMA_ITEM");

// One row of the range index: the ids wFirstId-wLastId are looked up in
// pItems and stored in wBlock. The index ends with a row whose pItems is NULL.
typedef struct _DMA_RANGE {
    WORD wBlock; // DMA_BLOCK_*
    WORD wFirstId;
    WORD wLastId;
    WORD wReserved; // 0
    const DMA_ITEM* pItems;
} DMA_RANGE;

// One bit item: its mask in its 32-bit word. A table ends with id 0.
typedef struct _DMA_BITMASK {
    WORD wDdmId;
    WORD wReserved; // 0
    DWORD dwMask;
} DMA_BITMASK;
static_assert(sizeof(DMA_BITMASK) == 8, "DMA_BITMASK");

// One DmaID and the DDM id it names. A table ends with DmaID 0.
typedef struct _DMA_CNVID {
    WORD wDmaId;
    WORD wDdmId;
} DMA_CNVID;
static_assert(sizeof(DMA_CNVID) == 4, "DMA_CNVID");

// One row of the DmaID search table: DmaIDs wFirstDmaId-wLastDmaId are
// looked up in pTable. The table ends with a row whose pTable is NULL.
typedef struct _DMA_SEARCHID {
    const DMA_CNVID* pTable;
    WORD wFirstDmaId;
    WORD wLastDmaId;
} DMA_SEARCHID;

// Rows of aId_FuncTbl, in their search order: the public range stands last.
// The row numbers are also the table numbers of the catalogue walk.
enum : WORD {
    DMA_ROW_PRIVATE1 = 0, // DevmodeTblPrivate1, DDM 257-303
    DMA_ROW_PRIVATE2,     // DevmodeTblPrivate2, 304-351
    DMA_ROW_PRIVATE3,     // DevmodeTblPrivate3, 352-399
    DMA_ROW_PRIVATE4,     // DevmodeTblPrivate4, 400-447
    DMA_ROW_PRIVATE5,     // DevmodeTblPrivate5, 448-464
    DMA_ROW_BITFLAG,      // DevmodeTblBitFlag, 1281-1376
    DMA_ROW_NONDEV,       // NonDevDatTbl, 1793-1860
    DMA_ROW_PD_OPTION,    // PrtDataTblOption, 4097-4358
    DMA_ROW_PD_BITFLAG,   // PrtDataTblBitFlag, 4609-4640
    DMA_ROW_PD_INIT,      // PrtDataTblInit, 5121-5185
    DMA_ROW_PD_OTHER,     // PrtDataTblOther, 5633-8211
    DMA_ROW_PUBLIC,       // DevmodeTblPublic, 1-25
    DMA_ROW_COUNT
};

// The range index: DMA_ROW_COUNT rows and the end row.
extern const DMA_RANGE aId_FuncTbl[DMA_ROW_COUNT + 1];
// An item table that no range reaches: only its end row.
extern const DMA_ITEM PrtDataTblUpgrade[1];

// Bit masks of the bit items: the TRVDEVMODE words at 288, 292 and 1548
// (1281-1376), the printer-data words at 8 (4097-4128) and 2988 (4609-4640).
extern const std::array<DMA_BITMASK, 96 + 1> DevmodeBitFlagTbl;
extern const std::array<DMA_BITMASK, 32 + 1> OptionTbl;
extern const std::array<DMA_BITMASK, 32 + 1> PrinterDataBitFlagTbl;

// The DmaID search table: 13 rows and the end row. Its last row (the password
// items, DmaIDs 0x9001-0x9008) belongs to mrlsetdb alone: the user-interface
// library searches the view without it.
#define DMA_SEARCH_ROWS 13
extern const DMA_SEARCHID SerchConvertFuncID_Tbl[DMA_SEARCH_ROWS + 1];
#define DMAID_VIEW_SETDB 0 // every row
#define DMAID_VIEW_PROPS 1 // without the password row

// Password DmaIDs and their input limits: the caller's text with its NUL, in
// bytes, in the order of DmaIDs 0x9001-0x9008.
#define DMAID_PASSWORD_FIRST 0x9001
#define DMAID_PASSWORD_COUNT 8
extern const DWORD BuffSize_EncryptedPasswordWithEncrypting[DMAID_PASSWORD_COUNT];

// ---------------------------------------------------------------- lookups
// The item of a DDM id: the first range row holding the id gives the block,
// its table the row. DMA_OK; DMA_ERR_NORANGE for an id in no range;
// DMA_ERR_FAIL for an id in a range but not in its table. Outputs may be NULL.
WORD dma_LookupItem(WORD id, WORD* block, const DMA_ITEM** item);
// The size of a value type: 4 for BOOL, long, DWORD, string and LOGFONT (for
// those two the size of the offset or pointer that stands for the value) and a
// font field, 2 for short and WORD, 1 for BYTE. 0 (no size) for any other
// type, 1 with *size otherwise. The id is not used.
int dma_GetDataSize(WORD id, WORD type, DWORD* size);
// The mask of a bit item in its word: 1 with *mask, 0 when the id has none.
int dma_GetBitFlagValue(WORD id, DWORD* mask);
// 1 for the bit items (1281-1376, 4097-4128, 4609-4640): the BOOLs kept as one
// bit of a word. The other BOOL items keep a whole 32-bit value.
int dma_IsBitFlagItem(WORD id);
// The DDM id a DmaID names in the given view (DMAID_VIEW_*), 0 when the first
// search row holding it does not list it or no row holds it.
WORD dma_ConvertDmaID(WORD dmaId, int view);
