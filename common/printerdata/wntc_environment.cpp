// The printer environment: the spooler's printer record, the conversion seam
// and the pre-configuration seam put together.
#include "wntc_environment.h"

#include "preconfig_seam.h"
#include "prn_info.h"
#include "upgrade_seam.h"

namespace {
// Enforced values only: what the printer's DEVMODE brought stays otherwise.
constexpr int kEnforcedOnly = 1;
} // namespace

PRINTER_INFO_2W* wNTc_MakeEnvironment(HANDLE hPrinter, CdddHandle* cddd, DEVMODEW* out, LONG* size, int* ok) {
    if (!ok) return nullptr;
    // Cleared here as well as by the caller: a stale 1 would hand out a
    // record pointing at a DEVMODE nothing filled.
    *ok = 0;
    if (!hPrinter || !cddd || !out || !size) return nullptr;
    auto* printer = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, 2));
    if (!printer) return nullptr;
    if (printer->pDevMode) {
        int result = CommonConvertDevmode(printer->pPrinterName, printer->pDevMode, out, size, CDM_CONVERT);
        if (result == CCDM_CONVERTED || result == CCDM_COPIED || result == CCDM_DEFAULTS) *ok = 1;
    }
    if (!*ok) {
        GlobalFree(printer);
        return nullptr;
    }
    PreConfig_SetAllDataToDDM(cddd->preConfig, reinterpret_cast<TRVDEVMODE*>(out), nullptr, kEnforcedOnly);
    printer->pDevMode = out;
    return printer;
}
