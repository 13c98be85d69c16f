// The page-control record's counters.
#include "pagectrl.h"

#include "pdev.h"

#include <cstring>

void _pageCtrl_init(PDEV* pdev) {
    if (pdev) memset(&pdev->pageCtrl, 0, sizeof pdev->pageCtrl);
}

int _pageCtrl_initAtJobStart(PDEV* pdev) {
    if (!pdev) return -1;
    PAGECTRL& pc = pdev->pageCtrl;
    pc.paperSheets = pc.physicalPages = pc.logicalPages = pc.cellIndex = pc.side = 0;
    pc.fewColorCount = 0;
    pc.printedSheet = 1;
    return 0;
}

// The cell index is not reset here: after a result of 1, _pageCtrl_nextPage_Physical must run
// before the next logical page. The pointer must not be NULL.
int _pageCtrl_nextPage_Logical(PDEV* pdev) {
    PAGECTRL& pc = pdev->pageCtrl;
    ++pc.logicalPages;
    ++pc.cellIndex;
    pc.fewColorCount = 0;
    // An N-up count of 0 is taken as one cell, so each logical page fills the side.
    WORD cells = pdev->jobInfo.nupCount ? pdev->jobInfo.nupCount : 1;
    return pc.cellIndex >= cells ? 1 : 0;
}

void _pageCtrl_nextPage_Physical(PDEV* pdev, BOOL countSheet) {
    PAGECTRL& pc = pdev->pageCtrl;
    ++pc.physicalPages;
    ++pc.side;
    pc.cellIndex = 0;
    // With two sides, the side goes 0, 1, 0 and every second call counts a sheet.
    WORD sides = pdev->jobInfo.sidesPerSheet > 1 ? 2 : 1;
    if (pc.side >= sides) {
        ++pc.paperSheets;
        pc.side = 0;
    }
    if (countSheet) ++pc.printedSheet;
}
