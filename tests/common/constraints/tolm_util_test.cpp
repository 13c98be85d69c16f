// The job-control writer's utilities: text pieces bounded by their room,
// values kept inside their line, reads by DDM id, the generic formatter of
// every value type, and the character checks and cutting of names in a
// single-byte and a double-byte code page.
#include "constraints/tolm_testbed.h"

#include "ddm_ids.h"

#include <cstring>

using namespace tolmtest;

namespace {

class TolmUtilTest : public TolmTest {
protected:
    void TearDown() override {
        plat_SetAnsiCodePage(1252);
        TolmTest::TearDown();
    }
};

TEST_F(TolmUtilTest, PiecesAreWrittenWholeOrNotAtAll) {
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(tolmUtil_WriteStringToBufferMB("@EOJO", buffer, 6), 5);
    EXPECT_STREQ(buffer, "@EOJO");
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(tolmUtil_WriteStringToBufferMB("@EOJO", buffer, 5), TOLM_ERR_OVERFLOW) << "no room for the NUL";
    EXPECT_EQ(buffer[0], 'x') << "nothing written";
    EXPECT_EQ(tolmUtil_WriteStringToBufferMB(nullptr, buffer, 16), TOLM_ERR_COPY);
    EXPECT_EQ(tolmUtil_WriteStringToBuffer(nullptr, buffer, 16), TOLM_ERR_COPY);
    EXPECT_EQ(tolmUtil_WriteStringToBuffer(u"A\u00e9", nullptr, 16), TOLM_ERR_COPY);
    EXPECT_EQ(tolmUtil_WriteStringToBuffer(u"A\u00e9", buffer, 3), 2);
    EXPECT_STREQ(buffer, "A\xe9") << "in the ANSI code page";

    // A command whose value does not fit leaves the text as it was before it.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(tolmUtil_WriteCommandDirect(u"@PJL SET A=", u"12345", buffer, 14), TOLM_ERR_OVERFLOW);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(tolmUtil_WriteCommandDirect(u"@A=", u"1", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "@A=1");

    EXPECT_EQ(tolmUtil_WriteUniversalExit(buffer, sizeof buffer), TOLM_UEL_BYTES);
    EXPECT_STREQ(buffer, "\x1B%-12345X");
    WCHAR delimiter[2] = {u'x', u'x'};
    EXPECT_EQ(tolmUtil_GetCommandDelimiter(nullptr, nullptr, delimiter), 1);
    EXPECT_EQ(delimiter[0], u'\n');
    EXPECT_EQ(delimiter[1], 0);
}

TEST_F(TolmUtilTest, ValuesCannotLeaveTheirLineOrQuotes) {
    char text[] = "a\"b\r\nc\x7f\x01\td\xe9";
    tolmUtil_StripLineBreakers(text);
    EXPECT_STREQ(text, "abcd\xe9");
    tolmUtil_StripLineBreakers(nullptr);

    char buffer[32];
    EXPECT_EQ(tolmUtil_WriteValueToBuffer(u"Q3 \"final\"\n@PJL EOJ", buffer, sizeof buffer), 16);
    EXPECT_STREQ(buffer, "Q3 final@PJL EOJ");

    // A double-byte text keeps its characters: no trail byte is a control
    // character or a double quote.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    EXPECT_EQ(tolmUtil_WriteValueToBuffer(u"\u8868\u793a\"", buffer, sizeof buffer), 4); // two characters, 0x5C trails
    EXPECT_STREQ(buffer, "\x95\x5c\x8e\xa6");
}

TEST_F(TolmUtilTest, TheGenericFormatterWritesEachTypeOfValue) {
    Put(1320, 1);        // BOOL
    Put(1321, 0);        // BOOL
    Put(274, (WORD)-5);  // short
    Put(263, 65535);     // WORD
    Put(1825, (DWORD)-7); // long
    Put(1855, 4000000000u); // DWORD
    Put(308, 200);        // BYTE
    Put(306, (DWORD)-3);  // one LONG of a LOGFONT, written signed
    Text(1795, u"Memo");
    struct Case {
        WORD id;
        int error;        // when no text
        const char* text; // the command and the value
    } cases[] = {
        {1320, 0, "@A=ON"},
        {1321, 0, "@A=OFF"},
        {274, 0, "@A=-5"},
        {263, 0, "@A=65535"},
        {1825, 0, "@A=-7"},
        {1855, 0, "@A=4000000000"},
        {308, 0, "@A=200"},
        {306, 0, "@A=-3"},
        {1795, 0, "@A=Memo"},
        {304, TOLM_ERR_HINT_TYPE, nullptr}, // a whole LOGFONT
        {60000, TOLM_ERR_RANGE, nullptr},
        {337, TOLM_ERR_ACCESS, nullptr}, // in a range, but no item
    };
    for (const Case& c : cases) {
        char buffer[32];
        memset(buffer, 'x', sizeof buffer);
        int r = tolmUtil_WriteCommandRefID(u"@A=", c.id, &param_, buffer, sizeof buffer);
        int expected = c.text ? (int)strlen(c.text) : c.error;
        EXPECT_EQ(r, expected) << c.id;
        if (!c.text) continue;
        EXPECT_STREQ(buffer, c.text) << c.id;
        EXPECT_EQ(tolmUtil_WriteCommandRefID(u"@A=", c.id, &param_, buffer, strlen(c.text)), TOLM_ERR_OVERFLOW)
            << c.id << ": no room for the NUL";
    }
    char buffer[8];
    EXPECT_EQ(tolmUtil_WriteCommandRefID(u"@A=", 16, nullptr, buffer, sizeof buffer), TOLM_ERR_ACCESS);
}

TEST_F(TolmUtilTest, ValuesAreReadByTheCallersType) {
    Put(DDM_DUPLEX, 3);
    Put(308, 200);
    Put(1855, 4000000000u);
    Text(1795, u"Memo");
    BYTE out[sizeof(void*) + 1];

    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(tolmUtil_GetValue(DDM_DUPLEX, &param_, DDMTYPE_SHORT, out), 1);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0xEE) << "two bytes";

    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(tolmUtil_GetValue(308, &param_, DDMTYPE_BYTE, out), 1);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 0xEE) << "one byte";

    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(tolmUtil_GetValue(1855, &param_, DDMTYPE_DWORD, out), 1);
    DWORD dword;
    memcpy(&dword, out, 4);
    EXPECT_EQ(dword, 4000000000u);
    EXPECT_EQ(out[4], 0xEE) << "four bytes";

    LPCWSTR text = nullptr;
    EXPECT_EQ(tolmUtil_GetValue(1795, &param_, DDMTYPE_STRING, &text), 1);
    EXPECT_EQ(dddfix::Text(text), "Memo");

    // A text is never handed out as a number, nor a number as a text.
    EXPECT_EQ(tolmUtil_GetValue(1795, &param_, DDMTYPE_DWORD, out), TOLM_ERR_ACCESS);
    EXPECT_EQ(tolmUtil_GetValue(DDM_DUPLEX, &param_, DDMTYPE_STRING, &text), TOLM_ERR_ACCESS);
    EXPECT_EQ(tolmUtil_GetValue(304, &param_, DDMTYPE_STRING, &text), TOLM_ERR_ACCESS) << "a LOGFONT";
    EXPECT_EQ(tolmUtil_GetValue(DDM_DUPLEX, &param_, DDMTYPE_INVALID, out), TOLM_ERR_ACCESS);
    EXPECT_EQ(tolmUtil_GetValue(60000, &param_, DDMTYPE_WORD, out), TOLM_ERR_RANGE);
    EXPECT_EQ(tolmUtil_GetValue(337, &param_, DDMTYPE_WORD, out), TOLM_ERR_ACCESS);

    EXPECT_EQ(tolmUtil_CheckNULLStr(1795, &param_), 102);
    Text(1795, u"");
    EXPECT_EQ(tolmUtil_CheckNULLStr(1795, &param_), 101);
    EXPECT_EQ(tolmUtil_CheckNULLStr(DDM_DUPLEX, &param_), 103);
    EXPECT_EQ(tolmUtil_CheckNULLStr(60000, &param_), TOLM_ERR_RANGE);
}

// The document name's ranges: single bytes 0x20-0x7E and 0xA1-0xDF;
// double-byte characters 0x8140-0xFCFC, or none.
const BYTE kSingle[] = {0x20, 0x7E, 0xA1, 0xDF, 0};
const BYTE kDouble[] = {0x81, 0x40, 0xFC, 0xFC, 0};
const BYTE kNoDouble[] = {0xFC, 0xFC, 0x81, 0x40, 0};

TEST_F(TolmUtilTest, CharacterChecksInEitherKindOfCodePage) {
    const BYTE quote[] = {'"', 0};
    const BYTE wideBlank[] = {0x81, 0x40, 0};
    struct Case {
        UINT codePage;
        const char16_t* text;
        const BYTE* doubles;
        const BYTE* sbExclusions;
        const BYTE* dbExclusions;
        int result;
        DWORD flags;
    } cases[] = {
        {1252, u"Report 7", kDouble, nullptr, nullptr, 1, 0},
        {1252, u"", kDouble, nullptr, nullptr, 0, TOLM_ISSTR_BLANK},
        {1252, u"   ", kDouble, nullptr, nullptr, 0, TOLM_ISSTR_BLANK},
        {1252, u"a\tb", kDouble, nullptr, nullptr, 0, 0},      // a tab is outside the ranges
        {1252, u"caf\u00e9", kDouble, nullptr, nullptr, 0, 0}, // 0xE9 too
        {1252, u"say \"hi\"", kDouble, quote, nullptr, 0, 0},
        {932, u"\u8868\u793a", kDouble, nullptr, nullptr, 1, 0},
        {932, u"\u8868\u793a", kNoDouble, nullptr, nullptr, 0, 0},
        {932, u"A\uff71", kNoDouble, nullptr, nullptr, 1, 0},      // a half-width kana is one byte
        {932, u"\u3000 \u3000", kDouble, nullptr, nullptr, 0, TOLM_ISSTR_BLANK}, // wide blanks count as blanks
        {932, u"A\u3000", kDouble, nullptr, wideBlank, 0, 0},
        {932, u"A\u3000", kDouble, nullptr, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat_SetAnsiCodePage(c.codePage));
        DWORD flags = mrltest::kPoison;
        EXPECT_EQ(tolmUtil_IsStr(c.text, kSingle, c.doubles, c.sbExclusions, c.dbExclusions, &flags), c.result)
            << mrltest::Utf8(c.text) << " in " << c.codePage;
        EXPECT_EQ(flags, c.flags) << mrltest::Utf8(c.text);
    }
    ASSERT_TRUE(plat_SetAnsiCodePage(1252));
    EXPECT_EQ(tolmUtil_IsStr(u"\u00e9", nullptr, nullptr, nullptr, nullptr, nullptr), 1) << "no ranges: any character";
}

TEST_F(TolmUtilTest, NamesAreCutWithoutSplittingACharacter) {
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    struct Case {
        const char16_t* text;
        size_t chars;
        int maxBytes;
        const char16_t* expected;
    } cases[] = {
        {u"AB\u8868\u793aC", 64, 4, u"AB\u8868"},
        {u"AB\u8868\u793aC", 64, 3, u"AB"},   // the double-byte character would need the fourth byte
        {u"AB\u8868\u793aC", 64, 7, u"AB\u8868\u793aC"},
        {u"AB\u8868\u793aC", 3, 24, u"AB"}, // the destination's size
        {u"ABCDEFGHIJKLMNOPQRSTUVW\u8868\u793a", 64, 24, u"ABCDEFGHIJKLMNOPQRSTUVW"},
        {u"ABCD", 64, 0, u""},
    };
    for (const Case& c : cases) {
        WCHAR out[64];
        EXPECT_EQ(tolmUtil_CutStr(c.text, out, c.chars, c.maxBytes), 1);
        EXPECT_EQ(mrltest::Utf8(out), mrltest::Utf8(c.expected)) << mrltest::Utf8(c.text) << " to " << c.maxBytes;
    }
    WCHAR out[4];
    EXPECT_EQ(tolmUtil_CutStr(nullptr, out, 4, 4), 0);
    EXPECT_EQ(tolmUtil_CutStr(u"A", nullptr, 4, 4), 0);
}

} // namespace
