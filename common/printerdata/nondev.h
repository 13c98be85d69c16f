// The non-device data store: the 3,800 bytes of a TRVDEVMODE that are not
// sent to the device, kept outside the DEVMODE as one blob ("NDEV001": a
// 24-byte head, the data, and the job's fax address blob when there is one)
// in a file, in the printer's data (chunked, "N_DevSize" and "N_Dev1" ...)
// or under the current user's key ("N_DevSize" and "N_Dev"); the fax address
// list stored in the printer's data ("FaxSendList"); the model's defaults of
// the non-device data; and the register of the user-interface library's
// temporary files under the user's key.
//
// The file a DEVMODE names is outside input: loading and saving by path take
// only a file entered in the temporary-file register, so that a DEVMODE
// cannot make the driver read or overwrite any other file.
//
// Blob layout, little-endian: 0 magic u"NDEV001" with its NUL (16 bytes);
// 16 u32 version 0x5011 (written, not read); 20 u32 the data's size (3,800
// written; a larger stored size gives its first 3,800 bytes); 24 the data;
// then the fax address blob (fax_address.h) exactly to the end, or nothing.
//
// Results: 1 done, 0 failed; nothing is shown to the user. The recipient
// list of the property sheets is not here (props/uinondev).
#pragma once

#include "win32.h"

// Where a blob is kept when no file is named.
#define NONDEV_WHERE_PRINTERDATA 2 // the printer's data, chunked
#define NONDEV_WHERE_USER 3        // the current user's key of the printer

#define NONDEV_DATA_BYTES 3800
#define NONDEV_HEAD_BYTES 24
#define NONDEV_BLOB_BYTES (NONDEV_HEAD_BYTES + NONDEV_DATA_BYTES) // 3,824: a blob without fax list
#define NONDEV_VERSION 0x5011
// The fax address blob's size is carried in 16 bits where it is written or
// copied: a list of more than 86 recipients (1,442 + 742 x 87 bytes is above
// 65,535) is refused wherever a list is saved, made or converted.
#define NONDEV_FAX_MAX_ENTRIES 86
#define NONDEV_FAX_MAX_BYTES (1442 + 742 * NONDEV_FAX_MAX_ENTRIES) // 65,254

// The temporary-file register of the user-interface library (under
// HKEY_CURRENT_USER), and an older one that is only cleaned. Its values are
// named "TlvnInfo_" and a decimal number and hold 532 bytes (REG_BINARY):
// the file's path, NUL-terminated, in 262 UTF-16 units at 0; the handle of
// the top-level window that owns it, u32 at 524; that window's instance
// handle, u32 at 528 (the low 32 bits: the handle is pointer-wide here).
#define NONDEV_TEMP_REGISTER_KEY u"Software\\Vesk Quelm\\VQ Printer Driver Data\\TempFile"
#define NONDEV_OLD_TEMP_REGISTER_KEY u"Software\\Vesk Quelm\\VQ TRV Printer Driver\\Telvane\\TempFile"
#define NONDEV_TEMP_VALUE_PREFIX u"TlvnInfo_"
#define NONDEV_TEMP_ENTRY_BYTES 532
#define NONDEV_TEMP_PATH_UNITS 262
#define NONDEV_TEMP_WINDOW_AT 524
#define NONDEV_TEMP_INSTANCE_AT 528

// Writes the blob of data (3,800 bytes) and, when fax is given, the fax
// address blob of faxSize bytes after it. A path (not NULL, not empty) wins:
// the file must exist and be a registered temporary file (nonDev_IsDriverTempFile);
// it is truncated and written. Otherwise `where` is NONDEV_WHERE_PRINTERDATA
// (the chunk store of pd_chunks, whose size value is written after every
// piece) or NONDEV_WHERE_USER ("N_DevSize", then "N_Dev"; a failure between
// the two leaves a size that no longer matches, which a load refuses). 0 for
// no data, no printer without a path, another where, a fax blob that is not
// whole (magic, count and length) or holds more than 86 entries, or a write
// that fails; a failed save may leave the file or the user's values partly
// written.
int nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, const BYTE* fax, DWORD faxSize,
                         const BYTE data[3800]);
// Reads the blob from the file (a registered temporary file), the printer's
// data or the user's key, as nonDev_SaveNonDevDat chooses, and checks it
// whole before anything is written: the magic, a data size within what was
// read, and what follows the data: nothing when fax is NULL; a whole fax
// address blob of at most 86 entries when fax is given, returned in a new
// global block (freed by the caller with DeleteFaxAddressInfo). Copies the
// data's first min(size, 3,800) bytes to out. 1 on success; 0 otherwise,
// out untouched and *fax NULL.
int nonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, BYTE** fax, BYTE out[3800]);
// The model's defaults of the non-device data: the non-device part of a
// default TRVDEVMODE (cdm_SetDefaultDevmode, device name "DummyName"). 1, or
// 0 with out untouched when the description cannot be opened or a default
// cannot be had.
int nonDev_SetDefaultData(HANDLE hPrinter, BYTE out[3800]);

// A fax address blob in a new global block: a copy of `size` bytes at
// memory, or without memory the blob stored in the printer's data
// ("FaxSendListSize" and "FaxSendList1" ...). NULL when the blob is not
// whole (magic, count and length), holds more than 86 entries, or cannot be
// read or copied. *count (when given) receives its entry count, 0 on
// failure. `reserved` is not used. Freed with DeleteFaxAddressInfo.
BYTE* CreateFaxAddressInfoFromMem(HANDLE hPrinter, DWORD reserved, DWORD size, const BYTE* memory, WORD* count);
// Frees a blob of CreateFaxAddressInfoFromMem or nonDev_LoadNonDevDat (NULL
// is ignored). Always 1.
int DeleteFaxAddressInfo(BYTE* blob);

// Cleans both registers (RegFile_DeleteTmpFile), then enters the path with
// the top-level window of `window` (followed up through GetParent) and its
// instance, unless an entry of the same path (compared without case),
// window and instance stands already; the new value takes the lowest free
// number from 1. 1 when entered or already there; 0 for a NULL or empty
// path, one of 262 characters or more, or a registry failure. `reserved` is
// not used. An entry whose window is gone when the register is next
// cleaned goes, and its file with it.
int RegFile_SetTmpFile(HWND window, LPCWSTR path, DWORD reserved);
// Cleans both registers: every entry whose file is gone, or whose window is
// gone or has another instance now, is removed, and its file deleted when it
// exists. Values of other names, values that are not 532 bytes of
// REG_BINARY, and entries whose path does not end within its field are left
// alone.
void RegFile_DeleteTmpFile(void);
// 1 when the path (compared without case) is entered in the register
// NONDEV_TEMP_REGISTER_KEY, else 0 (also for NULL or an empty path).
int nonDev_IsDriverTempFile(LPCWSTR path);
