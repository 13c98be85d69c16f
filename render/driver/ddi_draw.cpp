// The drawing and font calls of the function table that this library does
// not draw yet: each checks its PDEV and answers as a driver that cannot
// draw the call (FALSE, no font, nothing written), so that the engine's
// table has no empty slot.
#include "ddi_handlers.h"
#include "graph_brush.h"
#include "pdev.h"
#include "pdev_util.h"

namespace {

// Checks the PDEV of a device handle or a surface; FALSE either way.
BOOL Refuse(DHPDEV dhpdev) {
    PdevOf(dhpdev);
    return FALSE;
}
BOOL RefuseSurface(const SURFOBJ* pso) {
    PdevOfSurface(pso);
    return FALSE;
}

} // namespace

BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                   POINTL*, DWORD) {
    return RefuseSurface(psoTrg);
}

BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return RefuseSurface(psoDest);
}

BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                       RECTL*, POINTL*, ULONG) {
    return RefuseSurface(psoDest);
}

BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return RefuseSurface(pso);
}

BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
    return RefuseSurface(pso);
}

BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return RefuseSurface(pso); }

BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                              MIX, FLONG) {
    return RefuseSurface(pso);
}

// The brush module checks the arguments and the PDEV and realizes.
BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                         ULONG iHatch) {
    return DrvRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

// Glyphs as bitmaps: the engine rasterises what the driver does not print.
ULONG DDI_DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    return PdevOf(dhpdev) ? FO_GLYPHBITS : 0;
}

PIFIMETRICS DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    Refuse(dhpdev);
    return nullptr;
}

PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR* pid) {
    if (pid) *pid = 0;
    Refuse(dhpdev);
    return nullptr;
}

LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    Refuse(dhpdev);
    return FD_ERROR;
}

BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return Refuse(dhpdev); }
