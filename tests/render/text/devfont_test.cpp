// Device fonts: the driver-wide glyph set and its lock, the device fonts a
// PDEV registers from its model's font records (the sample models and a
// fixture model of this file's own), the lookup by font id, and damaged
// records and metrics blocks, which leave the PDEV without device fonts.
#include "ddd_api.h"
#include "devfont.h"
#include "devfont_models.h"
#include "mrltest_printers.h"
#include "qfm_blocks.h"
#include "render_fixture.h"

#include <cstring>
#include <string>

using namespace mrltest;
using devfonttest::kFontModelHead;

namespace {

std::string Name(const DEVFONTINFO& f) { return std::string((const char*)f.pclxlName, 16); }

struct Expected {
    const char* face;
    const char* pclxlName;
    WORD symbolSet;
    DWORD fontId;
    BYTE pitchAndFamily;
    BYTE charSet;
    WORD weight;
    INT italic;
};

void ExpectFonts(const PDEV* pdev, const std::vector<Expected>& expected) {
    ASSERT_EQ(pdev->devFonts.count, expected.size());
    ASSERT_NE(pdev->devFonts.fonts, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        const DEVFONTINFO& f = pdev->devFonts.fonts[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("font record " + std::to_string(i + 1));
        EXPECT_EQ(Utf8(f.faceName), e.face);
        EXPECT_EQ(Name(f), e.pclxlName);
        EXPECT_EQ(f.pclxlName[16], 0) << "NUL-terminated";
        EXPECT_EQ(f.pclxlName[17], 0);
        EXPECT_EQ(f.symbolSet, e.symbolSet);
        EXPECT_EQ(f.fontId, e.fontId);
        EXPECT_EQ(f.pitchAndFamily, e.pitchAndFamily);
        EXPECT_EQ(f.charSet, e.charSet);
        EXPECT_EQ(f.weight, e.weight);
        EXPECT_EQ(f.italic, e.italic);
    }
}

void ExpectNoFonts(const PDEV* pdev, const std::string& what) {
    EXPECT_EQ(pdev->devFonts.count, 0u) << what;
    EXPECT_EQ(pdev->devFonts.fonts, nullptr) << what;
}

// DEVFONT.DDD: five font records whose typed values show how the PCL XL
// name and symbol set pass from record to record: a short name (padded), a
// record without values (keeps both), a long name (cut) with a number whose
// low 16 bits are 0, a first value that is no string, and a single value
// (keeps both). Face names: one longer than 32 characters, one beyond ASCII.
constexpr const char* kFontModelFonts = R"(
font 1 "One"
  metrics qfm
    weight 700
    italic 1
    charset 2
    pitch-family 0x31
    face "An Exceptionally Long Face Name Beyond Limit"
    device "One"
    font-id "00aB"
  end
  typed string "Short"
  typed word 277

font 2 "Two"
  metrics qfm
    face "Caf\xe9"
    device "Two"
    font-id "2"
  end

font 3 "Three"
  metrics qfm
    face "Three"
    device "Three"
    font-id "1Fz"
  end
  typed string "Exactly16+Chars!Cut"
  typed long 65536

font 4 "Four"
  metrics qfm
    face "Four"
    device "Four"
    font-id "0004"
  end
  typed word 5
  typed word 19

font 5 "Five"
  metrics qfm
    face "Five"
    device "Five"
    font-id "5"
  end
  typed string "Solo"
)";

class DevFontTest : public devfonttest::FontModelTest {};

// ---------------------------------------------------------------- the driver-wide glyph set

TEST_F(DevFontTest, DriverGlyphSetAndItsLock) {
    DWORD blocks = plat_GetGlobalBlockCount();
    ASSERT_TRUE(EnableDriverDeviceFonts());
    EXPECT_NE(hGlyphSetSemaphore, nullptr);
    ASSERT_NE(gpGlyphSet, nullptr);
    EXPECT_EQ(gpGlyphSet->cGlyphsSupported, 256u) << "every code of code page 1252";
    EXPECT_EQ(gpGlyphSet->awcrun[0].wcLow, 0) << "codes from 0";
    DisableDriverDeviceFonts();
    EXPECT_EQ(gpGlyphSet, nullptr);
    EXPECT_EQ(hGlyphSetSemaphore, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the glyph set is freed";

    DisableDriverDeviceFonts(); // again, and without an enable: nothing to free
    EXPECT_EQ(gpGlyphSet, nullptr);

    // No glyph set: the driver cannot enable; the lock goes at disable.
    plat_InjectFailure("EngComputeGlyphSet", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(EnableDriverDeviceFonts());
    EXPECT_EQ(gpGlyphSet, nullptr);
    EXPECT_NE(hGlyphSetSemaphore, nullptr);
    DisableDriverDeviceFonts();
    EXPECT_EQ(hGlyphSetSemaphore, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
}

// A second enable before the disable: the lock a query may hold and the
// glyph set it may have handed out stay the ones made first, and one
// disable frees them.
TEST_F(DevFontTest, EnabledAgainKeepsTheLockAndTheGlyphSet) {
    DWORD blocks = plat_GetGlobalBlockCount();
    ASSERT_TRUE(EnableDriverDeviceFonts());
    HSEMAPHORE lock = hGlyphSetSemaphore;
    FD_GLYPHSET* set = gpGlyphSet;
    EngAcquireSemaphore(lock);
    EXPECT_TRUE(EnableDriverDeviceFonts());
    EXPECT_EQ(hGlyphSetSemaphore, lock);
    EXPECT_EQ(gpGlyphSet, set);
    EngReleaseSemaphore(lock);
    DisableDriverDeviceFonts();
    EXPECT_EQ(gpGlyphSet, nullptr);
    EXPECT_EQ(hGlyphSetSemaphore, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);

    // A lock left by an enable whose glyph set failed serves the next enable.
    plat_InjectFailure("EngComputeGlyphSet", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(EnableDriverDeviceFonts());
    lock = hGlyphSetSemaphore;
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(EnableDriverDeviceFonts());
    EXPECT_EQ(hGlyphSetSemaphore, lock);
    DisableDriverDeviceFonts();
}

// ---------------------------------------------------------------- the sample models

TEST_F(DevFontTest, SampleModelsRegisterEveryFontRecord) {
    PDEV* color = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(GetQFMnum(color), 4);
    ASSERT_TRUE(EnablePDEVDeviceFonts(color));
    ExpectFonts(color, {
                           {"MRL Sans", "MRLSans         ", 629, 0x0001, 0x22, 0, 400, 0},
                           {"MRL Serif", "MRLSerif        ", 629, 0x0002, 0x12, 0, 400, 0},
                           {"MRL Mono", "MRLMono         ", 629, 0x0003, 0x30, 0, 400, 0},
                           {"MRL Gothic", "MRLGothic-W3    ", 1, 0x0011, 0x30, 128, 400, 0},
                       });

    PDEV* mono = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(mono, nullptr);
    ASSERT_TRUE(EnablePDEVDeviceFonts(mono));
    ExpectFonts(mono, {
                          {"MRL Sans", "MRLSans         ", 629, 0x0001, 0x22, 0, 400, 0},
                          {"MRL Mono", "MRLMono         ", 629, 0x0003, 0x30, 0, 400, 0},
                          {"MRL Gothic", "MRLGothic-W3    ", 1, 0x0011, 0x30, 128, 400, 0},
                      });
}

// The default device font (DDM 384) holds font ids: the colour model's
// "MRL Gothic" is 17, its font id string "0011" read as hexadecimal.
TEST_F(DevFontTest, FontIdToFontIndex) {
    PDEV* color = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(FontID2FontIndex(color, 1), -1) << "no device fonts registered yet";
    ASSERT_TRUE(EnablePDEVDeviceFonts(color));
    PDEV* mono = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(mono, nullptr);
    ASSERT_TRUE(EnablePDEVDeviceFonts(mono));

    struct Case {
        PDEV* pdev;
        DWORD fontId;
        int index;
    } cases[] = {
        {color, 1, 0},  {color, 2, 1},  {color, 3, 2},  {color, 17, 3}, {color, 0x0010, -1},
        {color, 11, -1}, {color, 0, -1}, {mono, 1, 0},   {mono, 3, 1},   {mono, 17, 2},  {mono, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontID2FontIndex(c.pdev, c.fontId), c.index)
            << (c.pdev == color ? "colour" : "mono") << " model, font id " << c.fontId;
    EXPECT_EQ(FontID2FontIndex(nullptr, 1), -1);

    // The records are read again for the lookup: one that cannot be read
    // is no match, so no other font is taken for the one asked for.
    ASSERT_EQ(ddd_CloseFile(color->mainDdd, color->companionDdd), DDD_OK);
    EXPECT_EQ(FontID2FontIndex(color, 1), -1) << "the first record unreadable";
    EXPECT_EQ(FontID2FontIndex(color, 0x99), -1);
}

// Lengths rounded up, exact for every pair of 32-bit values: a square
// overflows a LONG from 46,341 on, and the sum of two reaches 2^63 at the
// extremes.
TEST(DevFontHipotTest, LengthsRoundedUp) {
    struct Case {
        LONG a, b;
        ULONG length;
    } cases[] = {
        {0, 0, 0},
        {0, -7, 7},
        {-9, 0, 9},
        {3, 4, 5},
        {-3, 4, 5},
        {1, 1, 2},                     // sqrt(2) rounded up
        {4096, 0, 4096},
        {2896, 2896, 4096},            // 4095.5... rounded up
        {46341, 46341, 65537},         // the sum passes 32 bits
        {65536, 65536, 92682},         // 92681.9...
        {2147483647, 1, 2147483648u},  // just above the larger side
        {(LONG)0x80000000, 0, 2147483648u},
        {0, (LONG)0x80000000, 2147483648u},
        {(LONG)0x80000000, (LONG)0x80000000, 3037000500u}, // 2^63 under the root
        {2147483647, 2147483647, 3037000499u},
    };
    for (const Case& c : cases) EXPECT_EQ(iHipot(c.a, c.b), c.length) << c.a << ", " << c.b;
}

// ---------------------------------------------------------------- names and symbol sets

TEST_F(DevFontTest, NamesAndSymbolSetsPassFromRecordToRecord) {
    ASSERT_TRUE(CompileModel(u"DEVFONT.DDD", std::string(kFontModelHead) + kFontModelFonts));
    PDEV* pdev = MakePdev(u"DEVFONT.DDD");
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(EnablePDEVDeviceFonts(pdev));
    ExpectFonts(pdev, {
                          {"An Exceptionally Long Face Name ", "Short           ", 277, 0xAB, 0x31, 2, 700, 1},
                          {"Caf\xc3\xa9", "Short           ", 277, 0x2, 0, 0, 400, 0},
                          {"Three", "Exactly16+Chars!", 590, 0x1F, 0, 0, 400, 0},
                          {"Four", "Exactly16+Chars!", 19, 0x4, 0, 0, 400, 0},
                          {"Five", "Exactly16+Chars!", 19, 0x5, 0, 0, 400, 0},
                      });
    struct Case {
        DWORD fontId;
        int index;
    } cases[] = {{0xAB, 0}, {2, 1}, {0x1F, 2}, {4, 3}, {5, 4}, {0x1F7, -1}};
    for (const Case& c : cases) EXPECT_EQ(FontID2FontIndex(pdev, c.fontId), c.index) << "font id " << c.fontId;
}

// A model without font records has no device fonts.
TEST_F(DevFontTest, ModelWithoutFonts) {
    ASSERT_TRUE(CompileModel(u"NOFONT.DDD", kFontModelHead));
    PDEV* pdev = MakePdev(u"NOFONT.DDD");
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(GetQFMnum(pdev), 0);
    EXPECT_FALSE(EnablePDEVDeviceFonts(pdev));
    ExpectNoFonts(pdev, "no font records");
    EXPECT_EQ(FontID2FontIndex(pdev, 1), -1);
}

TEST(DevFontHexTest, HexStringsAsNumbers) {
    struct Case {
        const char* text;
        DWORD value;
    } cases[] = {
        {"0001", 1},        {"0011", 0x11},          {"00aB", 0xAB},        {"FFFFFFFF", 0xFFFFFFFF},
        {"1Fz", 0x1F},      {"", 0},                 {"z1", 0},             {" 1", 0},
        {"123456789", 0x23456789}, {"0x10", 0},      {"7f\x01" "1", 0x7F},
    };
    for (const Case& c : cases) EXPECT_EQ(HEXStr2DWORD(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(HEXStr2DWORD(nullptr), 0u);
}

// ---------------------------------------------------------------- damage

// A good first record and a damaged second one: the registration fails as a
// whole and the PDEV keeps no device font.
TEST_F(DevFontTest, DamagedRecordsLeaveNoDeviceFonts) {
    using qfmtest::Block;
    using qfmtest::MakeBlock;
    struct Case {
        const char16_t* file;
        const char* what;
        std::string font2;
    };
    std::vector<Case> cases;
    auto Metrics = [](const Block& b) { return "  metrics " + qfmtest::Hex(b.bytes) + "\n"; };
    {
        Block b = MakeBlock("Bad", "2");
        b.bytes.resize(qfmtest::kFixedSize - 1);
        cases.push_back({u"DFSHORT.DDD", "block shorter than its fixed header", Metrics(b)});
    }
    {
        Block b = MakeBlock("Bad", "2");
        b.Put32(qfmtest::kFaceNameField, 0x10000);
        cases.push_back({u"DFFACE.DDD", "face name offset past the end", Metrics(b)});
    }
    {
        Block b = MakeBlock("Bad", "2");
        b.Put32(qfmtest::kFontIdField, 0xFFFFFFFF);
        cases.push_back({u"DFFONTID.DDD", "font id offset past the end", Metrics(b)});
    }
    {
        Block b = MakeBlock("Bad", "2");
        b.bytes.pop_back();
        cases.push_back({u"DFNONUL.DDD", "font id without its NUL", Metrics(b)});
    }
    cases.push_back({u"DFNOQFM.DDD", "no metrics block", ""});
    cases.push_back({u"DFCUT.DDD", "a record cut short",
                     "  metrics " + qfmtest::Hex(MakeBlock("Cut", "2").bytes) + "\n  damage cut 12\n"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source = std::string(kFontModelHead) +
                             "font 1 \"Good\"\n  metrics " + qfmtest::Hex(MakeBlock("Good", "1").bytes) +
                             "\n  typed string \"GOOD\"\n  typed word 1\n" + "font 2 \"Bad\"\n" + c.font2 +
                             "  typed string \"BAD\"\n  typed word 2\n" +
                             "font 3 \"After\"\n  metrics " + qfmtest::Hex(MakeBlock("After", "3").bytes) + "\n";
        ASSERT_TRUE(CompileModel(c.file, source));
        PDEV* pdev = MakePdev(c.file);
        ASSERT_NE(pdev, nullptr);
        DWORD blocks = plat_GetGlobalBlockCount();
        EXPECT_FALSE(EnablePDEVDeviceFonts(pdev));
        ExpectNoFonts(pdev, c.what);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "no metrics copy or record left behind";
    }
}

// Every allocation of the registration failing in turn, on the private heap
// and in global memory (the records and the metrics copies): each failure
// leaves no device font and no global block; once none is due, all four
// fonts are there.
TEST_F(DevFontTest, AllocationFailuresLeaveNoDeviceFonts) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    for (const char* function : {"HeapAlloc", "GlobalAlloc"}) {
        bool succeeded = false;
        int failures = 0;
        for (LONG skip = 0; skip < 5000 && !succeeded; ++skip) {
            DWORD blocks = plat_GetGlobalBlockCount();
            plat_InjectFailureAfter(function, skip, ERROR_NOT_ENOUGH_MEMORY, 1);
            succeeded = EnablePDEVDeviceFonts(pdev) != FALSE;
            plat_ClearFaults();
            EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << function << " failing after " << skip;
            if (succeeded) {
                EXPECT_EQ(pdev->devFonts.count, 4u) << function << " failing after " << skip;
            } else {
                ++failures;
                ExpectNoFonts(pdev, std::string(function) + " failing after " + std::to_string(skip));
            }
        }
        EXPECT_TRUE(succeeded) << function;
        EXPECT_GE(failures, 5) << function << ": the font array and four face names at least";
    }
}

} // namespace
