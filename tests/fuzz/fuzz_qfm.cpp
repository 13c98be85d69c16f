// The reader of a device font's metrics block (QFM), which comes from the
// model's description as it is, and the device-font record the registration
// builds from it: qfm_getFontFields on the input as a block of exactly its
// size with its width-table and kerning accessors, the width reader bound
// to the block's header (setTrvFontInfo) and asked for codes, then
// GetDevfontInfo with a PDEV's private heap.
//
// Properties: a block read gives strings that end inside it and tables that
// lie inside it; a refused one leaves its fields zeroed. A width look-up
// answers -1 or a stored u16, and 0 when its ok says a read fell outside; an
// unbound reader answers -1. A block that the DDD tools' generator would
// write exactly (their reader takes it) reads back the generator's fields
// and widths. The face name of a device font has at most 32 characters.
//
// Input: the block's bytes.
#include "dddt_qfm.h"
#include "devfont.h"
#include "fuzz_support.h"
#include "pdev.h"
#include "qfm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace mrlfuzz;

namespace {

PDEV* gPdev; // only its heap is used

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_qfm: %s\n", what);
    abort();
}

const uint8_t* gData;
size_t gSize;

// `count` bytes at p lie inside the input.
bool Inside(const void* p, size_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= gData && b <= gData + gSize && count <= (size_t)(gData + gSize - b);
}

void CheckString(LPCSTR s) {
    if (!s || !Inside(s, 1) || !memchr(s, 0, (size_t)(gData + gSize - (const uint8_t*)s)))
        Fail("a string that does not end inside the block");
}

void CheckFields(const qfmFontFields& f) {
    CheckString(f.faceName);
    CheckString(f.deviceName);
    CheckString(f.fontId);
    if (f.deviceName != f.faceName + strlen(f.faceName) + 1) Fail("the device name does not follow the face name");
    if (!Inside(f.extendedMetrics, 52)) Fail("extended metrics outside the block");
    if (f.widthTable && !Inside(f.widthTable, 2u * f.widthCount)) Fail("a width table outside the block");
    if (!f.widthTable && f.widthCount) Fail("widths without a table");
    if (f.kernPairs && !Inside(f.kernPairs, 4u * f.kernCount)) Fail("kerning pairs outside the block");
    if (!f.kernPairs && f.kernCount) Fail("kerning pairs without a table");
    for (WORD i = 0; i < f.widthCount; ++i)
        if (qfm_getTableWidth(&f, i) < 0) Fail("a width of the table refused");
    if (qfm_getTableWidth(&f, f.widthCount) != -1) Fail("a width past the table");
    qfmKernPair pair;
    for (WORD i = 0; i < f.kernCount; ++i)
        if (qfm_getKernPair(&f, i, &pair) != 0) Fail("a kerning pair of the table refused");
    if (qfm_getKernPair(&f, f.kernCount, &pair) != -1) Fail("a kerning pair past the table");
}

// The width of a code as the generator's model has it.
int ModelWidth(const dddt::Qfm& q, uint16_t code) {
    if (q.first <= code && code <= q.last) return q.widths.empty() ? -1 : q.widths[code - q.first];
    for (const dddt::Qfm::Single& s : q.singles)
        if (s.code == code) return s.width;
    for (const dddt::Qfm::Range& r : q.defaultWidths)
        if (r.first <= code && code <= r.last) return r.width;
    for (const dddt::Qfm::Area& a : q.areas)
        if (a.first <= code && code <= a.last) return a.widths[code - a.first];
    return -1;
}

bool Same(LPCSTR s, const dddt::Bytes& b) { return s && std::string(s) == std::string(b.begin(), b.end()); }

void CheckAgainstGenerator(const qfmFontFields& f, const dddt::Qfm& q) {
    bool same = f.resolutionV == q.resolutionV && f.resolutionH == q.resolutionH && f.ascent == q.ascent &&
                f.internalLeading == q.internalLeading && f.externalLeading == q.externalLeading &&
                f.italic == q.italic && f.underline == q.underline && f.strikeOut == q.strikeout &&
                f.weight == q.weight && f.charSet == q.charset && f.pitchAndFamily == q.pitchFamily &&
                f.avgWidth == q.avgWidth && f.maxWidth == q.maxWidth && f.firstChar == q.first &&
                f.lastChar == q.last && f.defaultChar == q.defaultIndex && f.breakChar == q.breakIndex &&
                Same(f.faceName, q.face) && Same(f.deviceName, q.device) && Same(f.fontId, q.fontId) &&
                f.widthCount == q.widths.size() && f.kernCount == q.kerns.size() &&
                (f.extendedTables != 0) == q.HasExtendedTables();
    for (int i = 0; same && i < 26; ++i) same = f.extended[i] == q.extended[i];
    for (WORD i = 0; same && i < f.widthCount; ++i) same = qfm_getTableWidth(&f, i) == q.widths[i];
    qfmKernPair pair;
    for (WORD i = 0; same && i < f.kernCount; ++i)
        same = qfm_getKernPair(&f, i, &pair) == 0 && pair.first == q.kerns[i].a && pair.second == q.kerns[i].b &&
               pair.amount == q.kerns[i].amount;
    if (!same) Fail("a generator's block read back other fields");
}

// Codes to ask: every single-byte code and 64 taken from the input's end,
// where a generated block keeps its two-byte tables.
std::vector<WORD> Codes() {
    std::vector<WORD> codes;
    for (WORD c = 0; c < 256; ++c) codes.push_back(c);
    for (size_t i = 0; i < 64 && 2 * i + 2 <= gSize; ++i) {
        const uint8_t* p = gData + gSize - 2 * i - 2;
        codes.push_back((WORD)(p[0] | p[1] << 8));
    }
    return codes;
}

// The width reader on the block's header; with the generator's model, the
// widths it wrote.
void CheckWidths(const dddt::Qfm* model) {
    TrvFontInfo info;
    DWORD headerSize = gSize >= QFM_HEADER_START ? (DWORD)(gSize - QFM_HEADER_START) : 0;
    const uint8_t* header = headerSize ? gData + QFM_HEADER_START : gData;
    int bound = setTrvFontInfo(header, &info, headerSize);
    if (bound != 0 && bound != -1) Fail("setTrvFontInfo answered another code");
    if (bound == -1 && info.header) Fail("a refused binding left the reader bound");
    if (model && bound != 0) Fail("a generator's block was not bound");
    for (WORD code : Codes()) {
        int width = qfm_getCharWidth(&info, code);
        if (width < -1 || width > 0xFFFF) Fail("a width that no table holds");
        if (bound != 0 && width != -1) Fail("an unbound reader gave a width");
        if (bound == 0 && info.ok != 1 && (info.ok != 0 || width != 0)) Fail("a read outside gave a width");
        if (model && (info.ok != 1 || width != ModelWidth(*model, code)))
            Fail("a generator's block gave another width");
    }
}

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
    gData = data;
    gSize = size;
    qfmFontFields fields;
    int r = qfm_getFontFields(data, (DWORD)size, &fields);
    if (r == 0) {
        CheckFields(fields);
    } else {
        static const qfmFontFields kZero = {};
        if (r != -1 || memcmp(&fields, &kZero, sizeof fields) != 0) Fail("a refused block left fields");
    }

    dddt::Qfm model;
    bool generated = dddt::ReadQfm(dddt::Bytes(data, data + size), model);
    if (generated) {
        if (r != 0) Fail("a generator's block was refused");
        CheckAgainstGenerator(fields, model);
    }
    CheckWidths(generated ? &model : nullptr);

    static const BYTE kName[16] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    DEVFONTINFO info;
    memset(&info, 0, sizeof info);
    BOOL filled = GetDevfontInfo(gPdev, &info, data, (DWORD)size, kName, 590);
    if (filled != (r == 0)) Fail("the device font and the block's fields disagree");
    if (filled) {
        if (!info.faceName || lstrlenW(info.faceName) > 32) Fail("a face name longer than 32 characters");
        if (info.fontId != HEXStr2DWORD(fields.fontId) || info.weight != fields.weight)
            Fail("the device font's fields are not the block's");
        HeapFree(gPdev->heap, 0, info.faceName);
    }
    return 0;
}
