// Every operator writer, read back by the decoder: the operators, their
// attributes in the order written with their data types, and their
// embedded data.
#include "render_fixture.h"
#include "xl_clip.h"
#include "xl_font.h"
#include "xl_gs.h"
#include "xl_image.h"
#include "xl_line.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cstring>
#include <functional>

using namespace mrltest;
using namespace rendertest;

namespace {

using Writer = std::function<int(PDEV*)>;

// One row of a table: a writer call, or several joined with ||, and the operators the decoder must
// find afterwards.
struct Case {
    const char* what;
    // Writers return 0 on success, so a chain with || goes on while they succeed and stops at the
    // first failure. The chain then yields 1, which Run reports as a result other than 0.
    Writer write;
    // Kept in the order written; an empty list means that no operator may appear at all.
    std::vector<std::string> ops; // Op::str() of every operator written
};

// Turns each table row into a round trip: write through the device, decode the bytes, compare the
// text of the operators.
class XlWritersTest : public WriterTest {
protected:
    // Each case starts from a reset cache, so that cached writers write.
    void Run(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            // Needed because rows repeat settings: both pattern rows, for instance, expect a
            // SetColorSpace for the same grey space, which a cache still filled by the row before
            // could leave out. The reset adds no operator of its own to the expected lists.
            xl_initcgs(pdev());
            // Not fatal, so TakeOps still empties the output and the next row starts with nothing
            // left over.
            EXPECT_EQ(c.write(pdev()), 0) << c.what;
            xl::Stream s = TakeOps();
            std::vector<std::string> got;
            for (const auto& op : s.ops) got.push_back(op.str());
            // Comparing whole lists catches a missing, extra or misplaced operator as well as a
            // wrong attribute.
            EXPECT_EQ(got, c.ops) << c.what;
        }
    }
};

// Padded with seven spaces to 16 characters. The array also holds a terminating zero, so calls
// pass 16 and not sizeof, which would be 17.
const BYTE kName[] = "Helvetica       "; // 16 bytes
// Shared payload for the data writers. The lengths passed along with it must stay within 5 bytes
// wherever the call is expected to succeed.
const BYTE kData[] = {1, 2, 3, 4, 5};

// Several rows pin how numbers are cut down. 0x10002 copies keep the low 16 bits and give 2, while
// 0x10000 leaves 0 and so a bare EndPage. The colour comment keeps the low 8 bits and pads to two
// decimal digits: 0x103 gives 03, and 255 stays 255 and makes the comment one byte longer.
TEST_F(XlWritersTest, SessionPageAndStreams) {
    Run({
        {"BeginSession", [](PDEV* p) { return xl_beginsession(p, 600, 1200, 0, 3); },
         {"BeginSession UnitsPerMeasure=uint16_xy(600, 1200) Measure=ubyte(0) ErrorReport=ubyte(3)"}},
        {"EndSession", [](PDEV* p) { return xl_endsession(p); }, {"EndSession"}},
        {"OpenDataSource", [](PDEV* p) { return xl_opendatasource(p, 0, 1); },
         {"OpenDataSource SourceType=ubyte(0) DataOrg=ubyte(1)"}},
        {"CloseDataSource", [](PDEV* p) { return xl_closedatasource(p); }, {"CloseDataSource"}},
        {"BeginPage with a media size",
         [](PDEV* p) {
             // XL_PAGE_OMIT leaves the attribute out altogether, which differs from passing 0: the
             // next row passes 0 for the simplex mode and gets SimplexPageMode=ubyte(0).
             return xl_beginpage(p, 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT);
         },
         {"BeginPage Orientation=ubyte(0) MediaSource=ubyte(1) MediaSize=ubyte(2)"}},
        {"BeginPage with a custom size and everything",
         [](PDEV* p) { return xl_beginpage(p, 1, 0xFFFF, 0x8000 | 81, 210.0f, 297.0f, 1, "Plain", 2, 0, 1, 0); },
         {"BeginPage Orientation=ubyte(1) CustomMediaSize=real32_xy(210, 297) CustomMediaSizeUnits=ubyte(1) "
          "MediaType=ubyte_array[5] \"Plain\" MediaDestination=ubyte(2) SimplexPageMode=ubyte(0) "
          "DuplexPageMode=ubyte(1) DuplexPageSide=ubyte(0)"}},
        {"BeginPage: no duplex side without a duplex mode",
         [](PDEV* p) { return xl_beginpage(p, 0, 3, 4, 0, 0, 0, nullptr, XL_PAGE_OMIT, 1, XL_PAGE_OMIT, 1); },
         {"BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) MediaSize=ubyte(4) SimplexPageMode=ubyte(1)"}},
        {"EndPage counts the low 16 bits of copies", [](PDEV* p) { return xl_endpage(p, 0x10002); },
         {"EndPage PageCopies=uint16(2)"}},
        {"EndPage of 0x10000 copies", [](PDEV* p) { return xl_endpage(p, 0x10000); }, {"EndPage"}},
        {"Comment", [](PDEV* p) { return xl_comment(p, "job 1"); }, {"Comment CommentData=ubyte_array[5] \"job 1\""}},
        {"colour comment", [](PDEV* p) { return xl_colorcomment(p, 0x103); },
         {"Comment CommentData=ubyte_array[7] \"VQPC=03\""}},
        {"colour comment of a large value", [](PDEV* p) { return xl_colorcomment(p, 255); },
         {"Comment CommentData=ubyte_array[8] \"VQPC=255\""}},
        {"thin lines and sub-paths",
         [](PDEV* p) {
             // The two flags add up in the number: the first contributes 1 and the second 4, so
             // these calls give 00, 01 and 04.
             return xl_setcuredrawmode(p, 0, 0) || xl_setcuredrawmode(p, 1, 0) || xl_setcuredrawmode(p, 0, 1);
         },
         {"Comment CommentData=ubyte_array[7] \"VQSR=00\"", "Comment CommentData=ubyte_array[7] \"VQSR=01\"",
          "Comment CommentData=ubyte_array[7] \"VQSR=04\""}},
        {"uncharged page", [](PDEV* p) { return xl_setunchargedpage(p); },
         {"Comment CommentData=ubyte_array[7] \"VQCC=00\""}},
        {"a form-overlay stream",
         [](PDEV* p) {
             // The order matters: the stream is opened by name, ReadStream announces 5 bytes, the
             // same 5 bytes follow as embedded data, and the bare tag 0x5D closes the stream
             // before it is run. PushGS and PopGS stand around ExecStream so that state set by the
             // stream doesn't outlast it.
             return xl_beginstream(p, "FORM1") || xl_readstream(p, 5) || xl_embeddeddata(p, 5, kData) ||
                    xl_tag(p, 0x5D) || xl_pushgs(p) || xl_execstream(p, "FORM1") || xl_popgs(p);
         },
         {"BeginStream StreamName=ubyte_array[5] \"FORM1\"",
          "ReadStream StreamDataLength=uint32(5) data 0xFB[5] 01 02 03 04 05", "EndStream", "PushGS",
          "ExecStream StreamName=ubyte_array[5] \"FORM1\"", "PopGS"}},
        {"form hooks write nothing",
         [](PDEV* p) { return xl_formdeclaration(p, "F") || xl_formoverlay(p, "F", 1) || xl_formregister_end(p); },
         {}},
    });
}

TEST_F(XlWritersTest, GraphicsState) {
    // Two RGB entries of three bytes. Six bytes is a full palette size already, so this row shows
    // the data without any padding.
    static const BYTE kPalette[] = {0, 0, 0, 255, 255, 255};
    static const WORD kDash[] = {5, 3, 1};
    // Attributes that carry no information are left out in several rows, so the expected text is
    // often shorter than the argument list. Where a value is wider than its field the low part is
    // kept: the ROP 0x1CC is written as 0xCC, which is 204.
    Run({
        {"colour space", [](PDEV* p) { return xl_setcolorspace_simple(p, XL_COLORSPACE_GRAY); },
         {"SetColorSpace ColorSpace=ubyte(1)"}},
        {"colour space with a palette",
         [](PDEV* p) { return xl_setcolorspace_palette(p, XL_COLORSPACE_RGB, 0, 6, kPalette); },
         {"SetColorSpace ColorSpace=ubyte(2) PaletteDepth=ubyte(0) PaletteData=ubyte_array[6](0, 0, 0, 255, 255, "
          "255)"}},
        {"null brush and pen", [](PDEV* p) { return xl_setbrushsource_null(p) || xl_setpensource_null(p); },
         {"SetBrushSource NullBrush=ubyte(0)", "SetPenSource NullPen=ubyte(0)"}},
        {"grey brush and pen", [](PDEV* p) { return xl_setbrushsource_gray(p, 128) || xl_setpensource_gray(p, 7); },
         {"SetBrushSource GrayLevel=ubyte(128)", "SetPenSource GrayLevel=ubyte(7)"}},
        {"RGB brush and pen",
         [](PDEV* p) { return xl_setbrushsource_rgb(p, 1, 2, 3) || xl_setpensource_rgb(p, 4, 5, 6); },
         {"SetBrushSource RGBColor=ubyte_array[3](1, 2, 3)", "SetPenSource RGBColor=ubyte_array[3](4, 5, 6)"}},
        {"pattern sources",
         [](PDEV* p) {
             // The origin is dropped when both coordinates are 0, but (3, 0) and (0, -2) are
             // written. The destination size is written for (16, 16) and dropped for (16, 0), so
             // one zero side is enough to lose it. The ID -1 shows that pattern IDs are signed.
             return xl_setbrushsource_pattern(p, 5, 0, 0, 0, 0) || xl_setbrushsource_pattern(p, 5, 3, 0, 16, 16) ||
                    xl_setpensource_pattern(p, -1, 0, -2, 16, 0);
         },
         {"SetBrushSource PatternSelectID=sint16(5)",
          "SetBrushSource PatternSelectID=sint16(5) PatternOrigin=sint16_xy(3, 0) NewDestinationSize=uint16_xy(16, "
          "16)",
          "SetPenSource PatternSelectID=sint16(-1) PatternOrigin=sint16_xy(0, -2)"}},
        {"fill mode, cap, join",
         [](PDEV* p) { return xl_setfillmode(p, 1) || xl_setlinecap(p, 2) || xl_setlinejoin(p, 3); },
         {"SetFillMode FillMode=ubyte(1)", "SetLineCap LineCapStyle=ubyte(2)", "SetLineJoin LineJoinStyle=ubyte(3)"}},
        {"miter limits",
         [](PDEV* p) {
             // The operator carries a whole number, so the float form has to round: 10.5 goes out
             // as 11 and 4.0 as 4.
             return xl_setmiterlimit(p, 10) || xl_setmiterlimit_r32(p, 10.5f) || xl_setmiterlimit_r32(p, 4.0f);
         },
         {"SetMiterLimit MiterLength=uint16(10)", "SetMiterLimit MiterLength=uint16(11)",
          "SetMiterLimit MiterLength=uint16(4)"}},
        {"dashes",
         [](PDEV* p) {
             // An offset of 0 leaves DashOffset out. The solid line between the two dashes puts
             // SolidLine in place of a dash array.
             return xl_setlinedash_dash(p, 3, kDash, 2) || xl_setlinedash_solid(p) ||
                    xl_setlinedash_dash(p, 3, kDash, 0);
         },
         {"SetLineDash LineDashStyle=uint16_array[3](5, 3, 1) DashOffset=uint16(2)", "SetLineDash SolidLine=ubyte(0)",
          "SetLineDash LineDashStyle=uint16_array[3](5, 3, 1)"}},
        {"pen width", [](PDEV* p) { return xl_setpenwidth(p, 7); }, {"SetPenWidth PenWidth=uint16(7)"}},
        {"clips",
         [](PDEV* p) {
             // The box takes the smallest type that holds all four numbers: 300 and 400 push the
             // first one to sint16, while 1 to 4 fit in bytes.
             return xl_setclipmode(p, 1) || xl_setclipreplace(p, 0) || xl_setcliprectangle(p, 0, 10, 20, 300, 400) ||
                    xl_setcliprectangle(p, 1, 1, 2, 3, 4) || xl_setcliptopage(p);
         },
         {"SetClipMode ClipMode=ubyte(1)", "SetClipReplace ClipRegion=ubyte(0)",
          "SetClipRectangle ClipRegion=ubyte(0) BoundingBox=sint16_box(10, 20, 300, 400)",
          "SetClipRectangle ClipRegion=ubyte(1) BoundingBox=ubyte_box(1, 2, 3, 4)", "SetClipToPage"}},
        {"ROP and transfer modes",
         [](PDEV* p) { return xl_setrop(p, 0x1CC) || xl_setpainttxmode(p, 1) || xl_setsourcetxmode(p, 0); },
         {"SetROP ROP3=ubyte(204)", "SetPaintTxMode TxMode=ubyte(1)", "SetSourceTxMode TxMode=ubyte(0)"}},
        {"page transform operators",
         [](PDEV* p) {
             // The origin keeps sint16 here because of the -5, and both scale factors are written
             // as real32 even when they are whole.
             return xl_setpageorigin(p, -5, 7) || xl_setpagerotation(p, 90) || xl_setpagescale(p, 2.0f, 0.5f) ||
                    xl_setpagedefaultctm(p);
         },
         {"SetPageOrigin PageOrigin=sint16_xy(-5, 7)", "SetPageRotation PageAngle=sint16(90)",
          "SetPageScale PageScale=real32_xy(2, 0.5)", "SetPageDefaultCTM"}},
    });
}

// A palette is filled up to the next full size of 2, 16 or 256 entries. With three bytes per RGB
// entry that makes 6, 48 or 768 bytes, and with one byte per grey entry 2, 16 or 256. So 7 RGB
// bytes grow to 48, 17 grey bytes grow to 256, and anything past the largest size is refused.
TEST_F(XlWritersTest, PalettesArePadded) {
    // Larger than the longest length in the table, 769, so that the source covers the refused
    // cases too.
    BYTE palette[800];
    // A fill other than zero lets the checks below tell given bytes from padding.
    memset(palette, 9, sizeof palette);
    struct PaletteCase {
        BYTE space;
        int length;
        int padded; // 0: refused
    } cases[] = {
        {XL_COLORSPACE_RGB, 1, 6},   {XL_COLORSPACE_RGB, 6, 6},     {XL_COLORSPACE_RGB, 7, 48},
        {XL_COLORSPACE_RGB, 48, 48}, {XL_COLORSPACE_RGB, 49, 768},  {XL_COLORSPACE_RGB, 768, 768},
        {XL_COLORSPACE_RGB, 769, 0}, {XL_COLORSPACE_RGB, 0, 0},     {XL_COLORSPACE_GRAY, 2, 2},
        {XL_COLORSPACE_GRAY, 3, 16}, {XL_COLORSPACE_GRAY, 16, 16},  {XL_COLORSPACE_GRAY, 17, 256},
        {XL_COLORSPACE_GRAY, 256, 256}, {XL_COLORSPACE_GRAY, 257, 0}, {5, 300, 0},
    };
    for (const auto& c : cases) {
        // Without the reset a palette call could be judged against the colour space the case
        // before had set.
        xl_initcgs(pdev());
        // The depth argument is 8 in all the cases while the padded size changes, so the size is
        // worked out from the space and the length, not from the depth.
        int result = xl_setcolorspace_palette(pdev(), c.space, 8, c.length, palette);
        xl::Stream s = TakeOps();
        if (c.padded == 0) {
            EXPECT_EQ(result, -1) << "space " << (int)c.space << ", " << c.length << " bytes";
            // A colour space operator without its palette would count as a failure here just like
            // a wrong palette.
            EXPECT_TRUE(s.ops.empty()) << "refused before any byte";
            continue;
        }
        EXPECT_EQ(result, 0);
        // Fatal because the next lines index ops[0].
        ASSERT_EQ(s.ops.size(), 1u);
        const xl::Value& v = s.ops[0].get("PaletteData");
        EXPECT_EQ(v.count(), (size_t)c.padded) << "space " << (int)c.space << ", " << c.length << " bytes";
        // The last byte supplied must have survived the padding: for 7 RGB bytes that is index 6.
        EXPECT_EQ(v.num(c.length - 1), 9);
        // The final byte is padding, and so 0, unless the length was a full size already. For 7
        // RGB bytes index 47 is 0; for 48 it is still a 9 from the input.
        EXPECT_EQ(v.num(c.padded - 1), c.length == c.padded ? 9 : 0) << "zero padding";
    }
}

TEST_F(XlWritersTest, ImagesAndPatterns) {
    // The bytes after the first two are zero; the brush row sends all 32 and the decoder's text
    // shows the first 16 of them.
    static const BYTE kBits[32] = {0xAA, 0x55};
    // The values stand in the same order as the arguments of xl_beginrastpattern: mapping, depth,
    // source size, destination size, ID and persistence.
    static const XLRASTPATTERN kPattern{1, 0, 8, 8, 16, 16, 0, 0};
    Run({
        {"an image in two blocks",
         [](PDEV* p) {
             // The first header promises 5 bytes, and the data comes in pieces of 2 and 3, the
             // second starting where the first ended; the decoder sees one block. The two blocks
             // of 25 lines cover the source height of 50. PadBytesMultiple is left out for a
             // padding of 4 and written for 1.
             return xl_beginimage(p, 0, 3, 100, 50, 200, 100) || xl_readimage_hdr(p, 0, 25, 0, 4, 5) ||
                    xl_readimage_data(p, 2, kData) || xl_readimage_data(p, 3, kData + 2) ||
                    xl_readimage_hdr(p, 25, 25, 2, 1, 1) || xl_readimage_data(p, 1, kData) || xl_endimage(p);
         },
         {"BeginImage ColorMapping=ubyte(0) ColorDepth=ubyte(3) SourceWidth=uint16(100) SourceHeight=uint16(50) "
          "DestinationSize=uint16_xy(200, 100)",
          "ReadImage StartLine=uint16(0) BlockHeight=uint16(25) CompressMode=ubyte(0) data 0xFB[5] 01 02 03 04 05",
          "ReadImage StartLine=uint16(25) BlockHeight=uint16(25) CompressMode=ubyte(2) PadBytesMultiple=ubyte(1) "
          "data 0xFB[1] 01",
          "EndImage"}},
        {"a raster pattern",
         [](PDEV* p) {
             // Here a padding argument of 0 also leaves PadBytesMultiple out. ID 3 and persistence
             // 1 come straight from the call, whereas the brush and pen rows take theirs from
             // kPattern.
             return xl_beginrastpattern(p, 1, 0, 8, 8, 16, 16, 3, 1) || xl_readrastpattern(p, 0, 8, 0, 0, 2, kBits) ||
                    xl_endrastpattern(p);
         },
         {"BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) SourceHeight=uint16(8) "
          "DestinationSize=uint16_xy(16, 16) PatternDefineID=sint16(3) PatternPersistence=ubyte(1)",
          "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=ubyte(0) data 0xFB[2] aa 55",
          "EndRastPattern"}},
        {"a pattern brush",
         [](PDEV* p) {
             // One call writes the whole sequence: colour space, pattern definition, data, and
             // last the brush, since an ID has to be defined before it can be selected. The null
             // palette of length 0 leaves both palette attributes out.
             return xl_setpatternbrush(p, XL_COLORSPACE_GRAY, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 2, 3);
         },
         {"SetColorSpace ColorSpace=ubyte(1)",
          "BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) SourceHeight=uint16(8) "
          "DestinationSize=uint16_xy(16, 16) PatternDefineID=sint16(0) PatternPersistence=ubyte(0)",
          "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=ubyte(0) data 0xFB[32] aa 55 00 "
          "00 00 00 00 00 00 00 00 00 00 00 00 00 ...",
          "EndRastPattern", "SetBrushSource PatternSelectID=sint16(0) PatternOrigin=sint16_xy(2, 3)"}},
        {"a pattern pen with a palette",
         [](PDEV* p) {
             static const BYTE pal[2] = {0, 255};
             // Differs from the brush row in three ways: the two palette bytes appear in
             // SetColorSpace, the origin (0, 0) is dropped, and the pattern is selected as the
             // pen.
             return xl_setpatternpen(p, XL_COLORSPACE_GRAY, 0, 2, pal, &kPattern, 0, 4, 2, kBits, 0, 0);
         },
         {"SetColorSpace ColorSpace=ubyte(1) PaletteDepth=ubyte(0) PaletteData=ubyte_array[2](0, 255)",
          "BeginRastPattern ColorMapping=ubyte(1) ColorDepth=ubyte(0) SourceWidth=uint16(8) SourceHeight=uint16(8) "
          "DestinationSize=uint16_xy(16, 16) PatternDefineID=sint16(0) PatternPersistence=ubyte(0)",
          "ReadRastPattern StartLine=uint16(0) BlockHeight=uint16(8) CompressMode=ubyte(0) data 0xFB[2] aa 55",
          "EndRastPattern", "SetPenSource PatternSelectID=sint16(0)"}},
    });
}

TEST_F(XlWritersTest, FontsAndText) {
    // 0x8140 is 33088, above the signed 16-bit range, so it shows that character codes are written
    // unsigned.
    static const WORD kCodes[3] = {65, 66, 0x8140};
    // The negative step makes sure that spacing is written as signed values.
    static const SHORT kX[3] = {10, -10, 10}, kY[3] = {0, 1, 2};
    static const BYTE kSub[2] = {1, 0};
    Run({
        {"a downloaded font",
         [](PDEV* p) {
             // Header and character data each follow a begin, read, end order. The lengths differ
             // in type: FontHeaderLength is uint16, CharDataSize is uint32.
             return xl_BeginFontHeader(p, 16, kName) || xl_ReadFontHeader(p, 5, kData) || xl_EndFontHeader(p) ||
                    xl_BeginChar(p, 16, kName) || xl_ReadChar(p, 65, 3, kData) || xl_EndChar(p) ||
                    xl_RemoveFont(p, 16, kName);
         },
         {"BeginFontHeader FontName=ubyte_array[16] \"Helvetica       \" FontFormat=ubyte(0)",
          "ReadFontHeader FontHeaderLength=uint16(5) data 0xFB[5] 01 02 03 04 05", "EndFontHeader",
          "BeginChar FontName=ubyte_array[16] \"Helvetica       \"",
          "ReadChar CharCode=uint16(65) CharDataSize=uint32(3) data 0xFB[3] 01 02 03", "EndChar",
          "RemoveFont FontName=ubyte_array[16] \"Helvetica       \""}},
        {"font and character attributes",
         [](PDEV* p) {
             // Two sub-mode bytes go in, and the array read back has the single element 1.
             return xl_SetFont(p, 16, kName, 12.5f, 277) || xl_SetCharAngle(p, -90) || xl_SetCharScale(p, 2.0f, 1.0f) ||
                    xl_SetCharShear(p, 0.5f, 0.0f) || xl_SetCharBoldValue(p, 0.25f) || xl_SetCharSubMode(p, 2, kSub) ||
                    xl_SetCharAttributes(p, 1);
         },
         {"SetFont FontName=ubyte_array[16] \"Helvetica       \" CharSize=real32(12.5) SymbolSet=uint16(277)",
          "SetCharAngle CharAngle=sint16(-90)", "SetCharScale CharScale=real32_xy(2, 1)",
          "SetCharShear CharShear=real32_xy(0.5, 0)", "SetCharBoldValue CharBoldValue=real32(0.25)",
          "SetCharSubMode CharSubModeArray=ubyte_array[1](1)", "SetCharAttributes WritingMode=ubyte(1)"}},
        {"text with x spacing", [](PDEV* p) { return xl_Text(p, 3, kCodes, TRUE, kX, FALSE, kY); },
         {"Text TextData=uint16_array[3](65, 66, 33088) XSpacingData=sint16_array[3](10, -10, 10)"}},
        {"text with both spacings", [](PDEV* p) { return xl_Text(p, 1, kCodes, TRUE, kX, TRUE, kY); },
         {"Text TextData=uint16_array[1](65) XSpacingData=sint16_array[1](10) YSpacingData=sint16_array[1](0)"}},
    });
    // The length is refused before the data is read, as kData has just 5 bytes. In the text rows
    // above, the flags decide which spacing is written: kY is passed along with FALSE and gives no
    // YSpacingData.
    EXPECT_EQ(xl_ReadFontHeader(pdev(), 65536, kData), -1) << "FontHeaderLength is 16 bits";
    EXPECT_EQ(xl_SetCharSubMode(pdev(), 0, kSub), -1) << "no mode to compare";
    // Both refusals have to come before the first byte, or part of an operator would be left in
    // the stream.
    EXPECT_EQ(Take(), "");
}

TEST_F(XlWritersTest, PathsAndShapes) {
    Run({
        {"path operators",
         [](PDEV* p) {
             // Points follow the same choice of type as boxes. Because 300 doesn't fit in a byte
             // the whole point becomes sint16, although the y value 2 would fit. In the next row a
             // single -1 does the same to the ellipse's box, while the rectangle stays in bytes.
             return xl_newpath(p) || xl_setcursor(p, 300, 2) || xl_linepath_single(p, 300, -2) || xl_closesubpath(p) ||
                    xl_paintpath(p);
         },
         {"NewPath", "SetCursor Point=sint16_xy(300, 2)", "LinePath EndPoint=sint16_xy(300, -2)", "CloseSubPath",
          "PaintPath"}},
        {"shapes", [](PDEV* p) { return xl_rectangle(p, 1, 2, 3, 4) || xl_ellipse(p, -1, 2, 3, 4); },
         {"Rectangle BoundingBox=ubyte_box(1, 2, 3, 4)", "Ellipse BoundingBox=sint16_box(-1, 2, 3, 4)"}},
    });
}

} // namespace
