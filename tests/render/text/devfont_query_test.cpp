// The engine's font queries on the device fonts: the IFIMETRICS, widths
// and kerning pairs of each face of both sample models against the metrics
// their descriptions hold, faces hidden from applications, the glyph sets
// (the Shift-JIS set of the resource library among them, and damaged set
// images refused), glyph data, advance widths and extents under upright,
// turned and large transforms, and the queries' refusals.
#include "ddi_handlers.h"
#include "ddm_ids.h"
#include "devfont.h"
#include "devfont_models.h"
#include "mrltest_printers.h"
#include "render_fixture.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace mrltest;

namespace {

// Checks the driver's answers to the engine's font queries. A test gets a PDEV from a sample
// model, or from font records compiled behind the shared model head, and registering its device
// fonts fills devFonts. The DDI calls then take face numbers from 1, while the matching records in
// ntfms count from 0. Glyph sets belong to the driver and not to a PDEV, so tests that need them
// enable them first. Queries that depend on size or direction go through engine font objects,
// which have to be deleted before the PDEVs they describe.
class DevFontQueryTest : public devfonttest::FontModelTest {
protected:
    // Runs for every test, also for those that did not enable the glyph sets or have disabled them
    // already, so the disable call has to bear being repeated. It comes before the base teardown,
    // which ends the use of the resource library and unloads the driver.
    void TearDown() override {
        DisableDriverDeviceFonts(); // a test that enabled the driver's glyph sets
        FontModelTest::TearDown();
    }
    // A PDEV of the model with its device fonts registered.
    PDEV* FontPdev(const char16_t* model) {
        PDEV* pdev = MakePdev(model);
        EXPECT_NE(pdev, nullptr);
        if (pdev) {
            // A failed registration is reported but the PDEV is still returned, because the
            // fixture owns it either way. A model without fonts makes this expectation fail, so
            // such a test has to call MakePdev itself.
            EXPECT_TRUE(EnablePDEVDeviceFonts(pdev));
        }
        return pdev;
    }
    // A model of the fixture head and the font records given.
    PDEV* FixturePdev(const char16_t* file, const std::string& fonts) {
        // The records are appended as plain text behind the last line of the head, so they must be
        // complete top-level records. A source the compiler refuses ends here, before any printer
        // is installed.
        if (!CompileModel(file, std::string(devfonttest::kFontModelHead) + fonts)) return nullptr;
        return FontPdev(file);
    }
    // The id starts at a marker value, so finding 0 afterwards proves that the call wrote it, on
    // success and on refusal alike. The record returned lies inside the PDEV's own metrics block
    // and must not be freed by the test.
    static IFIMETRICS* QueryFont(PDEV* pdev, ULONG face) {
        ULONG_PTR id = 0xdeadbeef;
        IFIMETRICS* ifi = DDI_DrvQueryFont((DHPDEV)pdev, 0, face, &id);
        EXPECT_EQ(id, 0u) << "face " << face;
        return ifi;
    }
};

// Name offsets count bytes from the start of the IFIMETRICS, not characters. An offset of 0 would
// point at the record itself, so it has to be above 0 and below cjThis.
std::string Name(const IFIMETRICS* ifi, LONG offset) {
    EXPECT_GT(offset, 0);
    EXPECT_LT((ULONG)offset, ifi->cjThis) << "the name lies inside the record";
    return Utf8(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

// Two offsets are followed in turn: dpFontSim counts from the IFIMETRICS, but the three inside
// FONTSIM count from the FONTSIM itself. Adding the second to the wrong base would read unrelated
// metrics.
const FONTDIFF* Diff(const IFIMETRICS* ifi, int which) {
    auto* sim = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim);
    LONG at = which == 0 ? sim->dpBold : which == 1 ? sim->dpItalic : sim->dpBoldItalic;
    return reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + at);
}

// The glyph handle of a character in a glyph set; -1 when it has none.
LONGLONG GlyphOf(const FD_GLYPHSET* set, WCHAR wc) {
    // The first run that covers the character decides. In a run from U+0041 with 3 glyphs, U+0042
    // is entry 1 of the run's handles; a run without a handle array uses the character code as its
    // handle. The wide signed result keeps -1 apart from any 32-bit handle.
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (wc >= run.wcLow && wc < run.wcLow + run.cGlyphs) return run.phg ? run.phg[wc - run.wcLow] : wc;
    }
    return -1;
}

// The fields in which the sample faces differ; the rest is the same for all.
struct FaceCase {
    const char* face;
    const char* family;     // the device name
    BYTE charSet;
    BYTE pitchAndFamily;    // family, pitch 1 fixed or 2 variable
    ULONG flInfo;
    // Both are held as positive distances; ExpectFace negates the descent for the Mac and
    // typographic fields and for the bottom of the font box.
    SHORT ascent, descent;  // win ascender and descender
    SHORT lineGap;
    SHORT average, widest;
    SHORT capHeight, xHeight, strikeoutPosition, underscoreSize;
    BYTE defaultChar, breakChar;
    WCHAR wcDefault, wcFirst, wcLast;
    ULONG kerningPairs;
    // One number serves for both the PANOSE family type and the serif style, which ExpectFace
    // expects to be equal.
    BYTE panoseFamily, proportion;
};

constexpr ULONG kProportional = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
constexpr ULONG kFixed = kProportional | FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_CONSTANT_WIDTH;
// The constant-width flag is left out because a double-byte face has two advances, in the sample
// 500 for one-byte codes and 1000 for kanji.
constexpr ULONG kDoubleByteFixed = kProportional | FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_DBCS_FIXED_PITCH;

// From the samples' metrics: descender = internal leading - ascent + 1000;
// the strike-out at half the lower-case ascent, a quarter above an ascent of
// 880; break and default characters the first code, but for Shift-JIS.
constexpr FaceCase kSans = {"MRL Sans", "MRLSans", 0,   0x22, kProportional, 905, 212, 0, 523, 1015,
                            716,        519,       182, 73,   0x20,          0x20, 0x20, 0, 0x2122, 4, 1, 0};
// The descender follows the rule above with an internal leading of 107: 107 - 891 + 1000 = 216.
// The ascent is over 880, so the strike-out takes a quarter: 170 comes from a lower-case ascent of
// about 680.
constexpr FaceCase kSerif = {"MRL Serif", "MRLSerif", 0,   0x12, kProportional, 891, 216, 0, 492, 954,
                             662,         450,        170, 50,   0x20,          0x20, 0x20, 0, 0x2122, 0, 1, 0};
// Internal leading of 133 gives 133 - 833 + 1000 = 300. With an ascent under 880 the strike-out is
// half the lower-case ascent, hence the much higher 314.
constexpr FaceCase kMono = {"MRL Mono", "MRLMono", 0,   0x31, kFixed, 833, 300, 0, 600, 600,
                            571,        423,       314, 50,   0x20,   0x20, 0x20, 0, 0x2122, 0, 1, 9};
// An ascent of exactly 880 is not above the limit, so the strike-out is still half: 380 of 760.
// The default character pairs a Shift-JIS code with its Unicode value: 0xA5 is the half-width
// katakana middle dot, U+FF65.
constexpr FaceCase kGothic = {"MRL Gothic", "MRLGothic", 128, 0x31, kDoubleByteFixed, 880, 120, 0, 500, 1000,
                              760,          540,         380, 50,   0xA5, 0x20, 0xFF65, 0, 0xFFE5, 0, 1, 9};

// Compares a whole record with one FaceCase; literals stand where the sample faces agree. A null
// record ends the check at once, while other mismatches are collected, so one run shows each wrong
// field of the face.
void ExpectFace(const IFIMETRICS* ifi, const FaceCase& c) {
    ASSERT_NE(ifi, nullptr);
    SCOPED_TRACE(c.face);
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), c.face);
    EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), c.family);
    EXPECT_EQ(Name(ifi, ifi->dpwszStyleName), "") << "no style name";
    // Both offsets lead to the same empty string, so neither name may be given text of its own
    // without changing the other.
    EXPECT_EQ(ifi->dpwszUniqueName, ifi->dpwszStyleName);
    EXPECT_EQ(ifi->jWinCharSet, c.charSet);
    EXPECT_EQ(ifi->jWinPitchAndFamily, c.pitchAndFamily);
    EXPECT_EQ(ifi->usWinWeight, 400);
    EXPECT_EQ(ifi->flInfo, c.flInfo);
    EXPECT_EQ(ifi->fsSelection, 0);
    EXPECT_EQ(ifi->fsType, 2);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 1000);
    EXPECT_EQ(ifi->fwdLowestPPEm, 4);
    EXPECT_EQ(ifi->fwdWinAscender, c.ascent);
    EXPECT_EQ(ifi->fwdWinDescender, c.descent);
    EXPECT_EQ(ifi->fwdMacAscender, c.ascent);
    EXPECT_EQ(ifi->fwdTypoAscender, c.ascent);
    EXPECT_EQ(ifi->fwdMacDescender, -c.descent);
    EXPECT_EQ(ifi->fwdTypoDescender, -c.descent);
    EXPECT_EQ(ifi->fwdMacLineGap, c.lineGap);
    EXPECT_EQ(ifi->fwdTypoLineGap, c.lineGap);
    EXPECT_EQ(ifi->fwdAveCharWidth, c.average);
    EXPECT_EQ(ifi->fwdMaxCharInc, c.widest);
    EXPECT_EQ(ifi->fwdCapHeight, c.capHeight);
    EXPECT_EQ(ifi->fwdXHeight, c.xHeight);
    EXPECT_EQ(ifi->fwdSuperscriptYOffset, 345);
    EXPECT_EQ(ifi->fwdSubscriptYOffset, 141);
    EXPECT_EQ(ifi->fwdSuperscriptYSize, 667);
    EXPECT_EQ(ifi->fwdSubscriptYSize, 667);
    // Or-ing the four values checks them together: one non-zero field is enough to make the result
    // differ from 0.
    EXPECT_EQ(ifi->fwdSuperscriptXSize | ifi->fwdSuperscriptXOffset | ifi->fwdSubscriptXSize |
                  ifi->fwdSubscriptXOffset,
              0);
    EXPECT_EQ(ifi->fwdUnderscoreSize, c.underscoreSize);
    // The line's position is half its thickness below the baseline, with the division truncated
    // before the sign is applied: a size of 73 gives -36.
    EXPECT_EQ(ifi->fwdUnderscorePosition, -(c.underscoreSize / 2));
    EXPECT_EQ(ifi->fwdStrikeoutSize, c.underscoreSize) << "the samples' strike-out is as wide as the underline";
    EXPECT_EQ(ifi->fwdStrikeoutPosition, c.strikeoutPosition);
    EXPECT_EQ(ifi->chFirstChar, 0x20);
    // One-byte Shift-JIS characters end with the half-width katakana at 0xDF; codes above that up
    // to 0xFC serve as lead bytes, so the range of such a face stops there.
    EXPECT_EQ(ifi->chLastChar, c.charSet == 128 ? 0xDF : 0xFF);
    EXPECT_EQ(ifi->chDefaultChar, c.defaultChar);
    EXPECT_EQ(ifi->chBreakChar, c.breakChar);
    EXPECT_EQ(ifi->wcDefaultChar, c.wcDefault);
    EXPECT_EQ(ifi->wcBreakChar, 0x20);
    EXPECT_EQ(ifi->wcFirstChar, c.wcFirst);
    EXPECT_EQ(ifi->wcLastChar, c.wcLast);
    EXPECT_EQ(ifi->lItalicAngle, 0);
    EXPECT_EQ(ifi->ptlCaret.x, 0);
    EXPECT_EQ(ifi->ptlCaret.y, 1);
    EXPECT_EQ(ifi->ptlBaseline.x, 1);
    EXPECT_EQ(ifi->ptlBaseline.y, 0);
    EXPECT_EQ(ifi->ptlAspect.x, 600);
    EXPECT_EQ(ifi->ptlAspect.y, 600);
    EXPECT_EQ(ifi->rclFontBox.left, 0);
    // The box has y growing upwards, so the top is the ascent and the bottom is negative. For the
    // sans face it runs from 905 down to -212.
    EXPECT_EQ(ifi->rclFontBox.top, c.ascent);
    EXPECT_EQ(ifi->rclFontBox.right, c.widest);
    EXPECT_EQ(ifi->rclFontBox.bottom, -c.descent);
    EXPECT_EQ(std::string((const char*)ifi->achVendId, 4), "Unkn");
    EXPECT_EQ(ifi->cKerningPairs, c.kerningPairs);
    EXPECT_EQ(ifi->panose.bFamilyType, c.panoseFamily);
    EXPECT_EQ(ifi->panose.bSerifStyle, c.panoseFamily);
    EXPECT_EQ(ifi->panose.bWeight, 5);
    EXPECT_EQ(ifi->panose.bProportion, c.proportion);

    // Simulations: bold, italic, bold italic.
    struct Sim {
        BYTE weight;
        USHORT winWeight, selection;
        // Units that emboldening adds to the average and the widest advance: the sans goes from
        // 523 to 524 and from 1015 to 1016. Italic alone leaves both as they are.
        SHORT widen;
        POINTL caret;
    } sims[] = {{6, 700, FM_SEL_BOLD, 1, {0, 1}},
                {5, 400, FM_SEL_ITALIC, 0, {1, 3}},
                {6, 700, FM_SEL_BOLD | FM_SEL_ITALIC, 1, {1, 3}}};
    ASSERT_GT(ifi->dpFontSim, 0);
    // The record has to have room for the FONTSIM and all three FONTDIFFs before Diff follows the
    // offsets into them.
    EXPECT_LE((ULONG)ifi->dpFontSim + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF), ifi->cjThis);
    for (int i = 0; i < 3; ++i) {
        const FONTDIFF* d = Diff(ifi, i);
        SCOPED_TRACE("simulation " + std::to_string(i));
        EXPECT_EQ(d->bWeight, sims[i].weight);
        EXPECT_EQ(d->usWinWeight, sims[i].winWeight);
        EXPECT_EQ(d->fsSelection, sims[i].selection);
        EXPECT_EQ(d->fwdAveCharWidth, c.average + sims[i].widen);
        EXPECT_EQ(d->fwdMaxCharInc, c.widest + sims[i].widen);
        EXPECT_EQ(d->ptlCaret.x, sims[i].caret.x);
        EXPECT_EQ(d->ptlCaret.y, sims[i].caret.y);
    }
}

// ---------------------------------------------------------------- the sample models

TEST_F(DevFontQueryTest, SampleFacesDescribeTheirMetrics) {
    // The order of the cases is the order of the face numbers. The monochrome model has no serif
    // face, so its Gothic is face 3 and not 4.
    struct Model {
        const char16_t* file;
        std::vector<FaceCase> faces;
    } models[] = {
        {MRLTEST_COLOR_MODEL, {kSans, kSerif, kMono, kGothic}},
        {MRLTEST_MONO_MODEL, {kSans, kMono, kGothic}},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(Utf8((const WCHAR*)m.file));
        PDEV* pdev = FontPdev(m.file);
        ASSERT_NE(pdev, nullptr);
        // Fatal on purpose: the loop below indexes ntfms by the expected faces and would run past
        // the registered ones if there were fewer.
        ASSERT_EQ(pdev->devFonts.ntfmCount, m.faces.size()) << "every sample face is shown";
        for (size_t i = 0; i < m.faces.size(); ++i) {
            IFIMETRICS* ifi = QueryFont(pdev, (ULONG)(i + 1));
            ExpectFace(ifi, m.faces[i]);
            NTFM* ntfm = pdev->devFonts.ntfms[i];
            EXPECT_EQ(ntfm->version, 0x10000u);
            // The query hands out the address within the registered block and makes no copy, so
            // the pointer is good only while the PDEV's fonts exist.
            EXPECT_EQ((const BYTE*)ifi, (const BYTE*)ntfm + ntfm->ifiOffset);
            EXPECT_EQ(ntfm->ifiOffset, sizeof(NTFM)) << "the IFIMETRICS follows the widths";
            EXPECT_EQ(ntfm->fontId, pdev->devFonts.fonts[i].fontId);
            EXPECT_EQ(ntfm->widthReaderBound, 1);
            EXPECT_EQ(ntfm->qfmOffset + ntfm->qfmSize, ntfm->totalSize) << "the metrics copy ends the block";
            // Together these checks fix the order in the block: header with widths, IFIMETRICS,
            // kerning pairs if there are some, and the metrics copy last. A kernPairOffset of 0
            // means no pairs, and then the metrics copy bounds the IFIMETRICS.
            EXPECT_LE(ntfm->ifiOffset + ifi->cjThis, ntfm->kernPairOffset ? ntfm->kernPairOffset : ntfm->qfmOffset);
        }
    }
}

// Widths by 8-bit code: the width table's for first..last, the default
// character's elsewhere; without a table the maximum width everywhere.
TEST_F(DevFontQueryTest, WidthsByCode) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    ASSERT_EQ(pdev->devFonts.ntfmCount, 4u);
    struct Case {
        // Counts from 0 as ntfms does, so 3 is the Gothic, which the engine calls face 4.
        int face;
        BYTE code;
        WORD width;
    } cases[] = {
        {0, 0x20, 278}, {0, 0x40, 1015}, {0, 0x41, 667}, {0, 0xC6, 1000}, {0, 0xFF, 556},
        {0, 0x00, 278}, {0, 0x1F, 278},  // below the first code: the default character (the space)
        {1, 0x41, 632}, {2, 0x00, 600},  {2, 0x41, 600}, {2, 0xFF, 600}, {3, 0x41, 500}, {3, 0xE0, 500},
    };
    // The table is read directly and not through a query, since it covers all 256 codes. Code 0x1F
    // lies below the first code 0x20 and so has the space's width, 278.
    for (const Case& c : cases)
        EXPECT_EQ(pdev->devFonts.ntfms[c.face]->widths[c.code], c.width) << "face " << c.face + 1 << ", code " << (int)c.code;
}

TEST_F(DevFontQueryTest, KerningPairsAsUnicode) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    ULONG_PTR id = 0xdeadbeef;
    // Only the first face of the colour model has pairs, four of them. Their characters come back
    // as Unicode, ready for comparison with the literals.
    auto* pairs = (FD_KERNINGPAIR*)DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 1, QFT_KERNPAIRS, &id);
    EXPECT_EQ(id, 0u);
    ASSERT_NE(pairs, nullptr);
    struct Pair {
        WCHAR first, second;
        SHORT kern;
    } expected[] = {{u'A', u'V', -74}, {u'A', u'W', -37}, {u'T', u'o', -92}, {u'V', u'A', -74}, {0, 0, 0}};
    // The last expected entry is the all-zero pair that ends the list; a reader has no count here,
    // so a missing end would send it past the block.
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(pairs[i].wcFirst, expected[i].first) << i;
        EXPECT_EQ(pairs[i].wcSecond, expected[i].second) << i;
        EXPECT_EQ(pairs[i].fwdKern, expected[i].kern) << i;
    }
    // With a marker in the last error, a null result for a face without pairs can be told from a
    // refusal, which would set an error code.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 2, QFT_KERNPAIRS, &id), nullptr) << "the serif has none";
    EXPECT_EQ(GetLastError(), 0xdeadbeefu) << "no pairs is no error";
}

// ---------------------------------------------------------------- glyph sets

TEST_F(DevFontQueryTest, GlyphSetsOfEachFace) {
    // Taken before the driver's glyph sets are enabled, so the comparison at the end covers the
    // block which enabling allocates.
    DWORD engineBlocks = plat_EngGetMemBlockCount();
    ASSERT_TRUE(EnableDriverDeviceFonts());
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    PDEV* mono = FontPdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(mono, nullptr);
    // Taken after both PDEVs are made but before the Shift-JIS set is loaded. That set is then the
    // one block expected to come and go, and the count must return to this value while the PDEVs
    // are still alive.
    DWORD blocks = plat_GetGlobalBlockCount();
    ULONG_PTR id = 0xdeadbeef;
    // The first three faces of this model have single-byte character sets and share one
    // driver-wide glyph set.
    for (ULONG face = 1; face <= 3; ++face)
        EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, face, QFT_GLYPHSET, &id), gpGlyphSet) << "face " << face;
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(gpGlyphSetArray[0].glyphSet, nullptr) << "the Shift-JIS set is loaded on first use";

    auto* sjis = (FD_GLYPHSET*)DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 4, QFT_GLYPHSET, &id);
    ASSERT_NE(sjis, nullptr);
    EXPECT_NE(sjis, gpGlyphSet);
    EXPECT_EQ(gpGlyphSetArray[0].glyphSet, sjis);
    EXPECT_EQ(gpGlyphSetArray[0].resourceId, 6);
    EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 4, QFT_GLYPHSET, &id), sjis) << "loaded once, then shared";
    // Face 3 of the monochrome model is the same Gothic. Because PDEVs share the pointer, freeing
    // the set together with one of them would leave the other with a dangling one.
    EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)mono, 0, 3, QFT_GLYPHSET, &id), sjis) << "by every PDEV";

    // The set as the engine reads it: runs in order, each pointing at its
    // own handles, the handles the characters' Shift-JIS codes.
    ULONG glyphs = 0;
    for (ULONG r = 0; r < sjis->cRuns; ++r) {
        const WCRUN& run = sjis->awcrun[r];
        ASSERT_NE(run.phg, nullptr);
        if (r) {
            // Compared with the last character of the run before, so runs may touch but not
            // overlap: after U+0041 to U+0043 the next may start at U+0044.
            EXPECT_GT(run.wcLow, sjis->awcrun[r - 1].wcLow + sjis->awcrun[r - 1].cGlyphs - 1);
        }
        // The handles have to lie behind the whole run array and, by the next check, end within
        // cjThis, so the set is one block without pointers to the outside.
        EXPECT_GE((const BYTE*)run.phg, (const BYTE*)&sjis->awcrun[sjis->cRuns]);
        EXPECT_LE((const BYTE*)(run.phg + run.cGlyphs), (const BYTE*)sjis + sjis->cjThis);
        glyphs += run.cGlyphs;
    }
    EXPECT_EQ(glyphs, sjis->cGlyphsSupported);
    EXPECT_GT(glyphs, 7000u) << "the characters of JIS X 0208 and the half-width katakana at least";
    struct Char {
        WCHAR wc;
        // A code of -1 marks a character that must be absent. The yen sign U+00A5 is one of them:
        // code 0x5C belongs to the backslash in this set.
        LONGLONG code;
    } chars[] = {
        {u'A', 0x41},     {u'\\', 0x5C},   {u'~', 0x7E},     {0xFF71, 0xB1},  {0xFF9F, 0xDF},
        {0x3000, 0x8140}, {0x3042, 0x82A0}, {0x30A2, 0x8341}, {0x4E9C, 0x889F}, {0x2460, 0x8740},
        {0x00A5, -1},     {0x20AC, -1},     {0xFFFF, -1},
    };
    for (const Char& c : chars) {
        EXPECT_EQ(GlyphOf(sjis, c.wc), c.code) << std::hex << "U+" << (unsigned)c.wc;
    }
    EXPECT_EQ(GlyphOf(gpGlyphSet, u'A'), 0x41);

    // Disabled here and not left to teardown, so that the block counts can be compared inside the
    // test. The teardown call then finds nothing left to free.
    DisableDriverDeviceFonts();
    EXPECT_EQ(gpGlyphSetArray[0].glyphSet, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the Shift-JIS set is freed at driver disable";
    EXPECT_EQ(plat_EngGetMemBlockCount(), engineBlocks) << "and so is the set of codes 0-255";
}

// Without the resource library's set the double-byte face has none; the
// others keep theirs.
TEST_F(DevFontQueryTest, GlyphSetMissingFromTheResources) {
    ASSERT_TRUE(EnableDriverDeviceFonts());
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    // Only the next resource lookup fails. The double-byte face then gets a null set, while face 1
    // needs no resource and is unaffected; the third query succeeds because the failure is not
    // remembered.
    plat_InjectFailure("EngFindResource", ERROR_RESOURCE_TYPE_NOT_FOUND, 1);
    EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 4, QFT_GLYPHSET, nullptr), nullptr);
    EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 1, QFT_GLYPHSET, nullptr), gpGlyphSet);
    EXPECT_NE(DDI_DrvQueryFontTree((DHPDEV)pdev, 0, 4, QFT_GLYPHSET, nullptr), nullptr) << "tried again";
}

// Glyph-set images as the resource library holds them, good and damaged.
TEST(DevFontGlyphSetImageTest, ImagesHoldTogetherOrAreRefused) {
    struct Image {
        std::vector<BYTE> bytes;
        // Writes the low byte first, so 0x3042 becomes 42 30; the image layout does not depend on
        // how the compiler lays out a struct.
        void U16(unsigned v) {
            bytes.push_back((BYTE)v);
            bytes.push_back((BYTE)(v >> 8));
        }
        void U32(DWORD v) {
            U16(v & 0xFFFF);
            U16(v >> 16);
        }
    };
    // Two runs: U+0041..U+0043 and U+3042, handles 0x41..0x43 and 0x82A0.
    auto Make = [](DWORD glyphs, DWORD runs, std::vector<std::pair<unsigned, unsigned>> runList,
                   std::vector<DWORD> handles) {
        // The image has a 16-byte header, 8 bytes for each run and 4 for each handle, so the good
        // one has 16 + 2 * 8 + 4 * 4 = 48 bytes. The counts are passed apart from the lists so
        // that a damaged image can contradict itself.
        Image im;
        im.U32(0);
        im.U32(0);
        im.U32(glyphs);
        im.U32(runs);
        for (auto [low, count] : runList) {
            im.U16(low);
            im.U16(count);
            im.U32(0xFFFFFFFF); // the place of a pointer: never read
        }
        for (DWORD h : handles) im.U32(h);
        // The size goes into the first header field last, when the length is known. Only its low
        // byte is patched, so an image has to stay below 256 bytes; the largest here has 52.
        im.bytes[0] = (BYTE)im.bytes.size();
        return im.bytes;
    };
    std::vector<BYTE> good = Make(4, 2, {{0x41, 3}, {0x3042, 1}}, {0x41, 0x42, 0x43, 0x82A0});
    DWORD blocks = plat_GetGlobalBlockCount();
    FD_GLYPHSET* set = ComputePsGlyphSet(good.data(), (ULONG)good.size());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 4u);
    EXPECT_EQ(set->cRuns, 2u);
    EXPECT_EQ(GlyphOf(set, u'B'), 0x42);
    EXPECT_EQ(GlyphOf(set, 0x3042), 0x82A0);
    EXPECT_EQ(set->awcrun[1].phg, set->awcrun[0].phg + 3) << "the handles run after run";
    // The size ends right behind the last handle, which leaves no uncounted tail.
    EXPECT_EQ(set->cjThis, (ULONG)((const BYTE*)(set->awcrun[1].phg + 1) - (const BYTE*)set));
    // The set is a block of its own, separate from the image it was read from, and the caller
    // frees it.
    GlobalFree(set);

    // Each case breaks one rule. The huge run count matters for 32-bit arithmetic: 0x20000001 * 8
    // wraps to 8, which would seem to fit. The missing handle leaves 44 bytes where 48 are needed.
    // The wrong glyph count comes with a fifth handle, so the size is sufficient and only the sum
    // of the runs gives it away. The last run starts at U+FFFF with 2 glyphs and would reach
    // U+10000.
    struct Bad {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"shorter than its header", std::vector<BYTE>(good.begin(), good.begin() + 15)},
        {"no runs", Make(0, 0, {}, {})},
        {"runs past the end", Make(4, 3, {{0x41, 3}, {0x3042, 1}}, {})},
        {"a run count near 2^32", Make(4, 0x20000001, {{0x41, 3}, {0x3042, 1}}, {0x41, 0x42, 0x43, 0x82A0})},
        {"handles past the end", Make(4, 2, {{0x41, 3}, {0x3042, 1}}, {0x41, 0x42, 0x43})},
        {"glyph count not the runs'", Make(5, 2, {{0x41, 3}, {0x3042, 1}}, {0x41, 0x42, 0x43, 0x82A0, 0})},
        {"runs out of order", Make(4, 2, {{0x3042, 1}, {0x41, 3}}, {0x82A0, 0x41, 0x42, 0x43})},
        {"runs overlapping", Make(4, 2, {{0x41, 3}, {0x43, 1}}, {0x41, 0x42, 0x43, 0x82A0})},
        {"a run past U+FFFF", Make(4, 2, {{0x41, 3}, {0xFFFF, 2}}, {0x41, 0x42, 0x43, 1, 2})},
    };
    for (const Bad& c : cases) {
        EXPECT_EQ(ComputePsGlyphSet(c.bytes.data(), (ULONG)c.bytes.size()), nullptr) << c.what;
        // A refusal must also release whatever was allocated before the damage was noticed.
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << c.what;
    }
    // A null image with a non-zero length must be refused before the header is read.
    EXPECT_EQ(ComputePsGlyphSet(nullptr, 100), nullptr);
}

// ---------------------------------------------------------------- refusals

TEST_F(DevFontQueryTest, QueriesRefuseBadFacesModesAndPdevs) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    // A shallow copy with one of the two signatures cleared. It shares the heap and pointers of
    // the real PDEV and is not tracked by the fixture, so it must not be freed.
    PDEV forged = *pdev;
    forged.signatureEnd = 0;
    struct Case {
        const char* what;
        PDEV* pdev;
        ULONG face, mode;
    } cases[] = {
        {"no PDEV", nullptr, 1, QFT_GLYPHSET},
        {"a PDEV without its signature", &forged, 1, QFT_GLYPHSET},
        {"face 0", pdev, 0, QFT_GLYPHSET},
        {"a face past the last", pdev, 5, QFT_KERNPAIRS},
        {"a face far past the last", pdev, 0xFFFFFFFF, QFT_KERNPAIRS},
        {"ligatures", pdev, 1, QFT_LIGATURES},
        {"an unknown mode", pdev, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONG_PTR id = 0xdeadbeef;
        // Markers are set afresh before each call, so that an error code or an id left over from
        // the previous case cannot pass for this one's.
        SetLastError(0xdeadbeef);
        EXPECT_EQ(DDI_DrvQueryFontTree((DHPDEV)c.pdev, 0, c.face, c.mode, &id), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_EQ(id, 0u);
        // This skips the ligature and unknown-mode cases, where only the mode is wrong. The face 5
        // cases ask for kerning pairs too, but their face is not 1, so they go on to QueryFont.
        if (c.mode != QFT_GLYPHSET && c.face == 1) continue; // a good face: QueryFont has no mode to refuse
        id = 0xdeadbeef;
        SetLastError(0xdeadbeef);
        EXPECT_EQ(DDI_DrvQueryFont((DHPDEV)c.pdev, 0, c.face, &id), nullptr);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
        EXPECT_EQ(id, 0u);
    }
    // The id pointer is optional: without it the query still returns the record of the first face.
    EXPECT_EQ(DDI_DrvQueryFont((DHPDEV)pdev, 0, 1, nullptr), devfont_Ifi(pdev->devFonts.ntfms[0])) << "no id asked";

    // Glyphs always come as bitmaps.
    EXPECT_EQ(DDI_DrvGetGlyphMode((DHPDEV)pdev, nullptr), (ULONG)FO_GLYPHBITS);
    // The answer needs no PDEV, so null gets the same mode and not an error.
    EXPECT_EQ(DDI_DrvGetGlyphMode(nullptr, nullptr), (ULONG)FO_GLYPHBITS);

    // A model without device fonts has no face to describe, which is no error.
    ASSERT_TRUE(CompileModel(u"NOFONTQ.DDD", devfonttest::kFontModelHead));
    PDEV* bare = MakePdev(u"NOFONTQ.DDD");
    ASSERT_NE(bare, nullptr);
    // MakePdev was used above in place of FontPdev because registration reports FALSE for a model
    // without fonts.
    EXPECT_FALSE(EnablePDEVDeviceFonts(bare));
    SetLastError(0xdeadbeef);
    // The null result comes without an error code, unlike the bad face numbers above, which set
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(QueryFont(bare, 1), nullptr);
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
}

// ---------------------------------------------------------------- glyph data and widths

// Transforms from the faces' notional space (an em of 1000) to device
// pixels: 12 points at 600 dpi (100 pixels to the em) upright, turned by
// 90 and by 30 degrees; 13 and 14 points, where a Swiss face's leading
// changes; a size whose advances pass 12.4 pixels in 16 bits.
constexpr FLOATL kEm12 = 0.1f;
const XFORML kUpright = {kEm12, 0, 0, kEm12, 0, 0};
// Maps the baseline vector (1000, 0) to (0, -100): device y grows downwards, so the text runs up
// the page.
const XFORML kTurned90 = {0, -kEm12, kEm12, 0, 0, 0};
const XFORML kTurned30 = {kEm12 * 0.8660254f, -kEm12 * 0.5f, kEm12 * 0.5f, kEm12 * 0.8660254f, 0, 0};
// Points become pixels per unit: 13 * 600 / 72 = 108.33 pixels to the em, divided by 1000 units;
// 14 points give 116.67 pixels.
constexpr FLOATL kEm13 = 13 * 600 / 72.0f / 1000, kEm14 = 14 * 600 / 72.0f / 1000;
const XFORML kPoints13 = {kEm13, 0, 0, kEm13, 0, 0};
const XFORML kPoints14 = {kEm14, 0, 0, kEm14, 0, 0};
// Five pixels to the unit make an em of 5000 pixels. The unsigned 12.4 format ends just below
// 4096, so a width of 667 units still fits with 3335 pixels, but 1015 units do not.
const XFORML kHuge = {5, 0, 0, 5, 0, 0};

class DevFontDataTest : public DevFontQueryTest {
protected:
    // Font objects are created over the IFIMETRICS in a PDEV's metrics blocks, so they are deleted
    // before the base teardown frees the PDEVs.
    void TearDown() override {
        for (FONTOBJ* f : fonts_) plat_EngDeleteFontObj(f);
        DevFontQueryTest::TearDown();
    }
    // The face number must lie between 1 and ntfmCount, since face - 1 indexes ntfms without a
    // check. Objects that were made are kept in fonts_, so a test may use one without deleting it.
    FONTOBJ* Font(PDEV* pdev, ULONG face, const XFORML& m) {
        FONTOBJ* f = plat_EngCreateDeviceFontObj(face, devfont_Ifi(pdev->devFonts.ntfms[face - 1]), &m);
        EXPECT_NE(f, nullptr) << plat_ErrorName(GetLastError());
        if (f) fonts_.push_back(f);
        return f;
    }
    std::vector<FONTOBJ*> fonts_;
};

// Widths of the glyph handles: the metrics block's for its codes (8-bit
// from the width table, double-byte from its tables), the average where
// the block has none; advances and ink in 28.4 pixels, rounded.
TEST_F(DevFontDataTest, GlyphDataOfEachWidthSource) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    struct Case {
        const char* what;
        ULONG face;
        const XFORML* m;
        HGLYPH hg;
        // Values are 28.4 fixed point after rounding to whole pixels: 667 units at 0.1 are 66.7
        // pixels, rounded to 67, and 67 * 16 = 1072. The sans ink top is 905 units, 90.5 pixels,
        // rounded to 91, hence 1456. Under the 30 degree turn each component is rounded by itself:
        // 57.8 becomes 58 * 16 = 928 and 33.35 becomes 33 * 16 = 528.
        FIX advance, dx, dy, inkTop, inkBottom;
    } cases[] = {
        {"Sans A upright: 66.7 pixels", 1, &kUpright, 0x41, 1072, 1072, 0, 1456, -336},
        {"Sans A turned by 90 degrees", 1, &kTurned90, 0x41, 1072, 0, -1072, 1456, -336},
        {"Sans A turned by 30 degrees", 1, &kTurned30, 0x41, 1072, 928, -528, 1456, -336},
        {"Sans space", 1, &kUpright, 0x20, 448, 448, 0, 1456, -336},
        {"Sans: a code the block lacks takes the average (523)", 1, &kUpright, 0x100, 832, 832, 0, 1456, -336},
        {"Gothic: a one-byte code", 4, &kUpright, 0x41, 800, 800, 0, 1408, -192},
        {"Gothic: a kanji of a default-width range", 4, &kUpright, 0x889F, 1600, 1600, 0, 1408, -192},
        {"Gothic: a code of an area", 4, &kUpright, 0x8740, 1600, 1600, 0, 1408, -192},
        {"Gothic: a single width", 4, &kUpright, 0x8160, 1600, 1600, 0, 1408, -192},
        {"Gothic: a code no table has takes the average (500)", 4, &kUpright, 0x8540, 800, 800, 0, 1408, -192},
        {"Gothic: beyond 16 bits takes the average", 4, &kUpright, 0x1889F, 800, 800, 0, 1408, -192},
    };
    // The last case guards against cutting the handle to 16 bits: 0x1889F would then be 0x889F, a
    // kanji with an advance of 1600, and not the 800 of the average.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FONTOBJ* f = Font(pdev, c.face, *c.m);
        ASSERT_NE(f, nullptr);
        GLYPHDATA gd;
        // The fill pattern makes a field the call leaves untouched differ from the expected
        // values.
        memset(&gd, 0xCD, sizeof gd);
        // The result is 0 because no bitmap buffer is given and no bitmap bytes are reported; the
        // metrics arrive in the GLYPHDATA alone.
        EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)pdev, f, QFD_GLYPHANDBITMAP, c.hg, &gd, nullptr, 0), 0);
        EXPECT_EQ(gd.hg, c.hg);
        EXPECT_EQ(gd.fxD, c.advance);
        EXPECT_EQ(gd.fxAB, c.advance);
        EXPECT_EQ(gd.fxA, 0);
        EXPECT_EQ(gd.fxInkTop, c.inkTop);
        EXPECT_EQ(gd.fxInkBottom, c.inkBottom);
        // The advance vector is 64-bit with the 28.4 value in the high half, so the low halves
        // have to be 0.
        EXPECT_EQ(gd.ptqD.x.u.HighPart, c.dx);
        EXPECT_EQ(gd.ptqD.y.u.HighPart, c.dy);
        EXPECT_EQ(gd.ptqD.x.u.LowPart | gd.ptqD.y.u.LowPart, 0u);

        USHORT width = 0xCDCD;
        HGLYPH hg = c.hg;
        // The advance is measured along the baseline, so it stays 1072 for the sans A whether the
        // face is upright or turned.
        EXPECT_TRUE(DDI_DrvQueryAdvanceWidths((DHPDEV)pdev, f, QAW_GETWIDTHS, &hg, &width, 1));
        EXPECT_EQ(width, (USHORT)c.advance) << "the same advance in 12.4";
    }

    // Several glyphs at once; an advance beyond 16 bits is held at the
    // largest 12.4 value.
    FONTOBJ* upright = Font(pdev, 1, kUpright);
    FONTOBJ* huge = Font(pdev, 1, kHuge);
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(huge, nullptr);
    HGLYPH glyphs[] = {0x41, 0x20, 0x40};
    // The fourth element is a guard: three widths are asked for, and it must keep its value.
    USHORT widths[4] = {0, 0, 0, 0xBEEF};
    EXPECT_TRUE(DDI_DrvQueryAdvanceWidths((DHPDEV)pdev, upright, QAW_GETEASYWIDTHS, glyphs, widths, 3));
    EXPECT_EQ(widths[0], 1072);
    EXPECT_EQ(widths[1], 448);
    EXPECT_EQ(widths[2], 1632) << "1015 units: 101.5 pixels, rounded";
    EXPECT_EQ(widths[3], 0xBEEF) << "nothing past the count";
    EXPECT_TRUE(DDI_DrvQueryAdvanceWidths((DHPDEV)pdev, huge, QAW_GETWIDTHS, glyphs, widths, 3));
    EXPECT_EQ(widths[0], 53360) << "3335 pixels";
    // 5075 pixels would be 81200 in 12.4, above 65535. The held value 0xFFF0 is 4095 whole pixels
    // with a fraction of 0, not the all-ones 0xFFFF.
    EXPECT_EQ(widths[2], 0xFFF0) << "5075 pixels do not fit 12.4 in 16 bits";
}

// The extents of each kind of face: leadings of proportional faces by
// family and size, none for fixed pitch; the fixed-pitch advance; the
// ascender and descender, the underline and strike-out.
TEST_F(DevFontDataTest, MaxExtentsOfEachKindOfFace) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    // Leading is set in points, so the vertical resolution takes part in the result; it is fixed
    // here so that the expected pixels do not hang on the model's default.
    SetItem(pdev, DDM_YRESOLUTION, 600);
    struct Case {
        const char* what;
        ULONG face;
        const XFORML* m;
        // For proportional faces the two add up to the leading in whole pixels: 2 points at 600
        // dpi are 16.7, rounded to 17 or 272 in 28.4. The sans has 117 units of internal leading,
        // 12 pixels or 192, so 80 is left as external. At 13 points 3 points are 25 pixels, 400 =
        // 208 + 192.
        LONG extLeading, intLeading;
        ULONG cxMax;
        // The single advance, in whole pixels, for a face where every glyph has the same one: 600
        // units give 60. It is 0 for proportional faces and also for the Gothic with its two
        // widths.
        LONG lD;
        FIX ascender, descender;
        // These are vectors with y downwards, so the underline is positive and the strike-out
        // negative. Upright, the sans underline is 36 units down, 3.6 pixels, rounded to 4. Turned
        // by 30 degrees, the same vector splits into 1.8 and 3.1 and becomes {2, 3}.
        POINTL underline, strikeOut, thickness;
    } cases[] = {
        {"Sans (Swiss) at 12 points: 2 points of leading", 1, &kUpright, 80, 192, 102, 0, 1456, 336, {0, 4}, {0, -18}, {0, 7}},
        {"Sans at 13 points: 3 points", 1, &kPoints13, 192, 208, 110, 0, 1568, 368, {0, 4}, {0, -20}, {0, 8}},
        {"Sans at 14 points: 4 points", 1, &kPoints14, 304, 224, 118, 0, 1696, 400, {0, 4}, {0, -21}, {0, 9}},
        {"Serif (Roman): 2 points", 2, &kUpright, 96, 176, 95, 0, 1424, 352, {0, 3}, {0, -17}, {0, 5}},
        {"Mono: fixed pitch, no leading, one advance", 3, &kUpright, 0, 0, 60, 60, 1328, 272, {0, 3}, {0, -31}, {0, 5}},
        {"Gothic: double-byte fixed pitch, no leading", 4, &kUpright, 0, 0, 100, 0, 1408, 192, {0, 3}, {0, -38}, {0, 5}},
        {"Sans turned by 30 degrees", 1, &kTurned30, 80, 192, 102, 0, 1456, 336, {2, 3}, {-9, -16}, {4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FONTOBJ* f = Font(pdev, c.face, *c.m);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)pdev, f, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124)
            << "no buffer: the size";
        FD_DEVICEMETRICS m;
        // Filled again after the size query, so the values checked below can come only from the
        // second call.
        memset(&m, 0xCD, sizeof m);
        EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)pdev, f, QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
        EXPECT_EQ(m.flRealizedType, 0u);
        EXPECT_EQ(m.lNonLinearExtLeading, c.extLeading);
        EXPECT_EQ(m.lNonLinearIntLeading, c.intLeading);
        EXPECT_EQ(m.cxMax, c.cxMax);
        EXPECT_EQ(m.lD, c.lD);
        EXPECT_EQ(m.fxMaxAscender, c.ascender);
        EXPECT_EQ(m.fxMaxDescender, c.descender);
        EXPECT_EQ(m.ptlUnderline1.x, c.underline.x);
        EXPECT_EQ(m.ptlUnderline1.y, c.underline.y);
        EXPECT_EQ(m.ptlStrikeOut.x, c.strikeOut.x);
        EXPECT_EQ(m.ptlStrikeOut.y, c.strikeOut.y);
        EXPECT_EQ(m.ptlULThickness.x, c.thickness.x);
        EXPECT_EQ(m.ptlULThickness.y, c.thickness.y);
        EXPECT_EQ(m.ptlSOThickness.x, c.thickness.x);
        EXPECT_EQ(m.ptlSOThickness.y, c.thickness.y);
        // Unit vectors along the transformed baseline and ascent.
        POINTL base, side;
        // One em along the baseline and one em upwards, where negative y points up. Upright at 12
        // points the first becomes (1600, 0) in 28.4, with length 1600 and unit vector (1, 0).
        POINTL in[2] = {{1000, 0}, {0, -1000}};
        XFORMOBJ* pxo = FONTOBJ_pxoGetXform(f);
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in[0], &base));
        ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in[1], &side));
        // The unit vector is scaled back by the vector's length and compared with the vector
        // itself, which avoids a division in the test.
        EXPECT_NEAR(m.pteBase.x * iHipot(base.x, base.y), base.x, 1e-2);
        EXPECT_NEAR(m.pteBase.y * iHipot(base.x, base.y), base.y, 1e-2);
        EXPECT_NEAR(m.pteSide.x * iHipot(side.x, side.y), side.x, 1e-2);
        EXPECT_NEAR(m.pteSide.y * iHipot(side.x, side.y), side.y, 1e-2);
    }

    // A vertical resolution of 0 is the horizontal one.
    SetItem(pdev, DDM_YRESOLUTION, 0);
    FD_DEVICEMETRICS m = {};
    EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)pdev, Font(pdev, 1, kUpright), QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
    // The same 80 as at 600 dpi. Taken literally, a resolution of 0 would make 2 points vanish and
    // give another external leading.
    EXPECT_EQ(m.lNonLinearExtLeading, 80);
}

TEST_F(DevFontDataTest, GlyphQueriesRefuseBadArguments) {
    PDEV* pdev = FontPdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(pdev, nullptr);
    FONTOBJ* f = Font(pdev, 1, kUpright);
    ASSERT_NE(f, nullptr);
    FONTOBJ stranger = *f; // a font object the engine never made: no transform
    // Copies of a good object with the face number changed, one above the four faces and one at 0,
    // so that the face is the one thing wrong with them.
    FONTOBJ beyond = *f;
    beyond.iFace = 5;
    FONTOBJ none = *f;
    none.iFace = 0;
    PDEV forged = *pdev;
    // Clears the leading signature, where the face query test clears the closing one; either alone
    // must be enough for a refusal.
    forged.signature = 0;
    GLYPHDATA gd;
    FD_DEVICEMETRICS dm;
    HGLYPH hg = 0x41;
    USHORT width = 0;

    struct DataCase {
        const char* what;
        PDEV* pdev;
        FONTOBJ* font;
        ULONG mode;
        GLYPHDATA* gd;
        PVOID pv;
        ULONG cj;
        // Two cases expect 0 and not -1: a missing font object, which also sets an error, and a
        // missing GLYPHDATA, which sets none because a glyph query may be made without asking for
        // the metrics.
        LONG result;
        DWORD error; // 0xdeadbeef: none set; 0: the engine's, not checked
    } data[] = {
        {"no font object", pdev, nullptr, QFD_GLYPHANDBITMAP, &gd, nullptr, 0, 0, ERROR_INVALID_PARAMETER},
        {"no PDEV", nullptr, f, QFD_GLYPHANDBITMAP, &gd, nullptr, 0, -1, ERROR_INVALID_PARAMETER},
        {"a forged PDEV", &forged, f, QFD_GLYPHANDBITMAP, &gd, nullptr, 0, -1, ERROR_INVALID_PARAMETER},
        {"face 0", pdev, &none, QFD_GLYPHANDBITMAP, &gd, nullptr, 0, -1, ERROR_INVALID_PARAMETER},
        {"a face past the last", pdev, &beyond, QFD_MAXEXTENTS, nullptr, &dm, sizeof dm, -1, ERROR_INVALID_PARAMETER},
        {"no transform", pdev, &stranger, QFD_GLYPHANDBITMAP, &gd, nullptr, 0, -1, 0},
        {"outlines", pdev, f, QFD_GLYPHANDOUTLINE, &gd, nullptr, 0, -1, 0xdeadbeef},
        {"an unknown mode", pdev, f, 9, &gd, &dm, sizeof dm, -1, 0xdeadbeef},
        {"no GLYPHDATA", pdev, f, QFD_GLYPHANDBITMAP, nullptr, nullptr, 0, 0, 0xdeadbeef},
        {"extents into a short buffer", pdev, f, QFD_MAXEXTENTS, nullptr, &dm, sizeof dm - 1, -1,
         ERROR_INSUFFICIENT_BUFFER},
    };
    for (const DataCase& c : data) {
        SCOPED_TRACE(c.what);
        // dm is shared by the cases, so it is filled again before each call. Its first byte must
        // survive a refusal, including the one for a buffer a single byte too short.
        memset(&dm, 0xCD, sizeof dm);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(DDI_DrvQueryFontData((DHPDEV)c.pdev, c.font, c.mode, hg, c.gd, c.pv, c.cj), c.result);
        // The transform case has 0 here, as the error code comes from the engine and is not the
        // driver's to promise.
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(((BYTE*)&dm)[0], 0xCD) << "nothing written";
    }

    struct WidthCase {
        const char* what;
        PDEV* pdev;
        FONTOBJ* font;
        ULONG mode;
        HGLYPH* glyphs;
        USHORT* widths;
        // A count of 0 succeeds even with the object that has no transform, which shows that the
        // transform is not needed until there is a glyph to measure. With a count of 1 the same
        // object fails.
        ULONG count;
        BOOL result;
        DWORD error; // as above
    } widths[] = {
        {"no font object", pdev, nullptr, QAW_GETWIDTHS, &hg, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"no handles", pdev, f, QAW_GETWIDTHS, nullptr, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"no output", pdev, f, QAW_GETWIDTHS, &hg, nullptr, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"an unknown mode", pdev, f, 2, &hg, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"no PDEV", nullptr, f, QAW_GETWIDTHS, &hg, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"a forged PDEV", &forged, f, QAW_GETWIDTHS, &hg, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"a face past the last", pdev, &beyond, QAW_GETWIDTHS, &hg, &width, 1, FALSE, ERROR_INVALID_PARAMETER},
        {"no glyphs", pdev, &stranger, QAW_GETWIDTHS, &hg, &width, 0, TRUE, 0xdeadbeef},
        {"no transform", pdev, &stranger, QAW_GETWIDTHS, &hg, &width, 1, FALSE, 0},
    };
    for (const WidthCase& c : widths) {
        SCOPED_TRACE(c.what);
        // The table above holds the address of this variable, so resetting it prepares the output
        // of the next case. It must keep the marker after each call, the successful one with no
        // glyphs included.
        width = 0xCDCD;
        SetLastError(0xdeadbeef);
        EXPECT_EQ(DDI_DrvQueryAdvanceWidths((DHPDEV)c.pdev, c.font, c.mode, c.glyphs, c.widths, c.count), c.result);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(width, 0xCDCD) << "nothing written";
    }
}

// ---------------------------------------------------------------- faces of fixture models

// Record pairs that share a device name show the first only; the second is
// still a device font for the text output and the substitution.
TEST_F(DevFontQueryTest, RepeatedDeviceNameShowsTheFirstRecordOnly) {
    // The first, second and fourth records share the name RepDev. Only neighbours are compared, so
    // the second is hidden behind the first, but the fourth, which follows OtherDev, is shown.
    PDEV* pdev = FixturePdev(u"DEVREP.DDD", R"(
font 1 "Regular"
  metrics qfm
    face "Rep"
    device "RepDev"
    font-id "0021"
  end
font 2 "Regular again"
  metrics qfm
    face "Rep Two"
    device "RepDev"
    font-id "0022"
  end
font 3 "Other"
  metrics qfm
    face "Other"
    device "OtherDev"
    font-id "0023"
  end
font 4 "First again"
  metrics qfm
    face "Rep Three"
    device "RepDev"
    font-id "0024"
  end
)");
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->devFonts.count, 4u) << "every record is a device font";
    ASSERT_EQ(pdev->devFonts.ntfmCount, 3u) << "only the record right after its twin is hidden";
    const char* faces[] = {"Rep", "Other", "Rep Three"};
    // The font ids are hexadecimal text in the description: "0021" is read as 0x21. Id 0x22 is
    // missing because its record is hidden.
    DWORD ids[] = {0x21, 0x23, 0x24};
    for (ULONG i = 0; i < 3; ++i) {
        IFIMETRICS* ifi = QueryFont(pdev, i + 1);
        ASSERT_NE(ifi, nullptr);
        EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), faces[i]);
        EXPECT_EQ(pdev->devFonts.ntfms[i]->fontId, ids[i]);
    }
    // Indexes count all records from 0, while face numbers count the shown ones from 1. The third
    // record therefore has index 2 but is face 2, and the two numberings must not be mixed.
    EXPECT_EQ(FontID2FontIndex(pdev, 0x22), 1) << "the hidden record is found by its font id";
}

// Values the metrics block gives in other forms: weights outside 1..1000,
// attributes, slant, averages to work out, double-byte sets without widths.
TEST_F(DevFontQueryTest, MetricsInTheirOtherForms) {
    // Each record leaves out or distorts a few metrics, and the checks below go through them face
    // by face. All five have different device names, so none is hidden and the face numbers match
    // the records.
    PDEV* pdev = FixturePdev(u"DEVFORMS.DDD", R"(
font 1 "Zero weight"
  metrics qfm
    weight 0
    face "W0"
    device "W0"
    font-id "1"
  end
font 2 "Heavy"
  metrics qfm
    weight 1200
    underline 1
    strikeout 1
    face "W1200"
    device "W1200"
    font-id "2"
  end
font 3 "Slanted"
  metrics qfm
    weight 900
    pitch-family 0x42
    ascent 700
    internal-leading 50
    external-leading 90
    max-width 120
    chars 0x41 0x44 1 2
    face "Slant"
    device "Slant"
    font-id "3"
    extended 0 0 0 0 0 0 0 0 0 0 0 -12 0 0 0 0 0 0 0 0 0 0 0 0 0 0
    widths 100 201 300 0x8010
  end
font 4 "Hangeul"
  metrics qfm
    charset 129
    pitch-family 0x30
    max-width 1000
    face "Han"
    device "Han"
    font-id "4"
  end
font 5 "Shift-JIS without widths"
  metrics qfm
    charset 128
    pitch-family 0x30
    max-width 1000
    face "Mincho"
    device "Mincho"
    font-id "5"
  end
)");
    ASSERT_NE(pdev, nullptr);
    ASSERT_EQ(pdev->devFonts.ntfmCount, 5u);

    IFIMETRICS* w0 = QueryFont(pdev, 1);
    IFIMETRICS* w1200 = QueryFont(pdev, 2);
    ASSERT_NE(w0, nullptr);
    ASSERT_NE(w1200, nullptr);
    // A weight of 0 and one of 1200 both lie outside 1..1000 and are replaced by the normal weight
    // 400.
    EXPECT_EQ(w0->usWinWeight, 400);
    EXPECT_EQ(w1200->usWinWeight, 400);
    EXPECT_EQ(w1200->panose.bWeight, 5);
    EXPECT_EQ(w1200->fsSelection, FM_SEL_UNDERSCORE | FM_SEL_STRIKEOUT);
    EXPECT_EQ(w0->panose.bFamilyType, 0) << "no family";

    IFIMETRICS* slant = QueryFont(pdev, 3);
    ASSERT_NE(slant, nullptr);
    EXPECT_EQ(slant->usWinWeight, 900);
    EXPECT_EQ(slant->panose.bWeight, 10);
    // The limit of 1000 applies to the weight as stored, not to the simulated one: 900 + 300 stays
    // 1200.
    EXPECT_EQ(Diff(slant, 0)->usWinWeight, 1200) << "bold adds 300 to any weight";
    EXPECT_EQ(slant->lItalicAngle, -12);
    EXPECT_EQ(slant->ptlCaret.x, 1);
    EXPECT_EQ(slant->ptlCaret.y, 2);
    // The average of 100, 201, 300 and 0 (a negative width), rounded; the
    // maximum raised to it when below.
    EXPECT_EQ(slant->fwdAveCharWidth, 150);
    // The widths are (100 + 201 + 300 + 0) / 4 = 150.25, rounded to 150. The stored maximum of 120
    // is below that, so it is raised here.
    EXPECT_EQ(slant->fwdMaxCharInc, 150);
    EXPECT_EQ(slant->rclFontBox.right, 120) << "the font box keeps the stored maximum";
    // 90 - 50 = 40; the sample faces all have 0 here, so this record is the one that exercises the
    // subtraction.
    EXPECT_EQ(slant->fwdMacLineGap, 40) << "external less internal leading";
    // Internal leading less ascent plus the em: 50 - 700 + 1000 = 350.
    EXPECT_EQ(slant->fwdWinDescender, 350);
    // The last two numbers of the chars line count from the first code: 0x41 + 1 = 0x42 for the
    // default character and 0x41 + 2 = 0x43 for the break character.
    EXPECT_EQ(slant->chDefaultChar, 0x42);
    EXPECT_EQ(slant->chBreakChar, 0x43);
    EXPECT_EQ(slant->wcDefaultChar, u'B');
    EXPECT_EQ(slant->wcBreakChar, u'C');
    EXPECT_EQ(slant->jWinPitchAndFamily, 0x42);
    NTFM* slanted = pdev->devFonts.ntfms[2];
    EXPECT_EQ(slanted->widths[0x41], 100);
    EXPECT_EQ(slanted->widths[0x44], 0) << "bit 15: a negative width counts as 0";
    // Code 0x20 lies below the first code 0x41, so it takes the width of the default character
    // 0x42, the second entry of the table.
    EXPECT_EQ(slanted->widths[0x20], 201) << "outside the table: the default character's";

    IFIMETRICS* han = QueryFont(pdev, 4);
    ASSERT_NE(han, nullptr);
    EXPECT_EQ(han->flInfo, kDoubleByteFixed) << "double-byte fixed pitch, not constant width";
    EXPECT_EQ(han->wcLastChar, 0x2122) << "only Shift-JIS has its own character range";
    // One-byte characters of a double-byte face are taken as half the full width, 1000 / 2, where
    // a single-byte face without a table would have the whole maximum.
    EXPECT_EQ(pdev->devFonts.ntfms[3]->widths[0x41], 500) << "no width table: half the maximum";
    EXPECT_EQ(pdev->devFonts.ntfms[3]->widths[0xFF], 500);

    IFIMETRICS* sjis = QueryFont(pdev, 5);
    ASSERT_NE(sjis, nullptr);
    EXPECT_EQ(sjis->flInfo, kDoubleByteFixed);
    // Without a width table the Shift-JIS face still reports the character range and the default
    // character of its character set, the same as the sample Gothic.
    EXPECT_EQ(sjis->wcLastChar, 0xFFE5);
    EXPECT_EQ(sjis->chDefaultChar, 0xA5);
    EXPECT_EQ(pdev->devFonts.ntfms[4]->widths[0x41], 500) << "no width table: half the maximum";
}

} // namespace

// ---------------------------------------------------------------- installed TrueType families

namespace {

// Two faces of Debian's fonts-dejavu-core in the test's font folder; false
// where the machine has none.
bool InstallTwoFamilies(const std::string& root) {
    const char* folder = "/usr/share/fonts/truetype/dejavu";
    std::string dir = root + "/devfont-fonts";
    // The result is not looked at: if the folder could not be made, the first symlink fails and
    // the function returns false.
    mkdir(dir.c_str(), 0777);
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSerif.ttf"}) {
        std::string from = std::string(folder) + "/" + f;
        if (access(from.c_str(), R_OK) != 0 || symlink(from.c_str(), (dir + "/" + f).c_str()) != 0) return false;
    }
    // Exactly two fonts have to be taken up, as the test compares the whole family list with these
    // two names.
    return plat_InstallFonts(dir.c_str()) == 2;
}

// The names of a double-NUL-terminated list.
std::vector<std::string> Families(LPCWSTR list) {
    std::vector<std::string> names;
    // Each step skips a name and its NUL, and the empty name at the end stops the loop. A null
    // list, which stands for no families, gives an empty vector.
    for (LPCWSTR f = list; f && *f; f += std::char_traits<char16_t>::length(f) + 1) names.push_back(Utf8(f));
    return names;
}

} // namespace

// A device face that is an installed TrueType family is left to the
// TrueType face: not shown to applications, still a device font for the
// substitution. The face names compare exactly.
TEST_F(DevFontQueryTest, InstalledTrueTypeFamilyHidesTheDeviceFace) {
    const std::string fonts = R"(
font 1 "As TrueType"
  metrics qfm
    face "DejaVu Sans"
    device "DVSans"
    font-id "31"
  end
font 2 "Own"
  metrics qfm
    face "MRL Own"
    device "Own"
    font-id "32"
  end
font 3 "Other case"
  metrics qfm
    face "dejavu serif"
    device "DVSerif"
    font-id "33"
  end
)";
    // Made before any font is installed. This PDEV shows that the three faces are visible by
    // themselves, so a face missing later is due to the installed families.
    PDEV* before = FixturePdev(u"DEVTT.DDD", fonts);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(GetSystemTrueTypeFontFamilyList(), nullptr) << "a root without font files has no families";
    EXPECT_EQ(before->devFonts.ntfmCount, 3u) << "nothing installed hides a face";

    // The skip comes after the checks that need no font files, so those still run on a machine
    // without them.
    if (!InstallTwoFamilies(Root())) GTEST_SKIP() << "no DejaVu font files: install fonts-dejavu-core";
    DWORD blocks = plat_GetGlobalBlockCount();
    LPWSTR list = GetSystemTrueTypeFontFamilyList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Families(list), (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif"}));
    GlobalFree(list);
    // The list is built in a GlobalAlloc block, so one failed allocation has to give null and
    // leave no block behind.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(GetSystemTrueTypeFontFamilyList(), nullptr) << "no memory for the list";
    plat_ClearFaults();
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the list is the caller's, and nothing else stays";

    // The compiled model is still in the driver directory and is opened again. MakePdev is used
    // without FontPdev so that blocks can be counted between making the PDEV and registering its
    // fonts.
    PDEV* pdev = MakePdev(u"DEVTT.DDD");
    ASSERT_NE(pdev, nullptr);
    blocks = plat_GetGlobalBlockCount();
    ASSERT_TRUE(EnablePDEVDeviceFonts(pdev));
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "the registration frees the list";
    EXPECT_EQ(pdev->devFonts.count, 3u);
    // Three records but two faces: the first is hidden, so the shown faces begin with the record
    // of font id 0x32.
    ASSERT_EQ(pdev->devFonts.ntfmCount, 2u);
    EXPECT_EQ(Utf8(pdev->devFonts.fonts[0].faceName), "DejaVu Sans");
    EXPECT_EQ(pdev->devFonts.ntfms[0]->fontId, 0x32u);
    // The record says "dejavu serif" and the installed family is "DejaVu Serif", so an exact
    // comparison finds no match and the face stays visible.
    EXPECT_EQ(pdev->devFonts.ntfms[1]->fontId, 0x33u) << "another case is another name";
    // Hidden from applications only: the record keeps its place at index 0 and can still be found
    // by its id.
    EXPECT_EQ(FontID2FontIndex(pdev, 0x31), 0);
}
