// Effective values of settings: an item that a master item switches off reads
// as its neutral value (the colour adjustments without colour matching 2 or 4,
// the colour scales in black and white, the grey-only items in colour), and
// two items read as a substitute (346 unless the print quality is 600, 8205
// in a form-registration job). Reads and writes go through ddm_access; this
// module keeps no state.
// It decides nothing about whether a value is valid: that is the settings
// model's check.
#pragma once

#include "ddm_access.h"

// Results of CoreDDM_GetValue.
#define CORE_DDM_OK 0
#define CORE_DDM_FAILED 3 // the item or a master item it depends on could not be read

// What CoreDDM_GetValueEx answers when the read fails.
#define CORE_DDM_NO_VALUE ((DWORD_PTR)-1)

// Reads the item's effective value into `value` (DDM_VALUE_BYTES bytes):
// ddm_GetValue, then the substitute or the neutral value where one applies
// (a NULL pointer for the strings 1832 and 1833). *type and *size stay as
// read. CORE_DDM_OK, or CORE_DDM_FAILED for a NULL output, a failed read, or
// a master item that cannot be read.
WORD CoreDDM_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value);
// The effective value itself, pointer-wide as ctl_GetDDMValue's;
// CORE_DDM_NO_VALUE when CoreDDM_GetValue fails. `type` is not read.
DWORD_PTR CoreDDM_GetValueEx(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type);
// The renderer's write of one plain value (a string's pointer for type 6):
// the size of ddm_ValueSizeOfType, 0 for other types. The result of
// ddm_SetValue.
WORD CoreDDM_SetValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type, DWORD_PTR value);
