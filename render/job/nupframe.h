// Frame lines around the N-up cells of a sheet side: a quarter-point black
// line just inside each used cell, drawn through the PCL XL writer in sheet
// coordinates (the page state machine sets the N-up frame matrix first) and
// followed by the base page transform and a reset of the printer object's
// page state, so that the next page starts from a known state.
//
// Results: 0 ok, -1 failure; the steps run on after a failed write and their
// results are combined. A missing printer object or a cell count outside
// 0-32 gives -1 without output.
#pragma once

#include "win32.h"

struct PDEV;

// The frame pen of one frame drawing.
struct NUPFRAMEPEN {
    INT cgsControl; // the printer object's transform comparison before the frame
    double widthX;  // line width in device units, across and down (a quarter point)
    double widthY;
    LONG halfX;     // half the line width, rounded up: the frame's inset from the cell's edges
    LONG halfY;
};

// Switches the transform comparison off (so the base transform is sent at
// the end), resets the clip to the page and works out the pen.
int frame_drawNupFrame_Init(PDEV* pdev, NUPFRAMEPEN* pen);
// Pen width, round joins and caps, a solid line, RGB colour space, no
// brush, ROP 240 and a black pen.
int frame_SelectFramePen(PDEV* pdev, const NUPFRAMEPEN* pen);
// One line from (x0, y0) to (x1, y1) as its own painted path.
int frame_drawFrameLine(PDEV* pdev, LONG x0, LONG y0, LONG x1, LONG y1);
// The base page transform, the comparison as it was, the page state reset.
int frame_drawNupFrame_Exit(PDEV* pdev, const NUPFRAMEPEN* pen);

// Frames cells 0 to count - 1 of the current side.
int nupFrame_drawNupFrame(PDEV* pdev, int count);
