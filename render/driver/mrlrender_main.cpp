// The rendering library's entry and its exports: the library entry starts
// the resource library at process attach and ends it at detach; the 28
// exported driver functions forward to their handlers, and DrvEnableDriver
// gives the engine the table of the 25 that it calls through.
#include "ddi_handlers.h"
#include "devfont.h"
#include "pdev.h"
#include "pdev_util.h"
#include "resource_lib.h"
#include "win32.h"

#include <iterator>

// Puts a flat C interface over the DDI_ handlers. The engine first calls DrvEnableDriver, which
// hands it kDriverFunctions, and from then on calls the driver through that table. Each wrapper
// passes its arguments on and returns the handler's answer as it comes, so checks and error codes
// belong to the handlers. The state kept here is the module handle and the flag that pairs
// DrvDisableDriver with a later DrvEnableDriver. The extern "C" linkage keeps the exported names
// unmangled, so they can be found by name.
#define MRL_RENDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// This library's module, and whether DrvDisableDriver released the resource
// library while the module stayed loaded (another user of the module held
// it): the next DrvEnableDriver starts it again.
HINSTANCE g_module = nullptr;
bool g_resourcesReleased = false;

// Thread attach and detach notifications fall through both tests and change nothing.
BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Kept because DrvEnableDriver receives no module handle, yet needs one to start the
        // resource library again.
        g_module = module;
        resource_startToUse(module, nullptr);
    } else if (reason == DLL_PROCESS_DETACH) {
        resource_finishToUse();
    }
    return TRUE;
}

} // namespace

MRL_DLL_ENTRY(DllEntryPoint);

// The handle returned is the PDEV's own address, which the engine gives back to the later calls.
// At most cjCaps bytes of GDIINFO and cjDevInfo bytes of DEVINFO are written, so a smaller record
// receives a truncated copy.
MRL_RENDER_EXPORT DHPDEV WINAPI DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                              ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi,
                                              HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
    return DDI_DrvEnablePDEV(pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                             pwszDeviceName, hDriver);
}

// Both PDEVs must still be alive. When a job is carried, the pointers that move are cleared in the
// old PDEV, so its own DrvDisablePDEV does not free them a second time. With no document and no
// start-doc flag, only firstPageDevmode is handed over.
MRL_RENDER_EXPORT BOOL WINAPI DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    return DDI_DrvResetPDEV(dhpdevOld, dhpdevNew);
}

// Replaces the HDEV stored by DrvEnablePDEV. DrvEnableSurface associates the surface with this
// value, so it must be set before that call.
MRL_RENDER_EXPORT void WINAPI DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) { DDI_DrvCompletePDEV(dhpdev, hdev); }

// The PDEV lives on the heap destroyed here, so the handle is dead afterwards. The handler does
// not delete the surface: DrvDisableSurface has to come first.
MRL_RENDER_EXPORT void WINAPI DrvDisablePDEV(DHPDEV dhpdev) { DDI_DrvDisablePDEV(dhpdev); }

// The surface measures the current form's printable rectangle in pixels at the print quality and
// carries the PDEV as its DHSURF. If the association fails, the new surface is deleted and the
// association's error is kept.
MRL_RENDER_EXPORT HSURF WINAPI DrvEnableSurface(DHPDEV dhpdev) { return DDI_DrvEnableSurface(dhpdev); }

MRL_RENDER_EXPORT void WINAPI DrvDisableSurface(DHPDEV dhpdev) { DDI_DrvDisableSurface(dhpdev); }

// The engine sends this call for the device surface because kSurfaceHooks includes HOOK_BITBLT.
// The other hooked drawing calls depend on their flags in the same way, so a table row alone is
// not enough.
MRL_RENDER_EXPORT BOOL WINAPI DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                                        BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD rop4) {
    return DDI_DrvBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    return DDI_DrvStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                          RECTL* prclDest, POINTL* pptlSrc) {
    return DDI_DrvCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                         MIX mix) {
    return DDI_DrvTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

MRL_RENDER_EXPORT PIFIMETRICS WINAPI DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    return DDI_DrvQueryFont(dhpdev, iFile, iFace, pid);
}

MRL_RENDER_EXPORT PVOID WINAPI DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                                ULONG_PTR* pid) {
    return DDI_DrvQueryFontTree(dhpdev, iFile, iFace, iMode, pid);
}

// Compare the answer with FD_ERROR, not with zero: a successful QFD_GLYPHANDBITMAP answers 0,
// while QFD_MAXEXTENTS answers a byte count.
MRL_RENDER_EXPORT LONG WINAPI DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                               PVOID pv, ULONG cjSize) {
    return DDI_DrvQueryFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
}

// Widths are in sixteenths of a pixel: an advance of 10.5 pixels is stored as 168, and the ceiling
// 0xFFF0 stands for 4095 pixels.
MRL_RENDER_EXPORT BOOL WINAPI DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                                    PVOID pvWidths, ULONG cGlyphs) {
    return DDI_DrvQueryAdvanceWidths(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvSendPage(SURFOBJ* pso) { return DDI_DrvSendPage(pso); }

MRL_RENDER_EXPORT BOOL WINAPI DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    return DDI_DrvStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    return DDI_DrvFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    return DDI_DrvStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    flOptions);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                              SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch) {
    return DDI_DrvRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvStartPage(SURFOBJ* pso) { return DDI_DrvStartPage(pso); }

MRL_RENDER_EXPORT BOOL WINAPI DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    return DDI_DrvStartDoc(pso, pwszDocName, dwJobId);
}

MRL_RENDER_EXPORT ULONG WINAPI DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return DDI_DrvEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

MRL_RENDER_EXPORT BOOL WINAPI DrvEndDoc(SURFOBJ* pso, FLONG fl) { return DDI_DrvEndDoc(pso, fl); }

MRL_RENDER_EXPORT ULONG WINAPI DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) { return DDI_DrvGetGlyphMode(dhpdev, pfo); }

MRL_RENDER_EXPORT BOOL WINAPI DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                                               BRUSHOBJ* pbo, DWORD rop4) {
    return DDI_DrvStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                pbo, rop4);
}

namespace {

// Builds index and pointer from one name, so a row cannot pair a function with another's index:
// DrvBitBlt gives {INDEX_DrvBitBlt, (PFN)DrvBitBlt}. The cast to PFN hides signature differences
// from the compiler, so each export must match the engine's prototype by itself.
#define DRVFN_ROW(name) {INDEX_##name, (PFN)name}
// The table the engine calls through, in this order.
const DRVFN kDriverFunctions[] = {
    DRVFN_ROW(DrvEnablePDEV),        DRVFN_ROW(DrvResetPDEV),     DRVFN_ROW(DrvCompletePDEV),
    DRVFN_ROW(DrvDisablePDEV),       DRVFN_ROW(DrvEnableSurface), DRVFN_ROW(DrvDisableSurface),
    DRVFN_ROW(DrvBitBlt),            DRVFN_ROW(DrvStretchBlt),    DRVFN_ROW(DrvCopyBits),
    DRVFN_ROW(DrvTextOut),           DRVFN_ROW(DrvQueryFont),     DRVFN_ROW(DrvQueryFontTree),
    DRVFN_ROW(DrvQueryFontData),     DRVFN_ROW(DrvQueryAdvanceWidths), DRVFN_ROW(DrvSendPage),
    DRVFN_ROW(DrvStrokePath),        DRVFN_ROW(DrvFillPath),      DRVFN_ROW(DrvStrokeAndFillPath),
    DRVFN_ROW(DrvRealizeBrush),      DRVFN_ROW(DrvStartPage),     DRVFN_ROW(DrvStartDoc),
    DRVFN_ROW(DrvEscape),            DRVFN_ROW(DrvEndDoc),        DRVFN_ROW(DrvGetGlyphMode),
    DRVFN_ROW(DrvStretchBltROP),
};
#undef DRVFN_ROW
// DrvEnableDriver, DrvDisableDriver and DrvQueryDriverInfo have no row and are reached as exports.
// A new row needs this count raised with it.
static_assert(std::size(kDriverFunctions) == 25, "the engine's table of driver functions");

// The engine's interface version this driver is written for, and the least
// DRVENABLEDATA it fills.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT4;

} // namespace

// A newer engine passes the version check and is still told kEngineVersion.
MRL_RENDER_EXPORT BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    // The record holds a pointer: a shorter one cannot take the table.
    if (iEngineVersion < kEngineVersion || cj < sizeof(DRVENABLEDATA) || !pded) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    // Skipped on the first enable after loading, since process attach has already started the
    // library.
    if (g_resourcesReleased) {
        resource_startToUse(g_module, nullptr);
        g_resourcesReleased = false;
    }
    pded->iDriverVersion = kEngineVersion;
    pded->c = (ULONG)std::size(kDriverFunctions);
    // The engine receives the address, not a copy; the table is static and stays valid while the
    // module is loaded. The cast only satisfies the field's non-const type.
    pded->pdrvfn = const_cast<DRVFN*>(kDriverFunctions);
    if (!DDI_CreateDriverLocks()) {
        // One of the two locks may exist; this deletes it and clears both handles, so another
        // attempt starts from none.
        DDI_DeleteDriverLocks();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The font step decides the final answer. If it fails, the locks stay, and a later enable
    // reuses them because only missing ones are created.
    return EnableDriverDeviceFonts();
}

// No PDEV may be opening at this point: with hDddSemaphore cleared, OpenDescription would run
// without serialisation.
MRL_RENDER_EXPORT void WINAPI DrvDisableDriver(void) {
    DDI_DeleteDriverLocks();
    DisableDriverDeviceFonts();
    resource_finishToUse();
    g_resourcesReleased = true;
}

MRL_RENDER_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set before the buffer test, so a caller can pass no buffer, get FALSE with
    // ERROR_INSUFFICIENT_BUFFER, read the size of 4 bytes and call again. An unsupported mode
    // leaves it untouched.
    if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *(DWORD*)pBuffer = 1; // a user-mode driver
    return TRUE;
}
