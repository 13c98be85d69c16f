// Colour judgement and few-colour counting. The judgement looks at pixels or
// palette entries until the first one that decides; the counter stops at the
// first colour past its maximum, after which the page is no few-colour page.
#include "colorjudge.h"

#include "jobstate.h"

#include <cstring>

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
// Colours are kept from index 1 on, so the 16 entries of `colors` hold at most 15.
constexpr WORD kMostColors = 15;

// Three equal bytes pack to the value Grey gives for one such byte (0x80 becomes 0x808080 either
// way), so grey and colour data count the same shade as one colour.
DWORD Pack(const BYTE* p) { return (DWORD)p[0] << 16 | (DWORD)p[1] << 8 | p[2]; }
DWORD Grey(BYTE v) { return (DWORD)v * 0x010101; }

bool _ColoJudge_IsStrictGrayPixel(const BYTE* p) { return p[0] == p[1] && p[1] == p[2]; }

// Near grey: the bytes lie within a tolerance of their mean, narrower for
// light colours, where a tint shows more.
bool _ColoJudge_IsVagueGrayPixel(const BYTE* p) {
    if (_ColoJudge_IsStrictGrayPixel(p)) return true;
    static constexpr int kTolerance[4] = {5, 5, 5, 2}; // by the mean's whole part / 64
    int sum = p[0] + p[1] + p[2];
    double mean = sum / 3.0;
    // The whole mean is at most 255, so the index stays within 0 to 3. For 200, 200, 204 the mean
    // is 201.33 and the tolerance 2: 204 exceeds 203.33, so the pixel is a colour. For 100, 100,
    // 104 the tolerance is 5 and the pixel passes as grey.
    double tolerance = kTolerance[(sum / 3) / 64];
    int lo = p[0], hi = p[0];
    for (int i = 1; i < 3; ++i) {
        if (p[i] < lo) lo = p[i];
        if (p[i] > hi) hi = p[i];
    }
    return lo >= mean - tolerance && hi <= mean + tolerance;
}

bool IsGrey(const BYTE* p, bool strict) { return strict ? _ColoJudge_IsStrictGrayPixel(p) : _ColoJudge_IsVagueGrayPixel(p); }

// The tolerant test does not record whether the bytes were exactly equal, so even a purely grey
// object is reported as near grey under it.
LONG GreyResult(bool strict) { return strict ? COLORJUDGE_GRAY : COLORJUDGE_NEAR_GRAY; }

LONG _ColorJudge_JudgeFullColorData(const BYTE* pixels, DWORD width, DWORD height, bool strict) {
    // The product needs 64 bits: 65,536 x 65,536 pixels would wrap to 0 in 32 bits, and the image
    // would pass as grey with no pixel read.
    unsigned long long count = (unsigned long long)width * height;
    for (unsigned long long i = 0; i < count; ++i)
        if (!IsGrey(pixels + 3 * i, strict)) return COLORJUDGE_COLOR;
    return GreyResult(strict);
}

// The palette index of pixel x of a row of 1, 4 or 8 bits.
DWORD IndexAt(const BYTE* row, DWORD x, DWORD bits) {
    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is bit 5 of byte 1; at 4 bits,
    // an even x is the high half of its byte.
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

// A palette of greys settles the matter without reading a pixel. Otherwise the pixels must be
// looked up, because a coloured entry that no pixel uses does not make the image a colour one.
LONG _ColorJudge_JudgeIndexColorData(const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette,
                                     DWORD entries, DWORD bits, bool strict) {
    bool allGrey = true;
    for (DWORD i = 0; i < entries && allGrey; ++i) allGrey = IsGrey(palette + 3 * i, strict);
    if (allGrey) return GreyResult(strict);
    // Rows end on a whole byte with no further padding: 10 pixels of 1 bit take 2 bytes.
    size_t rowBytes = ((size_t)width * bits + 7) / 8;
    for (DWORD y = 0; y < height; ++y) {
        const BYTE* row = pixels + rowBytes * y;
        for (DWORD x = 0; x < width; ++x) {
            DWORD index = IndexAt(row, x, bits);
            // An index past the palette has no colour to judge: it is left
            // alone rather than read outside the palette.
            if (index < entries && !IsGrey(palette + 3 * index, strict)) return COLORJUDGE_COLOR;
        }
    }
    return GreyResult(strict);
}

bool IndexedDepth(DWORD bits) { return bits == 1 || bits == 4 || bits == 8; }

// Looks the colour up among those already kept and adds it if new. The count is raised and tested
// before the store, so with a maximum of 15 a sixteenth colour ends the counting instead of being
// written past the array. The count then stays one above the maximum.
void fewColor_countColorsOnPixel(fewColorInfo* info, DWORD colour) {
    if (!info->counting) return;
    if (colour == kWhite && !info->whiteCounts) return;
    for (WORD i = 1; i <= info->count && i <= kMostColors; ++i)
        if (info->colors[i] == colour) return;
    ++info->count;
    if (info->count > info->maximum)
        info->counting = 0;
    else
        info->colors[info->count] = colour;
}

// The colour of palette entry `index`; the palette holds every entry the
// depth can index.
DWORD PaletteColour(const BYTE* palette, DWORD index, bool colour) {
    return colour ? Pack(palette + 3 * index) : Grey(palette[index]);
}

void fewColor_countColorsInScanLine1Bit(fewColorInfo* info, const BYTE* row, DWORD width, const BYTE* palette,
                                        bool colour) {
    // Once both indices have appeared, the rest of the row can add nothing. The marks start afresh
    // on each row, where a repeated colour is simply found again in the record.
    bool seen[2] = {false, false};
    for (DWORD x = 0; x < width && info->counting; ++x) {
        DWORD index = IndexAt(row, x, 1);
        if (seen[index]) continue;
        seen[index] = true;
        fewColor_countColorsOnPixel(info, PaletteColour(palette, index, colour));
        if (seen[0] && seen[1]) break;
    }
}

void fewColor_countColorsInScanLine4Bit(fewColorInfo* info, const BYTE* row, DWORD width, const BYTE* palette,
                                        bool colour) {
    for (DWORD x = 0; x < width && info->counting; ++x)
        fewColor_countColorsOnPixel(info, PaletteColour(palette, IndexAt(row, x, 4), colour));
}

void fewColor_countColorsInScanLine8Bit(fewColorInfo* info, const BYTE* row, DWORD width, const BYTE* palette,
                                        bool colour) {
    for (DWORD x = 0; x < width && info->counting; ++x)
        fewColor_countColorsOnPixel(info, PaletteColour(palette, row[x], colour));
}

void fewColor_countColorsInBmpPixelOrder(fewColorInfo* info, const BYTE* row, DWORD width, bool colour) {
    for (DWORD x = 0; x < width && info->counting; ++x)
        fewColor_countColorsOnPixel(info, colour ? Pack(row + 3 * x) : Grey(row[x]));
}

} // namespace

int ColorJudge_InitColorJudgeInfo(ColorJudgeInfo** info) {
    if (!info) return -1;
    *info = (ColorJudgeInfo*)GlobalAlloc(GPTR, sizeof(ColorJudgeInfo));
    // GPTR memory is fixed, so the returned handle is itself the pointer and needs no lock.
    return *info ? 0 : -2;
}

int ColorJudge_DisposeColorJudgeInfo(ColorJudgeInfo** info) {
    if (!info) return -1;
    if (*info) GlobalFree(*info);
    *info = nullptr;
    return 0;
}

int ColorJudge_JudgeObjectColor(ColorJudgeInfo* info, fewColorInfo* fewColor, PDEV* pdev, const BYTE* pixels,
                                DWORD width, DWORD height, const BYTE* palette, DWORD paletteEntries, DWORD format,
                                DWORD bitsPerPixel, DWORD) {
    if (!info || !pdev || !pixels) {
        if (info) info->judgement = COLORJUDGE_NONE;
        return -1;
    }
    bool judging = !jobOutput_isFixedAutoColorMode(pdev);
    LONG judgement = COLORJUDGE_NONE;
    if (judging) {
        // Only a result of exactly 1 selects the strict test; any other value lets near greys
        // pass.
        bool strict = jobOutput_isFixedVagueAutoColor(pdev) == 1;
        if (format == COLORJUDGE_FORMAT_RGB && bitsPerPixel == 24)
            judgement = _ColorJudge_JudgeFullColorData(pixels, width, height, strict);
        else if (format == COLORJUDGE_FORMAT_INDEXED && IndexedDepth(bitsPerPixel) && palette)
            judgement = _ColorJudge_JudgeIndexColorData(pixels, width, height, palette,
                                                        paletteEntries > 256 ? 256 : paletteEntries, bitsPerPixel,
                                                        strict);
    }
    // Stored before any of the failure returns below, so that ColorJudge_JudgeObjectColorForGrayH
    // does not go by the previous object's judgement. When the colour mode is fixed this stores
    // COLORJUDGE_NONE, which is then no error.
    info->judgement = judgement;
    if (judging) {
        if (judgement == COLORJUDGE_NONE) return -1;
        if (judgement == COLORJUDGE_COLOR && jobOutput_setColorModeToColor(pdev) != 0) return -1;
    }
    // A record that has given up is passed over here, since fewColor_countColorsInDIB answers -1
    // for it and the object would fail.
    if (fewColor && fewColor->counting) {
        // The counter reads as many entries as the depth can index: a shorter
        // palette is padded with black.
        BYTE full[256 * 3] = {};
        const BYTE* pal = nullptr;
        if (format == COLORJUDGE_FORMAT_INDEXED && palette) {
            // The limit keeps the copy inside the 768-byte buffer.
            DWORD n = paletteEntries > 256 ? 256 : paletteEntries;
            memcpy(full, palette, (size_t)n * 3);
            pal = full;
        }
        if (fewColor_countColorsInDIB(fewColor, pixels, width, height, bitsPerPixel, 1, pal) != 0) return -1;
    }
    return 0;
}

int ColorJudge_JudgeObjectColorForGrayH(ColorJudgeInfo* info, const BYTE* pixels, DWORD width, DWORD height,
                                        const BYTE*, DWORD, DWORD format, DWORD bitsPerPixel, DWORD, DWORD strict) {
    if (!info || !pixels) return -1;
    if (strict == 1 && info->judgement == COLORJUDGE_COLOR) return COLORJUDGE_COLOR;
    // Only an exact grey is reused. A near-grey judgement may cover pixels with unequal bytes, so
    // those go through the strict test below.
    if (info->judgement == COLORJUDGE_GRAY) return COLORJUDGE_GRAY;
    if (format != COLORJUDGE_FORMAT_RGB || bitsPerPixel != 24) return -1;
    return (int)_ColorJudge_JudgeFullColorData(pixels, width, height, true);
}

int fewColor_init(fewColorInfo* info, LONG counting, WORD maximum, LONG whiteCounts) {
    // A larger maximum would let the counter write beyond `colors`. A maximum of 0 is allowed: the
    // first colour that counts then ends the counting.
    if (!info || maximum > kMostColors) return -1;
    info->counting = counting;
    info->count = 0;
    info->maximum = maximum;
    info->whiteCounts = whiteCounts;
    for (DWORD& c : info->colors) c = kWhite;
    return 0;
}

int fewColor_giveup(fewColorInfo* info) {
    if (!info) return -1;
    info->counting = 0;
    return 0;
}

int fewColor_margeInfo(fewColorInfo* info, const fewColorInfo* other) {
    if (!info || !other) return -1;
    // A record that gave up counts one colour more than it stored: with a maximum of 3, a fourth
    // colour leaves the count at 4 but only entries 1 to 3 filled. The smaller number is what can
    // be read.
    WORD n = other->count < other->maximum ? other->count : other->maximum;
    if (n > kMostColors) n = kMostColors;
    // Going through the counter drops duplicates and applies this record's own white rule and
    // maximum.
    for (WORD i = 1; i <= n && info->counting; ++i) fewColor_countColorsOnPixel(info, other->colors[i]);
    // A record that gave up saw more colours than it kept.
    if (!other->counting) info->counting = 0;
    return 0;
}

int fewColor_addColorCountBits(const fewColorInfo* info, BYTE colorMode, BYTE* out) {
    if (!info || !out) return -1;
    *out = colorMode == 2 && info->counting ? (BYTE)(2 + 16 * (info->count & 0x0F)) : colorMode;
    return 0;
}

int fewColor_countColorsInDIB(fewColorInfo* info, const BYTE* pixels, DWORD width, DWORD height,
                              DWORD bitsPerPixel, DWORD colorFlag, const BYTE* palette) {
    if (!info || !pixels || !info->counting) return -1;
    bool colour = colorFlag != 0;
    size_t rowBytes;
    // Row sizes round up to whole bytes: 9 pixels take 2 bytes at 1 bit, and 5 pixels take 3 bytes
    // at 4 bits.
    switch (bitsPerPixel) {
    case 1: rowBytes = ((size_t)width + 7) / 8; break;
    case 4: rowBytes = ((size_t)width + 1) / 2; break;
    case 8: rowBytes = width; break;
    case 24: rowBytes = colour ? (size_t)width * 3 : width; break;
    default: return -1;
    }
    if (bitsPerPixel != 24 && !palette) return -1;
    for (DWORD y = 0; y < height && info->counting; ++y) {
        const BYTE* row = pixels + rowBytes * y;
        switch (bitsPerPixel) {
        case 1: fewColor_countColorsInScanLine1Bit(info, row, width, palette, colour); break;
        case 4: fewColor_countColorsInScanLine4Bit(info, row, width, palette, colour); break;
        case 8: fewColor_countColorsInScanLine8Bit(info, row, width, palette, colour); break;
        default: fewColor_countColorsInBmpPixelOrder(info, row, width, colour); break;
        }
    }
    // Passing the maximum midway is still a success; the caller sees it from `counting` being 0.
    return 0;
}
