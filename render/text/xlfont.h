// The downloaded-font cache: which fonts the driver has sent to the printer
// on the current page and which glyphs each holds, so that a font header and
// a glyph go out once per page. Fonts live for one page: the cache is
// emptied, and every font removed from the printer, at each page end. The
// character code of a glyph in a downloaded font is its index in the font's
// glyph table: 0, 1, 2, ... in the order of first use on the page.
#pragma once

#include "win32.h"

struct PDEV;

constexpr int XLFONT_NAME_BYTES = 95;
constexpr int XLFONT_NAME_MAX = XLFONT_NAME_BYTES - 1; // longest name, without its NUL
constexpr int XLFONT_GLYPHS = 1024;

// One downloaded font (global memory, zero-filled).
struct XLFontRecord {
    XLFontRecord* next;
    BYTE name[XLFONT_NAME_BYTES]; // PCL XL font name, NUL-terminated
    BYTE kind;                    // 1 TrueType, 2 bitmap
    WORD glyphCount;              // entries of the glyph table used
    WORD glyphs[XLFONT_GLYPHS];   // the fixed glyph table: glyph handles downloaded
    INT dynamicFlag;              // 1: the dynamic table is in use
    WORD capacity;                // XLFONT_GLYPHS, or the entries of the dynamic table
    WORD* dynamicGlyphs;          // capacity entries (global memory), or NULL
};

// The cache fields of the PDEV.
struct XLFONTCACHE {
    SHORT count;        // fonts in the list
    XLFontRecord* list; // most recently used first; global memory
};

// Empty cache. Records a previous job left (its removals failed) are freed
// without writing anything.
void xlfont_InitCache(PDEV* pdev);
// Removes fonts from the least recently used on until none is left. 0, or -1
// at the first RemoveFont that could not be written: that font and the more
// recently used ones stay cached.
int xlfont_DeleteCache(PDEV* pdev);
// Frees every record without writing: for a PDEV going away, whose stream
// is gone.
void xlfont_FreeCache(PDEV* pdev);
// Removes the least recently used font: RemoveFont on the printer, record
// freed; with the last font gone the font part of the graphics-state cache
// is reset. 0, or -1 when the cache is empty or the write failed (the font
// then stays cached).
int xlfont_DeleteLastFont(PDEV* pdev);
// The same for the named font wherever it is in the list; -1 also when it is
// not cached.
int xlfont_DeleteFont(PDEV* pdev, const char* name);
// Forgets the named font without writing (a header that could not be sent
// whole). 0, or -1 when it is not cached.
int xlfont_ForgetFont(PDEV* pdev, const char* name);
// A cached font moves to the head of the list (*exists = TRUE); otherwise a
// new record of that kind and table goes there (*exists = FALSE). capacity
// is used with a dynamic table only (at least 1); a fixed table holds
// XLFONT_GLYPHS. -1 when out of memory or for a name that is empty or
// longer than XLFONT_NAME_MAX bytes (nothing linked).
int xlfont_CheckAndAddFont(PDEV* pdev, BYTE kind, INT dynamicFlag, WORD capacity, const char* name, BOOL* exists);
// 1 when the named font's table cannot take a run of `count` more glyphs:
// a fixed table whose glyph count plus count is 1024 or more, or a bitmap
// font's dynamic table whose glyph count plus count exceeds its capacity;
// else 0 (also when the font is not cached).
int xlfont_CheckOverflow(PDEV* pdev, const char* name, ULONG count);
// The character code of a glyph handle in the named font: found, its index
// (*exists = TRUE); else appended (*exists = FALSE, it must be sent). -1
// with code 0 when the cache is empty, the font is not cached or its table
// is full.
int xlfont_CheckAndAddGlyphID(PDEV* pdev, WORD glyph, WORD* code, const char* name, BOOL* exists);
// Takes back the glyph that xlfont_CheckAndAddGlyphID just appended as
// `code` (its character data could not be sent). 0, or -1 when `code` is
// not the named font's last entry.
int xlfont_ForgetGlyphID(PDEV* pdev, WORD code, const char* name);
// The font part of the graphics-state cache reset: the next SetFont and
// character attributes are written again.
void xlfont_InitXLCGS(PDEV* pdev);
