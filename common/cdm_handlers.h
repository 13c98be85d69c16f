// The seam of the public-field module: the item handlers that the item
// model's tables name, and the adjustments that follow the merge of an
// application's DEVMODE. This version answers what the handlers' own rules
// give for a default (op 1) and the two checks (ops 2 and 16) from the
// device description, the system and the driver's record layout; it builds
// no select list (ops 4 and 8 answer 0) and adjusts nothing after a merge.
// The module of the public fields and papers replaces this one with the same
// functions.
//
// Calling form and parameter blocks: cdm_tables.h. An op a handler does not
// answer gives 0.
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
// `target` (papers, resolution and the settings kept in step with public
// fields), given the fields accepted on this system and the incoming
// dmFields. 1 / 0. This version changes nothing and answers 1.
int cdmAdjustMergedDevmode(CdddHandle* cddd, TRVDEVMODE* target, const DEVMODEW* incoming, PrinterData* pd,
                           HANDLE hPrinter, DWORD acceptedFields, DWORD incomingFields, WORD op);
