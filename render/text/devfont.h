// Device fonts: the printer's resident fonts as the model's description
// lists them (one font record each, with its metrics block and its PCL XL
// name and symbol set), registered per PDEV: a DEVFONTINFO for the text
// output for every record, and an NTFM (the engine's IFIMETRICS, widths and
// kerning pairs) for each font shown to applications; the glyph sets the
// engine's font queries hand out (codes 0-255 of the ANSI code page for
// every font, the resource library's Shift-JIS set for double-byte fonts),
// and the lookup of a device font by its font id. The engine's query
// entries themselves are the driver's (render/driver/ddi_draw.cpp).
//
// Results: BOOL, or a count, index, size or pointer as each function says;
// no last error.
#pragma once

#include "qfm.h"
#include "win32.h"

struct PDEV;
struct FontSubTable;

// One device font (PDEV heap).
struct DEVFONTINFO {
    LPWSTR faceName;    // at most 32 characters (PDEV heap)
    BYTE pclxlName[18]; // 16 characters padded with spaces, NUL-terminated
    WORD symbolSet;
    DWORD fontId;       // the font id string read as hexadecimal
    BYTE pitchAndFamily;
    BYTE charSet;
    WORD weight;
    INT italic;
};

// A device font as the engine sees it (PDEV heap, one block): this record,
// then at the offsets it gives the IFIMETRICS (with the face and family
// names, a FONTSIM and its bold, italic and bold-italic FONTDIFFs), the
// kerning pairs and a copy of the metrics block. In memory only: the width
// reader points into the block's own copy.
struct NTFM {
    DWORD version;             // NTFM_VERSION
    DWORD totalSize;           // bytes of the whole block
    DWORD ifiOffset;           // the IFIMETRICS, right after this record
    DWORD kernPairCount;
    DWORD kernPairOffset;      // FD_KERNINGPAIR records ended by an all-zero one; 0 when none
    DWORD qfmSize;
    DWORD qfmOffset;           // the metrics block's copy; 0 when none
    DWORD fontId;              // the font id string read as hexadecimal
    BYTE extendedMetrics[52];  // as the metrics block holds them
    INT widthReaderBound;      // 1 when fontInfo reads the copy
    TrvFontInfo fontInfo;      // the width reader of the copy
    WORD widths[256];          // by 8-bit code, in units of an em of 1000
};

constexpr DWORD NTFM_VERSION = 0x10000;

// The PDEV's device-font block (PDEV heap).
struct DEVFONTBLOCK {
    DEVFONTINFO* fonts;  // one per font record; NULL without device fonts
    DWORD count;
    WORD* records;       // the record number of each DEVFONTINFO, in order; NULL without device fonts
    NTFM** ntfms;        // one per font shown to applications, by face index - 1; NULL without device fonts
    DWORD ntfmCount;
    FontSubTable* substTable; // TrueType substitution table; NULL when none
};

// Process-wide, made by EnableDriverDeviceFonts and freed by
// DisableDriverDeviceFonts: the lock of the shared glyph sets, the glyph set
// of codes 0-255 of the ANSI code page (engine memory) and the cache of the
// double-byte fonts' glyph sets, each loaded from the resource library on
// first use (global memory). The cache is read and written under the lock.
struct TRVGLYPHSETCACHE {
    WORD resourceId;        // the glyph set's number among the resource library's sets
    WORD glyphSetId;        // which fonts use it
    FD_GLYPHSET* glyphSet;  // NULL until loaded
};
extern HSEMAPHORE hGlyphSetSemaphore;
extern FD_GLYPHSET* gpGlyphSet;
extern TRVGLYPHSETCACHE gpGlyphSetArray[1]; // the Shift-JIS set: {6, 17}

// At driver enable: creates the lock, then computes gpGlyphSet; either one
// already made (an enable again before the disable) is kept. TRUE when the
// glyph set is there (FALSE also when the lock cannot be made).
BOOL EnableDriverDeviceFonts(void);
// At driver disable: frees the cached glyph sets and gpGlyphSet under the
// lock, then deletes it.
void DisableDriverDeviceFonts(void);
// At PDEV enable, with the description open: a DEVFONTINFO for every font
// record and an NTFM for each record shown to applications (not one whose
// device name repeats the record before it, nor one whose face is an
// installed TrueType family). FALSE when there are none or any record,
// metrics block or allocation fails; the PDEV then has no device fonts
// (counts 0).
BOOL EnablePDEVDeviceFonts(PDEV* pdev);
// 0-based number of the first font record, of the PDEV's count, whose font
// id is fontId; -1 when none, for a NULL PDEV, and when a record or its font
// id cannot be read before one matches.
int FontID2FontIndex(PDEV* pdev, DWORD fontId);
// The length of the vector (a, b) rounded up: the smallest n with
// n * n >= a * a + b * b, |a| or |b| when the other is 0. Worked in 64 bits
// for every pair of 32-bit values; at most 3,037,000,500.
ULONG iHipot(LONG a, LONG b);
// The glyph set of face iFace (1-based, an NTFM of the PDEV): the cached
// Shift-JIS set for a face of character set 128, loaded on first use,
// gpGlyphSet for any other. The caller holds hGlyphSetSemaphore. NULL when
// the PDEV has no such face or the set cannot be loaded.
FD_GLYPHSET* GetTRVGlyphSet(PDEV* pdev, ULONG iFace);
// The width of glyph hg of a face in units of its em of 1000: the metrics
// block's width of the code when the width reader is bound and has one,
// else the average width.
LONG devfont_GlyphWidth(NTFM* ntfm, HGLYPH hg);
// The NTFM's IFIMETRICS and kerning pairs (NULL when it has none).
IFIMETRICS* devfont_Ifi(NTFM* ntfm);
FD_KERNINGPAIR* devfont_KernPairs(NTFM* ntfm);

// The installed TrueType families (EnumFontFamiliesW on the desktop
// window's device context, TRUETYPE_FONTTYPE only, in enumeration order):
// names one after the other, each NUL-terminated, the last followed by a
// second NUL. A new global block the caller frees; NULL when none are
// installed or on failure.
LPWSTR GetSystemTrueTypeFontFamilyList(void);

// ---------------------------------------------------------------- building blocks
// The number of font records: records 1, 2, ... until the description has
// no more; 0 when there are none or a record cannot be read.
int GetQFMnum(PDEV* pdev);
// Font record n (from 1): its metrics block copied into a new zeroed global
// block (*qfm, *qfmSize; free it with QFMFree). When the record has more
// than one typed value, a string first value becomes the PCL XL name in
// name[0..15] (ANSI code page, cut at 16 bytes and padded with spaces, no
// NUL), and the symbol set is the second value when that is a number whose
// low 16 bits are not 0, else 590. A record with fewer values leaves name
// and *symbolSet as they are. FALSE (nothing allocated) when the record or
// its metrics block cannot be read.
BOOL GetQFM(PDEV* pdev, WORD n, BYTE** qfm, DWORD* qfmSize, BYTE name[16], WORD* symbolSet);
void QFMFree(BYTE* qfm);
// Fills *info from a metrics block, the PCL XL name and the symbol set; the
// face name goes on the PDEV heap. FALSE (info untouched) when the block
// cannot be read or there is no memory.
BOOL GetDevfontInfo(PDEV* pdev, DEVFONTINFO* info, const BYTE* qfm, DWORD qfmSize, const BYTE name[16],
                    WORD symbolSet);
// The NTFM of a metrics block on the PDEV heap (free it with HeapFree);
// NULL when the block cannot be read, there is no memory, or the bytes
// written differ from the size computed for it.
NTFM* pntfmConvertQfmToNtm(PDEV* pdev, const BYTE* qfm, DWORD qfmSize);
// The leading hexadecimal digits of text (either case) as a number, up to
// the first other character; 0 for NULL or no digits. Digits beyond eight
// shift the first ones out.
DWORD HEXStr2DWORD(LPCSTR text);
// Frees a glyph set of the engine (EngFreeMem); NULL is allowed.
void FreePsGlyphSet(FD_GLYPHSET* glyphSet);
// A glyph set of the resource library (its image: u32 size, u32 flags,
// u32 glyphs, u32 runs; per run u16 first character, u16 glyphs and a u32
// place of the handles; then the u32 glyph handles run after run, all
// little-endian) as the engine's record, its runs pointing at their handles,
// in one new global block the caller frees. NULL for an image that does not
// hold together (runs or handles past its end, a glyph count other than the
// runs', runs out of order or past U+FFFF) or without memory.
FD_GLYPHSET* ComputePsGlyphSet(const BYTE* image, ULONG size);
