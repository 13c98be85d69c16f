// Loading and storing the printer-data record, and the rendering library's
// name in the printer's data. The record's own items are read by DDM id
// through the settings access; its blob is kind 2 of the chunked printer data.
#include "pd_record.h"

#include "cdm_defaults.h"
#include "ddm_access.h"
#include "dm_buffers.h"
#include "pd_chunks.h"
#include "preconfig_seam.h"
#include "prn_info.h"
#include "upgrade_seam.h"
#include "usr_key.h"
#include "usr_settings.h"

#include <cstring>

namespace {

constexpr char16_t kUserModeDriverValue[] = u"SPLUserModePrinterDriver";
constexpr char16_t kDefaultsDeviceName[] = u"DummyName";

// The printer-data record's key items.
constexpr WORD kRecordSizeId = 8202;
constexpr WORD kDriverVersionId = 8203;
constexpr WORD kStructVersionId = 8204;
// Records from this structure version on keep the per-user items in the
// user's registry; older ones carry them in the printer data.
constexpr WORD kPerUserStructVersion = 0x4005;
constexpr int kEnforcedOnly = 1; // PreConfig_SetAllDataToDDM mode
// The record's fixed head: its size, structure version and driver version.
// A stored blob shorter than that is no record of any version.
constexpr DWORD kRecordHeadBytes = 6;

bool ReadWord(PrinterData* pd, WORD id, WORD* value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    if (ddm_GetValue(id, nullptr, pd, &type, &size, &v) != DMA_OK || size != sizeof(WORD)) return false;
    *value = (WORD)v;
    return true;
}

// A handle on the printer for the writes of a load: the printer opened again
// by its name with full access, else the caller's. *opened says whether it
// must be closed; *mayCreate whether a new identity may be made (not when the
// user was refused full access).
HANDLE WriteHandle(HANDLE hPrinter, bool* opened, bool* mayCreate) {
    *opened = false;
    *mayCreate = true;
    auto* info = static_cast<PRINTER_INFO_4W*>(MyGetPrinter(hPrinter, 4)); // the name alone
    if (!info) return hPrinter;
    HANDLE full = nullptr;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    BOOL ok = info->pPrinterName && OpenPrinterW(info->pPrinterName, &full, &access);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    GlobalFree(info);
    if (ok) {
        *opened = true;
        return full;
    }
    if (error == ERROR_ACCESS_DENIED) *mayCreate = false;
    return hPrinter;
}

// The current user's items laid over the work record (best effort: the
// record keeps its own where this fails). A record of the per-user layout
// takes the user's stored record, making the printer's identity first when
// it has none; an older record takes the user's record when there is one,
// else its own per-user items become the user's record.
void OverlayUser(HANDLE hPrinter, PrinterData* work, WORD structVersion) {
    bool opened = false, mayCreate = true;
    HANDLE writer = WriteHandle(hPrinter, &opened, &mayCreate);
    UserSettingInfo usi = {};
    if (structVersion >= kPerUserStructVersion) {
        BYTE prnid[PRNID_BYTES];
        EnsurePRNID(hPrinter, writer, mayCreate, prnid);
        if (LoadCurrentUserSettingInfo(hPrinter, &usi, USI_PART_ALL))
            SetCurrentUserSettingInfo(work, &usi, USI_PART_ALL);
    } else if (CurrentUserSettingInfoRegCheck(hPrinter)) {
        if (LoadCurrentUserSettingInfo(hPrinter, &usi, USI_PART_ALL))
            SetCurrentUserSettingInfo(work, &usi, USI_PART_ALL);
    } else if (GetCurrentUserSettingInfo(hPrinter, work, &usi)) {
        SaveCurrentUserSettingInfo(writer, &usi, USI_PART_ALL);
    }
    if (opened) ClosePrinter(writer);
}

// Brings the stored record (`length` bytes read) into out: as it is when it
// is current, else through the upgrades. False when it cannot be used. The
// current driver's record is checked before the user's items are laid over
// it: one refused writes nothing to the user's key or the printer's identity.
bool UseStored(HANDLE hPrinter, PrinterData* work, DWORD length, PrinterData* out, CdddHandle* cddd) {
    WORD structVersion = 0, driverVersion = 0, recordSize = 0;
    if (!ReadWord(work, kStructVersionId, &structVersion) || !ReadWord(work, kDriverVersionId, &driverVersion))
        return false;
    if (driverVersion == TRV_DRIVER_VERSION) {
        // The current driver's record in another layout, or cut short, is no
        // record of this layout: taken as it is, its items would be misread.
        if (structVersion != TRV_STRUCT_VERSION || !ReadWord(work, kRecordSizeId, &recordSize) ||
            recordSize != PRINTERDATA_SIZE || length != PRINTERDATA_SIZE)
            return false;
        OverlayUser(hPrinter, work, structVersion);
        memcpy(out, work, PRINTERDATA_SIZE);
        return true;
    }
    OverlayUser(hPrinter, work, structVersion);
    return CommonConvertPrinterData(work, out, cddd) != CCPD_FAILED;
}

} // namespace

int pd_GetPrinterData(HANDLE hPrinter, PrinterData* out, CdddHandle* cddd) {
    if (!hPrinter || !out || !cddd) return 0;
    auto* work = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
    if (!work) return 0;
    DWORD length = sizeof(PrinterData);
    void* buffer = work;
    int result = 0;
    int read = vqReadPrinterDataFromRegistry(hPrinter, &length, PD_KIND_PRINTERDATA, &buffer, 1);
    // Too short for its head: absent, and nothing is migrated from it (its
    // zeroes would read as an old structure version).
    if (read == PD_READ_OK && length < kRecordHeadBytes) read = PD_READ_NONE;
    if (read == PD_READ_OK && UseStored(hPrinter, work, length, out, cddd)) {
        result = 1;
    } else if (read == PD_READ_ERROR) {
        // Not the defaults: a caller storing them would overwrite the record.
    } else if (TRVDEVMODE* dm = dmCreateTRVDEVMODE(TRV_KIND_FULL)) {
        // The defaults are built aside, so that out is whole or untouched.
        // They are judged by the printer-data items alone: a DEVMODE item
        // whose default cannot be written fails the whole call, so the
        // printer data are built again without the DEVMODE to learn
        // whether every printer-data item got its default.
        if (cdm_SetDefaultDevmode(cddd, dm, work, kDefaultsDeviceName) == 1 ||
            cdm_SetDefaultDevmode(cddd, nullptr, work, kDefaultsDeviceName) == 1) {
            memcpy(out, work, sizeof(PrinterData));
            result = 1;
        }
        dmDeleteTRVDEVMODE(dm);
    }
    if (result) PreConfig_SetAllDataToDDM(cddd->preConfig, nullptr, out, kEnforcedOnly);
    GlobalFree(work);
    return result;
}

int pd_SetPrinterData(HANDLE hPrinter, PrinterData* record, int store) {
    if (!hPrinter || !record) return 0;
    SetSPLUMName(hPrinter);
    if (!store) return 0;
    // The copy stored carries the default user items; the caller's record
    // keeps its own.
    auto* copy = static_cast<PrinterData*>(GlobalAlloc(GMEM_FIXED, sizeof(PrinterData)));
    if (!copy) return 0;
    memcpy(copy, record, sizeof(PrinterData));
    UserSettingInfo defaults = {};
    int stored = SetDefaultCurrentUserSettingInfo(&defaults) &&
                 SetCurrentUserSettingInfo(copy, &defaults, USI_PART_ALL) &&
                 vqSavePrinterDataToRegistry(hPrinter, copy, sizeof(PrinterData), PD_KIND_PRINTERDATA);
    GlobalFree(copy);
    return stored;
}

LPWSTR MakeUMDllName(HANDLE hPrinter) { return cdddGetDllName(hPrinter, DDD_DLL_RENDERER); }

int SetSPLUMName(HANDLE hPrinter) {
    LPWSTR name = MakeUMDllName(hPrinter);
    if (!name) return 0;
    int written = 0;
    // Only through the printer opened again with full access, never the caller's handle.
    bool opened = false, mayCreate = true;
    HANDLE own = WriteHandle(hPrinter, &opened, &mayCreate);
    if (opened) {
        DWORD bytes = (DWORD)(lstrlenW(name) + 1) * sizeof(WCHAR);
        written = SetPrinterDataW(own, const_cast<LPWSTR>(kUserModeDriverValue), REG_SZ, (LPBYTE)name, bytes) ==
                  ERROR_SUCCESS;
        ClosePrinter(own);
    }
    GlobalFree(name);
    return written;
}

int CheckRegistryData(HANDLE) { return 0; }

int ValidateRegistryData(HANDLE) { return 1; }
