// The path calls. Every call goes the same way through the portal: pending
// images out, the page started, the clip, the shape's class, then the
// attributes and the shape once, and a second time for the second pass of a
// transparent stamp.
#include "graph_path.h"

#include "ddm_ids.h"
#include "graph_brush.h"
#include "graph_clip.h"
#include "image_pending.h"
#include "jobstate.h"
#include "pdev.h"
#include "pdev_util.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_printer.h"
#include "xl_stream.h"

#include <cmath>

namespace {

// FillMode values.
constexpr BYTE kFillNonZeroWinding = 0;
constexpr BYTE kFillEvenOdd = 1;
// LineJoinStyle and LineCapStyle values.
constexpr BYTE kJoinMiter = 0;
constexpr BYTE kJoinRound = 1;
constexpr BYTE kJoinBevel = 2;
constexpr BYTE kCapButt = 0;
constexpr BYTE kCapRound = 1;
constexpr BYTE kCapSquare = 2;
// The largest value of a uint16 attribute (pen width, dash entries).
constexpr LONGLONG kMaxU16 = 0xFFFF;
// The largest 28.4 value.
constexpr LONG kMaxFix = 0x7FFFFFFF;
// The most style entries one LineDashStyle can be made of.
constexpr ULONG kMaxStyleEntries = 0xFFFF;

enum class Shape { Ellipse, Rectangle, Path };

// One call of the portal.
struct Call {
    PDEV* pdev;
    PATHOBJ* ppo;
    CLIPOBJ* pco;
    XFORMOBJ* pxo;
    BRUSHOBJ* pboStroke;
    LINEATTRS* la;
    BRUSHOBJ* pboFill;
    POINTL* brushOrg;
    MIX mix;
    FLONG fillOptions;
    int mode;
    const GRAPH_JOBCALLS* job;
    RECTL bounds;       // the path's pixels
    bool selfClip;      // a rectangle fill cut to the clip rectangle instead of clipped by the device
    POINTFIX rect[4];   // the points of a one-rectangle path
};

bool Strokes(const Call& c) { return c.mode != GRAPH_MODE_FILL; }
bool Fills(const Call& c) { return c.mode != GRAPH_MODE_STROKE; }

LONGLONG Clamp(LONGLONG v, LONGLONG low, LONGLONG high) { return v < low ? low : v > high ? high : v; }

// A real value truncated toward zero into 0..high; NaN gives 0.
LONGLONG TruncateReal(FLOAT value, LONGLONG high) {
    if (!(value > 0.0f)) return 0;
    if (value >= (FLOAT)high) return high;
    return (LONGLONG)value;
}

// ---------------------------------------------------------------- classification
// One sub-path of four points in one piece, closed, without Beziers, whose
// first edge is horizontal and whose edges alternate.
bool _Graph_bIsOneRect(PATHOBJ* ppo, POINTFIX out[4]) {
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd = {};
    BOOL more = PATHOBJ_bEnum(ppo, &pd);
    const FLONG need = PD_BEGINSUBPATH | PD_CLOSEFIGURE;
    if (more || pd.count != 4 || !pd.pptfx || (pd.flags & PD_BEZIERS) || (pd.flags & need) != need) return false;
    const POINTFIX* p = pd.pptfx;
    if (p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return false;
    for (int i = 0; i < 4; ++i) out[i] = p[i];
    return true;
}

// A line the device draws with its own shapes: no style array, and either
// cosmetic or, for a rectangle, geometric under an identity transform.
bool _Graph_bIsDirect(const LINEATTRS* la, XFORMOBJ* pxo, bool forRect) {
    if (!la || (la->cstyle && la->pstyle)) return false;
    if (!(la->fl & LA_GEOMETRIC)) return true;
    XFORML xform;
    return forRect && pxo && XFORMOBJ_iGetXform(pxo, &xform) == GX_IDENTITY;
}

Shape _Graph_bGetDrawObject(Call& c) {
    if ((c.ppo->fl & PO_ELLIPSE) && (!Strokes(c) || _Graph_bIsDirect(c.la, c.pxo, false))) return Shape::Ellipse;
    if ((!Strokes(c) || _Graph_bIsDirect(c.la, c.pxo, true)) && _Graph_bIsOneRect(c.ppo, c.rect))
        return Shape::Rectangle;
    return Shape::Path;
}

// ---------------------------------------------------------------- clip
bool Inside(const RECTL& inner, const RECTL& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

BOOL _Graph_bClip(Call& c) {
    RECTFX fx = {};
    PATHOBJ_vGetBounds(c.ppo, &fx);
    c.bounds.left = ConvertPointfixParam(fx.xLeft);
    c.bounds.top = ConvertPointfixParam(fx.yTop);
    // Worked in 64 bits: the bounds of a path may reach the end of the 28.4 range.
    c.bounds.right = (LONG)(((LONGLONG)fx.xRight + 16) >> 4);
    c.bounds.bottom = (LONG)(((LONGLONG)fx.yBottom + 16) >> 4);
    // The header and per-sheet stamps draw on the physical sheet, outside
    // the page's clip.
    if (jobCtrl_isPhysicalStampMode(c.pdev)) return TRUE;
    CLIPOBJ* clip = c.pco;
    POINTFIX unused[4];
    if (c.mode == GRAPH_MODE_FILL && clip && clip->iDComplexity == DC_RECT && !Inside(c.bounds, clip->rclBounds) &&
        _Graph_bIsOneRect(c.ppo, unused)) {
        c.selfClip = true;
        clip = nullptr;
    }
    return Graph_bDoClipObj(c.pdev, clip, &c.bounds);
}

// ---------------------------------------------------------------- line attributes
BOOL _Graph_bSetLineJoinXL(PDEV* pdev, ULONG join) {
    BYTE value = join == JOIN_BEVEL ? kJoinBevel : join == JOIN_MITER ? kJoinMiter : kJoinRound;
    return xl_setlinejoin(pdev, value) == XL_OK;
}

BOOL _Graph_SetLineCapXL(PDEV* pdev, ULONG cap) {
    BYTE value = cap == ENDCAP_SQUARE ? kCapSquare : cap == ENDCAP_BUTT ? kCapButt : kCapRound;
    return xl_setlinecap(pdev, value) == XL_OK;
}

BOOL _Graph_SetMiterLimitXL(PDEV* pdev, FLOAT limit) { return xl_setmiterlimit_r32(pdev, limit) == XL_OK; }

BOOL _Graph_SetLineWidthXL(PDEV* pdev, DWORD width) { return xl_setpenwidth(pdev, width) == XL_OK; }

// One style entry in the line's own units: truncated floats for geometric
// lines, integers for cosmetic ones; never negative.
LONGLONG StyleEntry(const LINEATTRS* la, ULONG i) {
    if (la->fl & LA_GEOMETRIC) return TruncateReal(la->pstyle[i].e, kMaxU16);
    return Clamp(la->pstyle[i].l, 0, kMaxU16);
}

// The dash of the line's style array, each entry times the factor. With
// the start gap the last entry (a gap) comes first and the offset starts
// past it. The offset is taken modulo the pattern's length, which draws
// the same line and keeps it within DashOffset's 16 bits.
BOOL XlSetLineStyle(PDEV* pdev, const LINEATTRS* la, LONGLONG factor) {
    if (!la->pstyle || la->cstyle == 0) return xl_setlinedash_solid(pdev) == XL_OK;
    const ULONG count = la->cstyle;
    if (count > kMaxStyleEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WORD* dash = (WORD*)GlobalAlloc(GMEM_FIXED, (SIZE_T)count * sizeof(WORD));
    if (!dash) return FALSE;
    const bool startGap = (la->fl & LA_STARTGAP) != 0;
    LONGLONG period = 0;
    for (ULONG i = 0; i < count; ++i) {
        ULONG from = startGap ? (i + count - 1) % count : i;
        dash[i] = (WORD)Clamp(StyleEntry(la, from) * factor, 0, kMaxU16);
        period += dash[i];
    }
    if (count % 2) period *= 2; // an odd style swaps dashes and gaps on its second round
    // The style state: how far into the style the line starts.
    LONGLONG styleState = la->elStyleState.l;
    if (la->fl & LA_GEOMETRIC) {
        double e = la->elStyleState.e;
        styleState = std::isfinite(e) ? (LONGLONG)std::trunc(e < -kMaxU16 ? -kMaxU16 : e > kMaxU16 ? kMaxU16 : e) : 0;
    }
    LONGLONG offset = (styleState + (startGap ? StyleEntry(la, count - 1) : 0)) * factor;
    if (period > 0) offset = ((offset % period) + period) % period;
    offset = Clamp(offset, -32768, 32767);
    int result = xl_setlinedash_dash(pdev, count, dash, (SHORT)offset);
    GlobalFree(dash);
    return result == XL_OK;
}

BOOL _Graph_bSetLineAttrs(PDEV* pdev, LINEATTRS* la) {
    if (la->fl & LA_GEOMETRIC) {
        // A limit below 1 (or not a number) cannot be drawn: 1, also for the
        // engine's record.
        if (!(la->eMiterLimit >= 1.0f)) la->eMiterLimit = 1.0f;
        return _Graph_bSetLineJoinXL(pdev, la->iJoin) && _Graph_SetLineCapXL(pdev, la->iEndCap) &&
               _Graph_SetMiterLimitXL(pdev, la->eMiterLimit) &&
               _Graph_SetLineWidthXL(pdev, (DWORD)TruncateReal(la->elWidth.e, kMaxU16)) &&
               XlSetLineStyle(pdev, la, 1);
    }
    if (!_Graph_SetLineWidthXL(pdev, (DWORD)Clamp(la->elWidth.l, 0, kMaxU16))) return FALSE;
    if (la->fl & LA_ALTERNATE) {
        // Every other pixel: one on, one off.
        FLOAT_LONG alternate[2];
        alternate[0].l = alternate[1].l = 1;
        LINEATTRS dotted = *la;
        dotted.cstyle = 2;
        dotted.pstyle = alternate;
        return XlSetLineStyle(pdev, &dotted, 1);
    }
    // Cosmetic style units are pattern-stretch units at the job's resolution.
    LONGLONG factor = (LONGLONG)GetPatternStretchSize(pdev, GRAPH_PATTERN_LINESTYLE) *
                      DDMS_GetShort(pdev, DDM_PRINTQUALITY) / 1200;
    return XlSetLineStyle(pdev, la, factor < 1 ? 1 : factor);
}

// ---------------------------------------------------------------- colours
BOOL _Graph_bSetAttributes(Call& c, BYTE penKind, BYTE brushKind) {
    if (Strokes(c) && !_Graph_bSetLineAttrs(c.pdev, c.la)) return FALSE;
    const DWORD rop4 = MixToRop4(c.mix);
    if (Strokes(c) && !Graph_bSetObjectColor(c.pdev, penKind, c.brushOrg, c.pboStroke, &rop4)) return FALSE;
    if (!Fills(c)) return TRUE;
    if (!Graph_bSetObjectColor(c.pdev, brushKind, c.brushOrg, c.pboFill, &rop4)) return FALSE;
    BYTE fillMode;
    if (c.fillOptions == FP_ALTERNATEMODE) {
        fillMode = kFillEvenOdd;
    } else if (c.fillOptions == FP_WINDINGMODE) {
        fillMode = kFillNonZeroWinding;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return xl_setfillmode(c.pdev, fillMode) == XL_OK;
}

// A stroke paints no inside, a fill no outline; both keep pen and brush.
BOOL _Graph_SetDrawModeXL(PDEV* pdev, int mode) {
    if (mode == GRAPH_MODE_STROKE) return xl_setbrushsource_null(pdev) == XL_OK;
    if (mode == GRAPH_MODE_FILL) return xl_setpensource_null(pdev) == XL_OK;
    return TRUE;
}

// ---------------------------------------------------------------- shapes
BOOL _Graph_DrawEllipseXL(PDEV* pdev, int mode, const RECTL& box) {
    return _Graph_SetDrawModeXL(pdev, mode) && xl_ellipse(pdev, box.left, box.top, box.right, box.bottom) == XL_OK;
}

BOOL _Graph_bSetEllipse(Call& c) {
    RECTFX fx = {};
    PATHOBJ_vGetBounds(c.ppo, &fx);
    RECTL box{ConvertPointfixParam(fx.xLeft), ConvertPointfixParam(fx.yTop), ConvertPointfixParam(fx.xRight),
              ConvertPointfixParam(fx.yBottom)};
    return _Graph_DrawEllipseXL(c.pdev, c.mode, box);
}

BOOL _Graph_DrawRectXL(PDEV* pdev, int mode, const RECTL& box) {
    return _Graph_SetDrawModeXL(pdev, mode) &&
           xl_rectangle(pdev, box.left, box.top, box.right, box.bottom) == XL_OK;
}

BOOL _Graph_bSetRect(Call& c) {
    RECTL fx;
    Graph_vWinRect2DevRectFX(&fx, c.rect[1].x, c.rect[1].y, c.rect[3].x, c.rect[3].y);
    RECTL box{ConvertPointfixParam(fx.left), ConvertPointfixParam(fx.top), ConvertPointfixParam(fx.right),
              ConvertPointfixParam(fx.bottom)};
    if (c.selfClip) {
        const RECTL& clip = c.pco->rclBounds;
        if (box.left < clip.left) box.left = clip.left;
        if (box.top < clip.top) box.top = clip.top;
        if (box.right > clip.right) box.right = clip.right;
        if (box.bottom > clip.bottom) box.bottom = clip.bottom;
        // Wholly outside the clip: nothing of it shows.
        if (box.left > box.right || box.top > box.bottom) return TRUE;
    }
    return _Graph_DrawRectXL(c.pdev, c.mode, box);
}

// The matrix product a x b of row-vector transforms: a applied first.
void _Graph_CombineXform(trvxform* out, const XFORML& a, const trvxform& b) {
    out->eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    out->eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    out->eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    out->eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    out->eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    out->eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
}

// The page transform a geometric line is painted under: the engine's
// transform, then the page's. 1 with *saved the page transform in force
// and *combined the one to paint under; 0 when the engine's transform is the
// identity (nothing changes); -1 when either cannot be read.
int _Graph_GeolineXform(PDEV* pdev, XFORMOBJ* pxo, trvxform* saved, trvxform* combined) {
    if (!pdev->printerObject || Printer_GetCoordinate(pdev->printerObject, saved) != 0) return -1;
    XFORML xform;
    ULONG kind = XFORMOBJ_iGetXform(pxo, &xform);
    if (kind == DDI_ERROR) return -1;
    if (kind == GX_IDENTITY) return 0;
    if (kind == GX_SCALE) {
        // Only the scale shapes the pen; the offsets are already in the points.
        xform.eM12 = xform.eM21 = 0.0f;
        xform.eDx = xform.eDy = 0.0f;
    }
    _Graph_CombineXform(combined, xform, *saved);
    return 1;
}

// The path is painted; a geometric line under its combined transform, which
// is set after the path (the points stay where they were written) and put
// back after PaintPath.
BOOL _Graph_DrawPathXL(Call& c) {
    if (!_Graph_SetDrawModeXL(c.pdev, c.mode)) return FALSE;
    trvxform saved = {}, combined = {};
    int changed = 0;
    if (Strokes(c) && (c.la->fl & LA_GEOMETRIC)) {
        changed = _Graph_GeolineXform(c.pdev, c.pxo, &saved, &combined);
        if (changed < 0 || (changed && c.job->setCoordinate(c.pdev, &combined) != 0)) return FALSE;
    }
    BOOL ok = xl_paintpath(c.pdev) == XL_OK;
    if (changed && c.job->setCoordinate(c.pdev, &saved) != 0) ok = FALSE;
    return ok;
}

BOOL _Graph_bSetCommonPath(Call& c) {
    BOOL written = FALSE;
    if (!Graph_bCommonPathXL(c.pdev, c.ppo, nullptr, 0, 0, &written)) return FALSE;
    // A path without points has nothing to paint.
    return written ? _Graph_DrawPathXL(c) : TRUE;
}

// Attributes and shape, with the pen and brush kinds of the pass.
BOOL DrawPass(Call& c, Shape shape, BYTE penKind, BYTE brushKind) {
    if (!_Graph_bSetAttributes(c, penKind, brushKind)) return FALSE;
    switch (shape) {
    case Shape::Ellipse:
        return _Graph_bSetEllipse(c);
    case Shape::Rectangle:
        return _Graph_bSetRect(c);
    case Shape::Path:
        break;
    }
    return _Graph_bSetCommonPath(c);
}

BOOL _Graph_bDDIPortal(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* la,
                       BRUSHOBJ* pboFill, POINTL* brushOrg, MIX mix, FLONG fillOptions, int mode,
                       const GRAPH_JOBCALLS* job) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev || (pdev->ddiState & DDI_JOB_FAILED)) return FALSE;
    if (!job || !job->informStartDDI || !job->setCoordinate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Image_OutputZafImage(pdev, 1) != 0) return FALSE;
    // A drawing that reaches no page is not drawn.
    if (job->informStartDDI(pdev) != 0) return FALSE;
    Call c = {pdev, ppo, pco, pxo, pboStroke, la, pboFill, brushOrg, mix, fillOptions, mode, job, {}, false, {}};
    if (!_Graph_bClip(c)) return FALSE;
    const Shape shape = _Graph_bGetDrawObject(c);
    // A stroked rectangle of no size is drawn with round joins, so that it
    // shows as a round dot of the pen's width.
    LINEATTRS roundJoin;
    if (shape == Shape::Rectangle && Strokes(c) && c.rect[1].x == c.rect[3].x && c.rect[1].y == c.rect[3].y) {
        roundJoin = *la;
        roundJoin.iJoin = JOIN_ROUND;
        c.la = &roundJoin;
    }
    BOOL ok = DrawPass(c, shape, GRAPH_OBJ_PEN, GRAPH_OBJ_BRUSH);
    if (ok && jobCtrl_isStampDrawMode(pdev) && jobCtrl_isStampTransparency(pdev))
        ok = DrawPass(c, shape, GRAPH_OBJ_STAMP_PEN, GRAPH_OBJ_STAMP_BRUSH);
    if (c.la == &roundJoin) la->eMiterLimit = roundJoin.eMiterLimit;
    return ok;
}

BOOL BadArguments() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

BOOL Graph_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                         LINEATTRS* plineattrs, MIX mix, const GRAPH_JOBCALLS* job) {
    if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return BadArguments();
    return _Graph_bDDIPortal(pso, ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0, GRAPH_MODE_STROKE,
                             job);
}

BOOL Graph_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                       FLONG flOptions, const GRAPH_JOBCALLS* job) {
    if (!pso || !ppo) return BadArguments();
    return _Graph_bDDIPortal(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions,
                             GRAPH_MODE_FILL, job);
}

BOOL Graph_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                FLONG flOptions, const GRAPH_JOBCALLS* job) {
    if (!pso || !ppo || !plineattrs || ((plineattrs->fl & LA_GEOMETRIC) && !pxo)) return BadArguments();
    return _Graph_bDDIPortal(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions,
                             GRAPH_MODE_STROKEFILL, job);
}

void Graph_vWinRect2DevRectLONG(RECTL* out, LONG left, LONG top, LONG right, LONG bottom) {
    if (!out) return;
    out->left = left < right ? left : right;
    out->right = left < right ? right : left;
    out->top = top < bottom ? top : bottom;
    out->bottom = top < bottom ? bottom : top;
}

void Graph_vWinRect2DevRectFX(RECTL* out, FIX left, FIX top, FIX right, FIX bottom) {
    if (!out) return;
    Graph_vWinRect2DevRectLONG(out, left, top, right, bottom);
    // At the end of the range the edge grows to the left or the top instead.
    if (out->left == out->right) {
        if (out->right < kMaxFix) ++out->right;
        else --out->left;
    }
    if (out->top == out->bottom) {
        if (out->bottom < kMaxFix) ++out->bottom;
        else --out->top;
    }
}
