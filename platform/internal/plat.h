// Shared internals of the platform stand-in: text conversion between UTF-16
// and UTF-8, case folding, the machine root and path mapping, lock files,
// machine settings and fault injection. Not visible outside the stand-in
// library.
#pragma once

#include "platctl.h"
#include "win32.h"

#include <functional>
#include <string>
#include <string_view>

struct stat;

// Hidden outside the library: tests and the deliverables reach the stand-in
// only through win32.h and platctl.h.
namespace plat {

// ---------------------------------------------------------------- text
// A lone surrogate becomes U+FFFD and sets *replaced (when given).
std::string ToUtf8(std::u16string_view s, bool* replaced = nullptr);
std::string ToUtf8(const WCHAR* s); // NULL gives ""
// Invalid sequences become U+FFFD and set *replaced (when given).
std::u16string ToU16(std::string_view utf8, bool* replaced = nullptr);
size_t WLen(const WCHAR* s);
// Simple case folding (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic), the
// one rule for file names, registry names and lstrcmpiW.
WCHAR FoldUpper(WCHAR c);
WCHAR FoldLower(WCHAR c);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// ---------------------------------------------------------------- root and paths
// The host folder of the machine root, without a trailing '/'; set up on
// first use from plat_SetRoot(NULL) rules.
const std::string& RootDir();
// Called (in registration order) whenever the root changes, so that modules
// drop their caches.
void OnRootChange(std::function<void()> callback);

// Normalises a Windows path: makes it absolute against the current directory,
// turns '/' into '\', removes "." and "..", and upper-cases the drive letter.
// "\\?\unix\..." paths are kept as they are. false with *error for paths that
// cannot name a file (empty, UNC, bad drive).
bool NormaliseWinPath(std::u16string_view in, std::u16string& out, DWORD* error);
// Windows path to host path: drive X: maps to <root>/drive_x; mounts apply;
// each existing component is matched without case, missing ones are kept as
// given. false with *error (ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME, ...).
bool HostPath(std::u16string_view winPath, std::string& host, DWORD* error);
// Host path back to a Windows path ("\\?\unix\..." outside the root).
std::u16string WinPath(const std::string& hostPath);
// The host file that the module file name `file` (a bare name) stands for in
// the Windows folder: the name itself, or for "x.dll" also "x.so" or "x.res".
// false with *error when there is none. *st (when given) gets its status.
bool ModuleFileIn(std::u16string_view folder, std::u16string_view file, std::string& host, struct ::stat* st,
                  DWORD* error);
// The process's current directory (a normalised Windows path).
std::u16string CurrentDirectory();
void SetCurrentDirectoryPath(const std::u16string& normalised);
// Standard folders of the machine.
extern const char16_t kWindowsDir[];    // C:\WINDOWS
extern const char16_t kSystemDir[];     // C:\WINDOWS\system32
extern const char16_t kTempDir[];       // C:\WINDOWS\Temp
extern const char16_t kSpoolDir[];      // C:\WINDOWS\system32\spool\PRINTERS

// ---------------------------------------------------------------- lock files
// The processes of one machine root order their changes through lock files
// in <root>/sync (named mutexes, hive saves), held with flock.
// The host path of the lock file `name`.
std::string SyncLockPath(std::string_view name);
// Opens the lock file at `path` (from SyncLockPath), made with its folder
// when missing: a descriptor closed on exec, or -1 with errno set.
int OpenSyncLock(const std::string& path);
// flock(fd, operation), again whenever a signal interrupts it; false with
// errno for any other failure (EWOULDBLOCK: LOCK_NB and the lock is held).
bool FlockSyncLock(int fd, int operation);

// ---------------------------------------------------------------- settings
struct MachineSettings {
    UINT ansiCodePage;
    UINT oemCodePage;
    OSVERSIONINFOEXW version;
    LCID userLocale;
    std::u16string userName;
    bool administrator;
    bool fixedClock;
    SYSTEMTIME clock;
};
// Read access; changed only through the plat_* functions.
const MachineSettings& Settings();
// Locale overrides of plat_SetLocaleInfo: true and the value when one is set.
bool LocaleOverride(LCTYPE type, std::u16string& value);
// Called after plat_SetUserName so that the registry can switch hives.
void OnUserChange(std::function<void()> callback);

// ---------------------------------------------------------------- faults
// True when an injected failure is due for the function; *error is its code.
bool FaultDue(const char* functionName, DWORD* error);
// How many of `wanted` bytes the next write of the target may take; 0 with
// *error set when the write must fail.
DWORD WriteAllowance(DWORD target, DWORD wanted, DWORD* error);
// ERROR_ACCESS_DENIED when an open of root\subKey asking for `access` is denied.
bool RegistryDenied(HKEY root, std::u16string_view subKey, REGSAM access);
// The error for creating or writing a file at the normalised Windows path, 0 when allowed.
DWORD PathDenied(std::u16string_view normalisedWinPath);

// Empties the message-box script and record (plat_ResetState).
void ResetMessageBoxes();
// Destroys every window (plat_ResetState).
void ResetWindows();

// Reports for plat_GetDamagedHive / plat_GetLastCaptureFile.
void NoteDamagedHive(const std::string& hostPath);
void NoteCaptureFile(const std::u16string& winPath);

} // namespace plat

// Fails the calling stand-in function when a failure is injected for it: sets
// the last error and returns `ret`.
#define PLAT_FAULT_POINT(ret)                             \
    do {                                                  \
        DWORD plat_fault_error_;                          \
        if (plat::FaultDue(__func__, &plat_fault_error_)) { \
            SetLastError(plat_fault_error_);              \
            return ret;                                   \
        }                                                 \
    } while (0)

// The same for functions that return their error code (registry, printer data).
#define PLAT_FAULT_POINT_CODE()                           \
    do {                                                  \
        DWORD plat_fault_error_;                          \
        if (plat::FaultDue(__func__, &plat_fault_error_)) \
            return (LONG)plat_fault_error_;               \
    } while (0)
