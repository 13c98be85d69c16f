// Chunked blobs in a printer's data: one blob of n bytes kept as a REG_DWORD
// size value `<name>Size` and REG_BINARY pieces `<name>1` ... `<name>k` of at
// most 768 bytes each, k below 100. The five blob kinds of the driver's own
// table by number, and the same scheme for any pair of names. It knows
// nothing of what a blob holds.
//
// A store never leaves a half-written blob readable: the size value goes
// (and is checked to be gone) before the first piece is written, the pieces
// follow and the size value comes last; when a write fails part of the way
// the old pieces and then the old size value are put back, and when even
// that fails the size value stays away. A reader thus finds the old blob,
// the new one or none, also after a process died part of the way. A reader
// accepts a blob only when every piece has exactly the length the size value
// gives it; pieces beyond the size value's count (left by a longer blob
// stored earlier) are ignored. Piece counts are computed in 64 bits: a size
// of 0xFFFFFD01 or more is 100 pieces or more, like any other too large.
//
// The stores, reads and deletes of one printer are serialised across the
// threads and processes of the machine by a named mutex of the printer
// ("Global\MrlPrinterData-<PRINTER NAME>", the name upper-cased and its
// backslashes written '/'); a call that cannot have it within a minute fails
// (a read then answers PD_READ_ERROR).
//
// The functions answer 1 on success and 0 on failure; they show nothing.
#pragma once

#include "win32.h"

// Blob kinds (the rows of the driver's table of size and piece names).
#define PD_KIND_LIST(X)                                                          \
    X(PD_KIND_FONTSUBTABLE, 0)    /* "FontSubTable": TrueType substitution */   \
    X(PD_KIND_SYSTTFONTLIST, 1)   /* "SysTTFontList": reserved, never used */   \
    X(PD_KIND_PRINTERDATA, 2)     /* "PrinterData": the printer-data record */  \
    X(PD_KIND_USERSETTINGINFO, 3) /* "UserSettingInfo": the shared default */   \
    X(PD_KIND_PAPERMARGIN, 4)     /* "PaperMarginArray": printer-wide margins */

enum : int {
#define PD_KIND_ENUM(name, value) name = value,
    PD_KIND_LIST(PD_KIND_ENUM)
#undef PD_KIND_ENUM
    PD_KIND_COUNT
};

#define PD_CHUNK_BYTES 768                                // the longest piece
#define PD_CHUNK_LIMIT 100                                // a blob has fewer pieces than this
#define PD_BLOB_MAX ((PD_CHUNK_LIMIT - 1) * PD_CHUNK_BYTES) // 76,032: the longest blob

// ---------------------------------------------------------------- by kind
// Stores `size` bytes as a blob of the kind. 0 for a kind outside 0-4, a
// NULL printer or data, a size of 0 or above PD_BLOB_MAX, or a write that
// fails (the blob stored before then stays as it was, or, when even that
// cannot be written back, reads as absent).
int vqSavePrinterDataToRegistry(HANDLE hPrinter, const void* data, DWORD size, int kind);
// Reads a blob of the kind. useCallerBuffer 0: into a new zeroed global block
// returned through *buffer (the caller frees it with GlobalFree). 1: into the
// caller's buffer *buffer, whose size in bytes *size gives on entry; a stored
// blob longer than that is refused, nothing written. On success *size is the
// blob's length and the answer 1. 0 when the blob is absent, its size is 0
// or too large, a piece is missing, longer or shorter than its share, or
// memory is short; an allocated block is then freed and *buffer set to NULL.
// A caller's buffer is untouched when the blob is absent or too large; a
// read that stops at a damaged or unreadable piece leaves there what it read
// up to that piece. `reserved` must be 0.
int vqGetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, int kind, DWORD reserved, void** buffer,
                                 int useCallerBuffer);
// The same read, telling "nothing usable is stored" from "the printer could
// not be read": a caller that would put defaults in the place of a blob it
// could not read must not, or a later store would overwrite the real one.
#define PD_READ_OK 1
#define PD_READ_NONE 0     // absent, damaged, or longer than the caller's buffer
#define PD_READ_ERROR (-1) // the printer's data could not be read, or memory is short
int vqReadPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, int kind, void** buffer, int useCallerBuffer);
// Deletes a blob of the kind: every piece 1 to 99 there is, in order, then
// its size value, whatever the size value says (also a size of 0, of 100
// pieces or more, or a value that is no 4-byte number). 1 when it is gone
// (also when it was never stored: no size value); 0 for a printer whose data
// cannot be read, or a delete that fails (the size value then stays, and the
// pieces already deleted make it read as no blob).
int vqDeleatePrinterData(HANDLE hPrinter, int kind);

// ---------------------------------------------------------------- by name
// The same for the blob with the size value `sizeName` and the pieces
// `prefix`1 ... (names of at most 60 characters).
int pd_SaveChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, const void* data, DWORD size);
int pd_LoadChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix, DWORD* size, void** buffer,
                   int useCallerBuffer);
int pd_DeleteChunked(HANDLE hPrinter, LPCWSTR sizeName, LPCWSTR prefix);
