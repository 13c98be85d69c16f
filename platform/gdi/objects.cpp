// GDI objects: the table behind HGDIOBJ values, the stock objects, pens
// (cosmetic and geometric), brushes (solid, hatch, pattern of a bitmap or
// of a packed DIB), device-dependent bitmaps, SelectObject and
// DeleteObject. Regions (region.cpp) and fonts (font.cpp) are made apart and
// live in the same table.
// An object is a record shared by the table and the contexts that select
// it, so deleting a selected object never leaves a context without it.
// Not here: palettes; DIB sections, memory contexts and the blits
// (bitmap.cpp).
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace plat {
namespace gdi {
namespace {

// Values are 0xD0 << 40 | serial << 4: apart from contexts, kernel and
// engine handles, never NULL, never handed out twice.
constexpr uintptr_t kObjectTag = uintptr_t(0xD0) << 40;
// The low four bits of every handle value stay zero: serial 1 gives 0xD00000000010 and serial 2
// gives 0xD00000000020.
constexpr unsigned kSerialShift = 4;
// The largest serial, 2^36 - 1, whose shifted value still fits in the 40 bits below the tag. One
// more would carry into the tag and break the rule that sets these values apart.
constexpr uint64_t kLastSerial = (uint64_t(1) << (40 - kSerialShift)) - 1;

// The lock guards the serial counter and the map, not the contents of the records. The map holds
// one reference to each live object; contexts and callers that looked a record up hold their own,
// so an erased entry may outlive its handle.
struct ObjectTable {
    std::mutex lock;
    uint64_t serial = 0;
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
};

ObjectTable& Objects() {
    static ObjectTable* t = new ObjectTable; // never destroyed: objects may be deleted from exit handlers
    return *t;
}

// Patterns and bitmaps at most, in bytes of their rows.
constexpr uint64_t kMaxPatternBytes = 16u << 20;

// Lets a failing path set the error and return NULL in one statement. Callers cast the result to
// their own handle type.
HGDIOBJ Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// ---------------------------------------------------------------- stock objects
struct StockDef {
    ObjectKind kind;
    UINT style;     // BS_* of a brush; PS_SOLID or PS_NULL of a pen
    COLORREF color;
};
// Indexed by the GetStockObject number.
static constexpr StockDef kStock[] = {
    {ObjectKind::Brush, BS_SOLID, RGB(255, 255, 255)}, // WHITE_BRUSH
    {ObjectKind::Brush, BS_SOLID, RGB(192, 192, 192)}, // LTGRAY_BRUSH
    {ObjectKind::Brush, BS_SOLID, RGB(128, 128, 128)}, // GRAY_BRUSH
    {ObjectKind::Brush, BS_SOLID, RGB(64, 64, 64)},    // DKGRAY_BRUSH
    {ObjectKind::Brush, BS_SOLID, RGB(0, 0, 0)},       // BLACK_BRUSH
    {ObjectKind::Brush, BS_NULL, 0},                   // NULL_BRUSH
    {ObjectKind::Pen, PS_SOLID, RGB(255, 255, 255)},   // WHITE_PEN
    {ObjectKind::Pen, PS_SOLID, RGB(0, 0, 0)},         // BLACK_PEN
    {ObjectKind::Pen, PS_NULL, 0},                     // NULL_PEN
};
// Nine entries, numbers 0 to 8. The assertion below ties the array's length to NULL_PEN, so an
// entry added or dropped stops the build; a swapped order would not be noticed.
constexpr int kStockCount = sizeof kStock / sizeof *kStock;
static_assert(kStockCount == NULL_PEN + 1, "a stock object per number");

// Keeps the records beside the handles, so that StockObjectRecord can answer without a table
// lookup.
struct StockSet {
    std::once_flag made;
    HGDIOBJ handles[kStockCount] = {};
    std::shared_ptr<GdiObject> records[kStockCount];
};
// Builds the whole set on first use; threads that arrive meanwhile wait in call_once. The filling
// calls AddObject, which takes the table's lock, so this must not be called while that lock is
// held: the mutex is not recursive.
StockSet& Stock() {
    static StockSet* s = new StockSet; // never destroyed, like the table
    std::call_once(s->made, [] {
        for (int i = 0; i < kStockCount; ++i) {
            auto o = std::make_shared<GdiObject>();
            o->kind = kStock[i].kind;
            // Makes DeleteObject report success and leave the object in place, which keeps the
            // cached handles valid for the life of the process.
            o->stock = true;
            if (o->kind == ObjectKind::Brush) {
                o->paint.style = kStock[i].style;
                o->paint.color = kStock[i].color;
            } else {
                o->pen.style = kStock[i].style;
                o->pen.width = 1;
                o->pen.paint.color = kStock[i].color;
            }
            s->records[i] = o;
            s->handles[i] = AddObject(o);
        }
    });
    return *s;
}

// ---------------------------------------------------------------- bitmaps and patterns
// The default palette of device-dependent bitmaps: the 16 standard colours
// (4 bits), the 20 static colours (8 bits).
static constexpr COLORREF kStandard16[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};
static constexpr COLORREF kStaticFirst10[10] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
    RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
};
static constexpr COLORREF kStaticLast10[10] = {
    RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255), RGB(255, 255, 255),
};

// The inverse of FormatOfDepth, with an unused slot at index 0. An index past BMF_32BPP would read
// beyond the array.
constexpr UINT kFormatBits[] = {0, 1, 4, 8, 16, 24, 32}; // by BMF_*

// Returns 0 for a depth that has no format here, such as 2 or 15; CreateBitmap relies on that to
// refuse it.
ULONG FormatOfDepth(UINT bits) {
    switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
    }
}

// The palette of a device-dependent bitmap of that depth.
PaletteDesc DdbPalette(UINT bits) {
    PaletteDesc p;
    if (bits <= 8) {
        p.mode = PAL_INDEXED;
        p.red = p.green = p.blue = 0;
        if (bits == 1) p.colors = {RGB(0, 0, 0), RGB(255, 255, 255)}; // replaced by the context's colours
        if (bits == 4) p.colors.assign(kStandard16, kStandard16 + 16);
        if (bits == 8) {
            // The static colours take entries 0 to 9 and 246 to 255. The 236 entries between them
            // stay black, as no palette supplies them.
            p.colors.assign(256, 0);
            for (int i = 0; i < 10; ++i) {
                p.colors[i] = kStaticFirst10[i];
                p.colors[246 + i] = kStaticLast10[i];
            }
        }
    } else if (bits == 16) {
        // Five bits for each colour, with the top bit of the 16 unused.
        p = BitfieldsPalette(0x7C00, 0x03E0, 0x001F);
    } else {
        p = FixedPalette(PAL_BGR);
    }
    return p;
}

// A pattern of `height` rows of `rowBytes` bytes, read `srcStride` apart
// from `rowAt(y)` for the top row y = 0 on; rows stored 4-byte aligned.
template <typename RowAt>
std::shared_ptr<BrushPattern> MakePattern(UINT bits, LONG width, LONG height, RowAt rowAt) {
    auto p = std::make_shared<BrushPattern>();
    size_t rowBytes = ((size_t)width * bits + 7) / 8;
    p->format = FormatOfDepth(bits);
    p->size = SIZEL{width, height};
    // Rounds up to whole 4-byte units: 9 pixels at 8 bits make 9 bytes of data and a stride of 12.
    // The 3 bytes of padding stay zero, since only the data bytes are copied.
    p->stride = (LONG)((rowBytes + 3) / 4 * 4);
    p->bits.assign((size_t)p->stride * height, 0);
    // A null row is skipped and keeps the zeros assigned above; this is how CreateBitmap without
    // bits gets a defined content.
    for (LONG y = 0; y < height; ++y)
        if (const BYTE* row = rowAt(y)) memcpy(p->bits.data() + (size_t)y * p->stride, row, rowBytes);
    return p;
}

// ---------------------------------------------------------------- pens
bool ValidPaint(const LOGBRUSH& lb, bool geometric) {
    if (lb.lbStyle == BS_SOLID) return true;
    if (!geometric) return false;
    if (lb.lbStyle == BS_HATCHED) return lb.lbHatch <= HS_DIAGCROSS;
    return lb.lbStyle == BS_NULL;
}

// Only building the record can throw here: AddObject catches its own allocation failure and
// returns NULL with the error set, which passes straight through the cast.
HPEN AddPen(PenInfo info) {
    std::shared_ptr<GdiObject> o;
    try {
        o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Pen;
        o->pen = std::move(info);
    } catch (const std::bad_alloc&) {
        return static_cast<HPEN>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return static_cast<HPEN>(AddObject(std::move(o)));
}

HBRUSH AddBrush(Paint paint) {
    std::shared_ptr<GdiObject> o;
    try {
        o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Brush;
        o->paint = std::move(paint);
    } catch (const std::bad_alloc&) {
        return static_cast<HBRUSH>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return static_cast<HBRUSH>(AddObject(std::move(o)));
}

} // namespace

// Expects a non-null record and takes over the caller's reference. The serial is raised before the
// insertion, so a failed insertion uses up a number instead of letting a later object repeat it.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object) {
    ObjectTable& t = Objects();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.serial >= kLastSerial) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Incremented before use, so the first serial is 1 and no handle equals the bare tag.
    object->serial = ++t.serial;
    uintptr_t value = kObjectTag | (uintptr_t)(object->serial << kSerialShift);
    try {
        t.objects.emplace(value, std::move(object));
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return reinterpret_cast<HGDIOBJ>(value);
}

// With a null `kind` any object matches. A live handle of another kind fails just like an unknown
// one, with ERROR_INVALID_HANDLE. The reference is copied under the lock, so a DeleteObject on
// another thread cannot free the record while the caller uses it.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h, const ObjectKind* kind) {
    ObjectTable& t = Objects();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
        if (it != t.objects.end() && (!kind || it->second->kind == *kind)) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// An index out of range gives NULL without setting an error; GetStockObject sets it for its own
// callers.
HGDIOBJ StockHandle(int index) { return index >= 0 && index < kStockCount ? Stock().handles[index] : nullptr; }

std::shared_ptr<GdiObject> StockObjectRecord(int index) {
    return index >= 0 && index < kStockCount ? Stock().records[index] : nullptr;
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

WINBASEAPI HGDIOBJ WINAPI GetStockObject(int i) {
    // The system font is not in the stock table, so its number is answered before the range check
    // would turn it away.
    HGDIOBJ h = i == SYSTEM_FONT ? SystemFontHandle() : StockHandle(i);
    if (!h) SetLastError(ERROR_INVALID_PARAMETER);
    return h;
}

// Styles with dashes draw solid on a wider pen, as the engine draws them.
WINBASEAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    PLAT_FAULT_POINT(nullptr);
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME || cWidth < 0)
        return static_cast<HPEN>(Fail(ERROR_INVALID_PARAMETER));
    PenInfo info;
    // The top byte of a COLORREF is no part of the colour's three components, so it is dropped
    // here and in the other creators.
    info.paint.color = color & 0xFFFFFF;
    if (iStyle == PS_NULL) {
        info.style = PS_NULL;
    } else if (cWidth <= 1) {
        info.style = PS_COSMETIC | (iStyle == PS_INSIDEFRAME ? PS_SOLID : (DWORD)iStyle);
        info.width = 1;
    } else {
        DWORD style = iStyle == PS_INSIDEFRAME ? PS_INSIDEFRAME : PS_SOLID;
        info.style = PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND | style;
        info.width = (DWORD)cWidth;
    }
    return AddPen(std::move(info));
}

// Validates everything first and builds afterwards. `ok` narrows step by step, and each later test
// runs only while it still holds, so neither a null brush nor a null style array is read.
WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                    const DWORD* pstyle) {
    PLAT_FAULT_POINT(nullptr);
    constexpr DWORD kKnown = PS_TYPE_MASK | PS_JOIN_MASK | PS_ENDCAP_MASK | PS_STYLE_MASK;
    DWORD type = iPenStyle & PS_TYPE_MASK, style = iPenStyle & PS_STYLE_MASK;
    DWORD cap = iPenStyle & PS_ENDCAP_MASK, join = iPenStyle & PS_JOIN_MASK;
    bool geometric = type == PS_GEOMETRIC;
    // Caps, joins and styles are compared in place, still shifted within their masks. Their values
    // ascend from zero, so a single upper bound rejects the undefined ones.
    bool ok = plbrush && (iPenStyle & ~kKnown) == 0 && (type == PS_COSMETIC || geometric) && style <= PS_ALTERNATE &&
              cap <= PS_ENDCAP_FLAT && join <= PS_JOIN_MITER;
    // A cosmetic pen must be exactly 1 wide and cannot be PS_INSIDEFRAME. A geometric pen cannot
    // be PS_ALTERNATE, and its width must fit a signed 32-bit number.
    if (ok && !geometric) ok = cWidth == 1 && style != PS_INSIDEFRAME;
    if (ok && geometric) ok = style != PS_ALTERNATE && cWidth <= 0x7FFFFFFF;
    if (ok) ok = ValidPaint(*plbrush, geometric);
    // Style entries only with PS_USERSTYLE: 1 to 16 of them, not all 0.
    if (ok && style == PS_USERSTYLE) {
        ok = pstyle && cStyle >= 1 && cStyle <= 16;
        bool any = false;
        for (DWORD i = 0; ok && i < cStyle; ++i) any = any || pstyle[i] != 0;
        ok = ok && any;
    } else if (ok) {
        // A count or an array given without PS_USERSTYLE is an error, not something to ignore.
        ok = cStyle == 0 && !pstyle;
    }
    if (!ok) return static_cast<HPEN>(Fail(ERROR_INVALID_PARAMETER));
    PenInfo info;
    try {
        // A null brush turns the whole pen into PS_NULL, dropping its type, cap and join bits. The
        // paint below then says BS_SOLID, so it is the pen's style that shows nothing is drawn.
        info.style = plbrush->lbStyle == BS_NULL ? PS_NULL : iPenStyle;
        info.width = geometric ? cWidth : 1;
        if (style == PS_USERSTYLE) info.user.assign(pstyle, pstyle + cStyle);
        info.paint.style = plbrush->lbStyle == BS_HATCHED ? BS_HATCHED : BS_SOLID;
        info.paint.color = plbrush->lbColor & 0xFFFFFF;
        info.paint.hatch = (ULONG)plbrush->lbHatch;
    } catch (const std::bad_alloc&) {
        return static_cast<HPEN>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return AddPen(std::move(info));
}

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    PLAT_FAULT_POINT(nullptr);
    Paint paint;
    paint.color = color & 0xFFFFFF;
    return AddBrush(std::move(paint));
}

WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    PLAT_FAULT_POINT(nullptr);
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return static_cast<HBRUSH>(Fail(ERROR_INVALID_PARAMETER));
    Paint paint;
    paint.style = BS_HATCHED;
    paint.color = color & 0xFFFFFF;
    paint.hatch = (ULONG)iHatch;
    return AddBrush(std::move(paint));
}

// The brush holds its own reference to the pattern, so the bitmap may be deleted right after this
// call.
WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    PLAT_FAULT_POINT(nullptr);
    ObjectKind kind = ObjectKind::Bitmap;
    std::shared_ptr<GdiObject> bitmap = FindObject(hbm, &kind);
    if (!bitmap) return nullptr;
    Paint paint;
    paint.style = BS_PATTERN;
    paint.pattern = bitmap->bitmap; // a bitmap of CreateBitmap: its pixels as made, shared
    if (!paint.pattern) {           // a DIB section: its pixels as they are now
        const SURFOBJ* so = bitmap->pixels->so;
        std::shared_ptr<BrushPattern> p;
        try {
            p = MakePattern(kFormatBits[so->iBitmapFormat], so->sizlBitmap.cx, so->sizlBitmap.cy, [&](LONG y) {
                // The offset is signed because lDelta is negative when the rows lie bottom-up in
                // memory; pvScan0 is the top row either way.
                return static_cast<const BYTE*>(so->pvScan0) + (ptrdiff_t)y * so->lDelta;
            });
            p->palette = bitmap->pixels->palette;
        } catch (const std::bad_alloc&) {
            return static_cast<HBRUSH>(Fail(ERROR_NOT_ENOUGH_MEMORY));
        }
        paint.pattern = std::move(p);
    }
    paint.monochrome = bitmap->monochrome;
    return AddBrush(std::move(paint));
}

// DDB rows of the bits are padded to 16 bits.
WINBASEAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    PLAT_FAULT_POINT(nullptr);
    ULONG format = FormatOfDepth(nBitCount);
    // The size is worked out in 64 bits, so large dimensions cannot wrap past the limit. A bitmap
    // of 2048 by 2048 at 32 bits is exactly 16 MB and passes; one more row fails.
    if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 || !format ||
        ((uint64_t)nWidth * nBitCount + 31) / 32 * 4 * (uint64_t)nHeight > kMaxPatternBytes)
        return static_cast<HBITMAP>(Fail(ERROR_INVALID_PARAMETER));
    std::shared_ptr<GdiObject> o;
    try {
        // The caller's rows and the stored ones differ in padding: 9 pixels at 8 bits are 10 bytes
        // apart in the caller's bits and 12 in the pattern. Mixing the two strides would skew the
        // image.
        size_t ddbStride = ((size_t)nWidth * nBitCount + 15) / 16 * 2;
        const BYTE* bits = static_cast<const BYTE*>(lpBits);
        auto pattern = MakePattern(nBitCount, nWidth, nHeight,
                                   [&](LONG y) { return bits ? bits + (size_t)y * ddbStride : nullptr; });
        pattern->palette = DdbPalette(nBitCount);
        o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Bitmap;
        // The object carries two copies of the pixels: this surface, which a memory context draws
        // into, and the pattern, which CreatePatternBrush shares.
        o->pixels = MakeBitmapSurface(nWidth, nHeight, format, true);
        // The last error stays as MakeBitmapSurface left it.
        if (!o->pixels) return nullptr;
        // Copies the pattern's full stride, padding included, so a surface row must be at least
        // that long. The surface's own lDelta places each row.
        for (LONG y = 0; y < nHeight; ++y)
            memcpy(static_cast<BYTE*>(o->pixels->so->pvScan0) + (ptrdiff_t)y * o->pixels->so->lDelta,
                   pattern->bits.data() + (size_t)y * pattern->stride, (size_t)pattern->stride);
        o->pixels->palette = pattern->palette;
        o->pixels->monochrome = nBitCount == 1;
        o->bitmap = std::move(pattern);
        o->monochrome = nBitCount == 1;
    } catch (const std::bad_alloc&) {
        return static_cast<HBITMAP>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return static_cast<HBITMAP>(AddObject(std::move(o)));
}

// The header is checked before anything behind it is read (ReadDibHeader);
// the rows follow the colours, at most 16 MB of them.
WINBASEAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
    PLAT_FAULT_POINT(nullptr);
    DibLayout d;
    if (!ReadDibHeader(static_cast<const BITMAPINFO*>(lpPackedDIB), iUsage, &d)) return nullptr;
    if ((uint64_t)d.stride * d.height > kMaxPatternBytes) return static_cast<HBRUSH>(Fail(ERROR_INVALID_PARAMETER));
    const BYTE* rows = static_cast<const BYTE*>(lpPackedDIB) + d.infoBytes;
    Paint paint;
    try {
        LONG cy = d.height;
        auto pattern = MakePattern(d.bits, d.width, cy, [&](LONG y) {
            // Turns a bottom-up DIB over while copying: with 8 rows, y = 0 reads stored row 7 and
            // y = 7 reads row 0. The pattern is thus top row first in both cases.
            return rows + (size_t)(d.topDown ? y : cy - 1 - y) * d.stride;
        });
        pattern->topDown = d.topDown;
        pattern->palette = std::move(d.palette);
        paint.style = BS_PATTERN;
        paint.pattern = std::move(pattern);
    } catch (const std::bad_alloc&) {
        return static_cast<HBRUSH>(Fail(ERROR_NOT_ENOUGH_MEMORY));
    }
    return AddBrush(std::move(paint));
}

// Each context slot keeps a reference to the record and the handle that named it. The reference
// keeps a deleted object usable; the handle is what the next selection returns. Replacing the
// reference may free the previous object, if it was already deleted and nothing else holds it.
WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    PLAT_FAULT_POINT(nullptr);
    DrawingDc d = FindAnyDrawingDc(hdc);
    if (!d) return nullptr;
    std::shared_ptr<GdiObject> o = FindObject(h, nullptr);
    if (!o) return nullptr;
    DcAttributes& a = d.draw->attr;
    HGDIOBJ previous = nullptr;
    switch (o->kind) {
    case ObjectKind::Pen:
        previous = a.penHandle;
        a.pen = std::move(o);
        a.penHandle = h;
        return previous;
    case ObjectKind::Brush:
        previous = a.brushHandle;
        a.brush = std::move(o);
        a.brushHandle = h;
        return previous;
    case ObjectKind::Region: {
        // A region has no slot here and no previous handle: it replaces the clip region, and the
        // return value is the complexity cast to a handle, or HGDI_ERROR on failure.
        int complexity = ExtSelectClipRgn(hdc, static_cast<HRGN>(h), RGN_COPY);
        return complexity == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>((LONG_PTR)complexity);
    }
    case ObjectKind::Font:
        previous = a.fontHandle;
        a.font = std::move(o);
        a.fontHandle = h;
        return previous;
    case ObjectKind::Bitmap:
        // Leaving the switch reaches the ERROR_INVALID_PARAMETER below, with the context's current
        // bitmap untouched.
        if (d.dc->kind != DcKind::Memory || !o->pixels) break; // printer contexts take no bitmap
        previous = d.draw->bitmapHandle;
        d.draw->bitmap = std::move(o);
        d.draw->bitmapHandle = h;
        return previous;
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

// A context that still selects the object keeps it until it selects another.
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    PLAT_FAULT_POINT(FALSE);
    // Declared before the guard, so it is destroyed after it: the record's destructor, which may
    // free a whole bitmap, runs with the table unlocked.
    std::shared_ptr<GdiObject> doomed; // released after the lock
    ObjectTable& t = Objects();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(ho));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second->stock) return TRUE;
    // The reference is moved out before the entry is erased; erasing it first could destroy the
    // record under the lock.
    doomed = std::move(it->second);
    t.objects.erase(it);
    return TRUE;
}
