// The pixel work of source images: mirroring rows at every depth against a
// reversal done pixel by pixel, the translation probe, the colour row
// converters, the depth tables, and extraction from engine bitmaps (mask
// mode, mirroring both ways, refusals).
#include "image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pixels narrower than a byte are packed from the high bit down: at 1 bit, pixel 10 is bit offset
// 10, so byte 1 is shifted right by 5. Wider pixels are put together low byte first. This reads
// pixels independently of the mirroring code it checks.
ULONG Get(const std::vector<BYTE>& row, DWORD i, DWORD bpp) {
    size_t bit = (size_t)i * bpp;
    if (bpp < 8) return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    ULONG v = 0;
    for (DWORD k = 0; k < bpp / 8; ++k) v |= (ULONG)row[bit / 8 + k] << (8 * k);
    return v;
}

TEST(ImagePixelsTest, MirroringReversesEachRowsPixels) {
    struct Case {
        DWORD bpp, width;
    };
    const Case cases[] = {{1, 1}, {1, 5}, {1, 8}, {1, 11}, {1, 16}, {4, 1}, {4, 3}, {4, 4},
                          {4, 7}, {8, 1}, {8, 6}, {24, 1}, {24, 4}, {24, 5}};
    for (const Case& c : cases) {
        // Rounded up to whole bytes: 11 one-bit pixels take 2 bytes, and so do three 4-bit pixels.
        DWORD bytes = (c.width * c.bpp + 7) / 8;
        std::vector<BYTE> row(bytes);
        for (DWORD i = 0; i < bytes; ++i) row[i] = (BYTE)(0x5A ^ (i * 37 + 11));
        // Bits past the row's pixels are not part of the image: clear them.
        if (c.bpp < 8 && (c.width * c.bpp) % 8) row[bytes - 1] &= (BYTE)(0xFF << (8 - (c.width * c.bpp) % 8));
        // The mirroring works in place, so the source row is kept to compare against.
        std::vector<BYTE> mirrored = row;
        SetMirrorX(mirrored.data(), c.width, bytes, c.bpp);
        // Only real pixels are compared; what mirroring leaves in the padding bits is not checked.
        for (DWORD i = 0; i < c.width; ++i)
            EXPECT_EQ(Get(mirrored, i, c.bpp), Get(row, c.width - 1 - i, c.bpp))
                << c.bpp << " bits, width " << c.width << ", pixel " << i;
    }
}

TEST(ImagePixelsTest, TranslationProbeAndRowConverters) {
    ULONG table[2] = {0, 0xFFFFFF};
    XLATEOBJ byTable = {};
    byTable.flXlate = XO_TABLE;
    byTable.cEntries = 2;
    byTable.pulXlate = table;
    XLATEOBJ trivial = {};
    trivial.flXlate = XO_TRIVIAL;
    struct Case {
        XLATEOBJ* xlo;
        DWORD bpp;
        int expected;
    };
    // A trivial translation needs no work per pixel at 24 bits but does at 16 and 32, where the
    // pixel size itself differs from three bytes. A table counts at 24 bits, not at 8.
    const Case cases[] = {
        {nullptr, 24, IMAGE_XLATE_NONE},  {&byTable, 8, IMAGE_XLATE_NONE},  {&trivial, 16, IMAGE_XLATE_PIXEL},
        {&trivial, 24, IMAGE_XLATE_NONE}, {&trivial, 32, IMAGE_XLATE_PIXEL}, {&byTable, 24, IMAGE_XLATE_PIXEL},
    };
    for (const Case& c : cases) EXPECT_EQ(_Image_CheckXlateObj(c.xlo, c.bpp), c.expected) << c.bpp << " bits";

    const BYTE bgr[6] = {1, 2, 3, 4, 5, 6};
    BYTE out[6];
    _Image_XlateColor(out, bgr, 2, 24, nullptr, IMAGE_XLATE_SWAP);
    EXPECT_EQ(std::string((char*)out, 6), std::string("\3\2\1\6\5\4", 6)) << "red and blue exchanged";
    // The 0xEE filler in every fourth byte must not reach the output.
    const BYTE bgrx[8] = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    _Image_XlateColor(out, bgrx, 2, 32, nullptr, IMAGE_XLATE_THREEOF4);
    EXPECT_EQ(std::string((char*)out, 6), std::string("\1\2\3\4\5\6", 6)) << "three of four bytes";
    const BYTE grey[4] = {0, 1, 1, 0};
    BYTE bits = 0;
    // Indices 0, 1, 1, 0 translate to black, white, white, black, giving 0110 from the high bit
    // down; the unused low four bits stay 0, hence 0x60.
    _Image_XlateColorAndXbppTo1bppForRop184(&bits, grey, 4, 8, &byTable, IMAGE_XLATE_NONE);
    EXPECT_EQ(bits, 0x60) << "1 where the translated colour is white";
}

TEST(ImagePixelsTest, DepthTables) {
    // The values at both ends, 0 and 7, have no depth here and must give 0.
    const ULONG formats[] = {0, BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP, 7};
    const DWORD bits[] = {0, 1, 4, 8, 16, 24, 32, 0};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(_Image_ConvertBpp(formats[i]), bits[i]) << formats[i];
    struct Case {
        BYTE space, mapping, depth;
        DWORD bpp;
    };
    // With mapping 1 the depth alone sets the size: 0, 1 and 2 give 1, 4 and 8 bits. With mapping
    // 0, space 2 takes three times the bits of space 1. Depth 3 and space 3 give 0.
    const Case cases[] = {{2, 0, 2, 24}, {1, 0, 2, 8}, {2, 1, 0, 1}, {2, 1, 1, 4}, {1, 1, 2, 8}, {2, 1, 3, 0}, {3, 0, 2, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetBPP(c.space, c.mapping, c.depth), c.bpp);
}

// A 4 x 3 8-bit engine bitmap whose pixel (x, y) holds 16 y + x.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) bits_[y * 4 + x] = (BYTE)(16 * y + x);
        // The bitmap uses bits_ as its storage with a 4-byte stride, so the array must outlive it.
        // Top-down order makes row 0 of the array the top row.
        hbm_ = EngCreateBitmap(SIZEL{4, 3}, 4, BMF_8BPP, BMF_TOPDOWN, bits_);
        ASSERT_NE(hbm_, nullptr);
        so_ = EngLockSurface((HSURF)hbm_);
        ASSERT_NE(so_, nullptr);
    }
    void TearDown() override {
        // Unlock comes before delete. The null checks matter because TearDown also runs after a
        // failed assertion in SetUp.
        if (so_) EngUnlockSurface(so_);
        if (hbm_) EngDeleteSurface((HSURF)hbm_);
    }
    std::string Extract(DWORD w, DWORD h, POINTL at, XLATEOBJ* xlo, int mode, DWORD mirror) {
        HGLOBAL block = nullptr;
        BYTE* data = _Image_ExtractImage(so_, w, h, &at, xlo, mode, &block, nullptr, mirror);
        if (!data) return "refused";
        // Rows come back without padding to four bytes: a mask row 3 pixels wide is 1 byte, a
        // colour row 2 wide is 2 bytes.
        DWORD rowBytes = mode == IMAGE_EXTRACT_MASK ? (w + 7) / 8 : w;
        // The result points into the locked block, so it is copied before the block is unlocked
        // and freed.
        std::string s((char*)data, rowBytes * h);
        GlobalUnlock(block);
        GlobalFree(block);
        return s;
    }
    BYTE bits_[12];
    HBITMAP hbm_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

TEST_F(ExtractTest, RowsMirrorsMasksAndRefusals) {
    // Index 0x11 and 0x21 are white, every other black.
    std::vector<ULONG> table(256, 0);
    table[0x11] = table[0x21] = 0xFFFFFF;
    XLATEOBJ xlo = {};
    xlo.flXlate = XO_TABLE;
    xlo.cEntries = 256;
    xlo.pulXlate = table.data();
    struct Case {
        const char* what;
        DWORD w, h;
        POINTL at;
        int mode;
        DWORD mirror;
        // Built from a C string, so an expected byte of 0 would cut it short; the cases avoid one.
        std::string expected;
    };
    // The cut at (1, 1) reads 0x11, 0x12 and then 0x21, 0x22: colour mode keeps the indices
    // although a table is passed. The mask at (0, 1) is 010 in both rows, 0x40, and reads the same
    // mirrored. From x 1 it is 100, mirrored within its 3 pixels to 001, so 0x20 and not 0x01.
    const Case cases[] = {
        {"a cut of the middle", 2, 2, {1, 1}, IMAGE_EXTRACT_COLOR, 0, "\x11\x12\x21\x22"},
        {"mirrored in x", 2, 2, {1, 1}, IMAGE_EXTRACT_COLOR, IMAGE_MIRROR_X, "\x12\x11\x22\x21"},
        {"mirrored in y", 2, 2, {1, 1}, IMAGE_EXTRACT_COLOR, IMAGE_MIRROR_Y, "\x21\x22\x11\x12"},
        {"mirrored both ways", 2, 2, {1, 1}, IMAGE_EXTRACT_COLOR, IMAGE_MIRROR_X | IMAGE_MIRROR_Y, "\x22\x21\x12\x11"},
        {"mask of the white entries", 3, 2, {0, 1}, IMAGE_EXTRACT_MASK, 0, "\x40\x40"},
        {"mask mirrored in x", 3, 2, {0, 1}, IMAGE_EXTRACT_MASK, IMAGE_MIRROR_X, "\x40\x40"},
        {"mask from x 1, mirrored", 3, 1, {1, 1}, IMAGE_EXTRACT_MASK, IMAGE_MIRROR_X, "\x20"},
        {"beyond the right edge", 2, 1, {3, 0}, IMAGE_EXTRACT_COLOR, 0, "refused"},
        {"beyond the bottom", 1, 2, {0, 2}, IMAGE_EXTRACT_COLOR, 0, "refused"},
        {"a negative point", 1, 1, {-1, 0}, IMAGE_EXTRACT_COLOR, 0, "refused"},
        {"no pixels", 0, 1, {0, 0}, IMAGE_EXTRACT_COLOR, 0, "refused"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Extract(c.w, c.h, c.at, &xlo, c.mode, c.mirror), c.expected) << c.what;
    // Starts null so that the check below shows a refusal hands back no block; Extract relies on
    // this, returning without freeing when it gets no data.
    HGLOBAL block = nullptr;
    POINTL at = {0, 0};
    EXPECT_EQ(_Image_ExtractImage(nullptr, 1, 1, &at, nullptr, 0, &block, nullptr, 0), nullptr);
    EXPECT_EQ(block, nullptr);
}

} // namespace
