// The job and page state machine as the driver entry calls it. This version
// reads the job's settings at the job start and writes no output: the job
// stream itself (job header, lazy page start, page and job end) is not built
// here.
#pragma once

#include "win32.h"

struct PDEV;

// Results: 0 ok, -1 failure.
int jobCtrl_Enable(PDEV* pdev, HANDLE printer);
int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR outputFile);
int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId);
// 1 once the job's header is out, else 0.
int jobCtrl_isJobOpened(PDEV* pdev);
int jobCtrl_EndPage(PDEV* pdev);
int jobCtrl_EndDoc(PDEV* pdev);
int jobCtrl_Disable(PDEV* pdev);
// Takes over the job state of `oldPdev` after DrvResetPDEV moved its job.
int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev);
// Resets the state of the application private escapes.
void jobCtrl_privateEscape_init(PDEV* pdev);
