// The per-user settings record `UserSettingInfo` (972 bytes): a user's own
// items of a printer (job owner, user names, scrambled passwords, prompt
// flags), kept as the value "UserSettingInfo" under the user's key, with a
// shared default in the printer data. Its layout, defaults and the
// conversion of the older 900-byte layout; records built from and written
// into the printer-data record item by item; loading and saving.
// Favourites, stamps and margins under the same key are not here.
//
// Strings in a record are UTF-16 with their NUL inside the field. A stored
// record may lack the NUL: every copy out of one is bounded by its field.
#pragma once

#include "trv_records.h"

#define USI_SIZE 972
#define USI_OLD_SIZE 900          // record version 1
#define USI_VERSION 2             // written; 2 and 3 are read as this layout
#define USI_VERSION_OLD 1
#define USI_DOC_LENGTH 352        // bytes 74-425
#define USI_PRN_LENGTH 544        // bytes 428-971
#define USI_MODEL_CHARS 32        // the model name field, its NUL included

#pragma pack(push, 1)
typedef struct _UserSettingInfo {
    WORD wVersion;                    // 0: USI_VERSION
    WORD wDriverVersion;              // 2: DDM 8203
    WORD wStructVersion;              // 4: DDM 8204
    WORD wModelId;                    // 6: DDM 5137
    WCHAR szModelName[USI_MODEL_CHARS]; // 8: the device description's model name, at most 31 characters
    WORD wDocLength;                  // 72: USI_DOC_LENGTH
    BYTE doc[USI_DOC_LENGTH];         // 74: the document part (CurUser_DocDataTable)
    WORD wPrnLength;                  // 426: USI_PRN_LENGTH
    BYTE prn[USI_PRN_LENGTH];         // 428: the printer part (CurUser_PrnDataTable)
} UserSettingInfo;
#pragma pack(pop)

static_assert(sizeof(UserSettingInfo) == USI_SIZE, "UserSettingInfo");
static_assert(offsetof(UserSettingInfo, szModelName) == 8 && offsetof(UserSettingInfo, wDocLength) == 72 &&
                  offsetof(UserSettingInfo, doc) == 74 && offsetof(UserSettingInfo, wPrnLength) == 426 &&
                  offsetof(UserSettingInfo, prn) == 428,
              "UserSettingInfo fields");

// One item of a record: its DDM id, value type (DDMTYPE_BOOL, _WORD, _STRING
// or _BYTE), offset from the record's first byte and size (for a string its
// field, NUL included). A table ends with id 0.
typedef struct _UsiItem {
    WORD wDdmId;
    WORD wType;
    DWORD dwOffset;
    DWORD dwSize;
} UsiItem;
static_assert(sizeof(UsiItem) == 12, "UsiItem");

// The items of the current layout (header: 3, document: 5, printer: 17) and
// of the older 900-byte layout (20: the same without DDM 5159 and 5161).
extern const UsiItem CurUser_HeaderDataTable[4];
extern const UsiItem CurUser_DocDataTable[6];
extern const UsiItem CurUser_PrnDataTable[18];
extern const UsiItem CurUser_OldDataTable[21];

// Parts of a record for the set, save and load operations.
#define USI_PART_ALL 0      // document and printer part
#define USI_PART_PRINTER 1  // the printer part only
#define USI_PART_DOCUMENT 2 // the document part only
#define USI_PART_SHARED 3   // save and load: the printer-wide shared default; set: the document part

// ---------------------------------------------------------------- the record
// The defaults: DDM 5150 and 5174 get resource string 5052 (at most 32
// characters; empty when the resource library lacks it), every other item
// of both parts is cleared. The version, header items, model name and part
// lengths stay as they are. 1, or 0 for NULL.
int SetDefaultCurrentUserSettingInfo(UserSettingInfo* usi);
// Brings a stored record to the current layout: versions 2 and 3 are copied
// whole; version 1 has each of its items moved to its current place, while
// DDM 5159, 5161, the version, part lengths, header items and model name of
// out stay as they were. 1, or 0 (nothing written) for another version.
// `in` holds USI_SIZE bytes; a version-1 record its first USI_OLD_SIZE.
int VersionUpCurrentUserSettingInfo(const UserSettingInfo* in, UserSettingInfo* out);

// ---------------------------------------------------------------- the printer-data record
// A current-layout record of the printer-data record's per-user items
// (ddm_GetValue; strings cut to the record's field), with the model name of
// the printer's device description. 1, or 0 when an item cannot be read or
// has another type, or the model name cannot be had.
int GetCurrentUserSettingInfo(HANDLE hPrinter, PrinterData* record, UserSettingInfo* out);
// Writes the record's items into the printer-data record (ddm_SetValue):
// USI_PART_ALL both parts, USI_PART_PRINTER the printer part, USI_PART_DOCUMENT
// and USI_PART_SHARED the document part. 1, or 0 at the first item that
// cannot be written (those before it stay written) and for another part.
int SetCurrentUserSettingInfo(PrinterData* record, const UserSettingInfo* in, int part);

// ---------------------------------------------------------------- stored records
// Stores the record: USI_PART_SHARED as the printer's shared default
// (chunked printer data), the other parts as the user's "UserSettingInfo"
// (REG_BINARY, 972 bytes; the user's key and the printer's identity are made
// when missing). USI_PART_PRINTER keeps the document part of the record the
// user has now (LoadCurrentUserSettingInfo), USI_PART_DOCUMENT its printer
// part, so that only the named part changes. 1 on success.
int SaveCurrentUserSettingInfo(HANDLE hPrinter, const UserSettingInfo* in, int part);
// The user's record in the current layout: USI_PART_SHARED the shared
// default, the other parts the user's own record or, when the user has none,
// the shared default. A stored record of another version, or shorter than
// its layout or longer than 972 bytes, gives the defaults (over what out
// held), as does nothing stored. 1 whenever out holds a record; 0 for NULL
// arguments or when the user's key cannot be named (no device description
// or key prefix).
int LoadCurrentUserSettingInfo(HANDLE hPrinter, UserSettingInfo* out, int part);
// 1 when the printer has an identity and the user's key holds a
// "UserSettingInfo" value of at most 972 bytes; never makes an identity.
int CurrentUserSettingInfoRegCheck(HANDLE hPrinter);
