// The writer's byte forms: the examples of exact bytes as one table, every
// data type read back by the decoder, and failed writes.
#include "pdev.h"
#include "render_fixture.h"
#include "xl_attr.h"
#include "xl_codes.h"
#include "xl_page.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cstring>
#include <functional>

using namespace mrltest;
using namespace rendertest;

namespace {

std::string B(std::initializer_list<int> bytes) { return xl::Bytes(bytes); }

// Masking and shifting work for negative values too, giving the two's complement pair: -10 becomes
// F6 FF. The signed coordinates and angles below rely on this.
std::string U16(int v) { return B({v & 0xFF, (v >> 8) & 0xFF}); }

// Builds the expected real32 from the float's bit pattern, low byte first: 1.0f is 0x3F800000 and
// comes out as 00 00 80 3F.
std::string F32(float f) {
    DWORD bits;
    memcpy(&bits, &f, 4);
    // The top byte needs no mask because the value is unsigned and 32 bits wide, so the shift by
    // 24 leaves eight bits.
    return B({(int)(bits & 0xFF), (int)((bits >> 8) & 0xFF), (int)((bits >> 16) & 0xFF), (int)(bits >> 24)});
}

// SetPageOrigin (x, y), SetPageScale (s, s) and SetPageRotation as bytes.
std::string Origin(int x, int y) { return B({0xD3}) + U16(x) + U16(y) + B({0xF8, 0x2A, 0x75}); }
std::string Scale(float s) { return B({0xD5}) + F32(s) + F32(s) + B({0xF8, 0x2B, 0x77}); }
// The angle cases feed this the value expected after whole turns are removed: 450 leaves 90, bytes
// 5A 00. An input of 720 leaves 360, not 0, and 360 itself passes unchanged.
std::string Angle(int a) { return B({0xC3}) + U16(a) + B({0xF8, 0x29, 0x76}); }

using Writer = std::function<int(PDEV*)>;

// The tests count on Take() handing over just the bytes written since the last call, so one device
// can serve a whole table of cases.
class XlStreamTest : public WriterTest {};

// The far cursor shows how a point beyond 16 bits is reached. The origin moves by 32767, 32767 and
// 4466, which makes 70000, the cursor is set at (0, 0), and steps of -32768, -32768 and -4464 undo
// the move. The rectangle does the same around its centre (100000, 50): 3 * 32767 + 1699 = 100000.
// Its half sizes are divided by 4, so 100000 gives 25000 and 50 gives 12.
TEST_F(XlStreamTest, ByteExamples) {
    struct Case {
        const char* what;
        Writer write;
        // Compared with its length, so zero bytes inside count as well; an empty string means the
        // writer must put out nothing.
        std::string bytes;
    } cases[] = {
        {"array of 255 elements", [](PDEV* p) { return xl_data_ubyte_array_hdr(p, 255); }, B({0xC8, 0xC0, 0xFF})},
        {"array of 256 elements", [](PDEV* p) { return xl_data_ubyte_array_hdr(p, 256); },
         B({0xC8, 0xC1, 0x00, 0x01})},
        {"uint16 array of 256 elements", [](PDEV* p) { return xl_data_uint16_array_hdr(p, 256); },
         B({0xC9, 0xC1, 0x00, 0x01})},
        {"stream name of 3 bytes",
         [](PDEV* p) { return xl_data_stream_array(p, 3, (const BYTE*)"abc"); },
         B({0xC8, 0xC1, 0x03, 0x00, 'a', 'b', 'c'})},
        {"embedded data of 255 bytes", [](PDEV* p) { return xl_embeddeddata_hdr(p, 255); }, B({0xFB, 0xFF})},
        {"embedded data of 256 bytes", [](PDEV* p) { return xl_embeddeddata_hdr(p, 256); },
         B({0xFA, 0x00, 0x01, 0x00, 0x00})},
        {"attribute id above 255", [](PDEV* p) { return xl_attribute(p, 0x1234); }, B({0xF9, 0x34, 0x12})},
        // The raw writers add no tag: little-endian numbers and bytes as given.
        {"raw uint16", [](PDEV* p) { return xlputuint16(p, 0x1234); }, B({0x34, 0x12})},
        {"raw uint32", [](PDEV* p) { return xlputuint32(p, 0x12345678); }, B({0x78, 0x56, 0x34, 0x12})},
        {"raw bytes", [](PDEV* p) { return xlputbulkdata(p, 3, "a\0b"); }, B({'a', 0, 'b'})},
        {"no raw bytes", [](PDEV* p) { return xlputbulkdata(p, 0, nullptr); }, ""},
        {"SetCursor (10, 200)", [](PDEV* p) { return xl_setcursor(p, 10, 200); },
         B({0xD0, 0x0A, 0xC8, 0xF8, 0x4C, 0x6B})},
        {"SetCursor (10, -1)", [](PDEV* p) { return xl_setcursor(p, 10, -1); },
         B({0xD3, 0x0A, 0x00, 0xFF, 0xFF, 0xF8, 0x4C, 0x6B})},
        {"SetCursor (70000, 10) moves the origin there and back",
         [](PDEV* p) { return xl_setcursor(p, 70000, 10); },
         Origin(32767, 10) + Origin(32767, 0) + Origin(4466, 0) + B({0xD0, 0, 0, 0xF8, 0x4C, 0x6B}) +
             Origin(-32768, -10) + Origin(-32768, 0) + Origin(-4464, 0)},
        {"Rectangle (0, 0)-(200000, 100) centred and scaled down by 4: built as a path, painted in page units",
         [](PDEV* p) { return xl_rectangle(p, 0, 0, 200000, 100); },
         B({0x85}) + Origin(32767, 50) + Origin(32767, 0) + Origin(32767, 0) + Origin(1699, 0) + Scale(4.0f) +
             B({0xE3}) + U16(-25000) + U16(-12) + U16(25000) + U16(12) + B({0xF8, 0x42, 0xA1}) + Scale(0.25f) +
             Origin(-32768, -50) + Origin(-32768, 0) + Origin(-32768, 0) + Origin(-1696, 0) + B({0x86})},
        {"page angle 450", [](PDEV* p) { return xl_setpagerotation(p, 450); }, Angle(90)},
        {"page angle -450", [](PDEV* p) { return xl_setpagerotation(p, -450); }, Angle(-90)},
        {"page angle 720", [](PDEV* p) { return xl_setpagerotation(p, 720); }, Angle(360)},
        {"page angle -720", [](PDEV* p) { return xl_setpagerotation(p, -720); }, Angle(-360)},
        {"page angle 360 as it is", [](PDEV* p) { return xl_setpagerotation(p, 360); }, Angle(360)},
        {"EndPage, copies 0", [](PDEV* p) { return xl_endpage(p, 0); }, B({0x44})},
        {"EndPage, copies 2", [](PDEV* p) { return xl_endpage(p, 2); }, B({0xC1, 0x02, 0x00, 0xF8, 0x31, 0x44})},
        {"VQSR=05", [](PDEV* p) { return xl_setcuredrawmode(p, 1, 1); },
         B({0xC8, 0xC0, 0x07}) + "VQSR=05" + B({0xF8, 0x81, 0x47})},
        {"real32 1.0", [](PDEV* p) { return xl_data_real32(p, 1.0f); }, B({0xC5, 0x00, 0x00, 0x80, 0x3F})},
        {"uint32", [](PDEV* p) { return xl_data_uint32(p, 0x12345678); }, B({0xC2, 0x78, 0x56, 0x34, 0x12})},
    };
    for (const auto& c : cases) {
        // A non-fatal check, so that Take() still runs after a failure and the bytes of this case
        // don't spill into the next comparison.
        EXPECT_EQ(c.write(pdev()), 0) << c.what;
        EXPECT_EQ(Take(), c.bytes) << c.what;
    }
}

// Every data type and length form, read back: a value, an attribute id and
// an operator make a token sequence the decoder accepts.
TEST_F(XlStreamTest, DataTypesReadBack) {
    // Longer than 255 so that the full array needs a 16-bit length. The elements after the first
    // three are zero, which the expected text for 300 elements shows.
    static const BYTE kBytes[300] = {7, 8, 9};
    // 0xFFFF would read back as -1 if the elements were taken as signed, and 256 would read back
    // as 1 if its two bytes were swapped.
    static const WORD kWords[3] = {1, 0xFFFF, 256};
    static const SHORT kShorts[3] = {-1, 32767, -32768};
    struct Case {
        const char* what;
        Writer value;
        // Long arrays are cut after 16 elements and end in "...", so for the 300-byte array the
        // text proves the count and the start, not the tail.
        std::string expected; // the value as the decoder shows it
        // The text can't tell the two length forms apart, so the tag is checked on its own: 0xC0
        // for a one-byte length, 0xC1 for a 16-bit one, 0 for values that are no array. A stream
        // name has 0xC1 even at 2 bytes.
        int lengthTag;        // arrays: the length datum's tag
    } cases[] = {
        {"ubyte", [](PDEV* p) { return xl_data_ubyte(p, 255); }, "ubyte(255)", 0},
        {"uint16", [](PDEV* p) { return xl_data_uint16(p, 65535); }, "uint16(65535)", 0},
        {"uint32", [](PDEV* p) { return xl_data_uint32(p, 123456789u); }, "uint32(123456789)", 0},
        {"sint16", [](PDEV* p) { return xl_data_sint16(p, -32768); }, "sint16(-32768)", 0},
        {"real32", [](PDEV* p) { return xl_data_real32(p, -0.125f); }, "real32(-0.125)", 0},
        {"ubyte xy", [](PDEV* p) { return xl_data_ubyte_xy(p, 1, 255); }, "ubyte_xy(1, 255)", 0},
        {"uint16 xy", [](PDEV* p) { return xl_data_uint16_xy(p, 600, 1200); }, "uint16_xy(600, 1200)", 0},
        {"sint16 xy", [](PDEV* p) { return xl_data_sint16_xy(p, -5, 7); }, "sint16_xy(-5, 7)", 0},
        {"real32 xy", [](PDEV* p) { return xl_data_real32_xy(p, 210.0f, 0.5f); }, "real32_xy(210, 0.5)", 0},
        {"ubyte box", [](PDEV* p) { return xl_data_ubyte_box(p, 1, 2, 3, 4); }, "ubyte_box(1, 2, 3, 4)", 0},
        {"sint16 box", [](PDEV* p) { return xl_data_sint16_box(p, -1, -2, 300, 400); },
         "sint16_box(-1, -2, 300, 400)", 0},
        {"integer point in bytes", [](PDEV* p) { return xl_data_s16or8_xy(p, 0, 255); }, "ubyte_xy(0, 255)", 0},
        {"integer point past a byte", [](PDEV* p) { return xl_data_s16or8_xy(p, 0, 256); }, "sint16_xy(0, 256)",
         0},
        {"negative integer point", [](PDEV* p) { return xl_data_s16or8_xy(p, -1, 0); }, "sint16_xy(-1, 0)", 0},
        {"integer box in bytes", [](PDEV* p) { return xl_data_s16or8_box(p, 0, 0, 255, 255); },
         "ubyte_box(0, 0, 255, 255)", 0},
        {"integer box past a byte", [](PDEV* p) { return xl_data_s16or8_box(p, 0, 0, 255, 256); },
         "sint16_box(0, 0, 255, 256)", 0},
        {"ubyte array", [](PDEV* p) { return xl_data_ubyte_array(p, 3, kBytes); }, "ubyte_array[3](7, 8, 9)",
         0xC0},
        {"long ubyte array", [](PDEV* p) { return xl_data_ubyte_array(p, 300, kBytes); },
         "ubyte_array[300](7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ...)", 0xC1},
        {"uint16 array", [](PDEV* p) { return xl_data_uint16_array(p, 3, kWords); },
         "uint16_array[3](1, 65535, 256)", 0xC0},
        {"sint16 array", [](PDEV* p) { return xl_data_sint16_array(p, 3, kShorts); },
         "sint16_array[3](-1, 32767, -32768)", 0xC0},
        {"empty array", [](PDEV* p) { return xl_data_uint16_array(p, 0, nullptr); }, "uint16_array[0]()", 0xC0},
        {"stream name", [](PDEV* p) { return xl_data_stream_array(p, 2, (const BYTE*)"ab"); },
         "ubyte_array[2] \"ab\"", 0xC1},
    };
    for (const auto& c : cases) {
        // Fatal, unlike the byte table: without the value, the attribute and operator that follow
        // would have nothing to belong to.
        ASSERT_EQ(c.value(pdev()), 0) << c.what;
        ASSERT_EQ(xl_attribute(pdev(), XLA_Point), 0);
        ASSERT_EQ(xl_operator(pdev(), XLO_NewPath), 0);
        // Point carries every data type here: the format's table is not consulted.
        xl::Options raw;
        raw.checkFormat = false;
        std::string bytes = Take();
        xl::Stream s = xl::Decode((const uint8_t*)bytes.data(), bytes.size(), 0, raw);
        // Must hold before ops[0] is touched; the decoder's own text is printed to show where the
        // sequence went wrong.
        ASSERT_EQ(s.ops.size(), 1u) << c.what << "\n" << s.str();
        ASSERT_EQ(s.ops[0].attrs.size(), 1u) << c.what;
        EXPECT_EQ(s.ops[0].attrs[0].value.str(), c.expected) << c.what;
        EXPECT_EQ(s.ops[0].attrs[0].value.lengthTag, c.lengthTag) << c.what;
    }

    // Embedded data in both length forms, streamed in two halves.
    std::string body(300, 'e');
    // The sizes sit on both sides of the change at 255 and 256. With n = 1 the first half is 0
    // bytes long, so an empty piece of data has to be accepted too.
    for (DWORD n : {1u, 255u, 256u, 300u}) {
        ASSERT_EQ(xl_readstream(pdev(), n), 0);
        ASSERT_EQ(xl_embeddeddata_hdr(pdev(), n), 0);
        ASSERT_EQ(xl_embeddeddata_data(pdev(), n / 2, body.data()), 0);
        // n - n / 2 takes up the odd byte: 255 is sent as 127 and 128. Both halves may start at
        // the front of body because its bytes are all the same.
        ASSERT_EQ(xl_embeddeddata_data(pdev(), n - n / 2, body.data()), 0);
        xl::Stream s = TakeOps();
        ASSERT_EQ(s.ops.size(), 1u) << n;
        EXPECT_EQ(s.ops[0].data, body.substr(0, n)) << n;
        // 0xFB is followed by a one-byte length and 0xFA by a four-byte one, so 255 is the last
        // size for the short form.
        EXPECT_EQ(s.ops[0].dataTag, n < 256 ? 0xFB : 0xFA) << n;
    }
}

TEST_F(XlStreamTest, UnusableArgumentsWriteNothing) {
    // The count has to be refused before the data is read, since the buffer behind it is just a
    // short literal.
    EXPECT_EQ(xl_data_ubyte_array(pdev(), 65536, (const BYTE*)"x"), -1) << "arrays hold at most 65,535 elements";
    EXPECT_EQ(xl_data_uint16_array_hdr(pdev(), 70000), -1);
    // A null pointer is refused here because the count is 2; with a count of 0 the read-back test
    // above accepts it as an empty array.
    EXPECT_EQ(xl_data_sint16_array(pdev(), 2, nullptr), -1);
    EXPECT_EQ(xl_data_stream_array(pdev(), 65536, (const BYTE*)"x"), -1);
    EXPECT_EQ(xl_embeddeddata(pdev(), 4, nullptr), -1);
    EXPECT_EQ(xl_comment(pdev(), nullptr), -1);
    EXPECT_EQ(xl_spool_write(nullptr, "x", 1), -1);
    // One check for all the calls above: a header written before its refusal would show up here.
    EXPECT_EQ(Take(), "");
}

// A write that fails ends the writer with -1 at once; nothing is reported
// as success, and what was written before stays.
TEST_F(XlStreamTest, AFailedWriteEndsTheOperator) {
    ASSERT_EQ(jobData_close(jd_, TRUE), 0);
    EXPECT_EQ(xl_setcursor(pdev(), 1, 2), -1) << "the store is closed";
    EXPECT_EQ(xl_beginsession(pdev(), 600, 600, 0, 0), -1);
    // The store is opened again because the rest of the test writes through the same device.
    ASSERT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);

    // The spooler refuses everything: the first write that reaches it fails.
    std::string big(3000, 'x');
    plat_InjectFailure("WritePrinter", ERROR_DISK_FULL, -1);
    // 3000 bytes don't fit the 2048-byte buffer, so this single call has to reach the failing
    // spooler.
    EXPECT_EQ(xl_embeddeddata(pdev(), (DWORD)big.size(), big.data()), -1);
    plat_ClearFaults();
    int failures = 0, calls = 0;
    plat_InjectFailure("WritePrinter", ERROR_DISK_FULL, -1);
    // Stops at the first failure. The limit of 2000 calls ends the loop if no error is ever
    // reported, and the checks below then fail instead of the test hanging.
    for (; calls < 2000 && failures == 0; ++calls) failures += xl_setcursor(pdev(), 10, 200) == -1;
    plat_ClearFaults();
    EXPECT_EQ(failures, 1) << "the call whose bytes overflowed the buffer failed";
    // 341 calls fill 2046 of 2048 bytes, and call 342 no longer fits. The count includes the
    // failing call, and it comes out right only if the buffer is empty when the loop starts.
    EXPECT_EQ(calls, 2048 / 6 + 1) << "six bytes a call: the buffer held " << 2048 / 6;
}

} // namespace
