// The TrueType substitution table's seam: no table.
#include "ttsb_seam.h"

FontSubTable* ttsb_CurrentTrueTypeSubstTable(HANDLE, DWORD) { return nullptr; }

FontSubTable* ttsb_DefaultTrueTypeSubstTable(CdddHandle*) { return nullptr; }

void ttsb_FreeTrueTypeSubstTable(FontSubTable*) {}
