// Text output: a string object of one font to PCL XL text, by device font,
// downloaded TrueType font or downloaded bitmap font, chosen per run; and
// the downloads themselves (font headers and character data in the
// big-endian wire formats the printer reads).
#pragma once

#include "win32.h"
#include "win32/ddi.h"

struct PDEV;
struct GRAPH_JOBCALLS;

// How one run is printed.
enum : BYTE {
    XLFONTKIND_DEVICE = 0,
    XLFONTKIND_TRUETYPE = 1,
    XLFONTKIND_BITMAP = 2,
};
typedef BYTE XLFontKind;

constexpr WORD XLTEXT_NO_DEVFONT = 0xFFFF;     // device-font index: none
constexpr WORD XLTEXT_SYMSET_TRUETYPE = 590;
constexpr WORD XLTEXT_SYMSET_BITMAP = 309;
constexpr FLOAT XLTEXT_ITALIC_SHEAR = 0.3162f;
constexpr FLOAT XLTEXT_BOLD_VALUE = 0.015f;
constexpr int XLTEXT_FONTNAME_BYTES = 98;
// Every name form fits the cache record's 95-byte field with its NUL: the
// face part is shortened so that the whole name stays within 94 bytes.
constexpr int XLTEXT_FONTNAME_MAX = 94;

// The character attributes of one run.
struct XLCharAttr {
    SHORT angle;       // whole degrees 0..359
    FLOAT scaleX, scaleY;
    FLOAT shearX, shearY; // shear y always 0
    FLOAT boldValue;
    BYTE subMode;      // 1 vertical writing, else 0
    BYTE writingMode;  // 1 vertical, 0 horizontal
    char fontName[XLTEXT_FONTNAME_BYTES]; // NUL-terminated PCL XL font name
    FLOAT charSize;
    WORD symbolSet;
};

// One table of a TrueType face: tag (big-endian as in the file, read as a
// number: 'cmap' = 0x636D6170), its data inside the mapped file, its length.
struct TTTableEntry {
    DWORD tag;
    const BYTE* data;
    DWORD length;
};
constexpr int TTTABLE_NAMES = 18;           // the tags of TableInfoNames
constexpr DWORD TTTABLE_END = 0xFFFFFFFFu;  // tag ending the directory

// The TrueType tables of a run's face, read from the file the engine maps.
struct TTTableInfo {
    DWORD sfntVersion;      // the face's own; "ttcf" for a face of a collection
    const BYTE* fontBase;   // the face's offset table
    WORD numGlyphs;         // 'maxp'
    WORD numOfHMetrics;     // 'hhea'
    SHORT indexToLocFormat; // 'head'
    TTTableEntry table[TTTABLE_NAMES + 1]; // face directory order, ended by TTTABLE_END
    const BYTE* fileBase;   // the mapped file and its size, for bounded reads
    DWORD fileSize;
};

// ---------------------------------------------------------------- text output

// The renderer's DrvTextOut; the job hands down its page start.
BOOL xltext_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, const GRAPH_JOBCALLS* job);
BOOL xltext_DrawGlyphs(PDEV* pdev, BRUSHOBJ* pboFore, ULONG count, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro,
                       const WCHAR* text, MIX mix, BOOL stampPass);
BOOL xltext_SetStringColor(PDEV* pdev, BRUSHOBJ* pboFore, BYTE colorKind, MIX mix, BOOL stampPass);
int xltext_SelectFont(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, XLFontKind* kind, WORD* devFontIndex);
int xltext_SubstituteIFace(PDEV* pdev, FONTOBJ* pfo, WORD* devFontIndex);
int xltext_ChangeUnicode(PDEV* pdev, FONTOBJ* pfo, ULONG count, XLFontKind* kind, WORD* glyphs, WORD devFontIndex);
int xltext_CreateFontGS(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, XLFontKind* kind, WORD devFontIndex,
                        XLCharAttr* attr, TTTableInfo* tables);
int xltext_CalcCharMatrix(FLOAT eM11, FLOAT eM12, FLOAT eM21, FLOAT eM22, FLOAT eDx, FLOAT eDy, XLCharAttr* attr);
int xltext_SetXLFontName(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, XLFontKind kind, WORD devFontIndex,
                         const IFIMETRICS* pifi, XLCharAttr* attr);
int xltext_Show(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, const GLYPHPOS* pgp, const WORD* codes,
                const XLCharAttr* attr, const WCHAR* text);

// The real32 arithmetic of the character matrix.
FLOAT GetOblique(FLOAT a, FLOAT b);
SHORT GetAngle(FLOAT a, FLOAT b);
FLOAT RadToDeg(FLOAT rad);
FLOAT DegToRad(int deg);
FLOAT foSin(FLOAT x);
FLOAT foCos(FLOAT x);
FLOAT foAbs(FLOAT x);
FLOAT foSqrt(FLOAT x);
FLOAT foArctan(FLOAT x);
FLOAT foArcsin(FLOAT x);
FLOAT foPow(FLOAT x, int n);
FLOAT foFact(int n);

// ---------------------------------------------------------------- download

// The face's tables from the engine's font file (a collection's face found
// by its full name); -1 when there is no file, no such face, a table lies
// outside the file, or 'maxp', 'hhea' or 'head' is missing.
int xltext_CreateTableInfo(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TTTableInfo* tables);
// The font header when the font is not on the printer yet (after removing a
// font whose fixed table would overflow). 0 or -1.
int xltext_SendFontHeader(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, XLFontKind kind,
                          const XLCharAttr* attr, const TTTableInfo* tables);
// The run's glyphs not yet on the printer; glyphs[] in: glyph handles, out:
// character codes. 0 or -1.
int xltext_SendChar(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, const GLYPHPOS* pgp, XLFontKind kind,
                    const XLCharAttr* attr, const TTTableInfo* tables, WORD* glyphs, const WCHAR* text);
