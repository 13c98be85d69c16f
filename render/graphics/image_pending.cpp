// The pending images and the image module: the job's list and module, an
// image handed to the list, the flush, and the writer of one image.
#include "image_pending.h"

#include "colorconv.h"
#include "ddm_core.h"
#include "ddm_ids.h"
#include "graph_clip.h"
#include "image_data.h"
#include "imagecomp.h"
#include "imagelink.h"
#include "imgrot.h"
#include "pdev.h"
#include "xl_image.h"
#include "xl_paint.h"
#include "xl_page.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cstring>

namespace {

// Images with both sides above this many pixels are turned on a turned page.
constexpr WORD kRotateAbove = 64;

// DDM 330, the job's image compression, as CompressMethod.
BYTE CompressMethodOf(TRVDEVMODE* dm) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    // Stays 1 when there is no devmode or the lookup fails, so a job whose setting cannot be read
    // is still coded without loss.
    LONG v = 1; // not readable: lossless, as for any value but 0 and 2
    // Only the low 16 bits of the value count, read as signed: 0x10002 becomes 2 and selects JPEG.
    if (dm && CoreDDM_GetValue(DDM_IMAGE_COMPRESSION, dm, nullptr, &type, &size, &value) == CORE_DDM_OK)
        v = (LONG)(SHORT)(WORD)value;
    return (BYTE)(v == 0 ? IMAGE_COMPRESS_NONE : v == 2 ? IMAGE_COMPRESS_JPEG : IMAGE_COMPRESS_LOSSLESS);
}

// Without a module the answer is "none", so _Image_WriteImage then neither tries JPEG nor codes
// the rows.
BYTE JobCompressMethod(PDEV* pdev) {
    const auto* module = static_cast<const ImageModule*>(pdev->imageModule);
    return module ? module->CompressMethod : (BYTE)IMAGE_COMPRESS_NONE;
}

// 24-bit pixels share the code of 8-bit ones, because the depth is that of one component, not of
// the whole pixel.
BYTE DepthCode(BYTE bits) { return bits == 1 ? 0 : bits == 4 ? 1 : 2; }

// SetColorSpace with the header's palette reordered to red, green, blue (RGB)
// and padded with zeros to all 2^bits entries the image's indices can take.
bool SendPalette(PDEV* pdev, const ImageHeader* header, const ImageOutput* out) {
    // Called for indexed images only, so bits is 1, 4 or 8; a larger depth would overrun `padded`.
    // Four bits in RGB give 16 entries, 48 bytes.
    DWORD entries = 1u << out->bits;
    DWORD per = out->colorSpace == XL_COLORSPACE_RGB ? 3 : 1;
    BYTE padded[256 * 3] = {};
    DWORD given = header->paletteEntries > 0 ? (DWORD)header->paletteEntries : 0;
    if (given > entries) given = entries; // indices cannot reach beyond 2^bits
    // The entry count is not trusted beyond the palette's own bytes: 16 RGB entries claimed with
    // paletteSize 10 leave 10 / 3 = 3, and the other 13 go out as zeros.
    if (given * per > header->paletteSize) given = header->paletteSize / per;
    if (!header->palette) given = 0;
    for (DWORD i = 0; i < given; ++i) {
        const BYTE* e = header->palette + i * per;
        if (per == 3) {
            padded[3 * i] = e[2];
            padded[3 * i + 1] = e[1];
            padded[3 * i + 2] = e[0];
        } else {
            padded[i] = e[0];
        }
    }
    // The size sent is that of the full table, not of the entries given.
    return xl_setcolorspace_palette(pdev, out->colorSpace, 2, (int)(entries * per), padded) == XL_OK;
}

// SetCursor, SetColorSpace, BeginImage, the data and EndImage.
bool WritePlain(PDEV* pdev, const ImageHeader* header, const ImageOutput* out, XLImageBlock* block, BYTE* data) {
    if (xl_setcursor(pdev, block->destX, block->destY) != XL_OK) return false;
    if (out->colorMapping == 1) {
        if (!SendPalette(pdev, header, out)) return false;
    } else {
        // Direct colour: the pixels are exchanged in the caller's buffer, so a second pass over
        // the same data would turn them back to blue, green, red.
        if (xl_setcolorspace_simple(pdev, out->colorSpace) != XL_OK) return false;
        if (out->colorSpace == XL_COLORSPACE_RGB && out->bits == 24)
            BGRtoRGB(data, header->sendWidth, header->sendHeight);
    }
    if (xl_beginimage(pdev, out->colorMapping, DepthCode(out->bits), header->sendWidth, header->sendHeight,
                      (WORD)header->destWidth, (WORD)header->destHeight) != XL_OK)
        return false;
    // Partial bytes round up: 10 pixels of one bit take (10 + 7) / 8 = 2 bytes. This is the
    // unpadded length; MakeImageData adds the pad to four bytes itself.
    DWORD rowBytes = ((DWORD)out->bits * header->sendWidth + 7) / 8;
    if (!MakeImageData(pdev, rowBytes, header->sendHeight, block, data)) return false;
    return xl_endimage(pdev) == XL_OK;
}

// The clip information of a held-back image; false when it cannot be made.
bool MakeClipInfo(CLIPOBJ* pco, const RECTL* target, ImageClipInfo* info) {
    *info = {};
    info->target = *target;
    if (!pco) return true; // no clip object: drawn unclipped, as a trivial clip
    // Copies the structure, not the pointer, since the image is drawn after the engine's call has
    // returned and its clip object may be gone.
    info->clip = *pco;
    // These two need no path: the copied fields already hold the bounding rectangle.
    if (pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) return true;
    if (pco->iDComplexity != DC_COMPLEX) return false;
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
    if (!ppo) return false;
    void* copy = nullptr;
    DWORD bytes = 0, subPaths = 0;
    int made = Graph_GetPathData(ppo, &copy, &bytes, &subPaths);
    // The path belongs to the driver once fetched, so it is deleted before the result is looked
    // at, on success and failure alike.
    EngDeletePath(ppo);
    if (made != GRAPH_PATHDATA_MADE || !copy) return false;
    // From here the copy belongs to `info`, and the caller must free it unless an element takes it
    // over.
    info->path = copy;
    info->pathBytes = bytes;
    info->subPaths = subPaths;
    return true;
}

} // namespace

// Both slots are cleared first and *module is filled only at the very end, so a failed call leaves
// both of them null.
int Image_InitImageModule(void** module, Imagelink** list, TRVDEVMODE* dm, HMODULE resource) {
    if (!module || !list) return -1;
    *module = nullptr;
    *list = nullptr;
    auto* m = static_cast<ImageModule*>(GlobalAlloc(GPTR, sizeof(ImageModule)));
    if (!m) return -2;
    if (tempFile_init(&m->jpegFile, 0, resource) != 0) {
        GlobalFree(m);
        return -1;
    }
    m->CompressMethod = CompressMethodOf(dm);
    if (Imagelink_AllocImagelink(list) != IMAGELINK_OK || !*list) {
        *list = nullptr;
        GlobalFree(m);
        return -2;
    }
    (*list)->flush = Image_OutputZafImage;
    *module = m;
    return 0;
}

// Each slot is tested on its own and emptied afterwards, so the call also suits a half-made pair
// or a second call.
int Image_DisposeImageModule(void** module, Imagelink** list) {
    if (list && *list) Imagelink_FreeImagelink(list);
    if (list) *list = nullptr;
    if (module && *module) {
        auto* m = static_cast<ImageModule*>(*module);
        tempFile_closeAndDelete(&m->jpegFile); // 0 when no file was made
        GlobalFree(m);
    }
    if (module) *module = nullptr;
    return 0;
}

// Everything that can fail with a result comes before the block is touched, so on failure the
// caller still holds it, locked, and can draw or free it.
int _Image_SaveDataToImagelink(Imagelink* list, CLIPOBJ* pco, const RECTL* target, const ImageHeader* header,
                               BYTE** data, HGLOBAL* block) {
    if (!list || !target || !header || !block || !*block) return IMAGE_SAVE_FAILED;
    ImageClipInfo info;
    if (!MakeClipInfo(pco, target, &info)) return IMAGE_SAVE_FAILED;
    ImagelinkElement* element = nullptr;
    if (Imagelink_AllocElement(list, &element) != IMAGELINK_OK || !element) {
        if (info.path) GlobalFree(info.path);
        return IMAGE_SAVE_NO_ELEMENT;
    }
    if (Imagelink_SetClipInfo(element, &info) != IMAGELINK_OK ||
        Imagelink_SetImageHeader(element, header) != IMAGELINK_OK) {
        if (info.path) GlobalFree(info.path);
        // The path has just been freed; clearing the pointer keeps the element from holding it
        // when it is released. FALSE suits an element that has no pixel data yet.
        element->clip.path = nullptr;
        Imagelink_FreeElement(list, element, FALSE);
        return IMAGE_SAVE_FAILED;
    }
    // The block is movable, so the caller's pixel pointer means nothing once the lock is gone; it
    // is cleared below together with the handle.
    GlobalUnlock(*block);
    Imagelink_SetImageData(element, *block);
    *block = nullptr;
    if (data) *data = nullptr;
    return IMAGE_SAVE_OK;
}

BOOL _Image_DrawImageFromImagelink(PDEV* pdev) {
    Imagelink* list = pdev ? pdev->pendingImages : nullptr;
    if (!list) return TRUE;
    ImagelinkElement* element = nullptr;
    // Takes the oldest element each time; the loop advances only because the element is freed at
    // its end.
    while (Imagelink_GetTipElementAddr(list, FALSE, &element) == IMAGELINK_OK && element) {
        ImageClipInfo* clip = nullptr;
        ImageHeader* header = nullptr;
        BYTE* pixels = nullptr;
        if (Imagelink_GetClipInfo(element, &clip) != IMAGELINK_OK ||
            Imagelink_GetImageHeader(element, &header) != IMAGELINK_OK ||
            Imagelink_GetImageData(element, &pixels) != IMAGELINK_OK || !pixels)
            return FALSE;
        // Set for every image, so that a ROP left by other drawing does not apply to it.
        if (xl_setrop(pdev, 0xCC) != XL_OK) return FALSE;
        RECTL bounds;
        // A mirrored target has its edges exchanged, and the clip needs them ordered: left 500,
        // right 100 gives bounds 100 to 500.
        bounds.left = clip->target.left < clip->target.right ? clip->target.left : clip->target.right;
        bounds.right = clip->target.left < clip->target.right ? clip->target.right : clip->target.left;
        bounds.top = clip->target.top < clip->target.bottom ? clip->target.top : clip->target.bottom;
        bounds.bottom = clip->target.top < clip->target.bottom ? clip->target.bottom : clip->target.top;
        // The path goes in separately because the saved clip is a bare copy of the fields, which
        // the engine cannot enumerate.
        if (!Graph_bDoClipObjWithPath(pdev, &clip->clip, &bounds, clip->path, clip->pathBytes, clip->subPaths))
            return FALSE;
        // The last two fields let the JPEG attempt run when the job's method is JPEG, but keep the
        // lossless coders off.
        const ImageOutput out = {XL_COLORSPACE_RGB, 0, 24, TRUE, FALSE}; // pending images go uncompressed
        if (!_Image_WriteImage(pdev, header, &out, pixels)) return FALSE;
        Imagelink_FreeElement(list, element, TRUE);
    }
    return TRUE;
}

int Image_OutputZafImage(PDEV* pdev, int engineAllowed) {
    if (!pdev) return -1;
    Imagelink* list = pdev->pendingImages;
    ImagelinkElement* first = nullptr;
    if (!list || Imagelink_GetTipElementAddr(list, FALSE, &first) != IMAGELINK_OK || !first) return 0;
    // Nothing is drawn when the conversion fails.
    bool ok = ColorConv_ConvertZafImage(pdev->colorConv, list, engineAllowed) == 0 &&
              _Image_DrawImageFromImagelink(pdev);
    // After a full success the list is already empty; after a failure this drops the remaining
    // images, so a later flush does not meet them again.
    Imagelink_FreeAllElements(list);
    return ok ? 0 : -1;
}

// Changes its arguments: a quarter turn exchanges the header's send and destination sizes, and the
// pixels may be reordered, so neither can be reused as they were.
BOOL _Image_WriteImage(PDEV* pdev, ImageHeader* header, const ImageOutput* out, BYTE* data) {
    if (!pdev || !header || !out || !data || header->sendWidth == 0 || header->sendHeight == 0) return FALSE;
    // BeginImage carries the destination size in 16 bits: a larger one is
    // refused rather than wrapped.
    if (header->destWidth <= 0 || header->destHeight <= 0 || header->destWidth > 0xFFFF ||
        header->destHeight > 0xFFFF)
        return FALSE;
    XLImageBlock block = {};
    LONG left = (LONG)header->destX, top = (LONG)header->destY;
    block.destX = left;
    block.destY = top;
    block.colorMapping = out->colorMapping;
    block.colorSpace = out->colorSpace;
    block.colorDepth = DepthCode(out->bits);
    BYTE method = JobCompressMethod(pdev);
    block.compression = XLIMAGE_COMP_NONE;
    // Chosen by colour space, not depth, so an indexed image with an RGB palette is delta-row
    // coded too. With the JPEG method the value stays NONE, and an image that falls back to the
    // plain way goes raw.
    if (method == IMAGE_COMPRESS_LOSSLESS && out->coded)
        block.compression = out->colorSpace == XL_COLORSPACE_GRAY ? XLIMAGE_COMP_RLE : XLIMAGE_COMP_DELTAROW;

    bool turned = false;
    // Both sides must exceed 64: 64 x 200 is not turned. Below 8 bits a pixel is not a whole
    // number of bytes, and the row length below would come out wrong.
    if (pdev->pageCtrl.imageRotation && pdev->imageRotation && header->sendWidth > kRotateAbove &&
        header->sendHeight > kRotateAbove && out->bits >= 8) {
        BYTE* turnedData = nullptr;
        DWORD rowBytes = (DWORD)header->sendWidth * (out->bits / 8);
        // When the turn fails the image is simply drawn unturned; the page rotation is written
        // only once the turned pixels exist.
        if (imgrot_ImageRotation(pdev->imageRotation, header->sendWidth, header->sendHeight, rowBytes, out->bits, data,
                                 1, &turnedData) == IMGROT_OK &&
            turnedData) {
            if (xl_setpagerotation(pdev, 90) != XL_OK) return FALSE;
            turned = true;
            data = turnedData;
            WORD w = header->sendWidth;
            header->sendWidth = header->sendHeight;
            header->sendHeight = w;
            LONG dw = header->destWidth;
            // On the turned page a point (x, y) lies at (-y, x). An image at left 100, top 200,
            // 300 wide and 50 high covers y 200 to 250, so its new corner is (-250, 100) and its
            // size 50 x 300.
            block.destX = -(top + header->destHeight);
            block.destY = left;
            header->destWidth = header->destHeight;
            header->destHeight = dw;
        }
    }

    bool ok = true, written = false;
    if (method == IMAGE_COMPRESS_JPEG && out->jpegAllowed) {
        ok = CmpAndMakeImageData(pdev, header, &block, data) == 1;
        // Only state 4 counts as written and needs EndImage here; a result of 1 with another state
        // goes on to WritePlain, while any other result ends the drawing as failed.
        if (ok && header->sendState == 4) {
            ok = xl_endimage(pdev) == XL_OK;
            written = true;
        }
    }
    // A JPEG attempt that did not write the image leaves it to the plain way.
    if (ok && !written) ok = WritePlain(pdev, header, out, &block, data);
    // The page's rotation is put back whatever happened after it was turned.
    if (turned && xl_setpagerotation(pdev, 270) != XL_OK) ok = false;
    return ok ? TRUE : FALSE;
}
