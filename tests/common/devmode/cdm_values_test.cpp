// Typed values of the settings model: widening and narrowing by type, the
// item-sized store, the order of two values (strings within their field),
// decimal text and the sizes handed to the settings access.
#include "cdm_values.h"

#include "mrltest.h"

#include <cstring>
#include <memory>

namespace {

// A value buffer as the settings access fills one.
struct V {
    // Holds a number in its low bytes or, for a string, the text's pointer. get() gives the slot's
    // address, so a string reaches the functions as a pointer to a pointer.
    DWORD_PTR bytes = 0;
    explicit V(DWORD_PTR v) : bytes(v) {}
    const void* get() const { return &bytes; }
};

// Each row is read three ways from the same slot. SHORT 0xFFFE widens to 0xFFFFFFFE, which is -2
// as a LONG, while WORD 0xFFFE stays 65534. Narrowing to a WORD keeps the low 16 bits, so LONG
// 0x80000000 gives 0.
TEST(CdmValuesTest, ValuesWidenAndNarrowByTheirType) {
    struct Case {
        WORD type;
        DWORD_PTR value;
        DWORD asDword;
        WORD asWord;
    } cases[] = {
        {DDMTYPE_BOOL, 1, 1, 1},
        {DDMTYPE_SHORT, 0xFFFE, 0xFFFFFFFE, 0xFFFE},  // sign-extended
        {DDMTYPE_WORD, 0xFFFE, 0xFFFE, 0xFFFE},       // zero-extended
        {DDMTYPE_LONG, 0x80000000, 0x80000000, 0},
        {DDMTYPE_DWORD, 0x12345678, 0x12345678, 0x5678},
        {DDMTYPE_BYTE, 0x1FF, 0xFF, 0xFF},            // one byte only
        {DDMTYPE_FONTFIELD, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF},
        {DDMTYPE_STRING, 0x1234, 0, 0},               // no number
        {DDMTYPE_LOGFONT, 0x1234, 0, 0},
        {DDMTYPE_INVALID, 0x1234, 0, 0},
    };
    for (const Case& c : cases) {
        V v(c.value);
        EXPECT_EQ(cdmDmConvertDWORD(c.type, v.get()), c.asDword) << "type " << c.type;
        // The signed read must return the same 32 bits as the unsigned one, so one expected column
        // serves both.
        EXPECT_EQ(cdmDmConvertINT(c.type, v.get()), (LONG)c.asDword) << "type " << c.type;
        EXPECT_EQ(cdmDmConvertWORD(c.type, v.get()), c.asWord) << "type " << c.type;
    }
    // A null value pointer reads as 0 instead of being followed.
    EXPECT_EQ(cdmDmConvertDWORD(DDMTYPE_DWORD, nullptr), 0u);
    EXPECT_EQ(cdmDmConvertWORD(DDMTYPE_WORD, nullptr), 0);
}

TEST(CdmValuesTest, SetDataFillsOnlyTheSlotOfTheType) {
    struct Case {
        WORD type;
        // 0 goes with a refused type: the memcmp below then compares nothing, and the loop after
        // it requires all 16 bytes to be untouched.
        size_t bytes; // written
        int ok;
    } cases[] = {{DDMTYPE_BOOL, 4, 1}, {DDMTYPE_SHORT, 2, 1}, {DDMTYPE_WORD, 2, 1}, {DDMTYPE_LONG, 4, 1},
                 {DDMTYPE_DWORD, 4, 1}, {DDMTYPE_BYTE, 1, 1}, {DDMTYPE_FONTFIELD, 4, 1},
                 {DDMTYPE_STRING, sizeof(void*), 1}, {DDMTYPE_LOGFONT, 0, 0}, {DDMTYPE_INVALID, 0, 0}};
    for (const Case& c : cases) {
        BYTE out[16];
        memset(out, 0xCC, sizeof out);
        // The bytes all differ from each other and from the 0xCC fill, so a store of the wrong
        // width or from the wrong end shows. On a little-endian machine a BYTE store leaves 0x88
        // and then fifteen 0xCC.
        DWORD_PTR value = (DWORD_PTR)0x1122334455667788ull;
        EXPECT_EQ(cdmSetData(c.type, out, &value), c.ok) << "type " << c.type;
        EXPECT_EQ(memcmp(out, &value, c.bytes), 0) << "type " << c.type;
        for (size_t i = c.bytes; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xCC) << "type " << c.type << " byte " << i;
    }
    DWORD_PTR value = 1;
    // Either pointer being null is refused with 0, even for a type that can be stored.
    EXPECT_EQ(cdmSetData(DDMTYPE_WORD, nullptr, &value), 0);
    EXPECT_EQ(cdmSetData(DDMTYPE_WORD, &value, nullptr), 0);
}

TEST(CdmValuesTest, CompareOrdersByTheType) {
    struct Case {
        WORD type;
        // Numbers, or for DDMTYPE_STRING the addresses of the texts. The order expected is that of
        // a relative to b.
        DWORD_PTR a, b;
        int order;
    } cases[] = {
        {DDMTYPE_DWORD, 0xFFFFFFFF, 1, CDM_COMPARE_GREATER},  // unsigned
        {DDMTYPE_LONG, 0xFFFFFFFF, 1, CDM_COMPARE_SMALLER},   // signed
        {DDMTYPE_BOOL, 0xFFFFFFFF, 1, CDM_COMPARE_SMALLER},
        {DDMTYPE_FONTFIELD, 5, 5, CDM_COMPARE_EQUAL},
        {DDMTYPE_SHORT, 0xFFFF, 1, CDM_COMPARE_SMALLER},      // 16-bit signed
        {DDMTYPE_SHORT, 0x10001, 1, CDM_COMPARE_EQUAL},       // only 16 bits
        {DDMTYPE_WORD, 0xFFFF, 1, CDM_COMPARE_GREATER},
        {DDMTYPE_BYTE, 0x1FF, 0xFF, CDM_COMPARE_EQUAL},       // only the byte
        {DDMTYPE_BYTE, 2, 0x80, CDM_COMPARE_SMALLER},
        {DDMTYPE_LOGFONT, 1, 1, CDM_COMPARE_UNUSABLE},        // no order
        {DDMTYPE_INVALID, 1, 1, CDM_COMPARE_UNUSABLE},
        {DDMTYPE_STRING, (DWORD_PTR)u"abc", (DWORD_PTR)u"abd", CDM_COMPARE_SMALLER},
        {DDMTYPE_STRING, (DWORD_PTR)u"b", (DWORD_PTR)u"abc", CDM_COMPARE_GREATER},
        {DDMTYPE_STRING, (DWORD_PTR)u"ab", (DWORD_PTR)u"abc", CDM_COMPARE_SMALLER},
        {DDMTYPE_STRING, (DWORD_PTR)u"A", (DWORD_PTR)u"a", CDM_COMPARE_SMALLER}, // by unit, with case
        {DDMTYPE_STRING, (DWORD_PTR)u"same", (DWORD_PTR)u"same", CDM_COMPARE_EQUAL},
        {DDMTYPE_STRING, 0, (DWORD_PTR)u"x", CDM_COMPARE_UNUSABLE},
    };
    for (const Case& c : cases) {
        V a(c.a), b(c.b);
        EXPECT_EQ(cdmCompare(c.type, a.get(), b.get()), c.order) << "type " << c.type;
    }
    V one(1);
    // Here the slot itself is missing; the last row above has a slot that holds a null text
    // pointer. Both are unusable, not equal or smaller.
    EXPECT_EQ(cdmCompare(DDMTYPE_WORD, nullptr, one.get()), CDM_COMPARE_UNUSABLE);

    // Two texts that fill their 8-byte fields without a NUL: compared within
    // the fields (exact-size buffers: a read past them is a sanitizer error).
    std::unique_ptr<BYTE[]> s(new BYTE[8]), t(new BYTE[8]);
    // Eight bytes are the four units of the literal without its terminator, so only the bound can
    // stop the comparison.
    memcpy(s.get(), u"abcd", 8);
    memcpy(t.get(), u"abcd", 8);
    V ps((DWORD_PTR)s.get()), pt((DWORD_PTR)t.get());
    EXPECT_EQ(cdmCompareBounded(DDMTYPE_STRING, ps.get(), pt.get(), 8), CDM_COMPARE_EQUAL);
    // Byte 6 is the low byte of the fourth unit (6 / 2 = 3), so t now reads "abce" and s sorts
    // before it.
    t[6] = 'e';
    EXPECT_EQ(cdmCompareBounded(DDMTYPE_STRING, ps.get(), pt.get(), 8), CDM_COMPARE_SMALLER);
    // The bound counts bytes, not units: 6 covers only "abc" in both, which leaves the changed
    // unit out.
    EXPECT_EQ(cdmCompareBounded(DDMTYPE_STRING, ps.get(), pt.get(), 6), CDM_COMPARE_EQUAL) << "beyond the bound";
}

TEST(CdmValuesTest, ValuesFormatAsDecimalTextAndStringsCopyWithinTheBuffer) {
    struct Case {
        WORD type;
        DWORD_PTR value;
        const char* text; // NULL: no text
    } cases[] = {
        {DDMTYPE_BOOL, 1, "1"},           {DDMTYPE_SHORT, 0xFFF6, "-10"},   {DDMTYPE_WORD, 0xFFF6, "65526"},
        {DDMTYPE_BYTE, 0x1FF, "255"},     {DDMTYPE_FONTFIELD, 900, "900"},  {DDMTYPE_LONG, 0xFFFFFFFF, "-1"},
        {DDMTYPE_DWORD, 0xFFFFFFFF, "-1"}, // a DWORD prints signed
        {DDMTYPE_STRING, (DWORD_PTR)u"Tray 1", "Tray 1"},
        {DDMTYPE_STRING, 0, nullptr},     {DDMTYPE_LOGFONT, 1, nullptr},    {DDMTYPE_INVALID, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The constant is a size in bytes and a WCHAR takes two, hence the half.
        WCHAR buffer[CDM_STR_BUFFER_BYTES / 2];
        V v(c.value);
        LPWSTR r = cdmDmConvertStr(c.type, v.get(), buffer);
        if (!c.text) {
            EXPECT_EQ(r, nullptr) << "type " << c.type;
            continue;
        }
        // The result must be the caller's buffer, for strings too: the text is copied, not handed
        // back by its own pointer. The assertion stops the test before a null result is read
        // below.
        ASSERT_EQ(r, buffer) << "type " << c.type;
        EXPECT_EQ(mrltest::Utf8(r), c.text) << "type " << c.type;
    }
    // A text longer than the buffer is cut to it, with its NUL.
    std::u16string longText(400, u'x');
    // One unit more than the function may use; the '#' in it is a guard that an overrun would
    // replace.
    WCHAR buffer[CDM_STR_BUFFER_BYTES / 2 + 1];
    buffer[CDM_STR_BUFFER_BYTES / 2] = u'#';
    V v((DWORD_PTR)longText.c_str());
    ASSERT_NE(cdmDmConvertStr(DDMTYPE_STRING, v.get(), buffer), nullptr);
    // The terminator takes one of the buffer's units, so one fewer is left for text. The 400 units
    // of the source must stay more than the buffer holds, or nothing would be cut.
    EXPECT_EQ(std::char_traits<char16_t>::length(buffer), CDM_STR_BUFFER_BYTES / 2 - 1u);
    EXPECT_EQ(buffer[CDM_STR_BUFFER_BYTES / 2], u'#') << "nothing written past the buffer";
    EXPECT_EQ(cdmDmConvertStr(DDMTYPE_WORD, v.get(), nullptr), nullptr);
}

TEST(CdmValuesTest, SizesFollowTheTypeOrStandAsGiven) {
    struct Case {
        WORD type;
        // Matters only for strings, whose size is measured from the text with its terminator:
        // "abc" gives (3 + 1) * 2 = 8 and an empty text 2. A null pointer gives 0, which keeps no
        // text apart from an empty one.
        DWORD_PTR value;
        DWORD size;
    } cases[] = {
        {DDMTYPE_BOOL, 0, 4},  {DDMTYPE_LONG, 0, 4},   {DDMTYPE_DWORD, 0, 4}, {DDMTYPE_FONTFIELD, 0, 4},
        {DDMTYPE_SHORT, 0, 2}, {DDMTYPE_WORD, 0, 2},   {DDMTYPE_BYTE, 0, 1},  {DDMTYPE_LOGFONT, 0, 92},
        {DDMTYPE_STRING, (DWORD_PTR)u"abc", 8},        {DDMTYPE_STRING, (DWORD_PTR)u"", 2},
        {DDMTYPE_STRING, 0, 0},                        // no text
        {DDMTYPE_INVALID, 0, 7}, {42, 0, 42},          // the code itself: no item takes it
    };
    for (const Case& c : cases) {
        V v(c.value);
        // CDM_SIZE_COMPUTE asks for the size to be worked out from the type; a real size in its
        // place is returned as it is, as checked after the loop.
        EXPECT_EQ(cdmSetParamSize(v.get(), c.type, CDM_SIZE_COMPUTE), c.size) << "type " << c.type;
    }
    V v(0);
    // A WORD would compute to 2, so the 4 can only be the caller's own number.
    EXPECT_EQ(cdmSetParamSize(v.get(), DDMTYPE_WORD, 4), 4u) << "a given size stands";
}

} // namespace
