// The job's output layer over the PDEV: it binds the job data store to the
// PDEV, guards the job's raw writes, and gives the page state machine the
// page-level events (session start and end, start of page, show page, end
// of page, page transform) and the automatic-colour queries of the current
// page.
//
// Every page-level event goes through a redirect: a redirect writes the
// event's operators to the output, which is the page store while a page is
// being stored. Recording an event as a command block of a stored page is
// not done here: a redirect asked to record one (the page-storing word has
// the storing bit and the event's recording bit) refuses with -1, and
// nothing is written. Nor does this layer write fax send-sheet bodies or
// the job-information comment's page entries.
//
// Results: 0 ok, -1 failure (and for a NULL PDEV); the queries answer as
// said. Where a call runs several steps, every step runs and any failure
// makes the result -1.
#pragma once

#include "jobstate.h"
#include "win32.h"

struct PDEV;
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
// colour: low nibble 1 monochrome, 2 colour, 3 fixed by the job; the high
// nibble a few-colour count. mediaSource: a PCL XL MediaSource value, or a
// negative 16-bit value for none. mediaSize: a PCL XL MediaSize value; 81
// (the letter Q) selects the custom size customSize[0] x customSize[1] in
// millimetres.
int jobOutput_redirect_startpage(PDEV* pdev, BYTE colour, WORD mediaSource, WORD mediaSize,
                                 const FLOAT customSize[2]);
// EndPage without copies.
int jobOutput_redirect_showpage(PDEV* pdev);
// Writes nothing.
int jobOutput_redirect_endpage(PDEV* pdev);
// The page transform, sent unless the printer object holds the same one.
// Ignored (0, nothing written) unless the job is open, its header out and a
// physical page open.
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
// (stored, not kept, colour decided, no few-colour counting) would be sent
// now from the page store; that flush is not available here and answers -1.
// Otherwise 0.
int jobOutput_informEndDDI(PDEV* pdev);
