// The text output's own parts: the character matrix against the printer's
// real32 arithmetic worked out here on its own, the PCL XL font names, the
// device fonts' character fixes, and the spacing arrays of a run as written.
#include "pdev.h"
#include "platctl.h"
#include "render_fixture.h"
#include "xltext.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- the printer's arithmetic
// Written from the description alone: real32 throughout, pi as 3.141592.
namespace ref {

// Whole powers by repeated multiplication, with each product rounded to float. An n of zero or
// less returns 1, so unlike foPow, tested below with 2 to the -2, this takes no negative
// exponents; Sin passes only odd positive ones.
float Pow(float x, int n) {
    float r = 1;
    while (n-- > 0) r = r * x;
    return r;
}
// Worked out in float because Sin goes up to 19!, about 1.2e17, which a 32-bit int cannot hold.
float Fact(int n) { return n <= 1 ? 1.0f : (float)n * Fact(n - 1); }
// Ten terms of the Taylor series. Arguments above pi are first brought down with sin(x) = -sin(x -
// pi), because the short series is only accurate near zero. Negative arguments go into the series
// as they are.
float Sin(float x) {
    if (x > 3.141592f) return -Sin(x - 3.141592f);
    float s = 0;
    for (int k = 0; k < 10; ++k) {
        float t = Pow(x, 2 * k + 1) / Fact(2 * k + 1);
        s = k % 2 ? s - t : s + t;
    }
    return s;
}
// Cosine as a sine a quarter turn on. Angles above pi are mirrored to 2 pi - x first, which leaves
// the cosine unchanged and keeps the argument of Sin small: 300 degrees becomes 60, then Sin(150
// degrees) = 0.5.
float Cos(float x) { return Sin((x > 3.141592f ? 6.283184f - x : x) + 1.570796f); }
float Sqrt(float x) {
    if (x <= 0) return 0;
    // Newton's method has to start at or above the root, since the loop ends as soon as an
    // estimate stops falling. Below 1 the root is larger than x, so starting from x = 0.25 would
    // give 0.625 next and return 0.25 at once; starting from 1 falls towards 0.5.
    float r = x < 1 ? 1 : x;
    for (;;) {
        float n = (r + x / r) / 2;
        if (n >= r) return r;
        r = n;
    }
}
float Atan(float x) {
    // Larger arguments go through the reciprocal, arctan(x) = +-pi/2 - arctan(1/x), so that the
    // fraction below only sees values up to 1, where ten levels are enough.
    if (std::fabs(x) > 1) return (x > 0 ? 1.570796f : -1.570796f) - Atan(1 / x);
    float t = 0;
    // A continued fraction worked from the innermost level outwards: each pass makes (n x)^2 / (2n
    // + 1 + t), and the return line adds the outermost level.
    for (int n = 10; n > 0; --n) t = x * x * (float)(n * n) / (t + (float)(2 * n + 1));
    return x / (1 + t);
}
float Asin(float x) {
    // At exactly 1 and -1 the divisor Sqrt(1 - x * x) would be 0, so both ends are answered
    // directly.
    if (x == 1) return 1.570796f;
    if (x == -1) return -1.570796f;
    float r = Sqrt(1 - x * x);
    return r == 0 ? 0 : Atan(x / r);
}
float Length(float a, float b) {
    // A vector along an axis gives its exact absolute length, without the rounding of a square
    // root. The order of these shortcuts matters to a comparison by bits.
    if (a == 0) return std::fabs(b);
    if (b == 0) return std::fabs(a);
    if (a * a + b * b == 1) return 1;
    return Sqrt(a * a + b * b);
}
// Direction of (a, b) in whole degrees from 0 to 359, with b pointing up. The axes are answered
// exactly and a vector of no length counts as 0.
int Angle(float a, float b) {
    if ((a > 0 && b == 0) || (a == 0 && b == 0)) return 0;
    if (a == 0) return b > 0 ? 90 : 270;
    if (b == 0) return 180;
    float len = Length(a, b);
    // The cast cuts towards zero, so 28.6 degrees gives 28 and -28.6 gives -28. In the right half
    // a negative result wraps, -28 to 332; in the left half it is taken from 180, so (-1, -1) with
    // -45 gives 225.
    int f = (int)std::trunc(Asin(b / len) * 180.0f * 0.31830996f);
    if (a / len >= 0) return f < 0 ? f + 360 : f;
    return 180 - f;
}
struct Matrix {
    int angle;
    float sx, sy, shear;
};
// Splits the matrix into the x axis's angle and length, then the y axis's height and lean relative
// to it. The second components are negated because device y runs down while Angle counts with y
// up.
Matrix Calc(float m11, float m12, float m21, float m22) {
    Matrix m = {Angle(m11, -m12), Length(m11, m12), 0, 0};
    float ly = Length(m21, m22);
    // The angle from the y axis to the x axis, brought into 0 to 359; the second % is needed
    // because C++ keeps the sign of a negative remainder. For an upright 40, 0, 0, 40 the axes lie
    // at 0 and 270, so -270 becomes 90. With the y axis flipped, 0 - 90 becomes 270, hence the
    // negative scale y.
    int d = ((m.angle - Angle(m21, -m22)) % 360 + 360) % 360;
    if (d == 90) m.sy = ly;
    else if (d == 270) m.sy = -ly;
    else if (d != 0 && d != 180) {
        float rad = (float)d * 0.017453289f;
        // For 40, 0, -12, 40 the y axis is 41.76 long at 253 degrees, so d is 107 and the shear is
        // 0.292 * 41.76 / 40, about 0.305. Parallel axes, d of 0 or 180, never get here and keep
        // scale y and shear at 0.
        m.shear = -Cos(rad) * ly / m.sx;
        m.sy = ly * Sin(rad);
    }
    return m;
}

} // namespace ref

// Comparing the raw bits catches a difference in the last place, and also 0 against -0, which ==
// treats as equal.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(XlTextMatrixTest, CharacterMatrixAsThePrinterWorksItOut) {
    // A face of 40 pixels an em, turned counter-clockwise on the page by
    // `degrees` (device y down, notional y down).
    struct Case {
        const char* what;
        float m11, m12, m21, m22;
        int angleNear; // the angle within a degree of this
        int ySign;     // sign of scale y
    };
    // Built in double, so at 90 degrees the cosine is tiny but not zero. That case therefore runs
    // through the arcsine path and not the exact axis answers.
    auto turned = [](double degrees, double s) {
        double r = degrees * 3.14159265358979 / 180;
        return std::vector<float>{(float)(s * cos(r)), (float)(-s * sin(r)), (float)(s * sin(r)), (float)(s * cos(r))};
    };
    std::vector<Case> cases;
    for (int deg : {0, 30, 45, 60, 90}) {
        std::vector<float> m = turned(deg, 40);
        cases.push_back({"turned", m[0], m[1], m[2], m[3], deg, 1});
    }
    cases.push_back({"mirrored: the y axis up (d = 270)", 40, 0, 0, -40, 0, -1});
    cases.push_back({"sheared: the y axis leaning", 40, 0, -12, 40, 0, 1});
    cases.push_back({"wider than high", 60, 0, 0, 40, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.angleNear));
        XLCharAttr attr;
        // Filled with junk first, so a field the function fails to set shows up as a wrong value
        // instead of a lucky zero.
        std::memset(&attr, 0xA5, sizeof attr);
        ASSERT_EQ(xltext_CalcCharMatrix(c.m11, c.m12, c.m21, c.m22, 5, 7, &attr), 0);
        ref::Matrix want = ref::Calc(c.m11, c.m12, c.m21, c.m22);
        EXPECT_EQ(attr.angle, want.angle);
        EXPECT_EQ(Bits(attr.scaleX), Bits(want.sx)) << attr.scaleX << " " << want.sx;
        EXPECT_EQ(Bits(attr.scaleY), Bits(want.sy)) << attr.scaleY << " " << want.sy;
        EXPECT_EQ(Bits(attr.shearX), Bits(want.shear)) << attr.shearX << " " << want.shear;
        EXPECT_EQ(attr.shearY, 0.0f);
        // And what that means on the page.
        EXPECT_LE(std::abs(attr.angle - c.angleNear), 1) << "truncated degrees";
        EXPECT_EQ(attr.scaleY > 0 ? 1 : -1, c.ySign);
    }
    // The sheared y axis leans by 12 of 40.
    XLCharAttr attr = {};
    xltext_CalcCharMatrix(40, 0, -12, 40, 0, 0, &attr);
    // The lean comes from an angle cut to whole degrees, about 0.305 here instead of 12 / 40 =
    // 0.3, hence the tolerance.
    EXPECT_NEAR(attr.shearX, 0.3, 0.02);
}

TEST(XlTextMatrixTest, FunctionsAtTheirEdges) {
    EXPECT_EQ(foSqrt(-4), 0.0f);
    EXPECT_EQ(foSqrt(0), 0.0f);
    EXPECT_EQ(foSqrt(NAN), 0.0f) << "no endless Newton walk";
    EXPECT_NEAR(foSqrt(2), 1.41421f, 1e-5);
    EXPECT_EQ(GetOblique(0, -3), 3.0f);
    EXPECT_EQ(GetOblique(0.6f, 0.8f), 1.0f);
    EXPECT_EQ(GetAngle(0, 0), 0);
    EXPECT_EQ(GetAngle(-2, 0), 180);
    EXPECT_EQ(GetAngle(0, -2), 270);
    EXPECT_EQ(GetAngle(-1, -1), 225);
    EXPECT_EQ(foArcsin(1), 1.570796f);
    EXPECT_NEAR(foSin(DegToRad(270)), -1.0f, 1e-4);
    EXPECT_NEAR(foCos(DegToRad(300)), 0.5f, 1e-4);
    // -0.5 radians is about -28.6 degrees, so the expected answer is -28 and not -29.
    EXPECT_EQ(RadToDeg(-0.5f), std::trunc(-0.5f * 180.0f * 0.31830996f)) << "toward zero";
    EXPECT_EQ(foPow(2, -2), 0.25f);
    EXPECT_EQ(foFact(5), 120.0f);
    XLCharAttr attr = {};
    EXPECT_EQ(xltext_CalcCharMatrix(0, 0, 10, 3, 0, 0, &attr), 0);
    EXPECT_EQ(attr.shearX, 0.0f) << "an x axis of no length gives no shear to divide by";
}

// ---------------------------------------------------------------- names

// An IFIMETRICS with its face name behind it.
struct Face {
    IFIMETRICS ifi;
    WCHAR name[160];
};

std::unique_ptr<Face> MakeFace(const std::u16string& name, USHORT selection) {
    auto f = std::make_unique<Face>();
    std::memset(f.get(), 0, sizeof *f);
    f->ifi.cjThis = sizeof *f;
    // The face name is found by its byte offset from the start of the metrics, so the name must
    // stay in the same block as ifi.
    f->ifi.dpwszFaceName = offsetof(Face, name);
    f->ifi.fsSelection = selection;
    f->ifi.fwdUnitsPerEm = 2048;
    // copy writes no terminator; stopping at 159 of the 160 units leaves a zero from the memset
    // behind the name.
    name.copy(f->name, 159);
    return f;
}

std::u16string Repeat(const char16_t* s, int n) {
    std::u16string r;
    while (n-- > 0) r += s;
    return r;
}

class XlTextNameTest : public ::testing::Test {
protected:
    // The code page outlives a test, so it is put back here, which also happens when an ASSERT
    // ends the test early.
    void TearDown() override { plat_SetAnsiCodePage(1252); }
};

TEST_F(XlTextNameTest, EveryNameFormWithinOneLimit) {
    const std::u16string kanji = Repeat(u"\u65E5", 60); // two bytes each in code page 932
    struct Case {
        const char* what;
        UINT codePage;
        std::u16string face;
        USHORT selection;
        FLONG fontType;
        XLFontKind kind;
        std::string name; // "*" stands for the face part as cut
        // Counted in bytes of the ANSI code page, not in characters.
        size_t faceBytes;
        WORD symbolSet;
    };
    const Case cases[] = {
        {"TrueType", 1252, u"DejaVu Sans", 0, TRUETYPE_FONTTYPE, XLFONTKIND_TRUETYPE, "DejaVu Sans:OL", 11, 590},
        {"TrueType bold italic", 1252, u"DejaVu Sans", 0x21, TRUETYPE_FONTTYPE, XLFONTKIND_TRUETYPE,
         "DejaVu Sans:OL:B:I", 11, 590},
        {"bitmap: size, angle, scale x, scale y, shear x", 1252, u"DejaVu Serif", 0x21,
         TRUETYPE_FONTTYPE | FO_SIM_BOLD, XLFONTKIND_BITMAP,
         "DejaVu Serif:42C80000:005A:3F400000:BF800000:3E99999A:BM:B", 12, 309},
        {"long TrueType face cut", 1252, Repeat(u"A", 120), 0x21, TRUETYPE_FONTTYPE, XLFONTKIND_TRUETYPE, "*:OL:B:I",
         87, 590},
        {"long bitmap face cut", 1252, Repeat(u"A", 120), 0, TRUETYPE_FONTTYPE | FO_SIM_BOLD | FO_SIM_ITALIC,
         XLFONTKIND_BITMAP, "*:42C80000:005A:3F400000:BF800000:3E99999A:BM:B:I", 46, 309},
        {"double-byte face cut between characters", 932, kanji, 0x21, TRUETYPE_FONTTYPE, XLFONTKIND_TRUETYPE,
         "*:OL:B:I", 86, 590},
        {"double-byte bitmap face", 932, kanji, 0, TRUETYPE_FONTTYPE | FO_SIM_ITALIC, XLFONTKIND_BITMAP,
         "*:42C80000:005A:3F400000:BF800000:3E99999A:BM:I", 48, 309},
    };
    auto pdev = std::make_unique<PDEV>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat_SetAnsiCodePage(c.codePage));
        auto face = MakeFace(c.face, c.selection);
        FONTOBJ fo = {};
        fo.flFontType = c.fontType;
        XLCharAttr attr = {};
        // These values appear in the bitmap names in hex, the floats as their bits: 100 is
        // 42C80000, 90 is 005A, 0.75 is 3F400000, -1 is BF800000 and 0.3 is 3E99999A.
        attr.charSize = 100;
        attr.angle = 90;
        attr.scaleX = 0.75f;
        attr.scaleY = -1;
        attr.shearX = 0.3f;
        ASSERT_EQ(xltext_SetXLFontName(pdev.get(), &fo, nullptr, c.kind, XLTEXT_NO_DEVFONT, &face->ifi, &attr), 0);
        std::string name = attr.fontName;
        EXPECT_LE(name.size(), (size_t)XLTEXT_FONTNAME_MAX);
        ASSERT_GE(name.size(), c.faceBytes);
        std::string want = c.name;
        if (want[0] == '*') {
            // The face part: the first whole characters of the face.
            char full[400] = {};
            ULONG n = 0;
            EngUnicodeToMultiByteN(full, sizeof full, &n, (LPWSTR)c.face.c_str(), (ULONG)c.face.size() * 2);
            want = std::string(full, c.faceBytes) + want.substr(1);
        }
        EXPECT_EQ(name, want);
        EXPECT_EQ(attr.symbolSet, c.symbolSet);
        // Naming a bitmap font also resets these fields, after the name has taken the old values:
        // it still says 005A while the angle left for the run is 0.
        if (c.kind == XLFONTKIND_BITMAP) {
            EXPECT_EQ(attr.angle, 0) << "the bitmaps carry the angle";
            EXPECT_EQ(attr.scaleX, 1.0f);
        }
    }
}

TEST_F(XlTextNameTest, MirroredAndPlainBitmapRunsAreTwoFonts) {
    auto pdev = std::make_unique<PDEV>();
    auto face = MakeFace(u"DejaVu Sans", 0);
    FONTOBJ fo = {};
    fo.flFontType = TRUETYPE_FONTTYPE;
    std::vector<std::string> names;
    for (float sy : {1.0f, -1.0f}) {
        for (float shear : {0.0f, 0.25f}) {
            // Set up afresh on each pass, since naming a bitmap font changes the attributes it is
            // given.
            XLCharAttr attr = {};
            attr.charSize = 40;
            attr.scaleX = 1;
            attr.scaleY = sy;
            attr.shearX = shear;
            ASSERT_EQ(xltext_SetXLFontName(pdev.get(), &fo, nullptr, XLFONTKIND_BITMAP, XLTEXT_NO_DEVFONT,
                                           &face->ifi, &attr),
                      0);
            // Each name is held against all earlier ones. Two forms under one name would share a
            // single downloaded font and print each other's glyphs.
            for (const std::string& n : names) EXPECT_NE(n, attr.fontName);
            names.push_back(attr.fontName);
        }
    }
}

// ---------------------------------------------------------------- device-font characters

TEST(XlTextDeviceCharsTest, CharacterSetFixes) {
    struct Case {
        const char* what;
        BYTE charSet;
        std::vector<WORD> in, out;
    };
    // 0xF100 lies just past the symbol range F000 to F0FF and must stay as it is, and 0xF041 is
    // only changed under the symbol set.
    const Case cases[] = {
        {"Shift-JIS: no-break space and yen", 128, {0x00A0, 0x00A5, 0x0041, 0x65E5}, {0x0020, 0x005C, 0x0041, 0x65E5}},
        {"symbol: the private area to its low byte", 2, {0xF041, 0xF000, 0xF0FF, 0xF100, 0x0041},
         {0x0041, 0x0000, 0x00FF, 0xF100, 0x0041}},
        {"ANSI: as given", 0, {0x00A5, 0xF041}, {0x00A5, 0xF041}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pdev = std::make_unique<PDEV>();
        DEVFONTINFO info = {};
        info.charSet = c.charSet;
        pdev->devFonts.fonts = &info;
        pdev->devFonts.count = 1;
        FONTOBJ fo = {};
        fo.flFontType = DEVICE_FONTTYPE;
        // The characters are changed in place, so the call works on a copy and the case's own
        // input stays intact.
        std::vector<WORD> glyphs = c.in;
        XLFontKind kind = XLFONTKIND_DEVICE;
        EXPECT_EQ(xltext_ChangeUnicode(pdev.get(), &fo, (ULONG)glyphs.size(), &kind, glyphs.data(), 0), 0);
        EXPECT_EQ(glyphs, c.out);
        EXPECT_EQ(kind, XLFONTKIND_DEVICE);
        // With one font in the table, index 1 equals the count and is the first one refused.
        EXPECT_EQ(xltext_ChangeUnicode(pdev.get(), &fo, 1, &kind, glyphs.data(), 1), -1) << "index past the fonts";
    }
}

// ---------------------------------------------------------------- spacing arrays

class XlTextShowTest : public rendertest::WriterTest {};

TEST_F(XlTextShowTest, SpacingArraysOfARun) {
    struct Case {
        const char* what;
        FLONG accel;
        ULONG charInc;
        std::vector<POINTL> at;
        bool x, y;
        std::vector<double> xs, ys;
    };
    // Entry i is the step from glyph i to the next, and the last is 0: x of 100, 130, 100 gives
    // 30, -30, 0. An axis without movement gets no array, except that a single glyph still gets
    // one X entry.
    const Case cases[] = {
        {"one glyph: one X entry of 0", 0, 0, {{100, 200}}, true, false, {0}, {}},
        {"fixed pitch reversed", SO_HORIZONTAL | SO_REVERSED, 30, {{300, 200}, {270, 200}, {240, 200}}, true, false,
         {-30, -30, 0}, {}},
        {"fixed pitch vertical", SO_VERTICAL, 25, {{100, 100}, {100, 125}}, false, true, {}, {25, 0}},
        {"proportional along x", SO_HORIZONTAL, 0, {{100, 200}, {130, 200}, {145, 200}}, true, false, {30, 15, 0},
         {}},
        {"placed in x and y", SO_DXDY, 0, {{100, 200}, {130, 190}, {100, 200}}, true, true, {30, -30, 0},
         {-10, 10, 0}},
        {"all at one point", 0, 0, {{100, 200}, {100, 200}, {100, 200}}, false, false, {}, {}},
    };
    XLCharAttr attr = {};
    attr.scaleX = attr.scaleY = 1;
    attr.charSize = 50;
    attr.symbolSet = 590;
    std::strcpy(attr.fontName, "MRL Sans        ");
    FONTOBJ fo = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GLYPHPOS> gp;
        for (const POINTL& p : c.at) gp.push_back({0, nullptr, p});
        std::vector<WORD> codes(gp.size(), 0x41);
        STROBJ so = {};
        so.cGlyphs = (ULONG)gp.size();
        so.flAccel = c.accel;
        so.ulCharInc = c.charInc;
        ASSERT_EQ(xltext_Show(pdev(), &fo, &so, (ULONG)gp.size(), gp.data(), codes.data(), &attr, u"AAA"), 0);
        mrltest::xl::Stream xl = TakeOps();
        const mrltest::xl::Op* text = nullptr;
        const mrltest::xl::Op* cursor = nullptr;
        // Keeps the last operator of each name. The pointers reach into xl.ops, so xl must live as
        // long as they are used.
        for (const auto& op : xl.ops) {
            if (std::string(op.name()) == "Text") text = &op;
            if (std::string(op.name()) == "SetCursor") cursor = &op;
        }
        ASSERT_NE(text, nullptr);
        ASSERT_NE(cursor, nullptr);
        // The cursor goes to the first glyph in run order, even in the reversed run, where that is
        // the rightmost one.
        EXPECT_EQ(cursor->get("Point").items, (std::vector<double>{(double)c.at[0].x, (double)c.at[0].y}));
        EXPECT_EQ(text->get("TextData").count(), gp.size());
        EXPECT_EQ(text->has("XSpacingData"), c.x);
        EXPECT_EQ(text->has("YSpacingData"), c.y);
        if (c.x) {
            EXPECT_EQ(text->get("XSpacingData").items, c.xs);
        }
        if (c.y) {
            EXPECT_EQ(text->get("YSpacingData").items, c.ys);
        }
    }
}

} // namespace
