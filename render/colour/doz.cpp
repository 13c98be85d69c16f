// The renderer's colour library: colour-space transforms to sRGB from a
// preset or from an ICC version 2 profile, their conversion of 24-bit
// pixels, grey brightness and contrast, black treatment, and the memory and
// file helpers. Only RGB profiles of the monitor and scanner classes are
// read; of their tags only the colorants, tone curves, white point and the
// device-to-connection table "A2B0". A profile is outside input: every count,
// offset and size in it is checked against the file before it is used.
#include "doz.h"

#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------- constant tables

using Mat33 = double[9]; // row-major

// The XYZ of the presets' red, green and blue: the columns of their
// RGB-to-XYZ matrices, stored here row by row (X, Y, Z).
struct Preset {
    WORD whitePoint;
    bool whiteCorrection; // a white other than D65 would tint paper white
    double rgbToXyz[9];
};
static constexpr Preset kPresets[] = {
    {6500, false, {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505}},
    {5000, true, {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236}},
    {9300, true, {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275}},
};

static constexpr double kD50[3] = {0.9642, 1.0, 0.8294};
static constexpr double kD65[3] = {0.9504, 1.0, 1.0889};

// XYZ to linear sRGB, rows R, G, B.
static constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};

// Chromaticities (x, y) of the cone primaries of the white adaptation.
static constexpr double kCones[3][2] = {{0.7465, 0.2535}, {-5.9428, 6.914}, {0.1748, 0.0044}};

// Gamma codes of the presets (gamma times ten).
static constexpr WORD kGammaCodes[] = {10, 14, 18, 22, 26};
constexpr int kGammaCount = sizeof kGammaCodes / sizeof kGammaCodes[0];

constexpr DWORD kEncodeEntries = 4096; // linear 12-bit value to an sRGB byte

// Corner values of the white-correction cube and the place where it starts.
constexpr LONG kCornerLow = 0xEFFF;
constexpr LONG kCornerHigh = 0xFFFF;

// ---------------------------------------------------------------- tables built once

struct GammaCurves {
    WORD curve[kGammaCount][256];
};

// Entry i = round((i / 255)^(code / 10) x 65535); code 10 gives i x 257.
const GammaCurves& PresetCurves() {
    static const GammaCurves curves = [] {
        GammaCurves c{};
        for (int k = 0; k < kGammaCount; ++k)
            for (int i = 0; i < 256; ++i)
                c.curve[k][i] = (WORD)std::lround(std::pow(i / 255.0, kGammaCodes[k] / 10.0) * 65535.0);
        return c;
    }();
    return curves;
}

struct EncodeTable {
    BYTE v[kEncodeEntries];
};

// Entry v = round(255 x f(v / 4095)), f the sRGB transfer function.
const BYTE* SrgbEncode() {
    static const EncodeTable table = [] {
        EncodeTable t{};
        for (DWORD i = 0; i < kEncodeEntries; ++i) {
            double x = i / 4095.0;
            double f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
            t.v[i] = (BYTE)std::lround(255.0 * f);
        }
        return t;
    }();
    return table.v;
}

// ---------------------------------------------------------------- small helpers

DWORD BE16(const BYTE* p) { return (DWORD)p[0] << 8 | p[1]; }
DWORD BE32(const BYTE* p) { return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3]; }
bool Is(const BYTE* p, const char (&sig)[5]) { return std::memcmp(p, sig, 4) == 0; }

// A double in 16.16, truncated toward zero and held inside LONG: a damaged
// profile can give any value, and a conversion outside the range is undefined.
LONG ToFixed16(double v) {
    double f = v * 65536.0;
    if (!(f == f)) return 0; // NaN
    if (f >= 2147483647.0) return 0x7FFFFFFF;
    if (f <= -2147483648.0) return (LONG)0x80000000u;
    return (LONG)f;
}

LONG Clamp(long long v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : (LONG)v; }

void Invalidate(CST* cst) {
    cst->mode = CST_MODE_INVALID;
    cst->whiteCorrection = 0;
}

double det33(const Mat33 m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The adjugate (transposed cofactors) of m.
void yoinshi33(double result[9], const Mat33 m) {
    result[0] = m[4] * m[8] - m[5] * m[7];
    result[1] = m[2] * m[7] - m[1] * m[8];
    result[2] = m[1] * m[5] - m[2] * m[4];
    result[3] = m[5] * m[6] - m[3] * m[8];
    result[4] = m[0] * m[8] - m[2] * m[6];
    result[5] = m[2] * m[3] - m[0] * m[5];
    result[6] = m[3] * m[7] - m[4] * m[6];
    result[7] = m[1] * m[6] - m[0] * m[7];
    result[8] = m[0] * m[4] - m[1] * m[3];
}

// ---------------------------------------------------------------- the six tetrahedra

// The corner of a cell by its bits (r << 2 | g << 1 | b) and the weights of
// the tetrahedron holding the point: four corners along the main diagonal
// from corner 0 to corner 7, chosen by the order of the three fractions.
// Weights are in units of `one`, their sum `one`.
template <typename T>
struct Tetra {
    int corner[4];
    T weight[4];
};

template <typename T>
Tetra<T> ChooseTetra(T fr, T fg, T fb, T one) {
    Tetra<T> t;
    t.corner[0] = 0;
    t.corner[3] = 7;
    T hi, mid, lo;
    if (fr >= fg) {
        if (fg >= fb) { // r g b
            t.corner[1] = 4, t.corner[2] = 6, hi = fr, mid = fg, lo = fb;
        } else if (fr >= fb) { // r b g
            t.corner[1] = 4, t.corner[2] = 5, hi = fr, mid = fb, lo = fg;
        } else { // b r g
            t.corner[1] = 1, t.corner[2] = 5, hi = fb, mid = fr, lo = fg;
        }
    } else {
        if (fr >= fb) { // g r b
            t.corner[1] = 2, t.corner[2] = 6, hi = fg, mid = fr, lo = fb;
        } else if (fg >= fb) { // g b r
            t.corner[1] = 2, t.corner[2] = 3, hi = fg, mid = fb, lo = fr;
        } else { // b g r
            t.corner[1] = 1, t.corner[2] = 3, hi = fb, mid = fg, lo = fr;
        }
    }
    t.weight[0] = one - hi;
    t.weight[1] = hi - mid;
    t.weight[2] = mid - lo;
    t.weight[3] = lo;
    return t;
}

// ---------------------------------------------------------------- preset transforms

void MakeRGB2sRGBMatrixNoWhiteCorrection(LONG out[3][3], const Mat33 rgbToXyz) {
    double m[9];
    mulmat33(m, kXyzToSrgb, rgbToXyz);
    for (int i = 0; i < 9; ++i) out[i / 3][i % 3] = ToFixed16(m[i]);
}

// The corner outputs of the white-correction cube: the matrix at the corners
// whose components are 0xEFFF or 0xFFFF, with white itself kept white.
void MakeWhiteCorners(CST* cst) {
    for (int corner = 0; corner < 8; ++corner) {
        long long in[3] = {(corner & 4) ? kCornerHigh : kCornerLow, (corner & 2) ? kCornerHigh : kCornerLow,
                           (corner & 1) ? kCornerHigh : kCornerLow};
        for (int c = 0; c < 3; ++c) {
            const LONG* m = cst->matrix[c];
            long long sum = (m[0] >> 2) * in[0] + (m[1] >> 2) * in[1] + (m[2] >> 2) * in[2];
            cst->corner[corner][c] = corner == 7 ? kCornerHigh : Clamp(sum >> 14, -0x7FFFFFFF, 0x7FFFFFFF);
        }
    }
}

// ---------------------------------------------------------------- profile tags

// The tags the reader loads, in the order of their slots.
enum TagSlot { TAG_A2B0, TAG_RTRC, TAG_GTRC, TAG_BTRC, TAG_RXYZ, TAG_GXYZ, TAG_BXYZ, TAG_WTPT, TAG_SLOTS };
static constexpr char kTagNames[TAG_SLOTS][5] = {"A2B0", "rTRC", "gTRC", "bTRC", "rXYZ", "gXYZ", "bXYZ", "wtpt"};

constexpr DWORD kTagEntryBytes = 12;  // signature, offset, size
constexpr DWORD kTagMinBytes = 12;    // type, reserved and the first field of any tag read
constexpr DWORD kXyzTagBytes = 20;    // type, reserved, X, Y, Z
constexpr DWORD kCurveHeaderBytes = 12;
constexpr DWORD kMftHeaderBytes = 48; // up to the end of the matrix
constexpr DWORD kMft2HeaderBytes = 52; // with the two entry counts
constexpr DWORD kMinGrid = 2, kMaxGrid = 255;
constexpr DWORD kMinEntries = 2, kMaxEntries = 4096;

struct Tag {
    BYTE* data = nullptr; // doz_MAlloc; freed by FreeTags
    DWORD size = 0;
};

struct Tags {
    Tag tag[TAG_SLOTS];
};

void FreeTags(Tags& tags) {
    for (Tag& t : tags.tag) {
        doz_MFree(t.data);
        t = Tag{};
    }
}

// Reads `size` bytes at `offset`: DOZ_OK, DOZ_ERR_READ or DOZ_ERR_MEMORY.
int ReadAt(HANDLE file, DWORD offset, DWORD size, BYTE** out) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return DOZ_ERR_READ;
    BYTE* data = static_cast<BYTE*>(doz_MAlloc(size));
    if (!data) return DOZ_ERR_MEMORY;
    if (huge_read(file, data, size) != (LONG)size) {
        doz_MFree(data);
        return DOZ_ERR_READ;
    }
    *out = data;
    return DOZ_OK;
}

// Reads the tag table and the tags of interest. The table must fit in the
// file, and every tag read must lie inside it; the first entry of a
// signature counts. An "A2B0" of a type other than lut8 or lut16 is dropped.
int LoadTags(HANDLE file, const BYTE header[DOZ_ICC_HEADER_BYTES], ULONGLONG fileSize, Tags& tags) {
    ULONGLONG count = BE32(header + 128);
    if (fileSize < DOZ_ICC_HEADER_BYTES) return DOZ_ERR_READ;
    if (count > (fileSize - DOZ_ICC_HEADER_BYTES) / kTagEntryBytes) return DOZ_ERR_READ;
    if (count == 0) return DOZ_OK;
    BYTE* table = nullptr;
    int result = ReadAt(file, DOZ_ICC_HEADER_BYTES, (DWORD)(count * kTagEntryBytes), &table);
    if (result != DOZ_OK) return result;
    for (ULONGLONG i = 0; i < count && result == DOZ_OK; ++i) {
        const BYTE* entry = table + i * kTagEntryBytes;
        int slot = 0;
        while (slot < TAG_SLOTS && !Is(entry, kTagNames[slot])) ++slot;
        if (slot == TAG_SLOTS || tags.tag[slot].data) continue;
        ULONGLONG offset = BE32(entry + 4), size = BE32(entry + 8);
        if (size < kTagMinBytes || offset + size > fileSize || size > 0x7FFFFFFF) {
            result = DOZ_ERR_READ;
            break;
        }
        Tag& t = tags.tag[slot];
        result = ReadAt(file, (DWORD)offset, (DWORD)size, &t.data);
        if (result != DOZ_OK) break;
        t.size = (DWORD)size;
        if (slot == TAG_A2B0 && !Is(t.data, "mft1") && !Is(t.data, "mft2")) {
            doz_MFree(t.data);
            t = Tag{};
        }
    }
    doz_MFree(table);
    return result;
}

// X, Y, Z of an XYZ tag, read as unsigned 16.16 numbers.
int ReadXyz(const Tag& t, double out[3]) {
    if (!Is(t.data, "XYZ ")) return DOZ_ERR_CONNECTION;
    if (t.size < kXyzTagBytes) return DOZ_ERR_READ;
    for (int i = 0; i < 3; ++i) out[i] = BE32(t.data + 8 + 4 * i) / 65536.0;
    return DOZ_OK;
}

// ---------------------------------------------------------------- lookup tables

// A lut8 or lut16 tag, checked against its size; the tables point into the tag.
struct Mft {
    DWORD grid;       // grid points per axis, 2..255
    DWORD inEntries;  // entries of each input table
    DWORD outEntries; // entries of each output table
    DWORD bytes;      // bytes per table and grid value: 1 (lut8) or 2 (lut16)
    const BYTE* inTables;  // 3 tables
    const BYTE* grid3;     // grid^3 x 3 values, the first channel outermost
    const BYTE* outTables; // 3 tables
};

// The parts shared by both tag types: channels and grid. DOZ_ERR_CONNECTION
// for a table the transform cannot use.
int MftShape(const Tag& t, Mft& mft) {
    if (t.size < kMftHeaderBytes) return DOZ_ERR_READ;
    if (t.data[8] != 3 || t.data[9] != 3) return DOZ_ERR_CONNECTION;
    mft.grid = t.data[10];
    if (mft.grid < kMinGrid || mft.grid > kMaxGrid) return DOZ_ERR_CONNECTION;
    return DOZ_OK;
}

// Lays the tables of a tag out, needing them all inside the tag.
int MftTables(const Tag& t, DWORD tablesAt, Mft& mft) {
    ULONGLONG in = 3ULL * mft.inEntries * mft.bytes;
    ULONGLONG grid = 3ULL * mft.grid * mft.grid * mft.grid * mft.bytes;
    ULONGLONG out = 3ULL * mft.outEntries * mft.bytes;
    if (tablesAt + in + grid + out > t.size) return DOZ_ERR_READ;
    mft.inTables = t.data + tablesAt;
    mft.grid3 = mft.inTables + in;
    mft.outTables = mft.grid3 + grid;
    return DOZ_OK;
}

int Lut16Type2Mft(const Tag& t, Mft& mft) {
    int result = MftShape(t, mft);
    if (result != DOZ_OK) return result;
    if (t.size < kMft2HeaderBytes) return DOZ_ERR_READ;
    mft.inEntries = BE16(t.data + 48);
    mft.outEntries = BE16(t.data + 50);
    if (mft.inEntries < kMinEntries || mft.inEntries > kMaxEntries || mft.outEntries < kMinEntries ||
        mft.outEntries > kMaxEntries)
        return DOZ_ERR_CONNECTION;
    mft.bytes = 2;
    return MftTables(t, kMft2HeaderBytes, mft);
}

int Lut8Type2Mft(const Tag& t, Mft& mft) {
    int result = MftShape(t, mft);
    if (result != DOZ_OK) return result;
    mft.inEntries = mft.outEntries = 256;
    mft.bytes = 1;
    return MftTables(t, kMftHeaderBytes, mft);
}

// Resamples a table of n entries to m: the ends copied, entry i the linear
// interpolation at i x (n - 1) / (m - 1), truncated. `value` reads entry k.
template <typename Read>
void Resample(Read value, DWORD n, WORD* out, DWORD m) {
    out[0] = (WORD)value(0);
    out[m - 1] = (WORD)value(n - 1);
    for (DWORD i = 1; i + 1 < m; ++i) {
        unsigned long long pos = (unsigned long long)i * (n - 1);
        DWORD k = (DWORD)(pos / (m - 1));
        long long rest = (long long)(pos % (m - 1));
        long long a = value(k), b = value(k + 1);
        out[i] = (WORD)((a * (m - 1) + (b - a) * rest) / (long long)(m - 1));
    }
}

// Table `which` of n big-endian 16-bit entries resampled to m.
void MakeLutfromMft16Table(const BYTE* tables, DWORD which, DWORD n, WORD* out, DWORD m) {
    const BYTE* t = tables + 2ULL * which * n;
    Resample([t](DWORD k) { return (long long)BE16(t + 2 * k); }, n, out, m);
}

// Table `which` of n 8-bit entries resampled to m, each entry times `scale`:
// 257 where 255 must reach the top (a grid coordinate), 256 for the 16-bit
// connection-space encoding (L 100 at 0xFF00, a and b 0 at 0x8000).
void MakeLutfromMft8Table(const BYTE* tables, DWORD which, DWORD n, WORD* out, DWORD m, DWORD scale) {
    const BYTE* t = tables + (ULONGLONG)which * n;
    Resample([t, scale](DWORD k) { return (long long)t[k] * scale; }, n, out, m);
}

// Tetrahedral interpolation in a grid of g points per axis at (x, y, z) in
// 0..1; `value` reads grid value i (the first axis outermost, 3 channels).
// At an axis's last point the step to the next point is 0.
template <typename Read>
void TetraInterpolate(Read value, DWORD g, double x, double y, double z, DWORD out[3]) {
    double p[3] = {x, y, z};
    DWORD cell[3], step[3];
    double frac[3];
    for (int a = 0; a < 3; ++a) {
        double v = p[a] * (g - 1);
        v = v < 0 ? 0 : v > g - 1 ? g - 1 : v;
        cell[a] = (DWORD)v;
        frac[a] = v - cell[a];
        step[a] = cell[a] < g - 1 ? 1 : 0;
    }
    Tetra<double> t = ChooseTetra(frac[0], frac[1], frac[2], 1.0);
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int v = 0; v < 4; ++v) {
            int corner = t.corner[v];
            DWORD i = cell[0] + ((corner & 4) ? step[0] : 0);
            DWORD j = cell[1] + ((corner & 2) ? step[1] : 0);
            DWORD k = cell[2] + ((corner & 1) ? step[2] : 0);
            sum += t.weight[v] * value((((unsigned long long)i * g + j) * g + k) * 3 + c);
        }
        out[c] = (DWORD)(sum + 0.5);
    }
}

// The 8-bit grid values at full scale (times 257), so that 255 indexes the
// output tables' last entry as 0xFFFF of a 16-bit grid does.
void TetraHydraHokanMft8(const BYTE* grid, DWORD g, double x, double y, double z, DWORD out[3]) {
    TetraInterpolate([grid](unsigned long long i) { return grid[i] * 257.0; }, g, x, y, z, out);
}

// Fills the 17^3 table from a checked lut8 or lut16 tag: the input tables
// become the CST's curves, the grid is sampled at the table's nodes, the
// output tables give the connection-space value, which goes through the
// profile's white and the adaptation to D65 into linear sRGB.
int MakeRGB2sRGBDlut(CST* cst, const Mft& mft, const double white[3], bool lab) {
    double m[9];
    if (!MakeXYZ2sRGBFloatMatrix(m, white)) return DOZ_ERR_CONNECTION;
    bool wide = mft.bytes == 2;
    WORD outTables[3][kEncodeEntries];
    for (DWORD c = 0; c < 3; ++c) {
        if (wide) {
            MakeLutfromMft16Table(mft.inTables, c, mft.inEntries, cst->curve[c], 256);
            MakeLutfromMft16Table(mft.outTables, c, mft.outEntries, outTables[c], kEncodeEntries);
        } else {
            MakeLutfromMft8Table(mft.inTables, c, mft.inEntries, cst->curve[c], 256, 257);
            MakeLutfromMft8Table(mft.outTables, c, mft.outEntries, outTables[c], kEncodeEntries, 256);
        }
    }
    const double last = DOZ_LUT_GRID - 1;
    WORD* entry = cst->lut;
    for (DWORD r = 0; r < DOZ_LUT_GRID; ++r)
        for (DWORD g = 0; g < DOZ_LUT_GRID; ++g)
            for (DWORD b = 0; b < DOZ_LUT_GRID; ++b, entry += 3) {
                DWORD v[3];
                if (wide)
                    TetraHydraHokanMft16(mft.grid3, mft.grid, r / last, g / last, b / last, v);
                else
                    TetraHydraHokanMft8(mft.grid3, mft.grid, r / last, g / last, b / last, v);
                double d[3];
                for (int c = 0; c < 3; ++c) d[c] = outTables[c][(v[c] >> 4) & (kEncodeEntries - 1)];
                double xyz[3];
                if (lab) {
                    Lab2XYZ(d[0] * 100.0 / 65280.0, d[1] / 256.0 - 128.0, d[2] / 256.0 - 128.0, kD50, xyz);
                } else {
                    for (int c = 0; c < 3; ++c) xyz[c] = d[c] / 32768.0;
                }
                xyz[0] *= white[0] / kD50[0];
                xyz[1] *= white[1];
                xyz[2] *= white[2] / kD50[2];
                for (int c = 0; c < 3; ++c) {
                    double lin = (m[c * 3] * xyz[0] + m[c * 3 + 1] * xyz[1] + m[c * 3 + 2] * xyz[2]) * 65535.0;
                    entry[c] = (WORD)(lin > 0 ? (lin < 65535.0 ? (LONG)lin : 65535) : 0);
                }
            }
    return DOZ_OK;
}

int MakeRGB2sRGBDlutFromLut16(CST* cst, const Tag& t, const double white[3], bool lab) {
    Mft mft{};
    int result = Lut16Type2Mft(t, mft);
    return result != DOZ_OK ? result : MakeRGB2sRGBDlut(cst, mft, white, lab);
}

int MakeRGB2sRGBDlutFromLut8(CST* cst, const Tag& t, const double white[3], bool lab) {
    Mft mft{};
    int result = Lut8Type2Mft(t, mft);
    return result != DOZ_OK ? result : MakeRGB2sRGBDlut(cst, mft, white, lab);
}

// ---------------------------------------------------------------- conversion

void ConvMatrix(const CST* cst, const BYTE* src, BYTE* dst, DWORD pixels) {
    const BYTE* encode = SrgbEncode();
    for (DWORD i = 0; i < pixels; ++i, src += 3, dst += 3) {
        long long in[3] = {cst->curve[0][src[2]], cst->curve[1][src[1]], cst->curve[2][src[0]]}; // R, G, B
        LONG out[3];
        if (cst->whiteCorrection && in[0] > kCornerLow && in[1] > kCornerLow && in[2] > kCornerLow) {
            Tetra<long long> t = ChooseTetra<long long>(in[0] & 0xFFF, in[1] & 0xFFF, in[2] & 0xFFF, 4096);
            for (int c = 0; c < 3; ++c) {
                long long sum = 0;
                for (int v = 0; v < 4; ++v) sum += t.weight[v] * cst->corner[t.corner[v]][c];
                out[c] = Clamp(sum >> 16, 0, 4095);
            }
        } else {
            // Summed in 64 bits: a coefficient of 2.0 or more (a wide-gamut
            // source) overflows a 32-bit sum.
            for (int c = 0; c < 3; ++c) {
                const LONG* m = cst->matrix[c];
                long long sum = in[0] * (m[0] >> 2) + in[1] * (m[1] >> 2) + in[2] * (m[2] >> 2);
                out[c] = Clamp(sum >> 18, 0, 4095);
            }
        }
        dst[0] = encode[out[2]];
        dst[1] = encode[out[1]];
        dst[2] = encode[out[0]];
    }
}

void ConvLut(const CST* cst, const BYTE* src, BYTE* dst, DWORD pixels) {
    const BYTE* encode = SrgbEncode();
    const DWORD n = DOZ_LUT_GRID;
    for (DWORD i = 0; i < pixels; ++i, src += 3, dst += 3) {
        DWORD in[3] = {cst->curve[0][src[2]], cst->curve[1][src[1]], cst->curve[2][src[0]]}; // R, G, B
        DWORD cell[3] = {in[0] >> 12, in[1] >> 12, in[2] >> 12}; // 0..15: the next node exists
        Tetra<long long> t = ChooseTetra<long long>(in[0] & 0xFFF, in[1] & 0xFFF, in[2] & 0xFFF, 4096);
        LONG out[3];
        for (int c = 0; c < 3; ++c) {
            long long sum = 0;
            for (int v = 0; v < 4; ++v) {
                int corner = t.corner[v];
                DWORD r = cell[0] + ((corner >> 2) & 1), g = cell[1] + ((corner >> 1) & 1), b = cell[2] + (corner & 1);
                sum += t.weight[v] * cst->lut[((r * n + g) * n + b) * 3 + c];
            }
            out[c] = Clamp(sum >> 16, 0, 4095); // above 4094 is 4095
        }
        dst[0] = encode[out[2]];
        dst[1] = encode[out[1]];
        dst[2] = encode[out[0]];
    }
}

// ---------------------------------------------------------------- the profile reader

// The 16.16 matrix from an RGB-to-XYZ matrix whose white is `white`: the
// adaptation to D65 and XYZ to sRGB after it. 0 for a white that gives none.
int MakeRGB2sRGBMatrix(LONG out[3][3], const Mat33 rgbToXyz, const double white[3]) {
    double adapt[9], product[9];
    if (!MakeXYZ2sRGBFloatMatrix(adapt, white)) return 0;
    mulmat33(product, adapt, rgbToXyz);
    for (int i = 0; i < 9; ++i) out[i / 3][i % 3] = ToFixed16(product[i]);
    return 1;
}

// Matrix mode from the seven matrix tags: the colorants scaled row by row
// so that (1, 1, 1) maps onto the white, then adapted to D65.
int BuildMatrix(CST* cst, const Tags& tags, const double white[3]) {
    for (int slot = TAG_RTRC; slot <= TAG_WTPT; ++slot)
        if (!tags.tag[slot].data) return DOZ_ERR_CONNECTION;
    double m[9];
    for (int col = 0; col < 3; ++col) {
        double xyz[3];
        int result = ReadXyz(tags.tag[TAG_RXYZ + col], xyz);
        if (result != DOZ_OK) return result;
        for (int row = 0; row < 3; ++row) m[row * 3 + col] = xyz[row];
    }
    for (int row = 0; row < 3; ++row) {
        double sum = m[row * 3] + m[row * 3 + 1] + m[row * 3 + 2];
        if (sum <= 0) return DOZ_ERR_CONNECTION;
        for (int col = 0; col < 3; ++col) m[row * 3 + col] *= white[row] / sum;
    }
    for (int c = 0; c < 3; ++c) {
        const Tag& t = tags.tag[TAG_RTRC + c];
        int result = TrcTag2Trc(t.data, t.size, cst->curve[c]);
        if (result != DOZ_OK) return result;
    }
    if (!MakeRGB2sRGBMatrix(cst->matrix, m, white)) return DOZ_ERR_CONNECTION;
    cst->mode = CST_MODE_MATRIX;
    return DOZ_OK;
}

// Lookup mode from a lut8 or lut16 "A2B0".
int BuildLut(CST* cst, const Tags& tags, const double white[3], bool lab) {
    cst->lut = static_cast<WORD*>(doz_MAlloc(DOZ_LUT_BYTES));
    if (!cst->lut) return DOZ_ERR_MEMORY;
    const Tag& a2b0 = tags.tag[TAG_A2B0];
    int result = Is(a2b0.data, "mft2") ? MakeRGB2sRGBDlutFromLut16(cst, a2b0, white, lab)
                                       : MakeRGB2sRGBDlutFromLut8(cst, a2b0, white, lab);
    if (result != DOZ_OK) {
        doz_MFree(cst->lut);
        cst->lut = nullptr;
        return result;
    }
    cst->mode = CST_MODE_LUT;
    return DOZ_OK;
}

int BuildFromProfile(CST* cst, HANDLE file) {
    BYTE header[DOZ_ICC_HEADER_BYTES];
    if (huge_read(file, header, sizeof header) != (LONG)sizeof header) return DOZ_ERR_READ;
    int result = doz_CheckProfileHeader(header);
    if (result != DOZ_OK) return result;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return DOZ_ERR_READ;
    Tags tags;
    result = LoadTags(file, header, (ULONGLONG)size.QuadPart, tags);
    if (result == DOZ_OK) {
        double white[3] = {};
        const Tag& wtpt = tags.tag[TAG_WTPT];
        if (wtpt.data) result = ReadXyz(wtpt, white);
        bool scanner = Is(header + 12, "scnr");
        bool lab = Is(header + 20, "Lab ");
        if (result == DOZ_OK)
            result = (scanner && tags.tag[TAG_A2B0].data && wtpt.data) ? BuildLut(cst, tags, white, lab)
                                                                        : BuildMatrix(cst, tags, white);
    }
    FreeTags(tags);
    return result;
}

} // namespace

// ---------------------------------------------------------------- matrices

void mulmat33(double result[9], const double a[9], const double b[9]) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::memcpy(result, r, sizeof r);
}

void mulcoemat33(const double v[3], double m[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 3 + j] *= v[i];
}

int inv33(double result[9], const double m[9]) {
    double det = det33(m);
    if (det == 0) return 0;
    double adj[9];
    yoinshi33(adj, m);
    for (int i = 0; i < 9; ++i) result[i] = adj[i] / det;
    return 1;
}

int MakeXYZ2sRGBFloatMatrix(double result[9], const double white[3]) {
    double sum = white[0] + white[1] + white[2];
    if (!(white[0] > 0 && white[1] > 0 && white[2] > 0) || !std::isfinite(sum)) return 0;
    double q[9], qi[9];
    for (int c = 0; c < 3; ++c) {
        q[c] = kCones[c][0];
        q[3 + c] = kCones[c][1];
        q[6 + c] = 1.0 - kCones[c][0] - kCones[c][1];
    }
    if (!inv33(qi, q)) return 0;
    double dsum = kD65[0] + kD65[1] + kD65[2];
    double target[3] = {kD65[0] / dsum, kD65[1] / dsum, kD65[2] / dsum};
    double source[3] = {white[0] / sum, white[1] / sum, white[2] / sum};
    double ratio[3];
    for (int i = 0; i < 3; ++i) {
        const double* row = qi + 3 * i;
        double d = (row[0] * target[0] + row[1] * target[1] + row[2] * target[2]) / target[1];
        double s = (row[0] * source[0] + row[1] * source[1] + row[2] * source[2]) / source[1];
        if (s == 0) return 0;
        ratio[i] = d / s;
        if (!std::isfinite(ratio[i])) return 0;
    }
    mulcoemat33(ratio, qi); // diag(ratios) x Qi
    double m[9];
    mulmat33(m, q, qi);
    mulmat33(result, kXyzToSrgb, m);
    return 1;
}

void Gamma2Lut(double gamma, WORD curve[256]) {
    for (int i = 0; i < 256; ++i) {
        double v = std::pow(i / 255.0, gamma);
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        curve[i] = (WORD)(v * 65535.0);
    }
}

int TrcTag2Trc(const BYTE* tag, DWORD size, WORD curve[256]) {
    if (!tag || size < kCurveHeaderBytes) return DOZ_ERR_READ;
    if (!Is(tag, "curv")) return DOZ_ERR_CONNECTION;
    DWORD n = BE32(tag + 8);
    if (n > (size - kCurveHeaderBytes) / 2) return DOZ_ERR_READ;
    const BYTE* t = tag + kCurveHeaderBytes;
    if (n == 0) {
        for (int i = 0; i < 256; ++i) curve[i] = (WORD)(i * 257);
    } else if (n == 1) {
        Gamma2Lut(BE16(t) / 256.0, curve);
    } else {
        Resample([t](DWORD k) { return (long long)BE16(t + 2 * k); }, n, curve, 256);
    }
    return DOZ_OK;
}

void TetraHydraHokanMft16(const BYTE* grid, DWORD g, double x, double y, double z, DWORD out[3]) {
    TetraInterpolate([grid](unsigned long long i) { return (double)BE16(grid + 2 * i); }, g, x, y, z, out);
}

void Lab2XYZ(double L, double a, double b, const double white[3], double xyz[3]) {
    double q = (L + 16.0) / 116.0;
    double y;
    if (L < 8.0) {
        y = L / 903.3;
        q = 7.787 * y + 16.0 / 116.0;
    } else {
        y = q * q * q;
    }
    double p = q + a / 500.0, s = q - b / 200.0;
    auto f = [](double t) { return t > 0.206893 ? t * t * t : (t - 16.0 / 116.0) / 7.787; };
    xyz[0] = white[0] * f(p);
    xyz[1] = white[1] * y;
    xyz[2] = white[2] * f(s);
}

// ---------------------------------------------------------------- transforms

int doz_Create_CST_Param_WpGm(CST* cst, WORD whitePoint, WORD gammaCode) {
    if (!cst) return -1;
    Invalidate(cst);
    cst->lut = nullptr; // a preset has no table; the record may come uninitialised
    const Preset* preset = nullptr;
    for (const Preset& p : kPresets)
        if (p.whitePoint == whitePoint) preset = &p;
    int gamma = -1;
    for (int k = 0; k < kGammaCount; ++k)
        if (kGammaCodes[k] == gammaCode) gamma = k;
    if (!preset || gamma < 0) return -1;
    const GammaCurves& curves = PresetCurves();
    for (auto& c : cst->curve) std::memcpy(c, curves.curve[gamma], sizeof c);
    MakeRGB2sRGBMatrixNoWhiteCorrection(cst->matrix, preset->rgbToXyz);
    if (preset->whiteCorrection) {
        MakeWhiteCorners(cst);
        cst->whiteCorrection = 1;
    }
    cst->mode = CST_MODE_MATRIX;
    return 0;
}

int doz_Create_CST_Param_Prof(CST* cst, LPCSTR path) {
    if (!cst) return DOZ_ERR_ARGUMENT;
    Invalidate(cst);
    cst->lut = nullptr;
    if (!path) return DOZ_ERR_ARGUMENT;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return DOZ_ERR_OPEN;
    int result = BuildFromProfile(cst, file);
    if (!CloseHandle(file) && result == DOZ_OK) result = DOZ_ERR_CLOSE;
    if (result != DOZ_OK) doz_Dispose_CST_Param(cst);
    return result;
}

int doz_Dispose_CST_Param(CST* cst) {
    if (!cst) return -1;
    doz_MFree(cst->lut);
    cst->lut = nullptr;
    Invalidate(cst);
    return 0;
}

void doz_CST_Conv_sBGR(const CST* cst, const BYTE* src, BYTE* dst, DWORD pixels) {
    if (!src || !dst) return;
    if (cst && cst->mode == CST_MODE_MATRIX) {
        ConvMatrix(cst, src, dst, pixels);
    } else if (cst && cst->mode == CST_MODE_LUT && cst->lut) {
        ConvLut(cst, src, dst, pixels);
    } else if (src != dst) {
        std::memmove(dst, src, (size_t)pixels * 3);
    }
}

// ---------------------------------------------------------------- grey and black

int doz_Create_LCC_Param_sGray(LCCGray* lcc, SHORT brightness, SHORT contrast) {
    if (!lcc) return -1;
    auto limit = [](SHORT v) { return v < -100 ? -100 : v > 100 ? 100 : (int)v; };
    double slope = 1.0 + 0.003 * limit(contrast);
    double offset = (1.0 - slope) * 255.0 + limit(brightness) / 2.0;
    lcc->slope = (LONG)(slope * 65536.0);
    lcc->offset = (LONG)(offset * 65536.0);
    return 0;
}

void doz_LCC_Conv_sGray(const LCCGray* lcc, const BYTE* src, BYTE* dst, DWORD pixels) {
    if (!src || !dst) return;
    if (!lcc) {
        if (src != dst) std::memmove(dst, src, pixels);
        return;
    }
    long long slope = lcc->slope >> 2;
    long long offset = lcc->offset >> 16;
    for (DWORD i = 0; i < pixels; ++i) {
        long long v = ((src[i] * 257LL * slope) >> 22) + offset;
        dst[i] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void doz_ColorToBlack(const BYTE* src, BYTE* dst, DWORD width, DWORD rows) {
    if (!src || !dst) return;
    unsigned long long count = (unsigned long long)width * rows;
    for (unsigned long long i = 0; i < count; ++i, src += 3, dst += 3) {
        BYTE v = (src[0] == 255 && src[1] == 255 && src[2] == 255) ? 255 : 0;
        dst[0] = dst[1] = dst[2] = v;
    }
}

// ---------------------------------------------------------------- memory and files

void* doz_MAlloc(DWORD bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

void doz_MFree(void* block) {
    if (!block) return;
    HGLOBAL h = GlobalHandle(block);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

LONG huge_read(HANDLE file, void* buffer, DWORD length) {
    if (length > 0x7FFFFFFF) return -1; // the count must fit the result
    BYTE* p = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    while (done < length) {
        DWORD got = 0;
        if (!ReadFile(file, p + done, length - done, &got, nullptr)) return -1;
        if (got == 0) break;
        done += got;
    }
    return (LONG)done;
}
