// The printer environment of the print-time and conversion paths: the
// printer's PRINTER_INFO_2 with its DEVMODE brought to the current layout
// and the model's enforced pre-configuration applied. It keeps nothing.
#pragma once

#include "cddd_handle.h"

// Reads the printer's PRINTER_INFO_2 and converts its DEVMODE into `out`
// (*size bytes, at least the DEVMODE's 1,572; CommonConvertDevmode, mode
// CDM_CONVERT). When that gave a DEVMODE (*ok 1), applies the enforced
// pre-configuration of `cddd` to `out`, points the record's pDevMode at
// `out` and returns the record: a global block the caller frees with
// GlobalFree (not `out`). NULL with *ok 0 when an argument is NULL, the
// printer has no DEVMODE or it cannot be converted. *ok is cleared first.
PRINTER_INFO_2W* wNTc_MakeEnvironment(HANDLE hPrinter, CdddHandle* cddd, DEVMODEW* out, LONG* size, int* ok);
