// The PDEV fixture itself: the job DEVMODE and printer data of a sample
// model read back through the PDEV's setting reads.
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pdev_util.h"
#include "render_fixture.h"

namespace {

class PdevFixtureTest : public rendertest::PdevTest {};

TEST_F(PdevFixtureTest, SettingsReadThroughThePdev) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(bValidatePDEV(pdev));
    EXPECT_GT(DDMS_GetShort(pdev, 20), 0) << "the model's resolution";
    SetItem(pdev, 12, 3);
    EXPECT_EQ(DDMS_GetShort(pdev, 12), 3);
    pdev->signatureEnd = 0;
    EXPECT_FALSE(bValidatePDEV(pdev)) << "both signatures are checked";
    pdev->signatureEnd = PDEV_SIGNATURE;
}

} // namespace
