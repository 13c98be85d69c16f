// Comparison of two DEVMODEs for the favourites: whether the settings a user
// chooses agree, item by item through the settings access, leaving out what a
// favourite does not carry (names, sizes and versions of the record, the
// copies, the printer data, stamp settings while neither has a stamp); and
// whether a DEVMODE of the print-time paths is laid out as this driver's.
// It changes no record.
#pragma once

#include "trv_records.h"

// 1 for the stamp items: 297-320, 1286-1288, 1856 and 1857; else 0.
int ddm_IsStampDdmId(WORD id);
// 1 when the full TRVDEVMODEs a and b (5,372 bytes each) agree on every
// compared item of the DEVMODE and the non-device data; 0 when one differs,
// an item cannot be read (no settings access) or a record is NULL. `pd` is
// handed to the reads and may be NULL.
int ddm_CompFavoriteDevmode(TRVDEVMODE* a, TRVDEVMODE* b, PrinterData* pd);

// 1 when the DEVMODE declares at least the driver's 1,572 bytes and its
// dmSpecVersion, public and private sizes and private driver version
// (items 2, 4, 5, 258) are this driver's, checked without a device
// description or printer data: the layout is the driver's, whatever the
// model. 0 otherwise and for NULL.
int wNTc_IsDevmodeOurs(const DEVMODEW* dm);
