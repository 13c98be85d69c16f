// Reader of a device font's metrics block (QFM), as the model's description
// holds it for each font record. Two readers over one layout:
// - qfm_getFontFields: the fixed fields, the face and device names, the font
//   id, the extended metrics, the width table and the kerning pairs, which
//   registering a device font takes from the block;
// - the width reader (TrvFontInfo, bound by setTrvFontInfo): the width of a
//   character code, from the width table for the codes first..last and, for
//   any other 16-bit code, from the double-byte tables: single widths,
//   default-width ranges and areas with a width per code.
//
// The block comes from outside, so every read is bounded by its size and
// nothing past the block is touched. Offsets stored in the block count from
// its byte 6 (the header) and address the 64 KB after it; a stored offset
// that does not fit 16 bits is damage, never cut to its low 16 bits (that
// would read some other part of the block).
//
// Results: qfm_getFontFields, qfm_getKernPair and setTrvFontInfo 0, or -1
// when the block cannot be read; the width look-ups a width, -1 when the
// font has none for the code, or 0 after a read outside the block (the
// reader's ok is 0 then).
#pragma once

#include "win32.h"

// Bytes of the fixed part of a block: the header's fields end at byte 86.
constexpr DWORD QFM_FIXED_SIZE = 87;
// The header starts at byte 6 of the block; every stored offset counts from it.
constexpr DWORD QFM_HEADER_START = 6;

// The extended metrics: 26 i16 values in the units of the font's em of 1000.
constexpr int QFM_EXTENDED_METRICS = 26;
// Indexes of the extended metrics that the device fonts read.
enum qfmExtendedMetric {
    QFM_EXT_MIN_SCALE = 4,
    QFM_EXT_CAP_HEIGHT = 7,
    QFM_EXT_X_HEIGHT = 8,
    QFM_EXT_LOWER_ASCENT = 9,
    QFM_EXT_SLANT = 11,
    QFM_EXT_SUPERSCRIPT_OFFSET = 12,
    QFM_EXT_SUBSCRIPT_OFFSET = 13,
    QFM_EXT_SUPERSCRIPT_SIZE = 14,
    QFM_EXT_SUBSCRIPT_SIZE = 15,
    QFM_EXT_UNDERLINE_WIDTH = 17,
    QFM_EXT_STRIKEOUT_WIDTH = 23,
};

// The fields of one block. The pointers point into the block and live as
// long as it does; the strings are 8-bit in the font's code page.
struct qfmFontFields {
    WORD resolutionV;
    WORD resolutionH;
    SHORT ascent;
    SHORT internalLeading;
    SHORT externalLeading;
    BYTE italic;         // non-zero: italic
    BYTE underline;      // non-zero: underlined
    BYTE strikeOut;      // non-zero: struck out
    WORD weight;         // 100..1000 as stored (not checked)
    BYTE charSet;
    BYTE pitchAndFamily; // family in the high nibble; a low nibble of 0 means fixed pitch
    WORD avgWidth;
    WORD maxWidth;
    BYTE firstChar;      // codes of the width table
    BYTE lastChar;
    BYTE defaultChar;    // index from firstChar (not checked against the table)
    BYTE breakChar;      // index from firstChar
    LPCSTR faceName;
    LPCSTR deviceName;   // the string after the face name's NUL
    LPCSTR fontId;       // hexadecimal digits
    const BYTE* extendedMetrics;          // the 52 bytes as stored
    SHORT extended[QFM_EXTENDED_METRICS]; // the same, read
    const BYTE* widthTable; // u16 per code firstChar..lastChar; NULL when the block has none
    WORD widthCount;        // entries of widthTable: lastChar - firstChar + 1 (0 when last < first), 0 without
    const BYTE* kernPairs;  // the kerning pairs after their count; NULL when the block has none
    WORD kernCount;
    WORD extendedTables;    // header offset of the extended width tables, 0 none (the width reader reads them)
};

// One kerning pair: two 8-bit codes of the font's code page and the amount.
struct qfmKernPair {
    BYTE first;
    BYTE second;
    SHORT amount;
};

// Reads the fields of the block of `size` bytes at `qfm`. -1 for a NULL
// argument, a block shorter than its fixed part, a stored offset that does
// not fit 16 bits, a string that starts outside the block or has no NUL
// inside it, extended metrics, a width table or a kerning table (its count
// and its pairs) that do not lie wholly inside the block; *fields is zeroed
// then. The extended width tables are not checked here.
int qfm_getFontFields(const BYTE* qfm, DWORD size, qfmFontFields* fields);
// Width index of the width table (the code firstChar + index) as stored: a
// width with bit 15 set is the caller's to read as 0. -1 for a NULL
// argument, no width table or an index outside it.
int qfm_getTableWidth(const qfmFontFields* fields, WORD index);
// Kerning pair index of the table. -1 (*pair zeroed) for a NULL argument or
// an index at or beyond kernCount.
int qfm_getKernPair(const qfmFontFields* fields, WORD index, qfmKernPair* pair);

// ---------------------------------------------------------------- the width reader

// A width reader bound to one block.
struct TrvFontInfo {
    const BYTE* header;     // byte 6 of the block; NULL when not bound
    DWORD base;             // added to every offset read: 0, or the first entry of the table searched
    DWORD size;             // bytes from the header to the block's end; every read lies below it
    INT ok;                 // 1 when a look-up starts, 0 after a read that fell outside the block
    BYTE firstChar;         // codes of the width table
    BYTE lastChar;
    WORD widthTable;        // header offset, 0 none
    WORD extendedTables;    // header offset, 0 none
    WORD defaultRanges;     // the first entry: first code, last code, width (u16 each)
    WORD defaultRangeCount;
    WORD areas;             // the first entry: first code, last code (u16), offset of a width array (u32)
    WORD areaCount;
    WORD singles;           // the first entry: code, width (u16 each), ascending codes
    WORD singleCount;
};

// Binds *info to the block whose header is at `header`, with `size` bytes
// from the header to the block's end. With extended width tables, the
// offsets of the three tables and their counts are read here. 0 when bound;
// -1 (*info zeroed: not bound) for a NULL argument, a size that does not
// hold the header's fields, or a read of the binding that falls outside the
// block or gives an offset beyond 16 bits.
int setTrvFontInfo(const BYTE* header, TrvFontInfo* info, DWORD size);
// The width of a character code (a double-byte code lead byte high): from
// the width table for firstChar..lastChar (-1 when the block has none; the
// extended tables are not asked for these codes), otherwise from the single
// widths, the default-width ranges and the areas in that order. -1 when none
// has the code, and for a NULL or unbound reader; 0 when a read fell outside
// the block (the look-up stops there, ok is 0).
int qfm_getCharWidth(TrvFontInfo* info, WORD code);
// One table each: the single widths by halving (ascending codes), the first
// default-width range holding the code, the first area holding the code
// (its width array read from the array's own offset). Each is a look-up
// of its own (ok set to 1 first) and sets base to its table; the width, -1
// when the table has no entry for the code, 0 with ok cleared when a read
// fell outside the block.
int qfmSearchCharWidth(TrvFontInfo* info, WORD code);
int qfmSearchDefaultWidth(TrvFontInfo* info, WORD code);
int qfmSearchAreaWidth(TrvFontInfo* info, WORD code);
// The u16 or u32 at base + offset from the header (little-endian); 0 with ok
// cleared when any of its bytes lies at or beyond size, or for a NULL or
// unbound reader.
WORD qfmGetWord(TrvFontInfo* info, DWORD offset);
DWORD qfmGetDWORD(TrvFontInfo* info, DWORD offset);
// The address of base + offset from the header; NULL when it lies at or
// beyond size, or for a NULL or unbound reader.
const BYTE* qfmGetPtr(TrvFontInfo* info, DWORD offset);
