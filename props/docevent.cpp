// The document events' entry, their dispatch, and the DEVMODE work at the
// creation and reset of a device context.
#include "docevent.h"

#include "cdm_merge.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "docevent_escape.h"
#include "docevent_margin.h"
#include "docevent_record.h"
#include "docevent_seam.h"
#include "docevent_startdoc.h"
#include "form_papers.h"
#include "pd_record.h"
#include "wntc_environment.h"

#include <cstring>

namespace {

// The recipient summaries of the PC-fax prompt, one block per process,
// cleared at every document start.
BYTE g_faxRecipientInfo[DOCEVENT_FAX_RECIPIENT_SIZE];

// One item read as a number (zero-extended); false when it cannot be read.
bool ReadNumber(TRVDEVMODE* dm, WORD id, DWORD* value) {
    LONG v = 0;
    if (!cdm_GetNumber(id, dm, nullptr, &v)) return false;
    *value = (DWORD)v;
    return true;
}

// The pointer a DEVMODE-out argument of the engine points to, or NULL when
// the argument cannot hold one.
DEVMODEW** OutputOf(ULONG cbOut, PVOID pvOut) {
    // The size is in bytes and must cover one pointer. The POST events use this check on their
    // input too, where a NULL result means there is nothing to free and the event still succeeds.
    return pvOut && cbOut >= sizeof(DEVMODEW*) ? static_cast<DEVMODEW**>(pvOut) : nullptr;
}

} // namespace

// ---------------------------------------------------------------- the entry

MRL_PROPS_EXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                             PVOID pvOut) {
    if (!hPrinter) return DOCUMENTEVENT_FAILURE;
    switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE: {
        DEVMODEW** output = OutputOf(cbOut, pvOut);
        // CREATEDCPRE needs both directions: a whole input structure to read the application's
        // DEVMODE from, and a slot for the replacement. The handler is not entered without them.
        if (!pvIn || cbIn < sizeof(DOCEVENT_CREATEDCPRE) || !output) return DOCUMENTEVENT_FAILURE;
        return _DocEventCreateDCPre(hPrinter, static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn), output);
    }
    case DOCUMENTEVENT_CREATEDCPOST:
        // The POST events carry the PRE event's output slot as input, so cbIn and pvIn go through
        // OutputOf here.
        return _DocEventCreateDCPost(hPrinter, OutputOf(cbIn, pvIn));
    case DOCUMENTEVENT_RESETDCPRE: {
        DEVMODEW** output = OutputOf(cbOut, pvOut);
        if (!pvIn || cbIn < sizeof(DEVMODEW*) || !output) return DOCUMENTEVENT_FAILURE;
        return _DocEventResetDCPre(hPrinter, static_cast<DEVMODEW* const*>(pvIn), output);
    }
    case DOCUMENTEVENT_RESETDCPOST:
        return _DocEventResetDCPost(hPrinter, hdc, OutputOf(cbIn, pvIn));
    case DOCUMENTEVENT_STARTDOC:
        // Cleared only here, because STARTDOCPOST receives the same block later and needs what
        // STARTDOC left in it.
        memset(g_faxRecipientInfo, 0, sizeof g_faxRecipientInfo);
        return _DocEventStartDoc(hPrinter, hdc, cbIn, pvIn, g_faxRecipientInfo);
    case DOCUMENTEVENT_STARTPAGE:
        return _DocEventStartPage(hPrinter, hdc, cbIn, pvIn);
    case DOCUMENTEVENT_ENDPAGE:
        return _DocEventEndPage(hPrinter, hdc);
    case DOCUMENTEVENT_ENDDOC:
        return _DocEventEndDoc(hPrinter, hdc);
    case DOCUMENTEVENT_DELETEDC:
        return _DocEventDeleteDC(hPrinter);
    case DOCUMENTEVENT_STARTDOCPOST:
        return _DocEventStartDocPost(hPrinter, hdc, cbIn, pvIn, g_faxRecipientInfo);
    default:
        return DOCUMENTEVENT_UNSUPPORTED;
    }
}

// ---------------------------------------------------------------- the events

int _DocEventCreateDCPre(HANDLE hPrinter, const DOCEVENT_CREATEDCPRE* input, DEVMODEW** output) {
    if (!input || !output) return -1;
    *output = nullptr;
    // On -1 the output slot is still NULL, since the block is built only after a successful merge,
    // so there is nothing to free on this path.
    if (_commonCreateAndResetDCPre(hPrinter, input->pdm, output) == -1) return -1;
    if (!_CreateDocEventData(hPrinter)) {
        _delAppMarginInfo(output); // the context is not made: nothing would free it
        return -1;
    }
    return 1;
}

int _DocEventCreateDCPost(HANDLE hPrinter, DEVMODEW** input) { return _commonCreateAndResetDCPost(hPrinter, input); }

int _DocEventResetDCPre(HANDLE hPrinter, DEVMODEW* const* input, DEVMODEW** output) {
    if (!input || !output) return -1;
    *output = nullptr;
    // A reset makes no record of its own; only the creation event calls _CreateDocEventData.
    // *input may be NULL, and the printer's defaults are then used alone.
    return _commonCreateAndResetDCPre(hPrinter, *input, output);
}

int _DocEventResetDCPost(HANDLE hPrinter, HDC hdc, DEVMODEW** input) {
    if (_commonCreateAndResetDCPost(hPrinter, input) != 1) return -1;
    return _PutEscapeInStartDocPost(hPrinter, hdc);
}

int _DocEventDeleteDC(HANDLE hPrinter) { return _DeleteDocEventData(hPrinter); }

// ---------------------------------------------------------------- DEVMODE at creation and reset

int _commonCreateAndResetDCPre(HANDLE hPrinter, const DEVMODEW* appDevmode, DEVMODEW** output) {
    // The DEVMODE handed back is 1,572 bytes; the buffer is a whole record
    // because the item model addresses it as one.
    auto* buffer = static_cast<TRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(TRVDEVMODE)));
    if (!buffer) return -1;
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) {
        GlobalFree(buffer);
        return -1;
    }
    int result = _modifyDevmode(hPrinter, cddd, appDevmode, buffer);
    // The return value is not looked at because it is 1 even when no block was made. In that case
    // *output stays NULL and the event still reports success.
    if (result != -1) _addAppMarginInfo(hPrinter, buffer, output);
    // The buffer is only a work area. The block in *output is a separate allocation, so freeing
    // the buffer is right on both paths.
    GlobalFree(buffer);
    cddd_Close(cddd);
    return result;
}

int _commonCreateAndResetDCPost(HANDLE, DEVMODEW** input) { return _delAppMarginInfo(input); }

int _delAppMarginInfo(DEVMODEW** input) {
    if (input && *input) {
        // The pointer is set to NULL after the free, so a second call with the same slot does
        // nothing.
        GlobalFree(*input);
        *input = nullptr;
    }
    return 1;
}

int _modifyDevmode(HANDLE hPrinter, CdddHandle* cddd, const DEVMODEW* appDevmode, TRVDEVMODE* buffer) {
    if (!hPrinter || !cddd || !buffer) return -1;
    LONG size = TRV_DEVMODE_SIZE;
    int ok = 0;
    PRINTER_INFO_2W* environment =
        wNTc_MakeEnvironment(hPrinter, cddd, reinterpret_cast<DEVMODEW*>(buffer), &size, &ok);
    // Only the DEVMODE written into the buffer is wanted, so the returned block is freed at once.
    // Success is judged by ok, not by this pointer.
    if (environment) GlobalFree(environment);
    if (!ok) return -1;
    auto* pd = static_cast<PrinterData*>(GlobalAlloc(GPTR, sizeof(PrinterData)));
    if (!pd) return -1;
    int result = 1;
    // The printer data is read even without an application DEVMODE, so a failure here fails the
    // event in both cases.
    if (!pd_GetPrinterData(hPrinter, pd, cddd)) {
        result = -1;
    } else if (appDevmode) {
        CdmModifyRequest request{cddd, buffer, appDevmode, pd, hPrinter, CDM_OP_CHECK};
        // Any answer but 1 becomes -1, and a partly merged DEVMODE is therefore never handed back.
        if (cdm_ModifyDevmode(&request) != 1) result = -1;
    }
    GlobalFree(pd);
    return result;
}

int _addAppMarginInfo(HANDLE hPrinter, TRVDEVMODE* devmode, DEVMODEW** output) {
    if (!devmode || !output) return 1;
    DWORD fullScale = 0;
    if (!ReadNumber(devmode, DDM_FULL_SCALE, &fullScale)) return 1; // the application's DEVMODE stays
    // Only the low byte counts. Zero means no application margins, and a plain 1,572-byte copy is
    // handed back with its dmDriverExtra unchanged.
    if ((BYTE)fullScale == 0) {
        void* block = GlobalAlloc(GPTR, TRV_DEVMODE_SIZE);
        if (!block) return 1;
        memcpy(block, devmode, TRV_DEVMODE_SIZE);
        *output = static_cast<DEVMODEW*>(block);
        return 1;
    }

    DWORD formId = 0, userMargins = 0;
    WORD paperId = 0;
    // Two numberings meet here: the DEVMODE holds a form id, while the margin lookup wants a paper
    // id. The appended record keeps the form id.
    if (!ReadNumber(devmode, DDM_PAPERSIZE, &formId) ||
        form_GetPaperIDByFormID(hPrinter, formId, &paperId) != FORM_FOUND)
        return 1;
    // An unreadable setting counts as 0, which makes the lookup skip the user's margins and begin
    // with the default setting.
    if (!ReadNumber(devmode, DDM_USER_MARGINS, &userMargins)) userMargins = 0;
    AppMarginInfo info;
    info.paper = (WORD)formId;
    WORD margins[4];
    _getAppMarginByPaperID(hPrinter, paperId, (BYTE)userMargins, margins); // the defaults stand otherwise
    // The array is already in left, right, top, bottom order, because the lookup puts the store's
    // third and fourth values first. Stored values 10, 20, 30, 40 give left 30, right 40, top 10,
    // bottom 20.
    info.left = margins[0];
    info.right = margins[1];
    info.top = margins[2];
    info.bottom = margins[3];

    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, TRV_DEVMODE_SIZE + sizeof(AppMarginInfo)));
    if (!block) return 1;
    memcpy(block, devmode, TRV_DEVMODE_SIZE);
    auto* copy = reinterpret_cast<TRVDEVMODE*>(block);
    DWORD extra = 0;
    // dmDriverExtra is raised in the copy only. It must cover the appended record, or code that
    // sizes a DEVMODE as dmSize plus dmDriverExtra would leave the margins behind. With dmSize
    // 220, an extra of 1,352 becomes 1,362, for 1,582 bytes in all.
    bool raised = ReadNumber(copy, DDM_DRIVEREXTRA, &extra) &&
                  cdm_SetNumber(DDM_DRIVEREXTRA, copy, nullptr, (LONG)(extra + sizeof(AppMarginInfo))) == 1;
    if (!raised) {
        // The block has not reached *output yet, so it must be freed here; once stored there, the
        // POST event frees it.
        GlobalFree(block);
        return 1;
    }
    memcpy(block + TRV_DEVMODE_SIZE, &info, sizeof info);
    *output = reinterpret_cast<DEVMODEW*>(block);
    return 1;
}
