// The job-information comment: its lines read back from the writer's output
// (items in order, keyword tables and number rules, page lines, line ends,
// the required-item status), the writing in pieces of a bounded buffer, and
// the paged record array's blocks, growth and failed allocations.
#include "ij_comment.h"

#include "mrltest.h"
#include "pjl_reader.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using mrltest::kPoison;
namespace pjl = mrltest::pjl;

// The comment tests fill a list through its setters, let the writer put out the whole text, and
// compare the lines after this prefix is cut off. Writing is resumable: the list keeps a cursor
// between calls, so the helper repeats the call until nothing is left, and several tests check
// when that cursor returns to the start. The array tests work one level lower, on fixed-size
// records addressed by an index from 1 and spread over blocks of limited size. They number each
// record, so that growth which loses or moves data shows up at once.
const std::string kPrefix = "@PJL COMMENT VQJOBINFO ";
// The record size for the array tests decides how many records a full block takes: 1777 records
// make 63972 bytes, and one more would pass 64000.
constexpr DWORD kPageBytes = 36;

class IjCommentTest : public mrltest::RootTest {
protected:
    void TearDown() override {
        // IJ_lEnd accepts null, so this also holds for a test whose list was never made.
        IJ_lEnd(list_);
        mrltest::RootTest::TearDown();
    }
    IJ_List* NewList(DWORD pages = 10, DWORD growth = 10) {
        // The previous list is freed first, so table tests can call this once per case and start
        // without items, pages or a cursor left from the case before.
        IJ_lEnd(list_);
        list_ = IJ_lInit(pages, growth);
        // A fatal assertion cannot be used here, because those return without a value and this
        // function returns the list.
        EXPECT_NE(list_, nullptr);
        return list_;
    }
    IJ_List* list_ = nullptr;
};

// What one whole writing gave.
struct Written {
    std::string text;                // the pieces joined
    std::vector<std::string> pieces;
    // Each call overwrites this, so after a whole writing it holds the status given with the last
    // piece.
    WORD status = 0;
    bool ok = true;                  // no call answered -1 or left a piece unfinished
};

// Writes the comment in pieces of `size` bytes until the writer says it is done.
Written WriteAll(IJ_List* list, DWORD size) {
    Written w;
    std::vector<char> buffer(size);
    // The limit turns a writer that keeps asking for another call into a failed test instead of a
    // hang.
    for (int calls = 0; calls < 10000; ++calls) {
        // Both outputs start with values the writer would not give, so an output left unset is
        // noticed. A `more` still holding the poison is neither 0 nor 1 and ends the loop as a
        // failure.
        int more = (int)kPoison;
        WORD status = 0xbeef;
        int n = IJ_lGetComment(list, buffer.data(), size, &more, &status);
        // The negative answer is tested first, since the cast would turn -1 into a huge unsigned
        // size. A count above the buffer size would make the next line read beyond the buffer.
        if (n < 0 || (DWORD)n > size) {
            w.ok = false;
            return w;
        }
        w.pieces.emplace_back(buffer.data(), n);
        w.text += w.pieces.back();
        w.status = status;
        if (more == 0) return w;
        if (more != 1) break;
    }
    w.ok = false;
    return w;
}

// The item texts of a comment: each line's text after the prefix. A line
// without the prefix or the expected line end is kept whole, so that it
// shows in a failed comparison.
std::vector<std::string> Items(const std::string& text, pjl::LineEnd end = pjl::LineEnd::LF) {
    std::vector<std::string> items;
    for (const pjl::Line& line : pjl::ReadLines(text)) {
        // Comparing from position 0 is valid for a line shorter than the prefix too; it simply
        // does not match. A line holding the prefix alone passes and gives an empty item, which
        // the keyword tests rely on.
        if (line.end == end && line.text.compare(0, kPrefix.size(), kPrefix) == 0)
            items.push_back(line.text.substr(kPrefix.size()));
        else
            items.push_back("<bad line> " + line.str());
    }
    return items;
}

std::vector<std::string> WriteItems(IJ_List* list) {
    // A buffer of 1048576 bytes is far more than these lists need, so a second piece would mean
    // that the writer split the text without cause.
    Written w = WriteAll(list, 1 << 20);
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.pieces.size(), 1u) << "one buffer is enough";
    return Items(w.text);
}

// A page record with its size, colour mode, colours and tray.
void AddPage(IJ_List* list, const char* size, int mode, int colors, DWORD tray) {
    // The append must come first, because it makes the new page current and the setters below
    // write to the current page. A failed assertion leaves only this helper; the calling test goes
    // on.
    ASSERT_NE(IJ_lAppendPage(list), 0u);
    ASSERT_EQ(IJ_lSetPaperSize(list, size), 1);
    ASSERT_EQ(IJ_lSetColorMode(list, mode), 1);
    ASSERT_EQ(IJ_lSetColors(list, colors), 1);
    ASSERT_EQ(IJ_lSetInTray(list, tray), 1);
}

// Everything a print job requires.
void SetPrintJob(IJ_List* list) {
    // This covers the PDL, the job type and both copy counts, but no page. A print job also needs
    // at least one page with a size, so a test that expects status 0 has to add pages itself.
    IJ_lSetPdlType(list, IJ_PDL_PCLXL, "2.1");
    IJ_lSetJobType(list, 0);
    IJ_lSetJobCopies(list, 1);
    IJ_lSetPageCopies(list, 1);
}

// ---------------------------------------------------------------- items
TEST_F(IjCommentTest, AListWithOnlyThePresetItemsWritesVersionBeginAndEnd) {
    NewList();
    Written w = WriteAll(list_, 1 << 16);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(Items(w.text), (std::vector<std::string>{"VERSION=1.0.0", "BEGIN", "END"}));
    // The raw text is compared as well, because splitting it into items would not show whether the
    // last line has its line end.
    EXPECT_EQ(w.text, kPrefix + "VERSION=1.0.0\n" + kPrefix + "BEGIN\n" + kPrefix + "END\n");
    EXPECT_EQ(w.status, IJ_STATUS_LACKING) << "a print job without its required items";

    // The cursor went back to the start: the same text again.
    EXPECT_EQ(WriteAll(list_, 1 << 16).text, w.text);
}

TEST_F(IjCommentTest, EveryItemIsWrittenInItsOrder) {
    NewList();
    // Set in another order than they are written.
    IJ_lSetLogicalPages(list_, 4);
    IJ_lSetTonerSave(list_, 1);
    IJ_lSetSlipSheet(list_, 2);
    IJ_lSetPageOrder(list_, 1);
    IJ_lSetBooklet(list_, 2, 8);
    IJ_lSetPoster(list_, 2);
    IJ_lSetNUp(list_, 4);
    IJ_lSetDuplexType(list_, 1);
    IJ_lSetPageCopies(list_, 3);
    IJ_lSetJobCopies(list_, 2);
    IJ_lSetStoredType(list_, 5);
    IJ_lSetJobType(list_, 1);
    IJ_lSetPdlType(list_, IJ_PDL_PCLXL, "3.0");
    // PHYSICALPAGES has no setter in this test: its value of 1 comes from this one page.
    // LOGICALPAGES is set apart from it and may differ, as the 4 above shows. The page is
    // monochrome, so its line has no COLORS field.
    AddPage(list_, "A4", IJ_COLOR_MONOCHROME, 1, 1);
    EXPECT_EQ(WriteItems(list_), (std::vector<std::string>{
                                     "VERSION=1.0.0",
                                     "BEGIN",
                                     "PDLTYPE=PDL[PCLXL]:VERSION[3.0]",
                                     "JOBTYPE=TELVANE",
                                     "STOREDJOBTYPE=PERSONALBOX",
                                     "JOBCOPIES=2",
                                     "PAGECOPIES=3",
                                     "DUPLEXTYPE=DUPLEX",
                                     "NUP=4",
                                     "POSTER=2",
                                     "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[8]",
                                     "PAGEORDER=NTO1",
                                     "SLIPSHEET=COPY",
                                     "TONERSAVE=ON",
                                     "PHYSICALPAGES=1",
                                     "LOGICALPAGES=4",
                                     "PAGEINFOBEGIN",
                                     "PAGEINFO=SIZE[A4]:MODE[MONOCHROME]:INTRAY[1]",
                                     "PAGEINFOEND",
                                     "END",
                                 }));
}

// Each keyword and number rule: the value's line, or a line of the prefix
// alone when the value gives no text.
TEST_F(IjCommentTest, KeywordTablesAndNumberRules) {
    using Set = std::function<void(IJ_List*, int)>;
    const Set pdl = [](IJ_List* l, int v) { IJ_lSetPdlType(l, v, "1.2"); };
    const Set job = [](IJ_List* l, int v) { IJ_lSetJobType(l, v); };
    const Set stored = [](IJ_List* l, int v) { IJ_lSetStoredType(l, v); };
    const Set jobCopies = [](IJ_List* l, int v) { IJ_lSetJobCopies(l, v); };
    const Set pageCopies = [](IJ_List* l, int v) { IJ_lSetPageCopies(l, v); };
    const Set duplex = [](IJ_List* l, int v) { IJ_lSetDuplexType(l, v); };
    const Set nup = [](IJ_List* l, int v) { IJ_lSetNUp(l, v); };
    const Set poster = [](IJ_List* l, int v) { IJ_lSetPoster(l, v); };
    const Set booklet = [](IJ_List* l, int v) { IJ_lSetBooklet(l, v, 5); };
    // The threshold is 0 here and 5 in the setter above. Types 2 and 3 print the threshold and
    // give no text without one, whereas types 0 and 1 leave it out whatever it is.
    const Set bookletNoThreshold = [](IJ_List* l, int v) { IJ_lSetBooklet(l, v, 0); };
    const Set order = [](IJ_List* l, int v) { IJ_lSetPageOrder(l, v); };
    const Set slip = [](IJ_List* l, int v) { IJ_lSetSlipSheet(l, v); };
    const Set toner = [](IJ_List* l, int v) { IJ_lSetTonerSave(l, v); };
    // The count is unsigned, so -1 becomes 4294967295 and must be printed in full, not as a
    // negative number. Unlike the copy counts, 0 is a valid value here.
    const Set logical = [](IJ_List* l, int v) { IJ_lSetLogicalPages(l, (DWORD)v); };
    struct Case {
        const char* name;
        const Set* set;
        int value;
        const char* text; // "" for a line of the prefix alone
    } cases[] = {
        {"pdl", &pdl, 0, "PDLTYPE=PDL[UNKNOWN]:VERSION[1.2]"},
        {"pdl", &pdl, 1, "PDLTYPE=PDL[MOVAN]:VERSION[1.2]"},
        {"pdl", &pdl, 2, "PDLTYPE=PDL[POSTSCRIPT]:VERSION[1.2]"},
        {"pdl", &pdl, 3, "PDLTYPE=PDL[PCLXL]:VERSION[1.2]"},
        {"pdl", &pdl, 4, ""},
        {"pdl", &pdl, -1, ""},
        {"job", &job, 0, "JOBTYPE=PRINT"},
        {"job", &job, 1, "JOBTYPE=TELVANE"},
        {"job", &job, 2, "JOBTYPE=INTERNETFAX"},
        {"job", &job, 3, "JOBTYPE=FORMREGISTRATION"},
        {"job", &job, 4, ""},
        {"job", &job, -1, ""},
        {"stored", &stored, 0, "STOREDJOBTYPE=IMMEDIATE"},
        {"stored", &stored, 1, "STOREDJOBTYPE=SECURITY"},
        {"stored", &stored, 2, "STOREDJOBTYPE=PROOF"},
        {"stored", &stored, 3, "STOREDJOBTYPE=DELAY"},
        {"stored", &stored, 4, "STOREDJOBTYPE=QUICKCOPY"},
        {"stored", &stored, 5, "STOREDJOBTYPE=PERSONALBOX"},
        {"stored", &stored, 6, ""},
        {"jobCopies", &jobCopies, 1, "JOBCOPIES=1"},
        {"jobCopies", &jobCopies, 999, "JOBCOPIES=999"},
        {"jobCopies", &jobCopies, 0, ""},
        {"jobCopies", &jobCopies, -3, ""},
        {"pageCopies", &pageCopies, 7, "PAGECOPIES=7"},
        {"pageCopies", &pageCopies, 0, ""},
        {"duplex", &duplex, 0, "DUPLEXTYPE=SIMPLEX"},
        {"duplex", &duplex, 1, "DUPLEXTYPE=DUPLEX"},
        {"duplex", &duplex, 2, "DUPLEXTYPE=TUMBLE"},
        {"duplex", &duplex, 3, ""},
        {"nup", &nup, 1, "NUP=1"},
        {"nup", &nup, 16, "NUP=16"},
        {"nup", &nup, 0, ""},
        {"poster", &poster, 1, "POSTER=1"},
        {"poster", &poster, 0, ""},
        {"booklet", &booklet, 0, "BOOKLETTYPE=TYPE[NOBOOKLET]"},
        {"booklet", &booklet, 1, "BOOKLETTYPE=TYPE[NONEDIVIDE]"},
        {"booklet", &booklet, 2, "BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]"},
        {"booklet", &booklet, 3, "BOOKLETTYPE=TYPE[MANUALDIVIDE]:THRESHOLD[5]"},
        {"booklet", &booklet, 4, ""},
        {"booklet without threshold", &bookletNoThreshold, 1, "BOOKLETTYPE=TYPE[NONEDIVIDE]"},
        {"booklet without threshold", &bookletNoThreshold, 2, ""},
        {"booklet without threshold", &bookletNoThreshold, 3, ""},
        {"order", &order, 0, "PAGEORDER=1TON"},
        {"order", &order, 1, "PAGEORDER=NTO1"},
        {"order", &order, 2, ""},
        {"slip", &slip, 0, "SLIPSHEET=NOSLIPSHEET"},
        {"slip", &slip, 1, "SLIPSHEET=EMPTY"},
        {"slip", &slip, 2, "SLIPSHEET=COPY"},
        {"slip", &slip, 3, ""},
        {"toner", &toner, 0, "TONERSAVE=OFF"},
        {"toner", &toner, 1, "TONERSAVE=ON"},
        {"toner", &toner, 2, ""},
        {"logical", &logical, 0, "LOGICALPAGES=0"},
        {"logical", &logical, -1, "LOGICALPAGES=4294967295"},
    };
    for (const Case& c : cases) {
        NewList();
        (*c.set)(list_, c.value);
        // An item never set has no line, while one set to a value outside its rule keeps its place
        // as a line of the prefix alone. That is why the list always has four items here, with the
        // tested one at index 2.
        EXPECT_EQ(WriteItems(list_), (std::vector<std::string>{"VERSION=1.0.0", "BEGIN", c.text, "END"}))
            << c.name << " " << c.value;
    }

    // The version text is cut at 64 characters.
    NewList();
    const std::string version(70, '7');
    // An overlong version is not refused: the setter answers 1 and keeps the first 64 of the 70
    // characters.
    ASSERT_EQ(IJ_lSetPdlType(list_, 1, version.c_str()), 1);
    EXPECT_EQ(WriteItems(list_).at(2), "PDLTYPE=PDL[MOVAN]:VERSION[" + version.substr(0, 64) + "]");
}

// ---------------------------------------------------------------- pages
TEST_F(IjCommentTest, PageLinesJoinTheirFieldsWithColons) {
    NewList();
    AddPage(list_, "210.0X297.0", IJ_COLOR_COLOR, 4, 2);
    // Index 4 is the first page line when no job items are set, after VERSION, BEGIN,
    // PHYSICALPAGES and PAGEINFOBEGIN.
    EXPECT_EQ(WriteItems(list_).at(4), "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[4]:INTRAY[2]");

    // Fields by what is set on the pages.
    struct Case {
        // COLORS appears only for a page in colour mode with a count of 0 or more. Monochrome,
        // empty, unknown and out-of-table modes all drop it, even when a count was set.
        const char* name;
        std::function<void(IJ_List*)> fill;
        const char* line;
    } cases[] = {
        {"monochrome pages carry no colours", [](IJ_List* l) { AddPage(l, "A4", IJ_COLOR_MONOCHROME, 4, 1); },
         "PAGEINFO=SIZE[A4]:MODE[MONOCHROME]:INTRAY[1]"},
        {"a negative colour count", [](IJ_List* l) { AddPage(l, "A4", IJ_COLOR_COLOR, -1, 1); },
         "PAGEINFO=SIZE[A4]:MODE[COLOR]:INTRAY[1]"},
        {"no colours", [](IJ_List* l) { AddPage(l, "A4", IJ_COLOR_COLOR, 0, 1); },
         "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[0]:INTRAY[1]"},
        {"a mode outside the table", [](IJ_List* l) { AddPage(l, "A4", 4, 2, 3); }, "PAGEINFO=SIZE[A4]:INTRAY[3]"},
        {"an empty size", [](IJ_List* l) { AddPage(l, "", IJ_COLOR_EMPTY, 2, 0); },
         "PAGEINFO=MODE[EMPTY]:INTRAY[0]"},
        {"the size cut at 15 characters", [](IJ_List* l) { AddPage(l, "1234567890ABCDEFG", 0, 0, 9); },
         "PAGEINFO=SIZE[1234567890ABCDE]:MODE[UNKNOWN]:INTRAY[9]"},
        {"the tray alone",
         [](IJ_List* l) {
             IJ_lAppendPage(l);
             IJ_lSetInTray(l, 4294967295u);
         },
         "PAGEINFO=INTRAY[4294967295]"},
        {"the colours alone",
         [](IJ_List* l) {
             IJ_lAppendPage(l);
             // The mode has to be set as well, since a colour count without colour mode gives no
             // field.
             IJ_lSetColorMode(l, IJ_COLOR_COLOR);
             IJ_lSetColors(l, 3);
         },
         "PAGEINFO=MODE[COLOR]:COLORS[3]"},
    };
    for (const Case& c : cases) {
        NewList();
        c.fill(list_);
        std::vector<std::string> items = WriteItems(list_);
        // Seven items are expected even where the only page is an empty one, so the line for the
        // physical pages and both ends of the page block do not depend on a page that counts. The
        // check also guards the index below.
        ASSERT_EQ(items.size(), 7u) << c.name;
        EXPECT_EQ(items[4], c.line) << c.name;
    }
}

TEST_F(IjCommentTest, EmptyPagesAreNoPhysicalPagesButHaveTheirLines) {
    NewList();
    AddPage(list_, "A4", IJ_COLOR_COLOR, 4, 1);
    // This page gets its own line but is left out of PHYSICALPAGES, so three records give a count
    // of 2.
    AddPage(list_, "A4", IJ_COLOR_EMPTY, 0, 1);
    AddPage(list_, "A3", IJ_COLOR_MONOCHROME, 0, 2);
    EXPECT_EQ(IJ_lGetIndex(list_), 3u);
    EXPECT_EQ(WriteItems(list_), (std::vector<std::string>{
                                     "VERSION=1.0.0",
                                     "BEGIN",
                                     "PHYSICALPAGES=2",
                                     "PAGEINFOBEGIN",
                                     "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[4]:INTRAY[1]",
                                     "PAGEINFO=SIZE[A4]:MODE[EMPTY]:INTRAY[1]",
                                     "PAGEINFO=SIZE[A3]:MODE[MONOCHROME]:INTRAY[2]",
                                     "PAGEINFOEND",
                                     "END",
                                 }));
    // The writer walks over the pages to print them, and must then restore the current page, or a
    // setter called afterwards would change the wrong one.
    EXPECT_EQ(IJ_lGetIndex(list_), 3u) << "writing leaves the current page where it was";
}

TEST_F(IjCommentTest, PageSettersNeedACurrentPage) {
    NewList();
    EXPECT_EQ(IJ_lGetIndex(list_), 0u);
    EXPECT_EQ(IJ_lSetPaperSize(list_, "A4"), 0);
    EXPECT_EQ(IJ_lSetColorMode(list_, 1), 0);
    EXPECT_EQ(IJ_lSetColors(list_, 1), 0);
    EXPECT_EQ(IJ_lSetInTray(list_, 1), 0);
    // Indexes start at 1, which leaves 0 free to mean failure or no current page. The refusals
    // above came from the missing page, so the null size below is tested with a page present.
    ASSERT_EQ(IJ_lAppendPage(list_), 1u);
    EXPECT_EQ(IJ_lSetPaperSize(list_, nullptr), 0);
    EXPECT_EQ(IJ_lSetPdlType(list_, 1, nullptr), 0);
    EXPECT_EQ(IJ_lSetJobType(nullptr, 0), 0);
    EXPECT_EQ(IJ_lSetBooklet(nullptr, 0, 0), 0);
    EXPECT_EQ(IJ_lSetLogicalPages(nullptr, 1), 0);
    EXPECT_EQ(IJ_lAppendPage(nullptr), 0u);
    EXPECT_EQ(IJ_lGetIndex(nullptr), 0u);
    // Nothing was set but the page record: begin and end of the page block, no page line.
    EXPECT_EQ(WriteItems(list_), (std::vector<std::string>{"VERSION=1.0.0", "BEGIN", "PHYSICALPAGES=1",
                                                           "PAGEINFOBEGIN", "PAGEINFOEND", "END"}));
    IJ_lEnd(nullptr);
}

// ---------------------------------------------------------------- line ends and status
TEST_F(IjCommentTest, CrLfLineEnds) {
    NewList();
    SetPrintJob(list_);
    AddPage(list_, "A4", IJ_COLOR_COLOR, 4, 1);
    IJ_lSetCRPut(list_, 1);
    Written w = WriteAll(list_, 1 << 16);
    std::vector<std::string> items = Items(w.text, pjl::LineEnd::CRLF);
    // The count is four job items, the page total, the page line with its two enclosing lines, and
    // VERSION, BEGIN and END. The page line therefore stands at index 8.
    ASSERT_EQ(items.size(), 11u);
    for (const std::string& item : items) EXPECT_EQ(item.find("<bad line>"), std::string::npos) << item;
    EXPECT_EQ(items[0], "VERSION=1.0.0");
    EXPECT_EQ(items[8], "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[4]:INTRAY[1]");

    // The line end is chosen per writing, not per item: the same list gives the same items with
    // the other ending.
    IJ_lSetCRPut(list_, 0);
    w = WriteAll(list_, 1 << 16);
    EXPECT_EQ(Items(w.text, pjl::LineEnd::LF), items);
}

TEST_F(IjCommentTest, RequiredItemsByJobType) {
    using Fill = std::function<void(IJ_List*)>;
    const Fill page = [](IJ_List* l) { AddPage(l, "A4", IJ_COLOR_COLOR, 4, 1); };
    const Fill pdl = [](IJ_List* l) { IJ_lSetPdlType(l, IJ_PDL_PCLXL, "2.1"); };
    const Fill copies = [](IJ_List* l) {
        IJ_lSetJobCopies(l, 1);
        IJ_lSetPageCopies(l, 1);
    };
    struct Case {
        const char* name;
        // An unset type is not the same as an unknown one. Without a type the list is reported as
        // lacking, while type 7, which has no keyword, requires nothing and gives 0.
        int jobType; // -1: not set
        std::vector<Fill> fill;
        WORD status;
    } cases[] = {
        {"a complete print job", 0, {pdl, copies, page}, 0},
        {"print: no job type", -1, {pdl, copies, page}, IJ_STATUS_LACKING},
        {"print: no PDL", 0, {copies, page}, IJ_STATUS_LACKING},
        {"print: no copies", 0, {pdl, page}, IJ_STATUS_LACKING},
        {"print: no page", 0, {pdl, copies}, IJ_STATUS_LACKING},
        {"print: a page without its size",
         0,
         {pdl, copies,
          [](IJ_List* l) {
              IJ_lAppendPage(l);
              IJ_lSetColorMode(l, IJ_COLOR_COLOR);
          }},
         IJ_STATUS_LACKING},
        {"print: one page of two without its size", 0, {pdl, copies, page, [](IJ_List* l) { IJ_lAppendPage(l); }},
         IJ_STATUS_LACKING},
        {"fax without copies", 1, {pdl, page}, 0},
        {"internet fax without copies", 2, {pdl, page}, 0},
        {"form registration without copies", 3, {pdl, page}, 0},
        {"fax without a page", 1, {pdl}, IJ_STATUS_LACKING},
        {"another job type needs nothing", 7, {}, 0},
    };
    for (const Case& c : cases) {
        NewList();
        if (c.jobType >= 0) IJ_lSetJobType(list_, c.jobType);
        // The steps run in order on one list, so a page step followed by a bare append leaves a
        // second page without a size. One such page is enough to make the job lacking.
        for (const Fill& f : c.fill) f(list_);
        Written w = WriteAll(list_, 1 << 16);
        ASSERT_TRUE(w.ok) << c.name;
        EXPECT_EQ(w.status, c.status) << c.name;
    }
}

// ---------------------------------------------------------------- pieces
TEST_F(IjCommentTest, ABoundedBufferGivesTheSameTextInPiecesOfWholeLines) {
    NewList();
    SetPrintJob(list_);
    IJ_lSetLogicalPages(list_, 100);
    // Pages 3, 10 and so on up to 94 are empty, 14 in all, which leaves the 86 physical pages
    // expected below. Page lines still number 100, and with the 11 others they make 111 items.
    for (int i = 0; i < 100; ++i) // every seventh page empty
        AddPage(list_, "210.0X297.0", i % 7 == 3 ? IJ_COLOR_EMPTY : IJ_COLOR_COLOR, i % 5, (DWORD)i % 4);
    Written whole = WriteAll(list_, 1 << 20);
    ASSERT_TRUE(whole.ok);
    std::vector<std::string> items = Items(whole.text);
    ASSERT_EQ(items.size(), 111u);
    EXPECT_EQ(items[6], "PHYSICALPAGES=86");

    Written pieces = WriteAll(list_, IJ_PIECE_BYTES);
    ASSERT_TRUE(pieces.ok);
    EXPECT_EQ(pieces.text, whole.text);
    EXPECT_GT(pieces.pieces.size(), 10u);
    for (const std::string& piece : pieces.pieces) {
        EXPECT_LE(piece.size(), IJ_PIECE_BYTES);
        ASSERT_FALSE(piece.empty());
        EXPECT_EQ(piece.back(), '\n') << "a piece holds whole lines";
    }
    // The status of the last piece must cover the whole comment, not just the lines in that piece.
    EXPECT_EQ(pieces.status, whole.status);
    EXPECT_EQ(pieces.status, 0);
}

TEST_F(IjCommentTest, ALineLargerThanTheBufferFailsInsteadOfLoopingAndTheTextStartsOver) {
    NewList();
    // The prefix takes 23 bytes, the item text 92 and the line end 1.
    IJ_lSetPdlType(list_, IJ_PDL_PCLXL, std::string(64, 'v').c_str()); // a 116-byte line
    const std::string whole = WriteAll(list_, 1 << 16).text;

    // Smaller than the first line: nothing can be written.
    char buffer[100];
    int more = (int)kPoison;
    WORD status = 0xbeef;
    // The VERSION line needs 37 bytes, so 20 cannot hold it. An answer of 0 bytes with more to
    // come would make a caller repeat the call forever; -1 with `more` cleared ends its loop.
    EXPECT_EQ(IJ_lGetComment(list_, buffer, 20, &more, &status), -1);
    EXPECT_EQ(more, 0);

    // The first lines fit, the PDL line never does.
    more = (int)kPoison;
    // VERSION and BEGIN take 37 and 29 bytes, 66 in all, and the 116-byte line no longer fits in
    // 100. This call still succeeds with what it has, and the failure comes only when that line
    // stands first in the buffer.
    int n = IJ_lGetComment(list_, buffer, sizeof buffer, &more, &status);
    EXPECT_EQ(Items(std::string(buffer, n > 0 ? n : 0)), (std::vector<std::string>{"VERSION=1.0.0", "BEGIN"}));
    EXPECT_EQ(more, 1);
    more = (int)kPoison;
    EXPECT_EQ(IJ_lGetComment(list_, buffer, sizeof buffer, &more, &status), -1);
    EXPECT_EQ(more, 0);

    // The cursor was reset: the next writing is the whole text again.
    EXPECT_EQ(WriteAll(list_, 1 << 16).text, whole);
}

TEST_F(IjCommentTest, BadArgumentsAnswerMinusOne) {
    NewList();
    char buffer[64];
    int more = (int)kPoison;
    WORD status = 0;
    // Even a refused call clears `more` whenever its pointer is given, so a caller that looks only
    // at that flag stops as well.
    EXPECT_EQ(IJ_lGetComment(nullptr, buffer, sizeof buffer, &more, &status), -1);
    EXPECT_EQ(more, 0);
    more = (int)kPoison;
    EXPECT_EQ(IJ_lGetComment(list_, nullptr, sizeof buffer, &more, &status), -1);
    EXPECT_EQ(more, 0);
    more = (int)kPoison;
    EXPECT_EQ(IJ_lGetComment(list_, buffer, 0, &more, &status), -1);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(IJ_lGetComment(list_, buffer, sizeof buffer, nullptr, &status), -1);
    more = (int)kPoison;
    EXPECT_EQ(IJ_lGetComment(list_, buffer, sizeof buffer, &more, nullptr), -1);
    EXPECT_EQ(more, 0);

    // A writing broken off by a bad call starts over.
    more = (int)kPoison;
    // 40 bytes hold just the 37-byte VERSION line, which leaves the cursor in the middle of the
    // text. The zero-sized call that follows must move it back, or the next writing would begin at
    // BEGIN.
    ASSERT_GT(IJ_lGetComment(list_, buffer, 40, &more, &status), 0);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(IJ_lGetComment(list_, buffer, 0, &more, &status), -1);
    EXPECT_EQ(Items(WriteAll(list_, 1 << 16).text), (std::vector<std::string>{"VERSION=1.0.0", "BEGIN", "END"}));
}

TEST_F(IjCommentTest, PagesAppendedWhileWritingAreNotWritten) {
    NewList();
    for (int i = 0; i < 3; ++i) AddPage(list_, "A4", IJ_COLOR_COLOR, 1, 1);
    // Up to the first page line.
    std::vector<char> buffer(200);
    int more = 0;
    WORD status = 0;
    // The four lines before the pages take 142 bytes and a page line takes 73. Together that is
    // 215, so a 200-byte buffer stops just ahead of the first page.
    int n = IJ_lGetComment(list_, buffer.data(), (DWORD)buffer.size(), &more, &status);
    ASSERT_GT(n, 0);
    ASSERT_EQ(more, 1);
    std::string text(buffer.data(), n);
    // PHYSICALPAGES=3 has already gone out. Writing these new pages would contradict it, so the
    // writer has to keep to the page count it started with.
    for (int i = 0; i < 5; ++i) AddPage(list_, "A3", IJ_COLOR_MONOCHROME, 1, 2);
    Written rest = WriteAll(list_, 200);
    ASSERT_TRUE(rest.ok);
    std::vector<std::string> items = Items(text + rest.text);
    EXPECT_EQ(items, (std::vector<std::string>{
                         "VERSION=1.0.0",
                         "BEGIN",
                         "PHYSICALPAGES=3",
                         "PAGEINFOBEGIN",
                         "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[1]:INTRAY[1]",
                         "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[1]:INTRAY[1]",
                         "PAGEINFO=SIZE[A4]:MODE[COLOR]:COLORS[1]:INTRAY[1]",
                         "PAGEINFOEND",
                         "END",
                     }));
    // The appends made page 8 current in the middle of the writing, and the remaining calls must
    // leave it there and not return to page 3.
    EXPECT_EQ(IJ_lGetIndex(list_), 8u);
}

// ---------------------------------------------------------------- the paged array
class IjArrayTest : public mrltest::RootTest {
protected:
    void TearDown() override {
        IJ_aEnd(array_);
        mrltest::RootTest::TearDown();
    }
    // The address of a record, located.
    BYTE* At(DWORD index) {
        // This moves the array's current record, so a test that checks the current index
        // afterwards has to locate it again. The address is good only until an append enlarges the
        // block, which can replace it.
        EXPECT_EQ(IJ_aLocate(array_, index), index);
        return (BYTE*)IJ_aAddr(array_);
    }
    // Appends records numbered by their index in their first DWORD.
    void AppendUpTo(DWORD count) {
        while (IJ_aNum(array_) < count) {
            DWORD index = IJ_aAppend(array_);
            ASSERT_EQ(index, IJ_aNum(array_));
            ASSERT_NE(index, 0u);
            BYTE* record = (BYTE*)IJ_aAddr(array_);
            // The check comes before the number is written. It catches growth that leaves old
            // memory contents in the added part of a block.
            for (DWORD i = 0; i < kPageBytes; ++i) ASSERT_EQ(record[i], 0) << "an appended record is zeroed";
            memcpy(record, &index, sizeof index);
        }
    }
    // Every record still holds its number.
    void ExpectNumbered() {
        for (DWORD i = 1; i <= IJ_aNum(array_); ++i) {
            ASSERT_EQ(IJ_aLocate(array_, i), i);
            BYTE record[kPageBytes];
            // Reading through IJ_aGet tests the copying path, whereas the records were written
            // through their address. The loop ends with the last record current.
            ASSERT_EQ(IJ_aGet(array_, record), 1);
            DWORD n;
            memcpy(&n, record, sizeof n);
            ASSERT_EQ(n, i);
        }
    }
    // The bytes of a block after its first `used` records are zero.
    static void ExpectZeroTail(const BYTE* block, DWORD used) {
        SIZE_T size = GlobalSize((HGLOBAL)block);
        // The unused rest of a block must be zero from the moment it is allocated or enlarged,
        // here from byte 36 times `used` up to the size the system reports.
        for (SIZE_T i = (SIZE_T)used * kPageBytes; i < size; ++i) ASSERT_EQ(block[i], 0) << i;
    }
    IJ_Array* array_ = nullptr;
};

TEST_F(IjArrayTest, RecordsFillABlockOf1777ThenContinueInASecond) {
    array_ = IJ_aInit(10, kPageBytes, 10);
    ASSERT_NE(array_, nullptr);
    EXPECT_EQ(IJ_aNum(array_), 0u);
    EXPECT_EQ(IJ_aGetIndex(array_), 0u);
    EXPECT_EQ(IJ_aAddr(array_), nullptr);
    // The initial ten places are used up, so the eleventh record makes the block grow by ten to
    // 20.
    AppendUpTo(11);
    BYTE* first = At(1);
    EXPECT_EQ(GlobalSize(first), 20u * kPageBytes) << "enlarged in place by the growth";
    ExpectZeroTail(first, 11);

    AppendUpTo(1777);
    // The address is fetched again because the many enlargements since the last look can have
    // moved the block.
    first = At(1);
    EXPECT_EQ(GlobalSize(first), 1777u * kPageBytes) << "a full block";
    for (DWORD i = 2; i <= 1777; ++i) ASSERT_EQ(At(i), first + (i - 1) * kPageBytes) << i;

    // Capacity went from 1770 by 10 to 1780. The first block took 7 of these places and a second
    // block the other 3, of which this append uses the first.
    AppendUpTo(1778);
    BYTE* second = At(1778);
    EXPECT_EQ(GlobalSize(second), 3u * kPageBytes) << "the growth the first block could not take";
    // The three places of the second block end at record 1780. Record 1781 asks for ten more, and
    // 3 + 10 gives the 13 expected below.
    AppendUpTo(1781);
    second = At(1778);
    EXPECT_EQ(GlobalSize(second), 13u * kPageBytes) << "the second block enlarged in its turn";
    ExpectZeroTail(second, 4);
    EXPECT_EQ(At(1781), second + 3 * kPageBytes);
    EXPECT_EQ(At(1777), first + 1776 * kPageBytes);
    ExpectNumbered();

    // Locating past the end leaves the current record alone.
    ASSERT_EQ(IJ_aLocate(array_, 5), 5u);
    EXPECT_EQ(IJ_aLocate(array_, 1782), 0u);
    EXPECT_EQ(IJ_aLocate(array_, 0), 0u);
    EXPECT_EQ(IJ_aGetIndex(array_), 5u);
}

TEST_F(IjArrayTest, AnInitialCapacityIsCutIntoFullBlocksAndARest) {
    array_ = IJ_aInit(4000, kPageBytes, 100);
    ASSERT_NE(array_, nullptr);
    AppendUpTo(4000);
    EXPECT_EQ(GlobalSize(At(1)), 1777u * kPageBytes);
    EXPECT_EQ(GlobalSize(At(1778)), 1777u * kPageBytes);
    // 4000 less two full blocks of 1777 leaves 446, and record 3555 is the first one behind those
    // two blocks.
    EXPECT_EQ(GlobalSize(At(3555)), 446u * kPageBytes);
    // A growth larger than the last block can take: it fills up to 1777 and new
    // blocks take the rest, full ones and a last one of what is left.
    IJ_aEnd(array_);
    array_ = IJ_aInit(1700, kPageBytes, 5000);
    ASSERT_NE(array_, nullptr);
    // One append triggers the whole growth of 5000: 77 places fill the first block, two full
    // blocks take 3554, and the last gets 1369. The later appends only move into room that already
    // exists.
    AppendUpTo(1701);
    EXPECT_EQ(GlobalSize(At(1)), 1777u * kPageBytes);
    AppendUpTo(1778);
    EXPECT_EQ(GlobalSize(At(1778)), 1777u * kPageBytes);
    AppendUpTo(5332);
    EXPECT_EQ(GlobalSize(At(3555)), 1777u * kPageBytes);
    EXPECT_EQ(GlobalSize(At(5332)), (5000u - 77 - 2 * 1777) * kPageBytes) << "the rest of the growth";
    ExpectNumbered();
}

TEST_F(IjArrayTest, AFailedAllocationLeavesTheArrayAsItWas) {
    const DWORD blocksBefore = plat_GetGlobalBlockCount();
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(IJ_aInit(10, kPageBytes, 10), nullptr);
    // Two allocations succeed and the third fails, so the array and its table already exist and
    // must be released again. The block count below shows whether they were.
    plat_InjectFailureAfter("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY, 1); // the array, its table, a block
    EXPECT_EQ(IJ_aInit(3600, kPageBytes, 10), nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocksBefore) << "nothing left behind";
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(IJ_lInit(10, 10), nullptr);
    plat_InjectFailureAfter("GlobalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(IJ_lInit(10, 10), nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocksBefore);

    // Full at 1770: the block is enlarged to 1777 and a new block takes the 3 left over.
    array_ = IJ_aInit(1770, kPageBytes, 10);
    ASSERT_NE(array_, nullptr);
    AppendUpTo(1770);
    BYTE* first = At(1);
    // Record 9 is made current so that the checks in the loop can tell an untouched position from
    // one moved to the last record or reset to 0.
    ASSERT_EQ(IJ_aLocate(array_, 9), 9u);
    const DWORD blocks = plat_GetGlobalBlockCount();
    for (LONG skip = 0; skip < 3; ++skip) { // the enlarged block, the new table, the new block
        // Each round lets one more allocation through before the failure. The old block can be
        // given up only after all three succeed, as a failure at the last step must still leave
        // the array complete.
        plat_InjectFailureAfter("GlobalAlloc", skip, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(IJ_aAppend(array_), 0u) << skip;
        plat_ClearFaults();
        EXPECT_EQ(IJ_aNum(array_), 1770u);
        EXPECT_EQ(IJ_aGetIndex(array_), 9u);
        EXPECT_EQ(IJ_aAddr(array_), first + 8 * kPageBytes);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << skip;
    }
    // The address taken before the failures is still valid and the block has its old size, so no
    // enlarged copy was put in its place.
    EXPECT_EQ(GlobalSize(first), 1770u * kPageBytes);
    AppendUpTo(1778);
    ExpectNumbered();
}

TEST_F(IjArrayTest, EdgesOfSizeAndGrowth) {
    EXPECT_EQ(IJ_aInit(10, 0, 10), nullptr);
    // 64000 bytes is the largest record accepted, as the array made below shows; one byte more is
    // refused, and so is a record without size.
    EXPECT_EQ(IJ_aInit(10, 64001, 10), nullptr);
    EXPECT_EQ(IJ_aAppend(nullptr), 0u);
    EXPECT_EQ(IJ_aNum(nullptr), 0u);
    EXPECT_EQ(IJ_aLocate(nullptr, 1), 0u);
    EXPECT_EQ(IJ_aGet(nullptr, nullptr), 0);
    IJ_aEnd(nullptr);

    // No room and no growth: full at once.
    array_ = IJ_aInit(2, 64000, 0);
    ASSERT_NE(array_, nullptr);
    EXPECT_EQ(IJ_aAppend(array_), 1u);
    EXPECT_EQ(IJ_aAppend(array_), 2u);
    // With a growth of 0 a full array stays full: the append answers 0 and the count remains 2.
    EXPECT_EQ(IJ_aAppend(array_), 0u);
    EXPECT_EQ(IJ_aNum(array_), 2u);
    // This buffer holds 36 bytes, while the records of the current array have 64000. It may be
    // passed to IJ_aGet only after the array is replaced by one with the smaller record size.
    BYTE record[kPageBytes];
    EXPECT_EQ(IJ_aGet(array_, nullptr), 0);

    // No initial capacity: the growth makes the first block.
    IJ_aEnd(array_);
    array_ = IJ_aInit(0, kPageBytes, 4);
    ASSERT_NE(array_, nullptr);
    EXPECT_EQ(IJ_aGet(array_, record), 0) << "no current record";
    // Starting from nothing, the capacity goes 4, 8, 12, so nine records need three growths, all
    // within the first block.
    AppendUpTo(9);
    EXPECT_EQ(GlobalSize(At(1)), 12u * kPageBytes);
    ExpectNumbered();
}

} // namespace
