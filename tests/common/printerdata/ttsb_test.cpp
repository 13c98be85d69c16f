// The TrueType substitution table: the description's default from its font
// records, tables stored in the printer's data and read back, pairs found
// and changed with the old table left as it was, damaged tables stored or
// handed in, and the upgrade that stores the default.
#include "cddd_testbed.h"
#include "fixtures/ddd/ddd_testing.h"

#include "pd_chunks.h"
#include "ttsb.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The bytes of a table of these pairs, its closing string included.
std::vector<BYTE> Encode(const Pairs& pairs) {
    std::u16string units;
    for (const auto& p : pairs) {
        units += p.first;
        units += u'\0';
        units += p.second;
        units += u'\0';
    }
    units += u'\0';
    const BYTE* b = reinterpret_cast<const BYTE*>(units.data());
    return std::vector<BYTE>(b, b + units.size() * sizeof(WCHAR));
}

// A global block holding the bytes: a table as the functions take one.
FontSubTable* Block(const std::vector<BYTE>& bytes) {
    void* block = GlobalAlloc(GPTR, bytes.size());
    if (block && !bytes.empty()) memcpy(block, bytes.data(), bytes.size());
    return static_cast<FontSubTable*>(block);
}
FontSubTable* Table(const Pairs& pairs) { return Block(Encode(pairs)); }

// The pairs of a table, read within its block; `whole` false when no
// closing string ends them there.
struct Decoded {
    bool whole = false;
    Pairs pairs;
};
Decoded Decode(const FontSubTable* table) {
    Decoded d;
    if (!table) return d;
    const WCHAR* u = reinterpret_cast<const WCHAR*>(table);
    size_t count = GlobalSize((HGLOBAL)table) / sizeof(WCHAR), at = 0;
    auto next = [&](std::u16string* s) {
        size_t start = at;
        while (at < count && u[at]) ++at;
        if (at == count) return false;
        s->assign(u + start, at - start);
        ++at;
        return true;
    };
    while (at < count) {
        if (u[at] == 0) {
            d.whole = true;
            return d;
        }
        std::pair<std::u16string, std::u16string> p;
        if (!next(&p.first) || !next(&p.second)) return d;
        d.pairs.push_back(p);
    }
    return d;
}

std::string Show(const Pairs& pairs) {
    std::string s;
    for (const auto& p : pairs) s += "(" + mrltest::Utf8(p.first.c_str()) + " -> " + mrltest::Utf8(p.second.c_str()) + ")";
    return s.empty() ? "(empty)" : s;
}

// Expects a whole table of exactly these pairs, and frees it.
void ExpectTable(FontSubTable* table, const Pairs& expected, const std::string& what) {
    ASSERT_NE(table, nullptr) << what;
    Decoded d = Decode(table);
    EXPECT_TRUE(d.whole) << what;
    EXPECT_EQ(Show(d.pairs), Show(expected)) << what;
    ttsb_FreeTrueTypeSubstTable(table);
}

// The sample models' defaults: their fonts' substitute faces, in record
// order; the double-byte font substitutes none.
const Pairs kColorDefault = {
    {u"Sans", u"MRL Sans"}, {u"Sans Serif", u"MRL Sans"}, {u"Serif", u"MRL Serif"}, {u"Monospace", u"MRL Mono"}};
const Pairs kMonoDefault = {{u"Sans", u"MRL Sans"}, {u"Sans Serif", u"MRL Sans"}, {u"Monospace", u"MRL Mono"}};

// ---------------------------------------------------------------- defaults of compiled descriptions

class TtsbDefaultTest : public dddfix::DddTest {
protected:
    // The default of a description of these records (format 0x1000).
    FontSubTable* DefaultOf(const std::string& records, const std::string& damage = "") {
        const std::string source = "unchecked\n" + dddfix::MainFile(0x1000) + "sizedata 1 lower 1 2 upper 3 4\n" + records;
        ddd_CloseFile(&main_, &companion_);
        EXPECT_EQ(OpenCompiled(source, damage.empty() ? "" : "-d '" + damage + "'"), DDD_OK);
        CdddHandle* cddd = cddd_ConvertHandle(&main_, &companion_);
        EXPECT_NE(cddd, nullptr);
        FontSubTable* table = ttsb_DefaultTrueTypeSubstTable(cddd);
        cddd_HandleFree(cddd);
        return table;
    }
};

TEST_F(TtsbDefaultTest, EachSubstituteFacePairedWithItsDeviceFontInRecordOrder) {
    ExpectTable(DefaultOf("font 1 \"Dev A\"\n  faces \"Face 1\" \"Face 2\"\n"
                          "font 2 \"Dev B\"\n"
                          "font 3 \"Dev C\"\n  faces \"Face 3\"\n"),
                {{u"Face 1", u"Dev A"}, {u"Face 2", u"Dev A"}, {u"Face 3", u"Dev C"}}, "three records");

    FontSubTable* empty = DefaultOf("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Decode(empty).whole, true);
    EXPECT_TRUE(Decode(empty).pairs.empty()) << "no font records: the closing string alone";
    ttsb_FreeTrueTypeSubstTable(empty);
}

// The table starts in a block of 1,279 bytes and grows by 1,280: many faces
// need several steps, one face longer than a step needs several at once.
TEST_F(TtsbDefaultTest, LongFaceListsAndLongFacesFitTheTable) {
    Pairs expected;
    std::string faces;
    for (int i = 0; i < 40; ++i) {
        std::string face = "Face number " + std::to_string(i) + std::string(28, 'x');
        faces += " \"" + face + "\"";
        expected.push_back({mrltest::U16(face), u"Device"});
    }
    std::string longFace(1500, 'L');
    expected.push_back({mrltest::U16(longFace), u"Long"});
    ExpectTable(DefaultOf("font 1 \"Device\"\n  faces" + faces + "\nfont 2 \"Long\"\n  faces \"" + longFace + "\"\n"),
                expected, "41 faces");
}

TEST_F(TtsbDefaultTest, ARecordThatCannotBeReadGivesNoTable) {
    struct Case {
        const char* what;
        const char* records;
        const char* damage;
    } cases[] = {
        {"a font without a device font name", "font 1 \"A\"\n  faces \"F\"\nfont 2 \"\"\n  faces \"G\"\n", ""},
        {"a face list longer than its record", "font 1 \"A\"\n  faces \"F\"\nfont 2 \"B\"\n  faces \"G\"\n",
         "font 2 count faces +1"},
        {"a record past the end of the file", "font 1 \"A\"\n  faces \"F\"\n", "font 1 offset +60000"},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultOf(c.records, c.damage), nullptr) << c.what;
    EXPECT_EQ(ttsb_DefaultTrueTypeSubstTable(nullptr), nullptr);
}

// ---------------------------------------------------------------- finding and changing pairs

TEST(TtsbTableTest, FindComparesTheFaceExactly) {
    FontSubTable* table = Table({{u"Arial", u"MRL Sans"}, {u"Times New Roman", u"MRL Serif"}});
    struct Case {
        const char16_t* face;
        const char16_t* device; // NULL: no pair
    } cases[] = {
        {u"Arial", u"MRL Sans"},
        {u"Times New Roman", u"MRL Serif"},
        {u"arial", nullptr},    // letter case counts
        {u"Arial ", nullptr},   // so does every other difference
        {u"Ari", nullptr},
        {u"MRL Sans", nullptr}, // a device font is no face
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        LPCWSTR found = ttsb_FindTrueTypeSubstTable(table, c.face);
        EXPECT_EQ(found ? mrltest::Utf8(found) : "(none)", c.device ? mrltest::Utf8(c.device) : "(none)")
            << mrltest::Utf8(c.face);
    }
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(table, nullptr), nullptr);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(nullptr, u"Arial"), nullptr);
    ttsb_FreeTrueTypeSubstTable(table);
}

TEST(TtsbTableTest, ModifyReplacesRemovesOrAppendsAndLeavesTheOldTable) {
    const Pairs start = {{u"Arial", u"MRL Sans"}, {u"Times New Roman", u"MRL Serif"}, {u"Courier New", u"MRL Mono"}};
    struct Case {
        const char* what;
        const char16_t* face;
        const char16_t* device;
        Pairs expected;
    } cases[] = {
        {"replace the first", u"Arial", u"MRL Serif",
         {{u"Arial", u"MRL Serif"}, {u"Times New Roman", u"MRL Serif"}, {u"Courier New", u"MRL Mono"}}},
        {"replace the last with a longer name", u"Courier New", u"MRL Monospaced Device",
         {{u"Arial", u"MRL Sans"}, {u"Times New Roman", u"MRL Serif"}, {u"Courier New", u"MRL Monospaced Device"}}},
        {"remove the middle", u"Times New Roman", nullptr, {{u"Arial", u"MRL Sans"}, {u"Courier New", u"MRL Mono"}}},
        {"remove the last", u"Courier New", nullptr, {{u"Arial", u"MRL Sans"}, {u"Times New Roman", u"MRL Serif"}}},
        {"append", u"Garamond", u"MRL Serif",
         {{u"Arial", u"MRL Sans"},
          {u"Times New Roman", u"MRL Serif"},
          {u"Courier New", u"MRL Mono"},
          {u"Garamond", u"MRL Serif"}}},
        {"append a face that differs in case", u"arial", u"MRL Mono",
         {{u"Arial", u"MRL Sans"},
          {u"Times New Roman", u"MRL Serif"},
          {u"Courier New", u"MRL Mono"},
          {u"arial", u"MRL Mono"}}},
        {"remove a face without a pair", u"Garamond", nullptr, start},
        {"remove with an empty face", u"", nullptr, start},
    };
    FontSubTable* old = Table(start);
    const std::vector<BYTE> oldBytes = Encode(start);
    for (const Case& c : cases) {
        ExpectTable(ttsb_ModifyTrueTypeSubstTable(old, c.face, c.device), c.expected, c.what);
        EXPECT_EQ(memcmp(old, oldBytes.data(), oldBytes.size()), 0) << c.what << ": the old table is untouched";
    }
    ttsb_FreeTrueTypeSubstTable(old);

    FontSubTable* empty = Table({});
    ExpectTable(ttsb_ModifyTrueTypeSubstTable(empty, u"Arial", u"MRL Sans"), {{u"Arial", u"MRL Sans"}},
                "the first pair of an empty table");
    ttsb_FreeTrueTypeSubstTable(empty);
}

// Pairs the table cannot hold are refused, the old table staying the only one.
TEST(TtsbTableTest, ModifyRefusesPairsTheTableCannotHold) {
    FontSubTable* table = Table({{u"Arial", u"MRL Sans"}});
    const std::u16string name32(32, u'n'), name33(33, u'n'), name64(64, u'n');
    struct Case {
        const char* what;
        const char16_t* face;
        const char16_t* device;
        bool made;
    } cases[] = {
        {"no face", nullptr, u"MRL Sans", false},
        {"an empty face, which would close the table", u"", u"MRL Sans", false},
        {"an empty device font", u"Garamond", u"", false},
        {"an empty device font for a face with a pair", u"Arial", u"", false},
        {"two names of 32 characters: 132 bytes", name32.c_str(), name32.c_str(), true},
        {"33 and 32 characters: 134 bytes", name33.c_str(), name32.c_str(), false},
        {"a replacement above 132 bytes", u"Arial", name64.c_str(), false},
    };
    for (const Case& c : cases) {
        FontSubTable* made = ttsb_ModifyTrueTypeSubstTable(table, c.face, c.device);
        EXPECT_EQ(made != nullptr, c.made) << c.what;
        ttsb_FreeTrueTypeSubstTable(made);
    }
    EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(nullptr, u"Arial", u"MRL Sans"), nullptr);
    ttsb_FreeTrueTypeSubstTable(table);
    ttsb_FreeTrueTypeSubstTable(nullptr);
}

// Tables handed in are read within their blocks: one that is not closed
// there, or is no global block, is refused by every function.
TEST(TtsbTableTest, DamagedTablesHandedInAreRefused) {
    std::vector<BYTE> open = Encode({{u"Arial", u"MRL Sans"}});
    open.pop_back();
    open.pop_back(); // no closing string
    std::vector<BYTE> faceOnly = {'A', 0, 0, 0, 0, 0};        // "A", then an empty device font
    std::vector<BYTE> cut = {'A', 0, 0, 0, 'M', 0, 'R', 0}; // the device font runs to the end
    std::vector<BYTE> oneByte = {0};                        // no whole code unit
    for (const std::vector<BYTE>& bytes : {open, faceOnly, cut, oneByte}) {
        FontSubTable* table = Block(bytes);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(ttsb_FindTrueTypeSubstTable(table, u"A"), nullptr);
        EXPECT_EQ(ttsb_FindTrueTypeSubstTable(table, u"Arial"), nullptr);
        EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(table, u"Arial", nullptr), nullptr);
        EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(table, u"B", u"MRL Mono"), nullptr);
        ttsb_FreeTrueTypeSubstTable(table);
    }
    // Not a global block: its size cannot be known, so it is not read.
    const WCHAR onStack[] = u"Arial\0MRL Sans\0";
    const FontSubTable* notGlobal = reinterpret_cast<const FontSubTable*>(onStack);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(notGlobal, u"Arial"), nullptr);
    EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(notGlobal, u"Arial", nullptr), nullptr);
}

// ---------------------------------------------------------------- the printer's table

class TtsbPrinterTest : public cdddtest::PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        StartDriver();
    }
    // The colour model's printer and its description (installing a model
    // again replaces its printer: the handle of the first goes stale).
    HANDLE Color(CdddHandle** cddd = nullptr) {
        HANDLE p = nullptr;
        CdddHandle* h = OpenPrinter(ModelPrinter(MRLTEST_COLOR_MODEL, {}), &p);
        EXPECT_NE(h, nullptr);
        if (cddd) *cddd = h;
        return p;
    }
    // The stored blob's bytes; empty when none can be read.
    static std::vector<BYTE> Stored(HANDLE printer) {
        DWORD size = 0;
        void* block = nullptr;
        if (!vqGetPrinterDataFromRegistry(printer, &size, PD_KIND_FONTSUBTABLE, 0, &block, 0)) return {};
        std::vector<BYTE> bytes((BYTE*)block, (BYTE*)block + size);
        GlobalFree(block);
        return bytes;
    }
    static void StoreRaw(HANDLE printer, const std::vector<BYTE>& bytes) {
        ASSERT_EQ(vqSavePrinterDataToRegistry(printer, bytes.data(), (DWORD)bytes.size(), PD_KIND_FONTSUBTABLE), 1);
    }
    static void Set(HANDLE printer, const Pairs& pairs) {
        FontSubTable* table = Table(pairs);
        ASSERT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, table), 1);
        ttsb_FreeTrueTypeSubstTable(table);
    }
};

TEST_F(TtsbPrinterTest, APrinterWithoutATableGetsItsModelsDefault) {
    struct Case {
        const char16_t* model;
        const Pairs& expected;
    } cases[] = {{MRLTEST_COLOR_MODEL, kColorDefault}, {MRLTEST_MONO_MODEL, kMonoDefault}};
    for (const Case& c : cases) {
        std::string what = mrltest::Utf8(c.model);
        HANDLE printer = nullptr;
        CdddHandle* cddd = OpenPrinter(ModelPrinter(c.model, {}), &printer);
        ASSERT_NE(cddd, nullptr);
        ExpectTable(ttsb_CurrentTrueTypeSubstTable(printer, 0), c.expected, what + ": current");
        EXPECT_EQ(ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer, 0), nullptr) << what;
        ExpectTable(ttsb_DefaultTrueTypeSubstTable(cddd), c.expected, what + ": default");
    }
    // Without a description there is no default to fall back on.
    HANDLE bare = InstallModel(u"");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTable(bare, 0), nullptr);
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTable(nullptr, 0), nullptr);
    EXPECT_EQ(ttsb_CurrentTrueTypeSubstTableNODEFAULT(nullptr, 0), nullptr);
}

TEST_F(TtsbPrinterTest, AStoredTableIsTheTableUpToItsClosingStringAndReadsBack) {
    CdddHandle* cddd = nullptr;
    HANDLE printer = Color(&cddd);
    ASSERT_NE(printer, nullptr);
    // One pair of 5 and 7 characters: 2 x (6 + 8) + 2 = 30 bytes.
    Set(printer, {{u"Arial", u"Courier"}});
    EXPECT_EQ(Stored(printer), Encode({{u"Arial", u"Courier"}}));
    EXPECT_EQ(Stored(printer).size(), 30u);
    ExpectTable(ttsb_CurrentTrueTypeSubstTable(printer, 0), {{u"Arial", u"Courier"}}, "current");
    ExpectTable(ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer, 0), {{u"Arial", u"Courier"}}, "no default");

    // A built table carries spare bytes after its closing string; only the
    // table is stored. An empty table is stored as its 2 bytes, and stays
    // the printer's table rather than the default.
    FontSubTable* def = ttsb_DefaultTrueTypeSubstTable(cddd);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, def), 1);
    EXPECT_EQ(Stored(printer), Encode(kColorDefault));
    ttsb_FreeTrueTypeSubstTable(def);
    Set(printer, {});
    EXPECT_EQ(Stored(printer), Encode({}));
    ExpectTable(ttsb_CurrentTrueTypeSubstTable(printer, 0), {}, "an empty stored table");

    // A table longer than one piece of the printer data.
    Pairs many;
    for (int i = 0; i < 30; ++i) many.push_back({u"TrueType face " + mrltest::U16(std::to_string(i)), u"MRL Serif"});
    Set(printer, many);
    ASSERT_GT(Stored(printer).size(), (size_t)PD_CHUNK_BYTES);
    ExpectTable(ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer, 0), many, "two pieces");

    FontSubTable* table = Table({{u"Arial", u"Courier"}});
    EXPECT_EQ(ttsb_SetTrueTypeSubstTable(nullptr, 0, table), 0);
    EXPECT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, nullptr), 0);
    ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(TtsbPrinterTest, ModifiedTablesStoredOneAfterAnother) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    FontSubTable* table = ttsb_CurrentTrueTypeSubstTable(printer, 0);
    struct Step {
        const char16_t* face;
        const char16_t* device;
    } steps[] = {{u"Serif", nullptr}, {u"Arial", u"MRL Sans"}, {u"Monospace", u"MRL Serif"}, {u"Sans", nullptr}};
    for (const Step& s : steps) {
        FontSubTable* next = ttsb_ModifyTrueTypeSubstTable(table, s.face, s.device);
        ASSERT_NE(next, nullptr);
        ttsb_FreeTrueTypeSubstTable(table);
        table = next;
        ASSERT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, table), 1);
    }
    ttsb_FreeTrueTypeSubstTable(table);
    ExpectTable(ttsb_CurrentTrueTypeSubstTable(printer, 0),
                {{u"Sans Serif", u"MRL Sans"}, {u"Monospace", u"MRL Serif"}, {u"Arial", u"MRL Sans"}}, "read back");
}

// A stored blob that is not a whole table counts as none: the readers give
// the default or nothing, and the upgrade stores the default in its place.
TEST_F(TtsbPrinterTest, DamagedStoredTablesCountAsNone) {
    std::vector<BYTE> whole = Encode({{u"Arial", u"Courier"}});
    std::vector<BYTE> unclosed(whole.begin(), whole.end() - 2);
    std::vector<BYTE> trailing = whole;
    trailing.insert(trailing.end(), {'X', 0, 0, 0});
    std::vector<BYTE> odd = whole;
    odd.push_back(0);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no closing string", unclosed},
        {"an unterminated device font", std::vector<BYTE>(whole.begin(), whole.end() - 4)},
        {"an empty device font", {'A', 0, 0, 0, 0, 0}},
        {"bytes after the closing string", trailing},
        {"an odd length", odd},
        {"one byte", {0}},
    };
    CdddHandle* cddd = nullptr;
    HANDLE printer = Color(&cddd);
    ASSERT_NE(printer, nullptr);
    for (const Case& c : cases) {
        StoreRaw(printer, c.bytes);
        EXPECT_EQ(ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer, 0), nullptr) << c.what;
        ExpectTable(ttsb_CurrentTrueTypeSubstTable(printer, 0), kColorDefault, c.what);
        EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, cddd), 1) << c.what;
        EXPECT_EQ(Stored(printer), Encode(kColorDefault)) << c.what << ": the default stored in its place";
    }
}

TEST_F(TtsbPrinterTest, TheUpgradeStoresTheDefaultOnlyWhereThereIsNoTable) {
    CdddHandle* cddd = nullptr;
    HANDLE printer = Color(&cddd);
    ASSERT_NE(printer, nullptr);

    EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, nullptr), 0) << "no table and no default";
    EXPECT_TRUE(Stored(printer).empty());
    EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, cddd), 1);
    EXPECT_EQ(Stored(printer), Encode(kColorDefault));

    Set(printer, {{u"Arial", u"MRL Mono"}});
    EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, cddd), 1);
    EXPECT_EQ(Stored(printer), Encode({{u"Arial", u"MRL Mono"}})) << "a stored table is kept";
    EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, nullptr), 1) << "a stored table needs no default";

    // When the printer's data cannot be read, a table that may be there is
    // not overwritten.
    ASSERT_EQ(vqDeleatePrinterData(printer, PD_KIND_FONTSUBTABLE), 1);
    plat_InjectFailure("GetPrinterDataW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(UpgradeTrueTypeSubstTable(printer, 0, cddd), 0);
    EXPECT_TRUE(Stored(printer).empty());
    EXPECT_EQ(UpgradeTrueTypeSubstTable(nullptr, 0, cddd), 0);

    // A model without font records: the empty table, stored as 2 bytes.
    HANDLE values = nullptr;
    CdddHandle* noFonts = OpenPrinter(ModelPrinter(u"DDMAVAL.DDD", {cdddtest::Fixture("DDMAVAL.DDD")}), &values);
    ASSERT_NE(noFonts, nullptr);
    EXPECT_EQ(UpgradeTrueTypeSubstTable(values, 0, noFonts), 1);
    EXPECT_EQ(Stored(values), Encode({}));
}

TEST_F(TtsbPrinterTest, AFailedStoreKeepsTheTableStoredBefore) {
    HANDLE printer = Color();
    ASSERT_NE(printer, nullptr);
    Set(printer, {{u"Arial", u"MRL Sans"}});
    FontSubTable* table = Table({{u"Arial", u"MRL Mono"}});
    plat_InjectFailureAfter("SetPrinterDataW", 0, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, table), 0);
    ExpectTable(ttsb_CurrentTrueTypeSubstTableNODEFAULT(printer, 0), {{u"Arial", u"MRL Sans"}}, "the old table");

    // A damaged table is not stored at all.
    FontSubTable* open = Block({'A', 0, 'B', 0});
    EXPECT_EQ(ttsb_SetTrueTypeSubstTable(printer, 0, open), 0);
    EXPECT_EQ(Stored(printer), Encode({{u"Arial", u"MRL Sans"}}));
    ttsb_FreeTrueTypeSubstTable(open);
    ttsb_FreeTrueTypeSubstTable(table);
}

} // namespace
