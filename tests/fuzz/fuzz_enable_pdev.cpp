// The DEVMODE an application hands to the rendering library: DrvEnablePDEV
// of the build's mrlrender on a printer of the colour sample model, then,
// when the PDEV is made, its surface and an empty document, and the
// teardown. The DEVMODE is the model's default with the input's bytes laid
// over it, in a buffer of exactly the size its header declares, so that a
// read past what the application handed over is a sanitizer error.
//
// Input: u8 flags (bit 0: no DEVMODE at all; bit 1: a failing heap
// allocation, its number in the next byte), then (u16 offset, u8 value)
// triples written into the DEVMODE and the ten bytes behind it.
#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddm_access.h"
#include "fuzz_renderer.h"
#include "fuzz_support.h"
#include "platctl.h"
#include "resource_lib.h"
#include "trv_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace mrlfuzz;
namespace fs = std::filesystem;

namespace {

HANDLE gPrinter;
HDEV gDevice;
PFN gFn[INDEX_LAST + 1];
std::vector<uint8_t> gDefault; // the model's DEVMODE and ten bytes behind it
constexpr char16_t kPrinter[] = u"MRL Fuzz Printer";

[[noreturn]] void Die(const char* what) {
    fprintf(stderr, "fuzz_enable_pdev: %s: %s\n", what, plat_ErrorName(GetLastError()));
    abort();
}

template <typename F>
F Fn(ULONG index) {
    return (F)gFn[index];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RendererPrinter r;
    InstallRendererPrinter(kPrinter, Die, &r);
    gPrinter = r.printer;
    gDevice = r.device;
    memcpy(gFn, r.fn, sizeof gFn);
    CdddHandle* cddd = cddd_Open(gPrinter);
    TRVDEVMODE dm = {};
    if (!cddd || cdm_SetDefaultDevmode(cddd, &dm, nullptr, kPrinter) != 1) Die("the model's default DEVMODE");
    cddd_Close(cddd);
    gDefault.assign((const uint8_t*)&dm, (const uint8_t*)&dm + TRV_DEVMODE_SIZE);
    gDefault.resize(TRV_DEVMODE_SIZE + sizeof(AppMarginInfo));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    uint8_t flags = in.U8();
    uint8_t fault = (flags & 2) ? in.U8() : 0;
    std::vector<uint8_t> image = gDefault;
    while (in.n >= 3) {
        uint16_t at = in.U16();
        uint8_t value = in.U8();
        image[at % image.size()] = value;
    }
    // Exactly the bytes the header declares.
    const DEVMODEW* head = (const DEVMODEW*)image.data();
    size_t declared = (size_t)head->dmSize + head->dmDriverExtra;
    std::unique_ptr<uint8_t[]> devmode(new uint8_t[declared ? declared : 1]);
    memcpy(devmode.get(), image.data(), std::min(declared, image.size()));
    if (declared > image.size()) memset(devmode.get() + image.size(), 0, declared - image.size());

    if (fault) plat_InjectFailureAfter("HeapAlloc", fault - 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    GDIINFO gdi;
    DEVINFO info;
    DHPDEV pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
        (flags & 1) ? nullptr : (DEVMODEW*)devmode.get(), (LPWSTR)u"FILE:", 0, nullptr, sizeof gdi, (ULONG*)&gdi,
        sizeof info, &info, gDevice, (LPWSTR)kPrinter, gPrinter);
    plat_ClearFaults();
    if (!pdev) return 0;
    plat_EngSetDevicePdev(gDevice, pdev);
    Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, gDevice);
    if (HSURF surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev)) {
        SURFOBJ* so = EngLockSurface(surface);
        if (Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, (LPWSTR)u"fuzz", 1)) {
            Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(so);
            Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(so);
        }
        Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0);
        EngUnlockSurface(so);
        Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    }
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    return 0;
}
