// The spooler and file layer: thin wrappers over the spooler and file calls
// with the driver's rules for pieces, short takes and open modes.
#include "drvio_spool.h"

#include <cstring>

// Hands spooler and file work to Win32 and keeps nothing between calls, so the handles and the
// caller's variables carry all the state. A handle made by drvio_printer_force_open has its own
// document and page started and must end in drvio_printer_force_close, while the job's own handle
// goes through the plain open and close pair, which leave it untouched. The read and write calls
// clear the caller's count before anything can fail, so a failed call reports 0.
HANDLE drvio_printer_open(HANDLE printer, LPCWSTR, LPCWSTR, DWORD) { return printer; }

int drvio_printer_close(HANDLE printer) { return printer ? 1 : 0; }

HANDLE drvio_printer_force_open(HANDLE printer, LPCWSTR, LPCWSTR docName, DWORD) {
    if (!printer) return nullptr;
    DWORD needed = 0;
    // Without a buffer this call only reports the bytes needed; a handle the spooler rejects
    // leaves needed at 0.
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    BYTE* info = (BYTE*)GlobalAlloc(GPTR, needed);
    // Given to drvio_printer_force_close, this result would end the job's own document, so it must
    // be compared with `printer` first.
    if (!info) return printer; // the caller recognises its own handle
    HANDLE fresh = nullptr;
    if (GetPrinterW(printer, 1, info, needed, &needed)) {
        // pName points into info, so info is freed only after the open.
        LPWSTR name = ((PRINTER_INFO_1W*)info)->pName;
        if (name && OpenPrinterW(name, &fresh, nullptr)) {
            // A copy: the spooler may keep the name while the caller's text changes.
            int chars = docName ? lstrlenW(docName) + 1 : 1;
            // The terminator is counted: "abc" takes 4 characters, 8 bytes. Without a name the
            // zeroed block is already an empty string.
            LPWSTR docCopy = (LPWSTR)GlobalAlloc(GPTR, (SIZE_T)chars * sizeof(WCHAR));
            DWORD job = 0;
            if (docCopy) {
                if (docName) memcpy(docCopy, docName, (size_t)chars * sizeof(WCHAR));
                DOC_INFO_1W doc{docCopy, nullptr, const_cast<LPWSTR>(u"RAW")};
                // job also stays 0 when the copy could not be made, so one test below covers both
                // failures.
                job = StartDocPrinterW(fresh, 1, (LPBYTE)&doc);
                GlobalFree(docCopy);
            }
            // A handle without a document would take no write: give none back.
            if (job == 0) {
                ClosePrinter(fresh);
                fresh = nullptr;
            } else if (!StartPagePrinter(fresh)) {
                EndDocPrinter(fresh);
                ClosePrinter(fresh);
                fresh = nullptr;
            }
        }
    }
    GlobalFree(info);
    return fresh;
}

int drvio_printer_force_close(HANDLE printer) {
    if (!printer) return 0;
    // Each result is stored before it is tested, so a failed page end does not skip the calls
    // after it.
    BOOL page = EndPagePrinter(printer);
    BOOL doc = EndDocPrinter(printer);
    BOOL closed = ClosePrinter(printer);
    return page && doc && closed ? 1 : 0;
}

BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD count, DWORD* written) {
    if (written) *written = 0;
    if (count == 0) return TRUE;
    if (!printer || !bytes) return FALSE;
    const BYTE* at = (const BYTE*)bytes;
    DWORD total = 0;
    // 2,500,000 bytes go as two full pieces and a last one of 500,000; exactly 1,000,000 skips the
    // loop.
    while (count - total > DRVIO_PRINTER_PIECE) {
        DWORD took = 0;
        if (!WritePrinter(printer, (LPVOID)(at + total), DRVIO_PRINTER_PIECE, &took) || took != DRVIO_PRINTER_PIECE)
            return FALSE;
        total += took;
    }
    DWORD took = 0;
    // A short take still succeeds here, so the caller has to compare *written with count.
    if (!WritePrinter(printer, (LPVOID)(at + total), count - total, &took)) return FALSE;
    total += took;
    if (written) *written = total;
    return TRUE;
}

HANDLE drvio_file_open(LPCWSTR path, int mode) {
    if (!path) return INVALID_HANDLE_VALUE;
    DWORD access = GENERIC_READ | ((mode & DRVIO_FILE_READONLY) ? 0 : GENERIC_WRITE);
    // The create bit is tested first, so mode 3 also gives CREATE_ALWAYS.
    DWORD creation = (mode & DRVIO_FILE_CREATE)     ? CREATE_ALWAYS
                     : (mode & DRVIO_FILE_READONLY) ? OPEN_EXISTING
                                                    : OPEN_ALWAYS;
    return CreateFileW(path, access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void drvio_file_close(HANDLE file) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

BOOL drvio_file_read(HANDLE file, void* buffer, DWORD count, DWORD* moved) {
    if (moved) *moved = 0;
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    if (count == 0) return TRUE;
    if (!buffer) return FALSE;
    DWORD n = 0;
    // At the end of a file ReadFile succeeds with 0 bytes: TRUE with *moved 0 means nothing is
    // left.
    if (!ReadFile(file, buffer, count, &n, nullptr)) return FALSE;
    if (moved) *moved = n;
    return TRUE;
}

BOOL drvio_file_write(HANDLE file, const void* bytes, DWORD count, DWORD* moved) {
    if (moved) *moved = 0;
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    if (count == 0) return TRUE;
    if (!bytes) return FALSE;
    DWORD n = 0;
    if (!WriteFile(file, bytes, count, &n, nullptr)) return FALSE;
    if (moved) *moved = n;
    return TRUE;
}

LONG drvio_file_seekSet(HANDLE file, LONG offset) {
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Without a high part the offset is a signed 32-bit value; the failure value 0xFFFFFFFF
    // becomes -1.
    return (LONG)SetFilePointer(file, offset, nullptr, FILE_BEGIN);
}

LONG drvio_file_seekLast(HANDLE file, LONG offset) {
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Offset 0 gives the file's size, -4 a place four bytes before its end.
    return (LONG)SetFilePointer(file, offset, nullptr, FILE_END);
}

BOOL drvio_askRetry(LPCWSTR caption, LPCWSTR text) {
    // A box that cannot be shown (0) declines, as Cancel does.
    return MessageBoxW(GetActiveWindow(), text, caption, MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND) ==
                   IDOK
               ? TRUE
               : FALSE;
}
