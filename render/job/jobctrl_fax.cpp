// The PC-fax part of the job and page state machine: the send-sheet page
// and the job sent once per destination, each destination as its own
// spooler job with its own job header, send sheet, all stored pages and
// footer. The sheet's content is cfax's and joboutput's; the recipients
// and the fax settings faxctrl's.
#include "jobctrl.h"

#include "ctl2k.h"
#include "ddd_api.h"
#include "fax_address.h"
#include "faxctrl.h"
#include "jobinfo.h"
#include "joboutput.h"
#include "pagemat.h"
#include "pdev.h"
#include "xl_page.h"
#include "xl_printer.h"

#include <vector>

namespace {

// The send sheet is laid out at this resolution, whatever the job's.
constexpr SHORT kSheetResolution = 600;

// The sheet's layout: the job's, on the sheet paper, one page upright,
// without binding, zoom or N-up.
LAYOUTINFO SheetLayout(const LAYOUTINFO& job, const PAPERINFO& sheetPaper, const PAPERINFO& outputPaper) {
    LAYOUTINFO sheet = job;
    sheet.inputPaper = sheetPaper;
    sheet.outputPaper = outputPaper;
    sheet.landscape = 0;
    sheet.duplex = 0;
    sheet.bindingEdge = 0;
    sheet.bindingFront = 0;
    sheet.bindingBack = 0;
    sheet.zoomOn = 0;
    sheet.zoom = 100;
    sheet.nupCount = 1;
    sheet.nupOrder = 0;
    sheet.nupColumns = 1;
    sheet.nupRows = 1;
    sheet.halfSheetCells = 0;
    sheet.nupLandscape = 0;
    sheet.cellsTurned = 0;
    sheet.resolutionX = kSheetResolution;
    sheet.resolutionY = kSheetResolution;
    return sheet;
}

// The media arguments of the sheet's page start, from the description's
// record of its output paper (the output form's when it has none).
int SheetPaperArg(PDEV* pdev, const PAPERINFO& paper, BYTE* media, FLOAT custom[2]) {
    void* record = nullptr;
    const Paper* ddd = pdev->outputForm.paper;
    if (ddd_GetDataByIDX(DDD_LOAD_BRIEF, pdev->mainDdd, pdev->companionDdd, DDD_CAT_PAPER, paper.paperId, 0,
                         &record) == DDD_OK)
        ddd = static_cast<const Paper*>(record);
    WORD size[2] = {0, 0};
    int result = _ctr2k_GetPaperArg(&paper, ddd, media, size);
    if (record) ddd_Free(&record, DDD_FREE_OWN_TYPE);
    custom[0] = size[0] * 0.1f;
    custom[1] = size[1] * 0.1f;
    return result;
}

int SendMatrix(PDEV* pdev) {
    trvxform matrix;
    if (pagemat_setPageMatrix_current(pdev, &matrix) != 0) return -1;
    return jobOutput_redirect_setcoordinate(pdev, &matrix);
}

} // namespace

int _faxctrl_SendSheetPage(PDEV* pdev, const BYTE* recipient) {
    if (!pdev || !recipient) return -1;
    FAXRECORD& fax = pdev->fax;
    PAGECTRL& pc = pdev->pageCtrl;
    PAPERINFO sheetPaper, output;
    if (faxctrl_GetSheetPaperInfo(pdev, &sheetPaper) != 0) return -1;
    if (fax.perDestination)
        output = fax.firstPaper;
    else if (fax.faxMode == 1)
        output = sheetPaper;
    else if (_getOutputPaper(pdev, &pdev->jobDevmode, &output) < 0)
        return -1;
    const LAYOUTINFO saved = pdev->layoutInfo;
    const LAYOUTINFO sheet = SheetLayout(saved, sheetPaper, output);

    int result = 0;
    pc.jobFlags |= JOBFLAG_PHYSICAL_PAGE;
    BYTE media = 0;
    FLOAT custom[2] = {0, 0};
    result |= SheetPaperArg(pdev, sheet.outputPaper, &media, custom);
    if (result == 0) result |= jobOutput_redirect_startpage(pdev, 1, 0, media, custom);
    const JOBINFO& ji = pdev->jobInfo;
    if (result == 0 && ji.thinLineMode != -1 && ji.subPathMode != -1)
        result |= xl_setcuredrawmode(pdev, ji.thinLineMode == 1 ? 1 : 0, ji.subPathMode == 1 ? 1 : 0);
    pc.jobFlags |= JOBFLAG_LOGICAL_PAGE;
    if (result == 0) result |= _ctl2k_timestamp(pdev, u"StartPage", 2);
    if (result == 0 && fax.sendSheetKind == 2) result |= jobOutput_SendsheetUserForm(pdev);
    pdev->layoutInfo = sheet;
    if (result == 0) result |= SendMatrix(pdev);
    if (result == 0 && fax.sendSheetKind == 1) result |= jobOutput_SendsheetDefault(pdev);
    pdev->layoutInfo.resolutionX = saved.resolutionX;
    pdev->layoutInfo.resolutionY = saved.resolutionY;
    if (result == 0) result |= SendMatrix(pdev);
    if (result == 0) result |= jobOutput_SendsheetString(pdev, recipient);
    if (result == 0) result |= _ctl2k_timestamp(pdev, u"EndPage of Logical", 2);
    pc.jobFlags &= ~(JOBFLAG_LOGICAL_PAGE | JOBFLAG_READ_PAPER);
    if (result == 0) result |= jobOutput_redirect_showpage(pdev);
    if (result == 0) result |= jobOutput_redirect_endpage(pdev);
    if (result == 0) result |= _ctl2k_timestamp(pdev, u"EndPage of Physical", 2);
    pc.jobFlags &= ~JOBFLAG_PHYSICAL_PAGE;
    pdev->layoutInfo = saved;
    return result ? -1 : 0;
}

int _faxctrl_RepeatSendJob(PDEV* pdev) {
    if (!pdev || !pdev->printerObject) return -1;
    FAXRECORD& fax = pdev->fax;
    const JOBINFO& ji = pdev->jobInfo;
    std::vector<BYTE> record(FAX_ADDRESS_INFO_BYTES, 0);
    INT previous = Printer_SetCGSControl(pdev->printerObject, 0);
    int result = 0;
    for (WORD i = 0; i < fax.destinationCount; ++i) {
        // The first destination goes into the job the engine started.
        bool open = i == 0;
        if (i > 0 && result == 0) {
            open = jobOutput_openPrinter(pdev, ji.printer, ji.outputFileName, ji.documentName, ji.outputMode) == 0;
            if (!open) result = -1;
        }
        // Once a step failed, nothing more is written: this job and every
        // later one are closed unsent.
        if (result == 0 && fax.sendSheet) result |= faxctrl_GetAddressInfo(pdev, i, record.data());
        if (result == 0) result |= _sendJobHeader(pdev, i);
        if (result == 0 && fax.sendSheet) result |= _faxctrl_SendSheetPage(pdev, record.data());
        if (result == 0) result |= _storeAllPage_finish(pdev);
        if (result == 0) result |= _sendJobFooter(pdev);
        if (open && jobOutput_closePrinter(pdev, result == 0) != 0) result = -1;
    }
    Printer_SetCGSControl(pdev->printerObject, previous);
    return result ? -1 : 0;
}
