// Colour space, brush and pen sources, pattern brushes and pens, ROP and
// transfer modes, with their caching rules.
#include "xl_paint.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_image.h"
#include "xl_stream.h"

#include <cstring>

namespace {

// Brush and pen differ in their operator, their null attribute and their
// cache record.
struct Source {
    // The operator that closes the attribute list; the colour attributes themselves are the same
    // for brush and pen.
    BYTE op;
    WORD nullAttr;
    // A pointer to member rather than an address, so that one constant table entry works for the
    // cache of whichever PDEV is passed in.
    XLCGS_BRUSH XLCGS::*cache;
};
constexpr Source kBrush{XLO_SetBrushSource, XLA_NullBrush, &XLCGS::brush};
constexpr Source kPen{XLO_SetPenSource, XLA_NullPen, &XLCGS::pen};

// s.cache is evaluated before .* is applied, so no parentheses are needed. The result refers into
// pdev, and changes to it are changes to the cache.
XLCGS_BRUSH& Cache(PDEV* pdev, const Source& s) { return pdev->xlcgs.*s.cache; }

// Bytes of the padded palette, 0 for a length the space cannot take.
DWORD PaddedPalette(BYTE colorSpace, int length) {
    // The length alone picks the block, without a look at the palette depth. The sizes are 2, 16
    // or 256 entries, of three bytes for RGB and one byte otherwise: 10 bytes of RGB need the
    // 48-byte block, 10 bytes of gray the 16-byte one.
    if (length <= 0) return 0;
    if (colorSpace == XL_COLORSPACE_RGB) return length < 7 ? 6 : length <= 48 ? 48 : length <= 768 ? 768 : 0;
    return length < 3 ? 2 : length <= 16 ? 16 : length <= 256 ? 256 : 0;
}

// After a written colour space: brush and pen were defined in the old one.
void ColorSpaceWritten(XLCGS& cgs, BYTE colorSpace) {
    // Compares with the old space, so it must run before anything else stores the new one. A new
    // palette within the same space leaves both records as they are.
    if (cgs.colorSpace != colorSpace) {
        cgs.brush.kind = XLCGS_BRUSH_UNKNOWN;
        cgs.pen.kind = XLCGS_BRUSH_UNKNOWN;
    }
    cgs.colorSpace = colorSpace;
}

int SourceNull(PDEV* pdev, const Source& s) {
    if (!pdev) return XL_FAIL;
    XLCGS_BRUSH& c = Cache(pdev, s);
    // The cached kind alone decides here, as a null source has no value to compare.
    if (c.kind == XLCGS_BRUSH_NULL) return XL_OK;
    if (xl_attr_ubyte(pdev, s.nullAttr, 0) || xl_operator(pdev, s.op)) return XL_FAIL;
    // Recorded only after the operator went out; after a failed write the old record stays.
    c.kind = XLCGS_BRUSH_NULL;
    return XL_OK;
}

int SourceGray(PDEV* pdev, const Source& s, BYTE level) {
    if (!pdev) return XL_FAIL;
    XLCGS_BRUSH& c = Cache(pdev, s);
    // The kind has to match as well, because c.gray keeps its old level after the source has
    // become something else.
    if (c.kind == XLCGS_BRUSH_GRAY && c.gray == level) return XL_OK;
    if (xl_attr_ubyte(pdev, XLA_GrayLevel, level) || xl_operator(pdev, s.op)) return XL_FAIL;
    c.kind = XLCGS_BRUSH_GRAY;
    c.gray = level;
    return XL_OK;
}

int SourceRgb(PDEV* pdev, const Source& s, BYTE red, BYTE green, BYTE blue) {
    if (!pdev) return XL_FAIL;
    XLCGS_BRUSH& c = Cache(pdev, s);
    const BYTE rgb[3] = {red, green, blue};
    // As with gray, the stored bytes count only while the kind says RGB.
    if (c.kind == XLCGS_BRUSH_RGB && memcmp(c.rgb, rgb, 3) == 0) return XL_OK;
    if (xl_attr_ubyte_array(pdev, XLA_RGBColor, 3, rgb) || xl_operator(pdev, s.op)) return XL_FAIL;
    c.kind = XLCGS_BRUSH_RGB;
    memcpy(c.rgb, rgb, 3);
    return XL_OK;
}

int SourcePattern(PDEV* pdev, const Source& s, SHORT patternId, SHORT originX, SHORT originY, WORD width,
                  WORD height) {
    if (!pdev) return XL_FAIL;
    Cache(pdev, s).kind = XLCGS_BRUSH_UNKNOWN; // the pattern behind the id is not known here
    // An origin of (0, 0) is left out, while (0, 5) sends both coordinates. The size needs both
    // values, so a width without a height sends none. The record is already unknown at this point,
    // so a failed write leaves nothing stale behind.
    return xl_result(xl_attr_sint16(pdev, XLA_PatternSelectID, patternId) ||
                  ((originX || originY) && xl_attr_sint16_xy(pdev, XLA_PatternOrigin, originX, originY)) ||
                  (width && height && xl_attr_uint16_xy(pdev, XLA_NewDestinationSize, width, height)) ||
                  xl_operator(pdev, s.op));
}

// The length test comes first because the pointers may be null when there are no bytes, and memcmp
// must not be given null even for a length of 0.
bool SameBytes(const BYTE* a, const BYTE* b, size_t n) { return n == 0 || memcmp(a, b, n) == 0; }

bool SamePattern(const XLRASTPATTERN& a, const XLRASTPATTERN& b) {
    // Compared field by field, since a memcmp of the structs would also compare any padding bytes.
    // The id counts too: the same bitmap under another id has to be defined again.
    return a.colorMapping == b.colorMapping && a.colorDepth == b.colorDepth && a.sourceWidth == b.sourceWidth &&
           a.sourceHeight == b.sourceHeight && a.destinationWidth == b.destinationWidth &&
           a.destinationHeight == b.destinationHeight && a.patternId == b.patternId &&
           a.persistence == b.persistence;
}

int PatternSource(PDEV* pdev, const Source& s, BYTE colorSpace, BYTE paletteDepth, int paletteLength,
                  const BYTE* palette, const XLRASTPATTERN* pattern, BYTE compression, BYTE padMultiple,
                  DWORD dataLength, const BYTE* data, SHORT originX, SHORT originY) {
    // Null is accepted for the palette or the data only with a length of 0.
    if (!pdev || !pattern || paletteLength < 0 || (paletteLength && !palette) || (dataLength && !data))
        return XL_FAIL;
    XLCGS_BRUSH& c = Cache(pdev, s);
    // The comparisons and copies stop at the size of the cache fields; the full lengths are
    // compared separately below.
    int paletteCompared = paletteLength < XLCGS_PALETTE_BYTES ? paletteLength : XLCGS_PALETTE_BYTES;
    DWORD dataCompared = dataLength < (DWORD)XLCGS_PATTERN_BYTES ? dataLength : XLCGS_PATTERN_BYTES;
    // Compression and row padding are part of the match because the same bytes mean another bitmap
    // under other settings. The palette depth counts only when there is a palette. A hit returns
    // before the colour space is touched, so that is not sent either.
    if (c.kind == XLCGS_BRUSH_PATTERN && c.patternColorSpace == colorSpace &&
        c.patternPaletteLength == paletteLength &&
        (paletteLength == 0 ||
         (c.patternPaletteDepth == paletteDepth && SameBytes(c.patternPalette, palette, paletteCompared))) &&
        (DWORD)c.patternDataLength == dataLength && SameBytes(c.patternData, data, dataCompared) &&
        SamePattern(c.pattern, *pattern) && c.patternCompression == compression &&
        c.patternPadMultiple == padMultiple && c.patternOriginX == originX && c.patternOriginY == originY)
        return XL_OK;
    // The colour space goes first because the pattern is defined in the one in force. This call
    // skips itself when the space is already set, and a change of space makes both the brush and
    // the pen record unknown. It also refuses palette lengths that fit no block, before any of the
    // pattern is written.
    int space = paletteLength == 0 ? xl_setcolorspace_simple(pdev, colorSpace)
                                   : xl_setcolorspace_palette(pdev, colorSpace, paletteDepth, paletteLength, palette);
    // The pattern must be complete before it is selected by its id. SourcePattern gets a size of 0
    // by 0, which leaves out NewDestinationSize: the destination size was already given when the
    // pattern began.
    if (space || xl_beginrastpattern(pdev, pattern->colorMapping, pattern->colorDepth, pattern->sourceWidth,
                                     pattern->sourceHeight, pattern->destinationWidth, pattern->destinationHeight,
                                     pattern->patternId, pattern->persistence) ||
        xl_readrastpattern(pdev, 0, pattern->sourceHeight, compression, padMultiple, dataLength, data) ||
        xl_endrastpattern(pdev) || SourcePattern(pdev, s, pattern->patternId, originX, originY, 0, 0))
        return XL_FAIL;
    // Must come after SourcePattern, which has just set this record to unknown. The assignments
    // below then describe the pattern that was written.
    c.kind = XLCGS_BRUSH_PATTERN;
    c.patternColorSpace = colorSpace;
    c.patternPaletteDepth = paletteDepth;
    // Too long for the field: cached so that it never matches again.
    c.patternPaletteLength = paletteLength > XLCGS_PALETTE_BYTES ? -1 : (SHORT)paletteLength;
    // Guarded because palette may be null when its length is 0; the copy is limited to what the
    // field holds.
    if (paletteLength) memcpy(c.patternPalette, palette, paletteCompared);
    c.patternDataLength = dataLength > (DWORD)XLCGS_PATTERN_BYTES ? 0 : (SHORT)dataLength;
    if (dataLength) memcpy(c.patternData, data, dataCompared);
    c.pattern = *pattern;
    c.patternCompression = compression;
    c.patternPadMultiple = padMultiple;
    c.patternOriginX = originX;
    c.patternOriginY = originY;
    return XL_OK;
}

} // namespace

int xl_setcolorspace_simple(PDEV* pdev, BYTE colorSpace) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // The palette length is part of the test: the same space with a palette in force has to be
    // sent again to drop that palette.
    if (cgs.colorSpace == colorSpace && cgs.paletteLength == 0) return XL_OK;
    if (xl_attr_ubyte(pdev, XLA_ColorSpace, colorSpace) || xl_operator(pdev, XLO_SetColorSpace)) return XL_FAIL;
    ColorSpaceWritten(cgs, colorSpace);
    cgs.paletteLength = 0;
    return XL_OK;
}

int xl_setcolorspace_palette(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int length, const BYTE* palette) {
    if (!pdev || !palette) return XL_FAIL;
    DWORD padded = PaddedPalette(colorSpace, length);
    // Also catches zero and negative lengths, so the casts to size_t below get positive values
    // only.
    if (padded == 0) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // The cache holds the caller's length, not the padded one. With the lengths found equal,
    // memcmp stays within both buffers. A palette that differs only in trailing zeros is therefore
    // sent again.
    if (cgs.colorSpace == colorSpace && cgs.paletteLength == length && cgs.paletteDepth == paletteDepth &&
        memcmp(cgs.palette, palette, (size_t)length) == 0)
        return XL_OK;
    // Starts as zeros so that the padding is defined: 9 bytes of RGB go out as 48, the last 39 of
    // them zero. The caller's buffer is never read beyond its length.
    BYTE block[XLCGS_PALETTE_BYTES] = {0};
    memcpy(block, palette, (size_t)length);
    if (xl_attr_ubyte(pdev, XLA_ColorSpace, colorSpace) || xl_attr_ubyte(pdev, XLA_PaletteDepth, paletteDepth) ||
        xl_attr_ubyte_array(pdev, XLA_PaletteData, padded, block) || xl_operator(pdev, XLO_SetColorSpace))
        return XL_FAIL;
    // Called only after the whole operator was written, so a failure leaves the space, the palette
    // and both sources as cached before.
    ColorSpaceWritten(cgs, colorSpace);
    cgs.paletteDepth = paletteDepth;
    cgs.paletteLength = (SHORT)length;
    memcpy(cgs.palette, palette, (size_t)length);
    return XL_OK;
}

// The brush and pen entry points differ only in the Source they pass; a change to the caching
// rules belongs in the shared functions above.
int xl_setbrushsource_null(PDEV* pdev) { return SourceNull(pdev, kBrush); }
int xl_setbrushsource_gray(PDEV* pdev, BYTE level) { return SourceGray(pdev, kBrush, level); }
int xl_setbrushsource_rgb(PDEV* pdev, BYTE red, BYTE green, BYTE blue) {
    return SourceRgb(pdev, kBrush, red, green, blue);
}
// Selects a pattern that must already be defined under this id. Repeated calls are written each
// time, as this path has no cache test.
int xl_setbrushsource_pattern(PDEV* pdev, SHORT patternId, SHORT originX, SHORT originY, WORD width, WORD height) {
    return SourcePattern(pdev, kBrush, patternId, originX, originY, width, height);
}
int xl_setpensource_null(PDEV* pdev) { return SourceNull(pdev, kPen); }
int xl_setpensource_gray(PDEV* pdev, BYTE level) { return SourceGray(pdev, kPen, level); }
int xl_setpensource_rgb(PDEV* pdev, BYTE red, BYTE green, BYTE blue) { return SourceRgb(pdev, kPen, red, green, blue); }
int xl_setpensource_pattern(PDEV* pdev, SHORT patternId, SHORT originX, SHORT originY, WORD width, WORD height) {
    return SourcePattern(pdev, kPen, patternId, originX, originY, width, height);
}

int xl_setpatternbrush(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int paletteLength, const BYTE* palette,
                       const XLRASTPATTERN* pattern, BYTE compression, BYTE padMultiple, DWORD dataLength,
                       const BYTE* data, SHORT originX, SHORT originY) {
    return PatternSource(pdev, kBrush, colorSpace, paletteDepth, paletteLength, palette, pattern, compression,
                         padMultiple, dataLength, data, originX, originY);
}

int xl_setpatternpen(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int paletteLength, const BYTE* palette,
                     const XLRASTPATTERN* pattern, BYTE compression, BYTE padMultiple, DWORD dataLength,
                     const BYTE* data, SHORT originX, SHORT originY) {
    // The pen has its own record, so a pattern just set as the brush is defined and sent once more
    // when it is set as the pen.
    return PatternSource(pdev, kPen, colorSpace, paletteDepth, paletteLength, palette, pattern, compression,
                         padMultiple, dataLength, data, originX, originY);
}

int xl_setrop(PDEV* pdev, int rop3) {
    if (!pdev) return XL_FAIL;
    // Callers pass the plain operation index, such as 0xCC. A full GDI code like 0x00CC0020 keeps
    // its index in the third byte and would be cut to 0x20 here.
    BYTE rop = (BYTE)rop3;
    if (pdev->xlcgs.rop == rop) return XL_OK;
    if (xl_attr_ubyte(pdev, XLA_ROP3, rop) || xl_operator(pdev, XLO_SetROP)) return XL_FAIL;
    pdev->xlcgs.rop = rop;
    return XL_OK;
}

int xl_setpainttxmode(PDEV* pdev, BYTE mode) {
    // Paint and source modes share the TxMode attribute; only the operator tells them apart, so
    // each needs its own cache field.
    return xl_cgs_writeByte(pdev, &XLCGS::paintTxMode, XLA_TxMode, XLO_SetPaintTxMode, mode);
}

int xl_setsourcetxmode(PDEV* pdev, BYTE mode) {
    return xl_cgs_writeByte(pdev, &XLCGS::sourceTxMode, XLA_TxMode, XLO_SetSourceTxMode, mode);
}
