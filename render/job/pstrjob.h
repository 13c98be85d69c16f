// Poster layout: a page enlarged over columns x rows sheets. The page is laid
// out once on a virtual sheet as large as all the tiles' printable areas
// together; each tile's transform is that layout moved so that the tile's
// part of it falls on the real sheet's printable area.
#pragma once

#include "win32.h"
#include "xl_gs.h"

struct LAYOUTINFO;
struct PDEV;

// The tile layout of a poster page.
struct POSTERLAYOUTPARAM {
    trvxform base;     // the page on the virtual sheet
    FLOAT tileWidth;   // the real sheet's printable area, device units
    FLOAT tileHeight;
    SHORT columns, rows;
    INT acrossFirst;   // 1: tiles are numbered along x first
    SHORT xStart, xEnd, yEnd, xStep, yStart, yStep;
};

// Fills the tile layout from a copy of layoutInfo (its poster columns and
// rows, the output paper as one tile). -1 for NULL, fewer than one column or
// row, a virtual sheet beyond the paper record's range, or a base matrix
// that is not a multiple of a quarter turn.
int pstrJob_getLayoutParam(const LAYOUTINFO* layoutInfo, POSTERLAYOUTPARAM* out);

// The tile walk of the layout's base matrix: across first and the steps and
// ends of x and y. -1 for a base matrix that is not a multiple of a quarter
// turn.
int _pstrJob_getDirection(POSTERLAYOUTPARAM* param);

// The page transform of tile `tile` (0 to columns x rows - 1). -1 (out
// unchanged) for NULL, a tile beyond the grid or a walk that does not reach
// the tile's place.
int pstrJob_getPageXform(trvxform* out, const POSTERLAYOUTPARAM* param, int tile);

// ---------------------------------------------------------------- crop marks
// The crop-mark pen: width (px + py + 1) / 2, round joins and caps, a dash
// of 40 and 10 units at 600 dpi scaled with the job's resolution, no brush,
// ROP 240, RGB black.
int pstr_selectTonboPen(PDEV* pdev, LONG px, LONG py);

// Crop marks of a poster sheet, drawn in the sheet matrix the caller has set:
// at each corner of the printable area a 10 mm mark along each edge pointing
// inward, and a 10 mm mark at the middle of each edge. The printer object's
// transform comparison is off while they are drawn; the base transform, the
// comparison as it was and a page-state reset follow. -1 for a missing
// printer object, or after the state is restored when a write failed.
int pstrJob_drawPosterTonbo(PDEV* pdev);
