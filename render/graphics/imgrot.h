// Image rotation: an image turned by a quarter turn into a buffer that a
// per-job handle owns. The job makes the handle at the start of a document
// (when its settings allow image rotation) and frees it at the end; every
// rotation of the job reuses the buffer, which grows only when an image needs
// more. The image drawing turns large images with it when the page is
// printed turned, so that they travel in the device's orientation.
//
// Only whole-byte pixels are turned (8, 16, 24 and 32 bits); one- and
// four-bit images are refused and stay as they are.
//
// Results: imgrot_ImageRotation 0 done, 1 not turned (the image is then sent
// as it is); the handle calls a handle or NULL, 0.
#pragma once

#include "win32.h"

// The rotation handle (global memory, zero-filled).
struct IMGROTHANDLE {
    DWORD bufferSize; // bytes of `buffer`; 0 before the first rotation
    BYTE* buffer;     // the turned pixels of the latest rotation, global memory owned by the handle
};

enum : int {
    IMGROT_OK = 0,
    IMGROT_FAILED = 1, // no handle, a depth that cannot be turned, bad sizes or no memory
};

// A zero-filled handle without a buffer; NULL when out of memory.
IMGROTHANDLE* imgrot_CreateHandle();
// Frees the buffer and the handle; NULL is accepted. 0.
int imgrot_DeleteHandle(IMGROTHANDLE* handle);

// Turns `width` x `height` pixels of `bitsPerPixel` (8, 16, 24 or 32), whose
// rows lie `srcRowBytes` apart from `pixels` on, by a quarter turn clockwise
// (rows running downwards): the pixel at column x, row y goes to column
// height - 1 - y of output row x. The output has `width` rows of
// height x bytes-per-pixel bytes each, rounded up to a multiple of
// `alignment` with zero bytes; it lies in the handle's buffer, whose address
// goes to `*out`, and stays valid until the next rotation or the handle's
// deletion.
// IMGROT_FAILED, with `*out` NULL and the buffer as it was, for a missing
// handle, pixels or out pointer, another depth, a zero size or alignment,
// rows shorter than `width` pixels, an output beyond 4 GB, or when the
// buffer cannot be grown.
int imgrot_ImageRotation(IMGROTHANDLE* handle, DWORD width, DWORD height, DWORD srcRowBytes, DWORD bitsPerPixel,
                         const BYTE* pixels, DWORD alignment, BYTE** out);
