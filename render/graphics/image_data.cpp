// The pixel data of a PCL XL image: blocks, PackBits and delta-row coding.
#include "image_data.h"

#include "xl_image.h"
#include "xl_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// Longest repeat and literal runs of the PackBits code; a literal run that
// ends the row may take one byte more.
constexpr DWORD kMaxRun = 127;
// Bytes one delta-row command replaces at most.
constexpr DWORD kMaxDelta = 8;
// The largest offset the control byte holds; larger ones continue in bytes.
constexpr DWORD kOffsetInControl = 31;

// The longest code of one row, for sizing the coded buffer whatever the data.
// PackBits at worst: a byte between pairs, three bytes in four of code.
DWORD WorstRle(DWORD rowBytes, DWORD padCode) { return rowBytes + (rowBytes + 2) / 3 + 1 + padCode; }
DWORD WorstDeltaRow(DWORD rowBytes) {
    return 2 + rowBytes + (rowBytes + kMaxDelta - 1) / kMaxDelta + rowBytes / kOffsetInControl;
}

// Differing bytes from `at` on: up to the first byte equal to the seed, at
// most eight.
DWORD CountDiffByte(const BYTE* row, const BYTE* seed, DWORD at, DWORD count) {
    DWORD n = 0;
    while (at + n < count && n < kMaxDelta && row[at + n] != seed[at + n]) ++n;
    return n;
}

// One command: the control byte (count - 1 high, offset low), the offset's
// continuation bytes, the replacement bytes. The new end of `out`.
BYTE* MakeDeltaRowData(BYTE* out, DWORD offset, const BYTE* bytes, DWORD count) {
    BYTE control = (BYTE)((count - 1) << 5);
    if (offset < kOffsetInControl) {
        *out++ = (BYTE)(control | offset);
    } else {
        *out++ = (BYTE)(control | kOffsetInControl);
        DWORD rest = offset - kOffsetInControl;
        for (; rest >= 255; rest -= 255) *out++ = 255;
        *out++ = (BYTE)rest;
    }
    memcpy(out, bytes, count);
    return out + count;
}

// What MakeImageData keeps across the rows of an image.
struct RowCoder {
    DWORD rowBytes = 0;     // unpadded
    BYTE* seed = nullptr;   // delta row: the previous row, zero at the start of the image
    BYTE padCode[4] = {};   // run-length: the code of the pad bytes
};

// Copies a row with its pad onto the end of the raw block.
void MakeXLdata(XLImageBlock* block, const BYTE* row, DWORD rowBytes) {
    BYTE* at = block->rawBlock + block->rawSize;
    memcpy(at, row, rowBytes);
    memset(at + rowBytes, 0, block->padBytes);
    block->rawSize += block->rowBytes;
}

// Delta-row codes a row onto the end of the coded block; the row becomes
// the seed. false when the row cannot be coded.
bool MakeXLdata_DeltaRow(XLImageBlock* block, RowCoder* coder, const BYTE* row) {
    DWORD n = DeltaRowCompress(block->codedBlock + block->codedSize, row, coder->seed, coder->rowBytes);
    if (n == 0) return false;
    block->codedSize += (LONG)n;
    memcpy(coder->seed, row, coder->rowBytes);
    return true;
}

// Run-length codes a row's bytes, then appends the pad's code.
void MakeXLdata_RLE(XLImageBlock* block, const RowCoder* coder, const BYTE* row) {
    BYTE* at = block->codedBlock + block->codedSize;
    DWORD n = RLECompress(at, row, coder->rowBytes);
    memcpy(at + n, coder->padCode, block->padCodeSize);
    block->codedSize += (LONG)(n + block->padCodeSize);
}

void FreeBuffers(XLImageBlock* block, RowCoder* coder) {
    if (block->rawBlock) GlobalFree(block->rawBlock);
    if (block->codedBlock) GlobalFree(block->codedBlock);
    if (coder->seed) GlobalFree(coder->seed);
    block->rawBlock = nullptr;
    block->codedBlock = nullptr;
    coder->seed = nullptr;
}

} // namespace

DWORD RLECompress(BYTE* out, const BYTE* data, DWORD count) {
    DWORD at = 0, n = 0;
    while (at < count) {
        DWORD rest = count - at;
        if (rest >= 2 && data[at] == data[at + 1]) {
            DWORD run = 2;
            while (run < rest && run < kMaxRun && data[at + run] == data[at]) ++run;
            out[n++] = (BYTE)(1 - (int)run);
            out[n++] = data[at];
            at += run;
            continue;
        }
        // A literal run: up to the first pair of equal bytes.
        DWORD run = 1;
        while (run < rest && run < kMaxRun && !(run + 1 < rest && data[at + run] == data[at + run + 1])) ++run;
        if (run == kMaxRun && rest == kMaxRun + 1) run = rest; // the row's last byte joins the run
        out[n++] = (BYTE)(run - 1);
        memcpy(out + n, data + at, run);
        n += run;
        at += run;
    }
    return n;
}

DWORD DeltaRowCompress(BYTE* out, const BYTE* row, const BYTE* seed, DWORD count) {
    BYTE* end = out + 2;
    DWORD at = 0, last = 0; // last: the byte after the previous replacement
    while (at < count) {
        if (row[at] == seed[at]) {
            ++at;
            continue;
        }
        DWORD n = CountDiffByte(row, seed, at, count);
        end = MakeDeltaRowData(end, at - last, row + at, n);
        at += n;
        last = at;
        if (end - out - 2 > 0xFFFF) return 0;
    }
    DWORD length = (DWORD)(end - out - 2);
    out[0] = (BYTE)(length & 0xFF);
    out[1] = (BYTE)(length >> 8);
    return length + 2;
}

void BGRtoRGB(BYTE* pixels, DWORD width, DWORD height) {
    if (!pixels) return;
    BYTE* end = pixels + (size_t)width * height * 3;
    for (BYTE* p = pixels; p < end; p += 3) std::swap(p[0], p[2]);
}

int OutputReadImage(PDEV* pdev, XLImageBlock* block) {
    if (!pdev || !block || !block->rawBlock) return 0;
    if (block->compression != XLIMAGE_COMP_NONE && block->startLine == 0 && block->codedSize >= block->rawSize)
        block->compression = XLIMAGE_COMP_NONE;
    BYTE mode = XLIMAGE_MODE_NONE;
    const BYTE* bytes = block->rawBlock;
    DWORD size = (DWORD)block->rawSize;
    if (block->compression != XLIMAGE_COMP_NONE) {
        if (!block->codedBlock) return 0;
        mode = block->compression == XLIMAGE_COMP_DELTAROW ? XLIMAGE_MODE_DELTAROW : XLIMAGE_MODE_RLE;
        bytes = block->codedBlock;
        size = (DWORD)block->codedSize;
    }
    // PadBytesMultiple 4 is the default and is left out.
    bool failed = xl_readimage_hdr(pdev, (WORD)block->startLine, (WORD)block->blockRows, mode, 4, size) != XL_OK ||
                  xl_readimage_data(pdev, size, bytes) != XL_OK;
    return failed ? 0 : 1;
}

int MakeImageData(PDEV* pdev, DWORD rowBytes, DWORD rows, XLImageBlock* block, const BYTE* data) {
    if (!pdev || !block || !data || rowBytes == 0 || rows == 0 || rows > 0xFFFF) return 0;
    if (rowBytes > 0x7FFFFFFF - 3) return 0;
    block->rawBlock = nullptr;
    block->codedBlock = nullptr;
    RowCoder coder;
    coder.rowBytes = rowBytes;

    block->padBytes = (WORD)((4 - rowBytes % 4) % 4);
    block->rowBytes = (LONG)(rowBytes + block->padBytes);
    block->padCodeSize = 0;
    if (block->compression == XLIMAGE_COMP_RLE && block->padBytes) {
        const BYTE zeros[3] = {};
        block->padCodeSize = (WORD)RLECompress(coder.padCode, zeros, block->padBytes);
    }
    DWORD padded = (DWORD)block->rowBytes;
    DWORD rowsPerBlock, bufferBytes;
    if ((ULONGLONG)rows * padded <= XLIMAGE_BLOCK_BYTES) {
        rowsPerBlock = rows;
        bufferBytes = rows * padded;
    } else {
        // A row longer than a block still makes a block of one row.
        rowsPerBlock = std::max<DWORD>(1, XLIMAGE_BLOCK_BYTES / padded);
        bufferBytes = std::max(XLIMAGE_BLOCK_BYTES, padded);
    }

    block->rawBlock = (BYTE*)GlobalAlloc(GMEM_FIXED, bufferBytes);
    if (!block->rawBlock) return 0;
    if (block->compression == XLIMAGE_COMP_DELTAROW || block->compression == XLIMAGE_COMP_RLE) {
        ULONGLONG coded;
        if (block->compression == XLIMAGE_COMP_DELTAROW) {
            coded = (ULONGLONG)bufferBytes * 12 / 10 + 3ull * rowsPerBlock;
            coded = std::max<ULONGLONG>(coded, (ULONGLONG)rowsPerBlock * WorstDeltaRow(rowBytes));
            coder.seed = (BYTE*)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, rowBytes);
        } else {
            coded = (ULONGLONG)bufferBytes * 15 / 10;
            coded = std::max<ULONGLONG>(coded, (ULONGLONG)rowsPerBlock * WorstRle(rowBytes, block->padCodeSize));
        }
        if (coded <= 0xFFFFFFFF) block->codedBlock = (BYTE*)GlobalAlloc(GMEM_FIXED, (SIZE_T)coded);
        if (!block->codedBlock || (block->compression == XLIMAGE_COMP_DELTAROW && !coder.seed))
            block->compression = XLIMAGE_COMP_NONE;
    } else {
        block->compression = XLIMAGE_COMP_NONE;
    }

    int result = 1;
    DWORD done = 0;
    while (done < rows && result) {
        block->startLine = (LONG)done;
        block->blockRows = (LONG)std::min(rowsPerBlock, rows - done);
        block->rawSize = 0;
        block->codedSize = 0;
        for (LONG i = 0; i < block->blockRows; ++i) {
            const BYTE* row = data + (size_t)(done + i) * rowBytes;
            MakeXLdata(block, row, rowBytes);
            if (block->compression == XLIMAGE_COMP_DELTAROW) {
                // The length of a row's commands is 16 bits: a row beyond it
                // sends this block and the rest of the image raw.
                if (!MakeXLdata_DeltaRow(block, &coder, row)) block->compression = XLIMAGE_COMP_NONE;
            } else if (block->compression == XLIMAGE_COMP_RLE) {
                MakeXLdata_RLE(block, &coder, row);
            }
        }
        result = OutputReadImage(pdev, block);
        done += (DWORD)block->blockRows;
    }
    FreeBuffers(block, &coder);
    return result;
}
