// The reader of a device font's metrics block (QFM), which comes from the
// model's description as it is, and the device-font record the registration
// builds from it: qfm_getFontFields on the input as a block of exactly its
// size, then GetDevfontInfo with a PDEV's private heap. A block read must
// give strings that end inside it; a refused one must leave its fields
// zeroed; the face name of a device font has at most 32 characters.
//
// Input: the block's bytes.
#include "devfont.h"
#include "fuzz_support.h"
#include "pdev.h"
#include "qfm.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace mrlfuzz;

namespace {

PDEV* gPdev; // only its heap is used

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    gPdev = new PDEV();
    gPdev->heap = HeapCreate(0, 0, 0);
    if (!gPdev->heap) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    qfmFontFields fields;
    int r = qfm_getFontFields(data, (DWORD)size, &fields);
    if (r == 0) {
        for (LPCSTR s : {fields.faceName, fields.fontId}) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
            if (p < data || p >= data + size) abort();
            if (!memchr(p, 0, (size_t)(data + size - p))) abort();
        }
    } else if (r != -1 || fields.faceName || fields.fontId || fields.weight || fields.charSet ||
               fields.pitchAndFamily || fields.italic) {
        abort();
    }

    static const BYTE kName[16] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    DEVFONTINFO info;
    memset(&info, 0, sizeof info);
    BOOL filled = GetDevfontInfo(gPdev, &info, data, (DWORD)size, kName, 590);
    if (filled != (r == 0)) abort();
    if (filled) {
        if (!info.faceName || lstrlenW(info.faceName) > 32) abort();
        if (info.fontId != HEXStr2DWORD(fields.fontId) || info.weight != fields.weight) abort();
        HeapFree(gPdev->heap, 0, info.faceName);
    }
    return 0;
}
