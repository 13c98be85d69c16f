// No built-in constraint rule: every item is left to its description's rules.
#include "const_hard_seam.h"

WORD const_HardUpdateConstData(HANDLE hPrinter, const ConstSettings* settings, const ConstValue* value,
                               const ConstInfo* previous, ConstInfo* info, WORD** changed, WORD* changedCount) {
    (void)hPrinter;
    (void)settings;
    (void)value;
    (void)previous;
    (void)info;
    (void)changed;
    (void)changedCount;
    return CNST_NOTHING;
}
