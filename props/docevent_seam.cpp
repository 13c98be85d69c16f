// The print-time services' seam: no prompt, no check that refuses, nothing
// drawn, no document monitor.
#include "docevent_seam.h"

#include <cstring>

int TallionSetting(PrinterData*, TRVDEVMODE*, HANDLE, HDC) { return 1; }

int ConfidentialUserSetting(HDC, HANDLE) { return 1; }

int _HeaderFooterStartDocProc(HeaderFooterData* block, HANDLE, HDC, TRVDEVMODE*, PrinterData*, LPCWSTR) {
    if (!block) return -1;
    memset(block, 0, sizeof *block);
    for (int i = 0; i < 6; ++i) block->position[i] = HF_POSITION_OFF;
    return 1;
}

int _DocEventEndPage(HANDLE, HDC) { return 1; }

int _DocEventEndDoc(HANDLE, HDC) { return 1; }

int _Brimlock_StartDocPost(HANDLE, ULONG, PVOID, BYTE*) { return 1; }
