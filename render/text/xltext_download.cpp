// Font download: the TrueType tables of a run's face, the PCL XL font
// headers (bitmap, and TrueType with its "GT" sfnt) and the character data
// of bitmap and TrueType glyphs, all big-endian. Every read of the font file
// is bounded by the file and by its table: a damaged face is refused, and
// text output then sends the run as a bitmap font.
#include "xltext.h"

#include "ddd_api.h"
#include "ddm_ids.h"
#include "osver.h"
#include "pdev.h"
#include "pdev_util.h"
#include "xl_font.h"
#include "xlfont.h"

#include <cstring>

namespace {

// The casts to BYTE keep a negative char from sign-extending over the higher bytes. With the first
// letter in the top byte the result equals what U32 reads from a big-endian directory: Tag('h',
// 'e', 'a', 'd') is 0x68656164.
constexpr DWORD Tag(char a, char b, char c, char d) {
    return (DWORD)(BYTE)a << 24 | (DWORD)(BYTE)b << 16 | (DWORD)(BYTE)c << 8 | (DWORD)(BYTE)d;
}

constexpr DWORD kTtcf = Tag('t', 't', 'c', 'f');
constexpr DWORD kSingleFaceVersion = 0x00010000;
// Never looked up in the font file: xltext_GetAllTableSize gives it no bytes, and
// xltext_Create_GTSegment writes a directory entry for it whose checksum, offset and length stay
// zero.
constexpr DWORD kGdir = Tag('g', 'd', 'i', 'r');
constexpr DWORD kHead = Tag('h', 'e', 'a', 'd');
constexpr DWORD kHhea = Tag('h', 'h', 'e', 'a');
constexpr DWORD kHmtx = Tag('h', 'm', 't', 'x');
constexpr DWORD kMaxp = Tag('m', 'a', 'x', 'p');
constexpr DWORD kLoca = Tag('l', 'o', 'c', 'a');
constexpr DWORD kGlyf = Tag('g', 'l', 'y', 'f');
constexpr DWORD kName = Tag('n', 'a', 'm', 'e');

// xltext_ReadTableInfo keeps only these tags and takes each one once, so its list can never hold
// more than TTTABLE_NAMES entries before the end mark.
constexpr DWORD TableInfoNames[TTTABLE_NAMES] = {
    Tag('c', 'm', 'a', 'p'), Tag('c', 'v', 't', ' '), Tag('f', 'p', 'g', 'm'), kGlyf, Tag('G', 'S', 'U', 'B'),
    kHead, kHhea, kHmtx, kLoca, kMaxp, Tag('m', 'o', 'r', 't'), kName, Tag('O', 'S', '/', '2'),
    Tag('P', 'C', 'L', 'T'), Tag('p', 'o', 's', 't'), Tag('p', 'r', 'e', 'p'), Tag('v', 'h', 'e', 'a'),
    Tag('v', 'm', 't', 'x'),
};
// Used when each character carries its own metrics, so 'hhea' and 'hmtx' are left out. Both lists
// lack 'loca' and 'glyf' because outlines go out glyph by glyph. Keep the tags in ascending order:
// xltext_Create_GTSegment writes the directory in list order, and an sfnt directory is sorted by
// tag.
constexpr DWORD FontHeaderNames_woM[] = {Tag('c', 'v', 't', ' '), Tag('f', 'p', 'g', 'm'), kGdir, kHead, kMaxp,
                                         Tag('p', 'r', 'e', 'p')};
constexpr DWORD FontHeaderNames_wHM[] = {Tag('c', 'v', 't', ' '), Tag('f', 'p', 'g', 'm'), kGdir, kHead, kHhea,
                                         kHmtx, kMaxp, Tag('p', 'r', 'e', 'p')};

constexpr int kInfoFlags = 26;
// When this bit is set, the header goes out without the metrics tables and every glyph block is
// class 1. The two choices must agree, so both are made through xltext_HasGlyphMetrics.
constexpr DWORD kGlyphMetricsBit = 0x20000000;
// The most header bytes handed to one xl_ReadFontHeader call; xltext_SendFontHeader_TT cuts longer
// headers into pieces of this size.
constexpr DWORD kPieceBytes = 65535;
constexpr int kNameChars = 63;
// All components of composite glyphs are sent under this one code instead of a code from the
// font's glyph table; the glyph id inside each block tells them apart.
constexpr WORD kComponentCode = 0xFFFF;

WORD U16(const BYTE* p) { return (WORD)(p[0] << 8 | p[1]); }
DWORD U32(const BYTE* p) { return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3]; }
void Put16(BYTE* p, WORD v) {
    p[0] = (BYTE)(v >> 8);
    p[1] = (BYTE)v;
}
void Put32(BYTE* p, DWORD v) {
    Put16(p, (WORD)(v >> 16));
    Put16(p + 2, (WORD)v);
}
// Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8. Above 0xFFFFFFFC the addition wraps
// to 0, which is why xltext_GetTable_4B tests the length first.
DWORD Pad4(DWORD n) { return (n + 3) & ~3u; }

// Does [offset, offset + length) lie inside a block of `size` bytes?
bool Inside(ULONGLONG offset, ULONGLONG length, ULONGLONG size) { return offset <= size && length <= size - offset; }

// The table directory of the face at `base` (an offset into the file):
// the number of its entries, when the directory lies inside the file.
bool Directory(const BYTE* file, DWORD fileSize, DWORD base, WORD* numTables) {
    // The 12-byte header must be inside the file before the entry count at byte 4 can be read.
    if (!Inside(base, 12, fileSize)) return false;
    *numTables = U16(file + base + 4);
    // The 64-bit constants matter: base comes from the file and may be close to 4 GB, where a
    // 32-bit sum would wrap and pass the test.
    return Inside(base + 12ull, 16ull * *numTables, fileSize);
}

// The face's table of that tag straight from its directory.
bool FindInDirectory(const BYTE* file, DWORD fileSize, DWORD base, DWORD tag, DWORD* offset, DWORD* length) {
    WORD n = 0;
    if (!Directory(file, fileSize, base, &n)) return false;
    for (WORD i = 0; i < n; ++i) {
        const BYTE* e = file + base + 12 + 16u * i;
        if (U32(e) != tag) continue;
        *offset = U32(e + 8);
        *length = U32(e + 12);
        // The first entry with the tag decides. If its range leaves the file the lookup fails,
        // without trying a later duplicate.
        return Inside(*offset, *length, fileSize);
    }
    return false;
}

// Does the face's 'name' table hold a full name (platform 3, name id 4)
// equal to `want` (UTF-16, big-endian in the table)?
bool HasFullName(const BYTE* file, DWORD fileSize, DWORD base, const WCHAR* want, size_t wantChars) {
    // Works from the raw directory because it runs while the face is still being chosen, before
    // any TTTableInfo exists for it.
    DWORD at = 0, length = 0;
    if (!FindInDirectory(file, fileSize, base, kName, &at, &length) || length < 6) return false;
    const BYTE* name = file + at;
    WORD count = U16(name + 2), storage = U16(name + 4);
    // The name records follow a 6-byte header and take 12 bytes each; all of them must lie inside
    // the table before the loop reads one.
    if (!Inside(6, 12ull * count, length)) return false;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* r = name + 6 + 12u * i;
        // Encoding and language are not tested, so a full name in any language of platform 3 can
        // match.
        if (U16(r) != 3 || U16(r + 6) != 4) continue;
        WORD bytes = U16(r + 8), offset = U16(r + 10);
        if (bytes % 2 || bytes / 2 > kNameChars || bytes / 2 != wantChars) continue;
        // A record whose string leaves the table is skipped rather than failing the face, since
        // another record may still match.
        if (!Inside((ULONGLONG)storage + offset, bytes, length)) continue;
        const BYTE* s = name + storage + offset;
        size_t k = 0;
        while (k < wantChars && U16(s + 2 * k) == (WORD)want[k]) ++k;
        if (k == wantChars) return true;
    }
    return false;
}

bool TableData(const TTTableInfo* t, DWORD tag, const BYTE** data, DWORD* length) {
    return xltext_GetTable(t, tag, data, length) == 0;
}

// One glyph and its components, depth-capped and bounded by a budget of
// components, without sending anything.
int CheckGlyph(const TTTableInfo* tables, WORD glyphId, int depth, int* parts) {
    // Applies the limits that sending will apply, so a glyph that passes here is not refused
    // halfway through its components. The metrics are read even if the printer does not want them
    // with the characters.
    const BYTE* data = nullptr;
    DWORD length = 0;
    BOOL composite = FALSE;
    WORD advance = 0;
    SHORT lsb = 0;
    if (xltext_GetGlyph(tables, glyphId, &data, &length, &composite) != 0) return -1;
    if (xltext_GetAWandLSB(tables, glyphId, &advance, &lsb) != 0) return -1;
    // A class 1 block has 10 bytes before the outline, and its size field leaves out the first two
    // bytes. The outline can therefore have at most 65535 - 8 = 65527 bytes.
    if (length > 0xFFFF - 8) return -1; // the character block's size field is 16 bits
    if (!composite) return 0;
    // Only a composite glyph is refused at this depth; a simple one has already returned. This
    // also ends the recursion when a glyph names itself as a component.
    if (depth >= XLTEXT_COMPOSITE_DEPTH) return -1;
    // Component records start after the glyph's 10-byte header.
    DWORD p = 10;
    for (;;) {
        if (!Inside(p, 4, length)) return -1;
        WORD flags = U16(data + p), component = U16(data + p + 2);
        // Flag 0x0001 makes the two arguments words instead of bytes. The transform that follows
        // takes 2, 4 or 8 bytes, or none. With flags 0x0021 the first record runs from 10 to 18,
        // and 0x0020 announces another one there.
        p += 4 + ((flags & 0x0001) ? 4 : 2);
        p += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
        if (p > length) return -1;
        // The count is shared by the whole tree of one glyph, so composites that name many
        // composites cannot multiply the work beyond the budget.
        if (++*parts > XLTEXT_COMPOSITE_PARTS) return -1;
        if (CheckGlyph(tables, component, depth + 1, parts) != 0) return -1;
        if (!(flags & 0x0020)) return 0;
    }
}

// The character data of a TrueType glyph (class 1 with its metrics), sent
// as `code`; then its components.
int SendTrueTypeGlyph(PDEV* pdev, const TTTableInfo* tables, WORD glyphId, WORD code, BOOL metrics, int depth,
                      int* parts) {
    // The parent is sent before its components, and xltext_SendChar_Composite calls back here for
    // each of them. The same `parts` counter goes through the whole recursion.
    const BYTE* data = nullptr;
    DWORD length = 0;
    BOOL composite = FALSE;
    if (xltext_GetGlyph(tables, glyphId, &data, &length, &composite) != 0) return -1;
    WORD advance = 0;
    SHORT lsb = 0;
    if (metrics && xltext_GetAWandLSB(tables, glyphId, &advance, &lsb) != 0) return -1;
    // The outline follows 10 bytes with metrics (class, size, left side bearing, advance, glyph
    // id) or 6 without the two metrics.
    DWORD head = metrics ? 10 : 6;
    if (length > 0xFFFFu + 2 - head) return -1;
    DWORD total = head + length;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
    if (!block) return -1;
    block[0] = 1;
    block[1] = metrics ? 1 : 0;
    // The size counts everything after the format and class bytes: a 100-byte outline with metrics
    // makes a block of 110 bytes and a size of 108.
    Put16(block + 2, (WORD)(total - 2));
    BYTE* p = block + 4;
    if (metrics) {
        Put16(p, (WORD)lsb);
        Put16(p + 2, advance);
        p += 4;
    }
    Put16(p, glyphId);
    // An empty glyph such as a space has null data and length 0; it still goes out as a block that
    // ends with its glyph id.
    if (length) memcpy(p + 2, data, length);
    int result = xl_ReadChar(pdev, code, total, block);
    GlobalFree(block);
    if (result != 0) return -1;
    if (!composite) return 0;
    return xltext_SendChar_Composite(pdev, tables, data, length, depth, parts);
}

} // namespace

// ---------------------------------------------------------------- tables

int xltext_GetTTFHead(const BYTE* file, DWORD fileSize, const WCHAR* faceName, const BYTE** fontBase) {
    if (fontBase) *fontBase = nullptr;
    // Only a collection is searched. A single-face file has no list of faces, and
    // xltext_ReadTableInfo handles it without calling this.
    if (!file || !faceName || !fontBase || fileSize < 12 || U32(file) != kTtcf) return -1;
    // A leading '@' asks for the vertical form of a face and is not part of the name stored in the
    // font.
    if (faceName[0] == u'@') ++faceName;
    size_t chars = 0;
    while (faceName[chars] && chars <= (size_t)kNameChars) ++chars;
    if (chars == 0 || chars > (size_t)kNameChars) return -1;
    DWORD faces = U32(file + 8);
    if (!Inside(12, 4ull * faces, fileSize)) return -1;
    for (DWORD i = 0; i < faces; ++i) {
        // The offset is taken unchecked from the file; HasFullName reads through Directory, which
        // refuses a face outside the file.
        DWORD base = U32(file + 12 + 4ull * i);
        if (HasFullName(file, fileSize, base, faceName, chars)) {
            *fontBase = file + base;
            return 0;
        }
    }
    return -1;
}

int xltext_ReadTableInfo(const BYTE* file, DWORD fileSize, const WCHAR* faceName, TTTableInfo* tables) {
    if (!tables) return -1;
    memset(tables, 0, sizeof *tables);
    // The end mark goes in before any check, so a refused file leaves a list in which
    // xltext_GetTable finds nothing.
    tables->table[0].tag = TTTABLE_END;
    if (!file || fileSize < 12) return -1;
    DWORD base = 0;
    DWORD version = U32(file);
    // The face name matters only for a collection; for a single-face file it is ignored and may be
    // null.
    if (version == kTtcf) {
        const BYTE* face = nullptr;
        if (xltext_GetTTFHead(file, fileSize, faceName, &face) != 0) return -1;
        base = (DWORD)(face - file);
    }
    WORD n = 0;
    if (!Directory(file, fileSize, base, &n)) return -1;
    int used = 0;
    for (WORD i = 0; i < n; ++i) {
        const BYTE* e = file + base + 12 + 16u * i;
        DWORD tag = U32(e), offset = U32(e + 8), length = U32(e + 12);
        bool listed = false;
        for (DWORD name : TableInfoNames) listed = listed || name == tag;
        bool seen = false;
        for (int k = 0; k < used; ++k) seen = seen || tables->table[k].tag == tag;
        // Unlisted tables are skipped before their range is tested, so a bad offset in a table
        // that is not needed does not refuse the face.
        if (!listed || seen) continue;
        if (!Inside(offset, length, fileSize)) return -1;
        tables->table[used++] = TTTableEntry{tag, file + offset, length};
    }
    tables->table[used].tag = TTTABLE_END;
    // For a collection this is 'ttcf' and not the version of the chosen face;
    // xltext_Create_GTSegment relies on that to write a single-face version instead.
    tables->sfntVersion = version;
    tables->fontBase = file + base;
    tables->fileBase = file;
    tables->fileSize = fileSize;
    // These getters go through xltext_GetTable, which tests each table against fileBase and
    // fileSize, so those fields must be set first. If one of the three values cannot be read, the
    // list is emptied again.
    if (xltext_GetNumGlyphs(tables, &tables->numGlyphs) != 0 ||
        xltext_GetNumOfHMetrics(tables, &tables->numOfHMetrics) != 0 ||
        xltext_GetLocFormat(tables, &tables->indexToLocFormat) != 0) {
        memset(tables, 0, sizeof *tables);
        tables->table[0].tag = TTTABLE_END;
        return -1;
    }
    return 0;
}

int xltext_CreateTableInfo(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TTTableInfo* tables) {
    if (!pdev || !pfo) return -1;
    ULONG size = 0;
    // The engine owns this memory. The table list keeps pointers into it and copies nothing, so
    // the list is usable only as long as the file stays mapped.
    const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
    if (!file || size == 0) return -1;
    return xltext_ReadTableInfo(file, size, faceName, tables);
}

int xltext_GetTable(const TTTableInfo* tables, DWORD tag, const BYTE** data, DWORD* length) {
    if (!tables || !data || !length) return -1;
    // The bound on i stops the search even if all TTTABLE_NAMES slots are filled.
    for (int i = 0; i < TTTABLE_NAMES && tables->table[i].tag != TTTABLE_END; ++i) {
        const TTTableEntry& e = tables->table[i];
        if (e.tag != tag) continue;
        // Entries come from xltext_ReadTableInfo; a table handed in from
        // elsewhere must still lie inside the file.
        if (!tables->fileBase || e.data < tables->fileBase ||
            !Inside((ULONGLONG)(e.data - tables->fileBase), e.length, tables->fileSize))
            return -1;
        *data = e.data;
        *length = e.length;
        return 0;
    }
    return -1;
}

DWORD xltext_GetTable_4B(const TTTableInfo* tables, DWORD tag) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    // A lacking table counts as 0 bytes, the same as an empty one, so optional tables such as 'cvt
    // ' need no special case in the sum.
    if (!TableData(tables, tag, &data, &length) || length > 0xFFFFFFFCu) return 0;
    return Pad4(length);
}

int xltext_GetAllTableSize(const TTTableInfo* tables, const DWORD* tags, int count, DWORD* size) {
    if (!tables || !tags || !size || count < 0) return -1;
    ULONGLONG sum = 0;
    for (int i = 0; i < count; ++i)
        if (tags[i] != kGdir) sum += xltext_GetTable_4B(tables, tags[i]);
    // The limit leaves room for callers to add headers and directory entries in 32 bits without
    // wrapping.
    if (sum > 0x7FFFFFFFull) return -1;
    *size = (DWORD)sum;
    return 0;
}

int xltext_GetNumGlyphs(const TTTableInfo* tables, WORD* numGlyphs) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (!numGlyphs || !TableData(tables, kMaxp, &data, &length) || length < 6) return -1;
    *numGlyphs = U16(data + 4);
    return 0;
}

int xltext_GetNumOfHMetrics(const TTTableInfo* tables, WORD* numOfHMetrics) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    // The field is the last one of the 36-byte 'hhea' table, so the whole table must be there.
    if (!numOfHMetrics || !TableData(tables, kHhea, &data, &length) || length < 36) return -1;
    *numOfHMetrics = U16(data + 34);
    return 0;
}

int xltext_GetLocFormat(const TTTableInfo* tables, SHORT* indexToLocFormat) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (!indexToLocFormat || !TableData(tables, kHead, &data, &length) || length < 52) return -1;
    *indexToLocFormat = (SHORT)U16(data + 50);
    return 0;
}

int xltext_GetGlyph(const TTTableInfo* tables, WORD glyphId, const BYTE** data, DWORD* length, BOOL* composite) {
    if (!tables || !data || !length || !composite) return -1;
    *data = nullptr;
    *length = 0;
    *composite = FALSE;
    // Glyph ids run from 0 to numGlyphs - 1. 'loca' has one entry more than that, so the last
    // glyph also has an end offset to read.
    if (glyphId >= tables->numGlyphs) return -1;
    const BYTE *loca = nullptr, *glyf = nullptr;
    DWORD locaLength = 0, glyfLength = 0;
    if (!TableData(tables, kLoca, &loca, &locaLength) || !TableData(tables, kGlyf, &glyf, &glyfLength)) return -1;
    ULONGLONG start, end;
    // Format 0 stores half of each offset in 16 bits. Glyph 5 reads the entries at bytes 10 and
    // 12; values 100 and 150 give the range 200 to 300 in 'glyf'. Any other format is read as
    // 32-bit offsets, for glyph 5 at bytes 20 and 24.
    if (tables->indexToLocFormat == 0) {
        if (!Inside(2ull * glyphId, 4, locaLength)) return -1;
        start = 2ull * U16(loca + 2 * glyphId);
        end = 2ull * U16(loca + 2 * glyphId + 2);
    } else {
        if (!Inside(4ull * glyphId, 8, locaLength)) return -1;
        start = U32(loca + 4ull * glyphId);
        end = U32(loca + 4ull * glyphId + 4);
    }
    if (end < start || !Inside(start, end - start, glyfLength)) return -1;
    DWORD bytes = (DWORD)(end - start);
    // Equal offsets mean a glyph without an outline. That is a success with null data and length
    // 0, which callers must allow for.
    if (bytes == 0) return 0;
    if (bytes < 10) return -1; // shorter than a glyph's header
    *data = glyf + start;
    *length = bytes;
    *composite = (glyf[start] & 0x80) ? TRUE : FALSE;
    return 0;
}

int xltext_GetAWandLSB(const TTTableInfo* tables, WORD glyphId, WORD* advance, SHORT* lsb) {
    const BYTE* hmtx = nullptr;
    DWORD length = 0;
    if (!tables || !advance || !lsb || !TableData(tables, kHmtx, &hmtx, &length)) return -1;
    WORD longs = tables->numOfHMetrics;
    ULONGLONG at = 0, lsbAt = 2; // no long entries: the first serves every glyph
    // 'hmtx' starts with 4-byte entries of advance and bearing, followed by bare 2-byte bearings
    // for glyphs that share the last advance. With 3 long entries, glyph 5 takes its advance at
    // byte 8 and its bearing at 12 + 2 * 2 = 16.
    if (longs != 0 && (longs == tables->numGlyphs || glyphId < longs)) {
        at = 4ull * glyphId;
        lsbAt = at + 2;
    } else if (longs != 0) {
        at = 4ull * (longs - 1u);
        lsbAt = 4ull * longs + 2ull * (glyphId - longs);
    }
    if (!Inside(at, 4, length) || !Inside(lsbAt, 2, length)) return -1;
    *advance = U16(hmtx + at);
    *lsb = (SHORT)U16(hmtx + lsbAt);
    return 0;
}

DWORD xltext_CalcCheckSum(const BYTE* data, DWORD length) {
    if (!data) return 0;
    DWORD sum = 0;
    DWORD i = 0;
    // Comparing the bytes left, rather than i + 4 with length, cannot wrap near the top of the
    // range.
    for (; length - i >= 4; i += 4) sum += U32(data + i);
    if (i < length) {
        // A short tail counts as if padded with zeros: the bytes 00 00 00 01 80 sum to 0x00000001
        // + 0x80000000 = 0x80000001. Carries out of 32 bits are dropped, as sfnt checksums
        // require.
        BYTE last[4] = {0, 0, 0, 0};
        memcpy(last, data + i, length - i);
        sum += U32(last);
    }
    return sum;
}

int xltext_CheckGlyphs(const TTTableInfo* tables, const WORD* glyphs, ULONG count) {
    if (!tables || (count && !glyphs)) return -1;
    for (ULONG i = 0; i < count; ++i) {
        // The component budget starts afresh for each glyph of the run. Nothing is sent here, so a
        // caller can test a whole run before it commits to TrueType.
        int parts = 0;
        if (CheckGlyph(tables, glyphs[i], 0, &parts) != 0) return -1;
    }
    return 0;
}

BOOL xltext_HasGlyphMetrics(PDEV* pdev) {
    // Without printer data the answer is FALSE, which puts 'hhea' and 'hmtx' into the header and
    // sends glyphs without metrics.
    if (!pdev || !pdev->mainDdd) return FALSE;
    return (ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kInfoFlags, sizeof(DWORD), 0) & kGlyphMetricsBit)
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------- headers

DWORD xltext_Create_XLFontHeader(BYTE* out, WORD symbolSet, BYTE scaling, WORD characters) {
    // Writes 8 bytes and returns the size, so that the caller can append the segments right behind
    // it. `out` must have the room; nothing is checked here.
    out[0] = 0; // format
    out[1] = 0; // orientation
    Put16(out + 2, symbolSet);
    out[4] = scaling;
    out[5] = 0; // variety
    Put16(out + 6, characters);
    return XLTEXT_FONTHEADER_BYTES;
}

DWORD xltext_Create_BRSegment(BYTE* out, WORD xResolution, WORD yResolution) {
    out[0] = 'B';
    out[1] = 'R';
    // A segment's size field counts only its data, here two 16-bit resolutions, and not the 6
    // bytes of id and size.
    Put32(out + 2, 4);
    Put16(out + 6, xResolution);
    Put16(out + 8, yResolution);
    return XLTEXT_BRSEGMENT_BYTES;
}

DWORD xltext_Create_NULLSegment(BYTE* out) {
    // Marks the end of the segments, so it has to be the last thing in a font header.
    Put16(out, 0xFFFF);
    Put32(out + 2, 0);
    return XLTEXT_NULLSEGMENT_BYTES;
}

// Builds a small sfnt from the listed tables and returns the bytes written, or 0 if it cannot.
// `out` must be zeroed beforehand: the padding, the rest of the 'gdir' entry and the entries of
// lacking tables are never written.
DWORD xltext_Create_GTSegment(const TTTableInfo* tables, const DWORD* tags, int count, BYTE* out, DWORD outSize) {
    DWORD tableBytes = 0;
    // The cap on count keeps 16 * count, and so the search range written below, within 16 bits.
    if (!tables || !tags || !out || count <= 0 || count > 0xFFF ||
        xltext_GetAllTableSize(tables, tags, count, &tableBytes) != 0)
        return 0;
    ULONGLONG sfnt = 12ull + 16ull * (DWORD)count + tableBytes;
    if (6 + sfnt > outSize || sfnt > 0xFFFFFFFFull) return 0;
    out[0] = 'G';
    out[1] = 'T';
    Put32(out + 2, (DWORD)sfnt);
    BYTE* font = out + 6;
    WORD power = 1, log2 = 0;
    // Finds the largest power of two not above count. For 6 tables power is 4 and log2 is 2,
    // giving the search fields 64, 2 and 32; for 8 they are 128, 3 and 0.
    while ((DWORD)power * 2 <= (DWORD)count) {
        power = (WORD)(power * 2);
        ++log2;
    }
    // A face of a collection goes out as a font of its own: "ttcf" is no
    // single face's version.
    Put32(font, tables->sfntVersion == kTtcf ? kSingleFaceVersion : tables->sfntVersion);
    Put16(font + 4, (WORD)count);
    Put16(font + 6, (WORD)(16 * power));
    Put16(font + 8, log2);
    Put16(font + 10, (WORD)(16 * (count - power)));
    BYTE* entry = font + 12;
    // Offsets count from the start of the sfnt, not from the segment. The first table follows the
    // full directory, whose size includes entries that may stay zero.
    DWORD offset = 12 + 16u * (DWORD)count;
    for (int i = 0; i < count; ++i) {
        const BYTE* data = nullptr;
        DWORD length = 0;
        if (tags[i] == kGdir) {
            Put32(entry, kGdir);
            entry += 16;
            continue;
        }
        if (!TableData(tables, tags[i], &data, &length)) continue; // lacking: a zero entry at the end
        memcpy(font + offset, data, length);
        Put32(entry, tags[i]);
        // Summed from the copy, so that the zero padding behind it is included without reading
        // past the table in the font file.
        Put32(entry + 4, xltext_CalcCheckSum(font + offset, Pad4(length)));
        Put32(entry + 8, offset);
        Put32(entry + 12, length);
        entry += 16;
        offset += Pad4(length);
    }
    return (DWORD)(6 + sfnt);
}

int xltext_SendFontHeader_BM(PDEV* pdev, const char* name, WORD capacity) {
    if (!pdev || !name) return -1;
    BYTE block[XLTEXT_FONTHEADER_BYTES + XLTEXT_BRSEGMENT_BYTES + XLTEXT_NULLSEGMENT_BYTES] = {};
    DWORD at = xltext_Create_XLFontHeader(block, XLTEXT_SYMSET_BITMAP, 254, capacity);
    // A vertical resolution of 0 means the horizontal one.
    const WORD xres = (WORD)DDMS_GetShort(pdev, DDM_PRINTQUALITY);
    const WORD yres = (WORD)DDMS_GetShort(pdev, DDM_YRESOLUTION);
    at += xltext_Create_BRSegment(block + at, xres, yres ? yres : xres);
    at += xltext_Create_NULLSegment(block + at);
    // The name is sent without its terminating zero.
    DWORD length = (DWORD)strlen(name);
    if (xl_BeginFontHeader(pdev, length, (const BYTE*)name) != 0 || xl_ReadFontHeader(pdev, at, block) != 0 ||
        xl_EndFontHeader(pdev) != 0)
        return -1;
    return 0;
}

int xltext_SendFontHeader_TT(PDEV* pdev, const char* name, WORD capacity, const TTTableInfo* tables) {
    if (!pdev || !name || !tables) return -1;
    const DWORD* tags = FontHeaderNames_wHM;
    int count = (int)(sizeof FontHeaderNames_wHM / sizeof FontHeaderNames_wHM[0]);
    // The same test later decides the class of the glyph blocks, so header and characters agree on
    // where the metrics are.
    if (xltext_HasGlyphMetrics(pdev)) {
        tags = FontHeaderNames_woM;
        count = (int)(sizeof FontHeaderNames_woM / sizeof FontHeaderNames_woM[0]);
    }
    DWORD tableBytes = 0;
    if (xltext_GetAllTableSize(tables, tags, count, &tableBytes) != 0) return -1;
    DWORD total = XLTEXT_FONTHEADER_BYTES + 6 + 12 + 16u * (DWORD)count + tableBytes + XLTEXT_NULLSEGMENT_BYTES;
    // GPTR returns zeroed memory, which xltext_Create_GTSegment depends on.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
    if (!block) return -1;
    DWORD at = xltext_Create_XLFontHeader(block, XLTEXT_SYMSET_TRUETYPE, 1, capacity);
    // The room for the closing segment is held back from the limit, so the segment written after
    // this one always fits.
    DWORD gt = xltext_Create_GTSegment(tables, tags, count, block + at, total - at - XLTEXT_NULLSEGMENT_BYTES);
    int result = -1;
    if (gt) {
        at += gt;
        at += xltext_Create_NULLSegment(block + at);
        result = xl_BeginFontHeader(pdev, (DWORD)strlen(name), (const BYTE*)name) == 0 ? 0 : -1;
        // A header of 70000 bytes goes out as 65535 and then 4465. The first failure ends the
        // loop.
        for (DWORD sent = 0; result == 0 && sent < at; sent += kPieceBytes) {
            DWORD piece = at - sent < kPieceBytes ? at - sent : kPieceBytes;
            if (xl_ReadFontHeader(pdev, piece, block + sent) != 0) result = -1;
        }
        if (result == 0 && xl_EndFontHeader(pdev) != 0) result = -1;
    }
    GlobalFree(block);
    return result;
}

int xltext_SendFontHeader(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, XLFontKind kind,
                          const XLCharAttr* attr, const TTTableInfo* tables) {
    (void)pfo;
    (void)pstro;
    if (!pdev || !attr || (kind != XLFONTKIND_TRUETYPE && kind != XLFONTKIND_BITMAP)) return -1;
    if (kind == XLFONTKIND_TRUETYPE && !tables) return -1;
    const char* name = attr->fontName;
    // strnlen never reads beyond the field, even if the name in it has no terminator.
    size_t length = strnlen(name, sizeof attr->fontName);
    if (length == 0 || length > (size_t)XLFONT_NAME_MAX) return -1;
    // Room is made before the font is registered: if the check reports an overflow for `count`
    // more glyphs, the font is deleted and then registered anew below, which sends a new header.
    if (xlfont_CheckOverflow(pdev, name, count)) {
        if (xlfont_DeleteFont(pdev, name) != 0) return -1;
        xlfont_InitXLCGS(pdev);
    }
    // A run of at least XLFONT_GLYPHS glyphs gets a table of its own size: all glyphs of the face
    // for TrueType, the length of the run for a bitmap font. Shorter runs use the fixed size.
    INT dynamic = count >= (ULONG)XLFONT_GLYPHS ? 1 : 0;
    WORD capacity = XLFONT_GLYPHS;
    if (dynamic) {
        if (kind == XLFONTKIND_TRUETYPE) capacity = tables->numGlyphs;
        else if (count <= 0xFFFF) capacity = (WORD)count;
        else return -1; // a bitmap run longer than a glyph table
        if (capacity == 0) return -1;
    }
    BOOL exists = FALSE;
    if (xlfont_CheckAndAddFont(pdev, kind, dynamic, capacity, name, &exists) != 0) return -1;
    // The printer already has this font, so no header is sent and only missing characters will
    // follow.
    if (exists) return 0;
    int result = kind == XLFONTKIND_TRUETYPE ? xltext_SendFontHeader_TT(pdev, name, capacity, tables)
                                             : xltext_SendFontHeader_BM(pdev, name, capacity);
    // A header not sent whole leaves no font on the printer to cache.
    if (result != 0) xlfont_ForgetFont(pdev, name);
    return result;
}

// ---------------------------------------------------------------- characters

int xltext_SendChar_Composite(PDEV* pdev, const TTTableInfo* tables, const BYTE* glyph, DWORD length, int depth,
                              int* parts) {
    if (!pdev || !tables || !glyph || !parts || depth < 0) return -1;
    if (depth >= XLTEXT_COMPOSITE_DEPTH) return -1;
    // Asks again for the printer's setting instead of taking it as an argument; the answer matches
    // the one used for the parent glyph.
    BOOL metrics = xltext_HasGlyphMetrics(pdev);
    DWORD p = 10;
    for (;;) {
        if (!Inside(p, 4, length)) return -1;
        WORD flags = U16(glyph + p), component = U16(glyph + p + 2);
        // The record sizes must be worked out exactly as in CheckGlyph; if the two walks differed,
        // the check would no longer cover what is sent.
        p += 4 + ((flags & 0x0001) ? 4 : 2);
        p += (flags & 0x0008) ? 2 : (flags & 0x0040) ? 4 : (flags & 0x0080) ? 8 : 0;
        if (p > length) return -1;
        if (++*parts > XLTEXT_COMPOSITE_PARTS) return -1;
        if (SendTrueTypeGlyph(pdev, tables, component, kComponentCode, metrics, depth + 1, parts) != 0) return -1;
        if (!(flags & 0x0020)) return 0;
    }
}

int xltext_SendChar_TT(PDEV* pdev, const TTTableInfo* tables, WORD glyphId, WORD code) {
    if (!pdev || !tables) return -1;
    // The whole glyph, components and all, is read before any of it is sent.
    if (xltext_CheckGlyphs(tables, &glyphId, 1) != 0) return -1;
    // A new counter, since the one used by the check has already been spent on the same
    // components.
    int parts = 0;
    return SendTrueTypeGlyph(pdev, tables, glyphId, code, xltext_HasGlyphMetrics(pdev), 0, &parts);
}

XLSimBoldMargins xltext_CalcSimBoldBitmap(FLOAT sizePixels, int dpi) {
    XLSimBoldMargins m = {0, 0, 0, 0};
    if (dpi <= 0) dpi = 72;
    // Written as a negated comparison so that NaN is refused too. The upper limit keeps the
    // conversions to integers below in range.
    if (!(sizePixels >= 0) || sizePixels > 1e6f) return m;
    // The size in hundredths of a point: 100 pixels at 300 dpi give 100 * 7200 / 300 = 2400, which
    // is 24 points and selects {1, 2, 2, 1}.
    long long c = (long long)sizePixels * 7200 / dpi;
    if (c < 650) return m;
    if (c < 1500) return XLSimBoldMargins{0, 1, 1, 0};
    if (c < 2100) return XLSimBoldMargins{1, 1, 1, 1};
    if (c < 2500) return XLSimBoldMargins{1, 2, 2, 1};
    if (c < 2900) return XLSimBoldMargins{2, 2, 2, 2};
    // From 29 points on, the total n starts at 5 and grows by one every 6 points, and an odd pixel
    // goes to the two middle values. 150 pixels at 300 dpi give 3600, n = 6 and 3 on every side.
    int n = (int)((c - 2900) / 600 + 5);
    return XLSimBoldMargins{n / 2, n - n / 2, n - n / 2, n / 2};
}

// Also used for glyphs that are not emboldened: with zero margins it places one copy and so only
// packs the bitmap into a character block. The caller frees the result with GlobalFree.
BYTE* xltext_MakeSimBoldBitmap(const GLYPHBITS* glyph, const XLSimBoldMargins& m, DWORD* size) {
    if (size) *size = 0;
    if (!glyph || !size || m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0) return nullptr;
    LONG w = glyph->sizlBitmap.cx, h = glyph->sizlBitmap.cy;
    if (w < 0 || h < 0) return nullptr;
    LONGLONG nw = (LONGLONG)w + m.left + m.right, nh = (LONGLONG)h + m.top + m.bottom;
    // Width and height are sent as 16-bit fields.
    if (nw > 0xFFFF || nh > 0xFFFF) return nullptr;
    // Rows are padded to whole bytes in the source and in the result, but the widths differ, so
    // the strides can too: 15 pixels take 2 bytes, while 17 with margins take 3.
    DWORD srcStride = (DWORD)(w + 7) / 8, stride = (DWORD)(nw + 7) / 8;
    ULONGLONG total = 10 + (ULONGLONG)stride * (ULONGLONG)nh;
    if (total > 0x7FFFFFFFull) return nullptr;
    // Each copy walks the whole glyph: a glyph and margins so large that the
    // copies would take minutes are refused.
    ULONGLONG copies = 1 + 2ull * (m.left + m.right) + 2ull * (m.top + m.bottom);
    if (copies * (ULONGLONG)w * (ULONGLONG)h > (1ull << 32)) return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, (SIZE_T)total));
    if (!block) return nullptr;
    block[0] = 0;
    block[1] = 0;
    // The glyph's origin has y growing downwards and the block's top offset grows upwards, hence
    // the changed sign. An origin of (3, -20) with left and top margins of 1 gives 2 and 21.
    Put16(block + 2, (WORD)(SHORT)(glyph->ptlOrigin.x - m.left));
    Put16(block + 4, (WORD)(SHORT)(m.top - glyph->ptlOrigin.y));
    Put16(block + 6, (WORD)nw);
    Put16(block + 8, (WORD)nh);
    BYTE* rows = block + 10;
    // One copy of the glyph with its top left corner at (x0, y0).
    auto place = [&](LONG x0, LONG y0) {
        for (LONG y = 0; y < h; ++y) {
            const BYTE* src = glyph->aj + (size_t)y * srcStride;
            BYTE* dst = rows + (size_t)(y + y0) * stride;
            for (LONG x = 0; x < w; ++x)
                if (src[x >> 3] & (0x80 >> (x & 7))) dst[(x + x0) >> 3] |= (BYTE)(0x80 >> ((x + x0) & 7));
        }
    };
    const LONG L = m.left, T = m.top, R = m.right, B = m.bottom;
    place(L, T);
    // The four loops walk once around the border of the margin rectangle, and each starts where
    // another ends, so no corner is drawn twice. Margins of 1 give 8 copies around the centre one.
    // Bits are only ever set, so the copies merge.
    for (LONG x = -L; x <= R - 1; ++x) place(L + x, T - T); // top edge
    for (LONG y = -T; y <= B - 1; ++y) place(L - L, T + y); // left edge
    for (LONG x = R; x >= -L + 1; --x) place(L + x, T + B); // bottom edge
    for (LONG y = B; y >= -T + 1; --y) place(L + R, T + y); // right edge
    *size = (DWORD)total;
    return block;
}

int xltext_SendChar_BM(PDEV* pdev, FONTOBJ* pfo, HGLYPH glyph, const GLYPHDEF* pgdf, WORD code,
                       const XLCharAttr* attr) {
    if (!pdev || !attr) return -1;
    const GLYPHBITS* bits = pgdf ? pgdf->pgb : nullptr;
    // A bitmap that came with the glyph position is used first; otherwise the engine is asked for
    // it by handle. In both cases the bits stay the engine's and only `block` is freed here.
    if (!bits) {
        if (!pfo) return -1;
        GLYPHDATA* data = nullptr;
        HGLYPH handle = glyph;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &handle, (PVOID*)&data) != 1 || !data || !data->gdf.pgb)
            return -1;
        bits = data->gdf.pgb;
    }
    LONG w = bits->sizlBitmap.cx, h = bits->sizlBitmap.cy;
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) return -1;
    XLSimBoldMargins margins = {0, 0, 0, 0};
    if (pfo && (pfo->flFontType & FO_SIM_BOLD)) {
        // Later systems embolden the glyph images themselves.
        if (!osVer_CheckWindowsXPorLater())
            margins = xltext_CalcSimBoldBitmap(attr->charSize, DDMS_GetShort(pdev, DDM_PRINTQUALITY));
    }
    DWORD total = 0;
    BYTE* block = xltext_MakeSimBoldBitmap(bits, margins, &total);
    if (!block) return -1;
    int result = xl_ReadChar(pdev, code, total, block);
    GlobalFree(block);
    return result == 0 ? 0 : -1;
}

// On return `glyphs` holds the codes to print with instead of glyph ids. After a failure it may be
// a mix of both, so it must not be used as glyph ids again.
int xltext_SendChar(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, ULONG count, const GLYPHPOS* pgp, XLFontKind kind,
                    const XLCharAttr* attr, const TTTableInfo* tables, WORD* glyphs, const WCHAR* text) {
    (void)pstro;
    (void)text;
    if (!pdev || !attr || (count && !glyphs)) return -1;
    if (kind == XLFONTKIND_TRUETYPE ? !tables : (kind != XLFONTKIND_BITMAP || (count && !pgp))) return -1;
    const char* name = attr->fontName;
    if (strnlen(name, sizeof attr->fontName) > (size_t)XLFONT_NAME_MAX) return -1;
    bool begun = false;
    int result = 0;
    for (ULONG i = 0; i < count && result == 0; ++i) {
        WORD code = 0;
        BOOL exists = FALSE;
        if (xlfont_CheckAndAddGlyphID(pdev, glyphs[i], &code, name, &exists) != 0) {
            result = -1;
            break;
        }
        if (!exists) {
            // The character sequence is opened at the first glyph the printer lacks, so a run
            // whose glyphs are all there sends nothing.
            if (!begun) {
                if (xl_BeginChar(pdev, (DWORD)strlen(name), (const BYTE*)name) != 0) {
                    // The glyph was registered by the check above but never sent; left in the
                    // table, it would be taken for present in the next run.
                    xlfont_ForgetGlyphID(pdev, code, name);
                    result = -1;
                    break;
                }
                begun = true;
            }
            result = kind == XLFONTKIND_TRUETYPE
                         ? xltext_SendChar_TT(pdev, tables, glyphs[i], code)
                         : xltext_SendChar_BM(pdev, pfo, pgp[i].hg, pgp[i].pgdf, code, attr);
            // Only glyphs on the printer stay in its table.
            if (result != 0) xlfont_ForgetGlyphID(pdev, code, name);
        }
        glyphs[i] = code;
    }
    // An opened sequence is closed even when a glyph has failed, and a failure to close it fails
    // the run.
    if (begun && xl_EndChar(pdev) != 0) result = -1;
    return result;
}
