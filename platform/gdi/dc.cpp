// Printer device contexts: CreateDCW opens the printer, loads its driver's
// user-interface and rendering libraries, sends the creation events and
// enables the rendering library's PDEV and surface through the engine's
// objects; DeleteDC undoes it in the engine's order. ExtEscape reaches the
// driver's DrvEscape. Escape device contexts (plat_GdiCreateEscapeDC) stand
// in for a printer's context in tests of a library's document events. A
// rendering library is enabled once however many contexts load it and
// disabled with the last of them. Not here: documents and pages
// (document.cpp); no information contexts. A display context (GetDC) is a
// bare record: there is no screen to draw on, only its fonts to list.
#include "gdi/gdi_internal.h"
#include "internal/plat.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

namespace plat {
namespace gdi {

// A rendering library as the engine keeps it: enabled by the first context
// that loads it, its function table by index, disabled by the last.
struct RendererLibrary {
    HMODULE module = nullptr;
    PFN_DrvDisableDriver disableDriver = nullptr;
    ULONG count = 0;                        // entries of the driver's table
    PFN functions[INDEX_LAST + 1] = {};     // by INDEX_Drv*; NULL where the driver has none
    int users = 0;                          // contexts that use it
};

namespace {

// ---------------------------------------------------------------- the HDC table
// Values are 0xDC << 40 | serial << 4: apart from kernel, global-memory and
// engine handles, never NULL, never handed out twice.
constexpr unsigned kSerialShift = 4;
constexpr uintptr_t kDcTag = uintptr_t(0xDC) << 40;
constexpr uintptr_t kLastSerial = (uintptr_t(1) << (40 - kSerialShift)) - 1;

struct DcTable {
    std::mutex lock;
    uintptr_t serial = 0;
    std::unordered_map<uintptr_t, std::shared_ptr<DcRecord>> dcs;
};

DcTable& Dcs() {
    static DcTable* t = new DcTable; // never destroyed: contexts may be deleted from exit handlers
    return *t;
}

bool RemoveDc(HDC hdc) {
    std::shared_ptr<DcRecord> doomed; // released after the lock
    DcTable& t = Dcs();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.dcs.find(reinterpret_cast<uintptr_t>(hdc));
    if (it == t.dcs.end()) return false;
    doomed = std::move(it->second);
    t.dcs.erase(it);
    return true;
}

// ---------------------------------------------------------------- rendering libraries
struct RendererTable {
    std::mutex lock; // held around DrvEnableDriver and DrvDisableDriver, as the engine's driver lock
    std::map<HMODULE, std::unique_ptr<RendererLibrary>> libraries;
};

RendererTable& Renderers() {
    static RendererTable* t = new RendererTable; // never destroyed
    return *t;
}

// The entries without which the engine cannot print on the driver.
constexpr ULONG kRequired[] = {INDEX_DrvEnablePDEV,     INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                               INDEX_DrvEnableSurface,  INDEX_DrvDisableSurface, INDEX_DrvStartDoc,
                               INDEX_DrvEndDoc,         INDEX_DrvStartPage,    INDEX_DrvSendPage};

// The rendering library of `module`, enabled on first use. ERROR_SUCCESS
// with *out, else the error of the failed step.
DWORD AcquireRenderer(HMODULE module, RendererLibrary** out) {
    RendererTable& t = Renderers();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.libraries.find(module);
    if (it != t.libraries.end()) {
        ++it->second->users;
        *out = it->second.get();
        return ERROR_SUCCESS;
    }
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
    auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"));
    if (!enable || !disable) return ERROR_PROC_NOT_FOUND;
    std::unique_ptr<RendererLibrary> lib(new (std::nothrow) RendererLibrary);
    if (!lib) return ERROR_NOT_ENOUGH_MEMORY;
    DRVENABLEDATA ded = {};
    SetLastError(ERROR_SUCCESS);
    if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof ded, &ded)) {
        DWORD error = GetLastError();
        return error ? error : ERROR_BAD_DRIVER_LEVEL;
    }
    // The table is the driver's; only its entries of known indexes are taken.
    bool ok = ded.c == 0 || ded.pdrvfn;
    for (ULONG i = 0; ok && i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST) lib->functions[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    for (ULONG index : kRequired) ok = ok && lib->functions[index];
    if (!ok) {
        disable();
        return ERROR_BAD_DRIVER_LEVEL;
    }
    lib->module = module;
    lib->disableDriver = disable;
    lib->count = ded.c;
    lib->users = 1;
    *out = lib.get();
    try {
        t.libraries.emplace(module, std::move(lib));
    } catch (const std::bad_alloc&) {
        disable();
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

// The last context of a library disables its driver.
void ReleaseRenderer(RendererLibrary* lib) {
    RendererTable& t = Renderers();
    std::lock_guard<std::mutex> g(t.lock);
    if (--lib->users > 0) return;
    lib->disableDriver();
    t.libraries.erase(lib->module);
}

// ---------------------------------------------------------------- a context's parts
// A spooler record of the printer in a buffer of its own size: GetPrinterW
// or GetPrinterDriverW at level 2. False with the call's error.
template <typename Query>
bool QueryRecord(Query query, std::vector<BYTE>& buffer) {
    DWORD needed = 0;
    if (!query(nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    if (needed == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    buffer.assign(needed, 0);
    return query(buffer.data(), needed, &needed) != FALSE;
}

// The bytes of an application's DEVMODE as its two size fields declare
// them; false for a block too short to hold those fields.
bool CopyDevmode(const DEVMODEW* dm, std::vector<BYTE>& out) {
    constexpr size_t kSizeFields = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    if (dm->dmSize < kSizeFields) return false;
    size_t total = (size_t)dm->dmSize + dm->dmDriverExtra;
    out.assign((const BYTE*)dm, (const BYTE*)dm + total);
    return true;
}

// Finds the printer's driver and loads its two libraries; the user-interface
// library's DrvDocumentEvent is optional. False with the last error set.
bool LoadDriverLibraries(DcRecord& dc) {
    std::vector<BYTE> driverInfo, printerInfo;
    auto driverQuery = [&](BYTE* buf, DWORD cb, DWORD* needed) {
        return GetPrinterDriverW(dc.printer, nullptr, 2, buf, cb, needed);
    };
    auto printerQuery = [&](BYTE* buf, DWORD cb, DWORD* needed) { return GetPrinterW(dc.printer, 2, buf, cb, needed); };
    if (!QueryRecord(driverQuery, driverInfo) || !QueryRecord(printerQuery, printerInfo)) return false;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
    const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data());
    if (!driver->pDriverPath || !driver->pConfigFile) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return false;
    }
    if (driver->pName) dc.driverName = driver->pName;
    if (printer->pPortName) dc.port = printer->pPortName;
    dc.ui = LoadLibraryW(driver->pConfigFile);
    if (!dc.ui) return false;
    dc.documentEvent = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc.ui, "DrvDocumentEvent"));
    dc.rendererModule = LoadLibraryW(driver->pDriverPath);
    return dc.rendererModule != nullptr;
}

// DrvEnablePDEV on a new engine device, which is told the PDEV. False with
// the driver's error; what was made stays in the record for DisableDevice.
bool EnableNewPdev(DcRecord& dc, DEVMODEW* dm) {
    dc.hdev = plat_EngCreateDevice();
    if (!dc.hdev) return false;
    SetLastError(ERROR_SUCCESS);
    dc.pdev = Driver<PFN_DrvEnablePDEV>(dc, INDEX_DrvEnablePDEV)(
        dm, const_cast<LPWSTR>(dc.port.c_str()), 0, nullptr, sizeof dc.gdi, reinterpret_cast<ULONG*>(&dc.gdi),
        sizeof dc.devinfo, &dc.devinfo, dc.hdev, const_cast<LPWSTR>(dc.device.c_str()), dc.printer);
    if (!dc.pdev) return false;
    plat_EngSetDevicePdev(dc.hdev, dc.pdev);
    // The engine's blits reach the device surface through these.
    plat_EngSetDeviceBlits(dc.hdev, Driver<PFN_DrvBitBlt>(dc, INDEX_DrvBitBlt),
                           Driver<PFN_DrvCopyBits>(dc, INDEX_DrvCopyBits));
    return true;
}

// DrvEnableSurface and the surface locked.
bool EnableSurface(DcRecord& dc) {
    SetLastError(ERROR_SUCCESS);
    dc.surface = Driver<PFN_DrvEnableSurface>(dc, INDEX_DrvEnableSurface)(dc.pdev);
    if (!dc.surface) return false;
    dc.so = EngLockSurface(dc.surface);
    return dc.so != nullptr;
}

// A new context's device: the PDEV, DrvCompletePDEV, the surface.
bool EnableDevice(DcRecord& dc, DEVMODEW* dm) {
    if (!EnableNewPdev(dc, dm)) return false;
    Driver<PFN_DrvCompletePDEV>(dc, INDEX_DrvCompletePDEV)(dc.pdev, dc.hdev);
    return EnableSurface(dc);
}

// The surface unlocked and disabled, the PDEV disabled, the engine's device
// deleted.
void DisableDevice(DcRecord& dc) {
    if (dc.so) EngUnlockSurface(dc.so);
    dc.so = nullptr;
    if (dc.surface) Driver<PFN_DrvDisableSurface>(dc, INDEX_DrvDisableSurface)(dc.pdev);
    dc.surface = nullptr;
    if (dc.pdev) Driver<PFN_DrvDisablePDEV>(dc, INDEX_DrvDisablePDEV)(dc.pdev);
    dc.pdev = nullptr;
    if (dc.hdev) plat_EngDeleteDevice(dc.hdev);
    dc.hdev = nullptr;
}

void ReleaseDriver(DcRecord& dc) {
    if (dc.renderer) ReleaseRenderer(dc.renderer);
    dc.renderer = nullptr;
}

// Both libraries freed and the printer closed.
void Unload(DcRecord& dc) {
    if (dc.rendererModule) FreeLibrary(dc.rendererModule);
    dc.rendererModule = nullptr;
    dc.documentEvent = nullptr;
    if (dc.ui) FreeLibrary(dc.ui);
    dc.ui = nullptr;
    if (dc.printer) ClosePrinter(dc.printer);
    dc.printer = nullptr;
}

// A context that could not be made goes with its error kept.
HDC FailCreation(DcRecord& dc) {
    DWORD error = GetLastError();
    DisableDevice(dc);
    ReleaseDriver(dc);
    Unload(dc);
    SetLastError(error ? error : ERROR_INVALID_PARAMETER);
    return nullptr;
}

// A new context record of `kind`; NULL with ERROR_NOT_ENOUGH_MEMORY.
std::shared_ptr<DcRecord> NewDc(DcKind kind) {
    try {
        std::shared_ptr<DcRecord> dc = std::make_shared<DcRecord>();
        dc->kind = kind;
        return dc;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

} // namespace

HDC AddDc(std::shared_ptr<DcRecord> record) {
    DcTable& t = Dcs();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.serial >= kLastSerial) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uintptr_t value = kDcTag | (++t.serial << kSerialShift);
    try {
        t.dcs.emplace(value, std::move(record));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<HDC>(value);
}

std::shared_ptr<DcRecord> FindDc(HDC hdc) {
    DcTable& t = Dcs();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.dcs.find(reinterpret_cast<uintptr_t>(hdc));
        if (it != t.dcs.end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<DcRecord> FindPrinterDc(HDC hdc) {
    std::shared_ptr<DcRecord> dc = FindDc(hdc);
    if (dc && dc->kind != DcKind::Printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

PFN DriverFunction(const DcRecord& dc, ULONG index) {
    return dc.renderer && index <= INDEX_LAST ? dc.renderer->functions[index] : nullptr;
}

int SendEvent(DcRecord& dc, HDC hdc, int event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out) {
    if (!dc.documentEvent) return DOCUMENTEVENT_UNSUPPORTED;
    try {
        dc.events.push_back(event);
    } catch (const std::bad_alloc&) {
        // The log is a record for tests; the event still goes out.
    }
    return dc.documentEvent(dc.printer, hdc, event, cbIn, in, cbOut, out);
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

// The creation events bracket the driver's enabling: CREATEDCPRE may refuse
// the context or hand back a DEVMODE of the library's own, which the PDEV is
// made from and which CREATEDCPOST gets back to free. A context that fails
// after CREATEDCPRE still gets its CREATEDCPOST, with no HDC, so that the
// library can free its DEVMODE.
WINBASEAPI HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
    PLAT_FAULT_POINT(nullptr);
    (void)pszPort; // ignored, as on Windows
    // Printers only: the driver is the spooler's or not named.
    if ((pwszDriver && CompareNoCase(pwszDriver, u"WINSPOOL") != 0) || !pwszDevice || !*pwszDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<DcRecord> dc = NewDc(DcKind::Printer);
    if (!dc) return nullptr;
    try {
        dc->device = pwszDevice;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::vector<BYTE> devmode;
    if (pdm && !CopyDevmode(pdm, devmode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!OpenPrinterW(const_cast<LPWSTR>(pwszDevice), &dc->printer, nullptr)) return nullptr;
    if (!LoadDriverLibraries(*dc)) return FailCreation(*dc);

    DOCEVENT_CREATEDCPRE pre = {const_cast<LPWSTR>(dc->driverName.c_str()), const_cast<LPWSTR>(dc->device.c_str()),
                                const_cast<DEVMODEW*>(pdm), FALSE};
    DEVMODEW* replacement = nullptr; // the library's, freed by it at CREATEDCPOST
    if (Refused(SendEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof replacement,
                          &replacement))) {
        SetLastError(ERROR_CANCELLED);
        return FailCreation(*dc);
    }
    bool replaced = replacement && CopyDevmode(replacement, devmode);
    DWORD error = AcquireRenderer(dc->rendererModule, &dc->renderer);
    HDC hdc = nullptr;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
    } else if (EnableDevice(*dc, pdm || replaced ? reinterpret_cast<DEVMODEW*>(devmode.data()) : nullptr)) {
        hdc = AddDc(dc);
    }
    if (!hdc) {
        error = GetLastError();
        DisableDevice(*dc);
        ReleaseDriver(*dc);
        SendEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof replacement, &replacement, 0, nullptr);
        // The library's record of the context goes with it.
        SendEvent(*dc, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
        Unload(*dc);
        SetLastError(error ? error : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SendEvent(*dc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof replacement, &replacement, 0, nullptr);
    return hdc;
}

// Outside a page only. RESETDCPRE may refuse or hand back a DEVMODE of the
// library's own; a new PDEV is made from it (or from the application's),
// DrvResetPDEV moves what the old one holds, the surface is swapped, the old
// PDEV goes, and inside a document DrvStartDoc tells the new one (with no
// name and job 0, as the engine does after a reset). RESETDCPOST always
// follows a RESETDCPRE that did not refuse, so the library can free its
// DEVMODE. A reset that fails before the surfaces are swapped leaves the
// context as it was; one whose new surface cannot be made keeps the old PDEV
// on its surface again, or on none.
WINBASEAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<DcRecord> dc = FindPrinterDc(hdc);
    if (!dc) return nullptr;
    std::vector<BYTE> devmode;
    if (!lpdm || dc->state == DocState::Page || !dc->so || !CopyDevmode(lpdm, devmode)) {
        SetLastError(dc->so ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DEVMODEW* asked = const_cast<DEVMODEW*>(lpdm);
    DEVMODEW* replacement = nullptr; // the library's, freed by it at RESETDCPOST
    if (Refused(SendEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked, sizeof replacement,
                          &replacement))) {
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    if (replacement) CopyDevmode(replacement, devmode);

    // The new device is made in a record of its own and taken over whole.
    DcRecord fresh;
    fresh.renderer = dc->renderer;
    fresh.printer = dc->printer;
    fresh.device = dc->device;
    fresh.port = dc->port;
    bool ok = EnableNewPdev(fresh, reinterpret_cast<DEVMODEW*>(devmode.data()));
    auto resetPdev = Driver<PFN_DrvResetPDEV>(*dc, INDEX_DrvResetPDEV);
    if (ok && resetPdev) ok = resetPdev(dc->pdev, fresh.pdev) != FALSE;
    bool moved = ok && resetPdev; // the new PDEV holds the document now
    DWORD error = GetLastError();
    if (ok) {
        Driver<PFN_DrvCompletePDEV>(*dc, INDEX_DrvCompletePDEV)(fresh.pdev, fresh.hdev);
        EngUnlockSurface(dc->so);
        dc->so = nullptr;
        Driver<PFN_DrvDisableSurface>(*dc, INDEX_DrvDisableSurface)(dc->pdev);
        dc->surface = nullptr;
        ok = EnableSurface(fresh);
        error = GetLastError();
        if (!ok) EnableSurface(*dc); // back to the old surface; failing that the context has none
    }
    if (!ok) {
        DisableDevice(fresh);
        // The document went with the new PDEV: it is lost, not printed.
        if (moved && dc->state != DocState::None) {
            AbortPrinter(dc->printer);
            dc->state = DocState::None;
            dc->jobId = 0;
        }
    } else {
        Driver<PFN_DrvDisablePDEV>(*dc, INDEX_DrvDisablePDEV)(dc->pdev);
        plat_EngDeleteDevice(dc->hdev);
        dc->hdev = fresh.hdev;
        dc->pdev = fresh.pdev;
        dc->surface = fresh.surface;
        dc->so = fresh.so;
        dc->gdi = fresh.gdi;
        dc->devinfo = fresh.devinfo;
        ForgetDrawing(*dc, false);
        if (dc->state != DocState::None) Driver<PFN_DrvStartDoc>(*dc, INDEX_DrvStartDoc)(dc->so, nullptr, 0);
    }
    SendEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof replacement, &replacement, 0, nullptr);
    if (!ok) {
        SetLastError(error ? error : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return hdc;
}

// A document still open is aborted as AbortDoc aborts it. The device goes
// first, then the library hears DELETEDC, then both libraries are freed and
// the printer closed.
WINBASEAPI BOOL WINAPI DeleteDC(HDC hdc) {
    PLAT_FAULT_POINT(FALSE);
    std::shared_ptr<DcRecord> dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (dc->kind != DcKind::Printer) return RemoveDc(hdc) ? TRUE : FALSE;
    if (dc->state != DocState::None) {
        SendEvent(*dc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
        AbortJob(*dc);
    }
    if (!RemoveDc(hdc)) { // deleted meanwhile by another thread
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ForgetDrawing(*dc, true);
    DisableDevice(*dc);
    ReleaseDriver(*dc);
    SendEvent(*dc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    Unload(*dc);
    return TRUE;
}

// Greater than 0 done, 0 not implemented (a driver without DrvEscape), less
// than 0 an error: a bad context or sizes, or the driver's refusal.
WINBASEAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
    PLAT_FAULT_POINT(-1);
    std::shared_ptr<DcRecord> dc = FindDc(hdc);
    if (!dc) return -1;
    if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData) || (cjOutput > 0 && !lpOutData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (dc->kind == DcKind::Escape) return dc->escape(dc->escapeContext, iEscape, cjInput, lpInData, cjOutput, lpOutData);
    auto escape = Driver<PFN_DrvEscape>(*dc, INDEX_DrvEscape);
    if (!escape) return 0;
    if (!dc->so) { // a reset that could not make its surface left none
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return (int)escape(dc->so, (ULONG)iEscape, (ULONG)cjInput, const_cast<LPSTR>(lpInData), (ULONG)cjOutput,
                       lpOutData);
}

WINBASEAPI HDC plat_GdiCreateEscapeDC(PLAT_ESCAPE_FN escape, void* context) {
    if (!escape) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<DcRecord> dc = NewDc(DcKind::Escape);
    if (!dc) return nullptr;
    dc->escape = escape;
    dc->escapeContext = context;
    return AddDc(std::move(dc));
}

WINBASEAPI DWORD plat_GdiGetEventLog(HDC hdc, int* events, DWORD max) {
    std::shared_ptr<DcRecord> dc = FindDc(hdc);
    if (!dc) return 0;
    DWORD sent = (DWORD)dc->events.size();
    for (DWORD i = 0; events && i < max && i < sent; ++i) events[i] = dc->events[i];
    return sent;
}

WINBASEAPI BOOL plat_GdiGetDeviceInfo(HDC hdc, PLAT_GDI_DEVICE* info) {
    std::shared_ptr<DcRecord> dc = FindPrinterDc(hdc);
    if (!dc || !dc->so) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(info, 0, sizeof *info);
    info->gdi = dc->gdi;
    info->devinfo = dc->devinfo;
    info->surface = dc->so->sizlBitmap;
    plat_EngSurfaceInfo(dc->surface, nullptr, &info->hooks);
    info->functions = dc->renderer->count;
    return TRUE;
}

// The screen's context, for a window or the desktop (NULL); released by
// ReleaseDC.
// The context's drawing state starts with the printer context's defaults
// and no bitmap.
WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<DcRecord> dc = NewDc(DcKind::Memory);
    return dc ? AddDc(std::move(dc)) : nullptr;
}

WINBASEAPI HDC WINAPI GetDC(HWND hWnd) {
    PLAT_FAULT_POINT(nullptr);
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::shared_ptr<DcRecord> dc = NewDc(DcKind::Display);
    return dc ? AddDc(std::move(dc)) : nullptr;
}

// 1 released, 0 for anything but a context of GetDC.
WINBASEAPI int WINAPI ReleaseDC(HWND, HDC hDC) {
    std::shared_ptr<DcRecord> dc = FindDc(hDC);
    if (!dc || dc->kind != DcKind::Display) return 0;
    return RemoveDc(hDC) ? 1 : 0;
}
