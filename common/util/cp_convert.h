// Conversions between UTF-16 and the 8-bit texts of a code page, for
// double-byte code pages: a character counts once whether it takes one byte
// or two, and a double-byte character is never split.
// Code page 0 is the active ANSI code page; allocated results are zeroed
// global blocks the caller frees with GlobalFree.
#pragma once

#include "win32.h"

// cp when the system knows it and it is not 0, else GetACP().
UINT GetValidCodePage(UINT cp);
// The number of characters of the NUL-terminated text. With capacity > 0 the
// text is also converted into wbuf: at most capacity - 1 characters, always
// NUL-terminated within capacity. The result is the text's count even when the
// copy was cut short (compare it with capacity - 1 to tell).
int CopyStr2WideChar(UINT cp, LPWSTR wbuf, LPCSTR text, int capacity);
// size 0: the bytes the text needs + 1 (for the NUL), nothing written.
// size < 0, or size > 0 with a NULL buffer: 0. Otherwise the text is
// converted, whole characters only within size - 1 bytes, NUL after them;
// returns the bytes written without the NUL.
int copyWideCharStr2MultiByteStr(UINT cp, LPCWSTR wtext, LPSTR buf, int size);
// A new 8-bit copy, or NULL.
LPSTR allocAndCopyWC2MB(UINT cp, LPCWSTR wtext);
// A new wide copy with its character count in *chars, or NULL.
LPWSTR allocAndCopyMB2WC(UINT cp, LPCSTR text, int* chars);
