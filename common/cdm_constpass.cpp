// The constraint pass over every item and its skip array.
#include "cdm_constpass.h"

#include "dm_buffers.h"

// Keeps item ids in a fixed table of zeroed memory where id 0 marks a free slot; resetting clears
// flags only, so ids stay known across passes.
SkipArray* cdmNewSkipArray(void) { return static_cast<SkipArray*>(GlobalAlloc(GPTR, sizeof(SkipArray))); }

void cdmFreeSkipArray(SkipArray* array) { dmDeleteTRVDEVMODE(array); }

void cdmInitSkipFlag(SkipArray* array) {
    if (!array) return;
    for (CdmSkipSlot& s : array->slot) s.dwFlag = 0;
}

int cdmSkipAddID(SkipArray* array, WORD id, DWORD flag) {
    if (!array || !id) return 0;
    CdmSkipSlot* empty = nullptr;
    for (CdmSkipSlot& s : array->slot) {
        if (s.wDdmId == id) {
            s.dwFlag = flag;
            return 1;
        }
        // Only noted for now: the id may still sit in a later slot, and filling this one at once
        // could store it twice.
        if (!s.wDdmId && !empty) empty = &s;
    }
    if (!empty) return 0;
    empty->wDdmId = id;
    empty->dwFlag = flag;
    return 1;
}

int cdmFindSkipDataByDdmID(SkipArray* array, WORD id, DWORD flag) {
    // Id 0 would otherwise match a free slot and flag it.
    if (!array || !id) return 0;
    for (CdmSkipSlot& s : array->slot) {
        if (s.wDdmId != id) continue;
        s.dwFlag = flag;
        return 1;
    }
    return 0;
}

int cdmIsSkipFlagOffAll(const SkipArray* array, WORD* id) {
    if (!array) return 1;
    for (const CdmSkipSlot& s : array->slot) {
        // Free slots pass here too, since their flag stays 0.
        if (!s.dwFlag) continue;
        if (id) *id = s.wDdmId;
        return 0;
    }
    return 1;
}
