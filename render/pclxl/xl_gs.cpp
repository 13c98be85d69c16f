// Resetting the graphics-state cache, the rules shared by the cached
// writers, and the page transform writer.
#include "xl_gs.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_page.h"
#include "xl_stream.h"

#include <cmath>
#include <cstring>

namespace {

void ResetBrush(XLCGS_BRUSH& b) {
    b.kind = XLCGS_BRUSH_UNKNOWN;
    b.patternColorSpace = 0xFF;
    b.patternPaletteLength = 0;
    b.rgb[0] = b.rgb[1] = b.rgb[2] = 0;
}

// The page transform's origin is written in whole units; offsets beyond
// the 32-bit range are clamped to it, which keeps the origin steps bounded.
LONGLONG TruncateOrigin(FLOAT v) {
    double t = std::trunc((double)v);
    if (t > 2147483647.0) return 2147483647;
    if (t < -2147483648.0) return -2147483647 - 1;
    return (LONGLONG)t;
}

// Angle of the page's paper rotation code.
int PaperAngle(DWORD rotation) {
    switch (rotation) {
    case 2: return 180;
    case 3: return 90;
    case 4: return 270;
    default: return 0;
    }
}

} // namespace

void xl_initfontcgs(PDEV* pdev) {
    if (!pdev) return;
    XLCGS& c = pdev->xlcgs;
    c.fontStateInvalid = 1;
    c.charAngle = 0;
    c.charScale[0] = c.charScale[1] = 1.0f;
    c.charShear[0] = c.charShear[1] = 0.0f;
    c.boldValue = 0.0f;
    c.subMode = 0;
    c.writingMode = 0;
    static const char kNoFont[] = "No Font";
    memcpy(c.fontName, kNoFont, sizeof kNoFont);
    c.fontNameLength = (INT)(sizeof kNoFont - 1);
    c.charSize = 0.0f;
    c.symbolSet = 0;
}

void xl_initcgs(PDEV* pdev) {
    if (!pdev) return;
    XLCGS& c = pdev->xlcgs;
    c.colorSpace = 0xFF;
    c.paletteLength = 0;
    ResetBrush(c.brush);
    ResetBrush(c.pen);
    c.clipState = XLCGS_CLIP_UNKNOWN;
    c.clipMode = 0xFF;
    c.clipRegion = 0xFF;
    c.fillMode = 0xFF;
    c.miterWhole = -1;
    c.miterReal = -1.0f;
    c.lineCap = 0xFF;
    c.lineJoin = 0xFF;
    c.dashCount = -1;
    c.penWidth = -1;
    c.paintTxMode = 0xFF;
    c.sourceTxMode = 0xFF;
    c.rop = -1;
    xl_initfontcgs(pdev);
}

int xl_cgs_writeByte(PDEV* pdev, BYTE XLCGS::*field, WORD attr, BYTE op, BYTE value) {
    if (!pdev) return XL_FAIL;
    if (pdev->xlcgs.*field == value) return XL_OK;
    if (xl_attr_ubyte(pdev, attr, value) || xl_operator(pdev, op)) return XL_FAIL;
    pdev->xlcgs.*field = value;
    return XL_OK;
}

void xl_cgs_pageTransformChanged(PDEV* pdev) {
    if (!pdev) return;
    INT& state = pdev->xlcgs.clipState;
    if (state == XLCGS_CLIP_RECTANGLE || state == XLCGS_CLIP_PATH) state = XLCGS_CLIP_UNKNOWN;
}

FLOAT fHypot(FLOAT a, FLOAT b) {
    double big = std::fabs((double)a), small = std::fabs((double)b);
    if (small > big) {
        double t = big;
        big = small;
        small = t;
    }
    if (small == 0.0) return (FLOAT)big;
    for (int round = 0; round < 3; ++round) {
        double r = (small / big) * (small / big);
        r = r / (4.0 + r);
        big = big * (1.0 + 2.0 * r);
        small = small * r;
    }
    return (FLOAT)big;
}

int xl_setcoordinate(PDEV* pdev, const trvxform* xform) {
    if (!pdev || !xform) return XL_FAIL;
    const FLOAT m[6] = {xform->eM11, xform->eM12, xform->eM21, xform->eM22, xform->eDx, xform->eDy};
    for (FLOAT v : m)
        if (!std::isfinite(v)) return XL_FAIL;
    const FLOAT m11 = m[0], m12 = m[1], m21 = m[2], m22 = m[3];
    FLOAT sx, sy;
    int rotation;
    const char* comment = nullptr;
    if (m12 == 0.0f && m21 == 0.0f) {
        sx = std::fabs(m11);
        sy = std::fabs(m22);
        if (m11 > 0.0f && m22 > 0.0f) {
            rotation = 0;
        } else if (m11 < 0.0f && m22 < 0.0f) {
            rotation = 180;
        } else {
            rotation = 0;
            comment = "MIRROR!!!";
        }
    } else if (m11 == 0.0f && m22 == 0.0f) {
        sx = std::fabs(m12);
        sy = std::fabs(m21);
        if (m12 < 0.0f && m21 > 0.0f) {
            rotation = 90;
        } else if (m12 > 0.0f && m21 < 0.0f) {
            rotation = 270;
        } else {
            rotation = 90;
            comment = "MIRROR!!!";
        }
    } else {
        sx = fHypot(m11, m12);
        sy = fHypot(m21, m22);
        rotation = 0;
        comment = "CTM!!!";
    }
    if (comment && xl_comment(pdev, comment)) return XL_FAIL;
    return xl_result(xl_setpagerotation(pdev, PaperAngle(pdev->pageCtrl.paperRotation)) ||
                     xl_setpagedefaultctm(pdev) ||
                     xl_setpageorigin_long(pdev, TruncateOrigin(xform->eDx), TruncateOrigin(xform->eDy)) ||
                     xl_setpagescale(pdev, sx, sy) || xl_setpagerotation(pdev, rotation));
}
