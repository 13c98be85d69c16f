// Font substitution: the alias set, the per-font scores, the choice through
// the substitution table and the automatic choice as tables of faces and
// device fonts, the table read from the printer into the job's slot, many
// device fonts, and the sample models' fonts.
#include "fontsubst.h"

#include "devfont.h"
#include "jobctrl.h"
#include "mrltest_printers.h"
#include "render_fixture.h"
#include "ttsb.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using mrltest::Utf8;

// A device font of a case: what the scores read of it.
struct Font {
    const char16_t* name; // NULL: a font without a face name
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0x21; // variable pitch (bit 0), Swiss
    WORD weight = 400;
    INT italic = 0;
};

// The face of a case: what the scores read of its metrics.
struct Face {
    const char16_t* name;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0x22; // VARIABLE_PITCH | FF_SWISS
    USHORT weight = 400;
    USHORT fsSelection = 0;
};

// The records of a case's fonts, their names kept alive with them.
struct Fonts {
    explicit Fonts(const std::vector<Font>& fonts) {
        names.reserve(fonts.size());
        for (const Font& f : fonts) {
            names.push_back(f.name ? f.name : u"");
            DEVFONTINFO info = {};
            info.faceName = f.name ? const_cast<LPWSTR>(names.back().c_str()) : nullptr;
            info.charSet = f.charSet;
            info.pitchAndFamily = f.pitchAndFamily;
            info.weight = f.weight;
            info.italic = f.italic;
            records.push_back(info);
        }
    }
    std::vector<std::u16string> names;
    std::vector<DEVFONTINFO> records;
};

IFIMETRICS Metrics(const Face& face) {
    IFIMETRICS ifi = {};
    ifi.cjThis = sizeof ifi;
    ifi.jWinCharSet = face.charSet;
    ifi.jWinPitchAndFamily = face.pitchAndFamily;
    ifi.usWinWeight = face.weight;
    ifi.fsSelection = face.fsSelection;
    return ifi;
}

// A table of these pairs in a global block.
FontSubTable* Table(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    std::u16string units;
    for (const auto& p : pairs) units += p.first + u'\0' + p.second + u'\0';
    units += u'\0';
    size_t bytes = units.size() * sizeof(WCHAR);
    void* block = GlobalAlloc(GPTR, bytes);
    memcpy(block, units.data(), bytes);
    return static_cast<FontSubTable*>(block);
}

// Stand-ins for the job's printer and engine device: a slot that holds a
// table never asks the printer.
const HANDLE kPrinter = reinterpret_cast<HANDLE>(0x1000);
const HDEV kDevice = reinterpret_cast<HDEV>(0x2000);

class FontSubstTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(common_set_Fontset(ALIAS_SET_PCL), 1); }
};

// ---------------------------------------------------------------- the alias set and the per-font scores

TEST_F(FontSubstTest, TheAliasSetAndItsNames) {
    EXPECT_EQ(common_set_Fontset(1), 0);
    EXPECT_EQ(common_set_Fontset(3), 0);
    int groups = -1;
    ASSERT_EQ(aliasTableFuncs(ALIAS_REQ_GROUPS, &groups, 0, 0, nullptr), 1);
    EXPECT_EQ(groups, 3) << "another set leaves the current one";

    const std::vector<std::vector<std::string>> expected = {
        {"Arial", "CS Triumvirate", "Helv", "Helvetica", "Swiss"},
        {"Courier New", "CS Courier", "Courier"},
        {"Times New Roman", "CS Times Roman", "Tms Rmn", "Times Roman", "TimesRoman", "Times", "TmsRmn", "Varitimes",
         "Dutch", "TimesNewRomanPS"},
    };
    for (int g = 0; g < 3; ++g) {
        std::vector<std::string> names;
        for (int i = 0;; ++i) {
            LPWSTR copy = reinterpret_cast<LPWSTR>(mrltest::kPoison);
            ASSERT_EQ(aliasTableFuncs(ALIAS_REQ_NAME, nullptr, g, i, &copy), 1) << g << " " << i;
            if (!copy) break;
            names.push_back(Utf8(copy));
            EXPECT_EQ(GlobalFree(copy), nullptr) << "a global block of the caller's";
        }
        EXPECT_EQ(names, expected[g]) << "group " << g;
    }
    LPWSTR copy = nullptr;
    EXPECT_EQ(aliasTableFuncs(ALIAS_REQ_NAME, nullptr, 3, 0, &copy), 0) << "beyond the set";
    EXPECT_EQ(aliasTableFuncs(ALIAS_REQ_NAME, nullptr, -1, 0, &copy), 0);
    EXPECT_EQ(aliasTableFuncs(ALIAS_REQ_NAME, nullptr, 0, -1, &copy), 0);
    EXPECT_EQ(aliasTableFuncs(3, &groups, 0, 0, &copy), 0);
}

TEST_F(FontSubstTest, NamesMatchTheBeginningOfEachOtherIgnoringCase) {
    struct Case {
        const char16_t *a, *b;
        int expected;
    } cases[] = {
        {u"Arial", u"Arial Black", 0}, {u"ARIAL BLACK", u"arial", 0}, {u"Arial", u"Arian", 1},
        {u"Helv", u"Helvetica", 0},    {u"", u"Arial", 0},            {nullptr, u"Arial", -1},
        {u"Arial", nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareLimitStringL(c.a, c.b), c.expected)
            << (c.a ? Utf8(c.a) : "(null)") << " / " << (c.b ? Utf8(c.b) : "(null)");
}

TEST_F(FontSubstTest, PerFontScores) {
    // Character sets below 3 are near each other; from 3 only the same set.
    EXPECT_EQ(scoreNearCharset(0, 2), 16);
    EXPECT_EQ(scoreNearCharset(128, 128), 16);
    EXPECT_EQ(scoreNearCharset(128, 0), 0);
    EXPECT_EQ(scoreNearCharset(3, 4), 0);
    EXPECT_EQ(scoreCharset(0, 2), 0);
    EXPECT_EQ(scoreCharset(128, 128), 16);

    struct NameCase {
        const char16_t *device, *face;
        int group;
        int expected;
    } names[] = {
        {u"Arial", u"Arial", 0, 2},                   // of the group, so not 4
        {u"Helvetica", u"Arial Black", 0, 2},
        {u"Courier", u"Arial Black", 0, 1},
        {u"Book Antiqua", u"book antiqua", -1, 4},    // no group, equal ignoring case
        {u"Helvetica", u"Book Antiqua", -1, 1},
        {u"@MRL Gothic", u"MRL Gothic", -1, 0},       // vertical against horizontal
        {u"MRL Gothic", u"@MRL Gothic", -1, 0},
        {u"@MRL Gothic", u"@mrl gothic", -1, 4},
        {u"", u"Arial", 0, 0},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(scoreNames(c.device, c.face, c.group), c.expected) << Utf8(c.device) << " / " << Utf8(c.face);

    struct PitchCase {
        const char16_t* face;
        BYTE device, facePf;
        int expected;
    } pitches[] = {
        {u"Verdana", 0x21, 0x22, 24},        // both variable, both Swiss
        {u"Verdana", 0x20, 0x22, 8},         // the device bit 0 clear: fixed
        {u"Lucida Console", 0x30, 0x31, 24}, // both fixed, both Modern
        {u"Arial Black", 0x30, 0x21, 20},    // fixed against fixed, Swiss face of the Arial list on Modern
        {u"ARIAL", 0x30, 0x22, 4},           // the lists compare ignoring case
        {u"Garamond", 0x11, 0x22, 20},       // Swiss face of the Roman list on Roman
        {u"Garamond", 0x11, 0x12, 24},       // a Roman face: no list applies
        {u"Century Schoolbook", 0x11, 0x22, 16}, // the lists hold whole names
    };
    for (const PitchCase& c : pitches)
        EXPECT_EQ(scorePAndF(c.face, c.device, c.facePf), c.expected) << Utf8(c.face) << " on " << (int)c.device;

    struct WeightCase {
        WORD device, face;
        BOOL deviceItalic, wanted;
        int expected;
    } weights[] = {
        {400, 700, FALSE, FALSE, 94}, {700, 700, FALSE, FALSE, 97}, // the heavier device font wins
        {400, 400, TRUE, TRUE, 97},   {400, 400, FALSE, TRUE, 85},  {400, 400, TRUE, FALSE, 40},
        {700, 400, FALSE, FALSE, 64}, // lighter face: no 30, less 3
        {65535, 0, TRUE, FALSE, 0},   // far outside 0..1000: 0, not a wrapped byte
    };
    for (const WeightCase& c : weights)
        EXPECT_EQ(scoreIAndB(c.device, c.face, c.deviceItalic, c.wanted), c.expected)
            << c.device << "/" << c.face << " italic " << c.deviceItalic << "/" << c.wanted;
}

// ---------------------------------------------------------------- choices

enum Way { BY_TABLE, AUTOMATIC };

struct ChoiceCase {
    const char* what;
    Way way;
    Face face;
    std::vector<Font> fonts;
    std::vector<std::pair<std::u16string, std::u16string>> table;
    int result;
    ULONG index; // when chosen
    FLONG flFontType = 0;
};

void ExpectChoice(const ChoiceCase& c) {
    Fonts fonts(c.fonts);
    IFIMETRICS ifi = Metrics(c.face);
    FontSubTable* table = Table(c.table);
    ULONG index = 0xFFFF;
    auto select = c.way == BY_TABLE ? common_selectSubstFontByIfi : common_selectDevFontByIfi;
    int result = select(&table, &ifi, c.flFontType, c.face.name, kPrinter, kDevice, (ULONG)fonts.records.size(),
                        fonts.records.data(), &index);
    EXPECT_EQ(common_SubstResultName(result), std::string(common_SubstResultName(c.result))) << c.what;
    if (c.result == SUBST_CHOSEN)
        EXPECT_EQ(index, c.index) << c.what;
    else
        EXPECT_EQ(index, 0xFFFFu) << c.what << ": the index is left alone";
    ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(FontSubstTest, TheSubstitutionTableChooses) {
    const std::vector<Font> sansSerif = {{u"Helvetica"}, {u"MRL Serif", 0, 0x11}};
    const ChoiceCase cases[] = {
        {"the table's font, though an alias would win", BY_TABLE, {u"Arial"}, sansSerif, {{u"Arial", u"MRL Serif"}},
         SUBST_CHOSEN, 1},
        {"the automatic choice takes the table's first", AUTOMATIC, {u"Arial"}, sansSerif, {{u"Arial", u"MRL Serif"}},
         SUBST_CHOSEN, 1},
        {"a face that differs in case has no pair", BY_TABLE, {u"arial"}, sansSerif, {{u"Arial", u"MRL Serif"}},
         SUBST_NONE, 0},
        {"a face not in the table", BY_TABLE, {u"Verdana"}, sansSerif, {{u"Arial", u"MRL Serif"}}, SUBST_NONE, 0},
        {"the table names no font of the model", BY_TABLE, {u"Arial"}, sansSerif, {{u"Arial", u"MRL Sans"}},
         SUBST_NONE, 0},
        {"the device name compares exactly", BY_TABLE, {u"Arial"}, sansSerif, {{u"Arial", u"helvetica"}}, SUBST_NONE,
         0},
        {"of two fonts of the table's name the weight decides", BY_TABLE, {u"Arial", 0, 0x22, 700},
         {{u"MRL Sans"}, {u"MRL Sans", 0, 0x21, 700}}, {{u"Arial", u"MRL Sans"}}, SUBST_CHOSEN, 1},
        {"simulated italics count as italic wanted", BY_TABLE, {u"Arial"},
         {{u"MRL Sans"}, {u"MRL Sans", 0, 0x21, 400, 1}}, {{u"Arial", u"MRL Sans"}}, SUBST_CHOSEN, 1, FO_SIM_ITALIC},
        // A font of the table whose character set is not near the face's is
        // no substitute: the automatic choice then runs.
        {"the table's font of a far character set", BY_TABLE, {u"Mincho", 128},
         {{u"Helvetica"}, {u"MRL Gothic", 128, 0x30}}, {{u"Mincho", u"Helvetica"}}, SUBST_NONE, 0},
        {"then the automatic choice", AUTOMATIC, {u"Mincho", 128}, {{u"Helvetica"}, {u"MRL Gothic", 128, 0x30}},
         {{u"Mincho", u"Helvetica"}}, SUBST_CHOSEN, 1},
        {"an empty face", BY_TABLE, {u""}, sansSerif, {{u"Arial", u"MRL Serif"}}, SUBST_NONE, 0},
    };
    for (const ChoiceCase& c : cases) ExpectChoice(c);
}

TEST_F(FontSubstTest, TheAutomaticChoiceScoresEveryFont) {
    const std::vector<Font> helvCourier = {{u"Courier", 0, 0x30}, {u"Helvetica", 0, 0x21}};
    const ChoiceCase cases[] = {
        // "Arial Black" is of group 0 by its beginning; Helvetica's name
        // scores 2, so pitch and family are not scored.
        {"an alias by prefix", AUTOMATIC, {u"Arial Black", 0, 0x22, 900}, helvCourier, {}, SUBST_CHOSEN, 1},
        {"an alias found: pitch and family are not scored", AUTOMATIC, {u"Arial", 0, 0x22},
         {{u"Helvetica", 0, 0x30}, {u"Helvetica", 0, 0x21}}, {}, SUBST_CHOSEN, 0},
        {"an alias of the fixed group", AUTOMATIC, {u"Courier New", 0, 0x31}, helvCourier, {}, SUBST_CHOSEN, 0},
        {"an equal name outside the groups", AUTOMATIC, {u"Book Antiqua", 0, 0x12},
         {{u"Helvetica"}, {u"Book Antiqua", 0, 0x11}}, {}, SUBST_CHOSEN, 1},
        {"equal scores: the lower index", AUTOMATIC, {u"Arial"}, {{u"Helvetica"}, {u"Helvetica"}}, {}, SUBST_CHOSEN,
         0},
        {"the weight among equal names", AUTOMATIC, {u"Arial", 0, 0x22, 700},
         {{u"Helvetica"}, {u"Helvetica", 0, 0x21, 700}}, {}, SUBST_CHOSEN, 1},
        {"an italic face", AUTOMATIC, {u"Arial", 0, 0x22, 400, FM_SEL_ITALIC},
         {{u"Helvetica"}, {u"Helvetica", 0, 0x21, 400, 1}}, {}, SUBST_CHOSEN, 1},
        {"the character set before the name", AUTOMATIC, {u"Gothic", 128, 0x31},
         {{u"Helvetica"}, {u"MRL Gothic", 128, 0x30}}, {}, SUBST_CHOSEN, 1},
        {"no name matches: pitch and family", AUTOMATIC, {u"Verdana", 0, 0x22},
         {{u"MRL Mono", 0, 0x30}, {u"MRL Sans", 0, 0x21}}, {}, SUBST_CHOSEN, 1},
        {"a vertical face takes a vertical font", AUTOMATIC, {u"@Gothic", 128, 0x31},
         {{u"Gothic", 128, 0x30}, {u"@Gothic", 128, 0x30}}, {}, SUBST_CHOSEN, 1},
        {"no face name: pitch and family", AUTOMATIC, {u"", 0, 0x31},
         {{u"MRL Sans", 0, 0x21}, {u"MRL Mono", 0, 0x30}}, {}, SUBST_CHOSEN, 1},
        {"a device font without a face name", AUTOMATIC, {u"Arial"}, {{u"Helvetica"}, {nullptr}}, {}, SUBST_FAILED,
         0},
        {"no device fonts", AUTOMATIC, {u"Arial"}, {}, {}, SUBST_FAILED, 0},
        {"no device fonts for the table", BY_TABLE, {u"Arial"}, {}, {}, SUBST_NONE, 0},
    };
    for (const ChoiceCase& c : cases) ExpectChoice(c);
}

TEST_F(FontSubstTest, ArgumentsAndMissingMetrics) {
    Fonts fonts({{u"Helvetica"}});
    FontSubTable* table = Table({{u"Arial", u"Helvetica"}});
    IFIMETRICS ifi = Metrics({u"Arial"});
    ULONG index = 0xFFFF;
    for (auto select : {common_selectSubstFontByIfi, common_selectDevFontByIfi}) {
        EXPECT_EQ(select(nullptr, &ifi, 0, u"Arial", kPrinter, kDevice, 1, fonts.records.data(), &index), SUBST_FAILED);
        EXPECT_EQ(select(&table, &ifi, 0, nullptr, kPrinter, kDevice, 1, fonts.records.data(), &index), SUBST_FAILED);
        EXPECT_EQ(select(&table, &ifi, 0, u"Arial", nullptr, kDevice, 1, fonts.records.data(), &index), SUBST_FAILED);
        EXPECT_EQ(select(&table, &ifi, 0, u"Arial", kPrinter, nullptr, 1, fonts.records.data(), &index), SUBST_FAILED);
        EXPECT_EQ(select(&table, &ifi, 0, u"Arial", kPrinter, kDevice, 1, fonts.records.data(), nullptr), SUBST_FAILED);
        // Metrics are needed once the face has a pair, and always for the
        // automatic choice.
        EXPECT_EQ(select(&table, nullptr, 0, u"Arial", kPrinter, kDevice, 1, fonts.records.data(), &index),
                  SUBST_NO_IFIMETRICS);
    }
    EXPECT_EQ(common_selectSubstFontByIfi(&table, nullptr, 0, u"Verdana", kPrinter, kDevice, 1, fonts.records.data(),
                                          &index),
              SUBST_NONE);
    EXPECT_EQ(common_selectDevFontByIfi(&table, nullptr, 0, u"Verdana", kPrinter, kDevice, 1, fonts.records.data(),
                                        &index),
              SUBST_NO_IFIMETRICS);
    EXPECT_EQ(common_selectSubstFontByIfi(&table, &ifi, 0, u"Arial", kPrinter, kDevice, 1, nullptr, &index),
              SUBST_NONE);
    EXPECT_EQ(common_selectDevFontByIfi(&table, &ifi, 0, u"Arial", kPrinter, kDevice, 1, nullptr, &index),
              SUBST_FAILED);
    EXPECT_EQ(index, 0xFFFFu);
    ttsb_FreeTrueTypeSubstTable(table);
}

// The font object's part: its metrics from the engine, which knows none
// for an object it did not make.
TEST_F(FontSubstTest, TheFontObjectsMetrics) {
    Fonts fonts({{u"Helvetica"}});
    FontSubTable* table = Table({{u"Arial", u"Helvetica"}});
    FONTOBJ unknown = {};
    unknown.flFontType = TRUETYPE_FONTTYPE;
    ULONG index = 0xFFFF;
    struct Case {
        const char* what;
        FONTOBJ* pfo;
        const char16_t* face;
        int bySubst, byDev;
    } cases[] = {
        {"no font object", nullptr, u"Arial", SUBST_FAILED, SUBST_FAILED},
        {"a pair, no metrics", &unknown, u"Arial", SUBST_NO_IFIMETRICS, SUBST_NO_IFIMETRICS},
        {"no pair: the table needs no metrics", &unknown, u"Verdana", SUBST_NONE, SUBST_NO_IFIMETRICS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(common_selectSubstFont(&table, c.pfo, c.face, kPrinter, kDevice, 1, fonts.records.data(), &index),
                  c.bySubst)
            << c.what;
        EXPECT_EQ(common_selectDevFont(&table, c.pfo, c.face, kPrinter, kDevice, 1, fonts.records.data(), &index),
                  c.byDev)
            << c.what;
    }
    EXPECT_EQ(index, 0xFFFFu);
    ttsb_FreeTrueTypeSubstTable(table);
}

// Up to 80 fonts are scored on the stack, more in a block of their own.
TEST_F(FontSubstTest, ManyDeviceFonts) {
    std::vector<Font> many(120, Font{u"MRL Mono", 0, 0x30});
    many[95] = {u"Helvetica"};
    Fonts fonts(many);
    FontSubTable* table = Table({});
    IFIMETRICS ifi = Metrics({u"Arial"});
    ULONG index = 0xFFFF;
    EXPECT_EQ(common_selectDevFontByIfi(&table, &ifi, 0, u"Arial", kPrinter, kDevice, 120, fonts.records.data(), &index),
              SUBST_CHOSEN);
    EXPECT_EQ(index, 95u);
    DWORD blocks = plat_GetGlobalBlockCount();
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    index = 0xFFFF;
    EXPECT_EQ(common_selectDevFontByIfi(&table, &ifi, 0, u"Arial", kPrinter, kDevice, 120, fonts.records.data(), &index),
              SUBST_NO_MEMORY);
    EXPECT_EQ(index, 0xFFFFu);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
    ttsb_FreeTrueTypeSubstTable(table);
}

// ---------------------------------------------------------------- the printer's table and the sample models

class FontSubstPrinterTest : public rendertest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        ASSERT_EQ(common_set_Fontset(ALIAS_SET_PCL), 1);
    }
};

// An empty slot takes the printer's current table for the rest of the job;
// a printer without any table fails the call.
TEST_F(FontSubstPrinterTest, AnEmptySlotReadsThePrintersTable) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(EnablePDEVDeviceFonts(pdev));
    FontSubTable* stored = Table({{u"Verdana", u"MRL Serif"}});
    ASSERT_EQ(ttsb_SetTrueTypeSubstTable(printer(), 0, stored), 1);
    ttsb_FreeTrueTypeSubstTable(stored);

    FontSubTable* slot = nullptr;
    IFIMETRICS ifi = Metrics({u"Verdana"});
    ULONG index = 0xFFFF;
    EXPECT_EQ(common_selectSubstFontByIfi(&slot, &ifi, 0, u"Verdana", printer(), kDevice, pdev->devFonts.count,
                                          pdev->devFonts.fonts, &index),
              SUBST_CHOSEN);
    EXPECT_EQ(index, 1u) << "MRL Serif";
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(ttsb_FindTrueTypeSubstTable(slot, u"Verdana"), nullptr) << "the table stays in the slot";
    ttsb_FreeTrueTypeSubstTable(slot);

    mrltest::TestPrinter bare;
    bare.name = u"MRL without description";
    HANDLE none = mrltest::InstallTestPrinter(bare);
    ASSERT_NE(none, nullptr);
    slot = nullptr;
    EXPECT_EQ(common_selectSubstFontByIfi(&slot, &ifi, 0, u"Verdana", none, kDevice, pdev->devFonts.count,
                                          pdev->devFonts.fonts, &index),
              SUBST_FAILED);
    EXPECT_EQ(slot, nullptr);
    ClosePrinter(none);
}

// Every job enable selects the alias set (run alone, the program starts
// without one).
class FontSubstJobTest : public rendertest::PdevTest {};

TEST_F(FontSubstJobTest, EveryJobSelectsTheAliasSet) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    ASSERT_EQ(jobCtrl_Enable(pdev, printer()), 0);
    int groups = 0;
    EXPECT_EQ(aliasTableFuncs(ALIAS_REQ_GROUPS, &groups, 0, 0, nullptr), 1);
    EXPECT_EQ(groups, 3);
    jobCtrl_Disable(pdev);
}

// The colour model's fonts (MRL Sans, MRL Serif, MRL Mono, the double-byte
// MRL Gothic) with its default table: the table's faces go to their fonts,
// other faces are scored.
TEST_F(FontSubstPrinterTest, TheColourModelsFonts) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(EnablePDEVDeviceFonts(pdev));
    FontSubTable* slot = nullptr;
    struct Case {
        Face face;
        ULONG index;
    } cases[] = {
        {{u"Serif", 0, 0x22}, 1},      // the table, whatever the metrics
        {{u"Monospace", 0, 0x22}, 2},
        {{u"Arial", 0, 0x22}, 0},      // no alias among the fonts: the Swiss family
        {{u"Gothic", 128, 0x31}, 3},   // the only double-byte font
    };
    for (const Case& c : cases) {
        IFIMETRICS ifi = Metrics(c.face);
        ULONG index = 0xFFFF;
        EXPECT_EQ(common_selectDevFontByIfi(&slot, &ifi, 0, c.face.name, printer(), kDevice, pdev->devFonts.count,
                                            pdev->devFonts.fonts, &index),
                  SUBST_CHOSEN)
            << Utf8(c.face.name);
        EXPECT_EQ(index, c.index) << Utf8(c.face.name);
    }
    ttsb_FreeTrueTypeSubstTable(slot);
}

} // namespace
