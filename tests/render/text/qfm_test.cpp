// The metrics-block reader's fields: on blocks made by hand, on blocks of
// the DDD tools' generator (every field read back as the generator wrote
// it), on the sample models' fonts as the driver reads their records, and
// damaged blocks that must fail without a read outside the block. Every
// block is read from a heap copy of exactly its size, so that the sanitizer
// build sees a byte read past it.
#include "devfont.h"
#include "mrltest_printers.h"
#include "qfm.h"
#include "qfm_blocks.h"
#include "qfm_generated.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace qfmtest;

namespace {

// Reads a copy of exactly the block's size.
int Read(const std::vector<BYTE>& bytes, qfmFontFields* fields, std::string* face = nullptr,
         std::string* fontId = nullptr) {
    std::unique_ptr<BYTE[]> copy(new BYTE[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) memcpy(copy.get(), bytes.data(), bytes.size());
    int r = qfm_getFontFields(copy.get(), (DWORD)bytes.size(), fields);
    if (r == 0) {
        EXPECT_GE((const BYTE*)fields->faceName, copy.get());
        EXPECT_LT((const BYTE*)fields->faceName, copy.get() + bytes.size());
        EXPECT_GE((const BYTE*)fields->fontId, copy.get());
        EXPECT_LT((const BYTE*)fields->fontId, copy.get() + bytes.size());
        if (face) *face = fields->faceName;
        if (fontId) *fontId = fields->fontId;
    }
    return r;
}

TEST(QfmReaderTest, ReadsTheFieldsOfABlock) {
    Block b = MakeBlock("MRL Sans", "00aB", 700, 2, 0x31, 1);
    qfmFontFields f;
    std::string face, fontId;
    ASSERT_EQ(Read(b.bytes, &f, &face, &fontId), 0);
    EXPECT_EQ(face, "MRL Sans");
    EXPECT_EQ(fontId, "00aB");
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.charSet, 2);
    EXPECT_EQ(f.pitchAndFamily, 0x31);
    EXPECT_EQ(f.italic, 1);
}

// The last string may end at the block's last byte, and strings may be
// empty; a font id may lie before the face name (offsets are free).
TEST(QfmReaderTest, StringsAnywhereInsideTheBlock) {
    Block atEnd = MakeBlock("Face", "12");
    qfmFontFields f;
    std::string face, fontId;
    ASSERT_EQ(Read(atEnd.bytes, &f, &face, &fontId), 0) << "the font id's NUL is the last byte";
    EXPECT_EQ(fontId, "12");

    Block empty = MakeBlock("", "");
    ASSERT_EQ(Read(empty.bytes, &f, &face, &fontId), 0);
    EXPECT_EQ(face, "");
    EXPECT_EQ(fontId, "");

    Block swapped = MakeBlock("Face", "34");
    DWORD faceAt = kFixedSize - kHeaderStart, idAt = swapped.Here() - 3;
    swapped.Append("DEV2"); // the device name after the face name "34"
    swapped.Put32(kFaceNameField, idAt);
    swapped.Put32(kFontIdField, faceAt);
    ASSERT_EQ(Read(swapped.bytes, &f, &face, &fontId), 0);
    EXPECT_EQ(face, "34");
    EXPECT_EQ(fontId, "Face");
}

TEST(QfmReaderTest, DamagedBlocksFail) {
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    {
        Block b = MakeBlock("Face", "1");
        b.bytes.resize(kFixedSize - 1);
        cases.push_back({"shorter than the fixed header", b.bytes});
    }
    {
        Block b = MakeBlock("Face", "1");
        b.Put32(kFaceNameField, b.Here());
        cases.push_back({"face name offset at the end", b.bytes});
    }
    {
        Block b = MakeBlock("Face", "1");
        b.Put32(kFaceNameField, 0xFFFFFFFF);
        cases.push_back({"face name offset that wraps a 32-bit sum", b.bytes});
    }
    {
        Block b = MakeBlock("Face", "1");
        b.Put32(kFontIdField, 0x7FFFFFF0);
        cases.push_back({"font id offset far past the end", b.bytes});
    }
    {
        Block b = MakeBlock("Face", "1");
        b.bytes.pop_back(); // the font id's NUL
        cases.push_back({"font id without its NUL", b.bytes});
    }
    {
        Block b = MakeBlock("Face", "1");
        b.bytes.resize(kFixedSize);
        b.Append("Face", false);
        b.Put32(kFaceNameField, kFixedSize - kHeaderStart);
        b.Put32(kFontIdField, 0);
        cases.push_back({"face name running to the end without a NUL", b.bytes});
    }
    for (const Case& c : cases) {
        qfmFontFields f;
        memset(&f, 0xA5, sizeof f);
        EXPECT_EQ(Read(c.bytes, &f), -1) << c.what;
        EXPECT_EQ(f.faceName, nullptr) << c.what << ": the fields are cleared";
        EXPECT_EQ(f.fontId, nullptr) << c.what;
        EXPECT_EQ(f.weight, 0) << c.what;
    }
}

// An offset of 0 names byte 6, inside the header: a block whose offsets were
// never set reads as empty strings there (bytes 6.. are zero), not as damage.
TEST(QfmReaderTest, EmptyStringsInTheHeaderAreStrings) {
    std::vector<BYTE> header(kFixedSize, 0);
    qfmFontFields f;
    std::string face = "x", fontId = "x";
    ASSERT_EQ(Read(header, &f, &face, &fontId), 0);
    EXPECT_EQ(face, "");
    EXPECT_EQ(fontId, "");
}

TEST(QfmReaderTest, NullArguments) {
    Block b = MakeBlock("Face", "1");
    qfmFontFields f;
    EXPECT_EQ(qfm_getFontFields(nullptr, 100, &f), -1);
    EXPECT_EQ(qfm_getFontFields(b.bytes.data(), (DWORD)b.bytes.size(), nullptr), -1);
}

// ---------------------------------------------------------------- generated blocks

struct ModelCase {
    const char* what;
    Qfm (*model)();
};
const ModelCase kModels[] = {
    {"proportional with kerning pairs", ProportionalModel},
    {"fixed pitch without a width table", FixedModel},
    {"double-byte with range and area tables", DoubleByteModel},
};

TEST(QfmGeneratedTest, EveryFieldReadsBackAsGenerated) {
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.what);
        Qfm q = m.model();
        Exact block(Generate(q));
        qfmFontFields f;
        ASSERT_EQ(qfm_getFontFields(block.data(), block.size, &f), 0);
        ExpectFieldsAs(f, q);
    }
}

// Accessors refuse what the block does not have, and NULL.
TEST(QfmGeneratedTest, AccessorsOutsideTheTables) {
    Exact block(Generate(FixedModel()));
    qfmFontFields f;
    ASSERT_EQ(qfm_getFontFields(block.data(), block.size, &f), 0);
    EXPECT_EQ(qfm_getTableWidth(&f, 0), -1) << "no width table";
    qfmKernPair pair;
    memset(&pair, 0xA5, sizeof pair);
    EXPECT_EQ(qfm_getKernPair(&f, 0, &pair), -1) << "no kerning table";
    EXPECT_EQ(pair.first, 0);
    EXPECT_EQ(pair.amount, 0);
    EXPECT_EQ(qfm_getTableWidth(nullptr, 0), -1);
    EXPECT_EQ(qfm_getKernPair(nullptr, 0, &pair), -1);
    EXPECT_EQ(qfm_getKernPair(&f, 0, nullptr), -1);

    // A first character above the last: a width table of no entries.
    Qfm empty = FixedModel();
    empty.first = 0x80;
    empty.last = 0x7F;
    Bytes bytes = Generate(empty);
    dddt::Set32(bytes, 63, dddt::Get32(bytes, 59)); // any offset inside: the table has no entries
    Exact noCodes(bytes);
    ASSERT_EQ(qfm_getFontFields(noCodes.data(), noCodes.size, &f), 0);
    EXPECT_NE(f.widthTable, nullptr);
    EXPECT_EQ(f.widthCount, 0);
    EXPECT_EQ(qfm_getTableWidth(&f, 0), -1);
}

// Each stored offset or count of a generated block bent to point outside
// it, and a block longer than 64 KB whose strings lie beyond 64 KB: the
// block is refused and its fields cleared.
TEST(QfmGeneratedTest, DamagedBlocksAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto Bent = [&](const char* what, const Qfm& q, void (*bend)(Bytes&)) {
        Bytes b = Generate(q);
        bend(b);
        cases.push_back({what, b});
    };
    Qfm prop = ProportionalModel();
    Bent("width table offset past the end", prop, [](Bytes& b) { dddt::Set32(b, 63, (uint32_t)b.size()); });
    Bent("width table running past the end", prop,
         [](Bytes& b) { dddt::Set32(b, 63, (uint32_t)(b.size() - QFM_HEADER_START - 2 * 0xDF)); });
    Bent("kerning table offset past the end", prop, [](Bytes& b) { dddt::Set32(b, 71, 0xFFF0); });
    Bent("kerning table whose count passes the end", prop, [](Bytes& b) { dddt::Set16(b, At(b, 71), 0xFFFF); });
    Bent("kerning count at the block's last byte", prop,
         [](Bytes& b) { dddt::Set32(b, 71, (uint32_t)(b.size() - QFM_HEADER_START - 1)); });
    Bent("extended metrics running past the end", prop,
         [](Bytes& b) { dddt::Set32(b, 59, (uint32_t)(b.size() - QFM_HEADER_START - 51)); });
    Bent("extended metrics offset beyond 16 bits", prop, [](Bytes& b) { dddt::Set32(b, 59, 0x10000); });
    Bent("no device name after the face name", prop,
         [](Bytes& b) { dddt::Set32(b, 45, (uint32_t)(b.size() - QFM_HEADER_START - 1)); });
    Bent("face name offset that wraps a 32-bit sum", prop, [](Bytes& b) { dddt::Set32(b, 45, 0xFFFFFFFC); });
    Bent("extended tables offset beyond 16 bits", DoubleByteModel(), [](Bytes& b) { dddt::Set32(b, 83, 0x10002); });
    {
        // The strings moved to 64 KB after the header, inside the block: the
        // offset's low 16 bits would name the header's first bytes.
        Bytes b = Generate(prop);
        b.resize(QFM_HEADER_START + 0x10000, 0);
        for (const char* text : {"Far", "FarDev", "12"}) b.insert(b.end(), text, text + strlen(text) + 1);
        dddt::Set32(b, 45, 0x10000);
        dddt::Set32(b, 79, 0x10000 + 4 + 7);
        cases.push_back({"strings beyond 64 KB", b});
    }
    {
        // Every cut of a block: the font id's NUL is among the last bytes, so
        // every shorter copy loses a string or a table.
        Bytes b = Generate(prop);
        for (size_t n = 0; n < b.size(); ++n) cases.push_back({"a cut block", Bytes(b.begin(), b.begin() + n)});
    }
    for (const Case& c : cases) {
        Exact block(c.bytes);
        qfmFontFields f;
        memset(&f, 0xA5, sizeof f);
        EXPECT_EQ(qfm_getFontFields(block.data(), block.size, &f), -1) << c.what << " (" << block.size << " bytes)";
        EXPECT_EQ(f.faceName, nullptr) << c.what;
        EXPECT_EQ(f.widthTable, nullptr) << c.what;
        EXPECT_EQ(f.kernCount, 0) << c.what;
        EXPECT_EQ(f.extendedMetrics, nullptr) << c.what;
    }
}

// ---------------------------------------------------------------- the sample models

// The sample models' fonts, as the driver reads their records: each block
// is one the generator writes (the tools' own reader gives its fields back),
// the fields reader and the width reader give the same fields and a width
// for every 16-bit code, and each model carries the three kinds of font.
class QfmSampleTest : public rendertest::PdevTest {};

TEST_F(QfmSampleTest, SampleFontsReadAsGenerated) {
    for (const char16_t* model : {MRLTEST_COLOR_MODEL, MRLTEST_MONO_MODEL}) {
        SCOPED_TRACE(mrltest::Utf8((const WCHAR*)model));
        PDEV* pdev = MakePdev(model);
        ASSERT_NE(pdev, nullptr);
        int records = GetQFMnum(pdev);
        ASSERT_GE(records, 3);
        bool kerned = false, fixed = false, doubleByte = false;
        for (int n = 1; n <= records; ++n) {
            SCOPED_TRACE("font record " + std::to_string(n));
            BYTE* qfm = nullptr;
            DWORD size = 0;
            BYTE name[16];
            WORD symbolSet = 0;
            ASSERT_TRUE(GetQFM(pdev, (WORD)n, &qfm, &size, name, &symbolSet));
            Bytes bytes(qfm, qfm + size);
            QFMFree(qfm);
            Qfm q;
            ASSERT_TRUE(dddt::ReadQfm(bytes, q)) << "a block of the generator";

            Exact block(bytes);
            qfmFontFields f;
            ASSERT_EQ(qfm_getFontFields(block.data(), block.size, &f), 0);
            ExpectFieldsAs(f, q);
            TrvFontInfo info;
            ASSERT_EQ(setTrvFontInfo(block.header(), &info, block.headerSize()), 0);
            ExpectWidthsAs(&info, q);

            bool fixedPitch = (q.pitchFamily & 0x0F) == 0;
            kerned |= !fixedPitch && !q.kerns.empty() && !q.widths.empty();
            fixed |= fixedPitch && q.charset != 128;
            doubleByte |= q.charset == 128 && !q.defaultWidths.empty() && !q.areas.empty() && !q.singles.empty();
        }
        EXPECT_TRUE(kerned) << "a proportional font with kerning pairs";
        EXPECT_TRUE(fixed) << "a fixed-pitch font";
        EXPECT_TRUE(doubleByte) << "a double-byte font with range, area and single-width tables";
    }
}

} // namespace
