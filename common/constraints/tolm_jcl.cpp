// The job-control header buffer's layout and its checks.
#include "tolm_jcl.h"

#include <cstring>

namespace {

DWORD ReadU32(const BYTE* p) {
    DWORD v;
    // Copied rather than dereferenced because a slot size need not be a multiple of 4, so later
    // slots and the table can start unaligned.
    memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

uint64_t tolm_JclBytes(DWORD count, DWORD slotSize) {
    // Each slot also costs one 4-byte table entry: 2 slots of 100 bytes take 104 * 2 + 16 = 224.
    return ((uint64_t)slotSize + sizeof(DWORD)) * count + TOLM_JCL_HEAD_BYTES;
}

uint64_t tolm_JclTableAt(DWORD count, DWORD slotSize) {
    return TOLM_JCL_HEAD_BYTES + (uint64_t)slotSize * count;
}

int tolm_JclCheck(const BYTE* block, size_t size) {
    if (!block || size < TOLM_JCL_HEAD_BYTES) return 0;
    DWORD count = ReadU32(block), slotSize = ReadU32(block + 4);
    // The minimum slot size keeps the subtraction in the length test below from wrapping.
    if (count == 0 || slotSize < sizeof(DWORD) || tolm_JclBytes(count, slotSize) > size) return 0;
    uint64_t tableAt = tolm_JclTableAt(count, slotSize);
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = ReadU32(block + TOLM_JCL_HEAD_BYTES + (uint64_t)slotSize * i);
        DWORD patch = ReadU32(block + tableAt + 4ull * i);
        // The length excludes its own field, so a 100-byte slot holds at most 96.
        if (length > slotSize - sizeof(DWORD)) return 0;
        if (patch != 0 && patch >= length) return 0;
    }
    return 1;
}

int tolm_JclSlot(const BYTE* block, size_t size, DWORD index, const BYTE** bytes, DWORD* length, DWORD* patch) {
    // Rechecks the whole block on every call; on 0 the outputs stay unset.
    if (!tolm_JclCheck(block, size) || index >= ReadU32(block)) return 0;
    DWORD count = ReadU32(block), slotSize = ReadU32(block + 4);
    const BYTE* slot = block + TOLM_JCL_HEAD_BYTES + (uint64_t)slotSize * index;
    *length = ReadU32(slot);
    *bytes = slot + sizeof(DWORD);
    *patch = ReadU32(block + tolm_JclTableAt(count, slotSize) + 4ull * index);
    return 1;
}
