// The width reader of a device font's metrics block, on blocks of the DDD
// tools' generator: the width of every code as the generator wrote it, the
// order in which the double-byte tables answer, and damage: a binding that
// cannot hold is refused, a look-up whose read falls outside the block
// answers 0 with ok cleared, and a cut block answers what the whole block
// does or nothing. Every block is read from a heap copy of exactly its size.
#include "qfm.h"
#include "qfm_generated.h"

#include <gtest/gtest.h>

using namespace qfmtest;

namespace {

// A reader bound to a block; the binding must hold.
struct Bound {
    Exact block;
    TrvFontInfo info;
    explicit Bound(const Bytes& b, size_t n = SIZE_MAX) : block(b, n) {
        EXPECT_EQ(setTrvFontInfo(block.header(), &info, block.headerSize()), 0) << "bound";
    }
};

TEST(QfmWidthTest, EveryCodeAsGenerated) {
    for (Qfm (*model)() : {ProportionalModel, FixedModel, DoubleByteModel}) {
        Qfm q = model();
        SCOPED_TRACE(Str(q.face));
        Bound r(Generate(q));
        EXPECT_EQ(r.info.firstChar, q.first);
        EXPECT_EQ(r.info.lastChar, q.last);
        EXPECT_EQ(r.info.singleCount, q.singles.size());
        EXPECT_EQ(r.info.defaultRangeCount, q.defaultWidths.size());
        EXPECT_EQ(r.info.areaCount, q.areas.size());
        ExpectWidthsAs(&r.info, q);
    }
}

// The look-ups the text output and the font queries rely on, by name.
TEST(QfmWidthTest, LookUps) {
    Qfm noTable = DoubleByteModel();
    noTable.widths.clear();
    noTable.singles = {{0x41, 777}, {0x8160, 999}};
    Qfm oneSingle = FixedModel();
    oneSingle.singles = {{0x8363, 1234}};
    Qfm high = ProportionalModel(); // first 0x20, last 0xFF, widths 100 + 3 × code

    struct Case {
        const char* what;
        Qfm q;
        WORD code;
        int width;
    } cases[] = {
        {"0x41 with first 0x20 and last 0xFF: table entry 0x21", high, 0x41, 100 + 3 * 0x41},
        {"the first code of the table", high, 0x20, 100 + 3 * 0x20},
        {"the last code of the table", high, 0xFF, 100 + 3 * 0xFF},
        {"a width with bit 15 set, as stored", high, 0x30, 0x8123},
        {"below the table, no extended tables", high, 0x1F, -1},
        {"a two-byte code, no extended tables", high, 0x8140, -1},
        {"inside first..last without a width table", FixedModel(), 0x41, -1},
        {"inside first..last without a width table, the single widths have it", noTable, 0x41, -1},
        {"a code above the last character, from the single widths", DoubleByteModel(), 0xE5, 222},
        {"the last single width (code 0xFFFF, unsigned)", DoubleByteModel(), 0xFFFF, 333},
        {"the first single width", DoubleByteModel(), 0x00E5, 222},
        {"a single width inside a default range wins", DoubleByteModel(), 0x8191, 500},
        {"a default range", DoubleByteModel(), 0x8140, 1000},
        {"a default range's last code", DoubleByteModel(), 0x9FFC, 1001},
        {"a default range wins over an area inside it", DoubleByteModel(), 0x8241, 1000},
        {"an area from its own width array", DoubleByteModel(), 0x8743, 903},
        {"an area's last code", DoubleByteModel(), 0x8745, 905},
        {"between the tables", DoubleByteModel(), 0x8746, -1},
        {"between the default ranges", DoubleByteModel(), 0x84BF, -1},
        {"a single-width table of one entry", oneSingle, 0x8363, 1234},
        {"next to the one entry", oneSingle, 0x8364, -1},
        {"below the one entry", oneSingle, 0x8362, -1},
    };
    for (const Case& c : cases) {
        Bound r(Generate(c.q));
        memset(&r.info.ok, 0, sizeof r.info.ok);
        EXPECT_EQ(qfm_getCharWidth(&r.info, c.code), c.width) << c.what;
        EXPECT_EQ(r.info.ok, 1) << c.what << ": set when the look-up starts, no read outside";
    }
}

// Each of the searches alone answers from its own table only.
TEST(QfmWidthTest, EachTableAlone) {
    Bound r(Generate(DoubleByteModel()));
    EXPECT_EQ(qfmSearchCharWidth(&r.info, 0x8191), 500);
    EXPECT_EQ(qfmSearchCharWidth(&r.info, 0x8140), -1);
    EXPECT_EQ(qfmSearchDefaultWidth(&r.info, 0x8191), 1000);
    EXPECT_EQ(qfmSearchDefaultWidth(&r.info, 0x8743), -1);
    EXPECT_EQ(qfmSearchAreaWidth(&r.info, 0x8241), 701);
    EXPECT_EQ(qfmSearchAreaWidth(&r.info, 0x8191), -1);
    EXPECT_EQ(r.info.ok, 1);
}

// The reads by offset: bounded by the size, base added, no sum that wraps
// back into the block.
TEST(QfmWidthTest, ReadsByOffset) {
    Bound r(Generate(FixedModel()));
    TrvFontInfo* info = &r.info;
    DWORD size = info->size;
    EXPECT_EQ(qfmGetWord(info, 4), 600) << "the vertical resolution, header byte 4";
    EXPECT_EQ(qfmGetDWORD(info, 4), 600u | 600u << 16) << "and the horizontal one";
    EXPECT_EQ(info->ok, 1);
    EXPECT_EQ(qfmGetPtr(info, size - 1), r.block.header() + size - 1) << "the last byte";
    EXPECT_EQ(qfmGetPtr(info, size), nullptr);

    struct Case {
        const char* what;
        DWORD base, offset;
    } outside[] = {
        {"a word's second byte past the end", 0, size - 1},
        {"at the end", 0, size},
        {"base past the end", size, 0},
        {"base and offset wrapping 32 bits", 0xFFFFFFF0, 0x20},
        {"an offset of 2^32 - 1", 0, 0xFFFFFFFF},
    };
    for (const Case& c : outside) {
        info->base = c.base;
        info->ok = 1;
        EXPECT_EQ(qfmGetWord(info, c.offset), 0) << c.what;
        EXPECT_EQ(info->ok, 0) << c.what;
        info->ok = 1;
        EXPECT_EQ(qfmGetDWORD(info, c.offset), 0u) << c.what;
        EXPECT_EQ(info->ok, 0) << c.what;
        EXPECT_EQ(qfmGetPtr(info, c.offset), c.offset == size - 1 && c.base == 0 ? r.block.header() + size - 1 : nullptr)
            << c.what;
    }
    info->base = 0;
    info->ok = 1;
    EXPECT_EQ(qfmGetDWORD(info, size - 3), 0u) << "a DWORD's last byte past the end";
    EXPECT_EQ(info->ok, 0);
}

TEST(QfmWidthTest, NullAndUnbound) {
    Bytes b = Generate(DoubleByteModel());
    Exact block(b);
    TrvFontInfo info;
    EXPECT_EQ(setTrvFontInfo(nullptr, &info, 100), -1);
    EXPECT_EQ(info.header, nullptr);
    EXPECT_EQ(setTrvFontInfo(block.header(), nullptr, block.headerSize()), -1);
    EXPECT_EQ(qfm_getCharWidth(nullptr, 0x41), -1);
    EXPECT_EQ(qfm_getCharWidth(&info, 0x41), -1) << "a reader that is not bound";
    EXPECT_EQ(qfmSearchCharWidth(&info, 0x8191), -1);
    EXPECT_EQ(qfmSearchDefaultWidth(nullptr, 0x8191), -1);
    EXPECT_EQ(qfmSearchAreaWidth(&info, 0x8743), -1);
    EXPECT_EQ(qfmGetWord(nullptr, 0), 0);
    EXPECT_EQ(qfmGetDWORD(&info, 0), 0u);
    EXPECT_EQ(qfmGetPtr(&info, 0), nullptr);
}

// ---------------------------------------------------------------- damage

// A bent block: a copy of the generated one, bent, and padded to `pad`
// bytes (blocks longer than 64 KB) first.
Bytes Bend(const Qfm& q, void (*bend)(Bytes&), size_t pad = 0) {
    Bytes b = Generate(q);
    if (b.size() < pad) b.resize(pad, 0);
    bend(b);
    return b;
}

uint32_t HeaderEnd(const Bytes& b) { return (uint32_t)(b.size() - QFM_HEADER_START); }
constexpr size_t k64K = QFM_HEADER_START + 0x10000 + 0x100; // a block longer than 64 KB after its header

// The binding refuses: the header's fields do not fit, or a stored offset or
// a table's count lies outside the block or beyond 16 bits. The reader is
// left unbound and answers -1.
TEST(QfmWidthTest, BindingsThatCannotHold) {
    Qfm dbcs = DoubleByteModel();
    struct Case {
        const char* what;
        Bytes bytes;
        DWORD headerSize; // 0: the copy's own
    } cases[] = {
        {"size 0", Generate(dbcs), 0xFFFFFFFF},
        {"size one short of the header's fields", Generate(dbcs), QFM_FIXED_SIZE - QFM_HEADER_START - 1},
        {"width table offset beyond 16 bits, in a block that long",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, 63, 0x10000); }, k64K), 0},
        {"extended tables offset beyond 16 bits, in a block that long",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, 83, 0x10010); }, k64K), 0},
        {"extended tables at the block's end", Bend(dbcs, [](Bytes& b) { dddt::Set32(b, 83, HeaderEnd(b)); }), 0},
        {"extended tables whose last offset passes the end",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, 83, HeaderEnd(b) - 16); }), 0},
        {"default ranges past the end",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 6, HeaderEnd(b)); }), 0},
        {"default-range count at the last byte",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 6, HeaderEnd(b) - 1); }), 0},
        {"area count past the end",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 10, HeaderEnd(b) - 4); }), 0},
        {"single widths offset of 2^32 - 1",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 14, 0xFFFFFFFF); }), 0},
        {"default ranges whose entries start beyond 16 bits, in a block that long",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 6, 0xFFFF); }, k64K), 0},
        {"areas whose entries start beyond 16 bits, in a block that long",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, ExtendedTables(b) + 10, 0xFFFB); }, k64K), 0},
    };
    for (const Case& c : cases) {
        Exact block(c.bytes);
        DWORD size = c.headerSize == 0 ? block.headerSize() : c.headerSize == 0xFFFFFFFF ? 0 : c.headerSize;
        TrvFontInfo info;
        memset(&info, 0xA5, sizeof info);
        EXPECT_EQ(setTrvFontInfo(block.header(), &info, size), -1) << c.what;
        EXPECT_EQ(info.header, nullptr) << c.what << ": not bound";
        EXPECT_EQ(info.singleCount, 0) << c.what;
        for (WORD code : {0x41, 0x8140, 0x8743, 0x8191})
            EXPECT_EQ(qfm_getCharWidth(&info, code), -1) << c.what << ", code " << code;
    }
}

// The binding holds, but a look-up's read falls outside the block: that
// look-up answers 0 with ok cleared (so the character counts as missing);
// look-ups that stay inside answer as before.
TEST(QfmWidthTest, LookUpsThatReadOutside) {
    Qfm prop = ProportionalModel(), dbcs = DoubleByteModel();
    struct Case {
        const char* what;
        Bytes bytes;
        WORD outside; // a code whose look-up reads outside
        WORD inside;  // one whose look-up stays inside (0: none)
        int insideWidth;
    } cases[] = {
        {"width table offset past the end", Bend(prop, [](Bytes& b) { dddt::Set32(b, 63, 0xFFF0); }), 0x41, 0, 0},
        // Five entries inside: the fifth is the block's last two bytes, the
        // font id's last digit 'B' and its NUL.
        {"width table whose last entries pass the end",
         Bend(prop, [](Bytes& b) { dddt::Set32(b, 63, HeaderEnd(b) - 10); }), 0x25, 0x24, 'B'},
        {"default-range count above its entries",
         Bend(dbcs, [](Bytes& b) { dddt::Set16(b, DefaultRanges(b), 0xFFFF); }), 0x8746, 0x8191, 500},
        {"single-width count above its entries",
         Bend(dbcs, [](Bytes& b) { dddt::Set16(b, Singles(b), 0xFFFF); }), 0x8140, 0x41, 400 + 0x41},
        {"area count above its entries", Bend(dbcs, [](Bytes& b) { dddt::Set16(b, Areas(b) + 4, 0xFFFF); }), 0x8746,
         0x8743, 903},
        {"an area's width array past the end",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, Areas(b) + 6 + 8 + 4, 0x7FFF0000); }), 0x8743, 0x8140, 1000},
        {"an area's width array offset wrapping 32 bits",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, Areas(b) + 6 + 8 + 4, 0xFFFFFFFF); }), 0x8740, 0x8191, 500},
        {"an area's width array cut by the end",
         Bend(dbcs, [](Bytes& b) { dddt::Set32(b, Areas(b) + 6 + 8 + 4, HeaderEnd(b) - 2); }), 0x8741, 0, 0},
    };
    for (const Case& c : cases) {
        Bound r(c.bytes);
        EXPECT_EQ(qfm_getCharWidth(&r.info, c.outside), 0) << c.what;
        EXPECT_EQ(r.info.ok, 0) << c.what;
        if (c.inside) {
            EXPECT_EQ(qfm_getCharWidth(&r.info, c.inside), c.insideWidth) << c.what << ": a look-up inside";
            EXPECT_EQ(r.info.ok, 1) << c.what << ": set again by the next look-up";
        }
    }
}

// Each search is a look-up of its own: one after a look-up that read
// outside answers from its table, not 0 for the earlier read.
TEST(QfmWidthTest, SearchesAfterALookUpThatReadOutside) {
    Bound r(Bend(DoubleByteModel(), [](Bytes& b) { dddt::Set32(b, Areas(b) + 6 + 8 + 4, 0x7FFF0000); }));
    struct Case {
        const char* what;
        int (*search)(TrvFontInfo*, WORD);
        WORD code;
        int width;
    } cases[] = {
        {"single widths", qfmSearchCharWidth, 0x8191, 500},
        {"default ranges", qfmSearchDefaultWidth, 0x8140, 1000},
        {"areas", qfmSearchAreaWidth, 0x8241, 701},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qfm_getCharWidth(&r.info, 0x8743), 0) << "the second area's widths lie outside";
        EXPECT_EQ(c.search(&r.info, c.code), c.width) << c.what;
        EXPECT_EQ(r.info.ok, 1) << c.what;
    }
}

// Every cut of a generated block, read from a copy of exactly that size: the
// binding is refused, or each look-up answers what the whole block answers,
// or 0 with ok cleared when its reads reach the cut.
TEST(QfmWidthTest, CutBlocks) {
    Qfm dbcs = DoubleByteModel();
    Bytes whole = Generate(dbcs);
    const WORD codes[] = {0x20, 0x41, 0xDF, 0xE0, 0xE5, 0xFFFF, 0x8140, 0x8160, 0x8191, 0x8241,
                          0x8740, 0x8745, 0x8746, 0x889F, 0xEAA4, 0xEAA5, 0x0100, 0x0000};
    int bound = 0;
    for (size_t n = 0; n < whole.size(); ++n) {
        Exact block(whole, n);
        TrvFontInfo info;
        if (setTrvFontInfo(block.header(), &info, block.headerSize()) != 0) continue;
        ++bound;
        for (WORD code : codes) {
            int width = qfm_getCharWidth(&info, code);
            int expected = ModelWidth(dbcs, code);
            if (info.ok)
                EXPECT_EQ(width, expected) << n << " bytes, code 0x" << std::hex << code;
            else
                EXPECT_EQ(width, 0) << n << " bytes, code 0x" << std::hex << code;
        }
    }
    EXPECT_GT(bound, 0) << "cuts inside the tables still bind";
}

} // namespace
