// Job settings at job start: the reads of jobInfo and layoutInfo with their
// value checks, the PDL version, the papers and the tray of a page.
#include "jobinfo.h"

#include "ddd_api.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "pagectrl.h"
#include "pesc_ctl.h"
#include "pagemat.h"
#include "pdev.h"
#include "pdev_util.h"
#include "pdevform.h"
#include "querydup.h"
#include "vqlib.h"

#include <cstring>
#include <utility>

namespace {

// Printer-information item of the device's capability flags (u32).
constexpr int kCapabilityItem = 26;

// Items read here under the meaning they have for the job.
constexpr WORD DDM_BACK_COVER = DDM_INSERT2;
constexpr WORD DDM_BACK_COVER_TRAY = DDM_INSERT2_TRAY;
constexpr WORD DDM_BLANK_SHEETS = DDM_INSERT3;
constexpr WORD DDM_BLANK_SHEETS_TRAY = DDM_INSERT3_TRAY;

// DDM_INPUTBIN value that hands the choice to DDM_DEFAULTSOURCE.
constexpr LONG kInputBinAsDefaultSource = 258;
// DDM_OUTPUT_PAPERSIZE value that ties the output paper to the input paper.
constexpr LONG kOutputPaperAsInput = PDEVFORM_OUTPUT_AS_INPUT;

constexpr WORD kDefaultResolution = 600;
constexpr LONG kZoomLowest = 25, kZoomHighest = 400, kNoZoom = 100;
constexpr SHORT kSubBookletSheetsKind1 = 15;
constexpr SHORT kHeaderFooterOff = -1;

// Application margins in layoutInfo.
enum { APPMARGIN_LEFT, APPMARGIN_RIGHT, APPMARGIN_TOP, APPMARGIN_BOTTOM, APPMARGIN_PAPER };

// ---------------------------------------------------------------- value tables
// A stored value and what the job makes of it.
struct ValueMap {
    LONG stored;
    LONG value;
};

// The colour mode of DDM_COLORMODE; 3 leaves it to DDM_AUTOCOLOR_PER_PAGE.
constexpr LONG kColorModeByPage = -1;
constexpr ValueMap kColorModes[] = {
    {0, 0},                // automatic
    {1, 1},                // black and white
    {2, 2},                // colour
    {3, kColorModeByPage}, // automatic when judged page by page, else colour
};
// DDM_DUPLEX as sides per sheet, and as the layout's binding.
constexpr ValueMap kSidesPerSheet[] = {{1, 1}, {2, 2}, {3, 2}};
constexpr ValueMap kDuplexBindings[] = {
    {1, 0}, // simplex
    {2, 2}, // long edge
    {3, 1}, // short edge
};
constexpr ValueMap kNupCounts[] = {{1, 1}, {2, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}};
// DDM_LAYOUT_KIND.
enum : LONG { LAYOUT_PLAIN, LAYOUT_POSTER, LAYOUT_BOOKLET };
constexpr ValueMap kLayoutKinds[] = {{0, LAYOUT_PLAIN}, {1, LAYOUT_POSTER}, {2, LAYOUT_BOOKLET}};
// DDM_POSTER_GRID: sheets across in the high byte, down in the low byte; square grids only.
constexpr ValueMap kPosterGrids[] = {{0x0202, 2}, {0x0303, 3}, {0x0404, 4}};
constexpr ValueMap kBookletKinds[] = {{0, 0}, {1, 1}, {2, 2}};
constexpr ValueMap kCoverModes[] = {{0, 0}, {1, 1}, {2, 2}};
// Bits 8-11 of DDM_FEWCOLOR_LIMIT.
constexpr ValueMap kFewColorModes[] = {{0, 0}, {1, 1}};
// DDM_JOB_TYPE as the job's code; normal printing and any other value 0.
constexpr ValueMap kJobTypeCodes[] = {
    {1, 1}, // secure
    {2, 2}, // sample
    {3, 3}, // mailbox
    {5, 4}, // fax
};
// DDM_BINDING_POSITION (the position on the document) as the sheet edge bound.
constexpr ValueMap kBindingEdges[] = {
    {0, 0},                 // no binding margin
    {1, 1}, {3, 1},         // edge 1
    {2, 2}, {7, 2},         // edge 2
    {5, 3}, {6, 3},         // edge 3
    {4, 4}, {8, 4},         // edge 4
};
constexpr ValueMap kBookletBindings[] = {{0, 1}, {1, 2}};
// DDM_ORIENTATION (and DDM_NUP_ORIENTATION) as a landscape flag.
constexpr ValueMap kOrientations[] = {
    {1, 0}, // portrait
    {2, 1}, // landscape
};
constexpr ValueMap kNupOrders[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
// Tables whose other values mean 0.
constexpr ValueMap kRotate180Kinds[] = {{1, 1}, {2, 2}, {3, 3}};
constexpr ValueMap kAlignments[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
constexpr ValueMap kAdjustKinds[] = {{1, 1}, {2, 2}};

// Cells of an N-up sheet; counts not listed have one cell.
struct NupGrid {
    WORD count;
    WORD columns, rows;
    DWORD halfSheet; // each cell has half the sheet's shape, turned
};
constexpr NupGrid kNupGrids[] = {
    {2, 1, 2, 1},
    {4, 2, 2, 0},
    {8, 2, 4, 1},
    {16, 4, 4, 0},
    {32, 4, 8, 1},
};

template <size_t N> bool Lookup(const ValueMap (&map)[N], LONG stored, LONG* value) {
    for (const ValueMap& row : map)
        if (row.stored == stored) {
            *value = row.value;
            return true;
        }
    return false;
}

template <size_t N> LONG LookupOr(const ValueMap (&map)[N], LONG stored, LONG otherwise) {
    LONG value;
    return Lookup(map, stored, &value) ? value : otherwise;
}

const NupGrid* GridOf(WORD count) {
    for (const NupGrid& g : kNupGrids)
        if (g.count == count) return &g;
    return nullptr;
}

// ---------------------------------------------------------------- setting reads
// The items of one read, from a DEVMODE and a printer-data record (NULL when
// only DEVMODE items are read). A read that fails, or a value outside its
// table, marks the whole read failed: every item read here is present in
// every DEVMODE and printer-data record, so a failed read is a damaged one.
class Settings {
public:
    Settings(TRVDEVMODE* dm, PrinterData* pd) : dm_(dm), pd_(pd) {}

    // The item as a number: short items sign-extended, byte, WORD and bit
    // items zero-extended, 32-bit items as they are. 0 when the read fails.
    LONG Value(WORD id) {
        BYTE value[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        if (!dm_ || ddm_GetValue(id, dm_, pd_, &type, &size, value) != DMA_OK) {
            failed_ = true;
            return 0;
        }
        switch (type) {
        case DDMTYPE_BYTE:
            return value[0];
        case DDMTYPE_SHORT: {
            SHORT v;
            memcpy(&v, value, sizeof v);
            return v;
        }
        case DDMTYPE_WORD: {
            WORD v;
            memcpy(&v, value, sizeof v);
            return v;
        }
        case DDMTYPE_BOOL:
        case DDMTYPE_LONG:
        case DDMTYPE_DWORD: {
            LONG v;
            memcpy(&v, value, sizeof v);
            return v;
        }
        default: // not a number
            failed_ = true;
            return 0;
        }
    }
    DWORD Flag(WORD id) { return Value(id) != 0 ? 1 : 0; }
    DWORD Is(WORD id, LONG v) { return Value(id) == v ? 1 : 0; }
    // 1 when the string item holds a text.
    bool HasText(WORD id) {
        BYTE value[DDM_VALUE_BYTES] = {};
        WORD type = 0;
        DWORD size = 0;
        if (!dm_ || ddm_GetValue(id, dm_, pd_, &type, &size, value) != DMA_OK || type != DDMTYPE_STRING) {
            failed_ = true;
            return false;
        }
        LPCWSTR text;
        memcpy(&text, value, sizeof text);
        return text && text[0];
    }
    // A value that must be in its table: a value outside fails the read.
    template <size_t N> LONG CheckedValue(LONG stored, const ValueMap (&map)[N]) {
        LONG value = 0;
        if (!Lookup(map, stored, &value)) failed_ = true;
        return value;
    }
    // The item's value, which must be in its table.
    template <size_t N> LONG Checked(WORD id, const ValueMap (&map)[N]) { return CheckedValue(Value(id), map); }
    void Fail() { failed_ = true; }
    int Result() const { return failed_ ? -1 : 0; }

private:
    TRVDEVMODE* dm_;
    PrinterData* pd_;
    bool failed_ = false;
};

// DDM_PRINTQUALITY (600 when not above 0) and DDM_YRESOLUTION (the first when
// not above 0).
void ReadResolution(Settings& s, LAYOUTINFO* layoutInfo) {
    LONG x = s.Value(DDM_PRINTQUALITY), y = s.Value(DDM_YRESOLUTION);
    if (x <= 0) x = kDefaultResolution;
    if (y <= 0) y = x;
    layoutInfo->resolutionX = (SHORT)x;
    layoutInfo->resolutionY = (SHORT)y;
}

// ---------------------------------------------------------------- jobInfo parts
void ReadColor(Settings& s, JOBINFO* ji) {
    ji->autoColorPerPage = s.Flag(DDM_AUTOCOLOR_PER_PAGE);
    LONG mode = s.Checked(DDM_COLORMODE, kColorModes);
    if (mode == kColorModeByPage) mode = ji->autoColorPerPage ? 0 : 2;
    ji->colorMode = (DWORD)mode;
    ji->fewColorCounting = s.Is(DDM_FEWCOLOR_COUNTING, 1) && s.Is(DDM_FEWCOLOR_ENABLED, 1) && ji->colorMode == 0;
    LONG fewColor = s.Value(DDM_FEWCOLOR_LIMIT);
    ji->fewColorLimit = ji->fewColorCounting ? (DWORD)(fewColor & 0xFF) : 0;
    ji->fewColorMode = (DWORD)s.CheckedValue((fewColor >> 8) & 0xF, kFewColorModes);
}

// Sides, N-up, poster and booklet.
void ReadLayoutKind(Settings& s, JOBINFO* ji, DWORD capabilities) {
    ji->sidesPerSheet = (SHORT)s.Checked(DDM_DUPLEX, kSidesPerSheet);
    ji->nupCount = (WORD)s.Checked(DDM_PAGES_PER_SHEET, kNupCounts);
    ji->skipBlankPages = s.Flag(DDM_SKIP_BLANK_PAGES);
    LONG kind = s.Checked(DDM_LAYOUT_KIND, kLayoutKinds);
    ji->poster = kind == LAYOUT_POSTER;
    ji->posterColumns = ji->posterRows = 0;
    ji->posterCropMarks = 0;
    if (ji->poster) {
        ji->posterColumns = ji->posterRows = (SHORT)s.Checked(DDM_POSTER_GRID, kPosterGrids);
        ji->posterCropMarks = s.Flag(DDM_POSTER_CROPMARKS);
    }
    ji->booklet = kind == LAYOUT_BOOKLET;
    ji->bookletKind = ji->booklet ? (DWORD)s.Checked(DDM_BOOKLET_KIND, kBookletKinds) : 0;
    switch (ji->bookletKind) {
    case 1:
        ji->subBookletSheets = kSubBookletSheetsKind1;
        break;
    case 2: {
        // A sub-booklet holds at least one sheet.
        LONG sheets = s.Value(DDM_SUBBOOKLET_SHEETS);
        if (sheets < 1 || sheets > 0x7FFF) s.Fail();
        ji->subBookletSheets = (SHORT)(sheets < 1 || sheets > 0x7FFF ? 1 : sheets);
        break;
    }
    default:
        ji->subBookletSheets = 0;
    }
    ji->headerAtJobEnd = (capabilities & CAPS_BOOKLET_SURFACES) && ji->bookletKind == 1 &&
                         s.Is(DDM_BOOKLET1_HEADER_AT_END, 1);
}

// Stamps and header/footer.
void ReadPageMarks(Settings& s, JOBINFO* ji) {
    bool stamp = s.HasText(DDM_STAMP_NAME) && (s.HasText(DDM_STAMP_TEXT) || s.HasText(DDM_PICTURE_STAMP_FILE));
    DWORD perSheet = s.Flag(DDM_STAMP_PER_SHEET);
    ji->stampPerSheet = stamp && perSheet;
    ji->stampPerPage = stamp && !perSheet;
    ji->stampFirstPageOnly = stamp ? s.Flag(DDM_STAMP_FIRSTPAGE) : 0;
    ji->stampTransparent = stamp ? s.Flag(DDM_STAMP_TRANSPARENT) : 0;
    ji->headerFooter = 0;
    for (WORD i = 0; i < 6; ++i) {
        bool on = s.Flag(DDM_HF_USERNAME_ON + i);
        ji->headerFooterPos[i] = on ? (SHORT)s.Value(DDM_HF_POS_USERNAME + i) : kHeaderFooterOff;
        if (on) ji->headerFooter = 1;
    }
}

// Copies, collation, order, trays and sheets put in.
void ReadSheets(Settings& s, JOBINFO* ji, DWORD capabilities) {
    ji->copies = (SHORT)s.Value(DDM_COPIES);
    ji->collate = s.Is(DDM_COLLATE, 1);
    ji->driverCollation = ji->copies != 1 && (capabilities & CAPS_COLLATION) == CAPS_COLLATION &&
                          !s.Flag(DDM_OPT_HARDDISK) && s.Value(DDM_COLLATION_GATE) == 0 && ji->collate;
    ji->reverseOrder = s.Is(DDM_REVERSE_ORDER, 1);
    ji->storeAll = ji->driverCollation || ji->reverseOrder;
    ji->coverMode = (DWORD)s.Checked(DDM_COVER_MODE, kCoverModes);
    ji->coverTray = (SHORT)s.Value(DDM_COVER_TRAY);
    ji->backCover = (DWORD)s.Value(DDM_BACK_COVER);
    ji->backCoverTray = ji->backCover ? (SHORT)s.Value(DDM_BACK_COVER_TRAY) : 0;
    ji->blankSheetInsertion = (DWORD)s.Value(DDM_BLANK_SHEETS);
    ji->insertionTray = ji->blankSheetInsertion ? (SHORT)s.Value(DDM_BLANK_SHEETS_TRAY) : 0;
    for (WORD i = 0; i < 20; ++i)
        ji->insertionSheets[i] = ji->blankSheetInsertion ? (WORD)s.Value(DDM_INSERT_SHEET_FIRST + i) : 0;
    if (!s.Flag(DDM_SLIPSHEETS))
        ji->slipSheetCode = 0;
    else
        ji->slipSheetCode = s.Value(DDM_SLIPSHEET_PRINTED) != 0 ? 2 : 1;
}

// ---------------------------------------------------------------- papers
// A form's sizes in tenths of a millimetre; false when they make no paper.
struct PaperSize {
    LONG width, length, printableWidth, printableLength;
};

bool ToDeciMM(long long psreal, LONG* out) {
    if (psreal < 0 || psreal > 0x7FFFFFFF) return false;
    *out = PSRealToDeciMM((LONG)psreal);
    return *out <= 0xFFFF;
}

// The form in feed orientation: a form turned for a landscape job is turned
// back when `turnBack` is set.
bool SizeOf(const FORMREC& form, bool turnBack, PaperSize* size) {
    if (!ToDeciMM(form.width, &size->width) || !ToDeciMM(form.length, &size->length) ||
        !ToDeciMM((long long)form.right - form.left, &size->printableWidth) ||
        !ToDeciMM((long long)form.bottom - form.top, &size->printableLength))
        return false;
    if (turnBack) {
        std::swap(size->width, size->length);
        std::swap(size->printableWidth, size->printableLength);
    }
    return size->printableWidth <= size->width && size->printableLength <= size->length;
}

// Sizes and the centred imageable area; edge-to-edge prints the whole paper.
void PlacePaper(const PaperSize& size, bool edgeToEdge, PAPERINFO* paper) {
    paper->width = (WORD)size.width;
    paper->length = (WORD)size.length;
    if (edgeToEdge) {
        paper->printableWidth = paper->width;
        paper->printableLength = paper->length;
        paper->offsetX = paper->offsetY = 0;
    } else {
        paper->printableWidth = (WORD)size.printableWidth;
        paper->printableLength = (WORD)size.printableLength;
        paper->offsetX = (WORD)((size.width - size.printableWidth + 1) / 2);
        paper->offsetY = (WORD)((size.length - size.printableLength + 1) / 2);
    }
}

// The paper's both-sides flag from its record: 0 never; 2 within the
// record's duplex size limits; any other code yes. A paper without the
// information (no record, a format before duplex) counts as printable on both
// sides.
DWORD BothSidesOf(const Paper* record, const PAPERINFO& paper) {
    BYTE code = 0;
    const POINT *upper = nullptr, *lower = nullptr;
    if (!record || ddd_GetPaperDuplexAvailability(record, &code, &upper, &lower) != DDD_OK) return 1;
    switch (code) {
    case 0:
        return 0;
    case 2:
        return paper.width >= lower->x && paper.width <= upper->x && paper.length >= lower->y &&
               paper.length <= upper->y;
    default:
        return 1;
    }
}

} // namespace

// ---------------------------------------------------------------- records
int jobInfo_jobInfo_init(JOBINFO* jobInfo) {
    if (!jobInfo) return -1;
    memset(jobInfo, 0, sizeof *jobInfo);
    return 0;
}

int jobInfo_layoutInfo_init(LAYOUTINFO* layoutInfo) {
    if (!layoutInfo) return -1;
    memset(layoutInfo, 0, sizeof *layoutInfo);
    return 0;
}

int jobInfo_jobInfo_initAtJobStart(JOBINFO* jobInfo, DWORD pdlVersion, TRVDEVMODE* dm, PrinterData* pd,
                                   DWORD capabilities) {
    if (!jobInfo || !dm || !pd) return -1;
    Settings s(dm, pd);
    JOBINFO* ji = jobInfo;
    if (pdlVersion < JOBINFO_PDL_FIRST || pdlVersion > JOBINFO_PDL_LAST) s.Fail();
    ji->pdlVersion = pdlVersion;
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof os;
    if (!GetVersionExW(&os)) os.dwMajorVersion = os.dwMinorVersion = 0;
    ji->osMajorVersion = (WORD)os.dwMajorVersion;
    ji->osMinorVersion = (WORD)os.dwMinorVersion;

    ReadColor(s, ji);
    ReadLayoutKind(s, ji, capabilities);
    ReadPageMarks(s, ji);

    // N-up and booklet sheets carry pages of one paper from one tray.
    bool sharedSheets = ji->nupCount > 1 || ji->booklet;
    ji->outputPaperAsInput = !sharedSheets && s.Is(DDM_OUTPUT_PAPERSIZE, kOutputPaperAsInput);
    ji->trayFollowsPaper = !sharedSheets;
    ji->thinLineMode = s.Is(DDM_THINLINE_MODE, 1);
    ji->subPathMode = s.Is(DDM_SUBPATH_MODE, 1);
    LONG formMode = s.Value(DDM_FORM_MODE);
    ji->formRegistration = formMode == 1;
    ji->formOverlay = formMode != 0 && formMode != 1;
    ji->imageRotation = 1;
    ji->stapleEdge = (WORD)s.Value(DDM_STAPLE_EDGE);
    ji->punchEdge = (WORD)s.Value(DDM_PUNCH_EDGE);
    ji->edgeToEdge = s.Flag(DDM_EDGE_TO_EDGE);
    ji->fullScale = s.Flag(DDM_FULL_SCALE);
    ReadSheets(s, ji, capabilities);
    ji->informOrientation = s.Is(DDM_ORIENTATION_BY_COMMENT, 1) && !ji->formRegistration;
    ji->pjlDialect = (capabilities & CAPS_PJL_DIALECT) ? 1 : 0;
    ji->tonerSave = s.Is(DDM_TONER_SAVE, 1);
    ji->jobTypeCode = (DWORD)LookupOr(kJobTypeCodes, s.Value(DDM_JOB_TYPE), 0);
    ji->outputMode = 0;
    return s.Result();
}

int jobInfo_layoutInfo_initAtJobStart(LAYOUTINFO* layoutInfo, const JOBINFO* jobInfo, TRVDEVMODE* dm) {
    if (!layoutInfo || !jobInfo || !dm) return -1;
    Settings s(dm, nullptr);
    LAYOUTINFO* li = layoutInfo;
    // Poster and booklet lay out their sheets themselves.
    bool ownLayout = jobInfo->poster || jobInfo->booklet;

    li->landscape = s.Is(DDM_ORIENTATION, 2);
    li->rotate180Kind = (DWORD)LookupOr(kRotate180Kinds, s.Value(DDM_ROTATE180), 0);
    LONG duplex = s.Checked(DDM_DUPLEX, kDuplexBindings);
    li->duplex = ownLayout ? 0 : (DWORD)duplex;
    LONG edge = s.Checked(DDM_BINDING_POSITION, kBindingEdges);
    li->bindingEdge = ownLayout ? 0 : (DWORD)edge;
    li->bindingFront = li->bindingEdge ? (SHORT)s.Value(DDM_BINDING_WIDTH_FRONT) : 0;
    li->bindingBack = li->bindingEdge ? (SHORT)s.Value(DDM_BINDING_WIDTH_BACK) : 0;

    LONG order = s.Checked(DDM_NUP_ORDER, kNupOrders);
    li->nupOrder = ownLayout ? 0 : (DWORD)order;
    LONG count = s.Checked(DDM_PAGES_PER_SHEET, kNupCounts);
    li->nupCount = ownLayout ? 1 : (WORD)count;
    bool nup = li->nupCount > 1;

    // Zoom applies to a page that has the sheet to itself.
    li->zoomOn = nup ? 0 : s.Flag(DDM_ZOOM_ON);
    LONG zoom = li->zoomOn ? s.Value(DDM_ZOOM) : kNoZoom;
    if (zoom < kZoomLowest || zoom > kZoomHighest) s.Fail();
    li->zoom = (WORD)zoom;
    li->bindingShrinks = li->zoomOn ? 0 : s.Flag(DDM_BINDING_NARROWS);

    SetNupNumberGrp(li);
    SetNupDividedNumber(li);
    LONG nupOrientation = s.Value(DDM_NUP_ORIENTATION);
    if (nupOrientation == 0) nupOrientation = s.Value(DDM_ORIENTATION);
    li->nupLandscape = (DWORD)s.CheckedValue(nupOrientation, kOrientations);
    SetNupOutPaperDirection(li);
    ReadResolution(s, li);

    li->bookletGutter = jobInfo->booklet ? s.Flag(DDM_BOOKLET_GUTTER_ON) : 0;
    li->bookletGutterNarrows = li->bookletGutter ? s.Flag(DDM_BOOKLET_GUTTER_NARROWS) : 0;
    li->bookletGutterWidth = li->bookletGutter ? (SHORT)s.Value(DDM_BOOKLET_GUTTER) : 0;
    li->bookletBinding = jobInfo->booklet ? (DWORD)s.Checked(DDM_BOOKLET_BINDING, kBookletBindings) : 0;
    li->posterColumns = jobInfo->poster ? jobInfo->posterColumns : 1;
    li->posterRows = jobInfo->poster ? jobInfo->posterRows : 1;
    li->alignment = jobInfo->poster ? 0 : (DWORD)LookupOr(kAlignments, s.Value(DDM_NUP_ALIGNMENT), 0);
    li->adjustKind = (DWORD)LookupOr(kAdjustKinds, s.Value(DDM_PRINTPOS_KIND), 0);
    li->adjustX = li->adjustKind == 1 ? (SHORT)s.Value(DDM_PRINTPOS_X) : 0;
    li->adjustY = li->adjustKind == 1 ? (SHORT)s.Value(DDM_PRINTPOS_Y) : 0;
    return s.Result();
}

int jobInfo_pageColorMode_init(PDEV* pdev, DWORD mode) {
    if (!pdev || mode > 3) return -1;
    pdev->pageCtrl.pageColorMode = mode;
    return 0;
}

int SetNupDividedNumber(LAYOUTINFO* layoutInfo) {
    if (!layoutInfo) return -1;
    const NupGrid* grid = GridOf(layoutInfo->nupCount);
    layoutInfo->nupColumns = grid ? grid->columns : 1;
    layoutInfo->nupRows = grid ? grid->rows : 1;
    return 0;
}

int SetNupNumberGrp(LAYOUTINFO* layoutInfo) {
    if (!layoutInfo) return -1;
    const NupGrid* grid = GridOf(layoutInfo->nupCount);
    layoutInfo->halfSheetCells = grid ? grid->halfSheet : 0;
    return 0;
}

int SetNupOutPaperDirection(LAYOUTINFO* layoutInfo) {
    if (!layoutInfo) return -1;
    layoutInfo->cellsTurned = (layoutInfo->nupLandscape != 0) != (layoutInfo->halfSheetCells != 0) ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------- device versions
DWORD _getPDLVersion(PDEV* pdev, TRVDEVMODE* dm, PrinterData* pd) {
    if (!pdev || !dm || !pd) return JOBINFO_PDL_FIRST;
    Settings s(dm, pd);
    DWORD version = (DWORD)s.Value(DDM_PDL_VERSION);
    if (s.Result() != 0 || version < JOBINFO_PDL_FIRST) return JOBINFO_PDL_FIRST;
    return version > JOBINFO_PDL_LAST ? JOBINFO_PDL_LAST : version;
}

DWORD jobInfo_getPDLVersion_forTessel(DWORD version, TRVDEVMODE* dm, PrinterData* pd) {
    if (version < JOBINFO_PDL_FIRST || version > JOBINFO_PDL_LAST || !dm) return JOBINFO_PDL_FIRST;
    Settings s(dm, pd);
    return s.Flag(DDM_APPLINK_PDL) && s.Result() == 0 ? version : JOBINFO_PDL_FIRST;
}

int Qf_IsSupportFunction(PDEV* pdev, DWORD required) {
    if (!pdev) return 0;
    Settings s(&pdev->jobDevmode, pdev->printerData);
    DWORD version = (DWORD)s.Value(DDM_PDL_VERSION);
    return s.Result() == 0 ? vqLib_IsSupportFuncWithVersion(version, required) : 0;
}

DWORD jobInfo_getCapabilityFlags(PDEV* pdev) {
    return pdev && pdev->mainDdd ? ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kCapabilityItem, 4, 0) : 0;
}

int _getPrinterCapability(PDEV* pdev, DWORD bit, DWORD* has) {
    if (!pdev || !has) return -1;
    *has = bit && (jobInfo_getCapabilityFlags(pdev) & bit) == bit ? 1 : 0;
    return 0;
}

// ---------------------------------------------------------------- papers and trays
int _getInputPaper(PDEV* pdev, TRVDEVMODE* dm, PAPERINFO* paper, DWORD* landscape, DWORD* noCommand) {
    if (!pdev || !dm || !paper || !landscape || !noCommand) return -1;
    Settings s(dm, pdev->printerData);
    const FORMREC& form = pdev->currentForm;
    const WORD* margins = pdev->layoutInfo.appMargins;
    memset(paper, 0, sizeof *paper);
    PaperSize size{};
    if (!SizeOf(form, form.landscape != 0, &size)) {
        s.Fail();
        size = PaperSize{};
    }
    paper->paperId = margins[APPMARGIN_PAPER];
    PlacePaper(size, s.Flag(DDM_EDGE_TO_EDGE) != 0, paper);
    paper->leftMargin = paper->offsetX;
    paper->rightMargin = (WORD)(paper->width - paper->printableWidth - paper->offsetX);
    paper->topMargin = paper->offsetY;
    paper->bottomMargin = (WORD)(paper->length - paper->printableLength - paper->offsetY);
    // The application's margins only when they leave something to print on.
    if (s.Flag(DDM_FULL_SCALE) && margins[APPMARGIN_LEFT] + margins[APPMARGIN_RIGHT] < paper->width &&
        margins[APPMARGIN_TOP] + margins[APPMARGIN_BOTTOM] < paper->length) {
        paper->leftMargin = margins[APPMARGIN_LEFT];
        paper->rightMargin = margins[APPMARGIN_RIGHT];
        paper->topMargin = margins[APPMARGIN_TOP];
        paper->bottomMargin = margins[APPMARGIN_BOTTOM];
    }
    paper->bothSides = 1;
    *noCommand = form.paper && !IsValidCommand(form.paper) ? 1 : 0;
    *landscape = (DWORD)s.Checked(DDM_ORIENTATION, kOrientations);
    return s.Result();
}

int _getOutputPaper(PDEV* pdev, TRVDEVMODE* dm, PAPERINFO* paper) {
    if (!pdev || !dm || !paper) return -1;
    Settings s(dm, pdev->printerData);
    const FORMREC& form = pdev->outputForm;
    memset(paper, 0, sizeof *paper);
    PaperSize size{};
    if (!SizeOf(form, false, &size)) {
        s.Fail();
        size = PaperSize{};
    }
    paper->paperId = (WORD)s.Value(DDM_OUTPUT_PAPERSIZE);
    PlacePaper(size, s.Flag(DDM_EDGE_TO_EDGE) != 0, paper);
    paper->leftMargin = paper->rightMargin = paper->offsetX;
    paper->topMargin = paper->bottomMargin = paper->offsetY;
    paper->bothSides = BothSidesOf(form.paper, *paper);
    return s.Result();
}

int _getInputTray(PDEV* pdev, TRVDEVMODE* dm, WORD* tray) {
    if (!pdev || !dm || !tray) return -1;
    JOBINFO& ji = pdev->jobInfo;
    Settings s(dm, pdev->printerData);
    DWORD bySource = 0;
    int result = _getPrinterCapability(pdev, CAPS_TRAY_BY_DEFAULT_SOURCE, &bySource);

    // The application's default source, or the driver's input bin; each may
    // hand the choice to the other.
    LONG defaultSource = s.Value(DDM_DEFAULTSOURCE), inputBin = s.Value(DDM_INPUTBIN);
    bool fromDefaultSource = bySource ? defaultSource != DMBIN_FORMSOURCE : inputBin == kInputBinAsDefaultSource;
    WORD chosen = (WORD)(fromDefaultSource ? defaultSource : inputBin);
    // A tray the application picked itself overrides the cover sheet.
    if (fromDefaultSource && ji.coverMode == 1) ji.coverMode = 0;

    DWORD page = pdev->pageCtrl.physicalPages;
    if (page == 0) {
        ji.firstTray = (SHORT)chosen;
        ji.singleSidedCover =
            ji.coverMode == 1 && !queryDup_isEnableDuplex(pdev, &pdev->layoutInfo.outputPaper, (WORD)ji.coverTray);
    }
    if (ji.booklet || ji.nupCount > 1) {
        chosen = (WORD)ji.firstTray;
    } else if (ji.coverMode == 1) {
        // The cover is the first sheet: its front, and in a duplex job its
        // back unless the cover tray cannot print both sides.
        bool duplex = pdev->layoutInfo.duplex != 0;
        if (page == 0 || (page == 1 && duplex && !ji.singleSidedCover))
            chosen = (WORD)ji.coverTray;
        else
            ji.coverMode = 0;
    }
    *tray = chosen;
    return result | s.Result();
}

// ---------------------------------------------------------------- the first-page read
int _setJobCtrl_atJobStart(PDEV* pdev, TRVDEVMODE* dm, PrinterData* pd) {
    if (!pdev || !dm || !pd) return -1;
    JOBINFO* ji = &pdev->jobInfo;
    LAYOUTINFO* li = &pdev->layoutInfo;
    int result = pesc_ctl_forceDevMode(dm, &pdev->privateEscape);
    result |= jobInfo_jobInfo_initAtJobStart(ji, _getPDLVersion(pdev, dm, pd), dm, pd, jobInfo_getCapabilityFlags(pdev));
    Settings s(dm, pd);
    ReadResolution(s, li);
    result |= s.Result();
    result |= _getInputPaper(pdev, dm, &li->inputPaper, &li->landscape, &pdev->pageCtrl.noCommandPaper);
    result |= _getOutputPaper(pdev, dm, &li->outputPaper);
    result |= _getInputTray(pdev, dm, &li->currentTray);
    result |= jobInfo_layoutInfo_initAtJobStart(li, ji, dm);
    result |= _pageCtrl_initAtJobStart(pdev);
    result |= _get_PaperDirection(ji, li, &pdev->pageCtrl.paperRotation, TRUE);
    return result;
}
