// The resource library mrlres and the driver library's own module: who holds
// which handle, the driver directory, and the count of users. Both driver
// libraries call resource_startToUse at process attach and
// resource_finishToUse at detach.
#pragma once

#include "driver_strings.h"
#include "win32.h"

// Records the driver module (first call only) and counts one user.
// modulePath is used only when GetModuleFileNameW of the module fails.
int resource_startToUse(HINSTANCE driverModule, LPCWSTR modulePath);
// The module handle of mrlres, loaded as data on first use; NULL when no user
// is counted or the load fails (a later call tries again).
HINSTANCE resource_get_hInstance(void);
HINSTANCE resource_get_hInstance_forIcon(void);
HINSTANCE resource_get_hInstance_forBitmap(void);
// The driver library's own module handle (NULL before the first start).
HINSTANCE driver_get_hInstance(void);
// With one user left: forgets the driver module and frees mrlres. Counts one
// user less (never below zero). Returns 1.
int resource_unload(void);
// At process detach: unloads whatever is still held. Returns 1.
int resource_finishToUse(void);

// The resource library's part of a driver library's entry point: starts it
// at DLL_PROCESS_ATTACH and finishes it at DLL_PROCESS_DETACH. Returns TRUE.
BOOL resource_OnProcessEvent(HINSTANCE module, DWORD reason);

// Copies the driver directory (ending in a backslash) into buffer; 0 when
// the buffer is NULL or smaller than 520 bytes, else 1.
int vqlib_GetDriverDirectory(LPWSTR buffer, DWORD sizeInBytes);
