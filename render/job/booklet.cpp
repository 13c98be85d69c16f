// Booklet layout: sub-booklet partition, sheet sides, the page of each half
// side and the half-sheet transform.
#include "booklet.h"

#include "pagemat.h"

namespace {

// The range begins with a single-sided cover.
bool CoverApplies(WORD first, BOOL singleSidedCover) { return singleSidedCover && first == 0; }

} // namespace

// The remainder of sheets / count goes to the first booklets, so their lengths differ by at most
// one sheet. With 50 pages and 5 sheets per booklet, 13 sheets make booklets of 5, 4 and 4 sheets:
// pages 0 to 19, 20 to 35 and 36 to 49. Call it without a list first to learn how many entries the
// list needs.
int booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheetsPerBooklet, BOOKLETPARTITION* list) {
    if (sheetsPerBooklet == 0) return -1;
    const unsigned sheets = (unsigned(pages) + 3) / 4;
    const unsigned count = (sheets + sheetsPerBooklet - 1) / sheetsPerBooklet;
    if (!list) return int(count);
    unsigned next = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned own = sheets / count + (i < sheets % count ? 1 : 0);
        unsigned last = next + 4 * own - 1;
        // Only the final booklet can run past the job, by up to three pages. `pages - 1` cannot
        // wrap here, since 0 pages give a count of 0 and the loop is not entered.
        if (last > unsigned(pages) - 1) last = unsigned(pages) - 1;
        BOOKLETPARTITION& entry = list[reverse ? count - 1 - i : i];
        entry.firstPage = WORD(next);
        entry.lastPage = WORD(last);
        next = last + 1;
    }
    return 0;
}

int booklet_checkSession(WORD first, WORD last, WORD sheetsPerBooklet, BOOL singleSidedCover) {
    if (sheetsPerBooklet == 0 || last < first) return 2;
    long count = long(last) - first + 1;
    long capacity = 4L * sheetsPerBooklet;
    // The one-sided cover sheet holds two pages instead of four: 5 sheets are full at 18 pages,
    // not 20.
    if (CoverApplies(first, singleSidedCover)) capacity -= 2;
    return count >= capacity ? 1 : 2;
}

int booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL singleSidedCover) {
    if (last < first) return -1;
    // The cover's unprinted back is rounded up as two more pages, then taken off as one side:
    // pages 0 to 5 give (5 + 6) / 4 = 2 sheets, so 3 sides.
    if (CoverApplies(first, singleSidedCover)) return ((int(last) + 6) / 4) * 2 - 1;
    return ((int(last) - first + 4) / 4) * 2;
}

int booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, WORD half, BOOL outsideIn,
                           BOOL singleSidedCover) {
    if (half > 1) return -1;
    const int n = booklet_getNumOfPaperSurfaces(first, last, singleSidedCover);
    if (n < 1 || side >= n) return -1;
    const bool cover = CoverApplies(first, singleSidedCover);
    const int s = side;
    int page;
    if (outsideIn) {
        // The halves swap on every other side. A one-sided cover uses up one side number, so the
        // sides after it are shifted by one to start their sheet as a front.
        const int parity = (cover && s > 0 ? s + 1 : s) & 1;
        const bool x = ((parity != 0) != (binding == 1)) != (half == 1);
        // For pages 0 to 7 (4 sides), side 0 pairs 7 with 0 and side 1 pairs 6 with 1.
        page = x ? first + 2 * n - 1 - s : first + s;
    } else {
        const int parity = (cover && s == n - 1 ? s + 1 : s) & 1;
        const bool x = ((parity != 0) != (binding == 1)) != (half == 1);
        // For the same pages, side 0 pairs 3 with 4 and side 3 pairs 0 with 7.
        page = x ? first + n - s - 1 : first + n + s;
    }
    return page > last ? BOOKLET_BLANK_PAGE : page;
}

int booklet_getLayoutMatrics(trvxform* out, const BOOKLETHALFPARAM* p) {
    if (!out || !p || p->half > 1) return -1;
    pageInfoStruct s{};
    if (p->pageLandscape) {
        s.pageWidth = p->pageHeight;
        s.pageHeight = p->pageWidth;
        s.pageX0 = p->pageY0;
        s.pageY0 = p->pageX0;
        s.pageX1 = p->pageY1;
        s.pageY1 = p->pageX1;
    } else {
        s.pageWidth = p->pageWidth;
        s.pageHeight = p->pageHeight;
        s.pageX0 = p->pageX0;
        s.pageY0 = p->pageY0;
        s.pageX1 = p->pageX1;
        s.pageY1 = p->pageY1;
    }
    // The booklet sheet lies turned by 90 degrees: the output paper's
    // vertical printable range is split into the two halves.
    s.sheetWidth = p->sheetHeight;
    s.sheetHeight = p->sheetWidth;
    // The halves meet in the middle of the printable range, while the binding line below is taken
    // from the middle of the paper.
    const FLOAT middle = (p->sheetY0 + p->sheetY1) / 2;
    if (p->half == 0) {
        s.sheetX0 = p->sheetY0;
        s.sheetX1 = middle;
        s.bindingEdge = 2;
    } else {
        s.sheetX0 = middle;
        s.sheetX1 = p->sheetY1;
        s.bindingEdge = 1;
    }
    s.sheetY0 = p->sheetX0;
    s.sheetY1 = p->sheetX1;
    s.bindingFront = s.bindingBack = p->sheetHeight / 2 + p->gutter;
    s.bindingShrinks = p->bindingShrinks;
    s.rotate180Kind = BYTE(p->rotate180Kind);
    s.alignment = p->alignment;
    s.marginLeft = p->marginLeft;
    s.marginRight = p->marginRight;
    s.marginTop = p->marginTop;
    s.marginBottom = p->marginBottom;
    s.adjustKind = p->adjustKind;
    s.adjustX = p->adjustX;
    s.adjustY = p->adjustY;
    s.pageLandscape = p->pageLandscape;
    s.nupLandscape = p->nupLandscape;
    s.cellsTurned = p->nupLandscape != 0 ? 1 : 0;
    s.zoomOn = 0;
    s.zoom = 100;
    s.duplex = 0;
    s.nupCount = 1;
    s.columns = s.rows = 1;
    s.nupOrder = 0;
    s.halfSheetCells = 0;

    trvxform m;
    if (comm_Page_Layout(&m, &s, 1, 1, nullptr) != 0) return -1;
    if (p->turn) {
        // (x, y) → (width − x, height − y) of the turned sheet.
        const trvxform rotate180{-1, 0, 0, -1, s.sheetWidth, s.sheetHeight};
        if (comm_Matrix_Product(&m, &rotate180) != 0) return -1;
    }
    // (x, y) → (height − y, x): the turned sheet back upright.
    const trvxform landToPort{0, 1, -1, 0, s.sheetHeight, 0};
    if (comm_Matrix_Product(&m, &landToPort) != 0) return -1;
    // Built in a local so that `out` stays untouched if this last step fails.
    trvxform result;
    if (layout_culcDeviceMatrix(&m, &result, s.pageHeight, s.pageX0, s.pageY0, s.sheetWidth) != 0) return -1;
    *out = result;
    return 0;
}
