// Bad sources: each fault is refused with its line and a message that says
// what is wrong; the programs report them with the file name and a non-zero
// exit, and say what they cannot read.
#include "tools_testing.h"

#include "dddt_files.h"

#include "mrltest.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace toolstest;

namespace {

class SourceErrorTest : public mrltest::RootTest {};

const std::string kHead = "file main\n  base \"E\"\n  version \"V:1.0.0\"\n  format 0x1000\n  model \"E\"\n\n";

// Covers the source parser and the checks on whole blocks. Where a fault belongs to one field, its
// line is that field's; a fault of the file block as a whole, such as a version text without ':',
// is given at the block's first line.
TEST_F(SourceErrorTest, FaultsAreNamedAtTheirLine) {
    struct Case {
        std::string source;
        // Compared in full, unlike the substrings in the damage tests, so rewording a message
        // means changing it here too.
        std::string fault; // "LINE: message"
    };
    const Case kCases[] = {
        // The files.
        {"option 1 \"X\"\n", "1: the file blocks come before the records"},
        {"file main\n  base \"E\"\n", "1: the main file needs its format version (format 0x1000, ...)"},
        {"file side\n", "1: file main or file companion expected"},
        {kHead + "file main\n  format 1\n", "7: the main file is described twice"},
        {"file main\n  format 0x1000\n  format 0x100\n", "3: 'format' given twice"},
        {"file main\n  format 0x1000\n  model \"" + std::string(64, 'm') + "\"\n",
         "3: the model name takes at most 63 bytes"},
        {"file main\n  format 0x1000\n  version \"" + std::string(25, 'v') + "\"\n",
         "3: the version text takes at most 24 bytes"},
        {"file main\n  format 0x1000\n  info 42 1\n", "3: printer-information item 42 is outside 1..41"},
        {"file main\n  format 0x1000\n  info 5 256\n", "3: element of item 5 256 is outside 0..255"},
        {"file main\n  format 0x1000\n  info 2 1\n  info 2 2\n", "4: item 2 given twice (first at line 3)"},
        {"file main\n  format 0x1000\n  companion \"C.DDD\"\n",
         "1: the main file names a companion, but the source has no `file companion` block"},
        {"file main\n  format 0x1000\n  version \"nocolon\"\n", "1: main file: the version text has no ':': the reader refuses the file"},
        {"file main\n  format 0x1000\n  version \"V:1.256.0\"\n",
         "1: main file: the version text has a number above 255: the reader refuses the file"},
        {"file main\n  format 0x1000\n  version \"V:1.2\"\n",
         "1: main file: the version text ends right after the minor number: the reader refuses the file"},
        {"file main\n  format 0x1000\n  version \"V:1.0.0\"\n  info 40 res 1 0 \"A\"\n",
         "4: string id 0 names no string (allowed with `unchecked`)"},
        {"codepage 7777\n", "1: code page 7777 is not known"},
        {kHead + "codepage 932\n", "7: the code page comes before the file blocks"},
        // Texts and literals.
        {"file main\n  format 0x1000\n  model \"\xe6\x97\xa5\"\n",
         "3: the text has characters that code page 1252 cannot hold"},
        {"file main\n  format 0x1000\n  model \"open\n", "3: text without its closing quote"},
        {"file main\n  format 0x1000\n  model x\"abc\"\n", "3: a hex block needs two digits per byte"},
        {"file main\n  format 0x1000\n  model \"a\\qb\"\n", "3: unknown escape \\q"},
        {"file main\n  format 0x1000\n  ; \n", "3: unexpected character ';'"},
        // Records and fields.
        {kHead + "shelf 1\n", "7: unknown keyword 'shelf'"},
        {kHead + "item \"A\"\n", "7: an item stands under its option or in a loose-items block"},
        {kHead + "paper 9\n  size 1\n", "8: the paper's name expected after its id, found 'size'"},
        {kHead + "paper 70000 \"A\"\n", "7: paper id 70000 is outside 0..65535"},
        {kHead + "paper 9 \"A\"\n  in companion\n",
         "7: the record is in the companion, but the source has no `file companion` block"},
        {kHead + "paper 9 \"A\"\n  flag 1\n  flag 2\n", "9: 'flag' given twice"},
        {kHead + "paper 9 \"A\"\n  flag 256\n", "8: flag 256 is outside 0..255"},
        {kHead + "option 8 \"P\"\n  method dial\n", "8: unknown selection method 'dial' (check, list, single, range, input)"},
        {kHead + "option 8 \"P\"\n  items 1\n  item \"A\"\n", "7: an option takes either nested items or an items list"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value float 1\n", "9: unknown value type 'float'"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value short 40000\n", "9: short value 40000 is outside -32768..32767"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value string \"\"\n",
         "9: an empty string value is written `string none`"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value sized 4 word 1\n",
         "9: the size field 4 does not match the 2 data bytes (allowed with `unchecked`)"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value type 1 x\"0102\"\n",
         "9: the size field 2 does not match the 2 data bytes (a type 1 value keeps 1) (allowed with `unchecked`)"},
        {kHead + "option 8 \"P\"\n  item \"A\"\n    value sized 0 word 1\n",
         "9: a value of size 0 has no data; write `word none`"},
        {kHead + "constraint-a 1\n  when 8 op 1 short 9\n", "9: a connector (and, or, close, conn N) expected, found the end of the source"},
        {kHead + "constraint-a 1\n  when 8 short 9 and\n", "8: 'op' expected, found 'short'"},
        {kHead + "paper 9 \"A\"\n  damage cut\n", "9: byte count expected, found the end of the source"},
        {kHead + "paper 9 \"A\"\n  damage length flag +1\n", "8: field 'flag' has no length to damage"},
        {kHead + "paper 9 \"A\"\n  damage offset 3\n", "8: offset: a signed change such as +4 or -2 expected"},
        {kHead + "grouped 1\n  elements string 1\n", "8: elements are numbers: bool, short, word, long, dword, byte or int32"},
        // Structured blocks.
        {kHead + "font 1 \"F\"\n  metrics qfm\n    chars 0x20 0x21 0 0\n    widths 1\n  end\n",
         "9: the width table needs one width for every code from the first to the last character (2)"},
        {kHead + "font 1 \"F\"\n  metrics qfm\n    single 9 1\n    single 8 1\n  end\n",
         "9: single widths go in ascending code order (they are searched by halving)"},
        {kHead + "font 1 \"F\"\n  metrics qfm\n    weight 1\n    weight 2\n  end\n", "10: 'weight' given twice"},
        {kHead + "icondata 1\n  data dib 2 2 1\n    palette 0 0xffffff\n    pixels \"01\"\n  end\n",
         "8: the bitmap has 1 rows of pixels, not 2"},
        {kHead + "icondata 1\n  data dib 2 1 1\n    palette 0\n    pixels \"01\"\n  end\n",
         "8: pixel row 1 names a colour the palette lacks"},
        {kHead + "image 1\n  kind 1\n  bitmap dib 1 1 1\n    palette 0\n    pixels \"0\"\n    mask \"1\"\n  end\n",
         "12: only icons have a mask"},
        {kHead + "image 1\n  bitmap file \"/nonexistent/x.bmp\"\n", "8: cannot read /nonexistent/x.bmp"},
    };
    for (const Case& c : kCases) {
        // Puts the source into the failure output, as the cases have no names of their own.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(SourceFault(c.source), c.fault);
    }
}

// Runs the built programs as a user would and judges them by exit status, standard output and
// standard error. Files go under Root(), so the tests leave the working folder alone.
class ProgramTest : public mrltest::RootTest {
protected:
    // Returns the full path, so a call can stand directly inside a command line.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = Root() + "/" + name;
        // Binary mode keeps the text byte for byte, zero bytes included. The unnamed stream is
        // destroyed at the end of the statement, which closes the file before a program is started
        // on it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ProgramTest, CompilerReportsTheSourceLineAndFails) {
    std::string src = Write("bad.ddds", kHead + "paper 9 \"A\"\n  flag 300\n");
    Outcome r = RunCommand(std::string(MRL_TEST_DDDC) + " -o " + Root() + "/BAD.DDD " + src);
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is compared, which also shows that one fault gives one line with
    // nothing after it.
    EXPECT_EQ(r.err, src + ":8: error: flag 300 is outside 0..255\n");
    // access returns 0 for a file that exists, so any other result means that no output was left
    // behind.
    EXPECT_NE(access((Root() + "/BAD.DDD").c_str(), F_OK), 0) << "nothing is written for a bad source";

    // Without -o or --canonical the compiler has nothing to produce, and it answers with its usage
    // text and not with an error in the source.
    Outcome usage = RunCommand(std::string(MRL_TEST_DDDC) + " " + src);
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find("usage: dddc"), std::string::npos);

    Outcome missing = RunCommand(std::string(MRL_TEST_DDDC) + " -o x.DDD " + Root() + "/none.ddds");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;

    // The directive is well formed but names a record that the source lacks. The single quotes
    // keep its spaces inside one argument.
    Outcome damage = RunCommand(std::string(MRL_TEST_DDDC) + " -d 'paper 10 cut 1' -o " + Root() + "/X.DDD " +
                            Write("ok.ddds", kHead + "paper 9 \"A\"\n"));
    EXPECT_EQ(damage.status, 1);
    EXPECT_NE(damage.err.find("damage \"paper 10 cut 1\": the source has no paper 10"), std::string::npos) << damage.err;
}

TEST_F(ProgramTest, CompilerWritesThePairAndTheDumperReadsItBack) {
    // Dropping the last character removes the blank line that closes the head, so the companion
    // line still belongs to the `file main` block. The text has to stay in the printer's own form,
    // field order and blank lines included, because it is compared with printed output below.
    std::string source = kHead.substr(0, kHead.size() - 1) + "  companion \"Side.DDD\"\n\n"
                         "file companion\n  base \"S\"\n  version \"V:1.0.0\"\n  format 0x0100\n  model \"E\"\n\n"
                         "paper 9 \"A4\"\n  in companion\n  size 1\n  imageable 1\n  margins 1\n\n"
                         "sizedata 1 lower 1 2 upper 3 4\n";
    std::string src = Write("pair.ddds", source);
    Outcome c = RunCommand(std::string(MRL_TEST_DDDC) + " -o " + Root() + "/PAIR.DDD " + src);
    ASSERT_EQ(c.status, 0) << c.err;
    // The companion takes its name from the source and its folder from the -o path.
    EXPECT_EQ(access((Root() + "/Side.DDD").c_str(), F_OK), 0) << "the companion goes beside the main file";

    Outcome canonical = RunCommand(std::string(MRL_TEST_DDDC) + " --canonical " + src);
    EXPECT_EQ(canonical.status, 0);
    // Printing a source that is already canonical must change nothing.
    EXPECT_EQ(canonical.out, source);

    // No --companion is given, so the dumper has to find Side.DDD through the name stored in the
    // main file.
    Outcome d = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + Root() + "/PAIR.DDD");
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.err, "");
    // This closes the circle: text to two files and back to the same text, including which file
    // holds the paper.
    EXPECT_EQ(d.out, source);

    // A missing companion is named, and what the main file holds is still printed.
    unlink((Root() + "/Side.DDD").c_str());
    Outcome lost = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + Root() + "/PAIR.DDD");
    EXPECT_EQ(lost.status, 2);
    EXPECT_NE(lost.err.find("cannot read the companion"), std::string::npos) << lost.err;
    // Paper 9 lives in the companion, but its table entry is in the main file, so the dumper can
    // still name what it could not read.
    EXPECT_NE(lost.err.find("category 10 entry 1 is in the companion file, which cannot be read"), std::string::npos)
        << lost.err;
    EXPECT_NE(lost.out.find("file main"), std::string::npos);

    // A companion name with a folder in it is not followed: neither written
    // outside the output's folder nor read from elsewhere.
    mkdir((Root() + "/out").c_str(), 0777);
    std::string escaping = source;
    // Ten characters are the name and its two quotes. The first match is the companion line of the
    // main block.
    escaping.replace(escaping.find("\"Side.DDD\""), 10, "\"../Esc.DDD\"");
    Outcome refused = RunCommand(std::string(MRL_TEST_DDDC) + " -o " + Root() + "/out/ESC.DDD " +
                                 Write("esc.ddds", escaping));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no bare file name"), std::string::npos) << refused.err;
    EXPECT_NE(access((Root() + "/Esc.DDD").c_str(), F_OK), 0) << "nothing written outside the output's folder";
    // An explicit --companion path settles where the companion is written but leaves the stored
    // name as it is. This is how the test obtains a main file that names "../Esc.DDD".
    Outcome given = RunCommand(std::string(MRL_TEST_DDDC) + " --companion " + Root() + "/out/E2.DDD -o " + Root() +
                               "/out/ESC.DDD " + Root() + "/esc.ddds");
    ASSERT_EQ(given.status, 0) << given.err;
    Outcome escDump = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + Root() + "/out/ESC.DDD");
    // The main file itself is readable, so this is status 2: the dump goes on without the
    // companion.
    EXPECT_EQ(escDump.status, 2);
    EXPECT_NE(escDump.err.find("the companion name \"../Esc.DDD\" is no bare file name"), std::string::npos)
        << escDump.err;

    Outcome none = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + Root() + "/NONE.DDD");
    // An unreadable main file leaves nothing to print, hence status 1 and not 2.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("cannot read"), std::string::npos);

    // One hundred zero bytes: the file opens and reads, but ends before the 224-byte header does.
    std::string shortFile = Write("SHORT.DDD", std::string(100, '\0'));
    Outcome trunc = RunCommand(std::string(MRL_TEST_DDDDUMP) + " " + shortFile);
    EXPECT_EQ(trunc.status, 2);
    // The exact comparison shows that the dumper stops at the short header and adds no further
    // messages about fields that lie beyond it.
    EXPECT_EQ(trunc.err, "ddddump: " + shortFile + ": main: the file is 100 bytes, shorter than its 224-byte header\n");
}

} // namespace

// The one rule for bare file names, the same as the reader's
// (tests/common/ddd_file_test.cpp): "." and ".." name folders.
TEST(BareFileNameTest, OnlyANameWithoutFolderIsBare) {
    // Both slashes count as folder separators on every platform, and so does a drive prefix as in
    // "C:x.DDD". Dots alone do not decide it: "..." and "a..b" are ordinary names, and only the
    // exact names "." and ".." are folders. The empty name is refused as well.
    struct Case {
        const char* name;
        bool bare;
    } cases[] = {
        {"MRLCMFPS.DDD", true}, {"a", true},    {"...", true},  {".hidden", true}, {"a..b", true},
        {"", false},            {".", false},   {"..", false},  {"..\\x.DDD", false}, {"dir/x.DDD", false},
        {"C:x.DDD", false},     {"\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dddt::IsBareFileName(c.name), c.bare) << c.name;
}
