// The job and page state machine: the job opened at the document start,
// its header sent before the first page that draws, logical pages placed on
// physical pages, duplex sheets counted, blank sheets inserted, the job
// ended or aborted. All page state lives in the PDEV's pageCtrl.
//
// Results: 0 ok, -1 (or another nonzero value) failure. Any failure inside
// a page start, page end, document information or job start aborts the
// job: its output is discarded and every later step is refused, while the
// engine still sees the document end normally.
#pragma once

#include "jobstate.h"
#include "win32.h"

struct PDEV;

// Job enable at the document start: jobInfo read from the job DEVMODE,
// layoutInfo and pageCtrl zeroed, the job data store created; -1 for a
// value the job cannot be printed with.
int jobCtrl_Enable(PDEV* pdev, HANDLE printer);
// Job start: the job's objects created and its output opened. 0 even when
// that fails: the job is then aborted.
int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR outputFile);
int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId);
// At every drawing call: starts the page when none is open. -1 when the job
// is aborted or not open; 0 without doing anything while a stamp is drawn.
int jobCtrl_informStartDDI(PDEV* pdev);
// Header when due, physical and logical page start.
int jobCtrl_StartPage(PDEV* pdev);
// The job header and the first-page read of the job's settings.
int jobCtrl_SetDocInfo(PDEV* pdev);
// Ends the logical page (at DrvSendPage).
int jobCtrl_EndPage(PDEV* pdev);
// Ends the open pages, writes the job footer and closes the output.
int jobCtrl_EndDoc(PDEV* pdev);
// Aborts: the output discarded, the job's objects freed.
int jobCtrl_AbortDoc(PDEV* pdev);
// Frees the job data store and the job's objects.
int jobCtrl_Disable(PDEV* pdev);
// Takes over the job after DrvResetPDEV carried it (the paper is read again
// at the next page start); -1 when either job is aborted or the new PDEV has
// a logical page open.
int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev);
// 1 once the job is open and its header out (job flags 1 and 2), else 0.
int jobCtrl_isJobOpened(PDEV* pdev);
// Resets the printer object's cached state (with jobLevel, as a job start).
int jobCtrl_initCGS(PDEV* pdev, BOOL jobLevel);
// Stamp and header/footer drawing by the user-interface library.
int jobCtrl_setStampDrawMode(PDEV* pdev, BOOL stampOn, BOOL headerOn);
// The fax recipients of the job (a fax address blob) received by escape:
// on a fax device a checked copy (global memory, freed with the job's
// resources) replaces the PDEV's recipients and destination count. 0 done,
// and 0 with nothing done on a device that is not a fax device; -1 without
// a PDEV, size or blob, for a blob that is not a whole fax address blob of
// `size` bytes, or when memory runs out (the recipients then stay).
int jobCtrl_setFaxInfo(PDEV* pdev, DWORD size, const BYTE* blob);
