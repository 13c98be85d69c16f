// Comparison of two DEVMODEs for the favourites: whether the settings a user
// chooses agree, item by item through the settings access, leaving out what a
// favourite does not carry (names, sizes and versions of the record, the
// copies, the printer data, stamp settings while neither has a stamp).
// It changes neither record.
#pragma once

#include "trv_records.h"

// 1 for the stamp items: 297-320, 1286-1288, 1856 and 1857; else 0.
int ddm_IsStampDdmId(WORD id);
// 1 when the full TRVDEVMODEs a and b (5,372 bytes each) agree on every
// compared item of the DEVMODE and the non-device data; 0 when one differs,
// an item cannot be read (no settings access) or a record is NULL. `pd` is
// handed to the reads and may be NULL.
int ddm_CompFavoriteDevmode(TRVDEVMODE* a, TRVDEVMODE* b, PrinterData* pd);
