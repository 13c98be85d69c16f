// Code pages: the active ANSI and OEM code pages, code-page information, and
// the conversions between 8-bit text and UTF-16. Windows-1252 and UTF-8 are
// converted by our own code; the OEM code page 437 and the East Asian
// double-byte code pages through the host's iconv, one character at a time
// so that Windows' rules (lead bytes, default characters, counts) stay ours.
// Not done: best-fit mapping, composition (MB_COMPOSITE, WC_COMPOSITECHECK
// are accepted and change nothing), glyph characters, UTF-7, other code pages.
#include "internal/plat.h"
#include "kernel/text_internal.h"

#include <cstring>
#include <iconv.h>
#include <map>
#include <mutex>
#include <utility>

namespace {

enum class Family {
    Windows1252, // our own table
    Iconv,       // the host converter, character by character
    Utf8,        // our own code
};

struct ByteRange {
    BYTE first, last; // inclusive; {0, 0} ends a list
};

struct CodePageDef {
    UINT id;
    Family family;
    const char* iconvName;
    UINT maxCharSize;
    ByteRange lead[2];  // lead bytes of a double-byte character
    ByteRange trail[3]; // bytes that may follow a lead byte
    // What an invalid or unmapped byte sequence decodes to: U+30FB for 932 as
    // Windows gives it, U+FFFD for UTF-8, '?' elsewhere. Single bytes the
    // host's converter leaves out (932's 80, A0 and FD-FF) decode to it too.
    char16_t unicodeDefault;
};

static constexpr CodePageDef kCodePages[] = {
    {1252, Family::Windows1252, nullptr, 1, {}, {}, u'?'},
    {437, Family::Iconv, "CP437", 1, {}, {}, u'?'},
    // Shift-JIS: lead 81-9F and E0-FC; trail 40-7E and 80-FC.
    {932, Family::Iconv, "CP932", 2, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}}, u'\x30FB'},
    // GBK: trail 40-7E and 80-FE.
    {936, Family::Iconv, "CP936", 2, {{0x81, 0xFE}}, {{0x40, 0x7E}, {0x80, 0xFE}}, u'?'},
    // Unified Hangul: trail A-Z, a-z and 81-FE.
    {949, Family::Iconv, "CP949", 2, {{0x81, 0xFE}}, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}, u'?'},
    // Big5: trail 40-7E and A1-FE.
    {950, Family::Iconv, "CP950", 2, {{0x81, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}}, u'?'},
    {CP_UTF8, Family::Utf8, nullptr, 4, {}, {}, u'\xFFFD'},
};

// Windows-1252 bytes 80-9F. The five bytes Windows leaves undefined (81, 8D,
// 8F, 90, 9D) map to the C1 control of the same value, and back.
static constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

bool InRanges(const ByteRange* ranges, size_t count, BYTE b) {
    for (size_t i = 0; i < count && ranges[i].first; ++i)
        if (b >= ranges[i].first && b <= ranges[i].last) return true;
    return false;
}

bool IsLead(const CodePageDef& cp, BYTE b) { return InRanges(cp.lead, 2, b); }
bool IsTrail(const CodePageDef& cp, BYTE b) { return InRanges(cp.trail, 3, b); }

// CP_ACP and friends resolve to the machine's code pages; NULL when unknown.
const CodePageDef* FindCodePage(UINT id) {
    if (id == CP_ACP || id == CP_THREAD_ACP)
        id = plat::Settings().ansiCodePage;
    else if (id == CP_OEMCP)
        id = plat::Settings().oemCodePage;
    for (const CodePageDef& cp : kCodePages)
        if (cp.id == id) return &cp;
    return nullptr;
}

// ---------------------------------------------------------------- iconv

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const char kUtf16[] = "UTF-16LE";
#else
const char kUtf16[] = "UTF-16BE";
#endif

const iconv_t kNoDescriptor = (iconv_t)-1;

// The descriptors, opened on first use and kept: one per code page and
// direction. A descriptor carries conversion state, so every use holds the lock.
struct IconvCache {
    std::mutex lock;
    std::map<std::pair<UINT, bool>, iconv_t> open; // (code page, to Unicode)
};

IconvCache& Cache() {
    static IconvCache* c = new IconvCache; // never destroyed: descriptors live as long as the process
    return *c;
}

// Called with the cache lock held.
iconv_t Descriptor(const CodePageDef& cp, bool toUnicode) {
    auto key = std::make_pair(cp.id, toUnicode);
    auto& open = Cache().open;
    auto it = open.find(key);
    if (it != open.end()) return it->second;
    iconv_t cd = toUnicode ? iconv_open(kUtf16, cp.iconvName) : iconv_open(cp.iconvName, kUtf16);
    open[key] = cd; // a failure is kept too: the host lacks the converter
    return cd;
}

// Converts one complete character; false when iconv refuses it.
bool IconvOne(iconv_t cd, const void* in, size_t inBytes, void* out, size_t outCap, size_t* outBytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    char* ip = (char*)in;
    char* op = (char*)out;
    size_t il = inBytes, ol = outCap;
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0) return false;
    *outBytes = outCap - ol;
    return *outBytes > 0;
}

// ---------------------------------------------------------------- decoding

// Decodes n bytes; *clean is false when a sequence was invalid or unmapped
// and became the default character. false when the host cannot convert the
// code page at all.
bool DecodeUtf8(const BYTE* s, size_t n, std::u16string& out, bool* clean) {
    bool replaced = false;
    out += plat::ToU16(std::string_view((const char*)s, n), &replaced);
    if (replaced) *clean = false;
    return true;
}

bool DecodeIconv(const CodePageDef& cp, const BYTE* s, size_t n, std::u16string& out, bool* clean) {
    std::lock_guard<std::mutex> g(Cache().lock);
    iconv_t cd = Descriptor(cp, true);
    if (cd == kNoDescriptor) return false;
    size_t i = 0;
    while (i < n) {
        BYTE b = s[i];
        if (b < 0x80) { // every code page here keeps ASCII
            out += (char16_t)b;
            ++i;
            continue;
        }
        // A lead byte pairs only with a trail byte, so a NUL, an ASCII byte or
        // the end of the input after it is never swallowed.
        size_t len = (IsLead(cp, b) && i + 1 < n && IsTrail(cp, s[i + 1])) ? 2 : 1;
        char16_t buf[4];
        size_t got = 0;
        if (IconvOne(cd, s + i, len, buf, sizeof buf, &got)) {
            out.append(buf, got / 2);
        } else {
            out += cp.unicodeDefault;
            *clean = false;
        }
        i += len;
    }
    return true;
}

bool Decode(const CodePageDef& cp, const BYTE* s, size_t n, std::u16string& out, bool* clean) {
    *clean = true;
    out.reserve(n);
    switch (cp.family) {
    case Family::Windows1252:
        for (size_t i = 0; i < n; ++i)
            out += (s[i] >= 0x80 && s[i] <= 0x9F) ? k1252High[s[i] - 0x80] : (char16_t)s[i];
        return true;
    case Family::Utf8:
        return DecodeUtf8(s, n, out, clean);
    case Family::Iconv:
        return DecodeIconv(cp, s, n, out, clean);
    }
    return false;
}

// ---------------------------------------------------------------- encoding

struct EncodeResult {
    bool usedDefault = false; // a character became the default character
    bool invalid = false;     // UTF-8: a lone surrogate became U+FFFD
};

void EncodeUtf8(const char16_t* s, size_t n, std::string& out, EncodeResult& r) {
    out += plat::ToUtf8(std::u16string_view(s, n), &r.invalid);
}

// The byte of c in Windows-1252, or -1.
int Encode1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (k1252High[i] == c) return 0x80 + i;
    return -1;
}

// Each UTF-16 unit on its own, as Windows' tables take them: a surrogate pair
// gives two default characters. A character counts as mapped only when its
// bytes decode back to it, which keeps the host's best-fit choices out.
bool EncodeIconv(const CodePageDef& cp, const char16_t* s, size_t n, const std::string& defChar, std::string& out,
                 EncodeResult& r) {
    std::lock_guard<std::mutex> g(Cache().lock);
    iconv_t to = Descriptor(cp, false);
    iconv_t from = Descriptor(cp, true);
    if (to == kNoDescriptor || from == kNoDescriptor) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c < 0x80) {
            out += (char)c;
            continue;
        }
        char bytes[8];
        size_t got = 0, back = 0;
        char16_t check[4];
        if (IconvOne(to, &c, sizeof c, bytes, sizeof bytes, &got) && got <= 2 &&
            IconvOne(from, bytes, got, check, sizeof check, &back) && back == 2 && check[0] == c) {
            out.append(bytes, got);
        } else {
            out += defChar;
            r.usedDefault = true;
        }
    }
    return true;
}

bool Encode(const CodePageDef& cp, const char16_t* s, size_t n, const std::string& defChar, std::string& out,
            EncodeResult& r) {
    out.reserve(n);
    switch (cp.family) {
    case Family::Windows1252:
        for (size_t i = 0; i < n; ++i) {
            int b = Encode1252(s[i]);
            if (b >= 0) {
                out += (char)b;
            } else {
                out += defChar;
                r.usedDefault = true;
            }
        }
        return true;
    case Family::Utf8:
        EncodeUtf8(s, n, out, r);
        return true;
    case Family::Iconv:
        return EncodeIconv(cp, s, n, defChar, out, r);
    }
    return false;
}

// The caller's default character: one character of the code page (two bytes
// when it starts with a lead byte), '?' when none is given.
std::string DefaultChar(const CodePageDef& cp, LPCSTR given) {
    if (!given) return "?";
    if (IsLead(cp, (BYTE)given[0]) && given[1]) return std::string(given, 2);
    return std::string(given, 1);
}

// Windows' size rules: 0 asks for the size; a short buffer fails whole.
template <typename C>
int CopyResult(const std::basic_string<C>& s, C* out, int cap) {
    if (cap == 0) return (int)s.size();
    if ((size_t)cap < s.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(s.begin(), s.end(), out);
    return (int)s.size();
}

} // namespace

// ---------------------------------------------------------------- internals

namespace plat {

std::u16string AnsiToWide(std::string_view s) {
    std::u16string out;
    bool clean;
    const CodePageDef* cp = FindCodePage(CP_ACP);
    if (!cp || !Decode(*cp, (const BYTE*)s.data(), s.size(), out, &clean)) {
        out.clear(); // the host lacks the converter: bytes as Latin-1
        for (char c : s) out += (char16_t)(BYTE)c;
    }
    return out;
}

std::string WideToAnsi(std::u16string_view s) {
    std::string out;
    EncodeResult r;
    const CodePageDef* cp = FindCodePage(CP_ACP);
    if (!cp || !Encode(*cp, s.data(), s.size(), "?", out, r)) {
        out.clear();
        for (char16_t c : s) out += c < 0x100 ? (char)c : '?';
    }
    return out;
}

size_t AnsiCharBoundary(const char* s, size_t n) {
    const CodePageDef* cp = FindCodePage(CP_ACP);
    if (!cp || cp->maxCharSize != 2) return n;
    size_t i = 0;
    while (i < n) {
        bool lead = IsLead(*cp, (BYTE)s[i]);
        if (lead && i + 1 == n) return i; // its trail byte may lie beyond n
        i += (lead && IsTrail(*cp, (BYTE)s[i + 1])) ? 2 : 1;
    }
    return n;
}

size_t AnsiPrefixBytes(const char* s, size_t chars) {
    const CodePageDef* cp = FindCodePage(CP_ACP);
    bool dbcs = cp && cp->maxCharSize == 2;
    size_t i = 0;
    for (size_t c = 0; c < chars && s[i]; ++c)
        i += (dbcs && IsLead(*cp, (BYTE)s[i]) && IsTrail(*cp, (BYTE)s[i + 1])) ? 2 : 1;
    return i;
}

} // namespace plat

// ---------------------------------------------------------------- exports

WINBASEAPI UINT WINAPI GetACP(void) {
    PLAT_FAULT_POINT(0);
    return plat::Settings().ansiCodePage;
}

WINBASEAPI UINT WINAPI GetOEMCP(void) {
    PLAT_FAULT_POINT(0);
    return plat::Settings().oemCodePage;
}

WINBASEAPI BOOL WINAPI IsValidCodePage(UINT CodePage) {
    PLAT_FAULT_POINT(FALSE);
    // The aliases are not code pages of their own.
    if (CodePage == CP_ACP || CodePage == CP_OEMCP || CodePage == CP_MACCP || CodePage == CP_THREAD_ACP)
        return FALSE;
    const CodePageDef* cp = FindCodePage(CodePage);
    if (!cp) return FALSE;
    if (cp->family != Family::Iconv) return TRUE;
    std::lock_guard<std::mutex> g(Cache().lock);
    return Descriptor(*cp, true) != kNoDescriptor && Descriptor(*cp, false) != kNoDescriptor;
}

WINBASEAPI BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    PLAT_FAULT_POINT(FALSE);
    const CodePageDef* cp = FindCodePage(CodePage);
    if (!cp || !lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    memset(lpCPInfo, 0, sizeof *lpCPInfo);
    lpCPInfo->MaxCharSize = cp->maxCharSize;
    lpCPInfo->DefaultChar[0] = '?';
    for (size_t i = 0; i < 2 && cp->lead[i].first; ++i) { // pairs, ended by two zero bytes
        lpCPInfo->LeadByte[2 * i] = cp->lead[i].first;
        lpCPInfo->LeadByte[2 * i + 1] = cp->lead[i].last;
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    PLAT_FAULT_POINT(FALSE);
    const CodePageDef* cp = FindCodePage(CodePage);
    if (!cp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return IsLead(*cp, TestChar) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
    PLAT_FAULT_POINT(FALSE);
    const CodePageDef* cp = FindCodePage(CP_ACP);
    return cp && IsLead(*cp, TestChar) ? TRUE : FALSE;
}

WINBASEAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
    PLAT_FAULT_POINT(0);
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (!lpWideCharStr && cchWideChar > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CodePageDef* cp = FindCodePage(CodePage);
    if (!cp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    bool flagsOk = cp->family == Family::Utf8
                       ? (dwFlags & ~(DWORD)MB_ERR_INVALID_CHARS) == 0
                       : (dwFlags & ~known) == 0 && (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) !=
                                                        (MB_PRECOMPOSED | MB_COMPOSITE);
    if (!flagsOk) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n = cbMultiByte == -1 ? strlen(lpMultiByteStr) + 1 : (size_t)cbMultiByte; // -1: the NUL counts
    std::u16string out;
    bool clean;
    if (!Decode(*cp, (const BYTE*)lpMultiByteStr, n, out, &clean)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!clean && (dwFlags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyResult(out, lpWideCharStr, cchWideChar);
}

WINBASEAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
    PLAT_FAULT_POINT(0);
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (!lpMultiByteStr && cbMultiByte > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CodePageDef* cp = FindCodePage(CodePage);
    if (!cp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cp->family == Family::Utf8) {
        if (lpDefaultChar || lpUsedDefaultChar) { // UTF-8 has no default character
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (dwFlags & ~(DWORD)WC_ERR_INVALID_CHARS) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
    } else if (dwFlags & ~(DWORD)(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                   WC_NO_BEST_FIT_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n = cchWideChar == -1 ? plat::WLen(lpWideCharStr) + 1 : (size_t)cchWideChar;
    std::string out;
    EncodeResult r;
    if (!Encode(*cp, lpWideCharStr, n, DefaultChar(*cp, lpDefaultChar), out, r)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (r.invalid && (dwFlags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    int ret = CopyResult(out, lpMultiByteStr, cbMultiByte);
    if (ret && lpUsedDefaultChar) *lpUsedDefaultChar = r.usedDefault ? TRUE : FALSE;
    return ret;
}
