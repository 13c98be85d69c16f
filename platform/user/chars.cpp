// user32's character helpers: case conversion of strings and single
// characters with the stand-in's one folding rule (plat::FoldUpper/FoldLower),
// stepping through wide strings, and the letter-or-digit test. Not the full
// Unicode character tables: the letter ranges below cover the scripts the
// driver's languages use.
#include "internal/plat.h"

namespace {

// A pointer whose high bits are all zero carries one character in its low word.
bool IsSingleChar(LPCWSTR p) { return ((ULONG_PTR)p >> 16) == 0; }

struct CharRange {
    WCHAR first, last; // inclusive
};

// Letters and digits beyond what the case folding already tells apart.
static constexpr CharRange kAlphaNumeric[] = {
    {0x0030, 0x0039}, // ASCII digits
    {0x00AA, 0x00AA}, // feminine ordinal
    {0x00B5, 0x00B5}, // micro sign
    {0x00BA, 0x00BA}, // masculine ordinal
    {0x00DF, 0x00DF}, // sharp s
    {0x0100, 0x024F}, // Latin Extended-A and -B
    {0x0386, 0x0386}, // Greek letters
    {0x0388, 0x03CE},
    {0x0400, 0x0481}, // Cyrillic letters
    {0x048A, 0x052F},
    {0x05D0, 0x05EA}, // Hebrew letters
    {0x0620, 0x064A}, // Arabic letters
    {0x0660, 0x0669}, // Arabic-Indic digits
    {0x0E01, 0x0E30}, // Thai consonants and vowels
    {0x0E50, 0x0E59}, // Thai digits
    {0x3041, 0x3096}, // Hiragana
    {0x30A1, 0x30FA}, // Katakana
    {0x30FC, 0x30FE}, // prolonged sound mark, iteration marks
    {0x3400, 0x4DBF}, // CJK extension A
    {0x4E00, 0x9FFF}, // CJK ideographs
    {0xAC00, 0xD7A3}, // Hangul syllables
    {0xF900, 0xFAFF}, // CJK compatibility ideographs
    {0xFF10, 0xFF19}, // full-width digits
    {0xFF66, 0xFF9F}, // half-width Katakana
};

} // namespace

WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
    PLAT_FAULT_POINT(NULL);
    if (IsSingleChar(lpsz)) return (LPWSTR)(ULONG_PTR)plat::FoldUpper((WCHAR)(ULONG_PTR)lpsz);
    for (WCHAR* p = lpsz; *p; ++p) *p = plat::FoldUpper(*p);
    return lpsz;
}

WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
    PLAT_FAULT_POINT(NULL);
    if (IsSingleChar(lpsz)) return (LPWSTR)(ULONG_PTR)plat::FoldLower((WCHAR)(ULONG_PTR)lpsz);
    for (WCHAR* p = lpsz; *p; ++p) *p = plat::FoldLower(*p);
    return lpsz;
}

// Exactly cchLength characters, NULs included, as Windows converts them.
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    PLAT_FAULT_POINT(0);
    if (!lpsz) return 0;
    for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = plat::FoldUpper(lpsz[i]);
    return cchLength;
}

WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    PLAT_FAULT_POINT(0);
    if (!lpsz) return 0;
    for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = plat::FoldLower(lpsz[i]);
    return cchLength;
}

// Stays on the terminating NUL.
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
    PLAT_FAULT_POINT(NULL);
    if (!lpsz) return NULL;
    return (LPWSTR)(*lpsz ? lpsz + 1 : lpsz);
}

// Stays on the start of the string.
WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent) {
    PLAT_FAULT_POINT(NULL);
    if (!lpszStart || !lpszCurrent) return (LPWSTR)lpszCurrent;
    return (LPWSTR)(lpszCurrent > lpszStart ? lpszCurrent - 1 : lpszStart);
}

WINBASEAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) {
    PLAT_FAULT_POINT(FALSE);
    if (plat::FoldUpper(ch) != ch || plat::FoldLower(ch) != ch) return TRUE; // a cased letter
    for (const CharRange& r : kAlphaNumeric)
        if (ch >= r.first && ch <= r.last) return TRUE;
    return FALSE;
}
