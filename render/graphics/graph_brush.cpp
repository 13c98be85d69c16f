// Brushes, patterns, object colour and raster operations: the mix and ROP
// tables and the pattern stretch.
#include "graph_brush.h"

#include "ddm_ids.h"
#include "pdev.h"
#include "pdev_util.h"

namespace {

// DDM 386: 1 when patterns are drawn at the device resolution (DDM 20),
// otherwise at the pattern resolution (DDM 348).
constexpr WORD kDdmPatternAtDeviceResolution = 386;

// The ROP3 of each engine mix, indexed by the mix modulo 16 (mix 16, white,
// takes index 0).
static constexpr BYTE Rop2ToRop3[16] = {
    0xFF,                   // 16 white
    0x00, 0x05, 0x0A, 0x0F, // 1 black, 2 not merge pen, 3 mask not pen, 4 not copy pen
    0x50, 0x55, 0x5A, 0x5F, // 5 mask pen not, 6 not, 7 xor pen, 8 not mask pen
    0xA0, 0xA5, 0xAA, 0xAF, // 9 mask pen, 10 not xor pen, 11 no operation, 12 merge not pen
    0xF0, 0xF5, 0xFA,       // 13 copy pen, 14 merge pen not, 15 merge pen
};

// The same pairs the other way round, in the order of Rop2ToRop3.
struct Rop3Mix {
    BYTE rop3;
    BYTE mix;
};
static constexpr Rop3Mix Rop3ToRop2[16] = {
    {0xFF, 16},
    {0x00, 1},  {0x05, 2},  {0x0A, 3},  {0x0F, 4},
    {0x50, 5},  {0x55, 6},  {0x5A, 7},  {0x5F, 8},
    {0xA0, 9},  {0xA5, 10}, {0xAA, 11}, {0xAF, 12},
    {0xF0, 13}, {0xF5, 14}, {0xFA, 15},
};

// The mix whose ROP3 is `rop3`; copy pen when none is.
constexpr BYTE kMixCopyPen = 13;
BYTE MixOfRop3(BYTE rop3) {
    for (const Rop3Mix& r : Rop3ToRop2)
        if (r.rop3 == rop3) return r.mix;
    return kMixCopyPen;
}

} // namespace

DWORD MixToRop4(MIX mix) {
    DWORD foreground = Rop2ToRop3[mix & 0x0F];
    DWORD background = Rop2ToRop3[(mix >> 8) & 0x0F];
    return background << 8 | foreground;
}

MIX Rop4ToMix(DWORD rop4) {
    MIX foreground = MixOfRop3((BYTE)rop4);
    MIX background = MixOfRop3((BYTE)(rop4 >> 8));
    return background << 8 | foreground;
}

int XlRop3Convert(PDEV*, BYTE objectKind, int rop3) {
    if (objectKind != GRAPH_OBJ_PEN) return rop3;
    switch (rop3) {
    case 0xA0:
    case 0xAA:
    case 0xF0:
    case 0xFA:
        return rop3;
    default:
        return 0xF0;
    }
}

// A resolution that cannot be read gives 0; any other gives at least 1, so
// that a hatch at 1,200 dots per inch (half of 1200 / 1200) keeps a size.
int GetPatternStretchSize(PDEV* pdev, int patternUse) {
    if (patternUse == GRAPH_PATTERN_LINESTYLE) return 48;
    int resolution = DDMS_GetShort(pdev, kDdmPatternAtDeviceResolution) == 1
                         ? DDMS_GetShort(pdev, DDM_PRINTQUALITY)
                         : DDMS_GetShort(pdev, DDM_PATTERN_RESOLUTION);
    if (resolution <= 0) return 0;
    int stretch = 1200 / resolution;
    if (patternUse == GRAPH_PATTERN_HATCH) stretch /= 2;
    return stretch < 1 ? 1 : stretch;
}
