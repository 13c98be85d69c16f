// Colour translation: XLATEOBJ records from a source palette (a pattern's
// or bitmap's) to the device's, by table for indexed sources and through
// the channel masks otherwise, with the palette arithmetic the GDI uses to
// give a solid colour its device index. Not here: halftoning, colour
// management (ICM) and CMYK.
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Turns pixel values of one palette into those of another and exposes the result to a driver as an
// XLATEOBJ. PaletteOf, FixedPalette and BitfieldsPalette produce palette descriptions, and
// CreateXlate copies a source and a device description into a registered record. For an indexed
// source it works out the whole table at once with ColorIndex. XLATEOBJ_iXlate then reads that
// table, returns the value unchanged when both sides share the same masks, or goes through a
// COLORREF with IndexColor and ColorIndex. The record stays registered until DeleteXlate.
struct XlateRecord {
    XLATEOBJ xlo; // what the driver sees; first, so that an XLATEOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Xlate;
    // Copies, so deleting the HPALETTE a description was read from does not affect the
    // translation.
    plat::PaletteDesc source, device;
    std::vector<ULONG> table; // XO_TABLE: behind pulXlate
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<XlateRecord>::value, "XlateRecord: offsetof must be meaningful");
static_assert(offsetof(XlateRecord, xlo) == 0, "XlateRecord: the XLATEOBJ comes first");

// A channel mask's lowest bit and width.
struct Channel {
    unsigned shift, bits;
};
// Counts the zero bits below the mask, then the first run of ones: 0x07E0 gives shift 5 and 6
// bits. The early return for 0 matters, as the first loop would never end on it.
Channel ChannelOf(FLONG mask) {
    Channel c = {0, 0};
    if (!mask) return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

// An 8-bit value into a channel of `bits` bits, and back (the top bits
// repeated, so that a full channel gives 255).
ULONG Pack(unsigned value, FLONG mask) {
    Channel c = ChannelOf(mask);
    if (!c.bits) return 0;
    // Narrow channels keep the top bits: 200 into 0xF800 is 200 >> 3 = 25, stored as 0xC800.
    ULONG v = c.bits >= 8 ? (ULONG)value << (c.bits - 8) : (ULONG)value >> (8 - c.bits);
    return (v << c.shift) & mask;
}
unsigned Unpack(ULONG index, FLONG mask) {
    Channel c = ChannelOf(mask);
    if (!c.bits) return 0;
    ULONG v = (index & mask) >> c.shift;
    if (c.bits >= 8) return (unsigned)(v >> (c.bits - 8));
    unsigned out = 0, filled = 0;
    // Five bits holding 16 are repeated to ten, 528, and the final shift by 2 leaves 132; a full
    // 31 becomes 1023, then 255.
    for (; filled < 8; filled += c.bits) out = (out << c.bits) | v;
    return (out >> (filled - 8)) & 0xFF;
}

} // namespace

namespace plat {

PaletteDesc FixedPalette(ULONG mode) {
    PaletteDesc p;
    p.mode = mode;
    if (mode == PAL_RGB) {
        p.red = 0x000000FF;
        p.blue = 0x00FF0000;
    }
    return p; // PAL_BGR's masks are the defaults
}

PaletteDesc BitfieldsPalette(FLONG red, FLONG green, FLONG blue) {
    PaletteDesc p;
    p.mode = PAL_BITFIELDS;
    p.red = red;
    p.green = green;
    p.blue = blue;
    return p;
}

bool PaletteOf(HPALETTE hpal, PaletteDesc* out) {
    ULONG mode = 0, count = 0;
    FLONG masks[3] = {};
    if (!plat_EngPaletteInfo(hpal, &mode, &count, nullptr, 0, masks)) return false;
    PaletteDesc p;
    p.mode = mode;
    p.red = masks[0];
    p.green = masks[1];
    p.blue = masks[2];
    try {
        p.colors.resize(count);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The first call gave the count to size the buffer; this one copies the colours. The caller's
    // description is written only on success.
    if (count) plat_EngPaletteInfo(hpal, nullptr, nullptr, p.colors.data(), count, nullptr);
    *out = std::move(p);
    return true;
}

// Mask palettes are packed directly; an indexed one is searched for the smallest squared RGB
// distance. With black and white entries, RGB(200, 200, 200) is 120000 from black and 9075 from
// white, so white wins. Ties keep the lowest index, and an empty palette gives 0.
ULONG ColorIndex(const PaletteDesc& palette, COLORREF color) {
    unsigned r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (palette.mode != PAL_INDEXED)
        return Pack(r, palette.red) | Pack(g, palette.green) | Pack(b, palette.blue);
    ULONG best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.colors.size(); ++i) {
        COLORREF c = palette.colors[i];
        long dr = (long)GetRValue(c) - r, dg = (long)GetGValue(c) - g, db = (long)GetBValue(c) - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = (ULONG)i;
        }
    }
    return best;
}

COLORREF IndexColor(const PaletteDesc& palette, ULONG index) {
    // An index past the end reads as black; the mask drops the entry's high byte, which is no part
    // of the colour.
    if (palette.mode == PAL_INDEXED) return index < palette.colors.size() ? palette.colors[index] & 0xFFFFFF : 0;
    return RGB(Unpack(index, palette.red), Unpack(index, palette.green), Unpack(index, palette.blue));
}

XLATEOBJ* CreateXlate(const PaletteDesc& source, const PaletteDesc& device) {
    std::shared_ptr<XlateRecord> x;
    try {
        x = std::make_shared<XlateRecord>();
        x->source = source;
        x->device = device;
        if (source.mode == PAL_INDEXED) {
            x->table.reserve(source.colors.size());
            for (ULONG c : source.colors) x->table.push_back(ColorIndex(device, c));
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    XLATEOBJ& xlo = x->xlo;
    xlo = XLATEOBJ{};
    xlo.iSrcType = (USHORT)source.mode;
    xlo.iDstType = (USHORT)device.mode;
    if (source.mode == PAL_INDEXED) {
        xlo.flXlate = XO_TABLE;
        xlo.cEntries = (ULONG)x->table.size();
        // Points into the record's own vector, so the table must not be resized while the XLATEOBJ
        // is in use.
        xlo.pulXlate = x->table.empty() ? nullptr : x->table.data();
    } else if (device.mode == source.mode && source.red == device.red && source.green == device.green &&
               source.blue == device.blue) {
        xlo.flXlate = XO_TRIVIAL;
    }
    // Taken before x is moved away; moving the shared_ptr leaves the record at the same address.
    XLATEOBJ* pxlo = &xlo;
    if (!AddEngineRecord(XlateRecord::kKind, std::move(x), pxlo)) return nullptr;
    return pxlo;
}

void DeleteXlate(XLATEOBJ* pxlo) {
    if (pxlo) RemoveEngineAddress(pxlo, XlateRecord::kKind);
}

} // namespace plat

WINBASEAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    std::shared_ptr<XlateRecord> x = plat::LookupEngineAt<XlateRecord>(pxlo);
    if (!x) return 0;
    if (x->xlo.flXlate & XO_TABLE) return iColor < x->table.size() ? x->table[iColor] : 0;
    if (x->xlo.flXlate & XO_TRIVIAL) return iColor;
    // The detour through 8-bit channels drops the extra precision of wider ones.
    return plat::ColorIndex(x->device, plat::IndexColor(x->source, iColor));
}

WINBASEAPI ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    std::shared_ptr<XlateRecord> x = plat::LookupEngineAt<XlateRecord>(pxlo);
    if (!x || iPal < XO_SRCPALETTE || iPal > XO_DESTBITFIELDS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const plat::PaletteDesc& p = iPal == XO_SRCPALETTE || iPal == XO_SRCBITFIELDS ? x->source : x->device;
    std::vector<ULONG> entries;
    if (iPal == XO_SRCBITFIELDS || iPal == XO_DESTBITFIELDS) {
        if (p.mode == PAL_INDEXED) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        entries = {p.red, p.green, p.blue};
    } else {
        // Empty for a palette described by masks, so the call then returns 0.
        entries = p.colors;
    }
    // Without a buffer the call reports how many entries there are, whatever cPal says.
    if (!pPal) return (ULONG)entries.size();
    ULONG n = cPal < entries.size() ? cPal : (ULONG)entries.size();
    for (ULONG i = 0; i < n; ++i) pPal[i] = entries[i];
    return n;
}
