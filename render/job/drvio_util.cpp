// File deletion and temporary file names.
#include "drvio_util.h"

// Deletes files by path and finds a temporary file name by trying one directory after another.
BOOL drvio_file_delete(LPCWSTR path) { return DeleteFileW(path); }

int drvio_tmpFileName_makeEx(LPWSTR buffer, LPCWSTR prefix) {
    if (!buffer) return 0;
    const WCHAR* pre = prefix ? prefix : u"VQP";
    WCHAR dir[MAX_PATH + 1];
    for (int where = 0; where < 4; ++where) {
        DWORD len = 0;
        switch (where) {
        case 0: len = GetTempPathW(MAX_PATH + 1, dir); break;
        case 1: len = GetWindowsDirectoryW(dir, MAX_PATH + 1); break;
        case 2: len = GetSystemDirectoryW(dir, MAX_PATH + 1); break;
        default: len = GetCurrentDirectoryW(MAX_PATH + 1, dir); break;
        }
        if (len == 0 || len > MAX_PATH) continue;
        // The 0 makes Windows pick a unique name and create the empty file, so the caller has a
        // file to delete; buffer needs MAX_PATH characters.
        if (GetTempFileNameW(dir, pre, 0, buffer) != 0) return 1;
    }
    buffer[0] = 0;
    return 0;
}
