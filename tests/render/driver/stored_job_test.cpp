// Jobs whose pages are stored and replayed, printed as an application
// prints them: poster tiles, booklets in sheet order, reverse order, copies
// made by the driver with covers, automatic colour. Every page draws a
// rectangle whose width tells which page it is, so that the order of the
// replayed pages can be read back from the decoded stream; every job is
// drawn by the interpreter.
#include "ddm_ids.h"
#include "driver_fixture.h"
#include "jobdata.h"
#include "mrltest_printers.h"
#include "pjl_reader.h"
#include "platctl.h"
#include "pxl_interpreter.h"
#include "render_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using mrltest::pjl::Job;
using mrltest::xl::Op;

// The width of page n's rectangle, in the application's units.
constexpr int kMarkLeft = 300;
constexpr int kMarkStep = 40;
int MarkWidth(int page) { return kMarkStep * (page + 1); }

// One physical page of a decoded job: its media source, whether it is
// colour (its VQPC comment), and the application pages drawn on it, by
// their marks (-1 for a page drawn blank).
struct Side {
    int source = -1;
    std::string colour;     // the VQPC comment before its BeginPage; empty without one
    std::vector<int> pages;
    int lines = 0;          // LinePath operators (crop marks)
    std::vector<double> origin; // the first page origin set on it, when one is
};

class StoredJobTest : public rendertest::PdevTest {
protected:
    using Draw = std::function<void(HDC, int)>;
    // A document of `pages` pages on the model's printer, each marked with
    // its number (and drawn further by `draw`). Returns the captured job.
    std::string Print(PDEV* model, int pages, const Draw& draw = nullptr, bool* ended = nullptr) {
        HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
        EXPECT_NE(hdc, nullptr) << plat_ErrorName(GetLastError());
        if (!hdc) return std::string();
        DOCINFOW doc = {sizeof(DOCINFOW), u"stored pages", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &doc), 0) << plat_ErrorName(GetLastError());
        HGDIOBJ black = GetStockObject(BLACK_BRUSH);
        HGDIOBJ old = SelectObject(hdc, black);
        for (int page = 0; page < pages; ++page) {
            EXPECT_EQ(StartPage(hdc), 1) << page;
            Rectangle(hdc, kMarkLeft, 300, kMarkLeft + MarkWidth(page), 400);
            if (draw) draw(hdc, page);
            EXPECT_EQ(EndPage(hdc), 1) << page;
        }
        SelectObject(hdc, old);
        int end = EndDoc(hdc);
        if (ended)
            *ended = end == 1;
        else
            EXPECT_EQ(end, 1);
        EXPECT_TRUE(DeleteDC(hdc));
        WCHAR path[MAX_PATH] = {};
        plat_GetLastCaptureFile(path, MAX_PATH);
        return ReadWinFile(path);
    }
    PDEV* Model(const char16_t* dataFile) {
        PDEV* model = MakePdev(dataFile);
        if (model) UsePaperSize(model, 9);
        return model;
    }
    // The job's sides in order, read from its PCL XL stream, which must
    // decode whole; the interpreter must draw as many pages.
    static std::vector<Side> Sides(const std::string& bytes) {
        Job job = mrltest::pjl::SplitJob(bytes);
        EXPECT_TRUE(job.ok) << job.error;
        std::vector<Side> sides;
        Side* side = nullptr;
        std::string colour;
        for (const Op& op : job.xl.ops) {
            std::string name = op.name();
            if (name == "Comment") {
                std::string text = op.get("CommentData").bytes;
                if (text.compare(0, 5, "VQPC=") == 0) colour = text;
            } else if (name == "BeginPage") {
                sides.emplace_back();
                side = &sides.back();
                side->colour = colour;
                colour.clear();
                if (op.has("MediaSource")) side->source = (int)op.get("MediaSource").num();
            } else if (!side) {
                continue;
            } else if (name == "Rectangle") {
                const mrltest::xl::Value& box = op.get("BoundingBox");
                int width = (int)(box.num(2) - box.num(0));
                side->pages.push_back((width + kMarkStep / 2) / kMarkStep - 1);
            } else if (name == "LinePath") {
                ++side->lines;
            } else if (name == "SetPageOrigin" && side->origin.empty()) {
                side->origin = {op.get("PageOrigin").x(), op.get("PageOrigin").y()};
            } else if (name == "EndPage") {
                side = nullptr;
            }
        }
        if (!mrltest::pxl::CheckerPath().empty()) {
            mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes);
            EXPECT_TRUE(drawn.ok) << drawn.output;
            EXPECT_EQ(drawn.pages, (int)sides.size()) << drawn.output;
        }
        return sides;
    }
    static std::vector<std::vector<int>> PagesOf(const std::vector<Side>& sides) {
        std::vector<std::vector<int>> out;
        for (const Side& s : sides) out.push_back(s.pages);
        return out;
    }
};


using Pages = std::vector<std::vector<int>>;

// The sides of a folded booklet of `count` pages starting at `first`, in
// printing order: outside in, side s holds the pages s and 2n - 1 - s of
// the range (n sides); inside out, n - 1 - s and n + s. The higher page is
// written first; pages past the range are blank halves, and a side of two
// blank halves is left out outside in and printed blank inside out.
Pages Folded(int first, int count, bool outsideIn) {
    int n = (count + 3) / 4 * 2;
    Pages out;
    for (int s = 0; s < n; ++s) {
        int a = outsideIn ? s : n - 1 - s, b = outsideIn ? 2 * n - 1 - s : n + s;
        std::vector<int> side;
        for (int p : {std::max(a, b), std::min(a, b)})
            if (p < count) side.push_back(first + p);
        if (side.empty() && outsideIn) continue;
        out.push_back(side);
    }
    return out;
}

Pages Concat(std::initializer_list<Pages> parts) {
    Pages out;
    for (const Pages& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Poster pages come out as their tiles, each tile moved to its own part of
// the enlarged page; crop marks on every sheet; in reverse order the tiles
// and the pages run backwards.
TEST_F(StoredJobTest, PosterPagesComeOutAsTheirTiles) {
    struct Case {
        const char* what;
        int grid, pages;
        DWORD cropMarks, reverse;
        Pages expected;
    } cases[] = {
        {"2 x 2, one page", 0x0202, 1, 0, 0, {{0}, {0}, {0}, {0}}},
        {"2 x 2 with crop marks", 0x0202, 1, 1, 0, {{0}, {0}, {0}, {0}}},
        {"3 x 3, two pages", 0x0303, 2, 0, 0, Concat({Pages(9, {0}), Pages(9, {1})})},
        {"3 x 3 with crop marks", 0x0303, 1, 1, 0, Pages(9, {0})},
        {"2 x 2, two pages in reverse order", 0x0202, 2, 0, 1, Concat({Pages(4, {1}), Pages(4, {0})})},
    };
    for (bool colour : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (colour ? ", colour" : ", mono"));
            PDEV* model = Model(colour ? MRLTEST_COLOR_MODEL : MRLTEST_MONO_MODEL);
            ASSERT_NE(model, nullptr);
            SetItem(model, DDM_LAYOUT_KIND, 1);
            SetItem(model, DDM_POSTER_GRID, c.grid);
            SetItem(model, DDM_POSTER_CROPMARKS, c.cropMarks);
            SetItem(model, DDM_REVERSE_ORDER, c.reverse);
            std::vector<Side> sides = Sides(Print(model, c.pages));
            EXPECT_EQ(PagesOf(sides), c.expected);
            const size_t tiles = (size_t)(c.grid & 0xFF) * (c.grid & 0xFF);
            for (size_t i = 0; i < sides.size(); ++i) {
                EXPECT_EQ(sides[i].lines, c.cropMarks ? 12 : 0) << "side " << i;
                ASSERT_EQ(sides[i].origin.size(), 2u) << "side " << i;
                // The tiles of one page each show another part of it.
                for (size_t j = i - i % tiles; j < i; ++j)
                    EXPECT_NE(sides[j].origin, sides[i].origin) << "sides " << j << " and " << i;
            }
        }
    }
}

// In reverse order a poster page's tiles come out last first: the same
// tiles as in order, backwards.
TEST_F(StoredJobTest, PosterTilesRunBackwardsInReverseOrder) {
    for (DWORD grid : {0x0202u, 0x0303u}) {
        SCOPED_TRACE(grid == 0x0202 ? "2 x 2" : "3 x 3");
        std::vector<std::vector<double>> origins[2];
        for (DWORD reverse : {0u, 1u}) {
            PDEV* model = Model(MRLTEST_COLOR_MODEL);
            ASSERT_NE(model, nullptr);
            SetItem(model, DDM_LAYOUT_KIND, 1);
            SetItem(model, DDM_POSTER_GRID, grid);
            SetItem(model, DDM_REVERSE_ORDER, reverse);
            for (const Side& side : Sides(Print(model, 1))) origins[reverse].push_back(side.origin);
        }
        ASSERT_EQ(origins[0].size(), (size_t)((grid & 0xFF) * (grid & 0xFF)));
        std::reverse(origins[1].begin(), origins[1].end());
        EXPECT_EQ(origins[1], origins[0]);
    }
}

// Booklets come out in sheet order: one booklet (kind 0), sub-booklets of
// 15 sheets (kind 1) or of the set count (kind 2, each printed as soon as
// it is complete), halves without a page left blank; reverse order starts
// from the inside.
TEST_F(StoredJobTest, BookletsComeOutInSheetOrder) {
    struct Case {
        const char* what;
        DWORD kind;
        int sheets, pages;
        DWORD reverse;
        Pages expected;
    } cases[] = {
        {"one page", 0, 0, 1, 0, Folded(0, 1, true)},
        {"two pages", 0, 0, 2, 0, Folded(0, 2, true)},
        {"seven pages", 0, 0, 7, 0, Folded(0, 7, true)},
        {"sixteen pages", 0, 0, 16, 0, Folded(0, 16, true)},
        {"seven pages in reverse order", 0, 0, 7, 1, Folded(0, 7, false)},
        {"one page in reverse order", 0, 0, 1, 1, Folded(0, 1, false)},
        {"kind 1, sixteen pages", 1, 0, 16, 0, Folded(0, 16, true)},
        {"kind 2 of one sheet, seven pages", 2, 1, 7, 0, Concat({Folded(0, 4, true), Folded(4, 3, true)})},
        {"kind 2 of two sheets, sixteen pages", 2, 2, 16, 0, Concat({Folded(0, 8, true), Folded(8, 8, true)})},
        {"kind 2 of one sheet, seven pages in reverse order", 2, 1, 7, 1,
         Concat({Folded(4, 3, false), Folded(0, 4, false)})},
        {"kind 2 of one sheet, two pages", 2, 1, 2, 0, Folded(0, 2, true)},
    };
    for (bool colour : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (colour ? ", colour" : ", mono"));
            PDEV* model = Model(colour ? MRLTEST_COLOR_MODEL : MRLTEST_MONO_MODEL);
            ASSERT_NE(model, nullptr);
            SetItem(model, DDM_LAYOUT_KIND, 2);
            SetItem(model, DDM_BOOKLET_KIND, c.kind);
            if (c.sheets) SetItem(model, DDM_SUBBOOKLET_SHEETS, c.sheets);
            SetItem(model, DDM_REVERSE_ORDER, c.reverse);
            std::vector<Side> sides = Sides(Print(model, c.pages));
            EXPECT_EQ(PagesOf(sides), c.expected);
        }
    }
}

// The whole job stored: reverse order, the blank back a duplex job leaves,
// the back cover leading in reverse order and the blank cover closing it,
// copies collated by the driver (the colour model lets it).
TEST_F(StoredJobTest, StoredJobsInReverseOrderWithCovers) {
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, DWORD>> items;
        int pages;
        Pages expected; // -1 for a blank page
    } cases[] = {
        {"three pages", {}, 3, {{2}, {1}, {0}}},
        {"three pages duplex: the odd back first", {{DDM_DUPLEX, 2}}, 3, {{}, {2}, {1}, {0}}},
        {"back cover", {{DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 4}}, 2, {{}, {1}, {0}}},
        {"blank cover sheet", {{DDM_COVER_MODE, 2}, {DDM_COVER_TRAY, 4}}, 2, {{1}, {0}, {}}},
        {"three collated copies of three duplex pages: each copy starts on a front",
         {{DDM_REVERSE_ORDER, 0}, {DDM_DUPLEX, 2}, {DDM_COPIES, 3}, {DDM_COLLATE, 1}},
         3,
         {{0}, {1}, {2}, {}, {0}, {1}, {2}, {}, {0}, {1}, {2}, {}}},
        {"three collated copies in reverse order", {{DDM_COPIES, 3}, {DDM_COLLATE, 1}}, 2,
         {{1}, {0}, {1}, {0}, {1}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* model = Model(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        SetItem(model, DDM_REVERSE_ORDER, 1);
        for (const auto& item : c.items) SetItem(model, item.first, item.second);
        std::vector<Side> sides = Sides(Print(model, c.pages));
        EXPECT_EQ(PagesOf(sides), c.expected);
    }
}

// Automatic colour: each page is kept until its colour is known, and its
// BeginPage says it; in reverse order too.
TEST_F(StoredJobTest, AutomaticColourByPage) {
    auto draw = [](HDC hdc, int page) {
        if (page % 2 != 0) return;
        HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
        HGDIOBJ old = SelectObject(hdc, red);
        Rectangle(hdc, 1000, 1000, 1600, 1400);
        SelectObject(hdc, old);
        DeleteObject(red);
    };
    for (DWORD reverse : {0u, 1u}) {
        SCOPED_TRACE(reverse ? "reverse order" : "in order");
        PDEV* model = Model(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        SetItem(model, DDM_COLORMODE, 0);
        SetItem(model, DDM_REVERSE_ORDER, reverse);
        std::vector<Side> sides = Sides(Print(model, 3, draw));
        ASSERT_EQ(sides.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            int page = reverse ? 2 - (int)i : (int)i;
            ASSERT_FALSE(sides[i].pages.empty());
            EXPECT_EQ(sides[i].pages[0], page);
            EXPECT_EQ(sides[i].colour, page % 2 == 0 ? "VQPC=03" : "VQPC=01") << "page " << page;
        }
    }
}

// A form registration job keeps its first page as the form: the stream
// header line and the page's drawing, without session, BeginPage or the
// job-control lines; no form file is written, so it goes to the printer.
TEST_F(StoredJobTest, AFormRegistrationJobSendsItsFirstPageAsTheForm) {
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    SetItem(model, DDM_FORM_MODE, 1);
    std::string bytes = Print(model, 2);
    Job job = mrltest::pjl::SplitJob(bytes);
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_TRUE(job.hasXl);
    EXPECT_EQ(job.xl.count("BeginSession") + job.xl.count("BeginPage") + job.xl.count("EndPage") +
                  job.xl.count("EndSession"),
              0u)
        << job.xl.str();
    std::vector<const Op*> marks = job.xl.findAll("Rectangle");
    ASSERT_EQ(marks.size(), 1u) << "the first page only";
    EXPECT_NEAR(marks[0]->get("BoundingBox").num(2) - marks[0]->get("BoundingBox").num(0), MarkWidth(0), 1);
}

// A booklet's back cover follows its last sheet, also when the last
// sub-booklet is still open at the job end.
TEST_F(StoredJobTest, ABookletEndsWithItsBackCover) {
    struct Case {
        const char* what;
        DWORD kind;
        int pages;
        Pages expected;
    } cases[] = {
        {"one booklet", 0, 3, Concat({Folded(0, 3, true), {{}}})},
        {"sub-booklets of one sheet, the last one complete", 2, 4, Concat({Folded(0, 4, true), {{}}})},
        {"sub-booklets of one sheet, the last one open", 2, 3, Concat({Folded(0, 3, true), {{}}})},
        {"two sub-booklets of one sheet, the last one open", 2, 5,
         Concat({Folded(0, 4, true), Folded(4, 1, true), {{}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* model = Model(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        SetItem(model, DDM_LAYOUT_KIND, 2);
        SetItem(model, DDM_BOOKLET_KIND, c.kind);
        if (c.kind == 2) SetItem(model, DDM_SUBBOOKLET_SHEETS, 1);
        SetItem(model, DDM_INSERT2, 1);
        SetItem(model, DDM_INSERT2_TRAY, 4);
        std::vector<Side> sides = Sides(Print(model, c.pages));
        EXPECT_EQ(PagesOf(sides), c.expected);
        ASSERT_FALSE(sides.empty());
        EXPECT_NE(sides.back().source, sides.front().source) << "the back cover from its tray";
    }
}

// A booklet whose first sheet comes from the cover tray, which on this
// model prints one side only: the cover's side names the cover tray, every
// other side the job's tray, and every page is printed once.
TEST_F(StoredJobTest, TheBookletCoverComesFromTheCoverTray) {
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    SetItem(model, DDM_LAYOUT_KIND, 2);
    SetItem(model, DDM_INPUTBIN, 1); // the driver's tray, not the application's
    SetItem(model, DDM_COVER_MODE, 1);
    SetItem(model, DDM_COVER_TRAY, 4);
    std::vector<Side> sides = Sides(Print(model, 8));
    std::vector<int> seen;
    for (const Side& side : sides) seen.insert(seen.end(), side.pages.begin(), side.pages.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_FALSE(sides.empty());
    EXPECT_EQ(sides[0].pages, std::vector<int>{0}) << "the cover's front alone";
    for (size_t i = 1; i < sides.size(); ++i) EXPECT_NE(sides[i].source, sides[0].source) << "side " << i;
}

// Sub-booklets starting with a single-sided cover, of a stored job (reverse
// order) or each printed once complete: the cover's sub-booklet is two pages
// short, and every page is printed once, also for jobs of one or two pages.
TEST_F(StoredJobTest, StoredSubBookletsWithACoverPrintEveryPage) {
    for (int pages : {1, 2, 3, 7, 10}) {
        for (int sheets : {1, 2}) {
            for (DWORD reverse : {1u, 0u}) {
                SCOPED_TRACE(std::to_string(pages) + " pages, sub-booklets of " + std::to_string(sheets) +
                             (reverse ? ", reverse order" : ", in order"));
                PDEV* model = Model(MRLTEST_COLOR_MODEL);
                ASSERT_NE(model, nullptr);
                SetItem(model, DDM_LAYOUT_KIND, 2);
                SetItem(model, DDM_BOOKLET_KIND, 2);
                SetItem(model, DDM_SUBBOOKLET_SHEETS, sheets);
                SetItem(model, DDM_REVERSE_ORDER, reverse);
                SetItem(model, DDM_INPUTBIN, 1);
                SetItem(model, DDM_COVER_MODE, 1);
                SetItem(model, DDM_COVER_TRAY, 4);
                std::vector<Side> sides = Sides(Print(model, pages));
                std::vector<int> seen;
                for (const Side& side : sides) seen.insert(seen.end(), side.pages.begin(), side.pages.end());
                std::sort(seen.begin(), seen.end());
                std::vector<int> all(pages);
                for (int p = 0; p < pages; ++p) all[p] = p;
                EXPECT_EQ(seen, all);
            }
        }
    }
}

// An automatic-colour page is sent from the store once a drawing makes it
// colour; when the store cannot be read back then, the job is aborted and
// nothing of it is printed.
TEST_F(StoredJobTest, AColourPageTheStoreCannotSendAbortsTheJob) {
    PDEV* model = Model(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    SetItem(model, DDM_COLORMODE, 0);
    HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
    auto draw = [&](HDC hdc, int page) {
        if (page != 1) return;
        HGDIOBJ old = SelectObject(hdc, red);
        Rectangle(hdc, 1000, 1000, 1600, 1400);
        plat_InjectFailure("ReadFile", ERROR_READ_FAULT, -1);
        Rectangle(hdc, 1000, 1500, 1600, 1900); // the page is known to be colour: sent now
        plat_ClearFaults();
        SelectObject(hdc, old);
    };
    HDC hdc = CreateDCW(nullptr, printerName().c_str(), nullptr, &model->jobDevmode.dmPublic);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc = {sizeof(DOCINFOW), u"lost colour page", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    for (int page = 0; page < 3; ++page) {
        StartPage(hdc);
        Rectangle(hdc, kMarkLeft, 300, kMarkLeft + MarkWidth(page), 400);
        draw(hdc, page);
        EndPage(hdc);
    }
    EndDoc(hdc);
    DeleteDC(hdc);
    DeleteObject(red);
    WCHAR path[MAX_PATH] = {};
    plat_GetLastCaptureFile(path, MAX_PATH);
    Job job = mrltest::pjl::SplitJob(ReadWinFile(path));
    EXPECT_EQ(job.xl.count("EndSession"), 0u) << "the job was discarded";
}

// Where the replayed pages land, as the interpreter draws them: each page
// marks its top left corner; of a 2 x 2 poster only the first tile shows the
// mark, and a booklet side carries its two pages on its two halves.
TEST_F(StoredJobTest, ReplayedPagesLandInTheirPlaces) {
    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    // Dark pixels in rows [top, bottom) of a drawn page.
    auto darkRows = [](const mrltest::pxl::Page& page, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < page.width; ++x) n += page.Dark(x, y);
        return n;
    };
    {
        SCOPED_TRACE("poster");
        PDEV* model = Model(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        SetItem(model, DDM_LAYOUT_KIND, 1);
        SetItem(model, DDM_POSTER_GRID, 0x0202);
        std::string bytes = Print(model, 1);
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes, 30);
        ASSERT_TRUE(drawn.ok) << drawn.output;
        ASSERT_EQ(drawn.drawn.size(), 4u);
        for (size_t tile = 0; tile < 4; ++tile) {
            const mrltest::pxl::Page& page = drawn.drawn[tile];
            int dark = darkRows(page, 0, page.height);
            if (tile == 0)
                EXPECT_GT(dark, 0) << "the mark, enlarged, on the first tile";
            else
                EXPECT_EQ(dark, 0) << "tile " << tile;
        }
    }
    {
        SCOPED_TRACE("booklet");
        PDEV* model = Model(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        SetItem(model, DDM_LAYOUT_KIND, 2);
        std::string bytes = Print(model, 4);
        mrltest::pxl::Result drawn = mrltest::pxl::Check(bytes, 30);
        ASSERT_TRUE(drawn.ok) << drawn.output;
        ASSERT_EQ(drawn.drawn.size(), 2u);
        for (const mrltest::pxl::Page& page : drawn.drawn) {
            EXPECT_GT(darkRows(page, 0, page.height / 2), 0) << "a page on the first half";
            EXPECT_GT(darkRows(page, page.height / 2, page.height), 0) << "a page on the second half";
        }
    }
}

namespace {

// The page store is a file the driver reads back at the job end: jobs whose
// store was damaged or cut short after the pages were drawn.
class DamagedStoreTest : public drivertest::DriverTest {};

} // namespace

TEST_F(DamagedStoreTest, ADamagedPageStoreFailsTheJob) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    struct Case {
        const char* what;
        std::function<void(tempFile&)> damage;
    } cases[] = {
        {"as stored", nullptr},
        {"overwritten",
         [](tempFile& f) {
             std::string junk(f.written, '\xff');
             DWORD done = 0;
             ASSERT_NE(SetFilePointer(f.file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
             ASSERT_TRUE(WriteFile(f.file, junk.data(), (DWORD)junk.size(), &done, nullptr));
         }},
        {"cut short", [](tempFile& f) { f.written -= 6; }},
        {"emptied", [](tempFile& f) { f.written = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { SetItem(p, DDM_REVERSE_ORDER, 1); });
        DWORD job = StartSpoolerDoc();
        Document d = Open(dm);
        ASSERT_NE(d.so, nullptr);
        ASSERT_TRUE(StartDoc(d, job));
        for (int page = 0; page < 3; ++page) {
            ASSERT_TRUE(StartPage(d));
            ASSERT_TRUE(SendPage(d));
        }
        ASSERT_NE(d.p()->pJobData, nullptr);
        tempFile& store = d.p()->pJobData->pageStore;
        ASSERT_GT(store.written, 6u) << "the pages were stored";
        if (c.damage) c.damage(store);
        // The engine's document end succeeds; the job is discarded.
        EXPECT_TRUE(EndDoc(d));
        Close(d);
        std::string bytes = EndSpoolerDoc();
        mrltest::pjl::Job read = mrltest::pjl::SplitJob(bytes);
        if (!c.damage) {
            EXPECT_EQ(read.xl.count("EndSession"), 1u);
            EXPECT_EQ(read.xl.count("BeginPage"), 3u);
            continue;
        }
        EXPECT_EQ(read.xl.count("EndSession"), 0u) << "no complete job reaches the printer";
        EXPECT_LT(read.xl.count("BeginPage"), 3u) << "nor a job short of pages";
    }
}

// The disk fills while a page is stored: the user cancels the retry box, the
// job is aborted and nothing of it is printed.
TEST_F(DamagedStoreTest, AFullDiskWhileStoringAbortsTheJob) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { SetItem(p, DDM_REVERSE_ORDER, 1); });
    DWORD job = StartSpoolerDoc();
    Document d = Open(dm);
    ASSERT_NE(d.so, nullptr);
    ASSERT_TRUE(StartDoc(d, job));
    ASSERT_TRUE(StartPage(d));
    ASSERT_TRUE(SendPage(d));
    ASSERT_TRUE(StartPage(d));
    plat_InjectFailure("WriteFile", ERROR_DISK_FULL, -1);
    plat_ScriptMessageBox(IDCANCEL);
    EXPECT_FALSE(SendPage(d)) << "the page could not be stored";
    plat_ClearFaults();
    EXPECT_TRUE(d.p()->pageCtrl.jobFlags & JOBFLAG_ABORTED);
    ASSERT_TRUE(StartPage(d));
    EXPECT_FALSE(SendPage(d)) << "an aborted job takes no more pages";
    EXPECT_TRUE(EndDoc(d));
    Close(d);
    std::string bytes = EndSpoolerDoc();
    mrltest::pjl::Job read = mrltest::pjl::SplitJob(bytes);
    EXPECT_EQ(read.xl.count("BeginPage"), 0u) << "nothing of the job is printed";
}

namespace {

// Stored jobs driven through the driver's entry points.
class StoredJobEntryTest : public drivertest::DriverTest {};

} // namespace

// Copies the driver makes of a stored job (reverse order) and its covers.
// The test models collate copies on the device, so the copies are asked for
// once the first page is stored (the job settings are read again at the
// first page). Each copy is the whole job with its covers; a duplex copy of
// an odd page count ends with its blank back, so that the next copy starts
// on a front side; the back cover leading a duplex job has its back filled
// from its own tray when that tray prints both sides.
TEST_F(StoredJobEntryTest, CopiesAndCoversOfAStoredJob) {
    struct Case {
        const char* what;
        std::vector<std::pair<WORD, DWORD>> items;
        int pages, copies;
        size_t sides; // BeginPage operators of the whole job
    } cases[] = {
        {"three copies of two pages", {}, 2, 3, 6},
        {"three copies of three pages duplex", {{DDM_DUPLEX, 2}}, 3, 3, 12},
        {"two copies of four pages duplex", {{DDM_DUPLEX, 2}}, 4, 2, 8},
        {"two copies with a back cover", {{DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 4}}, 2, 2, 6},
        {"two copies with a blank cover sheet", {{DDM_COVER_MODE, 2}, {DDM_COVER_TRAY, 4}}, 2, 2, 6},
        {"duplex, back cover from a one-sided tray", {{DDM_DUPLEX, 2}, {DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 4}}, 2, 1,
         3},
        {"duplex, back cover from a two-sided tray", {{DDM_DUPLEX, 2}, {DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 1}}, 2, 1,
         4},
        {"duplex, three pages, back cover from a two-sided tray",
         {{DDM_DUPLEX, 2}, {DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 1}}, 3, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(model, nullptr);
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, 9);
            SetItem(p, DDM_REVERSE_ORDER, 1);
            for (const auto& item : c.items) SetItem(p, item.first, item.second);
        });
        DWORD job = StartSpoolerDoc();
        Document d = Open(dm);
        ASSERT_NE(d.so, nullptr);
        ASSERT_TRUE(StartDoc(d, job));
        for (int page = 0; page < c.pages; ++page) {
            ASSERT_TRUE(StartPage(d));
            ASSERT_TRUE(SendPage(d));
            if (page == 0) {
                d.p()->jobInfo.copies = (SHORT)c.copies;
                d.p()->jobInfo.driverCollation = c.copies > 1;
            }
        }
        EXPECT_TRUE(EndDoc(d));
        Close(d);
        mrltest::pjl::Job read = mrltest::pjl::SplitJob(EndSpoolerDoc());
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.xl.count("BeginPage"), c.sides);
        EXPECT_EQ(read.xl.count("EndSession"), 1u);
    }
}
