// The job's output layer: the job data store on the PDEV, the redirects of
// the page-level events, the session and page primitives, and the
// automatic-colour state of the current page. It records no command blocks
// and replays no stored pages.
#include "joboutput.h"

#include "colorjudge.h"
#include "ddm_ids.h"
#include "jobdata.h"
#include "pdev.h"
#include "pdev_util.h"
#include "resource_lib.h"
#include "tolmcmnt.h"
#include "xl_page.h"
#include "xl_printer.h"

#include <cmath>
#include <cstring>

namespace {

// The job flags a page-level event needs.
constexpr DWORD kPhysicalPageOpen = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE;
constexpr DWORD kLogicalPageOpen = kPhysicalPageOpen | JOBFLAG_LOGICAL_PAGE;

// The PCL XL MediaSize code of a custom size (the letter Q).
constexpr WORD kCustomMediaSize = 81;
// CustomMediaSizeUnits: millimetres.
constexpr BYTE kMillimetres = 1;
// Page colour modes.
constexpr DWORD kColorUndecided = 0;
// Colour comments by the low nibble of the colour byte; 0 writes none.
constexpr BYTE kColorComments[16] = {0, 1, 3}; // 1 monochrome page, 2 colour page

bool HasFlags(const PDEV* pdev, DWORD flags) { return (pdev->pageCtrl.jobFlags & flags) == flags; }

bool HeaderOut(const PDEV* pdev) { return HasFlags(pdev, JOBFLAG_HEADER_SENT); }

// A page is being stored and the event's recording bit is set.
bool Records(const PDEV* pdev, DWORD recordBit) {
    DWORD want = PAGESTORE_IN_USE | PAGESTORE_STORING | recordBit;
    return (pdev->pageCtrl.pageStoringWord & want) == want;
}

bool FormRegistration(const PDEV* pdev) { return pdev->jobInfo.formRegistration != 0; }

// Whether the page's few-colour record is still counting.
LONG FewColorEnabled(const PDEV* pdev) { return pdev->pageCtrl.fewColor.counting; }

int _spoolout_startjob(PDEV* pdev) {
    // DDM 21 is 0 when the vertical resolution is the horizontal one.
    SHORT x = DDMS_GetShort(pdev, DDM_PRINTQUALITY), y = DDMS_GetShort(pdev, DDM_YRESOLUTION);
    if (y <= 0) y = x;
    if (x <= 0) return -1; // no unit of measure to begin the session with
    BYTE errorReport = DDMS_GetBool(pdev, DDM_SESSION_ERROR_REPORT) ? 3 : 0;
    int result = xl_beginsession(pdev, (WORD)x, (WORD)y, 0, errorReport);
    result |= xl_opendatasource(pdev, 0, 1);
    return result ? -1 : 0;
}

int _spoolout_endjob(PDEV* pdev) {
    if (FormRegistration(pdev)) return 0;
    int result = xl_closedatasource(pdev);
    result |= xl_endsession(pdev);
    return result ? -1 : 0;
}

// The colour comment and BeginPage. The MediaSource and MediaSize attributes
// are single bytes: a value they cannot carry is refused before anything is
// written, as is a custom size that is missing or not finite.
int _spoolout_startpage(PDEV* pdev, BYTE colour, WORD mediaSource, WORD mediaSize, const FLOAT customSize[2]) {
    if ((SHORT)mediaSource >= 0 && mediaSource > 0xFF) return -1;
    if (mediaSize > 0xFF) return -1;
    bool custom = mediaSize == kCustomMediaSize;
    if (custom && (!customSize || !std::isfinite(customSize[0]) || !std::isfinite(customSize[1]))) return -1;
    int result = 0;
    BYTE comment = kColorComments[colour & 0x0F];
    if (comment) result |= xl_colorcomment(pdev, comment);
    WORD size = custom ? (WORD)(mediaSize | XL_PAGE_OMIT) : mediaSize;
    result |= xl_beginpage(pdev, 0, mediaSource, size, custom ? customSize[0] : 0.0f, custom ? customSize[1] : 0.0f,
                           kMillimetres, nullptr, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT, XL_PAGE_OMIT);
    // The page's record in the job-information comment; a page whose record
    // cannot be added still prints.
    if (result == 0) tolmcmnt_setPageInfo(pdev);
    return result ? -1 : 0;
}

int _spoolout_showpage(PDEV* pdev) { return xl_endpage(pdev, 0) ? -1 : 0; }

int _spoolout_endpage(PDEV*) { return 0; }

int _spoolout_setcoordinate(PDEV* pdev, const trvxform* xform) {
    return Printer_SetCoordinate(pdev->printerObject, xform) ? -1 : 0;
}

} // namespace

// ---------------------------------------------------------------- the store
int jobOutput_enable(PDEV* pdev) {
    if (!pdev) return -1;
    pdev->pageCtrl.pageStoringWord = 0;
    // A store still on the PDEV belongs to an earlier job that never reached
    // its disable; nothing else refers to it.
    if (pdev->pJobData) jobData_disable(pdev->pJobData);
    pdev->pJobData = jobData_enable(resource_get_hInstance());
    return pdev->pJobData ? 0 : -1;
}

int jobOutput_disable(PDEV* pdev) {
    if (!pdev) return -1;
    pdev->pageCtrl.pageStoringWord = 0;
    int result = pdev->pJobData ? jobData_disable(pdev->pJobData) : 0;
    pdev->pJobData = nullptr;
    return result;
}

int jobOutput_open(PDEV* pdev, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId) {
    if (!pdev) return -1;
    pdev->pageCtrl.pageStoringWord = 0;
    fewColor_init(&pdev->pageCtrl.fewColor, 0, 0, 0);
    return jobData_open(pdev->pJobData, printer, outputFile, docName, jobId);
}

int jobOutput_close(PDEV* pdev, BOOL success) {
    if (!pdev || !pdev->pJobData) return -1;
    return jobData_isOpened(pdev->pJobData) == 1 ? jobData_close(pdev->pJobData, success) : 0;
}

int jobOutput_openPrinter(PDEV* pdev, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId) {
    if (!pdev) return -1;
    return jobData_openPrinter(pdev->pJobData, printer, outputFile, docName, jobId);
}

int jobOutput_closePrinter(PDEV* pdev, BOOL success) {
    if (!pdev || !pdev->pJobData) return -1;
    HANDLE held = pdev->pJobData->printer;
    // The engine's handle (the PDEV's, which the job's output also keeps) is
    // only released; a store without a handle has nothing to end either.
    if (!held || held == pdev->printer || held == pdev->jobInfo.printer)
        return jobData_close(pdev->pJobData, success);
    return jobData_closePrinter(pdev->pJobData, success);
}

int jobOutput_spool_write(PDEV* pdev, DWORD count, const void* bytes) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    return jobData_spool_write(pdev->pJobData, count, bytes) == (int)count ? 0 : -1;
}

// ---------------------------------------------------------------- redirects
int jobOutput_redirect_startpage(PDEV* pdev, BYTE colour, WORD mediaSource, WORD mediaSize,
                                 const FLOAT customSize[2]) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    // Recording the start of page as a command block of the stored page
    // (with the PushGS that frames its content) is not available: refused.
    if (Records(pdev, PAGESTORE_REC_STARTPAGE)) return -1;
    if (FormRegistration(pdev)) return 0; // a form carries no BeginPage
    return _spoolout_startpage(pdev, colour, mediaSource, mediaSize, customSize);
}

int jobOutput_redirect_showpage(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    // Recording the show page (PopGS and its command block) is not available.
    if (Records(pdev, PAGESTORE_REC_SHOWPAGE)) return -1;
    return _spoolout_showpage(pdev);
}

int jobOutput_redirect_endpage(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    // Recording the end of page as a command block is not available.
    if (Records(pdev, PAGESTORE_REC_ENDPAGE)) return -1;
    return _spoolout_endpage(pdev);
}

int jobOutput_redirect_setcoordinate(PDEV* pdev, const trvxform* xform) {
    if (!pdev) return -1;
    if (!HasFlags(pdev, kPhysicalPageOpen)) return 0; // no page to place it on yet
    if (!xform) return -1;
    // Recording the page transform as a command block (and registering it
    // with the printer object without output) is not available.
    if (Records(pdev, PAGESTORE_REC_SETCOORDINATE)) return -1;
    return _spoolout_setcoordinate(pdev, xform);
}

// ---------------------------------------------------------------- session and transform
int jobOutput_spoolout_startjob(PDEV* pdev) { return pdev ? _spoolout_startjob(pdev) : -1; }

int jobOutput_spoolout_endjob(PDEV* pdev) { return pdev ? _spoolout_endjob(pdev) : -1; }

int jobOutput_spoolout_setcoordinate(PDEV* pdev, const trvxform* xform) {
    return pdev && xform ? _spoolout_setcoordinate(pdev, xform) : -1;
}

// ---------------------------------------------------------------- automatic colour
int jobOutput_informEndDDI(PDEV* pdev) {
    if (!pdev || !HasFlags(pdev, kLogicalPageOpen)) return -1;
    DWORD word = pdev->pageCtrl.pageStoringWord;
    bool stored = (word & (PAGESTORE_IN_USE | PAGESTORE_STORING)) == (PAGESTORE_IN_USE | PAGESTORE_STORING);
    bool flushDue = stored && !(word & PAGESTORE_KEEP) && pdev->pageCtrl.pageColorMode != kColorUndecided &&
                    !FewColorEnabled(pdev);
    // Sending the stored page on at once, now that its colour is known, needs
    // the replay of stored pages, which is not available: refused.
    return flushDue ? -1 : 0;
}
