// Surfaces: the device surfaces a printer driver makes in DrvEnableSurface
// and ties to the engine's device, with the drawing calls it hooks; their
// SURFOBJ is what every drawing call receives. Bitmap surfaces with bits
// (EngCreateBitmap), top-down or bottom-up, such as the pattern surfaces of
// brushes. A locked surface stays in memory until its last unlock, even
// when it is deleted meanwhile, so a SURFOBJ the engine handed out never
// dangles. Not here: drawing on surfaces (engine/draw.cpp).
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

struct SurfaceRecord {
    SURFOBJ so; // what the driver sees; first, so that a SURFOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Surface;
    FLONG hooks = 0;       // HOOK_* named by EngAssociateSurface
    std::vector<BYTE> bits; // a bitmap's own bits; empty for a device surface or the caller's bits
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<SurfaceRecord>::value, "SurfaceRecord: offsetof must be meaningful");
static_assert(offsetof(SurfaceRecord, so) == 0, "SurfaceRecord: the SURFOBJ comes first");

// Guards the association (SURFOBJ.hdev, dhpdev and the hooks) against a
// concurrent query, and the locks below.
std::mutex g_surfaceLock;

// The surfaces locked now, by the SURFOBJ handed out: the references that
// keep them alive and how many unlocks are still due.
struct SurfaceLock {
    std::shared_ptr<SurfaceRecord> record;
    unsigned count;
};
std::unordered_map<const SURFOBJ*, SurfaceLock>& Locks() {
    static auto* locks = new std::unordered_map<const SURFOBJ*, SurfaceLock>; // never destroyed, like the table
    return *locks;
}

bool ValidFormat(ULONG format) { return format >= BMF_1BPP && format <= BMF_32BPP; }

// Bits per pixel of BMF_1BPP .. BMF_32BPP.
constexpr ULONG kFormatBits[] = {0, 1, 4, 8, 16, 24, 32};
static_assert(sizeof kFormatBits / sizeof *kFormatBits == BMF_32BPP + 1, "a depth per format");

// A bitmap's bits at most: the engine's bitmaps are patterns and bands.
constexpr ULONGLONG kMaxBitmapBytes = 256ull << 20;

} // namespace

WINBASEAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    PLAT_FAULT_POINT(nullptr);
    if (sizl.cx <= 0 || sizl.cy <= 0 || !ValidFormat(iFormatCompat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<SurfaceRecord> s;
    try {
        s = std::make_shared<SurfaceRecord>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ& so = s->so;
    so = SURFOBJ{};
    so.dhsurf = dhsurf;
    so.sizlBitmap = sizl;
    so.iBitmapFormat = iFormatCompat;
    so.iType = STYPE_DEVICE; // no bits: cjBits, pvBits, pvScan0 and lDelta stay 0
    SURFOBJ* record = &so;
    HSURF h = static_cast<HSURF>(plat::AddEngineObject(SurfaceRecord::kKind, std::move(s)));
    if (h) record->hsurf = h; // not yet visible to any other caller: only this one knows the handle
    return h;
}

WINBASEAPI HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    PLAT_FAULT_POINT(nullptr);
    if (sizl.cx <= 0 || sizl.cy <= 0 || !ValidFormat(iFormat) || lWidth < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONGLONG rowBytes = ((ULONGLONG)sizl.cx * kFormatBits[iFormat] + 7) / 8;
    ULONGLONG stride = lWidth ? (ULONGLONG)lWidth : (rowBytes + 3) / 4 * 4;
    if (stride < rowBytes || stride * (ULONGLONG)sizl.cy > kMaxBitmapBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<SurfaceRecord> s;
    try {
        s = std::make_shared<SurfaceRecord>();
        if (!pvBits) s->bits.assign((size_t)(stride * sizl.cy), 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SURFOBJ& so = s->so;
    so = SURFOBJ{};
    so.sizlBitmap = sizl;
    so.cjBits = (ULONG)(stride * sizl.cy);
    so.pvBits = pvBits ? pvBits : s->bits.data();
    bool topDown = (fl & BMF_TOPDOWN) != 0;
    so.pvScan0 = topDown ? so.pvBits : static_cast<BYTE*>(so.pvBits) + stride * (sizl.cy - 1);
    so.lDelta = topDown ? (LONG)stride : -(LONG)stride;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = (USHORT)((fl & (BMF_TOPDOWN | BMF_DONTCACHE | BMF_KMSPACE)) | (pvBits ? BMF_USERMEM : 0));
    SURFOBJ* record = &so;
    HSURF h = static_cast<HSURF>(plat::AddEngineObject(SurfaceRecord::kKind, std::move(s)));
    if (h) record->hsurf = h;
    return reinterpret_cast<HBITMAP>(h);
}

// The device's PDEV is read now: a later plat_EngSetDevicePdev does not
// change a surface already associated.
WINBASEAPI BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    PLAT_FAULT_POINT(FALSE);
    std::shared_ptr<SurfaceRecord> s = plat::LookupEngine<SurfaceRecord>(hsurf);
    DHPDEV pdev = nullptr;
    if (!s || !plat::EngineDevicePdev(hdev, &pdev)) return FALSE; // ERROR_INVALID_HANDLE from the lookup
    std::lock_guard<std::mutex> g(g_surfaceLock);
    s->so.hdev = hdev;
    s->so.dhpdev = pdev;
    s->hooks = flHooks;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
    PLAT_FAULT_POINT(FALSE);
    return plat::RemoveEngineObject(hsurf, SurfaceRecord::kKind) ? TRUE : FALSE;
}

// Every lock needs its own EngUnlockSurface.
WINBASEAPI SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<SurfaceRecord> s = plat::LookupEngine<SurfaceRecord>(hsurf);
    if (!s) return nullptr;
    SURFOBJ* so = &s->so;
    std::lock_guard<std::mutex> g(g_surfaceLock);
    try {
        auto it = Locks().find(so);
        if (it == Locks().end())
            Locks().emplace(so, SurfaceLock{std::move(s), 1});
        else
            ++it->second.count;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return so;
}

// A SURFOBJ that is not locked now (never handed out, or unlocked as often
// as it was locked) is left alone.
WINBASEAPI void WINAPI EngUnlockSurface(SURFOBJ* pso) {
    std::shared_ptr<SurfaceRecord> last; // released after the lock: the record may go with it
    std::lock_guard<std::mutex> g(g_surfaceLock);
    auto it = Locks().find(pso);
    if (it == Locks().end()) return;
    if (--it->second.count > 0) return;
    last = std::move(it->second.record);
    Locks().erase(it);
}

namespace plat {

FLONG SurfaceHooks(const SURFOBJ* pso) {
    std::shared_ptr<SurfaceRecord> s = pso ? LookupEngine<SurfaceRecord>(pso->hsurf) : nullptr;
    if (!s || &s->so != pso) return 0;
    std::lock_guard<std::mutex> g(g_surfaceLock);
    return s->hooks;
}

} // namespace plat

WINBASEAPI BOOL plat_EngSurfaceInfo(HSURF hsurf, HDEV* device, FLONG* hooks) {
    std::shared_ptr<SurfaceRecord> s = plat::LookupEngine<SurfaceRecord>(hsurf);
    if (!s) return FALSE;
    std::lock_guard<std::mutex> g(g_surfaceLock);
    if (device) *device = s->so.hdev;
    if (hooks) *hooks = s->hooks;
    return TRUE;
}
