// Application margins from the paper-margin store, by its levels.
#include "docevent_margin.h"

#include "cddd_handle.h"
#include "ddd_api.h"
#include "ppmgn_seam.h"

namespace {

// The store's record in the order of AppMarginInfo: its own translation for
// the renderer, the third and fourth value first.
void TakeMargins(const PpMgnData& stored, WORD margins[4]) {
    margins[0] = (WORD)stored.margin[2];
    margins[1] = (WORD)stored.margin[3];
    margins[2] = (WORD)stored.margin[0];
    margins[3] = (WORD)stored.margin[1];
}

} // namespace

int _getAppMarginByPaperID(HANDLE hPrinter, WORD paperId, BYTE useUserMargins, WORD margins[4]) {
    if (!margins) return -1;
    for (int i = 0; i < 4; ++i) margins[i] = APPMARGIN_DEFAULT;
    if (!hPrinter) return -1;
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return -1;

    PpMgnData stored{};
    stored.paperId = paperId;
    bool answered = false;
    if (useUserMargins) {
        LPWSTR templateBase = nullptr;
        ddd_GetRegistry(cddd->main, 0, &templateBase); // a model without one has no template
        answered = PpMgn_GetMargin(hPrinter, templateBase, paperId, &stored) == PPMGN_OK;
        if (templateBase) GlobalFree(templateBase);
    }
    if (!answered) {
        PpMgnDefaultSetting* setting = PpMgn_DefaultSetting_Init(hPrinter);
        if (setting) {
            answered = PpMgn_DefaultSetting_GetMargin(hPrinter, setting, paperId, &stored) == PPMGN_OK;
            PpMgn_DefaultSetting_End(setting);
        }
    }
    if (!answered) answered = PpMgn_GetDefaultMargin(&stored) == PPMGN_OK;
    cddd_Close(cddd);
    if (!answered) return -1;
    TakeMargins(stored, margins);
    return 0;
}
