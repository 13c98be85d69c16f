// PCL XL decoder for tests: turns a binary PCL XL stream (protocol class 2,
// low byte first) back into operators with their attributes and embedded
// data, so that tests assert on what was written instead of on byte dumps.
// It checks every tag and length and stops at the first byte it cannot
// account for, reporting its offset; it never reads past the buffer. White
// space between tokens is refused too: the writers never write it, so a byte
// of it is a fault. Every attribute value is checked against the format's
// attribute table (Options::checkFormat), so a stream a printer would refuse
// for a wrong data type, array size or value range is refused here too. It
// does not interpret the page (no graphics state, no attribute lists per
// operator) and does not read the ASCII or
// high-byte-first bindings or protocol classes other than 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace mrltest {
namespace xl {

// One data value: a scalar, an xy pair, a box or an array, of one element type.
struct Value {
    uint8_t tag = 0;            // data-type tag as read (0xC0 ubyte .. 0xE5 real32_box)
    uint8_t lengthTag = 0;      // arrays: the tag of the length datum (0xC0 or 0xC1); else 0
    size_t offset = 0;          // offset of the tag in the decoded buffer
    std::vector<double> items;  // the elements, exact for every element type
    std::string bytes;          // ubyte arrays: the elements as raw bytes

    // The data type's name: "ubyte", "sint16_xy", "uint16_array", "real32_box"...
    const char* type() const;
    bool isArray() const;
    size_t count() const { return items.size(); }
    // Element i; an index out of range is a test failure (and gives 0).
    double num(size_t i = 0) const;
    double x() const { return num(0); }
    double y() const { return num(1); }
    // Readable form: sint16_xy(10, -1), ubyte_array[3] "abc", real32(0.25).
    std::string str() const;
};

// One attribute of an operator: its value followed by its id.
struct Attribute {
    uint16_t id = 0;
    uint8_t idTag = 0;  // 0xF8 (one-byte id) or 0xF9 (two-byte id)
    Value value;
    const char* name() const;
};

// One point of a multi-point path operator's embedded data.
using Point = std::pair<int32_t, int32_t>;

// One operator with the attributes written before it and the embedded data
// written after it.
struct Op {
    uint8_t tag = 0;
    size_t offset = 0;  // offset of the operator byte
    size_t start = 0;   // offset of its first attribute (the operator byte when none)
    std::vector<Attribute> attrs;  // in the order written
    bool hasData = false;
    uint8_t dataTag = 0;    // 0xFB (ubyte length) or 0xFA (uint32 length)
    size_t dataOffset = 0;  // offset of the embedded-data tag
    std::string data;       // the embedded data

    // The operator's name: "BeginSession", "SetCursor"...
    const char* name() const;
    // The attribute of that name or id, or NULL. An attribute name that PCL XL
    // does not have is a test failure.
    const Attribute* find(const std::string& attrName) const;
    const Attribute* find(uint16_t id) const;
    bool has(const std::string& attrName) const { return find(attrName) != nullptr; }
    // The value of that attribute; a missing attribute is a test failure and
    // gives an empty value.
    const Value& get(const std::string& attrName) const;
    // The attribute names in the order written.
    std::vector<std::string> attrNames() const;
    // The points of a multi-point LinePath, LineRelPath, BezierPath or
    // BezierRelPath, decoded by its PointType (relative operators give the
    // offsets as written). An operator without points is a test failure.
    std::vector<Point> points() const;
    // Readable form: SetCursor Point=ubyte_xy(10, 200), embedded data shown
    // by its length form, size and first bytes.
    std::string str() const;
};

// The stream header line: ") HP-PCL XL;2;1;comment" and LF.
struct Header {
    size_t offset = 0;
    char binding = 0;        // ')' : binary, low byte first
    int protocolClass = 0;   // 2
    int revision = 0;        // 0 or 1
    std::string comment;     // the text after the third ';' (empty when none)
    std::string line;        // the exact bytes of the line, LF included
};

// The result of a decode.
struct Stream {
    bool ok = false;
    std::string error;       // "offset N: what was wrong"; empty when ok
    size_t errorOffset = 0;  // offset of the byte that could not be accounted for
    bool hasHeader = false;
    Header header;
    std::vector<Op> ops;     // every operator read (before the error when not ok)
    size_t begin = 0;        // offset where decoding started
    size_t end = 0;          // offset after the last byte accounted for

    std::vector<std::string> names() const;
    // The nth operator of that name (0 = the first), or NULL. An operator name
    // that PCL XL does not have is a test failure.
    const Op* find(const std::string& opName, size_t nth = 0) const;
    std::vector<const Op*> findAll(const std::string& opName) const;
    size_t count(const std::string& opName) const;
    // Every operator on its own line with its offset, and the error if any.
    std::string str() const;
};

struct Options {
    bool expectHeader = false;  // the data starts with the stream header line
    bool stopAtUel = false;     // a universal exit between operators ends the stream
    // Every attribute value is checked against the format's attribute table
    // (the data types, array sizes and, for some, value ranges the format
    // allows; a real32 must be finite) and ReadStream must
    // carry data: a value the format refuses ends the decode at its offset.
    // Off only for tests of the decoder's own reading of every data type.
    bool checkFormat = true;
};

// Decodes bytes [begin, size) of the buffer; offsets are of the whole buffer.
Stream Decode(const uint8_t* data, size_t size, size_t begin, const Options& options);
// Operators only, as the writers produce them: every byte must be accounted for.
Stream DecodeOps(const std::string& bytes);
// The stream header line, then operators to the end.
Stream DecodeStream(const std::string& bytes);

// Names and numbers as PCL XL gives them; NULL or -1 when unknown.
const char* OperatorName(uint8_t tag);
const char* AttributeName(uint16_t id);
int OperatorTag(const std::string& name);
int AttributeId(const std::string& name);

// A hand-written byte sequence: Bytes({0xD0, 10, 200, 0xF8, 0x4C, 0x6B}).
std::string Bytes(std::initializer_list<int> bytes);

void PrintTo(const Value& v, std::ostream* os);
void PrintTo(const Op& op, std::ostream* os);

} // namespace xl
} // namespace mrltest
