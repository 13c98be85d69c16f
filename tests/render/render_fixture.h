// Fixtures of the rendering library's tests: a printer installed in the
// stand-in spooler with a document open on it, a job data store opened on
// that handle, and a PDEV whose writer output can be taken and decoded.
#pragma once

#include "jobdata.h"
#include "mrltest.h"
#include "pdev.h"
#include "pxl_interpreter.h"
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

// A PDEV as the driver entry builds one, without its forms and capabilities:
// the printer of a sample model (or a fixture description) installed, its
// device description open on the PDEV's private heap, its printer data
// loaded, the job DEVMODE the model's default and then changed by the test,
// the application private escapes' state initialised.
// The program binds the resource and settings libraries with the build's
// rendering library as its driver module.
class PdevTest : public mrltest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new PDEV of the model's printer (tracked: freed after the test); NULL
    // with a test failure when a step fails. `files` are fixture files to link
    // into the driver directory, the data file among them.
    PDEV* MakePdev(const char16_t* dataFile, const std::vector<std::string>& files = {});
    // The printer handle of the last MakePdev.
    HANDLE printer() const { return printers_.empty() ? nullptr : printers_.back(); }
    // The name of that printer, which keeps the model's default DEVMODE.
    const std::u16string& printerName() const { return printerName_; }
    // Writes one item of the PDEV's job DEVMODE (a number of the item's type).
    void SetItem(PDEV* pdev, WORD ddmId, DWORD_PTR value);
    // The job DEVMODE names its paper by the paper size alone.
    void UsePaperSize(PDEV* pdev, SHORT paper);
    // Writes a string item of the PDEV's job DEVMODE.
    void SetText(PDEV* pdev, WORD ddmId, const char16_t* text);
    HMODULE driver_ = nullptr;

private:
    std::vector<PDEV*> pdevs_;
    std::vector<HANDLE> printers_;
    int printerCount_ = 0;
    std::u16string printerName_;
};

// Frees what PdevTest::MakePdev built: the open description files, the
// records kept in the forms and the private heap with the PDEV on it.
void FreeTestPdev(PDEV* pdev);

std::vector<std::string> Names(std::initializer_list<const char*> names);

// The job drawn by the independent interpreter: accepted, with `pages`
// pages (drawn at `dpi` when above 0). Where the interpreter is absent the
// decoder's checks stand alone and the result is empty.
mrltest::pxl::Result ExpectRenders(const std::string& bytes, int pages, int dpi = 0);
// The pages drawn at `dpi` are the papers' sizes (width x length in mm) and,
// with nothing drawn on them, white all over.
void ExpectBlankPapers(const std::string& bytes, int dpi, const std::vector<std::pair<int, int>>& papers);

} // namespace rendertest
