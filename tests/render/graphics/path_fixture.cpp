// The fixture of the path and clip tests.
#include "path_fixture.h"

#include <sstream>

namespace pathtest {

namespace {

// Prepares a device for the path tests, passes their drawing calls to the graphics layer and turns
// the operators that come out into short strings. A test draws through Fill, Stroke or
// StrokeAndFill and then reads TakeShapes, which filters the decoded stream through Shapes. SetUp
// notes the number of live engine objects, and TearDown expects the same number once the fixture
// has released its own.
std::string WithNumbers(const char* name, const mrltest::xl::Value& v) {
    std::ostringstream out;
    out << name << "(";
    for (size_t i = 0; i < v.count(); ++i) out << (i ? "," : "") << v.num(i);
    out << ")";
    return out.str();
}

} // namespace

std::vector<std::string> Shapes(const mrltest::xl::Stream& s) {
    static const char* const kPlain[] = {"SetClipToPage", "SetClipReplace", "NewPath",    "LinePath",
                                         "LineRelPath",   "BezierPath",     "BezierRelPath", "CloseSubPath",
                                         "PaintPath"};
    std::vector<std::string> out;
    for (const mrltest::xl::Op& op : s.ops) {
        const std::string name = op.name();
        if (name == "Rectangle" || name == "Ellipse" || name == "SetClipRectangle") {
            out.push_back(WithNumbers(op.name(), op.get("BoundingBox")));
        } else if (name == "SetCursor") {
            out.push_back(WithNumbers(op.name(), op.get("Point")));
        } else if (name == "SetClipMode") {
            out.push_back(WithNumbers(op.name(), op.get("ClipMode")));
        } else if (name == "SetPenSource" && op.has("NullPen")) {
            out.push_back("NullPen");
        } else if (name == "SetBrushSource" && op.has("NullBrush")) {
            out.push_back("NullBrush");
        } else {
            // A SetPenSource without NullPen or a SetBrushSource without NullBrush also ends up
            // here, matches no plain name and is dropped.
            for (const char* plain : kPlain)
                if (name == plain) out.push_back(name);
        }
    }
    return out;
}

void PathTest::SetUp() {
    OutputTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lines below could use a device that was never made.
    if (HasFatalFailure()) return;
    liveObjects_ = plat_EngLiveObjects();
    ASSERT_EQ(ColorJudge_InitColorJudgeInfo(&pdev_->colorJudge), 0);
    // A conversion with every adjustment off: colours go out as given.
    pdev_->colorConv = (ColorConvParam*)GlobalAlloc(GPTR, sizeof(ColorConvParam));
    ASSERT_NE(pdev_->colorConv, nullptr);
    SetItem(pdev_, DDM_PRINTQUALITY, 600);
    SetFlags(JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE | JOBFLAG_LOGICAL_PAGE);
    const trvxform page = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(Printer_SetCoordinate(pdev_->printerObject, &page), 0);
    Graph_vInitClipCgs(pdev_);
    surface_.dhpdev = (DHPDEV)pdev_;
    black_.iSolidColor = 0x000000;
    // Created after the live objects were counted, so TearDown has to release it before it
    // compares.
    identity_ = MakeXform(1, 0, 0, 1, 0, 0);
    // These counters are static and would otherwise carry over from one test to the next.
    JobCalls::starts = 0;
    JobCalls::refuse = 0;
    // The result is discarded, so that a test does not find output of the set-up among its own.
    Take();
}

void PathTest::TearDown() {
    // SetUp may have stopped before there was a device.
    if (pdev_) {
        Graph_vInitClipCgs(pdev_);
        ColorJudge_DisposeColorJudgeInfo(&pdev_->colorJudge);
        if (pdev_->colorConv) GlobalFree(pdev_->colorConv);
        pdev_->colorConv = nullptr;
    }
    identity_.reset();
    // Every clip path the drawing asked the engine for is gone again.
    EXPECT_EQ(plat_EngLiveObjects(), liveObjects_) << "engine objects left behind";
    OutputTest::TearDown();
}

BOOL PathTest::Fill(PATHOBJ* path, CLIPOBJ* clip, FLONG fillMode) {
    return Graph_DrvFillPath(&surface_, path, clip, &black_, nullptr, mix_, fillMode, &kJob);
}

BOOL PathTest::Stroke(PATHOBJ* path, LINEATTRS la, CLIPOBJ* clip, XFORMOBJ* xform) {
    // The attributes came in by value, so the callee gets the address of a private copy and the
    // caller's pen stays unchanged.
    return Graph_DrvStrokePath(&surface_, path, clip, xform ? xform : identity_.get(), &black_, nullptr, &la, mix_,
                               &kJob);
}

BOOL PathTest::StrokeAndFill(PATHOBJ* path, LINEATTRS la, CLIPOBJ* clip, XFORMOBJ* xform) {
    // The same black brush serves for stroke and fill, and the winding mode is fixed here, whereas
    // Fill defaults to alternate.
    return Graph_DrvStrokeAndFillPath(&surface_, path, clip, xform ? xform : identity_.get(), &black_, &la, &black_,
                                      nullptr, mix_, FP_WINDINGMODE, &kJob);
}

std::vector<std::string> PathTest::TakeShapes() { return Shapes(TakeOps()); }

} // namespace pathtest
