// N-up frame lines read back from the writer's output: the pen, four painted
// lines inside each used cell at the cells' sheet coordinates, the base page
// transform after them, and the printer object's state around them.
#include "nupframe.h"
#include "pagemat.h"
#include "render_fixture.h"
#include "xl_printer.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

// A4 with its imageable area centred: 2016 x 2882 of 2100 x 2970 tenths.
PAPERINFO A4() {
    PAPERINFO p{};
    p.paperId = 9;
    p.width = 2100, p.length = 2970;
    p.printableWidth = 2016, p.printableLength = 2882;
    p.offsetX = 42, p.offsetY = 44;
    p.leftMargin = p.rightMargin = 42;
    p.topMargin = p.bottomMargin = 44;
    p.bothSides = 1;
    return p;
}

class NupFrameTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (HasFatalFailure()) return;
        pdev()->printerObject = Printer_Create(pdev());
        ASSERT_NE(pdev()->printerObject, nullptr);
        LAYOUTINFO& li = pdev()->layoutInfo;
        li.inputPaper = li.outputPaper = A4();
        li.nupCount = 4;
        li.nupOrder = 3;
        SetNupNumberGrp(&li);
        SetNupDividedNumber(&li);
        SetNupOutPaperDirection(&li);
        li.resolutionX = li.resolutionY = 600;
        li.zoom = 100;
    }
    void TearDown() override {
        if (pdev()) Printer_Delete(pdev()->printerObject);
        WriterTest::TearDown();
    }
    Printer* printer() { return pdev()->printerObject; }
};

std::vector<std::string> Repeat(const std::vector<std::string>& ops, int times) {
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), ops.begin(), ops.end());
    return all;
}

const std::vector<std::string> kPen = Names({"SetClipToPage", "SetPenWidth", "SetLineJoin", "SetLineCap",
                                             "SetLineDash", "SetColorSpace", "SetBrushSource", "SetROP",
                                             "SetPenSource"});
const std::vector<std::string> kLine = Names({"NewPath", "SetCursor", "LinePath", "PaintPath"});
const std::vector<std::string> kBaseTransform =
    Names({"SetPageRotation", "SetPageDefaultCTM", "SetPageOrigin", "SetPageScale", "SetPageRotation"});

std::vector<std::string> FrameOps(int cells) {
    std::vector<std::string> all = kPen;
    std::vector<std::string> lines = Repeat(kLine, 4 * cells);
    all.insert(all.end(), lines.begin(), lines.end());
    all.insert(all.end(), kBaseTransform.begin(), kBaseTransform.end());
    return all;
}

// Device units of tenths of a millimetre at 600 dpi.
double Dev(double tenths) { return tenths * 600 / 254; }

TEST_F(NupFrameTest, FourUpFramesEachCellInsideItsEdges) {
    trvxform base{1, 0, 0, 1, 0, 0};
    ASSERT_EQ(Printer_SetCoordinate(printer(), &base), 0);
    Take(); // the base transform is now cached and compared
    ASSERT_EQ(nupFrame_drawNupFrame(pdev(), 4), 0);
    xl::Stream s = TakeOps();
    ASSERT_EQ(s.names(), FrameOps(4));

    // A quarter point at 600 dpi is 2.08 units: the pen is 2 units wide and
    // the frame lies 2 units inside each cell.
    EXPECT_EQ(s.find("SetPenWidth")->get("PenWidth").num(), 2);
    EXPECT_EQ(s.find("SetLineJoin")->get("LineJoinStyle").num(), 1);
    EXPECT_EQ(s.find("SetLineCap")->get("LineCapStyle").num(), 1);
    EXPECT_TRUE(s.find("SetLineDash")->has("SolidLine"));
    EXPECT_EQ(s.find("SetColorSpace")->get("ColorSpace").num(), 2) << "RGB";
    EXPECT_TRUE(s.find("SetBrushSource")->has("NullBrush"));
    EXPECT_EQ(s.find("SetROP")->get("ROP3").num(), 240);
    const xl::Value& rgb = s.find("SetPenSource")->get("RGBColor");
    ASSERT_EQ(rgb.count(), 3u);
    EXPECT_EQ(rgb.num(0) + rgb.num(1) + rgb.num(2), 0) << "black";

    // The cells of order 3 row by row from the top-left, within the A4
    // printable area: x from 42 to 2058, y from 44 to 2926 tenths.
    const double left = Dev(42), right = Dev(42 + 2016), top = Dev(44), bottom = Dev(44 + 2882);
    const double cellW = (right - left) / 2, cellH = (bottom - top) / 2;
    const std::vector<const xl::Op*> cursors = s.findAll("SetCursor"), ends = s.findAll("LinePath");
    ASSERT_EQ(cursors.size(), 16u);
    ASSERT_EQ(ends.size(), 16u);
    for (int cell = 0; cell < 4; ++cell) {
        int column = cell % 2, row = cell / 2;
        long l = (long)(left + cellW * column), r = (long)(left + cellW * (column + 1));
        long t = (long)(top + cellH * row), b = (long)(top + cellH * (row + 1));
        const long x0 = l + 2, y0 = t + 2, x1 = r - 2, y1 = b - 2;
        // Down the left side, along the bottom, up the right, back along the top.
        const long lines[4][4] = {{x0, y0, x0, y1}, {x0, y1, x1, y1}, {x1, y1, x1, y0}, {x1, y0, x0, y0}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("cell " + std::to_string(cell) + " line " + std::to_string(i));
            const xl::Value& from = cursors[cell * 4 + i]->get("Point");
            const xl::Value& to = ends[cell * 4 + i]->get("EndPoint");
            EXPECT_EQ(from.x(), lines[i][0]);
            EXPECT_EQ(from.y(), lines[i][1]);
            EXPECT_EQ(to.x(), lines[i][2]);
            EXPECT_EQ(to.y(), lines[i][3]);
        }
    }
    // The base transform goes out although it was cached: the comparison is
    // off until the frame ends, then as before; the page state is reset.
    const xl::Op* origin = s.find("SetPageOrigin");
    EXPECT_EQ(origin->get("PageOrigin").x(), 0);
    EXPECT_EQ(origin->get("PageOrigin").y(), 0);
    EXPECT_EQ(s.find("SetPageScale")->get("PageScale").x(), 1);
    EXPECT_EQ(Printer_SetCGSControl(printer(), 1), 1);
    trvxform cached;
    memset(&cached, 0xEF, sizeof cached);
    ASSERT_EQ(Printer_GetCoordinate(printer(), &cached), 0);
    EXPECT_TRUE(cached.eM11 == 0 && cached.eM22 == 0 && cached.eDx == 0) << "the cached transform is cleared";
}

TEST_F(NupFrameTest, PenFollowsTheResolution) {
    struct Case {
        SHORT rx, ry;
        double pen;
        long inset;
    };
    // At 1200 dpi the quarter point is 4.17 units: pen 4, inset 3. No
    // resolution counts as 600 dpi.
    const Case cases[] = {{1200, 1200, 4, 3}, {0, 0, 2, 2}, {1200, 600, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rx) + " x " + std::to_string(c.ry));
        xl_initcgs(pdev());
        NUPFRAMEPEN pen{};
        pdev()->layoutInfo.resolutionX = c.rx;
        pdev()->layoutInfo.resolutionY = c.ry;
        ASSERT_EQ(frame_drawNupFrame_Init(pdev(), &pen), 0);
        ASSERT_EQ(frame_SelectFramePen(pdev(), &pen), 0);
        EXPECT_EQ(pen.halfX, c.inset);
        EXPECT_EQ(TakeOps().find("SetPenWidth")->get("PenWidth").num(), c.pen);
        ASSERT_EQ(frame_drawNupFrame_Exit(pdev(), &pen), 0);
        Take();
    }
}

TEST_F(NupFrameTest, NoCellsDrawOnlyThePenAndTheTransform) {
    ASSERT_EQ(nupFrame_drawNupFrame(pdev(), 0), 0);
    EXPECT_EQ(TakeNames(), FrameOps(0));
    // The page state reset at the end forgets the pen: the next frame sets
    // it again.
    ASSERT_EQ(nupFrame_drawNupFrame(pdev(), 1), 0);
    EXPECT_EQ(TakeNames(), FrameOps(1));
}

TEST_F(NupFrameTest, RefusalsWriteNothingAndAFailedCellStillRestoresTheState) {
    EXPECT_EQ(nupFrame_drawNupFrame(pdev(), 33), -1);
    EXPECT_EQ(nupFrame_drawNupFrame(pdev(), -1), -1);
    EXPECT_EQ(nupFrame_drawNupFrame(nullptr, 4), -1);
    Printer* kept = pdev()->printerObject;
    pdev()->printerObject = nullptr;
    EXPECT_EQ(nupFrame_drawNupFrame(pdev(), 4), -1);
    pdev()->printerObject = kept;
    EXPECT_EQ(Take(), "");

    // A layout without cells cannot place the frames: the rest still runs.
    pdev()->layoutInfo.nupColumns = 0;
    EXPECT_EQ(nupFrame_drawNupFrame(pdev(), 2), -1);
    EXPECT_EQ(TakeNames(), FrameOps(0));
    EXPECT_EQ(Printer_SetCGSControl(printer(), 1), 1) << "the comparison is back on";
}

} // namespace
