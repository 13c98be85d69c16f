// The spooler and file layer under the job data store: printer handles and
// second spooler documents, spooler writes cut into pieces, files of the
// file direction and of the temporary files, and the question asked when a
// file write fails. Temporary file names and file deletion are in
// common/drvio_util.h. It keeps no state and buffers nothing.
#pragma once

#include "win32.h"

// Spooler writes are cut into pieces of at most this many bytes.
constexpr DWORD DRVIO_PRINTER_PIECE = 1000000;

// The job's own printer handle belongs to the graphics engine: "opening"
// returns it unchanged and "closing" closes nothing (1 for a handle, 0 for
// NULL). The other arguments are not used.
HANDLE drvio_printer_open(HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
int drvio_printer_close(HANDLE printer);

// A new handle on the printer of `printer` with its own spooler document
// (level 1: a copy of docName, no output file, "RAW") and a page started.
// NULL when the printer's name cannot be read, the open fails or the
// document or page cannot be started (nothing is left open then). When the
// memory for the printer's name cannot be had, `printer` itself is returned.
HANDLE drvio_printer_force_open(HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
// EndPagePrinter, EndDocPrinter, ClosePrinter: 1 only when all three
// succeed (all three are tried); 0 for NULL.
int drvio_printer_force_close(HANDLE printer);

// Writes count bytes with WritePrinter in pieces of at most
// DRVIO_PRINTER_PIECE bytes. Every full piece must be taken whole, else the
// write fails with 0 written; the last piece is written once and what it
// took is added. *written (when given) receives the total, 0 on failure.
// A count of 0 succeeds without a call; NULL handle, or NULL bytes with a
// nonzero count, fail. TRUE on success.
BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD count, DWORD* written);

// Open modes: bit 0 creates the file anew (else an existing file is opened),
// bit 1 opens for reading only.
constexpr int DRVIO_FILE_CREATE = 1;
constexpr int DRVIO_FILE_READONLY = 2;

// CreateFileW with read access, write access unless DRVIO_FILE_READONLY, no
// sharing, normal attributes: CREATE_ALWAYS with DRVIO_FILE_CREATE; else
// OPEN_EXISTING for a read-only open (reading never creates a file) and
// OPEN_ALWAYS otherwise. INVALID_HANDLE_VALUE for a NULL path or a failure.
HANDLE drvio_file_open(LPCWSTR path, int mode);
// Nothing for INVALID_HANDLE_VALUE.
void drvio_file_close(HANDLE file);
// One ReadFile / WriteFile. A count of 0 succeeds without a call. *moved
// (when given) receives the bytes moved, 0 on failure. FALSE for
// INVALID_HANDLE_VALUE, a failed call, or a NULL buffer with a nonzero count.
BOOL drvio_file_read(HANDLE file, void* buffer, DWORD count, DWORD* moved);
BOOL drvio_file_write(HANDLE file, const void* bytes, DWORD count, DWORD* moved);
// SetFilePointer from the start / from the end; the new position, or -1.
LONG drvio_file_seekSet(HANDLE file, LONG offset);
LONG drvio_file_seekLast(HANDLE file, LONG offset);

// Asks whether a failed write should be tried again: a box owned by the
// active window with OK and Cancel, the information icon, brought to the
// foreground. TRUE for OK.
BOOL drvio_askRetry(LPCWSTR caption, LPCWSTR text);
