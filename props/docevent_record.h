// The record of the document events of one printer handle (`DocEventData`),
// which carries a job's state from event to event, and the process-wide list
// of these records under one critical section. While a record lives the
// library holds one extra load of itself, so that it stays mapped until the
// last device context of its printers is deleted.
//
// The critical section exists exactly while the list is not empty. A lock of
// the library's own, which lives as long as the process, makes the test for
// an empty list and the creation or deletion of the critical section one step.
// A record found is used after the lock is left: the events of one printer
// handle come in order, and DELETEDC is the last of them.
#pragma once

#include "docevent_escape.h"
#include "docevent_seam.h"
#include "trv_records.h"
#include "win32.h"

// One printer handle's record, zero-filled global memory.
struct DocEventData {
    HANDLE printer;        // the key of the record
    HMODULE pin;           // the extra load of the library; released with the record
    DWORD startDocFlag;    // 1 from STARTDOC on; 0 after a reset
    DWORD isFax;           // the renderer's GetIsFax answer at STARTDOC
    DWORD emfSpoolState;   // the renderer's Query_EMFSpool answer at STARTDOCPOST
    DWORD disableFormFile; // 1 after the EMF spool check of a form-registration job
    TRVDEVMODE devmode;    // the job's DEVMODE, read from and written back to the renderer
    PrinterData printerData;                   // read at STARTDOC
    WCHAR documentName[DOCEVENT_DOCNAME_CHARS]; // at most 260 characters, always terminated
    WCHAR userName[DOCEVENT_USERNAME_CHARS];    // the printing user
    HeaderFooterData headerFooter;             // built at STARTDOC
    BYTE* jclHeader;       // the job-control header buffer in its wire form (global memory, freed by the record)
    BYTE* jobIds;          // the document monitor's job ids: u16 count, then 64-byte texts (global, freed by the record)
    DWORD faxAddressSize;  // bytes of faxAddress
    BYTE* faxAddress;      // the recipients stored with the non-device data (global memory, freed by the record)
    BYTE escapeState[DOCEVENT_PESCAPE_STATUS_SIZE]; // read at STARTDOC, given back at STARTDOCPOST
    DocEventData* next;    // the next record of the list
};

// A new record for the printer at the head of the list, initialised and with
// the library pinned; NULL when no memory.
DocEventData* _CreateDocEventData(HANDLE hPrinter);
// The first record of the printer (the newest); NULL when it has none.
DocEventData* _GetDocEventData(HANDLE hPrinter);
// Unlinks and frees the printer's first record with what it owns, releases
// its pin; nothing for a printer without a record. Always 1.
int _DeleteDocEventData(HANDLE hPrinter);
// Clears the flags, the names, the header/footer block's first word, the
// owned pointers and sizes and the escape state (frees nothing).
void _InitialDocEventData(DocEventData* record);
// Frees the job-control header, the job-id list and the fax address blob and
// clears their pointers.
void _ReleaseDocEventData(DocEventData* record);
// Release, then initial. 1; 0 for NULL.
int _ResetDocEventData(DocEventData* record);

// The library's own file loaded once more; NULL when its path cannot be had
// (more than 260 characters) or the load fails.
HMODULE _LoadLibraryForStay(HANDLE hPrinter);
void _FreeLibraryForStay(HMODULE module);
