// Device-font metrics blocks made by the DDD tools' generator (the builder
// the compiler lays the sample models' blocks out with): three fonts of the
// kinds the models carry, where the stored tables lie in a block, exact-size
// copies for the readers, and the expectations the reader is held to: the
// fields and the width of every code as the generator's model has them.
#pragma once

#include "dddt_bytes.h"
#include "dddt_qfm.h"
#include "qfm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace qfmtest {

using dddt::Bytes;
using dddt::Qfm;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every fixed field differs from its neighbours and from 0, so that a field
// read from the wrong place shows.
inline Qfm ProportionalModel() {
    Qfm q;
    q.resolutionV = 600;
    q.resolutionH = 300;
    q.ascent = 905;
    q.internalLeading = -17;
    q.externalLeading = 33;
    q.italic = 1;
    q.underline = 2;
    q.strikeout = 3;
    q.weight = 700;
    q.charset = 2;
    q.pitchFamily = 0x22;
    q.avgWidth = 523;
    q.maxWidth = 1015;
    q.first = 0x20;
    q.last = 0xFF;
    q.defaultIndex = 0x1F;
    q.breakIndex = 0x01;
    q.face = Text("MRL Test Sans");
    q.device = Text("MRLTestSans");
    q.fontId = Text("00aB");
    for (int i = 0; i < 26; ++i) q.extended[i] = (int16_t)(7 * i - 50);
    for (int c = q.first; c <= q.last; ++c) q.widths.push_back((uint16_t)(100 + 3 * c));
    q.widths[0x30 - q.first] = 0x8123; // bit 15 set: the caller reads it as 0
    q.kerns = {{0x41, 0x56, -74}, {0x54, 0x6F, -92}, {0xFF, 0x20, 12}};
    return q;
}

// Fixed pitch without a width table.
inline Qfm FixedModel() {
    Qfm q;
    q.ascent = 833;
    q.internalLeading = 133;
    q.pitchFamily = 0x30;
    q.avgWidth = 600;
    q.maxWidth = 600;
    q.first = 0x20;
    q.last = 0x7E;
    q.face = Text("MRL Test Mono");
    q.device = Text("MRLTestMono");
    q.fontId = Text("0003");
    return q;
}

// Double-byte: a width table for the single-byte codes, and for two-byte
// codes single widths (one inside a default-width range, which it wins),
// default-width ranges and two areas, the first inside a range (which wins
// it) and the second on its own.
inline Qfm DoubleByteModel() {
    Qfm q;
    q.ascent = 880;
    q.charset = 128;
    q.pitchFamily = 0x30;
    q.avgWidth = 500;
    q.maxWidth = 1000;
    q.first = 0x20;
    q.last = 0xDF;
    q.face = Text("MRL Test Gothic");
    q.device = Text("MRLTestGothic");
    q.fontId = Text("0011");
    for (int c = q.first; c <= q.last; ++c) q.widths.push_back((uint16_t)(400 + c));
    q.defaultWidths = {{0x8140, 0x84BE, 1000}, {0x889F, 0x9FFC, 1001}, {0xE040, 0xEAA4, 1002}};
    q.areas = {{0x8240, 0x8242, {700, 701, 702}}, {0x8740, 0x8745, {900, 901, 902, 903, 904, 905}}};
    q.singles = {{0x00E5, 222}, {0x8160, 999}, {0x8191, 500}, {0xFFFF, 333}};
    return q;
}

// The generator's block of a model; a test failure when it refuses it.
inline Bytes Generate(const Qfm& q) {
    Bytes b;
    std::string why;
    EXPECT_TRUE(dddt::BuildQfm(q, b, why)) << why;
    return b;
}

// Block positions of what a stored offset names (offsets count from byte 6).
inline size_t At(const Bytes& b, size_t field) { return QFM_HEADER_START + dddt::Get32(b, field); }
// The extended width tables and the three tables they name.
inline size_t ExtendedTables(const Bytes& b) { return At(b, 83); }
inline size_t DefaultRanges(const Bytes& b) { return At(b, ExtendedTables(b) + 6); }
inline size_t Areas(const Bytes& b) { return At(b, ExtendedTables(b) + 10); }
inline size_t Singles(const Bytes& b) { return At(b, ExtendedTables(b) + 14); }

// A heap copy of exactly `size` bytes of a block (all of it by default), so
// that the sanitizer build sees any read past the end.
struct Exact {
    std::unique_ptr<BYTE[]> bytes;
    DWORD size;
    explicit Exact(const Bytes& b, size_t n = SIZE_MAX) : size((DWORD)std::min(n, b.size())) {
        bytes.reset(new BYTE[size ? size : 1]);
        if (size) memcpy(bytes.get(), b.data(), size);
    }
    const BYTE* data() const { return bytes.get(); }
    const BYTE* header() const { return bytes.get() + QFM_HEADER_START; }
    DWORD headerSize() const { return size >= QFM_HEADER_START ? size - QFM_HEADER_START : 0; }
};

// The width of a code as the model has it: the width table for first..last
// (none without one), else the single widths, the default-width ranges and
// the areas in that order; -1 when none has it.
inline int ModelWidth(const Qfm& q, uint16_t code) {
    if (q.first <= code && code <= q.last) return q.widths.empty() ? -1 : q.widths[code - q.first];
    for (const Qfm::Single& s : q.singles)
        if (s.code == code) return s.width;
    for (const Qfm::Range& r : q.defaultWidths)
        if (r.first <= code && code <= r.last) return r.width;
    for (const Qfm::Area& a : q.areas)
        if (a.first <= code && code <= a.last) return a.widths[code - a.first];
    return -1;
}

inline std::string Str(LPCSTR s) { return s ? s : "(null)"; }
inline std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Every field of the fields reader against the model the block was made from.
inline void ExpectFieldsAs(const qfmFontFields& f, const Qfm& q) {
    EXPECT_EQ(f.resolutionV, q.resolutionV);
    EXPECT_EQ(f.resolutionH, q.resolutionH);
    EXPECT_EQ(f.ascent, q.ascent);
    EXPECT_EQ(f.internalLeading, q.internalLeading);
    EXPECT_EQ(f.externalLeading, q.externalLeading);
    EXPECT_EQ(f.italic, q.italic);
    EXPECT_EQ(f.underline, q.underline);
    EXPECT_EQ(f.strikeOut, q.strikeout);
    EXPECT_EQ(f.weight, q.weight);
    EXPECT_EQ(f.charSet, q.charset);
    EXPECT_EQ(f.pitchAndFamily, q.pitchFamily);
    EXPECT_EQ(f.avgWidth, q.avgWidth);
    EXPECT_EQ(f.maxWidth, q.maxWidth);
    EXPECT_EQ(f.firstChar, q.first);
    EXPECT_EQ(f.lastChar, q.last);
    EXPECT_EQ(f.defaultChar, q.defaultIndex);
    EXPECT_EQ(f.breakChar, q.breakIndex);
    EXPECT_EQ(Str(f.faceName), Str(q.face));
    EXPECT_EQ(Str(f.deviceName), Str(q.device));
    EXPECT_EQ(Str(f.fontId), Str(q.fontId));
    ASSERT_NE(f.extendedMetrics, nullptr);
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(f.extended[i], q.extended[i]) << "extended metric " << i;
        EXPECT_EQ((SHORT)(f.extendedMetrics[2 * i] | f.extendedMetrics[2 * i + 1] << 8), q.extended[i]);
    }
    EXPECT_EQ(f.widthTable != nullptr, !q.widths.empty());
    ASSERT_EQ(f.widthCount, q.widths.size());
    for (WORD i = 0; i < f.widthCount; ++i) EXPECT_EQ(qfm_getTableWidth(&f, i), q.widths[i]) << "width " << i;
    EXPECT_EQ(qfm_getTableWidth(&f, f.widthCount), -1) << "past the table";
    EXPECT_EQ(f.kernPairs != nullptr, !q.kerns.empty());
    ASSERT_EQ(f.kernCount, q.kerns.size());
    qfmKernPair pair;
    for (WORD i = 0; i < f.kernCount; ++i) {
        ASSERT_EQ(qfm_getKernPair(&f, i, &pair), 0);
        EXPECT_EQ(pair.first, q.kerns[i].a) << "pair " << i;
        EXPECT_EQ(pair.second, q.kerns[i].b) << "pair " << i;
        EXPECT_EQ(pair.amount, q.kerns[i].amount) << "pair " << i;
    }
    EXPECT_EQ(qfm_getKernPair(&f, f.kernCount, &pair), -1) << "past the table";
    EXPECT_EQ(f.extendedTables != 0, q.HasExtendedTables());
}

// The width reader bound to the block against the model, for every 16-bit
// code; a look-up never reads outside (ok stays 1).
inline void ExpectWidthsAs(TrvFontInfo* info, const Qfm& q) {
    int wrong = 0;
    for (DWORD code = 0; code <= 0xFFFF && wrong < 5; ++code) {
        int width = qfm_getCharWidth(info, (WORD)code);
        int expected = ModelWidth(q, (WORD)code);
        if (width != expected || info->ok != 1) {
            ++wrong;
            ADD_FAILURE() << "code 0x" << std::hex << code << std::dec << ": " << width << ", expected " << expected
                          << ", ok " << info->ok;
        }
    }
}

} // namespace qfmtest
