// The colour functions both driver libraries carry: the ICC header check and
// the profile check on a file, the byte swap, the brightness / saturation /
// contrast record and its application, and flat grey. The header rule is the
// one the renderer's profile reader applies too, so that a profile the user
// interface accepts is one the renderer can use.
#include "doz_common.h"

#include <cstring>

namespace {

// Signatures of the header fields, as the bytes stand in the file.
bool HasSignature(const BYTE* field, const char (&sig)[5]) { return std::memcmp(field, sig, 4) == 0; }

constexpr DWORD kClassOffset = 12;
constexpr DWORD kColourSpaceOffset = 16;
constexpr DWORD kConnectionOffset = 20;
constexpr DWORD kSignatureOffset = 36;

// Reads up to `length` bytes, looping over short reads: the bytes read, or
// -1 when a read fails.
LONG ReadAll(HANDLE file, BYTE* buffer, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, length - done, &got, nullptr)) return -1;
        if (got == 0) break;
        done += got;
    }
    return (LONG)done;
}

// The three adjustment inputs are limited to -100..100.
SHORT Limit100(SHORT v) { return v < -100 ? (SHORT)-100 : v > 100 ? (SHORT)100 : v; }

// 16.16 fixed point of a value, truncated toward zero.
LONG Fixed16(double v) { return (LONG)(v * 65536.0); }

BYTE Clamp255(long long v) { return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v); }

} // namespace

int doz_CheckProfileHeader(const BYTE header[DOZ_ICC_HEADER_BYTES]) {
    if (!header) return DOZ_ERR_ARGUMENT;
    if (!HasSignature(header + kSignatureOffset, "acsp")) return DOZ_ERR_SIGNATURE;
    if (!HasSignature(header + kColourSpaceOffset, "RGB ")) return DOZ_ERR_CLASS;
    bool xyz = HasSignature(header + kConnectionOffset, "XYZ ");
    bool lab = HasSignature(header + kConnectionOffset, "Lab ");
    if (!xyz && !lab) return DOZ_ERR_CONNECTION;
    // The renderer builds a lookup table only for scanner profiles, so a
    // monitor profile is usable only as a matrix profile, which connects
    // through XYZ.
    if (HasSignature(header + kClassOffset, "mntr")) return xyz ? DOZ_OK : DOZ_ERR_CLASS;
    if (HasSignature(header + kClassOffset, "scnr")) return DOZ_OK;
    return DOZ_ERR_CLASS;
}

int doz_Check_ICC_Prof(LPCSTR path) {
    if (!path) return DOZ_ERR_ARGUMENT;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return DOZ_ERR_OPEN;
    BYTE header[DOZ_ICC_HEADER_BYTES];
    int result = ReadAll(file, header, sizeof header) == (LONG)sizeof header ? doz_CheckProfileHeader(header)
                                                                              : DOZ_ERR_READ;
    if (!CloseHandle(file) && result == DOZ_OK) result = DOZ_ERR_CLOSE;
    return result;
}

DWORD ReverseEndian32(DWORD value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

int doz_Create_LCC_Param_sBGR(LCC* lcc, SHORT brightness, SHORT saturation, SHORT contrast) {
    if (!lcc) return -1;
    double l = Limit100(brightness);
    double s = Limit100(saturation);
    double c = Limit100(contrast);
    double k = 1.0 + 0.003 * c;                          // contrast factor
    double f = s < 0 ? 1.0 + 0.005 * s : 1.0 + 0.01 * s; // saturation factor
    // k times the luma projection plus f times the rest: every row sums to k.
    static constexpr double kLuma[3] = {0.3, 0.59, 0.11}; // red, green, blue
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            double v = row == col ? kLuma[col] * k + (1.0 - kLuma[col]) * f : kLuma[col] * (k - f);
            lcc->m[row * 3 + col] = Fixed16(v);
        }
    LONG offset = Fixed16(255.0 * (1.0 - k) + 0.5 * l);
    for (LONG& o : lcc->offset) o = offset;
    return 0;
}

void doz_LCC_Conv_sBGR(const LCC* lcc, const BYTE* src, BYTE* dst, DWORD pixels) {
    if (!src || !dst) return;
    if (!lcc) {
        if (src != dst) std::memmove(dst, src, (size_t)pixels * 3);
        return;
    }
    for (DWORD i = 0; i < pixels; ++i, src += 3, dst += 3) {
        // Inputs widened to 16 bits; the products are summed in 64 bits so
        // that no setting can overflow them.
        long long in[3] = {src[2] * 257LL, src[1] * 257LL, src[0] * 257LL}; // R, G, B
        BYTE out[3];
        for (int c = 0; c < 3; ++c) {
            const LONG* m = lcc->m + c * 3;
            long long sum = (m[0] >> 2) * in[0] + (m[1] >> 2) * in[1] + (m[2] >> 2) * in[2];
            out[c] = Clamp255((sum >> 22) + (lcc->offset[c] >> 16));
        }
        dst[0] = out[2];
        dst[1] = out[1];
        dst[2] = out[0];
    }
}

void doz_ColorToFlatGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows) {
    if (!src || !dst) return;
    unsigned long long count = (unsigned long long)width * rows;
    for (unsigned long long i = 0; i < count; ++i, src += 3) {
        BYTE b = src[0], g = src[1], r = src[2];
        dst[i] = (r == g && g == b) ? r : (BYTE)(((r + b) * 85 + g * 86) >> 8);
    }
}
