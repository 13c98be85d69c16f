// Frame lines around the N-up cells of a sheet side.
#include "nupframe.h"

#include "pagemat.h"
#include "pdev.h"
#include "xl_clip.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_printer.h"

namespace {

constexpr SHORT kDefaultResolution = 600;
constexpr BYTE kRoundJoin = 1;
constexpr BYTE kRoundCap = 1;
constexpr int kRopSource = 240; // the pen's colour replaces the page's

// A result of the or-combination as 0 or -1.
int Combined(int result) { return result != 0 ? -1 : 0; }

} // namespace

int frame_drawNupFrame_Init(PDEV* pdev, NUPFRAMEPEN* pen) {
    if (!pdev || !pdev->printerObject || !pen) return -1;
    // The previous setting is kept in the pen, because frame_drawNupFrame_Exit has to put it back.
    pen->cgsControl = Printer_SetCGSControl(pdev->printerObject, 0);
    int result = xl_setcliptopage(pdev);
    // A resolution of zero or less falls back to 600, so the pen never gets a zero or negative
    // width.
    SHORT rx = pdev->layoutInfo.resolutionX > 0 ? pdev->layoutInfo.resolutionX : kDefaultResolution;
    SHORT ry = pdev->layoutInfo.resolutionY > 0 ? pdev->layoutInfo.resolutionY : kDefaultResolution;
    // The constants are double, so the widths are worked in double up to
    // their truncation to whole device units.
    pen->widthX = rx * 0.25 / 72;
    pen->widthY = ry * 0.25 / 72;
    // Adding 1.999 before halving rounds the inset up: at 600 dpi the width is 2.083 and the inset
    // 2, at 1200 dpi 4.167 and 3.
    pen->halfX = (LONG)((pen->widthX + 1.999) * 0.5);
    pen->halfY = (LONG)((pen->widthY + 1.999) * 0.5);
    return Combined(result);
}

int frame_SelectFramePen(PDEV* pdev, const NUPFRAMEPEN* pen) {
    if (!pdev || !pen) return -1;
    // One pen serves both directions, so the truncated widths are averaged, halves rounding up:
    // 600 by 600 dpi gives (2 + 2 + 1) / 2 = 2, 600 by 1200 dpi gives (2 + 4 + 1) / 2 = 3.
    DWORD width = (DWORD)(((LONG)pen->widthX + (LONG)pen->widthY + 1) / 2);
    int result = xl_setpenwidth(pdev, width);
    result |= xl_setlinejoin(pdev, kRoundJoin);
    result |= xl_setlinecap(pdev, kRoundCap);
    result |= xl_setlinedash_solid(pdev);
    result |= xl_setcolorspace_simple(pdev, XL_COLORSPACE_RGB);
    result |= xl_setbrushsource_null(pdev);
    result |= xl_setrop(pdev, kRopSource);
    // The colour space again before the pen colour (the writer's cache
    // skips it while it is in force).
    result |= xl_setcolorspace_simple(pdev, XL_COLORSPACE_RGB);
    result |= xl_setpensource_rgb(pdev, 0, 0, 0);
    return Combined(result);
}

int frame_drawFrameLine(PDEV* pdev, LONG x0, LONG y0, LONG x1, LONG y1) {
    if (!pdev) return -1;
    int result = xl_newpath(pdev);
    result |= xl_setcursor(pdev, x0, y0);
    result |= xl_linepath_single(pdev, x1, y1);
    result |= xl_paintpath(pdev);
    return Combined(result);
}

int frame_drawNupFrame_Exit(PDEV* pdev, const NUPFRAMEPEN* pen) {
    if (!pdev || !pdev->printerObject || !pen) return -1;
    trvxform base;
    int result = pagemat_setBaseMatrix(&base);
    result |= Printer_SetCoordinate(pdev->printerObject, &base);
    // The old setting returns only after the base transform has gone out; restored earlier, the
    // comparison could suppress that transform. The call's value is not a status and stays out of
    // the result.
    Printer_SetCGSControl(pdev->printerObject, pen->cgsControl);
    result |= Printer_PageInitialize(pdev->printerObject);
    return Combined(result);
}

int nupFrame_drawNupFrame(PDEV* pdev, int count) {
    // A count of 0 passes: no lines are drawn, but the set-up and the closing reset still run.
    if (!pdev || !pdev->printerObject || count < 0 || count > PAGEMAT_MAX_CELLS) return -1;
    NUPFRAMEPEN pen{};
    int result = frame_drawNupFrame_Init(pdev, &pen);
    result |= frame_SelectFramePen(pdev, &pen);
    for (int cell = 0; cell < count; ++cell) {
        RECTL r;
        if (pagemat_setLogPageArea_current(pdev, &r, cell) != 0) {
            // A cell without a usable area is skipped and the others are still framed; -1 has all
            // bits set, so later or-combinations cannot clear it.
            result = -1;
            continue;
        }
        // The inset keeps the stroke inside the cell: with an inset of 2, a cell from 0 to 1000
        // gets its lines at 2 and 998.
        LONG x0 = r.left + pen.halfX, y0 = r.top + pen.halfY;
        LONG x1 = r.right - pen.halfX, y1 = r.bottom - pen.halfY;
        // The four lines run left, bottom, right, top, each starting where the last one ended, so
        // the round caps meet at the corners.
        result |= frame_drawFrameLine(pdev, x0, y0, x0, y1);
        result |= frame_drawFrameLine(pdev, x0, y1, x1, y1);
        result |= frame_drawFrameLine(pdev, x1, y1, x1, y0);
        result |= frame_drawFrameLine(pdev, x1, y0, x0, y0);
    }
    // Runs even after failed cells, so the transform comparison is put back.
    result |= frame_drawNupFrame_Exit(pdev, &pen);
    return Combined(result);
}
