// The favourites comparison through the real mrlsetdb: one difference at a
// time between two otherwise equal DEVMODEs, compared or left out; stamp
// settings only with a stamp name; font angles whose escapement and
// orientation differ; unterminated texts compared within their field.
#include "ddm_favorite.h"
#include "ddm_ids.h"
#include "ddm_testbed.h"

#include <cstring>
#include <functional>

using namespace mrltest;
using namespace ddmtest;

namespace {

class DdmFavoriteTest : public DdmTest {
protected:
    TRVDEVMODE* A() { return dm_.get(); }
    TRVDEVMODE* B() { return other_.get(); }
    int Compare() { return ddm_CompFavoriteDevmode(A(), B(), pd_.get()); }
};

TEST_F(DdmFavoriteTest, StampItems) {
    struct Case {
        WORD id;
        int stamp;
    } cases[] = {{296, 0},  {297, 1},  {311, 1},  {320, 1},  {321, 0},  {1285, 0},
                 {1286, 1}, {1288, 1}, {1289, 0}, {1855, 0}, {1856, 1}, {1857, 1}, {1858, 0}};
    for (const Case& c : cases) EXPECT_EQ(ddm_IsStampDdmId(c.id), c.stamp) << c.id;
}

TEST_F(DdmFavoriteTest, OneDifferenceAtATime) {
    BindBuildSetdb();
    struct Case {
        const char* what;
        std::function<void()> change; // made to B
        int expected;
    } cases[] = {
        {"nothing", [] {}, 1},
        {"dmCopies", [this] { Put(DDM_COPIES, 5, B()); }, 1},
        {"device name", [this] { Text(DDM_DEVICENAME, u"Other", B()); }, 1},
        {"a fax item left out", [this] { Put(DDM_FAX_TX_REPORT, 2, B()); }, 1},
        {"the header font's width", [this] { Put(DDM_HF_FONT_WIDTH, 9, B()); }, 1},
        {"stamp font size without a stamp", [this] { Put(DDM_STAMP_FONT_HEIGHT, 40, B()); },
         1},
        {"picture stamp without a stamp", [this] { Put(DDM_PICTURE_STAMP_SCALE, 500, B()); },
         1},
        {"dmOrientation", [this] { Put(DDM_ORIENTATION, 2, B()); }, 0},
        {"a bit item", [this] { Put(DDM_REVERSE_ORDER, 1, B()); }, 0},
        {"the last public item", [this] { Put(DDM_ICMINTENT, 2, B()); }, 0},
        {"a non-device text", [this] { Text(DDM_SECURE_DOCNAME, u"doc", B()); }, 0},
        {"a text at an odd offset", [this] { Text(DDM_JOB_IDENTIFIER, u"J1", B()); }, 0},
        {"the header font's face name", [this] { Text(DDM_HF_FONT_FACENAME, u"F", B()); }, 0},
        {"the header font's escapement",
         [this] { Put(DDM_HF_FONT_ESCAPEMENT, 900, B()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memset(A(), 0, sizeof(TRVDEVMODE));
        memset(B(), 0, sizeof(TRVDEVMODE));
        c.change();
        EXPECT_EQ(Compare(), c.expected);
        EXPECT_EQ(ddm_CompFavoriteDevmode(B(), A(), pd_.get()), c.expected) << "the other way round";
    }
}

TEST_F(DdmFavoriteTest, StampSettingsCountOnlyWithAStampName) {
    BindBuildSetdb();
    Put(DDM_STAMP_FONT_HEIGHT, 40, B());
    EXPECT_EQ(Compare(), 1) << "no stamp in either";
    Text(DDM_STAMP_NAME, u"Draft", A());
    EXPECT_EQ(Compare(), 0) << "one names a stamp: the names differ";
    Text(DDM_STAMP_NAME, u"Draft", B());
    EXPECT_EQ(Compare(), 0) << "the same stamp, another font size";
    Put(DDM_STAMP_FONT_HEIGHT, 40, A());
    EXPECT_EQ(Compare(), 1);
    Put(DDM_STAMP_FIRSTPAGE, 1, A());
    EXPECT_EQ(Compare(), 0);
}

TEST_F(DdmFavoriteTest, FontAnglesWithDifferentEscapementAndOrientation) {
    BindBuildSetdb();
    // Escapement 900 and orientation 0 in both fonts of both records: the
    // stamp font's combined angle cannot be read, yet a DEVMODE equals its
    // copy; the orientations of both fonts still count.
    Text(DDM_STAMP_NAME, u"Draft", A());
    for (WORD escapement : {DDM_STAMP_FONT_ESCAPEMENT, DDM_HF_FONT_ESCAPEMENT}) Put(escapement, 900, A());
    WORD type;
    DWORD size;
    DWORD_PTR value;
    ASSERT_EQ(ddm_GetValue(DDM_STAMP_FONT_ANGLE, A(), pd_.get(), &type, &size, &value), DMA_ERR_FAIL);
    memcpy(B(), A(), sizeof(TRVDEVMODE));
    EXPECT_EQ(Compare(), 1);
    Put(DDM_STAMP_FONT_ORIENTATION, 900, B());
    EXPECT_EQ(Compare(), 0) << "the orientations differ";
    Put(DDM_STAMP_FONT_ORIENTATION, 900, A());
    EXPECT_EQ(Compare(), 1);
    Put(DDM_HF_FONT_ORIENTATION, 450, A());
    EXPECT_EQ(Compare(), 0);
}

TEST_F(DdmFavoriteTest, UnterminatedTextsAreComparedWithinTheirField) {
    BindBuildSetdb();
    // 1858 is 58 bytes at the end of the compared non-device items; the two
    // items after it are left out and differ.
    for (TRVDEVMODE* dm : {A(), B()}) {
        BYTE* field = At(DDM_NONDEV_PASSWORD, dm, nullptr);
        for (int i = 0; i < 29; ++i) rec_SetWord(field + 2 * i, u'A');
    }
    Put(DDM_FAX_TX_HEADER, 1, A());
    EXPECT_EQ(Compare(), 1);
    rec_SetWord(At(DDM_NONDEV_PASSWORD, B(), nullptr) + 56, u'B');
    EXPECT_EQ(Compare(), 0) << "the last unit of the field differs";
}

TEST_F(DdmFavoriteTest, ReadsThatFailGiveUnequal) {
    EXPECT_EQ(Compare(), 0) << "no settings library";
    BindBuildSetdb();
    EXPECT_EQ(Compare(), 1);
    EXPECT_EQ(ddm_CompFavoriteDevmode(nullptr, B(), pd_.get()), 0);
    EXPECT_EQ(ddm_CompFavoriteDevmode(A(), nullptr, pd_.get()), 0);
    EXPECT_EQ(ddm_CompFavoriteDevmode(A(), B(), nullptr), 1) << "the printer data is not compared";
}

} // namespace
