// Paths: point-type sets, multi-point runs, and coordinates outside 16 bits.
// The decoded operators are traced back into device coordinates (the page
// origin and scale moves included), so that the tests check where the
// points land, not only how they were encoded.
#include "render_fixture.h"
#include "xl_clip.h"
#include "xl_codes.h"
#include "xl_path.h"

#include <climits>
#include <cmath>

using namespace mrltest;
using namespace rendertest;

namespace {

// Doubles hold each 32-bit coordinate exactly, so tests without a scale can compare with
// EXPECT_EQ.
struct Pt {
    double x, y;
};

// Follows SetPageOrigin, SetPageScale and the path operators of a decoded
// stream, giving every point in device coordinates.
struct Tracer {
    // A user point p lies at origin + scale * p on the device. The values start as the identity
    // and build up over successive operators.
    double ox = 0, oy = 0, scale = 1;
    // Kept in device coordinates, so an origin or scale change between two runs leaves the pen
    // where it is.
    Pt current{0, 0};
    std::vector<Pt> points;       // every point of the path operators, in order
    // Two entries per operator, first corner then opposite corner; RectanglePath and EllipsePath
    // add theirs too.
    std::vector<Pt> boxes;        // corners of Rectangle, Ellipse and SetClipRectangle

    // A run may begin with a relative path and no SetCursor, so the tracer has to be told where
    // the pen already stands.
    explicit Tracer(Pt start) : current(start) {}
    Pt Map(double x, double y) const { return Pt{ox + scale * x, oy + scale * y}; }

    // Operators that are not named here are passed over. The transform and the pen are carried
    // over when Run is called again on the same tracer.
    void Run(const xl::Stream& s) {
        for (const xl::Op& op : s.ops) {
            std::string n = op.name();
            if (n == "SetPageOrigin") {
                const xl::Value& v = op.get("PageOrigin");
                // The move is given in the units in force at that moment, so it is scaled before
                // it is added: under scale 2 a PageOrigin of 100 shifts the origin by 200 device
                // units.
                ox += scale * v.x();
                oy += scale * v.y();
            } else if (n == "SetPageScale") {
                // Scales multiply, so a factor k is undone by a later 1/k. Only the x factor is
                // read; the tracing holds for uniform scales.
                scale *= op.get("PageScale").x();
            } else if (n == "SetCursor") {
                const xl::Value& v = op.get("Point");
                // An absolute point, so it goes through the whole transform. It is recorded as
                // well: a cursor move followed by a one-point line yields two points.
                current = Map(v.x(), v.y());
                points.push_back(current);
            } else if (n == "LinePath" && op.has("EndPoint")) {
                // The single-point form carries an EndPoint instead of a point list, so it has to
                // be caught before the general LinePath branch, which reads the list.
                const xl::Value& v = op.get("EndPoint");
                current = Map(v.x(), v.y());
                points.push_back(current);
            } else if (n == "LinePath" || n == "BezierPath") {
                for (auto& p : op.points()) points.push_back(current = Map(p.first, p.second));
            } else if (n == "LineRelPath") {
                for (auto& p : op.points()) {
                    // Each step counts from the point before it, and only the scale applies: the
                    // origin is already contained in the current point.
                    current = Pt{current.x + scale * p.first, current.y + scale * p.second};
                    points.push_back(current);
                }
            } else if (n == "BezierRelPath") {
                auto pts = op.points();
                for (size_t i = 0; i < pts.size(); i += 3) {
                    // All three points of a curve are offsets from the curve's start, not from one
                    // another, so the start is held fixed while they are read. The third point
                    // then becomes the start of the next curve.
                    Pt start = current;
                    for (size_t j = i; j < i + 3 && j < pts.size(); ++j)
                        points.push_back(Pt{start.x + scale * pts[j].first, start.y + scale * pts[j].second});
                    current = points.back();
                }
            } else if (n == "Rectangle" || n == "Ellipse" || n == "RectanglePath" || n == "EllipsePath" ||
                       n == "SetClipRectangle") {
                const xl::Value& b = op.get("BoundingBox");
                boxes.push_back(Map(b.num(0), b.num(1)));
                boxes.push_back(Map(b.num(2), b.num(3)));
            }
        }
    }
};

class XlPathTest : public WriterTest {
protected:
    // Writes with the writer, traces the result and checks that the page
    // transform is back where it was.
    Tracer Trace(Pt start = {0, 0}) {
        xl::Stream s = TakeOps();
        Tracer t(start);
        t.Run(s);
        // Undoing a scale of k multiplies by the real32 nearest 1/k.
        EXPECT_NEAR(t.ox, 0, 0.01) << "the origin moves are undone";
        EXPECT_NEAR(t.oy, 0, 0.01);
        // A scale left in force would distort whatever is written next, so each traced call must
        // restore it itself.
        EXPECT_NEAR(t.scale, 1, 1e-6) << "the scale is undone";
        return t;
    }
};

TEST(XlTypeSetTest, ValuesAndPreferences) {
    struct Case {
        LONGLONG value;
        BYTE set;
    } cases[] = {
        {-32769, 0}, {-32768, 8}, {-129, 8},  {-128, 10},  {-1, 10},   {0, 15},      {127, 15},
        {128, 13},   {255, 13},   {256, 12},  {32767, 12}, {32768, 4}, {65535, 4},   {65536, 0},
    };
    // The expected sets show the bits: 1 is ubyte, 2 sbyte, 4 uint16 and 8 sint16. For example 200
    // gives 13 (all but sbyte) and -1 gives 10 (the signed types); 13 & 10 = 8, so only sint16
    // holds both.
    for (const auto& c : cases) EXPECT_EQ(xl_make_typemask(c.value), c.set) << c.value;
    struct Pref {
        BYTE set;
        int type, size;
    } prefs[] = {
        {15, XLP_sbyte, 2}, {13, XLP_ubyte, 2}, {10, XLP_sbyte, 2}, {12, XLP_sint16, 4},
        {8, XLP_sint16, 4}, {4, XLP_uint16, 4}, {0, -1, 0},
    };
    // The shortest type in the set wins, and the signed one wins between equals. The size is that
    // of a whole point, x and y together: 2 for bytes, 4 for 16-bit types.
    for (const auto& p : prefs) {
        BYTE type = 0xEE;
        int size = 0;
        int r = xl_get_type(p.set, &type, &size);
        if (p.type < 0) {
            EXPECT_EQ(r, -1) << "the empty set has no type";
            continue;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(type, p.type) << "set " << (int)p.set;
        EXPECT_EQ(size, p.size) << "set " << (int)p.set;
    }
}

// Which form and point type a run gets.
TEST_F(XlPathTest, RunForms) {
    struct Case {
        const char* what;
        POINTL start;
        std::vector<POINTL> points;
        const char* op;
        int pointType;
    } cases[] = {
        {"small steps far from the origin go relative in signed bytes", {1000, 1000},
         {{1010, 1005}, {1000, 990}, {1100, 1100}}, "LineRelPath", XLP_sbyte},
        {"as short in both forms: relative", {0, 0}, {{10, 10}, {20, 20}, {30, 30}}, "LineRelPath", XLP_sbyte},
        {"absolute when it is shorter", {5000, 5000}, {{1, 1}, {2, 200}}, "LinePath", XLP_ubyte},
        {"absolute signed bytes preferred", {5000, 5000}, {{1, 1}, {2, 2}}, "LinePath", XLP_sbyte},
        {"uint16 when nothing else holds the points", {0, 0}, {{40000, 1}, {60000, 2}, {1000, 3}}, "LinePath",
         XLP_uint16},
        {"sint16 steps", {0, 0}, {{-300, 300}, {-600, 600}}, "LineRelPath", XLP_sint16},
    };
    // The choice weighs bytes per point. From (5000, 5000) to (1, 1) the step is -4999, which
    // needs sint16, while the absolute values fit a byte, so LinePath wins. In the uint16 case the
    // last step is 1000 - 60000 = -59000, which no 16-bit type holds, so only absolute is left.
    for (const auto& c : cases) {
        POINTL current = c.start;
        ASSERT_EQ(xl_linepath_multi_nt(pdev(), (DWORD)c.points.size(), c.points.data(), &current), 0) << c.what;
        EXPECT_EQ(current.x, c.points.back().x) << c.what << ": the current point moved along";
        xl::Stream s = TakeOps();
        // One operator means that no origin move or scale was needed and the run was not split.
        ASSERT_EQ(s.ops.size(), 1u) << c.what << "\n" << s.str();
        EXPECT_STREQ(s.ops[0].name(), c.op) << c.what;
        EXPECT_EQ(s.ops[0].get("PointType").num(), c.pointType) << c.what;
        EXPECT_EQ(s.ops[0].get("NumberOfPoints").num(), (double)c.points.size()) << c.what;
        // The stream has no SetCursor, so relative steps only land correctly if the tracer starts
        // at the case's own start.
        Tracer t({(double)c.start.x, (double)c.start.y});
        t.Run(s);
        ASSERT_EQ(t.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(t.points[i].x, c.points[i].x) << c.what << " point " << i;
            EXPECT_EQ(t.points[i].y, c.points[i].y) << c.what << " point " << i;
        }
    }
}

// A long polyline: runs of at most 65,535 points, every point where it was,
// also when the points wander beyond 16 bits.
TEST_F(XlPathTest, LongAndWidePolylines) {
    // Since 7919 % 2000 is 1919, y steps by +1919 or -81. With spread 1 these fit sint16 and x
    // advances by 1; with spread 40 the upward step is 76,760, beyond any 16-bit type.
    for (LONG spread : {1, 40}) {
        std::vector<POINTL> pts(70000);
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i] = POINTL{(LONG)(i * spread) - 700000, (LONG)((i * 7919) % 2000) * spread};
        POINTL current{0, 0};
        ASSERT_EQ(xl_linepath_multi_nt(pdev(), (DWORD)pts.size(), pts.data(), &current), 0);
        xl::Stream s = TakeOps();
        size_t runs = s.count("LinePath") + s.count("LineRelPath");
        // 70,000 points exceed the 65,535 limit of one run, so there must be at least two.
        EXPECT_GE(runs, 2u) << "spread " << spread;
        for (const auto& op : s.ops)
            if (op.has("NumberOfPoints")) {
                EXPECT_LE(op.get("NumberOfPoints").num(), 65535);
            }
        Tracer t({0, 0});
        t.Run(s);
        EXPECT_EQ(t.ox, 0);
        // Exact, unlike the check in Trace: a polyline has to come through without the rounding a
        // scale could bring.
        EXPECT_EQ(t.scale, 1);
        ASSERT_EQ(t.points.size(), pts.size()) << "spread " << spread;
        // Mismatches are counted rather than checked one by one, so a failure gives one message
        // instead of thousands.
        size_t wrong = 0;
        for (size_t i = 0; i < pts.size(); ++i) wrong += t.points[i].x != pts[i].x || t.points[i].y != pts[i].y;
        EXPECT_EQ(wrong, 0u) << "spread " << spread;
    }
    POINTL current{0, 0};
    // No points is a successful no-op even with a null array; a null array with a count is
    // refused. Neither writes anything.
    EXPECT_EQ(xl_linepath_multi_nt(pdev(), 0, nullptr, &current), 0);
    EXPECT_EQ(xl_linepath_multi_nt(pdev(), 2, nullptr, &current), -1);
    EXPECT_EQ(Take(), "");
}

// Bezier runs hold whole curves, and each curve's points are relative to
// its start; a curve that fits in no run is centred on its own.
TEST_F(XlPathTest, BezierRuns) {
    std::vector<POINTL> pts = {
        {10, 10},    {20, 20},  {40000, 30}, // fits uint16 absolute and relative
        {39990, 40}, {-1, 50},  {0, 0},      // its second point breaks both forms
        {5, 5},      {-7, 9},   {12, 3},     // small again
    };
    POINTL current{0, 0};
    ASSERT_EQ(xl_bezierpath_multi_nt(pdev(), (DWORD)pts.size(), pts.data(), &current), 0);
    EXPECT_EQ(current.x, 12);
    EXPECT_EQ(current.y, 3);
    xl::Stream s = TakeOps();
    ASSERT_FALSE(s.ops.empty());
    const xl::Op* first = &s.ops[0];
    // The -1 in the second curve cannot share uint16 with 40000, so the run must end inside that
    // curve; only the first three points may go out.
    EXPECT_EQ(first->get("NumberOfPoints").num(), 3) << "cut back to the last whole curve\n" << s.str();
    size_t written = 0;
    for (const auto& op : s.ops)
        if (op.has("NumberOfPoints")) {
            EXPECT_EQ((int)op.get("NumberOfPoints").num() % 3, 0) << op.str();
            written += (size_t)op.get("NumberOfPoints").num();
        }
    EXPECT_EQ(written, pts.size());
    Tracer t({0, 0});
    t.Run(s);
    ASSERT_EQ(t.points.size(), pts.size()) << s.str();
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(t.points[i].x, pts[i].x) << "point " << i << "\n" << s.str();
        EXPECT_EQ(t.points[i].y, pts[i].y) << "point " << i;
    }
    EXPECT_EQ(t.ox, 0);

    // Curves far beyond 16 bits are scaled: the points land within the factor.
    std::vector<POINTL> wide = {{0, 0}, {150000, 0}, {300000, 100}, {300010, 90}, {-5, 3}, {2, 2}};
    // Back to (0, 0), which is also where Trace starts its pen by default.
    current = POINTL{0, 0};
    ASSERT_EQ(xl_bezierpath_multi_nt(pdev(), (DWORD)wide.size(), wide.data(), &current), 0);
    Tracer w = Trace();
    ASSERT_EQ(w.points.size(), wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        // The x span is about 300,000, more than four times 65,535, so the points are rounded to a
        // coarser grid; 8 leaves room above the factor of 5 that suffices.
        EXPECT_NEAR(w.points[i].x, wide[i].x, 8) << "point " << i;
        EXPECT_NEAR(w.points[i].y, wide[i].y, 8) << "point " << i;
    }

    current = POINTL{0, 0};
    EXPECT_EQ(xl_bezierpath_multi_nt(pdev(), 4, pts.data(), &current), -1) << "not whole curves";
    EXPECT_EQ(Take(), "");
}

// Single points and boxes outside 16 bits: moved (and scaled) there and
// back. Spans of the form 65,536 k - 1 do not overflow sint16.
TEST_F(XlPathTest, PointsAndBoxesOutOfRange) {
    struct Case {
        const char* what;
        LONG l, t, r, b;
        // Scaled corners land on multiples of the factor. 200,000 / 65,535 is just over 3, so 4 is
        // enough; the whole 32-bit range spans 65,535 * 65,537. Zero marks boxes that need at most
        // an origin move and must come back exactly.
        double tolerance; // the scale factor at most
    } boxes[] = {
        {"within range", -32768, -5, 32767, 5, 0},
        {"span 65,535", 0, 0, 65535, 10, 2},
        {"span 131,071", 0, 0, 131071, 10, 3},
        {"span 196,607", -100000, 0, 96607, 0, 4},
        {"far away, small", 1000000, 2000000, 1000100, 2000100, 0},
        {"the whole 32-bit range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 65537},
        {"span 200,000", 0, 0, 200000, 100, 4},
    };
    for (const auto& c : boxes) {
        ASSERT_EQ(xl_rectangle(pdev(), c.l, c.t, c.r, c.b), 0) << c.what;
        Tracer t = Trace();
        ASSERT_EQ(t.boxes.size(), 2u) << c.what;
        EXPECT_NEAR(t.boxes[0].x, c.l, c.tolerance) << c.what;
        EXPECT_NEAR(t.boxes[0].y, c.t, c.tolerance) << c.what;
        EXPECT_NEAR(t.boxes[1].x, c.r, c.tolerance) << c.what;
        EXPECT_NEAR(t.boxes[1].y, c.b, c.tolerance) << c.what;
    }
    struct PointCase {
        LONG x, y;
    } points[] = {{70000, 10}, {-70000, -40000}, {INT_MAX, 0}, {5, -32769}};
    for (const auto& p : points) {
        // Both calls name the same far point, and each has to reach it. One point has no span, so
        // moving the origin is enough and the result is compared exactly.
        ASSERT_EQ(xl_setcursor(pdev(), p.x, p.y), 0);
        ASSERT_EQ(xl_linepath_single(pdev(), p.x, p.y), 0);
        Tracer t = Trace();
        ASSERT_EQ(t.points.size(), 2u);
        for (const Pt& q : t.points) {
            EXPECT_EQ(q.x, p.x);
            EXPECT_EQ(q.y, p.y);
        }
    }
    ASSERT_EQ(xl_ellipse(pdev(), -50000, 0, 50000, 10), 0);
    ASSERT_EQ(xl_setcliprectangle(pdev(), 0, 0, 0, 65535, 65535), 0);
    // Two boxes are traced in one go, so the second lands correctly only if the first put the
    // transform back. Entries 0 and 1 are the ellipse, 2 and 3 the clip rectangle.
    Tracer t = Trace();
    ASSERT_EQ(t.boxes.size(), 4u);
    // The span of 100,000 takes a factor of 2, which divides -50000, so this corner is exact;
    // 65535 is odd and gets a tolerance.
    EXPECT_EQ(t.boxes[0].x, -50000);
    EXPECT_NEAR(t.boxes[3].x, 65535, 2);
}

} // namespace
