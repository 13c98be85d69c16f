// The job and page state machine: the job opened at the document start,
// its header sent before the first page that draws, logical pages placed on
// physical pages, duplex sheets counted, blank sheets inserted, the job
// ended or aborted. All page state lives in the PDEV's pageCtrl.
//
// Results: 0 ok, -1 (or another nonzero value) failure. Any failure inside
// a page start, page end, document information or job start aborts the
// job: its output is discarded and every later step is refused, while the
// engine still sees the document end normally.
#pragma once

#include "jobstate.h"
#include "win32.h"

struct PDEV;
struct trvxform;

// Job enable at the document start: jobInfo read from the job DEVMODE,
// layoutInfo and pageCtrl zeroed, the job data store created; -1 for a
// value the job cannot be printed with.
int jobCtrl_Enable(PDEV* pdev, HANDLE printer);
// Job start: the job's objects created and its output opened. 0 even when
// that fails: the job is then aborted.
int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR outputFile);
int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId);
// At every drawing call: starts the page when none is open. -1 when the job
// is aborted or not open; 0 without doing anything while a stamp is drawn.
int jobCtrl_informStartDDI(PDEV* pdev);
// Header when due, physical and logical page start.
int jobCtrl_StartPage(PDEV* pdev);
// The job header and the first-page read of the job's settings.
int jobCtrl_SetDocInfo(PDEV* pdev);
// Ends the logical page (at DrvSendPage).
int jobCtrl_EndPage(PDEV* pdev);
// Ends the open pages, writes the job footer and closes the output.
int jobCtrl_EndDoc(PDEV* pdev);
// Aborts: the output discarded, the job's objects freed.
int jobCtrl_AbortDoc(PDEV* pdev);
// Frees the job data store and the job's objects.
int jobCtrl_Disable(PDEV* pdev);
// Takes over the job after DrvResetPDEV carried it (the paper is read again
// at the next page start); -1 when either job is aborted or the new PDEV has
// a logical page open.
int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev);
// 1 once the job is open and its header out (job flags 1 and 2), else 0.
int jobCtrl_isJobOpened(PDEV* pdev);
// Resets the printer object's cached state (with jobLevel, as a job start).
int jobCtrl_initCGS(PDEV* pdev, BOOL jobLevel);
// Stamp and header/footer drawing by the user-interface library.
int jobCtrl_setStampDrawMode(PDEV* pdev, BOOL stampOn, BOOL headerOn);
// The fax recipients of the job (a fax address blob) received by escape:
// on a fax device the fax settings of the job are read and a checked copy
// of the blob (global memory, freed with the job's resources) becomes the
// PDEV's recipients and destination count. 0 done, and 0 with nothing done
// on a device that is not a fax device; -1 without a PDEV, size or blob,
// for a blob that is not a whole fax address blob of `size` bytes, or when
// memory runs out (the job then has no recipients).
int jobCtrl_setFaxInfo(PDEV* pdev, DWORD size, const BYTE* blob);

// ---------------------------------------------------------------- shared by the job's two files
// A blank page from `tray`.
int _output_WhitePage(PDEV* pdev, WORD tray);
// Whether a blank page is needed: type 2 for the back of a cover sheet,
// types 0 and 1 for a sheet left with one printed side (1 also when the
// driver collates copies).
int _isNeed_InsertWhitePage(PDEV* pdev, int type);
// The job header for `destination`, stopping at the first error; the job
// footer.
int _sendJobHeader(PDEV* pdev, int destination);
int _sendJobFooter(PDEV* pdev);
// A blank cover sheet from the cover tray (its back too when that tray
// prints both sides); a blank back cover from the back-cover tray, with
// `withBack` its back too when the job is duplex and that tray prints both
// sides.
int _output_BlankCover(PDEV* pdev);
int _output_BackCover(PDEV* pdev, BOOL withBack);

// ---------------------------------------------------------------- stored page modes (jobctrl_store.cpp)
// Pages that cannot go out as they are drawn are stored in the page store
// and replayed later: a poster page as its tiles, a booklet in sheet order,
// an automatic-colour page once its colour is known, a whole job for
// reverse order and driver-made copies, a form-registration page as the
// form. Page numbers are pageCtrl's physical page count. Results 0 or -1.

// Poster: the page is stored at its physical start and replayed as tiles at
// its end (with store-all, at the job end). -1 for a booklet, N-up, or a
// page already being stored.
int _poster_start(PDEV* pdev);
int _poster_endPage(PDEV* pdev);
// The tiles of stored page `page`, last first in reverse order.
int _outputStoredPage_forPosterWithPage(PDEV* pdev, WORD page);
int _outputStoredPage_forPosterOnePartPage(PDEV* pdev, WORD page, const trvxform* matrix);
// The crop marks of a poster sheet, in the output paper's coordinates.
int _drawPosterTonbo(PDEV* pdev);

// Booklet: a store per booklet (per sub-booklet of kind 2 without
// store-all), each page stored in turn, the booklet replayed in sheet order
// when it is complete or at the job end.
int _booklet_startBook(PDEV* pdev);
// -1 unless the page follows the last stored one.
int _booklet_startPage(PDEV* pdev);
int _booklet_endPage(PDEV* pdev);
int _booklet_finishBook(PDEV* pdev);
// Every stored page as booklets: the sub-booklets of the job, each a range
// of pages; -1 when a range cannot be made or any range fails.
int _outputStoredPage_forBooklet(PDEV* pdev);
// The sheet sides of the booklet of pages first to last.
int _outputStoredPage_forBookletWithPage(PDEV* pdev, WORD first, WORD last);
struct BOOKLETHALFPARAM;
struct JOBINFO;
struct LAYOUTINFO;
// What one half of a booklet side is laid out from: `layout` holds the
// page's own paper; side 0 or 1 is the half the page goes on; the page
// number picks the mirrored position for odd pages.
int _set_bookletParams(BOOKLETHALFPARAM* out, const JOBINFO* jobInfo, const LAYOUTINFO* layout, DWORD side,
                       DWORD rightBinding, WORD page);

// Automatic colour: the page is stored until its colour is known.
int _autoColor_start(PDEV* pdev);
int _autoColor_endPage(PDEV* pdev);

// Store-all: every page of the job is stored and replayed at the job end,
// once per driver-made copy, in reverse order when asked, with the covers.
int _storeAllPage_start(PDEV* pdev);
int _storeAllPage_startPage(PDEV* pdev);
int _storeAllPage_endPage(PDEV* pdev);
int _storeAllPage_finish(PDEV* pdev);
int _outputStoredPage_allPage(PDEV* pdev);

// Form registration: the stored page becomes the form.
int _formRegister_finish(PDEV* pdev);
int _outputStoredPage_forFormRegister(PDEV* pdev);

// Closes the page store when one is open.
int _pageStoring_dispose(PDEV* pdev);

// ---------------------------------------------------------------- PC-fax (jobctrl_fax.cpp)
// The send-sheet page for the recipient record (FAX_ADDRESS_INFO_BYTES):
// one page on the sheet paper with the user's form or the default form and
// the sheet's text, on the first page's paper in a job sent once per
// destination, on the sheet paper when only the sheet is sent, else on the
// job's output paper. Neither counted nor stored; -1 on any failure (the
// caller aborts or discards the job).
int _faxctrl_SendSheetPage(PDEV* pdev, const BYTE* recipient);
// At the job end of a job sent once per destination, its pages stored: per
// destination its own spooler job (the first the engine's) with the job
// header of that destination, its send sheet, every stored page and the
// footer. Once a step failed, that job and every later one are closed
// unsent; -1 then.
int _faxctrl_RepeatSendJob(PDEV* pdev);
