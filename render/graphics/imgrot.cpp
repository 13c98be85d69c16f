// Image rotation: the quarter turn into the handle's buffer, by tiles so that
// both the rows read and the rows written stay in the cache.
#include "imgrot.h"

#include <cstring>

namespace {

// Side of the square tiles the turn walks, in pixels.
constexpr DWORD kTile = 64;

// Makes the buffer at least `bytes` long; a larger buffer replaces the old
// one only when the old is too small. The contents are not kept. FALSE,
// with the old buffer left in place, when no memory is left.
BOOL _imgrot_AllocMem(IMGROTHANDLE* handle, DWORD bytes) {
    if (handle->buffer && handle->bufferSize >= bytes) return TRUE;
    BYTE* grown = (BYTE*)GlobalAlloc(GMEM_FIXED, bytes);
    if (!grown) return FALSE;
    if (handle->buffer) GlobalFree(handle->buffer);
    handle->buffer = grown;
    handle->bufferSize = bytes;
    return TRUE;
}

// The turn for pixels of N bytes, a tile at a time: each output row's piece
// is written in order from the tile's source column, read bottom up.
template <DWORD N>
void TurnPixels(const BYTE* src, DWORD width, DWORD height, size_t srcRowBytes, BYTE* dst, size_t dstRowBytes) {
    for (DWORD y0 = 0; y0 < height; y0 += kTile) {
        DWORD y1 = height - y0 < kTile ? height : y0 + kTile;
        for (DWORD x0 = 0; x0 < width; x0 += kTile) {
            DWORD x1 = width - x0 < kTile ? width : x0 + kTile;
            for (DWORD x = x0; x < x1; ++x) {
                const BYTE* column = src + (size_t)x * N;
                BYTE* to = dst + (size_t)x * dstRowBytes + (size_t)(height - y1) * N;
                for (DWORD y = y1; y-- > y0; to += N) std::memcpy(to, column + y * srcRowBytes, N);
            }
        }
    }
}

// The turn itself: `dst` holds `width` rows of `dstRowBytes`.
void _imgrot_ImageRotationWithByte(const BYTE* src, DWORD width, DWORD height, size_t srcRowBytes, DWORD bytes,
                                   BYTE* dst, size_t dstRowBytes) {
    switch (bytes) {
    case 1: TurnPixels<1>(src, width, height, srcRowBytes, dst, dstRowBytes); break;
    case 2: TurnPixels<2>(src, width, height, srcRowBytes, dst, dstRowBytes); break;
    case 3: TurnPixels<3>(src, width, height, srcRowBytes, dst, dstRowBytes); break;
    default: TurnPixels<4>(src, width, height, srcRowBytes, dst, dstRowBytes); break;
    }
}

} // namespace

IMGROTHANDLE* imgrot_CreateHandle() { return (IMGROTHANDLE*)GlobalAlloc(GPTR, sizeof(IMGROTHANDLE)); }

int imgrot_DeleteHandle(IMGROTHANDLE* handle) {
    if (!handle) return 0;
    if (handle->buffer) GlobalFree(handle->buffer);
    GlobalFree(handle);
    return 0;
}

int imgrot_ImageRotation(IMGROTHANDLE* handle, DWORD width, DWORD height, DWORD srcRowBytes, DWORD bitsPerPixel,
                         const BYTE* pixels, DWORD alignment, BYTE** out) {
    if (out) *out = nullptr;
    if (!handle || !pixels || !out) return IMGROT_FAILED;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return IMGROT_FAILED;
    if (width == 0 || height == 0 || alignment == 0) return IMGROT_FAILED;
    const DWORD bytes = bitsPerPixel / 8;
    if ((unsigned long long)width * bytes > srcRowBytes) return IMGROT_FAILED;
    // Sizes in 64 bits: the buffer's size field is 32 bits, and a product of
    // two 32-bit sides must not wrap into a small buffer.
    unsigned long long rowBytes = (unsigned long long)height * bytes;
    rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    const unsigned long long total = rowBytes * width;
    if (rowBytes > 0xFFFFFFFFull || total > 0xFFFFFFFFull) return IMGROT_FAILED;
    if (!_imgrot_AllocMem(handle, (DWORD)total)) return IMGROT_FAILED;
    BYTE* dst = handle->buffer;
    // Only the pad at the end of each row is not written by the turn.
    const size_t used = (size_t)height * bytes;
    if (rowBytes > used) {
        for (DWORD row = 0; row < width; ++row) std::memset(dst + row * rowBytes + used, 0, rowBytes - used);
    }
    _imgrot_ImageRotationWithByte(pixels, width, height, srcRowBytes, bytes, dst, (size_t)rowBytes);
    *out = dst;
    return IMGROT_OK;
}
