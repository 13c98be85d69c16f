// Whether a sheet can be printed on both sides: from the input tray it is fed
// from, the paper, the bypass tray's paper type and the output tray, as the
// device description says. A tray or paper type the description does not
// describe, or describes without duplex information, allows it: only a
// record that says no refuses.
//
// The judgements are 1 (possible) and 0 (not possible); a NULL PDEV gives 0.
#pragma once

#include "win32.h"

struct PDEV;
struct PAPERINFO;

// Input tray ids with rules of their own.
constexpr WORD QUERYDUP_TRAY_AUTO = 7;   // automatic selection: only the paper decides
constexpr WORD QUERYDUP_TRAY_BYPASS = 4; // the bypass tray: the paper and its paper type decide too

// 1 when `outputPaper` (NULL: a paper without restriction) fed from input
// tray `tray` can be printed on both sides and the job's output tray (DDM
// 266) takes such sheets.
int queryDup_isEnableDuplex(PDEV* pdev, const PAPERINFO* outputPaper, WORD tray);

// The single judgements, each 1 unless the device description's record says
// no; id 0 (no tray, no paper type) allows.
int _queryDup_isEnableDuplex_InputTray(PDEV* pdev, WORD tray);
int _queryDup_isEnableDuplex_OutputTray(PDEV* pdev, WORD tray);
int _queryDup_isEnableDuplex_PaperType(PDEV* pdev, WORD paperType);
