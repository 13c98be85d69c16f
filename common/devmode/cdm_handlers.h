// The item handlers of the public DEVMODE fields and of the few private and
// printer-data items whose default or check the driver gives itself (the
// handlers the item model's tables name), and the chain of adjustments that
// follows the merge of an application's DEVMODE. Defaults (op 1) come from
// the handlers' own rules, the device description, the system and the
// record layout; the checks (ops 2 and 16) test a value read with
// ddm_GetValue. The select lists (ops 4 and 8) are not built here: those ops
// answer 0, as every op a handler does not answer.
//
// Calling form and parameter blocks: cdm_tables.h. The settings kept in step
// are cdm_public's, the papers cdm_paper's.
#pragma once

#include "cdm_tables.h"

// ---------------------------------------------------------------- item handlers
int cdmDeviceName(CdddHandle* cddd, WORD op, WORD id, void* block);     // 1: the pass's device name, 31 characters
int cdmSpecVersion(CdddHandle* cddd, WORD op, WORD id, void* block);    // 2: 0x0401
int cdmDriverVersion(CdddHandle* cddd, WORD op, WORD id, void* block);  // 258, 8203: 0x2103
int cdmDevmodeSize(CdddHandle* cddd, WORD op, WORD id, void* block);    // 4: 220; 220, 1572 or 212 valid
int cdmDriverExtra(CdddHandle* cddd, WORD op, WORD id, void* block);    // 5: 1352
int cdmFields(CdddHandle* cddd, WORD op, WORD id, void* block);         // 6: the default fields
int cdmOrientation(CdddHandle* cddd, WORD op, WORD id, void* block);    // 7: 1 or 2
int cdmPaperLength(CdddHandle* cddd, WORD op, WORD id, void* block);    // 9: of the default paper
int cdmPaperWidth(CdddHandle* cddd, WORD op, WORD id, void* block);     // 10: of the default paper
int cdmScale(CdddHandle* cddd, WORD op, WORD id, void* block);          // 11: above 0
int cdmCopies(CdddHandle* cddd, WORD op, WORD id, void* block);         // 12: 1 to the model's maximum
int cdmDefaultSource(CdddHandle* cddd, WORD op, WORD id, void* block);  // 13: above 0
int cdmColor(CdddHandle* cddd, WORD op, WORD id, void* block);          // 15: 1 or 2, from colour mode
int cdmDuplex(CdddHandle* cddd, WORD op, WORD id, void* block);         // 16: 1, 2 or 3
int cdmTTOption(CdddHandle* cddd, WORD op, WORD id, void* block);       // 17: 1-4
int cdmCollate(CdddHandle* cddd, WORD op, WORD id, void* block);        // 18: 0 or 1
int cdmFormName(CdddHandle* cddd, WORD op, WORD id, void* block);       // 19: the default paper's name
int cdmIcmMethod(CdddHandle* cddd, WORD op, WORD id, void* block);      // 22: 1; 1-4 valid
int cdmIcmIntent(CdddHandle* cddd, WORD op, WORD id, void* block);      // 23: 1-4 valid
int cdmMediaType(CdddHandle* cddd, WORD op, WORD id, void* block);      // 24, 25: any application value
int cdmModelName(CdddHandle* cddd, WORD op, WORD id, void* block);      // 259: the model's name
int cdmStampNameList(CdddHandle* cddd, WORD op, WORD id, void* block);  // 298: empty
int cdmFaceName(CdddHandle* cddd, WORD op, WORD id, void* block);       // 305: empty
int cdmHeaderLogFont(CdddHandle* cddd, WORD op, WORD id, void* block);  // 357: the default header font
int cdmHeaderFaceName(CdddHandle* cddd, WORD op, WORD id, void* block); // 358: its face name
int cdmDefineWidth(CdddHandle* cddd, WORD op, WORD id, void* block);    // 5889-5908: A4's width
int cdmDefineLength(CdddHandle* cddd, WORD op, WORD id, void* block);   // 5909-5928: A4's length
int cdmDefineName(CdddHandle* cddd, WORD op, WORD id, void* block);     // 5929-5948: the slot's default name

// ---------------------------------------------------------------- after a merge
// The adjustments after the public fields of `incoming` were merged into
// `target`, given the fields accepted on this system and the incoming
// dmFields, each step ending the chain with 0 when it fails (earlier steps
// stay applied):
// 1. a default source of 0 or less becomes DMBIN_AUTO when the input bin
//    (265) is 258, else DMBIN_FORMSOURCE;
// 2. when the accepted and incoming fields share a paper bit (DM_PAPERSIZE,
//    DM_PAPERLENGTH, DM_PAPERWIDTH, DM_FORMNAME), the incoming paper is
//    searched and written (cdmCheckAndModifyPaper with the incoming fields);
// 3. when they share DM_PRINTQUALITY or DM_YRESOLUTION, the resolution: with
//    CDM_OP_CHECK the incoming item 14 when the model offers that value, with
//    CDM_OP_PUBLIC_CHECK an incoming dmPrintQuality above 0 as both print
//    quality and Y resolution; a value taken sets both bits in dmFields, one
//    not taken leaves the target as it was; another op fails;
// 4. the settings kept in step: the font kind from dmTTOption, dmColor,
//    DM_SCALE from application zoom, the input bin from the default source,
//    the font threshold, and last the ICM method, whose answer is the chain's.
// The incoming DEVMODE is read within what it declares.
int cdmAdjustMergedDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                           HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op);
