// The start of a document and its pages in the application's process: at
// STARTDOC the job's record is filled from the renderer (its DEVMODE, escape
// state and fax flag), the printer data, the document and user names and
// the job's non-device data, and the print-time prompts run; at
// STARTDOCPOST the EMF spooling is checked, the job-control header built
// when this library is to build it, and the settings batch sent to the
// renderer by private escapes; at STARTPAGE the application margins of the
// page's paper go to the renderer.
//
// Results: 1 success, -1 failure (the engine then cancels the job).
#pragma once

#include "win32.h"

// STARTDOC: `input` holds the address of the application's DOCINFOW (cbIn
// bytes; may be NULL); `faxRecipient` is the 64-byte recipient summary block.
int _DocEventStartDoc(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID input, BYTE* faxRecipient);
// STARTDOCPOST: `input` is the engine's (the address of the spooler's job
// id), handed on to the document-monitor step.
int _DocEventStartDocPost(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID input, BYTE* faxRecipient);
int _DocEventStartPage(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID input);

// The renderer's EMF spool state into the record; for a form-registration
// job spooled as EMF on a shared network printer, the warning (Cancel: -1)
// and the disable-form-file flag. -1 without a record or before STARTDOC.
int _GetEMFSpoolStatus(HANDLE hPrinter, HDC hdc);
// Sends the settings batch: SetStatus 0, SetLetterFlag, SetDocName,
// SetDevMode, SetPrinterData, SetHeaderFooter, SetPEscapeStatus, then
// DisableFormFile when the record's flag is set, SetFaxAddressInfo on a
// fax-capable device holding a fax address blob, SetJCLHeader when a header
// was built, and SetStatus 1. A failing escape makes the result -1 and the
// rest is still sent. -1 without a record; 1 without sending anything before
// STARTDOC.
int _PutEscapeInStartDocPost(HANDLE hPrinter, HDC hdc);
// Builds the job-control header buffer of the record when the job asks this
// library to (DDM 1333): one header, or on a fax-capable device one per
// destination when the destinations go as separate jobs (DDM 379 = 0). 1
// when built or when nothing is to be built (also when the description,
// its size or memory is missing: the renderer then builds its own); -1 when
// the writer failed for a header.
int _GetJCLHeader_StartDocPost(HANDLE hPrinter, HDC hdc);

// The printing user's name into buffer (*capacity characters with the NUL):
// GetUserNameW, or for "SYSTEM" or a failure the machine's Winlogon default
// user name. An empty name, or one of spaces only, becomes "UnknownUser".
// *capacity receives the name's length. 1 when a name was found; 0 when none
// was (the buffer then holds "UnknownUser", or is empty when the buffer
// cannot hold that).
int _GetUserName(LPWSTR buffer, DWORD* capacity);
// Copies `source` through the ANSI code page into `destination` so that its
// 8-bit form takes at most `byteLimit` bytes (the NUL not counted);
// destination holds byteLimit + 1 characters. The bytes of the 8-bit form;
// 0 with nothing copied for a limit above 1,023, and 0 with an empty
// destination when the text does not fit.
int _WStringCopy(LPCWSTR source, LPWSTR destination, int byteLimit);
