// The seam of the paper and tray checks of the constraint engine: the size
// checks that a description's rule asks for by its flag bits (a paper
// against a tray's limits, a user-defined paper against its paper's range)
// and by the condition operators 7, 8, 10-12 (tray size) and 9 (size
// range). This version finds every paper fitting: no check ever reports a
// conflict, and no flag is set. The module of the paper and tray checks
// replaces this one with the same functions.
#pragma once

#include "const_info.h"

// The record-level checks, run when `record` has fired: CNST_KIND_USER_SIZE
// by cnstUtil_CheckUserDefRange, kinds 1-3 and 5-9 by
// cnstUtil_CheckPaperTrayRange. Each answers 1 conflict (the record keeps
// firing), 0 no conflict, 2 undecided (it does not fire); the conflict's
// flags go into info->conditionFlags (info may be NULL). `option` is the
// description record the rules hang on; `related` the requested id list.
// Here: 0.
int cnstUtil_CheckPaperTrayRange(WORD mode, const ConstSettings* settings, const ConstValue* value,
                                 const Constraints* record, ConstInfo* info, const void* option, WORD** related,
                                 WORD* relatedCount);
int cnstUtil_CheckUserDefRange(WORD mode, const ConstSettings* settings, const ConstValue* value,
                               const Constraints* record);
// The tray-size check of a condition whose comparison held (operators 7, 8,
// 10, 11, 12): CNST_TRUE the paper does not fit, CNST_FALSE it fits,
// CNST_ERR_ARGS failure; *flags the paper/tray flags. Here: CNST_FALSE, 0.
WORD cnstUtil_TraySizeCheck(const ConstSettings* settings, const ConstValue* value, const ITEM* condition,
                            WORD* flags);
// The size-range check of operator 9 with a SizeData id (not 0): CNST_TRUE
// the user-defined paper lies outside the range, CNST_FALSE inside or not
// user-defined, CNST_ERR_ARGS failure; *flags the paper/tray flags. Here:
// CNST_FALSE, 0.
WORD cnstUtil_SizeCheck(const ConstSettings* settings, const ConstValue* value, WORD sizeRangeId, WORD* flags);
