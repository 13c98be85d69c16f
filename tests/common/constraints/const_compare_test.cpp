// Value comparison of the constraint engine: every type by its width and
// signedness, the operators each type allows, and the refusals (NULL
// values, different types, types that are not compared).
#include "cnstutil_compare.h"

#include "mrltest.h"

#include <cstring>

namespace {

class ConstCompareTest : public mrltest::RootTest {};

// A value buffer holding `v` in its first bytes.
DWORD_PTR Buffer(DWORD v) { return (DWORD_PTR)v; }

TEST_F(ConstCompareTest, ValuesCompareByTheirTypesWidthAndSign) {
    struct Case {
        BYTE op;
        WORD type;
        DWORD a, b; // A the description's, B the setting's
        WORD expected;
    } cases[] = {
        {1, DDMTYPE_SHORT, 5, 5, CNST_TRUE},
        {0, DDMTYPE_SHORT, 5, 5, CNST_TRUE},   // 0, 7, 8, 10, 11 and 12 are equalities too
        {12, DDMTYPE_SHORT, 5, 6, CNST_FALSE},
        {2, DDMTYPE_SHORT, 5, 6, CNST_TRUE},
        {3, DDMTYPE_SHORT, 5, 0xFFFF, CNST_TRUE},  // 5 > -1: signed
        {3, DDMTYPE_WORD, 5, 0xFFFF, CNST_FALSE},  // 5 > 65535: unsigned
        {4, DDMTYPE_WORD, 7, 7, CNST_TRUE},
        {5, DDMTYPE_WORD, 6, 7, CNST_TRUE},
        {6, DDMTYPE_WORD, 8, 7, CNST_FALSE},
        {1, DDMTYPE_SHORT, 0x10005, 5, CNST_TRUE}, // only the first 16 bits count
        {5, DDMTYPE_LONG, 0xFFFFFFFF, 1, CNST_TRUE},  // -1 < 1
        {5, DDMTYPE_DWORD, 0xFFFFFFFF, 1, CNST_FALSE},
        {3, DDMTYPE_FONTFIELD, 1, 0x80000000, CNST_TRUE},
        {3, DDMTYPE_BYTE, 0x01, 0xFF, CNST_FALSE},
        {1, DDMTYPE_BYTE, 0x105, 0x205, CNST_TRUE}, // one byte
        {1, DDMTYPE_BOOL, 1, 1, CNST_TRUE},
        {2, DDMTYPE_BOOL, 1, 0, CNST_TRUE},
        {3, DDMTYPE_BOOL, 1, 0, CNST_BAD_OPERATOR}, // BOOLs know only equal and not equal
        {9, DDMTYPE_SHORT, 1, 1, CNST_BAD_OPERATOR}, // the size range is no comparison
        {13, DDMTYPE_WORD, 1, 1, CNST_BAD_OPERATOR},
        {1, DDMTYPE_INVALID, 1, 1, CNST_NOT_COMPARABLE},
        {1, DDMTYPE_LOGFONT, 1, 1, CNST_NOT_COMPARABLE},
        {1, 128, 1, 1, CNST_NOT_COMPARABLE},
    };
    for (const Case& c : cases) {
        DWORD_PTR a = Buffer(c.a), b = Buffer(c.b);
        EXPECT_EQ(cnstUtil_CompareDevmodeValue(c.op, c.type, &a, c.type, &b), c.expected)
            << "op " << int(c.op) << " type " << c.type << " " << c.a << " vs " << c.b << ": expected "
            << cnst_StatusName(c.expected);
    }
    DWORD_PTR a = 5, b = 5;
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, DDMTYPE_SHORT, &a, DDMTYPE_WORD, &b), CNST_TYPES_DIFFER);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, DDMTYPE_SHORT, nullptr, DDMTYPE_SHORT, &b), CNST_NOTHING);
    EXPECT_EQ(cnstUtil_CompareSignedValue(4, -3, -3), CNST_TRUE);
    EXPECT_EQ(cnstUtil_CompareUnSignedValue(6, 4, 3), CNST_FALSE);
    EXPECT_EQ(cnstUtil_CompareUnSignedValue(9, 4, 3), CNST_BAD_OPERATOR);
}

TEST_F(ConstCompareTest, TextsCompareExactlyWithEqualityOnly) {
    // The setting's text at an odd address, as a text of the private part lies.
    alignas(2) BYTE field[16] = {};
    memcpy(field + 1, u"Ab", 6);
    LPCWSTR odd = reinterpret_cast<LPCWSTR>(field + 1);
    LPCWSTR same = u"Ab", other = u"AB", longer = u"Abc", none = nullptr;
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, DDMTYPE_STRING, &same, DDMTYPE_STRING, &odd), CNST_TRUE);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, DDMTYPE_STRING, &other, DDMTYPE_STRING, &odd), CNST_FALSE)
        << "case counts";
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(2, DDMTYPE_STRING, &longer, DDMTYPE_STRING, &odd), CNST_TRUE);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(4, DDMTYPE_STRING, &same, DDMTYPE_STRING, &odd), CNST_BAD_OPERATOR);
    EXPECT_EQ(cnstUtil_CompareDevmodeValue(1, DDMTYPE_STRING, &none, DDMTYPE_STRING, &odd), CNST_NOTHING)
        << "a NULL text";
}

} // namespace
