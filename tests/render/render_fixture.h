// Fixtures of the rendering library's tests: a printer installed in the
// stand-in spooler with a document open on it, a job data store opened on
// that handle, and a PDEV whose writer output can be taken and decoded.
#pragma once

#include "jobdata.h"
#include "mrltest.h"
#include "pdev.h"
#include "xl_decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace rendertest {

// A printer whose port is a capture file, with one spooler document started.
class PrinterTest : public mrltest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Everything the spooler took so far for the document.
    std::string Captured();
    // A further handle on the same printer, closed at the end of the test.
    HANDLE OpenAnother();

    HANDLE printer_ = nullptr;
    std::u16string capture_;

private:
    std::vector<HANDLE> extra_;
};

// A job data store open on the printer and a PDEV writing into it.
class WriterTest : public PrinterTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Flushes the store and returns the bytes written since the last call.
    std::string Take();
    // Take(), decoded; every byte must be accounted for.
    mrltest::xl::Stream TakeOps();
    // The operator names of TakeOps().
    std::vector<std::string> TakeNames();

    jobData* jd_ = nullptr;
    std::unique_ptr<PDEV> pdev_;
    PDEV* pdev() { return pdev_.get(); }

private:
    void SaveSeed(const std::string& bytes);
    size_t taken_ = 0;
    int seeds_ = 0;
};

std::vector<std::string> Names(std::initializer_list<const char*> names);

} // namespace rendertest
