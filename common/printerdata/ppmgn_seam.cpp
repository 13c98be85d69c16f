// The paper-margin store's seam: no stored margins, the built-in default.
#include "ppmgn_seam.h"

short PpMgn_GetMargin(HANDLE, LPCWSTR, DWORD, PpMgnData*) { return PPMGN_ABSENT; }

PpMgnDefaultSetting* PpMgn_DefaultSetting_Init(HANDLE) { return nullptr; }

// The setting is not read, so the NULL from PpMgn_DefaultSetting_Init can be passed straight in.
short PpMgn_DefaultSetting_GetMargin(HANDLE, PpMgnDefaultSetting*, DWORD, PpMgnData*) { return PPMGN_NOT_FOUND; }

short PpMgn_DefaultSetting_End(PpMgnDefaultSetting* setting) {
    if (!setting) return PPMGN_NOT_FOUND;
    // The array goes first: its pointer lives in the setting and is lost once that is freed.
    if (setting->data) GlobalFree(setting->data);
    GlobalFree(setting);
    return PPMGN_OK;
}

short PpMgn_GetDefaultMargin(PpMgnData* stored) {
    if (!stored) return PPMGN_NOT_FOUND;
    // Each margin becomes 46 tenths, 4.6 mm.
    for (int i = 0; i < 4; ++i) stored->margin[i] = PPMGN_DEFAULT_MARGIN;
    return PPMGN_OK;
}
