// The engine's blits on its own bitmaps, checked pixel by pixel and byte by
// byte: all 256 ROP3s, the packing of every target depth in either row
// order, unaligned source reads at every depth, masks, clips, brush
// patterns from their origin, the cut of a source reaching outside its
// bitmap, stretches in each mode and mirrored, and the refusals. The road
// of these calls to a driver's device surface is pinned through the GDI
// (gdi_blit_test.cpp).
#include "mrltest.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

class EngineBlitTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(plat_EngLiveObjects(), 0u);
    }
    void TearDown() override {
        for (SURFOBJ* so : locked_) EngUnlockSurface(so);
        for (BRUSHOBJ* b : brushes_) plat_EngDeleteBrush(b);
        for (CLIPOBJ* c : clips_) plat_EngDeleteClip(c);
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        RootTest::TearDown();
    }
    // A zeroed engine bitmap, kept locked until the end.
    SURFOBJ* Bitmap(LONG cx, LONG cy, ULONG format, bool topDown = true) {
        HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
        EXPECT_NE(hbm, nullptr);
        SURFOBJ* so = EngLockSurface((HSURF)hbm);
        EngDeleteSurface((HSURF)hbm); // the lock keeps it
        locked_.push_back(so);
        return so;
    }
    // An 8-bit pattern brush of the colours (0x00BBGGRR), realized by no
    // driver, for a blue-green-red target.
    BRUSHOBJ* Pattern(LONG cx, LONG cy, const std::vector<ULONG>& colors) {
        std::vector<BYTE> bits((size_t)4 * cy, 0);
        for (LONG y = 0; y < cy; ++y)
            for (LONG x = 0; x < cx; ++x) bits[(size_t)y * 4 + x] = (BYTE)(y * cx + x);
        BRUSHOBJ* b = plat_EngCreatePatternBrush(nullptr, nullptr, HS_DDI_MAX, BMF_8BPP, SIZEL{cx, cy}, 4, BMF_TOPDOWN,
                                                 bits.data(), colors.data(), (ULONG)colors.size());
        EXPECT_NE(b, nullptr);
        brushes_.push_back(b);
        return b;
    }
    std::vector<SURFOBJ*> locked_;
    std::vector<BRUSHOBJ*> brushes_;
    std::vector<CLIPOBJ*> clips_;
};

BYTE* Row(SURFOBJ* so, LONG y) { return (BYTE*)so->pvScan0 + (ptrdiff_t)y * so->lDelta; }

ULONG Px24(SURFOBJ* so, LONG x, LONG y) {
    const BYTE* p = Row(so, y) + 3 * x;
    return (ULONG)(p[0] | p[1] << 8 | p[2] << 16);
}
void Set24(SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* p = Row(so, y) + 3 * x;
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
}

std::string Hex(const BYTE* p, size_t n) {
    std::string s;
    char h[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(h, sizeof h, "%02x", p[i]);
        s += h;
    }
    return s;
}

} // namespace

// With pattern 0xF0, source 0xCC and destination 0xAA in every channel, each
// ROP3 leaves its own code: its truth table read bit by bit.
TEST_F(EngineBlitTest, EveryRop3GivesItsTruthTable) {
    SURFOBJ* target = Bitmap(256, 1, BMF_24BPP);
    SURFOBJ* source = Bitmap(256, 1, BMF_24BPP);
    for (LONG x = 0; x < 256; ++x) {
        Set24(target, x, 0, 0xAAAAAA);
        Set24(source, x, 0, 0xCCCCCC);
    }
    BRUSHOBJ* brush = Pattern(1, 1, {RGB(0xF0, 0xF0, 0xF0)});
    for (DWORD rop = 0; rop < 256; ++rop) {
        RECTL r = {(LONG)rop, 0, (LONG)rop + 1, 1};
        POINTL at = {(LONG)rop, 0}, origin = {0, 0};
        ASSERT_TRUE(EngBitBlt(target, source, nullptr, nullptr, nullptr, &r, &at, nullptr, brush, &origin,
                              rop | rop << 8))
            << rop << " " << plat_ErrorName(GetLastError());
        EXPECT_EQ(Px24(target, (LONG)rop, 0), rop * 0x010101u) << "ROP3 0x" << std::hex << rop;
    }
}

// Pixels 1 and 2 of 4 inverted, at every target depth, in the row at the
// top whichever way the rows lie in memory.
TEST_F(EngineBlitTest, EveryTargetDepthPacksItsPixels) {
    struct Case {
        ULONG format;
        const char* row; // the top row's bytes after the blit
    } cases[] = {
        {BMF_1BPP, "60"},
        {BMF_4BPP, "0ff0"},
        {BMF_8BPP, "00ffff00"},
        {BMF_16BPP, "0000ffffffff0000"},
        {BMF_24BPP, "000000ffffffffffff000000"},
        {BMF_32BPP, "00000000ffffffffffffffff00000000"},
    };
    for (const Case& c : cases) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE("format " + std::to_string(c.format) + (topDown ? " top-down" : " bottom-up"));
            SURFOBJ* so = Bitmap(4, 2, c.format, topDown);
            RECTL r = {1, 0, 3, 1};
            ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x5555));
            size_t bytes = strlen(c.row) / 2;
            EXPECT_EQ(Hex(Row(so, 0), bytes), c.row);
            EXPECT_EQ(Hex(Row(so, 1), bytes), std::string(2 * bytes, '0')) << "the second row untouched";
            const BYTE* first = (const BYTE*)so->pvBits; // the first row in memory
            EXPECT_EQ(Hex(first, bytes), topDown ? c.row : std::string(2 * bytes, '0'));
        }
    }
    SURFOBJ* four = Bitmap(4, 1, BMF_4BPP);
    RECTL r = {1, 0, 3, 1};
    ASSERT_TRUE(EngEraseSurface(four, &r, 0x15));
    EXPECT_EQ(Hex(Row(four, 0), 2), "0550") << "the index cut to four bits, odd pixel in the low nibble";
}

// A source read from x = 3 at every depth lands index for index (no
// translation) in a 32-bit target, the source bottom-up.
TEST_F(EngineBlitTest, SourcesAreReadFromAnyPixelAtEveryDepth) {
    struct Case {
        ULONG format;
        std::vector<BYTE> row; // 8 pixels
        std::vector<ULONG> expected; // pixels 3 to 6
    } cases[] = {
        {BMF_1BPP, {0x1B}, {1, 1, 0, 1}},
        {BMF_4BPP, {0x01, 0x23, 0x45, 0x67}, {3, 4, 5, 6}},
        {BMF_8BPP, {0, 1, 2, 0x83, 0x84, 0x85, 0x86, 7}, {0x83, 0x84, 0x85, 0x86}},
        {BMF_16BPP, {0, 0, 0, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0, 0x80, 1, 0, 0, 0}, {0x1234, 0x5678, 0x8000, 1}},
        {BMF_24BPP, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0},
         {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
        {BMF_32BPP, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0},
         {0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        SURFOBJ* src = Bitmap(8, 2, c.format, false);
        memcpy(Row(src, 1), c.row.data(), c.row.size());
        SURFOBJ* dst = Bitmap(4, 1, BMF_32BPP);
        RECTL r = {0, 0, 4, 1};
        POINTL at = {3, 1};
        ASSERT_TRUE(EngCopyBits(dst, src, nullptr, nullptr, &r, &at)) << plat_ErrorName(GetLastError());
        for (LONG x = 0; x < 4; ++x) {
            ULONG v;
            memcpy(&v, Row(dst, 0) + 4 * x, 4);
            EXPECT_EQ(v, c.expected[x]) << "pixel " << x;
        }
    }
}

// A mask chooses between the ROP4's two ROP3s; a complex clip limits the
// drawing to its rectangles; a pattern repeats from the brush origin; a
// source point left of the source moves the target edge with it.
TEST_F(EngineBlitTest, MasksClipsPatternsAndCutSources) {
    SURFOBJ* src = Bitmap(4, 1, BMF_24BPP);
    for (LONG x = 0; x < 4; ++x) Set24(src, x, 0, 0x222222 * (ULONG)(x + 1));
    SURFOBJ* mask = Bitmap(8, 1, BMF_1BPP);
    Row(mask, 0)[0] = 0x5A; // 0101 1010
    SURFOBJ* dst = Bitmap(4, 1, BMF_24BPP);
    for (LONG x = 0; x < 4; ++x) Set24(dst, x, 0, 0x111111);
    RECTL r = {0, 0, 4, 1};
    POINTL at = {0, 0}, maskAt = {4, 0};
    ASSERT_TRUE(EngBitBlt(dst, src, mask, nullptr, nullptr, &r, &at, &maskAt, nullptr, nullptr, 0xAACC));
    const ULONG masked[4] = {0x222222, 0x111111, 0x666666, 0x111111}; // mask 1010 from x = 4
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(Px24(dst, x, 0), masked[x]) << "masked, pixel " << x;

    const RECTL parts[2] = {{0, 0, 2, 1}, {3, 0, 4, 1}};
    RECTL bounds = {0, 0, 4, 1};
    CLIPOBJ* clip = plat_EngCreateClip(DC_COMPLEX, &bounds, parts, 2);
    ASSERT_NE(clip, nullptr);
    clips_.push_back(clip);
    SURFOBJ* eight = Bitmap(4, 1, BMF_8BPP);
    ASSERT_TRUE(EngBitBlt(eight, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x5555));
    EXPECT_EQ(Hex(Row(eight, 0), 4), "ffff00ff");

    BRUSHOBJ* brush = Pattern(2, 2, {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)});
    SURFOBJ* tiled = Bitmap(4, 2, BMF_24BPP);
    RECTL all = {0, 0, 4, 2};
    POINTL origin = {1, 0};
    ASSERT_TRUE(EngBitBlt(tiled, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush, &origin, 0xF0F0));
    const ULONG rows[2][4] = {{0x020000, 0x010000, 0x020000, 0x010000}, {0x040000, 0x030000, 0x040000, 0x030000}};
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x) EXPECT_EQ(Px24(tiled, x, y), rows[y][x]) << x << "," << y;

    SURFOBJ* cut = Bitmap(4, 1, BMF_24BPP);
    POINTL left = {-2, 0};
    ASSERT_TRUE(EngCopyBits(cut, src, nullptr, nullptr, &r, &left));
    const ULONG moved[4] = {0, 0, 0x222222, 0x444444};
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(Px24(cut, x, 0), moved[x]) << "cut, pixel " << x;
}

// Shrinking keeps the AND (BLACKONWHITE), the OR (WHITEONBLACK) or one
// (COLORONCOLOR) of the pixels that fall together; a target rectangle given
// right to left or a source given bottom to top mirrors.
TEST_F(EngineBlitTest, StretchesKeepPixelsByTheirModeAndMirror) {
    SURFOBJ* src = Bitmap(4, 2, BMF_8BPP);
    const BYTE top[4] = {0x0F, 0xF0, 0x3C, 0xC3}, bottom[4] = {1, 2, 3, 4};
    memcpy(Row(src, 0), top, 4);
    memcpy(Row(src, 1), bottom, 4);
    struct Case {
        const char* name;
        RECTL to, from;
        ULONG mode;
        LONG cx, cy;
        const char* rows; // the target's rows, "|" between them
    } cases[] = {
        {"AND", {0, 0, 2, 1}, {0, 0, 4, 1}, BLACKONWHITE, 2, 1, "0000"},
        {"OR", {0, 0, 2, 1}, {0, 0, 4, 1}, WHITEONBLACK, 2, 1, "ffff"},
        {"one of them", {0, 0, 2, 1}, {0, 0, 4, 1}, COLORONCOLOR, 2, 1, "0f3c"},
        {"halftone as one of them", {0, 0, 2, 1}, {0, 0, 4, 1}, HALFTONE, 2, 1, "0f3c"},
        {"twice as large", {0, 0, 4, 2}, {0, 0, 2, 1}, COLORONCOLOR, 4, 2, "0f0ff0f0|0f0ff0f0"},
        {"mirrored in x", {4, 0, 0, 1}, {0, 0, 4, 1}, COLORONCOLOR, 4, 1, "c33cf00f"},
        {"mirrored in y", {0, 0, 2, 2}, {0, 2, 2, 0}, COLORONCOLOR, 2, 2, "0102|0ff0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ* dst = Bitmap(c.cx, c.cy, BMF_8BPP);
        RECTL to = c.to, from = c.from;
        ASSERT_TRUE(EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr, c.mode))
            << plat_ErrorName(GetLastError());
        std::string rows;
        for (LONG y = 0; y < c.cy; ++y) rows += (y ? "|" : "") + Hex(Row(dst, y), (size_t)c.cx);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(EngineBlitTest, BadBlitsAreRefused) {
    SURFOBJ* dst = Bitmap(4, 4, BMF_24BPP);
    SURFOBJ* src = Bitmap(4, 4, BMF_24BPP);
    SURFOBJ* eightMask = Bitmap(4, 4, BMF_8BPP);
    HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{10, 10}, BMF_24BPP);
    ASSERT_NE(device, nullptr);
    SURFOBJ* onDevice = EngLockSurface(device);
    EngDeleteSurface(device);
    locked_.push_back(onDevice);
    RECTL r = {0, 0, 2, 2}, backwards = {2, 0, 0, 2}, outside = {2, 2, 6, 4};
    POINTL at = {0, 0};
    struct Case {
        const char* name;
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"no rectangle", [&] { return EngBitBlt(dst, src, nullptr, nullptr, nullptr, nullptr, &at, nullptr, nullptr, nullptr, 0xCCCC); },
         ERROR_INVALID_PARAMETER},
        {"a rectangle right to left",
         [&] { return EngBitBlt(dst, src, nullptr, nullptr, nullptr, &backwards, &at, nullptr, nullptr, nullptr, 0xCCCC); },
         ERROR_INVALID_PARAMETER},
        {"a copy without a source",
         [&] { return EngBitBlt(dst, nullptr, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0xCCCC); },
         ERROR_INVALID_PARAMETER},
        {"a fill without a brush",
         [&] { return EngBitBlt(dst, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0); },
         ERROR_INVALID_PARAMETER},
        {"two ROP3s without a one-bit mask",
         [&] { return EngBitBlt(dst, src, eightMask, nullptr, nullptr, &r, &at, &at, nullptr, nullptr, 0xAACC); },
         ERROR_INVALID_PARAMETER},
        {"a ROP4 beyond 16 bits",
         [&] { return EngBitBlt(dst, src, nullptr, nullptr, nullptr, &r, &at, nullptr, nullptr, nullptr, 0x1CCCC); },
         ERROR_INVALID_PARAMETER},
        {"a source point beyond the engine's coordinates",
         [&] {
             POINTL far = {-(1 << 30), 0};
             return EngBitBlt(dst, src, nullptr, nullptr, nullptr, &r, &far, nullptr, nullptr, nullptr, 0xCCCC);
         },
         ERROR_INVALID_PARAMETER},
        {"a stretch from outside the source",
         [&] { return EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &outside, nullptr, COLORONCOLOR); },
         ERROR_INVALID_PARAMETER},
        {"a copy onto a device surface no driver reaches",
         [&] { return EngCopyBits(onDevice, src, nullptr, nullptr, &r, &at); }, ERROR_NOT_SUPPORTED},
        {"a stretch onto it",
         [&] { return EngStretchBlt(onDevice, src, nullptr, nullptr, nullptr, nullptr, nullptr, &r, &r, nullptr, COLORONCOLOR); },
         ERROR_NOT_SUPPORTED},
        {"erasing it", [&] { return EngEraseSurface(onDevice, &r, 0); }, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_ERROR(c.error) << c.name;
    }
}
