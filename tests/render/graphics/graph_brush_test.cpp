// Brushes, patterns, object colour and raster operations, read back from
// the stream: the mix and ROP conversions, the pattern stretch, the colour
// setters, the object colour of solid brushes and of brushes the engine
// realizes through the driver at every depth, and a page of brushes drawn
// by the independent interpreter.
#include "graph_brush.h"

#include "colorconv.h"
#include "colorjudge.h"
#include "ddm_ids.h"
#include "job/output_fixture.h"
#include "mrltest_printers.h"
#include "pxl_interpreter.h"
#include "render_fixture.h"
#include "xl_gs.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using rendertest::Names;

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
    // A resolution that cannot be read divides nothing, and the pattern
    // keeps a size: every use stretches by at least 1.
    SetItem(pdev, kDdmPatternAtDeviceResolution, 0);
    SetItem(pdev, DDM_PATTERN_RESOLUTION, 0);
    for (int use : {GRAPH_PATTERN_STAMP, GRAPH_PATTERN_HATCH, GRAPH_PATTERN_BRUSH})
        EXPECT_EQ(GetPatternStretchSize(pdev, use), 1) << "use " << use;
    SetItem(pdev, kDdmPatternAtDeviceResolution, 1);
    SetItem(pdev, DDM_PRINTQUALITY, 2400);
    EXPECT_EQ(GetPatternStretchSize(pdev, GRAPH_PATTERN_HATCH), 1);
    EXPECT_EQ(GetPatternStretchSize(nullptr, GRAPH_PATTERN_HATCH), 1);
}

} // namespace

// ---------------------------------------------------------------- the colour setters

// A PDEV of the colour model writing into a spooler document, with the job's
// colour judgement and a colour conversion that asks nothing of the colour
// library (every setting of the conversion off), so that colours arrive as
// they are given: 600 dots per inch, patterns at the device resolution.
class BrushTest : public rendertest::OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ColorJudge_InitColorJudgeInfo(&pdev_->colorJudge), 0);
        pdev_->colorConv = (ColorConvParam*)GlobalAlloc(GPTR, sizeof(ColorConvParam));
        ASSERT_NE(pdev_->colorConv, nullptr);
        SetItem(pdev_, DDM_PRINTQUALITY, 600);
        SetItem(pdev_, kDdmPatternAtDeviceResolution, 1);
        SetItem(pdev_, kDdmGraphicsGrey, 0);
        Take();
    }
    void TearDown() override {
        if (pdev_) {
            ColorJudge_DisposeColorJudgeInfo(&pdev_->colorJudge);
            if (pdev_->colorConv) GlobalFree(pdev_->colorConv);
            pdev_->colorConv = nullptr;
        }
        OutputTest::TearDown();
    }
    // DDM 455: 2 makes grey graphics grey (the conversion's flat grey).
    static constexpr WORD kDdmGraphicsGrey = 455;
};

// Colours as the renderer keeps them: blue, green, red.
const BYTE kRed[3] = {0x00, 0x00, 0xFF};
const BYTE kBlue[3] = {0xFF, 0x00, 0x00};
const BYTE kWhiteBgr[3] = {0xFF, 0xFF, 0xFF};
const BYTE kGrey[3] = {0x80, 0x80, 0x80};
const BYTE kLightGrey[3] = {0xC0, 0xC0, 0xC0};

// 8 x 8 one-bit patterns, rows padded to four bytes.
struct Bits8 {
    BYTE b[32];
};
Bits8 Rows8(BYTE even, BYTE odd) {
    Bits8 r = {};
    for (int y = 0; y < 8; ++y) r.b[y * 4] = y % 2 ? odd : even;
    return r;
}
const Bits8 kChecker = Rows8(0xAA, 0x55);
// Every bit of the eight pixels is 1; the padding bits beyond them are 0
// and do not count.
const Bits8 kOnes = Rows8(0xFF, 0xFF);
const Bits8 kZeros = Rows8(0x00, 0x00);

const char kTx0[] = "SetPaintTxMode TxMode=ubyte(0)";
const char kSrc0[] = "SetSourceTxMode TxMode=ubyte(0)";
const char kTx1[] = "SetPaintTxMode TxMode=ubyte(1)";
const char kSrc1[] = "SetSourceTxMode TxMode=ubyte(1)";
const char kRgbSpace[] = "SetColorSpace ColorSpace=ubyte(2)";
const char kGreySpace[] = "SetColorSpace ColorSpace=ubyte(1)";
const char kChecker8[] = "BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) "
                         "SourceHeight=uint16(8) DestinationSize=uint16_xy(8, 8) PatternDefineID=sint16(0) "
                         "PatternPersistence=ubyte(0)";
const char kCheckerData[] = "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=ubyte(0) data "
                            "0xFB[32] aa 00 00 00 55 00 00 00 aa 00 00 00 55 00 00 00 ...";

// One-bit patterns by background mode and colours: solid colours, the null
// brush, and two-colour palettes judged and converted (transparent: the
// background is white, and a white or grey 255 line becomes 254).
TEST_F(BrushTest, OneBitPatterns) {
    struct Case {
        const char* what;
        int bkMode;
        const BYTE* color0;
        const BYTE* color1;
        const Bits8* bits;
        DWORD greyGraphics; // DDM 455
        std::vector<std::string> ops;
    };
    const Case kCases[] = {
        {"opaque with equal colours is a solid colour", GRAPH_BK_OPAQUE, kRed, kRed, &kChecker, 0,
         {kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)"}},
        {"transparent with equal colours is still a pattern", GRAPH_BK_TRANSPARENT, kRed, kRed, &kChecker, 0,
         {kTx1, kSrc1,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, 0, 0, 255, 255, "
          "255)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
        {"opaque, all 1 bits: the colour of the 1 bits", GRAPH_BK_OPAQUE, kRed, kBlue, &kOnes, 0,
         {kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](0, 0, 255)"}},
        {"opaque, all 0 bits: the colour of the 0 bits", GRAPH_BK_OPAQUE, kRed, kBlue, &kZeros, 0,
         {kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)"}},
        {"transparent, all 0 bits: the colour of the 0 bits", GRAPH_BK_TRANSPARENT, kRed, kBlue, &kZeros, 0,
         {kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)"}},
        {"transparent, all 1 bits: nothing is drawn", GRAPH_BK_TRANSPARENT, kRed, kBlue, &kOnes, 0,
         {kTx0, kSrc0, "SetBrushSource NullBrush=ubyte(0)"}},
        {"opaque: both colours", GRAPH_BK_OPAQUE, kRed, kBlue, &kChecker, 0,
         {kTx0, kSrc0,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, 0, 0, 0, 0, 255)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
        {"transparent: a white line would vanish, it becomes 254", GRAPH_BK_TRANSPARENT, kWhiteBgr, kBlue,
         &kChecker, 0,
         {kTx1, kSrc1,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](254, 254, 254, 255, "
          "255, 255)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
        {"opaque grey: two grey levels", GRAPH_BK_OPAQUE, kGrey, kLightGrey, &kChecker, 2,
         {kTx0, kSrc0, "SetColorSpace ColorSpace=ubyte(1) PaletteDepth=ubyte(2) PaletteData=ubyte_array[2](128, 192)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
        {"transparent grey: the line and white", GRAPH_BK_TRANSPARENT, kGrey, kLightGrey, &kChecker, 2,
         {kTx1, kSrc1, "SetColorSpace ColorSpace=ubyte(1) PaletteDepth=ubyte(2) PaletteData=ubyte_array[2](128, 255)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
        {"transparent grey: a white line becomes 254", GRAPH_BK_TRANSPARENT, kWhiteBgr, kGrey, &kChecker, 2,
         {kTx1, kSrc1, "SetColorSpace ColorSpace=ubyte(1) PaletteDepth=ubyte(2) PaletteData=ubyte_array[2](254, 255)",
          kChecker8, kCheckerData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetItem(pdev_, kDdmGraphicsGrey, c.greyGraphics);
        xl_initcgs(pdev_);
        EXPECT_TRUE(XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, c.bkMode, c.color0, c.color1, nullptr, 8, 8, c.bits->b,
                                     GRAPH_MASK_BRUSH));
        EXPECT_EQ(TakeStrs(), c.ops);
    }
}

// The destination size of a pattern at 600 dots per inch: a one-bit brush
// pixel and a hatch pixel by the pattern resolution.
TEST_F(BrushTest, PatternDestinationSizes) {
    struct Case {
        const char* what;
        DWORD deviceResolution; // DDM 386
        DWORD patternDpi;       // DDM 348
        bool hatch;
        double size;
    };
    const Case kCases[] = {
        {"an 8 x 8 brush at the device resolution", 1, 300, false, 8},
        {"an 8 x 8 brush at 300 dots per inch", 0, 300, false, 16},
        {"a 16 x 16 hatch at 300 dots per inch", 0, 300, true, 16},
        {"a 16 x 16 hatch at the device resolution", 1, 300, true, 8},
        {"an 8 x 8 brush at 150 dots per inch", 0, 150, false, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetItem(pdev_, kDdmPatternAtDeviceResolution, c.deviceResolution);
        SetItem(pdev_, DDM_PATTERN_RESOLUTION, c.patternDpi);
        xl_initcgs(pdev_);
        EXPECT_TRUE(c.hatch ? XlSetHatchPattern(pdev_, GRAPH_OBJ_BRUSH, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, 4)
                            : XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, 8, 8,
                                               kChecker.b, GRAPH_MASK_BRUSH));
        mrltest::xl::Stream s = TakeOps();
        const mrltest::xl::Op* begin = s.find("BeginRastPattern");
        ASSERT_NE(begin, nullptr) << s.str();
        EXPECT_EQ(begin->get("SourceWidth").num(), c.hatch ? 16 : 8);
        EXPECT_EQ(begin->get("DestinationSize").x(), c.size);
        EXPECT_EQ(begin->get("DestinationSize").y(), c.size);
    }
}

// The hatches as 16 x 16 patterns, a 0 bit the line, with the line colour
// first in the palette; the brush origin places them.
TEST_F(BrushTest, HatchPatterns) {
    struct Case {
        int hatch;
        std::vector<int> rows; // the 16 rows of two bytes
    };
    const Case kCases[] = {
        {0, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
             0xFFFF, 0xFFFF, 0xFFFF}},
        {2, {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF, 0xFFE7, 0xFFF3,
             0xFFF9, 0xFFFC, 0x7FFE}},
        {5, {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF, 0xF3E7, 0xE7F3,
             0xCFF9, 0x9FFC, 0x3FFE}},
    };
    const POINTL origin = {5, 7};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.hatch);
        xl_initcgs(pdev_);
        EXPECT_TRUE(XlSetHatchPattern(pdev_, GRAPH_OBJ_PEN, GRAPH_BK_OPAQUE, kRed, kBlue, &origin, c.hatch));
        mrltest::xl::Stream s = TakeOps();
        const mrltest::xl::Op* data = s.find("ReadRastPattern");
        ASSERT_NE(data, nullptr) << s.str();
        std::string expected;
        for (int row : c.rows) expected += std::string{(char)(row >> 8), (char)row, '\xFF', '\xFF'};
        EXPECT_EQ(data->data, expected);
        ASSERT_NE(s.find("SetPenSource"), nullptr);
        EXPECT_EQ(s.find("SetPenSource")->str(),
                  "SetPenSource PatternSelectID=sint16(0) PatternOrigin=sint16_xy(5, 7)");
        EXPECT_EQ(s.find("SetColorSpace")->get("PaletteData").str(), "ubyte_array[6](255, 0, 0, 0, 0, 255)");
    }
    // There is no seventh hatch.
    for (int hatch : {-1, 6}) {
        EXPECT_FALSE(XlSetHatchPattern(pdev_, GRAPH_OBJ_PEN, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, hatch));
        EXPECT_TRUE(Take().empty()) << hatch;
    }
}

// The transparent stamp's two passes: the dots cleared with black, then the
// stamp colour added where they were.
TEST_F(BrushTest, TransparentStampPasses) {
    const BYTE stamp[3] = {0x00, 0x80, 0xFF}; // orange, blue first
    const char kStamp8[] = "BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) "
                           "SourceHeight=uint16(8) DestinationSize=uint16_xy(8, 8) PatternDefineID=sint16(0) "
                           "PatternPersistence=ubyte(0)";
    const char kStampData[] = "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=ubyte(0) data "
                              "0xFB[32] bb 00 00 00 bb 00 00 00 ee 00 00 00 ee 00 00 00 ...";
    EXPECT_TRUE(XlSetTransparentStampPattern(pdev_, GRAPH_OBJ_BRUSH, stamp, FALSE));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{
                              "SetROP ROP3=ubyte(160)", kTx0, kSrc0,
                              "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](0, "
                              "0, 0, 255, 255, 255)",
                              kStamp8, kStampData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}));
    EXPECT_TRUE(XlSetTransparentStampPattern(pdev_, GRAPH_OBJ_BRUSH, stamp, TRUE));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{
                              "SetROP ROP3=ubyte(250)",
                              "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6]"
                              "(255, 128, 0, 0, 0, 0)",
                              kStamp8, kStampData, "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0)"}));
}

// Solid colours for the pen, the brush and both, in RGB and, for grey
// graphics, in grey; nothing already in force goes out again.
TEST_F(BrushTest, SolidColours) {
    EXPECT_TRUE(XlSetSolidColor(pdev_, kRed, GRAPH_OBJ_BOTH, 0));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{kRgbSpace, "SetPenSource RGBColor=ubyte_array[3](255, 0, 0)",
                                                    "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)"}));
    EXPECT_TRUE(XlSetSolidColor(pdev_, kRed, GRAPH_OBJ_BRUSH, 0));
    EXPECT_TRUE(XlSetSolidColor(pdev_, kRed, GRAPH_OBJ_PEN, 0));
    EXPECT_TRUE(Take().empty());
    SetItem(pdev_, kDdmGraphicsGrey, 2);
    EXPECT_TRUE(XlSetSolidColor(pdev_, kGrey, GRAPH_OBJ_PEN, 0));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{kGreySpace, "SetPenSource GrayLevel=ubyte(128)"}));
    // A colour that is not grey stays RGB.
    EXPECT_TRUE(XlSetSolidColor(pdev_, kBlue, GRAPH_OBJ_BRUSH, 0));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](0, 0, 255)"}));
}

// The conversion flag says whose settings a colour takes: 1 (text) the
// text's grey treatment, 0 (the drawing code) the graphics'. DDM 455 keeps
// grey objects grey: 1 text, 2 graphics, 3 both.
TEST_F(BrushTest, TextAndGraphicsColoursTakeTheirOwnGreyTreatment) {
    static const char kGreyPen[] = "SetPenSource GrayLevel=ubyte(128)";
    static const char kRgbPen[] = "SetPenSource RGBColor=ubyte_array[3](128, 128, 128)";
    struct Case {
        DWORD greyTreatment; // DDM 455
        DWORD convFlag;
        bool grey;
    } cases[] = {
        {1, 1, true}, {1, 0, false}, {2, 1, false}, {2, 0, true}, {3, 1, true}, {3, 0, true}, {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DDM 455 = " + std::to_string(c.greyTreatment) + ", flag " + std::to_string(c.convFlag));
        SetItem(pdev_, kDdmGraphicsGrey, c.greyTreatment);
        xl_initcgs(pdev_);
        EXPECT_TRUE(XlSetSolidColor(pdev_, kGrey, GRAPH_OBJ_PEN, c.convFlag));
        EXPECT_EQ(TakeStrs(), c.grey ? (std::vector<std::string>{kGreySpace, kGreyPen})
                                     : (std::vector<std::string>{kRgbSpace, kRgbPen}));
    }
}

// Without the job's colour judgement or conversion no colour can be set,
// and nothing is written; bad arguments are refused the same way.
TEST_F(BrushTest, ColoursThatCannotBeSet) {
    ColorConvParam* conversion = pdev_->colorConv;
    pdev_->colorConv = nullptr;
    EXPECT_FALSE(XlSetSolidColor(pdev_, kRed, GRAPH_OBJ_BRUSH, 0));
    EXPECT_FALSE(XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, 8, 8, kChecker.b,
                                  GRAPH_MASK_BRUSH));
    pdev_->colorConv = conversion;
    ColorJudgeInfo* judge = pdev_->colorJudge;
    pdev_->colorJudge = nullptr;
    EXPECT_FALSE(XlSetSolidColor(pdev_, kRed, GRAPH_OBJ_BRUSH, 0));
    pdev_->colorJudge = judge;
    Take(); // the transfer modes went out before the pattern's palette failed
    EXPECT_FALSE(XlSetSolidColor(pdev_, kRed, 0, 0));
    EXPECT_FALSE(XlSetSolidColor(pdev_, kRed, 4, 0));
    EXPECT_FALSE(XlSetSolidColor(nullptr, kRed, GRAPH_OBJ_PEN, 0));
    EXPECT_FALSE(XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, 3, kRed, kBlue, nullptr, 8, 8, kChecker.b, GRAPH_MASK_BRUSH));
    EXPECT_FALSE(XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, 0, 8, kChecker.b,
                                  GRAPH_MASK_BRUSH));
    EXPECT_FALSE(XlSetMaskPattern(pdev_, GRAPH_OBJ_BRUSH, GRAPH_BK_OPAQUE, kRed, kBlue, nullptr, 8, 8, nullptr,
                                  GRAPH_MASK_BRUSH));
    EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------- object colour

// A solid brush as the engine hands it: its device colour index (blue in
// the low byte); the engine is not asked for a realization.
BRUSHOBJ SolidBrush(DWORD bgrIndex) {
    BRUSHOBJ b = {};
    b.iSolidColor = bgrIndex;
    return b;
}

// The ROP of each object kind and the transfer modes of a solid colour;
// without a brush only the ROP and the transfer modes.
TEST_F(BrushTest, RopsOfTheObjectKinds) {
    struct Case {
        const char* what;
        BYTE kind;
        bool brush;
        DWORD rop4;
        std::vector<std::string> ops;
    };
    const std::string kRedPen = "SetPenSource RGBColor=ubyte_array[3](255, 0, 0)";
    const std::string kRedBrush = "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)";
    const Case kCases[] = {
        {"a pen with ROP3 0x66 draws with copy pen", GRAPH_OBJ_PEN, true, 0x6666,
         {"SetROP ROP3=ubyte(240)", kTx0, kSrc0, kRgbSpace, kRedPen}},
        {"a brush keeps 0x66", GRAPH_OBJ_BRUSH, true, 0x6666,
         {"SetROP ROP3=ubyte(102)", kTx0, kSrc0, kRgbSpace, kRedBrush}},
        {"a pen keeps merge pen", GRAPH_OBJ_PEN, true, 0xFAFA,
         {"SetROP ROP3=ubyte(250)", kTx0, kSrc0, kRgbSpace, kRedPen}},
        {"both: the pen's limit does not apply", GRAPH_OBJ_BOTH, true, 0x6666,
         {"SetROP ROP3=ubyte(102)", kTx0, kSrc0, kRgbSpace, kRedPen, kRedBrush}},
        {"no ROP: the device's stays", GRAPH_OBJ_BRUSH, true, 0, {kTx0, kSrc0, kRgbSpace, kRedBrush}},
        {"no brush: the ROP and the transfer modes", GRAPH_OBJ_PEN, false, 0x5555,
         {"SetROP ROP3=ubyte(240)", kTx0, kSrc0}},
        {"the stamp's second-pass pen is the pen", GRAPH_OBJ_STAMP_PEN, true, 0x6666,
         {"SetROP ROP3=ubyte(240)", kTx0, kSrc0, kRgbSpace, kRedPen}},
        {"the stamp's second-pass brush is the brush", GRAPH_OBJ_STAMP_BRUSH, true, 0x6666,
         {"SetROP ROP3=ubyte(102)", kTx0, kSrc0, kRgbSpace, kRedBrush}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        xl_initcgs(pdev_);
        BRUSHOBJ red = SolidBrush(0xFF0000);
        EXPECT_TRUE(
            Graph_bSetObjectColor(pdev_, c.kind, nullptr, c.brush ? &red : nullptr, c.rop4 ? &c.rop4 : nullptr));
        EXPECT_EQ(TakeStrs(), c.ops);
    }
}

// While a transparent stamp is drawn, a solid colour becomes the stamp's
// colour (DDM 301, a COLORREF) in the stamp pattern: the first pass clears,
// the second pass (the negated kinds) colours.
TEST_F(BrushTest, SolidColoursOfATransparentStamp) {
    SetItem(pdev_, DDM_STAMP_COLOR, RGB(255, 128, 0));
    pdev_->pageCtrl.stampDrawing = 1;
    pdev_->jobInfo.stampPerPage = 1;
    pdev_->jobInfo.stampTransparent = 1;
    BRUSHOBJ blue = SolidBrush(0x0000FF);
    const DWORD copy = 0xF0F0;
    const char kStamp8[] = "BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) "
                           "SourceHeight=uint16(8) DestinationSize=uint16_xy(8, 8) PatternDefineID=sint16(0) "
                           "PatternPersistence=ubyte(0)";
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, &blue, &copy));
    std::vector<std::string> first = TakeStrs();
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 7),
              (std::vector<std::string>{"SetROP ROP3=ubyte(240)", kTx1, kSrc1, "SetROP ROP3=ubyte(160)", kTx0, kSrc0,
                                        "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData="
                                        "ubyte_array[6](0, 0, 0, 255, 255, 255)"}));
    EXPECT_EQ(first[7], kStamp8);
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_STAMP_BRUSH, nullptr, &blue, &copy));
    std::vector<std::string> second = TakeStrs();
    ASSERT_GE(second.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 6),
              (std::vector<std::string>{"SetROP ROP3=ubyte(240)", kTx1, kSrc1, "SetROP ROP3=ubyte(250)", kTx0, kSrc0}));
    EXPECT_EQ(second[6], "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, "
                         "128, 0, 0, 0, 0)");
    // An opaque stamp keeps the brush's own colour.
    pdev_->jobInfo.stampTransparent = 0;
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, &blue, &copy));
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{"SetROP ROP3=ubyte(240)", kRgbSpace,
                                                    "SetBrushSource RGBColor=ubyte_array[3](0, 0, 255)"}));
    // A stamp colour that cannot be judged fails the call after its ROP.
    pdev_->jobInfo.stampTransparent = 1;
    ColorJudgeInfo* judge = pdev_->colorJudge;
    pdev_->colorJudge = nullptr;
    EXPECT_FALSE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, &blue, &copy));
    pdev_->colorJudge = judge;
    EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------- realized brushes

// The engine's call of the driver's realization.
BOOL WINAPI Realize(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
    return DrvRealizeBrush(pbo, target, pattern, mask, xlate, hatch);
}

// Application colours (0x00BBGGRR).
constexpr ULONG kAppRed = 0x0000FF, kAppBlue = 0xFF0000, kAppGreen = 0x00FF00, kAppWhite = 0xFFFFFF;

// Brushes the engine realizes through the driver on the first request, for
// the device surface of the test's PDEV.
class RealizedBrushTest : public BrushTest {
protected:
    void SetUp() override {
        BrushTest::SetUp();
        if (HasFatalFailure()) return;
        target_.dhpdev = (DHPDEV)pdev_;
        target_.iType = STYPE_DEVICE;
        target_.iBitmapFormat = BMF_24BPP;
        baseline_ = plat_EngLiveObjects();
    }
    void TearDown() override {
        for (BRUSHOBJ* b : brushes_) plat_EngDeleteBrush(b);
        if (pdev_) {
            EXPECT_EQ(plat_EngLiveObjects(), baseline_) << "every brush, surface and translation is gone";
        }
        BrushTest::TearDown();
    }
    BRUSHOBJ* Pattern(ULONG format, LONG cx, LONG cy, LONG stride, const std::vector<BYTE>& bits,
                      const std::vector<ULONG>& colors = {}, FLONG fl = BMF_TOPDOWN) {
        BRUSHOBJ* b = plat_EngCreatePatternBrush(Realize, &target_, HS_DDI_MAX, format, SIZEL{cx, cy}, stride, fl,
                                                 bits.data(), colors.data(), (ULONG)colors.size());
        EXPECT_NE(b, nullptr) << plat_ErrorName(GetLastError());
        if (b) brushes_.push_back(b);
        return b;
    }
    BRUSHOBJ* Hatch(ULONG hatch, ULONG line, ULONG background) {
        const ULONG colors[2] = {background, line};
        BRUSHOBJ* b = plat_EngCreatePatternBrush(Realize, &target_, hatch, 0, SIZEL{0, 0}, 0, 0, nullptr, colors, 2);
        EXPECT_NE(b, nullptr) << plat_ErrorName(GetLastError());
        if (b) brushes_.push_back(b);
        return b;
    }
    // The brush as the fill of the next drawing.
    std::vector<std::string> Fill(BRUSHOBJ* brush, DWORD rop4 = 0xF0F0) {
        EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, brush, &rop4));
        return TakeStrs();
    }
    SURFOBJ target_ = {};
    DWORD baseline_ = 0;
    std::vector<BRUSHOBJ*> brushes_;
};

const char kRop0[] = "SetROP ROP3=ubyte(240)";
const char kSelect[] = "SetBrushSource PatternSelectID=sint16(0)";

std::string Begin(int colorMapping, int depth, int w, int h, int dw, int dh) {
    return "BeginRastPattern ColorMapping=ubyte(" + std::to_string(colorMapping) + ") ColorDepth=ubyte(" +
           std::to_string(depth) + ") SourceWidth=uint16(" + std::to_string(w) + ") SourceHeight=uint16(" +
           std::to_string(h) + ") DestinationSize=uint16_xy(" + std::to_string(dw) + ", " + std::to_string(dh) +
           ") PatternDefineID=sint16(0) PatternPersistence=ubyte(0)";
}

// Every depth the engine hands a pattern in, through the translation to the
// device's colours, as the pattern the device receives.
TEST_F(RealizedBrushTest, EveryDepth) {
    struct Case {
        const char* what;
        ULONG format;
        LONG cx, cy, stride;
        std::vector<BYTE> bits;
        std::vector<ULONG> colors;
        FLONG fl;
        std::vector<std::string> ops;
        std::string data; // the pattern's bytes
    };
    auto bytes = [](std::initializer_list<int> b) {
        std::string s;
        for (int v : b) s += (char)v;
        return s;
    };
    const Case kCases[] = {
        {"one bit: the two colours of the palette", BMF_1BPP, 8, 2, 4, {0xA5, 0, 0, 0, 0x0F, 0, 0, 0},
         {kAppRed, kAppBlue}, BMF_TOPDOWN,
         {kRop0, kTx0, kSrc0,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, 0, 0, 0, 0, 255)",
          Begin(1, 0, 8, 2, 8, 2)},
         bytes({0xA5, 0, 0, 0, 0x0F, 0, 0, 0})},
        {"four bits: entries the translation lacks are black", BMF_4BPP, 3, 2, 4, {0x01, 0x20, 0, 0, 0x12, 0x00, 0, 0},
         {kAppRed, kAppBlue, kAppGreen}, BMF_TOPDOWN,
         {kRop0, kTx0, kSrc0,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[48](255, 0, 0, 0, 0, "
          "255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, ...)",
          Begin(1, 1, 3, 2, 3, 2)},
         bytes({0x01, 0x20, 0, 0, 0x12, 0x00, 0, 0})},
        {"eight bits, bottom-up in memory", BMF_8BPP, 3, 2, 4, {0, 1, 2, 0, 2, 1, 0, 0}, {kAppRed, kAppBlue, kAppGreen},
         0,
         {kRop0, kTx0, kSrc0,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[768](255, 0, 0, 0, 0, "
          "255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, ...)",
          Begin(1, 2, 3, 2, 3, 2)},
         bytes({0, 1, 2, 0, 2, 1, 0, 0})},
        {"16 bits of 5-5-5 colours", BMF_16BPP, 2, 2, 4, {0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03, 0xFF, 0x7F}, {},
         BMF_TOPDOWN, {kRop0, kTx0, kSrc0, kRgbSpace, Begin(0, 2, 2, 2, 2, 2)},
         bytes({255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255})},
        {"24 bits, three pixels a row: sent packed", BMF_24BPP, 3, 2, 12,
         {0, 0, 255, 255, 0, 0, 0, 255, 0, 0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}, {},
         BMF_TOPDOWN, {kRop0, kTx0, kSrc0, kRgbSpace, Begin(0, 2, 3, 2, 3, 2)},
         bytes({255, 0, 0, 0, 0, 255, 0, 255, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7})},
        {"32 bits", BMF_32BPP, 2, 1, 8, {0, 0, 255, 0x77, 255, 0, 0, 0x77}, {}, BMF_TOPDOWN,
         {kRop0, kTx0, kSrc0, kRgbSpace, Begin(0, 2, 2, 1, 2, 1)}, bytes({255, 0, 0, 0, 0, 255})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        xl_initcgs(pdev_);
        BRUSHOBJ* brush = Pattern(c.format, c.cx, c.cy, c.stride, c.bits, c.colors, c.fl);
        ASSERT_NE(brush, nullptr);
        mrltest::xl::Stream s;
        DWORD rop4 = 0xF0F0;
        EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, brush, &rop4));
        s = TakeOps();
        ASSERT_EQ(s.ops.size(), c.ops.size() + 3) << s.str();
        for (size_t i = 0; i < c.ops.size(); ++i) EXPECT_EQ(s.ops[i].str(), c.ops[i]) << i;
        EXPECT_EQ(s.ops[c.ops.size()].name(), std::string("ReadRastPattern"));
        EXPECT_EQ(s.ops[c.ops.size()].data, c.data);
        EXPECT_EQ(s.ops.back().str(), kSelect);
    }
}

// Brushes the device gets as something simpler than their pattern, and the
// hatches: the engine's 8 x 8 hatch is sent as the device's 16 x 16 one.
TEST_F(RealizedBrushTest, SimplerBrushesAndHatches) {
    const DWORD kTransparent = MixToRop4(0x0B0D), kOpaque = MixToRop4(0x0D0D);
    const std::string kHatchPattern = Begin(1, 0, 16, 16, 8, 8);
    struct Case {
        const char* what;
        std::function<BRUSHOBJ*()> brush;
        DWORD rop4;
        std::vector<std::string> ops; // up to the pattern definition
    };
    const std::vector<BYTE> checker = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    const std::vector<BYTE> ones = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    const Case kCases[] = {
        {"a one-bit brush of two equal colours is solid",
         [&] { return Pattern(BMF_1BPP, 8, 2, 4, checker, {kAppRed, kAppRed}); }, kOpaque,
         {kRop0, kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](255, 0, 0)"}},
        {"a one-bit brush of all 1 bits over a transparent background draws nothing",
         [&] { return Pattern(BMF_1BPP, 8, 2, 4, ones, {kAppRed, kAppBlue}); }, kTransparent,
         {"SetROP ROP3=ubyte(240)", kTx0, kSrc0, "SetBrushSource NullBrush=ubyte(0)"}},
        {"a 24-bit brush of one colour is solid, whatever its rows' padding holds",
         [&] {
             return Pattern(BMF_24BPP, 3, 2, 12, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 1, 2, 3,
                                                  0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 4, 5, 6});
         },
         kOpaque,
         {kRop0, kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](128, 128, 128)"}},
        {"an eight-bit brush whose entries are one colour is solid",
         [&] { return Pattern(BMF_8BPP, 2, 2, 4, {0, 1, 0, 0, 1, 0, 0, 0}, {kAppBlue, kAppBlue}); }, kOpaque,
         {kRop0, kTx0, kSrc0, kRgbSpace, "SetBrushSource RGBColor=ubyte_array[3](0, 0, 255)"}},
        {"an opaque hatch: line colour, then background", [&] { return Hatch(HS_DDI_MAX - 1, kAppRed, kAppBlue); },
         kOpaque,
         {kRop0, kTx0, kSrc0,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, 0, 0, 0, 0, 255)",
          kHatchPattern}},
        {"a transparent hatch: the background is white and left out", [&] { return Hatch(2, kAppRed, kAppBlue); },
         kTransparent,
         {kRop0, kTx1, kSrc1,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](255, 0, 0, 255, 255, "
          "255)",
          kHatchPattern}},
        {"a white transparent hatch line is 254", [&] { return Hatch(0, kAppWhite, kAppBlue); }, kTransparent,
         {kRop0, kTx1, kSrc1,
          "SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(2) PaletteData=ubyte_array[6](254, 254, 254, 255, "
          "255, 255)",
          kHatchPattern}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        xl_initcgs(pdev_);
        BRUSHOBJ* brush = c.brush();
        ASSERT_NE(brush, nullptr);
        std::vector<std::string> ops = Fill(brush, c.rop4);
        ASSERT_GE(ops.size(), c.ops.size());
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + c.ops.size()), c.ops);
        // The same brush again: everything is in force.
        EXPECT_TRUE(Fill(brush, c.rop4).empty());
    }
}

// The brush comes from the application: a pattern the driver cannot read
// whole, or missing objects, are refused before anything is kept.
TEST_F(RealizedBrushTest, RealizationRefusals) {
    BYTE bits[64] = {};
    ULONG table[2] = {0xFF0000, 0x0000FF};
    XLATEOBJ xlate = {};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = 2;
    xlate.pulXlate = table;
    auto surface = [&](ULONG format, LONG cx, LONG cy, LONG delta) {
        SURFOBJ so = {};
        so.iType = STYPE_BITMAP;
        so.iBitmapFormat = format;
        so.sizlBitmap = SIZEL{cx, cy};
        so.pvBits = bits;
        so.cjBits = sizeof bits;
        so.pvScan0 = delta < 0 ? bits + sizeof bits + delta : bits;
        so.lDelta = delta;
        return so;
    };
    BRUSHOBJ brush = {};
    brush.iSolidColor = 0xFFFFFFFF;
    SURFOBJ good = surface(BMF_8BPP, 8, 8, 8);
    SURFOBJ unbounded = good;
    unbounded.pvBits = nullptr;
    unbounded.cjBits = 0;
    SURFOBJ orphan = {}; // a target of no PDEV
    struct Case {
        const char* what;
        BRUSHOBJ* pbo;
        SURFOBJ* target;
        SURFOBJ pattern;
        XLATEOBJ* xlo;
        DWORD error; // 0: none set
    };
    const Case kCases[] = {
        {"no brush", nullptr, &target_, good, &xlate, ERROR_INVALID_PARAMETER},
        {"no target", &brush, nullptr, good, &xlate, ERROR_INVALID_PARAMETER},
        {"no translation", &brush, &target_, good, nullptr, ERROR_INVALID_PARAMETER},
        {"a target of no PDEV", &brush, &orphan, good, &xlate, ERROR_INVALID_PARAMETER},
        {"a format of no depth", &brush, &target_, surface(7, 8, 8, 8), &xlate, 0},
        {"no width", &brush, &target_, surface(BMF_8BPP, 0, 8, 8), &xlate, ERROR_INVALID_PARAMETER},
        {"a negative height", &brush, &target_, surface(BMF_8BPP, 8, -1, 8), &xlate, ERROR_INVALID_PARAMETER},
        {"wider than a pattern can be", &brush, &target_, surface(BMF_1BPP, 65536, 1, 8192), &xlate,
         ERROR_INVALID_PARAMETER},
        {"rows closer than their pixels", &brush, &target_, surface(BMF_24BPP, 3, 2, 8), &xlate,
         ERROR_INVALID_PARAMETER},
        {"rows beyond the bits", &brush, &target_, surface(BMF_8BPP, 8, 9, 8), &xlate, ERROR_INVALID_PARAMETER},
        {"bottom-up rows beyond the bits", &brush, &target_, surface(BMF_32BPP, 2, 5, -16), &xlate,
         ERROR_INVALID_PARAMETER},
        {"rows of unknown extent", &brush, &target_, unbounded, &xlate, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SURFOBJ pattern = c.pattern;
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DrvRealizeBrush(c.pbo, c.target, &pattern, nullptr, c.xlo, HS_DDI_MAX));
        EXPECT_EQ(GetLastError(), c.error ? c.error : 0xdeadbeefu);
        EXPECT_EQ(brush.pvRbrush, nullptr);
    }
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DrvRealizeBrush(&brush, &target_, nullptr, nullptr, &xlate, 2)) << "a hatch has its surface too";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The exact fit of the bits is read, top-down and bottom-up.
    for (LONG delta : {8, -8}) {
        BRUSHOBJ* b =
            Pattern(BMF_8BPP, 8, 8, 8, std::vector<BYTE>(64, 1), {kAppRed, kAppBlue}, delta > 0 ? BMF_TOPDOWN : 0);
        EXPECT_NE(BRUSHOBJ_pvGetRbrush(b), nullptr) << delta;
    }
}

// A brush the engine cannot realize, or that the driver refused, leaves the
// colour unset and the call failed; nothing is written.
TEST_F(RealizedBrushTest, NoRealizedBrush) {
    BRUSHOBJ* none = plat_EngCreatePatternBrush(nullptr, &target_, HS_DDI_MAX, BMF_1BPP, SIZEL{8, 1}, 4, BMF_TOPDOWN,
                                                std::vector<BYTE>(4, 0x0F).data(), std::vector<ULONG>{0, 1}.data(),
                                                2);
    ASSERT_NE(none, nullptr);
    brushes_.push_back(none);
    DWORD rop4 = 0xF0F0;
    EXPECT_FALSE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, none, &rop4));
    EXPECT_FALSE(Graph_bSetObjectColor(pdev_, 0, nullptr, nullptr, &rop4)) << "no object kind";
    EXPECT_FALSE(Graph_bSetObjectColor(pdev_, 4, nullptr, nullptr, &rop4)) << "no object kind";
    EXPECT_FALSE(Graph_bSetObjectColor(pdev_, 0xFD, nullptr, nullptr, &rop4)) << "only the pen and brush have a second pass";
    EXPECT_FALSE(Graph_bSetObjectColor(nullptr, GRAPH_OBJ_PEN, nullptr, nullptr, &rop4)) << "no PDEV";
    EXPECT_TRUE(Take().empty());
}

// The driver's export realizes through the same code.
TEST_F(RealizedBrushTest, TheDriversExportRealizes) {
    auto exported = (PFN_DrvRealizeBrush)GetProcAddress(driver_, "DrvRealizeBrush");
    ASSERT_NE(exported, nullptr);
    const ULONG colors[2] = {kAppBlue, kAppRed};
    BRUSHOBJ* b = plat_EngCreatePatternBrush(exported, &target_, 4, 0, SIZEL{0, 0}, 0, 0, nullptr, colors, 2);
    ASSERT_NE(b, nullptr);
    brushes_.push_back(b);
    auto* rb = (const RealizedBrush*)BRUSHOBJ_pvGetRbrush(b);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->brushKind, 4);
    ASSERT_EQ(rb->paletteCount, 2);
    EXPECT_EQ(rb->paletteOffset, (INT)sizeof(RealizedBrush));
    EXPECT_EQ(RealizedBrushPalette(rb)[0], 0x0000FFu) << "blue in the device's blue-green-red order";
    EXPECT_EQ(RealizedBrushPalette(rb)[1], 0xFF0000u);
}

// Colours that cannot be set inside a pattern leave the device's previous
// colour and the drawing goes on: only the ROP and the transfer modes went
// out.
TEST_F(RealizedBrushTest, PatternsThatCannotBeSent) {
    BRUSHOBJ* rgb = Pattern(BMF_24BPP, 2, 1, 8, {0, 0, 255, 255, 0, 0, 0, 0});
    BRUSHOBJ* hatch = Hatch(1, kAppRed, kAppBlue);
    BRUSHOBJ red = SolidBrush(0xFF0000);
    ASSERT_TRUE(rgb && hatch);
    DWORD rop4 = 0xF0F0;
    // No memory for the 24-bit pattern's packed copy: not sent, as its rows
    // are neither packed nor in the device's byte order.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, rgb, &rop4));
    plat_ClearFaults();
    EXPECT_EQ(TakeStrs(), (std::vector<std::string>{kRop0, kTx0, kSrc0}));
    // No colour conversion for the job.
    ColorConvParam* conversion = pdev_->colorConv;
    pdev_->colorConv = nullptr;
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_PEN, nullptr, hatch, &rop4));
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_PEN, nullptr, &red, &rop4));
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, rgb, &rop4));
    pdev_->colorConv = conversion;
    EXPECT_TRUE(Take().empty());
    // The same brushes with the conversion back.
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, rgb, &rop4));
    EXPECT_EQ(TakeOps().names(), Names({"SetColorSpace", "BeginRastPattern", "ReadRastPattern", "EndRastPattern",
                                  "SetBrushSource"}));
}

// Pen and brush from one brush: the pen's pattern, then the brush's.
TEST_F(RealizedBrushTest, BothObjectsFromOneBrush) {
    BRUSHOBJ* brush = Pattern(BMF_4BPP, 2, 2, 4, {0x01, 0, 0, 0, 0x10, 0, 0, 0}, {kAppRed, kAppBlue});
    ASSERT_NE(brush, nullptr);
    const POINTL origin = {-40000, 3};
    DWORD rop4 = 0xF0F0;
    EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BOTH, &origin, brush, &rop4));
    mrltest::xl::Stream s = TakeOps();
    EXPECT_EQ(s.names(), Names({"SetROP", "SetPaintTxMode", "SetSourceTxMode", "SetColorSpace", "BeginRastPattern",
                                "ReadRastPattern", "EndRastPattern", "SetPenSource", "BeginRastPattern",
                                "ReadRastPattern", "EndRastPattern", "SetBrushSource"}));
    // An origin beyond the format's range is held at its edge.
    for (const char* source : {"SetPenSource", "SetBrushSource"}) {
        ASSERT_NE(s.find(source), nullptr);
        EXPECT_EQ(s.find(source)->get("PatternOrigin").str(), "sint16_xy(-32768, 3)");
    }
}

// What reaches the paper: a page of 600 units an inch, drawn at 300 dots per
// inch (two units a pixel), with patterns at 150 dots per inch (a 16 x 16
// hatch 32 units wide, one 24-bit pixel 8 units). A black square; an opaque
// horizontal hatch of black on white; a black vertical hatch with a
// transparent background over a grey square, which shows between its
// lines; a 24-bit two-by-two checker of black and white.
TEST_F(RealizedBrushTest, APageOfBrushes) {
    SetItem(pdev_, kDdmPatternAtDeviceResolution, 0);
    SetItem(pdev_, DDM_PATTERN_RESOLUTION, 150);
    const char header[] = ") HP-PCL XL;2;1;brushes\n";
    ASSERT_EQ(xlputbulkdata(pdev_, sizeof header - 1, header), 0);
    ASSERT_EQ(xl_beginsession(pdev_, 600, 600, 0, 3), 0);
    ASSERT_EQ(xl_opendatasource(pdev_, 0, 0), 0);
    ASSERT_EQ(xl_beginpage(pdev_, 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT), 0);
    xl_initcgs(pdev_);
    ASSERT_EQ(xl_setpensource_null(pdev_), 0);
    const DWORD opaque = MixToRop4(0x0D0D), transparent = MixToRop4(0x0B0D);
    BRUSHOBJ black = SolidBrush(0);
    BRUSHOBJ* lines = Hatch(0, 0x000000, kAppWhite);
    BRUSHOBJ grey = SolidBrush(0xC0C0C0);
    BRUSHOBJ* bars = Hatch(1, 0x000000, kAppWhite);
    BRUSHOBJ* checker = Pattern(BMF_24BPP, 2, 2, 8, {0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0});
    ASSERT_TRUE(lines && bars && checker);
    auto fill = [&](BRUSHOBJ* brush, DWORD rop4, LONG x, LONG y) {
        EXPECT_TRUE(Graph_bSetObjectColor(pdev_, GRAPH_OBJ_BRUSH, nullptr, brush, &rop4));
        EXPECT_EQ(xl_rectangle(pdev_, x, y, x + 1200, y + 1200), 0);
    };
    fill(&black, opaque, 600, 600);
    fill(lines, opaque, 2400, 600);
    fill(&grey, opaque, 600, 2400);
    fill(bars, transparent, 600, 2400);
    fill(checker, opaque, 2400, 2400);
    ASSERT_EQ(xl_endpage(pdev_, 1), 0);
    ASSERT_EQ(xl_closedatasource(pdev_), 0);
    ASSERT_EQ(xl_endsession(pdev_), 0);
    std::string job = Take();
    mrltest::xl::Stream s = mrltest::xl::DecodeStream(job);
    ASSERT_TRUE(s.ok) << s.error;

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    mrltest::pxl::Result r = rendertest::ExpectRenders(job, 1, 300);
    ASSERT_EQ(r.drawn.size(), 1u);
    const mrltest::pxl::Page& page = r.drawn[0];
    // Dark pixels of a square's inner part (pixels x0..x0+W, y0..y0+W), and
    // whether every row (or column) of it is the same.
    struct Look {
        double dark, white;
        bool sameRows, sameColumns;
    };
    auto look = [&](int x0, int y0) {
        const int w = 500;
        int dark = 0, white = 0;
        bool sameRows = true, sameColumns = true;
        for (int y = y0; y < y0 + w; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                dark += page.Dark(x, y);
                white += page.At(x, y) == 255;
                sameRows = sameRows && page.Dark(x, y) == page.Dark(x, y0);
                sameColumns = sameColumns && page.Dark(x, y) == page.Dark(x0, y);
            }
        return Look{(double)dark / (w * w), (double)white / (w * w), sameRows, sameColumns};
    };
    Look solid = look(350, 350), hatch = look(1250, 350), overGrey = look(350, 1250), squares = look(1250, 1250);
    EXPECT_EQ(solid.dark, 1.0);
    EXPECT_NEAR(hatch.dark, 2.0 / 16, 0.03) << "two lines of every 16";
    EXPECT_TRUE(hatch.sameColumns) << "horizontal lines";
    EXPECT_FALSE(hatch.sameRows);
    EXPECT_NEAR(overGrey.dark, 2.0 / 16, 0.03);
    EXPECT_EQ(overGrey.white, 0.0) << "the background is not drawn";
    EXPECT_TRUE(overGrey.sameRows) << "vertical lines";
    EXPECT_NEAR(squares.dark, 0.5, 0.03);
    EXPECT_FALSE(squares.sameRows || squares.sameColumns);
}
