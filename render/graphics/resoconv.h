// Resolution conversion: a 24-bit (or 8-bit) image reduced to fewer pixels by
// area averaging, row by row as the image drawing extracts its rows, when the
// job asks for images at a lower resolution. A handle lives for one image:
// initialised with the resolutions, asked for the reduced size, given the
// sizes (which build the reduction tables), then fed the source rows in
// order; it answers an output row each time one is complete.
//
// Not here: enlarging (a new size above the source is refused), and depths
// other than 8 and 24 bits. Sizes are 16-bit, as the image header that
// carries them: sides above 65,535 are refused, never wrapped.
//
// Results: 1 done, 0 refused (ResoConv_Init, ResoConv_GetNewSize,
// ResoConv_CreateConvParam); ResoConv_ConvertData an output row's byte count,
// 0 while more source rows are needed, -1 on error; ResoConv_GetLineData the
// bytes copied, -1 for missing arguments.
#pragma once

#include "win32.h"

// Most source rows or pixels one output row or pixel averages, and so the
// most source rows the handle collects: a ratio of at most 14 (in integer
// division) spans fewer than 15 source rows, which touch at most 16.
constexpr DWORD RESOCONV_MAX_SPAN = 16;
// Largest ratio of source to new size.
constexpr DWORD RESOCONV_MAX_RATIO = 14;
// Largest side of a source or a reduced image.
constexpr DWORD RESOCONV_MAX_SIDE = 0xFFFF;

// One target pixel (or row) of a reduction table: the source pixels from
// `first` to `last`, weighted out of 256; those strictly between weigh 256.
// Unsigned, so that indices of sources wider than 32,767 pixels do not wrap.
struct RESOCONV_DDA {
    WORD first;       // first source index
    WORD firstWeight; // its weight, 1 to 256
    WORD last;        // last source index
    WORD lastWeight;  // its weight, 1 to 256; not used when last is first
};

// The conversion handle: a movable global block locked while it lives; the
// tables and rows are global memory it owns.
struct RESOCONV {
    HGLOBAL self;            // the handle's own block
    WORD mode;               // 1 after ResoConv_Init
    WORD srcWidth, srcHeight; // source size in pixels
    WORD newWidth, newHeight; // reduced size in pixels
    WORD xResolution;        // device resolution across, dots per inch
    WORD yResolution;        // device resolution down
    WORD reduceResolution;   // resolution the images are reduced to
    BYTE* rows;              // RESOCONV_MAX_SPAN collected source rows, each already reduced in x: 3 x new width
                             // bytes apart
    BYTE* outRow;            // the latest output row: 3 x new width bytes
    DWORD collected;         // rows held in `rows`
    DWORD sourceRows;        // source rows fed so far
    DWORD outputRows;        // output rows completed so far
    DWORD outBytes;          // bytes of the row in `outRow` completed by the latest feed; 0 none
    DWORD bytesPerPixel;     // 1 or 3, fixed by the first row fed; 0 before it
    RESOCONV_DDA* xTable;    // new width entries
    RESOCONV_DDA* yTable;    // new height entries
};

// A zero-filled, locked handle; NULL when out of memory.
RESOCONV* ResoConv_GetHandle();
// Frees the rows, the tables and the handle; NULL is accepted.
void ResoConv_FreeHandle(RESOCONV* handle);

// Stores the mode and the resolutions: 1 when the mode is 1 and each
// resolution is from 1 to 65,535; else 0 with the handle unchanged.
int ResoConv_Init(RESOCONV* handle, LONG mode, LONG xResolution, LONG yResolution, LONG reduceResolution);

// The reduced size of a source of `srcWidth` x `srcHeight` pixels drawn into
// `targetWidth` x `targetHeight` device pixels: the target at the reduction
// resolution, at least 1, no more than 14 source pixels to one (source / 14
// + 1 where it would be more), and never above the source. 1 with the size;
// 0 for a missing argument, an uninitialised handle, a size of 0 or below, or
// a source side above 65,535.
int ResoConv_GetNewSize(RESOCONV* handle, LONG srcWidth, LONG srcHeight, LONG targetWidth, LONG targetHeight,
                        WORD* newWidth, WORD* newHeight);

// Builds both reduction tables and the row buffers for one image and resets
// the counters: 1; 0 for an uninitialised handle, sizes of 0 or below or
// above 65,535, a new size above the source, a ratio above 14 in either
// direction, or no memory (nothing left of an earlier image then).
int ResoConv_CreateConvParam(RESOCONV* handle, LONG srcWidth, LONG srcHeight, LONG newWidth, LONG newHeight);

// Feeds the next source row of `pixelCount` pixels (the source width) of
// `bitsPerPixel` 24 or 8, in a buffer of `rowBytes`. The byte count of an
// output row (3 or 1 x new width) when one is complete, 0 while more rows
// are needed; -1 for a missing handle, tables or row, another depth or a
// depth other than the first row's, a pixel count other than the source
// width, a short buffer, or a row beyond the source height.
int ResoConv_ConvertData(RESOCONV* handle, const BYTE* row, DWORD rowBytes, DWORD pixelCount, DWORD bitsPerPixel);

// Copies the output row the latest feed completed, at most `size` bytes:
// the bytes copied (0 when that feed completed none); -1 for a missing
// handle or buffer.
int ResoConv_GetLineData(RESOCONV* handle, BYTE* buffer, DWORD size);

