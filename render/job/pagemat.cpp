// Page layout geometry: the page record, the layout matrix of a page with its
// N-up cell, the page transforms built from them, and the paper direction.
#include "pagemat.h"

#include "pdev.h" // with the job settings' records (jobInfo, layoutInfo)

#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int kHorizontal = 1;
constexpr int kVertical = 0;
constexpr WORD kNoZoom = 100;

// ---------------------------------------------------------------- matrices
void _trvxform_setBaseMatrix(trvxform* m) { *m = trvxform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }

trvxform Matrix(FLOAT a, FLOAT b, FLOAT c, FLOAT d, FLOAT tx, FLOAT ty) { return trvxform{a, b, c, d, tx, ty}; }

trvxform Translate(FLOAT tx, FLOAT ty) { return Matrix(1.0f, 0.0f, 0.0f, 1.0f, tx, ty); }

// a·b + c·d in real32: each product rounded, then the sum.
FLOAT _FLOATOJB_AxB_plus_CxD(FLOAT a, FLOAT b, FLOAT c, FLOAT d) {
    FLOAT ab = a * b;
    FLOAT cd = c * d;
    return ab + cd;
}

// out = a × b (a first, then b); out may be a or b.
void _trvxform_concatMatrix(trvxform* out, const trvxform* a, const trvxform* b) {
    trvxform r;
    r.eM11 = _FLOATOJB_AxB_plus_CxD(a->eM11, b->eM11, a->eM12, b->eM21);
    r.eM12 = _FLOATOJB_AxB_plus_CxD(a->eM11, b->eM12, a->eM12, b->eM22);
    r.eM21 = _FLOATOJB_AxB_plus_CxD(a->eM21, b->eM11, a->eM22, b->eM21);
    r.eM22 = _FLOATOJB_AxB_plus_CxD(a->eM21, b->eM12, a->eM22, b->eM22);
    r.eDx = _FLOATOJB_AxB_plus_CxD(a->eDx, b->eM11, a->eDy, b->eM21) + b->eDx;
    r.eDy = _FLOATOJB_AxB_plus_CxD(a->eDx, b->eM12, a->eDy, b->eM22) + b->eDy;
    *out = r;
}

// m ← m × b.
void Then(trvxform* m, const trvxform& b) { _trvxform_concatMatrix(m, m, &b); }

// m ← translate(dx, dy) × m: the move happens before m.
void _trvxform_shiftMatrix(trvxform* m, FLOAT dx, FLOAT dy) {
    m->eDx = m->eDx + _FLOATOJB_AxB_plus_CxD(m->eM11, dx, m->eM21, dy);
    m->eDy = m->eDy + _FLOATOJB_AxB_plus_CxD(m->eM12, dx, m->eM22, dy);
}

// m ← (x, y → x, −y) × m.
void _trvxform_upSideDownMatrix(trvxform* m) {
    m->eM21 = -m->eM21;
    m->eM22 = -m->eM22;
}

// The sheet's turn (x, y) → (x, sheetHeight − y).
void _setDeviceMatrix(trvxform* d, FLOAT sheetHeight) {
    _trvxform_setBaseMatrix(d);
    _trvxform_shiftMatrix(d, 0.0f, sheetHeight);
    _trvxform_upSideDownMatrix(d);
}

// out = translate(x, y) × turn(pageHeight) × m × turn(sheetHeight), built as
// the moves and turns applied in front of m × turn(sheetHeight).
void CulcDevice(const trvxform* m, trvxform* out, FLOAT pageHeight, FLOAT x, FLOAT y, FLOAT sheetHeight) {
    trvxform d, r;
    _setDeviceMatrix(&d, sheetHeight);
    _trvxform_concatMatrix(&r, m, &d);
    _trvxform_shiftMatrix(&r, 0.0f, pageHeight);
    _trvxform_upSideDownMatrix(&r);
    _trvxform_shiftMatrix(&r, x, y);
    *out = r;
}

void _culcDeviceMatrix(trvxform* out, const trvxform* m, const pageInfoStruct* s) {
    CulcDevice(m, out, s->pageHeight, s->pageX0, s->pageY0, s->sheetHeight);
}

// ---------------------------------------------------------------- the page record
// Converts one value; a failure leaves *out and marks the record failed.
struct Converter {
    const LAYOUTINFO* li;
    int result = 0;
    FLOAT Of(LONG value, int horizontal) {
        FLOAT v = 0.0f;
        result |= FLOATOBJ_set_dmm2device(li, &v, value, horizontal);
        return v;
    }
};

int _setPageInfoStruct(pageInfoStruct* s, const LAYOUTINFO* li) {
    memset(s, 0, sizeof *s);
    Converter c{li};
    const PAPERINFO& page = li->inputPaper;
    const PAPERINFO& sheet = li->outputPaper;
    if (li->landscape) {
        s->pageWidth = c.Of(page.length, kHorizontal);
        s->pageHeight = c.Of(page.width, kVertical);
        s->pageX0 = c.Of(page.offsetY, kHorizontal);
        s->pageY0 = c.Of(page.offsetX, kVertical);
        s->pageX1 = s->pageX0 + c.Of(page.printableLength, kHorizontal);
        s->pageY1 = s->pageY0 + c.Of(page.printableWidth, kVertical);
    } else {
        s->pageWidth = c.Of(page.width, kHorizontal);
        s->pageHeight = c.Of(page.length, kVertical);
        s->pageX0 = c.Of(page.offsetX, kHorizontal);
        s->pageY0 = c.Of(page.offsetY, kVertical);
        s->pageX1 = s->pageX0 + c.Of(page.printableWidth, kHorizontal);
        s->pageY1 = s->pageY0 + c.Of(page.printableLength, kVertical);
    }
    s->sheetWidth = c.Of(sheet.width, kHorizontal);
    s->sheetHeight = c.Of(sheet.length, kVertical);
    s->sheetX0 = c.Of(sheet.offsetX, kHorizontal);
    s->sheetY0 = c.Of(sheet.offsetY, kVertical);
    s->sheetX1 = s->sheetX0 + c.Of(sheet.printableWidth, kHorizontal);
    s->sheetY1 = s->sheetY0 + c.Of(sheet.printableLength, kVertical);

    s->rotate180Kind = (BYTE)li->rotate180Kind;
    s->zoomOn = li->zoomOn;
    s->zoom = li->zoomOn ? li->zoom : kNoZoom;
    s->pageLandscape = li->landscape;
    s->nupLandscape = li->nupLandscape;
    s->duplex = li->duplex;
    s->nupOrder = li->nupOrder;
    s->nupCount = li->nupCount;
    s->halfSheetCells = li->halfSheetCells;
    s->columns = li->nupColumns;
    s->rows = li->nupRows;
    s->cellsTurned = li->cellsTurned;
    s->bindingEdge = li->bindingEdge;
    s->bindingFront = c.Of(li->bindingFront, kHorizontal);
    s->bindingBack = c.Of(li->bindingBack, kHorizontal);
    s->bindingShrinks = li->bindingShrinks;
    s->alignment = li->alignment;
    s->marginLeft = c.Of(page.leftMargin, kHorizontal);
    s->marginRight = c.Of(page.rightMargin, kHorizontal);
    s->marginTop = c.Of(page.topMargin, kVertical);
    s->marginBottom = c.Of(page.bottomMargin, kVertical);
    s->adjustKind = li->adjustKind;
    s->adjustX = c.Of(li->adjustX, kHorizontal);
    s->adjustY = c.Of(li->adjustY, kHorizontal);
    if (c.result != 0) memset(s, 0, sizeof *s);
    return c.result;
}

// ---------------------------------------------------------------- steps of the layout
bool IsEvenDuplexSide(const pageInfoStruct& s, int side) { return s.duplex != 0 && side % 2 == 0; }

// The application margins: the drawing origin moves to the page's margins.
void SetAppMarginMatrix(trvxform* m, const pageInfoStruct& s) {
    FLOAT tx, ty;
    if (s.pageLandscape) {
        tx = s.marginBottom - s.pageX0;
        ty = s.pageHeight - s.pageY1 - s.marginLeft;
    } else {
        tx = s.marginLeft - s.pageX0;
        ty = s.pageHeight - s.pageY1 - s.marginTop;
    }
    Then(m, Translate(tx, ty));
}

// The binding edges: the sheet edge e a binding edge k means, and the duplex
// binding whose back side binds the opposite edge.
struct BindingEdge {
    int e;          // 0 left, 1 top, 2 bottom, 3 right (y upward: top is sheet y1)
    DWORD mirrored; // duplex value that mirrors the back side
};
constexpr BindingEdge kBindingEdges[] = {
    {0, 0}, // 0: no binding (not used)
    {0, 2}, // 1: long edge
    {3, 2}, // 2: long edge
    {1, 1}, // 3: short edge
    {2, 1}, // 4: short edge
};

// The binding width takes the sheet edge's part of the printable area: the
// area moves away from the edge by what the width exceeds the unprintable
// border there, or narrows when binding shrinks is set.
int SetMarginOnOutputPaper(pageInfoStruct* s, int side) {
    if (s->bindingEdge >= sizeof kBindingEdges / sizeof kBindingEdges[0]) return -1;
    const BindingEdge& edge = kBindingEdges[s->bindingEdge];
    int e = edge.e;
    FLOAT w;
    if (IsEvenDuplexSide(*s, side)) {
        if (s->duplex == edge.mirrored) e = 3 - e;
        w = s->bindingBack;
    } else {
        w = s->bindingFront;
    }
    bool move = s->bindingShrinks == 0;
    FLOAT d;
    switch (e) {
    case 0:
        d = w - s->sheetX0;
        if (d > 0.0f) {
            s->sheetX0 = s->sheetX0 + d;
            if (move) s->sheetX1 = s->sheetX1 + d;
        }
        break;
    case 1:
        d = w - (s->sheetHeight - s->sheetY1);
        if (d > 0.0f) {
            s->sheetY1 = s->sheetY1 - d;
            if (move) s->sheetY0 = s->sheetY0 - d;
        }
        break;
    case 2:
        d = w - s->sheetY0;
        if (d > 0.0f) {
            s->sheetY0 = s->sheetY0 + d;
            if (move) s->sheetY1 = s->sheetY1 + d;
        }
        break;
    default:
        d = w - (s->sheetWidth - s->sheetX1);
        if (d > 0.0f) {
            s->sheetX1 = s->sheetX1 - d;
            if (move) s->sheetX0 = s->sheetX0 - d;
        }
        break;
    }
    return 0;
}

bool IsHalfSheetCount(WORD count) { return count == 2 || count == 8 || count == 32; }

// The print-position adjustment moves the sheet's printable area; with the
// cells laid out across the sheet's turn the two offsets change axes.
void SetAdjustPrintPosOnOutputPaper(pageInfoStruct* s) {
    bool upright = s->nupLandscape == 0;
    if (IsHalfSheetCount(s->nupCount)) upright = !upright;
    if (upright) {
        s->sheetX0 = s->sheetX0 + s->adjustX;
        s->sheetX1 = s->sheetX1 + s->adjustX;
        s->sheetY1 = s->sheetY1 + s->adjustY;
        s->sheetY0 = s->sheetY0 + s->adjustY;
    } else {
        s->sheetX0 = s->sheetX0 - s->adjustY;
        s->sheetX1 = s->sheetX1 - s->adjustY;
        s->sheetY1 = s->sheetY1 + s->adjustX;
        s->sheetY0 = s->sheetY0 + s->adjustX;
    }
}

// The page turned by 180 degrees within its printable area.
void Set180Matrix(trvxform* m, const pageInfoStruct& s) {
    Then(m, Matrix(-1.0f, 0.0f, 0.0f, -1.0f, s.pageX0 + s.pageX1, s.pageY0 + s.pageY1));
}

// The zoom factor; -1 for a zoom of 0 per cent, which would scale the page
// away to nothing.
int GetZoom(const pageInfoStruct& s, FLOAT* z) {
    if (!s.zoomOn) {
        *z = 1.0f;
        return 0;
    }
    if (s.zoom == 0) return -1;
    *z = (FLOAT)s.zoom / 100.0f;
    return 0;
}

// The rotation that brings the page's printable area to the origin and
// turns it when the page and the N-up layout differ in orientation.
trvxform MatrixRotate90(const pageInfoStruct& s) { return Matrix(0.0f, 1.0f, -1.0f, 0.0f, s.pageY1, -s.pageX1); }
trvxform MatrixRotate270(const pageInfoStruct& s) { return Matrix(0.0f, -1.0f, 1.0f, 0.0f, -s.pageY0, s.pageX0); }
trvxform MatrixRotate0(const pageInfoStruct& s) { return Matrix(1.0f, 0.0f, 0.0f, 1.0f, -s.pageX0, -s.pageY1); }

// Cell order types: where the first cell lies and which way the cells
// follow (c across from the left, r up from the bottom).
enum XupLayout {
    XUP_ROWS_FROM_BOTTOM_LEFT = 0,   // c first, from the bottom-left cell
    XUP_COLUMNS_FROM_BOTTOM_LEFT,    // r first, upward
    XUP_ROWS_FROM_BOTTOM_RIGHT,      // c first, leftward
    XUP_COLUMNS_FROM_BOTTOM_RIGHT,   // r first, upward, columns from the right
    XUP_ROWS_FROM_TOP_LEFT,          // c first, rows from the top
    XUP_COLUMNS_FROM_TOP_LEFT,       // r first, downward
    XUP_ROWS_FROM_TOP_RIGHT,         // c first, leftward, rows from the top
    XUP_COLUMNS_FROM_TOP_RIGHT,      // r first, downward, columns from the right
};

// N-up orders 3 to 6 on a sheet with more than two cells, upright cells and
// turned cells. Orders 0 to 2 have no layout of their own there: they take
// order 3's, across the rows from the first row, as the layout picture of
// the settings shows them.
constexpr XupLayout kXupUpright[7] = {XUP_ROWS_FROM_TOP_LEFT, XUP_ROWS_FROM_TOP_LEFT, XUP_ROWS_FROM_TOP_LEFT,
                                      XUP_ROWS_FROM_TOP_LEFT, XUP_COLUMNS_FROM_TOP_LEFT, XUP_ROWS_FROM_TOP_RIGHT,
                                      XUP_COLUMNS_FROM_TOP_RIGHT};
constexpr XupLayout kXupTurned[7] = {
    XUP_COLUMNS_FROM_BOTTOM_LEFT, XUP_COLUMNS_FROM_BOTTOM_LEFT, XUP_COLUMNS_FROM_BOTTOM_LEFT,
    XUP_COLUMNS_FROM_BOTTOM_LEFT, XUP_ROWS_FROM_BOTTOM_LEFT,    XUP_COLUMNS_FROM_TOP_LEFT,
    XUP_ROWS_FROM_TOP_LEFT};

// Orders that read a two-cell sheet from its first cell.
bool IsForwardPair(DWORD order) { return order == 1 || order == 3 || order == 4; }

int GetXupLayout(const pageInfoStruct& s, XupLayout* type) {
    if (s.nupOrder > 6) return -1;
    if (s.nupCount == 0) return -1;
    bool turned = s.cellsTurned == 1;
    if (s.nupCount == 1) {
        *type = XUP_ROWS_FROM_TOP_LEFT;
    } else if (s.nupCount == 2) {
        bool forward = IsForwardPair(s.nupOrder);
        *type = forward != turned ? XUP_COLUMNS_FROM_TOP_LEFT : XUP_COLUMNS_FROM_BOTTOM_LEFT;
    } else {
        *type = turned ? kXupTurned[s.nupOrder] : kXupUpright[s.nupOrder];
    }
    return 0;
}

int SetXupStyle(const pageInfoStruct& s, XupLayout* type) { return GetXupLayout(s, type); }

// The cell of the page (counted from 1) in the sheet's printable area, y
// upward. The caller has checked that there are cells.
void GetXupLogPageArea(const pageInfoStruct& s, XupLayout type, int cell, FLOAT* left, FLOAT* right,
                       FLOAT* bottom, FLOAT* top) {
    int columns = s.columns, rows = s.rows;
    int i = (cell - 1) % (columns * rows);
    int c, r;
    switch (type) {
    case XUP_ROWS_FROM_BOTTOM_LEFT: c = i % columns, r = i / columns; break;
    case XUP_COLUMNS_FROM_BOTTOM_LEFT: c = i / rows, r = i % rows; break;
    case XUP_ROWS_FROM_BOTTOM_RIGHT: c = columns - 1 - i % columns, r = i / columns; break;
    case XUP_COLUMNS_FROM_BOTTOM_RIGHT: c = columns - 1 - i / rows, r = i % rows; break;
    case XUP_ROWS_FROM_TOP_LEFT: c = i % columns, r = rows - 1 - i / columns; break;
    case XUP_COLUMNS_FROM_TOP_LEFT: c = i / rows, r = rows - 1 - i % rows; break;
    case XUP_ROWS_FROM_TOP_RIGHT: c = columns - 1 - i % columns, r = rows - 1 - i / columns; break;
    default: c = columns - 1 - i / rows, r = rows - 1 - i % rows; break;
    }
    FLOAT cellW = (s.sheetX1 - s.sheetX0) / (FLOAT)columns;
    FLOAT cellH = (s.sheetY1 - s.sheetY0) / (FLOAT)rows;
    *left = s.sheetX0 + cellW * (FLOAT)c;
    *right = s.sheetX0 + cellW * (FLOAT)(c + 1);
    *bottom = s.sheetY0 + cellH * (FLOAT)r;
    *top = s.sheetY0 + cellH * (FLOAT)(r + 1);
}

int GetXupAngle(const pageInfoStruct& s) { return s.cellsTurned == 1 ? 90 : 0; }

// The scale that fits the page's printable area into the cell; 1 with zoom.
// -1 for a page without printable extent.
int GetXupRatio(const pageInfoStruct& s, FLOAT left, FLOAT right, FLOAT bottom, FLOAT top, FLOAT* ratio) {
    if (s.zoomOn) {
        *ratio = 1.0f;
        return 0;
    }
    FLOAT extentX = std::fabs(s.pageX1 - s.pageX0), extentY = std::fabs(s.pageY1 - s.pageY0);
    FLOAT a = s.pageLandscape ? extentX : extentY;
    FLOAT b = s.pageLandscape ? extentY : extentX;
    FLOAT cellV = std::fabs(top - bottom), cellH = std::fabs(right - left);
    bool same = s.nupLandscape == s.cellsTurned;
    FLOAT c1 = same ? cellV : cellH;
    FLOAT c2 = same ? cellH : cellV;
    if (a == 0.0f || b == 0.0f) return -1;
    FLOAT r1 = c1 / a, r2 = c2 / b;
    *ratio = r1 < r2 ? r1 : r2;
    return 0;
}

trvxform SetXupMatrixC(int angle, FLOAT ratio, FLOAT left, FLOAT bottom, FLOAT top) {
    if (angle == 90) return Matrix(0.0f, ratio, -ratio, 0.0f, left, bottom);
    return Matrix(ratio, 0.0f, 0.0f, ratio, left, top);
}

// The N-up matrix of the page: to the origin, zoomed, scaled into its cell.
int SetXupMatrix(trvxform* x, const pageInfoStruct& s, int cell, FLOAT z, FLOAT* ratio, PAGEAREA* cellArea) {
    if (s.columns == 0 || s.rows == 0) return -1;
    XupLayout type;
    if (SetXupStyle(s, &type) != 0) return -1;
    // The base matrix times the rotation is the rotation itself, exactly.
    if (s.nupLandscape == 0 && s.pageLandscape)
        *x = MatrixRotate90(s);
    else if (s.nupLandscape && !s.pageLandscape)
        *x = MatrixRotate270(s);
    else
        *x = MatrixRotate0(s);
    x->eM11 = x->eM11 * z;
    x->eM12 = x->eM12 * z;
    x->eM21 = x->eM21 * z;
    x->eM22 = x->eM22 * z;
    x->eDx = x->eDx * z;
    x->eDy = x->eDy * z;
    FLOAT left, right, bottom, top;
    GetXupLogPageArea(s, type, cell, &left, &right, &bottom, &top);
    if (GetXupRatio(s, left, right, bottom, top, ratio) != 0) return -1;
    Then(x, SetXupMatrixC(GetXupAngle(s), *ratio, left, bottom, top));
    *cellArea = PAGEAREA{left, top, right, bottom};
    return 0;
}

// The alignment of a back side mirrored across the binding.
DWORD GetPrintOriginBack(DWORD duplex, int e, DWORD alignment) {
    static constexpr DWORD kSwapSides[5] = {1, 0, 3, 2, 4};   // 0↔1, 2↔3
    static constexpr DWORD kSwapEnds[5] = {3, 2, 1, 0, 4};    // 0↔3, 1↔2
    bool longEdge = duplex == 2, shortEdge = duplex == 1;
    if ((longEdge && e == 0) || (shortEdge && e == 3)) return kSwapSides[alignment];
    if ((longEdge && e == 3) || (shortEdge && e == 0)) return kSwapEnds[alignment];
    return alignment;
}

// The direction in which the page moves into its cell's free space, by the
// alignment (rows) and the cells' turn (e = 0 upright, 3 turned).
struct Direction {
    int dx, dy;
};
constexpr Direction kMoveUpright[5] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
constexpr Direction kMoveTurned[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};

Direction GetDirectionToMove(int e, DWORD alignment) {
    return e == 3 ? kMoveTurned[alignment] : kMoveUpright[alignment];
}

// The page's position in its cell.
int SetOriginMatrix(trvxform* m, const pageInfoStruct& s, int side, FLOAT z, FLOAT ratio) {
    if (s.alignment > 4) return -1;
    DWORD alignment = s.alignment;
    int e = s.cellsTurned ? 3 : 0;
    if (IsEvenDuplexSide(s, side)) alignment = GetPrintOriginBack(s.duplex, e, alignment);
    Direction dir = GetDirectionToMove(e, alignment);
    FLOAT extentX = s.pageX1 - s.pageX0, extentY = s.pageY1 - s.pageY0;
    FLOAT u = extentX * z * ratio, v = extentY * z * ratio;
    if (s.pageLandscape) std::swap(u, v);
    if (s.halfSheetCells) std::swap(u, v);
    FLOAT freeX = (s.sheetX1 - s.sheetX0) / (FLOAT)s.columns - u;
    FLOAT freeY = (s.sheetY1 - s.sheetY0) / (FLOAT)s.rows - v;
    if (alignment == 4) {
        freeX = freeX / 2.0f;
        freeY = freeY / 2.0f;
    }
    Then(m, Translate((FLOAT)dir.dx * freeX, (FLOAT)dir.dy * freeY));
    return 0;
}

// ---------------------------------------------------------------- page matrices
bool CellAndSideOk(int cell, int side) { return cell >= 0 && cell < PAGEMAT_MAX_CELLS && (side == 0 || side == 1); }

int _setPageMatrix_byLayoutInfo(trvxform* out, const LAYOUTINFO* li, int cell, int side) {
    if (!out || !li || !CellAndSideOk(cell, side)) return -1;
    pageInfoStruct s;
    trvxform m;
    if (_setPageInfoStruct(&s, li) != 0 || comm_Page_Layout(&m, &s, cell + 1, side + 1, nullptr) != 0) return -1;
    _culcDeviceMatrix(out, &m, &s);
    return 0;
}

// Truncation toward zero of a sheet coordinate; false beyond the 32-bit range.
bool Truncate(FLOAT v, LONG* out) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
    *out = (LONG)v;
    return true;
}

int _setLogPageArea_byLayoutInfo(RECTL* out, const LAYOUTINFO* li, int cell, int side) {
    if (!out || !li || !CellAndSideOk(cell, side)) return -1;
    pageInfoStruct s;
    trvxform m;
    PAGEAREA area;
    if (_setPageInfoStruct(&s, li) != 0 || comm_Page_Layout(&m, &s, cell + 1, side + 1, &area) != 0) return -1;
    RECTL r;
    if (!Truncate(area.left, &r.left) || !Truncate(area.top, &r.top) || !Truncate(area.right, &r.right) ||
        !Truncate(area.bottom, &r.bottom))
        return -1;
    *out = r;
    return 0;
}

// The output paper as the page, its printable origin moved by (dx, dy)
// device units in the given orientation; the input paper keeps the unmoved
// origin, which also gives the margins. 1-up, no turn, zoom or binding.
int OutputPaperLayout(const PDEV* pdev, LAYOUTINFO* li, LONG dx, LONG dy, DWORD landscape) {
    *li = pdev->layoutInfo;
    // Device units back to tenths of a millimetre: a resolution of 0 would
    // divide by zero.
    if (li->resolutionX <= 0 || li->resolutionY <= 0) return -1;
    long long mx = (long long)dx * 254 / li->resolutionX;
    long long my = (long long)dy * 254 / li->resolutionY;
    long long x = li->outputPaper.offsetX, y = li->outputPaper.offsetY;
    if (landscape) {
        x += my;
        y += mx;
    } else {
        x += mx;
        y -= my;
    }
    // The record holds an origin within the paper's 16-bit range only.
    if (x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF) return -1;
    li->inputPaper = li->outputPaper;
    li->outputPaper.offsetX = (WORD)x;
    li->outputPaper.offsetY = (WORD)y;
    li->landscape = landscape ? 1 : 0;
    li->inputPaper.leftMargin = li->inputPaper.rightMargin = li->inputPaper.offsetX;
    li->inputPaper.topMargin = li->inputPaper.bottomMargin = li->inputPaper.offsetY;
    li->rotate180Kind = 0;
    li->zoomOn = 0;
    li->zoom = kNoZoom;
    li->nupCount = 1;
    li->nupOrder = 0;
    li->bindingEdge = 0;
    return 0;
}

// result ← result × (x, y → W − x, H − y): the whole sheet turned.
void _rotetePaper180(trvxform* m, const LAYOUTINFO& li) {
    FLOAT w = f_dmm2dev(&li, li.outputPaper.width, kHorizontal);
    FLOAT h = f_dmm2dev(&li, li.outputPaper.length, kVertical);
    Then(m, Matrix(-1.0f, 0.0f, 0.0f, -1.0f, w, h));
}

int _get_PaperDirection_standard(const LAYOUTINFO* li, DWORD* out) {
    *out = li->landscape == 0 ? 1 : li->landscape == 1 ? 3 : 0;
    return 0;
}

int _get_PaperDirection_Nup(const LAYOUTINFO* li, DWORD* out) {
    *out = li->cellsTurned == 0 ? 1 : li->cellsTurned == 1 ? 3 : 0;
    return 0;
}

} // namespace

// ---------------------------------------------------------------- units
int FLOATOBJ_set_dmm2device(const LAYOUTINFO* layoutInfo, FLOATOBJ* out, LONG value, int horizontal) {
    if (!layoutInfo || !out) return -1;
    SHORT resolution = horizontal == 1 ? layoutInfo->resolutionX : layoutInfo->resolutionY;
    if (resolution <= 0) return -1;
    FLOATOBJ v = (FLOATOBJ)value;
    v = v * (FLOATOBJ)resolution;
    v = v / 254.0f;
    *out = v;
    return 0;
}

FLOAT f_dmm2dev(const LAYOUTINFO* layoutInfo, LONG value, int horizontal) {
    FLOATOBJ v = 0.0f;
    return FLOATOBJ_set_dmm2device(layoutInfo, &v, value, horizontal) == 0 ? v : 0.0f;
}

LONG l_dmm2dev(const LAYOUTINFO* layoutInfo, LONG value, int horizontal) {
    FLOATOBJ v = 0.0f;
    LONG l = 0;
    // A tenth-of-a-millimetre value times a 16-bit resolution stays well
    // within the 32-bit range; Truncate refuses anything else.
    if (FLOATOBJ_set_dmm2device(layoutInfo, &v, value, horizontal) != 0 || !Truncate(v, &l)) return 0;
    return l;
}

FLOAT layout_FLOATOBJ_GetFloat(const FLOATOBJ* value) { return value ? *value : 0.0f; }

FLOATOBJ layout_FLOATOBJ_GetFloatLong(LONG value) { return (FLOATOBJ)value; }

int layout_conv_matrix_trvxform(trvxform* out, const FLOATOBJ_XFORM* in) {
    if (!out || !in) return -1;
    *out = trvxform{in->eM11, in->eM12, in->eM21, in->eM22, in->eDx, in->eDy};
    return 0;
}

// ---------------------------------------------------------------- matrix utilities
int SetUnitMatrix(trvxform* m) {
    if (!m) return -1;
    _trvxform_setBaseMatrix(m);
    return 0;
}

int layout_setBaseMatrix(trvxform* m) { return SetUnitMatrix(m); }

int pagemat_setBaseMatrix(trvxform* m) { return SetUnitMatrix(m); }

int comm_Matrix_Product(trvxform* a, const trvxform* b) {
    if (!a || !b) return -1;
    _trvxform_concatMatrix(a, a, b);
    return 0;
}

int layout_concatMatrix(trvxform* out, const trvxform* a, const trvxform* b) {
    if (!out || !a || !b) return -1;
    _trvxform_concatMatrix(out, a, b);
    return 0;
}

int layout_culcDeviceMatrix(const trvxform* m, trvxform* out, FLOAT pageHeight, FLOAT x, FLOAT y,
                            FLOAT sheetHeight) {
    if (!m || !out) return -1;
    CulcDevice(m, out, pageHeight, x, y, sheetHeight);
    return 0;
}

int isRotate180Original(DWORD kind, DWORD landscape) {
    return (kind == 1 && landscape) || (kind == 2 && !landscape) || kind == 3 ? 1 : 0;
}

// ---------------------------------------------------------------- layout
int pagemat_setPageInfoStruct(pageInfoStruct* out, const LAYOUTINFO* layoutInfo) {
    if (!out || !layoutInfo) return -1;
    return _setPageInfoStruct(out, layoutInfo);
}

int comm_Page_Layout(trvxform* m, const pageInfoStruct* s, int cell, int side, PAGEAREA* area) {
    if (!m || !s || cell < 1 || side < 1) return -1;
    // Binding and adjustment change the sheet's printable area for this page
    // only: the caller's record stays as it is.
    pageInfoStruct sheet = *s;
    trvxform r;
    _trvxform_setBaseMatrix(&r);
    SetAppMarginMatrix(&r, sheet);
    if (sheet.bindingEdge != 0 && SetMarginOnOutputPaper(&sheet, side) != 0) return -1;
    if (sheet.adjustKind != 0) SetAdjustPrintPosOnOutputPaper(&sheet);
    if (isRotate180Original(sheet.rotate180Kind, sheet.pageLandscape)) Set180Matrix(&r, sheet);
    FLOAT z, ratio;
    trvxform x;
    PAGEAREA cellArea;
    if (GetZoom(sheet, &z) != 0 || SetXupMatrix(&x, sheet, cell, z, &ratio, &cellArea) != 0) return -1;
    Then(&r, x);
    if (SetOriginMatrix(&r, sheet, side, z, ratio) != 0) return -1;
    *m = r;
    if (area) {
        area->left = cellArea.left;
        area->top = sheet.sheetHeight - cellArea.top;
        area->right = cellArea.right;
        area->bottom = sheet.sheetHeight - cellArea.bottom;
    }
    return 0;
}

int pagemat_setPageMatrix_byLayoutInfo(trvxform* out, const LAYOUTINFO* layoutInfo, int cell, int side) {
    return _setPageMatrix_byLayoutInfo(out, layoutInfo, cell, side);
}

int pagemat_setPageMatrix_current(PDEV* pdev, trvxform* out) {
    if (!pdev) return -1;
    return _setPageMatrix_byLayoutInfo(out, &pdev->layoutInfo, pdev->pageCtrl.cellIndex, pdev->pageCtrl.side);
}

int pagemat_setLogPageArea_current(PDEV* pdev, RECTL* out, int cell) {
    if (!pdev) return -1;
    return _setLogPageArea_byLayoutInfo(out, &pdev->layoutInfo, cell, pdev->pageCtrl.side);
}

int pagemat_setPageMatrix_outputPaper(PDEV* pdev, trvxform* out, LONG dx, LONG dy, DWORD landscape) {
    if (!pdev || !out) return -1;
    LAYOUTINFO li;
    if (OutputPaperLayout(pdev, &li, dx, dy, landscape) != 0) return -1;
    return _setPageMatrix_byLayoutInfo(out, &li, pdev->pageCtrl.cellIndex, pdev->pageCtrl.side);
}

int pagemat_setPageMatrix_NupFrame(PDEV* pdev, trvxform* out) {
    if (!pdev || !out) return -1;
    LAYOUTINFO li = pdev->layoutInfo;
    li.inputPaper = li.outputPaper;
    li.landscape = 0;
    li.inputPaper.leftMargin = li.inputPaper.rightMargin = 0;
    li.inputPaper.topMargin = li.inputPaper.bottomMargin = 0;
    li.rotate180Kind = 0;
    li.zoomOn = 0;
    li.zoom = kNoZoom;
    li.nupCount = 1;
    li.nupColumns = li.nupRows = 1;
    li.nupOrder = 0;
    li.halfSheetCells = 0;
    li.nupLandscape = 0;
    li.cellsTurned = 0;
    li.bindingEdge = 0;
    li.alignment = 0;
    li.adjustKind = 0;
    li.adjustX = li.adjustY = 0;
    return _setPageMatrix_byLayoutInfo(out, &li, 1, 1);
}

int pagemat_setPageMatrix_phsycalStamppPaper(PDEV* pdev, trvxform* out, LONG dx, LONG dy, DWORD landscape) {
    if (!pdev || !out) return -1;
    const LAYOUTINFO& job = pdev->layoutInfo;
    LAYOUTINFO li;
    if (OutputPaperLayout(pdev, &li, dx, dy, landscape) != 0) return -1;
    DWORD turned = landscape ? 1 : 0;
    li.nupColumns = li.nupRows = 1;
    li.halfSheetCells = 0;
    li.landscape = li.nupLandscape = li.cellsTurned = turned;
    li.adjustKind = 0;
    li.adjustX = li.adjustY = 0;
    trvxform m;
    if (_setPageMatrix_byLayoutInfo(&m, &li, 0, pdev->pageCtrl.side) != 0) return -1;
    if (pdev->jobInfo.booklet) {
        if (!landscape) _rotetePaper180(&m, job);
        if (job.bookletBinding == 2) _rotetePaper180(&m, job);
    } else if (job.nupCount == 1 && isRotate180Original(job.rotate180Kind, landscape)) {
        _rotetePaper180(&m, job);
    }
    *out = m;
    return 0;
}

// ---------------------------------------------------------------- paper direction
DWORD pagemat_getOutputPaperOrient(PDEV* pdev) {
    if (!pdev) return 1;
    return _getOutputPaperOrient(&pdev->jobInfo, &pdev->layoutInfo);
}

DWORD _getOutputPaperOrient(const JOBINFO* jobInfo, const LAYOUTINFO* layoutInfo) {
    if (!jobInfo || !layoutInfo) return 1;
    bool landscape = (jobInfo->booklet ? layoutInfo->nupLandscape : layoutInfo->landscape) != 0;
    if (layoutInfo->halfSheetCells)
        landscape = layoutInfo->nupLandscape == 0;
    else if (layoutInfo->nupCount > 1)
        landscape = layoutInfo->nupLandscape != 0;
    if (jobInfo->booklet) landscape = !landscape;
    return landscape ? 1 : 0;
}

int _get_PaperDirection(const JOBINFO* jobInfo, const LAYOUTINFO* layoutInfo, DWORD* out, BOOL atJobStart) {
    if (!jobInfo || !layoutInfo || !out) return -1;
    if (jobInfo->booklet) {
        if (!atJobStart) return 0;
        DWORD landscape = layoutInfo->landscape;
        switch (layoutInfo->bookletBinding) {
        case 1: *out = landscape == 0 ? 3 : landscape == 1 ? 2 : 0; break;
        case 2: *out = landscape == 0 ? 4 : landscape == 1 ? 1 : 0; break;
        default: *out = 0; break;
        }
        return 0;
    }
    if (layoutInfo->nupCount < 2) return _get_PaperDirection_standard(layoutInfo, out);
    if (!atJobStart) return 0;
    return _get_PaperDirection_Nup(layoutInfo, out);
}
