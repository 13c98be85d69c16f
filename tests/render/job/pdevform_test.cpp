// The PDEV's two forms: a table of job DEVMODEs over both sample models and
// the form fixture (PDEVFORM.DDD) with the current and output forms each
// gives, the imageable rectangles worked out here from the descriptions'
// numbers; then the failures (a damaged description, the spooler refusing,
// no printable area), the records freed when the forms are filled again,
// and the lookups' argument checks.
#include "ddd_api.h"
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pdev_util.h"
#include "pdevform.h"
#include "render_fixture.h"

#include <cstring>
#include <map>
#include <string>

using mrltest::Utf8;

namespace {

#define FIXTURE_MODEL u"PDEVFORM.DDD"
#define DAMAGED_MODEL u"PDEVBAD.DDD"

// PSReal units of a length in 0.1 mm: 18,432 to the inch of 254 tenths,
// truncated.
LONG Ps(LONG tenths) { return (LONG)((long long)tenths * 18432 / 254); }

// A form as expected, lengths in 0.1 mm.
struct Form {
    const char16_t* name;
    LONG left, top, right, bottom; // imageable rectangle of the portrait sheet
    LONG width, length;
    WORD paper;        // id of the Paper record kept; 0 none
    DWORD defaultPaper;
};

// The DEVMODE of a case: the model's default with these items written.
struct Job {
    DWORD fields;             // DDM 6
    const char16_t* formName; // DDM 19; NULL keeps the default
    SHORT paperSize;          // DDM 8; 0 keeps the default
    SHORT width, length;      // DDM 10, 9; 0 keeps the default
    SHORT orientation;        // DDM 7; 0 keeps the default (portrait)
    SHORT outputPaper;        // DDM 262; -1 keeps the default (colour 267, others 0)
    BYTE edgeToEdge;          // DDM 383
};

enum ModelId { COLOR, MONO, FIXTURE };

struct Case {
    const char* what;
    ModelId model;
    Job job;
    Form cur;
    Form out;
    bool turned; // the current form is turned for landscape
};

constexpr DWORD FN = DM_FORMNAME, PS = DM_PAPERSIZE, WL = DM_PAPERWIDTH | DM_PAPERLENGTH, OR = DM_ORIENTATION;
constexpr SHORT KEEP = -1;

// Margins: both sample models 4.2 mm on every side, the custom size at most
// 207.5 x 347.2 mm printable (mono) and 288.6 x 423.6 mm (colour); their
// default paper is Letter here. The fixture: A4 and Letter 2, 3, 4, 5 mm
// (left, top, right, bottom), its other papers 4.2 mm, the custom size 3, 4,
// 5, 6 mm with at most 250 x 350 mm printable and a step of 16; default A4.
// The user forms SetUp adds: Site Sheet 200 x 250 mm (no description has
// the name), Banner 150 x 200 mm, Poster 250 x 350 mm, Office Sheet
// 200.5 x 250.5 mm.
const Form kSampleA4{u"A4", 42, 42, 2058, 2928, 2100, 2970, 9, 0};
const Form kSampleLetterDefault{u"Letter", 42, 42, 2117, 2752, 2159, 2794, 1, 1};
const Form kFixtureA4{u"A4", 20, 30, 2060, 2920, 2100, 2970, 9, 0};
const Form kFixtureA4Default{u"A4", 20, 30, 2060, 2920, 2100, 2970, 9, 1};

// The output form as a copy of the current one, with a paper and flag.
Form CopyOf(const Form& cur, WORD paper, DWORD defaultPaper = 0) {
    Form f = cur;
    f.paper = paper;
    f.defaultPaper = defaultPaper;
    return f;
}

const Form kSiteSheet{u"Site Sheet", 42, 42, 1958, 2458, 2000, 2500, 0, 0};
const Form kA4Small{u"A4 Small", 42, 42, 2058, 2928, 2100, 2970, 0, 0};
const Form kA5{u"A5", 42, 42, 1438, 2058, 1480, 2100, 11, 0};
const Form kPlus11{u"", 42, 42, 2069, 2939, 2111, 2981, 0, 0};
const Form kMinus11{u"", 42, 42, 2047, 2917, 2089, 2959, 0, 0};
const Form kLengthOff{u"", 42, 42, 2067, 2939, 2109, 2981, 0, 0};
const Form kLegal{u"Legal", 42, 42, 2117, 3514, 2159, 3556, 5, 0};
const Form kA6{u"A6", 42, 42, 1008, 1438, 1050, 1480, 70, 0};
// Spooler form 10 (A4 Small) as a custom size.
const Form kFormTen{u"", 42, 42, 2058, 2928, 2100, 2970, 0, 0};
const Form kLetterNoName{u"", 42, 42, 2117, 2752, 2159, 2794, 0, 0};
const Form kLowestCustom{u"", 42, 42, 858, 1348, 900, 1390, 0, 0};
// Form 119 (Site Sheet) as the custom paper Banner: no centring; right
// 50 + 2000 mod 16 = 50, bottom 60 + 2500 mod 16 = 64.
const Form kFormOfBanner{u"", 30, 40, 1950, 2436, 2000, 2500, 119, 0};
// Step 16: right 50 + 2100 mod 16 = 54, bottom 60 + 2990 mod 16 = 74.
const Form kStepped{u"", 30, 40, 2046, 2916, 2100, 2990, 0, 0};
// 2605 x 3610 beyond 3 + 250 + 5 by 4 + 350 + 6 mm: left (105 + 1) / 2 = 53,
// right 52 + 2605 mod 16 = 65; top (110 + 1) / 2 = 55, bottom 55 + 3610 mod
// 16 = 65.
const Form kCentredStepped{u"", 53, 55, 2540, 3545, 2605, 3610, 0, 0};
// Mono, 2164 x 3601: excess 89 and 129 over the printable size: left 45,
// right 44, top 65, bottom 64.
const Form kMonoCentred{u"", 45, 65, 2120, 3537, 2164, 3601, 0, 0};
// Colour, 2975 x 4325: excess 89 both ways.
const Form kColorCentred{u"", 45, 45, 2931, 4281, 2975, 4325, 0, 0};
// Edge-to-edge, 2080 wide: an excess of 5 over 207.5 mm, left 3, right 2.
const Form kEdgeCentred{u"", 3, 0, 2078, 2970, 2080, 2970, 0, 0};
const Form kMonoA4Edge{u"A4", 0, 0, 2100, 2970, 2100, 2970, 9, 0};
const Form kColorA3{u"A3", 42, 42, 2928, 4158, 2970, 4200, 8, 0};
// The spooler form's size with the paper's margins.
const Form kOfficeSheetForm{u"Office Sheet", 42, 42, 1963, 2463, 2005, 2505, 302, 0};
const Form kFlyer{u"Flyer", 42, 42, 1458, 2058, 1500, 2100, 304, 0};
const Form kPostcard{u"Japanese Postcard", 42, 42, 958, 1438, 1000, 1480, 43, 0};
const Form kFixtureA3{u"A3", 42, 42, 2928, 4158, 2970, 4200, 8, 0};
// Banner 150 x 200 mm with the custom size's margins: right 50 + 1500 mod
// 16 = 62, bottom 60 + 2000 mod 16 = 60.
const Form kBanner{u"Banner", 30, 40, 1438, 1940, 1500, 2000, 119, 0};
// Poster 250 x 350 mm: right 50 + 4, bottom 60 + 12.
const Form kPoster{u"Poster", 30, 40, 2446, 3428, 2500, 3500, 303, 0};
const Form kFixtureDefaultEdge{u"", 0, 0, 2100, 2970, 2100, 2970, 0, 0};
const Form kFixtureA4DefaultEdge{u"A4", 0, 0, 2100, 2970, 2100, 2970, 9, 1};

const Case kCases[] = {
    // A spooler form by name.
    {"built-in form A4", COLOR, {FN, u"A4", 0, 0, 0, 0, KEEP, 0}, kSampleA4, CopyOf(kSampleA4, 9), false},
    {"built-in form Letter", MONO, {FN, u"Letter", 0, 0, 0, 0, KEEP, 0},
     {u"Letter", 42, 42, 2117, 2752, 2159, 2794, 1, 0}, {u"Letter", 42, 42, 2117, 2752, 2159, 2794, 1, 0}, false},
    {"fixture A4, margins on every side", FIXTURE, {FN, u"A4", 0, 0, 0, 0, KEEP, 0}, kFixtureA4,
     CopyOf(kFixtureA4, 9), false},
    {"user form the description lacks: custom margins, default paper out", MONO,
     {FN, u"Site Sheet", 0, 0, 0, 0, KEEP, 0}, kSiteSheet, kSampleLetterDefault, false},
    {"user form the description lacks, custom size in the DEVMODE", COLOR,
     {FN, u"Site Sheet", 256, 0, 0, 0, KEEP, 0}, kSiteSheet, CopyOf(kSiteSheet, 262), false},
    {"built-in form the description lacks", COLOR, {FN, u"A4 Small", 0, 0, 0, 0, KEEP, 0}, kA4Small,
     kSampleLetterDefault, false},
    {"form unknown to the spooler: the paper size decides", MONO,
     {FN | PS, u"No Such Form", 11, 0, 0, 0, KEEP, 0}, kA5, CopyOf(kA5, 11), false},
    // Paper width and length.
    {"A4 + 0.9 mm", COLOR, {WL, nullptr, 0, 2109, 2979, 0, KEEP, 0}, kSampleA4, CopyOf(kSampleA4, 9), false},
    {"A4 - 0.9 mm", MONO, {WL, nullptr, 0, 2091, 2961, 0, KEEP, 0}, kSampleA4, CopyOf(kSampleA4, 9), false},
    {"A4 + 1.0 mm and - 1.0 mm", COLOR, {WL, nullptr, 0, 2110, 2960, 0, KEEP, 0}, kSampleA4, CopyOf(kSampleA4, 9),
     false},
    {"A4 + 1.1 mm: custom", COLOR, {WL, nullptr, 256, 2111, 2981, 0, KEEP, 0}, kPlus11, CopyOf(kPlus11, 262), false},
    {"A4 - 1.1 mm: custom", MONO, {WL, nullptr, 256, 2089, 2959, 0, KEEP, 0}, kMinus11, CopyOf(kMinus11, 262),
     false},
    {"width within 0.9 mm, length 1.1 mm off", COLOR, {WL, nullptr, 256, 2109, 2981, 0, KEEP, 0}, kLengthOff,
     CopyOf(kLengthOff, 262), false},
    {"the custom paper's own lower size is not matched", MONO, {WL, nullptr, 256, 900, 1390, 0, KEEP, 0},
     kLowestCustom, CopyOf(kLowestCustom, 262), false},
    // Paper size only.
    {"paper size Legal", MONO, {PS, nullptr, 5, 0, 0, 0, KEEP, 0}, kLegal, CopyOf(kLegal, 5), false},
    {"paper size A6", COLOR, {PS, nullptr, 70, 0, 0, 0, KEEP, 0}, kA6, CopyOf(kA6, 70), false},
    {"paper size of a spooler form only", COLOR, {PS, nullptr, 10, 0, 0, 0, KEEP, 0}, kFormTen,
     kSampleLetterDefault, false},
    {"paper size 262, no form of that number: default paper", COLOR, {PS, nullptr, 262, 0, 0, 0, KEEP, 0},
     kLetterNoName, kSampleLetterDefault, false},
    {"custom paper with a form of its number: kept", FIXTURE, {PS, nullptr, 119, 0, 0, 0, KEEP, 0}, kFormOfBanner,
     kFixtureA4Default, false},
    // Custom sizes: step and centring.
    {"step 16", FIXTURE, {WL, nullptr, 256, 2100, 2990, 0, KEEP, 0}, kStepped, CopyOf(kStepped, 262), false},
    {"step 16 after centring", FIXTURE, {WL, nullptr, 256, 2605, 3610, 0, KEEP, 0}, kCentredStepped,
     CopyOf(kCentredStepped, 262), false},
    {"wider and longer than printable, mono", MONO, {WL, nullptr, 256, 2164, 3601, 0, KEEP, 0}, kMonoCentred,
     CopyOf(kMonoCentred, 262), false},
    {"wider and longer than printable, colour", COLOR, {WL, nullptr, 256, 2975, 4325, 0, KEEP, 0}, kColorCentred,
     CopyOf(kColorCentred, 262), false},
    // Edge-to-edge.
    {"edge-to-edge A4", MONO, {FN, u"A4", 0, 0, 0, 0, KEEP, 1}, kMonoA4Edge, CopyOf(kMonoA4Edge, 9), false},
    {"edge-to-edge custom: centring without margins", MONO, {WL, nullptr, 256, 2080, 2970, 0, KEEP, 1},
     kEdgeCentred, CopyOf(kEdgeCentred, 262), false},
    {"edge-to-edge default paper", FIXTURE, {0, nullptr, 0, 0, 0, 0, KEEP, 1}, kFixtureDefaultEdge,
     kFixtureA4DefaultEdge, false},
    // Landscape: only the current form turns.
    {"landscape", FIXTURE, {FN | OR, u"A4", 0, 0, 0, 2, KEEP, 0}, kFixtureA4, CopyOf(kFixtureA4, 9), true},
    {"landscape without the orientation field", FIXTURE, {FN, u"A4", 0, 0, 0, 2, KEEP, 0}, kFixtureA4,
     CopyOf(kFixtureA4, 9), false},
    // The output paper.
    {"output as input, paper with a command", MONO, {FN, u"A5", 0, 0, 0, 0, 267, 0}, kA5, CopyOf(kA5, 11), false},
    {"output paper A3", COLOR, {FN, u"A4", 0, 0, 0, 0, 8, 0}, kSampleA4, kColorA3, false},
    {"output paper custom size, no spooler form: as input", COLOR, {FN, u"A4", 0, 0, 0, 0, 262, 0}, kSampleA4,
     CopyOf(kSampleA4, 9), false},
    {"output paper the description lacks: as input", COLOR, {FN, u"A4", 0, 0, 0, 0, 999, 0}, kSampleA4,
     CopyOf(kSampleA4, 9), false},
    {"output paper a user form by name", FIXTURE, {FN, u"A4", 0, 0, 0, 0, 302, 0}, kFixtureA4, kOfficeSheetForm,
     false},
    {"output paper without spooler form", FIXTURE, {FN, u"A4", 0, 0, 0, 0, 304, 0}, kFixtureA4, kFlyer, false},
    // Papers without a command go out on the default paper.
    {"no command, default paper larger: current page on the default paper", FIXTURE,
     {FN, u"Japanese Postcard", 0, 0, 0, 0, KEEP, 0}, kPostcard, CopyOf(kPostcard, 9, 1), false},
    {"no command, default paper smaller: the default paper", FIXTURE, {FN, u"A3", 0, 0, 0, 0, KEEP, 0},
     kFixtureA3, kFixtureA4, false},
    // Custom-size papers by name.
    {"custom paper holding the size: as input", FIXTURE, {FN, u"Banner", 0, 0, 0, 0, KEEP, 0}, kBanner,
     CopyOf(kBanner, 119), false},
    {"custom paper not holding the size: the custom size", FIXTURE, {FN, u"Poster", 256, 0, 0, 0, KEEP, 0}, kPoster,
     CopyOf(kPoster, 262), false},
    // No paper field at all.
    {"nothing given: the default paper", MONO, {0, nullptr, 0, 0, 0, 0, KEEP, 0}, kLetterNoName,
     kSampleLetterDefault, false},
};

class PdevFormTest : public rendertest::PdevTest {
protected:
    // A PDEV of the model with its default DEVMODE kept aside, so that each
    // case starts from it.
    PDEV* ModelPdev(ModelId model) {
        auto it = pdevs_.find(model);
        if (it != pdevs_.end()) {
            it->second.pdev->jobDevmode = it->second.defaults;
            return it->second.pdev;
        }
        PDEV* pdev = model == COLOR  ? MakePdev(MRLTEST_COLOR_MODEL)
                     : model == MONO ? MakePdev(MRLTEST_MONO_MODEL)
                                     : MakePdev(FIXTURE_MODEL, {MRL_TEST_RENDER_FIXTURES "/PDEVFORM.DDD"});
        if (!pdev) return nullptr;
        pdevs_[model] = {pdev, pdev->jobDevmode};
        if (!formsAdded_) {
            AddForm(u"Site Sheet", 200000, 250000); // form 119
            AddForm(u"Banner", 150000, 200000);
            AddForm(u"Poster", 250000, 350000);
            AddForm(u"Office Sheet", 200500, 250500);
            formsAdded_ = true;
        }
        return pdev;
    }
    void AddForm(const char16_t* name, LONG cx, LONG cy) {
        FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
        ASSERT_TRUE(AddFormW(printer(), 1, (LPBYTE)&form)) << plat_ErrorName(GetLastError());
    }
    void Apply(PDEV* pdev, const Job& job) {
        if (job.formName) SetText(pdev, DDM_FORMNAME, job.formName);
        if (job.paperSize) SetItem(pdev, DDM_PAPERSIZE, (WORD)job.paperSize);
        if (job.width) SetItem(pdev, DDM_PAPERWIDTH, (WORD)job.width);
        if (job.length) SetItem(pdev, DDM_PAPERLENGTH, (WORD)job.length);
        if (job.orientation) SetItem(pdev, DDM_ORIENTATION, (WORD)job.orientation);
        if (job.outputPaper != KEEP) SetItem(pdev, DDM_OUTPUT_PAPERSIZE, (WORD)job.outputPaper);
        SetItem(pdev, DDM_EDGE_TO_EDGE, job.edgeToEdge);
        SetItem(pdev, DDM_FIELDS, job.fields);
    }
    // Frees the Paper records the forms keep (as the PDEV's end does).
    static void FreeForms(PDEV* pdev) {
        for (FORMREC* f : {&pdev->currentForm, &pdev->outputForm})
            if (f->paper) ddd_Free((void**)&f->paper, DDD_FREE_OWN_TYPE);
    }

private:
    struct Kept {
        PDEV* pdev;
        TRVDEVMODE defaults;
    };
    std::map<int, Kept> pdevs_;
    bool formsAdded_ = false;
};

std::string Show(const FORMREC& f) {
    return "\"" + Utf8(f.name) + "\" (" + std::to_string(f.left) + ", " + std::to_string(f.top) + ", " +
           std::to_string(f.right) + ", " + std::to_string(f.bottom) + ") " + std::to_string(f.width) + " x " +
           std::to_string(f.length) + " paper " + std::to_string(f.paper ? f.paper->head.id : 0);
}

void ExpectForm(const FORMREC& got, const Form& want, bool turned, const std::string& what) {
    SCOPED_TRACE(what + ": " + Show(got));
    EXPECT_EQ(Utf8(got.name), Utf8(want.name));
    LONG l = Ps(want.left), t = Ps(want.top), r = Ps(want.right), b = Ps(want.bottom);
    LONG w = Ps(want.width), h = Ps(want.length);
    if (turned) {
        // Turned by 90 degrees on the portrait sheet's PSReal values.
        EXPECT_EQ(got.left, t);
        EXPECT_EQ(got.top, w - r);
        EXPECT_EQ(got.right, b);
        EXPECT_EQ(got.bottom, w - l);
        EXPECT_EQ(got.width, h);
        EXPECT_EQ(got.length, w);
    } else {
        EXPECT_EQ(got.left, l);
        EXPECT_EQ(got.top, t);
        EXPECT_EQ(got.right, r);
        EXPECT_EQ(got.bottom, b);
        EXPECT_EQ(got.width, w);
        EXPECT_EQ(got.length, h);
    }
    EXPECT_EQ(got.landscape, turned ? 1u : 0u);
    EXPECT_EQ(got.paper ? got.paper->head.id : 0, want.paper);
    EXPECT_EQ(got.defaultPaper, want.defaultPaper);
}

TEST_F(PdevFormTest, FormsOfTheJobDevmode) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PDEV* pdev = ModelPdev(c.model);
        ASSERT_NE(pdev, nullptr);
        Apply(pdev, c.job);
        DWORD blocks = plat_GetGlobalBlockCount();
        ASSERT_EQ(SetFormMetrics(pdev), 1);
        ExpectForm(pdev->currentForm, c.cur, c.turned, "current form");
        ExpectForm(pdev->outputForm, c.out, false, "output form");
        if (pdev->currentForm.paper) {
            EXPECT_NE(pdev->currentForm.paper, pdev->outputForm.paper) << "each form owns its own record";
        }
        FreeForms(pdev);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks) << "only the kept records were left";
    }
}

// Filling the forms again frees the records they held.
TEST_F(PdevFormTest, RefillFreesTheOldRecords) {
    PDEV* pdev = ModelPdev(COLOR);
    ASSERT_NE(pdev, nullptr);
    Apply(pdev, {FN, u"A4", 0, 0, 0, 0, KEEP, 0});
    DWORD blocks = plat_GetGlobalBlockCount();
    ASSERT_EQ(SetFormMetrics(pdev), 1);
    DWORD filled = plat_GetGlobalBlockCount();
    ASSERT_EQ(SetFormMetrics(pdev), 1);
    EXPECT_EQ(plat_GetGlobalBlockCount(), filled) << "the first records were freed";
    ASSERT_EQ(GetCurForm(pdev, &pdev->currentForm), 1);
    ASSERT_EQ(GetOutForm(pdev, &pdev->currentForm, &pdev->outputForm), 1);
    EXPECT_EQ(plat_GetGlobalBlockCount(), filled);
    FreeForms(pdev);
    EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
}

// A failure leaves both forms without records and nothing allocated.
TEST_F(PdevFormTest, FailuresLeakNothing) {
    struct Failure {
        const char* what;
        ModelId model;
        Job job;
        const char* fault; // a stand-in function made to fail; NULL none
        LONG skip;         // calls of it that still succeed
        WORD zeroItem;     // an item written as 0; 0 none
    };
    const Failure failures[] = {
        {"no printable area on a tiny custom size", MONO, {WL, nullptr, 256, 50, 50, 0, KEEP, 0}, nullptr, 0, 0},
        {"a width of 0", COLOR, {WL, nullptr, 256, 0, 2970, 0, KEEP, 0}, nullptr, 0, DDM_PAPERWIDTH},
        // The form name's record is read with a size query first: the
        // spooler refusing the second call is no "not found".
        {"the spooler refuses the form's record", COLOR, {FN, u"A4", 0, 0, 0, 0, KEEP, 0}, "GetFormW", 1, 0},
        {"the spooler refuses the form list", COLOR, {PS, nullptr, 10, 0, 0, 0, KEEP, 0}, "EnumFormsW", 0, 0},
        {"the spooler refuses the output paper's form", FIXTURE, {PS, nullptr, 9, 0, 0, 0, 302, 0}, "GetFormW", 1, 0},
        {"paper size 0", MONO, {PS, nullptr, 0, 0, 0, 0, KEEP, 0}, nullptr, 0, DDM_PAPERSIZE},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        PDEV* pdev = ModelPdev(f.model);
        ASSERT_NE(pdev, nullptr);
        Apply(pdev, f.job);
        if (f.zeroItem) SetItem(pdev, f.zeroItem, 0);
        DWORD blocks = plat_GetGlobalBlockCount();
        if (f.fault) plat_InjectFailureAfter(f.fault, f.skip, ERROR_INVALID_HANDLE, -1);
        EXPECT_EQ(SetFormMetrics(pdev), 0);
        plat_ClearFaults();
        EXPECT_EQ(pdev->currentForm.paper, nullptr);
        EXPECT_EQ(pdev->outputForm.paper, nullptr);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
    }
}

// A description whose first Paper record cannot be read fails every walk.
TEST_F(PdevFormTest, DamagedDescriptionFails) {
    PDEV* pdev = MakePdev(DAMAGED_MODEL, {MRL_TEST_RENDER_FIXTURES "/PDEVBAD.DDD"});
    ASSERT_NE(pdev, nullptr);
    for (const Job& job : {Job{FN, u"A4", 0, 0, 0, 0, KEEP, 0}, Job{WL, nullptr, 256, 2111, 2981, 0, KEEP, 0},
                           Job{PS, nullptr, 9, 0, 0, 0, KEEP, 0}, Job{0, nullptr, 0, 0, 0, 0, KEEP, 0}}) {
        Apply(pdev, job);
        DWORD blocks = plat_GetGlobalBlockCount();
        EXPECT_EQ(SetFormMetrics(pdev), 0) << std::hex << job.fields;
        EXPECT_EQ(pdev->currentForm.paper, nullptr);
        EXPECT_EQ(plat_GetGlobalBlockCount(), blocks);
    }
    Paper* paper = reinterpret_cast<Paper*>(mrltest::kPoison);
    EXPECT_NE(GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, 9, &paper), DDD_OK);
    EXPECT_NE(GetDddPaperByFormID(pdev->mainDdd, pdev->companionDdd, 9, &paper), DDD_ERR_NOT_FOUND)
        << "a damaged record is no \"not found\"";
    EXPECT_EQ(paper, nullptr);
}

// The lookups' answers for missing arguments, id 0 and papers not there.
TEST_F(PdevFormTest, LookupResults) {
    PDEV* pdev = ModelPdev(FIXTURE);
    ASSERT_NE(pdev, nullptr);
    DFILE *m = pdev->mainDdd, *c = pdev->companionDdd;
    Paper* paper = reinterpret_cast<Paper*>(mrltest::kPoison);
    EXPECT_EQ(GetDddPaperByFormID(m, c, 0, &paper), DDD_ERR_FAILURE);
    EXPECT_EQ(paper, nullptr);
    EXPECT_EQ(GetDddPaperByFormID(nullptr, c, 9, &paper), DDD_ERR_FAILURE);
    EXPECT_EQ(GetDddPaperByFormName(m, c, nullptr, &paper), DDD_ERR_FAILURE);
    EXPECT_EQ(GetSameDddPaper(m, nullptr, Ps(2100), Ps(2970), &paper), DDD_ERR_FAILURE);
    EXPECT_EQ(GetDefaultDddPaper(m, c, nullptr), DDD_ERR_FAILURE);

    paper = reinterpret_cast<Paper*>(mrltest::kPoison);
    EXPECT_EQ(GetDddPaperByFormID(m, c, 5, &paper), DDD_ERR_NOT_FOUND) << "no Legal in the fixture";
    EXPECT_EQ(paper, nullptr);
    FORMREC named{};
    memcpy(named.name, u"a4", sizeof u"a4");
    EXPECT_EQ(GetDddPaperByFormName(m, c, &named, &paper), DDD_ERR_NOT_FOUND) << "names compare exactly";
    EXPECT_EQ(GetSameDddPaper(m, c, Ps(3000), Ps(3000), &paper), DDD_ERR_NOT_FOUND);
    EXPECT_EQ(paper, nullptr);

    ASSERT_EQ(GetDefaultDddPaper(m, c, &paper), DDD_OK);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->head.id, 9) << "A4 without a Letter rule";
    EXPECT_FALSE(IsCustomDddPaper(paper));
    EXPECT_TRUE(IsValidCommand(paper));
    EXPECT_EQ(IsCutSize(paper, Ps(2100), Ps(2970)), 0) << "the same size is not cut";
    EXPECT_EQ(IsCutSize(paper, Ps(2100), Ps(2971)), 1);
    ddd_Free((void**)&paper, DDD_FREE_OWN_TYPE);

    ASSERT_EQ(GetDddPaperByFormID(m, c, 119, &paper), DDD_OK);
    EXPECT_TRUE(IsCustomDddPaper(paper));
    EXPECT_TRUE(IsValidSize(paper, Ps(900), Ps(1390)));
    EXPECT_TRUE(IsValidSize(paper, Ps(2000), Ps(3000)));
    EXPECT_FALSE(IsValidSize(paper, Ps(2001), Ps(3000)));
    EXPECT_FALSE(IsValidSize(paper, Ps(900), Ps(1389)));
    POINT first{}, second{};
    ASSERT_EQ(getMarginDefaultEx(paper, FALSE, &first, &second), 1);
    EXPECT_EQ(first.x + first.y + second.x + second.y, 4 * 42);
    ASSERT_EQ(getMarginDefaultEx(paper, TRUE, &first, &second), 1);
    EXPECT_EQ(first.x | first.y | second.x | second.y, 0) << "edge-to-edge: no margins";
    ddd_Free((void**)&paper, DDD_FREE_OWN_TYPE);

    ASSERT_EQ(GetDddPaperByFormID(m, c, 43, &paper), DDD_OK);
    EXPECT_FALSE(IsValidCommand(paper)) << "portrait argument 0xFFFF";
    ddd_Free((void**)&paper, DDD_FREE_OWN_TYPE);

    EXPECT_EQ(SetFormMetrics(nullptr), 0);
    FORMREC bare{};
    EXPECT_EQ(ReviseBuiltinFormName(pdev, &bare), 0) << "without a Paper record";
}

} // namespace
