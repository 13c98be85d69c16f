// The job-control header buffer that the user-interface library builds and
// hands to the renderer by escape: one or more complete heads, one slot
// each. Layout (little-endian): u32 count, u32 slot size, two u32 places
// that each side may fill with its own reference to the slots (at 16) and
// to the patch-offset table, then count slots of slot-size bytes (a u32
// length, then the head's bytes), then count u32 offsets of the booklet
// count's placeholder in each head (0: none).
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD TOLM_JCL_HEAD_BYTES = 16;
constexpr DWORD TOLM_JCL_SLOTS_PLACE = 8; // the place of the reference to the slots
constexpr DWORD TOLM_JCL_TABLE_PLACE = 12; // the place of the reference to the offset table

// The bytes of a buffer of count slots of slotSize bytes, with its table.
uint64_t tolm_JclBytes(DWORD count, DWORD slotSize);
// The offset of the patch-offset table.
uint64_t tolm_JclTableAt(DWORD count, DWORD slotSize);
// 1 when the block of `size` bytes holds a whole buffer: at least one slot,
// slots of at least 4 bytes, the slots and table within the block, every
// length within its slot and every patch offset (not 0) inside its head.
int tolm_JclCheck(const BYTE* block, size_t size);
// The head of slot `index` of a block that passes tolm_JclCheck: its bytes,
// length and patch offset. 0 for another block or an index past the count.
int tolm_JclSlot(const BYTE* block, size_t size, DWORD index, const BYTE** bytes, DWORD* length, DWORD* patch);
