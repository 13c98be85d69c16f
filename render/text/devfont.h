// Device fonts: the printer's resident fonts as the model's description
// lists them (one font record each, with its metrics block and its PCL XL
// name and symbol set), registered per PDEV for the text output, and the
// driver-wide glyph set of codes 0-255. The fonts' metrics for the engine
// and the engine's font queries are not here yet.
//
// Results: BOOL, or a count or index as each function says; no last error.
#pragma once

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

// The PDEV's device-font block.
struct DEVFONTBLOCK {
    DEVFONTINFO* fonts;  // one per font record, PDEV heap; NULL without device fonts
    DWORD count;
    FontSubTable* substTable; // TrueType substitution table; NULL when none
};

// Process-wide, made by EnableDriverDeviceFonts and freed by
// DisableDriverDeviceFonts: the lock of the shared glyph sets and the glyph
// set of codes 0-255 of the ANSI code page (engine memory).
extern HSEMAPHORE hGlyphSetSemaphore;
extern FD_GLYPHSET* gpGlyphSet;

// At driver enable: creates the lock, then computes gpGlyphSet. TRUE when
// the glyph set was computed (FALSE also when the lock cannot be made).
BOOL EnableDriverDeviceFonts(void);
// At driver disable: frees the glyph set under the lock, then deletes it.
void DisableDriverDeviceFonts(void);
// At PDEV enable, with the description open: a DEVFONTINFO for every font
// record. FALSE when there are none or any record, metrics block or
// allocation fails; the PDEV then has no device fonts (count 0).
BOOL EnablePDEVDeviceFonts(PDEV* pdev);
// 0-based number of the first font record, of the PDEV's count, whose font
// id is fontId; -1 when none, for a NULL PDEV, and when a record or its font
// id cannot be read before one matches.
int FontID2FontIndex(PDEV* pdev, DWORD fontId);
// The length of the vector (a, b) rounded up: the smallest n with
// n * n >= a * a + b * b, |a| or |b| when the other is 0. Worked in 64 bits
// for every pair of 32-bit values; at most 3,037,000,500.
ULONG iHipot(LONG a, LONG b);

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
// The leading hexadecimal digits of text (either case) as a number, up to
// the first other character; 0 for NULL or no digits. Digits beyond eight
// shift the first ones out.
DWORD HEXStr2DWORD(LPCSTR text);
// Frees a glyph set of the engine (EngFreeMem); NULL is allowed.
void FreePsGlyphSet(FD_GLYPHSET* glyphSet);
