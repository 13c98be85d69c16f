// The sample models as the build made them: their dumps are their sources'
// canonical form, they hold what later code reads, and the texts their
// string-resource references name are in the string library they name.
#include "tools_testing.h"

#include "dddt_parse.h"
#include "dddt_print.h"
#include "dddt_qfm.h"
#include "dddt_text.h"
#include "mrltest.h"

#include <set>

using namespace dddt;
using namespace toolstest;

namespace {

// Bare file names: SourceOf and Built put the directories in front. The main name also labels the
// parameter in test output and supplies the test name's suffix.
struct Sample {
    const char* source; // in samples/
    const char* main;   // in the build's driver folder
    const char* companion;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of three pointers.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.main; }

// The order matters: the colour tests take element 0 and the monochrome test element 1, while the
// parameterized tests run over the whole array.
const Sample kSamples[] = {
    {"mrlcmfp.ddds", "MRLCMFP.DDD", "MRLCMFPS.DDD"},
    {"mrlmono.ddds", "MRLMONO.DDD", "MRLMONOS.DDD"},
};

// A SourceError is not caught here, so a sample that does not parse ends the test with an
// exception.
Pair SourceOf(const Sample& s) {
    return ParseSource(ReadFile(std::string(MRL_TEST_SOURCE_DIR) + "/samples/" + s.source), ParseOptions());
}

Decoded Built(const Sample& s) {
    std::string dir = MRL_TEST_DRIVER_DIR;
    Bytes main, companion;
    std::string m = ReadFile(dir + "/" + s.main), c = ReadFile(dir + "/" + s.companion);
    main.assign(m.begin(), m.end());
    companion.assign(c.begin(), c.end());
    // ASSERT macros return without a value and cannot be used in a function that returns Decoded,
    // so a missing file is recorded here and decoding still goes on with the empty bytes.
    EXPECT_FALSE(main.empty() || companion.empty()) << s.main << " and " << s.companion << " are built";
    return Decode(main, &companion);
}

// Ids are unique only within a category: paper 1 and input tray 1 are different records, so both
// keys are needed. The result points into p.records, so the pair must outlive it; callers keep the
// Pair in a local variable.
const Record* Find(const Pair& p, uint16_t category, uint16_t id) {
    for (const Record& r : p.records)
        if (r.category == category && r.id == id) return &r;
    return nullptr;
}

// The values of an option's items, as numbers.
std::set<int64_t> ItemValues(const Pair& p, uint16_t ddm) {
    std::set<int64_t> values;
    const Record* option = Find(p, OptionCategoryOf(ddm), ddm);
    // An option that is missing gives an empty set, which an exact comparison reports as a
    // mismatch. An item id without a record is likewise left out below.
    if (!option) return values;
    uint16_t cat = ItemCategoryOf(option->category);
    for (uint16_t id : option->fields[FieldIndex(*CategoryOf(option->category), "items")].ids) {
        const Record* item = Find(p, cat, id);
        if (!item) continue;
        const Value& v = item->fields[FieldIndex(*CategoryOf(cat), "value")].value;
        int64_t n = 0;
        // The bytes are little-endian, so the loop runs from the last to the first: 58 02 b0 04
        // would become 0x04b00258. The test-then-decrement form lets the unsigned index stop at 0,
        // and a value without bytes counts as 0.
        for (size_t i = v.data.size(); i-- > 0;) n = n << 8 | v.data[i];
        values.insert(n);
    }
    return values;
}

// Reads the main file's items only. An item without numbers gives 0, so a comparison with 0 holds
// for an absent item as well as for a stored zero.
uint32_t Info(const Pair& p, int item) { return p.main.info[item].nums.empty() ? 0 : p.main.info[item].nums[0]; }

class SamplesTest : public mrltest::RootTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(SamplesTest, DumpOfTheBuiltFilesIsTheCanonicalSource) {
    Pair source = SourceOf(GetParam());
    Decoded built = Built(GetParam());
    EXPECT_EQ(Messages(built), "");
    EXPECT_EQ(PrintPair(built.pair, false), PrintPair(source));

    // The dumper program says the same.
    Outcome r = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + MRL_TEST_DRIVER_DIR + "/" + GetParam().main);
    // Only the main file is named on the command line, yet the output must describe the pair, so
    // the program has to find the companion by itself.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PrintPair(source));
}

TEST_P(SamplesTest, DeviceFontsCarryReadableMetrics) {
    Decoded built = Built(GetParam());
    int fonts = 0;
    for (const Record& r : built.pair.records) {
        if (r.category != 11) continue;
        ++fonts;
        Qfm q;
        // This and the size check below are fatal because the lines after them read q and index
        // typed.values.
        ASSERT_TRUE(ReadQfm(r.fields[FieldIndex(*CategoryOf(11), "metrics")].bytes, q)) << "font " << r.id;
        EXPECT_FALSE(q.face.empty());
        EXPECT_FALSE(q.fontId.empty());
        const Field& typed = r.fields[FieldIndex(*CategoryOf(11), "typed")];
        ASSERT_TRUE(typed.present);
        ASSERT_EQ(typed.values.size(), 2u) << "the PCL XL name and the symbol set";
        EXPECT_EQ(typed.values[0].type, 6);
        EXPECT_EQ(ClassifyStored(typed.values[0].data).text.size(), 16u) << "a 16-character PCL XL name";
    }
    // Without a font record the loop would check nothing and pass, so the count is tested too.
    EXPECT_GE(fonts, 2);
}

// Test names may hold only letters, digits and underscores and must differ, so the suffix stops
// before the dot: MRLCMFP.DDD gives MRLCMFP.
INSTANTIATE_TEST_SUITE_P(Models, SamplesTest, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& i) { return std::string(i.param.main).substr(0, 7); });

class ColourSampleTest : public mrltest::RootTest {};

TEST_F(ColourSampleTest, HoldsWhatTheColourMultifunctionModelOffers) {
    Pair p = Built(kSamples[0]).pair;
    EXPECT_EQ(Info(p, 5), 2u) << "colour";
    EXPECT_EQ(Info(p, 23), 1u) << "a fax-kind device";
    EXPECT_TRUE(Info(p, 26) & 0x40000) << "PJL dialect";
    EXPECT_EQ(EffectiveFormat(p.main.header.format), kFormatNewest);
    for (uint16_t paper : {8, 9, 11, 70, 12, 13, 1, 5, 262}) EXPECT_TRUE(Find(p, 10, paper)) << "paper " << paper;
    EXPECT_FALSE(Find(p, 10, 256)) << "256 is the DEVMODE's custom size, not a paper of the description";
    const Record* customPaper = Find(p, 10, 262);
    ASSERT_TRUE(customPaper) << "the custom-size paper";
    // The paper's third field holds the id of its size record, which is looked up in category 17.
    const Record* custom = Find(p, 17, customPaper->fields[2].num);
    ASSERT_TRUE(custom);
    EXPECT_LT(custom->fields[0].a, custom->fields[1].a) << "the custom size is a range";
    for (uint16_t tray : {7, 1, 3, 265, 266, 4}) EXPECT_TRUE(Find(p, 5, tray)) << "input tray " << tray;
    EXPECT_TRUE(Find(p, 6, 1) && Find(p, 6, 13)) << "main output tray and finisher tray";
    EXPECT_EQ(ItemValues(p, 16), (std::set<int64_t>{1, 2, 3})) << "duplex";
    // Each value packs two 16-bit resolutions: 0x0258 is 600 and 0x04b0 is 1200, so 0x02580258 is
    // 600 in both halves.
    EXPECT_EQ(ItemValues(p, 14), (std::set<int64_t>{0x02580258, 0x04b004b0})) << "600 and 1200 dpi";
    EXPECT_EQ(ItemValues(p, 270), (std::set<int64_t>{0, 1, 2})) << "automatic, black and white, colour";
    EXPECT_GT(ItemValues(p, 320).size(), 1u) << "staple positions";
    EXPECT_GT(ItemValues(p, 341).size(), 1u) << "punch positions";
    EXPECT_TRUE(ItemValues(p, 334).count(5)) << "fax jobs";
    for (uint16_t option : {4103, 4106, 4116, 4125}) EXPECT_TRUE(Find(p, 3, option)) << "printer option " << option;
    int tolm = 0, fixedGroup = 0;
    for (const Record& r : p.records)
        if (r.category == 15) {
            ++tolm;
            // The comparison adds 1 only when the whole text is the single character %; longer
            // texts that contain it do not count.
            fixedGroup += ClassifyStored(r.fields[2].bytes).text == Bytes{'%'};
        }
    EXPECT_GT(tolm, 10);
    EXPECT_EQ(fixedGroup, 1) << "one place of the fixed command group";
}

TEST_F(ColourSampleTest, StringReferencesNameTextsOfTheStringLibrary) {
    MountBuildDriverDirectory();
    Pair p = Built(kSamples[0]).pair;
    int checked = 0;
    // The asserts in this lambda return from the lambda alone, so one bad reference does not keep
    // the others from being checked. The holder matters because a library number is an index into
    // the list of the file that holds the record.
    auto check = [&](const Bytes& stored, const FileModel& holder) {
        StoredForm f = ClassifyStored(stored);
        if (f.kind != StoredForm::Reference) return;
        ASSERT_LE(f.library, holder.info[38].strs.size()) << "library " << f.library << " is named by item 38";
        // Library numbers start at 1, so library 2 is strs[1]; the assert above keeps the index
        // within the list.
        Bytes name = ClassifyStored(holder.info[38].strs[f.library - 1]).text;
        std::u16string path = std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\" + mrltest::U16(std::string(name.begin(), name.end()));
        // Loaded as a data file, the library serves its resources without its code being run.
        HMODULE lib = LoadLibraryExW((LPCWSTR)path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(lib, nullptr) << "the string library " << std::string(name.begin(), name.end());
        WCHAR text[512];
        int n = LoadStringW(lib, f.stringId, text, 512);
        // LoadStringW has copied the text into the buffer, so the library can be released before
        // the comparisons.
        FreeLibrary(lib);
        EXPECT_GT(n, 0) << "string " << f.stringId;
        EXPECT_EQ(mrltest::Utf8(text), std::string(f.text.begin(), f.text.end()))
            << "the library's text and the fallback agree";
        ++checked;
    };
    for (const Record& r : p.records)
        for (const Field& f : r.fields) check(f.bytes, r.where == Where::Main ? p.main : p.companion);
    // Fields that hold no reference are skipped silently; this minimum keeps the test from passing
    // when hardly any reference was found.
    EXPECT_GE(checked, 7) << "library 1 of the main file and library 2 of the companion are both used";
}

class MonoSampleTest : public mrltest::RootTest {};

TEST_F(MonoSampleTest, IsAMonochromePrinterWithoutFax) {
    Pair p = Built(kSamples[1]).pair;
    EXPECT_EQ(Info(p, 5), 1u) << "monochrome";
    EXPECT_EQ(Info(p, 23), 0u) << "not a fax-kind device";
    EXPECT_FALSE(Info(p, 26) & 0x40000) << "bare dialect";
    EXPECT_FALSE(Find(p, 3, 4125)) << "no fax kit";
    // The whole set is compared, so an added colour or automatic item would fail here.
    EXPECT_EQ(ItemValues(p, 270), (std::set<int64_t>{1})) << "black and white only";
    EXPECT_FALSE(ItemValues(p, 334).count(5)) << "no fax jobs";
    EXPECT_EQ(ItemValues(p, 14), (std::set<int64_t>{0x02580258, 0x04b004b0}));
    EXPECT_TRUE(Find(p, 5, 4)) << "bypass tray";
    EXPECT_TRUE(Find(p, 10, 262)) << "custom size";
}

} // namespace
