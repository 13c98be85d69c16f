// Temporary files of the rendering library (the page store, the image
// module's scratch file) and their register in the registry, which lets a
// later job delete the files that a crashed or killed job left behind.
// Writes are not buffered. The register is machine-wide and takes no lock:
// a file still open in another job cannot be opened and is left to it.
#pragma once

#include "win32.h"

struct tempFile {
    HINSTANCE resourceModule; // mrlres, for the retry box's texts; may be NULL; not owned
    HANDLE file;              // INVALID_HANDLE_VALUE when no file is open
    WCHAR path[MAX_PATH];     // full path of the file; empty when none
    DWORD written;            // highest position a write reached: the logical size
    DWORD position;           // current position
    DWORD access;             // 1 while usable; 0 before the open and after a declined retry
};

// Results: 0 (or a count) on success, -1 on failure and for a NULL record.

// Resets the record (no file, empty path, sizes 0, access 0) keeping
// resourceModule. With cleanOld nonzero the leftovers of earlier jobs are
// deleted first (TFReg_TryAllDelete; its result does not matter here).
int tempFile_init(tempFile* tf, int cleanOld, HINSTANCE resourceModule);
// Closes and deletes a file the record still has, then creates a new
// temporary file (prefix "VQP" in the temporary folder, else the Windows,
// system or current folder), registers it (a failed registration is
// ignored), access 1, sizes 0. The register's clean-up only deletes files of
// the temporary folder. -1 when no name can be
// had or the file cannot be created (nothing is left behind then).
int tempFile_open(tempFile* tf);
// Closes and deletes the file and, when the deletion succeeded, its register
// key; resets the record keeping resourceModule. -1 when the close or the
// deletion failed (the record is reset anyway). 0 when there was no file.
int tempFile_closeAndDelete(tempFile* tf);
// Writes at the position and advances it; written grows to the position.
// A failed write asks whether to retry: OK writes the rest again at the
// record's position, Cancel stops access and fails. The count written, 0 for
// a count of 0, -1 without an open, accessible file or for NULL bytes.
int tempFile_write(tempFile* tf, const void* bytes, DWORD count);
// Reads at the position, which must leave position + count within the
// written size; advances it. The count read, 0 for a count of 0.
int tempFile_read(tempFile* tf, void* buffer, DWORD count);
// 0 <= offset <= written; the new position.
int tempFile_seekSet(tempFile* tf, DWORD offset);
// To the end of the file; the new position.
int tempFile_seekLast(tempFile* tf);
// 1 when a file is open and access is 1, else -1.
int tempFile_status(const tempFile* tf);
// The written size, -1 when not open or not accessible.
LONG tempFile_getWritten(tempFile* tf);
// Access 0 for an open file: every later operation fails until a new open.
int tempFile_stop_access(tempFile* tf);
// Succeeds for an open, accessible file (writes are not buffered).
int tempFile_flush(tempFile* tf);

// The register: HKEY_LOCAL_MACHINE, one key per temporary file under
// TFREG_ROOT_KEY named by the file's path with every backslash turned into
// a slash; its default value is the creation time "[YYYY,MM/DD,hh:mm:ss]".
#define TFREG_ROOT_KEY u"Software\\Vesk Quelm\\VQ TRV Printer Driver\\TempFile"
int TFReg_Entry(LPCWSTR path);
int TFReg_Delete(LPCWSTR path);
// Walks the register: an entry whose file was deleted now, or is gone, or
// cannot be opened (in use by a running job) loses its key; an entry whose
// file exists but cannot be deleted is kept. Only plain temporary files of
// this driver are deleted: a key naming any other path (outside the
// temporary folder, or without the driver's prefix) loses its key and the
// file is not touched. 0 at the end of the keys, -1 when the register cannot
// be opened, a key cannot be deleted or the enumeration fails.
int TFReg_TryAllDelete(void);
