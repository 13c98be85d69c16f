// The job-information comment of the renderer's jobs: the PDEV's list is made
// when the job opens, gets one page record at every device page start and the
// job items at the job end, and goes out in pieces with the job-control
// trailer. Values come from the renderer's own job state (jobInfo,
// layoutInfo, pageCtrl, the fax record), not from the DEVMODE.
#pragma once

#include "win32.h"

struct PDEV;

// Creates the PDEV's list when it has none, with LF line ends. -1 for a NULL
// PDEV or when memory runs out.
int tolmcmnt_initTOLMComment(PDEV* pdev);
// Frees the list and clears the pointer.
void tolmcmnt_endTOLMComment(PDEV* pdev);
// A page record for the device page being started: paper size, colour mode,
// colours, input tray. A form-registration job keeps its first page's record
// only. -1 without PDEV or list, or when the record cannot be added.
int tolmcmnt_setPageInfo(PDEV* pdev);
// The job items, at the job end before the trailer; nothing without PDEV or list.
void tolmcmnt_setJobInfo(PDEV* pdev);
// The piece buffer's size: 513.
DWORD tolmcmnt_bufferSizeComment(void);
// The next piece of the comment into buffer (tolmcmnt_bufferSizeComment
// bytes): its bytes; *more is 1 while pieces remain. -1 without PDEV, list,
// buffer or more pointer, or when the writer fails.
int tolmcmnt_getTOLMComment(PDEV* pdev, LPSTR buffer, int* more);
