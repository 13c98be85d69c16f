// MD5 as RFC 1321 defines it: 64 steps in four rounds per 64-byte block,
// little-endian words, the message padded with 0x80, zeroes and its bit
// length.
#include "md5.h"

#include <cstring>

namespace {

// The additive constants: the integer part of 2^32 × |sin(i + 1)| for step i.
static constexpr DWORD kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, // round 1
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, // round 2
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, // round 3
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, // round 4
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotations: four per round, used in turn.
static constexpr int kShift[4][4] = {
    {7, 12, 17, 22}, // round 1
    {5, 9, 14, 20},  // round 2
    {4, 11, 16, 23}, // round 3
    {6, 10, 15, 21}, // round 4
};

// n must stay between 1 and 31, since a shift by 32 would be undefined; the amounts in kShift run
// from 4 to 23.
inline DWORD Rotate(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so the block needs no alignment and the host's byte order does not matter:
// 01 02 03 04 gives 0x04030201.
inline DWORD WordAt(const BYTE* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

inline void PutWord(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

} // namespace

void md5_init(md5_state* state) {
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
    state->bits = 0;
    memset(state->pending, 0, sizeof state->pending);
}

// Mixes the block into copies of the chaining words, which are added back only after all 64 steps.
void md5_process(md5_state* state, const BYTE block[MD5_BLOCK_BYTES]) {
    DWORD x[16];
    for (int i = 0; i < 16; ++i) x[i] = WordAt(block + 4 * i);
    DWORD a = state->abcd[0], b = state->abcd[1], c = state->abcd[2], d = state->abcd[3];
    for (int step = 0; step < 64; ++step) {
        int round = step / 16;
        DWORD f;
        int word;
        // Each round reads all 16 words once, in its own order: step 17 takes word (5 * 17 + 1) %
        // 16 = 6, step 32 word (3 * 32 + 5) % 16 = 5.
        switch (round) {
        case 0: f = (b & c) | (~b & d), word = step; break;
        case 1: f = (b & d) | (c & ~d), word = (5 * step + 1) % 16; break;
        case 2: f = b ^ c ^ d, word = (3 * step + 5) % 16; break;
        default: f = c ^ (b | ~d), word = (7 * step) % 16; break;
        }
        DWORD rotated = b + Rotate(a + f + kSine[step] + x[word], kShift[round][step % 4]);
        // The order matters: each word takes its neighbour's old value before that neighbour is
        // overwritten.
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    state->abcd[0] += a;
    state->abcd[1] += b;
    state->abcd[2] += c;
    state->abcd[3] += d;
}

void md5_append(md5_state* state, const BYTE* data, DWORD length) {
    // The fill level of pending is not stored but derived from bits, so it must be read before
    // bits grows: after 70 bytes, 560 / 8 % 64 = 6.
    size_t used = (size_t)((state->bits / 8) % MD5_BLOCK_BYTES);
    state->bits += (ULONGLONG)length * 8;
    while (length > 0) {
        size_t take = MD5_BLOCK_BYTES - used;
        if (take > length) take = length;
        memcpy(state->pending + used, data, take);
        used += take;
        data += take;
        length -= (DWORD)take;
        // A full block is processed at once, so used is below 64 at every pass and take is at
        // least 1.
        if (used == MD5_BLOCK_BYTES) {
            md5_process(state, state->pending);
            used = 0;
        }
    }
}

void md5_finish(md5_state* state, BYTE digest[MD5_DIGEST_BYTES]) {
    // The length is saved first because appending the padding also advances bits.
    BYTE length[8];
    for (int i = 0; i < 8; ++i) length[i] = (BYTE)(state->bits >> (8 * i));
    // 0x80, then zeroes up to 56 bytes into a block, then the length.
    static constexpr BYTE kPadding[MD5_BLOCK_BYTES] = {0x80};
    size_t used = (size_t)((state->bits / 8) % MD5_BLOCK_BYTES);
    // Pads 1 to 64 bytes: with 3 used it adds 53, with 60 used it adds 60 and runs into a further
    // block, ending 56 bytes into it.
    size_t pad = used < 56 ? 56 - used : 120 - used;
    md5_append(state, kPadding, (DWORD)pad);
    // These 8 bytes complete the last block, so md5_append processes it and abcd is final before
    // it is written out.
    md5_append(state, length, sizeof length);
    for (int i = 0; i < 4; ++i) PutWord(digest + 4 * i, state->abcd[i]);
    memset(state, 0, sizeof *state);
}
