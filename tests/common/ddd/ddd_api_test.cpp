// The DDD access operations: opening a pair with its companion, file
// information, records by position and id, option items, names, the record
// accessors and their format gates, library names and pictures, and the
// status words (out of memory included).
#include "fixtures/ddd/ddd_testing.h"

#include <cstring>

using namespace dddfix;
using mrltest::kPoison;

namespace {

// The pair main_ and companion_ that the tests pass around comes from DddTest; a pair holds one
// open model at a time, since opening it again while open is refused. Handles start zeroed, so
// isOpen is 0 until an open succeeds.
class DddApiTest : public DddTest {
protected:
    // A second pair, for tests with two models open.
    DFILE otherMain_{};
    DFILE otherCompanion_{};
    void TearDown() override {
        // Runs before the base class clean-up. For a test that never opened this pair, the close
        // merely returns a failure status, which is ignored here.
        ddd_CloseFile(&otherMain_, &otherCompanion_);
        DddTest::TearDown();
    }
};

// All cases share one pair, so each successful open has to be closed before the next case. A case
// that fails leaves main_ closed and the pair ready for reuse.
TEST_F(DddApiTest, OpeningChecksTheExtensionAndTheFiles) {
    struct Case {
        const char16_t* file; // compiled under C:\ddd, or nullptr
        const char16_t* open;
        DddError status;
    } cases[] = {
        {u"a.ddd", u"C:\\ddd\\a.ddd", DDD_OK},
        {u"b.DdD", u"C:\\ddd\\b.DdD", DDD_OK},           // the extension in any case
        {u"c.dd", u"C:\\ddd\\c.dd", DDD_ERR_FAILURE},    // a two-letter extension
        {u"d", u"C:\\ddd\\d", DDD_ERR_FAILURE},          // none
        {u"e.ddd.bak", u"C:\\ddd\\e.ddd.bak", DDD_ERR_FAILURE},
        {nullptr, u"C:\\ddd\\missing.ddd", DDD_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        // The files with a wrong extension are compiled too, so they do exist and their refusal
        // can come from the name alone. The missing file is the reverse: its extension is right
        // and nothing was written.
        if (c.file) {
            ASSERT_EQ(Compile(MainFile(0x1000), c.file), 0);
        }
        DddError status = ddd_OpenFile(c.open, 0, &main_, &companion_);
        EXPECT_EQ(status, c.status) << mrltest::Utf8(c.open) << ": expected " << ddd_StatusName(c.status);
        EXPECT_EQ(main_.isOpen, c.status == DDD_OK ? 1 : 0);
        EXPECT_EQ(companion_.isOpen, 0) << "no companion named";
        if (status == DDD_OK) {
            // The close reports success when both files were open, so a main file without a
            // companion gives DDD_ERR_FAILURE although it does get closed: the case of b.DdD opens
            // the same main_ after a.ddd went through here.
            EXPECT_EQ(ddd_CloseFile(&main_, &companion_), DDD_ERR_FAILURE) << "no companion";
        }
    }
    // The first case left a.ddd on the disk and main_ is closed by now, so in each of these three
    // calls the null argument is what causes the refusal.
    EXPECT_EQ(ddd_OpenFile(nullptr, 0, &main_, &companion_), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_OpenFile(u"C:\\ddd\\a.ddd", 0, nullptr, &companion_), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_OpenFile(u"C:\\ddd\\a.ddd", 0, &main_, nullptr), DDD_ERR_FAILURE);
    ASSERT_EQ(ddd_OpenFile(u"C:\\ddd\\a.ddd", 0, &main_, &companion_), DDD_OK);
    // The refusal must not disturb the model in use: main_ stays open, where a failed first open
    // leaves isOpen at 0.
    EXPECT_EQ(ddd_OpenFile(u"C:\\ddd\\a.ddd", 0, &main_, &companion_), DDD_ERR_FAILURE) << "already open";
    EXPECT_EQ(main_.isOpen, 1) << "and left as it was";
}

// Two lookups with the same item number give different records here. Item 1 of Option 50 refers to
// id 1, which is "Companion item" in the companion's table and "A4" in the main file's table;
// which one is found depends on the function called.
TEST_F(DddApiTest, TheCompanionHoldsRecordsOfTheMainTables) {
    // The companion, of format 0x200, lists only its own records in its
    // tables: its item has id 1 there, where the main table's id 1 is A4.
    const std::string pair =
        FullModelSource(0x1000, "  companion \"shared.cmp\"\n"
                                "file companion\n  version \"DDD:1.0.0\"\n  format 0x200\n"
                                "  info 41 \"companion product\"\n") +
        "companion-tables own\n"
        "option 50 \"Shared option\"\n  in companion\n  method list\n  default 1\n"
        "  item \"Companion item\"\n    id 1\n    value word 5\n"
        "input-tray 3 \"Shared tray\"\n  in companion\n  size 1\n  trv-arg 4\n  duplex 1\n";
    ASSERT_EQ(Compile(pair, u"shared.ddd"), 0);
    ASSERT_EQ(OpenFile(u"shared.ddd"), DDD_OK);
    EXPECT_EQ(companion_.isOpen, 1);
    EXPECT_EQ(companion_.kind, DFILE_COMPANION);
    EXPECT_EQ(companion_.mainFile, &main_);
    EXPECT_EQ(companion_.formatVersion, 0x200u) << "each file keeps its own format";

    void* record = nullptr;
    // The arguments after the handles are category, record id and item number. Item 1 asks for the
    // first entry of Option 50's list, and the result is the OptionItem itself, whose
    // head.selector tells which file it was read from.
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 4, 50, 1, &record), DDD_OK);
    EXPECT_EQ(static_cast<OptionItem*>(record)->head.selector, DFILE_COMPANION);
    EXPECT_EQ(Text(static_cast<OptionItem*>(record)->name), "Companion item")
        << "an item by the Option's list comes from the table of the file holding the Option";
    ddd_Free(&record, DDD_FREE_OWN_TYPE);

    // Item number 0 asks for the Option record itself. It is then handed to
    // ddd_GetItemDataByIndexX, which looks its first item id up in the main file, so the same list
    // entry now leads to A4.
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 4, 50, 0, &record), DDD_OK);
    void* item = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddd_GetItemDataByIndexX(DDD_LOAD_ALL, 0, &main_, &companion_, record, 1, &type, &item), DDD_OK);
    EXPECT_EQ(type, 14);
    EXPECT_EQ(Text(static_cast<OptionItem*>(item)->name), "A4") << "found by id in the main file's table";
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    ddd_Free(&record, DDD_FREE_OWN_TYPE);

    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 5, 3, 0, &record), DDD_OK);
    auto* tray = static_cast<Tray*>(record);
    EXPECT_EQ(tray->head.selector, DFILE_COMPANION);
    EXPECT_EQ(tray->head.formatVersion, 0x200u);
    EXPECT_EQ(tray->upper.x, 2100) << "its size reference resolved through the main file's SizeData";
    BYTE duplex = 0;
    // Format 0x200 is new enough for a tray's duplex value; FormatGatesFollowTheRecordsOwnFile
    // shows a tray from a 0x100 file being refused.
    EXPECT_EQ(ddd_GetTrayDuplexAvailability(tray, &duplex), DDD_OK);
    EXPECT_EQ(duplex, 1);
    EXPECT_EQ(tray->secondName, nullptr) << "a 0x200 file holds no second name";
    ddd_Free(&record, DDD_FREE_OWN_TYPE);

    // This variant returns the string directly instead of a status, and the caller frees it with
    // GlobalFree. Passing companion_ reads the companion's own info 41.
    LPWSTR product = ddd_GetPrinterInfo_orderedString_Indirect(&companion_, 41, 0);
    EXPECT_EQ(Text(product), "companion product");
    GlobalFree(product);
    EXPECT_EQ(ddd_CloseFile(&main_, &companion_), DDD_OK) << "both were open";
    // After the first close neither file is open, so a repeated close reports failure.
    EXPECT_EQ(ddd_CloseFile(&main_, &companion_), DDD_ERR_FAILURE);
}

// The companion is found beside the main file under the name its header
// gives; the compiler writes it where each case needs it (or not at all).
TEST_F(DddApiTest, AMissingOrUnsafeCompanionClosesTheMainFile) {
    // The third case puts its companion in this directory, so a file really exists where
    // "..\\other\\x.cmp" points from C:\ddd. The refusal then comes from the directory in the name
    // and not from an absent file. "C:x.cmp" works the same way: it has no backslash but carries a
    // drive, and its file is written beside the main file.
    CreateDirectoryW(u"C:\\other", nullptr);
    const std::string elsewhere = "--companion '" + mrltest::HostOf(u"C:\\other\\x.cmp") + "'";
    struct Case {
        const char* name;
        const char* version; // the companion's version text
        std::string options;
        DddError status;
    } cases[] = {
        {"real.cmp", "DDD:1.0.0", "", DDD_OK},
        {"gone.cmp", "DDD:1.0.0", "-d 'companion omit'", DDD_ERR_FAILURE},
        {"..\\other\\x.cmp", "DDD:1.0.0", elsewhere, DDD_ERR_FAILURE}, // a companion name carries no directory
        {"C:x.cmp", "DDD:1.0.0", "--companion '" + mrltest::HostOf(u"C:\\ddd\\x.cmp") + "'", DDD_ERR_FAILURE},
        {"bad.cmp", "1.0.0", "", DDD_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        const std::string pair = "unchecked\n" + MainFile(0x1000, "  companion " + Quoted(c.name) + "\n") +
                                 "file companion\n  version " + Quoted(c.version) + "\n  format 0x1000\n";
        // The companion's version text varies with the case as well as its name: "1.0.0" without
        // the "DDD:" in front is refused, though the file is present and its name is plain.
        ASSERT_EQ(Compile(pair, u"m.ddd", c.options), 0) << c.name;
        DddError status = OpenFile(u"m.ddd");
        EXPECT_EQ(status, c.status) << c.name << ": expected " << ddd_StatusName(c.status);
        // The two files open together or not at all. When the companion is refused, the main file,
        // which was fine by itself, must be closed again, so a caller never has to clean up after
        // a failed open.
        EXPECT_EQ(main_.isOpen, c.status == DDD_OK ? 1 : 0) << c.name;
        EXPECT_EQ(companion_.isOpen, c.status == DDD_OK ? 1 : 0) << c.name;
        // Closes the pair of the one case that opens; for the others the failure status is
        // expected and ignored.
        ddd_CloseFile(&main_, &companion_);
    }
}

TEST_F(DddApiTest, FileInformation) {
    std::string fullName; // 64 bytes fill the field: no NUL
    // Each pass adds the hex byte 4d, the letter M, so the model name takes up 64 bytes with no
    // terminator. A reader that looked for a NUL would run on into whatever follows the field; the
    // text must stop after 64 letters.
    for (int i = 0; i < 64; ++i) fullName += "4d ";
    ASSERT_EQ(OpenCompiled("file main\n  base \"base name\"\n  version \"Data:2.10.5\"\n  format 0x400\n"
                           "  model x\"" + fullName + "\"\n"),
              DDD_OK);
    FileInfo* info = reinterpret_cast<FileInfo*>(kPoison);
    ASSERT_EQ(ddd_GetFileInfo(&main_, &info), DDD_OK);
    EXPECT_EQ(info->head.type, DDD_CAT_FILEINFO);
    EXPECT_EQ(info->head.id, 0);
    EXPECT_EQ(Text(info->baseName), "base name");
    EXPECT_EQ(Text(info->modelName), std::string(64, 'M')) << "bounded by the field";
    // A file that names no companion gives an empty string here, not a null pointer, which Text
    // would show as "(null)".
    EXPECT_EQ(Text(info->companionName), "");
    // The version text "Data:2.10.5" is split at the dots after the colon into numbers, so the
    // minor part is 10 and not its first digit.
    EXPECT_EQ(info->major, 2);
    EXPECT_EQ(info->minor, 10);
    EXPECT_EQ(info->build, 5);
    EXPECT_EQ(info->formatVersion, 0x400u);
    // The free works on the copy r, so info still holds the old address. That makes the null check
    // after the next, failing call meaningful: the function itself must have cleared the output.
    void* r = info;
    EXPECT_EQ(ddd_Free(&r, DDD_CAT_FILEINFO), DDD_OK);
    EXPECT_EQ(ddd_GetFileInfo(&companion_, &info), DDD_ERR_FAILURE) << "the companion is closed";
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(ddd_GetFileInfo(&main_, nullptr), DDD_ERR_FAILURE);
}

// Two kinds of failure are kept apart. DDD_ERR_FAILURE stands for a request that makes no sense,
// such as position 0 or an item of a paper; DDD_ERR_NOT_FOUND stands for a well-formed request
// without a match, such as position 3 when category 10 holds 2 papers.
TEST_F(DddApiTest, RecordsByPositionAndId) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 10), 2);
    EXPECT_EQ(ddd_GetNumOfData(&main_, 19), 1);
    EXPECT_EQ(ddd_GetNumOfData(nullptr, 10), 0);
    struct Case {
        const char* what;
        DddError status;
        // Lambdas without captures convert to plain function pointers, so one table can hold calls
        // by position and by id although their argument lists differ.
        DddError (*call)(DFILE*, DFILE*, void**);
    } cases[] = {
        {"second paper", DDD_OK,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIndexX(DDD_LOAD_ALL, m, c, 10, 2, r); }},
        {"position 0", DDD_ERR_FAILURE,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIndexX(DDD_LOAD_ALL, m, c, 10, 0, r); }},
        {"beyond the count", DDD_ERR_NOT_FOUND,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIndexX(DDD_LOAD_ALL, m, c, 10, 3, r); }},
        {"no main file", DDD_ERR_FAILURE,
         [](DFILE*, DFILE* c, void** r) { return ddd_GetDataByIndexX(DDD_LOAD_ALL, nullptr, c, 10, 1, r); }},
        {"paper by id", DDD_OK,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIDX(DDD_LOAD_ALL, m, c, 10, kLetter, 0, r); }},
        {"unknown id", DDD_ERR_NOT_FOUND,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIDX(DDD_LOAD_ALL, m, c, 10, 300, 0, r); }},
        {"item of an option", DDD_OK,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIDX(DDD_LOAD_ALL, m, c, 4, 8, 2, r); }},
        {"item beyond the option's list", DDD_ERR_NOT_FOUND,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIDX(DDD_LOAD_ALL, m, c, 4, 8, 3, r); }},
        {"item of a paper", DDD_ERR_FAILURE,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIDX(DDD_LOAD_ALL, m, c, 10, kA4, 1, r); }},
        {"the header category", DDD_ERR_NOT_FOUND,
         [](DFILE* m, DFILE* c, void** r) { return ddd_GetDataByIndexX(DDD_LOAD_ALL, m, c, 1, 1, r); }},
    };
    for (const Case& c : cases) {
        // Starting from a poison address shows whether the function writes its output: on failure
        // the pointer must come back null, and an untouched output would still hold the poison.
        void* record = reinterpret_cast<void*>(kPoison);
        DddError status = c.call(&main_, &companion_, &record);
        EXPECT_EQ(status, c.status) << c.what << ": expected " << ddd_StatusName(c.status) << ", got "
                                    << ddd_StatusName(status);
        if (status == DDD_OK) {
            EXPECT_NE(record, nullptr);
            ddd_Free(&record, DDD_FREE_OWN_TYPE);
        } else {
            EXPECT_EQ(record, nullptr) << c.what;
        }
    }
    void* item = nullptr;
    // The request names category 4, the Option's, but a non-zero item number returns a record of
    // type 14. Code that casts or frees the result has to go by the type in the record's head and
    // not by the category it asked for.
    ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, &main_, &companion_, 4, 8, 2, &item), DDD_OK);
    EXPECT_EQ(static_cast<DddRecordHead*>(item)->type, 14) << "an item of a category-4 Option";
    EXPECT_EQ(Text(ddd_GetNameFromData(item)), "Letter");
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
}

// The loaded Option is the caller's own copy, so the cases change its defaultItem in memory
// instead of compiling a new file each time. The function reads the default from the record it is
// given.
TEST_F(DddApiTest, ItemsOfAnOption) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    auto* option = Read<Option>(4, 1);
    ASSERT_TRUE(option);
    struct Case {
        int useDefault;
        WORD n;
        WORD defaultItem;
        DddError status;
        const char* name;
    } cases[] = {
        {0, 1, 2, DDD_OK, "A4"},
        {1, 0, 2, DDD_OK, "Letter"}, // the default item, n ignored
        {0, 3, 2, DDD_ERR_NOT_FOUND, nullptr},
        {0, 0, 2, DDD_ERR_FAILURE, nullptr},
        {1, 1, 0, DDD_ERR_NOT_FOUND, nullptr}, // a default item number of 0
        {1, 1, 3, DDD_ERR_NOT_FOUND, nullptr}, // beyond the list
    };
    for (const Case& c : cases) {
        option->defaultItem = c.defaultItem;
        WORD type = 0xEEEE;
        void* item = reinterpret_cast<void*>(kPoison);
        // The brief load must still fill in the item's type and name, which are checked below. The
        // type starts as 0xEEEE so that a value left unwritten would show up.
        DddError status = ddd_GetItemDataByIndexX(DDD_LOAD_BRIEF, c.useDefault, &main_, &companion_, option, c.n, &type,
                                                  &item);
        EXPECT_EQ(status, c.status) << "n " << c.n << " default " << c.defaultItem;
        if (status == DDD_OK) {
            EXPECT_EQ(type, 14);
            EXPECT_EQ(Text(ddd_GetNameFromData(item)), c.name);
            ddd_Free(&item, DDD_FREE_OWN_TYPE);
        } else {
            EXPECT_EQ(item, nullptr);
        }
    }
    auto* paper = Read<Paper>(10, 1);
    void* item = nullptr;
    EXPECT_EQ(ddd_GetItemDataByIndexX(DDD_LOAD_ALL, 0, &main_, &companion_, paper, 1, nullptr, &item), DDD_ERR_FAILURE)
        << "not an Option";
    Free(paper);
    Free(option);
}

// Names can be reached in two ways with different ownership. ddd_GetNameFromDDD looks a record up
// and returns a string the caller frees; ddd_GetNameFromData returns the name held in a loaded
// record, which is released with that record.
TEST_F(DddApiTest, DisplayNames) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000) + "option 600 \"\"\n  method list\n  default 1\n"), DDD_OK);
    struct Case {
        // Item 0 asks for the name of the record itself, and another number for that of an item:
        // 4/8/2 gives the second item of Option 8, "Letter".
        WORD category, id, item;
        DddError status;
        const char* name;
    } cases[] = {
        {10, kA4, 0, DDD_OK, "A4"},
        {4, 8, 2, DDD_OK, "Letter"},
        {3, 4097, 1, DDD_OK, "Installed"},
        {5, 1, 0, DDD_OK, "Tray 1"},
        {11, 1, 0, DDD_OK, "Mincho"},
        {4, 600, 0, DDD_ERR_NOT_FOUND, nullptr}, // an empty name
        {15, 1, 0, DDD_ERR_FAILURE, nullptr},    // a category without names
        {10, 44, 0, DDD_ERR_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        LPWSTR name = reinterpret_cast<LPWSTR>(kPoison);
        DddError status = ddd_GetNameFromDDD(&main_, &companion_, c.category, c.id, c.item, &name);
        EXPECT_EQ(status, c.status) << c.category << "/" << c.id;
        // Cases without an expected name are the failing ones; for them the check below wants the
        // poison replaced by null.
        if (c.name) {
            EXPECT_EQ(Text(name), c.name);
        }
        if (status == DDD_OK)
            GlobalFree(name);
        else
            EXPECT_EQ(name, nullptr);
    }
    // The names held in records, for the record types that have one.
    struct Held {
        WORD category, n;
        const char* name;
    } held[] = {{3, 1, "Finisher"}, {6, 1, "Output"}, {10, 2, "Letter"}, {11, 1, "Mincho"},
                {13, 1, "Installed"}, {15, 1, "(null)"}, {19, 1, "(null)"}};
    for (const Held& h : held) {
        auto* r = Read<DddRecordHead>(h.category, h.n);
        // A record type without a name, such as categories 15 and 19 here, gives a null pointer,
        // which Text prints as "(null)".
        EXPECT_EQ(Text(ddd_GetNameFromData(r)), h.name) << "category " << h.category;
        Free(r);
    }
    EXPECT_EQ(ddd_GetNameFromData(nullptr), nullptr);
}

// Reads one record of each type that has accessors, checks each accessor on its own type, then on
// foreign types. The expected numbers are those that FullModelSource writes into the description,
// so a change there has to be followed here.
TEST_F(DddApiTest, RecordAccessors) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    auto* tray = Read<Tray>(5, 1);
    auto* output = Read<Tray>(6, 1);
    auto* paper = Read<Paper>(10, 1);
    auto* font = Read<Font>(11, 1);
    auto* tolm = Read<TolmRecord>(15, 1);
    auto* type = Read<PaperType>(19, 1);
    auto* fav = Read<Favorite>(21, 1);
    auto* query = Read<OmbqQuery>(22, 1);
    auto* size = Read<SizeData>(17, 1);
    // The accessors below are dereferenced at once, so the test stops here if a record did not
    // load.
    ASSERT_TRUE(tray && output && paper && font && tolm && type && fav && query && size);

    EXPECT_EQ(ddd_GetTrayLowerPaper(tray)->x, 1000);
    EXPECT_EQ(ddd_GetTrayUpperPaper(tray)->y, 4200);
    const WORD* entry = nullptr;
    // List positions count from 1. The tray accepts two papers, so 2 succeeds, 3 is past the end
    // and not found, and 0 is an invalid request.
    EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 2, &entry), DDD_OK);
    EXPECT_EQ(*entry, kLetter);
    EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 3, &entry), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 0, &entry), DDD_ERR_FAILURE);
    WORD w = 0;
    EXPECT_EQ(ddd_GetAcceptableFeedID(tray, 1, &w), DDD_OK);
    EXPECT_EQ(w, 1);
    // An output tray is a valid record for this accessor but has no feed entry, hence not found; a
    // record that is no tray at all gives DDD_ERR_FAILURE further down.
    EXPECT_EQ(ddd_GetAcceptableFeedID(output, 1, &w), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(ddd_GetTrayTRVArg(tray, &w), DDD_OK);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(ddd_GetTrayTRVArg(output, &w), DDD_ERR_FAILURE) << "input trays only";

    EXPECT_EQ(ddd_GetPaperLower(paper)->x, 2100);
    EXPECT_EQ(ddd_GetPaperUpper(paper)->y, 2970);
    EXPECT_EQ(ddd_GetImageableSizeLower(paper)->x, 2000);
    EXPECT_EQ(ddd_GetImageableSizeUpper(paper)->y, 2880);
    const POINT *first = nullptr, *second = nullptr;
    EXPECT_EQ(ddd_GetMarginDefault(paper, &first, &second), DDD_OK);
    EXPECT_EQ(first->x, 50);
    EXPECT_EQ(second->y, 20);
    EXPECT_EQ(ddd_GetPortraitArg(paper), 26);
    BYTE b = 0;
    const POINT *upper = nullptr, *lower = nullptr;
    // The upper bound is passed before the lower one, unlike the order in which the single
    // accessors are listed above. Both arguments have the same type, so the compiler would not
    // notice a swap; the values do, with 1000 for the lower x and 4200 for the upper y.
    EXPECT_EQ(ddd_GetPaperDuplexAvailability(paper, &b, &upper, &lower), DDD_OK);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(lower->x, 1000);
    EXPECT_EQ(upper->y, 4200);

    LPCWSTR name = nullptr;
    EXPECT_EQ(ddd_GetSubstFontName(font, 2, &name), DDD_OK);
    EXPECT_EQ(Text(name), "Helvetica");
    EXPECT_EQ(ddd_GetSubstFontName(font, 3, &name), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(ddd_GetSubstFontName(font, 0, &name), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetQFMSize(font), 6u);
    EXPECT_EQ(memcmp(ddd_GetQFMData(font), "QFM", 3), 0);
    WORD count = 0;
    EXPECT_EQ(ddd_GetNumOfDataEx(font, &count), DDD_OK);
    EXPECT_EQ(count, 2);
    WORD vsize = 0, vtype = 0;
    const void* value = nullptr;
    // How to read the value depends on its type. For type 6 the pointer is the string itself,
    // while the second entry's pointer leads to a DWORD, 590.
    EXPECT_EQ(ddd_GetDataEx(font, 1, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(vtype, 6);
    EXPECT_EQ(Text(static_cast<LPCWSTR>(value)), "PclName") << "type 6: the string itself";
    EXPECT_EQ(ddd_GetDataEx(font, 2, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(value), 590u);
    // Past the end, this accessor reports DDD_ERR_FAILURE, where the lists of papers and
    // substitute fonts report DDD_ERR_NOT_FOUND. Callers that loop until a particular status must
    // know the difference.
    EXPECT_EQ(ddd_GetDataEx(font, 3, &vsize, &vtype, &value), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetNumOfDataEx(query, &count), DDD_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ddd_GetDataEx(query, 1, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(value), 42u);

    EXPECT_EQ(Text(ddd_GetTOLMCommand(tolm)), "JOBATTR");
    EXPECT_EQ(Text(ddd_GetTOLMArgument(tolm)), "\"%s\"");
    WORD flag = 0;
    // One accessor serves four record types here, each with a distinct expected flag, so reading
    // the field of the wrong type would show.
    EXPECT_EQ(ddd_GetAdditionalFlag(paper, &flag), DDD_OK);
    EXPECT_EQ(flag, 0x0101);
    EXPECT_EQ(ddd_GetAdditionalFlag(tolm, &flag), DDD_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ddd_GetAdditionalFlag(font, &flag), DDD_OK);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(ddd_GetAdditionalFlag(query, &flag), DDD_OK);
    EXPECT_EQ(flag, 0x55);
    EXPECT_EQ(ddd_GetPaperTypeDuplexAvailability(type, &b), DDD_OK);
    EXPECT_EQ(b, 1);

    EXPECT_EQ(ddd_GetFavoriteSettingNum(fav, &count), DDD_OK);
    EXPECT_EQ(count, 3);
    WORD ddm = 0;
    // Favorites hand out the address of the stored value. A string therefore needs one more
    // dereference than in ddd_GetDataEx: for setting 2 the pointer leads to an LPCWSTR, which
    // leads to "Hi". Setting 3 is 8 bytes long and its pointer leads straight to the bytes.
    EXPECT_EQ(ddd_GetFavoriteSetting(fav, 1, &ddm, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(ddm, 8);
    EXPECT_EQ(*static_cast<const WORD*>(value), kA4);
    EXPECT_EQ(ddd_GetFavoriteSetting(fav, 2, &ddm, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(Text(*static_cast<const LPCWSTR*>(value)), "Hi") << "strings: at the string pointer";
    EXPECT_EQ(ddd_GetFavoriteSetting(fav, 3, &ddm, &vsize, &vtype, &value), DDD_OK);
    EXPECT_EQ(vsize, 8);
    EXPECT_EQ(memcmp(value, "12345678", 8), 0) << "a longer value: at its bytes";
    EXPECT_EQ(ddd_GetFavoriteSetting(fav, 4, &ddm, &vsize, &vtype, &value), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(ddd_GetFavoriteSetting(fav, 0, &ddm, &vsize, &vtype, &value), DDD_ERR_FAILURE);

    EXPECT_EQ(ddd_GetQueryString(query, 2, &name), DDD_OK);
    EXPECT_EQ(Text(name), "mode");
    EXPECT_EQ(ddd_GetQueryString(query, 3, &name), DDD_ERR_FAILURE);

    // Every accessor refuses a record of another type.
    const void* other = size;
    // The refusal takes the form of the return type: null for pointers, 0 for plain numbers and
    // DDD_ERR_FAILURE for statuses. Related types are tried too, such as a paper given to a tray
    // accessor, since both have lower and upper sizes.
    EXPECT_EQ(ddd_GetTrayLowerPaper(other), nullptr);
    EXPECT_EQ(ddd_GetTrayUpperPaper(paper), nullptr);
    EXPECT_EQ(ddd_GetAcceptablePaperID(other, 1, &entry), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetAcceptableFeedID(other, 1, &w), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetTrayDuplexAvailability(paper, &b), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetPaperLower(tray), nullptr);
    EXPECT_EQ(ddd_GetPaperUpper(other), nullptr);
    EXPECT_EQ(ddd_GetImageableSizeLower(other), nullptr);
    EXPECT_EQ(ddd_GetImageableSizeUpper(other), nullptr);
    EXPECT_EQ(ddd_GetMarginDefault(tray, &first, &second), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetPortraitArg(tray), 0);
    EXPECT_EQ(ddd_GetPaperDuplexAvailability(tray, &b, &upper, &lower), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetSubstFontName(paper, 1, &name), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetQFMData(paper), nullptr);
    EXPECT_EQ(ddd_GetQFMSize(nullptr), 0u);
    EXPECT_EQ(ddd_GetNumOfDataEx(paper, &count), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetDataEx(tolm, 1, &vsize, &vtype, &value), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetTOLMCommand(font), nullptr);
    EXPECT_EQ(ddd_GetTOLMArgument(nullptr), nullptr);
    EXPECT_EQ(ddd_GetAdditionalFlag(tray, &flag), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetPaperTypeDuplexAvailability(paper, &b), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetFavoriteSettingNum(query, &count), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetFavoriteSetting(query, 1, &ddm, &vsize, &vtype, &value), DDD_ERR_FAILURE);
    EXPECT_EQ(ddd_GetQueryString(fav, 1, &name), DDD_ERR_FAILURE);

    // DDD_FREE_OWN_TYPE lets the free go by the type each record carries, so one loop can release
    // nine different kinds.
    for (auto* r : std::initializer_list<void*>{tray, output, paper, font, tolm, type, fav, query, size}) {
        void* p = r;
        EXPECT_EQ(ddd_Free(&p, DDD_FREE_OWN_TYPE), DDD_OK);
    }
}

// The format gates follow the file each record came from, with two models
// open at once and after both are closed.
TEST_F(DddApiTest, FormatGatesFollowTheRecordsOwnFile) {
    // The records of the 0x1000 model are loaded first and the 0x200 model is opened after them.
    // If the gates used the format of the file opened last, the newer records would wrongly be
    // refused in the checks below.
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    void *newFavorite = nullptr, *newPaper = nullptr, *newQuery = nullptr;
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 21, 1, &newFavorite), DDD_OK);
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 10, 1, &newPaper), DDD_OK);
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 22, 1, &newQuery), DDD_OK);

    // An older model opened afterwards, as a second printer would be.
    ASSERT_EQ(Compile(FullModelSource(0x200), u"older.ddd"), 0);
    ASSERT_EQ(ddd_OpenFile(u"C:\\ddd\\older.ddd", 0, &otherMain_, &otherCompanion_), DDD_OK);
    void *oldFavorite = nullptr, *oldPaper = nullptr, *oldTray = nullptr;
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &otherMain_, &otherCompanion_, 21, 1, &oldFavorite), DDD_OK);
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &otherMain_, &otherCompanion_, 10, 1, &oldPaper), DDD_OK);
    ASSERT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &otherMain_, &otherCompanion_, 5, 1, &oldTray), DDD_OK);

    // The same checks run twice: the first pass with both models open, the second after the closes
    // at the end of the first. The second pass closes pairs that are already closed, which has no
    // effect beyond the ignored status.
    for (int closed = 0; closed < 2; ++closed) {
        WORD count = 0, flag = 0;
        BYTE b = 0;
        const POINT *upper = nullptr, *lower = nullptr;
        EXPECT_EQ(ddd_GetFavoriteSettingNum(newFavorite, &count), DDD_OK) << "a 0x1000 file's favorite";
        EXPECT_EQ(count, 3);
        EXPECT_EQ(ddd_GetAdditionalFlag(newPaper, &flag), DDD_OK);
        EXPECT_EQ(ddd_GetAdditionalFlag(newQuery, &flag), DDD_OK);
        // Format 0x200 lies between two gates: it is too old for favorites and the paper flag, yet
        // new enough for the duplex values of papers and trays.
        EXPECT_EQ(ddd_GetFavoriteSettingNum(oldFavorite, &count), DDD_ERR_FAILURE) << "a 0x200 file's favorite";
        EXPECT_EQ(ddd_GetAdditionalFlag(oldPaper, &flag), DDD_ERR_FAILURE);
        EXPECT_EQ(ddd_GetPaperDuplexAvailability(oldPaper, &b, &upper, &lower), DDD_OK);
        EXPECT_EQ(ddd_GetTrayDuplexAvailability(oldTray, &b), DDD_OK);
        // Records survive their files.
        ddd_CloseFile(&main_, &companion_);
        ddd_CloseFile(&otherMain_, &otherCompanion_);
    }
    for (void* r : {newFavorite, newPaper, newQuery, oldFavorite, oldPaper, oldTray}) ddd_Free(&r, DDD_FREE_OWN_TYPE);

    // The oldest gates: format 0x100 reports the Font flag but no duplex;
    // format 0 neither.
    for (uint32_t format : {0x100u, 0u}) {
        // Uses main_ again, which is free because the loop above closed it; the close at the end
        // of each round frees it for the next format.
        ASSERT_EQ(OpenCompiled(FullModelSource(format)), DDD_OK);
        auto* font = Read<Font>(11, 1);
        auto* tray = Read<Tray>(5, 1);
        WORD flag = 0;
        BYTE b = 0;
        // Traced for the two rounds: 0x100 passes the font's gate and gives DDD_OK, 0 does not.
        // The tray's duplex value is refused in both.
        EXPECT_EQ(ddd_GetAdditionalFlag(font, &flag), format >= 0x100 ? DDD_OK : DDD_ERR_FAILURE) << format;
        EXPECT_EQ(ddd_GetTrayDuplexAvailability(tray, &b), DDD_ERR_FAILURE) << format;
        Free(font);
        Free(tray);
        ddd_CloseFile(&main_, &companion_);
    }
}

TEST_F(DddApiTest, LibraryNamesRegistryKeysAndPictures) {
    ASSERT_EQ(OpenCompiled(FullModelSource(0x1000)), DDD_OK);
    struct Case {
        // An empty name and a refused kind are different results: kind 3 succeeds with an empty
        // string, which still has to be freed, while kinds 10, 11, 13 and -1 fail and leave a null
        // pointer.
        int kind;
        const char* name; // nullptr: refused
    } cases[] = {{0, "kind0.dll"}, {2, "render.dll"}, {3, ""},        {6, "query.dll"}, {7, "q1.dat"},
                 {8, "q2.dat"},    {9, "q3.dat"},     {12, "q12.dat"}, {10, nullptr},     {11, nullptr},
                 {13, nullptr},    {-1, nullptr}};
    for (const Case& c : cases) {
        LPWSTR name = reinterpret_cast<LPWSTR>(kPoison);
        DddError status = ddd_GetDLLName(&main_, c.kind, &name);
        EXPECT_EQ(status, c.name ? DDD_OK : DDD_ERR_FAILURE) << "kind " << c.kind;
        if (c.name) {
            EXPECT_EQ(Text(name), c.name) << "kind " << c.kind;
            GlobalFree(name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
    LPWSTR key = nullptr;
    ASSERT_EQ(ddd_GetRegistry(&main_, 0, &key), DDD_OK);
    EXPECT_EQ(Text(key), "Vendor\\Model");
    GlobalFree(key);
    ASSERT_EQ(ddd_GetRegistry(&main_, 1, &key), DDD_OK);
    EXPECT_EQ(Text(key), "UserPrefix");
    GlobalFree(key);
    // The variable still holds the address freed just above, so finding null afterwards proves
    // that the refused call cleared it.
    EXPECT_EQ(ddd_GetRegistry(&main_, 2, &key), DDD_ERR_FAILURE);
    EXPECT_EQ(key, nullptr);

    WORD w1 = 0, w2 = 0;
    BYTE* logo = ddd_GetPrinterLogoBitmap(&main_, &companion_, &w1, &w2);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(memcmp(logo, "INFOBITS", 8), 0);
    EXPECT_EQ(w1, 11);
    EXPECT_EQ(w2, 22);
    // The block begins with image bytes and not with a record head, so there is no type in it to
    // go by and the free is told 0 instead of DDD_FREE_OWN_TYPE.
    void* plain = logo;
    EXPECT_EQ(ddd_Free(&plain, 0), DDD_OK) << "freed as a plain block";

    auto* condition = Read<ImCondition>(9, 1);
    ASSERT_TRUE(condition);
    SHORT x = 1, y = 1;
    BYTE* bitmap = nullptr;
    ASSERT_EQ(ddd_GetImageFromImageCondition(&main_, &companion_, condition, &x, &y, &bitmap), DDD_OK);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, -6);
    EXPECT_EQ(memcmp(bitmap, "INFOBITS", 8), 0);
    GlobalFree(bitmap);
    // Changing the loaded condition is enough to point it at an image the model lacks. The outputs
    // still hold 5, -6 and the freed bitmap's address from the first call, so the zeros and the
    // null below come from the failing call.
    condition->placement.imageId = 40;
    EXPECT_EQ(ddd_GetImageFromImageCondition(&main_, &companion_, condition, &x, &y, &bitmap), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(x, 0) << "outputs zeroed";
    EXPECT_EQ(y, 0);
    EXPECT_EQ(bitmap, nullptr);
    Free(condition);
    ddd_CloseFile(&main_, &companion_);

    // Opening does not check that the picture named by info exists. The gap shows only when the
    // logo is asked for, and then as a null pointer, since this function returns no status.
    ASSERT_EQ(OpenCompiled("unchecked\n" + MainFile(0x1000, "  info 1 5\n")), DDD_OK) << "a picture the file lacks";
    EXPECT_EQ(ddd_GetPrinterLogoBitmap(&main_, &companion_, &w1, &w2), nullptr);
}

TEST_F(DddApiTest, OutOfMemoryIsReported) {
    ASSERT_EQ(Compile(FullModelSource(0x1000), u"model.ddd"), 0);
    // A count of 1 makes a single allocation fail. The failure is used up by the call under test,
    // which is why the retry below can succeed without clearing anything.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(OpenFile(u"model.ddd"), DDD_ERR_NO_MEMORY);
    EXPECT_EQ(main_.isOpen, 0);
    ASSERT_EQ(OpenFile(u"model.ddd"), DDD_OK);
    void* record = reinterpret_cast<void*>(kPoison);
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(ddd_GetDataByIndexX(DDD_LOAD_ALL, &main_, &companion_, 10, 1, &record), DDD_ERR_NO_MEMORY);
    EXPECT_EQ(record, nullptr);
    FileInfo* info = nullptr;
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(ddd_GetFileInfo(&main_, &info), DDD_ERR_NO_MEMORY);
    EXPECT_EQ(info, nullptr);
    LPWSTR s = nullptr;
    // With -1 the failure stays in force until plat_ClearFaults, so it must be lifted before the
    // final call, which shows that the earlier failures left the open file usable.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, -1);
    EXPECT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 41, 0, &s), DDD_ERR_NO_MEMORY);
    plat_ClearFaults();
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(ddd_GetPrinterInfo_orderedString(&main_, 41, 0, &s), DDD_OK) << "and works again";
    GlobalFree(s);
}

TEST(DddStatus, NamesOfTheStatusWords) {
    EXPECT_STREQ(ddd_StatusName(DDD_OK), "DDD_OK");
    EXPECT_STREQ(ddd_StatusName(1), "DDD_ERR_FAILURE");
    EXPECT_STREQ(ddd_StatusName(2), "DDD_ERR_NOT_FOUND");
    EXPECT_STREQ(ddd_StatusName(4), "DDD_ERR_NO_MEMORY");
    EXPECT_STREQ(ddd_StatusName(8), "DDD_ERR_VERSION");
    // The named failures are 1, 2, 4 and 8, but a value is looked up whole: 3 is not reported as a
    // mix of 1 and 2 but as unknown.
    EXPECT_STREQ(ddd_StatusName(3), "DDD_UNKNOWN");
}

} // namespace
