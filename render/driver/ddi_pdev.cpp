// The PDEV's life: creation from the DEVMODE, the printer data and the
// device description, the device's capabilities for the engine (GDIINFO,
// DEVINFO), the device surface, the move of a running job into a new PDEV
// at a reset, and the release of it all with the private heap.
#include "cddd_handle.h"
#include "cdm_check.h"
#include "cdm_defaults.h"
#include "ddd_api.h"
#include "ddd_records.h"
#include "ddi_handlers.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "devfont.h"
#include "dm_buffers.h"
#include "form_papers.h"
#include "jobctrl.h"
#include "pd_record.h"
#include "pdev.h"
#include "pdev_util.h"
#include "pesc_ctl.h"
#include "prn_info.h"
#include "resource_lib.h"
#include "ttsb.h"
#include "win32.h"
#include "xl_printer.h"
#include "xlfont.h"

#include <algorithm>
#include <cstring>

namespace {

HSEMAPHORE hDddSemaphore = nullptr;
HSEMAPHORE hFontNameSemaphore = nullptr;

// The private heap's first size; it grows without a limit.
constexpr SIZE_T PDEV_HEAP_INITIAL = 8192;

// GDIINFO fields this driver fills.
constexpr ULONG kGdiInfoVersion = 0x400;
constexpr ULONG kTextCaps = 0x19F7;
constexpr ULONG kGraphicsCaps =
    GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
static_assert(kGraphicsCaps == 0x11F, "graphics capabilities");
static_assert(kSurfaceHooks == 0x24EB, "hooked drawing calls");

// The device's default halftone description: sRGB primaries with their
// secondaries, a D65 white, gamma 2.2 and no dye impurities, in LDECI4
// (units of 1/10,000).
constexpr DEVHTINFO DefDevHTInfo = {
    HT_FLAG_HAS_BLACK_DYE,
    HT_PATSIZE_6x6_M,
    0,
    {
        {6400, 3300, 0},      // red
        {3000, 6000, 0},      // green
        {1500, 600, 0},       // blue
        {2250, 3290, 0},      // cyan
        {3209, 1542, 0},      // magenta
        {4193, 5053, 0},      // yellow
        {3127, 3290, 10000},  // white
        22000, 22000, 22000,  // red, green, blue gamma
        0, 0, 0, 0, 0, 0,     // dye impurities
    },
};

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void Lock(HSEMAPHORE s) {
    if (s) EngAcquireSemaphore(s);
}
void Unlock(HSEMAPHORE s) {
    if (s) EngReleaseSemaphore(s);
}

// A DEVMODE the engine hands over is used when it is this driver's, at
// least 1,572 bytes long; its first 1,572 bytes are copied to `out`. A
// full-scale DEVMODE (DDM 387 = 1) whose private part is ten bytes longer
// carries the application's margins behind them: they go to `margins` and
// the copy's private size drops by ten. The application's buffer is only
// read.
bool TakeDevmode(const DEVMODEW* pdm, TRVDEVMODE* out, AppMarginInfo* margins, bool* hasMargins) {
    *hasMargins = false;
    if (pdm->dmSize != TRV_PUBLIC_SIZE || pdm->dmDriverExtra < TRV_PRIVATE_SIZE) return false;
    memset(out, 0, sizeof *out);
    memcpy(out, pdm, TRV_DEVMODE_SIZE);
    DWORD fullScale = (DWORD)ctl_GetDDMValue(out, nullptr, DDM_FULL_SCALE, DDMTYPE_WORD);
    if (pdm->dmDriverExtra + (TRV_PUBLIC_SIZE - sizeof(AppMarginInfo)) == TRV_DEVMODE_SIZE) {
        // The ten bytes behind are the margins of a full-scale job; in any
        // other job they are not read.
        if (fullScale == 1) {
            memcpy(margins, (const BYTE*)pdm + TRV_DEVMODE_SIZE, sizeof *margins);
            *hasMargins = true;
        }
        out->dmPublic.dmDriverExtra = (WORD)(pdm->dmDriverExtra - sizeof(AppMarginInfo));
    }
    return true;
}

// Opens the printer driver's description into the PDEV's two files, under
// hDddSemaphore. On failure the last error tells a missing file
// (ERROR_FILE_NOT_FOUND) from one that cannot be read (ERROR_BAD_FORMAT).
bool OpenDescription(PDEV* pdev) {
    Lock(hDddSemaphore);
    bool ok = false;
    pdev->mainDdd = (DFILE*)HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DFILE));
    pdev->companionDdd = (DFILE*)HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DFILE));
    DRIVER_INFO_2W* driver = nullptr;
    if (pdev->mainDdd && pdev->companionDdd) driver = (DRIVER_INFO_2W*)MyGetPrinterDriver(pdev->printer, 2);
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (driver && driver->pDataFile && GetFileAttributesW(driver->pDataFile) != INVALID_FILE_ATTRIBUTES) {
        ok = ddd_OpenFile(driver->pDataFile, 0, pdev->mainDdd, pdev->companionDdd) == DDD_OK;
        error = ERROR_BAD_FORMAT;
    } else if (!driver) {
        error = GetLastError();
    }
    if (driver) GlobalFree(driver);
    Unlock(hDddSemaphore);
    if (!ok) SetLastError(error);
    return ok;
}

// Lengths of one axis in tenths of a millimetre.
struct Extent {
    LONG width, length;
};

// round(value x dpi / 254) of a length, 0 for negative lengths.
LONG ToPixels(LONG tenths, DWORD dpi) { return tenths > 0 ? (LONG)w40c_Round((DWORD)tenths, dpi, 254) : 0; }

// A length of the form record (PSReal units) in tenths of a millimetre,
// through micrometres, rounded.
LONG Tenths(LONG psreal) { return (PSRealToMicron((DWORD)psreal) + 50) / 100; }

// The paper, its printable area and the physical offset of GDIINFO from the
// current form (tenths of a millimetre). False when the description or the
// spooler cannot answer.
bool PrintableArea(PDEV* pdev, const AppMarginInfo* margins, Extent* paper, Extent* printable, POINT* offset) {
    const FORMREC& form = pdev->currentForm;
    if (form.paper) {
        const POINT* first = nullptr;
        const POINT* second = nullptr;
        const POINT* lower = ddd_GetImageableSizeLower(form.paper);
        const POINT* upper = ddd_GetImageableSizeUpper(form.paper);
        if (ddd_GetMarginDefault(form.paper, &first, &second) != DDD_OK || !first || !second || !lower || !upper)
            return false;
        WORD w = 0, l = 0, il = 0, it = 0, ir = 0, ib = 0;
        int found = form.name[0] ? form_GetPaperSize(pdev->printer, form.name, 0, &w, &l, &il, &it, &ir, &ib)
                                 : FORM_NOT_FOUND;
        if (found == FORM_NOT_FOUND) {
            // A paper the spooler has no form of (a custom size, a paper of
            // the description alone): its size as the form record holds it.
            bool turned = form.landscape == 1;
            w = (WORD)Tenths(turned ? form.length : form.width);
            l = (WORD)Tenths(turned ? form.width : form.length);
        } else if (found != FORM_FOUND) {
            return false;
        }
        LONG left = first->x, top = first->y, right = second->x, bottom = second->y;
        LONG pw = std::min<LONG>(std::max<LONG>((LONG)w - left - right, lower->x), upper->x);
        LONG pl = std::min<LONG>(std::max<LONG>((LONG)l - top - bottom, lower->y), upper->y);
        if (form.landscape != 1) {
            *paper = {w, l};
            *printable = {pw, pl};
            *offset = {left, bottom};
        } else {
            *paper = {l, w};
            *printable = {pl, pw};
            *offset = {top, left};
        }
    } else {
        paper->width = Tenths(form.width);
        paper->length = Tenths(form.length);
        printable->width = Tenths(form.right - form.left);
        printable->length = Tenths(form.bottom - form.top);
        *offset = {(paper->width - printable->width) / 2, (paper->length - printable->length) / 2};
    }
    if (DDMS_GetBool(pdev, DDM_EDGE_TO_EDGE) == 1) {
        *offset = {0, 0};
        *printable = *paper;
    }
    if (DDMS_GetBool(pdev, DDM_FULL_SCALE) == 1 && margins && margins->paper == (WORD)DDMS_GetShort(pdev, DDM_PAPERSIZE)) {
        LONG l = margins->left, r = margins->right, t = margins->top, b = margins->bottom;
        // Margins that leave no printable area are not the application's to give.
        if (DDMS_GetShort(pdev, DDM_ORIENTATION) == 1) {
            if (l + r < paper->width && t + b < paper->length) {
                *offset = {l, t};
                *printable = {paper->width - r - l, paper->length - b - t};
            }
        } else if (t + b < paper->width && l + r < paper->length) {
            *offset = {b, l};
            *printable = {paper->width - t - b, paper->length - r - l};
        }
    }
    return true;
}

// Fills one LOGFONTW of DEVINFO.
void SetFont(LOGFONTW* lf, LPCWSTR face, LONG height, BYTE charSet, BYTE pitchAndFamily) {
    memset(lf, 0, sizeof *lf);
    lf->lfHeight = height;
    lf->lfWeight = 400;
    lf->lfCharSet = charSet;
    lf->lfPitchAndFamily = pitchAndFamily;
    for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf->lfFaceName[i] = face[i];
}

// Copies one DEVMODE item of `from` into `to`, as stored.
bool CopyItem(WORD id, TRVDEVMODE* to, PrinterData* toPd, TRVDEVMODE* from, PrinterData* fromPd) {
    WORD type = DDMTYPE_ASSTORED;
    DWORD size = 0;
    BYTE value[DDM_VALUE_BYTES] = {};
    if (ddm_GetValue(id, from, fromPd, &type, &size, value) != DMA_OK) return false;
    return ddm_SetValue(id, to, toPd, type, size, value) == DMA_OK;
}

// The fax items a reset keeps of the old DEVMODE while no job is open.
constexpr WORD kFaxItems[] = {DDM_FAX_SENDSHEET, DDM_FAX_SENDSHEET_KIND, DDM_FAX_ONE_JOB, DDM_FAX_DESTINATIONS,
                              DDM_FAX_MODE, DDM_NONDEV_FILE, DDM_FAX_COMMAND_FILE_DM};
bool copyFAXDATA(TRVDEVMODE* to, PrinterData* toPd, TRVDEVMODE* from, PrinterData* fromPd) {
    for (WORD id : kFaxItems)
        if (!CopyItem(id, to, toPd, from, fromPd)) return false;
    return true;
}

// The paper items a reset keeps of the new DEVMODE when it takes over an
// open job.
constexpr WORD kPaperItems[] = {DDM_ORIENTATION, DDM_PAPERSIZE, DDM_PAPERLENGTH, DDM_PAPERWIDTH,
                                DDM_DEFAULTSOURCE, DDM_FORMNAME};

// Hands a pointer over: the source no longer holds it.
template <typename T>
void Move(T*& to, T*& from) {
    to = from;
    from = nullptr;
}

// Nothing of the page description language's own state is kept apart from
// what the reset carries.
void PDL_ClearDEVDATA(PDEV*) {}

// The downloaded-font cache and the printer object follow a running
// document into the new PDEV.
void PDL_CopyDEVDATA(PDEV* oldPdev, PDEV* newPdev) {
    if (!(oldPdev->ddiState & DDI_IN_DOCUMENT)) return;
    newPdev->xlfont = oldPdev->xlfont;
    oldPdev->xlfont = XLFONTCACHE{};
    Move(newPdev->printerObject, oldPdev->printerObject);
    if (newPdev->printerObject) newPdev->printerObject->pdev = newPdev;
}

} // namespace

BOOL DDI_CreateDriverLocks(void) {
    if (!hDddSemaphore) hDddSemaphore = EngCreateSemaphore();
    if (!hFontNameSemaphore) hFontNameSemaphore = EngCreateSemaphore();
    return hDddSemaphore && hFontNameSemaphore;
}

void DDI_DeleteDriverLocks(void) {
    if (hDddSemaphore) EngDeleteSemaphore(hDddSemaphore);
    if (hFontNameSemaphore) EngDeleteSemaphore(hFontNameSemaphore);
    hDddSemaphore = hFontNameSemaphore = nullptr;
}

ULONG PickDefaultHTPatSize(ULONG xDpi, ULONG yDpi, BOOL eightBit) {
    ULONG dpi = std::min(xDpi, yDpi);
    ULONG size = dpi >= 2400 ? HT_PATSIZE_16x16_M
                 : dpi >= 1800 ? HT_PATSIZE_14x14_M
                 : dpi >= 1200 ? HT_PATSIZE_12x12_M
                 : dpi >= 900  ? HT_PATSIZE_10x10_M
                 : dpi >= 400  ? HT_PATSIZE_8x8_M
                 : dpi < 180   ? HT_PATSIZE_4x4_M
                               : HT_PATSIZE_6x6_M;
    return eightBit && size >= 2 ? size - 2 : size;
}

int FillPsDevData(PDEV* pdev, const TRVDEVMODE* dm, LPCWSTR deviceName) {
    pdev->signature = pdev->signatureEnd = PDEV_SIGNATURE;
    pdev->ddiState = 0;
    pdev->printerData = (PrinterData*)HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(PrinterData));
    if (!pdev->printerData) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    CdddHandle* cddd = cddd_ConvertHandle(pdev->mainDdd, pdev->companionDdd);
    if (!cddd) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    bool ok = pd_GetPrinterData(pdev->printer, pdev->printerData, cddd) != 0;
    if (ok && dm) {
        ok = cdm_IsDevmode(cddd, &dm->dmPublic, pdev->printerData) == 1;
        if (ok)
            dmCopyTRVDEVMODE(&pdev->jobDevmode, dm, 1);
        else
            SetLastError(ERROR_INVALID_PARAMETER); // another driver's or model's DEVMODE
    } else if (ok) {
        ok = cdm_SetDefaultDevmode(cddd, &pdev->jobDevmode, nullptr, deviceName) == 1;
    }
    // Resolution and scale divide the page geometry: a DEVMODE without them
    // cannot be printed.
    if (ok && (DDMS_GetShort(pdev, DDM_PRINTQUALITY) <= 0 || DDMS_GetShort(pdev, DDM_SCALE) <= 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = false;
    }
    if (ok && SetFormMetrics(pdev) != 1) {
        SetLastError(ERROR_INVALID_DATA); // no paper of the description or the spooler fits
        ok = false;
    }
    if (ok) {
        pdev->copyCount = (DWORD)DDMS_GetShort(pdev, DDM_COPIES);
        pdev->devFonts.substTable = ttsb_CurrentTrueTypeSubstTable(pdev->printer, 0);
        if (!pdev->devFonts.substTable) pdev->devFonts.substTable = ttsb_DefaultTrueTypeSubstTable(cddd);
        pdev->logicalResolution =
            (DWORD)DDMS_GetShort(pdev, DDM_PRINTQUALITY) * (DWORD)DDMS_GetShort(pdev, DDM_SCALE) / 100;
        pdev->fax.faxDevice = vqLib_WhatDevice(pdev->mainDdd, pdev->companionDdd) == VQ_DEVICE_FAX ? 1 : 0;
        pdev->startDocFlag = 0;
    }
    cddd_HandleFree(cddd);
    return ok ? 1 : 0;
}

int FillPsDevCaps(PDEV* pdev, const AppMarginInfo* margins, ULONG size, GDIINFO* caps) {
    Extent paper{}, printable{};
    POINT offset{};
    if (!PrintableArea(pdev, margins, &paper, &printable, &offset)) return 0;
    DWORD dpi = (DWORD)DDMS_GetShort(pdev, DDM_PRINTQUALITY);
    DWORD scale = (DWORD)DDMS_GetShort(pdev, DDM_SCALE);
    bool colour = DDMS_GetShort(pdev, DDM_COLOR) == DMCOLOR_COLOR;

    GDIINFO g = {};
    g.ulVersion = kGdiInfoVersion;
    g.ulTechnology = DT_RASPRINTER;
    g.ulHorzSize = printable.width > 0 ? w40c_Round((DWORD)printable.width, 10, scale) : 0;
    g.ulVertSize = printable.length > 0 ? w40c_Round((DWORD)printable.length, 10, scale) : 0;
    g.ulHorzRes = (ULONG)ToPixels(printable.width, dpi);
    g.ulVertRes = (ULONG)ToPixels(printable.length, dpi);
    g.cBitsPixel = colour ? 24 : 1;
    g.cPlanes = 1;
    g.ulNumColors = colour ? (DDMS_GetBool(pdev, DDM_COLOR_DEPTH) == 1 ? 0xFFFFFF : 16) : 2;
    g.ulLogPixelsX = g.ulLogPixelsY = pdev->logicalResolution;
    g.flTextCaps = kTextCaps;
    g.ulAspectX = g.ulAspectY = dpi;
    g.ulAspectXY = dpi * 1414 / 1000;
    g.xStyleStep = g.yStyleStep = 1;
    g.denStyleStep = (LONG)(dpi / 25);
    g.ptlPhysOffset = {ToPixels(offset.x, dpi), ToPixels(offset.y, dpi)};
    g.szlPhysSize = {ToPixels(paper.width, dpi), ToPixels(paper.length, dpi)};
    g.ciDevice = DefDevHTInfo.ColorInfo;
    g.ulDevicePelsDPI = DefDevHTInfo.DevPelsDPI;
    g.ulPrimaryOrder = 0;
    g.ulHTPatternSize =
        DefDevHTInfo.HTPatternSize > HT_PATSIZE_MAX_INDEX ? DefDevHTInfo.HTPatternSize : PickDefaultHTPatSize(dpi, dpi, FALSE);
    g.ulHTOutputFormat = colour && DDMS_GetShort(pdev, DDM_COLORMODE) != 1 ? HT_FORMAT_4BPP : HT_FORMAT_1BPP;
    g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;

    jobCtrl_privateEscape_init(pdev);
    memcpy(caps, &g, std::min<ULONG>(size, sizeof g));
    return 1;
}

int FillPsDevInfo(PDEV* pdev, ULONG size, DEVINFO* info) {
    DEVINFO d = {};
    d.flGraphicsCaps = kGraphicsCaps;
    if (DDMS_GetBool(pdev, DDM_JCL_PREPARED) == 0) d.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    if (pdev->devFonts.count > 0) {
        int index = FontID2FontIndex(pdev, DDMS_GetBool(pdev, DDM_DEVFONT_ID));
        if (index < 0) return Fail(ERROR_INVALID_PARAMETER);
        const DEVFONTINFO& font = pdev->devFonts.fonts[index];
        LONG dpi = DDMS_GetShort(pdev, DDM_PRINTQUALITY);
        LONG height = (LONG)DDMS_GetShort(pdev, DDM_DEVFONT_SIZE) * dpi / -720;
        SetFont(&d.lfDefaultFont, font.faceName, height, font.charSet, font.pitchAndFamily);
        SetFont(&d.lfAnsiVarFont, u"Helvetica", height, 0, 34);
        SetFont(&d.lfAnsiFixFont, u"Courier", height, 0, 49);
    }
    d.cFonts = pdev->devFonts.ntfmCount; // the faces DrvQueryFont describes, 1..cFonts
    d.iDitherFormat = BMF_24BPP;
    if (pdev->palette) EngDeletePalette(pdev->palette);
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!pdev->palette) return 0;
    d.hpalDefault = pdev->palette;
    memcpy(info, &d, std::min<ULONG>(size, sizeof d));
    return 1;
}

void FreePdevMemory(PDEV* pdev) {
    ttsb_FreeTrueTypeSubstTable(pdev->devFonts.substTable);
    pdev->devFonts.substTable = nullptr;
    if (pdev->printerData) HeapFree(pdev->heap, 0, pdev->printerData);
    pdev->printerData = nullptr;
    if (pdev->mainDdd && pdev->companionDdd && pdev->mainDdd->isOpen) ddd_CloseFile(pdev->mainDdd, pdev->companionDdd);
    for (FORMREC* form : {&pdev->outputForm, &pdev->currentForm})
        if (form->paper) ddd_Free((void**)&form->paper, DDD_FREE_OWN_TYPE);
    HeapDestroy(pdev->heap); // the PDEV goes with it
}

DHPDEV DDI_DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                         ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName, HANDLE hDriver) {
    if (!pdevcaps || !pdi || !hdev || !hDriver) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE heap = HeapCreate(0, PDEV_HEAP_INITIAL, 0);
    PDEV* pdev = heap ? (PDEV*)HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PDEV)) : nullptr;
    if (!pdev) {
        if (heap) HeapDestroy(heap);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pdev->heap = heap;
    pdev->printer = hDriver;
    pdev->engineDevice = hdev;

    // The resource library belongs to the process attach and detach: other
    // PDEVs still use it when this binding fails.
    if (ddm_AccessInit(driver_get_hInstance()) != 1) {
        ddm_AccessEnd();
        HeapDestroy(heap);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }

    TRVDEVMODE* dm = nullptr;
    AppMarginInfo margins = {};
    bool hasMargins = false;
    bool ok = true;
    if (pdm) {
        dm = (TRVDEVMODE*)HeapAlloc(heap, 0, sizeof(TRVDEVMODE));
        if (!dm) {
            ok = Fail(ERROR_NOT_ENOUGH_MEMORY);
        } else if (!TakeDevmode(pdm, dm, &margins, &hasMargins)) {
            ok = Fail(ERROR_INVALID_PARAMETER);
        }
    }
    if (ok) ok = OpenDescription(pdev);
    if (!ok) {
        if (pdev->mainDdd && pdev->companionDdd && pdev->mainDdd->isOpen)
            ddd_CloseFile(pdev->mainDdd, pdev->companionDdd);
        HeapDestroy(heap);
        ddm_AccessEnd();
        return nullptr;
    }

    EnablePDEVDeviceFonts(pdev); // without device fonts text is downloaded
    ok = FillPsDevData(pdev, dm, pwszDeviceName) == 1;
    if (dm) HeapFree(heap, 0, dm);
    pdev->headerFooter = nullptr;
    pdev->jobInfoList = nullptr;
    pdev->imageRotation = nullptr;
    pdev->imageModule = nullptr;
    if (ok) ok = FillPsDevCaps(pdev, hasMargins ? &margins : nullptr, cjCaps, (GDIINFO*)pdevcaps) == 1;
    if (ok) ok = FillPsDevInfo(pdev, cjDevInfo, pdi) == 1;
    if (!ok) {
        DWORD error = GetLastError();
        if (pdev->palette) EngDeletePalette(pdev->palette);
        FreePdevMemory(pdev);
        ddm_AccessEnd();
        SetLastError(error);
        return nullptr;
    }
    if (phsurfPatterns) memset(phsurfPatterns, 0, cPat * sizeof *phsurfPatterns);
    return (DHPDEV)pdev;
}

void DDI_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (PDEV* pdev = PdevOf(dhpdev)) pdev->engineDevice = hdev;
}

HSURF DDI_DrvEnableSurface(DHPDEV dhpdev) {
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return nullptr;
    DWORD dpi = (DWORD)DDMS_GetShort(pdev, DDM_PRINTQUALITY);
    const FORMREC& form = pdev->currentForm;
    SIZEL size = {(LONG)PSRealToPixel((DWORD)(form.right - form.left), dpi),
                  (LONG)PSRealToPixel((DWORD)(form.bottom - form.top), dpi)};
    HSURF surface = EngCreateDeviceSurface((DHSURF)pdev, size, BMF_24BPP);
    if (!surface) return nullptr;
    if (!EngAssociateSurface(surface, pdev->engineDevice, kSurfaceHooks)) {
        DWORD error = GetLastError();
        EngDeleteSurface(surface);
        SetLastError(error);
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

void DDI_DrvDisableSurface(DHPDEV dhpdev) {
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev || !pdev->surface) return;
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

void DDI_DrvDisablePDEV(DHPDEV dhpdev) {
    PDEV* pdev = PdevOf(dhpdev);
    if (!pdev) return;
    if (pdev->palette) EngDeletePalette(pdev->palette);
    pdev->palette = nullptr;
    // A job the engine ended as aborted keeps its store and objects until
    // here: they go now, and nothing more of it is sent.
    if (pdev->pJobData || pdev->printerObject || pdev->headerFooter || pdev->tolmHeader || pdev->fax.recipients) {
        jobCtrl_AbortDoc(pdev);
        jobCtrl_Disable(pdev);
    }
    xlfont_FreeCache(pdev); // fonts of a page never sent: only the records are freed
    PDL_ClearDEVDATA(pdev);
    FreePdevMemory(pdev);
    ddm_AccessEnd();
}

// Everything that can fail is settled before anything moves: a refused
// reset leaves the old PDEV with its whole job and the new one with none of
// it. What moves lives in global memory, not on the old PDEV's heap, which
// goes with the old PDEV.
BOOL DDI_DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    PDEV* oldPdev = PdevOf(dhpdevOld);
    PDEV* newPdev = PdevOf(dhpdevNew);
    if (!oldPdev || !newPdev) return FALSE;
    bool carry = (oldPdev->ddiState & DDI_IN_DOCUMENT) || oldPdev->startDocFlag;
    if (!carry) {
        PDL_CopyDEVDATA(oldPdev, newPdev);
        newPdev->firstPageDevmode = oldPdev->firstPageDevmode;
        return TRUE;
    }

    // The new job DEVMODE, built aside.
    TRVDEVMODE* dm = (TRVDEVMODE*)HeapAlloc(newPdev->heap, 0, sizeof(TRVDEVMODE));
    if (!dm) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    bool open = jobCtrl_isJobOpened(oldPdev) == 1;
    bool ok = true;
    if (open) {
        *dm = oldPdev->jobDevmode;
        for (WORD id : kPaperItems)
            if (ok) ok = CopyItem(id, dm, newPdev->printerData, &newPdev->jobDevmode, newPdev->printerData);
    } else {
        *dm = newPdev->jobDevmode;
        dmCopyNONDEVDAT(dm, &oldPdev->jobDevmode);
        if (newPdev->fax.faxDevice)
            ok = copyFAXDATA(dm, newPdev->printerData, &oldPdev->jobDevmode, oldPdev->printerData);
    }
    // The job state machine's own check, on the job state the new PDEV
    // would hold; put back when it refuses.
    if (!ok) SetLastError(ERROR_INVALID_PARAMETER); // an item of the DEVMODEs could not be copied
    PAGECTRL pageCtrl = newPdev->pageCtrl;
    JOBINFO* jobInfo = ok ? (JOBINFO*)HeapAlloc(newPdev->heap, 0, sizeof(JOBINFO)) : nullptr;
    if (ok && !jobInfo) ok = Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (ok) {
        *jobInfo = newPdev->jobInfo;
        newPdev->pageCtrl = oldPdev->pageCtrl;
        newPdev->jobInfo = oldPdev->jobInfo;
        if (jobCtrl_ResetDC(newPdev, oldPdev) != 0) {
            newPdev->pageCtrl = pageCtrl;
            newPdev->jobInfo = *jobInfo;
            ok = Fail(ERROR_INVALID_PARAMETER);
        }
    }
    if (jobInfo) HeapFree(newPdev->heap, 0, jobInfo);
    if (!ok) {
        HeapFree(newPdev->heap, 0, dm);
        return FALSE;
    }

    // The job moves.
    PDL_CopyDEVDATA(oldPdev, newPdev);
    if (oldPdev->printerObject) { // a job carried by the start-doc flag alone
        if (newPdev->printerObject) Printer_Delete(newPdev->printerObject);
        Move(newPdev->printerObject, oldPdev->printerObject);
        newPdev->printerObject->pdev = newPdev;
    }
    newPdev->layoutInfo = oldPdev->layoutInfo;
    if (newPdev->fax.recipients) GlobalFree(newPdev->fax.recipients);
    newPdev->fax = oldPdev->fax;
    oldPdev->fax.recipients = nullptr; // moved with the record
    newPdev->privateEscape = oldPdev->privateEscape;
    newPdev->tolmJob = oldPdev->tolmJob;
    Move(newPdev->pJobData, oldPdev->pJobData);
    Move(newPdev->headerFooter, oldPdev->headerFooter);
    Move(newPdev->jobInfoList, oldPdev->jobInfoList);
    Move(newPdev->pendingImages, oldPdev->pendingImages);
    Move(newPdev->colorConv, oldPdev->colorConv);
    Move(newPdev->colorJudge, oldPdev->colorJudge);
    Move(newPdev->imageModule, oldPdev->imageModule);
    Move(newPdev->imageRotation, oldPdev->imageRotation);
    Move(newPdev->tolmHeader, oldPdev->tolmHeader);
    newPdev->jobDevmode = *dm;
    HeapFree(newPdev->heap, 0, dm);
    if (open && !oldPdev->jobInfo.outputPaperAsInput) {
        if (newPdev->outputForm.paper) ddd_Free((void**)&newPdev->outputForm.paper, DDD_FREE_OWN_TYPE);
        newPdev->outputForm = oldPdev->outputForm;
        oldPdev->outputForm.paper = nullptr; // moved with the form
    }
    newPdev->ddiState |= DDI_JOB_CARRIED | (oldPdev->ddiState & (DDI_IN_DOCUMENT | DDI_FIRST_PAGE));
    newPdev->firstPageDevmode = oldPdev->firstPageDevmode;
    return TRUE;
}
