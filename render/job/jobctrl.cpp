// The job and page state machine: the job opened at the document start,
// its header sent before the first page that draws, logical pages placed
// in the N-up cells of physical pages, duplex sheets counted, blank sheets
// inserted where the settings ask, and the job ended or aborted. Every
// page-level event goes out through the output layer's redirects.
//
// Not here: the page modes that store pages before they go out (poster,
// booklet, automatic colour, store-all, form registration: jobctrl_store),
// the PC-fax send sheet and the job sent once per destination
// (jobctrl_fax), and the job-information comment.
#include "jobctrl.h"

#include "colorconv.h"
#include "colorjudge.h"
#include "ctl2k.h"
#include "ctlfc_hf.h"
#include "ddm_ids.h"
#include "fax_address.h"
#include "faxctrl.h"
#include "fontsubst.h"
#include "image_pending.h"
#include "imgrot.h"
#include "jobinfo.h"
#include "joboutput.h"
#include "pagectrl.h"
#include "imgrot_judge.h"
#include "nupframe.h"
#include "pagemat.h"
#include "pdev.h"
#include "pdev_util.h"
#include "pesc_ctl.h"
#include "querydup.h"
#include "render_util.h"
#include "resource_lib.h"
#include "tolmcmnt.h"
#include "xl_page.h"
#include "xl_printer.h"

#include <cstring>
#include <vector>

namespace {

// Function version of the devices that take uncharged blank pages.
constexpr DWORD kUnchargedPageFunction = 0x1020000;
// The automatic tray, taken when the tray of a page cannot be read.
constexpr WORD kAutomaticTray = 7;

// The texts of the time stamps, by kind.
enum TimestampKind {
    TS_START_PAGE = 1,
    TS_END_PHYSICAL = 2,
    TS_END_LOGICAL = 3,
    TS_END_JOB = 4,
    TS_END_JOB_WITHOUT_ENDPAGE = 6,
    TS_END_JOB_WITH_LEFT_NUP = 7,
    TS_SKIP_BACKFACE = 8,
};

bool Flag(const PDEV* pdev, DWORD bit) { return (pdev->pageCtrl.jobFlags & bit) != 0; }
bool Aborted(const PDEV* pdev) { return Flag(pdev, JOBFLAG_ABORTED); }
bool Open(const PDEV* pdev) { return Flag(pdev, JOBFLAG_OPEN); }
// A fax device sending only the send sheet.
bool SendSheetOnly(const PDEV* pdev) { return pdev->fax.faxDevice && pdev->fax.faxMode == 1; }

int _timestamp_show(PDEV* pdev, int kind) {
    const char16_t* text;
    switch (kind) {
    case TS_START_PAGE: text = u"StartPage"; break;
    case TS_END_PHYSICAL: text = u"EndPage of Physical"; break;
    case TS_END_LOGICAL: text = u"EndPage of Logical"; break;
    case TS_END_JOB: text = u"EndJob"; break;
    case TS_END_JOB_WITHOUT_ENDPAGE: text = u"EndJob without EndPage"; break;
    case TS_END_JOB_WITH_LEFT_NUP: text = u"EndJob with left Nup"; break;
    case TS_SKIP_BACKFACE: text = u"skip backface of duplex"; break;
    default: return -1;
    }
    return _ctl2k_timestamp(pdev, text, 2);
}

bool Duplex(const PDEV* pdev) { return pdev->jobInfo.sidesPerSheet > 1; }

// Whether the images of the current page are turned 180 degrees, from the
// current layout.
int JudgeCurrentImageRotation(PDEV* pdev) {
    const JOBINFO& ji = pdev->jobInfo;
    const LAYOUTINFO& li = pdev->layoutInfo;
    IMGROTREQUEST request = {};
    request.landscape = li.landscape;
    request.paper = ji.outputPaperAsInput ? li.inputPaper : li.outputPaper;
    request.tray = li.currentTray;
    request.feedValue = (DWORD)DDMS_GetShort(pdev, DDM_FEED_ORIENTATION);
    request.nupCount = ji.booklet ? 2 : ji.nupCount;
    request.stapleEdge = ji.stapleEdge;
    request.punchEdge = ji.punchEdge;
    return JudgeImageRotation(pdev, &request);
}

// The frame lines around the N-up cells used on the side, drawn in the
// N-up frame's coordinates.
int DrawNupFrame(PDEV* pdev, int cells) {
    trvxform frame;
    if (pagemat_setPageMatrix_NupFrame(pdev, &frame) != 0) return -1;
    if (jobOutput_redirect_setcoordinate(pdev, &frame) != 0) return -1;
    return nupFrame_drawNupFrame(pdev, cells);
}

// Frees what the job made at its start.
int _releaseAllocatedResourceAtJob(PDEV* pdev) {
    int result = 0;
    if (pdev->printerObject) {
        Printer_Delete(pdev->printerObject);
        pdev->printerObject = nullptr;
    }
    Image_DisposeImageModule(&pdev->imageModule, &pdev->pendingImages);
    ColorJudge_DisposeColorJudgeInfo(&pdev->colorJudge);
    ColorConv_DisposeParam(&pdev->colorConv);
    imgrot_DeleteHandle(pdev->imageRotation);
    pdev->imageRotation = nullptr;
    if (pdev->tolmHeader) {
        GlobalFree(pdev->tolmHeader);
        pdev->tolmHeader = nullptr;
    }
    ctlfc_FreeHeaderFooter(pdev);
    if (pdev->fax.faxDevice && faxctrl_DeleteAddressInfo(pdev) != 0) result = -1;
    ctl2k_removeFaxCommandFile(pdev);
    tolmcmnt_endTOLMComment(pdev);
    pdev->startDocFlag = 0;
    return result;
}

// The device's start of page for the current page.
int _output_startpage_current(PDEV* pdev) {
    if (!Flag(pdev, JOBFLAG_HEADER_SENT)) return -1;
    int result = 0;
    const JOBINFO& ji = pdev->jobInfo;
    LAYOUTINFO& li = pdev->layoutInfo;
    if (ji.informOrientation) result |= xl_comment(pdev, "InformOrientation");
    BYTE colour;
    if (ji.colorMode == 2)
        colour = 2;
    else if (ji.colorMode == 1)
        colour = 1;
    else if (ji.colorMode != 0)
        colour = 3;
    else if (pdev->pageCtrl.pageColorMode <= 1)
        colour = 1;
    else if (pdev->pageCtrl.pageColorMode == 2)
        colour = 2;
    else
        return -1;
    pdev->pageCtrl.pageKind = 2;
    BYTE source = 0;
    if (_ctr2k_GetInputbinArg(pdev->mainDdd, pdev->companionDdd, li.currentTray, &source) != 0) result = -1;
    pdev->pageCtrl.pageTray = (SHORT)li.currentTray;
    BYTE media = 0;
    WORD size[2] = {0, 0};
    if (_ctr2k_GetPaperArg(&li.outputPaper, pdev->outputForm.paper, &media, size) != 0) return -1;
    FLOAT custom[2] = {size[0] * 0.1f, size[1] * 0.1f};
    result |= jobOutput_redirect_startpage(pdev, colour, source, media, custom);
    return result;
}

} // namespace

int _output_WhitePage(PDEV* pdev, WORD tray) {
    int result = 0;
    pdev->pageCtrl.jobFlags |= JOBFLAG_PHYSICAL_PAGE;
    bool uncharged = Qf_IsSupportFunction(pdev, kUnchargedPageFunction) == 1;
    BYTE source = 0;
    if (_ctr2k_GetInputbinArg(pdev->mainDdd, pdev->companionDdd, tray, &source) != 0) result = -1;
    BYTE media = 0;
    WORD size[2] = {0, 0};
    if (_ctr2k_GetPaperArg(&pdev->layoutInfo.outputPaper, pdev->outputForm.paper, &media, size) != 0) result = -1;
    FLOAT custom[2] = {size[0] * 0.1f, size[1] * 0.1f};
    pdev->pageCtrl.pageKind = uncharged ? 0 : 1;
    pdev->pageCtrl.pageTray = (SHORT)tray;
    if (result == 0) {
        result |= jobOutput_redirect_startpage(pdev, pdev->jobInfo.colorMode != 0 ? 3 : 1, source, media, custom);
        trvxform base;
        result |= pagemat_setBaseMatrix(&base);
        result |= jobOutput_redirect_setcoordinate(pdev, &base);
        if (uncharged) {
            result |= xl_setunchargedpage(pdev);
            result |= xl_endpage(pdev, 0);
        } else {
            result |= jobOutput_redirect_showpage(pdev);
        }
        result |= jobOutput_redirect_endpage(pdev);
    }
    pdev->pageCtrl.jobFlags &= ~JOBFLAG_PHYSICAL_PAGE;
    return result;
}

int _isNeed_InsertWhitePage(PDEV* pdev, int type) {
    if (!Duplex(pdev)) return 0;
    const PAGECTRL& pc = pdev->pageCtrl;
    if (type == 2) return queryDup_isEnableDuplex(pdev, &pdev->layoutInfo.outputPaper, pdev->jobInfo.coverTray);
    if (pc.side != 1) return 0;
    if (!queryDup_isEnableDuplex(pdev, &pdev->layoutInfo.outputPaper, pdev->layoutInfo.currentTray)) return 0;
    if (pdev->jobInfo.booklet) return 0;
    return pdev->jobInfo.reverseOrder || (type == 1 && pdev->jobInfo.driverCollation) ? 1 : 0;
}

namespace {

// Ends a sheet that has only its front printed: the back is skipped
// (counted), or printed blank in reverse order or when forced.
int _skip_backfaceInDuplex(PDEV* pdev, int force) {
    PAGECTRL& pc = pdev->pageCtrl;
    if (pc.side == 0) return 0;
    int result = 0;
    // With store-all the skipped back is a page of the job like the others.
    const bool storeAll = pdev->jobInfo.storeAll != 0;
    const WORD page = (WORD)pc.physicalPages;
    if (storeAll) {
        // The store numbers its pages in 16 bits.
        if (!(pc.pageStoringWord & PAGESTORE_IN_USE) || pc.physicalPages >= 0xFFFF) return -1;
        const JOBINFO& ji = pdev->jobInfo;
        result |= jobOutput_pageStoring_start(pdev, page, pc.pageColorMode, PAGESTORE_KEEP,
                                              (LONG)ji.fewColorCounting, (WORD)ji.fewColorLimit,
                                              (LONG)ji.fewColorMode);
    }
    if (pdev->jobInfo.reverseOrder || force) result |= _output_WhitePage(pdev, pdev->layoutInfo.currentTray);
    result |= _timestamp_show(pdev, TS_SKIP_BACKFACE);
    if (storeAll) result |= jobOutput_pageStoring_stop(pdev, page);
    _pageCtrl_nextPage_Physical(pdev, FALSE);
    return result;
}

bool SamePaper(const PAPERINFO& a, const PAPERINFO& b) {
    return a.paperId == b.paperId && a.width == b.width && a.length == b.length;
}

// Looks for a change of paper or tray before a physical page; 1 when one
// is found, 0 when not, -1 when cells of the current side are already used.
int _checkChangingPaperOrTray(PDEV* pdev) {
    if (pdev->pageCtrl.cellIndex != 0) return -1;
    JOBINFO& ji = pdev->jobInfo;
    LAYOUTINFO& li = pdev->layoutInfo;
    int changed = 0;
    if (ji.trayFollowsPaper || ji.coverMode == 1) {
        WORD tray = kAutomaticTray;
        if (_getInputTray(pdev, &pdev->jobDevmode, &tray) < 0) tray = kAutomaticTray;
        if (tray != li.currentTray) {
            li.currentTray = tray;
            changed = 1;
        }
    }
    if (ji.outputPaperAsInput && !SamePaper(li.inputPaper, li.outputPaper)) {
        if (!pdev->pageCtrl.noCommandPaper) li.outputPaper = li.inputPaper;
        if (li.currentTray == kAutomaticTray) changed = 1;
    }
    return changed;
}

// The page settings of a physical page start.
int _setJobCtrl_atStartPage_Physical(PDEV* pdev) {
    int result = 0;
    const PRIVESCSTATE& pe = pdev->privateEscape;
    if (pe.explicitColorMode) {
        // The application chooses the colour of each page.
        if (pe.pageColorMode >= 0 && pe.pageColorMode <= 2)
            pdev->pageCtrl.pageColorMode = (DWORD)pe.pageColorMode;
        else
            result = -1;
    } else {
        pdev->pageCtrl.pageColorMode = pdev->jobInfo.colorMode;
    }
    result |= jobCtrl_initCGS(pdev, FALSE);
    DWORD rotation = 0;
    if (_get_PaperDirection(&pdev->jobInfo, &pdev->layoutInfo, &rotation, FALSE) == 0) {
        if (rotation) pdev->pageCtrl.paperRotation = rotation;
    } else {
        result = -1;
    }
    return result;
}

int _StartPage_Physical(PDEV* pdev) {
    PAGECTRL& pc = pdev->pageCtrl;
    if (Flag(pdev, JOBFLAG_PHYSICAL_PAGE) || Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    int result = 0;
    JOBINFO& ji = pdev->jobInfo;
    // Blank sheets the settings insert before this sheet.
    if (ji.blankSheetInsertion) {
        for (WORD& sheet : ji.insertionSheets) {
            if (sheet == 0 || sheet != pc.paperSheets + 1) continue;
            result |= jobCtrl_initCGS(pdev, FALSE);
            result |= _output_WhitePage(pdev, (WORD)ji.insertionTray);
            if (_isNeed_InsertWhitePage(pdev, 2)) result |= _output_WhitePage(pdev, (WORD)ji.insertionTray);
            sheet = 0;
        }
    }
    pc.jobFlags |= JOBFLAG_PHYSICAL_PAGE;
    result |= _setJobCtrl_atStartPage_Physical(pdev);
    int change = _checkChangingPaperOrTray(pdev);
    if (change < 0)
        result = -1;
    else if (change > 0 && pc.side != 0) {
        // The new paper or tray starts a new sheet.
        pc.jobFlags &= ~JOBFLAG_PHYSICAL_PAGE;
        result |= _skip_backfaceInDuplex(pdev, _isNeed_InsertWhitePage(pdev, 0));
        pc.jobFlags |= JOBFLAG_PHYSICAL_PAGE;
    }
    // The stored page modes take the page before its start is written.
    if (ji.poster) {
        result |= _poster_start(pdev);
    } else if (ji.booklet) {
        if (!(pc.pageStoringWord & PAGESTORE_IN_USE)) result |= _booklet_startBook(pdev);
        result |= _booklet_startPage(pdev);
    } else if (ji.colorMode == 0 || ji.fewColorCounting) {
        result |= _autoColor_start(pdev);
    } else if (ji.storeAll) {
        result |= _storeAllPage_startPage(pdev);
    }
    result |= _output_startpage_current(pdev);
    return result;
}

int _StartPage_Logical(PDEV* pdev) {
    PAGECTRL& pc = pdev->pageCtrl;
    if (Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    int result = 0;
    pc.jobFlags |= JOBFLAG_LOGICAL_PAGE;
    if (jobCtrl_isPhysicalStampMode(pdev) && pc.cellIndex > 0) --pc.cellIndex;
    result |= _timestamp_show(pdev, TS_START_PAGE);
    if (pdev->jobInfo.formOverlay) result |= xl_formoverlay(pdev, nullptr, 0);
    trvxform matrix;
    if (pc.pageStoringWord & 0x20)
        result |= pagemat_setBaseMatrix(&matrix);
    else
        result |= pagemat_setPageMatrix_current(pdev, &matrix);
    if (result == 0) result |= jobOutput_redirect_setcoordinate(pdev, &matrix);
    const JOBINFO& ji = pdev->jobInfo;
    if (ji.thinLineMode != -1 && ji.subPathMode != -1)
        result |= xl_setcuredrawmode(pdev, ji.thinLineMode == 1 ? 1 : 0, ji.subPathMode == 1 ? 1 : 0);
    if (ji.imageRotation == 1) pc.imageRotation = JudgeCurrentImageRotation(pdev) == 1 ? 1 : 0;
    return result;
}

int _EndPage_Physical(PDEV* pdev) {
    PAGECTRL& pc = pdev->pageCtrl;
    if (Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    int result = 0;
    const JOBINFO& ji = pdev->jobInfo;
    if (ji.poster && ji.posterCropMarks) result |= _drawPosterTonbo(pdev);
    if (DDMS_GetBool(pdev, DDM_NUP_FRAME_LINES) == 1 && ji.nupCount > 1) result |= DrawNupFrame(pdev, pc.cellIndex);
    if (!ji.formRegistration) result |= jobOutput_redirect_showpage(pdev);
    result |= jobOutput_redirect_endpage(pdev);
    result |= _timestamp_show(pdev, TS_END_PHYSICAL);
    if (pc.pageStoringWord & PAGESTORE_STORING) {
        if (ji.storeAll)
            result |= _storeAllPage_endPage(pdev);
        else if (ji.booklet)
            result |= _booklet_endPage(pdev);
        else if (ji.poster)
            result |= _poster_endPage(pdev);
        else if (ji.colorMode != 0 && !ji.fewColorCounting)
            result = -1;
        else
            result |= _autoColor_endPage(pdev);
    }
    _pageCtrl_nextPage_Physical(pdev, TRUE);
    pc.jobFlags &= ~JOBFLAG_PHYSICAL_PAGE;
    return result;
}

int _EndPage_Logical(PDEV* pdev) {
    if (!Flag(pdev, JOBFLAG_LOGICAL_PAGE)) {
        if (pdev->jobInfo.skipBlankPages) return 0;
        // A page the application drew nothing on still prints.
        int started = jobCtrl_informStartDDI(pdev);
        if (started != 0) return started;
        if (!Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return 0; // a stamp is being drawn: no page to end
    }
    int result = _timestamp_show(pdev, TS_END_LOGICAL);
    pdev->pageCtrl.jobFlags &= ~(JOBFLAG_LOGICAL_PAGE | JOBFLAG_READ_PAPER);
    if (_pageCtrl_nextPage_Logical(pdev)) result |= _EndPage_Physical(pdev);
    return result;
}

} // namespace

// The job header: job-control header, stream header line, session start,
// job-start comment.
int _sendJobHeader(PDEV* pdev, int destination) {
    bool formRegistration = pdev->jobInfo.formRegistration != 0;
    if (!formRegistration && _ctl2k_sendTolm(pdev, 1, destination) != 0) return -1;
    if (_ctl2k_trvInit(pdev) != 0) return -1;
    if (!formRegistration && jobOutput_spoolout_startjob(pdev) != 0) return -1;
    if (formRegistration && xl_formdeclaration(pdev, nullptr) != 0) return -1;
    if (!formRegistration && _ctl2k_timestamp(pdev, u"", 4) != 0) return -1;
    return 0;
}

int _sendJobFooter(PDEV* pdev) {
    int result = _timestamp_show(pdev, TS_END_JOB);
    result |= jobOutput_spoolout_endjob(pdev);
    tolmcmnt_setJobInfo(pdev);
    if (!pdev->jobInfo.formRegistration) result |= _ctl2k_sendTolm(pdev, 0, 0);
    return result;
}

int _output_BlankCover(PDEV* pdev) {
    WORD tray = (WORD)pdev->jobInfo.coverTray;
    int result = _output_WhitePage(pdev, tray);
    if (_isNeed_InsertWhitePage(pdev, 2)) result |= _output_WhitePage(pdev, tray);
    return result;
}

int _output_BackCover(PDEV* pdev, BOOL withBack) {
    WORD tray = (WORD)pdev->jobInfo.backCoverTray;
    int result = jobCtrl_initCGS(pdev, FALSE);
    result |= _output_WhitePage(pdev, tray);
    // Its back is filled from the same tray: the cover tray may be unset.
    if (withBack && Duplex(pdev) && queryDup_isEnableDuplex(pdev, &pdev->layoutInfo.outputPaper, tray) == 1)
        result |= _output_WhitePage(pdev, tray);
    return result;
}

namespace {

// The blank cover sheet of a job that does not store its pages, after the
// job header (with store-all the replay places the cover).
int _output_BlankCoverSheet(PDEV* pdev) {
    const JOBINFO& ji = pdev->jobInfo;
    return ji.coverMode == 2 && !ji.storeAll ? _output_BlankCover(pdev) : 0;
}

} // namespace

int jobCtrl_Enable(PDEV* pdev, HANDLE printer) {
    if (!pdev || !printer) return -1;
    int result = 0;
    jobInfo_jobInfo_init(&pdev->jobInfo);
    jobInfo_layoutInfo_init(&pdev->layoutInfo);
    _pageCtrl_init(pdev);
    DWORD version = _getPDLVersion(pdev, &pdev->jobDevmode, pdev->printerData);
    if (jobInfo_jobInfo_initAtJobStart(&pdev->jobInfo, version, &pdev->jobDevmode, pdev->printerData,
                                       jobInfo_getCapabilityFlags(pdev)) != 0)
        result = -1;
    pdev->jobInfo.printer = printer;
    pdev->jobInfo.outputMode = 0;
    common_set_Fontset(ALIAS_SET_PCL);
    if (pdev->fax.faxDevice) {
        // The job's fax settings come with its recipients.
        FAXRECORD& fax = pdev->fax;
        fax.faxMode = fax.sendSheet = fax.sendSheetKind = fax.delayedSend = 0;
        if (faxctrl_InitAddressInfo(pdev) != 0) result = -1;
    }
    if (jobOutput_enable(pdev) != 0) result = -1;
    return result;
}

int jobCtrl_StartDoc(PDEV* pdev, LPCWSTR docName, LPCWSTR outputFile) {
    if (!pdev || Aborted(pdev)) return -1;
    // A new printer object for every job: one left by a job the engine
    // aborted still points at that job's store.
    if (pdev->printerObject) Printer_Delete(pdev->printerObject);
    pdev->printerObject = Printer_Create(pdev);
    // The colour records, the pending images and the rotation handle likewise.
    Image_DisposeImageModule(&pdev->imageModule, &pdev->pendingImages);
    ColorJudge_DisposeColorJudgeInfo(&pdev->colorJudge);
    ColorConv_DisposeParam(&pdev->colorConv);
    HMODULE resource = resource_get_hInstance();
    // The colour conversion may ask the user about a profile: not for a job
    // that has already failed.
    bool made = pdev->printerObject &&
                ColorConv_CreateParam(&pdev->colorConv, &pdev->jobDevmode, resource, pdev->printer) == 0 &&
                ColorJudge_InitColorJudgeInfo(&pdev->colorJudge) == 0 &&
                Image_InitImageModule(&pdev->imageModule, &pdev->pendingImages, &pdev->jobDevmode, resource) == 0;
    // Without the rotation handle the job's images go unturned: its lack
    // does not stop the job.
    imgrot_DeleteHandle(pdev->imageRotation);
    pdev->imageRotation = pdev->jobInfo.imageRotation == 1 ? imgrot_CreateHandle() : nullptr;
    _ctl2k_timestamp(pdev, nullptr, 1);
    pdev->pageCtrl.jobFlags = JOBFLAG_OPEN;
    pdev->pageCtrl.pageStoringWord = 0;
    JOBINFO& ji = pdev->jobInfo;
    // A name of more than 260 characters is left out rather than cut.
    auto copyName = [](WCHAR* to, int room, LPCWSTR from) {
        bool fits = from && lstrlenW(from) <= 260;
        CopyStringW(to, fits ? from : u"", room);
    };
    copyName(ji.documentName, (int)(sizeof ji.documentName / sizeof(WCHAR)), docName);
    copyName(ji.outputFileName, (int)(sizeof ji.outputFileName / sizeof(WCHAR)), outputFile);
    // A list an aborted job left behind holds that job's pages.
    tolmcmnt_endTOLMComment(pdev);
    if (!made || tolmcmnt_initTOLMComment(pdev) != 0 ||
        jobOutput_open(pdev, ji.printer, ji.outputFileName, ji.documentName, ji.outputMode) != 0)
        jobCtrl_AbortDoc(pdev);
    return 0;
}

int jobCtrl_SetTolmInfo(PDEV* pdev, DWORD jobId) {
    if (!pdev) return -1;
    return tolminfo_initInfo(&pdev->tolmJob, pdev->printer, jobId);
}

int jobCtrl_informStartDDI(PDEV* pdev) {
    if (!pdev || Aborted(pdev) || !Open(pdev)) return -1;
    if (jobCtrl_isStampDrawMode(pdev)) return 0;
    if (!Flag(pdev, JOBFLAG_LOGICAL_PAGE)) {
        int started = jobCtrl_StartPage(pdev);
        if (started != 0) return started;
    }
    if (!Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    // A page the store could not send cannot be printed.
    int result = jobOutput_informEndDDI(pdev);
    if (result != 0) jobCtrl_AbortDoc(pdev);
    return result;
}

int jobCtrl_StartPage(PDEV* pdev) {
    if (!pdev || Aborted(pdev) || !Open(pdev) || Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    if (!Flag(pdev, JOBFLAG_HEADER_SENT)) {
        jobCtrl_SetDocInfo(pdev);
        if (Aborted(pdev)) return -1;
    }
    // Only the send sheet goes out: the document's pages are not started.
    if (SendSheetOnly(pdev)) return 0;
    int result = 0;
    LAYOUTINFO& li = pdev->layoutInfo;
    if (Flag(pdev, JOBFLAG_READ_PAPER)) {
        DWORD landscape = 0, noCommand = 0;
        result |= _getInputPaper(pdev, &pdev->jobDevmode, &li.inputPaper, &landscape, &noCommand);
        li.landscape = landscape;
        pdev->pageCtrl.noCommandPaper = noCommand;
        if (noCommand && pdev->jobInfo.outputPaperAsInput)
            result |= _getOutputPaper(pdev, &pdev->jobDevmode, &li.outputPaper);
    }
    if (!Flag(pdev, JOBFLAG_PHYSICAL_PAGE)) result |= _StartPage_Physical(pdev);
    if (result == 0) result |= _StartPage_Logical(pdev);
    if (result != 0) jobCtrl_AbortDoc(pdev);
    return result;
}

int jobCtrl_SetDocInfo(PDEV* pdev) {
    if (!pdev || Aborted(pdev) || !Open(pdev)) return -1;
    if ((pdev->pageCtrl.pageStoringWord & 0x8001) == 0x8001) return -1;
    pdev->pageCtrl.jobFlags |= JOBFLAG_HEADER_SENT;
    int result = _setJobCtrl_atJobStart(pdev, &pdev->jobDevmode, pdev->printerData);
    pdev->firstPageDevmode = pdev->jobDevmode;
    if (result == 0) {
        result |= jobCtrl_initCGS(pdev, TRUE);
        JOBINFO& ji = pdev->jobInfo;
        const FAXRECORD& fax = pdev->fax;
        if (ji.formRegistration) {
            // The header goes out with the form at the job end.
            ji.storeAll = 1;
        } else if (fax.faxDevice && fax.perDestination) {
            // Every destination gets the whole job at the job end.
            result |= _faxctrl_setFirstPaper(pdev);
            ji.storeAll = 1;
        } else if (!ji.headerAtJobEnd) {
            result |= _sendJobHeader(pdev, 0);
            if (result == 0 && fax.faxDevice && fax.sendSheet) {
                std::vector<BYTE> recipient(FAX_ADDRESS_INFO_BYTES, 0);
                result |= faxctrl_GetAddressInfo(pdev, 0, recipient.data());
                if (result == 0) result |= _faxctrl_SendSheetPage(pdev, recipient.data());
            }
            // The sheet is the job's only page.
            if (result == 0 && SendSheetOnly(pdev)) ++pdev->pageCtrl.logicalPages;
            if (result == 0) result |= _output_BlankCoverSheet(pdev);
        }
    }
    if (result != 0) jobCtrl_AbortDoc(pdev);
    return result;
}

int jobCtrl_EndPage(PDEV* pdev) {
    if (!pdev || Aborted(pdev)) return -1;
    if (SendSheetOnly(pdev)) {
        // A page the application did not draw on still brings the header
        // and the sheet.
        if (pdev->pageCtrl.logicalPages == 0 && !Flag(pdev, JOBFLAG_HEADER_SENT)) jobCtrl_SetDocInfo(pdev);
        return 0;
    }
    int result = _EndPage_Logical(pdev);
    if (result != 0) jobCtrl_AbortDoc(pdev);
    return result;
}

int jobCtrl_EndDoc(PDEV* pdev) {
    if (!pdev || Aborted(pdev) || !Open(pdev)) return -1;
    int result = 0;
    if (Flag(pdev, JOBFLAG_LOGICAL_PAGE)) {
        result |= _timestamp_show(pdev, TS_END_JOB_WITHOUT_ENDPAGE);
        result |= _EndPage_Logical(pdev);
        if (Flag(pdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    }
    if (Flag(pdev, JOBFLAG_PHYSICAL_PAGE)) {
        result |= _EndPage_Physical(pdev);
        if (!pdev->jobInfo.formRegistration) result |= _timestamp_show(pdev, TS_END_JOB_WITH_LEFT_NUP);
        if (Flag(pdev, JOBFLAG_PHYSICAL_PAGE)) return -1;
    }
    if (_isNeed_InsertWhitePage(pdev, 1)) result |= _skip_backfaceInDuplex(pdev, 1);
    const JOBINFO& ji = pdev->jobInfo;
    if (pdev->pageCtrl.logicalPages > 0 && (pdev->pageCtrl.pageStoringWord & PAGESTORE_IN_USE)) {
        // The stored pages go out now.
        if (ji.formRegistration) {
            result |= _formRegister_finish(pdev);
        } else if (pdev->fax.faxDevice && pdev->fax.perDestination) {
            result |= _faxctrl_RepeatSendJob(pdev);
        } else {
            if (ji.headerAtJobEnd) {
                result |= _sendJobHeader(pdev, 0);
                result |= _output_BlankCoverSheet(pdev);
            }
            int finished = ji.storeAll ? _storeAllPage_finish(pdev) : ji.booklet ? _booklet_finishBook(pdev) : -1;
            result |= finished;
            // The booklet ends with the back cover as a job whose pages are
            // already out does (the replay places it with store-all).
            if (!ji.storeAll && ji.booklet && ji.backCover) result |= _output_BackCover(pdev, FALSE);
            if (ji.storeAll || ji.booklet) result |= _sendJobFooter(pdev);
        }
        result |= _pageStoring_dispose(pdev);
    } else if (pdev->pageCtrl.logicalPages > 0) {
        if (ji.backCover && !SendSheetOnly(pdev)) result |= _output_BackCover(pdev, FALSE);
        result |= _sendJobFooter(pdev);
    }
    // The fax address file is used up with the job; a file that cannot be
    // deleted does not discard the job already made.
    if (pdev->pageCtrl.logicalPages > 0 && pdev->fax.faxDevice) _faxctrl_DeleteAddressFile(pdev);
    if (jobOutput_close(pdev, result == 0) != 0) result = -1;
    _releaseAllocatedResourceAtJob(pdev);
    if (pesc_ctl_restoreDevMode(&pdev->jobDevmode, &pdev->privateEscape) != 0) result = -1;
    pdev->pageCtrl.jobFlags &= ~(JOBFLAG_OPEN | JOBFLAG_HEADER_SENT);
    // A job whose end failed on the way is discarded, and the caller told.
    return result == 0 ? 0 : -1;
}

int jobCtrl_AbortDoc(PDEV* pdev) {
    if (!pdev || Aborted(pdev) || !Open(pdev)) return -1;
    pdev->pageCtrl.jobFlags |= JOBFLAG_ABORTED;
    jobOutput_close(pdev, FALSE);
    _releaseAllocatedResourceAtJob(pdev);
    pdev->pageCtrl.jobFlags &= ~(JOBFLAG_OPEN | JOBFLAG_HEADER_SENT);
    return 0;
}

int jobCtrl_Disable(PDEV* pdev) {
    if (!pdev) return -1;
    pdev->jobInfo.printer = nullptr;
    pdev->pageCtrl.jobFlags = 0;
    pdev->pageCtrl.pageStoringWord = 0;
    int result = jobOutput_disable(pdev);
    result |= _releaseAllocatedResourceAtJob(pdev);
    return result;
}

int jobCtrl_isJobOpened(PDEV* pdev) {
    constexpr DWORD open = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT;
    return pdev && (pdev->pageCtrl.jobFlags & open) == open ? 1 : 0;
}

int jobCtrl_ResetDC(PDEV* newPdev, PDEV* oldPdev) {
    if (!newPdev || !oldPdev) return -1;
    if (Aborted(oldPdev) || Aborted(newPdev) || Flag(newPdev, JOBFLAG_LOGICAL_PAGE)) return -1;
    newPdev->pageCtrl.jobFlags |= JOBFLAG_READ_PAPER;
    return 0;
}

int jobCtrl_initCGS(PDEV* pdev, BOOL jobLevel) {
    if (!pdev || !pdev->printerObject) return -1;
    int result = 0;
    if (jobLevel || pdev->jobInfo.formOverlay) {
        result |= Printer_JOBInitialize(pdev->printerObject);
        const JOBINFO& ji = pdev->jobInfo;
        Printer_SetJobPageControl(pdev->printerObject, 1, ji.poster || ji.booklet || ji.reverseOrder ? 1 : 0);
    }
    result |= Printer_PageInitialize(pdev->printerObject);
    return result == -1 ? -1 : 0;
}

int jobCtrl_setStampDrawMode(PDEV* pdev, BOOL stampOn, BOOL headerOn) {
    constexpr DWORD inPage = JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE;
    if (!pdev || (pdev->pageCtrl.jobFlags & inPage) != inPage) return -1;
    PAGECTRL& pc = pdev->pageCtrl;
    int result = 0;
    bool hasStamp = pdev->jobInfo.stampPerSheet || pdev->jobInfo.stampPerPage;
    if (stampOn) {
        if (!pc.stampDrawing) {
            pc.stampDrawing = 1;
            if (!hasStamp) result = -1;
        }
    } else {
        pc.stampDrawing = 0;
    }
    pc.headerMode = headerOn ? 1 : 0;
    return result;
}

int jobCtrl_setFaxInfo(PDEV* pdev, DWORD size, const BYTE* blob) {
    if (!pdev || !size || !blob) return -1;
    return _faxCtrl_setFaxInfo(pdev, size, blob);
}
