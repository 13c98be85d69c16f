// Round trips through the compiler and the dumper: every category and record
// type, every field and value form, at the oldest and the newest format;
// files of different formats in one pair; the companion's table layouts.
#include "tools_testing.h"

#include "dddt_parse.h"
#include "dddt_print.h"
#include "mrltest.h"

using namespace dddt;
using namespace toolstest;

namespace {

class RoundTripTest : public mrltest::RootTest, public ::testing::WithParamInterface<const char*> {};

// The fixtures are in canonical form: the dump of their files must give them
// back line for line, and compiling the dump must give the same bytes.
TEST_P(RoundTripTest, EveryRecordTypeComesBackAsWritten) {
    std::string source = Fixture(GetParam());
    ASSERT_FALSE(source.empty());
    Compiled c = Compile(source);
    ASSERT_EQ(PrintPair(c.pair), source) << "the fixture is not in canonical form";

    for (uint16_t cat = 3; cat <= 23; ++cat) {
        bool found = false;
        for (const Record& r : c.pair.records) found = found || r.category == cat;
        EXPECT_TRUE(found) << "the fixture has no record of category " << cat;
    }

    Decoded d = Dump(c.files);
    std::string difference;
    EXPECT_TRUE(SamePair(c.pair, d.pair, &difference)) << difference;
    d.pair.unchecked = c.pair.unchecked; // a file does not say how it was checked
    EXPECT_EQ(PrintPair(d.pair, false), source);

    Encoded again = Encode(d.pair);
    EXPECT_EQ(again.main.bytes, c.files.main.bytes);
    EXPECT_EQ(again.companion.bytes, c.files.companion.bytes);

    if (EffectiveFormat(c.pair.main.header.format) < 0x200) {
        // Paper types are records of format 0x200 on: the dump says the reader refuses them.
        EXPECT_EQ(Messages(d), "main: papertype 1: paper types need format 0x0200 or later: the reader refuses this one\n"
                               "companion: papertype 7: paper types need format 0x0200 or later: the reader refuses "
                               "this one\n");
    } else {
        EXPECT_EQ(Messages(d), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::Values("every_oldest.ddds", "every_newest.ddds"));

class StoredTextTest : public mrltest::RootTest {};

// Stored strings that are neither "" nor a text nor a reference come back as
// their bytes, and compiling the dump gives the same bytes: an empty plain
// text (its NUL alone, complemented: "" would compile to no text), and a
// reference of string id 0, which names no string (only an unchecked source
// may write one).
TEST_F(StoredTextTest, NamesThatAreNoTextComeBackAsTheirBytes) {
    struct Case {
        const char* name;    // the paper's name as written
        const char* printed; // as the dump writes it
    } cases[] = {
        {"stored x\"ff\"", "stored x\"ff\""},
        {"res 1 0 \"A\"", "stored x\"beff0100000000\""},
    };
    for (const Case& k : cases) {
        const std::string source = std::string("unchecked\nfile main\n  base \"M\"\n  version \"V:1.0.0\"\n"
                                               "  format 0x1000\n  model \"M\"\n\npaper 9 ") +
                                   k.name + "\n  size 1\n  imageable 1\n  margins 1\n\nsizedata 1 lower 1 2 upper 3 4\n";
        Compiled c = Compile(source);
        Decoded d = Dump(c.files);
        EXPECT_EQ(Messages(d), "") << k.name;
        std::string printed = PrintPair(d.pair, false);
        EXPECT_NE(printed.find(std::string("paper 9 ") + k.printed + "\n"), std::string::npos) << printed;
        Compiled again = Compile(printed);
        EXPECT_EQ(again.files.main.bytes, c.files.main.bytes) << k.name;
    }
}

class FormatTest : public mrltest::RootTest {};

// The file blocks of a pair whose main file is of format 0x1000.
std::string PairHead(const char* companionFormat) {
    return std::string("file main\n  base \"M\"\n  version \"V:1.0.0\"\n  format 0x1000\n  model \"M\"\n"
                       "  companion \"C.DDD\"\n\nfile companion\n  base \"C\"\n  version \"V:1.0.0\"\n  format ") +
           companionFormat + "\n  model \"M\"\n";
}

// Which fields a record has depends on the format of the file that holds it.
TEST_F(FormatTest, GatedFieldsFollowTheFileThatHoldsTheRecord) {
    const std::string kSource = PairHead("0x0100") + R"(
input-tray 1 "Main tray"
  size 1
  duplex 1
  second-name "MAIN"

input-tray 2 "Companion tray"
  in companion
  size 1

sizedata 1 lower 1 2 upper 3 4
)";
    Compiled c = Compile(kSource);
    Decoded d = Dump(c.files);
    ASSERT_EQ(Messages(d), "");
    ASSERT_EQ(d.pair.records.size(), 3u);
    const Record& inMain = d.pair.records[0];
    const Record& inCompanion = d.pair.records[1];
    int duplex = FieldIndex(*CategoryOf(5), "duplex");
    int second = FieldIndex(*CategoryOf(5), "second-name");
    EXPECT_TRUE(inMain.fields[duplex].present);
    EXPECT_EQ(inMain.fields[duplex].num, 1u);
    EXPECT_TRUE(inMain.fields[second].present);
    EXPECT_FALSE(inCompanion.fields[duplex].present) << "a format-0x100 file has no duplex byte";
    EXPECT_FALSE(inCompanion.fields[second].present);
    EXPECT_EQ(c.files.places[1].size, 4u + 2 + (2 + 15) + 2 + 2 + 6 + 6)
        << "prefix, id, name, size, TRV argument and two empty lists";
    EXPECT_EQ(PrintPair(d.pair, false), kSource);

    // In the older file the field is refused, with its line.
    std::string old = kSource;
    old.replace(old.find("  size 1\n\nsizedata"), 9, "  size 1\n  duplex 1\n");
    EXPECT_EQ(SourceFault(old), "22: 'duplex' needs format 0x0200 or later; this file is 0x0100");
}

TEST_F(FormatTest, FormatVersionBytesAreSignedAndMostSignificantFirst) {
    EXPECT_EQ(EffectiveFormat(0x00000400), 1024);
    EXPECT_EQ(EffectiveFormat(0x00001000), 4096);
    EXPECT_EQ(EffectiveFormat(0x00000180), 256 - 128) << "0x80 counts as -128";
    EXPECT_LT(EffectiveFormat(0x80000000), 0);
}

class CompanionTablesTest : public mrltest::RootTest {};

const std::string kPairSource = PairHead("0x1000") + R"(
option 4103 "Duplex unit"
  method check
  item "Off"
    value bool 0
  item "On"
    value bool 1

option 4116 "Finisher"
  in companion
  method check
  item "Off"
    value bool 0
  item "On"
    value bool 1
)";

// The main file lists every record; by default the companion repeats those
// tables, so that an option it holds finds its items by id and by position.
TEST_F(CompanionTablesTest, TheCompanionRepeatsTheMainTables) {
    Compiled c = Compile(kPairSource);
    const FileImage& m = c.files.main;
    const FileImage& k = c.files.companion;
    for (uint16_t cat : kDirectoryOrder) {
        uint32_t n = U16At(m.bytes, m.table[cat] + 4);
        ASSERT_EQ(U16At(k.bytes, k.table[cat] + 4), n) << "category " << cat;
        for (uint32_t e = 0; e < 7 * n; ++e)
            ASSERT_EQ(m.bytes[m.table[cat] + 6 + e], k.bytes[k.table[cat] + 6 + e]) << "category " << cat;
    }
    // Items 3 and 4 of category 13 are the finisher's, in the companion (selector 1).
    size_t entry = m.table[13] + 6 + 7 * 2;
    EXPECT_EQ(m.bytes[entry], 1);
    EXPECT_EQ(U16At(m.bytes, entry + 1), 3u);
    EXPECT_EQ(U32At(m.bytes, entry + 3), c.files.places[4].offset);
    Decoded d = Dump(c.files);
    EXPECT_EQ(Messages(d), "");
    EXPECT_FALSE(d.pair.companionOwnTables);
}

TEST_F(CompanionTablesTest, OwnTablesListOnlyTheCompanionsRecords) {
    Compiled c = Compile(std::string("companion-tables own\n\n") + kPairSource);
    const FileImage& k = c.files.companion;
    EXPECT_EQ(U16At(c.files.main.bytes, c.files.main.table[13] + 4), 4u);
    EXPECT_EQ(U16At(k.bytes, k.table[13] + 4), 2u);
    EXPECT_EQ(U16At(k.bytes, k.table[3] + 4), 1u);
    EXPECT_EQ(U16At(k.bytes, k.table[13] + 6 + 1), 3u) << "the companion's first item still has id 3";
    Decoded d = Dump(c.files);
    EXPECT_EQ(Messages(d), "");
    EXPECT_TRUE(d.pair.companionOwnTables);
    EXPECT_EQ(PrintPair(d.pair, false), std::string("companion-tables own\n\n") + kPairSource);
}

} // namespace
