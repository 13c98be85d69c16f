// The job's output layer over the PDEV: it binds the job data store to the
// PDEV, guards the job's raw writes, and gives the page state machine the
// page-level events (session start and end, start of page, show page, end
// of page, page transform) and the automatic-colour queries of the current
// page.
//
// Every page-level event goes through a redirect: a redirect writes the
// event's operators to the output, which is the page store while a page is
// being stored; when the page-storing word has the storing bit and the
// event's recording bit, the event is recorded as a command block of the
// stored page instead, to be replaced when the page is replayed. The
// send sheet's bodies are in joboutput_fax.cpp; this layer writes none of
// the job-information comment's page entries.
//
// Results: 0 ok, -1 failure (and for a NULL PDEV); the queries answer as
// said. Where a call runs several steps, every step runs and any failure
// makes the result -1.
#pragma once

#include "jobstate.h"
#include "win32.h"

struct PDEV;
struct PAPERINFO;
struct fewColorInfo;
struct trvxform;

// Store lifetime. enable clears the page-storing word, frees a store an
// earlier job left on the PDEV and creates a new one with the resource
// library's module; disable clears the word, frees the store and clears the
// PDEV's field.
int jobOutput_enable(PDEV* pdev);
int jobOutput_disable(PDEV* pdev);
// At the start of the document: clears the page-storing word and the page's
// few-colour record, and opens the store on the printer handle (the names
// and job id are not used). -1 without a store or a handle.
int jobOutput_open(PDEV* pdev, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
// Closes the store when it holds a printer handle: flushed when the job
// succeeded, dropped otherwise. 0 when no handle is held.
int jobOutput_close(PDEV* pdev, BOOL success);
// A second spooler document on the same printer (one per fax destination).
int jobOutput_openPrinter(PDEV* pdev, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
// Ends the store's current document: the PDEV's own handle (the engine's) is
// only released, never ended or closed; a second document's handle is ended
// and closed.
int jobOutput_closePrinter(PDEV* pdev, BOOL success);
// Raw bytes into the job's output, only once the job header went out
// (job flag JOBFLAG_HEADER_SENT); 0 when every byte was taken.
int jobOutput_spool_write(PDEV* pdev, DWORD count, const void* bytes);

// Redirects; each needs the job header out, else -1.
// Start of page: unless the job registers a form (which writes no
// BeginPage), the colour comment and BeginPage of _spoolout_startpage.
// Recorded: command block 0 with the arguments, the page geometry, the
// page's tray and kind (none in a form-registration job), then PushGS.
// colour: low nibble 1 monochrome, 2 colour, 3 fixed by the job; the high
// nibble a few-colour count. mediaSource: a PCL XL MediaSource value, or a
// negative 16-bit value for none. mediaSize: a PCL XL MediaSize value; 81
// (the letter Q) selects the custom size customSize[0] x customSize[1] in
// millimetres.
int jobOutput_redirect_startpage(PDEV* pdev, BYTE colour, WORD mediaSource, WORD mediaSize,
                                 const FLOAT customSize[2]);
// EndPage without copies. Recorded: PopGS, then command block 1.
int jobOutput_redirect_showpage(PDEV* pdev);
// Writes nothing. Recorded: command block 2.
int jobOutput_redirect_endpage(PDEV* pdev);
// The page transform, sent unless the printer object holds the same one.
// Ignored (0, nothing written) unless the job is open, its header out and a
// physical page open. Recorded: command block 3 with the matrix, which the
// printer object then holds without any output.
int jobOutput_redirect_setcoordinate(PDEV* pdev, const trvxform* xform);

// Session start: BeginSession in the job's resolution (DDM 20 and 21, dots
// per inch), Measure inch, ErrorReport 3 when DDM 1336 is on (else 0), then
// OpenDataSource (default source, binary low byte first).
int jobOutput_spoolout_startjob(PDEV* pdev);
// Session end: CloseDataSource and EndSession, nothing in a job that
// registers a form.
int jobOutput_spoolout_endjob(PDEV* pdev);
// The page transform through the printer object, outside any page check.
int jobOutput_spoolout_setcoordinate(PDEV* pdev, const trvxform* xform);

// After every drawing call: -1 unless the job is open, its header out and a
// physical and a logical page open. A page stored only to learn its colour
// (stored, not kept, colour decided, no few-colour counting) is sent now
// from the page store (jobOutput_flushCurrentPage_forColors); -1 when that
// fails. Otherwise 0.
int jobOutput_informEndDDI(PDEV* pdev);
// Stops storing the store's first page, replays it with a new BeginPage and
// ends the store: the rest of the page goes straight to the output. -1 when
// a page of the store was already completed.
int jobOutput_flushCurrentPage_forColors(PDEV* pdev);

// Page storing. The page-storing word goes 0 -> init -> 0x8000 -> start ->
// 0x8001 | reasons -> stop -> 0x8000 ... -> dispose -> 0.
// init: after the job header and with the word 0; pageInfo items (116
// bytes) with the given growth step.
int jobOutput_pageStoring_init(PDEV* pdev, WORD firstPage, WORD growth);
// start: with the word 0x8000 and reasons a non-empty subset of 0x3E. A
// colour mode above 2 makes the result -1 but storing starts. The page's
// few-colour record is reset with the three few-colour arguments.
int jobOutput_pageStoring_start(PDEV* pdev, WORD page, DWORD colorMode, DWORD reasons, LONG fewColorEnable,
                                WORD fewColorLimit, LONG fewColorMode);
// stop: while a page is stored (else 0): keeps its colour mode and
// few-colour record, finishes it in the store and counts it.
int jobOutput_pageStoring_stop(PDEV* pdev, WORD page);
// dispose: -1 while a page is stored; the store's file is deleted.
int jobOutput_pageStoring_dispose(PDEV* pdev);
// The input paper and orientation flag kept with a stored page.
int jobOutput_pageStoring_setPaperInfo(PDEV* pdev, const PAPERINFO* paper, DWORD landscape, WORD page);
int jobOutput_pageStoring_getPaperInfo(PDEV* pdev, PAPERINFO* paper, DWORD* landscape, WORD page);
int _pageStoring_getColorInfo(PDEV* pdev, DWORD* mode, fewColorInfo* fewColor, WORD page);

// Replace flags of a replay: which command blocks become operators.
enum : DWORD {
    CMDBLOCK_REPLACE_STARTPAGE = 0x1,     // colour comment and BeginPage
    CMDBLOCK_REPLACE_SHOWPAGE = 0x2,      // EndPage
    CMDBLOCK_REPLACE_ENDPAGE = 0x4,       // nothing is written
    CMDBLOCK_REPLACE_SETCOORDINATE = 0x8, // the stored transform times the replay's matrix
};
// Replays a stored page into the output: its raw bytes, and its command
// blocks dropped or replaced by `flags`. The colour byte comes from the page
// and otherPage (a second page on the same side; negative for none), 3 when
// `forced`; mediaSource 0xFFFF keeps the stored tray. 0 without output when
// no page store is in use; -1 when page and otherPage are the same, the
// page is not completely stored, or its stored data is damaged (a header
// that cannot be read, a block whose size or offset does not fit the page,
// an unknown id, a length not matching its id).
int jobOutput_output_aStoredPage_withOtherPageColor(PDEV* pdev, LONG page, DWORD flags, const trvxform* matrix,
                                                    LONG otherPage, LONG forced, WORD mediaSource);
// The colour byte of a replay (see above) and the page colour mode and
// few-colour count of pageCtrl.
int _get_margedColorModeArg(PDEV* pdev, BYTE* out, LONG page, LONG otherPage, LONG forced);
int _output_aStoredPage(PDEV* pdev, WORD page, DWORD flags, BYTE colour, const trvxform* matrix,
                        WORD mediaSource);
// out = A then B for row vectors, worked in extended precision.
int _concat_trvXform(trvxform* out, const trvxform* A, const trvxform* B);

// The output of a form-registration job switched to its form file and
// back. No form file is written: the switch answers 0 and the page goes to
// the printer.
int jobOutput_changeSpool_forFormRegister(PDEV* pdev);
int jobOutput_stopSpool_forFormRegister(PDEV* pdev);

// ---------------------------------------------------------------- send sheet (joboutput_fax.cpp)
// The bodies of a PC-fax send sheet, written raw into the open page.
// The user's fax form overlay: -1 without a form name, 0 without writing
// when the overlay cannot be made.
int jobOutput_SendsheetUserForm(PDEV* pdev);
// The model's default fax form, copied unchanged: -1 without the file or
// when a read or write failed.
int jobOutput_SendsheetDefault(PDEV* pdev);
// The sheet's text stream for the recipient record (FAX_ADDRESS_INFO_BYTES).
int jobOutput_SendsheetString(PDEV* pdev, const BYTE* recipient);
