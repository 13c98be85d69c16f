// Text on a printer context: the glyphs of the selected font laid out from
// the reference point (alignment, the font's advances or the application's
// spacing array, the escapement's baseline) into a string object of device
// positions, and one DrvTextOut with the font object, the clip (the
// context's, cut to the rectangle with ETO_CLIPPED), the text colour's
// brush, the opaque rectangle and its brush, and the underline and
// strike-out rectangles of horizontal text. Not here: choosing and
// realizing the font (font.cpp), drawing glyphs.
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace plat {
namespace gdi {
namespace {

// The characters of one call at most.
constexpr UINT kMaxText = 1u << 20;
// Text is painted with its colour whatever the context's ROP2.
constexpr MIX kTextMix = R2_COPYPEN | (R2_COPYPEN << 8);

// Returns bool, which converts to FALSE in the exported calls.
bool Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Positions stay in double until the last step, so that rounding does not add up along a string.
struct Point {
    double x, y;
};

// The smallest device rectangle (right and bottom exclusive) holding the points.
RECTL Bounds(const Point* p, size_t n) {
    // Needs at least one point. Edges round outwards: x from 1.2 to 7.5 gives 1 to 8.
    double l = p[0].x, t = p[0].y, r = p[0].x, b = p[0].y;
    for (size_t i = 1; i < n; ++i) {
        l = std::min(l, p[i].x);
        t = std::min(t, p[i].y);
        r = std::max(r, p[i].x);
        b = std::max(b, p[i].y);
    }
    // Limits the value before the cast, as a double outside LONG's range has no defined
    // conversion. The limit of 1e9 also leaves room for the margin DrawText adds.
    auto clamp = [](double v) { return (LONG)std::max(-1e9, std::min(1e9, v)); };
    return RECTL{clamp(std::floor(l)), clamp(std::floor(t)), clamp(std::ceil(r)), clamp(std::ceil(b))};
}

RECTL Union(const RECTL& a, const RECTL& b) {
    return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
}

// The application's rectangle on the device.
RECTL DeviceRect(const XFORML& m, const RECT& r) {
    // Bit 0 of the index picks the x and bit 1 the y, so p[0] and p[3] are opposite corners. A
    // rotated rectangle is represented by its bounding rectangle.
    Point p[4];
    const double xs[2] = {(double)r.left, (double)r.right}, ys[2] = {(double)r.top, (double)r.bottom};
    for (int i = 0; i < 4; ++i) ToDevice(m, xs[i & 1], ys[i >> 1], &p[i].x, &p[i].y);
    RECTL d = Bounds(p, 4);
    // Device pixels of an axis-parallel rectangle: its corners round.
    if (m.eM12 == 0 && m.eM21 == 0)
        d = RECTL{(LONG)std::lround(std::min(p[0].x, p[3].x)), (LONG)std::lround(std::min(p[0].y, p[3].y)),
                  (LONG)std::lround(std::max(p[0].x, p[3].x)), (LONG)std::lround(std::max(p[0].y, p[3].y))};
    return d;
}

// What Lay works out for one string, passed on by DrawText to the string object, the extra
// rectangles and the current position.
struct Layout {
    std::vector<GLYPHPOS> glyphs;
    Point start = {0, 0}, end = {0, 0}; // the baseline's ends on the device
    RECTL background = {0, 0, 0, 0};
    FLONG accel = 0;
    ULONG charInc = 0;
};

// Every glyph's device origin from the reference point.
bool Lay(DcRecord& dc, DrawState& ds, RealizedFont& rf, double refX, double refY, UINT options, LPCWSTR text,
         UINT count, const INT* dx, Layout* out) {
    std::vector<HGLYPH> handles;
    std::vector<LONG> advances;
    // With ETO_GLYPH_INDEX the text already holds glyph indexes instead of characters.
    bool indexes = (options & ETO_GLYPH_INDEX) != 0;
    if (!GlyphsOf(dc, rf, text, count, indexes, &handles, &advances)) return false;
    XFORML m = WorldToDevice(ds.attr);
    std::vector<Point> steps(count);
    Point total = {0, 0};
    for (UINT i = 0; i < count; ++i) {
        Point s;
        // With ETO_PDY the array holds two values per glyph, an x and a y distance. They are
        // distances, so only the matrix's linear part applies, without eDx and eDy.
        if (dx && (options & ETO_PDY)) {
            s.x = m.eM11 * dx[2 * i] + m.eM21 * dx[2 * i + 1];
            s.y = m.eM12 * dx[2 * i] + m.eM22 * dx[2 * i + 1];
        } else {
            // The application's spacing is in logical units and is divided down to pixels, while
            // the font's advances are used as they are. With logicalPerPixel 0.5 a spacing of 10
            // is 20 pixels along the baseline.
            double along = dx ? dx[i] / rf.logicalPerPixel : (double)advances[i];
            s = Point{rf.baseX * along, rf.baseY * along};
        }
        steps[i] = s;
        total.x += s.x;
        total.y += s.y;
    }
    UINT align = ds.attr.textAlign;
    Point start = {refX, refY};
    // TA_CENTER contains the TA_RIGHT bit, so it is compared whole and tested first. For a width
    // of 100 and a reference x of 300 the text starts at 250 centred, 200 right-aligned and 300
    // left-aligned.
    if ((align & TA_CENTER) == TA_CENTER) {
        start.x -= total.x / 2;
        start.y -= total.y / 2;
    } else if (align & TA_RIGHT) {
        start.x -= total.x;
        start.y -= total.y;
    }
    // TA_BASELINE likewise contains the TA_BOTTOM bit. Its branch is empty because the reference
    // point is on the baseline already.
    if ((align & TA_BASELINE) == TA_BASELINE) {
    } else if (align & TA_BOTTOM) {
        start.x -= rf.downX * rf.descent;
        start.y -= rf.downY * rf.descent;
    } else {
        // Top alignment, the value 0: the baseline lies one ascent below the reference point, so
        // an ascent of 12 under y 50 puts upright text's baseline at 62.
        start.x += rf.downX * rf.ascent;
        start.y += rf.downY * rf.ascent;
    }
    out->start = start;
    out->end = Point{start.x + total.x, start.y + total.y};
    out->glyphs.resize(count);
    // The exact position is carried on and only each glyph's copy is rounded. Steps of 7.4 from 0
    // give 0, 7, 15, 22; rounded steps would reach only 21.
    Point at = start;
    for (UINT i = 0; i < count; ++i) {
        GLYPHPOS& g = out->glyphs[i];
        g.hg = handles[i];
        // Glyphs of a device face carry no definition pointer, only their handle.
        g.pgdf = rf.deviceFace ? nullptr : FontGlyphDef(rf.fo, handles[i]);
        g.ptl = POINTL{(LONG)std::floor(at.x + 0.5), (LONG)std::floor(at.y + 0.5)};
        at.x += steps[i].x;
        at.y += steps[i].y;
    }

    // The cells: from the ascent above the baseline to the descent below it.
    Point up = {-rf.downX * rf.ascent, -rf.downY * rf.ascent}, down = {rf.downX * rf.descent, rf.downY * rf.descent};
    // Both ends of the baseline contribute both corners, as the text may slant or run backwards.
    Point cell[4] = {{start.x + up.x, start.y + up.y},
                     {start.x + down.x, start.y + down.y},
                     {out->end.x + up.x, out->end.y + up.y},
                     {out->end.x + down.x, out->end.y + down.y}};
    out->background = Bounds(cell, 4);

    FLONG accel = 0;
    if (!dx) accel |= SO_FLAG_DEFAULT_PLACEMENT;
    if (indexes) accel |= SO_GLYPHINDEX_TEXTOUT;
    if (dx && (options & ETO_PDY)) accel |= SO_DXDY;
    if (ds.attr.graphicsMode == GM_ADVANCED && rf.escapement != ds.attr.font->logfont.lfOrientation)
        accel |= SO_ESC_NOT_ORIENT;
    constexpr double kFlat = 1e-9;
    // The tolerance absorbs what trigonometry leaves of a zero component. ETO_PDY text is neither
    // horizontal nor vertical, since its glyphs may leave the baseline; it therefore gets no
    // underline, strike-out or automatic background.
    bool horizontal = std::fabs(rf.baseY) < kFlat && !(accel & SO_DXDY);
    bool vertical = std::fabs(rf.baseX) < kFlat && !(accel & SO_DXDY);
    if (horizontal) accel |= SO_HORIZONTAL | (rf.baseX < 0 ? SO_REVERSED : 0);
    if (vertical) accel |= SO_VERTICAL | (rf.baseY < 0 ? SO_REVERSED : 0);
    // A fixed-pitch string whose glyphs stand one increment apart.
    const IFIMETRICS& ifi = *rf.ifi;
    bool fixed = (ifi.flInfo & (FM_INFO_CONSTANT_WIDTH | FM_INFO_DBCS_FIXED_PITCH)) || (ifi.jWinPitchAndFamily & 3) == FIXED_PITCH;
    if (fixed && (horizontal || vertical) && count > 0) {
        // Measured on the rounded positions that the string object will hold. A single glyph has
        // no neighbour, so its own step counts.
        LONG inc = count > 1 ? std::labs(horizontal ? out->glyphs[1].ptl.x - out->glyphs[0].ptl.x
                                                    : out->glyphs[1].ptl.y - out->glyphs[0].ptl.y)
                             : (LONG)std::lround(std::hypot(steps[0].x, steps[0].y));
        bool even = inc > 0;
        // One differing gap or a glyph off the line is enough to leave charInc at 0: an advance of
        // 7.4 gives gaps of 7, 8, 7 and fails.
        for (UINT i = 1; even && i < count; ++i) {
            const POINTL& a = out->glyphs[i - 1].ptl;
            const POINTL& b = out->glyphs[i].ptl;
            even = horizontal ? std::labs(b.x - a.x) == inc && b.y == a.y : std::labs(b.y - a.y) == inc && b.x == a.x;
        }
        if (even) out->charInc = (ULONG)inc;
    }
    out->accel = accel;
    return true;
}

// Underline and strike-out of horizontal text, then the all-zero rectangle.
std::vector<RECTL> ExtraRects(const RealizedFont& rf, const LOGFONTW& lf, const Layout& l) {
    std::vector<RECTL> rects;
    if (!(l.accel & SO_HORIZONTAL) || (!lf.lfUnderline && !lf.lfStrikeOut)) return rects;
    const IFIMETRICS& m = *rf.ifi;
    // Converts the font's design units into pixels. With emY 100 and 1000 units per em the factor
    // is 0.1; an underscore position of -100 and size of 40 on a baseline at y 200 give a line
    // from 208 to 212.
    double scale = rf.emY / m.fwdUnitsPerEm;
    LONG left = (LONG)std::lround(std::min(l.start.x, l.end.x)), right = (LONG)std::lround(std::max(l.start.x, l.end.x));
    auto line = [&](double position, double size) {
        // At least one pixel, so that lines of small fonts do not vanish.
        LONG thick = std::max<LONG>(1, (LONG)std::lround(size * scale));
        // Font positions count upwards from the baseline and device y downwards, hence the
        // subtraction. The position is the middle of the line, so half the thickness goes above
        // it.
        LONG top = (LONG)std::lround(l.start.y - position * scale - thick / 2.0);
        rects.push_back(RECTL{left, top, right, top + thick});
    };
    if (lf.lfUnderline) line(m.fwdUnderscorePosition, m.fwdUnderscoreSize);
    // A font that gives no strike-out size uses the underscore's.
    if (lf.lfStrikeOut) line(m.fwdStrikeoutPosition, m.fwdStrikeoutSize ? m.fwdStrikeoutSize : m.fwdUnderscoreSize);
    // The driver receives a bare pointer without a count, so the zero rectangle marks the end of
    // the list.
    if (!rects.empty()) rects.push_back(RECTL{0, 0, 0, 0});
    return rects;
}

BOOL DrawText(DcRecord& dc, DrawState& ds, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
              const INT* dx) {
    DcAttributes& a = ds.attr;
    RealizedFont* rf = RealizeFont(dc, ds);
    if (!rf) return FALSE;
    FONTOBJ* fo = rf->fo;
    XFORML m = WorldToDevice(a);
    bool updateCp = (a.textAlign & TA_UPDATECP) != 0;
    double refX, refY;
    // With TA_UPDATECP the current position replaces the x and y of the call.
    ToDevice(m, updateCp ? a.position.x : x, updateCp ? a.position.y : y, &refX, &refY);
    Layout layout;
    RECTL opaque = {0, 0, 0, 0};
    std::vector<RECTL> extra;
    std::u16string original;
    try {
        if (!Lay(dc, ds, *rf, refX, refY, options, text, count, dx, &layout)) return FALSE;
        extra = ExtraRects(*rf, a.font->logfont, layout);
        original.assign(text, count);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    bool hasOpaque = false;
    // The application's rectangle takes precedence over the background mode: cells that stick out
    // of it are not filled. Without it, OPAQUE mode fills behind horizontal text only.
    if (rect && (options & ETO_OPAQUE)) {
        opaque = DeviceRect(m, *rect);
        hasOpaque = true;
    } else if (a.bkMode == OPAQUE && (layout.accel & SO_HORIZONTAL)) {
        opaque = layout.background;
        hasOpaque = true;
    }
    // Glyphs may reach beyond their cells (slants, accents): the bounds allow for it.
    LONG reach = (LONG)std::ceil(rf->emY / 2) + 2;
    RECTL bounds = layout.background;
    bounds = RECTL{bounds.left - reach, bounds.top - reach, bounds.right + reach, bounds.bottom + reach};
    if (hasOpaque) bounds = Union(bounds, opaque);

    DcAttributes clipped = a; // the context's clip, cut to the rectangle
    // The cut goes into a copy of the attributes, so the context's own clip is unchanged after the
    // call.
    if (rect && (options & ETO_CLIPPED)) {
        RECTL r = DeviceRect(m, *rect);
        Region cut = RectRegion(r.left, r.top, r.right, r.bottom);
        // The rectangle stands alone when the context has no clip. Here cut is operand and result
        // at once, which CombineRegions allows.
        if (a.clipped && !CombineRegions(a.clip, cut, RGN_AND, &cut)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        clipped.clipped = true;
        clipped.clip = std::move(cut);
    }
    CLIPOBJ* clip = nullptr;
    // An answer other than Made or Failed skips the drawing but leaves ok TRUE, so the current
    // position still advances.
    ClipAnswer answer = MakeClip(dc, clipped, bounds, &clip);
    if (answer == ClipAnswer::Failed) return FALSE;
    BOOL ok = TRUE;
    if (answer == ClipAnswer::Made) {
        StringRealization sr;
        sr.glyphs = std::move(layout.glyphs);
        sr.text = std::move(original);
        sr.accel = layout.accel;
        sr.charInc = layout.charInc;
        sr.background = layout.background;
        STROBJ* so = CreateStringObject(std::move(sr));
        BrushRealizer solid;
        solid.device = DevicePalette(dc);
        BRUSHOBJ* fore = CreateBrush(a.textColor, nullptr, solid);
        BRUSHOBJ* back = hasOpaque ? CreateBrush(a.bkColor, nullptr, solid) : nullptr;
        // Stays FALSE when the string object or a needed brush could not be created; the cleanup
        // below runs either way.
        ok = FALSE;
        if (so && fore && (!hasOpaque || back)) {
            POINTL origin = {0, 0};
            // Clears an older error so that the code saved after the call does not stem from
            // earlier work.
            SetLastError(ERROR_SUCCESS);
            // Without a hooked driver function the engine's EngTextOut draws with the same
            // arguments.
            auto drv = reinterpret_cast<PFN_DrvTextOut>(HookedFunction(dc, HOOK_TEXTOUT, INDEX_DrvTextOut));
            RECTL* extraRects = extra.empty() ? nullptr : extra.data();
            RECTL* opaqueRect = hasOpaque ? &opaque : nullptr;
            ok = drv ? drv(dc.so, so, fo, clip, extraRects, opaqueRect, fore, back, &origin, kTextMix)
                     : EngTextOut(dc.so, so, fo, clip, extraRects, opaqueRect, fore, back, &origin, kTextMix);
            ok = DriverAnswer(ok);
        }
        // The deletions may change the last error, so it is saved before them and restored after.
        // They run in the reverse order of creation.
        DWORD error = GetLastError();
        DeleteBrush(back);
        DeleteBrush(fore);
        DeleteStringObject(so);
        DeleteClip(clip);
        SetLastError(error);
    }
    if (ok && updateCp) {
        // The current position moves to the other end of the text: after
        // it from the left, before it from the right.
        UINT h = a.textAlign & TA_CENTER;
        // The shift is a device distance and must go back through the inverse of the matrix's
        // linear part. At a scale of 2 both ways, 100 pixels become 2 * 100 / 4 = 50 logical
        // units, or -50 with TA_RIGHT. Centred text leaves the position alone, as does a matrix
        // without an inverse.
        double det = (double)m.eM11 * m.eM22 - (double)m.eM12 * m.eM21;
        if (h != TA_CENTER && det != 0) {
            double sign = h == TA_RIGHT ? -1 : 1;
            double tx = (layout.end.x - layout.start.x) * sign, ty = (layout.end.y - layout.start.y) * sign;
            double lx = (m.eM22 * tx - m.eM21 * ty) / det, ly = (m.eM11 * ty - m.eM12 * tx) / det;
            a.position.x += (LONG)std::lround(lx);
            a.position.y += (LONG)std::lround(ly);
        }
    }
    return ok;
}

} // namespace
} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

// Bits outside the three masks are dropped silently. A previous value of 0 is valid (left, top),
// so failure is reported as GDI_ERROR.
WINBASEAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return GDI_ERROR;
    UINT previous = d.draw->attr.textAlign;
    d.draw->attr.textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return previous;
}

WINBASEAPI UINT WINAPI GetTextAlign(HDC hdc) {
    DrawingDc d = FindDrawingDc(hdc);
    return d ? d.draw->attr.textAlign : GDI_ERROR;
}

// An opaque rectangle without text draws nothing.
WINBASEAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                                   UINT c, const INT* lpDx) {
    PLAT_FAULT_POINT(FALSE);
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    // The length limit is checked before anything is allocated for the glyphs.
    if (c > kMaxText || (c > 0 && !lpString)) return Invalid();
    if (!CanDraw(*d.dc)) return FALSE;
    // Comes after the page check, so empty text outside a page still fails. DrawText can count on
    // at least one character.
    if (c == 0) return TRUE;
    return DrawText(*d.dc, *d.draw, x, y, options, lprect, lpString, c, lpDx);
}

WINBASEAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    PLAT_FAULT_POINT(FALSE);
    // Must precede the cast, which would turn -1 into 4294967295.
    if (c < 0) return Invalid();
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, (UINT)c, nullptr);
}
