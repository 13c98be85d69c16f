// Brushes, patterns, object colour and raster operations: the realization of
// the engine's brushes, the pen and brush sources they become (solid
// colours, hatches, one-bit and colour patterns, the transparent stamp's
// pattern), the mix and ROP tables and the pattern stretch. Colours are
// judged for the page and converted before they are written; the writers'
// graphics-state cache keeps an unchanged source from going out twice.
// Not here: the drawing calls themselves, which set the colour through
// Graph_bSetObjectColor.
#include "graph_brush.h"

#include "colorconv.h"
#include "colorjudge.h"
#include "ddm_ids.h"
#include "jobstate.h"
#include "pdev.h"
#include "pdev_util.h"
#include "xl_paint.h"
#include "xl_stream.h"

#include <cstdint>
#include <cstring>

namespace {

// DDM 386: 1 when patterns are drawn at the device resolution (DDM 20),
// otherwise at the pattern resolution (DDM 348).
constexpr WORD kDdmPatternAtDeviceResolution = 386;

// The ROP3 of each engine mix, indexed by the mix modulo 16 (mix 16, white,
// takes index 0).
static constexpr BYTE Rop2ToRop3[16] = {
    0xFF,                   // 16 white
    0x00, 0x05, 0x0A, 0x0F, // 1 black, 2 not merge pen, 3 mask not pen, 4 not copy pen
    0x50, 0x55, 0x5A, 0x5F, // 5 mask pen not, 6 not, 7 xor pen, 8 not mask pen
    0xA0, 0xA5, 0xAA, 0xAF, // 9 mask pen, 10 not xor pen, 11 no operation, 12 merge not pen
    0xF0, 0xF5, 0xFA,       // 13 copy pen, 14 merge pen not, 15 merge pen
};

// The same pairs the other way round, in the order of Rop2ToRop3.
struct Rop3Mix {
    BYTE rop3;
    BYTE mix;
};
static constexpr Rop3Mix Rop3ToRop2[16] = {
    {0xFF, 16},
    {0x00, 1},  {0x05, 2},  {0x0A, 3},  {0x0F, 4},
    {0x50, 5},  {0x55, 6},  {0x5A, 7},  {0x5F, 8},
    {0xA0, 9},  {0xA5, 10}, {0xAA, 11}, {0xAF, 12},
    {0xF0, 13}, {0xF5, 14}, {0xFA, 15},
};

constexpr BYTE kMixCopyPen = 13;
constexpr BYTE kMixNop = 11;

// The mix whose ROP3 is `rop3`; copy pen when none is.
BYTE MixOfRop3(BYTE rop3) {
    for (const Rop3Mix& r : Rop3ToRop2)
        if (r.rop3 == rop3) return r.mix;
    return kMixCopyPen;
}

// One-bit patterns of 16 rows, each row two bytes (high bit leftmost)
// padded to four bytes with 0xFF.
struct Pattern16 {
    BYTE bits[16 * 4];
};
constexpr Pattern16 Rows16(const WORD (&rows)[16]) {
    Pattern16 p{};
    for (int i = 0; i < 16; ++i) {
        p.bits[i * 4] = (BYTE)(rows[i] >> 8);
        p.bits[i * 4 + 1] = (BYTE)rows[i];
        p.bits[i * 4 + 2] = 0xFF;
        p.bits[i * 4 + 3] = 0xFF;
    }
    return p;
}

// The engine's six hatches, indexed by the hatch index; a 0 bit is the
// hatch line, a 1 bit the background. Rows top to bottom.
static constexpr WORD kHatchRows[6][16] = {
    // 0 horizontal
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF},
    // 1 vertical
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // 2 forward diagonal
    {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF, 0xFFE7, 0xFFF3, 0xFFF9,
     0xFFFC, 0x7FFE},
    // 3 backward diagonal
    {0x7FFE, 0xFFFC, 0xFFF9, 0xFFF3, 0xFFE7, 0xFFCF, 0xFF9F, 0xFF3F, 0xFE7F, 0xFCFF, 0xF9FF, 0xF3FF, 0xE7FF, 0xCFFF,
     0x9FFF, 0x3FFF},
    // 4 cross
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0x0000, 0x0000, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F},
    // 5 diagonal cross
    {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF, 0xF3E7, 0xE7F3, 0xCFF9,
     0x9FFC, 0x3FFE},
};
constexpr int kHatchCount = 6;
static constexpr Pattern16 XlHatchPattern[kHatchCount] = {
    Rows16(kHatchRows[0]), Rows16(kHatchRows[1]), Rows16(kHatchRows[2]),
    Rows16(kHatchRows[3]), Rows16(kHatchRows[4]), Rows16(kHatchRows[5]),
};

// The transparent stamp's 8 x 8 one-bit pattern, each row padded to four
// bytes: the 0 bits are the stamp's dots.
static constexpr BYTE kStampPattern[8 * 4] = {
    0xBB, 0, 0, 0, 0xBB, 0, 0, 0, // rows 0, 1
    0xEE, 0, 0, 0, 0xEE, 0, 0, 0, // rows 2, 3
    0xBB, 0, 0, 0, 0xBB, 0, 0, 0, // rows 4, 5
    0xEE, 0, 0, 0, 0xEE, 0, 0, 0, // rows 6, 7
};
constexpr int kStampSize = 8;

static constexpr BYTE kBlack[3] = {0, 0, 0};
static constexpr BYTE kWhite[3] = {0xFF, 0xFF, 0xFF};

// PCL XL enumerations of the raster patterns written here.
constexpr BYTE kDirectPixel = 0, kIndexedPixel = 1;         // ColorMapping
constexpr BYTE kDepth1 = 0, kDepth4 = 1, kDepth8 = 2;       // ColorDepth, PaletteDepth
constexpr BYTE kNoCompression = 0;
constexpr BYTE kTempPattern = 0;                            // PatternPersistence
constexpr SHORT kPatternId = 0;

// Largest pattern side PCL XL can carry (uint16).
constexpr LONG kMaxPatternSide = 65535;

// Bytes of one stored pattern row: `bits` per pixel rounded up to 32 bits.
DWORD64 StoredRowBytes(DWORD64 width, DWORD bits) { return (width * bits + 31) / 32 * 4; }

// Bits per stored pixel of a realized format; 0 for none.
DWORD FormatBits(INT format) {
    switch (format) {
    case RBRUSH_FORMAT_1BPP: return 1;
    case RBRUSH_FORMAT_4BPP: return 4;
    case RBRUSH_FORMAT_8BPP: return 8;
    case RBRUSH_FORMAT_24BPP: return 24;
    default: return 0;
    }
}

struct SurfaceFormat {
    INT format;        // RBRUSH_FORMAT_*
    DWORD sourceBits;  // bits per pixel on the surface
};
bool SurfaceFormatOf(ULONG iBitmapFormat, SurfaceFormat* out) {
    switch (iBitmapFormat) {
    case BMF_1BPP: *out = {RBRUSH_FORMAT_1BPP, 1}; return true;
    case BMF_4BPP: *out = {RBRUSH_FORMAT_4BPP, 4}; return true;
    case BMF_8BPP: *out = {RBRUSH_FORMAT_8BPP, 8}; return true;
    case BMF_16BPP: *out = {RBRUSH_FORMAT_24BPP, 16}; return true;
    case BMF_24BPP: *out = {RBRUSH_FORMAT_24BPP, 24}; return true;
    case BMF_32BPP: *out = {RBRUSH_FORMAT_24BPP, 32}; return true;
    default: return false;
    }
}

// The rows of a pattern surface lie inside its bits: the application's
// brush makes the surface, so its stride and size are checked against the
// bits' extent before a byte is read. `rowBytes` is the bytes that hold one
// row's pixels.
bool PatternRowsReadable(const SURFOBJ* pso, DWORD64 rowBytes) {
    LONG height = pso->sizlBitmap.cy;
    if (!pso->pvScan0 || !pso->pvBits || pso->cjBits == 0) return false;
    DWORD64 stride = pso->lDelta < 0 ? (DWORD64)(-(LONGLONG)pso->lDelta) : (DWORD64)pso->lDelta;
    if (stride < rowBytes) return false;
    uintptr_t base = (uintptr_t)pso->pvBits, end = base + pso->cjBits;
    uintptr_t first = (uintptr_t)pso->pvScan0;
    LONGLONG span = (LONGLONG)(height - 1) * pso->lDelta;
    if (span < 0 && (DWORD64)(-span) > first) return false;
    uintptr_t last = (uintptr_t)((LONGLONG)first + span);
    uintptr_t low = first < last ? first : last, high = first < last ? last : first;
    return low >= base && high <= end && rowBytes <= end - high;
}

// One source row's pixels into a stored row (already zeroed): 1, 4 and 8-bit
// rows as they are, 24-bit pixels as three bytes, 16 and 32-bit pixels
// through the translation, low byte first.
void StoreRow(const BYTE* src, BYTE* dst, LONG width, DWORD sourceBits, XLATEOBJ* pxlo) {
    switch (sourceBits) {
    case 1:
    case 4:
    case 8:
        memcpy(dst, src, (size_t)(((DWORD64)width * sourceBits + 7) / 8));
        break;
    case 24:
        memcpy(dst, src, (size_t)width * 3);
        break;
    default:
        for (LONG x = 0; x < width; ++x) {
            ULONG pixel = sourceBits == 16 ? (ULONG)(src[2 * x] | src[2 * x + 1] << 8)
                                           : (ULONG)(src[4 * x] | src[4 * x + 1] << 8 | src[4 * x + 2] << 16 |
                                                     (ULONG)src[4 * x + 3] << 24);
            ULONG device = XLATEOBJ_iXlate(pxlo, pixel);
            dst[3 * x] = (BYTE)device;
            dst[3 * x + 1] = (BYTE)(device >> 8);
            dst[3 * x + 2] = (BYTE)(device >> 16);
        }
        break;
    }
}

// A realized brush that holds together: DrvRealizeBrush made it, but the
// pointer came back through the engine.
bool RealizedBrushSound(const RealizedBrush* rb) {
    if (rb->paletteCount < 0 || rb->paletteOffset < (INT)sizeof(RealizedBrush)) return false;
    if (rb->brushKind < RBRUSH_KIND_PATTERN) return rb->brushKind >= 0;
    DWORD bits = FormatBits(rb->format);
    if (!bits || rb->width <= 0 || rb->height <= 0 || rb->width > kMaxPatternSide || rb->height > kMaxPatternSide)
        return false;
    return (DWORD64)rb->paletteOffset == sizeof(RealizedBrush) + StoredRowBytes(rb->width, bits) * rb->height;
}

// The three low bytes of a device colour.
void ColorOf(DWORD value, BYTE* color) {
    color[0] = (BYTE)value;
    color[1] = (BYTE)(value >> 8);
    color[2] = (BYTE)(value >> 16);
}

// Palette entry i of a realized brush as a colour: entries the translation
// did not give are black.
void PaletteColor(const RealizedBrush* rb, int i, BYTE* color) {
    ColorOf(i < rb->paletteCount ? RealizedBrushPalette(rb)[i] : 0, color);
}

bool IsPen(BYTE kind) { return kind == GRAPH_OBJ_PEN; }

int TxModes(PDEV* pdev, BYTE mode) {
    return xl_result(xl_setpainttxmode(pdev, mode) || xl_setsourcetxmode(pdev, mode));
}

SHORT Clamp16(LONG v) { return (SHORT)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// A pattern's destination size in device pixels: source pixels times the
// resolution (DDM 20, for both sides) times the stretch over 1,200; false
// when it would be empty or beyond 65,535.
bool DestinationSize(PDEV* pdev, int width, int height, int stretchUse, WORD* dw, WORD* dh) {
    LONGLONG resolution = DDMS_GetShort(pdev, DDM_PRINTQUALITY);
    LONGLONG stretch = GetPatternStretchSize(pdev, stretchUse);
    LONGLONG w = width * resolution * stretch / 1200, h = height * resolution * stretch / 1200;
    if (w <= 0 || h <= 0 || w > kMaxPatternSide || h > kMaxPatternSide) return false;
    *dw = (WORD)w;
    *dh = (WORD)h;
    return true;
}

// Defines the pattern and selects it as the pen or the brush.
bool SendPattern(PDEV* pdev, BYTE kind, BYTE colorSpace, int paletteLength, const BYTE* palette,
                 const XLRASTPATTERN& pattern, BYTE padMultiple, DWORD dataLength, const BYTE* data,
                 const POINTL* origin) {
    SHORT x = origin ? Clamp16(origin->x) : 0, y = origin ? Clamp16(origin->y) : 0;
    int r = IsPen(kind) ? xl_setpatternpen(pdev, colorSpace, kDepth8, paletteLength, palette, &pattern,
                                           kNoCompression, padMultiple, dataLength, data, x, y)
                        : xl_setpatternbrush(pdev, colorSpace, kDepth8, paletteLength, palette, &pattern,
                                             kNoCompression, padMultiple, dataLength, data, x, y);
    return r == XL_OK;
}

// Every one of `width` bits of each row equals the first bit.
bool UniformBits(const BYTE* bits, int width, int height, bool* value) {
    DWORD stride = (DWORD)StoredRowBytes(width, 1);
    bool first = (bits[0] & 0x80) != 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + (size_t)y * stride;
        for (int x = 0; x < width; ++x)
            if (((row[x >> 3] >> (7 - (x & 7))) & 1) != (first ? 1 : 0)) return false;
    }
    *value = first;
    return true;
}

// Blue, green, red triples to red, green, blue, in place.
void ReverseTriples(BYTE* bytes, DWORD64 length) {
    for (DWORD64 i = 0; i + 2 < length; i += 3) {
        BYTE blue = bytes[i];
        bytes[i] = bytes[i + 2];
        bytes[i + 2] = blue;
    }
}

// Judges and converts `pixels` colours of `src` into `out`: the colour space
// of the result, its bytes (RGB in red, green, blue order, or one grey byte
// a pixel) at the start of `out`; false when the colour cannot be set.
bool ConvertForDevice(PDEV* pdev, const BYTE* src, DWORD width, DWORD height, BYTE* out, BYTE* colorSpace,
                      DWORD64* length) {
    int r = _Graph_ColorJudgeAndConv(pdev, pdev->colorJudge, pdev->colorConv, src, width, height, out, 0);
    DWORD64 pixels = (DWORD64)width * height;
    if (r == COLORCONV_GRAY) {
        *colorSpace = XL_COLORSPACE_GRAY;
        *length = pixels;
        return true;
    }
    if (r != COLORCONV_COLOR) return false;
    *colorSpace = XL_COLORSPACE_RGB;
    *length = pixels * 3;
    ReverseTriples(out, *length);
    return true;
}

// A solid colour after the transfer modes are reset.
BOOL Solid(PDEV* pdev, BYTE kind, const BYTE* color) {
    if (TxModes(pdev, 0)) return FALSE;
    return XlSetSolidColor(pdev, color, kind, 0);
}

// XlSetMaskPattern for the pen or the brush.
BOOL MaskPatternOne(PDEV* pdev, BYTE kind, int bkMode, const BYTE* color0, const BYTE* color1,
                    const POINTL* origin, int width, int height, const BYTE* bits, int patternUse) {
    bool transparent = bkMode == GRAPH_BK_TRANSPARENT;
    if (!transparent && memcmp(color0, color1, 3) == 0) return Solid(pdev, kind, color0);
    bool ones = false;
    if (UniformBits(bits, width, height, &ones)) {
        if (!transparent) return Solid(pdev, kind, ones ? color1 : color0);
        if (!ones) return Solid(pdev, kind, color0);
        if (TxModes(pdev, 0)) return FALSE;
        return (IsPen(kind) ? xl_setpensource_null(pdev) : xl_setbrushsource_null(pdev)) == XL_OK;
    }
    if (TxModes(pdev, transparent ? 1 : 0)) return FALSE;

    // The palette {0 bits, 1 bits}; transparent: {0 bits, white}, white
    // being what the device leaves out, so a white 0-bit colour becomes 254.
    BYTE src[6], palette[6];
    memcpy(src, color0, 3);
    memcpy(src + 3, color1, 3);
    BYTE colorSpace = 0;
    DWORD64 length = 0;
    if (!ConvertForDevice(pdev, src, transparent ? 1 : 2, 1, palette, &colorSpace, &length)) return FALSE;
    if (transparent && colorSpace == XL_COLORSPACE_GRAY) {
        if (palette[0] == 0xFF) palette[0] = 0xFE;
        palette[1] = 0xFF;
        length = 2;
    } else if (transparent) {
        if (memcmp(palette, kWhite, 3) == 0) memset(palette, 0xFE, 3);
        memset(palette + 3, 0xFF, 3);
        length = 6;
    }

    WORD dw = 0, dh = 0;
    if (!DestinationSize(pdev, width, height,
                         patternUse == GRAPH_MASK_HATCH ? GRAPH_PATTERN_HATCH : GRAPH_PATTERN_BRUSH, &dw, &dh))
        return FALSE;
    XLRASTPATTERN pattern{kIndexedPixel, kDepth1, (WORD)width, (WORD)height, dw, dh, kPatternId, kTempPattern};
    DWORD dataLength = (DWORD)StoredRowBytes(width, 1) * (DWORD)height;
    return SendPattern(pdev, kind, colorSpace, (int)length, palette, pattern, 4, dataLength, bits, origin);
}

// A 24-bit pattern for the pen or the brush. The stored rows are padded to
// four bytes; the pattern goes out as packed pixels (pad multiple 1), so the
// rows are packed first, which the uniformity test, the judgement and the
// conversion need anyway. Without memory for the copies nothing is sent:
// the stored rows are neither packed nor in the device's byte order.
BOOL Pattern24(PDEV* pdev, BYTE kind, const POINTL* origin, const RealizedBrush* rb) {
    DWORD width = (DWORD)rb->width, height = (DWORD)rb->height;
    DWORD64 packedBytes = (DWORD64)width * height * 3;
    if (packedBytes > 0xFFFFFFFFu) return FALSE;
    BYTE* packed = (BYTE*)GlobalAlloc(GMEM_FIXED, (SIZE_T)packedBytes);
    BYTE* out = packed ? (BYTE*)GlobalAlloc(GMEM_FIXED, (SIZE_T)packedBytes) : nullptr;
    BOOL done = FALSE;
    if (out) {
        DWORD stride = (DWORD)StoredRowBytes(width, 24);
        const BYTE* bits = RealizedBrushBits(rb);
        for (DWORD y = 0; y < height; ++y) memcpy(packed + (size_t)y * width * 3, bits + (size_t)y * stride, width * 3);
        bool uniform = true;
        for (DWORD64 i = 3; i < packedBytes && uniform; i += 3) uniform = memcmp(packed + i, packed, 3) == 0;
        BYTE colorSpace = 0;
        DWORD64 length = 0;
        WORD dw = 0, dh = 0;
        if (uniform) {
            done = XlSetSolidColor(pdev, packed, kind, 0);
        } else if (ConvertForDevice(pdev, packed, width, height, out, &colorSpace, &length) &&
                   DestinationSize(pdev, rb->width, rb->height, GRAPH_PATTERN_BRUSH, &dw, &dh)) {
            XLRASTPATTERN pattern{kDirectPixel, kDepth8, (WORD)width, (WORD)height, dw, dh, kPatternId, kTempPattern};
            done = SendPattern(pdev, kind, colorSpace, 0, nullptr, pattern, 1, (DWORD)length, out, origin);
        }
    }
    if (packed) GlobalFree(packed);
    if (out) GlobalFree(out);
    return done;
}

// A 1, 4 or 8-bit pattern for the pen or the brush: its palette holds every
// entry the depth can index (2, 16 or 256).
BOOL PatternIndexed(PDEV* pdev, BYTE kind, const POINTL* origin, const RealizedBrush* rb) {
    DWORD bits = FormatBits(rb->format);
    int entries = 1 << bits;
    BYTE src[256 * 3], out[256 * 3];
    for (int i = 0; i < entries; ++i) PaletteColor(rb, i, src + i * 3);
    // One colour when the translation's entries are one colour.
    int given = rb->paletteCount < entries ? rb->paletteCount : entries;
    bool uniform = true;
    for (int i = 1; i < given && uniform; ++i) uniform = memcmp(src + i * 3, src, 3) == 0;
    if (uniform) return XlSetSolidColor(pdev, src, kind, 0);

    BYTE colorSpace = 0;
    DWORD64 length = 0;
    WORD dw = 0, dh = 0;
    if (!ConvertForDevice(pdev, src, (DWORD)entries, 1, out, &colorSpace, &length) ||
        !DestinationSize(pdev, rb->width, rb->height, GRAPH_PATTERN_BRUSH, &dw, &dh))
        return FALSE;
    BYTE depth = bits == 1 ? kDepth1 : bits == 4 ? kDepth4 : kDepth8;
    XLRASTPATTERN pattern{kIndexedPixel, depth, (WORD)rb->width, (WORD)rb->height, dw, dh, kPatternId, kTempPattern};
    DWORD dataLength = (DWORD)StoredRowBytes(rb->width, bits) * (DWORD)rb->height;
    return SendPattern(pdev, kind, colorSpace, (int)length, out, pattern, 4, dataLength, RealizedBrushBits(rb),
                       origin);
}

// The object kinds one setter call covers: both is the pen, then the brush.
struct Kinds {
    BYTE kind[2];
    int count;
};
Kinds KindsOf(BYTE objectKind) {
    if (objectKind == GRAPH_OBJ_BOTH) return {{GRAPH_OBJ_PEN, GRAPH_OBJ_BRUSH}, 2};
    return {{objectKind, 0}, 1};
}
bool KnownKind(BYTE objectKind) {
    return objectKind == GRAPH_OBJ_PEN || objectKind == GRAPH_OBJ_BRUSH || objectKind == GRAPH_OBJ_BOTH;
}

} // namespace

const BYTE* RealizedBrushBits(const RealizedBrush* brush) { return (const BYTE*)(brush + 1); }

const DWORD* RealizedBrushPalette(const RealizedBrush* brush) {
    return (const DWORD*)((const BYTE*)brush + brush->paletteOffset);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                     ULONG iHatch) {
    if (!pbo || !psoTarget || !psoPattern || !pxlo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!PdevOfSurface(psoTarget)) return FALSE;

    DWORD64 paletteCount = pxlo->pulXlate && pxlo->cEntries ? pxlo->cEntries : 0;
    bool hatch = iHatch < (ULONG)RBRUSH_KIND_PATTERN;
    SurfaceFormat format{0, 0};
    DWORD64 rowBytes = 0, bitsBytes = 0;
    LONG width = 0, height = 0;
    if (!hatch) {
        if (!SurfaceFormatOf(psoPattern->iBitmapFormat, &format)) return FALSE;
        width = psoPattern->sizlBitmap.cx;
        height = psoPattern->sizlBitmap.cy;
        if (width <= 0 || height <= 0 || width > kMaxPatternSide || height > kMaxPatternSide ||
            !PatternRowsReadable(psoPattern, ((DWORD64)width * format.sourceBits + 7) / 8)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        rowBytes = StoredRowBytes(width, FormatBits(format.format));
        bitsBytes = rowBytes * (DWORD64)height;
    }
    DWORD64 total = sizeof(RealizedBrush) + bitsBytes + paletteCount * 4;
    if (total > 0x7FFFFFFFu) return FALSE; // beyond what the record's offsets and the engine can hold
    auto* rb = (RealizedBrush*)BRUSHOBJ_pvAllocRbrush(pbo, (ULONG)total);
    if (!rb) return FALSE;
    memset(rb, 0, (size_t)total);
    rb->paletteCount = (INT)paletteCount;
    rb->paletteOffset = (INT)(sizeof(RealizedBrush) + bitsBytes);
    rb->brushKind = iHatch > 0x7FFFFFFFu ? 0x7FFFFFFF : (INT)iHatch;
    if (paletteCount) memcpy((BYTE*)rb + rb->paletteOffset, pxlo->pulXlate, (size_t)paletteCount * 4);
    if (hatch) return TRUE;

    rb->width = width;
    rb->height = height;
    rb->format = format.format;
    rb->flags = psoPattern->fjBitmap | 0x1;
    BYTE* dst = (BYTE*)(rb + 1);
    const BYTE* src = (const BYTE*)psoPattern->pvScan0;
    for (LONG y = 0; y < height; ++y) {
        StoreRow(src, dst, width, format.sourceBits, pxlo);
        src += psoPattern->lDelta;
        dst += rowBytes;
    }
    return TRUE;
}

int _Graph_ColorJudgeAndConv(PDEV* pdev, ColorJudgeInfo* judge, ColorConvParam* conv, const BYTE* data, DWORD width,
                             DWORD height, BYTE* out, DWORD flag) {
    if (!pdev || !data || !out) return 0;
    if (ColorJudge_JudgeObjectColor(judge, &pdev->pageCtrl.fewColor, pdev, data, width, height, nullptr, 0,
                                    COLORJUDGE_FORMAT_RGB, 24, 0) != 0)
        return 0;
    int kind = flag == 1 ? COLORCONV_TEXT : COLORCONV_GRAPHICS;
    int r = ColorConv_ConvertTextGraph(conv, judge, pdev, &pdev->jobDevmode, data, out, width, height, kind, flag);
    return r == COLORCONV_COLOR || r == COLORCONV_GRAY ? r : 0;
}

BOOL XlSetSolidColor(PDEV* pdev, const BYTE* color, BYTE objectKind, DWORD convFlag) {
    if (!pdev || !color || !KnownKind(objectKind)) return FALSE;
    BYTE out[3];
    int r = _Graph_ColorJudgeAndConv(pdev, pdev->colorJudge, pdev->colorConv,
                                     color, 1, 1, out, convFlag);
    if (r != COLORCONV_COLOR && r != COLORCONV_GRAY) return FALSE;
    BYTE space = r == COLORCONV_GRAY ? XL_COLORSPACE_GRAY : XL_COLORSPACE_RGB;
    Kinds kinds = KindsOf(objectKind);
    for (int i = 0; i < kinds.count; ++i) {
        bool pen = IsPen(kinds.kind[i]);
        int w = xl_setcolorspace_simple(pdev, space);
        if (w == XL_OK && r == COLORCONV_GRAY)
            w = pen ? xl_setpensource_gray(pdev, out[0]) : xl_setbrushsource_gray(pdev, out[0]);
        else if (w == XL_OK)
            w = pen ? xl_setpensource_rgb(pdev, out[2], out[1], out[0])
                    : xl_setbrushsource_rgb(pdev, out[2], out[1], out[0]);
        if (w != XL_OK) return FALSE;
    }
    return TRUE;
}

BOOL XlSetMaskPattern(PDEV* pdev, BYTE objectKind, int bkMode, const BYTE* color0, const BYTE* color1,
                      const POINTL* brushOrigin, int width, int height, const BYTE* bits, int patternUse) {
    if (!pdev || !color0 || !color1 || !bits || !KnownKind(objectKind) || width <= 0 || height <= 0 ||
        width > kMaxPatternSide || height > kMaxPatternSide ||
        (bkMode != GRAPH_BK_OPAQUE && bkMode != GRAPH_BK_TRANSPARENT))
        return FALSE;
    Kinds kinds = KindsOf(objectKind);
    BOOL done = TRUE;
    for (int i = 0; i < kinds.count; ++i)
        if (!MaskPatternOne(pdev, kinds.kind[i], bkMode, color0, color1, brushOrigin, width, height, bits,
                            patternUse))
            done = FALSE;
    return done;
}

BOOL XlSetHatchPattern(PDEV* pdev, BYTE objectKind, int bkMode, const BYTE* lineColor, const BYTE* bkColor,
                       const POINTL* brushOrigin, int hatch) {
    if (hatch < 0 || hatch >= kHatchCount) return FALSE;
    return XlSetMaskPattern(pdev, objectKind, bkMode, lineColor, bkColor, brushOrigin, 16, 16,
                            XlHatchPattern[hatch].bits, GRAPH_MASK_HATCH);
}

BOOL XlSetPattern(PDEV* pdev, BYTE objectKind, const POINTL* brushOrigin, const RealizedBrush* brush) {
    if (!pdev || !brush || !KnownKind(objectKind) || brush->brushKind < RBRUSH_KIND_PATTERN ||
        !RealizedBrushSound(brush))
        return FALSE;
    Kinds kinds = KindsOf(objectKind);
    BOOL done = TRUE;
    for (int i = 0; i < kinds.count; ++i) {
        BYTE kind = kinds.kind[i];
        if (TxModes(pdev, 0)) return FALSE;
        BOOL one = brush->format == RBRUSH_FORMAT_24BPP ? Pattern24(pdev, kind, brushOrigin, brush)
                                                        : PatternIndexed(pdev, kind, brushOrigin, brush);
        if (!one) done = FALSE;
    }
    return done;
}

BOOL XlSetTransparentStampPattern(PDEV* pdev, BYTE objectKind, const BYTE* stampColor, BOOL secondPass) {
    if (!pdev || !stampColor) return FALSE;
    if (xl_setrop(pdev, secondPass ? 0xFA : 0xA0)) return FALSE;
    const BYTE* dots = secondPass ? stampColor : kBlack;
    const BYTE* rest = secondPass ? kBlack : kWhite;
    return XlSetMaskPattern(pdev, objectKind, GRAPH_BK_OPAQUE, dots, rest, nullptr, kStampSize, kStampSize,
                            kStampPattern, GRAPH_MASK_STAMP);
}

BOOL Graph_bSetObjectColor(PDEV* pdev, BYTE objectKind, const POINTL* brushOrigin, BRUSHOBJ* brush,
                           const DWORD* rop4) {
    if (!bValidatePDEV(pdev)) return FALSE;
    // The stamp's second pass comes as the negated pen (0xFF) or brush (0xFE).
    BYTE kind = objectKind;
    BOOL secondPass = FALSE;
    if (objectKind == GRAPH_OBJ_STAMP_PEN || objectKind == GRAPH_OBJ_STAMP_BRUSH) {
        kind = (BYTE)(-(signed char)objectKind);
        secondPass = TRUE;
    }
    if (!KnownKind(kind)) return FALSE;

    if (!brush) {
        if (rop4 && xl_setrop(pdev, XlRop3Convert(pdev, kind, (BYTE)*rop4))) return FALSE;
        TxModes(pdev, 0);
        return TRUE;
    }

    const RealizedBrush* rb = nullptr;
    BYTE solid[3];
    if (brush->iSolidColor == 0xFFFFFFFF) {
        rb = (const RealizedBrush*)BRUSHOBJ_pvGetRbrush(brush);
        if (!rb || !RealizedBrushSound(rb)) return FALSE;
    } else {
        ColorOf(brush->iSolidColor, solid);
    }

    int bkMode = GRAPH_BK_OPAQUE;
    if (rop4) {
        if (((Rop4ToMix(*rop4) >> 8) & 0xFF) == kMixNop) bkMode = GRAPH_BK_TRANSPARENT;
        if (xl_setrop(pdev, XlRop3Convert(pdev, kind, (BYTE)*rop4))) return FALSE;
    }

    // From here a colour that cannot be set leaves the device's previous
    // one and the drawing goes on.
    if (!rb) {
        if (jobCtrl_isStampDrawMode(pdev) && jobCtrl_isStampTransparency(pdev)) {
            // The stamp colour is a COLORREF, red in the low byte, as the
            // user interface stores it; the pixel is blue, green, red.
            DWORD ref = DDMS_GetBool(pdev, DDM_STAMP_COLOR);
            BYTE stamp[3] = {(BYTE)(ref >> 16), (BYTE)(ref >> 8), (BYTE)ref};
            if (ColorJudge_JudgeObjectColor(pdev->colorJudge, &pdev->pageCtrl.fewColor, pdev,
                                            stamp, 1, 1, nullptr, 0, COLORJUDGE_FORMAT_RGB, 24, 0) != 0)
                return FALSE;
            if (TxModes(pdev, 1) == XL_OK) XlSetTransparentStampPattern(pdev, kind, stamp, secondPass);
        } else if (TxModes(pdev, 0) == XL_OK) {
            XlSetSolidColor(pdev, solid, kind, 0);
        }
    } else if (rb->brushKind < RBRUSH_KIND_PATTERN) {
        BYTE background[3], line[3];
        PaletteColor(rb, 0, background);
        PaletteColor(rb, 1, line);
        XlSetHatchPattern(pdev, kind, bkMode, line, background, brushOrigin, rb->brushKind);
    } else if (rb->format == RBRUSH_FORMAT_1BPP) {
        BYTE color0[3], color1[3];
        PaletteColor(rb, 0, color0);
        PaletteColor(rb, 1, color1);
        XlSetMaskPattern(pdev, kind, bkMode, color0, color1, brushOrigin, rb->width, rb->height,
                         RealizedBrushBits(rb), GRAPH_MASK_BRUSH);
    } else {
        XlSetPattern(pdev, kind, brushOrigin, rb);
    }
    return TRUE;
}

DWORD MixToRop4(MIX mix) {
    DWORD foreground = Rop2ToRop3[mix & 0x0F];
    DWORD background = Rop2ToRop3[(mix >> 8) & 0x0F];
    return background << 8 | foreground;
}

MIX Rop4ToMix(DWORD rop4) {
    MIX foreground = MixOfRop3((BYTE)rop4);
    MIX background = MixOfRop3((BYTE)(rop4 >> 8));
    return background << 8 | foreground;
}

int XlRop3Convert(PDEV*, BYTE objectKind, int rop3) {
    if (objectKind != GRAPH_OBJ_PEN) return rop3;
    switch (rop3) {
    case 0xA0:
    case 0xAA:
    case 0xF0:
    case 0xFA:
        return rop3;
    default:
        return 0xF0;
    }
}

// A resolution that cannot be read gives 0; any other gives at least 1, so
// that a hatch at 1,200 dots per inch (half of 1200 / 1200) keeps a size.
int GetPatternStretchSize(PDEV* pdev, int patternUse) {
    if (patternUse == GRAPH_PATTERN_LINESTYLE) return 48;
    int resolution = DDMS_GetShort(pdev, kDdmPatternAtDeviceResolution) == 1
                         ? DDMS_GetShort(pdev, DDM_PRINTQUALITY)
                         : DDMS_GetShort(pdev, DDM_PATTERN_RESOLUTION);
    // A resolution that cannot be read, or one above 1,200 dpi, still
    // stretches by 1: a pattern of no size could not be sent.
    if (resolution <= 0) return 1;
    int stretch = 1200 / resolution;
    if (patternUse == GRAPH_PATTERN_HATCH) stretch /= 2;
    return stretch < 1 ? 1 : stretch;
}
