// The fixture of the job output tests: a PDEV of the colour sample model with
// a spooler document started on its printer, its job data store made and
// opened by the output layer, and the job's printer object; what reaches
// the spooler can be taken piece by piece.
#pragma once

#include "joboutput.h"
#include "mrltest_printers.h"
#include "render_fixture.h"
#include "xl_printer.h"

#include <string>

namespace rendertest {

class OutputTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        if (HasFatalFailure()) return;
        pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(pdev_, nullptr);
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Output test"), nullptr, const_cast<LPWSTR>(u"RAW")};
        ASSERT_NE(StartDocPrinterW(printer(), 1, (LPBYTE)&doc), 0u) << plat_ErrorName(GetLastError());
        documentOpen_ = true;
        WCHAR path[MAX_PATH] = {0};
        plat_GetLastCaptureFile(path, MAX_PATH);
        capture_ = path;
        ASSERT_EQ(jobOutput_enable(pdev_), 0);
        ASSERT_EQ(jobOutput_open(pdev_, printer(), nullptr, u"Output test", 7), 0);
        pdev_->jobInfo.printer = printer();
        pdev_->pageCtrl.paperRotation = 1;
        pdev_->printerObject = Printer_Create(pdev_);
        ASSERT_NE(pdev_->printerObject, nullptr);
        Printer_JOBInitialize(pdev_->printerObject);
    }
    void TearDown() override {
        if (pdev_) {
            Printer_Delete(pdev_->printerObject);
            pdev_->printerObject = nullptr;
            jobOutput_close(pdev_, FALSE);
            jobOutput_disable(pdev_);
        }
        if (documentOpen_) EndDocPrinter(printer());
        PdevTest::TearDown();
    }

    // Flushes the store and gives the bytes the spooler took since the last
    // call; the store is open again afterwards.
    std::string Take() {
        EXPECT_EQ(jobOutput_close(pdev_, TRUE), 0) << "flushing the store";
        EXPECT_EQ(jobOutput_open(pdev_, printer(), nullptr, u"Output test", 7), 0);
        std::string all = ReadWinFile(capture_.c_str());
        std::string fresh = all.substr(taken_ < all.size() ? taken_ : all.size());
        taken_ = all.size();
        return fresh;
    }
    // Take(), decoded as operators; every byte must be accounted for.
    mrltest::xl::Stream TakeOps() {
        mrltest::xl::Stream s = mrltest::xl::DecodeOps(Take());
        EXPECT_TRUE(s.ok) << s.str();
        return s;
    }
    // The operators of TakeOps() in their readable form.
    std::vector<std::string> TakeStrs() {
        std::vector<std::string> out;
        for (const auto& op : TakeOps().ops) out.push_back(op.str());
        return out;
    }
    void SetFlags(DWORD flags) { pdev_->pageCtrl.jobFlags = flags; }

    PDEV* pdev_ = nullptr;
    std::u16string capture_;
    bool documentOpen_ = false;

private:
    size_t taken_ = 0;
};

} // namespace rendertest
