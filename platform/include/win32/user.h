// User-interface services of the stand-in. For now the string formatting and
// character helpers of user32; windows, dialogs and messages come later.
#pragma once

#include "win32/types.h"

#include <cstdarg>

// Formats into a buffer of at most 1,024 characters (the NUL included) and
// returns the characters written without the NUL. Conversions: %s (wide
// string), %S (8-bit string), %c, %C, %d, %i, %u, %x, %X, %%, with the
// flags '-', '0' and '#', a width, a precision for strings, and the size
// prefixes 'l' and 'h'. A NULL %s prints "(null)".
WINBASEAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
WINBASEAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
WINBASEAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

WINBASEAPI LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
WINBASEAPI LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
WINBASEAPI DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
WINBASEAPI LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
WINBASEAPI LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
WINBASEAPI BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);
