// The printer DDD handle: opening a printer's pair through the spooler's
// driver record, the printers it refuses, the renderer's converted handle,
// and the conveniences: defaults, select lists, papers, model values and
// the error words.
#include "cddd_testbed.h"
#include "ddm_ids.h"
#include "vqlib.h"

#include <cstring>

using namespace cdddtest;
using mrltest::kPoison;

namespace {

// Adds nothing to its base; the empty class gives the tests below a suite name of their own.
class CdddTest : public PrinterModelTest {};

// Each round goes the whole way of a caller: install the driver, ask for the data file's path,
// open the handle, read the model name, close. Path and model name are global blocks that the
// caller owns and gives back with GlobalFree.
TEST_F(CdddTest, APrintersPairOpensThroughItsDriversDataFile) {
    struct Case {
        const char16_t* dataFile;
        std::vector<std::string> fixtures;
        const char* model;
        // Checked twice: as the companion's isOpen after opening, and as the result of cddd_Close.
        bool companion;
    } cases[] = {
        {MRLTEST_COLOR_MODEL, {}, "MRL Colour Multifunction 30", true},
        {MRLTEST_MONO_MODEL, {}, "MRL Mono Printer 25", true},
        {u"CDDDPAIR.DDD", {Fixture("CDDDPAIR.DDD"), Fixture("CDDDPRC.DDD")}, "MRL Test Pair", true},
        {u"DDMAVAL.DDD", {Fixture("DDMAVAL.DDD")}, "MRL Test Values", false},
    };
    for (const Case& c : cases) {
        HANDLE printer = InstallModel(c.dataFile, c.fixtures);
        ASSERT_NE(printer, nullptr);
        LPWSTR path = cdddGetFileName(printer);
        EXPECT_EQ(Text(path), Text(PLAT_DRIVER_DIRECTORY) + "\\" + Text(c.dataFile));
        GlobalFree(path);

        CdddHandle* h = cddd_Open(printer);
        // An ASSERT, because the next lines read through the handle; a null one has to end the
        // test here.
        ASSERT_NE(h, nullptr) << c.model;
        EXPECT_TRUE(h->main->isOpen);
        // The companion object is there even for a model without one. Its isOpen is then 0, so a
        // caller tests that field and not the pointer.
        EXPECT_EQ(h->companion->isOpen, c.companion ? 1 : 0) << c.model;
        EXPECT_EQ(h->preConfig, nullptr) << "no pre-configuration file";
        // Filled with a value that is no success code, so the check for CDDD_ERR_NONE also shows
        // that the call wrote the word.
        WORD error = (WORD)kPoison;
        LPWSTR model = cdddGetModelName(h, &error);
        EXPECT_EQ(Text(model), c.model);
        EXPECT_EQ(error, CDDD_ERR_NONE) << cddd_ErrorName(error);
        GlobalFree(model);
        // A model without companion closes with 0, and is freed all the same.
        EXPECT_EQ(cddd_Close(h), c.companion ? TRUE : FALSE) << c.model;
    }
    // Both ways of giving up a handle accept null and answer FALSE.
    EXPECT_EQ(cddd_Close(nullptr), FALSE);
    EXPECT_EQ(cddd_HandleFree(nullptr), FALSE);
}

// Whatever is wrong with the description, cddd_Open answers with null and no reason. Each printer
// must still install, so that the null can only come from the opening.
TEST_F(CdddTest, PrintersWithoutAUsableDescriptionOpenNothing) {
    // The link has to come first, since the next two files are written straight into that
    // directory. Their cases therefore list no fixtures.
    ASSERT_TRUE(mrltest::LinkDriverDirectory());
    WriteWinFile(PLAT_DRIVER_DIRECTORY u"\\GARBAGE.DDD", std::string(300, 'x')); // no version text
    WriteWinFile(PLAT_DRIVER_DIRECTORY u"\\MODEL.TXT", std::string(300, 'x'));   // not a DDD file
    struct Case {
        const char* what;
        const char16_t* dataFile;
        std::vector<std::string> fixtures;
    } cases[] = {
        {"a driver without a data file", u"", {}},
        {"a companion that is not there", u"CDDDPAIR.DDD", {Fixture("CDDDPAIR.DDD")}},
        {"a header cut short", u"DDMATRNC.DDD", {Fixture("DDMATRNC.DDD")}},
        {"a file without a version text", u"GARBAGE.DDD", {}},
        {"a data file of another kind", u"MODEL.TXT", {}},
    };
    for (const Case& c : cases) {
        HANDLE printer = InstallModel(c.dataFile, c.fixtures);
        ASSERT_NE(printer, nullptr) << c.what;
        EXPECT_EQ(cddd_Open(printer), nullptr) << c.what;
    }

    // The data file removed after the driver was installed.
    HANDLE printer = InstallModel(u"DDMAVAL.DDD", {Fixture("DDMAVAL.DDD")});
    ASSERT_NE(printer, nullptr);
    // The driver record was made while the file existed and keeps its name afterwards. So
    // cdddGetFileName, which does not need the file, still gives a path where cddd_Open fails.
    ASSERT_TRUE(DeleteFileW(PLAT_DRIVER_DIRECTORY u"\\DDMAVAL.DDD"));
    EXPECT_EQ(cddd_Open(printer), nullptr) << "a missing data file";
    LPWSTR path = cdddGetFileName(printer);
    EXPECT_NE(path, nullptr) << "the driver still names it";
    GlobalFree(path);

    // No printer, or a spooler that does not answer.
    EXPECT_EQ(cddd_Open(nullptr), nullptr);
    EXPECT_EQ(cdddGetFileName(nullptr), nullptr);
    // An installed model that opens in the other tests, so the two nulls that follow come from the
    // injected failures: first the spooler's query, then the memory.
    printer = InstallModel(MRLTEST_COLOR_MODEL);
    ASSERT_NE(printer, nullptr);
    plat_InjectFailure("GetPrinterDriverW", ERROR_INVALID_HANDLE, 1);
    EXPECT_EQ(cddd_Open(printer), nullptr);
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(cddd_Open(printer), nullptr);
}

// The caller opens the pair and stays its owner: the converted handle reads through its own copies
// of the two DFILE objects, and freeing it must not close the files under them.
TEST_F(CdddTest, TheRenderersConvertedHandleSharesItsOpenFiles) {
    ASSERT_TRUE(mrltest::LinkDriverDirectory());
    DFILE main{}, companion{};
    ASSERT_EQ(ddd_OpenFile(PLAT_DRIVER_DIRECTORY u"\\MRLCMFP.DDD", 0, &main, &companion), DDD_OK);
    EXPECT_EQ(cddd_ConvertHandle(nullptr, &companion), nullptr);
    EXPECT_EQ(cddd_ConvertHandle(&main, nullptr), nullptr);

    // The second round is what proves the sharing: it can only convert and read again if freeing
    // the first handle left the files open.
    for (int round = 0; round < 2; ++round) {
        CdddHandle* h = cddd_ConvertHandle(&main, &companion);
        ASSERT_NE(h, nullptr);
        EXPECT_NE(h->main, &main) << "copies, not the renderer's objects";
        EXPECT_EQ(h->preConfig, nullptr);
        LPWSTR model = cdddGetModelName(h, nullptr);
        EXPECT_EQ(Text(model), "MRL Colour Multifunction 30");
        GlobalFree(model);
        WORD width = 0, length = 0, error = (WORD)kPoison;
        // Setting 8, item value 9. Sizes are in tenths of a millimetre, so 2100 by 2970 is 210 x
        // 297 mm. The upper limits are not asked for and passed as null.
        EXPECT_TRUE(cdddGetPaperSize(h, 8, 9, &width, &length, nullptr, nullptr, &error));
        EXPECT_EQ(width, 2100);
        EXPECT_EQ(length, 2970);
        // Freed with cddd_HandleFree and not closed with cddd_Close, because the files belong to
        // the caller, who closes them with ddd_CloseFile at the end.
        EXPECT_TRUE(cddd_HandleFree(h));
    }
    // The renderer's files stay open and readable, its cursor where it was.
    DWORD cursor = main.cursor;
    void* option = nullptr;
    // A read straight through the caller's own object. It has to succeed and to move this object's
    // cursor, which shows that the file behind it is still in use after both handles are gone.
    EXPECT_EQ(ddd_GetDataByIDX(DDD_LOAD_BRIEF, &main, &companion, DDD_CAT_OPTION, 8, 0, &option), DDD_OK);
    ddd_Free(&option, DDD_FREE_OWN_TYPE);
    EXPECT_NE(main.cursor, cursor);
    EXPECT_EQ(ddd_CloseFile(&main, &companion), DDD_OK);
}

// Only not-found and out-of-memory keep a word of their own; a version error becomes the general
// failure. When bits are combined, failure wins: DDD_ERR_FAILURE with DDD_ERR_NOT_FOUND gives
// CDDD_ERR_FAILURE.
TEST_F(CdddTest, ErrorWordsTranslateTheDescriptionsStatus) {
    struct Case {
        DddError status;
        WORD error;
    } cases[] = {{DDD_OK, CDDD_ERR_NONE},           {DDD_ERR_FAILURE, CDDD_ERR_FAILURE},
                 {DDD_ERR_NOT_FOUND, CDDD_ERR_NOT_FOUND}, {DDD_ERR_NO_MEMORY, CDDD_ERR_NO_MEMORY},
                 {DDD_ERR_VERSION, CDDD_ERR_FAILURE}, {DDD_ERR_FAILURE | DDD_ERR_NOT_FOUND, CDDD_ERR_FAILURE}};
    for (const Case& c : cases) {
        WORD error = (WORD)kPoison;
        cdddErrSet(c.status, &error);
        EXPECT_EQ(error, c.error) << ddd_StatusName(c.status) << ": expected " << cddd_ErrorName(c.error);
    }
    cdddErrSet(DDD_ERR_FAILURE, nullptr); // no output: nothing to set
    EXPECT_STREQ(cddd_ErrorName(CDDD_ERR_NOT_FOUND), "CDDD_ERR_NOT_FOUND");
    // A code without a name still gives a printable text, so messages can pass any word without
    // checking it.
    EXPECT_STREQ(cddd_ErrorName(7), "CDDD_?");
}

// One DWORD_PTR carries either the number itself or the address of a block, and the type returned
// with it tells which. The caller has to keep that type, because cdddGetDefaultDataFree needs it.
TEST_F(CdddTest, DefaultsComeAsNumbersOrBlocks) {
    CdddHandle* color = OpenColor();
    CdddHandle* values = OpenValues();
    ASSERT_TRUE(color && values);
    struct Case {
        CdddHandle* h;
        WORD id;
        DWORD_PTR value; // numbers; 0 for blocks
        WORD type;
        WORD error;
    } cases[] = {
        {values, 8, 9, DDMTYPE_SHORT, CDDD_ERR_NONE},       // a 16-bit 9 (A4) as the 32-bit 9
        {color, 14, 0x02580258, DDMTYPE_DWORD, CDDD_ERR_NONE},
        {color, 4356, 4, DDMTYPE_BYTE, CDDD_ERR_NONE},     // the default locale's country 1: the inch series
        {color, 9999, 0, 0, CDDD_ERR_NOT_FOUND},
        {color, 0x8001, 0, 0, CDDD_ERR_FAILURE},
        {values, 2022, 0, 0, CDDD_ERR_FAILURE},
    };
    for (const Case& c : cases) {
        // All bytes are preset so that a narrow write shows. On a 64-bit little-endian build,
        // storing only a 16-bit 9 would leave 0xdeadbeefdead0009 instead of 9. The failing cases
        // expect 0, so the value must be cleared there too.
        DWORD_PTR value = (DWORD_PTR)0xdeadbeefdeadbeefull;
        WORD type = (WORD)kPoison, error = (WORD)kPoison;
        BOOL ok = cdddGetDefaultDataInfo(c.h, c.id, &value, &type, &error);
        EXPECT_EQ(ok, c.error == CDDD_ERR_NONE) << c.id;
        EXPECT_EQ(error, c.error) << c.id << ": expected " << cddd_ErrorName(c.error) << ", got "
                                  << cddd_ErrorName(error);
        EXPECT_EQ(value, c.value) << c.id << ": every byte of the value set";
        // The type is compared on success only; after a failure nothing is promised about it here.
        if (ok) {
            EXPECT_EQ(type, c.type) << c.id;
        }
    }

    // Strings and LOGFONTs are blocks of their own.
    DWORD_PTR value = 0;
    WORD type = 0, error = 0;
    ASSERT_TRUE(cdddGetDefaultDataInfo(color, 1829, &value, &type, &error));
    EXPECT_EQ(type, DDMTYPE_STRING);
    EXPECT_EQ(Text((LPCWSTR)value), "C:\\MRL Forms");
    EXPECT_TRUE(cdddGetDefaultDataFree(value, type));
    ASSERT_TRUE(cdddGetDefaultDataInfo(values, 2010, &value, &type, &error));
    EXPECT_EQ(type, DDMTYPE_LOGFONT);
    // The size is asserted before the comparison, which reads four bytes of the block. The
    // fixture's value is just these four bytes, handed over as they are stored.
    ASSERT_EQ(GlobalSize((void*)value), 4u);
    EXPECT_EQ(memcmp((void*)value, "\x01\x02\x03\x04", 4), 0);
    EXPECT_TRUE(cdddGetDefaultDataFree(value, type));
    // The 9 is no address. The free must go by the type and leave the value alone, yet still
    // report success, so callers can free every default the same way.
    EXPECT_TRUE(cdddGetDefaultDataFree(9, DDMTYPE_SHORT)) << "numbers hold nothing";

    // Unlike cdddGetDefaultDataInfo, this call puts even a number into a block: the SHORT of
    // setting 7 comes as two bytes. On failure the pointer is set to null, so the poison or an old
    // address cannot be freed by mistake.
    void* block = (void*)(DWORD_PTR)kPoison;
    ASSERT_TRUE(cdddGetDefaultPDEV(color, 7, &block, &error));
    EXPECT_EQ(GlobalSize(block), 2u);
    EXPECT_EQ(*(SHORT*)block, 1);
    EXPECT_TRUE(cdddGetDefaultPDEVFree(block));
    EXPECT_FALSE(cdddGetDefaultPDEV(color, 9999, &block, &error));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(error, CDDD_ERR_NOT_FOUND);
    // A null handle is a failure, not a setting that was not found.
    EXPECT_FALSE(cdddGetDefaultPDEV(nullptr, 7, &block, &error));
    EXPECT_EQ(error, CDDD_ERR_FAILURE);
}

// Two kinds of lookups: the setting's whole record with its list, and the data of one item picked
// by its value. Each has its own free function, and what is read out of them is good only until
// that call.
TEST_F(CdddTest, SelectListsOfASetting) {
    CdddHandle* h = OpenColor();
    CdddHandle* values = OpenValues();
    ASSERT_TRUE(h && values);
    WORD method = (WORD)kPoison, error = (WORD)kPoison;
    DWORD count = kPoison;
    LPCWSTR name = nullptr;
    Option* option = nullptr;
    // The name points into the option record. It is not freed by itself and must not be used after
    // cdddSelectItemInfoFree.
    ASSERT_TRUE(cdddGetSelectItemInfo(h, 8, &method, &count, &name, &option, &error));
    EXPECT_EQ(method, 2) << "a list";
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(Text(name), "Paper size");
    EXPECT_EQ(name, option->name) << "the name lives with the record";
    EXPECT_TRUE(cdddSelectItemInfoFree(option));
    // Method, count and name may be left out, but the record is still handed over and has to be
    // freed. This setting yields a record of another category through the same Option type, so
    // head.type tells them apart.
    ASSERT_TRUE(cdddGetSelectItemInfo(h, 4103, nullptr, nullptr, nullptr, &option, &error));
    EXPECT_EQ(option->head.type, DDD_CAT_PRINTER_OPTION);
    EXPECT_TRUE(cdddSelectItemInfoFree(option));
    for (auto [id, want] : {std::pair<WORD, WORD>{9999, CDDD_ERR_NOT_FOUND}, {0x8001, CDDD_ERR_FAILURE},
                            {1, CDDD_ERR_FAILURE}}) {
        // Poisoned before each call, so the null check shows that a failure clears the pointer and
        // does not just leave it.
        option = (Option*)(DWORD_PTR)kPoison;
        EXPECT_FALSE(cdddGetSelectItemInfo(h, id, &method, &count, &name, &option, &error)) << id;
        EXPECT_EQ(option, nullptr);
        EXPECT_EQ(error, want) << id << ": " << cddd_ErrorName(error);
    }

    GUIData* data = nullptr;
    // Setting 7, item value 2: the second number is the value looked for, as the SHORT read back
    // below shows. Value 3 further down has no item and gives CDDD_ERR_NOT_FOUND.
    ASSERT_TRUE(cdddGetSelectItemData(h, 7, 2, &data, &error));
    const void* value = nullptr;
    LPCWSTR itemName = nullptr;
    WORD type = 0;
    const IconRawData* icon = nullptr;
    // Only takes apart the data already loaded. The outputs are const pointers without a free of
    // their own, so they are read before cdddSelectItemDataFree.
    ASSERT_TRUE(cdddGetSelectItemForDataTbl(data, &value, &itemName, &type, &icon));
    EXPECT_EQ(Text(itemName), "Landscape");
    EXPECT_EQ(type, DDMTYPE_SHORT);
    EXPECT_EQ(*(const SHORT*)value, 2);
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(icon->size, 0);
    EXPECT_TRUE(cdddGetSelectItemForDataTbl(data, nullptr, nullptr, nullptr, nullptr)) << "every output optional";
    // Takes the address of the pointer so that it can clear it. A second call then finds null and
    // answers FALSE instead of freeing the block twice.
    EXPECT_TRUE(cdddSelectItemDataFree(&data));
    EXPECT_EQ(data, nullptr) << "freeing clears the pointer";
    EXPECT_FALSE(cdddSelectItemDataFree(&data));
    EXPECT_FALSE(cdddGetSelectItemForDataTbl(nullptr, &value, &itemName, &type, &icon));
    data = (GUIData*)(DWORD_PTR)kPoison;
    EXPECT_FALSE(cdddGetSelectItemData(h, 7, 3, &data, &error));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(error, CDDD_ERR_NOT_FOUND);

    // The search gets a bare pointer and no type, so the value has to be of the setting's kind:
    // numbers for setting 8, texts for DDM_STAMP_NAME. An unknown setting or a null value is
    // simply not found.
    Value nine(9), ten(10), beta(u"beta"), gamma(u"gamma");
    EXPECT_TRUE(cdddSearchItemData(h, 8, nine.get()));
    EXPECT_FALSE(cdddSearchItemData(h, 8, ten.get()));
    EXPECT_FALSE(cdddSearchItemData(h, 9999, nine.get()));
    EXPECT_TRUE(cdddSearchItemData(values, DDM_STAMP_NAME, beta.get()));
    EXPECT_FALSE(cdddSearchItemData(values, DDM_STAMP_NAME, gamma.get()));
    EXPECT_FALSE(cdddSearchItemData(h, 8, nullptr));
}

// The setting's id and an item's value lead to a paper record, from which the sizes are taken. The
// default functions choose the item themselves.
TEST_F(CdddTest, PapersBySettingAndValue) {
    CdddHandle* h = OpenColor();
    ASSERT_NE(h, nullptr);
    WORD type = 0, error = (WORD)kPoison;
    // The record's kind comes back in the type, because an item need not stand for a paper; a
    // caller must look at it before using the record as one.
    void* paper = cdddGetPaperSizeInfo(h, 8, 70, &type, &error);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(type, DDD_CAT_PAPER);
    EXPECT_EQ(Text(ddd_GetNameFromData(paper)), "A6");
    EXPECT_TRUE(cdddGetPaperSizeInfoFree(paper));
    paper = cdddGetPaperSizeInfo(h, 13, 4, &type, &error); // a tray setting's item stands for a Tray
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(type, DDD_CAT_INPUT_TRAY);
    EXPECT_TRUE(cdddGetPaperSizeInfoFree(paper));
    EXPECT_EQ(cdddGetPaperSizeInfo(h, 8, 10, &type, &error), nullptr);
    EXPECT_EQ(error, CDDD_ERR_NOT_FOUND);

    // A fixed paper has the same lower and upper size; only a custom-size paper gives a range. A
    // value without an item, such as 10, is reported here as CDDD_ERR_FAILURE, while
    // cdddGetPaperSizeInfo answers CDDD_ERR_NOT_FOUND for the same value.
    struct Size {
        WORD value;
        BOOL ok;
        WORD lowerWidth, lowerLength, upperWidth, upperLength;
    } sizes[] = {
        {9, TRUE, 2100, 2970, 2100, 2970},
        {262, TRUE, 900, 1390, 2970, 4320}, // the custom-size paper's range
        {256, FALSE, 0, 0, 0, 0},            // the DEVMODE's custom size is no item value
        {10, FALSE, 0, 0, 0, 0},
    };
    for (const Size& s : sizes) {
        WORD lw = 0, ll = 0, uw = 0, ul = 0;
        error = (WORD)kPoison;
        EXPECT_EQ(cdddGetPaperSize(h, 8, s.value, &lw, &ll, &uw, &ul, &error), s.ok) << s.value;
        EXPECT_EQ(error, s.ok ? CDDD_ERR_NONE : CDDD_ERR_FAILURE) << s.value;
        EXPECT_EQ(lw, s.lowerWidth);
        EXPECT_EQ(ll, s.lowerLength);
        EXPECT_EQ(uw, s.upperWidth);
        EXPECT_EQ(ul, s.upperLength);
    }
    EXPECT_TRUE(cdddGetPaperSize(h, 8, 9, nullptr, nullptr, nullptr, nullptr, nullptr)) << "every size optional";

    // The default paper follows the user's country (the letter flag is
    // decided in a child process, as in the defaults' own tests).
    GTEST_FLAG_SET(death_test_style, "fast");
    // The fast style forks and goes on from this point, so the child can use the handle opened
    // above.
    struct Default {
        const char16_t* country;
        WORD width, length;
        // In tenths of a millimetre again: Letter is 8.5 x 11 inches, and 8.5 x 25.4 mm is 215.9
        // mm, hence 2159.
        const char* name;
    } defaults[] = {{u"49", 2100, 2970, "A4"}, {u"1", 2159, 2794, "Letter"}};
    for (const Default& d : defaults) {
        // Runs in the child only, so the changed country ends with that process and each round
        // starts undecided. A failed EXPECT in the child would not reach the parent; the
        // comparison is therefore gathered into one bool and passed on as the exit code.
        auto child = [&] {
            plat_SetLocaleInfo(LOCALE_ICOUNTRY, d.country);
            WORD w = 0, l = 0, e = 0;
            LPWSTR paperName = cdddGetDefaultPaperName(h, 8, &e);
            bool same = cdddGetDefaultPaperSize(h, 8, &w, &l, &e) && w == d.width && l == d.length &&
                        Text(paperName) == d.name;
            exit(same ? 0 : 1);
        };
        // The empty pattern matches any output; only the exit code counts.
        EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "") << d.name;
    }
    EXPECT_FALSE(cdddGetDefaultPaperSize(h, 9999, nullptr, nullptr, &error));
    EXPECT_EQ(error, CDDD_ERR_NOT_FOUND);
    EXPECT_EQ(cdddGetDefaultPaperName(h, 1829, &error), nullptr) << "a text is no paper";
    EXPECT_EQ(error, CDDD_ERR_FAILURE);
}

// Sizes are in tenths of a millimetre and each side may differ by up to 10. 2100x2970 and
// 2110x2980 differ by 10 and 10 and match; a width of 2111 differs by 11 and does not. 2975x2100
// matches 2100x2970 once its sides are swapped, leaving differences of 0 and 5.
TEST_F(CdddTest, SamePaperSizeWithinAMillimetreEitherWay) {
    struct Case {
        LONG w1, l1, w2, l2;
        BOOL same;
    } cases[] = {
        {2100, 2970, 2105, 2975, TRUE},
        {2100, 2970, 2975, 2100, TRUE},  // crosswise
        {2100, 2100, 2100, 2111, FALSE}, // a square size is compared crosswise
        {2970, 2100, 2100, 2970, TRUE},
        {2100, 2970, 2110, 2980, TRUE},  // exactly 1 mm
        {2100, 2970, 2111, 2970, FALSE},
        {2970, 2100, 2980, 2110, TRUE},  // both landscape
        {-5, 5, 5, -5, TRUE},            // signed
    };
    for (const Case& c : cases)
        EXPECT_EQ(cdddIsSamePaperSize(c.w1, c.l1, c.w2, c.l2), c.same)
            << c.w1 << "x" << c.l1 << " and " << c.w2 << "x" << c.l2;
}

// The mode decides which field of the input counts: the size, the id or the name. The output holds
// the paper's own values, not the ones searched with: 2103x2968 is 3 and 2 away from A4 and comes
// back as 2100x2970. Names must match in case, and a null name is a failure rather than a miss.
// Setting 0x8001, which the default and select-list lookups refuse, finds a paper here.
TEST_F(CdddTest, APaperOfTheSettingByIdSizeOrName) {
    CdddHandle* h = OpenColor();
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD setting;
        int mode;
        CdddPaper in;
        WORD error;
        WORD id, width, length;
        const char* name;
    } cases[] = {
        {8, CDDD_SAME_PAPER_SIZE, {0, 2103, 2968, nullptr}, CDDD_ERR_NONE, 9, 2100, 2970, "A4"},
        {8, CDDD_SAME_PAPER_SIZE, {0, 2968, 2103, nullptr}, CDDD_ERR_NONE, 9, 2100, 2970, "A4"}, // crosswise
        {8, CDDD_SAME_PAPER_ID, {13, 0, 0, nullptr}, CDDD_ERR_NONE, 13, 1820, 2570, "B5 (JIS)"},
        {8, CDDD_SAME_PAPER_NAME, {0, 0, 0, const_cast<LPWSTR>(u"Legal")}, CDDD_ERR_NONE, 5, 2159, 3556, "Legal"},
        {0x8001, CDDD_SAME_PAPER_NAME, {0, 0, 0, const_cast<LPWSTR>(u"A6")}, CDDD_ERR_NONE, 70, 1050, 1480, "A6"},
        {8, CDDD_SAME_PAPER_NAME, {0, 0, 0, const_cast<LPWSTR>(u"legal")}, CDDD_ERR_NOT_FOUND, 0, 0, 0, nullptr},
        {8, CDDD_SAME_PAPER_NAME, {0, 0, 0, nullptr}, CDDD_ERR_FAILURE, 0, 0, 0, nullptr},
        {8, CDDD_SAME_PAPER_SIZE, {0, 1000, 1000, nullptr}, CDDD_ERR_NOT_FOUND, 0, 0, 0, nullptr},
        {8, 4, {9, 2100, 2970, nullptr}, CDDD_ERR_NOT_FOUND, 0, 0, 0, nullptr},   // no such mode
        {13, CDDD_SAME_PAPER_ID, {4, 0, 0, nullptr}, CDDD_ERR_NOT_FOUND, 0, 0, 0, nullptr}, // trays are no papers
        {9999, CDDD_SAME_PAPER_ID, {9, 0, 0, nullptr}, CDDD_ERR_NOT_FOUND, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The name starts as a poisoned pointer. A failed call has to replace it with null, or a
        // caller freeing its result would free a wild address.
        CdddPaper out{0, 0, 0, (LPWSTR)(DWORD_PTR)kPoison};
        WORD error = (WORD)kPoison;
        BOOL ok = cdddSamePaper(h, c.setting, c.mode, &c.in, &out, &error);
        EXPECT_EQ(ok, c.error == CDDD_ERR_NONE) << c.setting << " mode " << c.mode;
        EXPECT_EQ(error, c.error) << c.setting << " mode " << c.mode << ": expected " << cddd_ErrorName(c.error)
                                  << ", got " << cddd_ErrorName(error);
        if (!ok) {
            EXPECT_EQ(out.name, nullptr) << "no name to free on failure";
            continue;
        }
        EXPECT_EQ(out.id, c.id);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.length, c.length);
        EXPECT_EQ(Text(out.name), c.name);
        EXPECT_NE(out.name, c.in.name) << "a copy";
        // The name is the caller's copy; freeing the paper releases it and clears the pointer.
        cdddSamePaperFree(&out);
        EXPECT_EQ(out.name, nullptr);
    }
}

// An item whose paper is not there matches nothing; the items after it are
// still tried.
TEST_F(CdddTest, APaperAfterAnItemWithoutOne) {
    CdddHandle* h = OpenModel(u"CDDDPAIR.DDD", {Fixture("CDDDPAIR.DDD"), Fixture("CDDDPRC.DDD")});
    ASSERT_NE(h, nullptr);
    // The search has to pass the item with the missing paper to reach A5. If it stopped at the
    // first paper it cannot load, this call would fail.
    CdddPaper in{0, 0, 0, const_cast<LPWSTR>(u"A5")}, out{0, 0, 0, nullptr};
    WORD error = (WORD)kPoison;
    EXPECT_TRUE(cdddSamePaper(h, 8, CDDD_SAME_PAPER_NAME, &in, &out, &error));
    EXPECT_EQ(error, CDDD_ERR_NONE) << cddd_ErrorName(error);
    EXPECT_EQ(out.id, 11);
    EXPECT_EQ(Text(out.name), "A5");
    // Released before the same variable takes the next result, which would overwrite the only
    // pointer to the name.
    cdddSamePaperFree(&out);
    in = {77, 0, 0, nullptr};
    // Here the broken item is the one asked for. It counts as not found, not as a failure of the
    // description.
    EXPECT_FALSE(cdddSamePaper(h, 8, CDDD_SAME_PAPER_ID, &in, &out, &error));
    EXPECT_EQ(error, CDDD_ERR_NOT_FOUND) << "the missing paper itself: " << cddd_ErrorName(error);
}

// The three numbers use their own values for "not stated": colour -1, ICM 0, copies 0 for no
// limit.
TEST_F(CdddTest, ModelValuesFromThePrinterInformation) {
    struct Case {
        CdddHandle* h;
        int color, icm, copies;
    } cases[] = {
        {OpenColor(), 2, 1, 999},
        {OpenMono(), 1, 0, 999},
        {OpenValues(), -1, 0, 0}, // colour not stated, no ICM, no limit
        {OpenModel(u"CDDDPAIR.DDD", {Fixture("CDDDPAIR.DDD"), Fixture("CDDDPRC.DDD")}), 1, 0, 5},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.h, nullptr);
        EXPECT_EQ(cdddGetPrinterColor(c.h), c.color);
        EXPECT_EQ(cdddGetICMVersion(c.h), c.icm);
        EXPECT_EQ(cdddGetMaxCopies(c.h), c.copies);
    }
    // Nothing to read: no handle, or a handle over closed files.
    DFILE main{}, companion{};
    // A handle built by hand over two DFILE objects that were never opened. It lives on the stack,
    // so it is only read through and never closed or freed.
    CdddHandle closed{&main, &companion, nullptr};
    for (CdddHandle* h : {(CdddHandle*)nullptr, &closed}) {
        // Colour and copies give the same answers here as for a readable model that does not state
        // them, so a caller cannot tell the two apart by these results. The ICM version can: -1
        // when unreadable, 0 when there is none.
        EXPECT_EQ(cdddGetPrinterColor(h), -1);
        EXPECT_EQ(cdddGetICMVersion(h), -1);
        EXPECT_EQ(cdddGetMaxCopies(h), 0);
        WORD error = (WORD)kPoison;
        EXPECT_EQ(cdddGetModelName(h, &error), nullptr);
        EXPECT_EQ(error, CDDD_ERR_FAILURE);
    }
}

// The device kind is an item of the model's main file.
TEST_F(CdddTest, DeviceKindOfAModel) {
    // Both printers are installed before either is opened, so each handle must find its own model
    // by its printer and not by the last installation.
    HANDLE colour = InstallModel(MRLTEST_COLOR_MODEL);
    HANDLE mono = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_TRUE(colour && mono);
    CdddHandle* colourDdd = cddd_Open(colour);
    CdddHandle* monoDdd = cddd_Open(mono);
    ASSERT_TRUE(colourDdd && monoDdd);
    // Takes the two files of the handle and not the handle itself, so the handle must stay open
    // during the call.
    EXPECT_EQ(vqLib_WhatDevice(colourDdd->main, colourDdd->companion), VQ_DEVICE_FAX);
    EXPECT_EQ(vqLib_WhatDevice(monoDdd->main, monoDdd->companion), VQ_DEVICE_PRINTER) << "no kind item";
    EXPECT_EQ(vqLib_WhatDevice(nullptr, nullptr), 0);
    cddd_Close(colourDdd);
    cddd_Close(monoDdd);
}

} // namespace
