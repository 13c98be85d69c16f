// Range treatment of coordinates outside 16 bits. Spans and shifted values
// are computed in 64 bits: two 32-bit coordinates can lie 2^32 apart.
#include "xl_range.h"

#include "xl_page.h"
#include "xl_stream.h"

#include <cmath>

namespace {

bool Fits16(LONG v) { return v >= -32768 && v <= 32767; }

LONGLONG Divide(LONGLONG v, FLOAT scale) {
    if (scale == 1.0f) return v;
    return (LONGLONG)((double)v / (double)scale); // truncates toward zero
}

} // namespace

ConvCtm xl_identity_convctm(void) { return ConvCtm{0, 0, 1.0f, 1.0f}; }

int xl_check_range(POINTL* points, int n, ConvCtm* conv) {
    if (!points || n < 1 || !conv) return XL_FAIL;
    *conv = xl_identity_convctm();
    bool fits = true;
    for (int i = 0; i < n; ++i) fits = fits && Fits16(points[i].x) && Fits16(points[i].y);
    if (fits) return XL_OK;
    LONG minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < n; ++i) {
        if (points[i].x < minX) minX = points[i].x;
        if (points[i].x > maxX) maxX = points[i].x;
        if (points[i].y < minY) minY = points[i].y;
        if (points[i].y > maxY) maxY = points[i].y;
    }
    LONGLONG spanX = (LONGLONG)maxX - minX, spanY = (LONGLONG)maxY - minY;
    LONG midX = (LONG)(minX + spanX / 2), midY = (LONG)(minY + spanY / 2);
    // After the shift the largest magnitude is the positive side, span - span / 2;
    // it truncates into 32,767 once it is below 32,768 * k.
    LONGLONG reach = spanX - spanX / 2 > spanY - spanY / 2 ? spanX - spanX / 2 : spanY - spanY / 2;
    LONGLONG k = reach / 32768 + 1;
    for (int i = 0; i < n; ++i) {
        points[i].x = (LONG)(((LONGLONG)points[i].x - midX) / k);
        points[i].y = (LONG)(((LONGLONG)points[i].y - midY) / k);
    }
    conv->originX = midX;
    conv->originY = midY;
    conv->scaleX = conv->scaleY = (FLOAT)k;
    return XL_OK;
}

int xl_set_convctm(PDEV* pdev, const ConvCtm* conv) {
    if (!conv) return XL_FAIL;
    bool scaled = conv->scaleX != 1.0f || conv->scaleY != 1.0f;
    // SetPageScale takes at most 32,767 and the whole 32-bit range needs
    // 65,537 (xl_check_range gives no more): a larger factor goes out as 16,384,
    // a power of two, and the exact rest. A factor that cannot be written
    // (not finite, below 0, or beyond two steps) fails before anything is.
    const FLOAT kStep = 16384.0f;
    FLOAT stepX = conv->scaleX > 32767.0f ? kStep : 1.0f, stepY = conv->scaleY > 32767.0f ? kStep : 1.0f;
    FLOAT restX = conv->scaleX / stepX, restY = conv->scaleY / stepY;
    bool stepped = stepX != 1.0f || stepY != 1.0f;
    if (scaled && !xl_pagescale_ok(restX, restY)) return XL_FAIL;
    if ((conv->originX || conv->originY) && xl_setpageorigin_long(pdev, conv->originX, conv->originY))
        return XL_FAIL;
    if (!scaled) return XL_OK;
    if (stepped && xl_setpagescale(pdev, stepX, stepY)) return XL_FAIL;
    return xl_setpagescale(pdev, restX, restY);
}

int xl_restore_convctm(PDEV* pdev, const ConvCtm* conv) {
    if (!conv) return XL_FAIL;
    if ((conv->scaleX != 1.0f || conv->scaleY != 1.0f) &&
        xl_setpagescale(pdev, 1.0f / conv->scaleX, 1.0f / conv->scaleY))
        return XL_FAIL;
    if ((conv->originX || conv->originY) &&
        xl_setpageorigin_long(pdev, -(LONGLONG)conv->originX, -(LONGLONG)conv->originY))
        return XL_FAIL;
    return XL_OK;
}

void xl_convert_point(const ConvCtm* conv, LONG x, LONG y, LONGLONG* outX, LONGLONG* outY) {
    *outX = Divide((LONGLONG)x - conv->originX, conv->scaleX);
    *outY = Divide((LONGLONG)y - conv->originY, conv->scaleY);
}
