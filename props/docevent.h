// The document events of the user-interface library: DrvDocumentEvent,
// which the graphics engine calls in the application's process for every
// device context of the driver's printers, its dispatch, and the work done
// when a context is created, reset and deleted: the application's DEVMODE is
// merged into a complete DEVMODE of the printer, and for a job that prints
// with application margins the margins of its paper are appended to the
// DEVMODE handed back to the engine. The start of a document, its pages and
// the hand-over to the renderer are docevent_startdoc; the per-printer
// record and its list are docevent_record.
//
// Results: 1 success, -1 failure (the engine then fails the context or
// cancels the job), 0 for an event the library does not handle.
#pragma once

#include "cddd_handle.h"
#include "trv_records.h"
#include "win32.h"

// The library's exports: the only visible names.
#define MRL_PROPS_EXPORT extern "C" __attribute__((visibility("default")))

MRL_PROPS_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                             PVOID pvOut);

// CREATEDCPRE: `input` is the engine's DOCEVENT_CREATEDCPRE (its DEVMODE may
// be NULL); a replacement DEVMODE is handed back through `output` (a
// DEVMODEW*). Merges, then creates the printer's record.
int _DocEventCreateDCPre(HANDLE hPrinter, const DOCEVENT_CREATEDCPRE* input, DEVMODEW** output);
// CREATEDCPOST: `input` is the address where the PRE event stored its
// replacement DEVMODE, freed here. 1.
int _DocEventCreateDCPost(HANDLE hPrinter, DEVMODEW** input);
// RESETDCPRE: `input` is the address of the new DEVMODE pointer.
int _DocEventResetDCPre(HANDLE hPrinter, DEVMODEW* const* input, DEVMODEW** output);
// RESETDCPOST: frees the replacement as at CREATEDCPOST, then sends the
// settings batch of the document start again (nothing before a STARTDOC).
int _DocEventResetDCPost(HANDLE hPrinter, HDC hdc, DEVMODEW** input);
// DELETEDC: the printer's record goes. 1.
int _DocEventDeleteDC(HANDLE hPrinter);

// The common part of CREATEDCPRE and RESETDCPRE: the merged DEVMODE, and the
// block handed back through `output` (nothing on failure). 1 or -1.
int _commonCreateAndResetDCPre(HANDLE hPrinter, const DEVMODEW* appDevmode, DEVMODEW** output);
// Frees the replacement DEVMODE that *input points to (when not NULL). 1.
int _commonCreateAndResetDCPost(HANDLE hPrinter, DEVMODEW** input);
int _delAppMarginInfo(DEVMODEW** input);
// The printer's default DEVMODE in `buffer` (a whole TRVDEVMODE), with the
// application's merged in when there is one (checked values only). 1 or -1.
int _modifyDevmode(HANDLE hPrinter, CdddHandle* cddd, const DEVMODEW* appDevmode, TRVDEVMODE* buffer);
// The block handed back to the engine through `output`: a copy of the
// merged DEVMODE's 1,572 bytes, or with application margins on, 1,582 bytes
// with dmDriverExtra 10 larger and the AppMarginInfo of its paper behind the
// DEVMODE. Nothing is handed back when a setting it needs cannot be read or
// the paper maps to no paper of the description. 1.
int _addAppMarginInfo(HANDLE hPrinter, TRVDEVMODE* devmode, DEVMODEW** output);
