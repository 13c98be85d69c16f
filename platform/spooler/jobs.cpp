// Raw jobs: StartDocPrinterW to EndDocPrinterW write one document to its own
// capture file, named by DOC_INFO_1W.pOutputFile or by the printer's port.
// Files are written with POSIX calls, not the stand-in's file functions, so
// that WriteFile faults do not reach printers; WritePrinter has its own
// fault target. There is no queue: a job is done when its document ends,
// and the datatype is not looked at (every job is raw).
#include "spooler_internal.h"

#include "kernel/file_shared.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plat {
namespace spl {
namespace {

// The next job id to hand out, under the Print key: ids keep growing across
// runs, and so do the capture file names made from them.
const char16_t kNextJobIdValue[] = u"Next Job Id";

DWORD TakeJobId(DWORD* id) {
    Key k;
    LONG e = k.Create(HKEY_LOCAL_MACHINE, kPrintKey);
    if (e != ERROR_SUCCESS) return (DWORD)e;
    DWORD next = DwordOr(k.get(), kNextJobIdValue, 1);
    if (next == 0) next = 1; // 0 is the failure value of StartDocPrinterW
    e = WriteDword(k.get(), kNextJobIdValue, next + 1 == 0 ? 1 : next + 1);
    if (e != ERROR_SUCCESS) return (DWORD)e;
    *id = next;
    return ERROR_SUCCESS;
}

// "C:\out\job.prn" with job 3 gives "C:\out\job-3.prn"; a name without an
// extension gets "-3" at its end.
std::u16string WithJobId(std::u16string_view path, DWORD id) {
    std::u16string suffix = u"-" + ToU16(std::to_string(id));
    size_t slash = path.find_last_of(u"\\/");
    size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return std::u16string(path) + suffix;
    return std::u16string(path.substr(0, dot)) + suffix + std::u16string(path.substr(dot));
}

bool LooksLikePath(std::u16string_view port) {
    if (port.find(u'\\') != std::u16string_view::npos) return true;
    return port.size() >= 2 && port[1] == u':' &&
           ((port[0] >= u'A' && port[0] <= u'Z') || (port[0] >= u'a' && port[0] <= u'z'));
}

// The capture file of job `id` on a printer with that port.
std::u16string CapturePath(std::u16string_view port, DWORD id) {
    std::u16string_view path;
    if (port.size() >= 5 && EqualNoCase(port.substr(0, 5), u"FILE:"))
        path = port.substr(5);
    else if (LooksLikePath(port))
        path = port;
    if (!path.empty()) return WithJobId(path, id);
    return std::u16string(kSpoolDir) + u"\\" + ToU16(std::to_string(id)) + u".prn";
}

// Creates the capture file anew. ERROR_SUCCESS with the open document.
DWORD CreateCapture(std::u16string_view winPath, Document& doc) {
    DWORD err = 0;
    if (!NormaliseWinPath(winPath, doc.winPath, &err)) return err;
    if (DWORD denied = PathDenied(doc.winPath)) return denied;
    if (!HostPath(doc.winPath, doc.hostPath, &err)) return err;
    int fd = open(doc.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return PathError(doc.hostPath, errno);
    doc.fd = fd;
    return ERROR_SUCCESS;
}

// The handle of a document call: any printer handle, even one whose printer
// was deleted since its document started.
DWORD DocumentHandle(HANDLE hPrinter, Handle** out) {
    Handle* h = FindHandle(hPrinter);
    if (!h || h->server) return ERROR_INVALID_HANDLE;
    if (!h->doc) return ERROR_SPL_NO_STARTDOC;
    *out = h;
    return ERROR_SUCCESS;
}

} // namespace

DWORD EndDocument(Handle& h, bool abort) {
    if (!h.doc) return ERROR_SUCCESS;
    DWORD err = ERROR_SUCCESS;
    if (h.doc->fd >= 0 && close(h.doc->fd) != 0) err = ErrorFromErrno(errno);
    if (abort) unlink(h.doc->hostPath.c_str());
    h.doc.reset();
    return err;
}

} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

// Level 1; returns the job id, 0 on failure. A handle holds one document at
// a time (ERROR_INVALID_PRINTER_STATE while one is open).
WINBASEAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    PLAT_FAULT_POINT(0);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err == ERROR_SUCCESS && Level != 1) err = ERROR_INVALID_LEVEL;
    if (err == ERROR_SUCCESS && !pDocInfo) err = ERROR_INVALID_PARAMETER;
    if (err == ERROR_SUCCESS && !(h->access & PRINTER_ACCESS_USE)) err = ERROR_ACCESS_DENIED;
    if (err == ERROR_SUCCESS && h->doc) err = ERROR_INVALID_PRINTER_STATE;
    PrinterRecord printer;
    if (err == ERROR_SUCCESS) err = LoadPrinter(h->printer, printer);
    DWORD id = 0;
    if (err == ERROR_SUCCESS) err = TakeJobId(&id);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return 0;
    }
    const DOC_INFO_1W* di = (const DOC_INFO_1W*)pDocInfo;
    std::u16string path =
        di->pOutputFile && *di->pOutputFile ? std::u16string(di->pOutputFile) : CapturePath(printer.port, id);
    auto doc = std::make_unique<Document>();
    err = CreateCapture(path, *doc);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return 0;
    }
    NoteCaptureFile(doc->winPath);
    h->doc = std::move(doc);
    return id;
}

WINBASEAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = DocumentHandle(hPrinter, &h);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

// Takes what the printer write allowance grants: fewer bytes than offered is
// a success with *pcWritten telling how many; a refused write fails.
WINBASEAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = DocumentHandle(hPrinter, &h);
    if (err == ERROR_INVALID_HANDLE) return Fail(err);
    if (!pcWritten) return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    if (err != ERROR_SUCCESS) return Fail(err);
    if (cbBuf == 0) return TRUE;
    if (!pBuf) return Fail(ERROR_INVALID_PARAMETER);
    DWORD take = WriteAllowance(PLAT_WRITE_PRINTER, cbBuf, &err);
    if (take == 0) return Fail(err ? err : ERROR_WRITE_FAULT);
    const BYTE* p = (const BYTE*)pBuf;
    DWORD done = 0;
    while (done < take) {
        ssize_t n = write(h->doc->fd, p + done, take - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (done == 0) return Fail(n < 0 ? ErrorFromErrno(errno) : ERROR_WRITE_FAULT);
            break; // what was written stands
        }
        done += (DWORD)n;
    }
    *pcWritten = done;
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = DocumentHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = DocumentHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    err = EndDocument(*h, false);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
}

WINBASEAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = nullptr;
    DWORD err = DocumentHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return Fail(err);
    EndDocument(*h, true);
    return TRUE;
}
