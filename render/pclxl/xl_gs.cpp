// Resetting the graphics-state cache and the rules shared by the cached
// writers.
#include "xl_gs.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_stream.h"

#include <cstring>

namespace {

// The gray level, the pattern bytes and their length keep their old contents, so code that
// compares a brush must look at kind first.
void ResetBrush(XLCGS_BRUSH& b) {
    b.kind = XLCGS_BRUSH_UNKNOWN;
    b.patternColorSpace = 0xFF;
    b.patternPaletteLength = 0;
    b.rgb[0] = b.rgb[1] = b.rgb[2] = 0;
}

} // namespace

void xl_initfontcgs(PDEV* pdev) {
    if (!pdev) return;
    XLCGS& c = pdev->xlcgs;
    // This flag, not the values below, forces the next writes: an angle of 0 equals the default
    // but is still sent.
    c.fontStateInvalid = 1;
    c.charAngle = 0;
    c.charScale[0] = c.charScale[1] = 1.0f;
    c.charShear[0] = c.charShear[1] = 0.0f;
    c.boldValue = 0.0f;
    c.subMode = 0;
    c.writingMode = 0;
    static const char kNoFont[] = "No Font";
    memcpy(c.fontName, kNoFont, sizeof kNoFont);
    // The terminator is copied with the name but not counted, which gives a length of 7.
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
    // -1 marks unknown where 0 or 0xFF can be a real value: a dashCount of 0 means a solid line,
    // and a ROP3 may be 0xFF.
    c.miterWhole = -1;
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
    // Cached only after both writes succeeded, so after a failure the same value is sent again on
    // the next call, unlike in the font setters.
    pdev->xlcgs.*field = value;
    return XL_OK;
}

void xl_cgs_pageTransformChanged(PDEV* pdev) {
    if (!pdev) return;
    INT& state = pdev->xlcgs.clipState;
    // state is a reference, so the assignment changes the cache itself. The next
    // xl_setcliprectangle then writes even an identical rectangle, whose coordinates would now map
    // elsewhere.
    if (state == XLCGS_CLIP_RECTANGLE || state == XLCGS_CLIP_PATH) state = XLCGS_CLIP_UNKNOWN;
}
