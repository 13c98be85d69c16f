// Poster layout: the virtual sheet, the tile walk and each tile's transform.
#include "pstrjob.h"

#include "nupframe.h"
#include "pagemat.h"
#include "pdev.h" // with the job settings' records (layoutInfo)
#include "pdev_util.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_printer.h"

#include <utility>

namespace {

constexpr WORD kDdmResolution = 20;
// 100 tenths make a 10 mm mark.
constexpr LONG kMarkLength = 100; // tenths of a millimetre
constexpr BYTE kRoundJoin = 1;
constexpr BYTE kRoundCap = 1;
constexpr int kRopSource = 240;

// Callers OR the results of several writes together; any nonzero bit becomes the single failure
// value -1.
int Combined(int result) { return result != 0 ? -1 : 0; }

} // namespace

int pstrJob_getLayoutParam(const LAYOUTINFO* layoutInfo, POSTERLAYOUTPARAM* out) {
    if (!layoutInfo || !out) return -1;
    const SHORT columns = layoutInfo->posterColumns;
    const SHORT rows = layoutInfo->posterRows;
    if (columns < 1 || rows < 1) return -1;
    // The virtual sheet: all tiles' printable areas side by side with the
    // real sheet's outer margins around them.
    LAYOUTINFO v = *layoutInfo;
    // A reference to the caller's record, not to the copy v, so the real tile size stays readable
    // while v's paper is overwritten below.
    const PAPERINFO& real = layoutInfo->outputPaper;
    // For example, 2 columns of 2000 with an offset of 50 give a width of 4000 and a paper width
    // of 4100: the margin counts once per outer side, not once per tile.
    const long width = long(real.printableWidth) * columns;
    const long length = long(real.printableLength) * rows;
    const long paperWidth = width + 2L * real.offsetX;
    const long paperLength = length + 2L * real.offsetY;
    // Checked before the casts below, which would otherwise wrap a large sheet to a small one.
    if (paperWidth > 0xFFFF || paperLength > 0xFFFF) return -1;
    v.outputPaper.printableWidth = WORD(width);
    v.outputPaper.printableLength = WORD(length);
    v.outputPaper.width = WORD(paperWidth);
    v.outputPaper.length = WORD(paperLength);

    // Built locally and copied out only at the end, so a failure leaves *out untouched.
    POSTERLAYOUTPARAM p{};
    if (pagemat_setPageMatrix_byLayoutInfo(&p.base, &v, 0, 0) != 0) return -1;
    // Converted with the real layout, since a tile is one real sheet's printable area and not the
    // virtual one.
    p.tileWidth = f_dmm2dev(layoutInfo, real.printableWidth, 1);
    p.tileHeight = f_dmm2dev(layoutInfo, real.printableLength, 0);
    p.columns = columns;
    p.rows = rows;
    // Needs base, columns and rows already set: the turn comes from the matrix, the end positions
    // from the counts.
    if (_pstrJob_getDirection(&p) != 0) return -1;
    *out = p;
    return 0;
}

int _pstrJob_getDirection(POSTERLAYOUTPARAM* param) {
    if (!param) return -1;
    const trvxform& m = param->base;
    // Exactly one term of each matrix row must be nonzero. An upright page has only eM11 in the
    // first row and passes; a page turned by 45 degrees has both terms and is refused.
    if ((m.eM11 == 0) == (m.eM12 == 0)) return -1;
    if ((m.eM21 == 0) == (m.eM22 == 0)) return -1;
    param->acrossFirst = 1;
    param->xStep = 1;
    param->yStep = 1;
    // A turn by 90 or 270 degrees walks down the columns, bottom row first.
    if (m.eM12 != 0 && m.eM21 != 0 && ((m.eM12 > 0) != (m.eM21 > 0))) {
        // Opposite signs of eM12 and eM21 mark a turn; with equal signs, a mirrored page, the walk
        // stays across first.
        param->acrossFirst = 0;
        param->yStep = -1;
    }
    param->xStart = 0;
    param->xEnd = SHORT(param->columns - 1);
    if (param->yStep == 1) {
        param->yStart = 0;
        param->yEnd = SHORT(param->rows - 1);
    } else {
        // With 3 rows y runs 2, 1, 0.
        param->yStart = SHORT(param->rows - 1);
        param->yEnd = 0;
    }
    return 0;
}

int pstrJob_getPageXform(trvxform* out, const POSTERLAYOUTPARAM* param, int tile) {
    if (!out || !param) return -1;
    const int columns = param->columns;
    const int rows = param->rows;
    if (columns < 1 || rows < 1 || tile < 0 || tile >= columns * rows) return -1;
    int i, j;
    if (param->acrossFirst) {
        i = tile % columns;
        j = tile / columns;
    } else {
        // Down the columns, the row count is the divisor. With 2 columns and 3 rows, tile 4 gives
        // i = 1 and j = 1; from yStart 2 with yStep -1 that is x = 1, y = 1.
        i = tile / rows;
        j = tile % rows;
    }
    const int x = param->xStart + param->xStep * i;
    const int y = param->yStart + param->yStep * j;
    if (x < 0 || y < 0) return -1;
    // The same place reached by walking the tiles in scan order.
    int wx = param->xStart;
    int wy = param->yStart;
    // Across first with 3 columns, tile 4 passes (1,0), (2,0), (0,1) and stops at (1,1), the same
    // place as the division gives. A param whose ends do not fit its counts makes the two differ
    // and is refused below.
    for (int step = 0; step < tile; ++step) {
        if (param->acrossFirst) {
            if (wx == param->xEnd) {
                wx = param->xStart;
                wy += param->yStep;
            } else {
                wx += param->xStep;
            }
        } else {
            if (wy == param->yEnd) {
                wy = param->yStart;
                wx += param->xStep;
            } else {
                wy += param->yStep;
            }
        }
    }
    if (wx != x || wy != y) return -1;
    trvxform m = param->base;
    // Moves the page back by the tiles before this one: with a tile width of 4800, column 1
    // subtracts 4800, so what lay at x = 4800 on the virtual sheet lands at 0.
    m.eDx -= param->tileWidth * FLOAT(x);
    m.eDy -= param->tileHeight * FLOAT(y);
    *out = m;
    return 0;
}

int pstr_selectTonboPen(PDEV* pdev, LONG px, LONG py) {
    if (!pdev) return -1;
    const LONG resolution = DDMS_GetShort(pdev, kDdmResolution);
    // At 600 dpi the dash is 40 on and 10 off, at 1200 dpi 80 and 20, so its printed length stays
    // the same.
    const WORD dashes[2] = {WORD((resolution * 40 / 600) & 0xFF), WORD((resolution * 10 / 600) & 0xFF)};
    // The mean of both pen widths, rounded up at a half: 3 and 4 give 4.
    int result = xl_setpenwidth(pdev, DWORD((px + py + 1) / 2));
    result |= xl_setlinejoin(pdev, kRoundJoin);
    result |= xl_setlinecap(pdev, kRoundCap);
    result |= xl_setlinedash_dash(pdev, 2, dashes, 0);
    result |= xl_setbrushsource_null(pdev);
    result |= xl_setrop(pdev, kRopSource);
    result |= xl_setcolorspace_simple(pdev, XL_COLORSPACE_RGB);
    result |= xl_setpensource_rgb(pdev, 0, 0, 0);
    return Combined(result);
}

int pstrJob_drawPosterTonbo(PDEV* pdev) {
    if (!pdev || !pdev->printerObject) return -1;
    NUPFRAMEPEN pen{}; // the state comparison switched off, the clip reset, a quarter-point pen
    // Must come first: it fills the pen whose widths and halves are used below.
    int result = frame_drawNupFrame_Init(pdev, &pen);
    const LAYOUTINFO* li = &pdev->layoutInfo;
    LONG width = li->outputPaper.printableWidth, height = li->outputPaper.printableLength;
    // Swapped while still in paper units, because x and y are converted separately afterwards.
    if (li->landscape) std::swap(width, height);
    const LONG w = l_dmm2dev(li, width, 1), h = l_dmm2dev(li, height, 0);
    const LONG mx = l_dmm2dev(li, kMarkLength, 1), my = l_dmm2dev(li, kMarkLength, 0);
    result |= pstr_selectTonboPen(pdev, LONG(pen.widthX), LONG(pen.widthY));
    // Pulled in by half the pen width, so that a stroke centred on the line stays inside the
    // printable area.
    const LONG x0 = pen.halfX, x1 = w - pen.halfX, y0 = pen.halfY, y1 = h - pen.halfY;
    // The first eight lines are the corner marks, two per corner; the last four are the edge
    // middles. With w = 4800 and mx = 236 a middle mark runs from 2282 to 2518.
    const LONG lines[12][4] = {
        {x0, y1, x0 + mx, y1}, {x0, y1, x0, y1 - my}, {x0, y0, x0 + mx, y0}, {x0, y0, x0, y0 + my},
        {x1, y1, x1 - mx, y1}, {x1, y1, x1, y1 - my}, {x1, y0, x1 - mx, y0}, {x1, y0, x1, y0 + my},
        {w / 2 - mx / 2, y1, w / 2 + mx / 2, y1}, {w / 2 - mx / 2, y0, w / 2 + mx / 2, y0},
        {x0, h / 2 + my / 2, x0, h / 2 - my / 2}, {x1, h / 2 + my / 2, x1, h / 2 - my / 2},
    };
    // A failed line does not end the loop, so the exit call below still runs and restores the
    // state.
    for (const auto& l : lines) result |= frame_drawFrameLine(pdev, l[0], l[1], l[2], l[3]);
    result |= frame_drawNupFrame_Exit(pdev, &pen);
    return Combined(result);
}
