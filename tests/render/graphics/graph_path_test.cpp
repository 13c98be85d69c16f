// The path calls: which shape a path is drawn as, rectangle fills cut to
// their clip, line attributes and styles at the job's resolution, geometric
// lines under their transform, coordinates outside 16 bits, the state cache
// over a page of calls, refusals, and a page drawn by the interpreter.
#include "path_fixture.h"

#include "driver/driver_fixture.h"
#include "pjl_reader.h"
#include "pxl_interpreter.h"
#include "xl_gs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace pathtest;
using mrltest::xl::Op;
using mrltest::xl::Stream;

namespace {

using Names = std::vector<std::string>;

// The device's caches live as long as the test, so calls made one after the other show what each
// leaves out because an earlier call sent it. Tests that walk a table of unrelated rows call
// FreshPage first, which makes a row's expected output independent of the rows before it.
class PathCallTest : public PathTest {
protected:
    // Every cache as at the start of a page: what a call sends is all it needs.
    void FreshPage() {
        // The graphics state and the clip are cached apart, so both have to be reset; with one
        // left over, a row would miss the operators an earlier row had sent. Take then drops
        // whatever is already written, so that the next take starts with the call under test.
        xl_initcgs(pdev_);
        Graph_vInitClipCgs(pdev_);
        Take();
    }
};

// A path given as its figures, and how a call of a mode draws it.
enum class Call { Fill, Stroke, StrokeAndFill };

// Compares whole strings, arguments included: asking for "Rectangle" does not find
// "Rectangle(60,60,150,80)".
bool Has(const Names& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The values of an operator's attribute, or none.
std::vector<double> Values(const Op* op, const char* attr) {
    // An operator that was not found and one without the attribute both give an empty list. A
    // comparison with expected numbers then fails with a readable message instead of reading
    // through null, and LineStyles can use an empty list to ask that no DashOffset was sent.
    if (!op || !op->has(attr)) return {};
    return op->get(attr).items;
}

// ---------------------------------------------------------------- shapes
// A rectangle fill inside its clip needs no clip; one reaching out of it is
// cut to the clip instead; one outside it draws nothing.
TEST_F(PathCallTest, RectangleFillsAgainstARectangleClip) {
    // One clip and one device serve the whole test, without a fresh page between the rows. The
    // order of the rows therefore matters: the page clip and the null pen appear in the first row
    // and are missing from the later ones because the device still holds them.
    Clip clip = RectClip(0, 0, 100, 100);
    struct Case {
        const char* what;
        RECTL rect;
        Names sent;
    } cases[] = {
        {"inside: the page clip, no clip rectangle", {10, 10, 50, 50}, {"SetClipToPage", "NullPen", "Rectangle(10,10,50,50)"}},
        {"the same again: the rectangle alone", {10, 10, 50, 50}, {"Rectangle(10,10,50,50)"}},
        {"reaching out: cut to the clip", {60, 60, 150, 80}, {"Rectangle(60,60,100,80)"}},
        {"reaching out at the top left", {-20, -5, 30, 40}, {"Rectangle(0,0,30,40)"}},
        {"wholly outside: nothing drawn", {200, 200, 300, 300}, {}},
    };
    // The expected boxes are the intersection with (0,0,100,100): {60,60,150,80} loses its right
    // part and becomes 60,60,100,80, and {-20,-5,30,40} starts at 0,0. The last row has no
    // intersection, yet the call must still return success.
    for (const Case& c : cases) {
        Path path = RectPath(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ASSERT_TRUE(Fill(path.get(), clip.get())) << c.what;
        EXPECT_EQ(TakeShapes(), c.sent) << c.what;
    }
    // A stroke is never cut: the device clips it.
    Path out = RectPath(60, 60, 150, 80);
    // The fills above left the page clip in force, so the clip rectangle goes out here without a
    // SetClipToPage before it. The box keeps its right edge of 150, past the clip's 100.
    ASSERT_TRUE(Stroke(out.get(), Cosmetic(), clip.get()));
    EXPECT_EQ(TakeShapes(), (Names{"SetClipRectangle(0,0,100,100)", "NullBrush", "Rectangle(60,60,150,80)"}));
    // Nor is a fill reaching out of a region.
    Clip region = ComplexClip({{0, 0, 100, 100}, {200, 0, 300, 100}});
    // The rectangle's right edge, 150, lies in the gap between the region's two parts (100 to
    // 200). It must go out whole and leave the cutting to the region set as device clip. Just
    // these two entries are looked for, not the full sequence.
    ASSERT_TRUE(Fill(out.get(), region.get()));
    Names sent = TakeShapes();
    EXPECT_TRUE(Has(sent, "SetClipReplace"));
    EXPECT_TRUE(Has(sent, "Rectangle(60,60,150,80)"));
}

// Draws a row on a fresh page and looks through what was sent for the three operators that can end
// a drawing. Near misses of a rectangle or ellipse, such as an open figure, another first edge or
// a styled pen, have to fall back to PaintPath.
TEST_F(PathCallTest, EachPathIsDrawnAsItsShape) {
    Xform scaled = MakeXform(2, 0, 0, 2, 0, 0);
    // The rows copy this record but share its pointer to the local style array, so the array has
    // to stay alive until the loop is done.
    LINEATTRS styled = Cosmetic();
    FLOAT_LONG style[2];
    style[0].l = style[1].l = 2;
    styled.fl = LA_STYLED;
    styled.cstyle = 2;
    styled.pstyle = style;
    // The same four corners as the plain rectangle, with nothing but the closing left out. One
    // row's lambda captures it by reference, so it must not change before the loop runs.
    Figure open = RectFigure(10, 10, 60, 40);
    open.closed = false;
    struct Case {
        const char* what;
        // A row holds a maker and not a path, so a path is created inside its own turn of the loop
        // and released at the end of it.
        std::function<Path()> make;
        Call call;
        LINEATTRS la;
        // A row with a geometric pen and null here leaves the transform to the fixture's Stroke.
        // The driver's entry itself refuses a geometric pen without one, as the Refusals test
        // shows.
        XFORMOBJ* xform;
        const char* drawnAs;
    } cases[] = {
        {"a rectangle fill", [] { return RectPath(10, 10, 60, 40); }, Call::Fill, {}, nullptr, "Rectangle"},
        {"a rectangle whose first edge is vertical", [] { return RectPath(10, 10, 60, 40, true); }, Call::Fill, {},
         nullptr, "PaintPath"},
        {"two rectangles", [] { return MakePath({RectFigure(10, 10, 60, 40), RectFigure(70, 10, 90, 40)}); },
         Call::Fill, {}, nullptr, "PaintPath"},
        {"a rectangle left open", [&] { return MakePath({open}); }, Call::Fill, {}, nullptr, "PaintPath"},
        {"an ellipse fill", [] { return EllipsePath(10, 20, 110, 70); }, Call::Fill, {}, nullptr, "Ellipse"},
        {"an ellipse with a cosmetic pen", [] { return EllipsePath(10, 20, 110, 70); }, Call::Stroke, Cosmetic(),
         nullptr, "Ellipse"},
        {"an ellipse with a geometric pen", [] { return EllipsePath(10, 20, 110, 70); }, Call::Stroke, Geometric(3),
         nullptr, "PaintPath"},
        {"an ellipse with a styled pen", [] { return EllipsePath(10, 20, 110, 70); }, Call::Stroke, styled, nullptr,
         "PaintPath"},
        {"an ellipse filled and stroked", [] { return EllipsePath(10, 20, 110, 70); }, Call::StrokeAndFill,
         Cosmetic(), nullptr, "Ellipse"},
        {"a rectangle with a cosmetic pen", [] { return RectPath(10, 10, 60, 40); }, Call::Stroke, Cosmetic(),
         nullptr, "Rectangle"},
        {"a rectangle with a geometric pen, no transform", [] { return RectPath(10, 10, 60, 40); }, Call::Stroke,
         Geometric(3), nullptr, "Rectangle"},
        {"a rectangle with a geometric pen, scaled", [] { return RectPath(10, 10, 60, 40); }, Call::Stroke,
         Geometric(3), scaled.get(), "PaintPath"},
        {"a rectangle with a styled pen", [] { return RectPath(10, 10, 60, 40); }, Call::Stroke, styled, nullptr,
         "PaintPath"},
    };
    for (const Case& c : cases) {
        FreshPage();
        Path path = c.make();
        BOOL ok = c.call == Call::Fill     ? Fill(path.get())
                  : c.call == Call::Stroke ? Stroke(path.get(), c.la, nullptr, c.xform)
                                           : StrokeAndFill(path.get(), c.la, nullptr, c.xform);
        ASSERT_TRUE(ok) << c.what;
        Names sent = TakeShapes();
        // Counting is needed beside the name check: if none of the three operators went out, the
        // comparison in the loop would not run at all and the row would pass unnoticed. A shape
        // drawn twice fails the count as well.
        int drawn = 0;
        // Shapes are matched by prefix because the strings carry their arguments, as in
        // "Rectangle(10,10,60,40)".
        for (const std::string& s : sent)
            for (const char* shape : {"Rectangle", "Ellipse", "PaintPath"})
                if (s.compare(0, strlen(shape), shape) == 0) {
                    ++drawn;
                    EXPECT_STREQ(shape, c.drawnAs) << c.what;
                }
        EXPECT_EQ(drawn, 1) << c.what;
    }
}

// An ellipse goes out in its bounding box; the pen and brush of each mode.
TEST_F(PathCallTest, EllipsesAndTheDrawModes) {
    // The three calls share one device state on purpose. The fill sends the page clip and a null
    // pen, the stroke after it needs a null brush and no clip, and the last call has to undo just
    // the null brush.
    Path ellipse = EllipsePath(10, 20, 110, 70);
    ASSERT_TRUE(Fill(ellipse.get()));
    EXPECT_EQ(TakeShapes(), (Names{"SetClipToPage", "NullPen", "Ellipse(10,20,110,70)"}));
    ASSERT_TRUE(Stroke(ellipse.get(), Cosmetic()));
    EXPECT_EQ(TakeShapes(), (Names{"NullBrush", "Ellipse(10,20,110,70)"}));
    ASSERT_TRUE(StrokeAndFill(ellipse.get(), Cosmetic()));
    // The decoded stream is kept in a variable because taking the output empties it, and both the
    // shapes and the operator counts are needed from the same call.
    Stream both = TakeOps();
    EXPECT_EQ(Shapes(both), (Names{"Ellipse(10,20,110,70)"}));
    EXPECT_EQ(both.count("SetPenSource"), 0u) << "the stroke's pen is in force";
    EXPECT_EQ(both.count("SetBrushSource"), 1u) << "the brush's colour back after the stroke's null brush";
}

// A general path: its sub-paths from their start points, closed where the
// figure is closed, Beziers as Beziers.
TEST_F(PathCallTest, GeneralPaths) {
    Figure line;
    line.points = {{Fx(10), Fx(10)}, {Fx(50), Fx(10)}, {Fx(50), Fx(30)}};
    line.closed = false;
    Figure curve;
    curve.bezier = true;
    curve.points = {{Fx(100), Fx(100)}, {Fx(110), Fx(80)}, {Fx(130), Fx(80)}, {Fx(140), Fx(100)}};
    curve.closed = false;
    // Three figures with different endings: an open line, an open curve and a closed rectangle.
    // Exactly one CloseSubPath is expected, after the third, and each figure starts again with its
    // own SetCursor.
    Path path = MakePath({line, curve, RectFigure(10, 60, 40, 90, true)});
    ASSERT_TRUE(Stroke(path.get(), Geometric(2)));
    // The order is part of the check: the path is written first, and the null brush of the stroke
    // follows it directly before PaintPath.
    EXPECT_EQ(TakeShapes(), (Names{"SetClipToPage", "NewPath", "SetCursor(10,10)", "LineRelPath", "SetCursor(100,100)",
                                   "BezierRelPath", "SetCursor(10,60)", "LineRelPath", "CloseSubPath", "NullBrush",
                                   "PaintPath"}));
    // Points of 28.4 between pixels go to the pixel at or before them.
    Figure tiny;
    // In sixteenths of a pixel, -1 lies just left of pixel 0 and goes to -1, while -17 is one
    // pixel and a sixteenth before 0 and goes to -2. Cutting towards zero would give 0 and -1
    // instead, so negative coordinates are what tells the two roundings apart.
    tiny.points = {{-1, -17}, {31, 15}};
    tiny.closed = false;
    Path fine = MakePath({tiny});
    ASSERT_TRUE(Stroke(fine.get(), Geometric(2)));
    Stream s = TakeOps();
    ASSERT_NE(s.find("SetCursor"), nullptr);
    EXPECT_EQ(Values(s.find("SetCursor"), "Point"), (std::vector<double>{-1, -2}));
}

// A stroked rectangle of no size goes out with round joins.
TEST_F(PathCallTest, ARectangleOfNoSizeIsStrokedWithRoundJoins) {
    // All four corners coincide, yet the path is still recognised as a rectangle and not sent as a
    // general path. One unit of growth turns 160 sixteenths into 161, which is still pixel 10,
    // hence the box 10,10,10,10.
    Path dot = MakePath({Figure{{{Fx(10), Fx(10)}, {Fx(10), Fx(10)}, {Fx(10), Fx(10)}, {Fx(10), Fx(10)}}}});
    LINEATTRS la = Geometric(4, JOIN_MITER);
    // Calls the driver's entry directly instead of through the fixture's Stroke, so that the
    // record handed over is this very variable and can be looked at afterwards.
    ASSERT_TRUE(Graph_DrvStrokePath(&surface_, dot.get(), nullptr, identity_.get(), &black_, nullptr, &la, mix_, &kJob));
    Stream s = TakeOps();
    EXPECT_EQ(Values(s.find("SetLineJoin"), "LineJoinStyle"), (std::vector<double>{1})) << s.str();
    EXPECT_EQ(Shapes(s).back(), "Rectangle(10,10,10,10)") << "grown by one 28.4 unit, still within the pixel";
    EXPECT_EQ(la.iJoin, (ULONG)JOIN_MITER) << "the engine's record keeps its join";
    // A rectangle with a size keeps the miter.
    Path rect = RectPath(10, 10, 40, 40);
    // The state of the dot's stroke is still cached here. A round join left in the cache by
    // mistake, or the round join applied to rectangles in general, would show as a missing or
    // wrong SetLineJoin.
    ASSERT_TRUE(Stroke(rect.get(), Geometric(4, JOIN_MITER)));
    EXPECT_EQ(Values(TakeOps().find("SetLineJoin"), "LineJoinStyle"), (std::vector<double>{0}));
}

// ---------------------------------------------------------------- line attributes
TEST_F(PathCallTest, GeometricLineAttributes) {
    // The first four fields after the text are the engine's values, the last four what the stream
    // has to hold. Widths and limits go out as whole numbers: a width of 2.9 becomes 2, 0.4
    // becomes 0, and 1e9 stops at 65535, the largest 16-bit value.
    struct Case {
        const char* what;
        ULONG join, cap;
        FLOAT miter, width;
        double lineJoin, lineCap, miterLength, penWidth;
    } cases[] = {
        {"round join, round cap", JOIN_ROUND, ENDCAP_ROUND, 10.0f, 2.9f, 1, 1, 10, 2},
        {"bevel join, square cap", JOIN_BEVEL, ENDCAP_SQUARE, 4.0f, 5.0f, 2, 2, 4, 5},
        {"miter join, flat cap; a limit of 0.5 goes out as 1", JOIN_MITER, ENDCAP_BUTT, 0.5f, 1.0f, 0, 0, 1, 1},
        {"a join the engine does not have is round; no limit is 1", 7, ENDCAP_BUTT, NAN, 0.4f, 1, 0, 1, 0},
        {"a width past the format's is its largest", JOIN_MITER, ENDCAP_BUTT, 3.0f, 1e9f, 0, 0, 3, 65535},
    };
    Figure line;
    line.points = {{Fx(10), Fx(10)}, {Fx(90), Fx(10)}, {Fx(90), Fx(50)}};
    line.closed = false;
    Path path = MakePath({line});
    for (const Case& c : cases) {
        FreshPage();
        // The record is a named local passed straight to the entry, because the check at the end
        // of the loop reads back what the driver wrote into its miter limit.
        LINEATTRS la = Geometric(c.width, c.join, c.cap, c.miter);
        ASSERT_TRUE(Graph_DrvStrokePath(&surface_, path.get(), nullptr, identity_.get(), &black_, nullptr, &la, mix_,
                                        &kJob))
            << c.what;
        Stream s = TakeOps();
        EXPECT_EQ(Values(s.find("SetLineJoin"), "LineJoinStyle"), std::vector<double>{c.lineJoin}) << c.what;
        EXPECT_EQ(Values(s.find("SetLineCap"), "LineCapStyle"), std::vector<double>{c.lineCap}) << c.what;
        EXPECT_EQ(Values(s.find("SetMiterLimit"), "MiterLength"), std::vector<double>{c.miterLength}) << c.what;
        EXPECT_EQ(Values(s.find("SetPenWidth"), "PenWidth"), std::vector<double>{c.penWidth}) << c.what;
        // After a fresh page the dash state is unknown to the cache, so even a plain line has to
        // say once that it is solid.
        EXPECT_EQ(s.count("SetLineDash"), 1u) << c.what << ": a solid line";
        EXPECT_TRUE(s.find("SetLineDash")->has("SolidLine")) << c.what;
        // Written as a negation so that NaN is included: a comparison with NaN is false, so
        // testing for less than 1 would pass over the row that has no usable limit.
        if (!(c.miter >= 1.0f)) {
            EXPECT_EQ(la.eMiterLimit, 1.0f) << c.what << ": raised in the engine's record too";
        }
    }
    // A cosmetic pen sets its width only.
    FreshPage();
    // The page is fresh, so a join, cap or miter limit missing from the stream was not merely held
    // back by the cache; the cosmetic stroke did not ask for it.
    ASSERT_TRUE(Stroke(path.get(), Cosmetic()));
    Stream s = TakeOps();
    EXPECT_EQ(Values(s.find("SetPenWidth"), "PenWidth"), std::vector<double>{1});
    EXPECT_EQ(s.count("SetLineJoin") + s.count("SetLineCap") + s.count("SetMiterLimit"), 0u);
}

// Cosmetic style units are 48 / 1200 inch at the job's resolution; the
// style state and the start gap move the dash's start.
TEST_F(PathCallTest, LineStyles) {
    // A cosmetic unit is 48/1200 inch, which is 24 pixels at 600 dpi, so {3, 1} becomes {72, 24}.
    // With a start gap the last entry moves to the front and the offset skips it: {3, 1, 2, 2}
    // with state 1 gives {48, 72, 24, 48} and an offset of 48 + 24 = 72.
    struct Case {
        const char* what;
        int dpi;
        FLONG flags;
        std::vector<LONG> style;   // cosmetic entries
        std::vector<FLOAT> real;   // geometric entries (LA_GEOMETRIC in flags)
        // Counted in the units of the entries, before scaling. State 2001 is 48024 pixels, and
        // less 500 whole patterns of 96 that leaves 24. For {3, 1, 1} state 10 is 240 pixels, two
        // runs of 120, so no offset remains.
        double state;
        std::vector<double> dash;  // LineDashStyle; empty: solid
        // Zero is a demand too: the row then fails if a DashOffset attribute is present at all.
        double offset;             // DashOffset; 0: none
    } cases[] = {
        {"300 dpi: times 12", 300, LA_STYLED, {3, 1}, {}, 0, {36, 12}, 0},
        {"600 dpi: times 24", 600, LA_STYLED, {3, 1}, {}, 0, {72, 24}, 0},
        {"1200 dpi: times 48", 1200, LA_STYLED, {3, 1}, {}, 0, {144, 48}, 0},
        {"the style state is the offset", 600, LA_STYLED, {3, 1}, {}, 2, {72, 24}, 48},
        {"the start gap leads with the last entry, past it", 600, LA_STYLED | LA_STARTGAP, {3, 1}, {}, 0,
         {24, 72}, 24},
        {"start gap and state", 600, LA_STYLED | LA_STARTGAP, {3, 1, 2, 2}, {}, 1, {48, 72, 24, 48}, 72},
        {"an offset past 16 bits is taken within the style", 600, LA_STYLED, {3, 1}, {}, 2001, {72, 24}, 24},
        {"an odd style repeats twice over", 600, LA_STYLED, {3, 1, 1}, {}, 10, {72, 24, 24}, 0},
        {"the alternate style: every other pixel", 600, LA_ALTERNATE, {}, {}, 0, {1, 1}, 0},
        {"no style: solid", 600, 0, {}, {}, 0, {}, 0},
        {"an entry past 16 bits is the largest", 1200, LA_STYLED, {5000, 1}, {}, 0, {65535, 48}, 0},
        {"geometric entries are the application's units", 600, LA_GEOMETRIC, {}, {2.5f, 1.5f}, 0, {2, 1}, 0},
        {"geometric with start gap and state", 600, LA_GEOMETRIC | LA_STARTGAP, {}, {4.0f, 2.0f}, 1.0, {2, 4}, 3},
    };
    Figure line;
    line.points = {{Fx(10), Fx(10)}, {Fx(900), Fx(10)}};
    line.closed = false;
    Path path = MakePath({line});
    for (const Case& c : cases) {
        FreshPage();
        // The resolution stays set on the device after a row, so a row has to name its own and
        // cannot rely on a default.
        SetItem(pdev_, DDM_PRINTQUALITY, (DWORD)c.dpi);
        // The style pointer leads into this vector. The vector is therefore filled completely
        // before its address is taken, as growing could move the entries, and it lives until the
        // stroke is done.
        std::vector<FLOAT_LONG> entries;
        for (LONG v : c.style) {
            entries.emplace_back();
            entries.back().l = v;
        }
        for (FLOAT v : c.real) {
            entries.emplace_back();
            entries.back().e = v;
        }
        LINEATTRS la = (c.flags & LA_GEOMETRIC) ? Geometric(1) : Cosmetic();
        // Replaces the flags the fixture put in instead of adding to them. A geometric row must
        // carry LA_GEOMETRIC itself, or its record would reach the driver as a cosmetic one.
        la.fl = c.flags;
        la.cstyle = (ULONG)entries.size();
        la.pstyle = entries.empty() ? nullptr : entries.data();
        // The style state is a union of a float and a long, like the entries. Filling the wrong
        // member would hand the driver the bit pattern of the other type, not the number of the
        // row.
        if (c.flags & LA_GEOMETRIC)
            la.elStyleState.e = (FLOAT)c.state;
        else
            la.elStyleState.l = (LONG)c.state;
        ASSERT_TRUE(Stroke(path.get(), la)) << c.what;
        Stream s = TakeOps();
        const Op* dash = s.find("SetLineDash");
        ASSERT_NE(dash, nullptr) << c.what;
        // Solid rows end here, since a solid line has neither dash lengths nor an offset to
        // compare.
        if (c.dash.empty()) {
            EXPECT_TRUE(dash->has("SolidLine")) << c.what;
            continue;
        }
        EXPECT_EQ(Values(dash, "LineDashStyle"), c.dash) << c.what;
        EXPECT_EQ(Values(dash, "DashOffset"), c.offset ? std::vector<double>{c.offset} : std::vector<double>{})
            << c.what;
    }
}

// ---------------------------------------------------------------- geometric lines
// The engine's transform shapes the pen: set as page transform (after the
// page's) once the path is written, before PaintPath, and the page's own put
// back after it.
TEST_F(PathCallTest, GeometricLinesArePaintedUnderTheirTransform) {
    // The last five values describe the transform set around PaintPath and are left at zero in the
    // row that expects no change. The scale row carries offsets of 100 and 50 but expects an
    // origin of 0, 0, while the row with offsets alone expects them sent.
    struct Case {
        const char* what;
        XFORML xform;
        bool changes;
        double scaleX, scaleY, angle, originX, originY;
    } cases[] = {
        {"identity: the page's transform stays", {1, 0, 0, 1, 0, 0}, false, 0, 0, 0, 0, 0},
        {"a scale: its diagonal, without its offsets", {2, 0, 0, 3, 100, 50}, true, 2, 3, 0, 0, 0},
        {"an offset alone is a whole matrix", {1, 0, 0, 1, 7, 9}, true, 1, 1, 0, 7, 9},
        {"a turn: the whole matrix", {0, 1, -1, 0, 5, 7}, true, 1, 1, 270, 5, 7},
    };
    Figure line;
    line.points = {{Fx(10), Fx(10)}, {Fx(90), Fx(10)}};
    line.closed = false;
    Path path = MakePath({line});
    for (const Case& c : cases) {
        FreshPage();
        Xform xform(plat_EngCreateXform(&c.xform));
        ASSERT_TRUE(Stroke(path.get(), Geometric(2), nullptr, xform.get())) << c.what;
        Stream s = TakeOps();
        ASSERT_NE(s.find("PaintPath"), nullptr) << c.what;
        std::vector<const Op*> scales = s.findAll("SetPageScale");
        // Under the identity not a single page scale may appear, neither a set nor a put back, so
        // there is nothing further to compare in this row.
        if (!c.changes) {
            EXPECT_TRUE(scales.empty()) << c.what << "\n" << s.str();
            continue;
        }
        // One scale is the pen's transform and the other the page's own put back. This has to be
        // an assertion, because both elements are indexed below.
        ASSERT_EQ(scales.size(), 2u) << c.what << "\n" << s.str();
        // The first page operator comes after the last point of the path.
        size_t lastPoint = 0, firstPage = SIZE_MAX;
        // Positions are compared by the operators' offsets in the stream. SIZE_MAX stands for no
        // page operator seen yet; it cannot make the check pass by accident, as two SetPageScale
        // operators were already required above. The path is a straight line, so no Bezier
        // operators need to be looked for.
        for (const Op& op : s.ops) {
            std::string n = op.name();
            if (n == "LinePath" || n == "LineRelPath" || n == "SetCursor") lastPoint = op.offset;
            if (n.compare(0, 7, "SetPage") == 0 && firstPage == SIZE_MAX) firstPage = op.offset;
        }
        EXPECT_GT(firstPage, lastPoint) << c.what << ": set after the path";
        EXPECT_LT(scales[0]->offset, s.find("PaintPath")->offset) << c.what;
        EXPECT_GT(scales[1]->offset, s.find("PaintPath")->offset) << c.what;
        EXPECT_EQ(Values(scales[0], "PageScale"), (std::vector<double>{c.scaleX, c.scaleY})) << c.what;
        // What goes out is the page's own scale itself, 1 and 1, and not the inverse of the pen's,
        // which would be 1/2 and 1/3 for the scale row.
        EXPECT_EQ(Values(scales[1], "PageScale"), (std::vector<double>{1, 1})) << c.what << ": put back";
        std::vector<const Op*> origins = s.findAll("SetPageOrigin");
        ASSERT_EQ(origins.size(), 2u) << c.what;
        EXPECT_EQ(Values(origins[0], "PageOrigin"), (std::vector<double>{c.originX, c.originY})) << c.what;
        EXPECT_EQ(Values(origins[1], "PageOrigin"), (std::vector<double>{0, 0})) << c.what;
        std::vector<const Op*> turns = s.findAll("SetPageRotation");
        ASSERT_EQ(turns.size(), 4u) << c.what << ": paper angle and own angle, twice";
        // The rotations come in pairs, the paper's angle first and the transform's own second. The
        // odd elements are therefore the ones that belong to the row.
        EXPECT_EQ(Values(turns[1], "PageAngle"), std::vector<double>{c.angle}) << c.what;
        EXPECT_EQ(Values(turns[3], "PageAngle"), std::vector<double>{0}) << c.what;
        // The printer object holds the page's transform again.
        trvxform now;
        // The stream alone does not show that the driver's own copy was restored. If the pen's
        // transform stayed behind there, later coordinates would be computed under it, although
        // the device is back on the page's.
        Printer_GetCoordinate(pdev_->printerObject, &now);
        EXPECT_EQ(now.eM11, 1.0f);
        EXPECT_EQ(now.eDx, 0.0f);
    }
}

// ---------------------------------------------------------------- fills
TEST_F(PathCallTest, FillModes) {
    // A triangle has to go out as a general path, so PaintPath is a reliable sign of whether
    // anything was painted.
    Path triangle = MakePath({Figure{{{Fx(10), Fx(10)}, {Fx(90), Fx(10)}, {Fx(50), Fx(80)}}}});
    struct Case {
        FLONG options;
        // Exactly one of the two mode flags has to be given: alternate goes out as 1 and winding
        // as 0, while neither flag or both together are refused.
        int fillMode; // -1: refused
    } cases[] = {{FP_ALTERNATEMODE, 1}, {FP_WINDINGMODE, 0}, {0, -1}, {FP_ALTERNATEMODE | FP_WINDINGMODE, -1}};
    for (const Case& c : cases) {
        FreshPage();
        // A marker value, so that a refusal which sets no error code of its own is noticed instead
        // of passing on one left by an earlier call.
        SetLastError(0xdeadbeef);
        BOOL ok = Fill(triangle.get(), nullptr, c.options);
        Stream s = TakeOps();
        if (c.fillMode < 0) {
            EXPECT_FALSE(ok) << c.options;
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
            EXPECT_EQ(s.count("PaintPath"), 0u);
            continue;
        }
        ASSERT_TRUE(ok) << c.options;
        EXPECT_EQ(Values(s.find("SetFillMode"), "FillMode"), std::vector<double>{(double)c.fillMode});
    }
}

// ---------------------------------------------------------------- refusals
TEST_F(PathCallTest, Refusals) {
    Path path = RectPath(10, 10, 50, 50);
    LINEATTRS cosmetic = Cosmetic(), geometric = Geometric(2);
    // The surface points to a real but zeroed PDEV, so the driver can read it while deciding. A
    // wild pointer would test a crash and not the refusal.
    SURFOBJ stranger = {};
    PDEV notOurs = {};
    stranger.dhpdev = (DHPDEV)&notOurs;
    struct Case {
        const char* what;
        // Kept as a callable so that it runs in the loop, after the counter and the last error
        // have been reset. The lambdas capture by reference, so the locals above must outlive the
        // loop.
        std::function<BOOL()> call;
        DWORD error; // 0: not set
        int starts;  // page starts asked
    } cases[] = {
        {"a stroke without surface",
         [&] { return Graph_DrvStrokePath(nullptr, path.get(), nullptr, nullptr, &black_, nullptr, &cosmetic, mix_, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"a stroke without path",
         [&] { return Graph_DrvStrokePath(&surface_, nullptr, nullptr, nullptr, &black_, nullptr, &cosmetic, mix_, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"a stroke without line attributes",
         [&] { return Graph_DrvStrokePath(&surface_, path.get(), nullptr, nullptr, &black_, nullptr, nullptr, mix_, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"a geometric stroke without transform",
         [&] { return Graph_DrvStrokePath(&surface_, path.get(), nullptr, nullptr, &black_, nullptr, &geometric, mix_, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"a fill without path",
         [&] { return Graph_DrvFillPath(&surface_, nullptr, nullptr, &black_, nullptr, mix_, FP_WINDINGMODE, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"a fill and stroke without line attributes",
         [&] {
             return Graph_DrvStrokeAndFillPath(&surface_, path.get(), nullptr, nullptr, &black_, nullptr, &black_, nullptr,
                                               mix_, FP_WINDINGMODE, &kJob);
         },
         ERROR_INVALID_PARAMETER, 0},
        {"a surface of a PDEV that is not ours",
         [&] { return Graph_DrvFillPath(&stranger, path.get(), nullptr, &black_, nullptr, mix_, FP_WINDINGMODE, &kJob); },
         ERROR_INVALID_PARAMETER, 0},
        {"no job calls",
         [&] { return Graph_DrvFillPath(&surface_, path.get(), nullptr, &black_, nullptr, mix_, FP_WINDINGMODE, nullptr); },
         ERROR_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        // The counter is static and shared by all calls, so it starts again for each row. A
        // refused argument must be noticed before a page start is asked for, since a start could
        // already put output into the job.
        JobCalls::starts = 0;
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(JobCalls::starts, c.starts) << c.what;
        EXPECT_EQ(Take(), "") << c.what << ": nothing written";
    }
    // A document that did not start draws nothing, nor does a page that
    // cannot start.
    pdev_->ddiState |= DDI_JOB_FAILED;
    EXPECT_FALSE(Fill(path.get()));
    // Still relies on the reset made for the last row of the loop: a failed document has to be
    // turned away before the page start is asked for.
    EXPECT_EQ(JobCalls::starts, 0);
    pdev_->ddiState &= ~DDI_JOB_FAILED;
    JobCalls::refuse = -1;
    // Here the start is asked for once and fails, which must fail the fill without leaving
    // anything written. The fill after it shows that a refused start is not remembered: the same
    // call goes through as soon as starts are granted again.
    EXPECT_FALSE(Fill(path.get()));
    EXPECT_EQ(JobCalls::starts, 1);
    EXPECT_EQ(Take(), "");
    JobCalls::refuse = 0;
    EXPECT_TRUE(Fill(path.get()));
}

// ---------------------------------------------------------------- large coordinates
// Follows the page origin and scale moves of a decoded stream, giving the
// points of the path operators and the corners of boxes in pixels.
struct Tracer {
    // A point x of the stream lies at ox + scale * x in page pixels. One scale serves both axes
    // and rotations are not followed, so the tracer suits streams with uniform scales and no turn.
    double ox = 0, oy = 0, scale = 1;
    double cx = 0, cy = 0;
    std::vector<std::pair<double, double>> points;
    void Run(const Stream& s) {
        for (const Op& op : s.ops) {
            const std::string n = op.name();
            auto map = [&](double x, double y) { return std::make_pair(ox + scale * x, oy + scale * y); };
            if (n == "SetPageOrigin") {
                // An origin move is given in the units in force at that moment, so it is
                // multiplied by the current scale: under a scale of 3 a move of 10 shifts the page
                // by 30 pixels. Moves add up, which is why the order of origin and scale operators
                // matters.
                ox += scale * op.get("PageOrigin").x();
                oy += scale * op.get("PageOrigin").y();
            } else if (n == "SetPageScale") {
                // Scales multiply up, so going back to 1 takes an operator with the inverse
                // factor. The x factor alone is read.
                scale *= op.get("PageScale").x();
            } else if (n == "SetCursor") {
                points.push_back(map(op.get("Point").x(), op.get("Point").y()));
                // The current point is kept in page pixels and not in the stream's units, so it
                // stays right when the origin or scale changes before the next relative step.
                std::tie(cx, cy) = points.back();
            } else if (n == "LinePath" || n == "BezierPath") {
                for (auto& p : op.points()) points.push_back(map(p.first, p.second));
                std::tie(cx, cy) = points.back();
            } else if (n == "LineRelPath") {
                for (auto& p : op.points()) {
                    // A step is a distance: it takes the scale but not the origin, which is
                    // already contained in the current point.
                    cx += scale * p.first;
                    cy += scale * p.second;
                    points.push_back({cx, cy});
                }
            } else if (n == "BezierRelPath") {
                // All three points of a curve are relative to its start.
                std::vector<mrltest::xl::Point> pts = op.points();
                // Works in whole triples, and points left over at the end are not traced. The
                // missing points then show up in the caller's count.
                for (size_t i = 0; i + 2 < pts.size(); i += 3) {
                    for (size_t j = i; j < i + 3; ++j)
                        points.push_back({cx + scale * pts[j].first, cy + scale * pts[j].second});
                    // The current point moves on after the third point of a curve, not after each
                    // one, since that end is what the next curve's points are relative to.
                    std::tie(cx, cy) = points.back();
                }
            } else if (n == "Rectangle" || n == "RectanglePath" || n == "SetClipRectangle") {
                const mrltest::xl::Value& b = op.get("BoundingBox");
                // A box adds its two corners, and clip rectangles do so as well. A caller that
                // counts points therefore also notices a clip rectangle it did not expect.
                points.push_back(map(b.num(0), b.num(1)));
                points.push_back(map(b.num(2), b.num(3)));
            }
        }
    }
};

TEST_F(PathCallTest, CoordinatesOutside16Bits) {
    struct Case {
        const char* what;
        std::vector<POINTL> pixels; // a polyline, or a start and Bezier triples
        bool bezier;
        // Zero where the points must come back exactly. The wide curve runs from -90000 to 90000
        // in y, and 180000 / 3 = 60000 fits into 16 bits where 180000 / 2 does not. In units of 3
        // pixels a point can be off by up to that much.
        double tolerance;           // the scale the writer had to take
    } cases[] = {
        {"beyond sint16, short steps", {{70000, 100}, {70010, 120}, {70030, 90}}, false, 0},
        {"steps beyond 16 bits", {{70000, 100}, {140000, 5000}, {-50000, 100000}, {0, 0}}, false, 0},
        {"a span beyond 65,535 in one step", {{-200000, -200000}, {200000, 200000}}, false, 0},
        {"beyond sint16 both ways", {{-40000, 40000}, {40000, -40000}, {-40000, -40000}}, false, 0},
        {"curves far out", {{100000, 100000}, {100100, 99000}, {100300, 99000}, {100400, 100000}}, true, 0},
        // A curve spanning more than 16 bits is written under a scale of 3.
        {"a curve wider than 16 bits", {{0, 0}, {50000, -90000}, {100000, 90000}, {150000, 0}}, true, 3},
    };
    for (const Case& c : cases) {
        FreshPage();
        Figure f;
        for (const POINTL& p : c.pixels) f.points.push_back({Fx(p.x), Fx(p.y)});
        f.closed = false;
        f.bezier = c.bezier;
        Path path = MakePath({f});
        ASSERT_TRUE(Stroke(path.get(), Cosmetic())) << c.what;
        Tracer t;
        Stream s = TakeOps();
        t.Run(s);
        // The count has to match exactly, so a step too long for 16 bits may not be broken up by
        // extra points or a second SetCursor. The 400,000 pixel step has to come out as one start
        // and one end.
        ASSERT_EQ(t.points.size(), c.pixels.size()) << c.what << "\n" << s.str();
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            // The 0.01 covers the floating-point sums of the tracer; the tolerance of the row
            // covers the coarser units of a scaled curve.
            EXPECT_NEAR(t.points[i].first, c.pixels[i].x, c.tolerance + 0.01) << c.what << " point " << i;
            EXPECT_NEAR(t.points[i].second, c.pixels[i].y, c.tolerance + 0.01) << c.what << " point " << i;
        }
        // Origin moves are relative, so one that is not taken back would shift the rest of the
        // page. The scale is checked for the same reason.
        EXPECT_NEAR(t.ox, 0, 0.01) << c.what << ": the page origin is back";
        EXPECT_NEAR(t.scale, 1, 1e-6) << c.what;
    }
    // A rectangle fill and a clip rectangle far out.
    FreshPage();
    Clip clip = RectClip(60000, 60000, 70000, 70000);
    Path rect = RectPath(65000, 65000, 80000, 66000);
    ASSERT_TRUE(Fill(rect.get(), clip.get()));
    Tracer t;
    t.Run(TakeOps());
    // Two points are a single box. The fill was cut to the clip by computation, since a clip
    // rectangle sent beside it would have added two more points.
    ASSERT_EQ(t.points.size(), 2u);
    EXPECT_NEAR(t.points[0].first, 65000, 0.01);
    EXPECT_NEAR(t.points[1].first, 70000, 0.01) << "cut to the clip";
    EXPECT_NEAR(t.points[1].second, 66000, 0.01);
}

// ---------------------------------------------------------------- the page
// The state operators of a stream that set what the device already holds.
std::vector<std::string> Redundant(const Stream& s) {
    // Operators whose value simply stays until the next one of the same name. The clip is handled
    // apart, because the page clip is undone by operators with other names.
    static const char* const kState[] = {"SetColorSpace", "SetROP",      "SetPaintTxMode", "SetSourceTxMode",
                                         "SetFillMode",   "SetLineDash", "SetPenWidth",    "SetLineJoin",
                                         "SetLineCap",    "SetMiterLimit", "SetPenSource", "SetBrushSource",
                                         "SetClipMode"};
    // Holds the last text sent for an operator, attributes included. SetPenWidth with another
    // width is thus a change, and the same width again is redundant.
    std::map<std::string, std::string> held;
    // Starts as false because the device's clip is unknown at first, so the first SetClipToPage is
    // never reported. Any rectangle or replaced clip makes the next one necessary again.
    bool pageClip = false;
    std::vector<std::string> out;
    for (const Op& op : s.ops) {
        const std::string n = op.name();
        if (n == "SetClipToPage") {
            if (pageClip) out.push_back(op.str());
            pageClip = true;
        } else if (n == "SetClipRectangle" || n == "SetClipReplace") {
            pageClip = false;
        }
        for (const char* state : kState) {
            if (n != state) continue;
            if (held[n] == op.str()) out.push_back(op.str());
            held[n] = op.str();
        }
        // A new colour space takes the pen and brush with it.
        if (n == "SetColorSpace") held.erase("SetPenSource"), held.erase("SetBrushSource");
    }
    return out;
}

// Over a page of mixed calls no state goes out that the device holds: the
// same calls again send their shapes and what the calls between them
// changed.
TEST_F(PathCallTest, APageOfCallsSendsNoStateTwice) {
    Clip clip = RectClip(0, 0, 500, 500);
    Clip region = ComplexClip({{0, 0, 100, 100}, {200, 0, 300, 100}});
    // The first rectangle lies inside the clip and needs no cutting; the second reaches to 600 and
    // is cut at 500. The round thus has fills that need no device clip between strokes that do.
    Path a = RectPath(10, 10, 50, 50), b = RectPath(20, 200, 600, 260);
    Path tri = MakePath({Figure{{{Fx(10), Fx(10)}, {Fx(90), Fx(10)}, {Fx(50), Fx(80)}}}});
    FLOAT_LONG style[2];
    style[0].l = 3;
    style[1].l = 1;
    LINEATTRS dashed = Cosmetic();
    dashed.fl = LA_STYLED;
    dashed.cstyle = 2;
    dashed.pstyle = style;
    auto page = [&] {
        EXPECT_TRUE(Fill(a.get(), clip.get()));
        EXPECT_TRUE(Fill(a.get(), clip.get()));
        EXPECT_TRUE(Stroke(tri.get(), dashed, clip.get()));
        EXPECT_TRUE(Stroke(tri.get(), dashed, clip.get()));
        EXPECT_TRUE(Fill(b.get(), clip.get()));
        EXPECT_TRUE(Fill(tri.get(), region.get()));
        EXPECT_TRUE(Stroke(tri.get(), Geometric(3, JOIN_BEVEL, ENDCAP_ROUND, 4), region.get()));
        EXPECT_TRUE(StrokeAndFill(a.get(), dashed, region.get()));
    };
    page();
    // The second round starts with the state the first one left, so the change from the last call
    // back to the first is covered too. Both rounds are decoded as one stream, because a state
    // sent twice across the border would not show in two separate ones.
    page();
    Stream both = TakeOps();
    EXPECT_EQ(Redundant(both), std::vector<std::string>{}) << both.str();
    // Three calls in a row use the region in a round and share one replaced clip.
    EXPECT_EQ(both.count("SetClipReplace"), 2u) << "the region once per round: the rectangle clip came between";
    EXPECT_EQ(both.count("SetROP"), 1u) << "one mix all along";
    // A call repeated at once sends its shape alone.
    Fill(a.get(), clip.get());
    Take();
    // The call before it was there to bring the state into place, and its output was dropped. What
    // is compared now is the full list of operators, not just the shapes, so any repeated state
    // would appear in it.
    Fill(a.get(), clip.get());
    EXPECT_EQ(TakeOps().names(), Names{"Rectangle"});
    Stroke(tri.get(), dashed, clip.get());
    Take();
    Stroke(tri.get(), dashed, clip.get());
    EXPECT_EQ(TakeOps().names(), (Names{"NewPath", "SetCursor", "LineRelPath", "CloseSubPath", "PaintPath"}));
}

// A transparent stamp draws its shapes twice; a header drawn on the
// physical sheet leaves the clip alone.
TEST_F(PathCallTest, StampsAndHeaders) {
    Clip clip = RectClip(0, 0, 100, 100);
    Path rect = RectPath(10, 10, 200, 50);
    // The three settings together make the stamp case. The rectangle is still cut to its clip,
    // from 200 to 100, and the cut box goes out in both passes.
    pdev_->pageCtrl.stampDrawing = 1;
    pdev_->jobInfo.stampPerPage = 1;
    pdev_->jobInfo.stampTransparent = 1;
    ASSERT_TRUE(Fill(rect.get(), clip.get()));
    Names sent = TakeShapes();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Rectangle(10,10,100,50)"), 2) << "two passes";
    pdev_->pageCtrl.stampDrawing = 0;
    pdev_->jobInfo.stampPerPage = 0;
    pdev_->jobInfo.stampTransparent = 0;
    pdev_->pageCtrl.headerMode = 1;
    // With the clip unknown, a call that wanted any clip would have to send one. Without this
    // reset, its absence could just as well come from the cache.
    Graph_vInitClipCgs(pdev_);
    ASSERT_TRUE(Stroke(rect.get(), Cosmetic(), clip.get()));
    sent = TakeShapes();
    EXPECT_EQ(sent, (Names{"NullBrush", "Rectangle(10,10,200,50)"})) << "no clip at all";
}

// ---------------------------------------------------------------- the whole road
class PathPageTest : public drivertest::DriverTest {};

// A page of path calls through the driver's entries, drawn by the
// interpreter: a filled rectangle, a region clipping a large fill, an
// ellipse and a dashed line.
TEST_F(PathPageTest, APageOfPathsIsDrawn) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { UsePaperSize(p, 9); });
    // The spooler's document is opened first because StartDoc needs its job number, and it is
    // ended last, after the driver's document is closed, so that the captured bytes hold the
    // complete job.
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    ASSERT_TRUE(StartPage(d));
    auto fill = Fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
    auto stroke = Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    BRUSHOBJ black = {};
    black.iSolidColor = 0;
    // 600 dpi: one inch is 600 pixels.
    Path rect = RectPath(600, 600, 1800, 1200);
    EXPECT_TRUE(fill(d.so, rect.get(), nullptr, &black, nullptr, 0x0D0D, FP_ALTERNATEMODE));
    Clip region = ComplexClip({{600, 1800, 1200, 2400}, {1800, 1800, 2400, 2400}});
    // Reaches past the region on all four sides, so ink left of it or in the gap between its parts
    // (x from 1200 to 1800) can come only from a clip that did not work.
    Path big = RectPath(300, 1700, 2700, 2500);
    EXPECT_TRUE(fill(d.so, big.get(), region.get(), &black, nullptr, 0x0D0D, FP_WINDINGMODE));
    Path ellipse = EllipsePath(600, 3000, 1800, 3600);
    EXPECT_TRUE(fill(d.so, ellipse.get(), nullptr, &black, nullptr, 0x0D0D, FP_ALTERNATEMODE));
    Figure line;
    line.points = {{Fx(600), Fx(4200)}, {Fx(3000), Fx(4200)}};
    line.closed = false;
    Path dashed = MakePath({line});
    FLOAT_LONG style[2];
    style[0].e = style[1].e = 144; // a quarter inch on, a quarter off
    LINEATTRS la = Geometric(24);
    // Adds the style flag to what Geometric set; assigning it would lose the geometric type, and
    // the float entries would be read as cosmetic ones.
    la.fl |= LA_STYLED;
    la.cstyle = 2;
    la.pstyle = style;
    Xform identity = MakeXform(1, 0, 0, 1, 0, 0);
    EXPECT_TRUE(stroke(d.so, dashed.get(), nullptr, identity.get(), &black, nullptr, &la, 0x0D0D));
    ASSERT_TRUE(SendPage(d));
    ASSERT_TRUE(EndDoc(d));
    Close(d);
    std::string bytes = EndSpoolerDoc();
    mrltest::pjl::Job parsed = mrltest::pjl::SplitJob(bytes);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.xl.count("Rectangle"), 2u) << "the rectangle, and the large one in the region";
    EXPECT_EQ(parsed.xl.count("Ellipse"), 1u);
    EXPECT_EQ(parsed.xl.count("SetClipReplace"), 1u);
    mrltest::pxl::Result r = rendertest::ExpectRenders(bytes, 1, 100);
    // If no page images came back there is nothing to probe, and the test ends with the checks on
    // the stream alone.
    if (r.drawn.empty()) return;
    const mrltest::pxl::Page& page = r.drawn[0];
    // The page transform's origin is the printable area's corner: the
    // rectangle's top-left corner (100, 100 at 100 dpi) shows where it is.
    int dx = 0, dy = 0;
    // The first ink belongs to the rectangle, since the other drawings lie lower on the page. What
    // is left after taking off its nominal 100, 100 is the shift between page coordinates and the
    // image.
    ASSERT_TRUE(page.FirstDark(&dx, &dy)) << "ink on the page";
    dx -= 100;
    dy -= 100;
    // Takes positions in the 600 dpi of the drawing calls and divides them by 6 for the 100 dpi
    // image, then adds the shift found above.
    auto dark = [&](int x600, int y600) { return page.Dark(x600 / 6 + dx, y600 / 6 + dy); };
    EXPECT_TRUE(dark(1200, 900)) << "inside the rectangle";
    EXPECT_FALSE(dark(2100, 900)) << "right of it";
    EXPECT_TRUE(dark(900, 2100)) << "the large fill inside the region's first rectangle";
    EXPECT_TRUE(dark(2100, 2100)) << "and its second";
    EXPECT_FALSE(dark(1500, 2100)) << "between them the region clips it away";
    EXPECT_FALSE(dark(450, 2100)) << "left of the region";
    EXPECT_TRUE(dark(1200, 3300)) << "the ellipse's middle";
    // Inside the box but outside the ellipse: from the centre (1200, 3300) the point is 580 of 600
    // away across and 280 of 300 down. This would be dark if the ellipse were painted as its box.
    EXPECT_FALSE(dark(620, 3020)) << "the corner of its box";
    EXPECT_TRUE(dark(680, 4200)) << "the first dash";
    // The dash runs from 600 to 744 and the gap from there to 888, so 816 is the middle of the
    // gap, clear of rounding at either end.
    EXPECT_FALSE(dark(600 + 144 + 72, 4200)) << "the first gap";
}

} // namespace

namespace {

// ---------------------------------------------------------------- through the GDI
class GdiPathTest : public rendertest::PdevTest {
protected:
    void TearDown() override {
        // Counted before the base class tears down, so the number is what the test itself left
        // behind. Its paths, regions and pens must be released by then.
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        PdevTest::TearDown();
    }
};

// An application's drawing on the sample printer: shapes, a region and a
// clip rectangle, a geometric line under a world transform, drawn by the
// interpreter where each should be.
TEST_F(GdiPathTest, AnApplicationsShapesArePrinted) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    UsePaperSize(model, 9);
    HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
    ASSERT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
    DOCINFOW doc = {sizeof(DOCINFOW), u"Paths", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0) << plat_ErrorName(GetLastError());
    ASSERT_EQ(StartPage(hdc), 1);
    SelectObject(hdc, GetStockObject(BLACK_BRUSH));
    // Without a pen the shapes are pure fills, which is what allows the driver to cut a rectangle
    // to its clip instead of sending the clip.
    SelectObject(hdc, GetStockObject(NULL_PEN));
    // 600 dpi: one inch is 600 pixels.
    EXPECT_TRUE(Rectangle(hdc, 600, 600, 1800, 1200));
    HRGN region = CreateRectRgn(600, 1800, 1200, 2400), second = CreateRectRgn(1800, 1800, 2400, 2400);
    // The first region is both a source and the result, and the second stays separate, so both
    // handles still have to be deleted at the end.
    EXPECT_EQ(CombineRgn(region, region, second, RGN_OR), COMPLEXREGION);
    SelectClipRgn(hdc, region);
    EXPECT_TRUE(Rectangle(hdc, 300, 1700, 2700, 2500));
    SelectClipRgn(hdc, nullptr);
    EXPECT_TRUE(Ellipse(hdc, 600, 3000, 1800, 3600));
    // Saves the state so that the clip rectangle below can be taken off again; the restore with -1
    // goes back to this latest save. The line drawn later would otherwise be clipped away.
    SaveDC(hdc);
    IntersectClipRect(hdc, 600, 4800, 1200, 5400);
    // Drawn from 300 to 2700 across, but just 600 to 1200 may show. The probes at 450 and 1500 lie
    // inside this rectangle and outside the clip, so they stay white only if the cut was made.
    EXPECT_TRUE(Rectangle(hdc, 300, 4700, 2700, 5500));
    RestoreDC(hdc, -1);
    // A pen 24 units wide in a world scaled by 2: 48 pixels on paper.
    SetGraphicsMode(hdc, GM_ADVANCED);
    XFORM twice = {2, 0, 0, 2, 0, 0};
    // World transforms are available in the advanced graphics mode alone, so the mode has to be
    // switched before this call.
    EXPECT_TRUE(SetWorldTransform(hdc, &twice));
    LOGBRUSH black = {BS_SOLID, RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 24, &black, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, 300, 2200, nullptr);
    // In the doubled world the line runs on paper from 600 to 3000 at a height of 4400.
    EXPECT_TRUE(LineTo(hdc, 1500, 2200));
    // The pen has to leave the device context before it is deleted, so the previous one is
    // selected back first.
    SelectObject(hdc, old);
    ModifyWorldTransform(hdc, nullptr, MWT_IDENTITY);
    EXPECT_EQ(EndPage(hdc), 1);
    EXPECT_EQ(EndDoc(hdc), 1);
    EXPECT_TRUE(DeleteDC(hdc));
    DeleteObject(pen);
    DeleteObject(region);
    DeleteObject(second);
    const std::string bytes = LastCapturedJob();
    mrltest::pjl::Job job = mrltest::pjl::SplitJob(bytes);
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.xl.count("Ellipse"), 1u);
    EXPECT_EQ(job.xl.count("SetClipReplace"), 1u) << "the region";
    EXPECT_EQ(job.xl.count("SetClipRectangle"), 0u) << "the rectangle reaching out of its clip is cut instead";
    mrltest::pxl::Result r = rendertest::ExpectRenders(bytes, 1, 100);
    if (r.drawn.empty()) return;
    const mrltest::pxl::Page& page = r.drawn[0];
    int dx = 0, dy = 0;
    // As in the driver test, the topmost shape is the rectangle at 600, 600, so the first ink
    // gives the shift of the image.
    ASSERT_TRUE(page.FirstDark(&dx, &dy)) << "ink on the page";
    dx -= 100;
    dy -= 100;
    auto dark = [&](int x600, int y600) { return page.Dark(x600 / 6 + dx, y600 / 6 + dy); };
    EXPECT_TRUE(dark(1200, 900)) << "inside the rectangle";
    EXPECT_FALSE(dark(2100, 900)) << "right of it";
    EXPECT_TRUE(dark(900, 2100)) << "the region's first rectangle";
    EXPECT_TRUE(dark(2100, 2100)) << "its second";
    EXPECT_FALSE(dark(1500, 2100)) << "between them";
    EXPECT_TRUE(dark(1200, 3300)) << "the ellipse's middle";
    EXPECT_FALSE(dark(620, 3020)) << "the corner of its box";
    EXPECT_TRUE(dark(900, 5100)) << "inside the clip rectangle";
    EXPECT_FALSE(dark(1500, 5100)) << "cut at its right";
    EXPECT_FALSE(dark(450, 5100)) << "cut at its left";
    // At 48 pixels the line covers 4376 to 4424, so 18 below the middle is ink and 36 below is
    // not. An unscaled pen of 24 would end at 4412 and miss the first of the two probes.
    EXPECT_TRUE(dark(1800, 4400 + 18)) << "the line's width is its world's";
    EXPECT_FALSE(dark(1800, 4400 + 36)) << "and no more";
}

} // namespace
