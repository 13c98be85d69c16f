// Path and shape operators. Multi-point runs are chosen greedily: a run
// takes points while one of its two running type sets (absolute, relative)
// is not empty, and is written in the form with the smaller points (ties go
// to relative). One zero-filled block per run holds the converted points.
#include "xl_path.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_range.h"
#include "xl_stream.h"

namespace {

constexpr DWORD kMaxRun = 65535;

// One point attribute and its operator, under the range treatment.
int PointOperator(PDEV* pdev, WORD attr, BYTE op, LONG x, LONG y) {
    POINTL p{x, y};
    ConvCtm conv;
    if (xl_check_range(&p, 1, &conv)) return XL_FAIL;
    return xl_result(xl_set_convctm(pdev, &conv) || xl_attr_s16or8_xy(pdev, attr, p.x, p.y) ||
                  xl_operator(pdev, op) || xl_restore_convctm(pdev, &conv));
}

// A box operator under the range treatment. A box that fits is painted by
// its operator at once. One that needs the fallback scale is only built as a
// path under it, and painted after the page units are back: the device
// strokes with the pen width and dash pattern in the units in force when it
// paints, so the outline is as wide and as dashed on paper as without the
// fallback.
int BoxOperator(PDEV* pdev, BYTE op, BYTE pathOp, LONG left, LONG top, LONG right, LONG bottom) {
    if (!pdev) return XL_FAIL;
    POINTL p[2] = {{left, top}, {right, bottom}};
    ConvCtm conv;
    if (xl_check_range(p, 2, &conv)) return XL_FAIL;
    if (conv.scaleX == 1.0f)
        return xl_result(xl_set_convctm(pdev, &conv) ||
                         xl_attr_s16or8_box(pdev, XLA_BoundingBox, p[0].x, p[0].y, p[1].x, p[1].y) ||
                         xl_operator(pdev, op) || xl_restore_convctm(pdev, &conv));
    return xl_result(xl_operator(pdev, XLO_NewPath) || xl_set_convctm(pdev, &conv) ||
                     xl_attr_s16or8_box(pdev, XLA_BoundingBox, p[0].x, p[0].y, p[1].x, p[1].y) ||
                     xl_operator(pdev, pathOp) || xl_restore_convctm(pdev, &conv) ||
                     xl_operator(pdev, XLO_PaintPath));
}

BYTE PointMask(LONGLONG x, LONGLONG y) { return xl_make_typemask(x) & xl_make_typemask(y); }

// What one run of a multi-point call holds.
struct Run {
    DWORD count;     // points in the run
    bool relative;   // relative form
    BYTE pointType;  // XLP_*
    int size;        // bytes per point
};

// The start point of the relative form of points[i] (i from the run's
// start): for lines the point before, for Beziers the end of the previous
// curve; the current point for the first.
POINTL RelativeBase(const POINTL* points, DWORD i, POINTL current, bool bezier) {
    if (bezier) {
        DWORD curve = i / 3;
        return curve == 0 ? current : points[3 * curve - 1];
    }
    return i == 0 ? current : points[i - 1];
}

// The relative form of points[i]: the difference of the converted point and
// its converted start, both rounded toward minus infinity. Truncating each
// difference on its own would let the error grow along the run; differences
// of converted points keep every point the device reaches within one scaled
// unit of the path. Under scale 1 this is exactly p - q.
void RelativePoint(const POINTL* points, DWORD i, POINTL current, const ConvCtm& conv, bool bezier, LONGLONG* x,
                   LONGLONG* y) {
    POINTL q = RelativeBase(points, i, current, bezier);
    *x = xl_convert_floor(points[i].x, conv.originX, conv.scaleX) - xl_convert_floor(q.x, conv.originX, conv.scaleX);
    *y = xl_convert_floor(points[i].y, conv.originY, conv.scaleY) - xl_convert_floor(q.y, conv.originY, conv.scaleY);
}

// Where the device's pen is after point p of a run that started at current:
// for the relative form, current moved by the scaled sum of the differences
// written; for the absolute form, the converted point scaled back. Both are
// the path's point itself under scale 1.
POINTL DevicePoint(POINTL p, POINTL current, const ConvCtm& conv, bool relative) {
    LONGLONG x, y;
    if (relative) {
        x = (LONGLONG)current.x + (LONGLONG)conv.scaleX * (xl_convert_floor(p.x, conv.originX, conv.scaleX) -
                                                         xl_convert_floor(current.x, conv.originX, conv.scaleX));
        y = (LONGLONG)current.y + (LONGLONG)conv.scaleY * (xl_convert_floor(p.y, conv.originY, conv.scaleY) -
                                                         xl_convert_floor(current.y, conv.originY, conv.scaleY));
    } else {
        LONGLONG ax, ay;
        xl_convert_point(&conv, p.x, p.y, &ax, &ay);
        x = conv.originX + (LONGLONG)conv.scaleX * ax;
        y = conv.originY + (LONGLONG)conv.scaleY * ay;
    }
    return POINTL{(LONG)x, (LONG)y};
}

// Walks the remaining points under conv and decides the run.
Run MeasureRun(const POINTL* points, DWORD remaining, POINTL current, const ConvCtm& conv, bool bezier) {
    BYTE absSet = 0xF, relSet = 0xF;
    DWORD n = 0;
    DWORD limit = remaining < kMaxRun ? remaining : kMaxRun;
    for (; n < limit; ++n) {
        LONGLONG ax, ay, rx, ry;
        xl_convert_point(&conv, points[n].x, points[n].y, &ax, &ay);
        RelativePoint(points, n, current, conv, bezier, &rx, &ry);
        BYTE a = absSet & PointMask(ax, ay), r = relSet & PointMask(rx, ry);
        if (!a && !r) break;
        absSet = a;
        relSet = r;
    }
    Run run{n, false, 0, 0};
    if (n == 0) return run;
    BYTE absType = 0, relType = 0;
    int a = 0, r = 0;
    if (xl_get_type(absSet, &absType, &a) != 0) a = 0;
    if (xl_get_type(relSet, &relType, &r) != 0) r = 0;
    run.relative = r != 0 && (a == 0 || r <= a);
    run.pointType = run.relative ? relType : absType;
    run.size = run.relative ? r : a;
    return run;
}

void PutCoordinate(BYTE*& at, LONGLONG v, int bytes) {
    *at++ = (BYTE)v;
    if (bytes == 2) *at++ = (BYTE)(v >> 8);
}

// Converts the run's points into a block, writes the run's operator and its
// embedded data under conv, and moves the current point along as the device
// moves its pen (for Beziers at every curve's end point).
int WriteRun(PDEV* pdev, const POINTL* points, const Run& run, POINTL* current, const ConvCtm& conv, bool bezier) {
    DWORD bytes = run.count * (DWORD)run.size;
    BYTE* block = (BYTE*)GlobalAlloc(GPTR, bytes);
    if (!block) return XL_FAIL;
    BYTE* at = block;
    int coord = run.size / 2;
    const POINTL start = *current;
    for (DWORD i = 0; i < run.count; ++i) {
        LONGLONG x, y;
        if (run.relative)
            RelativePoint(points, i, start, conv, bezier, &x, &y);
        else
            xl_convert_point(&conv, points[i].x, points[i].y, &x, &y);
        PutCoordinate(at, x, coord);
        PutCoordinate(at, y, coord);
    }
    // The run ends on a point the pen stops at (for Beziers a curve's end).
    const POINTL reached = DevicePoint(points[run.count - 1], start, conv, run.relative);
    BYTE op = bezier ? (run.relative ? XLO_BezierRelPath : XLO_BezierPath)
                     : (run.relative ? XLO_LineRelPath : XLO_LinePath);
    int result = xl_result(xl_set_convctm(pdev, &conv) || xl_attr_uint16(pdev, XLA_NumberOfPoints, (WORD)run.count) ||
                        xl_attr_ubyte(pdev, XLA_PointType, run.pointType) || xl_operator(pdev, op) ||
                        xl_embeddeddata(pdev, bytes, block) || xl_restore_convctm(pdev, &conv));
    GlobalFree(block);
    if (result == XL_OK) *current = reached;
    return result;
}

int MultiPoint(PDEV* pdev, DWORD count, const POINTL* points, POINTL* current, bool bezier) {
    if (count == 0) return XL_OK;
    if (!points || !current || (bezier && count % 3 != 0)) return XL_FAIL;
    ConvCtm conv = xl_identity_convctm(); // once changed, kept for the following runs
    DWORD done = 0;
    while (done < count) {
        const POINTL* rest = points + done;
        Run run = MeasureRun(rest, count - done, *current, conv, bezier);
        if (bezier) run.count -= run.count % 3;
        if (run.count == 0) {
            if (bezier) {
                // Centre (and scale) the coordinates on the next curve and try again.
                POINTL curve[3] = {rest[0], rest[1], rest[2]};
                if (xl_check_range(curve, 3, &conv)) return XL_FAIL;
            } else {
                conv.originX = rest[0].x; // that point converts to (0, 0)
                conv.originY = rest[0].y;
            }
            run = MeasureRun(rest, count - done, *current, conv, bezier);
            if (bezier) run.count -= run.count % 3;
            if (run.count == 0) return XL_FAIL;
        }
        if (WriteRun(pdev, rest, run, current, conv, bezier)) return XL_FAIL;
        done += run.count;
    }
    return XL_OK;
}

} // namespace

int xl_newpath(PDEV* pdev) { return xl_operator(pdev, XLO_NewPath); }
int xl_closesubpath(PDEV* pdev) { return xl_operator(pdev, XLO_CloseSubPath); }
int xl_paintpath(PDEV* pdev) { return xl_operator(pdev, XLO_PaintPath); }

int xl_setcursor(PDEV* pdev, LONG x, LONG y) { return PointOperator(pdev, XLA_Point, XLO_SetCursor, x, y); }
int xl_linepath_single(PDEV* pdev, LONG x, LONG y) { return PointOperator(pdev, XLA_EndPoint, XLO_LinePath, x, y); }
int xl_rectangle(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    return BoxOperator(pdev, XLO_Rectangle, XLO_RectanglePath, left, top, right, bottom);
}
int xl_ellipse(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    return BoxOperator(pdev, XLO_Ellipse, XLO_EllipsePath, left, top, right, bottom);
}

int xl_linepath_multi_nt(PDEV* pdev, DWORD count, const POINTL* points, POINTL* current) {
    return MultiPoint(pdev, count, points, current, false);
}

int xl_bezierpath_multi_nt(PDEV* pdev, DWORD count, const POINTL* points, POINTL* current) {
    return MultiPoint(pdev, count, points, current, true);
}

BYTE xl_make_typemask(LONGLONG v) {
    if (v < -32768 || v > 65535) return 0;
    if (v < -128) return XL_TYPESET_SINT16;
    if (v < 0) return XL_TYPESET_SBYTE | XL_TYPESET_SINT16;
    if (v < 128) return XL_TYPESET_UBYTE | XL_TYPESET_SBYTE | XL_TYPESET_UINT16 | XL_TYPESET_SINT16;
    if (v < 256) return XL_TYPESET_UBYTE | XL_TYPESET_UINT16 | XL_TYPESET_SINT16;
    if (v < 32768) return XL_TYPESET_UINT16 | XL_TYPESET_SINT16;
    return XL_TYPESET_UINT16;
}

int xl_get_type(BYTE set, BYTE* pointType, int* bytesPerPoint) {
    // In the order of preference.
    static constexpr struct {
        BYTE bit;
        BYTE type;
        int size;
    } kOrder[] = {
        {XL_TYPESET_SBYTE, XLP_sbyte, 2},
        {XL_TYPESET_UBYTE, XLP_ubyte, 2},
        {XL_TYPESET_SINT16, XLP_sint16, 4},
        {XL_TYPESET_UINT16, XLP_uint16, 4},
    };
    for (const auto& t : kOrder) {
        if (set & t.bit) {
            if (pointType) *pointType = t.type;
            if (bytesPerPoint) *bytesPerPoint = t.size;
            return XL_OK;
        }
    }
    return XL_FAIL;
}
