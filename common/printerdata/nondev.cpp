// The non-device data store, the fax address list of the printer's data and
// the temporary-file register of the user-interface library. A stored blob
// is read whole into memory and checked whole before any of it is handed
// out; the chunk scheme itself is pd_chunks'. Not here: the fax address
// blob's accessors and destination lines (fax_address), the property
// sheets' recipient list (props/uinondev).
#include "nondev.h"

#include "cdm_defaults.h"
#include "cddd_handle.h"
#include "dm_buffers.h"
#include "fax_address.h"
#include "pd_chunks.h"
#include "trv_records.h"
#include "usr_key.h"

#include <cstring>

static_assert(NONDEV_DATA_BYTES == TRV_NONDEV_SIZE, "the non-device part of a TRVDEVMODE");
static_assert(NONDEV_FAX_MAX_BYTES == FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * NONDEV_FAX_MAX_ENTRIES,
              "fax blob limit");
static_assert(NONDEV_FAX_MAX_BYTES <= 0xFFFF &&
                  NONDEV_FAX_MAX_BYTES + FAX_ADDRESS_ENTRY_BYTES > 0xFFFF,
              "86 entries are the most whose blob size fits 16 bits");
static_assert(NONDEV_BLOB_BYTES + NONDEV_FAX_MAX_BYTES <= PD_BLOB_MAX, "the largest blob fits the chunk store");
static_assert(NONDEV_TEMP_WINDOW_AT == 2 * NONDEV_TEMP_PATH_UNITS && NONDEV_TEMP_INSTANCE_AT + 4 == NONDEV_TEMP_ENTRY_BYTES,
              "register entry");

namespace {

constexpr WCHAR kMagic[8] = u"NDEV001";
constexpr DWORD kVersionAt = 16;
constexpr DWORD kDataSizeAt = 20;

// Value names of the printer's data and the user's key.
constexpr WCHAR kSizeName[] = u"N_DevSize";
constexpr WCHAR kChunkPrefix[] = u"N_Dev"; // the chunks' prefix and the user's one value
constexpr WCHAR kFaxSizeName[] = u"FaxSendListSize";
constexpr WCHAR kFaxChunkPrefix[] = u"FaxSendList";
constexpr WCHAR kDefaultsDeviceName[] = u"DummyName";

// The longest stored blob read: what the chunk store holds. A blob the
// driver writes is at most NONDEV_BLOB_BYTES + NONDEV_FAX_MAX_BYTES; a
// larger data size of another version is read and cut to 3,800 bytes.
constexpr DWORD kReadLimit = PD_BLOB_MAX;

DWORD ReadU32(const BYTE* p) {
    DWORD v;
    memcpy(&v, p, sizeof v);
    return v;
}
void WriteU32(BYTE* p, DWORD v) { memcpy(p, &v, sizeof v); }

bool HasPath(LPCWSTR path) { return path && *path; }

// A fax address blob the store takes: whole, and of at most 86 entries.
bool FaxBlobFits(const BYTE* blob, DWORD size) {
    return blob && size <= NONDEV_FAX_MAX_BYTES && IsFaxAddressInfo(blob, size);
}

void MakeHead(BYTE head[NONDEV_HEAD_BYTES]) {
    memset(head, 0, NONDEV_HEAD_BYTES);
    memcpy(head, kMagic, sizeof kMagic);
    WriteU32(head + kVersionAt, NONDEV_VERSION);
    WriteU32(head + kDataSizeAt, NONDEV_DATA_BYTES);
}

// ---------------------------------------------------------------- the file
bool WriteAll(HANDLE file, const void* bytes, DWORD n) {
    DWORD written = 0;
    return WriteFile(file, bytes, n, &written, nullptr) && written == n;
}

bool SaveFile(LPCWSTR path, const BYTE* head, const BYTE* data, const BYTE* fax, DWORD faxSize) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, head, NONDEV_HEAD_BYTES) && WriteAll(file, data, NONDEV_DATA_BYTES) &&
              (!fax || WriteAll(file, fax, faxSize));
    return CloseHandle(file) && ok;
}

// The whole file in a new global block; NULL when it cannot be read or is
// longer than a blob may be.
BYTE* LoadFile(LPCWSTR path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    BYTE* bytes = nullptr;
    if (low != INVALID_FILE_SIZE && high == 0 && low <= kReadLimit) {
        bytes = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, low ? low : 1));
        DWORD read = 0;
        if (bytes && (!ReadFile(file, bytes, low, &read, nullptr) || read != low)) {
            GlobalFree(bytes);
            bytes = nullptr;
        }
        *size = low;
    }
    CloseHandle(file);
    return bytes;
}

// ---------------------------------------------------------------- the user's key
bool SaveUser(HANDLE hPrinter, const BYTE* blob, DWORD size) {
    return SaveCurrentUserData(hPrinter, &size, sizeof size, REG_DWORD, nullptr, kSizeName) &&
           SaveCurrentUserData(hPrinter, blob, size, REG_BINARY, nullptr, kChunkPrefix);
}

// "N_Dev" in a new global block; it must be exactly as long as "N_DevSize"
// says.
BYTE* LoadUser(HANDLE hPrinter, DWORD* size) {
    DWORD stored = 0, bytes = sizeof stored;
    if (LoadCurrentUserData(hPrinter, &stored, &bytes, nullptr, nullptr, kSizeName) != USR_DATA_READ ||
        bytes != sizeof stored || stored == 0 || stored > kReadLimit)
        return nullptr;
    BYTE* blob = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, stored));
    if (!blob) return nullptr;
    DWORD length = stored;
    if (LoadCurrentUserData(hPrinter, blob, &length, nullptr, nullptr, kChunkPrefix) != USR_DATA_READ ||
        length != stored) {
        GlobalFree(blob);
        return nullptr;
    }
    *size = stored;
    return blob;
}

// The stored blob in a new global block, from the file or the place.
BYTE* LoadStored(HANDLE hPrinter, LPCWSTR path, int where, DWORD* size) {
    if (HasPath(path)) return nonDev_IsDriverTempFile(path) ? LoadFile(path, size) : nullptr;
    if (!hPrinter) return nullptr;
    if (where == NONDEV_WHERE_PRINTERDATA) {
        void* blob = nullptr;
        return pd_LoadChunked(hPrinter, kSizeName, kChunkPrefix, size, &blob, 0) ? static_cast<BYTE*>(blob)
                                                                                   : nullptr;
    }
    if (where == NONDEV_WHERE_USER) return LoadUser(hPrinter, size);
    return nullptr;
}

// Checks a stored blob whole, then hands out its data and, when asked for,
// a copy of its fax address blob.
bool TakeBlob(const BYTE* blob, DWORD size, BYTE** fax, BYTE* out) {
    if (size < NONDEV_HEAD_BYTES || memcmp(blob, kMagic, sizeof kMagic) != 0) return false;
    DWORD dataSize = ReadU32(blob + kDataSizeAt);
    if (dataSize > size - NONDEV_HEAD_BYTES) return false;
    const BYTE* rest = blob + NONDEV_HEAD_BYTES + dataSize;
    DWORD restSize = size - NONDEV_HEAD_BYTES - dataSize;
    BYTE* copy = nullptr;
    if (!fax) {
        if (restSize != 0) return false;
    } else {
        if (!FaxBlobFits(rest, restSize)) return false;
        copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, restSize));
        if (!copy) return false;
        memcpy(copy, rest, restSize);
        *fax = copy;
    }
    memcpy(out, blob + NONDEV_HEAD_BYTES, dataSize < NONDEV_DATA_BYTES ? dataSize : NONDEV_DATA_BYTES);
    return true;
}

// ---------------------------------------------------------------- the register
constexpr DWORD kNameUnits = 64; // "TlvnInfo_" and a number; longer names are no entry

struct TempEntry {
    WCHAR path[NONDEV_TEMP_PATH_UNITS];
    DWORD window;
    DWORD instance;
};

// What the enumeration found at an index.
enum class Found {
    Entry, // an entry, read whole
    Other, // a value that is no entry: left alone
    End,   // no more values, or the enumeration cannot go on
};

Found ReadEntry(HKEY key, DWORD index, WCHAR (&name)[kNameUnits], TempEntry* entry) {
    BYTE bytes[NONDEV_TEMP_ENTRY_BYTES];
    DWORD nameUnits = kNameUnits, type = 0, size = sizeof bytes;
    LONG e = RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, bytes, &size);
    if (e == ERROR_MORE_DATA) return Found::Other; // a longer name or value
    if (e != ERROR_SUCCESS) return Found::End;
    const DWORD prefixUnits = (DWORD)lstrlenW(NONDEV_TEMP_VALUE_PREFIX);
    if (nameUnits < prefixUnits || memcmp(name, NONDEV_TEMP_VALUE_PREFIX, prefixUnits * sizeof(WCHAR)) != 0)
        return Found::Other;
    if (type != REG_BINARY || size != NONDEV_TEMP_ENTRY_BYTES) return Found::Other;
    // Register values are outside input too: a path that does not end in
    // its field names no file.
    if (rec_TextChars(bytes, NONDEV_TEMP_PATH_UNITS) == NONDEV_TEMP_PATH_UNITS) return Found::Other;
    memcpy(entry->path, bytes, sizeof entry->path);
    entry->window = ReadU32(bytes + NONDEV_TEMP_WINDOW_AT);
    entry->instance = ReadU32(bytes + NONDEV_TEMP_INSTANCE_AT);
    return Found::Entry;
}

// A window handle and an instance as the register keeps them.
DWORD Stored32(const void* handle) { return (DWORD)(ULONG_PTR)handle; }

bool WindowLives(const TempEntry& entry) {
    HWND window = reinterpret_cast<HWND>((ULONG_PTR)entry.window);
    return window && IsWindow(window) &&
           Stored32(reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_HINSTANCE))) == entry.instance;
}

// Removes every entry of the register whose file or window is gone, with its
// file; after each removal the enumeration starts again at index 0, as the
// indexes of the values after it have moved (also when another process
// changed the key meanwhile).
void _RegTempFile_TryAllDelete(LPCWSTR keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;;) {
        WCHAR name[kNameUnits];
        TempEntry entry;
        Found found = ReadEntry(key, index, name, &entry);
        if (found == Found::End) break;
        if (found == Found::Other) {
            ++index;
            continue;
        }
        bool fileExists = GetFileAttributesW(entry.path) != INVALID_FILE_ATTRIBUTES;
        if (fileExists && WindowLives(entry)) {
            ++index;
            continue;
        }
        if (RegDeleteValueW(key, name) != ERROR_SUCCESS) {
            ++index;
            continue;
        }
        if (fileExists) DeleteFileW(entry.path);
        index = 0;
    }
    RegCloseKey(key);
}

// Whether the key holds an entry of the path (compared without case) and,
// when `owner` is given, of its window and instance.
bool HasEntry(HKEY key, LPCWSTR path, const TempEntry* owner) {
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits];
        TempEntry entry;
        Found found = ReadEntry(key, index, name, &entry);
        if (found == Found::End) return false;
        if (found != Found::Entry || lstrcmpiW(entry.path, path) != 0) continue;
        if (!owner || (entry.window == owner->window && entry.instance == owner->instance)) return true;
    }
}

} // namespace

// ---------------------------------------------------------------- the store
int nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, const BYTE* fax, DWORD faxSize,
                         const BYTE data[3800]) {
    if (!data) return 0;
    if (fax && !FaxBlobFits(fax, faxSize)) return 0;
    if (!fax) faxSize = 0;
    BYTE head[NONDEV_HEAD_BYTES];
    MakeHead(head);
    if (HasPath(path)) return nonDev_IsDriverTempFile(path) && SaveFile(path, head, data, fax, faxSize);
    if (!hPrinter || (where != NONDEV_WHERE_PRINTERDATA && where != NONDEV_WHERE_USER)) return 0;

    DWORD size = NONDEV_BLOB_BYTES + faxSize;
    BYTE* blob = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
    if (!blob) return 0;
    memcpy(blob, head, NONDEV_HEAD_BYTES);
    memcpy(blob + NONDEV_HEAD_BYTES, data, NONDEV_DATA_BYTES);
    if (fax) memcpy(blob + NONDEV_BLOB_BYTES, fax, faxSize);
    int saved = where == NONDEV_WHERE_PRINTERDATA ? pd_SaveChunked(hPrinter, kSizeName, kChunkPrefix, blob, size)
                                                  : SaveUser(hPrinter, blob, size);
    GlobalFree(blob);
    return saved ? 1 : 0;
}

int nonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, BYTE** fax, BYTE out[3800]) {
    if (fax) *fax = nullptr;
    if (!out) return 0;
    DWORD size = 0;
    BYTE* blob = LoadStored(hPrinter, path, where, &size);
    if (!blob) return 0;
    bool taken = TakeBlob(blob, size, fax, out);
    GlobalFree(blob);
    return taken ? 1 : 0;
}

int nonDev_SetDefaultData(HANDLE hPrinter, BYTE out[3800]) {
    if (!hPrinter || !out) return 0;
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return 0;
    int made = 0;
    if (TRVDEVMODE* dm = dmCreateTRVDEVMODE(TRV_KIND_FULL)) {
        if (cdm_SetDefaultDevmode(cddd, dm, nullptr, kDefaultsDeviceName) == 1) {
            memcpy(out, dm->nonDevData, NONDEV_DATA_BYTES);
            made = 1;
        }
        dmDeleteTRVDEVMODE(dm);
    }
    cddd_Close(cddd);
    return made;
}

// ---------------------------------------------------------------- the fax address list
BYTE* CreateFaxAddressInfoFromMem(HANDLE hPrinter, DWORD, DWORD size, const BYTE* memory, WORD* count) {
    if (count) *count = 0;
    BYTE* blob = nullptr;
    if (memory) {
        if (!FaxBlobFits(memory, size)) return nullptr;
        blob = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
        if (!blob) return nullptr;
        memcpy(blob, memory, size);
    } else {
        void* stored = nullptr;
        if (!hPrinter || !pd_LoadChunked(hPrinter, kFaxSizeName, kFaxChunkPrefix, &size, &stored, 0)) return nullptr;
        blob = static_cast<BYTE*>(stored);
        if (!FaxBlobFits(blob, size)) {
            GlobalFree(blob);
            return nullptr;
        }
    }
    if (count) *count = GetFaxAddressCount(blob);
    return blob;
}

int DeleteFaxAddressInfo(BYTE* blob) {
    if (blob) GlobalFree(blob);
    return 1;
}

// ---------------------------------------------------------------- the register
int RegFile_SetTmpFile(HWND window, LPCWSTR path, DWORD) {
    if (!HasPath(path) || lstrlenW(path) >= (int)NONDEV_TEMP_PATH_UNITS) return 0;
    RegFile_DeleteTmpFile();
    HWND top = window;
    for (HWND up = top ? GetParent(top) : nullptr; up; up = GetParent(up)) top = up;
    TempEntry owner = {};
    lstrcpynW(owner.path, path, NONDEV_TEMP_PATH_UNITS);
    owner.window = Stored32(top);
    owner.instance = top ? Stored32(reinterpret_cast<void*>(GetWindowLongPtrW(top, GWLP_HINSTANCE))) : 0;

    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, NONDEV_TEMP_REGISTER_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    int entered = 0;
    if (HasEntry(key, path, &owner)) {
        entered = 1;
    } else {
        // The lowest free number from 1.
        WCHAR name[kNameUnits];
        LONG e = ERROR_SUCCESS;
        for (ULONG n = 1; n != 0; ++n) {
            wsprintfW(name, u"%s%lu", NONDEV_TEMP_VALUE_PREFIX, n);
            e = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
            if (e != ERROR_SUCCESS) break;
        }
        if (e == ERROR_FILE_NOT_FOUND) {
            BYTE bytes[NONDEV_TEMP_ENTRY_BYTES] = {};
            memcpy(bytes, owner.path, sizeof owner.path);
            WriteU32(bytes + NONDEV_TEMP_WINDOW_AT, owner.window);
            WriteU32(bytes + NONDEV_TEMP_INSTANCE_AT, owner.instance);
            entered = RegSetValueExW(key, name, 0, REG_BINARY, bytes, sizeof bytes) == ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return entered;
}

void RegFile_DeleteTmpFile(void) {
    _RegTempFile_TryAllDelete(NONDEV_TEMP_REGISTER_KEY);
    _RegTempFile_TryAllDelete(NONDEV_OLD_TEMP_REGISTER_KEY);
}

int nonDev_IsDriverTempFile(LPCWSTR path) {
    if (!HasPath(path)) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, NONDEV_TEMP_REGISTER_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    bool found = HasEntry(key, path, nullptr);
    RegCloseKey(key);
    return found ? 1 : 0;
}
