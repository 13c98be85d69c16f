// The merge of an application's DEVMODE into the driver's own: the private
// part of one the driver itself wrote, and the public fields the system lets
// an application set with values the driver accepts, followed by the
// adjustments after a merge (default source, paper, resolution and the
// settings kept in step) and the model's enforced pre-configuration. It
// reads the application's DEVMODE only within what that declares
// (cdm_DevmodeHolds) and never writes it.
#pragma once

#include "cdm_handlers.h"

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

// ---------------------------------------------------------------- after a merge
// The adjustments after the public fields of `incoming` were merged into
// `target`, given the fields accepted on this system and the incoming
// dmFields, each step ending the chain with 0 when it fails (earlier steps
// stay applied):
// 1. a default source of 0 or less becomes DMBIN_AUTO when the input bin
//    (265) is 258, else DMBIN_FORMSOURCE;
// 2. when the accepted and incoming fields share a paper bit (DM_PAPERSIZE,
//    DM_PAPERLENGTH, DM_PAPERWIDTH, DM_FORMNAME), the incoming paper is
//    searched and written (cdmCheckAndModifyPaper of cdm_paper with the incoming fields);
// 3. when they share DM_PRINTQUALITY or DM_YRESOLUTION, the resolution: with
//    CDM_OP_CHECK the incoming item 14 when the model offers that value, with
//    CDM_OP_PUBLIC_CHECK an incoming dmPrintQuality above 0 as both print
//    quality and Y resolution; a value taken sets both bits in dmFields, one
//    not taken leaves the target as it was; another op fails;
// 4. the settings kept in step (cdm_public): the font kind from dmTTOption, dmColor,
//    DM_SCALE from application zoom, the input bin from the default source,
//    the font threshold, and last the ICM method, whose answer is the chain's.
// The incoming DEVMODE is read within what it declares.
int cdmAdjustMergedDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                           HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op);
