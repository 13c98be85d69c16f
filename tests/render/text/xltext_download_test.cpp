// Font download on the build's TrueType test faces: the headers and
// character data written, decoded back (the downloaded sfnt loaded by
// FreeType, its checksums summed again), the cache's codes across runs and
// pages, and damaged faces refused.
#include "ddd_api.h"
#include "ddd_file.h"
#include "devfont_models.h"
#include "render_fixture.h"
#include "test_fonts.h"
#include "xl_font.h"
#include "xl_gs.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"
#include "xlfont.h"
#include "xltext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using mrltest::xl::Op;
using mrltest::xl::Stream;

// Sends test faces as soft fonts and decodes the written operators to check them. A test makes a
// font object and a TTTableInfo; Run then checks the glyphs, sends the header and sends the
// characters, turning glyph ids into cache codes. HeaderData and CheckGT take the header apart,
// GlyphData collects the outlines, and ExpectLoadsWithGlyphs joins both into a face for FreeType.
// The runs of a test share the font cache in the PDEV, so a glyph sent once is not sent again
// until its font is removed. Other tests hand damaged faces or hand-made glyph images straight to
// the functions below Run.
DWORD Be32(const std::string& s, size_t at) {
    // Each char goes through BYTE first: where char is signed, a byte of 0x80 or more would
    // otherwise spread its sign over the higher bits.
    return (DWORD)(BYTE)s[at] << 24 | (DWORD)(BYTE)s[at + 1] << 16 | (DWORD)(BYTE)s[at + 2] << 8 | (BYTE)s[at + 3];
}
WORD Be16(const std::string& s, size_t at) { return (WORD)((BYTE)s[at] << 8 | (BYTE)s[at + 1]); }
std::string TagName(DWORD tag) {
    std::string t(4, ' ');
    // An empty directory entry, tag 0, reads as four digits "0000", the form the expected lists in
    // HeaderDirectoriesOfEveryFace use.
    for (int i = 0; i < 4; ++i) t[i] = tag ? (char)(tag >> (24 - 8 * i)) : '0';
    return t;
}

// Fixture that installs the test faces, starts each test with an empty font cache and owns the
// font objects made by Font until TearDown.
class XlDownloadTest : public rendertest::WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (HasFatalFailure()) return;
        MRL_SKIP_WITHOUT_TEST_FONTS();
        ASSERT_GT(plat_InstallFonts(mrltest::fonts::Dir().c_str()), 0u);
        xlfont_InitCache(pdev());
    }
    void TearDown() override {
        xlfont_FreeCache(pdev());
        for (FONTOBJ* f : fonts_) plat_EngDeleteFontObj(f);
        WriterTest::TearDown();
    }
    // The face at 100 pixels to the em.
    FONTOBJ* Font(const char16_t* fullName, FLONG simulations = 0) {
        XFORML m = {0.1f, 0, 0, 0.1f, 0, 0};
        FONTOBJ* f = plat_EngCreateFaceFontObj(fullName, &m, simulations, 600);
        EXPECT_NE(f, nullptr);
        // A failed creation is reported above and kept out of the list, so TearDown deletes real
        // objects only.
        if (f) fonts_.push_back(f);
        return f;
    }
    static XLCharAttr Attr(const char* name, FLOAT size = 100) {
        XLCharAttr a = {};
        // The structure is zeroed and one byte is held back, so the name stays terminated. The
        // refusal of an overlong name further down needs fontName to have room for XLFONT_NAME_MAX
        // + 1 characters; cut shorter, the name would be accepted.
        strncpy(a.fontName, name, sizeof a.fontName - 1);
        a.charSize = size;
        a.scaleX = a.scaleY = 1;
        return a;
    }
    // One run of glyph ids downloaded; the codes it gets.
    std::vector<WORD> Run(FONTOBJ* pfo, const TTTableInfo& t, const XLCharAttr& attr, std::vector<WORD> glyphs) {
        // The order of the three calls matters: the header call enters the font in the cache, and
        // the character call then looks up its codes there.
        EXPECT_EQ(xltext_CheckGlyphs(&t, glyphs.data(), (ULONG)glyphs.size()), 0);
        EXPECT_EQ(xltext_SendFontHeader(pdev(), pfo, nullptr, (ULONG)glyphs.size(), XLFONTKIND_TRUETYPE, &attr, &t),
                  0);
        EXPECT_EQ(xltext_SendChar(pdev(), pfo, nullptr, (ULONG)glyphs.size(), nullptr, XLFONTKIND_TRUETYPE, &attr,
                                  &t, glyphs.data(), nullptr),
                  0);
        // xltext_SendChar has overwritten the ids with codes; the vector came by value, so the
        // caller's list is unchanged.
        return glyphs;
    }
    // The header data of the nth font header, its pieces joined.
    static std::string HeaderData(const Stream& s, size_t nth, std::vector<size_t>* pieces = nullptr) {
        const Op* begin = s.find("BeginFontHeader", nth);
        std::string data;
        if (!begin) return data;
        for (const Op& op : s.ops) {
            // Skips everything up to and including the wanted BeginFontHeader; from there the data
            // runs to the next EndFontHeader.
            if (op.offset <= begin->offset) continue;
            if (std::string(op.name()) == "EndFontHeader") break;
            data += op.data;
            if (pieces) pieces->push_back(op.data.size());
        }
        return data;
    }
    std::vector<FONTOBJ*> fonts_;
};

// The sfnt of a "GT" header: its directory, each checksum, FreeType's load.
struct Sfnt {
    std::vector<DWORD> tags;
    DWORD version = 0;
    WORD numTables = 0, searchRange = 0, selector = 0, rangeShift = 0;
    // Stays empty when CheckGT gives up early.
    std::string font; // the sfnt bytes
};
Sfnt CheckGT(const std::string& header, WORD characters) {
    Sfnt r;
    // The smallest header possible: 8 fixed bytes, 6 of segment tag and size, 12 of an sfnt
    // without tables, 6 at the end.
    EXPECT_GE(header.size(), 8u + 6 + 12 + 6);
    if (header.size() < 32) return r;
    // The last two of the eight bytes carry the number of characters the font is announced with,
    // high byte first.
    EXPECT_EQ(header.substr(0, 8), std::string("\x00\x00\x02\x4E\x01\x00", 6) + (char)(characters >> 8) +
                                       (char)(characters & 0xFF));
    EXPECT_EQ(header.substr(8, 2), "GT");
    DWORD size = Be32(header, 10);
    // The size field counts the sfnt alone, without the 14 bytes before it and the 6 after it.
    EXPECT_EQ(size + 14 + 6, header.size());
    EXPECT_EQ(header.substr(header.size() - 6), std::string("\xFF\xFF\x00\x00\x00\x00", 6));
    std::string font = header.substr(14, size);
    r.version = Be32(font, 0);
    r.numTables = Be16(font, 4);
    r.searchRange = Be16(font, 6);
    r.selector = Be16(font, 8);
    r.rangeShift = Be16(font, 10);
    // Tables must follow the directory without gaps, each starting where the padded one before it
    // ended. With 8 entries the first table starts at 12 + 128 = 140.
    DWORD next = 12 + 16u * r.numTables;
    for (WORD i = 0; i < r.numTables; ++i) {
        size_t e = 12 + 16u * i;
        DWORD tag = Be32(font, e), sum = Be32(font, e + 4), offset = Be32(font, e + 8), length = Be32(font, e + 12);
        r.tags.push_back(tag);
        if (tag == 0 || TagName(tag) == "gdir") {
            // ORed together, the three fields are zero only if each of them is.
            EXPECT_EQ(sum | offset | length, 0u) << i;
            continue;
        }
        EXPECT_EQ(offset, next) << TagName(tag);
        // Rounded up to whole 32-bit words, as the checksum is summed over words: a table of 54
        // bytes takes 56.
        DWORD padded = (length + 3) & ~3u;
        // Tested before summing, because Be32 reads from the string without a bounds check of its
        // own.
        if ((size_t)offset + padded > font.size()) {
            ADD_FAILURE() << TagName(tag) << " past the sfnt";
            return r;
        }
        DWORD check = 0;
        for (DWORD k = 0; k < padded; k += 4) check += Be32(font, offset + k);
        EXPECT_EQ(check, sum) << TagName(tag);
        next += padded;
    }
    // Nothing may follow the last table.
    EXPECT_EQ(next, font.size());
    r.font = font;
    return r;
}

// The downloaded sfnt has no 'loca' and 'glyf': the printer gets the glyphs
// as characters. With those glyphs put back (glyph id -> 'glyf' data of its
// character), the header's tables must make a face FreeType loads, and every
// glyph must load from it.
void ExpectLoadsWithGlyphs(const Sfnt& gt, const std::map<int, std::string>& glyphs, int numGlyphs) {
    const std::string& font = gt.font;
    std::vector<std::pair<DWORD, std::string>> tables;
    bool shortLoca = true;
    for (WORD i = 0; i < gt.numTables; ++i) {
        size_t e = 12 + 16u * i;
        DWORD tag = Be32(font, e);
        // These entries have no data and mean nothing to FreeType, so the rebuilt face goes
        // without them.
        if (tag == 0 || TagName(tag) == "gdir") continue;
        std::string data = font.substr(Be32(font, e + 8), Be32(font, e + 12));
        // Bytes 50 and 51 of 'head' give the format of 'loca': 0 for 16-bit entries holding half
        // the offset, otherwise 32-bit entries with the whole offset.
        if (TagName(tag) == "head") shortLoca = Be16(data, 50) == 0;
        tables.push_back({tag, data});
    }
    std::string glyf, loca;
    auto put = [&](DWORD v) {
        // Offset 300, for example, is stored as 150, bytes 00 96. Halving loses nothing because
        // the glyph data is padded to multiples of four.
        if (shortLoca) loca += std::string{(char)(v / 2 >> 8), (char)(v / 2)};
        else loca += std::string{(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    };
    for (int g = 0; g < numGlyphs; ++g) {
        // The offset is noted before the glyph is added. A glyph that was not sent adds nothing,
        // so its start equals the next one's, which marks it as empty.
        put((DWORD)glyf.size());
        auto it = glyphs.find(g);
        if (it != glyphs.end()) glyf += it->second + std::string((4 - it->second.size() % 4) % 4, '\0');
    }
    // One entry more than there are glyphs: it gives the end of the last one.
    put((DWORD)glyf.size());
    tables.push_back({0x676C7966, glyf});
    tables.push_back({0x6C6F6361, loca});
    // An sfnt directory is sorted by tag.
    std::sort(tables.begin(), tables.end());
    std::string out(12 + 16 * tables.size(), '\0');
    out[4] = (char)(tables.size() >> 8);
    out[5] = (char)tables.size();
    // Version 1.0, the bytes 00 01 00 00. The search fields and checksums stay zero; CheckGT has
    // already examined those of the header as sent.
    out[0] = 0, out[1] = 1;
    for (size_t i = 0; i < tables.size(); ++i) {
        // The offset is read before the table is appended; the directory's space was reserved when
        // the string was made. The length leaves out the padding added below.
        DWORD at = (DWORD)out.size(), len = (DWORD)tables[i].second.size();
        for (int k = 0; k < 4; ++k) {
            out[12 + 16 * i + k] = (char)(tables[i].first >> (24 - 8 * k));
            out[12 + 16 * i + 8 + k] = (char)(at >> (24 - 8 * k));
            out[12 + 16 * i + 12 + k] = (char)(len >> (24 - 8 * k));
        }
        out += tables[i].second + std::string((4 - len % 4) % 4, '\0');
    }
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    // FreeType reads from this memory for as long as the face exists and makes no copy, so the
    // string has to outlive the face.
    EXPECT_EQ(FT_New_Memory_Face(lib, (const FT_Byte*)out.data(), (FT_Long)out.size(), 0, &face), 0)
        << "the downloaded tables and glyphs make a face";
    if (face) {
        // Unscaled loading needs no character size to be set first.
        for (const auto& g : glyphs) EXPECT_EQ(FT_Load_Glyph(face, (FT_UInt)g.first, FT_LOAD_NO_SCALE), 0) << g.first;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

// The glyph id -> 'glyf' data of every TrueType character written.
std::map<int, std::string> GlyphData(const Stream& s) {
    std::map<int, std::string> r;
    // A class 1 character has four bytes of metrics ahead of its glyph id, so the id moves from 4
    // to 8 and the outline from 6 to 10. A component written more than once ends up as one entry.
    for (const Op* op : s.findAll("ReadChar"))
        if (op->data.size() >= 6) r[Be16(op->data, op->data[1] == 1 ? 8 : 4)] = op->data.substr(op->data[1] == 1 ? 10 : 6);
    return r;
}

std::vector<std::string> Tags(const Sfnt& s) {
    std::vector<std::string> t;
    for (DWORD tag : s.tags) t.push_back(TagName(tag));
    return t;
}

// Character data of the written ReadChars: (code, glyph id).
std::vector<std::pair<int, int>> Chars(const Stream& s, int charClass = 0) {
    std::vector<std::pair<int, int>> r;
    for (const Op* op : s.findAll("ReadChar")) {
        const std::string& d = op->data;
        EXPECT_GE(d.size(), 6u);
        if (d.size() < 6) continue;
        EXPECT_EQ(d[0], 1) << "format";
        EXPECT_EQ(d[1], charClass);
        // The length field counts from its own position, two bytes into the data: a record of 6
        // bytes says 4.
        EXPECT_EQ(Be16(d, 2), d.size() - 2);
        EXPECT_EQ(op->get("CharDataSize").num(), d.size());
        r.push_back({(int)op->get("CharCode").num(), Be16(d, charClass == 1 ? 8 : 4)});
    }
    return r;
}

TEST_F(XlDownloadTest, OneHeaderAPageAndCodesInFirstUseOrder) {
    FONTOBJ* f = Font(u"MRL Test Sans Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Sans Regular", &t), 0);
    EXPECT_EQ(t.numGlyphs, 7);
    EXPECT_EQ(t.numOfHMetrics, 5);
    XLCharAttr a = Attr("MRL Test Sans Regular:TT");
    EXPECT_EQ(Run(f, t, a, {2, 3}), (std::vector<WORD>{0, 1}));
    // Only glyph 1 is new here and gets the next code, 2; the others keep 1 and 0. The third run
    // finds both of its glyphs and sends nothing.
    EXPECT_EQ(Run(f, t, a, {3, 1, 2}), (std::vector<WORD>{1, 2, 0}));
    EXPECT_EQ(Run(f, t, a, {1, 3}), (std::vector<WORD>{2, 1}));
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.count("BeginFontHeader"), 1u);
    EXPECT_EQ(s.count("BeginChar"), 2u) << "a run with nothing new writes no BeginChar";
    EXPECT_EQ(Chars(s), (std::vector<std::pair<int, int>>{{0, 2}, {1, 3}, {2, 1}}));
    Sfnt gt = CheckGT(HeaderData(s, 0), 1024);
    ExpectLoadsWithGlyphs(gt, GlyphData(s), t.numGlyphs);
    EXPECT_EQ(gt.version, 0x00010000u);
    EXPECT_EQ(Tags(gt), (std::vector<std::string>{"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}));
    // For 8 tables: the largest power of two not above 8 is 8, times 16 gives 128; its logarithm
    // is 3; 8 x 16 - 128 leaves 0.
    EXPECT_EQ(gt.searchRange, 128);
    EXPECT_EQ(gt.selector, 3);
    EXPECT_EQ(gt.rangeShift, 0);

    ASSERT_EQ(xlfont_DeleteCache(pdev()), 0); // the page ends
    // Removing the font starts its numbering over: glyph 3 had code 1 and now gets 0, and both
    // header and outline have to go out again.
    EXPECT_EQ(Run(f, t, a, {3}), (std::vector<WORD>{0}));
    s = TakeOps();
    EXPECT_EQ(s.names(), rendertest::Names({"RemoveFont", "BeginFontHeader", "ReadFontHeader", "EndFontHeader",
                                            "BeginChar", "ReadChar", "EndChar"}));
}

// The downloaded font drawn by the independent interpreter: a box and a bar
// of an em of 600 units (one inch), drawn at 100 dpi, stand where their
// outlines say, and a composite stands as its components.
TEST_F(XlDownloadTest, TheInterpreterDrawsTheDownloadedGlyphs) {
    FONTOBJ* f = Font(u"MRL Test Sans Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Sans Regular", &t), 0);
    const char header[] = ") HP-PCL XL;2;1\n";
    // The length leaves out the terminating zero, which does not belong in the stream.
    ASSERT_EQ(xlputbulkdata(pdev(), sizeof header - 1, header), 0);
    ASSERT_EQ(xl_beginsession(pdev(), 600, 600, 0, 3), 0);
    ASSERT_EQ(xl_opendatasource(pdev(), 0, 0), 0);
    ASSERT_EQ(xl_beginpage(pdev(), 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT),
              0);
    xl_initcgs(pdev());
    ASSERT_EQ(xl_setcolorspace_simple(pdev(), 1), 0);
    ASSERT_EQ(xl_setbrushsource_gray(pdev(), 0), 0);
    XLCharAttr a = Attr("MRLTest");
    // box, bar; then boxbar (a box, and a bar 300 units right and 200 down)
    std::vector<WORD> codes = Run(f, t, a, {2, 3, 4});
    // The name must match the one in the XLCharAttr above, since it is how the stream refers to
    // the downloaded font.
    ASSERT_EQ(xl_SetFont(pdev(), 7, (const BYTE*)"MRLTest", 600, XLTEXT_SYMSET_TRUETYPE), 0);
    // At 600 units an inch drawn at 100 dpi, six units make a pixel, so the run starts at 100,
    // 200. The advances 420 and 300 are 70 and 50 pixels, which puts the bar's origin at 170 and
    // that of boxbar at 220.
    ASSERT_EQ(xl_setcursor(pdev(), 600, 1200), 0);
    const SHORT advances[3] = {420, 300, 420}; // 700 and 500 units of the em, as text output spaces them
    ASSERT_EQ(xl_Text(pdev(), 3, codes.data(), TRUE, advances, FALSE, nullptr), 0);
    // Has to come while the page is still open, so that RemoveFont falls inside it.
    ASSERT_EQ(xlfont_DeleteCache(pdev()), 0); // the page ends: RemoveFont
    ASSERT_EQ(xl_endpage(pdev(), 1), 0);
    ASSERT_EQ(xl_closedatasource(pdev()), 0);
    ASSERT_EQ(xl_endsession(pdev()), 0);
    std::string job = Take();
    // The stream is decoded before the skip below, so its form is checked even where there is no
    // interpreter.
    Stream s = mrltest::xl::DecodeStream(job);
    ASSERT_TRUE(s.ok) << s.error;

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    mrltest::pxl::Result r = mrltest::pxl::Check(job, 100);
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(r.drawn.size(), 1u);
    const mrltest::pxl::Page& p = r.drawn[0];
    // Baseline at y 200 px; the box from x 110 to 160 and y 130 to 200 with
    // strokes 10 px wide; the bar (70 px on) from x 200 to 210; boxbar
    // (50 px on) with its box at 230..280 and its bar at 280..290 down to y 220.
    struct Pixel {
        int x, y;
        bool dark;
    } pixels[] = {
        {115, 165, true}, {155, 165, true}, {135, 135, true}, {135, 195, true}, {135, 165, false},
        {105, 165, false}, {135, 125, false}, {205, 165, true}, {195, 165, false}, {215, 165, false},
        {235, 165, true}, {285, 215, true}, {245, 215, false}, {285, 225, false},
    };
    // The light points guard against false hits: 135, 165 is the hollow middle of the box, and
    // 245, 215 lies under the composite's box where only the bar beside it reaches down.
    for (const Pixel& px : pixels) EXPECT_EQ(p.Dark(px.x, px.y), px.dark) << px.x << ", " << px.y;
}

TEST_F(XlDownloadTest, FixedTableOverflowsAndLongRunsGetADynamicTable) {
    FONTOBJ* f = Font(u"MRL Test Many Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Many Regular", &t), 0);
    ASSERT_EQ(t.numGlyphs, 3000);
    XLCharAttr a = Attr("Many");
    std::vector<WORD> run;
    for (WORD g = 0; g < 1000; ++g) run.push_back(g);
    Run(f, t, a, run);
    TakeOps();
    run.clear();
    // None of these 30 glyphs is in the table yet, and 1,000 + 30 passes the limit of a fixed one.
    // The font is removed and sent afresh, and the codes begin at 0 again.
    for (WORD g = 1000; g < 1030; ++g) run.push_back(g);
    std::vector<WORD> codes = Run(f, t, a, run);
    for (WORD i = 0; i < 30; ++i) EXPECT_EQ(codes[i], i);
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_GE(s.ops.size(), 2u);
    EXPECT_EQ(std::string(s.ops[0].name()), "RemoveFont");
    EXPECT_EQ(std::string(s.ops[1].name()), "BeginFontHeader");
    EXPECT_EQ(Chars(s).front(), (std::pair<int, int>{0, 1000}));

    // 1,500 glyphs of the face: its whole glyph count announced, a dynamic table.
    XLCharAttr b = Attr("Many:long");
    run.clear();
    // The ids run backwards so that a code cannot be mistaken for an id: glyph 2999 gets code 0
    // and glyph 1500, the last, gets 1499.
    for (WORD g = 0; g < 1500; ++g) run.push_back((WORD)(2999 - g));
    codes = Run(f, t, b, run);
    EXPECT_EQ(codes[1499], 1499);
    s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    // The header announces the 3,000 glyphs of the face, not the 1,500 of this run.
    ExpectLoadsWithGlyphs(CheckGT(HeaderData(s, 0), 3000), GlyphData(s), t.numGlyphs);
    ASSERT_NE(pdev()->xlfont.list, nullptr);
    // The font used last stands at the head of the list, so this is the record of "Many:long".
    EXPECT_EQ(pdev()->xlfont.list->dynamicFlag, 1);
    EXPECT_EQ(pdev()->xlfont.list->capacity, 3000);
    EXPECT_EQ(s.count("ReadChar"), 1500u);
}

TEST_F(XlDownloadTest, HeaderDirectoriesOfEveryFace) {
    struct Case {
        const char16_t* face;
        const char* file;
        std::vector<std::string> tags;
    } cases[] = {
        {u"MRL Test Sans Regular", "mrltest.ttf", {"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}},
        // lacking "cvt ", "fpgm", "prep": zero entries at the end, still counted
        {u"MRL Test NoHint Regular", "mrltest_nocvt.ttf", {"gdir", "head", "hhea", "hmtx", "maxp", "0000", "0000", "0000"}},
        {u"MRL Collection Two", "mrltest.ttc", {"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FONTOBJ* f = Font(c.face);
        TTTableInfo t;
        ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, c.face, &t), 0);
        // A name of its own for each face: under a shared one the cache would find the font and no
        // second header would be written. Attr copies the text, so the temporary string may go
        // afterwards.
        XLCharAttr a = Attr(("F" + std::to_string(n++)).c_str());
        Run(f, t, a, {2});
        Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << s.error;
        Sfnt gt = CheckGT(HeaderData(s, 0), 1024);
        ExpectLoadsWithGlyphs(gt, GlyphData(s), t.numGlyphs);
        EXPECT_EQ(Tags(gt), c.tags);
        EXPECT_EQ(gt.numTables, 8);
        EXPECT_EQ(gt.version, 0x00010000u) << "a collection's face goes out as a single face";
    }
}

TEST_F(XlDownloadTest, CollectionFaceFoundByFullName) {
    std::string ttc = mrltest::fonts::Read("mrltest.ttc");
    ASSERT_GT(ttc.size(), 12u);
    const BYTE* file = (const BYTE*)ttc.data();
    DWORD size = (DWORD)ttc.size();
    struct Case {
        const char16_t* name;
        int face; // -1: none
    } cases[] = {
        {u"MRL Collection One", 0}, {u"MRL Collection Two", 1}, {u"@MRL Collection Two", 1},
        {u"MRL Collection", -1},    {u"MRL Test Sans Bold", -1}, {u"", -1},
    };
    for (const Case& c : cases) {
        TTTableInfo t;
        // A leading '@' does not matter to the match, but the name has to be complete: "MRL
        // Collection" alone finds nothing. An empty name is refused for a collection, though it is
        // accepted for a file with a single face, as the damaged-face test uses it.
        int r = xltext_ReadTableInfo(file, size, c.name, &t);
        EXPECT_EQ(r, c.face < 0 ? -1 : 0) << (const char*)std::u16string(c.name).c_str();
        if (r != 0) continue;
        // The version stays that of the file, a collection, even though fontBase points at the
        // single face.
        EXPECT_EQ(t.sfntVersion, 0x74746366u); // "ttcf"
        // A collection starts with 12 bytes followed by one 4-byte offset for each face, so face 1
        // has its offset at byte 16.
        EXPECT_EQ(t.fontBase, file + Be32(ttc, 12 + 4 * c.face));
        EXPECT_EQ(t.numGlyphs, 7);
    }
}

TEST_F(XlDownloadTest, LargeHeaderGoesInPiecesOf65535Bytes) {
    FONTOBJ* f = Font(u"MRL Test Big Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Big Regular", &t), 0);
    Run(f, t, Attr("Big"), {2});
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<size_t> pieces;
    std::string header = HeaderData(s, 0, &pieces);
    ASSERT_GT(header.size(), 65535u);
    // Rounds up: 65,535 bytes make one piece, 65,536 make two.
    ASSERT_EQ(pieces.size(), (header.size() + 65534) / 65535);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 65535u);
    ExpectLoadsWithGlyphs(CheckGT(header, 1024), GlyphData(s), t.numGlyphs);
}

TEST_F(XlDownloadTest, CompositeComponentsFollowWithCode0xFFFF) {
    FONTOBJ* f = Font(u"MRL Test Sans Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Sans Regular", &t), 0);
    // 5 "nested": boxbar (box, bar), bar; 6 "small": box
    EXPECT_EQ(Run(f, t, Attr("C"), {5, 6, 5}), (std::vector<WORD>{0, 1, 0}));
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    // Each composite is followed depth first by its parts: 5, then 4 with its own 2 and 3, then
    // the 3 that 5 uses itself. Since parts are not remembered, glyph 3 goes out twice and glyph 2
    // again for 6. The second 5 in the run is found in the cache and writes nothing.
    EXPECT_EQ(Chars(s), (std::vector<std::pair<int, int>>{
                            {0, 5}, {0xFFFF, 4}, {0xFFFF, 2}, {0xFFFF, 3}, {0xFFFF, 3}, {1, 6}, {0xFFFF, 2}}));
    EXPECT_EQ(pdev()->xlfont.list->glyphCount, 2) << "components are not entered in the table";
    ExpectLoadsWithGlyphs(CheckGT(HeaderData(s, 0), 1024), GlyphData(s), t.numGlyphs);
}

TEST_F(XlDownloadTest, PrinterTakingGlyphMetricsGetsClass1AndNoMetricsTables) {
    std::string source = devfonttest::kFontModelHead;
    size_t at = source.find("info 26 0 ");
    ASSERT_NE(at, std::string::npos);
    // The search text is exactly the ten characters replaced; the line keeps its place in the
    // source and only the value changes.
    source.replace(at, 10, "info 26 0x20000000 ");
    WriteWinFile(u"C:\\src\\glyphm.ddds", source);
    std::string messages;
    ASSERT_EQ(mrltest::CompileDdd(u"C:\\src\\glyphm.ddds", u"C:\\src\\GLYPHM.DDD", "", &messages), 0) << messages;
    DFILE main = {}, companion = {};
    ASSERT_EQ(ddd_OpenFile(u"C:\\src\\GLYPHM.DDD", 0, &main, &companion), DDD_OK);
    // The PDEV now points at a local variable. It is set back to null at the end, before the files
    // are closed and the locals go away.
    pdev()->mainDdd = &main;
    EXPECT_TRUE(xltext_HasGlyphMetrics(pdev()));

    FONTOBJ* f = Font(u"MRL Test Sans Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Sans Regular", &t), 0);
    EXPECT_EQ(Run(f, t, Attr("M"), {3, 5}), (std::vector<WORD>{0, 1}));
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    Sfnt gt = CheckGT(HeaderData(s, 0), 1024);
    // 'hhea' and 'hmtx' are left out because each character brings its own bearing and advance.
    EXPECT_EQ(Tags(gt), (std::vector<std::string>{"cvt ", "fpgm", "gdir", "head", "maxp", "prep"}));
    // For 6 tables the largest power of two is 4: 4 x 16 = 64, logarithm 2, and 6 x 16 - 64 = 32.
    EXPECT_EQ(std::vector<int>({gt.searchRange, gt.selector, gt.rangeShift}), std::vector<int>({64, 2, 32}));
    EXPECT_EQ(Chars(s, 1), (std::vector<std::pair<int, int>>{
                               {0, 3}, {1, 5}, {0xFFFF, 4}, {0xFFFF, 2}, {0xFFFF, 3}, {0xFFFF, 3}}));
    // left side bearing and advance before the glyph id
    std::vector<const Op*> chars = s.findAll("ReadChar");
    ASSERT_GE(chars.size(), 2u);
    EXPECT_EQ(chars[0]->data.substr(4, 4), std::string("\x01\x2C\x01\xF4", 4)); // 300, 500
    EXPECT_EQ(chars[1]->data.substr(4, 4), std::string("\x00\x32\x02\xBC", 4)); // 50, 700
    pdev()->mainDdd = nullptr;
    ddd_CloseFile(&main, &companion);
}

TEST_F(XlDownloadTest, HorizontalMetricsOfEveryGlyph) {
    FONTOBJ* f = Font(u"MRL Test Sans Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Sans Regular", &t), 0);
    // advances and left side bearings as the face was made; glyphs 5 and 6
    // come after the 5 long entries
    struct Case {
        WORD glyph, advance;
        SHORT lsb;
    } cases[] = {{0, 700, 100}, {1, 300, 0}, {2, 700, 100}, {3, 500, 300}, {4, 700, 100}, {5, 700, 50}, {6, 700, 100}};
    for (const Case& c : cases) {
        WORD aw = 0;
        // Starts at -1 because glyph 1 has a true bearing of 0, which an untouched 0 would hide.
        SHORT lsb = -1;
        // Glyphs 5 and 6 take their advance from the last long entry, 700, while each has a
        // bearing of its own in the short list behind: 50 for 5, 100 for 6.
        ASSERT_EQ(xltext_GetAWandLSB(&t, c.glyph, &aw, &lsb), 0) << c.glyph;
        EXPECT_EQ(aw, c.advance) << c.glyph;
        EXPECT_EQ(lsb, c.lsb) << c.glyph;
    }
    WORD aw = 0;
    SHORT lsb = 0;
    EXPECT_EQ(xltext_GetAWandLSB(&t, 60, &aw, &lsb), -1) << "past the table";
}

TEST_F(XlDownloadTest, HostileFacesAreRefusedCleanly) {
    FONTOBJ* f = Font(u"MRL Test Hostile Regular");
    TTTableInfo t;
    ASSERT_EQ(xltext_CreateTableInfo(pdev(), f, u"MRL Test Hostile Regular", &t), 0);
    struct Case {
        WORD glyph;
        int result;
    } cases[] = {{2, 0}, {5, 0}, {7, -1}, {8, -1}, {9, -1}, {10, -1}, {0xFFFF, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(xltext_CheckGlyphs(&t, &c.glyph, 1), c.result) << c.glyph;
        if (c.result == 0) continue;
        XLCharAttr a = Attr("H");
        // The header does not depend on the glyphs and goes through. This way xltext_SendChar has
        // to refuse the bad glyph by itself, without a check made beforehand.
        ASSERT_EQ(xltext_SendFontHeader(pdev(), f, nullptr, 1, XLFONTKIND_TRUETYPE, &a, &t), 0);
        // A copy, as xltext_SendChar writes its codes over the ids.
        WORD g = c.glyph;
        EXPECT_EQ(xltext_SendChar(pdev(), f, nullptr, 1, nullptr, XLFONTKIND_TRUETYPE, &a, &t, &g, nullptr), -1)
            << c.glyph;
    }
    TakeOps();

    // Every cut of a face: refused, or read within what is left.
    std::string whole = mrltest::fonts::Read("mrltest.ttf");
    // Steps of 7 make the cuts fall at every alignment within a 4-byte word.
    for (size_t cut = 0; cut < whole.size(); cut += 7) {
        // A copy of exactly the cut length, so that a read past the cut is a read past the buffer.
        std::vector<BYTE> part(whole.begin(), whole.begin() + (long)cut);
        TTTableInfo c;
        if (xltext_ReadTableInfo(part.data(), (DWORD)part.size(), u"", &c) != 0) continue;
        // The result is not looked at: depending on the cut either answer may be right, and what
        // counts is that the call stays within the data.
        for (WORD g = 0; g < 8; ++g) xltext_CheckGlyphs(&c, &g, 1);
        BYTE out[4096] = {};
        DWORD tags[] = {0x68656164 /*head*/, 0x6C6F6361 /*loca*/};
        xltext_Create_GTSegment(&c, tags, 2, out, sizeof out);
    }
    // Tables shorter than their fields say: a glyph count beyond 'loca', long
    // metrics beyond 'hmtx', a long 'loca' format over a short table, a
    // composite cut inside its component records.
    auto tableAt = [&](const char* tag) -> size_t {
        for (WORD i = 0; i < Be16(whole, 4); ++i)
            if (whole.compare(12 + 16 * i, 4, tag) == 0) return Be32(whole, 12 + 16 * i + 8);
        // No table can start at 0, where the file header is, so 0 stands for an absent one; the
        // assertion in the loop below catches it.
        return 0;
    };
    // One 16-bit field, "at" bytes into a table, is overwritten with value, and glyph is then
    // checked. With maxp's count raised to 60, glyph 2 is still good, but glyph 20 has no 'loca'
    // entry to read.
    struct Damage {
        const char* table;
        size_t at;
        WORD value;
        WORD glyph;
        int result;
    } damages[] = {
        {"maxp", 4, 60, 2, 0},  {"maxp", 4, 60, 20, -1},   {"hhea", 34, 40, 6, -1},
        {"head", 50, 1, 2, -1}, {"loca", 2 * 5, 0, 4, -1}, // glyph 4 ends before it starts
    };
    for (const Damage& dmg : damages) {
        std::string bent = whole;
        size_t at = tableAt(dmg.table) + dmg.at;
        ASSERT_GT(at, dmg.at) << dmg.table;
        bent[at] = (char)(dmg.value >> 8);
        bent[at + 1] = (char)dmg.value;
        TTTableInfo c;
        // The face as a whole is still accepted; the damage comes out only when a glyph that
        // depends on it is checked.
        ASSERT_EQ(xltext_ReadTableInfo((const BYTE*)bent.data(), (DWORD)bent.size(), u"", &c), 0) << dmg.table;
        EXPECT_EQ(xltext_CheckGlyphs(&c, &dmg.glyph, 1), dmg.result) << dmg.table << " glyph " << dmg.glyph;
    }

    // A directory entry pointing past the file.
    std::string bad = whole;
    // The fourth directory entry. Changing the top byte of its offset to 0x7F moves the table more
    // than two billion bytes on.
    size_t entry = 12 + 16 * 3;
    bad[entry + 8] = '\x7F';
    TTTableInfo c;
    EXPECT_EQ(xltext_ReadTableInfo((const BYTE*)bad.data(), (DWORD)bad.size(), u"", &c), -1);
}

TEST_F(XlDownloadTest, BitmapHeaderAndSimulatedBold) {
    XLCharAttr a = Attr("BM", 83);
    // A bitmap header is made from the attributes alone, so neither a font object nor table
    // information is given.
    ASSERT_EQ(xltext_SendFontHeader(pdev(), nullptr, nullptr, 2, XLFONTKIND_BITMAP, &a, nullptr), 0);
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    std::string h = HeaderData(s, 0);
    ASSERT_EQ(h.size(), 24u);
    // The literal is split before "BR" because B is a hex digit and would be read as part of the
    // escape in front of it. Bytes 14 to 17 are not compared.
    EXPECT_EQ(h.substr(0, 14), std::string("\x00\x00\x01\x35\xFE\x00\x04\x00" "BR\x00\x00\x00\x04", 14));
    EXPECT_EQ(h.substr(18), std::string("\xFF\xFF\x00\x00\x00\x00", 6));

    // A full dynamic table of a bitmap font overflows like a fixed one: the
    // font goes and comes back with the table the new run needs.
    XLCharAttr d = Attr("BM:dyn");
    // A run of 1,100 is beyond a fixed table, so the font gets a dynamic one with room for exactly
    // that many.
    ASSERT_EQ(xltext_SendFontHeader(pdev(), nullptr, nullptr, 1100, XLFONTKIND_BITMAP, &d, nullptr), 0);
    // Fills the table through the cache alone, which writes nothing to the stream.
    for (WORD g = 0; g < 1100; ++g) {
        WORD code = 0;
        BOOL exists = TRUE;
        ASSERT_EQ(xlfont_CheckAndAddGlyphID(pdev(), g, &code, d.fontName, &exists), 0);
    }
    // 1,100 + 1 exceeds the capacity. The font that replaces it has to hold this one glyph only,
    // so it gets a fixed table of 1,024.
    ASSERT_EQ(xltext_SendFontHeader(pdev(), nullptr, nullptr, 1, XLFONTKIND_BITMAP, &d, nullptr), 0);
    s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.names(), rendertest::Names({"BeginFontHeader", "ReadFontHeader", "EndFontHeader", "RemoveFont",
                                            "BeginFontHeader", "ReadFontHeader", "EndFontHeader"}));
    EXPECT_EQ(Be16(HeaderData(s, 0), 6), 1100);
    EXPECT_EQ(Be16(HeaderData(s, 1), 6), 1024);

    // A name beyond the cache record's 94 bytes is refused, nothing written.
    XLCharAttr l = Attr(std::string(XLFONT_NAME_MAX + 1, 'n').c_str());
    EXPECT_EQ(xltext_SendFontHeader(pdev(), nullptr, nullptr, 1, XLFONTKIND_BITMAP, &l, nullptr), -1);
    EXPECT_TRUE(Take().empty());

    // The margins by size in hundredths of a point, c = size x 7200 / dpi.
    struct Margins {
        int size, dpi, l, t, r, b;
    } margins[] = {
        {54, 600, 0, 0, 0, 0},   {83, 600, 0, 1, 1, 0},   {124, 600, 0, 1, 1, 0},   {125, 600, 1, 1, 1, 1},
        {175, 600, 1, 2, 2, 1},  {209, 600, 2, 2, 2, 2},  {242, 600, 2, 3, 3, 2},   {292, 600, 3, 3, 3, 3},
        {6, 0, 0, 0, 0, 0},      {10, 72, 0, 1, 1, 0},    {1000, 600, 10, 10, 10, 10},
    };
    for (const Margins& m : margins) {
        // The extra 0.9 must not count: 124.9 keeps the margins of 124 (c = 1,488), while 125 (c =
        // 1,500) has the next ones. A resolution of 0 has to give zeros instead of a division by
        // it.
        XLSimBoldMargins got = xltext_CalcSimBoldBitmap((FLOAT)m.size + 0.9f, m.dpi);
        EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom}),
                  std::vector<int>({m.l, m.t, m.r, m.b}))
            << m.size << " px at " << m.dpi;
    }

    // A 9 x 2 glyph: row 0 has pixels 0 and 8, row 1 pixel 1.
    alignas(8) BYTE buffer[64] = {};
    auto* glyph = reinterpret_cast<GLYPHBITS*>(buffer);
    glyph->ptlOrigin = {2, -3};
    glyph->sizlBitmap = {9, 2};
    // Nine pixels need two bytes a row, the leftmost pixel in the highest bit.
    const BYTE rows[4] = {0x80, 0x80, 0x40, 0x00};
    memcpy(glyph->aj, rows, sizeof rows);
    // c = 996: one column more at the right, one row at the top; the copies
    // at (0, 0), (0, -1) and (1, 0) ORed.
    DWORD size = 0;
    BYTE* bold = xltext_MakeSimBoldBitmap(glyph, XLSimBoldMargins{0, 1, 1, 0}, &size);
    ASSERT_NE(bold, nullptr);
    // Width 9 + 1 = 10 and height 2 + 1 = 3, with the top moved from 3 to 4. The first row is row
    // 0 moved up, 80 80. The second joins row 0, row 0 shifted right (40 40) and row 1 moved up
    // (40 00) to C0 C0. The third is 40 with 20, giving 60.
    EXPECT_EQ(std::string((const char*)bold, size),
              std::string("\x00\x00\x00\x02\x00\x04\x00\x0A\x00\x03" "\x80\x80" "\xC0\xC0" "\x60\x00", 16));
    // The bitmap belongs to the caller, who frees it with GlobalFree.
    GlobalFree(bold);

    // Sent as the engine made it on 5.1 and later, emboldened before.
    FONTOBJ* f = Font(u"MRL Test Sans Regular", FO_SIM_BOLD);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->flFontType & FO_SIM_BOLD);
    GLYPHDEF def;
    def.pgb = glyph;
    plat_SetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT, u"");
    EXPECT_EQ(xltext_SendChar_BM(pdev(), f, 1, &def, 7, &a), 0);
    plat_SetVersion(5, 0, 2195, VER_PLATFORM_WIN32_NT, u"");
    EXPECT_EQ(xltext_SendChar_BM(pdev(), f, 1, &def, 8, &a), 0);
    s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<const Op*> chars = s.findAll("ReadChar");
    ASSERT_EQ(chars.size(), 2u);
    // Ten bytes of origin and size followed by the four row bytes, the same as in the glyph above.
    EXPECT_EQ(chars[0]->data, std::string("\x00\x00\x00\x02\x00\x03\x00\x09\x00\x02" "\x80\x80\x40\x00", 14));
    EXPECT_GT(Be16(chars[1]->data, 6), 9) << "wider when emboldened";
    EXPECT_EQ(chars[1]->get("CharCode").num(), 8);

    // The engine's own image when the run has none.
    EXPECT_EQ(xltext_SendChar_BM(pdev(), f, 2, nullptr, 9, &a), 0);
    EXPECT_EQ(xltext_SendChar_BM(pdev(), nullptr, 2, nullptr, 9, &a), -1);
}

// A glyph whose character data could not be sent is not taken for one on
// the printer: the next run that uses it sends it.
TEST_F(XlDownloadTest, GlyphNotSentIsSentByTheNextRun) {
    XLCharAttr a = Attr("BM:retry");
    ASSERT_EQ(xltext_SendFontHeader(pdev(), nullptr, nullptr, 2, XLFONTKIND_BITMAP, &a, nullptr), 0);
    alignas(8) BYTE buffer[64] = {};
    auto* glyph = reinterpret_cast<GLYPHBITS*>(buffer);
    glyph->sizlBitmap = {0x10000, 1}; // wider than a character's width field
    GLYPHDEF def;
    def.pgb = glyph;
    GLYPHPOS pos = {};
    pos.hg = 5;
    pos.pgdf = &def;
    WORD g = 5;
    EXPECT_EQ(xltext_SendChar(pdev(), nullptr, nullptr, 1, &pos, XLFONTKIND_BITMAP, &a, nullptr, &g, nullptr), -1);
    // Drops whatever the failed call may have written, so that the names below belong to the
    // second try.
    TakeOps();
    glyph->sizlBitmap = {8, 1};
    // Set again because the first call may have replaced the id by a code.
    g = 5;
    ASSERT_EQ(xltext_SendChar(pdev(), nullptr, nullptr, 1, &pos, XLFONTKIND_BITMAP, &a, nullptr, &g, nullptr), 0);
    Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    // No font header comes with it: the font itself had been sent and is still in the cache.
    EXPECT_EQ(s.names(), rendertest::Names({"BeginChar", "ReadChar", "EndChar"}));
    // The failed try used up no code, so the glyph gets the first one.
    EXPECT_EQ(g, 0);
}

} // namespace
