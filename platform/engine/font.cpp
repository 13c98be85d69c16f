// Font objects of the engine: a TrueType face realized at a transform
// (its glyph indexes, hinted advances, 1-bit images and outlines made with
// FreeType, the simulated bold and italic laid on them) or a driver's device
// font (its IFIMETRICS and transform only), with the FONTOBJ_* callbacks;
// glyph sets computed from a code page for a driver's device fonts; the
// engine's conversion of UTF-16 text to the ANSI code page. Not here: the
// installed faces (fontface.cpp), string objects (string.cpp), the choice
// of a face (gdi/).
#include "engine/fontface.h"
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <type_traits>
#include <vector>

namespace {

// The slant of a simulated italic: x grows by this much per unit of height.
constexpr double kItalicShear = 0.3162;
// Ems beyond this many device pixels are refused: their glyphs would not fit
// in memory.
constexpr double kMaxEmPixels = 16384;
// A glyph image larger than this is refused.
constexpr size_t kMaxGlyphBytes = 16u << 20;
// FreeType's loading for every glyph: outlines hinted for 1-bit images.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;

std::atomic<ULONG> g_fontSerial{0}; // FONTOBJ.iUniq

// A glyph made once for the object: its GLYPHDATA, and the image or the
// outline that GLYPHDEF points at.
struct CachedGlyph {
    GLYPHDATA data = {};
    GLYPHDEF def = {};
    std::vector<BYTE> bits; // the GLYPHBITS block
    PATHOBJ* path = nullptr; // the engine's path, deleted with the object
};

struct FontRecord {
    FONTOBJ fo; // what the driver sees; first, so that a FONTOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Font;
    plat::FontFacePtr face;                          // NULL for a device font
    std::shared_ptr<const plat::FontFileView> file;  // the face's file, read whole
    FT_Face ft = nullptr;                            // this object's own face of the file, sized
    std::vector<BYTE> ifi;                           // the face's IFIMETRICS ("@" names when vertical)
    const IFIMETRICS* deviceIfi = nullptr;           // a device font's, the driver's
    XFORMOBJ* xform = nullptr;                       // notional to device
    double unit[4] = {1, 0, 0, 1};                   // eM11, eM12, eM21, eM22 over each axis's length
    bool turned = false;                             // unit is not the identity, or italics slant it
    FT_Matrix ftMatrix = {};                         // unit and the slant in FreeType's y-up space
    LONG boldPixels = 0;                             // a simulated bold's widening
    ULONG glyphMode = FO_HGLYPHS;
    std::unordered_map<HGLYPH, LONG> advances;
    std::unordered_map<HGLYPH, std::unique_ptr<CachedGlyph>> images, outlines;
    plat::EngineLiveToken live;

    FontRecord() = default;
    FontRecord(const FontRecord&) = delete;
    FontRecord& operator=(const FontRecord&) = delete;
    ~FontRecord() {
        for (auto& g : outlines)
            if (g.second->path) EngDeletePath(g.second->path);
        if (xform) plat::DeleteXform(xform);
        if (ft) {
            std::lock_guard<std::mutex> g(plat::FreeTypeLock());
            FT_Done_Face(ft);
        }
    }
};
static_assert(std::is_standard_layout<FontRecord>::value, "FontRecord: offsetof must be meaningful");
static_assert(offsetof(FontRecord, fo) == 0, "FontRecord: the FONTOBJ comes first");

std::shared_ptr<FontRecord> Find(FONTOBJ* pfo) { return plat::LookupEngineAt<FontRecord>(pfo); }

// The glyph loaded into the face's slot as the object shows it: hinted
// upright, widened for a simulated bold, then turned and slanted. False
// for a handle outside the face or a glyph FreeType cannot load.
bool LoadShaped(FontRecord& f, HGLYPH hg) {
    if (!f.ft || hg >= (HGLYPH)f.ft->num_glyphs) return false;
    if (FT_Load_Glyph(f.ft, hg, kLoadFlags) != 0 || f.ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline* o = &f.ft->glyph->outline;
    if (f.boldPixels && FT_Outline_EmboldenXY(o, f.boldPixels * 64, 0) != 0) return false;
    if (f.turned) FT_Outline_Transform(o, &f.ftMatrix);
    return true;
}

// 26.6 to 28.4.
FIX Fix(FT_Pos v) { return (FIX)((v >= 0 ? v + 2 : v - 2) / 4); }

// The metrics every glyph answers with, from the upright load in the slot.
void FillData(FontRecord& f, HGLYPH hg, LONG advance, GLYPHDATA* d) {
    const FT_Glyph_Metrics& m = f.ft->glyph->metrics;
    d->hg = hg;
    d->fxD = advance * 16;
    d->fxA = Fix(m.horiBearingX);
    d->fxAB = Fix(m.horiBearingX + m.width) + f.boldPixels * 16;
    d->fxInkTop = Fix(m.horiBearingY);
    d->fxInkBottom = Fix(m.horiBearingY - m.height);
    d->ptqD.x.QuadPart = (LONGLONG)std::llround(f.unit[0] * advance * 4294967296.0);
    d->ptqD.y.QuadPart = (LONGLONG)std::llround(f.unit[1] * advance * 4294967296.0);
}

bool Advance(FontRecord& f, HGLYPH hg, LONG* pixels) {
    auto it = f.advances.find(hg);
    if (it != f.advances.end()) {
        *pixels = it->second;
        return true;
    }
    if (!f.ft || hg >= (HGLYPH)f.ft->num_glyphs || FT_Load_Glyph(f.ft, hg, kLoadFlags) != 0) return false;
    LONG a = (LONG)((f.ft->glyph->advance.x + 32) >> 6) + f.boldPixels;
    f.advances[hg] = a;
    *pixels = a;
    return true;
}

// The 1-bit image: FreeType's rows copied into the GLYPHBITS layout; an
// empty glyph (a space) is one blank pixel at the origin.
CachedGlyph* Image(FontRecord& f, HGLYPH hg) {
    auto it = f.images.find(hg);
    if (it != f.images.end()) return it->second.get();
    LONG advance;
    if (!Advance(f, hg, &advance) || !LoadShaped(f, hg)) return nullptr;
    auto g = std::make_unique<CachedGlyph>();
    FillData(f, hg, advance, &g->data);
    FT_GlyphSlot slot = f.ft->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return nullptr;
    const FT_Bitmap& b = slot->bitmap;
    bool empty = b.width == 0 || b.rows == 0;
    size_t cx = empty ? 1 : b.width, cy = empty ? 1 : b.rows, stride = (cx + 7) / 8;
    if (stride * cy > kMaxGlyphBytes) return nullptr;
    g->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(stride * cy, 1), 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
    gb->ptlOrigin = empty ? POINTL{0, 0} : POINTL{slot->bitmap_left, -slot->bitmap_top};
    gb->sizlBitmap = SIZEL{(LONG)cx, (LONG)cy};
    if (!empty)
        for (size_t y = 0; y < cy; ++y) {
            const BYTE* row = b.pitch >= 0 ? b.buffer + y * (size_t)b.pitch
                                           : b.buffer + (cy - 1 - y) * (size_t)(-b.pitch);
            memcpy(gb->aj + y * stride, row, stride);
        }
    g->data.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + (LONG)cx, gb->ptlOrigin.y + (LONG)cy};
    g->def.pgb = gb;
    g->data.gdf.pgb = gb;
    CachedGlyph* out = g.get();
    f.images[hg] = std::move(g);
    return out;
}

// ---------------------------------------------------------------- outlines
// FreeType's contours as engine path figures, 26.6 y-up to 28.4 y-down;
// quadratic arcs become the cubic Beziers that carry them exactly.
struct OutlineWriter {
    PATHOBJ* path;
    FT_Vector last = {0, 0};
    bool open = false;
    bool ok = true;
    static POINTFIX Point(double x, double y) {
        return POINTFIX{(FIX)std::lround(x / 4), (FIX)std::lround(-y / 4)};
    }
    static int Move(const FT_Vector* to, void* self) {
        auto* w = static_cast<OutlineWriter*>(self);
        if (w->open) w->ok = w->ok && PATHOBJ_bCloseFigure(w->path);
        w->ok = w->ok && PATHOBJ_bMoveTo(w->path, Point((double)to->x, (double)to->y));
        w->last = *to;
        w->open = true;
        return w->ok ? 0 : 1;
    }
    static int Line(const FT_Vector* to, void* self) {
        auto* w = static_cast<OutlineWriter*>(self);
        POINTFIX p = Point((double)to->x, (double)to->y);
        w->ok = w->ok && PATHOBJ_bPolyLineTo(w->path, &p, 1);
        w->last = *to;
        return w->ok ? 0 : 1;
    }
    static int Conic(const FT_Vector* c, const FT_Vector* to, void* self) {
        auto* w = static_cast<OutlineWriter*>(self);
        double x0 = (double)w->last.x, y0 = (double)w->last.y;
        POINTFIX p[3] = {Point(x0 + 2.0 / 3 * (c->x - x0), y0 + 2.0 / 3 * (c->y - y0)),
                         Point(to->x + 2.0 / 3 * (c->x - to->x), to->y + 2.0 / 3 * (c->y - to->y)),
                         Point((double)to->x, (double)to->y)};
        w->ok = w->ok && PATHOBJ_bPolyBezierTo(w->path, p, 3);
        w->last = *to;
        return w->ok ? 0 : 1;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
        auto* w = static_cast<OutlineWriter*>(self);
        POINTFIX p[3] = {Point((double)c1->x, (double)c1->y), Point((double)c2->x, (double)c2->y),
                         Point((double)to->x, (double)to->y)};
        w->ok = w->ok && PATHOBJ_bPolyBezierTo(w->path, p, 3);
        w->last = *to;
        return w->ok ? 0 : 1;
    }
};

CachedGlyph* Outline(FontRecord& f, HGLYPH hg) {
    auto it = f.outlines.find(hg);
    if (it != f.outlines.end()) return it->second.get();
    LONG advance;
    if (!Advance(f, hg, &advance) || !LoadShaped(f, hg)) return nullptr;
    auto g = std::make_unique<CachedGlyph>();
    FillData(f, hg, advance, &g->data);
    g->path = EngCreatePath();
    if (!g->path) return nullptr;
    OutlineWriter w{g->path};
    FT_Outline_Funcs funcs = {OutlineWriter::Move, OutlineWriter::Line, OutlineWriter::Conic, OutlineWriter::Cubic,
                              0, 0};
    bool ok = FT_Outline_Decompose(&f.ft->glyph->outline, &funcs, &w) == 0 && w.ok;
    if (ok && w.open) ok = PATHOBJ_bCloseFigure(g->path) != FALSE;
    RECTFX box;
    PATHOBJ_vGetBounds(g->path, &box);
    g->data.rclInk = RECTL{box.xLeft >> 4, box.yTop >> 4, (box.xRight + 15) >> 4, (box.yBottom + 15) >> 4};
    if (!ok) {
        EngDeletePath(g->path);
        return nullptr;
    }
    g->def.ppo = g->path;
    g->data.gdf.ppo = g->path;
    CachedGlyph* out = g.get();
    f.outlines[hg] = std::move(g); // its path goes with the object
    return out;
}

// The engine's errors inside a callback: out of memory, as C++ says it.
template <typename F>
auto Guarded(F body, decltype(body()) failed) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failed;
    }
}

// ---------------------------------------------------------------- glyph sets

// The codes of a code page a glyph set can cover: one byte each.
constexpr LONGLONG kCodeCount = 256;

// Engine memory handed to a driver: one zeroed block, which EngFreeMem frees.
void* AllocEngineBlock(size_t bytes) { return EngAllocMem(FL_ZERO_MEMORY, (ULONG)bytes, 0); }

struct CodeChar {
    WCHAR wc;    // the Unicode value of the code
    HGLYPH code; // the code itself, which is the glyph handle
};

// The Unicode value of every code from first to first + count - 1 that has
// one as a single byte; lead bytes of double-byte code pages and bytes the
// code page leaves undefined have none and are left out. False (with the
// last error) when a conversion fails for another reason.
bool CodeChars(UINT cp, int first, int count, std::vector<CodeChar>& out) {
    for (int code = first; code < first + count; ++code) {
        char byte = (char)(BYTE)code;
        WCHAR wc[2];
        int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, wc, 2);
        if (n == 1) {
            out.push_back({wc[0], (HGLYPH)code});
        } else if (n == 0 && GetLastError() != ERROR_NO_UNICODE_TRANSLATION) {
            return false;
        }
    }
    return true;
}

} // namespace

// The block: the FD_GLYPHSET with its runs, then the glyph handles the runs
// point at, run after run. Runs are sorted by wcLow and each covers one
// stretch of consecutive Unicode values. Where two codes give the same
// Unicode value the lower code is the glyph.
WINBASEAPI FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    PLAT_FAULT_POINT(nullptr);
    if (cChars <= 0 || nFirstChar < 0 || nCodePage < 0 || (LONGLONG)nFirstChar + cChars > kCodeCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT cp = nCodePage == 0 ? GetACP() : (UINT)nCodePage;
    if (!IsValidCodePage(cp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<CodeChar> chars;
    if (!CodeChars(cp, nFirstChar, cChars, chars)) return nullptr;
    std::sort(chars.begin(), chars.end(), [](const CodeChar& a, const CodeChar& b) {
        return a.wc != b.wc ? a.wc < b.wc : a.code < b.code;
    });
    auto sameChar = [](const CodeChar& a, const CodeChar& b) { return a.wc == b.wc; };
    chars.erase(std::unique(chars.begin(), chars.end(), sameChar), chars.end());

    size_t runs = 0;
    for (size_t i = 0; i < chars.size(); ++i)
        if (i == 0 || chars[i].wc != chars[i - 1].wc + 1) ++runs;
    size_t handlesAt = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
    size_t bytes = handlesAt + chars.size() * sizeof(HGLYPH);
    if (bytes < sizeof(FD_GLYPHSET)) bytes = sizeof(FD_GLYPHSET); // a set without glyphs still has its record
    auto* set = static_cast<FD_GLYPHSET*>(AllocEngineBlock(bytes));
    if (!set) return nullptr;

    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + handlesAt);
    set->cjThis = (ULONG)bytes;
    set->flAccel = 0;
    set->cGlyphsSupported = (ULONG)chars.size();
    set->cRuns = (ULONG)runs;
    WCRUN* run = nullptr;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i == 0 || chars[i].wc != chars[i - 1].wc + 1) {
            run = run ? run + 1 : set->awcrun;
            run->wcLow = chars[i].wc;
            run->cGlyphs = 0;
            run->phg = handles + i;
        }
        ++run->cGlyphs;
        handles[i] = chars[i].code;
    }
    return set;
}

// ---------------------------------------------------------------- font objects
namespace plat {

FONTOBJ* CreateFontObject(const FontRealization& r) {
    const IFIMETRICS* metrics = r.face ? &r.face->metrics() : r.deviceMetrics;
    const XFORML& m = r.xform;
    double det = (double)m.eM11 * m.eM22 - (double)m.eM12 * m.eM21;
    if (!metrics || metrics->fwdUnitsPerEm <= 0 || !std::isfinite(det) || det == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    double upem = metrics->fwdUnitsPerEm;
    double ppemX = std::hypot(m.eM11, m.eM12) * upem, ppemY = std::hypot(m.eM21, m.eM22) * upem;
    if (!(ppemX <= kMaxEmPixels && ppemY <= kMaxEmPixels)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Guarded(
        [&]() -> FONTOBJ* {
            auto f = std::make_shared<FontRecord>();
            f->face = r.face;
            f->deviceIfi = r.face ? nullptr : r.deviceMetrics;
            f->glyphMode = r.glyphMode;
            // FreeType sizes the face in 26.6 pixels of at least one; what
            // the size leaves of the transform turns, mirrors or shears it.
            FT_F26Dot6 sizeX = std::max<FT_F26Dot6>(64, std::lround(ppemX * 64));
            FT_F26Dot6 sizeY = std::max<FT_F26Dot6>(64, std::lround(ppemY * 64));
            double kx = upem * 64 / (double)sizeX, ky = upem * 64 / (double)sizeY;
            f->unit[0] = m.eM11 * kx;
            f->unit[1] = m.eM12 * kx;
            f->unit[2] = m.eM21 * ky;
            f->unit[3] = m.eM22 * ky;
            double shear = r.face && (r.simulations & FO_SIM_ITALIC) ? kItalicShear : 0;
            // Windows' axes are y down, FreeType's y up: the matrix seen
            // from FreeType has its off-diagonal terms negated.
            double a = f->unit[0], b = f->unit[1], c = f->unit[2], d = f->unit[3];
            double ft[4] = {a, a * shear - c, -b, d - b * shear};
            f->turned = std::fabs(ft[0] - 1) > 1e-6 || std::fabs(ft[1]) > 1e-6 || std::fabs(ft[2]) > 1e-6 ||
                        std::fabs(ft[3] - 1) > 1e-6;
            f->ftMatrix = FT_Matrix{(FT_Fixed)std::lround(ft[0] * 65536), (FT_Fixed)std::lround(ft[1] * 65536),
                                    (FT_Fixed)std::lround(ft[2] * 65536), (FT_Fixed)std::lround(ft[3] * 65536)};
            if (r.face && (r.simulations & FO_SIM_BOLD)) f->boldPixels = std::max(1L, std::lround(ppemY / 24));
            if (r.face) {
                f->file = MapFontFile(r.face->path);
                if (!f->file) return nullptr;
                std::lock_guard<std::mutex> g(FreeTypeLock());
                FT_Library lib = FreeTypeLibrary();
                if (!lib || FT_New_Memory_Face(lib, f->file->data, (FT_Long)f->file->size, r.face->index, &f->ft) != 0) {
                    f->ft = nullptr;
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return nullptr;
                }
                FaceNames names;
                if (FT_Set_Char_Size(f->ft, sizeX, sizeY, 72, 72) != 0) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return nullptr;
                }
                if (!r.vertical) f->ifi = r.face->ifi;
                else if (!BuildFaceMetrics(f->ft, true, &f->ifi, &names)) throw std::bad_alloc();
            }
            XFORML linear = m;
            linear.eDx = linear.eDy = 0;
            f->xform = CreateXform(linear);
            if (!f->xform) return nullptr;
            FONTOBJ& fo = f->fo;
            fo = FONTOBJ{};
            fo.iUniq = ++g_fontSerial;
            fo.iFace = r.face ? 0 : r.deviceFace;
            fo.cxMax = (ULONG)std::ceil(metrics->fwdMaxCharInc * ppemX / upem) + (ULONG)f->boldPixels;
            fo.flFontType = (r.face ? TRUETYPE_FONTTYPE : DEVICE_FONTTYPE) | (r.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC));
            fo.iTTUniq = r.face ? r.face->uniq : 0;
            fo.iFile = r.face ? r.face->file : 0;
            fo.sizLogResPpi = r.resolution;
            fo.ulStyleSize = r.resolution.cy > 0 ? (ULONG)std::lround(ppemY * 72 / r.resolution.cy) : 0;
            FONTOBJ* pfo = &f->fo;
            if (!AddEngineRecord(FontRecord::kKind, std::move(f), pfo)) return nullptr;
            return pfo;
        },
        nullptr);
}

void DeleteFontObject(FONTOBJ* pfo) {
    if (pfo) RemoveEngineAddress(pfo, FontRecord::kKind);
}

bool FontGlyphIndexes(FONTOBJ* pfo, const WCHAR* text, size_t count, HGLYPH* out) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f || !f->ft || (count && (!text || !out))) return false;
    std::lock_guard<std::mutex> g(FreeTypeLock());
    bool symbol = f->ft->charmap && f->ft->charmap->encoding == FT_ENCODING_MS_SYMBOL;
    for (size_t i = 0; i < count; ++i) {
        WCHAR c = text[i];
        FT_UInt index = c >= 0xD800 && c <= 0xDFFF ? 0 : FT_Get_Char_Index(f->ft, c);
        // A symbol face keeps its characters at U+F000 and up.
        if (!index && symbol && c < 0x100) index = FT_Get_Char_Index(f->ft, 0xF000u | c);
        out[i] = index;
    }
    return true;
}

bool FontAdvance(FONTOBJ* pfo, HGLYPH hg, LONG* pixels) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f || !f->ft || !pixels) return false;
    std::lock_guard<std::mutex> g(FreeTypeLock());
    return Guarded([&] { return Advance(*f, hg, pixels); }, false);
}

LONG FontBoldExtra(FONTOBJ* pfo) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    return f ? f->boldPixels : 0;
}

void SetFontGlyphMode(FONTOBJ* pfo, ULONG mode) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (f) f->glyphMode = mode == FO_GLYPHBITS || mode == FO_PATHOBJ ? mode : FO_HGLYPHS;
}

GLYPHDEF* FontGlyphDef(FONTOBJ* pfo, HGLYPH hg) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f || !f->ft || (f->glyphMode != FO_GLYPHBITS && f->glyphMode != FO_PATHOBJ)) return nullptr;
    std::lock_guard<std::mutex> g(FreeTypeLock());
    CachedGlyph* glyph =
        Guarded([&] { return f->glyphMode == FO_GLYPHBITS ? Image(*f, hg) : Outline(*f, hg); }, (CachedGlyph*)nullptr);
    return glyph ? &glyph->def : nullptr;
}

} // namespace plat

WINBASEAPI PIFIMETRICS WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f) return nullptr;
    return f->face ? reinterpret_cast<PIFIMETRICS>(f->ifi.data()) : const_cast<PIFIMETRICS>(f->deviceIfi);
}

WINBASEAPI XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    std::shared_ptr<FontRecord> f = Find(pfo);
    return f ? f->xform : nullptr;
}

WINBASEAPI PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    if (pcjFile) *pcjFile = 0;
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f || !f->file) return nullptr;
    if (pcjFile) *pcjFile = (ULONG)f->file->size; // files are at most 256 MiB
    return const_cast<BYTE*>(f->file->data);
}

WINBASEAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    PLAT_FAULT_POINT(0);
    std::shared_ptr<FontRecord> f = Find(pfo);
    if (!f || !cGlyph || !phg || !ppvGlyph || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *ppvGlyph = nullptr;
    if (!f->ft) return 0; // a device font: the driver has its glyphs
    std::lock_guard<std::mutex> g(plat::FreeTypeLock());
    CachedGlyph* glyph =
        Guarded([&] { return iMode == FO_GLYPHBITS ? Image(*f, phg[0]) : Outline(*f, phg[0]); }, (CachedGlyph*)nullptr);
    if (!glyph) return 0;
    *ppvGlyph = &glyph->data;
    return 1;
}

// Character by character, so that a character that does not fit whole is
// left out entirely.
WINBASEAPI void WINAPI EngUnicodeToMultiByteN(LPSTR pMulti, ULONG cjMax, ULONG* pcjOut, LPWSTR pUnicode,
                                              ULONG cjUnicode) {
    ULONG written = 0;
    size_t chars = pUnicode ? cjUnicode / sizeof(WCHAR) : 0;
    UINT cp = GetACP();
    for (size_t i = 0; pMulti && i < chars;) {
        int units = pUnicode[i] >= 0xD800 && pUnicode[i] <= 0xDBFF && i + 1 < chars ? 2 : 1;
        char bytes[8];
        int n = WideCharToMultiByte(cp, 0, pUnicode + i, units, bytes, sizeof bytes, nullptr, nullptr);
        if (n <= 0 || (ULONG)n > cjMax - written) break;
        memcpy(pMulti + written, bytes, (size_t)n);
        written += (ULONG)n;
        i += (size_t)units;
    }
    if (pcjOut) *pcjOut = written;
}

// A device font's object as a text call would hand it to the driver, for
// tests of the driver's font queries.
WINBASEAPI FONTOBJ* plat_EngCreateDeviceFontObj(ULONG iFace, const IFIMETRICS* pifi, const XFORML* xform) {
    if (!iFace || !pifi || !xform) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    plat::FontRealization r;
    r.deviceFace = iFace;
    r.deviceMetrics = pifi;
    r.xform = *xform;
    return plat::CreateFontObject(r);
}

WINBASEAPI FONTOBJ* plat_EngCreateFaceFontObj(LPCWSTR fullName, const XFORML* xform, FLONG simulations,
                                              ULONG resolution) {
    if (!fullName || !xform) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    plat::FontRealization r;
    for (const plat::FontFacePtr& face : plat::InstalledFaces())
        if (face->face == fullName) {
            r.face = face;
            break;
        }
    if (!r.face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    r.xform = *xform;
    r.simulations = simulations & (FO_SIM_BOLD | FO_SIM_ITALIC);
    r.glyphMode = FO_GLYPHBITS;
    r.resolution = SIZE{(LONG)resolution, (LONG)resolution};
    return plat::CreateFontObject(r);
}

WINBASEAPI void plat_EngDeleteFontObj(FONTOBJ* pfo) { plat::DeleteFontObject(pfo); }
