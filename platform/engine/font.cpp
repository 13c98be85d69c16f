// Fonts and strings of the engine: glyph sets computed from a code page for
// a driver's device fonts. Font objects, string objects and their callbacks
// are not here yet.
#include "internal/plat.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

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
