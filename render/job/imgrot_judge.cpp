// The 180-degree image turn of a page for finishing and paper feed.
#include "imgrot_judge.h"

#include "ddma_access.h"
#include "pdev.h"

namespace {

// Which end of the sheet a judgement wants the top of the page at; 0 none.
enum : int { END_NONE = 0, END_FIRST = 1, END_SECOND = 2 };

// Edge codes of the staple and punch settings, by the end they want.
constexpr WORD kEdgeFirst[] = {257, 514};
constexpr WORD kEdgeSecond[] = {771, 1028};
constexpr WORD kEdgeByPaper = 1542; // the end depends on the paper
// The papers of kEdgeByPaper by the end they want; other papers leave the
// choice to the punch edge.
constexpr WORD kPapersSecond[] = {1, 9, 13, 258, 283};
constexpr WORD kPapersFirst[] = {3, 8, 12, 257, 282};

constexpr WORD kBypassTray = 4;

template <size_t N> bool In(const WORD (&list)[N], WORD value) {
    for (WORD v : list)
        if (v == value) return true;
    return false;
}

int EndOfEdge(WORD edge, WORD paperId) {
    if (In(kEdgeFirst, edge)) return END_FIRST;
    if (In(kEdgeSecond, edge)) return END_SECOND;
    if (edge == kEdgeByPaper) {
        if (In(kPapersSecond, paperId)) return END_SECOND;
        if (In(kPapersFirst, paperId)) return END_FIRST;
    }
    return END_NONE;
}

// The staple edge decides; without a staple end, the punch edge.
int _Judge_WithFinishing(const IMGROTREQUEST& r) {
    int end = EndOfEdge(r.stapleEdge, r.paper.paperId);
    return end != END_NONE ? end : EndOfEdge(r.punchEdge, r.paper.paperId);
}

int _Judge_PaperFeedOrient(PDEV* pdev, const IMGROTREQUEST& r) {
    switch (_ddd_getFeedableOrientation(pdev->mainDdd, pdev->companionDdd, r.tray, &r.paper)) {
    case 1: return END_FIRST;
    case 2: return END_SECOND;
    case IMGROT_FEED_EITHER:
        if (r.tray == kBypassTray) return r.feedValue == 1 ? END_SECOND : END_FIRST;
        return END_SECOND;
    default: return END_NONE;
    }
}

// Where the layout puts the top of the page: half-sheet cells (N-up 2 and 8,
// and a booklet's two pages) turn the page against the sheet.
int _Judge_WithLayout(const IMGROTREQUEST& r) {
    bool turnedCells = r.nupCount == 2 || r.nupCount == 8;
    if (turnedCells) return r.landscape ? END_FIRST : END_SECOND;
    return r.landscape ? END_SECOND : END_FIRST;
}

} // namespace

WORD _ddd_getFeedableOrientation(DFILE* main, DFILE* companion, WORD tray, const PAPERINFO* paper) {
    if (!main || !paper || tray == 0) return 0;
    DWORD_PTR value = tray; // a whole value buffer: the lookup reads 16 bits of it
    void* record = nullptr;
    if (ddma_GetDataX(DDD_LOAD_BRIEF, main, companion, DDM_DDD_INPUTTRAY, &value, nullptr, &record) != DDD_OK)
        return 0;
    WORD feed = 0;
    for (WORD n = 1; n != 0; ++n) {
        const WORD* id = nullptr;
        if (ddd_GetAcceptablePaperID(record, n, &id) != DDD_OK) break; // past the list, or unreadable
        if (*id == paper->paperId) {
            if (ddd_GetAcceptableFeedID(record, n, &feed) != DDD_OK) feed = 0;
            break;
        }
    }
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    return feed;
}

int JudgeImageRotation(PDEV* pdev, const IMGROTREQUEST* request) {
    if (!pdev || !request) return -1;
    int wanted = _Judge_WithFinishing(*request);
    if (wanted == END_NONE) wanted = _Judge_PaperFeedOrient(pdev, *request);
    if (wanted == END_NONE) return 0;
    return wanted != _Judge_WithLayout(*request) ? 1 : 0;
}
