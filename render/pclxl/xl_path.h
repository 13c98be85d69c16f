// Path and shape operators of the PCL XL writer: path construction, single
// points and boxes (brought into range around the operator), and multi-point
// line and Bezier runs with the smallest point type that holds each run,
// absolute or relative. Results as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

int xl_newpath(PDEV* pdev);
int xl_closesubpath(PDEV* pdev);
int xl_paintpath(PDEV* pdev);
int xl_setcursor(PDEV* pdev, LONG x, LONG y);
int xl_linepath_single(PDEV* pdev, LONG x, LONG y);
// Rectangle and Ellipse under the range treatment. A box that needs the
// fallback scale is written as NewPath, its path operator under the scale,
// and PaintPath in the page's units, so that the pen's width and dashes are
// the same on paper as without the fallback.
int xl_rectangle(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_ellipse(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);

// Writes count points (device units) as LinePath / LineRelPath runs of at
// most 65,535 points. current is the path's current point, the start of the
// relative form; it moves along as the device's pen does (under a fallback
// scale, relative points are differences of converted points, so the pen
// stays within one scaled unit of the path and current is where it is).
// 0 for no points; -1 for NULL points or current, or when a run cannot be
// allocated or written.
int xl_linepath_multi_nt(PDEV* pdev, DWORD count, const POINTL* points, POINTL* current);
// As above for BezierPath / BezierRelPath: three points per curve (two
// control points, then the end point), count a multiple of 3; runs hold
// whole curves, and all three points of a curve are relative to its start.
int xl_bezierpath_multi_nt(PDEV* pdev, DWORD count, const POINTL* points, POINTL* current);

// Point-type sets: a bit per type that can hold a value.
enum : BYTE {
    XL_TYPESET_UBYTE = 1,
    XL_TYPESET_SBYTE = 2,
    XL_TYPESET_UINT16 = 4,
    XL_TYPESET_SINT16 = 8,
};
// The set of point types that can hold the value.
BYTE xl_make_typemask(LONGLONG value);
// The preferred type of a set (sbyte, ubyte, sint16, uint16 in that order)
// and its bytes per point; -1 for the empty set.
int xl_get_type(BYTE set, BYTE* pointType, int* bytesPerPoint);
