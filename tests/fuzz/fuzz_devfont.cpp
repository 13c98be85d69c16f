// What the device fonts build from bytes they did not write, on the input
// taken both ways: the NTFM of a metrics block (its IFIMETRICS, widths,
// kerning pairs and the block's copy with its width reader), and a glyph-set
// image of the resource library copied into the engine's record. An NTFM is
// made exactly when the block reads; everything it holds lies inside it,
// its names end inside the IFIMETRICS, its kerning pairs end with an
// all-zero record and its copy is the input; the width of every code can be
// asked. A glyph set's runs point at handles inside it and count its glyphs.
// No global block is left behind.
//
// Input: the block's (or the image's) bytes.
#include "devfont.h"
#include "fuzz_support.h"
#include "pdev.h"
#include "qfm.h"

#include <cstdlib>
#include <cstring>

using namespace mrlfuzz;

namespace {

PDEV* gPdev; // only its heap is used

void Check(bool ok) {
    if (!ok) abort();
}

// A NUL-terminated name at `offset` of the IFIMETRICS, inside its cjThis.
void CheckName(const IFIMETRICS* ifi, LONG offset) {
    Check(offset > 0 && (ULONG)offset + sizeof(WCHAR) <= ifi->cjThis && offset % sizeof(WCHAR) == 0);
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi);
    bool ended = false;
    for (ULONG at = (ULONG)offset; at + sizeof(WCHAR) <= ifi->cjThis && !ended; at += sizeof(WCHAR))
        ended = base[at] == 0 && base[at + 1] == 0;
    Check(ended);
}

void CheckNtfm(NTFM* ntfm, const uint8_t* data, size_t size) {
    const BYTE* base = reinterpret_cast<const BYTE*>(ntfm);
    Check(ntfm->version == NTFM_VERSION && ntfm->ifiOffset == sizeof(NTFM));
    Check(ntfm->qfmSize == size && ntfm->qfmOffset + ntfm->qfmSize == ntfm->totalSize);
    Check(memcmp(base + ntfm->qfmOffset, data, size) == 0);
    IFIMETRICS* ifi = devfont_Ifi(ntfm);
    ULONG ifiEnd = ntfm->ifiOffset + ifi->cjThis;
    Check(ifiEnd <= (ntfm->kernPairOffset ? ntfm->kernPairOffset : ntfm->qfmOffset));
    for (LONG name : {ifi->dpwszFaceName, ifi->dpwszFamilyName, ifi->dpwszStyleName, ifi->dpwszUniqueName})
        CheckName(ifi, name);
    Check((ULONG)ifi->dpFontSim + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF) <= ifi->cjThis);
    Check(ifi->cKerningPairs == ntfm->kernPairCount);
    if (FD_KERNINGPAIR* pairs = devfont_KernPairs(ntfm)) {
        Check(ntfm->kernPairOffset + (ntfm->kernPairCount + 1) * sizeof(FD_KERNINGPAIR) <= ntfm->qfmOffset);
        const FD_KERNINGPAIR& end = pairs[ntfm->kernPairCount];
        Check(end.wcFirst == 0 && end.wcSecond == 0 && end.fwdKern == 0);
    } else {
        Check(ntfm->kernPairCount == 0);
    }
    // Every 8-bit code and a spread of 16-bit ones, past every table.
    for (ULONG code = 0; code <= 0x1FFFF; code += code < 0x100 ? 1 : 251) devfont_GlyphWidth(ntfm, code);
}

void CheckGlyphSet(const FD_GLYPHSET* set) {
    const BYTE* base = reinterpret_cast<const BYTE*>(set);
    const BYTE* handles = reinterpret_cast<const BYTE*>(&set->awcrun[set->cRuns]);
    ULONG glyphs = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        const BYTE* first = reinterpret_cast<const BYTE*>(run.phg);
        Check(first >= handles && first + (size_t)run.cGlyphs * sizeof(HGLYPH) <= base + set->cjThis);
        Check((ULONG)run.wcLow + run.cGlyphs <= 0x10000);
        glyphs += run.cGlyphs;
    }
    Check(glyphs == set->cGlyphsSupported);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    gPdev = new PDEV();
    gPdev->heap = HeapCreate(0, 0, 0);
    if (!gPdev->heap) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFF) return 0;
    DWORD blocks = plat_GetGlobalBlockCount();
    qfmFontFields fields;
    bool readable = qfm_getFontFields(data, (DWORD)size, &fields) == 0;
    NTFM* ntfm = pntfmConvertQfmToNtm(gPdev, data, (DWORD)size);
    Check((ntfm != nullptr) == readable);
    if (ntfm) {
        CheckNtfm(ntfm, data, size);
        HeapFree(gPdev->heap, 0, ntfm);
    }
    FD_GLYPHSET* set = ComputePsGlyphSet(data, (ULONG)size);
    if (set) {
        CheckGlyphSet(set);
        GlobalFree(set);
    }
    Check(plat_GetGlobalBlockCount() == blocks);
    return 0;
}
