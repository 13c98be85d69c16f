// Strings: kernel32's lstr* functions, user32's wsprintf and character
// helpers, the C runtime's number routines and shlwapi's string helpers.
#include "mrltest.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>

using namespace mrltest;

namespace {

// Calls the platform's string routines with fixed inputs and compares return values, buffers and
// sometimes errno with written-down answers. The larger tests loop over a local Case table and
// stream the input into the failure message, so a failing row names itself. Where a write past the
// result matters, the buffer is first filled with a known pattern and the cells beyond the result
// are read back. Several tests switch the ANSI code page part-way, so the order of their
// statements matters: whatever follows a switch is judged under the new page.
class StringTest : public RootTest {};

// Occurs in none of the strings the tests copy, so a cell that still holds it was not written.
constexpr WCHAR kFill = 0xA5A5;

} // namespace

// Windows catches the fault of a NULL string itself; the driver relies on
// these answers instead of a crash.
TEST_F(StringTest, NullArgumentsNeverFault) {
    // Both buffers start as "x", so the last two checks would notice even a lone terminator
    // written by one of the refused calls.
    WCHAR buf[8] = {u'x', 0};
    char abuf[8] = "x";
    EXPECT_EQ(lstrlenW(NULL), 0);
    EXPECT_EQ(lstrlenA(NULL), 0);
    EXPECT_EQ(lstrcpyW(NULL, u"a"), nullptr);
    EXPECT_EQ(lstrcpyW(buf, NULL), nullptr);
    EXPECT_EQ(lstrcpyA(abuf, NULL), nullptr);
    EXPECT_EQ(lstrcpynW(NULL, u"a", 4), nullptr);
    EXPECT_EQ(lstrcpynA(abuf, NULL, 4), nullptr);
    EXPECT_EQ(lstrcatW(buf, NULL), nullptr);
    EXPECT_EQ(lstrcmpW(NULL, NULL), 0);
    // NULL sorts before an empty string instead of equal to it; the next line checks the mirror
    // image.
    EXPECT_EQ(lstrcmpW(NULL, u""), -1);
    EXPECT_EQ(lstrcmpiW(u"", NULL), 1);
    EXPECT_EQ(lstrcmpA(NULL, "a"), -1);
    EXPECT_EQ(lstrcmpiA("a", NULL), 1);
    EXPECT_EQ(CharNextW(NULL), nullptr);
    // The answer is the number of characters converted, so a NULL buffer gives 0 although the
    // count says 4.
    EXPECT_EQ(CharUpperBuffW(NULL, 4), 0u);
    EXPECT_EQ(StrChrW(NULL, u'a'), nullptr);
    EXPECT_EQ(StrStrIW(u"abc", NULL), nullptr);
    EXPECT_EQ(StrCmpNW(NULL, NULL, 3), 0);
    EXPECT_EQ(StrToIntW(NULL), 0);
    EXPECT_EQ(_wtoi(NULL), 0);
    EXPECT_EQ(_itow(5, NULL, 10), nullptr);
    EXPECT_EQ(std::u16string(buf), u"x") << "nothing written";
    EXPECT_STREQ(abuf, "x");
}

TEST_F(StringTest, CopyAndConcatenate) {
    WCHAR buf[16];
    EXPECT_EQ(lstrcpyW(buf, u"abc"), buf);
    // No size is passed, so the buffer must already have room: 3 + 2 characters and the NUL take 6
    // of the 16 cells.
    EXPECT_EQ(lstrcatW(buf, u"de"), buf);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    EXPECT_EQ(lstrlenW(buf), 5);
    char abuf[8];
    EXPECT_EQ(lstrcpyA(abuf, "xyz"), abuf);
    EXPECT_EQ(lstrlenA(abuf), 3);
}

// lstrcpyn copies at most n - 1 characters and always terminates; nothing
// beyond the n characters is touched.
TEST_F(StringTest, LstrcpynTruncates) {
    // One expected text serves both widths, since the wide result is turned into UTF-8 before
    // comparing. The count n includes the terminator: n = 3 leaves room for "ab" and the NUL.
    struct Case {
        int n;
        const char* expected; // NULL: the buffer stays as it was
    } cases[] = {
        {-1, NULL}, {0, NULL}, {1, ""}, {2, "a"}, {3, "ab"}, {4, "abc"}, {5, "abc"}, {10, "abc"},
    };
    for (const Case& c : cases) {
        WCHAR buf[12];
        std::fill(std::begin(buf), std::end(buf), kFill);
        // The destination comes back even for n = 0 or -1, when nothing is copied, so the return
        // value does not tell whether the buffer holds a string.
        EXPECT_EQ(lstrcpynW(buf, u"abc", c.n), buf) << c.n;
        char abuf[12];
        // 0x5A stays positive as a char, so comparing it with the int 0x5A below holds whether
        // char is signed or not.
        memset(abuf, 0x5A, sizeof abuf);
        EXPECT_EQ(lstrcpynA(abuf, "abc", c.n), abuf) << c.n;
        // No copy and an empty copy are different cases: n = 1 writes a terminator, n = 0 leaves
        // even the first cell alone. The early continue also keeps the NULL away from strlen.
        if (!c.expected) {
            EXPECT_EQ(buf[0], kFill) << c.n;
            EXPECT_EQ(abuf[0], 0x5A) << c.n;
            continue;
        }
        EXPECT_EQ(Utf8(buf), c.expected) << c.n;
        EXPECT_STREQ(abuf, c.expected) << c.n;
        // For n = 3 used is 3, so cells 3 to 11 must keep the fill. For n = 10 it is 4, which
        // shows that the rest of the count is not padded with zeros as strncpy would do.
        size_t used = strlen(c.expected) + 1;
        for (size_t i = used; i < 12; ++i) {
            EXPECT_EQ(buf[i], kFill) << "n " << c.n << ": wrote at " << i;
            EXPECT_EQ(abuf[i], 0x5A) << "n " << c.n << ": wrote at " << i;
        }
    }
}

TEST_F(StringTest, ComparisonOrder) {
    // The answers are compared exactly, so -1 and 1 are part of the contract and not just the
    // sign.
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int cmp;  // lstrcmpW
        int cmpi; // lstrcmpiW
    } cases[] = {
        // Windows' word sort: case is the last thing looked at, lower case first.
        {u"a", u"A", -1, 0},
        {u"A", u"a", 1, 0},
        {u"a", u"B", -1, -1},
        {u"A", u"b", -1, -1},
        {u"B", u"a", 1, 1},
        {u"aBc", u"abC", 1, 0}, // the first difference decides
        {u"abc", u"abd", -1, -1},
        {u"ab", u"abc", -1, -1},
        {u"ABC", u"ab", 1, 1},
        {u"", u"", 0, 0},
        {u"\x00E4", u"\x00C4", -1, 0},     // a-umlaut
        {u"\x0436", u"\x0416", -1, 0},     // Cyrillic zhe
        {u"\xFF41", u"\xFF21", -1, 0},     // full-width a
    };
    // Case counts only when the letters are otherwise equal. "aBc" and "abC" match without case,
    // so lstrcmpiW gives 0; lstrcmpW then takes the first case difference, B against b at index 1,
    // and gives 1. "ABC" against "ab" is settled by length, so both functions give 1.
    for (const Case& c : cases) {
        EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp) << Utf8(c.a) << " vs " << Utf8(c.b);
        EXPECT_EQ(lstrcmpiW(c.a, c.b), c.cmpi) << Utf8(c.a) << " vs " << Utf8(c.b);
    }
}

// The 8-bit versions compare the characters of the active code page.
TEST_F(StringTest, AnsiComparisonUsesTheCodePage) {
    EXPECT_EQ(lstrcmpA("\xE4", "\xC4"), -1);
    EXPECT_EQ(lstrcmpiA("\xE4", "\xC4"), 0);
    // Byte order would give the opposite answer, as 'b' is 0x62 and 'C' is 0x43.
    EXPECT_EQ(lstrcmpA("b", "C"), -1);
    // From here 0x82 is a lead byte and each two-byte literal is one character. Folding case byte
    // by byte could not match 0x81 with 0x60.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    EXPECT_EQ(lstrcmpiA("\x82\x81", "\x82\x60"), 0) << "full-width a and A";
    EXPECT_EQ(lstrcmpA("\x82\x81", "\x82\x60"), -1);
}

TEST_F(StringTest, WsprintfWNumbers) {
    // A single int argument suits each row; "100%%" takes none and the surplus argument is
    // ignored.
    struct Case {
        const char16_t* fmt;
        int arg;
        const char16_t* expected;
    } cases[] = {
        {u"%d", 42, u"42"},
        {u"%i", -7, u"-7"},
        {u"%5d|", 42, u"   42|"},
        {u"%-5d|", 42, u"42   |"},
        {u"%05d", -42, u"-0042"},
        {u"%-05d|", 42, u"42   |"}, // '-' wins over '0'
        {u"%.3d", 5, u"005"},
        {u"%u", -1, u"4294967295"},
        {u"%lu", -1, u"4294967295"}, // LONG is 32 bits
        {u"%ld", INT_MIN, u"-2147483648"},
        {u"%hu", 65537, u"1"},       // 'h' keeps 16 bits
        {u"%hd", 0x18000, u"-32768"},
        {u"%x", 255, u"ff"},
        {u"%X", 255, u"FF"},
        {u"%#x", 255, u"0xff"},
        {u"%08X", 0xBEEF, u"0000BEEF"},
        {u"%c", 'x', u"x"},
        {u"%3c|", 0x65E5, u"  \x65E5|"},
        {u"100%%", 0, u"100%"},
    };
    // Two rows worth tracing: "%05d" of -42 counts the sign in the width and puts the zeros after
    // it, giving -0042. "%hd" of 0x18000 keeps the low 16 bits, 0x8000, which read as signed are
    // -32768.
    for (const Case& c : cases) {
        WCHAR buf[1024];
        EXPECT_EQ(wsprintfW(buf, c.fmt, c.arg), lstrlenW(c.expected)) << Utf8(c.fmt);
        EXPECT_EQ(std::u16string(buf), c.expected) << Utf8(c.fmt);
    }
}

TEST_F(StringTest, WsprintfWStrings) {
    // The argument is an untyped pointer so that one table can hold wide strings, 8-bit strings
    // and NULL; the format alone decides how it is read.
    struct Case {
        const char16_t* fmt;
        const void* arg;
        const char16_t* expected;
    } cases[] = {
        {u"%s", u"abc", u"abc"},
        {u"[%5s]", u"abc", u"[  abc]"},
        {u"[%-5s]", u"abc", u"[abc  ]"},
        {u"[%.2s]", u"abc", u"[ab]"},
        {u"%ls", u"abc", u"abc"},
        {u"%S", "abc", u"abc"}, // 8-bit, through the ANSI code page
        {u"%hs", "\xE4", u"\x00E4"},
        {u"%s", NULL, u"(null)"},
    };
    // This loop has to run before the switch to 932: the "%hs" row expects byte 0xE4 to be
    // a-umlaut, but in 932 that byte is a lead byte.
    for (const Case& c : cases) {
        WCHAR buf[1024];
        int n = wsprintfW(buf, c.fmt, c.arg);
        EXPECT_EQ(std::u16string(buf), c.expected) << Utf8(c.fmt);
        EXPECT_EQ(n, lstrlenW(c.expected)) << Utf8(c.fmt);
    }
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    WCHAR buf[1024];
    // Four bytes make two characters for "%S", the bar is one, and "%.1hs" takes one character of
    // two bytes: 2 + 1 + 1 = 4.
    EXPECT_EQ(wsprintfW(buf, u"%S|%.1hs", "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"), 4);
    EXPECT_EQ(std::u16string(buf), u"\x65E5\x672C|\x65E5") << "precision counts characters";

    // A precision bounds an 8-bit field that has no terminator: nothing past
    // its bytes is read (the sanitizer build checks this).
    ASSERT_TRUE(plat_SetAnsiCodePage(1252));
    // A heap block of exactly eight bytes without a NUL, so reading a ninth byte leaves the
    // allocation instead of landing in a neighbouring variable.
    std::unique_ptr<char[]> field(new char[8]);
    memcpy(field.get(), "ABCDEFGH", 8);
    EXPECT_EQ(wsprintfW(buf, u"%.8hs", field.get()), 8);
    EXPECT_EQ(std::u16string(buf), u"ABCDEFGH");
    char narrow[64];
    EXPECT_EQ(wsprintfA(narrow, "%.8s", field.get()), 8);
    EXPECT_STREQ(narrow, "ABCDEFGH");
}

// At most 1,023 characters and the NUL, silently; nothing past 1,024.
TEST_F(StringTest, WsprintfTruncatesAt1024) {
    // Either string would fit alone; together they make 2,000, so the cut falls 23 characters into
    // the second. The 1,100 cells leave room to see a write past the limit.
    std::u16string longText(1000, u'x');
    std::vector<WCHAR> buf(1100, kFill);
    EXPECT_EQ(wsprintfW(buf.data(), u"%s%s", longText.c_str(), longText.c_str()), 1023);
    EXPECT_EQ(buf[1022], u'x');
    EXPECT_EQ(buf[1023], 0);
    EXPECT_EQ(buf[1024], kFill);

    std::u16string longFormat(2000, u'y');
    // Literal text in the format is held to the same limit as inserted arguments.
    EXPECT_EQ(wsprintfW(buf.data(), longFormat.c_str()), 1023);
    EXPECT_EQ(buf[1023], 0);

    // A width is bounded by the same limit.
    EXPECT_EQ(wsprintfW(buf.data(), u"%99999d", 1), 1023);

    // The 8-bit version does not cut a double-byte character in two.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    std::string head(1022, 'a');
    std::vector<char> abuf(1100, 0x5A);
    // After 1,022 letters one byte is left before the limit of 1,023, and the last character needs
    // two. It is dropped whole, so the count is 1022 and the NUL stands at index 1022.
    EXPECT_EQ(wsprintfA(abuf.data(), "%s\x93\xFA", head.c_str()), 1022);
    EXPECT_EQ(abuf[1022], 0);
    // Cell 1023 is not checked, because it still belongs to the 1,024 the call may use.
    EXPECT_EQ(abuf[1024], 0x5A);
}

namespace {
// Builds the va_list that wvsprintfW takes in place of variable arguments. The result is kept in n
// because va_end must run before the return. The arguments have to match fmt; nothing here checks
// them.
int CallWvsprintfW(WCHAR* out, const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = wvsprintfW(out, fmt, ap);
    va_end(ap);
    return n;
}
} // namespace

TEST_F(StringTest, WsprintfAAndVaList) {
    char abuf[1024];
    // In the 8-bit version "%S" means a wide string, the reverse of its meaning in wsprintfW. The
    // a-umlaut becomes the single byte 0xE4, which makes eight bytes in all.
    EXPECT_EQ(wsprintfA(abuf, "%s=%d %S %c", "x", -3, u"\x00E4", 'z'), 8);
    EXPECT_STREQ(abuf, "x=-3 \xE4 z");
    EXPECT_EQ(wsprintfA(abuf, "%S", u"\x65E5"), 1) << "unmapped in 1252";
    EXPECT_STREQ(abuf, "?");
    WCHAR buf[1024];
    EXPECT_EQ(CallWvsprintfW(buf, u"%s-%04x", u"id", 0x2A), 7);
    EXPECT_EQ(std::u16string(buf), u"id-002a");
}

TEST_F(StringTest, CaseConversion) {
    // An array and not a pointer to a literal, because the calls convert in place. Upper and then
    // lower case does not restore the text: the Z ends as z.
    WCHAR s[] = u"abc\x00E4\x0436Z1";
    EXPECT_EQ(CharUpperW(s), s);
    EXPECT_EQ(std::u16string(s), u"ABC\x00C4\x0416Z1");
    EXPECT_EQ(CharLowerW(s), s);
    EXPECT_EQ(std::u16string(s), u"abc\x00E4\x0436z1");
    // A "pointer" whose high bits are zero is one character in its low word.
    EXPECT_EQ((ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)u'q'), (ULONG_PTR)u'Q');
    EXPECT_EQ((ULONG_PTR)CharLowerW((LPWSTR)(ULONG_PTR)u'\x00C4'), (ULONG_PTR)u'\x00E4');
    // The Buff versions convert exactly the count, NULs included.
    WCHAR b[] = {u'a', u'b', 0, u'c', u'd', u'e'};
    // The count of 5 runs through the NUL at index 2 and stops before the 'e' at index 5, which
    // stays in lower case.
    EXPECT_EQ(CharUpperBuffW(b, 5), 5u);
    // The length is given on both sides; without it the strings would end at the embedded NUL and
    // the rest would go unchecked.
    EXPECT_EQ(std::u16string(b, 6), std::u16string(u"AB\0CDe", 6));
    EXPECT_EQ(CharLowerBuffW(b, 2), 2u);
    EXPECT_EQ(std::u16string(b, 6), std::u16string(u"ab\0CDe", 6));
}

TEST_F(StringTest, CharNextAndPrevStayInTheString) {
    const WCHAR s[] = u"ab";
    EXPECT_EQ(CharNextW(s), s + 1);
    EXPECT_EQ(CharNextW(s + 2), s + 2) << "stays on the NUL";
    EXPECT_EQ(CharPrevW(s, s + 2), s + 1);
    EXPECT_EQ(CharPrevW(s, s), s) << "stays on the start";
}

TEST_F(StringTest, AlphaNumeric) {
    struct Case {
        WCHAR c;
        BOOL expected;
    } cases[] = {
        {u'a', TRUE},      {u'Z', TRUE},      {u'5', TRUE},      {u' ', FALSE},     {u'-', FALSE},
        {u'_', FALSE},     {u'\x00E9', TRUE}, {u'\x00DF', TRUE}, {u'\x00D7', FALSE}, {u'\x0416', TRUE},
        {u'\x65E5', TRUE}, {u'\x3042', TRUE}, {u'\xFF71', TRUE}, {u'\xFF10', TRUE}, {u'\x3001', FALSE},
        {u'\xD55C', TRUE},
    };
    // The comparison is with TRUE itself, so another non-zero answer would fail. U+00D7, the
    // multiplication sign, stands among accented letters and must be refused, so a plain range
    // test is not enough.
    for (const Case& c : cases) EXPECT_EQ(IsCharAlphaNumericW(c.c), c.expected) << std::hex << (int)c.c;
}

// The MS runtime's long is 32 bits, so _wtol saturates where _wtoi does.
TEST_F(StringTest, WtoiSaturates) {
    struct Case {
        const char16_t* s;
        int value;
        bool range;
    } cases[] = {
        {u"42", 42, false},
        {u" \t\n-17abc", -17, false},
        {u"+5", 5, false},
        {u"2147483647", INT_MAX, false},
        {u"-2147483648", INT_MIN, false},
        {u"2147483648", INT_MAX, true},
        {u"-2147483649", INT_MIN, true},
        {u"99999999999999999999999", INT_MAX, true},
        {u"abc", 0, false},
        {u"", 0, false},
        {u"- 5", 0, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, since an ERANGE left by an earlier row would otherwise count
        // against the next one.
        errno = 0;
        EXPECT_EQ(_wtoi(c.s), c.value) << Utf8(c.s);
        EXPECT_EQ(errno == ERANGE, c.range) << Utf8(c.s);
        // The host's long may be wider than 32 bits, so "2147483648" would fit it; the answer must
        // still be INT_MAX.
        EXPECT_EQ(_wtol(c.s), (long)c.value) << Utf8(c.s);
    }
}

TEST_F(StringTest, ItowAndUltow) {
    struct Case {
        int value;
        int radix;
        const char16_t* expected;
    } cases[] = {
        {0, 10, u"0"},     {-123, 10, u"-123"}, {INT_MIN, 10, u"-2147483648"}, {255, 16, u"ff"},
        {-1, 16, u"ffffffff"}, // only radix 10 has a sign
        {5, 2, u"101"},    {35, 36, u"z"},
    };
    for (const Case& c : cases) {
        WCHAR buf[40];
        EXPECT_EQ(_itow(c.value, buf, c.radix), buf);
        EXPECT_EQ(std::u16string(buf), c.expected) << c.value << " radix " << c.radix;
    }
    WCHAR buf[40];
    EXPECT_EQ(std::u16string(_ultow(4294967295ul, buf, 10)), u"4294967295");
    EXPECT_EQ(std::u16string(_ultow(0xABCul, buf, 16)), u"abc");
    // A radix of 1 gives an empty string in the buffer and not a NULL return, from which no
    // u16string could be built.
    EXPECT_EQ(std::u16string(_itow(5, buf, 1)), u"") << "bad radix";
}

TEST_F(StringTest, ShlwapiSearch) {
    // The positions used below are: a 0, backslash 1, b 2, backslash 3, c 4, A 5, B 6.
    const WCHAR s[] = u"a\\b\\cAB";
    EXPECT_EQ(StrChrW(s, u'\\'), s + 1);
    EXPECT_EQ(StrChrW(s, u'z'), nullptr);
    EXPECT_EQ(StrChrW(s, 0), nullptr) << "the NUL is not searched";
    EXPECT_EQ(StrRChrW(s, NULL, u'\\'), s + 3);
    EXPECT_EQ(StrRChrW(s, s + 3, u'\\'), s + 1) << "lpEnd itself is not searched";
    EXPECT_EQ(StrStrW(s, u"cA"), s + 4);
    EXPECT_EQ(StrStrW(s, u"ca"), nullptr);
    EXPECT_EQ(StrStrIW(s, u"ca"), s + 4);
    EXPECT_EQ(StrStrIW(s, u"ABX"), nullptr);
    EXPECT_EQ(StrStrW(s, u""), nullptr) << "an empty pattern finds nothing";
}

TEST_F(StringTest, ShlwapiCompareAndNumbers) {
    EXPECT_EQ(StrCmpNW(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(StrCmpNW(u"abc", u"abd", 3), -1);
    EXPECT_EQ(StrCmpNW(u"ab", u"abc", 5), -1) << "stops at the NUL";
    EXPECT_EQ(StrCmpNW(u"a", u"A", 1), -1);
    // A count of zero compares nothing, so different strings are equal.
    EXPECT_EQ(StrCmpNW(u"x", u"y", 0), 0);
    EXPECT_EQ(StrCmpNIW(u"ABC", u"abd", 2), 0);
    EXPECT_EQ(StrCmpNIW(u"abc", u"ABD", 3), -1);
    struct Case {
        const char16_t* s;
        int value;
    } cases[] = {
        {u"123", 123}, {u"-45", -45}, {u"12ab", 12}, {u"ab", 0}, {u" 5", 0}, {u"+5", 0}, {u"", 0},
    };
    // StrToIntW is stricter than _wtoi: it skips neither white space nor a plus sign, so " 5" and
    // "+5" give 0 where _wtoi reads a number.
    for (const Case& c : cases) EXPECT_EQ(StrToIntW(c.s), c.value) << Utf8(c.s);
}
