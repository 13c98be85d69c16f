// The engine's path calls as PCL XL: stroke, fill, and fill and stroke meet
// in one portal that sets the clip, classifies the path (an ellipse, one
// rectangle or a general path), sets the line attributes and colours, and
// writes the shape. Geometric lines are painted under the engine's
// transform combined with the page transform, so that their width and
// dashes are in the application's units. Also the rectangle helpers the
// blits share.
//
// The page start and the page transform belong to the job, a layer above:
// the driver's entries hand them down in a GRAPH_JOBCALLS.
//
// Results: the entries answer as the engine expects, TRUE or FALSE with
// ERROR_INVALID_PARAMETER for bad arguments; the attribute and shape
// writers TRUE or FALSE at the first failed write.
#pragma once

#include "win32.h"

struct PDEV;
struct trvxform;

// Portal modes.
enum : int {
    GRAPH_MODE_STROKE = 1,
    GRAPH_MODE_FILL = 2,
    GRAPH_MODE_STROKEFILL = 3,
};

// What a drawing call needs of the job: starting the page lazily before
// anything is written, and setting the page transform (as the job sets it:
// on the page, or recorded in a stored page). Both 0 done, else failed.
struct GRAPH_JOBCALLS {
    int (*informStartDDI)(PDEV* pdev);
    int (*setCoordinate)(PDEV* pdev, const trvxform* xform);
};

// The three path calls. FALSE with ERROR_INVALID_PARAMETER without surface
// or path, for a stroke without line attributes, and for a geometric line
// without transform; FALSE for a PDEV that does not check out, a document
// that did not start, a page that cannot be started, an unknown fill mode
// and at the first failed write.
BOOL Graph_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                         LINEATTRS* plineattrs, MIX mix, const GRAPH_JOBCALLS* job);
BOOL Graph_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                       FLONG flOptions, const GRAPH_JOBCALLS* job);
BOOL Graph_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                FLONG flOptions, const GRAPH_JOBCALLS* job);

// The rectangle with left <= right and top <= bottom.
void Graph_vWinRect2DevRectLONG(RECTL* out, LONG left, LONG top, LONG right, LONG bottom);
// The same for 28.4 values; an edge of zero length grows by one unit to the
// right or the bottom.
void Graph_vWinRect2DevRectFX(RECTL* out, FIX left, FIX top, FIX right, FIX bottom);
