// The drawing and font calls of the function table. The path calls are
// drawn by the graphics layer, handed the job's page start and page
// transform, and brushes are realized there; the calls this library does not
// draw yet check their PDEV and answer as a driver that cannot draw them
// (FALSE, no font, nothing written), so that the engine's table has no
// empty slot.
#include "ddi_handlers.h"
#include "graph_brush.h"
#include "graph_path.h"
#include "jobctrl.h"
#include "joboutput.h"
#include "pdev.h"
#include "pdev_util.h"

namespace {

// The job's side of a drawing call, which the graphics layer below cannot
// reach itself.
constexpr GRAPH_JOBCALLS kJobCalls = {jobCtrl_informStartDDI, jobOutput_redirect_setcoordinate};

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
