// The job and page state machine's entry points: the job start's settings
// read, and no output.
#include "jobctrl.h"

#include "pdev.h"

#include <cstring>

int jobCtrl_Enable(PDEV* pdev, HANDLE printer) {
    if (!pdev || !printer) return -1;
    return 0;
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

int jobCtrl_isJobOpened(PDEV* pdev) { return pdev && (pdev->pageCtrl.jobFlags & 0x2) ? 1 : 0; }

int jobCtrl_EndPage(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_EndDoc(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_Disable(PDEV* pdev) { return pdev ? 0 : -1; }

int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev) { return newPdev && oldPdev ? 0 : -1; }

void jobCtrl_privateEscape_init(PDEV* pdev) {
    if (pdev) memset(&pdev->privateEscape, 0, sizeof pdev->privateEscape);
}
