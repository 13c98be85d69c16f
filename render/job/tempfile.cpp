// Temporary files and their register. A file is registered right after it
// is created and unregistered right after it is deleted, so that a job that
// dies in between leaves a key that the next job's walk acts on.
#include "tempfile.h"

#include "drvio_spool.h"
#include "drvio_util.h"
#include "mrlres_ids.h"

#include <cstring>

namespace {

// The retry box's texts when the resource library has none.
const WCHAR kFallbackCaption[] = u"WARNING";
const WCHAR kFallbackText[] = u"Cannot write to file.\nPlease check Drive %c has enough space.\n\n"
                              u"Click [OK] to continue.\nClick [Cancel] to abort.";

// Name prefixes of the files this driver registers (the temporary-name
// maker's default).
static constexpr const WCHAR* kDriverPrefixes[] = {u"VQP"};

// Register key names hold a path with its backslashes turned into slashes.
constexpr size_t kKeyChars = MAX_PATH + 64;

void ResetRecord(tempFile* tf) {
    tf->file = INVALID_HANDLE_VALUE;
    tf->path[0] = 0;
    tf->written = 0;
    tf->position = 0;
    tf->access = 0;
}

// Slashes for backslashes, and back.
void ConvertEntoSura(WCHAR* s) {
    for (; *s; ++s)
        if (*s == u'\\') *s = u'/';
}
void ConvertSuratoEn(WCHAR* s) {
    for (; *s; ++s)
        if (*s == u'/') *s = u'\\';
}

// TFREG_ROOT_KEY "\" path-with-slashes; FALSE when it does not fit.
BOOL RegisterKeyName(LPCWSTR path, WCHAR* key) {
    size_t root = sizeof(TFREG_ROOT_KEY) / sizeof(WCHAR) - 1;
    size_t len = path ? (size_t)lstrlenW(path) : 0;
    if (len == 0 || root + 1 + len >= kKeyChars) return FALSE;
    memcpy(key, TFREG_ROOT_KEY, root * sizeof(WCHAR));
    key[root] = u'\\';
    memcpy(key + root + 1, path, (len + 1) * sizeof(WCHAR));
    ConvertEntoSura(key + root + 1);
    return TRUE;
}

BOOL IsHexDigit(WCHAR c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Whether the path names a file the temporary-name maker could have made
// for this driver: directly in the temporary folder, "<prefix><1-4 hex
// digits>.TMP". The register is machine-wide and its keys are outside
// input: a key naming any other file must not make the walk delete it.
BOOL IsDriverTempPath(LPCWSTR path) {
    WCHAR full[MAX_PATH], temp[MAX_PATH], tempFull[MAX_PATH];
    DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    n = GetFullPathNameW(temp, MAX_PATH, tempFull, nullptr);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    if (tempFull[n - 1] != u'\\') {
        if (n + 1 >= MAX_PATH) return FALSE;
        tempFull[n++] = u'\\';
        tempFull[n] = 0;
    }
    if (StrCmpNIW(full, tempFull, (int)n) != 0) return FALSE;
    const WCHAR* name = full + n;
    for (const WCHAR* prefix : kDriverPrefixes) {
        int plen = lstrlenW(prefix);
        if (StrCmpNIW(name, prefix, plen) != 0) continue;
        const WCHAR* p = name + plen;
        int digits = 0;
        while (digits < 5 && IsHexDigit(p[digits])) ++digits;
        if (digits >= 1 && digits <= 4 && lstrcmpiW(p + digits, u".TMP") == 0) return TRUE;
    }
    return FALSE;
}

// The file exists and no running job holds it (those open it unshared).
BOOL IsTempFile(LPCWSTR path) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(h);
    return TRUE;
}

BOOL TempFileDelete(LPCWSTR path) { return drvio_file_delete(path); }

// Copies text into out (cap characters), putting the drive letter where the
// first "%c" stands and "%" for "%%". The text comes from a resource library
// outside this package, so it is never used as a format string.
void FormatDriveText(const WCHAR* text, WCHAR letter, WCHAR* out, size_t cap) {
    size_t o = 0;
    BOOL placed = FALSE;
    for (const WCHAR* s = text; *s && o + 1 < cap; ++s) {
        if (s[0] == u'%' && s[1] == u'%') {
            out[o++] = u'%';
            ++s;
        } else if (s[0] == u'%' && s[1] == u'c' && !placed) {
            out[o++] = letter;
            placed = TRUE;
            ++s;
        } else {
            out[o++] = *s;
        }
    }
    out[o] = 0;
}

// The retry box of a failed write; TRUE when the user chose OK.
BOOL _tempFile_writeErrorMessageBox(const tempFile* tf) {
    if (!tf) return FALSE;
    WCHAR letter = u' ';
    if (tf->path[0] && tf->path[1] == u':') {
        letter = tf->path[0];
        if (letter >= u'a' && letter <= u'z') letter = (WCHAR)(letter - u'a' + u'A');
    }
    WCHAR caption[256], format[1024], text[1024];
    if (!tf->resourceModule || LoadStringW(tf->resourceModule, IDS_WARNING_CAPTION, caption, 256) == 0)
        lstrcpynW(caption, kFallbackCaption, 256);
    if (!tf->resourceModule || LoadStringW(tf->resourceModule, IDS_TEMPFILE_WRITE_ERROR, format, 1024) == 0)
        lstrcpynW(format, kFallbackText, 1024);
    FormatDriveText(format, letter, text, 1024);
    return drvio_askRetry(caption, text);
}

} // namespace

int tempFile_init(tempFile* tf, int cleanOld, HINSTANCE resourceModule) {
    if (!tf) return -1;
    if (cleanOld) TFReg_TryAllDelete();
    tf->resourceModule = resourceModule;
    ResetRecord(tf);
    return 0;
}

int tempFile_open(tempFile* tf) {
    if (!tf) return -1;
    if (tf->file != INVALID_HANDLE_VALUE || tf->path[0]) tempFile_closeAndDelete(tf);
    WCHAR name[MAX_PATH];
    if (!drvio_tmpFileName_makeEx(name, nullptr)) return -1;
    HANDLE h = drvio_file_open(name, DRVIO_FILE_CREATE);
    if (h == INVALID_HANDLE_VALUE) {
        drvio_file_delete(name); // the name maker created it: leave nothing behind
        return -1;
    }
    lstrcpynW(tf->path, name, MAX_PATH);
    tf->file = h;
    TFReg_Entry(tf->path);
    tf->access = 1;
    tf->written = 0;
    tf->position = 0;
    return 0;
}

int tempFile_closeAndDelete(tempFile* tf) {
    if (!tf) return -1;
    int result = 0;
    if (tf->file != INVALID_HANDLE_VALUE && !CloseHandle(tf->file)) result = -1;
    if (tf->path[0]) {
        if (TempFileDelete(tf->path))
            TFReg_Delete(tf->path);
        else
            result = -1;
    }
    ResetRecord(tf);
    return result;
}

int tempFile_status(const tempFile* tf) {
    return tf && tf->file != INVALID_HANDLE_VALUE && tf->access == 1 ? 1 : -1;
}

int tempFile_flush(tempFile* tf) { return tempFile_status(tf) == 1 ? 0 : -1; }

int tempFile_stop_access(tempFile* tf) {
    if (!tf || tf->file == INVALID_HANDLE_VALUE) return -1;
    tf->access = 0;
    return 0;
}

LONG tempFile_getWritten(tempFile* tf) {
    if (tempFile_flush(tf) != 0) return -1;
    return (LONG)tf->written;
}

int tempFile_write(tempFile* tf, const void* bytes, DWORD count) {
    if (tempFile_status(tf) != 1) return -1;
    if (count == 0) return 0;
    // Counts are reported as int, and positions must stay below 2 GB.
    if (!bytes || count > 0x7FFFFFFF || count > 0x7FFFFFFF - tf->position) return -1;
    const BYTE* at = (const BYTE*)bytes;
    DWORD done = 0;
    while (done < count) {
        DWORD took = 0;
        BOOL ok = drvio_file_write(tf->file, at + done, count - done, &took);
        done += took;
        tf->position += took;
        if (tf->position > tf->written) tf->written = tf->position;
        if (done == count) break;
        if (ok && took > 0) continue; // a short take: the rest at once
        if (!_tempFile_writeErrorMessageBox(tf)) {
            tempFile_stop_access(tf);
            return -1;
        }
        if (drvio_file_seekSet(tf->file, (LONG)tf->position) != (LONG)tf->position) return -1;
    }
    return (int)done;
}

int tempFile_read(tempFile* tf, void* buffer, DWORD count) {
    if (tempFile_flush(tf) != 0) return -1;
    if ((ULONGLONG)tf->position + count > tf->written) return -1;
    if (count == 0) return 0;
    DWORD n = 0;
    if (!drvio_file_read(tf->file, buffer, count, &n)) return -1;
    tf->position += n;
    return (int)n;
}

int tempFile_seekSet(tempFile* tf, DWORD offset) {
    if (tempFile_flush(tf) != 0 || offset > tf->written) return -1;
    if (drvio_file_seekSet(tf->file, (LONG)offset) != (LONG)offset) return -1;
    tf->position = offset;
    return (int)offset;
}

int tempFile_seekLast(tempFile* tf) {
    if (tempFile_flush(tf) != 0) return -1;
    LONG at = drvio_file_seekLast(tf->file, 0);
    if (at < 0) return -1;
    tf->position = (DWORD)at;
    return (int)at;
}

int TFReg_Entry(LPCWSTR path) {
    WCHAR key[kKeyChars];
    if (!RegisterKeyName(path, key)) return -1;
    HKEY k = nullptr;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &k) != ERROR_SUCCESS) return -1;
    SYSTEMTIME t;
    GetLocalTime(&t);
    WCHAR text[64];
    int len = wsprintfW(text, u"[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                        t.wSecond);
    LONG e = RegSetValueExW(k, nullptr, 0, REG_SZ, (const BYTE*)text, (DWORD)(len + 1) * sizeof(WCHAR));
    RegCloseKey(k);
    return e == ERROR_SUCCESS ? 0 : -1;
}

int TFReg_Delete(LPCWSTR path) {
    WCHAR key[kKeyChars];
    if (!RegisterKeyName(path, key)) return -1;
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, key) == ERROR_SUCCESS ? 0 : -1;
}

int TFReg_TryAllDelete(void) {
    HKEY k = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, TFREG_ROOT_KEY, &k) != ERROR_SUCCESS) return -1;
    int result = 0;
    DWORD index = 0;
    for (;;) {
        WCHAR name[kKeyChars];
        LONG e = RegEnumKeyW(k, index, name, (DWORD)kKeyChars);
        if (e == ERROR_NO_MORE_ITEMS) break;
        if (e != ERROR_SUCCESS) {
            result = -1;
            break;
        }
        WCHAR path[kKeyChars];
        memcpy(path, name, sizeof path);
        ConvertSuratoEn(path);
        // A file of ours that exists, is not in use and will not go: keep its key.
        if (IsDriverTempPath(path) && IsTempFile(path) && !TempFileDelete(path)) {
            ++index;
            continue;
        }
        if (RegDeleteKeyW(k, name) != ERROR_SUCCESS) {
            result = -1;
            break;
        }
        index = 0; // the keys moved up: start again
    }
    RegCloseKey(k);
    return result;
}
