// Clip objects: CLIPOBJ records of a clip region given as rectangles in
// bands, enumerated in any of the four directions (CLIPOBJ_cEnumStart,
// CLIPOBJ_bEnum) and given as a path of closed rectangles
// (CLIPOBJ_ppoGetPath). The stand-in's GDI makes one per drawing call from
// the device context's clip region (internal/engdraw.h). Not here: region
// arithmetic (the GDI's), enumeration as trapezoids or paths (TC_PATHOBJ).
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace {

struct ClipRecord {
    CLIPOBJ co; // what the driver sees; first, so that a CLIPOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Clip;
    std::vector<RECTL> rects; // in bands from the top, each band from the left
    std::vector<RECTL> order; // the enumeration CLIPOBJ_cEnumStart set up
    size_t next = 0;          // the next rectangle of `order`
    bool started = false;
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<ClipRecord>::value, "ClipRecord: offsetof must be meaningful");
static_assert(offsetof(ClipRecord, co) == 0, "ClipRecord: the CLIPOBJ comes first");

// The enumeration in the direction asked: bands are runs of rectangles with
// the same top; "left" reverses each band, "up" the order of the bands.
std::vector<RECTL> Ordered(const std::vector<RECTL>& rects, ULONG direction) {
    std::vector<std::vector<RECTL>> bands;
    for (const RECTL& r : rects) {
        if (bands.empty() || bands.back().front().top != r.top) bands.emplace_back();
        bands.back().push_back(r);
    }
    bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    if (up) std::reverse(bands.begin(), bands.end());
    std::vector<RECTL> out;
    for (std::vector<RECTL>& band : bands) {
        if (left) std::reverse(band.begin(), band.end());
        out.insert(out.end(), band.begin(), band.end());
    }
    return out;
}

} // namespace

namespace plat {

CLIPOBJ* CreateClip(BYTE complexity, const RECTL& bounds, std::vector<RECTL> rects) {
    std::shared_ptr<ClipRecord> c;
    try {
        c = std::make_shared<ClipRecord>();
        if (complexity != DC_COMPLEX) rects.assign(1, bounds);
        c->rects = std::move(rects);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CLIPOBJ& co = c->co;
    co = CLIPOBJ{};
    co.rclBounds = bounds;
    co.iDComplexity = complexity;
    size_t n = c->rects.size();
    co.iFComplexity = n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
    co.iMode = TC_RECTANGLES;
    CLIPOBJ* pco = &co;
    if (!AddEngineRecord(ClipRecord::kKind, std::move(c), pco)) return nullptr;
    return pco;
}

void DeleteClip(CLIPOBJ* pco) {
    if (pco) RemoveEngineAddress(pco, ClipRecord::kKind);
}

bool ClipRectangles(CLIPOBJ* pco, std::vector<RECTL>* out) {
    std::shared_ptr<ClipRecord> c = LookupEngineAt<ClipRecord>(pco);
    if (!c) return false;
    try {
        *out = c->co.iDComplexity == DC_COMPLEX ? c->rects : std::vector<RECTL>(1, c->co.rclBounds);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

} // namespace plat

// Every rectangle lies on the surface and meets rclBounds, so bAll changes
// nothing here.
WINBASEAPI ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
    (void)bAll;
    std::shared_ptr<ClipRecord> c = plat::LookupEngineAt<ClipRecord>(pco);
    if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        c->order = Ordered(c->rects, iDirection == CD_ANY ? CD_RIGHTDOWN : iDirection);
    } catch (const std::bad_alloc&) {
        c->order = c->rects; // same size as what failed: the order is the region's own
    }
    c->next = 0;
    c->started = true;
    ULONG count = (ULONG)c->order.size();
    return cLimit != 0 && count > cLimit ? 0xFFFFFFFF : count;
}

// Without CLIPOBJ_cEnumStart the rectangles come in the region's order.
WINBASEAPI BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    constexpr ULONG kHead = offsetof(ENUMRECTS, arcl);
    if (!pul || cj < sizeof(ULONG)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* out = reinterpret_cast<ENUMRECTS*>(pul);
    out->c = 0;
    std::shared_ptr<ClipRecord> c = plat::LookupEngineAt<ClipRecord>(pco);
    if (!c || cj < kHead + sizeof(RECTL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!c->started) {
        c->order = c->rects;
        c->next = 0;
        c->started = true;
    }
    size_t room = (cj - kHead) / sizeof(RECTL);
    size_t n = std::min(room, c->order.size() - c->next);
    for (size_t i = 0; i < n; ++i) out->arcl[i] = c->order[c->next + i];
    out->c = (ULONG)n;
    c->next += n;
    return c->next < c->order.size() ? TRUE : FALSE;
}

// Each rectangle (l, t, r, b) becomes the closed sub-path (l, t) (r, t)
// (r, b) (l, b) in 28.4.
WINBASEAPI PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<ClipRecord> c = plat::LookupEngineAt<ClipRecord>(pco);
    if (!c) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PATHOBJ* path = EngCreatePath();
    if (!path) return nullptr;
    for (const RECTL& r : c->rects) {
        POINTFIX edge[3] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
        if (!PATHOBJ_bMoveTo(path, POINTFIX{r.left * 16, r.top * 16}) || !PATHOBJ_bPolyLineTo(path, edge, 3) ||
            !PATHOBJ_bCloseFigure(path)) {
            EngDeletePath(path);
            return nullptr;
        }
    }
    return path;
}

WINBASEAPI CLIPOBJ* plat_EngCreateClip(BYTE complexity, const RECTL* bounds, const RECTL* rects, ULONG count) {
    bool known = complexity == DC_TRIVIAL || complexity == DC_RECT || complexity == DC_COMPLEX;
    if (!known || !bounds || (complexity == DC_COMPLEX && count > 0 && !rects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECTL> list;
    try {
        if (complexity == DC_COMPLEX) list.assign(rects, rects + count);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return plat::CreateClip(complexity, *bounds, std::move(list));
}

WINBASEAPI void plat_EngDeleteClip(CLIPOBJ* pco) { plat::DeleteClip(pco); }
