// What the tests of the settings-level DDD access and the printer DDD handle
// share: printers of the stand-in spooler whose data file is a sample model
// or a fixture of the common tests, the printer's description opened through
// its handle, and the rendering library as the driver module of this
// program, so that the driver directory, the resource library and the
// settings library are the spooler's.
#pragma once

#include "cddd_handle.h"
#include "ddm_access.h"
#include "mrltest_printers.h"
#include "resource_lib.h"

#include <string>
#include <vector>

namespace cdddtest {

// A compiled fixture description of the common tests (tests/common/fixtures/ddd).
inline std::string Fixture(const char* file) { return std::string(MRL_TEST_COMMON_FIXTURES) + "/ddd/" + file; }

// A value buffer as the settings access fills one: the value in its first
// bytes, or a string's pointer.
struct Value {
    DWORD_PTR bytes = 0;
    explicit Value(DWORD_PTR v) : bytes(v) {}
    explicit Value(LPCWSTR text) : bytes((DWORD_PTR)text) {}
    const void* get() const { return &bytes; }
};

inline std::string Text(LPCWSTR s) { return s ? mrltest::Utf8(s) : std::string("(null)"); }

class PrinterModelTest : public mrltest::RootTest {
protected:
    void TearDown() override {
        for (CdddHandle* h : handles_) cddd_Close(h);
        for (HANDLE p : printers_) ClosePrinter(p);
        if (driver_) {
            while (settingsUsers_-- > 0) ddm_AccessEnd();
            resource_finishToUse();
            FreeLibrary(driver_);
        }
        RootTest::TearDown();
    }

    // Installs a printer (tracked: closed after the test).
    HANDLE Install(const mrltest::TestPrinter& printer) {
        HANDLE h = mrltest::InstallTestPrinter(printer);
        if (h) printers_.push_back(h);
        return h;
    }
    // A printer named after its data file: a sample model of the build's
    // driver folder, or a fixture file of the common tests (`fixtures` are
    // the files to link, the data file among them); none for an empty name.
    static mrltest::TestPrinter ModelPrinter(const char16_t* dataFile, const std::vector<std::string>& fixtures) {
        mrltest::TestPrinter p;
        p.name = *dataFile ? std::u16string(u"MRL ") + dataFile : u"MRL without data file";
        p.dataFile = dataFile;
        p.files = fixtures;
        return p;
    }
    HANDLE InstallModel(const char16_t* dataFile, const std::vector<std::string>& fixtures = {}) {
        return Install(ModelPrinter(dataFile, fixtures));
    }
    // A printer's description opened through the printer (closed after the
    // test); NULL, with a test failure, when it does not open. *printer, when
    // asked for, receives the printer's handle.
    CdddHandle* OpenPrinter(const mrltest::TestPrinter& model, HANDLE* printer = nullptr) {
        HANDLE p = Install(model);
        if (printer) *printer = p;
        if (!p) return nullptr;
        CdddHandle* h = cddd_Open(p);
        EXPECT_NE(h, nullptr) << "cddd_Open of " << mrltest::Utf8(model.dataFile.c_str());
        if (h) handles_.push_back(h);
        return h;
    }
    CdddHandle* OpenModel(const char16_t* dataFile, const std::vector<std::string>& fixtures = {}) {
        return OpenPrinter(ModelPrinter(dataFile, fixtures));
    }
    CdddHandle* OpenColor() { return OpenModel(MRLTEST_COLOR_MODEL); }
    CdddHandle* OpenMono() { return OpenModel(MRLTEST_MONO_MODEL); }
    CdddHandle* OpenValues() { return OpenModel(u"DDMAVAL.DDD", {Fixture("DDMAVAL.DDD")}); }
    // Loads the rendering library from the driver directory and starts this
    // program's resource library with it as the driver module; with
    // `settings` also binds mrlsetdb by the library's own string.
    void StartDriver(bool settings = false) {
        ASSERT_TRUE(mrltest::LinkDriverDirectory());
        driver_ = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
        ASSERT_NE(driver_, nullptr) << plat_ErrorName(GetLastError());
        resource_startToUse(driver_, nullptr);
        if (settings) {
            ++settingsUsers_;
            ASSERT_EQ(ddm_AccessInit(driver_), 1);
        }
    }

private:
    std::vector<CdddHandle*> handles_;
    std::vector<HANDLE> printers_;
    HMODULE driver_ = nullptr;
    int settingsUsers_ = 0;
};

} // namespace cdddtest
