// Machine settings of the stand-in (code pages, version, locale, user, clock)
// and fault injection, with the plat_* calls that change them. The functions
// that answer from these settings live with their families (codepage.cpp,
// system.cpp, ...).
#include "internal/plat.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// A planned failure of one function, keyed by its name in State::faults. With skip 2 and count 1,
// two calls succeed, the third fails and the entry is then removed.
struct FaultEntry {
    DWORD error;
    LONG count; // -1: forever
    LONG skip;  // calls that still succeed before the failures start
};

// Limits on the writes to one target; zero switches off either limit. `taken` adds up the bytes
// granted so far and is what failAfter is measured against.
struct WriteFault {
    DWORD maxPerCall = 0;
    ULONGLONG failAfter = 0;
    ULONGLONG taken = 0;
};

struct KeyDenial {
    HKEY root;
    std::u16string subKey;
    REGSAM denied;
};

struct PathDenial {
    std::u16string dir; // normalised, no trailing backslash
    DWORD error;
};

// Everything the plat_* calls can change, with `lock` guarding the changes. The lock is recursive,
// so a thread already holding it may enter another function here that takes it.
struct State {
    std::recursive_mutex lock;
    MachineSettings settings;
    std::map<LCTYPE, std::u16string> localeOverrides;
    std::map<std::string, FaultEntry> faults;
    // Indexed directly by target, of which only 1 and 2 are accepted, so slot 0 stays unused.
    WriteFault writeFaults[3];
    std::vector<KeyDenial> keyDenials;
    std::vector<PathDenial> pathDenials;
    std::vector<std::function<void()>> userCallbacks;
    std::string damagedHive;
    std::u16string captureFile;
    std::vector<std::u16string> captureFiles; // every capture file since the last reset, oldest first
};

// Lets the fault checks return without taking the lock while nothing is injected. Relaxed access
// is enough because the fault data itself is read under the lock; a call racing with an injection
// may merely miss it.
std::atomic<bool> g_anyFault{false};

// Falls back in steps: a non-empty USER variable, then the passwd entry of the real user id, then
// a fixed name, so the result does not depend on the environment being set.
std::u16string ProcessUserName() {
    const char* env = getenv("USER");
    if (env && *env) return ToU16(env);
    struct passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_name) return ToU16(pw->pw_name);
    return u"User";
}

// Works on the State it is given and must not call St(), because it also runs inside the
// initialiser of St()'s static. It leaves userCallbacks alone, so registrations survive a reset,
// and leaves the hive and capture records to plat_ResetState.
void SetDefaults(State& s) {
    MachineSettings& m = s.settings;
    m.ansiCodePage = 1252;
    m.oemCodePage = 437;
    m.version = OSVERSIONINFOEXW{};
    m.version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    m.version.dwMajorVersion = 5;
    m.version.dwMinorVersion = 1;
    m.version.dwBuildNumber = 2600;
    m.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    const char16_t sp[] = u"Service Pack 2";
    // The array size counts the terminator, so 15 units are copied for 14 characters.
    for (size_t i = 0; i < sizeof(sp) / sizeof(sp[0]); ++i) m.version.szCSDVersion[i] = sp[i];
    m.version.wServicePackMajor = 2;
    m.version.wProductType = VER_NT_WORKSTATION;
    m.userLocale = 0x0409;
    m.userName = ProcessUserName();
    m.administrator = true;
    m.fixedClock = false;
    m.clock = SYSTEMTIME{};
    s.localeOverrides.clear();
    s.faults.clear();
    for (auto& w : s.writeFaults) w = WriteFault{};
    s.keyDenials.clear();
    s.pathDenials.clear();
    g_anyFault = false;
}

State& St() {
    static State* s = [] {
        State* st = new State; // never destroyed: used from other statics' destructors
        SetDefaults(*st);
        return st;
    }();
    return *s;
}

// Must run, under the lock, after a change to any of the fault tables. Without it a new fault
// would go unnoticed, since the checks return early while g_anyFault is false.
void RecomputeAnyFault(State& s) {
    bool any = !s.faults.empty() || !s.keyDenials.empty() || !s.pathDenials.empty();
    for (auto& w : s.writeFaults) any = any || w.maxPerCall || w.failAfter;
    g_anyFault = any;
}

// Copies the list under the lock and runs the copy after releasing it, so a callback can register
// another one without disturbing this loop, and this function holds no lock while foreign code
// runs.
void NotifyUserChange() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        callbacks = St().userCallbacks;
    }
    for (auto& c : callbacks) c();
}

// Is `path` the folder `dir` or below it (component-wise, without case)?
bool UnderFolder(std::u16string_view path, std::u16string_view dir) {
    if (path.size() < dir.size() || !EqualNoCase(path.substr(0, dir.size()), dir)) return false;
    // A matching prefix must end at a component boundary: "C:\a" covers "C:\a" and "C:\a\b" but
    // not "C:\ab". The last test serves a dir such as "C:\", whose own backslash is already that
    // boundary.
    return path.size() == dir.size() || path[dir.size()] == u'\\' || (!dir.empty() && dir.back() == u'\\');
}

} // namespace

const MachineSettings& Settings() { return St().settings; }

// Leaves `value` untouched when it returns false. An override set to an empty string still counts
// as one and returns true.
bool LocaleOverride(LCTYPE type, std::u16string& value) {
    State& s = St();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    auto it = s.localeOverrides.find(type);
    if (it == s.localeOverrides.end()) return false;
    value = it->second;
    return true;
}

void OnUserChange(std::function<void()> callback) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().userCallbacks.push_back(std::move(callback));
}

bool FaultDue(const char* functionName, DWORD* error) {
    if (!g_anyFault.load(std::memory_order_relaxed)) return false;
    State& s = St();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    auto it = s.faults.find(functionName);
    if (it == s.faults.end() || it->second.count == 0) return false;
    // Skipped calls use up `skip` first and leave `count` as it is, so the failures start only
    // once skip has reached 0.
    if (it->second.skip > 0) {
        --it->second.skip;
        return false;
    }
    *error = it->second.error;
    if (*error == PLAT_FAULT_EXIT) _exit(PLAT_FAULT_EXIT_STATUS); // a process that dies before the call
    // A negative count fails both this test and the exhausted test above, so it never runs down. A
    // positive one drops with each failure, and the entry goes at zero, which lets the recompute
    // below switch the fast path back on.
    if (it->second.count > 0 && --it->second.count == 0) s.faults.erase(it);
    RecomputeAnyFault(s);
    return true;
}

// Returns how many of the wanted bytes the caller may write now. With maxPerCall 4 and failAfter
// 10, repeated requests for 8 bytes get 4, 4 and 2, then 0 with ERROR_DISK_FULL. *error is set
// only in that last case.
DWORD WriteAllowance(DWORD target, DWORD wanted, DWORD* error) {
    if (!g_anyFault.load(std::memory_order_relaxed) || target < 1 || target > 2) return wanted;
    State& s = St();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    WriteFault& w = s.writeFaults[target];
    DWORD take = wanted;
    if (w.maxPerCall && take > w.maxPerCall) take = w.maxPerCall;
    if (w.failAfter) {
        // A request for zero bytes passes even when the limit is used up.
        if (w.taken >= w.failAfter && wanted > 0) {
            *error = ERROR_DISK_FULL;
            return 0;
        }
        // Grants the part that still fits, so the total stops exactly at failAfter and the error
        // comes with the next request.
        if (w.taken + take > w.failAfter) take = (DWORD)(w.failAfter - w.taken);
    }
    // Counts what was granted, not what the caller went on to write.
    w.taken += take;
    return take;
}

// One shared bit between the requested and the denied access is enough for a denial, and a denial
// covers the key itself and its subkeys under the same root.
bool RegistryDenied(HKEY root, std::u16string_view subKey, REGSAM access) {
    if (!g_anyFault.load(std::memory_order_relaxed)) return false;
    State& s = St();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (auto& d : s.keyDenials)
        if (d.root == root && (access & d.denied) && UnderFolder(subKey, d.subKey)) return true;
    return false;
}

// Denials are tried in the order they were added, so the first matching folder decides the error.
// Zero means not denied; the path must already be normalised, as the stored folders are.
DWORD PathDenied(std::u16string_view normalisedWinPath) {
    if (!g_anyFault.load(std::memory_order_relaxed)) return 0;
    State& s = St();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (auto& d : s.pathDenials)
        if (UnderFolder(normalisedWinPath, d.dir)) return d.error;
    return 0;
}

void NoteDamagedHive(const std::string& hostPath) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().damagedHive = hostPath;
}

// Keeps the latest path separately from the list, which grows with every call, even when the same
// path comes twice.
void NoteCaptureFile(const std::u16string& winPath) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().captureFile = winPath;
    St().captureFiles.push_back(winPath);
}

} // namespace plat

using namespace plat;

namespace {
// Copies a string into a caller's buffer: the length on success; 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit.
template <typename C>
DWORD CopyOut(const std::basic_string<C>& s, C* out, DWORD cch) {
    // `cch` counts the terminator: "abc" needs room for 4 and returns 3. An empty string also
    // returns 0, but without setting the last error.
    if (!out || cch <= s.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return (DWORD)s.size();
}
} // namespace

WINBASEAPI void plat_ResetState(void) {
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        SetDefaults(St());
        St().damagedHive.clear();
        St().captureFile.clear();
        St().captureFiles.clear();
    }
    // These calls and the callbacks run after the lock is released, when the defaults are already
    // in place, so a callback that reads the settings sees the reset values.
    ResetMessageBoxes();
    ResetWindows();
    NotifyUserChange();
}

namespace {
bool KnownCodePage(UINT cp) { return cp == 1252 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 437; }
} // namespace

WINBASEAPI BOOL plat_SetAnsiCodePage(UINT codePage) {
    // 437 is known but accepted only as the OEM code page. A refused value leaves the current
    // setting as it was.
    if (!KnownCodePage(codePage) || codePage == 437) return FALSE;
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().settings.ansiCodePage = codePage;
    return TRUE;
}

WINBASEAPI BOOL plat_SetOemCodePage(UINT codePage) {
    if (!KnownCodePage(codePage)) return FALSE;
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().settings.oemCodePage = codePage;
    return TRUE;
}

WINBASEAPI void plat_SetVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId, LPCWSTR csdVersion) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    OSVERSIONINFOEXW& v = St().settings.version;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.dwBuildNumber = build;
    v.dwPlatformId = platformId;
    std::u16string csd = csdVersion ? std::u16string(csdVersion) : std::u16string();
    // Leaves room for the terminator in the 128-unit szCSDVersion; the zero fill below supplies it
    // and wipes the rest of a longer earlier text.
    if (csd.size() > 127) csd.resize(127);
    std::fill(std::begin(v.szCSDVersion), std::end(v.szCSDVersion), 0);
    std::copy(csd.begin(), csd.end(), v.szCSDVersion);
    // "Service Pack N" gives the service pack numbers; any other text none.
    const std::u16string sp = u"Service Pack ";
    v.wServicePackMajor = 0;
    v.wServicePackMinor = 0;
    // Reads digits up to the first other character: "Service Pack 3" gives 3, and "Service Pack
    // 12a" gives 12.
    if (csd.compare(0, sp.size(), sp) == 0)
        for (size_t i = sp.size(); i < csd.size() && csd[i] >= u'0' && csd[i] <= u'9'; ++i)
            v.wServicePackMajor = (WORD)(v.wServicePackMajor * 10 + (csd[i] - u'0'));
}

// NULL removes the override, whereas an empty string is stored as the value.
WINBASEAPI void plat_SetLocaleInfo(LCTYPE type, LPCWSTR value) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    if (value)
        St().localeOverrides[type] = value;
    else
        St().localeOverrides.erase(type);
}

WINBASEAPI void plat_SetUserLocale(LCID lcid) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().settings.userLocale = lcid;
}

// NULL or an empty name goes back to the name of the process's user. The notification follows
// outside the locked block, once the new name is stored.
WINBASEAPI void plat_SetUserName(LPCWSTR name) {
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        St().settings.userName = name && *name ? std::u16string(name) : ProcessUserName();
    }
    NotifyUserChange();
}

WINBASEAPI void plat_SetUserIsAdministrator(BOOL admin) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().settings.administrator = admin != FALSE;
}

// NULL only clears fixedClock; the stored clock value stays behind it.
WINBASEAPI void plat_SetLocalTime(const SYSTEMTIME* time) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().settings.fixedClock = time != nullptr;
    if (time) St().settings.clock = *time;
}

WINBASEAPI void plat_InjectFailure(const char* functionName, DWORD error, LONG count) {
    plat_InjectFailureAfter(functionName, 0, error, count);
}

// A second injection for the same function replaces the first, including what was left of its skip
// and count. A count of 0 is ignored and does not cancel an earlier injection; plat_ClearFaults
// does.
WINBASEAPI void plat_InjectFailureAfter(const char* functionName, LONG skip, DWORD error, LONG count) {
    if (!functionName || count == 0) return;
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().faults[functionName] = FaultEntry{error, count, skip > 0 ? skip : 0};
    RecomputeAnyFault(St());
}

WINBASEAPI void plat_ClearFaults(void) {
    std::lock_guard<std::recursive_mutex> g(St().lock);
    State& s = St();
    s.faults.clear();
    for (auto& w : s.writeFaults) w = WriteFault{};
    s.keyDenials.clear();
    s.pathDenials.clear();
    RecomputeAnyFault(s);
}

// Each call starts the byte count of the target afresh, and passing zero for both limits removes
// its fault.
WINBASEAPI void plat_SetWriteFault(DWORD target, DWORD maxPerCall, ULONGLONG failAfter) {
    if (target < 1 || target > 2) return;
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().writeFaults[target] = WriteFault{maxPerCall, failAfter, 0};
    RecomputeAnyFault(St());
}

// Trailing backslashes are dropped because UnderFolder looks for the separator after the stored
// key: "A\B\" is kept as "A\B" and so matches both "A\B" and "A\B\C". Denials add up until
// plat_ClearFaults or plat_ResetState.
WINBASEAPI void plat_DenyRegistryKey(HKEY root, LPCWSTR subKey, REGSAM denied) {
    std::u16string key = subKey ? std::u16string(subKey) : std::u16string();
    while (!key.empty() && key.back() == u'\\') key.pop_back();
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().keyDenials.push_back(KeyDenial{root, key, denied});
    RecomputeAnyFault(St());
}

WINBASEAPI void plat_DenyPath(LPCWSTR winDir, DWORD error) {
    std::u16string dir;
    DWORD err = 0;
    // A path that cannot be normalised adds no denial, and the caller is not told.
    if (!winDir || !NormaliseWinPath(winDir, dir, &err)) return;
    std::lock_guard<std::recursive_mutex> g(St().lock);
    St().pathDenials.push_back(PathDenial{dir, error});
    RecomputeAnyFault(St());
}

WINBASEAPI DWORD plat_GetDamagedHive(char* hostPath, DWORD cbHostPath) {
    std::string s;
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        s = St().damagedHive;
    }
    return CopyOut(s, hostPath, cbHostPath);
}

WINBASEAPI DWORD plat_GetCaptureFile(DWORD index, LPWSTR winPath, DWORD cchWinPath) {
    std::u16string s;
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        // An index past the end returns 0 without setting the last error, which tells it apart
        // from a buffer that is too small.
        if (index >= St().captureFiles.size()) return 0;
        s = St().captureFiles[index];
    }
    return CopyOut(s, winPath, cchWinPath);
}

WINBASEAPI DWORD plat_GetLastCaptureFile(LPWSTR winPath, DWORD cchWinPath) {
    std::u16string s;
    {
        std::lock_guard<std::recursive_mutex> g(St().lock);
        s = St().captureFile;
    }
    return CopyOut(s, winPath, cchWinPath);
}

WINBASEAPI const char* plat_ErrorName(DWORD error) {
    switch (error) {
// Turns each pair of WIN32_ERROR_LIST into a case returning the name as a literal. Two names with
// one value would be duplicate cases and fail to compile.
#define PLAT_ERROR_NAME(name, value) \
    case value:                      \
        return #name;
        WIN32_ERROR_LIST(PLAT_ERROR_NAME)
#undef PLAT_ERROR_NAME
    default:
        break;
    }
    // Only codes outside the list use this buffer. Being per thread, the text stays valid until
    // the same thread asks for another unlisted code, while listed names last for good.
    thread_local char buf[32];
    snprintf(buf, sizeof buf, "ERROR_%u", (unsigned)error);
    return buf;
}
