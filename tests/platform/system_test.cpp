// What the system answers: version and its tests, locale information, user
// and computer names, random bytes, the clock and time conversions, MulDiv,
// the stand-in's environment, the shell folders and the character-set table.
#include "mrltest.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace mrltest;

namespace {

// Asks the simulated machine about itself and compares the answers with literal values; the tests
// first set its version, locale, user name or clock through plat_ calls. Calls that report a
// buffer size go through CheckSizeQuery, with a small lambda that turns each function's own way of
// answering into a SizeOutcome. The last error is often set to kPoison before a call, so that an
// error the call did not set is recognised as such. The time tests share three small helpers that
// build, convert and compare clock values.
class SystemTest : public RootTest {};

// Lets failure messages show a name for an error beside or instead of its number.
std::string ErrorText(DWORD e) { return plat_ErrorName(e); }

// Size queries that answer with the size instead of failing must leave the
// last error alone; the checker takes the answer as the "needed" size.
SizeOutcome SizeAnswer(int ret, DWORD units) {
    // Fetched before anything else can change it.
    DWORD err = GetLastError();
    // With no buffer, a positive answer and an untouched last error are reported as the failure
    // the checker expects: an answer of 24 becomes {false, 24, ERROR_INSUFFICIENT_BUFFER}. If the
    // call did change the last error, that value is passed on and shows up in the check.
    if (units == 0) return {false, (DWORD)ret, ret > 0 && err == kPoison ? ERROR_INSUFFICIENT_BUFFER : err};
    return {ret > 0, (DWORD)ret, err};
}

// The weekday stays 0 whatever the date, so the conversions that use these values cannot take it
// from the input.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// The high half is widened before the shift; a 32-bit value cannot be shifted by 32. The result
// counts steps of 100 nanoseconds since the start of 1601.
ULONGLONG Ticks(const FILETIME& ft) { return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }

// Leaves wDayOfWeek out, because it follows from the date and test inputs carry a wrong one; the
// tests check it separately.
bool SameMoment(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

} // namespace

// ---------------------------------------------------------------- arithmetic

TEST_F(SystemTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {1, 1, 2, 1},   {-1, 1, 2, -1},  {7, 3, 2, 11},   {-7, 3, 2, -11}, {7, 3, -2, -11}, {-7, -3, -2, -11},
        {2, 1, 3, 1},   {1, 1, 3, 0},    {-2, 1, 3, -1},  {300, 600, 72, 2500},
        {INT_MAX, 2, 2, INT_MAX},        // the product needs 64 bits
        {INT_MAX, 2, 1, -1},             // the result overflows a LONG
        {INT_MIN, 2, 1, -1},
        {5, 5, 0, -1},                   // no divisor
    };
    // 7 * 3 / 2 is 10.5 and becomes 11, and -10.5 becomes -11. A negative divisor turns the sign
    // like a negative factor. The -1 for overflow or a zero divisor looks the same as a true
    // result of -1, such as that of -1 * 1 / 2.
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// ---------------------------------------------------------------- version

TEST_F(SystemTest, GetVersionExSizes) {
    OSVERSIONINFOEXW v;
    // The fill marks fields that the call does not write. The size is set after it, as it would be
    // overwritten otherwise.
    memset(&v, 0xEF, sizeof v);
    // The size field tells the call which of the two records it has been given; the cast pointer
    // says nothing about that.
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&v));
    EXPECT_EQ(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwBuildNumber, 2600u);
    EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(Utf8(v.szCSDVersion), "Service Pack 2");
    EXPECT_EQ(v.wServicePackMajor, 0xEFEF) << "the short record ends before the service pack";

    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&v));
    EXPECT_EQ(v.wServicePackMajor, 2);
    EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);

    // Only the two exact record sizes, 276 and 284 bytes, are accepted: 280 lies between them, and
    // 300 is refused although it is larger than both.
    for (DWORD size : {0u, 100u, 280u, 300u}) {
        v.dwOSVersionInfoSize = size;
        SetLastError(kPoison);
        EXPECT_FALSE(GetVersionExW((LPOSVERSIONINFOW)&v)) << size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size << ": " << ErrorText(GetLastError());
    }

    // Build 6000 is 0x1770 and fills the high word; minor 0 and major 6 make the low word 0x0006,
    // which together give 0x17700006.
    plat_SetVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT, u"");
    EXPECT_EQ(GetVersion(), 0x17700006u) << "build in the high word, minor, major";
}

TEST_F(SystemTest, VerifyVersionInfoIsHierarchical) {
    // The last three fields are the expected answers on the three systems below, in the same
    // order.
    struct Requirement {
        const char* what;
        DWORD typeMask;
        BYTE condition;
        DWORD major, minor;
        WORD spMajor;
        bool on50, on51, on60; // service pack 2 on each
    } reqs[] = {
        {">= 5.1", VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, 5, 1, 0, false, true, true},
        {">= 5.0", VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, 5, 0, 0, true, true, true},
        {"== 5.1", VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL, 5, 1, 0, false, true, false},
        {"> 5.0", VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER, 5, 0, 0, false, true, true},
        {"< 6.0", VER_MAJORVERSION | VER_MINORVERSION, VER_LESS, 6, 0, 0, true, true, false},
        {"<= 5.0", VER_MAJORVERSION | VER_MINORVERSION, VER_LESS_EQUAL, 5, 0, 0, true, false, false},
        {"major >= 6", VER_MAJORVERSION, VER_GREATER_EQUAL, 6, 0, 0, false, false, true},
        {">= 5.1 SP3", VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, 5, 1, 3,
         false, false, true},
        {">= 5.1 SP2", VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, 5, 1, 2,
         false, true, true},
    };
    const struct {
        DWORD major, minor, build;
    } systems[] = {{5, 0, 2195}, {5, 1, 2600}, {6, 0, 6000}};
    for (int s = 0; s < 3; ++s) {
        plat_SetVersion(systems[s].major, systems[s].minor, systems[s].build, VER_PLATFORM_WIN32_NT,
                        u"Service Pack 2");
        // The parts are compared in order and a later one counts only on a tie. ">= 5.1 SP3" holds
        // on 6.0 with service pack 2, since the major version already decides. On 5.1 both version
        // numbers tie, and service pack 2 is too low.
        for (const Requirement& r : reqs) {
            OSVERSIONINFOEXW want{};
            want.dwOSVersionInfoSize = sizeof want;
            want.dwMajorVersion = r.major;
            want.dwMinorVersion = r.minor;
            want.wServicePackMajor = r.spMajor;
            ULONGLONG mask = 0;
            // A condition is added just for the types the row asks about; the mask and typeMask
            // have to agree.
            for (DWORD t : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR})
                if (r.typeMask & t) mask = VerSetConditionMask(mask, t, r.condition);
            // Picks the column that belongs to the system set above, so the two lists must stay in
            // the same order.
            bool expected = s == 0 ? r.on50 : s == 1 ? r.on51 : r.on60;
            SetLastError(kPoison);
            BOOL ok = VerifyVersionInfoW(&want, r.typeMask, mask);
            EXPECT_EQ(ok != FALSE, expected) << r.what << " on " << systems[s].major << "." << systems[s].minor;
            if (!expected) {
                // A well-formed question with the answer no has this error of its own; a malformed
                // one gives ERROR_INVALID_PARAMETER, as the next test shows.
                EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION)
                    << r.what << ": expected ERROR_OLD_WIN_VERSION, got " << ErrorText(GetLastError());
            }
        }
    }
}

TEST_F(SystemTest, VerifyVersionInfoErrorsAndMasks) {
    // Each type has three bits in the mask. The minor version is type bit 0 and is not shifted;
    // the major version is type bit 1 and moves up by three, so VER_GREATER_EQUAL, which is 3,
    // becomes 24.
    EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), (ULONGLONG)VER_GREATER_EQUAL << 3);
    EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), (ULONGLONG)VER_EQUAL);
    EXPECT_EQ(VerSetConditionMask(5, VER_MAJORVERSION, 0), 5u) << "no condition: mask unchanged";

    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    // The version numbers stay zero and do no harm, since only the platform is asked about.
    want.dwPlatformId = VER_PLATFORM_WIN32_NT;
    ULONGLONG mask = VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&want, VER_PLATFORMID, mask));

    struct Case {
        const char* what;
        LPOSVERSIONINFOEXW info;
        DWORD typeMask;
        ULONGLONG mask;
    } cases[] = {
        {"NULL record", NULL, VER_PLATFORMID, mask},
        {"no type", &want, 0, mask},
        {"no condition", &want, VER_PLATFORMID, 0},
        {"no condition for the type asked", &want, VER_MAJORVERSION, mask},
    };
    // Each row spoils one thing about the question that succeeded above. In the last row the mask
    // does hold a condition, but for the platform and not for the major version.
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(VerifyVersionInfoW(c.info, c.typeMask, c.mask)) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what << ": " << ErrorText(GetLastError());
    }
}

// ---------------------------------------------------------------- locale

TEST_F(SystemTest, LocaleAnswers) {
    struct Case {
        LCTYPE type;
        const char16_t* enUS;
        const char16_t* jaJP;
    } cases[] = {
        {LOCALE_ILANGUAGE, u"0409", u"0411"},
        {LOCALE_SENGLANGUAGE, u"English", u"Japanese"},
        {LOCALE_SABBREVLANGNAME, u"ENU", u"JPN"},
        {LOCALE_ICOUNTRY, u"1", u"81"},
        {LOCALE_IDEFAULTANSICODEPAGE, u"1252", u"932"},
        {LOCALE_IDEFAULTCODEPAGE, u"437", u"932"},
        {LOCALE_IMEASURE, u"1", u"0"},
        {LOCALE_SDECIMAL, u".", u"."},
        {LOCALE_SSHORTDATE, u"M/d/yyyy", u"yyyy/MM/dd"},
        {LOCALE_IDATE, u"0", u"2"},
        {LOCALE_ITIME, u"0", u"1"},
        {LOCALE_IPAPERSIZE, u"1", u"9"},
    };
    // Both locales are named by number, so these answers do not depend on which one is the user's.
    for (const Case& c : cases) {
        WCHAR buf[80];
        EXPECT_GT(GetLocaleInfoW(0x0409, c.type, buf, 80), 0);
        EXPECT_EQ(std::u16string(buf), c.enUS) << std::hex << c.type;
        EXPECT_GT(GetLocaleInfoW(0x0411, c.type, buf, 80), 0);
        EXPECT_EQ(std::u16string(buf), c.jaJP) << std::hex << c.type;
    }
    WCHAR buf[80];
    // The count includes the NUL: "1" gives 2, and "81" further down gives 3.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 80), 2);
    EXPECT_EQ(std::u16string(buf), u"1");
    // This one setting moves the user's locale, the system's language and the interface language
    // together.
    plat_SetUserLocale(0x0411);
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, buf, 80), 3);
    EXPECT_EQ(std::u16string(buf), u"81");
}

// Overrides apply to the user's locale, however it is named, unless the
// caller asks for LOCALE_NOUSEROVERRIDE.
TEST_F(SystemTest, LocaleOverrides) {
    // The user's locale is 0x0409 here, which is why naming it by number finds the comma as well,
    // while 0x0411 keeps its own point.
    plat_SetLocaleInfo(LOCALE_SDECIMAL, u",");
    WCHAR buf[16];
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char16_t* expected;
    } cases[] = {
        {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, u","},
        {0x0409, LOCALE_SDECIMAL, u","},
        {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, u"."},
        {0x0411, LOCALE_SDECIMAL, u"."}, // not the user's locale
    };
    for (const Case& c : cases) {
        ASSERT_GT(GetLocaleInfoW(c.lcid, c.type, buf, 16), 0);
        EXPECT_EQ(std::u16string(buf), c.expected) << std::hex << c.lcid << " " << c.type;
    }
    plat_SetLocaleInfo(LOCALE_IMEASURE, u"0");
    DWORD n = kPoison;
    // The override was given as text and comes back as a number. The size is counted in WCHARs
    // even for a number, so one DWORD is passed as 2.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, (LPWSTR)&n, 2), 2);
    EXPECT_EQ(n, 0u);
    // NULL takes the override away, and the locale's built-in value shows again.
    plat_SetLocaleInfo(LOCALE_SDECIMAL, NULL);
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 16), 0);
    EXPECT_EQ(std::u16string(buf), u".") << "override removed";
}

TEST_F(SystemTest, LocaleNumbersAndErrors) {
    // The locale's text is read as a number, but LOCALE_ILANGUAGE is hexadecimal: "0409" must give
    // 0x409, which is 1033, and not 409.
    struct Number {
        LCID lcid;
        LCTYPE type;
        DWORD value;
    } numbers[] = {
        {0x0409, LOCALE_ILANGUAGE, 0x409}, // hexadecimal as text
        {0x0411, LOCALE_IDEFAULTANSICODEPAGE, 932},
        {0x0409, LOCALE_IMEASURE, 1},
        {0x0411, LOCALE_ICOUNTRY, 81},
    };
    for (const Number& c : numbers) {
        // A value that none of the rows expects, so a call that claims success without writing is
        // noticed.
        DWORD n = kPoison;
        EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type | LOCALE_RETURN_NUMBER, (LPWSTR)&n, 2), 2) << std::hex << c.type;
        EXPECT_EQ(n, c.value) << std::hex << c.type;
    }
    // A DWORD takes two WCHARs.
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, NULL, 0), 2);

    // This call answers a zero size with the length it needs instead of failing, so its result
    // passes through SizeAnswer before the checker sees it.
    CheckSizeQuery(
        [](void* buf, DWORD units) {
            return SizeAnswer(GetLocaleInfoW(0x0409, LOCALE_SLANGUAGE, (LPWSTR)buf, (int)units), units);
        },
        24, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER, false); // "English (United States)" and the NUL

    struct Error {
        const char* what;
        LCID lcid;
        LCTYPE type;
        int cch;
        DWORD error;
    } errors[] = {
        {"unknown type", 0x0409, 0x9999, 16, ERROR_INVALID_FLAGS},
        {"number of a string type", 0x0409, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, 16, ERROR_INVALID_FLAGS},
        {"unsupported locale", 0x0407, LOCALE_SDECIMAL, 16, ERROR_INVALID_PARAMETER},
        {"negative size", 0x0409, LOCALE_SDECIMAL, -1, ERROR_INVALID_PARAMETER},
        {"number in one WCHAR", 0x0409, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER, 1, ERROR_INSUFFICIENT_BUFFER},
    };
    // The order of blame matters here: a type that has no number is a flag error even though the
    // buffer is large enough, while a valid number type with room for one WCHAR is a size error. A
    // locale that is not supported is refused and not replaced by the default.
    for (const Error& e : errors) {
        WCHAR buf[16];
        SetLastError(kPoison);
        EXPECT_EQ(GetLocaleInfoW(e.lcid, e.type, buf, e.cch), 0) << e.what;
        EXPECT_EQ(GetLastError(), e.error) << e.what << ": expected " << ErrorText(e.error) << ", got "
                                           << ErrorText(GetLastError());
    }
}

// ---------------------------------------------------------------- user and machine

TEST_F(SystemTest, UserNameSizeRules) {
    plat_SetUserName(u"alice");
    std::vector<BYTE> name = CheckSizeQuery(
        [](void* buf, DWORD units) {
            // The size goes in as the room available and comes out as the length, so the lambda
            // passes on its value after the call.
            DWORD size = units;
            BOOL ok = GetUserNameW((LPWSTR)buf, &size);
            return SizeOutcome{ok != FALSE, size, GetLastError()};
        },
        6, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER);
    // The checker hands back raw bytes; the NUL in them ends the string.
    EXPECT_EQ(std::u16string((const char16_t*)name.data()), u"alice");
    WCHAR buf[16];
    DWORD size = 16;
    ASSERT_TRUE(GetUserNameW(buf, &size));
    EXPECT_EQ(size, 6u) << "the NUL is counted on success too";
    SetLastError(kPoison);
    EXPECT_FALSE(GetUserNameW(buf, NULL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SystemTest, ComputerNameSizeRules) {
    // "MRLHOST" has 7 characters and needs 8 with the NUL. Too small a buffer gives
    // ERROR_BUFFER_OVERFLOW here, not the ERROR_INSUFFICIENT_BUFFER of GetUserNameW.
    CheckSizeQuery(
        [](void* buf, DWORD units) {
            DWORD size = units;
            BOOL ok = GetComputerNameW((LPWSTR)buf, &size);
            return SizeOutcome{ok != FALSE, size, GetLastError()};
        },
        8, sizeof(WCHAR), ERROR_BUFFER_OVERFLOW);
    WCHAR buf[16];
    DWORD size = 16;
    ASSERT_TRUE(GetComputerNameW(buf, &size));
    EXPECT_EQ(std::u16string(buf), u"MRLHOST");
    EXPECT_EQ(size, 7u) << "without the NUL on success, unlike GetUserNameW";
}

TEST_F(SystemTest, RandomBytesFillTheWholeBufferAndDiffer) {
    // Guard bytes after the buffer stay; two draws of 32 bytes differ.
    BYTE a[40], b[40];
    memset(a, 0xAB, sizeof a);
    memset(b, 0xAB, sizeof b);
    ASSERT_TRUE(RtlGenRandom(a, 32));
    ASSERT_TRUE(RtlGenRandom(b, 32));
    // Equal draws would need 256 random bits to agree, so a match means that the bytes are not
    // random.
    EXPECT_NE(memcmp(a, b, 32), 0);
    for (int i = 32; i < 40; ++i) EXPECT_EQ(a[i], 0xAB) << "guard byte " << i;
    int untouched = 0;
    for (int i = 0; i < 32; ++i) untouched += a[i] == 0xAB;
    // A random byte is 0xAB once in 256 times, so about 0.1 of the 32 are expected to be. Eight or
    // more would mean that part of the buffer was skipped.
    EXPECT_LT(untouched, 8) << "the buffer is written, not left as it was";

    // A NULL buffer is accepted for a length of zero and refused on the next line for a length of
    // 4.
    EXPECT_TRUE(SystemFunction036(nullptr, 0)) << "nothing asked, nothing to fail";
    EXPECT_FALSE(SystemFunction036(nullptr, 4));
    // The failure is registered for SystemFunction036 and strikes RtlGenRandom: both names lead to
    // the same function.
    plat_InjectFailure("SystemFunction036", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_FALSE(RtlGenRandom(a, 8));
    EXPECT_TRUE(RtlGenRandom(a, 8)) << "one injected failure only";
}

TEST_F(SystemTest, ProcessAndThreadIds) {
    EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
    EXPECT_NE(GetCurrentThreadId(), 0u);
    DWORD t0 = GetTickCount();
    EXPECT_GE(GetTickCount() - t0, 0u);
}

// ---------------------------------------------------------------- time

TEST_F(SystemTest, FixedClock) {
    SYSTEMTIME set = Time(2006, 3, 15, 13, 45, 30, 250);
    set.wDayOfWeek = 6; // wrong on purpose: the clock gives the right weekday
    plat_SetLocalTime(&set);
    SYSTEMTIME local, system;
    memset(&local, 0xEF, sizeof local);
    memset(&system, 0xEF, sizeof system);
    GetLocalTime(&local);
    GetSystemTime(&system);
    EXPECT_TRUE(SameMoment(local, set));
    // With a fixed clock local and system time are the same; no time zone is applied between them.
    EXPECT_TRUE(SameMoment(system, set));
    EXPECT_EQ(local.wDayOfWeek, 3) << "a Wednesday";
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The last digits show the milliseconds: 250 ms are 2,500,000 steps of 100 nanoseconds.
    EXPECT_EQ(Ticks(ft), 127869039302500000ull);

    // NULL lets the real clock run again.
    plat_SetLocalTime(NULL);
    GetSystemTime(&system);
    EXPECT_GE(system.wYear, 2020);
    FILETIME check;
    EXPECT_TRUE(SystemTimeToFileTime(&system, &check)) << "the real clock gives a valid time";
}

TEST_F(SystemTest, FileTimeConversions) {
    // The rows cover the zero point in 1601, the start of Unix time, a leap day in a century year
    // that is divisible by 400, and a time with milliseconds.
    struct Case {
        SYSTEMTIME time;
        ULONGLONG ticks;
        WORD dayOfWeek;
    } cases[] = {
        {Time(1601, 1, 1), 0, 1},
        {Time(1970, 1, 1), 116444736000000000ull, 4},
        {Time(2000, 2, 29, 12), 125962992000000000ull, 2},
        {Time(2006, 3, 15, 13, 45, 30, 250), 127869039302500000ull, 3},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft)) << c.time.wYear;
        EXPECT_EQ(Ticks(ft), c.ticks) << c.time.wYear;
        SYSTEMTIME back;
        // Going back from the ticks alone must restore the fields and work out the weekday, which
        // the input did not have.
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_TRUE(SameMoment(back, c.time)) << c.time.wYear;
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.time.wYear;
    }
    // Each entry has one field out of range, just past its limit, so a missing check for a single
    // field shows up. 2001 is no leap year, 1600 lies before the first year and 30828 after the
    // last one accepted.
    SYSTEMTIME bad[] = {
        Time(2001, 2, 29), Time(1600, 12, 31), Time(2000, 13, 1), Time(2000, 1, 0),
        Time(2000, 1, 1, 24), Time(2000, 1, 1, 0, 60), Time(2000, 1, 1, 0, 0, 60), Time(2000, 1, 1, 0, 0, 0, 1000),
        Time(30828, 1, 1),
    };
    for (const SYSTEMTIME& t : bad) {
        FILETIME ft = {kPoison, kPoison};
        SetLastError(kPoison);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The low half comes first, so this is 0x7FFFFFFFFFFFFFFF, the largest count with the top bit
    // clear. It falls in the year 30828, which the opposite conversion refuses: the two directions
    // do not share one range.
    FILETIME last = {0xFFFFFFFF, 0x7FFFFFFF};
    SYSTEMTIME t;
    ASSERT_TRUE(FileTimeToSystemTime(&last, &t));
    EXPECT_EQ(t.wYear, 30828);
    // One step more sets the top bit, and the value is refused.
    FILETIME beyond = {0, 0x80000000};
    SetLastError(kPoison);
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &t));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// ---------------------------------------------------------------- environment

TEST_F(SystemTest, EnvironmentIsTheMachinesOwn) {
    plat_SetUserName(u"alice");
    // The host's environment plays no part.
    const char* hostTemp = getenv("TEMP");
    // Copied before setenv runs, because the pointer from getenv may no longer be valid
    // afterwards.
    std::string savedTemp = hostTemp ? hostTemp : "";
    // Differs from the machine's own TEMP, so an answer taken from the host would be seen at once.
    setenv("TEMP", "/host/tmp", 1);
    setenv("MRL_HOST_ONLY", "1", 1);
    struct Case {
        const char16_t* name;
        const char16_t* value;
    } cases[] = {
        {u"TEMP", u"C:\\WINDOWS\\Temp"},
        {u"tmp", u"C:\\WINDOWS\\Temp"}, // names without case
        {u"WINDIR", u"C:\\WINDOWS"},
        {u"SystemRoot", u"C:\\WINDOWS"},
        {u"SystemDrive", u"C:"},
        {u"USERNAME", u"alice"},
        {u"USERPROFILE", u"C:\\Documents and Settings\\alice"},
        {u"ALLUSERSPROFILE", u"C:\\Documents and Settings\\All Users"},
        {u"COMPUTERNAME", u"MRLHOST"},
        {u"ProgramFiles", u"C:\\Program Files"},
    };
    for (const Case& c : cases) {
        WCHAR buf[MAX_PATH];
        // On success the length is returned without the NUL.
        EXPECT_EQ(GetEnvironmentVariableW(c.name, buf, MAX_PATH), (DWORD)lstrlenW(c.value)) << Utf8(c.name);
        EXPECT_EQ(std::u16string(buf), c.value) << Utf8(c.name);
    }
    WCHAR buf[16];
    SetLastError(kPoison);
    EXPECT_EQ(GetEnvironmentVariableW(u"MRL_HOST_ONLY", buf, 16), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND) << ErrorText(GetLastError());
    unsetenv("MRL_HOST_ONLY");
    // Puts the host's environment back for the tests that follow. A variable that was not there is
    // removed and not set to an empty text.
    if (hostTemp)
        setenv("TEMP", savedTemp.c_str(), 1);
    else
        unsetenv("TEMP");

    std::vector<BYTE> temp = CheckSizeQuery(
        [](void* out, DWORD units) {
            DWORD ret = GetEnvironmentVariableW(u"TEMP", (LPWSTR)out, units);
            // The call returns the length without the NUL if the value fits and the size with the
            // NUL if it does not. Adding one in the first case makes both comparable: for 16 units
            // it returns 15, reported as 16; for 15 units it returns 16, which is already the size
            // needed.
            return SizeOutcome{ret != 0 && ret < units, ret < units ? ret + 1 : ret, GetLastError()};
        },
        16, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string((const char16_t*)temp.data()), u"C:\\WINDOWS\\Temp");
}

TEST_F(SystemTest, ExpandEnvironmentStrings) {
    plat_SetUserName(u"alice");
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"%TEMP%\\x.tmp", u"C:\\WINDOWS\\Temp\\x.tmp"},
        {u"%userprofile%\\My Documents", u"C:\\Documents and Settings\\alice\\My Documents"},
        {u"%NOPE%\\%windir%", u"%NOPE%\\C:\\WINDOWS"}, // an unknown name stays as written
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"a%SystemDrive%b%", u"aC:b%"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        WCHAR buf[MAX_PATH];
        // Unlike GetEnvironmentVariableW this counts the NUL on success, so an empty input gives
        // 1.
        EXPECT_EQ(ExpandEnvironmentStringsW(c.in, buf, MAX_PATH), (DWORD)lstrlenW(c.out) + 1) << Utf8(c.in);
        // The percent sign that closes an unknown name is used up with it and does not open the
        // next one, which is why %windir% after %NOPE% is still replaced. A sign without a partner
        // stays, as at the end of "aC:b%", and so does a pair with nothing between.
        EXPECT_EQ(std::u16string(buf), c.out) << Utf8(c.in);
    }
    std::vector<BYTE> out = CheckSizeQuery(
        [](void* buf, DWORD units) {
            DWORD ret = ExpandEnvironmentStringsW(u"%SystemRoot%\\x", (LPWSTR)buf, units);
            // Here the answer includes the NUL whether the text fits or not, so an answer equal to
            // the room given is a success; the TEMP query above needs a strict comparison.
            return SizeOutcome{ret != 0 && ret <= units, ret, GetLastError()};
        },
        13, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string((const char16_t*)out.data()), u"C:\\WINDOWS\\x");
}

// ---------------------------------------------------------------- shell folders

TEST_F(SystemTest, ShellFolders) {
    plat_SetUserName(u"alice");
    struct Case {
        int csidl;
        const char16_t* path;
        bool exists; // made with the machine root
    } cases[] = {
        {CSIDL_COMMON_DOCUMENTS, u"C:\\Documents and Settings\\All Users\\Documents", true},
        {CSIDL_PERSONAL, u"C:\\Documents and Settings\\alice\\My Documents", false},
        {CSIDL_APPDATA, u"C:\\Documents and Settings\\alice\\Application Data", false},
        {CSIDL_LOCAL_APPDATA, u"C:\\Documents and Settings\\alice\\Local Settings\\Application Data", false},
        {CSIDL_COMMON_APPDATA, u"C:\\Documents and Settings\\All Users\\Application Data", false},
        {CSIDL_WINDOWS, u"C:\\WINDOWS", true},
        {CSIDL_SYSTEM, u"C:\\WINDOWS\\system32", true},
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files", true},
    };
    for (const Case& c : cases) {
        WCHAR path[MAX_PATH];
        // The fill proves that the empty path on failure was written by the call.
        std::fill(std::begin(path), std::end(path), 0xA5A5);
        HRESULT hr = SHGetFolderPathW(NULL, c.csidl, NULL, SHGFP_TYPE_CURRENT, path);
        // A folder that does not exist yet is asked for twice: the plain question must fail and
        // create nothing, and the same question with the create flag must then succeed. Both kinds
        // of row meet again at the checks below.
        if (!c.exists) {
            EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) << Utf8(c.path);
            EXPECT_EQ(path[0], 0) << "an empty path on failure";
            EXPECT_FALSE(WinFileExists(c.path));
            hr = SHGetFolderPathW(NULL, c.csidl | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path);
        }
        EXPECT_EQ(hr, S_OK) << Utf8(c.path);
        EXPECT_EQ(std::u16string(path), c.path);
        // The folder itself is checked and not just the path. For CSIDL_LOCAL_APPDATA, creating it
        // includes the level above, Local Settings, if that is absent.
        EXPECT_TRUE(WinFileExists(c.path)) << Utf8(c.path);
    }
    WCHAR path[MAX_PATH];
    // An unknown folder number is refused, and the path is emptied here too.
    EXPECT_EQ(SHGetFolderPathW(NULL, 0x7F, NULL, 0, path), E_INVALIDARG);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(SHGetFolderPathW(NULL, CSIDL_WINDOWS, NULL, 0, NULL), E_INVALIDARG);
}

TEST_F(SystemTest, ShellFolderCreationHonoursDeniedPaths) {
    plat_SetUserName(u"bob");
    // The denial is placed on the profile folder while the call asks for a folder below it, so it
    // has to reach down the tree. Its error comes back as an HRESULT instead of the usual
    // ERROR_PATH_NOT_FOUND.
    plat_DenyPath(u"C:\\Documents and Settings\\bob", ERROR_ACCESS_DENIED);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL, 0, path),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WinFileExists(u"C:\\Documents and Settings\\bob\\Application Data"));
}

// ---------------------------------------------------------------- character sets

TEST_F(SystemTest, TranslateCharsetInfo) {
    // The bit is the position in fsCsb[0] that stands for the character set; SHIFTJIS_CHARSET has
    // 17, which is the value 0x20000.
    struct Case {
        UINT charset;
        UINT codePage;
        int bit;
    } cases[] = {
        {ANSI_CHARSET, 1252, 0},       {EASTEUROPE_CHARSET, 1250, 1}, {RUSSIAN_CHARSET, 1251, 2},
        {GREEK_CHARSET, 1253, 3},      {TURKISH_CHARSET, 1254, 4},    {HEBREW_CHARSET, 1255, 5},
        {ARABIC_CHARSET, 1256, 6},     {BALTIC_CHARSET, 1257, 7},     {VIETNAMESE_CHARSET, 1258, 8},
        {THAI_CHARSET, 874, 16},       {SHIFTJIS_CHARSET, 932, 17},   {GB2312_CHARSET, 936, 18},
        {HANGUL_CHARSET, 949, 19},     {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
    };
    for (const Case& c : cases) {
        CHARSETINFO ci;
        // Refilled before each of the three lookups, so that no answer can be left over from the
        // one before.
        memset(&ci, 0xEF, sizeof ci);
        // The value itself stands in the pointer (ANSI_CHARSET is a NULL pointer).
        ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)c.charset, &ci, TCI_SRCCHARSET)) << c.charset;
        EXPECT_EQ(ci.ciACP, c.codePage);
        EXPECT_EQ(ci.fs.fsCsb[0], 1u << c.bit) << c.charset;
        EXPECT_EQ(ci.fs.fsCsb[1], 0u);
        EXPECT_EQ(ci.fs.fsUsb[0], 0u);

        memset(&ci, 0xEF, sizeof ci);
        // The same row is now looked up from its other end, by code page and then by signature
        // bit, so the mapping must work in all three directions.
        ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)c.codePage, &ci, TCI_SRCCODEPAGE)) << c.codePage;
        EXPECT_EQ(ci.ciCharset, c.charset);

        // For this source the argument is a real pointer to two DWORDs, unlike the two lookups
        // above, which carry the number in the pointer itself.
        DWORD csb[2] = {1u << c.bit, 0};
        memset(&ci, 0xEF, sizeof ci);
        ASSERT_TRUE(TranslateCharsetInfo(csb, &ci, TCI_SRCFONTSIG)) << c.bit;
        EXPECT_EQ(ci.ciCharset, c.charset);
    }
    CHARSETINFO ci;
    // Bits 20 and 17 stand for CHINESEBIG5_CHARSET and SHIFTJIS_CHARSET; the search goes upwards
    // from bit 0 and stops at 17.
    DWORD several[2] = {(1u << 20) | (1u << 17), 0};
    ASSERT_TRUE(TranslateCharsetInfo(several, &ci, TCI_SRCFONTSIG));
    EXPECT_EQ(ci.ciCharset, (UINT)SHIFTJIS_CHARSET) << "the lowest bit set wins";
    // Bit 9 belongs to none of the character sets in the table above, so there is nothing to
    // translate it to.
    DWORD reserved[2] = {1u << 9, 0};
    EXPECT_FALSE(TranslateCharsetInfo(reserved, &ci, TCI_SRCFONTSIG));
    EXPECT_FALSE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)99, &ci, TCI_SRCCHARSET));
    EXPECT_FALSE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)437, &ci, TCI_SRCCODEPAGE));
    // 1252 is a valid code page, so it is the kind of source, TCI_SRCLOCALE, that is refused.
    EXPECT_FALSE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)1252, &ci, TCI_SRCLOCALE));
    // Zero is a valid character set, ANSI_CHARSET, so the failure comes from the missing output
    // record.
    EXPECT_FALSE(TranslateCharsetInfo((DWORD*)(ULONG_PTR)0, NULL, TCI_SRCCHARSET));
    // NULL is an error only because this source reads through the pointer; with TCI_SRCCHARSET it
    // would mean ANSI_CHARSET.
    EXPECT_FALSE(TranslateCharsetInfo(NULL, &ci, TCI_SRCFONTSIG));
}
