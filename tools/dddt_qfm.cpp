// Device-font metrics blocks: builder and reader.
#include "dddt_qfm.h"

namespace dddt {

namespace {

// Offsets inside the block are counted from byte 6, where the header starts.
constexpr size_t kHeaderStart = 6;
// The last fixed field is the 4-byte offset at 83, so the fixed part ends at 87. The names start
// right there, which makes their stored offset 87 - 6 = 81.
constexpr size_t kFixedEnd = 87; // the byte after the last fixed field

void Put8(Bytes& b, size_t at, uint32_t v) { b[at] = (uint8_t)v; }
// Low byte first: 400 is stored as 90 01 in hex. The indexing is unchecked, so the block must
// already reach past `at + 1`.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8 & 0xFF;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Append16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8 & 0xFF);
}
void Append32(Bytes& b, uint32_t v) {
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}
// Header-relative offset of the block's end.
uint32_t Here(const Bytes& b) { return (uint32_t)(b.size() - kHeaderStart); }

// Bounded reads for the reader; `ok` turns false at the first read outside.
struct In {
    const Bytes& b;
    bool ok = true;
    uint32_t U8(size_t at) {
        // The comma expression clears `ok` and yields 0. Nothing sets `ok` back, so a caller can
        // do a run of reads and test it once at the end.
        if (at >= b.size()) return ok = false, 0;
        return b[at];
    }
    uint32_t U16(size_t at) { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
    // Reads up to a NUL, which is not kept. A text that runs into the end of the block without one
    // leaves `ok` false.
    Bytes Text(size_t at) {
        Bytes t;
        for (; ok; ++at) {
            uint32_t c = U8(at);
            if (!ok || c == 0) break;
            t.push_back((uint8_t)c);
        }
        return t;
    }
};

} // namespace

// Appends the parts in order and fills in each header offset when its part is reached. The field
// checks fail before `out` is touched, but the size check at the end fails with `out` already
// filled, so use `out` only after true.
bool BuildQfm(const Qfm& q, Bytes& out, std::string& why) {
    // The codes are promoted to int, so 0x20 to 0xFF gives 224 without wrapping. An empty table
    // passes whatever the range says.
    if (!q.widths.empty() && (q.last < q.first || q.widths.size() != (size_t)(q.last - q.first + 1))) {
        why = "the width table needs one width for every code from the first to the last character (" +
              std::to_string(q.last >= q.first ? q.last - q.first + 1 : 0) + ")";
        return false;
    }
    for (const Qfm::Area& a : q.areas)
        if (a.last < a.first || a.widths.size() != (size_t)(a.last - a.first + 1)) {
            why = "an area needs one width for every code from its first to its last";
            return false;
        }
    // Equal neighbours are refused too, so each code occurs once.
    for (size_t i = 1; i < q.singles.size(); ++i)
        if (q.singles[i].code <= q.singles[i - 1].code) {
            why = "single widths go in ascending code order (they are searched by halving)";
            return false;
        }

    // Clears old contents and zeroes whatever no later line sets, such as bytes 26-29. An offset
    // left at 0 is how ReadQfm knows that a table is absent.
    out.assign(kFixedEnd, 0);
    Put16(out, 10, q.resolutionV);
    Put16(out, 12, q.resolutionH);
    Put16(out, 14, (uint16_t)q.ascent);
    Put16(out, 16, (uint16_t)q.internalLeading);
    Put16(out, 18, (uint16_t)q.externalLeading);
    Put8(out, 20, q.italic);
    Put8(out, 21, q.underline);
    Put8(out, 22, q.strikeout);
    Put16(out, 23, q.weight);
    Put8(out, 25, q.charset);
    Put8(out, 30, q.pitchFamily);
    Put16(out, 31, q.avgWidth);
    Put16(out, 33, q.maxWidth);
    Put8(out, 35, q.first);
    Put8(out, 36, q.last);
    Put8(out, 37, q.defaultIndex);
    Put8(out, 38, q.breakIndex);

    // Only the face name has an offset; the device name is found by stepping over the face's NUL.
    // With a 5-byte face at 81, the device name starts at 87.
    Put32(out, 45, Here(out));
    out.insert(out.end(), q.face.begin(), q.face.end());
    out.push_back(0);
    out.insert(out.end(), q.device.begin(), q.device.end());
    out.push_back(0);

    Put32(out, 59, Here(out));
    for (int16_t v : q.extended) Append16(out, (uint16_t)v);

    if (!q.widths.empty()) {
        Put32(out, 63, Here(out));
        for (uint16_t w : q.widths) Append16(out, w);
    }
    if (!q.kerns.empty()) {
        Put32(out, 71, Here(out));
        // The 16-bit count cannot wrap unnoticed: an entry takes 4 bytes, so a list too long for
        // the count also breaks the 64 KB limit checked at the end. The counts further down are
        // covered the same way.
        Append16(out, (uint32_t)q.kerns.size());
        for (const Qfm::Kern& k : q.kerns) {
            out.push_back(k.a);
            out.push_back(k.b);
            Append16(out, (uint16_t)k.amount);
        }
    }
    Put32(out, 79, Here(out));
    out.insert(out.end(), q.fontId.begin(), q.fontId.end());
    out.push_back(0);

    // `e` is an index into `out`, while the stored offsets count from the header. The 18 bytes are
    // six zeros and then three offsets at +6, +10 and +14.
    if (q.HasExtendedTables()) {
        size_t e = out.size();
        Put32(out, 83, Here(out));
        out.resize(e + 18, 0);
        Put32(out, e + 6, Here(out));
        Append16(out, (uint32_t)q.defaultWidths.size());
        for (const Qfm::Range& r : q.defaultWidths) {
            Append16(out, r.first);
            Append16(out, r.last);
            Append16(out, r.width);
        }
        Put32(out, e + 10, Here(out));
        Append32(out, 0);
        Append16(out, (uint32_t)q.areas.size());
        size_t entries = out.size();
        // All 8-byte entries are reserved before the first width array is appended, so the arrays
        // follow the whole entry table. With two areas the first array starts 16 bytes after
        // `entries`. Entries are addressed by index because appending can move the buffer.
        out.resize(entries + 8 * q.areas.size(), 0);
        for (size_t i = 0; i < q.areas.size(); ++i) {
            const Qfm::Area& a = q.areas[i];
            Put16(out, entries + 8 * i, a.first);
            Put16(out, entries + 8 * i + 2, a.last);
            Put32(out, entries + 8 * i + 4, Here(out));
            for (uint16_t w : a.widths) Append16(out, w);
        }
        Put32(out, e + 14, Here(out));
        Append16(out, (uint32_t)q.singles.size());
        for (const Qfm::Single& s : q.singles) {
            Append16(out, s.code);
            Append16(out, s.width);
        }
    }
    if (out.size() - kHeaderStart > 0xFFFF) {
        why = "a metrics block holds its data in the 64 KB after its header";
        return false;
    }
    return true;
}

// Reads the fields by following the stored offsets, then rebuilds the block and compares. `qfm` is
// assigned only on success.
bool ReadQfm(const Bytes& bytes, Qfm& qfm) {
    if (bytes.size() < kFixedEnd) return false;
    In in{bytes};
    Qfm q;
    q.resolutionV = (uint16_t)in.U16(10);
    q.resolutionH = (uint16_t)in.U16(12);
    q.ascent = (int16_t)in.U16(14);
    q.internalLeading = (int16_t)in.U16(16);
    q.externalLeading = (int16_t)in.U16(18);
    q.italic = (uint8_t)in.U8(20);
    q.underline = (uint8_t)in.U8(21);
    q.strikeout = (uint8_t)in.U8(22);
    q.weight = (uint16_t)in.U16(23);
    q.charset = (uint8_t)in.U8(25);
    q.pitchFamily = (uint8_t)in.U8(30);
    q.avgWidth = (uint16_t)in.U16(31);
    q.maxWidth = (uint16_t)in.U16(33);
    q.first = (uint8_t)in.U8(35);
    q.last = (uint8_t)in.U8(36);
    q.defaultIndex = (uint8_t)in.U8(37);
    q.breakIndex = (uint8_t)in.U8(38);
    size_t names = kHeaderStart + in.U32(45);
    q.face = in.Text(names);
    q.device = in.Text(names + q.face.size() + 1);
    size_t ext = kHeaderStart + in.U32(59);
    for (int i = 0; i < 26; ++i) q.extended[i] = (int16_t)in.U16(ext + 2 * i);
    if (uint32_t w = in.U32(63)) {
        if (q.last < q.first) return false;
        // `c` is an int so that the loop can end when `last` is 0xFF; a uint8_t would wrap to 0.
        for (int c = q.first; c <= q.last && in.ok; ++c) q.widths.push_back((uint16_t)in.U16(kHeaderStart + w + 2 * (c - q.first)));
    }
    if (uint32_t k = in.U32(71)) {
        uint32_t n = in.U16(kHeaderStart + k);
        // Testing `ok` ends the loop at the first read outside the block, however large the stored
        // count is.
        for (uint32_t i = 0; i < n && in.ok; ++i) {
            size_t at = kHeaderStart + k + 2 + 4 * i;
            q.kerns.push_back({(uint8_t)in.U8(at), (uint8_t)in.U8(at + 1), (int16_t)in.U16(at + 2)});
        }
    }
    q.fontId = in.Text(kHeaderStart + in.U32(79));
    if (uint32_t e = in.U32(83)) {
        size_t base = kHeaderStart + e;
        // These three offsets also count from the header start, not from the extended block.
        size_t d = kHeaderStart + in.U32(base + 6);
        size_t a = kHeaderStart + in.U32(base + 10);
        size_t s = kHeaderStart + in.U32(base + 14);
        for (uint32_t i = 0, n = in.U16(d); i < n && in.ok; ++i)
            q.defaultWidths.push_back({(uint16_t)in.U16(d + 2 + 6 * i), (uint16_t)in.U16(d + 4 + 6 * i),
                                       (uint16_t)in.U16(d + 6 + 6 * i)});
        // The count follows the four zero bytes that the builder writes first, hence `a + 4`.
        for (uint32_t i = 0, n = in.U16(a + 4); i < n && in.ok; ++i) {
            Qfm::Area area;
            area.first = (uint16_t)in.U16(a + 6 + 8 * i);
            area.last = (uint16_t)in.U16(a + 8 + 8 * i);
            size_t arr = kHeaderStart + in.U32(a + 10 + 8 * i);
            if (area.last < area.first) return false;
            for (uint32_t c = area.first; c <= area.last && in.ok; ++c)
                area.widths.push_back((uint16_t)in.U16(arr + 2 * (c - area.first)));
            q.areas.push_back(std::move(area));
        }
        for (uint32_t i = 0, n = in.U16(s); i < n && in.ok; ++i)
            q.singles.push_back({(uint16_t)in.U16(s + 2 + 4 * i), (uint16_t)in.U16(s + 4 + 4 * i)});
        if (!q.HasExtendedTables()) return false; // an empty extended block is not the builder's
    }
    // After a failed read some fields hold substitute zeros, so they must not reach the rebuild.
    if (!in.ok) return false;
    Bytes again;
    std::string why;
    // This comparison settles what the reads above do not look at: a nonzero byte in a gap, parts
    // in another order or bytes after the last table all make the result false.
    if (!BuildQfm(q, again, why) || again != bytes) return false;
    qfm = std::move(q);
    return true;
}

} // namespace dddt
