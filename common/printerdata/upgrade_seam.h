// The seam of the version upgrades: the conversion of a stored DEVMODE into
// the current layout of the printer's model, the work behind
// DrvConvertDevMode, and the same for a stored printer-data record. This
// version has nothing to upgrade: it takes a DEVMODE or record of the current
// layout and model as it is and refuses every other one; it builds no
// defaults. The module of the upgrades replaces this one with the same
// functions.
#pragma once

#include "trv_records.h"

struct CdddHandle;

// Results of CommonConvertDevmode.
#define CCDM_CONVERTED 1      // an older layout brought to the current one
#define CCDM_COPIED 2         // already current: copied unchanged
#define CCDM_DEFAULTS 3       // replaced by the model's defaults
#define CCDM_SHORT_BUFFER (-1) // *size was too small: it now holds the size needed
#define CCDM_FAILED (-2)       // nothing could be produced

// Converts `in` into `out` for the printer named (mode CDM_CONVERT), or
// gives the driver's default (CDM_DRIVER_DEFAULT). *size is the bytes of
// `out`: below the DEVMODE's 1,572 bytes the answer is CCDM_SHORT_BUFFER
// with ERROR_INSUFFICIENT_BUFFER; otherwise it becomes 1,572. A NULL size
// fails with ERROR_INVALID_PARAMETER; a NULL DEVMODE, another mode, a
// printer that cannot be opened or whose description cannot be read fail.
// Here a DEVMODE is taken as it is (CCDM_COPIED, its first 1,572 bytes) when
// its public size, dmSpecVersion, private size, structure and
// driver versions are the current ones and its model name is the printer's
// (without case); anything else, and CDM_DRIVER_DEFAULT, fail.
int CommonConvertDevmode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);

// Results of CommonConvertPrinterData.
#define CCPD_CONVERTED 0  // an older layout brought to the current one
#define CCPD_COPIED 1     // already current: copied unchanged
#define CCPD_DEFAULTS 2   // replaced by the model's defaults
#define CCPD_FAILED (-1)  // nothing written to out
// Brings a stored printer-data record (4,436 bytes) into out for the model of
// `cddd`. Here a record is copied (CCPD_COPIED) when its driver version,
// structure version and size are the current ones and its model id (DDM
// 5137) is the model's default; every other record, and a NULL argument,
// give CCPD_FAILED.
int CommonConvertPrinterData(const PrinterData* stored, PrinterData* out, CdddHandle* cddd);
