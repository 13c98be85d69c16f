// Brushes: BRUSHOBJ records of a solid colour (its device index in
// iSolidColor) or of a hatch or pattern, which the driver realizes on the
// first BRUSHOBJ_pvGetRbrush through its DrvRealizeBrush: the engine lays
// the pattern into a bitmap surface at its own depth and gives it with a
// colour translation to the device. The realization is engine memory of
// the brush (BRUSHOBJ_pvAllocRbrush), freed with it. The GDI keeps one
// brush object per brush and device context, so a brush is realized once.
// Not here: dithering solid colours, mask surfaces.
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

struct BrushRecord {
    BRUSHOBJ bo; // what the driver sees; first, so that a BRUSHOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Brush;
    COLORREF color = 0; // a solid brush's colour as the application gave it
    std::shared_ptr<const plat::BrushPattern> pattern; // NULL for a solid brush
    plat::BrushRealizer realizer;
    void* pending = nullptr; // BRUSHOBJ_pvAllocRbrush's block until the realization answers
    bool realizing = false;  // inside DrvRealizeBrush: a nested BRUSHOBJ_pvGetRbrush answers NULL
    plat::EngineLiveToken live;

    BrushRecord() = default;
    BrushRecord(const BrushRecord&) = delete;
    BrushRecord& operator=(const BrushRecord&) = delete;
    ~BrushRecord() {
        EngFreeMem(pending);
        EngFreeMem(bo.pvRbrush);
    }
};
static_assert(std::is_standard_layout<BrushRecord>::value, "BrushRecord: offsetof must be meaningful");
static_assert(offsetof(BrushRecord, bo) == 0, "BrushRecord: the BRUSHOBJ comes first");

// The hatches as 8 x 8 one-bit rows, top first, high bit leftmost; a 1 bit
// is the hatch line.
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL: down from the left
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL: up from the left
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// The pattern's rows laid into a new bitmap surface, locked; NULL when it
// cannot be made.
SURFOBJ* PatternSurface(const plat::BrushPattern& p) {
    HBITMAP hbm = EngCreateBitmap(p.size, p.stride, p.format, p.topDown ? BMF_TOPDOWN : 0, nullptr);
    if (!hbm) return nullptr;
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm)); // the lock keeps it until the unlock
    if (!so) return nullptr;
    size_t row = (size_t)p.stride;
    for (LONG y = 0; y < p.size.cy && (size_t)(y + 1) * row <= p.bits.size(); ++y)
        memcpy(static_cast<BYTE*>(so->pvScan0) + (ptrdiff_t)y * so->lDelta, p.bits.data() + y * row, row);
    return so;
}

} // namespace

namespace plat {

std::shared_ptr<const BrushPattern> HatchPattern(ULONG hatch, COLORREF line, COLORREF background) {
    if (hatch >= HS_DDI_MAX) return nullptr;
    std::shared_ptr<BrushPattern> p;
    try {
        p = std::make_shared<BrushPattern>();
        p->hatch = hatch;
        p->format = BMF_1BPP;
        p->size = SIZEL{8, 8};
        p->stride = 4;
        p->bits.assign(8 * 4, 0);
        for (int y = 0; y < 8; ++y) p->bits[y * 4] = kHatchRows[hatch][y];
        p->palette.mode = PAL_INDEXED;
        p->palette.red = p->palette.green = p->palette.blue = 0;
        p->palette.colors = {background & 0xFFFFFF, line & 0xFFFFFF};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return p;
}

BRUSHOBJ* CreateBrush(COLORREF color, std::shared_ptr<const BrushPattern> pattern, const BrushRealizer& realizer) {
    std::shared_ptr<BrushRecord> b;
    try {
        b = std::make_shared<BrushRecord>();
        b->realizer = realizer;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->bo = BRUSHOBJ{};
    b->color = color & 0xFFFFFF;
    b->bo.iSolidColor = pattern ? 0xFFFFFFFF : ColorIndex(realizer.device, color);
    b->pattern = std::move(pattern);
    BRUSHOBJ* pbo = &b->bo;
    if (!AddEngineRecord(BrushRecord::kKind, std::move(b), pbo)) return nullptr;
    return pbo;
}

void DeleteBrush(BRUSHOBJ* pbo) {
    if (pbo) RemoveEngineAddress(pbo, BrushRecord::kKind);
}

bool BrushPaintOf(BRUSHOBJ* pbo, BrushPaint* out) {
    std::shared_ptr<BrushRecord> b = LookupEngineAt<BrushRecord>(pbo);
    if (!b) return false;
    try {
        out->solid = b->bo.iSolidColor;
        out->pattern = b->pattern;
        out->target = b->realizer.device;
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

} // namespace plat

// A new block replaces one not yet taken by a realization.
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    std::shared_ptr<BrushRecord> b = plat::LookupEngineAt<BrushRecord>(pbo);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* block = EngAllocMem(FL_ZERO_MEMORY, cj, 0);
    if (!block) return nullptr;
    EngFreeMem(b->pending);
    b->pending = block;
    return block;
}

// DrvRealizeBrush(brush, device surface, pattern surface, no mask, the
// pattern's palette to the device's, hatch index or HS_DDI_MAX). A refusal
// is not remembered: the next call asks again.
WINBASEAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    std::shared_ptr<BrushRecord> b = plat::LookupEngineAt<BrushRecord>(pbo);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (b->bo.pvRbrush) return b->bo.pvRbrush;
    if (!b->pattern || !b->realizer.realize || b->realizing) return nullptr;
    SURFOBJ* pattern = PatternSurface(*b->pattern);
    XLATEOBJ* xlate = pattern ? plat::CreateXlate(b->pattern->palette, b->realizer.device) : nullptr;
    if (xlate) {
        b->realizing = true;
        BOOL ok = b->realizer.realize(&b->bo, b->realizer.target, pattern, nullptr, xlate, b->pattern->hatch);
        b->realizing = false;
        if (ok && b->pending) b->bo.pvRbrush = b->pending;
        else EngFreeMem(b->pending);
        b->pending = nullptr;
    }
    plat::DeleteXlate(xlate);
    if (pattern) EngUnlockSurface(pattern);
    return b->bo.pvRbrush;
}

WINBASEAPI ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    std::shared_ptr<BrushRecord> b = plat::LookupEngineAt<BrushRecord>(pbo);
    if (!b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFF;
    }
    return b->pattern ? 0xFFFFFFFF : b->color;
}

// The brush a drawing call would hand the driver, for tests of its
// realization.
WINBASEAPI BRUSHOBJ* plat_EngCreatePatternBrush(PFN_DrvRealizeBrush realize, SURFOBJ* target, ULONG hatch,
                                                ULONG format, SIZEL size, LONG stride, FLONG fl,
                                                const BYTE* bits, const ULONG* colors, ULONG count) {
    static const ULONG kBitsPerPixel[] = {0, 1, 4, 8, 16, 24, 32}; // by BMF_*
    bool isHatch = hatch < HS_DDI_MAX;
    bool indexed = format >= BMF_1BPP && format <= BMF_8BPP;
    bool bad = isHatch ? !colors || count < 2
                       : hatch != HS_DDI_MAX || format < BMF_1BPP || format > BMF_32BPP || size.cx <= 0 ||
                             size.cy <= 0 || !bits || (indexed && count > 0 && !colors) ||
                             stride < ((LONGLONG)size.cx * kBitsPerPixel[format] + 7) / 8;
    if (bad) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<const plat::BrushPattern> pattern;
    if (isHatch) {
        pattern = plat::HatchPattern(hatch, colors[1], colors[0]);
    } else {
        std::shared_ptr<plat::BrushPattern> p;
        try {
            p = std::make_shared<plat::BrushPattern>();
            p->format = format;
            p->size = size;
            p->stride = stride;
            p->topDown = (fl & BMF_TOPDOWN) != 0;
            p->bits.assign(bits, bits + (size_t)stride * size.cy);
            if (indexed) {
                p->palette.mode = PAL_INDEXED;
                p->palette.red = p->palette.green = p->palette.blue = 0;
                p->palette.colors.assign(colors, colors + count);
            } else if (format == BMF_16BPP) {
                p->palette = plat::BitfieldsPalette(0x7C00, 0x03E0, 0x001F);
            }
        } catch (const std::bad_alloc&) {
            p = nullptr;
        }
        pattern = std::move(p);
    }
    if (!pattern) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    plat::BrushRealizer realizer;
    realizer.realize = realize;
    realizer.target = target;
    realizer.device = plat::FixedPalette(PAL_BGR);
    return plat::CreateBrush(0, std::move(pattern), realizer);
}

WINBASEAPI void plat_EngDeleteBrush(BRUSHOBJ* pbo) { plat::DeleteBrush(pbo); }
