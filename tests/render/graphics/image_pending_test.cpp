// The job's pending images: the list made with its flush and freed with every
// image it holds, and the flush converting the batch and emptying the list,
// also when the conversion fails.
#include "colorconv.h"
#include "ddm_ids.h"
#include "image_pending.h"
#include "imagecomp.h"
#include "imagelink.h"
#include "mrltest_printers.h"
#include "render_fixture.h"

#include <cstring>
#include <vector>

using namespace mrltest;

namespace {

class ImagePendingTest : public rendertest::PdevTest {
protected:
    void TearDown() override {
        if (pdev_) {
            Image_DisposeImageModule(&module_, &pdev_->pendingImages);
            ColorConv_DisposeParam(&pdev_->colorConv);
        }
        PdevTest::TearDown();
    }
    // The colour model's PDEV with its list; a preset conversion when asked.
    PDEV* Pdev(bool preset) {
        pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
        if (!pdev_) return nullptr;
        SetItem(pdev_, DDM_COLORMODE, 2);
        SetItem(pdev_, DDM_COLORMATCHING, 2);
        SetItem(pdev_, DDM_COLORENGINE_USE, 0);
        SetItem(pdev_, 286, preset ? 1 : 0); // colour correction: preset
        SetItem(pdev_, 287, 2);
        SetItem(pdev_, 288, 1);
        EXPECT_EQ(ColorConv_CreateParam(&pdev_->colorConv, &pdev_->jobDevmode, nullptr, pdev_->printer), 0);
        EXPECT_EQ(Image_InitImageModule(&module_, &pdev_->pendingImages, &pdev_->jobDevmode, nullptr), 0);
        return pdev_;
    }
    // A held-back 24-bit image whose block holds `bytes` bytes, its
    // conversions chosen first as the image drawing does.
    void Hold(WORD w, WORD h, size_t bytes) {
        if (pdev_->colorConv) {
            ASSERT_EQ(ColorConv_CheckConditionImage(pdev_->colorConv, pdev_->pendingImages, &pdev_->jobDevmode, pdev_,
                                                    w, h, 24, 2, 0xCC, 1),
                      0);
        }
        ImagelinkElement* e = nullptr;
        ASSERT_EQ(Imagelink_AllocElement(pdev_->pendingImages, &e), IMAGELINK_OK);
        ImageHeader header = {};
        header.sendWidth = w;
        header.sendHeight = h;
        header.format = 4;
        header.bitsPerPixel = 8;
        ASSERT_EQ(Imagelink_SetImageHeader(e, &header), IMAGELINK_OK);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(Imagelink_SetImageData(e, block), IMAGELINK_OK);
    }

    PDEV* pdev_ = nullptr;
    void* module_ = nullptr;
};

TEST_F(ImagePendingTest, TheListIsMadeEmptyWithItsFlushAndFreedWithItsImages) {
    DWORD blocks = plat_GetGlobalBlockCount();
    void* module = (void*)(DWORD_PTR)kPoison;
    Imagelink* list = (Imagelink*)(DWORD_PTR)kPoison;
    ASSERT_EQ(Image_InitImageModule(&module, &list, nullptr, nullptr), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(static_cast<ImageModule*>(module)->CompressMethod, IMAGE_COMPRESS_LOSSLESS) << "no settings to read";
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->flush, &Image_OutputZafImage);
    for (int i = 0; i < 3; ++i) {
        ImagelinkElement* e = nullptr;
        ASSERT_EQ(Imagelink_AllocElement(list, &e), IMAGELINK_OK);
        ASSERT_EQ(Imagelink_SetImageData(e, GlobalAlloc(GMEM_MOVEABLE, 30)), IMAGELINK_OK);
    }
    EXPECT_EQ(Image_DisposeImageModule(&module, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the list and every image with its data";
    EXPECT_EQ(Image_DisposeImageModule(&module, &list), 0) << "empty slots";
    EXPECT_EQ(Image_DisposeImageModule(nullptr, nullptr), 0);

    EXPECT_EQ(Image_InitImageModule(nullptr, &list, nullptr, nullptr), -1);
    EXPECT_EQ(Image_InitImageModule(&module, nullptr, nullptr, nullptr), -1);
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Image_InitImageModule(&module, &list, nullptr, nullptr), -2);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
}

TEST_F(ImagePendingTest, TheFlushConvertsAndEmptiesTheList) {
    PDEV* p = Pdev(true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Image_OutputZafImage(p, 1), 0) << "an empty list";
    DWORD blocks = plat_GetGlobalBlockCount();
    Hold(4, 2, 24);
    Hold(3, 3, 27);
    // The PDEV has no stream: the converted images cannot be drawn, and the
    // flush fails, emptying the list all the same.
    EXPECT_EQ(Image_OutputZafImage(p, 1), -1);
    EXPECT_EQ(p->pendingImages->count, 0);
    EXPECT_EQ(p->pendingImages->first, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the images leave with their data";

    // A conversion that fails drops the images all the same.
    Hold(4, 2, 24);
    Hold(4, 4, 24); // a block too small for its size
    EXPECT_EQ(Image_OutputZafImage(p, 1), -1);
    EXPECT_EQ(p->pendingImages->count, 0);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);

    Hold(1, 1, 3);
    ColorConv_DisposeParam(&p->colorConv);
    EXPECT_EQ(Image_OutputZafImage(p, 1), -1) << "images with no conversion record";
    EXPECT_EQ(p->pendingImages->count, 0);

    Image_DisposeImageModule(&module_, &p->pendingImages);
    EXPECT_EQ(Image_OutputZafImage(p, 1), 0) << "no list";
    EXPECT_EQ(Image_OutputZafImage(nullptr, 1), -1);
}

} // namespace

namespace {

// The job's compression method from its setting: none, JPEG, or lossless
// for every other value.
TEST_F(ImagePendingTest, TheModuleTakesItsCompressionMethodFromTheSettings) {
    pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev_, nullptr);
    const struct {
        int setting;
        BYTE method;
    } cases[] = {{0, IMAGE_COMPRESS_NONE}, {1, IMAGE_COMPRESS_LOSSLESS}, {2, IMAGE_COMPRESS_JPEG},
                 {3, IMAGE_COMPRESS_LOSSLESS}};
    for (const auto& c : cases) {
        SetItem(pdev_, DDM_IMAGE_COMPRESSION, c.setting);
        ASSERT_EQ(Image_InitImageModule(&module_, &pdev_->pendingImages, &pdev_->jobDevmode, nullptr), 0);
        ASSERT_NE(module_, nullptr);
        EXPECT_EQ(static_cast<ImageModule*>(module_)->CompressMethod, c.method) << "DDM 330 " << c.setting;
        EXPECT_EQ(Image_DisposeImageModule(&module_, &pdev_->pendingImages), 0);
        EXPECT_EQ(module_, nullptr);
    }
}

} // namespace
