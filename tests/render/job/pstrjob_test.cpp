// Poster layout: the tile walk of unturned and turned base matrices, each
// tile's transform checked by where it puts the page (every tile brings its
// own part of the page onto the sheet's printable area), and the refusals.
#include "jobinfo.h"
#include "pagemat.h"
#include "pstrjob.h"
#include "ddm_ids.h"
#include "output_fixture.h"
#include "xl_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

PAPERINFO A4() {
    PAPERINFO r{};
    r.paperId = 9;
    r.width = 2100;
    r.length = 2970;
    r.printableWidth = 2016;
    r.printableLength = 2882;
    r.offsetX = 42;
    r.offsetY = 44;
    r.bothSides = 1;
    return r;
}

LAYOUTINFO Poster(SHORT n) {
    LAYOUTINFO li{};
    li.inputPaper = A4();
    li.outputPaper = A4();
    li.nupCount = 1;
    SetNupNumberGrp(&li);
    SetNupDividedNumber(&li);
    SetNupOutPaperDirection(&li);
    li.zoom = 100;
    li.resolutionX = li.resolutionY = 600;
    li.posterColumns = li.posterRows = n;
    return li;
}

struct Pt {
    double x, y;
};
Pt Apply(const trvxform& m, double x, double y) {
    return {m.eM11 * x + m.eM21 * y + m.eDx, m.eM12 * x + m.eM22 * y + m.eDy};
}

TEST(PosterTiles, EachTileBringsItsPartOntoTheSheet) {
    for (SHORT n : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n));
        const LAYOUTINFO li = Poster(n);
        POSTERLAYOUTPARAM p{};
        ASSERT_EQ(pstrJob_getLayoutParam(&li, &p), 0);
        EXPECT_EQ(p.acrossFirst, 1);
        EXPECT_EQ(p.xStart, 0);
        EXPECT_EQ(p.xEnd, n - 1);
        EXPECT_EQ(p.yStart, 0);
        EXPECT_EQ(p.yEnd, n - 1);
        EXPECT_FLOAT_EQ(p.tileWidth, 2016 * 600 / 254.0f);
        EXPECT_FLOAT_EQ(p.tileHeight, 2882 * 600 / 254.0f);
        // The page's printable area in drawing units, split into n x n parts.
        const double w = 2016 * 600 / 254.0, h = 2882 * 600 / 254.0;
        trvxform first{};
        ASSERT_EQ(pstrJob_getPageXform(&first, &p, 0), 0);
        const Pt topLeft = Apply(first, 0, 0);
        for (int t = 0; t < n * n; ++t) {
            trvxform m{};
            ASSERT_EQ(pstrJob_getPageXform(&m, &p, t), 0) << t;
            const int col = t % n, row = t / n; // tiles 0, 1, 2, 3 of 2 x 2: (0,0) (1,0) (0,1) (1,1)
            // The corners of the tile's part of the page land on the same
            // place of the sheet as the first tile's part does.
            for (const Pt& f : {Pt{0, 0}, Pt{1, 1}, Pt{0.5, 0.5}}) {
                const Pt a = Apply(m, (col + f.x) * w / n, (row + f.y) * h / n);
                const Pt b = Apply(first, f.x * w / n, f.y * h / n);
                EXPECT_NEAR(a.x, b.x, 0.5) << "tile " << t;
                EXPECT_NEAR(a.y, b.y, 0.5) << "tile " << t;
            }
            // The tile's part fills the sheet's printable area.
            const Pt end = Apply(m, (col + 1) * w / n, (row + 1) * h / n);
            EXPECT_NEAR(end.x - topLeft.x, p.tileWidth, 1.0) << t;
            EXPECT_NEAR(end.y - topLeft.y, p.tileHeight, 1.0) << t;
        }
        trvxform untouched{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(pstrJob_getPageXform(&untouched, &p, n * n), -1);
        EXPECT_EQ(pstrJob_getPageXform(&untouched, &p, -1), -1);
        EXPECT_EQ(untouched.eM11, 7);
    }
}

// A landscape page on portrait sheets, 2 x 2 and 3 x 3: every point of the
// page lands inside the sheet's printable area on exactly one tile, and
// every tile shows a part of the page.
TEST(PosterTiles, LandscapePageCoveredOnceByTheTiles) {
    for (SHORT n : {2, 3}) {
        SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n));
        // The sheet's printable area: where the portrait layout's first tile
        // puts the page's printable origin, one tile large.
        const LAYOUTINFO portrait = Poster(n);
        POSTERLAYOUTPARAM pp{};
        ASSERT_EQ(pstrJob_getLayoutParam(&portrait, &pp), 0);
        trvxform first{};
        ASSERT_EQ(pstrJob_getPageXform(&first, &pp, 0), 0);
        const double k = 600 / 254.0;
        const Pt origin = Apply(first, 42 * k, 44 * k);

        LAYOUTINFO li = Poster(n);
        li.landscape = 1;
        SetNupOutPaperDirection(&li);
        POSTERLAYOUTPARAM p{};
        ASSERT_EQ(pstrJob_getLayoutParam(&li, &p), 0);
        std::vector<trvxform> tiles(n * n);
        for (int t = 0; t < n * n; ++t) ASSERT_EQ(pstrJob_getPageXform(&tiles[t], &p, t), 0) << t;
        std::vector<int> shown(n * n, 0);
        const int steps = 4 * n;
        for (int i = 0; i < steps; ++i)
            for (int j = 0; j < steps; ++j) {
                const double x = 44 * k + (i + 0.5) * 2882 * k / steps, y = 42 * k + (j + 0.5) * 2016 * k / steps;
                int on = 0;
                for (int t = 0; t < n * n; ++t) {
                    const Pt q = Apply(tiles[t], x, y);
                    if (q.x > origin.x && q.x < origin.x + p.tileWidth && q.y > origin.y &&
                        q.y < origin.y + p.tileHeight) {
                        ++on;
                        ++shown[t];
                    }
                }
                EXPECT_EQ(on, 1) << "point " << i << ", " << j;
            }
        for (int t = 0; t < n * n; ++t) EXPECT_GT(shown[t], 0) << "tile " << t;
        // The page is turned a quarter onto the sheets: the walk goes down
        // the columns from the bottom row.
        EXPECT_EQ(p.acrossFirst, 0);
        EXPECT_EQ(p.yStep, -1);
        EXPECT_EQ(p.yStart, n - 1);
    }
}

// The walk of a base matrix turned by a quarter: down the columns from the
// bottom row, each tile moved by whole tiles from the base.
TEST(PosterTiles, TurnedBaseWalksColumnsFromTheBottom) {
    struct Case {
        trvxform base;
        int acrossFirst, yStart, yEnd, yStep;
        std::vector<std::pair<int, int>> places; // (X, Y) of tiles 0, 1, ...
    };
    const Case cases[] = {
        {{2, 0, 0, 2, 100, 200}, 1, 0, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {{-2, 0, 0, -2, 100, 200}, 1, 0, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {{0, 2, -2, 0, 100, 200}, 0, 1, 0, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {{0, -2, 2, 0, 100, 200}, 0, 1, 0, -1, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {{0, 2, 2, 0, 100, 200}, 1, 0, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, // a mirror, not a turn
    };
    for (const Case& c : cases) {
        POSTERLAYOUTPARAM p{};
        p.base = c.base;
        p.tileWidth = 10;
        p.tileHeight = 20;
        p.columns = p.rows = 2;
        ASSERT_EQ(_pstrJob_getDirection(&p), 0);
        EXPECT_EQ(p.acrossFirst, c.acrossFirst);
        EXPECT_EQ(p.yStart, c.yStart);
        EXPECT_EQ(p.yEnd, c.yEnd);
        EXPECT_EQ(p.yStep, c.yStep);
        for (int t = 0; t < 4; ++t) {
            trvxform m{};
            ASSERT_EQ(pstrJob_getPageXform(&m, &p, t), 0) << t;
            EXPECT_EQ(m.eM11, c.base.eM11);
            EXPECT_EQ(m.eM21, c.base.eM21);
            EXPECT_FLOAT_EQ(m.eDx, 100 - 10 * c.places[t].first) << t;
            EXPECT_FLOAT_EQ(m.eDy, 200 - 20 * c.places[t].second) << t;
        }
    }
}

TEST(PosterTiles, Refusals) {
    POSTERLAYOUTPARAM p{};
    p.columns = p.rows = 2;
    for (const trvxform& m : {trvxform{1, 1, 0, 1, 0, 0}, trvxform{0, 0, 0, 1, 0, 0}, trvxform{1, 0, 1, 1, 0, 0},
                              trvxform{0.7f, 0.7f, -0.7f, 0.7f, 0, 0}}) {
        p.base = m;
        EXPECT_EQ(_pstrJob_getDirection(&p), -1);
    }
    // A walk whose ends do not match the grid never reaches the tile's place.
    p.base = trvxform{1, 0, 0, 1, 0, 0};
    ASSERT_EQ(_pstrJob_getDirection(&p), 0);
    p.xEnd = 0;
    trvxform out{};
    EXPECT_EQ(pstrJob_getPageXform(&out, &p, 1), -1);
    // Negative places.
    ASSERT_EQ(_pstrJob_getDirection(&p), 0);
    p.xStart = -1;
    EXPECT_EQ(pstrJob_getPageXform(&out, &p, 0), -1);

    LAYOUTINFO li = Poster(2);
    li.posterColumns = 0;
    EXPECT_EQ(pstrJob_getLayoutParam(&li, &p), -1);
    li = Poster(2);
    li.outputPaper.printableWidth = 40000; // the virtual sheet beyond the paper record
    EXPECT_EQ(pstrJob_getLayoutParam(&li, &p), -1);
    EXPECT_EQ(pstrJob_getLayoutParam(nullptr, &p), -1);
    EXPECT_EQ(pstrJob_getPageXform(nullptr, &p, 0), -1);
}

class PosterMarksTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        if (HasFatalFailure()) return;
        pdev_->layoutInfo = Poster(2);
    }
    PDEV* pdev() { return pdev_; }
};

// Twelve marks of 10 mm on an A4 sheet's printable area at 600 dpi, portrait
// and landscape: 4762 x 6807 units, marks 236 units long, 2 units inside
// the edges; the dashed quarter-point pen; the base transform after them.
TEST_F(PosterMarksTest, TwelveMarksInsideThePrintableArea) {
    struct Case {
        DWORD landscape;
        long w, h;
    };
    for (const Case& c : {Case{0, 4762, 6807}, Case{1, 6807, 4762}}) {
        SCOPED_TRACE(c.landscape ? "landscape" : "portrait");
        pdev()->layoutInfo.landscape = c.landscape;
        SetItem(pdev(), DDM_PRINTQUALITY, 600);
        Take();
        ASSERT_EQ(pstrJob_drawPosterTonbo(pdev()), 0);
        xl::Stream s = TakeOps();
        EXPECT_EQ(s.find("SetPenWidth")->get("PenWidth").num(), 2);
        EXPECT_EQ(s.find("SetLineJoin")->get("LineJoinStyle").num(), 1);
        EXPECT_EQ(s.find("SetLineCap")->get("LineCapStyle").num(), 1);
        const xl::Value& dash = s.find("SetLineDash")->get("LineDashStyle");
        ASSERT_EQ(dash.count(), 2u);
        EXPECT_EQ(dash.num(0), 40);
        EXPECT_EQ(dash.num(1), 10);
        EXPECT_TRUE(s.find("SetBrushSource")->has("NullBrush"));
        EXPECT_EQ(s.find("SetROP")->get("ROP3").num(), 240);
        const xl::Value& rgb = s.find("SetPenSource")->get("RGBColor");
        EXPECT_EQ(rgb.num(0) + rgb.num(1) + rgb.num(2), 0);

        const long m = 236, x0 = 2, y0 = 2, x1 = c.w - 2, y1 = c.h - 2;
        const long lines[12][4] = {
            {x0, y1, x0 + m, y1}, {x0, y1, x0, y1 - m}, {x0, y0, x0 + m, y0}, {x0, y0, x0, y0 + m},
            {x1, y1, x1 - m, y1}, {x1, y1, x1, y1 - m}, {x1, y0, x1 - m, y0}, {x1, y0, x1, y0 + m},
            {c.w / 2 - m / 2, y1, c.w / 2 + m / 2, y1}, {c.w / 2 - m / 2, y0, c.w / 2 + m / 2, y0},
            {x0, c.h / 2 + m / 2, x0, c.h / 2 - m / 2}, {x1, c.h / 2 + m / 2, x1, c.h / 2 - m / 2},
        };
        const std::vector<const xl::Op*> from = s.findAll("SetCursor"), to = s.findAll("LinePath");
        ASSERT_EQ(from.size(), 12u);
        ASSERT_EQ(to.size(), 12u);
        EXPECT_EQ(s.count("PaintPath"), 12u);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(from[i]->get("Point").x(), lines[i][0]) << i;
            EXPECT_EQ(from[i]->get("Point").y(), lines[i][1]) << i;
            EXPECT_EQ(to[i]->get("EndPoint").x(), lines[i][2]) << i;
            EXPECT_EQ(to[i]->get("EndPoint").y(), lines[i][3]) << i;
        }
        ASSERT_NE(s.find("SetPageOrigin"), nullptr);
        EXPECT_EQ(s.find("SetPageOrigin")->get("PageOrigin").x(), 0);
    }
    // The dash follows the job's resolution.
    SetItem(pdev(), DDM_PRINTQUALITY, 1200);
    Take();
    ASSERT_EQ(pstrJob_drawPosterTonbo(pdev()), 0);
    xl::Stream s = TakeOps();
    const xl::Value& dash = s.find("SetLineDash")->get("LineDashStyle");
    ASSERT_EQ(dash.count(), 2u);
    EXPECT_EQ(dash.num(0), 80);
    EXPECT_EQ(dash.num(1), 20);

    Printer* object = pdev()->printerObject;
    pdev()->printerObject = nullptr;
    EXPECT_EQ(pstrJob_drawPosterTonbo(pdev()), -1);
    pdev()->printerObject = object;
}

} // namespace
