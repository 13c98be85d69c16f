// TranslateCharsetInfo: one table linking each character set to its ANSI
// code page and to its bit in a font signature's code-page words, as Windows
// numbers them. No TCI_SRCLOCALE, no OEM or symbol sets.
#include "internal/plat.h"

namespace {

struct CharsetRow {
    UINT charset;
    UINT codePage;
    int csbBit; // bit of fsCsb[0]
};

static constexpr CharsetRow kCharsets[] = {
    // Single-byte sets: bits 0-8.
    {ANSI_CHARSET, 1252, 0},
    {EASTEUROPE_CHARSET, 1250, 1},
    {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},
    {TURKISH_CHARSET, 1254, 4},
    {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},
    {BALTIC_CHARSET, 1257, 7},
    {VIETNAMESE_CHARSET, 1258, 8},
    // Thai and the East Asian sets: bits 16-21 (9-15 are reserved).
    {THAI_CHARSET, 874, 16},
    {SHIFTJIS_CHARSET, 932, 17},
    {GB2312_CHARSET, 936, 18},
    {HANGUL_CHARSET, 949, 19},
    {CHINESEBIG5_CHARSET, 950, 20},
    {JOHAB_CHARSET, 1361, 21},
};

const CharsetRow* Lookup(DWORD* lpSrc, DWORD dwFlags) {
    for (const CharsetRow& r : kCharsets) {
        switch (dwFlags) {
        case TCI_SRCCHARSET:
            if (r.charset == (UINT)(ULONG_PTR)lpSrc) return &r;
            break;
        case TCI_SRCCODEPAGE:
            if (r.codePage == (UINT)(ULONG_PTR)lpSrc) return &r;
            break;
        case TCI_SRCFONTSIG: // the lowest bit set in the first code-page word that we know
            if (lpSrc[0] & (1u << r.csbBit)) return &r;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

WINBASEAPI BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
    PLAT_FAULT_POINT(FALSE);
    // lpSrc is a value for the first two sources (ANSI_CHARSET is 0), an address for the third.
    if (!lpCs || (dwFlags == TCI_SRCFONTSIG && !lpSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const CharsetRow* r = Lookup(lpSrc, dwFlags);
    if (!r) return FALSE;
    *lpCs = CHARSETINFO{};
    lpCs->ciCharset = r->charset;
    lpCs->ciACP = r->codePage;
    lpCs->fs.fsCsb[0] = 1u << r->csbBit;
    return TRUE;
}
