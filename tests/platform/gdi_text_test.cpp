// Text on a printer context as the driver sees it: the fixture rendering
// library (gdifix.h) logs DrvTextOut with its string object (glyph handles
// and device positions, as STROBJ_bEnum hands them), font object (kind,
// names, transform, font file) and the first glyph's image, and the tests
// hold those against FreeType reading the same font file: positions from
// the hinted advances, alignments, spacing arrays, rotations, the image of
// a glyph, simulated styles; device fonts chosen by name with the driver's
// glyph set and widths; metrics, extents and the enumeration of families;
// opaque and clipped text; refusals. No engine object or memory outlives
// the contexts.
#include "font_files.h"
#include "gdifix_test.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace mrltest;

namespace {

const char16_t kPrinter[] = u"GDI Text Printer";
constexpr FLONG kHooks = 0x24EB; // the renderer's: DrvTextOut among them
constexpr double kPi = 3.14159265358979323846;

// The value of " key=" in a logged line, up to the next space.
std::string Field(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "(missing)";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

// A "name=value,..." entry of a comma-separated field.
std::string Part(const std::string& field, const std::string& key) {
    std::stringstream all(field);
    std::string item;
    while (std::getline(all, item, ','))
        if (item.rfind(key + "=", 0) == 0) return item.substr(key.size() + 1);
    return "(missing)";
}

struct Glyph {
    unsigned long hg;
    long x, y;
    bool def; // GLYPHPOS.pgdf given
};
std::vector<Glyph> Glyphs(const std::string& line) {
    std::vector<Glyph> out;
    std::stringstream all(Field(line, "glyphs"));
    std::string text;
    while (std::getline(all, text, ';')) {
        Glyph g = {};
        char plus = 0;
        if (sscanf(text.c_str(), "%lu@%ld,%ld%c", &g.hg, &g.x, &g.y, &plus) >= 3) g.def = plus == '+';
        out.push_back(g);
    }
    return out;
}

// FreeType on a font file of the root, sized as the engine sizes it.
class FreeTypeFace {
public:
    FreeTypeFace(const std::string& path, long ppemX, long ppemY) {
        ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), 0, &face_) == 0 &&
              FT_Set_Char_Size(face_, ppemX * 64, ppemY * 64, 72, 72) == 0;
    }
    ~FreeTypeFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    bool ok() const { return ok_; }
    FT_Face face() const { return face_; }
    unsigned long Index(char16_t c) const { return FT_Get_Char_Index(face_, c); }
    long Advance(unsigned long index) const {
        FT_Load_Glyph(face_, (FT_UInt)index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
        return (long)((face_->glyph->advance.x + 32) >> 6);
    }
    // The glyph's 1-bit image in the fixture's form "<hg>:<x>,<y>,<cx>x<cy>:<hex>".
    std::string Bits(unsigned long index) const {
        FT_Load_Glyph(face_, (FT_UInt)index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO);
        const FT_Bitmap& b = face_->glyph->bitmap;
        char head[96];
        snprintf(head, sizeof head, "%lu:%d,%d,%ux%u:", index, face_->glyph->bitmap_left, -face_->glyph->bitmap_top,
                 b.width, b.rows);
        std::string text = head;
        for (unsigned y = 0; y < b.rows; ++y)
            for (unsigned x = 0; x < (b.width + 7) / 8; ++x) {
                char hex[3];
                snprintf(hex, sizeof hex, "%02x", b.buffer[y * b.pitch + x]);
                text += hex;
            }
        return text;
    }
    const TT_OS2* Os2() const { return static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
};

LOGFONTW Font(const char16_t* face, LONG height, LONG escapement = 0, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW lf = {};
    lf.lfHeight = height;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    for (size_t i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

// A context on the fixture driver, inside a page, whose text entry logs.
class TextTest : public FixtureDriverTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        control_.drawing = TRUE;
        control_.hooks = kHooks;
        control_.glyphMode = FO_GLYPHBITS;
        control_.deviceFonts = 2;
        InstallFixturePrinter(kPrinter, u"C:\\text.prn");
    }
    HDC Page(bool startPage = true) { return OpenPage(kPrinter, u"text", startPage); }
    // Selects a new font, deleted at the end of the test.
    void Select(const LOGFONTW& lf) {
        HFONT font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        objects_.push_back(font);
        EXPECT_NE(SelectObject(hdc_, font), nullptr);
    }
    // The one DrvTextOut line of `draw`, which must succeed.
    std::string One(const std::function<BOOL(HDC)>& draw) {
        log_.clear();
        SetLastError(kPoison);
        EXPECT_TRUE(draw(hdc_)) << plat_ErrorName(GetLastError());
        std::vector<std::string> lines;
        for (const std::string& l : log_)
            if (l.rfind("DrvTextOut", 0) == 0) lines.push_back(l);
        EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(log_);
        return lines.empty() ? std::string() : lines.front();
    }
    std::string Text(int x, int y, const std::u16string& s) {
        return One([&](HDC h) { return TextOutW(h, x, y, s.c_str(), (int)s.size()); });
    }
    std::string FontFile(const char* name) {
        std::u16string win = u"C:\\WINDOWS\\Fonts\\";
        for (const char* c = name; *c; ++c) win += (char16_t)*c;
        char host[4096];
        EXPECT_GT(plat_HostPathOf(win.c_str(), host, sizeof host), 0u);
        return host;
    }
};

// Glyphs stand where FreeType's hinted advances put them, on the baseline
// through the reference point, each with its image; the text and its kind
// of string reach the driver as given.
TEST_F(TextTest, GlyphsStandAtTheFaceAdvances) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -40));
    SetTextAlign(hdc_, TA_BASELINE);
    FreeTypeFace ft(FontFile(MRL_TEST_FACE_FILE), 40, 40);
    ASSERT_TRUE(ft.ok());
    std::u16string s = u"AVA Wy";
    std::string line = Text(10, 100, s);
    std::vector<Glyph> glyphs = Glyphs(line);
    ASSERT_EQ(glyphs.size(), s.size()) << line;
    long x = 10;
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(glyphs[i].hg, ft.Index(s[i])) << "glyph " << i;
        EXPECT_EQ(glyphs[i].x, x) << "glyph " << i;
        EXPECT_EQ(glyphs[i].y, 100) << "glyph " << i;
        EXPECT_TRUE(glyphs[i].def) << "the driver asked for images";
        x += ft.Advance(glyphs[i].hg);
    }
    std::string str = Field(line, "str");
    EXPECT_EQ(Part(str, "accel"), "0x003") << "default placement, horizontal";
    EXPECT_EQ(Part(str, "inc"), "0") << "a proportional face";
    EXPECT_EQ(Part(str, "pgp"), "all");
    EXPECT_EQ(Field(line, "text"), "AVA\\u0020Wy");
    EXPECT_EQ(Field(line, "mix"), "0x0d0d");
    EXPECT_EQ(Field(line, "fore"), "s000000");
    // An opaque background fills the cells: from the ascent above the
    // baseline to the descent below, over the advances.
    const TT_OS2* os2 = ft.Os2();
    ASSERT_NE(os2, nullptr);
    long ascent = std::lround(os2->usWinAscent * 40.0 / ft.face()->units_per_EM);
    long descent = std::lround(os2->usWinDescent * 40.0 / ft.face()->units_per_EM);
    EXPECT_EQ(Field(line, "opaque"), "(10," + std::to_string(100 - ascent) + "," + std::to_string(x) + "," +
                                         std::to_string(100 + descent) + ")");
    EXPECT_EQ(Field(line, "back"), "s" + std::string("ffffff"));
}

// The reference point is the cell's top, baseline or bottom and its left,
// centre or right end; TA_UPDATECP starts at the current position and moves
// it past the text.
TEST_F(TextTest, AlignmentsMoveTheStart) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -40));
    FreeTypeFace ft(FontFile(MRL_TEST_FACE_FILE), 40, 40);
    ASSERT_TRUE(ft.ok());
    long width = ft.Advance(ft.Index(u'H')) * 2;
    long ascent = std::lround(ft.Os2()->usWinAscent * 40.0 / ft.face()->units_per_EM);
    long descent = std::lround(ft.Os2()->usWinDescent * 40.0 / ft.face()->units_per_EM);
    struct Case {
        const char* what;
        UINT align;
        long x, y; // the first glyph's origin from (50, 100)
    } cases[] = {
        {"top left", TA_TOP | TA_LEFT, 50, 100 + ascent},
        {"baseline", TA_BASELINE, 50, 100},
        {"bottom", TA_BOTTOM, 50, 100 - descent},
        {"right", TA_BASELINE | TA_RIGHT, 50 - width, 100},
        {"centre", TA_BASELINE | TA_CENTER, 50 - width / 2, 100},
    };
    for (const Case& c : cases) {
        SetTextAlign(hdc_, c.align);
        std::vector<Glyph> g = Glyphs(Text(50, 100, u"HH"));
        ASSERT_EQ(g.size(), 2u) << c.what;
        EXPECT_EQ(g[0].x, c.x) << c.what;
        EXPECT_EQ(g[0].y, c.y) << c.what;
    }
    EXPECT_EQ(SetTextAlign(hdc_, TA_BASELINE | TA_UPDATECP), (UINT)(TA_BASELINE | TA_CENTER));
    EXPECT_EQ(GetTextAlign(hdc_), (UINT)(TA_BASELINE | TA_UPDATECP));
    MoveToEx(hdc_, 20, 60, nullptr);
    EXPECT_EQ(Glyphs(Text(0, 0, u"HH"))[0].x, 20);
    std::vector<Glyph> after = Glyphs(Text(0, 0, u"H"));
    EXPECT_EQ(after[0].x, 20 + width) << "the second string goes on where the first ended";
    EXPECT_EQ(after[0].y, 60);
}

// The application's spacing array places each glyph: logical units along
// the baseline, or x and y pairs with ETO_PDY; the string says so.
TEST_F(TextTest, SpacingArraysPlaceTheGlyphs) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -30));
    SetTextAlign(hdc_, TA_BASELINE);
    const INT dx[] = {30, 25, 20};
    std::string line = One([&](HDC h) { return ExtTextOutW(h, 10, 80, 0, nullptr, u"abc", 3, dx); });
    std::vector<Glyph> g = Glyphs(line);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].x, 10);
    EXPECT_EQ(g[1].x, 40);
    EXPECT_EQ(g[2].x, 65);
    EXPECT_EQ(Part(Field(line, "str"), "accel"), "0x002") << "horizontal, placed by the application";
    const INT dxdy[] = {10, 5, 12, -3, 0, 0};
    line = One([&](HDC h) { return ExtTextOutW(h, 10, 80, ETO_PDY, nullptr, u"abc", 3, dxdy); });
    g = Glyphs(line);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].x, 20);
    EXPECT_EQ(g[1].y, 85);
    EXPECT_EQ(g[2].x, 32);
    EXPECT_EQ(g[2].y, 82);
    EXPECT_EQ(Part(Field(line, "str"), "accel"), "0x400") << "SO_DXDY: neither horizontal nor vertical";
    // Under a mapping that halves logical units, the array halves too.
    SetMapMode(hdc_, MM_ANISOTROPIC);
    SetWindowExtEx(hdc_, 2, 2, nullptr);
    SetViewportExtEx(hdc_, 1, 1, nullptr);
    g = Glyphs(One([&](HDC h) { return ExtTextOutW(h, 20, 160, 0, nullptr, u"abc", 3, dx); }));
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].x - g[0].x, 15);
    EXPECT_EQ(g[2].x - g[1].x, 13) << "12.5 rounds at the glyph's position: 10 + 27.5";
}

// The escapement turns the font's transform and the baseline
// counterclockwise on the page: the transform maps notional units (y down)
// by the em over the face's units per em, and each glyph stands its
// advance further along the turned baseline.
TEST_F(TextTest, EscapementTurnsTransformAndBaseline) {
    MRL_REQUIRE_FONTS();
    Page();
    FreeTypeFace ft(FontFile(MRL_TEST_FACE_FILE), 40, 40);
    ASSERT_TRUE(ft.ok());
    double scale = 40.0 / ft.face()->units_per_EM;
    long advance = ft.Advance(ft.Index(u'H'));
    struct Case {
        LONG tenths;
        const char* accel;
    } cases[] = {
        {0, "0x003"}, {300, "0x001"}, {450, "0x001"}, {600, "0x001"},
        {900, "0x00d"},  // vertical, upwards: reversed
        {1800, "0x00b"}, // horizontal, right to left
        {2700, "0x005"}, // vertical, downwards
    };
    for (const Case& c : cases) {
        Select(Font(MRL_TEST_FACE, -40, c.tenths));
        SetTextAlign(hdc_, TA_BASELINE);
        std::string line = Text(50, 100, u"HHH");
        double a = c.tenths / 10.0 * kPi / 180;
        std::stringstream want;
        want.precision(6);
        want << scale * std::cos(a) << "," << -scale * std::sin(a) << "," << scale * std::sin(a) << ","
             << scale * std::cos(a);
        double m[4], w[4];
        ASSERT_EQ(sscanf(Field(line, "xf").c_str(), "%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3]), 4) << line;
        ASSERT_EQ(sscanf(want.str().c_str(), "%lf,%lf,%lf,%lf", &w[0], &w[1], &w[2], &w[3]), 4);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[k], w[k], 1e-6) << c.tenths << " element " << k;
        std::vector<Glyph> g = Glyphs(line);
        ASSERT_EQ(g.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g[i].x, std::lround(50 + i * advance * std::cos(a))) << c.tenths << " glyph " << i;
            EXPECT_EQ(g[i].y, std::lround(100 - i * advance * std::sin(a))) << c.tenths << " glyph " << i;
        }
        EXPECT_EQ(Part(Field(line, "str"), "accel"), c.accel) << c.tenths;
    }
    // The images turn with the font: an "l" lies on its side at 90 degrees.
    for (LONG tenths : {0, 900}) {
        Select(Font(MRL_TEST_FACE, -40, tenths));
        long x, y, cx, cy;
        ASSERT_EQ(sscanf(Field(Text(50, 100, u"l"), "bits").c_str(), "%*u:%ld,%ld,%ldx%ld", &x, &y, &cx, &cy), 4);
        EXPECT_EQ(cx > cy, tenths == 900) << tenths << ": " << cx << "x" << cy;
    }
}

// A world transform that mirrors y mirrors the glyphs: the font's y axis
// points up the page.
TEST_F(TextTest, MirroringWorldMirrorsTheFont) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -40));
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_ADVANCED), GM_COMPATIBLE);
    XFORM mirror = {1, 0, 0, -1, 0, 150};
    ASSERT_TRUE(SetWorldTransform(hdc_, &mirror));
    double m[4];
    ASSERT_EQ(sscanf(Field(Text(10, 50, u"H"), "xf").c_str(), "%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3]), 4);
    EXPECT_GT(m[0], 0);
    EXPECT_LT(m[3], 0) << "the glyphs' y axis runs up the page";
}

// The font object gives the face's file whole, its IFIMETRICS names and
// the device's resolution; the first glyph's image is FreeType's own.
TEST_F(TextTest, FontObjectCarriesFileAndImages) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -40));
    std::string path = FontFile(MRL_TEST_FACE_FILE);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    std::string line = Text(10, 10, u"g");
    EXPECT_EQ(Field(line, "font"), "tt:DejaVu\\u0020Sans|DejaVu\\u0020Sans");
    EXPECT_EQ(Field(line, "file"), std::to_string(st.st_size) + ":00010000");
    EXPECT_EQ(Field(line, "iFace"), "0");
    EXPECT_EQ(Field(line, "uniq"), "1");
    EXPECT_EQ(Field(line, "res"), "300x300");
    EXPECT_EQ(Field(line, "style"), "10") << "40 pixels at 300 dpi are 9.6 points";
    FreeTypeFace ft(path, 40, 40);
    ASSERT_TRUE(ft.ok());
    std::string bits = Field(line, "bits");
    EXPECT_EQ(bits, ft.Bits(ft.Index(u'g')));
    // A space has no ink: FreeType's blank pixel.
    EXPECT_EQ(Field(Text(10, 10, u" "), "bits"), ft.Bits(ft.Index(u' ')));
    // Bold is the family's own face; italics the engine slants.
    Select(Font(MRL_TEST_FACE, -40, 0, FW_BOLD, TRUE));
    line = Text(10, 10, u"g");
    EXPECT_EQ(Field(line, "font"), "ttI:DejaVu\\u0020Sans\\u0020Bold|DejaVu\\u0020Sans");
    EXPECT_NE(Field(line, "bits"), bits);
}

// Styles the family lacks are simulated and said in the font type; the
// bold widens each advance.
TEST_F(TextTest, MissingStylesAreSimulated) {
    MRL_REQUIRE_FONTS();
    Page();
    SetTextAlign(hdc_, TA_BASELINE);
    struct Case {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        const char* font;
    } cases[] = {
        {u"DejaVu Serif", FW_NORMAL, 0, "tt:DejaVu\\u0020Serif|DejaVu\\u0020Serif"},
        {u"DejaVu Serif", FW_BOLD, 0, "ttB:DejaVu\\u0020Serif|DejaVu\\u0020Serif"},
        {u"DejaVu Serif", FW_SEMIBOLD, 1, "ttBI:DejaVu\\u0020Serif|DejaVu\\u0020Serif"},
        {u"dejavu sans mono", FW_BOLD, 0, "tt:DejaVu\\u0020Sans\\u0020Mono\\u0020Bold|DejaVu\\u0020Sans\\u0020Mono"},
        {u"DejaVu Sans Bold", FW_NORMAL, 0, "tt:DejaVu\\u0020Sans\\u0020Bold|DejaVu\\u0020Sans"},
        {u"@DejaVu Sans", FW_NORMAL, 0, "tt:@DejaVu\\u0020Sans|@DejaVu\\u0020Sans"}, // a vertical face's names
        {u"No Such Face", FW_NORMAL, 0, "tt:DejaVu\\u0020Sans|DejaVu\\u0020Sans"},
        {u"", FW_NORMAL, 0, "tt:DejaVu\\u0020Sans|DejaVu\\u0020Sans"},
    };
    for (const Case& c : cases) {
        Select(Font(c.face, -48, 0, c.weight, c.italic));
        EXPECT_EQ(Field(Text(10, 100, u"l"), "font"), c.font);
    }
    Select(Font(u"DejaVu Serif", -48));
    std::vector<Glyph> plain = Glyphs(Text(10, 100, u"ll"));
    Select(Font(u"DejaVu Serif", -48, 0, FW_BOLD));
    std::vector<Glyph> bold = Glyphs(Text(10, 100, u"ll"));
    EXPECT_EQ(bold[1].x - plain[1].x, 2) << "48 pixels: a bold of 2 pixels";
    // A fixed-pitch face gives the string its increment.
    Select(Font(u"DejaVu Sans Mono", -40));
    EXPECT_EQ(Part(Field(Text(10, 100, u"iWi"), "str"), "inc"), "24");
}

// The driver's device fonts are chosen by face name: the font object names
// the device font, has no file, and its glyphs are the driver's handles
// placed by the driver's widths.
TEST_F(TextTest, DeviceFontsByName) {
    Page();
    Select(Font(u"Fix Mono", -50, 0, FW_BOLD));
    SetTextAlign(hdc_, TA_BASELINE);
    std::string line = Text(10, 100, u"A\u00a5\u4e00");
    EXPECT_EQ(Field(line, "font"), "devB:Fix\\u0020Mono|Fix\\u0020Mono") << "the driver lets this one be emboldened";
    EXPECT_EQ(Field(line, "iFace"), "1");
    EXPECT_EQ(Field(line, "file"), "none");
    EXPECT_EQ(Field(line, "bits"), "(missing)");
    std::vector<Glyph> g = Glyphs(line);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].hg, 0x41u - 0x1F);
    EXPECT_EQ(g[1].hg, 200u);
    EXPECT_EQ(g[2].hg, 1u) << "a missing character takes the default character's glyph";
    EXPECT_FALSE(g[0].def) << "no images of device fonts";
    EXPECT_EQ(g[1].x - g[0].x, 30) << "600 of 1000 units at 50 pixels";
    EXPECT_EQ(Part(Field(line, "str"), "inc"), "30");
    EXPECT_EQ(Field(line, "text"), "A\\u00a5\\u4e00");
    int asked = 0;
    for (const std::string& l : log_) asked += l.rfind("DrvQueryAdvanceWidths", 0) == 0;
    EXPECT_EQ(asked, 1) << "the widths are asked once per string";
    log_.clear();
    Text(10, 100, u"AA");
    for (const std::string& l : log_) EXPECT_NE(l.rfind("DrvQueryAdvanceWidths", 0), 0u) << "widths are kept";

    Select(Font(u"fix sans", -100, 0, FW_BOLD));
    line = Text(0, 100, u"!\"#");
    EXPECT_EQ(Field(line, "font"), "dev:Fix\\u0020Sans|Fix\\u0020Sans") << "no simulation offered";
    EXPECT_EQ(Field(line, "iFace"), "2");
    g = Glyphs(line);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].x, 60) << "\"!\", handle 2: 400 + 200 units";
    EXPECT_EQ(g[2].x, 60 + 70) << "\"\"\", handle 3: 400 + 300 units";
}

// Without installed faces the device fonts still serve any name; without
// either, text fails and says why.
TEST_F(TextTest, NoFacesTakesADeviceFont) {
    Page();
    Select(Font(MRL_TEST_FACE, -20));
    EXPECT_EQ(Field(Text(0, 50, u"a"), "font"), "dev:Fix\\u0020Mono|Fix\\u0020Mono");
    DeleteDC(hdc_);
    hdc_ = nullptr;
    control_.deviceFonts = 0;
    Page();
    Select(Font(MRL_TEST_FACE, -20));
    SetLastError(kPoison);
    EXPECT_FALSE(TextOutW(hdc_, 0, 50, u"a", 1));
    EXPECT_ERROR(ERROR_FILE_NOT_FOUND);
}

// The glyph mode the driver answers decides what GLYPHPOS.pgdf carries:
// images, outlines as engine paths, or nothing.
TEST_F(TextTest, GlyphModeDecidesTheGlyphDefinitions) {
    MRL_REQUIRE_FONTS();
    struct Case {
        ULONG mode;
        bool noEntry;
        bool def;
    } cases[] = {{FO_GLYPHBITS, false, true}, {FO_PATHOBJ, false, true}, {FO_HGLYPHS, false, false},
                 {FO_HGLYPHS, true, true}};
    for (const Case& c : cases) {
        control_.glyphMode = c.mode;
        control_.noGlyphMode = c.noEntry;
        Page();
        Select(Font(MRL_TEST_FACE, -40));
        std::string line = Text(10, 60, u"O");
        std::vector<Glyph> g = Glyphs(line);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].def, c.def) << c.mode << (c.noEntry ? " without DrvGetGlyphMode" : "");
        if (c.mode == FO_PATHOBJ) {
            // Two contours of curves, inside the glyph's cell.
            std::string outline = Field(line, "outline");
            int pieces = 0;
            long l, t, r, b;
            ASSERT_EQ(sscanf(outline.c_str(), "%d:%ld,%ld,%ld,%ld", &pieces, &l, &t, &r, &b), 5) << outline;
            EXPECT_GE(pieces, 2);
            EXPECT_GT(l, 0);
            EXPECT_LT(t, 0) << "above the baseline";
            EXPECT_LT(r, 40 * 16);
            EXPECT_GT(b, -16);
        }
        EXPECT_TRUE(DeleteDC(hdc_));
        hdc_ = nullptr;
    }
}

// A string longer than one batch comes in batches, without pgp.
TEST_F(TextTest, LongStringsComeInBatches) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -10));
    std::u16string s(70, u'x');
    std::string line = Text(0, 20, s);
    EXPECT_EQ(Part(Field(line, "str"), "pgp"), "none");
    EXPECT_EQ(Part(Field(line, "str"), "batches"), "2");
    EXPECT_EQ(Glyphs(line).size(), 70u);
}

// The opaque rectangle and the clip rectangle of ExtTextOutW, the
// background mode, and underline and strike-out as extra rectangles.
TEST_F(TextTest, RectanglesOfTheText) {
    MRL_REQUIRE_FONTS();
    Page();
    LOGFONTW lf = Font(MRL_TEST_FACE, -20);
    Select(lf);
    SetBkMode(hdc_, TRANSPARENT);
    SetTextColor(hdc_, RGB(255, 0, 0));
    SetBkColor(hdc_, RGB(0, 0, 255));
    std::string line = Text(30, 60, u"x");
    EXPECT_EQ(Field(line, "opaque"), "none");
    EXPECT_EQ(Field(line, "back"), "none");
    EXPECT_EQ(Field(line, "fore"), "sff0000") << "red in the device's blue-green-red";
    EXPECT_EQ(Field(line, "clip"), "T");
    EXPECT_EQ(Field(Text(0, 0, u"x"), "clip"), "R(0,0,100,200)") << "beyond the surface's edge";
    EXPECT_EQ(Field(line, "extra"), "none");
    RECT r = {2, 3, 40, 30};
    line = One([&](HDC h) { return ExtTextOutW(h, 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, u"x", 1, nullptr); });
    EXPECT_EQ(Field(line, "opaque"), "(2,3,40,30)");
    EXPECT_EQ(Field(line, "back"), "s0000ff");
    EXPECT_EQ(Field(line, "clip"), "R(2,3,40,30)");
    IntersectClipRect(hdc_, 0, 0, 20, 20);
    line = One([&](HDC h) { return ExtTextOutW(h, 5, 5, ETO_CLIPPED, &r, u"x", 1, nullptr); });
    EXPECT_EQ(Field(line, "clip"), "R(2,3,20,20)") << "the context's clip and the rectangle";
    RECT away = {60, 60, 90, 90};
    log_.clear();
    EXPECT_TRUE(ExtTextOutW(hdc_, 5, 5, ETO_CLIPPED, &away, u"x", 1, nullptr));
    EXPECT_TRUE(log_.empty()) << "clipped away: no call";
    SelectClipRgn(hdc_, nullptr);
    lf.lfUnderline = lf.lfStrikeOut = TRUE;
    Select(lf);
    SetTextAlign(hdc_, TA_BASELINE);
    std::string extra = Field(Text(10, 50, u"xx"), "extra");
    long l1, t1, r1, b1, l2, t2, r2, b2;
    ASSERT_EQ(sscanf(extra.c_str(), "(%ld,%ld,%ld,%ld)(%ld,%ld,%ld,%ld)(0,0,0,0)", &l1, &t1, &r1, &b1, &l2, &t2, &r2,
                     &b2),
              8)
        << extra;
    EXPECT_EQ(l1, 10);
    EXPECT_GE(t1, 50) << "the underline lies below the baseline";
    EXPECT_LT(t2, 50) << "the strike-out above it";
    EXPECT_EQ(r1, r2);
}

// Metrics and extents in logical units, from the face's own tables.
TEST_F(TextTest, MetricsAndExtents) {
    MRL_REQUIRE_FONTS();
    Page();
    Select(Font(MRL_TEST_FACE, -40));
    FreeTypeFace ft(FontFile(MRL_TEST_FACE_FILE), 40, 40);
    ASSERT_TRUE(ft.ok());
    double upem = ft.face()->units_per_EM;
    TEXTMETRICW tm;
    memset(&tm, 0xCC, sizeof tm);
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(tm.tmAscent, std::lround(ft.Os2()->usWinAscent * 40 / upem));
    EXPECT_EQ(tm.tmDescent, std::lround(ft.Os2()->usWinDescent * 40 / upem));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 40);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_EQ(tm.tmPitchAndFamily, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    SIZE size = {};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"Wave", 4, &size));
    long width = 0;
    for (char16_t c : std::u16string(u"Wave")) width += ft.Advance(ft.Index(c));
    EXPECT_EQ(size.cx, width);
    EXPECT_EQ(size.cy, tm.tmHeight);
    // Twice the logical units per pixel, half the numbers.
    SetMapMode(hdc_, MM_ANISOTROPIC);
    SetWindowExtEx(hdc_, 2, 2, nullptr);
    SetViewportExtEx(hdc_, 1, 1, nullptr);
    Select(Font(MRL_TEST_FACE, -80));
    SIZE half = {};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"Wave", 4, &half));
    EXPECT_EQ(half.cx, std::lround(width * 2.0)) << "80 logical units are the same 40 pixels";
    Select(Font(u"Fix Mono", -50));
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily, TMPF_DEVICE | FF_MODERN) << "a fixed-pitch device font";
}

struct Listed {
    std::vector<std::string> names; // "<T|D>:<face>/<style>"
    int stopAfter = 0;
};
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM lParam) {
    auto* l = reinterpret_cast<Listed*>(lParam);
    const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
    std::string name = type == TRUETYPE_FONTTYPE ? "T:" : type == DEVICE_FONTTYPE ? "D:" : "?:";
    for (const WCHAR* c = lf->lfFaceName; *c; ++c) name += (char)*c;
    name += "/";
    for (const WCHAR* c = elf->elfStyle; *c; ++c) name += (char)*c;
    if (tm->tmHeight <= 0) name += " (no height)";
    l->names.push_back(name);
    return l->stopAfter && (int)l->names.size() >= l->stopAfter ? 0 : 1;
}

// Families of the font folder, then the printer's device fonts; one family
// with each of its faces; a callback that stops the enumeration.
TEST_F(TextTest, EnumeratesFamiliesAndDeviceFonts) {
    MRL_REQUIRE_FONTS();
    Page(false);
    Listed all;
    EXPECT_EQ(EnumFontFamiliesW(hdc_, nullptr, Collect, (LPARAM)&all), 1);
    EXPECT_EQ(all.names, (std::vector<std::string>{"T:DejaVu Sans/Book", "T:DejaVu Sans Mono/Book",
                                                   "T:DejaVu Serif/Book", "D:Fix Mono/", "D:Fix Sans/"}));
    Listed one;
    EXPECT_EQ(EnumFontFamiliesW(hdc_, u"dejavu sans", Collect, (LPARAM)&one), 1);
    EXPECT_EQ(one.names, (std::vector<std::string>{"T:DejaVu Sans/Bold", "T:DejaVu Sans/Book"}));
    Listed stopped;
    stopped.stopAfter = 2;
    EXPECT_EQ(EnumFontFamiliesW(hdc_, nullptr, Collect, (LPARAM)&stopped), 0);
    EXPECT_EQ(stopped.names.size(), 2u);
    LOGFONTW lf = {};
    lf.lfCharSet = SYMBOL_CHARSET;
    Listed symbol;
    EXPECT_EQ(EnumFontFamiliesExW(hdc_, &lf, Collect, (LPARAM)&symbol, 0), 1) << "nothing enumerated";
    EXPECT_TRUE(symbol.names.empty());
    lf.lfCharSet = DEFAULT_CHARSET;
    memcpy(lf.lfFaceName, u"Fix Sans", sizeof u"Fix Sans");
    Listed device;
    EXPECT_EQ(EnumFontFamiliesExW(hdc_, &lf, Collect, (LPARAM)&device, 0), 1);
    EXPECT_EQ(device.names, (std::vector<std::string>{"D:Fix Sans/"}));
}

// Files of the font folder that are no font, or a font cut short, are left
// out; the good faces beside them serve as before.
TEST_F(TextTest, DamagedFontFilesAreLeftOut) {
    MRL_REQUIRE_FONTS();
    std::string good;
    {
        std::ifstream in(FontFile(MRL_TEST_FACE_FILE), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(good.size(), 4096u);
    std::string dir = Root() + "/damaged-fonts";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    std::ofstream(dir + "/garbage.ttf", std::ios::binary) << std::string(5000, '\x5a');
    std::ofstream(dir + "/cut.ttf", std::ios::binary) << good.substr(0, 2048);
    std::string header = good.substr(0, 12) + std::string(4000, '\xff'); // a directory of lies
    std::ofstream(dir + "/lies.ttc", std::ios::binary) << header;
    std::ofstream(dir + "/empty.ttf", std::ios::binary);
    ASSERT_EQ(plat_InstallFonts(dir.c_str()), 4u);
    Page();
    Listed all;
    EnumFontFamiliesW(hdc_, nullptr, Collect, (LPARAM)&all);
    EXPECT_EQ(all.names, (std::vector<std::string>{"T:DejaVu Sans/Book", "T:DejaVu Sans Mono/Book",
                                                   "T:DejaVu Serif/Book", "D:Fix Mono/", "D:Fix Sans/"}));
    Select(Font(MRL_TEST_FACE, -20));
    EXPECT_EQ(Field(Text(10, 50, u"a"), "font"), "tt:DejaVu\\u0020Sans|DejaVu\\u0020Sans");
}

// The screen's context lists the installed faces and nothing of a printer.
TEST_F(TextTest, DisplayContextListsInstalledFaces) {
    MRL_REQUIRE_FONTS();
    HDC screen = GetDC(GetDesktopWindow());
    ASSERT_NE(screen, nullptr);
    Listed all;
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, (LPARAM)&all), 1);
    EXPECT_EQ(all.names, (std::vector<std::string>{"T:DejaVu Sans/Book", "T:DejaVu Sans Mono/Book", "T:DejaVu Serif/Book"}));
    SetLastError(kPoison);
    EXPECT_FALSE(TextOutW(screen, 0, 0, u"a", 1));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0) << "released once";
    SetLastError(kPoison);
    EXPECT_EQ(GetDC((HWND)0x4321), nullptr);
    EXPECT_ERROR(ERROR_INVALID_WINDOW_HANDLE);
}

// Refusals: bad contexts and arguments, text outside a page; nothing
// reaches the driver.
TEST_F(TextTest, Refusals) {
    Page(false);
    Select(Font(u"Fix Mono", -20));
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"outside a page", [&] { return TextOutW(hdc_, 0, 0, u"a", 1); }, ERROR_INVALID_PARAMETER},
        {"a negative count", [&] { return TextOutW(hdc_, 0, 0, u"a", -1); }, ERROR_INVALID_PARAMETER},
        {"no string", [&] { return ExtTextOutW(hdc_, 0, 0, 0, nullptr, nullptr, 2, nullptr); }, ERROR_INVALID_PARAMETER},
        {"not a context", [&] { return TextOutW((HDC)0x1234, 0, 0, u"a", 1); }, ERROR_INVALID_HANDLE},
        {"no metrics buffer", [&] { return GetTextMetricsW(hdc_, nullptr); }, ERROR_INVALID_PARAMETER},
        {"no size", [&] { return GetTextExtentPoint32W(hdc_, u"a", 1, nullptr); }, ERROR_INVALID_PARAMETER},
        {"no logical font", [&] { return CreateFontIndirectW(nullptr) ? TRUE : FALSE; }, ERROR_INVALID_PARAMETER},
        {"no callback", [&] { return EnumFontFamiliesW(hdc_, nullptr, nullptr, 0); }, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": " << plat_ErrorName(GetLastError());
    }
    for (const std::string& l : log_) EXPECT_NE(l.rfind("DrvTextOut", 0), 0u) << l;
    EXPECT_EQ(SetTextAlign((HDC)0x1234, TA_BASELINE), GDI_ERROR);
    EXPECT_GT(StartPage(hdc_), 0);
    EXPECT_TRUE(TextOutW(hdc_, 0, 0, u"", 0)) << "an empty string draws nothing";
    Select(Font(u"Fix Mono", -100000));
    SetLastError(kPoison);
    EXPECT_FALSE(TextOutW(hdc_, 0, 50, u"a", 1)) << "an em beyond what the engine holds";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    Select(Font(u"Fix Mono", -20));
    control_.refuseDrawing = TRUE;
    SetLastError(kPoison);
    EXPECT_FALSE(TextOutW(hdc_, 0, 50, u"a", 1));
    EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY) << "the driver's refusal, with its error";
}

} // namespace
