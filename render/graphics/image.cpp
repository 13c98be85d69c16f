// Blits and images: the ROP4 dispatch of the blit entries, fills, source
// copies with their clip and resolution reduction, and the extraction and
// drawing of source images and one-bit mask images.
#include "image.h"

#include "colorconv.h"
#include "colorjudge.h"
#include "ddm_ids.h"
#include "graph_brush.h"
#include "graph_clip.h"
#include "image_data.h"
#include "image_pending.h"
#include "imagecomp.h"
#include "imagelink.h"
#include "jobstate.h"
#include "pdev.h"
#include "pdev_util.h"
#include "resoconv.h"
#include "xl_image.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cstring>

namespace {

// Read through DDMS_GetShort and masked with 0xFF in _Image_DoSourceCopy, so the low byte alone
// decides; a value such as 0x0100 leaves reduction off.
constexpr WORD kDdmReduceImages = 1302;     // one byte: images are sent at a lower resolution
constexpr WORD kDdmReduceResolution = 350;  // the resolution they are reduced to
constexpr ULONG kWhite = 0xFFFFFF;
// MakeHeader tests sent and target sizes against this before casting them to WORD. Without the
// test a width of 65537 would wrap to 1.
constexpr DWORD kLargestSide = 0xFFFF;      // image sizes travel as 16-bit values
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;
// Caps the absolute width and height of a blit, so that _Image_BitBlt can narrow its 64-bit
// extents to LONG without changing them.
constexpr LONGLONG kLargestExtent = 0x7FFFFFFF;

BOOL BadArguments() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Ordering loses the direction of a mirrored rectangle, so MirrorOf has to be given the original
// rectangle and not this result.
RECTL Ordered(const RECTL& r) {
    RECTL o;
    Graph_vWinRect2DevRectLONG(&o, r.left, r.top, r.right, r.bottom);
    return o;
}

// A mirrored target arrives with its edges swapped: left 100 and right 20 give IMAGE_MIRROR_X.
// Equal edges set no flag.
DWORD MirrorOf(const RECTL& r) {
    return (r.right < r.left ? (DWORD)IMAGE_MIRROR_X : 0u) | (r.bottom < r.top ? (DWORD)IMAGE_MIRROR_Y : 0u);
}

BYTE JobCompressMethod(PDEV* pdev) {
    const auto* module = static_cast<const ImageModule*>(pdev->imageModule);
    return module ? module->CompressMethod : (BYTE)IMAGE_COMPRESS_NONE;
}

// A palette index or colour through the translation; a table is read
// directly (an index beyond it is black), a trivial one is the identity.
ULONG Xlate(XLATEOBJ* pxlo, ULONG v) {
    if (!pxlo) return v;
    // The table is tested before XO_TRIVIAL, so a translation that carries both flags goes through
    // its table. What neither branch takes costs an engine call for each value.
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) return v < pxlo->cEntries ? pxlo->pulXlate[v] : 0;
    if (pxlo->flXlate & XO_TRIVIAL) return v;
    return XLATEOBJ_iXlate(pxlo, v);
}

// Pixel i of a row whose first pixel starts at bit `firstBit`.
ULONG ReadPixel(const BYTE* row, DWORD firstBit, DWORD i, DWORD bpp) {
    // The bit position is worked in SIZE_T before it is split into byte and bit. With 4 bits per
    // pixel, firstBit 4 and i 2 it is 12: byte 1, low half.
    SIZE_T bit = (SIZE_T)firstBit + (SIZE_T)i * bpp;
    const BYTE* p = row + bit / 8;
    switch (bpp) {
    case 1: return (p[0] >> (7 - bit % 8)) & 1;
    case 4: return bit % 8 ? p[0] & 0x0F : p[0] >> 4;
    case 8: return p[0];
    case 16: return (ULONG)p[0] | (ULONG)p[1] << 8;
    case 24: return (ULONG)p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16;
    default: return (ULONG)p[0] | (ULONG)p[1] << 8 | (ULONG)p[2] << 16 | (ULONG)p[3] << 24;
    }
}

// The colour of a pixel value, blue in the low byte.
ULONG ColorOf(ULONG v, DWORD bpp, XLATEOBJ* pxlo, int xlate) {
    // Up to 8 bits the value is a palette index and goes through the translation whatever xlate
    // says. Deeper pixels follow the kind _Image_CheckXlateObj found, which saves an engine call
    // per pixel for all but IMAGE_XLATE_PIXEL.
    if (bpp <= 8) return Xlate(pxlo, v) & 0xFFFFFF;
    switch (xlate) {
    // Exchanges the outer bytes and keeps the middle one: 0x112233 becomes 0x332211.
    case IMAGE_XLATE_SWAP: return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    case IMAGE_XLATE_PIXEL: return Xlate(pxlo, v) & 0xFFFFFF;
    default: return v & 0xFFFFFF;
    }
}

// A pixel that is white after translation gives a 1 bit, every other colour a 0. The row is
// cleared first because the loop only sets bits, which also leaves the padding bits 0. Pixel 10,
// if white, sets 0x20 in byte 1.
void MaskRow(BYTE* out, const BYTE* in, DWORD firstBit, DWORD width, DWORD bpp, XLATEOBJ* pxlo, int xlate) {
    memset(out, 0, (width + 7) / 8);
    for (DWORD i = 0; i < width; ++i)
        if (ColorOf(ReadPixel(in, firstBit, i, bpp), bpp, pxlo, xlate) == kWhite) out[i / 8] |= (BYTE)(0x80 >> i % 8);
}

// A surface whose rows can be read: its bits, its size and its stride agree.
bool ReadableSurface(const SURFOBJ* pso, DWORD bpp) {
    if (!pso || !pso->pvScan0 || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0 || bpp == 0) return false;
    // Worked in 64 bits, since the width times 32 bits can exceed a LONG.
    LONGLONG rowBytes = ((LONGLONG)pso->sizlBitmap.cx * bpp + 7) / 8;
    LONGLONG stride = pso->lDelta < 0 ? -(LONGLONG)pso->lDelta : pso->lDelta;
    if (stride < rowBytes) return false;
    // The range test needs both the start and the size of the buffer. A surface that lacks either
    // passes on its stride alone.
    if (pso->pvBits && pso->cjBits) {
        const BYTE* bits = static_cast<const BYTE*>(pso->pvBits);
        const BYTE* scan0 = static_cast<const BYTE*>(pso->pvScan0);
        // pvScan0 is the top row, which a bottom-up bitmap keeps last in memory. With 4 rows of 30
        // used bytes and lDelta -32, first is 96 and last 0; the highest byte needed is 96 + 30 =
        // 126, which fits a buffer of 128.
        LONGLONG first = scan0 - bits;
        LONGLONG last = first + (LONGLONG)(pso->sizlBitmap.cy - 1) * pso->lDelta;
        LONGLONG low = first < last ? first : last, high = first < last ? last : first;
        if (low < 0 || high + rowBytes > (LONGLONG)pso->cjBits) return false;
    }
    return true;
}

// A negative lDelta walks backwards from the top row. y is not tested here: callers must first
// have checked the surface and kept the row within its height.
const BYTE* SurfaceRow(const SURFOBJ* pso, LONG y) {
    return static_cast<const BYTE*>(pso->pvScan0) + (LONG_PTR)y * pso->lDelta;
}

// Mirrors the bits of one byte through a table filled on the first call: 0x01 gives 0x80, 0xC0
// gives 0x03.
BYTE ReverseBits(BYTE b) {
    static BYTE table[256];
    static bool built = false;
    if (!built) {
        for (int i = 0; i < 256; ++i) {
            BYTE r = 0;
            for (int k = 0; k < 8; ++k)
                if (i & (1 << k)) r |= (BYTE)(0x80 >> k);
            table[i] = r;
        }
        built = true;
    }
    return table[b];
}

void ReverseBytes(BYTE* row, DWORD n) {
    // For n = 0 both indexes start at 0 and the loop does not run; n - 1 would wrap to a huge
    // index.
    for (DWORD i = 0, j = n ? n - 1 : 0; i < j; ++i, --j) {
        BYTE t = row[i];
        row[i] = row[j];
        row[j] = t;
    }
}

} // namespace

// 0 stands for a format the pixel readers here cannot handle, such as the run-length ones. Callers
// treat it as a refusal, and ReadableSurface rejects it too.
DWORD _Image_ConvertBpp(ULONG bitmapFormat) {
    switch (bitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

// Mapping 0 is direct colour, where the colour space alone gives the size and colorDepth is
// ignored. Mapping 1 is indexed, where depths 0, 1 and 2 mean 1, 4 and 8 bits. Any other
// combination gives 0.
DWORD GetBPP(BYTE colorSpace, BYTE colorMapping, BYTE colorDepth) {
    if (colorMapping == 0) return colorSpace == XL_COLORSPACE_RGB ? 24 : colorSpace == XL_COLORSPACE_GRAY ? 8 : 0;
    if (colorMapping == 1) return colorDepth == 0 ? 1 : colorDepth == 1 ? 4 : colorDepth == 2 ? 8 : 0;
    return 0;
}

// Shifts a whole row in place, with zeros entering at its end. It must run from left to right,
// because each byte takes the upper bits of its right neighbour before that neighbour changes. The
// bytes 0x12 0x80 shifted by 3 become 0x94 0x00.
void _Image_ShiftLeft(BYTE* row, DWORD bytes, DWORD bits) {
    if (!row || bits == 0 || bits > 7) return;
    for (DWORD i = 0; i < bytes; ++i) {
        BYTE next = i + 1 < bytes ? row[i + 1] : 0;
        row[i] = (BYTE)(row[i] << bits | next >> (8 - bits));
    }
}

void SetMirrorX(BYTE* row, DWORD width, DWORD rowBytes, DWORD bitsPerPixel) {
    if (!row || width == 0) return;
    // Only the bytes that hold pixels are reversed, so alignment padding behind them stays at the
    // end of the row.
    DWORD used = (DWORD)(((SIZE_T)width * bitsPerPixel + 7) / 8);
    if (used > rowBytes) return;
    switch (bitsPerPixel) {
    case 1:
        ReverseBytes(row, used);
        for (DWORD i = 0; i < used; ++i) row[i] = ReverseBits(row[i]);
        // Reversing the whole bytes brings the unused trailing bits to the front, and this shift
        // pushes them out again. A width of 10 uses 2 bytes with 6 spare bits, so the shift is 6;
        // a multiple of 8 needs none.
        _Image_ShiftLeft(row, used, (8 - width % 8) % 8);
        break;
    case 4:
        ReverseBytes(row, used);
        // Byte reversal leaves the two pixels within each byte in their old order, so the halves
        // are exchanged as well. With an odd width the spare half then leads the row and is
        // shifted out.
        for (DWORD i = 0; i < used; ++i) row[i] = (BYTE)(row[i] << 4 | row[i] >> 4);
        if (width % 2) _Image_ShiftLeft(row, used, 4);
        break;
    case 8: ReverseBytes(row, used); break;
    case 24:
        // Whole pixels of three bytes change places; reversing the single bytes would also turn
        // the colour order around.
        for (DWORD i = 0, j = width - 1; i < j; ++i, --j)
            for (int k = 0; k < 3; ++k) {
                BYTE t = row[3 * i + k];
                row[3 * i + k] = row[3 * j + k];
                row[3 * j + k] = t;
            }
        break;
    default: break;
    }
}

// Classifies a translation by sending four probe values through it, so that rows can be converted
// without asking the engine for each pixel. The result steers ColorOf and the copy branches of
// _Image_ExtractImage.
int _Image_CheckXlateObj(XLATEOBJ* pxlo, DWORD bitsPerPixel) {
    if (!pxlo || bitsPerPixel <= 8) return IMAGE_XLATE_NONE;
    // The probes below are 24-bit and 32-bit colours, which say nothing about 16-bit pixels, so
    // those are translated one by one.
    if (bitsPerPixel == 16) return IMAGE_XLATE_PIXEL;
    ULONG r = Xlate(pxlo, 0x0000FF), g = Xlate(pxlo, 0x00FF00), b = Xlate(pxlo, 0xFF0000), top = Xlate(pxlo, 0xFF000000);
    if (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF && (top & 0xFFFFFF) == 0) return IMAGE_XLATE_SWAP;
    // The three colours come back unchanged, and the fourth probe shows what happens to the byte
    // above them. IMAGE_XLATE_THREEOF4 ends in ColorOf's default case, which drops that byte.
    // IMAGE_XLATE_NONE at 24 bits lets the extraction copy rows as they are.
    if (r == 0x0000FF && g == 0x00FF00 && b == 0xFF0000) {
        if (top == 0) return bitsPerPixel == 24 ? IMAGE_XLATE_PIXEL : IMAGE_XLATE_THREEOF4;
        if (top == 0xFF000000 && bitsPerPixel == 24) return IMAGE_XLATE_NONE;
    }
    return IMAGE_XLATE_PIXEL;
}

// Writes three bytes per pixel, blue first, so out needs 3 * width bytes. Reading starts at bit 0
// of in, which means the caller has already advanced in to the first pixel's byte.
void _Image_XlateColor(BYTE* out, const BYTE* in, DWORD width, DWORD bitsPerPixel, XLATEOBJ* pxlo, int xlate) {
    if (!out || !in) return;
    for (DWORD i = 0; i < width; ++i) {
        ULONG c = ColorOf(ReadPixel(in, 0, i, bitsPerPixel), bitsPerPixel, pxlo, xlate);
        out[3 * i] = (BYTE)c;
        out[3 * i + 1] = (BYTE)(c >> 8);
        out[3 * i + 2] = (BYTE)(c >> 16);
    }
}

void _Image_XlateColorAndXbppTo1bppForRop184(BYTE* out, const BYTE* in, DWORD width, DWORD bitsPerPixel,
                                             XLATEOBJ* pxlo, int xlate) {
    if (out && in) MaskRow(out, in, 0, width, bitsPerPixel, pxlo, xlate);
}

// Copies part of a surface into a new packed block: each row is translated or copied, reduced if
// asked, and the finished block is mirrored sideways at the end. On success *block is the handle
// and the result its locked memory, both for the caller to unlock and free. On failure both are
// null and nothing stays allocated.
BYTE* _Image_ExtractImage(SURFOBJ* pso, DWORD width, DWORD height, const POINTL* source, XLATEOBJ* pxlo, int mode,
                          HGLOBAL* block, const ImageResoRecord* reso, DWORD mirror) {
    // Cleared before any test, so that a caller's cleanup finds no stale handle after an early
    // return.
    if (block) *block = nullptr;
    if (!pso || !source || !block || width == 0 || height == 0) return nullptr;
    DWORD bpp = _Image_ConvertBpp(pso->iBitmapFormat);
    if (!ReadableSurface(pso, bpp) || source->x < 0 || source->y < 0 ||
        (LONGLONG)source->x + width > pso->sizlBitmap.cx || (LONGLONG)source->y + height > pso->sizlBitmap.cy)
        return nullptr;
    if (bpp == 16 && !pxlo) return nullptr; // 16-bit pixels mean nothing without their translation
    // Deep pixels leave as 24-bit colour, indexed ones keep their depth, and a mask has one bit.
    // These are exactly the depths SetMirrorX can turn.
    DWORD outBits = mode == IMAGE_EXTRACT_MASK ? 1 : bpp > 8 ? 24 : bpp;
    // The converter is fed 24-bit rows, so indexed and mask output keeps the source size even when
    // a reduction record is given.
    bool reduce = reso && reso->on && reso->handle && outBits == 24;
    DWORD outWidth = reduce ? reso->width : width, outHeight = reduce ? reso->height : height;
    if (outWidth == 0 || outHeight == 0) return nullptr;
    SIZE_T rowBytes = ((SIZE_T)width * outBits + 7) / 8;
    SIZE_T outRowBytes = ((SIZE_T)outWidth * outBits + 7) / 8;
    // The product is tested before the allocation. It also guarantees that the casts of row and
    // block sizes to DWORD lose nothing.
    if ((unsigned long long)outRowBytes * outHeight > kLargestBlock) return nullptr;
    // GHND gives zeroed memory, so rows the reduction does not deliver stay zero rather than
    // holding leftover heap contents.
    HGLOBAL h = GlobalAlloc(GHND, outRowBytes * outHeight);
    if (!h) return nullptr;
    BYTE* data = static_cast<BYTE*>(GlobalLock(h));
    SIZE_T firstBit = (SIZE_T)source->x * bpp;
    // The first pixel may start inside a byte, so a row can span one byte more than it fills. With
    // 1 bit per pixel, x = 5 and width 12, the read covers (5 + 12 + 7) / 8 = 3 bytes while the
    // output row has 2.
    SIZE_T readBytes = (firstBit % 8 + (SIZE_T)width * bpp + 7) / 8;
    // One block serves two buffers: the copy of a source row at the start and, when reducing, the
    // converted full-width row behind it. Freeing work therefore releases both.
    BYTE* work = static_cast<BYTE*>(GlobalAlloc(GPTR, (reduce ? rowBytes : 0) + readBytes + 1));
    if (!data || !work) {
        if (work) GlobalFree(work);
        if (data) GlobalUnlock(h);
        GlobalFree(h);
        return nullptr;
    }
    int xlate = _Image_CheckXlateObj(pxlo, bpp);
    BYTE* line = reduce ? work + readBytes + 1 : nullptr;
    DWORD outRows = 0;
    bool ok = true;
    for (DWORD r = 0; r < height && ok && outRows < outHeight; ++r) {
        // Vertical mirroring is done by reading the source rows from the bottom up; the output is
        // still filled from the top.
        LONG y = source->y + (LONG)((mirror & IMAGE_MIRROR_Y) ? height - 1 - r : r);
        const BYTE* src = SurfaceRow(pso, y) + firstBit / 8;
        BYTE* dst = reduce ? line : data + (SIZE_T)outRows * outRowBytes;
        // A one-bit source does not come here even for a mask. Its bits are copied untranslated by
        // the next branch, and _Image_DrawImageMask accounts for the translation in its palette.
        if (mode == IMAGE_EXTRACT_MASK && bpp != 1) {
            MaskRow(dst, src, (DWORD)(firstBit % 8), width, bpp, pxlo, xlate);
        } else if (bpp <= 8) {
            // The row is aligned in a copy because the shift works in place and the surface must
            // not change. Only rowBytes are taken afterwards, which leaves out the extra byte read
            // for the shift.
            memcpy(work, src, readBytes);
            _Image_ShiftLeft(work, (DWORD)readBytes, (DWORD)(firstBit % 8));
            memcpy(dst, work, rowBytes);
        } else if (xlate == IMAGE_XLATE_NONE && bpp == 24) {
            memcpy(dst, src, rowBytes);
        } else {
            _Image_XlateColor(dst, src, width, bpp, pxlo, xlate);
        }
        if (!reduce) {
            ++outRows;
            continue;
        }
        // The converter takes one source row at a time and need not have an output row ready after
        // each. Zero means carry on, a negative value abandons the image, and an output row counts
        // only once it has been fetched.
        int made = ResoConv_ConvertData(reso->handle, line, (DWORD)rowBytes, width, 24);
        if (made < 0) ok = false;
        else if (made > 0 &&
                 ResoConv_GetLineData(reso->handle, data + (SIZE_T)outRows * outRowBytes, (DWORD)outRowBytes) > 0)
            ++outRows;
    }
    GlobalFree(work);
    if (!ok) {
        GlobalUnlock(h);
        GlobalFree(h);
        return nullptr;
    }
    // Sideways mirroring waits until all rows are made, so it works on the final width and depth,
    // after any reduction.
    if (mirror & IMAGE_MIRROR_X)
        for (DWORD r = 0; r < outHeight; ++r)
            SetMirrorX(data + (SIZE_T)r * outRowBytes, outWidth, (DWORD)outRowBytes, outBits);
    *block = h;
    return data;
}

namespace {

// Owns the extracted pixels and the palette of one image, so that every early return in the
// drawing functions releases them. The block must be unlocked before it is freed; members that are
// null are left alone.
struct Extracted {
    HGLOBAL block = nullptr;
    BYTE* data = nullptr;
    BYTE* palette = nullptr;
    ~Extracted() {
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        if (palette) GlobalFree(palette);
    }
};

// The header of a source image into the target rectangle.
bool MakeHeader(const RECTL& target, DWORD sendWidth, DWORD sendHeight, const FLOAT* scale, ImageHeader* header) {
    // The position and size come from the ordered rectangle, so a mirrored target still starts at
    // its top left corner. The mirroring itself is applied to the pixels during extraction.
    RECTL o = Ordered(target);
    LONGLONG dw = (LONGLONG)o.right - o.left, dh = (LONGLONG)o.bottom - o.top;
    // Every size travels in 16 bits: a wider image is refused, never wrapped.
    if (sendWidth == 0 || sendHeight == 0 || sendWidth > kLargestSide || sendHeight > kLargestSide || dw <= 0 ||
        dh <= 0 || dw > kLargestSide || dh > kLargestSide)
        return false;
    *header = {};
    header->destX = (FLOAT)o.left;
    header->destY = (FLOAT)o.top;
    // Without a scale the field keeps the zeros the header was just cleared to.
    if (scale) memcpy(header->scale, scale, sizeof header->scale);
    header->sendWidth = (WORD)sendWidth;
    header->sendHeight = (WORD)sendHeight;
    header->sourceKind = 2;
    header->paletteBits = 8;
    header->sendState = 1;
    header->destWidth = (LONG)dw;
    header->destHeight = (LONG)dh;
    return true;
}

} // namespace

// Extracts the image, builds its palette and has its colours judged, then takes one of two ways.
// In batch mode it is stored with its clip in the pending list and left unconverted here;
// otherwise its colours are converted and it is written at once. A full list or a failed
// extraction turns the first way into the second.
BOOL _Image_DrawImage(PDEV* pdev, SURFOBJ* pso, BOOL, DWORD width, DWORD height, const POINTL* source,
                      const POINTL*, const RECTL* target, XLATEOBJ* pxlo, const FLOAT* scale, CLIPOBJ* pco,
                      const ImageResoRecord* reso, BOOL plainCopy) {
    if (!pdev || !pso || !source || !target) return FALSE;
    bool batch = pdev->colorConv && ColorConv_QueryImageConversionType(pdev->colorConv) == COLORCONV_IMAGE_BATCH;
    // The reduction record also carries the plain source size when nothing is reduced, so its
    // sizes can be used without looking at its on flag.
    DWORD sendWidth = reso ? reso->width : width, sendHeight = reso ? reso->height : height;
    ImageHeader header;
    if (!MakeHeader(*target, sendWidth, sendHeight, scale, &header)) return FALSE;
    DWORD mirror = MirrorOf(*target);
    DWORD bits = _Image_ConvertBpp(pso->iBitmapFormat);
    if (bits == 0) return FALSE;
    bool indexed = bits <= 8;
    header.format = indexed ? COLORJUDGE_FORMAT_INDEXED : COLORJUDGE_FORMAT_RGB;
    if (!indexed) bits = 24;
    // The header counts bits per index for a palette image but bits per component for RGB, while
    // the data size needs the full pixel. For 10 by 4 pixels that is 5 * 4 = 20 bytes at 4 bits
    // and 30 * 4 = 120 at 24.
    header.bitsPerPixel = (BYTE)(indexed ? bits : 8);
    header.dataSize = (DWORD)((((SIZE_T)sendWidth * bits + 7) / 8) * sendHeight);

    // An image meant to wait had no device clip set for it; drawn at once
    // after a flush, it must not take the last waiting image's clip.
    bool unclipped = false;
    Extracted image;
    image.data = _Image_ExtractImage(pso, width, height, source, pxlo, IMAGE_EXTRACT_COLOR, &image.block, reso, mirror);
    if (!image.data && batch) {
        // Memory runs short: the waiting images go out without the engine,
        // freeing theirs, and this one is drawn at once.
        if (Image_OutputZafImage(pdev, 0) != 0) return FALSE;
        batch = false;
        unclipped = true;
        image.data =
            _Image_ExtractImage(pso, width, height, source, pxlo, IMAGE_EXTRACT_COLOR, &image.block, reso, mirror);
    }
    if (!image.data) return FALSE;

    BOOL blackAndWhite = FALSE;
    if (indexed) {
        DWORD entries = 1u << bits;
        // A table shorter than the depth allows limits the palette to the entries it has: a 4-bit
        // image with a table of 10 gets 10 colours, not 16.
        if (pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && pxlo->cEntries < entries) entries = pxlo->cEntries;
        if (entries == 0) return FALSE;
        image.palette = static_cast<BYTE*>(GlobalAlloc(GPTR, entries * 3));
        if (!image.palette) return FALSE;
        // Starts true unless this is a plain copy, and the first entry that is neither black nor
        // white clears it. The flag is passed on to the palette conversion below.
        blackAndWhite = !plainCopy;
        for (DWORD i = 0; i < entries; ++i) {
            ULONG c = Xlate(pxlo, i) & 0xFFFFFF;
            image.palette[3 * i] = (BYTE)c;
            image.palette[3 * i + 1] = (BYTE)(c >> 8);
            image.palette[3 * i + 2] = (BYTE)(c >> 16);
            if (c != 0 && c != kWhite) blackAndWhite = FALSE;
        }
        header.paletteEntries = (SHORT)entries;
        header.paletteSize = (WORD)(entries * 3);
        header.palette = image.palette;
    }

    // The judging sees the translated but unconverted colours, and it comes before the batch
    // decision so that waiting images are counted like those drawn at once.
    if (ColorJudge_JudgeObjectColor(pdev->colorJudge, &pdev->pageCtrl.fewColor, pdev, image.data, sendWidth,
                                    sendHeight, image.palette, (DWORD)header.paletteEntries, header.format, bits,
                                    0) != 0)
        return FALSE;

    if (batch) {
        // Three outcomes: stored, and the call is done; no free element, and the waiting images
        // are written first so that this one can follow them directly; anything else is an error.
        int saved = _Image_SaveDataToImagelink(pdev->pendingImages, pco, target, &header, &image.data, &image.block);
        if (saved == IMAGE_SAVE_OK) return TRUE;
        if (saved != IMAGE_SAVE_NO_ELEMENT) return FALSE;
        if (Image_OutputZafImage(pdev, 0) != 0) return FALSE;
        unclipped = true;
    }
    if (unclipped) {
        RECTL bounds = Ordered(*target);
        if (!Graph_bDoClipObj(pdev, pco, &bounds)) return FALSE;
    }

    ImageOutput out = {XL_COLORSPACE_RGB, (BYTE)(indexed ? 1 : 0), (BYTE)bits, plainCopy, TRUE};
    if (indexed) {
        // Large enough for the biggest palette an 8-bit image can have, at three bytes per entry.
        BYTE converted[256 * 3];
        int r = ColorConv_ConvertImage(pdev->colorConv, nullptr, nullptr, sendWidth, sendHeight, image.palette,
                                       converted, (DWORD)header.paletteEntries, COLORJUDGE_FORMAT_INDEXED, bits,
                                       blackAndWhite);
        // A grey palette has one byte per entry instead of three, so 16 entries shrink from 48
        // bytes to 16. The pixel data holds indexes and stays as it is.
        if (r == COLORCONV_GRAY) {
            header.format = 10;
            header.paletteSize = (WORD)header.paletteEntries;
            out.colorSpace = XL_COLORSPACE_GRAY;
            memcpy(image.palette, converted, (DWORD)header.paletteEntries);
        } else if (r == COLORCONV_COLOR) {
            memcpy(image.palette, converted, header.paletteSize);
        } else {
            return FALSE;
        }
    } else {
        // The pixels are converted in place. A grey result needs one byte per pixel, which makes
        // the data exactly a third: 24-bit rows are stored without padding, so 120 bytes become
        // 40.
        int r = ColorConv_ConvertImage(pdev->colorConv, image.data, image.data, sendWidth, sendHeight, nullptr,
                                       nullptr, 0, COLORJUDGE_FORMAT_RGB, 24, FALSE);
        if (r == COLORCONV_GRAY) {
            header.format = 3;
            header.dataSize /= 3;
            out.colorSpace = XL_COLORSPACE_GRAY;
            out.bits = 8;
        } else if (r != COLORCONV_COLOR) {
            return FALSE;
        }
    }
    return _Image_WriteImage(pdev, &header, &out, image.data);
}

// Draws the image as one bit per pixel with a palette of two colours, written directly rather than
// through the pending list. The reduction record is ignored and the mask goes out at its source
// size.
BOOL _Image_DrawImageMask(PDEV* pdev, SURFOBJ* pso, DWORD width, DWORD height, const POINTL* source,
                          const RECTL* target, XLATEOBJ* pxlo, const FLOAT* scale, BYTE, const ImageResoRecord*) {
    if (!pdev || !pso || !source || !target) return FALSE;
    ImageHeader header;
    if (!MakeHeader(*target, width, height, scale, &header)) return FALSE;
    // Matches what MaskRow produces: bit 0 is black, bit 1 is white.
    BYTE palette[6] = {0, 0, 0, 255, 255, 255};
    // One-bit sources reach the device with their raw bits, so the palette has to carry the
    // translation. If index 0 translates to white, the entries are exchanged here instead of the
    // bits.
    if (pso->iBitmapFormat == BMF_1BPP)
        for (int i = 0; i < 2; ++i) memset(palette + 3 * i, (Xlate(pxlo, (ULONG)i) & 0xFFFFFF) == kWhite ? 255 : 0, 3);
    Extracted image;
    image.data = _Image_ExtractImage(pso, width, height, source, pxlo, IMAGE_EXTRACT_MASK, &image.block, nullptr,
                                     MirrorOf(*target));
    if (!image.data) return FALSE;
    XLImageBlock block = {};
    block.destX = (LONG)header.destX;
    block.destY = (LONG)header.destY;
    block.colorMapping = 1;
    block.colorSpace = XL_COLORSPACE_RGB;
    block.colorDepth = 0;
    // Run-length coding is used when the job asks for lossless compression; with every other
    // method the mask goes out uncompressed.
    block.compression = XLIMAGE_COMP_NONE;
    if (JobCompressMethod(pdev) == IMAGE_COMPRESS_LOSSLESS) block.compression = XLIMAGE_COMP_RLE;
    // The order matters: palette and cursor must be in place before the image begins, and the data
    // lies between begin and end. The chain stops at the first write that fails.
    return xl_setcolorspace_palette(pdev, XL_COLORSPACE_RGB, 2, 6, palette) == XL_OK &&
           xl_setcursor(pdev, block.destX, block.destY) == XL_OK &&
           xl_beginimage(pdev, 1, 0, header.sendWidth, header.sendHeight, (WORD)header.destWidth,
                         (WORD)header.destHeight) == XL_OK &&
           MakeImageData(pdev, (width + 7) / 8, height, &block, image.data) && xl_endimage(pdev) == XL_OK;
}

// ---------------------------------------------------------------- blits

namespace {

// What one blit call brings.
struct Blit {
    // Null until _Image_BitBlt has looked it up from the target surface; the entries leave it
    // empty.
    PDEV* pdev;
    SURFOBJ* target;
    SURFOBJ* source;
    SURFOBJ* mask;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    // As the engine gave it, possibly with swapped edges. MirrorOf needs that direction, so code
    // that wants an ordered rectangle takes a copy.
    RECTL* targetRect;
    POINTL sourcePoint;
    POINTL* maskPoint;
    BRUSHOBJ* brush;
    POINTL* brushOrigin;
    DWORD rop4;
    LONG width, height; // the source extent
};

// The fills and engine blits call this before they draw, so that images still waiting in the list
// reach the page first and stay underneath.
bool Flush(PDEV* pdev) { return Image_OutputZafImage(pdev, 1) == 0; }

// A 1:1 blit under a rectangular clip that it reaches outside of: the
// rectangle is cut to the clip instead of the clip being set.
bool _Image_IsSelfClipImage(const Blit& b, const RECTL& rect) {
    const CLIPOBJ* pco = b.clip;
    if (!pco || pco->iDComplexity != DC_RECT) return false;
    // Equal extents mean the blit does not stretch. A stretched one is left to the device clip,
    // and the width is compared in 64 bits.
    if (b.width != (LONGLONG)rect.right - rect.left || b.height != (LONGLONG)rect.bottom - rect.top) return false;
    return rect.left < pco->rclBounds.left || rect.top < pco->rclBounds.top || rect.right > pco->rclBounds.right ||
           rect.bottom > pco->rclBounds.bottom;
}

// For a rectangle wholly outside the clip the edges cross over. PrepareFill recognises that and
// reports an empty fill.
void _Image_SelfClipImage(const CLIPOBJ* pco, RECTL* rect) {
    if (rect->left < pco->rclBounds.left) rect->left = pco->rclBounds.left;
    if (rect->top < pco->rclBounds.top) rect->top = pco->rclBounds.top;
    if (rect->right > pco->rclBounds.right) rect->right = pco->rclBounds.right;
    if (rect->bottom > pco->rclBounds.bottom) rect->bottom = pco->rclBounds.bottom;
}

// The flush, the self-clip and the device clip of a fill; false on failure,
// *empty when nothing is left to fill.
bool PrepareFill(const Blit& b, RECTL* rect, bool* empty) {
    *empty = false;
    // The flush must come before the clip is set, because writing the waiting images can leave
    // their own clip on the device.
    if (!Flush(b.pdev)) return false;
    *rect = Ordered(*b.targetRect);
    CLIPOBJ* pco = b.clip;
    // After the cut no device clip is needed, so a null clip is passed on. A fill from 0 to 100
    // under a clip from 10 to 50 is simply drawn from 10 to 50.
    if (_Image_IsSelfClipImage(b, *rect)) {
        _Image_SelfClipImage(b.clip, rect);
        pco = nullptr;
        if (rect->left >= rect->right || rect->top >= rect->bottom) {
            *empty = true;
            return true;
        }
    }
    return Graph_bDoClipObj(b.pdev, pco, rect) != FALSE;
}

BOOL BrushFill(const Blit& b) {
    RECTL rect;
    bool empty;
    if (!PrepareFill(b, &rect, &empty)) return FALSE;
    if (empty) return TRUE;
    POINTL zero = {0, 0};
    const POINTL* origin = b.brushOrigin ? b.brushOrigin : &zero;
    DWORD rop4 = b.rop4;
    // One painting of the rectangle with the given brush kind and without an outline. A
    // transparent stamp runs it twice over the same pixels, the second time with the stamp's
    // brush.
    auto pass = [&](BYTE kind) {
        return Graph_bSetObjectColor(b.pdev, kind, origin, b.brush, &rop4) && xl_setpensource_null(b.pdev) == XL_OK &&
               xl_setfillmode(b.pdev, 1) == XL_OK &&
               xl_rectangle(b.pdev, rect.left, rect.top, rect.right, rect.bottom) == XL_OK;
    };
    if (!pass(GRAPH_OBJ_BRUSH)) return FALSE;
    if (jobCtrl_isStampDrawMode(b.pdev) && jobCtrl_isStampTransparency(b.pdev) && !pass(GRAPH_OBJ_STAMP_BRUSH))
        return FALSE;
    return TRUE;
}

// ROP4 0x0000 black, 0xFFFF white.
BOOL SolidFill(const Blit& b) {
    RECTL rect;
    bool empty;
    if (!PrepareFill(b, &rect, &empty)) return FALSE;
    if (empty) return TRUE;
    PDEV* pdev = b.pdev;
    bool white = b.rop4 == 0xFFFF;
    if (xl_setcolorspace_simple(pdev, XL_COLORSPACE_GRAY) != XL_OK ||
        xl_setbrushsource_gray(pdev, white ? 255 : 0) != XL_OK || xl_setpensource_null(pdev) != XL_OK)
        return FALSE;
    BYTE color[3], converted[3];
    memset(color, white ? 0xFF : 0, sizeof color);
    int r = ColorConv_ConvertTextGraph(pdev->colorConv, pdev->colorJudge, pdev, &pdev->jobDevmode, color, converted,
                                       1, 1, COLORCONV_GRAPHICS, 0);
    if (r != COLORCONV_COLOR && r != COLORCONV_GRAY) return FALSE;
    if (xl_setcolorspace_simple(pdev, r == COLORCONV_GRAY ? XL_COLORSPACE_GRAY : XL_COLORSPACE_RGB) != XL_OK ||
        xl_setfillmode(pdev, 1) != XL_OK || xl_setpensource_null(pdev) != XL_OK)
        return FALSE;
    // 0xF0 is the pattern copy, which paints the brush alone. It has to be set here because an
    // earlier source copy may have left its own ROP on the device.
    if (xl_setrop(pdev, 0xF0) != XL_OK || xl_setpainttxmode(pdev, 0) != XL_OK || xl_setsourcetxmode(pdev, 0) != XL_OK)
        return FALSE;
    return xl_rectangle(pdev, rect.left, rect.top, rect.right, rect.bottom) == XL_OK;
}

BOOL EngineBlit(Blit& b) {
    if (!Flush(b.pdev)) return FALSE;
    return EngBitBlt(b.target, b.source, b.mask, b.clip, b.xlate, b.targetRect, &b.sourcePoint, b.maskPoint, b.brush,
                     b.brushOrigin, b.rop4);
}

// The ROP3s that do not read the brush.
bool _CheckUseBrushNTKM(BYTE rop3) {
    // In these codes both hex digits are equal, which means the result does not depend on the
    // pattern: 0xCC is a plain copy, while 0xB8 reads the brush. The other four of this kind,
    // 0x00, 0x55, 0xAA and 0xFF, are dispatched elsewhere by _Image_BitBlt.
    switch (rop3) {
    case 0x11: case 0x22: case 0x33: case 0x44: case 0x66: case 0x77:
    case 0x88: case 0x99: case 0xBB: case 0xCC: case 0xDD: case 0xEE: return false;
    default: return true;
    }
}

// A mask image: ROP3 0xB8 or 0xE2 through a solid brush, from a source
// whose pixels are all black or white.
bool _Image_IsRop184(const Blit& b, BYTE rop3, const POINTL& at, LONG width, LONG height) {
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not a single colour; such a blit is drawn
    // as an ordinary image.
    if ((rop3 != 0xB8 && rop3 != 0xE2) || !b.brush || b.brush->iSolidColor == 0xFFFFFFFF) return false;
    SURFOBJ* pso = b.source;
    DWORD bpp = _Image_ConvertBpp(pso->iBitmapFormat);
    if (!ReadableSurface(pso, bpp)) return false;
    auto blackOrWhite = [](ULONG c) { return c == 0 || c == kWhite; };
    // With one bit per pixel there are two possible colours, so testing both translations replaces
    // the scan.
    if (bpp == 1) return blackOrWhite(Xlate(b.xlate, 0) & 0xFFFFFF) && blackOrWhite(Xlate(b.xlate, 1) & 0xFFFFFF);
    int xlate = _Image_CheckXlateObj(b.xlate, bpp);
    if (bpp == 16 && !b.xlate) return false;
    // Reads every pixel until one has another colour. The rectangle must already be cut to the
    // surface by CutSource, as neither rows nor columns are tested here.
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = SurfaceRow(pso, at.y + y);
        for (LONG x = 0; x < width; ++x)
            if (!blackOrWhite(ColorOf(ReadPixel(row, 0, (DWORD)(at.x + x), bpp), bpp, b.xlate, xlate))) return false;
    }
    return true;
}

// Cuts the source to the surface. The target edge of each cut-off side
// moves by the cut in target units (scaled for a stretching blit), so that
// what remains is drawn where it would have been, at the same scale. False
// when nothing remains.
bool CutSource(SURFOBJ* pso, POINTL* at, LONG* width, LONG* height, RECTL* target) {
    LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
    // Works on one axis. A source start of -10, extent 100, limit 60 and target 0 to 200 gives
    // before 10 and after 30: the target becomes 20 to 140, the start 0 and the extent 60, still
    // at twice the size.
    auto cut = [](LONG* start, LONG* extent, LONG limit, LONG* near, LONG* far) {
        LONG full = *extent;
        if (full <= 0) return false;
        LONGLONG before = *start < 0 ? -(LONGLONG)*start : 0;
        LONGLONG end = (LONGLONG)*start + full;
        LONGLONG after = end > limit ? end - limit : 0;
        // Nothing of this axis lies on the surface. The test also keeps the remaining extent above
        // zero.
        if (before + after >= full) return false;
        LONGLONG span = (LONGLONG)*far - *near; // signed: a mirrored target runs backwards
        // The old near edge is kept because both new edges are measured from it and the next
        // statement overwrites it.
        LONG n = *near;
        *near = (LONG)(n + span * before / full);
        *far = (LONG)(n + span - span * after / full);
        *start = (LONG)(*start + before);
        *extent = (LONG)(full - before - after);
        return true;
    };
    return cut(&at->x, width, cx, &target->left, &target->right) &&
           cut(&at->y, height, cy, &target->top, &target->bottom);
}

// Cuts the source to its surface, decides between mask and image, sets ROP, brush and clip,
// prepares a possible reduction and hands over to the matching draw function. A blit with nothing
// left to draw returns TRUE before any device setting is written.
BOOL _Image_DoSourceCopy(Blit& b, int callKind, BYTE rop3) {
    PDEV* pdev = b.pdev;
    SURFOBJ* pso = b.source;
    if (!pso) return BadArguments();
    DWORD bpp = _Image_ConvertBpp(pso->iBitmapFormat);
    // Without a translation only 24-bit pixels can be taken as colours; indexes, 16-bit and 32-bit
    // pixels are refused.
    if (bpp == 0 || (!b.xlate && bpp != 24)) return FALSE;
    if (!ReadableSurface(pso, bpp)) return FALSE;
    POINTL at = b.sourcePoint;
    LONG width = b.width, height = b.height;
    RECTL target = *b.targetRect;
    if (!CutSource(pso, &at, &width, &height, &target)) return TRUE; // nothing of the source is on the surface
    // The cut divides in whole numbers, so a strongly shrunk target can end up without width or
    // height. Leaving here also keeps the divisors of the scale below from being zero.
    if (target.left == target.right || target.top == target.bottom) return TRUE;
    RECTL bounds = Ordered(target);
    // The destination travels in 16 bits: a larger one is refused here, before
    // anything is set for it.
    if ((LONGLONG)bounds.right - bounds.left > kLargestSide || (LONGLONG)bounds.bottom - bounds.top > kLargestSide)
        return FALSE;
    POINTL maskPoint = b.maskPoint ? *b.maskPoint : POINTL{0, 0};
    if (maskPoint.x < 0) maskPoint.x = 0;
    if (maskPoint.y < 0) maskPoint.y = 0;

    bool maskImage = _Image_IsRop184(b, rop3, at, width, height);
    // The colour conversion decides first whether the image waits for the
    // batch: a batch it ends is written before this image's settings.
    if (pdev->colorConv &&
        ColorConv_CheckConditionImage(pdev->colorConv, pdev->pendingImages, &pdev->jobDevmode, pdev, (DWORD)width,
                                      (DWORD)height, bpp, 2, rop3, (DWORD)callKind) != 0)
        return FALSE;
    if (xl_setrop(pdev, rop3) != XL_OK) return FALSE;
    bool plainCopy = callKind == 2 && rop3 == 0xCC;
    POINTL zero = {0, 0};
    BRUSHOBJ* brush = _CheckUseBrushNTKM(rop3) ? b.brush : nullptr;
    if (!Graph_bSetObjectColor(pdev, GRAPH_OBJ_BRUSH, b.brushOrigin ? b.brushOrigin : &zero, brush, nullptr))
        return FALSE;
    bool batch = pdev->colorConv && ColorConv_QueryImageConversionType(pdev->colorConv) == COLORCONV_IMAGE_BATCH;
    // In batch mode the clip is not set now but handed to _Image_DrawImage, which stores it with
    // the waiting image or sets it if the image is drawn at once after all.
    if (!batch && !Graph_bDoClipObj(pdev, b.clip, &bounds)) return FALSE;

    // Starts as no reduction with the source size, so the scale and the draw call can read its
    // sizes in either case.
    ImageResoRecord reso = {0, nullptr, (DWORD)width, (DWORD)height};
    // Reduction is limited to plain copies of deep pixels. Indexed images, masks and other ROPs
    // keep their size, as the extraction reduces 24-bit output only.
    if (plainCopy && bpp > 8 && (DDMS_GetShort(pdev, kDdmReduceImages) & 0xFF) != 0 &&
        DDMS_GetShort(pdev, kDdmReduceResolution) != 0) {
        RESOCONV* handle = ResoConv_GetHandle();
        WORD newWidth = 0, newHeight = 0;
        LONG yRes = DDMS_GetShort(pdev, DDM_YRESOLUTION);
        LONG xRes = DDMS_GetShort(pdev, DDM_PRINTQUALITY);
        // The vertical resolution falls back to the horizontal one when it is not positive. The
        // reduction is used only if at least one side becomes smaller and the converter accepts
        // the sizes.
        if (handle && ResoConv_Init(handle, 1, xRes, yRes > 0 ? yRes : xRes, DDMS_GetShort(pdev, kDdmReduceResolution)) &&
            ResoConv_GetNewSize(handle, width, height, bounds.right - bounds.left, bounds.bottom - bounds.top, &newWidth,
                                &newHeight) &&
            (newWidth < width || newHeight < height) &&
            ResoConv_CreateConvParam(handle, width, height, newWidth, newHeight)) {
            reso = {1, handle, newWidth, newHeight};
        } else {
            ResoConv_FreeHandle(handle); // the source size is sent
        }
    }
    // Sent pixels per target pixel: an image of 300 pixels drawn 600 wide has a scale of 0.5.
    FLOAT scale[6] = {(FLOAT)reso.width / (FLOAT)(bounds.right - bounds.left), 0, 0,
                      (FLOAT)reso.height / (FLOAT)(bounds.bottom - bounds.top), 0, 0};
    BOOL ok = maskImage ? _Image_DrawImageMask(pdev, pso, (DWORD)width, (DWORD)height, &at, &target, b.xlate, scale,
                                               rop3, &reso)
                        : _Image_DrawImage(pdev, pso, b.mask != nullptr, (DWORD)width, (DWORD)height, &at, &maskPoint,
                                           &target, b.xlate, scale, b.clip, &reso, plainCopy);
    // The converter must outlive the draw call, which uses it row by row, and is freed whether or
    // not the drawing succeeded.
    if (reso.handle) ResoConv_FreeHandle(reso.handle);
    return ok;
}

// The two bytes of a ROP4 are the ROP3s for the places where a mask is set and where it is not.
// When they agree the mask has no effect: 0xCCCC is one source copy, while 0xAACC goes to the
// engine.
bool EqualBytes(DWORD rop4) { return (rop4 & 0xFF) == (rop4 >> 8 & 0xFF); }

// All blit entries meet here. It finds the PDEV, starts the page before anything is drawn, works
// out the source extent and picks a fill, a source copy or the engine by the ROP4. The extent
// rectangle is the target for unstretched calls and the source for stretching ones.
BOOL _Image_BitBlt(Blit& b, const RECTL& extent, const GRAPH_JOBCALLS* job) {
    b.pdev = PdevOfSurface(b.target);
    if (!b.pdev) return BadArguments();
    if (b.pdev->ddiState & DDI_JOB_FAILED) return FALSE;
    if (!job || !job->informStartDDI) return BadArguments();
    if (job->informStartDDI(b.pdev) != 0) return FALSE;
    // Extents are worked in 64 bits: a rectangle spanning more than a LONG
    // holds is refused.
    LONGLONG w = (LONGLONG)extent.right - extent.left, h = (LONGLONG)extent.bottom - extent.top;
    // The direction is dropped here; mirroring is read later from the target rectangle.
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    if (w > kLargestExtent || h > kLargestExtent) return BadArguments();
    b.width = (LONG)w;
    b.height = (LONG)h;
    DWORD rop4 = b.rop4 & 0xFFFF;
    switch (rop4) {
    case 0x0000:
    case 0xFFFF: return SolidFill(b);
    // 0xAAAA leaves the destination as it is, so nothing is drawn and only the waiting images are
    // written.
    case 0xAAAA: return Flush(b.pdev) ? TRUE : FALSE;
    // These ROP3s do not read the source, so a rectangle painted with the brush is enough and a
    // null source is acceptable.
    case 0x0505: case 0x0A0A: case 0x0F0F: case 0x5050: case 0x5555: case 0x5A5A: case 0x5F5F:
    case 0xA0A0: case 0xA5A5: case 0xAFAF: case 0xF0F0: case 0xF5F5: case 0xFAFA: return BrushFill(b);
    // The high byte 0xAA leaves the page untouched where the mask is off. With a mask surface the
    // engine has to combine the two; without one it is drawn as a brush fill.
    case 0xAAA0:
    case 0xAAF0: return b.mask ? EngineBlit(b) : BrushFill(b);
    default: break;
    }
    if (EqualBytes(rop4)) return _Image_DoSourceCopy(b, 2, (BYTE)rop4);
    return EngineBlit(b);
}

} // namespace

BOOL Image_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4,
                     const GRAPH_JOBCALLS* job) {
    // A null source is accepted at this point because fills do not need one; _Image_DoSourceCopy
    // refuses it when a copy does.
    if (!psoTrg || !prclTrg) return BadArguments();
    POINTL at = pptlSrc ? *pptlSrc : POINTL{0, 0};
    Blit b = {nullptr, psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, at, pptlMask, pbo, pptlBrush, rop4, 0, 0};
    return _Image_BitBlt(b, *prclTrg, job);
}

BOOL Image_DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG, BRUSHOBJ* pbo, DWORD rop4, const GRAPH_JOBCALLS* job) {
    if (!psoDest || !prclDest || !prclSrc) return BadArguments();
    // Ordering yields the top left corner as the starting point, whichever way the rectangle was
    // given. The extent is taken from the source rectangle, and its difference from the target's
    // size is what makes the blit stretch.
    RECTL src = Ordered(*prclSrc);
    Blit b = {nullptr, psoDest, psoSrc, psoMask, pco, pxlo, prclDest, POINTL{src.left, src.top}, pptlMask, pbo,
              pptlHTOrg, rop4, 0, 0};
    return _Image_BitBlt(b, *prclSrc, job);
}

BOOL Image_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, const GRAPH_JOBCALLS* job) {
    if (!psoDest || !prclDest || !prclSrc) return BadArguments();
    RECTL src = Ordered(*prclSrc);
    // A stretch without a ROP is a plain copy, 0xCCCC, which reads no brush, so brush and origin
    // stay null.
    Blit b = {nullptr, psoDest, psoSrc, psoMask, pco, pxlo, prclDest, POINTL{src.left, src.top}, pptlMask, nullptr,
              nullptr, 0xCCCC, 0, 0};
    (void)pca;
    (void)pptlHTOrg;
    (void)iMode;
    return _Image_BitBlt(b, *prclSrc, job);
}

BOOL Image_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                       POINTL* pptlSrc, const GRAPH_JOBCALLS* job) {
    if (!psoDest || !psoSrc || !prclDest) return BadArguments();
    // From the device surface, which keeps no bits: a bitmap target is
    // erased to white (what the engine reads back of the page); on the
    // device itself nothing is written.
    if (psoSrc->iType != STYPE_BITMAP) {
        if (psoDest->iType == STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
        return PdevOfSurface(psoDest) ? TRUE : FALSE;
    }
    // A bitmap source can be copied to the device surface only; every other kind of target is
    // refused.
    if (psoDest->iType != STYPE_DEVICE) return FALSE;
    POINTL at = pptlSrc ? *pptlSrc : POINTL{0, 0};
    Blit b = {nullptr, psoDest, psoSrc, nullptr, pco, pxlo, prclDest, at, nullptr, nullptr, nullptr, 0xCCCC, 0, 0};
    // The extent comes from the target rectangle, so source and target have the same size and the
    // copy is never stretched.
    return _Image_BitBlt(b, *prclDest, job);
}
