// DrvTextOut of the text output called as the engine calls it, on a device
// font the test registers in the PDEV: a transparent stamp's two passes, the
// opaque box and the extra rectangles around a run, vertical device faces,
// and the calls refused.
#include "devfont.h"
#include "graphics/path_fixture.h"
#include "xl_gs.h"
#include "xltext.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace pathtest;

namespace {

// A device face's IFIMETRICS with its name behind it.
struct DeviceFace {
    // The name is found by its byte offset from the start of the metrics, so this has to stay the
    // first member.
    IFIMETRICS ifi;
    // UseFace clears the array and copies at most 31 characters, which keeps a terminating zero at
    // the end.
    WCHAR name[32];
};

// Fixture that plays the engine's part: it puts one font info and one NTFM into the PDEV, makes a
// device font object over face_ and lays out a run of three glyphs with its text. A test changes
// one of these members and calls TextOut. The PDEV then points into this object, so its own font
// block is kept in saved_ and put back in TearDown.
class XlTextCallTest : public PathTest {
protected:
    void SetUp() override {
        PathTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function; without this test the
        // lines below would go on with a PDEV that may not be there.
        if (HasFatalFailure()) return;
        saved_ = pdev_->devFonts;
        std::memset(&face_, 0, sizeof face_);
        face_.ifi.cjThis = sizeof face_;
        face_.ifi.dpwszFaceName = offsetof(DeviceFace, name);
        face_.ifi.fwdUnitsPerEm = 1000;
        UseFace(u"MRL Sans");
        info_ = {};
        // The 17 bytes are the name padded with blanks and its terminating zero.
        std::memcpy(info_.pclxlName, "MRLSans         ", 17);
        info_.symbolSet = 629;
        info_.fontId = 0x11;
        ntfm_ = {};
        // The same id as in info_ ties the metrics to the font info; RefusedCalls breaks the tie
        // with 0x12.
        ntfm_.fontId = 0x11;
        ntfms_[0] = &ntfm_;
        pdev_->devFonts.fonts = &info_;
        pdev_->devFonts.count = 1;
        pdev_->devFonts.ntfms = ntfms_;
        pdev_->devFonts.ntfmCount = 1;
        // 0.05 pixels a unit times the 1,000 units of fwdUnitsPerEm.
        const XFORML em = {0.05f, 0, 0, 0.05f, 0, 0}; // 50 pixels an em
        font_ = plat_EngCreateDeviceFontObj(1, &face_.ifi, &em);
        ASSERT_NE(font_, nullptr);
        // The glyphs stand at x 100, 130 and 160 on y 200, inside the background box set below.
        for (LONG i = 0; i < 3; ++i) glyphs_[i] = {(HGLYPH)(0x41 + i), nullptr, {100 + 30 * i, 200}};
        string_ = {};
        string_.cGlyphs = 3;
        string_.flAccel = SO_HORIZONTAL;
        string_.rclBkGround = {100, 160, 190, 215};
        string_.pgp = glyphs_;
        string_.pwszOrg = text_;
    }
    // Both pointers are tested because SetUp may have stopped early. The font block goes back
    // before the base TearDown runs, so that the base does not meet pointers into this fixture.
    void TearDown() override {
        if (font_) plat_EngDeleteFontObj(font_);
        if (pdev_) pdev_->devFonts = saved_;
        PathTest::TearDown();
    }
    // Changes the name in place. VerticalDeviceFace does this after the font object was made and
    // counts on the new name being seen through it.
    void UseFace(const char16_t* name) {
        std::memset(face_.name, 0, sizeof face_.name);
        std::u16string(name).copy(face_.name, 31);
    }
    // A null font stands for the fixture's own, so a call without any font cannot be made from
    // here; RefusedCalls calls xltext_DrvTextOut directly for that.
    BOOL TextOut(RECTL* extra = nullptr, RECTL* opaque = nullptr, FONTOBJ* font = nullptr) {
        return xltext_DrvTextOut(&surface_, &string_, font ? font : font_, nullptr, extra, opaque, &black_, &white_,
                                 nullptr, mix_, &kJob);
    }
    // Takes the output along with the names, so the next call sees only what was written in
    // between.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const mrltest::xl::Op& op : TakeOps().ops) names.push_back(op.name());
        return names;
    }

    DEVFONTBLOCK saved_ = {};
    DeviceFace face_;
    DEVFONTINFO info_ = {};
    NTFM ntfm_ = {};
    NTFM* ntfms_[1] = {};
    FONTOBJ* font_ = nullptr;
    GLYPHPOS glyphs_[3] = {};
    // The glyph handles 0x41 to 0x43 set in SetUp are the codes of these three letters.
    WCHAR text_[4] = u"ABC";
    STROBJ string_ = {};
    BRUSHOBJ white_ = {0xFFFFFF, nullptr, 0};
};

size_t CountOf(const std::vector<std::string>& names, const char* name) {
    return (size_t)std::count(names.begin(), names.end(), name);
}

TEST_F(XlTextCallTest, TransparentStampRunWrittenTwice) {
    struct Case {
        const char* what;
        int transparent;
        size_t texts;
    };
    const Case cases[] = {{"opaque stamp: once", 0, 1}, {"transparent stamp: passes 0 and 1", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both stamp settings are on in either case, so the transparent flag alone accounts for
        // the second Text operator.
        pdev_->pageCtrl.stampDrawing = 1;
        pdev_->jobInfo.stampPerPage = 1;
        pdev_->jobInfo.stampTransparent = c.transparent;
        ASSERT_TRUE(TextOut());
        std::vector<std::string> names = Names();
        EXPECT_EQ(CountOf(names, "Text"), c.texts);
    }
    pdev_->pageCtrl.stampDrawing = 0;
    pdev_->jobInfo.stampPerPage = 0;
    pdev_->jobInfo.stampTransparent = 0;
}

TEST_F(XlTextCallTest, RectanglesAroundTheRun) {
    // The entry behind the all-zero one is a trap: it would turn up in boxes if the end of the
    // list were missed.
    RECTL extra[] = {{100, 205, 190, 210}, {100, 185, 190, 188}, {0, 0, 0, 0}, {1, 2, 3, 4}};
    RECTL opaque = {90, 150, 200, 220};
    ASSERT_TRUE(TextOut(extra, &opaque));
    mrltest::xl::Stream xl = TakeOps();
    std::vector<std::string> names;
    std::vector<std::vector<double>> boxes;
    for (const mrltest::xl::Op& op : xl.ops) {
        names.push_back(op.name());
        if (std::string(op.name()) == "Rectangle") boxes.push_back(op.get("BoundingBox").items);
    }
    const std::vector<std::vector<double>> want = {{90, 150, 200, 220}, {100, 205, 190, 210}, {100, 185, 190, 188}};
    EXPECT_EQ(boxes, want) << "the opaque box, then the lines up to the all-zero rectangle";
    auto text = std::find(names.begin(), names.end(), "Text");
    ASSERT_NE(text, names.end());
    // With three rectangles in all, exactly one ahead of the first Text also puts the two extra
    // ones after it, on top of the run.
    EXPECT_EQ(std::count(names.begin(), text, "Rectangle"), 1) << "the box before the text";
}

TEST_F(XlTextCallTest, VerticalDeviceFace) {
    // The leading '@' is how Windows names the vertical variant of a face. It alone must bring in
    // the vertical sub mode and writing mode checked below.
    UseFace(u"@MRL Gothic");
    ASSERT_TRUE(TextOut());
    mrltest::xl::Stream xl = TakeOps();
    const mrltest::xl::Op* sub = nullptr;
    const mrltest::xl::Op* attrs = nullptr;
    for (const mrltest::xl::Op& op : xl.ops) {
        if (std::string(op.name()) == "SetCharSubMode") sub = &op;
        if (std::string(op.name()) == "SetCharAttributes") attrs = &op;
    }
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(attrs, nullptr);
    EXPECT_EQ(sub->get("CharSubModeArray").items, std::vector<double>{1});
    EXPECT_EQ(attrs->get("WritingMode").num(), 1);
}

TEST_F(XlTextCallTest, RefusedCalls) {
    // A marker value, so that the error read afterwards is known to come from this call.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(xltext_DrvTextOut(&surface_, &string_, nullptr, nullptr, nullptr, nullptr, &black_, nullptr,
                                   nullptr, mix_, &kJob));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(xltext_DrvTextOut(&surface_, &string_, font_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   mix_, &kJob));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << "no foreground brush";
    // Empties the output, so that the count of Text operators below covers just the runs refused
    // from here on.
    Take();

    // A font id no DEVFONTINFO has, a face index past the fonts, a run
    // without its text: nothing of the run is written.
    ntfm_.fontId = 0x12;
    EXPECT_FALSE(TextOut());
    // Each setting is put back before the next one is spoilt, so every refusal has a single cause.
    ntfm_.fontId = 0x11;
    pdev_->devFonts.ntfmCount = 0;
    EXPECT_FALSE(TextOut());
    pdev_->devFonts.ntfmCount = 1;
    string_.pwszOrg = nullptr;
    EXPECT_FALSE(TextOut());
    EXPECT_EQ(CountOf(Names(), "Text"), 0u);
    string_.pwszOrg = text_;
    // The text pointer is valid again here: a run of no glyphs succeeds, while one with glyphs but
    // no text is refused.
    string_.cGlyphs = 0;
    EXPECT_TRUE(TextOut()) << "an empty string";
}

} // namespace

namespace {

// The character attributes a device-font run is written with, by the font
// object's transform (50 pixels an em, device y down).
TEST_F(XlTextCallTest, AttributesFromTheFontTransform) {
    struct Case {
        const char* what;
        XFORML xform;
        double angle, size, scaleX, scaleY; // size -1: size and scales not checked
        bool sheared;
    };
    // Size follows the height and scale x the ratio of width to height: 0.1 across is 100 pixels
    // an em against 50 down, so size 50 and scale 2. The turned case sends the baseline along
    // negative y, upwards on a device with y down, which makes 90 degrees.
    const Case cases[] = {
        {"upright", {0.05f, 0, 0, 0.05f, 0, 0}, 0, 50, 1, 1, false},
        {"turned by 90 degrees", {0, -0.05f, 0.05f, 0, 0, 0}, 90, 50, 1, 1, false},
        {"mirrored (d = 270): scale y -1 after normalising", {0.05f, 0, 0, -0.05f, 0, 0}, 0, 50, 1, -1, false},
        {"twice as wide", {0.1f, 0, 0, 0.05f, 0, 0}, 0, 50, 2, 1, false},
        {"sheared", {0.05f, 0, -0.015f, 0.05f, 0, 0}, 0, -1, 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new object takes the place of the fixture's, so TearDown deletes the last one; a
        // failed creation leaves null, which TearDown passes over.
        plat_EngDeleteFontObj(font_);
        font_ = plat_EngCreateDeviceFontObj(1, &face_.ifi, &c.xform);
        ASSERT_NE(font_, nullptr);
        // Done for every case because SetCharScale and SetFont are wanted in each case's own
        // output, even where size and scale equal those of the case before.
        xl_initfontcgs(pdev_);
        ASSERT_TRUE(TextOut());
        mrltest::xl::Stream xl = TakeOps();
        const mrltest::xl::Op *scale = nullptr, *font = nullptr, *angle = nullptr, *shear = nullptr;
        for (const mrltest::xl::Op& op : xl.ops) {
            const std::string name = op.name();
            if (name == "SetCharScale") scale = &op;
            if (name == "SetFont") font = &op;
            if (name == "SetCharAngle") angle = &op;
            if (name == "SetCharShear") shear = &op;
        }
        ASSERT_NE(scale, nullptr);
        ASSERT_NE(font, nullptr);
        // A missing SetCharAngle counts as angle 0, and further down a missing SetCharShear as no
        // shear.
        const double angleSent = angle ? angle->get("CharAngle").num() : 0;
        EXPECT_EQ(angleSent, c.angle);
        if (c.size > 0) {
            // Compared as floats, since the transform holds single precision values.
            EXPECT_FLOAT_EQ((float)font->get("CharSize").num(), (float)c.size);
            EXPECT_FLOAT_EQ((float)scale->get("CharScale").x(), (float)c.scaleX);
            EXPECT_EQ(scale->get("CharScale").y(), c.scaleY);
        }
        const double shearX = shear ? shear->get("CharShear").x() : 0;
        if (c.sheared) {
            // 0.015 / 0.05 = 0.3; the tolerance leaves room for rounding on the way to the
            // operator.
            EXPECT_NEAR(shearX, 0.3, 0.02) << "the y axis leans by 0.015 of 0.05";
        } else {
            EXPECT_EQ(shearX, 0);
        }
    }
}

} // namespace
