// The walk over the device description's rules of one item: the Constraints
// records that its option or option-item record lists (category 7:
// conditions in groups; category 8: change rules), each tried against the
// value under test, its conditions evaluated against the settings, and the
// records that fire either recorded in the ConstInfo (check form) or handed
// to the solutions (apply form). The extra paper and tray checks and the
// solutions themselves are their seams' (const_tray_seam,
// const_solution_seam); the entry of an evaluation is const_eval.
//
// Every record read is freed before the walk returns; nothing is kept
// between calls.
#pragma once

#include "const_info.h"

// What one record or condition decides.
#define CNST_DECIDE_FAILED (-1)      // out of memory: the walk ends with CNST_ERR_MEMORY
#define CNST_DECIDE_NO 0             // does not fire / false
#define CNST_DECIDE_FIRES 1          // fires / true
#define CNST_DECIDE_UNDECIDED 2      // cannot be evaluated: the record does not fire
#define CNST_DECIDE_UNCONDITIONAL 3  // a record without conditions: fires at once

// Walks the category-7 list (selector CNST_LIST_7) or the category-8 list
// (CNST_LIST_8) of `option`, an Option or OptionItem record read whole, in
// list order. check 1: the positions of the records that fire go into
// `info`'s fired list, their actions into its action by priority, and the
// ids their conditions read into its related list. check 0: their
// solutions are applied (cnstUtil_ApplySolution, with `changed`); `info`
// may then be NULL. `related`, when given, is the requested id list (a word
// array of inline capacity CNST_CHANGED_INLINE) that collects the ids of the
// conditions that made records fire. `value->value`, when not NULL, points at
// a value buffer of DDM_VALUE_BYTES bytes.
// CNST_OK; CNST_ERR_ARGS for bad arguments or a record that cannot be read
// (or a failed solution); CNST_ERR_MEMORY.
WORD cnstUtil_CheckConstAcceptX(WORD mode, int check, int selector, HANDLE hPrinter, const ConstSettings* settings,
                                const ConstValue* value, ConstInfo* info, const void* option, WORD** changed,
                                WORD* changedCount, WORD** related, WORD* relatedCount);

// Whether one record's conditions make it fire, once its guarded value
// matched: the mode test, then category 7 by its condition groups, category
// 8 by its guarded item as a condition (it fires when that is false). The
// arguments as cnstUtil_CheckConstAcceptX's. CNST_DECIDE_NO, _FIRES,
// _UNDECIDED or _FAILED.
int cnstUtil_CheckConstAccept(WORD mode, int check, int selector, HANDLE hPrinter, const ConstSettings* settings,
                              const ConstValue* value, ConstInfo* info, Constraints* record, const void* option,
                              WORD** related, WORD* relatedCount);

// One condition against the settings: CNST_DECIDE_FIRES true,
// CNST_DECIDE_NO false, CNST_DECIDE_UNDECIDED when it cannot be evaluated.
// Its grouped values are expanded in place. *flags receives the paper/tray
// flags of its size check (0 without one). `option` is the description
// record of the item under test, for the size range of operator 9.
int cnstUtil_CheckConstAcceptCondition(const ConstSettings* settings, const ConstValue* value, ITEM* condition,
                                       const void* option, WORD* flags);

// Adds the ids one record depends on to info's related list: a category-8
// record its guarded item, a category-7 record the item of each condition,
// then the items its paper/tray kind tests. CNST_OK, CNST_ERR_ARGS,
// CNST_ERR_MEMORY.
WORD cnstUtil_CheckConstRelationID(int selector, ConstInfo* info, const Constraints* record);
