// Booklet layout: the split of a job's pages into sub-booklets, whether a
// sub-booklet is complete, the number of sheet sides a page range needs,
// which page goes on which half of which side, and the transform that puts a
// page on one half of a sheet side.
//
// Pages are counted from 0 within the job; a sheet carries four pages, two
// on each side. A single-sided cover (the first sheet comes from a tray that
// cannot print both sides) only changes the arithmetic of the range that
// starts at page 0.
#pragma once

#include "win32.h"
#include "xl_gs.h"

// Blank half of a sheet side: no page goes there.
constexpr int BOOKLET_BLANK_PAGE = -100;

// One sub-booklet: its first and last page.
struct BOOKLETPARTITION {
    WORD firstPage;
    WORD lastPage;
};

// Without `list`: the number of sub-booklets of at most `sheetsPerBooklet`
// sheets the `pages` pages need. With it: fills that many entries, the sheets
// spread evenly (the first ones one sheet more when they do not divide), and
// returns 0; with `reverse` the entries are written from the end of the list
// backwards. -1 for sheetsPerBooklet 0.
int booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheetsPerBooklet, BOOKLETPARTITION* list);

// 1 when pages first to last fill a sub-booklet of `sheetsPerBooklet` sheets
// (two pages fewer when the range begins with a single-sided cover), else 2;
// 2 as well for sheetsPerBooklet 0 or last before first.
int booklet_checkSession(WORD first, WORD last, WORD sheetsPerBooklet, BOOL singleSidedCover);

// The sheet sides pages first to last need; -1 when last is before first.
int booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL singleSidedCover);

// The page on `half` (0 first, 1 second) of side `side` (from 0) of the
// booklet of pages first to last, bound at `binding` (1 or 2); outside-in
// sides run from the cover inward, otherwise from the middle outward.
// BOOKLET_BLANK_PAGE for a page beyond last; -1 for last before first, a
// side beyond the range's sides or a half other than 0 or 1.
int booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, WORD half, BOOL outsideIn,
                           BOOL singleSidedCover);

// What one half of a booklet side is laid out from (device units unless
// said): the stored page's printable area in portrait form, the output
// paper and its printable area, margins, position and the booklet settings.
struct BOOKLETHALFPARAM {
    FLOAT pageWidth, pageHeight;
    FLOAT pageX0, pageY1, pageX1, pageY0;
    DWORD pageLandscape;
    FLOAT sheetWidth, sheetHeight;
    FLOAT sheetX0, sheetY1, sheetX1, sheetY0;
    DWORD nupLandscape;
    FLOAT marginLeft, marginRight, marginTop, marginBottom;
    DWORD alignment;        // 0 to 4, already mirrored for odd pages
    WORD resolutionX, resolutionY;
    FLOAT gutter;           // gutter between the halves, horizontal; 0 without one
    DWORD half;             // 0 the first half of the side, 1 the second
    DWORD turn;             // 1: the sheet is turned by 180 degrees (binding 2)
    DWORD rotate180Kind;
    DWORD bindingShrinks;
    DWORD adjustKind;
    FLOAT adjustX, adjustY;
};

// The page transform of one half of a booklet side. -1 (out unchanged) for
// NULL, a half other than 0 or 1, or a layout that cannot be computed.
int booklet_getLayoutMatrics(trvxform* out, const BOOKLETHALFPARAM* param);
