// The downloaded-font cache: its order, glyph codes, overflow rule and
// removals, seen in the RemoveFont operators it writes.
#include "render_fixture.h"
#include "xlfont.h"

#include <string>
#include <vector>

namespace {

// Exercises the downloaded-font cache and judges it by the cache record in the PDEV and by the
// RemoveFont operators decoded from the output. A test initialises the cache, enters fonts with
// Add and glyphs with Code, which check the existed flag on the way, and then deletes or frees the
// cache. Removed takes the output written so far, so the order of its names is the order of
// removal.
class XlFontTest : public rendertest::WriterTest {
protected:
    void Add(const char* name, BYTE kind = 1, INT dynamic = 0, WORD capacity = 0, bool existed = false) {
        BOOL exists = TRUE;
        ASSERT_EQ(xlfont_CheckAndAddFont(pdev(), kind, dynamic, capacity, name, &exists), 0) << name;
        EXPECT_EQ(exists, existed ? TRUE : FALSE) << name;
    }
    // Both results start out wrong, the flag as the opposite of what is expected and the code as
    // 0xBEEF, so a call that leaves one untouched shows.
    WORD Code(const char* name, WORD glyph, bool existed) {
        WORD code = 0xBEEF;
        BOOL exists = !existed;
        EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev(), glyph, &code, name, &exists), 0) << name << " " << glyph;
        EXPECT_EQ(exists, existed ? TRUE : FALSE) << name << " " << glyph;
        return code;
    }
    std::vector<std::string> Removed() {
        std::vector<std::string> names;
        mrltest::xl::Stream s = TakeOps();
        for (const mrltest::xl::Op* op : s.findAll("RemoveFont")) names.push_back(op->get("FontName").bytes);
        return names;
    }
};

TEST_F(XlFontTest, FontsLeaveLeastRecentlyUsedFirstAndCodesFollowFirstUse) {
    xlfont_InitCache(pdev());
    Add("A");
    Add("B");
    Add("C");
    Add("A", 1, 0, 0, true); // used again: to the head
    EXPECT_EQ(pdev()->xlfont.count, 3);
    // Codes count up from 0 by first use, whatever the glyph id: 7 gets 0, 3 gets 1, 7 again finds
    // its 0, 9 gets 2.
    EXPECT_EQ(Code("B", 7, false), 0);
    EXPECT_EQ(Code("B", 3, false), 1);
    EXPECT_EQ(Code("B", 7, true), 0);
    EXPECT_EQ(Code("B", 9, false), 2);
    EXPECT_EQ(Code("A", 9, false), 0) << "each font numbers its own glyphs";

    EXPECT_EQ(xlfont_DeleteCache(pdev()), 0);
    // From the head the list is A, C, B, and removal starts at the tail. The glyph calls on B do
    // not count as use of the font: had they moved B forward, C would leave first.
    EXPECT_EQ(Removed(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(pdev()->xlfont.count, 0);
    EXPECT_EQ(pdev()->xlfont.list, nullptr);

    WORD code = 0xBEEF;
    BOOL exists = TRUE;
    EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev(), 7, &code, "B", &exists), -1) << "empty cache";
    // The failed call still sets the code, replacing 0xBEEF by 0.
    EXPECT_EQ(code, 0);
}

TEST_F(XlFontTest, OverflowRuleOfFixedAndDynamicTables) {
    xlfont_InitCache(pdev());
    Add("fixed");
    Add("bitmap", 2, 1, 50);
    Add("truetype", 1, 1, 3000);
    for (WORD g = 0; g < 1000; ++g) Code("fixed", g, false);
    for (WORD g = 0; g < 40; ++g) Code("bitmap", g, false);
    for (WORD g = 0; g < 1500; ++g) Code("truetype", g, false);
    struct Case {
        const char* name;
        ULONG run;
        int overflow;
    } cases[] = {
        {"fixed", 23, 0},   {"fixed", 24, 1}, // 1,024 or more overflows a fixed table
        {"bitmap", 10, 0},  {"bitmap", 11, 1}, // a bitmap font's dynamic table holds its capacity
        {"truetype", 1500, 0}, {"truetype", 5000, 0}, // a face never has more distinct glyphs than its count
        {"absent", 5000, 0},
    };
    // By the glyphs entered above, 1,000 + 23 = 1,023 passes and 1,024 does not; 40 + 10 fills the
    // bitmap table exactly, 11 is one too many. A font not in the cache cannot overflow.
    for (const Case& c : cases)
        EXPECT_EQ(xlfont_CheckOverflow(pdev(), c.name, c.run), c.overflow) << c.name << " + " << c.run;

    for (WORD g = 40; g < 50; ++g) Code("bitmap", g, false);
    WORD code = 0;
    BOOL exists = FALSE;
    EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev(), 999, &code, "bitmap", &exists), -1) << "a full table takes no more";
    // A full table still finds the glyphs it holds; 49 was the fiftieth entered, hence code 49.
    EXPECT_EQ(Code("bitmap", 49, true), 49);
    // The table itself takes 1,024 glyphs, one more than xlfont_CheckOverflow lets a run reach.
    for (WORD g = 1000; g < 1024; ++g) Code("fixed", g, false);
    EXPECT_EQ(xlfont_CheckAndAddGlyphID(pdev(), 5000, &code, "fixed", &exists), -1);

    EXPECT_EQ(xlfont_DeleteFont(pdev(), "bitmap"), 0);
    EXPECT_EQ(xlfont_DeleteFont(pdev(), "bitmap"), -1);
    EXPECT_EQ(Removed(), (std::vector<std::string>{"bitmap"}));
    EXPECT_EQ(pdev()->xlfont.count, 2);
    xlfont_FreeCache(pdev());
    EXPECT_TRUE(Removed().empty()) << "freeing writes nothing";
    EXPECT_EQ(pdev()->xlfont.list, nullptr);
}

TEST_F(XlFontTest, NamesFitTheRecordOrAreRefused) {
    xlfont_InitCache(pdev());
    BOOL exists = FALSE;
    std::string longest(XLFONT_NAME_MAX, 'n');
    EXPECT_EQ(xlfont_CheckAndAddFont(pdev(), 1, 0, 0, longest.c_str(), &exists), 0);
    std::string tooLong(XLFONT_NAME_MAX + 1, 'n');
    EXPECT_EQ(xlfont_CheckAndAddFont(pdev(), 1, 0, 0, tooLong.c_str(), &exists), -1);
    EXPECT_EQ(xlfont_CheckAndAddFont(pdev(), 1, 0, 0, "", &exists), -1);
    EXPECT_EQ(xlfont_CheckAndAddFont(pdev(), 2, 1, 0, "no capacity", &exists), -1);
    // None of the refused names leaves a record behind.
    EXPECT_EQ(pdev()->xlfont.count, 1);
    EXPECT_EQ(xlfont_DeleteCache(pdev()), 0);
    EXPECT_EQ(Removed(), (std::vector<std::string>{longest}));
}

TEST_F(XlFontTest, FailedRemovalStopsAndKeepsTheRest) {
    xlfont_InitCache(pdev());
    Add("A");
    Add("B");
    jobData* jd = pdev()->pJobData;
    pdev()->pJobData = nullptr; // nothing can be written
    EXPECT_EQ(xlfont_DeleteCache(pdev()), -1);
    // A font leaves the cache only once its RemoveFont is written, so the second call can still
    // remove both.
    EXPECT_EQ(pdev()->xlfont.count, 2);
    pdev()->pJobData = jd;
    EXPECT_EQ(xlfont_DeleteCache(pdev()), 0);
    EXPECT_EQ(Removed(), (std::vector<std::string>{"A", "B"}));
}

} // namespace
