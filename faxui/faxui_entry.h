// The work of the library's entry points: the recipient prompt of a fax job
// and the phonebook dialog, on the library's state.
#pragma once

#include "win32.h"

// The text from the job's recipients (the library's list, options and
// delayed-send choice) over the caller's 9,600-byte buffer; its length, or
// a FAXCMD_* result below 0 (nothing written).
int FormatFaxCommands(char* buffer);
// The recipient prompt: buffer holds the caller's phonebook key on entry
// and the fax command text after a confirmed prompt (1); 0 when cancelled
// or refused (a refusal is shown in a message box).
int faxui_StartDocFax(HWND owner, void* buffer, int options);
int faxui_Phonebook(HWND owner, LPCWSTR key);
// The message box of a refused command text.
void faxui_ShowCommandError(HWND owner, int result);
