// The application margins of a paper for a full-scale job, as the document
// events append them to the DEVMODE at device-context creation and send them
// to the renderer at each page start.
#pragma once

#include "trv_records.h"
#include "win32.h"

// The margin of each side before any source answered.
#define APPMARGIN_DEFAULT 46

// The four margins of the DDD paper `paperId` in the order of AppMarginInfo
// (the third, fourth, first and second value of the store's record): with
// `useUserMargins` the user's own values when the user has some, else the
// printer-wide values of the paper, else the built-in default. Each output
// starts at APPMARGIN_DEFAULT. 0 when one source answered; -1 when none did
// (the outputs keep the default), when the printer's description cannot be
// opened or an argument is NULL.
int _getAppMarginByPaperID(HANDLE hPrinter, WORD paperId, BYTE useUserMargins, WORD margins[4]);
