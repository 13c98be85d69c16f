// The job-control head of models compiled from source strings: the records'
// lines in order, the repeat rule, the condition groups, form-registration
// jobs, hinted records in both dialects, the booklet surface count at the
// "%" record, refused records, the sizes and the trailer pieces, and heads
// that do not fit their buffer.
#include "constraints/tolm_testbed.h"

#include "ddm_ids.h"

#include <algorithm>
#include <cstring>

using namespace tolmtest;
using Lines = std::vector<std::string>;

namespace {

// The fixture adds nothing to TolmTest; it gives these tests a suite of their own. Each test gets
// a new fixture object. Within one test, settings made with Put and Text stay in force when
// another model is opened, so a test may set them before Open or go on using them after it.
class TolmHeadTest : public TolmTest {};

// Conditions that hold or fail with duplex (DDM 16) at 2.
const std::string kTrue = "16 op 1 short 2";
// Neither string carries a connector, so each use has to append one, such as " and", " or" or "
// close".
const std::string kFalse = "16 op 1 short 1";

TEST_F(TolmHeadTest, AModelWithoutCommandRecordsGivesTheUniversalExitAlone) {
    for (DWORD flags : {kPjl, kBare}) {
        ASSERT_TRUE(Open(Model(flags)));
        Head h = WriteHead();
        EXPECT_EQ(h.result, TOLM_UEL_BYTES);
        EXPECT_EQ(h.text, std::string("\x1B%-12345X"));
        // The exit is 9 bytes long and the result leaves out the NUL, so 10 bytes is the smallest
        // buffer that works and 9 already overflows.
        EXPECT_EQ(WriteHead(TOLM_UEL_BYTES + 1).result, TOLM_UEL_BYTES) << "the exit and its NUL";
        EXPECT_EQ(WriteHead(TOLM_UEL_BYTES).result, TOLM_ERR_OVERFLOW) << "no room for the NUL";
    }
}

TEST_F(TolmHeadTest, RecordsGoOutInOrderEachOnItsLine) {
    ASSERT_TRUE(Open(Model(kPjl) + Tolm(1, "@PJL SET RESOLUTION=", "600") + Tolm(2, "%") +
                     Tolm(3, "@PJL SET JOBATTR=", "\"@TNSV=ON\"") + Tolm(4, "@PJL SET A=", "1", {"when " + kFalse + " and"})));
    // The setting is made after Open, because conditions are evaluated when the head is written
    // and not when the model is loaded. With duplex at 2, record 4 asks for 1 and drops out.
    Put(DDM_DUPLEX, 2);
    EXPECT_EQ(HeadLines(), (Lines{"@PJL SET RESOLUTION=600", "@PJL SET JOBATTR=\"@TNSV=ON\""}))
        << "the \"%\" record writes nothing of its own; a record whose conditions fail nothing at all";
}

// Once a record has been written, the records that directly follow it with the same command are
// skipped. For JOBATTR in the PJL dialect the attribute key counts as part of the command. With
// duplex at 3, the conditions for 1 and for 2 both fail, nothing has been written yet, and the
// third record supplies X=C.
TEST_F(TolmHeadTest, RepeatedCommandsGoOutOnceUntilAnotherCommandComesBetween) {
    const std::string x = "@PJL SET X=";
    // The length is 9 + 120 + 1 = 130 characters, past the 128 limit of what is remembered, so its
    // second record is written as well.
    const std::string longCommand = "@PJL SET " + std::string(120, 'L') + "=";
    struct Case {
        const char* what;
        DWORD flags;
        // This is model source text, appended to the output of Model; the order of the Tolm calls
        // is the order of the records.
        std::string records;
        WORD duplex;
        Lines expected;
    } cases[] = {
        {"the first whose conditions hold", kPjl,
         Tolm(1, x, "A", {"when 16 op 1 short 1 close"}) + Tolm(2, x, "B", {"when 16 op 1 short 2 close"}) +
             Tolm(3, x, "C"),
         1, {"@PJL SET X=A"}},
        {"a record that failed leaves the next one its chance", kPjl,
         Tolm(1, x, "A", {"when 16 op 1 short 1 close"}) + Tolm(2, x, "B", {"when 16 op 1 short 2 close"}) +
             Tolm(3, x, "C"),
         2, {"@PJL SET X=B"}},
        {"none held: the last one without conditions", kPjl,
         Tolm(1, x, "A", {"when 16 op 1 short 1 close"}) + Tolm(2, x, "B", {"when 16 op 1 short 2 close"}) +
             Tolm(3, x, "C"),
         3, {"@PJL SET X=C"}},
        {"another command between: evaluated again", kPjl,
         Tolm(1, x, "1") + Tolm(2, "@PJL SET Y=", "2") + Tolm(3, x, "3"), 2,
         {"@PJL SET X=1", "@PJL SET Y=2", "@PJL SET X=3"}},
        {"attribute keys with and without a leading quote are one", kPjl,
         Tolm(1, "@PJL SET JOBATTR=", "\"@DUPX=OFF\"", {"when " + kTrue + " close"}) +
             Tolm(2, "@PJL SET JOBATTR=", "@DUPX=ON"),
         2, {"@PJL SET JOBATTR=\"@DUPX=OFF\""}},
        {"and the other way round", kPjl,
         Tolm(1, "@PJL SET JOBATTR=", "@DUPX=ON", {"when " + kTrue + " close"}) +
             Tolm(2, "@PJL SET JOBATTR=", "\"@DUPX=OFF\""),
         2, {"@PJL SET JOBATTR=@DUPX=ON"}},
        {"the key of a record that failed does not skip the next", kPjl,
         Tolm(1, "@PJL SET JOBATTR=", "\"@DUPX=OFF\"", {"when " + kFalse + " close"}) +
             Tolm(2, "@PJL SET JOBATTR=", "@DUPX=ON"),
         2, {"@PJL SET JOBATTR=@DUPX=ON"}},
        {"attributes of other keys all go out", kPjl,
         Tolm(1, "@PJL SET JOBATTR=", "\"@DUPX=OFF\"") + Tolm(2, "@PJL SET JOBATTR=", "\"@STPL=LEFT2\""), 2,
         {"@PJL SET JOBATTR=\"@DUPX=OFF\"", "@PJL SET JOBATTR=\"@STPL=LEFT2\""}},
        {"hinted records are told apart by their argument", kPjl,
         Tolm(1, "@PJL SET JOBATTR=", "@DUPL=", {"hint 16"}) + Tolm(2, "@PJL SET JOBATTR=", "@DUPL=", {"hint 16"}) +
             Tolm(3, "@PJL SET JOBATTR=", "@ZOOM=", {"hint 263"}),
         2, {"@PJL SET JOBATTR=\"@DUPL=2\"", "@PJL SET JOBATTR=\"@ZOOM=0\""}},
        {"the bare dialect compares the command", kBare, Tolm(1, "@DUPX=", "OFF") + Tolm(2, "@DUPX=", "ON"), 2,
         {"@DUPX=OFF"}},
        {"a command of 128 characters or more is not remembered", kPjl,
         Tolm(1, longCommand, "1") + Tolm(2, longCommand, "2"), 2, {longCommand + "1", longCommand + "2"}},
    };
    // Each case opens its own model, so no command remembered from one case can affect the next. A
    // model that fails to open ends the whole test, while a wrong head only marks its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open(Model(c.flags) + c.records));
        Put(DDM_DUPLEX, c.duplex);
        EXPECT_EQ(HeadLines(), c.expected);
    }
}

// Conditions are walked in order, and "close" ends a group. The first closed group that holds ends
// the walk as true; a failed one hands over to the next group. In an open list of "and" members
// the last one decides: false then true is written, true then false is not. Members joined by "or"
// form a chain that holds if one of them does, and the chain then counts as a single member of its
// group.
TEST_F(TolmHeadTest, ConditionGroupsHoldByTheirConnectors) {
    const std::string T = kTrue, F = kFalse;
    struct Case {
        const char* what;
        // The word "when" is added later, when the records are built.
        std::vector<std::string> conditions; // each "ITEM connector"
        bool written;
    } cases[] = {
        {"no condition", {}, true},
        {"one true", {T + " and"}, true},
        {"one false", {F + " and"}, false},
        {"a closed group with a false member", {T + " and", F + " close"}, false},
        {"a closed group that fails at its first member", {F + " and", T + " close"}, false},
        {"the second of two closed groups holds", {F + " close", T + " close"}, true},
        {"a true closed group ends the walk", {T + " close", F + " and"}, true},
        {"an open last group: a false member only resets", {F + " close", F + " and", T + " and"}, true},
        {"an open list: false, then true", {F + " and", T + " and"}, true},
        {"an open list ending false", {T + " and", F + " and"}, false},
        {"or members all false", {F + " or", F + " or", F + " or"}, false},
        {"one true or member suffices", {F + " or", T + " or", F + " or"}, true},
        {"a true or member stands for its closed chain", {T + " or", F + " close"}, true},
        {"a true chain's closing member ends the walk", {T + " or", F + " close", F + " and"}, true},
        {"the chain's last member true", {F + " or", T + " close"}, true},
        {"an or chain and a false member", {T + " or", F + " and", F + " close"}, false},
        {"a failed chain, then a true group", {F + " or", F + " close", T + " close"}, true},
        {"connector 4 closes a group too", {F + " conn 4", T + " and"}, true},
        {"a condition without value is false", {"16 op 1 short none and"}, false},
        {"operators: 2 not equal", {"16 op 2 short 1 and"}, true},
        {"3 less, signed", {"274 op 3 short 0 and"}, true},     // -5 < 0
        {"5 greater, unsigned", {"263 op 5 word 100 and"}, true}, // 65535 > 100
        {"4 less or equal", {"263 op 4 word 65535 and"}, true},
        {"6 greater or equal", {"1825 op 6 long -7 and"}, true},
        {"12 compares for equality", {"16 op 12 short 2 and"}, true},
        {"booleans", {"1320 op 1 bool 1 and"}, true},
        {"strings, exactly", {"1795 op 1 string \"Memo\" and"}, true},
        {"strings differ in case", {"1795 op 1 string \"memo\" and"}, false},
    };
    // All cases share one model and one head. Each record has a command of its own, C0, C1 and so
    // on, since the repeat rule would otherwise drop every record after the first one written.
    std::string records;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::vector<std::string> fields;
        for (const std::string& w : cases[i].conditions) fields.push_back("when " + w);
        records += Tolm((int)i + 1, "@PJL SET C" + std::to_string(i) + "=", "1", fields);
    }
    ASSERT_TRUE(Open(Model(kPjl) + records));
    Put(DDM_DUPLEX, 2);
    // Stored as 65531 in 16 bits. The condition "less than 0" holds only if the short is read as
    // signed, giving -5.
    Put(274, (WORD)-5);
    // The opposite check: as a signed number this would be -1 and not greater than 100, so the
    // word must be compared unsigned.
    Put(263, 65535);
    Put(1825, (DWORD)-7);
    Put(1320, 1);
    Text(1795, u"Memo");
    Lines lines = HeadLines();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::string line = "@PJL SET C" + std::to_string(i) + "=1";
        // Whole lines are compared, so C1=1 cannot be mistaken for C11=1.
        bool written = std::find(lines.begin(), lines.end(), line) != lines.end();
        EXPECT_EQ(written, cases[i].written) << cases[i].what;
    }
}

// An unusable condition differs from a false one: a false condition drops only its record, while
// an unusable one makes the whole call return an error code. Each row expects the code for its own
// kind of fault.
TEST_F(TolmHeadTest, ConditionsThatCannotBeEvaluatedFailTheHead) {
    struct Case {
        const char* condition;
        int expected;
    } cases[] = {
        {"16 op 9 short 2 and", TOLM_ERR_OPERATOR},
        {"16 op 0 short 2 and", TOLM_ERR_OPERATOR},
        {"16 op 13 short 2 and", TOLM_ERR_OPERATOR},
        {"1320 op 3 bool 1 and", TOLM_ERR_OPERATOR_TYPE},
        {"1795 op 5 string \"Memo\" and", TOLM_ERR_OPERATOR_TYPE},
        {"304 op 1 logfont x\"01 02 03 04\" and", TOLM_ERR_TYPE},
        {"16 op 1 word 2 and", TOLM_ERR_COND_TYPE},   // duplex is a short
        {"16 op 1 type 2 x\"02\" and", TOLM_ERR_SIZE}, // one byte of a short
        {"60000 op 1 short 2 and", TOLM_ERR_RANGE},
        {"337 op 1 short 2 and", TOLM_ERR_ACCESS}, // in a range, but no item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // The first record is valid and unconditional, so the error has to come from the second
        // one and must replace the result even though a line came before it.
        ASSERT_TRUE(Open(Model(kPjl, 0x500, "", 100, true) + Tolm(1, "@PJL SET A=", "1") +
                         Tolm(2, "@PJL SET B=", "2", {std::string("when ") + c.condition})));
        EXPECT_EQ(WriteHead().result, c.expected);
    }
}

TEST_F(TolmHeadTest, AFormRegistrationJobSendsOnlyTheMarkedRecords) {
    Put(DDM_FORMREG_JOB, 1);
    // Before format 0x500 no record carries the mark: not even the "%" record.
    ASSERT_TRUE(Open(Model(kPjl, 0x400) + Tolm(1, "@PJL SET A=", "1") + Tolm(2, "%") + Tolm(3, "@PJL SET B=", "2")));
    Head h = WriteHead();
    EXPECT_EQ(h.result, TOLM_UEL_BYTES);
    EXPECT_EQ(h.text, std::string(mrltest::pjl::kUel));

    // The values 1 and 0x11 pass and 2 does not, so the lowest bit is the mark and other bits do
    // not matter. Record 2 is skipped but its command is still remembered, which takes record 3
    // with it.
    ASSERT_TRUE(Open(Model(kPjl) + Tolm(1, "@PJL SET A=", "1", {"additional-flag 1"}) +
                     Tolm(2, "@PJL SET B=", "2", {"additional-flag 2"}) +
                     Tolm(3, "@PJL SET B=", "3", {"additional-flag 1"}) +
                     Tolm(4, "@PJL SET C=", "4", {"additional-flag 0x11"})));
    EXPECT_EQ(HeadLines(), (Lines{"@PJL SET A=1", "@PJL SET C=4"}))
        << "an unmarked record is skipped, and with it the marked one of its command that follows";

    // The same open model is used again, since the job kind is read when the head is written. Now
    // record 2 goes out, and record 3 falls to the ordinary repeat rule.
    Put(DDM_FORMREG_JOB, 0);
    EXPECT_EQ(HeadLines(), (Lines{"@PJL SET A=1", "@PJL SET B=2", "@PJL SET C=4"})) << "any other job sends all";
}

TEST_F(TolmHeadTest, HintedRecordsTakeTheSettingsValue) {
    // A printer: hints go to the generic formatter.
    ASSERT_TRUE(Open(Model(kPjl) + Tolm(1, "@PJL SET JOBATTR=", "@DUPL=", {"hint 16"}) +
                     Tolm(2, "@PJL SET JOBNAME=", "", {"hint 1795"}) +
                     Tolm(3, "@PJL SET MAILBOX=", "", {"hint 435"}) + Tolm(4, "@PJL SET ZOOM=", "", {"hint 263"}) +
                     Tolm(5, "@PJL SET JOBATTR=", "@NONE=", {"hint 60000"}) +
                     Tolm(6, "@PJL SET FONT=", "", {"hint 304"}) + Tolm(7, "@PJL SET EMPTY=", "", {"hint 297"}) +
                     Tolm(8, "@PJL SET JOBATTR=", "@FLAG=", {"hint 1320"})));
    // Item 297 is deliberately left unset here: its record still produces a line, with an empty
    // quoted string.
    Put(DDM_DUPLEX, 3);
    Put(263, 150);
    Put(1320, 1);
    Text(1795, u"Memo \"Q3\"\r\n@PJL EOJ");
    Text(DDM_MAILBOX_TEXT, u"Box7");
    // Eight records give six lines. Hints 60000 and 304 lose only their own line, and the records
    // after them still go out. For JOBATTR the quotes enclose both key and value, as in "@DUPL=3".
    EXPECT_EQ(HeadLines(), (Lines{
                               "@PJL SET JOBATTR=\"@DUPL=3\"",
                               "@PJL SET JOBNAME=\"Memo Q3@PJL EOJ\"", // quotes and line ends cannot leave the line
                               "@PJL SET MAILBOX=Box7",                // the one string without quotes
                               "@PJL SET ZOOM=150",                    // numbers without
                               // no line for a value that cannot be read or written
                               "@PJL SET EMPTY=\"\"",
                               "@PJL SET JOBATTR=\"@FLAG=ON\"",
                           }));

    // In the bare dialect a formatter's failure fails the head.
    ASSERT_TRUE(Open(Model(kBare) + Tolm(1, "@DUPL=", "", {"hint 16"}) + Tolm(2, "@JOBN=", "", {"hint 1795"})));
    // This replaces the earlier text, while duplex is still 3. Strings in this dialect go out
    // without quotes.
    Text(1795, u"Memo");
    EXPECT_EQ(HeadLines(), (Lines{"@DUPL=3", "@JOBN=Memo"}));
    // Hint 60000 cost the PJL head above a single line; here the same hint makes the call return
    // the range error, although the record before it is good.
    ASSERT_TRUE(Open(Model(kBare) + Tolm(1, "@DUPL=", "", {"hint 16"}) + Tolm(2, "@NONE=", "", {"hint 60000"})));
    EXPECT_EQ(WriteHead().result, TOLM_ERR_RANGE);
}

TEST_F(TolmHeadTest, RecordsWithoutTheirTextsAreRefused) {
    struct Case {
        const char* what;
        DWORD flags;
        std::string record;
        // Either an error code or, for the accepted record, the length of the whole head: 9 + 13 +
        // 25 = 47 bytes.
        int expected;
    } cases[] = {
        {"no command", kPjl, Tolm(1, "", "1"), TOLM_ERR_NO_COMMAND},
        {"neither hint nor argument", kPjl, Tolm(1, "@PJL SET A="), TOLM_ERR_NO_ARGUMENT},
        {"an attribute without \"=\"", kPjl, Tolm(1, "@PJL SET JOBATTR=", "\"@DUPX\""), TOLM_ERR_KEY},
        {"the same in the bare dialect is a plain record", kBare, Tolm(1, "@PJL SET JOBATTR=", "\"@DUPX\""),
         (int)(TOLM_UEL_BYTES + strlen("@PJL SET Z=0\n@PJL SET JOBATTR=\"@DUPX\"\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid record comes first, so the result depends on the record under test. Its number 9
        // does not clash with the number 1 used by the cases.
        ASSERT_TRUE(Open(Model(c.flags) + Tolm(9, "@PJL SET Z=", "0") + c.record));
        EXPECT_EQ(WriteHead().result, c.expected);
    }
}

TEST_F(TolmHeadTest, TheBookletCountTakesItsPlaceAtThePercentRecord) {
    const std::string records = Tolm(1, "@PJL SET A=", "1") + Tolm(2, "%") + Tolm(3, "@PJL SET B=", "2");
    // 9 bytes of exit and 13 of the first line, so the placeholder starts at offset 22.
    const size_t before = TOLM_UEL_BYTES + strlen("@PJL SET A=1\n");
    // All three settings are needed for the booklet line, together with the device's flag; the
    // last part of the test takes them away one at a time.
    Put(DDM_LAYOUT_KIND, 2);
    Put(DDM_BOOKLET_KIND, 1);
    Put(DDM_BOOKLET1_HEADER_AT_END, 1);

    ASSERT_TRUE(Open(Model(kPjl | TOLM_FLAG_BOOKLET_COUNT) + records));
    // A value no head could produce, so the check below proves that the call stored the offset
    // itself.
    param_.bktpOffset = 0xdeadbeef;
    Head h = WriteHead();
    ASSERT_GT(h.result, 0);
    EXPECT_EQ(param_.bktpOffset, before) << "the placeholder's offset";
    // With no surface count given, the "%" record reserves a line of 38 spaces, and the next
    // record starts after its newline.
    EXPECT_EQ(h.text.substr(before), std::string(38, ' ') + "\n@PJL SET B=2\n");

    // With the count known, the finished line is written at once. The offset is spoiled again to
    // show that the call resets it to 0.
    param_.bookletSurfaces = 12;
    param_.bktpOffset = 0xdeadbeef;
    EXPECT_EQ(HeadLines(), (Lines{"@PJL SET A=1", "@PJL SET JOBATTR=\"@BKTP=12\"", "@PJL SET B=2"}));
    EXPECT_EQ(param_.bktpOffset, 0u) << "a known count needs no placeholder";

    // Zero stands for an unknown count, so the placeholder returns; in the bare dialect it is 20
    // spaces wide.
    param_.bookletSurfaces = 0;
    ASSERT_TRUE(Open(Model(kBare | TOLM_FLAG_BOOKLET_COUNT) + records));
    EXPECT_EQ(HeadLines(), (Lines{"@PJL SET A=1", std::string(20, ' '), "@PJL SET B=2"}));

    // Nothing without the device's flag, or without each of the settings.
    struct Case {
        DWORD flags;
        // An id of 0 means that the row changes no setting; that row tests the missing flag alone.
        WORD id;
        DWORD value;
    } without[] = {
        {kPjl, 0, 0},
        {kPjl | TOLM_FLAG_BOOKLET_COUNT, DDM_LAYOUT_KIND, 1},
        {kPjl | TOLM_FLAG_BOOKLET_COUNT, DDM_BOOKLET_KIND, 2},
        {kPjl | TOLM_FLAG_BOOKLET_COUNT, DDM_BOOKLET1_HEADER_AT_END, 0},
    };
    for (const Case& c : without) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(Open(Model(c.flags) + records));
        if (c.id) Put(c.id, c.value);
        param_.bktpOffset = 0;
        EXPECT_EQ(HeadLines(), (Lines{"@PJL SET A=1", "@PJL SET B=2"}));
        EXPECT_EQ(param_.bktpOffset, 0u);
        // The changed setting is put back so that each row fails for its own reason only. If the
        // layout kind stayed at 1, the rows after it would pass whatever their own setting did.
        if (c.id == DDM_LAYOUT_KIND) Put(c.id, 2);
        if (c.id == DDM_BOOKLET_KIND) Put(c.id, 1);
        if (c.id == DDM_BOOKLET1_HEADER_AT_END) Put(c.id, 1);
    }
}

TEST_F(TolmHeadTest, AHeadThatDoesNotFitItsBufferFails) {
    ASSERT_TRUE(Open(Model(kPjl) + Tolm(1, "@PJL SET A=", "1") + Tolm(2, "@PJL SET JOBATTR=", "@DUPL=", {"hint 16"}) +
                     Tolm(3, "@PJL SET JOBNAME=", "", {"hint 1795"})));
    Put(DDM_DUPLEX, 2);
    Text(1795, u"Memo");
    // The full text is 9 + 13 + 27 + 24 = 73 bytes. Capacities 1 to 73 must therefore fail, and 74
    // is the first that fits.
    Head whole = WriteHead();
    ASSERT_EQ(whole.text, std::string(mrltest::pjl::kUel) +
                              "@PJL SET A=1\n@PJL SET JOBATTR=\"@DUPL=2\"\n@PJL SET JOBNAME=\"Memo\"\n");
    // Every capacity short of the text and its NUL, the hinted lines' closing
    // quotes included: no write past it, and the shortage reported.
    for (size_t capacity = 1; capacity <= whole.text.size(); ++capacity)
        EXPECT_EQ(WriteHead(capacity).result, TOLM_ERR_OVERFLOW) << capacity;
    EXPECT_EQ(WriteHead(whole.text.size() + 1).result, (int)whole.text.size());
}

TEST_F(TolmHeadTest, SizesAndTrailerPieces) {
    struct Case {
        DWORD flags;
        std::string more;
        // Wider than 32 bits, so that 0x80000000 can be written as a positive number in the table.
        long long base;
        // The sums show what each part adds. The three flags bring 41 + 37 + 47 = 125 bytes in the
        // PJL dialect but 23 + 18 + 28 = 69 in the bare one. Info entries 24 and 25 add their
        // product, 100 * 600 = 60000.
        int expected;
    } cases[] = {
        // 100 + 9 + 20 + 84 + 41 + 37 + 47 + 66 + 9783
        {kPjl | TOLM_FLAG_BOOKLET_COUNT | TOLM_FLAG_NUP_LIBRARY | TOLM_FLAG_HOST_LIBRARY, "", 100, 10187},
        // 100 + 9 + 84 + 23 + 18 + 28 + 47 + 9783
        {TOLM_FLAG_BOOKLET_COUNT | TOLM_FLAG_NUP_LIBRARY | TOLM_FLAG_HOST_LIBRARY, "", 100, 10092},
        {kPjl, "", 2048, 2048 + 9 + 20 + 84 + 66 + 9783},
        {kBare, "", 1, 1 + 9 + 84 + 47 + 9783},
        {kPjl, "  info 23 1\n  info 24 100\n  info 25 600\n", 100, 100 + 9 + 20 + 84 + 66 + 9783 + 60000},
        {kPjl, "", 0, TOLM_ERR_BASE_SIZE},
        {kPjl, "", 0x80000000LL, TOLM_ERR_BASE_SIZE}, // negative as a signed number
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(Model(c.flags, 0x500, c.more, c.base, true)));
        EXPECT_EQ(tolm_bufferSizeHead(&main_, &companion_), c.expected) << std::hex << c.flags;
    }

    // The size functions for the exit, the tail and the end of job report 5 bytes more than the
    // text written: 14 for 9 here, 23 for 18 and 20 for 15 for the tail. A buffer of the reported
    // size thus has room for the NUL.
    EXPECT_EQ(tolm_bufferSizeUniversalExit(), 14);
    char buffer[32];
    EXPECT_EQ(tolm_getTOLMCommandsUniversalExit(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, mrltest::pjl::kUel);
    for (DWORD flags : {kPjl, kBare}) {
        ASSERT_TRUE(Open(Model(flags)));
        // kBare is zero, so the flags alone select the dialect's texts and sizes here.
        const std::string end = flags ? "@PJL EOJ\n" : "@EOJO\n";
        EXPECT_EQ(tolm_bufferSizeTail(&main_, &companion_), flags ? 23 : 20);
        EXPECT_EQ(tolm_bufferSizeEndOfJob(&main_, &companion_), flags ? 14 : 11);
        // The filler leaves no zero byte behind, so the string comparison succeeds only if the
        // call ends its text with a NUL.
        memset(buffer, 'x', sizeof buffer);
        ASSERT_EQ(tolm_getTOLMCommandsTail(&main_, &companion_, buffer, sizeof buffer), flags ? 18 : 15);
        EXPECT_EQ(std::string(buffer), mrltest::pjl::kUel + end);
        ASSERT_EQ(tolm_getTOLMCommandsEndOfJob(&main_, &companion_, buffer, sizeof buffer), flags ? 9 : 6);
        EXPECT_EQ(std::string(buffer), end);
        // The capacity equals the text length, 18 or 15 bytes, which is one short of the NUL. The
        // end-of-job check below does the same with 9 and 6.
        EXPECT_EQ(tolm_getTOLMCommandsTail(&main_, &companion_, buffer, TOLM_UEL_BYTES + end.size()),
                  TOLM_ERR_OVERFLOW);
        EXPECT_EQ(tolm_getTOLMCommandsEndOfJob(&main_, &companion_, buffer, end.size()), TOLM_ERR_OVERFLOW);
    }
}

} // namespace
