// UTF-16/UTF-8 conversion and the case folding shared by the stand-in's file
// names, registry names and lstrcmpiW. Not a code-page converter: that is
// codepage.cpp.
#include "internal/plat.h"

namespace plat {

// Counts UTF-16 units up to but not including the NUL, so a surrogate pair counts as two; a null
// pointer gives 0.
size_t WLen(const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

std::string ToUtf8(const WCHAR* s) { return s ? ToUtf8(std::u16string_view(s, WLen(s))) : std::string(); }

// Sets *replaced to true when a unit is substituted but never resets it to false, so the caller
// must initialise it and can gather the result over several calls.
std::string ToUtf8(std::u16string_view s, bool* replaced) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // The bounds test keeps a high surrogate in last position from reading past the view; it
        // then falls into the next branch as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // Without this the low half would be visited again and reported as a lone surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // lone surrogate
            if (replaced) *replaced = true;
        }
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Strict UTF-8: overlong forms, surrogates and values above U+10FFFF are
// invalid; the longest valid start of a bad sequence becomes one U+FFFD.
std::u16string ToU16(std::string_view text, bool* replaced) {
    const BYTE* s = (const BYTE*)text.data();
    size_t n = text.size();
    std::u16string out;
    // An upper bound: no sequence yields more units than it has bytes (four bytes give at most two
    // units).
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        BYTE b = s[i];
        if (b < 0x80) {
            out += (char16_t)b;
            ++i;
            continue;
        }
        size_t need;
        uint32_t c;
        BYTE lo = 0x80, hi = 0xBF; // range of the second byte
        // C0 and C1 could only start overlong forms, so they drop to the last branch, as do stray
        // continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0) lo = 0xA0; // no overlong forms
            if (b == 0xED) hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F; // nothing above U+10FFFF
        } else {
            out += u'\xFFFD';
            if (replaced) *replaced = true;
            ++i;
            continue;
        }
        // The longest valid start of a sequence becomes one U+FFFD.
        size_t k = 1;
        // k counts the bytes accepted so far, lead included, and ends at need + 1 only for a
        // complete sequence; running out of input leaves it lower, like a bad byte.
        for (; k <= need && i + k < n; ++k) {
            BYTE t = s[i + k];
            if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) break;
            c = (c << 6) | (t & 0x3F);
        }
        if (k <= need) {
            out += u'\xFFFD';
            if (replaced) *replaced = true;
            // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD for the
            // first two bytes, then 'A'. As k is at least 1, the loop always advances.
            i += k;
            continue;
        }
        i += k;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += (char16_t)(0xD800 + (c >> 10));
            out += (char16_t)(0xDC00 + (c & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return out;
}

// Maps one unit to one unit, so folding never changes a length; surrogates come back unchanged,
// leaving characters above U+FFFF case-sensitive.
WCHAR FoldUpper(WCHAR c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? (WCHAR)(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (WCHAR)(c - 0x20); // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) { // Latin Extended-A: pairs, odd is lower
        // In these two runs the parity is reversed, odd being upper: 0x13A folds to 0x139.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : (WCHAR)(c - 1);
        // These have no partner beside them; by parity 0x131 would wrongly become 0x130.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? (WCHAR)(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return (WCHAR)(c - 0x20); // Greek
    if (c >= 0x430 && c <= 0x44F) return (WCHAR)(c - 0x20);               // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return (WCHAR)(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return (WCHAR)(c - 0x20); // full-width Latin
    return c;
}

WCHAR FoldLower(WCHAR c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? (WCHAR)(c + 0x20) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (WCHAR)(c + 0x20);
    // Must precede the Latin Extended-A block, whose parity rule would turn 0x178 into 0x179.
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? (WCHAR)(c + 1) : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? c : (WCHAR)(c + 1);
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return (WCHAR)(c + 0x20);
    if (c >= 0x410 && c <= 0x42F) return (WCHAR)(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) return (WCHAR)(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A) return (WCHAR)(c + 0x20);
    return c;
}

// Orders by the folded unit values, not by locale: '_' (0x5F) sorts after 'z', which folds to
// 0x5A. When one string is a prefix of the other, the shorter comes first.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        WCHAR x = FoldUpper(a[i]), y = FoldUpper(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

} // namespace plat
