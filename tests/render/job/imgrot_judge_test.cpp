// The 180-degree image turn of a page: the finishing edge codes, the feed
// orientation of the paper in its tray from the device description, and the
// layout's own orientation, on a variant of the colour model whose trays
// give each paper its own feed value.
#include "imgrot_judge.h"
#include "mrltest_printers.h"
#include "render_fixture.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace mrltest;

namespace {

// Feed values by acceptable paper: Tray 1 (id 1) holds A3 8, A4 9, 11, 12,
// 13, Letter 1 and 5, and gives feeds 2, 1, 3, 0, 7, 1 (paper 5 has no
// feed entry); Tray 2 (id 3) feeds every paper either way; the bypass tray
// (4) feeds A3 either way and A4 in direction 1.
const char kTray1[] = "input-tray 1 \"Tray 1\"\n  size 30\n  trv-arg 4\n  papers 8 9 11 12 13 1 5\n  feeds 1 2\n";
const char kTray1Feeds[] =
    "input-tray 1 \"Tray 1\"\n  size 30\n  trv-arg 4\n  papers 8 9 11 12 13 1 5\n  feeds 2 1 3 0 7 1\n";
const char kTray2[] = "input-tray 3 \"Tray 2\"\n  size 30\n  trv-arg 5\n  papers 8 9 11 12 13 1 5\n  feeds 1 2\n";
const char kTray2Feeds[] =
    "input-tray 3 \"Tray 2\"\n  size 30\n  trv-arg 5\n  papers 8 9 11 12 13 1 5\n  feeds 3 3 3 3 3 3 3\n";
const char kBypass[] = "papers 8 9 11 70 12 13 1 5 262\n  feeds 1 2\n  second-name \"BYPASS\"";
const char kBypassFeeds[] = "papers 8 9 11 70 12 13 1 5 262\n  feeds 3 1\n  second-name \"BYPASS\"";

class ImageRotationTest : public rendertest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        if (HasFatalFailure()) return;
        std::ifstream in(std::string(MRL_TEST_SOURCE_DIR) + "/samples/mrlcmfp.ddds");
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        Replace(&source, "companion \"MRLCMFPS.DDD\"", "companion \"MRLFEEDS.DDD\"");
        Replace(&source, kTray1, kTray1Feeds);
        Replace(&source, kTray2, kTray2Feeds);
        Replace(&source, kBypass, kBypassFeeds);
        ASSERT_FALSE(HasFailure());
        WriteWinFile(u"C:\\fixture\\mrlfeed.ddds", source);
        std::string messages;
        ASSERT_EQ(CompileDdd(u"C:\\fixture\\mrlfeed.ddds", u"C:\\fixture\\MRLFEED.DDD", "", &messages), 0) << messages;
        pdev_ = MakePdev(u"MRLFEED.DDD", {HostOf(u"C:\\fixture\\MRLFEED.DDD"), HostOf(u"C:\\fixture\\MRLFEEDS.DDD")});
        ASSERT_NE(pdev_, nullptr);
    }
    static void Replace(std::string* text, const std::string& from, const std::string& to) {
        size_t at = text->find(from);
        ASSERT_NE(at, std::string::npos) << "the sample no longer holds: " << from;
        text->replace(at, from.size(), to);
    }
    PDEV* pdev_ = nullptr;
};

struct Case {
    const char* what;
    DWORD landscape;
    WORD paperId, tray;
    DWORD feedValue;
    WORD nup, staple, punch;
    int turned;
};

TEST_F(ImageRotationTest, FinishingOrFeedAgainstTheLayoutDecidesTheTurn) {
    // Portrait 1-up pages, and landscape ones on 2-up, 8-up and booklet
    // sheets, have the layout value 1; the others 2.
    const Case cases[] = {
        // Finishing: the staple edge, then the punch edge.
        {"staple 257, portrait", 0, 9, 0, 0, 1, 257, 0, 0},
        {"staple 257, landscape", 1, 9, 0, 0, 1, 257, 0, 1},
        {"staple 514, landscape 2-up", 1, 9, 0, 0, 2, 514, 0, 0},
        {"staple 771, portrait", 0, 9, 0, 0, 1, 771, 0, 1},
        {"staple 1028, portrait 8-up", 0, 9, 0, 0, 8, 1028, 0, 0},
        {"staple 1542 on A4, landscape", 1, 9, 0, 0, 1, 1542, 0, 0},
        {"staple 1542 on A4, portrait", 0, 9, 0, 0, 1, 1542, 0, 1},
        {"staple 1542 on Letter, portrait", 0, 1, 0, 0, 1, 1542, 0, 1},
        {"staple 1542 on A3, portrait", 0, 8, 0, 0, 1, 1542, 0, 0},
        {"staple 1542 on A3, landscape", 1, 8, 0, 0, 1, 1542, 0, 1},
        {"staple 1542 on paper 282, landscape", 1, 282, 0, 0, 1, 1542, 0, 1},
        {"staple 1542 on paper 11: the punch edge decides", 0, 11, 0, 0, 1, 1542, 771, 1},
        {"no staple, punch 257, landscape", 1, 9, 0, 0, 1, 0, 257, 1},
        {"another staple code, punch 1028", 0, 9, 0, 0, 1, 99, 1028, 1},
        {"punch 1542 on paper 3, portrait", 0, 3, 0, 0, 1, 0, 1542, 0},
        {"punch 1542 on paper 3, landscape", 1, 3, 0, 0, 1, 0, 1542, 1},
        {"booklet (2): portrait layout value 2", 0, 9, 0, 0, 2, 771, 0, 0},
        {"32-up keeps the plain layout value", 0, 9, 0, 0, 32, 257, 0, 0},
        {"16-up, landscape", 1, 9, 0, 0, 16, 257, 0, 1},
        {"finishing wins over the feed", 0, 8, 1, 0, 1, 257, 0, 0},
        // The feed orientation of the paper in its tray.
        {"tray 1, A4 feeds 1, portrait", 0, 9, 1, 0, 1, 0, 0, 0},
        {"tray 1, A4 feeds 1, landscape", 1, 9, 1, 0, 1, 0, 0, 1},
        {"tray 1, A3 feeds 2, portrait", 0, 8, 1, 0, 1, 0, 0, 1},
        {"tray 1, paper 11 feeds either way: 2 off the bypass tray", 0, 11, 1, 0, 1, 0, 0, 1},
        {"tray 1, paper 11, portrait 2-up", 0, 11, 1, 0, 2, 0, 0, 0},
        {"tray 2, A4 either way", 0, 9, 3, 0, 1, 0, 0, 1},
        {"bypass, A3 either way, DDM 438 = 1: 2", 0, 8, 4, 1, 1, 0, 0, 1},
        {"bypass, A3 either way, DDM 438 = 0: 1", 0, 8, 4, 0, 1, 0, 0, 0},
        {"bypass, A3 either way, DDM 438 = 0, landscape", 1, 8, 4, 0, 1, 0, 0, 1},
        {"bypass, A4 feeds 1, whatever DDM 438", 0, 9, 4, 1, 1, 0, 0, 0},
        // No information: never turned.
        {"tray 1, paper 12 feeds 0", 1, 12, 1, 0, 1, 0, 0, 0},
        {"tray 1, paper 13 has an unknown feed value", 1, 13, 1, 0, 1, 0, 0, 0},
        {"tray 1, paper 5 has no feed entry", 1, 5, 1, 0, 1, 0, 0, 0},
        {"tray 1 does not take paper 70", 1, 70, 1, 0, 1, 0, 0, 0},
        {"no tray", 1, 9, 0, 0, 1, 0, 0, 0},
        {"a tray the description does not have", 1, 9, 99, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        IMGROTREQUEST r{};
        r.landscape = c.landscape;
        r.paper.paperId = c.paperId;
        r.tray = c.tray;
        r.feedValue = c.feedValue;
        r.nupCount = c.nup;
        r.stapleEdge = c.staple;
        r.punchEdge = c.punch;
        EXPECT_EQ(JudgeImageRotation(pdev_, &r), c.turned) << c.what;
    }
    IMGROTREQUEST r{};
    EXPECT_EQ(JudgeImageRotation(nullptr, &r), -1);
    EXPECT_EQ(JudgeImageRotation(pdev_, nullptr), -1);
}

TEST_F(ImageRotationTest, FeedOrientationIsTheEntryBesideTheTraysFirstMatchingPaper) {
    struct Feed {
        WORD tray, paperId, want;
    };
    const Feed feeds[] = {
        {1, 8, 2}, {1, 9, 1}, {1, 11, 3}, {1, 12, 0}, {1, 13, 7}, {1, 1, 1},
        {1, 5, 0},  // no feed entry
        {1, 70, 0}, // not taken by the tray: no information, not the tray's number
        {4, 8, IMGROT_FEED_EITHER}, {4, 262, 0}, {7, 9, 2} /* the sample's own feeds */,
        {0, 9, 0}, {99, 9, 0},
    };
    for (const Feed& f : feeds) {
        PAPERINFO paper{};
        paper.paperId = f.paperId;
        EXPECT_EQ(_ddd_getFeedableOrientation(pdev_->mainDdd, pdev_->companionDdd, f.tray, &paper), f.want)
            << "tray " << f.tray << ", paper " << f.paperId;
    }
    EXPECT_EQ(_ddd_getFeedableOrientation(pdev_->mainDdd, pdev_->companionDdd, 1, nullptr), 0);
    PAPERINFO a4{};
    a4.paperId = 9;
    EXPECT_EQ(_ddd_getFeedableOrientation(nullptr, nullptr, 1, &a4), 0);
}

} // namespace
