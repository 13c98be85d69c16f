// Validity of settings: one item checked against the driver's rule (its
// handler, through the item model's tables) or the model's device
// description, the test whether a DEVMODE is this driver's own for this
// model, and the check of an application's public fields. It changes no
// record. The DEVMODE fields the driver supports on the running system are
// cdm_public's.
//
// An application's DEVMODE is outside input. What it declares, dmSize (its
// public part) and dmDriverExtra (what follows), is taken as its size
// (cdm_DevmodeExtent and cdm_DevmodeHolds of cdm_values): nothing is read
// beyond it, and a DEVMODE whose dmSize does not reach past dmFields holds
// no readable field. Its texts need not end in a NUL within their fields.
#pragma once

#include "cdm_tables.h"
#include "cdm_values.h"

// ---------------------------------------------------------------- one item
// The request of cdmCheckData.
struct CdmCheckRequest {
    CdddHandle* cddd; // may be NULL: then only the driver's own rules can pass
    WORD id;
    TRVDEVMODE* dm;
    PrinterData* pd;
    WORD op; // CDM_OP_CHECK or CDM_OP_PUBLIC_CHECK
};
// Reads the item and checks it: by the handler of its record when the record
// answers the op (the public check always goes to the handler), else valid
// when the device description lists the value among the item's choices.
// 1 valid; 0 invalid, unreadable, without row, or another op.
int cdmCheckData(const CdmCheckRequest* request);

// ---------------------------------------------------------------- a whole DEVMODE
// 1 when the DEVMODE declares at least the driver's 1,572 bytes and every
// item of `ids` passes cdmCheckData (CDM_OP_CHECK); else 0 (also for NULL).
int cdm_CheckOwnItems(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd, const WORD* ids, int count);
// Whether the DEVMODE is this driver's own, for this model: its
// dmSpecVersion, public and private sizes, private driver version and
// model name (items 2, 4, 5, 258, 259) pass the check.
int cdm_IsDevmode(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd);
// For the public fields an application may set (items 7, 11, 12, 13, 15, 16,
// 17, 18, 22, 23): cdmCheckData with `op`, 0 when the field lies outside
// what the DEVMODE declares. 1 for any other id.
int cdmPublicDataCheck(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd, WORD id, WORD op);
