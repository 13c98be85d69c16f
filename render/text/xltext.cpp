// Text output: one string object of one font as PCL XL text. Each run is
// printed with a device font, a downloaded TrueType font or a downloaded
// bitmap font; this module chooses the way, works out the character
// attributes from the font's transform, names the PCL XL font and writes the
// run. The downloads and their per-page cache are xltext_SendFontHeader and
// xltext_SendChar's; no run is ever drawn as graphics.
#include "xltext.h"

#include "colorjudge.h"
#include "ddm_ids.h"
#include "devfont.h"
#include "fontsubst.h"
#include "graph_brush.h"
#include "graph_clip.h"
#include "graph_path.h"
#include "image_pending.h"
#include "jobstate.h"
#include "pdev.h"
#include "pdev_util.h"
#include "qfm.h"
#include "xl_font.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The constants of the character matrix, as the printer's own arithmetic
// has them (not the float nearest to pi): names of one run must come out the
// same on every build.
constexpr FLOAT kPi = 3.141592f;
constexpr FLOAT kHalfPi = 1.570796f;
constexpr FLOAT kTwoPi = 6.283184f;
constexpr FLOAT kInvPi = 0.31830996f;
constexpr FLOAT kDegToRad = 0.017453289f;

// Terms of the sine series and of the arc tangent's continued fraction.
constexpr int kSinTerms = 10;
constexpr int kArctanTerms = 10;
// Newton steps of foSqrt: it stops when the root no longer falls, long
// before this; the bound only ends a walk on values that never settle.
constexpr int kSqrtSteps = 200;

// DDM 17 and 292 values the choice reads.
constexpr SHORT kTTOptionSubstDevice = 3;
constexpr SHORT kSubstTableThenAuto = 0;
constexpr SHORT kSubstTableOnly = 2;

constexpr BYTE kColorKindBrush = 2;
constexpr BYTE kFillEvenOdd = 1;
constexpr USHORT kSelectionItalic = 0x01;
constexpr USHORT kSelectionBold = 0x20;
constexpr BYTE kShiftJisCharSet = 128;
constexpr BYTE kSymbolCharSet = 2;

// The longest suffix of each name form: ":OL:B:I", and
// ":" size ":" angle ":" scale x ":" scale y ":" shear x ":BM:B:I".
constexpr int kTrueTypeSuffixMax = 7;
constexpr int kBitmapSuffixMax = 1 + 8 + 1 + 4 + 1 + 8 + 1 + 8 + 1 + 8 + 3 + 2 + 2;
static_assert(kBitmapSuffixMax < XLTEXT_FONTNAME_MAX, "the bitmap name leaves room for a face");
static_assert(kTrueTypeSuffixMax <= kBitmapSuffixMax, "one suffix buffer holds either form");

DWORD Bits(FLOAT value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The face name of a font's metrics; NULL when it has none.
const WCHAR* FaceName(const IFIMETRICS* pifi) {
    if (!pifi || pifi->dpwszFaceName <= 0 || (ULONG)pifi->dpwszFaceName >= pifi->cjThis) return nullptr;
    return (const WCHAR*)((const BYTE*)pifi + pifi->dpwszFaceName);
}

bool Vertical(const WCHAR* face) { return face && face[0] == u'@'; }

ULONG Length16(const WCHAR* s) {
    ULONG n = 0;
    while (s[n]) ++n;
    return n;
}

// The face name in the ANSI code page into out, in whole characters and at
// most max bytes: NUL-terminated, its length returned.
int AnsiFace(const WCHAR* face, char* out, int max) {
    ULONG written = 0;
    if (face && max > 0) {
        ULONG chars = Length16(face);
        EngUnicodeToMultiByteN(out, (ULONG)max, &written, (LPWSTR)face, chars * (ULONG)sizeof(WCHAR));
    }
    if (written > (ULONG)max) written = 0;
    out[written] = '\0';
    return (int)written;
}

// The face part and a suffix within the one name limit: the face is cut
// (between characters) to leave the whole suffix room.
void JoinName(XLCharAttr* attr, const WCHAR* face, const char* suffix) {
    const int suffixLength = (int)std::strlen(suffix);
    const int faceLength = AnsiFace(face, attr->fontName, XLTEXT_FONTNAME_MAX - suffixLength);
    std::memcpy(attr->fontName + faceLength, suffix, (size_t)suffixLength + 1);
}

SHORT Clamp16(LONGLONG v) { return (SHORT)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

bool IsTrueType(const FONTOBJ* pfo) { return (pfo->flFontType & TRUETYPE_FONTTYPE) != 0; }

// The download kind of a font that no device font prints.
XLFontKind DownloadKind(PDEV* pdev, const FONTOBJ* pfo) {
    return IsTrueType(pfo) && !DDMS_GetBool(pdev, DDM_TT_AS_BITMAP) ? XLFONTKIND_TRUETYPE : XLFONTKIND_BITMAP;
}

// A brush's solid colour as blue, green, red; black for a pattern brush.
void SolidColor(const BRUSHOBJ* pbo, BYTE color[3]) {
    const ULONG value = pbo->iSolidColor == 0xFFFFFFFF ? 0 : pbo->iSolidColor;
    color[0] = (BYTE)value;
    color[1] = (BYTE)(value >> 8);
    color[2] = (BYTE)(value >> 16);
}

// The run's UTF-16 code units into the glyph buffer.
void xltext_CreateXLText(WORD* glyphs, const WCHAR* text, ULONG count) {
    for (ULONG i = 0; i < count; ++i) glyphs[i] = (WORD)text[i];
}

// Whether the device font (its metrics' width reader) lacks the character.
bool DeviceFontLacks(NTFM* ntfm, WCHAR c) {
    char bytes[2] = {};
    const int n = WideCharToMultiByte(GetACP(), 0, &c, 1, bytes, 2, nullptr, nullptr);
    if (n < 1 || n > 2) return true;
    if (n == 1 && bytes[0] == '?' && c != u'?') return true;
    const WORD code = n == 1 ? (BYTE)bytes[0] : (WORD)((BYTE)bytes[0] << 8 | (BYTE)bytes[1]);
    const int width = qfm_getCharWidth(&ntfm->fontInfo, code);
    return width == 0 || width == -1;
}

// A rectangle of the engine's device coordinates as PCL XL.
BOOL WriteRect(PDEV* pdev, const RECTL& r) {
    RECTL dev;
    Graph_vWinRect2DevRectLONG(&dev, r.left, r.top, r.right, r.bottom);
    return xl_rectangle(pdev, dev.left, dev.top, dev.right, dev.bottom) == XL_OK;
}

// Raster operation, brush, null pen and fill mode of a filled rectangle.
BOOL SetRectAttributes(PDEV* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix) {
    const DWORD rop4 = MixToRop4(mix);
    if (!Graph_bSetObjectColor(pdev, GRAPH_OBJ_BRUSH, origin, brush, &rop4)) return FALSE;
    return xl_setpensource_null(pdev) == XL_OK && xl_setfillmode(pdev, kFillEvenOdd) == XL_OK;
}

bool ZeroRect(const RECTL& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// One run, drawn once, or twice for a transparent stamp.
BOOL DrawRun(PDEV* pdev, BRUSHOBJ* pboFore, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
             const WCHAR* text, MIX mix) {
    if (!xltext_DrawGlyphs(pdev, pboFore, count, pgp, pfo, pstro, text, mix, FALSE)) return FALSE;
    if (jobCtrl_isStampDrawMode(pdev) && jobCtrl_isStampTransparency(pdev))
        return xltext_DrawGlyphs(pdev, pboFore, count, pgp, pfo, pstro, text, mix, TRUE);
    return TRUE;
}

BOOL BadArguments() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// ---------------------------------------------------------------- arithmetic

FLOAT foAbs(FLOAT x) { return x < 0.0f ? -x : x; }

FLOAT foPow(FLOAT x, int n) {
    FLOAT r = 1.0f;
    for (int i = 0; i < n; ++i) r *= x;
    for (int i = 0; i > n; --i) r /= x;
    return r;
}

FLOAT foFact(int n) {
    FLOAT r = 1.0f;
    for (int i = 2; i <= n; ++i) r *= (FLOAT)i;
    return r;
}

FLOAT RadToDeg(FLOAT rad) { return std::trunc(rad * 180.0f * kInvPi); }

FLOAT DegToRad(int deg) { return (FLOAT)deg * kDegToRad; }

FLOAT foSin(FLOAT x) {
    // Above pi the series is taken of x - pi, negated; a value where taking
    // pi changes nothing any more stops there.
    FLOAT sign = 1.0f;
    while (x > kPi) {
        const FLOAT less = x - kPi;
        if (!(less < x)) break;
        x = less;
        sign = -sign;
    }
    FLOAT sum = 0.0f;
    for (int k = 0; k < kSinTerms; ++k) {
        const int power = 2 * k + 1;
        const FLOAT term = foPow(x, power) / foFact(power);
        sum = (k & 1) ? sum - term : sum + term;
    }
    return sign * sum;
}

FLOAT foCos(FLOAT x) {
    const FLOAT turned = x > kPi ? kTwoPi - x : x;
    return foSin(turned + kHalfPi);
}

FLOAT foSqrt(FLOAT x) {
    if (!(x > 0.0f)) return 0.0f;
    if (std::isinf(x)) return x;
    FLOAT r = x > 1.0f ? x : 1.0f;
    for (int i = 0; i < kSqrtSteps; ++i) {
        const FLOAT next = (r + x / r) / 2.0f;
        if (!(next < r)) break;
        r = next;
    }
    return r;
}

FLOAT foArctan(FLOAT x) {
    if (foAbs(x) > 1.0f) {
        const FLOAT inner = foArctan(1.0f / x);
        return x > 0.0f ? kHalfPi - inner : -kHalfPi - inner;
    }
    const FLOAT x2 = x * x;
    FLOAT t = 0.0f;
    for (int n = kArctanTerms; n >= 1; --n) t = x2 * (FLOAT)(n * n) / (t + (FLOAT)(2 * n + 1));
    return x / (1.0f + t);
}

FLOAT foArcsin(FLOAT x) {
    if (x == 1.0f) return kHalfPi;
    if (x == -1.0f) return -kHalfPi;
    const FLOAT root = foSqrt(1.0f - x * x);
    if (root == 0.0f) return 0.0f;
    return foArctan(x / root);
}

FLOAT GetOblique(FLOAT a, FLOAT b) {
    if (a == 0.0f) return foAbs(b);
    if (b == 0.0f) return foAbs(a);
    const FLOAT sum = a * a + b * b;
    if (sum == 1.0f) return 1.0f;
    return foSqrt(sum);
}

SHORT GetAngle(FLOAT a, FLOAT b) {
    if ((a > 0.0f && b == 0.0f) || (a == 0.0f && b == 0.0f)) return 0;
    if (a == 0.0f && b > 0.0f) return 90;
    if (a < 0.0f && b == 0.0f) return 180;
    if (a == 0.0f && b < 0.0f) return 270;
    const FLOAT length = GetOblique(a, b);
    const FLOAT deg = RadToDeg(foArcsin(b / length));
    // A NaN transform gives angle 0 rather than an undefined conversion.
    const int f = deg == deg && foAbs(deg) < 1000.0f ? (int)deg : 0;
    if (a / length >= 0.0f) return (SHORT)(f < 0 ? f + 360 : f);
    return (SHORT)(180 - f);
}

int xltext_CalcCharMatrix(FLOAT eM11, FLOAT eM12, FLOAT eM21, FLOAT eM22, FLOAT, FLOAT, XLCharAttr* attr) {
    if (!attr) return -1;
    attr->scaleX = GetOblique(eM11, eM12);
    const FLOAT lengthY = GetOblique(eM21, eM22);
    attr->angle = GetAngle(eM11, -eM12);
    const SHORT angleY = GetAngle(eM21, -eM22);
    int d = (attr->angle - angleY) % 360;
    if (d < 0) d += 360;
    attr->shearX = 0.0f;
    if (d == 0 || d == 180) {
        attr->scaleY = 0.0f;
    } else if (d == 90) {
        attr->scaleY = lengthY;
    } else if (d == 270) {
        attr->scaleY = -lengthY;
    } else {
        const FLOAT rad = DegToRad(d);
        // An x axis of no length has no shear to measure against.
        if (attr->scaleX != 0.0f) attr->shearX = -foCos(rad) * lengthY / attr->scaleX;
        attr->scaleY = lengthY * foSin(rad);
    }
    attr->shearY = 0.0f;
    return 0;
}

// ---------------------------------------------------------------- font choice

int xltext_SubstituteIFace(PDEV* pdev, FONTOBJ* pfo, WORD* devFontIndex) {
    if (!pdev || !pfo || !devFontIndex) return -1;
    *devFontIndex = XLTEXT_NO_DEVFONT;
    if (!IsTrueType(pfo) || pdev->devFonts.count == 0 || !pdev->devFonts.fonts) return 0;
    const WCHAR* face = FaceName(FONTOBJ_pifi(pfo));
    const SHORT kind = DDMS_GetShort(pdev, DDM_FONTSUBST_KIND);
    if (kind != kSubstTableOnly && kind != kSubstTableThenAuto) return 1;
    DEVFONTBLOCK& fonts = pdev->devFonts;
    ULONG index = 0;
    int r = common_selectSubstFont(&fonts.substTable, pfo, face, pdev->printer, pdev->engineDevice, fonts.count,
                                   fonts.fonts, &index);
    if (r == SUBST_NONE && kind == kSubstTableThenAuto)
        r = common_selectDevFont(&fonts.substTable, pfo, face, pdev->printer, pdev->engineDevice, fonts.count,
                                 fonts.fonts, &index);
    else if (r == SUBST_NONE)
        return 0;
    if (r != SUBST_CHOSEN || index >= fonts.count) return -1;
    *devFontIndex = (WORD)index;
    return 0;
}

int xltext_SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, XLFontKind* kind, WORD* devFontIndex) {
    if (!pdev || !pfo || !pstro || !kind || !devFontIndex) return -1;
    *devFontIndex = XLTEXT_NO_DEVFONT;
    *kind = XLFONTKIND_TRUETYPE;
    if (!(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        const DEVFONTBLOCK& fonts = pdev->devFonts;
        if (pfo->flFontType & DEVICE_FONTTYPE) {
            if (!fonts.ntfms || pfo->iFace < 1 || pfo->iFace > fonts.ntfmCount) return -1;
            const NTFM* ntfm = fonts.ntfms[pfo->iFace - 1];
            if (!ntfm || !fonts.fonts) return -1;
            for (DWORD i = 0; i < fonts.count; ++i) {
                if (fonts.fonts[i].fontId == ntfm->fontId) {
                    *kind = XLFONTKIND_DEVICE;
                    *devFontIndex = (WORD)i;
                    return 0;
                }
            }
            return -1;
        }
        if (DDMS_GetShort(pdev, DDM_TTOPTION) == kTTOptionSubstDevice) {
            WORD index = XLTEXT_NO_DEVFONT;
            if (xltext_SubstituteIFace(pdev, pfo, &index) != 0) return -1;
            if (index != XLTEXT_NO_DEVFONT) {
                *kind = XLFONTKIND_DEVICE;
                *devFontIndex = index;
                return 0;
            }
        }
    }
    *kind = DownloadKind(pdev, pfo);
    return 0;
}

int xltext_ChangeUnicode(PDEV* pdev, FONTOBJ* pfo, ULONG count, XLFontKind* kind, WORD* glyphs, WORD devFontIndex) {
    if (!pdev || !pfo || !kind || (count && !glyphs)) return -1;
    const DEVFONTBLOCK& fonts = pdev->devFonts;
    if (!fonts.fonts || devFontIndex >= fonts.count) return -1;
    const DEVFONTINFO& info = fonts.fonts[devFontIndex];
    for (ULONG i = 0; i < count; ++i) {
        WORD& c = glyphs[i];
        if (info.charSet == kShiftJisCharSet) {
            if (c == 0x00A0) c = 0x0020;
            else if (c == 0x00A5) c = 0x005C;
        } else if (info.charSet == kSymbolCharSet && c >= 0xF000 && c <= 0xF0FF) {
            c = (WORD)(c + 0x1000);
        }
    }
    if (pfo->flFontType & DEVICE_FONTTYPE) return 0;

    // A TrueType face printed by a device font: a character the device
    // font lacks sends the run as a download instead.
    BYTE* qfm = nullptr;
    DWORD qfmSize = 0;
    BYTE name[16] = {};
    WORD symbolSet = XLTEXT_SYMSET_TRUETYPE;
    if (!GetQFM(pdev, (WORD)(devFontIndex + 1), &qfm, &qfmSize, name, &symbolSet)) return 0;
    NTFM* ntfm = pntfmConvertQfmToNtm(pdev, qfm, qfmSize);
    if (ntfm) {
        for (ULONG i = 0; i < count; ++i) {
            if (DeviceFontLacks(ntfm, (WCHAR)glyphs[i])) {
                *kind = DownloadKind(pdev, pfo);
                break;
            }
        }
        HeapFree(pdev->heap, 0, ntfm);
    }
    QFMFree(qfm);
    return 0;
}

// ---------------------------------------------------------------- attributes and names

int xltext_SetXLFontName(PDEV* pdev, FONTOBJ* pfo, STROBJ*, XLFontKind kind, WORD devFontIndex,
                         const IFIMETRICS* pifi, XLCharAttr* attr) {
    if (!pdev || !pfo || !pifi || !attr) return -1;
    const WCHAR* face = FaceName(pifi);
    char suffix[kBitmapSuffixMax + 1];
    switch (kind) {
    case XLFONTKIND_DEVICE: {
        const DEVFONTBLOCK& fonts = pdev->devFonts;
        if (!fonts.fonts || devFontIndex >= fonts.count) return -1;
        const DEVFONTINFO& info = fonts.fonts[devFontIndex];
        const size_t n = strnlen((const char*)info.pclxlName, sizeof info.pclxlName);
        std::memcpy(attr->fontName, info.pclxlName, n);
        attr->fontName[n] = '\0';
        attr->symbolSet = info.symbolSet;
        return 0;
    }
    case XLFONTKIND_TRUETYPE:
        std::snprintf(suffix, sizeof suffix, ":OL%s%s", (pifi->fsSelection & kSelectionBold) ? ":B" : "",
                      (pifi->fsSelection & kSelectionItalic) ? ":I" : "");
        JoinName(attr, face, suffix);
        attr->symbolSet = XLTEXT_SYMSET_TRUETYPE;
        return 0;
    case XLFONTKIND_BITMAP:
        // Every size, angle, width, mirroring and slant is a font of its
        // own: the bitmaps already carry them.
        std::snprintf(suffix, sizeof suffix, ":%08X:%04X:%08X:%08X:%08X:BM%s%s", (unsigned)Bits(attr->charSize),
                      (unsigned)(WORD)attr->angle, (unsigned)Bits(attr->scaleX), (unsigned)Bits(attr->scaleY),
                      (unsigned)Bits(attr->shearX), (pfo->flFontType & FO_SIM_BOLD) ? ":B" : "",
                      (pfo->flFontType & FO_SIM_ITALIC) ? ":I" : "");
        JoinName(attr, face, suffix);
        attr->symbolSet = XLTEXT_SYMSET_BITMAP;
        attr->angle = 0;
        attr->scaleX = 1.0f;
        return 0;
    default:
        return -1;
    }
}

int xltext_CreateFontGS(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, XLFontKind* kind, WORD devFontIndex,
                        XLCharAttr* attr, TTTableInfo* tables) {
    if (!pdev || !pfo || !kind || !attr) return -1;
    const IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (!pifi || !pxo) return -1;
    XFORML x = {};
    XFORMOBJ_iGetXform(pxo, &x);
    std::memset(attr, 0, sizeof *attr);
    xltext_CalcCharMatrix(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy, attr);
    attr->charSize = (FLOAT)pifi->fwdUnitsPerEm;
    if (attr->scaleY != 0.0f) {
        const FLOAT size = foAbs(attr->scaleY);
        attr->charSize *= size;
        attr->scaleX /= size;
        attr->scaleY /= size;
    }
    const WCHAR* face = FaceName(pifi);
    if (*kind == XLFONTKIND_TRUETYPE &&
        (Vertical(face) || !tables || xltext_CreateTableInfo(pdev, pfo, face, tables) != 0))
        *kind = XLFONTKIND_BITMAP;
    if (xltext_SetXLFontName(pdev, pfo, pstro, *kind, devFontIndex, pifi, attr) != 0) return -1;
    attr->subMode = attr->writingMode = Vertical(face) ? 1 : 0;
    if (*kind == XLFONTKIND_BITMAP) {
        attr->shearX = attr->shearY = attr->boldValue = 0.0f;
    } else {
        if (pfo->flFontType & FO_SIM_ITALIC) attr->shearX += XLTEXT_ITALIC_SHEAR;
        attr->boldValue = (pfo->flFontType & FO_SIM_BOLD) ? XLTEXT_BOLD_VALUE : 0.0f;
    }
    return 0;
}

// ---------------------------------------------------------------- writing

int xltext_Show(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, const GLYPHPOS* pgp, const WORD* codes,
                const XLCharAttr* attr, const WCHAR*) {
    if (!pdev || !pfo || !pstro || !pgp || !codes || !attr || count == 0) return -1;
    SHORT* x = (SHORT*)GlobalAlloc(GPTR, (SIZE_T)count * sizeof(SHORT));
    SHORT* y = (SHORT*)GlobalAlloc(GPTR, (SIZE_T)count * sizeof(SHORT));
    int r = -1;
    if (x && y) {
        BOOL xFlag = FALSE, yFlag = FALSE;
        if (count == 1) {
            xFlag = TRUE;
        } else if (pstro->ulCharInc != 0) {
            const LONGLONG inc = (pstro->flAccel & SO_REVERSED) ? -(LONGLONG)pstro->ulCharInc : pstro->ulCharInc;
            SHORT* spacing = (pstro->flAccel & SO_HORIZONTAL) ? x : y;
            for (ULONG i = 0; i + 1 < count; ++i) spacing[i] = Clamp16(inc);
            (spacing == x ? xFlag : yFlag) = TRUE;
        } else {
            for (ULONG i = 0; i + 1 < count; ++i) {
                x[i] = Clamp16((LONGLONG)pgp[i + 1].ptl.x - pgp[i].ptl.x);
                y[i] = Clamp16((LONGLONG)pgp[i + 1].ptl.y - pgp[i].ptl.y);
                if (pgp[i + 1].ptl.x != pgp[0].ptl.x) xFlag = TRUE;
                if (pgp[i + 1].ptl.y != pgp[0].ptl.y) yFlag = TRUE;
            }
        }
        const BYTE subMode = attr->subMode;
        const size_t nameLength = strnlen(attr->fontName, sizeof attr->fontName);
        const bool ok = xl_SetCharBoldValue(pdev, attr->boldValue) == XL_OK &&
                        xl_SetCharShear(pdev, attr->shearX, attr->shearY) == XL_OK &&
                        xl_SetCharScale(pdev, attr->scaleX, attr->scaleY) == XL_OK &&
                        xl_SetCharSubMode(pdev, 1, &subMode) == XL_OK &&
                        xl_SetCharAttributes(pdev, attr->writingMode) == XL_OK &&
                        xl_SetFont(pdev, (DWORD)nameLength, (const BYTE*)attr->fontName, attr->charSize,
                                   attr->symbolSet) == XL_OK &&
                        xl_setcursor(pdev, pgp[0].ptl.x, pgp[0].ptl.y) == XL_OK &&
                        xl_SetCharAngle(pdev, attr->angle) == XL_OK &&
                        xl_Text(pdev, count, codes, xFlag, x, yFlag, y) == XL_OK;
        r = ok ? 0 : -1;
    }
    if (x) GlobalFree(x);
    if (y) GlobalFree(y);
    return r;
}

BOOL xltext_SetStringColor(PDEV* pdev, BRUSHOBJ* pboFore, BYTE colorKind, MIX mix, BOOL stampPass) {
    if (!pdev || !pboFore) return FALSE;
    if (xl_setrop(pdev, (BYTE)MixToRop4(mix)) != XL_OK) return FALSE;
    BYTE color[3];
    SolidColor(pboFore, color);
    const bool stamp = jobCtrl_isStampDrawMode(pdev) != 0;
    if (stamp && ColorJudge_JudgeObjectColor(pdev->colorJudge, &pdev->pageCtrl.fewColor, pdev, color, 1, 1, nullptr,
                                             0, COLORJUDGE_FORMAT_RGB, 24, 0) != 0)
        return FALSE;
    if (xl_setpainttxmode(pdev, 0) != XL_OK || xl_setsourcetxmode(pdev, 0) != XL_OK) return FALSE;
    const BOOL set = stamp && jobCtrl_isStampTransparency(pdev)
                         ? XlSetTransparentStampPattern(pdev, colorKind, color, stampPass)
                         : XlSetSolidColor(pdev, color, colorKind, 1);
    if (!set) return FALSE;
    return xl_setfillmode(pdev, kFillEvenOdd) == XL_OK;
}

BOOL xltext_DrawGlyphs(PDEV* pdev, BRUSHOBJ* pboFore, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
                       const WCHAR* text, MIX mix, BOOL stampPass) {
    if (count == 0) return TRUE;
    if (!text || !pgp || !pdev || !pfo || !pstro) return FALSE;
    if (!xltext_SetStringColor(pdev, pboFore, kColorKindBrush, mix, stampPass)) return FALSE;
    WORD* glyphs = (WORD*)GlobalAlloc(GPTR, (SIZE_T)count * sizeof(WORD));
    if (!glyphs) return FALSE;
    xltext_CreateXLText(glyphs, text, count);
    BOOL ok = FALSE;
    XLFontKind kind = XLFONTKIND_TRUETYPE;
    WORD index = XLTEXT_NO_DEVFONT;
    XLCharAttr attr = {};
    TTTableInfo tables = {};
    do {
        if (xltext_SelectFont(pdev, pfo, pstro, &kind, &index) != 0) break;
        if (kind == XLFONTKIND_DEVICE && xltext_ChangeUnicode(pdev, pfo, count, &kind, glyphs, index) != 0) break;
        if (xltext_CreateFontGS(pdev, pfo, pstro, &kind, index, &attr, &tables) != 0) break;
        if (kind != XLFONTKIND_DEVICE) {
            for (ULONG i = 0; i < count; ++i) glyphs[i] = (WORD)pgp[i].hg;
            // A face whose glyphs cannot all be read (outlines outside the
            // file, components that never end) goes as bitmaps.
            if (kind == XLFONTKIND_TRUETYPE && xltext_CheckGlyphs(&tables, glyphs, count) != 0) {
                kind = XLFONTKIND_BITMAP;
                if (xltext_CreateFontGS(pdev, pfo, pstro, &kind, index, &attr, &tables) != 0) break;
            }
            if (xltext_SendFontHeader(pdev, pfo, pstro, count, kind, &attr, &tables) != 0) break;
            if (xltext_SendChar(pdev, pfo, pstro, count, pgp, kind, &attr, &tables, glyphs, text) != 0) break;
        }
        ok = xltext_Show(pdev, pfo, pstro, count, pgp, glyphs, &attr, text) == 0;
    } while (false);
    GlobalFree(glyphs);
    return ok;
}

BOOL xltext_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, const GRAPH_JOBCALLS* job) {
    if (!pso || !pstro || !pfo || !pboFore || !job || !job->informStartDDI) return BadArguments();
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev) return BadArguments();
    if (pdev->ddiState & DDI_JOB_FAILED) return FALSE;
    if (Image_OutputZafImage(pdev, 1) != 0) return FALSE;
    if (job->informStartDDI(pdev) != 0) return FALSE;
    if (!jobCtrl_isPhysicalStampMode(pdev)) {
        CLIPOBJ* clip = jobCtrl_isStampDrawMode(pdev) ? nullptr : pco;
        // No drawing bounds: the opaque box, the extra rectangles and glyphs
        // reaching past their cells may all lie outside the background, so
        // a rectangular clip is always honoured.
        if (!Graph_bDoClipObj(pdev, clip, nullptr)) return FALSE;
    }
    if (prclOpaque) {
        if (!SetRectAttributes(pdev, pboOpaque, pptlOrg, mix) || !WriteRect(pdev, *prclOpaque)) return FALSE;
    }
    const WCHAR* text = pstro->pwszOrg;
    if (pstro->pgp) {
        if (!DrawRun(pdev, pboFore, pstro->cGlyphs, pstro->pgp, pfo, pstro, text, mix)) return FALSE;
    } else {
        STROBJ_vEnumStart(pstro);
        ULONG done = 0;
        BOOL more;
        do {
            ULONG count = 0;
            GLYPHPOS* pgp = nullptr;
            more = STROBJ_bEnum(pstro, &count, &pgp);
            if (count == 0) break;
            // The text holds one character per glyph: a run past its end
            // has no characters to print.
            if (!text || count > pstro->cGlyphs - done) return FALSE;
            if (!DrawRun(pdev, pboFore, count, pgp, pfo, pstro, text + done, mix)) return FALSE;
            done += count;
        } while (more);
    }
    if (prclExtra) {
        if (!SetRectAttributes(pdev, pboFore, pptlOrg, mix)) return FALSE;
        for (const RECTL* r = prclExtra; !ZeroRect(*r); ++r)
            if (!WriteRect(pdev, *r)) return FALSE;
    }
    return TRUE;
}
