// Poster layout: the virtual sheet, the tile walk and each tile's transform.
#include "pstrjob.h"

#include "pagemat.h"
#include "pdev.h" // with the job settings' records (layoutInfo)

int pstrJob_getLayoutParam(const LAYOUTINFO* layoutInfo, POSTERLAYOUTPARAM* out) {
    if (!layoutInfo || !out) return -1;
    const SHORT columns = layoutInfo->posterColumns;
    const SHORT rows = layoutInfo->posterRows;
    if (columns < 1 || rows < 1) return -1;
    // The virtual sheet: all tiles' printable areas side by side with the
    // real sheet's outer margins around them.
    LAYOUTINFO v = *layoutInfo;
    const PAPERINFO& real = layoutInfo->outputPaper;
    const long width = long(real.printableWidth) * columns;
    const long length = long(real.printableLength) * rows;
    const long paperWidth = width + 2L * real.offsetX;
    const long paperLength = length + 2L * real.offsetY;
    if (paperWidth > 0xFFFF || paperLength > 0xFFFF) return -1;
    v.outputPaper.printableWidth = WORD(width);
    v.outputPaper.printableLength = WORD(length);
    v.outputPaper.width = WORD(paperWidth);
    v.outputPaper.length = WORD(paperLength);

    POSTERLAYOUTPARAM p{};
    if (pagemat_setPageMatrix_byLayoutInfo(&p.base, &v, 0, 0) != 0) return -1;
    p.tileWidth = f_dmm2dev(layoutInfo, real.printableWidth, 1);
    p.tileHeight = f_dmm2dev(layoutInfo, real.printableLength, 0);
    p.columns = columns;
    p.rows = rows;
    if (_pstrJob_getDirection(&p) != 0) return -1;
    *out = p;
    return 0;
}

int _pstrJob_getDirection(POSTERLAYOUTPARAM* param) {
    if (!param) return -1;
    const trvxform& m = param->base;
    if ((m.eM11 == 0) == (m.eM12 == 0)) return -1;
    if ((m.eM21 == 0) == (m.eM22 == 0)) return -1;
    param->acrossFirst = 1;
    param->xStep = 1;
    param->yStep = 1;
    // A turn by 90 or 270 degrees walks down the columns, bottom row first.
    if (m.eM12 != 0 && m.eM21 != 0 && ((m.eM12 > 0) != (m.eM21 > 0))) {
        param->acrossFirst = 0;
        param->yStep = -1;
    }
    param->xStart = 0;
    param->xEnd = SHORT(param->columns - 1);
    if (param->yStep == 1) {
        param->yStart = 0;
        param->yEnd = SHORT(param->rows - 1);
    } else {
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
        i = tile / rows;
        j = tile % rows;
    }
    const int x = param->xStart + param->xStep * i;
    const int y = param->yStart + param->yStep * j;
    if (x < 0 || y < 0) return -1;
    // The same place reached by walking the tiles in scan order.
    int wx = param->xStart;
    int wy = param->yStart;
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
    m.eDx -= param->tileWidth * FLOAT(x);
    m.eDy -= param->tileHeight * FLOAT(y);
    *out = m;
    return 0;
}
