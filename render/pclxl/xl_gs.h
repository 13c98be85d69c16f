// The graphics-state cache XLCGS: the device's PCL XL graphics state as the
// writer last set it, kept in the PDEV so that each state writer sends an
// operator only when the value differs. "Unknown" values make the next write
// go out unconditionally.
// The cached writers themselves live with their operators (xl_paint,
// xl_line, xl_clip, xl_font); this module resets the cache and keeps the
// rules that cut across them.
#pragma once

#include "win32.h"

struct PDEV;

// A 2 x 3 affine page transform for row vectors, mapping the driver's page
// coordinates onto the device's default page coordinates.
struct trvxform {
    FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
};
static_assert(sizeof(trvxform) == 24, "trvxform: six real32 values");

// Brush kinds of the cache.
enum : INT {
    XLCGS_BRUSH_NULL = 0,
    XLCGS_BRUSH_GRAY = 1,
    XLCGS_BRUSH_RGB = 2,
    XLCGS_BRUSH_PATTERN = 3,
    XLCGS_BRUSH_UNKNOWN = 4,
};

// Clip states of the cache.
enum : INT {
    XLCGS_CLIP_PAGE = 0,
    XLCGS_CLIP_RECTANGLE = 1,
    XLCGS_CLIP_PATH = 2,
    XLCGS_CLIP_UNKNOWN = 4,
};

// Largest palette and pattern the cache holds for comparison.
constexpr int XLCGS_PALETTE_BYTES = 768;
constexpr int XLCGS_PATTERN_BYTES = 192;
constexpr int XLCGS_DASH_ENTRIES = 20;
constexpr int XLCGS_FONTNAME_BYTES = 98;

// The raster-pattern values of a pattern brush or pen.
struct XLRASTPATTERN {
    BYTE colorMapping;
    BYTE colorDepth;
    WORD sourceWidth;
    WORD sourceHeight;
    WORD destinationWidth;
    WORD destinationHeight;
    SHORT patternId;
    BYTE persistence;
};

// The cached brush or pen source.
struct XLCGS_BRUSH {
    INT kind;                                   // XLCGS_BRUSH_*
    BYTE patternColorSpace;                     // ColorSpace the pattern was defined in
    BYTE patternPaletteDepth;
    SHORT patternPaletteLength;                 // bytes; 0 none; -1 when longer than the field
    BYTE patternPalette[XLCGS_PALETTE_BYTES];
    BYTE gray;                                  // GrayLevel
    BYTE rgb[3];                                // red, green, blue
    SHORT patternDataLength;                    // bytes; 0 when longer than the field
    BYTE patternData[XLCGS_PATTERN_BYTES];
    // The pattern's definition and placement: the same bits at another
    // size, stretch or origin are another brush.
    XLRASTPATTERN pattern;
    BYTE patternCompression;
    BYTE patternPadMultiple;
    SHORT patternOriginX, patternOriginY;
};

struct XLCGS {
    BYTE colorSpace;                        // ColorSpace last set; 0xFF unknown
    BYTE paletteDepth;                      // PaletteDepth of the palette in force
    SHORT paletteLength;                    // bytes of the palette in force; 0 no palette
    BYTE palette[XLCGS_PALETTE_BYTES];      // the caller's palette bytes (not the padded copy)
    XLCGS_BRUSH brush;
    XLCGS_BRUSH pen;
    INT clipState;                          // XLCGS_CLIP_*
    BYTE clipMode;                          // ClipMode last set; 0xFF unknown
    BYTE clipRegion;                        // ClipRegion of the cached rectangle or path; 0xFF unknown
    LONG clipRect[4];                       // left, top, right, bottom in the caller's units
    BYTE fillMode;                          // 0xFF unknown
    INT miterWhole;                         // last uint16 MiterLength; -1 unknown (the format has no real
                                            // limit: every limit is sent whole)
    BYTE lineCap;                           // 0xFF unknown
    BYTE lineJoin;                          // 0xFF unknown
    INT dashCount;                          // 0 solid, 1..20 entries cached, -1 unknown
    WORD dash[XLCGS_DASH_ENTRIES];
    SHORT dashOffset;                       // DashOffset last sent with a dash
    INT penWidth;                           // -1 unknown
    BYTE paintTxMode;                       // 0xFF unknown
    BYTE sourceTxMode;                      // 0xFF unknown
    SHORT rop;                              // ROP3; -1 unknown
    // The font part (reset alone when downloaded fonts are removed).
    INT fontStateInvalid;                   // 1 after a reset; cleared by a written Text
    SHORT charAngle;
    FLOAT charScale[2];
    FLOAT charShear[2];
    FLOAT boldValue;
    BYTE subMode;                           // first element of the last CharSubModeArray
    BYTE writingMode;
    char fontName[XLCGS_FONTNAME_BYTES];    // NUL-terminated name of the last SetFont
    INT fontNameLength;                     // bytes of fontName; -1 when the name was not cached
    FLOAT charSize;
    SHORT symbolSet;
};

// Every field to its reset value; the font part through xl_initfontcgs.
void xl_initcgs(PDEV* pdev);
void xl_initfontcgs(PDEV* pdev);
// A state operator of one ubyte attribute, sent unless the cache field
// holds the value, and cached after it was written.
int xl_cgs_writeByte(PDEV* pdev, BYTE XLCGS::*field, WORD attr, BYTE op, BYTE value);
// Called before every page-transform operator: a rectangle or path clip
// becomes unknown (a page clip stays the page).
void xl_cgs_pageTransformChanged(PDEV* pdev);
