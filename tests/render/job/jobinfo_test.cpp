// Job settings at job start: the value checks of the jobInfo and layoutInfo
// reads, the N-up cells, the PDL version and function-version test, the input
// and output paper records from hand-filled forms, duplex availability, and
// the tray of each page with a cover sheet.
#include "ddd_api.h"
#include "ddm_ids.h"
#include "jobinfo.h"
#include "mrltest_printers.h"
#include "pdev_util.h"
#include "querydup.h"
#include "render_fixture.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace mrltest;

namespace {

// The sample model's capability flags: the PJL dialect and the Letter/A4 rule.
constexpr DWORD kSampleCaps = 0x00440000;
// The lowest PDL version that the jobInfo read accepts; the highest is 0x2010000.
constexpr DWORD kPdl = 0x2000000;

// The record the page state machine stores per page is 32 bytes, packed.
static_assert(offsetof(PAPERINFO, leftMargin) == 18, "PAPERINFO margins");
// Offset 28 puts the flag in the last four bytes of the 32. Moving a field would change the stored
// records without any other compile error here.
static_assert(offsetof(PAPERINFO, bothSides) == 28, "PAPERINFO both-sides flag");

// Tenths of a millimetre in PSReal units (18,432 to the inch), truncated.
LONG PS(LONG tenths) { return (LONG)((long long)tenths * 18432 / 254); }

// A form of w x l tenths whose imageable area starts at (x, y) and is pw x pl.
void FillForm(FORMREC* form, LONG w, LONG l, LONG x, LONG y, LONG pw, LONG pl, DWORD landscape = 0) {
    // The conversion truncates: 2100 tenths become 152,390 units, which are 2099.99 tenths again.
    // Code that reads the form back has to round to get the 2100 that the paper tests expect.
    form->width = PS(w);
    form->length = PS(l);
    form->left = PS(x);
    form->top = PS(y);
    // The far edges are converted from the sum, not added up from two converted parts, so each
    // edge is truncated once and the error stays below one unit.
    form->right = PS(x + pw);
    form->bottom = PS(y + pl);
    form->landscape = landscape;
}

// Each pair is a settings item and its value. DWORD_PTR also carries negative shorts, which are
// cast at the place of use.
typedef std::vector<std::pair<WORD, DWORD_PTR>> Items;

// The tray of a job's first page for some settings, and the cover mode after.
struct TrayCase {
    const char* what;
    Items items;
    // The tray expected for physical page 0. With a cover it is the cover's tray, not the one for
    // the other pages.
    WORD tray;
    // Choosing the tray can itself clear the cover mode in the PDEV's jobInfo, so the mode is part
    // of the expected result.
    DWORD coverModeAfter;
};

// The tests change the settings of one PDEV many times. Each row of a table starts from the
// model's defaults through Settings, and then either reads into ji_ and li_ or calls the functions
// that work on the PDEV's own records.
class JobInfoTest : public rendertest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        if (HasFatalFailure()) return;
        pdev_ = MakePdev(MRLTEST_COLOR_MODEL);
        ASSERT_NE(pdev_, nullptr);
        // These copies are taken before any test changes a setting. Settings puts them back, so no
        // row inherits values from the row before it.
        defaultDevmode_ = pdev_->jobDevmode;
        defaultPrinterData_ = *pdev_->printerData;
        // A4 with 4.3 / 4.2 mm side margins and 4.5 / 4.4 mm top and bottom
        // margins, as the job's paper and the device's.
        FillForm(&pdev_->currentForm, 2100, 2970, 43, 45, 2015, 2881);
        FillForm(&pdev_->outputForm, 2100, 2970, 43, 45, 2015, 2881);
    }

    // The model's default settings, then `items`.
    void ExpectFirstPageTrays(const std::vector<TrayCase>& cases) {
        // Bin 3 with cover tray 4 gives tray 4 and keeps cover mode 1, as the first page is the
        // cover. Bin 258 defers to the application's source 1, which gives tray 1 and clears the
        // cover mode.
        for (const TrayCase& c : cases) {
            SCOPED_TRACE(c.what);
            Settings(c.items);
            // The read gets the sample flags even in the derived fixture. The bit that lets the
            // default source pick the tray is therefore looked up from the PDEV, not from this
            // argument.
            ASSERT_EQ(ReadJob(), 0);
            // _getInputTray works on the jobInfo inside the PDEV and may change it, so it needs a
            // fresh copy for every row.
            pdev_->jobInfo = ji_;
            // Page count 0 makes this the job's first page, where the cover tray applies.
            pdev_->pageCtrl.physicalPages = 0;
            WORD tray = 0xBEEF;
            EXPECT_EQ(_getInputTray(pdev_, &pdev_->jobDevmode, &tray), 0);
            EXPECT_EQ(tray, c.tray);
            EXPECT_EQ(pdev_->jobInfo.coverMode, c.coverModeAfter);
        }
    }
    void Settings(const Items& items) {
        // The DEVMODE and the printer data are both restored, since the items of a row may be
        // stored in either. The items follow in list order, on top of the defaults.
        pdev_->jobDevmode = defaultDevmode_;
        *pdev_->printerData = defaultPrinterData_;
        for (const auto& item : items) SetItem(pdev_, item.first, item.second);
    }
    int ReadJob(DWORD caps = kSampleCaps, DWORD pdl = kPdl) {
        // The job-start read leaves some fields alone, such as the document name and the printer.
        // Without this call they would hold whatever the previous row or the raw member left
        // there.
        jobInfo_jobInfo_init(&ji_);
        return jobInfo_jobInfo_initAtJobStart(&ji_, pdl, &pdev_->jobDevmode, pdev_->printerData, caps);
    }
    int ReadLayout() {
        jobInfo_layoutInfo_init(&li_);
        // The layout read takes its PDL-independent job values from ji_, so ReadJob has to run
        // first. Pages per sheet 3, for example, fails the job read and then this one as well.
        return jobInfo_layoutInfo_initAtJobStart(&li_, &ji_, &pdev_->jobDevmode);
    }
    // A Paper record of the model, for a form to keep (freed with the PDEV).
    Paper* PaperRecord(WORD id) {
        void* record = nullptr;
        // EXPECT is used because the ASSERT macros cannot be used in a function that returns a
        // value. Callers that need the record have to check the pointer.
        EXPECT_EQ(ddd_GetDataByIDX(DDD_LOAD_BRIEF, pdev_->mainDdd, pdev_->companionDdd, DDD_CAT_PAPER, id, 0, &record),
                  DDD_OK)
            << "paper " << id;
        return static_cast<Paper*>(record);
    }
    // The form takes over the record. The one it held is freed first, and a null record simply
    // leaves the form without one.
    void KeepPaper(FORMREC* form, Paper* record) {
        if (form->paper) ddd_Free((void**)&form->paper, DDD_FREE_OWN_TYPE);
        form->paper = record;
    }

    PDEV* pdev_ = nullptr;
    // The defaults are full copies, not pointers, so changes to the PDEV's own DEVMODE and printer
    // data do not reach them.
    TRVDEVMODE defaultDevmode_;
    PrinterData defaultPrinterData_;
    // Neither record is initialised here. ReadJob and ReadLayout clear them before they read.
    JOBINFO ji_;
    LAYOUTINFO li_;
};

// ---------------------------------------------------------------- value checks
// One expected field of jobInfo or layoutInfo.
struct Field {
    const char* name;
    // A plain function pointer is enough because the lambdas in the two macros below capture
    // nothing. Both records are passed so that one list can mix job and layout fields.
    long (*get)(const JOBINFO&, const LAYOUTINFO&);
    long expected;
};
// The field is both turned into text for the failure message and used as a member access, so array
// elements such as headerFooterPos[2] work too. The cast to long keeps -1 comparable whatever the
// width of the field.
#define JOB(field, value) \
    Field { "jobInfo." #field, [](const JOBINFO& j, const LAYOUTINFO&) { return (long)j.field; }, value }
#define LAYOUT(field, value) \
    Field { "layoutInfo." #field, [](const JOBINFO&, const LAYOUTINFO& l) { return (long)l.field; }, value }

// The two results are separate because a setting may concern one read alone: colour mode 4 fails
// the job read while the layout read succeeds, and zoom 24 does the reverse.
struct ValueCase {
    const char* what;
    Items items;
    int jobResult;    // of the jobInfo read
    int layoutResult; // of the layoutInfo read after it
    // Rows with a refused value leave this empty, as the contents of a record after a failed read
    // are not checked.
    std::vector<Field> fields;
};

// Each row changes a few settings and runs both reads. The rows show three outcomes: a value is
// mapped to another code, a value is ignored because a different setting rules it out, or the read
// fails. Zoom 24 fails on its own but is ignored with 4-up, which reports 100 instead.
TEST_F(JobInfoTest, ValuesAreMappedAndUnknownValuesFailTheRead) {
    // Some items pack two values. A few-colour limit of 0x0132 holds the limit 0x32 in its low
    // byte and the mode 1 in its high byte, so 0x0232 is refused for its mode. A poster grid of
    // 0x0205 is refused because its two bytes differ, but only while the poster is on.
    const ValueCase cases[] = {
        // Colour mode 3 leaves the choice to colour judged page by page.
        {"colour 3, judged per page", {{DDM_COLORMODE, 3}, {DDM_AUTOCOLOR_PER_PAGE, 1}}, 0, 0,
         {JOB(colorMode, 0), JOB(autoColorPerPage, 1)}},
        {"colour 3, not judged", {{DDM_COLORMODE, 3}, {DDM_AUTOCOLOR_PER_PAGE, 0}}, 0, 0, {JOB(colorMode, 2)}},
        {"black and white", {{DDM_COLORMODE, 1}}, 0, 0, {JOB(colorMode, 1)}},
        {"colour mode 4", {{DDM_COLORMODE, 4}}, -1, 0, {}},
        // Few-colour counting needs the switch, the printer's enable byte and automatic colour.
        {"few colours counted",
         {{DDM_COLORMODE, 0}, {DDM_FEWCOLOR_COUNTING, 1}, {DDM_FEWCOLOR_ENABLED, 1}, {DDM_FEWCOLOR_LIMIT, 0x0132}},
         0, 0, {JOB(fewColorCounting, 1), JOB(fewColorLimit, 0x32), JOB(fewColorMode, 1)}},
        {"few colours in colour mode",
         {{DDM_COLORMODE, 2}, {DDM_FEWCOLOR_COUNTING, 1}, {DDM_FEWCOLOR_ENABLED, 1}, {DDM_FEWCOLOR_LIMIT, 0x0032}},
         0, 0, {JOB(fewColorCounting, 0), JOB(fewColorLimit, 0), JOB(fewColorMode, 0)}},
        {"few-colour mode 2", {{DDM_FEWCOLOR_LIMIT, 0x0232}}, -1, 0, {}},

        // Pages per sheet and their cells.
        {"N-up 3", {{DDM_PAGES_PER_SHEET, 3}}, -1, -1, {}},
        {"1-up", {{DDM_PAGES_PER_SHEET, 1}}, 0, 0,
         {LAYOUT(nupColumns, 1), LAYOUT(nupRows, 1), LAYOUT(halfSheetCells, 0), LAYOUT(cellsTurned, 0)}},
        {"2-up portrait", {{DDM_PAGES_PER_SHEET, 2}}, 0, 0,
         {JOB(nupCount, 2), LAYOUT(nupColumns, 1), LAYOUT(nupRows, 2), LAYOUT(halfSheetCells, 1),
          LAYOUT(nupLandscape, 0), LAYOUT(cellsTurned, 1)}},
        {"4-up portrait", {{DDM_PAGES_PER_SHEET, 4}}, 0, 0,
         {LAYOUT(nupColumns, 2), LAYOUT(nupRows, 2), LAYOUT(halfSheetCells, 0), LAYOUT(cellsTurned, 0)}},
        {"8-up portrait", {{DDM_PAGES_PER_SHEET, 8}}, 0, 0,
         {LAYOUT(nupColumns, 2), LAYOUT(nupRows, 4), LAYOUT(halfSheetCells, 1), LAYOUT(cellsTurned, 1)}},
        {"16-up portrait", {{DDM_PAGES_PER_SHEET, 16}}, 0, 0,
         {LAYOUT(nupColumns, 4), LAYOUT(nupRows, 4), LAYOUT(halfSheetCells, 0), LAYOUT(cellsTurned, 0)}},
        {"32-up portrait", {{DDM_PAGES_PER_SHEET, 32}}, 0, 0,
         {LAYOUT(nupColumns, 4), LAYOUT(nupRows, 8), LAYOUT(halfSheetCells, 1), LAYOUT(cellsTurned, 1)}},
        // The N-up orientation is its own, or the page's while it is 0.
        {"4-up landscape cells", {{DDM_PAGES_PER_SHEET, 4}, {DDM_NUP_ORIENTATION, 2}}, 0, 0,
         {LAYOUT(nupLandscape, 1), LAYOUT(cellsTurned, 1)}},
        {"2-up on a landscape page", {{DDM_PAGES_PER_SHEET, 2}, {DDM_NUP_ORIENTATION, 0}, {DDM_ORIENTATION, 2}}, 0,
         0, {LAYOUT(landscape, 1), LAYOUT(nupLandscape, 1), LAYOUT(cellsTurned, 0)}},
        {"N-up orientation 3", {{DDM_NUP_ORIENTATION, 3}}, 0, -1, {}},
        {"N-up order 6", {{DDM_NUP_ORDER, 6}, {DDM_PAGES_PER_SHEET, 4}}, 0, 0, {LAYOUT(nupOrder, 6)}},
        {"N-up order 7", {{DDM_NUP_ORDER, 7}}, 0, -1, {}},
        // Output paper and tray follow the input paper only with a sheet per page.
        {"output paper as input", {{DDM_OUTPUT_PAPERSIZE, 267}}, 0, 0,
         {JOB(outputPaperAsInput, 1), JOB(trayFollowsPaper, 1)}},
        {"output paper as input, 2-up", {{DDM_OUTPUT_PAPERSIZE, 267}, {DDM_PAGES_PER_SHEET, 2}}, 0, 0,
         {JOB(outputPaperAsInput, 0), JOB(trayFollowsPaper, 0)}},

        // Zoom: 25 to 400 per cent while it is on; ignored with N-up.
        {"zoom 24", {{DDM_ZOOM_ON, 1}, {DDM_ZOOM, 24}}, 0, -1, {}},
        {"zoom 401", {{DDM_ZOOM_ON, 1}, {DDM_ZOOM, 401}}, 0, -1, {}},
        {"zoom 25", {{DDM_ZOOM_ON, 1}, {DDM_ZOOM, 25}, {DDM_BINDING_NARROWS, 1}}, 0, 0,
         {LAYOUT(zoomOn, 1), LAYOUT(zoom, 25), LAYOUT(bindingShrinks, 0)}},
        {"zoom 400", {{DDM_ZOOM_ON, 1}, {DDM_ZOOM, 400}}, 0, 0, {LAYOUT(zoom, 400)}},
        {"zoom 24 with 4-up", {{DDM_ZOOM_ON, 1}, {DDM_ZOOM, 24}, {DDM_PAGES_PER_SHEET, 4}}, 0, 0,
         {LAYOUT(zoomOn, 0), LAYOUT(zoom, 100)}},
        {"zoom off at 24", {{DDM_ZOOM_ON, 0}, {DDM_ZOOM, 24}, {DDM_BINDING_NARROWS, 1}}, 0, 0,
         {LAYOUT(zoom, 100), LAYOUT(bindingShrinks, 1)}},

        // Poster grids are square.
        {"poster 2 x 2", {{DDM_LAYOUT_KIND, 1}, {DDM_POSTER_GRID, 0x0202}, {DDM_POSTER_CROPMARKS, 1}}, 0, 0,
         {JOB(poster, 1), JOB(posterColumns, 2), JOB(posterRows, 2), JOB(posterCropMarks, 1),
          LAYOUT(posterColumns, 2), LAYOUT(posterRows, 2)}},
        {"poster 4 x 4", {{DDM_LAYOUT_KIND, 1}, {DDM_POSTER_GRID, 0x0404}}, 0, 0, {LAYOUT(posterColumns, 4)}},
        {"poster 2 x 5", {{DDM_LAYOUT_KIND, 1}, {DDM_POSTER_GRID, 0x0205}}, -1, 0, {}},
        {"no poster, grid ignored", {{DDM_LAYOUT_KIND, 0}, {DDM_POSTER_GRID, 0x0205}}, 0, 0,
         {JOB(poster, 0), LAYOUT(posterColumns, 1), LAYOUT(posterRows, 1)}},
        // A poster lays out its own sheets: no duplex, binding, N-up or alignment.
        {"poster over layout settings",
         {{DDM_LAYOUT_KIND, 1}, {DDM_POSTER_GRID, 0x0303}, {DDM_DUPLEX, 2}, {DDM_BINDING_POSITION, 1},
          {DDM_PAGES_PER_SHEET, 4}, {DDM_NUP_ORDER, 3}, {DDM_NUP_ALIGNMENT, 4}},
         0, 0,
         {LAYOUT(duplex, 0), LAYOUT(bindingEdge, 0), LAYOUT(nupCount, 1), LAYOUT(nupOrder, 0),
          LAYOUT(nupColumns, 1), LAYOUT(alignment, 0)}},
        {"layout kind 3", {{DDM_LAYOUT_KIND, 3}}, -1, 0, {}},

        // Booklets.
        {"booklet kind 1", {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 1}, {DDM_BOOKLET_BINDING, 1}}, 0, 0,
         {JOB(booklet, 1), JOB(bookletKind, 1), JOB(subBookletSheets, 15), JOB(trayFollowsPaper, 0),
          JOB(headerAtJobEnd, 0), LAYOUT(bookletBinding, 2), LAYOUT(nupCount, 1)}},
        {"booklet kind 2", {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 2}, {DDM_SUBBOOKLET_SHEETS, 7}}, 0, 0,
         {JOB(subBookletSheets, 7), LAYOUT(bookletBinding, 1)}},
        {"booklet kind 2 of no sheets", {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 2}, {DDM_SUBBOOKLET_SHEETS, 0}},
         -1, 0, {}},
        {"booklet kind 1 ignores the sheet count",
         {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 1}, {DDM_SUBBOOKLET_SHEETS, 0}}, 0, 0, {JOB(subBookletSheets, 15)}},
        {"booklet kind 3", {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 3}}, -1, 0, {}},
        {"booklet binding 2", {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_BINDING, 2}}, 0, -1, {}},
        {"booklet gutter",
         {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_GUTTER_ON, 1}, {DDM_BOOKLET_GUTTER_NARROWS, 1}, {DDM_BOOKLET_GUTTER, 120}},
         0, 0, {LAYOUT(bookletGutter, 1), LAYOUT(bookletGutterNarrows, 1), LAYOUT(bookletGutterWidth, 120)}},
        {"gutter without booklet", {{DDM_BOOKLET_GUTTER_ON, 1}, {DDM_BOOKLET_GUTTER, 120}}, 0, 0,
         {LAYOUT(bookletGutter, 0), LAYOUT(bookletGutterWidth, 0)}},

        // Sides: the job's count and the layout's binding.
        {"simplex", {{DDM_DUPLEX, 1}}, 0, 0, {JOB(sidesPerSheet, 1), LAYOUT(duplex, 0)}},
        {"long edge", {{DDM_DUPLEX, 2}}, 0, 0, {JOB(sidesPerSheet, 2), LAYOUT(duplex, 2)}},
        {"short edge", {{DDM_DUPLEX, 3}}, 0, 0, {JOB(sidesPerSheet, 2), LAYOUT(duplex, 1)}},
        {"duplex 4", {{DDM_DUPLEX, 4}}, -1, -1, {}},
        {"duplex in a booklet", {{DDM_DUPLEX, 2}, {DDM_LAYOUT_KIND, 2}}, 0, 0, {LAYOUT(duplex, 0)}},

        // Binding positions on the document to sheet edges, with the widths.
        {"binding 0", {{DDM_BINDING_POSITION, 0}, {DDM_BINDING_WIDTH_FRONT, 200}}, 0, 0,
         {LAYOUT(bindingEdge, 0), LAYOUT(bindingFront, 0), LAYOUT(bindingBack, 0)}},
        {"binding 1",
         {{DDM_BINDING_POSITION, 1}, {DDM_BINDING_WIDTH_FRONT, 200}, {DDM_BINDING_WIDTH_BACK, 150}}, 0, 0,
         {LAYOUT(bindingEdge, 1), LAYOUT(bindingFront, 200), LAYOUT(bindingBack, 150)}},
        {"binding 2", {{DDM_BINDING_POSITION, 2}}, 0, 0, {LAYOUT(bindingEdge, 2)}},
        {"binding 3", {{DDM_BINDING_POSITION, 3}}, 0, 0, {LAYOUT(bindingEdge, 1)}},
        {"binding 4", {{DDM_BINDING_POSITION, 4}}, 0, 0, {LAYOUT(bindingEdge, 4)}},
        {"binding 5", {{DDM_BINDING_POSITION, 5}}, 0, 0, {LAYOUT(bindingEdge, 3)}},
        {"binding 6", {{DDM_BINDING_POSITION, 6}}, 0, 0, {LAYOUT(bindingEdge, 3)}},
        {"binding 7", {{DDM_BINDING_POSITION, 7}}, 0, 0, {LAYOUT(bindingEdge, 2)}},
        {"binding 8", {{DDM_BINDING_POSITION, 8}}, 0, 0, {LAYOUT(bindingEdge, 4)}},

        // Cover mode, job type and slip sheets.
        {"cover mode 2", {{DDM_COVER_MODE, 2}, {DDM_COVER_TRAY, 4}}, 0, 0, {JOB(coverMode, 2), JOB(coverTray, 4)}},
        {"cover mode 3", {{DDM_COVER_MODE, 3}}, -1, 0, {}},
        {"fax job", {{DDM_JOB_TYPE, 5}}, 0, 0, {JOB(jobTypeCode, 4)}},
        {"delayed job", {{DDM_JOB_TYPE, 4}}, 0, 0, {JOB(jobTypeCode, 0)}},
        {"mailbox job", {{DDM_JOB_TYPE, 3}}, 0, 0, {JOB(jobTypeCode, 3)}},
        {"printed slip sheets", {{DDM_SLIPSHEETS, 1}, {DDM_SLIPSHEET_PRINTED, 1}}, 0, 0, {JOB(slipSheetCode, 2)}},
        {"blank slip sheets", {{DDM_SLIPSHEETS, 1}, {DDM_SLIPSHEET_PRINTED, 0}}, 0, 0, {JOB(slipSheetCode, 1)}},
        {"no slip sheets", {{DDM_SLIPSHEETS, 0}, {DDM_SLIPSHEET_PRINTED, 1}}, 0, 0, {JOB(slipSheetCode, 0)}},

        // Forms, header/footer, back cover and inserted sheets.
        {"form registration", {{DDM_FORM_MODE, 1}, {DDM_ORIENTATION_BY_COMMENT, 1}}, 0, 0,
         {JOB(formRegistration, 1), JOB(formOverlay, 0), JOB(informOrientation, 0)}},
        {"form overlay", {{DDM_FORM_MODE, 2}, {DDM_ORIENTATION_BY_COMMENT, 1}}, 0, 0,
         {JOB(formRegistration, 0), JOB(formOverlay, 1), JOB(informOrientation, 1)}},
        {"document name in the footer", {{DDM_HF_DOCNAME_ON, 1}, {DDM_HF_POS_DOCNAME, 5}}, 0, 0,
         {JOB(headerFooter, 1), JOB(headerFooterPos[0], -1), JOB(headerFooterPos[2], 5),
          JOB(headerFooterPos[5], -1)}},
        {"back cover and inserted sheets",
         {{DDM_INSERT2, 1}, {DDM_INSERT2_TRAY, 4}, {DDM_INSERT3, 1}, {DDM_INSERT3_TRAY, 3},
          {DDM_INSERT_SHEET_FIRST, 3}, {DDM_INSERT_SHEET_LAST, 9}},
         0, 0,
         {JOB(backCover, 1), JOB(backCoverTray, 4), JOB(blankSheetInsertion, 1), JOB(insertionTray, 3),
          JOB(insertionSheets[0], 3), JOB(insertionSheets[19], 9)}},
        {"insertion trays without the switches",
         {{DDM_INSERT2, 0}, {DDM_INSERT2_TRAY, 4}, {DDM_INSERT3, 0}, {DDM_INSERT_SHEET_FIRST, 3}}, 0, 0,
         {JOB(backCoverTray, 0), JOB(insertionSheets[0], 0)}},

        // Smaller switches of the layout.
        {"rotate-180 kind 3, alignment 4", {{DDM_ROTATE180, 3}, {DDM_NUP_ALIGNMENT, 4}}, 0, 0,
         {LAYOUT(rotate180Kind, 3), LAYOUT(alignment, 4)}},
        {"rotate-180 kind 4, alignment 5", {{DDM_ROTATE180, 4}, {DDM_NUP_ALIGNMENT, 5}}, 0, 0,
         {LAYOUT(rotate180Kind, 0), LAYOUT(alignment, 0)}},
        {"print position kind 1",
         {{DDM_PRINTPOS_KIND, 1}, {DDM_PRINTPOS_X, (DWORD_PTR)(SHORT)-30}, {DDM_PRINTPOS_Y, 25}}, 0, 0,
         {LAYOUT(adjustKind, 1), LAYOUT(adjustX, -30), LAYOUT(adjustY, 25)}},
        {"print position kind 2", {{DDM_PRINTPOS_KIND, 2}, {DDM_PRINTPOS_X, 30}}, 0, 0,
         {LAYOUT(adjustKind, 2), LAYOUT(adjustX, 0)}},
        {"resolution 0 x 0", {{DDM_PRINTQUALITY, 0}, {DDM_YRESOLUTION, 0}}, 0, 0,
         {LAYOUT(resolutionX, 600), LAYOUT(resolutionY, 600)}},
        {"resolution 1200 x 0", {{DDM_PRINTQUALITY, 1200}, {DDM_YRESOLUTION, 0}}, 0, 0,
         {LAYOUT(resolutionX, 1200), LAYOUT(resolutionY, 1200)}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that leaves an item out gets the model's default for it, so the expected fields
        // depend on those defaults as well as on the items listed.
        Settings(c.items);
        // EXPECT lets the row go on after a mismatch, so a wrong job result does not hide the
        // layout result. The order matters, because the layout read uses the ji_ filled here.
        EXPECT_EQ(ReadJob(), c.jobResult) << "the jobInfo read";
        EXPECT_EQ(ReadLayout(), c.layoutResult) << "the layoutInfo read";
        // The field's name is printed with the row's text, which is enough to find the entry in
        // the long table.
        for (const Field& f : c.fields) EXPECT_EQ(f.get(ji_, li_), f.expected) << f.name;
    }
}

// The settings refuse to store a binding position above 8; a DEVMODE that
// holds one anyway (its stored byte, at offset 308) fails the layout read.
TEST_F(JobInfoTest, AStoredBindingPositionAbove8FailsTheLayoutRead) {
    Settings({});
    // Writing the byte directly passes by the item's own check, which would refuse 9.
    reinterpret_cast<BYTE*>(&pdev_->jobDevmode)[308] = 9;
    // This guards the fixed offset: if the DEVMODE layout moved, the test would stop here and not
    // go on with some other setting changed.
    ASSERT_EQ(DDMS_GetShort(pdev_, DDM_BINDING_POSITION), 9) << "the item's stored byte";
    // The job read does not judge the binding position, so the failure below belongs to the layout
    // read alone.
    ASSERT_EQ(ReadJob(), 0);
    EXPECT_EQ(ReadLayout(), -1);
}

TEST_F(JobInfoTest, TheModelsDefaultsReadCleanly) {
    Settings({});
    // What the escapes and the document start put into jobInfo stays.
    jobInfo_jobInfo_init(&ji_);
    // These four marks stand for values that are already in the record before the job-start read,
    // which has to leave them as they are.
    ji_.documentName[0] = u'D';
    ji_.printer = printer();
    ji_.escapeStatus = 0x11;
    ji_.noFormFile = 1;
    // Called directly because ReadJob would initialise ji_ again and wipe the marks.
    ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji_, kPdl, &pdev_->jobDevmode, pdev_->printerData, kSampleCaps), 0);
    EXPECT_EQ(ji_.documentName[0], u'D');
    EXPECT_EQ(ji_.printer, printer());
    EXPECT_EQ(ji_.escapeStatus, 0x11);
    EXPECT_EQ(ji_.noFormFile, 1u);
    // The version given as an argument is stored as it is; here it is not looked up from the
    // printer data.
    EXPECT_EQ(ji_.pdlVersion, kPdl);
    EXPECT_EQ(ji_.colorMode, 0u) << "the model's default: automatic";
    EXPECT_EQ(ji_.sidesPerSheet, 1);
    EXPECT_EQ(ji_.nupCount, 1);
    EXPECT_EQ(ji_.copies, 1);
    EXPECT_EQ(ji_.imageRotation, 1u);
    // The sample flags 0x00440000 are made of 0x400000 and 0x40000, and the second of these sets
    // the dialect.
    EXPECT_EQ(ji_.pjlDialect, 1u) << "bit 0x40000 of the model's flags";
    EXPECT_EQ(ji_.stampPerPage + ji_.stampPerSheet, 0u) << "no stamp by default";
    for (SHORT pos : ji_.headerFooterPos) EXPECT_EQ(pos, -1);
    EXPECT_GT(ji_.osMajorVersion, 0);

    // The layout read leaves the papers, the tray and the application margins.
    jobInfo_layoutInfo_init(&li_);
    // One mark each for the papers, the tray and the margins. Other steps of the first-page read
    // fill these, so the layout read must not reset them.
    li_.inputPaper.width = 2100;
    li_.currentTray = 3;
    li_.appMargins[4] = 9;
    ASSERT_EQ(jobInfo_layoutInfo_initAtJobStart(&li_, &ji_, &pdev_->jobDevmode), 0);
    EXPECT_EQ(li_.inputPaper.width, 2100);
    EXPECT_EQ(li_.currentTray, 3);
    EXPECT_EQ(li_.appMargins[4], 9);
    // From here on the values come from the layout read itself; with one page per sheet, zoom and
    // poster off, they are the neutral ones.
    EXPECT_EQ(li_.zoom, 100);
    EXPECT_EQ(li_.nupCount, 1);
    EXPECT_EQ(li_.resolutionX, 600);
    EXPECT_EQ(li_.posterColumns, 1);
}

// Driver collation needs everything at once: several copies, the collate setting, both bits of
// 0x30000, no hard disk and an open gate. The rows remove one condition at a time. Storing all
// pages follows from it, but reverse order causes that too, without any device flag.
TEST_F(JobInfoTest, CapabilityFlagsGateCollationAndTheDeferredHeader) {
    struct Case {
        const char* what;
        Items items;
        DWORD caps;
        // The deferred header needs booklet kind 1, its own setting and the flag 0x4000000; the
        // last three rows vary the flag and the kind.
        DWORD driverCollation, storeAll, headerAtJobEnd;
    } cases[] = {
        {"collated copies", {{DDM_COPIES, 3}, {DDM_COLLATE, 1}}, 0x30000, 1, 1, 0},
        {"one copy", {{DDM_COPIES, 1}, {DDM_COLLATE, 1}}, 0x30000, 0, 0, 0},
        {"device without both bits", {{DDM_COPIES, 3}, {DDM_COLLATE, 1}}, 0x10000, 0, 0, 0},
        {"hard disk installed", {{DDM_COPIES, 3}, {DDM_COLLATE, 1}, {DDM_OPT_HARDDISK, 1}}, 0x30000, 0, 0, 0},
        {"collation gate set", {{DDM_COPIES, 3}, {DDM_COLLATE, 1}, {DDM_COLLATION_GATE, 1}}, 0x30000, 0, 0, 0},
        {"not collated", {{DDM_COPIES, 3}, {DDM_COLLATE, 0}}, 0x30000, 0, 0, 0},
        {"reverse order", {{DDM_REVERSE_ORDER, 1}}, 0, 0, 1, 0},
        {"booklet kind 1, header at the end",
         {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 1}, {DDM_BOOKLET1_HEADER_AT_END, 1}}, 0x4000000, 0, 0, 1},
        {"booklet kind 1 on a device without it",
         {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 1}, {DDM_BOOKLET1_HEADER_AT_END, 1}}, 0, 0, 0, 0},
        {"booklet kind 2",
         {{DDM_LAYOUT_KIND, 2}, {DDM_BOOKLET_KIND, 2}, {DDM_SUBBOOKLET_SHEETS, 5}, {DDM_BOOKLET1_HEADER_AT_END, 1}},
         0x4000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.items);
        // The row's flags replace the sample flags, so the device side can be varied without
        // building another model.
        ASSERT_EQ(ReadJob(c.caps), 0);
        EXPECT_EQ(ji_.driverCollation, c.driverCollation);
        EXPECT_EQ(ji_.storeAll, c.storeAll);
        EXPECT_EQ(ji_.headerAtJobEnd, c.headerAtJobEnd);
        // None of the flag values in the table contains 0x40000, so the dialect has to be 0 in
        // every row.
        EXPECT_EQ(ji_.pjlDialect, 0u);
    }
}

// The name is required, and so is at least one of text and picture. If either condition fails, no
// stamp is made, and the per-sheet choice and the transparency setting have no effect.
TEST_F(JobInfoTest, AStampNeedsANameAndATextOrPicture) {
    struct Case {
        const char16_t *name, *text, *picture;
        // This setting just chooses which of the two flags a valid stamp sets: 1 for per sheet, 0
        // for per page. The two are not set together.
        DWORD perSheetItem;
        DWORD perSheet, perPage;
    } cases[] = {
        {u"Draft", u"DRAFT", u"", 1, 1, 0},
        {u"Draft", u"DRAFT", u"", 0, 0, 1},
        {u"Logo", u"", u"C:\\logo.bmp", 0, 0, 1},
        {u"Draft", u"", u"", 1, 0, 0},
        {u"", u"DRAFT", u"C:\\logo.bmp", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Utf8(c.name) << "/" << Utf8(c.text) << "/" << Utf8(c.picture));
        // Transparency is asked for in every row, so the stamp alone decides whether it is
        // reported.
        Settings({{DDM_STAMP_PER_SHEET, c.perSheetItem}, {DDM_STAMP_TRANSPARENT, 1}});
        // The texts are set after Settings, which puts the default DEVMODE and printer data back.
        SetText(pdev_, DDM_STAMP_NAME, c.name);
        SetText(pdev_, DDM_STAMP_TEXT, c.text);
        SetText(pdev_, DDM_PICTURE_STAMP_FILE, c.picture);
        ASSERT_EQ(ReadJob(), 0);
        EXPECT_EQ(ji_.stampPerSheet, c.perSheet);
        EXPECT_EQ(ji_.stampPerPage, c.perPage);
        EXPECT_EQ(ji_.stampTransparent, c.perSheet | c.perPage) << "only with a stamp";
    }
}

// The calls fail with -1 on a null pointer instead of using it, and the outputs checked here keep
// their earlier value. The version limits are tested from both sides.
TEST_F(JobInfoTest, BadArgumentsFailTheReads) {
    Settings({});
    EXPECT_EQ(jobInfo_jobInfo_init(nullptr), -1);
    EXPECT_EQ(jobInfo_layoutInfo_init(nullptr), -1);
    // The accepted range is 0x2000000 to 0x2010000 with both ends included, so these two values
    // miss it by one.
    EXPECT_EQ(ReadJob(kSampleCaps, 0x1FFFFFF), -1) << "PDL version below the range";
    EXPECT_EQ(ReadJob(kSampleCaps, 0x2010001), -1) << "PDL version above the range";
    EXPECT_EQ(ReadJob(kSampleCaps, 0x2010000), 0);
    EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(nullptr, kPdl, &pdev_->jobDevmode, pdev_->printerData, 0), -1);
    EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji_, kPdl, nullptr, pdev_->printerData, 0), -1);
    EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji_, kPdl, &pdev_->jobDevmode, nullptr, 0), -1);
    EXPECT_EQ(jobInfo_layoutInfo_initAtJobStart(nullptr, &ji_, &pdev_->jobDevmode), -1);
    EXPECT_EQ(jobInfo_layoutInfo_initAtJobStart(&li_, nullptr, &pdev_->jobDevmode), -1);
    EXPECT_EQ(jobInfo_layoutInfo_initAtJobStart(&li_, &ji_, nullptr), -1);
    EXPECT_EQ(SetNupDividedNumber(nullptr), -1);
    EXPECT_EQ(SetNupNumberGrp(nullptr), -1);
    EXPECT_EQ(SetNupOutPaperDirection(nullptr), -1);
    DWORD has = kPoison;
    // On failure the answer is not written: the poison value has to survive. A caller that ignores
    // the result would read its own old value.
    EXPECT_EQ(_getPrinterCapability(nullptr, 0x10, &has), -1);
    EXPECT_EQ(has, kPoison);
    EXPECT_EQ(_getPrinterCapability(pdev_, 0x10, nullptr), -1);
    PAPERINFO paper;
    DWORD landscape, noCommand;
    // The marker is neither a tray nor 0, so a failing call that still stored something would be
    // noticed.
    WORD tray = 0xBEEF;
    EXPECT_EQ(_getInputPaper(nullptr, &pdev_->jobDevmode, &paper, &landscape, &noCommand), -1);
    EXPECT_EQ(_getInputPaper(pdev_, &pdev_->jobDevmode, &paper, nullptr, &noCommand), -1);
    EXPECT_EQ(_getOutputPaper(pdev_, nullptr, &paper), -1);
    EXPECT_EQ(_getInputTray(pdev_, &pdev_->jobDevmode, nullptr), -1);
    EXPECT_EQ(_getInputTray(pdev_, nullptr, &tray), -1);
    EXPECT_EQ(tray, 0xBEEF);
    EXPECT_EQ(_setJobCtrl_atJobStart(nullptr, &pdev_->jobDevmode, pdev_->printerData), -1);
    // The printer data is checked as well, even though it is also reachable through the PDEV.
    EXPECT_EQ(_setJobCtrl_atJobStart(pdev_, &pdev_->jobDevmode, nullptr), -1);
}

TEST_F(JobInfoTest, PageColourModeTakesFourValues) {
    // After each accepted value the stored mode is compared, so the loop ends with mode 3 in the
    // PDEV, which the refusal below must not change.
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        EXPECT_EQ(jobInfo_pageColorMode_init(pdev_, mode), 0) << mode;
        EXPECT_EQ(pdev_->pageCtrl.pageColorMode, mode);
    }
    EXPECT_EQ(jobInfo_pageColorMode_init(pdev_, 4), -1);
    EXPECT_EQ(pdev_->pageCtrl.pageColorMode, 3u) << "a refused mode changes nothing";
    EXPECT_EQ(jobInfo_pageColorMode_init(nullptr, 1), -1);
}

// ---------------------------------------------------------------- device versions
TEST_F(JobInfoTest, PdlVersionIsTheDevicesWithinTheRange) {
    struct Case {
        DWORD device;  // DDM 8205 in the printer data
        DWORD pdl;     // the job's PDL version
        // The first row shows why the unclamped value matters: 0x1010802 is written as PDL
        // 0x2000000, which would pass the test against 0x1020000, but the device itself is older
        // and must not pass.
        int blankPagesUncharged; // Qf_IsSupportFunction(0x1020000)
    } cases[] = {
        {0x1010802, 0x2000000, 0}, // an older device: the lowest PDL version, and no newer function
        {0x1020000, 0x2000000, 1},
        {0x2000000, 0x2000000, 1},
        {0x2000100, 0x2000100, 1},
        {0x2010000, 0x2010000, 1},
        {0x3000000, 0x2010000, 1}, // newer devices get the highest version written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.device);
        // The stream inserter std::hex above only affects the trace; the version enters through
        // the printer data like any other item.
        Settings({{DDM_PDL_VERSION, c.device}});
        EXPECT_EQ(_getPDLVersion(pdev_, &pdev_->jobDevmode, pdev_->printerData), c.pdl);
        EXPECT_EQ(Qf_IsSupportFunction(pdev_, QF_BLANK_PAGE_UNCHARGED), c.blankPagesUncharged);
    }
    Settings({{DDM_PDL_VERSION, 0x1010802}});
    // Equal versions count as supported, and a function that needs one version more does not.
    EXPECT_EQ(Qf_IsSupportFunction(pdev_, 0x1010802), 1) << "the version compared unclamped";
    EXPECT_EQ(Qf_IsSupportFunction(pdev_, 0x1010803), 0);
    // Without a PDEV nothing is supported, not even version 0, which any device would reach.
    EXPECT_EQ(Qf_IsSupportFunction(nullptr, 0), 0);
    // With a null argument the result is the lowest version, a valid value and not an error code,
    // so the caller cannot tell the two apart.
    EXPECT_EQ(_getPDLVersion(pdev_, nullptr, pdev_->printerData), 0x2000000u);
    EXPECT_EQ(_getPDLVersion(nullptr, &pdev_->jobDevmode, pdev_->printerData), 0x2000000u);
}

// The version is the caller's and is kept only if the setting is 1 and the value lies in the
// range. Anything else gives 0x2000000. This is not a clamp: 0x2010001 falls to the lowest
// version, not to 0x2010000.
TEST_F(JobInfoTest, ApplicationLinkJobsKeepTheirVersionOnlyWhenAsked) {
    struct Case {
        DWORD version, applink, expected;
    } cases[] = {
        {0x2000100, 1, 0x2000100}, {0x2000100, 0, 0x2000000}, {0x2010000, 1, 0x2010000},
        {0x1FFFFFF, 1, 0x2000000}, {0x2010001, 1, 0x2000000},
    };
    for (const Case& c : cases) {
        Settings({{DDM_APPLINK_PDL, c.applink}});
        EXPECT_EQ(jobInfo_getPDLVersion_forTessel(c.version, &pdev_->jobDevmode, pdev_->printerData), c.expected)
            << std::hex << c.version << " with " << c.applink;
    }
    // Without a DEVMODE the setting cannot be read, which counts as not asked for, even though
    // 0x2000100 is within the range.
    EXPECT_EQ(jobInfo_getPDLVersion_forTessel(0x2000100, nullptr, nullptr), 0x2000000u);
}

// All the bits asked for must be present: 0x440000 is found, but 0x40010 is not, because 0x10 is
// missing. An empty mask counts as not present.
TEST_F(JobInfoTest, CapabilityBitsOfTheModel) {
    struct Case {
        DWORD bit, has;
    } cases[] = {{0x40000, 1}, {0x400000, 1}, {0x440000, 1}, {0x10, 0}, {0x40010, 0}, {0, 0}};
    for (const Case& c : cases) {
        DWORD has = kPoison;
        // The result says that the question could be answered, and the answer itself is in has. A
        // missing bit is therefore not an error.
        EXPECT_EQ(_getPrinterCapability(pdev_, c.bit, &has), 0);
        EXPECT_EQ(has, c.has) << std::hex << c.bit;
    }
}

// ---------------------------------------------------------------- papers
struct PaperExpect {
    // Sizes and offsets are in tenths of a millimetre, while the forms hold PSReal units. A4 is
    // 2100 by 2970 here.
    WORD id, width, length, printableWidth, printableLength, offsetX, offsetY;
    // The margins are separate from the offsets, because full scale can change the margins and
    // leave the offsets as the form gives them.
    WORD left, right, top, bottom;
    DWORD bothSides;
};

void ExpectPaper(const PAPERINFO& p, const PaperExpect& e) {
    EXPECT_EQ(p.paperId, e.id);
    EXPECT_EQ(p.width, e.width);
    EXPECT_EQ(p.length, e.length);
    EXPECT_EQ(p.printableWidth, e.printableWidth);
    EXPECT_EQ(p.printableLength, e.printableLength);
    EXPECT_EQ(p.offsetX, e.offsetX);
    EXPECT_EQ(p.offsetY, e.offsetY);
    EXPECT_EQ(p.leftMargin, e.left);
    EXPECT_EQ(p.rightMargin, e.right);
    EXPECT_EQ(p.topMargin, e.top);
    EXPECT_EQ(p.bottomMargin, e.bottom);
    EXPECT_EQ(p.bothSides, e.bothSides);
    // The papers are filled with 0xCC before the call, so zeros here show that the whole record is
    // written, including the parts no setting reaches.
    EXPECT_EQ(p.reserved1[0] | p.reserved1[1] | p.reserved2[0] | p.reserved2[1], 0);
}

// The record describes the paper upright whichever way the job is turned, and reports the turn
// separately. At full scale the application's margins replace the form's, provided that they leave
// some room in both directions.
TEST_F(JobInfoTest, InputPaperFromTheCurrentForm) {
    struct Case {
        const char* what;
        Items items;
        DWORD turned;                // the form was turned for a landscape job
        // Each pair has to stay below the paper's size. 1000 + 1099 = 2099 is less than 2100 and
        // is used; 1000 + 1100 = 2100 is not, and then all four margins come from the form again,
        // including the pair that would have fitted.
        WORD margins[5];             // application margins: left, right, top, bottom, paper id
        // A refused orientation gives -1, but the paper is filled in all the same and the
        // landscape flag is 0.
        int result;
        DWORD landscape;
        // Edge to edge widens the printable area to the whole paper and sets offsets and margins
        // to 0. Together with full scale, the application's margins still apply and the offsets
        // stay 0.
        PaperExpect paper;
    } cases[] = {
        // 2100 - 2015 = 85 left over across: offset (85 + 1) / 2 = 43, right 42;
        // 2970 - 2881 = 89 down: offset 45, bottom 44.
        {"portrait A4", {{DDM_ORIENTATION, 1}}, 0, {0, 0, 0, 0, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"landscape A4, turned back", {{DDM_ORIENTATION, 2}}, 1, {0, 0, 0, 0, 9}, 0, 1,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"orientation 3", {{DDM_ORIENTATION, 3}}, 0, {0, 0, 0, 0, 9}, -1, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"edge to edge", {{DDM_EDGE_TO_EDGE, 1}}, 0, {0, 0, 0, 0, 9}, 0, 0,
         {9, 2100, 2970, 2100, 2970, 0, 0, 0, 0, 0, 0, 1}},
        {"full scale", {{DDM_FULL_SCALE, 1}}, 0, {50, 60, 70, 80, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 50, 60, 70, 80, 1}},
        {"full scale, 1 mm short of the width", {{DDM_FULL_SCALE, 1}}, 0, {1000, 1099, 70, 80, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 1000, 1099, 70, 80, 1}},
        {"full scale margins as wide as the paper", {{DDM_FULL_SCALE, 1}}, 0, {1000, 1100, 70, 80, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"full scale margins as long as the paper", {{DDM_FULL_SCALE, 1}}, 0, {50, 60, 2000, 970, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"application margins without full scale", {{DDM_FULL_SCALE, 0}}, 0, {50, 60, 70, 80, 9}, 0, 0,
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 42, 45, 44, 1}},
        {"edge to edge at full scale", {{DDM_EDGE_TO_EDGE, 1}, {DDM_FULL_SCALE, 1}}, 0, {50, 60, 70, 80, 9}, 0, 0,
         {9, 2100, 2970, 2100, 2970, 0, 0, 50, 60, 70, 80, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.items);
        // For a landscape job the form has width and length exchanged, and its offsets too. The
        // expected record is the same as for portrait, so the function has to turn both back.
        if (c.turned)
            FillForm(&pdev_->currentForm, 2970, 2100, 45, 43, 2881, 2015, 1);
        else
            FillForm(&pdev_->currentForm, 2100, 2970, 43, 45, 2015, 2881);
        // This comes after Settings and goes straight into the PDEV, because the margins are part
        // of the layout record and not of the settings.
        memcpy(pdev_->layoutInfo.appMargins, c.margins, sizeof c.margins);
        PAPERINFO paper;
        // The fill and the poison values show that the call writes all of its outputs, also in the
        // row that fails.
        memset(&paper, 0xCC, sizeof paper);
        DWORD landscape = kPoison, noCommand = kPoison;
        EXPECT_EQ(_getInputPaper(pdev_, &pdev_->jobDevmode, &paper, &landscape, &noCommand), c.result);
        EXPECT_EQ(landscape, c.landscape);
        EXPECT_EQ(noCommand, 0u) << "no Paper record";
        ExpectPaper(paper, c.paper);
    }
}

TEST_F(JobInfoTest, FormsThatMakeNoPaperAreRefused) {
    Settings({});
    struct Case {
        const char* what;
        // The first two rows miss by one tenth: 2101 on a paper of 2100, and 2971 on one of 2970.
        // In the others the width itself does not fit a WORD: cut to 16 bits, -2100 would pass as
        // 63436 and 70000 as 4464.
        LONG w, l, x, y, pw, pl;
    } cases[] = {
        {"imageable area wider than the paper", 2100, 2970, 0, 0, 2101, 2881},
        {"imageable area longer than the paper", 2100, 2970, 0, 0, 2015, 2971},
        {"negative width", -2100, 2970, 0, 0, 0, 0},
        {"wider than 16 bits", 70000, 2970, 0, 0, 2015, 2881},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both forms get the same sizes, so the input and the output paper have to refuse them
        // alike.
        FillForm(&pdev_->currentForm, c.w, c.l, c.x, c.y, c.pw, c.pl);
        FillForm(&pdev_->outputForm, c.w, c.l, c.x, c.y, c.pw, c.pl);
        PAPERINFO paper;
        DWORD landscape, noCommand;
        EXPECT_EQ(_getInputPaper(pdev_, &pdev_->jobDevmode, &paper, &landscape, &noCommand), -1);
        // The paper was not initialised before the call, so the 0 comes from the function clearing
        // the record.
        EXPECT_EQ(paper.width, 0) << "a refused form leaves an empty paper";
        EXPECT_EQ(_getOutputPaper(pdev_, &pdev_->jobDevmode, &paper), -1);
    }
}

TEST_F(JobInfoTest, NoCommandFlagFollowsThePaperRecord) {
    Settings({});
    PAPERINFO paper;
    DWORD landscape = 0, noCommand = kPoison;
    // The record is now the form's own, so the change further down affects this form and is undone
    // with the PDEV.
    KeepPaper(&pdev_->currentForm, PaperRecord(9));
    ASSERT_NE(pdev_->currentForm.paper, nullptr);
    EXPECT_EQ(_getInputPaper(pdev_, &pdev_->jobDevmode, &paper, &landscape, &noCommand), 0);
    EXPECT_EQ(noCommand, 0u) << "A4 has a portrait command";
    // The form is upright, so the portrait argument decides. The call still succeeds: a paper
    // without a command is reported through the flag, not as an error.
    pdev_->currentForm.paper->portraitArg = 0xFFFF;
    EXPECT_EQ(_getInputPaper(pdev_, &pdev_->jobDevmode, &paper, &landscape, &noCommand), 0);
    EXPECT_EQ(noCommand, 1u) << "-1: no command";
}

// The output record differs from the input one in its margins. Of the 85 tenths left over across,
// the input paper gives 43 to the left and 42 to the right, while this one repeats the offset 43
// on both sides, and 45 above and below.
TEST_F(JobInfoTest, OutputPaperFromTheOutputForm) {
    struct Case {
        const char* what;
        Items items;
        // The paper id in the result comes from the setting, not from this record: size 267 is
        // reported as 267 although the record is the one for 9.
        WORD record;           // Paper record kept by the output form, 0 none
        // Code 2 means that the paper's size has to lie within the limits. Code 3 allows both
        // sides without looking at them, as its row has limits of zero.
        BYTE duplexCode;       // written into the record; 0xFF: as the model says
        // The limits are inclusive: 2100 by 2970 fits an upper limit of exactly that size. An
        // upper width of 2099 or a lower length of 2971 is enough to rule the second side out.
        POINT lower, upper;    // its duplex size limits
        PaperExpect paper;
    } cases[] = {
        {"no Paper record", {{DDM_OUTPUT_PAPERSIZE, 9}}, 0, 0xFF, {}, {},
         {9, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 1}},
        {"A4 prints on both sides", {{DDM_OUTPUT_PAPERSIZE, 267}}, 9, 0xFF, {}, {},
         {267, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 1}},
        {"A6 does not", {{DDM_OUTPUT_PAPERSIZE, 70}}, 70, 0xFF, {}, {},
         {70, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 0}},
        {"duplex within limits", {{DDM_OUTPUT_PAPERSIZE, 262}}, 262, 2, {1480, 2100}, {2100, 2970},
         {262, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 1}},
        {"duplex limits below the width", {{DDM_OUTPUT_PAPERSIZE, 262}}, 262, 2, {1480, 2100}, {2099, 2970},
         {262, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 0}},
        {"duplex limits above the length", {{DDM_OUTPUT_PAPERSIZE, 262}}, 262, 2, {1480, 2971}, {2970, 4320},
         {262, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 0}},
        {"another code", {{DDM_OUTPUT_PAPERSIZE, 262}}, 262, 3, {}, {},
         {262, 2100, 2970, 2015, 2881, 43, 45, 43, 43, 45, 45, 1}},
        {"edge to edge", {{DDM_OUTPUT_PAPERSIZE, 9}, {DDM_EDGE_TO_EDGE, 1}}, 0, 0xFF, {}, {},
         {9, 2100, 2970, 2100, 2970, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.items);
        // A row without a record passes null, which frees the one left by the row before. Without
        // a record, both sides are allowed.
        KeepPaper(&pdev_->outputForm, c.record ? PaperRecord(c.record) : nullptr);
        // With 0xFF the record keeps the model's own duplex values, which is how A4 and A6 come to
        // differ.
        if (c.record && c.duplexCode != 0xFF) {
            pdev_->outputForm.paper->duplex = c.duplexCode;
            pdev_->outputForm.paper->duplexLower = c.lower;
            pdev_->outputForm.paper->duplexUpper = c.upper;
        }
        PAPERINFO paper;
        memset(&paper, 0xCC, sizeof paper);
        EXPECT_EQ(_getOutputPaper(pdev_, &pdev_->jobDevmode, &paper), 0);
        ExpectPaper(paper, c.paper);
    }
}

// ---------------------------------------------------------------- duplex availability
TEST_F(JobInfoTest, DuplexAvailabilityByTrayPaperAndPaperType) {
    // The records are empty except for the flag, since this is the part of the paper that the
    // question depends on here.
    PAPERINFO both{}, single{};
    both.bothSides = 1;
    struct Case {
        const char* what;
        WORD tray;
        // The paper counts for the automatic tray alone: single-sided paper is refused there but
        // accepted from tray 1. A null paper counts as no objection.
        const PAPERINFO* paper;
        WORD paperType; // DDM 388
        int possible;
    } cases[] = {
        {"no tray, single-sided paper", 0, &single, 1, 1},
        {"automatic, duplex paper", QUERYDUP_TRAY_AUTO, &both, 1, 1},
        {"automatic, single-sided paper", QUERYDUP_TRAY_AUTO, &single, 1, 0},
        {"automatic, no paper record", QUERYDUP_TRAY_AUTO, nullptr, 1, 1},
        {"tray 1 takes any paper", 1, &single, 1, 1},
        {"bypass tray without duplex", QUERYDUP_TRAY_BYPASS, &both, 1, 0},
        {"a tray the model lacks", 99, &single, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output tray and the paper type are set to ones that allow duplex, so that the row's
        // tray and paper decide.
        Settings({{DDM_BYPASS_PAPER_TYPE, c.paperType}, {DDM_OUTPUTTRAY, 1}});
        EXPECT_EQ(queryDup_isEnableDuplex(pdev_, c.paper, c.tray), c.possible);
    }
    EXPECT_EQ(queryDup_isEnableDuplex(nullptr, &both, 1), 0);

    struct Single {
        const char* what;
        // The three judges have the same signature, so one table covers the input tray, the output
        // tray and the paper type, each asked on its own.
        int (*judge)(PDEV*, WORD);
        WORD id;
        int allows;
    } singles[] = {
        {"input tray 1", _queryDup_isEnableDuplex_InputTray, 1, 1},
        {"bypass tray", _queryDup_isEnableDuplex_InputTray, 4, 0},
        {"input tray 0", _queryDup_isEnableDuplex_InputTray, 0, 1},
        {"main output tray", _queryDup_isEnableDuplex_OutputTray, 1, 1},
        {"output tray 0", _queryDup_isEnableDuplex_OutputTray, 0, 1},
        {"plain paper", _queryDup_isEnableDuplex_PaperType, 1, 1},
        {"transparency", _queryDup_isEnableDuplex_PaperType, 3, 0},
        {"paper type 0", _queryDup_isEnableDuplex_PaperType, 0, 1},
        {"a paper type the model lacks", _queryDup_isEnableDuplex_PaperType, 99, 1},
    };
    for (const Single& s : singles) EXPECT_EQ(s.judge(pdev_, s.id), s.allows) << s.what;
}

// ---------------------------------------------------------------- trays
TEST_F(JobInfoTest, TrayFromTheInputBinUnlessItDefersToTheDefaultSource) {
    // The application's own tray drops the cover.
    ExpectFirstPageTrays({
        {"input bin", {{DDM_INPUTBIN, 3}, {DDM_DEFAULTSOURCE, 1}, {DDM_COVER_MODE, 1}, {DDM_COVER_TRAY, 4}}, 4, 1},
        {"input bin defers",
         {{DDM_INPUTBIN, 258}, {DDM_DEFAULTSOURCE, 1}, {DDM_COVER_MODE, 1}, {DDM_COVER_TRAY, 4}}, 1, 0},
        {"plain input bin, no cover", {{DDM_INPUTBIN, 265}, {DDM_DEFAULTSOURCE, 1}}, 265, 0},
    });
}

// The tray of each physical page of a job with a cover sheet from the cover
// tray (4, the bypass tray, which cannot print both sides, or 1, which can)
// and its other pages from tray 3.
TEST_F(JobInfoTest, CoverSheetTrayPerPhysicalPage) {
    // Tray 4 cannot print both sides, so in duplex the cover holds one page and page 1 already
    // comes from tray 3. From tray 1 the cover takes both of its sides, pages 0 and 1. In simplex
    // a sheet is one page, so the cover ends after page 0.
    struct Case {
        const char* what;
        Items items;
        DWORD singleSided;
        std::vector<WORD> trays; // physical pages 0, 1, 2
        // Once the cover pages are through, the mode is cleared. With 2-up no cover tray is used
        // at all, and the mode stays 1.
        DWORD coverModeAfter;
    } cases[] = {
        {"duplex, single-sided cover", {{DDM_DUPLEX, 2}, {DDM_COVER_TRAY, 4}}, 1, {4, 3, 3}, 0},
        {"duplex, two-sided cover", {{DDM_DUPLEX, 2}, {DDM_COVER_TRAY, 1}}, 0, {1, 1, 3}, 0},
        {"simplex", {{DDM_DUPLEX, 1}, {DDM_COVER_TRAY, 1}}, 0, {1, 3, 3}, 0},
        {"2-up: every page from the first tray", {{DDM_DUPLEX, 2}, {DDM_COVER_TRAY, 1}, {DDM_PAGES_PER_SHEET, 2}}, 0,
         {3, 3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the two items common to all rows are added to it.
        Items items = c.items;
        items.push_back({DDM_COVER_MODE, 1});
        items.push_back({DDM_INPUTBIN, 3});
        Settings(items);
        // _setJobCtrl_atJobStart fills the records inside the PDEV and not ji_ and li_, so these
        // have to be cleared for each row.
        jobInfo_jobInfo_init(&pdev_->jobInfo);
        jobInfo_layoutInfo_init(&pdev_->layoutInfo);
        // The job start already chooses the tray of page 0, so the count has to be reset before
        // it; the row before left it at 2.
        pdev_->pageCtrl.physicalPages = 0;
        ASSERT_EQ(_setJobCtrl_atJobStart(pdev_, &pdev_->jobDevmode, pdev_->printerData), 0);
        EXPECT_EQ(pdev_->jobInfo.singleSidedCover, c.singleSided);
        // The tray for the pages after the cover is kept separately from the current tray, which
        // is the cover's at this point.
        EXPECT_EQ(pdev_->jobInfo.firstTray, 3);
        EXPECT_EQ(pdev_->layoutInfo.currentTray, c.trays[0]) << "page 0";
        // The loop starts at 1 because page 0 was settled by the job start. The pages have to be
        // asked in order, since each call may change the cover mode that the next one reads.
        for (DWORD page = 1; page < c.trays.size(); ++page) {
            pdev_->pageCtrl.physicalPages = page;
            WORD tray = 0xBEEF;
            EXPECT_EQ(_getInputTray(pdev_, &pdev_->jobDevmode, &tray), 0);
            EXPECT_EQ(tray, c.trays[page]) << "page " << page;
        }
        EXPECT_EQ(pdev_->jobInfo.coverMode, c.coverModeAfter);
    }
}

// ---------------------------------------------------------------- the first-page read
TEST_F(JobInfoTest, FirstPageReadFillsBothRecordsAndRunsEveryStep) {
    // The settings give each step something to show: a tray, an output paper and a PDL version
    // that is not the lowest one.
    Settings({{DDM_INPUTBIN, 3}, {DDM_OUTPUT_PAPERSIZE, 9}, {DDM_PDL_VERSION, 0x2000100}});
    jobInfo_jobInfo_init(&pdev_->jobInfo);
    jobInfo_layoutInfo_init(&pdev_->layoutInfo);
    pdev_->layoutInfo.appMargins[4] = 9;
    // Poison in both page fields shows that the read sets them and does not rely on their earlier
    // value.
    pdev_->pageCtrl.noCommandPaper = kPoison;
    pdev_->pageCtrl.paperRotation = kPoison;
    ASSERT_EQ(_setJobCtrl_atJobStart(pdev_, &pdev_->jobDevmode, pdev_->printerData), 0);
    EXPECT_EQ(pdev_->jobInfo.pdlVersion, 0x2000100u);
    EXPECT_EQ(pdev_->jobInfo.pjlDialect, 1u) << "the model's flags";
    EXPECT_EQ(pdev_->layoutInfo.resolutionX, 600);
    EXPECT_EQ(pdev_->layoutInfo.inputPaper.paperId, 9);
    // The same form gives 42 here and 43 for the output paper below, which shows that each record
    // was made by its own function.
    EXPECT_EQ(pdev_->layoutInfo.inputPaper.rightMargin, 42);
    EXPECT_EQ(pdev_->layoutInfo.outputPaper.paperId, 9);
    EXPECT_EQ(pdev_->layoutInfo.outputPaper.rightMargin, 43);
    EXPECT_EQ(pdev_->layoutInfo.currentTray, 3);
    EXPECT_EQ(pdev_->layoutInfo.zoom, 100);
    EXPECT_EQ(pdev_->pageCtrl.noCommandPaper, 0u);
    EXPECT_EQ(pdev_->pageCtrl.paperRotation, 1u) << "a portrait 1-up page is not turned";

    // Landscape 4-up: the cells follow the page's orientation and are turned.
    Settings({{DDM_INPUTBIN, 3}, {DDM_OUTPUT_PAPERSIZE, 9}, {DDM_ORIENTATION, 2}, {DDM_PAGES_PER_SHEET, 4}});
    // The records are not initialised again, so this read has to replace the values of the first
    // one.
    ASSERT_EQ(_setJobCtrl_atJobStart(pdev_, &pdev_->jobDevmode, pdev_->printerData), 0);
    // The four cells of an upright sheet are upright too, so landscape pages have to be turned to
    // fill them. With 2-up the cells are already landscape and this would be 0.
    EXPECT_EQ(pdev_->layoutInfo.cellsTurned, 1u);
    EXPECT_EQ(pdev_->pageCtrl.paperRotation, 3u);

    // A refused value fails the read, and the later steps still run.
    Settings({{DDM_COLORMODE, 9}, {DDM_INPUTBIN, 3}});
    // The layout is cleared so that the values checked below can only come from this failing read
    // and not from the successful one before it.
    jobInfo_layoutInfo_init(&pdev_->layoutInfo);
    // The colour mode fails the first step, but its error is kept for the result while the papers,
    // the tray and the cells are still filled in.
    EXPECT_EQ(_setJobCtrl_atJobStart(pdev_, &pdev_->jobDevmode, pdev_->printerData), -1);
    EXPECT_EQ(pdev_->layoutInfo.inputPaper.width, 2100);
    EXPECT_EQ(pdev_->layoutInfo.currentTray, 3);
    EXPECT_EQ(pdev_->layoutInfo.nupColumns, 1);
}

// ---------------------------------------------------------------- a device that takes the default source
// The colour model with capability bit 0x10: the application's default
// source picks the tray, except 15 (DMBIN_FORMSOURCE), which hands it to the
// driver's input bin. Its finisher tray cannot take two-sided sheets.
class DefaultSourceModelTest : public JobInfoTest {
protected:
    void SetUp() override {
        // This calls the grandparent's SetUp on purpose: the parent's would build a PDEV for the
        // sample model first.
        rendertest::PdevTest::SetUp();
        if (HasFatalFailure()) return;
        // The model is made by editing the sample's source text in memory and compiling the
        // result, so it follows later changes to the sample except for the three places replaced
        // here.
        std::ifstream in(std::string(MRL_TEST_SOURCE_DIR) + "/samples/mrlcmfp.ddds");
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        // The new value adds bit 0x10 and keeps the other flags.
        Replace(&source, "info 26 0x00470000", "info 26 0x00470010");
        // The companion gets its own file name to go with the new main file; both names are passed
        // to MakePdev below.
        Replace(&source, "companion \"MRLCMFPS.DDD\"", "companion \"MRLSRCS.DDD\"");
        Replace(&source, "output-tray 13 \"Finisher tray\"\n  size 34\n  duplex 1\n",
                "output-tray 13 \"Finisher tray\"\n  size 34\n  duplex 0\n");
        // A fatal failure inside Replace ends just that function, so without this line a source
        // with a missing replacement would still be compiled.
        ASSERT_FALSE(HasFailure());
        WriteWinFile(u"C:\\fixture\\mrlsrc.ddds", source);
        std::string messages;
        ASSERT_EQ(CompileDdd(u"C:\\fixture\\mrlsrc.ddds", u"C:\\fixture\\MRLSRC.DDD", "", &messages), 0) << messages;
        pdev_ = MakePdev(u"MRLSRC.DDD", {HostOf(u"C:\\fixture\\MRLSRC.DDD"), HostOf(u"C:\\fixture\\MRLSRCS.DDD")});
        ASSERT_NE(pdev_, nullptr);
        // The parent's SetUp did not run, so the defaults and the two forms have to be set here.
        // The inherited Settings and the tray check rely on them.
        defaultDevmode_ = pdev_->jobDevmode;
        defaultPrinterData_ = *pdev_->printerData;
        FillForm(&pdev_->currentForm, 2100, 2970, 43, 45, 2015, 2881);
        FillForm(&pdev_->outputForm, 2100, 2970, 43, 45, 2015, 2881);
    }
    static void Replace(std::string* text, const std::string& from, const std::string& to) {
        // The first match alone is replaced. A text that is not found is a failure, because the
        // model would otherwise be built without the property under test.
        size_t at = text->find(from);
        ASSERT_NE(at, std::string::npos) << "the sample no longer holds: " << from;
        text->replace(at, from.size(), to);
    }
};

TEST_F(DefaultSourceModelTest, DefaultSourcePicksTheTray) {
    // This makes sure that the edited flag arrived in the PDEV. Without it, a wrong tray below
    // could just as well mean that the model was built wrongly.
    DWORD has = 0;
    ASSERT_EQ(_getPrinterCapability(pdev_, CAPS_TRAY_BY_DEFAULT_SOURCE, &has), 0);
    ASSERT_EQ(has, 1u);
    // Source 1 wins over bin 3 and drops the cover. Source 15 passes the choice to bin 3, so the
    // cover counts again and page 0 comes from tray 4. Bin 258, which defers on the sample model,
    // has no such effect here.
    ExpectFirstPageTrays({
        {"default source", {{DDM_DEFAULTSOURCE, 1}, {DDM_INPUTBIN, 3}, {DDM_COVER_MODE, 1}, {DDM_COVER_TRAY, 4}}, 1,
         0},
        {"form source hands over to the input bin",
         {{DDM_DEFAULTSOURCE, DMBIN_FORMSOURCE}, {DDM_INPUTBIN, 3}, {DDM_COVER_MODE, 1}, {DDM_COVER_TRAY, 4}}, 4, 1},
        {"input bin 258 is no hand-over here", {{DDM_DEFAULTSOURCE, 1}, {DDM_INPUTBIN, 258}}, 1, 0},
    });
}

TEST_F(DefaultSourceModelTest, AnOutputTrayWithoutDuplexRefusesTwoSidedSheets) {
    PAPERINFO both{};
    both.bothSides = 1;
    // Output tray 13 is the one whose duplex value was changed to 0 in SetUp.
    Settings({{DDM_OUTPUTTRAY, 13}});
    EXPECT_EQ(_queryDup_isEnableDuplex_OutputTray(pdev_, 13), 0);
    // The paper and input tray 1 both allow duplex, so the refusal can only come from the output
    // tray.
    EXPECT_EQ(queryDup_isEnableDuplex(pdev_, &both, 1), 0);
    EXPECT_EQ(queryDup_isEnableDuplex(pdev_, &both, QUERYDUP_TRAY_AUTO), 0) << "the output tray counts for tray 7 too";
    // The counter-check: with the same paper and input tray but another output tray, duplex is
    // possible again.
    Settings({{DDM_OUTPUTTRAY, 1}});
    EXPECT_EQ(queryDup_isEnableDuplex(pdev_, &both, 1), 1);
}

} // namespace
