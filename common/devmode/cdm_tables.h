// The item model's tables: for every setting the driver gives a default to,
// whether the default, the validity check and the select lists come from the
// model's device description or from the driver itself (an item handler or a
// fixed value), by operation; and the categories the settings are walked in.
// Read-only data fixed at compile time, with the lookups over it. It names
// the handlers (cdm_handlers, cdm_paper, cdm_public; their calling form is
// cdm_handlers.h) but calls none but the check of a fixed value, and reads no
// record: that is cdm_defaults, cdm_check, cdm_merge and cdm_constpass. The
// DEVMODE fields per Windows family are cdm_public's.
#pragma once

#include "cdm_handlers.h"

// ---------------------------------------------------------------- categories
// The walk order of the defaults and constraint passes is by number:
// printer data first, then the public, private, bit and non-device items.
enum : DWORD {
    CDM_CAT_PD_OPTION = 0,  // printer-data options 4097-4358
    CDM_CAT_PD_BITFLAG = 1, // printer-data bits 4609-4640
    CDM_CAT_PD_INIT = 2,    // printer-data items 5121-5185
    CDM_CAT_PD_OTHER = 3,   // other printer-data items 5633-8211
    CDM_CAT_PUBLIC = 4,     // public DEVMODE items 1-25
    CDM_CAT_PRIVATE1 = 5,   // private runs 257-303, 304-351, 352-399, 400-447, 448-464
    CDM_CAT_PRIVATE2 = 6,
    CDM_CAT_PRIVATE3 = 7,
    CDM_CAT_PRIVATE4 = 8,
    CDM_CAT_PRIVATE5 = 9,
    CDM_CAT_BITFLAG = 10, // DEVMODE bit items 1281-1376
    CDM_CAT_NONDEV = 11,  // non-device data 1793-1860
    CDM_CAT_END = 12,     // ends both category tables
};
#define CDM_CATEGORY_COUNT 12

// Where a category's items are kept.
#define CDM_KIND_DEVMODE 0     // the TRVDEVMODE's public and private part
#define CDM_KIND_NONDEV 1      // its non-device data
#define CDM_KIND_PRINTERDATA 2 // the printer-data record

// ---------------------------------------------------------------- records
// A value the driver fixes for an item (16 bytes).
struct CdmFixedValue {
    WORD wFlags;    // CDM_FIXED_HOLDS_VALUE
    WORD wType;     // DDMType of the value
    DWORD dwLength; // CDM_SIZE_COMPUTE: from the type
    DWORD dwValue;
    DWORD dwReserved; // 0
};
static_assert(sizeof(CdmFixedValue) == 16, "CdmFixedValue");
#define CDM_FIXED_HOLDS_VALUE 1

// What the driver itself supplies for an item. An op whose bit is not in the
// mask is the device description's. Every record has a handler: one that
// only fixes a value checks a value against it.
struct CdmItemRecord {
    const CdmFixedValue* pFixed; // NULL: the handler gives the default
    CdmItemHandler pfnHandler;   // never NULL
    DWORD dwOpMask;              // CDM_OP_* bits
    DWORD dwReserved;            // 0
};

// A row of an item table: the DDM id and its record, NULL when the device
// description decides everything.
struct CdmItemRow {
    WORD wDdmId;
    const CdmItemRecord* pRecord;
};

// A row of the category index (cdmSerchDmDataFuncTbl's aId_FuncTbl): the ids
// wFirstId-wLastId belong to the category. The same ranges in the same order
// as the settings catalogue's range index.
struct CdmCategoryIndexRow {
    DWORD dwCategory;
    WORD wFirstId, wLastId;
};
// A row of the category table: the category's item table and where its
// items are kept.
struct CdmCategoryRow {
    DWORD dwCategory;
    const CdmItemRow* pItems;
    WORD wCount; // rows of pItems
    WORD wKind;  // CDM_KIND_*
};

// The category index and the category table, each ended by a row of category
// CDM_CAT_END.
extern const CdmCategoryIndexRow cdmDmDataIdIndex[CDM_CATEGORY_COUNT + 1];
extern const CdmCategoryRow cdmFuncTbl[CDM_CATEGORY_COUNT + 1];

// ---------------------------------------------------------------- lookups
// The item-table row of a DDM id: the first category range holding the id,
// then that category's table. NULL for an id in no range or not in its table.
const CdmItemRow* cdmSerchDmDataFuncTbl(WORD id);
// The category's item table, its row count and kind (each output may be
// NULL): 1, or 0 for a category not in the table. (local_GetCdmDmDataFuncTbl
// of the item model: its modules share it.)
int cdmGetDmDataFuncTbl(DWORD category, const CdmItemRow** table, WORD* count, WORD* kind);
// 1 when the row has a record whose mask holds the op's bit, else 0.
// (local_IsLocalFuncSupported of the item model.)
int cdmIsLocalFuncSupported(const CdmItemRow* row, WORD op);
