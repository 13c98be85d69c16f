// The phonebook file: records of individuals and groups after one magic
// line, its older group-only formats and their conversion, the current
// file and the registry value that names it, and the file operations with
// their results.
//
// A file is "VESK_QUELM_QUON_FAX_DATA_FILE_2000" and LF, then records back
// to back: an individual is 0x01, its fields each ended by 0x03, then 0x04;
// a group is 0x02, its name, then member name and fax number pairs, each
// field ended by 0x03, then 0x04. Files are worked through one buffer of
// 16,384 bytes; a record longer than that cannot be handled.
//
// Every rewrite writes a temporary file of a unique name in the phonebook's
// folder and puts it in place with one rename: the old file stays whole
// until the new one is complete.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "faxrec.h"

// PhonebookResult codes.
constexpr int PB_OK = 0;
constexpr int PB_CANNOT_OPEN = 1; // missing, locked or no access
constexpr int PB_NO_MEMORY = 2;   // or a record larger than one piece
constexpr int PB_WRITE_FAILED = 3;
constexpr int PB_NOT_FOUND = 4;
constexpr int PB_INVALID = 5;     // not a phonebook file, or a damaged record
constexpr int PB_OLD_0000 = 6;
constexpr int PB_OLD_1000 = 7;

constexpr int PB_MAGIC_BYTES = 34;
constexpr int PB_PIECE_BYTES = 16384;
constexpr int PB_PATH_UNITS = 360;
extern const char PB_MAGIC[];      // the current format's first 34 bytes
extern const char PB_MAGIC_0000[]; // older: '{', '}' and '|'
extern const char PB_MAGIC_1000[]; // older: 0x01, 0x02 and 0x03

// Display-text kinds of dbDeleteEntry and of a listed row.
constexpr int PB_INDIVIDUAL = 1;
constexpr int PB_GROUP = 2;

// A group record prepared for dbWriteGroup: its name, the encoded record in
// global memory and its length.
struct GroupList {
    WCHAR name[32];
    int32_t length;
    HGLOBAL handle;
    BYTE* bytes;
};

struct PhonebookRow {
    std::u16string text; // its DisplayText
    int type;            // PB_INDIVIDUAL or PB_GROUP
};

// 1 when the path has at least 5 characters and ends in ".opk" in any case.
int isExtOPK(LPCWSTR path);
// With no handle: the path's extension and an exclusive open are checked,
// then the first 34 bytes; with a handle, only those bytes (the handle is
// left after them).
int dbValidate(LPCWSTR path, HANDLE file);
// With a path: creates or truncates the file and writes the text and LF.
// Without: stores the text (a code-page path) as the current file's
// registry value.
int dbWriteNewFile(LPCWSTR path, const char* text);

// The current file, its registry value, and the choice of it.
void setFiles(LPCWSTR path);
LPCWSTR dbCurrentFile();
// 1 when a usable current file was chosen, else 0.
int SetDBfile(HWND owner);

// One individual record (type byte to 0x04) into buf; its length, or 0
// when it does not fit. Marker bytes in the texts are left out.
int dbFormatRecipient(const FaxRecipient& r, const ExtraInfo& e, BYTE* buf, int size);
// Decodes the record after its type byte up to and including its 0x04
// (len bytes); 0, or PB_INVALID for a damaged record. Fields longer than
// their widths are cut at the width.
int dbUnformatRecipient(const BYTE* rec, int len, FaxRecipient* r, ExtraInfo* e);
// Builds the group record of a name and its member (name, fax number)
// pairs; PB_NO_MEMORY when it is longer than one piece or memory fails.
// Free it with dbFreeGroup.
int dbFormatGroup(LPCWSTR name, const std::vector<std::pair<std::string, std::string>>& members, GroupList* group);
void dbFreeGroup(GroupList* group);
// The name and fax number of a DisplayText ("name <fax>", or "[group]" with
// an empty fax); false when it has neither form or is too long.
bool dbDecodeEntryName(LPCWSTR display, std::string* name, std::string* fax, bool* group);

int dbReadIndividual(LPCWSTR display, FaxRecipient* r, ExtraInfo* e);
// Mode 0 (or no old text) appends; 1 replaces the old individual; 2 also
// renames its pair in every group.
int dbWriteIndividual(LPCWSTR oldDisplay, const FaxRecipient& r, const ExtraInfo& e, int mode);
int dbWriteGroup(LPCWSTR oldDisplay, const GroupList& group, int replace);
// PB_NOT_FOUND when there is no such entry (the file is then unchanged).
int dbDeleteEntry(LPCWSTR display, int kind);
// Creates or truncates the target and copies the source into it.
int dbCopyFile(LPCWSTR from, LPCWSTR to);
// Converts an older file (format PB_OLD_0000 or PB_OLD_1000) into a new
// file; the old file is left as it was.
int dbImportOldFmt(HWND owner, LPCWSTR oldFile, LPCWSTR newFile, int format);
// Every complete record of the current file, in file order.
int dbListEntries(std::vector<PhonebookRow>* rows);

// Creates a phonebook file (CREATE_ALWAYS or CREATE_NEW) for writing, not
// shared, readable by its owner only.
HANDLE dbCreateFile(LPCWSTR path, DWORD disposition);
// A new file of a unique name in the folder of besidePath, made as
// dbCreateFile makes one; its path in *path.
HANDLE dbCreateTempBeside(LPCWSTR besidePath, std::u16string* path);
