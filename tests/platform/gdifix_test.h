// The base of the tests that print on the fixture driver (gdifix.h): a
// printer whose two libraries the test keeps loaded and steers through
// control_, every call they see landing in log_; for the tests that draw,
// a context inside a page, deleted at the end with the objects it made. No
// engine object (and once a page was opened, no engine memory) outlives the
// test.
#pragma once

#include "gdifix.h"
#include "mrltest.h"
#include "mrltest_printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mrltest {

using Log = std::vector<std::string>;

class FixtureDriverTest : public RootTest {
protected:
    // Installs the printer on the fixture libraries and loads both with
    // control_ as the test has set it, logging into log_.
    void InstallFixturePrinter(const char16_t* name, const char16_t* port) {
        ASSERT_EQ(plat_EngLiveObjects(), 0u);
        TestPrinter p;
        p.name = name;
        p.port = port;
        p.driverPath = u"gdifixdrv.dll";
        p.configFile = u"gdifixui.dll";
        p.files = {MRL_FIXTURE_DIR "/gdifixdrv.so", MRL_FIXTURE_DIR "/gdifixui.so"};
        HANDLE printer = InstallTestPrinter(p);
        ASSERT_NE(printer, nullptr);
        ClosePrinter(printer);
        control_.log = [](void* context, const char* line) { static_cast<Log*>(context)->push_back(line); };
        control_.logContext = &log_;
        for (int& answer : control_.answers) answer = DOCUMENTEVENT_SUCCESS;
        for (const char16_t* module_name : {u"gdifixui.dll", u"gdifixdrv.dll"}) {
            HMODULE module = LoadLibraryW(module_name);
            ASSERT_NE(module, nullptr) << plat_ErrorName(GetLastError());
            modules_.push_back(module);
            auto control = reinterpret_cast<GDIFIX_CONTROL_FN>(GetProcAddress(module, "gdifix_Control"));
            ASSERT_NE(control, nullptr);
            control(&control_);
        }
    }
    void TearDown() override {
        if (hdc_) {
            EXPECT_TRUE(DeleteDC(hdc_));
        }
        for (HGDIOBJ o : objects_) EXPECT_TRUE(DeleteObject(o));
        for (HMODULE m : modules_) FreeLibrary(m);
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        if (pageTest_) {
            EXPECT_EQ(plat_EngGetMemBlockCount(), 0u) << "engine memory left allocated";
        }
        RootTest::TearDown();
    }
    // The context of `printer`, in a document named `docName`, inside a page
    // (unless told otherwise); from then on no engine memory may outlive
    // the test.
    HDC OpenPage(const char16_t* printer, const char16_t* docName, bool startPage) {
        pageTest_ = true;
        hdc_ = CreateDCW(u"WINSPOOL", printer, nullptr, nullptr);
        EXPECT_NE(hdc_, nullptr) << plat_ErrorName(GetLastError());
        DOCINFOW doc = {sizeof(DOCINFOW), docName, nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc_, &doc), 0);
        if (startPage) {
            EXPECT_GT(StartPage(hdc_), 0);
        }
        log_.clear();
        return hdc_;
    }

    GdiFixControl control_ = {};
    Log log_;
    std::vector<HMODULE> modules_;
    std::vector<HGDIOBJ> objects_; // deleted at the end
    HDC hdc_ = nullptr;            // deleted at the end
    bool pageTest_ = false;
};

} // namespace mrltest
