// Reader of a device font's metrics block: the fixed fields and the strings
// the block's offsets name, every read bounded by the block.
#include "qfm.h"

#include <cstring>

namespace {

// Offsets of the fixed fields from the start of the block (little-endian).
// The string offsets stored at kFaceNameOffset and kFontIdOffset count from
// kHeaderStart.
static constexpr size_t kHeaderStart = 6;
static constexpr size_t kItalic = 20;         // u8
static constexpr size_t kWeight = 23;         // u16
static constexpr size_t kCharSet = 25;        // u8
static constexpr size_t kPitchAndFamily = 30; // u8
static constexpr size_t kFaceNameOffset = 45; // u32; the device name follows the face name's NUL
static constexpr size_t kFontIdOffset = 79;   // u32
static constexpr size_t kFixedSize = 87;      // the byte after the last fixed field

WORD Word(const BYTE* p, size_t at) { return (WORD)(p[at] | p[at + 1] << 8); }
DWORD Dword(const BYTE* p, size_t at) { return (DWORD)Word(p, at) | (DWORD)Word(p, at + 2) << 16; }

// The NUL-terminated string whose header-relative offset is stored at
// `field`; NULL when it starts outside the block or runs to its end. Called
// only for fields inside the fixed header.
LPCSTR String(const BYTE* qfm, DWORD size, size_t field) {
    ULONGLONG start = kHeaderStart + (ULONGLONG)Dword(qfm, field); // 64 bits: no wrap past the block
    if (start >= size) return nullptr;
    if (!memchr(qfm + start, 0, (size_t)(size - start))) return nullptr;
    return reinterpret_cast<LPCSTR>(qfm + start);
}

} // namespace

int qfm_getFontFields(const BYTE* qfm, DWORD size, qfmFontFields* fields) {
    if (!fields) return -1;
    memset(fields, 0, sizeof *fields);
    if (!qfm || size < kFixedSize) return -1;
    LPCSTR face = String(qfm, size, kFaceNameOffset);
    LPCSTR fontId = String(qfm, size, kFontIdOffset);
    if (!face || !fontId) return -1;
    fields->faceName = face;
    fields->fontId = fontId;
    fields->weight = Word(qfm, kWeight);
    fields->charSet = qfm[kCharSet];
    fields->pitchAndFamily = qfm[kPitchAndFamily];
    fields->italic = qfm[kItalic];
    return 0;
}
