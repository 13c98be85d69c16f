// Resolution conversion: the reduction tables and the row-by-row area
// average. Each source row is reduced in x as it arrives and collected; when
// the last source row of an output row is in, the collected rows are averaged
// in y. A row shared by two output rows stays collected for the second.
#include "resoconv.h"

#include <cstring>

namespace {

// Bytes of one collected row or of the output row: room for 24-bit pixels.
size_t RowStride(const RESOCONV* h) { return (size_t)h->newWidth * 3; }

// Frees the tables and rows of the image and resets the counters; the mode
// and resolutions stay.
void _rv_clear_resoconv(RESOCONV* h) {
    if (h->rows) GlobalFree(h->rows);
    if (h->outRow) GlobalFree(h->outRow);
    if (h->xTable) GlobalFree(h->xTable);
    if (h->yTable) GlobalFree(h->yTable);
    h->rows = nullptr;
    h->outRow = nullptr;
    h->xTable = nullptr;
    h->yTable = nullptr;
    h->srcWidth = h->srcHeight = h->newWidth = h->newHeight = 0;
    h->collected = h->sourceRows = h->outputRows = h->outBytes = h->bytesPerPixel = 0;
}

// The reduction table of `source` onto `target` entries (source >= target >=
// 1). The accumulator walks the source in steps of source / target: entry i
// starts in source pixel k at the fraction c / target of it, so its first
// weight is what lies of that pixel at or after the start.
void _rv_ComputeDDA(DWORD source, DWORD target, RESOCONV_DDA* table) {
    DWORD c = 0, k = 0;
    for (DWORD i = 0; i < target; ++i) {
        table[i].first = (WORD)k;
        table[i].firstWeight = (WORD)(256 - c * 256 / target);
        c += source;
        while (c >= target) {
            ++k;
            c -= target;
        }
    }
    for (DWORD i = 0; i + 1 < target; ++i) {
        const RESOCONV_DDA& next = table[i + 1];
        if (next.firstWeight == 256) {
            table[i].last = (WORD)(next.first - 1);
            table[i].lastWeight = 256;
        } else {
            table[i].last = next.first;
            table[i].lastWeight = (WORD)(256 - next.firstWeight);
        }
    }
    table[target - 1].last = (WORD)(source - 1);
    table[target - 1].lastWeight = 256;
}

// The weights of the sources of entry `e` in order, into `w` (room for
// RESOCONV_MAX_SPAN); their sum. The first source weighs its first weight,
// those between 256, the last its last weight unless it is the first.
DWORD Weights(const RESOCONV_DDA& e, DWORD* w) {
    DWORD n = (DWORD)(e.last - e.first) + 1, total = 0;
    for (DWORD k = 0; k < n; ++k) {
        w[k] = k == 0 ? e.firstWeight : k + 1 == n ? e.lastWeight : 256;
        total += w[k];
    }
    return total;
}

// Reduces one row of source pixels of N bytes into `out` by the x table;
// each byte position is averaged on its own.
template <DWORD N>
void ShrinkX(const RESOCONV_DDA* table, DWORD count, const BYTE* row, BYTE* out) {
    for (DWORD i = 0; i < count; ++i, out += N) {
        const RESOCONV_DDA& e = table[i];
        const BYTE* p = row + (size_t)e.first * N;
        DWORD sum[N], total = e.firstWeight;
        for (DWORD b = 0; b < N; ++b) sum[b] = e.firstWeight * p[b];
        if (e.last != e.first) {
            for (DWORD k = e.first + 1; k < e.last; ++k) {
                p += N;
                for (DWORD b = 0; b < N; ++b) sum[b] += 256u * p[b];
                total += 256;
            }
            p += N;
            for (DWORD b = 0; b < N; ++b) sum[b] += e.lastWeight * p[b];
            total += e.lastWeight;
        }
        for (DWORD b = 0; b < N; ++b) out[b] = (BYTE)((sum[b] + total / 2) / total);
    }
}

void _rv_shrink_X(const RESOCONV* h, const BYTE* row, DWORD bytes, BYTE* out) {
    if (bytes == 3)
        ShrinkX<3>(h->xTable, h->newWidth, row, out);
    else
        ShrinkX<1>(h->xTable, h->newWidth, row, out);
}

// Averages the collected rows into the output row by the y entry `e`; the
// collected rows are the source rows e.first to e.last.
void _rv_shrink_Y(RESOCONV* h, const RESOCONV_DDA& e, DWORD rowLength) {
    const size_t stride = RowStride(h);
    DWORD w[RESOCONV_MAX_SPAN];
    const DWORD total = Weights(e, w);
    const DWORD rows = (DWORD)(e.last - e.first) + 1;
    for (DWORD j = 0; j < rowLength; ++j) {
        DWORD sum = 0;
        const BYTE* sample = h->rows + j;
        for (DWORD k = 0; k < rows; ++k, sample += stride) sum += w[k] * *sample;
        h->outRow[j] = (BYTE)((sum + total / 2) / total);
    }
}

// A side of an image: 1 to 65,535.
bool Side(LONG v) { return v > 0 && (DWORD)v <= RESOCONV_MAX_SIDE; }

// The reduced side: `resolution` x `target` / `device`, at least 1, at most
// 14 source pixels to one, never above the source. In 64 bits: the target
// (device pixels) may be far wider than 16 bits hold.
WORD NewSide(DWORD source, DWORD target, DWORD device, DWORD resolution) {
    unsigned long long side = (unsigned long long)resolution * target / device;
    if (side < 1) side = 1;
    if (source / side > RESOCONV_MAX_RATIO) side = source / RESOCONV_MAX_RATIO + 1;
    if (side > source) side = source;
    return (WORD)side;
}

// Whether every entry of a table spans at most RESOCONV_MAX_SPAN sources.
bool SpansFit(const RESOCONV_DDA* table, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        if (table[i].last < table[i].first || (DWORD)(table[i].last - table[i].first) >= RESOCONV_MAX_SPAN) return false;
    }
    return true;
}

} // namespace

RESOCONV* ResoConv_GetHandle() {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(RESOCONV));
    if (!block) return nullptr;
    RESOCONV* h = (RESOCONV*)GlobalLock(block);
    if (!h) {
        GlobalFree(block);
        return nullptr;
    }
    h->self = block;
    return h;
}

void ResoConv_FreeHandle(RESOCONV* handle) {
    if (!handle) return;
    _rv_clear_resoconv(handle);
    HGLOBAL block = handle->self;
    GlobalUnlock(block);
    GlobalFree(block);
}

int ResoConv_Init(RESOCONV* handle, LONG mode, LONG xResolution, LONG yResolution, LONG reduceResolution) {
    if (!handle || mode != 1) return 0;
    if (!Side(xResolution) || !Side(yResolution) || !Side(reduceResolution)) return 0;
    handle->mode = 1;
    handle->xResolution = (WORD)xResolution;
    handle->yResolution = (WORD)yResolution;
    handle->reduceResolution = (WORD)reduceResolution;
    return 1;
}

int ResoConv_GetNewSize(RESOCONV* handle, LONG srcWidth, LONG srcHeight, LONG targetWidth, LONG targetHeight,
                        WORD* newWidth, WORD* newHeight) {
    if (!handle || !newWidth || !newHeight) return 0;
    // An uninitialised handle has no resolution to divide by.
    if (handle->mode != 1 || handle->xResolution == 0 || handle->yResolution == 0) return 0;
    if (!Side(srcWidth) || !Side(srcHeight) || targetWidth <= 0 || targetHeight <= 0) return 0;
    *newWidth = NewSide((DWORD)srcWidth, (DWORD)targetWidth, handle->xResolution, handle->reduceResolution);
    *newHeight = NewSide((DWORD)srcHeight, (DWORD)targetHeight, handle->yResolution, handle->reduceResolution);
    return 1;
}

int ResoConv_CreateConvParam(RESOCONV* handle, LONG srcWidth, LONG srcHeight, LONG newWidth, LONG newHeight) {
    if (!handle || handle->mode != 1) return 0;
    if (!Side(srcWidth) || !Side(srcHeight) || !Side(newWidth) || !Side(newHeight)) return 0;
    if (newWidth > srcWidth || newHeight > srcHeight) return 0;
    if ((DWORD)(srcWidth / newWidth) > RESOCONV_MAX_RATIO || (DWORD)(srcHeight / newHeight) > RESOCONV_MAX_RATIO)
        return 0;
    _rv_clear_resoconv(handle);
    handle->srcWidth = (WORD)srcWidth;
    handle->srcHeight = (WORD)srcHeight;
    handle->newWidth = (WORD)newWidth;
    handle->newHeight = (WORD)newHeight;
    const size_t stride = RowStride(handle);
    handle->rows = (BYTE*)GlobalAlloc(GPTR, stride * RESOCONV_MAX_SPAN);
    handle->outRow = (BYTE*)GlobalAlloc(GPTR, stride);
    handle->xTable = (RESOCONV_DDA*)GlobalAlloc(GPTR, sizeof(RESOCONV_DDA) * (size_t)newWidth);
    handle->yTable = (RESOCONV_DDA*)GlobalAlloc(GPTR, sizeof(RESOCONV_DDA) * (size_t)newHeight);
    if (!handle->rows || !handle->outRow || !handle->xTable || !handle->yTable) {
        _rv_clear_resoconv(handle);
        return 0;
    }
    _rv_ComputeDDA((DWORD)srcWidth, (DWORD)newWidth, handle->xTable);
    _rv_ComputeDDA((DWORD)srcHeight, (DWORD)newHeight, handle->yTable);
    // The ratio limit keeps every span within the collected rows; checked
    // here so that no table can make a feed reach past them.
    if (!SpansFit(handle->xTable, (DWORD)newWidth) || !SpansFit(handle->yTable, (DWORD)newHeight)) {
        _rv_clear_resoconv(handle);
        return 0;
    }
    return 1;
}

int ResoConv_ConvertData(RESOCONV* handle, const BYTE* row, DWORD rowBytes, DWORD pixelCount, DWORD bitsPerPixel) {
    if (!handle) return -1;
    handle->outBytes = 0;
    if (handle->mode != 1 || !handle->xTable || !handle->yTable || !row) return -1;
    if (bitsPerPixel != 24 && bitsPerPixel != 8) return -1;
    const DWORD bytes = bitsPerPixel / 8;
    if (handle->bytesPerPixel != 0 && handle->bytesPerPixel != bytes) return -1;
    if (pixelCount != handle->srcWidth || rowBytes < pixelCount * bytes) return -1;
    if (handle->sourceRows >= handle->srcHeight || handle->outputRows >= handle->newHeight) return -1;
    const RESOCONV_DDA& e = handle->yTable[handle->outputRows];
    // The rows collected so far are e.first onwards; the span check of the
    // tables keeps them within the buffer.
    if (handle->sourceRows != e.first + handle->collected || handle->collected >= RESOCONV_MAX_SPAN) return -1;
    handle->bytesPerPixel = bytes;

    BYTE* slot = handle->rows + handle->collected * RowStride(handle);
    if (handle->newWidth < handle->srcWidth)
        _rv_shrink_X(handle, row, bytes, slot);
    else
        std::memcpy(slot, row, (size_t)pixelCount * bytes);
    ++handle->collected;
    ++handle->sourceRows;
    if (handle->sourceRows <= e.last) return 0;

    const DWORD length = (DWORD)handle->newWidth * bytes;
    if (handle->newHeight < handle->srcHeight)
        _rv_shrink_Y(handle, e, length);
    else
        std::memcpy(handle->outRow, handle->rows, length);
    ++handle->outputRows;
    handle->outBytes = length;
    // A row the next output row starts in (used here only in part) stays
    // collected as that row's first.
    handle->collected = 0;
    if (handle->outputRows < handle->newHeight && handle->yTable[handle->outputRows].first == e.last) {
        std::memmove(handle->rows, handle->rows + (size_t)(e.last - e.first) * RowStride(handle), length);
        handle->collected = 1;
    }
    return (int)length;
}

int ResoConv_GetLineData(RESOCONV* handle, BYTE* buffer, DWORD size) {
    if (!handle || !buffer) return -1;
    DWORD count = handle->outBytes < size ? handle->outBytes : size;
    if (count) std::memcpy(buffer, handle->outRow, count);
    return (int)count;
}
