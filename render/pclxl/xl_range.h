// Coordinates that do not fit 16 bits: the writer moves and scales the page
// coordinate system around a group of points for the one operator that
// carries them, and puts it back afterwards, so that the page transform is
// the same before and after. Results as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

// A temporary change of the page coordinate system: points are written as
// (p - origin) / scale. Scales are whole numbers, equal on both axes.
struct ConvCtm {
    LONG originX, originY;
    FLOAT scaleX, scaleY;
};

// Origin (0, 0), scale 1.
ConvCtm xl_identity_convctm(void);

// Brings n points (n >= 1) into the sint16 range in place. When every value
// already fits, nothing changes and conv is the identity. Otherwise the
// points are moved by the middle of their bounding box and, when needed,
// divided by a whole factor k (truncating toward zero); conv receives origin
// = the middle, scale = k. k is the smallest factor that brings the largest
// shifted magnitude into range, so no span (not even 65,536 * j - 1)
// overflows sint16. -1 for no points.
int xl_check_range(POINTL* points, int n, ConvCtm* conv);

// Applies conv (SetPageOrigin steps by the origin when it is not (0, 0),
// then SetPageScale when a scale differs from 1; a scale above the 32,767
// that SetPageScale takes goes out as steps of 16,384 and the exact rest) /
// undoes it in the reverse order (one SetPageScale by the reciprocals,
// SetPageOrigin steps back). A scale that cannot be written fails before
// any byte is.
int xl_set_convctm(PDEV* pdev, const ConvCtm* conv);
int xl_restore_convctm(PDEV* pdev, const ConvCtm* conv);

// A point under conv: (p - origin) / scale, truncated toward zero.
void xl_convert_point(const ConvCtm* conv, LONG x, LONG y, LONGLONG* outX, LONGLONG* outY);
// One coordinate under a conversion, rounded toward minus infinity:
// floor((v - origin) / scale). Relative runs are written as differences of
// such values, so that each point the device reaches lies within one
// (scaled) unit of the path, however long the run. Inline: every point of a
// run takes it; the scale is a whole number.
inline LONGLONG xl_convert_floor(LONG v, LONG origin, FLOAT scale) {
    LONGLONG d = (LONGLONG)v - origin;
    if (scale == 1.0f) return d;
    LONGLONG k = (LONGLONG)scale, q = d / k;
    return (d % k != 0 && d < 0) ? q - 1 : q;
}
