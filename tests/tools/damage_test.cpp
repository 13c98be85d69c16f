// Damage on purpose: every directive writes the damage it names (checked in
// the bytes) and the dumper names it; dangling references written with
// `unchecked` are named too; the CMake function builds a damaged fixture.
#include "tools_testing.h"

#include "dddt_print.h"
#include "mrltest.h"

#include <functional>

using namespace dddt;
using namespace toolstest;

namespace {

// The source must dump without a message, and its size fixes the offsets quoted in the rows below:
// 224 header bytes, 4 + 101 of printer information, 153 of directory and 21 tables of 6 bytes plus
// 7 entries of 7 bytes put the option, the first record, at 657. An added record or info line
// moves 657, 810 and 811.
const char* kSource = R"(file main
  base "DAMAGE"
  version "V:1.0.0"
  format 0x1000
  model "Damage"
  companion "DAMAGEC.DDD"

file companion
  base "DAMAGEC"
  version "V:1.0.0"
  format 0x1000
  model "Damage"

option 8 "Paper size"
  method list
  default 1
  item "A4"
    ref paper 9
    value short 9
  item "A3"
    ref paper 8
    value short 8

paper 9 "A4"
  size 1
  imageable 1
  margins 1

paper 8 "A3"
  size 1
  imageable 1
  margins 1

font 1 "Font"
  in companion
  faces "Face"

sizedata 1 lower 1 2 upper 3 4
)";

// Records of kSource by index in Pair::records.
constexpr size_t kOption = 0, kPaper9 = 3, kPaper8 = 4;

class DamageTest : public mrltest::RootTest {};

struct Row {
    const char* directive;
    // Checks the damaged files against the sound ones.
    std::function<void(const Encoded& sound, const Encoded& bad)> bytes;
    // Matched as a substring, because one damage can bring several messages and the row only asks
    // that this one is among them.
    const char* diagnostic; // a part of what the dumper says
};

// A table is a u32 list length, a u16 count and then 7-byte entries: selector at +0, id at +1,
// record offset at +3. Here n counts from 0, while the dumper's messages count entries from 1.
size_t EntryAt(const FileImage& f, uint16_t category, size_t n) { return f.table[category] + 6 + 7 * n; }

TEST_F(DamageTest, EveryDirectiveWritesWhatItNamesAndTheDumperSeesIt) {
    // Category 10 is the ninth directory entry, so its offset field lies at 6 + 7 * 8 + 3.
    // Truncating to 300 ends the file inside the printer information, which fills bytes 228 to
    // 328. The poke at 92 turns the big-endian format version 0x1000 into 0x0100; a paper body of
    // 23 bytes is then read as 18, without its 5 bytes of duplex, duplex sizes and additional
    // flag, and its length prefix no longer fits.
    const Row kRows[] = {
        {"main info-length +2",
         [](const Encoded& s, const Encoded& b) { EXPECT_EQ(U32At(b.main.bytes, 224), s.main.infoLength + 2); },
         "item 0 says the printer information is"},
        {"main directory 10 offset 99999",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U32At(b.main.bytes, b.main.directory + 6 + 7 * 8 + 3), 99999u); },
         "the offset table of category 10 at 99999: the table runs past the end of the file"},
        {"main table 10 count +1",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U16At(b.main.bytes, b.main.table[10] + 4), 3u); },
         "paper (category 10, entry 3, id 0) at offset"},
        {"main truncate 300",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(b.main.bytes.size(), 300u); },
         "runs past the end of the file"},
        {"main truncate -1",
         [](const Encoded& s, const Encoded& b) { EXPECT_EQ(b.main.bytes.size(), s.main.bytes.size() - 1); },
         "item (category 14, entry 2, id 2) at offset 811 of the main file: icon runs past the end of the file"},
        {"main poke 92 x\"00000100\"",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(b.main.bytes[94], 1); },
         "the length in front of the record says"},
        {"companion truncate 100",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(b.companion.bytes.size(), 100u); },
         "companion: the file is 100 bytes, shorter than its 224-byte header"},
        {"companion omit", [](const Encoded&, const Encoded& b) { EXPECT_FALSE(b.companion.write); },
         "the companion file it names cannot be read"},
        {"paper 9 prefix 7",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U32At(b.main.bytes, b.places[kPaper9].offset), 7u); },
         "the length in front of the record says 7 bytes"},
        {"paper 9 cut 10",
         [](const Encoded&, const Encoded& b) {
             // Ten bytes are the 4-byte prefix, the id, the name's length word and two of the
             // three stored bytes of "A4", so reading the name crosses into the next record.
             EXPECT_EQ(b.places[kPaper9].size, 10u);
             // The next record moves up against the cut one, so the cut leaves no gap and the
             // overrun meets real data of paper 8.
             EXPECT_EQ(b.places[kPaper8].offset, b.places[kPaper9].offset + 10);
         },
         "runs into paper (category 10, entry 2, id 8)"},
        {"paper 9 offset +3",
         [](const Encoded&, const Encoded& b) {
             // Only the table entry changes; the record stays put. Read 3 bytes late, the name's
             // length word falls on the stored bytes CB FF, which is 65483 and far beyond the
             // file.
             EXPECT_EQ(U32At(b.main.bytes, EntryAt(b.main, 10, 0) + 3), b.places[kPaper9].offset + 3);
         },
         "runs past the end of the file"},
        {"paper 9 selector 1", [](const Encoded&, const Encoded& b) { EXPECT_EQ(b.main.bytes[EntryAt(b.main, 10, 0)], 1); },
         "at offset"},
        {"paper 9 entry-id 77",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U16At(b.main.bytes, EntryAt(b.main, 10, 0) + 1), 77u); },
         "its table entry gives id 77, the record 9"},
        {"option 8 length items +2",
         [](const Encoded& s, const Encoded& b) { EXPECT_EQ(b.places[kOption].size, s.places[kOption].size); },
         "items: the list's length word says 8 bytes; its 2 elements take 6"},
        {"option 8 count items +1",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U16At(b.main.bytes, b.places[kOption].offset + 4 + 2 + 13 + 9), 3u); },
         "option (category 4, entry 1, id 8) at offset 657 of the main file: second-name runs past"},
        {"paper 9 length name +1", [](const Encoded&, const Encoded&) {}, "the length in front of the record says"},
        {"font 1 count faces +1", [](const Encoded&, const Encoded&) {}, "font (category 11, entry 1, id 1)"},
        {"item 14 2 offset -1",
         [](const Encoded&, const Encoded& b) { EXPECT_EQ(U32At(b.main.bytes, EntryAt(b.main, 14, 1) + 3), b.places[2].offset - 1); },
         "item (category 14, entry 2, id 2) at offset 810 of the main file"},
    };
    // One undamaged build serves as the reference for the rows that compare sizes and lengths with
    // it.
    Compiled sound = Compile(kSource);
    // Without a silent baseline, a message found below could come from kSource itself and not from
    // the directive.
    ASSERT_EQ(Messages(Dump(sound.files)), "");
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.directive);
        // Each row compiles the source anew with a single directive, so damages never add up and
        // rows can be reordered freely.
        Compiled bad = Compile(kSource, {row.directive});
        row.bytes(sound.files, bad.files);
        std::string said = Messages(Dump(bad.files));
        EXPECT_NE(said.find(row.diagnostic), std::string::npos) << said;
    }
}

// Two table entries that point at one record: it is decoded once, and the
// second entry is named (many entries at one large record would otherwise
// multiply it).
TEST_F(DamageTest, EntriesSharingARecordAreNamedAndReadOnce) {
    Compiled sound = Compile(kSource);
    // The distance is taken from the written layout, so it stays right when the paper record
    // changes size. Now it is 27: a 4-byte prefix and a 23-byte body.
    const long back = (long)sound.files.places[kPaper8].offset - (long)sound.files.places[kPaper9].offset;
    // The directive below writes its own minus sign, so the distance has to be positive, with
    // paper 8 stored after paper 9.
    ASSERT_GT(back, 0);
    Compiled bad = Compile(kSource, {"paper 8 offset -" + std::to_string(back)});
    Decoded d = Dump(bad.files);
    std::string said = Messages(d);
    EXPECT_NE(said.find("category 10 entry 2 points at the record of category 10 entry 1"), std::string::npos)
        << said;
    size_t papers = 0;
    // Records are counted by category rather than by id, so a second decoding of paper 9 would be
    // seen even though the entry says 8.
    for (const Record& r : d.pair.records) papers += r.category == 10;
    EXPECT_EQ(papers, 1u);
}

// References that name nothing: the compiler refuses them with the line;
// with `unchecked` it writes them and the dumper names them.
TEST_F(DamageTest, DanglingReferencesAreRefusedOrNamed) {
    struct Case {
        const char* record;
        int line;
        const char* message;
        // Needed where the two sides cannot say the same: the dumper has no source lines to point
        // to, and data that is too short appears to it as a read past the end.
        const char* dumped = nullptr; // what the dumper says, when it is not the message
    };
    // In the last case 2 elements of 2 bytes claim 4 bytes while 2 are stored. Its record is the
    // last in the file, at 636: 608 bytes up to the table entries, 2 entries of 7 and the 14-byte
    // sizedata record in front of it.
    const Case kCases[] = {
        {"input-tray 1 \"T\"\n  size 9\n", 8, "input-tray 1: size names sizedata 9, which is not there"},
        {"input-tray 1 \"T\"\n  size 1\n  papers 9 11\n", 9, "input-tray 1: papers names paper 9, which is not there"},
        {"option 8 \"P\"\n  items 4\n", 8, "option 8: its items name option item 4 of category 14, which is not there"},
        {"option 8 \"P\"\n  default 2\n  item \"A\"\n", 8, "option 8: default item 2 is beyond its 1 items"},
        {"option 8 \"P\"\n  constraints-a 3\n", 8, "option 8: constraints-a names constraint-a 3, beyond the 0 there are"},
        {"option 8 \"P\"\n  icon 5\n", 8, "option 8: icon names icondata 5, which is not there"},
        {"option 8 \"P\"\n  item \"A\"\n    value group 2\n", 9, "value: group 2 is beyond the 0 grouped records"},
        {"option 8 \"P\"\n  item \"A\"\n    ref paper 3\n", 9, "ref names paper 3, which is not there"},
        {"option 8 \"P\"\n  item \"A\"\n    id 5\n", 8, "its id differs from its position 1"},
        {"imcondition 1\n  place 0 0 4\n", 8, "imcondition 1: place names image 4, which is not there"},
        {"paper 9 \"A4\"\n  size 1\n  imageable 1\n  margins 0\n", 10, "margins names sizedata 0, which is not there"},
        {"paper 9 \"A4\"\n  size 1\n  imageable 1\n  margins 1\npaper 9 \"again\"\n  size 1\n  imageable 1\n  margins 1\n",
         11, "paper 9: the id is given twice (first at line 7): lookups by id find the first only",
         "paper 9: the id is given twice: lookups by id find the first only"},
        {"font 1 \"F\"\n  faces \"A\" \"\"\n", 8, "faces holds an empty face: the reader refuses the font"},
        {"image 1\n  kind 3\n", 7, "an image of kind 3 is refused by the reader"},
        {"image 1\n  kind 1\n  bitmap x\"424d\"\n", 9, "the bitmap needs at least its 14-byte file header"},
        {"icondata 1\n", 7, "an icon without data is refused by the reader"},
        {"grouped 1\n  element-type 3\n  element-size 2\n  count 2\n  data x\"0100\"\n", 7,
         "grouped 1: 2 elements of 2 bytes need 4 bytes of data, not 2",
         "grouped (category 20, entry 1, id 1) at offset 636 of the main file: data runs past the end of the file"},
    };
    const std::string head = "file main\n  base \"D\"\n  version \"V:1.0.0\"\n  format 0x1000\n  model \"D\"\n\n";
    // Gives every case a valid sizedata 1 to refer to, so the faulty reference is the only one
    // that fails. It comes last so that it does not shift the expected lines.
    const std::string sizes = "sizedata 1 lower 1 2 upper 3 4\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.record);
        std::string source = head + c.record + sizes;
        std::string fault = SourceFault(source);
        // The fault reads "LINE: message", so the part before the first colon is the line number.
        EXPECT_EQ(fault.substr(0, fault.find(':')), std::to_string(c.line)) << fault;
        EXPECT_NE(fault.find(c.message), std::string::npos) << fault;
        // The extra first line moves every source line down by one, which does no harm because
        // lines are no longer compared from here on.
        Compiled written = Compile("unchecked\n" + source);
        Decoded dumped = Dump(written.files);
        std::string said = Messages(dumped);
        EXPECT_NE(said.find(c.dumped ? c.dumped : c.message), std::string::npos) << said;
        // A record that runs past the end was not read whole, so its text cannot give the same
        // bytes again.
        if (said.find("runs past") == std::string::npos) {
            // What was written unchecked is dumped unchecked, and compiles again.
            Compiled again = Compile(PrintPair(dumped.pair, false));
            // The main file is enough, as none of these sources has a companion.
            EXPECT_EQ(again.files.main.bytes, written.files.main.bytes);
        }
    }
}

// Whatever the bytes, the dumper reads only inside the files, names what is
// wrong and still prints what it could read.
TEST_F(DamageTest, HostileBytesAreNamedAndNeverReadPast) {
    Compiled c = Compile(Fixture("every_newest.ddds"));
    const Bytes& main = c.files.main.bytes;
    const Bytes& companion = c.files.companion.bytes;
    // Covers every shorter length from 0 bytes to one byte less than the whole; the full length is
    // left out because it would give no diagnostic. The companion stays whole, so the message is
    // due to the cut.
    for (size_t n = 0; n < main.size(); ++n) {
        Bytes cut(main.begin(), main.begin() + n);
        Decoded d = Decode(cut, &companion);
        ASSERT_FALSE(d.diagnostics.empty()) << "the main file cut to " << n << " bytes";
    }
    for (int which = 0; which < 2; ++which) {
        const Bytes& sound = which ? companion : main;
        for (size_t i = 0; i < sound.size(); ++i) {
            Bytes flipped = sound;
            // XOR with 0xFF changes every bit, so the byte is sure to differ from the original
            // whatever it held.
            flipped[i] ^= 0xFF;
            Decoded d = which ? Decode(main, &flipped) : Decode(flipped, &companion);
            // Nothing is expected of the result, since a changed text byte can still be valid. The
            // point is that decoding and printing both come to an end on every such file.
            PrintPair(d.pair, false);
        }
    }
}

TEST_F(DamageTest, CMakeBuildsDamagedFixtures) {
    // Built by mrl_compile_ddd with -d "main truncate 500".
    std::string fixture = std::string(MRL_TEST_TOOLS_FIXTURES) + "/CUT.DDD";
    EXPECT_EQ(ReadFile(fixture).size(), 500u);
    Outcome dump = RunCommand(std::string(MRL_TEST_DDDDUMP) + " --companion " + MRL_TEST_TOOLS_FIXTURES + "/CUTC.DDD " +
                          fixture);
    // Status 2 means that the file was read but has faults, unlike 1 for a file that cannot be
    // opened.
    EXPECT_EQ(dump.status, 2) << dump.err;
    EXPECT_NE(dump.err.find("runs past the end of the file"), std::string::npos) << dump.err;
    // The model name sits in the header from byte 96, well before the cut at 500, so it has to
    // survive.
    EXPECT_NE(dump.out.find("model \"Every record type\""), std::string::npos) << "what can be read is printed";
}

} // namespace
