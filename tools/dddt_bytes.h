// Little-endian byte helpers shared by the DDD tools' writers and readers:
// appending and setting 16- and 32-bit words, reading them back.
#pragma once

#include "dddt_model.h"

namespace dddt {

// The low `n` bytes of v, least significant first.
inline void AppendLE(Bytes& b, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
inline void Append16(Bytes& b, uint32_t v) { AppendLE(b, v, 2); }
inline void Append32(Bytes& b, uint32_t v) { AppendLE(b, v, 4); }
inline void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8 & 0xFF;
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}
// Reads of bytes the caller has checked to be there.
inline uint32_t Get16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
inline uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

} // namespace dddt
