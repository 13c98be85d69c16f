// Reader of a device font's metrics block (QFM), as the model's description
// holds it for each font record: the fixed fields, the face name and the
// font id that registering a device font takes from it. The block comes from
// outside, so every read is bounded by its size: a field beyond the end, a
// string offset outside the block or a string without its NUL inside the
// block fails the read, and nothing past the block is touched. The widths
// of the block are not read here.
//
// Results: 0, or -1 when the block cannot be read.
#pragma once

#include "win32.h"

// The fields of one block. The strings point into the block and live as
// long as it does.
struct qfmFontFields {
    LPCSTR faceName;     // 8-bit, in the font's code page
    LPCSTR fontId;       // hexadecimal digits
    WORD weight;         // 100..1000 as stored (not checked)
    BYTE charSet;
    BYTE pitchAndFamily; // family in the high nibble; a low nibble of 0 means fixed pitch
    BYTE italic;         // non-zero: italic
};

// Reads the fields of the block of `size` bytes at `qfm`. -1 for a NULL
// argument, a block shorter than its fixed header (87 bytes), or a face name
// or font id whose offset lies outside the block or whose NUL is not inside
// it; *fields is zeroed then.
int qfm_getFontFields(const BYTE* qfm, DWORD size, qfmFontFields* fields);
