// The merge of an application's DEVMODE into the driver's own: the private
// part of one the driver itself wrote, and the public fields the system lets
// an application set with values the driver accepts, followed by the
// adjustments after a merge and the model's enforced pre-configuration.
// It reads the application's DEVMODE only within what that declares
// (cdm_check.h) and never writes it.
#pragma once

#include "cdm_tables.h"

// The request of cdm_ModifyDevmode.
struct CdmModifyRequest {
    CdddHandle* cddd;
    TRVDEVMODE* target;       // the driver's DEVMODE, changed in place
    const DEVMODEW* incoming; // the application's; may be NULL (nothing to merge)
    PrinterData* pd;
    HANDLE hPrinter;
    WORD op; // CDM_OP_CHECK or CDM_OP_PUBLIC_CHECK: how public values are checked
};

// Merges `incoming` into `target`:
// - When `incoming` is the driver's own for this model (cdm_IsDevmode), its
//   private part (1,352 bytes from offset 220) replaces the target's, except
//   that the file paths it carries into later steps, which open and delete
//   the files (the non-device data file 374 and the fax command file 375),
//   are taken only when empty or naming a file the driver entered in its
//   temporary-file register; otherwise the item keeps the target's value.
// - Of the public fields orientation, scale, copies, default source, duplex,
//   TrueType option, collate, ICM intent, media and dither type, each one the
//   system accepts (cdmGetFields, CDM_FIELD_ACCEPTED; scale only when an own
//   DEVMODE's application-zoom bit 1324 is set), that `incoming` declares in
//   its dmFields and within its dmSize, and whose value passes
//   cdmPublicDataCheck with `op`, is copied and set in the target's dmFields.
// Then the target's dmFields is written, the adjustments run
// (cdmAdjustMergedDevmode) and the enforced pre-configuration is applied.
// 1 / 0: 0 without target or printer data, when the fields cannot be had or
// a copy fails (fields copied before stay copied); else the adjustments'
// answer. 1 for a NULL `incoming`. A DEVMODE too short to hold dmFields
// merges nothing.
int cdm_ModifyDevmode(const CdmModifyRequest* request);
