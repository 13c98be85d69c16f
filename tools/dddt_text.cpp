// Texts of the DDD tools: code-page conversions through the stand-in, stored
// strings and source literals.
#include "dddt_text.h"

#include "win32.h"

#include <cstdio>

namespace dddt {

namespace {

// Converts text between UTF-8 and a code page by way of UTF-16, packs and recognises stored
// strings, and formats bytes and numbers as source literals. Each conversion measures first,
// resizes its output and converts again, accepting only the measured length. EncodeText and
// DecodeText chain these helpers, and StoreReference extends the bytes of StorePlain, which
// ClassifyStored takes apart again through PlainText. The functions share no state; results come
// back through return values or output parameters.
bool Utf8ToWide(const std::string& utf8, std::u16string& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (n <= 0) return false;
    wide.resize(n);
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), (LPWSTR)wide.data(),
                               n) == n;
}

bool WideToUtf8(const std::u16string& wide, std::string& utf8) {
    utf8.clear();
    // The conversion call reports a zero length as an error, so empty text has to succeed before
    // reaching it.
    if (wide.empty()) return true;
    int n = WideCharToMultiByte(CP_UTF8, 0, (LPCWSTR)wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    utf8.resize(n);
    return WideCharToMultiByte(CP_UTF8, 0, (LPCWSTR)wide.data(), (int)wide.size(), utf8.data(), n, nullptr,
                               nullptr) == n;
}

// Wide text to the code page; false when a character had to become the
// default character.
bool WideToBytes(uint32_t codePage, const std::u16string& wide, Bytes& out) {
    out.clear();
    if (wide.empty()) return true;
    BOOL usedDefault = FALSE;
    // For CP_UTF8 the Windows call rejects a used-default pointer and the best-fit flag, so both
    // are dropped. For other pages the flag stops a lookalike from silently replacing a character;
    // the default character is used instead and reported.
    BOOL* used = codePage == CP_UTF8 ? nullptr : &usedDefault;
    DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(codePage, flags, (LPCWSTR)wide.data(), (int)wide.size(), nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault) return false;
    out.resize(n);
    n = WideCharToMultiByte(codePage, flags, (LPCWSTR)wide.data(), (int)wide.size(), (LPSTR)out.data(), n, nullptr,
                            used);
    return n == (int)out.size() && !usedDefault;
}

} // namespace

bool EncodeText(uint32_t codePage, const std::string& utf8, Bytes& out, std::string& why) {
    std::u16string wide;
    if (!Utf8ToWide(utf8, wide)) {
        why = "the text is not UTF-8";
        return false;
    }
    if (!WideToBytes(codePage, wide, out)) {
        why = "the text has characters that code page " + std::to_string(codePage) + " cannot hold";
        return false;
    }
    return true;
}

bool DecodeText(uint32_t codePage, const Bytes& in, std::string& utf8) {
    std::u16string wide;
    if (!in.empty()) {
        int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, (LPCSTR)in.data(), (int)in.size(), nullptr, 0);
        if (n <= 0) return false;
        wide.resize(n);
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, (LPCSTR)in.data(), (int)in.size(), (LPWSTR)wide.data(),
                                n) != n)
            return false;
    }
    Bytes back;
    // Re-encoding catches byte sequences that decode but have another preferred encoding. utf8 is
    // written only after the bytes match; empty input passes through as empty text.
    return WideToBytes(codePage, wide, back) && back == in && WideToUtf8(wide, utf8);
}

Bytes StorePlain(const Bytes& text) {
    Bytes out;
    out.reserve(text.size() + 1);
    for (uint8_t b : text) out.push_back((uint8_t)~b);
    // This is the complement of NUL: "A" (0x41) is stored as BE FF. A NUL inside the text would
    // also become FF, which PlainText rejects.
    out.push_back(0xFF);
    return out;
}

// Both numbers go low byte first: fallback "A", library 1 and string 0x0203 give BE FF 01 00 03 02
// 00.
Bytes StoreReference(const Bytes& fallback, uint16_t library, uint16_t stringId) {
    Bytes out = StorePlain(fallback);
    out.push_back(library & 0xFF);
    out.push_back(library >> 8);
    out.push_back(stringId & 0xFF);
    out.push_back(stringId >> 8);
    out.push_back(0);
    return out;
}

namespace {

// The complemented text of a plain stored string: its NUL only at the end.
bool PlainText(const uint8_t* p, size_t n, Bytes& text) {
    if (n == 0 || p[n - 1] != 0xFF) return false;
    text.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (p[i] == 0xFF) return false;
        text.push_back((uint8_t)~p[i]);
    }
    return true;
}

} // namespace

StoredForm ClassifyStored(const Bytes& stored) {
    StoredForm f;
    size_t n = stored.size();
    if (n == 0) {
        f.kind = StoredForm::Empty;
        return f;
    }
    // The tail takes five bytes and the fallback at least its FF, so a reference has six or more.
    // A final 0 cannot end a plain string, which keeps the two forms apart.
    if (n > 5 && stored[n - 1] == 0) {
        uint16_t lib = (uint16_t)(stored[n - 5] | stored[n - 4] << 8);
        uint16_t id = (uint16_t)(stored[n - 3] | stored[n - 2] << 8);
        // Zero for either number disqualifies the reference, and the bytes then end up as Raw.
        if (lib && id && PlainText(stored.data(), n - 5, f.text)) {
            f.kind = StoredForm::Reference;
            f.library = lib;
            f.stringId = id;
            return f;
        }
    }
    f.kind = PlainText(stored.data(), n, f.text) ? StoredForm::Plain : StoredForm::Raw;
    // PlainText may have filled part of the text before it met an inner FF, so the remnant is
    // dropped.
    if (f.kind == StoredForm::Raw) f.text.clear();
    return f;
}

std::string QuoteText(const std::string& utf8) {
    std::string out = "\"";
    // The unsigned type keeps UTF-8 bytes from 0x80 up out of the control-character test, so they
    // are copied unchanged.
    for (unsigned char ch : utf8) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                char buf[8];
                snprintf(buf, sizeof buf, "\\x%02x", ch);
                out += buf;
            } else {
                out += (char)ch;
            }
        }
    }
    return out + "\"";
}

std::string HexBlock(const Bytes& bytes, const std::string& indent) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "x\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With 33 bytes the break comes before the last one; the two extra spaces line it up under
        // the digits after x".
        if (i && i % 32 == 0) out += "\n" + indent + "  ";
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out + "\"";
}

std::string HexNumber(uint64_t value, int digits) {
    char buf[24];
    // The width pads with zeros and never shortens the value: 10 with four digits gives 0x000a.
    snprintf(buf, sizeof buf, "0x%0*llx", digits, (unsigned long long)value);
    return buf;
}

} // namespace dddt
