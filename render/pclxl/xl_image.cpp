// Image and raster-pattern operators.
#include "xl_image.h"

#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_stream.h"

namespace {

// The shared head of BeginImage and BeginRastPattern.
int ImageHead(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
              WORD destinationWidth, WORD destinationHeight) {
    // Stops before any operator, because a raster pattern still has to add its own attributes
    // ahead of BeginRastPattern. Width and height of the source are two attributes, while the
    // destination size is a single pair.
    return xl_result(xl_attr_ubyte(pdev, XLA_ColorMapping, colorMapping) ||
                  xl_attr_ubyte(pdev, XLA_ColorDepth, colorDepth) ||
                  xl_attr_uint16(pdev, XLA_SourceWidth, sourceWidth) ||
                  xl_attr_uint16(pdev, XLA_SourceHeight, sourceHeight) ||
                  xl_attr_uint16_xy(pdev, XLA_DestinationSize, destinationWidth, destinationHeight));
}

// The shared attributes of ReadImage and ReadRastPattern, the operator and
// the embedded-data header.
int ReadHead(PDEV* pdev, BYTE op, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
             DWORD dataLength) {
    // A padMultiple of 0 or 4 leaves the attribute out, while 1 or 2 sends it. The embedded-data
    // header must directly follow the operator, and once it is out the caller owes exactly
    // dataLength bytes.
    return xl_result(xl_attr_uint16(pdev, XLA_StartLine, startLine) ||
                  xl_attr_uint16(pdev, XLA_BlockHeight, blockHeight) ||
                  xl_attr_ubyte(pdev, XLA_CompressMode, compression) ||
                  (padMultiple != 0 && padMultiple != 4 && xl_attr_ubyte(pdev, XLA_PadBytesMultiple, padMultiple)) ||
                  xl_operator(pdev, op) || xl_embeddeddata_hdr(pdev, dataLength));
}

} // namespace

int xl_beginimage(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
                  WORD destinationWidth, WORD destinationHeight) {
    // Nothing in this module records that an image is open; callers must keep the order of begin,
    // reads with their data, and end themselves.
    return xl_result(
        ImageHead(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth, destinationHeight) ||
        xl_operator(pdev, XLO_BeginImage));
}

int xl_readimage_hdr(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                     DWORD dataLength) {
    return ReadHead(pdev, XLO_ReadImage, startLine, blockHeight, compression, padMultiple, dataLength);
}

int xl_readimage_data(PDEV* pdev, DWORD length, const void* bytes) {
    // The pieces must add up to the length given in the header: after a header of 1000, calls with
    // 600 and 400 complete the block. An empty piece may come with a null pointer.
    if (length && !bytes) return XL_FAIL;
    return xl_embeddeddata_data(pdev, length, bytes);
}

int xl_endimage(PDEV* pdev) { return xl_operator(pdev, XLO_EndImage); }

int xl_beginrastpattern(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
                        WORD destinationWidth, WORD destinationHeight, SHORT patternId, BYTE persistence) {
    // Attributes belong to the operator that follows them, so the id and persistence must precede
    // BeginRastPattern. The id goes out signed, which allows negative values.
    return xl_result(
        ImageHead(pdev, colorMapping, colorDepth, sourceWidth, sourceHeight, destinationWidth, destinationHeight) ||
        xl_attr_sint16(pdev, XLA_PatternDefineID, patternId) ||
        xl_attr_ubyte(pdev, XLA_PatternPersistence, persistence) || xl_operator(pdev, XLO_BeginRastPattern));
}

int xl_readrastpattern_hdr(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                           DWORD dataLength) {
    // Differs from xl_readimage_hdr only in the operator, so the same rules for padding and for
    // the length still owed apply.
    return ReadHead(pdev, XLO_ReadRastPattern, startLine, blockHeight, compression, padMultiple, dataLength);
}

int xl_readrastpattern(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compression, BYTE padMultiple,
                       DWORD dataLength, const void* data) {
    // Tested before the header goes out; otherwise the stream would announce dataLength bytes and
    // then carry none of them.
    if (dataLength && !data) return XL_FAIL;
    // The whole body goes out in one piece, and only if the header was written. Callers that
    // produce their data in parts use the header call and xl_readimage_data instead.
    return xl_result(xl_readrastpattern_hdr(pdev, startLine, blockHeight, compression, padMultiple, dataLength) ||
                  xl_readimage_data(pdev, dataLength, data));
}

// Must come only after the bytes announced by the last header have been sent, or the operator's
// tag would be read as pattern data.
int xl_endrastpattern(PDEV* pdev) { return xl_operator(pdev, XLO_EndRastPattern); }
