// The graphics engine's drawing objects as a driver reads them: paths
// enumerated in pieces with their flags, clip objects enumerated in every
// direction and as a path, transforms and their complexity, bitmap
// surfaces top-down and bottom-up, and the engine's drawing fallbacks,
// which refuse. Brushes and colour translations are pinned through the
// GDI's drawing calls (gdi_draw_test.cpp).
#include "mrltest.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace mrltest;

// Found by argument lookup, so beside POINTFIX in the global namespace.
static bool operator==(const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; }

namespace {

// Every test here runs between two leak checks: it must start with no engine object alive and must
// have deleted its own by the end. A test that adds an early return or a new object has to keep
// the deletions in step, or TearDown fails even when its own checks passed.
class EngineDrawTest : public RootTest {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so objects left by an earlier test
    // are not counted against this one's steps.
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(plat_EngLiveObjects(), 0u);
    }
    // These are EXPECTs because an ASSERT would return at once and leave RootTest::TearDown
    // uncalled.
    void TearDown() override {
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        EXPECT_EQ(plat_EngGetMemBlockCount(), 0u) << "engine memory left allocated";
        RootTest::TearDown();
    }
};

// One answer of PATHOBJ_bEnum. The points are copied out of the PATHDATA, so a piece stays valid
// through later enumeration calls and after the path is deleted.
struct Piece {
    FLONG flags;
    std::vector<POINTFIX> points;
    bool more; // what PATHOBJ_bEnum answered
};
// EXPECT_EQ on vectors of pieces rests on this; the points in turn compare through the POINTFIX
// operator at the top.
bool operator==(const Piece& a, const Piece& b) {
    return a.flags == b.flags && a.points == b.points && a.more == b.more;
}
// gtest prints pieces through this when a comparison fails. Coordinates come out in raw
// sixteenths, so Fx(1, 2) reads as 16,32; the stream goes back to decimal after the flags for that
// reason.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
    os << "{flags 0x" << std::hex << p.flags << std::dec << ", " << p.points.size() << " points:";
    for (const POINTFIX& pt : p.points) os << " " << pt.x << "," << pt.y;
    return os << (p.more ? ", more}" : ", last}");
}

// Reads a path from its start to its end. The last piece arrives together with the answer FALSE,
// so it is stored before the loop stops. The limit of 100 rounds ends the loop if the enumeration
// never does.
std::vector<Piece> Enumerate(PATHOBJ* ppo) {
    std::vector<Piece> pieces;
    PATHOBJ_vEnumStart(ppo);
    for (int guard = 0; guard < 100; ++guard) {
        PATHDATA pd = {};
        BOOL more = PATHOBJ_bEnum(ppo, &pd);
        // An empty path has no piece at all, so a count of 0 stops here and the caller gets an
        // empty vector.
        if (pd.count == 0) break;
        pieces.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count), more != FALSE});
        if (!more) break;
    }
    return pieces;
}

// Path coordinates are fixed-point with four fractional bits, so a whole pixel is 16 units: Fx(10,
// 2) is {160, 32}.
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// Both flags are expected together on the first piece of each subpath and on no later piece of it.
constexpr FLONG kBegin = PD_BEGINSUBPATH | PD_RESETSTYLE;

} // namespace

// ---------------------------------------------------------------- paths

TEST_F(EngineDrawTest, PathPiecesCarryTheirSubPathFlags) {
    PATHOBJ* ppo = EngCreatePath();
    ASSERT_NE(ppo, nullptr);
    EXPECT_EQ(plat_EngLiveObjects(), 1u);
    POINTFIX lines[] = {Fx(10, 2), Fx(10, 8)};
    POINTFIX curve[] = {Fx(12, 8), Fx(14, 6), Fx(14, 4)};
    POINTFIX back[] = {Fx(1, 4)};
    POINTFIX tail[] = {Fx(30, 31)};
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, Fx(99, 99))) << "a start that gets no segment is replaced";
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, Fx(1, 2)));
    // A change between lines and curves starts a new piece, so these three calls yield three
    // pieces within one subpath.
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, lines, 2));
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(ppo, curve, 3));
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, back, 1));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo)) << "closing again changes nothing";
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, tail, 1)) << "after a close, a line starts at the closed start";
    EXPECT_EQ(ppo->fl, (FLONG)PO_BEZIERS);
    // A curve counts once for its three points, and neither the closing edge nor the second close
    // counts: 2 + 1 + 1 before the close, then 1 for the tail.
    EXPECT_EQ(ppo->cCurves, 5u) << "three lines, one curve, then one more line";

    // Only a subpath's first piece repeats its start point; the curve continues from (10, 8), the
    // last point of the piece before. Closing shows as a flag and adds no point. The tail becomes
    // a subpath of its own, beginning again at (1, 2).
    const std::vector<Piece> expected = {
        {kBegin, {Fx(1, 2), Fx(10, 2), Fx(10, 8)}, true},
        {PD_BEZIERS, {Fx(12, 8), Fx(14, 6), Fx(14, 4)}, true},
        {PD_ENDSUBPATH | PD_CLOSEFIGURE, {Fx(1, 4)}, true},
        {kBegin | PD_ENDSUBPATH, {Fx(1, 2), Fx(30, 31)}, false},
    };
    EXPECT_EQ(Enumerate(ppo), expected);
    EXPECT_EQ(Enumerate(ppo), expected) << "PATHOBJ_vEnumStart starts again";
    // The enumeration above has used up the path, and there is no PATHOBJ_vEnumStart here on
    // purpose.
    PATHDATA pd = {};
    EXPECT_FALSE(PATHOBJ_bEnum(ppo, &pd)) << "past the end";
    EXPECT_EQ(pd.count, 0u);

    // The bounds are in sixteenths too and end exactly on the outermost points. The replaced start
    // at (99, 99) leaves no trace: the right edge is 30 * 16 = 480, not 1584.
    RECTFX bounds;
    PATHOBJ_vGetBounds(ppo, &bounds);
    EXPECT_EQ(bounds.xLeft, 16);
    EXPECT_EQ(bounds.yTop, 32);
    EXPECT_EQ(bounds.xRight, 30 * 16);
    EXPECT_EQ(bounds.yBottom, 31 * 16);
    EngDeletePath(ppo);
}

// Pieces hold at most 1,020 points after the start; Bezier pieces whole curves.
TEST_F(EngineDrawTest, ALongSubPathComesInPieces) {
    // 2500 points split as 1020 + 1020 + 460, and the start point makes the first count 1021. As
    // 1020 is 340 curves of three points, the same limit never cuts a curve. Exactly 1020 points
    // fill one piece, with no empty piece after it.
    struct Case {
        bool bezier;
        ULONG points;
        std::vector<ULONG> counts; // of each piece, the first with its start point
    } cases[] = {
        {false, 2500, {1021, 1020, 460}},
        {true, 2100, {1021, 1020, 60}},
        {false, 1020, {1021}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + (c.bezier ? " Bezier points" : " line points"));
        PATHOBJ* ppo = EngCreatePath();
        ASSERT_NE(ppo, nullptr);
        std::vector<POINTFIX> pts(c.points);
        // Each point differs from the others, so a point lost, doubled or moved at a seam shows in
        // the joined list.
        for (ULONG i = 0; i < c.points; ++i) pts[i] = POINTFIX{(LONG)i, -(LONG)i};
        ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, POINTFIX{-1, 1}));
        ASSERT_TRUE(c.bezier ? PATHOBJ_bPolyBezierTo(ppo, pts.data(), c.points)
                             : PATHOBJ_bPolyLineTo(ppo, pts.data(), c.points));
        std::vector<Piece> pieces = Enumerate(ppo);
        // This must be an ASSERT, as the loop below indexes c.counts by the number of pieces
        // found.
        ASSERT_EQ(pieces.size(), c.counts.size());
        std::vector<POINTFIX> joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].points.size(), c.counts[i]);
            // A path of a single piece meets both conditions and carries the begin and end flags
            // together, as the 1020-point case does.
            FLONG flags = (i == 0 ? kBegin : 0) | (i + 1 == pieces.size() ? PD_ENDSUBPATH : 0) |
                          (c.bezier ? PD_BEZIERS : 0);
            EXPECT_EQ(pieces[i].flags, flags) << "piece " << i;
            EXPECT_EQ(pieces[i].more, i + 1 < pieces.size());
            // The first piece leads with the start point from PATHOBJ_bMoveTo, which is not in
            // pts, so it is skipped.
            joined.insert(joined.end(), pieces[i].points.begin() + (i == 0 ? 1 : 0), pieces[i].points.end());
        }
        EXPECT_EQ(joined, pts) << "the pieces continue each other";
        // The 2100 Bezier points make 700 curves, whereas each line point is a segment by itself.
        EXPECT_EQ(ppo->cCurves, c.bezier ? c.points / 3 : c.points);
        EngDeletePath(ppo);
    }
}

TEST_F(EngineDrawTest, PathCallsRefuseBadCountsAndUnknownPaths) {
    PATHOBJ* ppo = EngCreatePath();
    ASSERT_NE(ppo, nullptr);
    POINTFIX pts[4] = {};
    // The lambdas capture nothing, so they convert to plain function pointers; the path and points
    // reach them as arguments.
    struct Bad {
        const char* what;
        BOOL (*call)(PATHOBJ*, POINTFIX*);
    } bad[] = {
        {"Beziers not in threes", [](PATHOBJ* p, POINTFIX* q) { return PATHOBJ_bPolyBezierTo(p, q, 4); }},
        {"no Bezier points", [](PATHOBJ* p, POINTFIX* q) { return PATHOBJ_bPolyBezierTo(p, q, 0); }},
        {"no line points", [](PATHOBJ* p, POINTFIX* q) { return PATHOBJ_bPolyLineTo(p, q, 0); }},
        {"no point array", [](PATHOBJ* p, POINTFIX*) { return PATHOBJ_bPolyLineTo(p, nullptr, 2); }},
    };
    for (const Bad& b : bad) {
        // The last error is overwritten first, so that a code left by an earlier call cannot pass
        // for this one's.
        SetLastError(kPoison);
        EXPECT_FALSE(b.call(ppo, pts)) << b.what;
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(Enumerate(ppo).empty()) << "nothing was added";
    // The rectangle starts with nonzero values to show that the call writes it; the OR below is 0
    // only when all four sides are.
    RECTFX bounds = {1, 2, 3, 4};
    PATHOBJ_vGetBounds(ppo, &bounds);
    EXPECT_EQ(bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom, 0) << "an empty path's bounds";
    EngDeletePath(ppo);

    // A path deleted, or one that never was the engine's, is refused, not read.
    PATHOBJ stranger = {PO_BEZIERS, 7};
    // After its deletion ppo serves only as a pointer value. Nothing in this loop may dereference
    // it.
    for (PATHOBJ* unknown : {ppo, &stranger}) {
        SetLastError(kPoison);
        EXPECT_FALSE(PATHOBJ_bMoveTo(unknown, POINTFIX{0, 0}));
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
        // The count starts at 1, so the 0 below proves that a refused call still resets it.
        PATHDATA pd = {1, 1, pts};
        EXPECT_FALSE(PATHOBJ_bEnum(unknown, &pd));
        EXPECT_EQ(pd.count, 0u);
        EngDeletePath(unknown); // left alone
    }
    EXPECT_EQ(stranger.cCurves, 7u);
}

// ---------------------------------------------------------------- clip objects

namespace {

// Collects a clip's rectangles in the order they arrive, in batches of at most room. With room for
// 2, three rectangles take two calls, and the second brings one rectangle along with the answer
// FALSE, so each batch is stored before the answer is looked at.
std::vector<RECTL> EnumRects(CLIPOBJ* pco, ULONG direction, ULONG room) {
    std::vector<RECTL> out;
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, direction, 0);
    // offsetof counts only the bytes ahead of the array, so room is the full number of rectangles
    // that fit.
    std::vector<BYTE> buffer(offsetof(ENUMRECTS, arcl) + room * sizeof(RECTL));
    auto* er = reinterpret_cast<ENUMRECTS*>(buffer.data());
    for (int guard = 0; guard < 100; ++guard) {
        BOOL more = CLIPOBJ_bEnum(pco, (ULONG)buffer.size(), reinterpret_cast<ULONG*>(er));
        EXPECT_LE(er->c, room);
        out.insert(out.end(), er->arcl, er->arcl + er->c);
        if (!more) break;
    }
    return out;
}

// Turning the lists into text lets the tables below hold the expected order as one string and
// makes a failure readable.
std::string Rects(const std::vector<RECTL>& rects) {
    std::string s;
    for (const RECTL& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

} // namespace

TEST_F(EngineDrawTest, AClipRegionEnumeratesInEveryDirection) {
    // Two bands: two rectangles above, one below.
    const RECTL region[] = {{0, 0, 10, 5}, {20, 0, 30, 5}, {5, 5, 25, 9}};
    const RECTL bounds = {0, 0, 30, 9};
    CLIPOBJ* pco = plat_EngCreateClip(DC_COMPLEX, &bounds, region, 3);
    ASSERT_NE(pco, nullptr);
    EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(pco->iFComplexity, FC_RECT4);
    EXPECT_EQ(pco->iMode, TC_RECTANGLES);
    EXPECT_EQ(Rects({pco->rclBounds}), "(0,0,30,9)");
    // Left or right sets the order within a band, up or down the order of the bands. CD_LEFTDOWN
    // therefore swaps the two upper rectangles but keeps the lower one last. CD_ANY gives the same
    // order as CD_RIGHTDOWN.
    struct Case {
        ULONG direction;
        const char* order;
    } cases[] = {
        {CD_RIGHTDOWN, "(0,0,10,5)(20,0,30,5)(5,5,25,9)"},
        {CD_LEFTDOWN, "(20,0,30,5)(0,0,10,5)(5,5,25,9)"},
        {CD_RIGHTUP, "(5,5,25,9)(0,0,10,5)(20,0,30,5)"},
        {CD_LEFTUP, "(5,5,25,9)(20,0,30,5)(0,0,10,5)"},
        {CD_ANY, "(0,0,10,5)(20,0,30,5)(5,5,25,9)"},
    };
    // Room for 1 splits a band, room for 2 lets a batch span both bands when going up, and room
    // for 8 takes everything at once. The order must not depend on it.
    for (const Case& c : cases)
        for (ULONG room : {1u, 2u, 8u})
            EXPECT_EQ(Rects(EnumRects(pco, c.direction, room)), c.order)
                << "direction " << c.direction << ", room for " << room;

    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0), 3u) << "0: no limit";
    // The limit is inclusive: three rectangles pass a limit of 3.
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 3), 3u);
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu) << "more than the limit";
    SetLastError(kPoison);
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, 1, CD_ANY, 0), 0u) << "only rectangles";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);

    // A buffer without room for one rectangle gets a count of 0.
    ULONG small[4] = {kPoison, kPoison, kPoison, kPoison};
    SetLastError(kPoison);
    // The size given is 4 + 16 - 1 = 19 bytes, one short of a count and a single rectangle.
    EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof(ULONG) + sizeof(RECTL) - 1, small));
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(small[0], 0u);
    EXPECT_EQ(small[1], kPoison) << "nothing written past the count";

    // The region as a path: closed rectangles with a horizontal first edge.
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(pco);
    ASSERT_NE(outline, nullptr);
    std::vector<Piece> pieces = Enumerate(outline);
    ASSERT_EQ(pieces.size(), 3u);
    // The rectangle (5,5,25,9) becomes its four corners, clockwise from the top left. The fourth
    // edge comes from the close flag, not from a fifth point.
    EXPECT_EQ(pieces[2], (Piece{kBegin | PD_ENDSUBPATH | PD_CLOSEFIGURE, {Fx(5, 5), Fx(25, 5), Fx(25, 9), Fx(5, 9)},
                                false}));
    EngDeletePath(outline);
    plat_EngDeleteClip(pco);
}

TEST_F(EngineDrawTest, TrivialAndRectangularClipsEnumerateTheirBounds) {
    const RECTL bounds = {3, 4, 50, 60};
    const RECTL many[] = {{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1}};
    // With a count of 0 the array is ignored and the bounds come back as the only rectangle. The
    // complex case returns its list as given, though the bounds do not enclose it. Five rectangles
    // make FC_COMPLEX, where the three of the test above made FC_RECT4, and with room for 4 they
    // need a second batch.
    struct Case {
        BYTE complexity;
        ULONG count;
        BYTE fComplexity;
        const char* rects;
    } cases[] = {
        {DC_TRIVIAL, 0, FC_RECT, "(3,4,50,60)"},
        {DC_RECT, 0, FC_RECT, "(3,4,50,60)"},
        {DC_COMPLEX, 5, FC_COMPLEX, "(0,0,1,1)(2,0,3,1)(4,0,5,1)(6,0,7,1)(8,0,9,1)"},
    };
    for (const Case& c : cases) {
        CLIPOBJ* pco = plat_EngCreateClip(c.complexity, &bounds, many, c.count);
        ASSERT_NE(pco, nullptr);
        EXPECT_EQ(pco->iFComplexity, c.fComplexity);
        EXPECT_EQ(Rects(EnumRects(pco, CD_ANY, 4)), c.rects);
        plat_EngDeleteClip(pco);
    }
    SetLastError(kPoison);
    // The valid values are 0, 1 and 3, so 2 falls in the gap between DC_RECT and DC_COMPLEX.
    EXPECT_EQ(plat_EngCreateClip(2, &bounds, nullptr, 0), nullptr) << "no such complexity";
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    CLIPOBJ stranger = {};
    // Five ULONGs are 20 bytes, enough for a count and one rectangle, so the refusal comes from
    // the object and not from the size.
    ULONG buffer[5];
    EXPECT_FALSE(CLIPOBJ_bEnum(&stranger, sizeof buffer, buffer)) << "a clip object that is not the engine's";
    EXPECT_EQ(buffer[0], 0u);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&stranger), nullptr);
}

// ---------------------------------------------------------------- transforms

TEST_F(EngineDrawTest, ATransformAnswersItsComplexityAndMapsPoints) {
    // x maps to x * eM11 + y * eM21 + eDx and y to x * eM12 + y * eM22 + eDy. The last case turns
    // (7, -3) into (-3 * -1, 7 * 1) = (3, 7). The scaling case takes y = -4 so that halving gives
    // a whole number and the way back is exact.
    struct Case {
        XFORML m;
        ULONG complexity;
        POINTL in, out;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0}, GX_IDENTITY, {7, -3}, {7, -3}},
        {{1, 0, 0, 1, 10, 20}, GX_OFFSET, {7, -3}, {17, 17}},
        {{2, 0, 0, -0.5f, 0, 100}, GX_SCALE, {7, -4}, {14, 102}},
        {{0, 1, -1, 0, 0, 0}, GX_GENERAL, {7, -3}, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("complexity " + std::to_string(c.complexity));
        XFORMOBJ* pxo = plat_EngCreateXform(&c.m);
        ASSERT_NE(pxo, nullptr);
        XFORML got = {};
        EXPECT_EQ(XFORMOBJ_iGetXform(pxo, &got), c.complexity);
        EXPECT_EQ(memcmp(&got, &c.m, sizeof got), 0);
        FLOATOBJ_XFORM f = {};
        EXPECT_EQ(XFORMOBJ_iGetFloatObjXform(pxo, &f), c.complexity);
        EXPECT_EQ(f.eM12, c.m.eM12);
        EXPECT_EQ(f.eDy, c.m.eDy);

        POINTL in = c.in, out = {}, back = {};
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, &out));
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_INV_LTOL, 1, &out, &back));
        EXPECT_EQ(back.x, in.x);
        EXPECT_EQ(back.y, in.y);
        POINTFIX fx = {};
        // The fixed-point modes use the same matrix but work in sixteenths on the device side: the
        // offset case gives 17 * 16 = 272 for both coordinates, and XF_INV_FXTOL takes those back
        // to whole units.
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &fx));
        EXPECT_EQ(fx.x, c.out.x * 16);
        EXPECT_EQ(fx.y, c.out.y * 16);
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_INV_FXTOL, 1, &fx, &back));
        EXPECT_EQ(back.x, in.x);
        EXPECT_EQ(back.y, in.y);
        plat_EngDeleteXform(pxo);
    }

    // The determinant is 1 * 4 - 2 * 2 = 0. Mapping forward still works, (1, 1) going to (3, 6),
    // but many points share one image, so only the inverse modes have to fail.
    const XFORML flat = {1, 2, 2, 4, 0, 0}; // no inverse
    XFORMOBJ* pxo = plat_EngCreateXform(&flat);
    ASSERT_NE(pxo, nullptr);
    POINTL p = {1, 1}, q = {};
    EXPECT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &p, &q));
    SetLastError(kPoison);
    EXPECT_FALSE(XFORMOBJ_bApplyXform(pxo, XF_INV_LTOL, 1, &q, &p));
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    // The four modes are numbered 0 to 3, which makes 4 the first value outside them.
    EXPECT_FALSE(XFORMOBJ_bApplyXform(pxo, 4, 1, &p, &q)) << "no such mode";
    EXPECT_FALSE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, nullptr, &q));
    plat_EngDeleteXform(pxo);
    XFORMOBJ stranger = {};
    EXPECT_EQ(XFORMOBJ_iGetXform(&stranger, nullptr), DDI_ERROR);
}

// ---------------------------------------------------------------- bitmaps

TEST_F(EngineDrawTest, BitmapsLayTheirRowsTopDownOrBottomUp) {
    // With lWidth 0 a row is rounded up to a multiple of 4 bytes: 33 pixels of 1 bit take 5 bytes
    // and so 8, and 3 pixels of 24 bits take 9 and so 12. An lWidth of 9 is used as it is, without
    // rounding.
    struct Case {
        ULONG format;
        LONG cx, lWidth;
        FLONG fl;
        LONG stride; // what the bitmap's rows take
    } cases[] = {
        {BMF_1BPP, 8, 0, BMF_TOPDOWN, 4},   {BMF_1BPP, 33, 0, 0, 8},       {BMF_4BPP, 9, 0, 0, 8},
        {BMF_8BPP, 5, 0, BMF_TOPDOWN, 8},   {BMF_16BPP, 3, 0, 0, 8},       {BMF_24BPP, 3, 0, BMF_TOPDOWN, 12},
        {BMF_24BPP, 3, 9, BMF_TOPDOWN, 9},  {BMF_32BPP, 2, 0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " width " + std::to_string(c.cx));
        HBITMAP hbm = EngCreateBitmap(SIZEL{c.cx, 3}, c.lWidth, c.format, c.fl, nullptr);
        ASSERT_NE(hbm, nullptr) << plat_ErrorName(GetLastError());
        SURFOBJ* so = EngLockSurface((HSURF)hbm);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->iBitmapFormat, c.format);
        EXPECT_EQ(so->cjBits, (ULONG)(3 * c.stride));
        bool topDown = (c.fl & BMF_TOPDOWN) != 0;
        // Adding lDelta to a row's address leads to the next row down in the picture, so it is
        // negative for a bottom-up bitmap. With a stride of 8 the three rows then lie at offsets
        // 16, 8 and 0 from pvBits.
        EXPECT_EQ(so->lDelta, topDown ? c.stride : -c.stride);
        EXPECT_EQ(so->pvScan0, (BYTE*)so->pvBits + (topDown ? 0 : 2 * c.stride)) << "pvScan0 is the top row";
        EXPECT_EQ(so->fjBitmap & BMF_TOPDOWN, c.fl & BMF_TOPDOWN);
        const BYTE* bits = (const BYTE*)so->pvBits;
        EXPECT_EQ(std::string(bits, bits + so->cjBits), std::string(so->cjBits, '\0')) << "zeroed";
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface((HSURF)hbm));
    }

    // Two rows of two 4-byte pixels. The bitmap works directly on this array, so the array has to
    // live until the surface is deleted.
    BYTE mine[2 * 8] = {};
    HBITMAP user = EngCreateBitmap(SIZEL{2, 2}, 8, BMF_32BPP, BMF_TOPDOWN, mine);
    ASSERT_NE(user, nullptr);
    SURFOBJ* so = EngLockSurface((HSURF)user);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->pvBits, mine) << "the caller's bits";
    EXPECT_NE(so->fjBitmap & BMF_USERMEM, 0);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface((HSURF)user));

    // The fourth entry needs 9 bytes a row but offers 8. The last would take 100000 * 100000 * 4 =
    // 40,000,000,000 bytes, more than the 32-bit cjBits can express.
    struct Bad {
        SIZEL size;
        LONG lWidth;
        ULONG format;
    } bad[] = {
        {{0, 1}, 0, BMF_8BPP},     {{1, -1}, 0, BMF_8BPP},   {{1, 1}, 0, 7},
        {{9, 1}, 8, BMF_8BPP},     {{1, 1}, -4, BMF_8BPP},   {{100000, 100000}, 0, BMF_32BPP},
    };
    for (const Bad& b : bad) {
        SetLastError(kPoison);
        EXPECT_EQ(EngCreateBitmap(b.size, b.lWidth, b.format, 0, nullptr), nullptr);
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
}

// ---------------------------------------------------------------- the engine's drawing

// The stand-in has no renderer of paths: a driver that hands a call back is
// refused on its device surface and on bitmaps alike. EngBitBlt draws on
// bitmaps (engine_blit_test.cpp) and refuses there only what it lacks: the
// brush of a fill.
TEST_F(EngineDrawTest, TheEnginesDrawingFallbacksRefuse) {
    HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
    ASSERT_NE(device, nullptr);
    HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
    ASSERT_NE(bitmap, nullptr);
    SURFOBJ* onDevice = EngLockSurface(device);
    SURFOBJ* onBitmap = EngLockSurface((HSURF)bitmap);
    ASSERT_TRUE(onDevice && onBitmap);
    PATHOBJ* ppo = EngCreatePath();
    ASSERT_NE(ppo, nullptr);
    LINEATTRS la = {};
    RECTL rect = {0, 0, 4, 4};
    // The calls capture the path, the line attributes and the rectangle by reference, which is why
    // they are std::function and why ppo is deleted only after the loop. An entry that names no
    // error expects ERROR_NOT_SUPPORTED on the bitmap as well; EngBitBlt alone overrides it.
    struct Call {
        const char* name;
        std::function<BOOL(SURFOBJ*)> call;
        DWORD onBitmap = ERROR_NOT_SUPPORTED;
    } calls[] = {
        {"EngStrokePath", [&](SURFOBJ* so) { return EngStrokePath(so, ppo, nullptr, nullptr, nullptr, nullptr, &la, 0x0D0D); }},
        {"EngFillPath", [&](SURFOBJ* so) { return EngFillPath(so, ppo, nullptr, nullptr, nullptr, 0x0D0D, FP_ALTERNATEMODE); }},
        {"EngStrokeAndFillPath",
         [&](SURFOBJ* so) {
             return EngStrokeAndFillPath(so, ppo, nullptr, nullptr, nullptr, &la, nullptr, nullptr, 0x0D0D, 1);
         }},
        {"EngBitBlt",
         [&](SURFOBJ* so) {
             // The raster operation copies the brush, and the brush argument is null, so on a
             // bitmap the argument is at fault rather than the support.
             return EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xF0F0);
         },
         ERROR_INVALID_PARAMETER},
        {"EngLineTo", [&](SURFOBJ* so) { return EngLineTo(so, nullptr, nullptr, 0, 0, 4, 4, &rect, 0x0D0D); }},
        {"EngPaint", [&](SURFOBJ* so) { return EngPaint(so, nullptr, nullptr, nullptr, 0x0D0D); }},
    };
    for (const Call& c : calls) {
        for (SURFOBJ* so : {onDevice, onBitmap}) {
            SetLastError(kPoison);
            EXPECT_FALSE(c.call(so)) << c.name;
            EXPECT_ERROR(so == onBitmap ? c.onBitmap : (DWORD)ERROR_NOT_SUPPORTED);
        }
        SetLastError(kPoison);
        // A missing surface is an invalid parameter for every call, including those that are not
        // supported on any surface here.
        EXPECT_FALSE(c.call(nullptr)) << c.name << " without a surface";
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    // Both locks are given back before the surfaces are deleted, and everything has to be gone
    // before TearDown counts.
    EngDeletePath(ppo);
    EngUnlockSurface(onBitmap);
    EngUnlockSurface(onDevice);
    EXPECT_TRUE(EngDeleteSurface((HSURF)bitmap));
    EXPECT_TRUE(EngDeleteSurface(device));
}
