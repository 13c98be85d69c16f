// The job and page state machine's entry points: the job start's settings
// read, and no output.
#include "jobctrl.h"

#include "ddd_api.h"
#include "jobinfo.h"
#include "pdev.h"

#include <cstring>

namespace {

// Printer-information item 26: the device's capability flags.
constexpr int kCapabilityItem = 26;

} // namespace

// The job's settings as the application's DEVMODE gives them; an unknown
// value fails the job start.
int jobCtrl_Enable(PDEV* pdev, HANDLE printer) {
    if (!pdev || !printer) return -1;
    jobInfo_jobInfo_init(&pdev->jobInfo);
    jobInfo_layoutInfo_init(&pdev->layoutInfo);
    memset(&pdev->pageCtrl, 0, sizeof pdev->pageCtrl);
    pdev->jobInfo.printer = printer;
    DWORD capabilities = ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kCapabilityItem, 4, 0);
    DWORD version = _getPDLVersion(pdev, &pdev->jobDevmode, pdev->printerData);
    return jobInfo_jobInfo_initAtJobStart(&pdev->jobInfo, version, &pdev->jobDevmode, pdev->printerData, capabilities);
}

int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR) {
    if (!pdev) return -1;
    pdev->jobInfo.documentName[0] = 0;
    if (docName) {
        size_t n = 0;
        while (docName[n] && n + 1 < sizeof pdev->jobInfo.documentName / sizeof(WCHAR)) {
            pdev->jobInfo.documentName[n] = docName[n];
            ++n;
        }
        pdev->jobInfo.documentName[n] = 0;
    }
    return 0;
}

int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId) {
    if (!pdev) return -1;
    pdev->tolmJob.jobId = jobId;
    return 0;
}

int jobCtrl_isJobOpened(PDEV* pdev) {
    constexpr DWORD open = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT;
    return pdev && (pdev->pageCtrl.jobFlags & open) == open ? 1 : 0;
}

int jobCtrl_EndPage(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_EndDoc(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_Disable(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev) {
    if (!newPdev || !oldPdev) return -1;
    if ((oldPdev->pageCtrl.jobFlags & JOBFLAG_ABORTED) || (newPdev->pageCtrl.jobFlags & JOBFLAG_ABORTED) ||
        (newPdev->pageCtrl.jobFlags & JOBFLAG_LOGICAL_PAGE))
        return -1;
    newPdev->pageCtrl.jobFlags |= JOBFLAG_READ_PAPER;
    return 0;
}

void jobCtrl_privateEscape_init(PDEV* pdev) {
    if (pdev) memset(&pdev->privateEscape, 0, sizeof pdev->privateEscape);
}
