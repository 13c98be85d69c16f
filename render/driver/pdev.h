// The rendering library's device record (PDEV): one per device context,
// allocated zeroed from a private heap that the PDEV owns, so that destroying
// the heap frees the record and everything else allocated from it. Every
// layer of the renderer reads it; each sub-record is declared with the
// module that fills it.
#pragma once

#include "colorjudge.h"
#include "devfont.h"
#include "graph_clip.h"
#include "jobinfo.h"
#include "pdevform.h"
#include "pesc_ctl.h"
#include "trv_records.h"
#include "win32.h"
#include "xl_gs.h"
#include "xlfont.h"

struct jobData;
struct DFILE;
struct Printer;
struct FontSubTable;
struct ColorConvParam;
struct Imagelink;
struct IMGROTHANDLE;

// "MRLD" as one 32-bit value, M in the most significant byte: the first and
// the last field of every PDEV.
constexpr DWORD PDEV_SIGNATURE = 0x4D524C44;

// Bits of the DDI state word.
enum : DWORD {
    DDI_IN_DOCUMENT = 0x4,      // between DrvStartDoc and DrvEndDoc
    DDI_JOB_FAILED = 0x8,       // the job could not be opened: pages and drawing refuse
    DDI_FIRST_PAGE = 0x4000,    // a page started before the job header was out; DrvEndDoc ends the job
    DDI_PAGE_STARTED = 0x8000,  // a page is started and not yet sent
    DDI_JOB_CARRIED = 0x100000, // DrvResetPDEV moved a running job here: the next DrvStartDoc only marks
};
// Further bits DrvStartDoc clears before it decides, and DrvEndDoc.
constexpr DWORD DDI_STARTDOC_CLEARS = 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0x80000 | 0x400000;
constexpr DWORD DDI_ENDDOC_CLEARS = 0x4 | 0x4000 | 0x10000 | 0x100000;

// Job flags of pageCtrl.
enum : DWORD {
    JOBFLAG_OPEN = 0x1,           // the job is open
    JOBFLAG_HEADER_SENT = 0x2,    // the job header (document information) is out
    JOBFLAG_PHYSICAL_PAGE = 0x4,  // a physical page is open
    JOBFLAG_LOGICAL_PAGE = 0x8,   // a logical page is open
    JOBFLAG_READ_PAPER = 0x40,    // the paper is read again at the next page start
    JOBFLAG_ABORTED = 0x8000,     // the job is aborted
};

// Bits of the page-storing word of pageCtrl (0 while no page store is in use).
// The reasons 0x2-0x20 are given when a page starts being stored and cleared
// when it stops.
enum : DWORD {
    PAGESTORE_IN_USE = 0x8000,        // a page store is in use
    PAGESTORE_STORING = 0x1,          // the current page is being stored
    PAGESTORE_KEEP = 0x2,             // kept for a later replay: no early flush for automatic colour
    PAGESTORE_REC_STARTPAGE = 0x4,    // the start of page is recorded (command block 0)
    PAGESTORE_REC_SHOWPAGE = 0x8,     // the show page is recorded (command block 1)
    PAGESTORE_REC_ENDPAGE = 0x10,     // the end of page is recorded (command block 2)
    PAGESTORE_REC_SETCOORDINATE = 0x20, // page transforms are recorded (command block 3)
};

// Page control, the fields the job and page state machine keeps.
struct PAGECTRL {
    DWORD jobFlags;        // JOBFLAG_*
    DWORD pageStoringWord; // PAGESTORE_* bits
    DWORD pageColorMode;   // 0 undecided, 1 black and white, 2 colour
    fewColorInfo fewColor; // the current page's few-colour record
    // Page counts of the job, 32 bits so that no job is long enough to wrap them.
    DWORD paperSheets;     // sheets whose sides are all done
    DWORD physicalPages;   // physical pages (sides) ended in the job
    DWORD logicalPages;    // logical pages ended
    WORD cellIndex;        // logical pages placed on the current side: the N-up cell of the next page
    WORD side;             // sides printed on the current sheet (0 front, 1 back)
    SHORT fewColorCount;   // few-colour count of the page being replayed
    WORD firstStored;      // page number of the first page in the page store
    WORD storedCount;      // pages in the page store
    DWORD stampDrawing;    // 1 while the user-interface library draws a stamp
    DWORD timeStampState;  // GetTickCount when the time-stamp clock was last started
    DWORD headerMode;      // 1 while the user-interface library draws header/footer
    DWORD imageRotation;   // 1: images of this page are turned
    DWORD noCommandPaper;  // 1: the input paper has no portrait command in the device description
    SHORT pageTray;        // input tray given to the last page start
    DWORD pageKind;        // 2 normal page; 0 or 1 blank page
    DWORD paperRotation;   // 1 to 4: 2 = 180, 3 = 90, 4 = 270 degrees; other values 0
    WORD printedSheet;     // sheet number for header/footer; 1 at job start
};

// PC-fax state of the device context.
struct FAXRECORD {
    DWORD faxDevice;        // 1 when the model is a fax device
    DWORD faxMode;          // 1: only the send sheet is sent, not the document's pages
    DWORD delayedSend;      // 1: the fax goes out later (DDM 1800 = 1)
    HGLOBAL recipients;     // the fax address blob of the job's recipients (a checked copy received by escape,
                            // freed with the job's resources); NULL none
    DWORD recipientsSize;   // its bytes
    WORD destinationCount;  // recipients of the job
    DWORD perDestination;   // 1: one job per destination
    DWORD sendSheet;        // 1: a send sheet leads the job (DDM 376 = 1)
    DWORD sendSheetKind;    // 2 the user's fax form, 1 the default sheet, 0 without a send sheet
    PAPERINFO firstPaper;   // output paper of the first page of a job sent once per destination
};

// Job record of the job-control header.
struct TOLMJOB {
    DWORD jobId;      // spooler job id
    DWORD docMonitor; // document-monitor handle; 0 none
    DWORD faxFile;    // TOLM_FAXFILE_*: the fax command file of a fax job
};
// States of the fax command file: looked for once at the first head, removed
// once at the job end.
enum : DWORD {
    TOLM_FAXFILE_UNCHECKED = 0,
    TOLM_FAXFILE_PRESENT = 1,
    TOLM_FAXFILE_MISSING = 2,
    TOLM_FAXFILE_DONE = 3, // removed, or nothing to remove
};

struct PDEV {
    DWORD signature;       // PDEV_SIGNATURE
    TRVDEVMODE jobDevmode; // the job's settings, read with the printer data through ddm_GetValue
    PrinterData* printerData; // 4,436 bytes on the private heap
    HANDLE heap;           // the private heap; destroying it frees the PDEV
    HANDLE printer;        // the printer handle of DrvEnablePDEV; not owned
    DWORD logicalResolution; // DDM 20 x DDM 11 / 100
    DWORD copyCount;       // DDM 12 at enable time; SETCOPYCOUNT changes it
    HDEV engineDevice;     // the engine's device handle
    HSURF surface;         // the device surface of DrvEnableSurface; NULL without one
    HPALETTE palette;      // the default palette of DEVINFO; deleted with the PDEV
    DWORD ddiState;        // DDI_* bits
    FORMREC currentForm;   // the page the application draws
    FORMREC outputForm;    // the paper the device prints on
    DFILE* mainDdd;        // the printer's device description, on the private heap; closed with the PDEV
    DFILE* companionDdd;   // its companion file
    DEVFONTBLOCK devFonts; // device fonts and the TrueType substitution table
    jobData* pJobData;     // the job data store; owned by the job pipeline
    JOBINFO jobInfo;
    LAYOUTINFO layoutInfo;
    PAGECTRL pageCtrl;
    void* headerFooter;    // CTLFC_HFPARTS (ctlfc_hf.h): the header/footer texts received by escape, global
                           // memory; freed with the job's resources
    FAXRECORD fax;
    DWORD startDocFlag;    // set by the start-of-document escape
    PRIVESCSTATE privateEscape;
    void* jobInfoList;     // the job-information comment list; owned by the job pipeline
    Printer* printerObject; // the PCL XL printer object of the job
    Imagelink* pendingImages;  // the job's pending-image list (imagelink.h), global memory; freed at the job end
    ColorConvParam* colorConv; // the job's colour conversion (colorconv.h), global memory; freed at the job end
    ColorJudgeInfo* colorJudge; // the job's latest colour judgement, global memory; freed at the job end
    void* imageModule;     // image module; not made yet (NULL)
    TOLMJOB tolmJob;
    IMGROTHANDLE* imageRotation; // the job's image-rotation handle (imgrot.h), global memory; made at the document
                                 // start while jobInfo allows image rotation, freed at the job end; NULL none
    HGLOBAL tolmHeader;    // job-control header buffer received by escape, checked, its two pointer places
                           // holding the offsets of its slots and table (global memory); freed with the
                           // job's resources
    TRVDEVMODE firstPageDevmode; // the job DEVMODE when the job's first page started
    CLIPCGS clipCgs;       // the clip the device holds
    XLCGS xlcgs;           // the PCL XL graphics-state cache
    XLFONTCACHE xlfont;    // fonts downloaded on the current page; global memory, carried by DrvResetPDEV
    DWORD signatureEnd;    // PDEV_SIGNATURE
};
