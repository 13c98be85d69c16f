// JPEG coding of plain source copies through libjpeg, into the image
// module's temporary file and back.
#include "imagecomp.h"

#include "image_data.h"
#include "imagelink.h"
#include "pdev.h"
#include "xl_image.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Smallest block worth a JPEG attempt.
constexpr DWORD kMinJpegBlock = 1024;
// JPEG settings of every image.
constexpr int kJpegQuality = 83;
// Bytes passed to the temporary file at a time.
constexpr size_t kOutputBuffer = 4096;
// The temporary file's positions stay below 2 GB.
constexpr ULONGLONG kMaxJpegInput = 0x7FFFFFFF;

// Format codes of ImageHeader.
constexpr BYTE kFormatGrey = 3;
constexpr BYTE kFormat24 = 4;
constexpr BYTE kFormatJpeg = 5;
constexpr BYTE kFormatGreyPalette = 10;
constexpr BYTE kSendWrittenAsJpeg = 4;
constexpr BYTE kSourceSurface = 2;
// PadBytesMultiple of the JPEG ReadImage.
constexpr BYTE kJpegPadMultiple = 3;

// The library's error manager, left by a jump: its error exit must not
// return, and the driver must never end the process.
struct JpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) { longjmp(((JpegError*)cinfo->err)->jump, 1); }
// The driver writes no log: messages and warnings go nowhere.
void JpegOutputMessage(j_common_ptr) {}

// The destination manager: the compressed data go through a 4,096-byte
// buffer to the temporary file, from offset 0.
struct JpegDestination {
    jpeg_destination_mgr pub;
    DWORD total;     // bytes written to the file
    tempFile* file;  // not owned
    DWORD offset;    // where the next write goes
    JOCTET* buffer;  // kOutputBuffer bytes of the library's per-image pool
};

// Writes the first `count` bytes of the buffer at the current offset;
// a failure is the library's file write error.
void WriteBuffer(j_compress_ptr cinfo, DWORD count) {
    auto* dest = (JpegDestination*)cinfo->dest;
    if (tempFile_seekSet(dest->file, dest->offset) != (int)dest->offset ||
        tempFile_write(dest->file, dest->buffer, count) != (int)count)
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->offset += count;
    dest->total += count;
}

void init_destination(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    dest->buffer = (JOCTET*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_IMAGE, kOutputBuffer);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBuffer;
    dest->total = 0;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    WriteBuffer(cinfo, (DWORD)kOutputBuffer);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputBuffer;
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    auto* dest = (JpegDestination*)cinfo->dest;
    DWORD rest = (DWORD)(kOutputBuffer - dest->pub.free_in_buffer);
    if (rest) WriteBuffer(cinfo, rest);
}

// Points the compressor at the temporary file, from its start (an overload
// of the library's own, which takes a stdio file).
void jpeg_stdio_dest(j_compress_ptr cinfo, tempFile* file) {
    if (!cinfo->dest)
        cinfo->dest = (jpeg_destination_mgr*)(*cinfo->mem->alloc_small)((j_common_ptr)cinfo, JPOOL_PERMANENT,
                                                                         sizeof(JpegDestination));
    auto* dest = (JpegDestination*)cinfo->dest;
    dest->pub.init_destination = init_destination;
    dest->pub.empty_output_buffer = empty_output_buffer;
    dest->pub.term_destination = term_destination;
    dest->file = file;
    dest->offset = 0;
    dest->total = 0;
    dest->buffer = nullptr;
}

bool _ImageComp_CheckCompressAdaptivity(const ImageCompRequest* r) {
    return r->sourceKind == kSourceSurface && r->size >= kMinJpegBlock;
}

bool _ImageComp_CheckJPEGAdaptivity(const ImageCompRequest* r) {
    return (r->format == kFormat24 || r->format == kFormatGrey || r->format == kFormatGreyPalette) &&
           r->bitsPerPixel == 8;
}

// Compresses the rows; false when the library reported an error. The jump
// lands in this frame, which holds nothing with a destructor.
bool CompressRows(jpeg_compress_struct* cinfo, JpegError* error, const ImageCompRequest* r, const BYTE* data) {
    if (setjmp(error->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, r->file);
    bool rgb = r->format == kFormat24;
    cinfo->image_width = r->width;
    cinfo->image_height = r->height;
    cinfo->input_components = rgb ? 3 : 1;
    cinfo->in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(cinfo);
    cinfo->optimize_coding = TRUE;
    cinfo->dct_method = JDCT_IFAST;
    jpeg_set_quality(cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    size_t stride = (size_t)r->width * (rgb ? 3 : 1);
    for (DWORD y = 0; y < r->height; ++y) {
        JSAMPROW row = (JSAMPROW)(data + y * stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// The pixels as the coder takes them: a grey palette image's indices turned
// into their grey levels (an index beyond the palette reads as 0, as on the
// device, whose palette is padded with zeros), 24-bit pixels reordered to
// red, green, blue.
void PrepareWork(BYTE* work, const ImageHeader* header, const BYTE* data, DWORD size) {
    if (header->format == kFormatGreyPalette) {
        DWORD entries = header->palette ? header->paletteSize : 0;
        for (DWORD i = 0; i < size; ++i) work[i] = data[i] < entries ? header->palette[data[i]] : 0;
        return;
    }
    memcpy(work, data, size);
    if (header->format == kFormat24) BGRtoRGB(work, header->sendWidth, header->sendHeight);
}

// Reads the JPEG data back from the start of the file; true when all came.
bool ReadBack(tempFile* file, BYTE* work, DWORD size) {
    return tempFile_seekSet(file, 0) == 0 && tempFile_read(file, work, size) == (int)size;
}

bool WriteJpegImage(PDEV* pdev, const ImageHeader* header, const XLImageBlock* block, BYTE mapping,
                    const BYTE* jpeg, DWORD size) {
    return xl_setcursor(pdev, block->destX, block->destY) == XL_OK &&
           xl_setcolorspace_simple(pdev, block->colorSpace) == XL_OK &&
           xl_beginimage(pdev, mapping, block->colorDepth, header->sendWidth, header->sendHeight,
                         (WORD)header->destWidth, (WORD)header->destHeight) == XL_OK &&
           xl_readimage_hdr(pdev, 0, header->sendHeight, XLIMAGE_MODE_JPEG, kJpegPadMultiple, size) == XL_OK &&
           xl_readimage_data(pdev, size, jpeg) == XL_OK;
}

} // namespace

int ImageComp_GetCompressMethod(const ImageCompRequest* request, const BYTE* data, int* method) {
    if (!request || !data || !method) return -1;
    *method = _ImageComp_CheckCompressAdaptivity(request) && _ImageComp_CheckJPEGAdaptivity(request)
                  ? IMAGECOMP_METHOD_JPEG
                  : IMAGECOMP_METHOD_NONE;
    return 0;
}

int ImageComp_CompressByJPEG(ImageCompRequest* request, const BYTE* data) {
    if (!request || !request->file || !data || request->width == 0 || request->height == 0) return -1;
    ULONGLONG needed = (ULONGLONG)request->width * request->height * (request->format == kFormat24 ? 3 : 1);
    if (needed > request->size) return -1;
    request->codedSize = 0;
    if (tempFile_status(request->file) != 1 && tempFile_open(request->file) != 0) return -1;
    jpeg_compress_struct cinfo;
    JpegError error;
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = JpegErrorExit;
    error.pub.output_message = JpegOutputMessage;
    bool done = CompressRows(&cinfo, &error, request, data);
    if (done) request->codedSize = ((JpegDestination*)cinfo.dest)->total;
    jpeg_destroy_compress(&cinfo);
    return done ? 0 : -1;
}

int CmpAndMakeImageData(PDEV* pdev, ImageHeader* header, XLImageBlock* block, const BYTE* data) {
    if (!pdev || !header || !block || !data) return 0;
    DWORD bits = header->format == kFormat24 ? 24 : header->bitsPerPixel;
    ULONGLONG raw = (ULONGLONG)header->sendHeight * (((ULONGLONG)bits * header->sendWidth + 7) / 8);
    if (raw > header->dataSize) return 0;
    if (header->destWidth < 1 || header->destWidth > 0xFFFF || header->destHeight < 1 ||
        header->destHeight > 0xFFFF)
        return 0;
    auto* module = (ImageModule*)pdev->imageModule;
    if (!module || raw == 0 || raw > kMaxJpegInput) return 1;

    ImageCompRequest request = {};
    request.file = &module->jpegFile;
    request.sourceKind = header->sourceKind;
    request.format = header->format;
    request.bitsPerPixel = header->bitsPerPixel;
    request.width = header->sendWidth;
    request.height = header->sendHeight;
    request.size = (DWORD)raw;
    int method = IMAGECOMP_METHOD_NONE;
    if (ImageComp_GetCompressMethod(&request, data, &method) != 0 || method != IMAGECOMP_METHOD_JPEG) return 1;

    BYTE* work = (BYTE*)GlobalAlloc(GMEM_FIXED, (SIZE_T)raw);
    if (!work) return 1;
    PrepareWork(work, header, data, request.size);
    int result = 1;
    // The data are used only when smaller and read back whole; otherwise the
    // image takes the ordinary way.
    if (ImageComp_CompressByJPEG(&request, work) == 0 && request.codedSize < request.size &&
        ReadBack(request.file, work, request.codedSize)) {
        BYTE mapping = header->format == kFormatGreyPalette ? 0 : block->colorMapping;
        if (WriteJpegImage(pdev, header, block, mapping, work, request.codedSize)) {
            block->colorMapping = mapping;
            block->startLine = 0;
            block->blockRows = header->sendHeight;
            block->codedSize = (LONG)request.codedSize;
            header->format = kFormatJpeg;
            header->sendState = kSendWrittenAsJpeg;
        } else {
            result = 0;
        }
    }
    GlobalFree(work);
    return result;
}
