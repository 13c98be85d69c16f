// Resolution conversion: the reduced size, the reduction tables, and images
// reduced row by row against an area average computed here from the pixels'
// overlaps (8 and 24 bits, several ratios, odd sizes, a last partial block of
// rows, sources wider than 32,767 pixels); the refusals of every call.
#include "mrltest.h"
#include "resoconv.h"

#include <algorithm>
#include <vector>

namespace {

// Checks the resolution reducer by working out the same reduction a second, simpler way and
// comparing bytes. The calls build on each other: Init sets the resolutions, GetNewSize and
// CreateConvParam need them, ConvertData needs the tables CreateConvParam builds, and GetLineData
// hands over the row the latest feed completed. AreaAverage and Reduce supply the expected images
// for the random-pixel test, while the other tests use small values worked out by hand. Each test
// gets a fresh handle, and the global block count is compared around its life to catch anything it
// leaves allocated.
class ResoConvTest : public mrltest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Counted before the handle exists, so that the count after freeing it must come back to
        // the same value.
        blocks_ = plat_GetGlobalBlockCount();
        h_ = ResoConv_GetHandle();
        ASSERT_NE(h_, nullptr);
    }
    void TearDown() override {
        // Also runs when SetUp stopped on a null handle, so freeing null has to be harmless; the
        // last test checks that.
        ResoConv_FreeHandle(h_);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks_) << "the handle leaves nothing behind";
        RootTest::TearDown();
    }
    RESOCONV* h_ = nullptr;
    DWORD blocks_ = 0;
};

// The area average of `count` samples `stride` apart onto `target` samples:
// target i covers [i x count / target, (i + 1) x count / target) of the
// source, its edges rounded down to 256ths of a sample; each source sample
// weighs the 256ths of it inside, and the sum is rounded to the nearest.
std::vector<BYTE> AreaAverage(const std::vector<BYTE>& in, size_t count, size_t stride, size_t target) {
    std::vector<BYTE> out(target * stride);
    // Computed in 64 bits because 20,000 x 40,000 x 256 does not fit in 32. For 10 samples onto 4
    // the edges are 0, 640, 1280, 1920 and 2560, so sample 2 (512 to 768) is split at 640 and
    // gives 128 to each of the first two targets.
    auto edge = [&](size_t i) { return (unsigned long long)i * count * 256 / target; };
    for (size_t i = 0; i < target; ++i) {
        unsigned long long from = edge(i), to = edge(i + 1);
        for (size_t b = 0; b < stride; ++b) {
            unsigned long long sum = 0, total = 0;
            for (size_t k = from / 256; k < count && k * 256 < to; ++k) {
                unsigned long long lo = std::max(from, (unsigned long long)k * 256);
                unsigned long long hi = std::min(to, (unsigned long long)(k + 1) * 256);
                sum += (hi - lo) * in[k * stride + b];
                total += hi - lo;
            }
            // Adding half the total makes ties round up: 255 and 254 in equal parts give 255.
            out[i * stride + b] = (BYTE)((sum + total / 2) / total);
        }
    }
    return out;
}

// Reduced in x row by row, then in y column by column.
std::vector<std::vector<BYTE>> Reduce(const std::vector<std::vector<BYTE>>& rows, size_t width, size_t bytes,
                                      size_t newWidth, size_t newHeight) {
    std::vector<std::vector<BYTE>> across;
    for (const auto& r : rows) across.push_back(AreaAverage(r, width, bytes, newWidth));
    std::vector<std::vector<BYTE>> out(newHeight, std::vector<BYTE>(newWidth * bytes));
    // Runs over bytes, not pixels, so each column handed down is a plain series with stride 1.
    for (size_t j = 0; j < newWidth * bytes; ++j) {
        std::vector<BYTE> column;
        for (const auto& r : across) column.push_back(r[j]);
        std::vector<BYTE> down = AreaAverage(column, rows.size(), 1, newHeight);
        for (size_t i = 0; i < newHeight; ++i) out[i][j] = down[i];
    }
    return out;
}

// The expected size is target x reduce / resolution, raised to at least 1, raised again where the
// ratio would pass 14, and capped at the source. In the "at least 1" case 14 rows onto 1 is
// exactly the limit, so the height stays 1 and does not become 14 / 14 + 1 = 2.
TEST_F(ResoConvTest, TheReducedSizeFollowsTheResolutionWithinTheRatioAndTheSource) {
    struct Case {
        const char* what;
        LONG xres, yres, reduce, srcW, srcH, targetW, targetH;
        WORD w, h;
    } cases[] = {
        {"600 dpi to 300", 600, 600, 300, 1500, 1500, 1200, 900, 600, 450},
        {"at most 14 source pixels to one: 10,000 / 14 + 1", 600, 600, 300, 10000, 9000, 1200, 1200, 715, 643},
        {"the resolutions of each direction", 600, 1200, 300, 2000, 2000, 1200, 1200, 600, 300},
        {"at least 1", 600, 600, 300, 10, 14, 1, 1, 1, 1},
        {"never above the source", 600, 600, 300, 100, 50, 4000, 4000, 100, 50},
        // 300 x 131,272 / 600 is 65,636: in 16 bits that would be 100.
        {"a target beyond 16 bits does not wrap", 600, 600, 300, 3000, 3000, 131272, 131272, 3000, 3000},
        {"the largest source", 600, 600, 600, 65535, 65535, 65535, 65535, 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ResoConv_Init(h_, 1, c.xres, c.yres, c.reduce), 1);
        // No case expects 0xBEEF, so a result the call did not write shows up as a mismatch.
        WORD w = 0xBEEF, hh = 0xBEEF;
        ASSERT_EQ(ResoConv_GetNewSize(h_, c.srcW, c.srcH, c.targetW, c.targetH, &w, &hh), 1);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(hh, c.h);
    }
}

TEST_F(ResoConvTest, InitAndNewSizeRefuseWhatCannotBeDividedOrHeld) {
    WORD w, hh;
    // Has to come before any successful Init, while the handle still holds no resolutions.
    EXPECT_EQ(ResoConv_GetNewSize(h_, 100, 100, 50, 50, &w, &hh), 0) << "no resolutions yet";
    struct Init {
        const char* what;
        LONG mode, x, y, r;
    } inits[] = {
        {"mode 0", 0, 600, 600, 300},     {"mode 2", 2, 600, 600, 300},     {"x resolution 0", 1, 0, 600, 300},
        {"y resolution 0", 1, 600, 0, 300}, {"reduction 0", 1, 600, 600, 0}, {"negative", 1, -600, 600, 300},
        {"above 16 bits", 1, 65536, 600, 300},
    };
    for (const Init& c : inits) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResoConv_Init(h_, c.mode, c.x, c.y, c.r), 0);
        // 0 is the mode of a handle not yet initialised, so this check only works ahead of the
        // successful Init below.
        EXPECT_EQ(h_->mode, 0) << "the handle is unchanged";
    }
    EXPECT_EQ(ResoConv_Init(nullptr, 1, 600, 600, 300), 0);
    // Needed so that the refusals below come from the sizes or null pointers and not from missing
    // resolutions, which also return 0.
    ASSERT_EQ(ResoConv_Init(h_, 1, 600, 600, 300), 1);
    struct Size {
        const char* what;
        LONG sw, sh, tw, th;
    } sizes[] = {
        {"zero source width", 0, 10, 10, 10}, {"zero source height", 10, 0, 10, 10},
        {"zero target width", 10, 10, 0, 10}, {"negative target height", 10, 10, 10, -5},
        {"a source beyond 16 bits", 65536, 10, 10, 10},
    };
    for (const Size& c : sizes) {
        SCOPED_TRACE(c.what);
        w = hh = 0xBEEF;
        EXPECT_EQ(ResoConv_GetNewSize(h_, c.sw, c.sh, c.tw, c.th, &w, &hh), 0);
    }
    EXPECT_EQ(ResoConv_GetNewSize(nullptr, 10, 10, 10, 10, &w, &hh), 0);
    EXPECT_EQ(ResoConv_GetNewSize(h_, 10, 10, 10, 10, nullptr, &hh), 0);
    EXPECT_EQ(ResoConv_GetNewSize(h_, 10, 10, 10, 10, &w, nullptr), 0);
}

TEST_F(ResoConvTest, TenPixelsOntoFourGiveTheirTableEntries) {
    ASSERT_EQ(ResoConv_Init(h_, 1, 600, 600, 300), 1);
    ASSERT_EQ(ResoConv_CreateConvParam(h_, 10, 1, 4, 1), 1);
    // `last` is inclusive. Target 1 covers 640 to 1280 in 256ths: it starts halfway into source 2
    // (weight 128) and ends exactly where source 4 does, so the entry is 4 with the full 256 and
    // not 5 with weight 0.
    const RESOCONV_DDA want[] = {{0, 256, 2, 128}, {2, 128, 4, 256}, {5, 256, 7, 128}, {7, 128, 9, 256}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h_->xTable[i].first, want[i].first);
        EXPECT_EQ(h_->xTable[i].firstWeight, want[i].firstWeight);
        EXPECT_EQ(h_->xTable[i].last, want[i].last);
        EXPECT_EQ(h_->xTable[i].lastWeight, want[i].lastWeight);
    }
    // One row onto one row: the same source row is both first and last, at full weight.
    EXPECT_EQ(h_->yTable[0].first, 0);
    EXPECT_EQ(h_->yTable[0].last, 0);
    EXPECT_EQ(h_->yTable[0].firstWeight, 256);
}

TEST_F(ResoConvTest, ATwoByTwoBlockAveragesAcrossThenDown) {
    // One byte position holds 10, 20 in the first row and 30, 40 in the
    // second; the other two bytes show that each is averaged on its own.
    const BYTE top[] = {10, 0, 255, 20, 1, 255}, bottom[] = {30, 0, 254, 40, 1, 254};
    struct Case {
        const char* what;
        LONG w, h;
        // An empty entry is a feed that only collects. With one output row the first feed returns
        // 0 and the second completes it: 10 and 20 give 15, 30 and 40 give 35, and those two give
        // 25.
        std::vector<std::vector<BYTE>> rows; // what each feed completes
    } cases[] = {
        {"across and down", 1, 1, {{}, {25, 1, 255}}},
        {"across only", 1, 2, {{15, 1, 255}, {35, 1, 254}}},
        {"down only", 2, 1, {{}, {20, 0, 255, 30, 1, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ResoConv_Init(h_, 1, 600, 600, 300), 1);
        ASSERT_EQ(ResoConv_CreateConvParam(h_, 2, 2, c.w, c.h), 1);
        const BYTE* feeds[] = {top, bottom};
        for (int i = 0; i < 2; ++i) {
            const std::vector<BYTE>& want = c.rows[i];
            EXPECT_EQ(ResoConv_ConvertData(h_, feeds[i], 6, 2, 24), (int)want.size());
            // The two spare bytes make the buffer larger than the row, so the returned length must
            // be the row's own. They also keep the pointer non-null when no row is expected, as a
            // null buffer returns -1 instead of 0.
            std::vector<BYTE> got(want.size() + 2, 0xAA);
            EXPECT_EQ(ResoConv_GetLineData(h_, got.data(), (DWORD)got.size()), (int)want.size());
            got.resize(want.size());
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(ResoConvTest, ImagesReducedRowByRowMatchTheAreaAverage) {
    struct Case {
        LONG w, h, nw, nh;
        DWORD bits;
    } cases[] = {
        {10, 7, 4, 3, 24},     // rows shared between output rows, a last block of 3 rows
        {13, 11, 13, 4, 8},    // down only
        {23, 5, 7, 5, 24},     // across only
        {29, 31, 3, 3, 8},     // close to the largest ratio
        {28, 29, 2, 2, 24},    // the largest ratio, 14
        {44, 44, 3, 3, 8},     // 14.7: an output row over 16 source rows, the most collected
        {7, 7, 7, 7, 24},      // the same size: a copy
        {100, 37, 33, 12, 24}, // odd ratios both ways
        {11, 10, 10, 9, 8},    // barely reduced
        {40000, 3, 20000, 2, 8}, // source indices beyond 32,767
    };
    // One Init serves all the images; only the tables are built anew for each.
    ASSERT_EQ(ResoConv_Init(h_, 1, 600, 600, 300), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " onto " << c.nw << " x " << c.nh << ", "
                                        << c.bits << " bits");
        const DWORD bytes = c.bits / 8;
        std::vector<std::vector<BYTE>> rows;
        // Seeded from the size, so a failing case repeats with the same pixels. Unsigned
        // arithmetic wraps by definition, and the byte is taken from the higher bits because the
        // low bits of such a generator repeat quickly.
        unsigned seed = (unsigned)(c.w * 131 + c.h);
        for (LONG y = 0; y < c.h; ++y) {
            std::vector<BYTE> r((size_t)c.w * bytes);
            for (BYTE& b : r) b = (BYTE)((seed = seed * 1103515245u + 12345u) >> 16);
            rows.push_back(r);
        }
        std::vector<std::vector<BYTE>> want = Reduce(rows, c.w, bytes, c.nw, c.nh);
        ASSERT_EQ(ResoConv_CreateConvParam(h_, c.w, c.h, c.nw, c.nh), 1);
        std::vector<std::vector<BYTE>> got;
        for (const auto& r : rows) {
            int n = ResoConv_ConvertData(h_, r.data(), (DWORD)r.size(), c.w, c.bits);
            ASSERT_GE(n, 0);
            // This row was only collected. Onto 3 rows, 7 source rows have edges at 0, 597, 1194
            // and 1792, so output rows are completed by the third, fifth and seventh feeds.
            if (n == 0) continue;
            ASSERT_EQ(n, (int)(c.nw * bytes));
            std::vector<BYTE> line(n);
            // Fetched before the next feed, since a feed that completes nothing leaves no row to
            // fetch.
            ASSERT_EQ(ResoConv_GetLineData(h_, line.data(), n), n);
            got.push_back(line);
        }
        // Stops here on a wrong count, because the loop below indexes both lists by the expected
        // one.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "output row " << i;
        EXPECT_EQ(ResoConv_ConvertData(h_, rows[0].data(), (DWORD)rows[0].size(), c.w, c.bits), -1)
            << "a row beyond the source";
    }
}

TEST_F(ResoConvTest, ParametersAndRowsThatDoNotFitAreRefused) {
    EXPECT_EQ(ResoConv_CreateConvParam(h_, 10, 10, 5, 5), 0) << "uninitialised";
    ASSERT_EQ(ResoConv_Init(h_, 1, 600, 600, 300), 1);
    struct Param {
        const char* what;
        LONG sw, sh, nw, nh;
    } params[] = {
        {"zero new width", 10, 10, 0, 5}, {"zero source height", 10, 0, 5, 5}, {"negative", -10, 10, 5, 5},
        {"wider than the source", 10, 10, 11, 5}, {"taller than the source", 10, 10, 5, 11},
        {"ratio 15 across", 30, 10, 2, 5},   {"ratio 15 down", 10, 30, 5, 2},
        {"a side beyond 16 bits", 65536, 10, 65535, 5},
    };
    for (const Param& c : params) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResoConv_CreateConvParam(h_, c.sw, c.sh, c.nw, c.nh), 0);
        // Holds because no tables have been built on this handle yet, so these refusals must stay
        // ahead of the first successful call.
        EXPECT_EQ(h_->xTable, nullptr);
    }
    EXPECT_EQ(ResoConv_CreateConvParam(nullptr, 10, 10, 5, 5), 0);
    // Exactly one row of 10 pixels at 24 bits, the width of the tables built below.
    const BYTE row[30] = {};
    EXPECT_EQ(ResoConv_ConvertData(h_, row, 30, 10, 24), -1) << "no tables";
    // A second image on the same handle replaces the first one's tables.
    ASSERT_EQ(ResoConv_CreateConvParam(h_, 20, 20, 3, 3), 1);
    ASSERT_EQ(ResoConv_CreateConvParam(h_, 10, 4, 5, 2), 1);
    struct Feed {
        const char* what;
        const BYTE* row;
        DWORD rowBytes, pixels, bits;
    } feeds[] = {
        {"no row", nullptr, 30, 10, 24},       {"16 bits", row, 30, 10, 16},
        {"a pixel count not the width", row, 30, 9, 24}, {"a short row", row, 29, 10, 24},
    };
    // None of these refused rows may count as fed: with 4 rows onto 2, the first good row
    // afterwards must still return 0 and the second 15, which is 5 pixels of 3 bytes.
    for (const Feed& c : feeds) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResoConv_ConvertData(h_, c.row, c.rowBytes, c.pixels, c.bits), -1);
    }
    EXPECT_EQ(ResoConv_ConvertData(nullptr, row, 30, 10, 24), -1);
    EXPECT_EQ(ResoConv_ConvertData(h_, row, 30, 10, 24), 0);
    // The first accepted row fixes the depth. This refusal must not use up a row either, as the
    // next 24-bit row still completes the pair.
    EXPECT_EQ(ResoConv_ConvertData(h_, row, 10, 10, 8), -1) << "the depth changed within the image";
    EXPECT_EQ(ResoConv_ConvertData(h_, row, 30, 10, 24), 15);
    BYTE out[15];
    EXPECT_EQ(ResoConv_GetLineData(h_, out, 4), 4) << "no more than the buffer takes";
    EXPECT_EQ(ResoConv_GetLineData(h_, nullptr, 4), -1);
    EXPECT_EQ(ResoConv_GetLineData(nullptr, out, 4), -1);
    // The third source row opens the next block, and the completed row from before can no longer
    // be fetched.
    EXPECT_EQ(ResoConv_ConvertData(h_, row, 30, 10, 24), 0);
    EXPECT_EQ(ResoConv_GetLineData(h_, out, 15), 0) << "the latest feed completed no row";
    ResoConv_FreeHandle(nullptr);
}

} // namespace
