// Blits through the driver's entries on a real job: engine bitmaps of every
// depth with their translations drawn by DrvBitBlt, DrvStretchBlt,
// DrvStretchBltROP and DrvCopyBits, the streams decoded into operators, and
// a page drawn by the interpreter to show where the images' colours land.
#include "driver_fixture.h"
#include "imagelink.h"
#include "imgrot.h"
#include "pjl_reader.h"
#include "platctl.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using drivertest::DriverTest;
using mrltest::xl::Op;
using Ops = std::vector<const Op*>;

// An engine bitmap, top row first, its pixels set one by one.
struct Bitmap {
    std::vector<BYTE> bits;
    HBITMAP hbm = nullptr;
    SURFOBJ* so = nullptr;
    LONG stride = 0;
    ULONG format = 0;
    Bitmap(ULONG fmt, LONG w, LONG h, const std::function<ULONG(LONG, LONG)>& pixel = nullptr) : format(fmt) {
        static const int kBits[] = {0, 1, 4, 8, 16, 24, 32};
        int bpp = kBits[fmt];
        stride = ((w * bpp + 31) / 32) * 4;
        bits.assign((size_t)stride * h, 0);
        if (pixel)
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x) Set(x, y, bpp, pixel(x, y));
        hbm = EngCreateBitmap(SIZEL{w, h}, stride, fmt, BMF_TOPDOWN, bits.data());
        so = hbm ? EngLockSurface((HSURF)hbm) : nullptr;
    }
    ~Bitmap() {
        if (so) EngUnlockSurface(so);
        if (hbm) EngDeleteSurface((HSURF)hbm);
    }
    void Set(LONG x, LONG y, int bpp, ULONG v) {
        BYTE* row = bits.data() + (size_t)y * stride;
        size_t bit = (size_t)x * bpp;
        if (bpp < 8) {
            int shift = 8 - bpp - (int)(bit % 8);
            row[bit / 8] = (BYTE)((row[bit / 8] & ~(((1 << bpp) - 1) << shift)) | (v << shift));
            return;
        }
        for (int i = 0; i < bpp / 8; ++i) row[bit / 8 + i] = (BYTE)(v >> (8 * i));
    }
};

// A translation by table (palette sources) or the identity.
struct Xlate {
    std::vector<ULONG> table;
    XLATEOBJ xlo = {};
    explicit Xlate(std::vector<ULONG> t) : table(std::move(t)) {
        xlo.flXlate = XO_TABLE;
        xlo.cEntries = (ULONG)table.size();
        xlo.pulXlate = table.data();
    }
    Xlate() { xlo.flXlate = XO_TRIVIAL; }
};

BRUSHOBJ Solid(ULONG color) {
    BRUSHOBJ b = {};
    b.iSolidColor = color;
    return b;
}

std::vector<Ops> Pages(const mrltest::xl::Stream& xl) {
    std::vector<Ops> pages;
    for (const Op& op : xl.ops) {
        if (std::string(op.name()) == "BeginPage") pages.emplace_back();
        if (!pages.empty()) pages.back().push_back(&op);
    }
    return pages;
}

std::vector<std::string> Names(const Ops& ops, const std::vector<std::string>& keep) {
    std::vector<std::string> out;
    for (const Op* op : ops)
        for (const std::string& k : keep)
            if (k == op->name()) out.push_back(k);
    return out;
}

const Op* First(const Ops& ops, const std::string& name) {
    for (const Op* op : ops)
        if (name == op->name()) return op;
    return nullptr;
}

// The operators from the first of that name on.
Ops From(const Ops& ops, const std::string& name) {
    for (size_t i = 0; i < ops.size(); ++i)
        if (name == ops[i]->name()) return Ops(ops.begin() + (long)i, ops.end());
    return {};
}

size_t Count(const Ops& ops, const std::string& name) {
    size_t n = 0;
    for (const Op* op : ops) n += name == op->name();
    return n;
}

// The embedded data of every ReadImage of the first image on a page.
std::string ImageData(const Ops& ops) {
    std::string data;
    bool in = false;
    for (const Op* op : ops) {
        std::string n = op->name();
        if (n == "BeginImage") in = true;
        if (in && n == "ReadImage") data += op->data;
        if (in && n == "EndImage") break;
    }
    return data;
}

class BlitJobTest : public DriverTest {
protected:
    void TearDown() override {
        unsetenv("MRLCOLOR_LOG");
        DriverTest::TearDown();
    }
    // One page of the colour model on A4, images uncompressed unless
    // `edit` says otherwise, drawn by `draw`; the pages' operators.
    std::vector<Ops> Run(const std::function<void(Document&)>& draw, const std::function<void(PDEV*)>& edit = nullptr,
                         int pages = 1) {
        PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
        EXPECT_NE(model, nullptr);
        if (!model) return {};
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            SetItem(p, DDM_COLORMODE, 2);
            SetItem(p, DDM_IMAGE_COMPRESSION, 0);
            if (edit) edit(p);
        });
        DWORD job = StartSpoolerDoc();
        Document d = Open(dm);
        EXPECT_NE(d.so, nullptr);
        if (!d.so) return {};
        EXPECT_TRUE(StartDoc(d, job));
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(StartPage(d));
            draw(d);
            EXPECT_TRUE(SendPage(d));
        }
        EXPECT_TRUE(EndDoc(d));
        Close(d);
        bytes_ = EndSpoolerDoc();
        job_ = mrltest::pjl::SplitJob(bytes_);
        EXPECT_TRUE(job_.ok) << job_.error;
        return Pages(job_.xl);
    }
    BOOL BitBlt(Document& d, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL target, POINTL at, BRUSHOBJ* brush,
                DWORD rop4) {
        return Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(d.so, src, nullptr, pco, xlo, &target, &at, nullptr, brush, nullptr,
                                                  rop4);
    }
    BOOL StretchBlt(Document& d, SURFOBJ* src, XLATEOBJ* xlo, RECTL target, RECTL source) {
        return Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(d.so, src, nullptr, nullptr, xlo, nullptr, nullptr, &target,
                                                          &source, nullptr, 3);
    }
    BOOL CopyBits(Document& d, SURFOBJ* src, XLATEOBJ* xlo, RECTL target, POINTL at) {
        return Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(d.so, src, nullptr, xlo, &target, &at);
    }
    // Starts the page as the first drawing would and turns its images.
    void TurnImages(Document& d) {
        EXPECT_TRUE(BitBlt(d, nullptr, nullptr, nullptr, RECTL{0, 0, 1, 1}, POINTL{0, 0}, nullptr, 0xAAAA));
        PDEV* p = d.p();
        if (!p->imageRotation) p->imageRotation = imgrot_CreateHandle();
        p->pageCtrl.imageRotation = 1;
    }
    std::string bytes_;
    mrltest::pjl::Job job_;
};

const std::vector<std::string> kImageOps = {"SetROP", "SetPageRotation", "SetCursor", "SetColorSpace", "BeginImage",
                                            "ReadImage", "EndImage", "Rectangle"};

// Fills by ROP4: nothing, the brush, black or white in grey.
TEST_F(BlitJobTest, FillsByRop4) {
    struct Case {
        DWORD rop4;
        std::vector<std::string> ops; // of kImageOps and the brush
        int grey;                     // SetBrushSource's grey level; -1 none
    };
    const Case cases[] = {
        {0xAAAA, {}, -1},
        {0xF0F0, {"SetROP", "Rectangle"}, -1},
        {0xFFFF, {"SetROP", "Rectangle"}, 255},
        {0x0000, {"SetROP", "Rectangle"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop4);
        BRUSHOBJ red = Solid(0xFF0000);
        std::vector<Ops> pages = Run([&](Document& d) {
            EXPECT_TRUE(BitBlt(d, nullptr, nullptr, nullptr, RECTL{100, 200, 300, 400}, POINTL{0, 0}, &red, c.rop4));
        });
        ASSERT_EQ(pages.size(), 1u);
        const Ops& ops = pages[0];
        std::vector<std::string> got = Names(ops, {"SetROP", "BeginImage", "Rectangle"});
        EXPECT_EQ(got, c.ops);
        const Op* rect = First(ops, "Rectangle");
        if (rect) {
            EXPECT_EQ(rect->get("BoundingBox").items, (std::vector<double>{100, 200, 300, 400}));
        }
        const Op* brush = First(ops, "SetBrushSource");
        if (c.grey >= 0) {
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->get("GrayLevel").num(), c.grey);
            const Op* space = First(ops, "SetColorSpace");
            ASSERT_NE(space, nullptr);
            EXPECT_EQ(space->get("ColorSpace").num(), 1) << "grey";
            const Op* rop = nullptr;
            for (const Op* op : ops)
                if (std::string(op->name()) == "SetROP") rop = op;
            ASSERT_NE(rop, nullptr);
            EXPECT_EQ(rop->get("ROP3").num(), 0xF0);
        } else if (c.rop4 == 0xF0F0) {
            ASSERT_NE(brush, nullptr);
            EXPECT_EQ(brush->get("RGBColor").bytes, std::string("\xFF\x00\x00", 3)) << "the brush's red";
        }
    }
}

// A 1:1 fill reaching outside a rectangular clip is cut to the clip, which
// is not set on the device.
TEST_F(BlitJobTest, AFillIsCutToItsRectangularClip) {
    RECTL bounds = {150, 250, 250, 350};
    CLIPOBJ* clip = plat_EngCreateClip(DC_RECT, &bounds, nullptr, 0);
    ASSERT_NE(clip, nullptr);
    BRUSHOBJ red = Solid(0xFF0000);
    std::vector<Ops> pages = Run([&](Document& d) {
        EXPECT_TRUE(BitBlt(d, nullptr, clip, nullptr, RECTL{100, 200, 300, 400}, POINTL{0, 0}, &red, 0xF0F0));
    });
    plat_EngDeleteClip(clip);
    ASSERT_EQ(pages.size(), 1u);
    const Op* rect = First(pages[0], "Rectangle");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->get("BoundingBox").items, (std::vector<double>{150, 250, 250, 350}));
    EXPECT_EQ(Count(pages[0], "SetClipRectangle"), 0u);
}

// CopyBits: from a bitmap a plain source copy; from the device surface,
// which keeps no bits, nothing is written, and a bitmap target (the engine
// reading the page back) is erased to white.
TEST_F(BlitJobTest, CopyBitsFromABitmapAndFromTheDevice) {
    Bitmap bmp(BMF_24BPP, 8, 4, [](LONG, LONG) { return 0x0000FFu; });
    Bitmap readBack(BMF_24BPP, 4, 2);
    std::vector<Ops> pages = Run([&](Document& d) {
        EXPECT_TRUE(CopyBits(d, bmp.so, nullptr, RECTL{100, 100, 108, 104}, POINTL{0, 0}));
        EXPECT_TRUE(CopyBits(d, d.so, nullptr, RECTL{200, 200, 300, 300}, POINTL{0, 0}));
        RECTL all = {0, 0, 4, 2};
        POINTL origin = {0, 0};
        EXPECT_TRUE(Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(readBack.so, d.so, nullptr, nullptr, &all, &origin));
    });
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(readBack.bits[i], 0xFF) << "byte " << i << " of the read-back";
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Count(pages[0], "BeginImage"), 1u);
    const Op* rop = First(pages[0], "SetROP");
    ASSERT_NE(rop, nullptr);
    EXPECT_EQ(rop->get("ROP3").num(), 0xCC);
}

// Every depth with its translation: the image's mapping and depth, and its
// colours as the device reads them (red, then green, then blue pixels).
TEST_F(BlitJobTest, EveryDepthWithItsTranslation) {
    struct Case {
        ULONG format;
        std::vector<ULONG> table; // empty: the identity
        std::function<ULONG(LONG)> pixel;
        double mapping, depth;
        std::string palette; // first entries of the palette sent, red, green, blue
    };
    // Palette entries are device colours, blue in the low byte.
    const std::vector<ULONG> rgbTable = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const Case cases[] = {
        {BMF_1BPP, {0xFF0000, 0x0000FF}, [](LONG x) { return (ULONG)(x & 1); }, 1, 0, "\xFF\0\0\0\0\xFF"},
        {BMF_4BPP, rgbTable, [](LONG x) { return (ULONG)(x % 3); }, 1, 1, std::string("\xFF\0\0\0\xFF\0", 6)},
        {BMF_8BPP, rgbTable, [](LONG x) { return (ULONG)(x % 3); }, 1, 2, std::string("\xFF\0\0\0\xFF\0", 6)},
        {BMF_24BPP, {}, [](LONG x) { return x % 3 == 0 ? 0xFF0000u : x % 3 == 1 ? 0x00FF00u : 0x0000FFu; }, 0, 2, ""},
        {BMF_32BPP, {}, [](LONG x) { return x % 3 == 0 ? 0xFFFF0000u : x % 3 == 1 ? 0xFF00FF00u : 0xFF0000FFu; }, 0,
         2, ""},
        {BMF_16BPP, {}, [](LONG x) { return (ULONG)x; }, 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Bitmap bmp(c.format, 9, 2, [&](LONG x, LONG) { return c.pixel(x); });
        Xlate table(c.table);
        Xlate identity;
        XLATEOBJ* xlo = c.table.empty() ? &identity.xlo : &table.xlo;
        std::vector<Ops> pages = Run([&](Document& d) {
            EXPECT_TRUE(
                StretchBlt(d, bmp.so, xlo, RECTL{100, 100, 118, 104}, RECTL{0, 0, 9, 2}));
        });
        ASSERT_EQ(pages.size(), 1u);
        rendertest::ExpectRenders(bytes_, 1);
        const Op* begin = First(pages[0], "BeginImage");
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->get("ColorMapping").num(), c.mapping);
        EXPECT_EQ(begin->get("ColorDepth").num(), c.depth);
        EXPECT_EQ(begin->get("SourceWidth").num(), 9);
        EXPECT_EQ(begin->get("DestinationSize").items, (std::vector<double>{18, 4}));
        if (!c.palette.empty()) {
            const Op* space = nullptr;
            for (const Op* op : pages[0])
                if (std::string(op->name()) == "SetColorSpace" && op->has("PaletteData")) space = op;
            ASSERT_NE(space, nullptr);
            const std::string& pal = space->get("PaletteData").bytes;
            size_t entries = c.depth == 0 ? 2 : c.depth == 1 ? 16 : 256;
            EXPECT_EQ(pal.size(), 3 * entries) << "padded to every index the depth can hold";
            EXPECT_EQ(pal.substr(0, c.palette.size()), c.palette);
        } else if (c.format != BMF_16BPP) {
            std::string data = ImageData(pages[0]);
            ASSERT_GE(data.size(), 9u);
            EXPECT_EQ(data.substr(0, 9), std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9)) << "red, green, blue";
        }
    }
}

// Mirrored targets reverse the rows or their order; a one-bit source at x 3
// is shifted into place.
TEST_F(BlitJobTest, MirroredTargetsAndAShiftedOneBitSource) {
    // Columns 0..7 of an 8-bit image hold their index.
    Bitmap bmp(BMF_8BPP, 8, 2, [](LONG x, LONG y) { return (ULONG)(x + 16 * y); });
    std::vector<ULONG> grey(256);
    for (ULONG i = 0; i < 256; ++i) grey[i] = i * 0x010101;
    Xlate xlate(grey);
    // 1-bit: 0b00010110 in row 0; from x 3 the bits 10110 follow.
    Bitmap one(BMF_1BPP, 8, 1, [](LONG x, LONG) { return (ULONG)((0x16 >> (7 - x)) & 1); });
    Xlate mono({0x000000, 0xFFFFFF});
    struct Case {
        const char* what;
        SURFOBJ* so;
        XLATEOBJ* xlo;
        RECTL target;
        POINTL at;
        std::string rows; // the image's data, rows padded to 4 bytes
    };
    const Case cases[] = {
        {"as drawn", bmp.so, &xlate.xlo, {100, 100, 108, 102}, {0, 0},
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x10\x11\x12\x13\x14\x15\x16\x17", 16)},
        {"right to left", bmp.so, &xlate.xlo, {108, 100, 100, 102}, {0, 0},
         std::string("\x07\x06\x05\x04\x03\x02\x01\x00\x17\x16\x15\x14\x13\x12\x11\x10", 16)},
        {"bottom to top", bmp.so, &xlate.xlo, {100, 102, 108, 100}, {0, 0},
         std::string("\x10\x11\x12\x13\x14\x15\x16\x17\x00\x01\x02\x03\x04\x05\x06\x07", 16)},
        {"one bit from x 3", one.so, &mono.xlo, {100, 100, 105, 101}, {3, 0}, std::string("\xB0\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ops> pages = Run([&](Document& d) {
            LONG w = std::abs(c.target.right - c.target.left);
            (void)w;
            EXPECT_TRUE(BitBlt(d, c.so, nullptr, c.xlo, c.target, c.at, nullptr, 0xCCCC));
        });
        ASSERT_EQ(pages.size(), 1u);
        rendertest::ExpectRenders(bytes_, 1);
        EXPECT_EQ(ImageData(pages[0]), c.rows);
        const Op* cursor = First(pages[0], "SetCursor");
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->get("Point").items, (std::vector<double>{100, 100})) << "the rectangle's left and top";
    }
}

// A source point left of the bitmap sends what is on it and moves the
// target edge by as much (scaled for a stretching blit).
TEST_F(BlitJobTest, ANegativeSourcePointMovesTheTarget) {
    Bitmap bmp(BMF_24BPP, 100, 10, [](LONG, LONG) { return 0x0000FFu; });
    struct Case {
        const char* what;
        bool stretch;
        RECTL target;
        double x, width, destWidth;
    };
    const Case cases[] = {
        {"copy", false, {200, 100, 300, 110}, 210, 90, 90},
        {"stretch twice", true, {200, 100, 400, 120}, 220, 90, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ops> pages = Run([&](Document& d) {
            if (c.stretch)
                EXPECT_TRUE(StretchBlt(d, bmp.so, nullptr, c.target, RECTL{-10, 0, 90, 10}));
            else
                EXPECT_TRUE(BitBlt(d, bmp.so, nullptr, nullptr, c.target, POINTL{-10, 0}, nullptr, 0xCCCC));
        });
        ASSERT_EQ(pages.size(), 1u);
        rendertest::ExpectRenders(bytes_, 1);
        const Op* begin = First(pages[0], "BeginImage");
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->get("SourceWidth").num(), c.width);
        EXPECT_EQ(begin->get("DestinationSize").num(0), c.destWidth);
        EXPECT_EQ(First(pages[0], "SetCursor")->get("Point").num(0), c.x);
    }
}

// Images above 64 x 64 are turned on a turned page, and the page turned
// back after each on every path: plain, JPEG, and JPEG falling back to the
// plain image when its read-back comes short.
TEST_F(BlitJobTest, LargeImagesAreTurnedAndThePageTurnedBack) {
    std::mt19937 random(3);
    Bitmap noise(BMF_24BPP, 100, 65, [&](LONG, LONG) { return (ULONG)(random() & 0xFFFFFF); });
    Bitmap photo(BMF_24BPP, 100, 65, [](LONG x, LONG y) { return (ULONG)((x * 2) << 16 | (y * 3) << 8 | 0x40); });
    Bitmap small(BMF_24BPP, 100, 64, [](LONG x, LONG) { return (ULONG)x * 0x020202; });
    struct Case {
        const char* what;
        SURFOBJ* so;
        LONG height;
        int compression; // DDM 330
        bool shortReadBack;
        double mode; // ReadImage's CompressMode: 0 none, 2 JPEG
        std::vector<std::string> ops;
    };
    const std::vector<std::string> turned = {"SetPageRotation", "SetCursor",  "SetColorSpace", "BeginImage",
                                             "ReadImage",       "EndImage",   "SetPageRotation"};
    const Case cases[] = {
        {"100 x 65", noise.so, 65, 0, false, 0, turned},
        {"100 x 65 in JPEG", photo.so, 65, 2, false, 2, turned},
        {"100 x 65, JPEG read back short", photo.so, 65, 2, true, 0, turned},
        {"100 x 64", small.so, 64, 0, false, 0, {"SetCursor", "SetColorSpace", "BeginImage", "ReadImage", "EndImage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ops> pages = Run(
            [&](Document& d) {
                TurnImages(d);
                if (c.shortReadBack) plat_InjectFailure("ReadFile", ERROR_READ_FAULT, 1);
                EXPECT_TRUE(BitBlt(d, c.so, nullptr, nullptr, RECTL{300, 400, 400, 400 + c.height}, POINTL{0, 0},
                                   nullptr, 0xCCCC));
                plat_ClearFaults();
            },
            [&](PDEV* p) { SetItem(p, DDM_IMAGE_COMPRESSION, c.compression); });
        ASSERT_EQ(pages.size(), 1u);
        Ops image = From(pages[0], "SetROP");
        std::vector<std::string> got =
            Names(image, {"SetPageRotation", "SetCursor", "SetColorSpace", "BeginImage", "ReadImage", "EndImage"});
        EXPECT_EQ(got, c.ops);
        const Op* begin = First(image, "BeginImage");
        const Op* read = First(image, "ReadImage");
        ASSERT_NE(begin, nullptr);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->get("CompressMode").num(), c.mode);
        if (c.height == 65) {
            EXPECT_EQ(begin->get("SourceWidth").num(), 65);
            EXPECT_EQ(begin->get("DestinationSize").items, (std::vector<double>{65, 100}));
            EXPECT_EQ(First(image, "SetCursor")->get("Point").items, (std::vector<double>{-465, 300}));
            std::vector<double> angles;
            for (const Op* op : image)
                if (std::string(op->name()) == "SetPageRotation") angles.push_back(op->get("PageAngle").num());
            EXPECT_EQ(angles, (std::vector<double>{90, 270}));
        } else {
            EXPECT_EQ(begin->get("SourceWidth").num(), 100);
        }
    }
    rendertest::ExpectRenders(bytes_, 1);
}

// Black-and-white sources: through a solid brush with ROP 0xB8 a one-bit
// image; a black-and-white palette with a ROP other than 0xCC in grey.
TEST_F(BlitJobTest, BlackAndWhiteSources) {
    Bitmap one(BMF_1BPP, 16, 2, [](LONG x, LONG) { return (ULONG)(x & 1); });
    Xlate mono({0x000000, 0xFFFFFF});
    Bitmap eight(BMF_8BPP, 16, 2, [](LONG x, LONG) { return (ULONG)(x & 1); });
    Xlate bw({0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000});
    BRUSHOBJ red = Solid(0xFF0000);
    struct Case {
        const char* what;
        SURFOBJ* so;
        XLATEOBJ* xlo;
        DWORD rop4;
        double rop3, depth, space;
        size_t paletteBytes;
    };
    const Case cases[] = {
        {"0xB8B8 one-bit mask", one.so, &mono.xlo, 0xB8B8, 0xB8, 0, 2, 6},
        {"0xB8B8 eight-bit black and white", eight.so, &bw.xlo, 0xB8B8, 0xB8, 0, 2, 6},
        {"0x8888 palette in grey", eight.so, &bw.xlo, 0x8888, 0x88, 2, 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ops> pages = Run([&](Document& d) {
            EXPECT_TRUE(BitBlt(d, c.so, nullptr, c.xlo, RECTL{100, 100, 116, 102}, POINTL{0, 0}, &red, c.rop4));
        });
        ASSERT_EQ(pages.size(), 1u);
        rendertest::ExpectRenders(bytes_, 1);
        const Op* begin = First(pages[0], "BeginImage");
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->get("ColorMapping").num(), 1);
        EXPECT_EQ(begin->get("ColorDepth").num(), c.depth);
        const Op* rop = First(pages[0], "SetROP");
        ASSERT_NE(rop, nullptr);
        EXPECT_EQ(rop->get("ROP3").num(), c.rop3);
        const Op* space = nullptr;
        for (const Op* op : pages[0])
            if (std::string(op->name()) == "SetColorSpace" && op->has("PaletteData")) space = op;
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->get("ColorSpace").num(), c.space);
        EXPECT_EQ(space->get("PaletteData").bytes.size(), c.paletteBytes);
        if (c.rop3 == 0xB8) {
            const Op* brush = First(pages[0], "SetBrushSource");
            ASSERT_NE(brush, nullptr) << "the mask is drawn through the brush";
            EXPECT_EQ(brush->get("RGBColor").bytes, std::string("\xFF\x00\x00", 3));
            EXPECT_EQ(space->get("PaletteData").bytes, std::string("\0\0\0\xFF\xFF\xFF", 6));
        }
    }
}

// Widths beyond the 16 bits an image's size travels in are refused, not
// wrapped, and so are rectangles no 32-bit extent holds.
TEST_F(BlitJobTest, SizesBeyondWhatTheStreamCarriesAreRefused) {
    Bitmap wide(BMF_1BPP, 70000, 1);
    Xlate mono({0x000000, 0xFFFFFF});
    Bitmap small(BMF_1BPP, 8, 8);
    const LONG kMin = -0x7FFFFFFF - 1, kMax = 0x7FFFFFFF;
    BRUSHOBJ red = Solid(0xFF0000);
    std::vector<Ops> pages = Run([&](Document& d) {
        EXPECT_FALSE(BitBlt(d, wide.so, nullptr, &mono.xlo, RECTL{0, 0, 70000, 1}, POINTL{0, 0}, nullptr, 0xCCCC));
        // Rectangles whose extent no LONG holds, and a stretch into more
        // pixels than the destination size can carry.
        EXPECT_FALSE(BitBlt(d, nullptr, nullptr, nullptr, RECTL{kMin, 0, kMax, 10}, POINTL{0, 0}, &red, 0xF0F0));
        EXPECT_FALSE(BitBlt(d, small.so, nullptr, &mono.xlo, RECTL{0, kMax, 8, kMin}, POINTL{0, 0}, nullptr, 0xCCCC));
        EXPECT_FALSE(StretchBlt(d, small.so, &mono.xlo, RECTL{0, 0, 70000, 8}, RECTL{0, 0, 8, 8}));
        EXPECT_FALSE(StretchBlt(d, small.so, &mono.xlo, RECTL{0, 0, 8, 8}, RECTL{kMin, 0, kMax, 8}));
    });
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Count(pages[0], "BeginImage"), 0u);
}

// With the colour engine converting in batches, 24-bit copies wait until
// the next drawing that is not an image, or the page end, then come out in
// the order they were drawn.
TEST_F(BlitJobTest, BatchedImagesWaitForTheNextDrawing) {
    setenv("MRLCOLOR_LOG", (Root() + "/mrlcolor.log").c_str(), 1);
    Bitmap a(BMF_24BPP, 8, 4, [](LONG, LONG) { return 0x0000FFu; });
    Bitmap b(BMF_24BPP, 8, 4, [](LONG, LONG) { return 0xFF0000u; });
    BRUSHOBJ red = Solid(0xFF0000);
    size_t writtenAfterImages = 0, writtenAfterFill = 0;
    POINTL at0 = {0, 0};
    std::vector<Ops> pages = Run(
        [&](Document& d) {
            EXPECT_TRUE(CopyBits(d, a.so, nullptr, RECTL{100, 100, 108, 104}, POINTL{0, 0}));
            // The second under a clip of two rectangles, which must come back
            // at the flush as a clip path.
            RECTL rects[2] = {{200, 100, 204, 102}, {200, 102, 208, 104}};
            RECTL bounds = {200, 100, 208, 104};
            CLIPOBJ* complex = plat_EngCreateClip(DC_COMPLEX, &bounds, rects, 2);
            EXPECT_TRUE(Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(d.so, b.so, complex, nullptr, &bounds, &at0));
            plat_EngDeleteClip(complex);
            writtenAfterImages = d.p()->pendingImages->count;
            EXPECT_TRUE(BitBlt(d, nullptr, nullptr, nullptr, RECTL{0, 0, 10, 10}, POINTL{0, 0}, &red, 0xF0F0));
            writtenAfterFill = d.p()->pendingImages->count;
            EXPECT_TRUE(CopyBits(d, a.so, nullptr, RECTL{300, 100, 308, 104}, POINTL{0, 0}));
        },
        [this](PDEV* p) {
            SetItem(p, DDM_COLORMATCHING, 2);
            SetItem(p, DDM_COLORENGINE_USE, 1);
        });
    EXPECT_EQ(writtenAfterImages, 2u) << "both images wait";
    EXPECT_EQ(writtenAfterFill, 0u);
    ASSERT_EQ(pages.size(), 1u);
    rendertest::ExpectRenders(bytes_, 1);
    std::vector<double> xs;
    std::vector<std::string> order;
    const Op* cursor = nullptr; // the latest SetCursor: an image's, or a clip path's point
    for (const Op* op : pages[0]) {
        std::string n = op->name();
        if (n == "BeginImage" || n == "Rectangle") order.push_back(n);
        if (n == "SetCursor") cursor = op;
        if (n == "BeginImage" && cursor) xs.push_back(cursor->get("Point").num(0));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"BeginImage", "BeginImage", "Rectangle", "BeginImage"}));
    EXPECT_EQ(xs, (std::vector<double>{100, 200, 300})) << "in the order drawn, the last at the page end";
    // The clip path is set between the first image and the second.
    std::vector<std::string> clips = Names(pages[0], {"BeginImage", "SetClipReplace", "SetClipRectangle"});
    ASSERT_GE(clips.size(), 2u);
    EXPECT_EQ(clips[0], "BeginImage");
    EXPECT_EQ(clips[1], "SetClipReplace");
}

// On the interpreter's page the images' colours stand where they were
// drawn: a red and a blue 24-bit image, and a red and blue palette image.
TEST_F(BlitJobTest, TheInterpreterDrawsTheColoursWhereTheyWereDrawn) {
    Bitmap red(BMF_24BPP, 60, 60, [](LONG, LONG) { return 0xFF0000u; });
    Bitmap blue(BMF_24BPP, 60, 60, [](LONG, LONG) { return 0x0000FFu; });
    Bitmap pal(BMF_8BPP, 60, 60, [](LONG x, LONG) { return x < 30 ? 0u : 1u; });
    Xlate table({0xFF0000, 0x0000FF});
    std::vector<Ops> pages = Run([&](Document& d) {
        const RECTL all = {0, 0, 60, 60};
        EXPECT_TRUE(StretchBlt(d, red.so, nullptr, RECTL{600, 600, 900, 900}, all));
        EXPECT_TRUE(StretchBlt(d, blue.so, nullptr, RECTL{1200, 600, 1500, 900}, all));
        EXPECT_TRUE(StretchBlt(d, pal.so, &table.xlo, RECTL{600, 1200, 1200, 1500}, all));
    });
    ASSERT_EQ(pages.size(), 1u);
    mrltest::pxl::Result r = rendertest::ExpectRenders(bytes_, 1, 150);
    if (r.drawn.empty()) GTEST_SKIP() << "no interpreter: the operators were checked";
    const mrltest::pxl::Page& page = r.drawn[0];
    // The model's 600 dpi at 150: a quarter; the page's origin lies 100
    // pixels in, so the images' centres are sampled. Red is lighter than
    // blue in grey.
    int redAt = page.At(750 / 4, 750 / 4), blueAt = page.At(1350 / 4, 750 / 4);
    int palRed = page.At(750 / 4, 1350 / 4), palBlue = page.At(1050 / 4, 1350 / 4);
    EXPECT_LT(redAt, 200);
    EXPECT_LT(blueAt, redAt) << "red " << redAt << ", blue " << blueAt;
    EXPECT_EQ(page.At(580 / 4, 750 / 4), 255) << "left of the red image";
    EXPECT_NEAR(palRed, redAt, 8);
    EXPECT_NEAR(palBlue, blueAt, 8);
    EXPECT_EQ(page.At(1000 / 4, 750 / 4), 255) << "nothing between them";
}

} // namespace

namespace {

// With reduction on (DDM 1302) a plain copy of a 24-bit source is sent at
// the reduction resolution (DDM 350), its destination unchanged; palette
// images and other ROPs keep their size.
TEST_F(BlitJobTest, PlainCopiesAreReducedToTheReductionResolution) {
    Bitmap photo(BMF_24BPP, 200, 120, [](LONG x, LONG y) { return (ULONG)(x << 16 | y << 8); });
    Bitmap pal(BMF_8BPP, 200, 120, [](LONG x, LONG) { return (ULONG)(x & 1); });
    Xlate table({0xFF0000, 0x0000FF});
    struct Case {
        const char* what;
        SURFOBJ* so;
        XLATEOBJ* xlo;
        DWORD rop4;
        double width, height;
    };
    const Case cases[] = {
        {"24-bit copy", photo.so, nullptr, 0xCCCC, 100, 60},
        {"8-bit copy", pal.so, &table.xlo, 0xCCCC, 200, 120},
        {"24-bit with another ROP", photo.so, nullptr, 0x8888, 200, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ops> pages = Run(
            [&](Document& d) {
                EXPECT_TRUE(BitBlt(d, c.so, nullptr, c.xlo, RECTL{100, 100, 300, 220}, POINTL{0, 0}, nullptr, c.rop4));
            },
            [this](PDEV* p) {
                SetItem(p, DDM_PRINTQUALITY, 600);
                SetItem(p, 1302, 1);
                SetItem(p, 350, 300);
            });
        ASSERT_EQ(pages.size(), 1u);
        const Op* begin = First(pages[0], "BeginImage");
        ASSERT_NE(begin, nullptr);
        EXPECT_EQ(begin->get("SourceWidth").num(), c.width);
        EXPECT_EQ(begin->get("SourceHeight").num(), c.height);
        EXPECT_EQ(begin->get("DestinationSize").items, (std::vector<double>{200, 120}));
    }
}

} // namespace

namespace {

// ROP4 0xAAAA draws nothing itself but lets the waiting images out.
TEST_F(BlitJobTest, Rop4AAAAWritesOnlyThePendingImages) {
    setenv("MRLCOLOR_LOG", (Root() + "/mrlcolor.log").c_str(), 1);
    Bitmap a(BMF_24BPP, 8, 4, [](LONG, LONG) { return 0x0000FFu; });
    size_t waiting = 0, after = 0;
    std::vector<Ops> pages = Run(
        [&](Document& d) {
            EXPECT_TRUE(CopyBits(d, a.so, nullptr, RECTL{100, 100, 108, 104}, POINTL{0, 0}));
            EXPECT_TRUE(CopyBits(d, a.so, nullptr, RECTL{200, 100, 208, 104}, POINTL{0, 0}));
            waiting = d.p()->pendingImages->count;
            EXPECT_TRUE(BitBlt(d, nullptr, nullptr, nullptr, RECTL{0, 0, 50, 50}, POINTL{0, 0}, nullptr, 0xAAAA));
            after = d.p()->pendingImages->count;
        },
        [this](PDEV* p) {
            SetItem(p, DDM_COLORMATCHING, 2);
            SetItem(p, DDM_COLORENGINE_USE, 1);
        });
    EXPECT_EQ(waiting, 2u);
    EXPECT_EQ(after, 0u);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Names(pages[0], {"BeginImage", "Rectangle", "PaintPath"}),
              (std::vector<std::string>{"BeginImage", "BeginImage"}));
}

} // namespace

namespace {

// With the lossless method a 24-bit image drawn at once is delta-row coded
// and a mask run-length coded; an image that waited for the batch goes raw.
TEST_F(BlitJobTest, LosslessCodingByTheWayAnImageIsDrawn) {
    Bitmap flat(BMF_24BPP, 64, 8, [](LONG, LONG) { return 0x0000FFu; });
    Bitmap one(BMF_1BPP, 64, 8, [](LONG x, LONG) { return (ULONG)(x < 32); });
    Xlate mono({0x000000, 0xFFFFFF});
    BRUSHOBJ red = Solid(0xFF0000);
    struct Case {
        const char* what;
        SURFOBJ* so;
        XLATEOBJ* xlo;
        DWORD rop4;
        bool batch;
        double mode;
    };
    const Case cases[] = {
        {"24-bit at once", flat.so, nullptr, 0xCCCC, false, 3},
        {"a mask", one.so, &mono.xlo, 0xB8B8, false, 1},
        {"24-bit from the batch", flat.so, nullptr, 0xCCCC, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.batch) setenv("MRLCOLOR_LOG", (Root() + "/mrlcolor.log").c_str(), 1);
        std::vector<Ops> pages = Run(
            [&](Document& d) {
                EXPECT_TRUE(BitBlt(d, c.so, nullptr, c.xlo, RECTL{100, 100, 164, 108}, POINTL{0, 0}, &red, c.rop4));
            },
            [&](PDEV* p) {
                SetItem(p, DDM_IMAGE_COMPRESSION, 1);
                if (c.batch) {
                    SetItem(p, DDM_COLORMATCHING, 2);
                    SetItem(p, DDM_COLORENGINE_USE, 1);
                }
            });
        ASSERT_EQ(pages.size(), 1u);
        const Op* read = First(pages[0], "ReadImage");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->get("CompressMode").num(), c.mode);
        rendertest::ExpectRenders(bytes_, 1);
    }
}

} // namespace
