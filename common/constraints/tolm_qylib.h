// The binding of the document-management library that spells four
// job-control attributes (N-up, host address, job owner, computer name):
// the library named by the model's description (library kind 3) is loaded
// from the driver directory into the head's context when a formatter first
// needs it, its functions are taken by name, and the head writer releases it
// when the head is done.
//
// Text buffers handed to the library are 8-bit with a fixed capacity; the
// size argument holds the capacity before the call and the text's length
// (low 16 bits) after it.
#pragma once

#include "tolm_util.h"

// Exported names of the library's functions.
#define QY_NUP_EXPORT "QYGetTOLMStringOfNup"
#define QY_HOST_ADDRESS_EXPORT "QYGetTOLMStringOfHostAddress"
#define QY_OWNER_FROM_INPUT_EXPORT "QYGetTOLMStringOfJobOwnerFromInputA"
#define QY_OWNER_FROM_USER_HOST_EX_EXPORT "QYGetTOLMStringOfJobOwnerStringFromUserHostNameEx"
#define QY_OWNER_FROM_USER_HOST_EXPORT "QYGetTOLMStringOfJobOwnerStringFromUserHostName"

// Buffer capacities per function.
constexpr DWORD QY_NUP_BYTES = 18;
constexpr DWORD QY_HOST_ADDRESS_BYTES = 28;
constexpr DWORD QY_OWNER_BYTES = 47;

// The functions as the library exports them (nonzero: success).
typedef BOOL(WINAPI* PFN_QYGetTOLMStringOfNup)(WORD nup, LPSTR text, DWORD* size, WORD* status);
typedef BOOL(WINAPI* PFN_QYGetTOLMStringOfHostAddress)(LPSTR text, DWORD* size, WORD* status);
typedef BOOL(WINAPI* PFN_QYGetTOLMStringOfJobOwnerFromInputA)(WORD kind, LPCSTR owner, WORD layout, WORD bin,
                                                             LPSTR text, DWORD* size, WORD* status);
typedef BOOL(WINAPI* PFN_QYGetTOLMStringOfJobOwnerStringFromUserHostNameEx)(WORD kind, WORD layout, WORD bin,
                                                                           LPSTR text, DWORD* size, DWORD one,
                                                                           WORD* status);
typedef BOOL(WINAPI* PFN_QYGetTOLMStringOfJobOwnerStringFromUserHostName)(DWORD one, LPCSTR none, DWORD zero,
                                                                         LPSTR text, DWORD* size, WORD* status);

// Loads the library into *module unless it is loaded already: its name
// (library kind 3 of the description) appended to the driver directory. 1
// when loaded, else 0.
int local_LoadQuilleryLib_NT(DFILE* ddd, HMODULE* module);
// Loads the library into the context when needed and resolves `name`: 1 and
// *function when found, else 0 and *function NULL.
int local_LoadQuilleryLibAndGetProcAddress(TolmCommandContext* context, LPCSTR name, FARPROC* function);
// Releases the context's library (when loaded) and clears the module.
void local_FreeQuilleryLib(TolmCommandContext* context);

// Bind and call; the function's result, or 0 when it cannot be bound. `text`
// holds the capacity in *size; *size is the text's length after the call.
BOOL local_QYGetTOLMStringOfNup(TolmCommandContext* context, WORD nup, LPSTR text, DWORD* size);
BOOL local_QYGetTOLMStringOfHostAddress(TolmCommandContext* context, LPSTR text, DWORD* size);
// The owner name is converted to ANSI for the call; 0 also when it cannot be.
BOOL local_QYGetTOLMStringOfJobOwnerFromInput(TolmCommandContext* context, WORD kind, LPCWSTR owner, WORD layout,
                                              WORD bin, LPSTR text, DWORD* size);
// The "Ex" function; its text is cut at its first backslash (within the
// reported length).
BOOL local_QYGetTOLMStringOfJobOwnerStringFromUserHostName(TolmCommandContext* context, WORD kind, WORD layout,
                                                           WORD bin, LPSTR text, DWORD* size);
