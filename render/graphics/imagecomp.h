// JPEG coding of images drawn by a plain source copy: whether JPEG suits an
// image, its baseline JPEG data made with libjpeg into the image module's
// temporary file and read back, and the image written with them when they
// are smaller than the raw pixels. Anything that keeps JPEG out (an image
// that does not suit, no temporary file, no memory, an error inside the
// library, data not smaller, a short read-back) leaves the image to the
// ordinary way, unwritten. The lossless coders are image_data's.
#pragma once

#include "tempfile.h"
#include "win32.h"

struct PDEV;
struct ImageHeader;
struct XLImageBlock;

// The job's compression methods (ImageModule::CompressMethod).
enum : BYTE {
    IMAGE_COMPRESS_NONE = 1,
    IMAGE_COMPRESS_JPEG = 4,     // JPEG for plain source copies, else none
    IMAGE_COMPRESS_LOSSLESS = 7, // run-length for grey images, delta row for RGB images
};

// The job's image module (one per job, global memory; PDEV::imageModule).
struct ImageModule {
    tempFile jpegFile;    // the JPEG coder's scratch file: opened on the first JPEG attempt, reused for every
                          // image, closed and deleted with the module
    BYTE CompressMethod;  // IMAGE_COMPRESS_*
};

// Methods ImageComp_GetCompressMethod chooses.
enum : int {
    IMAGECOMP_METHOD_NONE = 0,
    IMAGECOMP_METHOD_JPEG = 1,
};

// One block offered to the JPEG coder: the whole image.
struct ImageCompRequest {
    tempFile* file;      // where the JPEG data go; opened when it is not open; not owned
    BYTE sourceKind;     // ImageHeader::sourceKind: 2 with a source surface
    BYTE format;         // ImageHeader::format: 4 24-bit, 3 grey, 10 grey palette
    BYTE bitsPerPixel;   // ImageHeader::bitsPerPixel
    DWORD width, height; // pixels
    DWORD size;          // bytes of the block: height rows of 3 x width (24-bit) or width bytes
    DWORD codedSize;     // out: bytes of JPEG data at the start of the file
};

// Results of the ImageComp_ functions: 0 done, -1 refused or failed.

// Whether JPEG suits the block: a source surface, at least 1,024 bytes, and
// a 24-bit, grey or grey palette image of eight bits per pixel.
// *method IMAGECOMP_METHOD_JPEG or _NONE; -1 only for missing arguments.
int ImageComp_GetCompressMethod(const ImageCompRequest* request, const BYTE* data, int* method);
// Compresses the block (24-bit pixels in red, green, blue order, or grey
// bytes) as baseline JPEG at quality 83 with optimised Huffman tables and
// the fast integer DCT into the request's file from offset 0, and sets
// codedSize. -1 when the file cannot be opened or written or the library
// reports an error (the file's contents then mean nothing).
int ImageComp_CompressByJPEG(ImageCompRequest* request, const BYTE* data);

// The JPEG attempt for one image of `header` (width and height to send,
// format, palette, data size, destination size) with the cursor and colours
// of `block`, over its unpadded pixels `data` (24-bit ones blue, green,
// red). When the JPEG data are smaller than the raw data and read back whole
// it writes SetCursor, SetColorSpace, BeginImage, ReadImage (JPEG) and the
// data, and sets the header's format to 5 and send state to 4 (the block's
// mapping becomes direct for a grey palette image); EndImage is the
// caller's. Otherwise nothing is written and the send state stays as it was.
// 1 in both cases; 0 for missing arguments, a data size short of the image's
// dimensions, or a failed write of the stream.
int CmpAndMakeImageData(PDEV* pdev, ImageHeader* header, XLImageBlock* block, const BYTE* data);
