// Code pages: conversions both ways for every code page, Windows' size and
// error rules, default characters, and the code-page information.
#include "mrltest.h"

#include <cstring>

using namespace mrltest;

namespace {

// Tests here rely on starting with 1252 as the ANSI code page. AliasesFollowTheMachine switches it
// to 932 and does not switch it back, yet LeadBytes expects 1252 to be active, so the state must
// be fresh for each test.
class CodePageTest : public RootTest {};

// The wide text of 8-bit text; EXPECTs success.
std::u16string Wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    // The result must fit in 256 units, or the call fails and the EXPECT fires. The last error is
    // poisoned first, so the name printed on failure comes from this call and not from an earlier
    // one.
    WCHAR buf[256];
    SetLastError(kPoison);
    // The explicit length, instead of -1, keeps a terminator out of the result and lets embedded
    // NULs through, as the "\x82\0" case needs. An empty string would fail here, because a source
    // count of 0 is an error.
    int n = MultiByteToWideChar(cp, flags, bytes.data(), (int)bytes.size(), buf, 256);
    EXPECT_GT(n, 0) << "cp " << cp << ": " << plat_ErrorName(GetLastError());
    return std::u16string(buf, n > 0 ? (size_t)n : 0);
}

struct Narrowed {
    std::string bytes;
    // Means nothing for CP_UTF8: the call is given no pointer to fill, so the poison value stays
    // in it.
    BOOL usedDefault;
};

Narrowed Narrow(UINT cp, const std::u16string& text, LPCSTR defChar = NULL) {
    char buf[256];
    // Poisoned so that a caller comparing it with FALSE or TRUE sees what the call stored, not a
    // lucky initial value.
    BOOL used = (BOOL)kPoison;
    SetLastError(kPoison);
    // CP_UTF8 must get NULL for the used-default pointer, since the call refuses one with
    // ERROR_INVALID_PARAMETER; WideCharToMultiByteErrors checks that.
    int n = WideCharToMultiByte(cp, 0, text.data(), (int)text.size(), buf, sizeof buf, defChar,
                                cp == CP_UTF8 ? NULL : &used);
    EXPECT_GT(n, 0) << "cp " << cp << ": " << plat_ErrorName(GetLastError());
    return {std::string(buf, n > 0 ? (size_t)n : 0), used};
}

// A size query (output size 0) is no failure and must leave the last error
// alone; the checker takes it as the "needed" answer.
SizeOutcome SizeAnswer(int ret, DWORD units) {
    // Read before anything else can change it. The conversion has already run by now, as it is
    // evaluated as the argument for ret.
    DWORD err = GetLastError();
    // A size query that returns 3 and leaves kPoison in place becomes {false, 3,
    // ERROR_INSUFFICIENT_BUFFER}. If the query touched the last error, that value is passed on
    // instead. This needs the last error to be poisoned before the conversion, which the lambdas
    // do not do themselves, so they depend on CheckSizeQuery for it.
    if (units == 0) return {false, (DWORD)ret, ret > 0 && err == kPoison ? ERROR_INSUFFICIENT_BUFFER : err};
    return {ret > 0, (DWORD)ret, err};
}

} // namespace

// Two double-byte characters and one single-byte character: 5 bytes, and 3
// characters whichever way they are counted.
TEST_F(CodePageTest, DoubleByteCharacterCountsOnce) {
    // The literal is split before "a" because a is a hex digit and would otherwise be read as part
    // of the \x7B escape. The wide literal below is split for the same reason.
    const std::string sjis = "\x93\xFA\x96\x7B" "a"; // 日本a
    const std::u16string text = u"\x65E5\x672C" u"a";

    // Sizes are counted in WCHARs here: 3 units of 2 bytes each give the 6 bytes asserted below.
    // That check is an ASSERT because the next line reads three characters straight out of the
    // vector.
    std::vector<BYTE> wide = CheckSizeQuery(
        [&](void* buf, DWORD units) {
            return SizeAnswer(MultiByteToWideChar(932, 0, sjis.data(), 5, (LPWSTR)buf, (int)units), units);
        },
        3, sizeof(WCHAR), ERROR_INSUFFICIENT_BUFFER, false);
    ASSERT_EQ(wide.size(), 6u);
    EXPECT_EQ(std::u16string((const char16_t*)wide.data(), 3), text);

    // The way back counts bytes: 2 + 2 + 1 = 5, with a unit size of 1.
    std::vector<BYTE> bytes = CheckSizeQuery(
        [&](void* buf, DWORD units) {
            return SizeAnswer(
                WideCharToMultiByte(932, 0, text.data(), 3, (LPSTR)buf, (int)units, NULL, NULL), units);
        },
        5, 1, ERROR_INSUFFICIENT_BUFFER, false);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sjis);

    // -1: the NUL is converted and counted too.
    EXPECT_EQ(MultiByteToWideChar(932, 0, sjis.c_str(), -1, NULL, 0), 4);
    // The 5 bytes of the text plus one for the NUL.
    EXPECT_EQ(WideCharToMultiByte(932, 0, text.c_str(), -1, NULL, 0, NULL, NULL), 6);
}

// A short buffer fails whole: a double-byte character is never split and
// no partial count is reported.
TEST_F(CodePageTest, ShortBufferNeverSplitsADoubleByteCharacter) {
    // Needs 1 + 2 = 3 bytes, while the call is offered 2: room for the a and for only half of
    // U+65E5.
    const std::u16string text = u"a\x65E5";
    char buf[8];
    // The fill pattern makes a stray write visible. A split character would leave its lead byte
    // 0x93 in buf[1].
    memset(buf, 0x55, sizeof buf);
    SetLastError(kPoison);
    EXPECT_EQ(WideCharToMultiByte(932, 0, text.data(), 2, buf, 2, NULL, NULL), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << "expected ERROR_INSUFFICIENT_BUFFER, got "
                                                         << plat_ErrorName(GetLastError());
    EXPECT_EQ((BYTE)buf[1], 0x55) << "half a character written";
}

TEST_F(CodePageTest, RoundTripsEveryCodePage) {
    // Each row must map one to one, since it is checked in both directions. The 932 row mixes
    // widths: three double-byte characters and four single-byte half-width kana, so 10 bytes give
    // 7 characters. The 950 row has 0x63, an ASCII letter, as a trail byte. The UTF-8 row has
    // sequences of 1, 2, 3 and 4 bytes, and the last becomes a surrogate pair, so 10 bytes give 5
    // units.
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {1252, "Gr\xFC\xDF" "e \x80\x82\x83\x8A\x9F\xA0\xFF",
         u"Gr\x00FC\x00DF" u"e \x20AC\x201A\x0192\x0160\x0178\x00A0\x00FF"},
        {437, "\x80\x81\x82\xB0\xB1\xB2\xCD", u"\x00C7\x00FC\x00E9\x2591\x2592\x2593\x2550"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA\xB6\xC0\xB6\xC5", u"\x65E5\x672C\x8A9E\xFF76\xFF80\xFF76\xFF85"},
        {936, "\xD6\xD0\xCE\xC4\xBC\xF2\xCC\xE5", u"\x4E2D\x6587\x7B80\x4F53"},
        {949, "\xC7\xD1\xB1\xB9\xBE\xEE", u"\xD55C\xAD6D\xC5B4"},
        {950, "\xA4\xA4\xA4\xE5\xC1\x63\xC5\xE9", u"\x4E2D\x6587\x7E41\x9AD4"},
        {CP_UTF8, "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", u"A\x00E9\x65E5\xD83D\xDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(Wide(c.cp, c.bytes), c.text);
        Narrowed n = Narrow(c.cp, c.text);
        EXPECT_EQ(n.bytes, c.bytes);
        if (c.cp != CP_UTF8) {
            EXPECT_EQ(n.usedDefault, FALSE) << "set to FALSE when no default was needed";
        }
    }
}

// Windows leaves 81, 8D, 8F, 90 and 9D undefined in 1252 yet maps them to
// the C1 control of the same value and back, so any byte survives a round trip.
TEST_F(CodePageTest, Windows1252UndefinedBytesRoundTrip) {
    const std::string bytes = "\x81\x8D\x8F\x90\x9D";
    // The strict flag shows that these bytes count as mapped, not as invalid input that happens to
    // be let through.
    EXPECT_EQ(Wide(1252, bytes, MB_ERR_INVALID_CHARS), u"\x0081\x008D\x008F\x0090\x009D");
    EXPECT_EQ(Narrow(1252, u"\x0081\x008D\x008F\x0090\x009D").bytes, bytes);
    // Byte 0x80 already stands for U+20AC in 1252, so U+0080 has no byte of its own and falls back
    // to the default character.
    Narrowed other = Narrow(1252, u"\x0080"); // a C1 control 1252 does not keep
    EXPECT_EQ(other.bytes, "?");
    EXPECT_EQ(other.usedDefault, TRUE);
}

TEST_F(CodePageTest, AliasesFollowTheMachine) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    // Byte 0x80 tells the two aliases apart: it is the euro sign in 1252 and U+00C7 in 437.
    EXPECT_EQ(Wide(CP_ACP, "\x80"), u"\x20AC");
    EXPECT_EQ(Wide(CP_OEMCP, "\x80"), u"\x00C7");
    // An ASSERT, because all the checks below depend on the switch. CP_ACP, CP_THREAD_ACP and
    // IsDBCSLeadByte must all follow the new page.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(Wide(CP_ACP, "\x93\xFA"), u"\x65E5");
    EXPECT_EQ(Wide(CP_THREAD_ACP, "\x93\xFA"), u"\x65E5");
    EXPECT_TRUE(IsDBCSLeadByte(0x93));
}

// Without MB_ERR_INVALID_CHARS a bad sequence becomes the default character
// (U+30FB for 932, '?' for the other double-byte pages, U+FFFD for UTF-8);
// with it the call fails.
TEST_F(CodePageTest, InvalidSequencesBecomeTheDefaultCharacter) {
    // How much input one default character replaces differs by case. In 932, "\x81 " loses only
    // the lead byte and keeps the space, while the unmapped pair 85 40 is replaced as a whole. In
    // UTF-8, E2 82 is a valid beginning and gives one U+FFFD, but ED cannot be followed by A0, so
    // ED A0 80 gives three. The row with an embedded NUL passes explicit lengths, as a plain
    // literal would end at the NUL.
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {932, "a\x81", u"a\x30FB"},            // lead byte at the end
        {932, "\x81 ", u"\x30FB "},            // a lead byte takes no space as its trail
        {932, std::string("\x82\0", 2), std::u16string(u"\x30FB\0", 2)}, // nor the terminator
        {932, "\x85\x40", u"\x30FB"},          // a pair with nothing mapped to it
        {936, "\x81", u"?"},
        {950, "\xA4 ", u"? "},
        {CP_UTF8, "\xC3(", u"\xFFFD("},
        {CP_UTF8, "\xE2\x82", u"\xFFFD"},      // a cut sequence is one character
        {CP_UTF8, "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"}, // encoded surrogate
        {CP_UTF8, "\xC0\xAF", u"\xFFFD\xFFFD"},           // overlong form
    };
    for (const Case& c : cases) {
        // The index is printed because several rows share a code page.
        SCOPED_TRACE(testing::Message() << c.cp << " case " << (&c - cases));
        EXPECT_EQ(Wide(c.cp, c.bytes), c.text);
        WCHAR buf[16];
        SetLastError(kPoison);
        // The longest result above is 3 units, so 16 leaves no chance of failing for lack of
        // space.
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), (int)c.bytes.size(), buf, 16), 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION)
            << "expected ERROR_NO_UNICODE_TRANSLATION, got " << plat_ErrorName(GetLastError());
    }
    // -1 with a lead byte before the NUL: the NUL is still there and counted.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82", -1, NULL, 0), 2);
}

TEST_F(CodePageTest, UnmappableCharactersBecomeTheDefaultChar) {
    struct Case {
        UINT cp;
        std::u16string text;
        LPCSTR defChar;
        std::string bytes;
    } cases[] = {
        {1252, u"a\x0100" u"b", NULL, "a?b"},
        {1252, u"a\x0100" u"b", "*", "a*b"},
        {437, u"\x20AC", NULL, "?"},
        {932, u"\x00A5", NULL, "?"},                 // no best fit to the backslash byte
        {932, u"\xD83D\xDE00", NULL, "??"},          // each half of a surrogate pair
        {932, u"\x0100", "\x81\x45", "\x81\x45"},    // a double-byte default character
        {949, u"\x00C0", NULL, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cp << " case " << (&c - cases));
        Narrowed n = Narrow(c.cp, c.text, c.defChar);
        EXPECT_EQ(n.bytes, c.bytes);
        EXPECT_EQ(n.usedDefault, TRUE);
    }
    // UTF-8 has no default character: a lone surrogate becomes U+FFFD, or fails.
    EXPECT_EQ(Narrow(CP_UTF8, u"\xD800" u"a").bytes, "\xEF\xBF\xBD" "a");
    char buf[8];
    SetLastError(kPoison);
    // The buffer has room for the three bytes of U+FFFD, so only the flag can make this fail.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, buf, 8, NULL, NULL), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION)
        << "expected ERROR_NO_UNICODE_TRANSLATION, got " << plat_ErrorName(GetLastError());
}

TEST_F(CodePageTest, MultiByteToWideCharErrors) {
    // Each row has one thing wrong and is otherwise valid, so the error can be tied to it. Keep
    // that when adding rows, as a second mistake would make the result depend on the order of the
    // checks.
    struct Case {
        const char* what;
        UINT cp;
        DWORD flags;
        const char* src;
        int srcLen;
        // The buffer is local to the loop, so the table can only say whether to pass it.
        bool withBuffer;
        int dstLen;
        DWORD error;
    } cases[] = {
        {"NULL source", 1252, 0, NULL, 3, true, 8, ERROR_INVALID_PARAMETER},
        {"empty source", 1252, 0, "abc", 0, true, 8, ERROR_INVALID_PARAMETER},
        {"source count -2", 1252, 0, "abc", -2, true, 8, ERROR_INVALID_PARAMETER},
        {"negative output size", 1252, 0, "abc", 3, true, -1, ERROR_INVALID_PARAMETER},
        {"NULL output with a size", 1252, 0, "abc", 3, false, 8, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, 0, "abc", 3, true, 8, ERROR_INVALID_PARAMETER},
        {"UTF-7", CP_UTF7, 0, "abc", 3, true, 8, ERROR_INVALID_PARAMETER},
        {"unknown flag", 1252, 0x100, "abc", 3, true, 8, ERROR_INVALID_FLAGS},
        {"precomposed and composite", 1252, MB_PRECOMPOSED | MB_COMPOSITE, "abc", 3, true, 8, ERROR_INVALID_FLAGS},
        {"UTF-8 takes only MB_ERR_INVALID_CHARS", CP_UTF8, MB_PRECOMPOSED, "abc", 3, true, 8, ERROR_INVALID_FLAGS},
        {"short buffer", 932, 0, "\x93\xFA\x96\x7B" "a", 5, true, 2, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        WCHAR buf[8] = {};
        SetLastError(kPoison);
        // A dstLen above 8 would claim more space than buf has. In the short-buffer row 3 units
        // are needed and 2 are offered.
        EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.src, c.srcLen, c.withBuffer ? buf : NULL, c.dstLen), 0)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    }
    // The flags Windows accepts for the other code pages are accepted here.
    EXPECT_EQ(Wide(1252, "abc", MB_PRECOMPOSED), u"abc");
    EXPECT_EQ(Wide(CP_UTF8, "abc", MB_ERR_INVALID_CHARS), u"abc");
}

TEST_F(CodePageTest, WideCharToMultiByteErrors) {
    // Declared ahead of the table because one row takes its address. Its value is never read here.
    BOOL used;
    struct Case {
        const char* what;
        UINT cp;
        DWORD flags;
        LPCWSTR src;
        int srcLen;
        int dstLen;
        LPCSTR defChar;
        LPBOOL usedDefault;
        DWORD error;
    } cases[] = {
        {"NULL source", 1252, 0, NULL, 3, 8, NULL, NULL, ERROR_INVALID_PARAMETER},
        {"empty source", 1252, 0, u"abc", 0, 8, NULL, NULL, ERROR_INVALID_PARAMETER},
        {"negative output size", 1252, 0, u"abc", 3, -1, NULL, NULL, ERROR_INVALID_PARAMETER},
        {"unknown code page", 12345, 0, u"abc", 3, 8, NULL, NULL, ERROR_INVALID_PARAMETER},
        {"UTF-8 with a default char", CP_UTF8, 0, u"abc", 3, 8, "?", NULL, ERROR_INVALID_PARAMETER},
        {"UTF-8 with used-default", CP_UTF8, 0, u"abc", 3, 8, NULL, &used, ERROR_INVALID_PARAMETER},
        {"UTF-8 with best-fit flag", CP_UTF8, WC_NO_BEST_FIT_CHARS, u"abc", 3, 8, NULL, NULL, ERROR_INVALID_FLAGS},
        {"WC_ERR_INVALID_CHARS outside UTF-8", 1252, WC_ERR_INVALID_CHARS, u"abc", 3, 8, NULL, NULL,
         ERROR_INVALID_FLAGS},
        {"unknown flag", 932, 0x1, u"abc", 3, 8, NULL, NULL, ERROR_INVALID_FLAGS},
        {"short buffer", 932, 0, u"\x65E5\x672C", 2, 3, NULL, NULL, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        char buf[8] = {};
        SetLastError(kPoison);
        // In the short-buffer row two double-byte characters need 4 bytes and get 3, enough for
        // one and a half.
        EXPECT_EQ(WideCharToMultiByte(c.cp, c.flags, c.src, c.srcLen, buf, c.dstLen, c.defChar, c.usedDefault), 0)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    }
    SetLastError(kPoison);
    // Tested apart from the table, whose loop passes a real buffer for each row.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abc", 3, NULL, 8, NULL, NULL), 0) << "NULL output with a size";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CodePageTest, CodePageInformation) {
    struct Case {
        UINT cp;
        UINT maxCharSize;
        // Pairs of first and last lead byte, both inclusive, ended by zeros: 932 has 81 to 9F and
        // E0 to FC. Values a row leaves out are zero, and all six bytes are compared.
        BYTE lead[6];
    } cases[] = {
        {1252, 1, {0}},
        {437, 1, {0}},
        {932, 2, {0x81, 0x9F, 0xE0, 0xFC, 0, 0}},
        {936, 2, {0x81, 0xFE, 0, 0}},
        {949, 2, {0x81, 0xFE, 0, 0}},
        {950, 2, {0x81, 0xFE, 0, 0}},
        {CP_UTF8, 4, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        CPINFO info;
        // Filled with a nonzero pattern so that the zeros expected in DefaultChar[1] and LeadByte
        // must have been written by the call.
        memset(&info, 0xEF, sizeof info);
        SetLastError(kPoison);
        ASSERT_TRUE(GetCPInfo(c.cp, &info)) << plat_ErrorName(GetLastError());
        EXPECT_EQ(info.MaxCharSize, c.maxCharSize);
        EXPECT_EQ(info.DefaultChar[0], '?');
        EXPECT_EQ(info.DefaultChar[1], 0);
        EXPECT_EQ(memcmp(info.LeadByte, c.lead, sizeof c.lead), 0);
        EXPECT_TRUE(IsValidCodePage(c.cp));
    }
    CPINFO info;
    SetLastError(kPoison);
    EXPECT_FALSE(GetCPInfo(12345, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(kPoison);
    EXPECT_FALSE(GetCPInfo(1252, NULL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_FALSE(IsValidCodePage(CP_ACP)) << "an alias is not a code page";
}

TEST_F(CodePageTest, LeadBytes) {
    // The 932 rows probe the edges of its two ranges: 9F is in and A0 is out, E0 and FC are in and
    // FD is out. C3 starts a two-byte sequence in UTF-8 but is still no lead byte, which matches
    // the empty ranges in CodePageInformation.
    struct Case {
        UINT cp;
        BYTE b;
        BOOL lead;
    } cases[] = {
        {932, 0x81, TRUE}, {932, 0x9F, TRUE}, {932, 0xA0, FALSE}, {932, 0xB6, FALSE}, // half-width kana
        {932, 0xE0, TRUE}, {932, 0xFC, TRUE}, {932, 0xFD, FALSE}, {936, 0x81, TRUE},
        {949, 0xFE, TRUE}, {950, 0x80, FALSE}, {1252, 0x81, FALSE}, {CP_UTF8, 0xC3, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " byte " << (int)c.b;
    EXPECT_FALSE(IsDBCSLeadByte(0x81)) << "1252 is the active code page";
    // FALSE is also the normal answer for a byte that is no lead byte, so only the last error
    // shows that the code page was refused.
    SetLastError(kPoison);
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x81));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CodePageTest, InjectedFailure) {
    // The arguments below are valid, so the first failure can only come from the injection. The
    // same call then succeeds, which shows that the injection is used up after one call.
    plat_InjectFailure("MultiByteToWideChar", ERROR_NOT_ENOUGH_MEMORY, 1);
    WCHAR buf[4];
    SetLastError(kPoison);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, buf, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, buf, 4), 1);
}
