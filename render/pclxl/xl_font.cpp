// Font and text operators with the font part of the cache. Writers of
// character attributes cache their value before the operator goes out, so
// a failed write may leave the cache ahead of the device; the job ends with
// that failure anyway.
#include "xl_font.h"

#include "pdev.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_stream.h"

#include <cstring>

namespace {

// Shared by BeginChar and RemoveFont, whose only attribute is the font name. A failed name stops
// the chain before the operator.
int FontNameOperator(PDEV* pdev, DWORD nameLength, const BYTE* name, BYTE op) {
    return xl_result(xl_attr_ubyte_array(pdev, XLA_FontName, nameLength, name) || xl_operator(pdev, op));
}

// CharAngle lies in -360..360 (xl_fold_angle); a negative
// angle goes out as sint16, which the format takes, not as a uint16.
int WriteCharAngle(PDEV* pdev, SHORT angle) {
    // Folding happens here and not in the cache: 450 gives 449 % 360 + 1 = 90 as uint16, -450
    // gives -90 as sint16, and 720 gives 360 rather than 0.
    int a = xl_fold_angle(angle);
    return xl_result((a < 0 ? xl_attr_sint16(pdev, XLA_CharAngle, (SHORT)a)
                            : xl_attr_uint16(pdev, XLA_CharAngle, (WORD)a)) ||
                     xl_operator(pdev, XLO_SetCharAngle));
}

// Shared rule of SetCharScale and SetCharShear.
int CharPair(PDEV* pdev, FLOAT (XLCGS::*pair)[2], WORD attr, BYTE op, FLOAT x, FLOAT y) {
    // The member pointer selects charScale or charShear, so both operators share one comparison
    // and one order of writes.
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    FLOAT* cached = cgs.*pair;
    // After a reset the cached pair holds defaults, not values that were sent, so equality counts
    // only while the font state is valid.
    if (!cgs.fontStateInvalid && cached[0] == x && cached[1] == y) return XL_OK;
    cached[0] = x;
    cached[1] = y;
    if (xl_attr_real32_xy(pdev, attr, x, y) || xl_operator(pdev, op)) return XL_FAIL;
    // Calls WriteCharAngle directly because xl_SetCharAngle would find the angle equal to the
    // cached one and skip it. While the state is invalid nothing is repeated here; a later
    // xl_SetCharAngle is then written in any case.
    return cgs.fontStateInvalid ? XL_OK : WriteCharAngle(pdev, cgs.charAngle);
}

} // namespace

int xl_BeginFontHeader(PDEV* pdev, DWORD nameLength, const BYTE* name) {
    return xl_result(xl_attr_ubyte_array(pdev, XLA_FontName, nameLength, name) ||
                  xl_attr_ubyte(pdev, XLA_FontFormat, 0) || xl_operator(pdev, XLO_BeginFontHeader));
}

int xl_ReadFontHeader(PDEV* pdev, DWORD length, const BYTE* data) {
    // FontHeaderLength is a uint16, so 65,535 bytes pass and 65,536 are refused instead of being
    // cut to 0 by the cast. Both checks come before the first write, so a refused call sends
    // nothing.
    if (length > 0xFFFF || (length && !data)) return XL_FAIL;
    return xl_result(xl_attr_uint16(pdev, XLA_FontHeaderLength, (WORD)length) ||
                  xl_operator(pdev, XLO_ReadFontHeader) || xl_embeddeddata(pdev, length, data));
}

int xl_EndFontHeader(PDEV* pdev) { return xl_operator(pdev, XLO_EndFontHeader); }

int xl_BeginChar(PDEV* pdev, DWORD nameLength, const BYTE* name) {
    return FontNameOperator(pdev, nameLength, name, XLO_BeginChar);
}

int xl_ReadChar(PDEV* pdev, WORD charCode, DWORD dataSize, const BYTE* data) {
    // CharDataSize is a uint32, so unlike the font header the size needs no upper limit. Missing
    // data is refused before the operator can announce bytes that never follow.
    if (dataSize && !data) return XL_FAIL;
    return xl_result(xl_attr_uint16(pdev, XLA_CharCode, charCode) || xl_attr_uint32(pdev, XLA_CharDataSize, dataSize) ||
                  xl_operator(pdev, XLO_ReadChar) || xl_embeddeddata(pdev, dataSize, data));
}

int xl_EndChar(PDEV* pdev) { return xl_operator(pdev, XLO_EndChar); }

int xl_RemoveFont(PDEV* pdev, DWORD nameLength, const BYTE* name) {
    return FontNameOperator(pdev, nameLength, name, XLO_RemoveFont);
}

int xl_SetFont(PDEV* pdev, DWORD nameLength, const BYTE* name, FLOAT size, WORD symbolSet) {
    // Checked before the cache is touched, so a refused call leaves it unchanged. It also lets the
    // memory calls below rely on a non-null name whenever nameLength is not 0.
    if (!pdev || nameLength > 0xFFFF || (nameLength && !name)) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // symbolSet is stored as a SHORT and cast back for the comparison: 40000 is held as -25536 and
    // still matches. The length tests come before memcmp, so it reads no further than the cached
    // name; a length of -1 fails them.
    if (!cgs.fontStateInvalid && cgs.charSize == size && (WORD)cgs.symbolSet == symbolSet &&
        cgs.fontNameLength >= 0 && (DWORD)cgs.fontNameLength == nameLength &&
        (nameLength == 0 || memcmp(cgs.fontName, name, nameLength) == 0))
        return XL_OK;
    cgs.charSize = size;
    cgs.symbolSet = (SHORT)symbolSet;
    // Bounded by the field; a name it cannot hold whole is not cached at all.
    bool cacheable = nameLength < (DWORD)XLCGS_FONTNAME_BYTES && (nameLength == 0 || !memchr(name, 0, nameLength));
    // The field has 98 bytes, so a name of 97 still leaves room for the terminator set below.
    if (cacheable) {
        if (nameLength) memcpy(cgs.fontName, name, nameLength);
        cgs.fontName[nameLength] = 0;
        cgs.fontNameLength = (INT)nameLength;
    } else {
        // Size and symbol set are already cached at this point, but the length of -1 keeps the
        // test above from matching, so the next SetFont is written even for the same font.
        cgs.fontName[0] = 0;
        cgs.fontNameLength = -1;
    }
    return xl_result(xl_attr_ubyte_array(pdev, XLA_FontName, nameLength, name) ||
                  xl_attr_real32(pdev, XLA_CharSize, size) || xl_attr_uint16(pdev, XLA_SymbolSet, symbolSet) ||
                  xl_operator(pdev, XLO_SetFont));
}

int xl_SetCharAngle(PDEV* pdev, SHORT angle) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // The angle is compared and cached as the caller gave it, before folding. 450 after 90 is
    // therefore written again, although both go out as 90.
    if (!cgs.fontStateInvalid && cgs.charAngle == angle) return XL_OK;
    cgs.charAngle = angle;
    return WriteCharAngle(pdev, angle);
}

int xl_SetCharBoldValue(PDEV* pdev, FLOAT value) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // An exact comparison of floats: a value that differs only by rounding is sent again.
    if (!cgs.fontStateInvalid && cgs.boldValue == value) return XL_OK;
    cgs.boldValue = value;
    return xl_result(xl_attr_real32(pdev, XLA_CharBoldValue, value) || xl_operator(pdev, XLO_SetCharBoldValue));
}

int xl_SetCharSubMode(PDEV* pdev, DWORD count, const BYTE* modes) {
    if (!pdev || count == 0 || !modes) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // Safe to read modes[0] because count is at least 1 here. Two lists that share their first
    // mode count as equal, which matches what is written.
    if (!cgs.fontStateInvalid && cgs.subMode == modes[0]) return XL_OK;
    cgs.subMode = modes[0];
    // The format takes CharSubModeArray of exactly one element
    // (IllegalAttributeValue otherwise): the first mode goes out alone.
    return xl_result(xl_attr_ubyte_array(pdev, XLA_CharSubModeArray, 1, modes) ||
                  xl_operator(pdev, XLO_SetCharSubMode));
}

int xl_SetCharAttributes(PDEV* pdev, BYTE writingMode) {
    if (!pdev) return XL_FAIL;
    XLCGS& cgs = pdev->xlcgs;
    // A repeated mode is dropped only once a Text has gone out since the last reset; before that,
    // even the same value twice in a row is written twice.
    if (!cgs.fontStateInvalid && cgs.writingMode == writingMode) return XL_OK;
    cgs.writingMode = writingMode;
    return xl_result(xl_attr_ubyte(pdev, XLA_WritingMode, writingMode) || xl_operator(pdev, XLO_SetCharAttributes));
}

int xl_SetCharScale(PDEV* pdev, FLOAT sx, FLOAT sy) {
    return CharPair(pdev, &XLCGS::charScale, XLA_CharScale, XLO_SetCharScale, sx, sy);
}

int xl_SetCharShear(PDEV* pdev, FLOAT x, FLOAT y) {
    return CharPair(pdev, &XLCGS::charShear, XLA_CharShear, XLO_SetCharShear, x, y);
}

int xl_Text(PDEV* pdev, DWORD count, const WORD* codes, BOOL xFlag, const SHORT* xSpacing, BOOL yFlag,
            const SHORT* ySpacing) {
    if (!pdev) return XL_FAIL;
    // When its flag is set, a spacing array must hold count entries, one for each character code;
    // when the flag is clear, its pointer is not used.
    if (xl_attr_uint16_array(pdev, XLA_TextData, count, codes) ||
        (xFlag && xl_attr_sint16_array(pdev, XLA_XSpacingData, count, xSpacing)) ||
        (yFlag && xl_attr_sint16_array(pdev, XLA_YSpacingData, count, ySpacing)) || xl_operator(pdev, XLO_Text))
        return XL_FAIL;
    // Reached only when the whole Text went out. From here on the font setters may skip equal
    // values, and attributes not set since the reset count as in force with their reset values.
    // After a failed Text the flag keeps its former state.
    pdev->xlcgs.fontStateInvalid = 0;
    return XL_OK;
}
