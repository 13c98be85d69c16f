// Settings kept in step with the public DEVMODE fields: each partner rule as
// a table of items before and after; the fixed stamp colours; and the chain
// of adjustments after an application's DEVMODE was merged (default source,
// paper, resolution, colour, fonts, scale, input bin), with its failure
// leaving the steps before it applied.
#include "cdm_papermodel.h"

#include "cdm_handlers.h"
#include "cdm_merge.h"
#include "cdm_public.h"
#include "ddm_ids.h"

#include <functional>

using namespace cdmtest;
using mrltest::kPoison;

namespace {

using CdmPublicTest = PaperModelTest;

TEST_F(CdmPublicTest, RelatedSettingsFollowTheirPartners) {
    using Rule = std::function<int(TRVDEVMODE*, PrinterData*)>;
    Rule color = cdmColorCapabilityTodmColor, icm = cdmIcmModeToIcmMethod;
    Rule fontKind = [](TRVDEVMODE* dm, PrinterData* pd) { return cdmConvertTTOptionAndFontType(dm, pd, 17); };
    Rule ttOption = [](TRVDEVMODE* dm, PrinterData* pd) { return cdmConvertTTOptionAndFontType(dm, pd, 292); };
    Rule zoom = [](TRVDEVMODE* dm, PrinterData*) { return cdmApplicationZoomToDmScale(dm); };
    Rule dimensions = [](TRVDEVMODE* dm, PrinterData*) { return cdmEnableDmPaperWidthLength(dm); };
    Rule toSource = cdmInputBinToDefaultSource, toBin = cdmDefaultSourceToInputBin;
    Rule objects = cdmAdjustObjectSet, threshold = cdmResolutionToFontThreshold;
    constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
    struct Case {
        const char* what;
        Rule rule;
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
        dm.dmPublic.dmFields = DM_COPIES | c.clear; // so that what is cleared shows
        PutAll(c.before, &dm);
        TRVDEVMODE expected = dm;
        PutAll(c.after, &expected);
        expected.dmPublic.dmFields = (dm.dmPublic.dmFields | c.set) & ~c.clear;
        EXPECT_EQ(c.rule(&dm, pd_.get()), 1) << c.what;
        ExpectAll(c.after, &dm, c.what);
        EXPECT_EQ(dm.dmPublic.dmFields, expected.dmPublic.dmFields) << c.what;
        EXPECT_EQ(memcmp(&dm, &expected, sizeof dm), 0) << c.what << ": nothing else written";
    }
    // Without a record nothing can be read.
    for (const Case& c : cases) EXPECT_EQ(c.rule(nullptr, pd_.get()), 0) << c.what;
    EXPECT_EQ(cdmGetPrinterColor(model_), 2);
    EXPECT_EQ(cdmGetPrinterColor(nullptr), -1);
}

TEST_F(CdmPublicTest, StampColoursAreFixedForSelectionsOneToSeven) {
    struct Case {
        DWORD selection;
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
        EXPECT_EQ(colour, c.ok ? c.colour : kPoison) << c.selection << " at " << c.index;
    }
    EXPECT_EQ(cdmStampColorGet(3, nullptr, -1), 0);
}

TEST_F(CdmPublicTest, AfterAMergePublicFieldsStayInStepWithPrivateSettings) {
    struct Case {
        const char* what;
        std::function<AppDevmode*(PaperModelTest*)> make;
        Items target; // set in the target before the merge
        WORD op;
        Items after;
        DWORD set, clear; // the target's dmFields against the target's before
    } cases[] = {
        {"ours: colour, fonts, colour matching and scale follow its private part",
         [](PaperModelTest* t) {
             TRVDEVMODE dm = t->defaults_;
             PutAll({{270, 1}, {345, 1}, {17, 1}, {292, 0}, {293, 3}, {1324, 1}, {11, 80}}, &dm);
             return new AppDevmode(dm, TRV_DEVMODE_SIZE);
         },
         {{15, 2}, {22, 1}}, CDM_OP_PUBLIC_CHECK, {{15, 1}, {292, 1}, {22, 2}, {11, 80}}, DM_SCALE, 0},
        {"a scale without application zoom loses DM_SCALE",
         [](PaperModelTest*) { return Foreign(DM_SCALE, {{11, 80}}); }, {{1324, 0}}, CDM_OP_PUBLIC_CHECK, {{11, 80}},
         0, DM_SCALE},
        {"300 dpi under the public check: taken, the font threshold cleared",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY, {{20, 300}}); }, {{346, 1}}, CDM_OP_PUBLIC_CHECK,
         {{20, 300}, {21, 300}, {346, 0}}, 0, 0},
        {"300 dpi under the ordinary check: not the model's",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION, {{14, 0x012C012C}}); },
         {{346, 1}}, CDM_OP_CHECK, {{14, 0x02580258}, {346, 1}}, 0, 0},
        {"1200 dpi under the ordinary check",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION, {{14, 0x04B004B0}}); },
         {{346, 1}}, CDM_OP_CHECK, {{14, 0x04B004B0}, {346, 1}}, 0, 0},
        {"a device resolution code is not a resolution",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY, {{20, -4}}); }, {}, CDM_OP_PUBLIC_CHECK,
         {{14, 0x02580258}}, 0, 0},
        {"a paper", [](PaperModelTest*) { return Foreign(DM_PAPERSIZE, {{8, 1}}); }, {}, CDM_OP_PUBLIC_CHECK,
         {{8, 1}, {9, 2794}, {10, 2159}}, 0, 0},
        {"no default source, input bin by source",
         [](PaperModelTest*) { return Foreign(DM_COPIES, {{12, 2}}); }, {{13, 0}, {265, 258}}, CDM_OP_PUBLIC_CHECK,
         {{13, DMBIN_AUTO}, {12, 2}}, 0, 0},
        {"no default source, another input bin",
         [](PaperModelTest*) { return Foreign(DM_DEFAULTSOURCE, {{13, 0}}); }, {{13, 0}, {265, 3}},
         CDM_OP_PUBLIC_CHECK, {{13, DMBIN_FORMSOURCE}}, 0, 0},
        {"a default source reaches the linked input bin",
         [](PaperModelTest*) { return Foreign(DM_DEFAULTSOURCE, {{13, 4}}); }, {{457, 1}, {265, 3}},
         CDM_OP_PUBLIC_CHECK, {{13, 4}, {265, 4}}, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AppDevmode> d(c.make(this));
        TRVDEVMODE target = defaults_;
        PutAll(c.target, &target);
        DWORD before = target.dmPublic.dmFields;
        CdmModifyRequest r = {model_, &target, d->get(), pd_.get(), printer_, c.op};
        EXPECT_EQ(cdm_ModifyDevmode(&r), 1) << c.what;
        ExpectAll(c.after, &target, c.what);
        if (c.set || c.clear) {
            EXPECT_EQ(target.dmPublic.dmFields, (before | c.set) & ~c.clear) << c.what;
        }
    }
    TRVDEVMODE target = defaults_;
    std::unique_ptr<AppDevmode> letter(Foreign(DM_PAPERSIZE, {{8, 1}}));
    CdmModifyRequest r = {model_, &target, letter->get(), pd_.get(), printer_, CDM_OP_PUBLIC_CHECK};
    ASSERT_EQ(cdm_ModifyDevmode(&r), 1);
    EXPECT_EQ(String(DDM_FORMNAME, &target, nullptr), "Letter") << "the paper's form name goes with it";
}

TEST_F(CdmPublicTest, TheChainStopsAtItsFirstFailingStep) {
    std::unique_ptr<AppDevmode> d(Foreign(DM_PRINTQUALITY, {{20, 300}}));
    TRVDEVMODE target = defaults_;
    PutAll({{13, 0}, {265, 3}, {270, 1}, {345, 1}}, &target);
    // An op that is no check fails the resolution step; the default source
    // before it is fixed, dmColor after it is not.
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, d->get(), pd_.get(), printer_, DM_PRINTQUALITY,
                                     DM_PRINTQUALITY, CDM_OP_SELECT_INFO),
              0);
    ExpectAll({{13, DMBIN_FORMSOURCE}, {15, 2}, {20, 600}}, &target, "stopped");
    // Resolution fields not shared: the step is not run and the chain ends.
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, d->get(), pd_.get(), printer_, DM_COPIES, DM_PRINTQUALITY,
                                     CDM_OP_SELECT_INFO),
              1);
    ExpectAll({{15, 1}, {20, 600}}, &target, "completed");
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, nullptr, d->get(), pd_.get(), printer_, 0, 0, CDM_OP_CHECK), 0);
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, nullptr, pd_.get(), printer_, 0, 0, CDM_OP_CHECK), 0);
}

} // namespace
