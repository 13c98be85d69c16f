// Regions and clipping: regions as banded rectangles (gdi_draw.h) with
// their set operations, the region objects of CreateRectRgn and
// CombineRgn, and a printer context's clip region in device pixels
// (SelectClipRgn, ExtSelectClipRgn, IntersectClipRect, ExcludeClipRect).
// Not here: elliptic and polygonal regions, region queries.
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace plat {
namespace gdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>; // [left, right) in x order, apart

// The spans of a region's band that covers [top, bottom).
Spans SpansAt(const Region& r, LONG top, LONG bottom) {
    // The stretch must not cross an edge of the region, which CombineRegions ensures by cutting at
    // every top and bottom. A rectangle that covers only part of the stretch is left out, and a
    // stretch outside all rectangles gives no spans.
    Spans s;
    for (const RECTL& rc : r.rects)
        if (rc.top <= top && rc.bottom >= bottom) s.emplace_back(rc.left, rc.right);
    return s; // the band's rectangles come from the left and do not overlap
}

// The caller passes neighbouring edges as x0 and x1, so a piece lies wholly inside one span or
// wholly outside all of them; a partial overlap cannot occur.
bool Inside(const Spans& s, LONG x0, LONG x1) {
    for (const auto& sp : s)
        if (sp.first <= x0 && sp.second >= x1) return true;
    return false;
}

// Decides for one piece of a line from whether it lies in the first and in the second operand. The
// order of the operands matters for RGN_DIFF only.
bool Keep(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Cuts the line at every edge of both operands and tests each piece. With a = [0,10), b = [5,20)
// and RGN_XOR the edges are 0, 5, 10, 20; the middle piece lies in both and drops out, which
// leaves [0,5) and [10,20).
Spans CombineSpans(const Spans& a, const Spans& b, int mode) {
    std::vector<LONG> xs;
    for (const auto& sp : a) xs.insert(xs.end(), {sp.first, sp.second});
    for (const auto& sp : b) xs.insert(xs.end(), {sp.first, sp.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Keep(mode, Inside(a, xs[i], xs[i + 1]), Inside(b, xs[i], xs[i + 1]))) continue;
        // A piece that touches the last span grows it, so equal coverage always gives equal spans.
        // CombineRegions relies on that when it compares a band with the one above.
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

} // namespace

// Corners may come in any order: (10, 0, 0, 5) gives the rectangle 0, 0, 10, 5. A rectangle
// without width or height gives a region with no rectangles, the one form of an empty region here.
Region RectRegion(LONG left, LONG top, LONG right, LONG bottom) {
    Region r;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left < right && top < bottom) r.rects.push_back(RECTL{left, top, right, bottom});
    return r;
}

// Band by band: the bands are the stretches between every top and bottom
// of either region; a band with the same spans as the one just above it
// grows that one.
bool CombineRegions(const Region& a, const Region& b, int mode, Region* out) {
    try {
        // A copy takes the first operand and ignores b, so callers pass the wanted region as a.
        if (mode == RGN_COPY) {
            *out = a;
            return true;
        }
        // Squares (0,0,10,10) and (5,5,15,15) under RGN_OR give the edges 0, 5, 10, 15 and so
        // three bands, with the spans [0,10), [0,15) and [5,15).
        std::vector<LONG> ys;
        for (const Region* r : {&a, &b})
            for (const RECTL& rc : r->rects) ys.insert(ys.end(), {rc.top, rc.bottom});
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        // Built apart from out, so that out may be one of the operands, as in DrawText's clipping.
        Region result;
        Spans above;
        size_t aboveFirst = 0;
        LONG aboveBottom = 0;
        for (size_t i = 0; i + 1 < ys.size(); ++i) {
            Spans s = CombineSpans(SpansAt(a, ys[i], ys[i + 1]), SpansAt(b, ys[i], ys[i + 1]), mode);
            if (s.empty()) {
                // A gap ends the band above; equal spans below the gap must start rectangles of
                // their own.
                above.clear();
                continue;
            }
            if (!above.empty() && s == above && aboveBottom == ys[i]) {
                // The rectangles from aboveFirst on are the whole last band, and they must all
                // grow together to keep one bottom edge per band.
                for (size_t k = aboveFirst; k < result.rects.size(); ++k) result.rects[k].bottom = ys[i + 1];
            } else {
                aboveFirst = result.rects.size();
                for (const auto& sp : s) result.rects.push_back(RECTL{sp.first, ys[i], sp.second, ys[i + 1]});
                above = s;
            }
            aboveBottom = ys[i + 1];
        }
        *out = std::move(result);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// An empty region gives the all-zero rectangle.
RECTL RegionBounds(const Region& r) {
    if (r.rects.empty()) return RECTL{0, 0, 0, 0};
    RECTL b = r.rects.front();
    for (const RECTL& rc : r.rects) {
        b.left = std::min(b.left, rc.left);
        b.top = std::min(b.top, rc.top);
        b.right = std::max(b.right, rc.right);
        b.bottom = std::max(b.bottom, rc.bottom);
    }
    return b;
}

// Counting rectangles is enough because CombineRegions joins touching spans and equal bands: a
// rectangle cut up and put together again is one rectangle and counts as simple.
int RegionComplexity(const Region& r) {
    return r.rects.empty() ? NULLREGION : r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

// A named constant because FindObject takes the wanted kind by address.
const ObjectKind kRegion = ObjectKind::Region;

// Takes the region by value and moves it into a new shared object; the handle returned comes from
// the object table.
HRGN AddRegion(Region r) {
    std::shared_ptr<GdiObject> o;
    try {
        o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Region;
        o->region = std::move(r);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HRGN>(AddObject(std::move(o)));
}

// The context's clip combined with a region; with no clip set the clip
// stands for the whole surface. The new complexity, ERROR out of memory.
int CombineClip(DcRecord& dc, DcAttributes& a, const Region& with, int mode) {
    // A context without a surface counts as an empty one, so combining starts from no area.
    Region current = a.clipped ? a.clip : RectRegion(0, 0, dc.so ? dc.so->sizlBitmap.cx : 0,
                                                   dc.so ? dc.so->sizlBitmap.cy : 0);
    Region result;
    // CombineRegions copies its first operand, hence the new region goes there for RGN_COPY.
    if (!CombineRegions(mode == RGN_COPY ? with : current, with, mode, &result)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return ERROR;
    }
    // Reached only after success, so a failed call leaves the old clip in force. The flag is set
    // even for an empty result: an empty clip lets nothing through, while no clip means the whole
    // surface.
    a.clip = std::move(result);
    a.clipped = true;
    return RegionComplexity(a.clip);
}

// A logical rectangle in device pixels: the bounds of its mapped corners,
// rounded to the nearest pixel.
bool DeviceRect(const DcAttributes& a, int left, int top, int right, int bottom, Region* out) {
    // All four corners are mapped, since under a rotation or shear any of them can be the
    // outermost.
    XFORML m = WorldToDevice(a);
    double xs[4], ys[4];
    ToDevice(m, left, top, &xs[0], &ys[0]);
    ToDevice(m, right, top, &xs[1], &ys[1]);
    ToDevice(m, right, bottom, &xs[2], &ys[2]);
    ToDevice(m, left, bottom, &xs[3], &ys[3]);
    double l = *std::min_element(xs, xs + 4), r = *std::max_element(xs, xs + 4);
    double t = *std::min_element(ys, ys + 4), b = *std::max_element(ys, ys + 4);
    constexpr double kLimit = 134217727.0; // what 28.4 holds
    // Written as a negated conjunction so that a NaN, which fails every comparison, is refused
    // too. The check must precede lround, whose result has to fit a LONG.
    if (!(l >= -kLimit && r <= kLimit && t >= -kLimit && b <= kLimit)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *out = RectRegion((LONG)std::lround(l), (LONG)std::lround(t), (LONG)std::lround(r), (LONG)std::lround(b));
    return true;
}

// The rectangle is logical and goes through the current transform, unlike the regions of
// ExtSelectClipRgn, which are taken as device pixels.
int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return ERROR;
    Region r;
    if (!DeviceRect(d.draw->attr, left, top, right, bottom, &r)) return ERROR;
    return CombineClip(*d.dc, d.draw->attr, r, mode);
}

} // namespace

WINBASEAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    PLAT_FAULT_POINT(nullptr);
    return AddRegion(RectRegion(x1, y1, x2, y2));
}

WINBASEAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

// The destination must be an existing region; its old content is replaced, and it may be one of
// the sources as well.
WINBASEAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    PLAT_FAULT_POINT(ERROR);
    // The five modes are consecutive values from RGN_AND to RGN_COPY, so a range check covers
    // them.
    if (iMode < RGN_AND || iMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    std::shared_ptr<GdiObject> dst = FindObject(hrgnDst, &kRegion), a = FindObject(hrgnSrc1, &kRegion);
    // RGN_COPY does not look at hrgnSrc2, which may then be NULL or stale; the first source stands
    // in for it.
    std::shared_ptr<GdiObject> b = iMode == RGN_COPY ? a : FindObject(hrgnSrc2, &kRegion);
    if (!dst || !a || !b) return ERROR;
    Region result;
    if (!CombineRegions(a->region, b->region, iMode, &result)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return ERROR;
    }
    dst->region = std::move(result);
    return RegionComplexity(dst->region);
}

WINBASEAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

// NULL with RGN_COPY removes the clip (SIMPLEREGION: the whole surface).
WINBASEAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    PLAT_FAULT_POINT(ERROR);
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY || (!hrgn && mode != RGN_COPY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    DcAttributes& a = d.draw->attr;
    // Only RGN_COPY gets here with a NULL region, because the check above refuses the other modes.
    if (!hrgn) {
        a.clipped = false;
        a.clip = Region();
        return SIMPLEREGION;
    }
    std::shared_ptr<GdiObject> r = FindObject(hrgn, &kRegion);
    if (!r) return ERROR;
    // The clip receives a copy of the region's rectangles, so later changes to the region object
    // do not reach the context.
    return CombineClip(*d.dc, a, r->region, mode);
}

WINBASEAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    PLAT_FAULT_POINT(ERROR);
    return ClipWithRect(hdc, left, top, right, bottom, RGN_AND);
}

// On a 100 by 100 surface without a clip, excluding the device rectangle 0, 0, 100, 20 leaves 0,
// 20, 100, 100 and returns SIMPLEREGION.
WINBASEAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    PLAT_FAULT_POINT(ERROR);
    return ClipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}
