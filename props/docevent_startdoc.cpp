// The document start, the settings batch for the renderer with the
// job-control header, and the page start.
#include "docevent_startdoc.h"

#include "bldm_seam.h"
#include "cddd_handle.h"
#include "cdm_values.h"
#include "cp_convert.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "dma_catalog.h"
#include "docevent_escape.h"
#include "docevent_fax.h"
#include "docevent_margin.h"
#include "docevent_record.h"
#include "docevent_seam.h"
#include "fax_address.h"
#include "form_papers.h"
#include "mrlres_ids.h"
#include "nondev.h"
#include "pd_record.h"
#include "prn_info.h"
#include "resource_lib.h"
#include "tolm_head.h"
#include "tolm_jcl.h"
#include "vqlib.h"

#include <cstdint>
#include <cstring>

namespace {

// Bit of the capability flag word: the paper default follows the country.
constexpr DWORD kFlagLetterByCountry = 0x400000;
// The document monitor's job ids: u16 count, then 64-byte texts of at most
// 47 characters.
constexpr DWORD kJobIdBytes = 64;
constexpr DWORD kJobIdChars = 47;
// The longest Winlogon user name taken, in bytes.
constexpr DWORD kWinlogonMaxBytes = 1024;
// The user-interface library's limit of the 8-bit copy of a text.
constexpr int kWStringCopyMax = 1023;
// The warning text is cut to this many characters.
constexpr int kWarningChars = 260;
const WCHAR kUnknownUser[] = u"UnknownUser";

bool Escape(HDC hdc, int code, int cbIn, const void* in, int cbOut, void* out) {
    return docevent_Escape(hdc, code, cbIn, in, cbOut, out);
}

// One item of the record's settings as a number (zero-extended); 0 when it
// cannot be read.
DWORD ReadNumber(DocEventData* record, WORD id) {
    LONG value = 0;
    return cdm_GetNumber(id, &record->devmode, &record->printerData, &value) ? (DWORD)value : 0;
}

// The path a DEVMODE's path item names, copied out; false when the item is
// empty, does not end within its field or does not fit a path.
bool PathOf(const TRVDEVMODE* dm, WORD id, WCHAR (&path)[MAX_PATH + 1]) {
    WORD block = 0;
    const DMA_ITEM* item = nullptr;
    if (dma_LookupItem(id, &block, &item) != DMA_OK || !item || block != 0) return false;
    if ((uint64_t)item->dwOffset + item->dwMax > TRV_DEVMODE_SIZE) return false;
    const BYTE* text = reinterpret_cast<const BYTE*>(dm) + item->dwOffset;
    DWORD units = item->dwMax / sizeof(WCHAR);
    DWORD length = rec_TextChars(text, units);
    if (length == 0 || length == units || length > MAX_PATH) return false;
    memcpy(path, text, length * sizeof(WCHAR));
    path[length] = 0;
    return true;
}

// One place of the non-device data: a blob with the fax recipients that
// were chosen with the settings (kept in the record, which sends them to the
// renderer) or one without.
bool LoadFrom(HANDLE hPrinter, LPCWSTR path, int where, DocEventData* record) {
    BYTE* out = record->devmode.nonDevData;
    BYTE* fax = nullptr;
    if (nonDev_LoadNonDevDat(hPrinter, path, where, &fax, out) == 1) {
        WORD count = GetFaxAddressCount(fax);
        record->faxAddress = fax;
        record->faxAddressSize = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * count;
        return true;
    }
    return nonDev_LoadNonDevDat(hPrinter, path, where, nullptr, out) == 1;
}

// The job's non-device data into the record's DEVMODE: from the file the
// DEVMODE names when it is one of the driver's registered temporary files
// (any other file is not read: the DEVMODE comes from the application), else
// from the user's key, else from the printer data, else the model's
// defaults. False when not even the defaults can be had.
bool LoadNonDevice(HANDLE hPrinter, DocEventData* record) {
    WCHAR path[MAX_PATH + 1];
    if (PathOf(&record->devmode, DDM_NONDEV_FILE, path) && nonDev_IsDriverTempFile(path) &&
        LoadFrom(hPrinter, path, 0, record))
        return true;
    if (LoadFrom(hPrinter, nullptr, NONDEV_WHERE_USER, record)) return true;
    if (LoadFrom(hPrinter, nullptr, NONDEV_WHERE_PRINTERDATA, record)) return true;
    return nonDev_SetDefaultData(hPrinter, record->devmode.nonDevData) == 1;
}

// The bytes of the header buffer that cross the escape, 0 for a buffer
// whose head announces more than an escape can carry.
int JclWireSize(const BYTE* buffer) {
    uint64_t bytes = tolm_JclBytes(rec_GetDword(buffer), rec_GetDword(buffer + 4));
    return bytes > 0x7FFFFFFF ? 0 : (int)bytes;
}

// Job id `index` of the record's list into param; nothing when the list has
// no such id.
void TakeJobId(const DocEventData* record, DWORD index, TolmParam* param) {
    SIZE_T size = GlobalSize(record->jobIds);
    if (size < sizeof(WORD)) return;
    WORD count = rec_GetWord(record->jobIds);
    if (index >= count || sizeof(WORD) + (uint64_t)(index + 1) * kJobIdBytes > size) return;
    const char* id = reinterpret_cast<const char*>(record->jobIds + sizeof(WORD) + index * kJobIdBytes);
    size_t length = strnlen(id, kJobIdChars);
    memcpy(param->jobId, id, length);
    param->jobId[length] = 0;
}

// A text that is empty or only spaces.
bool IsBlank(LPCWSTR text) {
    for (; *text; ++text)
        if (*text != u' ') return false;
    return true;
}

// The machine's Winlogon default user name into buffer (cch characters with
// the NUL); false, with the buffer empty, when it cannot be read or is too
// long.
bool WinlogonUser(LPWSTR buffer, DWORD cch) {
    buffer[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return false;
    bool found = false;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes <= kWinlogonMaxBytes && bytes <= cch * sizeof(WCHAR)) {
        WCHAR name[kWinlogonMaxBytes / sizeof(WCHAR) + 1] = {};
        DWORD got = bytes;
        if (RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, reinterpret_cast<LPBYTE>(name), &got) ==
                ERROR_SUCCESS &&
            got <= bytes) {
            name[got / sizeof(WCHAR)] = 0; // a value need not end in its NUL
            DWORD length = (DWORD)lstrlenW(name);
            if (length < cch) {
                memcpy(buffer, name, (length + 1) * sizeof(WCHAR));
                found = true;
            }
        }
    }
    RegCloseKey(key);
    return found;
}

} // namespace

// ---------------------------------------------------------------- names

int _GetUserName(LPWSTR buffer, DWORD* capacity) {
    if (!buffer || !capacity || *capacity == 0) return 0;
    const DWORD cch = *capacity;
    buffer[0] = 0;
    DWORD got = cch;
    bool found = GetUserNameW(buffer, &got) && lstrcmpW(buffer, u"SYSTEM") != 0;
    if (!found) found = WinlogonUser(buffer, cch);
    if (IsBlank(buffer)) {
        found = false;
        if (cch > (DWORD)lstrlenW(kUnknownUser))
            lstrcpyW(buffer, kUnknownUser);
        else
            buffer[0] = 0;
    }
    *capacity = (DWORD)lstrlenW(buffer);
    return found ? 1 : 0;
}

int _WStringCopy(LPCWSTR source, LPWSTR destination, int byteLimit) {
    if (!source || !destination || byteLimit < 0 || byteLimit > kWStringCopyMax) return 0;
    int needed = copyWideCharStr2MultiByteStr(0, source, nullptr, 0) - 1;
    if (needed < 0 || needed > byteLimit) {
        destination[0] = 0;
        return 0;
    }
    char text[kWStringCopyMax + 1];
    int bytes = copyWideCharStr2MultiByteStr(0, source, text, byteLimit + 1);
    CopyStr2WideChar(0, destination, text, byteLimit + 1);
    return bytes;
}

// ---------------------------------------------------------------- STARTDOC

int _DocEventStartDoc(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID input, BYTE* faxRecipient) {
    if (!hdc) return -1;
    DocEventData* record = _GetDocEventData(hPrinter);
    if (!record) return -1;
    _ResetDocEventData(record);
    int result = 1;

    record->startDocFlag = 1;
    if (!Escape(hdc, ESC_SetStartDocFlag, sizeof record->startDocFlag, &record->startDocFlag, 0, nullptr)) return -1;
    if (!Escape(hdc, ESC_GetDevMode, 0, nullptr, sizeof record->devmode, &record->devmode)) return -1;

    memset(record->documentName, 0, sizeof record->documentName);
    const DOCINFOW* docInfo = input && cbIn >= sizeof(DOCINFOW*) ? *static_cast<DOCINFOW* const*>(input) : nullptr;
    if (docInfo && docInfo->lpszDocName)
        lstrcpynW(record->documentName, docInfo->lpszDocName, DOCEVENT_DOCNAME_CHARS); // at most 260, terminated

    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return -1;
    int read = pd_GetPrinterData(hPrinter, &record->printerData, cddd);
    cddd_Close(cddd);
    if (!read) return -1;

    // A user who cannot be named prints as "UnknownUser": the job goes on.
    DWORD capacity = DOCEVENT_USERNAME_CHARS;
    _GetUserName(record->userName, &capacity);

    if (!Escape(hdc, ESC_GetPEscapeStatus, 0, nullptr, sizeof record->escapeState, record->escapeState)) return -1;
    if (!Escape(hdc, ESC_GetIsFax, 0, nullptr, sizeof record->isFax, &record->isFax)) return -1;

    RegFile_DeleteTmpFile();
    if (!LoadNonDevice(hPrinter, record)) return -1;
    if (!Escape(hdc, ESC_SetDevMode, sizeof record->devmode, &record->devmode, 0, nullptr)) result = -1;

    if (result == 1) result = TallionSetting(&record->printerData, &record->devmode, hPrinter, hdc);
    if (_HeaderFooterStartDocProc(&record->headerFooter, hPrinter, hdc, &record->devmode, &record->printerData,
                                  record->documentName) == -1)
        return -1;
    if (result != 1) return result;

    result = ConfidentialUserSetting(hdc, hPrinter);
    if (result == 1) result = FaxJobSetting(hdc, hPrinter, input, faxRecipient);
    return result;
}

// ---------------------------------------------------------------- STARTDOCPOST

int _DocEventStartDocPost(HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID input, BYTE* faxRecipient) {
    if (!hdc) return -1;
    int result = _GetEMFSpoolStatus(hPrinter, hdc);
    if (result != 1) return result;
    _Brimlock_StartDocPost(hPrinter, cbIn, input, faxRecipient);
    return _PutEscapeInStartDocPost(hPrinter, hdc);
}

int _GetEMFSpoolStatus(HANDLE hPrinter, HDC hdc) {
    DocEventData* record = _GetDocEventData(hPrinter);
    if (!record || !record->startDocFlag) return -1;
    DWORD state = 0;
    if (!Escape(hdc, ESC_Query_EMFSpool, 0, nullptr, sizeof state, &state)) return -1;
    record->emfSpoolState = state;
    int result = 1;
    if (state == 0 || ReadNumber(record, DDM_FORMREG_JOB) != 1) return result;

    auto* info = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, 2));
    if (!info) return result;
    const DWORD both = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    if ((info->Attributes & both) == both) {
        WCHAR text[kWarningChars + 1] = {};
        if (LoadStringW(resource_get_hInstance(), IDS_EMF_FORM_FILE_WARNING, text, kWarningChars + 1) <= 0)
            text[0] = 0;
        WCHAR caption[CCHDEVICENAME + 1];
        rec_CopyText(caption, CCHDEVICENAME + 1, record->devmode.dmPublic.dmDeviceName, CCHDEVICENAME);
        // A box that cannot be shown answers as Cancel would.
        if (MessageBoxW(GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONWARNING) != IDOK) result = -1;
        record->disableFormFile = 1;
    }
    GlobalFree(info);
    return result;
}

int _PutEscapeInStartDocPost(HANDLE hPrinter, HDC hdc) {
    DocEventData* record = _GetDocEventData(hPrinter);
    if (!record) return -1;
    if (!record->startDocFlag) return 1;
    Escape(hdc, ESC_GetDevMode, 0, nullptr, sizeof record->devmode, &record->devmode); // the record's copy stands otherwise

    int result = _GetJCLHeader_StartDocPost(hPrinter, hdc);
    auto send = [&](int code, int size, const void* data) {
        if (!Escape(hdc, code, size, data, 0, nullptr)) result = -1;
    };
    WORD status = 0;
    send(ESC_SetStatus, sizeof status, &status);
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (cddd) {
        WORD letter = (WORD)driver_get_letter_flag((tolmUtil_GetFlags(cddd->main) & kFlagLetterByCountry) ? 1 : 0);
        cddd_Close(cddd);
        send(ESC_SetLetterFlag, sizeof letter, &letter);
    } else {
        result = -1;
    }
    send(ESC_SetDocName, sizeof record->documentName, record->documentName);
    send(ESC_SetDevMode, sizeof record->devmode, &record->devmode);
    send(ESC_SetPrinterData, sizeof record->printerData, &record->printerData);
    send(ESC_SetHeaderFooter, sizeof record->headerFooter, &record->headerFooter);
    send(ESC_SetPEscapeStatus, sizeof record->escapeState, record->escapeState);
    if (record->disableFormFile) {
        DWORD one = 1;
        send(ESC_DisableFormFile, sizeof one, &one);
    }
    // The renderer refuses an empty blob: a fax-capable device without
    // recipients in the record gets none.
    if (record->isFax && record->faxAddress && record->faxAddressSize)
        send(ESC_SetFaxAddressInfo, (int)record->faxAddressSize, record->faxAddress);
    if (record->jclHeader) {
        int size = JclWireSize(record->jclHeader);
        if (size > 0)
            send(ESC_SetJCLHeader, size, record->jclHeader);
        else
            result = -1;
    }
    status = 1;
    send(ESC_SetStatus, sizeof status, &status);
    return result;
}

// ---------------------------------------------------------------- the job-control header

int _GetJCLHeader_StartDocPost(HANDLE hPrinter, HDC hdc) {
    DocEventData* record = _GetDocEventData(hPrinter);
    if (!record || ReadNumber(record, DDM_JCL_PREPARED) == 0) return 1;
    DWORD isFax = 0;
    if (!Escape(hdc, ESC_GetIsFax, 0, nullptr, sizeof isFax, &isFax)) return 1;
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return 1;

    TolmParam param;
    memset(&param, 0, sizeof param);
    param.settings = &record->devmode;
    param.printerData = &record->printerData;
    param.documentName = record->documentName;
    param.fixedGroup = 1;
    param.printer = hPrinter;
    param.bookletSurfaces = 0;

    // One header, or on a fax device one per destination when each goes as a
    // job of its own; a fax device that names no destination still gets one.
    DWORD headers = 1;
    DWORD destinations = 0;
    bool oneJob = true;
    BYTE* faxInfo = nullptr;
    TolmFaxRange range{};
    if (isFax) {
        WORD listed = 0;
        faxInfo = CreateFaxAddressInfoFromMem(hPrinter, 0, record->faxAddressSize, record->faxAddress, &listed);
        destinations = (WORD)ReadNumber(record, DDM_FAX_DESTINATIONS);
        oneJob = ReadNumber(record, DDM_FAX_ONE_JOB) != 0;
        if (!oneJob && destinations > 0) headers = destinations;
        if (faxInfo && destinations > 0) {
            range.faxAddress = faxInfo;
            range.faxAddressSize = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)listed;
        }
    }

    int result = 1;
    int slot = tolm_bufferSizeHead(cddd->main, cddd->companion);
    uint64_t total = (uint64_t)headers * ((uint64_t)slot + 8) + TOLM_JCL_HEAD_BYTES;
    // A header that cannot be sized or held is left to the renderer.
    BYTE* buffer = slot > (int)sizeof(DWORD) && total <= 0x7FFFFFFF
                       ? static_cast<BYTE*>(GlobalAlloc(GPTR, (SIZE_T)total))
                       : nullptr;
    if (buffer) {
        rec_SetDword(buffer, headers);
        rec_SetDword(buffer + 4, (DWORD)slot);
        // Bytes 8-15 stay 0: the receiver puts its own pointers there.
        BYTE* offsets = buffer + TOLM_JCL_HEAD_BYTES + (uint64_t)headers * (DWORD)slot;
        for (DWORD i = 0; i < headers && result == 1; ++i) {
            param.jobIdValid = 0;
            param.jobId[0] = 0;
            if (record->jobIds) {
                param.jobIdValid = bldm_IsValid() == 1 ? 1 : 0;
                TakeJobId(record, i, &param);
            }
            if (range.faxAddress) {
                range.first = oneJob ? 0 : (WORD)i;
                range.last = oneJob ? (WORD)(destinations - 1) : (WORD)i;
                param.faxRange = &range;
            }
            param.bktpOffset = 0;
            BYTE* at = buffer + TOLM_JCL_HEAD_BYTES + (uint64_t)i * (DWORD)slot;
            int written = tolm_getTOLMCommandsHead(cddd->main, cddd->companion, &param,
                                                   reinterpret_cast<char*>(at + sizeof(DWORD)),
                                                   (size_t)slot - sizeof(DWORD));
            if (written < 0) {
                result = -1;
                break;
            }
            rec_SetDword(at, (DWORD)written);
            rec_SetDword(offsets + 4 * i, param.bktpOffset);
        }
        if (result == -1) {
            GlobalFree(buffer);
            if (record->jclHeader) GlobalFree(record->jclHeader);
            record->jclHeader = nullptr;
        } else {
            if (record->jclHeader) GlobalFree(record->jclHeader);
            record->jclHeader = buffer;
        }
    }
    if (faxInfo) DeleteFaxAddressInfo(faxInfo);
    cddd_Close(cddd);
    return result;
}

// ---------------------------------------------------------------- STARTPAGE

int _DocEventStartPage(HANDLE hPrinter, HDC hdc, ULONG, PVOID) {
    if (!hdc) return -1;
    auto* dm = static_cast<TRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(TRVDEVMODE)));
    if (!dm) return -1;
    if (!Escape(hdc, ESC_GetDevMode, 0, nullptr, sizeof *dm, dm)) {
        GlobalFree(dm);
        return -1;
    }
    AppMarginInfo info;
    info.paper = 256;
    info.left = info.right = info.top = info.bottom = APPMARGIN_DEFAULT;

    BYTE value[DDM_VALUE_BYTES] = {};
    WORD type = 0;
    DWORD size = 0;
    DWORD formId = 0;
    WORD paperId = 0;
    if (ddm_GetValue(DDM_PAPERSIZE, dm, nullptr, &type, &size, value) == DMA_OK && size <= sizeof formId) {
        memcpy(&formId, value, size);
        if (form_GetPaperIDByFormID(hPrinter, formId, &paperId) == FORM_FOUND) {
            BYTE userMargins[DDM_VALUE_BYTES] = {};
            if (ddm_GetValue(DDM_USER_MARGINS, dm, nullptr, &type, &size, userMargins) != DMA_OK) userMargins[0] = 0;
            WORD margins[4];
            if (_getAppMarginByPaperID(hPrinter, paperId, userMargins[0], margins) == 0) {
                info.paper = paperId;
                info.left = margins[0];
                info.right = margins[1];
                info.top = margins[2];
                info.bottom = margins[3];
            }
        }
    }
    GlobalFree(dm);
    return Escape(hdc, ESC_SetAppMargin, sizeof info, &info, 0, nullptr) ? 1 : -1;
}
