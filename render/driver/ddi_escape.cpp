// DrvEscape: the one door through which the user-interface library and
// applications talk to the renderer while a document prints.
// QUERYESCSUPPORT is answered here; every other code goes, on a checked
// PDEV, to the escape table (ctlfc).
#include "ctlfc.h"
#include "ddi_handlers.h"
#include "pdev.h"
#include "pdev_util.h"

#include <cstring>

namespace {

// What QUERYESCSUPPORT answers for the public escapes.
constexpr LONG kCopyCountLimit = 999;
constexpr LONG kTechnologyAnswer = 0x1071;

// QUERYESCSUPPORT: the low 16 bits of the queried code. Answered without
// refusing a PDEV that does not check out; only the private gate's state is
// read from it.
LONG QueryEscapeSupport(const SURFOBJ* pso, ULONG cbIn, const void* pvIn) {
    if (!pvIn || cbIn < sizeof(WORD)) return CTLFC_FAILED;
    WORD code;
    memcpy(&code, pvIn, sizeof code);
    switch (code) {
    case SETCOPYCOUNT: return kCopyCountLimit;
    case GETTECHNOLOGY: return kTechnologyAnswer;
    case CTLFC_PRIVATE_GATE: return 1;
    default: break;
    }
    if (code > CTLFC_PRIVATE_GATE && code <= CTLFC_PRIVATE_LAST) {
        const PDEV* pdev = (const PDEV*)pso->dhpdev;
        return bValidatePDEV(pdev) ? (pdev->privateEscape.gate ? 1 : 0) : CTLFC_FAILED;
    }
    return ctlfc_IsEscape(code) ? 1 : 0;
}

} // namespace

ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    if (!pso) return (ULONG)CTLFC_FAILED;
    if (iEsc == QUERYESCSUPPORT) return (ULONG)QueryEscapeSupport(pso, cjIn, pvIn);
    PDEV* pdev = PdevOfSurface(pso);
    if (!pdev) return 0; // ERROR_INVALID_PARAMETER set
    return (ULONG)ctlfc_Escape(pdev, iEsc, cjIn, pvIn, cjOut, pvOut);
}
