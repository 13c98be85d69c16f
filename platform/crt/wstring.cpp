// The C runtime's wide-string number routines on 16-bit WCHAR, with the MS
// runtime's rules: long is 32 bits, conversions from text saturate and set
// errno to ERANGE, digits above 9 are lower-case letters. ASCII digits only.
#include "internal/plat.h"

#include <cerrno>
#include <climits>

namespace {

bool IsSpace(WCHAR c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading white space, an optional sign, decimal digits; saturates at the
// limits of a 32-bit long.
int32_t ParseLong(const WCHAR* s) {
    if (!s) {
        errno = EINVAL;
        return 0;
    }
    while (IsSpace(*s)) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    int64_t v = 0;
    bool overflow = false;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (!overflow) v = v * 10 + (*s - '0');
        if (v > (int64_t)INT32_MAX + 1) overflow = true;
    }
    if (negative) v = -v;
    if (overflow || v > INT32_MAX || v < INT32_MIN) {
        errno = ERANGE;
        return negative ? INT32_MIN : INT32_MAX;
    }
    return (int32_t)v;
}

// Digits of value in radix 2..36, most significant first, into buffer.
WCHAR* FormatUnsigned(uint32_t value, bool negative, WCHAR* buffer, int radix) {
    if (!buffer) {
        errno = EINVAL;
        return NULL;
    }
    if (radix < 2 || radix > 36) {
        errno = EINVAL;
        buffer[0] = 0;
        return buffer;
    }
    WCHAR digits[33];
    int n = 0;
    do {
        unsigned d = value % (unsigned)radix;
        digits[n++] = (WCHAR)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= (unsigned)radix;
    } while (value);
    WCHAR* p = buffer;
    if (negative) *p++ = '-';
    while (n) *p++ = digits[--n];
    *p = 0;
    return buffer;
}

} // namespace

WINBASEAPI int _wtoi(const WCHAR* str) {
    PLAT_FAULT_POINT(0);
    return ParseLong(str);
}

WINBASEAPI long _wtol(const WCHAR* str) {
    PLAT_FAULT_POINT(0);
    return ParseLong(str);
}

// Only radix 10 writes a sign; other radixes show the bits as unsigned.
WINBASEAPI WCHAR* _itow(int value, WCHAR* buffer, int radix) {
    PLAT_FAULT_POINT(NULL);
    bool negative = radix == 10 && value < 0;
    uint32_t magnitude = negative ? (uint32_t)(-(int64_t)value) : (uint32_t)value;
    return FormatUnsigned(magnitude, negative, buffer, radix);
}

// unsigned long is 32 bits on Windows: the host's wider value is cut to it.
WINBASEAPI WCHAR* _ultow(unsigned long value, WCHAR* buffer, int radix) {
    PLAT_FAULT_POINT(NULL);
    return FormatUnsigned((uint32_t)value, false, buffer, radix);
}
