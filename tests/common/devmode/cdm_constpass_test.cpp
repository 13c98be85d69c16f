// The constraint pass of the item model over the sample models' rules, and
// its skip array: ids kept over passes, flags cleared per pass, a full array.
#include "cdm_testbed.h"

#include "cdm_constpass.h"
#include "ddm_ids.h"

using namespace cdmtest;

namespace {

TEST(CdmSkipArrayTest, IdsStayOverPassesAndFlagsAreClearedPerPass) {
    SkipArray* a = cdmNewSkipArray();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GlobalSize(a), 800u);
    WORD id = (WORD)mrltest::kPoison;
    EXPECT_EQ(cdmIsSkipFlagOffAll(a, &id), 1);
    EXPECT_EQ(id, (WORD)mrltest::kPoison) << "no id for an array without flags";

    EXPECT_EQ(cdmSkipAddID(a, 16, 0), 1);
    EXPECT_EQ(cdmSkipAddID(a, 13, 1), 1);
    EXPECT_EQ(cdmIsSkipFlagOffAll(a, &id), 0);
    EXPECT_EQ(id, 13);
    EXPECT_EQ(cdmFindSkipDataByDdmID(a, 16, 1), 1);
    EXPECT_EQ(cdmIsSkipFlagOffAll(a, &id), 0);
    EXPECT_EQ(id, 16) << "the first flagged slot";
    EXPECT_EQ(cdmFindSkipDataByDdmID(a, 7, 1), 0);

    cdmInitSkipFlag(a);
    EXPECT_EQ(cdmIsSkipFlagOffAll(a, nullptr), 1);
    EXPECT_EQ(cdmFindSkipDataByDdmID(a, 13, 0), 1) << "the ids stay";

    // 100 slots: the 101st id does not fit, an id already held still does.
    for (WORD i = 0; i < 98; ++i) ASSERT_EQ(cdmSkipAddID(a, (WORD)(1000 + i), 0), 1) << i;
    EXPECT_EQ(cdmSkipAddID(a, 7, 1), 0);
    EXPECT_EQ(cdmSkipAddID(a, 16, 1), 1);
    EXPECT_EQ(cdmFindSkipDataByDdmID(a, 7, 1), 0);

    EXPECT_EQ(cdmSkipAddID(a, 0, 1), 0);
    EXPECT_EQ(cdmSkipAddID(nullptr, 7, 1), 0);
    EXPECT_EQ(cdmIsSkipFlagOffAll(nullptr, &id), 1);
    cdmInitSkipFlag(nullptr);
    cdmFreeSkipArray(a);
    cdmFreeSkipArray(nullptr);
}

class CdmConstPassTest : public CdmTest {
protected:
    // A printer of the model, its description and its default records.
    CdddHandle* Open(const char16_t* model, HANDLE* printer) {
        CdddHandle* h = OpenPrinter(ModelPrinter(model, {}), printer);
        if (h) {
            EXPECT_EQ(DefaultsInChild(h, dm_.get(), pd_.get(), u"MRL"), 1);
        }
        return h;
    }
    // One pass; the list it hands out checked to end with the item and 0, and freed.
    int Pass(HANDLE printer, CdddHandle* h, SkipArray* skip, WORD* last) {
        WORD* changed = (WORD*)(DWORD_PTR)mrltest::kPoison;
        int r = cdmAllDataConstUpdate(nullptr, printer, h, dm_.get(), pd_.get(), &changed, nullptr, skip, last);
        if (r == CDM_PASS_AGAIN) {
            EXPECT_NE(changed, nullptr) << "the list of the item that fired";
            if (changed && changed != (WORD*)(DWORD_PTR)mrltest::kPoison) {
                size_t n = 0;
                while (changed[n]) ++n;
                EXPECT_GE(n, 1u);
                if (n) {
                    EXPECT_EQ(changed[n - 1], *last) << "the item itself stands last";
                }
            }
        }
        if (changed && changed != (WORD*)(DWORD_PTR)mrltest::kPoison) GlobalFree(changed);
        return r;
    }
};

// The monochrome model dims two-sided printing without the duplex unit and
// tray 2 without the high-capacity tray: each item that keeps firing ends
// two passes (first as the new last item, then entering the skip array),
// then is only flagged.
TEST_F(CdmConstPassTest, AnItemThatKeepsFiringEndsTwoPassesThenIsOnlyFlagged) {
    HANDLE printer = nullptr;
    CdddHandle* h = Open(MRLTEST_MONO_MODEL, &printer);
    ASSERT_NE(h, nullptr);
    SkipArray* skip = cdmNewSkipArray();
    ASSERT_NE(skip, nullptr);
    WORD last = 0;
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_DONE) << "the defaults break no rule";
    EXPECT_EQ(last, 0);

    Put(DDM_OPT_DUPLEX, 0, dm_.get(), pd_.get());
    Put(DDM_OPT_HIGHCAPACITY_TRAY, 0, dm_.get(), pd_.get());
    Put(DDM_DUPLEX, 2, dm_.get(), pd_.get());
    Put(DDM_DEFAULTSOURCE, 3, dm_.get(), pd_.get());
    struct Run {
        int result;
        WORD last;
        bool traySkipped, duplexSkipped;
    } runs[] = {
        {CDM_PASS_AGAIN, 13, false, false}, // the tray, walked first, is the new last item
        {CDM_PASS_AGAIN, 13, true, false},  // it fired again: it enters the skip array
        {CDM_PASS_AGAIN, 16, true, false},  // the tray is only flagged; two-sided printing is next
        {CDM_PASS_AGAIN, 16, true, true},
        {CDM_PASS_DONE, 16, true, true},    // both only flagged
    };
    for (const Run& r : runs) {
        EXPECT_EQ(Pass(printer, h, skip, &last), r.result);
        EXPECT_EQ(last, r.last);
        EXPECT_EQ(cdmFindSkipDataByDdmID(skip, 13, 1), r.traySkipped ? 1 : 0);
        EXPECT_EQ(cdmFindSkipDataByDdmID(skip, 16, 1), r.duplexSkipped ? 1 : 0);
    }
    WORD flagged = 0;
    Pass(printer, h, skip, &last);
    EXPECT_EQ(cdmIsSkipFlagOffAll(skip, &flagged), 0);
    EXPECT_EQ(flagged, 13) << "both flagged in this pass too; the tray's slot comes first";

    // With the options installed nothing fires, and no skipped item is flagged.
    Put(DDM_OPT_DUPLEX, 1, dm_.get(), pd_.get());
    Put(DDM_OPT_HIGHCAPACITY_TRAY, 1, dm_.get(), pd_.get());
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_DONE);
    EXPECT_EQ(cdmIsSkipFlagOffAll(skip, nullptr), 1);
    cdmFreeSkipArray(skip);
}

// An item whose value has no option item (and so no rule) comes out of its
// evaluation with nothing fired: it does not take over the evaluation of the
// item walked before it (here the quality and resolution after the tray,
// which keeps firing and is only flagged once skipped), so the pass ends
// without it and it never enters the skip array.
TEST_F(CdmConstPassTest, AnItemWithoutAnOptionItemStartsFromItsOwnEvaluation) {
    HANDLE printer = nullptr;
    CdddHandle* h = Open(MRLTEST_MONO_MODEL, &printer);
    ASSERT_NE(h, nullptr);
    SkipArray* skip = cdmNewSkipArray();
    ASSERT_NE(skip, nullptr);
    WORD last = 0;
    Put(DDM_OPT_HIGHCAPACITY_TRAY, 0, dm_.get(), pd_.get());
    Put(DDM_DEFAULTSOURCE, 3, dm_.get(), pd_.get());
    Put(DDM_QUALITY_AND_YRES, 0x00070007, dm_.get(), pd_.get()); // no option item has this value
    struct Run {
        int result;
        WORD last;
        bool traySkipped;
    } runs[] = {
        {CDM_PASS_AGAIN, 13, false},
        {CDM_PASS_AGAIN, 13, true},
        {CDM_PASS_DONE, 13, true}, // the tray only flagged; the resolution fires nothing
    };
    for (const Run& r : runs) {
        EXPECT_EQ(Pass(printer, h, skip, &last), r.result);
        EXPECT_EQ(last, r.last);
        EXPECT_EQ(cdmFindSkipDataByDdmID(skip, 13, 1), r.traySkipped ? 1 : 0);
        EXPECT_EQ(cdmFindSkipDataByDdmID(skip, DDM_QUALITY_AND_YRES, 1), 0) << "the resolution never skipped";
    }
    cdmFreeSkipArray(skip);
}

TEST_F(CdmConstPassTest, ARuleOfConditionGroupsFiresInThePass) {
    HANDLE printer = nullptr;
    CdddHandle* h = Open(MRLTEST_COLOR_MODEL, &printer);
    ASSERT_NE(h, nullptr);
    SkipArray* skip = cdmNewSkipArray();
    WORD last = 0;
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_DONE) << "the defaults break no rule";
    // Toner save is refused while colour is judged page by page.
    Put(DDM_TONER_SAVE, 1, dm_.get(), pd_.get());
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_DONE) << "neither group holds";
    Put(DDM_AUTOCOLOR_PER_PAGE, 1, dm_.get(), pd_.get());
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_AGAIN);
    EXPECT_EQ(last, DDM_TONER_SAVE);
    cdmFreeSkipArray(skip);
}

TEST_F(CdmConstPassTest, ThePassFailsCleanly) {
    HANDLE printer = nullptr;
    CdddHandle* h = OpenPrinter(ModelPrinter(u"CDMMODEL.DDD", {Fixture("CDMMODEL.DDD")}), &printer);
    ASSERT_NE(h, nullptr);
    cdm_SetDefaultDevmode(h, dm_.get(), pd_.get(), u"MRL");
    SkipArray* skip = cdmNewSkipArray();
    WORD last = 0;
    // The fixture offers a setting without a selection method.
    EXPECT_EQ(Pass(printer, h, skip, &last), CDM_PASS_FAILED);
    EXPECT_EQ(Pass(nullptr, h, skip, &last), CDM_PASS_FAILED) << "the evaluation needs the printer";
    EXPECT_EQ(cdmAllDataConstUpdate(nullptr, printer, h, dm_.get(), pd_.get(), nullptr, nullptr, skip, nullptr),
              CDM_PASS_FAILED);
    cdmFreeSkipArray(skip);
}

} // namespace
