// The engine's blits: EngBitBlt, EngCopyBits, EngStretchBlt,
// EngStretchBltROP and EngEraseSurface. On bitmap surfaces they draw
// themselves, pixel by pixel at every depth, as the ROP3 (or, with a mask,
// the ROP4) of pattern, source and destination device indexes. On a device
// surface, which has no bits, they reach the driver's DrvCopyBits and
// DrvBitBlt the GDI told the engine's device (plat_EngSetDeviceBlits): a
// blit is composed in a bitmap of the surface's format, read from and
// written back to the device; a stretch is stretched into a bitmap of the
// source's format and handed over as a blit. Not here: halftoning (HALFTONE
// stretches as COLORONCOLOR), colour adjustment, transparency, alpha.
#include "internal/engdraw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bits per pixel by BMF_*; 0 for what is not a format.
ULONG BitsOf(ULONG format) {
    static constexpr ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
    return format <= BMF_32BPP ? kBits[format] : 0;
}

bool IsBitmap(const SURFOBJ* so) { return so && so->iType == STYPE_BITMAP && so->pvScan0 && BitsOf(so->iBitmapFormat); }

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

} // namespace

namespace plat {

ULONG ReadSurfacePixel(const SURFOBJ* so, LONG x, LONG y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + (ptrdiff_t)y * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return (ULONG)(row[2 * x] | row[2 * x + 1] << 8);
    case BMF_24BPP: return (ULONG)(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default: {
        const BYTE* p = row + 4 * (size_t)x;
        return (ULONG)(p[0] | p[1] << 8 | p[2] << 16 | (ULONG)p[3] << 24);
    }
    }
}

void WriteSurfacePixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + (ptrdiff_t)y * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: {
        BYTE bit = (BYTE)(0x80 >> (x & 7));
        row[x >> 3] = (BYTE)((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case BMF_4BPP:
        row[x >> 1] = (BYTE)((x & 1) ? (row[x >> 1] & 0xF0) | (v & 0x0F) : (row[x >> 1] & 0x0F) | (v & 0x0F) << 4);
        break;
    case BMF_8BPP: row[x] = (BYTE)v; break;
    case BMF_16BPP:
        row[2 * x] = (BYTE)v;
        row[2 * x + 1] = (BYTE)(v >> 8);
        break;
    case BMF_24BPP:
        row[3 * x] = (BYTE)v;
        row[3 * x + 1] = (BYTE)(v >> 8);
        row[3 * x + 2] = (BYTE)(v >> 16);
        break;
    default: {
        BYTE* p = row + 4 * (size_t)x;
        for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
    }
    }
}

} // namespace plat

namespace {

using plat::ReadSurfacePixel;
using plat::WriteSurfacePixel;

// The ROP3 of whole index values: bit i of the ROP is the result where
// pattern, source and destination are the bits of i (pattern highest).
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    for (int i = 0; i < 8; ++i)
        if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}
bool ReadsSource(BYTE rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
bool ReadsPattern(BYTE rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }
bool ReadsDestination(BYTE rop) { return (((rop >> 1) ^ rop) & 0x55) != 0; }

// The ROP4's two ROP3s: the foreground (mask 1) in the low byte.
struct Rop4 {
    BYTE fore, back;
    bool masked() const { return fore != back; }
    bool source() const { return ReadsSource(fore) || ReadsSource(back); }
    bool pattern() const { return ReadsPattern(fore) || ReadsPattern(back); }
    bool destination() const { return ReadsDestination(fore) || ReadsDestination(back); }
};
Rop4 RopOf(DWORD rop4) { return Rop4{(BYTE)rop4, (BYTE)(rop4 >> 8)}; }

// ---------------------------------------------------------------- temporary bitmaps
// An engine bitmap of the caller's for the length of a call, zeroed.
class TempBitmap {
public:
    TempBitmap(LONG cx, LONG cy, ULONG format) {
        HBITMAP hbm = EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr);
        if (!hbm) return;
        so_ = EngLockSurface(reinterpret_cast<HSURF>(hbm));
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm)); // the lock keeps it until the unlock
    }
    ~TempBitmap() {
        if (so_) EngUnlockSurface(so_);
    }
    TempBitmap(const TempBitmap&) = delete;
    TempBitmap& operator=(const TempBitmap&) = delete;
    SURFOBJ* get() const { return so_; }

private:
    SURFOBJ* so_ = nullptr;
};

// ---------------------------------------------------------------- the translation and the brush
// Source indexes to target indexes: a table for sources of up to 8 bits
// per pixel, else XLATEOBJ_iXlate per pixel (none: the index itself).
class Translation {
public:
    bool Init(XLATEOBJ* pxlo, ULONG sourceBits) {
        trivial_ = !pxlo || (pxlo->flXlate & XO_TRIVIAL);
        xlo_ = pxlo;
        if (trivial_ || sourceBits > 8) return true;
        try {
            table_.resize((size_t)1 << sourceBits);
        } catch (const std::bad_alloc&) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        for (ULONG i = 0; i < table_.size(); ++i) table_[i] = XLATEOBJ_iXlate(pxlo, i);
        return true;
    }
    ULONG operator()(ULONG index) const {
        if (trivial_) return index;
        return table_.empty() ? XLATEOBJ_iXlate(xlo_, index) : table_[index];
    }

private:
    bool trivial_ = true;
    XLATEOBJ* xlo_ = nullptr;
    std::vector<ULONG> table_;
};

// The brush as target indexes: one index, or the pattern's pixels
// translated to the brush's target palette, repeated from the origin.
class Paint {
public:
    bool Init(BRUSHOBJ* pbo, POINTL origin) {
        plat::BrushPaint bp;
        if (!plat::BrushPaintOf(pbo, &bp)) return Fail(ERROR_INVALID_PARAMETER);
        origin_ = origin;
        if (!bp.pattern) {
            solid_ = bp.solid;
            return true;
        }
        const plat::BrushPattern& p = *bp.pattern;
        ULONG bits = BitsOf(p.format);
        if (!bits || p.size.cx <= 0 || p.size.cy <= 0 || (size_t)p.stride * p.size.cy > p.bits.size())
            return Fail(ERROR_INVALID_PARAMETER);
        try {
            cx_ = p.size.cx;
            cy_ = p.size.cy;
            pixels_.resize((size_t)cx_ * cy_);
        } catch (const std::bad_alloc&) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        SURFOBJ view = {}; // the pattern's rows read in place
        view.iType = STYPE_BITMAP;
        view.iBitmapFormat = p.format;
        view.pvScan0 = const_cast<BYTE*>(p.bits.data());
        view.lDelta = p.stride;
        for (LONG y = 0; y < cy_; ++y)
            for (LONG x = 0; x < cx_; ++x)
                pixels_[(size_t)y * cx_ + x] =
                    plat::ColorIndex(bp.target, plat::IndexColor(p.palette, ReadSurfacePixel(&view, x, y)));
        return true;
    }
    ULONG At(LONG x, LONG y) const {
        if (pixels_.empty()) return solid_;
        LONG px = (LONG)(((long long)x - origin_.x) % cx_), py = (LONG)(((long long)y - origin_.y) % cy_);
        if (px < 0) px += cx_;
        if (py < 0) py += cy_;
        return pixels_[(size_t)py * cx_ + px];
    }

private:
    ULONG solid_ = 0;
    POINTL origin_ = {0, 0};
    LONG cx_ = 0, cy_ = 0;
    std::vector<ULONG> pixels_;
};

// Coordinates the engine takes: within 2^28 pixels of the origin, so that
// no sum of two of them overflows.
constexpr LONG kReach = 1 << 28;
bool Sane(const RECTL* r) {
    return !r || (r->left >= -kReach && r->left <= kReach && r->top >= -kReach && r->top <= kReach &&
                  r->right >= -kReach && r->right <= kReach && r->bottom >= -kReach && r->bottom <= kReach);
}
bool Sane(const POINTL* p) { return !p || (p->x >= -kReach && p->x <= kReach && p->y >= -kReach && p->y <= kReach); }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// What a blit reads and where, checked once.
struct Blit {
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    RECTL rect = {};      // ordered, target pixels
    POINTL src = {0, 0};  // the source pixel of the rectangle's top left
    POINTL msk = {0, 0};  // the mask pixel of it
    BRUSHOBJ* brush = nullptr;
    POINTL brushOrg = {0, 0};
    DWORD rop4 = 0;
};

// The checks every blit makes, whatever its target; the rectangle cut to
// what the source and mask hold (the target edge moves with them).
bool CheckBlit(Blit& b) {
    Rop4 rop = RopOf(b.rop4);
    if (!b.target || (rop.source() && !IsBitmap(b.source)) || (rop.pattern() && !b.brush) ||
        (rop.masked() && (!IsBitmap(b.mask) || b.mask->iBitmapFormat != BMF_1BPP)))
        return Fail(ERROR_INVALID_PARAMETER);
    // A source or mask point before its bitmap moves the target edge by as
    // much; the target ends where the bitmap does.
    const auto cut = [&b](const POINTL& at, const SURFOBJ* bitmap) {
        LONG dx = at.x < 0 ? -at.x : 0, dy = at.y < 0 ? -at.y : 0;
        b.rect.left += dx;
        b.rect.top += dy;
        b.src.x += dx;
        b.src.y += dy;
        b.msk.x += dx;
        b.msk.y += dy;
        b.rect.right = (LONG)std::min<long long>(b.rect.right, (long long)b.rect.left + bitmap->sizlBitmap.cx - at.x);
        b.rect.bottom = (LONG)std::min<long long>(b.rect.bottom, (long long)b.rect.top + bitmap->sizlBitmap.cy - at.y);
    };
    if (rop.source()) cut(b.src, b.source);
    if (rop.masked()) cut(b.msk, b.mask);
    return true;
}

// The blit drawn on a bitmap target, inside the clip's rectangles (moved by
// `shift` from the clip's space to the target's).
bool DrawOnBitmap(const Blit& b, POINTL shift) {
    Rop4 rop = RopOf(b.rop4);
    Translation xlate;
    Paint paint;
    if (rop.source() && !xlate.Init(b.xlate, BitsOf(b.source->iBitmapFormat))) return false;
    if (rop.pattern() && !paint.Init(b.brush, b.brushOrg)) return false;
    std::vector<RECTL> rects;
    if (b.clip && b.clip->iDComplexity != DC_TRIVIAL) {
        if (!plat::ClipRectangles(b.clip, &rects)) return Fail(ERROR_INVALID_PARAMETER);
        for (RECTL& r : rects) r = RECTL{r.left + shift.x, r.top + shift.y, r.right + shift.x, r.bottom + shift.y};
    } else {
        try {
            rects.assign(1, b.rect);
        } catch (const std::bad_alloc&) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    ULONG bits = BitsOf(b.target->iBitmapFormat);
    ULONG keep = bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    RECTL surface = {0, 0, b.target->sizlBitmap.cx, b.target->sizlBitmap.cy};
    // A plain copy between bitmaps of one byte-sized format needs no translation: rows copied.
    bool rows = !rop.masked() && rop.fore == 0xCC && b.source->iBitmapFormat == b.target->iBitmapFormat &&
                bits % 8 == 0 && (!b.xlate || (b.xlate->flXlate & XO_TRIVIAL));
    for (const RECTL& clipRect : rects) {
        RECTL r = Intersect(Intersect(clipRect, b.rect), surface);
        if (Empty(r)) continue;
        if (rows) {
            size_t pixel = bits / 8, bytes = (size_t)(r.right - r.left) * pixel;
            for (LONG y = r.top; y < r.bottom; ++y) {
                const BYTE* from = static_cast<const BYTE*>(b.source->pvScan0) +
                                   (ptrdiff_t)(b.src.y + (y - b.rect.top)) * b.source->lDelta +
                                   (size_t)(b.src.x + (r.left - b.rect.left)) * pixel;
                BYTE* to = static_cast<BYTE*>(b.target->pvScan0) + (ptrdiff_t)y * b.target->lDelta + (size_t)r.left * pixel;
                memmove(to, from, bytes);
            }
            continue;
        }
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                BYTE op = rop.fore;
                if (rop.masked() && !ReadSurfacePixel(b.mask, b.msk.x + (x - b.rect.left), b.msk.y + (y - b.rect.top)))
                    op = rop.back;
                ULONG s = ReadsSource(op) ? xlate(ReadSurfacePixel(b.source, b.src.x + (x - b.rect.left),
                                                            b.src.y + (y - b.rect.top)))
                                          : 0;
                ULONG p = ReadsPattern(op) ? paint.At(x, y) : 0;
                ULONG d = ReadsDestination(op) ? ReadSurfacePixel(b.target, x, y) : 0;
                WriteSurfacePixel(b.target, x, y, Rop3(op, p, s, d) & keep);
            }
        }
    }
    return true;
}

// Inside a call the engine made to the driver: a device surface is not
// reached again from there, so a driver that punts back does not loop.
thread_local int t_inDriver = 0;
struct InDriver {
    InDriver() { ++t_inDriver; }
    ~InDriver() { --t_inDriver; }
};

// The driver's entries for a device surface, as hooked.
struct DriverBlits {
    PFN_DrvBitBlt bitBlt = nullptr;
    PFN_DrvCopyBits copyBits = nullptr;
};
DriverBlits HookedBlits(const SURFOBJ* device) {
    DriverBlits d;
    if (t_inDriver) return d;
    plat::DeviceBlits all = plat::BlitsOfDevice(device->hdev);
    FLONG hooks = plat::SurfaceHooks(device);
    if (hooks & HOOK_BITBLT) d.bitBlt = all.bitBlt;
    if (hooks & HOOK_COPYBITS) d.copyBits = all.copyBits;
    return d;
}

BOOL Answer(bool ok) { return ok ? TRUE : FALSE; }

// A blit onto a device surface, composed in a bitmap of the rectangle in
// the surface's format: read through DrvCopyBits when the ROP reads the
// destination, drawn, written back through DrvCopyBits with the caller's
// clip.
bool ComposeOnDevice(const Blit& b) {
    DriverBlits drv = HookedBlits(b.target);
    if (!drv.copyBits || !BitsOf(b.target->iBitmapFormat)) return Fail(ERROR_NOT_SUPPORTED);
    RECTL surface = {0, 0, b.target->sizlBitmap.cx, b.target->sizlBitmap.cy};
    RECTL area = Intersect(b.rect, surface);
    if (b.clip && b.clip->iDComplexity != DC_TRIVIAL) area = Intersect(area, b.clip->rclBounds);
    if (Empty(area)) return true;
    LONG cx = area.right - area.left, cy = area.bottom - area.top;
    TempBitmap temp(cx, cy, b.target->iBitmapFormat);
    if (!temp.get()) return false;
    RECTL whole = {0, 0, cx, cy};
    InDriver inside;
    if (RopOf(b.rop4).destination()) {
        POINTL from = {area.left, area.top};
        SetLastError(ERROR_SUCCESS);
        if (!drv.copyBits(temp.get(), b.target, nullptr, nullptr, &whole, &from)) return false;
    }
    Blit local = b;
    local.target = temp.get();
    local.rect = RECTL{b.rect.left - area.left, b.rect.top - area.top, b.rect.right - area.left,
                       b.rect.bottom - area.top};
    local.brushOrg = POINTL{b.brushOrg.x - area.left, b.brushOrg.y - area.top};
    if (!DrawOnBitmap(local, POINTL{-area.left, -area.top})) return false;
    POINTL origin = {0, 0};
    RECTL out = area;
    SetLastError(ERROR_SUCCESS);
    return drv.copyBits(b.target, temp.get(), b.clip, nullptr, &out, &origin) != FALSE;
}

bool DoBlit(Blit& b) {
    // A device surface the engine cannot reach is refused whatever else is wrong.
    if (b.target->iType != STYPE_BITMAP && !HookedBlits(b.target).copyBits) return Fail(ERROR_NOT_SUPPORTED);
    if (!CheckBlit(b)) return false;
    if (Empty(b.rect)) return true;
    if (IsBitmap(b.target)) return DrawOnBitmap(b, POINTL{0, 0});
    if (b.target->iType == STYPE_BITMAP) return Fail(ERROR_INVALID_PARAMETER); // a bitmap without bits
    return ComposeOnDevice(b);
}

// ---------------------------------------------------------------- stretching
// Which source pixels fall on target pixel i of n, from a source span of m
// pixels: [first, last).
void Span(LONG i, LONG n, LONG m, LONG* first, LONG* last) {
    *first = (LONG)((long long)i * m / n);
    *last = (LONG)((long long)(i + 1) * m / n);
    if (*last <= *first) *last = *first + 1;
}

// The source rectangle (ordered, on the source) stretched into a new bitmap
// of the source's format of cx x cy pixels, mirrored as asked.
bool StretchInto(SURFOBJ* src, const RECTL& from, LONG cx, LONG cy, bool mirrorX, bool mirrorY, ULONG mode,
                 TempBitmap* out) {
    SURFOBJ* dst = out->get();
    if (!dst) return false;
    LONG sw = from.right - from.left, sh = from.bottom - from.top;
    bool combineAnd = mode == BLACKONWHITE, combineOr = mode == WHITEONBLACK;
    for (LONG y = 0; y < cy; ++y) {
        LONG y0, y1;
        Span(mirrorY ? cy - 1 - y : y, cy, sh, &y0, &y1);
        for (LONG x = 0; x < cx; ++x) {
            LONG x0, x1;
            Span(mirrorX ? cx - 1 - x : x, cx, sw, &x0, &x1);
            ULONG v;
            if (combineAnd || combineOr) {
                v = combineAnd ? 0xFFFFFFFF : 0;
                for (LONG sy = y0; sy < y1; ++sy)
                    for (LONG sx = x0; sx < x1; ++sx) {
                        ULONG p = ReadSurfacePixel(src, from.left + sx, from.top + sy);
                        v = combineAnd ? v & p : v | p;
                    }
            } else {
                v = ReadSurfacePixel(src, from.left + (x0 + x1 - 1) / 2, from.top + (y0 + y1 - 1) / 2);
            }
            WriteSurfacePixel(dst, x, y, v);
        }
    }
    return true;
}

bool DoStretch(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               const RECTL* prclDest, const RECTL* prclSrc, const POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
               const POINTL* pptlBrush, DWORD rop4) {
    Rop4 rop = RopOf(rop4);
    if (!Sane(prclDest) || !Sane(prclSrc) || !Sane(pptlMask) || !Sane(pptlBrush)) return Fail(ERROR_INVALID_PARAMETER);
    if (!psoDest || !prclDest || !prclSrc || !rop.source() || !IsBitmap(psoSrc) || (rop.pattern() && !pbo) ||
        (rop.masked() && (!IsBitmap(psoMask) || psoMask->iBitmapFormat != BMF_1BPP)))
        return Fail(ERROR_INVALID_PARAMETER);
    RECTL from = {std::min(prclSrc->left, prclSrc->right), std::min(prclSrc->top, prclSrc->bottom),
                  std::max(prclSrc->left, prclSrc->right), std::max(prclSrc->top, prclSrc->bottom)};
    RECTL to = {std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
    RECTL onSource = {0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
    if (from.left < 0 || from.top < 0 || from.right > onSource.right || from.bottom > onSource.bottom)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Empty(from) || Empty(to)) return true;
    LONG cx = to.right - to.left, cy = to.bottom - to.top;
    if ((long long)cx * cy > (64ll << 20)) return Fail(ERROR_NOT_ENOUGH_MEMORY); // pixels of the stretched copy
    bool mirrorX = (prclSrc->left > prclSrc->right) != (prclDest->left > prclDest->right);
    bool mirrorY = (prclSrc->top > prclSrc->bottom) != (prclDest->top > prclDest->bottom);
    TempBitmap source(cx, cy, psoSrc->iBitmapFormat);
    if (!StretchInto(psoSrc, from, cx, cy, mirrorX, mirrorY, iMode, &source)) return false;
    TempBitmap mask(rop.masked() ? cx : 1, rop.masked() ? cy : 1, BMF_1BPP);
    if (rop.masked()) {
        POINTL m = pptlMask ? *pptlMask : POINTL{0, 0};
        RECTL fromMask = {m.x, m.y, m.x + (from.right - from.left), m.y + (from.bottom - from.top)};
        if (fromMask.left < 0 || fromMask.top < 0 || fromMask.right > psoMask->sizlBitmap.cx ||
            fromMask.bottom > psoMask->sizlBitmap.cy)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!StretchInto(psoMask, fromMask, cx, cy, mirrorX, mirrorY, COLORONCOLOR, &mask)) return false;
    }
    Blit b;
    b.target = psoDest;
    b.source = source.get();
    b.mask = rop.masked() ? mask.get() : nullptr;
    b.clip = pco;
    b.xlate = pxlo;
    b.rect = to;
    b.brush = pbo;
    b.brushOrg = pptlBrush ? *pptlBrush : POINTL{0, 0};
    b.rop4 = rop4;
    if (IsBitmap(psoDest)) return DrawOnBitmap(b, POINTL{0, 0});
    if (psoDest->iType == STYPE_BITMAP) return Fail(ERROR_INVALID_PARAMETER);
    // A device: the stretched copy is the driver's blit.
    DriverBlits drv = HookedBlits(psoDest);
    POINTL zero = {0, 0};
    bool copy = rop4 == 0xCCCC && drv.copyBits;
    if (!copy && !drv.bitBlt) return ComposeOnDevice(b);
    InDriver inside;
    SetLastError(ERROR_SUCCESS);
    if (copy) return drv.copyBits(psoDest, b.source, pco, pxlo, &b.rect, &zero) != FALSE;
    return drv.bitBlt(psoDest, b.source, b.mask, pco, pxlo, &b.rect, &zero, &zero, pbo, &b.brushOrg, rop4) != FALSE;
}

} // namespace

WINBASEAPI BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                 POINTL* pptlBrush, DWORD rop4) {
    PLAT_FAULT_POINT(FALSE);
    Rop4 rop = RopOf(rop4);
    if (!psoTrg || !prclTrg || prclTrg->left > prclTrg->right || prclTrg->top > prclTrg->bottom ||
        (rop.source() && !pptlSrc) || (rop4 >> 16) != 0 || !Sane(prclTrg) || !Sane(pptlSrc) || !Sane(pptlMask) ||
        !Sane(pptlBrush))
        return Answer(Fail(ERROR_INVALID_PARAMETER));
    Blit b;
    b.target = psoTrg;
    b.source = rop.source() ? psoSrc : nullptr;
    b.mask = rop.masked() ? psoMask : nullptr;
    b.clip = pco;
    b.xlate = pxlo;
    b.rect = *prclTrg;
    if (rop.source()) b.src = *pptlSrc;
    if (pptlMask) b.msk = *pptlMask;
    b.brush = pbo;
    if (pptlBrush) b.brushOrg = *pptlBrush;
    b.rop4 = rop4;
    return Answer(DoBlit(b));
}

WINBASEAPI BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                   POINTL* pptlSrc) {
    PLAT_FAULT_POINT(FALSE);
    if (!psoDest || !psoSrc || !prclDest || !pptlSrc) return Answer(Fail(ERROR_INVALID_PARAMETER));
    if (psoDest->iType != STYPE_BITMAP || psoSrc->iType != STYPE_BITMAP) return Answer(Fail(ERROR_NOT_SUPPORTED));
    RECTL rect = {std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                  std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, &rect, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

WINBASEAPI BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc,
                                     POINTL* pptlMask, ULONG iMode) {
    PLAT_FAULT_POINT(FALSE);
    DWORD rop4 = psoMask ? 0xAACC : 0xCCCC; // a mask keeps the destination where it is 0
    return Answer(DoStretch(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode, nullptr,
                            nullptr, rop4));
}

WINBASEAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    PLAT_FAULT_POINT(FALSE);
    if ((rop4 >> 16) != 0) return Answer(Fail(ERROR_INVALID_PARAMETER));
    return Answer(DoStretch(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode, pbo, pptlHTOrg,
                            rop4));
}

WINBASEAPI BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    PLAT_FAULT_POINT(FALSE);
    if (!pso || !prcl || !Sane(prcl)) return Answer(Fail(ERROR_INVALID_PARAMETER));
    if (!IsBitmap(pso)) return Answer(Fail(pso->iType == STYPE_BITMAP ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED));
    RECTL r = Intersect(*prcl, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    ULONG bits = BitsOf(pso->iBitmapFormat);
    ULONG v = bits >= 32 ? iColor : iColor & ((1u << bits) - 1);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) WriteSurfacePixel(pso, x, y, v);
    return TRUE;
}
