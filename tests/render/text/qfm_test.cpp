// The metrics-block reader on blocks made by hand: the fields a device
// font's registration takes, and damaged blocks that must fail without a
// read outside the block. Every block is read from a heap copy of exactly
// its size, so that the sanitizer build sees a byte read past it.
#include "qfm.h"
#include "qfm_blocks.h"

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

} // namespace
