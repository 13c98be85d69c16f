// glyphsetmake: writes the glyph set of the double-byte device fonts that the
// resource library carries (type 260, number 6): every character of code
// page 932, one byte or two, with its code as the glyph handle. A host
// program: it is not part of the driver. The conversion is the stand-in's,
// so the set holds exactly the characters the driver can convert.
//
// The image, little-endian, is the glyph set with 32-bit places where the
// engine's record holds pointers:
//   u32 size of the image, u32 accelerator flags (0), u32 glyphs, u32 runs;
//   per run: u16 first character, u16 glyphs, u32 0 (the handles' place);
//   then the glyph handles (u32 each), run after run.
// Runs are sorted by their first character and each covers consecutive
// characters; where two codes give one character the lower code is its glyph.
#include "win32.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kCodePage = 932;

struct CodeChar {
    uint16_t wc;
    uint32_t code; // one byte, or lead byte << 8 | trail byte
};

bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The one character the bytes decode to; false when they decode to none,
// to more than one, or only to the code page's default.
bool Decode(const char* bytes, int n, uint16_t* wc) {
    WCHAR out[2];
    if (MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, n, out, 2) != 1) return false;
    *wc = (uint16_t)out[0];
    return true;
}

std::vector<CodeChar> Characters() {
    std::vector<CodeChar> chars;
    for (unsigned b = 0; b < 0x100; ++b) {
        if (IsLead(b)) {
            for (unsigned t = 0; t < 0x100; ++t) {
                if (!IsTrail(t)) continue;
                char pair[2] = {(char)b, (char)t};
                uint16_t wc;
                if (Decode(pair, 2, &wc)) chars.push_back({wc, b << 8 | t});
            }
        } else {
            char one = (char)b;
            uint16_t wc;
            if (Decode(&one, 1, &wc)) chars.push_back({wc, b});
        }
    }
    std::sort(chars.begin(), chars.end(), [](const CodeChar& a, const CodeChar& c) {
        return a.wc != c.wc ? a.wc < c.wc : a.code < c.code;
    });
    chars.erase(std::unique(chars.begin(), chars.end(),
                            [](const CodeChar& a, const CodeChar& c) { return a.wc == c.wc; }),
                chars.end());
    return chars;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> Image(const std::vector<CodeChar>& chars) {
    struct Run {
        uint16_t first, count;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || chars[i].wc != chars[i - 1].wc + 1)
            runs.push_back({chars[i].wc, 0});
        ++runs.back().count;
    }
    std::vector<uint8_t> out;
    uint32_t size = (uint32_t)(16 + 8 * runs.size() + 4 * chars.size());
    Put32(out, size);
    Put32(out, 0);
    Put32(out, (uint32_t)chars.size());
    Put32(out, (uint32_t)runs.size());
    for (const Run& r : runs) {
        Put16(out, r.first);
        Put16(out, r.count);
        Put32(out, 0);
    }
    for (const CodeChar& c : chars) Put32(out, c.code);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: glyphsetmake PATH   write the glyph set of code page 932 to PATH\n");
        return 1;
    }
    std::vector<CodeChar> chars = Characters();
    if (chars.size() < 0x100) {
        fprintf(stderr, "glyphsetmake: code page %u converts only %zu characters\n", kCodePage, chars.size());
        return 1;
    }
    std::vector<uint8_t> image = Image(chars);
    FILE* f = fopen(argv[1], "wb");
    bool ok = f && fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "glyphsetmake: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
