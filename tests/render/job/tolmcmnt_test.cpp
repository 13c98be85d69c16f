// The job-information comment from the renderer's job state: the page lines
// by paper, colour mode and tray, the job lines by job type, copies, duplex,
// layout and page order, read back line by line.
#include "ij_comment.h"
#include "mrltest_printers.h"
#include "render_fixture.h"
#include "tolmcmnt.h"

#include <string>
#include <vector>

using namespace rendertest;

namespace {

// Checks the job-information comment by setting fields of a PDEV, recording pages and reading the
// finished text back. SetUp makes a PDEV with a comment list attached, Page adds a page to that
// list from the current paper and page fields, and Lines fills in the job items, collects the
// pieces and cuts them into item texts. Everything passes through pdev_, so a test sets page
// fields before it calls Page and job fields before it calls Lines. Matching reads the whole
// comment again on each call.
class TolmCommentTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so its outcome is
        // asked for here before a PDEV is made.
        if (HasFatalFailure()) return;
        pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(pdev_, nullptr);
        ASSERT_EQ(tolmcmnt_initTOLMComment(pdev_), 0);
        pdev_->jobInfo.pdlVersion = 0x2010000;
        pdev_->jobInfo.copies = 1;
        pdev_->layoutInfo.nupCount = 1;
        // With kind 2 a page shows its colour mode; kind 0 turns it into MODE[EMPTY].
        pdev_->pageCtrl.pageKind = 2;
    }
    void TearDown() override {
        // The check covers a SetUp that stopped before pdev_ was set. The list may already have
        // been ended by the test, as in MissingPdevOrList.
        if (pdev_) tolmcmnt_endTOLMComment(pdev_);
        PdevTest::TearDown();
    }
    // A device page on an A4 sheet from tray `tray`.
    void Page(SHORT tray = 1, WORD width = 2100, WORD length = 2970, WORD paperId = 9) {
        pdev_->layoutInfo.outputPaper.paperId = paperId;
        // Sizes are in tenths of a millimetre: 2100 by 2970 is printed as 210.0X297.0.
        pdev_->layoutInfo.outputPaper.width = width;
        pdev_->layoutInfo.outputPaper.length = length;
        pdev_->pageCtrl.pageTray = tray;
        ASSERT_EQ(tolmcmnt_setPageInfo(pdev_), 0);
    }
    // The comment's item texts (the line prefix and LF taken off), all pieces joined.
    std::vector<std::string> Lines() {
        tolmcmnt_setJobInfo(pdev_);
        std::string text;
        char piece[IJ_PIECE_BYTES];
        int more = 1;
        // The limit of 1000 calls ends the loop if `more` is not cleared.
        for (int calls = 0; more && calls < 1000; ++calls) {
            int n = tolmcmnt_getTOLMComment(pdev_, piece, &more);
            EXPECT_GE(n, 0);
            // A negative count would become a huge size_t in the append below.
            if (n < 0) break;
            EXPECT_LE((DWORD)n, tolmcmnt_bufferSizeComment());
            // Pieces are joined by their returned length before any line is cut, so a line split
            // between two pieces is still read whole.
            text.append(piece, (size_t)n);
        }
        std::vector<std::string> lines;
        const std::string prefix = "@PJL COMMENT VQJOBINFO ";
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line without its LF";
                break;
            }
            std::string line = text.substr(at, end - at);
            EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
            lines.push_back(line.substr(prefix.size()));
            at = end + 1;
        }
        return lines;
    }
    std::vector<std::string> Matching(const std::string& start) {
        std::vector<std::string> out;
        // `start` is compared as a prefix, so "PAGEINFO=" with its equals sign leaves out
        // PAGEINFOBEGIN and PAGEINFOEND.
        for (const std::string& line : Lines())
            if (line.compare(0, start.size(), start) == 0) out.push_back(line);
        return out;
    }
    PDEV* pdev_ = nullptr;
};

TEST_F(TolmCommentTest, APrintJobOfTwoPagesInFull) {
    Page(1);
    pdev_->pageCtrl.pageKind = 0; // a blank page sent as uncharged
    Page(4);
    // The logical count comes from this field, the physical count from the recorded pages: two
    // pages, one of them empty, give PHYSICALPAGES=1.
    pdev_->pageCtrl.logicalPages = 2;
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "VERSION=1.0.0", "BEGIN", "PDLTYPE=PDL[PCLXL]:VERSION[1.0.0]", "JOBTYPE=PRINT",
                           "STOREDJOBTYPE=IMMEDIATE", "JOBCOPIES=1", "PAGECOPIES=1", "DUPLEXTYPE=SIMPLEX", "NUP=1",
                           "POSTER=1", "BOOKLETTYPE=TYPE[NOBOOKLET]", "PAGEORDER=1TON", "SLIPSHEET=NOSLIPSHEET",
                           "TONERSAVE=OFF", "PHYSICALPAGES=1", "LOGICALPAGES=2", "PAGEINFOBEGIN",
                           "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[1]",
                           "PAGEINFO=SIZE[210.0X297.0]:MODE[EMPTY]:INTRAY[5]", "PAGEINFOEND", "END"}));
}

TEST_F(TolmCommentTest, PageFields) {
    // Tray and size are translated, not copied: trays 2 and 261 both print as INTRAY[3], a 2970 by
    // 2100 page still prints its short side first, and paper 262 puts an asterisk before the size.
    // COLORS shows the count only with counting on, otherwise 0, and a monochrome page has no
    // COLORS item.
    struct Case {
        const char* what;
        DWORD colorMode; // jobInfo: 0 automatic, 1 black and white, 2 colour
        DWORD pageColor; // pageCtrl's page colour mode under automatic colour
        DWORD counting;  // few-colour counting
        WORD colors;
        SHORT tray;
        WORD paperId, width, length;
        const char* line;
    } cases[] = {
        {"colour job", 2, 0, 0, 3, 2, 9, 2100, 2970, "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[3]"},
        {"colour counted", 2, 0, 1, 3, 261, 9, 2970, 2100,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[3]:INTRAY[3]"},
        {"black and white", 1, 0, 1, 3, 7, 9, 2100, 2970, "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]"},
        {"automatic, colour page", 0, 2, 0, 0, 265, 9, 2100, 2970,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[201]"},
        {"automatic, grey page", 0, 1, 0, 0, 267, 9, 2100, 2970,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[203]"},
        {"user-defined paper", 1, 0, 0, 0, 99, 262, 1005, 1480,
         "PAGEINFO=SIZE[*100.5X148.0]:MODE[MONOCHROME]:INTRAY[32768]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pages add up in the list, so each row starts with a new one; otherwise Matching would
        // also return the lines of earlier rows.
        tolmcmnt_endTOLMComment(pdev_);
        ASSERT_EQ(tolmcmnt_initTOLMComment(pdev_), 0);
        pdev_->jobInfo.colorMode = c.colorMode;
        pdev_->jobInfo.fewColorCounting = c.counting;
        pdev_->pageCtrl.pageColorMode = c.pageColor;
        pdev_->pageCtrl.fewColorCount = (SHORT)c.colors;
        Page(c.tray, c.width, c.length, c.paperId);
        EXPECT_EQ(Matching("PAGEINFO="), (std::vector<std::string>{c.line}));
    }
}

TEST_F(TolmCommentTest, JobItemsFollowTheJobState) {
    // Three copies go to JOBCOPIES when collated and to PAGECOPIES when not, and driver collation
    // leaves both at 1. A sample print counts as job copies even without collation. A poster of 3
    // columns and 2 rows prints 6. Delayed sending on the fax device wins over job type 1, which
    // alone would print SECURITY.
    struct Case {
        const char* what;
        void (*edit)(PDEV*);
        std::vector<std::string> lines; // the lines of these items, in order
    } cases[] = {
        {"collated copies", [](PDEV* p) { p->jobInfo.copies = 3, p->jobInfo.collate = 1; },
         {"JOBCOPIES=3", "PAGECOPIES=1"}},
        {"uncollated copies", [](PDEV* p) { p->jobInfo.copies = 3; }, {"JOBCOPIES=1", "PAGECOPIES=3"}},
        {"sample print", [](PDEV* p) { p->jobInfo.copies = 2, p->jobInfo.jobTypeCode = 2; },
         {"STOREDJOBTYPE=PROOF", "JOBCOPIES=2", "PAGECOPIES=1"}},
        {"driver collation", [](PDEV* p) { p->jobInfo.copies = 4, p->jobInfo.collate = 1, p->jobInfo.driverCollation = 1; },
         {"JOBCOPIES=1", "PAGECOPIES=1"}},
        {"long-edge duplex", [](PDEV* p) { p->layoutInfo.duplex = 2; }, {"DUPLEXTYPE=DUPLEX"}},
        {"short-edge duplex", [](PDEV* p) { p->layoutInfo.duplex = 1; }, {"DUPLEXTYPE=TUMBLE"}},
        {"booklet of sub-booklets",
         [](PDEV* p) { p->jobInfo.booklet = 1, p->jobInfo.bookletKind = 1, p->jobInfo.subBookletSheets = 15; },
         {"DUPLEXTYPE=TUMBLE", "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[15]"}},
        {"poster", [](PDEV* p) { p->jobInfo.poster = 1, p->jobInfo.posterColumns = 3, p->jobInfo.posterRows = 2; },
         {"POSTER=6"}},
        {"secure, reversed, slip sheets, toner save",
         [](PDEV* p) {
             p->jobInfo.jobTypeCode = 1, p->jobInfo.reverseOrder = 1, p->jobInfo.slipSheetCode = 2,
             p->jobInfo.tonerSave = 1;
         },
         {"STOREDJOBTYPE=SECURITY", "PAGEORDER=NTO1", "SLIPSHEET=COPY", "TONERSAVE=ON"}},
        {"mailbox", [](PDEV* p) { p->jobInfo.jobTypeCode = 3; }, {"STOREDJOBTYPE=PERSONALBOX"}},
        {"fax job", [](PDEV* p) { p->jobInfo.jobTypeCode = 4, p->fax.faxDevice = 1; }, {"JOBTYPE=TELVANE"}},
        {"print job on the fax device", [](PDEV* p) { p->fax.faxDevice = 1; }, {"JOBTYPE=PRINT"}},
        {"delayed fax", [](PDEV* p) { p->fax.faxDevice = 1, p->fax.delayedSend = 1, p->jobInfo.jobTypeCode = 1; },
         {"STOREDJOBTYPE=DELAY"}},
        {"form registration", [](PDEV* p) { p->jobInfo.formRegistration = 1; }, {"JOBTYPE=FORMREGISTRATION"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edits would pile up on a shared PDEV, so each row gets its own.
        PDEV* p = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(tolmcmnt_initTOLMComment(p), 0);
        p->jobInfo.pdlVersion = 0x2000000;
        p->jobInfo.copies = 1;
        p->layoutInfo.nupCount = 1;
        c.edit(p);
        // Lines reads pdev_, so the row's PDEV takes its place for one call and is swapped back
        // for TearDown.
        std::swap(p, pdev_);
        std::vector<std::string> all = Lines();
        std::swap(p, pdev_);
        tolmcmnt_endTOLMComment(p);
        std::vector<std::string> found;
        // A missing line makes `found` shorter and a repeated one makes it longer, so equality
        // means that each wanted line occurs exactly once.
        for (const std::string& want : c.lines)
            for (const std::string& line : all)
                if (line == want) found.push_back(line);
        EXPECT_EQ(found, c.lines);
    }
}

TEST_F(TolmCommentTest, AFormRegistrationJobKeepsItsFirstPage) {
    pdev_->jobInfo.formRegistration = 1;
    Page(1);
    Page(2);
    Page(3);
    // The two later calls of Page succeed but add nothing, and the physical count follows the kept
    // page.
    EXPECT_EQ(Matching("PAGEINFO=").size(), 1u);
    EXPECT_EQ(Matching("PHYSICALPAGES="), (std::vector<std::string>{"PHYSICALPAGES=1"}));
}

TEST_F(TolmCommentTest, ManyPagesGoOutInPieces) {
    for (int i = 0; i < 100; ++i) Page(1);
    pdev_->pageCtrl.logicalPages = 100;
    std::vector<std::string> lines = Lines();
    // This reads the comment a second time: after a complete read, the next one starts from the
    // beginning.
    EXPECT_EQ(Matching("PAGEINFO=").size(), 100u);
    EXPECT_EQ(lines.back(), "END");
}

TEST_F(TolmCommentTest, MissingPdevOrList) {
    char piece[IJ_PIECE_BYTES];
    int more = 0;
    EXPECT_EQ(tolmcmnt_initTOLMComment(nullptr), -1);
    EXPECT_EQ(tolmcmnt_getTOLMComment(nullptr, piece, &more), -1);
    EXPECT_EQ(tolmcmnt_getTOLMComment(pdev_, nullptr, &more), -1);
    EXPECT_EQ(tolmcmnt_getTOLMComment(pdev_, piece, nullptr), -1);
    // Ending the list clears the pointer, which is how the calls below notice that there is
    // nothing to work on.
    tolmcmnt_endTOLMComment(pdev_);
    EXPECT_EQ(pdev_->jobInfoList, nullptr);
    EXPECT_EQ(tolmcmnt_setPageInfo(pdev_), -1);
    EXPECT_EQ(tolmcmnt_getTOLMComment(pdev_, piece, &more), -1);
    tolmcmnt_setJobInfo(pdev_); // nothing to fill
    tolmcmnt_setJobInfo(nullptr);
    tolmcmnt_endTOLMComment(nullptr);
}

} // namespace
