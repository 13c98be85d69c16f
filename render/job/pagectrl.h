// The page-control record's counters: reset at job enable and at the job's
// first page, and advanced at every logical and physical page end.
#pragma once

#include "win32.h"

struct PDEV;

// Zeroes pageCtrl (job enable).
void _pageCtrl_init(PDEV* pdev);
// The counters of a new job at its first page: sheets, sides, pages and
// cells 0, the printed-sheet number 1; the job flags stay. -1 for NULL.
int _pageCtrl_initAtJobStart(PDEV* pdev);
// A logical page ended: logical pages and the cell index advance. 1 when
// the side is full (the cell index reached the N-up count), else 0.
int _pageCtrl_nextPage_Logical(PDEV* pdev);
// A physical page ended: physical pages and the side advance, the cell
// index restarts; a full sheet (the side reached the sides per sheet)
// counts a paper sheet. `countSheet` also counts the printed-sheet number.
void _pageCtrl_nextPage_Physical(PDEV* pdev, BOOL countSheet);
