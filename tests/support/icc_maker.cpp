// ICC version 2 profiles from small descriptions, and the named set the
// build writes and the colour tests read. Values are rounded to their
// encodings (s15.16, u8.8, 16- and 8-bit table entries).
#include "icc_maker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace iccm {

namespace {

// Builds ICC test profiles in memory and writes them to disk. A small spec goes through
// MatrixProfile or LutProfile to become a Profile, a list of finished tag bodies, and Serialize
// lays that out as one file with a header, a tag table and padded data. GoodProfiles serializes
// such profiles as they are. BrokenProfiles starts from three sound ones and either changes the
// Profile before layout, so that the file stays consistent, or patches the bytes after layout, so
// that sizes and offsets disagree with the data. No state is shared between calls.
constexpr size_t kHeaderBytes = 128;
// Signature, offset and size, 4 bytes each. Entry i starts at 128 + 4 + 12 * i, behind the 4-byte
// tag count.
constexpr size_t kTagEntryBytes = 12;

void Put8(Bytes& b, unsigned v) { b.push_back((uint8_t)v); }
void Put16(Bytes& b, unsigned v) {
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}
void Put32(Bytes& b, uint32_t v) {
    // The shift must be signed: it ends the loop by reaching -8, where an unsigned one would wrap
    // and go on.
    for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(v >> s));
}
void PutSig(Bytes& b, const std::string& sig) {
    // Signatures shorter than 4 characters are padded with spaces and longer ones are cut, so
    // exactly 4 bytes are appended.
    for (size_t i = 0; i < 4; ++i) b.push_back(i < sig.size() ? (uint8_t)sig[i] : ' ');
}
// The step through int32_t keeps negative values in two's complement: 0.4361 becomes 28580
// (0x6FA4), -0.5 becomes 0xFFFF8000. The value must lie within -32768 to just under 32768.
void PutS15(Bytes& b, double v) { Put32(b, (uint32_t)(int32_t)std::lround(v * 65536.0)); }
// Overwrites instead of appending, so b must already reach at + 4 bytes.
void PutSigAt(Bytes& b, size_t at, const std::string& sig) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = i < sig.size() ? (uint8_t)sig[i] : ' ';
}

// Values outside 0..1 are clamped, not wrapped. Halves round away from zero: 0.5 gives 32767.5 and
// so 0x8000.
unsigned Round16(double v) { return (unsigned)std::lround(std::clamp(v, 0.0, 1.0) * 65535.0); }
unsigned Round8(double v) { return (unsigned)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); }

// CIE L*a*b* of an XYZ against the connection-space white.
void XyzToLab(const Xyz& v, double lab[3]) {
    auto f = [](double t) {
        const double d = 6.0 / 29.0;
        // The straight part for dark values meets the cube root at t = (6/29)^3, where both give
        // 6/29. Black gives f = 4/29 on all three axes, so L = 116 * 4/29 - 16 = 0.
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    double fx = f(v.X / kD50.X), fy = f(v.Y / kD50.Y), fz = f(v.Z / kD50.Z);
    lab[0] = 116 * fy - 16;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
}

// The connection-space value of the lookup-table device in the encodings of
// the table, each 0..1: XYZ with 1.0 at 0x8000 of 0xFFFF; Lab of version 2
// (L 100 at 0xFF00, a and b +128 x 256) for lut16, L 100 at 255 and a and b
// + 128 for lut8.
void EncodedPcs(const LutSpec& spec, const Xyz& v, double e[3]) {
    if (!spec.lab) {
        // The factor undoes the full-scale multiplication in Round16: 1.0 * 32768 / 65535 comes
        // out as 0x8000. In 8 bits 1.0 becomes 0.5 and is stored as 128.
        double scale = spec.bits == 16 ? 32768.0 / 65535.0 : 0.5;
        e[0] = v.X * scale, e[1] = v.Y * scale, e[2] = v.Z * scale;
        return;
    }
    double lab[3];
    XyzToLab(v, lab);
    if (spec.bits == 16) {
        // 652.8 is 0xFF00 / 100, so L = 100 gives 65280 of 65535. A neutral a or b of 0 gives 128
        // * 256 = 0x8000. Nothing is clamped here; LutTag does that before it takes a power.
        e[0] = lab[0] * 652.8 / 65535.0;
        e[1] = (lab[1] + 128.0) * 256.0 / 65535.0;
        e[2] = (lab[2] + 128.0) * 256.0 / 65535.0;
    } else {
        e[0] = lab[0] / 100.0;
        e[1] = (lab[1] + 128.0) / 255.0;
        e[2] = (lab[2] + 128.0) / 255.0;
    }
}

Bytes IdentityMatrix() {
    Bytes b;
    // In a row-by-row 3 x 3 matrix the diagonal sits at indices 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i) PutS15(b, i % 4 == 0 ? 1.0 : 0.0);
    return b;
}

Profile WithoutTag(Profile p, const std::string& sig) {
    // Works on its own copy, so the caller's profile stays whole. Since the tag goes before
    // layout, Serialize writes a count and offsets that fit the remaining tags; the file is well
    // formed and merely lacks the tag.
    p.tags.erase(std::remove_if(p.tags.begin(), p.tags.end(), [&](const Tag& t) { return t.sig == sig; }),
                 p.tags.end());
    return p;
}

Profile WithTag(Profile p, const std::string& sig, Bytes data) {
    // Only replaces: a profile without the signature comes back unchanged. The data is moved out
    // at the match, so a signature may occur only once in the list.
    for (Tag& t : p.tags)
        if (t.sig == sig) t.data = std::move(data);
    return p;
}

// The laid-out file with a change made to its bytes.
Bytes Damaged(const Profile& p, const std::function<void(Bytes&)>& damage) {
    // The damage comes after layout, so nothing is recomputed. A file that is cut short still
    // carries its former total size in bytes 0 to 3, and its tag table still describes the full
    // data.
    Bytes b = Serialize(p);
    damage(b);
    return b;
}

} // namespace

// ---------------------------------------------------------------- layout

Bytes Serialize(const Profile& profile) {
    Bytes b(kHeaderBytes, 0);
    // 8: version 2.1.0; 12, 16, 20: class, colour space, connection space;
    // 24: date and time; 36: the file signature; 40: platform; 64: intent;
    // 68: the connection space's illuminant; 80: creator.
    PutSigAt(b, 4, "mrlt");
    b[8] = 0x02, b[9] = 0x10;
    PutSigAt(b, 12, profile.deviceClass);
    PutSigAt(b, 16, profile.colourSpace);
    PutSigAt(b, 20, profile.pcs);
    // A constant date keeps the output identical from run to run. Each field takes two bytes, high
    // byte first: 2026 is stored as 07 EA.
    const unsigned date[6] = {2026, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) b[24 + 2 * i] = (uint8_t)(date[i] >> 8), b[25 + 2 * i] = (uint8_t)date[i];
    PutSigAt(b, 36, profile.signature);
    PutSigAt(b, 40, "APPL");
    // PutS15 can only append, so the 12 bytes are built apart and copied over the zeros already in
    // the header.
    Bytes illuminant;
    PutS15(illuminant, kD50.X);
    PutS15(illuminant, kD50.Y);
    PutS15(illuminant, kD50.Z);
    std::copy(illuminant.begin(), illuminant.end(), b.begin() + 68);
    PutSigAt(b, 80, "mrlt");

    // b is exactly 128 bytes long here, which puts the count right behind the header.
    Put32(b, (uint32_t)profile.tags.size());
    size_t tableAt = b.size();
    // The whole table is reserved before any tag data, because an entry can be filled only once
    // its data's offset is known.
    b.resize(tableAt + kTagEntryBytes * profile.tags.size(), 0);
    for (size_t i = 0; i < profile.tags.size(); ++i) {
        while (b.size() % 4) b.push_back(0);
        const Tag& t = profile.tags[i];
        size_t entry = tableAt + i * kTagEntryBytes;
        PutSigAt(b, entry, t.sig);
        // The offset must be read after the padding and before the insert. Nine tags end the table
        // at 132 + 108 = 240, where the first tag starts; a 114-byte description ends at 354, so
        // the next tag starts at 356. The size field holds the unpadded length, 114.
        PutBE32(b, entry + 4, (uint32_t)b.size());
        PutBE32(b, entry + 8, (uint32_t)t.data.size());
        b.insert(b.end(), t.data.begin(), t.data.end());
    }
    while (b.size() % 4) b.push_back(0);
    // Written last, when the final length is known; it includes the closing padding.
    PutBE32(b, 0, (uint32_t)b.size());
    return b;
}

// ---------------------------------------------------------------- tags

Bytes XyzTag(const Xyz& v) {
    Bytes b;
    PutSig(b, "XYZ ");
    Put32(b, 0);
    PutS15(b, v.X);
    PutS15(b, v.Y);
    PutS15(b, v.Z);
    return b;
}

// The entry count decides how a curve is read: none means identity, one is a gamma in u8.8, more
// are samples over 0..1. The tag takes 12 + 2 * n bytes.
Bytes CurveTag(const std::vector<uint16_t>& entries) {
    Bytes b;
    PutSig(b, "curv");
    Put32(b, 0);
    Put32(b, (uint32_t)entries.size());
    for (uint16_t e : entries) Put16(b, e);
    return b;
}

// The gamma is rounded to 1/256: 2.2 becomes 563 (0x0233), which reads back as about 2.199. It
// must stay below 256 to fit the entry.
Bytes GammaCurveTag(double gamma) { return CurveTag({(uint16_t)std::lround(gamma * 256.0)}); }

Bytes SampledCurveTag(double gamma, unsigned n) {
    std::vector<uint16_t> entries(n);
    // The samples include both ends, the first 0 and the last 65535. An n of 1 would divide 0 by
    // 0.
    for (unsigned i = 0; i < n; ++i) entries[i] = (uint16_t)Round16(std::pow(i / double(n - 1), gamma));
    return CurveTag(entries);
}

Bytes TextDescriptionTag(const std::string& text) {
    Bytes b;
    PutSig(b, "desc");
    Put32(b, 0);
    // The stored length counts the terminating zero that follows the text.
    Put32(b, (uint32_t)text.size() + 1);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    Put32(b, 0);          // Unicode language
    Put32(b, 0);          // Unicode count
    Put16(b, 0);          // ScriptCode code
    Put8(b, 0);           // ScriptCode count
    // This field has a fixed width and is present even when its count is 0.
    b.resize(b.size() + 67, 0); // ScriptCode text
    return b;
}

Bytes TextTag(const std::string& text) {
    Bytes b;
    PutSig(b, "text");
    Put32(b, 0);
    b.insert(b.end(), text.begin(), text.end());
    // The tag stores no length of its own; a reader has the terminator and the size in the tag
    // table.
    b.push_back(0);
    return b;
}

// ---------------------------------------------------------------- matrix profiles

Profile MatrixProfile(const MatrixSpec& spec) {
    Profile p;
    // Only the device class comes from the spec; the colour space and connection space keep the
    // defaults of Profile. The curves are taken in the order red, green, blue.
    p.deviceClass = spec.deviceClass;
    p.tags = {{"desc", TextDescriptionTag("mrl test matrix profile")},
              {"rXYZ", XyzTag(spec.red)},
              {"gXYZ", XyzTag(spec.green)},
              {"bXYZ", XyzTag(spec.blue)},
              {"wtpt", XyzTag(spec.white)},
              {"rTRC", spec.curve[0]},
              {"gTRC", spec.curve[1]},
              {"bTRC", spec.curve[2]},
              {"cprt", TextTag("no copyright: test data")}};
    return p;
}

MatrixSpec SrgbMatrixSpec() {
    MatrixSpec s;
    // Each axis summed over the three colorants gives about 0.9643, 1.0000, 0.8251, so full red,
    // green and blue together land on the D50 white. Changing one colorant alone would tint
    // neutral colours.
    s.red = {0.4361, 0.2225, 0.0139};
    s.green = {0.3851, 0.7169, 0.0971};
    s.blue = {0.1431, 0.0606, 0.7141};
    s.white = kD50;
    for (Bytes& c : s.curve) c = SampledCurveTag(2.2, 1024);
    return s;
}

MatrixSpec WideMatrixSpec() {
    MatrixSpec s;
    s.red = {0.7977, 0.2880, 0.0000};
    s.green = {0.1352, 0.7119, 0.0000};
    s.blue = {0.0313, 0.0001, 0.8249};
    s.white = kD50;
    for (Bytes& c : s.curve) c = GammaCurveTag(1.8);
    return s;
}

// ---------------------------------------------------------------- lookup-table profiles

Xyz LutDeviceXyz(const LutSpec& s, double r, double g, double b) {
    // The modelled device has a gamma of 2.2 whatever inGamma says; inGamma only shapes how LutTag
    // spreads the grid points. The inputs are expected in 0..1.
    double lr = std::pow(r, 2.2), lg = std::pow(g, 2.2), lb = std::pow(b, 2.2);
    return {s.red.X * lr + s.green.X * lg + s.blue.X * lb, s.red.Y * lr + s.green.Y * lg + s.blue.Y * lb,
            s.red.Z * lr + s.green.Z * lg + s.blue.Z * lb};
}

// The grid holds the device's colours with the inverse of both table curves applied, so input
// tables, grid and output tables together give LutDeviceXyz at the nodes, provided the tables have
// enough entries to follow their curves. Field offsets, which BrokenProfiles patches by number: 8
// and 9 channels, 10 grid, 12 matrix, 48 and 50 entry counts of lut16. Tables start at 52 for
// lut16 and 48 for lut8.
Bytes LutTag(const LutSpec& spec) {
    bool wide = spec.bits == 16;
    // lut8 has no fields for the entry counts, so its tables are fixed at 256 entries and the
    // spec's counts are ignored.
    unsigned inEntries = wide ? spec.inEntries : 256;
    unsigned outEntries = wide ? spec.outEntries : 256;
    auto value = [&](Bytes& b, double v) {
        if (wide)
            Put16(b, Round16(v));
        else
            Put8(b, Round8(v));
    };
    Bytes b;
    PutSig(b, wide ? "mft2" : "mft1");
    Put32(b, 0);
    // The channel counts reach only these two bytes; the tables and grid below are laid out for
    // three channels in and out.
    Put8(b, spec.inChannels);
    Put8(b, spec.outChannels);
    Put8(b, spec.grid);
    Put8(b, 0);
    Bytes m = IdentityMatrix();
    b.insert(b.end(), m.begin(), m.end());
    if (wide) {
        Put16(b, inEntries);
        Put16(b, outEntries);
    }
    for (int c = 0; c < 3; ++c)
        for (unsigned i = 0; i < inEntries; ++i)
            value(b, inEntries > 1 ? std::pow(i / double(inEntries - 1), spec.inGamma) : 0.0);
    unsigned g = spec.grid;
    // The first channel varies slowest and the third fastest, with the three output values of a
    // node side by side. Grid 17 in 16 bits takes 17^3 * 3 * 2 = 29478 bytes.
    for (unsigned i = 0; i < g; ++i)
        for (unsigned j = 0; j < g; ++j)
            for (unsigned k = 0; k < g; ++k) {
                // Finds the device value that the input table maps to node n. With inGamma 2.2 and
                // grid 17, node 8 stands for 0.5^(1/2.2), about 0.73, which LutDeviceXyz turns
                // back into 0.5, so the nodes are evenly spaced in linear light.
                auto device = [&](unsigned n) { return g > 1 ? std::pow(n / double(g - 1), 1.0 / spec.inGamma) : 0.0; };
                double e[3];
                EncodedPcs(spec, LutDeviceXyz(spec, device(i), device(j), device(k)), e);
                // The clamp must precede the power, as a negative base with a fractional exponent
                // gives NaN.
                for (int c = 0; c < 3; ++c) value(b, std::pow(std::clamp(e[c], 0.0, 1.0), 1.0 / spec.outGamma));
            }
    for (int c = 0; c < 3; ++c)
        for (unsigned i = 0; i < outEntries; ++i)
            value(b, outEntries > 1 ? std::pow(i / double(outEntries - 1), spec.outGamma) : 0.0);
    return b;
}

Profile LutProfile(const LutSpec& spec) {
    Profile p;
    p.deviceClass = "scnr";
    // This must agree with the encoding inside A2B0; both follow spec.lab.
    p.pcs = spec.lab ? "Lab " : "XYZ ";
    p.tags = {{"desc", TextDescriptionTag("mrl test lookup-table profile")},
              {"A2B0", LutTag(spec)},
              {"wtpt", XyzTag(spec.white)},
              {"cprt", TextTag("no copyright: test data")}};
    return p;
}

// ---------------------------------------------------------------- bytes

void PutBE32(Bytes& bytes, size_t at, uint32_t v) {
    // Overwrites in place; the four bytes must already exist.
    for (int i = 0; i < 4; ++i) bytes[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t GetBE32(const Bytes& bytes, size_t at) {
    // The casts come before the shifts because a byte promotes to int, where 0x80 or more shifted
    // by 24 would run into the sign bit.
    return (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 | (uint32_t)bytes[at + 2] << 8 | bytes[at + 3];
}

size_t TagEntryAt(const Bytes& bytes, const std::string& sig) {
    // Returns the position of the table entry, not of the tag's data: offset at +4, size at +8. 0
    // can mean "not found" because no entry lies before byte 132. The signature must be 4
    // characters long.
    if (bytes.size() < kHeaderBytes + 4) return 0;
    uint32_t count = GetBE32(bytes, kHeaderBytes);
    for (size_t i = 0; i < count; ++i) {
        size_t at = kHeaderBytes + 4 + i * kTagEntryBytes;
        // Ends the search at the end of the bytes, however large a count the file declares.
        if (at + kTagEntryBytes > bytes.size()) break;
        if (std::equal(sig.begin(), sig.end(), bytes.begin() + at)) return at;
    }
    return 0;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write, and its result
    // counts because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------- the named set

std::vector<NamedProfile> GoodProfiles() {
    std::vector<NamedProfile> set;
    auto add = [&](std::string name, std::string what, const Profile& p) {
        // Both expected codes are 0: a good profile passes the check and the build.
        set.push_back({std::move(name), std::move(what), Serialize(p), 0, 0});
    };
    add("monitor_srgb.icc", "monitor, sRGB colorants, 1024-entry curves of gamma 2.2", MatrixProfile(SrgbMatrixSpec()));
    MatrixSpec gamma = SrgbMatrixSpec();
    for (Bytes& c : gamma.curve) c = GammaCurveTag(2.2);
    add("monitor_gamma.icc", "monitor, sRGB colorants, one-entry curves (gamma 2.2)", MatrixProfile(gamma));
    MatrixSpec linear = SrgbMatrixSpec();
    // A curve with no entries is the identity, so this monitor is linear.
    for (Bytes& c : linear.curve) c = CurveTag({});
    linear.white = kD65;
    add("monitor_linear_d65.icc", "monitor, sRGB colorants, empty (identity) curves, D65 media white",
        MatrixProfile(linear));
    add("monitor_wide.icc", "monitor, wide-gamut colorants (XYZ-to-sRGB coefficients above 2.0), gamma 1.8",
        MatrixProfile(WideMatrixSpec()));
    MatrixSpec scanner = SrgbMatrixSpec();
    scanner.deviceClass = "scnr";
    for (Bytes& c : scanner.curve) c = SampledCurveTag(2.2, 256);
    add("scanner_matrix.icc", "scanner without A2B0, the seven matrix tags, 256-entry curves", MatrixProfile(scanner));

    LutSpec lut16xyz;
    lut16xyz.inGamma = 2.2;
    add("scanner_lut16_xyz.icc", "scanner, lut16 XYZ, grid 17, gamma 2.2 input tables", LutProfile(lut16xyz));
    LutSpec lut16lab;
    lut16lab.lab = true;
    lut16lab.grid = 33;
    lut16lab.inGamma = 2.2;
    lut16lab.inEntries = 1024;
    lut16lab.outEntries = 4096;
    add("scanner_lut16_lab.icc", "scanner, lut16 Lab, grid 33, 1024 input and 4096 output entries",
        LutProfile(lut16lab));
    LutSpec lut16grid9;
    lut16grid9.lab = true;
    lut16grid9.grid = 9;
    lut16grid9.inGamma = 2.2;
    lut16grid9.outGamma = 0.8;
    lut16grid9.inEntries = 2;
    lut16grid9.outEntries = 700;
    add("scanner_lut16_lab_grid9.icc", "scanner, lut16 Lab, grid 9, two-entry input and gamma output tables",
        LutProfile(lut16grid9));
    LutSpec lut16grid2;
    // Two points per axis leave only the eight corners of the cube; every colour between them
    // comes from interpolation.
    lut16grid2.grid = 2;
    lut16grid2.inGamma = 1.0;
    add("scanner_lut16_xyz_grid2.icc", "scanner, lut16 XYZ, grid 2, identity tables", LutProfile(lut16grid2));
    LutSpec lut8lab;
    lut8lab.bits = 8;
    lut8lab.lab = true;
    lut8lab.inGamma = 2.2;
    add("scanner_lut8_lab.icc", "scanner, lut8 Lab, grid 17, gamma 2.2 input tables", LutProfile(lut8lab));
    LutSpec lut8xyz;
    lut8xyz.bits = 8;
    lut8xyz.grid = 9;
    lut8xyz.inGamma = 2.2;
    add("scanner_lut8_xyz.icc", "scanner, lut8 XYZ, grid 9", LutProfile(lut8xyz));
    return set;
}

// Each entry carries two expected codes, for the check and for the build. Header faults give the
// same code in both; faults from the tag table onwards pass the check with 0 and fail only in the
// build. Here -3 goes with data that is too short or out of bounds, -5 with the file signature, -6
// with the class or colour space, and -7 with a connection space, tag or value that cannot be
// used.
std::vector<NamedProfile> BrokenProfiles() {
    std::vector<NamedProfile> set;
    auto add = [&](std::string name, std::string what, Bytes bytes, int checkCode, int buildCode) {
        set.push_back({std::move(name), std::move(what), std::move(bytes), checkCode, buildCode});
    };
    const Profile monitor = MatrixProfile(SrgbMatrixSpec());
    LutSpec lutSpec;
    lutSpec.grid = 5;
    const Profile lut16 = LutProfile(lutSpec);
    LutSpec lut8Spec = lutSpec;
    lut8Spec.bits = 8;
    const Profile lut8 = LutProfile(lut8Spec);
    // Changes the profile before layout, so offsets and sizes still fit; patchTag below changes
    // laid-out bytes and leaves the table as it was.
    auto mutated = [](Profile p, const std::function<void(Profile&)>& change) {
        change(p);
        return Serialize(p);
    };
    auto lutWith = [](LutSpec s, const std::function<void(LutSpec&)>& change) {
        change(s);
        return LutTag(s);
    };
    // Fields of a laid-out lut tag, from the start of the tag.
    auto patchTag = [](const Profile& p, const std::string& sig, size_t at, std::vector<uint8_t> bytes) {
        return Damaged(p, [=](Bytes& b) {
            // The result is used without a test for 0, so sig must name a tag the profile has.
            size_t entry = TagEntryAt(b, sig);
            size_t offset = GetBE32(b, entry + 4);
            std::copy(bytes.begin(), bytes.end(), b.begin() + offset + at);
        });
    };

    // The header.
    add("empty.icc", "no bytes", {}, -3, -3);
    add("short_header.icc", "100 bytes of a profile",
        Damaged(monitor, [](Bytes& b) { b.resize(100); }), -3, -3);
    add("no_tag_count.icc", "the header without its tag count",
        Damaged(monitor, [](Bytes& b) { b.resize(128); }), -3, -3);
    add("bad_signature.icc", "\"acsq\" for \"acsp\"",
        mutated(monitor, [](Profile& p) { p.signature = "acsq"; }), -5, -5);
    add("cmyk.icc", "colour space CMYK", mutated(monitor, [](Profile& p) { p.colourSpace = "CMYK"; }), -6, -6);
    add("printer_class.icc", "class \"prtr\"", mutated(monitor, [](Profile& p) { p.deviceClass = "prtr"; }), -6, -6);
    add("monitor_lab.icc", "a monitor profile in Lab", mutated(monitor, [](Profile& p) { p.pcs = "Lab "; }), -6, -6);
    add("pcs_rgb.icc", "connection space \"RGB \"", mutated(monitor, [](Profile& p) { p.pcs = "RGB "; }), -7, -7);
    add("cmyk_bad_pcs.icc", "CMYK with a bad connection space: the colour space is tested first",
        mutated(monitor, [](Profile& p) { p.colourSpace = "CMYK", p.pcs = "GRAY"; }), -6, -6);

    // The tag table.
    add("tag_count_huge.icc", "a tag count of 0xFFFFFFFF",
        Damaged(monitor, [](Bytes& b) { PutBE32(b, 128, 0xFFFFFFFFu); }), 0, -3);
    // The division gives the entries that fit between byte 132 and the end of the file. With 240
    // bytes that is 9, so 10 is declared and would need 252.
    add("tag_count_past_end.icc", "one tag more than the table holds before the end of the file",
        Damaged(monitor, [](Bytes& b) { PutBE32(b, 128, (uint32_t)((b.size() - 132) / 12 + 1)); }), 0, -3);
    // Leaves 173 bytes: three whole entries and 5 bytes of the fourth, while the count still says
    // nine.
    add("tag_table_cut.icc", "the file ends inside the tag table",
        Damaged(monitor, [](Bytes& b) { b.resize(132 + 12 * 3 + 5); }), 0, -3);
    add("tag_count_zero.icc", "no tags", Damaged(monitor, [](Bytes& b) { PutBE32(b, 128, 0); }), 0, -7);
    add("tag_beyond_file.icc", "rTRC's offset past the end of the file",
        Damaged(monitor, [](Bytes& b) { PutBE32(b, TagEntryAt(b, "rTRC") + 4, (uint32_t)b.size() + 64); }), 0, -3);
    add("tag_size_beyond_file.icc", "gXYZ runs past the end of the file",
        Damaged(monitor, [](Bytes& b) {
            size_t e = TagEntryAt(b, "gXYZ");
            // Exactly one byte too many: in a file of 1000 bytes a tag at 356 gets size 645 and
            // ends at 1001.
            PutBE32(b, e + 8, (uint32_t)b.size() - GetBE32(b, e + 4) + 1);
        }), 0, -3);
    add("tag_offset_wraps.icc", "wtpt's offset plus size wraps past 32 bits",
        Damaged(monitor, [](Bytes& b) {
            size_t e = TagEntryAt(b, "wtpt");
            // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which looks like an end inside the file; a
            // bounds test on the wrapped sum would accept it.
            PutBE32(b, e + 4, 0xFFFFFFF0u);
            PutBE32(b, e + 8, 0x20);
        }), 0, -3);
    add("tag_size_tiny.icc", "bTRC of 4 bytes",
        Damaged(monitor, [](Bytes& b) { PutBE32(b, TagEntryAt(b, "bTRC") + 8, 4); }), 0, -3);
    add("truncated_tags.icc", "the file cut in the middle of its tags",
        Damaged(monitor, [](Bytes& b) { b.resize(b.size() / 2); }), 0, -3);

    // Tags of a matrix profile.
    add("curve_count_past_tag.icc", "rTRC declares more entries than its size holds",
        Damaged(monitor, [](Bytes& b) {
            size_t e = TagEntryAt(b, "rTRC");
            // The count sits 8 bytes into the tag. 2000 entries need 4012 bytes, but the table
            // still gives the 2060 bytes of 1024 entries.
            PutBE32(b, GetBE32(b, e + 4) + 8, 2000);
        }), 0, -3);
    add("curve_count_huge.icc", "gTRC declares 0x80000000 entries",
        Damaged(monitor, [](Bytes& b) {
            size_t e = TagEntryAt(b, "gTRC");
            // Two bytes per entry make 2^32, which is 0 in 32-bit arithmetic.
            PutBE32(b, GetBE32(b, e + 4) + 8, 0x80000000u);
        }), 0, -3);
    // A full XYZ tag has 20 bytes; 16 cut off Z.
    add("xyz_short.icc", "rXYZ of 16 bytes",
        Damaged(monitor, [](Bytes& b) { PutBE32(b, TagEntryAt(b, "rXYZ") + 8, 16); }), 0, -3);
    add("no_rtrc.icc", "a monitor profile without rTRC", Serialize(WithoutTag(monitor, "rTRC")), 0, -7);
    add("no_bxyz.icc", "a monitor profile without bXYZ", Serialize(WithoutTag(monitor, "bXYZ")), 0, -7);
    add("no_wtpt.icc", "a monitor profile without wtpt", Serialize(WithoutTag(monitor, "wtpt")), 0, -7);
    add("trc_parametric.icc", "rTRC of another curve type",
        patchTag(monitor, "rTRC", 0, {'p', 'a', 'r', 'a'}), 0, -7);
    add("xyz_wrong_type.icc", "gXYZ of another type", patchTag(monitor, "gXYZ", 0, {'t', 'e', 'x', 't'}), 0, -7);
    add("white_zero.icc", "a white point of 0, 0, 0", Serialize(WithTag(monitor, "wtpt", XyzTag({0, 0, 0}))), 0, -7);
    add("colorants_zero.icc", "colorants that are all 0",
        Serialize(WithTag(WithTag(WithTag(monitor, "rXYZ", XyzTag({0, 0, 0})), "gXYZ", XyzTag({0, 0, 0})), "bXYZ",
                          XyzTag({0, 0, 0}))),
        0, -7);
    add("scanner_no_a2b0_no_gtrc.icc", "a scanner profile without A2B0 nor gTRC",
        mutated(WithoutTag(monitor, "gTRC"), [](Profile& p) { p.deviceClass = "scnr"; }), 0, -7);
    add("scanner_a2b0_other_type.icc", "a scanner profile whose A2B0 is of another type and no matrix tags",
        patchTag(lut16, "A2B0", 0, {'m', 'A', 'B', ' '}), 0, -7);

    // Lookup tables.
    add("lut16_grid0.icc", "lut16 with 0 grid points", patchTag(lut16, "A2B0", 10, {0}), 0, -7);
    add("lut16_grid1.icc", "lut16 with 1 grid point", patchTag(lut16, "A2B0", 10, {1}), 0, -7);
    add("lut8_grid0.icc", "lut8 with 0 grid points", patchTag(lut8, "A2B0", 10, {0}), 0, -7);
    add("lut16_grid_past_tag.icc", "lut16 declaring 255 grid points in a small tag",
        patchTag(lut16, "A2B0", 10, {255}), 0, -3);
    add("lut16_in_entries0.icc", "lut16 with input tables of 0 entries", patchTag(lut16, "A2B0", 48, {0, 0}), 0, -7);
    add("lut16_out_entries1.icc", "lut16 with output tables of 1 entry", patchTag(lut16, "A2B0", 50, {0, 1}), 0, -7);
    add("lut16_entries_too_many.icc", "lut16 with input tables of 4097 entries",
        patchTag(lut16, "A2B0", 48, {0x10, 0x01}), 0, -7);
    // 0x0FFF is 4095 entries, a count below the 4097 refused above with -7, so the fault left is
    // the length: these tables alone need 24570 bytes.
    add("lut16_entries_past_tag.icc", "lut16 with output tables longer than the tag",
        patchTag(lut16, "A2B0", 50, {0x0F, 0xFF}), 0, -3);
    add("lut16_four_inputs.icc", "lut16 with 4 input channels",
        Serialize(WithTag(lut16, "A2B0", lutWith(lutSpec, [](LutSpec& s) { s.inChannels = 4; }))), 0, -7);
    add("lut16_one_output.icc", "lut16 with 1 output channel", patchTag(lut16, "A2B0", 9, {1}), 0, -7);
    // 50 bytes end right before the output entry count.
    add("lut16_header_only.icc", "lut16 tag of 50 bytes",
        Damaged(lut16, [](Bytes& b) { PutBE32(b, TagEntryAt(b, "A2B0") + 8, 50); }), 0, -3);
    add("lut8_cut.icc", "lut8 tag shorter than its tables",
        Damaged(lut8, [](Bytes& b) {
            size_t e = TagEntryAt(b, "A2B0");
            // The tag's last byte is still in the file, so the entry passes a bounds test against
            // the file and only the table lengths show the missing byte.
            PutBE32(b, e + 8, GetBE32(b, e + 8) - 1);
        }), 0, -3);
    add("lut_no_wtpt_no_matrix.icc", "a scanner profile with A2B0 but neither wtpt nor matrix tags",
        Serialize(WithoutTag(lut16, "wtpt")), 0, -7);
    add("lut_white_zero.icc", "a lookup-table profile with a white point of 0, 0, 0",
        Serialize(WithTag(lut16, "wtpt", XyzTag({0, 0, 0}))), 0, -7);
    return set;
}

} // namespace iccm
