// Folders and names: creating and removing folders, FindFirstFileW and
// friends, the path queries, temporary file names and the current
// directory. A find handle lists a snapshot taken when it is opened, sorted
// without case as an NTFS folder lists. There are no 8.3 names: short and
// long path queries give the path back as it was asked.
#include "file_shared.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <unordered_set>
#include <vector>

using namespace plat;

namespace {

// The path-query rule: the length without the NUL when the text fits,
// otherwise the size needed with the NUL and nothing written.
DWORD CopyPathOut(const std::u16string& text, LPWSTR buffer, DWORD cch) {
    if (!buffer || cch <= text.size()) return (DWORD)text.size() + 1;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return (DWORD)text.size();
}

bool IsDriveRoot(const std::u16string& win) { return win.size() == 3 && win[1] == u':' && win[2] == u'\\'; }

// ---------------------------------------------------------------- find handles

class FindObject : public KernelObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::Find;
    FindObject() : KernelObject(kKind) {}
    std::mutex lock;
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// '*' any run of characters, '?' exactly one, without case. A trailing
// ".*" also matches a name without an extension, so "*.*" matches every name.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    size_t n = 0, p = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldUpper(pattern[p]) == FoldUpper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            break;
        }
    }
    if (n == name.size()) {
        while (p < pattern.size() && pattern[p] == u'*') ++p;
        if (p == pattern.size()) return true;
    }
    size_t k = pattern.size();
    return k >= 2 && pattern.substr(k - 2) == u".*" && MatchesPattern(name, pattern.substr(0, k - 2));
}

bool FillFindData(const std::string& host, const std::u16string& name, WIN32_FIND_DATAW& data) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) return false;
    if (name.size() >= MAX_PATH) return false;
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = AttributesOf(host, st);
    FileTimesOf(-1, host, &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
    if (!S_ISDIR(st.st_mode)) {
        data.nFileSizeHigh = (DWORD)((ULONGLONG)st.st_size >> 32);
        data.nFileSizeLow = (DWORD)st.st_size;
    }
    std::copy(name.begin(), name.end(), data.cFileName);
    return true;
}

// Splits "folder\pattern" at the last separator; a bare pattern is in the
// current directory, "X:pattern" in that drive's.
void SplitPattern(const std::u16string& in, std::u16string& folder, std::u16string& pattern) {
    size_t cut = in.find_last_of(u"\\/");
    if (cut != std::u16string::npos) {
        folder = in.substr(0, cut + 1);
        pattern = in.substr(cut + 1);
    } else if (in.size() >= 2 && in[1] == u':') {
        folder = in.substr(0, 2);
        pattern = in.substr(2);
    } else {
        folder = u".";
        pattern = in;
    }
}

// The entries of a folder matching a pattern, "." and ".." first unless the
// folder is a drive's root; 0 or the error.
DWORD ListFolder(const std::u16string& folderWin, const std::string& folderHost, const std::u16string& pattern,
                 std::vector<WIN32_FIND_DATAW>& out) {
    DIR* d = opendir(folderHost.c_str());
    if (!d) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    std::vector<std::u16string> names;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        std::u16string name = ToU16(e->d_name);
        if (MatchesPattern(name, pattern)) names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(names.begin(), names.end(),
              [](const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) < 0; });
    WIN32_FIND_DATAW data;
    if (!IsDriveRoot(folderWin)) {
        size_t slash = folderHost.find_last_of('/');
        std::string parent = slash && slash != std::string::npos ? folderHost.substr(0, slash) : std::string("/");
        if (MatchesPattern(u".", pattern) && FillFindData(folderHost, u".", data)) out.push_back(data);
        if (MatchesPattern(u"..", pattern) && FillFindData(parent, u"..", data)) out.push_back(data);
    }
    for (const std::u16string& name : names)
        if (FillFindData(folderHost + "/" + ToUtf8(name), name, data)) out.push_back(data);
    return 0;
}

// ---------------------------------------------------------------- temporary names

// Where the next unique number search starts: from the clock and process at
// first, then after the last number used.
std::atomic<unsigned> g_nextTempNumber{0};

unsigned FirstTempNumber() {
    unsigned n = g_nextTempNumber.load();
    if (n == 0) n = ((unsigned)time(nullptr) ^ (unsigned)getpid() * 2654435761u) % 0xFFFF + 1;
    return n;
}

std::u16string TempName(const std::u16string& prefix, unsigned number) {
    char hex[8];
    snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
    return prefix + ToU16(hex) + u".TMP";
}

// The upper-case names of a folder, to skip taken numbers without a host
// call each.
std::unordered_set<std::u16string> TakenNames(const std::string& folderHost) {
    std::unordered_set<std::u16string> taken;
    if (DIR* d = opendir(folderHost.c_str())) {
        while (struct dirent* e = readdir(d)) {
            std::u16string name = ToU16(e->d_name);
            for (auto& c : name) c = FoldUpper(c);
            taken.insert(std::move(name));
        }
        closedir(d);
    }
    return taken;
}

} // namespace

// ---------------------------------------------------------------- folders

WINBASEAPI BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    PLAT_FAULT_POINT(FALSE);
    ResolvedPath path;
    DWORD error = 0;
    if (!ResolvePath(lpPathName, path, &error)) return FailWith(error);
    struct stat st;
    if (lstat(path.host.c_str(), &st) == 0) return FailWith(ERROR_ALREADY_EXISTS);
    if (DWORD denied = PathDenied(path.win)) return FailWith(denied);
    if (mkdir(path.host.c_str(), 0777) != 0)
        return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : errno == EEXIST ? ERROR_ALREADY_EXISTS
                                                                             : ErrorFromErrno(errno));
    return TRUE;
}

// A file: ERROR_DIRECTORY; a read-only folder: ERROR_ACCESS_DENIED.
WINBASEAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    PLAT_FAULT_POINT(FALSE);
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(lpPathName, path, st, &error, false)) return FailWith(error);
    if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
    if (DWORD denied = PathDenied(path.win)) return FailWith(denied);
    if (KeptAttributesOf(path.host, st) & FILE_ATTRIBUTE_READONLY) return FailWith(ERROR_ACCESS_DENIED);
    if (rmdir(path.host.c_str()) != 0)
        return FailWith(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
    ForgetAttributes(IdOf(st));
    return TRUE;
}

// ---------------------------------------------------------------- finding files

// A path ending in a separator has no pattern: ERROR_FILE_NOT_FOUND.
WINBASEAPI HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    PLAT_FAULT_POINT(INVALID_HANDLE_VALUE);
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string folder, pattern;
    SplitPattern(lpFileName, folder, pattern);
    ResolvedPath path;
    DWORD error = 0;
    if (!ResolvePath(folder.c_str(), path, &error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    error = pattern.empty() ? ERROR_FILE_NOT_FOUND : ListFolder(path.win, path.host, pattern, find->entries);
    if (!error && find->entries.empty()) error = ERROR_FILE_NOT_FOUND;
    if (error) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    HANDLE h = AddHandle(find);
    return h ? h : INVALID_HANDLE_VALUE;
}

WINBASEAPI BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    PLAT_FAULT_POINT(FALSE);
    auto find = LookupHandle<FindObject>(hFindFile);
    if (!find) return FALSE;
    if (!lpFindFileData) return FailWith(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> g(find->lock);
    if (find->next >= find->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile) {
    PLAT_FAULT_POINT(FALSE);
    return RemoveHandle(hFindFile, ObjectKind::Find) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- path queries

namespace {

// GetShortPathNameW and GetLongPathNameW: the file must exist; the path comes
// back as given.
DWORD SamePathIfExists(LPCWSTR in, LPWSTR out, DWORD cch) {
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(in, path, st, &error)) {
        SetLastError(error);
        return 0;
    }
    return CopyPathOut(std::u16string(in), out, cch); // copied first: in and out may be one buffer
}

} // namespace

WINBASEAPI DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
    PLAT_FAULT_POINT(0);
    return SamePathIfExists(lpszLongPath, lpszShortPath, cchBuffer);
}

WINBASEAPI DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
    PLAT_FAULT_POINT(0);
    return SamePathIfExists(lpszShortPath, lpszLongPath, cchBuffer);
}

// A trailing separator is kept, and then there is no file part (NULL).
WINBASEAPI DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                         LPWSTR* lpFilePart) {
    PLAT_FAULT_POINT(0);
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string in(lpFileName), full;
    DWORD error = 0;
    if (!NormaliseWinPath(in, full, &error)) {
        SetLastError(error);
        return 0;
    }
    if ((in.back() == u'\\' || in.back() == u'/') && full.back() != u'\\') full += u'\\';
    DWORD n = CopyPathOut(full, lpBuffer, nBufferLength);
    if (n == full.size() && lpFilePart)
        *lpFilePart = full.back() == u'\\' ? nullptr : lpBuffer + full.find_last_of(u'\\') + 1;
    return n;
}

WINBASEAPI DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    PLAT_FAULT_POINT(0);
    return CopyPathOut(std::u16string(kTempDir) + u"\\", lpBuffer, nBufferLength);
}

WINBASEAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    PLAT_FAULT_POINT(0);
    return CopyPathOut(kWindowsDir, lpBuffer, uSize);
}

WINBASEAPI UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    PLAT_FAULT_POINT(0);
    return CopyPathOut(kSystemDir, lpBuffer, uSize);
}

WINBASEAPI DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    PLAT_FAULT_POINT(0);
    return CopyPathOut(CurrentDirectory(), lpBuffer, nBufferLength);
}

// A file: ERROR_DIRECTORY.
WINBASEAPI BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    PLAT_FAULT_POINT(FALSE);
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(lpPathName, path, st, &error)) return FailWith(error);
    if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
    SetCurrentDirectoryPath(path.win);
    return TRUE;
}

// lpTempFileName must hold MAX_PATH characters. With uUnique non-zero the
// name is only made: no folder check, no file. With 0 the numbers are tried
// from where the last search ended, each created with CREATE_NEW semantics.
WINBASEAPI UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                        LPWSTR lpTempFileName) {
    PLAT_FAULT_POINT(0);
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string folder(lpPathName);
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::u16string prefix;
    for (size_t i = 0; lpPrefixString && i < 3 && lpPrefixString[i]; ++i) prefix += lpPrefixString[i];
    std::u16string base = folder;
    if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
    auto give = [&](const std::u16string& name) {
        std::u16string full = base + name;
        std::copy(full.begin(), full.end(), lpTempFileName);
        lpTempFileName[full.size()] = 0;
    };
    if (uUnique) {
        give(TempName(prefix, uUnique));
        return uUnique;
    }
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolvePath(lpPathName, path, &error) || stat(path.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::u16string sample = path.win + (IsDriveRoot(path.win) ? u"" : u"\\") + TempName(prefix, 1);
    if (DWORD denied = PathDenied(sample)) {
        SetLastError(denied);
        return 0;
    }
    std::unordered_set<std::u16string> taken = TakenNames(path.host);
    unsigned start = FirstTempNumber();
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        unsigned number = (start - 1 + i) % 0xFFFF + 1; // 1..FFFF: 0 would mean "make a number"
        std::u16string name = TempName(prefix, number), upper = name;
        for (auto& c : upper) c = FoldUpper(c);
        if (taken.count(upper)) continue;
        int fd = open((path.host + "/" + ToUtf8(name)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
        close(fd);
        g_nextTempNumber.store(number % 0xFFFF + 1);
        give(name);
        return number;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
