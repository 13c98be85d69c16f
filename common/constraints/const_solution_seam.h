// The seam of the constraint solutions: applying the settings a fired
// description rule names to resolve its conflict. This version applies
// none: it changes no setting and reports nothing changed. The module of
// the solutions replaces this one with the same function.
#pragma once

#include "const_info.h"

// Applies the solutions of `record` to the settings, adding each id it sets
// to the changed list when one is given: CNST_UNCHANGED the record has no
// solutions, CNST_APPLIED applied, CNST_ERR_ARGS failure. Here: always
// CNST_UNCHANGED.
WORD cnstUtil_ApplySolution(const ConstSettings* settings, const Constraints* record, WORD** changed,
                            WORD* changedCount);
