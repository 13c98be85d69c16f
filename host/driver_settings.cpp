// The driver's settings code bound in this program.
#include "driver_settings.h"

#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddm_access.h"
#include "prn_info.h"
#include "resource_lib.h"

#include <cstring>

// Binds the settings code of the installed user-interface library for the lifetime of a
// DriverSettings, and fetches a printer's DEVMODE, from the spooler or from the model's defaults.
// Start stores the module handle before binding, so the destructor also cleans up after a failed
// bind and does nothing when no module was loaded.
DriverSettings::~DriverSettings() {
    if (!module_) return;
    ddm_AccessEnd(); // matches ddm_AccessInit, whatever it answered
    resource_finishToUse();
    FreeLibrary(module_);
}

bool DriverSettings::Start() {
    WCHAR path[MAX_PATH];
    DWORD needed = 0;
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, (LPBYTE)path, sizeof path, &needed)) return false;
    static const WCHAR kModule[] = u"\\3\\mrlprops.dll"; // version-3 drivers
    // Neither length counts the terminating null, hence >=. The suffix has 15 characters, so with
    // a MAX_PATH of 260 a directory of 244 still fits.
    if (lstrlenW(path) + lstrlenW(kModule) >= MAX_PATH) return false;
    lstrcatW(path, kModule);
    module_ = LoadLibraryW(path);
    if (!module_) return false;
    resource_startToUse(module_, nullptr);
    return ddm_AccessInit(module_) == 1;
}

bool PrinterDevmode(HANDLE printer, LPCWSTR name, TRVDEVMODE* dm) {
    memset(dm, 0, sizeof *dm);
    if (auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2)) {
        bool kept = info->pDevMode && info->pDevMode->dmSize == TRV_PUBLIC_SIZE &&
                    info->pDevMode->dmDriverExtra == TRV_PRIVATE_SIZE;
        // The copy has a fixed length, so both sizes must match first. pDevMode belongs to the
        // info block and must be copied before that is freed.
        if (kept) memcpy(dm, info->pDevMode, TRV_DEVMODE_SIZE);
        GlobalFree(info);
        if (kept) return true;
    }
    CdddHandle* cddd = cddd_Open(printer);
    if (!cddd) return false;
    bool ok = cdm_SetDefaultDevmode(cddd, dm, nullptr, name) == 1;
    cddd_Close(cddd);
    return ok;
}
