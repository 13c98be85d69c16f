// kernel32's string functions (lstrlen, lstrcpy, lstrcpyn, lstrcat, lstrcmp,
// lstrcmpi). A NULL argument never faults, as Windows catches the fault
// itself: lengths are 0, copies return NULL. The ordering is the simple one
// of CompareWordOrder, not the full locale sort tables of Windows.
#include "internal/plat.h"
#include "kernel/text_internal.h"

#include <cstring>

namespace plat {

int CompareWordOrder(std::u16string_view a, std::u16string_view b) {
    int r = CompareNoCase(a, b);
    if (r != 0) return r;
    // Equal but for case: the lower-case letter sorts first ("a" < "A").
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return FoldUpper(a[i]) != a[i] ? -1 : 1;
    return 0;
}

} // namespace plat

namespace {

// NULL sorts before every string, and equals NULL.
int CompareNulls(const void* a, const void* b) {
    if (!a && !b) return 0;
    return !a ? -1 : 1;
}

} // namespace

WINBASEAPI int WINAPI lstrlenW(LPCWSTR lpString) {
    PLAT_FAULT_POINT(0);
    return (int)plat::WLen(lpString);
}

WINBASEAPI int WINAPI lstrlenA(LPCSTR lpString) {
    PLAT_FAULT_POINT(0);
    return lpString ? (int)strlen(lpString) : 0;
}

WINBASEAPI LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
    PLAT_FAULT_POINT(NULL);
    if (!lpString1 || !lpString2) return NULL;
    memmove(lpString1, lpString2, (plat::WLen(lpString2) + 1) * sizeof(WCHAR));
    return lpString1;
}

WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    PLAT_FAULT_POINT(NULL);
    if (!lpString1 || !lpString2) return NULL;
    memmove(lpString1, lpString2, strlen(lpString2) + 1);
    return lpString1;
}

namespace {
// iMaxLength <= 0 writes nothing: there is no room even for the NUL.
template <class C> C* CopyBounded(C* to, const C* from, int iMaxLength) {
    if (!to || !from) return NULL;
    if (iMaxLength <= 0) return to;
    int i = 0;
    for (; i < iMaxLength - 1 && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
    return to;
}
} // namespace

WINBASEAPI LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    PLAT_FAULT_POINT(NULL);
    return CopyBounded(lpString1, lpString2, iMaxLength);
}

// Counts bytes, as Windows does: a double-byte character may be cut.
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    PLAT_FAULT_POINT(NULL);
    return CopyBounded(lpString1, lpString2, iMaxLength);
}

WINBASEAPI LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
    PLAT_FAULT_POINT(NULL);
    if (!lpString1 || !lpString2) return NULL;
    memmove(lpString1 + plat::WLen(lpString1), lpString2, (plat::WLen(lpString2) + 1) * sizeof(WCHAR));
    return lpString1;
}

WINBASEAPI int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    PLAT_FAULT_POINT(0);
    if (!lpString1 || !lpString2) return CompareNulls(lpString1, lpString2);
    return plat::CompareWordOrder(lpString1, lpString2);
}

WINBASEAPI int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    PLAT_FAULT_POINT(0);
    if (!lpString1 || !lpString2) return CompareNulls(lpString1, lpString2);
    return plat::CompareNoCase(lpString1, lpString2);
}

WINBASEAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    PLAT_FAULT_POINT(0);
    if (!lpString1 || !lpString2) return CompareNulls(lpString1, lpString2);
    return plat::CompareWordOrder(plat::AnsiToWide(lpString1), plat::AnsiToWide(lpString2));
}

WINBASEAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    PLAT_FAULT_POINT(0);
    if (!lpString1 || !lpString2) return CompareNulls(lpString1, lpString2);
    return plat::CompareNoCase(plat::AnsiToWide(lpString1), plat::AnsiToWide(lpString2));
}
