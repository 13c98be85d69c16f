// The NTFM of a device font: what the engine learns of it through the font
// queries (IFIMETRICS with names and simulations, widths by 8-bit code,
// kerning pairs), built from the font's metrics block, with a copy of the
// block that the width reader reads. The block's fields come through the
// bounded reader (qfm); nothing here reads the block itself.
#include "devfont.h"

#include "pdev.h"
#include "qfm.h"
#include "render_util.h"

#include <cstddef>
#include <cstring>

namespace {

// The metrics are in units of an em of 1000.
static constexpr SHORT kUnitsPerEm = 1000;
// Characters of the face and family names, without the NUL.
static constexpr int kNameChars = 32;
// fsType: the font may not be embedded.
static constexpr USHORT kFsTypeNoEmbedding = 2;
static constexpr BYTE kVendor[4] = {'U', 'n', 'k', 'n'};
// A character set's default character of a Shift-JIS font (the middle dot
// of the half-width katakana), its break character, and its last character.
static constexpr BYTE kSjisDefaultChar = 0xA5;
static constexpr WCHAR kSjisDefaultWide = 0xFF65;
static constexpr BYTE kSjisBreakChar = 0x20;
static constexpr WCHAR kSjisLastWide = 0xFFE5;
static constexpr UINT kWesternCodePage = 1252;

size_t Round4(size_t n) { return (n + 3) & ~(size_t)3; }

bool IsDoubleByteCharSet(BYTE charSet) {
    return charSet == SHIFTJIS_CHARSET || charSet == HANGEUL_CHARSET || charSet == GB2312_CHARSET ||
           charSet == CHINESEBIG5_CHARSET;
}

// A low nibble of 0 in the metrics block's pitch-and-family byte means fixed pitch.
bool IsFixedPitch(const qfmFontFields& f) { return (f.pitchAndFamily & 0x0F) == 0; }

// The face and family names in UTF-16 (at most 32 characters each), and
// the sizes of their areas.
struct Names {
    WCHAR face[kNameChars + 1] = {};
    WCHAR family[kNameChars + 1] = {};
    size_t faceChars = 0, familyChars = 0;
};

size_t Length(const WCHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

void ReadNames(const qfmFontFields& f, Names* names) {
    CopyStr2Unicode(names->face, f.faceName, kNameChars + 1);
    CopyStr2Unicode(names->family, f.deviceName, kNameChars + 1);
    names->faceChars = Length(names->face);
    names->familyChars = Length(names->family);
}

size_t cjFaceNameUnicodeSize(const Names& names) { return Round4((names.faceChars + 1) * sizeof(WCHAR)); }
size_t cjFamilyNameUnicodeSize(const Names& names) { return Round4((names.familyChars + 1) * sizeof(WCHAR)); }

// The IFIMETRICS with its names, its FONTSIM and the three FONTDIFFs.
size_t cjTrvIFIMETRICS(const Names& names) {
    return Round4(sizeof(IFIMETRICS)) + cjFaceNameUnicodeSize(names) + cjFamilyNameUnicodeSize(names) +
           sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
}

// The pairs and their all-zero end; nothing without pairs.
size_t cjKernPairs(const qfmFontFields& f) {
    return f.kernCount ? ((size_t)f.kernCount + 1) * sizeof(FD_KERNINGPAIR) : 0;
}

size_t cjQfmData(DWORD qfmSize) { return qfmSize; }

// The whole block: this record up to its widths, the IFIMETRICS, the
// kerning pairs and the copy. 64 bits: a block size near 4 GB must not wrap.
ULONGLONG MakeNtfmSZ(const qfmFontFields& f, const Names& names, DWORD qfmSize) {
    return (ULONGLONG)sizeof(NTFM) + cjTrvIFIMETRICS(names) + cjKernPairs(f) + cjQfmData(qfmSize);
}

// A width as the widths keep it: bit 15 set is a negative width, read as 0.
WORD TableWidth(int stored) { return stored < 0 || (stored & 0x8000) ? 0 : (WORD)stored; }

void vReadCharWidths(const qfmFontFields& f, NTFM* ntfm) {
    if (f.widthTable) {
        // Codes outside first..last print as the default character.
        WORD fallback = TableWidth(qfm_getTableWidth(&f, f.defaultChar));
        for (WORD& w : ntfm->widths) w = fallback;
        for (WORD i = 0; i < f.widthCount; ++i) ntfm->widths[(BYTE)(f.firstChar + i)] = TableWidth(qfm_getTableWidth(&f, i));
        return;
    }
    WORD w = IsDoubleByteCharSet(f.charSet) ? (WORD)(f.maxWidth / 2) : f.maxWidth;
    for (WORD& width : ntfm->widths) width = w;
}

// The first and last Unicode value of the 256 codes of code page 1252.
void GetFirstLastChar(WCHAR* first, WCHAR* last) {
    char codes[256];
    for (int i = 0; i < 256; ++i) codes[i] = (char)i;
    WCHAR wide[256] = {};
    int n = MultiByteToWideChar(kWesternCodePage, 0, codes, 256, wide, 256);
    *first = 0;
    *last = 0x00FF;
    if (n != 256) return;
    *first = *last = wide[0];
    for (WCHAR wc : wide) {
        if (wc < *first) *first = wc;
        if (wc > *last) *last = wc;
    }
}

WCHAR WesternChar(BYTE code) {
    WCHAR wc = 0;
    char c = (char)code;
    return MultiByteToWideChar(kWesternCodePage, 0, &c, 1, &wc, 1) == 1 ? wc : (WCHAR)code;
}

USHORT fsSelectionFlags(const qfmFontFields& f) {
    USHORT flags = 0;
    if (f.underline) flags |= FM_SEL_UNDERSCORE;
    if (f.strikeOut) flags |= FM_SEL_STRIKEOUT;
    return flags;
}

// The average of the widths of the codes first..last, rounded; 0 without codes.
SHORT MeanWidth(const qfmFontFields& f, const NTFM* ntfm) {
    if (f.lastChar < f.firstChar) return 0;
    ULONG sum = 0, n = (ULONG)(f.lastChar - f.firstChar + 1);
    for (int c = f.firstChar; c <= f.lastChar; ++c) sum += ntfm->widths[c];
    return (SHORT)((sum + n / 2) / n);
}

// Writes the IFIMETRICS and what follows it at `at`; the bytes written.
size_t vPscriptFill_IFIMETRICS(const qfmFontFields& f, const Names& names, const NTFM* ntfm, BYTE* at) {
    auto* ifi = reinterpret_cast<IFIMETRICS*>(at);
    const SHORT* ext = f.extended;
    size_t faceAt = Round4(sizeof(IFIMETRICS));
    size_t familyAt = faceAt + cjFaceNameUnicodeSize(names);
    size_t simAt = familyAt + cjFamilyNameUnicodeSize(names);
    size_t end = simAt + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);

    ifi->cjThis = (ULONG)end;
    ifi->cjIfiExtra = 0;
    ifi->dpwszFaceName = (LONG)faceAt;
    ifi->dpwszFamilyName = (LONG)familyAt;
    // Style and unique names are empty: the family name's terminator.
    ifi->dpwszStyleName = ifi->dpwszUniqueName = (LONG)(familyAt + names.familyChars * sizeof(WCHAR));
    memcpy(at + faceAt, names.face, (names.faceChars + 1) * sizeof(WCHAR));
    memcpy(at + familyAt, names.family, (names.familyChars + 1) * sizeof(WCHAR));
    ifi->dpFontSim = (LONG)simAt;

    bool fixed = IsFixedPitch(f);
    bool doubleByte = IsDoubleByteCharSet(f.charSet);
    ifi->jWinCharSet = f.charSet;
    ifi->jWinPitchAndFamily = (BYTE)((f.pitchAndFamily & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
    ifi->usWinWeight = f.weight == 0 || f.weight > 1000 ? FW_NORMAL : f.weight;
    ifi->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
    if (fixed)
        ifi->flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | (doubleByte ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH);
    ifi->fsSelection = fsSelectionFlags(f);
    ifi->fsType = kFsTypeNoEmbedding;

    ifi->fwdUnitsPerEm = kUnitsPerEm;
    ifi->fwdLowestPPEm = ext[QFM_EXT_MIN_SCALE];
    ifi->fwdWinAscender = f.ascent;
    ifi->fwdWinDescender = (SHORT)(f.internalLeading - f.ascent + kUnitsPerEm);
    ifi->fwdMacAscender = ifi->fwdTypoAscender = f.ascent;
    ifi->fwdMacDescender = ifi->fwdTypoDescender = (SHORT)-ifi->fwdWinDescender;
    int gap = f.externalLeading - f.internalLeading;
    ifi->fwdMacLineGap = ifi->fwdTypoLineGap = (SHORT)(gap > 0 ? gap : 0);
    ifi->fwdAveCharWidth = f.avgWidth ? (SHORT)f.avgWidth : MeanWidth(f, ntfm);
    ifi->fwdMaxCharInc = (SHORT)f.maxWidth;
    if (ifi->fwdMaxCharInc < ifi->fwdAveCharWidth) ifi->fwdMaxCharInc = ifi->fwdAveCharWidth;
    ifi->fwdCapHeight = ext[QFM_EXT_CAP_HEIGHT];
    ifi->fwdXHeight = ext[QFM_EXT_X_HEIGHT];
    ifi->fwdSubscriptXSize = ifi->fwdSubscriptXOffset = 0;
    ifi->fwdSubscriptYSize = ext[QFM_EXT_SUBSCRIPT_SIZE];
    ifi->fwdSubscriptYOffset = ext[QFM_EXT_SUBSCRIPT_OFFSET];
    ifi->fwdSuperscriptXSize = ifi->fwdSuperscriptXOffset = 0;
    ifi->fwdSuperscriptYSize = ext[QFM_EXT_SUPERSCRIPT_SIZE];
    ifi->fwdSuperscriptYOffset = ext[QFM_EXT_SUPERSCRIPT_OFFSET];
    ifi->fwdUnderscoreSize = ext[QFM_EXT_UNDERLINE_WIDTH];
    ifi->fwdUnderscorePosition = (SHORT)-(ext[QFM_EXT_UNDERLINE_WIDTH] / 2);
    ifi->fwdStrikeoutSize = ext[QFM_EXT_STRIKEOUT_WIDTH];
    SHORT lowerAscent = ext[QFM_EXT_LOWER_ASCENT];
    ifi->fwdStrikeoutPosition = (SHORT)(f.ascent > 880 ? lowerAscent / 4 : lowerAscent / 2);

    ifi->chFirstChar = f.firstChar;
    ifi->chLastChar = f.lastChar;
    if (f.charSet == SHIFTJIS_CHARSET) {
        ifi->chBreakChar = kSjisBreakChar;
        ifi->wcBreakChar = kSjisBreakChar;
        ifi->chDefaultChar = kSjisDefaultChar;
        ifi->wcDefaultChar = kSjisDefaultWide;
        ifi->wcFirstChar = 0;
        ifi->wcLastChar = kSjisLastWide;
    } else {
        ifi->chDefaultChar = (BYTE)(f.firstChar + f.defaultChar);
        ifi->chBreakChar = (BYTE)(f.firstChar + f.breakChar);
        ifi->wcDefaultChar = WesternChar(ifi->chDefaultChar);
        ifi->wcBreakChar = WesternChar(ifi->chBreakChar);
        GetFirstLastChar(&ifi->wcFirstChar, &ifi->wcLastChar);
    }

    ifi->lItalicAngle = ext[QFM_EXT_SLANT];
    ifi->ptlCaret = ext[QFM_EXT_SLANT] ? POINTL{1, 2} : POINTL{0, 1};
    ifi->ptlBaseline = {1, 0};
    ifi->ptlAspect = {f.resolutionH, f.resolutionV};
    ifi->rclFontBox = {0, f.ascent, (LONG)f.maxWidth, -ifi->fwdWinDescender};
    memcpy(ifi->achVendId, kVendor, sizeof kVendor);
    ifi->cKerningPairs = f.kernCount;
    ifi->ulPanoseCulture = 0;
    memset(&ifi->panose, 0, sizeof ifi->panose);
    if (f.pitchAndFamily & 0xF0) ifi->panose.bFamilyType = ifi->panose.bSerifStyle = 1;
    ifi->panose.bWeight = (BYTE)(ifi->usWinWeight / 100 + 1);
    if (fixed) ifi->panose.bProportion = 9;

    // The engine's simulations: bold, italic and both, each a FONTDIFF of
    // the face's values changed.
    auto* sim = reinterpret_cast<FONTSIM*>(at + simAt);
    auto* diffs = reinterpret_cast<FONTDIFF*>(at + simAt + sizeof(FONTSIM));
    FONTDIFF plain = {};
    plain.bWeight = ifi->panose.bWeight;
    plain.usWinWeight = ifi->usWinWeight;
    plain.fsSelection = ifi->fsSelection;
    plain.fwdAveCharWidth = ifi->fwdAveCharWidth;
    plain.fwdMaxCharInc = ifi->fwdMaxCharInc;
    plain.ptlCaret = ifi->ptlCaret;
    for (int i = 0; i < 3; ++i) {
        FONTDIFF d = plain;
        bool bold = i != 1, italic = i != 0; // bold, italic, bold italic
        if (bold) {
            d.bWeight = (BYTE)(d.bWeight + 1);
            d.usWinWeight = (USHORT)(d.usWinWeight + 300);
            d.fsSelection |= FM_SEL_BOLD;
            d.fwdAveCharWidth = (SHORT)(d.fwdAveCharWidth + 1);
            d.fwdMaxCharInc = (SHORT)(d.fwdMaxCharInc + 1);
        }
        if (italic) {
            d.fsSelection |= FM_SEL_ITALIC;
            d.ptlCaret = {1, 3};
        }
        diffs[i] = d;
    }
    sim->dpBold = (LONG)sizeof(FONTSIM);
    sim->dpItalic = (LONG)(sizeof(FONTSIM) + sizeof(FONTDIFF));
    sim->dpBoldItalic = (LONG)(sizeof(FONTSIM) + 2 * sizeof(FONTDIFF));
    return end;
}

// The code page of a character set's 8-bit codes; the default and symbol
// sets are taken as ANSI.
UINT KernCodePage(BYTE charSet) {
    DWORD set = charSet == DEFAULT_CHARSET || charSet == SYMBOL_CHARSET ? ANSI_CHARSET : charSet;
    CHARSETINFO info = {};
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>((DWORD_PTR)set), &info, TCI_SRCCHARSET)) return CP_ACP;
    return info.ciACP;
}

// A code of a pair as UTF-16. Each code alone: two codes taken together
// could read as one double-byte character and leave the second unset.
WCHAR PairChar(UINT codePage, BYTE code) {
    WCHAR wc = 0;
    char c = (char)code;
    return MultiByteToWideChar(codePage, 0, &c, 1, &wc, 1) == 1 ? wc : (WCHAR)code;
}

// Writes the kerning pairs and their end at `at`; the bytes written.
size_t vFillKernPairs(const qfmFontFields& f, BYTE* at) {
    if (!f.kernCount) return 0;
    UINT codePage = KernCodePage(f.charSet);
    auto* pairs = reinterpret_cast<FD_KERNINGPAIR*>(at);
    for (WORD i = 0; i < f.kernCount; ++i) {
        qfmKernPair pair;
        qfm_getKernPair(&f, i, &pair);
        pairs[i].wcFirst = PairChar(codePage, pair.first);
        pairs[i].wcSecond = PairChar(codePage, pair.second);
        pairs[i].fwdKern = pair.amount;
    }
    pairs[f.kernCount] = FD_KERNINGPAIR{0, 0, 0};
    return cjKernPairs(f);
}

size_t vFillQfmData(const BYTE* qfm, DWORD qfmSize, BYTE* at) {
    memcpy(at, qfm, qfmSize);
    return cjQfmData(qfmSize);
}

// Binds the width reader to the copy, past the block's first 6 bytes.
void vQfmValues(NTFM* ntfm) {
    BYTE* copy = reinterpret_cast<BYTE*>(ntfm) + ntfm->qfmOffset;
    ntfm->widthReaderBound =
        setTrvFontInfo(copy + QFM_HEADER_START, &ntfm->fontInfo, ntfm->qfmSize - QFM_HEADER_START) == 0 ? 1 : 0;
}

} // namespace

NTFM* pntfmConvertQfmToNtm(PDEV* pdev, const BYTE* qfm, DWORD qfmSize) {
    if (!pdev || !pdev->heap) return nullptr;
    qfmFontFields f;
    if (qfm_getFontFields(qfm, qfmSize, &f) != 0) return nullptr;
    Names names;
    ReadNames(f, &names);
    ULONGLONG size = MakeNtfmSZ(f, names, qfmSize);
    if (size > 0x7FFFFFFF) return nullptr;
    auto* ntfm = static_cast<NTFM*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, (SIZE_T)size));
    if (!ntfm) return nullptr;
    BYTE* base = reinterpret_cast<BYTE*>(ntfm);

    ntfm->version = NTFM_VERSION;
    ntfm->totalSize = (DWORD)size;
    ntfm->fontId = HEXStr2DWORD(f.fontId);
    memcpy(ntfm->extendedMetrics, f.extendedMetrics, sizeof ntfm->extendedMetrics);
    vReadCharWidths(f, ntfm);
    size_t written = sizeof(NTFM);
    ntfm->ifiOffset = (DWORD)written;
    written += vPscriptFill_IFIMETRICS(f, names, ntfm, base + written);
    ntfm->kernPairCount = f.kernCount;
    ntfm->kernPairOffset = f.kernCount ? (DWORD)written : 0;
    written += vFillKernPairs(f, base + written);
    ntfm->qfmSize = qfmSize;
    ntfm->qfmOffset = (DWORD)written;
    written += vFillQfmData(qfm, qfmSize, base + written);
    vQfmValues(ntfm);
    if (written != size) { // the layout disagrees with its size: no half-made block is handed out
        HeapFree(pdev->heap, 0, ntfm);
        return nullptr;
    }
    return ntfm;
}

IFIMETRICS* devfont_Ifi(NTFM* ntfm) {
    return ntfm ? reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(ntfm) + ntfm->ifiOffset) : nullptr;
}

FD_KERNINGPAIR* devfont_KernPairs(NTFM* ntfm) {
    if (!ntfm || !ntfm->kernPairOffset) return nullptr;
    return reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(ntfm) + ntfm->kernPairOffset);
}

LONG devfont_GlyphWidth(NTFM* ntfm, HGLYPH hg) {
    IFIMETRICS* ifi = devfont_Ifi(ntfm);
    if (!ifi) return 0;
    // Codes are 16 bits: a larger handle has no width of its own.
    int w = ntfm->widthReaderBound && hg <= 0xFFFF ? qfm_getCharWidth(&ntfm->fontInfo, (WORD)hg) : -1;
    return w == -1 ? ifi->fwdAveCharWidth : w;
}
