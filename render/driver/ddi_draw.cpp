// The drawing and font calls of the function table. The path calls and the
// blits are drawn by the graphics layer and text by the text output, all
// handed the job's page start and page transform, and brushes are realized
// there.
// The font queries describe the PDEV's device fonts (render/text/devfont):
// their metrics, kerning pairs and glyph sets, and their glyphs' widths and
// extents under the font object's transform.
#include "ddi_handlers.h"
#include "ddm_ids.h"
#include "devfont.h"
#include "graph_brush.h"
#include "graph_path.h"
#include "image.h"
#include "jobctrl.h"
#include "joboutput.h"
#include "pdev.h"
#include "pdev_util.h"
#include "xltext.h"

#include <cstring>

namespace {

// The job's side of a drawing call, which the graphics layer below cannot
// reach itself.
constexpr GRAPH_JOBCALLS kJobCalls = {jobCtrl_informStartDDI, jobOutput_redirect_setcoordinate};

} // namespace

BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                   POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4) {
    return Image_DrvBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4,
                           &kJobCalls);
}

BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                     POINTL* pptlSrc) {
    return Image_DrvCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc, &kJobCalls);
}

BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode) {
    return Image_DrvStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                               &kJobCalls);
}

BOOL DDI_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                          ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    return Image_DrvStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                                  iMode, pbo, rop4, &kJobCalls);
}

BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                    BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    return xltext_DrvTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix,
                             &kJobCalls);
}

BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                       LINEATTRS* plineattrs, MIX mix) {
    return Graph_DrvStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix, &kJobCalls);
}

BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions) {
    return Graph_DrvFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions, &kJobCalls);
}

BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions) {
    return Graph_DrvStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                      flOptions, &kJobCalls);
}

// The brush module checks the arguments and the PDEV and realizes.
BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                         ULONG iHatch) {
    return DrvRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

// Glyphs as bitmaps: the engine rasterises every glyph it hands the driver.
ULONG DDI_DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

// ---------------------------------------------------------------- font queries

namespace {

// The NTFM of face iFace (1-based) of a checked PDEV; NULL outside 1..count.
NTFM* FaceOf(PDEV* pdev, ULONG iFace) {
    const DEVFONTBLOCK& fonts = pdev->devFonts;
    if (!fonts.ntfms || iFace < 1 || iFace > fonts.ntfmCount) return nullptr;
    return fonts.ntfms[iFace - 1];
}

BOOL RefuseQuery() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// 28.4 values rounded to whole pixels, still 28.4.
LONGLONG RoundFix(LONGLONG v) { return (v + 8) & ~(LONGLONG)0xF; }
bool FitsLong(LONGLONG v) { return v >= -0x7FFFFFFFLL - 1 && v <= 0x7FFFFFFF; }

// One point through the font's transform.
bool Apply(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y, POINTL* out) {
    POINTL in = {x, y};
    return XFORMOBJ_bApplyXform(pxo, mode, 1, &in, out) != FALSE;
}

// The device length of (x, y) in 28.4 pixels.
bool FixLength(XFORMOBJ* pxo, LONG x, LONG y, LONGLONG* length) {
    POINTL p;
    if (!Apply(pxo, XF_LTOFX, x, y, &p)) return false;
    *length = iHipot(p.x, p.y);
    return true;
}

// The device length of a vertical distance, negated for a negative one, rounded.
bool SignedFixLength(XFORMOBJ* pxo, LONG y, LONG* out) {
    LONGLONG length;
    if (!FixLength(pxo, 0, y, &length)) return false;
    LONGLONG v = RoundFix(y < 0 ? -length : length);
    if (!FitsLong(v)) return false;
    *out = (LONG)v;
    return true;
}

// A width w (units of the em) of a transform whose 4,096 units run
// (dx, dy) in 28.4 pixels: w's share of it.
LONGLONG Scaled(LONGLONG v, LONG w) { return (v * w) >> 12; }

LONG GlyphAndBitmap(NTFM* ntfm, XFORMOBJ* pxo, HGLYPH hg, GLYPHDATA* pgd) {
    if (!pgd) return 0;
    const IFIMETRICS* ifi = devfont_Ifi(ntfm);
    LONG w = devfont_GlyphWidth(ntfm, hg);
    GLYPHDATA gd = {};
    POINTL unit;
    if (!SignedFixLength(pxo, ifi->rclFontBox.bottom, &gd.fxInkBottom) ||
        !SignedFixLength(pxo, ifi->rclFontBox.top, &gd.fxInkTop) || !Apply(pxo, XF_LTOFX, 4096, 0, &unit))
        return (LONG)FD_ERROR;
    LONGLONG advance = RoundFix(Scaled(iHipot(unit.x, unit.y), w));
    LONGLONG dx = RoundFix(Scaled(unit.x, w)), dy = RoundFix(Scaled(unit.y, w));
    if (!FitsLong(advance) || !FitsLong(dx) || !FitsLong(dy)) return (LONG)FD_ERROR;
    gd.hg = hg;
    gd.fxD = gd.fxAB = (FIX)advance;
    gd.fxA = 0;
    gd.ptqD.x.u.HighPart = (LONG)dx; // whole 28.4 values in the high halves, no fraction below
    gd.ptqD.y.u.HighPart = (LONG)dy;
    *pgd = gd;
    return 0;
}

// The leading a device font's line asks for, in points: by the family of
// the face and, for Swiss faces, by the size in points.
LONG LeadingPoints(const IFIMETRICS* ifi, LONG points) {
    BYTE family = (BYTE)(ifi->jWinPitchAndFamily >> 4);
    if (family & 0x1) return 2; // Roman, Modern, Decorative
    if (family & 0x2) return points == 13 ? 3 : points >= 14 ? 4 : 2;
    return MulDiv(points, 196, ifi->fwdUnitsPerEm); // no family, Script
}

LONG MaxExtents(PDEV* pdev, NTFM* ntfm, XFORMOBJ* pxo, PVOID pv, ULONG cjSize) {
    if (!pv) return (LONG)sizeof(FD_DEVICEMETRICS);
    if (cjSize < sizeof(FD_DEVICEMETRICS)) { // the record is never written past the caller's buffer
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return (LONG)FD_ERROR;
    }
    const IFIMETRICS* ifi = devfont_Ifi(ntfm);
    LONG upem = ifi->fwdUnitsPerEm;
    LONG top = ifi->rclFontBox.top, bottom = ifi->rclFontBox.bottom;
    bool fixed = (ifi->jWinPitchAndFamily & 0x0F) == FIXED_PITCH;
    bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
    FD_DEVICEMETRICS m = {};
    m.flRealizedType = 0;

    POINTL base, side;
    if (!Apply(pxo, XF_LTOFX, upem, 0, &base) || !Apply(pxo, XF_LTOFX, 0, -upem, &side)) return (LONG)FD_ERROR;
    ULONG baseLength = iHipot(base.x, base.y), sideLength = iHipot(side.x, side.y);
    if (baseLength) m.pteBase = {(FLOATL)base.x / baseLength, (FLOATL)base.y / baseLength};
    if (sideLength) m.pteSide = {(FLOATL)side.x / sideLength, (FLOATL)side.y / sideLength};

    // The em in whole pixels and its size in points at the vertical resolution.
    LONG em = (LONG)(sideLength >> 4);
    LONG r = DDMS_GetShort(pdev, DDM_YRESOLUTION);
    if (r <= 0) r = DDMS_GetShort(pdev, DDM_PRINTQUALITY); // 0: as the horizontal resolution
    if (r <= 0) return (LONG)FD_ERROR;
    LONG points = MulDiv(em, 72, r);
    LONG leading = LeadingPoints(ifi, points);
    LONG internal = MulDiv(top - upem - bottom, em, upem);
    if (internal < 0) internal = 0;
    if (!fixed && !dbcsFixed) {
        LONG external = (MulDiv(leading, r, 72) - internal) * 16;
        m.lNonLinearExtLeading = external > 0 ? external : 0;
        m.lNonLinearIntLeading = internal * 16;
    }

    POINTL widest;
    if (!Apply(pxo, XF_LTOL, ifi->fwdMaxCharInc, 0, &widest)) return (LONG)FD_ERROR;
    m.cxMax = iHipot(widest.x, widest.y);
    m.lD = ifi->flInfo & FM_INFO_CONSTANT_WIDTH ? (LONG)m.cxMax : 0;

    LONG descent = bottom < 0 ? -bottom : bottom;
    if (fixed && !dbcsFixed) {
        descent = descent + upem - top + bottom;
        if (descent < 0) descent = 0;
    }
    LONGLONG ascender, descender;
    if (!FixLength(pxo, 0, top, &ascender) || !FixLength(pxo, 0, descent, &descender)) return (LONG)FD_ERROR;
    ascender = RoundFix(ascender);
    descender = RoundFix(descender);
    if (!FitsLong(ascender) || !FitsLong(descender)) return (LONG)FD_ERROR;
    m.fxMaxAscender = (FIX)ascender;
    m.fxMaxDescender = (FIX)descender;

    if (!Apply(pxo, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &m.ptlUnderline1) ||
        !Apply(pxo, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &m.ptlStrikeOut) ||
        !Apply(pxo, XF_LTOL, 0, ifi->fwdUnderscoreSize, &m.ptlULThickness))
        return (LONG)FD_ERROR;
    m.ptlSOThickness = m.ptlULThickness;
    memcpy(pv, &m, sizeof m);
    return (LONG)sizeof m;
}

} // namespace

PIFIMETRICS DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return nullptr;
    if (pdev->devFonts.ntfmCount == 0) return nullptr; // no device fonts: no face to describe, no error
    NTFM* ntfm = FaceOf(pdev, iFace);
    if (!ntfm) {
        RefuseQuery();
        return nullptr;
    }
    return devfont_Ifi(ntfm);
}

PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return nullptr;
    NTFM* ntfm = FaceOf(pdev, iFace);
    if (!ntfm || (iMode != QFT_KERNPAIRS && iMode != QFT_GLYPHSET)) {
        RefuseQuery();
        return nullptr;
    }
    if (iMode == QFT_KERNPAIRS) return devfont_KernPairs(ntfm);
    if (!hGlyphSetSemaphore) return nullptr; // the driver is not enabled: it has no glyph sets
    EngAcquireSemaphore(hGlyphSetSemaphore);
    FD_GLYPHSET* set = GetTRVGlyphSet(pdev, iFace);
    EngReleaseSemaphore(hGlyphSetSemaphore);
    return set;
}

LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize) {
    if (!pfo) return RefuseQuery();
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return (LONG)FD_ERROR;
    NTFM* ntfm = FaceOf(pdev, pfo->iFace);
    if (!ntfm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return (LONG)FD_ERROR;
    }
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (!pxo) return (LONG)FD_ERROR;
    switch (iMode) {
    case QFD_GLYPHANDBITMAP:
        return GlyphAndBitmap(ntfm, pxo, hg, pgd);
    case QFD_MAXEXTENTS:
        return MaxExtents(pdev, ntfm, pxo, pv, cjSize);
    default:
        return (LONG)FD_ERROR;
    }
}

BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                               ULONG cGlyphs) {
    if (!pfo || !phg || !pvWidths || (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS)) return RefuseQuery();
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return FALSE;
    NTFM* ntfm = FaceOf(pdev, pfo->iFace);
    if (!ntfm) return RefuseQuery();
    if (cGlyphs == 0) return TRUE;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    POINTL unit;
    if (!pxo || !Apply(pxo, XF_LTOFX, 4096, 0, &unit)) return FALSE;
    LONGLONG length = iHipot(unit.x, unit.y);
    auto* widths = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        // 12.4 pixels in 16 bits: a wider advance is held at the largest.
        LONGLONG w = RoundFix(Scaled(length, devfont_GlyphWidth(ntfm, phg[i])));
        widths[i] = (USHORT)(w < 0 ? 0 : w > 0xFFF0 ? 0xFFF0 : w);
    }
    return TRUE;
}
