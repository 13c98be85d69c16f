// The job's output layer: the job data store on the PDEV, the redirects of
// the page-level events (recorded as command blocks while a page is stored),
// the session and page primitives, page storing and the replay of stored
// pages, and the automatic-colour state of the current page.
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
#include <cstddef>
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

void PutFloat(BYTE* p, FLOAT f) {
    DWORD v;
    memcpy(&v, &f, 4);
    cmdBlock_putLe(p, v, 4);
}
FLOAT GetFloat(const BYTE* p) {
    DWORD v = cmdBlock_getLe(p, 4);
    FLOAT f;
    memcpy(&f, &v, 4);
    return f;
}
void PutMatrix(BYTE* p, const trvxform* m) {
    const FLOAT v[6] = {m->eM11, m->eM12, m->eM21, m->eM22, m->eDx, m->eDy};
    for (int i = 0; i < 6; ++i) PutFloat(p + 4 * i, v[i]);
}
trvxform GetMatrix(const BYTE* p) {
    return trvxform{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12), GetFloat(p + 16), GetFloat(p + 20)};
}

// The page-geometry block of layoutInfo kept with a start of page: its
// bytes 36 to 67, the output paper.
constexpr size_t kGeometryOffset = offsetof(LAYOUTINFO, outputPaper);
constexpr size_t kGeometrySize = 32;
static_assert(kGeometryOffset == 36 && sizeof(PAPERINFO) == kGeometrySize, "page-geometry block");

// The stored media source of a page start without a tray.
constexpr BYTE kNoSource = 0xFF;

// The 52 startpage parameters: colour byte, media source, size code, an
// unused byte, the custom size (f32 millimetres), the page geometry, the
// page's tray (i16), two unused bytes and the page kind (i32). Media source
// and size must fit their bytes.
int StartPageParams(const PDEV* pdev, BYTE colour, WORD mediaSource, WORD mediaSize, const FLOAT customSize[2],
                    BYTE* p) {
    if ((SHORT)mediaSource >= 0 && mediaSource > 0xFF) return -1;
    if (mediaSize > 0xFF) return -1;
    memset(p, 0, CMDBLOCK_STARTPAGE_SIZE);
    p[0] = colour;
    p[1] = (SHORT)mediaSource < 0 ? kNoSource : (BYTE)mediaSource;
    p[2] = (BYTE)mediaSize;
    PutFloat(p + 4, customSize ? customSize[0] : 0.0f);
    PutFloat(p + 8, customSize ? customSize[1] : 0.0f);
    memcpy(p + 12, (const BYTE*)&pdev->layoutInfo + kGeometryOffset, kGeometrySize);
    cmdBlock_putLe(p + 44, (WORD)pdev->pageCtrl.pageTray, 2);
    cmdBlock_putLe(p + 48, pdev->pageCtrl.pageKind, 4);
    return 0;
}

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
    if (Records(pdev, PAGESTORE_REC_STARTPAGE)) {
        // The start of page becomes a command block, replaced at the replay;
        // the PushGS framing the page's content stays in the stream.
        int result = 0;
        if (!FormRegistration(pdev)) {
            BYTE params[CMDBLOCK_STARTPAGE_SIZE];
            if (StartPageParams(pdev, colour, mediaSource, mediaSize, customSize, params) != 0) return -1;
            result |= jobData_page_writeCmdBlock(pdev->pJobData, CMDBLOCK_STARTPAGE, sizeof params, params);
        }
        result |= xl_pushgs(pdev);
        return result ? -1 : 0;
    }
    if (FormRegistration(pdev)) return 0; // a form carries no BeginPage
    return _spoolout_startpage(pdev, colour, mediaSource, mediaSize, customSize);
}

int jobOutput_redirect_showpage(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    if (Records(pdev, PAGESTORE_REC_SHOWPAGE)) {
        int result = xl_popgs(pdev);
        result |= jobData_page_writeCmdBlock(pdev->pJobData, CMDBLOCK_SHOWPAGE, 0, nullptr);
        return result ? -1 : 0;
    }
    return _spoolout_showpage(pdev);
}

int jobOutput_redirect_endpage(PDEV* pdev) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    if (Records(pdev, PAGESTORE_REC_ENDPAGE))
        return jobData_page_writeCmdBlock(pdev->pJobData, CMDBLOCK_ENDPAGE, 0, nullptr) ? -1 : 0;
    return _spoolout_endpage(pdev);
}

int jobOutput_redirect_setcoordinate(PDEV* pdev, const trvxform* xform) {
    if (!pdev) return -1;
    if (!HasFlags(pdev, kPhysicalPageOpen)) return 0; // no page to place it on yet
    if (!xform) return -1;
    if (Records(pdev, PAGESTORE_REC_SETCOORDINATE)) {
        BYTE params[CMDBLOCK_SETCOORDINATE_SIZE];
        PutMatrix(params, xform);
        int result = jobData_page_writeCmdBlock(pdev->pJobData, CMDBLOCK_SETCOORDINATE, sizeof params, params);
        // Later transforms of the page are compared with this one.
        result |= Printer_SetCoordinate_Virtual(pdev->printerObject, xform);
        return result ? -1 : 0;
    }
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
    // A page whose start could not be sent from the store is lost: the
    // caller learns it.
    if (flushDue && jobOutput_flushCurrentPage_forColors(pdev) != 0) return -1;
    return 0;
}

int jobOutput_flushCurrentPage_forColors(PDEV* pdev) {
    if (!pdev || !pdev->pJobData || pdev->pageCtrl.storedCount != 0) return -1;
    WORD page = pdev->pageCtrl.firstStored;
    int result = jobOutput_pageStoring_stop(pdev, page);
    result |= jobOutput_output_aStoredPage_withOtherPageColor(pdev, page, CMDBLOCK_REPLACE_STARTPAGE, nullptr, -1, 0,
                                                              0xFFFF);
    result |= jobOutput_pageStoring_dispose(pdev);
    return result ? -1 : 0;
}

// ---------------------------------------------------------------- page storing
namespace {

constexpr DWORD kReasons = PAGESTORE_KEEP | PAGESTORE_REC_STARTPAGE | PAGESTORE_REC_SHOWPAGE |
                           PAGESTORE_REC_ENDPAGE | PAGESTORE_REC_SETCOORDINATE;
static_assert(sizeof(fewColorInfo) == sizeof(((pageInfo*)nullptr)->fewColorInfo), "few-colour record of a page");

int GetPageInfo(PDEV* pdev, WORD page, pageInfo* item) {
    return jobData_page_getPageInfo(pdev->pJobData, page, sizeof *item, item);
}

int _pageStoring_setColorInfo(PDEV* pdev, DWORD mode, const fewColorInfo* fewColor, WORD page) {
    pageInfo item{};
    if (GetPageInfo(pdev, page, &item) != 0) return -1;
    item.colorMode = mode;
    memcpy(item.fewColorInfo, fewColor, sizeof item.fewColorInfo);
    return jobData_page_setPageInfo(pdev->pJobData, page, sizeof item, &item);
}

// The colour byte of a start of page from a colour mode: 2 colour, else 1.
BYTE _get_colorModeArg_forStartpage(DWORD mode) { return mode == 2 ? 2 : 1; }

int _replace_cmdblock_startpage(PDEV* pdev, const jobDataCmdBlockHeader& h, bool replace, BYTE colour,
                                WORD mediaSourceOverride) {
    if (h.length != CMDBLOCK_STARTPAGE_SIZE) return -1;
    BYTE p[CMDBLOCK_STARTPAGE_SIZE];
    if (jobData_page_readCmdBlockParam(pdev->pJobData, sizeof p, p) != 0) return -1;
    if (!replace) return 0;
    WORD source = mediaSourceOverride != 0xFFFF ? mediaSourceOverride : p[1] == kNoSource ? 0xFFFF : p[1];
    memcpy((BYTE*)&pdev->layoutInfo + kGeometryOffset, p + 12, kGeometrySize);
    pdev->pageCtrl.pageTray = (SHORT)cmdBlock_getLe(p + 44, 2);
    pdev->pageCtrl.pageKind = cmdBlock_getLe(p + 48, 4);
    if (FormRegistration(pdev)) return 0;
    const FLOAT size[2] = {GetFloat(p + 4), GetFloat(p + 8)};
    return _spoolout_startpage(pdev, colour, source, p[2], size);
}

int _replace_cmdblock_setcoordinate(PDEV* pdev, const jobDataCmdBlockHeader& h, bool replace,
                                    const trvxform* matrix) {
    if (h.length != CMDBLOCK_SETCOORDINATE_SIZE || !matrix) return -1;
    BYTE p[CMDBLOCK_SETCOORDINATE_SIZE];
    if (jobData_page_readCmdBlockParam(pdev->pJobData, sizeof p, p) != 0) return -1;
    if (!replace) return 0;
    trvxform stored = GetMatrix(p), product{};
    _concat_trvXform(&product, &stored, matrix);
    return _spoolout_setcoordinate(pdev, &product);
}

int ReplayBlocks(PDEV* pdev, DWORD flags, BYTE colour, const trvxform* matrix, WORD mediaSource) {
    jobData* jd = pdev->pJobData;
    BYTE piece[1024];
    for (;;) {
        int got;
        while ((got = jobData_page_readToNextCmdBlock(jd, sizeof piece, piece)) > 0)
            if (jobData_spool_write(jd, (DWORD)got, piece) != got) return -1;
        if (got < 0) return -1;
        jobDataCmdBlockHeader h{};
        int header = jobData_page_readCmdBlockHeader(jd, &h);
        // Only the end of the page ends the replay quietly: a header that
        // cannot be read means a damaged or truncated page.
        if (header == CMDBLOCK_NO_MORE) return 0;
        if (header != 0) return -1;
        int result;
        switch (h.id) {
        case CMDBLOCK_STARTPAGE:
            result = _replace_cmdblock_startpage(pdev, h, (flags & CMDBLOCK_REPLACE_STARTPAGE) != 0, colour,
                                                 mediaSource);
            break;
        case CMDBLOCK_SHOWPAGE:
            result = h.length != 0 ? -1 : (flags & CMDBLOCK_REPLACE_SHOWPAGE) ? _spoolout_showpage(pdev) : 0;
            break;
        case CMDBLOCK_ENDPAGE:
            result = h.length != 0 ? -1 : (flags & CMDBLOCK_REPLACE_ENDPAGE) ? _spoolout_endpage(pdev) : 0;
            break;
        case CMDBLOCK_SETCOORDINATE:
            result = _replace_cmdblock_setcoordinate(pdev, h, (flags & CMDBLOCK_REPLACE_SETCOORDINATE) != 0, matrix);
            break;
        default: result = -1; break;
        }
        if (result != 0) return -1;
    }
}

} // namespace

int _pageStoring_getColorInfo(PDEV* pdev, DWORD* mode, fewColorInfo* fewColor, WORD page) {
    if (!pdev || !mode || !fewColor) return -1;
    pageInfo item{};
    if (GetPageInfo(pdev, page, &item) != 0) return -1;
    *mode = item.colorMode;
    memcpy(fewColor, item.fewColorInfo, sizeof *fewColor);
    return 0;
}

int jobOutput_pageStoring_init(PDEV* pdev, WORD firstPage, WORD growth) {
    if (!pdev || !HeaderOut(pdev) || pdev->pageCtrl.pageStoringWord != 0) return -1;
    pdev->pageCtrl.storedCount = 0;
    pdev->pageCtrl.firstStored = firstPage;
    pdev->pageCtrl.pageStoringWord = PAGESTORE_IN_USE;
    return jobData_page_startToUse(pdev->pJobData, firstPage, sizeof(pageInfo), growth);
}

int jobOutput_pageStoring_start(PDEV* pdev, WORD page, DWORD colorMode, DWORD reasons, LONG fewColorEnable,
                                WORD fewColorLimit, LONG fewColorMode) {
    if (!pdev || pdev->pageCtrl.pageStoringWord != PAGESTORE_IN_USE) return -1;
    if (reasons == 0 || (reasons & ~kReasons) != 0) return -1;
    if (jobData_page_startToStore(pdev->pJobData, page) != 0) return -1;
    pdev->pageCtrl.pageStoringWord = PAGESTORE_IN_USE | PAGESTORE_STORING | reasons;
    int result = 0;
    pdev->pageCtrl.pageColorMode = colorMode;
    if (colorMode > 2) result = -1;
    result |= fewColor_init(&pdev->pageCtrl.fewColor, fewColorEnable, fewColorLimit, fewColorMode);
    return result ? -1 : 0;
}

int jobOutput_pageStoring_stop(PDEV* pdev, WORD page) {
    if (!pdev) return -1;
    if ((pdev->pageCtrl.pageStoringWord & (PAGESTORE_IN_USE | PAGESTORE_STORING)) !=
        (PAGESTORE_IN_USE | PAGESTORE_STORING))
        return 0;
    int result = _pageStoring_setColorInfo(pdev, pdev->pageCtrl.pageColorMode, &pdev->pageCtrl.fewColor, page);
    result |= jobData_page_endToStore(pdev->pJobData);
    pdev->pageCtrl.pageStoringWord &= ~(PAGESTORE_STORING | kReasons);
    ++pdev->pageCtrl.storedCount;
    return result ? -1 : 0;
}

int jobOutput_pageStoring_dispose(PDEV* pdev) {
    if (!pdev) return -1;
    DWORD word = pdev->pageCtrl.pageStoringWord;
    if (!(word & PAGESTORE_IN_USE)) return 0;
    if (word & PAGESTORE_STORING) return -1;
    int result = jobData_page_endToUse(pdev->pJobData);
    pdev->pageCtrl.pageStoringWord = 0;
    pdev->pageCtrl.storedCount = 0;
    return result;
}

int jobOutput_pageStoring_setPaperInfo(PDEV* pdev, const PAPERINFO* paper, DWORD landscape, WORD page) {
    if (!pdev || !paper) return -1;
    pageInfo item{};
    if (GetPageInfo(pdev, page, &item) != 0) return -1;
    memcpy(item.paperInfo, paper, sizeof item.paperInfo);
    item.landscape = landscape;
    return jobData_page_setPageInfo(pdev->pJobData, page, sizeof item, &item);
}

int jobOutput_pageStoring_getPaperInfo(PDEV* pdev, PAPERINFO* paper, DWORD* landscape, WORD page) {
    if (!pdev || !paper || !landscape) return -1;
    pageInfo item{};
    if (GetPageInfo(pdev, page, &item) != 0) return -1;
    memcpy(paper, item.paperInfo, sizeof item.paperInfo);
    *landscape = item.landscape;
    return 0;
}

// ---------------------------------------------------------------- replay
int _concat_trvXform(trvxform* out, const trvxform* A, const trvxform* B) {
    if (!out || !A || !B) return -1;
    long double a = (long double)A->eM11 * B->eM11 + (long double)A->eM12 * B->eM21;
    long double b = (long double)A->eM11 * B->eM12 + (long double)A->eM12 * B->eM22;
    long double c = (long double)A->eM21 * B->eM11 + (long double)A->eM22 * B->eM21;
    long double d = (long double)A->eM21 * B->eM12 + (long double)A->eM22 * B->eM22;
    long double tx = (long double)A->eDx * B->eM11 + (long double)A->eDy * B->eM21 + B->eDx;
    long double ty = (long double)A->eDx * B->eM12 + (long double)A->eDy * B->eM22 + B->eDy;
    *out = trvxform{(FLOAT)a, (FLOAT)b, (FLOAT)c, (FLOAT)d, (FLOAT)tx, (FLOAT)ty};
    return 0;
}

int _get_margedColorModeArg(PDEV* pdev, BYTE* out, LONG page, LONG otherPage, LONG forced) {
    if (!pdev || !out) return -1;
    int result = 0;
    DWORD mode = 1;
    fewColorInfo record{};
    bool any = page >= 0 || otherPage >= 0;
    if (page >= 0 && otherPage >= 0) {
        DWORD m1 = 0, m2 = 0;
        fewColorInfo other{};
        result |= _pageStoring_getColorInfo(pdev, &m1, &record, (WORD)page);
        result |= _pageStoring_getColorInfo(pdev, &m2, &other, (WORD)otherPage);
        mode = (m1 == 2 || m2 == 2) ? 2 : 1;
        if (result == 0) result |= fewColor_margeInfo(&record, &other);
    } else if (any) {
        result |= _pageStoring_getColorInfo(pdev, &mode, &record, (WORD)(page >= 0 ? page : otherPage));
    }
    BYTE byte = forced ? 3 : _get_colorModeArg_forStartpage(mode);
    if (any && !forced) result |= fewColor_addColorCountBits(&record, byte, &byte);
    *out = byte;
    pdev->pageCtrl.pageColorMode = mode;
    pdev->pageCtrl.fewColorCount = record.counting ? (SHORT)record.count : 0;
    return result ? -1 : 0;
}

int _output_aStoredPage(PDEV* pdev, WORD page, DWORD flags, BYTE colour, const trvxform* matrix,
                        WORD mediaSource) {
    if (!pdev || !pdev->pJobData || !jobData_page_isEnable(pdev->pJobData)) return -1;
    if (jobData_page_startToRead(pdev->pJobData, page) != 0) return -1;
    // Every transform of the replay is sent: the cached state is the page
    // being drawn, not this one.
    INT previous = Printer_SetCGSControl(pdev->printerObject, 0);
    int result = ReplayBlocks(pdev, flags, colour, matrix, mediaSource);
    Printer_SetCGSControl(pdev->printerObject, previous);
    jobData_page_finishToRead(pdev->pJobData);
    return result;
}

int jobOutput_output_aStoredPage_withOtherPageColor(PDEV* pdev, LONG page, DWORD flags, const trvxform* matrix,
                                                    LONG otherPage, LONG forced, WORD mediaSource) {
    if (!pdev || !HeaderOut(pdev)) return -1;
    if (!(pdev->pageCtrl.pageStoringWord & PAGESTORE_IN_USE)) return 0;
    if (page >= 0 && otherPage >= 0 && page == otherPage) return -1;
    if (page < 0 || page > 0xFFFF) return -1;
    BYTE colour = 1;
    int result = _get_margedColorModeArg(pdev, &colour, page, otherPage, forced);
    result |= _output_aStoredPage(pdev, (WORD)page, flags, colour, matrix, mediaSource);
    return result ? -1 : 0;
}

// ---------------------------------------------------------------- form files
// Form files are not written yet: the registered page goes to the printer,
// as when the form file is switched off.
int jobOutput_changeSpool_forFormRegister(PDEV* pdev) { return pdev ? 0 : -1; }
int jobOutput_stopSpool_forFormRegister(PDEV* pdev) { return pdev ? 0 : -1; }
