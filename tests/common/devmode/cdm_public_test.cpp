// The public DEVMODE fields: each partner rule of the settings kept in step
// as a table of items before and after; the fixed stamp colours; the fields
// of each Windows family; and the colour default, which asks the defaults
// query for two other items' defaults.
#include "cdm_papermodel.h"

#include "cdm_public.h"
#include "ddm_ids.h"

#include <functional>
#include <vector>

using namespace cdmtest;
using mrltest::kPoison;

namespace {

using CdmPublicTest = PaperModelTest;

// A case copies the defaults, writes its before items, and derives the expected record from that
// state. The rule then runs, and the whole record must match, so a case proves both what the rule
// writes and what it leaves alone. A new rule needs only a wrapper of type Rule and its rows in
// the table.
TEST_F(CdmPublicTest, RelatedSettingsFollowTheirPartners) {
    using Rule = std::function<int(TRVDEVMODE*, PrinterData*)>;
    // Item 15 becomes 1 only when 270 and 345 are both 1. With 270 at 0 it turns to 2 even though
    // 345 is 1. The ICM rule reads 293 and writes 22: 3 gives 2, and 2 gives 1.
    Rule color = cdmColorCapabilityTodmColor, icm = cdmIcmModeToIcmMethod;
    // The last argument names the item that leads, and the other one of the pair is rewritten.
    // With 17 the rule reads 17 and sets 292; with 292 it goes the other way. The two directions
    // are no exact inverse: 292 at 0 and at 2 both give 17 the value 3.
    Rule fontKind = [](TRVDEVMODE* dm, PrinterData* pd) { return cdmConvertTTOptionAndFontType(dm, pd, 17); };
    Rule ttOption = [](TRVDEVMODE* dm, PrinterData* pd) { return cdmConvertTTOptionAndFontType(dm, pd, 292); };
    // This rule and the next take no printer data, so the lambdas drop that argument to fit the
    // common signature.
    Rule zoom = [](TRVDEVMODE* dm, PrinterData*) { return cdmApplicationZoomToDmScale(dm); };
    Rule dimensions = [](TRVDEVMODE* dm, PrinterData*) { return cdmEnableDmPaperWidthLength(dm); };
    // Both directions need 457 to be nonzero. Values without a counterpart leave the target as it
    // was: a 265 of 258 keeps 13 at 1, and a 13 of 15 keeps 265 at 3.
    Rule toSource = cdmInputBinToDefaultSource, toBin = cdmDefaultSourceToInputBin;
    // Item 273 is a set of bits rebuilt from nothing, so an old 7 falls to 0 when no group counts.
    // With 1314 at 1, 275 and 277 together give 1 + 4 = 5, and a negative value counts as in use.
    // With 1314 at 0 the groups are ignored and 278 alone gives 7. The threshold rule reads two
    // resolutions packed in item 14: 0x0258012C is 600 and 300, and a 300 on one side is enough to
    // clear 346.
    Rule objects = cdmAdjustObjectSet, threshold = cdmResolutionToFontThreshold;
    constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
    struct Case {
        const char* what;
        Rule rule;
        // An after list may repeat a value from before, which states that the rule must keep it.
        // An empty list means that only dmFields may change.
        Items before, after;
        DWORD set, clear; // dmFields
    } cases[] = {
        {"black and white", color, {{270, 1}, {345, 1}, {15, 2}}, {{15, 1}}, DM_COLOR, 0},
        {"colour capability", color, {{270, 1}, {345, 2}, {15, 1}}, {{15, 2}}, DM_COLOR, 0},
        {"automatic colour", color, {{270, 0}, {345, 1}, {15, 1}}, {{15, 2}}, DM_COLOR, 0},
        {"matching by the system", icm, {{293, 3}, {22, 1}}, {{22, 2}}, DM_ICMMETHOD, 0},
        {"matching by the driver", icm, {{293, 2}, {22, 2}}, {{22, 1}}, DM_ICMMETHOD, 0},
        {"TrueType as bitmap", fontKind, {{17, 1}, {292, 0}}, {{292, 1}}, 0, 0},
        {"substituted, a font kind given", fontKind, {{17, 3}, {292, 1}}, {{292, 2}}, 0, 0},
        {"substituted, printer fonts", fontKind, {{17, 2}, {292, 0}}, {{292, 0}}, 0, 0},
        {"font kind TrueType", ttOption, {{292, 1}, {17, 3}}, {{17, 1}}, 0, 0},
        {"font kind substitute", ttOption, {{292, 2}, {17, 1}}, {{17, 3}}, 0, 0},
        {"font kind printer fonts", ttOption, {{292, 0}, {17, 1}}, {{17, 3}}, 0, 0},
        {"application zoom on", zoom, {{1324, 1}}, {}, DM_SCALE, 0},
        {"application zoom off", zoom, {{1324, 0}}, {}, 0, DM_SCALE},
        {"dimensions given", dimensions, {{1331, 1}}, {}, kSize, 0},
        {"dimensions not given", dimensions, {{1331, 0}}, {}, 0, kSize},
        {"not linked", toSource, {{457, 0}, {265, 3}, {13, 1}}, {{13, 1}}, 0, 0},
        {"input bin to source", toSource, {{457, 1}, {265, 3}, {13, 1}}, {{13, 3}}, 0, 0},
        {"input bin by source", toSource, {{457, 1}, {265, 258}, {13, 1}}, {{13, 1}, {265, 258}}, 0, 0},
        {"source to input bin", toBin, {{457, 1}, {13, 4}, {265, 3}}, {{265, 4}}, 0, 0},
        {"source by form", toBin, {{457, 1}, {13, 15}, {265, 3}}, {{265, 3}}, 0, 0},
        {"group 1", objects, {{1314, 1}, {279, 5}}, {{273, 1}}, 0, 0},
        {"group 2, negative", objects, {{1314, 1}, {284, -2}}, {{273, 2}}, 0, 0},
        {"groups 1 and 3", objects, {{1314, 1}, {275, 1}, {277, 1}}, {{273, 5}}, 0, 0},
        {"all objects unused per object", objects, {{1314, 1}, {274, 9}, {273, 7}}, {{273, 0}}, 0, 0},
        {"all objects", objects, {{1314, 0}, {278, 3}}, {{273, 7}}, 0, 0},
        {"groups unused for all objects", objects, {{1314, 0}, {275, 1}, {273, 1}}, {{273, 0}}, 0, 0},
        {"300 dpi", threshold, {{14, 0x012C012C}, {346, 1}}, {{346, 0}}, 0, 0},
        {"600 x 300 dpi", threshold, {{14, 0x0258012C}, {346, 1}}, {{346, 0}}, 0, 0},
        {"600 dpi", threshold, {{14, 0x02580258}, {346, 1}}, {{346, 1}}, 0, 0},
        {"1200 dpi", threshold, {{14, 0x04B004B0}, {346, 1}}, {{346, 1}}, 0, 0},
    };
    for (const Case& c : cases) {
        TRVDEVMODE dm = defaults_;
        // DM_COPIES belongs to none of the rules, so it must survive them all and shows that
        // dmFields is updated, not overwritten.
        dm.dmPublic.dmFields = DM_COPIES | c.clear; // so that what is cleared shows
        PutAll(c.before, &dm);
        // Copied after the before items are in and before the rule runs, so the two records differ
        // only by what the case expects.
        TRVDEVMODE expected = dm;
        PutAll(c.after, &expected);
        // Assigned after PutAll, so the result does not depend on what writing the after items did
        // to dmFields. For "application zoom off", DM_COPIES | DM_SCALE becomes DM_COPIES.
        expected.dmPublic.dmFields = (dm.dmPublic.dmFields | c.set) & ~c.clear;
        EXPECT_EQ(c.rule(&dm, pd_.get()), 1) << c.what;
        // The comparison of the whole record below would catch a wrong item too, but only this
        // check names the item and shows its value.
        ExpectAll(c.after, &dm, c.what);
        EXPECT_EQ(dm.dmPublic.dmFields, expected.dmPublic.dmFields) << c.what;
        EXPECT_EQ(memcmp(&dm, &expected, sizeof dm), 0) << c.what << ": nothing else written";
    }
    // Without a record nothing can be read.
    for (const Case& c : cases) EXPECT_EQ(c.rule(nullptr, pd_.get()), 0) << c.what;
    EXPECT_EQ(cdmGetPrinterColor(model_), 2);
    EXPECT_EQ(cdmGetPrinterColor(nullptr), -1);
}

// An index of -1 means that the selection decides, counted from 1, while a given index counts from
// 0. So selection 7 and index 6 both give black. A COLORREF holds red in its lowest byte: 0x00CCFF
// is red 255, green 204, blue 0.
TEST_F(CdmPublicTest, StampColoursAreFixedForSelectionsOneToSeven) {
    struct Case {
        DWORD selection;
        // Only -1 stands for "not given". -2 and 7 lie outside 0 to 6 and fail, even beside the
        // valid selection 1.
        int index;
        int ok;
        COLORREF colour;
    } cases[] = {
        {3, -1, 1, 0x00CCFF}, {1, -1, 1, 0x0033FF}, {7, -1, 1, 0x000000}, {4, -1, 1, 0x658963},
        {8, -1, 0, 0},        {0, -1, 0, 0},        {99, 4, 1, 0xCC6633}, // a given index wins
        {1, 6, 1, 0x000000},  {1, 7, 0, 0},         {1, -2, 0, 0},
    };
    for (const Case& c : cases) {
        COLORREF colour = kPoison;
        EXPECT_EQ(cdmStampColorGet(c.selection, &colour, c.index), c.ok) << c.selection << " at " << c.index;
        // On failure the output must still hold the poison, so callers keep their own colour.
        EXPECT_EQ(colour, c.ok ? c.colour : kPoison) << c.selection << " at " << c.index;
    }
    EXPECT_EQ(cdmStampColorGet(3, nullptr, -1), 0);
}

// The colour and the monochrome sample model.
class CdmFieldsTest : public CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        color_ = OpenColor();
        mono_ = OpenMono();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // handles unchecked.
        ASSERT_TRUE(color_ && mono_);
    }
    CdddHandle* color_ = nullptr;
    CdddHandle* mono_ = nullptr;
};

TEST_F(CdmFieldsTest, FieldsFollowTheWindowsFamilyAndColourManagement) {
    constexpr DWORD kBase = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                            DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
    // In the table these bits come only with the colour model, and only from Windows 98 and XP on;
    // NT 4 lacks them although it has form names.
    constexpr DWORD kIcm = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
    struct Case {
        const char* what;
        DWORD major, minor, platform;
        int ok;
        DWORD color, mono; // CDM_FIELD_DEFAULT and CDM_FIELD_ACCEPTED alike
    } cases[] = {
        {"Windows 95", 4, 0, VER_PLATFORM_WIN32_WINDOWS, 1, kBase, kBase}, // no form names, no ICM
        {"Windows 98", 4, 10, VER_PLATFORM_WIN32_WINDOWS, 1, kBase | kIcm, kBase},
        {"NT 4", 4, 0, VER_PLATFORM_WIN32_NT, 1, kBase | DM_FORMNAME, kBase | DM_FORMNAME},
        {"Windows XP", 5, 1, VER_PLATFORM_WIN32_NT, 1, kBase | DM_FORMNAME | kIcm, kBase | DM_FORMNAME},
        {"NT 3.51", 3, 51, VER_PLATFORM_WIN32_NT, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // cdmGetFields takes no version argument, so the version must be set before the calls it
        // is to affect.
        plat_SetVersion(c.major, c.minor, 1000, c.platform, u"");
        for (WORD mask : {(WORD)CDM_FIELD_DEFAULT, (WORD)CDM_FIELD_ACCEPTED}) {
            DWORD fields = mrltest::kPoison;
            EXPECT_EQ(cdmGetFields(color_, &fields, mask), c.ok) << c.what;
            // The zeros in the NT 3.51 row are fillers: when the call fails, only its result is
            // checked.
            if (c.ok) {
                EXPECT_EQ(fields, c.color) << c.what << " colour, mask " << mask;
            }
            // Poisoned again, or the colour model's answer could pass for the mono model's.
            fields = mrltest::kPoison;
            EXPECT_EQ(cdmGetFields(mono_, &fields, mask), c.ok) << c.what;
            if (c.ok) {
                EXPECT_EQ(fields, c.mono) << c.what << " mono, mask " << mask;
            }
        }
    }
    EXPECT_EQ(cdmGetFields(color_, nullptr, CDM_FIELD_DEFAULT), 0);
}

// The other defaults the colour default asks for, answered by the test.
struct OtherDefaults {
    // Static because the callback is a plain function without a context argument; the test passes
    // its values in and reads the requests back through these members.
    static LONG mode, capability; // -1: no default
    static std::vector<WORD> asked;
    static int Answer(CdddHandle*, WORD id, LONG* value) {
        // Recorded before the answer is chosen, so a request that gets no default still shows in
        // the list.
        asked.push_back(id);
        LONG v = id == DDM_COLORMODE ? mode : id == DDM_COLOR_CAPABILITY ? capability : -1;
        if (v < 0) return 0;
        *value = v;
        return 1;
    }
};
LONG OtherDefaults::mode, OtherDefaults::capability;
std::vector<WORD> OtherDefaults::asked;

// The list of requests pins down order and early exit: a colour mode of 2 settles the answer, so
// the capability is not asked for. A missing default counts as "not 1" and gives colour.
TEST(CdmColorDefaultTest, MonochromeOnlyWhenBothOtherDefaultsAreOne) {
    struct Case {
        const char* what;
        bool callback;
        LONG mode, capability;
        LONG color;
        std::vector<WORD> asked;
    } cases[] = {
        {"no callback: no other default is known", false, 1, 1, DMCOLOR_COLOR, {}},
        {"both 1", true, 1, 1, DMCOLOR_MONOCHROME, {DDM_COLORMODE, DDM_COLOR_CAPABILITY}},
        {"colour mode 2", true, 2, 1, DMCOLOR_COLOR, {DDM_COLORMODE}},
        {"capability 2", true, 1, 2, DMCOLOR_COLOR, {DDM_COLORMODE, DDM_COLOR_CAPABILITY}},
        {"no capability default", true, 1, -1, DMCOLOR_COLOR, {DDM_COLORMODE, DDM_COLOR_CAPABILITY}},
    };
    for (const Case& c : cases) {
        OtherDefaults::mode = c.mode;
        OtherDefaults::capability = c.capability;
        // The list outlives a case, so without this the requests of earlier cases would add up.
        OtherDefaults::asked.clear();
        WORD type = (WORD)kPoison;
        DWORD_PTR value = kPoison;
        DWORD size = kPoison;
        // The handle and the first two parameters are null, so the default must come from the
        // callback alone.
        CdmDefaultParam param = {nullptr, nullptr, &type, &value, &size, c.callback ? OtherDefaults::Answer : nullptr};
        EXPECT_EQ(cdmColor(nullptr, CDM_OP_DEFAULT, DDM_COLOR, &param), 1) << c.what;
        EXPECT_EQ(value, (DWORD_PTR)c.color) << c.what;
        EXPECT_EQ(type, DDMTYPE_SHORT) << c.what;
        EXPECT_EQ(size, 2u) << c.what;
        EXPECT_EQ(OtherDefaults::asked, c.asked) << c.what;
    }
}

} // namespace
