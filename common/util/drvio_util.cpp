// File deletion and temporary file names.
#include "drvio_util.h"

BOOL drvio_file_delete(LPCWSTR path) { return DeleteFileW(path); }

namespace {

// The folder of the temporary files drvio_tmpFileName_makeEx tries, in its order.
DWORD TemporaryFolder(int where, LPWSTR dir, DWORD chars) {
    switch (where) {
    case 0: return GetTempPathW(chars, dir);
    case 1: return GetWindowsDirectoryW(dir, chars);
    case 2: return GetSystemDirectoryW(dir, chars);
    default: return GetCurrentDirectoryW(chars, dir);
    }
}

WCHAR Folded(WCHAR c) { return c >= u'a' && c <= u'z' ? (WCHAR)(c - u'a' + u'A') : c; }

// The first n characters of a and b are the same, ASCII letters' case ignored.
bool SameText(LPCWSTR a, LPCWSTR b, int n) {
    for (int i = 0; i < n; ++i)
        if (Folded(a[i]) != Folded(b[i]) || !a[i]) return false;
    return true;
}

bool IsHexDigit(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

} // namespace

int drvio_file_isTemporary(LPCWSTR path, LPCWSTR prefix) {
    if (!path || !prefix) return 0;
    int length = lstrlenW(path);
    int slash = length - 1;
    while (slash >= 0 && path[slash] != u'\\' && path[slash] != u'/') --slash;
    if (slash <= 0) return 0;
    // The name: the prefix (at most three characters), hexadecimal digits, ".TMP".
    LPCWSTR name = path + slash + 1;
    int pre = 0;
    while (pre < 3 && prefix[pre]) ++pre;
    if (!SameText(name, prefix, pre)) return 0;
    int digits = 0;
    while (IsHexDigit(name[pre + digits])) ++digits;
    if (digits < 1 || digits > 4 || lstrlenW(name + pre + digits) != 4 || !SameText(name + pre + digits, u".TMP", 4))
        return 0;
    // The folder: one of those temporary names are made in.
    WCHAR dir[MAX_PATH + 1];
    for (int where = 0; where < 4; ++where) {
        DWORD len = TemporaryFolder(where, dir, MAX_PATH + 1);
        if (len == 0 || len > MAX_PATH) continue;
        while (len > 0 && (dir[len - 1] == u'\\' || dir[len - 1] == u'/')) dir[--len] = 0;
        if ((int)len == slash && SameText(path, dir, slash)) return 1;
    }
    return 0;
}

int drvio_tmpFileName_makeEx(LPWSTR buffer, LPCWSTR prefix) {
    if (!buffer) return 0;
    const WCHAR* pre = prefix ? prefix : u"VQP";
    WCHAR dir[MAX_PATH + 1];
    for (int where = 0; where < 4; ++where) {
        DWORD len = 0;
        len = TemporaryFolder(where, dir, MAX_PATH + 1);
        if (len == 0 || len > MAX_PATH) continue;
        if (GetTempFileNameW(dir, pre, 0, buffer) != 0) return 1;
    }
    buffer[0] = 0;
    return 0;
}
