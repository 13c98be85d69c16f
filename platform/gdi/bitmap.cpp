// Bitmaps as the blits see them and the blits themselves: DIB sections
// (engine bitmaps whose bits the application writes), the headers of packed
// DIBs, the stretch mode, and BitBlt, StretchBlt, MaskBlt, PlgBlt,
// StretchDIBits and SetDIBitsToDevice. A blit onto a printer context is one
// driver call as Windows makes it: DrvCopyBits for a plain copy of equal
// size, DrvStretchBlt for a plain copy of another size or mirrored,
// DrvBitBlt and DrvStretchBltROP for the other operations, DrvPlgBlt for a
// parallelogram, each where the driver hooks it, else the engine's
// EngBitBlt or EngStretchBltROP, which break the call down into what the
// driver hooks. Its source is an engine bitmap at the source's own depth
// with a translation of its colours to the device's. Onto a memory context
// the engine draws into the selected bitmap, unclipped. Not here: DIB_PAL_COLORS,
// compressed DIBs, file-mapped sections, turned or sheared world transforms
// for the rectangle blits, and the source context's own coordinate space
// (source coordinates are its bitmap's pixels).
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace plat {
namespace gdi {
namespace {

constexpr UINT kBitsOfFormat[] = {0, 1, 4, 8, 16, 24, 32}; // by BMF_*
// A DIB's rows at most: the engine's bitmaps hold no more.
constexpr uint64_t kMaxDibBytes = 256u << 20;

} // namespace

BitmapSurface::~BitmapSurface() {
    if (so) EngUnlockSurface(so); // the deletion at the making left the lock as the last reference
}

std::shared_ptr<BitmapSurface> MakeBitmapSurface(LONG cx, LONG cy, ULONG format, bool topDown) {
    std::shared_ptr<BitmapSurface> b;
    try {
        b = std::make_shared<BitmapSurface>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (format < BMF_1BPP || format > BMF_32BPP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG stride = (LONG)(((long long)cx * kBitsOfFormat[format] + 31) / 32 * 4);
    HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, stride, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    if (!hbm) return nullptr;
    b->surface = reinterpret_cast<HSURF>(hbm);
    b->so = EngLockSurface(b->surface);
    EngDeleteSurface(b->surface); // the lock keeps it until the object goes
    if (!b->so) return nullptr;
    return b;
}

// BI_BITFIELDS masks follow a 40-byte header; larger headers hold them.
bool ReadDibHeader(const BITMAPINFO* bmi, UINT usage, DibLayout* out) {
    const BITMAPINFOHEADER* h = bmi ? &bmi->bmiHeader : nullptr;
    if (!h || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    UINT bits = h->biBitCount;
    bool fields = h->biCompression == BI_BITFIELDS;
    // The header's known sizes: 40, then the versions whose masks sit in the header.
    bool knownSize = h->biSize == 40 || h->biSize == 52 || h->biSize == 56 || h->biSize == 108 || h->biSize == 124;
    ULONG format = 0;
    for (ULONG f = BMF_1BPP; f <= BMF_32BPP; ++f)
        if (kBitsOfFormat[f] == bits) format = f;
    bool ok = knownSize && h->biWidth > 0 && h->biHeight != 0 && h->biHeight != INT32_MIN && h->biPlanes == 1 &&
              format && (h->biCompression == BI_RGB || (fields && (bits == 16 || bits == 32)));
    uint64_t height = ok ? (uint64_t)(h->biHeight < 0 ? -(int64_t)h->biHeight : h->biHeight) : 0;
    uint64_t stride = ok ? ((uint64_t)h->biWidth * bits + 31) / 32 * 4 : 0;
    ok = ok && stride * height <= kMaxDibBytes && (h->biSizeImage == 0 || h->biSizeImage >= stride * height);
    uint64_t colors = 0;
    if (ok && bits <= 8) {
        colors = h->biClrUsed ? h->biClrUsed : (1u << bits);
        ok = colors <= (1u << bits);
    } else if (ok) {
        colors = h->biClrUsed; // an optional table before the rows
        ok = colors <= 256;
    }
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BYTE* base = reinterpret_cast<const BYTE*>(bmi);
    size_t after = h->biSize + (fields && h->biSize == sizeof(BITMAPINFOHEADER) ? 3 * sizeof(DWORD) : 0);
    DibLayout d;
    d.format = format;
    d.bits = bits;
    d.width = h->biWidth;
    d.height = (LONG)height;
    d.topDown = h->biHeight < 0;
    d.stride = (LONG)stride;
    d.infoBytes = after + (size_t)colors * sizeof(RGBQUAD);
    try {
        if (bits <= 8) {
            const auto* table = reinterpret_cast<const RGBQUAD*>(base + after);
            d.palette.mode = PAL_INDEXED;
            d.palette.red = d.palette.green = d.palette.blue = 0;
            for (uint64_t i = 0; i < colors; ++i)
                d.palette.colors.push_back(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
        } else if (fields) {
            const auto* masks = reinterpret_cast<const DWORD*>(base + sizeof(BITMAPINFOHEADER));
            d.palette = BitfieldsPalette(masks[0], masks[1], masks[2]);
        } else if (bits == 16) {
            d.palette = BitfieldsPalette(0x7C00, 0x03E0, 0x001F); // 5-5-5
        } else {
            d.palette = FixedPalette(PAL_BGR); // blue in the low byte at 24 and 32 bits
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    *out = std::move(d);
    return true;
}

namespace {

bool Invalid(DWORD error = ERROR_INVALID_PARAMETER) {
    SetLastError(error);
    return false;
}

bool ReadsSource(BYTE rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool ReadsPattern(BYTE rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }

RECTL Ordered(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// A blit's source: a bitmap surface, the colours of its pixels, the
// rectangle read (right to left or bottom to top to mirror).
struct Source {
    SURFOBJ* so = nullptr; // NULL: the operation reads none
    PaletteDesc palette;
    bool monochrome = false; // a 1-bit bitmap of CreateBitmap: coloured by the target context
    RECTL rect = {};
};

// The colours of a blit source's pixels as its translation reads them: a
// 32-bit pixel's top byte is no colour, so a blue-green-red source of 32
// bits is translated through its masks (dropping that byte) where one of
// 24 bits is the device's own.
PaletteDesc SourcePalette(const Source& src) {
    if (src.so->iBitmapFormat == BMF_32BPP && src.palette.mode == PAL_BGR)
        return BitfieldsPalette(src.palette.red, src.palette.green, src.palette.blue);
    return src.palette;
}

// A bitmap's surface as a blit source.
bool SourceOf(const GdiObject& bitmap, Source* out) {
    if (!bitmap.pixels) return Invalid();
    out->so = bitmap.pixels->so;
    out->palette = bitmap.pixels->palette;
    out->monochrome = bitmap.pixels->monochrome;
    return true;
}

// The brush of a memory context as the engine paints it on its bitmap.
BRUSHOBJ* MemoryBrush(const DcAttributes& a, const PaletteDesc& target) {
    const Paint& paint = a.brush->paint;
    std::shared_ptr<const BrushPattern> pattern;
    if (!BrushPatternOf(paint, a, &pattern)) return nullptr;
    BrushRealizer realizer;
    realizer.device = target;
    return CreateBrush(paint.color, std::move(pattern), realizer);
}

template <typename F>
F Hooked(const DcRecord& dc, FLONG hook, ULONG index) {
    return reinterpret_cast<F>(HookedFunction(dc, hook, index));
}

// Everything a blit's driver call takes, made once and deleted together.
struct Objects {
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    BRUSHOBJ* ownBrush = nullptr; // a memory context's, deleted here
    BRUSHOBJ* brush = nullptr;
    ~Objects() {
        DWORD error = GetLastError();
        DeleteClip(clip);
        DeleteXlate(xlate);
        DeleteBrush(ownBrush);
        SetLastError(error);
    }
};

// The one blit of every call, in device pixels: `target` and `src.rect`
// may run backwards (mirroring); equal sizes copy, others stretch. The
// mask (1 bit, at maskAt) only with a ROP4 of two ROP3s.
BOOL DeviceBlit(DcRecord& dc, DrawState& ds, RECTL target, Source src, SURFOBJ* mask, POINTL maskAt, DWORD rop4) {
    const DcAttributes& a = ds.attr;
    BYTE fore = (BYTE)rop4, back = (BYTE)(rop4 >> 8);
    bool readsSource = ReadsSource(fore) || ReadsSource(back);
    bool readsPattern = ReadsPattern(fore) || ReadsPattern(back);
    if (!readsSource) src = Source{};
    if (readsSource && !src.so) return Invalid();
    if (fore != back && (!mask || mask->iBitmapFormat != BMF_1BPP)) return Invalid();
    if (fore == back) mask = nullptr;
    bool stretch = false;
    if (readsSource) {
        LONG tw = target.right - target.left, th = target.bottom - target.top;
        LONG sw = src.rect.right - src.rect.left, sh = src.rect.bottom - src.rect.top;
        stretch = tw != sw || th != sh;
        if (!stretch) { // both run the same way: no mirroring
            target = Ordered(target);
            src.rect = Ordered(src.rect);
            // Cut to the source, the target edge moving by the same amount.
            LONG cx = src.so->sizlBitmap.cx, cy = src.so->sizlBitmap.cy;
            if (src.rect.left < 0) target.left -= src.rect.left, maskAt.x -= src.rect.left, src.rect.left = 0;
            if (src.rect.top < 0) target.top -= src.rect.top, maskAt.y -= src.rect.top, src.rect.top = 0;
            if (src.rect.right > cx) target.right -= src.rect.right - cx, src.rect.right = cx;
            if (src.rect.bottom > cy) target.bottom -= src.rect.bottom - cy, src.rect.bottom = cy;
            if (Empty(src.rect)) return TRUE;
        } else {
            RECTL from = Ordered(src.rect);
            if (from.left < 0 || from.top < 0 || from.right > src.so->sizlBitmap.cx ||
                from.bottom > src.so->sizlBitmap.cy)
                return Invalid();
            if (Empty(from)) return TRUE;
        }
    } else {
        target = Ordered(target);
    }
    RECTL bounds = Ordered(target);
    if (Empty(bounds)) return TRUE;
    if (readsPattern && a.brush->paint.style == BS_NULL) return TRUE; // nothing to paint with
    if (src.monochrome) {
        try {
            src.palette.colors = {a.textColor, a.bkColor};
        } catch (const std::bad_alloc&) {
            return Invalid(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    POINTL srcAt = {src.rect.left, src.rect.top};
    POINTL origin = {0, 0};
    Objects o;
    BOOL ok = FALSE;
    if (dc.kind == DcKind::Memory) {
        if (!ds.bitmap) return Invalid();
        SURFOBJ* so = ds.bitmap->pixels->so;
        const PaletteDesc& palette = ds.bitmap->pixels->palette;
        if (readsSource && !(o.xlate = CreateXlate(SourcePalette(src), palette))) return FALSE;
        if (readsPattern && !(o.brush = o.ownBrush = MemoryBrush(a, palette))) return FALSE;
        SetLastError(ERROR_SUCCESS);
        ok = stretch ? EngStretchBltROP(so, src.so, mask, nullptr, o.xlate, nullptr, &origin, &target, &src.rect,
                                        &maskAt, (ULONG)a.stretchMode, o.brush, rop4)
                     : EngBitBlt(so, src.so, mask, nullptr, o.xlate, &target, &srcAt, &maskAt, o.brush, &origin, rop4);
        return DriverAnswer(ok);
    }
    if (!CanDraw(dc)) return FALSE;
    ClipAnswer answer = MakeClip(dc, a, bounds, &o.clip);
    if (answer != ClipAnswer::Made) return answer == ClipAnswer::Hidden ? TRUE : FALSE;
    if (readsSource && !(o.xlate = CreateXlate(SourcePalette(src), DevicePalette(dc)))) return FALSE;
    if (readsPattern && !(o.brush = BrushFor(dc, ds, a.brush, a.brush->paint))) return FALSE;
    bool plain = rop4 == 0xCCCC && !mask;
    SURFOBJ* so = dc.so;
    SetLastError(ERROR_SUCCESS);
    if (!stretch) {
        auto copy = Hooked<PFN_DrvCopyBits>(dc, HOOK_COPYBITS, INDEX_DrvCopyBits);
        auto blt = Hooked<PFN_DrvBitBlt>(dc, HOOK_BITBLT, INDEX_DrvBitBlt);
        if (plain && copy) ok = copy(so, src.so, o.clip, o.xlate, &target, &srcAt);
        else if (blt) ok = blt(so, src.so, mask, o.clip, o.xlate, &target, &srcAt, &maskAt, o.brush, &origin, rop4);
        else ok = EngBitBlt(so, src.so, mask, o.clip, o.xlate, &target, &srcAt, &maskAt, o.brush, &origin, rop4);
    } else {
        auto str = Hooked<PFN_DrvStretchBlt>(dc, HOOK_STRETCHBLT, INDEX_DrvStretchBlt);
        auto strRop = Hooked<PFN_DrvStretchBltROP>(dc, HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP);
        ULONG mode = (ULONG)a.stretchMode;
        if (plain && str)
            ok = str(so, src.so, nullptr, o.clip, o.xlate, nullptr, &origin, &target, &src.rect, nullptr, mode);
        else if (strRop)
            ok = strRop(so, src.so, mask, o.clip, o.xlate, nullptr, &origin, &target, &src.rect, &maskAt, mode,
                        o.brush, rop4);
        else
            ok = EngStretchBltROP(so, src.so, mask, o.clip, o.xlate, nullptr, &origin, &target, &src.rect, &maskAt,
                                  mode, o.brush, rop4);
    }
    return DriverAnswer(ok);
}

// A logical rectangle of the context in device pixels, its direction kept.
bool MapRect(const DcAttributes& a, double x, double y, double w, double h, RECTL* out) {
    XFORML m = WorldToDevice(a);
    if (m.eM12 != 0 || m.eM21 != 0) return Invalid(ERROR_NOT_SUPPORTED);
    double x0, y0, x1, y1;
    ToDevice(m, x, y, &x0, &y0);
    ToDevice(m, x + w, y + h, &x1, &y1);
    FIX check;
    if (!ToFix(x0, &check) || !ToFix(y0, &check) || !ToFix(x1, &check) || !ToFix(y1, &check)) return Invalid();
    *out = RECTL{(LONG)std::lround(x0), (LONG)std::lround(y0), (LONG)std::lround(x1), (LONG)std::lround(y1)};
    return true;
}

// A 1-bit mask bitmap's surface; NULL (ERROR_INVALID_PARAMETER) for
// another bitmap.
SURFOBJ* MaskOf(HBITMAP hbm) {
    ObjectKind kind = ObjectKind::Bitmap;
    std::shared_ptr<GdiObject> o = FindObject(hbm, &kind);
    if (!o) return nullptr;
    if (!o->pixels || o->pixels->so->iBitmapFormat != BMF_1BPP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return o->pixels->so;
}

// The source of a blit from a context: a memory context's bitmap. A
// printer context as source is read by its driver's DrvCopyBits into a
// memory context's bitmap (a plain copy of equal size only).
enum class From { Bitmap, Device, Failed };
From SourceContext(HDC hdcSrc, Source* src, DrawingDc* srcDc) {
    *srcDc = FindAnyDrawingDc(hdcSrc);
    if (!*srcDc) return From::Failed;
    if (srcDc->dc->kind == DcKind::Printer) return From::Device;
    if (!srcDc->draw->bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return From::Failed;
    }
    return SourceOf(*srcDc->draw->bitmap, src) ? From::Bitmap : From::Failed;
}

// A printer's surface read into a memory context's bitmap.
BOOL ReadDevice(DcRecord& printer, DrawState& memory, RECTL target, POINTL from) {
    if (!memory.bitmap || !printer.so) return Invalid();
    auto copy = Hooked<PFN_DrvCopyBits>(printer, HOOK_COPYBITS, INDEX_DrvCopyBits);
    if (!copy) return Invalid(ERROR_NOT_SUPPORTED);
    target = Ordered(target);
    XLATEOBJ* xlate = CreateXlate(DevicePalette(printer), memory.bitmap->pixels->palette);
    if (!xlate) return FALSE;
    SetLastError(ERROR_SUCCESS);
    BOOL ok = DriverAnswer(copy(memory.bitmap->pixels->so, printer.so, nullptr, xlate, &target, &from));
    DWORD error = GetLastError();
    DeleteXlate(xlate);
    SetLastError(error);
    return ok;
}

BOOL StretchFromContext(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                        int wSrc, int hSrc, DWORD rop4, HBITMAP hbmMask, POINTL maskAt) {
    DrawingDc d = FindAnyDrawingDc(hdcDest);
    if (!d) return FALSE;
    RECTL target;
    if (!MapRect(d.draw->attr, xDest, yDest, wDest, hDest, &target)) return FALSE;
    SURFOBJ* mask = nullptr;
    if ((BYTE)rop4 != (BYTE)(rop4 >> 8) && !(mask = MaskOf(hbmMask))) return FALSE;
    Source src;
    if (ReadsSource((BYTE)rop4) || ReadsSource((BYTE)(rop4 >> 8))) {
        DrawingDc s;
        From from = SourceContext(hdcSrc, &src, &s);
        if (from == From::Failed) return FALSE;
        if (from == From::Device) {
            if (d.dc->kind != DcKind::Memory || rop4 != 0xCCCC || wDest != wSrc || hDest != hSrc)
                return Invalid(ERROR_NOT_SUPPORTED);
            return ReadDevice(*s.dc, *d.draw, target, POINTL{xSrc, ySrc});
        }
        src.rect = RECTL{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
    }
    return DeviceBlit(*d.dc, *d.draw, target, std::move(src), mask, maskAt, rop4);
}

DWORD Rop4Of(DWORD rop) {
    BYTE rop3 = (BYTE)(rop >> 16);
    return (DWORD)rop3 | ((DWORD)rop3 << 8);
}

// A caller's packed DIB rows as a bitmap surface of `rows` rows, for the
// length of a call.
class DibSurface {
public:
    DibSurface(const DibLayout& d, LONG rows, const void* bits) {
        HBITMAP hbm = EngCreateBitmap(SIZEL{d.width, rows}, d.stride, d.format, d.topDown ? BMF_TOPDOWN : 0,
                                      const_cast<void*>(bits)); // read only: a blit source
        if (!hbm) return;
        so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    ~DibSurface() {
        if (so_) EngUnlockSurface(so_);
    }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;
    SURFOBJ* get() const { return so_; }

private:
    SURFOBJ* so_ = nullptr;
};

} // namespace
} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

WINBASEAPI int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    DrawingDc d = FindAnyDrawingDc(hdc);
    if (!d) return 0;
    if (mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int previous = d.draw->attr.stretchMode;
    d.draw->attr.stretchMode = mode;
    return previous;
}

WINBASEAPI int WINAPI GetStretchBltMode(HDC hdc) {
    DrawingDc d = FindAnyDrawingDc(hdc);
    return d ? d.draw->attr.stretchMode : 0;
}

WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                           DWORD) {
    PLAT_FAULT_POINT(nullptr);
    if (ppvBits) *ppvBits = nullptr;
    DibLayout d;
    if (hSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!ReadDibHeader(pbmi, usage, &d)) return nullptr;
    std::shared_ptr<GdiObject> o;
    try {
        o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Bitmap;
        o->pixels = MakeBitmapSurface(d.width, d.height, d.format, d.topDown);
        if (!o->pixels) return nullptr;
        o->pixels->palette = std::move(d.palette);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* bits = o->pixels->so->pvBits;
    HBITMAP h = static_cast<HBITMAP>(AddObject(std::move(o)));
    if (h && ppvBits) *ppvBits = bits;
    return h;
}

WINBASEAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    PLAT_FAULT_POINT(FALSE);
    DWORD rop4 = Rop4Of(rop);
    if (!ReadsSource((BYTE)rop4)) return PatBlt(hdc, x, y, cx, cy, rop);
    return StretchFromContext(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop4, nullptr, POINTL{0, 0});
}

WINBASEAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop) {
    PLAT_FAULT_POINT(FALSE);
    DWORD rop4 = Rop4Of(rop);
    if (!ReadsSource((BYTE)rop4)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    return StretchFromContext(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop4, nullptr,
                              POINTL{0, 0});
}

WINBASEAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                               int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    PLAT_FAULT_POINT(FALSE);
    BYTE fore = (BYTE)(rop >> 16), back = (BYTE)(rop >> 24);
    if (!hbmMask) back = fore;
    DWORD rop4 = (DWORD)fore | ((DWORD)back << 8);
    if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, (DWORD)fore << 16);
    return StretchFromContext(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height, rop4, hbmMask,
                              POINTL{xMask, yMask});
}

WINBASEAPI BOOL WINAPI PlgBlt(HDC hdcDest, const POINT* lpPoint, HDC hdcSrc, int xSrc, int ySrc, int width,
                              int height, HBITMAP hbmMask, int xMask, int yMask) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpPoint) return Invalid();
    DrawingDc d = FindAnyDrawingDc(hdcDest);
    if (!d) return FALSE;
    Source src;
    DrawingDc s;
    From from = SourceContext(hdcSrc, &src, &s);
    if (from == From::Failed) return FALSE;
    if (from == From::Device) return Invalid(ERROR_NOT_SUPPORTED);
    SURFOBJ* mask = hbmMask ? MaskOf(hbmMask) : nullptr;
    if (hbmMask && !mask) return FALSE;
    RECTL srcRect = {xSrc, ySrc, xSrc + width, ySrc + height};
    if (width <= 0 || height <= 0 || xSrc < 0 || ySrc < 0 || srcRect.right > src.so->sizlBitmap.cx ||
        srcRect.bottom > src.so->sizlBitmap.cy ||
        (mask && (xMask < 0 || yMask < 0 || xMask + width > mask->sizlBitmap.cx || yMask + height > mask->sizlBitmap.cy)))
        return Invalid();
    XFORML m = WorldToDevice(d.draw->attr);
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        ToDevice(m, lpPoint[i].x, lpPoint[i].y, &px[i], &py[i]);
        FIX check;
        if (!ToFix(px[i], &check) || !ToFix(py[i], &check)) return Invalid();
    }
    DcRecord& dc = *d.dc;
    DrawState& ds = *d.draw;
    DWORD rop4 = mask ? 0xAACC : 0xCCCC; // the mask's 0 pixels keep the destination
    auto plg = dc.kind == DcKind::Printer ? Hooked<PFN_DrvPlgBlt>(dc, HOOK_PLGBLT, INDEX_DrvPlgBlt) : nullptr;
    if (plg) {
        if (!CanDraw(dc)) return FALSE;
        double x3 = px[1] + px[2] - px[0], y3 = py[1] + py[2] - py[0];
        RECTL bounds = {(LONG)std::floor(std::min({px[0], px[1], px[2], x3})),
                        (LONG)std::floor(std::min({py[0], py[1], py[2], y3})),
                        (LONG)std::ceil(std::max({px[0], px[1], px[2], x3})) + 1,
                        (LONG)std::ceil(std::max({py[0], py[1], py[2], y3})) + 1};
        Objects o;
        ClipAnswer answer = MakeClip(dc, ds.attr, bounds, &o.clip);
        if (answer != ClipAnswer::Made) return answer == ClipAnswer::Hidden ? TRUE : FALSE;
        if (src.monochrome) src.palette.colors = {ds.attr.textColor, ds.attr.bkColor};
        if (!(o.xlate = CreateXlate(SourcePalette(src), DevicePalette(dc)))) return FALSE;
        POINTFIX corners[3];
        for (int i = 0; i < 3; ++i) {
            ToFix(px[i], &corners[i].x);
            ToFix(py[i], &corners[i].y);
        }
        POINTL origin = {0, 0}, maskAt = {xMask, yMask};
        SetLastError(ERROR_SUCCESS);
        return DriverAnswer(plg(dc.so, src.so, mask, o.clip, o.xlate, nullptr, &origin, corners, &srcRect,
                                mask ? &maskAt : nullptr, (ULONG)ds.attr.stretchMode));
    }
    if (py[1] == py[0] && px[2] == px[0]) { // sides along the axes: a stretch, mirrored as the points run
        RECTL target = {(LONG)std::lround(px[0]), (LONG)std::lround(py[0]), (LONG)std::lround(px[1]),
                        (LONG)std::lround(py[2])};
        src.rect = srcRect;
        return DeviceBlit(dc, ds, target, std::move(src), mask, POINTL{xMask, yMask}, rop4);
    }
    // Any other parallelogram: its pixels drawn here, at the source's depth,
    // each from the source pixel its centre falls on, with a mask of the
    // pixels it covers.
    double x3 = px[1] + px[2] - px[0], y3 = py[1] + py[2] - py[0];
    LONG left = (LONG)std::floor(std::min({px[0], px[1], px[2], x3})), top = (LONG)std::floor(std::min({py[0], py[1], py[2], y3}));
    LONG right = (LONG)std::ceil(std::max({px[0], px[1], px[2], x3})), bottom = (LONG)std::ceil(std::max({py[0], py[1], py[2], y3}));
    if (right <= left || bottom <= top) return TRUE;
    if ((long long)(right - left) * (bottom - top) > (64ll << 20)) return Invalid(ERROR_NOT_ENOUGH_MEMORY);
    std::shared_ptr<BitmapSurface> pixels = MakeBitmapSurface(right - left, bottom - top, src.so->iBitmapFormat, true);
    std::shared_ptr<BitmapSurface> covered = MakeBitmapSurface(right - left, bottom - top, BMF_1BPP, true);
    if (!pixels || !covered) return FALSE;
    double ux = px[1] - px[0], uy = py[1] - py[0], vx = px[2] - px[0], vy = py[2] - py[0];
    double det = ux * vy - uy * vx;
    if (det == 0) return TRUE; // no area
    for (LONG y = top; y < bottom; ++y) {
        for (LONG x = left; x < right; ++x) {
            double dx = x + 0.5 - px[0], dy = y + 0.5 - py[0];
            double u = (dx * vy - dy * vx) / det, v = (ux * dy - uy * dx) / det;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            LONG sx = std::min((LONG)(u * width), (LONG)width - 1), sy = std::min((LONG)(v * height), (LONG)height - 1);
            if (mask && !ReadSurfacePixel(mask, xMask + sx, yMask + sy)) continue;
            WriteSurfacePixel(pixels->so, x - left, y - top, ReadSurfacePixel(src.so, xSrc + sx, ySrc + sy));
            WriteSurfacePixel(covered->so, x - left, y - top, 1);
        }
    }
    src.so = pixels->so;
    src.rect = RECTL{0, 0, right - left, bottom - top};
    return DeviceBlit(dc, ds, RECTL{left, top, right, bottom}, std::move(src), covered->so, POINTL{0, 0}, 0xAACC);
}

WINBASEAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop) {
    PLAT_FAULT_POINT(0);
    DWORD rop4 = Rop4Of(rop);
    if (!ReadsSource((BYTE)rop4)) return PatBlt(hdc, xDest, yDest, DestWidth, DestHeight, rop) ? std::abs(SrcHeight) : 0;
    DrawingDc d = FindAnyDrawingDc(hdc);
    if (!d) return 0;
    DibLayout dib;
    if (!lpBits || !ReadDibHeader(lpbmi, iUsage, &dib)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    RECTL target;
    if (!MapRect(d.draw->attr, xDest, yDest, DestWidth, DestHeight, &target)) return 0;
    DibSurface surface(dib, dib.height, lpBits);
    if (!surface.get()) return 0;
    Source src;
    src.so = surface.get();
    src.palette = dib.palette;
    // A bottom-up DIB counts ySrc from its bottom row; the surface's rows
    // run from the top, so the rectangle is reflected (a negative height
    // still runs backwards).
    src.rect = dib.topDown ? RECTL{xSrc, ySrc, xSrc + SrcWidth, ySrc + SrcHeight}
                           : RECTL{xSrc, dib.height - (ySrc + SrcHeight), xSrc + SrcWidth, dib.height - ySrc};
    BOOL ok = DeviceBlit(*d.dc, *d.draw, target, std::move(src), nullptr, POINTL{0, 0}, rop4);
    return ok ? std::abs(SrcHeight) : 0;
}

WINBASEAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse) {
    PLAT_FAULT_POINT(0);
    DrawingDc d = FindAnyDrawingDc(hdc);
    if (!d) return 0;
    DibLayout dib;
    if (!lpvBits || !ReadDibHeader(lpbmi, ColorUse, &dib) || w > 0x7FFFFFFF || h > 0x7FFFFFFF ||
        StartScan > 0x7FFFFFFF || cLines == 0 || cLines > (UINT)dib.height || StartScan + (uint64_t)cLines > (uint64_t)dib.height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The rows given that the rectangle holds, counted as ySrc is.
    long long first = std::max<long long>(ySrc, StartScan), last = std::min<long long>((long long)ySrc + h, (long long)StartScan + cLines);
    if (first >= last || w == 0) return (int)cLines;
    DibSurface surface(dib, (LONG)cLines, lpvBits);
    if (!surface.get()) return 0;
    LONG n = (LONG)(last - first);
    // The surface's top row is the band's top row: its last for a bottom-up DIB.
    LONG surfaceTop = dib.topDown ? (LONG)(first - StartScan) : (LONG)(StartScan + cLines - last);
    LONG targetTop = dib.topDown ? (LONG)(yDest + (first - ySrc)) : (LONG)(yDest + ((long long)ySrc + h - last));
    // The destination point is logical, the size device pixels.
    RECTL at;
    if (!MapRect(d.draw->attr, xDest, targetTop, 0, 0, &at)) return 0;
    RECTL target = {at.left, at.top, (LONG)std::min<long long>((long long)at.left + w, 0x7FFFFFFF),
                    (LONG)std::min<long long>((long long)at.top + n, 0x7FFFFFFF)};
    Source src;
    src.so = surface.get();
    src.palette = dib.palette;
    src.rect = RECTL{xSrc, surfaceTop, (LONG)std::min<long long>((long long)xSrc + w, 0x7FFFFFFF), surfaceTop + n};
    return DeviceBlit(*d.dc, *d.draw, target, std::move(src), nullptr, POINTL{0, 0}, 0xCCCC) ? (int)cLines : 0;
}
