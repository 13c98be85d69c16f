// The seam of the paper-margin store: the four margins of a paper at the
// user's level, the printer-wide level and the built-in default, in stored
// order. This version keeps no store: no user or printer-wide margins exist,
// and every paper gets the built-in default. The module of the store
// replaces this one with the same functions.
//
// Results are 16-bit: 1 success; -2 value absent; -100 not found, no memory
// or no key.
#pragma once

#include "win32.h"

#pragma pack(push, 1)
// One paper's margins, 20 bytes.
typedef struct _PpMgnData {
    DWORD paperId;   // the DDD paper id; compared by its low 16 bits
    DWORD margin[4]; // tenths of a millimetre, in stored order
} PpMgnData;
#pragma pack(pop)
static_assert(sizeof(PpMgnData) == 20, "PpMgnData");

// The printer-wide margins in memory: an array of records (global memory,
// freed by PpMgn_DefaultSetting_End), its byte size and its count.
typedef struct _PpMgnDefaultSetting {
    PpMgnData* data;
    DWORD size;
    DWORD count;
} PpMgnDefaultSetting;

#define PPMGN_OK 1
#define PPMGN_ABSENT (-2)
#define PPMGN_NOT_FOUND (-100)
// The built-in margin, in every place and either order.
#define PPMGN_DEFAULT_MARGIN 46

// The user's margins of a paper under the user's key of the printer (the
// description's registry string `templateBase` names the template):
// PPMGN_OK with *stored, PPMGN_ABSENT when the user has none (here: always).
short PpMgn_GetMargin(HANDLE hPrinter, LPCWSTR templateBase, DWORD paperId, PpMgnData* stored);
// The printer-wide set: a new setting, NULL when no memory or (here) when the
// printer has none.
PpMgnDefaultSetting* PpMgn_DefaultSetting_Init(HANDLE hPrinter);
// The printer-wide margins of a paper: PPMGN_OK with *stored, PPMGN_NOT_FOUND
// when the paper has none (here: always).
short PpMgn_DefaultSetting_GetMargin(HANDLE hPrinter, PpMgnDefaultSetting* setting, DWORD paperId,
                                     PpMgnData* stored);
// Frees a setting of PpMgn_DefaultSetting_Init: PPMGN_OK, PPMGN_NOT_FOUND for NULL.
short PpMgn_DefaultSetting_End(PpMgnDefaultSetting* setting);
// The built-in margins (PPMGN_DEFAULT_MARGIN each) into the four margins of
// *stored, the paper id left as it is: PPMGN_OK; PPMGN_NOT_FOUND for NULL.
short PpMgn_GetDefaultMargin(PpMgnData* stored);
