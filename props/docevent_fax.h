// The PC-fax set-up of a fax job, the last step of the document start: the
// user's phonebook key is pointed at the phonebook folder, the PC-fax
// library is loaded by name for one recipient prompt, and its answer (the
// fax command text) goes to the renderer as a temporary fax command file
// named in the job's DEVMODE. A fax command file the application names in
// the DEVMODE is used as it is, without a prompt. The recipient summaries
// for the document monitor are taken out of the answer here; the renderer
// reads the file into the job header and deletes it.
#pragma once

#include "win32.h"

// The PC-fax library's prompt, found by its name "StartDocFax": the
// resource library's instance (not used), the owner window, the command
// buffer of FAX_COMMAND_BUFFER_BYTES (on entry the UTF-16 name of the
// phonebook key; on return the fax command text) and options (0). Not 0
// when the user confirmed the recipients, 0 when the prompt was cancelled.
typedef int(WINAPI* PFN_StartDocFax)(HINSTANCE resources, HWND owner, BYTE* buffer, int options);

// The fax set-up of the printer's job on the device context: 1 the job goes
// on, -1 it is cancelled. `input` is the document start's input (not used),
// `faxRecipient` the process's nimb_FaxRecipient_Info block (or NULL: no
// summaries taken). 1 without a record for the printer, and for a job that
// is not a fax job (DDM 334 = 5) on a printer with the fax kit (DDM 4125);
// 1 also when the PC-fax library or its prompt is missing: the job goes on
// without fresh destinations. -1 without a device context, when the
// renderer's DEVMODE cannot be had, without the phonebook folder, for an
// application's command file that is missing or empty, for a cancelled
// prompt, for an answer that does not end within the buffer, and when the
// command file cannot be named, written whole or named to the renderer (a
// file written is then removed: no job will read it).
int FaxJobSetting(HDC hdc, HANDLE hPrinter, PVOID input, BYTE* faxRecipient);
