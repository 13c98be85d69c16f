// The PCL XL decoder of the test support: hand-written byte sequences for every
// data type, attribute form and embedded-data form read back, and every kind
// of malformed input refused at the right offset without reading past it.
#include "mrltest.h"
#include "pxl_interpreter.h"
#include "xl_decoder.h"

#include <cstring>
#include <limits>

#include <gtest/gtest-spi.h>

using namespace mrltest;
using xl::Bytes;

namespace {

class XlDecoderTest : public RootTest {};

// Decodes exactly `size` bytes from a heap block of that size, so that a read
// past the end is caught by the sanitizer build.
xl::Stream DecodeExact(const std::string& bytes, const xl::Options& o = xl::Options()) {
    // A std::string keeps a terminating NUL after its bytes, so reading one byte too far in it
    // would go unnoticed; the vector has no such byte. For empty input data() may be null, with
    // size 0.
    std::vector<uint8_t> block(bytes.begin(), bytes.end());
    return xl::Decode(block.data(), block.size(), 0, o);
}

// PenWidth (0x4B) on SetPenWidth (0x7A): the decoder does not check which
// attributes an operator takes, so one pair serves every data type once the
// check against the format's attribute table is off.
const std::string kPenWidthId = Bytes({0xF8, 0x4B});
const std::string kSetPenWidth = Bytes({0x7A});

// One encoded value and what must be read back. A double holds each 32-bit integer and each real32
// exactly, so one item type serves all rows and can be compared with ==.
struct TypeCase {
    std::string value;  // tag and payload
    const char* type;
    std::vector<double> items;
    // The tag of the array's own length datum, 0xC0 for ubyte or 0xC1 for uint16; 0 for scalars,
    // xy pairs and boxes, which have no length.
    uint8_t lengthTag;
};

TEST_F(XlDecoderTest, EveryDataTypeReadsBackExactly) {
    // Numbers are stored low byte first, and the rows sit at the ends of the ranges where sign and
    // width matter: 0xC3 00 80 is 0x8000, which is -32768 as sint16, while the same two bytes in a
    // uint16_xy are 32768. 0xC5 00 00 80 3E is 0x3E800000, the real32 0.25.
    const TypeCase cases[] = {
        {Bytes({0xC0, 0xFF}), "ubyte", {255}, 0},
        {Bytes({0xC1, 0x34, 0x12}), "uint16", {0x1234}, 0},
        {Bytes({0xC2, 0xFF, 0xFF, 0xFF, 0xFF}), "uint32", {4294967295.0}, 0},
        {Bytes({0xC3, 0x00, 0x80}), "sint16", {-32768}, 0},
        {Bytes({0xC4, 0xFE, 0xFF, 0xFF, 0xFF}), "sint32", {-2}, 0},
        {Bytes({0xC5, 0x00, 0x00, 0x80, 0x3E}), "real32", {0.25}, 0},
        {Bytes({0xC5, 0x00, 0x00, 0xC0, 0xBF}), "real32", {-1.5}, 0},
        {Bytes({0xC8, 0xC0, 0x03, 'a', 'b', 'c'}), "ubyte_array", {97, 98, 99}, 0xC0},
        {Bytes({0xC8, 0xC0, 0x00}), "ubyte_array", {}, 0xC0},
        {Bytes({0xC9, 0xC1, 0x02, 0x00, 0x01, 0x00, 0xFF, 0xFF}), "uint16_array", {1, 65535}, 0xC1},
        {Bytes({0xCA, 0xC0, 0x01, 0x01, 0x00, 0x00, 0x80}), "uint32_array", {2147483649.0}, 0xC0},
        {Bytes({0xCB, 0xC0, 0x02, 0xFF, 0xFF, 0x00, 0x80}), "sint16_array", {-1, -32768}, 0xC0},
        {Bytes({0xCC, 0xC0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}), "sint32_array", {-1}, 0xC0},
        {Bytes({0xCD, 0xC0, 0x01, 0x00, 0x00, 0x80, 0x3F}), "real32_array", {1.0}, 0xC0},
        {Bytes({0xD0, 10, 200}), "ubyte_xy", {10, 200}, 0},
        {Bytes({0xD1, 0x00, 0x80, 0xFF, 0xFF}), "uint16_xy", {32768, 65535}, 0},
        {Bytes({0xD2, 0x70, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80}), "uint32_xy", {70000, 2147483648.0}, 0},
        {Bytes({0xD3, 0x0A, 0x00, 0xFF, 0xFF}), "sint16_xy", {10, -1}, 0},
        {Bytes({0xD4, 0x70, 0x11, 0x01, 0x00, 0x90, 0xEE, 0xFE, 0xFF}), "sint32_xy", {70000, -70000}, 0},
        {Bytes({0xD5, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x40}), "real32_xy", {0.25, 4}, 0},
        {Bytes({0xE0, 0, 1, 254, 255}), "ubyte_box", {0, 1, 254, 255}, 0},
        {Bytes({0xE1, 1, 0, 2, 0, 3, 0, 0xFF, 0xFF}), "uint16_box", {1, 2, 3, 65535}, 0},
        {Bytes({0xE2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0x80}), "uint32_box", {1, 2, 3, 2147483652.0}, 0},
        {Bytes({0xE3, 0x58, 0x9E, 0xF4, 0xFF, 0xA8, 0x61, 0x0C, 0x00}), "sint16_box", {-25000, -12, 25000, 12}, 0},
        {Bytes({0xE4, 0x90, 0xEE, 0xFE, 0xFF, 0xF4, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00, 0x0C, 0, 0, 0}),
         "sint32_box", {-70000, -12, 70000, 12}, 0},
        {Bytes({0xE5, 0, 0, 0, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x40}), "real32_box",
         {0.5, -2, 1, 4}, 0},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        xl::Options raw;
        // SetPenWidth takes just some of these types; with the check on, rows such as the arrays
        // and boxes would be refused before their values could be compared.
        raw.checkFormat = false;
        xl::Stream s = DecodeExact(c.value + kPenWidthId + kSetPenWidth, raw);
        ASSERT_TRUE(s.ok) << s.error;
        ASSERT_EQ(s.ops.size(), 1u);
        const xl::Op& op = s.ops[0];
        EXPECT_STREQ(op.name(), "SetPenWidth");
        // The operator follows the value and the two-byte id: for 0xC0 0xFF, a value of two bytes,
        // it is at offset 4. start below is where the operator's first attribute value begins,
        // here 0.
        EXPECT_EQ(op.offset, c.value.size() + 2);
        EXPECT_EQ(op.start, 0u);
        const xl::Value& v = op.get("PenWidth");
        EXPECT_STREQ(v.type(), c.type);
        EXPECT_EQ(v.items, c.items);
        EXPECT_EQ(v.lengthTag, c.lengthTag);
        EXPECT_EQ(v.offset, 0u);
        // A ubyte array is also kept as a string in bytes. The std::string makes this a comparison
        // of text; == on two char pointers would compare addresses.
        if (std::string(c.type) == "ubyte_array") {
            EXPECT_EQ(v.bytes.size(), c.items.size());
        }
    }
}

TEST_F(XlDecoderTest, ArrayLengthsInBothFormsUpToTheLargest) {
    // The lengths sit at the limits: 255 is the largest that fits a ubyte length, 256 the first
    // that needs uint16, and 65535 the largest of all. 0 is a valid length in both forms.
    for (size_t n : {0u, 1u, 255u, 256u, 65535u}) {
        std::string body(n, 'x');
        std::vector<std::string> forms;
        if (n < 256) forms.push_back(Bytes({0xC8, 0xC0, (int)n}));
        // Low byte first: 256 becomes 0x00 0x01. The uint16 form is tried for the short lengths
        // too, since it is valid for them as well.
        forms.push_back(Bytes({0xC8, 0xC1, (int)(n & 0xFF), (int)(n >> 8)}));
        for (const std::string& head : forms) {
            SCOPED_TRACE("n=" + std::to_string(n) + " length tag " + std::to_string((uint8_t)head[1]));
            xl::Stream s = DecodeExact(head + body + Bytes({0xF8, 0x81, 0x47}));
            ASSERT_TRUE(s.ok) << s.error;
            const xl::Value& v = s.ops.at(0).get("CommentData");
            EXPECT_EQ(v.count(), n);
            EXPECT_EQ(v.bytes, body);
            // The value remembers which form stated its length, so a test can tell two encodings
            // of the same array apart.
            EXPECT_EQ(v.lengthTag, (uint8_t)head[1]);
        }
    }
}

TEST_F(XlDecoderTest, AttributeIdInBothForms) {
    // Two SetCursor operators that differ in the form of the id: 0xF8 with one byte, 0xF9 with
    // two, low byte first. The first takes offsets 0 to 5; in the second the value is at 6, the id
    // at 9 and the operator at 12.
    xl::Stream s = DecodeExact(Bytes({0xD0, 1, 2, 0xF8, 0x4C, 0x6B, 0xD0, 3, 4, 0xF9, 0x4C, 0x00, 0x6B}));
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_EQ(s.ops.size(), 2u);
    EXPECT_EQ(s.ops[0].attrs.at(0).idTag, 0xF8);
    EXPECT_EQ(s.ops[1].attrs.at(0).idTag, 0xF9);
    EXPECT_EQ(s.ops[1].get("Point").items, (std::vector<double>{3, 4}));
    EXPECT_EQ(s.ops[1].start, 6u);
    EXPECT_EQ(s.ops[1].offset, 12u);
}

// The byte forms a writer must produce, read back as operators.
TEST_F(XlDecoderTest, WriterByteExamplesReadBack) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The expected texts also fix the format of Op::str(): the operator's name, then each
    // attribute as name=type(values), with the element count in brackets for arrays and quotes
    // around printable ubyte arrays.
    const Case cases[] = {
        {Bytes({0xD0, 0x0A, 0xC8, 0xF8, 0x4C, 0x6B}), "SetCursor Point=ubyte_xy(10, 200)"},
        {Bytes({0xD3, 0x0A, 0x00, 0xFF, 0xFF, 0xF8, 0x4C, 0x6B}), "SetCursor Point=sint16_xy(10, -1)"},
        {Bytes({0x44}), "EndPage"},
        {Bytes({0xC1, 0x02, 0x00, 0xF8, 0x31, 0x44}), "EndPage PageCopies=uint16(2)"},
        {Bytes({0xC8, 0xC1, 0x03, 0x00, 'a', 'b', 'c', 0xF8, 0x8B, 0x5B}),
         "BeginStream StreamName=ubyte_array[3] \"abc\""},
        {Bytes({0xC8, 0xC0, 0x07, 'V', 'Q', 'P', 'C', '=', '0', '1', 0xF8, 0x81, 0x47}),
         "Comment CommentData=ubyte_array[7] \"VQPC=01\""},
        {Bytes({0xC8, 0xC0, 0x03, 0xFF, 0x00, 0x80, 0xF8, 0x0B, 0x63}),
         "SetBrushSource RGBColor=ubyte_array[3](255, 0, 128)"},
        {Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F, 0x41}),
         "BeginSession UnitsPerMeasure=uint16_xy(600, 600) Measure=ubyte(0) ErrorReport=ubyte(0)"},
        {Bytes({0xD5, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0x40, 0xF8, 0x2B, 0x77}),
         "SetPageScale PageScale=real32_xy(4, 4)"},
    };
    for (const Case& c : cases) {
        xl::Stream s = DecodeExact(c.bytes);
        ASSERT_TRUE(s.ok) << c.text << ": " << s.error;
        ASSERT_EQ(s.ops.size(), 1u) << c.text;
        EXPECT_EQ(s.ops[0].str(), c.text);
        // end at the size of the input shows that no byte was left over after the operator.
        EXPECT_EQ(s.end, c.bytes.size());
    }
}

TEST_F(XlDecoderTest, EmbeddedDataInBothLengthForms) {
    struct Case {
        std::string head;
        size_t size;
        uint8_t tag;
    };
    // 0xFB has a length of one byte, 0xFA one of four bytes, low byte first: 01 00 01 00 is 65537.
    // The long form may also state a length that would fit the short one, as its 0 does.
    const Case cases[] = {
        {Bytes({0xFB, 0x00}), 0, 0xFB},
        {Bytes({0xFB, 0xFF}), 255, 0xFB},
        {Bytes({0xFA, 0x00, 0x00, 0x00, 0x00}), 0, 0xFA},
        {Bytes({0xFA, 0x00, 0x01, 0x00, 0x00}), 256, 0xFA},
        {Bytes({0xFA, 0x01, 0x00, 0x01, 0x00}), 65537, 0xFA},
    };
    // ReadImage's attributes, then the data, then EndImage.
    const std::string readImage = Bytes({0xC1, 0, 0, 0xF8, 0x6D, 0xC1, 1, 0, 0xF8, 0x63, 0xC0, 0, 0xF8, 0x65, 0xB1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string data(c.size, '\x5A');
        // The last byte differs from the rest, so data that is cut short or shifted by one byte
        // cannot compare equal.
        if (c.size) data[c.size - 1] = '\x01';
        xl::Stream s = DecodeExact(readImage + c.head + data + Bytes({0xB2}));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.names(), (std::vector<std::string>{"ReadImage", "EndImage"}));
        const xl::Op& op = s.ops[0];
        // True for the length 0 as well: hasData says that a data block was there, not that it
        // holds bytes.
        EXPECT_TRUE(op.hasData);
        EXPECT_EQ(op.dataTag, c.tag);
        // dataOffset is the place of the 0xFB or 0xFA tag, not of the first data byte. It comes
        // directly after the operator byte, the last one in readImage.
        EXPECT_EQ(op.dataOffset, readImage.size());
        EXPECT_EQ(op.data, data);
        EXPECT_EQ(op.attrNames(), (std::vector<std::string>{"StartLine", "BlockHeight", "CompressMode"}));
        // The next operator is found by stepping over tag, length and data. For 256 bytes with
        // 0xFA that is 5 + 256 bytes after the ReadImage operator byte.
        EXPECT_EQ(s.ops[1].offset, readImage.size() + c.head.size() + c.size);
    }
}

TEST_F(XlDecoderTest, MultiPointPathsGiveTheirPointsByPointType) {
    struct Case {
        int pointType;
        std::string data;
        std::vector<xl::Point> points;
    };
    // PointType chooses how the data is read, as pairs of x and y: 0 ubyte, 1 signed byte, 2
    // uint16, 3 sint16. The byte 0xFF is 255 under type 0 and -1 under type 1; 00 80 is 32768
    // under type 2 and -32768 under type 3.
    const Case cases[] = {
        {0, Bytes({0, 255, 128, 1}), {{0, 255}, {128, 1}}},
        {1, Bytes({0xFF, 0x7F, 0x80, 0x00}), {{-1, 127}, {-128, 0}}},
        {2, Bytes({0xFF, 0xFF, 0x00, 0x01, 0x00, 0x80, 0x01, 0x00}), {{65535, 256}, {32768, 1}}},
        {3, Bytes({0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00}), {{-32768, 32767}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointType);
        // NumberOfPoints is 2 in each row, so the data is four bytes for the one-byte types and
        // eight for the others, and its size fits the one-byte length of 0xFB.
        std::string bytes = Bytes({0xC1, 2, 0, 0xF8, 0x4D, 0xC0, c.pointType, 0xF8, 0x50, 0x9D, 0xFB,
                                   (int)c.data.size()}) + c.data;
        xl::Stream s = DecodeExact(bytes);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_STREQ(s.ops.at(0).name(), "LineRelPath");
        EXPECT_EQ(s.ops[0].points(), c.points);
    }

    // Béziers in whole curves; single-point forms without embedded data.
    xl::Stream s = DecodeExact(Bytes({0xC1, 3, 0, 0xF8, 0x4D, 0xC0, 0, 0xF8, 0x50, 0x93, 0xFB, 6, 1, 2, 3, 4, 5, 6,
                                      0xD0, 9, 9, 0xF8, 0x45, 0x9B}));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.names(), (std::vector<std::string>{"BezierPath", "LinePath"}));
    // Three points make one curve: two control points and the end point, read as ubyte pairs from
    // the six bytes 1 to 6.
    EXPECT_EQ(s.ops[0].points(), (std::vector<xl::Point>{{1, 2}, {3, 4}, {5, 6}}));
    // LinePath takes embedded data or not depending on its attributes: with EndPoint alone it is
    // complete at its operator byte.
    EXPECT_FALSE(s.ops[1].hasData);
}

// Input the decoder must refuse: where, why, and how many operators came before.
struct RefusedCase {
    const char* what;
    std::string bytes;
    size_t offset;
    const char* message;
    // Operators completed before the error. One whose embedded data is missing, cut off or not
    // allowed does not count: BeginSession followed by 0xFB gives 0, but followed by an unknown
    // tag gives 1.
    size_t opsBefore;
};

void ExpectRefused(const RefusedCase& c) {
    xl::Stream s = DecodeExact(c.bytes);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_EQ(s.errorOffset, c.offset) << c.what << ": " << s.error;
    // rfind with position 0 can match only at the start of the text, so this checks that the
    // message begins with the same offset that errorOffset holds.
    EXPECT_EQ(s.error.rfind("offset " + std::to_string(c.offset) + ": ", 0), 0u) << c.what << ": " << s.error;
    EXPECT_NE(s.error.find(c.message), std::string::npos) << c.what << ": " << s.error;
    EXPECT_EQ(s.ops.size(), c.opsBefore) << c.what;
    // A refused stream ends where the error is, so end never covers bytes that were not accounted
    // for.
    EXPECT_EQ(s.end, c.offset) << c.what;
}

// Lengths stated twice must agree; each case is refused at its operator byte.
TEST_F(XlDecoderTest, LengthsStatedTwiceMustAgree) {
    // These five bytes put the PointType value at offset 5, its id at 7 and the operator at 9,
    // which is where the 9s in the table come from.
    const std::string two = Bytes({0xC1, 2, 0, 0xF8, 0x4D});  // NumberOfPoints 2
    // Two points of sint16 need 2 * 2 * 2 = 8 bytes, so 6 are refused. The real32 point count is
    // the row with another kind of offset: the format's table refuses the value itself at 0,
    // before the operator is reached and the lengths are compared.
    const RefusedCase cases[] = {
        {"points of a line run short", two + Bytes({0xC0, 3, 0xF8, 0x50, 0x9B, 0xFB, 6, 0, 0, 0, 0, 0, 0}), 9,
         "needs 8 bytes of embedded data, not 6", 0},
        {"point type beyond sint16", two + Bytes({0xC0, 4, 0xF8, 0x50, 0x9B, 0xFB, 4, 0, 0, 0, 0}), 9,
         "PointType 4 is not 0 to 3", 0},
        {"points without a point type", two + Bytes({0x9B, 0xFB, 4, 0, 0, 0, 0}), 5, "LinePath without PointType", 0},
        {"Bézier of two points", two + Bytes({0xC0, 0, 0xF8, 0x50, 0x95, 0xFB, 4, 0, 0, 0, 0}), 9,
         "not whole curves", 0},
        {"point count as real32",
         Bytes({0xC5, 0, 0, 0x80, 0x3F, 0xF8, 0x4D, 0xC0, 0, 0xF8, 0x50, 0x9B, 0xFB, 2, 0, 0}), 0,
         "the format takes NumberOfPoints only as scalar of ubyte, uint16", 0},
        {"stream length", Bytes({0xC2, 3, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, 2, 0, 0}), 7,
         "StreamDataLength 3 does not match its 2 bytes", 0},
        {"stream without length", Bytes({0x5C, 0xFB, 1, 0}), 0, "ReadStream without StreamDataLength", 0},
        {"character size", Bytes({0xC1, 0x41, 0, 0xF8, 0xA2, 0xC2, 5, 0, 0, 0, 0xF8, 0xA3, 0x53, 0xFB, 4, 1, 2, 3,
                                  4}),
         12, "CharDataSize 5 does not match its 4 bytes", 0},
        {"font header length", Bytes({0xC1, 1, 0, 0xF8, 0xA7, 0x50, 0xFB, 2, 0, 0}), 5,
         "FontHeaderLength 1 does not match its 2 bytes", 0},
    };
    for (const RefusedCase& c : cases) ExpectRefused(c);

    // Without the format's table, the length check itself refuses a real32 count.
    xl::Options raw;
    raw.checkFormat = false;
    xl::Stream real =
        DecodeExact(Bytes({0xC5, 0, 0, 0x80, 0x3F, 0xF8, 0x4D, 0xC0, 0, 0xF8, 0x50, 0x9B, 0xFB, 2, 0, 0}), raw);
    EXPECT_FALSE(real.ok);
    // With the table off the error moves from the value to the operator: five bytes of value, two
    // of id and four for PointType put 0x9B at 11.
    EXPECT_EQ(real.errorOffset, 11u) << real.error;
    EXPECT_NE(real.error.find("NumberOfPoints must be a non-negative integer scalar"), std::string::npos)
        << real.error;

    // The same lengths when they agree.
    xl::Stream s = DecodeExact(Bytes({0xC2, 2, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, 2, 0, 0, 0xC1, 1, 0, 0xF8, 0xA7,
                                      0x50, 0xFA, 1, 0, 0, 0, 9}));
    ASSERT_TRUE(s.ok) << s.error;
    // Just the numbers have to agree, not the way they are written: the first length is a uint32
    // checked against a short 0xFB block, the second a uint16 against a long 0xFA block.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"ReadStream", "ReadFontHeader"}));
}

// Every malformed input is refused at the byte that cannot be accounted for.
TEST_F(XlDecoderTest, MalformedInputIsRefusedAtItsOffset) {
    // A cut-off value is reported at its own tag, not at the end of the data: in 41 C1 05 the
    // error is at 1. Something that is missing is reported where it was due: in 41 C0 01 the id
    // was due at 3, the size of the input. An array of three sint16 needs 6 bytes after its length
    // and is refused at the array's tag when 4 are left.
    const RefusedCase cases[] = {
        {"truncated scalar", Bytes({0x41, 0xC1, 0x05}), 1, "truncated uint16", 1},
        {"truncated xy", Bytes({0xD3, 0x0A, 0x00, 0xFF}), 0,
         "truncated sint16_xy of 2 elements: 4 bytes needed, 3 left", 0},
        {"truncated box", Bytes({0xE0, 1, 2}), 0, "truncated ubyte_box", 0},
        {"array without its length", Bytes({0xC8}), 0, "no length datum", 0},
        {"array length cut off", Bytes({0xC9, 0xC1, 0x01}), 0, "uint16 length cut off", 0},
        {"array length of the wrong type", Bytes({0xC8, 0xC2, 1, 0, 0, 0, 'a'}), 1,
         "length must be a ubyte or uint16 datum, not tag 0xC2", 0},
        {"array body short", Bytes({0xCB, 0xC0, 0x03, 1, 0, 2, 0}), 0, "6 bytes needed, 4 left", 0},
        {"attribute id cut off", Bytes({0xC0, 0x01, 0xF8}), 2, "truncated attribute id", 0},
        {"two-byte attribute id cut off", Bytes({0xC0, 0x01, 0xF9, 0x4C}), 2, "truncated attribute id", 0},
        {"unknown attribute id", Bytes({0xC0, 0x01, 0xF8, 0xFE, 0x6B}), 2, "unknown attribute id 0xFE", 0},
        {"attribute id above 255", Bytes({0xC0, 0x01, 0xF9, 0x4C, 0x01, 0x6B}), 2, "unknown attribute id 0x14C", 0},
        {"value without attribute id", Bytes({0xC0, 0x01, 0x6B}), 2,
         "value at offset 0 is not followed by an attribute id", 0},
        {"two values in a row", Bytes({0xC0, 0x01, 0xC0, 0x02, 0xF8, 0x4B, 0x7A}), 2,
         "not followed by an attribute id", 0},
        {"value at the end", Bytes({0x41, 0xC0, 0x01}), 3, "(end of data)", 1},
        {"attribute id without value", Bytes({0xF8, 0x4C, 0x6B}), 0, "attribute id without a value", 0},
        {"attribute given twice", Bytes({0xC0, 1, 0xF8, 0x4B, 0xC0, 2, 0xF8, 0x4B, 0x7A}), 4,
         "attribute PenWidth given twice", 0},
        {"attributes without operator", Bytes({0x41, 0xC0, 0x01, 0xF8, 0x4B}), 5,
         "attributes at offset 1 are not followed by an operator", 1},
        {"unknown data type", Bytes({0xC6, 0x00}), 0, "unknown tag 0xC6", 0},
        {"reserved operator", Bytes({0x41, 0x45}), 1, "unknown tag 0x45", 1},
        {"whitespace byte", Bytes({0x41, 0x00, 0x42}), 1, "unknown tag 0x00", 1},
        {"trailing garbage", Bytes({0x41, 0x42, 0xFF}), 2, "unknown tag 0xFF", 2},
        {"universal exit inside operators", Bytes({0x41, 0x1B, '%', '-', '1'}), 1, "unknown tag 0x1B", 1},
        {"embedded data first", Bytes({0xFB, 0x01, 0x00}), 0, "embedded data that no operator before it takes", 0},
        {"embedded data after an attribute", Bytes({0xC0, 1, 0xF8, 0x4B, 0xFB, 0x00}), 4,
         "embedded data that no operator", 0},
        {"embedded data where none is taken", Bytes({0x41, 0xFB, 0x01, 0x00}), 1,
         "embedded data after BeginSession, which takes none", 0},
        {"line points without NumberOfPoints", Bytes({0x9B, 0xFB, 0x02, 0, 0}), 1,
         "embedded data after LinePath, which takes none", 0},
        {"embedded data missing", Bytes({0xB1, 0xB2}), 1,
         "ReadImage at offset 0 is not followed by its embedded data", 0},
        {"points missing", Bytes({0xC1, 1, 0, 0xF8, 0x4D, 0xC0, 0, 0xF8, 0x50, 0x9B, 0x85}), 10,
         "LinePath at offset 9 is not followed by its embedded data", 0},
        {"short length cut off", Bytes({0xB1, 0xFB}), 1, "truncated embedded-data length", 0},
        {"long length cut off", Bytes({0xB1, 0xFA, 0x00, 0x01}), 1, "truncated embedded-data length", 0},
        {"short data runs past the end", Bytes({0xB1, 0xFB, 0x03, 1, 2}), 1,
         "embedded data of 3 bytes runs past the end: 2 bytes left", 0},
        {"long data runs past the end", Bytes({0xB1, 0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 1}), 1,
         "embedded data of 4294967295 bytes runs past the end: 1 bytes left", 0},
    };
    // The row with length 0xFFFFFFFF shows why a length must be compared with the bytes left:
    // adding it to an offset in 32 bits would wrap round to a small number and seem to fit.
    for (const RefusedCase& c : cases) ExpectRefused(c);
}

// Every cut of a stream is either at an operator boundary (and decodes) or is
// refused at or before the cut; nothing past the cut is read.
TEST_F(XlDecoderTest, EveryTruncationIsRefusedOrEndsAtAnOperator) {
    // The operators bring scalars, an xy pair, an array with a uint16 length and data in both
    // length forms, so the cuts below fall inside each of these as well as between operators.
    const std::string stream =
        Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F, 0x41,
               0xC8, 0xC1, 0x02, 0x00, 'i', 'd', 0xF8, 0x8B, 0x5B,                      // BeginStream
               0xC2, 0x03, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFA, 0x03, 0, 0, 0, 7, 8, 9,     // ReadStream
               0x5D,                                                                    // EndStream
               0xC1, 2, 0, 0xF8, 0x4D, 0xC0, 3, 0xF8, 0x50, 0x9B, 0xFB, 8, 1, 0, 2, 0, 3, 0, 4, 0,  // LinePath
               0xC1, 5, 0, 0xF8, 0x4B, 0x7A,                                            // SetPenWidth
               0x42});
    xl::Stream whole = DecodeExact(stream);
    ASSERT_TRUE(whole.ok) << whole.error;
    // boundaries[k] is the offset just after the first k operators. The leading 0 stands for the
    // empty input, which decodes to no operators.
    std::vector<size_t> boundaries = {0};
    // An operator with data ends after its own byte, the tag with its length (2 bytes for 0xFB, 5
    // for 0xFA) and the data. ReadStream here takes 1 + 5 + 3 bytes from its operator byte on.
    for (const xl::Op& op : whole.ops)
        boundaries.push_back(op.hasData ? op.offset + 1 + (op.dataTag == 0xFB ? 2 : 5) + op.data.size()
                                        : op.offset + 1);
    // The loop below rests on these boundaries; if the last one were not the end of the stream,
    // its expectations would be wrong.
    ASSERT_EQ(boundaries.back(), stream.size());

    // The range includes both ends: the empty input and the whole stream must decode too.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        xl::Stream s = DecodeExact(stream.substr(0, cut));
        // Counts the operators that end at or before the cut. BeginSession ends at 16, so a cut at
        // 15 gives 0, and cuts at 16 and 17 both give 1.
        size_t whole_ops = 0;
        while (whole_ops + 1 < boundaries.size() && boundaries[whole_ops + 1] <= cut) ++whole_ops;
        // A cut at 16 is a boundary and must decode. One at 17 leaves the first byte of the next
        // value hanging, so it must be refused with one operator kept.
        bool atBoundary = boundaries[whole_ops] == cut;
        EXPECT_EQ(s.ok, atBoundary) << "cut at " << cut << ": " << s.error;
        EXPECT_LE(s.errorOffset, cut) << "cut at " << cut;
        // Whole operators stay in ops even when the stream is refused. One that has its operator
        // byte but not all its data is not among them.
        EXPECT_EQ(s.ops.size(), whole_ops) << "cut at " << cut;
    }
}

TEST_F(XlDecoderTest, StreamHeaderLineIsReadAndChecked) {
    const std::string line = ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n";
    xl::Stream s = xl::DecodeStream(line + Bytes({0x41, 0x42}));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_TRUE(s.hasHeader);
    EXPECT_EQ(s.header.binding, ')');
    EXPECT_EQ(s.header.protocolClass, 2);
    EXPECT_EQ(s.header.revision, 1);
    EXPECT_EQ(s.header.comment, "VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4");
    // line keeps the LF while comment leaves it out, so its size is also where the operators
    // begin, as the offset check below uses.
    EXPECT_EQ(s.header.line, line);
    EXPECT_EQ(s.names(), (std::vector<std::string>{"BeginSession", "EndSession"}));
    // Offsets count from the start of the data passed in, with the header line included.
    EXPECT_EQ(s.ops[0].offset, line.size());

    // The comment may be left out together with its semicolon, and a header with no operators
    // after it is a valid stream.
    xl::Stream bare = xl::DecodeStream(") HP-PCL XL;2;0\n");
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(bare.header.revision, 0);
    EXPECT_EQ(bare.header.comment, "");
    EXPECT_TRUE(bare.ops.empty());

    struct Case {
        std::string bytes;
        size_t offset;
        const char* message;
    };
    // The text up to and including the first semicolon is 12 characters, so the class digit is at
    // 12, its semicolon at 13, the revision at 14 and what follows at 15. A wrong binding or a
    // missing LF is reported at 0, and revision 7 at the class digit. The last row has a good
    // header of 18 bytes, so its error lies in the operators.
    const Case cases[] = {
        {"", 0, "the data is empty"},
        {"( HP-PCL XL;2;1;x\n", 0, "high-byte-first binding"},
        {"' HP-PCL XL;2;1;x\n", 0, "ASCII binding"},
        {Bytes({0x41, 0x42}), 0, "no stream header line"},
        {") HP-PCL XL;2;1;no line end", 0, "without LF"},
        {") HP-PCL XL;2;1;binary next" + Bytes({0xC0, 0x0A}), 0, "without LF"}, // no LF borrowed from the data
        {") HP-PCL XL;2;7;x\n", 12, "protocol revision 7 is not 0 or 1"},
        {") HP-PCL XL;3;0;x\n", 12, "protocol class 3 is not class 2"},
        {") HP-PCL XL;;1\n", 12, "protocol class: digits expected"},
        {") HP-PCL XL;2\n", 13, "';' expected after the protocol class"},
        {") HP-PCL XL;2;x\n", 14, "protocol revision: digits expected"},
        {") HP-PCL XL;2;1x\n", 15, "';' or LF expected"},
        {") HP-PCL XL;2;1;x\n" + Bytes({0xC0}), 18, "truncated ubyte"},
    };
    for (const Case& c : cases) {
        xl::Stream bad = xl::DecodeStream(c.bytes);
        EXPECT_FALSE(bad.ok) << c.bytes;
        EXPECT_EQ(bad.errorOffset, c.offset) << bad.error;
        EXPECT_NE(bad.error.find(c.message), std::string::npos) << bad.error;
    }
}

TEST_F(XlDecoderTest, UniversalExitEndsTheStreamOnlyWhenAsked) {
    // The % is no hex digit, so it ends the escape \x1B and the literal starts with a single ESC
    // byte.
    const std::string bytes = Bytes({0x41, 0x42}) + "\x1B%-12345X@PJL EOJ\n";
    xl::Options o;
    o.stopAtUel = true;
    xl::Stream s = xl::Decode((const uint8_t*)bytes.data(), bytes.size(), 0, o);
    ASSERT_TRUE(s.ok) << s.error;
    // end is the first byte of the exit, which is left unread for the caller; the text after it is
    // not looked at.
    EXPECT_EQ(s.end, 2u);
    EXPECT_EQ(s.ops.size(), 2u);

    xl::Stream strict = DecodeExact(bytes);
    EXPECT_FALSE(strict.ok);
    // Without stopAtUel the ESC at 2 is simply a byte that starts neither a value nor an operator.
    EXPECT_EQ(strict.errorOffset, 2u) << strict.error;

    // Attributes cut off by the universal exit; a lone ESC is no universal exit.
    const std::string pending = Bytes({0x41, 0xC0, 0x01, 0xF8, 0x4B}) + "\x1B%-12345X";
    xl::Stream cut = xl::Decode((const uint8_t*)pending.data(), pending.size(), 0, o);
    EXPECT_FALSE(cut.ok);
    // The attribute fills offsets 1 to 4, so the exit at 5 stands where an operator was due.
    // Stopping at an exit does not excuse attributes that are still open.
    EXPECT_EQ(cut.errorOffset, 5u) << cut.error;
    EXPECT_NE(cut.error.find("(universal exit)"), std::string::npos) << cut.error;
    const std::string esc = Bytes({0x41, 0x1B, '%'});
    xl::Stream lone = xl::Decode((const uint8_t*)esc.data(), esc.size(), 0, o);
    EXPECT_FALSE(lone.ok);
    // The option matches the whole nine-byte sequence: ESC and % alone are refused at the ESC.
    EXPECT_EQ(lone.errorOffset, 1u) << lone.error;

    // Decoding from an offset reports offsets of the whole buffer.
    const std::string offset = "junk" + Bytes({0x41, 0xC0, 0x01, 0xF8, 0x4B, 0x7A, 0x42});
    // Decoding starts after the four bytes of junk: 0x41 is at 4, the value at 5, its id at 7 and
    // SetPenWidth at 9. Counting from the start of decoding would give 5 for that operator.
    xl::Stream from = xl::Decode((const uint8_t*)offset.data(), offset.size(), 4, xl::Options());
    ASSERT_TRUE(from.ok) << from.error;
    EXPECT_EQ(from.begin, 4u);
    EXPECT_EQ(from.end, offset.size());
    ASSERT_EQ(from.ops.size(), 3u);
    EXPECT_EQ(from.ops[1].start, 5u);
    EXPECT_EQ(from.ops[1].offset, 9u);
    EXPECT_EQ(from.ops[1].get("PenWidth").offset, 5u);
}

TEST_F(XlDecoderTest, LookupsForAssertions) {
    // The first three operators take six bytes each, so SetCursor starts at 12 and its operator
    // byte is at 17.
    xl::Stream s = DecodeExact(Bytes({0xD0, 1, 1, 0xF8, 0x2A, 0x75, 0xD0, 2, 2, 0xF8, 0x2A, 0x75, 0xD0, 5, 6, 0xF8,
                                      0x4C, 0x6B, 0xC8, 0xC0, 0x01, 0x00, 0xF8, 0x81, 0x47}));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.names(), (std::vector<std::string>{"SetPageOrigin", "SetPageOrigin", "SetCursor", "Comment"}));
    EXPECT_EQ(s.count("SetPageOrigin"), 2u);
    // A valid operator name that does not occur counts 0 without failing the test, unlike an
    // unknown name, as shown at the end of this test.
    EXPECT_EQ(s.count("PaintPath"), 0u);
    // The second argument counts occurrences from 0: 1 is the second SetPageOrigin, and 2 is past
    // the last one and gives null.
    ASSERT_NE(s.find("SetPageOrigin", 1), nullptr);
    EXPECT_EQ(s.find("SetPageOrigin", 1)->get("PageOrigin").x(), 2);
    EXPECT_EQ(s.find("SetPageOrigin", 2), nullptr);
    EXPECT_EQ(s.findAll("SetPageOrigin").size(), 2u);
    const xl::Op* cursor = s.find("SetCursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->has("Point"));
    EXPECT_FALSE(cursor->has("EndPoint"));
    // Lookup by id instead of by name; the result points at the entry in attrs and is not a copy.
    EXPECT_EQ(cursor->find((uint16_t)0x4C), &cursor->attrs[0]);
    EXPECT_EQ(cursor->get("Point").y(), 6);
    // A non-printable ubyte array is shown by its numbers.
    EXPECT_EQ(s.find("Comment")->str(), "Comment CommentData=ubyte_array[1](0)");
    // The number after @ is the offset of the operator byte, 17, not the 12 where its attributes
    // start.
    EXPECT_NE(s.str().find("@17 SetCursor Point=ubyte_xy(5, 6)\n"), std::string::npos) << s.str();

    EXPECT_STREQ(xl::OperatorName(0xA8), "Text");
    // Unknown numbers give null and unknown names give -1, so callers must check before they use
    // either result.
    EXPECT_EQ(xl::OperatorName(0x45), nullptr);
    EXPECT_EQ(xl::OperatorTag("BezierRelPath"), 0x95);
    EXPECT_EQ(xl::AttributeId("XSpacingData"), 0xAF);
    EXPECT_STREQ(xl::AttributeName(0xB1), "CharBoldValue");
    EXPECT_EQ(xl::AttributeId("NoSuchAttribute"), -1);

    // Asking for what is not there fails the test that asks, with the operator shown.
    EXPECT_NONFATAL_FAILURE(cursor->get("PenWidth"), "SetCursor Point=ubyte_xy(5, 6) has no PenWidth");
    // An xy pair has the elements 0 and 1, so 2 is the first index that does not exist.
    EXPECT_NONFATAL_FAILURE(cursor->get("Point").num(2), "element 2 of ubyte_xy(5, 6) does not exist");
    // An unknown name fails the test instead of giving null; otherwise a misspelled name would let
    // a check that an attribute is absent pass. The earlier has("EndPoint") is quietly false
    // because that name exists in the format.
    EXPECT_NONFATAL_FAILURE(cursor->find("Pointe"), "PCL XL has no attribute named Pointe");
    EXPECT_NONFATAL_FAILURE(s.find("SetCursorAbs"), "PCL XL has no operator named SetCursorAbs");
    EXPECT_NONFATAL_FAILURE(cursor->points(), "holds no points");
}

TEST_F(XlDecoderTest, EmbeddedDataIsShownByItsFirstBytes) {
    std::string data;
    // The values 0 to 19 show in the dump which bytes were printed and in what order.
    for (int i = 0; i < 20; ++i) data += (char)i;
    xl::Stream s = DecodeExact(Bytes({0xC1, 0, 0, 0xF8, 0x6D, 0xB4, 0xFB, 20}) + data);
    ASSERT_TRUE(s.ok) << s.error;
    // str() gives the data tag and the full length, 20, but prints the first 16 bytes alone, in
    // hex, with three dots for the rest.
    EXPECT_EQ(s.ops[0].str(),
              "ReadRastPattern StartLine=uint16(0) data 0xFB[20] 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ...");
}


// One attribute value on its operator, accepted or refused by the format.
struct FormatCase {
    const char* what;
    std::string ops;     // operators in a page of grey ink
    // The verdict expected from the decoder and from the interpreter alike, since both tests run
    // the same cases.
    bool accepted;
    const char* message; // part of the decoder's reason when refused
};

std::string Real32(float f) {
    uint32_t bits;
    // Copies the bit pattern, which a cast between pointer types may not do under the aliasing
    // rules. NaN and infinity pass through unchanged: 10.5 is 0x41280000 and is written as 00 00
    // 28 41.
    std::memcpy(&bits, &f, sizeof bits);
    return Bytes({(int)(bits & 0xFF), (int)((bits >> 8) & 0xFF), (int)((bits >> 16) & 0xFF), (int)(bits >> 24)});
}

// The value repeated count times as uint16, low byte first, without tag or length: U16s(5, 2) is
// 05 00 05 00, and a count of 0 gives an empty string.
std::string U16s(int value, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += Bytes({value & 0xFF, (value >> 8) & 0xFF});
    return s;
}

// A box from (16, 16) to (64, 64), added after the pen settings so that the page draws something
// with them.
const std::string kRect = Bytes({0xE0, 0x10, 0x10, 0x40, 0x40, 0xF8, 0x42, 0xA0});  // Rectangle
// An attribute alone, the one-character name S; the caller must put an operator such as 0x5B
// behind it.
const std::string kStreamName = Bytes({0xC8, 0xC1, 1, 0, 'S', 0xF8, 0x8B});

std::vector<FormatCase> FormatCases() {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Varies the first element of the pair alone and keeps the second at 1, so a refusal can come
    // only from x.
    auto scale = [](float x) { return Bytes({0xD5}) + Real32(x) + Real32(1.0f) + Bytes({0xF8, 0x2B, 0x77}); };
    // A dash array of n elements, each 5, with its length in a ubyte. The elements are valid in
    // themselves, so the verdict depends on n.
    auto dash = [](int n) {
        return Bytes({0xC9, 0xC0, n}) + U16s(5, n) + Bytes({0xF8, 0x4A, 0x70}) + kRect;
    };
    // The cases stand on both sides of a limit where there is one: 20 and 21 dashes, angles of
    // -360 and 361, scales of 0 and -1. The bytes A6 FF are -90 as sint16 and accepted, but 65446
    // as uint16 and refused, so the range is applied to the decoded number and not to the bytes.
    return {
        {"MiterLength uint16", Bytes({0xC1, 0xFF, 0xFF, 0xF8, 0x49, 0x73}) + kRect, true, ""},
        {"MiterLength real32", Bytes({0xC5}) + Real32(10.5f) + Bytes({0xF8, 0x49, 0x73}) + kRect, false,
         "the format takes MiterLength only as scalar of ubyte, uint16"},
        {"LineDashStyle of 20", dash(20), true, ""},
        {"LineDashStyle of 21", dash(21), false, "1 to 20 elements (IllegalArraySize)"},
        {"LineDashStyle of none", dash(0), false, "1 to 20 elements"},
        {"DashOffset sint16", Bytes({0xC9, 0xC0, 2}) + U16s(5, 2) + Bytes({0xF8, 0x4A, 0xC3, 0x9C, 0xFF, 0xF8, 0x43, 0x70}),
         true, ""},
        {"CharAngle sint16 -90", Bytes({0xC3, 0xA6, 0xFF, 0xF8, 0xA1, 0x64}), true, ""},
        {"CharAngle sint16 -360", Bytes({0xC3, 0x98, 0xFE, 0xF8, 0xA1, 0x64}), true, ""},
        {"CharAngle uint16 of -90", Bytes({0xC1, 0xA6, 0xFF, 0xF8, 0xA1, 0x64}), false,
         "values from -360 to 360 (IllegalAttributeValue)"},
        {"CharAngle 361", Bytes({0xC3, 0x69, 0x01, 0xF8, 0xA1, 0x64}), false, "values from -360 to 360"},
        {"PageScale 0", scale(0.0f), true, ""},
        {"PageScale 32767", scale(32767.0f), true, ""},
        {"PageScale NaN", scale(nan), false, "PageScale"},
        {"PageScale infinite", scale(inf), false, "PageScale"},
        {"PageScale -1", scale(-1.0f), false, "values from 0 to 32767"},
        {"PageScale 40000", scale(40000.0f), false, "values from 0 to 32767"},
        {"PenWidth real32", Bytes({0xC5}) + Real32(2.5f) + Bytes({0xF8, 0x4B, 0x7A}) + kRect, false,
         "PenWidth only as scalar of ubyte, uint16"},
        {"CharSubModeArray of 1", Bytes({0xC8, 0xC0, 1, 0, 0xF8, 0xAC, 0x81}), true, ""},
        {"CharSubModeArray of 2", Bytes({0xC8, 0xC0, 2, 0, 0, 0xF8, 0xAC, 0x81}), false, "1 to 1 elements"},
    };
}

// A page of grey ink around the operators, in a whole job.
std::string Job(const std::string& ops, const std::string& beforePage = std::string()) {
    // beforePage goes between opening the data source and beginning the page, and ops inside the
    // page after the grey ink is set. Both must consist of whole operators, since an attribute
    // left open would attach to the fixed operator that follows, for ops the EndPage 0x44.
    return ") HP-PCL XL;2;1;decoder test\n" +
           Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F, 0x41}) +
           Bytes({0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48}) + beforePage +
           Bytes({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43, 0xC0, 0x01, 0xF8, 0x03, 0x6A, 0xC0, 0x00,
                  0xF8, 0x09, 0x79}) +
           ops + Bytes({0x44, 0x49, 0x42});
}

// The format's attribute table: what the published format refuses, the
// decoder refuses at the value, with the reason.
TEST_F(XlDecoderTest, ValuesTheFormatRefusesAreRefused) {
    for (const FormatCase& c : FormatCases()) {
        xl::Stream s = xl::DecodeStream(Job(c.ops));
        EXPECT_EQ(s.ok, c.accepted) << c.what << ": " << s.error;
        // An accepted case has an empty message, which would be found in any text, so the reason
        // is looked for only in refused ones.
        if (!c.accepted) {
            EXPECT_NE(s.error.find(c.message), std::string::npos) << c.what << ": " << s.error;
        }
    }
    // A real32 that is not finite is refused wherever it stands.
    xl::Stream s = DecodeExact(Bytes({0xC5}) + Real32(std::numeric_limits<float>::quiet_NaN()) +
                               Bytes({0xF8, 0xA6, 0x6F}));
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("a real32 value must be finite"), std::string::npos) << s.error;
    // Off, the table is not consulted.
    xl::Options raw;
    raw.checkFormat = false;
    // The same MiterLength of 10.5 that the table refuses above passes here, so that refusal comes
    // from the table and not from reading the value.
    EXPECT_TRUE(DecodeExact(Bytes({0xC5}) + Real32(10.5f) + Bytes({0xF8, 0x49, 0x73}), raw).ok);
}

TEST_F(XlDecoderTest, AnEmptyStreamIsRefused) {
    // StreamDataLength and the data block agree on 0, so the length comparison has nothing to
    // object to; the refusal comes from the separate rule that ReadStream must bring data.
    const std::string empty = kStreamName + Bytes({0x5B, 0xC2, 0, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, 0x00, 0x5D});
    xl::Stream s = xl::DecodeStream(Job(std::string(), empty));
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("ReadStream of no data"), std::string::npos) << s.error;
    // The same stream with a single byte is accepted, which shows that the emptiness alone was
    // refused and not the place before the page.
    const std::string one = kStreamName + Bytes({0x5B, 0xC2, 1, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, 0x01, 0x00, 0x5D});
    EXPECT_TRUE(xl::DecodeStream(Job(std::string(), one)).ok);
}

// The same cases in the independent interpreter: the decoder's table agrees
// with a real implementation of the format.
TEST_F(XlDecoderTest, TheInterpreterAgreesWithTheTable) {
    MRL_SKIP_WITHOUT_PCLXL_INTERPRETER();
    for (const FormatCase& c : FormatCases()) {
        // The interpreter gets the same bytes as the decoder did in
        // ValuesTheFormatRefusesAreRefused, so a different verdict here means that the two read
        // the format differently.
        pxl::Result r = pxl::Check(Job(c.ops));
        EXPECT_EQ(r.ok, c.accepted) << c.what << ": " << r.output;
        // An accepted job must also have produced its one page; a run that ended without an error
        // but printed nothing would not confirm the case.
        if (c.accepted) {
            EXPECT_EQ(r.pages, 1) << c.what << ": " << r.output;
        }
    }
    pxl::Result empty =
        pxl::Check(Job(std::string(), kStreamName + Bytes({0x5B, 0xC2, 0, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFB, 0x00, 0x5D})));
    EXPECT_FALSE(empty.ok) << empty.output;
    // The interpreter's own name for the error, which ties its refusal to the absent data and not
    // to some other fault in the job.
    EXPECT_NE(empty.output.find("MissingData"), std::string::npos) << empty.output;
}

} // namespace
