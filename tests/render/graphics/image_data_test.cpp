// The pixel data of an image: PackBits and delta-row codes read back by
// decoders written here from the published formats (PackBits as TIFF
// defines it, delta row as PCL XL's eDeltaRowCompression), and whole images
// written in ReadImage blocks, decoded from the stream and compared with
// their pixels, coded and raw images drawn alike by the interpreter.
#include "image_data.h"

#include "render_fixture.h"
#include "xl_image.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

std::string Str(const BYTE* p, size_t n) { return std::string((const char*)p, n); }
std::string Repeat(size_t n, char c) { return std::string(n, c); }
std::string Counting(size_t n, int from = 0) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (char)(from + i);
    return s;
}

// PackBits as TIFF reads it: a control n of 0 to 127 copies n + 1 bytes,
// -1 to -127 repeats the next byte 1 - n times, -128 is skipped. false for
// a code that ends inside a run.
bool UnpackBits(const std::string& code, std::string* out) {
    size_t at = 0;
    while (at < code.size()) {
        int n = (signed char)code[at++];
        if (n >= 0) {
            if (at + n + 1 > code.size()) return false;
            *out += code.substr(at, n + 1);
            at += n + 1;
        } else if (n != -128) {
            if (at >= code.size()) return false;
            out->append(1 - n, code[at++]);
        }
    }
    return true;
}

// One delta-row row as PCL XL reads it: a two-byte length, low byte first,
// then commands of a control byte (replacement count - 1 in the upper
// three bits, offset from the end of the previous replacement in the lower
// five; 31 continues in the following bytes while they are 255) and the
// replacement bytes. The row starts as the seed. false for a command that
// leaves the code or the row.
bool UndeltaRow(const std::string& code, size_t* at, std::string* row) {
    if (*at + 2 > code.size()) return false;
    size_t length = (BYTE)code[*at] | (size_t)(BYTE)code[*at + 1] << 8;
    size_t p = *at + 2, end = p + length, x = 0;
    if (end > code.size()) return false;
    while (p < end) {
        BYTE control = (BYTE)code[p++];
        size_t count = (control >> 5) + 1, offset = control & 31;
        if (offset == 31) {
            BYTE more;
            do {
                if (p >= end) return false;
                more = (BYTE)code[p++];
                offset += more;
            } while (more == 255);
        }
        x += offset;
        if (p + count > end || x + count > row->size()) return false;
        row->replace(x, count, code, p, count);
        p += count;
        x += count;
    }
    *at = end;
    return true;
}

// Runs of equal bytes, literals, the run and literal limits, empty rows.
TEST(RasterCode, PackBitsRowsDecodeToThemselvesWithinTheirBound) {
    std::mt19937 random(7);
    std::string noise;
    for (int i = 0; i < 300; ++i) noise += (char)random();
    struct Case {
        const char* what;
        std::string row;
        std::string code; // exact code where it matters; empty: only read back
    };
    const std::vector<Case> cases = {
        {"the documented example", xl::Bytes({0x41, 0x41, 0x41, 0x42, 0x43, 0x44, 0x44}),
         xl::Bytes({0xFE, 0x41, 0x01, 0x42, 0x43, 0xFF, 0x44})},
        {"an empty row", "", ""},
        {"one byte", "Q", xl::Bytes({0x00, 'Q'})},
        {"a pair", "QQ", xl::Bytes({0xFF, 'Q'})},
        {"127 equal bytes: one run", Repeat(127, 'a'), xl::Bytes({0x82, 'a'})},
        {"128 equal bytes: a run and a literal", Repeat(128, 'a'), xl::Bytes({0x82, 'a', 0x00, 'a'})},
        {"129 equal bytes: two runs", Repeat(129, 'a'), xl::Bytes({0x82, 'a', 0xFF, 'a'})},
        {"128 different bytes that end the row: one literal", Counting(128), ""},
        {"129 different bytes", Counting(129), ""},
        {"a literal up to a pair", xl::Bytes({1, 2, 3, 3}), xl::Bytes({0x01, 1, 2, 0xFF, 3})},
        {"noise", noise, ""},
        {"runs between literals", Counting(5) + Repeat(200, 'z') + Counting(130, 40) + "yy", ""},
        {"zero bytes", Repeat(3, '\0'), xl::Bytes({0xFE, 0})},
        {"single bytes between pairs: the code's worst", xl::Bytes({1, 2, 2, 3, 4, 4, 5}),
         xl::Bytes({0x00, 1, 0xFF, 2, 0x00, 3, 0xFF, 4, 0x00, 5})},
        {"3,000 bytes of the worst", [] {
             std::string s;
             for (int i = 0; i < 1000; ++i) s += std::string{(char)i, (char)(i + 128), (char)(i + 128)};
             return s;
         }(), ""},
    };
    for (const Case& c : cases) {
        size_t bound = c.row.size() + (c.row.size() + 2) / 3 + 1;
        std::vector<BYTE> out(bound + 1, 0xEE);
        DWORD n = RLECompress(out.data(), (const BYTE*)c.row.data(), (DWORD)c.row.size());
        std::string code = Str(out.data(), n);
        std::string back;
        EXPECT_TRUE(UnpackBits(code, &back)) << c.what;
        EXPECT_EQ(back, c.row) << c.what;
        EXPECT_EQ(out[bound], 0xEE) << c.what << ": nothing beyond the bound";
        if (!c.code.empty() || c.row.empty()) {
            EXPECT_EQ(code, c.code) << c.what;
        }
    }
    // The row's last byte joins a literal of 127 rather than stand alone.
    std::vector<BYTE> out(200);
    EXPECT_EQ(RLECompress(out.data(), (const BYTE*)Counting(128).data(), 128), 129u);
    EXPECT_EQ(out[0], 0x7F);
}

// Rows against their seeds: skipped bytes, offsets that continue in further
// bytes, replacements of eight and more, a row equal to its seed.
TEST(RasterCode, DeltaRowsDecodeOntoTheirSeeds) {
    std::mt19937 random(11);
    auto changed = [](std::string seed, std::initializer_list<size_t> at) {
        for (size_t i : at) seed[i] = (char)(seed[i] ^ 0x5A);
        return seed;
    };
    const std::string zeros(700, '\0');
    std::string noise;
    for (int i = 0; i < 700; ++i) noise += (char)random();
    struct Case {
        const char* what;
        std::string seed, row;
        std::string code; // exact, when given
    };
    const std::vector<Case> cases = {
        {"equal to the seed", noise, noise, xl::Bytes({0, 0})},
        {"an empty row", "", "", xl::Bytes({0, 0})},
        {"only byte 40 differs: offset 31 + 9", zeros, changed(zeros, {40}), xl::Bytes({3, 0, 0x1F, 0x09, 0x5A})},
        {"offset 30 fits the control byte", zeros, changed(zeros, {30}), xl::Bytes({2, 0, 0x1E, 0x5A})},
        {"offset 31", zeros, changed(zeros, {31}), xl::Bytes({3, 0, 0x1F, 0x00, 0x5A})},
        {"offset 31 + 255", zeros, changed(zeros, {286}), xl::Bytes({4, 0, 0x1F, 0xFF, 0x00, 0x5A})},
        {"offset 31 + 254", zeros, changed(zeros, {285}), xl::Bytes({3, 0, 0x1F, 0xFE, 0x5A})},
        {"offset 31 + 2 x 255 + 3", zeros, changed(zeros, {544}), xl::Bytes({5, 0, 0x1F, 0xFF, 0xFF, 0x03, 0x5A})},
        {"eight differing bytes: one command", zeros, changed(zeros, {0, 1, 2, 3, 4, 5, 6, 7}),
         xl::Bytes({9, 0, 0xE0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A})},
        {"nine: the second command follows at offset 0", zeros, changed(zeros, {0, 1, 2, 3, 4, 5, 6, 7, 8}),
         xl::Bytes({11, 0, 0xE0, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x00, 0x5A})},
        {"the last byte", zeros, changed(zeros, {699}), ""},
        {"every other byte", zeros, [&] {
             std::string r = zeros;
             for (size_t i = 0; i < r.size(); i += 2) r[i] = 1;
             return r;
         }(), ""},
        {"noise on zeros", zeros, noise, ""},
    };
    for (const Case& c : cases) {
        size_t bound = 2 + c.row.size() + (c.row.size() + 7) / 8 + c.row.size() / 31;
        std::vector<BYTE> out(bound + 1, 0xEE);
        DWORD n = DeltaRowCompress(out.data(), (const BYTE*)c.row.data(), (const BYTE*)c.seed.data(),
                                   (DWORD)c.row.size());
        std::string code = Str(out.data(), n);
        std::string row = c.seed;
        size_t at = 0;
        EXPECT_TRUE(UndeltaRow(code, &at, &row)) << c.what;
        EXPECT_EQ(at, code.size()) << c.what;
        EXPECT_EQ(row, c.row) << c.what;
        EXPECT_EQ(out[bound], 0xEE) << c.what << ": nothing beyond the bound";
        if (!c.code.empty()) {
            EXPECT_EQ(code, c.code) << c.what;
        }
    }
}

// A row whose commands would pass the 16-bit length is refused, not cut.
TEST(RasterCode, ADeltaRowBeyondItsLengthFieldIsRefused) {
    std::string seed(60000, '\0'), row(60000, '\1');
    std::vector<BYTE> out(2 + 60000 + 7500 + 60000 / 31);
    EXPECT_EQ(DeltaRowCompress(out.data(), (const BYTE*)row.data(), (const BYTE*)seed.data(), 60000), 0u);
    row.assign(58000, '\1');
    EXPECT_GT(DeltaRowCompress(out.data(), (const BYTE*)row.data(), (const BYTE*)seed.data(), 58000), 65000u)
        << "58,000 bytes still fit";
}

TEST(RasterCode, BGRtoRGBExchangesTheOuterBytesOfEveryPixel) {
    BYTE pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99};
    BGRtoRGB(pixels, 2, 2);
    const BYTE expected[] = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 99};
    EXPECT_EQ(Str(pixels, sizeof pixels), Str(expected, sizeof expected));
}

// One ReadImage block as read back.
struct Block {
    int startLine, rows, mode;
    size_t bytes;
};

// The blocks of an image and its pixels decoded from them: raw and
// run-length rows padded to four bytes (the pad must be zeros), delta-row
// rows against the previous row, zero at the start of the image and carried
// from block to block.
struct Readback {
    std::vector<Block> blocks;
    std::string pixels;
    std::vector<std::string> rowCodes; // delta row: each row's code
    bool ok = true;
    std::string error;
};

Readback ReadImageData(const xl::Stream& s, size_t rowBytes) {
    Readback r;
    size_t padded = (rowBytes + 3) / 4 * 4;
    std::string seed(rowBytes, '\0');
    auto fail = [&](const std::string& why) {
        r.ok = false;
        r.error = why;
    };
    for (const xl::Op* op : s.findAll("ReadImage")) {
        Block b{(int)op->get("StartLine").num(), (int)op->get("BlockHeight").num(),
                (int)op->get("CompressMode").num(), op->data.size()};
        r.blocks.push_back(b);
        if (op->has("PadBytesMultiple")) fail("PadBytesMultiple is written");
        if (b.mode == XLIMAGE_MODE_DELTAROW) {
            size_t at = 0;
            for (int i = 0; i < b.rows; ++i) {
                size_t from = at;
                if (!UndeltaRow(op->data, &at, &seed)) fail("a delta row does not decode");
                r.rowCodes.push_back(op->data.substr(from, at - from));
                r.pixels += seed;
            }
            if (at != op->data.size()) fail("delta-row data left over");
            continue;
        }
        std::string raw;
        if (b.mode == XLIMAGE_MODE_RLE) {
            if (!UnpackBits(op->data, &raw)) fail("run-length data do not decode");
        } else if (b.mode == XLIMAGE_MODE_NONE) {
            raw = op->data;
        } else {
            fail("mode " + std::to_string(b.mode));
        }
        if (raw.size() != padded * b.rows) {
            fail("block of " + std::to_string(raw.size()) + " bytes");
            continue;
        }
        for (int i = 0; i < b.rows; ++i) {
            r.pixels += raw.substr(i * padded, rowBytes);
            if (raw.substr(i * padded + rowBytes, padded - rowBytes) != std::string(padded - rowBytes, '\0'))
                fail("a pad that is not zero");
        }
    }
    return r;
}

class ImageDataTest : public rendertest::WriterTest {
protected:
    // Writes the image with the coder; the result of MakeImageData.
    int Write(const std::string& pixels, DWORD rowBytes, SHORT compression) {
        XLImageBlock block = {};
        block.compression = compression;
        int result = MakeImageData(pdev(), rowBytes, (DWORD)(pixels.size() / rowBytes), &block,
                                   (const BYTE*)pixels.data());
        EXPECT_EQ(block.rawBlock, nullptr);
        EXPECT_EQ(block.codedBlock, nullptr);
        return result;
    }
};

std::string Noise(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = (char)random();
    return s;
}

// Rows that change slowly: short delta-row and run-length codes.
std::string Gradient(size_t rowBytes, size_t rows) {
    std::string s;
    for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x < rowBytes; ++x) s += (char)((x / 16 + y / 3) & 0xFF);
    return s;
}

TEST_F(ImageDataTest, ImagesAreWrittenInBlocksAndReadBackWhole) {
    const std::string gradient = Gradient(1000, 1000);
    // Compressible at first, noise from row 400 on.
    const std::string turning = Gradient(1000, 400) + Noise(600 * 1000, 3);
    struct Case {
        const char* what;
        std::string pixels;
        DWORD rowBytes;
        SHORT compression;
        std::vector<std::vector<int>> blocks; // start line, rows, mode
    };
    const std::vector<Case> cases = {
        {"rows of 10 bytes are padded to 12", Noise(30, 1), 10, XLIMAGE_COMP_NONE, {{0, 3, 0}}},
        {"rows of 12 bytes get no pad", Noise(36, 1), 12, XLIMAGE_COMP_NONE, {{0, 3, 0}}},
        {"rows of one byte", Noise(5, 1), 1, XLIMAGE_COMP_RLE, {{0, 5, 0}}},
        {"1,000 rows of 1,000 bytes: blocks of 350 rows", gradient, 1000, XLIMAGE_COMP_NONE,
         {{0, 350, 0}, {350, 350, 0}, {700, 300, 0}}},
        {"run-length coded", gradient, 1000, XLIMAGE_COMP_RLE, {{0, 350, 1}, {350, 350, 1}, {700, 300, 1}}},
        {"delta-row coded", gradient, 1000, XLIMAGE_COMP_DELTAROW, {{0, 350, 3}, {350, 350, 3}, {700, 300, 3}}},
        {"padded rows run-length coded", Gradient(999, 400), 999, XLIMAGE_COMP_RLE, {{0, 350, 1}, {350, 50, 1}}},
        {"a first block whose code is not smaller sends the image raw", Noise(1000 * 1000, 2), 1000,
         XLIMAGE_COMP_RLE, {{0, 350, 0}, {350, 350, 0}, {700, 300, 0}}},
        {"the same for delta row", Noise(1000 * 1000, 2), 1000, XLIMAGE_COMP_DELTAROW,
         {{0, 350, 0}, {350, 350, 0}, {700, 300, 0}}},
        {"later blocks stay coded whatever their size", turning, 1000, XLIMAGE_COMP_RLE,
         {{0, 350, 1}, {350, 350, 1}, {700, 300, 1}}},
        {"later delta-row blocks too", turning, 1000, XLIMAGE_COMP_DELTAROW,
         {{0, 350, 3}, {350, 350, 3}, {700, 300, 3}}},
        {"a row longer than a block makes a block of its own", Noise(2 * 400000, 4), 400000, XLIMAGE_COMP_NONE,
         {{0, 1, 0}, {1, 1, 0}}},
        // 60,000 bytes of noise: a delta-row length beyond 16 bits.
        {"a row that delta row cannot code sends the rest raw", std::string(6 * 60000, '\0') + Noise(60000, 5),
         60000, XLIMAGE_COMP_DELTAROW, {{0, 5, 3}, {5, 2, 0}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Write(c.pixels, c.rowBytes, c.compression), 1) << c.what;
        xl::Stream s = TakeOps();
        ASSERT_TRUE(s.ok) << c.what;
        Readback r = ReadImageData(s, c.rowBytes);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
        std::vector<std::vector<int>> blocks;
        for (const Block& b : r.blocks) blocks.push_back({b.startLine, b.rows, b.mode});
        EXPECT_EQ(blocks, c.blocks) << c.what;
        EXPECT_TRUE(r.pixels == c.pixels) << c.what << ": the pixels read back differ";
        for (const Block& b : r.blocks)
            if (b.mode == 0) {
                EXPECT_EQ(b.bytes, (size_t)b.rows * ((c.rowBytes + 3) / 4 * 4)) << c.what;
            }
    }
}

// The seed is the previous row even across blocks: a block's first row
// equal to the last row of the block before codes as two bytes.
TEST_F(ImageDataTest, TheDeltaRowSeedCarriesAcrossBlocks) {
    std::string pixels = Gradient(1000, 350);
    pixels += pixels.substr(349 * 1000, 1000) + Gradient(1000, 10);
    ASSERT_EQ(Write(pixels, 1000, XLIMAGE_COMP_DELTAROW), 1);
    Readback r = ReadImageData(TakeOps(), 1000);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[1].mode, XLIMAGE_MODE_DELTAROW);
    ASSERT_EQ(r.rowCodes.size(), 361u);
    EXPECT_EQ(r.rowCodes[350], xl::Bytes({0, 0}));
    EXPECT_TRUE(r.pixels == pixels);
}

TEST_F(ImageDataTest, RefusalsAndFailures) {
    const std::string pixels = Gradient(1000, 400);
    struct Case {
        const char* what;
        DWORD rowBytes, rows;
        bool data;
    };
    const Case refused[] = {
        {"no rows", 1000, 0, true},
        {"rows of no bytes", 0, 10, true},
        {"more rows than ReadImage numbers", 1, 65536, true},
        {"no data", 1000, 10, false},
    };
    for (const Case& c : refused) {
        XLImageBlock block = {};
        EXPECT_EQ(MakeImageData(pdev(), c.rowBytes, c.rows, &block, c.data ? (const BYTE*)pixels.data() : nullptr),
                  0)
            << c.what;
    }
    XLImageBlock block = {};
    EXPECT_EQ(MakeImageData(nullptr, 1000, 10, &block, (const BYTE*)pixels.data()), 0);
    EXPECT_EQ(MakeImageData(pdev(), 1000, 10, nullptr, (const BYTE*)pixels.data()), 0);
    EXPECT_EQ(Take(), "") << "nothing is written for a refusal";

    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Write(pixels, 1000, XLIMAGE_COMP_RLE), 0) << "no raw block";
    EXPECT_EQ(Take(), "");

    // The coded buffer (and for delta row the seed) cannot be had: raw.
    for (SHORT compression : {XLIMAGE_COMP_RLE, XLIMAGE_COMP_DELTAROW}) {
        for (LONG skip : {1, 2}) {
            if (compression == XLIMAGE_COMP_RLE && skip == 2) continue;
            plat_InjectFailureAfter("GlobalAlloc", skip, ERROR_NOT_ENOUGH_MEMORY, 1);
            EXPECT_EQ(Write(pixels, 1000, compression), 1);
            plat_ClearFaults();
            Readback r = ReadImageData(TakeOps(), 1000);
            ASSERT_EQ(r.blocks.size(), 2u);
            EXPECT_EQ(r.blocks[0].mode, 0) << compression << " " << skip;
            EXPECT_EQ(r.blocks[1].mode, 0);
            EXPECT_TRUE(r.pixels == pixels);
        }
    }

    plat_InjectFailure("WritePrinter", ERROR_DISK_FULL, -1);
    EXPECT_EQ(Write(pixels, 1000, XLIMAGE_COMP_DELTAROW), 0) << "a failed write";
    plat_ClearFaults();
}

// What reaches the paper: a grey image and an RGB image, each of two
// blocks, drawn raw and coded, give the same pixels, and the raw one shows
// the pixels it was given. One source pixel a device pixel: 600 units an
// inch drawn at 100 dots per inch, each image six units a pixel.
TEST_F(ImageDataTest, CodedImagesDrawTheSamePixelsAsRawOnes) {
    const int w = 300, h = 400;
    std::string grey, rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grey += (char)(x < w / 2 ? (y * 255 / h) : ((x / 10 + y / 10) % 2 ? 200 : 40));
            BYTE level = (BYTE)(x * 255 / w);
            rgb += std::string{(char)level, (char)level, (char)level};
        }
    // Rows of 900 bytes: the RGB image takes two blocks.

    auto page = [&](SHORT greyCoder, SHORT rgbCoder) {
        const char header[] = ") HP-PCL XL;2;1;raster\n";
        EXPECT_EQ(xlputbulkdata(pdev(), sizeof header - 1, header), 0);
        EXPECT_EQ(xl_beginsession(pdev(), 600, 600, 0, 3), 0);
        EXPECT_EQ(xl_opendatasource(pdev(), 0, 0), 0);
        EXPECT_EQ(xl_beginpage(pdev(), 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT),
                  0);
        xl_initcgs(pdev());
        struct Image {
            const std::string* pixels;
            BYTE space;
            DWORD rowBytes;
            SHORT coder;
            LONG x;
        };
        for (const Image& im : {Image{&grey, XL_COLORSPACE_GRAY, (DWORD)w, greyCoder, 600},
                                Image{&rgb, XL_COLORSPACE_RGB, (DWORD)w * 3, rgbCoder, 600 + 6 * w + 600}}) {
            EXPECT_EQ(xl_setcursor(pdev(), im.x, 600), 0);
            EXPECT_EQ(xl_setcolorspace_simple(pdev(), im.space), 0);
            EXPECT_EQ(xl_beginimage(pdev(), 0, 2, (WORD)w, (WORD)h, (WORD)(6 * w), (WORD)(6 * h)), 0);
            XLImageBlock block = {};
            block.compression = im.coder;
            EXPECT_EQ(MakeImageData(pdev(), im.rowBytes, (DWORD)h, &block, (const BYTE*)im.pixels->data()), 1);
            EXPECT_EQ(xl_endimage(pdev()), 0);
        }
        EXPECT_EQ(xl_endpage(pdev(), 1), 0);
        EXPECT_EQ(xl_closedatasource(pdev()), 0);
        EXPECT_EQ(xl_endsession(pdev()), 0);
        return Take();
    };
    std::string raw = page(XLIMAGE_COMP_NONE, XLIMAGE_COMP_NONE);
    std::string coded = page(XLIMAGE_COMP_RLE, XLIMAGE_COMP_DELTAROW);
    xl::Stream s = xl::DecodeStream(coded);
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<int> modes;
    for (const xl::Op* op : s.findAll("ReadImage")) modes.push_back((int)op->get("CompressMode").num());
    EXPECT_EQ(modes, (std::vector<int>{1, 3, 3})) << "the RGB image in two blocks";
    EXPECT_LT(coded.size(), raw.size() / 2);

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    mrltest::pxl::Result a = rendertest::ExpectRenders(raw, 1, 100);
    mrltest::pxl::Result b = rendertest::ExpectRenders(coded, 1, 100);
    ASSERT_EQ(a.drawn.size(), 1u);
    ASSERT_EQ(b.drawn.size(), 1u);
    EXPECT_TRUE(a.drawn[0].grey == b.drawn[0].grey) << "coded and raw images draw alike";
    const mrltest::pxl::Page& p = a.drawn[0];
    // The grey image's left half darkens downwards; the RGB ramp lightens to the right.
    EXPECT_LT(p.At(100 + 20, 100 + 10), 40);
    EXPECT_GT(p.At(100 + 20, 100 + h - 10), 215);
    EXPECT_LT(p.At(100 + w + 100 + 10, 300), 40);
    EXPECT_GT(p.At(100 + w + 100 + w - 10, 300), 215);
}

} // namespace
