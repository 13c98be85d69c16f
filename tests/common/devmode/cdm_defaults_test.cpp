// Defaults of the item model: a whole TRVDEVMODE and printer-data record for
// each sample model against its source, the fixture's refused defaults
// (every item still tried, the failure reported), one item's default from
// its fixed value, handler or the device description, and one item reset.
#include "cdm_testbed.h"

#include "cdm_values.h"
#include "ddm_ids.h"
#include "vqlib.h"

using namespace cdmtest;
using mrltest::kPoison;

namespace {

class CdmDefaultsTest : public CdmTest {};

struct NumberCase {
    WORD id;
    LONG value;
};
struct TextCase {
    WORD id;
    const char* text;
};

void ExpectNumbers(TRVDEVMODE* dm, PrinterData* pd, const std::vector<NumberCase>& cases, const char* what) {
    for (const NumberCase& c : cases) EXPECT_EQ(Number(c.id, dm, pd), c.value) << what << ": item " << c.id;
}
void ExpectTexts(TRVDEVMODE* dm, PrinterData* pd, const std::vector<TextCase>& cases, const char* what) {
    for (const TextCase& c : cases) EXPECT_EQ(String(c.id, dm, pd), c.text) << what << ": item " << c.id;
}

// The record's own items and the fields every model gets from the driver.
const std::vector<NumberCase> kDriverItems = {
    {2, 0x0401}, {3, 0x5011}, {4, 220}, {5, 1352}, {257, 0x5011}, {258, 0x2103},  // versions and sizes
    {1793, 0x5011}, {8202, 4436}, {8203, 0x2103}, {8204, 0x5011},                // non-device data, printer data
    {12, 1}, {22, 1},                                                              // copies, ICM method
    {5889, 2100}, {5908, 2100}, {5909, 2970}, {5928, 2970},                        // user papers start as A4
};
const std::vector<TextCase> kDriverTexts = {
    {5929, "User Defined1"}, {5948, "User Defined20"}, {298, ""}, {305, ""},
    {358, "Undefined"}, // the header font without its resource strings
};

// Fields by default on Windows 2000 and later, with and without colour management.
constexpr DWORD kDefaultFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                                 DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                                 DM_COLLATE | DM_FORMNAME;
constexpr DWORD kIcmFields = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;

TEST_F(CdmDefaultsTest, EachSampleModelDefaultsAsItsSourceSays) {
    CdddHandle* color = OpenColor();
    CdddHandle* mono = OpenMono();
    ASSERT_TRUE(color && mono);
    const char16_t* longName = u"MRL Test Printer with a name longer than thirty-one";

    // The colour model in an A4 country.
    ASSERT_EQ(DefaultsInChild(color, dm_.get(), pd_.get(), longName), 1);
    ExpectNumbers(dm_.get(), pd_.get(), kDriverItems, "colour");
    ExpectTexts(dm_.get(), pd_.get(), kDriverTexts, "colour");
    ExpectNumbers(dm_.get(), pd_.get(),
                  {
                      {7, 1}, {8, 9}, {9, 2970}, {10, 2100}, {13, 7}, {14, 0x02580258}, {16, 1}, // public fields
                      {18, 1},                // collate: its second item
                      {15, 2},                // colour mode 0 (automatic): dmColor colour
                      {6, (LONG)(kDefaultFields | kIcmFields)}, // the model names an ICM version
                      {262, 267}, {266, 1}, {270, 0}, {295, 1}, {320, 0}, {327, 8}, {334, 0}, {385, 100},
                      {1289, 0}, {1320, 0}, {1803, 0}, {1824, 9}, {1860, 1},        // non-device data
                      {4099, 0}, {4103, 1}, {4116, 0}, {4125, 1}, {4355, 1}, {4356, 0}, {4358, 0}, // options
                      {5154, 0}, {5163, 1}, // account mode: always 1
                      {263, 0}, {1281, 0}, {460, 0}, // no default in the description: left 0
                  },
                  "colour");
    ExpectTexts(dm_.get(), pd_.get(),
                {{1, "MRL Test Printer with a name lo"}, {259, "MRL Colour Multifunction 30"}, {19, "A4"}},
                "colour");
    LPWSTR formDir = vqLib_GetFormDirDefault();
    ASSERT_NE(formDir, nullptr);
    EXPECT_EQ(String(1829, dm_.get(), pd_.get()), Text(formDir)) << "the form folder replaces the description's";
    GlobalFree(formDir);
    EXPECT_EQ(pd_->wRecordSize, PRINTERDATA_SIZE);

    // In a Letter country the paper and what follows it change.
    ASSERT_EQ(DefaultsInChild(color, dm_.get(), pd_.get(), u"MRL", u"1"), 1);
    ExpectNumbers(dm_.get(), pd_.get(), {{8, 1}, {9, 2794}, {10, 2159}, {327, 3}, {1824, 1}}, "Letter");
    ExpectTexts(dm_.get(), pd_.get(), {{19, "Letter"}}, "Letter");

    // The monochrome model.
    ASSERT_EQ(DefaultsInChild(mono, dm_.get(), pd_.get(), u"MRL Mono"), 1);
    ExpectNumbers(dm_.get(), pd_.get(), kDriverItems, "mono");
    ExpectTexts(dm_.get(), pd_.get(), kDriverTexts, "mono");
    ExpectNumbers(dm_.get(), pd_.get(),
                  {
                      {7, 1}, {8, 9}, {9, 2970}, {10, 2100}, {13, 7}, {14, 0x02580258}, {16, 1},
                      {15, 1},                      // colour mode and capability both black and white
                      {6, (LONG)kDefaultFields},    // no ICM version
                      {295, 1}, {334, 0}, {384, 1}, {1320, 0},
                      {4097, 0}, {4103, 0}, {4355, 0},
                  },
                  "mono");
    ExpectTexts(dm_.get(), pd_.get(), {{1, "MRL Mono"}, {259, "MRL Mono Printer 25"}, {19, "A4"}}, "mono");

    // With only the printer data, only its categories run.
    pd_.reset(new PrinterData());
    ASSERT_EQ(DefaultsInChild(mono, nullptr, pd_.get(), nullptr), 1) << "no device name needed";
    ExpectNumbers(nullptr, pd_.get(), {{8202, 4436}, {8203, 0x2103}, {4355, 0}, {5889, 2100}}, "printer data");
}

// The fixture's two refused defaults lie in the first category walked (the
// printer options) and in the last (the non-device data); its paper default
// does not depend on the user's country, so it runs in this process.
TEST_F(CdmDefaultsTest, ARefusedDefaultFailsThePassButEveryItemIsTried) {
    CdddHandle* h = OpenFixtureModel();
    ASSERT_NE(h, nullptr);
    memset(dm_.get(), 0xAB, sizeof *dm_);
    memset(pd_.get(), 0xAB, sizeof *pd_);
    EXPECT_EQ(cdm_SetDefaultDevmode(h, dm_.get(), pd_.get(), u"Fixture"), 0);
    ExpectNumbers(dm_.get(), pd_.get(),
                  {
                      {4353, 0}, {1794, 0},             // refused: left as cleared
                      {4355, 1}, {4116, 1}, {8202, 4436}, // the rest of the printer data
                      {7, 2}, {8, 9}, {9, 2970}, {10, 2100}, {12, 1}, {13, 1}, {14, 0x04b004b0}, {18, 1},
                      {15, 1},                          // colour mode 1 and capability 1: black and white
                      {266, 1},                         // the pass takes the description's tray
                      {270, 1}, {345, 1}, {1796, 9},    // after the refused item of its category
                      {263, 0}, {1793, 0x5011},
                  },
                  "fixture");
    ExpectTexts(dm_.get(), pd_.get(), {{1, "Fixture"}, {19, "A4"}, {259, "MRL Test Model"}}, "fixture");
    EXPECT_EQ(rec_GetWord((BYTE*)dm_.get() + 204), 0) << "bytes of no item are cleared too";

    // Without a device name item 1 fails, and the public items after it are still set.
    EXPECT_EQ(cdm_SetDefaultDevmode(h, dm_.get(), nullptr, nullptr), 0);
    ExpectNumbers(dm_.get(), nullptr, {{2, 0x0401}, {7, 2}, {12, 1}}, "without device name");
    ExpectTexts(dm_.get(), nullptr, {{1, ""}}, "without device name");

    // Neither record: nothing to do.
    EXPECT_EQ(cdm_SetDefaultDevmode(h, nullptr, nullptr, nullptr), 1);
}

TEST_F(CdmDefaultsTest, OneItemsDefaultComesFromItsRecordOrTheDescription) {
    CdddHandle* h = OpenFixtureModel();
    ASSERT_NE(h, nullptr);
    struct Case {
        WORD id;
        LPCWSTR deviceName;
        int found;
        WORD status;
        WORD type;
        DWORD size;
        DWORD_PTR value; // numbers only
    } cases[] = {
        {3, nullptr, 1, CDM_DEFAULT_FOUND, DDMTYPE_WORD, 2, 0x5011},   // a fixed value
        {8202, nullptr, 1, CDM_DEFAULT_FOUND, DDMTYPE_WORD, 2, 4436},
        {12, nullptr, 1, CDM_DEFAULT_FOUND, DDMTYPE_SHORT, 2, 1},      // the handler, not the description's range
        {7, nullptr, 1, CDM_DEFAULT_FOUND, DDMTYPE_SHORT, 2, 2},       // the description's (mask without op 1)
        {439, nullptr, 0, CDM_DEFAULT_NONE, 0, 0, 0},                  // mask 0: its fixed value unused
        {263, nullptr, 0, CDM_DEFAULT_NONE, 0, 0, 0},                  // nothing in the description
        {1, nullptr, 0, CDM_DEFAULT_FAILED, 0, 0, 0},                  // no device name to give
        {5, nullptr, 1, CDM_DEFAULT_FOUND, DDMTYPE_WORD, 2, 1352},
    };
    for (const Case& c : cases) {
        const CdmItemRow* row = cdmSerchDmDataFuncTbl(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        DWORD_PTR value = 0;
        WORD type = 0, status = (WORD)kPoison;
        DWORD size = 0;
        EXPECT_EQ(cdmGetDefaultDataInfo(h, pd_.get(), c.deviceName, row, &value, &type, &size, &status), c.found)
            << c.id;
        EXPECT_EQ(status, c.status) << c.id << ": " << cdm_DefaultStatusName(status) << ", expected "
                                    << cdm_DefaultStatusName(c.status);
        if (!c.found) continue;
        EXPECT_EQ(type, c.type) << c.id;
        EXPECT_EQ(size, c.size) << c.id;
        EXPECT_EQ(value, c.value) << c.id;
    }

    // A string default is a block of the caller's, freed and cleared.
    const CdmItemRow* nameRow = cdmSerchDmDataFuncTbl(259);
    DWORD_PTR value = 0;
    WORD type = 0, status = 0;
    DWORD size = 0;
    ASSERT_TRUE(cdmGetDefaultDataInfo(h, nullptr, nullptr, nameRow, &value, &type, &size, &status));
    EXPECT_EQ(type, DDMTYPE_STRING);
    EXPECT_EQ(Text((LPCWSTR)value), "MRL Test Model");
    EXPECT_EQ(size, 2u * 14 + 2);
    EXPECT_EQ(cdmGetDefaultDataFree(nameRow, &value, type), 1);
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(cdmGetDefaultDataInfo(h, nullptr, nullptr, cdmSerchDmDataFuncTbl(357), &value, &type, &size, &status));
    EXPECT_EQ(type, DDMTYPE_LOGFONT);
    EXPECT_EQ(size, sizeof(LOGFONTW));
    EXPECT_EQ(((LOGFONTW*)value)->lfWeight, FW_NORMAL);
    EXPECT_EQ(((LOGFONTW*)value)->lfQuality, 2);
    EXPECT_EQ(cdmDmIdDefaultDataFree(357, &value, type), 1);
    EXPECT_EQ(cdmGetDefaultDataFree(nameRow, nullptr, DDMTYPE_STRING), 0);
    EXPECT_EQ(cdmGetDefaultDataInfo(h, nullptr, nullptr, nullptr, &value, &type, &size, &status), 0);
    EXPECT_EQ(status, CDM_DEFAULT_FAILED);

    // By id, without printer data or device name.
    struct Query {
        WORD id;
        int answer;
    } queries[] = {{7, CDM_GETDEFAULT_FOUND}, {263, CDM_GETDEFAULT_NONE}, {1, CDM_GETDEFAULT_FAILED},
                   {20, CDM_GETDEFAULT_FAILED}, {9999, CDM_GETDEFAULT_FAILED}};
    for (const Query& q : queries) {
        CdmDefaultQuery query = {h, q.id, &type, &size, &value};
        EXPECT_EQ(cdmGetDefaultData(&query), q.answer) << q.id;
        cdmDmIdDefaultDataFree(q.id, &value, type);
    }
    EXPECT_EQ(cdmGetDefaultData(nullptr), CDM_GETDEFAULT_FAILED);
}

TEST_F(CdmDefaultsTest, OneItemIsResetToItsDefault) {
    CdddHandle* h = OpenFixtureModel();
    ASSERT_NE(h, nullptr);
    // The output tray takes the finisher tray while the finisher is installed.
    Put(DDM_OPT_FINISHER, 1, dm_.get(), pd_.get());
    Put(DDM_OUTPUTTRAY, 7, dm_.get(), pd_.get());
    CdmSetDefaultRequest tray = {h, dm_.get(), DDM_OUTPUTTRAY, pd_.get()};
    EXPECT_EQ(cdmSetDefaultData(&tray), 1);
    EXPECT_EQ(Number(DDM_OUTPUTTRAY, dm_.get(), pd_.get()), 13);
    Put(DDM_OPT_FINISHER, 0, dm_.get(), pd_.get());
    EXPECT_EQ(cdmSetDefaultData(&tray), 1);
    EXPECT_EQ(Number(DDM_OUTPUTTRAY, dm_.get(), pd_.get()), 1) << "the description's default";

    // Items without a default keep their value and answer 1.
    for (WORD id : {(WORD)263, (WORD)20}) {
        Put(id, 50, dm_.get(), pd_.get());
        CdmSetDefaultRequest r = {h, dm_.get(), id, pd_.get()};
        EXPECT_EQ(cdmSetDefaultData(&r), 1) << id;
        EXPECT_EQ(Number(id, dm_.get(), pd_.get()), 50) << id;
    }
    // A default that cannot be written.
    CdmSetDefaultRequest refused = {h, dm_.get(), 4353, pd_.get()};
    EXPECT_EQ(cdmSetDefaultData(&refused), 0);
    EXPECT_EQ(cdmSetDefaultData(nullptr), 0);

    // cdm_SetValue computes a string's size, refuses a wrong one and a NULL value.
    DWORD_PTR text = (DWORD_PTR)u"Form";
    EXPECT_EQ(cdm_SetValue(DDM_FORMNAME, dm_.get(), pd_.get(), CDM_SIZE_COMPUTE, DDMTYPE_STRING, &text), 1);
    EXPECT_EQ(String(DDM_FORMNAME, dm_.get(), pd_.get()), "Form");
    DWORD_PTR copies = 3;
    EXPECT_EQ(cdm_SetValue(DDM_COPIES, dm_.get(), pd_.get(), 4, DDMTYPE_SHORT, &copies), 0) << "a short has 2 bytes";
    EXPECT_EQ(cdm_SetValue(DDM_COPIES, dm_.get(), pd_.get(), CDM_SIZE_COMPUTE, DDMTYPE_SHORT, nullptr), 0);
}

} // namespace
