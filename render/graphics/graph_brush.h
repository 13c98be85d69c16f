// Brushes, patterns, object colour and raster operations: the engine's brush
// objects and mixes turned into the PCL XL pen or brush source and ROP3.
// Every colour passes the colour judgement and the colour conversion before
// it is written.
#pragma once

#include "win32.h"

struct PDEV;
struct ColorJudgeInfo;
struct ColorConvParam;

// Object kinds of the colour setters. The stamp kinds are the pen and the
// brush of a transparent stamp's second pass.
enum : BYTE {
    GRAPH_OBJ_PEN = 1,
    GRAPH_OBJ_BRUSH = 2,
    GRAPH_OBJ_BOTH = 3, // pen first, then brush
    GRAPH_OBJ_STAMP_PEN = 0xFF,
    GRAPH_OBJ_STAMP_BRUSH = 0xFE,
};

// Background modes of the pattern setters.
enum : int {
    GRAPH_BK_OPAQUE = 1,
    GRAPH_BK_TRANSPARENT = 2, // 1 bits (the background) are not drawn
};

// Pattern uses of XlSetMaskPattern.
enum : int {
    GRAPH_MASK_STAMP = -1,
    GRAPH_MASK_BRUSH = 0,
    GRAPH_MASK_HATCH = 1,
};

// Pattern uses of GetPatternStretchSize.
enum : int {
    GRAPH_PATTERN_STAMP = -1,
    GRAPH_PATTERN_HATCH = 0,    // also the stretch of a hatch's one-bit pattern
    GRAPH_PATTERN_BRUSH = 1,
    GRAPH_PATTERN_LINESTYLE = 2,
};

// Sets the ROP and the pen or brush source for the next drawing.
// `objectKind` GRAPH_OBJ_*; `rop4` NULL: no ROP given (the background is
// then opaque); `brush` NULL: only the ROP and opaque transfer modes.
// FALSE for a PDEV that does not check out, an unknown kind, a pattern
// brush the engine has no realization for, a stamp colour that cannot be
// judged or a SetROP that cannot be written; a colour that cannot be
// converted or sent leaves the device's previous colour and answers TRUE.
BOOL Graph_bSetObjectColor(PDEV* pdev, BYTE objectKind, const POINTL* brushOrigin, BRUSHOBJ* brush,
                           const DWORD* rop4);
// The ROP4 of an engine mix (foreground in the low byte, background in the
// second), and back.
DWORD MixToRop4(MIX mix);
MIX Rop4ToMix(DWORD rop4);
// The size of one pattern pixel (or line-style unit) in 1/1,200 inch, at
// least 1, also when the resolution it divides by cannot be read.
int GetPatternStretchSize(PDEV* pdev, int patternUse);

// The ROP3 a drawing of that object kind may send: the pen keeps only
// 0xA0, 0xAA, 0xF0 and 0xFA (anything else becomes 0xF0, copy pen); the
// other kinds keep every ROP3. `pdev` is not read.
int XlRop3Convert(PDEV* pdev, BYTE objectKind, int rop3);

// The realized brush DrvRealizeBrush keeps in the engine's brush object:
// this header, then the pattern rows (each padded to a multiple of 4 bytes,
// top row first), then paletteCount 32-bit entries of the engine's
// translation table (device colours: blue, green, red from the low byte).
#pragma pack(push, 1)
struct RealizedBrush {
    INT width;         // pattern width in pixels (pattern brushes only)
    INT height;        // pattern height in pixels
    INT format;        // RBRUSH_FORMAT_*
    INT flags;         // the pattern surface's bitmap flags with bit 0 set
    INT paletteCount;  // entries of the translation table; 0 without one
    INT paletteOffset; // from the start of the record to the palette
    INT brushKind;     // hatch index 0 to 5, or RBRUSH_KIND_PATTERN and above
};
#pragma pack(pop)
static_assert(sizeof(RealizedBrush) == 28, "the realized brush's header: seven 32-bit fields");

// Formats of a realized pattern: 16, 24 and 32-bit patterns are all kept as
// 24-bit pixels in blue, green, red order.
enum : INT {
    RBRUSH_FORMAT_1BPP = 1,
    RBRUSH_FORMAT_4BPP = 2,
    RBRUSH_FORMAT_8BPP = 3,
    RBRUSH_FORMAT_24BPP = 5,
};
// Hatch indexes 0 to 5: horizontal, vertical, forward diagonal, backward
// diagonal, cross, diagonal cross. Higher kinds are pattern brushes.
constexpr INT RBRUSH_KIND_PATTERN = 6;

// The pattern rows of a realized brush, and its palette.
const BYTE* RealizedBrushBits(const RealizedBrush* brush);
const DWORD* RealizedBrushPalette(const RealizedBrush* brush);

// Realizes a brush for the engine: TRUE after storing a RealizedBrush in
// the brush object (BRUSHOBJ_pvAllocRbrush). FALSE with
// ERROR_INVALID_PARAMETER when the brush, the target, the pattern or the
// translation is missing, the target's PDEV does not check out, or the
// pattern surface's size, stride or bits are not a readable pattern of at
// most 65,535 x 65,535 pixels; FALSE for a pattern format other than 1, 4,
// 8, 16, 24 or 32 bits per pixel or when the engine cannot allocate. The
// mask surface is not read.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);

// The colour setters. Colours are three bytes in blue, green, red order;
// `brushOrigin` NULL places patterns at (0, 0). Each answers TRUE when the
// pen or brush source was written, FALSE when the colour could not be judged
// or converted, the pattern cannot be sent or a write failed (the device
// colour is then whatever was written before).

// SetColorSpace and the grey or RGB source of one colour; `convFlag` as for
// _Graph_ColorJudgeAndConv (0 from the drawing code, 1 from text).
BOOL XlSetSolidColor(PDEV* pdev, const BYTE* color, BYTE objectKind, DWORD convFlag);
// A one-bit pattern of width x height pixels (rows padded to 32 bits):
// 0 bits in `color0`, 1 bits in `color1`, or not drawn when `bkMode` is
// GRAPH_BK_TRANSPARENT. `patternUse` GRAPH_MASK_*.
BOOL XlSetMaskPattern(PDEV* pdev, BYTE objectKind, int bkMode, const BYTE* color0, const BYTE* color1,
                      const POINTL* brushOrigin, int width, int height, const BYTE* bits, int patternUse);
// Hatch 0 to 5 as a 16 x 16 one-bit pattern: its lines in `lineColor`.
BOOL XlSetHatchPattern(PDEV* pdev, BYTE objectKind, int bkMode, const BYTE* lineColor, const BYTE* bkColor,
                       const POINTL* brushOrigin, int hatch);
// A realized 1, 4, 8 or 24-bit pattern brush; one of a single colour is sent
// as that solid colour.
BOOL XlSetPattern(PDEV* pdev, BYTE objectKind, const POINTL* brushOrigin, const RealizedBrush* brush);
// The transparent stamp's pattern: the first pass clears the stamp's dots
// (ROP3 0xA0 with black dots), the second (`secondPass` TRUE) adds the stamp
// colour there (ROP3 0xFA).
BOOL XlSetTransparentStampPattern(PDEV* pdev, BYTE objectKind, const BYTE* stampColor, BOOL secondPass);

// Judges width x height 24-bit pixels for the page (with its few-colour
// record) and converts them into `out` (as many bytes): 1 when the result
// is RGB (blue, green, red), 2 when it is grey (one byte per pixel at the
// start of `out`), 0 on any failure. `flag` 1 converts the colours as text
// (the text's balance, grey and black settings), any other value as
// graphics; it is also the conversion's grey-judge argument.
int _Graph_ColorJudgeAndConv(PDEV* pdev, ColorJudgeInfo* judge, ColorConvParam* conv, const BYTE* data, DWORD width,
                             DWORD height, BYTE* out, DWORD flag);
