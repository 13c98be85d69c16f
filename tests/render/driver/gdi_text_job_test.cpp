// Text of an application, through the stand-in's GDI and engine objects into
// the real driver, one page a call: the font, character attributes and text
// operators that reach the stream, decoded, for device fonts, device fonts
// chosen for a TrueType face, downloaded TrueType and bitmap fonts, and the
// rectangles around a run; the jobs drawn by the interpreter.
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "render_fixture.h"
#include "test_fonts.h"

#include "../../platform/font_files.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using mrltest::xl::Op;
using Ops = std::vector<const Op*>;

// The operators of each page, from BeginPage to EndPage.
std::vector<Ops> Pages(const mrltest::xl::Stream& xl) {
    // The lists hold pointers into xl.ops, so the stream must outlive them unchanged. Operators
    // before the first BeginPage are dropped. A list is closed only by the next BeginPage, so
    // whatever follows the last EndPage in the stream still lands in the last page's list.
    std::vector<Ops> pages;
    for (const Op& op : xl.ops) {
        std::string name = op.name();
        if (name == "BeginPage") pages.emplace_back();
        if (!pages.empty()) pages.back().push_back(&op);
    }
    return pages;
}

// Keeps stream order, so element 0 is the earliest match and the codes of several Text operators
// can be joined in the order they print.
std::vector<const Op*> All(const Ops& ops, const std::string& name) {
    std::vector<const Op*> found;
    for (const Op* op : ops)
        if (name == op->name()) found.push_back(op);
    return found;
}

// Null when the page has no such operator. The checks that use the result for SetFont and Text
// without a test rely on Check, which has already asserted that both are there.
const Op* First(const Ops& ops, const std::string& name) {
    std::vector<const Op*> found = All(ops, name);
    return found.empty() ? nullptr : found[0];
}

// The names of the page's operators from its first SetFont on.
std::vector<std::string> From(const Ops& ops, const std::string& first) {
    // The list being empty doubles as the "not started yet" flag: operators are skipped until the
    // one named by the argument appears, and it becomes element 0. From BeginPage, SetFont, Text,
    // EndPage, asking for "Text" gives Text, EndPage. The result is empty when the name never
    // occurs.
    std::vector<std::string> names;
    for (const Op* op : ops) {
        if (names.empty() && first != op->name()) continue;
        names.push_back(op->name());
    }
    return names;
}

// What a page's text must show.
struct Want {
    std::string fontName;         // SetFont's name, as written ("*": any)
    // Compared for equality with the SymbolSet of the page's first SetFont; a font set later on
    // the page is not looked at.
    double symbolSet;
    std::vector<double> codes;    // TextData of the first Text
    double angle = 0;             // the last SetCharAngle before it (0 when none)
    // Further checks on the page, run last and only if set. It may rely on a SetFont and a Text
    // being present.
    std::function<void(const Ops&)> more;
};

// One page of a document: Run selects a font made from face, em and escapement, calls draw, and
// later holds the page's operators against want.
struct Case {
    const char* what;
    const char16_t* face;
    // Em height in device pixels, negated for lfHeight.
    LONG em;
    // Tenths of a degree, as the GDI counts them, while Want::angle is in degrees: 900 here goes
    // with an angle of 90 there.
    LONG escapement;
    // Called between StartPage and EndPage with the case's font selected and the background mode
    // TRANSPARENT. It may select other fonts, pens and brushes, but a font it creates must be
    // deselected and deleted by itself.
    std::function<void(HDC)> draw;
    Want want;
};

// Prints a list of cases as one document through Run, which splits the captured job into pages and
// gives page i to Check with case i. The order of the cases is therefore the order of the pages,
// and a case that draws no text fails.
class GdiTextJobTest : public rendertest::PdevTest {
protected:
    // The count is taken before the base class tears down the rest. A test must have deleted its
    // DC by now, as Run does, or the objects behind it would be counted as left over.
    void TearDown() override {
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        PdevTest::TearDown();
    }
    // The pages of one document, a case a page, checked; the job's bytes.
    std::string Run(PDEV* model, const std::vector<Case>& cases) {
        // The DC takes its settings from the model's DEVMODE here, so paper size and items must be
        // set on the model before Run is called.
        HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
        EXPECT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
        if (!hdc) return {};
        DOCINFOW doc = {sizeof(DOCINFOW), u"Text calls", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &doc), 0) << plat_ErrorName(GetLastError());
        for (const Case& c : cases) {
            EXPECT_EQ(StartPage(hdc), 1) << c.what;
            LOGFONTW lf = {};
            // A negative height asks the font mapper for the em height; a positive one would ask
            // for the cell height, and the expected sizes and spacings would no longer hold.
            lf.lfHeight = -c.em;
            // The GDI's default graphics mode wants both angles equal: the one turns the baseline,
            // the other the characters on it.
            lf.lfEscapement = lf.lfOrientation = c.escapement;
            // copy() writes no terminator. The zeroed structure supplies it, as at most
            // LF_FACESIZE - 1 characters are written.
            std::u16string(c.face).copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ old = SelectObject(hdc, font);
            // Set for each page, so a case that switches to OPAQUE does not pass that on to the
            // next one. In OPAQUE mode the text would bring a background box along.
            SetBkMode(hdc, TRANSPARENT);
            c.draw(hdc);
            // The old font goes back in first, because a font must not be deleted while it is
            // selected into a DC.
            SelectObject(hdc, old);
            DeleteObject(font);
            EXPECT_EQ(EndPage(hdc), 1) << c.what;
        }
        EXPECT_EQ(EndDoc(hdc), 1);
        EXPECT_TRUE(DeleteDC(hdc));
        const std::string bytes = LastCapturedJob();
        mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
        EXPECT_TRUE(job.ok) << job.error;
        std::vector<Ops> pages = Pages(job.xl);
        EXPECT_EQ(pages.size(), cases.size());
        // Both bounds are needed: a wrong page count has only been recorded as a failure above,
        // and the pages that do pair up with a case are still checked.
        for (size_t i = 0; i < pages.size() && i < cases.size(); ++i) Check(cases[i], pages[i]);
        return bytes;
    }
    // The ASSERTs leave only this function, so a page without text fails alone and Run carries on
    // with the next page.
    static void Check(const Case& c, const Ops& ops) {
        SCOPED_TRACE(c.what);
        const Op* font = First(ops, "SetFont");
        const Op* text = First(ops, "Text");
        ASSERT_NE(font, nullptr);
        ASSERT_NE(text, nullptr);
        if (c.want.fontName != "*") {
            EXPECT_EQ(font->get("FontName").bytes, c.want.fontName);
        }
        EXPECT_EQ(font->get("SymbolSet").num(), c.want.symbolSet);
        EXPECT_EQ(text->get("TextData").items, c.want.codes);
        // Starts at 0 for pages that write no SetCharAngle. The loop stops at the very operator
        // First found, compared by address, so an angle set after the text is not counted.
        double angle = 0;
        for (const Op* op : ops) {
            if (op == text) break;
            if (std::string(op->name()) == "SetCharAngle") angle = op->get("CharAngle").num();
        }
        EXPECT_EQ(angle, c.want.angle);
        if (c.want.more) c.want.more(ops);
    }
};

void Text(HDC h, int x, int y, const char16_t* s) {
    // The length leaves out the terminator, so TextOutW prints just the visible characters.
    EXPECT_TRUE(TextOutW(h, x, y, (LPCWSTR)s, (int)std::char_traits<char16_t>::length(s)))
        << plat_ErrorName(GetLastError());
}

// One number per UTF-16 code unit, as double because the stream's items are compared as doubles.
// It stops at the first zero unit, so a text with an embedded zero cannot be expressed.
std::vector<double> Codes(const char16_t* s) {
    std::vector<double> v;
    for (; *s; ++s) v.push_back(*s);
    return v;
}

// 102 characters, no two neighbours alike.
const char16_t kLong[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                         u"zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONM";
// The names are padded with blanks to 16 characters, here 7 letters and 9 blanks. Check compares
// the whole string, so the blanks matter.
const std::string kSans = "MRLSans         ";
const std::string kMono = "MRLMono         ";
const std::string kGothic = "MRLGothic-W3    ";

TEST_F(GdiTextJobTest, DeviceFontRuns) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // "Hello" must stay the first case: the ink measured after Run is taken from the first drawn
    // page.
    const std::vector<Case> cases = {
        {"a device font: its name, symbol set and the text's code units",
         u"MRL Sans", 100, 0,
         [](HDC h) {
             // The square is a mark of known position for the ink check. Without a pen the GDI
             // fills one pixel less in each direction, so 300 to 341 gives 40 pixels, still
             // square.
             Text(h, 300, 300, u"Hello");
             SelectObject(h, GetStockObject(NULL_PEN));
             SelectObject(h, GetStockObject(BLACK_BRUSH));
             Rectangle(h, 300, 700, 341, 741);
         },
         {kSans, 629, Codes(u"Hello"), 0,
          [](const Ops& ops) {
              const Op* text = First(ops, "Text");
              // A horizontal run moves along x only, so just the x advances may be written.
              EXPECT_TRUE(text->has("XSpacingData"));
              EXPECT_FALSE(text->has("YSpacingData"));
              const Op* scale = First(ops, "SetCharScale");
              ASSERT_NE(scale, nullptr);
              EXPECT_EQ(scale->get("CharScale").items, (std::vector<double>{1, 1}));
              const Op* font = First(ops, "SetFont");
              EXPECT_NEAR(font->get("CharSize").num(), 100, 1) << "the em in pixels";
          }}},
        {"turned by 90 degrees", u"MRL Sans", 100, 900, [](HDC h) { Text(h, 600, 1200, u"Up"); },
         {kSans, 629, Codes(u"Up"), 90,
          [](const Ops& ops) {
              const Op* text = First(ops, "Text");
              EXPECT_FALSE(text->has("XSpacingData"));
              ASSERT_TRUE(text->has("YSpacingData")) << "the baseline runs up the page";
              // Page y grows downwards, so advances up the page are negative.
              EXPECT_LT(text->get("YSpacingData").num(0), 0);
              const Op* scale = First(ops, "SetCharScale");
              ASSERT_NE(scale, nullptr);
              EXPECT_GT(scale->get("CharScale").y(), 0);
          }}},
        {"Shift-JIS device font: the yen sign as 0x5C", u"MRL Gothic", 100, 0,
         [](HDC h) { Text(h, 300, 300, u"A\u00A5\u65E5"); }, {kGothic, 1, {0x41, 0x5C, 0x65E5}, 0, nullptr}},
        {"fixed pitch", u"MRL Mono", 100, 0, [](HDC h) { Text(h, 300, 300, u"iii"); },
         {kMono, 629, Codes(u"iii"), 0,
          [](const Ops& ops) {
              // Each glyph is 600 units wide in an em of 1000, which is 60 pixels at an em of 100.
              // The last character has nothing after it to be spaced from, hence the 0.
              EXPECT_EQ(First(ops, "Text")->get("XSpacingData").items, (std::vector<double>{60, 60, 0}));
          }}},
        {"all glyphs at one point: no spacing", u"MRL Sans", 100, 0,
         [](HDC h) {
             // One advance per character; zeros keep all three at the start point, so neither
             // spacing list has anything to say.
             const INT dx[] = {0, 0, 0};
             EXPECT_TRUE(ExtTextOutW(h, 300, 300, 0, nullptr, (LPCWSTR)u"abc", 3, dx));
         },
         {kSans, 629, Codes(u"abc"), 0,
          [](const Ops& ops) {
              const Op* text = First(ops, "Text");
              EXPECT_FALSE(text->has("XSpacingData"));
              EXPECT_FALSE(text->has("YSpacingData"));
          }}},
        {"opaque box first, underline after", u"MRL Sans", 100, 0,
         [](HDC h) {
             // Overrides the TRANSPARENT mode Run has set for the page.
             SetBkMode(h, OPAQUE);
             SetBkColor(h, RGB(255, 255, 255));
             RECT box = {250, 200, 900, 450};
             EXPECT_TRUE(ExtTextOutW(h, 300, 300, ETO_OPAQUE, &box, (LPCWSTR)u"Box", 3, nullptr));
         },
         {kSans, 629, Codes(u"Box"), 0,
          [](const Ops& ops) {
              // The list begins at the first Rectangle, so finding a Text in it proves that the
              // text comes after the box.
              std::vector<std::string> names = From(ops, "Rectangle");
              ASSERT_FALSE(names.empty()) << "the opaque box";
              auto text = std::find(names.begin(), names.end(), "Text");
              EXPECT_NE(text, names.end()) << "text after the box";
              const Op* box = First(ops, "Rectangle");
              EXPECT_EQ(box->get("BoundingBox").items, (std::vector<double>{250, 200, 900, 450}));
          }}},
        {"a clip that holds the text but not the opaque box: the box is clipped", u"MRL Sans", 100, 0,
         [](HDC h) {
             SetBkMode(h, OPAQUE);
             SetBkColor(h, RGB(0, 0, 0));
             // The clip lies wholly inside the box of 250, 200 to 900, 450, while the text starts
             // at 300, 300 and fits into it. The text alone would need no clipping, so the clip in
             // the stream must be there for the box.
             EXPECT_NE(IntersectClipRect(h, 280, 250, 700, 420), ERROR);
             RECT box = {250, 200, 900, 450};
             EXPECT_TRUE(ExtTextOutW(h, 300, 300, ETO_OPAQUE, &box, (LPCWSTR)u"Box", 3, nullptr));
             // Takes the clip off again, so that it does not reach the next case's page.
             SelectClipRgn(h, nullptr);
         },
         {kSans, 629, Codes(u"Box"), 0,
          [](const Ops& ops) {
              // Ends with the last clip written before the first Rectangle, the one in force when
              // the box is painted. A clip set later would not count.
              const Op* clip = nullptr;
              for (const Op* op : ops) {
                  if (std::string(op->name()) == "Rectangle") break;
                  if (std::string(op->name()) == "SetClipRectangle") clip = op;
              }
              ASSERT_NE(clip, nullptr) << "no clip before the box";
              EXPECT_EQ(clip->get("BoundingBox").items, (std::vector<double>{280, 250, 700, 420}));
          }}},
        {"a string of more glyphs than one batch: each run prints its own characters", u"MRL Sans", 30, 0,
         [](HDC h) { Text(h, 300, 300, kLong); },
         {kSans, 629, Codes(std::u16string(kLong, 64).c_str()), 0,
          [](const Ops& ops) {
              // The 102 characters are expected as two Text operators of 64 and 38. Joining their
              // codes shows a run that repeats, skips or shifts characters at the seam, which the
              // comparison of the first Text alone would miss.
              std::vector<double> all;
              for (const Op* text : All(ops, "Text")) {
                  const std::vector<double>& codes = text->get("TextData").items;
                  all.insert(all.end(), codes.begin(), codes.end());
              }
              EXPECT_EQ(All(ops, "Text").size(), 2u);
              EXPECT_EQ(all, Codes(kLong));
          }}},
    };
    const std::string bytes = Run(model, cases);
    mrltest::pxl::Result r = rendertest::ExpectRenders(bytes, (int)cases.size(), 600);
    // Without a drawn page there is no element 0 to read.
    if (r.drawn.empty()) return;
    // "Hello" in the cell from (300, 300), 100 pixels high: ink inside it,
    // none beside it.
    // "Hello" in the cell from (300, 300), 100 pixels high, and a square
    // at (300, 700) whose place on the sheet gives the printable area's
    // offset: the text's ink lies within its cell.
    const mrltest::pxl::Page& page = r.drawn[0];
    // Starts inside out, with huge minima and maxima of -1, so the first Add sets all four sides
    // and y1 below 0 means no ink was added.
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        void Add(int x, int y) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    } text, square;
    // While it is -1, ink belongs to the text; afterwards to the square. This needs the rows
    // scanned from top to bottom and a word without an empty row inside it: the gap under the dot
    // of a lone "i" would end the text too early.
    int gapAt = -1; // the first empty row after the text's ink
    for (int row = 0; row < page.height; ++row) {
        bool any = false;
        for (int col = 0; col < page.width; ++col) {
            if (!page.Dark(col, row)) continue;
            any = true;
            (gapAt < 0 ? text : square).Add(col, row);
        }
        if (!any && text.y1 >= 0 && gapAt < 0) gapAt = row;
    }
    ASSERT_GE(square.y1, 0) << "text and square apart";
    EXPECT_EQ(square.x1 - square.x0, square.y1 - square.y0) << "the square";
    // How far the drawn page is shifted against device coordinates. If the square's ink began at
    // column 400, dx would be 100, and text ink at column 420 would count as device column 320.
    const int dx = square.x0 - 300, dy = square.y0 - 700;
    EXPECT_GE(text.x0 - dx, 300);
    EXPECT_LT(text.x1 - dx, 620);
    EXPECT_GE(text.y0 - dy, 300);
    EXPECT_LT(text.y1 - dy, 400);
    // The upper limits alone would also pass for letters piled on one another; a minimum width
    // shows that they were spaced out.
    EXPECT_GT(text.x1 - text.x0, 150) << "five letters";
}

// The colour model's device fonts, the double-byte one among them, in red.
TEST_F(GdiTextJobTest, ColourModelDeviceFonts) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Returns a draw function that keeps only the pointer to the text. The text must live until
    // Run has called it, which string literals do.
    const auto red = [](const char16_t* s) {
        return [s](HDC h) {
            SetTextColor(h, RGB(255, 0, 0));
            Text(h, 300, 300, s);
        };
    };
    const std::vector<Case> cases = {
        {"MRL Serif", u"MRL Serif", 100, 0, red(u"Serif"), {"MRLSerif        ", 629, Codes(u"Serif"), 0, nullptr}},
        {"MRL Gothic", u"MRL Gothic", 100, 0, red(u"\u65E5\u672C"),
         {kGothic, 1, {0x65E5, 0x672C}, 0,
          [](const Ops& ops) {
              const Op* colour = First(ops, "SetBrushSource");
              ASSERT_NE(colour, nullptr);
              EXPECT_TRUE(colour->has("RGBColor")) << "the text's colour";
          }}},
    };
    rendertest::ExpectRenders(Run(model, cases), (int)cases.size());
}

TEST_F(GdiTextJobTest, UnderlineAndStrikeOutAfterTheText) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Drives the GDI itself instead of using Run, whose LOGFONTW has no way to ask for underline
    // and strike-out.
    HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc = {sizeof(DOCINFOW), u"Underline", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    ASSERT_EQ(StartPage(hdc), 1);
    LOGFONTW lf = {};
    lf.lfHeight = -100;
    lf.lfUnderline = lf.lfStrikeOut = TRUE;
    std::u16string(u"MRL Sans").copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    Text(hdc, 300, 300, u"Lined");
    SelectObject(hdc, old);
    DeleteObject(font);
    ASSERT_EQ(EndPage(hdc), 1);
    EXPECT_EQ(EndDoc(hdc), 1);
    EXPECT_TRUE(DeleteDC(hdc));
    const std::string bytes = LastCapturedJob();
    mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
    ASSERT_TRUE(job.ok) << job.error;
    std::vector<Ops> pages = Pages(job.xl);
    ASSERT_EQ(pages.size(), 1u);
    // Only operators from the first Text on are listed, so a line drawn before the text would not
    // be counted and the test would fail.
    std::vector<std::string> names = From(pages[0], "Text");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Rectangle"), 2) << "underline and strike-out";
    rendertest::ExpectRenders(bytes, 1);
}

TEST_F(GdiTextJobTest, TrueTypeFacePrintedByTheBestDeviceFont) {
    MRL_REQUIRE_FONTS();
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Must come before Run, which copies the DEVMODE into the DC. With these two items the
    // TrueType text is expected under a device font's name and symbol set, with its character
    // codes, not as a download.
    SetItem(model, DDM_TTOPTION, 3);
    SetItem(model, DDM_FONTSUBST_KIND, 0);
    const std::vector<Case> cases = {
        {"DejaVu Sans, in no substitution table, by the automatic choice", MRL_TEST_FACE, 100, 0,
         [](HDC h) { Text(h, 300, 300, u"Sans"); }, {kSans, 629, Codes(u"Sans"), 0, nullptr}},
    };
    rendertest::ExpectRenders(Run(model, cases), (int)cases.size());
}

} // namespace

namespace {

// The search ends just before the operator given, which is itself never matched. With a null one
// it covers the whole page.
const Op* Last(const Ops& ops, const std::string& name, const Op* before) {
    const Op* found = nullptr;
    for (const Op* op : ops) {
        if (op == before) break;
        if (name == op->name()) found = op;
    }
    return found;
}

// The character attributes in force at the page's first Text: bold value,
// shear and scale (1, 0 and 1, 1 when none was written).
struct Attrs {
    double bold = 0, shearX = 0, shearY = 0, scaleX = 1, scaleY = 1;
};

// Later operators override earlier ones, so the last of each kind before the text counts. Kinds
// that were not written keep the defaults of Attrs.
Attrs AttrsAtText(const Ops& ops) {
    Attrs a;
    const Op* text = First(ops, "Text");
    if (const Op* op = Last(ops, "SetCharBoldValue", text)) a.bold = op->get("CharBoldValue").num();
    if (const Op* op = Last(ops, "SetCharShear", text)) {
        a.shearX = op->get("CharShear").x();
        a.shearY = op->get("CharShear").y();
    }
    if (const Op* op = Last(ops, "SetCharScale", text)) {
        a.scaleX = op->get("CharScale").x();
        a.scaleY = op->get("CharScale").y();
    }
    return a;
}

// Needs no length test: a string shorter than the head simply compares unequal.
bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }
bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test must come first, since the unsigned subtraction would wrap for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A downloaded TrueType run: the face's name with ":OL", symbol set 590, the
// codes in order of first use, the font header and characters before it.
Want TrueTypeRun(const std::string& name, std::vector<double> codes, std::function<void(const Ops&)> more = nullptr) {
    // The caller's extra check is captured by value, because the returned Want is used long after
    // this call has ended. It runs after the download checks and may be left out.
    return {name, 590, std::move(codes), 0, [more](const Ops& ops) {
                EXPECT_GT(All(ops, "BeginFontHeader").size(), 0u);
                EXPECT_GT(All(ops, "ReadChar").size(), 0u);
                if (more) more(ops);
            }};
}

} // namespace

TEST_F(GdiTextJobTest, DownloadedTrueTypeRuns) {
    MRL_REQUIRE_FONTS();
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Run's font has neither weight nor italics, so these cases make their own and print with it.
    // The strings are captured as pointers and must be literals. Run's font is selected again
    // before this one is deleted.
    auto styled = [](const char16_t* face, LONG weight, BYTE italic, const char16_t* s) {
        return [=](HDC h) {
            LOGFONTW lf = {};
            lf.lfHeight = -100;
            lf.lfWeight = weight;
            lf.lfItalic = italic;
            std::u16string(face).copy(reinterpret_cast<char16_t*>(lf.lfFaceName), LF_FACESIZE - 1);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ old = SelectObject(h, font);
            Text(h, 300, 300, s);
            SelectObject(h, old);
            DeleteObject(font);
        };
    };
    // Codes follow first use and are expected to start again on each of these pages: "Text" gives
    // 0 to 3, as T and t are different glyphs, and "it" on the next page gives 0 and 1 although
    // "t" was printed before. The first case must stay first for the ink check below.
    const std::vector<Case> cases = {
        {"a TrueType face downloaded", MRL_TEST_FACE, 100, 0,
         [](HDC h) {
             Text(h, 300, 300, u"Text");
             SelectObject(h, GetStockObject(NULL_PEN));
             SelectObject(h, GetStockObject(BLACK_BRUSH));
             Rectangle(h, 300, 700, 341, 741);
         },
         TrueTypeRun("DejaVu Sans:OL", {0, 1, 2, 3},
                     [](const Ops& ops) {
                         Attrs a = AttrsAtText(ops);
                         EXPECT_EQ(a.bold, 0);
                         EXPECT_EQ(a.shearX, 0);
                         EXPECT_EQ(a.scaleY, 1);
                     })},
        {"simulated italics: shear 0.3162", MRL_TEST_FACE, 100, 0, styled(MRL_TEST_FACE, 400, TRUE, u"it"),
         TrueTypeRun("DejaVu Sans:OL", {0, 1},
                     [](const Ops& ops) {
                         // Compared as float within a few units of rounding, as 0.3162 has no
                         // exact binary form.
                         EXPECT_FLOAT_EQ((float)AttrsAtText(ops).shearX, 0.3162f);
                         EXPECT_EQ(AttrsAtText(ops).bold, 0);
                     })},
        {"simulated bold: bold value 0.015", u"DejaVu Serif", 100, 0, styled(u"DejaVu Serif", 700, FALSE, u"bd"),
         TrueTypeRun("DejaVu Serif:OL", {0, 1},
                     [](const Ops& ops) {
                         EXPECT_FLOAT_EQ((float)AttrsAtText(ops).bold, 0.015f);
                         EXPECT_EQ(AttrsAtText(ops).shearX, 0);
                     })},
        {"a face of its own bold", MRL_TEST_FACE, 100, 0, styled(MRL_TEST_FACE, 700, FALSE, u"B"),
         TrueTypeRun("DejaVu Sans Bold:OL:B", {0}, [](const Ops& ops) { EXPECT_EQ(AttrsAtText(ops).bold, 0); })},
    };
    const std::string bytes = Run(model, cases);
    mrltest::pxl::Result r = rendertest::ExpectRenders(bytes, (int)cases.size(), 300);
    // The checks below read the first drawn page.
    if (r.drawn.empty()) return;
    // At 300 dpi: "Text" in the cell from (150, 150), 50 pixels high, and the
    // square at (150, 350) that gives the printable area's offset.
    const mrltest::pxl::Page& page = r.drawn[0];
    int tx0 = 1 << 30, ty0 = 1 << 30, tx1 = -1, ty1 = -1, sx0 = 1 << 30, sy0 = 1 << 30;
    for (int row = 0; row < page.height; ++row)
        for (int col = 0; col < page.width; ++col) {
            if (!page.Dark(col, row)) continue;
            // A fixed row parts text and square, which works while the page's shift is moderate:
            // the text's cell ends at row 200 and the square starts at 350, so any shift from -50
            // to 100 rows keeps them on their sides.
            if (row < 300) {
                tx0 = std::min(tx0, col), ty0 = std::min(ty0, row), tx1 = std::max(tx1, col), ty1 = std::max(ty1, row);
            } else {
                sx0 = std::min(sx0, col), sy0 = std::min(sy0, row);
            }
        }
    ASSERT_GE(tx1, 0) << "the text's ink";
    // If no square was drawn, sx0 and sy0 are still 1 << 30, the offsets become huge, and the
    // lower limits below fail.
    const int dx = sx0 - 150, dy = sy0 - 350;
    EXPECT_GE(tx0 - dx, 150);
    EXPECT_LT(tx1 - dx, 300);
    EXPECT_GE(ty0 - dy, 150);
    EXPECT_LT(ty1 - dy, 200);
}

TEST_F(GdiTextJobTest, TrueTypeAsBitmapsAndSubstitutesThatLackACharacter) {
    MRL_REQUIRE_FONTS();
    // One document of its own: the driver settings put on the model, then the cases printed under
    // them.
    struct Setting {
        const char* what;
        std::vector<std::pair<WORD, DWORD_PTR>> items;
        std::vector<Case> cases;
    };
    const auto bitmapRun = [](const Ops& ops) {
        Attrs a = AttrsAtText(ops);
        EXPECT_EQ(a.scaleX, 1);
        EXPECT_EQ(a.shearX, 0);
        EXPECT_EQ(a.bold, 0);
        EXPECT_TRUE(EndsWith(First(ops, "SetFont")->get("FontName").bytes, ":BM"));
        // The bitmaps' resolution in both directions, the vertical one the
        // horizontal where the settings leave it 0.
        const Op* header = First(ops, "ReadFontHeader");
        ASSERT_NE(header, nullptr);
        const std::string& d = header->data;
        ASSERT_EQ(d.size(), 24u);
        // Big-endian, high byte first: 0x02 and 0x58 give 2 * 256 + 88 = 600. The casts to BYTE
        // keep bytes of 0x80 and above from turning negative.
        const auto be16 = [&d](size_t at) { return (BYTE)d[at] << 8 | (BYTE)d[at + 1]; };
        EXPECT_EQ(d.substr(8, 2), "BR");
        EXPECT_EQ(be16(14), 600);
        EXPECT_EQ(be16(16), 600);
    };
    const Setting settings[] = {
        {"TrueType as bitmaps",
         {{DDM_TT_AS_BITMAP, 1}},
         {{"a bitmap font", MRL_TEST_FACE, 100, 0, [](HDC h) { Text(h, 300, 300, u"Bm"); },
           {"", 309, {0, 1}, 0,
            [bitmapRun](const Ops& ops) {
                bitmapRun(ops);
                // The colon belongs to the prefix, so a longer face name such as "DejaVu Sans
                // Bold" would not pass.
                EXPECT_TRUE(StartsWith(First(ops, "SetFont")->get("FontName").bytes, "DejaVu Sans:"));
            }}},
          {"turned by 90 degrees: the bitmaps carry the angle", MRL_TEST_FACE, 100, 900,
           [](HDC h) { Text(h, 600, 1200, u"Bm"); }, {"", 309, {0, 1}, 0, bitmapRun}}}},
        {"device fonts for TrueType, a character the device font lacks",
         {{DDM_TTOPTION, 3}, {DDM_FONTSUBST_KIND, 0}},
         {{"Cyrillic in the substituted Sans: downloaded", MRL_TEST_FACE, 100, 0,
           [](HDC h) { Text(h, 300, 300, u"A\u0416"); }, TrueTypeRun("DejaVu Sans:OL", {0, 1})}}},
        {"device fonts for TrueType from the substitution table only",
         {{DDM_TTOPTION, 3}, {DDM_FONTSUBST_KIND, 2}},
         {{"a face the table does not pair: downloaded", MRL_TEST_FACE, 100, 0,
           [](HDC h) { Text(h, 300, 300, u"Sans"); }, TrueTypeRun("DejaVu Sans:OL", {0, 1, 2, 3})}}},
        {"a vertical face", {},
         {{"@DejaVu Sans: a bitmap font written vertically", u"@DejaVu Sans", 100, 0,
           [](HDC h) { Text(h, 300, 300, u"V"); },
           {"", 309, {0}, 0,
            [](const Ops& ops) {
                // The "@" that asks for the vertical variant stays in the name written to the
                // stream.
                EXPECT_TRUE(StartsWith(First(ops, "SetFont")->get("FontName").bytes, "@DejaVu Sans:"));
                const Op* sub = First(ops, "SetCharSubMode");
                const Op* mode = First(ops, "SetCharAttributes");
                ASSERT_NE(sub, nullptr);
                ASSERT_NE(mode, nullptr);
                EXPECT_EQ(sub->get("CharSubModeArray").items, std::vector<double>{1});
                EXPECT_EQ(mode->get("WritingMode").num(), 1);
            }}}}},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        // The model is made anew for each setting, and its items are set before Run hands the
        // DEVMODE to the DC.
        PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
        ASSERT_NE(model, nullptr);
        UsePaperSize(model, 9);
        for (const auto& item : s.items) SetItem(model, item.first, item.second);
        // A copy, since the table is const and empty names are replaced by "*". Check would
        // otherwise compare the font name with the empty string.
        std::vector<Case> cases = s.cases;
        // The bitmap names hold the run's size and scales: checked by their ends.
        for (Case& c : cases)
            if (c.want.fontName.empty()) c.want.fontName = "*";
        rendertest::ExpectRenders(Run(model, cases), (int)cases.size());
    }
}

// The test face with the outline of its bar ("I", glyph 3) reaching past
// the end of 'glyf': the engine draws it as an empty glyph, the download
// cannot read it, so the run goes as a bitmap font; the box ("A") is sound.
std::string FaceWithBarPastGlyf(const std::string& file) {
    // Font files store numbers high byte first, so they are put together byte by byte, whatever
    // the byte order of the machine.
    auto u16 = [&](size_t at) { return (size_t)((BYTE)file[at] << 8 | (BYTE)file[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::string out = file;
    const size_t tables = u16(4);
    // The table directory starts at byte 12 with 16 bytes an entry, so entry 2 is at 44. The
    // second condition keeps a wrong table count from reading past the end of the file.
    for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= file.size(); ++i) {
        const size_t entry = 12 + 16 * i;
        if (file.compare(entry, 4, "loca") != 0) continue;
        const size_t loca = u32(entry + 8);
        // Short offsets take 2 bytes and count in units of 2, so bytes 8 and 9 are entry 4, where
        // glyph 3 ends, and 0xFFFF means 65,535 * 2 = 131,070. The same entry is the start of
        // glyph 4, so that glyph cannot serve as a sound one.
        out[loca + 8] = out[loca + 9] = (char)0xFF; // short offsets: glyph 3 ends at 131,070
        return out;
    }
    // Empty when the file has no 'loca' table; the caller asserts against it.
    return {};
}

TEST_F(GdiTextJobTest, AGlyphTheDownloadCannotReadGoesAsBitmaps) {
    MRL_SKIP_WITHOUT_TEST_FONTS();
    const std::string patched = FaceWithBarPastGlyf(mrltest::fonts::Read("mrltest.ttf"));
    ASSERT_FALSE(patched.empty());
    const std::string dir = Root() + "/damaged-fonts";
    mkdir(dir.c_str(), 0777);
    {
        FILE* f = fopen((dir + "/mrltest.ttf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(patched.data(), 1, patched.size(), f);
        // Closed before the folder is installed, so that the whole font has been written out when
        // it is read.
        fclose(f);
    }
    // The count of 1 shows that the font is still accepted with its altered offset. It has to be
    // installed before the document selects the face by name.
    ASSERT_EQ(plat_InstallFonts(dir.c_str()), 1u);
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Both pages use one face in one document, so the pair shows that the fallback to bitmaps goes
    // by the run's glyphs and not by the face: "I" goes as a bitmap font, and "A" after it is
    // still downloaded as outlines.
    const std::vector<Case> cases = {
        {"the bar past the outlines", u"MRL Test Sans", 100, 0, [](HDC h) { Text(h, 300, 300, u"I"); },
         {"*", 309, {0}, 0,
          [](const Ops& ops) {
              const std::string name = First(ops, "SetFont")->get("FontName").bytes;
              EXPECT_TRUE(StartsWith(name, "MRL Test Sans")) << name;
              EXPECT_TRUE(EndsWith(name, ":BM")) << name;
          }}},
        {"a sound glyph of the face", u"MRL Test Sans", 100, 0, [](HDC h) { Text(h, 300, 300, u"A"); },
         TrueTypeRun("MRL Test Sans Regular:OL", {0})},
    };
    const std::string bytes = Run(model, cases);
    rendertest::ExpectRenders(bytes, (int)cases.size());
}
