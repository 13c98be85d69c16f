// The colour functions both driver libraries carry: the profile header rule
// and the check on a file, the byte swap, the brightness / saturation /
// contrast record and its application, and flat grey.
#include "doz_common.h"
#include "icc_maker.h"
#include "mrltest.h"

#include <cstring>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

using Pixels = std::vector<BYTE>;

class DozCommonTest : public RootTest {};

// ---------------------------------------------------------------- the header rule

TEST_F(DozCommonTest, HeaderTestsRunInOrderAndAMonitorProfileMustConnectThroughXyz) {
    struct Case {
        const char *signature, *colourSpace, *pcs, *deviceClass;
        int code;
    } cases[] = {
        {"acsp", "RGB ", "XYZ ", "mntr", DOZ_OK},
        {"acsp", "RGB ", "XYZ ", "scnr", DOZ_OK},
        {"acsp", "RGB ", "Lab ", "scnr", DOZ_OK},
        // A monitor profile is read as a matrix profile, which connects
        // through XYZ: Lab is refused here as the transform builder refuses it.
        {"acsp", "RGB ", "Lab ", "mntr", DOZ_ERR_CLASS},
        {"acsp", "RGB ", "XYZ ", "prtr", DOZ_ERR_CLASS},
        {"acsp", "RGB ", "XYZ ", "link", DOZ_ERR_CLASS},
        {"acsp", "CMYK", "XYZ ", "mntr", DOZ_ERR_CLASS},
        {"acsp", "GRAY", "Lab ", "scnr", DOZ_ERR_CLASS},
        {"acsp", "RGB ", "RGB ", "mntr", DOZ_ERR_CONNECTION},
        {"acsp", "RGB ", "xyz ", "scnr", DOZ_ERR_CONNECTION},
        // The first failing test gives the code.
        {"acsq", "CMYK", "GRAY", "prtr", DOZ_ERR_SIGNATURE},
        {"acsp", "CMYK", "GRAY", "prtr", DOZ_ERR_CLASS},
        {"acsp", "RGB ", "GRAY", "prtr", DOZ_ERR_CONNECTION},
        {"psca", "RGB ", "XYZ ", "mntr", DOZ_ERR_SIGNATURE},
    };
    for (const Case& c : cases) {
        iccm::Profile p;
        p.signature = c.signature, p.colourSpace = c.colourSpace, p.pcs = c.pcs, p.deviceClass = c.deviceClass;
        iccm::Bytes bytes = iccm::Serialize(p);
        EXPECT_EQ(doz_CheckProfileHeader(bytes.data()), c.code)
            << c.signature << " " << c.colourSpace << " " << c.pcs << " " << c.deviceClass;
    }
    EXPECT_EQ(doz_CheckProfileHeader(nullptr), DOZ_ERR_ARGUMENT);
}

TEST_F(DozCommonTest, ProfileCheckReadsTheHeaderOfAFile) {
    struct Case {
        const char* what;
        iccm::Bytes bytes;
        int code;
    };
    iccm::Profile scanner;
    scanner.deviceClass = "scnr";
    scanner.pcs = "Lab ";
    iccm::Bytes header = iccm::Serialize(scanner); // 132 bytes: no tags
    iccm::Bytes cut(header.begin(), header.end() - 1);
    iccm::Profile lab;
    lab.pcs = "Lab ";
    std::vector<Case> cases = {
        {"header and tag count only", header, DOZ_OK},
        {"one byte short of the tag count", cut, DOZ_ERR_READ},
        {"empty", {}, DOZ_ERR_READ},
        {"monitor in Lab", iccm::Serialize(lab), DOZ_ERR_CLASS},
    };
    for (const Case& c : cases) {
        WriteWinFile(u"C:\\profiles\\p.icc", std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(doz_Check_ICC_Prof("C:\\profiles\\p.icc"), c.code) << c.what;
    }
    EXPECT_EQ(doz_Check_ICC_Prof("C:\\profiles\\none.icc"), DOZ_ERR_OPEN);
    EXPECT_EQ(doz_Check_ICC_Prof(nullptr), DOZ_ERR_ARGUMENT);
    // The file was closed each time: it can be deleted.
    EXPECT_TRUE(DeleteFileW(u"C:\\profiles\\p.icc"));
}

TEST_F(DozCommonTest, ReverseEndian32) {
    EXPECT_EQ(ReverseEndian32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ReverseEndian32(0x000000FFu), 0xFF000000u);
    EXPECT_EQ(ReverseEndian32(ReverseEndian32(0xDEADBEEFu)), 0xDEADBEEFu);
}

// ---------------------------------------------------------------- brightness, saturation, contrast

TEST_F(DozCommonTest, AdjustmentRecordAndItsApplication) {
    struct Case {
        SHORT brightness, saturation, contrast;
        Pixels in, out; // B, G, R
    } cases[] = {
        // Nothing to do: every pixel passes unchanged.
        {0, 0, 0, {0, 0, 0, 255, 255, 255, 10, 20, 30, 128, 128, 128}, {0, 0, 0, 255, 255, 255, 10, 20, 30, 128, 128, 128}},
        // Contrast 100: factor 1.3, offsets 255 x -0.3 = -76.5.
        {0, 0, 100, {128, 128, 128, 0, 0, 0, 255, 255, 255}, {90, 90, 90, 0, 0, 0, 255, 255, 255}},
        // Saturation -100: half of each channel towards the luma.
        {0, -100, 0, {0, 0, 255, 100, 100, 100}, {38, 38, 166, 100, 100, 100}},
        // Brightness adds half its value, clamped to 0..255.
        {100, 0, 0, {100, 100, 100, 250, 250, 250}, {150, 150, 150, 255, 255, 255}},
        {-100, 0, 0, {30, 30, 30}, {0, 0, 0}},
        // Inputs beyond -100..100 are limited.
        {500, 0, 0, {100, 100, 100}, {150, 150, 150}},
        {0, 0, -32768, {0, 0, 0}, {76, 76, 76}},
    };
    for (const Case& c : cases) {
        LCC lcc;
        std::memset(&lcc, 0x5A, sizeof lcc);
        ASSERT_EQ(doz_Create_LCC_Param_sBGR(&lcc, c.brightness, c.saturation, c.contrast), 0);
        Pixels out(c.in.size(), 0xA5);
        doz_LCC_Conv_sBGR(&lcc, c.in.data(), out.data(), (DWORD)(c.in.size() / 3));
        EXPECT_EQ(out, c.out) << "brightness " << c.brightness << " saturation " << c.saturation << " contrast "
                              << c.contrast;
    }

    LCC lcc;
    ASSERT_EQ(doz_Create_LCC_Param_sBGR(&lcc, 0, 0, 100), 0);
    for (LONG o : lcc.offset) EXPECT_EQ(o, -5013504);
    EXPECT_EQ(lcc.m[0], 71434); // 0.3 x 1.3 + 0.7
    EXPECT_EQ(lcc.m[1], 11599); // 0.59 x 0.3
    // Saturation 100: factor 2, off-diagonal coefficients negative and
    // truncated toward zero.
    ASSERT_EQ(doz_Create_LCC_Param_sBGR(&lcc, 0, 100, 0), 0);
    EXPECT_EQ(lcc.m[1], -38666); // 0.59 x (1 - 2) x 65536 = -38666.24
    EXPECT_EQ(lcc.m[4], (LONG)((0.59 + 0.41 * 2) * 65536));
    for (LONG o : lcc.offset) EXPECT_EQ(o, 0);

    EXPECT_EQ(doz_Create_LCC_Param_sBGR(nullptr, 0, 0, 0), -1);
}

TEST_F(DozCommonTest, AdjustmentWithoutARecordCopiesAndInPlaceWorks) {
    Pixels in = {1, 2, 3, 4, 5, 6};
    Pixels out(6, 0);
    doz_LCC_Conv_sBGR(nullptr, in.data(), out.data(), 2);
    EXPECT_EQ(out, in);
    doz_LCC_Conv_sBGR(nullptr, nullptr, out.data(), 2); // nothing happens
    doz_LCC_Conv_sBGR(nullptr, in.data(), nullptr, 2);
    EXPECT_EQ(out, in);
    LCC lcc;
    ASSERT_EQ(doz_Create_LCC_Param_sBGR(&lcc, 0, 0, 100), 0);
    Pixels grey = {128, 128, 128};
    doz_LCC_Conv_sBGR(&lcc, grey.data(), grey.data(), 1);
    EXPECT_EQ(grey, (Pixels{90, 90, 90}));
}

// ---------------------------------------------------------------- flat grey

TEST_F(DozCommonTest, FlatGrey) {
    Pixels in = {10, 10, 10, 0, 0, 255, 255, 0, 0, 0, 255, 0, 1, 2, 3, 255, 255, 255};
    Pixels out(6, 0xA5);
    doz_ColorToFlatGray(in.data(), out.data(), 3, 2);
    // Equal bytes stay; pure red and blue (R + B) x 85 >> 8 = 84, green
    // 255 x 86 >> 8 = 85; (B 1, G 2, R 3): (4 x 85 + 2 x 86) >> 8 = 2.
    EXPECT_EQ(out, (Pixels{10, 84, 84, 85, 2, 255}));
    doz_ColorToFlatGray(in.data(), in.data(), 6, 1); // in place
    EXPECT_EQ(Pixels(in.begin(), in.begin() + 6), out);
}

} // namespace
