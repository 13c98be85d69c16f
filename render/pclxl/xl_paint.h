// Colour space, brush and pen sources, pattern brushes and pens, raster
// operation and transfer modes of the PCL XL writer. Each writer sends its
// operator only when the graphics-state cache (XLCGS) does not already hold
// the value, and records it after a complete operator. Results as in
// xl_stream.h.
#pragma once

#include "win32.h"
#include "xl_gs.h"

struct PDEV;

// Colour spaces as written in ColorSpace.
constexpr BYTE XL_COLORSPACE_GRAY = 1;
constexpr BYTE XL_COLORSPACE_RGB = 2;

// Without a palette. Skipped when the space is in force without a palette.
int xl_setcolorspace_simple(PDEV* pdev, BYTE colorSpace);
// With a palette of length bytes, padded with zeros to 6, 48 or 768 bytes
// for RGB and 2, 16 or 256 for any other space. A length of 0, or above 768
// (RGB) or 256 (others), fails before anything is written.
int xl_setcolorspace_palette(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int length, const BYTE* palette);

int xl_setbrushsource_null(PDEV* pdev);
int xl_setbrushsource_gray(PDEV* pdev, BYTE level);
int xl_setbrushsource_rgb(PDEV* pdev, BYTE red, BYTE green, BYTE blue);
// PatternOrigin when x or y is not 0, NewDestinationSize when width and
// height are both not 0. Not cached: the cached brush becomes unknown.
int xl_setbrushsource_pattern(PDEV* pdev, SHORT patternId, SHORT originX, SHORT originY, WORD width, WORD height);
int xl_setpensource_null(PDEV* pdev);
int xl_setpensource_gray(PDEV* pdev, BYTE level);
int xl_setpensource_rgb(PDEV* pdev, BYTE red, BYTE green, BYTE blue);
int xl_setpensource_pattern(PDEV* pdev, SHORT patternId, SHORT originX, SHORT originY, WORD width, WORD height);

// A raster pattern defined and selected as brush / pen: SetColorSpace
// (simple for paletteLength 0, else with the palette), BeginRastPattern,
// ReadRastPattern of the whole pattern, EndRastPattern, then the pattern
// source with its id and origin. Skipped when the cache holds the same
// pattern: same colour space, palette, definition, placement and data.
int xl_setpatternbrush(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int paletteLength, const BYTE* palette,
                       const XLRASTPATTERN* pattern, BYTE compression, BYTE padMultiple, DWORD dataLength,
                       const BYTE* data, SHORT originX, SHORT originY);
int xl_setpatternpen(PDEV* pdev, BYTE colorSpace, BYTE paletteDepth, int paletteLength, const BYTE* palette,
                     const XLRASTPATTERN* pattern, BYTE compression, BYTE padMultiple, DWORD dataLength,
                     const BYTE* data, SHORT originX, SHORT originY);

// ROP3 of the low byte of rop3.
int xl_setrop(PDEV* pdev, int rop3);
int xl_setpainttxmode(PDEV* pdev, BYTE mode);
int xl_setsourcetxmode(PDEV* pdev, BYTE mode);
