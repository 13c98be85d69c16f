// The graphics-state cache: what each cached writer skips, what makes the
// cache forget, the font part, failed writes, the printer object's
// transform cache and the page transform itself.
#include "render_fixture.h"
#include "xl_clip.h"
#include "xl_font.h"
#include "xl_gs.h"
#include "xl_line.h"
#include "xl_page.h"
#include "xl_paint.h"
#include "xl_path.h"
#include "xl_printer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>

using namespace mrltest;
using namespace rendertest;

namespace {

using Writer = std::function<int(PDEV*)>;

const BYTE kPalette[6] = {0, 0, 0, 255, 255, 255};
// Differs from kPalette in the last byte alone, so a comparison of the length or of the first
// bytes would take the two for the same palette.
const BYTE kPalette2[6] = {0, 0, 0, 255, 255, 254};
const WORD kDash3[3] = {5, 3, 1};
// Only three entries are given and the language sets the other 22 to zero. The length of 25 is
// what matters, since it exceeds the 20 entries that are written.
const WORD kDash25[25] = {1, 2, 3};
const BYTE kBits[32] = {0xAA, 0x55};
// More bytes than the cache holds for a pattern, while the 32 bytes of kBits fit.
const BYTE kBigBits[200] = {0xAA};
const XLRASTPATTERN kPattern{1, 0, 8, 8, 16, 16, 0, 0};
// The same as kPattern except for 32 in place of 16, so that identical bits can be sent with
// another stretch.
const XLRASTPATTERN kPatternWider{1, 0, 8, 8, 32, 32, 0, 0};
// Sixteen characters with the padding. The tests pass 16 as the length, or 15 to drop the last
// blank, so the terminating NUL is not part of the name.
const BYTE kName[] = "Courier         ";

// Tests the writers by the operators that reach the output. A writer that finds its value in the
// cache returns 0 and writes nothing, so a skipped call and a successful write differ only in the
// stream, not in the return value. The tests therefore empty the output with Take before the call
// under test and compare what comes after it. The cache lives on between calls, so table tests
// reset it with xl_initcgs for each row, while the others build on the state left by their earlier
// steps.
class XlCacheTest : public WriterTest {
protected:
    // Runs `before` and takes its output, then returns what `then` writes.
    std::vector<std::string> After(const Writer& before, const Writer& then) {
        EXPECT_EQ(before(pdev()), 0);
        // Drops the output of `before`, so that the names returned below belong to `then` alone.
        Take();
        EXPECT_EQ(then(pdev()), 0);
        return TakeNames();
    }
};

// Each row: the state set, then a second call, and the operators that the
// second call writes (none when the cache holds the value).
TEST_F(XlCacheTest, SkipRules) {
    // The comparison works on the value as it is sent: ROP 0x1CC equals 0xCC in its low byte, and
    // pen width 0x10005 equals 5 in its low 16 bits. Brush and pen are held apart, so an RGB pen
    // does not stop the same RGB brush from being written. A palette is compared by depth and
    // content as well as by colour space. Sending a pattern source drops the held brush colour,
    // which is why grey 5 goes out again after it. For a pattern, the bits, the origin and the
    // stretch must all agree.
    struct Case {
        const char* what;
        // Writers are chained with ||: 0 means success and lets the next one run, while a failure
        // ends the chain and gives a value other than 0, which the checks on the result catch.
        Writer first, second;
        std::vector<std::string> written;
    } cases[] = {
        {"the same ROP", [](PDEV* p) { return xl_setrop(p, 0xCC); }, [](PDEV* p) { return xl_setrop(p, 0xCC); }, {}},
        {"ROP compares the low byte", [](PDEV* p) { return xl_setrop(p, 0xCC); },
         [](PDEV* p) { return xl_setrop(p, 0x1CC); }, {}},
        {"another ROP", [](PDEV* p) { return xl_setrop(p, 0xCC); }, [](PDEV* p) { return xl_setrop(p, 0xF0); },
         Names({"SetROP"})},
        {"fill mode", [](PDEV* p) { return xl_setfillmode(p, 1); }, [](PDEV* p) { return xl_setfillmode(p, 1); }, {}},
        {"line cap and join",
         [](PDEV* p) { return xl_setlinecap(p, 1) || xl_setlinejoin(p, 2); },
         [](PDEV* p) { return xl_setlinecap(p, 1) || xl_setlinejoin(p, 0); }, Names({"SetLineJoin"})},
        {"transfer modes and clip mode",
         [](PDEV* p) { return xl_setpainttxmode(p, 1) || xl_setsourcetxmode(p, 0) || xl_setclipmode(p, 1); },
         [](PDEV* p) { return xl_setpainttxmode(p, 1) || xl_setsourcetxmode(p, 1) || xl_setclipmode(p, 1); },
         Names({"SetSourceTxMode"})},
        {"pen width compares 16 bits", [](PDEV* p) { return xl_setpenwidth(p, 5); },
         [](PDEV* p) { return xl_setpenwidth(p, 0x10005); }, {}},
        {"the same whole miter limit", [](PDEV* p) { return xl_setmiterlimit(p, 10); },
         [](PDEV* p) { return xl_setmiterlimit_r32(p, 10.0f); }, {}},
        {"grey brush", [](PDEV* p) { return xl_setbrushsource_gray(p, 5); },
         [](PDEV* p) { return xl_setbrushsource_gray(p, 5) || xl_setbrushsource_gray(p, 6); },
         Names({"SetBrushSource"})},
        {"RGB pen", [](PDEV* p) { return xl_setpensource_rgb(p, 1, 2, 3); },
         [](PDEV* p) { return xl_setpensource_rgb(p, 1, 2, 3) || xl_setbrushsource_rgb(p, 1, 2, 3); },
         Names({"SetBrushSource"})},
        {"null brush and pen", [](PDEV* p) { return xl_setbrushsource_null(p) || xl_setpensource_null(p); },
         [](PDEV* p) { return xl_setbrushsource_null(p) || xl_setpensource_null(p); }, {}},
        {"a pattern source is not cached", [](PDEV* p) { return xl_setbrushsource_gray(p, 5); },
         [](PDEV* p) { return xl_setbrushsource_pattern(p, 1, 0, 0, 0, 0) || xl_setbrushsource_gray(p, 5); },
         Names({"SetBrushSource", "SetBrushSource"})},
        {"the same colour space", [](PDEV* p) { return xl_setcolorspace_simple(p, 2); },
         [](PDEV* p) { return xl_setcolorspace_simple(p, 2); }, {}},
        {"a plain space after a palette", [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); },
         [](PDEV* p) { return xl_setcolorspace_simple(p, 2); }, Names({"SetColorSpace"})},
        {"the same palette", [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); },
         [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); }, {}},
        {"a palette differing in one byte", [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); },
         [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette2); }, Names({"SetColorSpace"})},
        {"a palette of another depth", [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); },
         [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 1, 6, kPalette); }, Names({"SetColorSpace"})},
        {"a dash of 3 entries again", [](PDEV* p) { return xl_setlinedash_dash(p, 3, kDash3, 2); },
         [](PDEV* p) { return xl_setlinedash_dash(p, 3, kDash3, 2); }, {}},
        {"the dash at another offset", [](PDEV* p) { return xl_setlinedash_dash(p, 3, kDash3, 2); },
         [](PDEV* p) { return xl_setlinedash_dash(p, 3, kDash3, 0); }, Names({"SetLineDash"})},
        // The format allows 20 entries: a longer style is written as 20 and
        // cached as written, so it is skipped like any other.
        {"a dash of 25 entries again", [](PDEV* p) { return xl_setlinedash_dash(p, 25, kDash25, 0); },
         [](PDEV* p) { return xl_setlinedash_dash(p, 25, kDash25, 0); }, {}},
        {"solid twice", [](PDEV* p) { return xl_setlinedash_solid(p); },
         [](PDEV* p) { return xl_setlinedash_solid(p) || xl_setlinedash_dash(p, 3, kDash3, 0); },
         Names({"SetLineDash"})},
        {"the same clip rectangle", [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 300, 400); },
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 300, 400); }, {}},
        {"the rectangle in another region", [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 300, 400); },
         [](PDEV* p) { return xl_setcliprectangle(p, 1, 1, 2, 300, 400); }, Names({"SetClipRectangle"})},
        {"a far clip rectangle is cached in the caller's units",
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 0, 0, 100000, 10); },
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 0, 0, 100000, 10); }, {}},
        {"a path clip is never skipped", [](PDEV* p) { return xl_setclipreplace(p, 0); },
         [](PDEV* p) { return xl_setclipreplace(p, 0); }, Names({"SetClipReplace"})},
        {"the page clip", [](PDEV* p) { return xl_setcliptopage(p); }, [](PDEV* p) { return xl_setcliptopage(p); }, {}},
        {"the same pattern brush",
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); },
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); }, {}},
        {"the same bits at another origin",
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); },
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 4, 0); },
         Names({"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"})},
        {"the same bits stretched otherwise",
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); },
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPatternWider, 0, 4, 32, kBits, 0, 0); },
         Names({"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"})},
        {"a pattern longer than the cache is sent every time",
         [](PDEV* p) { return xl_setpatternpen(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 200, kBigBits, 0, 0); },
         [](PDEV* p) { return xl_setpatternpen(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 200, kBigBits, 0, 0); },
         Names({"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetPenSource"})},
        {"the pen's pattern is not the brush's",
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); },
         [](PDEV* p) { return xl_setpatternpen(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); },
         Names({"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetPenSource"})},
    };
    for (const auto& c : cases) {
        // Without the reset, a value held from the row before could suppress the first write or
        // change what the second call has to send.
        xl_initcgs(pdev());
        EXPECT_EQ(After(c.first, c.second), c.written) << c.what;
    }
}

TEST_F(XlCacheTest, WhatMakesTheCacheForget) {
    // Each row sets a state, does something that may disturb it, and sets the state again; an
    // empty list means that the cache still held everything. The brush and pen colours depend on
    // the colour space, so a change of space drops them, but adding a palette to the same space
    // does not. Moving the origin drops a clip rectangle, and so does a cursor at 70000, because
    // such a point needs an origin move. A clip to the whole page survives rotation and the
    // default CTM.
    struct Case {
        const char* what;
        Writer first, between, again;
        std::vector<std::string> written; // by `again`
    } cases[] = {
        {"a new colour space forgets the brush and the pen",
         [](PDEV* p) {
             // The pen is set as grey and the brush as RGB, so the row shows that both kinds of
             // source are dropped.
             return xl_setcolorspace_simple(p, 1) || xl_setbrushsource_rgb(p, 1, 2, 3) || xl_setpensource_gray(p, 9);
         },
         [](PDEV* p) { return xl_setcolorspace_simple(p, 2); },
         [](PDEV* p) { return xl_setbrushsource_rgb(p, 1, 2, 3) || xl_setpensource_gray(p, 9); },
         Names({"SetBrushSource", "SetPenSource"})},
        {"the same colour space keeps them",
         [](PDEV* p) { return xl_setcolorspace_simple(p, 2) || xl_setbrushsource_rgb(p, 1, 2, 3); },
         [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); },
         [](PDEV* p) { return xl_setbrushsource_rgb(p, 1, 2, 3); }, {}},
        {"a page origin forgets the clip rectangle", [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 3, 4); },
         [](PDEV* p) { return xl_setpageorigin(p, 10, 10); },
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 3, 4); }, Names({"SetClipRectangle"})},
        {"so does the origin move of a point outside 16 bits",
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 3, 4); },
         [](PDEV* p) { return xl_setcursor(p, 70000, 10); },
         [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 3, 4); }, Names({"SetClipRectangle"})},
        {"a page scale forgets a path clip", [](PDEV* p) { return xl_setclipreplace(p, 0); },
         [](PDEV* p) { return xl_setpagescale(p, 2, 2) || xl_setcliptopage(p); },
         [](PDEV* p) { return xl_setcliptopage(p); }, {}},
        {"a page clip stays the page", [](PDEV* p) { return xl_setcliptopage(p); },
         [](PDEV* p) { return xl_setpagerotation(p, 90) || xl_setpagedefaultctm(p); },
         [](PDEV* p) { return xl_setcliptopage(p); }, {}},
        {"PushGS and PopGS change nothing", [](PDEV* p) { return xl_setrop(p, 0xCC) || xl_setpenwidth(p, 3); },
         [](PDEV* p) { return xl_pushgs(p) || xl_popgs(p); },
         [](PDEV* p) { return xl_setrop(p, 0xCC) || xl_setpenwidth(p, 3); }, {}},
        {"a page transform forgets the clip only",
         [](PDEV* p) { return xl_setrop(p, 0xCC) || xl_setcliprectangle(p, 0, 1, 2, 3, 4); },
         [](PDEV* p) {
             // The identity: the clip is dropped because a transform was written, not because the
             // coordinates changed.
             trvxform x{1, 0, 0, 1, 0, 0};
             return xl_setcoordinate(p, &x);
         },
         [](PDEV* p) { return xl_setrop(p, 0xCC) || xl_setcliprectangle(p, 0, 1, 2, 3, 4); },
         Names({"SetClipRectangle"})},
    };
    for (const auto& c : cases) {
        xl_initcgs(pdev());
        EXPECT_EQ(c.first(pdev()), 0) << c.what;
        EXPECT_EQ(c.between(pdev()), 0) << c.what;
        // Taken after both earlier steps, so only the output of `again` is compared.
        Take();
        EXPECT_EQ(c.again(pdev()), 0) << c.what;
        EXPECT_EQ(TakeNames(), c.written) << c.what;
    }
}

// The format takes MiterLength as ubyte or uint16 only: every limit goes out
// whole (rounded, clamped to 65,535) and one cache of the whole limit decides.
TEST_F(XlCacheTest, MiterLimits) {
    // The rows share one cache and depend on their order. 10.5 rounds to 11, so 10.5 again and
    // 11.0 are both skipped, then 10.4 rounds to 10 and is written. 70000 is clamped to 65535,
    // which is already held, and 65534.6 rounds to the same value, while 65534.4 gives 65534. A
    // negative limit ends up as 0.
    struct Step {
        float limit;
        int written; // the uint16 MiterLength written, or -1 for nothing
    } steps[] = {
        {10.0f, 10}, {10.5f, 11}, {10.5f, -1}, {11.0f, -1}, {10.4f, 10}, {10.0f, -1}, {0.5f, 1},
        {65535.0f, 65535}, {70000.0f, -1}, {65534.6f, -1}, {65534.4f, 65534}, {-3.0f, 0},
    };
    for (const auto& s : steps) {
        ASSERT_EQ(xl_setmiterlimit_r32(pdev(), s.limit), 0);
        xl::Stream out = TakeOps();
        if (s.written < 0) {
            EXPECT_TRUE(out.ops.empty()) << s.limit << ": the device holds the same whole limit";
            continue;
        }
        ASSERT_EQ(out.ops.size(), 1u) << s.limit;
        // The type is checked as well as the number: even a limit as small as 1 goes out as
        // uint16, not as ubyte.
        EXPECT_STREQ(out.ops[0].get("MiterLength").type(), "uint16") << s.limit;
        EXPECT_EQ(out.ops[0].get("MiterLength").num(), s.written) << s.limit;
    }
    // The last row left 0 in the cache, so 65535 has to be written here. The integer writer clamps
    // 70000 to the same value and then skips it.
    ASSERT_EQ(xl_setmiterlimit(pdev(), 65535), 0);
    ASSERT_EQ(TakeOps().ops.size(), 1u);
    ASSERT_EQ(xl_setmiterlimit(pdev(), 70000), 0);
    EXPECT_EQ(TakeOps().ops.size(), 0u) << "a whole limit above 65,535 is clamped, and 65,535 is cached";
    // NaN can be neither rounded nor clamped to a limit, so the call fails and leaves the output
    // empty.
    EXPECT_EQ(xl_setmiterlimit_r32(pdev(), std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(Take(), "");
}

TEST_F(XlCacheTest, FontPart) {
    static const WORD kCode = 65;
    // Writes a single character. The static kCode needs no capture, so the lambda holds only
    // `this`.
    auto text = [this]() { return xl_Text(pdev(), 1, &kCode, FALSE, nullptr, FALSE, nullptr); };
    // Right after a reset every font writer writes, even the reset values.
    ASSERT_EQ(xl_SetCharAngle(pdev(), 0), 0);
    // Once the font part is valid, a new scale is followed by the angle; here it must not be. The
    // scale itself is remembered, as the same call further down is skipped.
    ASSERT_EQ(xl_SetCharScale(pdev(), 2.0f, 1.0f), 0);
    EXPECT_EQ(TakeNames(), Names({"SetCharAngle", "SetCharScale"})) << "no angle after the scale while invalid";

    ASSERT_EQ(xl_SetCharAngle(pdev(), 90), 0);
    ASSERT_EQ(xl_SetFont(pdev(), 16, kName, 10.0f, 277), 0);
    // After a font, an angle and this text the font part counts as valid, and from here on
    // unchanged values are skipped.
    ASSERT_EQ(text(), 0);
    Take();
    // Valid: unchanged values are skipped.
    ASSERT_EQ(xl_SetFont(pdev(), 16, kName, 10.0f, 277), 0);
    ASSERT_EQ(xl_SetCharAngle(pdev(), 90), 0);
    ASSERT_EQ(xl_SetCharScale(pdev(), 2.0f, 1.0f), 0);
    // Shear, bold value and attributes have not been set in this test. They are skipped because
    // the reset left them at 0, which the cache trusts once the font part is valid.
    ASSERT_EQ(xl_SetCharShear(pdev(), 0.0f, 0.0f), 0);
    ASSERT_EQ(xl_SetCharBoldValue(pdev(), 0.0f), 0);
    ASSERT_EQ(xl_SetCharAttributes(pdev(), 0), 0);
    EXPECT_EQ(TakeNames(), Names({})) << "all cached";
    // Valid: a new scale or shear is followed by the cached angle.
    ASSERT_EQ(xl_SetCharScale(pdev(), 3.0f, 1.0f), 0);
    ASSERT_EQ(xl_SetCharShear(pdev(), 0.5f, 0.0f), 0);
    xl::Stream s = TakeOps();
    EXPECT_EQ(s.names(), Names({"SetCharScale", "SetCharAngle", "SetCharShear", "SetCharAngle"}));
    ASSERT_EQ(s.ops.size(), 4u);
    // The repeated angle is the 90 set earlier, not the reset value.
    EXPECT_EQ(s.ops[1].get("CharAngle").num(), 90);
    // Another size, symbol set or name sends SetFont.
    ASSERT_EQ(xl_SetFont(pdev(), 16, kName, 11.0f, 277), 0);
    // One thing changes per call: first the size, then the symbol set, then the name length. The
    // fourth call repeats the third and is skipped, hence three SetFont operators.
    ASSERT_EQ(xl_SetFont(pdev(), 16, kName, 11.0f, 278), 0);
    ASSERT_EQ(xl_SetFont(pdev(), 15, kName, 11.0f, 278), 0);
    ASSERT_EQ(xl_SetFont(pdev(), 15, kName, 11.0f, 278), 0);
    EXPECT_EQ(TakeNames(), Names({"SetFont", "SetFont", "SetFont"}));
    // Sub-modes compare their first element only.
    static const BYTE kModes[2] = {1, 0}, kOther[2] = {1, 1};
    ASSERT_EQ(xl_SetCharSubMode(pdev(), 2, kModes), 0);
    ASSERT_EQ(xl_SetCharSubMode(pdev(), 2, kOther), 0);
    EXPECT_EQ(TakeNames(), Names({"SetCharSubMode"}));

    // A name the field cannot hold, or one holding a NUL, is sent every time.
    BYTE longName[100];
    memset(longName, 'A', sizeof longName);
    // A comparison that stops at the NUL would take these four bytes for the one-byte name "A".
    static const BYTE kNul[4] = {'A', 0, 'B', 'C'};
    // The second round shows that a name which cannot be held also drops the one that was: "A" was
    // the last font of the first round, and yet it is written again at the end of the second.
    // Three calls in each of two rounds give six SetFont operators.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(xl_SetFont(pdev(), sizeof longName, longName, 11.0f, 278), 0);
        ASSERT_EQ(xl_SetFont(pdev(), 4, kNul, 11.0f, 278), 0);
        ASSERT_EQ(xl_SetFont(pdev(), 1, kNul, 11.0f, 278), 0) << "\"A\" alone";
    }
    EXPECT_EQ(TakeNames(), Names({"SetFont", "SetFont", "SetFont", "SetFont", "SetFont", "SetFont"}));
    // The longest name that can be held: 97 bytes and a terminator take 98, while the 100 bytes
    // above do not fit.
    BYTE name97[97];
    memset(name97, 'B', sizeof name97);
    ASSERT_EQ(xl_SetFont(pdev(), 97, name97, 11.0f, 278), 0);
    ASSERT_EQ(xl_SetFont(pdev(), 97, name97, 11.0f, 278), 0);
    EXPECT_EQ(TakeNames(), Names({"SetFont"})) << "97 bytes fit with the terminator";

    // Removing downloaded fonts resets the font part only.
    ASSERT_EQ(xl_setrop(pdev(), 0xCC), 0);
    // The scale of 3 by 1 was held before this call and is written again after it, without an
    // angle behind it because the font part is invalid once more. The ROP stays held, so the
    // single SetROP comes from the call before the reset.
    xl_initfontcgs(pdev());
    ASSERT_EQ(xl_SetCharScale(pdev(), 3.0f, 1.0f), 0);
    ASSERT_EQ(xl_setrop(pdev(), 0xCC), 0);
    EXPECT_EQ(TakeNames(), Names({"SetROP", "SetCharScale"}));
}

// A writer that fails leaves its cached value as it was, so that the next
// call writes again.
TEST_F(XlCacheTest, AFailedWriteIsNotCached) {
    // Had a failed call stored its value, the second call would be taken for a repeat: it would
    // return 0 and write nothing. The return value alone cannot show that, so the output is
    // checked too.
    struct Case {
        const char* what;
        Writer write;
    } cases[] = {
        {"ROP", [](PDEV* p) { return xl_setrop(p, 0xCC); }},
        {"brush", [](PDEV* p) { return xl_setbrushsource_rgb(p, 1, 2, 3); }},
        {"colour space", [](PDEV* p) { return xl_setcolorspace_palette(p, 2, 0, 6, kPalette); }},
        {"dash", [](PDEV* p) { return xl_setlinedash_dash(p, 3, kDash3, 1); }},
        {"clip rectangle", [](PDEV* p) { return xl_setcliprectangle(p, 0, 1, 2, 3, 4); }},
        {"page clip", [](PDEV* p) { return xl_setcliptopage(p); }},
        {"pattern brush",
         [](PDEV* p) { return xl_setpatternbrush(p, 1, 0, 0, nullptr, &kPattern, 0, 4, 32, kBits, 0, 0); }},
        {"miter", [](PDEV* p) { return xl_setmiterlimit_r32(p, 1.5f); }},
    };
    for (const auto& c : cases) {
        // The reset makes sure that the first call really tries to write; a held value would
        // return 0 even with the store closed.
        xl_initcgs(pdev());
        ASSERT_EQ(jobData_close(jd_, TRUE), 0);
        EXPECT_EQ(c.write(pdev()), -1) << c.what << ": the store is closed";
        // Reopening the store makes writing possible again and leaves the graphics-state cache
        // alone, so the next call meets the cache just as the failed one left it.
        ASSERT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);
        EXPECT_EQ(c.write(pdev()), 0) << c.what;
        EXPECT_FALSE(TakeOps().ops.empty()) << c.what << " is written again";
    }
}

// Adds a Printer on top of the PDEV of the base fixture and starts a page on it. `printer` is this
// object, while the inherited `printer_` is what jobData_open takes; the two are not
// interchangeable. Starting the page writes no operators, so the tests can count from zero.
class PrinterObjectTest : public WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        // Without this check a failed base SetUp would go on to create a Printer on a PDEV that
        // may not be there.
        if (HasFatalFailure()) return;
        printer = Printer_Create(pdev());
        ASSERT_NE(printer, nullptr);
        Printer_SetJobPageControl(printer, 1, 1);
        ASSERT_EQ(Printer_PageInitialize(printer), 0);
    }
    void TearDown() override {
        // Runs while the base fixture is still up. If SetUp stopped early the pointer is null,
        // which Printer_Delete accepts with 0.
        Printer_Delete(printer);
        WriterTest::TearDown();
    }
    Printer* printer = nullptr;
};

TEST_F(PrinterObjectTest, TransformCache) {
    // The two transforms differ only in the last element, 20 against 21, which is enough to send
    // all five operators again.
    trvxform a{1, 0, 0, 1, 10, 20}, b{1, 0, 0, 1, 10, 21};
    ASSERT_EQ(Printer_SetCoordinate(printer, &a), 0);
    size_t once = TakeOps().ops.size();
    EXPECT_EQ(once, 5u) << "rotation, default CTM, origin, scale, rotation";
    ASSERT_EQ(Printer_SetCoordinate(printer, &a), 0);
    EXPECT_TRUE(TakeOps().ops.empty()) << "the same transform is not sent again";
    ASSERT_EQ(Printer_SetCoordinate(printer, &b), 0);
    EXPECT_EQ(TakeOps().ops.size(), 5u);

    // The call returns the control that was in force before, so the three calls in this test give
    // 1, 0 and 2.
    EXPECT_EQ(Printer_SetCGSControl(printer, 0), 1);
    ASSERT_EQ(Printer_SetCoordinate(printer, &b), 0);
    // `b` is already the held transform, so with comparison on both calls would be skipped; with
    // it off they write five operators each.
    ASSERT_EQ(Printer_SetCoordinate(printer, &b), 0);
    EXPECT_EQ(TakeOps().ops.size(), 10u) << "without the comparison every transform is sent";
    EXPECT_EQ(Printer_SetCGSControl(printer, 2), 0);
    ASSERT_EQ(Printer_SetCoordinate(printer, &b), 0);
    EXPECT_EQ(TakeOps().ops.size(), 5u) << "only control 1 compares";
    EXPECT_EQ(Printer_SetCGSControl(printer, 1), 2);

    // Replaces the held `b` by `a` without writing anything, so the ordinary call after it finds
    // `a` and skips.
    ASSERT_EQ(Printer_SetCoordinate_Virtual(printer, &a), 0);
    ASSERT_EQ(Printer_SetCoordinate(printer, &a), 0);
    EXPECT_TRUE(TakeOps().ops.empty()) << "a transform cached without output counts as sent";
    trvxform got{};
    ASSERT_EQ(Printer_GetCoordinate(printer, &got), 0);
    EXPECT_EQ(memcmp(&got, &a, sizeof a), 0);

    // -0 and 0 differ bit for bit.
    trvxform negativeZero{1, -0.0f, 0, 1, 10, 20};
    // As numbers, this transform equals `a`, since -0 == 0, so a numeric comparison would skip it.
    // The comparison of the bytes sees a difference and sends it.
    ASSERT_EQ(Printer_SetCoordinate(printer, &negativeZero), 0);
    EXPECT_EQ(TakeOps().ops.size(), 5u);

    ASSERT_EQ(Printer_PageInitialize(printer), 0);
    ASSERT_EQ(Printer_GetCoordinate(printer, &got), 0);
    const trvxform zero{};
    // The transform reads back as six zeros after a page start, which is not the identity.
    EXPECT_EQ(memcmp(&got, &zero, sizeof zero), 0) << "a new page forgets the transform";
    ASSERT_EQ(Printer_SetCoordinate(printer, &a), 0);
    EXPECT_EQ(TakeOps().ops.size(), 5u);

    // A failed write leaves the cached transform alone.
    ASSERT_EQ(jobData_close(jd_, TRUE), 0);
    // `a` must remain the held transform after the failure. If `b` had been stored, the repeated
    // call after reopening would be skipped and the device would keep the old transform.
    EXPECT_EQ(Printer_SetCoordinate(printer, &b), -1);
    ASSERT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);
    ASSERT_EQ(Printer_GetCoordinate(printer, &got), 0);
    EXPECT_EQ(memcmp(&got, &a, sizeof a), 0);
    ASSERT_EQ(Printer_SetCoordinate(printer, &b), 0);
    EXPECT_EQ(TakeOps().ops.size(), 5u);
}

TEST_F(PrinterObjectTest, PageStartResetsTheState) {
    ASSERT_EQ(xl_setrop(pdev(), 0xCC), 0);
    ASSERT_EQ(xl_setcliptopage(pdev()), 0);
    // Writes nothing here, because the clip to the page is already held from the line above.
    ASSERT_EQ(Printer_InitClip(printer), 0);
    EXPECT_EQ(TakeNames(), Names({"SetROP", "SetClipToPage"}));
    // Both the job start and the page start reset the cache: the same ROP goes out once after each
    // of them, and the page clip is written again by Printer_InitClip.
    ASSERT_EQ(Printer_JOBInitialize(printer), 0);
    ASSERT_EQ(xl_setrop(pdev(), 0xCC), 0);
    ASSERT_EQ(Printer_PageInitialize(printer), 0);
    ASSERT_EQ(xl_setrop(pdev(), 0xCC), 0);
    ASSERT_EQ(Printer_InitClip(printer), 0);
    EXPECT_EQ(TakeNames(), Names({"SetROP", "SetROP", "SetClipToPage"}));
    EXPECT_EQ(Printer_Delete(nullptr), 0);
}

// The page transform: its decomposition into rotation, scale and origin,
// with the paper rotation of the page first.
TEST_F(XlCacheTest, PageTransforms) {
    // The first rotation comes from the paper (code 1 gives 0, 3 gives 90, 2 gives 180, 4 gives
    // 270, 7 gives 0), the last from the transform, and the paper angle is not subtracted from it.
    // A negative determinant adds the MIRROR comment, as 1 * -1 does; a matrix with all four
    // elements set adds the CTM comment. Scales are lengths and lose their sign. Origins are cut
    // toward zero, so -3.7 becomes -3, and 40000 goes out as 32767 and then 7233.
    struct Case {
        const char* what;
        trvxform x;
        DWORD paper;
        std::vector<std::string> ops;
    } cases[] = {
        {"mirrored", {1, 0, 0, -1, 0, 0}, 1,
         {"Comment CommentData=ubyte_array[9] \"MIRROR!!!\"", "SetPageRotation PageAngle=sint16(0)",
          "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0, 0)", "SetPageScale PageScale=real32_xy(1, 1)",
          "SetPageRotation PageAngle=sint16(0)"}},
        {"turned by 90 on a paper turned by 90", {0, -1, 1, 0, 100, 200}, 3,
         {"SetPageRotation PageAngle=sint16(90)", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(100, 200)",
          "SetPageScale PageScale=real32_xy(1, 1)", "SetPageRotation PageAngle=sint16(90)"}},
        {"sheared", {2, 1, 1, 2, 0, 0}, 1,
         {"Comment CommentData=ubyte_array[6] \"CTM!!!\"", "SetPageRotation PageAngle=sint16(0)", "SetPageDefaultCTM",
          "SetPageOrigin PageOrigin=sint16_xy(0, 0)", "SetPageScale PageScale=real32_xy(2.23606801, 2.23606801)",
          "SetPageRotation PageAngle=sint16(0)"}},
        {"turned by 180 and scaled, paper 180", {-0.5f, 0, 0, -2, -3.7f, 2.9f}, 2,
         {"SetPageRotation PageAngle=sint16(180)", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(-3, 2)",
          "SetPageScale PageScale=real32_xy(0.5, 2)", "SetPageRotation PageAngle=sint16(180)"}},
        {"turned by 270, paper 270", {0, 3, -3, 0, 0, 0}, 4,
         {"SetPageRotation PageAngle=sint16(270)", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0, 0)",
          "SetPageScale PageScale=real32_xy(3, 3)", "SetPageRotation PageAngle=sint16(270)"}},
        {"mirrored across the diagonal", {0, 1, 1, 0, 0, 0}, 7,
         {"Comment CommentData=ubyte_array[9] \"MIRROR!!!\"", "SetPageRotation PageAngle=sint16(0)",
          "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(0, 0)", "SetPageScale PageScale=real32_xy(1, 1)",
          "SetPageRotation PageAngle=sint16(90)"}},
        {"a far origin in steps", {1, 0, 0, 1, 40000, -1}, 1,
         {"SetPageRotation PageAngle=sint16(0)", "SetPageDefaultCTM", "SetPageOrigin PageOrigin=sint16_xy(32767, -1)",
          "SetPageOrigin PageOrigin=sint16_xy(7233, 0)", "SetPageScale PageScale=real32_xy(1, 1)",
          "SetPageRotation PageAngle=sint16(0)"}},
    };
    for (const auto& c : cases) {
        pdev()->pageCtrl.paperRotation = c.paper;
        ASSERT_EQ(xl_setcoordinate(pdev(), &c.x), 0) << c.what;
        std::vector<std::string> got;
        // The operators are compared as text with their attributes, so their order, types and
        // values are all checked.
        for (const auto& op : TakeOps().ops) got.push_back(op.str());
        EXPECT_EQ(got, c.ops) << c.what;
    }
    // One value that is not finite is enough, whether in the origin, as here, or in the matrix, as
    // in the next one. The check has to come before the first operator, or part of a transform
    // would be left in the output.
    trvxform bad{1, 0, 0, 1, NAN, 0};
    EXPECT_EQ(xl_setcoordinate(pdev(), &bad), -1);
    bad = trvxform{INFINITY, 0, 0, 1, 0, 0};
    EXPECT_EQ(xl_setcoordinate(pdev(), &bad), -1);
    EXPECT_EQ(Take(), "") << "a transform that is not finite writes nothing";
    // The same length gives the scale of the sheared row above: the square root of 2 * 2 + 1 * 1,
    // about 2.236.
    EXPECT_FLOAT_EQ(fHypot(2, 1), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(fHypot(-3, 4), 5.0f);
    EXPECT_EQ(fHypot(0, -7), 7.0f);
    // Squaring 1e30 gives 1e60, far above the largest float of about 3.4e38, so a plain sum of
    // squares in float would end in infinity.
    EXPECT_FLOAT_EQ(fHypot(1e30f, 1e30f), 1.41421356e30f) << "no overflow";
}

} // namespace
