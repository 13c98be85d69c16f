// What the system answers about itself: version and its tests, locale
// information, user and computer names, random bytes, the clock and time
// conversions, MulDiv, process and thread ids, and the stand-in's own Windows
// environment (fixed variables, not the host's environment). The machine's settings come
// from plat::Settings(); nothing here changes them. Locales 0x0409 and 0x0411
// only; with a fixed clock the machine keeps UTC, so local and system time
// are the same.
#include "internal/plat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- copying out

// The path-query rule: the length on success; the size needed with the NUL
// when the buffer is short (ERROR_INSUFFICIENT_BUFFER, nothing written).
DWORD CopyOrNeed(const std::u16string& s, LPWSTR buf, DWORD cch) {
    if (!buf || cch <= s.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return (DWORD)s.size() + 1;
    }
    std::copy(s.begin(), s.end(), buf);
    buf[s.size()] = 0;
    return (DWORD)s.size();
}

// ---------------------------------------------------------------- locale table

struct LocaleRow {
    LCTYPE type;
    bool numeric;        // may be asked for with LOCALE_RETURN_NUMBER
    const char16_t* enUS;  // 0x0409
    const char16_t* jaJP;  // 0x0411
};

// Names are given in the locale's own language, as each shows on a system
// of that language.
static constexpr LocaleRow kLocaleRows[] = {
    {LOCALE_ILANGUAGE, true, u"0409", u"0411"}, // hexadecimal
    {LOCALE_SLANGUAGE, false, u"English (United States)", u"\x65E5\x672C\x8A9E"},
    {LOCALE_SENGLANGUAGE, false, u"English", u"Japanese"},
    {LOCALE_SABBREVLANGNAME, false, u"ENU", u"JPN"},
    {LOCALE_ICOUNTRY, true, u"1", u"81"},
    {LOCALE_SCOUNTRY, false, u"United States", u"\x65E5\x672C"},
    {LOCALE_IDEFAULTANSICODEPAGE, true, u"1252", u"932"},
    {LOCALE_IDEFAULTCODEPAGE, true, u"437", u"932"},
    {LOCALE_SLIST, false, u",", u","},
    {LOCALE_IMEASURE, true, u"1", u"0"}, // 0 metric, 1 U.S.
    {LOCALE_SDECIMAL, false, u".", u"."},
    {LOCALE_STHOUSAND, false, u",", u","},
    {LOCALE_SDATE, false, u"/", u"/"},
    {LOCALE_STIME, false, u":", u":"},
    {LOCALE_SSHORTDATE, false, u"M/d/yyyy", u"yyyy/MM/dd"},
    {LOCALE_SLONGDATE, false, u"dddd, MMMM dd, yyyy", u"yyyy'\x5E74'M'\x6708'd'\x65E5'"},
    {LOCALE_IDATE, true, u"0", u"2"},  // 0 M/D/Y, 1 D/M/Y, 2 Y/M/D
    {LOCALE_ILDATE, true, u"0", u"2"},
    {LOCALE_ITIME, true, u"0", u"1"},  // 0 12-hour, 1 24-hour
    {LOCALE_IPAPERSIZE, true, u"1", u"9"}, // 1 Letter, 9 A4
};

// The locale an LCID names: the defaults are the user's locale; sort bits are
// ignored. 0 when we have no answers for it.
LCID ResolveLocale(LCID lcid) {
    if (lcid & 0xFFF00000) return 0;
    LANGID lang = LANGIDFROMLCID(lcid);
    if (lang == LOCALE_USER_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT || lang == LOCALE_NEUTRAL)
        lang = LANGIDFROMLCID(plat::Settings().userLocale);
    return lang == 0x0409 || lang == 0x0411 ? lang : 0;
}

DWORD ParseNumber(const std::u16string& s, unsigned base) {
    DWORD v = 0;
    for (char16_t c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = v * base + d;
    }
    return v;
}

// ---------------------------------------------------------------- version tests

// Bit index of each type in the condition mask, three bits per type.
int ConditionIndex(DWORD type) {
    switch (type) {
    case VER_MINORVERSION: return 0;
    case VER_MAJORVERSION: return 1;
    case VER_BUILDNUMBER: return 2;
    case VER_PLATFORMID: return 3;
    case VER_SERVICEPACKMINOR: return 4;
    case VER_SERVICEPACKMAJOR: return 5;
    case VER_SUITENAME: return 6;
    case VER_PRODUCT_TYPE: return 7;
    default: return -1;
    }
}

BYTE ConditionOf(DWORDLONG mask, DWORD type) { return (BYTE)((mask >> (ConditionIndex(type) * 3)) & 7); }

enum class Test { Pass, Fail, Invalid };

Test Compare(DWORD system, DWORD wanted, BYTE condition) {
    bool ok;
    switch (condition) {
    case VER_EQUAL: ok = system == wanted; break;
    case VER_GREATER: ok = system > wanted; break;
    case VER_GREATER_EQUAL: ok = system >= wanted; break;
    case VER_LESS: ok = system < wanted; break;
    case VER_LESS_EQUAL: ok = system <= wanted; break;
    default: return Test::Invalid;
    }
    return ok ? Test::Pass : Test::Fail;
}

// ---------------------------------------------------------------- dates

constexpr int64_t kDays1601To1970 = 134774;
constexpr ULONGLONG kTicksPerSecond = 10000000; // FILETIME ticks are 100 ns

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

WORD DayOfWeek(int64_t daysSince1970) { return (WORD)(((daysSince1970 % 7) + 7 + 4) % 7); } // 1970-01-01: Thursday

bool ValidSystemTime(const SYSTEMTIME& t) {
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

ULONGLONG TicksOf(const SYSTEMTIME& t) {
    int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDays1601To1970;
    ULONGLONG seconds = (ULONGLONG)days * 86400 + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
    return seconds * kTicksPerSecond + t.wMilliseconds * 10000ull;
}

SYSTEMTIME TimeOfTicks(ULONGLONG ticks) {
    SYSTEMTIME t{};
    ULONGLONG seconds = ticks / kTicksPerSecond;
    t.wMilliseconds = (WORD)((ticks % kTicksPerSecond) / 10000);
    int64_t days = (int64_t)(seconds / 86400) - kDays1601To1970;
    ULONGLONG rest = seconds % 86400;
    t.wHour = (WORD)(rest / 3600);
    t.wMinute = (WORD)(rest / 60 % 60);
    t.wSecond = (WORD)(rest % 60);
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    t.wYear = (WORD)y;
    t.wMonth = (WORD)m;
    t.wDay = (WORD)d;
    t.wDayOfWeek = DayOfWeek(days);
    return t;
}

// The fixed clock with its weekday made right; false when the clock is real.
bool FixedClock(SYSTEMTIME* t) {
    const plat::MachineSettings& s = plat::Settings();
    if (!s.fixedClock) return false;
    *t = s.clock;
    if (ValidSystemTime(*t)) t->wDayOfWeek = DayOfWeek(DaysFromCivil(t->wYear, t->wMonth, t->wDay));
    return true;
}

ULONGLONG HostTicks() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ((ULONGLONG)ts.tv_sec + (ULONGLONG)kDays1601To1970 * 86400) * kTicksPerSecond +
           (ULONGLONG)ts.tv_nsec / 100;
}

// ---------------------------------------------------------------- environment

const char16_t kComputerName[] = u"MRLHOST";

// The machine's environment, built from its settings on each call.
bool LookupVariable(std::u16string_view name, std::u16string& value) {
    const std::u16string& user = plat::Settings().userName;
    const struct {
        const char16_t* name;
        std::u16string value;
    } vars[] = {
        {u"ALLUSERSPROFILE", u"C:\\Documents and Settings\\All Users"},
        {u"COMPUTERNAME", kComputerName},
        {u"ProgramFiles", u"C:\\Program Files"},
        {u"SystemDrive", u"C:"},
        {u"SystemRoot", plat::kWindowsDir},
        {u"TEMP", plat::kTempDir},
        {u"TMP", plat::kTempDir},
        {u"USERNAME", user},
        {u"USERPROFILE", u"C:\\Documents and Settings\\" + user},
        {u"windir", plat::kWindowsDir},
    };
    for (auto& v : vars) {
        if (plat::EqualNoCase(name, v.name)) {
            value = v.value;
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- version

WINBASEAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    OSVERSIONINFOEXW v = plat::Settings().version;
    v.dwOSVersionInfoSize = size;
    memcpy(lpVersionInformation, &v, size); // the caller's record may be the short one
    return TRUE;
}

// Low byte major, next byte minor, high word the build; bit 31 marks the
// non-NT platform.
WINBASEAPI DWORD WINAPI GetVersion(void) {
    PLAT_FAULT_POINT(0);
    const OSVERSIONINFOEXW& v = plat::Settings().version;
    DWORD ret = (v.dwMajorVersion & 0xFF) | ((v.dwMinorVersion & 0xFF) << 8) | ((v.dwBuildNumber & 0x7FFF) << 16);
    if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) ret |= 0x80000000u;
    return ret;
}

// One type per call, the highest bit of TypeMask winning, and the condition
// is ORed in, as Windows does.
WINBASEAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
    PLAT_FAULT_POINT(ConditionMask);
    Condition &= 7;
    if (!TypeMask || !Condition) return ConditionMask;
    for (DWORD type = VER_PRODUCT_TYPE; type; type >>= 1)
        if (TypeMask & type) return ConditionMask | ((ULONGLONG)Condition << (ConditionIndex(type) * 3));
    return ConditionMask;
}

// Build, platform, suite and product type are tested each on its own. Major,
// minor, service-pack major and minor are one hierarchical test under the
// condition of the highest of them asked for: a level is looked at only when
// the levels above it are equal, so 6.0 passes ">= 5.1". A type asked for
// without a valid condition is ERROR_INVALID_PARAMETER.
WINBASEAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                                          DWORDLONG dwlConditionMask) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpVersionInformation || !dwTypeMask || !dwlConditionMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const OSVERSIONINFOEXW& sys = plat::Settings().version;
    const OSVERSIONINFOEXW& want = *lpVersionInformation;
    bool pass = true;

    const struct {
        DWORD type;
        DWORD system, wanted;
    } single[] = {
        {VER_BUILDNUMBER, sys.dwBuildNumber, want.dwBuildNumber},
        {VER_PLATFORMID, sys.dwPlatformId, want.dwPlatformId},
        {VER_PRODUCT_TYPE, sys.wProductType, want.wProductType},
    };
    for (auto& t : single) {
        if (!(dwTypeMask & t.type)) continue;
        Test r = Compare(t.system, t.wanted, ConditionOf(dwlConditionMask, t.type));
        if (r == Test::Invalid) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        pass = pass && r == Test::Pass;
    }

    if (dwTypeMask & VER_SUITENAME) {
        switch (ConditionOf(dwlConditionMask, VER_SUITENAME)) {
        case VER_AND: pass = pass && (sys.wSuiteMask & want.wSuiteMask) == want.wSuiteMask; break;
        case VER_OR: pass = pass && (!want.wSuiteMask || (sys.wSuiteMask & want.wSuiteMask)); break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
        }
    }

    const struct {
        DWORD type;
        DWORD system, wanted;
    } levels[] = {
        {VER_MAJORVERSION, sys.dwMajorVersion, want.dwMajorVersion},
        {VER_MINORVERSION, sys.dwMinorVersion, want.dwMinorVersion},
        {VER_SERVICEPACKMAJOR, sys.wServicePackMajor, want.wServicePackMajor},
        {VER_SERVICEPACKMINOR, sys.wServicePackMinor, want.wServicePackMinor},
    };
    // The answer is that of the last level compared: "> 5.1" passes on 5.2
    // although the major versions are equal.
    BYTE condition = 0;
    Test last = Test::Pass;
    for (auto& l : levels) {
        if (!(dwTypeMask & l.type)) continue;
        if (!condition) condition = ConditionOf(dwlConditionMask, l.type);
        last = Compare(l.system, l.wanted, condition);
        if (last == Test::Invalid) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (l.system != l.wanted) break;
    }
    pass = pass && last == Test::Pass;

    if (!pass) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- locale

WINBASEAPI int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    PLAT_FAULT_POINT(0);
    if (cchData < 0 || (!lpLCData && cchData > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
    bool noOverride = (LCType & LOCALE_NOUSEROVERRIDE) != 0;
    LCTYPE type = LCType & ~(LCTYPE)(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
    const LocaleRow* row = nullptr;
    for (const LocaleRow& r : kLocaleRows)
        if (r.type == type) row = &r;
    if (!row || (asNumber && !row->numeric)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    LCID lcid = ResolveLocale(Locale);
    if (!lcid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string value = lcid == 0x0409 ? row->enUS : row->jaJP;
    // The user's overrides apply to the user's locale however it is named.
    std::u16string over;
    if (!noOverride && lcid == LANGIDFROMLCID(plat::Settings().userLocale) && plat::LocaleOverride(type, over))
        value = over;

    if (asNumber) { // a DWORD in two WCHARs
        DWORD n = ParseNumber(value, type == LOCALE_ILANGUAGE ? 16 : 10);
        const int need = (int)(sizeof(DWORD) / sizeof(WCHAR));
        if (cchData == 0) return need;
        if (cchData < need) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(lpLCData, &n, sizeof n);
        return need;
    }
    int need = (int)value.size() + 1;
    if (cchData == 0) return need;
    if (cchData < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(value.begin(), value.end(), lpLCData);
    lpLCData[value.size()] = 0;
    return need;
}

// The machine has one locale: the user's is also the system's and the
// user interface's.
WINBASEAPI LCID WINAPI GetUserDefaultLCID(void) {
    PLAT_FAULT_POINT(0);
    return plat::Settings().userLocale;
}

WINBASEAPI LCID WINAPI GetSystemDefaultLCID(void) {
    PLAT_FAULT_POINT(0);
    return plat::Settings().userLocale;
}

WINBASEAPI LANGID WINAPI GetUserDefaultLangID(void) {
    PLAT_FAULT_POINT(0);
    return LANGIDFROMLCID(plat::Settings().userLocale);
}

WINBASEAPI LANGID WINAPI GetSystemDefaultLangID(void) {
    PLAT_FAULT_POINT(0);
    return LANGIDFROMLCID(plat::Settings().userLocale);
}

WINBASEAPI LANGID WINAPI GetUserDefaultUILanguage(void) {
    PLAT_FAULT_POINT(0);
    return LANGIDFROMLCID(plat::Settings().userLocale);
}

// ---------------------------------------------------------------- user and machine

WINBASEAPI BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    PLAT_FAULT_POINT(FALSE);
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string& name = plat::Settings().userName;
    DWORD need = (DWORD)name.size() + 1;
    if (!lpBuffer || *pcbBuffer < need) {
        *pcbBuffer = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), lpBuffer);
    lpBuffer[name.size()] = 0;
    *pcbBuffer = need; // with the NUL, unlike GetComputerNameW
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    PLAT_FAULT_POINT(FALSE);
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD len = (DWORD)plat::WLen(kComputerName);
    if (!lpBuffer || *nSize <= len) {
        *nSize = len + 1;
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::copy(kComputerName, kComputerName + len + 1, lpBuffer);
    *nSize = len; // without the NUL
    return TRUE;
}

// ---------------------------------------------------------------- random numbers

// The host's kernel random source, read until the buffer is full.
WINBASEAPI BOOLEAN WINAPI SystemFunction036(PVOID RandomBuffer, ULONG RandomBufferLength) {
    PLAT_FAULT_POINT(FALSE);
    if (RandomBufferLength == 0) return TRUE;
    if (!RandomBuffer) return FALSE;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    BYTE* at = static_cast<BYTE*>(RandomBuffer);
    ULONG left = RandomBufferLength;
    while (left > 0) {
        ssize_t got = read(fd, at, left);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        at += got;
        left -= (ULONG)got;
    }
    close(fd);
    return left == 0;
}

// ---------------------------------------------------------------- time

WINBASEAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    PLAT_FAULT_POINT();
    if (!lpSystemTime) return;
    if (!FixedClock(lpSystemTime)) *lpSystemTime = TimeOfTicks(HostTicks());
}

WINBASEAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    PLAT_FAULT_POINT();
    if (!lpSystemTime || FixedClock(lpSystemTime)) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    lpSystemTime->wYear = (WORD)(tm.tm_year + 1900);
    lpSystemTime->wMonth = (WORD)(tm.tm_mon + 1);
    lpSystemTime->wDayOfWeek = (WORD)tm.tm_wday;
    lpSystemTime->wDay = (WORD)tm.tm_mday;
    lpSystemTime->wHour = (WORD)tm.tm_hour;
    lpSystemTime->wMinute = (WORD)tm.tm_min;
    lpSystemTime->wSecond = (WORD)(tm.tm_sec > 59 ? 59 : tm.tm_sec); // no leap second in a SYSTEMTIME
    lpSystemTime->wMilliseconds = (WORD)(ts.tv_nsec / 1000000);
}

WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    PLAT_FAULT_POINT();
    if (!lpSystemTimeAsFileTime) return;
    SYSTEMTIME fixed;
    ULONGLONG ticks = HostTicks();
    if (FixedClock(&fixed)) ticks = ValidSystemTime(fixed) ? TicksOf(fixed) : 0;
    lpSystemTimeAsFileTime->dwLowDateTime = (DWORD)ticks;
    lpSystemTimeAsFileTime->dwHighDateTime = (DWORD)(ticks >> 32);
}

// Times beyond 0x7FFFFFFFFFFFFFFF ticks are refused, as Windows refuses them.
WINBASEAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpFileTime || !lpSystemTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG ticks = ((ULONGLONG)lpFileTime->dwHighDateTime << 32) | lpFileTime->dwLowDateTime;
    if (ticks > 0x7FFFFFFFFFFFFFFFull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = TimeOfTicks(ticks);
    return TRUE;
}

// wDayOfWeek is ignored; every other field must name a real moment.
WINBASEAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpSystemTime || !lpFileTime || !ValidSystemTime(*lpSystemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG ticks = TicksOf(*lpSystemTime);
    lpFileTime->dwLowDateTime = (DWORD)ticks;
    lpFileTime->dwHighDateTime = (DWORD)(ticks >> 32);
    return TRUE;
}

// Milliseconds of the monotonic clock, wrapping at 2^32 as Windows' does.
WINBASEAPI DWORD WINAPI GetTickCount(void) {
    PLAT_FAULT_POINT(0);
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (DWORD)((ULONGLONG)ts.tv_sec * 1000 + (ULONGLONG)ts.tv_nsec / 1000000);
}

// ---------------------------------------------------------------- arithmetic

WINBASEAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    PLAT_FAULT_POINT(-1);
    if (nDenominator == 0) return -1;
    int64_t product = (int64_t)nNumber * nNumerator;
    int64_t divisor = nDenominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Half the divisor away from zero, then truncation: rounds halves away from zero.
    int64_t q = (product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return (int)q;
}

// ---------------------------------------------------------------- process

WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds) {
    PLAT_FAULT_POINT();
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec ts = {(time_t)(dwMilliseconds / 1000), (long)(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) {
    PLAT_FAULT_POINT(0);
    return (DWORD)getpid();
}

WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) {
    PLAT_FAULT_POINT(0);
    return (DWORD)syscall(SYS_gettid);
}

// ---------------------------------------------------------------- environment

// A short buffer returns the size needed with the NUL and also sets
// ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    PLAT_FAULT_POINT(0);
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string value;
    if (!LookupVariable(lpName, value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOrNeed(value, lpBuffer, nSize);
}

// Returns the size of the expansion with the NUL, whether or not it fit
// (a short buffer also sets ERROR_INSUFFICIENT_BUFFER and is left alone).
// %NAME% of an unknown name, and a '%' without its partner, stay as written.
WINBASEAPI DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
    PLAT_FAULT_POINT(0);
    if (!lpSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view src(lpSrc, plat::WLen(lpSrc));
    std::u16string out, value;
    size_t i = 0;
    while (i < src.size()) {
        size_t open = src.find(u'%', i);
        size_t close = open == std::u16string_view::npos ? open : src.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(src.substr(i));
            break;
        }
        out.append(src.substr(i, open - i));
        std::u16string_view name = src.substr(open + 1, close - open - 1);
        if (!name.empty() && LookupVariable(name, value))
            out += value;
        else
            out.append(src.substr(open, close - open + 1));
        i = close + 1;
    }
    DWORD need = (DWORD)out.size() + 1;
    if (!lpDst || nSize < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return need;
    }
    std::copy(out.begin(), out.end(), lpDst);
    lpDst[out.size()] = 0;
    return need;
}
