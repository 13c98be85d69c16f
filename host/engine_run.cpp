// The engine's calls into the rendering library for one document.
#include "engine_run.h"

#include "platctl.h"

#include <cstring>

namespace {

// Plays the print engine for one document: loads the rendering library, collects its functions by
// index, then creates device, PDEV and surface and prints the pages. Each stage runs if the one
// before it gave a handle, and the teardown tests the same handles, so it undoes what was built,
// in reverse. The status returned is 0 or the step that failed first, with its text in the failure
// string.
struct Driver {
    HMODULE module = nullptr;
    PFN functions[INDEX_LAST + 1] = {};
    template <typename F>
    F Get(ULONG index) const {
        return (F)functions[index];
    }
};

// The error code comes in as an argument, so the caller reads it before the string building here
// can change the thread's last error.
std::string Named(const char* step, DWORD error) { return std::string(step) + " failed: " + plat_ErrorName(error); }

} // namespace

int RunRenderer(LPCWSTR driverPath, HANDLE printer, LPCWSTR printerName, LPCWSTR port, const DEVMODEW* dm,
                LPCWSTR docName, DWORD jobId, int pages, EngineReport* report, std::string* failure) {
    // Cleared first, so an early return leaves zero counts and sizes in the report.
    memset(report, 0, sizeof *report);
    Driver drv;
    drv.module = LoadLibraryW(driverPath);
    if (!drv.module) {
        *failure = Named("loading the rendering library", GetLastError());
        return STEP_LOAD;
    }
    auto enableDriver = (PFN_DrvEnableDriver)GetProcAddress(drv.module, "DrvEnableDriver");
    auto disableDriver = (PFN_DrvDisableDriver)GetProcAddress(drv.module, "DrvDisableDriver");
    DRVENABLEDATA ded = {};
    if (!enableDriver || !disableDriver) {
        *failure = "the rendering library has no DrvEnableDriver";
        FreeLibrary(drv.module);
        return STEP_ENABLE_DRIVER;
    }
    // Until this call succeeds, a failure only frees the library; after it, every exit also calls
    // disableDriver.
    if (!enableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded)) {
        *failure = Named("DrvEnableDriver", GetLastError());
        FreeLibrary(drv.module);
        return STEP_ENABLE_DRIVER;
    }
    report->functions = ded.c;
    // The driver lists index and pointer pairs in its own order; here they are placed by index. An
    // index above INDEX_LAST is skipped because it would land outside the array, and a function
    // not listed stays null.
    for (ULONG i = 0; i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc <= INDEX_LAST) drv.functions[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    // Checked once before any device exists, so the calls through Get below need no null test of
    // their own.
    for (ULONG index : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvEnableSurface, INDEX_DrvDisableSurface,
                        INDEX_DrvDisablePDEV, INDEX_DrvStartDoc, INDEX_DrvStartPage, INDEX_DrvSendPage,
                        INDEX_DrvEndDoc})
        if (!drv.functions[index]) {
            *failure = "the driver's table lacks function " + std::to_string(index);
            disableDriver();
            FreeLibrary(drv.module);
            return STEP_ENABLE_DRIVER;
        }

    int status = 0;
    HDEV hdev = plat_EngCreateDevice();
    DHPDEV pdev = nullptr;
    HSURF surface = nullptr;
    if (!hdev) {
        *failure = Named("creating the engine's device", GetLastError());
        status = STEP_ENABLE_PDEV;
    } else {
        pdev = drv.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            const_cast<DEVMODEW*>(dm), const_cast<LPWSTR>(port), 0, nullptr, sizeof report->gdi,
            (ULONG*)&report->gdi, sizeof report->devinfo, &report->devinfo, hdev, const_cast<LPWSTR>(printerName),
            printer);
        if (!pdev) {
            *failure = Named("DrvEnablePDEV", GetLastError());
            status = STEP_ENABLE_PDEV;
        }
    }
    if (pdev) {
        // The engine's device gets the driver's handle before the driver is called again with that
        // device.
        plat_EngSetDevicePdev(hdev, pdev);
        drv.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev);
        surface = drv.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev);
        if (!surface) {
            *failure = Named("DrvEnableSurface", GetLastError());
            status = STEP_ENABLE_SURFACE;
        }
    }
    if (surface) {
        plat_EngSurfaceInfo(surface, nullptr, &report->hooks);
        SURFOBJ* so = EngLockSurface(surface);
        report->surface = so ? so->sizlBitmap : SIZEL{0, 0};
        if (!drv.Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, const_cast<LPWSTR>(docName), jobId)) {
            *failure = Named("DrvStartDoc", GetLastError());
            status = STEP_START_DOC;
        }
        // Any failure ends the loop through status: with 3 pages and a failed DrvSendPage on page
        // 1, page 2 is never started. With 0 pages the document is just started and ended.
        for (int page = 0; status == 0 && page < pages; ++page) {
            if (!drv.Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(so)) {
                *failure = Named("DrvStartPage", GetLastError());
                status = STEP_START_PAGE;
            } else if (!drv.Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(so)) {
                *failure = Named("DrvSendPage", GetLastError());
                status = STEP_SEND_PAGE;
            }
        }
        // The document ends whatever happened, aborted after a failure.
        if (!drv.Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, status ? ED_ABORTDOC : 0) && status == 0) {
            *failure = Named("DrvEndDoc", GetLastError());
            // Set only when nothing failed earlier, so a failing abort cannot replace the first
            // error's step and text.
            status = STEP_END_DOC;
        }
        if (so) EngUnlockSurface(so);
        drv.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    }
    if (pdev) drv.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    if (hdev) plat_EngDeleteDevice(hdev);
    disableDriver();
    // Must come last, since disableDriver and the collected pointers are code inside this module.
    FreeLibrary(drv.module);
    return status;
}
