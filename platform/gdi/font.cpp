// Fonts of the GDI: logical fonts behind HFONT values (CreateFontIndirectW,
// the stock SYSTEM_FONT every context starts with), the choice of a face
// for one (a TrueType family of the font folder or a device font of the
// printer by its name, the family's best style, bold and italics simulated
// where the face lacks them, the default face otherwise), its realization as
// an engine font object at the context's transform (the driver's
// DrvGetGlyphMode for a TrueType font, DrvQueryFontTree's glyph set and
// DrvQueryAdvanceWidths for a device font), the metrics and extents an
// application asks for, and the enumeration of families. Not here: text
// output (text.cpp), rasterizing (engine/font.cpp).
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {
namespace gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Families the default face is taken from, in order, when a name matches nothing.
const char16_t* const kDefaultFamilies[] = {u"DejaVu Sans", u"Liberation Sans"};
// The em of a logical font of height 0, in points.
constexpr double kDefaultPoints = 12;
// A device font's glyph set larger than this is not read further.
constexpr ULONG kMaxGlyphSetEntries = 65536;

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Names inside LOGFONTW, a packed record, may lie at odd addresses: they
// are read and written a byte copy at a time.
std::u16string Bounded(const WCHAR* s, size_t max) {
    std::u16string out;
    for (size_t n = 0; n < max; ++n) {
        WCHAR c;
        memcpy(&c, reinterpret_cast<const BYTE*>(s) + n * sizeof c, sizeof c);
        if (!c) break;
        out.push_back(c);
    }
    return out;
}

void CopyName(WCHAR* to, size_t size, const std::u16string& from) {
    size_t n = std::min(from.size(), size - 1);
    const WCHAR zero = 0;
    memcpy(to, from.data(), n * sizeof(WCHAR));
    memcpy(reinterpret_cast<BYTE*>(to) + n * sizeof zero, &zero, sizeof zero);
}

bool Italic(const IFIMETRICS& m) { return (m.fsSelection & FM_SEL_ITALIC) != 0; }
bool FixedPitch(const IFIMETRICS& m) {
    return (m.flInfo & (FM_INFO_CONSTANT_WIDTH | FM_INFO_DBCS_FIXED_PITCH)) != 0 ||
           (m.jWinPitchAndFamily & 3) == FIXED_PITCH;
}

// ---------------------------------------------------------------- choosing a face
struct FontChoice {
    FontFacePtr face;                 // TrueType, or NULL
    const DeviceFont* device = nullptr;
    const IFIMETRICS* ifi = nullptr;
    FLONG simulations = 0;
    bool vertical = false;
};

void Simulate(const LOGFONTW& lf, const IFIMETRICS& m, bool allowed, FontChoice* c) {
    LONG weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    if (allowed && weight >= FW_SEMIBOLD && m.usWinWeight < FW_SEMIBOLD) c->simulations |= FO_SIM_BOLD;
    if (allowed && lf.lfItalic && !Italic(m)) c->simulations |= FO_SIM_ITALIC;
}

// The family the default face comes from: the requested pitch and family
// first, then the default families' order, then the folder's.
std::u16string DefaultFamily(const std::vector<FontFacePtr>& faces, const LOGFONTW& lf) {
    BYTE wantFamily = lf.lfPitchAndFamily & 0xF0;
    bool wantFixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || wantFamily == FF_MODERN;
    int best = -1;
    std::u16string chosen;
    for (const FontFacePtr& f : faces) {
        const IFIMETRICS& m = f->metrics();
        int score = 0;
        if (wantFixed && FixedPitch(m)) score += 8;
        if (!wantFixed && !FixedPitch(m)) score += 4;
        if (wantFamily && (m.jWinPitchAndFamily & 0xF0) == wantFamily) score += 2;
        for (const char16_t* d : kDefaultFamilies)
            if (f->family == d) score += 1;
        if (score > best) {
            best = score;
            chosen = f->family;
        }
    }
    return chosen;
}

bool ChooseFace(DcRecord& dc, DrawState& ds, const LOGFONTW& lf, FontChoice* out) {
    std::u16string name = Bounded(lf.lfFaceName, LF_FACESIZE);
    out->vertical = !name.empty() && name[0] == u'@';
    if (out->vertical) name.erase(0, 1);
    std::vector<FontFacePtr> faces = InstalledFaces();
    const std::vector<DeviceFont>& devices = DeviceFonts(dc, ds);

    std::vector<FontFacePtr> family;
    const DeviceFont* device = nullptr;
    if (!name.empty()) {
        for (const FontFacePtr& f : faces)
            if (EqualNoCase(f->family, name)) family.push_back(f);
        if (family.empty())
            for (const FontFacePtr& f : faces)
                if (EqualNoCase(f->face, name)) family.push_back(f);
        for (const DeviceFont& d : devices)
            if (!device && (EqualNoCase(d.face, name) || EqualNoCase(d.family, name))) device = &d;
    }
    if (lf.lfOutPrecision == OUT_TT_ONLY_PRECIS) device = nullptr;
    if (device && (family.empty() || lf.lfOutPrecision == OUT_DEVICE_PRECIS)) {
        out->device = device;
        out->ifi = device->ifi;
        Simulate(lf, *device->ifi, device->ifi->dpFontSim != 0, out);
        return true;
    }
    if (family.empty()) {
        std::u16string fallback = DefaultFamily(faces, lf);
        for (const FontFacePtr& f : faces)
            if (f->family == fallback) family.push_back(f);
    }
    if (family.empty()) {
        if (devices.empty()) return Fail(ERROR_FILE_NOT_FOUND);
        out->device = &devices.front();
        out->ifi = devices.front().ifi;
        return true;
    }
    LONG asked = lf.lfWeight; // a copy: LOGFONTW is packed, its fields are never bound to references
    LONG weight = asked ? std::min<LONG>(std::max<LONG>(asked, 1), 1000) : FW_NORMAL;
    long bestScore = 0;
    for (const FontFacePtr& f : family) {
        const IFIMETRICS& m = f->metrics();
        long score = std::labs((long)m.usWinWeight - weight) + ((lf.lfItalic != 0) != Italic(m) ? 1000 : 0);
        if (!out->face || score < bestScore) {
            out->face = f;
            bestScore = score;
        }
    }
    out->ifi = &out->face->metrics();
    Simulate(lf, *out->ifi, true, out);
    return true;
}

bool SameMatrix(const XFORML& a, const XFORML& b) {
    return a.eM11 == b.eM11 && a.eM12 == b.eM12 && a.eM21 == b.eM21 && a.eM22 == b.eM22;
}

// A device font's glyph set: every run's characters and handles, bounded.
void ReadGlyphSet(const FD_GLYPHSET* set, const IFIMETRICS& m, RealizedFont* rf) {
    if (!set) return;
    ULONG entries = 0;
    for (ULONG r = 0; r < set->cRuns && entries < kMaxGlyphSetEntries; ++r) {
        const WCRUN& run = set->awcrun[r];
        for (ULONG i = 0; i < run.cGlyphs && entries < kMaxGlyphSetEntries; ++i, ++entries)
            rf->glyphSet[(WCHAR)(run.wcLow + i)] = run.phg ? run.phg[i] : (HGLYPH)(run.wcLow + i);
    }
    for (WCHAR c : {m.wcDefaultChar, m.wcBreakChar, (WCHAR)u' '}) {
        auto it = rf->glyphSet.find(c);
        if (it != rf->glyphSet.end()) {
            rf->defaultGlyph = it->second;
            return;
        }
    }
    if (!rf->glyphSet.empty()) rf->defaultGlyph = rf->glyphSet.begin()->second;
}

// x' = m x: the linear parts multiplied, a after b.
XFORML Multiply(const XFORML& a, const XFORML& b) {
    XFORML r = {};
    r.eM11 = a.eM11 * b.eM11 + a.eM21 * b.eM12;
    r.eM12 = a.eM12 * b.eM11 + a.eM22 * b.eM12;
    r.eM21 = a.eM11 * b.eM21 + a.eM21 * b.eM22;
    r.eM22 = a.eM12 * b.eM21 + a.eM22 * b.eM22;
    return r;
}

// The turn of a glyph or baseline counterclockwise on a page whose y grows
// downwards, scaled by the em's width and height.
// Sine and cosine with the quadrants exact: a font turned by a multiple of
// 90 degrees has a transform without the residue of pi's rounding, as a
// driver measuring its angle from the transform expects.
double Exact(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

XFORML Turned(double radians, double sx, double sy) {
    double c = Exact(std::cos(radians)), s = Exact(std::sin(radians));
    return XFORML{(FLOATL)(c * sx), (FLOATL)(-s * sx), (FLOATL)(s * sy), (FLOATL)(c * sy), 0, 0};
}

bool MakeRealization(DcRecord& dc, DrawState& ds, RealizedFont* rf) {
    const DcAttributes& a = ds.attr;
    const LOGFONTW& lf = a.font->logfont;
    FontChoice choice;
    if (!ChooseFace(dc, ds, lf, &choice)) return false;
    const IFIMETRICS& m = *choice.ifi;
    if (m.fwdUnitsPerEm <= 0) return Fail(ERROR_INVALID_PARAMETER);
    double upem = m.fwdUnitsPerEm;
    double cell = (double)m.fwdWinAscender + m.fwdWinDescender;
    if (cell <= 0) cell = upem;
    XFORML l = WorldToDevice(a);
    l.eDx = l.eDy = 0;
    double sx = std::hypot(l.eM11, l.eM12), sy = std::hypot(l.eM21, l.eM22); // device pixels per logical unit
    double dpiY = dc.gdi.ulLogPixelsY ? dc.gdi.ulLogPixelsY : 96;
    double emLog = lf.lfHeight < 0   ? -(double)lf.lfHeight
                   : lf.lfHeight > 0 ? lf.lfHeight * upem / cell
                                     : kDefaultPoints * dpiY / 72 / (sy > 0 ? sy : 1);
    double average = m.fwdAveCharWidth > 0 ? m.fwdAveCharWidth : upem / 2;
    double widthLog = lf.lfWidth ? std::fabs((double)lf.lfWidth) * upem / average : emLog;
    double escapement = lf.lfEscapement / 10.0 * kPi / 180;
    double orientation = (a.graphicsMode == GM_ADVANCED ? lf.lfOrientation : lf.lfEscapement) / 10.0 * kPi / 180;
    XFORML xform;
    double baseX = std::cos(escapement), baseY = -std::sin(escapement), baseScale = 1;
    if (a.graphicsMode == GM_ADVANCED) {
        // The world's transform applies to the glyphs whole: it may turn,
        // shear or mirror them.
        xform = Multiply(l, Turned(orientation, widthLog / upem, emLog / upem));
        double bx = l.eM11 * baseX + l.eM21 * baseY, by = l.eM12 * baseX + l.eM22 * baseY;
        baseScale = std::hypot(bx, by);
        if (baseScale > 0) {
            baseX = bx / baseScale;
            baseY = by / baseScale;
        }
    } else {
        // The mapping scales the em; the glyphs stay upright on the page
        // and turn counterclockwise by the escapement whatever way y runs.
        xform = Turned(orientation, widthLog * sx / upem, emLog * sy / upem);
        baseScale = std::hypot(baseX * sx, baseY * sy);
    }
    rf->emX = std::hypot(xform.eM11, xform.eM12) * upem;
    rf->emY = std::hypot(xform.eM21, xform.eM22) * upem;
    if (!(rf->emY > 0) || !(rf->emX > 0) || !(baseScale > 0)) return Fail(ERROR_INVALID_PARAMETER);
    rf->xform = xform;
    rf->ifi = choice.ifi;
    // The cell in whole pixels, as the metrics give it.
    rf->ascent = std::round(m.fwdWinAscender * rf->emY / upem);
    rf->descent = std::round(m.fwdWinDescender * rf->emY / upem);
    rf->baseX = baseX;
    rf->baseY = baseY;
    rf->downX = xform.eM21 * upem / rf->emY;
    rf->downY = xform.eM22 * upem / rf->emY;
    rf->logicalPerPixel = 1 / baseScale;
    rf->logicalPerPixelY = emLog / rf->emY;
    rf->escapement = lf.lfEscapement;

    FontRealization r;
    r.face = choice.face;
    r.deviceFace = choice.device ? choice.device->index : 0;
    r.deviceMetrics = choice.device ? choice.device->ifi : nullptr;
    r.vertical = choice.vertical;
    r.xform = xform;
    r.simulations = choice.simulations;
    r.resolution = SIZE{(LONG)(dc.gdi.ulLogPixelsX ? dc.gdi.ulLogPixelsX : 96), (LONG)dpiY};
    rf->fo = CreateFontObject(r);
    if (!rf->fo) return false;
    if (choice.face) {
        // A printer driver that does not say takes images.
        auto glyphMode = Driver<PFN_DrvGetGlyphMode>(dc, INDEX_DrvGetGlyphMode);
        SetFontGlyphMode(rf->fo, glyphMode ? glyphMode(dc.pdev, rf->fo) : FO_GLYPHBITS);
        rf->ifi = FONTOBJ_pifi(rf->fo); // the "@" names of a vertical face are the object's
    } else {
        rf->deviceFace = choice.device->index;
        auto tree = Driver<PFN_DrvQueryFontTree>(dc, INDEX_DrvQueryFontTree);
        ULONG_PTR id = 0;
        if (tree) ReadGlyphSet(static_cast<const FD_GLYPHSET*>(tree(dc.pdev, 0, rf->deviceFace, QFT_GLYPHSET, &id)), m, rf);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- the system font
namespace {
struct SystemFont {
    std::once_flag made;
    std::shared_ptr<GdiObject> record;
    HGDIOBJ handle = nullptr;
};
SystemFont& System() {
    static SystemFont* s = new SystemFont; // never destroyed, like the object table
    std::call_once(s->made, [] {
        auto o = std::make_shared<GdiObject>();
        o->kind = ObjectKind::Font;
        o->stock = true;
        o->logfont.lfWeight = FW_NORMAL; // height 0: the default size of the default face
        s->record = o;
        s->handle = AddObject(o);
    });
    return *s;
}
} // namespace

std::shared_ptr<GdiObject> SystemFontRecord() { return System().record; }
HGDIOBJ SystemFontHandle() { return System().handle; }

// ---------------------------------------------------------------- device fonts
const std::vector<DeviceFont>& DeviceFonts(DcRecord& dc, DrawState& ds) {
    if (ds.deviceFontsRead) return ds.deviceFonts;
    ds.deviceFontsRead = true;
    auto query = Driver<PFN_DrvQueryFont>(dc, INDEX_DrvQueryFont);
    if (!query || !dc.pdev) return ds.deviceFonts;
    for (ULONG i = 1; i <= dc.devinfo.cFonts && i <= 4096; ++i) {
        ULONG_PTR id = 0;
        const IFIMETRICS* ifi = query(dc.pdev, 0, i, &id);
        // A record too short to hold its own fields is left out.
        if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->fwdUnitsPerEm <= 0) continue;
        try {
            DeviceFont d;
            d.index = i;
            d.ifi = ifi;
            d.face = IfiName(ifi, ifi->dpwszFaceName);
            d.family = IfiName(ifi, ifi->dpwszFamilyName);
            ds.deviceFonts.push_back(std::move(d));
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return ds.deviceFonts;
}

void DrawState::DropFonts() {
    for (RealizedFont& rf : fonts) DeleteFontObject(rf.fo);
    fonts.clear();
    deviceFonts.clear();
    deviceFontsRead = false;
}

RealizedFont* RealizeFont(DcRecord& dc, DrawState& ds) {
    const DcAttributes& a = ds.attr;
    XFORML key = WorldToDevice(a);
    key.eDx = key.eDy = 0;
    for (RealizedFont& rf : ds.fonts)
        if (rf.serial == a.font->serial && rf.graphicsMode == a.graphicsMode && SameMatrix(rf.key, key)) return &rf;
    for (auto it = ds.fonts.begin(); it != ds.fonts.end();) { // fonts gone for good
        if (it->owner.expired()) {
            DeleteFontObject(it->fo);
            it = ds.fonts.erase(it);
        } else {
            ++it;
        }
    }
    try {
        RealizedFont rf;
        rf.owner = a.font;
        rf.serial = a.font->serial;
        rf.key = key;
        rf.graphicsMode = a.graphicsMode;
        if (!MakeRealization(dc, ds, &rf)) {
            DeleteFontObject(rf.fo);
            return nullptr;
        }
        try {
            ds.fonts.push_back(std::move(rf));
        } catch (const std::bad_alloc&) {
            DeleteFontObject(rf.fo);
            throw;
        }
        return &ds.fonts.back();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

bool GlyphsOf(DcRecord& dc, RealizedFont& rf, const WCHAR* text, size_t count, bool indexes,
              std::vector<HGLYPH>* glyphs, std::vector<LONG>* advances) {
    try {
        glyphs->resize(count);
        advances->assign(count, 0);
        if (!rf.deviceFace) {
            if (indexes) {
                for (size_t i = 0; i < count; ++i) (*glyphs)[i] = text[i];
            } else if (!FontGlyphIndexes(rf.fo, text, count, glyphs->data())) {
                return Fail(ERROR_INVALID_PARAMETER);
            }
            for (size_t i = 0; i < count; ++i)
                if (!FontAdvance(rf.fo, (*glyphs)[i], &(*advances)[i])) return Fail(ERROR_INVALID_PARAMETER);
            return true;
        }
        for (size_t i = 0; i < count; ++i) {
            auto it = indexes ? rf.glyphSet.end() : rf.glyphSet.find(text[i]);
            (*glyphs)[i] = indexes ? (HGLYPH)text[i] : it != rf.glyphSet.end() ? it->second : rf.defaultGlyph;
        }
        // Widths not yet known, asked of the driver in one call; the face's
        // average where it has no answer.
        std::vector<HGLYPH> unknown;
        for (HGLYPH hg : *glyphs)
            if (!rf.widths.count(hg) && std::find(unknown.begin(), unknown.end(), hg) == unknown.end())
                unknown.push_back(hg);
        if (!unknown.empty()) {
            std::vector<USHORT> widths(unknown.size(), 0);
            auto query = Driver<PFN_DrvQueryAdvanceWidths>(dc, INDEX_DrvQueryAdvanceWidths);
            bool answered = query && query(dc.pdev, rf.fo, QAW_GETWIDTHS, unknown.data(), widths.data(),
                                           (ULONG)unknown.size());
            LONG average = (LONG)std::lround(rf.ifi->fwdAveCharWidth * rf.emX / rf.ifi->fwdUnitsPerEm);
            for (size_t i = 0; i < unknown.size(); ++i)
                rf.widths[unknown[i]] = answered ? (LONG)((widths[i] + 8) >> 4) : average;
        }
        for (size_t i = 0; i < count; ++i) (*advances)[i] = rf.widths[(*glyphs)[i]];
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

LONG Round(double v) { return (LONG)std::lround(v); }

// The metrics of a realized font in logical units.
void Metrics(const DcRecord& dc, const RealizedFont& rf, const LOGFONTW& lf, TEXTMETRICW* tm) {
    const IFIMETRICS& m = *rf.ifi;
    double upem = m.fwdUnitsPerEm, ly = rf.logicalPerPixelY;
    double lx = rf.logicalPerPixel;
    FLONG type = 0;
    FONTOBJ* fo = rf.fo;
    if (fo) type = fo->flFontType;
    *tm = TEXTMETRICW{};
    tm->tmAscent = Round(rf.ascent * ly);
    tm->tmHeight = Round((rf.ascent + rf.descent) * ly);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - Round(rf.emY * ly));
    double gap = (double)m.fwdMacLineGap -
                 (((double)m.fwdWinAscender + m.fwdWinDescender) - ((double)m.fwdMacAscender - m.fwdMacDescender));
    tm->tmExternalLeading = gap > 0 ? Round(gap * rf.emY / upem * ly) : 0;
    LONG bold = type & FO_SIM_BOLD ? (rf.deviceFace ? 1 : FontBoldExtra(fo)) : 0;
    tm->tmAveCharWidth = Round((m.fwdAveCharWidth * rf.emX / upem + bold) * lx);
    tm->tmMaxCharWidth = Round((m.fwdMaxCharInc * rf.emX / upem + bold) * lx);
    tm->tmWeight = type & FO_SIM_BOLD ? FW_BOLD : m.usWinWeight;
    tm->tmDigitizedAspectX = (LONG)(dc.gdi.ulLogPixelsX ? dc.gdi.ulLogPixelsX : 96);
    tm->tmDigitizedAspectY = (LONG)(dc.gdi.ulLogPixelsY ? dc.gdi.ulLogPixelsY : 96);
    tm->tmFirstChar = m.wcFirstChar;
    tm->tmLastChar = m.wcLastChar;
    tm->tmDefaultChar = m.wcDefaultChar;
    tm->tmBreakChar = m.wcBreakChar;
    tm->tmItalic = Italic(m) || (type & FO_SIM_ITALIC) ? 255 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 255 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    tm->tmPitchAndFamily = (BYTE)((m.jWinPitchAndFamily & 0xF0) | (FixedPitch(m) ? 0 : TMPF_FIXED_PITCH) |
                                  (rf.deviceFace ? TMPF_DEVICE : TMPF_VECTOR | TMPF_TRUETYPE));
    tm->tmCharSet = m.jWinCharSet;
}

// One face as the enumeration reports it: metrics in the face's own units.
void Describe(const IFIMETRICS& m, const std::u16string& name, const std::u16string& full,
              const std::u16string& style, bool device, ENUMLOGFONTEXW* elf, NEWTEXTMETRICEXW* ntm) {
    *elf = ENUMLOGFONTEXW{};
    *ntm = NEWTEXTMETRICEXW{};
    LOGFONTW& lf = elf->elfLogFont;
    LONG cell = (LONG)m.fwdWinAscender + m.fwdWinDescender;
    lf.lfHeight = cell;
    lf.lfWidth = m.fwdAveCharWidth;
    lf.lfWeight = m.usWinWeight;
    lf.lfItalic = Italic(m) ? 255 : 0;
    lf.lfCharSet = m.jWinCharSet;
    lf.lfOutPrecision = device ? OUT_DEVICE_PRECIS : OUT_TT_PRECIS;
    lf.lfPitchAndFamily = m.jWinPitchAndFamily;
    CopyName(lf.lfFaceName, LF_FACESIZE, name);
    CopyName(elf->elfFullName, LF_FULLFACESIZE, full);
    CopyName(elf->elfStyle, LF_FACESIZE, style);
    CopyName(elf->elfScript, LF_FACESIZE, u"Western");
    NEWTEXTMETRICW& tm = ntm->ntmTm;
    tm.tmHeight = cell;
    tm.tmAscent = m.fwdWinAscender;
    tm.tmDescent = m.fwdWinDescender;
    tm.tmInternalLeading = std::max<LONG>(0, cell - m.fwdUnitsPerEm);
    tm.tmAveCharWidth = m.fwdAveCharWidth;
    tm.tmMaxCharWidth = m.fwdMaxCharInc;
    tm.tmWeight = m.usWinWeight;
    tm.tmFirstChar = m.wcFirstChar;
    tm.tmLastChar = m.wcLastChar;
    tm.tmDefaultChar = m.wcDefaultChar;
    tm.tmBreakChar = m.wcBreakChar;
    tm.tmItalic = lf.lfItalic;
    tm.tmPitchAndFamily = (BYTE)((m.jWinPitchAndFamily & 0xF0) | (FixedPitch(m) ? 0 : TMPF_FIXED_PITCH) |
                                 (device ? TMPF_DEVICE : TMPF_VECTOR | TMPF_TRUETYPE));
    tm.tmCharSet = m.jWinCharSet;
    tm.ntmFlags = (Italic(m) ? NTM_ITALIC : 0) | (m.fsSelection & FM_SEL_BOLD ? NTM_BOLD : 0) |
                  (m.fsSelection & (FM_SEL_ITALIC | FM_SEL_BOLD) ? 0 : NTM_REGULAR);
    tm.ntmSizeEM = (UINT)m.fwdUnitsPerEm;
    tm.ntmCellHeight = (UINT)std::max<LONG>(0, cell);
    tm.ntmAvgWidth = (UINT)std::max<SHORT>(0, m.fwdAveCharWidth);
}

// Every family (name empty: one face each, the one nearest a regular
// style) or every face of one family, TrueType first, then the printer's
// device fonts; a character set other than DEFAULT_CHARSET keeps only its faces.
int Enumerate(HDC hdc, const std::u16string& name, BYTE charSet, FONTENUMPROCW proc, LPARAM lParam) {
    std::shared_ptr<DcRecord> dc = FindDc(hdc);
    if (!dc) return 0;
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<FontFacePtr> faces = InstalledFaces();
    std::vector<DeviceFont> devices;
    if (dc->kind == DcKind::Printer)
        if (DrawState* ds = DrawingOf(*dc)) devices = DeviceFonts(*dc, *ds);
    auto wanted = [&](const IFIMETRICS& m) { return charSet == DEFAULT_CHARSET || m.jWinCharSet == charSet; };
    int answer = 1;
    ENUMLOGFONTEXW elf;
    NEWTEXTMETRICEXW ntm;
    std::vector<std::u16string> done;
    for (const FontFacePtr& f : faces) {
        const IFIMETRICS& m = f->metrics();
        if (!wanted(m)) continue;
        const FontFace* shown = f.get();
        if (name.empty()) {
            if (std::find(done.begin(), done.end(), f->family) != done.end()) continue;
            done.push_back(f->family);
            long best = -1;
            for (const FontFacePtr& g : faces) { // the family's face nearest a regular style
                const IFIMETRICS& gm = g->metrics();
                if (g->family != f->family || !wanted(gm)) continue;
                long score = std::labs((long)gm.usWinWeight - FW_NORMAL) + (Italic(gm) ? 1000 : 0);
                if (best < 0 || score < best) {
                    best = score;
                    shown = g.get();
                }
            }
        } else if (!EqualNoCase(f->family, name)) {
            continue;
        }
        Describe(shown->metrics(), shown->family, shown->face, shown->style, false, &elf, &ntm);
        answer = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), TRUETYPE_FONTTYPE, lParam);
        if (!answer) return 0;
    }
    for (const DeviceFont& d : devices) {
        if (!wanted(*d.ifi)) continue;
        if (!name.empty() && !EqualNoCase(d.face, name) && !EqualNoCase(d.family, name)) continue;
        Describe(*d.ifi, d.face, d.face, IfiName(d.ifi, d.ifi->dpwszStyleName), true, &elf, &ntm);
        answer = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), DEVICE_FONTTYPE, lParam);
        if (!answer) return 0;
    }
    return answer;
}

} // namespace

WINBASEAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    PLAT_FAULT_POINT(nullptr);
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<GdiObject> o;
    try {
        o = std::make_shared<GdiObject>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    o->kind = ObjectKind::Font;
    o->logfont = *lplf;
    o->logfont.lfFaceName[LF_FACESIZE - 1] = 0; // applications' names may be unterminated
    return static_cast<HFONT>(AddObject(std::move(o)));
}

WINBASEAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RealizedFont* rf = RealizeFont(*d.dc, *d.draw);
    if (!rf) return FALSE;
    Metrics(*d.dc, *rf, d.draw->attr.font->logfont, lptm);
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (!psizl || c < 0 || (c > 0 && !lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RealizedFont* rf = RealizeFont(*d.dc, *d.draw);
    if (!rf) return FALSE;
    std::vector<HGLYPH> glyphs;
    std::vector<LONG> advances;
    if (!GlyphsOf(*d.dc, *rf, lpString, (size_t)c, false, &glyphs, &advances)) return FALSE;
    long long total = 0;
    for (LONG a : advances) total += a;
    TEXTMETRICW tm;
    Metrics(*d.dc, *rf, d.draw->attr.font->logfont, &tm);
    psizl->cx = Round((double)total * rf->logicalPerPixel);
    psizl->cy = tm.tmHeight;
    return TRUE;
}

WINBASEAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    std::u16string name = lpLogfont ? Bounded(lpLogfont, LF_FACESIZE) : std::u16string();
    return Enumerate(hdc, name, DEFAULT_CHARSET, lpProc, lParam);
}

WINBASEAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
    if (!lpLogfont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Enumerate(hdc, Bounded(lpLogfont->lfFaceName, LF_FACESIZE), lpLogfont->lfCharSet, lpProc, lParam);
}
