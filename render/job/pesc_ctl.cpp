// The private-escape state and the forced job values.
#include "pesc_ctl.h"

#include "ddd_api.h"
#include "cdm_values.h"
#include "ddm_ids.h"
#include "pdev.h"
#include "pdev_util.h"

#include <cstring>

namespace {

// Printer-information item 5: the device's colour kind (2 colour, 255 not given).
constexpr int kColourItem = 5;
// Both ends are inclusive: jobCtrl_privateEscape_init clamps the device's version into this range.
constexpr DWORD kPdlFirst = 0x2000000, kPdlLast = 0x2010000;

// The items forced, in the order of the saved values (DDM 270 last, set
// with the explicit colour mode).
constexpr WORD kForcedItems[] = {DDM_PAGES_PER_SHEET, DDM_NUP_ORDER, DDM_NUP_ORIENTATION, DDM_LAYOUT_KIND,
                                    DDM_POSTER_GRID,     DDM_DUPLEX,    DDM_COLORMODE};

// The array must keep the order of the first six kForcedItems, since callers use one index for
// both. Valid indexes are 0 to 5; DDM_COLORMODE has no entry here.
SHORT Forced(const PRIVESCSTATE* s, int i) {
    const SHORT values[] = {s->forcedNup,          s->forcedNupOrder,    s->forcedNupOrientation,
                            s->forcedPosterBooklet, s->forcedPosterTiles, s->forcedDuplex};
    return values[i];
}

// On failure *value is left as it was.
bool Read(TRVDEVMODE* dm, WORD id, WORD* value) {
    LONG v = 0;
    if (!cdm_GetNumber(id, dm, nullptr, &v)) return false;
    *value = (WORD)v;
    return true;
}

bool Write(TRVDEVMODE* dm, WORD id, WORD value) { return cdm_SetNumber(id, dm, nullptr, (LONG)value) == 1; }

} // namespace

int jobCtrl_privateEscape_init(PDEV* pdev) {
    if (!pdev) return -1;
    PRIVESCSTATE& s = pdev->privateEscape;
    // The clear comes before the colour test because the early return for 255 relies on it.
    memset(&s, 0, sizeof s);
    BYTE colour = 0;
    // Without a device description colour keeps its 0, so setup goes on and colourAllowed becomes
    // 0.
    if (pdev->mainDdd) ddd_GetPrinterInfo_orderedItem(pdev->mainDdd, kColourItem, 1, 0, &colour);
    if (colour == 255) return -1;
    DWORD version = (DWORD)DDMS_GetBool(pdev, DDM_PDL_VERSION);
    // A version of 0 is raised to kPdlFirst. A negative result becomes a huge unsigned number
    // through the cast and is lowered to kPdlLast.
    if (version < kPdlFirst) version = kPdlFirst;
    if (version > kPdlLast) version = kPdlLast;
    s.linkPdlVersion = DDMS_GetBool(pdev, DDM_APPLINK_PDL) ? version : kPdlFirst;
    s.duplexUnit = DDMS_GetBool(pdev, DDM_OPT_DUPLEX) ? 1 : 0;
    s.colourAllowed = colour == 2 ? 1 : 0;
    // The memset left 0 here, which would count as a forced value; only -1 means not forced.
    s.forcedNup = s.forcedNupOrder = s.forcedNupOrientation = -1;
    s.forcedPosterBooklet = s.forcedPosterTiles = s.forcedDuplex = -1;
    s.pageColorMode = -1;
    return 0;
}

int pesc_ctl_forceDevMode(TRVDEVMODE* dm, PRIVESCSTATE* state) {
    if (!dm || !state) return -1;
    int result = 0;
    bool restored = true;
    // Must run before the save loop, or the earlier job's forced values would be saved as the
    // originals.
    if (state->valuesForced) restored = pesc_ctl_restoreDevMode(dm, state) == 0;
    for (int i = 0; i < 6; ++i) {
        // Each item is saved even when it is not forced, because the restore writes the whole
        // array back.
        if (!Read(dm, kForcedItems[i], &state->savedValues[i])) {
            result = -1;
            continue;
        }
        if (Forced(state, i) != -1 && !Write(dm, kForcedItems[i], (WORD)Forced(state, i))) result = -1;
    }
    // Slot 6 lies outside the loop because its write depends on explicitColorMode and the value is
    // fixed at 0.
    if (!Read(dm, DDM_COLORMODE, &state->savedValues[6]))
        result = -1;
    else if (state->explicitColorMode && !Write(dm, DDM_COLORMODE, 0))
        result = -1;
    // Only a DEVMODE that was changed is marked: putting back values that
    // were never forced would undo settings changed since.
    bool any = state->explicitColorMode != 0;
    for (int i = 0; i < 6; ++i)
        if (Forced(state, i) != -1) any = true;
    if (restored && any) state->valuesForced = 1;
    return result;
}

int pesc_ctl_restoreDevMode(TRVDEVMODE* dm, PRIVESCSTATE* state) {
    if (!dm || !state) return -1;
    if (!state->valuesForced) return 0;
    int result = 0;
    // Items that were not forced are written too, so a change made to them since the save is
    // undone.
    for (int i = 0; i < 7; ++i)
        if (!Write(dm, kForcedItems[i], state->savedValues[i])) result = -1;
    state->valuesForced = 0;
    return result;
}
