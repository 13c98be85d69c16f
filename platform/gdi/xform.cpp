// Coordinate spaces of a printer context: the world transform
// (GM_ADVANCED), the page's window and viewport with the mapping modes,
// and their product, the world-to-device matrix every shape is mapped
// with. Device space is the driver's surface in pixels. The fixed modes
// take the device's size from DrvEnablePDEV's GDIINFO (millimetres and
// pixels of the printable area), y up; MM_ISOTROPIC keeps logical units
// square on the device. Not here: the inverse queries (DPtoLP and the Get*
// calls).
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <cmath>
#include <cstdlib>

namespace plat {
namespace gdi {

namespace {

// A matrix entry without a negative zero (a zero scaled by a flipped axis).
FLOATL Entry(double v) { return (FLOATL)(v + 0.0); }

} // namespace

XFORML WorldToDevice(const DcAttributes& a) {
    // Page: device = (logical - window origin) * viewport / window + viewport origin.
    double sx = (double)a.viewportExt.cx / a.windowExt.cx, sy = (double)a.viewportExt.cy / a.windowExt.cy;
    double ox = a.viewportOrg.x - a.windowOrg.x * sx, oy = a.viewportOrg.y - a.windowOrg.y * sy;
    const XFORM& w = a.world;
    XFORML m;
    m.eM11 = Entry(w.eM11 * sx);
    m.eM12 = Entry(w.eM12 * sy);
    m.eM21 = Entry(w.eM21 * sx);
    m.eM22 = Entry(w.eM22 * sy);
    m.eDx = Entry(w.eDx * sx + ox);
    m.eDy = Entry(w.eDy * sy + oy);
    return m;
}

void ToDevice(const XFORML& m, double x, double y, double* dx, double* dy) {
    *dx = m.eM11 * x + m.eM21 * y + m.eDx;
    *dy = m.eM12 * x + m.eM22 * y + m.eDy;
}

bool ToFix(double v, FIX* out) {
    if (!(std::fabs(v) < 134217728.0)) return false; // NaN too
    *out = (FIX)std::floor(v * 16 + 0.5);
    return true;
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

// The device's size as GDIINFO gave it, never 0.
void DeviceSize(const DcRecord& dc, LONG* mmX, LONG* mmY, LONG* pxX, LONG* pxY) {
    *mmX = dc.gdi.ulHorzSize ? (LONG)dc.gdi.ulHorzSize : 1;
    *mmY = dc.gdi.ulVertSize ? (LONG)dc.gdi.ulVertSize : 1;
    *pxX = dc.gdi.ulHorzRes ? (LONG)dc.gdi.ulHorzRes : 1;
    *pxY = dc.gdi.ulVertRes ? (LONG)dc.gdi.ulVertRes : 1;
}

// MM_ISOTROPIC: the viewport extent of the larger unit shrinks so that a
// logical unit is as long on the device both ways.
void MakeIsotropic(const DcRecord& dc, DcAttributes& a) {
    LONG mmX, mmY, pxX, pxY;
    DeviceSize(dc, &mmX, &mmY, &pxX, &pxY);
    double xUnit = std::fabs((double)a.viewportExt.cx / a.windowExt.cx) * mmX / pxX;
    double yUnit = std::fabs((double)a.viewportExt.cy / a.windowExt.cy) * mmY / pxY;
    if (xUnit > yUnit)
        a.viewportExt.cx = (LONG)std::lround(a.viewportExt.cx * yUnit / xUnit);
    else if (yUnit > xUnit)
        a.viewportExt.cy = (LONG)std::lround(a.viewportExt.cy * xUnit / yUnit);
    if (a.viewportExt.cx == 0) a.viewportExt.cx = 1;
    if (a.viewportExt.cy == 0) a.viewportExt.cy = 1;
}

// Logical units per millimetre of the fixed modes, as numerator/denominator.
struct Units {
    int mode;
    LONG num, den;
};
static constexpr Units kUnits[] = {
    {MM_LOMETRIC, 10, 1},      // 0.1 mm
    {MM_HIMETRIC, 100, 1},     // 0.01 mm
    {MM_LOENGLISH, 1000, 254}, // 0.01 inch
    {MM_HIENGLISH, 10000, 254},// 0.001 inch
    {MM_TWIPS, 14400, 254},    // 1/1440 inch
};

bool Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

// Switching to MM_ISOTROPIC or MM_ANISOTROPIC keeps the extents the
// previous mode had.
WINBASEAPI int WINAPI SetMapMode(HDC hdc, int iMode) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return 0;
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return Invalid();
    DcAttributes& a = d.draw->attr;
    int previous = a.mapMode;
    a.mapMode = iMode;
    if (iMode == MM_TEXT) {
        a.windowExt = SIZE{1, 1};
        a.viewportExt = SIZE{1, 1};
    }
    LONG mmX, mmY, pxX, pxY;
    DeviceSize(*d.dc, &mmX, &mmY, &pxX, &pxY);
    for (const Units& u : kUnits) {
        if (u.mode != iMode) continue;
        a.windowExt = SIZE{(LONG)std::lround((double)mmX * u.num / u.den), (LONG)std::lround((double)mmY * u.num / u.den)};
        a.viewportExt = SIZE{pxX, -pxY};
    }
    if (iMode == MM_ISOTROPIC) MakeIsotropic(*d.dc, a);
    return previous;
}

// Extents change in MM_ISOTROPIC and MM_ANISOTROPIC only; elsewhere the
// call succeeds and changes nothing. `extent` is the window's or the
// viewport's.
static BOOL SetExtent(HDC hdc, int x, int y, LPSIZE lpsz, SIZE DcAttributes::*extent) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    DcAttributes& a = d.draw->attr;
    if (lpsz) *lpsz = a.*extent;
    if (a.mapMode != MM_ISOTROPIC && a.mapMode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return Invalid();
    a.*extent = SIZE{x, y};
    if (a.mapMode == MM_ISOTROPIC) MakeIsotropic(*d.dc, a);
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, x, y, lpsz, &DcAttributes::windowExt);
}

WINBASEAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, x, y, lpsz, &DcAttributes::viewportExt);
}

WINBASEAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (lppt) *lppt = d.draw->attr.windowOrg;
    d.draw->attr.windowOrg = POINT{x, y};
    return TRUE;
}

WINBASEAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (lppt) *lppt = d.draw->attr.viewportOrg;
    d.draw->attr.viewportOrg = POINT{x, y};
    return TRUE;
}

WINBASEAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return 0;
    DcAttributes& a = d.draw->attr;
    const XFORM& w = a.world;
    bool identity = w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0;
    if ((iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) || (iMode == GM_COMPATIBLE && !identity)) return Invalid();
    int previous = a.graphicsMode;
    a.graphicsMode = iMode;
    return previous;
}

namespace {

bool Invertible(const XFORM& x) {
    double det = (double)x.eM11 * x.eM22 - (double)x.eM12 * x.eM21;
    return std::isfinite(det) && det != 0 && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// a then b.
XFORM Multiply(const XFORM& a, const XFORM& b) {
    XFORM r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    return r;
}

} // namespace

WINBASEAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (!lpxf || d.draw->attr.graphicsMode != GM_ADVANCED || !Invertible(*lpxf)) return Invalid();
    d.draw->attr.world = *lpxf;
    return TRUE;
}

// MWT_LEFTMULTIPLY applies the given transform first, MWT_RIGHTMULTIPLY
// after the current one.
WINBASEAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    DcAttributes& a = d.draw->attr;
    if (a.graphicsMode != GM_ADVANCED || mode < MWT_IDENTITY || mode > MWT_RIGHTMULTIPLY) return Invalid();
    if (mode == MWT_IDENTITY) {
        a.world = XFORM{1, 0, 0, 1, 0, 0};
        return TRUE;
    }
    if (!lpxf) return Invalid();
    XFORM product = mode == MWT_LEFTMULTIPLY ? Multiply(*lpxf, a.world) : Multiply(a.world, *lpxf);
    if (!Invertible(product)) return Invalid();
    a.world = product;
    return TRUE;
}
