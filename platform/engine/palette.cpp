// Palettes the driver makes for its device (DEVINFO.hpalDefault): an indexed
// palette holds its own copy of the colours; a bit-fields, RGB or BGR
// palette holds the masks of its three channels. Not here: translating
// colours between palettes (colour translation's file) and the palettes of
// application device contexts.
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <new>
#include <vector>

namespace {

struct PaletteRecord {
    static constexpr plat::EngineKind kKind = plat::EngineKind::Palette;
    ULONG mode = 0;            // one of PAL_INDEXED, PAL_BITFIELDS, PAL_RGB, PAL_BGR
    std::vector<ULONG> colors; // PAL_INDEXED: a copy of the entries as given; empty otherwise
    FLONG red = 0, green = 0, blue = 0; // channel masks; 0 for PAL_INDEXED
    plat::EngineLiveToken live;
};

// The fixed channel masks of the byte-ordered modes: PAL_RGB keeps red in
// the lowest byte, as RGB() does; PAL_BGR keeps blue there.
struct ChannelMasks {
    FLONG red, green, blue;
};
static constexpr ChannelMasks kRgbMasks = {0x000000FF, 0x0000FF00, 0x00FF0000};
static constexpr ChannelMasks kBgrMasks = {0x00FF0000, 0x0000FF00, 0x000000FF};

} // namespace

// Exactly one mode bit; flRed, flGreen and flBlue are read for PAL_BITFIELDS
// only, cColors and pulColors for PAL_INDEXED only (no colours and no count
// is an empty palette).
WINBASEAPI HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                            FLONG flGreen, FLONG flBlue) {
    PLAT_FAULT_POINT(nullptr);
    bool known = iMode == PAL_INDEXED || iMode == PAL_BITFIELDS || iMode == PAL_RGB || iMode == PAL_BGR;
    if (!known || (iMode == PAL_INDEXED && cColors > 0 && !pulColors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<PaletteRecord> p;
    try {
        p = std::make_shared<PaletteRecord>();
        if (iMode == PAL_INDEXED && cColors > 0) p->colors.assign(pulColors, pulColors + cColors);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    p->mode = iMode;
    ChannelMasks masks = {0, 0, 0};
    if (iMode == PAL_BITFIELDS) masks = {flRed, flGreen, flBlue};
    if (iMode == PAL_RGB) masks = kRgbMasks;
    if (iMode == PAL_BGR) masks = kBgrMasks;
    p->red = masks.red;
    p->green = masks.green;
    p->blue = masks.blue;
    return static_cast<HPALETTE>(plat::AddEngineObject(PaletteRecord::kKind, std::move(p)));
}

WINBASEAPI BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
    PLAT_FAULT_POINT(FALSE);
    return plat::RemoveEngineObject(hpal, PaletteRecord::kKind) ? TRUE : FALSE;
}

WINBASEAPI BOOL plat_EngPaletteInfo(HPALETTE hpal, ULONG* mode, ULONG* cColors, ULONG* colors, ULONG cMaxColors,
                                    FLONG* masks) {
    std::shared_ptr<PaletteRecord> p = plat::LookupEngine<PaletteRecord>(hpal);
    if (!p) return FALSE;
    if (mode) *mode = p->mode;
    if (cColors) *cColors = (ULONG)p->colors.size();
    if (colors)
        for (ULONG i = 0; i < cMaxColors && i < p->colors.size(); ++i) colors[i] = p->colors[i];
    if (masks) {
        masks[0] = p->red;
        masks[1] = p->green;
        masks[2] = p->blue;
    }
    return TRUE;
}
