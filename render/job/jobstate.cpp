// The page-state queries of the drawing layers.
#include "jobstate.h"

#include "pdev.h"

namespace {

// The job flags of an open physical page.
constexpr DWORD kPhysicalPageOpen = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE;
// Page colour modes.
constexpr DWORD kColorUndecided = 0;
constexpr DWORD kColorColour = 2;

} // namespace

int jobOutput_isFixedAutoColorMode(PDEV* pdev) {
    if (!pdev) return 1;
    // All three flags must be set together; a page missing even one of them counts as fixed.
    bool open = (pdev->pageCtrl.jobFlags & kPhysicalPageOpen) == kPhysicalPageOpen;
    return open && pdev->pageCtrl.pageColorMode == kColorUndecided ? 0 : 1;
}

int jobOutput_isFixedVagueAutoColor(PDEV* pdev) {
    // The query answers 1 for NULL, so this return also guards the dereference below.
    if (jobOutput_isFixedAutoColorMode(pdev)) return 0;
    return pdev->jobInfo.autoColorPerPage ? 0 : 1;
}

int jobOutput_setColorModeToColor(PDEV* pdev) {
    // A second call on the same page ends here with -1, since the first has already moved the mode
    // from 0 to 2.
    if (jobOutput_isFixedAutoColorMode(pdev)) return -1;
    pdev->pageCtrl.pageColorMode = kColorColour;
    return 0;
}

int jobCtrl_isStampDrawMode(PDEV* pdev) {
    return pdev && pdev->pageCtrl.stampDrawing && (pdev->jobInfo.stampPerSheet || pdev->jobInfo.stampPerPage) ? 1
                                                                                                                : 0;
}

int jobCtrl_isPhysicalStampMode(PDEV* pdev) {
    if (!pdev) return 0;
    bool hasStamp = pdev->jobInfo.stampPerSheet || pdev->jobInfo.stampPerPage;
    // This test comes before the header test, so a drawing without a per-sheet or per-page stamp
    // gives 0 even in header mode.
    if (pdev->pageCtrl.stampDrawing && !hasStamp) return 0;
    if (pdev->pageCtrl.headerMode) return 1;
    return pdev->pageCtrl.stampDrawing && pdev->jobInfo.stampPerSheet ? 1 : 0;
}

int jobCtrl_isStampTransparency(PDEV* pdev) {
    // The NULL check lies in jobCtrl_isStampDrawMode, which answers 0 before the job settings are
    // read.
    return jobCtrl_isStampDrawMode(pdev) ? (int)pdev->jobInfo.stampTransparent : 0;
}
