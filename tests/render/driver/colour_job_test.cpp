// The job's colour records through the driver's entries: DrvStartDoc makes
// the colour conversion (with the sample engine loaded), the colour
// judgement and the pending-image list, DrvEndDoc frees them; a profile the
// user refuses to print without aborts the job at its start.
#include "colorconv.h"
#include "driver_fixture.h"
#include "imagelink.h"
#include "pjl_reader.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using drivertest::DriverTest;
using Lines = std::vector<std::string>;

// Each test gets its own engine log in the fixture's directory. Comparing its lines in order shows
// when the engine is loaded and released during a job.
class ColourJobTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for before Root() is used.
        if (HasFatalFailure()) return;
        log_ = Root() + "/mrlcolor.log";
        setenv("MRLCOLOR_LOG", log_.c_str(), 1);
        // The environment belongs to the whole process, so values left by an earlier test or the
        // shell are cleared here.
        unsetenv("MRLCOLOR_FAIL");
        unsetenv("MRLCOLOR_NOTHING");
    }
    void TearDown() override {
        unsetenv("MRLCOLOR_LOG");
        DriverTest::TearDown();
    }
    // The file is read afresh on each call, so the result holds every line since the last
    // truncation. A file that cannot be opened gives an empty list.
    Lines Log() {
        Lines lines;
        std::ifstream f(log_);
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }
    // The colour model's DEVMODE on A4 in colour, with the colour engine.
    std::vector<BYTE> ColourDevmode(PDEV* model, const std::function<void(PDEV*)>& more = nullptr) {
        // The caller's extra settings run last, so they can add to or override the four set here.
        return Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            SetItem(p, DDM_COLORMODE, 2);
            SetItem(p, DDM_COLORMATCHING, 2);
            SetItem(p, DDM_COLORENGINE_USE, 1);
            if (more) more(p);
        });
    }
    std::string log_;
};

TEST_F(ColourJobTest, TheDocumentMakesItsColourRecordsAndItsEndFreesThem) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = ColourDevmode(model);
    // The spooler document comes first because StartDoc needs its job number.
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    PDEV* p = d.p();
    ASSERT_NE(p->colorConv, nullptr);
    EXPECT_EQ(p->colorConv->request, CCREQ_ENGINE);
    EXPECT_NE(p->colorConv->engine, 0u) << "the sample engine is loaded";
    EXPECT_EQ(p->colorConv->engineMode, 1);
    EXPECT_NE(p->colorJudge, nullptr);
    ASSERT_NE(p->pendingImages, nullptr);
    EXPECT_EQ(p->pendingImages->count, 0);
    EXPECT_NE(p->pendingImages->flush, nullptr);
    EXPECT_NE(p->imageModule, nullptr) << "the image module comes with the list";
    EXPECT_EQ(Log(), (Lines{"load"}));
    EXPECT_TRUE(StartPage(d));
    EXPECT_TRUE(SendPage(d));
    EXPECT_TRUE(EndDoc(d));
    // The records are looked at between EndDoc and Close, so the null pointers show that the
    // document's end released them, not the closing.
    EXPECT_EQ(p->colorConv, nullptr);
    EXPECT_EQ(p->colorJudge, nullptr);
    EXPECT_EQ(p->pendingImages, nullptr);
    EXPECT_EQ(p->imageModule, nullptr);
    // The log is cumulative: the first line dates from StartDoc, and the other two were added by
    // EndDoc.
    EXPECT_EQ(Log(), (Lines{"load", "delete", "free"}));
    Close(d);
    mrltest::pjl::Job read = mrltest::pjl::SplitJob(EndSpoolerDoc());
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.xl.count("BeginPage"), 1u);
}

// Both rows meet the same broken profile and differ only in the button pressed. OK keeps the
// conversion without a profile, and Cancel aborts the job.
TEST_F(ColourJobTest, AProfileRefusedAtTheStartAbortsTheJob) {
    WriteWinFile(u"C:\\icc\\broken.icc", "not a colour profile");
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    struct Case {
        const char* what;
        int answer;
        bool aborted;
    } cases[] = {{"OK: printed without the profile", IDOK, false}, {"Cancel", IDCANCEL, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> dm = ColourDevmode(model, [this](PDEV* p) {
            SetItem(p, 286, 2);  // ICC profiles
            SetItem(p, 1303, 1); // the source profile
        });
        DWORD job = StartSpoolerDoc();
        Document d = Open(dm);
        ASSERT_NE(d.so, nullptr);
        // The profile's path is non-device data, which the PDEV does not take
        // from the DEVMODE it is enabled with.
        SetText(d.p(), 1832, u"C:\\icc\\broken.icc");
        // The answer is queued before StartDoc, since the box comes up inside that call.
        plat_ScriptMessageBox(c.answer);
        // The counter runs on from one case to the next, so only its growth by one is checked.
        DWORD boxes = plat_GetMessageBoxCount();
        EXPECT_TRUE(StartDoc(d, job)) << "a failed start shows as an aborted job";
        EXPECT_EQ(plat_GetMessageBoxCount(), boxes + 1);
        PDEV* p = d.p();
        EXPECT_EQ((p->pageCtrl.jobFlags & JOBFLAG_ABORTED) != 0, c.aborted);
        if (c.aborted) {
            EXPECT_EQ(p->colorConv, nullptr);
            EXPECT_EQ(p->colorJudge, nullptr);
            EXPECT_EQ(p->pendingImages, nullptr);
            // The whole engine life is already over when StartDoc returns, before EndDoc is
            // called.
            EXPECT_EQ(Log(), (Lines{"load", "delete", "free"})) << "the engine bound before the box is let go";
        } else {
            ASSERT_NE(p->colorConv, nullptr);
            EXPECT_EQ(p->colorConv->profile, nullptr);
            EXPECT_NE(p->colorConv->engine, 0u);
        }
        // The results are left unchecked because the same calls serve both cases. What counts is
        // the released conversion and the bytes sent.
        StartPage(d);
        SendPage(d);
        EndDoc(d);
        EXPECT_EQ(p->colorConv, nullptr);
        Close(d);
        std::string bytes = EndSpoolerDoc();
        if (c.aborted)
            EXPECT_EQ(bytes, "") << "the aborted job sends nothing";
        else
            EXPECT_TRUE(mrltest::pjl::SplitJob(bytes).ok);
        // Opening with trunc empties the log. Without it the Cancel case would find the three
        // lines of the first job ahead of its own.
        std::ofstream(log_, std::ios::trunc);
    }
}

} // namespace
