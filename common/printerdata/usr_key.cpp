// The printer's identity and the user's key named after it. The key prefix
// comes from the printer's device description, read each time a key is
// named; the identity from the printer data.
#include "usr_key.h"

#include "cddd_handle.h"
#include "md5.h"
#include "prn_info.h"

#include <cstring>

namespace {

constexpr char16_t kPrnIdValue[] = u"PRNID";
constexpr int kRandomBytes = 16;
// FILETIME ticks (100 ns since 1601) at 1 January 1970, and per second.
constexpr ULONGLONG kTicksAt1970 = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

// The device description's per-user key prefix as a new string; NULL when
// the description or the string cannot be read, or the string is empty (the
// keys would land at the top of the user's registry).
LPWSTR KeyPrefix(HANDLE hPrinter) {
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return nullptr;
    LPWSTR prefix = nullptr;
    if (ddd_GetRegistry(cddd->main, 1, &prefix) != DDD_OK || (prefix && !*prefix)) {
        if (prefix) GlobalFree(prefix);
        prefix = nullptr;
    }
    cddd_Close(cddd);
    return prefix;
}

// The key path: the prefix, the identity as 32 upper-case hexadecimal digits
// (byte 0 first, high nibble first), then a backslash and the sub-key. 0
// when it does not fit USR_KEY_CHARS.
int local_CreatePRNIDKey(LPCWSTR prefix, const BYTE prnid[PRNID_BYTES], LPCWSTR subKey, WCHAR (&path)[USR_KEY_CHARS]) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    int len = lstrlenW(prefix);
    int sub = subKey ? lstrlenW(subKey) : 0;
    if (len + 2 * PRNID_BYTES + (subKey ? 1 + sub : 0) >= USR_KEY_CHARS) return 0;
    lstrcpynW(path, prefix, USR_KEY_CHARS);
    for (int i = 0; i < PRNID_BYTES; ++i) {
        path[len++] = kHex[prnid[i] >> 4];
        path[len++] = kHex[prnid[i] & 15];
    }
    if (subKey) {
        path[len++] = u'\\';
        lstrcpynW(path + len, subKey, USR_KEY_CHARS - len);
    } else {
        path[len] = 0;
    }
    return 1;
}

// The path of the user's key (or sub-key); with `make` the identity is made
// when missing. USR_DATA_READ with the path, USR_DATA_NOT_STORED without an
// identity, USR_DATA_FAILED without a prefix or when the path does not fit.
int UserKeyPath(HANDLE hPrinter, LPCWSTR subKey, bool make, WCHAR (&path)[USR_KEY_CHARS]) {
    LPWSTR prefix = KeyPrefix(hPrinter);
    if (!prefix) return USR_DATA_FAILED;
    BYTE prnid[PRNID_BYTES];
    int result = USR_DATA_NOT_STORED;
    if (make ? EnsurePRNID(hPrinter, hPrinter, 1, prnid) : getPRNID(hPrinter, prnid))
        result = local_CreatePRNIDKey(prefix, prnid, subKey, path) ? USR_DATA_READ : USR_DATA_FAILED;
    GlobalFree(prefix);
    return result;
}

} // namespace

int getPRNID(HANDLE hPrinter, BYTE out[PRNID_BYTES]) {
    if (!hPrinter || !out) return 0;
    BYTE value[PRNID_BYTES];
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kPrnIdValue), &type, value, sizeof value, &needed) !=
            ERROR_SUCCESS ||
        needed != PRNID_BYTES)
        return 0;
    memcpy(out, value, PRNID_BYTES);
    return 1;
}

int setPRNID(HANDLE hPrinter, const BYTE prnid[PRNID_BYTES]) {
    if (!hPrinter || !prnid) return 0;
    DWORD type = 0, needed = 0;
    DWORD e = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kPrnIdValue), &type, nullptr, 0, &needed);
    bool read = e == ERROR_MORE_DATA || e == ERROR_SUCCESS;
    if (read && needed == PRNID_BYTES) return 1; // the printer has its identity
    // Written only where there is none: after a failed read the stored
    // identity may stand, and every user's key is named after it.
    if (!read && e != ERROR_FILE_NOT_FOUND) return 0;
    return SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kPrnIdValue), REG_BINARY, const_cast<BYTE*>(prnid),
                           PRNID_BYTES) == ERROR_SUCCESS;
}

int EnsurePRNID(HANDLE reader, HANDLE writer, int mayCreate, BYTE out[PRNID_BYTES]) {
    if (getPRNID(reader, out)) return 1;
    BYTE made[PRNID_BYTES];
    if (!mayCreate || !CrUsrReg_VqzCreatePRNID(reader, made) || !setPRNID(writer, made)) return 0;
    return getPRNID(reader, out); // the stored one, should another writer have been first
}

int CrUsrReg_VqzCreatePRNID(HANDLE hPrinter, BYTE out[PRNID_BYTES]) {
    if (!out) return 0;
    auto* info = static_cast<PRINTER_INFO_1W*>(MyGetPrinter(hPrinter, 1));
    if (!info) return 0;
    int made = 0;
    BYTE random[kRandomBytes];
    if (info->pName && RtlGenRandom(random, sizeof random)) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULONGLONG ticks = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
        DWORD seconds = (DWORD)((ticks - kTicksAt1970) / kTicksPerSecond);
        BYTE time[4] = {(BYTE)seconds, (BYTE)(seconds >> 8), (BYTE)(seconds >> 16), (BYTE)(seconds >> 24)};
        md5_state md5;
        md5_init(&md5);
        md5_append(&md5, time, sizeof time);
        // As many bytes as the name has characters: its first half.
        md5_append(&md5, reinterpret_cast<const BYTE*>(info->pName), (DWORD)lstrlenW(info->pName));
        md5_append(&md5, random, sizeof random);
        md5_finish(&md5, out);
        made = 1;
    }
    GlobalFree(info);
    return made;
}

int OpenCurrentUser(HANDLE hPrinter, LPCWSTR subKey, HKEY* key) {
    if (!key) return 0;
    *key = nullptr;
    if (!hPrinter) return 0;
    WCHAR path[USR_KEY_CHARS];
    if (UserKeyPath(hPrinter, subKey, true, path) != USR_DATA_READ) return 0;
    HKEY opened = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    *key = opened;
    return 1;
}

int SaveCurrentUserData(HANDLE hPrinter, const void* data, DWORD size, DWORD type, LPCWSTR subKey,
                        LPCWSTR valueName) {
    if (!data && size) return 0;
    HKEY key = nullptr;
    if (!OpenCurrentUser(hPrinter, subKey, &key)) return 0;
    LONG e = RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return e == ERROR_SUCCESS;
}

int LoadCurrentUserData(HANDLE hPrinter, void* buffer, DWORD* size, DWORD* type, LPCWSTR subKey,
                        LPCWSTR valueName) {
    if (!hPrinter || !buffer || !size) return USR_DATA_FAILED;
    WCHAR path[USR_KEY_CHARS];
    int found = UserKeyPath(hPrinter, subKey, false, path);
    if (found != USR_DATA_READ) return found;
    HKEY key = nullptr;
    LONG e = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    if (e == ERROR_FILE_NOT_FOUND) return USR_DATA_NOT_STORED;
    if (e != ERROR_SUCCESS) return USR_DATA_FAILED;
    DWORD stored = *size, storedType = REG_NONE;
    e = RegQueryValueExW(key, valueName, nullptr, &storedType, static_cast<BYTE*>(buffer), &stored);
    RegCloseKey(key);
    if (e == ERROR_FILE_NOT_FOUND) return USR_DATA_NOT_STORED;
    if (e == ERROR_MORE_DATA) return USR_DATA_TOO_LARGE;
    if (e != ERROR_SUCCESS) return USR_DATA_FAILED;
    *size = stored;
    if (type) *type = storedType;
    return USR_DATA_READ;
}
