// Operating-system version tests. The XP answer is cached: the system does not
// change under a loaded driver.
#include "osver.h"

#include <atomic>

// Sorts the running system into one code from the platform and version that GetVersionExW reports,
// and derives the colour-management answer from that code. The XP test takes a separate path
// through VerifyVersionInfoW, and its cached form asks only while no answer is stored.
int osVer_GetOS(WORD* code) {
    if (!code) return -1;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return -1;
    WORD os = OSVER_OTHER;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion < 4)
            os = OSVER_9X_OLD;
        else if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
            os = OSVER_WIN95;
        else
            os = OSVER_WIN98;
    } else if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (info.dwMajorVersion < 4)
            os = OSVER_NT_OLD;
        else if (info.dwMajorVersion == 4)
            os = OSVER_NT4;
        else
            os = OSVER_WIN2000;
    }
    *code = os;
    return 1;
}

int osVer_IsAvaliableICM(DWORD* value) {
    WORD os = 0;
    if (!value || osVer_GetOS(&os) != 1) return -1;
    // *value stays untouched on this path, so a caller must look at the result first.
    if (os == OSVER_9X_OLD || os == OSVER_WIN95 || os == OSVER_NT_OLD || os == OSVER_NT4) return 0;
    *value = 512;
    return 1;
}

int osVer_CheckWindowsXPorLater(void) {
    OSVERSIONINFOEXW want = {};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = 5;
    want.dwMinorVersion = 1;
    ULONGLONG mask = 0;
    // The major version is compared first and the minor one counts only when the majors are equal:
    // 6.0 passes against 5.1, 5.0 fails.
    VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) ? 1 : 0;
}

int osVer_IsWindowsXPorLater(void) {
    // -1 stands for "not asked yet", because 0 is a real answer. Two threads may both ask at
    // first; they store the same result.
    static std::atomic<int> cached{-1};
    int answer = cached.load();
    if (answer < 0) {
        answer = osVer_CheckWindowsXPorLater();
        cached.store(answer);
    }
    return answer;
}
