// The application's vector drawing on a printer context as the driver sees
// it: the fixture rendering library (gdifix.h) logs every drawing entry
// with its arguments decoded through the engine's callbacks, and the tests
// pin those lines as tables: the entry and the path of each shape (28.4
// points as pixels, sub-path flags, Bezier curves of arcs and ellipses),
// the line attributes of each pen, the mix of each ROP2 and background,
// the clip object of each clip set-up, the fill mode, the coordinate
// spaces, DrvRealizeBrush once per brush at every depth, PatBlt, path
// brackets, and the refusals. No engine object or memory outlives the
// contexts.
#include "gdifix_test.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

const char16_t kPrinter[] = u"GDI Drawing Printer";
constexpr FLONG kHooks = 0x24EB; // the renderer's: no DrvLineTo, no DrvPaint

// A context on the fixture driver, inside a page, whose drawing entries log.
class DrawTest : public FixtureDriverTest {
protected:
    // The log switch and the hook mask are set before any test opens a context. A test that needs
    // other hooks has to change control_ and then open a new context, as
    // TheDriversAnswerIsTheCallsAnswer does.
    void SetUp() override {
        RootTest::SetUp();
        control_.drawing = TRUE;
        control_.hooks = kHooks;
        InstallFixturePrinter(kPrinter, u"C:\\draw.prn");
    }
    // The context, in a document, inside a page (unless told otherwise).
    HDC Page(bool startPage = true) { return OpenPage(kPrinter, u"drawing", startPage); }
    // An object deleted at the end of the test.
    template <typename H>
    H Keep(H h) {
        // A null handle fails the test here, with the error's name, but does not stop it. The
        // handle still goes back to the caller, so calls can be nested, as in a pattern brush made
        // from a kept bitmap.
        EXPECT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        // Null handles stay out of the list, so the clean-up meets only handles that were really
        // created.
        if (h) objects_.push_back(h);
        return h;
    }
    // The drawing entries called since the last call.
    Log Drawn() {
        // The filter keeps lines that begin with one of five entry names; rfind(name, 0) == 0 is a
        // starts-with test. Calls to other entries are dropped, so a test can count drawing calls
        // without knowing what else the driver logged.
        Log lines;
        for (const std::string& l : log_)
            if (l.rfind("DrvStrokePath", 0) == 0 || l.rfind("DrvFillPath", 0) == 0 ||
                l.rfind("DrvStrokeAndFillPath", 0) == 0 || l.rfind("DrvBitBlt", 0) == 0 ||
                l.rfind("DrvRealizeBrush", 0) == 0)
                lines.push_back(l);
        // The whole log goes, including the lines filtered out. The next call therefore sees only
        // what was logged after this one.
        log_.clear();
        return lines;
    }
    // The one drawing line of `draw`, which must succeed.
    std::string One(const std::function<BOOL(HDC)>& draw) {
        // The last error is overwritten first, so that the name printed on failure comes from
        // `draw` and not from an earlier call. Lines logged before `draw` and not yet taken count
        // too, so a test must empty the log with Drawn() before it calls this.
        SetLastError(kPoison);
        EXPECT_TRUE(draw(hdc_)) << plat_ErrorName(GetLastError());
        Log lines = Drawn();
        EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        // Without a line the result is an empty string, on which Field() answers "(missing)". The
        // comparison in the test then fails with a readable value instead of reading the front of
        // an empty vector.
        return lines.empty() ? std::string() : lines.front();
    }
};

// The value of " key=" in a logged line, up to the next space.
std::string Field(const std::string& line, const std::string& key) {
    // The space before and the '=' after the key keep it from matching inside a longer name or a
    // value. A key is found only where it follows a space.
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "(missing)";
    // Skips the space, the key and the '='. For "po" that is 4 characters, which leaves `at` on
    // the first character of the value.
    at += key.size() + 2;
    // For the last field of a line find() gives npos. The count npos - at is then still larger
    // than what is left, and substr() cuts it at the end of the line.
    return line.substr(at, line.find(' ', at) - at);
}

// The entry of a logged line without its PDEV number.
std::string Entry(const std::string& line) { return line.substr(0, line.find('#')); }

// A logged path parsed back: each piece's flag letters and its points.
struct Piece {
    // In the tables below 'b' stands on the first piece of a figure together with 'r', 'e' on its
    // last piece, 'c' on a figure that is closed, and 'z' on a piece made of Bezier curves.
    std::string flags;
    std::vector<std::pair<double, double>> points;
};
// The text is cut at '|' into pieces, at ':' into flags and points, at ';' into points and at ','
// into x and y. "br:50,50;100,50|ecz:..." gives two pieces, the first with flags "br" and two
// points. A line without a path field makes std::stod throw on "(missing)", which fails the test.
std::vector<Piece> Pieces(const std::string& line) {
    std::vector<Piece> pieces;
    std::stringstream all(Field(line, "path"));
    std::string text;
    while (std::getline(all, text, '|')) {
        Piece p;
        p.flags = text.substr(0, text.find(':'));
        std::stringstream pts(text.substr(text.find(':') + 1));
        std::string pt;
        while (std::getline(pts, pt, ';'))
            p.points.emplace_back(std::stod(pt.substr(0, pt.find(','))), std::stod(pt.substr(pt.find(',') + 1)));
        pieces.push_back(p);
    }
    return pieces;
}

// Device points come in sixteenths of a pixel, 0.0625, so 0.07 lets a coordinate be one step off
// and no more. The do-while makes the two checks a single statement, which the unbraced for and if
// bodies below depend on.
#define EXPECT_POINT(pt, ex, ey)                                                                        \
    do {                                                                                                \
        EXPECT_NEAR((pt).first, (ex), 0.07);                                                            \
        EXPECT_NEAR((pt).second, (ey), 0.07);                                                           \
    } while (0)

} // namespace

// ---------------------------------------------------------------- shapes

// Each call is one driver call: lines stroke, closed shapes stroke and fill
// (black pen, white brush), in device points; GM_COMPATIBLE boxes leave out
// their right and bottom edge.
TEST_F(DrawTest, ShapesReachTheDriverAsPathsOfDevicePoints) {
    Page();
    const POINT three[] = {{1, 2}, {3, 4}, {5, 6}};
    const POINT bezier[] = {{0, 0}, {10, 0}, {20, 10}, {20, 20}};
    const POINT two[] = {{7, 8}, {9, 10}};
    // Six points in one array; `counts` cuts them into two triangles of three points each.
    const POINT polys[] = {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}};
    const INT counts[] = {3, 3};
    // The rows share one context and run in order. "LineTo from there" starts at 30,40 because the
    // row before it ended there, so rows cannot be moved freely. Rows that end in "To" otherwise
    // set their own start with MoveToEx.
    struct Case {
        const char* what;
        std::function<BOOL(HDC)> draw;
        const char* entry;
        // The number after the slash counts the lines and curves of the path, without the line
        // that closes a figure: a polyline of 3 points gives 2, a triangle also 2, two triangles
        // 4, a rectangle 3, and four Bezier points 1. 'B' shows when the path has curves.
        const char* po;
        // Boxes start at the top right and run counterclockwise. Rectangle(10, 10, 50, 30) loses
        // one pixel at the right and bottom, so its corners lie at 49 and 29. Given with its
        // corners swapped, the box is put in order first and yields the same path.
        const char* path;
    } cases[] = {
        {"LineTo", [](HDC h) { return MoveToEx(h, 10, 20, nullptr) && LineTo(h, 30, 40); }, "DrvStrokePath", "-/1",
         "ber:10,20;30,40"},
        {"LineTo from there", [](HDC h) { return LineTo(h, 31, 41); }, "DrvStrokePath", "-/1", "ber:30,40;31,41"},
        {"Polyline", [&](HDC h) { return Polyline(h, three, 3); }, "DrvStrokePath", "-/2", "ber:1,2;3,4;5,6"},
        {"PolylineTo", [&](HDC h) { return MoveToEx(h, 0, 1, nullptr) && PolylineTo(h, two, 2); }, "DrvStrokePath",
         "-/2", "ber:0,1;7,8;9,10"},
        {"PolyBezier", [&](HDC h) { return PolyBezier(h, bezier, 4); }, "DrvStrokePath", "B/1",
         "berz:0,0;10,0;20,10;20,20"},
        {"PolyBezierTo", [&](HDC h) { return MoveToEx(h, 5, 5, nullptr) && PolyBezierTo(h, bezier + 1, 3); },
         "DrvStrokePath", "B/1", "berz:5,5;10,0;20,10;20,20"},
        {"Polygon", [&](HDC h) { return Polygon(h, three, 3); }, "DrvStrokeAndFillPath", "-/2", "berc:1,2;3,4;5,6"},
        {"PolyPolygon", [&](HDC h) { return PolyPolygon(h, polys, counts, 2); }, "DrvStrokeAndFillPath", "-/4",
         "berc:0,0;10,0;10,10|berc:20,20;30,20;30,30"},
        {"Rectangle", [](HDC h) { return Rectangle(h, 10, 10, 50, 30); }, "DrvStrokeAndFillPath", "-/3",
         "berc:49,10;10,10;10,29;49,29"},
        {"Rectangle given backwards", [](HDC h) { return Rectangle(h, 50, 30, 10, 10); }, "DrvStrokeAndFillPath",
         "-/3", "berc:49,10;10,10;10,29;49,29"},
    };
    for (const Case& c : cases) {
        std::string line = One(c.draw);
        EXPECT_EQ(Entry(line), c.entry) << c.what;
        EXPECT_EQ(Field(line, "po"), c.po) << c.what;
        EXPECT_EQ(Field(line, "path"), c.path) << c.what;
    }

    // Boxes without width or height draw nothing and succeed.
    EXPECT_TRUE(Rectangle(hdc_, 10, 10, 10, 50));
    EXPECT_TRUE(Ellipse(hdc_, 10, 10, 40, 10));
    EXPECT_TRUE(Drawn().empty());
}

// Ellipses are four quarter Beziers from the right end of the horizontal
// axis, counterclockwise, flagged PO_ELLIPSE; arcs are Beziers of at most a
// quarter turn; a pie goes out from the centre, a chord closes on itself.
TEST_F(DrawTest, EllipsesAndArcsAreBezierCurves) {
    Page();
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_ADVANCED), GM_COMPATIBLE); // boxes as given
    // A quarter circle drawn as one Bezier curve has handles of 4/3 * (sqrt(2) - 1) = 0.5523 times
    // the radius. With the radius of 40 used here that is about 22.09 pixels.
    const double k = 0.5522847498 * 40;

    std::string ellipse = One([](HDC h) { return Ellipse(h, 10, 20, 90, 100); });
    EXPECT_EQ(Entry(ellipse), "DrvStrokeAndFillPath");
    EXPECT_EQ(Field(ellipse, "po"), "EB/4");
    std::vector<Piece> pieces = Pieces(ellipse);
    // The checks on the piece count and the point count must stop the test, because the lines
    // after them index into both vectors.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].flags, "bercz");
    // One start point and three more for each of the four curves: 1 + 4 * 3 = 13.
    ASSERT_EQ(pieces[0].points.size(), 13u);
    // The box 10,20 to 90,100 has its centre at 50,60 and both radii 40. The curves meet at the
    // right, top, left and bottom, and the last point is the first again.
    const double ends[5][2] = {{90, 60}, {50, 20}, {10, 60}, {50, 100}, {90, 60}};
    // Every third point lies on the ellipse; the two between are control points.
    for (int i = 0; i < 5; ++i) EXPECT_POINT(pieces[0].points[i * 3], ends[i][0], ends[i][1]);
    // With k at about 22.09 the first control point is near 90,37.9 and the second near 72.1,20.
    EXPECT_POINT(pieces[0].points[1], 90, 60 - k); // the first control point, straight up
    EXPECT_POINT(pieces[0].points[2], 50 + k, 20);

    // A world that turns the ellipse leaves it a path of curves: the driver
    // draws a flagged ellipse upright in its bounds.
    XFORM turn = {0.8f, 0.6f, -0.6f, 0.8f, 0, 0};
    // 0.8 and 0.6 make a pure rotation, since 0.64 + 0.36 = 1. The curve keeps its size and its
    // four parts, and only the 'E' flag goes.
    ASSERT_TRUE(SetWorldTransform(hdc_, &turn));
    EXPECT_EQ(Field(One([](HDC h) { return Ellipse(h, 10, 20, 90, 100); }), "po"), "B/4");
    // The identity must be back before the mode changes below: GM_COMPATIBLE is refused while
    // another world transform is set.
    ASSERT_TRUE(ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY));

    // In GM_COMPATIBLE the box is one pixel smaller at the right and bottom.
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_COMPATIBLE), GM_ADVANCED);
    // The box is given one pixel larger than before, so the ends fall on the same points as in
    // GM_ADVANCED.
    pieces = Pieces(One([](HDC h) { return Ellipse(h, 10, 20, 91, 101); }));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_POINT(pieces[0].points[0], 90, 60);
    EXPECT_POINT(pieces[0].points[9], 50, 100);
    // The table below needs the mode in which boxes count in full, so that 0,0 to 100,100 has its
    // centre exactly at 50,50.
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_ADVANCED), GM_COMPATIBLE);

    // Curves run counterclockwise from the first radial to the second. From the right (100,50) to
    // the top (50,0) is a quarter turn and one curve. From the top to the right is three quarters
    // and three curves, hence 1 + 3 * 3 = 10 points. Two equal radials give the full turn, not an
    // empty arc.
    struct Case {
        const char* what;
        std::function<BOOL(HDC)> draw;
        const char* entry;
        const char* po;
        std::vector<std::string> flags;
        // The pie's curve has 3 points where the quarter arc has 4. A piece that continues a
        // figure starts at the last point of the piece before it and does not repeat that point.
        size_t points; // of the curve piece
        double from[2], to[2]; // the curve's ends
    } cases[] = {
        {"a quarter arc", [](HDC h) { return Arc(h, 0, 0, 100, 100, 100, 50, 50, 0); }, "DrvStrokePath", "B/1", {"berz"}, 4,
         {100, 50}, {50, 0}},
        {"three quarters", [](HDC h) { return Arc(h, 0, 0, 100, 100, 50, 0, 100, 50); }, "DrvStrokePath", "B/3", {"berz"}, 10,
         {50, 0}, {100, 50}},
        {"the same radial twice", [](HDC h) { return Arc(h, 0, 0, 100, 100, 100, 50, 100, 50); }, "DrvStrokePath",
         "B/4", {"berz"}, 13, {100, 50}, {100, 50}},
        {"a pie", [](HDC h) { return Pie(h, 0, 0, 100, 100, 100, 50, 50, 0); }, "DrvStrokeAndFillPath", "B/2", {"br", "ecz"},
         3, {100, 50}, {50, 0}},
        {"a chord", [](HDC h) { return Chord(h, 0, 0, 100, 100, 100, 50, 50, 0); }, "DrvStrokeAndFillPath",
         "B/1", {"bercz"}, 4, {100, 50}, {50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = One(c.draw);
        EXPECT_EQ(Entry(line), c.entry);
        EXPECT_EQ(Field(line, "po"), c.po);
        pieces = Pieces(line);
        // Stops the test on a wrong number of pieces, since the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(pieces.size(), c.flags.size());
        for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].flags, c.flags[i]);
        // The curve is the last piece in each row; in the pie a line piece comes before it.
        const Piece& curve = pieces.back();
        ASSERT_EQ(curve.points.size(), c.points);
        // Only a curve that is a piece of its own begins with its start point. In the pie the
        // first point of this piece is already a control point, so the start is checked on the
        // line piece below.
        if (c.flags.size() == 1) EXPECT_POINT(curve.points.front(), c.from[0], c.from[1]);
        EXPECT_POINT(curve.points.back(), c.to[0], c.to[1]);
        if (c.flags.size() == 2) {
            EXPECT_POINT(pieces[0].points[0], 50, 50); // from the centre
            EXPECT_POINT(pieces[0].points[1], c.from[0], c.from[1]);
        }
    }

    // A rounded rectangle: four quarter corners joined by lines, closed.
    std::string round = One([](HDC h) { return RoundRect(h, 0, 0, 100, 60, 20, 10); });
    // Four corners and three lines make 7. The fourth side, up the right edge, is left to the
    // closing flag and is not counted.
    EXPECT_EQ(Field(round, "po"), "B/7");
    pieces = Pieces(round);
    ASSERT_EQ(pieces.size(), 7u) << "corner, line, corner, line, corner, line, corner";
    EXPECT_EQ(pieces.front().flags, "brz");
    EXPECT_EQ(pieces.back().flags, "ecz");
    // The corner ellipse of 20 x 10 gives radii of 10 and 5. The outline therefore starts on the
    // right edge 5 below the top and ends at 100,55, which is 5 above the bottom.
    EXPECT_POINT(pieces.front().points.front(), 100, 5);
    EXPECT_POINT(pieces.back().points.back(), 100, 55);
}

// ---------------------------------------------------------------- pens, mixes, fills

TEST_F(DrawTest, EachPenGivesItsLineAttributes) {
    Page();
    // The style arrays and the brush are captured by reference in the rows below, so they must
    // outlive the loop that makes the pens.
    const DWORD user[] = {5, 3};
    const DWORD user3[] = {4, 1, 2};
    const LOGBRUSH red = {BS_SOLID, RGB(255, 0, 0), 0};
    struct Case {
        const char* what;
        std::function<HPEN()> make;
        // The style list alternates dash and gap. Cosmetic styles have fixed lengths, such as 6;2
        // for a dash. A geometric PS_DASH grows with the pen: width 4 gives 12;4, three widths and
        // one. Entries of a user style are passed on unscaled, so 4;1;2 stays so at width 2.
        const char* la;
        // The colour follows the 's' as red, green and blue in hex: RGB(1, 2, 3) reads s010203,
        // although a COLORREF holds red in its lowest byte.
        const char* pen;
    } cases[] = {
        {"cosmetic solid", [] { return CreatePen(PS_SOLID, 0, RGB(0, 0, 255)); }, "cos,w=1", "s0000ff"},
        {"cosmetic 1 wide", [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); }, "cos,w=1", "s010203"},
        {"dash", [] { return CreatePen(PS_DASH, 1, 0); }, "cos,w=1,style=6;2", "s000000"},
        {"dot", [] { return CreatePen(PS_DOT, 0, 0); }, "cos,w=1,style=2;2", "s000000"},
        {"dash-dot", [] { return CreatePen(PS_DASHDOT, 0, 0); }, "cos,w=1,style=6;2;2;2", "s000000"},
        {"dash-dot-dot", [] { return CreatePen(PS_DASHDOTDOT, 0, 0); }, "cos,w=1,style=6;2;2;2;2;2", "s000000"},
        {"alternate", [&] { return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &red, 0, nullptr); }, "cos,w=1,alt",
         "sff0000"},
        {"cosmetic user style", [&] { return ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &red, 2, user); },
         "cos,w=1,style=5;3", "sff0000"},
        {"wide CreatePen", [] { return CreatePen(PS_SOLID, 5, RGB(0, 255, 0)); }, "geo,w=5,join=0,cap=0,miter=10",
         "s00ff00"},
        {"wide dashes draw solid", [] { return CreatePen(PS_DASH, 5, 0); }, "geo,w=5,join=0,cap=0,miter=10",
         "s000000"},
        {"flat, mitred, dashed",
         [&] { return ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 4, &red, 0, nullptr); },
         "geo,w=4,join=2,cap=2,miter=10,style=12;4", "sff0000"},
        {"square, bevelled",
         [&] { return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 3, &red, 0, nullptr); },
         "geo,w=3,join=1,cap=1,miter=10", "sff0000"},
        {"geometric user style", [&] { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &red, 3, user3); },
         "geo,w=2,join=0,cap=0,miter=10,style=4;1;2", "sff0000"},
    };
    for (const Case& c : cases) {
        // The pen is kept, not deleted here, because it is still selected when the round ends.
        HPEN pen = Keep(c.make());
        ASSERT_NE(SelectObject(hdc_, pen), nullptr);
        std::string line = One([](HDC h) { return MoveToEx(h, 10, 10, nullptr) && LineTo(h, 20, 20); });
        EXPECT_EQ(Field(line, "la"), c.la) << c.what;
        EXPECT_EQ(Field(line, "pen"), c.pen) << c.what;
        EXPECT_EQ(Field(line, "xf"), "0:1,0,0,1,0,0") << c.what << ": the world-to-device transform";
    }

    FLOAT old = 0;
    // The old limit comes back through the pointer, which shows that a new context starts with 10.
    ASSERT_TRUE(SetMiterLimit(hdc_, 4.5f, &old));
    EXPECT_EQ(old, 10.0f);
    SetLastError(kPoison);
    // The refused value must not change the limit. The pen drawn below proves it: its line still
    // has miter=4.5.
    EXPECT_FALSE(SetMiterLimit(hdc_, 0.5f, nullptr)) << "below 1";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    SelectObject(hdc_, Keep(ExtCreatePen(PS_GEOMETRIC | PS_JOIN_MITER, 6, &red, 0, nullptr)));
    EXPECT_EQ(Field(One([](HDC h) { return LineTo(h, 30, 30); }), "la"), "geo,w=6,join=2,cap=0,miter=4.5");

    // A null pen fills only, a null brush strokes only, both draw nothing.
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    EXPECT_EQ(Entry(One([](HDC h) { return Rectangle(h, 0, 0, 10, 10); })), "DrvFillPath");
    SelectObject(hdc_, GetStockObject(BLACK_PEN));
    SelectObject(hdc_, GetStockObject(NULL_BRUSH));
    EXPECT_EQ(Entry(One([](HDC h) { return Rectangle(h, 0, 0, 10, 10); })), "DrvStrokePath");
    // With both null the calls still succeed, and the empty log below shows that neither of them
    // reached the driver.
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
    EXPECT_TRUE(LineTo(hdc_, 5, 5));
    EXPECT_TRUE(Drawn().empty());
}

// The mix: the ROP2 below, and above it R2_NOP for a transparent
// background or the ROP2 again; fills carry the fill mode.
TEST_F(DrawTest, TheMixFollowsTheRop2AndTheBackgroundMode) {
    Page();
    struct Case {
        int rop2, bkMode;
        // The low byte is the ROP2 for the foreground, the high byte the one for the background.
        // R2_COPYPEN is 13, so OPAQUE gives 0x0d0d, and TRANSPARENT puts R2_NOP, 11, on top:
        // 0x0b0d.
        const char* mix;
    } cases[] = {
        {R2_COPYPEN, OPAQUE, "0x0d0d"}, {R2_COPYPEN, TRANSPARENT, "0x0b0d"}, {R2_XORPEN, OPAQUE, "0x0707"},
        {R2_WHITE, TRANSPARENT, "0x0b10"}, {R2_BLACK, OPAQUE, "0x0101"},    {R2_NOP, OPAQUE, "0x0b0b"},
    };
    for (const Case& c : cases) {
        SetROP2(hdc_, c.rop2);
        SetBkMode(hdc_, c.bkMode);
        // From the second round on, the line starts at 9,9, where the last one ended, because
        // Rectangle does not move the position. A line without length still makes its one driver
        // call, and so does R2_NOP, which changes no pixel.
        EXPECT_EQ(Field(One([](HDC h) { return LineTo(h, 9, 9); }), "mix"), c.mix) << "stroke, ROP2 " << c.rop2;
        EXPECT_EQ(Field(One([](HDC h) { return Rectangle(h, 1, 1, 9, 9); }), "mix"), c.mix) << "fill, ROP2 " << c.rop2;
    }
    // The return values are those of the table's last row. Both calls also bring back the defaults
    // for the fill mode checks below.
    EXPECT_EQ(SetROP2(hdc_, R2_COPYPEN), R2_NOP);
    EXPECT_EQ(SetBkMode(hdc_, OPAQUE), OPAQUE);
    SetLastError(kPoison);
    // The ROP2 codes run from 1 to 16, so 17 is the first value past them. Zero is no valid code
    // and can therefore stand for failure.
    EXPECT_EQ(SetROP2(hdc_, 17), 0);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetBkMode(hdc_, 3), 0);

    EXPECT_EQ(Field(One([](HDC h) { return Rectangle(h, 1, 1, 9, 9); }), "fill"), "1") << "ALTERNATE by default";
    EXPECT_EQ(SetPolyFillMode(hdc_, WINDING), ALTERNATE);
    EXPECT_EQ(Field(One([](HDC h) { return Rectangle(h, 1, 1, 9, 9); }), "fill"), "2");
    EXPECT_EQ(SetPolyFillMode(hdc_, 0), 0) << "no such mode";
}

// ---------------------------------------------------------------- clipping

TEST_F(DrawTest, TheClipObjectFollowsTheClipRegionOnTheSurface) {
    Page(); // the surface is 100 x 200 pixels
    HRGN left = Keep(CreateRectRgn(0, 0, 40, 40));
    HRGN right = Keep(CreateRectRgn(50, 0, 90, 40));
    // CombineRgn writes into a region that must already exist, so an empty one is made to receive
    // the result.
    HRGN both = Keep(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(CombineRgn(both, left, right, RGN_OR), COMPLEXREGION);
    HRGN strips = Keep(CreateRectRgn(0, 0, 0, 0));
    for (int i = 0; i < 5; ++i) {
        // Strip i covers the rows from 20 * i to 20 * i + 10, which leaves gaps of ten rows. The
        // five stay separate rectangles, with common bounds of 0,0,100,90.
        HRGN strip = CreateRectRgn(0, i * 20, 100, i * 20 + 10);
        CombineRgn(strips, strips, strip, RGN_OR);
        // The union has already been written to `strips`, so the single strip can go at once.
        DeleteObject(strip);
    }
    // Reaches past the right and bottom edge. Cut to the surface of 100 x 200, it leaves
    // 50,150,100,200, which is what the driver is given.
    HRGN beyond = Keep(CreateRectRgn(50, 150, 300, 400));
    struct Case {
        const char* what;
        std::function<void(HDC)> setUp;
        std::function<BOOL(HDC)> draw;
        // T means no clipping is needed, R one rectangle, and C several, with the bounds before
        // the colon and the rectangles after it. Two and four rectangles give C2, five give C3. A
        // clip rectangle that was set is reported as R even when the drawing lies well inside it.
        const char* clip; // NULL: nothing reaches the driver
    } cases[] = {
        {"no clip, on the surface", [](HDC) {}, [](HDC h) { return Rectangle(h, 10, 10, 50, 50); }, "T"},
        {"no clip, over the edge", [](HDC) {}, [](HDC h) { return Rectangle(h, -10, -10, 50, 50); },
         "R(0,0,100,200)"},
        {"no clip, off the surface", [](HDC) {}, [](HDC h) { return Rectangle(h, 200, 300, 250, 350); }, nullptr},
        {"IntersectClipRect", [](HDC h) { IntersectClipRect(h, 10, 10, 60, 60); },
         [](HDC h) { return Rectangle(h, 20, 20, 30, 30); }, "R(10,10,60,60)"},
        {"two rectangles", [&](HDC h) { SelectClipRgn(h, both); }, [](HDC h) { return Rectangle(h, 0, 0, 99, 99); },
         "C2(0,0,90,40):(0,0,40,40)(50,0,90,40)"},
        {"ExcludeClipRect", [](HDC h) { ExcludeClipRect(h, 40, 40, 60, 60); },
         [](HDC h) { return Rectangle(h, 0, 0, 99, 99); },
         "C2(0,0,100,200):(0,0,100,40)(0,40,40,60)(60,40,100,60)(0,60,100,200)"},
        {"five strips", [&](HDC h) { SelectClipRgn(h, strips); }, [](HDC h) { return Rectangle(h, 0, 0, 99, 99); },
         "C3(0,0,100,90):(0,0,100,10)(0,20,100,30)(0,40,100,50)(0,60,100,70)(0,80,100,90)"},
        {"a region beyond the surface", [&](HDC h) { SelectClipRgn(h, beyond); },
         [](HDC h) { return Rectangle(h, 0, 0, 99, 199); }, "R(50,150,100,200)"},
        {"a drawing outside the clip", [](HDC h) { IntersectClipRect(h, 10, 10, 20, 20); },
         [](HDC h) { return Rectangle(h, 50, 50, 60, 60); }, nullptr},
        {"a clip with nothing left", [](HDC h) { IntersectClipRect(h, 10, 10, 20, 20), IntersectClipRect(h, 30, 30, 40, 40); },
         [](HDC h) { return Rectangle(h, 0, 0, 50, 50); }, nullptr},
        {"a logical rectangle mapped", [](HDC h) { SetViewportOrgEx(h, 5, 7, nullptr), IntersectClipRect(h, 0, 0, 10, 10); },
         [](HDC h) { return Rectangle(h, 0, 0, 5, 5); }, "R(5,7,15,17)"},
        {"SelectObject of a region", [&](HDC h) { SelectObject(h, left); },
         [](HDC h) { return Rectangle(h, 0, 0, 99, 99); }, "R(0,0,40,40)"},
        {"the clip removed", [&](HDC h) { SelectClipRgn(h, both), SelectClipRgn(h, nullptr); },
         [](HDC h) { return Rectangle(h, 10, 10, 50, 50); }, "T"},
        {"restored", [](HDC h) { int level = SaveDC(h); IntersectClipRect(h, 0, 0, 5, 5); RestoreDC(h, level); },
         [](HDC h) { return Rectangle(h, 10, 10, 50, 50); }, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs inside its own save level, so a clip region or viewport origin set by one
        // row is gone before the next one starts.
        int level = SaveDC(hdc_);
        c.setUp(hdc_);
        SetLastError(kPoison);
        // A drawing that is clipped away completely still succeeds; only the missing log line
        // tells it apart.
        EXPECT_TRUE(c.draw(hdc_));
        Log lines = Drawn();
        if (!c.clip) {
            EXPECT_TRUE(lines.empty()) << "clipped away: no driver call";
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(Field(lines[0], "clip"), c.clip);
        }
        ASSERT_TRUE(RestoreDC(hdc_, level));
    }
    // The return value tells the kind of clip that results: two rectangles first, then the part of
    // the left one inside 0,0,30,30, then nothing, as 50,50,60,60 does not touch what was left.
    EXPECT_EQ(SelectClipRgn(hdc_, both), COMPLEXREGION);
    EXPECT_EQ(IntersectClipRect(hdc_, 0, 0, 30, 30), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(hdc_, 50, 50, 60, 60), NULLREGION);
    SetLastError(kPoison);
    EXPECT_EQ(ExtSelectClipRgn(hdc_, nullptr, RGN_AND), ERROR) << "only RGN_COPY takes no region";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    // The combine modes end at RGN_COPY, which is 5.
    EXPECT_EQ(CombineRgn(both, left, right, 6), ERROR);
}

// ---------------------------------------------------------------- coordinate spaces

TEST_F(DrawTest, MappingModesAndWorldTransformsMapThePoints) {
    Page(); // 10 x 20 mm of 100 x 200 pixels: 10 pixels a millimetre
    // x' = -y + 50 and y' = x, so 10,10 goes to 40,10 and 20,30 goes to 20,20. The shift of 50
    // keeps the turned line on the surface.
    const XFORM quarterTurn = {0, 1, -1, 0, 50, 0};
    const XFORM twice = {2, 0, 0, 2, 0, 0};
    const XFORM along = {1, 0, 0, 1, 10, 0};
    struct Case {
        const char* what;
        std::function<void(HDC)> setUp;
        // At 10 pixels a millimetre one MM_LOMETRIC unit is one pixel, and y counts up from the
        // origin put at 200: 10 becomes 190. An MM_HIMETRIC unit is a tenth of a pixel, so 10,10
        // becomes 1,199.
        const char* path; // of MoveTo (10, 10), LineTo (20, 30)
    } cases[] = {
        {"MM_TEXT", [](HDC) {}, "ber:10,10;20,30"},
        {"a viewport origin", [](HDC h) { SetViewportOrgEx(h, 5, 7, nullptr); }, "ber:15,17;25,37"},
        {"a window origin", [](HDC h) { SetWindowOrgEx(h, 5, 7, nullptr); }, "ber:5,3;15,23"},
        {"MM_LOMETRIC, y up", [](HDC h) { SetMapMode(h, MM_LOMETRIC), SetViewportOrgEx(h, 0, 200, nullptr); },
         "ber:10,190;20,170"},
        {"MM_HIMETRIC", [](HDC h) { SetMapMode(h, MM_HIMETRIC), SetViewportOrgEx(h, 0, 200, nullptr); },
         "ber:1,199;2,197"},
        {"MM_ANISOTROPIC",
         [](HDC h) {
             // The mapping mode is set first because the extents take effect only in the two modes
             // that scale freely. Here x is halved (50/100) and y doubled (200/100), so 20,30
             // becomes 10,60.
             SetMapMode(h, MM_ANISOTROPIC), SetWindowExtEx(h, 100, 100, nullptr), SetViewportExtEx(h, 50, 200, nullptr);
         },
         "ber:5,20;10,60"},
        {"MM_ISOTROPIC keeps units square",
         [](HDC h) {
             // The viewport of 100 x 50 is cut to 50 x 50 to keep both axes alike, so x is halved
             // as well as y and 20,30 becomes 10,15.
             SetMapMode(h, MM_ISOTROPIC), SetWindowExtEx(h, 100, 100, nullptr), SetViewportExtEx(h, 100, 50, nullptr);
         },
         "ber:5,5;10,15"},
        {"a world quarter turn",
         [&](HDC h) { SetGraphicsMode(h, GM_ADVANCED), SetWorldTransform(h, &quarterTurn); }, "ber:40,10;20,20"},
        {"scaled, then moved",
         [&](HDC h) {
             // GM_ADVANCED has to come first, since a world transform is refused without it. The
             // multiplication from the right applies the shift last: 10 * 2 + 10 = 30.
             SetGraphicsMode(h, GM_ADVANCED), SetWorldTransform(h, &twice),
                 ModifyWorldTransform(h, &along, MWT_RIGHTMULTIPLY);
         },
         "ber:30,20;50,60"},
        {"moved, then scaled",
         [&](HDC h) {
             // From the left the shift applies before the scaling: (10 + 10) * 2 = 40.
             SetGraphicsMode(h, GM_ADVANCED), SetWorldTransform(h, &twice),
                 ModifyWorldTransform(h, &along, MWT_LEFTMULTIPLY);
         },
         "ber:40,20;60,60"},
        {"the world and the page",
         [&](HDC h) {
             // The world transform runs before the page mapping: 10 * 2 + 1 = 21 and 10 * 2 + 2 =
             // 22.
             SetGraphicsMode(h, GM_ADVANCED), SetWorldTransform(h, &twice), SetViewportOrgEx(h, 1, 2, nullptr);
         },
         "ber:21,22;41,62"},
    };
    for (const Case& c : cases) {
        // The save level takes back the mapping mode, the graphics mode and the world transform
        // together, so each row starts from MM_TEXT in GM_COMPATIBLE.
        int level = SaveDC(hdc_);
        c.setUp(hdc_);
        std::string line = One([](HDC h) { return MoveToEx(h, 10, 10, nullptr) && LineTo(h, 20, 30); });
        EXPECT_EQ(Field(line, "path"), c.path) << c.what;
        ASSERT_TRUE(RestoreDC(hdc_, level));
    }

    // A geometric pen's width stays in world units; the transform maps it.
    SelectObject(hdc_, Keep(CreatePen(PS_SOLID, 5, 0)));
    // No save level surrounds this part. The mode stays on for the checks below, one of which
    // expects MM_LOMETRIC as the previous mode.
    SetMapMode(hdc_, MM_LOMETRIC);
    SetViewportOrgEx(hdc_, 0, 200, nullptr);
    std::string line = One([](HDC h) { return MoveToEx(h, 10, 10, nullptr) && LineTo(h, 20, 30); });
    EXPECT_EQ(Field(line, "la"), "geo,w=5,join=0,cap=0,miter=10");
    // After the colon come the four matrix values and the shift: y is negated and moved down by
    // 200.
    EXPECT_EQ(Field(line, "xf"), "2:1,0,0,-1,0,200");
    // With y up, a GM_COMPATIBLE rectangle still loses its bottom pixel row.
    EXPECT_EQ(Field(One([](HDC h) { return Rectangle(h, 10, 190, 50, 170); }), "path"), "berc:49,10;10,10;10,29;49,29");

    SetLastError(kPoison);
    EXPECT_FALSE(SetWorldTransform(hdc_, &twice)) << "GM_COMPATIBLE has no world transform";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_ADVANCED), GM_COMPATIBLE);
    // The determinant is 1 * 4 - 2 * 2 = 0, so all points would fall on one line.
    const XFORM flat = {1, 2, 2, 4, 0, 0};
    EXPECT_FALSE(SetWorldTransform(hdc_, &flat)) << "no inverse";
    ASSERT_TRUE(SetWorldTransform(hdc_, &twice));
    EXPECT_EQ(SetGraphicsMode(hdc_, GM_COMPATIBLE), 0) << "not while the world transform is not the identity";
    ASSERT_TRUE(ModifyWorldTransform(hdc_, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(hdc_, GM_COMPATIBLE), GM_ADVANCED);
    EXPECT_EQ(SetMapMode(hdc_, 9), 0);
    // The previous mode is still MM_LOMETRIC, so the refused mode 9 above changed nothing.
    ASSERT_EQ(SetMapMode(hdc_, MM_ANISOTROPIC), MM_LOMETRIC);
    EXPECT_FALSE(SetWindowExtEx(hdc_, 0, 10, nullptr)) << "no zero extents";

    // Points beyond what 28.4 holds are refused, not wrapped.
    ASSERT_EQ(SetMapMode(hdc_, MM_TEXT), MM_ANISOTROPIC);
    SetLastError(kPoison);
    // 28.4 keeps 4 bits for the fraction, so 200,000,000 pixels would need 3,200,000,000 units,
    // more than the 2,147,483,647 a signed 32-bit value can hold.
    EXPECT_FALSE(Rectangle(hdc_, 0, 0, 200000000, 10));
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Drawn().empty());
}

// ---------------------------------------------------------------- brushes

namespace {

// A packed 8 x 8 DIB of `bits` per pixel, bottom up, its top-left pixel
// `first` (an index, or a 16, 24 or 32-bit value) and all else 0.
std::vector<BYTE> Dib(WORD bits, DWORD colors, const std::vector<RGBQUAD>& table, DWORD first) {
    // `colors` has to equal the size of `table`: the header names the number of entries, and the
    // rows are expected right behind them. Depths without a table pass 0 and an empty one.
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = 8;
    h.biHeight = 8;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = BI_RGB;
    h.biClrUsed = colors;
    // Rows are padded to 32 bits. Eight pixels take 4 bytes at both 1 and 4 bits, 8 bytes at 8
    // bits and 24 at 24 bits, and these are the strides the realized patterns show.
    size_t stride = (8 * bits + 31) / 32 * 4;
    std::vector<BYTE> dib(sizeof h + table.size() * sizeof(RGBQUAD) + stride * 8, 0);
    memcpy(dib.data(), &h, sizeof h);
    // The data() of an empty vector may be null, which memcpy must not be given even for a length
    // of 0.
    if (!table.empty()) memcpy(dib.data() + sizeof h, table.data(), table.size() * sizeof(RGBQUAD));
    // The top row of the picture comes last in memory, behind the header, the colours and seven
    // other rows.
    BYTE* top = dib.data() + sizeof h + table.size() * sizeof(RGBQUAD) + stride * 7; // bottom up: the last row
    switch (bits) {
    // The leftmost pixel sits in the highest bits of the byte: index 1 becomes 0x80 here, and at 4
    // bits index 3 becomes 0x30.
    case 1: top[0] = (BYTE)(first << 7); break;
    case 4: top[0] = (BYTE)(first << 4); break;
    case 8: top[0] = (BYTE)first; break;
    // Copies the low bytes of a little-endian value, so the 24-bit 0x302010 is stored as 10 20 30,
    // that is blue, green, red.
    default: memcpy(top, &first, bits / 8); break;
    }
    return dib;
}

} // namespace

// DrvRealizeBrush runs once per brush with a pattern surface at the brush's
// own depth (bottom-up DIBs bottom up: negative lDelta, pvScan0 the top
// row) and a translation to the blue-green-red device; later drawings
// reuse the realization.
TEST_F(DrawTest, EachBrushIsRealizedOnceAtItsOwnDepth) {
    Page();
    // An RGBQUAD lists blue first, so {0, 0, 255, 0} is red.
    const std::vector<RGBQUAD> two = {{0, 0, 255, 0}, {255, 0, 0, 0}}; // red, blue
    std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 0, 0, 0});
    sixteen[3] = RGBQUAD{0x33, 0x22, 0x11, 0};
    const std::vector<RGBQUAD> four = {{0, 0, 0, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}, {0xAA, 0xBB, 0xCC, 0}};
    struct Case {
        WORD bits;
        std::vector<BYTE> dib;
        // `first` is the colour of the top-left pixel as red, green and blue. The 1-bit brush has
        // index 1 there, the blue entry, so 0x0000ff; at 16 bits 0x7C00 has all five red bits set
        // and gives 0xff0000. For depths with a colour table, xlate ends with the number of
        // entries and at most the first four of them.
        const char* realize; // the DrvRealizeBrush line past its name
    } cases[] = {
        {1, Dib(1, 2, two, 1), "hatch=6 pattern=1,8x8,-4 first=0x0000ff xlate=2,1,8,2:ff0000;0000ff"},
        {4, Dib(4, 16, sixteen, 3), "hatch=6 pattern=2,8x8,-4 first=0x112233 xlate=2,1,8,16:000000;000000;000000;112233"},
        {8, Dib(8, 4, four, 3), "hatch=6 pattern=3,8x8,-8 first=0xccbbaa xlate=2,1,8,4:000000;030201;060504;ccbbaa"},
        {16, Dib(16, 0, {}, 0x7C00), "hatch=6 pattern=4,8x8,-16 first=0xff0000 xlate=0,2,8,0"},
        {24, Dib(24, 0, {}, 0x302010), "hatch=6 pattern=5,8x8,-24 first=0x302010 xlate=1,8,8,0"},
        {32, Dib(32, 0, {}, 0x00405060), "hatch=6 pattern=6,8x8,-32 first=0x405060 xlate=1,8,8,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits per pixel");
        HBRUSH brush = Keep(CreateDIBPatternBrushPt(c.dib.data(), DIB_RGB_COLORS));
        SelectObject(hdc_, brush);
        // The driver numbers its realizations through the rounds, so the expected name "rb" plus a
        // number is worked out from the count before this brush.
        int before = control_.realized;
        ASSERT_TRUE(Rectangle(hdc_, 0, 0, 10, 10));
        // The temporary vector lives until the end of the whole statement, so its pointer is good
        // for the length of the call.
        ASSERT_TRUE(Polygon(hdc_, std::vector<POINT>{{0, 0}, {5, 5}, {0, 5}}.data(), 3));
        ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
        Log lines = Drawn();
        // Three drawings give four lines: the realization, then the fill, the polygon and the
        // PatBlt that share it.
        ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), c.realize) << "realized inside the first drawing";
        std::string rb = "rb" + std::to_string(before + 1);
        EXPECT_EQ(Field(lines[1], "brush"), rb);
        EXPECT_EQ(Field(lines[2], "brush"), rb) << "the realization is kept";
        EXPECT_EQ(Field(lines[3], "brush"), rb);
        EXPECT_EQ(control_.realized, before + 1);
    }

    // Hatches: the index and an 8 x 8 one-bit pattern of {background, line}.
    HBRUSH cross = Keep(CreateHatchBrush(HS_CROSS, RGB(0, 255, 0)));
    SelectObject(hdc_, cross);
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    Log lines = Drawn();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "hatch=4 pattern=1,8x8,4 first=0xffffff xlate=2,1,8,2:ffffff;00ff00");
    // A new background colour is a new palette: realized again.
    SetBkColor(hdc_, RGB(0, 0, 255));
    // The same brush is still selected. Two lines instead of one show that it was realized anew,
    // and the first colour entry has become the new blue.
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    lines = Drawn();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Field(lines[0], "xlate"), "2,1,8,2:0000ff;00ff00");
    // Each round selects a new brush, so each logs a realization and a blit.
    for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        SelectObject(hdc_, Keep(CreateHatchBrush(hatch, 0)));
        ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
        lines = Drawn();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(Field(lines[0], "hatch"), std::to_string(hatch));
    }

    // A monochrome bitmap takes the text colour for 0 bits and the
    // background for 1 bits; a 24-bit bitmap its own pixels.
    const WORD ones[8] = {0xFFFF, 0, 0, 0, 0, 0, 0, 0};
    SetTextColor(hdc_, RGB(255, 0, 0));
    // Both the bitmap and the brush made from it are kept, so each is deleted at the end.
    SelectObject(hdc_, Keep(CreatePatternBrush(Keep(CreateBitmap(8, 8, 1, 1, ones)))));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    lines = Drawn();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "hatch=6 pattern=1,8x8,4 first=0x0000ff xlate=2,1,8,2:ff0000;0000ff");
    // Two pixels take 6 bytes, already a multiple of 16 bits. The realized pattern pads its rows
    // to 32 bits, which makes its stride 8. The bytes 01 02 03 are blue, green and red and read
    // 0x030201.
    const BYTE rgb[2 * 2 * 3 + 2 * 2] = {0x01, 0x02, 0x03}; // rows padded to 16 bits
    SelectObject(hdc_, Keep(CreatePatternBrush(Keep(CreateBitmap(2, 2, 1, 24, rgb)))));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    lines = Drawn();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "hatch=6 pattern=5,2x2,8 first=0x030201 xlate=1,8,8,0");

    // Solid brushes carry their device index and need no realization.
    SelectObject(hdc_, Keep(CreateSolidBrush(RGB(0x12, 0x34, 0x56))));
    EXPECT_EQ(Field(One([](HDC h) { return PatBlt(h, 0, 0, 5, 5, PATCOPY); }), "brush"), "s123456");

    // A refused realization leaves the brush without one; the drawing goes on.
    control_.refuseRealize = TRUE;
    SelectObject(hdc_, Keep(CreateHatchBrush(HS_VERTICAL, 0)));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    lines = Drawn();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Field(lines[1], "brush"), "rb-");

    // Deleting a selected brush keeps it in use until another is selected.
    HBRUSH doomed = CreateSolidBrush(RGB(1, 1, 1));
    SelectObject(hdc_, doomed);
    EXPECT_TRUE(DeleteObject(doomed));
    EXPECT_EQ(Field(One([](HDC h) { return PatBlt(h, 0, 0, 5, 5, PATCOPY); }), "brush"), "s010101");
    SetLastError(kPoison);
    // The handle is refused although the brush is still the selected one: deleting ends the handle
    // at once, while the object lasts as long as the context uses it.
    EXPECT_EQ(SelectObject(hdc_, doomed), nullptr);
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
}

// ---------------------------------------------------------------- PatBlt

TEST_F(DrawTest, PatBltIsABitBltOfTheBrush) {
    Page();
    struct Case {
        int x, y, w, h;
        DWORD rop;
        // The blit's rop4 holds the ROP's byte twice: PATCOPY has 0xF0 and gives 0xf0f0. Negative
        // sizes are turned round, so 30,40 with -20,-30 becomes 10,10,30,40. A ROP that needs no
        // pattern carries no brush. The rectangle that starts at -5 is passed uncut, with the
        // surface as its clip.
        const char* line; // past the entry's name
    } cases[] = {
        {10, 10, 20, 30, PATCOPY, "rect=(10,10,30,40) clip=T brush=sffffff rop4=0xf0f0"},
        {30, 40, -20, -30, PATINVERT, "rect=(10,10,30,40) clip=T brush=sffffff rop4=0x5a5a"},
        {0, 0, 5, 5, DSTINVERT, "rect=(0,0,5,5) clip=T brush=none rop4=0x5555"},
        {-5, 0, 10, 5, BLACKNESS, "rect=(-5,0,5,5) clip=R(0,0,100,200) brush=none rop4=0x0000"},
        {0, 0, 5, 5, WHITENESS, "rect=(0,0,5,5) clip=T brush=none rop4=0xffff"},
    };
    for (const Case& c : cases) {
        std::string line = One([&](HDC h) { return PatBlt(h, c.x, c.y, c.w, c.h, c.rop); });
        EXPECT_EQ(line.substr(0, line.find('#')), "DrvBitBlt");
        EXPECT_EQ(line.substr(line.find(' ') + 1), c.line);
    }
    // Succeeds without a driver call, as the empty log below confirms for this call and the
    // refused one.
    EXPECT_TRUE(PatBlt(hdc_, 10, 10, 0, 5, PATCOPY)) << "an empty rectangle";
    SetLastError(kPoison);
    EXPECT_FALSE(PatBlt(hdc_, 0, 0, 5, 5, 0x00CC0020)) << "SRCCOPY reads a source";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Drawn().empty());

    // Under a slant the rectangle is filled as a path with the ROP's mix.
    const XFORM slant = {1, 0.5f, 0, 1, 0, 0};
    ASSERT_EQ(SetGraphicsMode(hdc_, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(hdc_, &slant));
    std::string line = One([](HDC h) { return PatBlt(h, 10, 10, 20, 20, PATINVERT); });
    EXPECT_EQ(Entry(line), "DrvFillPath");
    EXPECT_EQ(Field(line, "mix"), "0x0707") << "PATINVERT is R2_XORPEN";
    EXPECT_EQ(Field(line, "path"), "berc:10,15;30,25;30,45;10,35");
}

// ---------------------------------------------------------------- path brackets

TEST_F(DrawTest, APathBracketDrawsOnceWhenItIsStrokedOrFilled) {
    Page();
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(MoveToEx(hdc_, 10, 10, nullptr));
    ASSERT_TRUE(LineTo(hdc_, 50, 10));
    ASSERT_TRUE(LineTo(hdc_, 50, 50));
    // Closing leaves the current position at 50,50, the last point given, and does not move it
    // back to 10,10. The next LineTo therefore starts its figure there.
    ASSERT_TRUE(CloseFigure(hdc_));
    ASSERT_TRUE(LineTo(hdc_, 60, 60)) << "a new figure from the current position";
    ASSERT_TRUE(Rectangle(hdc_, 70, 70, 80, 80));
    // Drawn at once even inside the bracket. It is the only line in the log here, so the lines and
    // the rectangle were recorded and not drawn.
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 1, 1, BLACKNESS)) << "not part of a path";
    Log lines = Drawn();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Entry(lines[0]), "DrvBitBlt");
    ASSERT_TRUE(EndPath(hdc_));
    // The bracket is closed, so this line goes to the driver and does not join the finished path,
    // which still waits to be drawn.
    ASSERT_TRUE(LineTo(hdc_, 1, 1));
    EXPECT_EQ(Drawn().size(), 1u) << "after EndPath the shapes draw again";
    std::string line = One([](HDC h) { return StrokeAndFillPath(h); });
    EXPECT_EQ(Entry(line), "DrvStrokeAndFillPath");
    // Three figures: the triangle, the single line from 50,50 and the rectangle, without its right
    // and bottom edge as usual. The line was left open and gets its 'c' only because the path is
    // filled.
    EXPECT_EQ(Field(line, "path"), "berc:10,10;50,10;50,50|berc:50,50;60,60|berc:79,70;70,70;70,79;79,79")
        << "a fill closes every figure";
    SetLastError(kPoison);
    EXPECT_FALSE(StrokePath(hdc_)) << "the path went with its drawing";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);

    struct Case {
        std::function<BOOL(HDC)> draw;
        const char* entry;
        // Curve and line become two pieces of one figure, and the second holds only its end point
        // 4,4. Stroking leaves the figure open, filling adds 'c' to its last piece.
        const char* path;
    } cases[] = {
        {StrokePath, "DrvStrokePath", "brz:0,0;1,1;2,2;3,3|e:4,4"},
        {FillPath, "DrvFillPath", "brz:0,0;1,1;2,2;3,3|ec:4,4"},
    };
    const POINT curve[] = {{1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        ASSERT_TRUE(BeginPath(hdc_));
        // PolyBezierTo takes its first point from the current position, so the three points of
        // `curve` make one full Bezier curve from 0,0.
        MoveToEx(hdc_, 0, 0, nullptr);
        ASSERT_TRUE(PolyBezierTo(hdc_, curve, 3));
        ASSERT_TRUE(LineTo(hdc_, 4, 4));
        ASSERT_TRUE(EndPath(hdc_));
        std::string drawn = One(c.draw);
        EXPECT_EQ(Entry(drawn), c.entry);
        EXPECT_EQ(Field(drawn, "path"), c.path);
    }

    // An aborted or empty bracket draws nothing; a bracket left open goes with the context.
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(Rectangle(hdc_, 0, 0, 5, 5));
    ASSERT_TRUE(AbortPath(hdc_));
    // Aborting throws the recorded shape away, so there is no path to fill. An empty bracket that
    // was properly ended is different: it leaves a path, and stroking that succeeds.
    EXPECT_FALSE(FillPath(hdc_));
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(EndPath(hdc_));
    EXPECT_TRUE(StrokePath(hdc_)) << "an empty path: nothing to draw";
    EXPECT_FALSE(EndPath(hdc_)) << "no bracket open";
    EXPECT_FALSE(CloseFigure(hdc_));
    // Left open on purpose when the test ends, with an ellipse in it.
    ASSERT_TRUE(BeginPath(hdc_));
    ASSERT_TRUE(Ellipse(hdc_, 0, 0, 5, 5));
    EXPECT_TRUE(Drawn().empty());
}

// ---------------------------------------------------------------- refusals

TEST_F(DrawTest, BadCountsAndDrawingOutsideAPageAreRefused) {
    Page(false);
    // Eight points are enough for the sums of both count arrays, 4 and 6. PolyBezier needs one
    // point and then three for each curve, so 3 and 5 do not fit; PolyBezierTo needs multiples of
    // three.
    const POINT pts[8] = {};
    const INT bad[] = {3, 1};
    const INT good[] = {3, 3};
    struct Case {
        const char* what;
        std::function<BOOL(HDC)> draw;
    } badCounts[] = {
        {"Polyline of 1", [&](HDC h) { return Polyline(h, pts, 1); }},
        {"Polyline of -1", [&](HDC h) { return Polyline(h, pts, -1); }},
        {"Polyline without points", [](HDC h) { return Polyline(h, nullptr, 2); }},
        {"PolylineTo of 0", [&](HDC h) { return PolylineTo(h, pts, 0); }},
        {"Polygon of 1", [&](HDC h) { return Polygon(h, pts, 1); }},
        {"PolyBezier of 3", [&](HDC h) { return PolyBezier(h, pts, 3); }},
        {"PolyBezier of 5", [&](HDC h) { return PolyBezier(h, pts, 5); }},
        {"PolyBezierTo of 2", [&](HDC h) { return PolyBezierTo(h, pts, 2); }},
        {"PolyPolygon with a count of 1", [&](HDC h) { return PolyPolygon(h, pts, bad, 2); }},
        {"PolyPolygon of no polygons", [&](HDC h) { return PolyPolygon(h, pts, good, 0); }},
        {"PolyPolygon without counts", [&](HDC h) { return PolyPolygon(h, pts, nullptr, 2); }},
    };
    for (const Case& c : badCounts) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.draw(hdc_)) << c.what;
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    // Outside a page nothing reaches the driver; the context's state still changes.
    Case shapes[] = {
        {"LineTo", [](HDC h) { return LineTo(h, 5, 5); }},
        {"Rectangle", [](HDC h) { return Rectangle(h, 0, 0, 5, 5); }},
        {"Polygon", [&](HDC h) { return Polygon(h, pts, 3); }},
        {"PatBlt", [](HDC h) { return PatBlt(h, 0, 0, 5, 5, PATCOPY); }},
    };
    for (const Case& c : shapes) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.draw(hdc_)) << c.what << " before StartPage";
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    // State calls need no page: the position and the selected brush can change before StartPage.
    EXPECT_TRUE(MoveToEx(hdc_, 1, 1, nullptr));
    EXPECT_NE(SelectObject(hdc_, GetStockObject(BLACK_BRUSH)), nullptr);
    // The page is opened and ended at once, so that the same shapes can be tried between EndPage
    // and the next StartPage.
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_GT(EndPage(hdc_), 0);
    for (const Case& c : shapes) EXPECT_FALSE(c.draw(hdc_)) << c.what << " after EndPage";
    EXPECT_TRUE(Drawn().empty());

    // Other contexts: none, an escape context.
    HDC escape = plat_GdiCreateEscapeDC([](void*, int, int, const void*, int, void*) { return 1; }, nullptr);
    ASSERT_NE(escape, nullptr);
    // The cast gives both list elements the type HDC, without which the loop's type cannot be
    // deduced.
    for (HDC h : {escape, (HDC)nullptr}) {
        SetLastError(kPoison);
        EXPECT_FALSE(Rectangle(h, 0, 0, 5, 5));
        EXPECT_ERROR(ERROR_INVALID_HANDLE);
        EXPECT_EQ(SelectObject(h, GetStockObject(BLACK_PEN)), nullptr);
    }
    // This context is not the fixture's hdc_, so the test deletes it itself.
    EXPECT_TRUE(DeleteDC(escape));
}

TEST_F(DrawTest, BadPensBrushesAndDibsAreRefused) {
    // No page is opened here: pens, brushes and bitmaps are made without a context.
    const LOGBRUSH solid = {BS_SOLID, 0, 0};
    const LOGBRUSH hatched = {BS_HATCHED, 0, HS_CROSS};
    const LOGBRUSH badHatch = {BS_HATCHED, 0, 6};
    const DWORD zeros[] = {0, 0};
    // The first entry is not zero, so the list cannot be refused for being all zeros; what is
    // wrong is its length, one more than the 16 entries a style may have.
    const DWORD seventeen[17] = {1};
    struct Pen {
        const char* what;
        DWORD style, width;
        const LOGBRUSH* brush;
        DWORD count;
        const DWORD* entries;
    } pens[] = {
        {"a wide cosmetic pen", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr},
        {"a hatched cosmetic pen", PS_COSMETIC | PS_SOLID, 1, &hatched, 0, nullptr},
        {"an alternate geometric pen", PS_GEOMETRIC | PS_ALTERNATE, 1, &solid, 0, nullptr},
        {"a cosmetic inside frame", PS_COSMETIC | PS_INSIDEFRAME, 1, &solid, 0, nullptr},
        {"no brush", PS_GEOMETRIC, 1, nullptr, 0, nullptr},
        {"a hatch out of range", PS_GEOMETRIC, 1, &badHatch, 0, nullptr},
        {"an unknown style", PS_GEOMETRIC | 9, 1, &solid, 0, nullptr},
        {"an unknown end cap", PS_GEOMETRIC | 0x300, 1, &solid, 0, nullptr},
        {"an unknown type", 0x20000, 1, &solid, 0, nullptr},
        {"user style without entries", PS_GEOMETRIC | PS_USERSTYLE, 1, &solid, 0, nullptr},
        {"user style of zeros", PS_GEOMETRIC | PS_USERSTYLE, 1, &solid, 2, zeros},
        {"17 style entries", PS_GEOMETRIC | PS_USERSTYLE, 1, &solid, 17, seventeen},
        {"entries without user style", PS_GEOMETRIC | PS_DASH, 1, &solid, 2, zeros},
    };
    for (const Pen& p : pens) {
        SetLastError(kPoison);
        EXPECT_EQ(ExtCreatePen(p.style, p.width, p.brush, p.count, p.entries), nullptr) << p.what;
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    SetLastError(kPoison);
    // CreatePen has no parameter for style entries, so it cannot make a user style.
    EXPECT_EQ(CreatePen(PS_USERSTYLE, 1, 0), nullptr);
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
    EXPECT_EQ(CreateBitmap(8, 8, 2, 1, nullptr), nullptr) << "one plane";
    EXPECT_EQ(CreateBitmap(8, 8, 1, 2, nullptr), nullptr) << "no such depth";
    EXPECT_EQ(CreateBitmap(0, 8, 1, 1, nullptr), nullptr);
    // 100,000 x 100,000 pixels of 4 bytes are 40,000,000,000 bytes, more than a 32-bit size can
    // hold.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr) << "too large";
    // Stock object numbers have a gap at 9, between NULL_PEN (8) and OEM_FIXED_FONT (10).
    EXPECT_EQ(GetStockObject(9), nullptr);

    // Each header fault is found before anything behind the header is read.
    struct Dib {
        const char* what;
        std::function<void(BITMAPINFOHEADER&)> spoil;
    } dibs[] = {
        {"a short header", [](BITMAPINFOHEADER& h) { h.biSize = 39; }},
        {"an unknown header", [](BITMAPINFOHEADER& h) { h.biSize = 200; }},
        {"a header between the known sizes", [](BITMAPINFOHEADER& h) { h.biSize = 44; }},
        {"no width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"a negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -8; }},
        {"no height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"3 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 3; }},
        {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {"bit fields at 8 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
        {"more colours than indexes", [](BITMAPINFOHEADER& h) { h.biClrUsed = 257; }},
        {"an image size too small", [](BITMAPINFOHEADER& h) { h.biSizeImage = 63; }},
        {"too large", [](BITMAPINFOHEADER& h) { h.biWidth = 100000, h.biHeight = 100000; }},
    };
    for (const Dib& d : dibs) {
        // Starts as a valid 8 x 8 header at 8 bits, and each row spoils it in one respect. Its
        // rows take 64 bytes, so an image size of 63 is one short. The header stands alone on the
        // stack, so reading a colour table behind it would run out of the variable.
        BITMAPINFOHEADER h = {sizeof h, 8, 8, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        d.spoil(h);
        SetLastError(kPoison);
        EXPECT_EQ(CreateDIBPatternBrushPt(&h, DIB_RGB_COLORS), nullptr) << d.what;
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    // Room for the header, two colours and eight rows of 4 bytes, which is all that the header
    // below announces. Its height of -8 means that the rows run from the top down.
    std::vector<BYTE> fine(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + 4 * 8, 0);
    BITMAPINFOHEADER h = {sizeof h, 8, -8, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    memcpy(fine.data(), &h, sizeof h);
    // The same bytes are accepted with DIB_RGB_COLORS just below, so only the palette mode can be
    // the reason for this refusal.
    EXPECT_EQ(CreateDIBPatternBrushPt(fine.data(), DIB_PAL_COLORS), nullptr) << "palette indexes";
    HBRUSH ok = CreateDIBPatternBrushPt(fine.data(), DIB_RGB_COLORS);
    EXPECT_NE(ok, nullptr) << "a header in range, colours and rows behind it";
    EXPECT_TRUE(DeleteObject(ok));
    // Deleting a stock object reports success without removing it, which the next call checks.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
    EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
}

// A driver's FALSE makes the GDI call FALSE with the driver's error; a
// driver that did not hook a call gets the engine's, which refuses.
TEST_F(DrawTest, TheDriversAnswerIsTheCallsAnswer) {
    Page();
    // Switched on only after the context is open, so opening the document and page is not
    // affected.
    control_.refuseDrawing = TRUE;
    struct Case {
        const char* what;
        std::function<BOOL(HDC)> draw;
    } cases[] = {
        {"LineTo", [](HDC h) { return LineTo(h, 5, 5); }},
        {"Rectangle", [](HDC h) { return Rectangle(h, 0, 0, 5, 5); }},
        {"PatBlt", [](HDC h) { return PatBlt(h, 0, 0, 5, 5, PATCOPY); }},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.draw(hdc_)) << c.what;
        EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The driver logs a call before it refuses, so each of the three calls reached it, and once
    // only.
    EXPECT_EQ(Drawn().size(), 3u);
    EXPECT_TRUE(DeleteDC(hdc_));
    // The deleted handle is cleared so that nothing uses it again; Page() below opens a fresh
    // context.
    hdc_ = nullptr;

    control_.refuseDrawing = FALSE;
    // Set between the two contexts, so that the next one is opened on a driver without hooks.
    control_.hooks = 0;
    Page();
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(c.draw(hdc_)) << c.what << ", not hooked";
        // The error differs from the driver's own above, which tells a call that was never hooked
        // from one that was refused. The empty log below confirms that the driver was not asked.
        EXPECT_ERROR(ERROR_NOT_SUPPORTED);
    }
    EXPECT_TRUE(Drawn().empty());
}

// SaveDC keeps objects, attributes, mapping and position; RestoreDC by
// level or relative; the brushes realized for a PDEV go with a reset.
TEST_F(DrawTest, SaveDcAndResetKeepWhatTheyShould) {
    Page();
    HPEN red = Keep(CreatePen(PS_SOLID, 0, RGB(255, 0, 0)));
    int first = SaveDC(hdc_);
    EXPECT_EQ(first, 1);
    SelectObject(hdc_, red);
    SetViewportOrgEx(hdc_, 10, 10, nullptr);
    MoveToEx(hdc_, 1, 1, nullptr);
    // This level holds the red pen, the origin at 10,10 and the position 1,1. The white pen and
    // the mapping mode set after it are what the next restore must undo.
    EXPECT_EQ(SaveDC(hdc_), 2);
    SelectObject(hdc_, GetStockObject(WHITE_PEN));
    SetMapMode(hdc_, MM_LOMETRIC);
    // -1 means the latest level, here the second.
    ASSERT_TRUE(RestoreDC(hdc_, -1));
    std::string line = One([](HDC h) { return LineTo(h, 2, 2); });
    EXPECT_EQ(Field(line, "pen"), "sff0000");
    // The restored position 1,1 and the end 2,2 are both moved by the viewport origin of 10,10.
    EXPECT_EQ(Field(line, "path"), "ber:11,11;12,12");
    ASSERT_TRUE(RestoreDC(hdc_, first));
    line = One([](HDC h) { return MoveToEx(h, 0, 0, nullptr) && LineTo(h, 2, 2); });
    EXPECT_EQ(Field(line, "pen"), "s000000");
    EXPECT_EQ(Field(line, "path"), "ber:0,0;2,2");
    SetLastError(kPoison);
    // Restoring a level removes it together with those above it, so none is left.
    EXPECT_FALSE(RestoreDC(hdc_, 1)) << "that level went";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(RestoreDC(hdc_, 0));

    SelectObject(hdc_, Keep(CreateHatchBrush(HS_CROSS, 0)));
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    EXPECT_EQ(Drawn().size(), 2u);
    // The page has to be ended first, since a context cannot be reset between StartPage and
    // EndPage.
    ASSERT_GT(EndPage(hdc_), 0);
    DEVMODEW dm = {};
    dm.dmSize = sizeof dm;
    // The reset gives back the same handle, so the test can go on with hdc_ and the brush selected
    // in it.
    ASSERT_EQ(ResetDCW(hdc_, &dm), hdc_) << plat_ErrorName(GetLastError());
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_TRUE(PatBlt(hdc_, 0, 0, 5, 5, PATCOPY));
    Log lines = Drawn();
    ASSERT_EQ(lines.size(), 2u) << "realized again for the new PDEV";
    // The number after '#' tells the PDEVs apart: the second one realizes the brush for itself.
    EXPECT_EQ(lines[0].rfind("DrvRealizeBrush#2", 0), 0u) << lines[0];
}
