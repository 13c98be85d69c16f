// Font download's reading of a TrueType file the driver did not write:
// xltext_ReadTableInfo (what xltext_CreateTableInfo does on the engine's
// font file) on the input as a file of exactly its size, xltext_CheckGlyphs
// on every glyph id of the face and a few past it, and the "GT" segment of
// the downloaded header built from the tables.
//
// Properties: a face read has every table inside the file and its glyph,
// metrics and location fields from 'maxp', 'hhea' and 'head'; a glyph the
// check passes has its data inside 'glyf'; a "GT" segment built has the
// size of its directory and padded tables and each directory checksum
// holds; the header and a glyph sent on a PDEV that cannot write are
// refused without leaving a global block behind.
//
// Input: the font file. A collection ("ttcf") is searched for the test
// collection's two full names.
#include "fuzz_support.h"
#include "pdev.h"
#include "xlfont.h"
#include "xltext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace mrlfuzz;

namespace {

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_ttfont: %s\n", what);
    abort();
}
void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

DWORD Be32(const BYTE* p) { return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3]; }

constexpr DWORD kHeaderTags[] = {0x63767420 /*cvt */, 0x6670676D /*fpgm*/, 0x67646972 /*gdir*/,
                                 0x68656164 /*head*/, 0x68686561 /*hhea*/, 0x686D7478 /*hmtx*/,
                                 0x6D617870 /*maxp*/, 0x70726570 /*prep*/};
constexpr int kHeaderCount = 8;

PDEV* gPdev; // writes nothing: no job data

void CheckFace(const BYTE* file, DWORD size, const TTTableInfo& t) {
    const BYTE* end = file + size;
    int n = 0;
    for (; n < TTTABLE_NAMES && t.table[n].tag != TTTABLE_END; ++n) {
        const TTTableEntry& e = t.table[n];
        Check(e.data >= file && e.data <= end && e.length <= (size_t)(end - e.data), "table outside the file");
    }
    Check(n <= TTTABLE_NAMES && t.table[n].tag == TTTABLE_END, "directory not ended");
    Check(t.fontBase >= file && t.fontBase + 12 <= end, "offset table outside the file");

    const BYTE* glyf = nullptr;
    DWORD glyfLength = 0;
    bool hasGlyf = xltext_GetTable(&t, 0x676C7966, &glyf, &glyfLength) == 0;
    DWORD last = t.numGlyphs < 600 ? t.numGlyphs + 3u : 600u;
    for (DWORD g = 0; g < last; ++g) {
        WORD id = (WORD)g;
        if (xltext_CheckGlyphs(&t, &id, 1) != 0) continue;
        const BYTE* data = nullptr;
        DWORD length = 0;
        BOOL composite = FALSE;
        Check(xltext_GetGlyph(&t, id, &data, &length, &composite) == 0, "checked glyph not read");
        Check(id < t.numGlyphs, "glyph past the face's count passed");
        Check(length == 0 || (hasGlyf && data >= glyf && length <= glyfLength - (DWORD)(data - glyf)),
              "glyph outside 'glyf'");
        if (g < 4) Check(xltext_SendChar_TT(gPdev, &t, id, 0) == -1, "a glyph written without a stream");
    }

    DWORD tables = 0;
    if (xltext_GetAllTableSize(&t, kHeaderTags, kHeaderCount, &tables) != 0 || tables > (64u << 20)) return;
    DWORD capacity = 6 + 12 + 16 * kHeaderCount + tables;
    std::vector<BYTE> gt(capacity, 0);
    DWORD written = xltext_Create_GTSegment(&t, kHeaderTags, kHeaderCount, gt.data(), capacity);
    Check(written == capacity, "GT segment of another size");
    const BYTE* font = gt.data() + 6;
    for (int i = 0; i < kHeaderCount; ++i) {
        const BYTE* e = font + 12 + 16 * i;
        DWORD offset = Be32(e + 8), length = Be32(e + 12);
        if (!Be32(e) || Be32(e) == 0x67646972) continue;
        DWORD padded = (length + 3) & ~3u;
        Check(offset + (ULONGLONG)padded <= written - 6, "table past the segment");
        Check(xltext_CalcCheckSum(font + offset, padded) == Be32(e + 4), "checksum");
    }
    Check(xltext_SendFontHeader_TT(gPdev, "F", 1024, &t) == -1, "a header written without a stream");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPdev = new PDEV(); // no machine root needed: nothing is read from it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFF) return 0;
    DWORD blocks = plat_GetGlobalBlockCount();
    std::vector<BYTE> file(data, data + size); // exactly its size
    const char16_t* names[] = {u"", u"MRL Collection One", u"@MRL Collection Two"};
    bool collection = size >= 4 && memcmp(data, "ttcf", 4) == 0;
    for (const char16_t* name : names) {
        TTTableInfo t;
        if (xltext_ReadTableInfo(file.data(), (DWORD)file.size(), name, &t) == 0) CheckFace(file.data(), (DWORD)size, t);
        if (!collection) break;
    }
    Check(plat_GetGlobalBlockCount() == blocks, "global block left behind");
    return 0;
}
