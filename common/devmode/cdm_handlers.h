// The item handlers' calling form: the operations, the parameter blocks and
// the helpers every handler shares; and the handlers of the record identity
// (device name, versions, sizes, model name) and of the driver's own private
// items (stamp names, the default header font). Defaults (op 1) come from the
// handlers' own rules, the system and the record layout; the checks (ops 2
// and 16) test a value read with ddm_GetValue. The select lists (ops 4 and 8)
// are not built here: those ops answer 0, as every op a handler does not
// answer.
//
// It knows no item table and asks no module above it: another item's
// default reaches a handler only through its parameter block. The handlers
// of the public fields are cdm_public's, those of the papers cdm_paper's;
// cdm_tables names them all.
#pragma once

#include "cdm_values.h"

struct CdddHandle;

// ---------------------------------------------------------------- operations
// What an item handler is asked for; also the bits of an item record's mask.
#define CDM_OP_LIST(X)                                                                              \
    X(CDM_OP_DEFAULT, 1)      /* the default value, its type and size into a CdmDefaultParam */       \
    X(CDM_OP_CHECK, 2)        /* 1 when the current value is valid for this driver (CdmCheckParam) */ \
    X(CDM_OP_SELECT_INFO, 4)  /* the select list's header: selection method and entry count */       \
    X(CDM_OP_SELECT_ITEM, 8)  /* one entry of the select list */                                       \
    X(CDM_OP_PUBLIC_CHECK, 16) /* 1 when an application's value of a public field is acceptable */

enum : WORD {
#define CDM_OP_ENUM(name, value) name = value,
    CDM_OP_LIST(CDM_OP_ENUM)
#undef CDM_OP_ENUM
};
#define CDM_OP_ALL 0xFFFF
// "CDM_OP_CHECK" for 2; "CDM_OP_?" for a value not in the list.
const char* cdm_OpName(WORD op);

// ---------------------------------------------------------------- calling form
// An item handler: (printer DDD handle, op, DDM id, parameter block of the op)
// -> 1 done or valid, 0 failed or invalid. The handle may be NULL (the
// DEVMODE tests of the print-time paths have none); a handler that needs it
// then fails.
typedef int (*CdmItemHandler)(CdddHandle* cddd, WORD op, WORD id, void* block);

// Parameter block of CDM_OP_DEFAULT. The handler stores the value (a scalar
// in the low bytes, or a new global block for a string or LOGFONT, which
// the caller of the default query frees), its DDMType and its size.
struct CdmDefaultParam {
    PrinterData* pd;    // may be NULL
    LPCWSTR deviceName; // the device name of the defaults pass; may be NULL
    WORD* type;
    DWORD_PTR* value;
    DWORD* size;
    // Given by the defaults query so that a handler can ask for another
    // item's default without depending on the module above it: 1 with that
    // default (cdmGetDefaultData: without printer data or device name) as a
    // number (cdmDmConvertINT), 0 without one. NULL: no other default is
    // known (counts as missing).
    int (*numberDefault)(CdddHandle* cddd, WORD id, LONG* value);
};
// Parameter block of CDM_OP_CHECK and CDM_OP_PUBLIC_CHECK.
struct CdmCheckParam {
    const void* value; // the item as ddm_GetValue read it (a string by its pointer)
    TRVDEVMODE* dm;    // the record it was read from
    PrinterData* pd;   // may be NULL
};

// Stores a handler's default into the parameter block of CDM_OP_DEFAULT: the
// value, its type and its size (CDM_SIZE_COMPUTE: cdmSetParamSize). 1, or 0
// for a NULL block or output.
int cdmSetParamDefaultData(DWORD_PTR value, WORD type, DWORD size, void* block);

// ---------------------------------------------------------------- shared by the handlers
// The block of a check op (CDM_OP_CHECK or CDM_OP_PUBLIC_CHECK); NULL for
// any other op.
const CdmCheckParam* cdm_HandlerCheckBlock(WORD op, void* block);
// The value under check as a signed number of the item's type; false for
// another op or a block without value.
bool cdm_HandlerCheckedValue(WORD op, void* block, WORD type, LONG* value);
// A check answering `valid(value)` for the ops in `ops`: 1 valid, 0 invalid,
// another op or no value.
template <class Valid> int cdm_HandlerCheck(WORD op, void* block, WORD ops, WORD type, Valid valid) {
    LONG value;
    if (!(op & ops) || !cdm_HandlerCheckedValue(op, block, type, &value)) return 0;
    return valid(value) ? 1 : 0;
}
// A scalar default of the type, sized by it. 1, or 0 for another op or a
// NULL block.
int cdm_HandlerDefault(WORD op, void* block, DWORD_PTR value, WORD type);
// A string default: `text` (NULL: empty) cut to fit a zeroed block of
// `field` bytes with its NUL.
int cdm_HandlerTextDefault(WORD op, void* block, LPCWSTR text, DWORD field);
// A string default handed over in a block of the device description's:
// copied into a block of the field's size, the original freed. 0 for NULL.
int cdm_HandlerOwnedTextDefault(WORD op, void* block, LPWSTR text, DWORD field);
// Whether low <= v <= high.
bool cdm_HandlerBetween(LONG v, LONG low, LONG high);

// ---------------------------------------------------------------- record identity
int cdmDeviceName(CdddHandle* cddd, WORD op, WORD id, void* block);    // 1: the pass's device name, 31 characters
int cdmSpecVersion(CdddHandle* cddd, WORD op, WORD id, void* block);   // 2: 0x0401
int cdmDevmodeSize(CdddHandle* cddd, WORD op, WORD id, void* block);   // 4: 220; 220, 1572 or 212 valid
int cdmDriverExtra(CdddHandle* cddd, WORD op, WORD id, void* block);   // 5: 1352
int cdmDriverVersion(CdddHandle* cddd, WORD op, WORD id, void* block); // 258, 8203: 0x2103
int cdmModelName(CdddHandle* cddd, WORD op, WORD id, void* block);     // 259: the model's name

// ---------------------------------------------------------------- stamps and fonts
int cdmStampNameList(CdddHandle* cddd, WORD op, WORD id, void* block);  // 298: empty
int cdmFaceName(CdddHandle* cddd, WORD op, WORD id, void* block);       // 305: empty
int cdmHeaderLogFont(CdddHandle* cddd, WORD op, WORD id, void* block);  // 357: the default header font
int cdmHeaderFaceName(CdddHandle* cddd, WORD op, WORD id, void* block); // 358: its face name
