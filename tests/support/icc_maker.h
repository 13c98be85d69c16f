// Writes small ICC version 2 profiles for the colour tests and the build's
// profile set: big-endian, a full 128-byte header, the tag table and 4-byte
// aligned tags. Matrix/TRC profiles (colorants, tone curves of 0, 1 or n
// entries, white point) and device-to-connection lookup tables of type lut16
// ("mft2") and lut8 ("mft1") in XYZ or Lab, plus a set of damaged profiles,
// each with the refusal it must meet. Plain C++: no stand-in, no test
// framework, so that the build's host tool links it as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iccm {

using Bytes = std::vector<uint8_t>;

struct Xyz {
    double X, Y, Z;
};

// The connection-space white of version 2 profiles, and D65.
constexpr Xyz kD50{0.9642, 1.0, 0.8249};
constexpr Xyz kD65{0.9505, 1.0, 1.0891};

// One tag: its signature and its bytes (the table entry's size is theirs).
struct Tag {
    std::string sig;
    Bytes data;
};

// A profile before it is laid out. Signatures are four characters.
struct Profile {
    std::string deviceClass = "mntr";
    std::string colourSpace = "RGB ";
    std::string pcs = "XYZ ";
    std::string signature = "acsp";
    std::vector<Tag> tags;
};

// The file: header (with the file size), tag count, table, tags each at a
// 4-byte boundary. The tags are laid out in their order.
Bytes Serialize(const Profile& profile);

// Tag bytes.
Bytes XyzTag(const Xyz& v);                        // "XYZ " of one s15.16 number triple
Bytes CurveTag(const std::vector<uint16_t>& entries); // "curv" of any count
Bytes GammaCurveTag(double gamma);                 // "curv" of 1 entry, gamma in u8.8
Bytes SampledCurveTag(double gamma, unsigned n);   // "curv" of n entries of x^gamma
Bytes TextDescriptionTag(const std::string& text); // "desc"
Bytes TextTag(const std::string& text);            // "text"

// A matrix/TRC profile: colorants of red, green and blue (connection space,
// adapted to D50), the media white, and the three curve tags.
struct MatrixSpec {
    std::string deviceClass = "mntr";
    Xyz red, green, blue;
    Xyz white = kD50;
    Bytes curve[3];
};
Profile MatrixProfile(const MatrixSpec& spec);

// sRGB's colorants adapted to D50.
MatrixSpec SrgbMatrixSpec();
// A wide-gamut RGB (primaries far outside sRGB, D50 white): its XYZ-to-sRGB
// product has coefficients above 2.0.
MatrixSpec WideMatrixSpec();

// A lookup-table profile of a device whose linear light is its encoded value
// to the power 2.2 with the given colorants (sRGB's unless told): the input
// tables take the encoded
// value to inGamma, the grid holds the rest of the device's response, the
// output tables take the grid's value to outGamma (the grid holds the
// inverse, so the connection-space value is the device's).
struct LutSpec {
    unsigned bits = 16; // 16: lut16 ("mft2"); 8: lut8 ("mft1")
    bool lab = false;   // connection space Lab, else XYZ
    unsigned grid = 17;
    unsigned inEntries = 256;  // lut16 only
    unsigned outEntries = 256; // lut16 only
    double inGamma = 1.0;
    double outGamma = 1.0;
    Xyz white = kD50;
    unsigned inChannels = 3, outChannels = 3; // written as they are; the grid is made for 3 and 3
    Xyz red{0.4361, 0.2225, 0.0139}, green{0.3851, 0.7169, 0.0971}, blue{0.1431, 0.0606, 0.7141};
};
Bytes LutTag(const LutSpec& spec);
// A scanner profile with "A2B0" of that table and "wtpt".
Profile LutProfile(const LutSpec& spec);

// The connection-space value that the lookup-table device gives at an
// encoded device value (0..1 per channel, red, green, blue): XYZ (D50).
Xyz LutDeviceXyz(const LutSpec& spec, double r, double g, double b);

// Byte helpers for damaging a laid-out profile.
void PutBE32(Bytes& bytes, size_t at, uint32_t v);
uint32_t GetBE32(const Bytes& bytes, size_t at);
// The place of the table entry of a tag signature, 0 when absent.
size_t TagEntryAt(const Bytes& bytes, const std::string& sig);

// A named profile of the set; `checkCode` is what the header check answers
// for it, `buildCode` what building a transform from it answers (0 for a
// usable profile).
struct NamedProfile {
    std::string name; // file name, ".icc" included
    std::string what; // one line: what it is, or what is wrong with it
    Bytes bytes;
    int checkCode;
    int buildCode;
};
// Usable profiles: every kind the reader takes.
std::vector<NamedProfile> GoodProfiles();
// Damaged or refused profiles, every refusal code that a file can give.
std::vector<NamedProfile> BrokenProfiles();

// Writes bytes to a host file; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

} // namespace iccm
