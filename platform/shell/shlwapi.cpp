// The light string helpers of shlwapi: searching and comparing wide strings
// and reading a decimal number. Comparisons use the stand-in's word order
// (plat::CompareWordOrder) and case folding, as lstrcmpW and lstrcmpiW do.
// No locale-specific sorting.
#include "internal/plat.h"
#include "kernel/text_internal.h"

namespace {

// The first n characters of s, stopping at its NUL; all of it when n < 0.
std::u16string_view Prefix(LPCWSTR s, int n) {
    size_t len = 0;
    while ((n < 0 || len < (size_t)n) && s[len]) ++len;
    return std::u16string_view(s, len);
}

LPWSTR Find(LPCWSTR first, LPCWSTR srch, bool noCase) {
    if (!first || !srch || !*srch) return NULL; // an empty pattern finds nothing
    size_t m = plat::WLen(srch);
    for (LPCWSTR p = first; *p; ++p) {
        size_t k = 0;
        while (k < m && p[k] && (noCase ? plat::FoldUpper(p[k]) == plat::FoldUpper(srch[k]) : p[k] == srch[k])) ++k;
        if (k == m) return (LPWSTR)p;
    }
    return NULL;
}

int CompareN(LPCWSTR a, LPCWSTR b, int n, bool noCase) {
    if (!a || !b) return (!a && !b) ? 0 : (!a ? -1 : 1);
    std::u16string_view x = Prefix(a, n), y = Prefix(b, n);
    return noCase ? plat::CompareNoCase(x, y) : plat::CompareWordOrder(x, y);
}

} // namespace

// Searching for the NUL finds nothing, as in Windows.
WINBASEAPI LPWSTR WINAPI StrChrW(LPCWSTR lpStart, WCHAR wMatch) {
    PLAT_FAULT_POINT(NULL);
    if (!lpStart) return NULL;
    for (LPCWSTR p = lpStart; *p; ++p)
        if (*p == wMatch) return (LPWSTR)p;
    return NULL;
}

// The last match before lpEnd (the whole string when lpEnd is NULL).
WINBASEAPI LPWSTR WINAPI StrRChrW(LPCWSTR lpStart, LPCWSTR lpEnd, WCHAR wMatch) {
    PLAT_FAULT_POINT(NULL);
    if (!lpStart) return NULL;
    LPCWSTR found = NULL;
    for (LPCWSTR p = lpStart; *p && (!lpEnd || p < lpEnd); ++p)
        if (*p == wMatch) found = p;
    return (LPWSTR)found;
}

WINBASEAPI LPWSTR WINAPI StrStrW(LPCWSTR lpFirst, LPCWSTR lpSrch) {
    PLAT_FAULT_POINT(NULL);
    return Find(lpFirst, lpSrch, false);
}

WINBASEAPI LPWSTR WINAPI StrStrIW(LPCWSTR lpFirst, LPCWSTR lpSrch) {
    PLAT_FAULT_POINT(NULL);
    return Find(lpFirst, lpSrch, true);
}

// At most nChar characters of each, never past a NUL; a negative count
// compares the whole strings. -1, 0 or 1.
WINBASEAPI int WINAPI StrCmpNW(LPCWSTR lpStr1, LPCWSTR lpStr2, int nChar) {
    PLAT_FAULT_POINT(0);
    return CompareN(lpStr1, lpStr2, nChar, false);
}

WINBASEAPI int WINAPI StrCmpNIW(LPCWSTR lpStr1, LPCWSTR lpStr2, int nChar) {
    PLAT_FAULT_POINT(0);
    return CompareN(lpStr1, lpStr2, nChar, true);
}

// An optional '-' and decimal digits, read up to the first other character;
// no leading white space or '+'. The value wraps at 32 bits, as in Windows.
WINBASEAPI int WINAPI StrToIntW(LPCWSTR lpSrc) {
    PLAT_FAULT_POINT(0);
    if (!lpSrc) return 0;
    bool negative = *lpSrc == '-';
    if (negative) ++lpSrc;
    uint32_t v = 0;
    for (; *lpSrc >= '0' && *lpSrc <= '9'; ++lpSrc) v = v * 10u + (uint32_t)(*lpSrc - '0');
    return (int)(negative ? 0u - v : v);
}
