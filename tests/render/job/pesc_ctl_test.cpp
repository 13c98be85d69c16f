// Layout values an application forced for the next job: written into the job
// DEVMODE when its settings are read at the first page, put back at its end.
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pdev_util.h"
#include "pesc_ctl.h"
#include "render_fixture.h"

namespace {

class PescCtlTest : public rendertest::PdevTest {};

TEST_F(PescCtlTest, ForcedValuesGoIntoTheJobAndComeBackAtItsEnd) {
    PDEV* pdev = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->privateEscape.forcedNup, -1) << "nothing forced at enable";
    EXPECT_EQ(pdev->privateEscape.pageColorMode, -1);
    EXPECT_EQ(pdev->privateEscape.colourAllowed, 1u) << "a colour model";
    SetItem(pdev, DDM_PAGES_PER_SHEET, 1);
    SetItem(pdev, DDM_DUPLEX, 1);
    SetItem(pdev, DDM_COLORMODE, 2);

    // Nothing forced: the DEVMODE stays as it is and nothing is put back.
    TRVDEVMODE before = pdev->jobDevmode;
    EXPECT_EQ(pesc_ctl_forceDevMode(&pdev->jobDevmode, &pdev->privateEscape), 0);
    EXPECT_EQ(memcmp(&before, &pdev->jobDevmode, sizeof before), 0);
    EXPECT_EQ(pdev->privateEscape.valuesForced, 0u);
    SetItem(pdev, DDM_DUPLEX, 3); // changed later, kept
    EXPECT_EQ(pesc_ctl_restoreDevMode(&pdev->jobDevmode, &pdev->privateEscape), 0);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_DUPLEX), 3);

    // 4-up, long-edge duplex and the application's own colour per page.
    pdev->privateEscape.forcedNup = 4;
    pdev->privateEscape.forcedDuplex = 2;
    pdev->privateEscape.explicitColorMode = 1;
    EXPECT_EQ(pesc_ctl_forceDevMode(&pdev->jobDevmode, &pdev->privateEscape), 0);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_PAGES_PER_SHEET), 4);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_DUPLEX), 2);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_COLORMODE), 0) << "the pages choose";
    EXPECT_EQ(pdev->privateEscape.valuesForced, 1u);
    EXPECT_EQ(pesc_ctl_restoreDevMode(&pdev->jobDevmode, &pdev->privateEscape), 0);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_PAGES_PER_SHEET), 1);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_DUPLEX), 3);
    EXPECT_EQ(DDMS_GetShort(pdev, DDM_COLORMODE), 2);
    EXPECT_EQ(pdev->privateEscape.valuesForced, 0u);
}

} // namespace
