// Memory and string routines of the rendering library, and the directory of
// the printer's driver files and the paths of its libraries.
#pragma once

#include "win32.h"

// A new zeroed global block of newSize bytes holding the first
// min(oldSize, newSize) bytes of block; the old block is freed. NULL (and the
// old block kept) when there is no memory.
void* MEMREALLOC(void* block, DWORD oldSize, DWORD newSize);

// Converts an ANSI text (active code page) into wbuf of count characters, NUL
// at count - 1 at the latest; count <= 0 means the text's length + 1. A
// double-byte character is never split. Returns wbuf.
LPWSTR CopyStr2Unicode(LPWSTR wbuf, LPCSTR text, int count);
// MultiByteToWideChar with the active ANSI code page into wbuf of
// wbufBytes bytes; returns the bytes written (also in *written when given).
int MyMultiByteToUnicode(LPWSTR wbuf, int wbufBytes, int* written, LPCSTR text, int textBytes);
// Copies at most count - 1 characters, terminates, and fills the rest of the
// count characters with zeros.
LPWSTR CopyStringW(LPWSTR dst, LPCWSTR src, int count);

// The folder of the printer driver's files: pDriverPath of the driver's
// level-2 record up to and including the last backslash before the first
// ".DLL" (without case). A new global block the caller frees; NULL when none.
LPWSTR MyGetDriverDirectory(HANDLE hPrinter);
// The driver directory followed by the file name of library kind `index`
// (DDD_DLL_*) of the printer's device description. A new global block the
// caller frees; NULL on any failure (no directory, no description, no such
// name, no memory).
LPWSTR MakeDllFullPath(HANDLE hPrinter, int index);
