// Line and fill attributes with their caching rules.
#include "xl_line.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_stream.h"

#include <cmath>
#include <cstring>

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
    WORD value = (WORD)limit;
    if (cgs.miterWhole == (INT)value) return XL_OK;
    if (xl_attr_uint16(pdev, XLA_MiterLength, value) || xl_operator(pdev, XLO_SetMiterLimit)) return XL_FAIL;
    cgs.miterWhole = value;
    cgs.miterReal = -1.0f;
    return XL_OK;
}

int xl_setmiterlimit_r32(PDEV* pdev, FLOAT limit) {
    if (!pdev) return XL_FAIL;
    if (limit >= 0.0f && limit <= 65535.0f && limit == std::floor(limit)) return xl_setmiterlimit(pdev, (DWORD)limit);
    XLCGS& cgs = pdev->xlcgs;
    if (cgs.miterReal == limit) return XL_OK;
    if (xl_attr_real32(pdev, XLA_MiterLength, limit) || xl_operator(pdev, XLO_SetMiterLimit)) return XL_FAIL;
    // No whole limit is in force: -1 matches no uint16 (0xFFFF would match a limit of 65,535).
    cgs.miterWhole = -1;
    cgs.miterReal = limit;
    return XL_OK;
}

int xl_setlinedash_solid(PDEV* pdev) {
    if (!pdev) return XL_FAIL;
    if (pdev->xlcgs.dashCount == 0) return XL_OK;
    if (xl_attr_ubyte(pdev, XLA_SolidLine, 0) || xl_operator(pdev, XLO_SetLineDash)) return XL_FAIL;
    pdev->xlcgs.dashCount = 0;
    return XL_OK;
}

int xl_setlinedash_dash(PDEV* pdev, DWORD count, const WORD* dashes, SHORT offset) {
    if (!pdev || count > 0xFFFF || (count && !dashes)) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    DWORD compared = count < (DWORD)XLCGS_DASH_ENTRIES ? count : XLCGS_DASH_ENTRIES;
    if (cgs.dashCount >= 0 && (DWORD)cgs.dashCount == count && cgs.dashOffset == offset &&
        (compared == 0 || memcmp(cgs.dash, dashes, compared * sizeof(WORD)) == 0))
        return XL_OK;
    if (xl_attr_uint16_array(pdev, XLA_LineDashStyle, count, dashes) ||
        (offset != 0 && xl_attr_uint16(pdev, XLA_DashOffset, (WORD)offset)) || xl_operator(pdev, XLO_SetLineDash))
        return XL_FAIL;
    cgs.dashOffset = offset;
    if (count <= (DWORD)XLCGS_DASH_ENTRIES) {
        cgs.dashCount = (INT)count;
        if (count) memcpy(cgs.dash, dashes, count * sizeof(WORD));
    } else {
        cgs.dashCount = -1; // too long to compare: sent every time
    }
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
