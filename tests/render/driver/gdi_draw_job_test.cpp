// Each vector drawing call of an application, through the stand-in's GDI and
// engine objects into the real driver, one page a call: the operators that
// reach the stream and the attributes that show the call's kind (the shape
// operator, Bezier or line points, closed figures, line dashes).
#include "mrltest_printers.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "render_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using mrltest::xl::Op;

// One row of the table, printed as one page. The test runs draw first, then counts operators: each
// name in has must occur at least once, each name in hasNot zero times. An extra name in has that
// the page also uses elsewhere passes unnoticed, so finer points belong in more.
struct Case {
    const char* what;
    std::function<void(HDC)> draw;
    std::vector<std::string> has;   // operators the page must hold
    std::vector<std::string> hasNot; // and must not
    // Looks at attributes that a count cannot show; a null function is skipped.
    std::function<void(const std::vector<const Op*>&)> more;
};

// The operators of each page, from BeginPage to EndPage.
std::vector<std::vector<const Op*>> Pages(const mrltest::xl::Stream& xl) {
    // The inner vectors hold pointers into xl.ops, so the stream must outlive the result and must
    // not be changed while it is in use.
    std::vector<std::vector<const Op*>> pages;
    for (const Op& op : xl.ops) {
        std::string name = op.name();
        // Operators ahead of the first BeginPage are dropped. EndPage does not close the list, so
        // anything between two pages is counted with the earlier one.
        if (name == "BeginPage") pages.emplace_back();
        if (!pages.empty()) pages.back().push_back(&op);
    }
    return pages;
}

// Whether an operator is the one named; LinePath and BezierPath stand for
// their relative forms too, which the writer picks when they are shorter.
bool Is(const Op* op, const std::string& name) {
    std::string own = op->name();
    if (own == name) return true;
    // The match runs one way: asking for LinePath accepts LineRelPath, but asking for LineRelPath
    // accepts only itself.
    return (name == "LinePath" && own == "LineRelPath") || (name == "BezierPath" && own == "BezierRelPath");
}

size_t Count(const std::vector<const Op*>& ops, const std::string& name) {
    size_t n = 0;
    for (const Op* op : ops) n += Is(op, name);
    return n;
}

// Returns null when the page has no such operator, so callers assert on the result before reading
// its attributes.
const Op* First(const std::vector<const Op*>& ops, const std::string& name) {
    for (const Op* op : ops)
        if (Is(op, name)) return op;
    return nullptr;
}

void Select(HDC hdc, HGDIOBJ pen, HGDIOBJ brush) {
    SelectObject(hdc, pen);
    SelectObject(hdc, brush);
}

// A horizontal line drawn with `pen`, whose page must set the dashes.
Case DashedLine(const char* what, HGDIOBJ pen, std::vector<double> dashes) {
    // Both functions run long after this one has returned, so pen and dashes are captured by
    // value. The dash lengths must match exactly, in number and order.
    return Case{what,
                [pen](HDC h) {
                    SelectObject(h, pen);
                    MoveToEx(h, 300, 300, nullptr);
                    LineTo(h, 1500, 300);
                },
                {"SetLineDash"},
                {},
                [dashes](const std::vector<const Op*>& ops) {
                    const Op* dash = First(ops, "SetLineDash");
                    ASSERT_NE(dash, nullptr);
                    EXPECT_EQ(dash->get("LineDashStyle").items, dashes);
                }};
}

class GdiDrawJobTest : public rendertest::PdevTest {
protected:
    void TearDown() override {
        // Checked before the base class tears down, when the test body has already deleted its
        // device context and its pens and brushes.
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        PdevTest::TearDown();
    }
};

// Prints the whole table as a single job and reads it back only after EndDoc, so page i of the
// stream belongs to cases[i]. Adding a row adds a page, and the expected page count follows from
// the table's size.
TEST_F(GdiDrawJobTest, EachDrawingCallReachesTheStream) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    // Collects each created pen and brush, so that one loop can delete them once the device
    // context is gone.
    std::vector<HGDIOBJ> made;
    auto keep = [&](HGDIOBJ o) {
        made.push_back(o);
        return o;
    };
    // In device units the dash pattern 6, 2 times 24 gives 144 and 48; the dotted pen's 48 and 48
    // are 2 and 2 times 24.
    HGDIOBJ dashed = keep(CreatePen(PS_DASH, 0, RGB(0, 0, 0)));
    HGDIOBJ dotted = keep(CreatePen(PS_DOT, 0, RGB(0, 0, 0)));
    LOGBRUSH black = {BS_SOLID, RGB(0, 0, 0), 0};
    HGDIOBJ alternate = keep(ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr));
    // The square cap and bevel join are there to be read back: both arrive in the stream as style
    // 2.
    HGDIOBJ wide = keep(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 30, &black, 0, nullptr));
    HGDIOBJ grey = keep(CreateSolidBrush(RGB(128, 128, 128)));
    const POINT zigzag[] = {{300, 300}, {600, 900}, {900, 300}, {1200, 900}};
    const POINT triangle[] = {{300, 300}, {1500, 300}, {900, 1200}};
    const POINT two[] = {{300, 300}, {900, 300}, {600, 900}, {1200, 300}, {1800, 300}, {1500, 900}};
    // Splits the six points above into two triangles; the counts must add up to the number of
    // points.
    const INT twoCounts[] = {3, 3};
    // Several rows capture the pens, brush and point arrays by reference, so the table can only be
    // used while this function's locals exist.
    const Case cases[] = {
        {"LineTo",
         [](HDC h) {
             MoveToEx(h, 300, 300, nullptr);
             LineTo(h, 1500, 600);
         },
         {"NewPath", "SetCursor", "LinePath", "PaintPath"},
         {"Rectangle", "CloseSubPath"},
         nullptr},
        {"Polyline",
         [&](HDC h) { Polyline(h, zigzag, 4); },
         {"LinePath", "PaintPath"},
         {"BezierPath", "CloseSubPath"},
         [](const std::vector<const Op*>& ops) {
             // Of the four zigzag points the first becomes the cursor position, which leaves three
             // in the line operator.
             const Op* line = First(ops, "LinePath");
             ASSERT_NE(line, nullptr);
             EXPECT_EQ(line->points().size(), 3u) << "three edges after the cursor";
         }},
        {"PolyBezier",
         [](HDC h) {
             const POINT curve[] = {{300, 300}, {600, 0}, {900, 600}, {1200, 300}};
             PolyBezier(h, curve, 4);
         },
         {"PaintPath"},
         {"CloseSubPath"},
         [](const std::vector<const Op*>& ops) {
             // Four points are a start and three control points, that is one curve segment, hence
             // exactly one operator.
             EXPECT_EQ(Count(ops, "BezierPath"), 1u);
         }},
        {"Polygon", [&](HDC h) { Polygon(h, triangle, 3); }, {"CloseSubPath", "PaintPath", "SetFillMode"}, {}, nullptr},
        {"PolyPolygon",
         [&](HDC h) { PolyPolygon(h, two, twoCounts, 2); },
         {"PaintPath"},
         {},
         [](const std::vector<const Op*>& ops) { EXPECT_EQ(Count(ops, "CloseSubPath"), 2u); }},
        {"Rectangle", [](HDC h) { Rectangle(h, 300, 300, 1500, 900); }, {"Rectangle"}, {"PaintPath"}, nullptr},
        {"RoundRect", [](HDC h) { RoundRect(h, 300, 300, 1500, 900, 200, 200); }, {"PaintPath", "CloseSubPath"},
         {"Rectangle"}, nullptr},
        {"Ellipse", [](HDC h) { Ellipse(h, 300, 300, 1500, 900); }, {"Ellipse"}, {"PaintPath"}, nullptr},
        {"Ellipse with a geometric pen",
         [&](HDC h) {
             SelectObject(h, wide);
             Ellipse(h, 300, 300, 1500, 900);
         },
         {"PaintPath", "SetLineCap", "SetLineJoin"},
         {"Ellipse"},
         [](const std::vector<const Op*>& ops) {
             EXPECT_GT(Count(ops, "BezierPath"), 0u) << "a general path";
             const Op* cap = First(ops, "SetLineCap");
             ASSERT_NE(cap, nullptr);
             EXPECT_EQ(cap->get("LineCapStyle").items.at(0), 2) << "square";
             const Op* join = First(ops, "SetLineJoin");
             ASSERT_NE(join, nullptr);
             EXPECT_EQ(join->get("LineJoinStyle").items.at(0), 2) << "bevel";
         }},
        {"Arc", [](HDC h) { Arc(h, 300, 300, 1500, 900, 1500, 600, 300, 600); }, {"PaintPath"}, {"CloseSubPath"},
         nullptr},
        {"Pie", [](HDC h) { Pie(h, 300, 300, 1500, 900, 1500, 600, 900, 300); }, {"PaintPath", "CloseSubPath"}, {},
         nullptr},
        {"Chord", [](HDC h) { Chord(h, 300, 300, 1500, 900, 1500, 600, 300, 600); }, {"PaintPath", "CloseSubPath"},
         {}, nullptr},
        {"StrokePath",
         [](HDC h) {
             BeginPath(h);
             MoveToEx(h, 300, 300, nullptr);
             LineTo(h, 1500, 300);
             LineTo(h, 900, 1200);
             // Adds the third edge back to 300, 300, which is what makes CloseSubPath appear.
             CloseFigure(h);
             EndPath(h);
             StrokePath(h);
         },
         {"PaintPath", "CloseSubPath"},
         {},
         [](const std::vector<const Op*>& ops) {
             // A white brush is selected while this page is drawn, so the null brush must come
             // from the stroke call itself.
             const Op* brush = First(ops, "SetBrushSource");
             ASSERT_NE(brush, nullptr);
             EXPECT_TRUE(brush->has("NullBrush")) << "a stroke fills nothing";
         }},
        {"FillPath",
         [](HDC h) {
             BeginPath(h);
             Ellipse(h, 300, 300, 1500, 900);
             EndPath(h);
             FillPath(h);
         },
         {"PaintPath"},
         {},
         [](const std::vector<const Op*>& ops) {
             // The black pen is still selected here, yet the fill must set a null pen.
             const Op* pen = First(ops, "SetPenSource");
             ASSERT_NE(pen, nullptr);
             EXPECT_TRUE(pen->has("NullPen")) << "a fill strokes nothing";
         }},
        DashedLine("a dashed cosmetic pen at 600 dpi: 6, 2 times 24", dashed, {144, 48}),
        DashedLine("a dotted cosmetic pen", dotted, {48, 48}),
        DashedLine("an alternate pen", alternate, {1, 1}),
        {"SetROP2 on a fill",
         [&](HDC h) {
             // Without a pen the rectangle is fill only, so the raster operation seen belongs to
             // the grey brush.
             SelectObject(h, GetStockObject(NULL_PEN));
             SelectObject(h, grey);
             SetROP2(h, R2_MASKPEN);
             Rectangle(h, 300, 300, 1500, 900);
             // The loop puts back the pen and brush but not the drawing mode, so this row resets
             // it.
             SetROP2(h, R2_COPYPEN);
         },
         {"SetROP", "Rectangle"},
         {},
         [](const std::vector<const Op*>& ops) {
             // Keeps the last SetROP, unlike First, as a page may set the operation more than once
             // before the rectangle's own.
             const Op* rop = nullptr;
             for (const Op* op : ops)
                 if (std::string(op->name()) == "SetROP") rop = op;
             ASSERT_NE(rop, nullptr);
             // With the pattern as 0xF0 and the destination as 0xAA, their AND is 0xA0.
             EXPECT_EQ(rop->get("ROP3").items.at(0), 0xA0) << "mask pen: D and P";
         }},
    };
    HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
    ASSERT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
    DOCINFOW doc = {sizeof(DOCINFOW), u"Drawing calls", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0) << plat_ErrorName(GetLastError());
    for (const Case& c : cases) {
        ASSERT_EQ(StartPage(hdc), 1) << c.what;
        Select(hdc, GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH));
        c.draw(hdc);
        // Takes the row's own pen or brush out of the device context, since GDI does not delete an
        // object that is still selected.
        Select(hdc, GetStockObject(BLACK_PEN), GetStockObject(WHITE_BRUSH));
        ASSERT_EQ(EndPage(hdc), 1) << c.what;
    }
    EXPECT_EQ(EndDoc(hdc), 1);
    EXPECT_TRUE(DeleteDC(hdc));
    for (HGDIOBJ o : made) DeleteObject(o);
    const std::string bytes = LastCapturedJob();
    // pages below points into this job, so it has to stay alive to the end of the checks.
    mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
    ASSERT_TRUE(job.ok) << job.error;
    std::vector<std::vector<const Op*>> pages = Pages(job.xl);
    // Must stop the test on a mismatch, because the loop uses the page index to pick the row.
    ASSERT_EQ(pages.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < pages.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.has) EXPECT_GT(Count(pages[i], name), 0u) << name;
        for (const std::string& name : c.hasNot) EXPECT_EQ(Count(pages[i], name), 0u) << name;
        if (c.more) c.more(pages[i]);
    }
    rendertest::ExpectRenders(bytes, (int)pages.size());
}

} // namespace
