// Device-font metrics blocks (QFM) of DDD font records, built from their
// fields and read back into them. The builder lays a block out in one fixed
// order (header, face and device names, extended metrics, width table,
// kerning table, font id, extended width tables) and computes every offset;
// the reader accepts exactly the blocks the builder makes, so that any other
// block stays a hex block in the source.
#pragma once

#include "dddt_model.h"

#include <array>
#include <vector>

namespace dddt {

struct Qfm {
    uint16_t resolutionV = 600, resolutionH = 600;
    int16_t ascent = 0, internalLeading = 0, externalLeading = 0;
    uint8_t italic = 0, underline = 0, strikeout = 0;
    uint16_t weight = 400;
    uint8_t charset = 0;
    uint8_t pitchFamily = 0;              // family in the high nibble; low nibble 0 = fixed pitch
    uint16_t avgWidth = 0, maxWidth = 0;
    uint8_t first = 0x20, last = 0xFF;    // character codes of the width table
    uint8_t defaultIndex = 0, breakIndex = 0; // counted from `first`
    Bytes face, device, fontId;           // 8-bit texts without their NUL
    std::array<int16_t, 26> extended{};   // extended metrics, em of 1000
    std::vector<uint16_t> widths;         // first..last, or none
    struct Kern {
        uint8_t a, b;
        int16_t amount;
    };
    std::vector<Kern> kerns;              // none: no kerning table
    struct Range {
        uint16_t first, last, width;
    };
    std::vector<Range> defaultWidths;
    struct Area {
        uint16_t first, last;
        std::vector<uint16_t> widths;     // one per code first..last
    };
    std::vector<Area> areas;
    struct Single {
        uint16_t code, width;
    };
    std::vector<Single> singles;          // ascending codes
    bool HasExtendedTables() const { return !defaultWidths.empty() || !areas.empty() || !singles.empty(); }
};

// The block's bytes; false with a reason when the fields do not fit together.
bool BuildQfm(const Qfm& qfm, Bytes& out, std::string& why);
// The fields of a block that BuildQfm would write exactly; false otherwise.
bool ReadQfm(const Bytes& bytes, Qfm& qfm);

} // namespace dddt
