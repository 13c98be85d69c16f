// Fixtures of the rendering library's tests.
#include "render_fixture.h"

#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddd_api.h"
#include "ddd_records.h"
#include "ddm_ids.h"
#include "ddm_access.h"
#include "mrltest_printers.h"
#include "pd_record.h"
#include "pesc_ctl.h"
#include "prn_info.h"
#include "resource_lib.h"
#include "xl_gs.h"

#include <cstring>

#include <cstdlib>
#include <fstream>

using namespace mrltest;

namespace rendertest {
namespace {

// Sets up what the rendering tests run on and checks the streams they produce. One chain of
// fixtures starts a document on a printer whose port is a capture file and opens a job data store
// on the same handle, so that bytes a test writes through its PDEV can be read back. The other
// chain loads the driver module and builds PDEVs on private heaps, with description, printer data
// and DEVMODE in place. Teardown undoes setup in reverse and copes with a setup that stopped
// halfway.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

const char16_t kPrinterName[] = u"MRL Render Test Printer";

} // namespace

void PrinterTest::SetUp() {
    RootTest::SetUp();
    WriteWinFile(u"C:\\out\\keep.txt", "");
    ASSERT_TRUE(LinkDriverDirectory());
    TestPrinter p;
    p.name = kPrinterName;
    p.port = u"FILE:C:\\out\\job.prn";
    printer_ = InstallTestPrinter(p);
    ASSERT_NE(printer_, nullptr);
    DOC_INFO_1W doc{W(u"Render test"), nullptr, W(u"RAW")};
    ASSERT_NE(StartDocPrinterW(printer_, 1, (LPBYTE)&doc), 0u) << plat_ErrorName(GetLastError());
    WCHAR path[MAX_PATH] = {0};
    plat_GetLastCaptureFile(path, MAX_PATH);
    capture_ = path;
}

// Injected faults are cleared first, since one left by the test could otherwise fail the closing
// calls. printer_ is still null when setup stopped before the printer was installed.
void PrinterTest::TearDown() {
    plat_ClearFaults();
    for (HANDLE h : extra_) ClosePrinter(h);
    if (printer_) {
        EndDocPrinter(printer_);
        ClosePrinter(printer_);
    }
    RootTest::TearDown();
}

std::string PrinterTest::Captured() { return ReadWinFile(capture_.c_str()); }

HANDLE PrinterTest::OpenAnother() {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(W(kPrinterName), &h, nullptr)) << plat_ErrorName(GetLastError());
    if (h) extra_.push_back(h);
    return h;
}

void WriterTest::SetUp() {
    PrinterTest::SetUp();
    // A fatal assertion in the base setup returns from that function alone, so without this check
    // the store would be opened on a null printer.
    if (HasFatalFailure()) return;
    jd_ = jobData_enable(nullptr);
    ASSERT_NE(jd_, nullptr);
    ASSERT_EQ(jobData_open(jd_, printer_, nullptr, u"Render test", 1), 0);
    pdev_.reset(new PDEV());
    pdev_->pJobData = jd_;
    pdev_->pageCtrl.paperRotation = 1;
    xl_initcgs(pdev_.get());
}

// The store is closed while the printer handle it writes to is still open; the base teardown then
// ends the document.
void WriterTest::TearDown() {
    if (jd_) {
        jobData_close(jd_, TRUE);
        jobData_disable(jd_);
    }
    PrinterTest::TearDown();
}

// With MRL_XL_SEED_DIR set, every stream a test takes is also written there:
// the seed corpus of the PCL XL decoder's fuzz target (tests/fuzz).
void WriterTest::SaveSeed(const std::string& bytes) {
    const char* dir = getenv("MRL_XL_SEED_DIR");
    if (!dir || !*dir || bytes.empty() || bytes.size() > 65536) return; // a long stream only slows the fuzzer
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string base = test ? std::string(test->test_suite_name()) + "." + test->name() : "stream";
    for (char& c : base)
        if (c == '/') c = '_';
    std::ofstream f(std::string(dir) + "/" + base + "-" + std::to_string(seeds_++) + ".xl", std::ios::binary);
    f << '\0' << bytes; // the target's options byte: operators only
}

// Closing the store pushes its buffered bytes to the printer, and reopening it on the same handle
// lets the test write on. The capture is read whole and cut at taken_: after a first take of 300
// bytes and a capture grown to 450, the second take returns bytes 300 to 449.
std::string WriterTest::Take() {
    EXPECT_EQ(jobData_close(jd_, TRUE), 0) << "flushing the store";
    EXPECT_EQ(jobData_open(jd_, printer_, nullptr, u"Render test", 1), 0);
    std::string all = Captured();
    std::string fresh = all.substr(taken_ < all.size() ? taken_ : all.size());
    taken_ = all.size();
    SaveSeed(fresh);
    return fresh;
}

xl::Stream WriterTest::TakeOps() {
    xl::Stream s = xl::DecodeOps(Take());
    EXPECT_TRUE(s.ok) << s.str();
    return s;
}

std::vector<std::string> WriterTest::TakeNames() { return TakeOps().names(); }

std::vector<std::string> Names(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace rendertest

namespace rendertest {

void PdevTest::SetUp() {
    RootTest::SetUp();
    ASSERT_TRUE(LinkDriverDirectory());
    driver_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
    ASSERT_NE(driver_, nullptr) << plat_ErrorName(GetLastError());
    resource_startToUse(driver_, nullptr);
    ASSERT_EQ(ddm_AccessInit(driver_), 1);
}

// PDEVs go before the printers whose handles they hold, and before the libraries and the driver
// module are released.
void PdevTest::TearDown() {
    plat_ClearFaults();
    for (PDEV* p : pdevs_) FreeTestPdev(p);
    for (HANDLE h : printers_) ClosePrinter(h);
    if (driver_) {
        ddm_AccessEnd();
        resource_finishToUse();
        FreeLibrary(driver_);
    }
    RootTest::TearDown();
}

PDEV* PdevTest::MakePdev(const char16_t* dataFile, const std::vector<std::string>& files) {
    TestPrinter tp;
    tp.name = u"MRL PDEV Printer " + U16(std::to_string(++printerCount_));
    tp.dataFile = dataFile;
    tp.files = files;
    HANDLE printer = InstallTestPrinter(tp);
    if (!printer) return nullptr;
    printers_.push_back(printer);

    HANDLE heap = HeapCreate(0, 8192, 0);
    PDEV* pdev = heap ? (PDEV*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PDEV)) : nullptr;
    EXPECT_NE(pdev, nullptr);
    // The PDEV is not tracked yet, so the heap has to be destroyed here; from the push_back below
    // onwards an early return leaves the work to teardown.
    if (!pdev) {
        if (heap) HeapDestroy(heap);
        return nullptr;
    }
    pdev->signature = pdev->signatureEnd = PDEV_SIGNATURE;
    pdev->heap = heap;
    pdev->printer = printer;
    pdevs_.push_back(pdev);
    pdev->mainDdd = (DFILE*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DFILE));
    pdev->companionDdd = (DFILE*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DFILE));
    pdev->printerData = (PrinterData*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PrinterData));
    LPWSTR path = cdddGetFileName(printer);
    EXPECT_NE(path, nullptr);
    if (!path) return nullptr;
    DddError opened = ddd_OpenFile(path, 0, pdev->mainDdd, pdev->companionDdd);
    GlobalFree(path);
    EXPECT_EQ(opened, DDD_OK) << "the model's description opens";
    if (opened != DDD_OK) return nullptr;
    CdddHandle* cddd = cddd_ConvertHandle(pdev->mainDdd, pdev->companionDdd);
    EXPECT_NE(cddd, nullptr);
    if (!cddd) return nullptr;
    bool ok = pd_GetPrinterData(printer, pdev->printerData, cddd) != 0;
    EXPECT_TRUE(ok) << "the printer data loads";
    if (ok) {
        ok = cdm_SetDefaultDevmode(cddd, &pdev->jobDevmode, nullptr, tp.name.c_str()) == 1;
        EXPECT_TRUE(ok) << "the model's default DEVMODE";
    }
    if (ok) {
        // The spooler keeps the default for every application that asks.
        auto* info = (PRINTER_INFO_2W*)MyGetPrinter(printer, 2);
        ok = info != nullptr;
        if (info) {
            info->pDevMode = &pdev->jobDevmode.dmPublic;
            ok = SetPrinterW(printer, 2, (LPBYTE)info, 0) != FALSE;
            GlobalFree(info);
        }
        EXPECT_TRUE(ok) << "the printer keeps the default DEVMODE";
        printerName_ = tp.name;
    }
    cddd_HandleFree(cddd);
    if (ok) jobCtrl_privateEscape_init(pdev); // nothing forced by an application, as at enable
    return ok ? pdev : nullptr;
}

// The item is read first because the write needs its type and size. The copy takes sizeof buffer
// bytes out of value, so DDM_VALUE_BYTES must not exceed the size of a DWORD_PTR.
void PdevTest::SetItem(PDEV* pdev, WORD ddmId, DWORD_PTR value) {
    WORD type = 0;
    DWORD size = 0;
    BYTE buffer[DDM_VALUE_BYTES] = {};
    ASSERT_EQ(ddm_GetValue(ddmId, &pdev->jobDevmode, pdev->printerData, &type, &size, buffer), DMA_OK) << ddmId;
    memcpy(buffer, &value, sizeof buffer);
    ASSERT_EQ(ddm_SetValue(ddmId, &pdev->jobDevmode, pdev->printerData, type, size, buffer), DMA_OK) << ddmId;
}

// The size counts bytes with the closing NUL, so "A4" gives (2 + 1) * 2 = 6, and the item is
// passed as the address of a pointer to the text.
void PdevTest::SetText(PDEV* pdev, WORD ddmId, const char16_t* text) {
    DWORD size = (DWORD)((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
    LPCWSTR p = text;
    ASSERT_EQ(ddm_SetValue(ddmId, &pdev->jobDevmode, pdev->printerData, DDMTYPE_STRING, size, &p), DMA_OK)
        << ddmId;
}

// The PDEV and its DFILE records lie on the private heap, so the files are closed and the paper
// records freed before HeapDestroy takes them away. Null members are skipped, as MakePdev may have
// stopped early.
void FreeTestPdev(PDEV* pdev) {
    if (!pdev) return;
    if (pdev->mainDdd && pdev->companionDdd && pdev->mainDdd->isOpen) ddd_CloseFile(pdev->mainDdd, pdev->companionDdd);
    for (FORMREC* f : {&pdev->currentForm, &pdev->outputForm})
        if (f->paper) ddd_Free((void**)&f->paper, DDD_FREE_OWN_TYPE);
    HeapDestroy(pdev->heap);
}

void PdevTest::UsePaperSize(PDEV* pdev, SHORT paper) {
    SetItem(pdev, DDM_FIELDS, (DWORD)(pdev->jobDevmode.dmPublic.dmFields & ~(0x4u | 0x8u | 0x10000u)) | 0x3);
    SetItem(pdev, DDM_PAPERSIZE, (WORD)paper);
}

mrltest::pxl::Result ExpectRenders(const std::string& bytes, int pages, int dpi) {
    if (mrltest::pxl::CheckerPath().empty()) return {};
    mrltest::pxl::Result r = mrltest::pxl::Check(bytes, dpi);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.pages, pages) << r.output;
    return r;
}

void ExpectBlankPapers(const std::string& bytes, int dpi, const std::vector<std::pair<int, int>>& papers) {
    mrltest::pxl::Result r = ExpectRenders(bytes, (int)papers.size(), dpi);
    // Without the interpreter r is empty, and the page count below would fail for no fault of the
    // stream.
    if (mrltest::pxl::CheckerPath().empty()) return;
    ASSERT_EQ(r.drawn.size(), papers.size());
    for (size_t i = 0; i < papers.size(); ++i) {
        const mrltest::pxl::Page& page = r.drawn[i];
        // Millimetres become pixels by dpi / 25.4: a width of 210 mm at 600 dpi is 4960.6 pixels,
        // and the tolerance of 1.5 leaves room for rounding to whole pixels.
        EXPECT_NEAR(page.width, papers[i].first * dpi / 25.4, 1.5) << "page " << i;
        EXPECT_NEAR(page.height, papers[i].second * dpi / 25.4, 1.5) << "page " << i;
        bool white = true;
        // Every third pixel of every third row is sampled, which saves time on large pages and
        // still meets any inked block of 3 by 3 pixels. The scan stops at the first sample that is
        // not 255.
        for (int y = 0; y < page.height && white; y += 3)
            for (int x = 0; x < page.width && white; x += 3) white = page.At(x, y) == 255;
        EXPECT_TRUE(white) << "page " << i << " has ink";
    }
}

} // namespace rendertest
