// The job output layer: the store's lifetime on the PDEV, raw writes after
// the job header, the session and page operators as the decoder reads them,
// the redirects' refusals, page transforms only inside a physical page, and
// the automatic-colour state of the page.
#include "ddm_ids.h"
#include "jobdata.h"
#include "output_fixture.h"
#include "resource_lib.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

// Each constant adds one bit to the one before it, so kLogical also carries the open, header and
// physical page bits. A test picks the shallowest state its call needs, and the refusal cases
// leave a single bit out.
constexpr DWORD kHeader = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT;
constexpr DWORD kPhysical = kHeader | JOBFLAG_PHYSICAL_PAGE;
constexpr DWORD kLogical = kPhysical | JOBFLAG_LOGICAL_PAGE;

// Width before height. The custom size case expects these two values back unchanged as
// real32_xy(210, 297) with units ubyte(1).
const FLOAT kA4mm[2] = {210.0f, 297.0f};

// Writes the counting field directly instead of drawing in colours, so EndOfDrawingCall can choose
// the counting state case by case.
void SetFewColorEnabled(PDEV* pdev, LONG enabled) { pdev->pageCtrl.fewColor.counting = enabled; }

class JobOutputTest : public OutputTest {};

// ---------------------------------------------------------------- the store
TEST_F(JobOutputTest, StoreLifetime) {
    jobData* jd = pdev_->pJobData;
    ASSERT_NE(jd, nullptr);
    EXPECT_EQ(jd->resourceModule, resource_get_hInstance()) << "the store shows the resource library's texts";
    EXPECT_EQ(jd->direction, JOBDATA_DIR_PRINTER);
    EXPECT_EQ(jd->printer, printer());

    // The start of a document forgets any page storing and few-colour count.
    pdev_->pageCtrl.pageStoringWord = PAGESTORE_IN_USE | PAGESTORE_STORING;
    // Filling the record with a non-zero pattern makes the checks below meaningful: a field that
    // the open left alone would still read 0xAB bytes instead of 0 or white.
    memset(&pdev_->pageCtrl.fewColor, 0xAB, sizeof pdev_->pageCtrl.fewColor);
    EXPECT_EQ(jobOutput_open(pdev_, printer(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord, 0u);
    const fewColorInfo& few = pdev_->pageCtrl.fewColor;
    EXPECT_EQ(few.counting, 0);
    EXPECT_EQ(few.count, 0);
    EXPECT_EQ(few.maximum, 0);
    for (DWORD colour : few.colors) EXPECT_EQ(colour, 0xFFFFFFu) << "an empty record holds white";

    // The store was open from the successful call above, so this shows that a failed open does not
    // keep the earlier handle. The close that follows therefore has nothing to do and still
    // returns 0.
    EXPECT_EQ(jobOutput_open(pdev_, nullptr, nullptr, nullptr, 0), -1) << "a NULL handle";
    EXPECT_EQ(jobData_isOpened(jd), 0) << "leaves the store closed";
    EXPECT_EQ(jobOutput_close(pdev_, TRUE), 0) << "no handle held: nothing to close";

    // A store left on the PDEV is freed when the next job makes its own.
    DWORD blocks = plat_GetGlobalBlockCount();
    pdev_->pageCtrl.pageStoringWord = PAGESTORE_IN_USE;
    // The PDEV still holds a store here, so an unchanged block count means one block freed and one
    // allocated. From this call on jd points to the freed store and must not be used; the checks
    // below go through pdev_ instead.
    ASSERT_EQ(jobOutput_enable(pdev_), 0);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the earlier store is freed";
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord, 0u);

    EXPECT_EQ(jobOutput_disable(pdev_), 0);
    EXPECT_EQ(pdev_->pJobData, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks - 1) << "the store's block";
    // Disabling is repeatable and reports success without a store, whereas open, close and
    // closePrinter need one and report -1.
    EXPECT_EQ(jobOutput_disable(pdev_), 0) << "no store: nothing to free";
    EXPECT_EQ(jobOutput_open(pdev_, printer(), nullptr, nullptr, 0), -1) << "no store to open";
    EXPECT_EQ(jobOutput_close(pdev_, TRUE), -1);
    EXPECT_EQ(jobOutput_closePrinter(pdev_, TRUE), -1);

    for (auto call : {jobOutput_enable, jobOutput_disable}) EXPECT_EQ(call(nullptr), -1);
    EXPECT_EQ(jobOutput_open(nullptr, printer(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(jobOutput_close(nullptr, TRUE), -1);
    EXPECT_EQ(jobOutput_openPrinter(nullptr, printer(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(jobOutput_closePrinter(nullptr, TRUE), -1);
    // Leaves the PDEV with a store again, as the test found it.
    ASSERT_EQ(jobOutput_enable(pdev_), 0);
}

// Ending the output on the engine's own handle releases it and leaves its
// document open; a second document's handle is ended and closed.
TEST_F(JobOutputTest, ClosingPrinterDocuments) {
    // The header bit has to be set before the writes, because jobOutput_spool_write refuses bytes
    // until the job header is out.
    SetFlags(kHeader);
    ASSERT_EQ(jobOutput_spool_write(pdev_, 3, "abc"), 0);
    EXPECT_EQ(jobOutput_closePrinter(pdev_, TRUE), 0);
    EXPECT_EQ(jobData_isOpened(pdev_->pJobData), 0);
    EXPECT_EQ(ReadWinFile(capture_.c_str()), "abc") << "flushed into the engine's document";
    DWORD written = 0;
    // Writes past the store, straight to the engine's handle. The byte shows that the handle still
    // works, and it is the reason the last check of the test expects "abcd" and not "abc".
    EXPECT_TRUE(WritePrinter(printer(), (LPVOID) "d", 1, &written)) << "the engine's document is still open";

    ASSERT_EQ(jobOutput_openPrinter(pdev_, printer(), nullptr, u"Second", 0), 0);
    // Copied now because the handle is needed after closePrinter, when the test tries it once more
    // to prove that it was closed.
    HANDLE second = pdev_->pJobData->printer;
    EXPECT_NE(second, printer());
    WCHAR path[MAX_PATH] = {0};
    // Has to be asked for after the second document is opened, since the call reports only the
    // latest capture file. capture_ remains the path of the engine's document.
    plat_GetLastCaptureFile(path, MAX_PATH);
    ASSERT_EQ(jobOutput_spool_write(pdev_, 3, "xyz"), 0);
    EXPECT_EQ(jobOutput_closePrinter(pdev_, TRUE), 0);
    EXPECT_EQ(ReadWinFile(path), "xyz") << "the second document";
    EXPECT_EQ(WritePrinter(second, (LPVOID) "e", 1, &written), FALSE) << "its handle is closed";
    // "abc" came through the store and "d" from the direct write. Neither "xyz" nor the refused
    // "e" may show up in the engine's document.
    EXPECT_EQ(ReadWinFile(capture_.c_str()), "abcd");
}

TEST_F(JobOutputTest, SpoolWriteNeedsTheJobHeader) {
    // None of these sets has the header bit. An open job or a physical page does not make up for
    // it.
    for (DWORD flags : {0u, (DWORD)JOBFLAG_OPEN, (DWORD)(JOBFLAG_OPEN | JOBFLAG_PHYSICAL_PAGE)}) {
        SetFlags(flags);
        EXPECT_EQ(jobOutput_spool_write(pdev_, 3, "abc"), -1) << "job flags " << flags;
    }
    EXPECT_EQ(Take(), "") << "nothing before the header";
    // The header bit is enough by itself; the open bit is not asked for here.
    SetFlags(JOBFLAG_HEADER_SENT);
    EXPECT_EQ(jobOutput_spool_write(pdev_, 3, "abc"), 0);
    EXPECT_EQ(jobOutput_spool_write(pdev_, 0, nullptr), 0) << "no bytes";
    EXPECT_EQ(jobOutput_spool_write(pdev_, 2, nullptr), -1) << "NULL bytes with a count";
    EXPECT_EQ(jobOutput_spool_write(nullptr, 3, "abc"), -1);
    // One exact match covers all the calls since the last Take: the empty write and the two
    // refused ones added no bytes.
    EXPECT_EQ(Take(), "abc");
    jobOutput_close(pdev_, TRUE);
    EXPECT_EQ(jobOutput_spool_write(pdev_, 3, "abc"), -1) << "a closed store takes nothing";
}

// ---------------------------------------------------------------- session
TEST_F(JobOutputTest, SessionStartAndEnd) {
    // The ErrorReport operand is mapped and not copied: item value 0 gives ubyte(0), while 1 gives
    // ubyte(3). A y of 0 takes the value of x, so {1200, 0} is measured as 1200 by 1200.
    struct Case {
        DWORD x, y, errorReport; // DDM 20, 21, 1336
        const char* beginSession;
    } cases[] = {
        {600, 600, 0, "BeginSession UnitsPerMeasure=uint16_xy(600, 600) Measure=ubyte(0) ErrorReport=ubyte(0)"},
        {1200, 1200, 1, "BeginSession UnitsPerMeasure=uint16_xy(1200, 1200) Measure=ubyte(0) ErrorReport=ubyte(3)"},
        {600, 1200, 0, "BeginSession UnitsPerMeasure=uint16_xy(600, 1200) Measure=ubyte(0) ErrorReport=ubyte(0)"},
        // DDM 21 is 0 when the vertical resolution is the horizontal one.
        {1200, 0, 0, "BeginSession UnitsPerMeasure=uint16_xy(1200, 1200) Measure=ubyte(0) ErrorReport=ubyte(0)"},
    };
    const TRVDEVMODE defaults = pdev_->jobDevmode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beginSession);
        // Starting each case from the saved devmode keeps the items set by one case from leaking
        // into the next.
        pdev_->jobDevmode = defaults;
        SetItem(pdev_, DDM_PRINTQUALITY, c.x);
        SetItem(pdev_, DDM_YRESOLUTION, c.y);
        SetItem(pdev_, DDM_SESSION_ERROR_REPORT, c.errorReport);
        EXPECT_EQ(jobOutput_spoolout_startjob(pdev_), 0);
        // Comparing the whole list fixes the order as well as the operands: the session begins
        // before its data source is opened, and the end of the job closes them in reverse.
        EXPECT_EQ(TakeStrs(), (std::vector<std::string>{
                                  c.beginSession, "OpenDataSource SourceType=ubyte(0) DataOrg=ubyte(1)"}));
    }
    // The vertical item is still 0 from the last case, so neither resolution is left to fall back
    // on. The call must fail before it writes a partial session.
    SetItem(pdev_, DDM_PRINTQUALITY, 0);
    EXPECT_EQ(jobOutput_spoolout_startjob(pdev_), -1) << "no resolution to measure in";
    EXPECT_EQ(Take(), "");

    EXPECT_EQ(jobOutput_spoolout_endjob(pdev_), 0);
    EXPECT_EQ(TakeStrs(), Names({"CloseDataSource", "EndSession"}));
    pdev_->jobInfo.formRegistration = 1;
    EXPECT_EQ(jobOutput_spoolout_endjob(pdev_), 0);
    EXPECT_EQ(Take(), "") << "a form has no session to end";
    EXPECT_EQ(jobOutput_spoolout_startjob(nullptr), -1);
    EXPECT_EQ(jobOutput_spoolout_endjob(nullptr), -1);
}

// ---------------------------------------------------------------- pages
TEST_F(JobOutputTest, PageStartAndEnd) {
    // The low digit of colour decides the comment: 1 gives "VQPC=01", 2 gives "VQPC=03", and 0 or
    // 3 give none. In 0x52 the upper digit is the few-colour count, which leaves the comment as
    // for 0x02. The array length 7 is the length of the text without a terminator. Size 81 takes
    // its values from custom, and source 0xFFFF drops the MediaSource operand.
    struct Case {
        const char* what;
        BYTE colour;
        WORD source, size;
        const FLOAT* custom;
        std::vector<std::string> ops;
    } cases[] = {
        {"monochrome page", 0x01, 4, 2, nullptr,
         {"Comment CommentData=ubyte_array[7] \"VQPC=01\"",
          "BeginPage Orientation=ubyte(0) MediaSource=ubyte(4) MediaSize=ubyte(2)"}},
        {"colour page", 0x02, 1, 0, nullptr,
         {"Comment CommentData=ubyte_array[7] \"VQPC=03\"",
          "BeginPage Orientation=ubyte(0) MediaSource=ubyte(1) MediaSize=ubyte(0)"}},
        {"colour page with a few-colour count of 5", 0x52, 3, 5, nullptr,
         {"Comment CommentData=ubyte_array[7] \"VQPC=03\"",
          "BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) MediaSize=ubyte(5)"}},
        {"colour fixed by the job: no comment", 0x03, 4, 2, nullptr,
         {"BeginPage Orientation=ubyte(0) MediaSource=ubyte(4) MediaSize=ubyte(2)"}},
        {"no colour given: no comment", 0x00, 4, 2, nullptr,
         {"BeginPage Orientation=ubyte(0) MediaSource=ubyte(4) MediaSize=ubyte(2)"}},
        {"custom size in millimetres", 0x01, 3, 81, kA4mm,
         {"Comment CommentData=ubyte_array[7] \"VQPC=01\"",
          "BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) CustomMediaSize=real32_xy(210, 297) "
          "CustomMediaSizeUnits=ubyte(1)"}},
        {"no tray: no MediaSource", 0x03, 0xFFFF, 2, nullptr, {"BeginPage Orientation=ubyte(0) MediaSize=ubyte(2)"}},
    };
    SetFlags(kPhysical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page starts follow one another with no end between them, so this layer does not
        // itself insist that starts and ends are paired.
        EXPECT_EQ(jobOutput_redirect_startpage(pdev_, c.colour, c.source, c.size, c.custom), 0);
        EXPECT_EQ(TakeStrs(), c.ops);
    }
    EXPECT_EQ(jobOutput_redirect_showpage(pdev_), 0);
    EXPECT_EQ(TakeStrs(), Names({"EndPage"})) << "EndPage without copies";
    EXPECT_EQ(jobOutput_redirect_endpage(pdev_), 0);
    EXPECT_EQ(Take(), "") << "the end of page writes nothing";

    pdev_->jobInfo.formRegistration = 1;
    EXPECT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 4, 2, nullptr), 0);
    EXPECT_EQ(Take(), "") << "a form has no BeginPage";
}

// Values the page start cannot write are refused before anything is written.
TEST_F(JobOutputTest, PageStartRefusesUnwritableArguments) {
    // The first value is valid and only the second is infinite, so checking the width alone would
    // not be enough.
    const FLOAT notFinite[2] = {210.0f, std::numeric_limits<FLOAT>::infinity()};
    struct Case {
        const char* what;
        WORD source, size;
        const FLOAT* custom;
    } cases[] = {
        {"a tray code beyond a byte", 0x100, 2, nullptr},
        {"a size code beyond a byte", 4, 0x100, nullptr},
        {"a size code with the omit bit", 4, 0x8000 | 2, nullptr},
        {"a custom size without its values", 4, 81, nullptr},
        {"a custom size that is not finite", 4, 81, notFinite},
    };
    SetFlags(kPhysical);
    // Output is examined once after the loop, so a single byte written by any of the refused calls
    // would fail the test.
    for (const Case& c : cases) EXPECT_EQ(jobOutput_redirect_startpage(pdev_, 1, c.source, c.size, c.custom), -1) << c.what;
    EXPECT_EQ(Take(), "");
}

// The redirects need the job header; those a stored page would record as
// command blocks are refused while a page is being stored with that bit.
TEST_F(JobOutputTest, RedirectRefusals) {
    const trvxform identity{1, 0, 0, 1, 0, 0};
    // These three lambdas capture nothing, which lets the unary plus further down turn them into
    // plain function pointers of one type. The coordinate lambda captures identity, cannot be
    // converted, and so has its NULL case written out.
    auto start = [](PDEV* p) { return jobOutput_redirect_startpage(p, 1, 4, 2, nullptr); };
    auto show = [](PDEV* p) { return jobOutput_redirect_showpage(p); };
    auto end = [](PDEV* p) { return jobOutput_redirect_endpage(p); };
    auto coordinate = [&identity](PDEV* p) { return jobOutput_redirect_setcoordinate(p, &identity); };
    // Recording is refused per operation: with the storing bit 0x0001 set, 0x0004 refuses the
    // start, 0x0008 the show, 0x0010 the end and 0x0020 the transform. So 0x8009 fails only show,
    // and 0x803F fails all four. 0x803E has the same recording bits without 0x0001 and refuses
    // nothing. Without the header the transform returns 0, because it is ignored and not refused.
    struct Case {
        const char* what;
        DWORD flags, word;
        int start, show, end, coordinate;
    } cases[] = {
        {"header not out", JOBFLAG_OPEN | JOBFLAG_PHYSICAL_PAGE, 0, -1, -1, -1, 0},
        // Recording needs a page in the store; none is stored here.
        {"start of page recorded", kPhysical, 0x8005, -1, 0, 0, 0},
        {"show page recorded", kPhysical, 0x8009, 0, -1, 0, 0},
        {"end of page recorded", kPhysical, 0x8011, 0, 0, -1, 0},
        {"transforms recorded", kPhysical, 0x8021, 0, 0, 0, -1},
        {"booklet: everything recorded", kPhysical, 0x803F, -1, -1, -1, -1},
        {"recording bits with no page being stored", kPhysical, 0x803E, 0, 0, 0, 0},
        {"stored without recording: written into the store", kPhysical, 0x8003, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFlags(c.flags);
        pdev_->pageCtrl.pageStoringWord = c.word;
        // The printer object skips a transform it already holds. Every case sends the same
        // identity, so without this reset a later case would count no SetPageDefaultCTM.
        Printer_PageInitialize(pdev_->printerObject);
        EXPECT_EQ(start(pdev_), c.start);
        EXPECT_EQ(show(pdev_), c.show);
        EXPECT_EQ(end(pdev_), c.end);
        EXPECT_EQ(coordinate(pdev_), c.coordinate);
        mrltest::xl::Stream s = TakeOps();
        EXPECT_EQ(s.count("BeginPage"), c.start == 0 ? 1u : 0u);
        EXPECT_EQ(s.count("EndPage"), c.show == 0 ? 1u : 0u);
        // A return of 0 does not prove that a transform was written, since a missing header also
        // gives 0. That is why the flags are part of the expected count, unlike for the two
        // operators above.
        EXPECT_EQ(s.count("SetPageDefaultCTM"), c.coordinate == 0 && c.flags == kPhysical ? 1u : 0u);
    }
    for (auto call : {+start, +show, +end}) EXPECT_EQ(call(nullptr), -1);
    EXPECT_EQ(jobOutput_redirect_setcoordinate(nullptr, &identity), -1);
}

// A page transform waits for a physical page of an open job with its header
// out; an unchanged transform is not sent again.
TEST_F(JobOutputTest, PageTransformOnlyInsideAPhysicalPage) {
    const trvxform xform{1, 0, 0, 1, 100, 200};
    // Apart from 0, each set lacks exactly one of the three bits needed: the physical page, the
    // open job, or the header. Each one alone must be enough to hold the transform back.
    for (DWORD flags : {0u, (DWORD)kHeader, (DWORD)(JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE),
                        (DWORD)(JOBFLAG_OPEN | JOBFLAG_PHYSICAL_PAGE)}) {
        SetFlags(flags);
        EXPECT_EQ(jobOutput_redirect_setcoordinate(pdev_, &xform), 0) << "ignored with job flags " << flags;
    }
    EXPECT_EQ(Take(), "");
    SetFlags(kPhysical);
    // NULL is tried only once the flags would let a transform through, so the -1 comes from the
    // argument and not from the page state.
    EXPECT_EQ(jobOutput_redirect_setcoordinate(pdev_, nullptr), -1);
    EXPECT_EQ(jobOutput_redirect_setcoordinate(pdev_, &xform), 0);
    mrltest::xl::Stream s = TakeOps();
    EXPECT_EQ(s.count("SetPageDefaultCTM"), 1u) << s.str();
    EXPECT_EQ(s.count("SetPageOrigin"), 1u) << s.str();
    EXPECT_EQ(jobOutput_redirect_setcoordinate(pdev_, &xform), 0);
    EXPECT_EQ(Take(), "") << "the printer object holds it already";

    // Outside the page checks: sent at once.
    const trvxform other{1, 0, 0, 1, 300, 400};
    // With no flags set the redirect would ignore the call. The values differ from the transform
    // sent before, so it cannot be dropped as unchanged either.
    SetFlags(0);
    EXPECT_EQ(jobOutput_spoolout_setcoordinate(pdev_, &other), 0);
    EXPECT_EQ(TakeOps().count("SetPageDefaultCTM"), 1u);
    EXPECT_EQ(jobOutput_spoolout_setcoordinate(pdev_, nullptr), -1);
    EXPECT_EQ(jobOutput_spoolout_setcoordinate(nullptr, &other), -1);
}

// ---------------------------------------------------------------- automatic colour
TEST_F(JobOutputTest, AutomaticColourOfThePage) {
    // Mode 0 is undecided, 1 monochrome and 2 colour. A page counts as fixed once its mode is not
    // 0, or when the physical page or header is missing. vague is 1 only for an undecided page
    // whose colour is not judged per page. toColour is 0 only when the mode really moves from 0 to
    // 2; a page that is already colour gives -1 and keeps its mode.
    struct Case {
        const char* what;
        DWORD flags, mode, perPage; // job flags, page colour mode, DDM 1289 in jobInfo
        int fixed, vague, toColour;
        DWORD modeAfter;
    } cases[] = {
        {"undecided page", kPhysical, 0, 0, 0, 1, 0, 2},
        {"undecided page, colour judged per page", kPhysical, 0, 1, 0, 0, 0, 2},
        {"monochrome page", kPhysical, 1, 0, 1, 0, -1, 1},
        {"colour page", kPhysical, 2, 1, 1, 0, -1, 2},
        {"no physical page", kHeader, 0, 0, 1, 0, -1, 0},
        {"header not out", JOBFLAG_OPEN | JOBFLAG_PHYSICAL_PAGE, 0, 0, 1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFlags(c.flags);
        pdev_->pageCtrl.pageColorMode = c.mode;
        pdev_->jobInfo.autoColorPerPage = c.perPage;
        EXPECT_EQ(jobOutput_isFixedAutoColorMode(pdev_), c.fixed);
        EXPECT_EQ(jobOutput_isFixedVagueAutoColor(pdev_), c.vague);
        // Must come after the two queries, because it changes the mode they read.
        EXPECT_EQ(jobOutput_setColorModeToColor(pdev_), c.toColour);
        EXPECT_EQ(pdev_->pageCtrl.pageColorMode, c.modeAfter);
        EXPECT_EQ(jobOutput_isFixedAutoColorMode(pdev_), 1) << "decided from now on";
    }
    // Without a PDEV the page counts as fixed, the same answer as for a page that has nothing left
    // to decide, while the attempt to change it is an error.
    EXPECT_EQ(jobOutput_isFixedAutoColorMode(nullptr), 1);
    EXPECT_EQ(jobOutput_isFixedVagueAutoColor(nullptr), 0);
    EXPECT_EQ(jobOutput_setColorModeToColor(nullptr), -1);
}

// After a drawing call: the job flags it needs; a page stored only to learn
// its colour is flushed once the colour is known (the flush itself is tested
// with the page store).
TEST_F(JobOutputTest, EndOfDrawingCall) {
    // A flush is tried when the page is stored as 0x8005, its mode is known and no few-colour
    // count is running. The middle rows each break one of these conditions and return 0. The last
    // row meets them all, and its -1 is the sign that the flush was attempted, as no page is in
    // the store.
    struct Case {
        const char* what;
        DWORD flags, word, mode;
        LONG fewColor;
        int result;
    } cases[] = {
        {"a page drawn straight to the output", kLogical, 0, 1, 0, 0},
        {"no logical page", kPhysical, 0, 1, 0, -1},
        {"header not out", JOBFLAG_OPEN | JOBFLAG_PHYSICAL_PAGE | JOBFLAG_LOGICAL_PAGE, 0, 1, 0, -1},
        {"stored page, colour still undecided", kLogical, 0x8005, 0, 0, 0},
        {"stored page, kept for a later replay", kLogical, 0x8007, 2, 0, 0},
        {"stored page, few colours counted", kLogical, 0x8005, 2, 1, 0},
        {"colour known but the page not in the store: the flush fails", kLogical, 0x8005, 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFlags(c.flags);
        pdev_->pageCtrl.pageStoringWord = c.word;
        pdev_->pageCtrl.pageColorMode = c.mode;
        SetFewColorEnabled(pdev_, c.fewColor);
        EXPECT_EQ(jobOutput_informEndDDI(pdev_), c.result);
    }
    EXPECT_EQ(jobOutput_informEndDDI(nullptr), -1);
    // Holds for every case together: neither a refused call, a skipped flush nor the failed one
    // may leave bytes in the output.
    EXPECT_EQ(Take(), "");
}

} // namespace
