// Booklet layout: the sub-booklet partition, completeness, sheet sides, the
// imposition of 1, 2, 7, 8 and 16 pages with and without a single-sided
// cover, and where the half-sheet transform puts a page on the sheet.
#include "booklet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(BookletPartition, SheetsSpreadEvenly) {
    struct Case {
        WORD pages, perBooklet;
        BOOL reverse;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {92, 10, FALSE, {{0, 31}, {32, 63}, {64, 91}}}, // 23 sheets: 8, 8, 7
        {92, 10, TRUE, {{64, 91}, {32, 63}, {0, 31}}},
        {1, 15, FALSE, {{0, 0}}},
        {2, 1, FALSE, {{0, 1}}},
        {7, 1, FALSE, {{0, 3}, {4, 6}}},
        {16, 15, FALSE, {{0, 15}}},
        {16, 3, FALSE, {{0, 7}, {8, 15}}},
        {18, 3, FALSE, {{0, 11}, {12, 17}}}, // 5 sheets: 3 and 2, the last one short
        {18, 3, TRUE, {{12, 17}, {0, 11}}},
        {0, 15, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.perBooklet) + " sheets");
        const int count = booklet_getBookletPartitionList(c.pages, c.reverse, c.perBooklet, nullptr);
        ASSERT_EQ(count, int(c.ranges.size()));
        std::vector<BOOKLETPARTITION> list(count + 1, BOOKLETPARTITION{0xEEEE, 0xEEEE});
        ASSERT_EQ(booklet_getBookletPartitionList(c.pages, c.reverse, c.perBooklet, list.data()), 0);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].firstPage, c.ranges[i].first) << i;
            EXPECT_EQ(list[i].lastPage, c.ranges[i].second) << i;
        }
        EXPECT_EQ(list[count].firstPage, 0xEEEE); // nothing past the entries
    }
    // No sheet count per booklet cannot be divided by.
    BOOKLETPARTITION one{};
    EXPECT_EQ(booklet_getBookletPartitionList(8, FALSE, 0, nullptr), -1);
    EXPECT_EQ(booklet_getBookletPartitionList(8, FALSE, 0, &one), -1);
}

TEST(BookletSession, CompleteAtCapacity) {
    struct Case {
        WORD first, last, perBooklet;
        BOOL cover;
        int expected;
    };
    const Case cases[] = {
        {0, 39, 10, FALSE, 1}, {0, 38, 10, FALSE, 2}, {0, 37, 10, TRUE, 1}, {0, 36, 10, TRUE, 2},
        {40, 79, 10, TRUE, 1}, // the cover only counts in the range from page 0
        {40, 77, 10, TRUE, 2}, {0, 3, 1, FALSE, 1},  {0, 1, 1, TRUE, 1},   {0, 0, 1, TRUE, 2},
        {0, 100, 0, FALSE, 2}, {5, 4, 1, FALSE, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(booklet_checkSession(c.first, c.last, c.perBooklet, c.cover), c.expected)
            << c.first << "-" << c.last << " of " << c.perBooklet << " cover " << c.cover;
}

// Every page of the range appears once over all halves of all sides, the
// other halves are blank, the two halves of a side are the pair of a folded
// sheet (they add up to the padded range's first and last page), and the
// other binding exchanges the halves.
TEST(BookletImposition, EveryPageOnceInFoldedPairs) {
    struct Case {
        WORD pages;
        BOOL cover;
        int sides;
    };
    const Case cases[] = {
        {1, FALSE, 2}, {2, FALSE, 2}, {7, FALSE, 4},  {8, FALSE, 4},  {16, FALSE, 8},
        {1, TRUE, 1},  {2, TRUE, 1},  {7, TRUE, 5},   {8, TRUE, 5},   {16, TRUE, 9},
    };
    for (const Case& c : cases) {
        const WORD last = WORD(c.pages - 1);
        ASSERT_EQ(booklet_getNumOfPaperSurfaces(0, last, c.cover), c.sides) << c.pages;
        for (BOOL outsideIn : {FALSE, TRUE}) {
            SCOPED_TRACE(std::to_string(c.pages) + " pages, cover " + std::to_string(c.cover) + ", outside-in " +
                         std::to_string(outsideIn));
            std::vector<int> seen(c.pages, 0);
            int blanks = 0;
            for (WORD s = 0; s < c.sides; ++s) {
                int half[2];
                for (WORD h = 0; h < 2; ++h) {
                    half[h] = booklet_getLogicalPage(0, last, s, 2, h, outsideIn, c.cover);
                    EXPECT_EQ(booklet_getLogicalPage(0, last, s, 1, WORD(1 - h), outsideIn, c.cover), half[h]);
                    if (half[h] == BOOKLET_BLANK_PAGE) {
                        ++blanks;
                    } else {
                        ASSERT_GE(half[h], 0);
                        ASSERT_LT(half[h], c.pages);
                        ++seen[half[h]];
                    }
                }
                if (half[0] != BOOKLET_BLANK_PAGE && half[1] != BOOKLET_BLANK_PAGE) {
                    EXPECT_EQ(half[0] + half[1], 2 * c.sides - 1) << "side " << s;
                }
            }
            for (int p = 0; p < c.pages; ++p) EXPECT_EQ(seen[p], 1) << "page " << p;
            EXPECT_EQ(blanks, 2 * c.sides - c.pages);
            EXPECT_EQ(booklet_getLogicalPage(0, last, WORD(c.sides), 2, 0, outsideIn, c.cover), -1);
        }
    }
}

TEST(BookletImposition, PagesOfEachSide) {
    struct Case {
        WORD first, last;
        DWORD binding;
        BOOL outsideIn, cover;
        std::vector<std::pair<int, int>> sides; // half 0, half 1
    };
    const int B = BOOKLET_BLANK_PAGE;
    const Case cases[] = {
        {0, 7, 0, TRUE, FALSE, {{0, 7}, {6, 1}, {2, 5}, {4, 3}}},
        {0, 7, 1, TRUE, FALSE, {{7, 0}, {1, 6}, {5, 2}, {3, 4}}},
        {0, 7, 0, FALSE, FALSE, {{4, 3}, {2, 5}, {6, 1}, {0, 7}}},
        {0, 5, 0, TRUE, FALSE, {{0, B}, {B, 1}, {2, 5}, {4, 3}}}, // 6 pages on 2 sheets: 6 and 7 blank
        {0, 6, 0, TRUE, TRUE, {{0, B}, {1, B}, {B, 2}, {3, 6}, {5, 4}}},
        {0, 6, 0, FALSE, TRUE, {{5, 4}, {3, 6}, {B, 2}, {1, B}, {0, B}}},
        {8, 15, 0, TRUE, TRUE, {{8, 15}, {14, 9}, {10, 13}, {12, 11}}}, // a later range has no cover
    };
    for (const Case& c : cases) {
        ASSERT_EQ(booklet_getNumOfPaperSurfaces(c.first, c.last, c.cover), int(c.sides.size()));
        for (size_t s = 0; s < c.sides.size(); ++s) {
            SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last) + " side " + std::to_string(s));
            EXPECT_EQ(booklet_getLogicalPage(c.first, c.last, WORD(s), c.binding, 0, c.outsideIn, c.cover),
                      c.sides[s].first);
            EXPECT_EQ(booklet_getLogicalPage(c.first, c.last, WORD(s), c.binding, 1, c.outsideIn, c.cover),
                      c.sides[s].second);
        }
    }
    EXPECT_EQ(booklet_getNumOfPaperSurfaces(5, 4, FALSE), -1);
    EXPECT_EQ(booklet_getLogicalPage(5, 4, 0, 0, 0, TRUE, FALSE), -1);
    EXPECT_EQ(booklet_getLogicalPage(0, 7, 0, 0, 2, TRUE, FALSE), -1);
}

// A4 pages on an A4 sheet at 600 dpi: the sheet is split across its length,
// half 0 the half away from the sheet's top edge; each page turned a quarter
// and scaled into its half, centred; the turn flag turns the whole sheet by
// 180 degrees.
TEST(BookletHalfSheet, PagesCentredInTheirHalves) {
    const float k = 600 / 254.0f;
    BOOKLETHALFPARAM p{};
    p.pageWidth = p.sheetWidth = 2100 * k;
    p.pageHeight = p.sheetHeight = 2970 * k;
    p.pageX0 = p.sheetX0 = 42 * k;
    p.pageY0 = p.sheetY0 = 44 * k;
    p.pageX1 = p.sheetX1 = (42 + 2016) * k;
    p.pageY1 = p.sheetY1 = (44 + 2882) * k;
    p.alignment = 4;
    p.resolutionX = p.resolutionY = 600;
    const double middle = (p.sheetY0 + p.sheetY1) / 2;
    struct Box {
        double left, top, right, bottom;
    };
    auto place = [&](DWORD half, DWORD turn) {
        p.half = half;
        p.turn = turn;
        trvxform m{};
        EXPECT_EQ(booklet_getLayoutMatrics(&m, &p), 0);
        Box b{1e9, 1e9, -1e9, -1e9};
        for (float x : {p.pageX0, p.pageX1})
            for (float y : {p.pageY0, p.pageY1}) {
                const double dx = m.eM11 * x + m.eM21 * y + m.eDx, dy = m.eM12 * x + m.eM22 * y + m.eDy;
                b = {std::min(b.left, dx), std::min(b.top, dy), std::max(b.right, dx), std::max(b.bottom, dy)};
            }
        return b;
    };
    for (DWORD half : {0u, 1u}) {
        SCOPED_TRACE("half " + std::to_string(half));
        const Box b = place(half, 0);
        const double top = half == 0 ? middle : p.sheetY0, bottom = half == 0 ? p.sheetY1 : middle;
        // The page's long side across the sheet fills the printable width.
        EXPECT_NEAR(b.left, p.sheetX0, 1.0);
        EXPECT_NEAR(b.right, p.sheetX1, 1.0);
        EXPECT_GE(b.top, top - 0.5);
        EXPECT_LE(b.bottom, bottom + 0.5);
        EXPECT_NEAR((b.top + b.bottom) / 2, (top + bottom) / 2, 1.0);
        const Box t = place(half, 1);
        EXPECT_NEAR(t.left, p.sheetWidth - b.right, 1.0);
        EXPECT_NEAR(t.right, p.sheetWidth - b.left, 1.0);
        EXPECT_NEAR(t.top, p.sheetHeight - b.bottom, 1.0);
        EXPECT_NEAR(t.bottom, p.sheetHeight - b.top, 1.0);
    }
    trvxform untouched{7, 7, 7, 7, 7, 7};
    p.half = 2;
    EXPECT_EQ(booklet_getLayoutMatrics(&untouched, &p), -1);
    EXPECT_EQ(untouched.eM11, 7);
    EXPECT_EQ(booklet_getLayoutMatrics(&untouched, nullptr), -1);
}

} // namespace
