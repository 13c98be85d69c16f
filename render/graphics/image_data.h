// The pixel data of a PCL XL image, between BeginImage and EndImage: rows
// padded to four bytes and written as ReadImage blocks of at most 350,000
// raw bytes, uncompressed, run-length coded (PackBits) or delta-row coded,
// each coded row made while it is copied. The first block decides: a coded
// form that is not smaller than the raw data is dropped for the whole image.
// JPEG data are made by imagecomp; this module does not choose between
// coders, which is the image drawing's part.
#pragma once

#include "win32.h"

struct PDEV;

// Coders of XLImageBlock::compression.
enum : SHORT {
    XLIMAGE_COMP_NONE = 0,
    XLIMAGE_COMP_DELTAROW = 1,
    XLIMAGE_COMP_RLE = 2,
};

// CompressMode values of ReadImage.
enum : BYTE {
    XLIMAGE_MODE_NONE = 0,
    XLIMAGE_MODE_RLE = 1,
    XLIMAGE_MODE_JPEG = 2,
    XLIMAGE_MODE_DELTAROW = 3,
};

// Raw bytes of one ReadImage block at most (a single row longer than this
// makes a block of its own).
constexpr DWORD XLIMAGE_BLOCK_BYTES = 350000;

// One image while it is written. The image drawing fills the head (cursor,
// colours, coder); MakeImageData fills the block fields and owns both
// buffers while it runs (they are NULL before and after).
struct XLImageBlock {
    LONG destX, destY;   // the cursor of the image
    BYTE colorMapping;   // 0 direct, 1 indexed
    BYTE colorSpace;     // 1 grey, 2 RGB
    BYTE colorDepth;     // 0 one bit, 1 four bits, 2 eight bits
    SHORT compression;   // XLIMAGE_COMP_*; turned to NONE when the coded form is not used
    LONG startLine;      // first row of the current block
    LONG blockRows;      // rows in the current block
    LONG rowBytes;       // bytes of a row including its pad
    LONG rawSize;        // raw bytes in the current block
    LONG codedSize;      // coded bytes in the current block
    WORD padBytes;       // zero bytes appended to every row: 0 to 3
    WORD padCodeSize;    // bytes of the PackBits code of the pad
    BYTE* rawBlock;      // the current block as sent uncompressed
    BYTE* codedBlock;    // the current block coded
};

// Writes all ReadImage blocks of an image of `rows` rows of `rowBytes` bytes
// each (unpadded, one after the other in `data`), coded as
// block->compression says. When the coded buffer or the seed row cannot be
// allocated the image is sent uncompressed, and so is the rest of an image
// with a row whose delta-row code would not fit the row's 16-bit length.
// 1 on success; 0 for missing arguments, no rows, more rows than ReadImage
// can number (65,535), no memory for the raw block or a failed write (the
// rest of the image is then not written).
int MakeImageData(PDEV* pdev, DWORD rowBytes, DWORD rows, XLImageBlock* block, const BYTE* data);
// Writes the current block: ReadImage with StartLine, BlockHeight and
// CompressMode, then its data. The first block (start line 0) is sent raw,
// and compression switched off for the rest of the image, unless its coded
// form is smaller; later blocks go coded while compression is on. 1 or 0
// (missing arguments, a failed write).
int OutputReadImage(PDEV* pdev, XLImageBlock* block);

// The PackBits code of `count` bytes; its length. `out` holds at least
// count + (count + 2) / 3 + 1 bytes: a literal run ends before every pair of
// equal bytes, so a single byte between pairs costs two.
DWORD RLECompress(BYTE* out, const BYTE* data, DWORD count);
// The delta-row code of one row against its seed row: the two-byte length
// (low byte first) and the commands; its length, at least 2. `out` holds at
// least 2 + count + (count + 7) / 8 + count / 31 bytes. 0 when the commands
// would exceed the 65,535 bytes their length can count (nothing useful is
// left in `out` then).
DWORD DeltaRowCompress(BYTE* out, const BYTE* row, const BYTE* seed, DWORD count);
// Exchanges the first and third byte of each of width x height three-byte
// pixels: blue, green, red to red, green, blue and back.
void BGRtoRGB(BYTE* pixels, DWORD width, DWORD height);
