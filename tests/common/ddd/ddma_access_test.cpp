// Settings-level DDD access on descriptions opened through printers of the
// stand-in spooler: the id map, records by value and by number, value
// matching by type, names, GUIData records and icons, defaults with the
// locale overrides, standard equipment, and damaged descriptions.
#include "cddd_testbed.h"
#include "ddm_ids.h"
#include "ddma_access.h"
#include "vqlib.h"

#include <cstring>

using namespace cdddtest;
using mrltest::kPoison;

namespace {

class DdmaTest : public PrinterModelTest {
protected:
    // The record of a setting for a value (ddma_GetDataX, load flag 0): its
    // name ("#<id>" for a record without one), or the status's name.
    std::string Find(CdddHandle* h, WORD id, const void* value, WORD* type = nullptr) {
        WORD t = (WORD)kPoison;
        void* record = (void*)(DWORD_PTR)kPoison;
        DddError status = ddma_GetDataX(DDD_LOAD_BRIEF, h->main, h->companion, id, value, &t, &record);
        if (type) *type = t;
        if (status != DDD_OK) {
            EXPECT_EQ(record, nullptr) << id << ": no record on failure";
            return ddd_StatusName(status);
        }
        LPCWSTR own = ddd_GetNameFromData(record);
        std::string name = own ? Text(own) : "#" + std::to_string(static_cast<DddRecordHead*>(record)->id);
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
        return name;
    }
    // Item n of a setting (ddma_GetItemDataX) with its name, or the status's name.
    std::string Item(CdddHandle* h, WORD id, WORD n, WORD* type = nullptr) {
        WORD t = (WORD)kPoison;
        void* record = (void*)(DWORD_PTR)kPoison;
        DddError status = ddma_GetItemDataX(DDD_LOAD_BRIEF, h->main, h->companion, id, n, &t, &record);
        if (type) *type = t;
        if (status != DDD_OK) return ddd_StatusName(status);
        std::string name = Text(ddd_GetNameFromData(record));
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
        return name;
    }
    // A setting's default as a number (the block's bytes, little-endian), or
    // the status's name.
    std::string Default(CdddHandle* h, WORD id, WORD* type = nullptr, DWORD* bytes = nullptr) {
        void* block = (void*)(DWORD_PTR)kPoison;
        WORD t = (WORD)kPoison;
        DddError status = ddma_GetDefaultPDEV(h->main, h->companion, id, &block, &t);
        if (status != DDD_OK) {
            EXPECT_EQ(block, nullptr) << id << ": no block on failure";
            return ddd_StatusName(status);
        }
        if (type) *type = t;
        DWORD size = (DWORD)GlobalSize(block);
        if (bytes) *bytes = size;
        std::string text;
        if (t == DDMTYPE_STRING) {
            text = Text((LPCWSTR)block);
        } else {
            DWORD n = 0;
            memcpy(&n, block, size < 4 ? size : 4);
            text = std::to_string(n);
        }
        GlobalFree(block);
        return text;
    }
};

TEST_F(DdmaTest, IdsMapToTheRecordsThatDescribeThem) {
    WORD nine = 9, four = 4, thirteen = 13, seven = 7;
    struct Case {
        WORD id;
        const WORD* value;
        WORD category, recordId;
    } cases[] = {
        {4097, nullptr, 3, 4097}, {4358, nullptr, 3, 4358}, {4359, nullptr, 4, 4359}, // printer options
        {1, nullptr, 1, 1},       {259, nullptr, 1, 259},                             // the model name
        {274, nullptr, 4, 274},   {277, nullptr, 4, 274},   {278, nullptr, 4, 278},   {281, nullptr, 4, 278},
        {282, nullptr, 4, 282},   {285, nullptr, 4, 282},   {286, nullptr, 4, 286},   // groups of four
        {0x8001, &nine, 10, 9},   {0x8001, nullptr, 10, 0},                           // pseudo ids: the value
        {0x8002, &four, 5, 4},    {0x8003, &thirteen, 6, 13}, {0x800B, &seven, 19, 7},
        {0x8004, &nine, 4, 0x8004}, {8, &nine, 4, 8},                                 // everything else
    };
    for (const Case& c : cases) {
        WORD category = (WORD)kPoison, id = (WORD)kPoison;
        DDMIDtoCategory(c.id, c.value, &category, &id);
        EXPECT_EQ(category, c.category) << c.id;
        EXPECT_EQ(id, c.recordId) << c.id;
    }
}

TEST_F(DdmaTest, ASettingAndValueFindTheirRecord) {
    CdddHandle* h = OpenColor();
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD id;
        DWORD_PTR value;
        bool hasValue;
        const char* name;
        WORD type;
    } cases[] = {
        {8, 9, true, "A4", DDD_CAT_OPTIONITEM},                  // the item of DDM 8 whose value is 9
        {8, 0, false, "Paper size", DDD_CAT_OPTION},             // no value: the Option itself
        {4103, 1, true, "Installed", DDD_CAT_PRINTER_OPTIONITEM}, // a printer option's item (in the companion)
        {14, 0x04b004b0, true, "1200 dpi", DDD_CAT_OPTIONITEM},
        {0x8001, 13, true, "B5 (JIS)", DDD_CAT_PAPER},           // pseudo ids: the record of the value
        {0x8002, 4, true, "Bypass tray", DDD_CAT_INPUT_TRAY},
        {0x8003, 13, true, "Finisher tray", DDD_CAT_OUTPUT_TRAY},
        {0x800B, 7, true, "#7", DDD_CAT_PAPERTYPE},
        {8, 10, true, "DDD_ERR_NOT_FOUND", 0},                  // no item carries the value
        {9999, 1, true, "DDD_ERR_NOT_FOUND", 0},                // no such setting
        {0x8001, 0, false, "DDD_ERR_NOT_FOUND", 0},             // a pseudo id without a value
    };
    for (const Case& c : cases) {
        Value v(c.value);
        WORD type = 0;
        EXPECT_EQ(Find(h, c.id, c.hasValue ? v.get() : nullptr, &type), c.name) << c.id;
        if (c.type) {
            EXPECT_EQ(type, c.type) << c.id;
        }
    }

    // The model name is a plain string, and the type is left alone.
    WORD type = 0x5A5A;
    void* name = nullptr;
    ASSERT_EQ(ddma_GetDataX(DDD_LOAD_BRIEF, h->main, h->companion, 259, nullptr, &type, &name), DDD_OK);
    EXPECT_EQ(Text((LPCWSTR)name), "MRL Colour Multifunction 30");
    EXPECT_EQ(type, 0x5A5A);
    GlobalFree(name);
}

TEST_F(DdmaTest, ValuesMatchByTheItemsValueType) {
    CdddHandle* h = OpenValues();
    ASSERT_NE(h, nullptr);
    float twoAndAHalf = 2.5f, two = 2.0f;
    DWORD_PTR floatBits = 0, otherFloat = 0;
    memcpy(&floatBits, &twoAndAHalf, 4);
    memcpy(&otherFloat, &two, 4);
    struct Case {
        WORD id;
        Value value;
        const char* name;
    } cases[] = {
        {2001, Value(7), "Seven"},                  // short: 16 bits
        {2001, Value(0xFFFB), "Minus five"},
        {2001, Value(0x10007), "Seven"},            // bytes above the type are not compared
        {2002, Value(60000), "Sixty thousand"},     // word
        {DDM_STAMP_NAME, Value(u"beta"), "Beta"},   // string: exact
        {DDM_STAMP_NAME, Value(u"Beta"), "DDD_ERR_NOT_FOUND"},
        {2004, Value(floatBits), "Two and a half"}, // 32-bit float
        {2004, Value(otherFloat), "DDD_ERR_NOT_FOUND"},
        {2005, Value(200), "Two hundred"},          // byte: 8 bits
        {2005, Value(0x1C8), "Two hundred"},
        {2006, Value(1), "Yes"},                    // BOOL, held as 4 bytes
        {2007, Value(70000), "Seventy thousand"},   // long
        {2008, Value(0x80000001), "Large"},         // DWORD
        {2009, Value(0x12345678), "Large"},         // 32-bit
        {2009, Value(0x5678), "DDD_ERR_NOT_FOUND"},
        {2010, Value(0x04030201), "DDD_ERR_NOT_FOUND"}, // LOGFONT items: no comparison, nothing matches
        {2011, Value(1), "DDD_ERR_NOT_FOUND"},          // grouped values likewise
        {323, Value(99), "Smallest"},               // the range setting: every item matches, the first wins
        {2020, Value(1), "DDD_ERR_NOT_FOUND"},      // an Option without items
        {8, Value(300), "No paper"},
        {DDM_COLLATE, Value(9), "DDD_ERR_NOT_FOUND"}, // a string item of a numeric setting: no text read
    };
    for (const Case& c : cases) {
        WORD type = 0;
        EXPECT_EQ(Find(h, c.id, c.value.get(), &type), c.name) << c.id << " value 0x" << std::hex << c.value.bytes;
    }
}

TEST_F(DdmaTest, ItemsByNumberAndTheRecordsTheyStandFor) {
    CdddHandle* h = OpenColor();
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD id, n;
        const char* name;
        WORD type;
    } cases[] = {
        {8, 2, "A4", DDD_CAT_OPTIONITEM},
        {4103, 2, "Installed", DDD_CAT_PRINTER_OPTIONITEM},
        {0x8001, 3, "A5", DDD_CAT_PAPER},           // the third paper of the table
        {0x8002, 6, "Bypass tray", DDD_CAT_INPUT_TRAY},
        {0x8003, 2, "Finisher tray", DDD_CAT_OUTPUT_TRAY},
        {8, 0, "DDD_ERR_FAILURE", 0},               // numbers start at 1
        {8, 10, "DDD_ERR_NOT_FOUND", 0},            // beyond the nine items
        {0x8001, 10, "DDD_ERR_NOT_FOUND", 0},
        {0x800B, 1, "DDD_ERR_NOT_FOUND", 0},        // paper types are not numbered items
        {1, 1, "DDD_ERR_NOT_FOUND", 0},             // nor is the model name
        {9999, 1, "DDD_ERR_NOT_FOUND", 0},
    };
    for (const Case& c : cases) {
        WORD type = 0;
        EXPECT_EQ(Item(h, c.id, c.n, &type), c.name) << c.id << " item " << c.n;
        if (c.type) {
            EXPECT_EQ(type, c.type) << c.id << " item " << c.n;
        }
    }

    // The paper an item of DDM 8 stands for, and the tray of an item of DDM 13.
    void* item = nullptr;
    void* ref = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddma_GetItemDataX(DDD_LOAD_BRIEF, h->main, h->companion, 8, 2, &type, &item), DDD_OK);
    ASSERT_EQ(ddma_GetRefDataX(DDD_LOAD_BRIEF, h->main, h->companion, item, &type, &ref), DDD_OK);
    EXPECT_EQ(type, DDD_CAT_PAPER);
    EXPECT_EQ(ddd_GetPaperLower(ref)->x, 2100);
    EXPECT_EQ(ddd_GetPaperLower(ref)->y, 2970);
    EXPECT_EQ(ddma_GetRefDataX(DDD_LOAD_BRIEF, h->main, h->companion, ref, &type, &item), DDD_ERR_FAILURE)
        << "a Paper is no OptionItem";
    ddd_Free(&ref, DDD_FREE_OWN_TYPE);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    ASSERT_EQ(ddma_GetItemDataX(DDD_LOAD_BRIEF, h->main, h->companion, 13, 6, &type, &item), DDD_OK);
    ASSERT_EQ(ddma_GetRefDataX(DDD_LOAD_BRIEF, h->main, h->companion, item, &type, &ref), DDD_OK);
    EXPECT_EQ(type, DDD_CAT_INPUT_TRAY);
    EXPECT_EQ(Text(ddd_GetNameFromData(ref)), "Bypass tray");
    ddd_Free(&ref, DDD_FREE_OWN_TYPE);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    // An item that stands for no record ("Same as paper size" of DDM 262).
    ASSERT_EQ(ddma_GetItemDataX(DDD_LOAD_BRIEF, h->main, h->companion, 262, 1, &type, &item), DDD_OK);
    ref = (void*)(DWORD_PTR)kPoison;
    EXPECT_EQ(ddma_GetRefDataX(DDD_LOAD_BRIEF, h->main, h->companion, item, &type, &ref), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(ref, nullptr);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    EXPECT_EQ(ddma_GetRefDataX(DDD_LOAD_BRIEF, h->main, h->companion, nullptr, &type, &ref), DDD_ERR_FAILURE);
}

TEST_F(DdmaTest, NamesAndValuesOfItems) {
    CdddHandle* color = OpenColor();
    CdddHandle* values = OpenValues();
    ASSERT_TRUE(color && values);
    struct Case {
        CdddHandle* h;
        WORD id;
        DWORD_PTR value;
        const char* name;
    } cases[] = {
        {color, 8, 9, "A4"},
        {color, 0x8001, 13, "B5 (JIS)"},
        {color, 1, 0, "MRL Colour Multifunction 30"},
        {values, 323, 25, "25"},      // the value's decimal text, whatever the item's name
        {values, 323, 0x10019, "25"}, // of its 16 bits
        {color, 8, 10, "DDD_ERR_NOT_FOUND"},
        {color, 323, 25, "25"},                // the sample's range items have names of their own
        {color, 324, 25, "DDD_ERR_NOT_FOUND"}, // a model without the setting
    };
    for (const Case& c : cases) {
        Value v(c.value);
        LPWSTR name = (LPWSTR)(DWORD_PTR)kPoison;
        DddError status = ddma_GetNameFromDDD(c.h->main, c.h->companion, c.id, v.get(), &name);
        EXPECT_EQ(status == DDD_OK ? Text(name) : ddd_StatusName(status), c.name) << c.id << " " << c.value;
        if (status == DDD_OK) {
            GlobalFree(name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
    LPWSTR name = nullptr;
    EXPECT_EQ(ddma_GetNameFromDDD(values->main, values->companion, 323, nullptr, &name), DDD_ERR_FAILURE)
        << "the range setting names a value";

    void* value = (void*)(DWORD_PTR)kPoison;
    WORD type = (WORD)kPoison;
    ASSERT_EQ(ddma_GetNameAndDEVMODE(color->main, color->companion, 8, 2, &name, &value, &type), DDD_OK);
    EXPECT_EQ(Text(name), "A4");
    EXPECT_EQ(type, DDMTYPE_SHORT);
    EXPECT_EQ(GlobalSize(value), 2u);
    EXPECT_EQ(*(WORD*)value, 9);
    GlobalFree(name);
    GlobalFree(value);
    ASSERT_EQ(ddma_GetNameAndDEVMODE(color->main, color->companion, 8, 0, &name, &value, &type), DDD_OK);
    EXPECT_EQ(Text(name), "Paper size");
    EXPECT_EQ(value, nullptr) << "a setting has no value";
    EXPECT_EQ(type, 0);
    GlobalFree(name);
    name = (LPWSTR)(DWORD_PTR)kPoison;
    value = (void*)(DWORD_PTR)kPoison;
    EXPECT_EQ(ddma_GetNameAndDEVMODE(color->main, color->companion, 8, 20, &name, &value, &type), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(value, nullptr);
}

TEST_F(DdmaTest, GuiDataRecordsCarryNameValueAndIcon) {
    CdddHandle* h = OpenColor();
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD id, n;
        const char* name;
        WORD valueSize;
        DWORD value;
        WORD valueType;
        WORD iconId; // 0: no icon
    } cases[] = {
        {0x8001, 3, "A5", 2, 11, DDMTYPE_WORD, 0},                  // a Paper: its id as a WORD
        {0x8002, 1, "Automatic tray selection", 2, 7, DDMTYPE_WORD, 0}, // a Tray likewise
        {7, 2, "Landscape", 2, 2, DDMTYPE_SHORT, 2},                // an item: its value, and its icon
        {7, 0, "Orientation", 0, 0, 0, 0},                          // the setting: no value
        {14, 1, "600 dpi", 4, 0x02580258, DDMTYPE_DWORD, 0},
    };
    for (const Case& c : cases) {
        GUIData* gui = (GUIData*)(DWORD_PTR)kPoison;
        ASSERT_EQ(ddma_GetGUIData(h->main, h->companion, c.id, c.n, &gui), DDD_OK) << c.id << " " << c.n;
        EXPECT_EQ(gui->head.type, DDD_KIND_GUIDATA);
        EXPECT_EQ(Text(gui->name), c.name);
        EXPECT_EQ(gui->valueSize, c.valueSize) << c.name;
        EXPECT_EQ(gui->valueType, c.valueType) << c.name;
        if (c.valueSize) {
            ASSERT_NE(gui->value, nullptr);
            DWORD v = 0;
            memcpy(&v, gui->value, c.valueSize);
            EXPECT_EQ(v, c.value) << c.name;
        } else {
            EXPECT_EQ(gui->value, nullptr) << c.name;
        }
        if (c.iconId) {
            ASSERT_NE(gui->icon, nullptr) << c.name;
            void* icon = nullptr;
            ASSERT_EQ(ddd_GetDataByIDX(DDD_LOAD_ALL, h->main, h->companion, DDD_CAT_ICON, c.iconId, 0, &icon), DDD_OK);
            const IconRawData& want = static_cast<Icon*>(icon)->icon;
            ASSERT_EQ(gui->icon->icon.size, want.size);
            EXPECT_EQ(memcmp(gui->icon->icon.data, want.data, want.size), 0) << "the icon's bytes";
            ddd_Free(&icon, DDD_FREE_OWN_TYPE);
        } else {
            EXPECT_EQ(gui->icon, nullptr) << c.name;
        }
        void* record = gui;
        EXPECT_EQ(ddd_Free(&record, DDD_FREE_OWN_TYPE), DDD_OK);
    }
    for (auto [id, n, status] : {std::tuple<WORD, WORD, DddError>{1, 0, DDD_ERR_FAILURE}, // the model name is no record
                                 {7, 3, DDD_ERR_NOT_FOUND},
                                 {0x8001, 0, DDD_ERR_NOT_FOUND}}) {
        GUIData* gui = (GUIData*)(DWORD_PTR)kPoison;
        EXPECT_EQ(ddma_GetGUIData(h->main, h->companion, id, n, &gui), status) << id << " " << n;
        EXPECT_EQ(gui, nullptr);
    }

    // Icons on their own: an item that names one, a setting that names none,
    // a record that cannot name one.
    void* item = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddma_GetItemDataX(DDD_LOAD_BRIEF, h->main, h->companion, 7, 1, &type, &item), DDD_OK);
    IconRawDataRecord* icon = nullptr;
    ASSERT_EQ(ddma_GetIconData(h->main, h->companion, item, &icon), DDD_OK);
    EXPECT_EQ(icon->head.type, DDD_KIND_ICONRAWDATA);
    EXPECT_GT(icon->icon.size, 0);
    void* r = icon;
    EXPECT_EQ(ddd_Free(&r, DDD_FREE_OWN_TYPE), DDD_OK);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    ASSERT_EQ(ddma_GetDataX(DDD_LOAD_BRIEF, h->main, h->companion, 7, nullptr, &type, &item), DDD_OK);
    EXPECT_EQ(ddma_GetIconData(h->main, h->companion, item, &icon), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(icon, nullptr);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    Value nine(9);
    ASSERT_EQ(ddma_GetDataX(DDD_LOAD_BRIEF, h->main, h->companion, 0x8001, nine.get(), &type, &item), DDD_OK);
    EXPECT_EQ(ddma_GetIconData(h->main, h->companion, item, &icon), DDD_ERR_FAILURE);
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
}

// The letter flag is decided once per process, from the user's country on
// first use: each case decides it in a child process of its own, and this
// process's flag stays undecided.
TEST_F(DdmaTest, PaperDefaultsFollowTheLetterRule) {
    CdddHandle* color = OpenColor();
    CdddHandle* values = OpenValues(); // item 26 without the rule's bit: always A4
    ASSERT_TRUE(color && values);
    struct Case {
        const char16_t* country;
        CdddHandle* h;
        WORD id;
        int value;
    } cases[] = {
        {u"1", color, 8, 1},   {u"1", color, 1824, 1},  {u"1", color, 327, 3},    // a Letter country
        {u"52", color, 8, 1},  {u"49", color, 8, 9},    {u"49", color, 1824, 9},  // an A4 country
        {u"49", color, 327, 8}, {u"1", values, 8, 9},                             // the model does not follow
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                plat_SetLocaleInfo(LOCALE_ICOUNTRY, c.country);
                void* block = nullptr;
                WORD type = 0;
                int answer = 255;
                if (ddma_GetDefaultPDEV(c.h->main, c.h->companion, c.id, &block, &type) == DDD_OK &&
                    GlobalSize(block) == 2) // in the description's own width
                    answer = *(WORD*)block;
                exit(answer);
            },
            ::testing::ExitedWithCode(c.value), "")
            << c.id << " in country " << Text(c.country);
    }
}

TEST_F(DdmaTest, PaperSeriesDefaultsFollowTheUsersCountry) {
    CdddHandle* color = OpenColor();
    CdddHandle* values = OpenValues(); // 4358 defaults to 1 there
    ASSERT_TRUE(color && values);
    struct Case {
        CdddHandle* h;
        WORD id;
        const char16_t* country;
        const char* value;
    } cases[] = {
        {color, 4356, u"81", "1"},  {color, 4356, u"49", "0"},  {color, 4356, u"1", "4"},
        {color, 4356, u"2", "4"},   {color, 4356, u"55", "3"},  {color, 4356, u"593", "3"},
        {color, 4356, u"53", "0"},  {color, 4356, u"886", "2"}, {color, 4356, u"852", "2"},
        {color, 4356, u"60", "2"},
        {values, 4358, u"86", "1"}, {values, 4358, u"852", "1"}, {values, 4358, u"60", "0"},
        {values, 4358, u"886", "0"}, {values, 4358, u"49", "1"}, // other countries: the description's default
        {color, 4358, u"49", "0"},
    };
    for (const Case& c : cases) {
        plat_SetLocaleInfo(LOCALE_ICOUNTRY, c.country);
        WORD type = 0;
        DWORD bytes = 0;
        EXPECT_EQ(Default(c.h, c.id, &type, &bytes), c.value) << c.id << " in country " << Text(c.country);
        EXPECT_EQ(type, DDMTYPE_BYTE);
        EXPECT_EQ(bytes, 1u);
    }
    // Without a country code the series is the default one, 0.
    plat_SetLocaleInfo(LOCALE_ICOUNTRY, u"1");
    plat_InjectFailure("GetLocaleInfoW", ERROR_INVALID_PARAMETER, -1);
    EXPECT_EQ(Default(color, 4356), "0");
    EXPECT_EQ(Default(values, 4358), "1");
}

TEST_F(DdmaTest, OtherDefaultsAndTheirFailures) {
    CdddHandle* color = OpenColor();
    CdddHandle* values = OpenValues();
    ASSERT_TRUE(color && values);
    struct Case {
        CdddHandle* h;
        WORD id;
        const char* value;
        WORD type;
    } cases[] = {
        {color, 7, "1", DDMTYPE_SHORT},
        {color, 14, "39322200", DDMTYPE_DWORD},        // 600 by 600 dpi, 0x02580258
        {color, 4103, "1", DDMTYPE_BOOL},              // a printer option, held as 4 bytes
        {color, 5163, "1", DDMTYPE_BYTE},              // the account mode is always 1
        {color, 1829, "C:\\MRL Forms", DDMTYPE_STRING}, // no resource library: no default folder
        {values, DDM_STAMP_NAME, "beta", DDMTYPE_STRING},
        {color, 0x8001, "DDD_ERR_FAILURE", 0},         // only settings with an Option have defaults
        {color, 1, "DDD_ERR_FAILURE", 0},
        {color, 0, "DDD_ERR_NOT_FOUND", 0},            // record id 0
        {color, 9999, "DDD_ERR_NOT_FOUND", 0},
        {values, 2020, "DDD_ERR_FAILURE", 0},          // default item 0
        {values, 2021, "DDD_ERR_FAILURE", 0},          // beyond the list
        {values, 2022, "DDD_ERR_FAILURE", 0},          // a default item without a value
    };
    for (const Case& c : cases) {
        WORD type = 0;
        EXPECT_EQ(Default(c.h, c.id, &type), c.value) << c.id;
        if (c.type) {
            EXPECT_EQ(type, c.type) << c.id;
        }
    }

    // With the resource library the default form folder replaces the text.
    StartDriver();
    LPWSTR folder = vqLib_GetFormDirDefault();
    ASSERT_NE(folder, nullptr);
    WORD type = 0;
    EXPECT_EQ(Default(color, 1829, &type), Text(folder));
    EXPECT_EQ(type, DDMTYPE_STRING);
    EXPECT_NE(Text(folder).find("Forms"), std::string::npos);
    GlobalFree(folder);
}

TEST_F(DdmaTest, StandardEquipmentByTheOptionBits) {
    CdddHandle* color = OpenColor(); // item 12: 4103 (bit 6) and 4125 (bit 28)
    CdddHandle* mono = OpenMono();   // item 12: none
    CdddHandle* values = OpenValues(); // item 12: 4097 (bit 0)
    ASSERT_TRUE(color && mono && values);
    struct Case {
        CdddHandle* h;
        WORD id;
        int answer;
    } cases[] = {
        {color, 4103, 0}, {color, 4125, 0}, {color, 4099, 1}, {color, 4097, 1}, {color, 4128, 1},
        {color, 4129, 1}, {color, 4200, 1}, {color, 8, 1},    {mono, 4103, 1},  {values, 4097, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ddma_IsDefaultOption(c.h->main, c.h->companion, c.id), c.answer) << c.id;
    EXPECT_EQ(ddma_IsDefaultOption(nullptr, nullptr, 4103), 1) << "no file: nothing is standard";
}

TEST_F(DdmaTest, ADamagedRecordFailsItsSettingOnly) {
    // The Option of DDM 8 points past the end of the file.
    CdddHandle* h = OpenModel(u"DDMABAD.DDD", {Fixture("DDMABAD.DDD")});
    ASSERT_NE(h, nullptr);
    Value nine(9);
    EXPECT_EQ(Find(h, 8, nine.get()), "DDD_ERR_FAILURE");
    EXPECT_EQ(Find(h, 8, nullptr), "DDD_ERR_FAILURE");
    EXPECT_EQ(Item(h, 8, 1), "DDD_ERR_FAILURE");
    EXPECT_EQ(Default(h, 8), "DDD_ERR_FAILURE");
    GUIData* gui = (GUIData*)(DWORD_PTR)kPoison;
    EXPECT_EQ(ddma_GetGUIData(h->main, h->companion, 8, 1, &gui), DDD_ERR_FAILURE);
    EXPECT_EQ(gui, nullptr);
    LPWSTR name = (LPWSTR)(DWORD_PTR)kPoison;
    EXPECT_EQ(ddma_GetNameFromDDD(h->main, h->companion, 8, nine.get(), &name), DDD_ERR_FAILURE);
    EXPECT_EQ(name, nullptr);
    Value seven(7);
    EXPECT_EQ(Find(h, 2001, seven.get()), "Seven") << "the other settings still read";
}

} // namespace
