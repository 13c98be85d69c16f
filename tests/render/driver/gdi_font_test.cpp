// The device fonts as an application meets them through the GDI on the
// sample printers: the faces the driver describes listed by
// EnumFontFamiliesW, and the extents and metrics of text in them, which
// the engine works out from the driver's glyph sets and advance widths.
#include "mrltest_printers.h"
#include "platctl.h"
#include "render_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

class GdiFontTest : public rendertest::PdevTest {
protected:
    void TearDown() override {
        if (hdc_) {
            EXPECT_TRUE(DeleteDC(hdc_));
        }
        if (font_) DeleteObject(font_);
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "the driver left engine objects alive";
        PdevTest::TearDown();
    }
    // A printer context of the model's printer.
    bool Open(const char16_t* model) {
        PDEV* pdev = MakePdev(model);
        if (!pdev) return false;
        hdc_ = CreateDCW(nullptr, printerName().c_str(), nullptr, &pdev->jobDevmode.dmPublic);
        EXPECT_NE(hdc_, nullptr) << plat_ErrorName(GetLastError());
        return hdc_ != nullptr;
    }
    // Selects the face with an em of `em` device pixels.
    void Select(const char16_t* face, LONG em) {
        LOGFONTW lf = {};
        lf.lfHeight = -em;
        std::u16string name = face;
        name.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        SelectObject(hdc_, font);
        if (font_) DeleteObject(font_);
        font_ = font;
    }
    LONG Extent(const char16_t* text) {
        SIZE size = {-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32W(hdc_, (LPCWSTR)text, (int)std::char_traits<char16_t>::length(text), &size))
            << plat_ErrorName(GetLastError());
        return size.cx;
    }
    HDC hdc_ = nullptr;
    HFONT font_ = nullptr;
};

int CALLBACK CollectDevice(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    if (type & DEVICE_FONTTYPE) reinterpret_cast<std::vector<std::string>*>(lParam)->push_back(Utf8(lf->lfFaceName));
    return 1;
}

TEST_F(GdiFontTest, DeviceFacesListedAndMeasured) {
    struct Model {
        const char16_t* file;
        std::vector<std::string> faces;
    } models[] = {
        {MRLTEST_COLOR_MODEL, {"MRL Gothic", "MRL Mono", "MRL Sans", "MRL Serif"}},
        {MRLTEST_MONO_MODEL, {"MRL Gothic", "MRL Mono", "MRL Sans"}},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(Utf8((const WCHAR*)m.file));
        if (hdc_) DeleteDC(hdc_);
        hdc_ = nullptr;
        ASSERT_TRUE(Open(m.file));
        std::vector<std::string> faces;
        EnumFontFamiliesW(hdc_, nullptr, CollectDevice, (LPARAM)&faces);
        std::sort(faces.begin(), faces.end());
        EXPECT_EQ(faces, m.faces);

        // An em of 100 pixels: a glyph of w units is w / 10 pixels wide.
        struct Case {
            const char16_t* face;
            const char16_t* text;
            LONG pixels;
        } cases[] = {
            {u"MRL Sans", u"AV", 134},          // 667 each: 66.7 pixels, rounded
            {u"MRL Sans", u"\u20AC", 56},        // code 0x80 of the width table: 556
            {u"MRL Mono", u"iW", 120},           // fixed pitch: 600 each
            {u"MRL Gothic", u"AB", 100},         // one-byte codes: 500 each
            {u"MRL Gothic", u"\u3042\u6F22", 200}, // hiragana and kanji: the default-width ranges' 1000
            {u"MRL Gothic", u"\uFF71", 50},      // half-width katakana, code 0xB1: 500
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(Utf8((const WCHAR*)c.text));
            Select(c.face, 100);
            EXPECT_EQ(Extent(c.text), c.pixels);
        }
        Select(u"MRL Gothic", 100);
        TEXTMETRICW tm = {};
        ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
        EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
        EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_DEVICE);
        EXPECT_EQ(tm.tmAscent, 88);
        EXPECT_EQ(tm.tmDescent, 12);
    }
}

} // namespace
