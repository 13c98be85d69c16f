// The drawing side of the stand-in's GDI, shared by its files: GDI objects
// (pens, brushes, regions, bitmaps, fonts) behind HGDIOBJ values, regions as
// banded rectangles, a printer device context's drawing state (the
// attributes SaveDC keeps, the path bracket, the brush and font objects
// realized for it, the driver's device fonts), its coordinate spaces, and
// the one road of every shape to the driver. Not here: documents and pages
// (document.cpp).
#pragma once

#include "gdi/gdi_internal.h"
#include "internal/engdraw.h"
#include "internal/engfont.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace plat {
namespace gdi {

// ---------------------------------------------------------------- regions
// A region in device pixels: rectangles (right and bottom exclusive) in
// bands from the top, each band from the left, no two overlapping, bands
// with the same rectangles merged; empty for the empty region.
struct Region {
    std::vector<RECTL> rects;
};
Region RectRegion(LONG left, LONG top, LONG right, LONG bottom); // ordered; empty when either size is 0
// a op b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY gives a). False
// when out of memory.
bool CombineRegions(const Region& a, const Region& b, int mode, Region* out);
RECTL RegionBounds(const Region& r); // all 0 for the empty region
int RegionComplexity(const Region& r); // NULLREGION, SIMPLEREGION or COMPLEXREGION

// ---------------------------------------------------------------- GDI objects
enum class ObjectKind { Pen, Brush, Region, Bitmap, Font };

// A brush's paint: a solid colour, nothing, a hatch, or a pattern of pixels.
struct Paint {
    UINT style = BS_SOLID; // BS_SOLID, BS_NULL, BS_HATCHED or BS_PATTERN
    COLORREF color = 0;    // BS_SOLID, BS_HATCHED: the colour
    ULONG hatch = 0;       // BS_HATCHED: HS_*
    // BS_PATTERN: the pixels; a monochrome bitmap's palette is the
    // context's text and background colours, filled in when realized.
    std::shared_ptr<const BrushPattern> pattern;
    bool monochrome = false;
};

struct PenInfo {
    DWORD style = PS_SOLID;     // the whole ExtCreatePen style: type, style, cap and join
    DWORD width = 0;            // logical units; cosmetic pens 1
    std::vector<DWORD> user;    // PS_USERSTYLE entries
    Paint paint;
};

// A bitmap object's pixels as an engine bitmap surface, locked from its
// making to the object's end, with the colours its pixels stand for.
struct BitmapSurface {
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;
    PaletteDesc palette; // 1-bit bitmaps of CreateBitmap: replaced by the context's text and background colours
    bool monochrome = false; // such a bitmap
    BitmapSurface() = default;
    BitmapSurface(const BitmapSurface&) = delete;
    BitmapSurface& operator=(const BitmapSurface&) = delete;
    ~BitmapSurface();
};
// A new bitmap surface of the format's rows (top-down when asked), zeroed;
// NULL with the last error.
std::shared_ptr<BitmapSurface> MakeBitmapSurface(LONG cx, LONG cy, ULONG format, bool topDown);

// A DIB header read as far as it is sound: the layout of the rows and of
// the colours or masks behind the header.
struct DibLayout {
    ULONG format = 0;       // BMF_*
    UINT bits = 0;          // bits per pixel
    LONG width = 0, height = 0; // height positive
    bool topDown = false;
    LONG stride = 0;        // bytes per row, a multiple of 4
    size_t infoBytes = 0;   // the header, masks and colour table: where a packed DIB's rows begin
    PaletteDesc palette;
};
// The header is read first and everything behind it only where the header
// says it is: the colours (at most 2^bits of them; above 8 bits an optional
// table of at most 256 before the rows), the masks of BI_BITFIELDS, and the
// rows, whose size the header's own biSizeImage must not contradict. False
// with ERROR_INVALID_PARAMETER for a header out of range, DIB_PAL_COLORS or
// a compression other than BI_RGB and BI_BITFIELDS (16 and 32 bits).
bool ReadDibHeader(const BITMAPINFO* bmi, UINT usage, DibLayout* out);

struct GdiObject {
    ObjectKind kind = ObjectKind::Pen;
    uint64_t serial = 0;        // never reused: the key of a context's realized brushes
    bool stock = false;         // GetStockObject's: DeleteObject leaves it alone
    PenInfo pen;                // ObjectKind::Pen
    Paint paint;                // ObjectKind::Brush
    Region region;              // ObjectKind::Region
    std::shared_ptr<const BrushPattern> bitmap; // ObjectKind::Bitmap: its pixels and palette
    bool monochrome = false;    // ObjectKind::Bitmap: 1 bit per pixel, coloured by the context
    std::shared_ptr<BitmapSurface> pixels; // ObjectKind::Bitmap: what blits read and memory contexts draw into
    alignas(4) LOGFONTW logfont = {}; // ObjectKind::Font: as the application gave it, the face name terminated
};

// A live object of that kind (any kind when `kind` is NULL); empty with
// ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h, const ObjectKind* kind);
HGDIOBJ AddObject(std::shared_ptr<GdiObject> object);
HGDIOBJ StockHandle(int index);                      // GetStockObject's value
std::shared_ptr<GdiObject> StockObjectRecord(int index);

// ---------------------------------------------------------------- a context's drawing state
// What SaveDC saves and RestoreDC brings back.
struct DcAttributes {
    std::shared_ptr<GdiObject> pen, brush, font;
    HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr; // what SelectObject answers for them
    UINT textAlign = TA_LEFT | TA_TOP; // TA_*
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    FLOAT miterLimit = 10.0f;
    int stretchMode = BLACKONWHITE; // SetStretchBltMode's
    bool clipped = false; // a clip region is set
    Region clip;          // device pixels
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    POINT windowOrg = {0, 0}, viewportOrg = {0, 0};
    SIZE windowExt = {1, 1}, viewportExt = {1, 1};
    XFORM world = {1, 0, 0, 1, 0, 0};
    POINT position = {0, 0}; // the current position, logical
};

enum class PathState { None, Open, Closed };

// A font object made for one of the context's fonts at one transform, with
// what the layout needs of it.
struct RealizedFont {
    FONTOBJ* fo = nullptr;
    std::weak_ptr<GdiObject> owner;   // expired once the font is deleted and selected nowhere
    uint64_t serial = 0;              // the font object's serial
    XFORML key = {};                  // the world-to-device matrix it was made for (no offset)
    int graphicsMode = GM_COMPATIBLE;
    const IFIMETRICS* ifi = nullptr;  // FONTOBJ_pifi's
    ULONG deviceFace = 0;             // a device font's 1-based index, 0 for TrueType
    XFORML xform = {};                // notional to device
    double emX = 0, emY = 0;          // the em in device pixels along each glyph axis
    double ascent = 0, descent = 0;   // the cell above and below the baseline, device pixels
    double baseX = 1, baseY = 0;      // the baseline's unit direction on the device
    double downX = 0, downY = 1;      // the glyphs' downward unit direction on the device
    double logicalPerPixel = 1;       // logical units per device pixel along the baseline
    double logicalPerPixelY = 1;      // and across it
    LONG escapement = 0;              // tenths of a degree
    std::map<WCHAR, HGLYPH> glyphSet; // a device font's handles by character
    HGLYPH defaultGlyph = 0;          // a device font's handle for missing characters
    std::map<HGLYPH, LONG> widths;    // advances in whole device pixels, as learnt
};

// A device font of the driver, as DrvQueryFont describes it.
struct DeviceFont {
    ULONG index = 0;                  // 1-based
    const IFIMETRICS* ifi = nullptr;  // the driver's, alive with its PDEV
    std::u16string family, face;
};

// A brush object made for one of the context's pens or brushes, with the
// colours its palette was made from (hatches and monochrome patterns take
// the context's colours).
struct RealizedBrush {
    BRUSHOBJ* bo = nullptr;
    COLORREF first = 0, second = 0;
    std::weak_ptr<GdiObject> owner; // expired once the object is deleted and selected nowhere
};

struct DrawState {
    DcAttributes attr;
    std::shared_ptr<GdiObject> bitmap; // a memory context's selected bitmap; NULL for none
    HGDIOBJ bitmapHandle = nullptr;
    std::vector<DcAttributes> saved; // SaveDC's levels, the first at index 0
    PathState path = PathState::None;
    PATHOBJ* pathObject = nullptr;   // the bracket's path in 28.4 device points; the context's
    bool figureOpen = false;         // the bracket's last figure takes further lines
    std::map<uint64_t, RealizedBrush> brushes; // by object serial
    std::vector<RealizedFont> fonts;
    bool deviceFontsRead = false;     // deviceFonts holds the PDEV's
    std::vector<DeviceFont> deviceFonts;

    DrawState();
    ~DrawState();
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;
    void DropBrushes();
    void DropFonts(); // the font objects and the device fonts of the PDEV
    void DropPath();
};

// The drawing state of a live printer context, made on first use; NULL
// with the last error for any other value.
DrawState* DrawingOf(DcRecord& dc);
// A printer context and its drawing state, NULL with the last error.
struct DrawingDc {
    std::shared_ptr<DcRecord> dc;
    DrawState* draw = nullptr;
    explicit operator bool() const { return draw != nullptr; }
};
DrawingDc FindDrawingDc(HDC hdc);
// A printer or memory context and its drawing state, NULL with the last error.
DrawingDc FindAnyDrawingDc(HDC hdc);

// ---------------------------------------------------------------- coordinate spaces
// The world-to-device matrix of the attributes.
XFORML WorldToDevice(const DcAttributes& a);
// A logical point in device pixels.
void ToDevice(const XFORML& m, double x, double y, double* dx, double* dy);
// A device coordinate in 28.4; false when it lies beyond what 28.4 holds
// with room to spare (|v| < 2^27).
bool ToFix(double v, FIX* out);

// The pattern a brush paints with in this context: a hatch in its colour
// on the background colour, a one-bit pattern in the text and background
// colours, a pattern as it is, none for a solid brush. False with
// ERROR_NOT_ENOUGH_MEMORY.
bool BrushPatternOf(const Paint& paint, const DcAttributes& a, std::shared_ptr<const BrushPattern>* pattern);
// ---------------------------------------------------------------- the road to the driver
enum class Draw { Stroke, Fill, StrokeAndFill };
// Draws the path (28.4 device points) on the context's surface with its
// pen, brush, clip and attributes: one driver call, or none when the
// drawing is clipped away. The caller keeps the path.
BOOL DrawPath(DcRecord& dc, DrawState& ds, PATHOBJ* path, Draw what);
// The brush object of a pen's or brush's paint on a printer context, made
// on first use and kept while its colours hold, so that the driver realizes
// it once. NULL with the last error.
BRUSHOBJ* BrushFor(DcRecord& dc, DrawState& ds, const std::shared_ptr<GdiObject>& owner, const Paint& paint);
// PatBlt's road: DrvBitBlt of a device rectangle with the brush and ROP4.
BOOL BlitPattern(DcRecord& dc, DrawState& ds, const RECTL& rect, DWORD rop4);
// False (ERROR_INVALID_PARAMETER) outside a page or without a surface.
bool CanDraw(const DcRecord& dc);

enum class ClipAnswer { Made, Hidden, Failed };
// The clip object of a drawing with these device bounds under the clip of
// the attributes: DC_TRIVIAL with no clip region and the drawing on the
// surface, DC_RECT for one rectangle, DC_COMPLEX otherwise; Hidden when
// nothing of the drawing can show.
ClipAnswer MakeClip(const DcRecord& dc, const DcAttributes& a, const RECTL& bounds, CLIPOBJ** out);
// The device's palette (DEVINFO.hpalDefault), 24-bit blue-green-red when
// the driver gave none.
PaletteDesc DevicePalette(const DcRecord& dc);
// The driver's entry when it hooked the call and has it, else NULL (the
// engine's then).
PFN HookedFunction(const DcRecord& dc, FLONG hook, ULONG index);
// A driver's FALSE keeps its error; one that set none gets ERROR_GEN_FAILURE.
BOOL DriverAnswer(BOOL ok);

// ---------------------------------------------------------------- fonts
// The default font of every context (GetStockObject(SYSTEM_FONT)).
std::shared_ptr<GdiObject> SystemFontRecord();
HGDIOBJ SystemFontHandle();
// The device fonts of the context's PDEV (DrvQueryFont of 1 to DEVINFO.cFonts),
// read on first use.
const std::vector<DeviceFont>& DeviceFonts(DcRecord& dc, DrawState& ds);
// The font object of the selected font at the current transform, made on
// first use and kept while font and transform hold; NULL with the last error
// (ERROR_FILE_NOT_FOUND: no installed face and no device font).
RealizedFont* RealizeFont(DcRecord& dc, DrawState& ds);
// Glyph handles and advances (whole device pixels) of the text in the
// realized font; false with the last error.
bool GlyphsOf(DcRecord& dc, RealizedFont& rf, const WCHAR* text, size_t count, bool indexes,
              std::vector<HGLYPH>* glyphs, std::vector<LONG>* advances);

} // namespace gdi
} // namespace plat
