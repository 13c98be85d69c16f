// The whole driver printing the mixed page of an ordinary document to a
// file, as an application prints it: from CreateDCW to DeleteDC on the
// colour sample printer on A4 paper with JPEG allowed for images, in a
// machine root of its own that mrlprint installs. Reports the time a page,
// the bytes of the job and the process's peak memory.
#include "ddm_ids.h"
#include "driver_settings.h"
#include "platctl.h"
#include "sample_pages.h"
#include "win32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const char16_t kPrinter[] = u"MRL Sample Color MFP";

char gRoot[] = "/tmp/mrl-bench-XXXXXX";

// A fresh machine root with the sample printers, removed at exit; false when
// it cannot be made.
bool SetUpRoot() {
    static int ready = -1;
    if (ready >= 0) return ready == 1;
    ready = 0;
    char* dir = mkdtemp(gRoot);
    if (!dir) return false;
    // MRL_BENCH_KEEP keeps the root, to look at the job (drive_c/mixed.prn).
    if (!std::getenv("MRL_BENCH_KEEP")) std::atexit([] { std::filesystem::remove_all(gRoot); });
    std::string install = std::string("'" MRL_BENCH_MRLPRINT "' --root '") + dir + "' install >/dev/null";
    if (std::system(install.c_str()) != 0 || !plat_SetRoot(dir)) return false;
    ready = 1;
    return true;
}

// The printer's DEVMODE on A4 portrait with JPEG allowed for its images, as
// an office application's print settings would have it; false when it
// cannot be made.
bool MakeDevmode(TRVDEVMODE* dm) {
    static DriverSettings settings;
    static bool started = settings.Start();
    HANDLE printer = nullptr;
    if (!started || !OpenPrinterW((LPWSTR)kPrinter, &printer, nullptr)) return false;
    bool ok = PrinterDevmode(printer, kPrinter, dm);
    ClosePrinter(printer);
    return ok && cdm_SetNumber(DDM_PAPERSIZE, dm, nullptr, DMPAPER_A4) &&
           cdm_ChangeFields(dm, DM_PAPERSIZE, DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH) &&
           cdm_SetNumber(DDM_ORIENTATION, dm, nullptr, DMORIENT_PORTRAIT) && cdm_ChangeFields(dm, DM_ORIENTATION, 0) &&
           cdm_SetNumber(DDM_IMAGE_COMPRESSION, dm, nullptr, 2);
}

// Prints one mixed page to `output`; the job's size, or -1 on failure.
long PrintMixedPage(const TRVDEVMODE* dm, LPCWSTR output, const char* outputHost) {
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm->dmPublic);
    if (!hdc) return -1;
    PLAT_GDI_DEVICE device;
    long size = -1;
    DOCINFOW doc = {sizeof(DOCINFOW), u"Mixed page", output, u"RAW", 0};
    if (plat_GdiGetDeviceInfo(hdc, &device) && StartDocW(hdc, &doc) > 0) {
        MixedPageFrame frame = {device.gdi.szlPhysSize.cy, device.gdi.ptlPhysOffset.x, device.gdi.ptlPhysOffset.y};
        bool ok = StartPage(hdc) > 0 && !DrawMixedPage(hdc, (int)device.gdi.ulLogPixelsX, frame) && EndPage(hdc) > 0;
        if (ok && EndDoc(hdc) > 0) {
            struct stat st;
            if (stat(outputHost, &st) == 0) size = (long)st.st_size;
        } else {
            AbortDoc(hdc);
        }
    }
    DeleteDC(hdc);
    return size;
}

void BM_MixedPageToFile(benchmark::State& state) {
    if (!SetUpRoot()) {
        state.SkipWithError("the machine root with the sample printers could not be made");
        return;
    }
    const char16_t output[] = u"C:\\mixed.prn";
    char host[4096];
    if (plat_HostPathOf(output, host, sizeof host) == 0) {
        state.SkipWithError("no host path for the job file");
        return;
    }
    static TRVDEVMODE dm;
    if (!MakeDevmode(&dm)) {
        state.SkipWithError("the printer's DEVMODE could not be made");
        return;
    }
    long bytes = 0;
    for (auto _ : state) {
        bytes = PrintMixedPage(&dm, output, host);
        if (bytes < 0) {
            state.SkipWithError("the mixed page did not print");
            return;
        }
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["output_bytes"] = (double)bytes;
    state.counters["peak_memory_MB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_MixedPageToFile)->Unit(benchmark::kMillisecond);

} // namespace
