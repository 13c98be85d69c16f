// The bytes the compiler writes, read back here by hand at the offsets the
// file format gives (not through the dumper): header, printer information,
// directory and tables, record bodies, stored strings, values, metrics
// blocks and bitmaps.
#include "tools_testing.h"

#include "dddt_bitmap.h"
#include "dddt_qfm.h"
#include "mrltest.h"

using namespace dddt;
using namespace toolstest;

namespace {

class LayoutTest : public mrltest::RootTest {};

std::string Head(const char* format, const std::string& info = "") {
    return std::string("file main\n  base \"LAYOUT\"\n  version \"Prefix:2.10.5\"\n  format ") + format +
           "\n  model \"Layout model\"\n" + info + "\n";
}

Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// The record bytes after the 4-byte prefix, checking that the prefix holds their length.
Bytes Body(const Compiled& c, size_t record) {
    const Placed& p = c.files.places[record];
    const Bytes& b = c.files.main.bytes;
    EXPECT_EQ(U32At(b, p.offset), p.size - 4) << "the prefix is the body's length";
    return Slice(b, p.offset + 4, p.size - 4);
}

TEST_F(LayoutTest, HeaderInformationDirectoryAndTables) {
    Compiled c = Compile(Head("0x1000", "  reserved 7\n  info 3 7\n  info 38 \"A.DLL\"\n") +
                         "paper 9 \"A4\"\n  size 1\n  imageable 1\n  margins 1\n"
                         "paper 8 \"A3\"\n  size 1\n  imageable 1\n  margins 1\n"
                         "sizedata 1 lower 1 2 upper 3 4\n");
    const Bytes& b = c.files.main.bytes;
    ASSERT_GT(b.size(), 400u);
    EXPECT_EQ(std::string((const char*)&b[0]), "LAYOUT");
    EXPECT_EQ(Slice(b, 6, 58), Bytes(58, 0)) << "names are zero-padded";
    EXPECT_EQ(std::string((const char*)&b[64]), "Prefix:2.10.5");
    EXPECT_EQ(U32At(b, 88), 7u);
    EXPECT_EQ(Slice(b, 92, 4), (Bytes{0x00, 0x00, 0x10, 0x00})) << "the format version is stored big-endian";
    EXPECT_EQ(std::string((const char*)&b[96]), "Layout model");
    EXPECT_EQ(b[160], 0) << "no companion";

    // Items 1-41 at their defaults take 101 bytes; item 3 adds one u16, item
    // 38 one string of 6 stored bytes with its length.
    uint32_t length = U32At(b, 224);
    EXPECT_EQ(length, 101u + 2 + 2 + 6);
    size_t dir = 228 + length;
    EXPECT_EQ(U32At(b, dir), 149u);
    EXPECT_EQ(U16At(b, dir + 4), 21u);
    static const uint16_t kOrder[21] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
    for (int k = 0; k < 21; ++k) {
        size_t e = dir + 6 + 7 * k;
        EXPECT_EQ(b[e], 2);
        EXPECT_EQ(U16At(b, e + 1), kOrder[k]);
        uint32_t table = U32At(b, e + 3);
        uint32_t n = U16At(b, table + 4);
        EXPECT_EQ(n, kOrder[k] == 10 ? 2u : kOrder[k] == 17 ? 1u : 0u) << "category " << kOrder[k];
        EXPECT_EQ(U32At(b, table), 2 + 7 * n) << "the table's list length";
    }
    // The paper table: A4 then A3, in the main file, at their records.
    uint32_t papers = U32At(b, dir + 6 + 7 * 8 + 3) + 4;
    EXPECT_EQ(b[papers + 2], 2);
    EXPECT_EQ(U16At(b, papers + 3), 9u);
    EXPECT_EQ(U32At(b, papers + 5), c.files.places[0].offset);
    EXPECT_EQ(U16At(b, papers + 2 + 7 + 1), 8u);
    EXPECT_EQ(U16At(b, c.files.places[0].offset + 4), 9u) << "the body starts with its id";
}

TEST_F(LayoutTest, PaperRecordFieldsInFileOrder) {
    Compiled c = Compile(Head("0x1000") +
                         "paper 9 \"Abc\"\n  flag 3\n  size 1\n  imageable 2\n  margins 1\n  portrait 2\n"
                         "  reserved 5\n  duplex 1\n  duplex-size 2\n  additional-flag 0x0102\n"
                         "sizedata 1 lower 1 2 upper 3 4\nsizedata 2 lower 1 2 upper 3 4\n");
    EXPECT_EQ(Body(c, 0), (Bytes{0x09, 0x00,                          // id
                                 0x04, 0x00, 0xBE, 0x9D, 0x9C, 0xFF,  // "Abc", complemented, with its NUL
                                 0x03,                                // flag
                                 0x01, 0x00, 0x02, 0x00, 0x01, 0x00,  // size, imageable, margins
                                 0x02, 0x00, 0x05, 0x00,              // portrait, reserved
                                 0x01, 0x02, 0x00,                    // duplex, duplex sizes
                                 0x02, 0x01}));                       // additional flag

    // Format 0x100 has none of the last four fields.
    Compiled old = Compile(Head("0x0100") + "paper 9 \"Abc\"\n  size 1\n  imageable 1\n  margins 1\n"
                                            "sizedata 1 lower 1 2 upper 3 4\n");
    EXPECT_EQ(Body(old, 0).size(), 2u + 6 + 1 + 6 + 4);
}

// An option's item list is found as the reader finds it: past the id, the
// name and 9 bytes, the item count and the ids.
TEST_F(LayoutTest, OptionItemListWhereTheReaderLooks) {
    Compiled c = Compile(Head("0x1000") + "option 8 \"Paper size\"\n  method list\n  default 2\n"
                                          "  item \"A4\"\n    value short 9\n  item \"A3\"\n    value short 8\n"
                                          "  item \"A5\"\n    value short 11\n");
    const Bytes& b = c.files.main.bytes;
    size_t at = c.files.places[0].offset + 6;
    at += 2 + U16At(b, at);
    EXPECT_EQ(b[at], 2) << "selection method";
    EXPECT_EQ(U16At(b, at + 1), 2u) << "default item";
    EXPECT_EQ(U32At(b, at + 5), 2u + 2 * 3) << "the item list's length";
    at += 9;
    ASSERT_EQ(U16At(b, at), 3u);
    for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(U16At(b, at + 2 * n), n) << "item ids are their positions";
    // Item 2 of category 14: its id, then its value after the name ("A3"),
    // the reference, the size and two empty lists.
    Bytes item = Body(c, 2);
    EXPECT_EQ(U16At(item, 0), 2u);
    size_t v = 2 + (2 + 3) + 4 + 2 + 6 + 6;
    EXPECT_EQ(Slice(item, v, 5), (Bytes{0x02, 0x02, 0x00, 0x08, 0x00})) << "short 8";
}

TEST_F(LayoutTest, ValueAndStringForms) {
    struct Row {
        const char* value;
        Bytes bytes;
    };
    const Row kRows[] = {
        {"none", {0x00, 0x00, 0x00}},
        {"word none", {0x03, 0x00, 0x00}},
        {"bool 1", {0x01, 0x01, 0x00, 0x01}},
        {"sized 4 bool 5", {0x01, 0x04, 0x00, 0x05}},                  // one data byte whatever the size says
        {"int32 -1", {0x0A, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"sized 1 int32 7", {0x0A, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00}}, // four data bytes whatever it says
        {"short -2", {0x02, 0x02, 0x00, 0xFE, 0xFF}},
        {"dword 0x01020304", {0x05, 0x04, 0x00, 0x04, 0x03, 0x02, 0x01}},
        {"byte 200", {0x08, 0x01, 0x00, 0xC8}},
        {"string \"A\"", {0x06, 0x02, 0x00, 0xBE, 0xFF}},
        {"string res 2 300 \"Ab\"", {0x06, 0x08, 0x00, 0xBE, 0x9D, 0xFF, 0x02, 0x00, 0x2C, 0x01, 0x00}},
        {"string res 2 0 \"Ab\"", {0x06, 0x08, 0x00, 0xBE, 0x9D, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00}}, // no reference
        {"string stored x\"0102\"", {0x06, 0x02, 0x00, 0x01, 0x02}},
        {"group 3", {0x80, 0x02, 0x00, 0x03, 0x00}},
        {"type 7 x\"0000803f\"", {0x07, 0x04, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    };
    for (const Row& row : kRows) {
        Compiled c = Compile(Head("0x1000") + "unchecked\nfavorite 1 \"\"\n  set 16 " + row.value + "\n");
        Bytes body = Body(c, 0);
        // id, empty name, list length, count, the DDM id, then the value.
        EXPECT_EQ(U32At(body, 4), 2u + 2 + row.bytes.size()) << row.value;
        EXPECT_EQ(U16At(body, 8), 1u) << row.value;
        EXPECT_EQ(U16At(body, 10), 16u) << row.value;
        EXPECT_EQ(Slice(body, 12, body.size() - 12), row.bytes) << row.value;
    }
}

TEST_F(LayoutTest, FontFacesTypedValuesAndConditionLists) {
    Compiled c = Compile(Head("0x0400") + "font 1 \"\"\n  faces \"Ab\" \"C\"\n  skipped x\"aa\"\n"
                                          "  metrics x\"0102\"\n  additional-flag 9\n  typed word 629\n"
                                          "tolm 1\n  when 16 op 1 short 2 or\n  when 18 op 2 short 1 close\n"
                                          "  command \"@X=\"\n  argument \"1\"\n");
    EXPECT_EQ(Body(c, 0), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00,       // id, no name, no second name
                                 0x02, 0x00, 0x03, 0x00, 0x02, 0x00,       // two faces: their lengths
                                 0xBE, 0x9D, 0xFF, 0xBC, 0xFF,             // then their bytes
                                 0x00, 0x00,                               // no second list
                                 0x01, 0x00, 0xAA,                         // skipped block
                                 0x02, 0x00, 0x00, 0x00, 0x01, 0x02,       // metrics: u32 size
                                 0x09, 0x00,                               // additional flag
                                 0x01, 0x00, 0x03, 0x02, 0x00, 0x75, 0x02})); // one typed value: word 629
    Bytes tolm = Body(c, 1);
    // hint, then the list: u32 length, count, two conditions of 11 bytes each
    // (first word, operator, DDM id, the value, the connector).
    EXPECT_EQ(U32At(tolm, 4), 2u + 2 * 11);
    EXPECT_EQ(U16At(tolm, 8), 2u);
    EXPECT_EQ(Slice(tolm, 10, 11), (Bytes{0x00, 0x00, 0x01, 0x10, 0x00, 0x02, 0x02, 0x00, 0x02, 0x00, 0x02}));
    EXPECT_EQ(tolm[21 + 10], 3) << "connector close";
}

// Widths as the device-font metrics reader finds them: offsets from byte 6 of
// the block; the direct table for codes first..last, else single widths (by
// halving), default-width ranges and areas.
int WidthOf(const Bytes& q, uint16_t code) {
    const size_t h = 6;
    auto u8 = [&](size_t at) { return at < q.size() ? q[at] : 0; };
    auto u16 = [&](size_t at) { return u8(at) | u8(at + 1) << 8; };
    auto u32 = [&](size_t at) { return (uint32_t)(u16(at) | u16(at + 2) << 16); };
    int first = u8(35), last = u8(36);
    if (code >= first && code <= last) {
        uint32_t w = u32(63);
        return w ? u16(h + w + 2 * (code - first)) : -1;
    }
    uint32_t e = u32(83);
    if (!e) return -1;
    uint32_t d = u32(h + e + 6), a = u32(h + e + 10), s = u32(h + e + 14);
    uint32_t lo = 0, hi = u16(h + s);
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        uint32_t c = u16(h + s + 2 + 4 * mid);
        if (c == code) return u16(h + s + 4 + 4 * mid);
        if (c < code) lo = mid + 1;
        else hi = mid;
    }
    for (uint32_t i = 0, n = u16(h + d); i < n; ++i)
        if (code >= u16(h + d + 2 + 6 * i) && code <= u16(h + d + 4 + 6 * i)) return u16(h + d + 6 + 6 * i);
    for (uint32_t i = 0, n = u16(h + a + 4); i < n; ++i) {
        size_t entry = h + a + 6 + 8 * i;
        if (code >= u16(entry) && code <= u16(entry + 2)) return u16(h + u32(entry + 4) + 2 * (code - u16(entry)));
    }
    return -1;
}

TEST_F(LayoutTest, MetricsBlockReadsAsTheWidthReaderReadsIt) {
    Qfm q;
    q.first = 0x20;
    q.last = 0x7E;
    for (int c = q.first; c <= q.last; ++c) q.widths.push_back((uint16_t)(c * 2));
    q.face = {'F'};
    q.device = {'D', 'v'};
    q.fontId = {'1', 'f'};
    q.defaultWidths = {{0x8140, 0x84BE, 1000}};
    q.areas = {{0x8740, 0x8742, {100, 200, 300}}};
    q.singles = {{0x8100, 5}, {0x8200, 6}, {0xFF00, 7}};
    Bytes b;
    std::string why;
    ASSERT_TRUE(BuildQfm(q, b, why)) << why;
    EXPECT_EQ(U32At(b, 45), 87u - 6) << "the face name right after the fixed header";
    EXPECT_EQ(std::string((const char*)&b[87]), "F");
    EXPECT_EQ(std::string((const char*)&b[89]), "Dv") << "the device name follows the face name's NUL";
    EXPECT_EQ(std::string((const char*)&b[6 + U32At(b, 79)]), "1f");
    EXPECT_EQ(WidthOf(b, 0x41), 0x82) << "code 0x41 is entry 0x21 of the direct table";
    EXPECT_EQ(WidthOf(b, 0xFF00), 7) << "the last single width is found";
    EXPECT_EQ(WidthOf(b, 0x8100), 5);
    EXPECT_EQ(WidthOf(b, 0x8300), 1000) << "a default-width range";
    EXPECT_EQ(WidthOf(b, 0x8741), 200) << "an area's own width array";
    EXPECT_EQ(WidthOf(b, 0x9000), -1);

    // Without a width table a direct code has no width, whatever the extended tables hold.
    q.widths.clear();
    q.singles = {{0x41, 9}};
    ASSERT_TRUE(BuildQfm(q, b, why)) << why;
    EXPECT_EQ(U32At(b, 63), 0u);
    EXPECT_EQ(WidthOf(b, 0x41), -1);

    Qfm back;
    ASSERT_TRUE(ReadQfm(b, back));
    EXPECT_EQ(back.singles.size(), 1u);
    b.push_back(0);
    EXPECT_FALSE(ReadQfm(b, back)) << "a block the builder would not write stays hex";
}

TEST_F(LayoutTest, IconsAndPicturesAreDeviceIndependentBitmaps) {
    Dib d;
    d.width = 8;
    d.height = 2;
    d.bitsPerPixel = 1;
    d.palette = {0x000000, 0x102030};
    d.rows = {"11110000", "00000001"};
    d.mask = {"10000000", "00000000"};
    Bytes icon;
    std::string why;
    ASSERT_TRUE(BuildDib(d, false, true, icon, why)) << why;
    ASSERT_EQ(icon.size(), 40u + 8 + 2 * 4 + 2 * 4) << "rows padded to 32 bits, the mask below the colour rows";
    EXPECT_EQ(U32At(icon, 4), 8u);
    EXPECT_EQ(U32At(icon, 8), 4u) << "the height counts colour image and mask";
    EXPECT_EQ(U16At(icon, 14), 1u);
    EXPECT_EQ(U32At(icon, 32), 2u) << "colours used";
    EXPECT_EQ(Slice(icon, 44, 4), (Bytes{0x30, 0x20, 0x10, 0x00})) << "palette entries blue, green, red";
    EXPECT_EQ(icon[48], 0x01) << "bottom row first";
    EXPECT_EQ(icon[52], 0xF0);
    EXPECT_EQ(icon[56], 0x00) << "mask, bottom row first";
    EXPECT_EQ(icon[60], 0x80);

    d.mask.clear();
    Bytes picture;
    ASSERT_TRUE(BuildDib(d, true, false, picture, why)) << why;
    ASSERT_EQ(picture.size(), 14u + 40 + 8 + 8);
    EXPECT_EQ(picture[0], 'B');
    EXPECT_EQ(picture[1], 'M');
    EXPECT_EQ(U32At(picture, 2), picture.size());
    EXPECT_EQ(U32At(picture, 10), 14u + 40 + 8) << "offset of the bits";
    EXPECT_EQ(U32At(picture, 14 + 8), 2u);
}

} // namespace
