// Documents and pages on a printer device context: each call sends its
// document event to the user-interface library, then calls the spooler and
// the rendering library in the engine's order. A library that refuses an
// event inside a document cancels the job: the driver ends it as aborted
// and the spooler drops it. Not here: drawing calls, banding, EMF spooling
// (every job goes to the driver as it is printed).
#include "gdi/gdi_internal.h"
#include "internal/plat.h"

#include <initializer_list>

namespace plat {
namespace gdi {

void AbortJob(DcRecord& dc) {
    if (dc.state == DocState::None) return;
    if (dc.so) Driver<PFN_DrvEndDoc>(dc, INDEX_DrvEndDoc)(dc.so, ED_ABORTDOC);
    AbortPrinter(dc.printer);
    dc.state = DocState::None;
    dc.jobId = 0;
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

// The context of a document call, which must be in one of the states given
// and (unless `anySurface`) have its surface; NULL with the last error
// otherwise.
std::shared_ptr<DcRecord> DocumentDc(HDC hdc, std::initializer_list<DocState> states, bool anySurface = false) {
    std::shared_ptr<DcRecord> dc = FindPrinterDc(hdc);
    if (!dc) return nullptr;
    bool inState = false;
    for (DocState s : states) inState = inState || dc->state == s;
    if (!inState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!dc->so && !anySurface) { // a reset that could not make its surface left none
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

// The job cancelled because the library refused an event.
int Cancelled(DcRecord& dc) {
    AbortJob(dc);
    SetLastError(ERROR_PRINT_CANCELLED);
    return SP_ERROR;
}

// The driver's error, or a named one when it set none.
int DriverFailed(DWORD fallback) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(fallback);
    return SP_ERROR;
}

// EndPage's work: the ENDPAGE event, then DrvSendPage. The page is over
// whatever the driver answered.
int EndThePage(DcRecord& dc, HDC hdc) {
    if (Refused(SendEvent(dc, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr))) return Cancelled(dc);
    dc.state = DocState::Document;
    SetLastError(ERROR_SUCCESS);
    if (!Driver<PFN_DrvSendPage>(dc, INDEX_DrvSendPage)(dc.so)) return DriverFailed(ERROR_GEN_FAILURE);
    return 1;
}

} // namespace

// STARTDOC (with the address of the DOCINFOW pointer), the spooler's job,
// DrvStartDoc, STARTDOCPOST (with the address of the job id). The job id,
// SP_ERROR on failure.
WINBASEAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
    PLAT_FAULT_POINT(SP_ERROR);
    std::shared_ptr<DcRecord> dc = DocumentDc(hdc, {DocState::None});
    if (!dc) return SP_ERROR;
    if (!lpdi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    const DOCINFOW* info = lpdi;
    if (Refused(SendEvent(*dc, hdc, DOCUMENTEVENT_STARTDOC, sizeof info, &info, 0, nullptr))) {
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_ERROR;
    }
    DOC_INFO_1W doc = {const_cast<LPWSTR>(lpdi->lpszDocName), const_cast<LPWSTR>(lpdi->lpszOutput),
                       const_cast<LPWSTR>(lpdi->lpszDatatype)};
    DWORD job = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return SP_ERROR;
    dc->state = DocState::Document;
    dc->jobId = job;
    SetLastError(ERROR_SUCCESS);
    if (!Driver<PFN_DrvStartDoc>(*dc, INDEX_DrvStartDoc)(dc->so, const_cast<LPWSTR>(lpdi->lpszDocName), job)) {
        DWORD error = GetLastError();
        AbortJob(*dc);
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    LONG id = (LONG)job;
    if (Refused(SendEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr))) return Cancelled(*dc);
    return (int)job;
}

WINBASEAPI int WINAPI StartPage(HDC hdc) {
    PLAT_FAULT_POINT(SP_ERROR);
    std::shared_ptr<DcRecord> dc = DocumentDc(hdc, {DocState::Document});
    if (!dc) return SP_ERROR;
    if (Refused(SendEvent(*dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr))) return Cancelled(*dc);
    SetLastError(ERROR_SUCCESS);
    if (!Driver<PFN_DrvStartPage>(*dc, INDEX_DrvStartPage)(dc->so)) return DriverFailed(ERROR_GEN_FAILURE);
    dc->state = DocState::Page;
    return 1;
}

WINBASEAPI int WINAPI EndPage(HDC hdc) {
    PLAT_FAULT_POINT(SP_ERROR);
    std::shared_ptr<DcRecord> dc = DocumentDc(hdc, {DocState::Page});
    if (!dc) return SP_ERROR;
    return EndThePage(*dc, hdc);
}

// An open page is ended first. ENDDOC, DrvEndDoc, the spooler's job ended,
// ENDDOCPOST; a driver that cannot end the document has its job dropped.
WINBASEAPI int WINAPI EndDoc(HDC hdc) {
    PLAT_FAULT_POINT(SP_ERROR);
    std::shared_ptr<DcRecord> dc = DocumentDc(hdc, {DocState::Document, DocState::Page});
    if (!dc) return SP_ERROR;
    if (dc->state == DocState::Page && EndThePage(*dc, hdc) <= 0) {
        if (dc->state != DocState::None) AbortJob(*dc); // the last page did not go out: nor does the job
        return SP_ERROR;
    }
    if (Refused(SendEvent(*dc, hdc, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr))) return Cancelled(*dc);
    SetLastError(ERROR_SUCCESS);
    if (!Driver<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc)(dc->so, 0)) {
        DWORD error = GetLastError();
        AbortPrinter(dc->printer);
        dc->state = DocState::None;
        dc->jobId = 0;
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    BOOL ended = EndDocPrinter(dc->printer);
    DWORD error = GetLastError();
    dc->state = DocState::None;
    dc->jobId = 0;
    if (!ended) {
        AbortPrinter(dc->printer); // a spooler document that could not end is not left open
        SetLastError(error);
        return SP_ERROR;
    }
    SendEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
    return 1;
}

// ABORTDOC tells the library; it cannot keep the job.
WINBASEAPI int WINAPI AbortDoc(HDC hdc) {
    PLAT_FAULT_POINT(SP_ERROR);
    std::shared_ptr<DcRecord> dc = DocumentDc(hdc, {DocState::Document, DocState::Page}, true);
    if (!dc) return SP_ERROR;
    SendEvent(*dc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
    AbortJob(*dc);
    return 1;
}
