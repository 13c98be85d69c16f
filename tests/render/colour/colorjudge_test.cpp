// Colour judgement of objects and the page's few-colour record.
#include "colorjudge.h"
#include "pdev.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// These tests feed small hand-built images to the colour judge and to the few-colour record, then
// check the return codes and the state left behind. A judge call takes a judgement object, a
// few-colour record and a device. Its verdict lands in the judgement object, and a colour verdict
// also moves the open page's colour mode from 0 to 2. The record gathers distinct colours up to a
// maximum and stops counting beyond it, and the last tests drive it directly without a page. State
// carries over from call to call, so the order of calls within a test matters.
constexpr DWORD kPageOpen = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE;

// A PDEV whose current page is open with its colour undecided (judging on)
// or decided (judging off).
std::unique_ptr<PDEV> PageWith(DWORD colorMode, bool perPage = false) {
    // Mode 0 leaves the page undecided, while the tests use 1 for a page fixed beforehand and
    // expect 2 after a colour object. The perPage flag selects the tolerant judgement instead of
    // the strict one.
    auto pdev = std::make_unique<PDEV>();
    pdev->pageCtrl.jobFlags = kPageOpen;
    pdev->pageCtrl.pageColorMode = colorMode;
    pdev->jobInfo.autoColorPerPage = perPage ? 1 : 0;
    return pdev;
}

// Packs three bytes per entry in the order written, with no padding at the end of a row. That
// suits palettes and one-row images; a taller image built this way would have to consider row
// alignment.
std::vector<BYTE> Pixels(std::initializer_list<std::array<BYTE, 3>> list) {
    std::vector<BYTE> v;
    for (const auto& p : list) v.insert(v.end(), p.begin(), p.end());
    return v;
}

class ColorJudgeTest : public ::testing::Test {
protected:
    // Init receives the address of the pointer and sets it, and the tests dereference it
    // afterwards. The checks are therefore ASSERTs: a fatal failure here makes GoogleTest skip the
    // test body.
    void SetUp() override {
        ASSERT_EQ(ColorJudge_InitColorJudgeInfo(&info_), 0);
        // The record starts with counting off, so the judge tests see only the judgement. A test
        // that wants colours counted must initialise the record again with 1 as the second
        // argument.
        ASSERT_EQ(fewColor_init(&few_, 0, 0, 0), 0);
    }
    void TearDown() override { EXPECT_EQ(ColorJudge_DisposeColorJudgeInfo(&info_), 0); }
    ColorJudgeInfo* info_ = nullptr;
    fewColorInfo few_{};
};

// A job that judges page by page accepts near greys: the bytes lie within the
// tolerance of their mean (5 below a mean of 192, 2 from there).
TEST_F(ColorJudgeTest, NearGreyTolerance) {
    // Both sides of the mean count. For 100, 104, 97 the limits are 95.33 and 105.33, so all three
    // bytes fit. For 200, 202, 199 the mean is 200.33 and the limits are 198.33 and 202.33, so 202
    // just passes.
    struct Case {
        std::array<BYTE, 3> pixel;
        LONG judgement;
    } cases[] = {
        {{100, 104, 97}, COLORJUDGE_NEAR_GRAY}, // mean 100.33, tolerance 5
        {{100, 107, 97}, COLORJUDGE_COLOR},     // mean 101.33: 107 > 106.33
        {{200, 203, 199}, COLORJUDGE_COLOR},    // mean 200.67, tolerance 2: 203 > 202.67
        {{200, 202, 199}, COLORJUDGE_NEAR_GRAY},
        {{191, 191, 193}, COLORJUDGE_NEAR_GRAY}, // mean 191.67: still 5
        {{7, 7, 7}, COLORJUDGE_NEAR_GRAY},
    };
    for (const Case& c : cases) {
        // Each case needs its own page, because a colour verdict sets the mode to 2 and a page
        // with a decided mode is no longer judged.
        auto pdev = PageWith(0, true);
        // The neutral first pixel passes under either tolerance, so the verdict depends on the
        // second one and shows that the scan goes past the first pixel.
        auto px = Pixels({{128, 128, 128}, c.pixel});
        ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), px.data(), 2, 1, nullptr, 0, 4, 24, 0), 0);
        // The casts make the bytes print as numbers; a BYTE would be streamed as a character.
        EXPECT_EQ(info_->judgement, c.judgement) << (int)c.pixel[0] << "," << (int)c.pixel[1] << "," << (int)c.pixel[2];
        EXPECT_EQ(pdev->pageCtrl.pageColorMode, c.judgement == COLORJUDGE_COLOR ? 2u : 0u)
            << "a colour object makes the page a colour page";
    }
}

// Otherwise the judgement is strict.
TEST_F(ColorJudgeTest, StrictJudgement) {
    // One page serves both calls because the grey object leaves the mode at 0. Were the tint
    // judged first, the page would already be decided.
    auto pdev = PageWith(0);
    auto grey = Pixels({{9, 9, 9}, {200, 200, 200}});
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), grey.data(), 2, 1, nullptr, 0, 4, 24, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_GRAY);
    // The mean is 100.33, so this pixel would pass as near grey in a job judged page by page. Here
    // a difference of one is enough for colour.
    auto tint = Pixels({{100, 101, 100}});
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), tint.data(), 1, 1, nullptr, 0, 4, 24, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_COLOR);
    EXPECT_EQ(pdev->pageCtrl.pageColorMode, 2u);
}

// A palette of greys decides without the pixels; otherwise each index is
// looked up, most significant bits first.
TEST_F(ColorJudgeTest, PaletteImages) {
    auto pdev = PageWith(0, true);
    auto greys = Pixels({{0, 0, 0}, {255, 255, 255}});
    // 256 by 128 pixels at one bit each take 4096 bytes, so the buffer matches the stated size.
    // All bits are set, which makes each pixel index 1.
    std::vector<BYTE> many(4096, 0xFF);
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), many.data(), 256, 128, greys.data(), 2, 11, 1, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_NEAR_GRAY);

    // Entry 1 is red; 4-bit pixels, high nibble first: only a pixel of index 1
    // makes the object colour.
    auto palette = Pixels({{0, 0, 0}, {0, 0, 255}});
    // Four pixels of four bits fill two bytes, all index 0. The coloured palette entry alone must
    // not decide the verdict.
    BYTE notUsed[] = {0x00, 0x00};
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), notUsed, 4, 1, palette.data(), 2, 11, 4, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_NEAR_GRAY);
    // The low nibble of the second byte is the fourth pixel, so the scan has to reach the very end
    // of the row to find index 1.
    BYTE lastPixel[] = {0x00, 0x01};
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), lastPixel, 4, 1, palette.data(), 2, 11, 4, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_COLOR);
    // An index past the palette has no colour.
    auto fresh = PageWith(0, true);
    // The two nibbles are index 0 and index 15, and the palette is passed with a length of 2. A
    // new page is used because the previous object turned the first one into a colour page.
    BYTE beyond[] = {0x0F};
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, fresh.get(), beyond, 2, 1, palette.data(), 2, 11, 4, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_NEAR_GRAY);
}

TEST_F(ColorJudgeTest, RefusalsAndFixedMode) {
    auto pdev = PageWith(0);
    auto px = Pixels({{1, 2, 3}});
    EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, nullptr, px.data(), 1, 1, nullptr, 0, 4, 24, 0), -1);
    EXPECT_EQ(info_->judgement, COLORJUDGE_NONE);
    EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), nullptr, 1, 1, nullptr, 0, 4, 24, 0), -1);
    EXPECT_EQ(ColorJudge_JudgeObjectColor(nullptr, &few_, pdev.get(), px.data(), 1, 1, nullptr, 0, 4, 24, 0), -1);
    EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), px.data(), 1, 1, nullptr, 0, 4, 16, 0), -1)
        << "16-bit pixels cannot be judged";
    EXPECT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, pdev.get(), px.data(), 1, 1, nullptr, 0, 11, 8, 0), -1)
        << "indices without a palette";

    // A page whose colour is fixed is not judged, but its colours are counted.
    auto fixed = PageWith(1);
    // Turns counting on with room for three colours. The 16-bit call that follows is refused but
    // must leave the record usable, since the 24-bit call after it still adds its colour.
    ASSERT_EQ(fewColor_init(&few_, 1, 3, 0), 0);
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, fixed.get(), px.data(), 1, 1, nullptr, 0, 4, 16, 0), -1)
        << "the count refuses 16 bits too";
    ASSERT_EQ(ColorJudge_JudgeObjectColor(info_, &few_, fixed.get(), px.data(), 1, 1, nullptr, 0, 4, 24, 0), 0);
    EXPECT_EQ(info_->judgement, COLORJUDGE_NONE);
    EXPECT_EQ(fixed->pageCtrl.pageColorMode, 1u);
    EXPECT_EQ(few_.count, 1);
    // The first colour goes into slot 1, and the first byte of the pixel becomes the highest: 1,
    // 2, 3 gives 0x010203.
    EXPECT_EQ(few_.colors[1], 0x010203u);
}

TEST_F(ColorJudgeTest, GreyJudgementForTheConversion) {
    auto grey = Pixels({{5, 5, 5}, {6, 6, 6}});
    auto tint = Pixels({{5, 5, 5}, {6, 6, 7}});
    // The answer is 2 for grey and 1 for colour. With no earlier verdict the pixels decide
    // strictly, so 6, 6, 7 already counts as colour.
    info_->judgement = COLORJUDGE_NONE;
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, grey.data(), 2, 1, nullptr, 0, 4, 24, 0, 0), 2);
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, tint.data(), 2, 1, nullptr, 0, 4, 24, 0, 0), 1);
    info_->judgement = COLORJUDGE_COLOR;
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, grey.data(), 2, 1, nullptr, 0, 4, 24, 0, 1), 1)
        << "strict: the latest judgement stands";
    // With the last argument 0 a stored colour verdict is not final: the pixels are looked at
    // again and found grey.
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, grey.data(), 2, 1, nullptr, 0, 4, 24, 0, 0), 2);
    info_->judgement = COLORJUDGE_GRAY;
    // A stored grey verdict does stand, so the same tinted pixels that gave 1 above now give 2.
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, tint.data(), 2, 1, nullptr, 0, 4, 24, 0, 0), 2);
    info_->judgement = COLORJUDGE_NEAR_GRAY;
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(info_, tint.data(), 2, 1, nullptr, 0, 11, 8, 0, 0), -1);
    EXPECT_EQ(ColorJudge_JudgeObjectColorForGrayH(nullptr, tint.data(), 2, 1, nullptr, 0, 4, 24, 0, 0), -1);
}

// ---------------------------------------------------------------- few colours
TEST(FewColor, CountsUpToItsMaximum) {
    fewColorInfo few{};
    // The count is packed into the upper four bits of a byte, which hold at most 15, so a maximum
    // of 16 is refused.
    EXPECT_EQ(fewColor_init(&few, 1, 16, 0), -1);
    ASSERT_EQ(fewColor_init(&few, 1, 3, 0), 0);
    // White, red, red, green, blue: white is not counted, red once.
    auto px = Pixels({{255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    ASSERT_EQ(fewColor_countColorsInDIB(&few, px.data(), 5, 1, 24, 1, nullptr), 0);
    EXPECT_EQ(few.counting, 1);
    // Reaching the maximum does not stop the counting; only a further new colour does.
    EXPECT_EQ(few.count, 3);
    EXPECT_EQ(few.colors[1], 0xFF0000u);
    EXPECT_EQ(few.colors[2], 0x00FF00u);
    EXPECT_EQ(few.colors[3], 0x0000FFu);
    BYTE out = 0;
    ASSERT_EQ(fewColor_addColorCountBits(&few, 2, &out), 0);
    // The count 3 goes into the high nibble and the page's mode 2 stays in the low one: 3 * 16 + 2
    // = 0x32.
    EXPECT_EQ(out, 0x32);
    ASSERT_EQ(fewColor_addColorCountBits(&few, 1, &out), 0);
    EXPECT_EQ(out, 1) << "a black-and-white page carries no count";
    // A fourth colour (black) stops the counting.
    auto black = Pixels({{0, 0, 0}});
    // The call that overflows the record still returns 0. The stop shows in the counting flag, and
    // only later calls fail.
    ASSERT_EQ(fewColor_countColorsInDIB(&few, black.data(), 1, 1, 24, 1, nullptr), 0);
    EXPECT_EQ(few.counting, 0);
    ASSERT_EQ(fewColor_addColorCountBits(&few, 2, &out), 0);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(fewColor_countColorsInDIB(&few, black.data(), 1, 1, 24, 1, nullptr), -1) << "no longer counting";

    // Fifteen colours fit the largest record; the sixteenth ends it.
    ASSERT_EQ(fewColor_init(&few, 1, 15, 1), 0);
    std::vector<BYTE> grey;
    for (BYTE v = 0; v < 16; ++v) grey.push_back((BYTE)(v * 17));
    ASSERT_EQ(fewColor_countColorsInDIB(&few, grey.data(), 15, 1, 24, 0, nullptr), 0);
    EXPECT_EQ(few.counting, 1);
    EXPECT_EQ(few.colors[15], 0xEEEEEEu);
    ASSERT_EQ(fewColor_addColorCountBits(&few, 2, &out), 0);
    EXPECT_EQ(out, 0xF2);
    ASSERT_EQ(fewColor_countColorsInDIB(&few, grey.data() + 15, 1, 1, 24, 0, nullptr), 0);
    EXPECT_EQ(few.counting, 0) << "white counts here: the sixteenth colour";
}

TEST(FewColor, ImageDepths) {
    auto palette = Pixels({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    // The counting function is given no palette length, so the table has all 256 entries that an
    // 8-bit index can reach.
    std::vector<BYTE> full(256 * 3, 0);
    std::copy(palette.begin(), palette.end(), full.begin());
    struct Case {
        DWORD bits, width;
        std::vector<BYTE> pixels;
        WORD count;
    } cases[] = {
        {1, 10, {0xFF, 0xC0}, 1},       // index 1 only (the last 6 bits of the row are not pixels)
        {1, 9, {0x7F, 0x00}, 2},        // both entries, second row byte unread
        {4, 3, {0x23, 0x10}, 3},        // 2, 3, 1
        {8, 4, {3, 3, 2, 0}, 3},
    };
    for (const Case& c : cases) {
        fewColorInfo few{};
        ASSERT_EQ(fewColor_init(&few, 1, 15, 0), 0);
        ASSERT_EQ(fewColor_countColorsInDIB(&few, c.pixels.data(), c.width, 1, c.bits, 1, full.data()), 0);
        EXPECT_EQ(few.count, c.count) << c.bits << " bits";
    }
    fewColorInfo few{};
    ASSERT_EQ(fewColor_init(&few, 1, 15, 0), 0);
    BYTE px[] = {0};
    // A palette does not make 16-bit pixels countable, and the next call shows that indexed pixels
    // are refused without one.
    EXPECT_EQ(fewColor_countColorsInDIB(&few, px, 1, 1, 16, 1, full.data()), -1);
    EXPECT_EQ(fewColor_countColorsInDIB(&few, px, 1, 1, 8, 1, nullptr), -1);
    EXPECT_EQ(fewColor_countColorsInDIB(nullptr, px, 1, 1, 8, 1, full.data()), -1);
}

TEST(FewColor, MergeAndGiveUp) {
    fewColorInfo a{}, b{};
    ASSERT_EQ(fewColor_init(&a, 1, 3, 0), 0);
    ASSERT_EQ(fewColor_init(&b, 1, 3, 0), 0);
    auto ra = Pixels({{1, 0, 0}, {2, 0, 0}});
    auto rb = Pixels({{2, 0, 0}, {3, 0, 0}});
    fewColor_countColorsInDIB(&a, ra.data(), 2, 1, 24, 1, nullptr);
    fewColor_countColorsInDIB(&b, rb.data(), 2, 1, 24, 1, nullptr);
    // The result goes into the first record. Colour 2 is in both and is kept once, so 3 is
    // appended in slot 3 and the total just fits the maximum.
    ASSERT_EQ(fewColor_margeInfo(&a, &b), 0);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.counting, 1);
    EXPECT_EQ(a.colors[3], 0x030000u);

    // A record that gave up saw colours it did not keep: the merge is no
    // few-colour page either.
    fewColorInfo c{};
    ASSERT_EQ(fewColor_init(&c, 1, 3, 0), 0);
    ASSERT_EQ(fewColor_init(&b, 1, 3, 0), 0);
    // The record is initialised again first, so it gives up without holding a colour. Only its
    // stopped state can affect the merge.
    ASSERT_EQ(fewColor_giveup(&b), 0);
    ASSERT_EQ(fewColor_margeInfo(&c, &b), 0);
    EXPECT_EQ(c.counting, 0);
    EXPECT_EQ(fewColor_giveup(nullptr), -1);
    EXPECT_EQ(fewColor_margeInfo(nullptr, &b), -1);
    BYTE out;
    EXPECT_EQ(fewColor_addColorCountBits(nullptr, 2, &out), -1);
}

} // namespace
