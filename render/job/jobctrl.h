// The job and page state machine as the driver entry calls it. This version
// reads the job's settings at the job start and writes no output: the job
// stream itself (job header, lazy page start, page and job end) is not built
// here.
#pragma once

#include "win32.h"

struct PDEV;

// Results: 0 ok, -1 failure.
// Zeroes jobInfo, layoutInfo and pageCtrl and reads jobInfo from the job
// DEVMODE; -1 for a value the job cannot be printed with.
int jobCtrl_Enable(PDEV* pdev, HANDLE printer);
int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR outputFile);
int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId);
// 1 once the job is open and its header out (job flags 1 and 2), else 0.
int jobCtrl_isJobOpened(PDEV* pdev);
int jobCtrl_EndPage(PDEV* pdev);
int jobCtrl_EndDoc(PDEV* pdev);
int jobCtrl_Disable(PDEV* pdev);
// Takes over the job state of `oldPdev` after DrvResetPDEV moved its job.
int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev);
// Resets the state of the application private escapes.
void jobCtrl_privateEscape_init(PDEV* pdev);
