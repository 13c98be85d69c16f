// The printer-data record (`PrinterData`, 4,436 bytes) as the driver keeps
// it in the printer's data: loaded with the printer's identity settled, the
// current user's own items laid over it, older records handed to the
// upgrades and the model's pre-configuration applied, or else the model's
// defaults; stored without any user's own items. And the printer-data value
// "SPLUserModePrinterDriver" that names the rendering library.
// The layouts of the upgrades are not here (upgrade_seam).
#pragma once

#include "cddd_handle.h"
#include "trv_records.h"

// Fills out with the printer's record: the stored one (blob kind 2) when it
// can be used, else the defaults of the model (cdm_SetDefaultDevmode with the
// device name "DummyName"; built when every printer-data item got its
// default, whatever the DEVMODE items did), then the enforced
// pre-configuration. A stored blob shorter than the record's head (6 bytes:
// size, structure and driver version) counts as absent. A stored
// record of the current driver version is used only when its structure
// version and size are the current ones and its length is its size; one of
// another driver version goes to CommonConvertPrinterData. Reading may store
// the printer's identity (only through a handle with full access, opened
// here by the printer's name) and the current user's record of an older
// printer-data layout. 1 with out filled; 0 for a NULL argument, when the
// printer's data cannot be read at all (not the defaults then: a caller
// storing them would overwrite the record it could not read), or when the
// defaults cannot be built (out then keeps what it held).
int pd_GetPrinterData(HANDLE hPrinter, PrinterData* out, CdddHandle* cddd);
// Refreshes "SPLUserModePrinterDriver" (SetSPLUMName) and, when store is not
// 0, stores a copy of the record as blob kind 2 whose per-user items hold
// the defaults: no user's own items go into the printer's data. The caller's
// record is not changed. 1 when the record was stored; 0 otherwise (always
// for store 0 and a NULL argument).
int pd_SetPrinterData(HANDLE hPrinter, PrinterData* record, int store);
// Writes the rendering library's file name (MakeUMDllName) as the REG_SZ
// value "SPLUserModePrinterDriver", through a handle of its own opened by the
// printer's name with full access. 1 on success.
int SetSPLUMName(HANDLE hPrinter);
// The rendering library's file name (DLL name 2 of the printer's device
// description) in a new global block; NULL when the description cannot be
// opened or names none.
LPWSTR MakeUMDllName(HANDLE hPrinter);
// Hooks of the document-property code around the stored settings: nothing
// is checked, so the check finds nothing to report (0) and the validation
// passes (1).
int CheckRegistryData(HANDLE hPrinter);
int ValidateRegistryData(HANDLE hPrinter);
