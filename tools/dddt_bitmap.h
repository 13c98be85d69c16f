// Small device-independent bitmaps for DDD pictures and icons, built from a
// grid of palette indexes and read back into one. Only the plain form is
// made: a 40-byte information header, a palette, bottom-up rows of 1, 4 or 8
// bits per pixel padded to 32 bits, and for icons an AND mask of 1 bit per
// pixel below the colour rows (the header's height counts both). Any other
// bitmap stays a hex block in the source.
#pragma once

#include "dddt_model.h"

#include <string>
#include <vector>

namespace dddt {

struct Dib {
    int width = 0;
    int height = 0;                 // of the picture, without the mask
    int bitsPerPixel = 4;           // 1, 4 or 8
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<std::string> rows;  // top row first: one hex digit per pixel (two at 8 bits)
    std::vector<std::string> mask;  // icons, top row first: '1' transparent, '0' opaque; empty = all '0'
};

// The bytes of the bitmap: with `fileHeader` the 14-byte bitmap file header
// first (a picture), with `withMask` the AND mask after the colour rows (an
// icon). False with a reason when the grid does not fit its sizes.
bool BuildDib(const Dib& dib, bool fileHeader, bool withMask, Bytes& out, std::string& why);
// The grid of bytes that BuildDib would write exactly; false for any other bytes.
bool ReadDib(const Bytes& bytes, bool fileHeader, bool withMask, Dib& dib);

} // namespace dddt
