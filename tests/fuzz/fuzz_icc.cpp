// The colour library's profile reader on arbitrary bytes: the header check
// and the transform builder on the input as a profile file, a conversion
// through what was built, and its disposal.
//
// Properties: both answer a documented code; the header check and the
// builder agree on every header fault (one rule serves both), and a profile
// the builder accepts passes the check. A refused profile leaves the
// transform in mode -1 without a table, and converting then copies. An
// accepted one is in matrix or lookup mode, with a table exactly in lookup
// mode. No global memory block is left behind.
//
// Input: the profile's bytes.
#include "doz.h"
#include "fuzz_support.h"
#include "platctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace mrlfuzz;

namespace {

constexpr char16_t kFile[] = u"C:\\profiles\\fuzz.icc";
constexpr char kAnsiFile[] = "C:\\profiles\\fuzz.icc";

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_icc: %s\n", what);
    abort();
}

bool IsCode(int r) { return r <= DOZ_OK && r >= DOZ_ERR_MEMORY; }

// Every grey level, the primaries and some mixtures, B, G, R.
std::vector<BYTE> Pixels() {
    std::vector<BYTE> p;
    for (int v = 0; v < 256; ++v) p.insert(p.end(), {(BYTE)v, (BYTE)v, (BYTE)v});
    for (int v = 0; v < 256; v += 15) p.insert(p.end(), {(BYTE)v, (BYTE)(255 - v), (BYTE)(v * 7)});
    p.insert(p.end(), {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 255});
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteWinFile(kFile, data, size)) Fail("the profile cannot be written");
    DWORD blocksBefore = plat_GetGlobalBlockCount();

    int check = doz_Check_ICC_Prof(kAnsiFile);
    if (!IsCode(check) || check == DOZ_ERR_MEMORY) Fail("the check answered an unknown code");
    CST cst;
    std::memset(&cst, 0x5A, sizeof cst);
    int built = doz_Create_CST_Param_Prof(&cst, kAnsiFile);
    if (!IsCode(built)) Fail("the builder answered an unknown code");
    if (check != DOZ_OK && built != check) Fail("the builder and the check disagree on the header");
    if (built == DOZ_OK && check != DOZ_OK) Fail("the builder accepted what the check refused");

    static const std::vector<BYTE> in = Pixels();
    std::vector<BYTE> out(in.size(), 0xA5);
    if (built == DOZ_OK) {
        if (cst.mode == CST_MODE_MATRIX) {
            if (cst.lut) Fail("a matrix transform holds a table");
        } else if (cst.mode == CST_MODE_LUT) {
            if (!cst.lut) Fail("a lookup transform without its table");
        } else {
            Fail("an accepted profile left no mode");
        }
        doz_CST_Conv_sBGR(&cst, in.data(), out.data(), (DWORD)(in.size() / 3));
    } else {
        if (cst.mode != CST_MODE_INVALID || cst.lut || cst.whiteCorrection) Fail("a refused profile left a transform");
        doz_CST_Conv_sBGR(&cst, in.data(), out.data(), (DWORD)(in.size() / 3));
        if (out != in) Fail("converting through a refused transform did not copy");
    }
    if (doz_Dispose_CST_Param(&cst) != 0 || cst.lut || cst.mode != CST_MODE_INVALID) Fail("disposal");
    if (plat_GetGlobalBlockCount() != blocksBefore) Fail("global memory blocks left behind");
    return 0;
}
