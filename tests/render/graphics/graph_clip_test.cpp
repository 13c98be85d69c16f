// The device clip: what each clip object sends after the ones before it on a
// page (the cache of the device's clip), a complex clip's path from the
// engine or from a path-data copy, the copy itself, and copies that do not
// check out.
#include "path_fixture.h"

#include "imagelink.h"

#include <cstring>

using namespace pathtest;

namespace {

class ClipTest : public PathTest {
protected:
    // The clip of a drawing of `bounds` (NULL: none).
    BOOL DoClip(CLIPOBJ* clip, const RECTL* bounds = nullptr) { return Graph_bDoClipObj(pdev_, clip, bounds); }
};

// The outline the engine gives for a region of rectangles, as written; the
// clip mode goes out with the first path clip of a page.
std::vector<std::string> RegionPath(std::initializer_list<RECTL> rects, bool mode = true) {
    std::vector<std::string> out = {"NewPath"};
    for (const RECTL& r : rects) {
        out.push_back("SetCursor(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")");
        out.push_back("LineRelPath");
        out.push_back("CloseSubPath");
    }
    if (mode) out.push_back("SetClipMode(1)");
    out.push_back("SetClipReplace");
    return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A page of clips one after the other, each with what it sends.
TEST_F(ClipTest, EachClipSendsOnlyWhatTheDeviceLacks) {
    const RECTL big{100, 100, 900, 900}, inside{300, 300, 350, 350}, across{50, 50, 600, 600};
    Clip trivial(plat_EngCreateClip(DC_TRIVIAL, &big, nullptr, 0));
    Clip bigClip = RectClip(100, 100, 900, 900), smallClip = RectClip(200, 200, 400, 400);
    Clip otherClip = RectClip(50, 50, 300, 300);
    Clip region = ComplexClip({{10, 10, 60, 40}, {100, 10, 160, 40}});
    Clip regionAgain = ComplexClip({{10, 10, 60, 40}, {100, 10, 160, 40}});
    Clip region2 = ComplexClip({{10, 10, 60, 40}, {100, 10, 170, 40}});
    const std::vector<std::string> regionPath = RegionPath({{10, 10, 60, 40}, {100, 10, 160, 40}});
    const std::vector<std::string> regionAgainPath = RegionPath({{10, 10, 60, 40}, {100, 10, 160, 40}}, false);
    struct Step {
        const char* what;
        CLIPOBJ* clip;
        const RECTL* bounds;
        std::vector<std::string> sent;
    } steps[] = {
        {"the page's first clip: the page", nullptr, nullptr, {"SetClipToPage"}},
        {"no clip again: nothing", nullptr, nullptr, {}},
        {"a trivial clip is the page", trivial.get(), nullptr, {}},
        {"a rectangle on the page", bigClip.get(), &across, {"SetClipRectangle(100,100,900,900)"}},
        {"the same rectangle", bigClip.get(), &across, {}},
        {"a smaller one inside it goes on top", smallClip.get(), &across, {"SetClipRectangle(200,200,400,400)"}},
        {"one reaching out of it starts from the page", otherClip.get(), &across,
         {"SetClipToPage", "SetClipRectangle(50,50,300,300)"}},
        {"a drawing inside its clip needs none", smallClip.get(), &inside, {"SetClipToPage"}},
        {"a region", region.get(), &across, Join({}, regionPath)},
        {"the same region (another clip object)", regionAgain.get(), &across, {}},
        {"a rectangle after the region starts from the page", bigClip.get(), &across,
         {"SetClipToPage", "SetClipRectangle(100,100,900,900)"}},
        {"the region again is sent again", region.get(), &across, Join({"SetClipToPage"}, regionAgainPath)},
        {"another region", region2.get(), &across,
         Join({"SetClipToPage"}, RegionPath({{10, 10, 60, 40}, {100, 10, 170, 40}}, false))},
        {"no clip after a region", nullptr, nullptr, {"SetClipToPage"}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(DoClip(s.clip, s.bounds)) << s.what;
        EXPECT_EQ(TakeShapes(), s.sent) << s.what;
    }
}

// A page start makes the clip unknown: the first clip sends the page clip
// again, and a cached region is forgotten.
TEST_F(ClipTest, PageStartForgetsTheClip) {
    Clip region = ComplexClip({{10, 10, 60, 40}});
    ASSERT_TRUE(DoClip(region.get()));
    Take();
    Graph_vInitClipCgs(pdev_);
    Printer_PageInitialize(pdev_->printerObject);
    ASSERT_TRUE(DoClip(region.get()));
    EXPECT_EQ(TakeShapes(), Join({"SetClipToPage"}, RegionPath({{10, 10, 60, 40}})));
}

// Without memory for the cache the region is sent from the engine's path,
// and sent again the next time, as nothing was kept.
TEST_F(ClipTest, ARegionWithoutMemoryForItsCopyIsSentEveryTime) {
    Clip region = ComplexClip({{10, 10, 60, 40}, {100, 10, 160, 40}});
    ASSERT_TRUE(DoClip(nullptr));
    Take();
    for (int round = 0; round < 2; ++round) {
        plat_InjectFailure("HeapAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
        ASSERT_TRUE(DoClip(region.get())) << round;
        EXPECT_EQ(TakeShapes(), round == 0 ? RegionPath({{10, 10, 60, 40}, {100, 10, 160, 40}})
                                           : Join({"SetClipToPage"}, RegionPath({{10, 10, 60, 40}, {100, 10, 160, 40}}, false)))
            << round;
        EXPECT_EQ(pdev_->clipCgs.path, nullptr);
        plat_ClearFaults();
    }
    // With memory again it is cached, then not sent again.
    ASSERT_TRUE(DoClip(region.get()));
    Take();
    ASSERT_TRUE(DoClip(region.get()));
    EXPECT_EQ(TakeShapes(), std::vector<std::string>{});
}

// What the engine cannot give fails the clip: a region's path, a clip of
// another complexity, a region without rectangles.
TEST_F(ClipTest, UnusableClipsFail) {
    Clip region = ComplexClip({{10, 10, 60, 40}});
    plat_InjectFailure("CLIPOBJ_ppoGetPath", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(DoClip(region.get()));
    plat_ClearFaults();
    CLIPOBJ odd = {};
    odd.iDComplexity = 2;
    EXPECT_FALSE(DoClip(&odd));
    // A saved copy of a complex clip object without its path: nothing to clip with.
    CLIPOBJ saved = *region;
    EXPECT_FALSE(DoClip(&saved));
    Take();
}

// The path-data copy: its size, its pieces, and a clip from it that the
// engine's own path then finds cached (and the other way round).
TEST_F(ClipTest, APathDataCopyClipsAsTheEnginePathDoes) {
    Clip region = ComplexClip({{10, 10, 60, 40}, {100, 10, 160, 40}});
    PATHOBJ* enginePath = CLIPOBJ_ppoGetPath(region.get());
    ASSERT_NE(enginePath, nullptr);
    ImageClipInfo saved = {};
    saved.clip = *region;
    ASSERT_EQ(Graph_GetPathData(enginePath, &saved.path, &saved.pathBytes, &saved.subPaths), GRAPH_PATHDATA_MADE);
    EngDeletePath(enginePath);
    ASSERT_NE(saved.path, nullptr);
    EXPECT_EQ(saved.subPaths, 2u) << "one closed piece per rectangle";
    EXPECT_EQ(saved.pathBytes, 2 * sizeof(PathDataCopy) + 8 * sizeof(POINTFIX));
    const PathDataCopy* record = (const PathDataCopy*)saved.path;
    EXPECT_EQ(record[0].flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE),
              (DWORD)(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
    EXPECT_EQ(record[1].count, 4u);
    EXPECT_EQ(record[1].points[2].x, Fx(160));

    const std::vector<std::string> path = RegionPath({{10, 10, 60, 40}, {100, 10, 160, 40}});
    ASSERT_TRUE(DoClip(nullptr));
    Take();
    ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, &saved.clip, &saved.target, saved.path, saved.pathBytes,
                                         saved.subPaths));
    EXPECT_EQ(TakeShapes(), path) << "the copy's clip";
    ASSERT_TRUE(DoClip(region.get()));
    EXPECT_EQ(TakeShapes(), std::vector<std::string>{}) << "the engine's path finds the copy cached";
    ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, &saved.clip, nullptr, saved.path, saved.pathBytes, saved.subPaths));
    EXPECT_EQ(TakeShapes(), std::vector<std::string>{}) << "and the copy the engine's";
    GlobalFree(saved.path);
}

TEST_F(ClipTest, PathDataOfNothing) {
    Path empty(EngCreatePath());
    void* data = (void*)1;
    DWORD bytes = 7, pieces = 7;
    EXPECT_EQ(Graph_GetPathData(empty.get(), &data, &bytes, &pieces), GRAPH_PATHDATA_EMPTY);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(pieces, 0u);
    EXPECT_EQ(Graph_GetPathData(nullptr, &data, &bytes, &pieces), GRAPH_PATHDATA_BAD);
    Path rect = RectPath(0, 0, 10, 10);
    EXPECT_EQ(Graph_GetPathData(rect.get(), nullptr, &bytes, &pieces), GRAPH_PATHDATA_BAD);
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Graph_GetPathData(rect.get(), &data, &bytes, &pieces), GRAPH_PATHDATA_NO_MEMORY);
    plat_ClearFaults();
    // A copy with no points cannot clip.
    ImageClipInfo none = {};
    none.clip.iDComplexity = DC_COMPLEX;
    PathDataCopy lone = {PD_BEGINSUBPATH | PD_ENDSUBPATH, 0, nullptr};
    EXPECT_FALSE(Graph_bDoClipObjWithPath(pdev_, &none.clip, nullptr, &lone, sizeof lone, 1));
}

// A copy comes back from the pending images: every piece is checked to lie
// inside its block before a point is read.
TEST_F(ClipTest, CopiesThatDoNotCheckOutAreRefused) {
    Path rects = MakePath({RectFigure(0, 0, 10, 10), RectFigure(20, 0, 30, 10)});
    void* data = nullptr;
    DWORD bytes = 0, pieces = 0;
    ASSERT_EQ(Graph_GetPathData(rects.get(), &data, &bytes, &pieces), GRAPH_PATHDATA_MADE);
    ASSERT_EQ(pieces, 2u);
    std::vector<BYTE> block(bytes + 64);
    struct Case {
        const char* what;
        void (*spoil)(PathDataCopy* records, BYTE* base, DWORD* bytes, DWORD* pieces);
    } cases[] = {
        {"no pieces", [](PathDataCopy*, BYTE*, DWORD*, DWORD* n) { *n = 0; }},
        {"more pieces than the block holds", [](PathDataCopy*, BYTE*, DWORD*, DWORD* n) { *n = 0x10000000; }},
        {"a count past the block", [](PathDataCopy* r, BYTE*, DWORD*, DWORD*) { r[1].count = 5; }},
        {"a count whose size wraps 32 bits", [](PathDataCopy* r, BYTE*, DWORD*, DWORD*) { r[1].count = 0x20000004; }},
        {"points before the block", [](PathDataCopy* r, BYTE* b, DWORD*, DWORD*) { r[0].points = (POINTFIX*)(b - 64); }},
        {"points over the records", [](PathDataCopy* r, BYTE* b, DWORD*, DWORD*) { r[0].points = (POINTFIX*)b; }},
        {"points after the block",
         [](PathDataCopy* r, BYTE* b, DWORD* size, DWORD*) { r[1].points = (POINTFIX*)(b + *size); }},
        {"points reaching out of the block",
         [](PathDataCopy* r, BYTE* b, DWORD* size, DWORD*) { r[1].points = (POINTFIX*)(b + *size - 8); }},
        {"a size larger than its pieces", [](PathDataCopy*, BYTE*, DWORD* size, DWORD*) { *size += 8; }},
        {"a size smaller than the records", [](PathDataCopy*, BYTE*, DWORD* size, DWORD*) { *size = 4; }},
        {"points not on a point", [](PathDataCopy* r, BYTE*, DWORD*, DWORD*) {
             r[1].points = (POINTFIX*)((BYTE*)r[1].points + 2);
         }},
    };
    CLIPOBJ saved = {};
    saved.iDComplexity = DC_COMPLEX;
    ASSERT_TRUE(DoClip(nullptr));
    Take();
    for (const Case& c : cases) {
        PathDataCopy* copy = (PathDataCopy*)block.data();
        memcpy(copy, data, bytes);
        // Point the records into this block.
        for (DWORD i = 0; i < pieces; ++i)
            copy[i].points = (POINTFIX*)(block.data() + ((BYTE*)((PathDataCopy*)data)[i].points - (BYTE*)data));
        DWORD size = bytes, n = pieces;
        ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, &saved, nullptr, copy, size, n)) << "unspoilt: " << c.what;
        Graph_vInitClipCgs(pdev_);
        Take();
        c.spoil(copy, block.data(), &size, &n);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(Graph_bDoClipObjWithPath(pdev_, &saved, nullptr, copy, size, n)) << c.what;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << c.what;
        BOOL written = TRUE;
        EXPECT_FALSE(Graph_bCommonPathXL(pdev_, nullptr, copy, size, n, &written)) << c.what;
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(Take(), "") << c.what << ": nothing written";
    }
    GlobalFree(data);
}

// The general-path writer: pieces of a long sub-path, a sub-path left open,
// Beziers; Bezier points not in threes are refused.
TEST_F(ClipTest, GeneralPathsFromCopies) {
    std::vector<BYTE> block(2 * sizeof(PathDataCopy) + 9 * sizeof(POINTFIX));
    PathDataCopy* record = (PathDataCopy*)block.data();
    POINTFIX* points = (POINTFIX*)(record + 2);
    const POINTFIX p[9] = {{0, 0}, {Fx(10), 0}, {Fx(10), Fx(10)}, {Fx(20), Fx(10)}, {Fx(30), Fx(0)},
                           {Fx(40), 0}, {Fx(50), Fx(5)}, {Fx(60), Fx(5)}, {Fx(70), Fx(0)}};
    memcpy(points, p, sizeof p);
    // A line piece opening the sub-path, then a Bezier piece ending and closing it.
    record[0] = {PD_BEGINSUBPATH, 3, points};
    record[1] = {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 6, points + 3};
    BOOL written = FALSE;
    ASSERT_TRUE(Graph_bCommonPathXL(pdev_, nullptr, record, (DWORD)block.size(), 2, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(TakeShapes(), (std::vector<std::string>{"NewPath", "SetCursor(0,0)", "LineRelPath", "BezierRelPath",
                                                      "CloseSubPath"}));
    // Five points after the start are no whole curves.
    record[0] = {PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, 6, points};
    record[1] = {PD_BEGINSUBPATH | PD_ENDSUBPATH, 3, points + 6};
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(Graph_bCommonPathXL(pdev_, nullptr, record, (DWORD)block.size(), 2, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    Take();
}

} // namespace
