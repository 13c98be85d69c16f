// Documents printed as an application prints them: CreateDCW, StartDocW,
// pages, EndDoc and DeleteDC on the sample printers, with the user-interface
// library's document events handing the job's settings to the renderer by
// its private escapes. The events the libraries saw, the settings that
// reached the job's head and comment, and the stream read back whole and
// drawn by the interpreter.
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "nondev.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "render_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using mrltest::pjl::Job;

class GdiJobTest : public rendertest::PdevTest {
protected:
    void TearDown() override {
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "the driver left engine objects alive";
        PdevTest::TearDown();
    }
    struct Printed {
        std::vector<int> events;
        std::string bytes;
    };
    // A document of `pages` pages on the printer of the last MakePdev, with
    // the DEVMODE of `model` as the application's, `name` as its name.
    Printed Print(PDEV* model, int pages, const std::u16string& name = u"GDI job") {
        Printed out;
        HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
        EXPECT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
        if (!hdc) return out;
        DOCINFOW doc = {sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &doc), 0) << plat_ErrorName(GetLastError());
        for (int page = 0; page < pages; ++page) {
            EXPECT_EQ(StartPage(hdc), 1) << plat_ErrorName(GetLastError());
            EXPECT_EQ(EndPage(hdc), 1) << plat_ErrorName(GetLastError());
        }
        EXPECT_EQ(EndDoc(hdc), 1) << plat_ErrorName(GetLastError());
        int events[64];
        DWORD n = plat_GdiGetEventLog(hdc, events, 64);
        out.events.assign(events, events + std::min<DWORD>(n, 64));
        EXPECT_TRUE(DeleteDC(hdc));
        WCHAR path[MAX_PATH] = {};
        plat_GetLastCaptureFile(path, MAX_PATH);
        out.bytes = ReadWinFile(path);
        return out;
    }
    // The job read back whole; its A4 pages drawn by the interpreter, blank.
    static Job Read(const Printed& printed, int pages) {
        Job job = mrltest::pjl::SplitJob(printed.bytes);
        EXPECT_TRUE(job.ok) << job.error;
        EXPECT_TRUE(job.hasXl);
        EXPECT_EQ(job.xl.count("BeginPage"), (size_t)pages);
        rendertest::ExpectBlankPapers(printed.bytes, 20, std::vector<std::pair<int, int>>((size_t)pages, {210, 297}));
        return job;
    }
    // The model's printer, its DEVMODE on A4.
    PDEV* Model(const char16_t* dataFile) {
        PDEV* model = MakePdev(dataFile);
        if (model) UsePaperSize(model, 9);
        return model;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(GdiJobTest, TheDocumentEventsHandTheSettingsToTheRenderer) {
    struct Case {
        const char* what;
        const char16_t* model;
        std::function<void(PDEV*)> edit;
        std::vector<std::string> inHead;
        int sides; // physical pages of the two-page document
    } cases[] = {
        // The colour model collates copies in the driver: three copies of
        // both pages, the copies command saying one.
        {"colour, copies and duplex", MRLTEST_COLOR_MODEL,
         [this](PDEV* p) {
             SetItem(p, DDM_COPIES, 3);
             SetItem(p, DDM_DUPLEX, 3);
         },
         {"@PJL SET JOBATTR=\"@JOCO=1\"", "@PJL SET JOBATTR=\"@DUPX=SHORT\""}, 6},
        {"mono, 1200 dpi and toner save", MRLTEST_MONO_MODEL,
         [this](PDEV* p) {
             SetItem(p, DDM_QUALITY_AND_YRES, 0x04b004b0);
             SetItem(p, DDM_TONER_SAVE, 1);
         },
         {"@RESO=1200", "@TNSV=ON"}, 2},
    };
    const std::vector<int> expected = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST,
                                       DOCUMENTEVENT_STARTDOC,    DOCUMENTEVENT_STARTDOCPOST,
                                       DOCUMENTEVENT_STARTPAGE,   DOCUMENTEVENT_ENDPAGE,
                                       DOCUMENTEVENT_STARTPAGE,   DOCUMENTEVENT_ENDPAGE,
                                       DOCUMENTEVENT_ENDDOC,      DOCUMENTEVENT_ENDDOCPOST};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat_SetUserName(u"tester");
        PDEV* model = Model(c.model);
        ASSERT_NE(model, nullptr);
        c.edit(model);
        Printed printed = Print(model, 2);
        EXPECT_EQ(printed.events, expected);
        Job job = Read(printed, c.sides);
        for (const std::string& line : c.inHead) EXPECT_TRUE(Has(job.headTexts(), line)) << line;
    }
}

// The non-device settings travel outside the DEVMODE: the printer's stored
// copy reaches the renderer with the DEVMODE the events hand over.
TEST_F(GdiJobTest, NonDeviceSettingsComeFromThePrintersStore) {
    plat_SetUserName(u"tester");
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    SetItem(model, DDM_JOB_TYPE, 1); // secure print with an entered name
    SetItem(model, DDM_SECURE_DOCNAME_KIND, 0);
    SetText(model, DDM_SECURE_DOCNAME, u"Pay\"roll");
    ASSERT_EQ(nonDev_SaveNonDevDat(printer(), nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, 0,
                                   model->jobDevmode.nonDevData),
              1);
    SetText(model, DDM_SECURE_DOCNAME, u""); // the application's DEVMODE carries none
    Job job = Read(Print(model, 1), 1);
    EXPECT_TRUE(Has(job.headTexts(), "@PJL SET JOBATTR=\"@SCDN=Payroll\"")) << "the quote is not sent";
}

// The colour profiles are non-device settings: they reach the renderer with
// the settings the user-interface library hands over for the document, in
// time for the colour conversion built at its start. A damaged profile shows
// its warning with its path, once; OK prints without it.
TEST_F(GdiJobTest, AColourProfileOfTheNonDeviceStoreReachesTheColourConversion) {
    WriteWinFile(u"C:\\icc\\damaged.icc", "not a colour profile");
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    SetItem(model, DDM_COLORMODE, 2);
    SetItem(model, DDM_COLORMATCHING, 2);
    SetItem(model, 286, 2);  // ICC profiles
    SetItem(model, 1303, 1); // the source profile
    SetText(model, 1832, u"C:\\icc\\damaged.icc");
    ASSERT_EQ(nonDev_SaveNonDevDat(printer(), nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, 0,
                                   model->jobDevmode.nonDevData),
              1);
    SetText(model, 1832, u"");
    plat_ScriptMessageBox(IDOK);
    DWORD boxes = plat_GetMessageBoxCount();
    Job job = Read(Print(model, 1), 1);
    EXPECT_EQ(plat_GetMessageBoxCount(), boxes + 1) << "the profile was read once";
    WCHAR text[512] = {}, caption[64] = {};
    ASSERT_TRUE(plat_GetLastMessageBox(text, 512, caption, 64, nullptr, nullptr));
    EXPECT_NE(std::u16string(text).find(u"C:\\icc\\damaged.icc"), std::u16string::npos);
    EXPECT_EQ(std::u16string(caption), u"WARNING");
}

// A job printed by the service account of a machine without a default user
// prints as the unknown user; a long document name arrives cut to 260
// characters.
TEST_F(GdiJobTest, TheServiceAccountAndALongDocumentName) {
    plat_SetUserName(u"SYSTEM");
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::u16string name(300, u'd');
    Printed printed = Print(model, 1, name);
    Job job = Read(printed, 1);
    EXPECT_TRUE(Has(job.headTexts(), "@PJL SET JOBATTR=\"@LUNA=UnknownUser\""));
    // The job-start comment names the document the renderer was handed.
    const mrltest::xl::Op* start = job.xl.find("Comment");
    ASSERT_NE(start, nullptr);
    std::string comment = start->get("CommentData").bytes;
    EXPECT_NE(comment.find("[" + std::string(260, 'd') + "]"), std::string::npos) << comment.substr(0, 80);
}

} // namespace
