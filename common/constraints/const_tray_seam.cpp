// Every paper fits every tray and range: no size check reports a conflict.
#include "const_tray_seam.h"

int cnstUtil_CheckPaperTrayRange(WORD mode, const ConstSettings* settings, const ConstValue* value,
                                 const Constraints* record, ConstInfo* info, const void* option, WORD** related,
                                 WORD* relatedCount) {
    (void)mode;
    (void)settings;
    (void)value;
    (void)record;
    (void)option;
    (void)related;
    (void)relatedCount;
    if (info) info->conditionFlags = 0; // no conflict: no flags
    return 0;
}

int cnstUtil_CheckUserDefRange(WORD mode, const ConstSettings* settings, const ConstValue* value,
                               const Constraints* record) {
    (void)mode;
    (void)settings;
    (void)value;
    (void)record;
    return 0;
}

WORD cnstUtil_TraySizeCheck(const ConstSettings* settings, const ConstValue* value, const ITEM* condition,
                            WORD* flags) {
    (void)settings;
    (void)value;
    (void)condition;
    if (flags) *flags = 0;
    return CNST_FALSE;
}

WORD cnstUtil_SizeCheck(const ConstSettings* settings, const ConstValue* value, WORD sizeRangeId, WORD* flags) {
    (void)settings;
    (void)value;
    (void)sizeRangeId;
    if (flags) *flags = 0;
    return CNST_FALSE;
}
