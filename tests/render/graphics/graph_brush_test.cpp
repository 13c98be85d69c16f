// Brushes, patterns, object colour and raster operations: the mix and ROP
// conversions and the pattern stretch.
#include "graph_brush.h"

#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr WORD kDdmPatternAtDeviceResolution = 386;

// Every engine mix (the foreground in the low byte) and its ROP3, both ways.
TEST(BrushRop, EveryMixHasItsRop3AndBack) {
    struct Case {
        MIX mix;
        DWORD rop3;
    };
    static const Case kCases[] = {
        {16, 0xFF}, {1, 0x00},  {2, 0x05},  {3, 0x0A},  {4, 0x0F},  {5, 0x50},  {6, 0x55},  {7, 0x5A},
        {8, 0x5F},  {9, 0xA0},  {10, 0xA5}, {11, 0xAA}, {12, 0xAF}, {13, 0xF0}, {14, 0xF5}, {15, 0xFA},
    };
    for (const Case& c : kCases) {
        // A mix with the same background: the ROP4 repeats the ROP3.
        MIX mix = c.mix << 8 | c.mix;
        EXPECT_EQ(MixToRop4(mix), c.rop3 << 8 | c.rop3) << "mix " << c.mix;
        EXPECT_EQ(Rop4ToMix(c.rop3 << 8 | c.rop3), mix) << "ROP3 " << std::hex << c.rop3;
    }
}

TEST(BrushRop, MixesAndRop4s) {
    struct Case {
        const char* what;
        MIX mix;
        DWORD rop4;
    };
    static const Case kCases[] = {
        {"copy pen over a no-operation background", 0x0B0D, 0xAAF0},
        {"white, mix 16, is index 0", 0x1010, 0xFFFF},
        {"only the low four bits of each byte count", 0xFBFD, 0xAAF0},
    };
    for (const Case& c : kCases) EXPECT_EQ(MixToRop4(c.mix), c.rop4) << c.what;
    EXPECT_EQ(Rop4ToMix(0xAAF0), 0x0B0Du);
    // A ROP3 that is no mix's comes back as copy pen, in either byte.
    EXPECT_EQ(Rop4ToMix(0x66CC), 0x0D0Du);
    EXPECT_EQ(Rop4ToMix(0x00CC), 0x010Du);
}

TEST(BrushRop, ThePenKeepsOnlyItsFourRop3s) {
    for (int rop3 = 0; rop3 < 256; ++rop3) {
        bool kept = rop3 == 0xA0 || rop3 == 0xAA || rop3 == 0xF0 || rop3 == 0xFA;
        EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_OBJ_PEN, rop3), kept ? rop3 : 0xF0) << rop3;
        EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_OBJ_BRUSH, rop3), rop3) << rop3;
        EXPECT_EQ(XlRop3Convert(nullptr, GRAPH_OBJ_BOTH, rop3), rop3) << rop3;
    }
}

class BrushStretchTest : public rendertest::PdevTest {};

TEST_F(BrushStretchTest, PatternPixelSizes) {
    struct Case {
        DWORD deviceResolution; // DDM 386
        DWORD dpi;              // DDM 20
        DWORD patternDpi;       // DDM 348
        int use;
        int stretch;
    };
    static const Case kCases[] = {
        {1, 600, 300, GRAPH_PATTERN_BRUSH, 2},     {1, 600, 300, GRAPH_PATTERN_STAMP, 2},
        {1, 600, 300, GRAPH_PATTERN_HATCH, 1},     {0, 600, 300, GRAPH_PATTERN_BRUSH, 4},
        {0, 600, 300, GRAPH_PATTERN_HATCH, 2},     {0, 600, 150, GRAPH_PATTERN_BRUSH, 8},
        {0, 600, 200, GRAPH_PATTERN_HATCH, 3},     {1, 1200, 200, GRAPH_PATTERN_BRUSH, 1},
        // Half of 1200 / 1200 would be no size at all.
        {1, 1200, 200, GRAPH_PATTERN_HATCH, 1},    {1, 600, 300, GRAPH_PATTERN_LINESTYLE, 48},
        {0, 1200, 150, GRAPH_PATTERN_LINESTYLE, 48},
    };
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    for (const Case& c : kCases) {
        SetItem(pdev, kDdmPatternAtDeviceResolution, c.deviceResolution);
        SetItem(pdev, DDM_PRINTQUALITY, c.dpi);
        SetItem(pdev, DDM_PATTERN_RESOLUTION, c.patternDpi);
        EXPECT_EQ(GetPatternStretchSize(pdev, c.use), c.stretch)
            << "DDM 386 " << c.deviceResolution << ", " << c.dpi << " dpi, pattern " << c.patternDpi << " dpi, use "
            << c.use;
    }
    // A resolution that cannot be read divides nothing.
    SetItem(pdev, kDdmPatternAtDeviceResolution, 0);
    SetItem(pdev, DDM_PATTERN_RESOLUTION, 0);
    EXPECT_EQ(GetPatternStretchSize(pdev, GRAPH_PATTERN_BRUSH), 0);
    EXPECT_EQ(GetPatternStretchSize(nullptr, GRAPH_PATTERN_HATCH), 0);
}

} // namespace
