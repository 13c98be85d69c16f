// Code-page conversions of both driver libraries.
#include "cp_convert.h"

#include <cstring>

UINT GetValidCodePage(UINT cp) {
    CPINFO info;
    if (cp != 0 && GetCPInfo(cp, &info)) return cp;
    return GetACP();
}

namespace {
// Bytes of the next character of text at i (1 or 2), counting a lead byte
// with its follower unless that is the terminator.
int CharBytes(UINT cp, LPCSTR text, int i) {
    return (IsDBCSLeadByteEx(cp, (BYTE)text[i]) && text[i + 1] != 0) ? 2 : 1;
}

// Bytes the character c takes in code page cp.
int WideCharBytes(UINT cp, WCHAR c) {
    char out[8];
    int n = WideCharToMultiByte(cp, 0, &c, 1, out, sizeof out, nullptr, nullptr);
    return n > 1 ? n : 1; // the real count: a code page may take more than two bytes
}
} // namespace

int CopyStr2WideChar(UINT cp, LPWSTR wbuf, LPCSTR text, int capacity) {
    if (!text) {
        if (wbuf && capacity > 0) wbuf[0] = 0;
        return 0;
    }
    cp = GetValidCodePage(cp);
    int chars = 0, bytes = 0, copyBytes = 0;
    while (text[bytes]) {
        bytes += CharBytes(cp, text, bytes);
        ++chars;
        if (chars <= capacity - 1) {
            copyBytes = bytes;
        }
    }
    if (capacity > 0 && wbuf) {
        int got = 0;
        if (copyBytes) {
            // Bytes that are not a valid pair map to more than one character
            // each; convert aside when the result would not fit.
            int need = MultiByteToWideChar(cp, 0, text, copyBytes, nullptr, 0);
            if (need > 0 && need <= capacity - 1) {
                got = MultiByteToWideChar(cp, 0, text, copyBytes, wbuf, capacity - 1);
            } else if (need > 0) {
                LPWSTR aside = (LPWSTR)GlobalAlloc(GPTR, (SIZE_T)need * sizeof(WCHAR));
                if (aside && MultiByteToWideChar(cp, 0, text, copyBytes, aside, need) == need) {
                    got = capacity - 1;
                    memcpy(wbuf, aside, (size_t)got * sizeof(WCHAR));
                }
                if (aside) GlobalFree(aside);
            }
        }
        wbuf[got > 0 ? got : 0] = 0;
    }
    return chars;
}

int copyWideCharStr2MultiByteStr(UINT cp, LPCWSTR wtext, LPSTR buf, int size) {
    if (!wtext || size < 0 || (size > 0 && !buf)) return 0;
    cp = GetValidCodePage(cp);
    int len = lstrlenW(wtext);
    if (size == 0) {
        int need = 0;
        for (int i = 0; i < len; ++i) need += WideCharBytes(cp, wtext[i]);
        return need + 1;
    }
    // Whole characters that fit in size - 1 bytes.
    int chars = 0, bytes = 0;
    while (chars < len) {
        int b = WideCharBytes(cp, wtext[chars]);
        if (bytes + b > size - 1) break;
        bytes += b;
        ++chars;
    }
    int got = chars ? WideCharToMultiByte(cp, 0, wtext, chars, buf, size - 1, nullptr, nullptr) : 0;
    if (got < 0) got = 0;
    buf[got] = 0;
    return got;
}

LPSTR allocAndCopyWC2MB(UINT cp, LPCWSTR wtext) {
    if (!wtext) return nullptr;
    int size = copyWideCharStr2MultiByteStr(cp, wtext, nullptr, 0);
    if (size <= 0) return nullptr;
    LPSTR out = (LPSTR)GlobalAlloc(GPTR, size + 1);
    if (!out) return nullptr;
    copyWideCharStr2MultiByteStr(cp, wtext, out, size + 1);
    return out;
}

LPWSTR allocAndCopyMB2WC(UINT cp, LPCSTR text, int* chars) {
    if (!text) return nullptr;
    int n = CopyStr2WideChar(cp, nullptr, text, 0);
    LPWSTR out = (LPWSTR)GlobalAlloc(GPTR, (SIZE_T)(2 * n + 2));
    if (!out) return nullptr;
    CopyStr2WideChar(cp, out, text, n + 1);
    if (chars) *chars = n;
    return out;
}
