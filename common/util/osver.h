// Operating-system tests of both driver libraries.
#pragma once

#include "win32.h"

// Codes of osVer_GetOS.
#define OSVER_OTHER 0
#define OSVER_9X_OLD 256  // 9x platform, major version below 4
#define OSVER_WIN95 257   // 9x platform 4.0
#define OSVER_WIN98 258   // 98 or Me: 9x platform 4.x with x > 0, or above 4
#define OSVER_NT_OLD 512  // NT below 4
#define OSVER_NT4 513     // NT 4
#define OSVER_WIN2000 514 // 2000 or later

// 1 with the code, or -1 when the version cannot be read.
int osVer_GetOS(WORD* code);
// 0 on systems without image colour management (codes 256, 257, 512, 513);
// otherwise *value = 512 and 1; -1 on failure.
int osVer_IsAvaliableICM(DWORD* value);
// 1 on Windows XP (5.1) or later, asked of the system at each call.
int osVer_CheckWindowsXPorLater(void);
// The same, asked once and cached.
int osVer_IsWindowsXPorLater(void);
