// The engine's fonts as the stand-in's GDI uses them: the TrueType faces
// installed in the machine root's font folder (C:\WINDOWS\Fonts), each with
// the IFIMETRICS the engine reports for it; font objects (FONTOBJ) realized
// for one device at one transform, of a TrueType face or of a driver's
// device font; and string objects (STROBJ) of positioned glyphs. Each object
// is an engine record (engobjects.h), counted by plat_EngLiveObjects until
// its Delete* call. Not here: choosing a face for a LOGFONT, laying text out
// (gdi/), or any drawing of glyphs on a surface.
#pragma once

#include "win32.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- installed faces
// One face of a font file of the font folder. Immutable once made.
struct FontFace {
    std::string path;         // the host file (a link into the font folder)
    long index = 0;           // the face in the file: 0, or its place in a collection
    std::vector<BYTE> ifi;    // the IFIMETRICS with its names, as FONTOBJ_pifi gives it
    ULONG_PTR uniq = 0;       // FONTOBJ.iTTUniq: one value per face of the folder
    ULONG_PTR file = 0;       // FONTOBJ.iFile: one value per file
    std::u16string family;    // the names of the IFIMETRICS, for lookups
    std::u16string face;      // the full name ("DejaVu Sans Bold")
    std::u16string style;     // "Bold"
    const IFIMETRICS& metrics() const { return *reinterpret_cast<const IFIMETRICS*>(ifi.data()); }
};
using FontFacePtr = std::shared_ptr<const FontFace>;

// The faces of the font folder in file-name order, a collection's in its
// order; read again after the root changes or plat_InstallFonts. Files
// FreeType cannot read as scalable faces are left out. Empty when the
// folder is missing or holds none.
std::vector<FontFacePtr> InstalledFaces();

// The names an IFIMETRICS record points at ("" where an offset lies outside
// the record): bounded by cjThis, so a driver's record is never read past.
std::u16string IfiName(const IFIMETRICS* ifi, LONG offset);

// ---------------------------------------------------------------- font objects
struct FontRealization {
    FontFacePtr face;                     // a TrueType face, or NULL for a device font
    ULONG deviceFace = 0;                 // a device font's 1-based index
    const IFIMETRICS* deviceMetrics = nullptr; // a device font's, the driver's (alive with its PDEV)
    bool vertical = false;                // an "@" face: its IFIMETRICS names begin with "@"
    XFORML xform = {};                    // notional space to device pixels; no offset
    FLONG simulations = 0;                // FO_SIM_BOLD, FO_SIM_ITALIC (TrueType only)
    ULONG glyphMode = FO_HGLYPHS;         // what GLYPHPOS.pgdf carries: FO_HGLYPHS (nothing),
                                          // FO_GLYPHBITS or FO_PATHOBJ
    SIZE resolution = {0, 0};             // the device's pixels per inch
};

// A font object of the realization, its metrics and transform ready. NULL
// with ERROR_INVALID_PARAMETER for a transform without an inverse, an em
// beyond 16,384 device pixels or a face FreeType cannot open at that size,
// ERROR_NOT_ENOUGH_MEMORY when out of memory.
FONTOBJ* CreateFontObject(const FontRealization& r);
void DeleteFontObject(FONTOBJ* pfo);

// The glyph index of each character in a TrueType font object (0, the
// missing glyph, where the face has none); false for a device font or an
// unknown object.
bool FontGlyphIndexes(FONTOBJ* pfo, const WCHAR* text, size_t count, HGLYPH* out);
// A TrueType glyph's advance along the baseline in whole device pixels, as
// the face hinted upright at the font's size gives it (a simulated bold
// adds its widening); false for a device font, an unknown object or a
// handle outside the face.
bool FontAdvance(FONTOBJ* pfo, HGLYPH hg, LONG* pixels);
// The widening a simulated bold adds to each advance, whole pixels (0 without).
LONG FontBoldExtra(FONTOBJ* pfo);
// What GLYPHPOS.pgdf carries from now on, as the driver's DrvGetGlyphMode
// answered for the object (FO_HGLYPHS for anything else).
void SetFontGlyphMode(FONTOBJ* pfo, ULONG mode);
// The GLYPHDEF that GLYPHPOS.pgdf points at for the glyph in the object's
// glyph mode, owned by the object; NULL for FO_HGLYPHS, a device font or a
// glyph that cannot be had.
GLYPHDEF* FontGlyphDef(FONTOBJ* pfo, HGLYPH hg);

// ---------------------------------------------------------------- string objects
struct StringRealization {
    std::vector<GLYPHPOS> glyphs; // every glyph, in the string's order
    std::u16string text;          // pwszOrg: a character (or glyph index) per glyph
    FLONG accel = 0;              // SO_*
    ULONG charInc = 0;
    RECTL background = {0, 0, 0, 0};
};
// STROBJ_bEnum hands glyphs out in batches of this many at most; a string
// of at most one batch has them in pgp at once.
constexpr ULONG kStringBatch = 64;
// NULL with ERROR_NOT_ENOUGH_MEMORY.
STROBJ* CreateStringObject(StringRealization r);
void DeleteStringObject(STROBJ* pstro);

} // namespace plat
