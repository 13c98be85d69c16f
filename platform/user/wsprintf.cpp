// user32's wsprintf family: formatting into a buffer of at most 1,024
// characters (NUL included), silently truncated. One formatter serves the
// wide and the 8-bit versions; the other width of string is converted with
// the active ANSI code page. No floating point, no '*' widths, no 64-bit
// sizes and no '+' or ' ' flags, as Windows has none of them here.
#include "internal/plat.h"
#include "kernel/text_internal.h"

#include <string>

namespace {

constexpr size_t kMaxOutput = 1024; // characters, the NUL included

// Collects at most kMaxOutput - 1 characters.
template <typename C>
struct Output {
    C* buf;
    size_t n = 0;
    bool truncated = false;

    void Put(C c) {
        if (n < kMaxOutput - 1)
            buf[n++] = c;
        else
            truncated = true;
    }
    void Put(const std::basic_string<C>& s) {
        for (C c : s) Put(c);
    }
    void Pad(C c, size_t count) {
        for (size_t i = 0; i < count && !truncated; ++i) Put(c);
    }
};

struct Field {
    bool left = false;    // '-'
    bool zero = false;    // '0'
    bool prefix = false;  // '#': 0x / 0X before hex digits
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    char size = 0; // 'h', 'l' or 0
};

// Strings in the output's own width, from either width of source.
template <typename C>
struct Text;

template <>
struct Text<WCHAR> {
    static std::u16string FromWide(const WCHAR* s, size_t max) {
        size_t n = 0;
        while (n < max && s[n]) ++n;
        return std::u16string(s, n);
    }
    // The precision counts characters: only their bytes are read, so a
    // bounded field needs no terminator.
    static std::u16string FromNarrow(const char* s, size_t max) {
        size_t n = plat::AnsiPrefixBytes(s, max);
        std::u16string w = plat::AnsiToWide(std::string_view(s, n));
        if (w.size() > max) w.resize(max);
        return w;
    }
    static std::u16string Ascii(const char* s) { return plat::ToU16(s); }
};

template <>
struct Text<char> {
    static std::string FromWide(const WCHAR* s, size_t max) {
        size_t n = 0;
        while (n < max && s[n]) ++n;
        return plat::WideToAnsi(std::u16string_view(s, n));
    }
    static std::string FromNarrow(const char* s, size_t max) {
        size_t n = 0;
        while (n < max && s[n]) ++n;
        if (n == max) n = plat::AnsiCharBoundary(s, n); // cut by the precision: keep whole characters
        return std::string(s, n);
    }
    static std::string Ascii(const char* s) { return s; }
};

template <typename C>
void PutPadded(Output<C>& out, const Field& sp, const std::basic_string<C>& s) {
    size_t pad = sp.width > s.size() ? sp.width - s.size() : 0;
    if (!sp.left) out.Pad((C)' ', pad);
    out.Put(s);
    if (sp.left) out.Pad((C)' ', pad);
}

template <typename C>
void PutNumber(Output<C>& out, const Field& sp, char type, va_list& ap) {
    // LONG is 32 bits, so 'l' changes nothing; 'h' keeps the low 16 bits.
    unsigned raw = va_arg(ap, unsigned);
    bool negative = false;
    uint32_t magnitude;
    if (type == 'd' || type == 'i') {
        int32_t v = sp.size == 'h' ? (int32_t)(int16_t)raw : (int32_t)raw;
        negative = v < 0;
        magnitude = negative ? (uint32_t)(-(int64_t)v) : (uint32_t)v;
    } else {
        magnitude = sp.size == 'h' ? (uint16_t)raw : (uint32_t)raw;
    }
    unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
    const char* digitChars = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), digitChars[magnitude % base]);
        magnitude /= base;
    } while (magnitude);
    if (sp.hasPrecision && digits.size() < sp.precision) digits.insert(0, sp.precision - digits.size(), '0');
    std::string head = negative ? "-" : "";
    bool zeroValue = digits.find_first_not_of('0') == std::string::npos;
    if (sp.prefix && base == 16 && !zeroValue) head += type == 'X' ? "0X" : "0x"; // none for 0, as in C
    size_t len = head.size() + digits.size();
    if (sp.zero && !sp.left && !sp.hasPrecision && sp.width > len) // zeros go between the sign and the digits
        digits.insert(0, sp.width - len, '0');
    PutPadded(out, sp, Text<C>::Ascii((head + digits).c_str()));
}

template <typename C>
int Format(C* lpOut, const C* fmt, va_list& ap) {
    constexpr bool kWide = sizeof(C) == sizeof(WCHAR);
    Output<C> out{lpOut};
    const C* f = fmt;
    while (*f) {
        if (*f != '%') {
            out.Put(*f++);
            continue;
        }
        ++f;
        Field sp;
        for (;; ++f) {
            if (*f == '-') sp.left = true;
            else if (*f == '0') sp.zero = true;
            else if (*f == '#') sp.prefix = true;
            else break;
        }
        for (; *f >= '0' && *f <= '9'; ++f) // bounded: the output is at most 1,023 characters anyway
            sp.width = sp.width < kMaxOutput ? sp.width * 10 + (size_t)(*f - '0') : kMaxOutput;
        if (*f == '.') {
            sp.hasPrecision = true;
            for (++f; *f >= '0' && *f <= '9'; ++f)
                sp.precision = sp.precision < kMaxOutput ? sp.precision * 10 + (size_t)(*f - '0') : kMaxOutput;
        }
        if (*f == 'h' || *f == 'l') sp.size = (char)*f++;
        C type = *f;
        if (!type) break;
        ++f;
        switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            PutNumber(out, sp, (char)type, ap);
            break;
        case 'c':
        case 'C': {
            // The lower-case letter is the output's own width; 'h' and 'l' choose.
            bool wideArg = sp.size ? sp.size == 'l' : ((type == 'c') == kWide);
            int v = va_arg(ap, int); // a WCHAR or char promoted to int
            std::basic_string<C> s;
            if (wideArg) {
                WCHAR w[2] = {(WCHAR)v, 0};
                s = w[0] ? Text<C>::FromWide(w, 1) : std::basic_string<C>(1, (C)0);
            } else {
                char b[2] = {(char)v, 0};
                s = b[0] ? Text<C>::FromNarrow(b, 1) : std::basic_string<C>(1, (C)0);
            }
            PutPadded(out, sp, s);
            break;
        }
        case 's':
        case 'S': {
            bool wideArg = sp.size ? sp.size == 'l' : ((type == 's') == kWide);
            size_t max = sp.hasPrecision ? sp.precision : SIZE_MAX;
            const void* p = va_arg(ap, const void*);
            std::basic_string<C> s;
            if (!p)
                s = Text<C>::Ascii("(null)").substr(0, max);
            else if (wideArg)
                s = Text<C>::FromWide((const WCHAR*)p, max);
            else
                s = Text<C>::FromNarrow((const char*)p, max);
            PutPadded(out, sp, s);
            break;
        }
        default: // "%%" and unknown conversions give the character itself
            out.Put(type);
            break;
        }
    }
    if (!kWide && out.truncated) out.n = plat::AnsiCharBoundary((const char*)lpOut, out.n);
    lpOut[out.n] = 0;
    return (int)out.n;
}

// The va_list forms: the caller's list is copied, so it is not used up.
template <class C> int FormatList(C* lpOut, const C* lpFmt, va_list arglist) {
    if (!lpOut || !lpFmt) return 0;
    va_list ap;
    va_copy(ap, arglist);
    int n = Format(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

} // namespace

WINBASEAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    PLAT_FAULT_POINT(0);
    return FormatList(lpOut, lpFmt, arglist);
}

WINBASEAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    PLAT_FAULT_POINT(0);
    va_list ap;
    va_start(ap, lpFmt);
    int n = FormatList(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

WINBASEAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    PLAT_FAULT_POINT(0);
    return FormatList(lpOut, lpFmt, arglist);
}

WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    PLAT_FAULT_POINT(0);
    va_list ap;
    va_start(ap, lpFmt);
    int n = FormatList(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}
