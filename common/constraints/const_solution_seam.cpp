// No solution is applied: a fired rule leaves the settings as they are.
#include "const_solution_seam.h"

WORD cnstUtil_ApplySolution(const ConstSettings* settings, const Constraints* record, WORD** changed,
                            WORD* changedCount) {
    (void)settings;
    (void)record;
    (void)changed;
    (void)changedCount;
    return CNST_UNCHANGED;
}
