// Brushes, patterns, object colour and raster operations: the engine's brush
// objects and mixes turned into the PCL XL pen or brush source and ROP3.
// Every colour passes the colour judgement and the colour conversion before
// it is written.
#pragma once

#include "win32.h"

struct PDEV;

// Object kinds of the colour setters. The stamp kinds are the pen and the
// brush of a transparent stamp's second pass.
enum : BYTE {
    GRAPH_OBJ_PEN = 1,
    GRAPH_OBJ_BRUSH = 2,
    GRAPH_OBJ_BOTH = 3, // pen first, then brush
    GRAPH_OBJ_STAMP_PEN = 0xFF,
    GRAPH_OBJ_STAMP_BRUSH = 0xFE,
};

// Pattern uses of GetPatternStretchSize.
enum : int {
    GRAPH_PATTERN_STAMP = -1,
    GRAPH_PATTERN_HATCH = 0,    // also the stretch of a hatch's one-bit pattern
    GRAPH_PATTERN_BRUSH = 1,
    GRAPH_PATTERN_LINESTYLE = 2,
};

// Sets the ROP and the pen or brush source for the next drawing. `rop4`
// NULL: no ROP given. TRUE or FALSE.
BOOL Graph_bSetObjectColor(PDEV* pdev, BYTE objectKind, const POINTL* brushOrigin, BRUSHOBJ* brush,
                           const DWORD* rop4);
// The ROP4 of an engine mix (foreground in the low byte, background in the
// second), and back.
DWORD MixToRop4(MIX mix);
MIX Rop4ToMix(DWORD rop4);
// The size of one pattern pixel (or line-style unit) in 1/1,200 inch.
int GetPatternStretchSize(PDEV* pdev, int patternUse);

// The ROP3 a drawing of that object kind may send: the pen keeps only
// 0xA0, 0xAA, 0xF0 and 0xFA (anything else becomes 0xF0, copy pen); the
// other kinds keep every ROP3. `pdev` is not read.
int XlRop3Convert(PDEV* pdev, BYTE objectKind, int rop3);
