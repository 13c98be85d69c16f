// The downloaded-font cache: which fonts the driver has sent to the printer
// on the current page and which glyphs each holds, so that a font header and
// a glyph go out once per page. Fonts live for one page: the cache is
// emptied, and every font removed from the printer, at each page end.
#pragma once

#include "win32.h"

struct PDEV;

constexpr int XLFONT_NAME_BYTES = 95;
constexpr int XLFONT_GLYPHS = 1024;

// One downloaded font (global memory, zero-filled).
struct XLFontRecord {
    XLFontRecord* next;
    BYTE name[XLFONT_NAME_BYTES]; // PCL XL font name, NUL-terminated
    BYTE kind;                    // 1 TrueType, 2 bitmap
    WORD glyphCount;              // entries of glyphs used
    WORD glyphs[XLFONT_GLYPHS];   // glyph handles downloaded
};

// The cache fields of the PDEV.
struct XLFONTCACHE {
    SHORT count;        // fonts in the list
    XLFontRecord* list; // most recently used first; global memory
};

// Empty cache; the records of a previous cache are not freed (the caller
// has emptied it).
void xlfont_InitCache(PDEV* pdev);
// Removes fonts from the least recently used on until none is left; 0, or
// -1 when a RemoveFont could not be written (the fonts are forgotten anyway).
int xlfont_DeleteCache(PDEV* pdev);
// Removes the least recently used font: RemoveFont on the printer, record
// freed; with the last font gone the font part of the graphics-state cache
// is reset. 0, or -1 when the cache is empty or the write failed.
int xlfont_DeleteLastFont(PDEV* pdev);
