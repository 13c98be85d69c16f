// PCL XL decoder for tests: a state machine over the binary stream (header
// line, attribute values, attribute ids, operators, embedded data), with the
// operator and attribute names of PCL XL classes 2.0 and 2.1. Every read is
// bounds-checked first; the first byte that fits no rule ends the decode with
// its offset. Lengths that the stream states twice (point counts, stream, font
// header and character sizes) are checked against the embedded data.
#include "xl_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mrltest {
namespace xl {

namespace {

// Embedded data an operator takes.
enum class DataRule : uint8_t {
    None,        // none may follow
    Required,    // always follows
    WithPoints,  // follows exactly when NumberOfPoints is given (multi-point paths)
    Optional,    // may follow (vendor-unique operators)
};

// One row of the operator table. The data rule steers ReadEmbeddedData, and WithPoints also marks
// an operator as a multi-point path for IsPathOp, so giving that rule to another operator makes
// CheckLengths demand point attributes of it.
struct OpInfo {
    uint8_t tag;
    const char* name;
    DataRule data;
};

// Searched from the top by tag and by name, so the order is free but a repeated tag or name would
// hide its later row. ReadElement tries the data types and the structural tags 0xF8 to 0xFB first;
// an operator with one of those tags would never be reached. A tag that is in none of these groups
// ends the decode.
static constexpr OpInfo kOperators[] = {
    // Session, page and data source.
    {0x41, "BeginSession", DataRule::None},
    {0x42, "EndSession", DataRule::None},
    {0x43, "BeginPage", DataRule::None},
    {0x44, "EndPage", DataRule::None},
    {0x46, "VendorUnique", DataRule::Optional},
    {0x47, "Comment", DataRule::None},
    {0x48, "OpenDataSource", DataRule::None},
    {0x49, "CloseDataSource", DataRule::None},
    {0x4A, "EchoComment", DataRule::None},
    {0x4B, "Query", DataRule::None},
    {0x4C, "Diagnostic3", DataRule::None},
    // Fonts and characters.
    {0x4F, "BeginFontHeader", DataRule::None},
    {0x50, "ReadFontHeader", DataRule::Required},
    {0x51, "EndFontHeader", DataRule::None},
    {0x52, "BeginChar", DataRule::None},
    {0x53, "ReadChar", DataRule::Required},
    {0x54, "EndChar", DataRule::None},
    {0x55, "RemoveFont", DataRule::None},
    {0x56, "SetCharAttributes", DataRule::None},
    {0x57, "SetDefaultGS", DataRule::None},
    {0x58, "SetColorTreatment", DataRule::None},
    // User-defined streams.
    {0x5B, "BeginStream", DataRule::None},
    {0x5C, "ReadStream", DataRule::Required},
    {0x5D, "EndStream", DataRule::None},
    {0x5E, "ExecStream", DataRule::None},
    {0x5F, "RemoveStream", DataRule::None},
    // Graphics state.
    {0x60, "PopGS", DataRule::None},
    {0x61, "PushGS", DataRule::None},
    {0x62, "SetClipReplace", DataRule::None},
    {0x63, "SetBrushSource", DataRule::None},
    {0x64, "SetCharAngle", DataRule::None},
    {0x65, "SetCharScale", DataRule::None},
    {0x66, "SetCharShear", DataRule::None},
    {0x67, "SetClipIntersect", DataRule::None},
    {0x68, "SetClipRectangle", DataRule::None},
    {0x69, "SetClipToPage", DataRule::None},
    {0x6A, "SetColorSpace", DataRule::None},
    {0x6B, "SetCursor", DataRule::None},
    {0x6C, "SetCursorRel", DataRule::None},
    {0x6D, "SetHalftoneMethod", DataRule::None},
    {0x6E, "SetFillMode", DataRule::None},
    {0x6F, "SetFont", DataRule::None},
    {0x70, "SetLineDash", DataRule::None},
    {0x71, "SetLineCap", DataRule::None},
    {0x72, "SetLineJoin", DataRule::None},
    {0x73, "SetMiterLimit", DataRule::None},
    {0x74, "SetPageDefaultCTM", DataRule::None},
    {0x75, "SetPageOrigin", DataRule::None},
    {0x76, "SetPageRotation", DataRule::None},
    {0x77, "SetPageScale", DataRule::None},
    {0x78, "SetPaintTxMode", DataRule::None},
    {0x79, "SetPenSource", DataRule::None},
    {0x7A, "SetPenWidth", DataRule::None},
    {0x7B, "SetROP", DataRule::None},
    {0x7C, "SetSourceTxMode", DataRule::None},
    {0x7D, "SetCharBoldValue", DataRule::None},
    {0x7E, "SetNeutralAxis", DataRule::None},
    {0x7F, "SetClipMode", DataRule::None},
    {0x80, "SetPathToClip", DataRule::None},
    {0x81, "SetCharSubMode", DataRule::None},
    {0x82, "BeginUserDefinedLineCap", DataRule::None},
    {0x83, "EndUserDefinedLineCap", DataRule::None},
    // Paths and shapes.
    {0x84, "CloseSubPath", DataRule::None},
    {0x85, "NewPath", DataRule::None},
    {0x86, "PaintPath", DataRule::None},
    {0x91, "ArcPath", DataRule::None},
    {0x92, "SetColorTrapping", DataRule::None},
    {0x93, "BezierPath", DataRule::WithPoints},
    {0x94, "SetAdaptiveHalftoning", DataRule::None},
    {0x95, "BezierRelPath", DataRule::WithPoints},
    {0x96, "Chord", DataRule::None},
    {0x97, "ChordPath", DataRule::None},
    {0x98, "Ellipse", DataRule::None},
    {0x99, "EllipsePath", DataRule::None},
    {0x9B, "LinePath", DataRule::WithPoints},
    {0x9D, "LineRelPath", DataRule::WithPoints},
    {0x9E, "Pie", DataRule::None},
    {0x9F, "PiePath", DataRule::None},
    {0xA0, "Rectangle", DataRule::None},
    {0xA1, "RectanglePath", DataRule::None},
    {0xA2, "RoundRectangle", DataRule::None},
    {0xA3, "RoundRectanglePath", DataRule::None},
    // Text.
    {0xA8, "Text", DataRule::None},
    {0xA9, "TextPath", DataRule::None},
    // Images, raster patterns and scan lines.
    {0xB0, "BeginImage", DataRule::None},
    {0xB1, "ReadImage", DataRule::Required},
    {0xB2, "EndImage", DataRule::None},
    {0xB3, "BeginRastPattern", DataRule::None},
    {0xB4, "ReadRastPattern", DataRule::Required},
    {0xB5, "EndRastPattern", DataRule::None},
    {0xB6, "BeginScan", DataRule::None},
    {0xB8, "EndScan", DataRule::None},
    {0xB9, "ScanLineRel", DataRule::Required},
};

// What the format accepts for an attribute (classes 2.0 and 2.1): the shapes and element types of its value, the
// element count of an array, and for some the range of every element.
// Shapes and element types are bit sets.
enum : uint8_t { kScalar = 1, kArray = 2, kXY = 4, kBox = 8 };
// Bit i stands for element type i, and bit i of the shapes above for row i of kShapes, because
// CheckAttribute tests 1u << elem and 1u << shape. For a uint16_xy (tag 0xD1) these are element 1
// and shape 2, tested as kUS = 2 and kXY = 4. A new order in one place needs the same order in the
// others.
enum : uint8_t { kUB = 1, kUS = 2, kUL = 4, kSS = 8, kSL = 16, kRL = 32 };

// One row of the attribute table. The counts are looked at for arrays only and lo and hi only when
// ranged is set, so the defaults put no limit on a value.
struct AttrInfo {
    // One byte is enough for the ids listed here; a uint16 id above 0xFF in the stream matches no
    // row and is refused as unknown.
    uint8_t id;
    const char* name;
    uint8_t shapes;        // kScalar | kArray | kXY | kBox
    uint8_t elements;      // kUB .. kRL
    uint16_t minCount = 0; // arrays: fewest elements
    uint16_t maxCount = 0; // arrays: most elements; 0 for no limit
    bool ranged = false;   // every element lies in [lo, hi]
    double lo = 0, hi = 0;
};

// Limits the type alone: an array attribute made with this accepts zero elements as well.
constexpr AttrInfo Attr(uint8_t id, const char* name, uint8_t shapes, uint8_t elements) {
    return AttrInfo{id, name, shapes, elements};
}
// Limits the element count of an array, both ends included. LineDashStyle with 1 and 20 refuses an
// empty array and one of 21 elements; a maxCount of 0 would lift the upper limit.
constexpr AttrInfo Sized(uint8_t id, const char* name, uint8_t elements, uint16_t minCount, uint16_t maxCount) {
    return AttrInfo{id, name, kArray, elements, minCount, maxCount};
}
// Both ends belong to the range and it holds for each element by itself, so both numbers of a
// PageScale pair must lie in 0 to 32767.
constexpr AttrInfo Ranged(uint8_t id, const char* name, uint8_t shapes, uint8_t elements, double lo, double hi) {
    return AttrInfo{id, name, shapes, elements, 0, 0, true, lo, hi};
}
// An enumeration or a flag: one ubyte.
constexpr AttrInfo Enum(uint8_t id, const char* name) { return Attr(id, name, kScalar, kUB); }
// An attribute whose only value is 0.
constexpr AttrInfo Zero(uint8_t id, const char* name) { return Ranged(id, name, kScalar, kUB, 0, 0); }

constexpr uint8_t kInt16s = kUB | kUS | kSS;  // the integer coordinate types

// Serves two checks of different strength: an id without a row ends the decode whatever the
// options say, while the shapes, types, counts and ranges matter only with checkFormat. The first
// row with an id or a name wins, so neither may appear twice.
static constexpr AttrInfo kAttributes[] = {
    // Colour and brushes.
    Enum(0x02, "PaletteDepth"),
    Enum(0x03, "ColorSpace"),
    Zero(0x04, "NullBrush"),
    Zero(0x05, "NullPen"),
    Attr(0x06, "PaletteData", kArray, kUB),
    Attr(0x08, "PatternSelectID", kScalar, kSS),
    Attr(0x09, "GrayLevel", kScalar, kUB | kRL),
    Sized(0x0B, "RGBColor", kUB | kRL, 3, 3),
    Attr(0x0C, "PatternOrigin", kXY, kSS),
    Attr(0x0D, "NewDestinationSize", kXY, kUS),
    Attr(0x0E, "PrimaryArray", kArray, kUB),
    Enum(0x0F, "PrimaryDepth"),
    Enum(0x11, "ColorimetricColorSpace"),
    Attr(0x12, "XYChromaticities", kArray, kRL),
    Attr(0x13, "WhiteReferencePoint", kArray, kRL),
    Attr(0x14, "CRGBMinMax", kArray, kRL),
    Attr(0x15, "GammaGain", kArray, kRL),
    Enum(0x1D, "AllObjectTypes"),
    Enum(0x1E, "TextObjects"),
    Enum(0x1F, "VectorObjects"),
    Enum(0x20, "RasterObjects"),
    // Halftones, media and page.
    Enum(0x21, "DeviceMatrix"),
    Enum(0x22, "DitherMatrixDataType"),
    Attr(0x23, "DitherOrigin", kXY, kInt16s),
    Enum(0x24, "MediaDestination"),
    Attr(0x25, "MediaSize", kScalar | kArray, kUB),
    Enum(0x26, "MediaSource"),
    Attr(0x27, "MediaType", kArray, kUB),
    Enum(0x28, "Orientation"),
    Attr(0x29, "PageAngle", kScalar, kUS | kSS),
    Attr(0x2A, "PageOrigin", kXY, kInt16s),
    Ranged(0x2B, "PageScale", kXY, kUB | kUS | kRL, 0, 32767),
    Enum(0x2C, "ROP3"),
    Enum(0x2D, "TxMode"),
    Attr(0x2F, "CustomMediaSize", kXY, kUS | kRL),
    Enum(0x30, "CustomMediaSizeUnits"),
    Attr(0x31, "PageCopies", kScalar, kUS),
    Attr(0x32, "DitherMatrixSize", kXY, kUS),
    Enum(0x33, "DitherMatrixDepth"),
    Enum(0x34, "SimplexPageMode"),
    Enum(0x35, "DuplexPageMode"),
    Enum(0x36, "DuplexPageSide"),
    // Paths, lines and clipping.
    Enum(0x41, "ArcDirection"),
    Attr(0x42, "BoundingBox", kBox, kInt16s),
    Attr(0x43, "DashOffset", kScalar, kInt16s),
    Attr(0x44, "EllipseDimension", kXY, kUB | kUS),
    Attr(0x45, "EndPoint", kXY, kInt16s),
    Enum(0x46, "FillMode"),
    Enum(0x47, "LineCapStyle"),
    Enum(0x48, "LineJoinStyle"),
    Attr(0x49, "MiterLength", kScalar, kUB | kUS),
    Sized(0x4A, "LineDashStyle", kInt16s, 1, 20),
    Attr(0x4B, "PenWidth", kScalar, kUB | kUS),
    Attr(0x4C, "Point", kXY, kInt16s),
    Attr(0x4D, "NumberOfPoints", kScalar, kUB | kUS),
    Zero(0x4E, "SolidLine"),
    Attr(0x4F, "StartPoint", kXY, kInt16s),
    Enum(0x50, "PointType"),
    Attr(0x51, "ControlPoint1", kXY, kInt16s),
    Attr(0x52, "ControlPoint2", kXY, kInt16s),
    Enum(0x53, "ClipRegion"),
    Enum(0x54, "ClipMode"),
    // Images and raster patterns.
    Enum(0x62, "ColorDepth"),
    Attr(0x63, "BlockHeight", kScalar, kUS),
    Enum(0x64, "ColorMapping"),
    Enum(0x65, "CompressMode"),
    Attr(0x66, "DestinationBox", kBox, kUS),
    Attr(0x67, "DestinationSize", kXY, kUS),
    Enum(0x68, "PatternPersistence"),
    Attr(0x69, "PatternDefineID", kScalar, kSS),
    Ranged(0x6B, "SourceHeight", kScalar, kUS, 1, 65535),
    Ranged(0x6C, "SourceWidth", kScalar, kUS, 1, 65535),
    Attr(0x6D, "StartLine", kScalar, kUS),
    Attr(0x6E, "PadBytesMultiple", kScalar, kUB),
    Attr(0x6F, "BlockByteLength", kScalar, kUL),
    Attr(0x73, "NumberOfScanLines", kScalar, kUS),
    // Session, data source, comments and streams.
    Attr(0x81, "CommentData", kArray, kUB | kUS),
    Enum(0x82, "DataOrg"),
    Enum(0x86, "Measure"),
    Enum(0x88, "SourceType"),
    Attr(0x89, "UnitsPerMeasure", kXY, kUS | kRL),
    Attr(0x8A, "QueryKey", kArray, kUB | kUS),
    Attr(0x8B, "StreamName", kArray, kUB | kUS),
    Attr(0x8C, "StreamDataLength", kScalar, kUL),
    Enum(0x8F, "ErrorReport"),
    Attr(0x91, "VUExtension", kScalar, kUL),
    // Fonts and text.
    Ranged(0xA1, "CharAngle", kScalar, kUS | kSS | kRL, -360, 360),
    Attr(0xA2, "CharCode", kScalar, kUB | kUS),
    // uint16 and uint32: both are written and taken.
    Attr(0xA3, "CharDataSize", kScalar, kUS | kUL),
    Ranged(0xA4, "CharScale", kXY, kUB | kUS | kRL, -32768, 32767),
    Ranged(0xA5, "CharShear", kXY, kUB | kUS | kSS | kRL, -32768, 32767),
    Attr(0xA6, "CharSize", kScalar, kUB | kUS | kRL),
    Attr(0xA7, "FontHeaderLength", kScalar, kUS),
    Attr(0xA8, "FontName", kArray, kUB | kUS),
    Zero(0xA9, "FontFormat"),
    Attr(0xAA, "SymbolSet", kScalar, kUS),
    Attr(0xAB, "TextData", kArray, kUB | kUS),
    Sized(0xAC, "CharSubModeArray", kUB, 1, 1),
    Enum(0xAD, "WritingMode"),
    Attr(0xAF, "XSpacingData", kArray, kInt16s),
    Attr(0xB0, "YSpacingData", kArray, kInt16s),
    Ranged(0xB1, "CharBoldValue", kScalar, kRL, 0, 1),
};

// Data types: the tag's high five bits give the shape, its low three bits the
// element type (0 ubyte, 1 uint16, 2 uint32, 3 sint16, 4 sint32, 5 real32;
// 6 and 7 are reserved).
enum class Shape : uint8_t { Scalar, Array, XY, Box };

struct ShapeInfo {
    uint8_t base;      // tag of the ubyte form
    Shape shape;
    size_t elements;   // fixed element count; 0 for arrays (count in the stream)
};

// The row index is used as the shape number throughout: it selects the row of kTypeNames and the
// bit in AttrInfo::shapes. The bases are written out because they are not evenly spaced: the box
// types start 0x10 after the xy types, not 8.
static constexpr ShapeInfo kShapes[] = {
    {0xC0, Shape::Scalar, 1},  // ubyte .. real32
    {0xC8, Shape::Array, 0},   // ubyte_array .. real32_array
    {0xD0, Shape::XY, 2},      // ubyte_xy .. real32_xy
    {0xE0, Shape::Box, 4},     // ubyte_box .. real32_box
};

// Stops short of the reserved element types, so a tag such as 0xC6 is no data type for FindType
// and ends up as an unknown tag.
static constexpr size_t kElementTypes = 6;

// Element sizes in bytes, by element type.
static constexpr size_t kElementSize[kElementTypes] = {1, 2, 4, 2, 4, 4};

// Type names, by shape (rows in kShapes order) and element type.
static constexpr const char* kTypeNames[4][kElementTypes] = {
    {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"},
    {"ubyte_array", "uint16_array", "uint32_array", "sint16_array", "sint32_array", "real32_array"},
    {"ubyte_xy", "uint16_xy", "uint32_xy", "sint16_xy", "sint32_xy", "real32_xy"},
    {"ubyte_box", "uint16_box", "uint32_box", "sint16_box", "sint32_box", "real32_box"},
};

// Compares the number of rows only; that the rows stand in the same order has to be kept by hand.
static_assert(sizeof kShapes / sizeof kShapes[0] == sizeof kTypeNames / sizeof kTypeNames[0],
              "one row of type names per shape");

// Structural tags.
constexpr uint8_t kAttrUByte = 0xF8;     // attribute id, one byte
constexpr uint8_t kAttrUInt16 = 0xF9;    // attribute id, uint16
constexpr uint8_t kDataLength = 0xFA;    // embedded data, uint32 length
constexpr uint8_t kDataLengthByte = 0xFB;  // embedded data, ubyte length
// Data-type tags the decoder asks for by name: the first two are the only ones accepted for an
// array's length, and real32 is refused where an integer is needed.
constexpr uint8_t kTagUByte = 0xC0;
constexpr uint8_t kTagUInt16 = 0xC1;
constexpr uint8_t kTagReal32 = 0xC5;

// Attributes the decoder itself reads.
constexpr uint16_t kNumberOfPoints = 0x4D;
constexpr uint16_t kPointType = 0x50;

constexpr char kUel[] = "\x1B%-12345X";
// One less than sizeof, which counts the terminating NUL that the stream does not contain.
constexpr size_t kUelSize = sizeof kUel - 1;
constexpr char kHeaderPrefix[] = ") HP-PCL XL;";
constexpr size_t kHeaderPrefixSize = sizeof kHeaderPrefix - 1;

// Multi-point path PointType values: bytes per coordinate.
static constexpr size_t kPointTypeSize[] = {
    1,  // 0 ubyte
    1,  // 1 sbyte
    2,  // 2 uint16
    2,  // 3 sint16
};

// Null for a tag without a row. ReadEmbeddedData uses the result without testing it, which holds
// because ReadElement lets only listed tags become the pending operator.
const OpInfo* FindOp(uint8_t tag) {
    for (const OpInfo& o : kOperators)
        if (o.tag == tag) return &o;
    return nullptr;
}

// Splits a data-type tag into its row in kShapes and its element type: 0xD3 lies 3 above the base
// 0xD0, which gives row 2 and element 3, a sint16_xy. On false the two outputs are left unset, so
// callers must test the result before using them.
bool FindType(uint8_t tag, size_t* shapeIndex, size_t* elem) {
    for (size_t s = 0; s < sizeof kShapes / sizeof kShapes[0]; ++s) {
        if (tag >= kShapes[s].base && tag < kShapes[s].base + kElementTypes) {
            *shapeIndex = s;
            *elem = tag - kShapes[s].base;
            return true;
        }
    }
    return false;
}

const AttrInfo* FindAttr(uint16_t id) {
    for (const AttrInfo& a : kAttributes)
        if (a.id == id) return &a;
    return nullptr;
}

// The names of the members of a bit set, "ubyte, uint16".
std::string SetNames(uint8_t set, const char* const* names, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        if (set & (1u << i)) s += std::string(s.empty() ? "" : ", ") + names[i];
    return s;
}

// The digits are a minimum width, not a limit: 0x5 prints as 0x05, while a uint16 id of 0x1234
// still shows all four digits.
std::string Hex(unsigned v, int digits = 2) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// Nine significant digits tell any two real32 values apart, and whole numbers below a thousand
// million print in full. Larger uint32 values come out rounded with an exponent, so this text is
// for reading, not for comparing.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Line ends and tabs count as unprintable, so an array holding one is shown as numbers and a
// message stays on one line. An empty string passes; Value::str tests for that case itself.
bool IsPrintable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Op::get returns a reference and needs an object to refer to when the attribute is missing; a
// static one outlives each caller.
const Value& EmptyValue() {
    static const Value empty;
    return empty;
}

// True for the four operators under the WithPoints rule: BezierPath, BezierRelPath, LinePath and
// LineRelPath.
bool IsPathOp(uint8_t tag) {
    const OpInfo* o = FindOp(tag);
    return o && o->data == DataRule::WithPoints;
}

bool IsBezier(uint8_t tag) { return tag == 0x93 || tag == 0x95; }

// The decoder proper: one function per state, each returning the next state.
class Decoder {
public:
    // Keeps the data pointer and a reference to the result, so both must live until Run returns.
    // An offset at or past the size is allowed and reads as the end of the data.
    Decoder(const uint8_t* data, size_t size, size_t begin, const Options& options, Stream& out)
        : p_(data), n_(size), pos_(begin), opt_(options), out_(out) {}

    // Drives the states until one ends the decode. An operator with two attributes goes through
    // Element and AttributeId twice, then Element and EmbeddedData. Each function leaves pos_
    // behind what it has consumed, and one round of these states takes at least one byte, so the
    // loop ends on any input.
    void Run() {
        out_.begin = pos_;
        State s = opt_.expectHeader ? State::Header : State::Element;
        while (s != State::Done && s != State::Failed) {
            switch (s) {
            case State::Header: s = ReadHeader(); break;
            case State::Element: s = ReadElement(); break;
            case State::AttributeId: s = ReadAttributeId(); break;
            case State::EmbeddedData: s = ReadEmbeddedData(); break;
            case State::Done:
            case State::Failed: break;
            }
        }
        out_.ok = s == State::Done;
        // After success this is where reading stopped, which at a universal exit is its first byte
        // and not the byte behind it. After a failure it is the offset of the error, and the
        // operators finished before it stay in the result.
        out_.end = out_.ok ? pos_ : out_.errorOffset;
    }

private:
    enum class State {
        Header,        // the stream header line
        Element,       // between attributes and operators: a value, an operator or the end
        AttributeId,   // a value was read: its attribute id must follow
        EmbeddedData,  // an operator was read: its embedded data may follow
        Done,
        Failed,
    };

    // Records the message and gives back Failed, so that a state can leave with one return. A
    // second call would overwrite the first message, which is why the decode must stop at the
    // first failure.
    State Fail(size_t at, const std::string& what) {
        out_.errorOffset = at;
        out_.error = "offset " + std::to_string(at) + ": " + what;
        return State::Failed;
    }

    // Zero when the offset lies past the end, where the plain subtraction would wrap to a huge
    // number.
    size_t Left(size_t at) const { return at < n_ ? n_ - at : 0; }
    // Compares the count with what is left instead of adding it to the offset, because a length
    // taken from the stream could make that sum wrap where size_t has 32 bits.
    bool Has(size_t at, size_t count) const { return count <= Left(at); }
    // Low byte first: the bytes 34 12 read as 0x1234. Neither this nor U32 looks at the bounds, so
    // the caller has to ask Has before.
    uint16_t U16(size_t at) const { return (uint16_t)(p_[at] | (p_[at + 1] << 8)); }
    // The casts come before the shifts because a byte is promoted to int, and a top byte of 0x80
    // or more shifted by 24 would run into the sign bit.
    uint32_t U32(size_t at) const {
        return (uint32_t)p_[at] | ((uint32_t)p_[at + 1] << 8) | ((uint32_t)p_[at + 2] << 16) |
               ((uint32_t)p_[at + 3] << 24);
    }

    // A double holds the values of all six element types exactly, so one vector of doubles serves
    // them all. The signed types reinterpret the unsigned reading: FE FF as sint16 is 0xFFFE,
    // which becomes -2.
    double ReadNumber(size_t at, size_t elem) const {
        switch (elem) {
        case 0: return p_[at];
        case 1: return U16(at);
        case 2: return U32(at);
        case 3: return (int16_t)U16(at);
        case 4: return (int32_t)U32(at);
        default: {
            uint32_t bits = U32(at);
            float f;
            // Copies the bit pattern, since reading the bytes through a float pointer would break
            // the alignment and aliasing rules.
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        }
    }

    // ") HP-PCL XL;" class ";" revision [";" comment] LF.
    State ReadHeader() {
        size_t at = pos_;
        if (!Has(at, 1)) return Fail(at, "no stream header line: the data is empty");
        // The bytes that announce the other two encodings get messages of their own; the prefix
        // test below would refuse them too, but without saying why.
        if (p_[at] == '(') return Fail(at, "high-byte-first binding '(' is not read");
        if (p_[at] == '\'') return Fail(at, "ASCII binding is not read");
        if (!Has(at, kHeaderPrefixSize) || std::memcmp(p_ + at, kHeaderPrefix, kHeaderPrefixSize) != 0)
            return Fail(at, "no stream header line \") HP-PCL XL;\"");
        // The line is printable text up to its LF: anything else ends it, so
        // a line missing its LF never borrows one from the binary data.
        size_t lineEnd = at;
        while (lineEnd < n_ && p_[lineEnd] >= 0x20 && p_[lineEnd] <= 0x7E) ++lineEnd;
        if (lineEnd >= n_ || p_[lineEnd] != '\n') return Fail(at, "stream header line without LF");

        size_t q = at + kHeaderPrefixSize;
        int cls = 0, rev = 0;
        // ReadHeaderNumber has already recorded the error, so this returns Failed directly;
        // another Fail would replace the more exact message.
        if (!ReadHeaderNumber(&q, lineEnd, "protocol class", &cls)) return State::Failed;
        if (q >= lineEnd || p_[q] != ';') return Fail(q, "';' expected after the protocol class");
        ++q;
        if (!ReadHeaderNumber(&q, lineEnd, "protocol revision", &rev)) return State::Failed;
        std::string comment;
        if (q < lineEnd) {
            if (p_[q] != ';') return Fail(q, "';' or LF expected after the protocol revision");
            // Takes what lies between this semicolon and the LF, further semicolons included. A
            // line that goes on with 2;1;abc after the prefix gives class 2, revision 1 and the
            // comment abc.
            comment.assign((const char*)p_ + q + 1, lineEnd - q - 1);
        }
        // The numbers are judged only after the whole line has been parsed, so a malformed line is
        // reported as malformed first. Both messages point at the class number, the revision's
        // too.
        if (cls != 2)
            return Fail(at + kHeaderPrefixSize, "protocol class " + std::to_string(cls) + " is not class 2");
        if (rev != 0 && rev != 1)
            return Fail(at + kHeaderPrefixSize, "protocol revision " + std::to_string(rev) + " is not 0 or 1");

        // The header is filled in only after the last check, so hasHeader stays unset for a line
        // that was refused.
        out_.hasHeader = true;
        out_.header.offset = at;
        out_.header.binding = (char)p_[at];
        out_.header.protocolClass = cls;
        out_.header.revision = rev;
        out_.header.comment = comment;
        // Keeps the LF, on which Stream::str relies to end the header's row.
        out_.header.line.assign((const char*)p_ + at, lineEnd + 1 - at);
        pos_ = lineEnd + 1;
        return State::Element;
    }

    // Up to four digits; false (after Fail) when there are none.
    bool ReadHeaderNumber(size_t* q, size_t lineEnd, const char* what, int* value) {
        // The limit of four digits keeps the int far from overflow. Of 20000 the first four digits
        // are taken, and the caller then fails on the fifth, where it expects a semicolon or the
        // line end.
        size_t from = *q;
        int v = 0;
        while (*q < lineEnd && p_[*q] >= '0' && p_[*q] <= '9' && *q - from < 4) {
            v = v * 10 + (p_[*q] - '0');
            ++*q;
        }
        if (*q == from) {
            Fail(from, std::string(what) + ": digits expected");
            return false;
        }
        *value = v;
        return true;
    }

    // Chooses the next state from one byte. Attributes come before their operator in the stream,
    // so reaching the end or a universal exit with some still pending is an error, not a normal
    // end.
    State ReadElement() {
        size_t at = pos_;
        if (!Has(at, 1)) {
            if (!pending_.attrs.empty())
                return Fail(at, "attributes at offset " + std::to_string(pending_.start) +
                                    " are not followed by an operator (end of data)");
            return State::Done;
        }
        uint8_t b = p_[at];
        // The universal exit is looked for only here, between elements, so the same bytes inside
        // an array or embedded data do not end the stream. pos_ stays on the ESC, which lets
        // SplitJob read the exit again as the first line of the tail.
        if (opt_.stopAtUel && b == 0x1B && Has(at, kUelSize) && std::memcmp(p_ + at, kUel, kUelSize) == 0) {
            if (!pending_.attrs.empty())
                return Fail(at, "attributes at offset " + std::to_string(pending_.start) +
                                    " are not followed by an operator (universal exit)");
            return State::Done;
        }
        size_t shape, elem;
        if (FindType(b, &shape, &elem)) return ReadValue(shape, elem);
        if (b == kAttrUByte || b == kAttrUInt16) return Fail(at, "attribute id without a value before it");
        // ReadEmbeddedData consumes the data that belongs to an operator, so a length tag met here
        // has no operator to go with it.
        if (b == kDataLength || b == kDataLengthByte)
            return Fail(at, "embedded data that no operator before it takes");
        const OpInfo* info = FindOp(b);
        if (!info) return Fail(at, "unknown tag " + Hex(b));
        // With attributes, the start was set by the first value and stays there. For C0 05 F8 03
        // 6A at offset 10 the start is 10 and the operator's own offset 14; an operator without
        // attributes has both the same.
        if (pending_.attrs.empty()) pending_.start = at;
        pending_.tag = b;
        pending_.offset = at;
        pos_ = at + 1;
        return State::EmbeddedData;
    }

    // Reads one value, and moves pos_ only after the length and the elements are known to be
    // there. C9 C0 02 01 00 02 00 is a uint16_array: the tag and the length datum make a head of 3
    // bytes, two elements a body of 4, and the items are 1 and 2.
    State ReadValue(size_t shape, size_t elem) {
        size_t at = pos_;
        const char* type = kTypeNames[shape][elem];
        Value v;
        v.tag = p_[at];
        v.offset = at;
        size_t head = 1;
        size_t count = kShapes[shape].elements;
        if (kShapes[shape].shape == Shape::Array) {
            if (!Has(at, 2)) return Fail(at, std::string("truncated ") + type + ": no length datum");
            // An array's length is a datum with a type tag of its own. The tag is kept in the
            // value, so that a ubyte length can be told from a uint16 one with the same number.
            v.lengthTag = p_[at + 1];
            if (v.lengthTag == kTagUByte) {
                if (!Has(at, 3)) return Fail(at, std::string("truncated ") + type + ": ubyte length cut off");
                count = p_[at + 2];
                head = 3;
            } else if (v.lengthTag == kTagUInt16) {
                if (!Has(at, 4)) return Fail(at, std::string("truncated ") + type + ": uint16 length cut off");
                count = U16(at + 2);
                head = 4;
            } else {
                return Fail(at + 1, std::string(type) + " length must be a ubyte or uint16 datum, not tag " +
                                        Hex(v.lengthTag));
            }
        }
        // Cannot overflow: the count is at most 65535 and an element at most 4 bytes, which makes
        // 262140.
        size_t body = count * kElementSize[elem];
        if (!Has(at + head, body))
            return Fail(at, std::string("truncated ") + type + " of " + std::to_string(count) + " elements: " +
                                std::to_string(body) + " bytes needed, " + std::to_string(Left(at + head)) +
                                " left");
        v.items.reserve(count);
        for (size_t i = 0; i < count; ++i) v.items.push_back(ReadNumber(at + head + i * kElementSize[elem], elem));
        // Only ubyte arrays keep their raw bytes beside the numbers; Value::str depends on this to
        // choose between text and numbers.
        if (kShapes[shape].shape == Shape::Array && elem == 0) v.bytes.assign((const char*)p_ + at + head, count);
        if (pending_.attrs.empty()) pending_.start = at;
        value_ = std::move(v);
        pos_ = at + head + body;
        return State::AttributeId;
    }

    // Joins the waiting value with the id behind it. What a value is for is known only now, so
    // complaints about its type or range are raised here and point back to the value's offset, not
    // to the id's.
    State ReadAttributeId() {
        size_t at = pos_;
        std::string valueAt = "value at offset " + std::to_string(value_.offset);
        if (!Has(at, 1)) return Fail(at, valueAt + " is not followed by an attribute id (end of data)");
        Attribute a;
        a.idTag = p_[at];
        if (a.idTag == kAttrUByte) {
            if (!Has(at, 2)) return Fail(at, "truncated attribute id");
            a.id = p_[at + 1];
            pos_ = at + 2;
        } else if (a.idTag == kAttrUInt16) {
            if (!Has(at, 3)) return Fail(at, "truncated attribute id");
            a.id = U16(at + 1);
            pos_ = at + 3;
        } else {
            return Fail(at, valueAt + " is not followed by an attribute id but by " + Hex(a.idTag));
        }
        // Must stay ahead of the format check, which dereferences the result of FindAttr. It
        // applies with checkFormat off as well.
        if (!AttributeName(a.id)) return Fail(at, "unknown attribute id " + Hex(a.id));
        // Looks at the pending operator only, so the next operator may use the same id again. The
        // id is compared as a number, which means that the one-byte and the uint16 form of an id
        // count as the same attribute.
        if (pending_.find(a.id))
            return Fail(value_.offset, std::string("attribute ") + AttributeName(a.id) + " given twice");
        if (opt_.checkFormat) {
            std::string why = CheckAttribute(*FindAttr(a.id), value_);
            if (!why.empty()) return Fail(value_.offset, why);
        }
        a.value = std::move(value_);
        value_ = Value();
        pending_.attrs.push_back(std::move(a));
        return State::Element;
    }

    // What the format's attribute table says of the value; empty when it
    // accepts it.
    static std::string CheckAttribute(const AttrInfo& info, const Value& v) {
        static const char* const kShapeNames[] = {"scalar", "array", "xy", "box"};
        size_t shape = 0, elem = 0;
        // Cannot fail for a value that came through ReadElement, which has already recognised its
        // tag.
        FindType(v.tag, &shape, &elem);
        std::string what = std::string(info.name) + " " + v.str();
        // Shape and element type are tested separately, so each listed shape goes with each listed
        // element type. PenWidth takes a scalar of ubyte or uint16: a uint16_xy gives the shape
        // bit 4, which its set of 1 lacks, and is refused although uint16 itself is accepted.
        if (!(info.shapes & (1u << shape)) || !(info.elements & (1u << elem)))
            return what + ": the format takes " + info.name + " only as " +
                   SetNames(info.shapes, kShapeNames, 4) + " of " + SetNames(info.elements, kTypeNames[0], kElementTypes) +
                   " (IllegalAttributeDataType)";
        // The other shapes have a fixed number of elements that their tag already settles.
        if (kShapes[shape].shape == Shape::Array) {
            if (v.count() < info.minCount || (info.maxCount && v.count() > info.maxCount))
                return what + ": the format takes " + std::to_string(info.minCount) + " to " +
                       (info.maxCount ? std::to_string(info.maxCount) : std::string("any number of")) +
                       " elements (IllegalArraySize)";
        }
        for (double x : v.items) {
            // Refuses infinity and NaN for attributes without a range too. It comes before the
            // range test, so that such a value gets this message and not the one about the limits.
            if (elem == 5 && !std::isfinite(x)) return what + ": a real32 value must be finite";
            if (info.ranged && !(x >= info.lo && x <= info.hi))
                return what + ": the format takes values from " + Number(info.lo) + " to " + Number(info.hi) +
                       " (IllegalAttributeValue)";
        }
        return std::string();
    }

    // Runs after each operator, with data or without, because this is where the finished operator
    // is moved into the result.
    State ReadEmbeddedData() {
        Op& op = pending_;
        const OpInfo* info = FindOp(op.tag);
        // A LinePath with NumberOfPoints must be followed by its points. One without it, given by
        // an EndPoint for example, takes no data, and a length tag after it is an error.
        bool wants = info->data == DataRule::Required ||
                     (info->data == DataRule::WithPoints && op.find(kNumberOfPoints));
        bool may = wants || info->data == DataRule::Optional;
        size_t at = pos_;
        if (Has(at, 1) && (p_[at] == kDataLength || p_[at] == kDataLengthByte)) {
            if (!may) return Fail(at, std::string("embedded data after ") + info->name + ", which takes none here");
            // The head is the tag with its length: FB 03 and FA 03 00 00 00 both announce three
            // bytes, with heads of 2 and 5.
            size_t head = p_[at] == kDataLengthByte ? 2 : 5;
            if (!Has(at, head)) return Fail(at, "truncated embedded-data length");
            size_t len = head == 2 ? p_[at + 1] : U32(at + 1);
            if (!Has(at + head, len))
                return Fail(at, "embedded data of " + std::to_string(len) + " bytes runs past the end: " +
                                    std::to_string(Left(at + head)) + " bytes left");
            op.hasData = true;
            op.dataTag = p_[at];
            // Points at the length tag, not at the first byte of the data.
            op.dataOffset = at;
            op.data.assign((const char*)p_ + at + head, len);
            pos_ = at + head + len;
        } else if (wants) {
            return Fail(at, std::string(info->name) + " at offset " + std::to_string(op.offset) +
                                " is not followed by its embedded data");
        }
        // Comes after the data has been read, since it compares attributes with data, and before
        // the operator is stored, so an operator whose lengths disagree does not appear in the
        // result.
        State s = CheckLengths(op);
        if (s == State::Failed) return s;
        out_.ops.push_back(std::move(op));
        // A moved-from operator may keep old fields such as hasData, and an empty attribute list
        // is what tells ReadElement and ReadValue that a new operator begins.
        pending_ = Op();
        return State::Element;
    }

    // An integer scalar attribute, or a failure at the operator.
    bool Integer(const Op& op, const char* attrName, uint32_t* value, std::string* why) const {
        // Looks the attribute up by name, so the names that CheckLengths passes in must stay spelt
        // as they are in kAttributes.
        const Attribute* a = op.find(std::string(attrName));
        if (!a) {
            *why = std::string(op.name()) + " without " + attrName;
            return false;
        }
        const Value& v = a->value;
        // Needed even though the table restricts types, because checkFormat may be off. The count
        // excludes pairs and boxes, isArray an array of one; what remains is at most a uint32, so
        // the cast below loses nothing.
        if (v.count() != 1 || v.isArray() || v.tag == kTagReal32 || v.num() < 0) {
            *why = std::string(attrName) + " must be a non-negative integer scalar, not " + v.str();
            return false;
        }
        *value = (uint32_t)v.num();
        return true;
    }

    // Lengths the stream states twice must agree.
    State CheckLengths(const Op& op) {
        std::string why;
        uint32_t n = 0;
        const char* sizeAttr = nullptr;
        // These three operators are under the Required rule, so their data has been read by now,
        // though it may be of length zero. A ReadChar with CharDataSize 12 and 11 bytes of data
        // fails at the operator's offset.
        switch (op.tag) {
        case 0x5C: sizeAttr = "StreamDataLength"; break;  // ReadStream
        case 0x53: sizeAttr = "CharDataSize"; break;      // ReadChar
        case 0x50: sizeAttr = "FontHeaderLength"; break;  // ReadFontHeader
        default: break;
        }
        if (sizeAttr) {
            if (!Integer(op, sizeAttr, &n, &why)) return Fail(op.offset, why);
            // An empty stream is consistent in itself, 0 against 0 bytes, so it is refused only
            // when the format is checked.
            if (opt_.checkFormat && op.tag == 0x5C && n == 0)
                return Fail(op.offset, "ReadStream of no data: the format refuses an empty stream (MissingData)");
            if (n != op.data.size())
                return Fail(op.offset, std::string(op.name()) + " " + sizeAttr + " " + std::to_string(n) +
                                           " does not match its " + std::to_string(op.data.size()) +
                                           " bytes of embedded data");
        }
        // Data on a path operator implies that NumberOfPoints was given, so its lookup can fail
        // only for a wrong kind of value, while PointType may be missing altogether. A path
        // without data has nothing to compare.
        if (IsPathOp(op.tag) && op.hasData) {
            uint32_t type = 0;
            if (!Integer(op, "NumberOfPoints", &n, &why) || !Integer(op, "PointType", &type, &why))
                return Fail(op.offset, why);
            // Has to come before the size lookup below, which uses the type as an index.
            if (type >= sizeof kPointTypeSize / sizeof kPointTypeSize[0])
                return Fail(op.offset, "PointType " + std::to_string(type) + " is not 0 to 3");
            // Each curve adds two control points and an end point and starts from the current
            // position, so 6 points are two curves and 4 are refused. Zero points pass.
            if (IsBezier(op.tag) && n % 3 != 0)
                return Fail(op.offset, std::string(op.name()) + " of " + std::to_string(n) +
                                           " points: not whole curves of three points");
            // Two coordinates per point: 3 points of PointType 3 need 3 * 2 * 2 = 12 bytes. The
            // cast widens the count before multiplying, since a uint32 count is possible when the
            // format is not checked.
            size_t want = (size_t)n * 2 * kPointTypeSize[type];
            if (want != op.data.size())
                return Fail(op.offset, std::string(op.name()) + " of " + std::to_string(n) +
                                           " points of PointType " + std::to_string(type) + " needs " +
                                           std::to_string(want) + " bytes of embedded data, not " +
                                           std::to_string(op.data.size()));
        }
        // The caller only tests for Failed and chooses the next state itself.
        return State::Element;
    }

    // The caller's bytes, not owned.
    const uint8_t* p_;
    size_t n_;
    // Offset of the next unread byte, counted from the start of the data and not from where
    // decoding began; reported offsets are therefore positions in the whole buffer, as SplitJob
    // needs them.
    size_t pos_;
    Options opt_;
    Stream& out_;
    Op pending_;    // the operator being read: its attributes so far
    Value value_;   // the value waiting for its attribute id
};

} // namespace

// Null for a tag without a row, so a caller that builds a string from the result must test it
// first.
const char* OperatorName(uint8_t tag) {
    const OpInfo* o = FindOp(tag);
    return o ? o->name : nullptr;
}

const char* AttributeName(uint16_t id) {
    for (const AttrInfo& a : kAttributes)
        if (a.id == id) return a.name;
    return nullptr;
}

// The name must match exactly, case included. The -1 for an unknown name lies outside the range of
// a tag and therefore compares equal to none.
int OperatorTag(const std::string& name) {
    for (const OpInfo& o : kOperators)
        if (name == o.name) return o.tag;
    return -1;
}

// Returns int rather than the id's own type to have room for -1, which must be tested before the
// result is narrowed to an id.
int AttributeId(const std::string& name) {
    for (const AttrInfo& a : kAttributes)
        if (name == a.name) return a.id;
    return -1;
}

// ---- Value

const char* Value::type() const {
    size_t shape, elem;
    return FindType(tag, &shape, &elem) ? kTypeNames[shape][elem] : "none";
}

// False for a tag that is no data type, where the shape would be unset.
bool Value::isArray() const {
    size_t shape, elem;
    return FindType(tag, &shape, &elem) && kShapes[shape].shape == Shape::Array;
}

double Value::num(size_t i) const {
    if (i >= items.size()) {
        // A missing element fails the test instead of reading past the vector, and the 0 returned
        // lets the test run on and report more.
        ADD_FAILURE() << "element " << i << " of " << str() << " does not exist";
        return 0;
    }
    return items[i];
}

std::string Value::str() const {
    if (!tag) return "none";
    std::string s = type();
    if (isArray()) {
        s += "[" + std::to_string(items.size()) + "]";
        // A printable ubyte array is shown as text, as in ubyte_array[3] "ABC"; other values show
        // numbers, as in uint16_xy(600, 600). An empty array falls through and prints as
        // ubyte_array[0]().
        if (!bytes.empty() && IsPrintable(bytes)) return s + " \"" + bytes + "\"";
    }
    s += "(";
    // Keeps a long array from flooding a failure message; the count in brackets still gives its
    // full length.
    const size_t kShown = 16;
    for (size_t i = 0; i < items.size() && i < kShown; ++i) s += (i ? ", " : "") + Number(items[i]);
    if (items.size() > kShown) s += ", ...";
    return s + ")";
}

// ---- Attribute

const char* Attribute::name() const {
    const char* n = AttributeName(id);
    return n ? n : "unknown";
}

// ---- Op

const char* Op::name() const {
    const char* n = OperatorName(tag);
    return n ? n : "unknown";
}

// The decoder refuses an id given twice, so in a decoded operator the first match is the only one.
// The pointer goes into attrs and is valid while that vector is unchanged.
const Attribute* Op::find(uint16_t id) const {
    for (const Attribute& a : attrs)
        if (a.id == id) return &a;
    return nullptr;
}

const Attribute* Op::find(const std::string& attrName) const {
    int id = AttributeId(attrName);
    // A name outside the table is a mistake in the test and fails it. A known attribute that the
    // operator does not have is a normal answer, a null without a failure.
    if (id < 0) {
        ADD_FAILURE() << "PCL XL has no attribute named " << attrName;
        return nullptr;
    }
    return find((uint16_t)id);
}

const Value& Op::get(const std::string& attrName) const {
    const Attribute* a = find(attrName);
    if (!a) {
        // For an attribute the test cannot do without: absence is a failure here, whereas find
        // reports it by null. A name outside the table gives two failures, one from find and this
        // one.
        ADD_FAILURE() << str() << " has no " << attrName;
        return EmptyValue();
    }
    return a->value;
}

std::vector<std::string> Op::attrNames() const {
    std::vector<std::string> names;
    for (const Attribute& a : attrs) names.push_back(a.name());
    return names;
}

std::vector<Point> Op::points() const {
    std::vector<Point> pts;
    const Attribute* type = find(kPointType);
    // Repeats the decoder's checks before anything is indexed, so that an operator without point
    // data ends in a test failure and an empty list. The limit of 3 is the last index of
    // kPointTypeSize.
    if (!IsPathOp(tag) || !hasData || !type || type->value.items.empty() || type->value.items[0] < 0 ||
        type->value.items[0] > 3) {
        ADD_FAILURE() << str() << " holds no points";
        return pts;
    }
    int t = (int)type->value.items[0];
    size_t size = kPointTypeSize[t];
    const uint8_t* d = (const uint8_t*)data.data();
    // Reads one coordinate at a byte offset, low byte first. The type decides the sign: the byte
    // FF is 255 for type 0 and -1 for type 1.
    auto coord = [&](size_t at) -> int32_t {
        switch (t) {
        case 0: return d[at];
        case 1: return (int8_t)d[at];
        case 2: return (uint16_t)(d[at] | (d[at + 1] << 8));
        default: return (int16_t)(d[at] | (d[at + 1] << 8));
        }
    };
    // One step is a pair of coordinates: with PointType 2 the bytes 0A 00 14 00 give the point
    // (10, 20). The condition asks for a whole pair, so coord does not read past the data even if
    // its length is uneven.
    for (size_t at = 0; at + 2 * size <= data.size(); at += 2 * size) pts.emplace_back(coord(at), coord(at + size));
    return pts;
}

std::string Op::str() const {
    std::string s = name();
    for (const Attribute& a : attrs) s += std::string(" ") + a.name() + "=" + a.value.str();
    if (hasData) {
        s += " data " + Hex(dataTag) + "[" + std::to_string(data.size()) + "]";
        // Shows the first 16 bytes only; the bracket before them gives the true length.
        const size_t kShown = 16;
        for (size_t i = 0; i < data.size() && i < kShown; ++i) {
            // Exactly a blank, two hex digits and the NUL. The cast to unsigned char matters for
            // this size, since a negative char would print as eight digits.
            char buf[4];
            std::snprintf(buf, sizeof buf, " %02x", (unsigned char)data[i]);
            s += buf;
        }
        if (data.size() > kShown) s += " ...";
    }
    return s;
}

// ---- Stream

std::vector<std::string> Stream::names() const {
    std::vector<std::string> n;
    for (const Op& op : ops) n.push_back(op.name());
    return n;
}

// Separates a misspelt operator name from an operator that does not occur: without the failure
// both would look like an empty search, because -1 matches no tag.
static int CheckedOperatorTag(const std::string& opName) {
    int tag = OperatorTag(opName);
    if (tag < 0) ADD_FAILURE() << "PCL XL has no operator named " << opName;
    return tag;
}

// Counts from 0 among the operators of that name: nth = 1 gives the second one. The count goes
// down only on a matching tag, because && skips the right side otherwise. Null when there are too
// few.
const Op* Stream::find(const std::string& opName, size_t nth) const {
    int tag = CheckedOperatorTag(opName);
    for (const Op& op : ops)
        if (op.tag == tag && nth-- == 0) return &op;
    return nullptr;
}

// The pointers go into ops, so they hold only while the stream lives and its operators are not
// changed.
std::vector<const Op*> Stream::findAll(const std::string& opName) const {
    std::vector<const Op*> found;
    int tag = CheckedOperatorTag(opName);
    for (const Op& op : ops)
        if (op.tag == tag) found.push_back(&op);
    return found;
}

// Goes through findAll, so a misspelt name fails the test here too instead of passing as a count
// of 0.
size_t Stream::count(const std::string& opName) const { return findAll(opName).size(); }

// One row per operator, headed by its offset. A failed decode lists what was read before the error
// and then the error itself.
std::string Stream::str() const {
    std::string s;
    if (hasHeader) s += "@" + std::to_string(header.offset) + " header " + header.line;
    for (const Op& op : ops) s += "@" + std::to_string(op.offset) + " " + op.str() + "\n";
    if (!ok) s += "error: " + error + "\n";
    return s;
}

// ---- Entry points

Stream Decode(const uint8_t* data, size_t size, size_t begin, const Options& options) {
    Stream out;
    // The decoder fills the result through its reference and can be dropped afterwards; the result
    // holds copies of the bytes, so the caller's buffer may go away too.
    Decoder(data, size, begin, options, out).Run();
    return out;
}

Stream DecodeOps(const std::string& bytes) {
    return Decode((const uint8_t*)bytes.data(), bytes.size(), 0, Options());
}

Stream DecodeStream(const std::string& bytes) {
    Options o;
    // The header is asked for explicitly here; DecodeOps leaves the options at their defaults.
    o.expectHeader = true;
    return Decode((const uint8_t*)bytes.data(), bytes.size(), 0, o);
}

// Takes ints so that a test can list values such as 0xC0 without a narrowing error. Only the low
// eight bits of each are kept, and a 0 becomes a real byte of the string.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += (char)(uint8_t)b;
    return s;
}

// GoogleTest finds these by argument-dependent lookup and uses them to print values and operators
// in failure messages, so they must stay in the namespace of their types.
void PrintTo(const Value& v, std::ostream* os) { *os << v.str(); }
void PrintTo(const Op& op, std::ostream* os) { *os << op.str(); }

} // namespace xl
} // namespace mrltest
