// No built-in constraint rule: every item is left to its description's rules.
#include "const_hard_seam.h"

WORD const_HardUpdateConstData(HANDLE, const ConstSettings*, const ConstValue*, const ConstInfo*, ConstInfo*, WORD**,
                               WORD*) {
    return CNST_NOTHING;
}
