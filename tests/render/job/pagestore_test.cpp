// Page storing: command blocks written into the page store and read back,
// stored pages replayed as operators with their blocks replaced, the colour
// of a replay, and stores that are damaged, truncated or run out of disk.
#include "jobctrl.h"
#include "jobdata.h"
#include "output_fixture.h"
#include "platctl.h"
#include "xl_gs.h"

#include <cstring>
#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

constexpr DWORD kPhysical = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE;

class PageStoreTest : public OutputTest {
protected:
    jobData* jd() { return pdev_->pJobData; }
    // What reached the spooler since the last call, the store left open
    // (reopening it would end the page store).
    std::string TakeKept() {
        EXPECT_EQ(jobData_spool_flush(jd()), 0);
        std::string all = ReadWinFile(capture_.c_str());
        std::string fresh = all.substr(kept_ < all.size() ? kept_ : all.size());
        kept_ = all.size();
        return fresh;
    }
    size_t kept_ = 0;
    xl::Stream TakeKeptOps() {
        xl::Stream s = xl::DecodeOps(TakeKept());
        EXPECT_TRUE(s.ok) << s.str();
        return s;
    }
    // Puts the store to use and starts storing page 0 with the reasons.
    void StartPage(DWORD reasons, DWORD colour = 1) {
        SetFlags(kPhysical);
        ASSERT_EQ(jobOutput_pageStoring_init(pdev_, 0, 1), 0);
        ASSERT_EQ(jobOutput_pageStoring_start(pdev_, 0, colour, reasons, 0, 0, 0), 0);
        ASSERT_EQ(pdev_->pageCtrl.pageStoringWord, 0x8001 | reasons);
    }
    void Raw(const std::string& s) { ASSERT_EQ(jobOutput_spool_write(pdev_, (DWORD)s.size(), s.data()), 0); }
    jobDataPageIndex Entry(WORD slot) {
        jobDataPageIndex e{};
        EXPECT_EQ(variableArray_getItem(&jd()->pageIndex, slot, &e), 0);
        return e;
    }
    void SetEntry(WORD slot, const jobDataPageIndex& e) {
        ASSERT_EQ(variableArray_setItem(&jd()->pageIndex, slot, &e), 0);
    }
    // Overwrites bytes of the page-store file.
    void Patch(LONG at, const std::string& bytes) {
        ASSERT_EQ(tempFile_seekSet(&jd()->pageStore, (DWORD)at), (int)at);
        ASSERT_EQ(tempFile_write(&jd()->pageStore, bytes.data(), (DWORD)bytes.size()), (int)bytes.size());
    }
    int Replay(DWORD flags, const trvxform* matrix = nullptr) {
        return jobOutput_output_aStoredPage_withOtherPageColor(pdev_, 0, flags, matrix, -1, 0, 0xFFFF);
    }
};

// Each block kind written between raw bytes and read back: the raw bytes up
// to the block, its header (little-endian on disk) and parameters, the rest.
TEST_F(PageStoreTest, BlocksWrittenAndReadBack) {
    std::string start(52, '\0'), matrix(24, '\0');
    for (size_t i = 0; i < start.size(); ++i) start[i] = (char)(i + 1);
    for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = (char)(0xA0 + i);
    struct Case {
        SHORT id;
        std::string params;
    } cases[] = {{CMDBLOCK_STARTPAGE, start}, {CMDBLOCK_SHOWPAGE, ""}, {CMDBLOCK_ENDPAGE, ""},
                 {CMDBLOCK_SETCOORDINATE, matrix}};
    SetFlags(kPhysical);
    ASSERT_EQ(jobOutput_pageStoring_init(pdev_, 0, 1), 0);
    WORD page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(jobOutput_pageStoring_start(pdev_, page, 1, 0x02, 0, 0, 0), 0);
        Raw("before");
        ASSERT_EQ(jobData_page_writeCmdBlock(jd(), c.id, (WORD)c.params.size(), c.params.data()), 0);
        Raw("after");
        ASSERT_EQ(jobData_page_writeCmdBlock(jd(), CMDBLOCK_ENDPAGE, 0, nullptr), 0);
        ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, page), 0);
        jobDataPageIndex e = Entry(page);
        EXPECT_EQ(e.firstCmdBlock, e.start + 6);
        // On disk: id, length, distance to the next block, little-endian.
        std::string header(8, '\0');
        ASSERT_EQ(tempFile_seekSet(&jd()->pageStore, (DWORD)e.firstCmdBlock), e.firstCmdBlock);
        ASSERT_EQ(tempFile_read(&jd()->pageStore, header.data(), 8), 8);
        LONG distance = 8 + (LONG)c.params.size() + 5;
        const std::string want{(char)c.id, 0, (char)c.params.size(), 0, (char)distance, 0, 0, 0};
        EXPECT_EQ(header, want);

        ASSERT_EQ(jobData_page_startToRead(jd(), page), 0);
        char buf[64] = {};
        EXPECT_EQ(jobData_page_readToNextCmdBlock(jd(), sizeof buf, buf), 6);
        EXPECT_EQ(std::string(buf, 6), "before");
        EXPECT_EQ(jobData_page_readToNextCmdBlock(jd(), sizeof buf, buf), 0) << "stops at the block";
        jobDataCmdBlockHeader h{};
        ASSERT_EQ(jobData_page_readCmdBlockHeader(jd(), &h), 0);
        EXPECT_EQ(h.id, c.id);
        EXPECT_EQ(h.length, c.params.size());
        EXPECT_EQ(h.distance, distance);
        std::string back(c.params.size(), '\0');
        EXPECT_EQ(jobData_page_readCmdBlockParam(jd(), (DWORD)back.size(), back.data()), 0);
        EXPECT_EQ(back, c.params);
        EXPECT_EQ(jobData_page_readToNextCmdBlock(jd(), sizeof buf, buf), 5);
        EXPECT_EQ(std::string(buf, 5), "after");
        ASSERT_EQ(jobData_page_readCmdBlockHeader(jd(), &h), 0);
        EXPECT_EQ(h.id, CMDBLOCK_ENDPAGE);
        EXPECT_EQ(h.distance, 0) << "the page's last block";
        EXPECT_EQ(jobData_page_readCmdBlockHeader(jd(), &h), CMDBLOCK_NO_MORE);
        EXPECT_EQ(jd()->cmdBlock.mode, 0) << "the reader is finished";
        ++page;
    }
    EXPECT_EQ(jobData_page_startToRead(jd(), page), -1) << "not stored";
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord, 0u);
}

// A poster page stored with its start of page, two transforms and its show
// page, replayed as a tile: the colour comment, a new BeginPage, the PushGS,
// each transform times the tile matrix and the page's own EndPage.
TEST_F(PageStoreTest, PosterTileReplayedAsOperators) {
    StartPage(0x26, 2);
    Printer_PageInitialize(pdev_->printerObject);
    const trvxform first{1, 0, 0, 1, 100, 200}, second{2, 0, 0, 2, 10, 20}, tile{1, 0, 0, 1, -50, -60};
    ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x02, 4, 2, nullptr), 0);
    ASSERT_EQ(jobOutput_redirect_setcoordinate(pdev_, &first), 0);
    ASSERT_EQ(jobOutput_redirect_setcoordinate(pdev_, &first), 0);
    ASSERT_EQ(jobOutput_redirect_setcoordinate(pdev_, &second), 0);
    ASSERT_EQ(jobOutput_redirect_showpage(pdev_), 0);
    ASSERT_EQ(jobOutput_redirect_endpage(pdev_), 0);
    ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, 0), 0);
    EXPECT_EQ(TakeKept(), "") << "nothing reached the printer while the page was stored";

    for (int tileNo = 0; tileNo < 2; ++tileNo) {
        SCOPED_TRACE(tileNo);
        ASSERT_EQ(Replay(0x9, &tile), 0);
        xl::Stream s = TakeKeptOps();
        std::vector<std::string> names = s.names();
        ASSERT_GE(names.size(), 4u) << s.str();
        EXPECT_EQ(names[0], "Comment");
        EXPECT_EQ(names[1], "BeginPage");
        EXPECT_EQ(names[2], "PushGS");
        EXPECT_EQ(names.back(), "EndPage");
        EXPECT_EQ(s.count("PopGS"), 0u) << "the show page is not recorded for a poster";
        EXPECT_EQ(s.count("BeginPage"), 1u);
        EXPECT_EQ(s.count("SetPageDefaultCTM"), 3u) << "every transform sent during a replay: " << s.str();
        const xl::Op* origin = s.find("SetPageOrigin", 0);
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(origin->get("PageOrigin").x(), 50);
        EXPECT_EQ(origin->get("PageOrigin").y(), 140);
    }
    // Without the show-page flag the stored blocks are only dropped.
    ASSERT_EQ(Replay(0x0, &tile), 0);
    xl::Stream s = TakeKeptOps();
    EXPECT_EQ(s.count("BeginPage") + s.count("SetPageDefaultCTM"), 0u) << s.str();
    EXPECT_EQ(Replay(0x0, nullptr), -1) << "a transform block needs the replay's matrix";
    TakeKept();
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}

// A booklet page (every event recorded) replayed under each set of replace
// flags: a block replaced becomes its operators, any other is dropped; the
// PushGS and PopGS framing the content are always there.
TEST_F(PageStoreTest, ReplaceFlags) {
    const FLOAT a4[2] = {210.0f, 297.0f};
    const trvxform xform{1, 0, 0, 1, 30, 40}, identity{1, 0, 0, 1, 0, 0};
    StartPage(0x3E, 1);
    ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 3, 81, a4), 0);
    ASSERT_EQ(jobOutput_redirect_setcoordinate(pdev_, &xform), 0);
    ASSERT_EQ(jobOutput_redirect_showpage(pdev_), 0);
    ASSERT_EQ(jobOutput_redirect_endpage(pdev_), 0);
    ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, 0), 0);
    EXPECT_EQ(TakeKept(), "");
    struct Case {
        DWORD flags;
        size_t beginPage, transforms, endPage;
    } cases[] = {{0xF, 1, 1, 1}, {0x9, 1, 1, 0}, {0xE, 0, 1, 1}, {0x1, 1, 0, 0}, {0x0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        ASSERT_EQ(Replay(c.flags, &identity), 0);
        xl::Stream s = TakeKeptOps();
        EXPECT_EQ(s.count("BeginPage"), c.beginPage) << s.str();
        EXPECT_EQ(s.count("SetPageDefaultCTM"), c.transforms);
        EXPECT_EQ(s.count("EndPage"), c.endPage);
        EXPECT_EQ(s.count("PushGS"), 1u);
        EXPECT_EQ(s.count("PopGS"), 1u);
        if (const xl::Op* begin = s.find("BeginPage")) {
            EXPECT_EQ(begin->get("CustomMediaSize").x(), 210);
            EXPECT_EQ(begin->get("CustomMediaSize").y(), 297);
            EXPECT_EQ(begin->get("CustomMediaSizeUnits").num(), 1);
            EXPECT_EQ(begin->get("MediaSource").num(), 3);
        }
    }
    // A new tray for the replay.
    ASSERT_EQ(jobOutput_output_aStoredPage_withOtherPageColor(pdev_, 0, 0x1, &identity, -1, 0, 5), 0);
    xl::Stream s = TakeKeptOps();
    const xl::Op* begin = s.find("BeginPage");
    ASSERT_NE(begin, nullptr) << s.str();
    EXPECT_EQ(begin->get("MediaSource").num(), 5);
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}

// In a form-registration job a recorded start of page leaves no block, only
// its PushGS.
TEST_F(PageStoreTest, FormRegistrationRecordsNoPageStart) {
    pdev_->jobInfo.formRegistration = 1;
    StartPage(0x04);
    ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 4, 2, nullptr), 0);
    ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, 0), 0);
    EXPECT_EQ(Entry(0).firstCmdBlock, -1);
    ASSERT_EQ(Replay(0x1), 0);
    const std::vector<std::string> want = {"PushGS"};
    EXPECT_EQ(TakeKeptOps().names(), want);
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}

// A page stored without command blocks replays as its raw bytes; replaying
// a page with itself as the other page fails.
TEST_F(PageStoreTest, PageWithoutBlocksReplaysRaw) {
    StartPage(0x02);
    const std::string raw(3000, 'r');
    Raw(raw);
    ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, 0), 0);
    EXPECT_EQ(TakeKept(), "");
    EXPECT_EQ(Replay(0xF), 0);
    EXPECT_EQ(TakeKept(), raw);
    EXPECT_EQ(jobOutput_output_aStoredPage_withOtherPageColor(pdev_, 0, 0x1, nullptr, 0, 0, 0xFFFF), -1);
    EXPECT_EQ(TakeKept(), "");
}

// The colour byte of a replay from the page and the other page on its side.
TEST_F(PageStoreTest, ColourOfAReplay) {
    SetFlags(kPhysical);
    ASSERT_EQ(jobOutput_pageStoring_init(pdev_, 0, 4), 0);
    for (WORD page = 0; page < 2; ++page) {
        ASSERT_EQ(jobOutput_pageStoring_start(pdev_, page, page == 0 ? 1 : 2, 0x02, 0, 0, 0), 0);
        ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, page), 0);
    }
    struct Case {
        LONG page, other, forced;
        BYTE byte;
        DWORD mode;
    } cases[] = {
        {-1, -1, 0, 1, 1}, {-1, -1, 1, 3, 1}, {0, -1, 0, 1, 1}, {1, -1, 0, 2, 2},
        {0, 1, 0, 2, 2},   {0, -100, 0, 1, 1}, {1, 0, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " with " << c.other << " forced " << c.forced);
        BYTE byte = 0;
        EXPECT_EQ(_get_margedColorModeArg(pdev_, &byte, c.page, c.other, c.forced), 0);
        EXPECT_EQ(byte, c.byte);
        EXPECT_EQ(pdev_->pageCtrl.pageColorMode, c.mode);
    }
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}

// A damaged or truncated store ends the replay with an error, never quietly
// and never by reading outside the page.
TEST_F(PageStoreTest, DamagedOrTruncatedStoreFails) {
    struct Case {
        const char* what;
        LONG patchAt; // from the first block; -1 none
        std::string bytes;
        LONG endCut;  // bytes cut off the page's end in its index entry
        LONG endGrow; // bytes the index entry's end lies beyond the file
    } cases[] = {
        {"unknown id", 0, std::string("\x09\x00", 2), 0, 0},
        {"length not matching its id", 2, std::string("\x10\x00", 2), 0, 0},
        {"parameters beyond the page", 2, std::string("\xFF\xFF", 2), 0, 0},
        {"link past the page end", 4, std::string("\x00\x00\x01\x00", 4), 0, 0},
        {"link into its own parameters", 4, std::string("\x09\x00\x00\x00", 4), 0, 0},
        {"negative link", 4, std::string("\xF0\xFF\xFF\xFF", 4), 0, 0},
        {"page cut inside the last header", -1, "", 4, 0},
        {"page cut inside the header chain", -1, "", 12, 0},
        {"index entry beyond the file", -1, "", 0, 100},
    };
    const trvxform xform{1, 0, 0, 1, 5, 5}, identity{1, 0, 0, 1, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartPage(0x3E);
        ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 4, 2, nullptr), 0);
        ASSERT_EQ(jobOutput_redirect_setcoordinate(pdev_, &xform), 0);
        Raw("content");
        ASSERT_EQ(jobOutput_redirect_showpage(pdev_), 0);
        ASSERT_EQ(jobOutput_redirect_endpage(pdev_), 0);
        ASSERT_EQ(jobOutput_pageStoring_stop(pdev_, 0), 0);
        jobDataPageIndex e = Entry(0);
        if (c.patchAt >= 0) Patch(e.firstCmdBlock + c.patchAt, c.bytes);
        e.end += c.endGrow - c.endCut;
        SetEntry(0, e);
        EXPECT_EQ(Replay(0x9, &identity), -1);
        TakeKept();
        EXPECT_EQ(jd()->cmdBlock.mode, 0) << "the reader is finished";
        EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
    }
}

// A disk that fills while a page is stored: the retry declined, the
// recording fails, the page cannot be replayed, and nothing crashes.
TEST_F(PageStoreTest, FullDiskDuringStoring) {
    StartPage(0x3E);
    ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 4, 2, nullptr), 0);
    plat_InjectFailure("WriteFile", ERROR_DISK_FULL, -1);
    plat_ScriptMessageBox(IDCANCEL);
    const std::string big(5000, 'x');
    EXPECT_EQ(jobOutput_spool_write(pdev_, (DWORD)big.size(), big.data()), -1);
    EXPECT_EQ(jobOutput_redirect_showpage(pdev_), -1);
    plat_ClearFaults();
    EXPECT_EQ(jobOutput_pageStoring_stop(pdev_, 0), -1);
    EXPECT_EQ(Replay(0x1), -1);
    EXPECT_EQ(TakeKept(), "");
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}

// Automatic colour: the page is stored until its colour is known, then sent
// on with the colour in its BeginPage; the rest goes straight out.
TEST_F(PageStoreTest, AutomaticColourFlush) {
    StartPage(0x04, 0);
    pdev_->pageCtrl.jobFlags |= JOBFLAG_LOGICAL_PAGE;
    ASSERT_EQ(jobOutput_redirect_startpage(pdev_, 0x01, 4, 2, nullptr), 0);
    EXPECT_EQ(jobOutput_informEndDDI(pdev_), 0);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord, 0x8005u) << "undecided: still stored";
    ASSERT_EQ(jobOutput_setColorModeToColor(pdev_), 0);
    EXPECT_EQ(jobOutput_informEndDDI(pdev_), 0);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord, 0u) << "flushed and the store ended";
    ASSERT_EQ(jobOutput_redirect_showpage(pdev_), 0);
    xl::Stream s = TakeKeptOps();
    const std::vector<std::string> want = {"Comment", "BeginPage", "PushGS", "EndPage"};
    EXPECT_EQ(s.names(), want) << s.str();
    const xl::Op* comment = s.find("Comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->get("CommentData").bytes, "VQPC=03");
    const xl::Op* begin = s.find("BeginPage");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->get("MediaSource").num(), 4);
}

TEST(ConcatTransform, RowVectorProduct) {
    const trvxform a{2, 0, 0, 3, 10, 20}, b{0, 1, -1, 0, 5, 7};
    trvxform out{};
    ASSERT_EQ(_concat_trvXform(&out, &a, &b), 0);
    // (x, y) -> (2x + 10, 3y + 20) -> (-(3y + 20) + 5, (2x + 10) + 7)
    const FLOAT want[6] = {0, 2, -3, 0, -15, 17};
    const FLOAT got[6] = {out.eM11, out.eM12, out.eM21, out.eM22, out.eDx, out.eDy};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(_concat_trvXform(nullptr, &a, &b), -1);
}

} // namespace

// The store numbers its pages in 16 bits: a stored job refuses the page
// that would take an earlier page's number, and nothing of it is stored.
TEST_F(PageStoreTest, APageBeyondTheStoresNumbersIsRefused) {
    SetFlags(kPhysical);
    pdev_->jobInfo.storeAll = 1;
    pdev_->pageCtrl.physicalPages = 0xFFFF;
    EXPECT_EQ(_storeAllPage_startPage(pdev_), -1);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord & PAGESTORE_STORING, 0u);
    pdev_->pageCtrl.physicalPages = 0x10000;
    EXPECT_EQ(_autoColor_start(pdev_), -1);
    EXPECT_EQ(pdev_->pageCtrl.pageStoringWord & PAGESTORE_STORING, 0u);
    pdev_->pageCtrl.physicalPages = 0xFFFE;
    ASSERT_EQ(_storeAllPage_startPage(pdev_), 0) << "the last number the store has";
    EXPECT_EQ(_storeAllPage_endPage(pdev_), 0);
    EXPECT_EQ(pdev_->pageCtrl.storedCount, 1u);
    EXPECT_EQ(jobOutput_pageStoring_dispose(pdev_), 0);
}
