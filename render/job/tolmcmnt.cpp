// The job-information comment filled from the renderer's job and pages.
#include "tolmcmnt.h"

#include "ij_comment.h"
#include "pdev.h"
#include "pdev_util.h"
#include "vqlib.h"

#include <cstdio>

namespace {

// Translates the renderer's job state into the codes and texts of the job-information list that
// hangs on the PDEV. The list is the state shared by these functions, and each reaches it through
// ListOf, so a NULL PDEV and a missing list look the same to them. Init comes first, then one page
// record per device page, then the job items, then repeated fetches of pieces, and the end call
// last. Page values are read from pageCtrl and layoutInfo at the moment of the call, so those must
// already describe the page being started.
IJ_List* ListOf(PDEV* pdev) { return pdev ? (IJ_List*)pdev->jobInfoList : nullptr; }

// Initial page capacity and growth of the list.
constexpr DWORD kPages = 10, kPageGrowth = 10;

// The output paper as "<short>X<long>" in millimetres with one decimal, "*"
// in front for a user-defined paper.
void SetPaperSize(IJ_List* list, const PAPERINFO& paper) {
    // Sizes are in tenths of a millimetre and orientation is dropped: 2970 by 2100 and 2100 by
    // 2970 both give "210.0X297.0".
    unsigned shorter = paper.width < paper.length ? paper.width : paper.length;
    unsigned longer = paper.width < paper.length ? paper.length : paper.width;
    char text[24];
    snprintf(text, sizeof text, "%s%u.%uX%u.%u", vqLib_IsUsrDefPaper(paper.paperId) ? "*" : "", shorter / 10,
             shorter % 10, longer / 10, longer % 10);
    IJ_lSetPaperSize(list, text);
}

int PageColorMode(const PDEV* pdev) {
    const JOBINFO& ji = pdev->jobInfo;
    const PAGECTRL& pc = pdev->pageCtrl;
    // This test stays first, since a blank page is reported as empty even in a job fixed to colour
    // or monochrome.
    if (pc.pageKind == 0) return IJ_COLOR_EMPTY; // a blank page sent as uncharged
    if (ji.colorMode == 2) return IJ_COLOR_COLOR;
    if (ji.colorMode == 1) return IJ_COLOR_MONOCHROME;
    if (ji.colorMode != 0) return IJ_COLOR_UNKNOWN;
    // Only job colour mode 0 gets here and lets the page decide: kind 1 is monochrome whatever
    // pageColorMode holds, and other kinds are colour only when it is 2.
    if (pc.pageKind == 1) return IJ_COLOR_MONOCHROME;
    return pc.pageColorMode == 2 ? IJ_COLOR_COLOR : IJ_COLOR_MONOCHROME;
}

// Several tray ids can share one code, as 4 and 260 both give 5, so the code cannot be turned back
// into an id. An id without a case gives 32768.
DWORD TrayCode(SHORT tray) {
    switch ((WORD)tray) {
    case 7: return 0;
    case 1: return 1;
    case 3: return 2;
    case 2:
    case 261: return 3;
    case 257:
    case 262: return 4;
    case 4:
    case 260: return 5;
    case 265: return 201;
    case 266: return 202;
    case 267: return 203;
    default: return 32768;
    }
}

} // namespace

int tolmcmnt_initTOLMComment(PDEV* pdev) {
    if (!pdev) return -1;
    // A repeated call keeps the existing list and the pages already in it.
    if (!pdev->jobInfoList) pdev->jobInfoList = IJ_lInit(kPages, kPageGrowth);
    if (!pdev->jobInfoList) return -1;
    IJ_lSetCRPut(ListOf(pdev), 0);
    return 0;
}

void tolmcmnt_endTOLMComment(PDEV* pdev) {
    if (!pdev) return;
    IJ_lEnd(ListOf(pdev));
    // With the pointer cleared, later calls find no list, and a new init can make a fresh one.
    pdev->jobInfoList = nullptr;
}

int tolmcmnt_setPageInfo(PDEV* pdev) {
    IJ_List* list = ListOf(pdev);
    if (!list) return -1;
    // A skipped page returns 0, so the caller sees success.
    if (pdev->jobInfo.formRegistration && IJ_lGetIndex(list) != 0) return 0;
    // The setters below take no page number, so the record has to be appended before they run.
    if (IJ_lAppendPage(list) == 0) return -1;
    SetPaperSize(list, pdev->layoutInfo.outputPaper);
    int mode = PageColorMode(pdev);
    IJ_lSetColorMode(list, mode);
    // The count is passed on only for a page judged colour while counting is enabled; otherwise 0
    // goes out, whatever fewColorCount holds.
    IJ_lSetColors(list, pdev->jobInfo.fewColorCounting && mode == IJ_COLOR_COLOR ? pdev->pageCtrl.fewColorCount : 0);
    IJ_lSetInTray(list, TrayCode(pdev->pageCtrl.pageTray));
    return 0;
}

void tolmcmnt_setJobInfo(PDEV* pdev) {
    IJ_List* list = ListOf(pdev);
    if (!list) return;
    const JOBINFO& ji = pdev->jobInfo;
    const LAYOUTINFO& li = pdev->layoutInfo;
    const FAXRECORD& fax = pdev->fax;

    char version[16];
    // One byte per part, highest first: 0x00020100 gives "2.1.0".
    DWORD v = ji.pdlVersion;
    snprintf(version, sizeof version, "%u.%u.%u", (unsigned)((v >> 16) & 0xFF), (unsigned)((v >> 8) & 0xFF),
             (unsigned)(v & 0xFF));
    IJ_lSetPdlType(list, IJ_PDL_PCLXL, version);

    // Form registration takes precedence over fax when both hold.
    IJ_lSetJobType(list, ji.formRegistration ? 3 : PdevIsFaxJob(pdev) ? 1 : 0);

    // A delayed fax is tested first and hides jobTypeCode.
    int stored = 0;
    if (fax.faxDevice && fax.delayedSend)
        stored = 3;
    else if (ji.jobTypeCode == 1)
        stored = 1;
    else if (ji.jobTypeCode == 2)
        stored = 2;
    else if (ji.jobTypeCode == 3)
        stored = 5;
    IJ_lSetStoredType(list, stored);

    // The copies go to one of the two counts, never both: 3 collated copies give 3 and 1, 3
    // uncollated give 1 and 3. Job type 2 counts as collated, and with driverCollation both stay
    // 1.
    int jobCopies = 1, pageCopies = 1;
    if (!ji.driverCollation) {
        if (ji.collate || ji.jobTypeCode == 2)
            jobCopies = ji.copies;
        else
            pageCopies = ji.copies;
    }
    IJ_lSetJobCopies(list, jobCopies);
    IJ_lSetPageCopies(list, pageCopies);

    // A booklet reports 2 whatever the duplex setting; otherwise duplex 1 and 2 change places.
    IJ_lSetDuplexType(list, ji.booklet || li.duplex == 1 ? 2 : li.duplex == 2 ? 1 : 0);
    IJ_lSetNUp(list, li.nupCount);
    IJ_lSetPoster(list, ji.poster ? ji.posterColumns * ji.posterRows : 1);

    // Kind 0 keeps the threshold at 1; only kinds 1 and 2 take it from subBookletSheets. An
    // unknown kind is reported like no booklet.
    int bookletType = 0, threshold = 1;
    if (ji.booklet) {
        switch (ji.bookletKind) {
        case 0: bookletType = 1; break;
        case 1: bookletType = 2, threshold = ji.subBookletSheets; break;
        case 2: bookletType = 3, threshold = ji.subBookletSheets; break;
        default: break;
        }
    }
    IJ_lSetBooklet(list, bookletType, threshold);
    IJ_lSetPageOrder(list, ji.reverseOrder ? 1 : 0);
    IJ_lSetSlipSheet(list, ji.slipSheetCode == 1 || ji.slipSheetCode == 2 ? (int)ji.slipSheetCode : 0);
    IJ_lSetTonerSave(list, ji.tonerSave ? 1 : 0);
    IJ_lSetLogicalPages(list, pdev->pageCtrl.logicalPages);
}

// Must stay the same size that tolmcmnt_getTOLMComment passes to the writer, as callers allocate
// by it.
DWORD tolmcmnt_bufferSizeComment(void) { return IJ_PIECE_BYTES; }

int tolmcmnt_getTOLMComment(PDEV* pdev, LPSTR buffer, int* more) {
    IJ_List* list = ListOf(pdev);
    if (!list || !buffer || !more) return -1;
    WORD status = 0;
    int n = IJ_lGetComment(list, buffer, IJ_PIECE_BYTES, more, &status);
    // Clearing *more ends a caller's loop that runs while pieces remain.
    if (n < 0) *more = 0;
    return n;
}
