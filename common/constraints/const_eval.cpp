// One evaluation of a setting: arguments, the defaults pass's test of the
// item as a whole, the built-in rules, the description's rules and the
// list of the ids involved. The value under test is copied into a value
// buffer of the settings access's width before anything reads it: a caller's
// value is only as wide as its type, while lookups and comparisons read the
// width of the description's type.
#include "const_eval.h"

#include "cnstutil_accept.h"
#include "cnstutil_compare.h"
#include "const_hard_seam.h"

#include <cstring>

namespace {

// Actions that make an item's values pointless to test.
bool BlocksValues(SHORT action) {
    return action == CNST_ACTION_DIM || action == CNST_ACTION_HIDE || action == CNST_ACTION_NOT_OPEN ||
           action == CNST_ACTION_BUTTON_WARN;
}

// The re-evaluation filter: is the item, or one it depends on, among the
// changed ones?
bool Changed(const WORD* changedIds, WORD ddmId, const ConstInfo* previous) {
    for (const WORD* p = changedIds; *p; ++p) {
        if (*p == ddmId) return true;
        for (WORD i = 0; previous && i < previous->relatedCount; ++i)
            if (previous->related[i] == *p) return true;
    }
    return false;
}

// A ConstInfo held for the length of one call.
struct LocalInfo {
    ConstInfo info;
    LocalInfo() { cnstUtil_InitConstInfo(&info); }
    LocalInfo(const LocalInfo&) = delete;
    LocalInfo& operator=(const LocalInfo&) = delete;
    ~LocalInfo() { cnstUtil_ClearConstInfo(&info); }
};

// The whole-item evaluation the rule walk's dimming test calls back.
WORD EvaluateWholeItem(WORD mode, HANDLE hPrinter, const ConstSettings* settings, WORD ddmId, ConstInfo* info) {
    return const_UpdateConstDataX(mode, hPrinter, settings->cddd, settings->dm, settings->pd, nullptr, ddmId, 0,
                                  nullptr, info, nullptr, CNST_LEVEL_VALUE);
}

// The collected ids, the item's own and the 0 that ends them, in a block of
// their own (*out); *out stays NULL when nothing was collected.

WORD FinishList(CnstIdList& ids, WORD ddmId, WORD** out) {
    if (ids.count == 0) return CNST_OK;
    if (!ids.Add(ddmId)) return CNST_ERR_MEMORY;
    WORD* block = (WORD*)GlobalAlloc(GPTR, ((DWORD)ids.count + 1) * sizeof(WORD));
    if (!block) return CNST_ERR_MEMORY;
    memcpy(block, ids.words, ids.count * sizeof(WORD)); // the last word stays 0
    *out = block;
    return CNST_OK;
}

} // namespace

WORD const_UpdateConstDataX(WORD mode, HANDLE hPrinter, CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd,
                            const WORD* changedIds, WORD ddmId, WORD type, const void* value, ConstInfo* info,
                            WORD** outList, WORD level) {
    if (outList) *outList = nullptr;
    // Checked before the record is touched, so that it is left as it was.
    if (!cddd || !dm || !pd || !info || !hPrinter || mode > CNST_MODE_LAST) return CNST_ERR_ARGS;

    if (mode == CNST_MODE_DEFAULTS && value) {
        LocalInfo whole;
        WORD r = cnstUtil_CopyConstInfo(&whole.info, info);
        if (r != CNST_OK) return r;
        r = const_UpdateConstDataX(mode, hPrinter, cddd, dm, pd, nullptr, ddmId, type, nullptr, &whole.info, nullptr,
                                   CNST_LEVEL_VALUE);
        if (r == CNST_OK && BlocksValues(whole.info.action)) {
            r = cnstUtil_CopyConstInfo(info, &whole.info);
            info->action = CNST_ACTION_NONE;
            return r;
        }
    }

    LocalInfo previous;
    WORD r = cnstUtil_CopyConstInfo(&previous.info, info);
    if (r != CNST_OK) return r;
    cnstUtil_ClearConstInfo(info);

    DWORD_PTR buffer = 0;
    const void* underTest = value;
    WORD width = cnstUtil_ValueBytes(type);
    if (value && width) {
        memcpy(&buffer, value, width);
        underTest = &buffer;
    }
    ConstSettings settings{cddd, dm, pd, EvaluateWholeItem};
    ConstValue tested{ddmId, type, underTest};
    CnstIdList ids; // the requested list while it is built
    WORD** list = outList ? &ids.words : nullptr;
    WORD* count = outList ? &ids.count : nullptr;

    WORD hard = const_HardUpdateConstData(hPrinter, &settings, &tested, &previous.info, info, list, count);
    if (hard != CNST_OK && hard != CNST_NOTHING) return hard;
    r = const_DDDUpdateConstData(mode, hPrinter, &settings, &tested, changedIds, &previous.info, info, list, count,
                                 level);
    if (r == CNST_NOTHING) {
        r = CNST_OK;
        // Neither source had anything to do: the item keeps its last evaluation.
        if (hard == CNST_NOTHING) r = cnstUtil_CopyConstInfo(info, &previous.info);
    }
    if (r == CNST_OK && outList) r = FinishList(ids, ddmId, outList);
    return r;
}

WORD const_DDDUpdateConstData(WORD mode, HANDLE hPrinter, const ConstSettings* settings, const ConstValue* value,
                              const WORD* changedIds, const ConstInfo* previous, ConstInfo* info, WORD** list,
                              WORD* count, WORD level) {
    if (!settings || !settings->cddd || !settings->dm || !value || !info) return CNST_ERR_ARGS;
    if (changedIds && changedIds[0] && !Changed(changedIds, value->ddmId, previous)) return CNST_NOTHING;

    WORD type = 0;
    void* record = nullptr;
    DddError status = ddma_GetDataX(DDD_LOAD_ALL, settings->cddd->main, settings->cddd->companion, value->ddmId,
                                    level == CNST_LEVEL_ITEM ? nullptr : value->value, &type, &record);
    if (status == DDD_ERR_NOT_FOUND) return CNST_NOTHING;
    if (status == DDD_ERR_NO_MEMORY) return CNST_ERR_MEMORY;
    if (status != DDD_OK) return CNST_ERR_ARGS;
    WORD r = CNST_OK;
    switch (type) {
    case DDD_CAT_PRINTER_OPTION:
    case DDD_CAT_OPTION:
    case DDD_CAT_PRINTER_OPTIONITEM:
    case DDD_CAT_OPTIONITEM:
        r = cnstUtil_CheckConstAcceptX(mode, 1, CNST_LIST_7, hPrinter, settings, value, info, record, nullptr, nullptr,
                                       list, count);
        if (r == CNST_OK)
            r = cnstUtil_CheckConstAcceptX(mode, 1, CNST_LIST_8, hPrinter, settings, value, info, record, nullptr,
                                           nullptr, list, count);
        break;
    default: break; // a record of another kind carries no rules
    }
    ddd_Free(&record, type); // the model name of category 1 is a plain block: type 0
    return r;
}
