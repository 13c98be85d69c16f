// The machine root and the mapping between Windows paths and host paths.
// Drive X: is the folder <root>/drive_x; mounted folders show a host folder
// at a Windows path; "\\?\unix\<path>" names a host file directly. Existing
// components are matched without case, as Windows file systems match them.
#include "internal/plat.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

const char16_t kWindowsDir[] = u"C:\\WINDOWS";
const char16_t kSystemDir[] = u"C:\\WINDOWS\\system32";
const char16_t kTempDir[] = u"C:\\WINDOWS\\Temp";
const char16_t kSpoolDir[] = u"C:\\WINDOWS\\system32\\spool\\PRINTERS";

namespace {

// Has no trailing separator, so that the prefix alone can name the host's "/"; IsUnixPath checks
// what follows it.
const char16_t kUnixPrefix[] = u"\\\\?\\unix";

struct Mount {
    std::u16string winDir; // normalised
    // The result of realpath, so absolute and free of links, which lets WinPath compare it as
    // plain text.
    std::string hostDir;
};

// The one state behind every path function here, guarded by lock. A successful root switch
// replaces root, empties mounts and sets cwd back to C:\, but keeps rootCallbacks.
struct PathState {
    std::recursive_mutex lock;
    std::string root;
    bool rootSet = false;
    std::vector<Mount> mounts;
    std::vector<std::function<void()>> rootCallbacks;
    std::u16string cwd = u"C:\\";
};

PathState& PS() {
    static PathState* s = new PathState; // never destroyed
    return *s;
}

bool IsUnixPath(std::u16string_view p) {
    size_t n = WLen(kUnixPrefix);
    if (p.size() < n || !EqualNoCase(p.substr(0, n), kUnixPrefix)) return false;
    return p.size() == n || p[n] == u'\\' || p[n] == u'/';
}

// Creates each prefix in turn: "/a/b" gives "" (skipped), "/a", then "/a/b". EEXIST is accepted on
// the way, but a plain file causes it too, hence the final stat that insists on a directory.
bool MakeDirs(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
        i = j + 1;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A variable that is set but empty counts as unset. Only a name is built; InstallRoot creates the
// folder.
std::string DefaultRoot() {
    const char* env = getenv("MRL_ROOT");
    if (env && *env) return env;
    const char* data = getenv("XDG_DATA_HOME");
    if (data && *data) return std::string(data) + "/mrl-root";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/mrl-root";
}

// The folders every machine has.
const char16_t* const kStandardFolders[] = {
    kWindowsDir,
    kSystemDir,
    kTempDir,
    kSpoolDir,
    PLAT_DRIVER_DIRECTORY,
    u"C:\\Documents and Settings\\All Users\\Documents",
    u"C:\\Program Files",
};

bool InstallRoot(const std::string& dir) {
    std::string root = dir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!MakeDirs(root)) return false;
    // realpath needs an existing folder, so this follows MakeDirs. An absolute root keeps its
    // meaning when the process changes its host directory.
    char* real = realpath(root.c_str(), nullptr);
    if (!real) return false;
    root = real;
    free(real);
    // The folders are made under the new root (their host paths follow it);
    // when one cannot be made, the old root, mounts and folder come back, so
    // that a refused root leaves nothing half switched.
    PathState& s = PS();
    std::string oldRoot;
    bool oldRootSet;
    std::vector<Mount> oldMounts;
    std::u16string oldCwd;
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        oldRoot = s.root;
        oldRootSet = s.rootSet;
        oldMounts = s.mounts;
        oldCwd = s.cwd;
        s.root = root;
        // Must be set before the folders are made: HostPath below calls RootDir, which would
        // otherwise start another InstallRoot and never finish.
        s.rootSet = true;
        s.mounts.clear();
        s.cwd = u"C:\\";
        // Copied so that the callbacks run without the lock, and so that one which registers
        // another does not disturb the loop.
        callbacks = s.rootCallbacks;
    }
    bool made = MakeDirs(root + "/registry");
    for (const char16_t* f : kStandardFolders) {
        std::string host;
        DWORD err = 0;
        // The first failure skips the remaining folders. Going through HostPath reuses a folder
        // that already exists in another case, such as "windows", instead of making a second one
        // beside it.
        made = made && HostPath(f, host, &err) && MakeDirs(host);
    }
    if (!made) {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        s.root = oldRoot;
        s.rootSet = oldRootSet;
        s.mounts = oldMounts;
        s.cwd = oldCwd;
        return false;
    }
    for (auto& c : callbacks) c();
    return true;
}

// The entry of `dir` that matches `name` without case; `name` itself when
// none does.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    // The exact spelling wins over entries that differ only in case, and saves reading the folder.
    // lstat lets a link with a missing target count as an entry.
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::u16string want = ToU16(name);
    std::string found = name;
    while (struct dirent* e = readdir(d)) {
        if (EqualNoCase(ToU16(e->d_name), want)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Separators are not tested because the caller has already split on them. The colon is refused
// here since the drive's own colon was removed earlier: "C:\a:b" fails on "a:b".
bool ValidComponent(std::u16string_view c) {
    for (char16_t ch : c)
        if (ch < 0x20 || ch == u'<' || ch == u'>' || ch == u':' || ch == u'"' || ch == u'|' || ch == u'?' ||
            ch == u'*')
            return false;
    return true;
}

} // namespace

const std::string& RootDir() {
    PathState& s = PS();
    {
        std::lock_guard<std::recursive_mutex> g(s.lock);
        if (s.rootSet) return s.root;
    }
    // Called outside the guarded block because it runs the root callbacks, which should not run
    // with the lock held.
    InstallRoot(DefaultRoot());
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (!s.rootSet) { // could not be made: keep the name so errors come from the file calls
        s.root = DefaultRoot();
        s.rootSet = true;
    }
    return s.root;
}

// The callback is not run for a root already in place. One registered before the first use of a
// path also runs when RootDir installs the default root.
void OnRootChange(std::function<void()> callback) {
    std::lock_guard<std::recursive_mutex> g(PS().lock);
    PS().rootCallbacks.push_back(std::move(callback));
}

std::u16string CurrentDirectory() {
    std::lock_guard<std::recursive_mutex> g(PS().lock);
    return PS().cwd;
}

// Expects a result of NormaliseWinPath: relative paths are resolved by cutting this string after
// its two drive characters, without further checks.
void SetCurrentDirectoryPath(const std::u16string& normalised) {
    std::lock_guard<std::recursive_mutex> g(PS().lock);
    PS().cwd = normalised;
}

// Works on text alone and never looks at the disk, so the path need not exist and components keep
// their case. With the current folder C:\Work, "sub\..\x." becomes "C:\Work\x". *error is written
// only on failure.
bool NormaliseWinPath(std::u16string_view in, std::u16string& out, DWORD* error) {
    if (in.empty()) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    std::u16string p(in);
    for (auto& c : p)
        if (c == u'/') c = u'\\';
    // Must precede the network path test, as this prefix also starts with two backslashes. Host
    // paths skip the component rules below, so "..", trailing dots and colons stay as given.
    if (IsUnixPath(p)) {
        out = p;
        return true;
    }
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        *error = ERROR_BAD_NETPATH;
        return false;
    }
    std::u16string drive, rest;
    if (p.size() >= 2 && p[1] == u':') {
        char16_t letter = FoldUpper(p[0]);
        if (letter < u'A' || letter > u'Z') {
            *error = ERROR_INVALID_NAME;
            return false;
        }
        drive = std::u16string(1, letter) + u":";
        rest = p.substr(2);
        // With the current folder C:\Work, "C:x" becomes C:\Work\x and a bare "C:" becomes
        // C:\Work, while "D:x" becomes D:\x because no folder is remembered per drive.
        if (rest.empty() || rest[0] != u'\\') { // drive-relative: against the cwd when it is on that drive
            std::u16string cwd = CurrentDirectory();
            if (cwd.size() >= 2 && FoldUpper(cwd[0]) == letter)
                rest = cwd.substr(2) + u"\\" + rest;
            else
                rest = u"\\" + rest;
        }
    } else if (p[0] == u'\\') {
        std::u16string cwd = CurrentDirectory();
        drive = cwd.substr(0, 2);
        rest = p;
    } else {
        std::u16string cwd = CurrentDirectory();
        if (IsUnixPath(cwd)) {
            out = cwd + u"\\" + p;
            // Input and output may be the same string because the input is copied into p first.
            // The joined path carries the prefix, so this call returns at the host path branch.
            return NormaliseWinPath(out, out, error);
        }
        drive = cwd.substr(0, 2);
        rest = cwd.substr(2) + u"\\" + p;
    }
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i <= rest.size()) {
        size_t j = rest.find(u'\\', i);
        if (j == std::u16string::npos) j = rest.size();
        std::u16string c = rest.substr(i, j - i);
        i = j + 1;
        if (c.empty() || c == u".") continue;
        if (c == u"..") {
            // At the top of the drive ".." has no effect: "C:\..\x" is C:\x.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        // Windows drops trailing dots and spaces of a component.
        while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
        // A name of dots alone, such as "...", is trimmed to nothing and skipped.
        if (c.empty()) continue;
        if (!ValidComponent(c)) {
            *error = ERROR_INVALID_NAME;
            return false;
        }
        parts.push_back(c);
    }
    out = drive;
    // Only a drive's root ends in a backslash.
    if (parts.empty()) out += u"\\";
    for (auto& c : parts) out += u"\\" + c;
    return true;
}

// Chooses a host folder for the front of the path, then walks the tail one component at a time,
// correcting case as far as folders exist. The target itself may be missing, so the result also
// serves to create files.
bool HostPath(std::u16string_view winPath, std::string& host, DWORD* error) {
    std::u16string norm;
    if (!NormaliseWinPath(winPath, norm, error)) return false;
    if (IsUnixPath(norm)) {
        std::u16string rest = norm.substr(WLen(kUnixPrefix));
        for (auto& c : rest)
            if (c == u'\\') c = u'/';
        host = rest.empty() ? std::string("/") : ToUtf8(rest);
        return true;
    }
    // Fetched before the lock is taken, since the first call may install the root and run
    // callbacks.
    const std::string& root = RootDir();
    std::string base;
    std::u16string tail;
    {
        PathState& s = PS();
        std::lock_guard<std::recursive_mutex> g(s.lock);
        size_t best = 0;
        for (auto& m : s.mounts) {
            size_t n = m.winDir.size();
            // The longest matching mount wins, whatever the order of mounting. The separator test
            // keeps a mount at C:\Data from catching C:\Database.
            if (n > best && norm.size() >= n && EqualNoCase(norm.substr(0, n), m.winDir) &&
                (norm.size() == n || norm[n] == u'\\')) {
                best = n;
                base = m.hostDir;
                tail = norm.substr(n);
            }
        }
        if (!best) {
            // Without a mount, C:\Temp gives the base <root>/drive_c and the tail \Temp.
            base = root + "/drive_" + (char)(FoldLower(norm[0]));
            tail = norm.substr(2);
        }
    }
    std::string cur = base;
    bool exists = true;
    size_t i = 0;
    while (i < tail.size()) {
        if (tail[i] == u'\\') {
            ++i;
            continue;
        }
        size_t j = tail.find(u'\\', i);
        if (j == std::u16string::npos) j = tail.size();
        std::string name = ToUtf8(tail.substr(i, j - i));
        i = j;
        if (exists) {
            name = MatchEntry(cur, name);
            struct stat st;
            // Once a component is missing or is no folder, nothing below it can be matched, so
            // later names are kept as written. stat follows links, so linked folders are searched
            // too.
            exists = stat((cur + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        cur += "/" + name;
    }
    host = cur;
    return true;
}

// Tries mounts, then drive folders, then the host path prefix, so every path gets an answer. A
// relative path is taken from the process's host directory, not from cwd. Links are not resolved:
// a path that reaches the root through a link gets the prefix form.
std::u16string WinPath(const std::string& hostPath) {
    std::string h = hostPath;
    if (!h.empty() && h[0] != '/') {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) h = std::string(buf) + "/" + h;
    }
    auto under = [](const std::string& path, const std::string& dir) {
        return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
               (path.size() == dir.size() || path[dir.size()] == '/');
    };
    auto toBackslash = [](std::u16string s) {
        for (auto& c : s)
            if (c == u'/') c = u'\\';
        return s;
    };
    const std::string& root = RootDir();
    {
        PathState& s = PS();
        std::lock_guard<std::recursive_mutex> g(s.lock);
        const Mount* best = nullptr;
        for (auto& m : s.mounts)
            if (under(h, m.hostDir) && (!best || m.hostDir.size() > best->hostDir.size())) best = &m;
        if (best) return best->winDir + toBackslash(ToU16(h.substr(best->hostDir.size())));
    }
    std::string drives = root + "/drive_";
    // Exactly one character may follow "drive_": "drive_c" and "drive_c/x" match, "drive_cd" does
    // not.
    if (h.size() > drives.size() && h.compare(0, drives.size(), drives) == 0 &&
        (h.size() == drives.size() + 1 || h[drives.size() + 1] == '/')) {
        std::u16string out(1, FoldUpper((char16_t)h[drives.size()]));
        out += u":";
        std::u16string rest = toBackslash(ToU16(h.substr(drives.size() + 1)));
        return out + (rest.empty() ? u"\\" : rest);
    }
    return std::u16string(kUnixPrefix) + toBackslash(ToU16(h));
}

} // namespace plat

using namespace plat;

// Success drops all mounts, so mount folders after choosing the root.
WINBASEAPI BOOL plat_SetRoot(const char* hostDir) {
    return InstallRoot(hostDir && *hostDir ? std::string(hostDir) : DefaultRoot()) ? TRUE : FALSE;
}

// The pointer belongs to the shared state: do not free it, and copy the text if it must outlast a
// root change.
WINBASEAPI const char* plat_GetRoot(void) { return RootDir().c_str(); }

WINBASEAPI DWORD plat_HostPathOf(LPCWSTR winPath, char* hostPath, DWORD cbHostPath) {
    if (!winPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host;
    DWORD err = 0;
    if (!HostPath(winPath, host, &err)) {
        SetLastError(err);
        return 0;
    }
    // Room for the terminator is required: "/r/drive_c" has 10 bytes and needs a buffer of 11. A
    // short buffer is left untouched and the needed size is not returned.
    if (!hostPath || cbHostPath <= host.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(hostPath, host.c_str(), host.size() + 1);
    return (DWORD)host.size();
}

WINBASEAPI DWORD plat_WinPathOf(const char* hostPath, LPWSTR winPath, DWORD cchWinPath) {
    if (!hostPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string w = WinPath(hostPath);
    // Counted in WCHARs, terminator included; the returned length leaves it out.
    if (!winPath || cchWinPath <= w.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(w.begin(), w.end(), winPath);
    winPath[w.size()] = 0;
    return (DWORD)w.size();
}

WINBASEAPI BOOL plat_MountHostDirectory(LPCWSTR winDir, const char* hostDir) {
    if (!winDir || !hostDir) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string norm;
    DWORD err = 0;
    if (!NormaliseWinPath(winDir, norm, &err) || IsUnixPath(norm)) {
        // err is still 0 when the path was well formed but names a host path, which cannot be a
        // mount point.
        SetLastError(err ? err : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char* real = realpath(hostDir, nullptr);
    if (!real) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string host = real;
    free(real);
    // Installs the default root now if none is set; doing so later would clear the mount added
    // below.
    RootDir();
    std::lock_guard<std::recursive_mutex> g(PS().lock);
    auto& mounts = PS().mounts;
    for (auto& m : mounts)
        if (EqualNoCase(m.winDir, norm)) {
            // Mounting again at the same Windows folder, in any case, replaces the host folder, so
            // each winDir occurs once.
            m.hostDir = host;
            return TRUE;
        }
    mounts.push_back(Mount{norm, host});
    return TRUE;
}
