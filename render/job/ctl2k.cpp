// The job-control head and trailer, the PCL XL stream header line, the
// time-stamp comments, the page start's media arguments and the job record
// of the job-control header.
#include "ctl2k.h"

#include "cp_convert.h"
#include "ddd_api.h"
#include "ddma_access.h"
#include "jobinfo.h"
#include "pdev.h"
#include "prn_info.h"
#include "xl_page.h"
#include "xl_stream.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// The universal exit that leaves and enters the printer language.
constexpr char kUel[] = "\x1B%-12345X";
// The head's language switch in the PJL dialect.
constexpr char kEnterPclXl[] = "@PJL ENTER LANGUAGE=PCLXL\n";
// End of job in the two dialects.
constexpr char kEndOfJobPjl[] = "@PJL EOJ\n";
constexpr char kEndOfJobBare[] = "@EOJO\n";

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
int _ctl2k_sendTolm(PDEV* pdev, int head, int) {
    if (!pdev || (head != 0 && head != 1)) return -1;
    bool pjl = pdev->jobInfo.pjlDialect != 0;
    int result = PutText(pdev, kUel);
    if (result) return result;
    if (head == 1) return pjl ? PutText(pdev, kEnterPclXl) : 0;
    return pjl ? PutText(pdev, kEndOfJobPjl) : PutText(pdev, kEndOfJobBare);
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
    return 0;
}
