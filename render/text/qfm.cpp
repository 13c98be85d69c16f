// Reader of a device font's metrics block: the fixed fields, the strings and
// tables the block's offsets name, and the width reader; every read bounded
// by the block.
#include "qfm.h"

#include <cstring>

namespace {

// Offsets of the fixed fields from the start of the block (little-endian).
static constexpr DWORD kResolutionV = 10;     // u16
static constexpr DWORD kResolutionH = 12;     // u16
static constexpr DWORD kAscent = 14;          // i16
static constexpr DWORD kInternalLeading = 16; // i16
static constexpr DWORD kExternalLeading = 18; // i16
static constexpr DWORD kItalic = 20;          // u8
static constexpr DWORD kUnderline = 21;       // u8
static constexpr DWORD kStrikeOut = 22;       // u8
static constexpr DWORD kWeight = 23;          // u16
static constexpr DWORD kCharSet = 25;         // u8
static constexpr DWORD kPitchAndFamily = 30;  // u8
static constexpr DWORD kAvgWidth = 31;        // u16
static constexpr DWORD kMaxWidth = 33;        // u16
static constexpr DWORD kFirstChar = 35;       // u8
static constexpr DWORD kLastChar = 36;        // u8
static constexpr DWORD kDefaultChar = 37;     // u8, index from the first character
static constexpr DWORD kBreakChar = 38;       // u8, index from the first character
// Stored offsets (u32, counted from the header).
static constexpr DWORD kFaceNameOffset = 45;  // the device name follows the face name's NUL
static constexpr DWORD kExtMetricsOffset = 59;
static constexpr DWORD kWidthTableOffset = 63; // 0 none
static constexpr DWORD kKernTableOffset = 71;  // 0 none
static constexpr DWORD kFontIdOffset = 79;
static constexpr DWORD kExtTablesOffset = 83;  // 0 none
static_assert(kExtTablesOffset + 4 == QFM_FIXED_SIZE, "the fixed part ends with the last offset");

static constexpr DWORD kExtMetricsBytes = 2 * QFM_EXTENDED_METRICS;
static constexpr DWORD kKernPairBytes = 4;     // two codes, i16 amount

// The extended width tables, from their offset E: the offsets of the
// default-width ranges, the area tables and the single widths.
static constexpr DWORD kExtDefaultRanges = 6;
static constexpr DWORD kExtAreas = 10;
static constexpr DWORD kExtSingles = 14;
// Where each table's count lies and its entries start, from the table's offset.
static constexpr DWORD kDefaultRangeCountAt = 0, kDefaultRangeEntries = 2, kDefaultRangeBytes = 6;
static constexpr DWORD kAreaCountAt = 4, kAreaEntries = 6, kAreaBytes = 8;
static constexpr DWORD kSingleCountAt = 0, kSingleEntries = 2, kSingleBytes = 4;

// Header-relative fields the width reader binds (the block's offsets less 6).
static constexpr DWORD kHdrFirstChar = kFirstChar - QFM_HEADER_START;
static constexpr DWORD kHdrLastChar = kLastChar - QFM_HEADER_START;
static constexpr DWORD kHdrWidthTable = kWidthTableOffset - QFM_HEADER_START;
static constexpr DWORD kHdrExtTables = kExtTablesOffset - QFM_HEADER_START;
static constexpr DWORD kHdrFixedSize = QFM_FIXED_SIZE - QFM_HEADER_START;

static constexpr DWORD kMaxOffset = 0xFFFF; // stored offsets address the 64 KB after the header

WORD Word(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) { return (DWORD)Word(p) | (DWORD)Word(p + 2) << 16; }

// Whether `count` bytes from `at` lie inside a block of `size` bytes; 64
// bits, so that no sum wraps back into the block.
bool Inside(ULONGLONG at, ULONGLONG count, DWORD size) { return at <= size && count <= size - at; }

// The block-relative position of a stored offset's target; false when the
// offset does not fit 16 bits.
bool Target(const BYTE* qfm, DWORD field, DWORD* at) {
    DWORD offset = Dword(qfm + field);
    if (offset > kMaxOffset) return false;
    *at = QFM_HEADER_START + offset;
    return true;
}

// The NUL-terminated string at block position `at`; NULL when it starts
// outside the block or runs to its end.
LPCSTR StringAt(const BYTE* qfm, DWORD size, DWORD at) {
    if (at >= size) return nullptr;
    if (!memchr(qfm + at, 0, size - at)) return nullptr;
    return reinterpret_cast<LPCSTR>(qfm + at);
}

// The table whose offset is stored at `field`, `bytes` long: *table NULL for
// an offset of 0 (none); false when the offset or the table lies outside.
bool Table(const BYTE* qfm, DWORD size, DWORD field, DWORD bytes, const BYTE** table) {
    *table = nullptr;
    if (Dword(qfm + field) == 0) return true;
    DWORD at;
    if (!Target(qfm, field, &at) || !Inside(at, bytes, size)) return false;
    *table = qfm + at;
    return true;
}

bool ReadFields(const BYTE* qfm, DWORD size, qfmFontFields* f) {
    f->resolutionV = Word(qfm + kResolutionV);
    f->resolutionH = Word(qfm + kResolutionH);
    f->ascent = (SHORT)Word(qfm + kAscent);
    f->internalLeading = (SHORT)Word(qfm + kInternalLeading);
    f->externalLeading = (SHORT)Word(qfm + kExternalLeading);
    f->italic = qfm[kItalic];
    f->underline = qfm[kUnderline];
    f->strikeOut = qfm[kStrikeOut];
    f->weight = Word(qfm + kWeight);
    f->charSet = qfm[kCharSet];
    f->pitchAndFamily = qfm[kPitchAndFamily];
    f->avgWidth = Word(qfm + kAvgWidth);
    f->maxWidth = Word(qfm + kMaxWidth);
    f->firstChar = qfm[kFirstChar];
    f->lastChar = qfm[kLastChar];
    f->defaultChar = qfm[kDefaultChar];
    f->breakChar = qfm[kBreakChar];

    DWORD at;
    if (!Target(qfm, kFaceNameOffset, &at) || !(f->faceName = StringAt(qfm, size, at))) return false;
    if (!(f->deviceName = StringAt(qfm, size, at + (DWORD)strlen(f->faceName) + 1))) return false;
    if (!Target(qfm, kFontIdOffset, &at) || !(f->fontId = StringAt(qfm, size, at))) return false;

    if (!Target(qfm, kExtMetricsOffset, &at) || !Inside(at, kExtMetricsBytes, size)) return false;
    f->extendedMetrics = qfm + at;
    for (int i = 0; i < QFM_EXTENDED_METRICS; ++i) f->extended[i] = (SHORT)Word(f->extendedMetrics + 2 * i);

    WORD codes = f->lastChar >= f->firstChar ? (WORD)(f->lastChar - f->firstChar + 1) : 0;
    if (!Table(qfm, size, kWidthTableOffset, 2u * codes, &f->widthTable)) return false;
    f->widthCount = f->widthTable ? codes : 0;

    const BYTE* kern;
    if (!Table(qfm, size, kKernTableOffset, 2, &kern)) return false;
    if (kern) {
        WORD count = Word(kern);
        if (!Inside((ULONGLONG)(kern - qfm) + 2, (ULONGLONG)kKernPairBytes * count, size)) return false;
        f->kernPairs = kern + 2;
        f->kernCount = count;
    }

    DWORD ext = Dword(qfm + kExtTablesOffset);
    if (ext > kMaxOffset) return false;
    f->extendedTables = (WORD)ext;
    return true;
}

} // namespace

// ---------------------------------------------------------------- the fields

int qfm_getFontFields(const BYTE* qfm, DWORD size, qfmFontFields* fields) {
    if (!fields) return -1;
    memset(fields, 0, sizeof *fields);
    if (!qfm || size < QFM_FIXED_SIZE) return -1;
    if (!ReadFields(qfm, size, fields)) {
        memset(fields, 0, sizeof *fields);
        return -1;
    }
    return 0;
}

int qfm_getTableWidth(const qfmFontFields* fields, WORD index) {
    if (!fields || !fields->widthTable || index >= fields->widthCount) return -1;
    return Word(fields->widthTable + 2 * index);
}

int qfm_getKernPair(const qfmFontFields* fields, WORD index, qfmKernPair* pair) {
    if (pair) memset(pair, 0, sizeof *pair);
    if (!fields || !pair || !fields->kernPairs || index >= fields->kernCount) return -1;
    const BYTE* p = fields->kernPairs + kKernPairBytes * index;
    pair->first = p[0];
    pair->second = p[1];
    pair->amount = (SHORT)Word(p + 2);
    return 0;
}

// ---------------------------------------------------------------- the width reader

namespace {

// The bytes at base + offset, `count` long; NULL with ok cleared when any
// lies outside the block.
const BYTE* ReadAt(TrvFontInfo* info, DWORD offset, DWORD count) {
    if (!info || !info->header) return nullptr;
    ULONGLONG at = (ULONGLONG)info->base + offset;
    if (!Inside(at, count, info->size)) {
        info->ok = 0;
        return nullptr;
    }
    return info->header + at;
}

// A table offset read by the binding, as the reader keeps it; false when
// the read fell outside or the offset (plus `skip` to the table's entries)
// does not fit 16 bits.
bool BindOffset(TrvFontInfo* info, DWORD field, DWORD skip, WORD* out) {
    DWORD offset = qfmGetDWORD(info, field);
    if (!info->ok || (ULONGLONG)offset + skip > kMaxOffset) return false;
    *out = (WORD)(offset + skip);
    return true;
}

// One of the extended tables: its entries and their count, from the table
// offset stored at E + `field`.
bool BindTable(TrvFontInfo* info, DWORD field, DWORD countAt, DWORD entriesAt, WORD* entries, WORD* count) {
    WORD table;
    if (!BindOffset(info, info->extendedTables + field, 0, &table)) return false;
    *count = qfmGetWord(info, (DWORD)table + countAt);
    *entries = (WORD)(table + entriesAt);
    return info->ok && (DWORD)table + entriesAt <= kMaxOffset;
}

bool Bind(TrvFontInfo* info) {
    const BYTE* fixed = ReadAt(info, 0, kHdrFixedSize);
    if (!fixed) return false;
    info->firstChar = fixed[kHdrFirstChar];
    info->lastChar = fixed[kHdrLastChar];
    if (!BindOffset(info, kHdrWidthTable, 0, &info->widthTable)) return false;
    if (!BindOffset(info, kHdrExtTables, 0, &info->extendedTables)) return false;
    if (!info->extendedTables) return true; // no counts: the double-byte tables are empty
    return BindTable(info, kExtDefaultRanges, kDefaultRangeCountAt, kDefaultRangeEntries, &info->defaultRanges,
                     &info->defaultRangeCount) &&
           BindTable(info, kExtAreas, kAreaCountAt, kAreaEntries, &info->areas, &info->areaCount) &&
           BindTable(info, kExtSingles, kSingleCountAt, kSingleEntries, &info->singles, &info->singleCount);
}

} // namespace

WORD qfmGetWord(TrvFontInfo* info, DWORD offset) {
    const BYTE* p = ReadAt(info, offset, 2);
    return p ? Word(p) : 0;
}

DWORD qfmGetDWORD(TrvFontInfo* info, DWORD offset) {
    const BYTE* p = ReadAt(info, offset, 4);
    return p ? Dword(p) : 0;
}

const BYTE* qfmGetPtr(TrvFontInfo* info, DWORD offset) {
    if (!info || !info->header) return nullptr;
    ULONGLONG at = (ULONGLONG)info->base + offset;
    return at < info->size ? info->header + at : nullptr;
}

int setTrvFontInfo(const BYTE* header, TrvFontInfo* info, DWORD size) {
    if (!info) return -1;
    memset(info, 0, sizeof *info);
    if (!header) return -1;
    info->header = header;
    info->size = size;
    info->ok = 1;
    if (!Bind(info)) {
        memset(info, 0, sizeof *info);
        return -1;
    }
    return 0;
}

int qfmSearchCharWidth(TrvFontInfo* info, WORD code) {
    if (!info || !info->header) return -1;
    info->ok = 1; // a search of its own: an earlier look-up's outside read is not this one's
    info->base = info->singles;
    DWORD lo = 0, hi = info->singleCount;
    while (lo < hi) {
        DWORD mid = (lo + hi) / 2;
        WORD entry = qfmGetWord(info, kSingleBytes * mid);
        if (!info->ok) return 0;
        if (entry == code) {
            WORD width = qfmGetWord(info, kSingleBytes * mid + 2);
            return info->ok ? width : 0;
        }
        if (entry < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int qfmSearchDefaultWidth(TrvFontInfo* info, WORD code) {
    if (!info || !info->header) return -1;
    info->ok = 1;
    info->base = info->defaultRanges;
    for (DWORD i = 0; i < info->defaultRangeCount; ++i) {
        WORD first = qfmGetWord(info, kDefaultRangeBytes * i);
        WORD last = qfmGetWord(info, kDefaultRangeBytes * i + 2);
        if (!info->ok) return 0;
        if (first <= code && code <= last) {
            WORD width = qfmGetWord(info, kDefaultRangeBytes * i + 4);
            return info->ok ? width : 0;
        }
    }
    return -1;
}

int qfmSearchAreaWidth(TrvFontInfo* info, WORD code) {
    if (!info || !info->header) return -1;
    info->ok = 1;
    for (DWORD i = 0; i < info->areaCount; ++i) {
        info->base = info->areas;
        WORD first = qfmGetWord(info, kAreaBytes * i);
        WORD last = qfmGetWord(info, kAreaBytes * i + 2);
        if (!info->ok) return 0;
        if (first <= code && code <= last) {
            DWORD widths = qfmGetDWORD(info, kAreaBytes * i + 4);
            if (!info->ok) return 0;
            info->base = widths; // the area's widths, read from the array's own offset
            WORD width = qfmGetWord(info, 2u * (DWORD)(code - first));
            return info->ok ? width : 0;
        }
    }
    return -1;
}

int qfm_getCharWidth(TrvFontInfo* info, WORD code) {
    if (!info || !info->header) return -1;
    info->base = 0;
    info->ok = 1;
    if (info->firstChar <= code && code <= info->lastChar) {
        if (!info->widthTable) return -1;
        WORD width = qfmGetWord(info, info->widthTable + 2u * (DWORD)(code - info->firstChar));
        return info->ok ? width : 0;
    }
    if (!info->extendedTables) return -1;
    // The double-byte tables, in the order they are asked. A search whose
    // read fell outside answers 0, which ends the look-up too.
    static constexpr int (*kSearches[])(TrvFontInfo*, WORD) = {qfmSearchCharWidth, qfmSearchDefaultWidth,
                                                               qfmSearchAreaWidth};
    for (auto search : kSearches) {
        int width = search(info, code);
        if (width != -1) return width;
    }
    return -1;
}
