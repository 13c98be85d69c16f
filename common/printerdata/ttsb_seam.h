// The seam of the TrueType substitution table: the table of TrueType faces
// and the device fonts that print them, as the rendering library reads it
// when a PDEV is enabled. This version keeps no table: every printer works
// without substitution pairs, as one whose description gives none. The
// module of the table replaces this one with the same functions.
#pragma once

#include "win32.h"

struct CdddHandle;
struct FontSubTable; // the substitution pairs of one printer

// The printer's stored table, else the description's default; NULL when
// neither is available (here: always).
FontSubTable* ttsb_CurrentTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved);
// The description's default table; NULL when it gives none (here: always).
FontSubTable* ttsb_DefaultTrueTypeSubstTable(CdddHandle* cddd);
// Frees a table of either function; nothing for NULL.
void ttsb_FreeTrueTypeSubstTable(FontSubTable* table);
