// No solution is applied: a fired rule leaves the settings as they are.
#include "const_solution_seam.h"

WORD cnstUtil_ApplySolution(const ConstSettings*, const Constraints*, WORD**, WORD*) { return CNST_UNCHANGED; }
