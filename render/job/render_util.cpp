// Memory and string routines of the rendering library.
#include "render_util.h"

#include "cddd_handle.h"
#include "prn_info.h"

#include <cstring>

// Wraps GlobalAlloc blocks, text conversion and driver paths for the rest of the library.
// CopyStr2Unicode measures its input in whole characters and leaves the conversion to
// MyMultiByteToUnicode, whose sizes and result are in bytes. MakeDllFullPath builds on
// MyGetDriverDirectory, which cuts the folder out with CopyStringW. Blocks come from GlobalAlloc
// with GPTR, so they start zeroed and are released with GlobalFree.
void* MEMREALLOC(void* block, DWORD oldSize, DWORD newSize) {
    void* fresh = GlobalAlloc(GPTR, newSize);
    if (!fresh) return nullptr;
    if (block) {
        memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
        GlobalFree(block);
    }
    return fresh;
}

int MyMultiByteToUnicode(LPWSTR wbuf, int wbufBytes, int* written, LPCSTR text, int textBytes) {
    int chars = MultiByteToWideChar(GetACP(), 0, text, textBytes, wbuf, wbufBytes / (int)sizeof(WCHAR));
    int bytes = chars * (int)sizeof(WCHAR);
    if (written) *written = bytes;
    return bytes;
}

LPWSTR CopyStr2Unicode(LPWSTR wbuf, LPCSTR text, int count) {
    if (!wbuf || !text) return wbuf;
    int len = (int)strlen(text);
    if (count <= 0) count = len + 1;
    // Take whole characters only, at most count - 1 of them.
    int bytes = 0, chars = 0;
    // With count 4 and a text of "A", one double-byte character, "B" and "C", the loop stops at 4
    // bytes and 3 characters, which leaves wbuf[3] for the NUL.
    while (bytes < len && chars < count - 1) {
        // A lead byte that ends the text counts as one byte, so the step never passes the
        // terminator.
        int step = (IsDBCSLeadByte((BYTE)text[bytes]) && bytes + 1 < len) ? 2 : 1;
        bytes += step;
        ++chars;
    }
    // A count of 1 takes no bytes and must skip the call: MultiByteToWideChar given a destination
    // size of 0 only reports the length needed.
    int got = bytes ? MyMultiByteToUnicode(wbuf, (count - 1) * (int)sizeof(WCHAR), nullptr, text, bytes) : 0;
    wbuf[got / (int)sizeof(WCHAR)] = 0;
    wbuf[count - 1] = 0;
    return wbuf;
}

LPWSTR CopyStringW(LPWSTR dst, LPCWSTR src, int count) {
    if (!dst || count <= 0) return dst;
    int i = 0;
    if (src)
        for (; i < count - 1 && src[i]; ++i) dst[i] = src[i];
    for (; i < count; ++i) dst[i] = 0;
    return dst;
}

LPWSTR MyGetDriverDirectory(HANDLE hPrinter) {
    auto* info = static_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, 2));
    if (!info) return nullptr;
    const WCHAR* path = info->pDriverPath;
    const WCHAR* dll = path ? StrStrIW(path, u".DLL") : nullptr;
    // For "C:\D\X.DLL" the last backslash before the match is at 4, so 6 characters are allocated
    // and CopyStringW copies the 5 of "C:\D\" plus the NUL.
    int last = -1;
    for (int i = 0; dll && path + i < dll; ++i)
        if (path[i] == u'\\') last = i;
    LPWSTR result = nullptr;
    if (last >= 0) {
        result = (LPWSTR)GlobalAlloc(GPTR, (last + 2) * sizeof(WCHAR));
        if (result) CopyStringW(result, path, last + 2);
    }
    // path is taken from info, so info is freed only after the copy.
    GlobalFree(info);
    return result;
}

LPWSTR MakeDllFullPath(HANDLE hPrinter, int index) {
    LPWSTR directory = MyGetDriverDirectory(hPrinter);
    if (!directory) return nullptr;
    LPWSTR result = nullptr;
    if (LPWSTR name = cdddGetDllName(hPrinter, index)) {
        // The directory already ends in a backslash, so the two lengths and one NUL are enough.
        result = (LPWSTR)GlobalAlloc(GPTR, (lstrlenW(directory) + lstrlenW(name) + 1) * sizeof(WCHAR));
        if (result) {
            lstrcpyW(result, directory);
            lstrcatW(result, name);
        }
        GlobalFree(name);
    }
    GlobalFree(directory);
    return result;
}
