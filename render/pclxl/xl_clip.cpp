// Clip operators and their caching rules.
#include "xl_clip.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_range.h"
#include "xl_stream.h"

int xl_setclipreplace(PDEV* pdev, BYTE region) {
    if (!pdev) return XL_FAIL;
    if (xl_attr_ubyte(pdev, XLA_ClipRegion, region) || xl_operator(pdev, XLO_SetClipReplace)) return XL_FAIL;
    // The old clipRect may stay as it is, since it is compared only while clipState is
    // XLCGS_CLIP_RECTANGLE.
    pdev->xlcgs.clipState = XLCGS_CLIP_PATH;
    pdev->xlcgs.clipRegion = region;
    return XL_OK;
}

int xl_setcliprectangle(PDEV* pdev, BYTE region, LONG left, LONG top, LONG right, LONG bottom) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    const LONG rect[4] = {left, top, right, bottom};
    // Compares the caller's own coordinates, before any range conversion, with those cached from
    // the last successful call.
    if (cgs.clipState == XLCGS_CLIP_RECTANGLE && cgs.clipRegion == region && cgs.clipRect[0] == rect[0] &&
        cgs.clipRect[1] == rect[1] && cgs.clipRect[2] == rect[2] && cgs.clipRect[3] == rect[3])
        return XL_OK;
    // A working copy for xl_check_range and the BoundingBox; rect keeps the original values for
    // the cache.
    POINTL p[2] = {{left, top}, {right, bottom}};
    ConvCtm conv;
    // The box must go out between setting and restoring the conversion transform. The chain stops
    // at the first failure, and the new rectangle is then not cached.
    if (xl_check_range(p, 2, &conv) || xl_set_convctm(pdev, &conv) || xl_attr_ubyte(pdev, XLA_ClipRegion, region) ||
        xl_attr_s16or8_box(pdev, XLA_BoundingBox, p[0].x, p[0].y, p[1].x, p[1].y) ||
        xl_operator(pdev, XLO_SetClipRectangle) || xl_restore_convctm(pdev, &conv))
        return XL_FAIL;
    // Stored only after the restore: a page-transform change reported to
    // xl_cgs_pageTransformChanged would turn a rectangle recorded earlier into an unknown clip.
    cgs.clipState = XLCGS_CLIP_RECTANGLE;
    cgs.clipRegion = region;
    for (int i = 0; i < 4; ++i) cgs.clipRect[i] = rect[i];
    return XL_OK;
}

int xl_setcliptopage(PDEV* pdev) {
    if (!pdev) return XL_FAIL;
    if (pdev->xlcgs.clipState == XLCGS_CLIP_PAGE) return XL_OK;
    if (xl_operator(pdev, XLO_SetClipToPage)) return XL_FAIL;
    pdev->xlcgs.clipState = XLCGS_CLIP_PAGE;
    return XL_OK;
}

int xl_setclipmode(PDEV* pdev, BYTE mode) {
    return xl_cgs_writeByte(pdev, &XLCGS::clipMode, XLA_ClipMode, XLO_SetClipMode, mode);
}
