// The graphics engine's drawing objects as the stand-in's GDI makes them for
// a drawing call: clip objects of a region, transforms, colour translations
// between palettes, and brush objects that realize themselves through the
// driver's DrvRealizeBrush. Paths are built through the public PATHOBJ_*
// calls (EngCreatePath). Each object is an engine record (engobjects.h),
// counted by plat_EngLiveObjects until its Delete* call; a NULL answer
// means out of memory (ERROR_NOT_ENOUGH_MEMORY).
#pragma once

#include "win32.h"

#include <memory>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- paths
// Closes every sub-path of the path that has segments, as a fill of
// open figures does; false for an unknown path.
bool ClosePathFigures(PATHOBJ* ppo);

// ---------------------------------------------------------------- palettes
// A palette as colour translation reads it: indexed (its colours as
// 0x00BBGGRR values) or a layout of three channel masks.
struct PaletteDesc {
    ULONG mode = PAL_BGR;      // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB or PAL_BGR
    std::vector<ULONG> colors; // PAL_INDEXED only
    FLONG red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF; // the masks; 0 for PAL_INDEXED
};

// The palette behind an engine palette handle; false for an unknown one.
bool PaletteOf(HPALETTE hpal, PaletteDesc* out);
// The layout of a mode with fixed masks (PAL_RGB, PAL_BGR).
PaletteDesc FixedPalette(ULONG mode);
// A palette of three channel masks (PAL_BITFIELDS).
PaletteDesc BitfieldsPalette(FLONG red, FLONG green, FLONG blue);
// The index of a colour (0x00BBGGRR) in a palette: the colour laid into
// the masks, or the nearest entry of an indexed palette (0 for an empty one).
ULONG ColorIndex(const PaletteDesc& palette, COLORREF color);
// The colour (0x00BBGGRR) of an index: the entry (0 beyond the entries) or
// the channels read from the masks.
COLORREF IndexColor(const PaletteDesc& palette, ULONG index);

// ---------------------------------------------------------------- colour translation
// From the source palette to the device's: XO_TABLE for an indexed source
// (the device index of every entry), XO_TRIVIAL when both are of one mode
// with the same masks, else a translation through the masks (which drops
// the bits outside the source's channels).
XLATEOBJ* CreateXlate(const PaletteDesc& source, const PaletteDesc& device);
void DeleteXlate(XLATEOBJ* pxlo);

// ---------------------------------------------------------------- transforms
XFORMOBJ* CreateXform(const XFORML& worldToDevice);
void DeleteXform(XFORMOBJ* pxo);

// ---------------------------------------------------------------- clip objects
// A clip object of the given complexity: rclBounds as given; the
// rectangles (device pixels, right and bottom exclusive, in bands from the
// top, each band from the left) are what CLIPOBJ_bEnum gives, a trivial
// or rectangular clip enumerating rclBounds alone. iFComplexity follows
// the number of rectangles.
CLIPOBJ* CreateClip(BYTE complexity, const RECTL& bounds, std::vector<RECTL> rects);
void DeleteClip(CLIPOBJ* pco);
// The rectangles a clip object limits drawing to (rclBounds alone unless
// DC_COMPLEX), read without disturbing the driver's enumeration; false for
// an unknown clip object.
bool ClipRectangles(CLIPOBJ* pco, std::vector<RECTL>* out);

// ---------------------------------------------------------------- brushes
// What DrvRealizeBrush is given for a hatch or pattern brush: the pattern's
// pixels at their own depth, rows top first and `stride` bytes apart, and
// the palette they are indexes of.
struct BrushPattern {
    ULONG hatch = HS_DDI_MAX; // HS_* 0 to 5 for a hatch; HS_DDI_MAX for a pattern
    ULONG format = BMF_1BPP;  // BMF_*
    SIZEL size = {0, 0};
    LONG stride = 0;          // bytes per row, a multiple of 4
    bool topDown = true;      // the pattern surface's layout in memory
    std::vector<BYTE> bits;   // size.cy rows of `stride` bytes, the top row first
    PaletteDesc palette;
};
// A hatch's 8 x 8 one-bit pattern (1 bits the line) with the palette
// {background, line}; NULL for an index outside 0 to 5 or out of memory.
std::shared_ptr<const BrushPattern> HatchPattern(ULONG hatch, COLORREF line, COLORREF background);

// The driver and device a brush is realized for.
struct BrushRealizer {
    PFN_DrvRealizeBrush realize = nullptr; // NULL: the brush is never realized
    SURFOBJ* target = nullptr;             // the device surface
    PaletteDesc device;                    // the device's palette
};
// A solid brush (pattern NULL): iSolidColor is the colour's device index.
// A hatch or pattern brush: iSolidColor 0xFFFFFFFF, realized by the first
// BRUSHOBJ_pvGetRbrush.
BRUSHOBJ* CreateBrush(COLORREF color, std::shared_ptr<const BrushPattern> pattern, const BrushRealizer& realizer);
void DeleteBrush(BRUSHOBJ* pbo);
// What the engine paints with a brush when it draws itself: a solid brush's
// device index, or the pattern and the palette of the surface it was made
// for. False for an unknown brush object.
struct BrushPaint {
    ULONG solid = 0;                                  // iSolidColor, when pattern is NULL
    std::shared_ptr<const BrushPattern> pattern;      // NULL for a solid brush
    PaletteDesc target;                               // the device's palette the brush was made for
};
bool BrushPaintOf(BRUSHOBJ* pbo, BrushPaint* out);

// ---------------------------------------------------------------- surfaces
// A pixel of a bitmap surface (STYPE_BITMAP with bits) at (x, y), y from
// the top row, as its format holds it; the caller keeps (x, y) on it.
ULONG ReadSurfacePixel(const SURFOBJ* so, LONG x, LONG y);
void WriteSurfacePixel(SURFOBJ* so, LONG x, LONG y, ULONG value);
// The HOOK_* flags a surface was associated with (0 for a bitmap or an
// unknown surface).
FLONG SurfaceHooks(const SURFOBJ* pso);
// The driver's blit entries the GDI told an engine device (NULL when it
// told none): the engine's fallbacks on a device surface go through them.
struct DeviceBlits {
    PFN_DrvBitBlt bitBlt = nullptr;
    PFN_DrvCopyBits copyBits = nullptr;
};
DeviceBlits BlitsOfDevice(HDEV device);

} // namespace plat
