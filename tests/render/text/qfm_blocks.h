// Device-font metrics blocks made by hand for the tests: the fixed header,
// then the face and device names and the font id, with offsets that a test
// may bend afterwards, and the hex form a DDD source takes.
#pragma once

#include "win32.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qfmtest {

// Offsets of the fixed header; string offsets count from kHeaderStart.
constexpr size_t kHeaderStart = 6;
constexpr size_t kItalic = 20, kWeight = 23, kCharSet = 25, kPitchAndFamily = 30;
constexpr size_t kFaceNameField = 45, kFontIdField = 79;
constexpr size_t kFixedSize = 87;

struct Block {
    std::vector<BYTE> bytes;

    void Put16(size_t at, unsigned v) {
        bytes[at] = (BYTE)v;
        bytes[at + 1] = (BYTE)(v >> 8);
    }
    void Put32(size_t at, DWORD v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
    // The header-relative offset of the next byte appended.
    DWORD Here() const { return (DWORD)(bytes.size() - kHeaderStart); }
    void Append(const std::string& text, bool nul = true) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (nul) bytes.push_back(0);
    }
};

// A block as the DDD compiler lays one out, as far as the registration
// reads it: header, face name, device name, font id.
inline Block MakeBlock(const std::string& face, const std::string& fontId, unsigned weight = 400, BYTE charSet = 0,
                       BYTE pitchAndFamily = 0x22, BYTE italic = 0) {
    Block b;
    b.bytes.assign(kFixedSize, 0);
    b.Put16(kWeight, weight);
    b.bytes[kCharSet] = charSet;
    b.bytes[kPitchAndFamily] = pitchAndFamily;
    b.bytes[kItalic] = italic;
    b.Put32(kFaceNameField, b.Here());
    b.Append(face);
    b.Append("DEV");
    b.Put32(kFontIdField, b.Here());
    b.Append(fontId);
    return b;
}

// x"..": the hex block of a DDD source.
inline std::string Hex(const std::vector<BYTE>& bytes) {
    std::string s = "x\"";
    char two[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(two, sizeof two, "%02x", bytes[i]);
        if (i) s += (i % 32) ? " " : "\n    ";
        s += two;
    }
    return s + "\"";
}

} // namespace qfmtest
