// The stored page modes of the job and page state machine: when the page
// store is opened, which pages go into it with what they keep for the
// replay, and in which order, with which transforms and trays they come out
// again. The store itself and the replay are joboutput's; the poster and
// booklet geometry is pstrjob's and booklet's.
#include "jobctrl.h"

#include "booklet.h"
#include "ctl2k.h"
#include "jobinfo.h"
#include "joboutput.h"
#include "pagemat.h"
#include "pdev.h"
#include "pstrjob.h"
#include "xl_page.h"
#include "xl_printer.h"

#include <algorithm>
#include <vector>

namespace {

// Why a page is stored: what its replay keeps of it.
constexpr DWORD kReasonsStoreAll = PAGESTORE_KEEP;
// PAGESTORE_KEEP is left out because the store of a single automatic-colour page ends with that
// page. _autoColor_start adds it through kReasonsStoreAll when the page must last until the job
// end.
constexpr DWORD kReasonsAutoColor = PAGESTORE_REC_STARTPAGE;
// The start page and the coordinate setting are recorded because
// _outputStoredPage_forPosterOnePartPage replaces exactly these two for every tile.
constexpr DWORD kReasonsPoster = PAGESTORE_KEEP | PAGESTORE_REC_STARTPAGE | PAGESTORE_REC_SETCOORDINATE;
// A booklet page may open a sheet side, close it or do both, so each of the four commands that
// _outputStoredPage_forBookletWithPage may replace has to be recorded.
constexpr DWORD kReasonsBooklet = PAGESTORE_KEEP | PAGESTORE_REC_STARTPAGE | PAGESTORE_REC_SHOWPAGE |
                                  PAGESTORE_REC_ENDPAGE | PAGESTORE_REC_SETCOORDINATE;
// Growth of the store's page list: one page at a time, or a whole job.
constexpr WORD kGrowthOnePage = 1;
constexpr WORD kGrowthJob = 80;
// Replays that keep the tray stored with the page.
constexpr WORD kStoredTray = 0xFFFF;
// Printer-information item 26: the device orders booklet pages itself.
constexpr DWORD kCapsBookletOrder = 0x400;

// The store can be open while no page is being recorded, as between two pages of a store-all job.
// Storing below asks for both bits.
bool StoreOpen(const PDEV* pdev) { return (pdev->pageCtrl.pageStoringWord & PAGESTORE_IN_USE) != 0; }
bool Storing(const PDEV* pdev) {
    constexpr DWORD storing = PAGESTORE_IN_USE | PAGESTORE_STORING;
    return (pdev->pageCtrl.pageStoringWord & storing) == storing;
}
bool HeaderOut(const PDEV* pdev) { return (pdev->pageCtrl.jobFlags & JOBFLAG_HEADER_SENT) != 0; }
// The cast drops the high bits, so the number is only unique while StorablePage holds. OpenStore
// and StoreCurrentPage check that first.
WORD CurrentPage(const PDEV* pdev) { return (WORD)pdev->pageCtrl.physicalPages; }
// The store numbers its pages in 16 bits: a page past that range would take
// the number of an earlier one.
bool StorablePage(const PDEV* pdev) { return pdev->pageCtrl.physicalPages < 0xFFFF; }
// The page the store expects next.
WORD NextStoredPage(const PDEV* pdev) {
    // A store opened at page 3 that holds 2 pages expects page 5. Right after opening, the count
    // is 0 and the answer is the opening page itself.
    return (WORD)(pdev->pageCtrl.firstStored + pdev->pageCtrl.storedCount);
}

// Opens the store at the current page.
int OpenStore(PDEV* pdev, WORD growth) {
    // The last page that can be stored is 0xFFFE; a count of 0xFFFF or more is refused.
    if (!StorablePage(pdev)) return -1;
    return jobOutput_pageStoring_init(pdev, CurrentPage(pdev), growth);
}

// Starts storing the current page with its colour mode, the job's
// few-colour settings and its paper.
int StoreCurrentPage(PDEV* pdev, DWORD reasons) {
    if (!StorablePage(pdev)) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    WORD page = CurrentPage(pdev);
    int result = jobOutput_pageStoring_start(pdev, page, pdev->pageCtrl.pageColorMode, reasons,
                                             (LONG)ji.fewColorCounting, (WORD)ji.fewColorLimit,
                                             (LONG)ji.fewColorMode);
    // The paper can only be attached to a page that is really being recorded, so the state is
    // tested here and not just the result of the start call. An error from that call is still
    // carried into the final result.
    if (!Storing(pdev)) return -1;
    // The paper and orientation are kept per page because layoutInfo may describe a later page by
    // the time of the replay. LayoutOfStoredPage reads them back.
    result |= jobOutput_pageStoring_setPaperInfo(pdev, &pdev->layoutInfo.inputPaper, pdev->layoutInfo.landscape,
                                                 page);
    return result ? -1 : 0;
}

// A copy of layoutInfo with the paper stored with `page`.
int LayoutOfStoredPage(PDEV* pdev, WORD page, LAYOUTINFO* out) {
    *out = pdev->layoutInfo;
    // Only the input paper and the orientation come from the store. Output paper, resolution,
    // alignment and everything else are those in layoutInfo at the time of the replay.
    return jobOutput_pageStoring_getPaperInfo(pdev, &out->inputPaper, &out->landscape, page);
}

// Only -1 counts as a failure here; any other value of Printer_PageInitialize becomes 0, so
// callers can OR the result into theirs.
int PageInitialize(PDEV* pdev) { return Printer_PageInitialize(pdev->printerObject) == -1 ? -1 : 0; }

// One page of a booklet side with the half-sheet transform of its half.
int ReplayBookletPage(PDEV* pdev, WORD page, DWORD flags, LONG otherPage, DWORD half, DWORD rightBinding,
                      WORD mediaSource) {
    LAYOUTINFO layout;
    if (LayoutOfStoredPage(pdev, page, &layout) != 0) return -1;
    BOOKLETHALFPARAM param;
    trvxform matrix;
    // The transform is built from the page's own stored paper, so pages of different sizes in one
    // booklet each get their own matrix. Both steps must succeed before anything is sent for this
    // half.
    if (_set_bookletParams(&param, &pdev->jobInfo, &layout, half, rightBinding, page) != 0 ||
        booklet_getLayoutMatrics(&matrix, &param) != 0)
        return -1;
    return jobOutput_output_aStoredPage_withOtherPageColor(pdev, page, flags, &matrix, otherPage,
                                                           (LONG)pdev->jobInfo.colorMode, mediaSource);
}

// The stored pages first to last split into sub-booklets of `sheets`
// sheets each, the first one two pages short when it starts with a
// single-sided cover; every page lies in exactly one range.
std::vector<BOOKLETPARTITION> SubBooklets(WORD first, WORD count, WORD sheets, bool cover) {
    std::vector<BOOKLETPARTITION> ranges;
    // One folded sheet carries four pages, two on each side.
    const DWORD capacity = 4u * sheets;
    // The sum is kept in 32 bits: a range that reaches the top of the 16-bit page numbers would
    // otherwise wrap and end the loop early.
    const DWORD end = (DWORD)first + count; // one past the last page
    DWORD start = first;
    // A single-sided cover leaves one sheet side unprinted, which costs two pages. This applies
    // only to the range that starts at page 0, the one that holds the cover.
    DWORD room = cover && first == 0 ? capacity - 2 : capacity;
    while (start < end) {
        // With 4 sheets, a single-sided cover and 20 pages from page 0, the capacity is 16 and the
        // first room is 14. The ranges are 0 to 13 and then 14 to 19, the last one cut at the end
        // of the job.
        DWORD last = std::min(start + room, end) - 1;
        ranges.push_back({(WORD)start, (WORD)last});
        start = last + 1;
        room = capacity;
    }
    return ranges;
}

} // namespace

// ---------------------------------------------------------------- poster
int _poster_start(PDEV* pdev) {
    if (!pdev) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    // A poster cannot be combined with a booklet or N-up, and a page still being recorded must be
    // stopped before another is started.
    if (ji.booklet || ji.nupCount != 1 || Storing(pdev)) return -1;
    int result = 0;
    // Without store-all each poster page gets a store of its own, which _poster_endPage closes
    // again. With store-all the first page opens the store and later pages join it.
    if (!ji.storeAll)
        result = OpenStore(pdev, kGrowthOnePage);
    else if (!StoreOpen(pdev))
        result = _storeAllPage_start(pdev);
    if (result != 0) return -1;
    return StoreCurrentPage(pdev, kReasonsPoster);
}

// This closes the whole store, so it fits a store that holds just this page. In a store-all job
// the tiles come from _outputStoredPage_allPage instead.
int _poster_endPage(PDEV* pdev) {
    if (!pdev || !pdev->jobInfo.poster || !Storing(pdev)) return -1;
    WORD page = CurrentPage(pdev);
    int result = jobOutput_pageStoring_stop(pdev, page);
    if (result == 0) result |= _outputStoredPage_forPosterWithPage(pdev, page);
    // The store is closed even when stopping or replaying the page failed, so no stored page is
    // left behind.
    result |= jobOutput_pageStoring_dispose(pdev);
    return result ? -1 : 0;
}

int _outputStoredPage_forPosterWithPage(PDEV* pdev, WORD page) {
    if (!pdev) return -1;
    LAYOUTINFO layout;
    POSTERLAYOUTPARAM param;
    if (LayoutOfStoredPage(pdev, page, &layout) != 0 || pstrJob_getLayoutParam(&layout, &param) != 0) return -1;
    int tiles = param.columns * param.rows;
    int result = 0;
    for (int i = 0; i < tiles && result == 0; ++i) {
        // A poster of 2 columns and 2 rows has tiles 0 to 3; in reverse order they come out as 3,
        // 2, 1, 0.
        int tile = pdev->jobInfo.reverseOrder ? tiles - 1 - i : i;
        trvxform matrix;
        if (pstrJob_getPageXform(&matrix, &param, tile) != 0) return -1;
        result |= _outputStoredPage_forPosterOnePartPage(pdev, page, &matrix);
    }
    // This also runs after a tile failed and ended the loop, and its own failure fails the page
    // too.
    result |= PageInitialize(pdev);
    return result ? -1 : 0;
}

int _outputStoredPage_forPosterOnePartPage(PDEV* pdev, WORD page, const trvxform* matrix) {
    if (!pdev || !matrix) return -1;
    // Each tile replays the complete page under its own start page and transform. The -1 says that
    // no other page shares the sheet, and the tray stays the one stored with the page.
    return jobOutput_output_aStoredPage_withOtherPageColor(
        pdev, page, CMDBLOCK_REPLACE_STARTPAGE | CMDBLOCK_REPLACE_SETCOORDINATE, matrix, -1,
        (LONG)pdev->jobInfo.colorMode, kStoredTray);
}

int _drawPosterTonbo(PDEV* pdev) {
    if (!pdev) return -1;
    trvxform sheet;
    // The coordinate system must be switched to the output paper before the marks are drawn; under
    // a tile's transform they would be scaled and shifted with the page content.
    if (pagemat_setPageMatrix_outputPaper(pdev, &sheet, 0, 0, pdev->layoutInfo.landscape) != 0 ||
        jobOutput_spoolout_setcoordinate(pdev, &sheet) != 0)
        return -1;
    return pstrJob_drawPosterTonbo(pdev);
}

// ---------------------------------------------------------------- booklet
int _booklet_startBook(PDEV* pdev) {
    // Each booklet needs a store of its own, so a store that is still open is refused.
    if (!pdev || StoreOpen(pdev)) return -1;
    int result = OpenStore(pdev, kGrowthJob);
    // 0 leaves the ordering of the sheets to the device, 1 makes the driver do it.
    // _outputStoredPage_forBookletWithPage combines this with reverseOrder.
    pdev->jobInfo.bookletPageOrder = (jobInfo_getCapabilityFlags(pdev) & kCapsBookletOrder) ? 0 : 1;
    return result ? -1 : 0;
}

int _booklet_startPage(PDEV* pdev) {
    // A gap or a repeated page is refused because the replay derives the page numbers from the
    // first page and the count alone.
    if (!pdev || !StoreOpen(pdev) || CurrentPage(pdev) != NextStoredPage(pdev)) return -1;
    return StoreCurrentPage(pdev, kReasonsBooklet);
}

int _booklet_endPage(PDEV* pdev) {
    if (!pdev || !Storing(pdev)) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    // Store-all jobs are refused here: their booklets are replayed together by
    // _storeAllPage_finish, and closing the store early would lose the pages.
    if (!ji.booklet || ji.poster || ji.nupCount != 1 || ji.storeAll) return -1;
    int result = jobOutput_pageStoring_stop(pdev, CurrentPage(pdev));
    // Only kind 2 is printed while the job is still running. For the other kinds the page just
    // stays in the store until _booklet_finishBook.
    if (result != 0 || ji.bookletKind != 2) return result ? -1 : 0;
    const PAGECTRL& pc = pdev->pageCtrl;
    WORD last = (WORD)(pc.firstStored + pc.storedCount - 1);
    // A result of 1 means that the stored pages fill a sub-booklet. The sheet count is raised to
    // at least 1, the same value the replay uses.
    if (booklet_checkSession(pc.firstStored, last, (WORD)std::max<SHORT>(ji.subBookletSheets, 1),
                             ji.singleSidedCover) == 1) {
        result |= _booklet_finishBook(pdev);
        // The store is closed whether or not the replay succeeded; _booklet_startBook refuses to
        // begin the next sub-booklet while it is open.
        result |= jobOutput_pageStoring_dispose(pdev);
    }
    return result ? -1 : 0;
}

int _booklet_finishBook(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    if (!ji.booklet || ji.poster || ji.nupCount != 1) return -1;
    // No open store means nothing is left to print, for example when the last page of a kind 2 job
    // completed its sub-booklet. That is a success.
    return StoreOpen(pdev) ? _outputStoredPage_forBooklet(pdev) : 0;
}

int _outputStoredPage_forBooklet(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    const WORD first = pdev->pageCtrl.firstStored, count = pdev->pageCtrl.storedCount;
    // An empty store has no last page: first + count - 1 would lie before the first page.
    if (count == 0) return 0;
    // A sub-booklet holds at least one sheet.
    const WORD sheets = (WORD)std::max<SHORT>(ji.subBookletSheets, 1);
    std::vector<BOOKLETPARTITION> ranges;
    // With store-all the store holds the pages of all sub-booklets and has to be split here.
    // Without it, kind 2 falls through to the single range below, since its store holds one
    // sub-booklet.
    if (ji.storeAll && ji.bookletKind == 2) {
        ranges = SubBooklets(first, count, sheets, ji.singleSidedCover != 0);
        // This turns only the order of the sub-booklets. The order of the sides within each one is
        // turned in _outputStoredPage_forBookletWithPage.
        if (ji.reverseOrder) std::reverse(ranges.begin(), ranges.end());
    } else if (ji.bookletKind == 1) {
        // The first call, without a list, returns the number of ranges; the second fills the list
        // and returns 0.
        int n = booklet_getBookletPartitionList(count, ji.reverseOrder, sheets, nullptr);
        if (n < 1) return -1;
        ranges.assign((size_t)n, BOOKLETPARTITION{0, 0});
        if (booklet_getBookletPartitionList(count, ji.reverseOrder, sheets, ranges.data()) != 0) return -1;
        // The list counts from 0, so every range is moved to the store's first page: with first
        // page 3, the range 0 to 15 becomes 3 to 18.
        for (BOOKLETPARTITION& r : ranges) {
            r.firstPage = (WORD)(r.firstPage + first);
            r.lastPage = (WORD)(r.lastPage + first);
        }
    } else {
        ranges.push_back({first, (WORD)(first + count - 1)});
    }
    // Every range is printed; a range that fails fails the booklet.
    int result = 0;
    for (const BOOKLETPARTITION& r : ranges) {
        if (r.lastPage < r.firstPage) return -1;
        result |= _outputStoredPage_forBookletWithPage(pdev, r.firstPage, r.lastPage);
    }
    return result ? -1 : 0;
}

int _outputStoredPage_forBookletWithPage(PDEV* pdev, WORD first, WORD last) {
    if (!pdev || !HeaderOut(pdev) || last < first) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    const LAYOUTINFO& li = pdev->layoutInfo;
    const BOOL cover = ji.singleSidedCover ? TRUE : FALSE;
    int sides = booklet_getNumOfPaperSurfaces(first, last, cover);
    if (sides < 1) return -1;
    const DWORD binding = li.bookletBinding;
    const DWORD rightBinding = binding == 2 ? 1 : 0;
    // True when exactly one of the two is set. Driver ordering gives outside-in, and reverse order
    // turns whichever order applies, so the two together cancel out.
    const BOOL outsideIn = (ji.bookletPageOrder != 0) != (ji.reverseOrder != 0) ? TRUE : FALSE;
    int result = 0;
    for (int s = 0; s < sides; ++s) {
        const int page[2] = {booklet_getLogicalPage(first, last, (WORD)s, binding, 0, outsideIn, cover),
                             booklet_getLogicalPage(first, last, (WORD)s, binding, 1, outsideIn, cover)};
        // -1 is an error and differs from BOOKLET_BLANK_PAGE, which is a valid answer for a half
        // without a page.
        if (page[0] == -1 || page[1] == -1) return -1;
        // The cover sheet's pages come from the cover tray.
        auto isCoverPage = [&](int p) { return p == 0 || (p == 1 && !cover); };
        // One cover page on either half sends the whole side to the cover tray. Page 1 counts only
        // when the cover is printed on both sides. The numbers are those of the whole job, so only
        // the booklet that holds page 0 can match.
        bool fromCover = ji.coverMode == 1 && (isCoverPage(page[0]) || isCoverPage(page[1]));
        WORD tray = fromCover ? (WORD)ji.coverTray : li.currentTray;
        WORD source = kStoredTray;
        if (fromCover) {
            BYTE arg = 0;
            // The replay takes the media source argument derived from the tray, while
            // _output_WhitePage takes the tray itself, so both values are kept. A byte argument
            // can never be mistaken for kStoredTray.
            if (_ctr2k_GetInputbinArg(pdev->mainDdd, pdev->companionDdd, tray, &arg) != 0) return -1;
            source = arg;
        }
        const bool blank[2] = {page[0] == BOOKLET_BLANK_PAGE, page[1] == BOOKLET_BLANK_PAGE};
        if (blank[0] && blank[1]) {
            if (!outsideIn) result |= _output_WhitePage(pdev, tray);
        } else if (blank[0] || blank[1]) {
            // The half that has a page. Being alone, this page must both open and close the side,
            // so all four commands are replaced.
            DWORD half = blank[0] ? 1 : 0;
            result |= ReplayBookletPage(pdev, (WORD)page[half], CMDBLOCK_REPLACE_STARTPAGE |
                                        CMDBLOCK_REPLACE_SHOWPAGE | CMDBLOCK_REPLACE_ENDPAGE |
                                        CMDBLOCK_REPLACE_SETCOORDINATE,
                                        BOOKLET_BLANK_PAGE, half, rightBinding, source);
        } else {
            // The higher page opens the side, the lower one closes it.
            DWORD high = page[1] > page[0] ? 1 : 0, low = 1 - high;
            // With pages 0 and 15 on one side, page 15 goes first and brings the start page; page
            // 0 follows on the same side with the show page and end page. Each has the transform
            // of its own half.
            result |= ReplayBookletPage(pdev, (WORD)page[high],
                                        CMDBLOCK_REPLACE_STARTPAGE | CMDBLOCK_REPLACE_SETCOORDINATE, page[low],
                                        high, rightBinding, source);
            result |= ReplayBookletPage(pdev, (WORD)page[low],
                                        CMDBLOCK_REPLACE_SHOWPAGE | CMDBLOCK_REPLACE_ENDPAGE |
                                            CMDBLOCK_REPLACE_SETCOORDINATE,
                                        page[high], low, rightBinding, source);
        }
    }
    result |= PageInitialize(pdev);
    return result ? -1 : 0;
}

int _set_bookletParams(BOOKLETHALFPARAM* out, const JOBINFO* jobInfo, const LAYOUTINFO* layout, DWORD side,
                       DWORD rightBinding, WORD page) {
    if (!out || !jobInfo || !layout) return -1;
    // h converts horizontal measures and v vertical ones, because the two resolutions may differ.
    auto h = [&](LONG v) { return f_dmm2dev(layout, v, 1); };
    auto v = [&](LONG value) { return f_dmm2dev(layout, value, 0); };
    const PAPERINFO& in = layout->inputPaper;
    const PAPERINFO& sheet = layout->outputPaper;
    BOOKLETHALFPARAM p{};
    // A paper's size and its printable area, portrait.
    auto place = [&](const PAPERINFO& paper, FLOAT* w, FLOAT* ht, FLOAT* x0, FLOAT* y0, FLOAT* x1, FLOAT* y1) {
        *w = h(paper.width);
        *ht = v(paper.length);
        *x0 = h(paper.offsetX);
        *y0 = v(paper.offsetY);
        *x1 = h(paper.offsetX + paper.printableWidth);
        *y1 = v(paper.offsetY + paper.printableLength);
    };
    // The sizes stay portrait even for a landscape page; the orientation is passed on separately
    // in pageLandscape.
    place(in, &p.pageWidth, &p.pageHeight, &p.pageX0, &p.pageY0, &p.pageX1, &p.pageY1);
    p.pageLandscape = layout->landscape;
    place(sheet, &p.sheetWidth, &p.sheetHeight, &p.sheetX0, &p.sheetY0, &p.sheetX1, &p.sheetY1);
    p.nupLandscape = layout->nupLandscape;
    p.marginLeft = h(in.leftMargin);
    p.marginRight = h(in.rightMargin);
    p.marginTop = v(in.topMargin);
    p.marginBottom = v(in.bottomMargin);
    // An odd page sits on the other half: its position is mirrored across
    // the fold.
    static const DWORD kMirroredPortrait[5] = {1, 0, 3, 2, 4};
    // In portrait the mirror swaps 0 with 1 and 2 with 3, in landscape 0 with 3 and 1 with 2.
    // Position 4 is its own mirror in both.
    static const DWORD kMirroredLandscape[5] = {3, 2, 1, 0, 4};
    // Any value above 4 is taken as 4, which also keeps the table index in range. With alignment
    // 2, page 4 keeps 2, while page 3 gets 3 in portrait and 1 in landscape. Pages count from 0,
    // so the first page is never mirrored.
    DWORD a = layout->alignment;
    if (a > 4)
        p.alignment = 4;
    else if (page % 2 == 0)
        p.alignment = a;
    else
        p.alignment = p.pageLandscape ? kMirroredLandscape[a] : kMirroredPortrait[a];
    p.resolutionX = (WORD)layout->resolutionX;
    p.resolutionY = (WORD)layout->resolutionY;
    p.gutter = layout->bookletGutter ? h(layout->bookletGutterWidth) : 0.0f;
    p.half = side;
    p.turn = rightBinding;
    p.rotate180Kind = layout->rotate180Kind;
    p.bindingShrinks = layout->bookletGutterNarrows;
    p.adjustKind = layout->adjustKind;
    p.adjustX = h(layout->adjustX);
    p.adjustY = v(layout->adjustY);
    *out = p;
    return 0;
}

// ---------------------------------------------------------------- automatic colour
int _autoColor_start(PDEV* pdev) {
    if (!pdev || Storing(pdev)) return -1;
    DWORD reasons = kReasonsAutoColor;
    int result = 0;
    if (pdev->jobInfo.storeAll) {
        // Only the first page of a store-all job opens the store; the pages after it are added to
        // the same one.
        if (!StoreOpen(pdev)) result = _storeAllPage_start(pdev);
        reasons |= kReasonsStoreAll;
    } else {
        result = OpenStore(pdev, kGrowthOnePage);
    }
    if (result != 0) return -1;
    return StoreCurrentPage(pdev, reasons);
}

int _autoColor_endPage(PDEV* pdev) {
    if (!pdev) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    // Only colour mode 0 or few-colour counting needs the page's content to settle its colour.
    // Posters and booklets end their stored pages through their own functions.
    if (ji.poster || ji.booklet || (ji.colorMode != 0 && !ji.fewColorCounting) || !Storing(pdev)) return -1;
    return jobOutput_flushCurrentPage_forColors(pdev);
}

// ---------------------------------------------------------------- store-all
int _storeAllPage_start(PDEV* pdev) {
    if (!pdev || Storing(pdev) || !pdev->jobInfo.storeAll) return -1;
    return OpenStore(pdev, kGrowthJob) ? -1 : 0;
}

int _storeAllPage_startPage(PDEV* pdev) {
    if (!pdev || pdev->jobInfo.poster || pdev->jobInfo.booklet) return -1;
    // The store is opened by the first page that needs it, so its first page number is that of
    // this page.
    if (!StoreOpen(pdev) && _storeAllPage_start(pdev) != 0) return -1;
    // The pages must follow each other without a gap: _outputStoredPage_allPage replays every
    // number from the first to the last.
    if (CurrentPage(pdev) != NextStoredPage(pdev)) return -1;
    return StoreCurrentPage(pdev, kReasonsStoreAll);
}

int _storeAllPage_endPage(PDEV* pdev) {
    if (!pdev) return -1;
    // The page is only closed here. Nothing is printed before _storeAllPage_finish.
    return jobOutput_pageStoring_stop(pdev, CurrentPage(pdev));
}

// The store is left open on return because _faxctrl_RepeatSendJob calls this once per destination
// and needs the same pages each time.
int _storeAllPage_finish(PDEV* pdev) {
    if (!pdev || !StoreOpen(pdev)) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    // Copies are repeated here only when the driver collates them; otherwise a single pass is
    // sent. A copy count of 0 or less counts as 1.
    const int copies = ji.driverCollation ? std::max<SHORT>(ji.copies, 1) : 1;
    // Every state of the replay is sent: the cached state is that of the
    // last page drawn.
    INT previous = Printer_SetCGSControl(pdev->printerObject, 0);
    int result = 0;
    for (int copy = 0; copy < copies; ++copy) {
        // Each copy starts on a front side.
        if (copy > 0 && _isNeed_InsertWhitePage(pdev, 1))
            result |= _output_WhitePage(pdev, pdev->layoutInfo.currentTray);
        // In reverse order the back cover leads and the blank cover closes.
        if (ji.reverseOrder) {
            // The pages follow the back cover at once in this order, so its back is requested too
            // and they can begin on a new sheet.
            if (ji.backCover) result |= _output_BackCover(pdev, TRUE);
        } else if (ji.coverMode == 2) {
            result |= _output_BlankCover(pdev);
        }
        // A failure does not end the loop: the remaining parts and copies are still attempted, and
        // the result is -1 at the end.
        result |= ji.booklet ? _booklet_finishBook(pdev) : _outputStoredPage_allPage(pdev);
        if (ji.reverseOrder) {
            if (ji.coverMode == 2) result |= _output_BlankCover(pdev);
        } else if (ji.backCover) {
            result |= _output_BackCover(pdev, FALSE);
        }
    }
    // Nothing returns between the two calls, so the caller's setting is restored after a failure
    // as well.
    Printer_SetCGSControl(pdev->printerObject, previous);
    return result ? -1 : 0;
}

int _outputStoredPage_allPage(PDEV* pdev) {
    if (!pdev) return -1;
    const JOBINFO& ji = pdev->jobInfo;
    const WORD first = pdev->pageCtrl.firstStored, count = pdev->pageCtrl.storedCount;
    int result = 0;
    for (WORD i = 0; i < count; ++i) {
        // With first page 0 and 5 stored pages, reverse order gives 4, 3, 2, 1, 0. For a poster
        // the tiles of each page are turned as well.
        WORD page = (WORD)(ji.reverseOrder ? first + count - 1 - i : first + i);
        if (ji.poster)
            result |= _outputStoredPage_forPosterWithPage(pdev, page);
        else
            result |= jobOutput_output_aStoredPage_withOtherPageColor(pdev, page, CMDBLOCK_REPLACE_STARTPAGE,
                                                                      nullptr, -1, (LONG)ji.colorMode, kStoredTray);
    }
    return result ? -1 : 0;
}

// ---------------------------------------------------------------- form registration
int _formRegister_finish(PDEV* pdev) {
    if (!pdev) return -1;
    int result = jobOutput_pageStoring_stop(pdev, CurrentPage(pdev));
    const bool toFile = pdev->jobInfo.noFormFile == 0;
    // When the output cannot be switched to the form file, nothing is replayed, so the form does
    // not end up in the job's own output.
    if (toFile && jobOutput_changeSpool_forFormRegister(pdev) != 0) return -1;
    result |= _outputStoredPage_forFormRegister(pdev);
    // Once the switch succeeded, it is ended even if the replay failed.
    if (toFile) result |= jobOutput_stopSpool_forFormRegister(pdev);
    return result ? -1 : 0;
}

int _outputStoredPage_forFormRegister(PDEV* pdev) {
    if (!pdev) return -1;
    // The form is a complete job of its own with header, one page, form end and footer, in that
    // order. Without the header nothing else is sent.
    if (_sendJobHeader(pdev, 0) != 0) return -1;
    // Only the first stored page is replayed: a form consists of one page.
    int result = jobOutput_output_aStoredPage_withOtherPageColor(pdev, pdev->pageCtrl.firstStored,
                                                                 CMDBLOCK_REPLACE_STARTPAGE, nullptr, -1,
                                                                 (LONG)pdev->jobInfo.colorMode, kStoredTray);
    result |= xl_formregister_end(pdev);
    result |= _sendJobFooter(pdev);
    return result ? -1 : 0;
}

// A job that never stored a page, or whose store is already closed, gets 0, so this can be called
// whatever the page mode was.
int _pageStoring_dispose(PDEV* pdev) {
    if (!pdev) return -1;
    return StoreOpen(pdev) ? jobOutput_pageStoring_dispose(pdev) : 0;
}
