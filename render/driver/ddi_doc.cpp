// The document and page entries as the engine calls them: the DDI state
// bits, the page-time caches, and the calls into the job and page state
// machine, which starts a page only at the first drawing call.
#include "ddi_handlers.h"
#include "graph_clip.h"
#include "image_pending.h"
#include "jobctrl.h"
#include "pdev.h"
#include "pdev_util.h"
#include "xlfont.h"

BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev) return FALSE;
    pdev->ddiState |= DDI_IN_DOCUMENT;
    if (pdev->ddiState & DDI_JOB_CARRIED) return TRUE; // the job already runs in this PDEV
    int result = jobCtrl_Enable(pdev, pdev->printer);
    result |= jobCtrl_StartDoc(pdev, pwszDocName, nullptr);
    result |= jobCtrl_SetTolmInfo(pdev, dwJobId);
    pdev->ddiState &= ~DDI_STARTDOC_CLEARS;
    if (result != 0) {
        pdev->ddiState |= DDI_JOB_FAILED;
        return FALSE;
    }
    pdev->ddiState &= ~DDI_JOB_FAILED;
    return TRUE;
}

BOOL DDI_DrvStartPage(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev || (pdev->ddiState & DDI_JOB_FAILED)) return FALSE;
    if (pdev->ddiState & DDI_PAGE_STARTED) return TRUE;
    if (!jobCtrl_isJobOpened(pdev)) {
        xlfont_InitCache(pdev);
        pdev->ddiState |= DDI_FIRST_PAGE;
    }
    Graph_vInitClipCgs(pdev);
    pdev->ddiState |= DDI_PAGE_STARTED;
    pdev->ddiState &= ~DDI_JOB_CARRIED;
    return TRUE;
}

BOOL DDI_DrvSendPage(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev) return FALSE;
    int result = 0;
    if (pdev->pageCtrl.jobFlags & JOBFLAG_HEADER_SENT) result |= Image_OutputZafImage(pdev, 1);
    xlfont_DeleteCache(pdev);
    result |= jobCtrl_EndPage(pdev);
    pdev->ddiState &= ~DDI_PAGE_STARTED;
    return result == 0;
}

BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev) return FALSE;
    xlfont_DeleteCache(pdev);
    if (fl != ED_ABORTDOC) {
        if (pdev->ddiState & DDI_FIRST_PAGE) jobCtrl_EndDoc(pdev);
        jobCtrl_Disable(pdev);
    }
    pdev->ddiState &= ~DDI_ENDDOC_CLEARS;
    return TRUE;
}
