// The JPEG attempt for plain source copies: the image's operators and its
// JPEG data read back by libjpeg (size, components, baseline, quality,
// fidelity, channel order), the images JPEG does not suit, and every way
// the attempt can fail leaving the image unwritten for the ordinary way,
// which then draws it uncompressed as the interpreter shows.
#include "imagecomp.h"

#include "image_data.h"
#include "imagelink.h"
#include "render_fixture.h"
#include "xl_image.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace mrltest;

namespace {

// A JPEG stream as libjpeg reads it.
struct Jpeg {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    bool progressive = true;
    int firstQuant = 0; // the luminance table's DC entry
    std::string pixels; // RGB or grey
};

struct TestJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void TestErrorExit(j_common_ptr cinfo) { longjmp(((TestJpegError*)cinfo->err)->jump, 1); }

bool DecodeRows(jpeg_decompress_struct* d, TestJpegError* e, const std::string& data, Jpeg* out) {
    if (setjmp(e->jump)) return false;
    jpeg_create_decompress(d);
    jpeg_mem_src(d, (const unsigned char*)data.data(), (unsigned long)data.size());
    jpeg_read_header(d, TRUE);
    jpeg_start_decompress(d);
    out->width = (int)d->output_width;
    out->height = (int)d->output_height;
    out->components = d->output_components;
    out->progressive = d->progressive_mode;
    out->firstQuant = d->quant_tbl_ptrs[0] ? d->quant_tbl_ptrs[0]->quantval[0] : 0;
    out->pixels.assign((size_t)out->width * out->height * out->components, '\0');
    while (d->output_scanline < d->output_height) {
        JSAMPROW row = (JSAMPROW)&out->pixels[(size_t)d->output_scanline * out->width * out->components];
        jpeg_read_scanlines(d, &row, 1);
    }
    jpeg_finish_decompress(d);
    return true;
}

Jpeg DecodeJpeg(const std::string& data) {
    Jpeg out;
    jpeg_decompress_struct d;
    TestJpegError e;
    d.err = jpeg_std_error(&e.pub);
    e.pub.error_exit = TestErrorExit;
    out.ok = DecodeRows(&d, &e, data, &out);
    jpeg_destroy_decompress(&d);
    return out;
}

double Psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = (double)(BYTE)a[i] - (BYTE)b[i];
        sum += d * d;
    }
    double mse = sum / a.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Smooth gradients with a little noise, blue, green, red per pixel.
std::string Photo(int w, int h) {
    std::mt19937 random(5);
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int n = (int)(random() % 7) - 3;
            auto c = [&](int v) { return (char)std::min(255, std::max(0, v + n)); };
            s += c(255 * y / h);                 // blue
            s += c(128 + 100 * std::sin(x / 20.0)); // green
            s += c(255 * x / w);                 // red
        }
    return s;
}

std::string Flat(int w, int h, BYTE b, BYTE g, BYTE r) {
    std::string s;
    for (int i = 0; i < w * h; ++i) s += std::string{(char)b, (char)g, (char)r};
    return s;
}

std::string Swapped(std::string bgr) {
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    return bgr;
}

// An image as the image drawing hands it over.
struct Image {
    ImageHeader header = {};
    XLImageBlock block = {};
    std::string pixels;
    std::string palette;
};

// A 24-bit (format 4), grey (3) or grey palette (10) image drawn by a
// plain source copy at (100, 200) into twice its size.
Image MakeImage(BYTE format, int w, int h, std::string pixels, std::string palette = "") {
    Image im;
    im.pixels = std::move(pixels);
    im.palette = std::move(palette);
    ImageHeader& hd = im.header;
    hd.destX = 100;
    hd.destY = 200;
    hd.sendWidth = (WORD)w;
    hd.sendHeight = (WORD)h;
    hd.sourceKind = 2;
    hd.format = format;
    hd.paletteBits = 8;
    hd.paletteEntries = (SHORT)im.palette.size();
    hd.paletteSize = (WORD)im.palette.size();
    hd.bitsPerPixel = 8;
    hd.sendState = 1;
    hd.dataSize = (DWORD)im.pixels.size();
    hd.destWidth = 2 * w;
    hd.destHeight = 2 * h;
    im.block.destX = 100;
    im.block.destY = 200;
    im.block.colorMapping = format == 10 ? 1 : 0;
    im.block.colorSpace = format == 4 ? XL_COLORSPACE_RGB : XL_COLORSPACE_GRAY;
    im.block.colorDepth = 2;
    return im;
}

class ImageCompTest : public rendertest::WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(tempFile_init(&module_.jpegFile, 0, nullptr), 0);
        module_.CompressMethod = IMAGE_COMPRESS_JPEG;
        pdev()->imageModule = &module_;
    }
    void TearDown() override {
        plat_ClearFaults();
        tempFile_closeAndDelete(&module_.jpegFile);
        if (pdev_) pdev_->imageModule = nullptr;
        WriterTest::TearDown();
    }
    int Attempt(Image& im) {
        if (!im.palette.empty()) im.header.palette = (BYTE*)&im.palette[0];
        return CmpAndMakeImageData(pdev(), &im.header, &im.block, (const BYTE*)im.pixels.data());
    }
    // The JPEG data of an attempt that wrote its image.
    std::string JpegOf(Image& im) {
        EXPECT_EQ(Attempt(im), 1);
        EXPECT_EQ(im.header.sendState, 4);
        xl::Stream s = TakeOps();
        const xl::Op* read = s.find("ReadImage");
        return read ? read->data : std::string();
    }
    // The image drawn as the image drawing does: the JPEG attempt, and when
    // it did not write the image, the ordinary way (uncompressed 24-bit
    // pixels, red first); then EndImage.
    void Draw(Image& im) {
        ASSERT_EQ(Attempt(im), 1);
        if (im.header.sendState != 4) {
            std::string rgb = Swapped(im.pixels);
            ASSERT_EQ(xl_setcursor(pdev(), im.block.destX, im.block.destY), 0);
            ASSERT_EQ(xl_setcolorspace_simple(pdev(), im.block.colorSpace), 0);
            ASSERT_EQ(xl_beginimage(pdev(), 0, 2, im.header.sendWidth, im.header.sendHeight,
                                    (WORD)im.header.destWidth, (WORD)im.header.destHeight),
                      0);
            ASSERT_EQ(MakeImageData(pdev(), 3u * im.header.sendWidth, im.header.sendHeight, &im.block,
                                    (const BYTE*)rgb.data()),
                      1);
        }
        ASSERT_EQ(xl_endimage(pdev()), 0);
    }

    ImageModule module_ = {};
};

TEST_F(ImageCompTest, AJpegImageIsWrittenWithItsOperatorsAndDecodes) {
    const int w = 200, h = 150;
    Image im = MakeImage(4, w, h, Photo(w, h));
    ASSERT_EQ(Attempt(im), 1);
    EXPECT_EQ(im.header.format, 5);
    EXPECT_EQ(im.header.sendState, 4);
    xl::Stream s = TakeOps();
    ASSERT_EQ(s.names(), rendertest::Names({"SetCursor", "SetColorSpace", "BeginImage", "ReadImage"}));
    EXPECT_EQ(s.ops[0].get("Point").x(), 100);
    EXPECT_EQ(s.ops[0].get("Point").y(), 200);
    EXPECT_EQ(s.ops[1].get("ColorSpace").num(), XL_COLORSPACE_RGB);
    const xl::Op& begin = s.ops[2];
    EXPECT_EQ(begin.get("ColorMapping").num(), 0);
    EXPECT_EQ(begin.get("ColorDepth").num(), 2);
    EXPECT_EQ(begin.get("SourceWidth").num(), w);
    EXPECT_EQ(begin.get("SourceHeight").num(), h);
    EXPECT_EQ(begin.get("DestinationSize").str(), "uint16_xy(400, 300)");
    const xl::Op& read = s.ops[3];
    EXPECT_EQ(read.get("StartLine").num(), 0);
    EXPECT_EQ(read.get("BlockHeight").num(), h);
    EXPECT_EQ(read.get("CompressMode").num(), XLIMAGE_MODE_JPEG);
    EXPECT_EQ(read.get("PadBytesMultiple").num(), 3);
    EXPECT_LT(read.data.size(), im.pixels.size());
    EXPECT_EQ((size_t)im.block.codedSize, read.data.size());

    Jpeg j = DecodeJpeg(read.data);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(j.width, w);
    EXPECT_EQ(j.height, h);
    EXPECT_EQ(j.components, 3);
    EXPECT_FALSE(j.progressive) << "baseline";
    EXPECT_EQ(j.firstQuant, 5) << "quality 83 scales the DC step 16 to 5";
    EXPECT_GT(Psnr(j.pixels, Swapped(im.pixels)), 32.0);
}

// Red stays red: the pixels held blue, green, red reach the coder as red,
// green, blue.
TEST_F(ImageCompTest, EveryChannelKeepsItsPlace) {
    struct Case {
        const char* what;
        BYTE r, g, b;
    };
    const Case cases[] = {
        {"red", 255, 0, 0}, {"green", 0, 255, 0}, {"blue", 0, 0, 255}, {"orange", 250, 140, 20},
    };
    for (const Case& c : cases) {
        Image im = MakeImage(4, 64, 64, Flat(64, 64, c.b, c.g, c.r));
        Jpeg j = DecodeJpeg(JpegOf(im));
        ASSERT_TRUE(j.ok) << c.what;
        ASSERT_EQ(j.components, 3);
        const BYTE* p = (const BYTE*)&j.pixels[(32 * 64 + 32) * 3];
        EXPECT_NEAR(p[0], c.r, 6) << c.what;
        EXPECT_NEAR(p[1], c.g, 6) << c.what;
        EXPECT_NEAR(p[2], c.b, 6) << c.what;
    }
}

// Grey images are coded with one component; a grey palette image's indices
// are turned into their levels (an index beyond the palette reads as 0, as
// the device pads its palette with zeros) and sent with direct mapping.
TEST_F(ImageCompTest, GreyAndGreyPaletteImages) {
    const int w = 128, h = 64;
    std::string grey, indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grey += (char)(x * 2);
            indices += (char)((x / 16) % 8);
        }
    Image g = MakeImage(3, w, h, grey);
    Jpeg jg = DecodeJpeg(JpegOf(g));
    ASSERT_TRUE(jg.ok);
    EXPECT_EQ(jg.components, 1);
    EXPECT_GT(Psnr(jg.pixels, grey), 35.0);

    Image p = MakeImage(10, w, h, indices, xl::Bytes({50, 100, 150, 200}));
    xl_initcgs(pdev()); // so that the colour space is written again
    ASSERT_EQ(Attempt(p), 1);
    EXPECT_EQ(p.header.sendState, 4);
    EXPECT_EQ(p.block.colorMapping, 0) << "direct";
    xl::Stream s = TakeOps();
    ASSERT_NE(s.find("BeginImage"), nullptr);
    ASSERT_NE(s.find("SetColorSpace"), nullptr);
    EXPECT_EQ(s.find("BeginImage")->get("ColorMapping").num(), 0);
    EXPECT_EQ(s.find("SetColorSpace")->get("ColorSpace").num(), XL_COLORSPACE_GRAY);
    EXPECT_FALSE(s.find("SetColorSpace")->has("PaletteData"));
    Jpeg jp = DecodeJpeg(s.find("ReadImage")->data);
    ASSERT_TRUE(jp.ok);
    ASSERT_EQ(jp.components, 1);
    const int levels[] = {50, 100, 150, 200, 0, 0, 0, 0};
    for (int column = 0; column < 8; ++column)
        EXPECT_NEAR((BYTE)jp.pixels[32 * w + column * 16 + 8], levels[column], 6) << "column " << column;
}

// Images JPEG does not suit, or whose JPEG data are not smaller, are left
// unwritten to the ordinary way.
TEST_F(ImageCompTest, WhatJpegDoesNotSuitIsLeftToTheOrdinaryWay) {
    struct Case {
        const char* what;
        Image image;
        bool jpeg;
    };
    std::mt19937 random(9);
    // Noise two rows high: what JPEG saves is less than its tables cost.
    std::string noise(200 * 2 * 3, '\0');
    for (char& c : noise) c = (char)random();
    std::vector<Case> cases;
    cases.push_back({"an 8-bit grey palette image of 1,023 bytes", MakeImage(10, 31, 33, std::string(1023, 0), "\x80"),
                     false});
    cases.push_back({"one of 1,024 bytes", MakeImage(10, 32, 32, std::string(1024, 0), "\x80"), true});
    cases.push_back({"a 24-bit image whose JPEG data are larger than its pixels", MakeImage(4, 200, 2, noise), false});
    cases.push_back({"a palette image", MakeImage(11, 64, 64, std::string(4096, 0), "\0\0\0"), false});
    Image fourBit = MakeImage(10, 128, 64, std::string(4096, 0x11), "\x10\x20");
    fourBit.header.bitsPerPixel = 4;
    cases.push_back({"a grey palette image of four bits a pixel", fourBit, false});
    Image noSurface = MakeImage(4, 64, 64, Photo(64, 64));
    noSurface.header.sourceKind = 1;
    cases.push_back({"an image without a source surface", noSurface, false});
    for (Case& c : cases) {
        BYTE format = c.image.header.format, mapping = c.image.block.colorMapping;
        EXPECT_EQ(Attempt(c.image), 1) << c.what;
        std::string written = Take();
        EXPECT_EQ(!written.empty(), c.jpeg) << c.what;
        EXPECT_EQ(c.image.header.sendState, c.jpeg ? 4 : 1) << c.what;
        if (!c.jpeg) {
            EXPECT_EQ(c.image.header.format, format) << c.what;
            EXPECT_EQ(c.image.block.colorMapping, mapping) << c.what;
        }
    }

    pdev()->imageModule = nullptr;
    Image im = MakeImage(4, 64, 64, Photo(64, 64));
    EXPECT_EQ(Attempt(im), 1);
    EXPECT_EQ(im.header.sendState, 1) << "no image module";
    EXPECT_EQ(Take(), "");
}

// Each failure leaves the image unwritten, answers 1 and keeps the module
// usable: an error inside the library (a width beyond its limit), a write
// to the temporary file that fails, a short read-back, a file that cannot
// be made, no memory for the work buffer. The next image is coded again.
TEST_F(ImageCompTest, FailuresLeaveTheImageToTheOrdinaryWay) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        Image image;
    };
    const Image photo = MakeImage(4, 64, 64, Photo(64, 64));
    Image tooWide = MakeImage(3, 65501, 1, std::string(65501, 'x'));
    tooWide.header.destWidth = 65501;
    std::vector<Case> cases = {
        {"the library's limit of 65,500 pixels", [] {}, tooWide},
        {"a write of the temporary file fails", [] { plat_SetWriteFault(PLAT_WRITE_FILE, 0, 100); }, photo},
        {"the read-back comes short", [] { plat_InjectFailure("ReadFile", ERROR_READ_FAULT, 1); }, photo},
        {"no temporary file", [this] {
             tempFile_closeAndDelete(&module_.jpegFile);
             plat_InjectFailure("CreateFileW", ERROR_ACCESS_DENIED, -1);
         }, photo},
        {"no work buffer", [] { plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1); }, photo},
    };
    for (Case& c : cases) {
        c.fault();
        EXPECT_EQ(Attempt(c.image), 1) << c.what;
        plat_ClearFaults();
        EXPECT_EQ(c.image.header.sendState, 1) << c.what;
        EXPECT_EQ(c.image.header.format, c.image.header.format == 3 ? 3 : 4) << c.what;
        EXPECT_EQ(Take(), "") << c.what << ": nothing written";

        Image next = photo;
        EXPECT_EQ(Attempt(next), 1) << c.what;
        EXPECT_EQ(next.header.sendState, 4) << c.what << ": the next image is coded";
        Jpeg j = DecodeJpeg(TakeOps().find("ReadImage")->data);
        EXPECT_TRUE(j.ok && Psnr(j.pixels, Swapped(photo.pixels)) > 30) << c.what;
    }
}

TEST_F(ImageCompTest, RefusalsAndAFailedStreamWrite) {
    Image im = MakeImage(4, 64, 64, Photo(64, 64));
    EXPECT_EQ(CmpAndMakeImageData(nullptr, &im.header, &im.block, (const BYTE*)im.pixels.data()), 0);
    EXPECT_EQ(CmpAndMakeImageData(pdev(), nullptr, &im.block, (const BYTE*)im.pixels.data()), 0);
    EXPECT_EQ(CmpAndMakeImageData(pdev(), &im.header, &im.block, nullptr), 0);
    Image shortData = im;
    shortData.header.dataSize -= 1;
    EXPECT_EQ(Attempt(shortData), 0) << "a data size short of the dimensions";
    Image noTarget = im;
    noTarget.header.destWidth = 0;
    EXPECT_EQ(Attempt(noTarget), 0) << "an empty target";
    Image wideTarget = im;
    wideTarget.header.destHeight = 70000;
    EXPECT_EQ(Attempt(wideTarget), 0) << "a target beyond 16 bits";
    EXPECT_EQ(Take(), "");

    int method = -5;
    EXPECT_EQ(ImageComp_GetCompressMethod(nullptr, (const BYTE*)"", &method), -1);
    ImageCompRequest request = {};
    EXPECT_EQ(ImageComp_CompressByJPEG(&request, (const BYTE*)im.pixels.data()), -1) << "no file";
    request.file = &module_.jpegFile;
    request.format = 4;
    request.width = request.height = 64;
    request.size = 64 * 64 * 3 - 1;
    EXPECT_EQ(ImageComp_CompressByJPEG(&request, (const BYTE*)im.pixels.data()), -1) << "a size short of the pixels";

    Image big = MakeImage(4, 400, 400, Photo(400, 400));
    plat_InjectFailure("WritePrinter", ERROR_DISK_FULL, -1);
    EXPECT_EQ(Attempt(big), 0) << "the stream cannot be written";
}

// What reaches the paper: a red-and-blue image coded as JPEG, and the same
// image drawn the ordinary way uncompressed after its read-back came short
// and after the library failed, show the same greys, red lighter than blue. 600 units an inch drawn at
// 100 dots per inch.
TEST_F(ImageCompTest, JpegAndItsFallbackDrawTheImageAlike) {
    const int w = 120, h = 80;
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels += x < w / 2 ? std::string{0, 0, (char)255} : std::string{(char)255, 0, 0};
    const char header[] = ") HP-PCL XL;2;1;jpeg\n";
    ASSERT_EQ(xlputbulkdata(pdev(), sizeof header - 1, header), 0);
    ASSERT_EQ(xl_beginsession(pdev(), 600, 600, 0, 3), 0);
    ASSERT_EQ(xl_opendatasource(pdev(), 0, 0), 0);
    ASSERT_EQ(xl_beginpage(pdev(), 0, 1, 2, 0, 0, 0, "", XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT), 0);
    xl_initcgs(pdev());
    Image jpeg = MakeImage(4, w, h, pixels);
    jpeg.header.destWidth = jpeg.header.destHeight = 1200; // 200 pixels square
    jpeg.block.destX = 600;
    jpeg.block.destY = 600;
    Image fallback = jpeg, libraryError = jpeg;
    fallback.block.destY = 2400;
    libraryError.block.destY = 4200;
    Draw(jpeg);
    plat_InjectFailure("ReadFile", ERROR_READ_FAULT, 1);
    Draw(fallback);
    plat_ClearFaults();
    plat_SetWriteFault(PLAT_WRITE_FILE, 0, 100); // the library's file write error
    Draw(libraryError);
    plat_ClearFaults();
    ASSERT_EQ(xl_endpage(pdev(), 1), 0);
    ASSERT_EQ(xl_closedatasource(pdev()), 0);
    ASSERT_EQ(xl_endsession(pdev()), 0);
    std::string job = Take();
    xl::Stream s = xl::DecodeStream(job);
    ASSERT_TRUE(s.ok) << s.error;
    std::vector<int> modes;
    for (const xl::Op* op : s.findAll("ReadImage")) modes.push_back((int)op->get("CompressMode").num());
    EXPECT_EQ(modes, (std::vector<int>{XLIMAGE_MODE_JPEG, XLIMAGE_MODE_NONE, XLIMAGE_MODE_NONE}));
    EXPECT_EQ(s.count("EndImage"), 3u);

    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    mrltest::pxl::Result r = rendertest::ExpectRenders(job, 1, 100);
    ASSERT_EQ(r.drawn.size(), 1u);
    const mrltest::pxl::Page& page = r.drawn[0];
    // The images' halves: x 100-200 red, 200-300 blue; y 100-300, 400-600 and 700-900.
    int jpegRed = page.At(150, 200), jpegBlue = page.At(250, 200);
    int rawRed = page.At(150, 500), rawBlue = page.At(250, 500);
    EXPECT_NEAR(jpegRed, rawRed, 6);
    EXPECT_NEAR(jpegBlue, rawBlue, 6);
    EXPECT_EQ(page.At(150, 800), rawRed);
    EXPECT_EQ(page.At(250, 800), rawBlue);
    EXPECT_GT(rawRed, rawBlue + 20) << "red draws lighter than blue";
    EXPECT_LT(rawRed, 250);
    EXPECT_EQ(page.At(150, 350), 255) << "white between the images";
}

} // namespace
