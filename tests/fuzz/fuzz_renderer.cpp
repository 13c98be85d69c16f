// The rendering library's printer of the fuzz targets.
#include "fuzz_renderer.h"

#include "ddm_access.h"
#include "fuzz_support.h"
#include "platctl.h"
#include "resource_lib.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mrlfuzz {

// Brings a printer up from bare files to callable driver functions, each step resting on the one
// before. The files are copied before the driver is registered, the driver is registered before a
// printer names it, and the module is loaded from that same directory before its entry point is
// asked for the function table. The printer, module and device stay open in out for the caller.
void InstallRendererPrinter(const char16_t* name, void (*die)(const char* what), RendererPrinter* out) {
    SetUpRoot();
    char dir[4096];
    if (!plat_HostPathOf(PLAT_DRIVER_DIRECTORY, dir, sizeof dir)) die("the driver directory");
    for (const char* file : {"mrlrender.so", "mrlsetdb.so", "MRLCMFP.DDD", "MRLCMFPS.DDD"}) {
        std::error_code ec;
        // Overwriting lets a later run replace copies already there, and the error code form
        // reports a failure through die instead of throwing.
        fs::copy_file(fs::path(MRL_FUZZ_DRIVER_DIR) / file, fs::path(dir) / file, fs::copy_options::overwrite_existing,
                      ec);
        if (ec) die(file);
    }
    DRIVER_INFO_3W driver = {};
    driver.cVersion = 3;
    driver.pName = (LPWSTR)name;
    driver.pEnvironment = (LPWSTR)u"Windows NT x86";
    driver.pDriverPath = (LPWSTR)u"mrlrender.dll";
    driver.pConfigFile = (LPWSTR)u"mrlrender.dll";
    driver.pDataFile = (LPWSTR)u"MRLCMFP.DDD";
    // The list ends with an empty string: the written \0 closes the last name and the literal's
    // own terminator closes the list.
    driver.pDependentFiles = (LPWSTR)u"MRLCMFPS.DDD\0mrlsetdb.dll\0";
    if (!AddPrinterDriverW(nullptr, 3, (LPBYTE)&driver)) die("AddPrinterDriverW");
    PRINTER_INFO_2W info = {};
    info.pPrinterName = (LPWSTR)name;
    info.pPortName = (LPWSTR)u"FILE:";
    info.pDriverName = (LPWSTR)name;
    info.pDatatype = (LPWSTR)u"RAW";
    info.pPrintProcessor = (LPWSTR)u"WinPrint";
    out->printer = AddPrinterW(nullptr, 2, (LPBYTE)&info);
    if (!out->printer) die("AddPrinterW");

    out->module = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
    if (!out->module) die("loading mrlrender");
    auto enable = (PFN_DrvEnableDriver)GetProcAddress(out->module, "DrvEnableDriver");
    DRVENABLEDATA ded = {};
    if (!enable || !enable(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded)) die("DrvEnableDriver");
    // The driver lists its functions in its own order, so each goes to the slot of its iFunc;
    // slots it doesn't list stay null.
    for (ULONG i = 0; i < ded.c; ++i) out->fn[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    out->device = plat_EngCreateDevice();

    // The templates are made with this program's own copy of the settings
    // code, bound to the rendering library's strings.
    resource_startToUse(out->module, nullptr);
    if (ddm_AccessInit(out->module) != 1) die("binding the settings library");
}

} // namespace mrlfuzz
