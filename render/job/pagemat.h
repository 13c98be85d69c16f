// Page layout geometry: the page transform (trvxform) that places every
// logical page on the physical sheet, computed from the job's layout record
// (units, application margins, binding shift, print-position adjustment,
// 180-degree turn, zoom, N-up cell, order and scale, position in the cell);
// the variants of that transform for crop marks, N-up frames and stamps on
// the sheet; the matrix utilities the poster and booklet layouts share; the
// output paper orientation and the paper rotation code of pageCtrl.
//
// It computes and returns matrices only: sending a transform to the device
// (or recording it in a stored page) is the page state machine's work.
//
// Matrices are row-vector affine transforms: a point (x, y) becomes
// (a·x + c·y + tx, b·x + d·y + ty) with {a, b, c, d, tx, ty} = {eM11, eM12,
// eM21, eM22, eDx, eDy}. The product A × B applies A first, then B. All
// arithmetic is real32, as the device's transform and the engine's floating
// objects are, in the order the layout is defined in, so that equal settings
// give bit-equal transforms.
//
// Results: 0 ok, -1 failure; the orientation and turn queries give their
// value. NULL arguments, a cell index of 32 or more, a side other than 0 or
// 1, a resolution not above 0, or a setting that would divide by zero (no
// cells, a page with no printable extent, zoom 0) give -1 and leave the
// output unchanged.
#pragma once

#include "win32.h"
#include "xl_gs.h"

struct PDEV;
struct JOBINFO;
struct LAYOUTINFO;

// Cells of a sheet side: a cell index is below this.
constexpr int PAGEMAT_MAX_CELLS = 32;

// The page and the sheet in device units, built from layoutInfo. "Page" is
// the logical page the application draws on (the input paper), taken in the
// page's orientation: for a landscape page widths and heights, origins and
// extents are exchanged and each is converted with the resolution of the
// axis it lies on. "Sheet" is the output paper in feed orientation.
// Printable areas: x0, y0 = the printable origin, x1 = x0 + printable width,
// y1 = y0 + printable height.
struct pageInfoStruct {
    FLOAT pageWidth, pageHeight;
    FLOAT pageX0, pageY1, pageX1, pageY0;
    FLOAT sheetWidth, sheetHeight;
    FLOAT sheetX0, sheetY1, sheetX1, sheetY0;
    BYTE rotate180Kind;    // 0 never, 1 landscape pages, 2 portrait pages, 3 always
    DWORD zoomOn;          // 1: the page is zoomed
    WORD zoom;             // per cent; 100 when zoom is off
    DWORD pageLandscape;   // 0 portrait, 1 landscape page
    DWORD nupLandscape;    // 1: the cells are laid out for a landscape sheet
    DWORD duplex;          // 0 simplex, 1 short-edge binding, 2 long-edge binding
    DWORD nupOrder;        // 0 to 6
    WORD nupCount;         // 1, 2, 4, 8, 16, 32
    DWORD halfSheetCells;  // 1: each cell is half the sheet's shape (N-up 2, 8, 32)
    WORD columns, rows;    // cells across and down
    DWORD cellsTurned;     // 1: pages are turned by 90 degrees into their cells
    DWORD bindingEdge;     // 0 none, 1 to 4
    FLOAT bindingFront;    // binding widths of the front and back sides
    FLOAT bindingBack;
    DWORD bindingShrinks;  // 1: the binding width narrows the area instead of moving it
    DWORD alignment;       // position of the page in its cell, 0 to 4 (4 centres)
    FLOAT marginLeft, marginRight, marginTop, marginBottom; // the page's margins, in portrait terms
    DWORD adjustKind;      // print-position adjustment: 0 none
    FLOAT adjustX, adjustY;
};

// A cell of the sheet with y measured from the top of the sheet.
struct PAGEAREA {
    FLOAT left, top, right, bottom;
};

// ---------------------------------------------------------------- units
// *out = value (tenths of a millimetre) x resolution / 254 with the
// horizontal resolution of layoutInfo when `horizontal` is 1, the vertical
// one otherwise. -1 and *out unchanged for NULL or a resolution not above 0.
int FLOATOBJ_set_dmm2device(const LAYOUTINFO* layoutInfo, FLOATOBJ* out, LONG value, int horizontal);
// The same value; 0.0 when it cannot be converted.
FLOAT f_dmm2dev(const LAYOUTINFO* layoutInfo, LONG value, int horizontal);
// The same value truncated toward zero; 0 when it cannot be converted.
LONG l_dmm2dev(const LAYOUTINFO* layoutInfo, LONG value, int horizontal);

// Floating objects are plain real32 values here.
FLOAT layout_FLOATOBJ_GetFloat(const FLOATOBJ* value);
FLOATOBJ layout_FLOATOBJ_GetFloatLong(LONG value);
// Copies the six values; -1 for NULL.
int layout_conv_matrix_trvxform(trvxform* out, const FLOATOBJ_XFORM* in);

// ---------------------------------------------------------------- matrix utilities
// The base (unit) matrix {1, 0, 0, 1, 0, 0}; -1 for NULL.
int SetUnitMatrix(trvxform* m);
int layout_setBaseMatrix(trvxform* m);
int pagemat_setBaseMatrix(trvxform* m);
// a ← a × b.
int comm_Matrix_Product(trvxform* a, const trvxform* b);
// out = a × b; out may be a or b.
int layout_concatMatrix(trvxform* out, const trvxform* a, const trvxform* b);
// out = translate(x, y) × turn(pageHeight) × m × turn(sheetHeight), where
// turn(h) is (x, y) → (x, h − y): drawing coordinates with y downward from
// (x, y) become sheet coordinates with y downward; m works in between with
// y upward.
int layout_culcDeviceMatrix(const trvxform* m, trvxform* out, FLOAT pageHeight, FLOAT x, FLOAT y,
                            FLOAT sheetHeight);

// 1 when the page is turned by 180 degrees: kind 1 with a landscape page,
// kind 2 with a portrait page, kind 3 always; else 0.
int isRotate180Original(DWORD kind, DWORD landscape);

// ---------------------------------------------------------------- layout
// Builds the page and sheet record from layoutInfo; -1 (the record zeroed)
// for NULL or a resolution not above 0.
int pagemat_setPageInfoStruct(pageInfoStruct* out, const LAYOUTINFO* layoutInfo);

// The layout matrix M of one page (cell and side counted from 1): margins,
// binding, adjustment, 180-degree turn, zoom, N-up cell and position in the
// cell, in the y-upward frame between the page's and the sheet's turn. When
// `area` is not NULL it receives the page's cell with y from the sheet's
// top. -1 (M and area unchanged) for NULL, cell or side below 1, no cells,
// a binding edge above 4, an alignment above 4, zoom on at 0 per cent, an
// N-up count of 0, or a page with no printable extent to scale by.
int comm_Page_Layout(trvxform* m, const pageInfoStruct* s, int cell, int side, PAGEAREA* area);

// The page transform of the page in `cell` (0 to 31) on `side` (0 front, 1
// back) of layoutInfo's sheet.
int pagemat_setPageMatrix_byLayoutInfo(trvxform* out, const LAYOUTINFO* layoutInfo, int cell, int side);
// The page transform of the current page: pageCtrl's cell index and side.
int pagemat_setPageMatrix_current(PDEV* pdev, trvxform* out);
// The rectangle {left, top, right, bottom} of `cell` (0 to 31) on the
// current side, sheet coordinates truncated toward zero.
int pagemat_setLogPageArea_current(PDEV* pdev, RECTL* out, int cell);

// Drawing on the whole output sheet, moved by (dx, dy) device units (crop
// marks of a poster sheet): the output paper laid out 1-up as the page, in
// the given orientation, with its printable origin as the margins. -1 too
// for a moved origin outside the paper record's range.
int pagemat_setPageMatrix_outputPaper(PDEV* pdev, trvxform* out, LONG dx, LONG dy, DWORD landscape);
// Drawing in sheet coordinates (N-up frame lines): the output paper as a
// portrait 1-up page without margins.
int pagemat_setPageMatrix_NupFrame(PDEV* pdev, trvxform* out);
// Drawing a stamp on the physical sheet at (dx, dy): as the output-paper
// matrix in one cell turned with the orientation, then turned by 180 degrees
// as the sheet is (booklet binding, the page's 180-degree turn).
int pagemat_setPageMatrix_phsycalStamppPaper(PDEV* pdev, trvxform* out, LONG dx, LONG dy, DWORD landscape);

// ---------------------------------------------------------------- paper direction
// The orientation of the output paper: 0 portrait, 1 landscape (1 for NULL).
DWORD pagemat_getOutputPaperOrient(PDEV* pdev);
DWORD _getOutputPaperOrient(const JOBINFO* jobInfo, const LAYOUTINFO* layoutInfo);

// The paper rotation code of pageCtrl (1 and 0: 0 degrees, 2: 180, 3: 90,
// 4: 270). A booklet or an N-up job sets it at the job start only: later
// calls leave *out as it is.
int _get_PaperDirection(const JOBINFO* jobInfo, const LAYOUTINFO* layoutInfo, DWORD* out, BOOL atJobStart);
