// Job settings at job start: jobInfo (the job-wide switches and values) and
// layoutInfo (the page geometry), read from the job DEVMODE and the printer
// data and checked as they are read, so that the page state machine never
// reads the DEVMODE while pages are drawn; the job's PDL version and the
// device's function-version test; the input and output paper records and the
// tray of a page.
//
// Results: 0 ok, -1 failure, combined with a bitwise or so that every step of
// a read still runs after an earlier failure. An item value the job cannot be
// printed with (a colour mode, N-up count, zoom ... outside its list) makes
// the read fail; a read that fails aborts the job at its first page.
//
// It writes no output and keeps no state outside the two records and the
// PDEV fields named below.
#pragma once

#include "trv_records.h"
#include "win32.h"

struct PDEV;

// A paper as the page layout works with it, in tenths of a millimetre, always
// in feed (portrait) orientation. Stored with every page: the layout is exact.
#pragma pack(push, 1)
struct PAPERINFO {
    WORD paperId;         // device-description paper id (267: the output paper follows the input paper)
    WORD width;           // paper width
    WORD length;          // paper length
    WORD printableWidth;  // width of the imageable area
    WORD printableLength; // length of the imageable area
    WORD offsetX;         // left edge of the imageable area
    WORD offsetY;         // top edge of the imageable area
    WORD reserved1[2];    // 0
    WORD leftMargin;      // margins of the page drawn on the paper
    WORD rightMargin;
    WORD topMargin;
    WORD bottomMargin;
    BYTE reserved2[2];    // 0
    DWORD bothSides;      // 1: the paper can be printed on both sides (always 1 for the input paper)
};
#pragma pack(pop)
static_assert(sizeof(PAPERINFO) == 32, "PAPERINFO");

// Job-wide settings. Zeroed by jobInfo_jobInfo_init at job enable; the
// settings part is filled by jobInfo_jobInfo_initAtJobStart, at job enable
// and again at the first page. The fields marked "not read here" belong to
// the escapes, the document start and the page state machine: the reads
// leave them as they are.
struct JOBINFO {
    DWORD pdlVersion;       // 0x2000000 to 0x2010000
    WORD osMajorVersion;    // of the running system
    WORD osMinorVersion;
    DWORD colorMode;        // 0 automatic, 1 black and white, 2 colour
    DWORD autoColorPerPage; // DDM 1289: colour judged page by page
    DWORD fewColorCounting; // 1: few-colour pages are counted (DDM 1295, DDM 5153, automatic colour)
    DWORD fewColorLimit;    // low byte of DDM 5126 while counting, else 0
    DWORD fewColorMode;     // 0 or 1: bits 8-11 of DDM 5126
    SHORT sidesPerSheet;    // 1 or 2
    WORD nupCount;          // logical pages per sheet side: 1, 2, 4, 8, 16, 32
    DWORD skipBlankPages;   // DDM 1334
    DWORD poster;           // 1: a poster job
    SHORT posterColumns;    // 2 to 4 sheets across; 0 without poster
    SHORT posterRows;       // 2 to 4 sheets down; 0 without poster
    DWORD posterCropMarks;  // DDM 1285, poster only
    DWORD booklet;          // 1: a booklet job
    DWORD bookletKind;      // 0 one booklet, 1 sub-booklets of 15 sheets, 2 of subBookletSheets; booklet only
    SHORT subBookletSheets; // sheets per sub-booklet: 15 for kind 1, DDM 323 for kind 2, else 0
    DWORD bookletPageOrder; // set when a booklet starts; not read here
    DWORD singleSidedCover; // 1: the cover tray cannot print both sides (decided at the first page)
    DWORD headerAtJobEnd;   // 1: the job header goes out at the job end (booklet kind 1 on a device that takes it)
    DWORD stampPerSheet;    // 1: the stamp goes on each sheet
    DWORD stampPerPage;     // 1: the stamp goes on each page
    DWORD stampFirstPageOnly; // DDM 1286 with a stamp
    DWORD stampTransparent; // DDM 1287 with a stamp
    DWORD outputPaperAsInput; // 1: the output paper follows the input paper (DDM 262 = 267; never with N-up or booklet)
    DWORD trayFollowsPaper; // 1: a paper change may change the tray (never with N-up or booklet)
    LONG thinLineMode;      // 0 or 1 (DDM 1293)
    LONG subPathMode;       // 0 or 1 (DDM 1294)
    DWORD formRegistration; // 1: the job registers a form (DDM 339 = 1)
    DWORD formOverlay;      // 1: the job prints over a registered form (DDM 339 above 1)
    DWORD coverMode;        // 0 none, 1 first sheet from the cover tray, 2 a blank cover sheet from the cover tray
    DWORD headerFooter;     // 1: a header/footer part is on
    SHORT headerFooterPos[6]; // positions of user name, account, document name, page number, date, time; -1 off
    DWORD imageRotation;    // 1: images may be turned
    WORD stapleEdge;        // DDM 326 edge code, for the job-information comment
    WORD punchEdge;         // DDM 344 edge code, for the job-information comment
    DWORD edgeToEdge;       // DDM 383
    DWORD fullScale;        // DDM 387: application margins shape the page
    SHORT copies;           // DDM 12
    DWORD storeAll;         // 1: the whole job is stored before output (the page state machine may also set it)
    DWORD driverCollation;  // 1: the driver makes the collated copies
    DWORD reverseOrder;     // 1: pages go out last first
    SHORT coverTray;        // DDM 333 input tray id
    SHORT firstTray;        // input tray of the job's first page (decided at the first page)
    DWORD informOrientation; // 1: the orientation is told to the device (DDM 5149 = 1, not form registration)
    WORD escapeStatus;      // escape status word; not read here
    DWORD noFormFile;       // nonzero: form registration writes no form file (escape); not read here
    DWORD pjlDialect;       // 1: the device speaks the PJL dialect (printer-information item 26 bit 0x40000)
    DWORD collate;          // DDM 18 = 1
    DWORD tonerSave;        // DDM 1320 = 1
    DWORD jobTypeCode;      // DDM 334: 1 secure, 2 sample, 3 mailbox, 4 fax (5), 0 any other
    DWORD slipSheetCode;    // 0 no slip sheets, 1 blank slip sheets, 2 printed slip sheets
    WCHAR documentName[261]; // NUL-terminated; not read here
    WCHAR outputFileName[260]; // NUL-terminated, empty for the spooler; not read here
    HANDLE printer;         // the printer handle the job's output goes to; not owned; not read here
    DWORD outputMode;       // 0
    DWORD backCover;        // DDM 405
    DWORD blankSheetInsertion; // DDM 406
    SHORT backCoverTray;    // DDM 408 with a back cover, else 0
    SHORT insertionTray;    // DDM 409 with blank-sheet insertion, else 0
    WORD insertionSheets[20]; // DDM 1834-1853 with blank-sheet insertion: sheet numbers, 0 unused
};

// Page geometry. Zeroed by jobInfo_layoutInfo_init at job enable; at the
// first page the papers and the current tray are filled by _getInputPaper,
// _getOutputPaper and _getInputTray, the settings part by
// jobInfo_layoutInfo_initAtJobStart; the application margins come by escape.
struct LAYOUTINFO {
    PAPERINFO inputPaper;   // the page the application draws
    DWORD landscape;        // 1: landscape page
    PAPERINFO outputPaper;  // the paper the device feeds
    DWORD rotate180Kind;    // 0 never, 1 landscape pages, 2 portrait pages, 3 always turned
    DWORD duplex;           // 0 simplex, 1 short-edge binding, 2 long-edge binding
    DWORD bindingEdge;      // 0 none, 1 to 4 the sheet edge bound
    SHORT bindingFront;     // binding width on the front side, tenths of a millimetre
    SHORT bindingBack;      // binding width on the back side, tenths of a millimetre
    DWORD zoomOn;           // 1: the page is zoomed
    WORD zoom;              // per cent, 25 to 400 (100 without zoom)
    DWORD bindingShrinks;   // 1: the binding width narrows the page instead of moving it
    WORD currentTray;       // input tray of the current page
    DWORD nupOrder;         // 0 to 6
    WORD nupCount;          // 1, 2, 4, 8, 16, 32
    DWORD halfSheetCells;   // 1: each cell is half the sheet's shape (N-up 2, 8, 32)
    WORD nupColumns;        // cells across
    WORD nupRows;           // cells down
    DWORD nupLandscape;     // 1: the cells are laid out for a landscape sheet
    DWORD cellsTurned;      // 1: pages are turned into their cells
    SHORT resolutionX;      // dots per inch
    SHORT resolutionY;      // dots per inch
    DWORD bookletGutter;    // 1: a gutter is kept between the two halves of a sheet side
    DWORD bookletGutterNarrows; // 1: the gutter narrows the half-page area instead of moving it
    SHORT bookletGutterWidth; // tenths of a millimetre
    DWORD bookletBinding;   // 1 or 2 (booklet only, else 0)
    SHORT posterColumns;    // 1 without poster
    SHORT posterRows;       // 1 without poster
    DWORD alignment;        // 0 to 4 (4 centres); 0 with poster
    WORD appMargins[5];     // left, right, top, bottom (tenths of a millimetre) and paper id of the application margins
    DWORD adjustKind;       // print-position adjustment: 0 none, 1 or 2
    SHORT adjustX;          // tenths of a millimetre, with adjustment kind 1
    SHORT adjustY;
};

// PDL versions a job can be written in.
constexpr DWORD JOBINFO_PDL_FIRST = 0x2000000;
constexpr DWORD JOBINFO_PDL_LAST = 0x2010000;

// Device function versions tested with Qf_IsSupportFunction.
constexpr DWORD QF_BLANK_PAGE_UNCHARGED = 0x1020000; // blank pages go out as uncharged pages
constexpr DWORD QF_FORM_DECLARATION = 16845058;      // form declaration in form-overlay jobs

// Bits of the device's capability flags (printer-information item 26) read here.
constexpr DWORD CAPS_TRAY_BY_DEFAULT_SOURCE = 0x10;   // the application's default source picks the tray
constexpr DWORD CAPS_COLLATION = 0x10000 | 0x20000;   // both: the driver may collate copies
constexpr DWORD CAPS_PJL_DIALECT = 0x40000;
constexpr DWORD CAPS_BOOKLET_SURFACES = 0x4000000;    // the device takes the booklet surface count

// Zero the record; -1 for NULL.
int jobInfo_jobInfo_init(JOBINFO* jobInfo);
int jobInfo_layoutInfo_init(LAYOUTINFO* layoutInfo);

// Fills jobInfo's settings part from the DEVMODE and the printer data, with
// the device's capability flags (printer-information item 26). -1 for a PDL
// version outside JOBINFO_PDL_FIRST-LAST, a missing argument, an item that
// cannot be read or a value the job cannot be printed with.
int jobInfo_jobInfo_initAtJobStart(JOBINFO* jobInfo, DWORD pdlVersion, TRVDEVMODE* dm, PrinterData* pd,
                                   DWORD capabilities);
// Fills layoutInfo's settings part from the DEVMODE (poster and booklet as
// jobInfo says); the papers, the current tray and the application margins are
// left as they are. -1 as above.
int jobInfo_layoutInfo_initAtJobStart(LAYOUTINFO* layoutInfo, const JOBINFO* jobInfo, TRVDEVMODE* dm);

// Sets pageCtrl's page colour mode: 0, 1, 2 or 3; -1 for another value or NULL.
int jobInfo_pageColorMode_init(PDEV* pdev, DWORD mode);

// From layoutInfo's N-up count: the cells across and down, the half-sheet
// flag; from that flag and the N-up orientation, the cells-turned flag. -1 for
// NULL.
int SetNupDividedNumber(LAYOUTINFO* layoutInfo);
int SetNupNumberGrp(LAYOUTINFO* layoutInfo);
int SetNupOutPaperDirection(LAYOUTINFO* layoutInfo);

// The job's PDL version: the device's version (DDM 8205) limited to
// JOBINFO_PDL_FIRST-LAST; JOBINFO_PDL_FIRST when an argument is missing or
// the item cannot be read.
DWORD _getPDLVersion(PDEV* pdev, TRVDEVMODE* dm, PrinterData* pd);
// The version for application-link jobs: `version` when it is a PDL version
// and DDM 1332 is on, else JOBINFO_PDL_FIRST.
DWORD jobInfo_getPDLVersion_forTessel(DWORD version, TRVDEVMODE* dm, PrinterData* pd);
// 1 when the device's function version (DDM 8205, as stored) is at least
// `required`, else 0 (also for NULL).
int Qf_IsSupportFunction(PDEV* pdev, DWORD required);
// *has = 1 when the device's capability flags hold every bit of `bit` (not
// 0), else 0; a model without the flags has none. -1 for NULL arguments.
int _getPrinterCapability(PDEV* pdev, DWORD bit, DWORD* has);
// The device's capability flags (printer-information item 26); 0 for a model
// without them.
DWORD jobInfo_getCapabilityFlags(PDEV* pdev);

// The input paper from the PDEV's current form and the job's margins; the
// page orientation (0 portrait, 1 landscape) and whether the device
// description has no portrait command for the paper (0 without its record).
// -1 for NULL arguments, an orientation other than 1 and 2, or a form whose
// sizes do not make a paper (negative, beyond 16 bits, imageable area larger
// than the paper).
int _getInputPaper(PDEV* pdev, TRVDEVMODE* dm, PAPERINFO* paper, DWORD* landscape, DWORD* noCommand);
// The output paper from the PDEV's output form; -1 as above.
int _getOutputPaper(PDEV* pdev, TRVDEVMODE* dm, PAPERINFO* paper);
// The input tray of the page about to start (cover tray, first tray); may
// switch jobInfo's cover mode off, and at the job's first page (no physical
// page ended) keeps the job's first tray and decides whether the cover is
// single-sided. -1 for NULL arguments (nothing written) or an item that
// cannot be read (the tray is written all the same).
int _getInputTray(PDEV* pdev, TRVDEVMODE* dm, WORD* tray);

// The first-page read: PDL version and jobInfo, resolution, papers, tray,
// layoutInfo's settings and pageCtrl's paper rotation, all run; -1 when any
// failed.
int _setJobCtrl_atJobStart(PDEV* pdev, TRVDEVMODE* dm, PrinterData* pd);
