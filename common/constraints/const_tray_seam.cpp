// Every paper fits every tray and range: no size check reports a conflict.
#include "const_tray_seam.h"

int cnstUtil_CheckPaperTrayRange(WORD, const ConstSettings*, const ConstValue*, const Constraints*, ConstInfo* info,
                                 const void*, WORD**, WORD*) {
    if (info) info->conditionFlags = 0; // no conflict: no flags
    return 0;
}

int cnstUtil_CheckUserDefRange(WORD, const ConstSettings*, const ConstValue*, const Constraints*) { return 0; }

WORD cnstUtil_TraySizeCheck(const ConstSettings*, const ConstValue*, const ITEM*, WORD* flags) {
    if (flags) *flags = 0;
    return CNST_FALSE;
}

WORD cnstUtil_SizeCheck(const ConstSettings*, const ConstValue*, WORD, WORD* flags) {
    if (flags) *flags = 0;
    return CNST_FALSE;
}
