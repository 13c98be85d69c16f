// Growable arrays of fixed-size items in global memory (the job data store's
// per-page tables). Items are addressed by index from 0 and grow by a fixed
// step; nothing is ever shrunk or moved by the caller. No locking: one array
// belongs to one job.
#pragma once

#include "win32.h"

struct variableArray {
    WORD capacity;  // items allocated
    WORD itemSize;  // bytes per item
    WORD growth;    // items added by each expansion
    BYTE* data;     // capacity * itemSize bytes of global memory; freed by variableArray_dispose
};

// All fields 0, no data (a record in that state owns nothing). 0, -1 for NULL.
int variableArray_init(variableArray* array);
// itemSize * growth zeroed bytes, capacity = growth step = growth; both must
// be nonzero. On failure the record is reset and -1 returned.
int variableArray_create(variableArray* array, WORD itemSize, WORD growth);
// One growth step more, contents kept, the new items zeroed. -1 (array
// unchanged) when memory runs out or the capacity would pass 65,535 items.
int variableArray_expand(variableArray* array);
// Capacity and item size; 0 for NULL.
WORD variableArray_getArrayNum(const variableArray* array);
WORD variableArray_getBlockSize(const variableArray* array);
// Copy one item in or out; -1 when the index is not below the capacity.
int variableArray_setItem(variableArray* array, DWORD index, const void* item);
int variableArray_getItem(const variableArray* array, DWORD index, void* item);
// Fills the item at index with the byte; -1 when the index is out of range.
int variableArray_setFillData(variableArray* array, DWORD index, BYTE value);
// Frees the data and resets the record.
int variableArray_dispose(variableArray* array);
