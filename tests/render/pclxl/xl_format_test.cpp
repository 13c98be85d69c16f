// Values the format refuses, each found by rendering the writer's output in an
// independent interpreter: a case per fault through the decoder (which
// checks every value against the format's attribute table), and a whole job
// holding all of them rendered in the interpreter of ../shared/pclxl-
// interpreter (skipped where it is absent).
#include "pxl_interpreter.h"
#include "render_fixture.h"
#include "xl_clip.h"
#include "xl_codes.h"
#include "xl_font.h"
#include "xl_gs.h"
#include "xl_line.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

// Where the device's pen goes and what pen width is in force, following the
// page transform operators, as an interpreter would.
struct Device {
    double ox = 0, oy = 0, scale = 1;
    double x = 0, y = 0;                  // current point, page units
    std::vector<std::pair<double, double>> curveEnds;
    double penWidth = -1;                 // last PenWidth, in the units it was set in
    std::vector<double> strokeWidths;     // pen width x scale at every Rectangle and Ellipse

    void Run(const xl::Stream& s) {
        for (const xl::Op& op : s.ops) {
            std::string n = op.name();
            if (n == "SetPageOrigin") {
                ox += scale * op.get("PageOrigin").x();
                oy += scale * op.get("PageOrigin").y();
            } else if (n == "SetPageScale") {
                scale *= op.get("PageScale").x();
            } else if (n == "SetPenWidth") {
                penWidth = op.get("PenWidth").num();
            } else if (n == "SetCursor") {
                x = ox + scale * op.get("Point").x();
                y = oy + scale * op.get("Point").y();
            } else if (n == "BezierRelPath" || n == "LineRelPath") {
                auto pts = op.points();
                size_t step = n == "BezierRelPath" ? 3 : 1;
                for (size_t i = step - 1; i < pts.size(); i += step) {
                    x += scale * pts[i].first;
                    y += scale * pts[i].second;
                    curveEnds.emplace_back(x, y);
                }
            } else if (n == "BezierPath" || n == "LinePath") {
                auto pts = op.points();
                size_t step = n == "BezierPath" ? 3 : 1;
                for (size_t i = step - 1; i < pts.size(); i += step) {
                    x = ox + scale * pts[i].first;
                    y = oy + scale * pts[i].second;
                    curveEnds.emplace_back(x, y);
                }
            } else if (n == "Rectangle" || n == "Ellipse" || n == "PaintPath") {
                strokeWidths.push_back(penWidth * scale);
            }
        }
    }
};

class XlFormatTest : public WriterTest {
protected:
    // A long Bezier run: one curve so wide that the writer
    // falls back to SetPageScale 2, then `curves` curves of +3 units each.
    std::vector<POINTL> LongRun(int curves) {
        std::vector<POINTL> pts = {{-40000, 0}, {40000, 0}, {3, 0}};
        LONG x = 3;
        for (int i = 0; i < curves; ++i) {
            pts.push_back({x + 1, 1});
            pts.push_back({x + 2, 2});
            pts.push_back({x + 3, 0});
            x += 3;
        }
        return pts;
    }
};

// 1. Relative points under the fallback scale do not drift: the device's pen
// stays within one unit of the path along the whole run, and the writer's
// current point is the device's, so the next relative path starts there.
TEST_F(XlFormatTest, ALongBezierRunUnderTheFallbackScaleDoesNotDrift) {
    std::vector<POINTL> pts = LongRun(1000);
    POINTL current{0, 0};
    ASSERT_EQ(xl_setcursor(pdev(), 0, 0), 0);
    ASSERT_EQ(xl_bezierpath_multi_nt(pdev(), (DWORD)pts.size(), pts.data(), &current), 0);
    xl::Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.count("SetPageScale"), 2u) << "the fallback scale is in force for the run\n" << s.str();
    EXPECT_EQ(s.find("SetPageScale")->get("PageScale").x(), 2);
    Device d;
    d.Run(s);
    ASSERT_EQ(d.curveEnds.size(), pts.size() / 3);
    for (size_t i = 0; i < d.curveEnds.size(); ++i) {
        const POINTL& p = pts[3 * i + 2];
        ASSERT_LE(std::fabs(d.curveEnds[i].first - p.x), 1.0) << "curve " << i;
        ASSERT_LE(std::fabs(d.curveEnds[i].second - p.y), 1.0) << "curve " << i;
    }
    EXPECT_EQ(current.x, (LONG)d.x) << "the writer's current point is where the device's pen is";
    EXPECT_EQ(current.y, (LONG)d.y);

    // The next relative path starts from the device's pen and lands exactly.
    POINTL next{current.x + 10, 5};
    ASSERT_EQ(xl_linepath_multi_nt(pdev(), 1, &next, &current), 0);
    d.Run(TakeOps());
    EXPECT_EQ(d.x, next.x);
    EXPECT_EQ(d.y, next.y);
    EXPECT_EQ(current.x, next.x);
}

// 2. The outline of a box under the fallback scale is as wide on paper as
// the pen: the box is built as a path under the scale and painted after the
// page units are back.
TEST_F(XlFormatTest, TheStrokeWidthAroundAScaledBoxIsThePens) {
    ASSERT_EQ(xl_setpensource_gray(pdev(), 0), 0);
    ASSERT_EQ(xl_setpenwidth(pdev(), 40), 0);
    ASSERT_EQ(xl_rectangle(pdev(), 0, 0, 200000, 100), 0);  // scale 4
    ASSERT_EQ(xl_ellipse(pdev(), -50000, 0, 50000, 10), 0);  // scale 2
    ASSERT_EQ(xl_rectangle(pdev(), 10, 10, 300, 300), 0);    // no fallback
    xl::Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    Device d;
    d.Run(s);
    EXPECT_EQ(d.strokeWidths, (std::vector<double>{40, 40, 40})) << s.str();
    EXPECT_EQ(d.penWidth, 40) << "the pen width is left as it is";
    EXPECT_EQ(pdev()->xlcgs.penWidth, 40);

    // A width that the scale does not divide is kept exactly; a null pen is left alone.
    ASSERT_EQ(xl_setpenwidth(pdev(), 5), 0);
    ASSERT_EQ(xl_rectangle(pdev(), 0, 0, 200000, 100), 0);
    d = Device();
    d.Run(TakeOps());
    ASSERT_EQ(d.strokeWidths.size(), 1u);
    EXPECT_NEAR(d.strokeWidths[0], 5, 2);
    EXPECT_EQ(d.strokeWidths[0], 5) << "painted in page units";
    ASSERT_EQ(xl_setpensource_null(pdev()), 0);
    TakeOps();
    ASSERT_EQ(xl_rectangle(pdev(), 0, 0, 200000, 100), 0);
    EXPECT_EQ(TakeOps().count("SetPenWidth"), 0u);
}

// 3. MiterLength is whole and within uint16 at its edges.
TEST_F(XlFormatTest, MiterLimitsAtTheirEdges) {
    struct Case {
        float limit;
        double written;
    } cases[] = {{10.5f, 11}, {70000.0f, 65535}, {65535.4f, 65535}, {0.49f, 0}, {1.5f, 2}, {-1.0f, 0}};
    for (const Case& c : cases) {
        xl_initcgs(pdev());
        ASSERT_EQ(xl_setmiterlimit_r32(pdev(), c.limit), 0) << c.limit;
        xl::Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << c.limit << ": " << s.error;
        ASSERT_EQ(s.ops.size(), 1u) << c.limit;
        EXPECT_STREQ(s.ops[0].get("MiterLength").type(), "uint16") << c.limit;
        EXPECT_EQ(s.ops[0].get("MiterLength").num(), c.written) << c.limit;
    }
}

// 4. LineDashStyle never holds more than 20 entries, nor none.
TEST_F(XlFormatTest, DashStylesAtTheirEdges) {
    std::vector<WORD> d21(21), d40(40), d25(25), zeros(4, 0);
    for (size_t i = 0; i < d21.size(); ++i) d21[i] = (WORD)(i + 1);
    for (size_t i = 0; i < d40.size(); ++i) d40[i] = i % 2 ? 3 : 5;
    for (size_t i = 0; i < d25.size(); ++i) d25[i] = (WORD)(i % 5 + 1);
    struct Case {
        const char* what;
        const std::vector<WORD>* dashes;
        std::vector<double> written; // empty: a solid line
    } cases[] = {
        {"20 entries", nullptr, {}},
        {"21 entries: the first 20", &d21, std::vector<double>(d21.begin(), d21.begin() + 20)},
        {"40 entries repeating 2: the 2", &d40, {5, 3}},
        {"25 entries repeating 5: the 5", &d25, {1, 2, 3, 4, 5}},
        {"only zeros: solid", &zeros, {}},
    };
    std::vector<WORD> d20(d21.begin(), d21.begin() + 20);
    cases[0].dashes = &d20;
    cases[0].written.assign(d20.begin(), d20.end());
    for (const Case& c : cases) {
        xl_initcgs(pdev());
        ASSERT_EQ(xl_setlinedash_dash(pdev(), (DWORD)c.dashes->size(), c.dashes->data(), 0), 0) << c.what;
        xl::Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << c.what << ": " << s.error;
        ASSERT_EQ(s.ops.size(), 1u) << c.what;
        if (c.written.empty()) {
            EXPECT_TRUE(s.ops[0].has("SolidLine")) << c.what << ": " << s.str();
        } else {
            EXPECT_EQ(s.ops[0].get("LineDashStyle").items, c.written) << c.what;
        }
        // Cached as written: the same style again writes nothing.
        ASSERT_EQ(xl_setlinedash_dash(pdev(), (DWORD)c.dashes->size(), c.dashes->data(), 0), 0);
        EXPECT_EQ(Take(), "") << c.what;
    }
    xl_initcgs(pdev());
    ASSERT_EQ(xl_setlinedash_dash(pdev(), 0, nullptr, 0), 0);
    EXPECT_EQ(TakeNames(), Names({"SetLineDash"}));
}

// 5. A negative dash offset and a negative character angle are sint16.
TEST_F(XlFormatTest, NegativeOffsetsAndAnglesAreSigned) {
    const WORD dash[2] = {5, 3};
    struct Offset {
        SHORT offset;
        const char* shown; // empty: no DashOffset
    } offsets[] = {{-100, "sint16(-100)"}, {-32768, "sint16(-32768)"}, {100, "uint16(100)"}, {32767, "uint16(32767)"},
                   {0, ""}};
    for (const Offset& o : offsets) {
        xl_initcgs(pdev());
        ASSERT_EQ(xl_setlinedash_dash(pdev(), 2, dash, o.offset), 0);
        xl::Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << o.offset << ": " << s.error;
        if (*o.shown)
            EXPECT_EQ(s.ops.at(0).get("DashOffset").str(), o.shown);
        else
            EXPECT_FALSE(s.ops.at(0).has("DashOffset"));
    }
    struct Angle {
        SHORT angle;
        const char* shown;
    } angles[] = {{-90, "sint16(-90)"},  {-360, "sint16(-360)"}, {360, "uint16(360)"}, {0, "uint16(0)"},
                  {450, "uint16(90)"},   {-450, "sint16(-90)"},  {-720, "sint16(-360)"}};
    for (const Angle& a : angles) {
        xl_initfontcgs(pdev());
        ASSERT_EQ(xl_SetCharAngle(pdev(), a.angle), 0);
        xl::Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << a.angle << ": " << s.error;
        EXPECT_EQ(s.ops.at(0).get("CharAngle").str(), a.shown) << a.angle;
    }
}

// 6. Page scales the format refuses are refused before anything is written.
TEST_F(XlFormatTest, PageScalesTheFormatRefuses) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float refused[][2] = {{nan, 1}, {1, nan}, {inf, 1}, {1, -inf}, {-1, 1}, {1, -0.5f}, {32767.5f, 1},
                                {40000, 40000}};
    ASSERT_EQ(xl_setcliprectangle(pdev(), 0, 0, 0, 10, 10), 0);
    TakeOps();
    for (const auto& sc : refused) {
        EXPECT_EQ(xl_setpagescale(pdev(), sc[0], sc[1]), -1) << sc[0] << ", " << sc[1];
        EXPECT_EQ(Take(), "") << sc[0] << ", " << sc[1];
        EXPECT_EQ(pdev()->xlcgs.clipState, XLCGS_CLIP_RECTANGLE) << "nothing was sent, the clip is still known";
    }
    trvxform huge = {40000, 0, 0, 40000, 0, 0};
    EXPECT_EQ(xl_setcoordinate(pdev(), &huge), -1);
    EXPECT_EQ(Take(), "") << "the page transform is refused whole";
    for (float ok : {0.0f, 0.5f, 32767.0f}) {
        EXPECT_EQ(xl_setpagescale(pdev(), ok, ok), 0) << ok;
        xl::Stream s = TakeOps();
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.count("SetPageScale"), 1u);
    }
    // The fallback of a box over the whole 32-bit range needs 65,537: sent in
    // steps the format takes.
    ASSERT_EQ(xl_rectangle(pdev(), INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0);
    xl::Stream s = TakeOps();
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<const xl::Op*> scales = s.findAll("SetPageScale");
    ASSERT_GE(scales.size(), 3u) << s.str();
    double product = 1;
    for (size_t i = 0; i + 1 < scales.size(); ++i) product *= scales[i]->get("PageScale").x();
    EXPECT_EQ(product, 65537) << "the steps multiply to the factor exactly";
}

// 7. No empty stream: ReadStream of no data is refused before it is written.
TEST_F(XlFormatTest, NoEmptyStream) {
    EXPECT_EQ(xl_readstream(pdev(), 0), -1);
    EXPECT_EQ(Take(), "");
    ASSERT_EQ(xl_readstream(pdev(), 1), 0);
    ASSERT_EQ(xl_embeddeddata(pdev(), 1, "x"), 0);
    xl::Stream s = TakeOps();
    EXPECT_TRUE(s.ok) << s.error;
}

// Every fault's case in one whole job, read back by the decoder and drawn by
// the independent interpreter: a printer takes the page.
TEST_F(XlFormatTest, AWholeJobOfEveryCaseIsDrawn) {
    const char header[] = ") HP-PCL XL;2;1;format cases\n";
    const char streamHeader[] = ") HP-PCL XL;2;1\n";
    std::vector<POINTL> run = LongRun(1000);
    std::vector<WORD> d21(21, 7);
    for (size_t i = 0; i < d21.size(); ++i) d21[i] = (WORD)(5 + i);
    const WORD dash[2] = {30, 20};
    // A form stream holding one box (its own header line first), executed on the page.
    ASSERT_EQ(xl_rectangle(pdev(), 100, 100, 200, 200), 0);
    const std::string form = std::string(streamHeader) + Take();
    ASSERT_EQ(xlputbulkdata(pdev(), sizeof header - 1, header), 0);
    ASSERT_EQ(xl_beginsession(pdev(), 600, 600, 0, 3), 0);
    ASSERT_EQ(xl_opendatasource(pdev(), 0, 0), 0);
    ASSERT_EQ(xl_beginstream(pdev(), "F"), 0);
    ASSERT_EQ(xl_readstream(pdev(), (DWORD)form.size()), 0);
    ASSERT_EQ(xl_embeddeddata(pdev(), (DWORD)form.size(), form.data()), 0);
    ASSERT_EQ(xl_tag(pdev(), XLO_EndStream), 0);
    ASSERT_EQ(xl_beginpage(pdev(), 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT),
              0);
    xl_initcgs(pdev());
    ASSERT_EQ(xl_setcolorspace_simple(pdev(), 1), 0);
    ASSERT_EQ(xl_setbrushsource_null(pdev()), 0);
    ASSERT_EQ(xl_setpensource_gray(pdev(), 0), 0);
    ASSERT_EQ(xl_setmiterlimit_r32(pdev(), 10.5f), 0);
    ASSERT_EQ(xl_setpenwidth(pdev(), 40), 0);
    ASSERT_EQ(xl_rectangle(pdev(), 0, 0, 200000, 100), 0);
    ASSERT_EQ(xl_ellipse(pdev(), -50000, 0, 50000, 10), 0);
    ASSERT_EQ(xl_setpenwidth(pdev(), 2), 0);
    ASSERT_EQ(xl_setlinedash_dash(pdev(), (DWORD)d21.size(), d21.data(), 0), 0);
    ASSERT_EQ(xl_setlinedash_dash(pdev(), 2, dash, -100), 0);
    POINTL current{0, 300};
    ASSERT_EQ(xl_newpath(pdev()), 0);
    ASSERT_EQ(xl_setcursor(pdev(), 0, 300), 0);
    for (POINTL& p : run) p.y += 300;
    ASSERT_EQ(xl_bezierpath_multi_nt(pdev(), (DWORD)run.size(), run.data(), &current), 0);
    ASSERT_EQ(xl_paintpath(pdev()), 0);
    ASSERT_EQ(xl_SetCharAngle(pdev(), -90), 0);
    ASSERT_EQ(xl_execstream(pdev(), "F"), 0);
    ASSERT_EQ(xl_endpage(pdev(), 1), 0);
    ASSERT_EQ(xl_closedatasource(pdev()), 0);
    ASSERT_EQ(xl_endsession(pdev()), 0);
    std::string job = Take();

    xl::Stream s = xl::DecodeStream(job);
    ASSERT_TRUE(s.ok) << s.error;

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    pxl::Result r = pxl::Check(job);
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.pages, 1) << r.output;
}

// What reaches the paper: a box on the page and the same box under the
// fallback scale are outlined equally wide and where their coordinates say,
// and a dash style of more than 20 entries still draws dashes, as finely
// around a scaled box as along a line on the page. 40,000 units
// an inch drawn at 100 dpi: 400 units a pixel.
TEST_F(XlFormatTest, TheDrawnPageShowsThePensWidthWhereThePathsSay) {
    const char header[] = ") HP-PCL XL;2;1;pixels\n";
    ASSERT_EQ(xlputbulkdata(pdev(), sizeof header - 1, header), 0);
    ASSERT_EQ(xl_beginsession(pdev(), 40000, 40000, 0, 3), 0);
    ASSERT_EQ(xl_opendatasource(pdev(), 0, 0), 0);
    ASSERT_EQ(xl_beginpage(pdev(), 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT),
              0);
    xl_initcgs(pdev());
    ASSERT_EQ(xl_setcolorspace_simple(pdev(), 1), 0);
    ASSERT_EQ(xl_setbrushsource_null(pdev()), 0);
    ASSERT_EQ(xl_setpensource_gray(pdev(), 0), 0);
    ASSERT_EQ(xl_setpenwidth(pdev(), 4000), 0);                   // 10 pixels
    ASSERT_EQ(xl_rectangle(pdev(), 40000, 40000, 60000, 60000), 0);   // x and y 100-150 px
    ASSERT_EQ(xl_rectangle(pdev(), 120000, 40000, 200000, 60000), 0); // x 300-500: wider than 16 bits
    std::vector<WORD> dashes(24, 4000);                          // 10 pixels on, 10 off
    ASSERT_EQ(xl_setlinedash_dash(pdev(), (DWORD)dashes.size(), dashes.data(), 0), 0);
    ASSERT_EQ(xl_newpath(pdev()), 0);
    ASSERT_EQ(xl_setcursor(pdev(), 8000, 20000), 0);             // x 20, y 50 px
    ASSERT_EQ(xl_linepath_single(pdev(), 60000, 20000), 0);
    ASSERT_EQ(xl_paintpath(pdev()), 0);
    ASSERT_EQ(xl_rectangle(pdev(), 120000, 80000, 200000, 100000), 0); // dashed, x 300-500, y 200-250 px
    ASSERT_EQ(xl_endpage(pdev(), 1), 0);
    ASSERT_EQ(xl_closedatasource(pdev()), 0);
    ASSERT_EQ(xl_endsession(pdev()), 0);
    std::string job = Take();
    xl::Stream s = xl::DecodeStream(job);
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_GT(s.count("SetPageScale"), 0u) << "the second box takes the fallback scale";

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    pxl::Result r = pxl::Check(job, 100);
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(r.pages, 1) << r.output;
    const pxl::Page& page = r.drawn[0];

    // The dark run across a box's left edge, on the row through its middle.
    struct Run {
        int first = -1, width = 0;
    };
    auto EdgeRun = [&](int from, int to, int y) {
        Run run;
        for (int x = from; x < to; ++x) {
            if (!page.Dark(x, y)) continue;
            if (run.first < 0) run.first = x;
            ++run.width;
        }
        return run;
    };
    Run plain = EdgeRun(60, 125, 125), scaled = EdgeRun(260, 350, 125);
    EXPECT_NEAR(plain.first, 95, 1) << "the outline is centred on the path";
    EXPECT_NEAR(plain.width, 10, 1);
    EXPECT_NEAR(scaled.first, 295, 1) << "the scaled box lies where its coordinates say";
    EXPECT_NEAR(scaled.width, plain.width, 1) << "the fallback scale leaves the outline's width alone";
    EXPECT_FALSE(page.Dark(125, 125)) << "the boxes are not filled";

    // The dashed line: dark and light in turns of about 10 pixels.
    int turns = 0;
    for (int x = 25; x < 145; ++x) turns += page.Dark(x, 50) != page.Dark(x + 1, 50);
    EXPECT_NEAR(turns, 12, 2) << "a dash every 20 pixels along 120";
    // The dashed box under the fallback scale: its top edge dashed as finely.
    turns = 0;
    for (int x = 310; x < 490; ++x) turns += page.Dark(x, 200) != page.Dark(x + 1, 200);
    EXPECT_NEAR(turns, 18, 2) << "a dash every 20 pixels along 180, as on the page";
}

} // namespace
