// The job-control head and trailer, the PCL XL stream header line, the
// time-stamp comments, the page start's media arguments and the job record
// of the job-control header.
#include "ctl2k.h"

#include "bldm_seam.h"
#include "cdm_values.h"
#include "cp_convert.h"
#include "ddd_api.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "ddma_access.h"
#include "drvio_util.h"
#include "ij_comment.h"
#include "jobinfo.h"
#include "pdev.h"
#include "pdev_util.h"
#include "prn_info.h"
#include "tolm_format.h"
#include "tolm_head.h"
#include "tolm_jcl.h"
#include "tolmcmnt.h"
#include "vqlib.h"
#include "xl_page.h"
#include "xl_stream.h"

#include <cstdint>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {


// The driver version the stream header line names.
constexpr int kDriverVersion[4] = {2, 4, 3, 4};
// The system version written when it cannot be read.
constexpr DWORD kDefaultOsMajor = 5, kDefaultOsMinor = 0;

// The MediaSize code of a custom size (the letter Q), and of A4.
constexpr BYTE kCustomCode = 'Q';
constexpr BYTE kA4Code = 2;
// A4 in tenths of a millimetre.
constexpr WORD kA4Width = 2100, kA4Length = 2970;

// Bytes of the time stamp's text in the ANSI code page, without the NUL.
constexpr int kTimeStampTextBytes = 260;

// Characters of a fax command file path with the NUL.
constexpr int kFaxFileChars = 261;
// The block the booklet surface count is formatted in.
constexpr size_t kBktpBlockBytes = 76;
// Characters of the job owner (without the NUL) and of the login name read.
constexpr int kOwnerChars = 64;
constexpr DWORD kUserNameChars = 257;

int PutText(PDEV* pdev, const char* text, size_t length) {
    return xlputbulkdata(pdev, (DWORD)length, text) ? -1 : 0;
}

template <size_t N> int PutText(PDEV* pdev, const char (&text)[N]) { return PutText(pdev, text, N - 1); }

// An 8-bit copy of a wide text in the ANSI code page (empty for NULL), at
// most `bytes` bytes of whole characters; the block is the caller's.
LPSTR AnsiCopy(LPCWSTR text, int bytes) {
    LPSTR copy = (LPSTR)GlobalAlloc(GPTR, (SIZE_T)bytes + 1);
    if (copy && text) copyWideCharStr2MultiByteStr(0, text, copy, bytes + 1);
    return copy;
}

// The printer's port in the ANSI code page; empty when it cannot be read.
LPSTR PortName(HANDLE printer) {
    PRINTER_INFO_5W* info = printer ? (PRINTER_INFO_5W*)MyGetPrinter(printer, 5) : nullptr;
    LPCWSTR port = info ? info->pPortName : nullptr;
    LPSTR copy = port ? allocAndCopyWC2MB(0, port) : nullptr;
    if (info) GlobalFree(info);
    return copy ? copy : AnsiCopy(nullptr, 0);
}

// The document name of the job, bounded by its field.
LPSTR DocumentName(const PDEV* pdev) {
    constexpr size_t chars = sizeof(JOBINFO::documentName) / sizeof(WCHAR);
    WCHAR name[chars];
    memcpy(name, pdev->jobInfo.documentName, sizeof name);
    name[chars - 1] = 0;
    return AnsiCopy(name, (int)(2 * chars)); // two bytes at most per character
}

} // namespace

// ---------------------------------------------------------------- head and trailer
namespace {

// A string item of the job's settings, at most `chars` characters with the
// NUL; empty when it cannot be read.
void ReadString(TRVDEVMODE* dm, PrinterData* pd, WORD id, LPWSTR out, int chars) {
    out[0] = 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &value) != DMA_OK || type != DDMTYPE_STRING || !value) return;
    // Never past the item's field, whose text may lack its NUL.
    int field = (int)(size / sizeof(WCHAR));
    int n = 0;
    for (const BYTE* p = (const BYTE*)value; n < field && n < chars - 1; ++n, p += sizeof(WCHAR)) {
        memcpy(&out[n], p, sizeof(WCHAR));
        if (!out[n]) break;
    }
    out[n < chars ? n : chars - 1] = 0;
}

// A number item; 0 when it cannot be read.
DWORD ReadNumber(TRVDEVMODE* dm, PrinterData* pd, WORD id) {
    LONG value = 0;
    return cdm_GetNumber(id, dm, pd, &value) ? (DWORD)value : 0;
}

// The booklet surface count of a deferred header. The count is known only
// from the stored pages of a booklet, which this renderer does not keep yet:
// 0, not known, leaves the placeholder blank.
WORD BookletSurfaces(PDEV*) { return 0; }

// A fax job with the fax kit installed: its fax command file takes part.
bool FaxCommandJob(PDEV* pdev) {
    return ReadNumber(&pdev->firstPageDevmode, pdev->printerData, DDM_JOB_TYPE) == 5 &&
           ReadNumber(&pdev->firstPageDevmode, pdev->printerData, DDM_OPT_FAX_KIT) == 1;
}

// The fax command file: the application's file (DDM 375 of the job
// DEVMODE) when it names one, else the driver's (DDM 1799). *own tells
// whether the driver made it.
void FaxCommandFile(PDEV* pdev, LPWSTR path, int chars, bool* own) {
    ReadString(&pdev->jobDevmode, pdev->printerData, DDM_FAX_COMMAND_FILE_DM, path, chars);
    *own = path[0] == 0;
    if (*own) ReadString(&pdev->firstPageDevmode, pdev->printerData, DDM_FAX_COMMAND_FILE, path, chars);
}

bool CanOpenExclusive(LPCWSTR path) {
    if (!path[0]) return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Looks for the fax command file once per job: a missing file aborts the
// job (its header still goes out).
void CheckFaxCommandFile(PDEV* pdev) {
    TOLMJOB& tj = pdev->tolmJob;
    if (tj.faxFile != TOLM_FAXFILE_UNCHECKED) return;
    if (!FaxCommandJob(pdev)) {
        tj.faxFile = TOLM_FAXFILE_DONE;
        return;
    }
    WCHAR path[kFaxFileChars];
    bool own = false;
    FaxCommandFile(pdev, path, kFaxFileChars, &own);
    if (CanOpenExclusive(path)) {
        tj.faxFile = TOLM_FAXFILE_PRESENT;
    } else {
        tj.faxFile = TOLM_FAXFILE_MISSING;
        pdev->pageCtrl.jobFlags |= JOBFLAG_ABORTED;
    }
}

// The accounting hand-off file: lines of at most these characters go to
// the printer-data items, in file order after the tab line.
struct HandoffLine {
    WORD id;
    int chars; // without the NUL
};
constexpr HandoffLine kHandoffLines[] = {
    {DDM_ACCOUNT_OWNER, 32}, {DDM_PASSWORD4, 16}, {DDM_ACCOUNT_ID, 32}, {DDM_AUTH_USERID, 24}, {DDM_PASSWORD8, 16},
};
constexpr DWORD kHandoffBytes = 512;

// The hand-off file's path: the unique number of its temporary name in the
// driver's PC-fax folder. Only a file the accounting prompt made can be
// named, so no other file is read or removed.
bool HandoffPath(PDEV* pdev, LPWSTR path) {
    DWORD number = ReadNumber(&pdev->firstPageDevmode, pdev->printerData, DDM_ACCOUNTING_FILE);
    WCHAR folder[MAX_PATH];
    if (number == 0 || number > 0xFFFF || !vqLib_GetDefaultDirectory(DEFDIR_PHONEBOOK, folder, MAX_PATH))
        return false;
    return GetTempFileNameW(folder, u"VQA", number, path) != 0;
}

// Takes the details the user entered at print time into the job's printer
// data, and removes the file. A file that is not six whole lines changes
// nothing.
void TakeAccountingHandoff(PDEV* pdev) {
    PrinterData* pd = pdev->printerData;
    TRVDEVMODE* dm = &pdev->firstPageDevmode;
    DWORD mode = ReadNumber(dm, pd, DDM_ACCOUNT_MODE) & 0xFF;
    bool asked = ((ReadNumber(dm, pd, DDM_ASK_BILLING) & 0xFF) == 1 && mode == 0) ||
                 ((ReadNumber(dm, pd, DDM_ASK_AUTH) & 0xFF) == 1 && mode == 1);
    WCHAR path[MAX_PATH];
    if (!asked || !HandoffPath(pdev, path)) return;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    WCHAR text[kHandoffBytes / sizeof(WCHAR) + 1];
    DWORD got = 0;
    BOOL read = ReadFile(file, text, kHandoffBytes, &got, nullptr);
    CloseHandle(file);
    drvio_file_delete(path);
    if (!read) return;
    int units = (int)(got / sizeof(WCHAR));
    text[units] = 0;

    // Six lines, each ended by a line feed.
    LPCWSTR lines[6];
    int lengths[6];
    int count = 0, begin = 0;
    for (int i = 0; i < units && count < 6; ++i) {
        if (text[i] != u'\n') continue;
        lines[count] = text + begin;
        lengths[count] = i - begin;
        ++count;
        begin = i + 1;
    }
    if (count < 6) return;
    BYTE tab = lengths[0] == 1 && lines[0][0] == u'0' ? 0 : 1;
    ddm_SetValue(DDM_ACCT_LAST_TAB, dm, pd, DDMTYPE_BYTE, 1, &tab);
    for (int n = 0; n < 5; ++n) {
        WCHAR value[40];
        int chars = lengths[n + 1] < kHandoffLines[n].chars ? lengths[n + 1] : kHandoffLines[n].chars;
        memcpy(value, lines[n + 1], (size_t)chars * sizeof(WCHAR));
        value[chars] = 0;
        LPCWSTR pointer = value;
        ddm_SetValue(kHandoffLines[n].id, dm, pd, DDMTYPE_STRING, (DWORD)(chars + 1) * sizeof(WCHAR), &pointer);
    }
}

// Sends the received header of the destination, with the booklet surface
// count patched in when the header was deferred.
int SendReceivedHeader(PDEV* pdev, int destination) {
    // The kept copy is checked again: its lengths and offsets are read from it.
    const BYTE* bytes = nullptr;
    DWORD length = 0, patch = 0;
    if (destination < 0 || !pdev->tolmHeader ||
        !tolm_JclSlot((const BYTE*)pdev->tolmHeader, GlobalSize(pdev->tolmHeader), (DWORD)destination, &bytes,
                      &length, &patch))
        return -1;
    WORD surfaces = pdev->jobInfo.headerAtJobEnd ? BookletSurfaces(pdev) : 0;
    if (surfaces > 0 && patch != 0 &&
        !tolm_overwriteTOLMCommandsBKTP(pdev->mainDdd, pdev->companionDdd, surfaces, patch,
                                        (LPSTR)const_cast<BYTE*>(bytes), length))
        return -1;
    return PutText(pdev, (const char*)bytes, length);
}

// Builds the header of the destination with the command writer and sends it.
int SendBuiltHeader(PDEV* pdev, int destination) {
    int size = tolm_bufferSizeHead(pdev->mainDdd, pdev->companionDdd);
    if (size <= 0) return -1;
    char* buffer = (char*)HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, (SIZE_T)size);
    if (!buffer) return -1;

    TolmParam param;
    memset(&param, 0, sizeof param);
    param.settings = &pdev->firstPageDevmode;
    param.printerData = pdev->printerData;
    param.documentName = pdev->jobInfo.documentName;
    param.fixedGroup = 1;
    param.printer = pdev->printer;
    param.bookletSurfaces = pdev->jobInfo.headerAtJobEnd ? BookletSurfaces(pdev) : 0;
    TolmFaxRange range;
    const FAXRECORD& fax = pdev->fax;
    if (PdevIsFaxJob(pdev) && fax.recipients) {
        range.first = fax.perDestination ? (WORD)destination : 0;
        range.last = fax.perDestination ? (WORD)destination : (WORD)(fax.destinationCount - 1);
        range.faxAddress = (const BYTE*)fax.recipients;
        range.faxAddressSize = fax.recipientsSize;
        param.faxRange = &range;
    }
    int result = tolminfo_getJobOwner(&pdev->tolmJob, pdev->printer, param.jobOwner);
    if (result == 0) {
        // A registration with the document monitor would give the job id; without
        // a client the id is not valid.
        if (ReadNumber(&pdev->firstPageDevmode, pdev->printerData, DDM_DOCMON_AVAILABLE) &&
            ReadNumber(&pdev->firstPageDevmode, pdev->printerData, DDM_DOCMON_HANDOFF))
            param.jobIdValid = bldm_IsValid() == 1 ? 1 : 0;
        int written = tolm_getTOLMCommandsHead(pdev->mainDdd, pdev->companionDdd, &param, buffer, (size_t)size);
        result = written < 0 ? -1 : PutText(pdev, buffer, (size_t)written);
    }
    HeapFree(pdev->heap, 0, buffer);
    return result;
}

// The job-information comment in pieces.
int SendComment(PDEV* pdev) {
    char piece[IJ_PIECE_BYTES];
    for (int more = 1; more;) {
        int n = tolmcmnt_getTOLMComment(pdev, piece, &more);
        if (n < 0) return -1;
        if (n > 0 && PutText(pdev, piece, (size_t)n) != 0) return -1;
    }
    return 0;
}

int SendTrailer(PDEV* pdev) {
    DFILE* ddd = pdev->mainDdd;
    DFILE* ddd2 = pdev->companionDdd;
    char text[32];
    if (!pdev->jobInfo.pjlDialect) {
        int n = tolm_getTOLMCommandsTail(ddd, ddd2, text, sizeof text);
        return n < 0 ? -1 : PutText(pdev, text, (size_t)n);
    }
    int n = tolm_getTOLMCommandsUniversalExit(text, sizeof text);
    if (n < 0 || PutText(pdev, text, (size_t)n) != 0) return -1;
    if (SendComment(pdev) != 0) return -1;
    n = tolm_getTOLMCommandsEndOfJob(ddd, ddd2, text, sizeof text);
    return n < 0 ? -1 : PutText(pdev, text, (size_t)n);
}

} // namespace

int _ctl2k_sendTolm(PDEV* pdev, int head, int destination) {
    if (!pdev || (head != 0 && head != 1)) return -1;
    if (head == 0) {
        int result = SendTrailer(pdev);
        ctl2k_removeFaxCommandFile(pdev);
        return result;
    }
    CheckFaxCommandFile(pdev);
    TakeAccountingHandoff(pdev);
    return pdev->tolmHeader ? SendReceivedHeader(pdev, destination) : SendBuiltHeader(pdev, destination);
}

void ctl2k_removeFaxCommandFile(PDEV* pdev) {
    if (!pdev || pdev->tolmJob.faxFile == TOLM_FAXFILE_DONE) return;
    bool checked = pdev->tolmJob.faxFile != TOLM_FAXFILE_UNCHECKED;
    pdev->tolmJob.faxFile = TOLM_FAXFILE_DONE;
    if (!checked || !FaxCommandJob(pdev)) return;
    WCHAR path[kFaxFileChars];
    bool own = false;
    FaxCommandFile(pdev, path, kFaxFileChars, &own);
    // An application's file stays; the driver's own goes when it is one of
    // the driver's temporary files.
    if (own && drvio_file_isTemporary(path, u"VQF") && CanOpenExclusive(path)) drvio_file_delete(path);
}

int tolm_overwriteTOLMCommandsBKTP(DFILE* ddd, DFILE*, WORD surfaces, DWORD offset, LPSTR header, DWORD bytes) {
    if (offset == 0) return 1;
    if (!header || offset >= bytes) return 0;
    char text[kBktpBlockBytes];
    memset(text, 0, sizeof text);
    int n = tolm_FormatBKTP(tolmUtil_GetFlags(ddd), surfaces, text, sizeof text);
    if (n < 0) return 0;
    // The placeholder's blanks after the text stay; the text never passes the header's end.
    if ((DWORD)n > bytes - offset) return 0;
    memcpy(header + offset, text, (size_t)n);
    return 1;
}

// ---------------------------------------------------------------- stream header
int _ctl2k_trvInit(PDEV* pdev) {
    if (!pdev) return -1;
    DWORD v = _getPDLVersion(pdev, &pdev->jobDevmode, pdev->printerData);
    char line[96];
    int n = snprintf(line, sizeof line, ") HP-PCL XL;2;1;VEVOD2-%d.%d.%d,", (int)((v >> 16) & 0xFF),
                     (int)((v >> 8) & 0xFF), (int)(v & 0xFF));
    int result = PutText(pdev, line, (size_t)n);
    if (result) return result;

    OSVERSIONINFOW os;
    memset(&os, 0, sizeof os);
    os.dwOSVersionInfoSize = sizeof os;
    if (!GetVersionExW(&os)) {
        os.dwMajorVersion = kDefaultOsMajor;
        os.dwMinorVersion = kDefaultOsMinor;
    }
    n = snprintf(line, sizeof line, "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-", (unsigned)os.dwMajorVersion,
                 (unsigned)os.dwMinorVersion, "MRL2DRV-", kDriverVersion[0], kDriverVersion[1], kDriverVersion[2],
                 kDriverVersion[3], '\n');
    return PutText(pdev, line, (size_t)n);
}

// ---------------------------------------------------------------- time stamps
int _ctl2k_timestamp(PDEV* pdev, LPCWSTR text, DWORD mode) {
    if (!pdev) return -1;
    if (mode & CTL2K_TIMESTAMP_RESTART) pdev->pageCtrl.timeStampState = GetTickCount();
    if (!text) return 0;

    char date[48] = "", elapsed[24] = "";
    LPSTR document = nullptr, port = nullptr;
    if (mode & CTL2K_TIMESTAMP_WHERE) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        snprintf(date, sizeof date, "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour,
                 t.wMinute, t.wSecond);
        document = DocumentName(pdev);
        port = PortName(pdev->printer);
    }
    if (mode & CTL2K_TIMESTAMP_ELAPSED) {
        // Unsigned: the tick count wraps after 49.7 days.
        DWORD ms = GetTickCount() - pdev->pageCtrl.timeStampState;
        snprintf(elapsed, sizeof elapsed, "[%lums]", (unsigned long)ms);
    }
    LPSTR body = AnsiCopy(text, kTimeStampTextBytes);

    int result = -1;
    bool where = (mode & CTL2K_TIMESTAMP_WHERE) != 0;
    if (body && (!where || (document && port))) {
        size_t length = 2 + strlen(date) + strlen(elapsed) + strlen(body) +
                        (where ? strlen(document) + strlen(port) + 4 : 0);
        char* comment = (char*)GlobalAlloc(GPTR, length + 1);
        if (comment) {
            char* p = comment;
            auto append = [&p](const char* s) {
                size_t n = strlen(s);
                memcpy(p, s, n);
                p += n;
            };
            append("\"");
            append(date);
            if (where) {
                append("[");
                append(document);
                append("][");
                append(port);
                append("]");
            }
            append(elapsed);
            append(body);
            append("\"");
            *p = 0;
            result = xl_comment(pdev, comment) ? -1 : 0;
            GlobalFree(comment);
        }
    }
    for (LPSTR block : {document, port, body})
        if (block) GlobalFree(block);
    return result;
}

// ---------------------------------------------------------------- page-start arguments
int _ctr2k_GetInputbinArg(DFILE* ddd, DFILE* ddd2, WORD tray, BYTE* arg) {
    if (!ddd || !arg) return -1;
    DWORD_PTR value = tray; // a whole value buffer: the lookup reads 16 bits of it
    void* record = nullptr;
    if (ddma_GetDataX(DDD_LOAD_BRIEF, ddd, ddd2, DDM_DDD_INPUTTRAY, &value, nullptr, &record) != DDD_OK || !record)
        return -1;
    WORD code = 0;
    bool found = ddd_GetTrayTRVArg(record, &code) == DDD_OK;
    bool released = ddd_Free(&record, DDD_FREE_OWN_TYPE) == DDD_OK;
    if (!found || !released) return -1;
    *arg = (BYTE)code;
    return 0;
}

int _ctr2k_GetPaperArg(const PAPERINFO* paper, const Paper* dddPaper, BYTE* media, WORD size[2]) {
    if (!paper || !dddPaper || !media || !size) return -1;
    const POINT* lower = ddd_GetPaperLower(dddPaper);
    const POINT* upper = ddd_GetPaperUpper(dddPaper);
    if (!lower || !upper) return -1;
    BYTE code = (BYTE)ddd_GetPortraitArg(dddPaper);
    WORD width = paper->width, length = paper->length;
    if (lower->x == upper->x && lower->y == upper->y) {
        if (code != kCustomCode) width = length = 0; // the code names the size
    } else if (code != kCustomCode) {
        return -1; // a size range needs the custom code
    } else if (width == kA4Width && length == kA4Length) {
        code = kA4Code;
        width = length = 0;
    }
    *media = code;
    size[0] = width;
    size[1] = length;
    return 0;
}

// ---------------------------------------------------------------- job record
int tolminfo_initInfo(TOLMJOB* record, HANDLE, DWORD jobId) {
    if (!record) return -1;
    record->jobId = jobId;
    record->docMonitor = 0;
    record->faxFile = TOLM_FAXFILE_UNCHECKED;
    return 0;
}

int tolminfo_getJobOwner(TOLMJOB* record, HANDLE, LPWSTR owner) {
    if (!record || !owner) return -1;
    // The login name, or for the service account the machine's default user;
    // a job whose user cannot be named goes on as the unknown user.
    WCHAR name[kUserNameChars];
    DWORD size = kUserNameChars;
    if (!vqLib_GetUserName(name, &size)) name[0] = 0;
    lstrcpynW(owner, name[0] ? name : u"UnknownUser", kOwnerChars + 1);
    return 0;
}
