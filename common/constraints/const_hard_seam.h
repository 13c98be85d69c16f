// The seam of the built-in constraint rules: the part of every evaluation
// that does not come from the device description (colour management, the
// stamp and poster rules). This version knows no built-in rule: it answers
// that none exists for any item, and touches neither the result nor the
// lists. The module of the built-in rules replaces this one with the same
// function.
#pragma once

#include "const_info.h"

// The built-in rules of the item under test, run by const_UpdateConstDataX
// before the description's rules: CNST_OK a rule applied (its action written
// into `info`, its related ids appended to the changed list when one is
// given), CNST_NOTHING no rule for this item, CNST_ERR_ARGS failure.
// `previous` is the item's last evaluation. Here: always CNST_NOTHING.
WORD const_HardUpdateConstData(HANDLE hPrinter, const ConstSettings* settings, const ConstValue* value,
                               const ConstInfo* previous, ConstInfo* info, WORD** changed, WORD* changedCount);
