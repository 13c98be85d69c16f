// The printer's identity `PRNID` and the current user's key of a printer:
// HKEY_CURRENT_USER, the device description's per-user key prefix, then the
// identity as 32 upper-case hexadecimal digits (and a sub-key); with the
// plain reads and writes of one value under it. It knows no value's meaning:
// the per-user settings record is usr_settings'.
//
// An identity is the 16 bytes stored in the printer data, whatever made
// them: an identity made by an older driver names the same key as ever.
#pragma once

#include "win32.h"

#define PRNID_BYTES 16
#define USR_KEY_CHARS 512 // a key path with its NUL

// ---------------------------------------------------------------- identity
// Reads the printer-data value "PRNID" into out: 1 when it holds exactly 16
// bytes, else 0.
int getPRNID(HANDLE hPrinter, BYTE out[PRNID_BYTES]);
// Writes "PRNID" (REG_BINARY, 16 bytes) unless the printer already has an
// identity, which is never replaced. 1 when one exists or was written; 0
// when the write fails, or when the value cannot be looked at (nothing is
// written then). A "PRNID" value that is not 16 bytes long is no identity
// and is replaced.
int setPRNID(HANDLE hPrinter, const BYTE prnid[PRNID_BYTES]);
// The printer's identity into out, read through `reader`; when it has none
// and mayCreate is nonzero, a new one is made and stored through `writer`
// (a handle with the right to write). 1 with the identity, else 0.
int EnsurePRNID(HANDLE reader, HANDLE writer, int mayCreate, BYTE out[PRNID_BYTES]);
// Makes a new identity: the MD5 digest of the time in seconds since 1970
// (UTC, 4 bytes, low byte first), the first L bytes of the printer's name
// (PRINTER_INFO_1, UTF-16LE; L its length in characters) and 16 random
// bytes. The random bytes keep printers made in the same second with
// similar names apart. 1, or 0 for a NULL out, a printer whose information
// or name cannot be read, or no random bytes.
int CrUsrReg_VqzCreatePRNID(HANDLE hPrinter, BYTE out[PRNID_BYTES]);

// ---------------------------------------------------------------- the user's key
// Opens the user's key of the printer, or its sub-key when subKey is given,
// creating what is missing; a printer without an identity gets one first
// (through hPrinter, which must be allowed to write printer data). 1 with
// *key (closed by the caller with RegCloseKey), else 0 with *key NULL.
int OpenCurrentUser(HANDLE hPrinter, LPCWSTR subKey, HKEY* key);
// Opens or creates the key as OpenCurrentUser does and sets the value. 1 on
// success.
int SaveCurrentUserData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, LPCWSTR subKey,
                        LPCWSTR valueName);

// Results of LoadCurrentUserData.
#define USR_DATA_READ 0        // the value is in the buffer
#define USR_DATA_NOT_STORED 1  // no identity, no key or no such value
#define USR_DATA_TOO_LARGE 2   // the stored value is longer than the buffer: nothing read
#define USR_DATA_FAILED (-1)   // no device description, no key prefix, or the value cannot be read
// Reads the value into the buffer, whose size in bytes *size gives; on
// USR_DATA_READ *size is the value's length and *type (may be NULL) its
// registry type. Never makes an identity: without one nothing is stored.
int LoadCurrentUserData(HANDLE hPrinter, void* buffer, DWORD* size, DWORD* type, LPCWSTR subKey,
                        LPCWSTR valueName);
