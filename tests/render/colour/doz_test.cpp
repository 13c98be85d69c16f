// The colour library: preset transforms, the profile reader on the profile
// maker's usable and damaged profiles, the conversion against LittleCMS
// (where the build found it), the lookup table's interpolation, tone
// curves, grey adjustment and black treatment.
#include "doz.h"
#include "icc_maker.h"
#include "mrltest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#if MRL_TEST_HAVE_LCMS2
#include <lcms2.h>
#endif

using namespace mrltest;

namespace {

using Pixels = std::vector<BYTE>;

// B, G, R of every combination of these levels, 0 and 255 among them.
Pixels LevelGrid() {
    static const BYTE kLevels[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
    Pixels p;
    for (BYTE r : kLevels)
        for (BYTE g : kLevels)
            for (BYTE b : kLevels) p.insert(p.end(), {b, g, r});
    return p;
}

Pixels Convert(const CST* cst, const Pixels& in) {
    Pixels out(in.size(), 0xA5);
    doz_CST_Conv_sBGR(cst, in.data(), out.data(), (DWORD)(in.size() / 3));
    return out;
}

// 255 x the sRGB transfer function of a linear value.
double SrgbByte(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    double f = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return 255 * f;
}

// A CST poisoned with values a builder must overwrite.
CST Poisoned() {
    CST cst;
    std::memset(&cst, 0x5A, sizeof cst);
    return cst;
}

class DozTest : public RootTest {
public:
    // Writes a profile into the root; its ANSI path.
    std::string Put(const iccm::Bytes& bytes, const std::string& name = "profile.icc") {
        std::u16string win = u"C:\\icc\\" + U16(name);
        WriteWinFile(win.c_str(), std::string(bytes.begin(), bytes.end()));
        return "C:\\icc\\" + name;
    }
    // Builds a transform from a profile, asserting it is accepted.
    void BuildFrom(const iccm::Bytes& bytes, CST* cst) {
        ASSERT_EQ(doz_Create_CST_Param_Prof(cst, Put(bytes).c_str()), DOZ_OK);
    }
};

const iccm::NamedProfile& Good(const std::string& name) {
    static const std::vector<iccm::NamedProfile> set = iccm::GoodProfiles();
    for (const iccm::NamedProfile& p : set)
        if (p.name == name) return p;
    ADD_FAILURE() << "no profile " << name;
    std::abort();
}

// ---------------------------------------------------------------- presets

TEST_F(DozTest, Preset6500Gamma10IsAboutIdentityThroughTheSrgbEncoding) {
    CST cst = Poisoned();
    ASSERT_EQ(doz_Create_CST_Param_WpGm(&cst, 6500, 10), 0);
    EXPECT_EQ(cst.mode, CST_MODE_MATRIX);
    EXPECT_EQ(cst.whiteCorrection, 0);
    EXPECT_EQ(cst.lut, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(cst.matrix[i][j], i == j ? 65536 : 0, 700) << "row " << i << " column " << j;
    Pixels in;
    for (int v = 0; v < 256; ++v) in.insert(in.end(), {(BYTE)v, (BYTE)v, (BYTE)v});
    in.insert(in.end(), {0, 0, 255, 0, 255, 0, 255, 0, 0});
    Pixels out = Convert(&cst, in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], SrgbByte(in[i] / 255.0), 1.01) << "byte " << i;
    EXPECT_EQ(doz_Dispose_CST_Param(&cst), 0);
    EXPECT_EQ(cst.mode, CST_MODE_INVALID);
}

TEST_F(DozTest, PresetWhitePaperStaysExactlyWhiteWhileNearWhiteGoesThroughTheMatrix) {
    for (WORD white : {5000, 9300})
        for (WORD gamma : {10, 14, 18, 22, 26}) {
            SCOPED_TRACE(testing::Message() << "white " << white << " gamma " << gamma);
            CST cst = Poisoned();
            ASSERT_EQ(doz_Create_CST_Param_WpGm(&cst, white, gamma), 0);
            EXPECT_EQ(cst.whiteCorrection, 1);
            Pixels out = Convert(&cst, {255, 255, 255});
            EXPECT_EQ(out, (Pixels{255, 255, 255}));
        }
    // (240, 240, 240) lies below the white cube at gamma 2.2: the matrix alone
    // converts it, and a 5000 K white is warm (red above blue).
    static constexpr double kPrimaries5000[9] = {0.4333, 0.3961, 0.1349, 0.2178, 0.7125,
                                                 0.0697, 0.0147, 0.0911, 0.7236};
    static constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
    CST cst = Poisoned();
    ASSERT_EQ(doz_Create_CST_Param_WpGm(&cst, 5000, 22), 0);
    Pixels out = Convert(&cst, {240, 240, 240});
    double linear = std::pow(240 / 255.0, 2.2);
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) sum += kXyzToSrgb[c * 3 + k] * kPrimaries5000[k * 3 + j];
        EXPECT_NEAR(out[2 - c], SrgbByte(sum * linear), 1.01) << "channel " << c;
    }
    EXPECT_GT(out[2], out[0]);
}

TEST_F(DozTest, PresetWithAnInvalidWhiteOrGammaCopies) {
    struct Case {
        WORD white, gamma;
    };
    for (Case c : {Case{5500, 22}, Case{0, 22}, Case{6500, 12}, Case{6500, 0}, Case{9300, 27}}) {
        SCOPED_TRACE(testing::Message() << "white " << c.white << " gamma " << c.gamma);
        CST cst = Poisoned();
        EXPECT_EQ(doz_Create_CST_Param_WpGm(&cst, c.white, c.gamma), -1);
        EXPECT_EQ(cst.mode, CST_MODE_INVALID);
        EXPECT_EQ(cst.whiteCorrection, 0);
        Pixels in = {1, 2, 3, 200, 100, 50};
        EXPECT_EQ(Convert(&cst, in), in);
        EXPECT_EQ(doz_Dispose_CST_Param(&cst), 0);
    }
    EXPECT_EQ(doz_Create_CST_Param_WpGm(nullptr, 6500, 22), -1);
    EXPECT_EQ(doz_Dispose_CST_Param(nullptr), -1);
    Pixels in = {9, 8, 7};
    EXPECT_EQ(Convert(nullptr, in), in);
}

// ---------------------------------------------------------------- the lookup table

// A lookup-mode CST over a table the test fills: curves give grid
// coordinates directly.
struct LutCst {
    CST cst{};
    LutCst() {
        cst.lut = static_cast<WORD*>(doz_MAlloc(DOZ_LUT_BYTES));
        cst.mode = CST_MODE_LUT;
    }
    ~LutCst() { doz_Dispose_CST_Param(&cst); }
    WORD& At(DWORD r, DWORD g, DWORD b, int c) { return cst.lut[((r * 17 + g) * 17 + b) * 3 + c]; }
};

TEST_F(DozTest, LutInterpolationIsExactForALinearTableInEveryTetrahedron) {
    LutCst t;
    ASSERT_NE(t.cst.lut, nullptr);
    // Output c = a linear function of the node coordinates, within 0..65535.
    static constexpr double kWeights[3][3] = {{1500, 1000, 500}, {200, 2500, 1000}, {900, 100, 2800}};
    for (DWORD r = 0; r < 17; ++r)
        for (DWORD g = 0; g < 17; ++g)
            for (DWORD b = 0; b < 17; ++b)
                for (int c = 0; c < 3; ++c)
                    t.At(r, g, b, c) = (WORD)(kWeights[c][0] * r + kWeights[c][1] * g + kWeights[c][2] * b);
    // Pixel value v means grid coordinate curve[v]; fractions in every order.
    struct Point {
        WORD r, g, b;
    } points[] = {{0x3100, 0x3200, 0x3300}, {0x3300, 0x3200, 0x3100}, {0x3200, 0x3100, 0x3300},
                  {0x3300, 0x3100, 0x3200}, {0x3100, 0x3300, 0x3200}, {0x3200, 0x3300, 0x3100},
                  {0x0000, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0xFFFF}, {0x5FFF, 0x5000, 0x5800},
                  {0x0800, 0xF000, 0x0000}};
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << std::hex << p.r << " " << p.g << " " << p.b);
        for (int c = 0; c < 3; ++c) std::fill(std::begin(t.cst.curve[c]), std::end(t.cst.curve[c]), 0);
        t.cst.curve[0][7] = p.r;
        t.cst.curve[1][7] = p.g;
        t.cst.curve[2][7] = p.b;
        Pixels out = Convert(&t.cst, {7, 7, 7});
        for (int c = 0; c < 3; ++c) {
            double v = (kWeights[c][0] * p.r + kWeights[c][1] * p.g + kWeights[c][2] * p.b) / 4096.0;
            double linear = std::min(v / 65536.0 * 4096.0, 4095.0) / 4095.0;
            EXPECT_NEAR(out[2 - c], SrgbByte(linear), 1.01) << "channel " << c;
        }
    }
}

TEST_F(DozTest, LutFractionOf4095StaysInsideItsCellAndTheTopIsClamped) {
    LutCst t;
    ASSERT_NE(t.cst.lut, nullptr);
    // Nodes up to 4 on every axis are dark, beyond them light: a point of
    // cell 3 with fraction 4095 must not reach node 5.
    for (DWORD r = 0; r < 17; ++r)
        for (DWORD g = 0; g < 17; ++g)
            for (DWORD b = 0; b < 17; ++b)
                for (int c = 0; c < 3; ++c) t.At(r, g, b, c) = (r <= 4 && g <= 4 && b <= 4) ? 0 : 65535;
    for (int c = 0; c < 3; ++c) {
        t.cst.curve[c][1] = 3 * 4096 + 4095; // cell 3, fraction 4095
        t.cst.curve[c][2] = 0xFFFF;          // cell 15, fraction 4095: the last node is 16
        t.cst.curve[c][3] = 4 * 4096;        // node 4 exactly
    }
    EXPECT_EQ(Convert(&t.cst, {1, 1, 1}), (Pixels{0, 0, 0}));
    EXPECT_EQ(Convert(&t.cst, {3, 3, 3}), (Pixels{0, 0, 0}));
    // The whole table at its maximum: sums of 4095 and more give 255.
    for (DWORD i = 0; i < 17 * 17 * 17 * 3; ++i) t.cst.lut[i] = 65535;
    EXPECT_EQ(Convert(&t.cst, {2, 2, 2}), (Pixels{255, 255, 255}));
    EXPECT_EQ(Convert(&t.cst, {1, 2, 3}), (Pixels{255, 255, 255}));
}

TEST_F(DozTest, TetrahedralGridInterpolationAtCornersAndEdges) {
    // A 2-point grid of 16-bit values: corner (r, g, b) holds r, g, b x 60000
    // plus 1000.
    std::vector<BYTE> grid;
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                for (int v : {r, g, b}) {
                    int value = v * 60000 + 1000;
                    grid.push_back((BYTE)(value >> 8));
                    grid.push_back((BYTE)value);
                }
    struct Case {
        double x, y, z;
        DWORD out[3];
    } cases[] = {
        {0, 0, 0, {1000, 1000, 1000}},      {1, 1, 1, {61000, 61000, 61000}},
        {1, 0, 0, {61000, 1000, 1000}},     {0, 1, 1, {1000, 61000, 61000}},
        {0.5, 0, 1, {31000, 1000, 61000}},  {0.25, 0.75, 0.5, {16000, 46000, 31000}},
        {1, 0.5, 0, {61000, 31000, 1000}},
    };
    for (const Case& c : cases) {
        DWORD out[3] = {kPoison, kPoison, kPoison};
        TetraHydraHokanMft16(grid.data(), 2, c.x, c.y, c.z, out);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.out[k]) << c.x << " " << c.y << " " << c.z << " output " << k;
    }
}

// ---------------------------------------------------------------- tone curves

TEST_F(DozTest, ToneCurvesOfZeroOneTwoHundredFiftySixAndOtherCounts) {
    auto curveOf = [](const std::vector<uint16_t>& entries, WORD out[256]) {
        iccm::Bytes tag = iccm::CurveTag(entries);
        return TrcTag2Trc(tag.data(), (DWORD)tag.size(), out);
    };
    WORD curve[256];
    ASSERT_EQ(curveOf({}, curve), DOZ_OK);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(curve[i], i * 257) << i;

    // One entry of 0x01CD: gamma 461 / 256 = 1.80078125.
    ASSERT_EQ(curveOf({0x01CD}, curve), DOZ_OK);
    WORD gamma[256];
    Gamma2Lut(1.80078125, gamma);
    EXPECT_EQ(std::vector<WORD>(curve, curve + 256), std::vector<WORD>(gamma, gamma + 256));
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[255], 65535);
    EXPECT_EQ(curve[128], (WORD)(std::pow(128 / 255.0, 1.80078125) * 65535));

    // 256 entries are taken as they are.
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i) table[i] = (uint16_t)((i * 7919) & 0xFFFF);
    ASSERT_EQ(curveOf(table, curve), DOZ_OK);
    EXPECT_EQ(std::vector<WORD>(curve, curve + 256), std::vector<WORD>(table.begin(), table.end()));

    // Other counts are resampled; a straight table resamples to a straight
    // curve, a falling one falls, and the ends are the table's ends.
    for (unsigned n : {2u, 52u, 86u, 1021u}) {
        std::vector<uint16_t> straight(n), falling(n);
        for (unsigned k = 0; k < n; ++k) {
            straight[k] = (uint16_t)(k * 65535ULL / (n - 1));
            falling[k] = (uint16_t)(65535 - straight[k]);
        }
        ASSERT_EQ(curveOf(straight, curve), DOZ_OK) << n;
        for (int i = 0; i < 256; ++i) EXPECT_NEAR(curve[i], i * 257, 1) << n << " entries, " << i;
        ASSERT_EQ(curveOf(falling, curve), DOZ_OK) << n;
        EXPECT_EQ(curve[0], 65535) << n;
        EXPECT_EQ(curve[255], 0) << n;
        for (int i = 0; i < 256; ++i) EXPECT_NEAR(curve[i], 65535 - i * 257, 1) << n << " entries, " << i;
    }

    // A tag shorter than its entries, or of another type, is refused.
    iccm::Bytes tag = iccm::CurveTag({1, 2, 3});
    EXPECT_EQ(TrcTag2Trc(tag.data(), (DWORD)tag.size() - 1, curve), DOZ_ERR_READ);
    EXPECT_EQ(TrcTag2Trc(tag.data(), 11, curve), DOZ_ERR_READ);
    tag[0] = 'p';
    EXPECT_EQ(TrcTag2Trc(tag.data(), (DWORD)tag.size(), curve), DOZ_ERR_CONNECTION);
}

// ---------------------------------------------------------------- matrices and Lab

TEST_F(DozTest, AdaptationToD65AndTheMatrixHelpers) {
    static constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
    double m[9];
    const double d65[3] = {0.9504, 1.0, 1.0889};
    ASSERT_EQ(MakeXYZ2sRGBFloatMatrix(m, d65), 1);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], kXyzToSrgb[i], 1e-9) << i; // no adaptation from D65 itself
    // Any white maps onto sRGB white.
    const double d50[3] = {0.9642, 1.0, 0.8249}, k9300[3] = {0.9494, 1.0, 1.4057};
    for (const double* white : {d50, k9300}) {
        ASSERT_EQ(MakeXYZ2sRGBFloatMatrix(m, white), 1);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m[r * 3] * white[0] + m[r * 3 + 1] * white[1] + m[r * 3 + 2] * white[2], 1.0, 2e-4) << r;
    }
    const double black[3] = {0, 0, 0}, negative[3] = {0.9, -1, 0.8};
    for (const double* white : {black, negative}) {
        double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_EQ(MakeXYZ2sRGBFloatMatrix(untouched, white), 0);
        EXPECT_EQ(untouched[0], 7);
    }

    const double a[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    double ai[9], product[9];
    ASSERT_EQ(inv33(ai, a), 1);
    mulmat33(product, a, ai);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? 1 : 0, 1e-12) << i;
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double untouched[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(inv33(untouched, singular), 0);
    for (double v : untouched) EXPECT_EQ(v, 5);
    double rows[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double scale[3] = {2, 3, 4};
    mulcoemat33(scale, rows);
    EXPECT_EQ(std::vector<double>(rows, rows + 9), (std::vector<double>{2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

TEST_F(DozTest, LabToXyzAboveAndBelowTheLinearSegment) {
    const double white[3] = {0.9642, 1.0, 0.8294};
    double xyz[3];
    Lab2XYZ(100, 0, 0, white, xyz);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], white[i], 1e-9) << i;
    Lab2XYZ(50, 20, -30, white, xyz);
    EXPECT_NEAR(xyz[1], std::pow(66.0 / 116, 3), 1e-9);
    EXPECT_NEAR(xyz[0], white[0] * std::pow(66.0 / 116 + 20.0 / 500, 3), 1e-9);
    EXPECT_NEAR(xyz[2], white[2] * std::pow(66.0 / 116 + 30.0 / 200, 3), 1e-9);
    Lab2XYZ(5, 0, 0, white, xyz); // below L 8: the linear segment
    EXPECT_NEAR(xyz[1], 5 / 903.3, 1e-12);
    EXPECT_NEAR(xyz[0], white[0] * 5 / 903.3, 1e-5);
    Lab2XYZ(0, 0, 0, white, xyz);
    for (double v : xyz) EXPECT_NEAR(v, 0, 1e-6);
}

// ---------------------------------------------------------------- profiles

TEST_F(DozTest, EveryUsableProfileIsAcceptedInItsMode) {
    for (const iccm::NamedProfile& p : iccm::GoodProfiles()) {
        SCOPED_TRACE(p.name);
        std::string path = Put(p.bytes, p.name);
        EXPECT_EQ(doz_Check_ICC_Prof(path.c_str()), DOZ_OK);
        CST cst = Poisoned();
        ASSERT_EQ(doz_Create_CST_Param_Prof(&cst, path.c_str()), DOZ_OK);
        bool lut = p.name.find("lut") != std::string::npos;
        EXPECT_EQ(cst.mode, lut ? CST_MODE_LUT : CST_MODE_MATRIX);
        EXPECT_EQ(cst.lut != nullptr, lut);
        EXPECT_EQ(cst.whiteCorrection, 0);
        // Black stays black and white white (within the tables' rounding).
        Pixels out = Convert(&cst, {0, 0, 0, 255, 255, 255});
        for (int i = 0; i < 3; ++i) EXPECT_LE(out[i], 1) << "black byte " << i;
        for (int i = 3; i < 6; ++i) EXPECT_GE(out[i], 253) << "white byte " << i;
        EXPECT_EQ(doz_Dispose_CST_Param(&cst), 0);
        EXPECT_EQ(cst.lut, nullptr);
        EXPECT_EQ(cst.mode, CST_MODE_INVALID);
    }
}

TEST_F(DozTest, EveryDamagedProfileIsRefusedWithItsCodeAndLeavesNothing) {
    for (const iccm::NamedProfile& p : iccm::BrokenProfiles()) {
        SCOPED_TRACE(p.name + ": " + p.what);
        std::string path = Put(p.bytes, p.name);
        EXPECT_EQ(doz_Check_ICC_Prof(path.c_str()), p.checkCode);
        DWORD blocks = plat_GetGlobalBlockCount();
        CST cst = Poisoned();
        EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, path.c_str()), p.buildCode);
        EXPECT_EQ(cst.mode, CST_MODE_INVALID);
        EXPECT_EQ(cst.whiteCorrection, 0);
        EXPECT_EQ(cst.lut, nullptr);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "global blocks left behind";
        Pixels in = {10, 20, 30};
        EXPECT_EQ(Convert(&cst, in), in);
    }
}

TEST_F(DozTest, FileFailuresGiveTheirCodes) {
    std::string path = Put(Good("monitor_srgb.icc").bytes);
    CST cst = Poisoned();
    EXPECT_EQ(doz_Check_ICC_Prof(nullptr), DOZ_ERR_ARGUMENT);
    EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, nullptr), DOZ_ERR_ARGUMENT);
    EXPECT_EQ(cst.mode, CST_MODE_INVALID);
    EXPECT_EQ(doz_Create_CST_Param_Prof(nullptr, path.c_str()), DOZ_ERR_ARGUMENT);
    EXPECT_EQ(doz_Check_ICC_Prof("C:\\icc\\missing.icc"), DOZ_ERR_OPEN);
    EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, "C:\\icc\\missing.icc"), DOZ_ERR_OPEN);

    struct Fault {
        const char* function;
        int code;
    };
    for (Fault f : {Fault{"ReadFile", DOZ_ERR_READ}, Fault{"CloseHandle", DOZ_ERR_CLOSE}}) {
        SCOPED_TRACE(f.function);
        plat_InjectFailure(f.function, ERROR_GEN_FAILURE, 1);
        EXPECT_EQ(doz_Check_ICC_Prof(path.c_str()), f.code);
        plat_InjectFailure(f.function, ERROR_GEN_FAILURE, 1);
        DWORD blocks = plat_GetGlobalBlockCount();
        cst = Poisoned();
        EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, path.c_str()), f.code);
        EXPECT_EQ(cst.mode, CST_MODE_INVALID);
        EXPECT_EQ(cst.lut, nullptr);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
        plat_ClearFaults();
    }
    // A later failing read, inside the tags.
    plat_InjectFailureAfter("ReadFile", 3, ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, path.c_str()), DOZ_ERR_READ);
    plat_ClearFaults();
}

TEST_F(DozTest, NoMemoryAtAnyAllocationRefusesWithNothingLeft) {
    for (const char* name : {"scanner_lut16_lab.icc", "monitor_srgb.icc"}) {
        std::string path = Put(Good(name).bytes, name);
        bool refused = true;
        for (LONG skip = 0; refused && skip < 64; ++skip) {
            SCOPED_TRACE(testing::Message() << name << ", allocation " << skip);
            DWORD blocks = plat_GetGlobalBlockCount();
            plat_InjectFailureAfter("GlobalAlloc", skip, ERROR_NOT_ENOUGH_MEMORY, 1);
            CST cst = Poisoned();
            int result = doz_Create_CST_Param_Prof(&cst, path.c_str());
            plat_ClearFaults();
            refused = result != DOZ_OK;
            if (refused) {
                EXPECT_EQ(result, DOZ_ERR_MEMORY);
                EXPECT_EQ(cst.mode, CST_MODE_INVALID);
                EXPECT_EQ(cst.lut, nullptr);
            }
            doz_Dispose_CST_Param(&cst);
            EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
        }
        EXPECT_FALSE(refused) << name << ": still refused after 64 allocations";
    }
}

// The Windows path of a host file.
std::string UnixPath(std::string host) {
    std::replace(host.begin(), host.end(), '/', '\\');
    return "\\\\?\\unix" + host;
}

TEST_F(DozTest, TheBuildsProfileSetAndTheModelsProfileAreUsable) {
    std::string model = UnixPath(std::string(MRL_TEST_DRIVER_DIR) + "/MRLCMFP.ICM");
    EXPECT_EQ(doz_Check_ICC_Prof(model.c_str()), DOZ_OK);
    CST cst = Poisoned();
    EXPECT_EQ(doz_Create_CST_Param_Prof(&cst, model.c_str()), DOZ_OK);
    EXPECT_EQ(cst.mode, CST_MODE_MATRIX);
    for (const auto& set : {iccm::GoodProfiles(), iccm::BrokenProfiles()})
        for (const iccm::NamedProfile& p : set) {
            std::string file = UnixPath(std::string(MRL_TEST_BINARY_DIR) + "/icc/" + p.name);
            EXPECT_EQ(doz_Check_ICC_Prof(file.c_str()), p.checkCode) << p.name;
        }
}

TEST_F(DozTest, AWideGamutProfileClipsInsteadOfWrapping) {
    CST cst = Poisoned();
    BuildFrom(Good("monitor_wide.icc").bytes, &cst);
    int largest = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) largest = std::max(largest, std::abs((int)cst.matrix[i][j]));
    EXPECT_GE(largest, 2 * 65536) << "the profile must need a coefficient of 2.0 or more";
    // Pure red, green and blue lie far outside sRGB: their own channel is
    // full, where a 32-bit sum would have wrapped to a negative value.
    Pixels out = Convert(&cst, {0, 0, 255, 0, 255, 0, 255, 0, 0});
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[4], 255);
    EXPECT_EQ(out[6], 255);
    doz_Dispose_CST_Param(&cst);
}

// ---------------------------------------------------------------- against LittleCMS

struct Difference {
    int max = 0;
    double mean = 0;
};

// sRGB as the library reaches it from the connection space: its colorants
// are the inverse of the library's XYZ (D50) to linear sRGB matrix, which
// adapts with von Kries to D65, and its curves are sRGB's transfer function.
// LittleCMS into this profile differs from the library only by the
// arithmetic (tables, interpolation, 12-bit linear stage), not by the choice
// of adaptation.
iccm::Bytes AdaptedSrgbProfile() {
    const double white[3] = {iccm::kD50.X, iccm::kD50.Y, iccm::kD50.Z};
    double n[9], ni[9];
    EXPECT_EQ(MakeXYZ2sRGBFloatMatrix(n, white), 1);
    EXPECT_EQ(inv33(ni, n), 1);
    iccm::MatrixSpec s;
    s.red = {ni[0], ni[3], ni[6]};
    s.green = {ni[1], ni[4], ni[7]};
    s.blue = {ni[2], ni[5], ni[8]};
    s.white = iccm::kD50;
    std::vector<uint16_t> decode(4096);
    for (size_t i = 0; i < decode.size(); ++i) {
        double v = i / 4095.0;
        double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        decode[i] = (uint16_t)std::lround(linear * 65535);
    }
    for (iccm::Bytes& c : s.curve) c = iccm::CurveTag(decode);
    return iccm::Serialize(iccm::MatrixProfile(s));
}

#if MRL_TEST_HAVE_LCMS2
// Ours against LittleCMS from `profile` to `target` (NULL: its built-in
// sRGB), relative colorimetric (the profile's white onto the target's), on
// the level grid, B, G, R bytes on both sides.
Difference CompareWithLcms(const iccm::Bytes& profile, const CST* cst, const iccm::Bytes* target) {
    Pixels in = LevelGrid();
    Pixels ours = Convert(cst, in);
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), (cmsUInt32Number)profile.size());
    cmsHPROFILE srgb = target ? cmsOpenProfileFromMem(target->data(), (cmsUInt32Number)target->size())
                              : cmsCreate_sRGBProfile();
    EXPECT_NE(source, nullptr);
    EXPECT_NE(srgb, nullptr);
    Pixels theirs(in.size(), 0);
    cmsHTRANSFORM t = source && srgb ? cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8,
                                                          INTENT_RELATIVE_COLORIMETRIC,
                                                          cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE)
                                     : nullptr;
    EXPECT_NE(t, nullptr);
    if (t) cmsDoTransform(t, in.data(), theirs.data(), (cmsUInt32Number)(in.size() / 3));
    if (t) cmsDeleteTransform(t);
    if (srgb) cmsCloseProfile(srgb);
    if (source) cmsCloseProfile(source);
    Difference d;
    long total = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        int delta = std::abs(ours[i] - theirs[i]);
        if (getenv("DOZ_DEBUG") && delta > 3)
            printf("px %d %d %d byte %zu ours %d theirs %d\n", in[i / 3 * 3], in[i / 3 * 3 + 1], in[i / 3 * 3 + 2],
                   i % 3, ours[i], theirs[i]);
        d.max = std::max(d.max, delta);
        total += delta;
    }
    d.mean = (double)total / in.size();
    return d;
}
#endif

struct LcmsCase {
    std::string name;
    iccm::Bytes profile;
    int maxDelta;   // levels of 255, any channel of any pixel
    double maxMean; // levels, over every byte of the grid
};

void CompareEach(DozTest* test, const std::vector<LcmsCase>& cases, const iccm::Bytes* target) {
#if MRL_TEST_HAVE_LCMS2
    for (const LcmsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CST cst = Poisoned();
        test->BuildFrom(c.profile, &cst);
        Difference d = CompareWithLcms(c.profile, &cst, target);
        EXPECT_LE(d.max, c.maxDelta);
        EXPECT_LE(d.mean, c.maxMean);
        if (getenv("DOZ_DEBUG")) printf("%-30s max %d mean %.3f\n", c.name.c_str(), d.max, d.mean);
        doz_Dispose_CST_Param(&cst);
    }
#else
    (void)test, (void)cases, (void)target;
#endif
}

// Through the same adaptation the differences are the arithmetic alone.
// Matrix profiles agree within a level. Lookup tables: LittleCMS's 16-bit
// pipeline loses up to 8 levels near black (grey 32 of a gamma-2.2 device is
// 26.1 exactly; the library gives 26, LittleCMS 21 or 22); a 2-point grid of a
// curved response, resampled to 17 points and interpolated again inside other
// tetrahedra, differs as much; lut8's 8-bit grid steps of 1/255 of the
// connection space are 13 (Lab) to 25 (XYZ, whose 8-bit step is 1/128 of
// white) levels near black. The means stay near a level. The lookup-table
// devices have the target's own colorants, so that no colour lies outside
// it: the library's table holds linear sRGB clamped at its nodes, and
// interpolation between a clamped node and its neighbours lifts colours just
// outside the gamut (the next test).
TEST_F(DozTest, ConversionAgreesWithLittleCmsThroughTheSameAdaptation) {
#if !MRL_TEST_HAVE_LCMS2
    GTEST_SKIP() << "LittleCMS 2 (lcms2) was not found at build time";
#endif
    iccm::Bytes target = AdaptedSrgbProfile();
    iccm::MatrixSpec adapted = [&] {
        const double white[3] = {iccm::kD50.X, iccm::kD50.Y, iccm::kD50.Z};
        double n[9], ni[9];
        MakeXYZ2sRGBFloatMatrix(n, white);
        inv33(ni, n);
        iccm::MatrixSpec m;
        m.red = {ni[0], ni[3], ni[6]};
        m.green = {ni[1], ni[4], ni[7]};
        m.blue = {ni[2], ni[5], ni[8]};
        return m;
    }();
    auto lut = [&](unsigned bits, bool lab, unsigned grid, double inGamma, double outGamma, unsigned inEntries,
                   unsigned outEntries) {
        iccm::LutSpec s;
        s.bits = bits, s.lab = lab, s.grid = grid, s.inGamma = inGamma, s.outGamma = outGamma;
        s.inEntries = inEntries, s.outEntries = outEntries;
        s.red = adapted.red, s.green = adapted.green, s.blue = adapted.blue;
        return iccm::Serialize(iccm::LutProfile(s));
    };
    std::vector<LcmsCase> cases = {
        {"monitor_srgb.icc", Good("monitor_srgb.icc").bytes, 2, 0.2},
        {"monitor_gamma.icc", Good("monitor_gamma.icc").bytes, 2, 0.2},
        {"monitor_wide.icc", Good("monitor_wide.icc").bytes, 2, 0.2},
        {"scanner_matrix.icc", Good("scanner_matrix.icc").bytes, 2, 0.2},
        {"lut16 XYZ, grid 17", lut(16, false, 17, 2.2, 1.0, 256, 256), 8, 0.5},
        {"lut16 Lab, grid 33, 1024/4096 entries", lut(16, true, 33, 2.2, 1.0, 1024, 4096), 8, 0.5},
        {"lut16 Lab, grid 9, output gamma", lut(16, true, 9, 2.2, 0.8, 2, 700), 3, 0.3},
        {"lut16 XYZ, grid 2, identity tables", lut(16, false, 2, 1.0, 1.0, 256, 256), 8, 0.5},
        {"lut8 Lab, grid 17", lut(8, true, 17, 2.2, 1.0, 256, 256), 14, 1.2},
        {"lut8 XYZ, grid 9", lut(8, false, 9, 2.2, 1.0, 256, 256), 26, 1.0},
    };
    CompareEach(this, cases, &target);
}

// Against LittleCMS's own sRGB the adaptation differs too: LittleCMS adapts
// D50 to D65 with Bradford, the library with von Kries on its own cone
// primaries, whose cross-talk reaches about 0.047 of linear red in pure blue
// (61 levels after the sRGB encoding, which is steep near black; the
// lookup tables' clamped nodes add to it); a mean of a few levels.
TEST_F(DozTest, ConversionAgreesWithLittleCmsBuiltInSrgbWithinTheAdaptationsDifference) {
#if !MRL_TEST_HAVE_LCMS2
    GTEST_SKIP() << "LittleCMS 2 (lcms2) was not found at build time";
#endif
    std::vector<LcmsCase> cases;
    for (const char* name : {"monitor_srgb.icc", "monitor_wide.icc", "scanner_lut16_xyz.icc",
                             "scanner_lut16_lab.icc", "scanner_lut8_lab.icc"})
        cases.push_back({name, Good(name).bytes, 64, 5.0});
    CompareEach(this, cases, nullptr);
}

// ---------------------------------------------------------------- grey and black

TEST_F(DozTest, GreyAdjustment) {
    struct Case {
        SHORT brightness, contrast;
        BYTE in, out;
    } cases[] = {
        {0, 0, 0, 0},       {0, 0, 128, 128},    {0, 0, 255, 255},   // identity
        {0, 100, 128, 90},  {0, 100, 0, 0},      {0, 100, 255, 255}, // contrast 1.3, offset -76.5
        {100, 0, 100, 150}, {-100, 0, 30, 0},    {100, 0, 250, 255}, // brightness +-50, clamped
        {0, 500, 128, 90},  {0, -32768, 0, 76},  {300, 0, 100, 150}, // inputs limited to -100..100
    };
    for (const Case& c : cases) {
        LCCGray lcc = {(LONG)kPoison, (LONG)kPoison};
        ASSERT_EQ(doz_Create_LCC_Param_sGray(&lcc, c.brightness, c.contrast), 0);
        BYTE out = 0xA5;
        doz_LCC_Conv_sGray(&lcc, &c.in, &out, 1);
        EXPECT_EQ(out, c.out) << "brightness " << c.brightness << " contrast " << c.contrast << " in " << (int)c.in;
    }
    LCCGray lcc;
    ASSERT_EQ(doz_Create_LCC_Param_sGray(&lcc, 0, 100), 0);
    EXPECT_EQ(lcc.offset, -5013504);
    EXPECT_EQ(doz_Create_LCC_Param_sGray(nullptr, 0, 0), -1);
    BYTE in[3] = {1, 2, 3}, out[3] = {0, 0, 0};
    doz_LCC_Conv_sGray(nullptr, in, out, 3);
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), std::vector<BYTE>(in, in + 3));
}

TEST_F(DozTest, OnlyPureWhiteStaysWhiteInBlackTreatment) {
    Pixels in = {255, 255, 255, 254, 255, 255, 0, 0, 0, 255, 255, 254, 128, 128, 128, 255, 255, 255};
    Pixels out(in.size(), 0xA5);
    doz_ColorToBlack(in.data(), out.data(), 3, 2);
    EXPECT_EQ(out, (Pixels{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}));
    doz_ColorToBlack(in.data(), in.data(), 6, 1); // in place
    EXPECT_EQ(in, out);
}

TEST_F(DozTest, GlobalMemoryBlocksAreMovableZeroedAndFreed) {
    DWORD blocks = plat_GetGlobalBlockCount();
    BYTE* p = static_cast<BYTE*>(doz_MAlloc(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::count(p, p + 100, 0), 100);
    HGLOBAL h = GlobalHandle(p);
    ASSERT_NE(h, nullptr);
    EXPECT_NE((void*)h, (void*)p) << "a movable block's handle is not its address";
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks + 1);
    doz_MFree(p);
    doz_MFree(nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(doz_MAlloc(100), nullptr);
}

TEST_F(DozTest, HugeReadLoopsToTheLengthOrTheEnd) {
    std::string bytes(10000, 'x');
    WriteWinFile(u"C:\\icc\\data.bin", bytes);
    HANDLE f = CreateFileA("C:\\icc\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::vector<BYTE> buffer(20000);
    EXPECT_EQ(huge_read(f, buffer.data(), 4000), 4000);
    EXPECT_EQ(huge_read(f, buffer.data(), 20000), 6000); // the rest, then the end
    EXPECT_EQ(huge_read(f, buffer.data(), 100), 0);
    plat_InjectFailure("ReadFile", ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(huge_read(f, buffer.data(), 100), -1);
    EXPECT_EQ(huge_read(f, buffer.data(), 0x80000000u), -1);
    CloseHandle(f);
}

} // namespace
