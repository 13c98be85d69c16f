// Defaults of the settings: one item's default (from its fixed value, its
// handler or the model's device description, then the pre-configuration),
// one item reset to it, and a whole TRVDEVMODE and printer-data record filled
// with the defaults of every item the model lists. It hands the handlers the
// other items' defaults they ask for (CdmDefaultParam's numberDefault). It
// decides nothing about validity (cdm_check) and writes only through the
// settings access.
//
// A default's value is a value buffer (DWORD_PTR): a scalar in its low
// bytes, or for a string (type 6) or LOGFONT (type 9) a new global block
// owned by the caller of the query and freed with cdmGetDefaultDataFree.
#pragma once

#include "cdm_tables.h"

// ---------------------------------------------------------------- one default
// Status words of cdmGetDefaultDataInfo.
#define CDM_DEFAULT_STATUS_LIST(X)                                             \
    X(CDM_DEFAULT_FOUND, 0)      /* value, type and size hold the default */   \
    X(CDM_DEFAULT_FAILED, 1)     /* the handler or the lookup failed */        \
    X(CDM_DEFAULT_NONE, 2)       /* the device description has no default */   \
    X(CDM_DEFAULT_NO_MEMORY, 3)  /* the device description ran out of memory */

enum : WORD {
#define CDM_DEFAULT_STATUS_ENUM(name, value) name = value,
    CDM_DEFAULT_STATUS_LIST(CDM_DEFAULT_STATUS_ENUM)
#undef CDM_DEFAULT_STATUS_ENUM
};
// "CDM_DEFAULT_NONE" for 2; "CDM_DEFAULT_?" for a value not in the list.
const char* cdm_DefaultStatusName(WORD status);

// The default of the row's item: a fixed value or the handler when the
// row's record answers CDM_OP_DEFAULT, else the device description of
// `cddd` (size by cdmSetParamSize); then the model's pre-configuration may
// replace a scalar default. `pd` and `deviceName` go to the handler, with
// the defaults of other items by id as numbers. 1 with
// *status CDM_DEFAULT_FOUND, else 0 with the status (NULL outputs: 0,
// nothing written).
int cdmGetDefaultDataInfo(CdddHandle* cddd, PrinterData* pd, LPCWSTR deviceName, const CdmItemRow* row,
                          DWORD_PTR* value, WORD* type, DWORD* size, WORD* status);

// The query of cdmGetDefaultData.
struct CdmDefaultQuery {
    CdddHandle* cddd;
    WORD id;
    WORD* type;
    DWORD* size;
    DWORD_PTR* value;
};
// Results of cdmGetDefaultData.
#define CDM_GETDEFAULT_FOUND 1
#define CDM_GETDEFAULT_NONE 2
#define CDM_GETDEFAULT_FAILED (-1) // also for an id without row
// The default of an item by id, without printer data or device name.
int cdmGetDefaultData(const CdmDefaultQuery* query);

// Frees a string or LOGFONT default of the row's item and clears *value;
// other types hold nothing. 1, or 0 for a NULL value or a block that would
// not go.
int cdmGetDefaultDataFree(const CdmItemRow* row, DWORD_PTR* value, WORD type);
// The same by id.
int cdmDmIdDefaultDataFree(WORD id, DWORD_PTR* value, WORD type);

// ---------------------------------------------------------------- writing
// The request of cdmSetDefaultData.
struct CdmSetDefaultRequest {
    CdddHandle* cddd;
    TRVDEVMODE* dm;
    WORD id;
    PrinterData* pd;
};
// Resets one item to its default. The output tray (266) takes 13 instead of
// its default while the finisher option (4116) is set in `pd`. 1 when
// written or when the item has no default; 0 when the default cannot be had
// or written.
int cdmSetDefaultData(const CdmSetDefaultRequest* request);

// Clears `dm` (5,372 bytes) and `pd` (4,436 bytes), each when given, and fills
// them with the defaults of every listed item, category by category (printer
// data first, then the public, private, bit and non-device items); the
// categories of a record not given are skipped. An item without a default
// stays 0. Every item of every category is tried: one whose default cannot
// be had or written stays 0 and the answer becomes 0. 1 when every item
// either got its default or has none.
int cdm_SetDefaultDevmode(CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd, LPCWSTR deviceName);
