// The job's colour conversion on the colour sample model's settings: the
// request flags and what they build, text and graphics objects converted,
// the image flags and the colour engine's batches (decided, flushed through
// the list's own flush, and converted with the engine's calls read back from
// its log), a broken ICC profile answered from the warning box.
#include "colorconv.h"
#include "colorjudge.h"
#include "ddm_ids.h"
#include "icc_maker.h"
#include "imagelink.h"
#include "mrltest_printers.h"
#include "render_fixture.h"
#include "resource_lib.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace mrltest;

namespace {

using Pixels = std::vector<BYTE>; // blue, green, red per pixel
using Lines = std::vector<std::string>;

// Settings of the colour conversion beyond the names of ddm_ids.h.
constexpr WORD kBrightness = DDM_COLORADJ1; // + 0 all, 1 text, 2 graphics, 3 images
// The offsets of brightness hold here and for contrast too: kSaturation + 2 is the graphics value,
// kContrast + 3 the image value, and offset 0 serves all objects while the per-object switch is
// off.
constexpr WORD kSaturation = DDM_COLORADJ2;
constexpr WORD kContrast = DDM_COLORADJ3;
// 0 leaves correction off, 1 asks for the preset built from kWhitePoint and kGamma, 2 asks for the
// ICC profiles. The two later settings have no effect on the request unless this one is 1.
constexpr WORD kCorrection = 286;
// An index into a table, not a temperature: 0 stands for 5000, 1 for 6500, 2 for 9300. Index 4 is
// past the end, and the preset is then not requested at all.
constexpr WORD kWhitePoint = 287;
// Also an index: 0 gives the code 10, 3 gives 22, 4 gives 26. Index 6 is past the table and
// cancels the preset, even with a valid white point.
constexpr WORD kGamma = 288;
// Read together with black-and-white output: 3 blackens text and graphics alike, while 1 leaves
// graphics to the ordinary correction.
constexpr WORD kColorToBlack = 454;
constexpr WORD kGreyTreatment = 455;
// A switch without its path builds nothing: with kCorrection at 2, kUseSource and kUseImage both
// on but no path set, the request stays 0.
constexpr WORD kUseSource = 1303;
constexpr WORD kUseImage = 1304;
// Makes images take the source path instead of their own. It still needs kUseImage, and it works
// when kUseSource is off.
constexpr WORD kImageIsSource = 1305;
constexpr WORD kGreyText = 1326;
constexpr WORD kGreyGraphics = 1327;
// The two paths are text items, set with SetText. ColourPdev does not reset them, so the case
// "profiles without paths" relies on a new PDEV having none.
constexpr WORD kSourcePath = 1832;
constexpr WORD kImagePath = 1833;

constexpr WORD kColour = 2, kBlackAndWhite = 1; // DDM_COLORMODE

// The engine's image kinds of a plain 24-bit source copy.
constexpr DWORD kBpp = 24, kSurface = 2, kSourceCopy = 0xCC, kKind = 1;

// Every flush of the test lists: the images each took, then the list emptied.
std::vector<LONG> g_flushed;
// What TestFlush answers. A test sets it to -1 to make the next flush fail, and SetUp puts it back
// to 0 because it is shared by the whole program.
int g_flushResult = 0;
// Stands in for the writer of a batch. The count has to be read before the list is emptied. The
// list is emptied even when the answer is a failure, so a test that needs a waiting image
// afterwards must hold a new one.
int TestFlush(PDEV* pdev, int) {
    g_flushed.push_back(pdev->pendingImages->count);
    Imagelink_FreeAllElements(pdev->pendingImages);
    return g_flushResult;
}

// The reference result: runs the transform directly on a copy, past all the choosing that
// ColorConv does. The size is handed over in pixels, so 6 bytes are 2 pixels, and the length of
// the input must be a multiple of 3.
Pixels Converted(const CST* cst, const Pixels& in) {
    Pixels out(in.size());
    doz_CST_Conv_sBGR(cst, in.data(), out.data(), (DWORD)(in.size() / 3));
    return out;
}

// Holds one set of conversion parameters, one colour judge and one pending list per test, and lets
// them go in TearDown even if the test stopped early. The sample engine is steered through
// environment variables and watched through its log file, so both must be in place before Create
// loads it.
class ColorConvTest : public rendertest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to
        // be asked for here before its results are used.
        if (HasFatalFailure()) return;
        log_ = Root() + "/mrlcolor.log";
        setenv("MRLCOLOR_LOG", log_.c_str(), 1);
        // The switches belong to the process, not to the fixture: one left set would make the
        // engine fail, or find nothing to convert, in a test that never asked for it.
        unsetenv("MRLCOLOR_FAIL");
        unsetenv("MRLCOLOR_NOTHING");
        g_flushed.clear();
        g_flushResult = 0;
        ASSERT_EQ(ColorJudge_InitColorJudgeInfo(&judge_), 0);
    }
    // Disposing the parameters calls into the engine, so it comes first, while the log variable is
    // still set. Each pointer may still be null here. The PDEV that the list was attached to goes
    // last, with the base class.
    void TearDown() override {
        ColorConv_DisposeParam(&param_);
        Imagelink_FreeImagelink(&list_);
        ColorJudge_DisposeColorJudgeInfo(&judge_);
        unsetenv("MRLCOLOR_LOG");
        unsetenv("MRLCOLOR_FAIL");
        unsetenv("MRLCOLOR_NOTHING");
        PdevTest::TearDown();
    }

    // The colour model's PDEV in colour with colour matching on (the
    // adjustments are available) and every colour setting off.
    PDEV* ColourPdev() {
        PDEV* p = MakePdev(MRLTEST_COLOR_MODEL);
        if (!p) return nullptr;
        SetItem(p, DDM_COLORMODE, kColour);
        // 2 is the value with which the adjustments are available. With 1, the case "without
        // colour matching" expects no request even though a mask and a brightness are set.
        SetItem(p, DDM_COLORMATCHING, 2);
        SetItem(p, DDM_PER_OBJECT_COLORADJ, 0);
        SetItem(p, DDM_COLORADJ_MASK, 0);
        // Clears the brightness, saturation and contrast values of all objects at one go, so that
        // a test has to set just the value it is about and the model's own defaults cannot add a
        // request.
        for (WORD id = DDM_COLORADJ_FIRST; id <= DDM_COLORADJ_LAST; ++id) SetItem(p, id, 0);
        for (WORD id : {kCorrection, kWhitePoint, kGamma, DDM_COLORENGINE_USE, kColorToBlack, kGreyTreatment})
            SetItem(p, id, 0);
        for (WORD id : {kUseSource, kUseImage, kImageIsSource, kGreyText, kGreyGraphics}) SetItem(p, id, 0);
        return p;
    }
    // Adjustments are signed but items are passed unsigned. The cast keeps the low 16 bits, so -20
    // goes in as 0xFFEC with no sign carried into a wider value.
    void SetShort(PDEV* p, WORD id, SHORT v) { SetItem(p, id, (WORD)v); }

    // Overwrites whatever param_ holds, so a second Create in one test needs
    // ColorConv_DisposeParam first, or the earlier block and its transforms are lost. The settings
    // must be in the DEVMODE before this call, since the request and the transforms are made from
    // them here.
    int Create(PDEV* p, HMODULE resource) {
        return ColorConv_CreateParam(&param_, &p->jobDevmode, resource, p->printer);
    }
    // The usual form, with the resource library that supplies the text of the warning box. The
    // other form lets a test pass null and get the fallback text.
    int Create(PDEV* p) { return Create(p, resource_get_hInstance()); }

    // A pending-image list on the PDEV, flushed by TestFlush.
    Imagelink* List(PDEV* p) {
        // The new list replaces the one in list_, so a test that calls this in a loop has to free
        // the list at the end of each round.
        EXPECT_EQ(Imagelink_AllocImagelink(&list_), IMAGELINK_OK);
        list_->flush = TestFlush;
        // The flush is handed the PDEV and not the list, so the list must be reachable from here.
        // The PDEV only borrows it: TearDown frees it through list_.
        p->pendingImages = list_;
        return list_;
    }
    // Holds an image back as the image drawing does: its 24-bit pixels in a
    // movable block the element owns.
    ImagelinkElement* Hold(const Pixels& px, WORD w, WORD h, BYTE format = 4, size_t blockBytes = 0) {
        ImagelinkElement* e = nullptr;
        EXPECT_EQ(Imagelink_AllocElement(list_, &e), IMAGELINK_OK);
        if (!e) return nullptr;
        // The size and format in the header are what the batch conversion checks the block
        // against. Callers make them disagree with the pixels on purpose: 6 bytes held as 2 x 2
        // claim 12, and format 5 is refused.
        ImageHeader header = {};
        header.sendWidth = w;
        header.sendHeight = h;
        header.format = format;
        header.bitsPerPixel = 8;
        header.dataSize = (DWORD)px.size();
        EXPECT_EQ(Imagelink_SetImageHeader(e, &header), IMAGELINK_OK);
        // 0 means a block just as large as the pixels. With another size the copy below takes the
        // smaller of the two, so it neither reads past the pixels nor writes past the block.
        size_t bytes = blockBytes ? blockBytes : px.size();
        // A movable block has no fixed address: it is locked for the copy and unlocked again
        // before the element gets it. After Imagelink_SetImageData the element owns it, so it is
        // not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memcpy(GlobalLock(block), px.data(), std::min(bytes, px.size()));
        GlobalUnlock(block);
        EXPECT_EQ(Imagelink_SetImageData(e, block), IMAGELINK_OK);
        return e;
    }
    // Copies the pixels out, so the result outlives a later emptying of the list. The element is
    // not asked for its size: the caller must not name more bytes than its block has.
    static Pixels PixelsOf(ImagelinkElement* e, size_t bytes) {
        BYTE* data = nullptr;
        EXPECT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_OK);
        return data ? Pixels(data, data + bytes) : Pixels();
    }
    // The lines the engine logged since the last call.
    Lines TakeLog() {
        // The whole file is read every time and the lines already handed out are skipped: after
        // "load" was taken, taken_ is 1 and the next call starts at the second line. A log that
        // was never created reads as empty.
        Lines all;
        std::ifstream f(log_);
        for (std::string line; std::getline(f, line);) all.push_back(line);
        // The smaller of the two counts keeps the start inside the vector if the file holds fewer
        // lines than were taken before. The result is then empty.
        Lines fresh(all.begin() + (long)std::min(taken_, all.size()), all.end());
        taken_ = all.size();
        return fresh;
    }

    ColorConvParam* param_ = nullptr;
    ColorJudgeInfo* judge_ = nullptr;
    Imagelink* list_ = nullptr;
    std::string log_;
    // How many log lines TakeLog has handed out so far. Calling TakeLog and dropping its result is
    // how a test skips the lines of the load.
    size_t taken_ = 0;
};

// Checks the request word and then that exactly the matching transforms exist. In per-object mode
// the mask has 1 for text, 2 for graphics, 4 for images, and a bit counts only with a value that
// is not 0: "text in grey too" has mask 7 but only a text brightness, so graphics and images ask
// for nothing. In the mode for all objects, both mask 1 and mask 4 let the common value through.
TEST_F(ColorConvTest, RequestFlagsFollowTheSettings) {
    struct Case {
        const char* what;
        // Applied in order on top of ColourPdev, so a case lists only what differs from
        // "everything off", and may override the colour mode or the matching set there.
        std::vector<std::pair<WORD, SHORT>> settings;
        WORD request;
    } cases[] = {
        {"nothing asked", {}, 0},
        {"text balance", {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 1}, {kBrightness + 1, 10}},
         CCREQ_TEXT_RGB},
        {"graphics saturation", {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 2}, {kSaturation + 2, -20}},
         CCREQ_GRAPH_RGB},
        {"image contrast", {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 4}, {kContrast + 3, 30}},
         CCREQ_IMAGE_RGB},
        {"graphics values, only text adjusted",
         {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 1}, {kBrightness + 2, 10}}, 0},
        {"text in grey too",
         {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 7}, {kBrightness + 1, 10}, {kGreyText, 1}},
         CCREQ_TEXT_RGB | CCREQ_TEXT_GRAY},
        {"graphics in grey too",
         {{DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 2}, {kContrast + 2, 10}, {kGreyGraphics, 1}},
         CCREQ_GRAPH_RGB | CCREQ_GRAPH_GRAY},
        {"graphics grey in black and white",
         {{DDM_COLORMODE, kBlackAndWhite}, {DDM_PER_OBJECT_COLORADJ, 1}, {DDM_COLORADJ_MASK, 2},
          {kBrightness + 2, 10}, {kGreyGraphics, 1}},
         CCREQ_GRAPH_RGB},
        {"one for all", {{DDM_COLORADJ_MASK, 1}, {kBrightness, 10}}, CCREQ_ALL_RGB},
        {"one for all, grey text", {{DDM_COLORADJ_MASK, 4}, {kContrast, -5}, {kGreyText, 1}},
         CCREQ_ALL_RGB | CCREQ_ALL_GRAY},
        {"one for all, grey in black and white",
         {{DDM_COLORMODE, kBlackAndWhite}, {DDM_COLORADJ_MASK, 4}, {kContrast, -5}, {kGreyGraphics, 1}},
         CCREQ_ALL_RGB},
        {"values without objects", {{kBrightness, 10}, {kBrightness + 1, 10}}, 0},
        {"without colour matching", {{DDM_COLORMATCHING, 1}, {DDM_COLORADJ_MASK, 1}, {kBrightness, 10}}, 0},
        {"preset 6500, 22", {{kCorrection, 1}, {kWhitePoint, 1}, {kGamma, 3}}, CCREQ_PRESET},
        {"preset 5000, 10", {{kCorrection, 1}, {kWhitePoint, 0}, {kGamma, 0}}, CCREQ_PRESET},
        {"white point past the table", {{kCorrection, 1}, {kWhitePoint, 4}, {kGamma, 3}}, 0},
        {"gamma past the table", {{kCorrection, 1}, {kWhitePoint, 1}, {kGamma, 6}}, 0},
        {"profiles without paths", {{kCorrection, 2}, {kUseSource, 1}, {kUseImage, 1}}, 0},
        {"engine", {{DDM_COLORENGINE_USE, 1}}, CCREQ_ENGINE},
        {"engine in black and white", {{DDM_COLORMODE, kBlackAndWhite}, {DDM_COLORENGINE_USE, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new PDEV for each case, because the settings of the case before would otherwise stay
        // in the DEVMODE and add their own requests.
        PDEV* p = ColourPdev();
        ASSERT_NE(p, nullptr);
        for (const auto& s : c.settings) SetShort(p, s.first, s.second);
        ASSERT_EQ(Create(p), 0);
        ASSERT_NE(param_, nullptr);
        EXPECT_EQ(param_->request, c.request);
        // What each request builds.
        EXPECT_EQ(param_->textRGB != nullptr, (c.request & (CCREQ_TEXT_RGB | CCREQ_ALL_RGB)) != 0);
        // The common request has to fill the slots of every object type, so either flag accounts
        // for a transform here. The comparison works both ways: a transform that nobody asked for
        // fails the test as well.
        EXPECT_EQ(param_->graphRGB != nullptr, (c.request & (CCREQ_GRAPH_RGB | CCREQ_ALL_RGB)) != 0);
        EXPECT_EQ(param_->imageRGB != nullptr, (c.request & (CCREQ_IMAGE_RGB | CCREQ_ALL_RGB)) != 0);
        EXPECT_EQ(param_->textGray != nullptr, (c.request & (CCREQ_TEXT_GRAY | CCREQ_ALL_GRAY)) != 0);
        EXPECT_EQ(param_->graphGray != nullptr, (c.request & (CCREQ_GRAPH_GRAY | CCREQ_ALL_GRAY)) != 0);
        EXPECT_EQ(param_->preset != nullptr, (c.request & CCREQ_PRESET) != 0);
        // Holds only because the engine can be loaded here. When loading fails the request bit
        // stays set and the handle is 0, so code must look at the handle to know whether it has an
        // engine.
        EXPECT_EQ(param_->engine != 0, (c.request & CCREQ_ENGINE) != 0) << "the sample engine loads";
        EXPECT_EQ(ColorConv_DisposeParam(&param_), 0);
        // The slot must be emptied by the disposal itself: TearDown disposes the same slot again,
        // which is harmless only when it is null.
        EXPECT_EQ(param_, nullptr);
    }
}

TEST_F(ColorConvTest, ThePresetTakesItsValuesFromTheTables) {
    struct Case {
        // The first pair are the indexes written into the settings, the second pair the values
        // that the tables are expected to give for them.
        SHORT whitePoint, gamma;
        WORD kelvin, gammaCode;
    } cases[] = {{1, 3, 6500, 22}, {0, 0, 5000, 10}, {2, 4, 9300, 26}};
    const Pixels samples = {0, 0, 0, 255, 255, 255, 10, 128, 240, 200, 30, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kelvin) + " / " + std::to_string(c.gammaCode));
        PDEV* p = ColourPdev();
        ASSERT_NE(p, nullptr);
        SetShort(p, kCorrection, 1);
        SetShort(p, kWhitePoint, c.whitePoint);
        SetShort(p, kGamma, c.gamma);
        ASSERT_EQ(Create(p), 0);
        ASSERT_NE(param_->preset, nullptr);
        // Built straight from the expected values and compared by what it does to four pixels,
        // black and white among them, so the test does not depend on how the transform is laid
        // out. It is disposed apart from the one in param_.
        CST expected = {};
        ASSERT_EQ(doz_Create_CST_Param_WpGm(&expected, c.kelvin, c.gammaCode), 0);
        EXPECT_EQ(Converted(param_->preset, samples), Converted(&expected, samples));
        doz_Dispose_CST_Param(&expected);
        ColorConv_DisposeParam(&param_);
    }
}

TEST_F(ColorConvTest, OneAdjustmentServesAllObjectsOrEachItsOwn) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    // All three object bits are set but the per-object switch is still off, so the single
    // brightness at offset 0 is used for everything.
    SetItem(p, DDM_COLORADJ_MASK, 7);
    SetShort(p, kBrightness, 20);
    SetItem(p, kGreyText, 1);
    ASSERT_EQ(Create(p), 0);
    ASSERT_NE(param_->textRGB, nullptr);
    // The same pointer, not an equal copy. Whoever disposes the parameters must therefore free it
    // once and not once for each slot.
    EXPECT_EQ(param_->graphRGB, param_->textRGB);
    EXPECT_EQ(param_->imageRGB, param_->textRGB);
    ASSERT_NE(param_->textGray, nullptr);
    EXPECT_EQ(param_->graphGray, param_->textGray);
    ColorConv_DisposeParam(&param_);

    SetItem(p, DDM_PER_OBJECT_COLORADJ, 1);
    // Gives text 10, graphics 20 and images 30. The common brightness of 20 from above is still
    // set but is no longer used. The grey text switch stays on as well, which is why
    // CCREQ_TEXT_GRAY is expected below without being set again.
    for (WORD o = 1; o <= 3; ++o) SetShort(p, kBrightness + o, (SHORT)(10 * o));
    SetItem(p, kGreyGraphics, 1);
    ASSERT_EQ(Create(p), 0);
    EXPECT_EQ(param_->request, CCREQ_TEXT_RGB | CCREQ_TEXT_GRAY | CCREQ_GRAPH_RGB | CCREQ_GRAPH_GRAY |
                                   CCREQ_IMAGE_RGB);
    // Needed before the comparisons: two pointers can also differ because one of them is null,
    // which would let a missing transform pass.
    ASSERT_TRUE(param_->textRGB && param_->graphRGB && param_->imageRGB);
    EXPECT_NE(param_->textRGB, param_->graphRGB);
    EXPECT_NE(param_->graphRGB, param_->imageRGB);
    EXPECT_NE(param_->textGray, param_->graphGray);
}

// Text and graphics: the conversions chosen per object and their result.
TEST_F(ColorConvTest, GreyTextIsFlatGreyWithoutColourCorrection) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, kCorrection, 1); // a preset, which grey text must not get
    SetItem(p, kWhitePoint, 0);
    SetItem(p, kGamma, 4);
    SetItem(p, kGreyTreatment, 1);
    ASSERT_EQ(Create(p), 0);
    ASSERT_NE(param_->preset, nullptr);
    const Pixels grey = {100, 100, 100, 30, 30, 30, 0, 0, 0};
    // The filler shows what was written. Grey output takes one byte per pixel, so of these 9 bytes
    // the conversion to grey fills the first 3 and the test compares only those.
    Pixels out(grey.size(), 0xEE);
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, grey.data(), out.data(), 3, 1,
                                         COLORCONV_TEXT, 0),
              COLORCONV_GRAY);
    // The preset exists and is still left out: flat grey is the only step recorded, so 100, 30 and
    // 0 come through unchanged.
    EXPECT_EQ(param_->textFlags, CCTG_FLAT_GRAY);
    EXPECT_EQ(Pixels(out.begin(), out.begin() + 3), (Pixels{100, 30, 0}));

    // Graphics are not kept grey: corrected in colour.
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, grey.data(), out.data(), 3, 1,
                                         COLORCONV_GRAPHICS, 0),
              COLORCONV_COLOR);
    EXPECT_EQ(param_->graphFlags, CCTG_PRESET);
    EXPECT_EQ(out, Converted(param_->preset, grey));

    // Coloured text is corrected as well.
    const Pixels red = {0, 0, 255, 100, 100, 100};
    // One coloured pixel decides for the whole object: the second pixel is a plain grey of 100,
    // yet it is corrected along with the red one and comes back as three bytes.
    Pixels outRed(red.size());
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, red.data(), outRed.data(), 2, 1,
                                         COLORCONV_TEXT, 0),
              COLORCONV_COLOR);
    EXPECT_EQ(param_->textFlags, CCTG_PRESET);
    EXPECT_EQ(outRed, Converted(param_->preset, red));
}

TEST_F(ColorConvTest, GreyTextTakesItsGreyAdjustment) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_PER_OBJECT_COLORADJ, 1);
    SetItem(p, DDM_COLORADJ_MASK, 1);
    SetShort(p, kBrightness + 1, 30);
    SetShort(p, kContrast + 1, 20);
    SetItem(p, kGreyText, 1);
    SetItem(p, kGreyTreatment, 3);
    ASSERT_EQ(Create(p), 0);
    ASSERT_NE(param_->textGray, nullptr);
    const Pixels grey = {100, 100, 100, 200, 200, 200};
    Pixels out(grey.size(), 0xEE);
    // The object is 1 wide and 2 high, yet the two greys are expected at bytes 0 and 1: the rows
    // of the output follow each other without padding.
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, grey.data(), out.data(), 1, 2,
                                         COLORCONV_TEXT, 0),
              COLORCONV_GRAY);
    EXPECT_EQ(param_->textFlags, CCTG_FLAT_GRAY | CCTG_GRAY);
    // Starts from the untouched greys and adjusts them in place, which gives the expected result
    // as the flat grey followed by the grey adjustment.
    BYTE expected[2] = {100, 200};
    doz_LCC_Conv_sGray(param_->textGray, expected, expected, 2);
    EXPECT_EQ(Pixels(out.begin(), out.begin() + 2), Pixels(expected, expected + 2));
    // Without this the test would also pass if the adjustment did nothing at all, since both sides
    // would then be 100 and 200.
    EXPECT_NE(expected[0], 100) << "the adjustment changes the grey";
}

TEST_F(ColorConvTest, BlackAndWhiteTurnsEveryColourButWhiteBlack) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORMODE, kBlackAndWhite);
    SetItem(p, kColorToBlack, 3);
    // A valid preset is set up on purpose, to show that blackening leaves it out: the flags below
    // must be CCTG_BLACK alone.
    SetItem(p, kCorrection, 1);
    SetItem(p, kWhitePoint, 1);
    SetItem(p, kGamma, 3);
    ASSERT_EQ(Create(p), 0);
    // White, red, mid grey, a white whose red channel is one step lower, and black. Only full 255
    // in all three channels stays white, so 255, 255, 254 turns black like the rest.
    const Pixels in = {255, 255, 255, 0, 0, 255, 128, 128, 128, 255, 255, 254, 0, 0, 0};
    const Pixels expected = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int kind : {COLORCONV_TEXT, COLORCONV_GRAPHICS}) {
        SCOPED_TRACE(kind == COLORCONV_TEXT ? "text" : "graphics");
        Pixels out(in.size(), 0xEE);
        EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, in.data(), out.data(), 5, 1, kind,
                                             0),
                  COLORCONV_COLOR);
        EXPECT_EQ(kind == COLORCONV_TEXT ? param_->textFlags : param_->graphFlags, CCTG_BLACK)
            << "no colour correction before black";
        EXPECT_EQ(out, expected);
    }
    // Only text to black: graphics keep their colour, corrected.
    SetItem(p, kColorToBlack, 1);
    // The setting was changed after Create and the parameters were not rebuilt, so the choice of
    // blackening comes from the DEVMODE passed with each conversion and not from param_.
    Pixels out(in.size());
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, in.data(), out.data(), 5, 1,
                                         COLORCONV_GRAPHICS, 0),
              COLORCONV_COLOR);
    EXPECT_EQ(param_->graphFlags, CCTG_PRESET);
    EXPECT_EQ(out, Converted(param_->preset, in));
}

TEST_F(ColorConvTest, NothingIsAppliedWhileAStampIsDrawn) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORADJ_MASK, 7);
    SetShort(p, kBrightness, 40);
    ASSERT_EQ(Create(p), 0);
    // Both fields are set, the one in the page control and the one in the job information. The
    // brightness of 40 requested above must then leave no trace.
    p->pageCtrl.stampDrawing = 1;
    p->jobInfo.stampPerPage = 1;
    const Pixels in = {1, 2, 3};
    Pixels out(3);
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, in.data(), out.data(), 1, 1,
                                         COLORCONV_TEXT, 0),
              COLORCONV_COLOR);
    // No step is recorded and the pixels are copied as they are, but the answer is still the one
    // for colour output, so the caller goes on with three bytes per pixel.
    EXPECT_EQ(param_->textFlags, 0);
    EXPECT_EQ(out, in);
}

TEST_F(ColorConvTest, ObjectsAndImagesAboveTheLargestSideAreRefusedUntouched) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORADJ_MASK, 7);
    SetShort(p, kBrightness, 40);
    ASSERT_EQ(Create(p), 0);
    // One pixel only, however large the sizes claimed below. The refusal therefore has to come
    // before the first pixel is read or written.
    Pixels in(3, 7), out(3, 0xEE);
    struct Case {
        // 65536 is the first value that no longer fits in 16 bits. The last case takes both sides
        // at the 32-bit maximum: their product wraps round to 1, so a check of the area alone
        // would let it through.
        DWORD w, h;
    } cases[] = {{65536, 1}, {1, 65536}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, in.data(), out.data(), c.w, c.h,
                                             COLORCONV_TEXT, 0),
                  COLORCONV_TOO_LARGE);
        EXPECT_EQ(ColorConv_ConvertImage(param_, in.data(), out.data(), c.w, c.h, nullptr, nullptr, 0, 4, 24, FALSE),
                  COLORCONV_TOO_LARGE);
        // The filler must survive, which shows that the refusal comes before any output and not
        // halfway.
        EXPECT_EQ(out, Pixels(3, 0xEE));
    }
    EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, in.data(), out.data(), 1, 1, 2, 0),
              COLORCONV_FAILED)
        << "object kind 2";
    EXPECT_EQ(ColorConv_ConvertTextGraph(nullptr, judge_, p, &p->jobDevmode, in.data(), out.data(), 1, 1, 0, 0),
              COLORCONV_FAILED);
}

TEST_F(ColorConvTest, ImagesAreConvertedByTheirFlags) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORADJ_MASK, 4);
    SetShort(p, kSaturation, -50);
    SetItem(p, kCorrection, 1);
    SetItem(p, kWhitePoint, 2);
    SetItem(p, kGamma, 1);
    ASSERT_EQ(Create(p), 0);
    // No list is needed here because no engine is loaded. The call only works out the image flags
    // and the conversion type, and ConvertImage then uses the flags it left in param_, so it has
    // to come first.
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, nullptr, &p->jobDevmode, p, 2, 1, 24, 2, 0xCC, 1), 0);
    EXPECT_EQ(param_->imageFlags, CCIMG_RGB | CCIMG_PRESET);
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);
    const Pixels in = {0, 0, 255, 40, 200, 90};
    // Order matters: the preset correction runs first and the adjustment works on its result. The
    // reverse order would in general give other pixels.
    Pixels expected = Converted(param_->preset, in);
    doz_LCC_Conv_sBGR(param_->imageRGB, expected.data(), expected.data(), 2);
    Pixels out(in.size());
    EXPECT_EQ(ColorConv_ConvertImage(param_, in.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 24, FALSE),
              COLORCONV_COLOR);
    EXPECT_EQ(out, expected);

    // A palette image converts its palette; the grey flag makes it grey.
    Pixels palette(in), outPalette(6, 0xEE);
    // Only the palette is converted, so the pixel pointers may be null and the 8 x 8 size plays no
    // part in the result. The 2 is the number of palette entries, 6 bytes in all.
    EXPECT_EQ(ColorConv_ConvertImage(param_, nullptr, nullptr, 8, 8, palette.data(), outPalette.data(), 2, 11, 8,
                                     FALSE),
              COLORCONV_COLOR);
    EXPECT_EQ(outPalette, expected);
    EXPECT_EQ(ColorConv_ConvertImage(param_, nullptr, nullptr, 8, 8, palette.data(), outPalette.data(), 2, 11, 8,
                                     TRUE),
              COLORCONV_GRAY);
    Pixels greys(2);
    // Grey is made last, from the corrected and adjusted colours, and gives one byte per palette
    // entry. Only the first 2 bytes of the output are compared for that reason.
    ColorToBlanceGray(expected.data(), greys.data(), 2, 1);
    EXPECT_EQ(Pixels(outPalette.begin(), outPalette.begin() + 2), greys);

    // Format and depth have to match. The calls above succeed with 4 at 24 bits and 11 at 8 bits;
    // here each is paired with a wrong depth, and 3 is tried as another format.
    for (auto [format, bits] : {std::pair<DWORD, DWORD>{4, 8}, {11, 24}, {3, 8}, {11, 2}}) {
        SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(bits) + " bits");
        EXPECT_EQ(ColorConv_ConvertImage(param_, in.data(), out.data(), 2, 1, palette.data(), outPalette.data(), 2,
                                         format, bits, FALSE),
                  COLORCONV_FAILED);
    }

    // Black-and-white output makes images grey.
    SetItem(p, DDM_COLORMODE, kBlackAndWhite);
    // The parameters are not rebuilt: the check reads the colour mode from the DEVMODE again for
    // each image, so the grey flag follows a change made after Create.
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, nullptr, &p->jobDevmode, p, 2, 1, 24, 2, 0xCC, 1), 0);
    EXPECT_EQ(param_->imageFlags & CCIMG_GRAY, CCIMG_GRAY);
}

TEST_F(ColorConvTest, BalancedGreyWeighsTheChannels) {
    const Pixels in = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 10, 20, 30};
    Pixels out(6, 0xEE);
    ColorToBlanceGray(in.data(), out.data(), 3, 2);
    // Pure red, green, blue, then white, black and a mixed pixel. The values fit weights of 77,
    // 151 and 28 out of 256, rounded down: blue gives 28 * 255 / 256 = 27, and the last pixel
    // gives (30 * 77 + 20 * 151 + 10 * 28) / 256 = 21.
    EXPECT_EQ(out, (Pixels{76, 150, 27, 255, 0, 21}));
}

// The engine's batches: which images join, and the batch written when one
// does not.
TEST_F(ColorConvTest, BandsOfOneWidthJoinTheBatchAndAnotherImageStartsANewOne) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    ASSERT_EQ(Create(p), 0);
    // Without a loaded engine every image would be answered with COLORCONV_IMAGE_NOW and no batch
    // would ever form, so the table below depends on this.
    ASSERT_NE(param_->engine, 0u);
    Imagelink* list = List(p);
    struct Image {
        DWORD w, h, bpp, kind;
        int type;            // the conversion type answered
        size_t flushes;      // flushes so far
    } images[] = {
        {100, 30, kBpp, kKind, COLORCONV_IMAGE_BATCH, 0}, // the first starts a batch: nothing to write
        {100, 40, kBpp, kKind, COLORCONV_IMAGE_BATCH, 0}, // same width
        {100, 50, kBpp, kKind, COLORCONV_IMAGE_BATCH, 0}, // same width; the height no longer counts
        {120, 40, kBpp, kKind, COLORCONV_IMAGE_BATCH, 1}, // neither: the three are written first
        {90, 40, kBpp, kKind, COLORCONV_IMAGE_BATCH, 1},  // same height
        {90, 40, kBpp, 2, COLORCONV_IMAGE_BATCH, 2},      // another kind starts a new batch
        {90, 40, 32, 2, COLORCONV_IMAGE_BATCH, 3},        // another depth too
        {90, 40, 8, 2, COLORCONV_IMAGE_NOW, 4},           // not for the engine: the batch is written first
        {90, 40, kBpp, 2, COLORCONV_IMAGE_BATCH, 4},      // after that, a batch of its own again
    };
    // The flushes follow from the list: images 0 to 2 wait when image 3 arrives, so 3 are written.
    // Images 3 and 4 share a height and leave as 2 when the kind changes, then image 5 goes alone,
    // then image 6. Image 8 finds an empty list and causes no flush.
    for (size_t i = 0; i < sizeof images / sizeof images[0]; ++i) {
        const Image& im = images[i];
        SCOPED_TRACE("image " + std::to_string(i));
        // The check writes out the waiting batch itself when the new image does not fit. The image
        // must be added to the list only afterwards, or it would be written together with the
        // batch it does not belong to.
        ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, im.w, im.h, im.bpp, kSurface,
                                                kSourceCopy, im.kind),
                  0);
        EXPECT_EQ(ColorConv_QueryImageConversionType(param_), im.type);
        EXPECT_EQ(g_flushed.size(), im.flushes);
        // Every held image is a single pixel, so the widths and heights that are compared come
        // from the arguments of the check calls and not from the elements in the list.
        if (im.type == COLORCONV_IMAGE_BATCH) Hold(Pixels(3, 0), 1, 1);
    }
    EXPECT_EQ(g_flushed, (std::vector<LONG>{3, 2, 1, 1}));

    // A raster operation other than a source copy, or a source without a
    // surface, stays outside too.
    EXPECT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 90, 40, kBpp, kSurface, 0x66, 2), 0);
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);
    EXPECT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 90, 40, kBpp, 1, kSourceCopy, 2), 0);
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);
}

TEST_F(ColorConvTest, AFailedOrMissingFlushFailsTheImage) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    ASSERT_EQ(Create(p), 0);
    Imagelink* list = List(p);
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 10, 10, kBpp, kSurface, kSourceCopy,
                                            kKind),
              0);
    // Something has to be waiting: a flush is only called for when the list holds an image.
    Hold(Pixels(300, 0), 10, 10);
    g_flushResult = -1;
    // Neither side of 20 x 20 matches the batch of 10 x 10, so the batch has to be written first.
    // The failed flush is passed on as a failure of the new image.
    EXPECT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 20, 20, kBpp, kSurface, kSourceCopy,
                                            kKind),
              COLORCONV_FAILED);
    // TestFlush emptied the list although it answered -1, so a new image is needed for the next
    // case.
    Hold(Pixels(300, 0), 10, 10);
    list->flush = nullptr;
    EXPECT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 8, 8, 8, kSurface, kSourceCopy, kKind),
              COLORCONV_FAILED)
        << "a held-back image with nothing to write it";
    // With an engine loaded the list is required, even for an 8-bit image that would not join a
    // batch. Without an engine a null list is accepted, as the other image tests show.
    EXPECT_EQ(ColorConv_CheckConditionImage(param_, nullptr, &p->jobDevmode, p, 8, 8, 8, kSurface, kSourceCopy,
                                            kKind),
              COLORCONV_FAILED)
        << "no list for the batch";
    EXPECT_EQ(ColorConv_QueryImageConversionType(nullptr), COLORCONV_FAILED);
}

// The batch converted: the engine's calls in order, the pixels it changed.
TEST_F(ColorConvTest, TheEngineConvertsTheBatchInTwoPasses) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    ASSERT_EQ(Create(p), 0);
    ASSERT_NE(param_->engine, 0u);
    // Also takes the line of the load out of the way, so the lines read later are those of the
    // batch alone.
    EXPECT_EQ(TakeLog(), (Lines{"load"}));
    Imagelink* list = List(p);
    // Levels 64 and 192 in every channel: the engine stretches them apart.
    const Pixels a = {64, 64, 64, 192, 192, 192}, b = {128, 128, 128, 64, 64, 64, 192, 192, 192};
    // The two images differ in width, 2 and 3, but share the height of 1, which is enough to put
    // them in one batch.
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy, 1),
              0);
    ImagelinkElement* ea = Hold(a, 2, 1);
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 3, 1, kBpp, kSurface, kSourceCopy, 1),
              0);
    ImagelinkElement* eb = Hold(b, 3, 1);
    // The last argument allows the engine for this flush. With 0 the driver converts the batch
    // alone.
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), 0);
    // Every image is shown to the engine before the first one is converted, so the result for one
    // image may depend on the whole batch. The parameters of the batch are deleted once at the
    // end.
    EXPECT_EQ(TakeLog(), (Lines{"begin 1", "create 2x1", "create 3x1", "end", "convert 2x1", "convert 3x1", "delete"}));
    EXPECT_EQ(PixelsOf(ea, 6), (Pixels{0, 0, 0, 255, 255, 255}));
    // The range 64 to 192 is spread over 0 to 255. The middle level 128 lands at 64 * 255 / 128 =
    // 127.5 and is expected as 128. The change is made in the blocks the elements own.
    EXPECT_EQ(PixelsOf(eb, 9), (Pixels{128, 128, 128, 0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(ColorConv_DisposeParam(&param_), 0);
    // Disposal sends a delete of its own, although the batch has already ended with one, and then
    // frees the engine.
    EXPECT_EQ(TakeLog(), (Lines{"delete", "free"}));
}

TEST_F(ColorConvTest, EngineFailuresFailTheBatch) {
    struct Case {
        // The name of the engine entry that is to fail. The log shows how far the batch gets:
        // nothing more is called after the failing entry, not even the delete. The failing free
        // does no harm to the batch, because that entry is only called at disposal.
        const char* fail;
        int result;
        Lines log; // after the load
    } cases[] = {
        {"Zaf_CreateParam_Begin32", COLORCONV_ENGINE, {"begin 1"}},
        {"Zaf_CreateParam32", COLORCONV_ENGINE, {"begin 1", "create 2x1"}},
        {"Zaf_CreateParam_End32", COLORCONV_ENGINE, {"begin 1", "create 2x1", "end"}},
        {"Zaf_ColorConvert32", COLORCONV_ENGINE, {"begin 1", "create 2x1", "end", "convert 2x1"}},
        {"Zaf_DeleteParam32", COLORCONV_ENGINE, {"begin 1", "create 2x1", "end", "convert 2x1", "delete"}},
        {"Zaf_FreeZaf32", 0, {"begin 1", "create 2x1", "end", "convert 2x1", "delete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        PDEV* p = ColourPdev();
        ASSERT_NE(p, nullptr);
        SetItem(p, DDM_COLORENGINE_USE, 1);
        ASSERT_EQ(Create(p), 0);
        TakeLog();
        // Set after Create, so that the load succeeds and the failure hits the calls of the batch.
        // It stays set through the disposal below, which must get past a failing delete or free.
        setenv("MRLCOLOR_FAIL", c.fail, 1);
        Imagelink* list = List(p);
        ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy,
                                                1),
                  0);
        Hold(Pixels{64, 64, 64, 192, 192, 192}, 2, 1);
        EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), c.result);
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(ColorConv_DisposeParam(&param_), 0) << "a failing engine is still let go";
        EXPECT_EQ(TakeLog(), (Lines{"delete", "free"}));
        unsetenv("MRLCOLOR_FAIL");
        // List allocates a new one in the next round, and the slot would lose this one. The
        // failure switch is cleared before that too, so the next load starts without it.
        Imagelink_FreeImagelink(&list_);
    }

    // A load that fails leaves the engine out: images are converted at once.
    setenv("MRLCOLOR_FAIL", "Zaf_LoadZaf32", 1);
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    ASSERT_EQ(Create(p), 0);
    // The request records what the settings asked for and keeps its bit although nothing was
    // loaded. The empty handle is what sends images to immediate conversion.
    EXPECT_EQ(param_->request & CCREQ_ENGINE, CCREQ_ENGINE);
    EXPECT_EQ(param_->engine, 0u);
    EXPECT_EQ(param_->engineModule, nullptr);
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, List(p), &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy,
                                            1),
              0);
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);
}

TEST_F(ColorConvTest, AnEngineWithNothingToConvertLeavesTheDriversOwnConversions) {
    // Set before Create, so it is in force for every call the engine gets.
    setenv("MRLCOLOR_NOTHING", "1", 1);
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    SetItem(p, DDM_COLORADJ_MASK, 4);
    SetShort(p, kBrightness, 25);
    ASSERT_EQ(Create(p), 0);
    TakeLog();
    Imagelink* list = List(p);
    const Pixels in = {64, 64, 64, 10, 100, 200};
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy, 1),
              0);
    ImagelinkElement* e = Hold(in, 2, 1);
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), 0);
    // The convert calls are missing: after the first pass the engine has nothing to do, which is
    // no failure, and its parameters are deleted all the same.
    EXPECT_EQ(TakeLog(), (Lines{"begin 1", "create 2x1", "end", "delete"}));
    Pixels expected(in);
    // The driver's own brightness step has to take place even when the engine changes nothing. The
    // comparison with the input below makes sure that this step is visible.
    doz_LCC_Conv_sBGR(param_->imageRGB, expected.data(), expected.data(), 2);
    EXPECT_EQ(PixelsOf(e, 6), expected);
    EXPECT_NE(expected, in);
}

TEST_F(ColorConvTest, ABatchWithoutTheEngineIsConvertedByTheDriverAlone) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    SetItem(p, kCorrection, 1);
    SetItem(p, kWhitePoint, 0);
    SetItem(p, kGamma, 2);
    ASSERT_EQ(Create(p), 0);
    TakeLog();
    Imagelink* list = List(p);
    const Pixels in = {64, 64, 64, 10, 100, 200};
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, list, &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy, 1),
              0);
    ImagelinkElement* e = Hold(in, 2, 1);
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 0), 0) << "the engine not allowed for this flush";
    // The engine is loaded but gets no call at all for this flush, not even the begin.
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(PixelsOf(e, 6), Converted(param_->preset, in));
    // Writing the batch also ends it: the type answered goes back from batch to immediate.
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);

    // An empty list is nothing to do; an image whose block is smaller than
    // its size, or not of 24-bit pixels, fails the batch.
    Imagelink_FreeAllElements(list);
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), 0);
    // 2 x 2 pixels of 3 bytes need 12 bytes and the block has 6, so the batch has to fail before
    // the missing bytes are touched.
    Hold(in, 2, 2);
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), COLORCONV_FAILED);
    Imagelink_FreeAllElements(list);
    Hold(in, 2, 1, 5);
    EXPECT_EQ(ColorConv_ConvertZafImage(param_, list, 1), COLORCONV_FAILED);
    EXPECT_EQ(ColorConv_ConvertZafImage(nullptr, list, 1), COLORCONV_FAILED);
    // The engine was allowed in the calls above, so the empty log shows that the images are
    // checked before the first engine call.
    EXPECT_EQ(TakeLog(), Lines{});
}

TEST_F(ColorConvTest, AnEngineLibraryWithoutItsConvertEntryIsNotUsed) {
    // Puts the incomplete library under the name the driver loads. It has to happen before Create,
    // which looks for the engine.
    ASSERT_TRUE(LinkDriverFileAs(MRLTEST_COLOR_ENGINE_NOCONV, "MRLCOLOR.so"));
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    SetItem(p, DDM_COLORENGINE_USE, 1);
    // The count before is kept because earlier tests may have shown boxes. A missing engine must
    // be passed over silently, unlike a broken profile.
    DWORD boxes = plat_GetMessageBoxCount();
    ASSERT_EQ(Create(p), 0);
    EXPECT_EQ(plat_GetMessageBoxCount(), boxes);
    EXPECT_EQ(param_->request, CCREQ_ENGINE);
    EXPECT_EQ(param_->engine, 0u);
    EXPECT_EQ(param_->engineModule, nullptr);
    EXPECT_EQ(TakeLog(), Lines{}) << "the incomplete engine is never loaded";
    ASSERT_EQ(ColorConv_CheckConditionImage(param_, List(p), &p->jobDevmode, p, 2, 1, kBpp, kSurface, kSourceCopy,
                                            1),
              0);
    EXPECT_EQ(ColorConv_QueryImageConversionType(param_), COLORCONV_IMAGE_NOW);
    EXPECT_TRUE(g_flushed.empty());
}

// ICC profiles: good ones built, shared where the settings say so; a broken
// one answered from the warning box.
class ColorProfileTest : public ColorConvTest {
protected:
    // Writes one matrix profile, one table profile and one file that is no profile at all, so the
    // tests can point the path settings at any of them.
    void SetUp() override {
        ColorConvTest::SetUp();
        if (HasFatalFailure()) return;
        iccm::Bytes good = iccm::Serialize(iccm::MatrixProfile(iccm::SrgbMatrixSpec()));
        WriteWinFile(kGood, std::string(good.begin(), good.end()));
        iccm::Bytes lut = iccm::Serialize(iccm::LutProfile(iccm::LutSpec{}));
        WriteWinFile(kLut, std::string(lut.begin(), lut.end()));
        WriteWinFile(kBroken, "not a colour profile");
    }
    PDEV* ProfilePdev(const char16_t* source, const char16_t* image, SHORT imageIsSource) {
        PDEV* p = ColourPdev();
        if (!p) return nullptr;
        // 2 selects correction by profiles; with it alone nothing is built until a source or image
        // profile is switched on.
        SetItem(p, kCorrection, 2);
        if (source) {
            SetItem(p, kUseSource, 1);
            SetText(p, kSourcePath, source);
        }
        // Images that share the source profile have no path of their own, but the image switch
        // must still be on for them, or the sharing would request nothing.
        if (image || imageIsSource) SetItem(p, kUseImage, 1);
        if (image) SetText(p, kImagePath, image);
        SetItem(p, kImageIsSource, imageIsSource);
        return p;
    }
    struct Box {
        std::u16string text, caption;
        UINT type = 0;
        HWND owner = nullptr;
    };
    // Reads back the last box shown. The caller has to know that one was shown since its own
    // count, or it gets the text of an earlier one.
    static Box LastBox() {
        Box b;
        WCHAR text[1024] = {}, caption[64] = {};
        EXPECT_TRUE(plat_GetLastMessageBox(text, 1024, caption, 64, &b.type, &b.owner));
        b.text = text;
        b.caption = caption;
        return b;
    }
    static constexpr const char16_t* kGood = u"C:\\icc\\srgb.icc";
    static constexpr const char16_t* kLut = u"C:\\icc\\lut16.icc";
    static constexpr const char16_t* kBroken = u"C:\\icc\\broken.icc";
};

TEST_F(ColorProfileTest, SourceAndImageProfilesAreBuiltAndSharedWhereAsked) {
    struct Case {
        const char* what;
        const char16_t* source;
        const char16_t* image;
        SHORT imageIsSource;
        WORD request;
        bool shared;
    } cases[] = {
        {"source only", kGood, nullptr, 0, CCREQ_SOURCE_PROFILE, false},
        {"image only", nullptr, kGood, 0, CCREQ_IMAGE_PROFILE, false},
        {"both", kGood, kLut, 0, CCREQ_SOURCE_PROFILE | CCREQ_IMAGE_PROFILE, false},
        {"images use the source", kGood, nullptr, 1, CCREQ_SOURCE_PROFILE | CCREQ_IMAGE_PROFILE, true},
    };
    const Pixels samples = {0, 0, 255, 30, 140, 220, 255, 255, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* p = ProfilePdev(c.source, c.image, c.imageIsSource);
        ASSERT_NE(p, nullptr);
        DWORD boxes = plat_GetMessageBoxCount();
        ASSERT_EQ(Create(p), 0);
        // Profiles that can be read must not bring up the warning.
        EXPECT_EQ(plat_GetMessageBoxCount(), boxes);
        EXPECT_EQ(param_->request, c.request);
        EXPECT_EQ(param_->profile != nullptr, c.source != nullptr);
        ASSERT_EQ(param_->imageProfile != nullptr, (c.request & CCREQ_IMAGE_PROFILE) != 0);
        if (param_->profile && param_->imageProfile) {
            // For the shared case both slots hold the same transform and not two built from one
            // file. With two different files they must be apart.
            EXPECT_EQ(param_->imageProfile == param_->profile, c.shared);
        }
        // The profile reaches the objects and the images.
        if (param_->profile) {
            Pixels out(samples.size());
            EXPECT_EQ(ColorConv_ConvertTextGraph(param_, judge_, p, &p->jobDevmode, samples.data(), out.data(), 3, 1,
                                                 COLORCONV_GRAPHICS, 0),
                      COLORCONV_COLOR);
            EXPECT_EQ(param_->graphFlags, CCTG_PROFILE);
            EXPECT_EQ(out, Converted(param_->profile, samples));
        }
        ASSERT_EQ(ColorConv_CheckConditionImage(param_, nullptr, &p->jobDevmode, p, 3, 1, 24, 2, 0xCC, 1), 0);
        // Images do not inherit the source profile by themselves: in the case "source only" the
        // flags are 0 although text and graphics are corrected.
        EXPECT_EQ(param_->imageFlags, param_->imageProfile ? CCIMG_PROFILE : 0);
        EXPECT_EQ(ColorConv_DisposeParam(&param_), 0) << "a shared transform is disposed once";
    }
}

TEST_F(ColorProfileTest, ImagesMayUseTheSourceProfileAloneWhenTextDoesNot) {
    // Leaves both paths and the source switch unset, but turns on the image switch and the
    // sharing.
    PDEV* p = ProfilePdev(nullptr, nullptr, 1);
    ASSERT_NE(p, nullptr);
    SetText(p, kSourcePath, kGood); // the path is there, its use for text and graphics off
    ASSERT_EQ(Create(p), 0);
    EXPECT_EQ(param_->request, CCREQ_IMAGE_PROFILE);
    EXPECT_EQ(param_->profile, nullptr);
    ASSERT_NE(param_->imageProfile, nullptr) << "the image profile asked for is built";
    CST expected = {};
    // Built directly from the same file, so the test proves that the image transform came from the
    // source path and not merely that there is one.
    ASSERT_EQ(doz_Create_CST_Param_Prof(&expected, "C:\\icc\\srgb.icc"), DOZ_OK);
    const Pixels samples = {0, 0, 255, 30, 140, 220};
    EXPECT_EQ(Converted(param_->imageProfile, samples), Converted(&expected, samples));
    doz_Dispose_CST_Param(&expected);
}

TEST_F(ColorProfileTest, ABrokenProfileAsksWhetherToPrintWithoutIt) {
    const std::u16string sourceText =
        u"The ICC profile C:\\icc\\broken.icc cannot be used.\nPrint without colour correction?";
    struct Case {
        const char* what;
        const char16_t* source;
        const char16_t* image;
        SHORT imageIsSource;
        int answer;
        int result;
        bool resource;       // the resource library's text, else the fallback
        bool sourceProfile;  // the source transform after OK
        bool imageProfile;   // the image transform after OK
    } cases[] = {
        {"source, OK", kBroken, nullptr, 0, IDOK, 0, true, false, false},
        {"source, Cancel", kBroken, nullptr, 0, IDCANCEL, COLORCONV_SOURCE_PROFILE, true, false, false},
        {"source, no answer", kBroken, nullptr, 0, 0, COLORCONV_SOURCE_PROFILE, true, false, false},
        {"image, OK", kGood, kBroken, 0, IDOK, 0, true, true, false},
        {"image, Cancel", kGood, kBroken, 0, IDCANCEL, COLORCONV_IMAGE_PROFILE, true, true, false},
        {"shared, Cancel", kBroken, nullptr, 1, IDCANCEL, COLORCONV_SOURCE_PROFILE, true, false, false},
        {"without the resource library", kBroken, nullptr, 0, IDOK, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* p = ProfilePdev(c.source, c.image, c.imageIsSource);
        ASSERT_NE(p, nullptr);
        // An answer of 0 means that none is scripted. No box is then counted, and Create must
        // behave as if the user had cancelled.
        if (c.answer) plat_ScriptMessageBox(c.answer);
        DWORD boxes = plat_GetMessageBoxCount();
        // A pointer that must not survive: on failure Create has to empty the slot itself, or the
        // disposal in TearDown would follow the bad address.
        param_ = (ColorConvParam*)(DWORD_PTR)kPoison;
        EXPECT_EQ(Create(p, c.resource ? resource_get_hInstance() : nullptr), c.result);
        // A box that cannot be shown (no answer) counts as Cancel.
        EXPECT_EQ(plat_GetMessageBoxCount(), boxes + (c.answer ? 1 : 0));
        if (c.answer) {
            Box box = LastBox();
            std::u16string expected =
                c.resource ? sourceText : u"Cannot use ICC Profile.\nPrint without colour correction.";
            EXPECT_EQ(Utf8(box.text.c_str()), Utf8(expected.c_str()));
            EXPECT_EQ(Utf8(box.caption.c_str()), "WARNING");
            EXPECT_EQ(box.type, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION));
            EXPECT_EQ(box.owner, GetActiveWindow());
        }
        // Cancel gives the code of the profile that failed and leaves nothing to dispose. In the
        // case "image, Cancel" the source transform had a good file, yet it is not handed out
        // either.
        if (c.result != 0) {
            EXPECT_EQ(param_, nullptr) << "the slot is emptied";
            continue;
        }
        ASSERT_NE(param_, nullptr);
        // OK drops only the broken profile. In the case "image, OK" the source transform is kept
        // and images go without one.
        EXPECT_EQ(param_->profile != nullptr, c.sourceProfile);
        EXPECT_EQ(param_->imageProfile != nullptr, c.imageProfile);
        ColorConv_DisposeParam(&param_);
    }
}

TEST_F(ColorConvTest, CreationAndDisposalRefuseMissingSlots) {
    PDEV* p = ColourPdev();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ColorConv_CreateParam(nullptr, &p->jobDevmode, nullptr, p->printer), COLORCONV_FAILED);
    // The slot must be emptied even when the call is refused for its arguments, so that a caller
    // can always dispose it afterwards.
    param_ = (ColorConvParam*)(DWORD_PTR)kPoison;
    EXPECT_EQ(ColorConv_CreateParam(&param_, nullptr, nullptr, p->printer), COLORCONV_FAILED);
    EXPECT_EQ(param_, nullptr);
    EXPECT_EQ(ColorConv_DisposeParam(nullptr), COLORCONV_FAILED);
    EXPECT_EQ(ColorConv_DisposeParam(&param_), 0) << "an empty slot";
    // Taken before the failing call and compared at the end: a Create that runs out of memory must
    // leave no block behind, and it answers with its own code rather than the general failure.
    DWORD blocks = plat_GetGlobalBlockCount();
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(Create(p), COLORCONV_NO_MEMORY);
    EXPECT_EQ(param_, nullptr);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
}

} // namespace
