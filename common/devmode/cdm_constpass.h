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

// ---------------------------------------------------------------- the pass
// Results of cdmAllDataConstUpdate.
#define CDM_PASS_DONE 1     // no rule fired on an item that is not skipped
#define CDM_PASS_AGAIN 2    // a rule fired: the caller runs the pass again
#define CDM_PASS_FAILED (-1)

// Clears the skip flags and walks every item in the order of the defaults
// pass. An item the description offers with a selection method other than a
// range or an input is evaluated at its current value (the defaults mode,
// no changed ids, the rules of its value), each from an empty ConstInfo: an
// item whose value has no rules comes out with none fired, never with the
// item's before it. When its rules fire: an item the
// skip array holds is only flagged and the walk goes on; otherwise the item
// becomes *lastId, and when it already was *lastId it enters the skip array
// too, and the pass ends with CDM_PASS_AGAIN. So an item that keeps firing
// ends at most two passes, then is only flagged.
// *changed (when `changed` is given) receives the ChangedIdList of the last
// evaluation (NULL when it collected none); the caller frees it with
// GlobalFree. The lists of earlier evaluations of the pass are freed here;
// what *changed held before the pass is the caller's.
// CDM_PASS_FAILED for a NULL `lastId`, without memory, when an offered item
// cannot be read or has no selection method, when an evaluation fails, when
// the skip array is full (or NULL) for an item to enter it, or when the
// evaluation's record cannot be freed. `resource` and `window` are not read:
// no message is shown.
int cdmAllDataConstUpdate(HINSTANCE resource, HANDLE hPrinter, CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd,
                          WORD** changed, HWND window, SkipArray* skip, WORD* lastId);
