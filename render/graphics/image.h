// Blits and images: the engine's bit-block calls meet in one dispatch by
// ROP4 (fills of the target rectangle, source images, one-bit mask images,
// nothing, or the engine's own break-down), and a source image is extracted
// from the engine's surface (aligned, translated, mirrored, reduced), judged
// and converted, then written as a PCL XL image or held back for the colour
// engine's batch (image_pending).
//
// The page start belongs to the job, a layer above: the driver's entries
// hand it down in a GRAPH_JOBCALLS, as for the path calls.
//
// Results: the entries TRUE or FALSE (ERROR_INVALID_PARAMETER for bad
// arguments); the helpers as each says.
#pragma once

#include "graph_path.h"
#include "win32.h"

struct PDEV;
struct RESOCONV;

// The engine's blit entries. DrvStretchBltROP's halftone origin is the
// brush origin; the colour adjustment and the stretch mode are not used.
BOOL Image_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4,
                     const GRAPH_JOBCALLS* job);
BOOL Image_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, const GRAPH_JOBCALLS* job);
BOOL Image_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4, const GRAPH_JOBCALLS* job);
// A bitmap source onto the device surface is a source copy (ROP4 0xCCCC); a
// source that is not a bitmap (the device surface) erases the target
// rectangle, which puts nothing in the stream; any other target fails.
BOOL Image_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                       POINTL* pptlSrc, const GRAPH_JOBCALLS* job);

// The resolution record of one image: whether it is reduced, the
// converter, and the size to send (the source size or the reduced one).
struct ImageResoRecord {
    LONG on;
    RESOCONV* handle;
    DWORD width, height;
};

// Mirror flags of a target rectangle.
enum : DWORD {
    IMAGE_MIRROR_X = 0x1, // its right lies left of its left
    IMAGE_MIRROR_Y = 0x2, // its bottom lies above its top
};

// How _Image_CheckXlateObj says pixels are translated.
enum : int {
    IMAGE_XLATE_NONE = 0,     // copied as they are (palette indices, identical 24-bit pixels)
    IMAGE_XLATE_PIXEL = 1,    // each pixel through XLATEOBJ_iXlate
    IMAGE_XLATE_SWAP = 2,     // red and blue exchanged
    IMAGE_XLATE_THREEOF4 = 3, // the three low bytes of each 32-bit pixel
};

// Extraction modes.
enum : int {
    IMAGE_EXTRACT_COLOR = 0,
    IMAGE_EXTRACT_MASK = 1, // one bit per pixel, 1 where the colour is white
};

// Bits per pixel of an engine bitmap format (BMF_1BPP to BMF_32BPP); 0 for
// any other.
DWORD _Image_ConvertBpp(ULONG bitmapFormat);
// Bits per pixel of an image block's colours: direct mapping 24 for RGB and
// 8 for grey; indexed 1, 4 or 8 by the depth code (0, 1, 2); 0 otherwise.
DWORD GetBPP(BYTE colorSpace, BYTE colorMapping, BYTE colorDepth);
// Reverses the `width` pixels of a row of `rowBytes` bytes at 1, 4, 8 or 24
// bits per pixel in place (one- and four-bit rows end aligned to the row's
// start again).
void SetMirrorX(BYTE* row, DWORD width, DWORD rowBytes, DWORD bitsPerPixel);
// Shifts `bytes` bytes left by `bits` (0 to 7), the next byte's high bits
// coming in from the right.
void _Image_ShiftLeft(BYTE* row, DWORD bytes, DWORD bits);
// IMAGE_XLATE_* for pixels of that depth under the translation.
int _Image_CheckXlateObj(XLATEOBJ* pxlo, DWORD bitsPerPixel);
// `width` 16-, 24- or 32-bit pixels to three bytes each (blue, green, red) as
// `xlate` (IMAGE_XLATE_*) says.
void _Image_XlateColor(BYTE* out, const BYTE* in, DWORD width, DWORD bitsPerPixel, XLATEOBJ* pxlo, int xlate);
// `width` pixels of 4 to 32 bits to one bit each, most significant first:
// 1 where the translated colour is exactly white.
void _Image_XlateColorAndXbppTo1bppForRop184(BYTE* out, const BYTE* in, DWORD width, DWORD bitsPerPixel,
                                             XLATEOBJ* pxlo, int xlate);
// The pixels of width x height at the source point: a locked movable global
// block (its handle in *block) of height rows of ((width x bits + 7) / 8)
// bytes, or of the reduced size's rows when `reso` reduces; bits are the
// source's, 24 for 16, 24 and 32 bits, 1 in mask mode. NULL when memory runs
// out or the rectangle does not lie on the surface.
BYTE* _Image_ExtractImage(SURFOBJ* pso, DWORD width, DWORD height, const POINTL* source, XLATEOBJ* pxlo, int mode,
                          HGLOBAL* block, const ImageResoRecord* reso, DWORD mirror);
// Draws a source image into the target rectangle, or hands it to the pending
// list when the colour engine converts it in a batch: TRUE or FALSE.
// `plainCopy` (ROP3 0xCC) allows JPEG.
BOOL _Image_DrawImage(PDEV* pdev, SURFOBJ* pso, BOOL mask, DWORD width, DWORD height, const POINTL* source,
                      const POINTL* maskPoint, const RECTL* target, XLATEOBJ* pxlo, const FLOAT* scale, CLIPOBJ* pco,
                      const ImageResoRecord* reso, BOOL plainCopy);
// A black-and-white source as a one-bit image through the brush.
BOOL _Image_DrawImageMask(PDEV* pdev, SURFOBJ* pso, DWORD width, DWORD height, const POINTL* source,
                          const RECTL* target, XLATEOBJ* pxlo, const FLOAT* scale, BYTE rop,
                          const ImageResoRecord* reso);
