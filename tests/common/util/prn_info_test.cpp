// Level records of a printer of the stand-in spooler and of its driver,
// fetched whole into global blocks; the calls that fail on the way.
#include "mrltest.h"
#include "mrltest_printers.h"
#include "prn_info.h"

#include <string>

using namespace mrltest;

namespace {


// Installs a test printer, then fetches its printer and driver records through MyGetPrinter and
// MyGetPrinterDriver. Successful records are checked for block size or strings and freed by the
// test. Bad levels, null handles and injected faults must each give null.
class PrnInfoTest : public RootTest {
protected:
    void SetUp() override {
        // The base set-up comes first, and TearDown mirrors it by closing the printer before the
        // base is taken down.
        RootTest::SetUp();
        ASSERT_TRUE(LinkDriverDirectory());
        TestPrinter p;
        p.dataFile = MRLTEST_MONO_MODEL;
        printer_ = InstallTestPrinter(p);
        ASSERT_NE(printer_, nullptr);
    }
    void TearDown() override {
        // An assertion that fails in SetUp leaves the handle null, and TearDown still runs.
        if (printer_) ClosePrinter(printer_);
        RootTest::TearDown();
    }
    HANDLE printer_ = nullptr;
};

TEST_F(PrnInfoTest, RecordsComeWholeInABlockOfTheirSize) {
    DWORD needed = 0;
    // Asks the spooler directly for the size, so the block below is measured against an
    // independent figure.
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    auto* printer = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer_, 2));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GlobalSize(printer), needed);
    EXPECT_EQ(std::u16string(printer->pPrinterName), u"MRL Test Printer");
    EXPECT_EQ(std::u16string(printer->pDriverName), u"MRL Test Printer");
    // The strings lie in the record's own block, so they are compared before this single free.
    GlobalFree(printer);

    auto* driver = static_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(printer_, 2));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(std::u16string(driver->pDataFile), std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\MRLMONO.DDD");
    GlobalFree(driver);
    auto* driver3 = static_cast<DRIVER_INFO_3W*>(MyGetPrinterDriver(printer_, 3));
    ASSERT_NE(driver3, nullptr);
    EXPECT_EQ(std::u16string(driver3->pConfigFile), std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\mrlprops.dll");
    GlobalFree(driver3);
}

TEST_F(PrnInfoTest, AnyFailingStepGivesNull) {
    EXPECT_EQ(MyGetPrinter(printer_, 3), nullptr) << "a level the spooler refuses";
    EXPECT_EQ(MyGetPrinterDriver(printer_, 9), nullptr);
    EXPECT_EQ(MyGetPrinter(nullptr, 2), nullptr);
    EXPECT_EQ(MyGetPrinterDriver(nullptr, 2), nullptr);
    struct Fault {
        const char* function;
        DWORD error;
        LONG count;
    } faults[] = {
        {"GetPrinterW", ERROR_INVALID_HANDLE, 1}, // the size query fails with another error
        {"GetPrinterW", ERROR_INSUFFICIENT_BUFFER, 1}, // short, but without a size
        {"GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1},
    };
    // A count of 1 makes just the first call of the named function fail.
    for (const Fault& f : faults) {
        plat_InjectFailure(f.function, f.error, f.count);
        EXPECT_EQ(MyGetPrinter(printer_, 2), nullptr) << f.function << " failing " << f.count << " time(s)";
        // Clears the fault so that it cannot reach the next case.
        plat_ClearFaults();
    }
    plat_InjectFailure("GetPrinterDriverW", ERROR_INVALID_HANDLE, 1);
    EXPECT_EQ(MyGetPrinterDriver(printer_, 2), nullptr);
}

} // namespace
