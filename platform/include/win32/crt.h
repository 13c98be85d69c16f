// The few C-runtime wide-string routines the driver uses, on 16-bit WCHAR
// (the host's wchar_t is 32 bits, so its wcs* functions do not apply).
#pragma once

#include "win32/types.h"

// Leading white space, an optional sign, decimal digits; 0 when none.
// Values beyond the range of int saturate.
WINBASEAPI int _wtoi(const WCHAR* str);
WINBASEAPI long _wtol(const WCHAR* str);
// Radix 2 to 36; returns buffer.
WINBASEAPI WCHAR* _itow(int value, WCHAR* buffer, int radix);
WINBASEAPI WCHAR* _ultow(unsigned long value, WCHAR* buffer, int radix);
