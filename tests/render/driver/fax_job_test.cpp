// PC-fax jobs printed as an application prints them on the colour model (a
// fax device): the recipients handed over by escape, the send sheet after
// the job header, the whole job once per destination as its own spooler
// job, the send sheet alone, and the recipients refused when their blob is
// damaged. Every job is split, its send sheets read back and cut out, and
// the rest decoded and drawn by the interpreter.
#include "ctlfc.h"
#include "ddm_ids.h"
#include "driver_fixture.h"
#include "fax_fixture.h"
#include "mrltest_printers.h"
#include "nondev.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "pxl_interpreter.h"
#include "render_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using faxtest::Recipient;
using mrltest::pjl::Job;

constexpr DWORD kFaxJobType = 5;
const std::vector<Recipient> kTwo = {{u"0311112222", u"Ann Example", u"Accounts"},
                                     {u"0333334444", u"Bob Example", u"Sales"}};

// One spooler job as read back.
struct FaxJob {
    std::vector<std::string> numbers;  // the destination lines' numbers, in order
    std::vector<std::vector<std::string>> sheets; // the texts of each send sheet
    int pages = 0;      // BeginPage operators (send sheets included)
    int marks = 0;      // rectangles the application drew
    bool footer = false; // the job ends with its end-of-job command
};

// The destination numbers of a job-control head: the first group of every
// "@FANU=" line.
std::vector<std::string> Numbers(const std::vector<std::string>& head) {
    std::vector<std::string> out;
    for (const std::string& line : head) {
        size_t at = line.find("@FANU=");
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + 6);
        std::string digits;
        for (char c : rest) {
            if (c >= '0' && c <= '9')
                digits += c;
            else if (!digits.empty())
                break;
        }
        out.push_back(digits);
    }
    return out;
}

FaxJob Read(const std::string& bytes) {
    FaxJob job;
    std::string rest;
    std::vector<faxtest::SheetStream> streams = faxtest::CutSheets(bytes, &rest);
    for (const faxtest::SheetStream& s : streams)
        if (!s.texts.empty()) job.sheets.push_back(faxtest::Texts(s));
    Job split = mrltest::pjl::SplitJob(rest);
    EXPECT_TRUE(split.ok) << split.error;
    job.numbers = Numbers(split.headTexts());
    for (const mrltest::xl::Op& op : split.xl.ops) {
        std::string name = op.name();
        job.pages += name == "BeginPage";
        job.marks += name == "Rectangle";
    }
    for (const std::string& t : split.tailTexts()) job.footer |= t.find("EOJ") != std::string::npos;
    if (!mrltest::pxl::CheckerPath().empty()) {
        // The interpreter does not know the device's destination lines: it
        // would leave the job's PJL at the first of them.
        std::string drawable;
        for (size_t at = 0; at < rest.size();) {
            size_t end = rest.find('\n', at);
            end = end == std::string::npos ? rest.size() : end + 1;
            if (rest.compare(at, 6, "@FANU=") != 0) drawable.append(rest, at, end - at);
            at = end;
        }
        mrltest::pxl::Result drawn = mrltest::pxl::Check(drawable);
        EXPECT_TRUE(drawn.ok) << drawn.output;
        EXPECT_EQ(drawn.pages, job.pages) << drawn.output;
    }
    return job;
}

bool Shows(const std::vector<std::string>& sheet, const std::string& text) {
    return std::find(sheet.begin(), sheet.end(), text) != sheet.end();
}

class FaxJobTest : public rendertest::PdevTest {
protected:
    // The colour model set up for a fax job to `destinations` recipients,
    // with a prepared fax command file.
    PDEV* FaxModel(DWORD sendSheet, DWORD oneJob, DWORD faxMode, DWORD destinations) {
        PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
        if (!model) return nullptr;
        UsePaperSize(model, 9);
        SetItem(model, DDM_JOB_TYPE, kFaxJobType);
        SetItem(model, DDM_FAX_SENDSHEET, sendSheet);
        SetItem(model, DDM_FAX_SENDSHEET_KIND, 0);
        SetItem(model, DDM_FAX_ONE_JOB, oneJob);
        SetItem(model, DDM_FAX_MODE, faxMode);
        SetItem(model, DDM_FAX_DESTINATIONS, destinations);
        SetText(model, DDM_FAX_COMMAND_FILE_DM, kCommandFile);
        // The user-interface library names its fax address file in the
        // DEVMODE and enters it, with its window, in its register of
        // temporary files, without which the DEVMODE's path is not taken.
        if (!window_) window_ = CreateWindowExW(0, u"STATIC", u"fax", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window_, nullptr);
        EXPECT_EQ(RegFile_SetTmpFile(window_, kCommandFile, 0), 1);
        // The document start takes a prepared file only when it holds text.
        HANDLE f = CreateFileW(kCommandFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        if (f != INVALID_HANDLE_VALUE) {
            static const char kText[] = "@PJL SET JOBATTR=\"@FAEN=0311112222\"\n";
            DWORD done = 0;
            EXPECT_TRUE(WriteFile(f, kText, sizeof kText, &done, nullptr));
            CloseHandle(f);
        }
        return model;
    }
    // Prints `pages` pages with the blob handed over after the document
    // start (its escape answer in *answer); returns every spooler job made.
    std::vector<std::string> Print(PDEV* model, int pages, const std::vector<BYTE>& blob, int* answer = nullptr) {
        std::vector<std::string> jobs;
        HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
        EXPECT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
        if (!hdc) return jobs;
        DOCINFOW doc = {sizeof(DOCINFOW), u"fax document", nullptr, nullptr, 0};
        int id = StartDocW(hdc, &doc);
        EXPECT_GT(id, 0) << plat_ErrorName(GetLastError());
        WCHAR first[MAX_PATH] = {};
        plat_GetLastCaptureFile(first, MAX_PATH);
        int sent = ExtEscape(hdc, CTLFC_SET_FAX_ADDRESS_INFO, (int)blob.size(), (LPCSTR)blob.data(), 0, nullptr);
        if (answer)
            *answer = sent;
        else
            EXPECT_EQ(sent, 1);
        HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_BRUSH));
        for (int page = 0; page < pages; ++page) {
            EXPECT_GT(StartPage(hdc), 0) << page;
            Rectangle(hdc, 300, 300, 400 + 40 * page, 400);
            EXPECT_GT(EndPage(hdc), 0) << page;
        }
        SelectObject(hdc, old);
        EXPECT_EQ(EndDoc(hdc), 1);
        EXPECT_TRUE(DeleteDC(hdc));
        WCHAR last[MAX_PATH] = {};
        plat_GetLastCaptureFile(last, MAX_PATH);
        jobs.push_back(ReadWinFile(first));
        if (std::u16string(last) != std::u16string(first)) jobs.push_back(ReadWinFile(last));
        return jobs;
    }
    static constexpr const char16_t* kCommandFile = u"C:\\fax\\command.txt";
    void SetUp() override {
        PdevTest::SetUp();
        CreateDirectoryW(u"C:\\fax", nullptr);
    }
    void TearDown() override {
        if (window_) DestroyWindow(window_);
        PdevTest::TearDown();
    }
    HWND window_ = nullptr;
};

// Two destinations with a send sheet go as two jobs, each with its own
// destination, sheet, all pages and footer; one job for all, or a single
// destination, goes once with the sheet of destination 0 (or the common
// addressee); without a sheet the job goes once.
TEST_F(FaxJobTest, OneJobPerDestination) {
    struct Expected {
        std::vector<std::string> numbers;
        std::string addressee; // the recipient the sheet names; "*" none (all destinations); empty without a sheet
    };
    struct Case {
        const char* name;
        DWORD sendSheet, oneJob;
        std::vector<Recipient> recipients;
        std::vector<Expected> jobs;
    } cases[] = {
        {"two destinations, a job each", 1, 0, kTwo,
         {{{"0311112222"}, "Ann Example"}, {{"0333334444"}, "Bob Example"}}},
        {"two destinations in one job", 1, 1, kTwo, {{{"0311112222", "0333334444"}, "*"}}},
        {"a single destination", 1, 0, {kTwo[1]}, {{{"0333334444"}, "Bob Example"}}},
        {"no send sheet: one job", 0, 0, kTwo, {{{"0311112222", "0333334444"}, ""}}},
    };
    constexpr int kPages = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDEV* model = FaxModel(c.sendSheet, c.oneJob, 0, (DWORD)c.recipients.size());
        ASSERT_NE(model, nullptr);
        std::vector<std::string> jobs = Print(model, kPages, faxtest::Blob(c.recipients));
        ASSERT_EQ(jobs.size(), c.jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            SCOPED_TRACE("job " + std::to_string(i));
            FaxJob job = Read(jobs[i]);
            const Expected& e = c.jobs[i];
            EXPECT_EQ(job.numbers, e.numbers);
            EXPECT_EQ(job.marks, kPages) << "every page in every job";
            EXPECT_TRUE(job.footer);
            if (e.addressee.empty()) {
                EXPECT_TRUE(job.sheets.empty());
                EXPECT_EQ(job.pages, kPages);
                continue;
            }
            ASSERT_EQ(job.sheets.size(), 1u);
            EXPECT_EQ(job.pages, kPages + 1) << "the sheet leads";
            EXPECT_TRUE(Shows(job.sheets[0], "To"));
            if (e.addressee != "*") {
                EXPECT_TRUE(Shows(job.sheets[0], e.addressee));
            }
            for (const Recipient& r : c.recipients) {
                std::string name(r.name.begin(), r.name.end());
                if (name != e.addressee) {
                    EXPECT_FALSE(Shows(job.sheets[0], name)) << name;
                }
            }
        }
        DWORD attributes = GetFileAttributesW(kCommandFile);
        EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES) << "the fax address file goes with the job";
    }
}

// Only the send sheet: the job holds its header, the sheet and its footer;
// the application's drawing produces nothing.
TEST_F(FaxJobTest, SendSheetOnly) {
    PDEV* model = FaxModel(1, 0, 1, 2);
    ASSERT_NE(model, nullptr);
    std::vector<std::string> jobs = Print(model, 2, faxtest::Blob(kTwo));
    ASSERT_EQ(jobs.size(), 1u);
    FaxJob job = Read(jobs[0]);
    EXPECT_EQ(job.pages, 1);
    EXPECT_EQ(job.marks, 0);
    ASSERT_EQ(job.sheets.size(), 1u);
    EXPECT_TRUE(Shows(job.sheets[0], "Ann Example"));
    EXPECT_TRUE(job.footer);
}

// A damaged blob is refused and the job goes without recipients: no
// destination lines and no send sheet.
TEST_F(FaxJobTest, DamagedRecipientsAreRefused) {
    std::vector<BYTE> good = faxtest::Blob(kTwo);
    std::vector<BYTE> magic = good, count = good, shorter = good;
    magic[2] = 'X';
    count[FAXH_COUNT] = 3;
    shorter.resize(good.size() - 1);
    for (const std::vector<BYTE>* blob : {&magic, &count, &shorter}) {
        PDEV* model = FaxModel(1, 0, 0, 2);
        ASSERT_NE(model, nullptr);
        int answer = 0;
        std::vector<std::string> jobs = Print(model, 1, *blob, &answer);
        EXPECT_EQ(answer, -1);
        ASSERT_EQ(jobs.size(), 1u);
        FaxJob job = Read(jobs[0]);
        EXPECT_TRUE(job.numbers.empty());
        EXPECT_TRUE(job.sheets.empty());
        EXPECT_EQ(job.marks, 1);
    }
}

} // namespace

namespace {

// A printer that is not a fax device takes the recipients without doing
// anything with them.
TEST_F(FaxJobTest, APrinterIgnoresTheRecipients) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    SetItem(model, DDM_FAX_SENDSHEET, 1);
    int answer = 0;
    std::vector<std::string> jobs = Print(model, 1, faxtest::Blob(kTwo), &answer);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(jobs.size(), 1u);
    FaxJob job = Read(jobs[0]);
    EXPECT_TRUE(job.numbers.empty());
    EXPECT_TRUE(job.sheets.empty());
    EXPECT_EQ(job.pages, 1);
    EXPECT_EQ(job.marks, 1);
}

} // namespace
