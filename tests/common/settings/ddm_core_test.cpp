// Effective values through the real mrlsetdb: items switched off by the
// colour mode, the colour matching and item 271 read as their neutral value
// and as stored otherwise; the two substituted items; the failures (an id in
// no range, a master item that cannot be read, no library).
#include "ddm_core.h"
#include "ddm_ids.h"
#include "ddm_testbed.h"

using namespace mrltest;
using namespace ddmtest;

namespace {

// Stores items and the master items they depend on in dm_ and pd_, then reads them back through
// the CoreDDM calls to check the effective value against the stored one. A settings library has to
// be bound first, by BindBuildSetdb or by StartDriver and Init with a fixture library. An item
// that is switched off reads as 0, while a read that fails answers CORE_DDM_NO_VALUE, and the
// tests keep these two answers apart.
class DdmCoreTest : public DdmTest {};

TEST_F(DdmCoreTest, DependentItemsReadNeutralWhenTheirMasterSwitchesThemOff) {
    BindBuildSetdb();
    // Masters as they are set for each case: colour mode (1 grey), colour
    // matching, item 271.
    struct Masters {
        // The cases share one record, so each names the three masters in full; otherwise a value
        // left by the case before could decide the result.
        DWORD colorMode, matching, mode271;
    };
    const Masters grey = {1, 2, 0}, colour = {2, 2, 0}, greyNoMatching = {1, 1, 0}, colourMatching4 = {2, 4, 0},
                  colourNoMatching = {2, 1, 0}, mode8 = {0, 0, 8}, mode7 = {0, 0, 7};
    // The stored value is nonzero in each case, so a neutral 0 cannot be mistaken for the stored
    // value.
    struct Case {
        WORD id;
        DWORD stored;
        Masters masters;
        bool available;
    } cases[] = {
        {392, 0x12, grey, false},  {392, 0x12, colour, true},   // a colour scale lane
        {400, 0x12, grey, false},                                 // the last lane that depends
        {454, 1, grey, true},      {454, 1, colour, false},     // black-and-white only
        {273, 7, colour, true},    {273, 7, colourNoMatching, false},
        {274, 50, colourMatching4, true}, {288, 3, greyNoMatching, false},
        {278, 50, colourMatching4, true}, {278, 50, grey, false}, {291, 1, colourNoMatching, false},
        {1303, 1, colour, true},   {1304, 1, colourNoMatching, false},
        {1307, 1, mode8, true},    {1307, 1, mode7, false},
        {1308, 1, grey, true},     {1311, 1, colour, false},    {1318, 1, grey, true},
        {1317, 1, colour, true},   {1317, 1, grey, false},
        {DDM_COPIES, 5, greyNoMatching, true}, // no master
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DDM " + std::to_string(c.id) + " with colour mode " + std::to_string(c.masters.colorMode) +
                     ", matching " + std::to_string(c.masters.matching) + ", 271 = " +
                     std::to_string(c.masters.mode271));
        Put(DDM_COLORMODE, c.masters.colorMode);
        Put(DDM_COLORMATCHING, c.masters.matching);
        Put(DDM_MODE_271, c.masters.mode271);
        Put(c.id, c.stored);
        // For example, 392 stored as 0x12 reads 0 under grey (colour mode 1) and 0x12 under colour
        // (mode 2), while 454 does the reverse.
        EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), c.id, 0), c.available ? c.stored : 0u);
    }

    // The strings 1832 and 1833 read as a NULL pointer; their size stays as read.
    Text(1832, u"path");
    Put(DDM_COLORMATCHING, 4);
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), 1832, 0), (DWORD_PTR)(dm_->nonDevData + 2636));
    Put(DDM_COLORMATCHING, 3);
    WORD type = (WORD)kPoison;
    DWORD size = kPoison;
    // Starts nonzero so that the NULL found afterwards must have been written by the call.
    DWORD_PTR value = 1;
    ASSERT_EQ(CoreDDM_GetValue(1832, dm_.get(), pd_.get(), &type, &size, &value), CORE_DDM_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(type, DDMTYPE_STRING);
    // "path" and its terminator are 5 characters of 2 bytes, so 10, although the pointer is NULL:
    // the size alone does not tell that there is text.
    EXPECT_EQ(size, 10u);
}

TEST_F(DdmCoreTest, SubstitutedItems) {
    BindBuildSetdb();
    Put(DDM_RESOLUTION_SETTING, 2);
    // The stored setting of 2 counts at 600 dpi only; the other qualities, 0 included, read as 0.
    for (DWORD quality : {300u, 1200u, 0u}) {
        Put(DDM_PRINTQUALITY, quality);
        EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), DDM_RESOLUTION_SETTING, 0), 0u) << quality << " dpi";
    }
    Put(DDM_PRINTQUALITY, 600);
    // The 2 is still there after the reads that gave 0: the substitution changes the answer and
    // not the record.
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), DDM_RESOLUTION_SETTING, 0), 2u);

    Put(DDM_PDL_VERSION, 0x01000000);
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), DDM_PDL_VERSION, 0), 0x01000000u);
    // The stored version stays 0x01000000; the job flag alone makes the read answer 0x01010802.
    Put(DDM_FORMREG_JOB, 1);
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), DDM_PDL_VERSION, 0), 0x01010802u)
        << "a form-registration job";
    EXPECT_EQ(CoreDDM_GetValueEx(nullptr, pd_.get(), DDM_PDL_VERSION, 0), 0x01000000u)
        << "without a DEVMODE the job kind cannot be read: the value stands";
}

TEST_F(DdmCoreTest, FailuresAnswerNoValue) {
    BindBuildSetdb();
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), 26, 0), CORE_DDM_NO_VALUE) << "an id in no range";
    // A caller that keeps only 32 bits of the answer sees 0xFFFFFFFF, so it has to compare with
    // the truncated constant.
    EXPECT_EQ((DWORD)CoreDDM_GetValueEx(dm_.get(), pd_.get(), 26, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CoreDDM_GetValueEx(nullptr, pd_.get(), 392, 0), CORE_DDM_NO_VALUE) << "no DEVMODE for a DEVMODE item";
    WORD type;
    DWORD size;
    DWORD_PTR value;
    // Each output pointer is required, so each is left out once while the other two are valid.
    EXPECT_EQ(CoreDDM_GetValue(DDM_COPIES, dm_.get(), pd_.get(), nullptr, &size, &value), CORE_DDM_FAILED);
    EXPECT_EQ(CoreDDM_GetValue(DDM_COPIES, dm_.get(), pd_.get(), &type, nullptr, &value), CORE_DDM_FAILED);
    EXPECT_EQ(CoreDDM_GetValue(DDM_COPIES, dm_.get(), pd_.get(), &type, &size, nullptr), CORE_DDM_FAILED);

    // Writes report the settings library's result.
    EXPECT_EQ(CoreDDM_SetValue(dm_.get(), pd_.get(), DDM_ORIENTATION, DDMTYPE_SHORT, 2), DMA_OK);
    EXPECT_EQ(dm_->dmPublic.dmOrientation, 2);
    // The item is a short, so another type is refused rather than converted, and the orientation
    // of 2 written before has to survive both refusals.
    EXPECT_EQ(CoreDDM_SetValue(dm_.get(), pd_.get(), DDM_ORIENTATION, DDMTYPE_DWORD, 1), DMA_ERR_TYPE);
    EXPECT_EQ(CoreDDM_SetValue(dm_.get(), pd_.get(), DDM_ORIENTATION, DDMTYPE_INVALID, 1), DMA_ERR_TYPE);
    EXPECT_EQ(CoreDDM_SetValue(dm_.get(), pd_.get(), DDM_MODELNAME, DDMTYPE_STRING, (DWORD_PTR)u"M"), DMA_OK);
    EXPECT_EQ(dm_->dmPublic.dmOrientation, 2);
    // Gives up the binding made at the start of the test, so the calls after it run with no
    // library behind them.
    End();
    EXPECT_EQ(CoreDDM_SetValue(dm_.get(), pd_.get(), DDM_ORIENTATION, DDMTYPE_SHORT, 1), DMA_ERR_FAIL);
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), DDM_COPIES, 0), CORE_DDM_NO_VALUE) << "no library";
}

TEST_F(DdmCoreTest, AMasterThatCannotBeReadFailsTheRead) {
    // The fixture library answers 1307 but fails its master, 271.
    HMODULE drv = StartDriver(u"halfdrv.dll", DDMTEST_FIXTURE_DIR);
    ASSERT_EQ(Init(drv), 1);
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    // The failure must come through as a failure: treating an unreadable master as switched off
    // would give 0, which looks like a valid neutral value.
    EXPECT_EQ(CoreDDM_GetValue(1307, dm_.get(), pd_.get(), &type, &size, &value), CORE_DDM_FAILED);
    EXPECT_EQ(CoreDDM_GetValueEx(dm_.get(), pd_.get(), 1307, 0), CORE_DDM_NO_VALUE);
}

} // namespace
