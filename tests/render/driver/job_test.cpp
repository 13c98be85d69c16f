// Documents printed through the engine's road into the spooler, and the job
// streams read back: the job-control lines, the stream header line, one PCL
// XL session and its pages with their media attributes, for 1-up, N-up,
// duplex, blank pages, covers, an abort and a reset between pages; the image-
// rotation handle living from the document's start to its end. Each job
// is also drawn by the independent interpreter where it is present.
#include "driver_fixture.h"
#include "imgrot.h"
#include "pjl_reader.h"
#include "pxl_interpreter.h"

#include <algorithm>
#include <functional>

namespace {

using drivertest::DriverTest;
using rendertest::ExpectBlankPapers;
using rendertest::ExpectRenders;
using mrltest::pjl::Job;
using mrltest::xl::Op;

class JobTest : public DriverTest {
protected:
    // A spooler document around the engine's document: `pages` pages, each
    // after `beforePage`. Returns what the spooler captured.
    std::string Print(const std::vector<BYTE>& dm, int pages,
                      const std::function<void(Document&, int)>& beforePage = nullptr, FLONG endFlags = 0) {
        DWORD job = StartSpoolerDoc();
        Document d = Open(dm);
        if (!d.so) return std::string();
        EXPECT_TRUE(StartDoc(d, job));
        for (int page = 0; page < pages; ++page) {
            if (beforePage) beforePage(d, page);
            EXPECT_TRUE(StartPage(d)) << page;
            EXPECT_TRUE(SendPage(d)) << page;
        }
        EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, endFlags));
        Close(d);
        return EndSpoolerDoc();
    }
    // The job split and decoded; the PCL XL part must decode whole.
    static Job Read(const std::string& bytes) {
        Job job = mrltest::pjl::SplitJob(bytes);
        EXPECT_TRUE(job.ok) << job.error;
        EXPECT_TRUE(job.hasXl) << "a PCL XL stream";
        return job;
    }
};

// The sample models' paper-size codes as BeginPage's MediaSize.
constexpr int kMediaA4 = 2;
constexpr int kMediaA3 = 5;

// One session with `pages` pages, each a BeginPage on the given media and an
// EndPage, and the session's frame around them.
void ExpectSession(const Job& job, size_t pages) {
    const mrltest::xl::Stream& xl = job.xl;
    EXPECT_EQ(xl.count("BeginSession"), 1u);
    EXPECT_EQ(xl.count("OpenDataSource"), 1u);
    EXPECT_EQ(xl.count("BeginPage"), pages);
    EXPECT_EQ(xl.count("EndPage"), pages);
    EXPECT_EQ(xl.count("CloseDataSource"), 1u);
    EXPECT_EQ(xl.count("EndSession"), 1u);
    std::vector<std::string> names = xl.names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "EndSession");
}

TEST_F(JobTest, PagesPerSheetMakeTheirPhysicalPages) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    struct Case {
        int nup;
        int pages;
        size_t sides;
    } cases[] = {{1, 6, 6}, {2, 6, 3}, {4, 6, 2}, {4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("N-up " + std::to_string(c.nup) + ", " + std::to_string(c.pages) + " pages");
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            SetItem(p, DDM_PAGES_PER_SHEET, (WORD)c.nup);
        });
        std::string bytes = Print(dm, c.pages);
        Job job = Read(bytes);
        ExpectSession(job, c.sides);
        for (const Op* page : job.xl.findAll("BeginPage")) {
            EXPECT_EQ(page->get("Orientation").num(), 0);
            EXPECT_EQ(page->get("MediaSize").num(), kMediaA4);
            EXPECT_TRUE(page->has("MediaSource"));
        }
        // The universal exit opens and closes the job.
        ASSERT_FALSE(job.head.empty());
        EXPECT_EQ(job.headTexts().front(), mrltest::pjl::kUel);
        ASSERT_FALSE(job.tail.empty());
        EXPECT_EQ(job.tailTexts().front(), mrltest::pjl::kUel);
        ExpectRenders(bytes, (int)c.sides);
    }
}

// One page in full: the session frame, the page with its transform and its
// time stamps, the job-control lines around the stream.
TEST_F(JobTest, OnePageJobInFull) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { UsePaperSize(p, 9); });
    std::string bytes = Print(dm, 1);
    Job job = Read(bytes);
    EXPECT_EQ(job.headTexts().front(), mrltest::pjl::kUel);
    EXPECT_EQ(job.xl.header.comment, "VEVOD2-0.0.0,WINNT-5.1,MRL2DRV-2.4.3.4");
    EXPECT_EQ(job.xl.names(),
              (std::vector<std::string>{"BeginSession", "OpenDataSource", "Comment", "Comment", "BeginPage", "Comment",
                                        "SetPageRotation", "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale",
                                        "SetPageRotation", "Comment", "Comment", "EndPage", "Comment", "Comment",
                                        "CloseDataSource", "EndSession"}));
    auto comment = [&](size_t nth) { return job.xl.find("Comment", nth)->get("CommentData").bytes; };
    EXPECT_EQ(comment(1), "VQPC=01") << "a black-and-white page";
    EXPECT_EQ(comment(2).substr(comment(2).find("ms]")), "ms]StartPage\"");
    EXPECT_EQ(comment(3), "VQSR=00") << "thin-line and sub-path modes off";
    EXPECT_EQ(comment(4).substr(comment(4).find("ms]")), "ms]EndPage of Logical\"");
    EXPECT_EQ(comment(5).substr(comment(5).find("ms]")), "ms]EndPage of Physical\"");
    EXPECT_EQ(comment(6).substr(comment(6).find("ms]")), "ms]EndJob\"");
    const Op* page = job.xl.find("BeginPage");
    EXPECT_EQ(page->get("MediaSize").num(), kMediaA4);
    EXPECT_EQ(job.tailTexts(), (std::vector<std::string>{mrltest::pjl::kUel, "@EOJO"}));
    ExpectBlankPapers(bytes, 20, {{210, 297}});
}

// Four pages a side and six pages: the job end meets the second side with
// two cells and ends it.
TEST_F(JobTest, TheJobEndEndsASideWithCellsLeft) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 9);
        SetItem(p, DDM_PAGES_PER_SHEET, 4);
    });
    Job job = Read(Print(dm, 6));
    std::vector<std::string> stamps;
    for (const Op* c : job.xl.findAll("Comment")) {
        const std::string& text = c->get("CommentData").bytes;
        size_t at = text.find("ms]");
        if (text.compare(0, 2, "\"[") == 0 && at != std::string::npos && text.find(',') == std::string::npos)
            stamps.push_back(text.substr(at + 3, text.size() - at - 4));
    }
    std::vector<std::string> expected;
    for (int page = 0; page < 6; ++page) {
        expected.push_back("StartPage");
        expected.push_back("EndPage of Logical");
        if (page == 3) expected.push_back("EndPage of Physical");
    }
    expected.push_back("EndPage of Physical");
    expected.push_back("EndJob with left Nup");
    expected.push_back("EndJob");
    EXPECT_EQ(stamps, expected);
    EXPECT_EQ(job.xl.count("BeginPage"), 2u);
}

// A reset between pages moves the running job to the new PDEV: one session
// on, the new paper from the next page, and in duplex the odd front's back
// is skipped before the new paper starts its sheet.
TEST_F(JobTest, ResetBetweenPagesChangesThePaperInTheSameJob) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> a4 = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 9);
        SetItem(p, DDM_DUPLEX, 2);
    });
    std::vector<BYTE> a3 = Devmode(model, [&](PDEV* p) { UsePaperSize(p, 8); });
    DWORD jobId = StartSpoolerDoc();
    Document first = Open(a4);
    ASSERT_NE(first.so, nullptr);
    ASSERT_TRUE(StartDoc(first, jobId));
    ASSERT_TRUE(StartPage(first));
    ASSERT_TRUE(SendPage(first));
    Document second = Open(a3);
    ASSERT_NE(second.so, nullptr);
    ASSERT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(first.pdev, second.pdev));
    Close(first);
    ASSERT_TRUE(StartDoc(second, jobId)) << "carried";
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPage(second));
        ASSERT_TRUE(SendPage(second));
    }
    ASSERT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(second.so, 0));
    Close(second);
    std::string bytes = EndSpoolerDoc();
    Job job = Read(bytes);
    ExpectSession(job, 3);
    std::vector<double> sizes;
    for (const Op* page : job.xl.findAll("BeginPage")) sizes.push_back(page->get("MediaSize").num());
    EXPECT_EQ(sizes, (std::vector<double>{kMediaA4, kMediaA3, kMediaA3}));
    size_t skipped = 0;
    for (const Op* c : job.xl.findAll("Comment"))
        if (c->get("CommentData").bytes.find("skip backface of duplex") != std::string::npos) ++skipped;
    EXPECT_EQ(skipped, 1u) << "the A4 sheet's back";
    ExpectBlankPapers(bytes, 20, {{210, 297}, {297, 420}, {297, 420}});
}

TEST_F(JobTest, DuplexCountsSheetsAndAnOddPageEndsTheJob) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 9);
        SetItem(p, DDM_DUPLEX, 2);
    });
    std::string bytes = Print(dm, 5);
    Job job = Read(bytes);
    ExpectSession(job, 5);
    ExpectRenders(bytes, 5);
}

TEST_F(JobTest, BlankPagesAreSkippedWhenAsked) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { SetItem(p, DDM_SKIP_BLANK_PAGES, 1); });
    std::string bytes = Print(dm, 3);
    EXPECT_EQ(bytes, "") << "no page drew anything: the job is empty";
}

TEST_F(JobTest, AnAbortedDocumentSendsNothing) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [](PDEV*) {});
    // Two pages, then the engine ends the document as aborted in the middle
    // of the third.
    DWORD jobId = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, jobId));
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPage(d));
        ASSERT_TRUE(SendPage(d));
    }
    ASSERT_TRUE(StartPage(d));
    PDEV* pdev = (PDEV*)d.pdev;
    EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, ED_ABORTDOC));
    EXPECT_NE(pdev->pJobData, nullptr) << "neither the job end nor its disable ran";
    Close(d); // the job's store goes with the PDEV
    EXPECT_EQ(EndSpoolerDoc(), "") << "the job's output is dropped";
}

// The document's start makes the image-rotation handle, every page of the
// job shares it, and the job's end frees it.
TEST_F(JobTest, TheImageRotationHandleLivesFromTheDocumentStartToItsEnd) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [](PDEV*) {});
    DWORD jobId = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    PDEV* pdev = d.p();
    EXPECT_EQ(pdev->imageRotation, nullptr);
    ASSERT_TRUE(StartDoc(d, jobId));
    IMGROTHANDLE* handle = pdev->imageRotation;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->buffer, nullptr) << "no buffer before the first rotation";
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPage(d));
        ASSERT_TRUE(SendPage(d));
        EXPECT_EQ(pdev->imageRotation, handle) << page;
    }
    EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, 0));
    EXPECT_EQ(pdev->imageRotation, nullptr);
    Close(d);
    Read(EndSpoolerDoc());
}

// A job after an aborted one on the same PDEV describes its own pages only.
TEST_F(JobTest, TheJobAfterAnAbortedOneCountsItsOwnPages) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { UsePaperSize(p, 9); });
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    DWORD first = StartSpoolerDoc();
    ASSERT_TRUE(StartDoc(d, first));
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(StartPage(d));
        ASSERT_TRUE(SendPage(d));
    }
    EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, ED_ABORTDOC));
    EndSpoolerDoc();

    DWORD second = StartSpoolerDoc();
    ASSERT_TRUE(StartDoc(d, second));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, 0));
    Close(d);
    std::string bytes = EndSpoolerDoc();
    std::vector<std::string> tail = Read(bytes).tailTexts();
    auto count = [&](const std::string& start) {
        return std::count_if(tail.begin(), tail.end(),
                             [&](const std::string& line) { return line.compare(0, start.size(), start) == 0; });
    };
    EXPECT_EQ(count("@PJL COMMENT VQJOBINFO PAGEINFO="), 1);
    EXPECT_EQ(count("@PJL COMMENT VQJOBINFO PHYSICALPAGES=1"), 1);
    ExpectRenders(bytes, 1);
}

TEST_F(JobTest, CoverSheetFromTheCoverTray) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    // In reverse order the pages are kept for a replay and the cover,
    // which the stack turns over with them, comes last.
    for (DWORD reverse : {0u, 1u}) {
        SCOPED_TRACE(reverse ? "reverse order" : "in order");
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            SetItem(p, DDM_COVER_MODE, 2); // a blank cover sheet
            SetItem(p, DDM_COVER_TRAY, 4);
            SetItem(p, DDM_REVERSE_ORDER, reverse);
        });
        std::string bytes = Print(dm, 2);
        Job job = Read(bytes);
        ExpectSession(job, 3);
        ASSERT_EQ(job.xl.count("BeginPage"), 3u);
        const size_t cover = reverse ? 2 : 0, page = 1;
        EXPECT_NE(job.xl.find("BeginPage", cover)->get("MediaSource").num(),
                  job.xl.find("BeginPage", page)->get("MediaSource").num())
            << "the cover from the cover tray";
        ExpectRenders(bytes, 3);
    }
}

// The job-control lines of whole jobs on both models, by settings: the head
// from the description's command list and the settings, the stream header,
// the job-information comment and the end of job; every job decodes whole
// and is drawn by the interpreter.
TEST_F(JobTest, JobControlLinesOfBothModels) {
    struct Case {
        const char* what;
        const char16_t* model;
        const char16_t* user;
        std::function<void(PDEV*)> edit;
        std::vector<std::string> head; // after the universal exit
        int sides = 2;                 // physical pages of the two-page document
    } cases[] = {
        {"colour, defaults", MRLTEST_COLOR_MODEL, u"tester", [](PDEV*) {},
         {"@PJL SET JOBATTR=\"@LUNA=tester\"", "@PJL SET JOBATTR=\"@JOCO=1\"",
          "@PJL SET JOBATTR=\"@JOAU=3,1,0:tester\"", "@PJL SET JOBATTR=\"@DUPX=OFF\"", "@PJL SET RENDERMODE=COLOR",
          "@PJL SET RESOLUTION=600", "@PJL SET JOBATTR=\"@OTRY=MAIN\""}},
        {"colour, copies, duplex, stapling, grey, 1200 dpi, toner save", MRLTEST_COLOR_MODEL, u"tester",
         [this](PDEV* p) {
             SetItem(p, DDM_COPIES, 3);
             SetItem(p, DDM_DUPLEX, 2);
             SetItem(p, DDM_STAPLE_POSITION, 1);
             SetItem(p, DDM_COLORMODE, 1);
             SetItem(p, DDM_QUALITY_AND_YRES, 0x04b004b0);
             SetItem(p, DDM_TONER_SAVE, 1);
         },
         {"@PJL SET JOBATTR=\"@LUNA=tester\"", "@PJL SET JOBATTR=\"@JOCO=1\"",
          "@PJL SET JOBATTR=\"@JOAU=3,1,0:tester\"", "@PJL SET JOBATTR=\"@DUPX=LONG\"",
          "@PJL SET RENDERMODE=GRAYSCALE", "@PJL SET RESOLUTION=1200", "@PJL SET JOBATTR=\"@STPL=TOPLEFT\"",
          "@PJL SET JOBATTR=\"@OTRY=MAIN\"", "@PJL SET JOBATTR=\"@TNSV=ON\""},
         6}, // the driver collates the three copies: the copies command says one
        // A login name outside the characters of a login attribute goes out as
        // the unknown user; the library spells the owner its own way.
        {"colour, secure print with the document's name, a non-ASCII login", MRLTEST_COLOR_MODEL, u"J\u00fcrgen",
         [this](PDEV* p) {
             SetItem(p, DDM_JOB_TYPE, 1);
             SetItem(p, DDM_SECURE_DOCNAME_KIND, 1);
         },
         {"@PJL SET JOBATTR=\"@LUNA=UnknownUser\"", "@PJL SET JOBATTR=\"@JOCO=1\"",
          "@PJL SET JOBATTR=\"@JOAU=3,1,0:J\xfc" "rgen\"", "@PJL SET JOBATTR=\"@DUPX=OFF\"", "@PJL SET RENDERMODE=COLOR",
          "@PJL SET RESOLUTION=600", "@PJL SET JOBATTR=\"@OTRY=MAIN\"", "@PJL SET JOBATTR=\"@SCDN=Job test\""}},
        {"mono, defaults", MRLTEST_MONO_MODEL, u"tester", [](PDEV*) {},
         {"@LUNA=tester", "@JOCO=1", "@JOAU=3,1,0:tester", "@DUPX=OFF", "@RESO=600", "@TNSV=OFF"}},
        {"mono, copies, 1200 dpi, toner save, secure print", MRLTEST_MONO_MODEL, u"tester",
         [this](PDEV* p) {
             SetItem(p, DDM_COPIES, 2);
             SetItem(p, DDM_QUALITY_AND_YRES, 0x04b004b0);
             SetItem(p, DDM_TONER_SAVE, 1);
             SetItem(p, DDM_JOB_TYPE, 1);
             SetItem(p, DDM_SECURE_DOCNAME_KIND, 1);
         },
         {"@LUNA=tester", "@JOCO=2", "@JOAU=3,1,0:tester", "@DUPX=OFF", "@RESO=1200", "@TNSV=ON", "@SCDN=Job test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat_SetUserName(c.user);
        PDEV* model = MakePdev(c.model);
        ASSERT_NE(model, nullptr);
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            c.edit(p);
        });
        std::string bytes = Print(dm, 2);
        Job job = Read(bytes);
        std::vector<std::string> head = job.headTexts();
        ASSERT_FALSE(head.empty());
        EXPECT_EQ(head.front(), mrltest::pjl::kUel);
        head.erase(head.begin());
        EXPECT_EQ(head, c.head);
        std::vector<std::string> tail = job.tailTexts();
        ASSERT_GE(tail.size(), 2u);
        EXPECT_EQ(tail.front(), mrltest::pjl::kUel);
        if (std::u16string(c.model) == MRLTEST_MONO_MODEL) {
            EXPECT_EQ(tail, (std::vector<std::string>{mrltest::pjl::kUel, "@EOJO"})) << "no comment";
        } else {
            EXPECT_EQ(tail.back(), "@PJL EOJ");
            EXPECT_EQ(tail[1], "@PJL COMMENT VQJOBINFO VERSION=1.0.0");
            EXPECT_EQ(std::count(tail.begin(), tail.end(),
                                 "@PJL COMMENT VQJOBINFO PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]"),
                      2);
        }
        ExpectBlankPapers(bytes, 20, std::vector<std::pair<int, int>>((size_t)c.sides, {210, 297}));
    }
}

} // namespace
