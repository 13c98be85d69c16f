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

// The same from a font file in memory (for files the engine does not map).
int xltext_ReadTableInfo(const BYTE* file, DWORD fileSize, const WCHAR* faceName, TTTableInfo* tables);
// The offset table of the collection's face whose full name (platform 3,
// name id 4) is faceName, a leading "@" left out; names of more than 63
// characters are not compared. -1 when there is none or the collection is
// damaged.
int xltext_GetTTFHead(const BYTE* file, DWORD fileSize, const WCHAR* faceName, const BYTE** fontBase);
// 0 when every glyph of the run and every component of its composites (at
// most XLTEXT_COMPOSITE_DEPTH levels, XLTEXT_COMPOSITE_PARTS components a
// glyph) can be read whole from the tables with its metrics and fits a
// character block; -1 otherwise: the run then goes out as a bitmap font.
int xltext_CheckGlyphs(const TTTableInfo* tables, const WORD* glyphs, ULONG count);
constexpr int XLTEXT_COMPOSITE_DEPTH = 8;
constexpr int XLTEXT_COMPOSITE_PARTS = 1024;

// The device capability flag: the printer takes each glyph's horizontal
// metrics in its character data, and the header carries no metrics tables.
BOOL xltext_HasGlyphMetrics(PDEV* pdev);

// Table look-ups, every read bounded by the table. 0 or -1.
int xltext_GetTable(const TTTableInfo* tables, DWORD tag, const BYTE** data, DWORD* length);
// The table's length padded to a multiple of 4; 0 when the face lacks it.
DWORD xltext_GetTable_4B(const TTTableInfo* tables, DWORD tag);
// The padded lengths of the listed tables the face has, "gdir" left out.
int xltext_GetAllTableSize(const TTTableInfo* tables, const DWORD* tags, int count, DWORD* size);
int xltext_GetNumGlyphs(const TTTableInfo* tables, WORD* numGlyphs);
int xltext_GetNumOfHMetrics(const TTTableInfo* tables, WORD* numOfHMetrics);
int xltext_GetLocFormat(const TTTableInfo* tables, SHORT* indexToLocFormat);
// A glyph's 'glyf' data through 'loca' (length 0: an empty simple glyph,
// data NULL); composite when its number of contours is negative.
int xltext_GetGlyph(const TTTableInfo* tables, WORD glyphId, const BYTE** data, DWORD* length, BOOL* composite);
// A glyph's advance width and left side bearing from 'hmtx'.
int xltext_GetAWandLSB(const TTTableInfo* tables, WORD glyphId, WORD* advance, SHORT* lsb);
// The sum of the big-endian 32-bit words of length bytes, the last word
// completed with zero bytes.
DWORD xltext_CalcCheckSum(const BYTE* data, DWORD length);

// The header pieces, big-endian, into out; each returns its size.
constexpr DWORD XLTEXT_FONTHEADER_BYTES = 8;
constexpr DWORD XLTEXT_BRSEGMENT_BYTES = 10;
constexpr DWORD XLTEXT_NULLSEGMENT_BYTES = 6;
DWORD xltext_Create_XLFontHeader(BYTE* out, WORD symbolSet, BYTE scaling, WORD characters);
DWORD xltext_Create_BRSegment(BYTE* out, WORD xResolution, WORD yResolution);
DWORD xltext_Create_NULLSegment(BYTE* out);
// The "GT" segment of the listed tables into out (zero-filled, outSize
// bytes); its size, or 0 when it does not fit or a table cannot be read.
DWORD xltext_Create_GTSegment(const TTTableInfo* tables, const DWORD* tags, int count, BYTE* out, DWORD outSize);
// The complete headers. name: NUL-terminated PCL XL font name.
int xltext_SendFontHeader_BM(PDEV* pdev, const char* name, WORD capacity);
int xltext_SendFontHeader_TT(PDEV* pdev, const char* name, WORD capacity, const TTTableInfo* tables);

// One glyph's character data: a bitmap (pgdf the run's image, or NULL to ask
// the engine), a TrueType glyph and after it each component of a composite
// with code 0xFFFF (depth: the composite's nesting level, 0 at the run's
// glyph).
int xltext_SendChar_BM(PDEV* pdev, FONTOBJ* pfo, HGLYPH glyph, const GLYPHDEF* pgdf, WORD code,
                       const XLCharAttr* attr);
int xltext_SendChar_TT(PDEV* pdev, const TTTableInfo* tables, WORD glyphId, WORD code);
int xltext_SendChar_Composite(PDEV* pdev, const TTTableInfo* tables, const BYTE* glyph, DWORD length, int depth,
                              int* parts);

// Simulated bold of a bitmap glyph: the margins in pixels for a character
// size of sizePixels at resolution dpi (72 when 0), all 0 when the bitmap
// goes out unchanged.
struct XLSimBoldMargins {
    int left, top, right, bottom;
};
XLSimBoldMargins xltext_CalcSimBoldBitmap(FLOAT sizePixels, int dpi);
// The character data (format 0, class 0) of the glyph emboldened by the
// margins, in global memory (GlobalFree); NULL when out of memory or too
// large. *size: its length.
BYTE* xltext_MakeSimBoldBitmap(const GLYPHBITS* glyph, const XLSimBoldMargins& margins, DWORD* size);
