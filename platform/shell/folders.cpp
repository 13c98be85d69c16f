// SHGetFolderPathW: the standard folders of the machine, laid out as a
// Windows 5.x installation lays them out under drive C: of the machine root,
// with the stand-in's user name for the per-user folders. Only the folders
// the header declares; no known-folder IDs, no other users' tokens (hToken
// is ignored), SHGFP_TYPE_DEFAULT answers as SHGFP_TYPE_CURRENT.
#include "internal/plat.h"
#include "kernel/file_shared.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

const char16_t kProfiles[] = u"C:\\Documents and Settings\\";
const char16_t kAllUsers[] = u"C:\\Documents and Settings\\All Users";

// The Windows path of a folder; false for a CSIDL we do not know.
bool FolderPath(int csidl, std::u16string& path) {
    const std::u16string user = std::u16string(kProfiles) + plat::Settings().userName;
    switch (csidl) {
    case CSIDL_PERSONAL: path = user + u"\\My Documents"; return true;
    case CSIDL_APPDATA: path = user + u"\\Application Data"; return true;
    case CSIDL_LOCAL_APPDATA: path = user + u"\\Local Settings\\Application Data"; return true;
    case CSIDL_COMMON_APPDATA: path = std::u16string(kAllUsers) + u"\\Application Data"; return true;
    case CSIDL_COMMON_DOCUMENTS: path = std::u16string(kAllUsers) + u"\\Documents"; return true;
    case CSIDL_WINDOWS: path = plat::kWindowsDir; return true;
    case CSIDL_SYSTEM: path = plat::kSystemDir; return true;
    case CSIDL_PROGRAM_FILES: path = u"C:\\Program Files"; return true;
    default: return false;
    }
}

bool IsDirectory(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the host folder and every missing folder above it; 0 or the error.
DWORD MakeHostDirs(const std::string& host) {
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i < host.size() && host[i] != '/') continue;
        std::string part = host.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return plat::ErrorFromErrno(errno);
    }
    return IsDirectory(host) ? (DWORD)0 : (DWORD)ERROR_PATH_NOT_FOUND; // a file may stand in the way
}

} // namespace

// On failure pszPath holds an empty string.
WINBASEAPI HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
    PLAT_FAULT_POINT(E_FAIL);
    if (!pszPath) return E_INVALIDARG;
    pszPath[0] = 0;
    std::u16string path;
    if (!FolderPath(csidl & 0xFF, path)) return E_INVALIDARG;
    if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    std::string host;
    DWORD err = 0;
    if (!plat::HostPath(path, host, &err)) return HRESULT_FROM_WIN32(err);
    if (!IsDirectory(host)) {
        if (!(csidl & CSIDL_FLAG_CREATE)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        if ((err = plat::PathDenied(path)) != 0 || (err = MakeHostDirs(host)) != 0) return HRESULT_FROM_WIN32(err);
    }
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = 0;
    return S_OK;
}
