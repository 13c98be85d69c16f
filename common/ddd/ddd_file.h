// One device description (DDD) file as the reader holds it: the DFILE with its
// private memory image and cursor, the status words, the categories and
// element kinds, the format gates, the header with its version text, the
// printer-information block, the category directory and offset tables, and
// stored strings with their string-resource references.
// Record bodies are read by ddd_records, the operations the rest of the
// driver calls are in ddd_api. Nothing here writes a file.
//
// Every read is bounded by the image: a read, seek or skip that would pass
// its end fails with DDD_ERR_FAILURE and leaves the cursor where it was.
#pragma once

#include "win32.h"

#include <cstddef>

// ---------------------------------------------------------------- status words
// The status words of every DDD operation (DddError).
#define DDD_STATUS_LIST(X)                                                   \
    X(DDD_OK, 0)            /* success */                                    \
    X(DDD_ERR_FAILURE, 1)   /* bad argument, damaged data or failure */      \
    X(DDD_ERR_NOT_FOUND, 2) /* category, id or index not found */            \
    X(DDD_ERR_NO_MEMORY, 4) /* out of memory */                              \
    X(DDD_ERR_VERSION, 8)   /* packed version out of range */

typedef DWORD DddError;
enum : DddError {
#define DDD_STATUS_ENUM(name, value) name = value,
    DDD_STATUS_LIST(DDD_STATUS_ENUM)
#undef DDD_STATUS_ENUM
};
// "DDD_ERR_NOT_FOUND" for 2; "DDD_<number>" for a value not in the list (as
// the bitwise OR that ddd_CloseFile answers can be).
const char* ddd_StatusName(DddError status);

// ---------------------------------------------------------------- categories and kinds
// Record categories; the number is also the record type of the records read.
enum : WORD {
    DDD_CAT_FILEINFO = 1,            // the header (not in the directory)
    DDD_CAT_PRINTERINFO = 2,         // the printer-information block (not in the directory)
    DDD_CAT_PRINTER_OPTION = 3,      // Option of a printer option (DDM 4097-4358)
    DDD_CAT_OPTION = 4,              // Option of any other setting
    DDD_CAT_INPUT_TRAY = 5,          // Tray
    DDD_CAT_OUTPUT_TRAY = 6,         // Tray
    DDD_CAT_CONSTRAINTS_A = 7,       // Constraints
    DDD_CAT_CONSTRAINTS_B = 8,       // Constraints
    DDD_CAT_IMCONDITION = 9,         // ImCondition
    DDD_CAT_PAPER = 10,              // Paper
    DDD_CAT_FONT = 11,               // Font
    DDD_CAT_IMAGE = 12,              // Image
    DDD_CAT_PRINTER_OPTIONITEM = 13, // OptionItem of a category-3 Option
    DDD_CAT_OPTIONITEM = 14,         // OptionItem of a category-4 Option
    DDD_CAT_TOLM = 15,               // Tolm job-control command
    DDD_CAT_TRV = 16,                // TRV record
    DDD_CAT_SIZEDATA = 17,           // SizeData
    DDD_CAT_ICON = 18,               // Icon
    DDD_CAT_PAPERTYPE = 19,          // PaperType
    DDD_CAT_GROUPED = 20,            // GroupedDevmodeValues
    DDD_CAT_FAVORITE = 21,           // Favorite
    DDD_CAT_OMBQQUERY = 22,          // OmbqQuery
    DDD_CAT_TRAYINDEX = 23,          // TrayIndex
    DDD_CAT_FIRST_RECORD = DDD_CAT_PRINTER_OPTION,
    DDD_CAT_LAST = DDD_CAT_TRAYINDEX,
};
// The directory holds one entry per record category, in this order.
constexpr int kDddDirectoryEntries = 21;

// Element kinds; the number is also the record type of an element handed out
// on its own.
enum : WORD {
    DDD_KIND_ID = 515,
    DDD_KIND_ITEM = 517,
    DDD_KIND_IMSTRUCT = 518,
    DDD_KIND_POINT = 519,
    DDD_KIND_STRDATA = 520,
    DDD_KIND_CONDITION = 521,
    DDD_KIND_ICONRAWDATA = 522,
    DDD_KIND_GUIDATA = 523,
    DDD_KIND_INDEXEDTRAY = 526,
    DDD_KIND_TYPESIZEVALUE = 527,
};

// File selector of an offset-table entry and of a record; also the kind of a
// DFILE. Any selector other than 2 names the companion file.
enum : WORD {
    DFILE_COMPANION = 1,
    DFILE_MAIN = 2,
};

// Format gates: the first format version (header offset 92) whose files hold
// the field, or whose records answer the accessor. Each gate is tested
// against the format of the file the record was read from.
enum : DWORD {
    DDD_FORMAT_FONT_FLAG = 0x100,       // Font additional flag reported
    DDD_FORMAT_DUPLEX = 0x200,          // Tray and Paper duplex fields; PaperType records
    DDD_FORMAT_FAVORITE = 0x300,        // Favorite accessors answer
    DDD_FORMAT_SECOND_NAME = 0x400,     // Option, Tray, PaperType second name; Font typed values
    DDD_FORMAT_ADDITIONAL_FLAG = 0x500, // Paper and Tolm additional flag
    DDD_FORMAT_QUERY_FLAG = 0x1000,     // OmbqQuery flags reported as its additional flag
};

// ---------------------------------------------------------------- stored layouts
#pragma pack(push, 1)
// The header at offset 0. Names are 8-bit text in the active ANSI code page,
// NUL-terminated within their field (plain, not complemented).
struct DddHeader {
    char baseName[64];      // read by nothing
    char versionText[24];   // "<prefix>:<major>.<minor>.<build>"
    BYTE reserved[4];       // ignored
    BYTE formatVersion[4];  // most significant byte first, each byte signed
    char modelName[64];     // the model's name as shown
    char companionName[64]; // file name of the companion, no directory; empty: none
};
// One entry of the category directory.
struct DddDirectoryEntry {
    BYTE skipped[3]; // ignored by the reader
    DWORD offset;    // the category's offset table is at offset + 4
};
// One entry of a category's offset table.
struct DddTableEntry {
    BYTE selector; // DFILE_MAIN: the record lies in the main file, else in the companion
    WORD id;       // record id
    DWORD offset;  // absolute, in the file the selector names
};
#pragma pack(pop)
static_assert(sizeof(DddHeader) == 224, "DDD header");
static_assert(offsetof(DddHeader, versionText) == 64, "version text");
static_assert(offsetof(DddHeader, reserved) == 88, "reserved");
static_assert(offsetof(DddHeader, formatVersion) == 92, "format version");
static_assert(offsetof(DddHeader, modelName) == 96, "model name");
static_assert(offsetof(DddHeader, companionName) == 160, "companion name");
static_assert(sizeof(DddDirectoryEntry) == 7, "directory entry");
static_assert(sizeof(DddTableEntry) == 7, "offset-table entry");

constexpr DWORD kDddPrinterInfoOffset = sizeof(DddHeader); // item 0, the u32 length L
constexpr DWORD kDddDirectoryBase = kDddPrinterInfoOffset + 4; // the directory is at this + L
constexpr DWORD kDddDirectorySkip = 6;                         // 4 bytes and a u16 before the entries
constexpr int kDddPrinterInfoItems = 42;                       // items 0-41

// ---------------------------------------------------------------- the file object
struct DddStringState; // scratch buffers and string library, shared by a main file and its companion

// One open DDD file. Plain data: the renderer's converted handles hold
// copies that share the image, and never close them.
struct DFILE {
    const void* openMarker;  // non-null while open (the image)
    BYTE isOpen;             // 1 while open
    BYTE* image;             // private copy of the whole file (global memory, freed by DFILE_CloseFileX)
    DWORD size;              // bytes of the image
    DWORD cursor;            // byte position in the image, 0..size
    WORD kind;               // DFILE_MAIN or DFILE_COMPANION
    DWORD packedVersion;     // from the version text: major << 24 | minor << 16 | build
    DWORD formatVersion;     // header offset 92
    DFILE* mainFile;         // for a companion its main file; NULL for a main file
    DddStringState* strings; // owned by the main file that created it
    BYTE ownsStrings;        // 1 for the main file that created the state
};

// ---------------------------------------------------------------- opening, cursor, bytes
// Opens the file for shared reading and maps it whole, read-only; both view
// outputs receive the view. 1 ok (the caller unmaps), 0 failure (an empty
// file cannot be mapped).
int MAPFILE(LPCWSTR path, LPVOID* view, LPVOID* secondView, DWORD* size);
// Opens one file into `file` (zeroed or closed; an open one is refused)
// with the cursor at 0: without a main file it
// creates the string-access state, otherwise it shares the main file's. The
// file is copied into private memory and unmapped at once. DDD_OK;
// DDD_ERR_FAILURE when it cannot be opened or mapped; DDD_ERR_NO_MEMORY.
DddError DFILE_OpenFileX(LPCWSTR path, DFILE* file, DFILE* mainFile);
// A file name without directory or drive: not empty, no '\\', '/' or ':',
// and not "." or ".." (the same rule as the DDD tools' IsBareFileName). The
// names a DDD file gives for its companion and its string libraries are
// found in a known folder, and a name carrying a path would reach a file
// anywhere.
bool dfile_IsBareFileName(LPCWSTR name);
// Frees the image and marks the file closed; a main file that owns the
// string-access state also frees it (scratch buffers, string library), so a
// companion must be closed first. DDD_OK when it was open, else DDD_ERR_FAILURE.
DddError DFILE_CloseFileX(DFILE* file);

#define DFILE_SEEK_RELATIVE 1
// mode DFILE_SEEK_RELATIVE moves the cursor by n, any other mode sets it to n.
DddError DFILE_Seek(DFILE* file, int mode, LONG n);
// Sets the cursor to an absolute offset (at most the size).
DddError dfile_SeekTo(DFILE* file, DWORD offset);
// Moves back n bytes; DDD_ERR_FAILURE when n exceeds the cursor.
DddError DFILE_SeekBack(DFILE* file, DWORD n);
// Copies n bytes at the cursor and advances; n = 0 fails.
DddError DFILE_ReadFile(DFILE* file, void* destination, DWORD n);

// Bounded reads at the cursor for the record reader: little-endian numbers,
// a skip, and a view of n bytes in place (valid while the file is open).
DddError dfile_ReadU8(DFILE* file, BYTE* value);
DddError dfile_ReadU16(DFILE* file, WORD* value);
DddError dfile_ReadI16(DFILE* file, SHORT* value);
DddError dfile_ReadU32(DFILE* file, DWORD* value);
DddError dfile_Skip(DFILE* file, DWORD n);
DddError dfile_Take(DFILE* file, DWORD n, const BYTE** where);

// ---------------------------------------------------------------- header and versions
// (major << 24) + (minor << 16) + build.
DWORD DFILE_PackVersion(DWORD major, DWORD minor, DWORD build);
// Parses a version text field (24 bytes, ends at its NUL or the field's end):
// the text after the first ':' must hold the major number, one separator, the
// minor number, one separator and at least one further character, whose run
// of digits is the build. DDD_ERR_FAILURE when invalid.
DddError dfile_ParseVersionText(const char field[24], BYTE* major, BYTE* minor, WORD* build);
// The four format-version bytes, most significant first, each taken as signed.
DWORD dfile_FormatVersionOf(const BYTE bytes[4]);
// Reads the header and stores the packed and the format version in the
// file. DDD_ERR_FAILURE for a short file or a bad version text.
DddError dfile_CheckVersion(DFILE* file);
// The header in the image, NULL when the file is closed or too short.
const DddHeader* dfile_Header(const DFILE* file);

// ---------------------------------------------------------------- printer information
// An item in place: its element count (the schema count, or the stored
// count), its schema element size (0: stored strings, each with its u16
// length) and its first element. DDD_ERR_FAILURE for an item above 41 or one
// that runs past the file.
DddError dfile_PrinterInfoItem(const DFILE* file, int item, WORD* count, WORD* elementSize, const BYTE** first);
// The stored bytes of string element `index` of a string item, in place.
DddError dfile_PrinterInfoStringBytes(const DFILE* file, int item, WORD index, const BYTE** bytes, WORD* length);

// ---------------------------------------------------------------- stored strings
// Decodes a stored string of n bytes (n > 0) read from `file`: a string-resource
// reference when it is one and references are allowed for the file pair,
// else the complemented 8-bit text. *text is a new NUL-terminated UTF-16
// string (global memory, the caller frees it), *bytes its size with the
// terminator. DDD_ERR_NO_MEMORY, or DDD_ERR_FAILURE for a text whose UTF-16
// size does not fit a u16.
DddError dfile_DecodeStoredString(DFILE* file, const BYTE* stored, WORD n, LPWSTR* text, WORD* bytes);
// Reads a stored string at the cursor: u16 length, then the bytes. Length 0
// leaves *text NULL and *bytes 0.
DddError dfile_ReadStoredString(DFILE* file, LPWSTR* text, WORD* bytes);

// ---------------------------------------------------------------- directory and offset tables
// Where a category's offset table starts (its u16 count) and the count.
// DDD_ERR_NOT_FOUND for a category not in the directory order.
DddError dfile_GetTable(const DFILE* file, WORD category, DWORD* table, WORD* count);
// Entry n (1-based) of a category's table; DDD_ERR_NOT_FOUND beyond the count.
DddError dfile_GetEntry(const DFILE* file, WORD category, WORD n, DddTableEntry* entry);
// The first entry with that id and its position; DDD_ERR_NOT_FOUND when none.
DddError dfile_FindEntry(const DFILE* file, WORD category, WORD id, DddTableEntry* entry, WORD* position);
// Positions the file an entry selects at the entry's record; *at receives it.
// DDD_ERR_FAILURE when that file is not open or the offset lies past its end.
DddError dfile_GotoEntry(const DddTableEntry* entry, DFILE* main, DFILE* companion, DFILE** at);

// Positions at record n (1-based) of a category in the main file's table.
DddError DFILE_GotoData(DFILE* main, DFILE* companion, WORD category, WORD n, DFILE** at);
// Positions at the record with that id in the main file's table. With a
// non-zero item number (categories 3 and 4 only) goes on to that item of the
// Option, found by id in category 13 or 14 of the table of the file that
// holds the Option; *category receives the category positioned at.
DddError DFILE_GotoDataByID(DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber, DFILE** at,
                            WORD* categoryAt);
