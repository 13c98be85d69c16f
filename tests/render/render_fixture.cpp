// Fixtures of the rendering library's tests.
#include "render_fixture.h"

#include "mrltest_printers.h"
#include "xl_gs.h"

#include <cstdlib>
#include <fstream>

using namespace mrltest;

namespace rendertest {
namespace {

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
    if (HasFatalFailure()) return;
    jd_ = jobData_enable(nullptr);
    ASSERT_NE(jd_, nullptr);
    ASSERT_EQ(jobData_open(jd_, printer_, nullptr, u"Render test", 1), 0);
    pdev_.reset(new PDEV());
    pdev_->pJobData = jd_;
    pdev_->pageCtrl.paperRotation = 1;
    xl_initcgs(pdev_.get());
}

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
