// Fixtures of the rendering library's tests.
#include "render_fixture.h"

#include "xl_gs.h"

using namespace mrltest;

namespace rendertest {
namespace {

LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

#define DRIVER_FILE(name) PLAT_DRIVER_DIRECTORY u"\\" name
const char16_t kDriver[] = u"MRL Render Test Driver";
const char16_t kPrinterName[] = u"MRL Render Test Printer";

} // namespace

void PrinterTest::SetUp() {
    RootTest::SetUp();
    for (const char16_t* f : {DRIVER_FILE(u"mrlrender.so"), DRIVER_FILE(u"mrlprops.so"), DRIVER_FILE(u"mrltest.ddd")})
        WriteWinFile(f, "dummy");
    WriteWinFile(u"C:\\out\\keep.txt", "");
    DRIVER_INFO_3W d{};
    d.cVersion = 3;
    d.pName = W(kDriver);
    d.pEnvironment = W(u"Windows NT x86");
    d.pDriverPath = W(u"mrlrender.so");
    d.pDataFile = W(u"mrltest.ddd");
    d.pConfigFile = W(u"mrlprops.so");
    d.pDefaultDataType = W(u"RAW");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, (LPBYTE)&d)) << plat_ErrorName(GetLastError());
    PRINTER_INFO_2W p{};
    p.pPrinterName = W(kPrinterName);
    p.pPortName = W(u"FILE:C:\\out\\job.prn");
    p.pDriverName = W(kDriver);
    p.pPrintProcessor = W(u"WinPrint");
    p.pDatatype = W(u"RAW");
    printer_ = AddPrinterW(nullptr, 2, (LPBYTE)&p);
    ASSERT_NE(printer_, nullptr) << plat_ErrorName(GetLastError());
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

std::string WriterTest::Take() {
    EXPECT_EQ(jobData_close(jd_, TRUE), 0) << "flushing the store";
    EXPECT_EQ(jobData_open(jd_, printer_, nullptr, u"Render test", 1), 0);
    std::string all = Captured();
    std::string fresh = all.substr(taken_ < all.size() ? taken_ : all.size());
    taken_ = all.size();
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
