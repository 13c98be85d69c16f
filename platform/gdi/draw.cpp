// The application's shapes on a printer context and their one road to the
// driver. Each shape becomes a path of 28.4 device points (arcs and
// ellipses as Bezier curves) and one call of the driver's hooked entry
// (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath; PatBlt DrvBitBlt), or
// of the engine's when the driver did not hook it, with a clip object of
// the context's clip on the surface, the pen's brush object and line
// attributes, the brush's brush object, the mix and the fill mode. Inside
// a path bracket the shape goes into the bracket's path instead.
//
// Conventions the driver relies on:
// - Rectangles are (right, top) (left, top) (left, bottom) (right, bottom),
//   closed, in device space; ellipses start at the right end of their
//   horizontal axis; both run counterclockwise on the page. In
//   GM_COMPATIBLE every box shape excludes its right and bottom edges (the
//   box is one device pixel smaller there).
// - Cosmetic styles, in style units: PS_DASH {6, 2}, PS_DOT {2, 2},
//   PS_DASHDOT {6, 2, 2, 2}, PS_DASHDOTDOT {6, 2, 2, 2, 2, 2}; geometric
//   styles are the same shapes in pen widths ({3, 1}, {1, 1}, {3, 1, 1, 1},
//   {3, 1, 1, 1, 1, 1} times the width), in world units. A geometric width
//   is in world units too: the XFORMOBJ maps it to the device.
// - The mix is the ROP2 in its low byte and, in its high byte, R2_NOP for a
//   transparent background or the ROP2 again for an opaque one.
// Not here: text (text.cpp), blits of bitmaps, ArcTo and the arc direction, wide-line
// widening or any rasterisation.
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

namespace plat {
namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- building paths
// Logical points mapped to the device and added to a path.
class Builder {
public:
    Builder(PATHOBJ* path, const XFORML& m) : path_(path), m_(m) {}
    bool MoveTo(double x, double y) {
        POINTFIX p;
        return Map(x, y, &p) && PATHOBJ_bMoveTo(path_, p);
    }
    bool LineTo(double x, double y) { return Add(&x, &y, 1, false); }
    bool BezierTo(const double* xs, const double* ys) { return Add(xs, ys, 3, true); }
    bool Close() { return PATHOBJ_bCloseFigure(path_) != FALSE; }

private:
    bool Map(double x, double y, POINTFIX* p) {
        double dx, dy;
        ToDevice(m_, x, y, &dx, &dy);
        if (ToFix(dx, &p->x) && ToFix(dy, &p->y)) return true;
        SetLastError(ERROR_INVALID_PARAMETER); // beyond what 28.4 device points hold
        return false;
    }
    bool Add(const double* xs, const double* ys, int n, bool bezier) {
        POINTFIX p[3];
        for (int i = 0; i < n; ++i)
            if (!Map(xs[i], ys[i], &p[i])) return false;
        return (bezier ? PATHOBJ_bPolyBezierTo(path_, p, (ULONG)n) : PATHOBJ_bPolyLineTo(path_, p, (ULONG)n)) != FALSE;
    }
    PATHOBJ* path_;
    XFORML m_;
};

// A box of a shape in logical units, ordered, with GM_COMPATIBLE's
// exclusive right and bottom edge taken off (one device pixel, mapped back
// to logical units: in that mode the transform only scales and moves).
struct Box {
    double left, top, right, bottom;
};
Box ShapeBox(const DcAttributes& a, int left, int top, int right, int bottom) {
    Box b = {(double)std::min(left, right), (double)std::min(top, bottom), (double)std::max(left, right),
             (double)std::max(top, bottom)};
    if (a.graphicsMode == GM_COMPATIBLE) {
        XFORML m = WorldToDevice(a);
        if (m.eM11 > 0) b.right -= 1 / m.eM11;
        if (m.eM11 < 0) b.left -= 1 / m.eM11;
        if (m.eM22 > 0) b.bottom -= 1 / m.eM22;
        if (m.eM22 < 0) b.top -= 1 / m.eM22;
    }
    return b;
}

// An elliptic arc of the ellipse in `b` from angle `start` through `sweep`
// radians (counterclockwise on a page whose y grows downwards), as Bezier
// curves of at most a quarter turn each, going on from its start point.
bool AddArc(Builder& out, const Box& b, double start, double sweep) {
    double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    double rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
    int n = std::max(1, (int)std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9));
    double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        double a0 = start + step * i, a1 = a0 + step;
        double x0 = cx + rx * std::cos(a0), y0 = cy - ry * std::sin(a0);
        double x3 = cx + rx * std::cos(a1), y3 = cy - ry * std::sin(a1);
        double xs[3] = {x0 - k * rx * std::sin(a0), x3 + k * rx * std::sin(a1), x3};
        double ys[3] = {y0 - k * ry * std::cos(a0), y3 + k * ry * std::cos(a1), y3};
        if (!out.BezierTo(xs, ys)) return false;
    }
    return true;
}

// The angle of the ellipse point on the radial through (x, y).
double RadialAngle(const Box& b, double x, double y) {
    double rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
    double dx = x - (b.left + b.right) / 2, dy = y - (b.top + b.bottom) / 2;
    return std::atan2(-dy / (ry ? ry : 1), dx / (rx ? rx : 1));
}

struct ArcSpan {
    double start, sweep;
    double x0, y0; // the start point
};
ArcSpan ArcOf(const Box& b, int x3, int y3, int x4, int y4) {
    ArcSpan s;
    s.start = RadialAngle(b, x3, y3);
    double end = RadialAngle(b, x4, y4);
    s.sweep = end - s.start;
    while (s.sweep <= 1e-9) s.sweep += 2 * kPi; // the same radial twice is the whole ellipse
    s.x0 = (b.left + b.right) / 2 + (b.right - b.left) / 2 * std::cos(s.start);
    s.y0 = (b.top + b.bottom) / 2 - (b.bottom - b.top) / 2 * std::sin(s.start);
    return s;
}

bool Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// How a shape meets the current figure of a path bracket.
enum class Figure {
    New,       // starts its own figure
    Continues, // goes on from the current position
};

// The one frame of every shape: the context, the bracket or a path of its
// own drawn and deleted. `build` adds the shape to the builder.
BOOL Shape(HDC hdc, Draw what, Figure figure, bool ellipse, const std::function<bool(Builder&, DrawState&)>& build) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    DrawState& ds = *d.draw;
    XFORML m = WorldToDevice(ds.attr);
    if (ds.path == PathState::Open) {
        Builder b(ds.pathObject, m);
        if (figure == Figure::Continues && !ds.figureOpen &&
            !b.MoveTo(ds.attr.position.x, ds.attr.position.y))
            return FALSE;
        if (!build(b, ds)) return FALSE;
        ds.figureOpen = figure == Figure::Continues; // it ends at the current position
        return TRUE;
    }
    if (!CanDraw(*d.dc)) return FALSE;
    PATHOBJ* path = EngCreatePath();
    if (!path) return FALSE;
    Builder b(path, m);
    bool built = (figure == Figure::New || b.MoveTo(ds.attr.position.x, ds.attr.position.y)) && build(b, ds);
    // Only an ellipse whose axes stay on the device's axes is one to the
    // driver: a turned or sheared one is drawn from its curves.
    if (built && ellipse && m.eM12 == 0 && m.eM21 == 0) path->fl |= PO_ELLIPSE;
    BOOL ok = built ? DrawPath(*d.dc, ds, path, what) : FALSE;
    EngDeletePath(path);
    return ok;
}

// ---------------------------------------------------------------- the driver's side

} // namespace

// The brush object of a pen's or brush's paint on this context, made on
// first use and kept while its colours hold, so that the driver realizes
// it once. NULL with the last error.
bool BrushPatternOf(const Paint& paint, const DcAttributes& a, std::shared_ptr<const BrushPattern>* pattern) {
    try {
        if (paint.style == BS_HATCHED) {
            *pattern = HatchPattern(paint.hatch, paint.color, a.bkColor);
            if (!*pattern) throw std::bad_alloc();
        } else if (paint.style == BS_PATTERN && paint.monochrome) {
            auto coloured = std::make_shared<BrushPattern>(*paint.pattern);
            coloured->palette.colors = {a.textColor, a.bkColor};
            *pattern = std::move(coloured);
        } else if (paint.style == BS_PATTERN) {
            *pattern = paint.pattern;
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

BRUSHOBJ* BrushFor(DcRecord& dc, DrawState& ds, const std::shared_ptr<GdiObject>& owner, const Paint& paint) {
    const DcAttributes& a = ds.attr;
    COLORREF first = 0, second = 0;
    if (paint.style == BS_HATCHED) first = a.bkColor;
    if (paint.style == BS_PATTERN && paint.monochrome) {
        first = a.textColor;
        second = a.bkColor;
    }
    auto it = ds.brushes.find(owner->serial);
    if (it != ds.brushes.end()) {
        if (it->second.first == first && it->second.second == second) return it->second.bo;
        DeleteBrush(it->second.bo); // the colours it was made with changed
        ds.brushes.erase(it);
    }
    for (auto e = ds.brushes.begin(); e != ds.brushes.end();) { // objects gone for good
        if (e->second.owner.expired()) {
            DeleteBrush(e->second.bo);
            e = ds.brushes.erase(e);
        } else {
            ++e;
        }
    }
    BrushRealizer realizer;
    realizer.realize = Driver<PFN_DrvRealizeBrush>(dc, INDEX_DrvRealizeBrush);
    realizer.target = dc.so;
    try {
        realizer.device = DevicePalette(dc);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<const BrushPattern> pattern;
    if (!BrushPatternOf(paint, a, &pattern)) return nullptr;
    BRUSHOBJ* bo = CreateBrush(paint.color, std::move(pattern), realizer);
    if (!bo) return nullptr;
    try {
        ds.brushes.emplace(owner->serial, RealizedBrush{bo, first, second, owner});
    } catch (const std::bad_alloc&) {
        DeleteBrush(bo);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return bo;
}

namespace {

// Style entries of the predefined dashed styles PS_DASH .. PS_DASHDOTDOT.
struct DashStyle {
    ULONG count;
    LONG cosmetic[6]; // style units
    LONG geometric[6]; // pen widths
};
static constexpr DashStyle kDashes[] = {
    {2, {6, 2}, {3, 1}},                          // PS_DASH
    {2, {2, 2}, {1, 1}},                          // PS_DOT
    {4, {6, 2, 2, 2}, {3, 1, 1, 1}},              // PS_DASHDOT
    {6, {6, 2, 2, 2, 2, 2}, {3, 1, 1, 1, 1, 1}},  // PS_DASHDOTDOT
};
static_assert(sizeof kDashes / sizeof *kDashes == PS_DASHDOTDOT - PS_DASH + 1, "a dash per dashed style");

// The pen's line attributes; `style` holds the style array they point at.
LINEATTRS LineAttributes(const PenInfo& pen, FLOAT miterLimit, std::vector<FLOAT_LONG>& style) {
    LINEATTRS la = {};
    DWORD kind = pen.style & PS_STYLE_MASK;
    bool geometric = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC;
    la.eMiterLimit = miterLimit;
    if (kind >= PS_DASH && kind <= PS_DASHDOTDOT) {
        const DashStyle& d = kDashes[kind - PS_DASH];
        FLOAT width = pen.width ? (FLOAT)pen.width : 1.0f;
        for (ULONG i = 0; i < d.count; ++i) {
            FLOAT_LONG e;
            if (geometric) e.e = d.geometric[i] * width;
            else e.l = d.cosmetic[i];
            style.push_back(e);
        }
    } else if (kind == PS_USERSTYLE) {
        for (DWORD v : pen.user) {
            FLOAT_LONG e;
            if (geometric) e.e = (FLOAT)v;
            else e.l = (LONG)v;
            style.push_back(e);
        }
    }
    if (!style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = (ULONG)style.size();
        la.pstyle = style.data();
    }
    if (!geometric) {
        if (kind == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
        la.elWidth.l = 1;
        return la;
    }
    la.fl |= LA_GEOMETRIC;
    DWORD join = pen.style & PS_JOIN_MASK, cap = pen.style & PS_ENDCAP_MASK;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.elWidth.e = (FLOAT)pen.width;
    la.elStyleState.e = 0;
    return la;
}

// How far a stroke reaches beyond its path, in device pixels.
LONG StrokeReach(const PenInfo& pen, FLOAT miterLimit, const XFORML& m) {
    if ((pen.style & PS_TYPE_MASK) != PS_GEOMETRIC) return 1;
    double scale = std::max(std::hypot(m.eM11, m.eM12), std::hypot(m.eM21, m.eM22));
    double reach = pen.width * scale / 2;
    if ((pen.style & PS_JOIN_MASK) == PS_JOIN_MITER) reach *= std::max(1.0f, miterLimit);
    if ((pen.style & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE) reach *= 1.4143;
    return (LONG)std::min(std::ceil(reach) + 1, 1e8);
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
bool Within(const RECTL& inner, const RECTL& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

PaletteDesc DevicePalette(const DcRecord& dc) {
    PaletteDesc p;
    if (!dc.devinfo.hpalDefault || !PaletteOf(dc.devinfo.hpalDefault, &p)) p = FixedPalette(PAL_BGR);
    return p;
}

// One rectangle is the surface's when only the surface clips.
ClipAnswer MakeClip(const DcRecord& dc, const DcAttributes& a, const RECTL& bounds, CLIPOBJ** out) {
    RECTL surface = {0, 0, dc.so->sizlBitmap.cx, dc.so->sizlBitmap.cy};
    if (Empty(Intersect(bounds, surface))) return ClipAnswer::Hidden;
    BYTE complexity = DC_TRIVIAL;
    RECTL rclBounds = surface;
    std::vector<RECTL> rects;
    if (!a.clipped) {
        if (!Within(bounds, surface)) complexity = DC_RECT;
    } else {
        Region visible;
        if (!CombineRegions(a.clip, RectRegion(0, 0, surface.right, surface.bottom), RGN_AND, &visible)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return ClipAnswer::Failed;
        }
        rclBounds = RegionBounds(visible);
        if (visible.rects.empty() || Empty(Intersect(bounds, rclBounds))) return ClipAnswer::Hidden;
        complexity = visible.rects.size() == 1 ? DC_RECT : DC_COMPLEX;
        rects = std::move(visible.rects);
    }
    *out = CreateClip(complexity, rclBounds, std::move(rects));
    return *out ? ClipAnswer::Made : ClipAnswer::Failed;
}

PFN HookedFunction(const DcRecord& dc, FLONG hook, ULONG index) {
    FLONG hooks = 0;
    plat_EngSurfaceInfo(dc.surface, nullptr, &hooks);
    return (hooks & hook) ? DriverFunction(dc, index) : nullptr;
}

BOOL DriverAnswer(BOOL ok) {
    if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_GEN_FAILURE);
    return ok ? TRUE : FALSE;
}

namespace {

MIX MixOf(const DcAttributes& a) {
    MIX fore = (MIX)a.rop2;
    return fore | ((a.bkMode == TRANSPARENT ? (MIX)R2_NOP : fore) << 8);
}

template <typename F>
F Hooked(const DcRecord& dc, FLONG hook, ULONG index) {
    return reinterpret_cast<F>(HookedFunction(dc, hook, index));
}

} // namespace

bool CanDraw(const DcRecord& dc) {
    if (dc.state != DocState::Page || !dc.so) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

BOOL DrawPath(DcRecord& dc, DrawState& ds, PATHOBJ* path, Draw what) {
    const DcAttributes& a = ds.attr;
    const PenInfo& pen = a.pen->pen;
    bool stroke = what != Draw::Fill && (pen.style & PS_STYLE_MASK) != PS_NULL;
    bool fill = what != Draw::Stroke && a.brush->paint.style != BS_NULL;
    PATHDATA first = {};
    PATHOBJ_vEnumStart(path);
    PATHOBJ_bEnum(path, &first);
    PATHOBJ_vEnumStart(path);
    if ((!stroke && !fill) || first.count == 0) return TRUE; // nothing to draw
    XFORML m = WorldToDevice(a);
    RECTFX fx;
    PATHOBJ_vGetBounds(path, &fx);
    LONG reach = stroke ? StrokeReach(pen, a.miterLimit, m) : 0;
    RECTL bounds = {(fx.xLeft >> 4) - reach, (fx.yTop >> 4) - reach, ((fx.xRight + 15) >> 4) + 1 + reach,
                    ((fx.yBottom + 15) >> 4) + 1 + reach};
    CLIPOBJ* clip = nullptr;
    ClipAnswer answer = MakeClip(dc, a, bounds, &clip);
    if (answer != ClipAnswer::Made) return answer == ClipAnswer::Hidden ? TRUE : FALSE;

    BRUSHOBJ* penBrush = stroke ? BrushFor(dc, ds, a.pen, pen.paint) : nullptr;
    BRUSHOBJ* fillBrush = fill ? BrushFor(dc, ds, a.brush, a.brush->paint) : nullptr;
    XFORMOBJ* xform = stroke ? CreateXform(m) : nullptr;
    std::vector<FLOAT_LONG> style;
    LINEATTRS la = {};
    BOOL ok = FALSE;
    try {
        if (stroke) la = LineAttributes(pen, a.miterLimit, style);
        ok = (!stroke || (penBrush && xform)) && (!fill || fillBrush);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (ok) {
        POINTL origin = {0, 0};
        MIX mix = MixOf(a);
        FLONG options = a.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
        SetLastError(ERROR_SUCCESS);
        if (stroke && fill) {
            auto drv = Hooked<PFN_DrvStrokeAndFillPath>(dc, HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath);
            ok = drv ? drv(dc.so, path, clip, xform, penBrush, &la, fillBrush, &origin, mix, options)
                     : EngStrokeAndFillPath(dc.so, path, clip, xform, penBrush, &la, fillBrush, &origin, mix, options);
        } else if (stroke) {
            auto drv = Hooked<PFN_DrvStrokePath>(dc, HOOK_STROKEPATH, INDEX_DrvStrokePath);
            ok = drv ? drv(dc.so, path, clip, xform, penBrush, &origin, &la, mix)
                     : EngStrokePath(dc.so, path, clip, xform, penBrush, &origin, &la, mix);
        } else {
            auto drv = Hooked<PFN_DrvFillPath>(dc, HOOK_FILLPATH, INDEX_DrvFillPath);
            ok = drv ? drv(dc.so, path, clip, fillBrush, &origin, mix, options)
                     : EngFillPath(dc.so, path, clip, fillBrush, &origin, mix, options);
        }
        ok = DriverAnswer(ok);
    }
    DWORD error = GetLastError();
    DeleteXform(xform);
    DeleteClip(clip);
    SetLastError(error);
    return ok;
}

BOOL BlitPattern(DcRecord& dc, DrawState& ds, const RECTL& rect, DWORD rop4) {
    const DcAttributes& a = ds.attr;
    BYTE rop3 = (BYTE)rop4;
    bool usesPattern = ((rop3 >> 4) ^ rop3) & 0x0F;
    if (Empty(rect) || (usesPattern && a.brush->paint.style == BS_NULL)) return TRUE;
    CLIPOBJ* clip = nullptr;
    ClipAnswer answer = MakeClip(dc, a, rect, &clip);
    if (answer != ClipAnswer::Made) return answer == ClipAnswer::Hidden ? TRUE : FALSE;
    BRUSHOBJ* brush = usesPattern ? BrushFor(dc, ds, a.brush, a.brush->paint) : nullptr;
    BOOL ok = FALSE;
    if (!usesPattern || brush) {
        RECTL target = rect;
        POINTL origin = {0, 0};
        SetLastError(ERROR_SUCCESS);
        auto drv = Hooked<PFN_DrvBitBlt>(dc, HOOK_BITBLT, INDEX_DrvBitBlt);
        ok = drv ? drv(dc.so, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, brush, &origin, rop4)
                 : EngBitBlt(dc.so, nullptr, nullptr, clip, nullptr, &target, nullptr, nullptr, brush, &origin, rop4);
        ok = DriverAnswer(ok);
    }
    DWORD error = GetLastError();
    DeleteClip(clip);
    SetLastError(error);
    return ok;
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

// Counts are checked before any point is read.
bool PointsGiven(const POINT* apt, long long cpt, long long least) { return apt && cpt >= least; }

// The current position after a shape that goes on from it; in a bracket
// the figure ends there and takes further lines.
void Advance(HDC hdc, LONG x, LONG y) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return;
    d.draw->attr.position = POINT{x, y};
    d.draw->figureOpen = d.draw->path == PathState::Open;
}

} // namespace

WINBASEAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (lppt) *lppt = d.draw->attr.position;
    d.draw->attr.position = POINT{x, y};
    if (d.draw->path == PathState::Open) d.draw->figureOpen = false; // the next line starts a figure here
    return TRUE;
}

WINBASEAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    PLAT_FAULT_POINT(FALSE);
    BOOL ok = Shape(hdc, Draw::Stroke, Figure::Continues, false,
                    [&](Builder& b, DrawState&) { return b.LineTo(x, y); });
    if (ok) Advance(hdc, x, y);
    return ok;
}

WINBASEAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    PLAT_FAULT_POINT(FALSE);
    if (!PointsGiven(apt, cpt, 2)) return Invalid();
    return Shape(hdc, Draw::Stroke, Figure::New, false, [&](Builder& b, DrawState&) {
        if (!b.MoveTo(apt[0].x, apt[0].y)) return false;
        for (int i = 1; i < cpt; ++i)
            if (!b.LineTo(apt[i].x, apt[i].y)) return false;
        return true;
    });
}

// The figure goes on from the current position, which moves to the last point.
WINBASEAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    PLAT_FAULT_POINT(FALSE);
    if (!PointsGiven(apt, cpt, 1)) return Invalid();
    BOOL ok = Shape(hdc, Draw::Stroke, Figure::Continues, false, [&](Builder& b, DrawState&) {
        for (DWORD i = 0; i < cpt; ++i)
            if (!b.LineTo(apt[i].x, apt[i].y)) return false;
        return true;
    });
    if (ok) Advance(hdc, apt[cpt - 1].x, apt[cpt - 1].y);
    return ok;
}

namespace {

bool AddBeziers(Builder& b, const POINT* apt, DWORD count) {
    for (DWORD i = 0; i + 2 < count; i += 3) {
        double xs[3] = {(double)apt[i].x, (double)apt[i + 1].x, (double)apt[i + 2].x};
        double ys[3] = {(double)apt[i].y, (double)apt[i + 1].y, (double)apt[i + 2].y};
        if (!b.BezierTo(xs, ys)) return false;
    }
    return true;
}

} // namespace

// A start point and three points per curve.
WINBASEAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    PLAT_FAULT_POINT(FALSE);
    if (!PointsGiven(apt, cpt, 4) || (cpt - 1) % 3 != 0) return Invalid();
    return Shape(hdc, Draw::Stroke, Figure::New, false, [&](Builder& b, DrawState&) {
        return b.MoveTo(apt[0].x, apt[0].y) && AddBeziers(b, apt + 1, cpt - 1);
    });
}

WINBASEAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    PLAT_FAULT_POINT(FALSE);
    if (!PointsGiven(apt, cpt, 3) || cpt % 3 != 0) return Invalid();
    BOOL ok = Shape(hdc, Draw::Stroke, Figure::Continues, false,
                    [&](Builder& b, DrawState&) { return AddBeziers(b, apt, cpt); });
    if (ok) Advance(hdc, apt[cpt - 1].x, apt[cpt - 1].y);
    return ok;
}

namespace {

bool AddPolygon(Builder& b, const POINT* apt, int count) {
    if (!b.MoveTo(apt[0].x, apt[0].y)) return false;
    for (int i = 1; i < count; ++i)
        if (!b.LineTo(apt[i].x, apt[i].y)) return false;
    return b.Close();
}

} // namespace

WINBASEAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    PLAT_FAULT_POINT(FALSE);
    if (!PointsGiven(apt, cpt, 2)) return Invalid();
    return Shape(hdc, Draw::StrokeAndFill, Figure::New, false,
                 [&](Builder& b, DrawState&) { return AddPolygon(b, apt, cpt); });
}

// Every count at least 2, read before any point.
WINBASEAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    PLAT_FAULT_POINT(FALSE);
    if (!asz || csz < 1) return Invalid();
    long long total = 0;
    for (int i = 0; i < csz; ++i) {
        if (asz[i] < 2) return Invalid();
        total += asz[i];
    }
    if (!PointsGiven(apt, total, 2)) return Invalid();
    return Shape(hdc, Draw::StrokeAndFill, Figure::New, false, [&](Builder& b, DrawState&) {
        const POINT* p = apt;
        for (int i = 0; i < csz; p += asz[i], ++i)
            if (!AddPolygon(b, p, asz[i])) return false;
        return true;
    });
}

// Boxes without width or height draw nothing.
WINBASEAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    PLAT_FAULT_POINT(FALSE);
    if (left == right || top == bottom) return FindDrawingDc(hdc) ? TRUE : FALSE;
    return Shape(hdc, Draw::StrokeAndFill, Figure::New, false, [&](Builder& b, DrawState& ds) {
        Box x = ShapeBox(ds.attr, left, top, right, bottom);
        // Device order, so that a flipped mapping still gives a horizontal first edge.
        XFORML m = WorldToDevice(ds.attr);
        bool flipX = m.eM11 < 0, flipY = m.eM22 < 0;
        if (m.eM12 == 0 && m.eM21 == 0) {
            if (flipX) std::swap(x.left, x.right);
            if (flipY) std::swap(x.top, x.bottom);
        }
        return b.MoveTo(x.right, x.top) && b.LineTo(x.left, x.top) && b.LineTo(x.left, x.bottom) &&
               b.LineTo(x.right, x.bottom) && b.Close();
    });
}

// Corners are quarter ellipses of width by height, at most the box's size.
WINBASEAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    PLAT_FAULT_POINT(FALSE);
    if (left == right || top == bottom) return FindDrawingDc(hdc) ? TRUE : FALSE;
    if (width == 0 || height == 0) return Rectangle(hdc, left, top, right, bottom);
    return Shape(hdc, Draw::StrokeAndFill, Figure::New, false, [&](Builder& b, DrawState& ds) {
        Box x = ShapeBox(ds.attr, left, top, right, bottom);
        double rx = std::min(std::fabs((double)width), x.right - x.left) / 2;
        double ry = std::min(std::fabs((double)height), x.bottom - x.top) / 2;
        auto corner = [&](double l, double t, double startAngle) {
            return AddArc(b, Box{l, t, l + 2 * rx, t + 2 * ry}, startAngle, kPi / 2);
        };
        return b.MoveTo(x.right, x.top + ry) && corner(x.right - 2 * rx, x.top, 0) &&
               b.LineTo(x.left + rx, x.top) && corner(x.left, x.top, kPi / 2) && b.LineTo(x.left, x.bottom - ry) &&
               corner(x.left, x.bottom - 2 * ry, kPi) && b.LineTo(x.right - rx, x.bottom) &&
               corner(x.right - 2 * rx, x.bottom - 2 * ry, 3 * kPi / 2) && b.Close();
    });
}

// Four quarter curves from the right end of the horizontal axis, flagged
// PO_ELLIPSE for the driver unless the world turns or shears it.
WINBASEAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    PLAT_FAULT_POINT(FALSE);
    if (left == right || top == bottom) return FindDrawingDc(hdc) ? TRUE : FALSE;
    return Shape(hdc, Draw::StrokeAndFill, Figure::New, true, [&](Builder& b, DrawState& ds) {
        Box x = ShapeBox(ds.attr, left, top, right, bottom);
        return b.MoveTo(x.right, (x.top + x.bottom) / 2) && AddArc(b, x, 0, 2 * kPi) && b.Close();
    });
}

namespace {

enum class ArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC hdc, ArcKind kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    if (x1 == x2 || y1 == y2) return FindDrawingDc(hdc) ? TRUE : FALSE;
    Draw what = kind == ArcKind::Arc ? Draw::Stroke : Draw::StrokeAndFill;
    return Shape(hdc, what, Figure::New, false, [&](Builder& b, DrawState& ds) {
        Box x = ShapeBox(ds.attr, x1, y1, x2, y2);
        ArcSpan s = ArcOf(x, x3, y3, x4, y4);
        bool ok = kind == ArcKind::Pie ? b.MoveTo((x.left + x.right) / 2, (x.top + x.bottom) / 2) && b.LineTo(s.x0, s.y0)
                                       : b.MoveTo(s.x0, s.y0);
        ok = ok && AddArc(b, x, s.start, s.sweep);
        return ok && (kind == ArcKind::Arc || b.Close());
    });
}

} // namespace

// From the radial through (x3, y3) to the radial through (x4, y4),
// counterclockwise; the same radial twice is the whole ellipse.
WINBASEAPI BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    PLAT_FAULT_POINT(FALSE);
    return ArcShape(hdc, ArcKind::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
}

WINBASEAPI BOOL WINAPI Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    PLAT_FAULT_POINT(FALSE);
    return ArcShape(hdc, ArcKind::Pie, x1, y1, x2, y2, x3, y3, x4, y4);
}

WINBASEAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    PLAT_FAULT_POINT(FALSE);
    return ArcShape(hdc, ArcKind::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
}

namespace {

// The ROP3 of each ROP2 (index R2_* - 1): the raster operations that use
// only pattern and destination.
static constexpr BYTE kRop2ToRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                         0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

} // namespace

// A rectangle of the brush and destination: DrvBitBlt with the ROP as
// ROP4 (its ROP3 in both bytes) and the brush only when the ROP reads it.
// Under a rotating transform the rectangle is a parallelogram, filled as a
// path with the ROP's mix.
WINBASEAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    PLAT_FAULT_POINT(FALSE);
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    BYTE rop3 = (BYTE)(rop >> 16);
    if (((rop3 >> 2) ^ rop3) & 0x33) return Invalid(); // reads a source
    if (!CanDraw(*d.dc)) return FALSE;
    DcAttributes& a = d.draw->attr;
    XFORML m = WorldToDevice(a);
    if (m.eM12 == 0 && m.eM21 == 0) {
        double x0, y0, x1, y1;
        ToDevice(m, x, y, &x0, &y0);
        ToDevice(m, (double)x + w, (double)y + h, &x1, &y1);
        FIX check;
        if (!ToFix(x0, &check) || !ToFix(y0, &check) || !ToFix(x1, &check) || !ToFix(y1, &check)) return Invalid();
        RECTL rect = {(LONG)std::lround(std::min(x0, x1)), (LONG)std::lround(std::min(y0, y1)),
                      (LONG)std::lround(std::max(x0, x1)), (LONG)std::lround(std::max(y0, y1))};
        return BlitPattern(*d.dc, *d.draw, rect, (DWORD)rop3 | ((DWORD)rop3 << 8));
    }
    int rop2 = (int)(std::find(kRop2ToRop3, kRop2ToRop3 + 16, rop3) - kRop2ToRop3) + 1;
    PATHOBJ* path = EngCreatePath();
    if (!path) return FALSE;
    Builder b(path, m);
    bool built = b.MoveTo(x, y) && b.LineTo((double)x + w, y) && b.LineTo((double)x + w, (double)y + h) &&
                 b.LineTo(x, (double)y + h) && b.Close();
    BOOL ok = FALSE;
    if (built) {
        DcAttributes saved = a;
        a.rop2 = rop2;
        a.bkMode = OPAQUE;
        ok = DrawPath(*d.dc, *d.draw, path, Draw::Fill);
        DWORD error = GetLastError();
        a = std::move(saved);
        SetLastError(error);
    }
    EngDeletePath(path);
    return ok;
}
