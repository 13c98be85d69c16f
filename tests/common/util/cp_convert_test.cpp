// Code-page conversions: character counts in double-byte code pages, the size
// query, bounded copies and the allocating forms.
#include "cp_convert.h"
#include "mrltest.h"

#include <cstring>

using namespace mrltest;

namespace {

// Converts text between code page 932 or the ANSI page and UTF-16, checking returned counts as
// well as contents. The bounded copies are tried as size queries, with enough room and with too
// little, and the allocating forms are run in both directions. Expectations for unknown code pages
// depend on the active ANSI page, which one test changes to 932 and the last needs to be 1252.
class CpConvertTest : public RootTest {};

// "あい" in code page 932 (two double-byte characters) and one single byte.
const char kJapanese[] = "\x82\xa0\x82\xa2" "a";
const char16_t kJapaneseWide[] = u"\u3042\u3044a";

TEST_F(CpConvertTest, UnknownCodePagesBecomeTheAnsiOne) {
    EXPECT_EQ(GetValidCodePage(0), 1252u);
    EXPECT_EQ(GetValidCodePage(932), 932u);
    EXPECT_EQ(GetValidCodePage(12345), 1252u);
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    EXPECT_EQ(GetValidCodePage(12345), 932u);
}

// The two directions count differently. Towards wide characters the size query leaves out the
// terminator (3), while towards bytes it includes it (2 + 2 + 1 + 1 = 6).
TEST_F(CpConvertTest, DoubleByteCharactersCountOnce) {
    EXPECT_EQ(CopyStr2WideChar(932, nullptr, kJapanese, 0), 3);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, kJapaneseWide, nullptr, 0), 6) << "5 bytes and the NUL";

    WCHAR w[8];
    EXPECT_EQ(CopyStr2WideChar(932, w, kJapanese, 4), 3);
    EXPECT_EQ(std::u16string(w), kJapaneseWide);

    char b[8];
    // With a buffer the return value drops the NUL, so the same text gives 5 here and 6 in the
    // query above.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, kJapaneseWide, b, 6), 5);
    EXPECT_STREQ(b, kJapanese);

    // A lead byte just before the terminator counts alone.
    EXPECT_EQ(CopyStr2WideChar(932, nullptr, "a\x82", 0), 2);
}

TEST_F(CpConvertTest, EmptyTexts) {
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int chars = -1;
    LPWSTR w = allocAndCopyMB2WC(932, "", &chars);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(chars, 0);
    EXPECT_EQ(w[0], 0);
    // Just the terminator: one two-byte WCHAR.
    EXPECT_EQ(GlobalSize(w), 2u);
    GlobalFree(w);
    LPSTR b = allocAndCopyWC2MB(932, u"");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[0], 0);
    GlobalFree(b);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(0, u"", nullptr, 0), 1);
}

TEST_F(CpConvertTest, CopiesStayInsideTheirBuffers) {
    // Capacity 3 takes two characters and never splits a double byte.
    WCHAR w[6];
    // The fill pattern makes a write beyond the stated capacity visible in the element that
    // follows it.
    memset(w, 0xAB, sizeof w);
    EXPECT_EQ(CopyStr2WideChar(932, w, kJapanese, 3), 3) << "the text's count, even when cut short";
    EXPECT_EQ(std::u16string(w), u"\u3042\u3044");
    EXPECT_EQ(w[3], (WCHAR)0xABAB) << "written past the capacity";

    char b[8];
    memset(b, 0x55, sizeof b);
    // Capacity 4 leaves 3 bytes beside the NUL. The second character would need bytes 3 and 4, so
    // the copy stops after 2.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, kJapaneseWide, b, 4), 2) << "one double byte fits in 3 bytes";
    EXPECT_STREQ(b, "\x82\xa0");
    EXPECT_EQ(b[4], 0x55);
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, kJapaneseWide, b, -1), 0);
    // A null buffer is a size query with capacity 0 alone; with 4 it gives 0.
    EXPECT_EQ(copyWideCharStr2MultiByteStr(932, kJapaneseWide, nullptr, 4), 0);
}

TEST_F(CpConvertTest, AllocatingCopiesRoundTrip) {
    int chars = 0;
    LPWSTR w = allocAndCopyMB2WC(932, kJapanese, &chars);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(chars, 3);
    EXPECT_EQ(std::u16string(w), kJapaneseWide);
    LPSTR b = allocAndCopyWC2MB(932, w);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, kJapanese);
    // The caller owns both blocks and releases them with GlobalFree.
    GlobalFree(w);
    GlobalFree(b);

    // An unknown code page converts as the active ANSI page.
    b = allocAndCopyWC2MB(54321, u"caf\u00e9");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "caf\xe9");
    GlobalFree(b);
    w = allocAndCopyMB2WC(54321, "caf\xe9", &chars);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(chars, 4);
    EXPECT_EQ(std::u16string(w), u"caf\u00e9") << "both directions";
    GlobalFree(w);
    EXPECT_EQ(allocAndCopyWC2MB(0, nullptr), nullptr);
    EXPECT_EQ(allocAndCopyMB2WC(0, nullptr, &chars), nullptr);
}

} // namespace
