// Path brackets of a printer context: BeginPath opens a path in 28.4
// device points that the shapes go into (draw.cpp) instead of reaching the
// driver; EndPath closes the bracket; StrokePath, FillPath and
// StrokeAndFillPath draw the path in one driver call and discard it. A
// fill closes every open figure first. Not here: path queries
// (GetPath), flattening and widening, clipping to a path.
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

using namespace plat;
using namespace plat::gdi;

namespace {

BOOL Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Draws the closed path and discards it; outside a page the path stays.
BOOL DrawBracket(HDC hdc, Draw what) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    DrawState& ds = *d.draw;
    if (ds.path != PathState::Closed) return Invalid();
    if (!CanDraw(*d.dc)) return FALSE;
    if (what != Draw::Stroke) ClosePathFigures(ds.pathObject);
    BOOL ok = DrawPath(*d.dc, ds, ds.pathObject, what);
    DWORD error = GetLastError();
    ds.DropPath();
    SetLastError(error);
    return ok;
}

} // namespace

// A bracket open already is discarded for the new one.
WINBASEAPI BOOL WINAPI BeginPath(HDC hdc) {
    PLAT_FAULT_POINT(FALSE);
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    PATHOBJ* path = EngCreatePath();
    if (!path) return FALSE;
    d.draw->DropPath();
    d.draw->pathObject = path;
    d.draw->path = PathState::Open;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndPath(HDC hdc) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (d.draw->path != PathState::Open) return Invalid();
    d.draw->path = PathState::Closed;
    return TRUE;
}

WINBASEAPI BOOL WINAPI AbortPath(HDC hdc) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    d.draw->DropPath();
    return TRUE;
}

// Inside a bracket: the last figure, when open, is closed.
WINBASEAPI BOOL WINAPI CloseFigure(HDC hdc) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    DrawState& ds = *d.draw;
    if (ds.path != PathState::Open) return Invalid();
    if (!PATHOBJ_bCloseFigure(ds.pathObject)) return FALSE;
    ds.figureOpen = false;
    return TRUE;
}

WINBASEAPI BOOL WINAPI StrokePath(HDC hdc) {
    PLAT_FAULT_POINT(FALSE);
    return DrawBracket(hdc, Draw::Stroke);
}

WINBASEAPI BOOL WINAPI FillPath(HDC hdc) {
    PLAT_FAULT_POINT(FALSE);
    return DrawBracket(hdc, Draw::Fill);
}

WINBASEAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) {
    PLAT_FAULT_POINT(FALSE);
    return DrawBracket(hdc, Draw::StrokeAndFill);
}
