// Password scrambling and Base64 encoding for the fax destination commands.
#include "oruenc.h"

#include <cstring>

namespace {

// The system's scramble key, the same four bytes in every library and in
// the device that reads the stored form, is a setting of the machine: the
// package's installation writes it. Without it nothing is scrambled.
bool ReadKey(BYTE key[4]) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ORU_KEY_REGISTRY_PATH, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 4;
    bool ok = RegQueryValueExW(k, ORU_KEY_REGISTRY_VALUE, nullptr, &type, key, &size) == ERROR_SUCCESS &&
              type == REG_BINARY && size == 4;
    RegCloseKey(k);
    return ok;
}
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kScrambleBytes = 51;

} // namespace

int OruEncrypt(const BYTE* src, int length, BYTE* dst, int* written, int size) {
    if (!src || !dst || !written) return -1;
    if (length < 1 || size < 1) return -2;
    *written = 0;
    BYTE kOruKey[4];
    if (!ReadKey(kOruKey)) return -10;
    for (int start = 0; start < length; start += 4) {
        int n = length - start < 4 ? length - start : 4;
        if (*written + n > size) return -3;
        for (int i = 0; i < n; ++i) dst[start + i] = static_cast<BYTE>(src[start + i] ^ kOruKey[(start + i) % 4]);
        *written += n;
    }
    return 0;
}

int OruBinToB64(const BYTE* src, int length, char* dst, int* written, int size) {
    if (!src || !dst || !written) return -1;
    if (length < 1 || size < 1) return -2;
    if (size < (length + 2) / 3 * 4) return -3;
    int out = 0;
    for (int i = 0; i < length; i += 3) {
        unsigned v = static_cast<unsigned>(src[i]) << 16;
        if (i + 1 < length) v |= static_cast<unsigned>(src[i + 1]) << 8;
        if (i + 2 < length) v |= src[i + 2];
        dst[out++] = kB64[(v >> 18) & 63];
        dst[out++] = kB64[(v >> 12) & 63];
        dst[out++] = i + 1 < length ? kB64[(v >> 6) & 63] : '=';
        dst[out++] = i + 2 < length ? kB64[v & 63] : '=';
    }
    *written = out;
    return 0;
}

int OruEncryptAndBinToB64(const char* password, char* out, int outSize) {
    if (!password || !out) return -1;
    if (outSize < 1) return -2;
    int length = static_cast<int>(strnlen(password, kScrambleBytes));
    BYTE scrambled[kScrambleBytes] = {};
    int n = 0;
    int rc = OruEncrypt(reinterpret_cast<const BYTE*>(password), length, scrambled, &n, kScrambleBytes);
    if (rc) return rc;
    int m = 0;
    // One byte is kept for the NUL.
    rc = OruBinToB64(scrambled, n, out, &m, outSize - 1);
    if (rc) return rc;
    out[m] = 0;
    return 0;
}
