// Growable arrays of fixed-size items. Every access checks the index against
// the capacity, so a caller's off-by-one never reaches past the block.
#include "varray.h"

#include "render_util.h"

#include <cstring>

// Keeps equal-sized items in one zeroed block and grows it by a fixed number of slots. The item
// functions go through ItemAt, which turns an index into an address or refuses it. Capacity counts
// slots, not items stored, so callers track their own fill level. Init overwrites the data pointer
// without freeing it, so an array that holds a block must go through dispose before it is
// initialised or created again.
int variableArray_init(variableArray* array) {
    if (!array) return -1;
    array->capacity = 0;
    array->itemSize = 0;
    array->growth = 0;
    array->data = nullptr;
    return 0;
}

int variableArray_create(variableArray* array, WORD itemSize, WORD growth) {
    if (!array) return -1;
    variableArray_init(array);
    if (itemSize == 0 || growth == 0) return -1;
    // The growth step is also the first capacity.
    array->data = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)itemSize * growth);
    if (!array->data) return -1;
    array->capacity = growth;
    array->itemSize = itemSize;
    array->growth = growth;
    return 0;
}

int variableArray_expand(variableArray* array) {
    if (!array || !array->data) return -1;
    // Added in 32 bits so that the sum cannot wrap: 65000 + 1000 gives 66000, which is refused
    // with the array unchanged.
    DWORD capacity = (DWORD)array->capacity + array->growth;
    if (capacity > 0xFFFF) return -1; // the count is 16 bits wide
    // MEMREALLOC zeroes the added slots and keeps the old block on failure, so the fields change
    // only after it succeeds.
    void* grown = MEMREALLOC(array->data, (DWORD)array->capacity * array->itemSize, capacity * array->itemSize);
    if (!grown) return -1;
    array->data = (BYTE*)grown;
    array->capacity = (WORD)capacity;
    return 0;
}

WORD variableArray_getArrayNum(const variableArray* array) { return array ? array->capacity : 0; }

WORD variableArray_getBlockSize(const variableArray* array) { return array ? array->itemSize : 0; }

// The index stays 32 bits wide up to the check, so 65536 is refused instead of wrapping to slot 0.
static BYTE* ItemAt(const variableArray* array, DWORD index) {
    if (!array || !array->data || index >= array->capacity) return nullptr;
    return array->data + (size_t)index * array->itemSize;
}

// Reads itemSize bytes from item, so the caller's object must be at least that large.
int variableArray_setItem(variableArray* array, DWORD index, const void* item) {
    BYTE* at = ItemAt(array, index);
    if (!at || !item) return -1;
    memcpy(at, item, array->itemSize);
    return 0;
}

int variableArray_getItem(const variableArray* array, DWORD index, void* item) {
    const BYTE* at = ItemAt(array, index);
    if (!at || !item) return -1;
    memcpy(item, at, array->itemSize);
    return 0;
}

// Sets every byte of the slot, not its value: 1 in a two-byte item reads back as 0x0101.
int variableArray_setFillData(variableArray* array, DWORD index, BYTE value) {
    BYTE* at = ItemAt(array, index);
    if (!at) return -1;
    memset(at, value, array->itemSize);
    return 0;
}

int variableArray_dispose(variableArray* array) {
    if (!array) return -1;
    if (array->data) GlobalFree(array->data);
    // Resetting the fields lets a second dispose find no block and return 0.
    return variableArray_init(array);
}
