// Transforms: XFORMOBJ records of the world-to-device matrix of a drawing
// call, read as an XFORML or FLOATOBJ_XFORM with its complexity and applied
// to points either way. Not here: the GDI's coordinate spaces, which
// compose the matrix (gdi/xform.cpp).
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>

namespace {

struct XformRecord {
    XFORMOBJ xo; // what the driver sees; first, so that an XFORMOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Xform;
    XFORML m;
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<XformRecord>::value, "XformRecord: offsetof must be meaningful");
static_assert(offsetof(XformRecord, xo) == 0, "XformRecord: the XFORMOBJ comes first");

ULONG Complexity(const XFORML& m) {
    if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
    return m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

// A coordinate rounded to the nearest LONG; false when it does not fit.
bool ToLong(double v, LONG* out) {
    double r = std::floor(v + 0.5);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    *out = (LONG)r;
    return true;
}

} // namespace

namespace plat {

XFORMOBJ* CreateXform(const XFORML& worldToDevice) {
    std::shared_ptr<XformRecord> x;
    try {
        x = std::make_shared<XformRecord>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    x->xo = XFORMOBJ{};
    x->m = worldToDevice;
    XFORMOBJ* pxo = &x->xo;
    if (!AddEngineRecord(XformRecord::kKind, std::move(x), pxo)) return nullptr;
    return pxo;
}

void DeleteXform(XFORMOBJ* pxo) {
    if (pxo) RemoveEngineAddress(pxo, XformRecord::kKind);
}

} // namespace plat

WINBASEAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    std::shared_ptr<XformRecord> x = plat::LookupEngineAt<XformRecord>(pxo);
    if (!x) return DDI_ERROR;
    if (pxform) *pxform = x->m;
    return Complexity(x->m);
}

// FLOATOBJ is a plain float here, so both forms hold the same numbers.
WINBASEAPI ULONG WINAPI XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
    std::shared_ptr<XformRecord> x = plat::LookupEngineAt<XformRecord>(pxo);
    if (!x) return DDI_ERROR;
    if (pxfo) *pxfo = FLOATOBJ_XFORM{x->m.eM11, x->m.eM12, x->m.eM21, x->m.eM22, x->m.eDx, x->m.eDy};
    return Complexity(x->m);
}

WINBASEAPI BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    std::shared_ptr<XformRecord> x = plat::LookupEngineAt<XformRecord>(pxo);
    if (!x || iMode > XF_INV_FXTOL || (cPoints > 0 && (!pvIn || !pvOut))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const XFORML& m = x->m;
    bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    double det = (double)m.eM11 * m.eM22 - (double)m.eM12 * m.eM21;
    if (inverse && det == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    double in = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0; // POINTFIX in
    double out = iMode == XF_LTOFX ? 16.0 : 1.0;        // POINTFIX out
    // Both layouts are two LONGs, so the points are read and written alike.
    const auto* src = static_cast<const POINTL*>(pvIn);
    auto* dst = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        double px = src[i].x * in, py = src[i].y * in, qx, qy;
        if (!inverse) {
            qx = m.eM11 * px + m.eM21 * py + m.eDx;
            qy = m.eM12 * px + m.eM22 * py + m.eDy;
        } else {
            px -= m.eDx;
            py -= m.eDy;
            qx = (m.eM22 * px - m.eM21 * py) / det;
            qy = (m.eM11 * py - m.eM12 * px) / det;
        }
        POINTL r;
        if (!ToLong(qx * out, &r.x) || !ToLong(qy * out, &r.y)) {
            SetLastError(ERROR_ARITHMETIC_OVERFLOW);
            return FALSE;
        }
        dst[i] = r;
    }
    return TRUE;
}

WINBASEAPI XFORMOBJ* plat_EngCreateXform(const XFORML* worldToDevice) {
    if (!worldToDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return plat::CreateXform(*worldToDevice);
}

WINBASEAPI void plat_EngDeleteXform(XFORMOBJ* pxo) { plat::DeleteXform(pxo); }
