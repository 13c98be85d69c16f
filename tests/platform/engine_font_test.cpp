// Glyph sets of the engine (EngComputeGlyphSet): runs of consecutive
// Unicode values sorted by wcLow, the codes as glyph handles inside the one
// block, code page 0 as the ANSI code page, double-byte code pages, and the
// arguments refused. The engine's conversion to the ANSI code page, which
// cuts only between characters, and the font folder the engine's faces come
// from. (Font and string objects are made by the GDI: gdi_text_test.cpp.)
#include "font_files.h"
#include "mrltest.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace mrltest;

namespace {

class EngineFontTest : public RootTest {};

// The Unicode value of one byte of a code page; -1 when it has none.
int UnicodeOf(UINT cp, int code) {
    char b = (char)code;
    WCHAR wc[2];
    return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &b, 1, wc, 2) == 1 ? wc[0] : -1;
}

// The checks every glyph set must pass: runs sorted, each a stretch of
// consecutive Unicode values not touching the next, handles inside the
// block, glyph count the sum of the runs. Returns Unicode value -> handle.
std::map<int, HGLYPH> CheckShape(const FD_GLYPHSET* set) {
    std::map<int, HGLYPH> glyphs;
    const BYTE* begin = reinterpret_cast<const BYTE*>(set);
    const BYTE* end = begin + set->cjThis;
    EXPECT_GE(set->cjThis, offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN) +
                               set->cGlyphsSupported * sizeof(HGLYPH));
    ULONG total = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        EXPECT_GT(run.cGlyphs, 0) << "run " << r;
        if (r > 0) {
            const WCRUN& before = set->awcrun[r - 1];
            EXPECT_GT(run.wcLow, before.wcLow + before.cGlyphs) << "run " << r << " is sorted and apart";
        }
        const BYTE* phg = reinterpret_cast<const BYTE*>(run.phg);
        EXPECT_GE(phg, reinterpret_cast<const BYTE*>(&set->awcrun[set->cRuns])) << "handles after the runs";
        EXPECT_LE(phg + run.cGlyphs * sizeof(HGLYPH), end) << "run " << r << " handles inside the block";
        for (USHORT k = 0; k < run.cGlyphs && phg + (k + 1) * sizeof(HGLYPH) <= end; ++k)
            glyphs[run.wcLow + k] = run.phg[k];
        total += run.cGlyphs;
    }
    EXPECT_EQ(total, set->cGlyphsSupported);
    EXPECT_EQ(set->flAccel, 0u);
    return glyphs;
}

struct ExpectedRun {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH firstHandle;
};

TEST_F(EngineFontTest, CodePage1252AllCodes) {
    DWORD blocks = plat_GetGlobalBlockCount();
    SetLastError(kPoison);
    FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(set, nullptr) << plat_ErrorName(GetLastError());
    EXPECT_EQ(set->cGlyphsSupported, 256u);
    std::map<int, HGLYPH> glyphs = CheckShape(set);
    // Every code once, as the handle of its own Unicode value.
    std::vector<int> seen(256, 0);
    for (const auto& g : glyphs) {
        ASSERT_LT(g.second, 256u);
        ++seen[g.second];
        EXPECT_EQ(UnicodeOf(1252, (int)g.second), g.first) << "code " << g.second;
    }
    for (int c = 0; c < 256; ++c) EXPECT_EQ(seen[c], 1) << "code " << c;

    // The runs: ASCII, the C1 controls the code page leaves undefined, Latin-1,
    // then the letters and punctuation of bytes 80-9F in Unicode order.
    static const ExpectedRun kRuns[] = {
        {0x0000, 128, 0x00}, {0x0081, 1, 0x81}, {0x008D, 1, 0x8D}, {0x008F, 2, 0x8F}, {0x009D, 1, 0x9D},
        {0x00A0, 96, 0xA0},  {0x0152, 2, 0x8C}, {0x0160, 2, 0x8A}, {0x0178, 1, 0x9F}, {0x017D, 2, 0x8E},
        {0x0192, 1, 0x83},   {0x02C6, 1, 0x88}, {0x02DC, 1, 0x98}, {0x2013, 2, 0x96}, {0x2018, 3, 0x91},
        {0x201C, 3, 0x93},   {0x2020, 3, 0x86}, {0x2026, 1, 0x85}, {0x2030, 1, 0x89}, {0x2039, 2, 0x8B},
        {0x20AC, 1, 0x80},   {0x2122, 1, 0x99},
    };
    ASSERT_EQ(set->cRuns, sizeof kRuns / sizeof kRuns[0]);
    for (size_t r = 0; r < set->cRuns; ++r) {
        EXPECT_EQ(set->awcrun[r].wcLow, kRuns[r].wcLow) << "run " << r;
        EXPECT_EQ(set->awcrun[r].cGlyphs, kRuns[r].cGlyphs) << "run " << r;
        EXPECT_EQ(set->awcrun[r].phg[0], kRuns[r].firstHandle) << "run " << r;
    }
    EXPECT_EQ(set->awcrun[14].phg[2], 0x82u) << "U+201A, the low quote, is byte 82";

    EngFreeMem(set);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "one block, freed by EngFreeMem";
}

// Code page 0 is the ANSI code page of the machine.
TEST_F(EngineFontTest, CodePageZeroIsTheAnsiCodePage) {
    for (UINT acp : {1252u, 932u}) {
        ASSERT_TRUE(plat_SetAnsiCodePage(acp));
        FD_GLYPHSET* ansi = EngComputeGlyphSet(0, 0, 256);
        FD_GLYPHSET* named = EngComputeGlyphSet((INT)acp, 0, 256);
        ASSERT_NE(ansi, nullptr) << acp;
        ASSERT_NE(named, nullptr) << acp;
        EXPECT_EQ(CheckShape(ansi), CheckShape(named)) << "ANSI code page " << acp;
        EngFreeMem(ansi);
        EngFreeMem(named);
    }
}

// A double-byte code page: lead bytes are no character of their own and get
// no glyph; the single-byte characters do (half-width katakana A1-DF in one
// run).
TEST_F(EngineFontTest, DoubleByteCodePageLeavesOutLeadBytes) {
    FD_GLYPHSET* set = EngComputeGlyphSet(932, 0, 256);
    ASSERT_NE(set, nullptr) << plat_ErrorName(GetLastError());
    std::map<int, HGLYPH> glyphs = CheckShape(set);
    std::vector<bool> handled(256, false);
    for (const auto& g : glyphs) handled[g.second] = true;
    for (int c = 0; c < 256; ++c) {
        if (IsDBCSLeadByteEx(932, (BYTE)c)) {
            EXPECT_FALSE(handled[c]) << "lead byte " << c;
        }
        EXPECT_EQ(handled[c], UnicodeOf(932, c) >= 0) << "code " << c;
    }
    ASSERT_TRUE(glyphs.count(0xFF61));
    EXPECT_EQ(glyphs[0xFF61], 0xA1u);
    EXPECT_EQ(glyphs[0xFF9F], 0xDFu);
    EngFreeMem(set);
}

TEST_F(EngineFontTest, PartOfTheCodes) {
    FD_GLYPHSET* set = EngComputeGlyphSet(1252, 'A', 26);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->cRuns, 1u);
    EXPECT_EQ(set->cGlyphsSupported, 26u);
    EXPECT_EQ(set->awcrun[0].wcLow, u'A');
    EXPECT_EQ(set->awcrun[0].cGlyphs, 26);
    for (int k = 0; k < 26; ++k) EXPECT_EQ(set->awcrun[0].phg[k], (HGLYPH)('A' + k));
    CheckShape(set);
    EngFreeMem(set);

    // The last code alone, and a range that has no character at all (UTF-8
    // continuation bytes): a set without runs.
    set = EngComputeGlyphSet(1252, 255, 1);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->cRuns, 1u);
    EXPECT_EQ(set->awcrun[0].wcLow, 0x00FF);
    EXPECT_EQ(set->awcrun[0].phg[0], 255u);
    EngFreeMem(set);
    set = EngComputeGlyphSet(CP_UTF8, 0x80, 0x40);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cRuns, 0u);
    EXPECT_EQ(set->cGlyphsSupported, 0u);
    EXPECT_GE(set->cjThis, sizeof(FD_GLYPHSET));
    EngFreeMem(set);
}

TEST_F(EngineFontTest, RefusedArguments) {
    struct Case {
        const char* what;
        INT codePage, first, count;
    } cases[] = {
        {"no codes", 1252, 0, 0},
        {"a negative count", 1252, 0, -1},
        {"a negative first code", 1252, -1, 10},
        {"codes beyond 255", 1252, 200, 57},
        {"a count that would wrap", 1252, 1, 0x7FFFFFFF},
        {"an unknown code page", 12345, 0, 256},
        {"a negative code page", -1, 0, 256},
        {"the OEM alias, no code page of its own", CP_OEMCP, 0, 256},
    };
    DWORD blocks = plat_GetGlobalBlockCount();
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_EQ(EngComputeGlyphSet(c.codePage, c.first, c.count), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << c.what << ": " << plat_ErrorName(GetLastError());
    }
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
    FD_GLYPHSET* edge = EngComputeGlyphSet(1252, 200, 56);
    ASSERT_NE(edge, nullptr) << "codes 200 to 255 are all there";
    EXPECT_EQ(edge->cGlyphsSupported, 56u);
    EngFreeMem(edge);
}

// Whole characters only, as many as fit: a name field of the driver never
// ends in half a double-byte character, and nothing is written past it.
TEST_F(EngineFontTest, UnicodeToMultiByteCutsBetweenCharacters) {
    struct Case {
        const char* what;
        UINT acp;
        const char16_t* text;
        ULONG cjUnicode; // 0: the whole text
        ULONG cjMax;
        std::string expected;
    } cases[] = {
        {"all of it", 1252, u"DejaVu Sans", 0, 94, "DejaVu Sans"},
        {"cut at the buffer", 1252, u"DejaVu Sans", 0, 6, "DejaVu"},
        {"Latin-1 letters", 1252, u"Caf\u00e9", 0, 94, "Caf\xe9"},
        {"an odd byte count drops the half character", 1252, u"abc", 5, 94, "ab"},
        {"no room", 1252, u"abc", 0, 0, ""},
        {"a double-byte character whole", 932, u"\u3042a", 0, 3, "\x82\xa0" "a"},
        {"a double-byte character left out rather than split", 932, u"a\u3042", 0, 2, "a"},
        {"nothing at all when the first one does not fit", 932, u"\u3042", 0, 1, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat_SetAnsiCodePage(c.acp));
        std::u16string text = c.text;
        ULONG cj = c.cjUnicode ? c.cjUnicode : (ULONG)(text.size() * sizeof(WCHAR));
        char out[100];
        memset(out, '#', sizeof out);
        ULONG written = 0xdeadbeef;
        EngUnicodeToMultiByteN(out, c.cjMax, &written, &text[0], cj);
        EXPECT_EQ(std::string(out, written < sizeof out ? written : 0), c.expected) << c.what;
        EXPECT_EQ(out[c.cjMax], '#') << c.what << ": nothing written past the buffer";
    }
    ULONG written = 0xdeadbeef;
    WCHAR text[] = u"abc";
    EngUnicodeToMultiByteN(nullptr, 10, &written, text, 6);
    EXPECT_EQ(written, 0u) << "no buffer, nothing written";
}

// The root's font folder takes links to the font files of a host folder
// and nothing else; a folder without font files places none.
TEST_F(EngineFontTest, FontFolderTakesTheFontFiles) {
    std::string source = Root() + "/host-fonts";
    ASSERT_EQ(mkdir(source.c_str(), 0777), 0);
    SetLastError(kPoison);
    EXPECT_EQ(plat_InstallFonts(source.c_str()), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << plat_ErrorName(GetLastError());
    for (const char* name : {"a.ttf", "B.TTC", "notes.txt", "c.ttf.bak"}) std::ofstream(source + "/" + name) << "x";
    EXPECT_EQ(plat_InstallFonts(source.c_str()), 2u);
    EXPECT_TRUE(WinFileExists(u"C:\\WINDOWS\\Fonts\\a.ttf"));
    EXPECT_TRUE(WinFileExists(u"C:\\WINDOWS\\Fonts\\B.TTC"));
    EXPECT_FALSE(WinFileExists(u"C:\\WINDOWS\\Fonts\\notes.txt"));
    EXPECT_EQ(ReadWinFile(u"C:\\WINDOWS\\Fonts\\a.ttf"), "x") << "the folder's file is the host's";
}

TEST_F(EngineFontTest, DebianFontsInstall) {
    if (plat_InstallFonts(nullptr) == 0) GTEST_SKIP() << "no Debian font folder on this machine";
    EXPECT_TRUE(WinFileExists(u"C:\\WINDOWS\\Fonts\\" MRL_TEST_FACE_FILE));
}

// No renderer: the engine's text drawing refuses, as its other drawing does.
TEST_F(EngineFontTest, EngineTextOutRefuses) {
    SURFOBJ so = {};
    SetLastError(kPoison);
    EXPECT_FALSE(EngTextOut(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
    SetLastError(kPoison);
    EXPECT_FALSE(EngTextOut(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

} // namespace
