// The fax controller: the recipients of a PC-fax job and the fax settings
// the job logic and the send sheet read. Every text is copied within its
// field: DEVMODEs and recipient blobs come from applications and may hold
// unterminated texts.
#include "faxctrl.h"

#include "cdm_values.h"
#include "ddd_api.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "drvio_util.h"
#include "jobinfo.h"
#include "nondev.h"
#include "pdev.h"
#include "pdev_util.h"

#include <cstring>

namespace {

// The send sheet's paper: the description's A4 paper.
constexpr WORD kSheetPaperId = 9;
// The sender's third text (between the sender address and DDM 1823).
constexpr WORD kSenderText3 = 1822;
// Characters of a fax address file path with its NUL.
constexpr int kAddressFileChars = 261;

// An item that cannot be read looks the same as a stored 0, so callers that test for 1 treat it as
// off.
DWORD Number(PDEV* pdev, WORD id) {
    LONG value = 0;
    return cdm_GetNumber(id, &pdev->jobDevmode, pdev->printerData, &value) ? (DWORD)value : 0;
}

// A string item into out (chars units with the NUL): never past the item's
// field nor past out; empty when it cannot be read.
void Text(PDEV* pdev, WORD id, LPWSTR out, int chars) {
    // Emptied first so that each early return leaves a valid string; chars must be at least 1.
    out[0] = 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, &pdev->jobDevmode, pdev->printerData, &type, &size, &value) != DMA_OK ||
        type != DDMTYPE_STRING || !value)
        return;
    // size is in bytes. A 10-byte field read with chars 6 gives at most five characters and the
    // NUL at out[5]; a longer field stops at chars - 1.
    const int field = (int)(size / sizeof(WCHAR));
    int n = 0;
    for (const BYTE* p = (const BYTE*)value; n < field && n < chars - 1; ++n, p += sizeof(WCHAR)) {
        // Copied bytewise because the text need not be aligned for WCHAR.
        memcpy(&out[n], p, sizeof(WCHAR));
        if (!out[n]) break;
    }
    out[n] = 0;
}

// The count is cleared with the pointer because faxctrl_GetAddressInfo checks its index against
// it. perDestination is left alone, so a caller that needs it reset does so itself.
void FreeRecipients(FAXRECORD& fax) {
    if (fax.recipients) DeleteFaxAddressInfo((BYTE*)fax.recipients);
    fax.recipients = nullptr;
    fax.recipientsSize = 0;
    fax.destinationCount = 0;
}

// One job per destination: every destination gets its own send sheet.
void DecidePerDestination(PDEV* pdev) {
    FAXRECORD& fax = pdev->fax;
    // Three destinations with the one-job setting 0, the send sheet on and fax mode 0 give 1; a
    // single destination gives 0. The result goes stale when the count, sendSheet or faxMode
    // changes, so it is decided again after those are set.
    fax.perDestination = Number(pdev, DDM_FAX_ONE_JOB) == 0 && fax.destinationCount >= 2 && fax.sendSheet &&
                                 fax.faxMode == 0
                             ? 1
                             : 0;
}

} // namespace

int faxctrl_InitAddressInfo(PDEV* pdev) {
    if (!pdev) return -1;
    FreeRecipients(pdev->fax);
    pdev->fax.perDestination = 0;
    return 0;
}

int faxctrl_CreateAddressInfoFromMem(PDEV* pdev, DWORD size, const BYTE* blob) {
    if (!pdev) return -1;
    WORD count = 0;
    // The new list is made before the old one is freed, so a failure leaves the recipients as they
    // were.
    BYTE* copy = CreateFaxAddressInfoFromMem(pdev->printer, 0, size, blob, &count);
    if (!copy) return -1;
    // The size comes from the count and not from `size`, which says nothing about a list taken
    // from the printer's data.
    DWORD bytes = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * count;
    FreeRecipients(pdev->fax);
    pdev->fax.recipients = (HGLOBAL)copy;
    pdev->fax.recipientsSize = bytes;
    pdev->fax.destinationCount = count;
    DecidePerDestination(pdev);
    return 0;
}

int faxctrl_GetAddressInfo(PDEV* pdev, WORD index, BYTE* out) {
    if (!pdev || !out || !pdev->fax.recipients) return -1;
    const BYTE* blob = (const BYTE*)pdev->fax.recipients;
    // Indexes start at 0: three destinations accept 0 to 2.
    if (index >= pdev->fax.destinationCount) return -1;
    return GetFaxAddressInfo(blob, index, out) == 1 ? 0 : -1;
}

int faxctrl_DeleteAddressInfo(PDEV* pdev) {
    if (!pdev) return -1;
    FreeRecipients(pdev->fax);
    return 0;
}

int faxctrl_GetLineKitInfo(PDEV* pdev, FaxPrefixInfo* out) {
    if (!pdev || !out) return -1;
    memset(out, 0, sizeof *out);
    out->option = Number(pdev, DDM_OPT_FAX_LINE_KIT);
    // Six characters of room hold five and the NUL.
    Text(pdev, DDM_FAX_PREFIX1, out->prefix1, 6);
    out->prefix1Flag = (WORD)Number(pdev, DDM_FAX_PREFIX1_FLAG);
    Text(pdev, DDM_FAX_PREFIX2, out->prefix2, 6);
    out->prefix2Flag = (WORD)Number(pdev, DDM_FAX_PREFIX2_FLAG);
    out->noPrefixFlag = (WORD)Number(pdev, DDM_FAX_NOPREFIX_FLAG);
    return 0;
}

int faxctrl_GetCoverSheetInfo(PDEV* pdev, FAXCOVERSHEETINFO* out) {
    if (!pdev || !out) return -1;
    memset(out, 0, sizeof *out);
    out->layout = (WORD)Number(pdev, DDM_SENDSHEET_LAYOUT);
    Text(pdev, DDM_SENDSHEET_SENDNUMBER, out->sendNumber, 5);
    // Below two destinations the stored setting is ignored and 0 reported.
    out->oneJob = pdev->fax.destinationCount >= 2 ? (WORD)Number(pdev, DDM_FAX_ONE_JOB) : 0;
    // The room passed here and below must equal the array lengths in FAXCOVERSHEETINFO, NUL
    // included; a larger number would write into the next field.
    Text(pdev, DDM_SENDSHEET_ADDRESSEE, out->addressee, 29);
    out->addresseeTitle = (WORD)Number(pdev, DDM_SENDSHEET_ADDRESSEE_TITLE);
    out->secondTitle = (WORD)Number(pdev, DDM_SENDSHEET_SECOND_TITLE);
    out->prefixedNumber = (WORD)Number(pdev, DDM_SENDSHEET_PREFIXED_NUMBER);
    Text(pdev, DDM_SENDSHEET_SENDER_FIRST, out->senderName, 41);
    Text(pdev, DDM_SENDSHEET_SENDER_ADDRESS, out->senderAddress, 209);
    Text(pdev, kSenderText3, out->senderText3, 31);
    Text(pdev, DDM_SENDSHEET_SENDER_LAST, out->senderText4, 31);
    return 0;
}

int faxctrl_GetSheetPaperInfo(PDEV* pdev, PAPERINFO* out) {
    if (!pdev || !out || !pdev->mainDdd) return -1;
    void* record = nullptr;
    if (ddd_GetDataByIDX(DDD_LOAD_BRIEF, pdev->mainDdd, pdev->companionDdd, DDD_CAT_PAPER, kSheetPaperId, 0,
                         &record) != DDD_OK)
        return -1;
    const POINT* size = ddd_GetPaperLower(record);
    const POINT* imageable = ddd_GetImageableSizeLower(record);
    const POINT *first = nullptr, *second = nullptr;
    // No return from here on until the record is freed: a missing value only clears ok.
    bool ok = size && imageable && ddd_GetMarginDefault(record, &first, &second) == DDD_OK && first && second;
    if (ok) {
        // out is written only when every value was found, so a failure leaves the caller's
        // structure unchanged. The values are copied before the record they were read from is
        // freed.
        memset(out, 0, sizeof *out);
        out->paperId = kSheetPaperId;
        out->width = (WORD)size->x;
        out->length = (WORD)size->y;
        out->printableWidth = (WORD)imageable->x;
        out->printableLength = (WORD)imageable->y;
        // Half the unprintable width, rounded up: 4961 wide with 4800 imageable leaves 161, and
        // (161 + 1) / 2 gives 81.
        out->offsetX = (WORD)((size->x - imageable->x + 1) / 2);
        out->offsetY = (WORD)((size->y - imageable->y + 1) / 2);
        out->leftMargin = (WORD)first->x;
        out->topMargin = (WORD)first->y;
        out->rightMargin = (WORD)second->x;
        out->bottomMargin = (WORD)second->y;
    }
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    return ok ? 0 : -1;
}

int _faxCtrl_setFaxInfo(PDEV* pdev, DWORD size, const BYTE* blob) {
    if (!pdev) return -1;
    if (!pdev->fax.faxDevice) return 0;
    // The order matters. The settings are read first, then the former recipients are dropped,
    // since a failed create would keep them. A successful create decides perDestination again with
    // the new count. Each step returns 0 or -1, so the combined result is nonzero when any of them
    // failed.
    int result = _faxctrl_initJobStart(pdev);
    result |= faxctrl_InitAddressInfo(pdev);
    result |= faxctrl_CreateAddressInfoFromMem(pdev, size, blob);
    if (result != 0) {
        // Without recipients there is nobody to address a send sheet to.
        FAXRECORD& fax = pdev->fax;
        fax.sendSheet = fax.sendSheetKind = fax.perDestination = 0;
    }
    return result ? -1 : 0;
}

int _faxctrl_initJobStart(PDEV* pdev) {
    if (!pdev) return -1;
    FAXRECORD& fax = pdev->fax;
    // Only a stored 1 switches this on; other values count as 0.
    fax.faxMode = Number(pdev, DDM_FAX_MODE) == 1 ? 1 : 0;
    fax.sendSheet = Number(pdev, DDM_FAX_SENDSHEET) == 1 ? 1 : 0;
    // 0 without a send sheet, 1 for kind setting 0, 2 for any other kind; an unreadable kind gives
    // 1.
    fax.sendSheetKind = !fax.sendSheet ? 0 : Number(pdev, DDM_FAX_SENDSHEET_KIND) != 0 ? 2 : 1;
    fax.delayedSend = Number(pdev, DDM_FAX_DELAYED) == 1 ? 1 : 0;
    // Needs faxMode and sendSheet set above, and uses the destination count held at this moment.
    DecidePerDestination(pdev);
    return 0;
}

int _faxctrl_setFirstPaper(PDEV* pdev) {
    if (!pdev) return -1;
    return _getOutputPaper(pdev, &pdev->jobDevmode, &pdev->fax.firstPaper) < 0 ? -1 : 0;
}

int _faxctrl_DeleteAddressFile(PDEV* pdev) {
    if (!pdev) return -1;
    WCHAR path[kAddressFileChars];
    Text(pdev, DDM_FAX_COMMAND_FILE_DM, path, kAddressFileChars);
    // An item that cannot be read also leaves path empty and counts as nothing to delete.
    if (!path[0]) return 0;
    return drvio_file_delete(path) ? 0 : -1;
}
