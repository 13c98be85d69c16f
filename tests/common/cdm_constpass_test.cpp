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

} // namespace
