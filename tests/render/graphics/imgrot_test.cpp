// Image rotation: quarter turns at every depth against the turn computed
// pixel by pixel here, four turns giving the image back, the buffer reused
// and grown, and the refusals (depths, sizes, rows, overflowing sizes, no
// memory).
#include "imgrot.h"
#include "mrltest.h"

#include <cstring>
#include <vector>

namespace {

// Compares the quarter turn of imgrot_ImageRotation with a plain model built here. SetUp gives
// each test a fresh handle; Image supplies source bytes whose rows may carry padding, and Turned
// moves them pixel by pixel to give the expected bytes. The output lives in the handle's own
// buffer, which later calls on the same handle reuse, so a result has to be compared or copied
// before the next turn.
class ImgrotTest : public mrltest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        handle_ = imgrot_CreateHandle();
        ASSERT_NE(handle_, nullptr);
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the delete may be given a
    // null handle; it must return 0 for that as well.
    void TearDown() override {
        EXPECT_EQ(imgrot_DeleteHandle(handle_), 0);
        RootTest::TearDown();
    }
    IMGROTHANDLE* handle_ = nullptr;
};

// An image of distinct bytes: every byte of every pixel differs from its
// neighbours', and the row pads hold a marker that must never be copied.
struct Image {
    DWORD width, height, bytes, stride;
    std::vector<BYTE> data;
    // The stride counts the pad: Image(3, 5, 3, 3) has rows of 9 pixel bytes and 3 marker bytes,
    // 60 bytes in all. Pixel values wrap at 256.
    Image(DWORD w, DWORD h, DWORD n, DWORD pad) : width(w), height(h), bytes(n), stride(w * n + pad) {
        data.assign((size_t)stride * h, 0xEE);
        for (DWORD y = 0; y < h; ++y)
            for (DWORD i = 0; i < w * n; ++i) data[(size_t)y * stride + i] = (BYTE)(y * 31 + i * 7 + 1);
    }
    const BYTE* Pixel(DWORD x, DWORD y) const { return &data[(size_t)y * stride + (size_t)x * bytes]; }
};

// The turned image as the definition gives it: output row x, column j holds
// the source pixel at column x of row height - 1 - j; pad bytes are 0.
std::vector<BYTE> Turned(const Image& im, DWORD alignment) {
    // Rounds the output row up to a multiple of the alignment: 5 pixels of 3 bytes make 15, and
    // alignment 4 gives (15 + 3) / 4 * 4 = 16, leaving one zero byte at the row's end.
    DWORD rowBytes = (im.height * im.bytes + alignment - 1) / alignment * alignment;
    std::vector<BYTE> out((size_t)rowBytes * im.width, 0);
    for (DWORD x = 0; x < im.width; ++x)
        for (DWORD j = 0; j < im.height; ++j)
            std::memcpy(&out[(size_t)x * rowBytes + (size_t)j * im.bytes], im.Pixel(x, im.height - 1 - j), im.bytes);
    return out;
}

TEST_F(ImgrotTest, ThreeByTwoOfOneBytePixelsTurnsIntoThreeRows) {
    // The source rows are abc and def. Output row 0 reads column 0 from the bottom up, d then a;
    // the next two columns give eb and fc.
    const BYTE src[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    BYTE* out = nullptr;
    ASSERT_EQ(imgrot_ImageRotation(handle_, 3, 2, 3, 8, src, 1, &out), IMGROT_OK);
    ASSERT_EQ(out, handle_->buffer);
    EXPECT_EQ(std::string((const char*)out, 6), "daebfc");
}

TEST_F(ImgrotTest, EveryDepthAndSizeMatchesTheTurnPixelByPixel) {
    struct Size {
        DWORD w, h;
    } sizes[] = {{1, 1}, {3, 5}, {7, 2}, {2, 7}, {131, 70} /* several tiles each way, the last ones partial */};
    for (DWORD bits : {8u, 16u, 24u, 32u}) {
        for (const Size& s : sizes) {
            for (DWORD alignment : {1u, 4u}) {
                for (DWORD pad : {0u, 3u}) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, " << s.w << " x " << s.h << ", alignment "
                                                    << alignment << ", source pad " << pad);
                    Image im(s.w, s.h, bits / 8, pad);
                    BYTE* out = (BYTE*)(DWORD_PTR)mrltest::kPoison;
                    ASSERT_EQ(imgrot_ImageRotation(handle_, s.w, s.h, im.stride, bits, im.data.data(), alignment, &out),
                              IMGROT_OK);
                    std::vector<BYTE> want = Turned(im, alignment);
                    // At least, not exactly: the handle is shared by all the rounds, so the buffer
                    // may still have the size of an earlier, larger image. It also guards the read
                    // of want.size() bytes below.
                    ASSERT_GE(handle_->bufferSize, want.size());
                    EXPECT_EQ(std::vector<BYTE>(out, out + want.size()), want);
                }
            }
        }
    }
}

TEST_F(ImgrotTest, FourTurnsGiveTheImageBack) {
    for (DWORD bits : {8u, 16u, 24u, 32u}) {
        SCOPED_TRACE(bits);
        Image im(37, 70, bits / 8, 0);
        std::vector<BYTE> now = im.data;
        DWORD w = im.width, h = im.height;
        for (int turn = 0; turn < 4; ++turn) {
            BYTE* out = nullptr;
            ASSERT_EQ(imgrot_ImageRotation(handle_, w, h, w * im.bytes, bits, now.data(), 1, &out), IMGROT_OK);
            // Copied out before the next call, which would otherwise read its source from the
            // buffer it writes to. The size stays the same through all turns, since alignment 1
            // adds no padding and width times height does not change.
            now.assign(out, out + now.size());
            std::swap(w, h);
            // After two turns width and height are back at 37 and 70, so the two vectors have the
            // same layout and only the pixel order can make them differ.
            if (turn == 1) {
                EXPECT_NE(now, im.data) << "half a turn is not the image";
            }
        }
        EXPECT_EQ(now, im.data);
    }
}

TEST_F(ImgrotTest, TheBufferIsReusedAndOnlyGrowsWhenTooSmall) {
    // The output sizes drive this test: 20 rows of 10 * 3 bytes are 600, 4 rows of 3 bytes padded
    // to 4 are 16, and 30 rows of 20 * 4 bytes are 2400.
    Image big(20, 10, 3, 0), small(4, 3, 1, 0), bigger(30, 20, 4, 0);
    BYTE* out = nullptr;
    ASSERT_EQ(imgrot_ImageRotation(handle_, 20, 10, big.stride, 24, big.data.data(), 1, &out), IMGROT_OK);
    BYTE* first = handle_->buffer;
    EXPECT_EQ(handle_->bufferSize, 600u);
    ASSERT_EQ(imgrot_ImageRotation(handle_, 4, 3, small.stride, 8, small.data.data(), 4, &out), IMGROT_OK);
    EXPECT_EQ(handle_->buffer, first) << "a smaller image keeps the buffer";
    EXPECT_EQ(handle_->bufferSize, 600u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 16), Turned(small, 4));
    // No memory for a larger one: refused, the old buffer kept as it was.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    // A non-null start value shows that the failing call itself clears the pointer.
    out = (BYTE*)(DWORD_PTR)mrltest::kPoison;
    EXPECT_EQ(imgrot_ImageRotation(handle_, 30, 20, bigger.stride, 32, bigger.data.data(), 1, &out), IMGROT_FAILED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(handle_->buffer, first);
    EXPECT_EQ(handle_->bufferSize, 600u);
    // The same request again must succeed, so the failed allocation has left the handle usable.
    ASSERT_EQ(imgrot_ImageRotation(handle_, 30, 20, bigger.stride, 32, bigger.data.data(), 1, &out), IMGROT_OK);
    EXPECT_EQ(handle_->bufferSize, 2400u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 2400), Turned(bigger, 1));
}

TEST_F(ImgrotTest, RefusalsLeaveTheImageUnturned) {
    Image im(5, 4, 4, 0);
    const BYTE* px = im.data.data();
    // Each row spoils a valid call of 5 x 4 pixels, stride 20, 32 bits, alignment 1. The pixels
    // are only 80 bytes long, so the huge sizes must be refused before any source row is read.
    struct Case {
        const char* what;
        bool handle;
        DWORD w, h, stride, bits, alignment;
        const BYTE* pixels;
    } cases[] = {
        {"no handle", false, 5, 4, 20, 32, 1, px},
        {"no pixels", true, 5, 4, 20, 32, 1, nullptr},
        {"1 bit", true, 5, 4, 20, 1, 1, px},
        {"4 bits", true, 5, 4, 20, 4, 1, px},
        {"0 bits", true, 5, 4, 20, 0, 1, px},
        {"12 bits", true, 5, 4, 20, 12, 1, px},
        {"zero width", true, 0, 4, 20, 32, 1, px},
        {"zero height", true, 5, 0, 20, 32, 1, px},
        {"zero alignment", true, 5, 4, 20, 32, 0, px},
        {"rows shorter than the width", true, 5, 4, 19, 32, 1, px},
        // 65,536 x 65,536 x 4 bytes is 16 GB: it would wrap a 32-bit size.
        {"an output beyond 32 bits", true, 0x10000, 0x10000, 0x40000, 32, 1, px},
        {"a padded row beyond 32 bits", true, 1, 0x40000000, 4, 32, 8, px},
        {"an output of 12 GB, 0 in 32 bits", true, 0x20000, 0x8000, 0x60000, 24, 1, px},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE* out = (BYTE*)(DWORD_PTR)mrltest::kPoison;
        EXPECT_EQ(imgrot_ImageRotation(c.handle ? handle_ : nullptr, c.w, c.h, c.stride, c.bits, c.pixels, c.alignment,
                                       &out),
                  IMGROT_FAILED);
        EXPECT_EQ(out, nullptr);
        // The handle is new in this test and no call succeeds, so a buffer here would mean memory
        // was taken before the arguments were checked.
        EXPECT_EQ(handle_->buffer, nullptr) << "nothing allocated";
    }
    EXPECT_EQ(imgrot_ImageRotation(handle_, 5, 4, 20, 32, px, 1, nullptr), IMGROT_FAILED) << "no out pointer";
    EXPECT_EQ(imgrot_DeleteHandle(nullptr), 0);
}

} // namespace
