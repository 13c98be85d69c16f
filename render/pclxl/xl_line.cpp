// Line and fill attributes with their caching rules.
#include "xl_line.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_stream.h"

#include <cmath>
#include <cstring>

static_assert(XL_DASH_MAX == XLCGS_DASH_ENTRIES, "the cache holds every dash entry the format allows");

int xl_setfillmode(PDEV* pdev, BYTE mode) {
    return xl_cgs_writeByte(pdev, &XLCGS::fillMode, XLA_FillMode, XLO_SetFillMode, mode);
}

int xl_setlinecap(PDEV* pdev, BYTE cap) {
    return xl_cgs_writeByte(pdev, &XLCGS::lineCap, XLA_LineCapStyle, XLO_SetLineCap, cap);
}

int xl_setlinejoin(PDEV* pdev, BYTE join) {
    return xl_cgs_writeByte(pdev, &XLCGS::lineJoin, XLA_LineJoinStyle, XLO_SetLineJoin, join);
}

int xl_setmiterlimit(PDEV* pdev, DWORD limit) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // The format takes MiterLength as ubyte or uint16 only: a larger limit is clamped.
    WORD value = (WORD)(limit > 0xFFFF ? 0xFFFF : limit);
    if (cgs.miterWhole == (INT)value) return XL_OK;
    if (xl_attr_uint16(pdev, XLA_MiterLength, value) || xl_operator(pdev, XLO_SetMiterLimit)) return XL_FAIL;
    cgs.miterWhole = value;
    return XL_OK;
}

int xl_setmiterlimit_r32(PDEV* pdev, FLOAT limit) {
    if (!pdev || std::isnan(limit)) return XL_FAIL;
    // A real32 MiterLength is refused by the format (IllegalAttributeDataType):
    // the limit goes out whole, rounded to the nearest and clamped to uint16,
    // through the whole-limit writer and its cache.
    double whole = std::floor((double)limit + 0.5);
    if (whole < 0.0) whole = 0.0;
    if (whole > 65535.0) whole = 65535.0;
    return xl_setmiterlimit(pdev, (DWORD)whole);
}

int xl_setlinedash_solid(PDEV* pdev) {
    if (!pdev) return XL_FAIL;
    if (pdev->xlcgs.dashCount == 0) return XL_OK;
    if (xl_attr_ubyte(pdev, XLA_SolidLine, 0) || xl_operator(pdev, XLO_SetLineDash)) return XL_FAIL;
    pdev->xlcgs.dashCount = 0;
    return XL_OK;
}

DWORD xl_dash_fit(DWORD count, const WORD* dashes) {
    if (count <= (DWORD)XL_DASH_MAX) return count;
    // The shortest repeat of the whole pattern, when it fits, draws the same line.
    for (DWORD period = 1; period <= (DWORD)XL_DASH_MAX; ++period) {
        if (count % period) continue;
        DWORD i = period;
        while (i < count && dashes[i] == dashes[i % period]) ++i;
        if (i == count) return period;
    }
    // Otherwise the first 20 entries: an even count, so dashes stay dashes
    // and gaps stay gaps, and the line starts as the caller's does.
    return XL_DASH_MAX;
}

int xl_setlinedash_dash(PDEV* pdev, DWORD count, const WORD* dashes, SHORT offset) {
    if (!pdev || count > 0xFFFF || (count && !dashes)) return XL_FAIL;
    // The format refuses an empty LineDashStyle (IllegalArraySize) and one of
    // zeros only (IllegalAttributeValue): both draw a solid line.
    bool drawn = false;
    for (DWORD i = 0; i < count && !drawn; ++i) drawn = dashes[i] != 0;
    if (!drawn) return xl_setlinedash_solid(pdev);
    // At most 20 entries are allowed (IllegalArraySize).
    count = xl_dash_fit(count, dashes);
    XLCGS& cgs = pdev->xlcgs;
    if (cgs.dashCount >= 0 && (DWORD)cgs.dashCount == count && cgs.dashOffset == offset &&
        memcmp(cgs.dash, dashes, count * sizeof(WORD)) == 0)
        return XL_OK;
    // DashOffset is signed: a negative offset goes out as sint16.
    if (xl_attr_uint16_array(pdev, XLA_LineDashStyle, count, dashes) ||
        (offset > 0 && xl_attr_uint16(pdev, XLA_DashOffset, (WORD)offset)) ||
        (offset < 0 && xl_attr_sint16(pdev, XLA_DashOffset, offset)) || xl_operator(pdev, XLO_SetLineDash))
        return XL_FAIL;
    cgs.dashOffset = offset;
    cgs.dashCount = (INT)count;
    memcpy(cgs.dash, dashes, count * sizeof(WORD));
    return XL_OK;
}

int xl_setpenwidth(PDEV* pdev, DWORD width) {
    if (!pdev) return XL_FAIL;
    WORD value = (WORD)width;
    if (pdev->xlcgs.penWidth == (INT)value) return XL_OK;
    if (xl_attr_uint16(pdev, XLA_PenWidth, value) || xl_operator(pdev, XLO_SetPenWidth)) return XL_FAIL;
    pdev->xlcgs.penWidth = value;
    return XL_OK;
}
