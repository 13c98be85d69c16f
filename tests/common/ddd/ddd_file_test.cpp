// The DDD container: version texts and format versions, the printer
// information, the directory, stored strings and string-resource
// references, the cursor, and damaged files (truncated at every byte,
// dangling offsets, a wrong printer-information length).
#include "fixtures/ddd/ddd_testing.h"

#include <cstring>

using namespace dddfix;
using mrltest::kPoison;

namespace {

class DddFileTest : public DddTest {};

// The one rule for the names a DDD file gives for its companion and string
// libraries, the same as the tools' (tests/tools/errors_test.cpp): "." and
// ".." name folders and are refused like a path.
TEST(DddBareFileName, OnlyANameWithoutFolderIsBare) {
    struct Case {
        const char16_t* name;
        bool bare;
    } cases[] = {
        {u"MRLCMFPS.DDD", true}, {u"a", true},     {u"...", true},  {u".hidden", true}, {u"a..b", true},
        {u"", false},            {u".", false},    {u"..", false},  {u"..\\x.DDD", false}, {u"dir/x.DDD", false},
        {u"C:x.DDD", false},     {u"\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dfile_IsBareFileName(c.name), c.bare) << mrltest::Utf8(c.name);
    EXPECT_FALSE(dfile_IsBareFileName(nullptr));
}

TEST(DddVersionText, GrammarOfTheVersionText) {
    struct Case {
        const char* text;
        bool valid;
        int major, minor, build;
    } cases[] = {
        {"DDD:1.0.0", true, 1, 0, 0},
        {"x:2.10.5", true, 2, 10, 5},
        {"x:1.0.a", true, 1, 0, 0},        // the third part starts with a letter: build 0
        {"x:..5", true, 0, 0, 5},          // empty numbers are 0
        {"a:b:1.2.3", true, 0, 0, 1},      // one separator each: 'b', ':' and then "1.2.3" from '1'
        {"x:1.2.65535", true, 1, 2, 65535},
        {"x:255.255.7z", true, 255, 255, 7}, // the build ends at the first non-digit
        {"DDD:1.0", false, 0, 0, 0},       // ends right after the second number
        {"DDD:1.0.", false, 0, 0, 0},      // nothing after the second separator
        {"DDD 1.0.0", false, 0, 0, 0},     // no colon
        {"x:256.0.0", false, 0, 0, 0},     // major above 255
        {"x:1.256.0", false, 0, 0, 0},     // minor above 255
        {"x:1.2.65536", false, 0, 0, 0},   // build above 65535
        {"x:1.2.99999999999999", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        char field[24] = {};
        memcpy(field, c.text, strlen(c.text));
        BYTE major = 0xEE, minor = 0xEE;
        WORD build = 0xEEEE;
        DddError status = dfile_ParseVersionText(field, &major, &minor, &build);
        EXPECT_EQ(status, c.valid ? DDD_OK : DDD_ERR_FAILURE) << c.text;
        if (c.valid && status == DDD_OK) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
            EXPECT_EQ(build, c.build) << c.text;
        }
    }
    // A field of 24 characters without NUL ends at the field's end.
    char full[24];
    memcpy(full, "VVVVVVVVVVVVVVVVVV:1.2.3", 24);
    BYTE major = 0, minor = 0;
    WORD build = 0;
    EXPECT_EQ(dfile_ParseVersionText(full, &major, &minor, &build), DDD_OK);
    EXPECT_EQ(build, 3);
    memcpy(full, "VVVVVVVVVVVVVVVVVVV:1.2.", 24);
    EXPECT_EQ(dfile_ParseVersionText(full, &major, &minor, &build), DDD_ERR_FAILURE) << "cut after the separator";
    EXPECT_EQ(DFILE_PackVersion(2, 10, 5), 0x020A0005u);
}

TEST(DddVersionText, FormatVersionBytesAreSignedAndBigEndian) {
    struct Case {
        BYTE bytes[4];
        DWORD value;
    } cases[] = {
        {{0, 0, 4, 0}, 1024},
        {{0, 0, 0x10, 0}, 4096},
        {{0, 0, 1, 0}, 256},
        {{0, 0, 1, 0x80}, 128},          // 256 - 128
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFEFEFEFFu}, // each byte -1: -16843009
        {{0x01, 0x02, 0x03, 0x04}, 0x01020304},
    };
    for (const Case& c : cases) EXPECT_EQ(dfile_FormatVersionOf(c.bytes), c.value);
}

TEST_F(DddFileTest, HeaderVersionsAreStoredInTheFile) {
    const std::string file = "file main\n  format 0x500\n  version ";
    ASSERT_EQ(OpenCompiled(file + "\"Model Data:3.4.56\"\n"), DDD_OK);
    EXPECT_EQ(main_.packedVersion, 0x03040038u);
    EXPECT_EQ(main_.formatVersion, 0x500u);
    EXPECT_EQ(main_.kind, DFILE_MAIN);

    ddd_CloseFile(&main_, &companion_);
    EXPECT_EQ(OpenCompiled("unchecked\n" + file + "\"Model Data 3.4.56\"\n"), DDD_ERR_FAILURE) << "no colon";
    EXPECT_FALSE(main_.isOpen) << "a bad version text leaves nothing open";
}

TEST_F(DddFileTest, PrinterInformationItems) {
    // Unchecked: items 30 and 37 name fonts and papers the file lacks.
    // Item 3 keeps its stored count 0: just its u16.
    ASSERT_EQ(OpenCompiled("unchecked\n" + MainFile(0x1000, "  info 14 7 8 9\n" // stored u8 elements
                                                            "  info 5 2\n"
                                                            "  info 26 0x20400001\n"
                                                            "  info 30 0x101 0x202\n"
                                                            "  info 37 9 1 13\n"
                                                            "  info 13 \"\"\n"
                                                            "  info 31 \"fax.frm\"\n"
                                                            "  info 41 \"Product text\"\n")),
              DDD_OK);

    DWORD flags = kPoison;
    EXPECT_EQ(ddd_GetPrinterInfo_orderedItem(&main_, 26, 4, 0, &flags), DDD_OK);
    EXPECT_EQ(flags, 0x20400001u) << "the walk passes the empty item 3 and the u8 array of item 14";
    EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&main_, 5, 1, 0), 2u);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&main_, 30, 2, 1), 0x202u);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&main_, 14, 1, 2), 9u);

    struct Bad {
        int item;
        WORD size;
        WORD index;
    } bad[] = {
        {26, 2, 0},  // not the item's element size
        {26, 4, 1},  // beyond the fixed count
        {30, 2, 2},  // beyond the stored count
        {3, 2, 0},   // an empty item
        {13, 0, 0},  // a string item
        {42, 4, 0},  // no such item
        {-1, 4, 0},
    };
    for (const Bad& b : bad) {
        BYTE out[8];
        memset(out, 0xA5, sizeof out);
        EXPECT_EQ(ddd_GetPrinterInfo_orderedItem(&main_, b.item, b.size, b.index, out), DDD_ERR_FAILURE)
            << "item " << b.item;
        EXPECT_EQ(out[0], 0xA5) << "nothing written for item " << b.item;
        EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&main_, b.item, b.size, b.index), 0u);
    }

    WORD count = 0xEEEE;
    void* array = reinterpret_cast<void*>(kPoison);
    ASSERT_EQ(ddd_GetPrinterInfo_allItems(&main_, 37, 2, &count, &array), DDD_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(static_cast<WORD*>(array)[2], 13);
    GlobalFree(array);
    EXPECT_EQ(ddd_GetPrinterInfo_allItems(&main_, 3, 2, &count, &array), DDD_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(ddd_GetPrinterInfo_allItems(&main_, 37, 4, &count, &array), DDD_ERR_FAILURE);
    EXPECT_EQ(array, nullptr);

    LPWSTR s = reinterpret_cast<LPWSTR>(kPoison);
    ASSERT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 41, 0, &s), DDD_OK);
    EXPECT_EQ(Text(s), "Product text");
    GlobalFree(s);
    ASSERT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 13, 0, &s), DDD_OK) << "an empty element is an empty text";
    EXPECT_EQ(Text(s), "");
    GlobalFree(s);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 31, 1, &s), DDD_ERR_FAILURE);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 26, 0, &s), DDD_ERR_FAILURE) << "not a string item";
    s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 31, 0);
    EXPECT_EQ(Text(s), "fax.frm");
    GlobalFree(s);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedString_Indirect(&main_, 31, 5), nullptr);
}

TEST_F(DddFileTest, TheDirectoryIsFoundAfterTheStoredLength) {
    const std::string model = FullModelSource(0x1000);
    ASSERT_EQ(OpenCompiled(model), DDD_OK);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 6), 1);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 17), 4);
    ddd_CloseFile(&main_, &companion_);

    // L seven bytes too long: each category reads the next one's entry
    // (category 17 follows 6 in the directory order).
    ASSERT_EQ(OpenCompiled(model, "-d 'main info-length +7'"), DDD_OK);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 6), 4);
    ddd_CloseFile(&main_, &companion_);

    // An L of 0xFFFFFFF0 (item 0 follows the 224-byte header) points past
    // the file, and wraps in 32 bits to a place inside the header: no
    // category is found.
    ASSERT_EQ(OpenCompiled(model, "-d 'main poke 224 x\"f0 ff ff ff\"'"), DDD_OK);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 10), 0);
    void* record = reinterpret_cast<void*>(kPoison);
    EXPECT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 10, 1, &record), DDD_ERR_FAILURE);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 1), 0) << "the header is not in the directory";
    EXPECT_EQ(ddd_GetNumOfData(&main_, 24), 0);
}

TEST_F(DddFileTest, DanglingOffsetsAreRefused) {
    const std::string model = FullModelSource(0x1000) +
                              "paper 77 \"Far\"\n"
                              "  damage offset +0x7FFF0000\n" // a main-file entry past the end
                              "paper 78 \"Elsewhere\"\n"
                              "  damage selector 1\n"         // a companion record, but there is no companion
                              "input-tray 2 \"Bad size\"\n"
                              "  size 99\n";                  // no SizeData 99
    ASSERT_EQ(OpenCompiled(model), DDD_OK);
    const DWORD size = main_.size;
    struct Case {
        WORD category, id;
        DddError status;
    } cases[] = {
        {10, 77, DDD_ERR_FAILURE},
        {10, 78, DDD_ERR_FAILURE},
        {5, 2, DDD_ERR_NOT_FOUND},  // a size reference that names no SizeData fails the Tray
        {10, 1234, DDD_ERR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        void* record = reinterpret_cast<void*>(kPoison);
        EXPECT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, c.category, c.id, 0, &record), c.status)
            << "category " << c.category << " id " << c.id << ": expected " << ddd_StatusName(c.status);
        EXPECT_EQ(record, nullptr);
    }
    ddd_CloseFile(&main_, &companion_);

    // A directory entry whose table would start past the end, even when the
    // offset + 4 wraps in 32 bits.
    for (DWORD offset : {0xFFFFFFFEu, size}) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(OpenCompiled(model, "-d 'main directory 3 offset " + std::to_string(offset) + "'"), DDD_OK);
        EXPECT_EQ(ddd_GetNumOfData(&main_, 3), 0);
        void* record = nullptr;
        EXPECT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 3, 1, &record), DDD_ERR_FAILURE);
        EXPECT_EQ(ddd_GetNumOfData(&main_, 4), 1) << "other categories still read";
        ddd_CloseFile(&main_, &companion_);
    }

    // A table whose count claims more entries than the file holds: 0xFFFF
    // with its four papers.
    ASSERT_EQ(OpenCompiled(model, "-d 'main table 10 count +65531'"), DDD_OK);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 10), 0);
}

// Every prefix of a model is either refused on opening or gives for every
// record a clean status; the cut always shows, in a record that fails or in
// a category that lost records. The prefixes are cut from the compiled file
// here, as "main truncate N" would write them: a compile for each of
// thousands of lengths would be slow.
TEST_F(DddFileTest, EveryTruncationIsRefusedCleanly) {
    for (uint32_t format : {0x100u, 0x1000u}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Compile(FullModelSource(format), u"full.ddd"), 0);
        ASSERT_EQ(OpenFile(u"full.ddd"), DDD_OK);
        WORD counts[24] = {};
        for (WORD category = 3; category <= 23; ++category) counts[category] = ddd_GetNumOfData(&main_, category);
        EXPECT_EQ(counts[19], format >= 0x200 ? 1 : 0);
        int failures = 0;
        ReadEverything(&failures);
        EXPECT_EQ(failures, 0) << "the whole file reads";
        ddd_CloseFile(&main_, &companion_);

        const std::string full = ReadWinFile(u"C:\\ddd\\full.ddd");
        for (size_t n = 0; n < full.size(); ++n) {
            Put(u"cut.ddd", full.substr(0, n));
            DddError opened = OpenFile(u"cut.ddd");
            if (n < 224) {
                ASSERT_EQ(opened, DDD_ERR_FAILURE) << "a file of " << n << " bytes has no header";
                continue;
            }
            ASSERT_EQ(opened, DDD_OK) << n;
            bool lost = false;
            for (WORD category = 3; category <= 23; ++category)
                lost = lost || ddd_GetNumOfData(&main_, category) != counts[category];
            ReadEverything(&failures);
            EXPECT_TRUE(lost || failures) << "a cut at " << n << " went unseen";
            ddd_CloseFile(&main_, &companion_);
        }
    }
}

TEST_F(DddFileTest, TheCursorStaysInsideTheImage) {
    ASSERT_EQ(OpenCompiled(MainFile(0x1000)), DDD_OK);
    const DWORD size = main_.size;
    BYTE buf[8];
    EXPECT_EQ(DFILE_Seek(&main_, 0, (LONG)size), DDD_OK) << "the end itself is a position";
    EXPECT_EQ(DFILE_ReadFile(&main_, buf, 1), DDD_ERR_FAILURE);
    EXPECT_EQ(main_.cursor, size);
    EXPECT_EQ(DFILE_Seek(&main_, 0, (LONG)size + 1), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_Seek(&main_, DFILE_SEEK_RELATIVE, 1), DDD_ERR_FAILURE);
    EXPECT_EQ(main_.cursor, size) << "a failed seek leaves the cursor";
    EXPECT_EQ(DFILE_SeekBack(&main_, size + 1), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_SeekBack(&main_, size - 4), DDD_OK);
    EXPECT_EQ(main_.cursor, 4u);
    EXPECT_EQ(DFILE_Seek(&main_, DFILE_SEEK_RELATIVE, -5), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_ReadFile(&main_, buf, 0), DDD_ERR_FAILURE) << "a read of nothing fails";
    EXPECT_EQ(DFILE_Seek(&main_, 0, 64), DDD_OK);
    ASSERT_EQ(DFILE_ReadFile(&main_, buf, 4), DDD_OK);
    EXPECT_EQ(memcmp(buf, "DDD ", 4), 0);
    EXPECT_EQ(main_.cursor, 68u);
    EXPECT_EQ(DFILE_Seek(&main_, 0, (LONG)size - 2), DDD_OK);
    EXPECT_EQ(DFILE_ReadFile(&main_, buf, 4), DDD_ERR_FAILURE) << "a read that would pass the end";
    EXPECT_EQ(main_.cursor, size - 2);

    ASSERT_EQ(ddd_CloseFile(&main_, &companion_), DDD_ERR_FAILURE) << "no companion was open";
    EXPECT_EQ(DFILE_Seek(&main_, 0, 0), DDD_ERR_FAILURE) << "closed";
    EXPECT_EQ(DFILE_ReadFile(&main_, buf, 1), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_SeekBack(nullptr, 0), DDD_ERR_FAILURE);
    EXPECT_EQ(DFILE_CloseFileX(&main_), DDD_ERR_FAILURE) << "already closed";
}

// The stored strings of item 31 decoded one by one.
TEST_F(DddFileTest, PlainStoredStrings) {
    ASSERT_EQ(OpenCompiled(MainFile(0x1000, "  info 31 \"Abc\" stored x\"be 9d 9c\" stored x\"be 9d ff 9c 9b ff\"\n"
                                            "    \"caf\\xe9\" stored x\"ff\"\n")),
              DDD_OK);
    const char* const texts[] = {
        "Abc",
        "Abc",         // no NUL: the text ends with the bytes
        "Ab",          // the text ends at the first NUL
        "caf\xC3\xA9", // the active ANSI code page (1252)
        "",            // the NUL alone
    };
    for (WORD i = 0; i < 5; ++i) {
        const BYTE* stored = nullptr;
        WORD length = 0;
        ASSERT_EQ(dfile_PrinterInfoStringBytes(&main_, 31, i, &stored, &length), DDD_OK) << i;
        LPWSTR text = nullptr;
        WORD bytes = 0;
        ASSERT_EQ(dfile_DecodeStoredString(&main_, stored, length, &text, &bytes), DDD_OK) << i;
        EXPECT_EQ(Text(text), texts[i]);
        EXPECT_EQ(bytes, (lstrlenW(text) + 1) * 2) << "the size counts the terminator";
        GlobalFree(text);
    }
    LPWSTR text = nullptr;
    WORD bytes = 0;
    EXPECT_EQ(dfile_DecodeStoredString(&main_, (const BYTE*)"x", 0, &text, &bytes), DDD_ERR_FAILURE);
}

TEST_F(DddFileTest, StringResourceReferences) {
    UseFixtureDriverDirectory();
    // Unchecked: the checks refuse a reference of string id 0.
    const std::string pair = "unchecked\n" + MainFile(0x1000, "  companion \"model.cmp\"\n"
                                              "  info 38 \"fakeres.dll\" \"fakedrv.dll\"\n"
                                              "  info 32 res 1 9374 \"fallback 1\"\n"  // library 1, kept loaded
                                              "  info 33 res 2 32767 \"fallback 2\"\n" // library 2, loaded for this string
                                              "  info 34 res 1 4242 \"fallback 3\"\n"  // an id the library lacks: empty
                                              "  info 35 res 3 1 \"fallback 4\"\n"     // no third library: the fallback
                                              "  info 40 res 1 0 \"no id\"\n"          // id 0: not a reference
                                              "  info 41 \"plain\"\n") +
                             "file companion\n  version \"DDD Version:1.2.3\"\n  format 0x1000\n"
                             "  info 32 res 1 16 \"companion fallback\"\n"; // the main file's library 1
    ASSERT_EQ(OpenCompiled(pair), DDD_OK);
    struct Case {
        DFILE* file;
        int item;
        const char* text;
    } cases[] = {
        {&main_, 32, "Driver Files"}, {&main_, 33, "fakeres.dll"}, {&main_, 34, ""},
        {&main_, 35, "fallback 4"},   {&main_, 40, "no id"},       {&main_, 41, "plain"},
        {&companion_, 32, "Paper Slot 07"},
    };
    for (const Case& k : cases) {
        LPWSTR s = ddd_GetPrinterInfo_orderedString_Indirect(k.file, k.item, 0);
        EXPECT_EQ(Text(s), k.text) << "item " << k.item;
        GlobalFree(s);
    }
    ddd_CloseFile(&main_, &companion_);

    // A first library that cannot be loaded turns references off for the
    // pair: the second library, loadable, is not tried afterwards.
    ASSERT_EQ(OpenCompiled(MainFile(0x1000, "  info 38 \"missing.dll\" \"fakedrv.dll\"\n"
                                            "  info 32 res 1 16 \"first\"\n"
                                            "  info 33 res 2 32767 \"second\"\n")),
              DDD_OK);
    LPWSTR s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 33, 0);
    EXPECT_EQ(Text(s), "fakeres.dll") << "while references are allowed";
    GlobalFree(s);
    s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 32, 0);
    EXPECT_EQ(Text(s), "first");
    GlobalFree(s);
    s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 33, 0);
    EXPECT_EQ(Text(s), "second") << "references are off for the pair";
    GlobalFree(s);
    ddd_CloseFile(&main_, &companion_);

    // An empty item 38, and a library name that carries a path, give the
    // fallback.
    for (const char* libraries : {"", "  info 38 \"..\\\\fixture\\\\fakeres.dll\"\n"}) {
        SCOPED_TRACE(libraries);
        ASSERT_EQ(OpenCompiled(MainFile(0x1000, std::string(libraries) + "  info 32 res 1 9374 \"fallback\"\n")),
                  DDD_OK);
        s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 32, 0);
        EXPECT_EQ(Text(s), "fallback");
        GlobalFree(s);
        ddd_CloseFile(&main_, &companion_);
    }
}

TEST_F(DddFileTest, ReferencesWithoutADriverDirectoryGiveTheFallback) {
    ASSERT_EQ(OpenCompiled(MainFile(0x1000, "  info 38 \"fakeres.dll\"\n  info 32 res 1 9374 \"fallback\"\n")),
              DDD_OK);
    LPWSTR s = ddd_GetPrinterInfo_orderedString_Indirect(&main_, 32, 0);
    EXPECT_EQ(Text(s), "fallback");
    GlobalFree(s);
}

} // namespace
