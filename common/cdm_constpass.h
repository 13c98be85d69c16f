// The constraint pass of the item model: every item the model's description
// offers, evaluated against the model's constraints in the walk order of the
// defaults, until one whose rules fire; and the skip array that remembers,
// across the caller's repeated passes, the items that keep firing so that
// the passes come to an end. It changes no setting: applying solutions is
// the check-and-solve pass's.
#pragma once

#include "cdm_tables.h"

// ---------------------------------------------------------------- skip array
#define CDM_SKIP_SLOTS 100
// One slot: an item (0: the slot is free) and whether it fired in this pass.
struct CdmSkipSlot {
    WORD wDdmId;
    WORD wReserved; // 0
    DWORD dwFlag;
};
static_assert(sizeof(CdmSkipSlot) == 8, "CdmSkipSlot");
// 800 bytes of zeroed global memory, kept by the caller over its passes.
struct SkipArray {
    CdmSkipSlot slot[CDM_SKIP_SLOTS];
};
static_assert(sizeof(SkipArray) == 800, "SkipArray");

// A new, empty array; NULL without memory. Freed with cdmFreeSkipArray.
SkipArray* cdmNewSkipArray(void);
void cdmFreeSkipArray(SkipArray* array);
// Clears every flag and keeps the ids. Nothing for NULL.
void cdmInitSkipFlag(SkipArray* array);
// Puts the id into the slot that holds it, else the first free one, with
// the flag. 1; 0 when the array is full, for NULL or id 0.
int cdmSkipAddID(SkipArray* array, WORD id, DWORD flag);
// 1 when the array holds the id, whose flag then becomes `flag`; else 0.
int cdmFindSkipDataByDdmID(SkipArray* array, WORD id, DWORD flag);
// 1 when no flag is set (also for NULL); else 0 with the id of the first
// flagged slot in *id (when given).
int cdmIsSkipFlagOffAll(const SkipArray* array, WORD* id);
