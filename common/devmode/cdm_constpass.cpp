// The constraint pass over every item and its skip array.
#include "cdm_constpass.h"

#include "cddd_handle.h"
#include "const_eval.h"
#include "ddm_access.h"

namespace {

// Selection methods of a setting's list.
constexpr WORD kMethodNone = 0;
constexpr WORD kMethodRange = 4;
constexpr WORD kMethodInput = 6;

// Stands in for the header of the user-interface lists until that exists:
// whether the description offers the item, and its selection method. An
// item whose record builds its own list has no header here: the handlers
// of this version build none.
bool local_CreateSelectInfoExceptItemInfo(CdddHandle* cddd, const CdmItemRow* row, WORD* method) {
    if (cdmIsLocalFuncSupported(row, CDM_OP_SELECT_INFO)) return false;
    Option* option = nullptr;
    WORD m = kMethodNone;
    if (!cdddGetSelectItemInfo(cddd, row->wDdmId, &m, nullptr, nullptr, &option, nullptr)) return false;
    cdddSelectItemInfoFree(option);
    *method = m;
    return true;
}

// What one item's evaluation asks of the pass.
enum class Step { Next, Again, Failed };

Step EvaluateItem(HANDLE hPrinter, CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd, const CdmItemRow* row,
                  ConstInfo* info, WORD** changed, WORD** produced, SkipArray* skip, WORD* lastId) {
    WORD method = kMethodNone;
    if (!local_CreateSelectInfoExceptItemInfo(cddd, row, &method)) return Step::Next; // not offered
    const WORD id = row->wDdmId;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &value) != DMA_OK) return Step::Failed;
    if (method == kMethodNone) return Step::Failed;
    if (method == kMethodRange || method == kMethodInput) return Step::Next;
    // Each evaluation hands out a new list: the one before it was this pass's.
    if (*produced) {
        GlobalFree(*produced);
        *produced = nullptr;
        *changed = nullptr;
    }
    // Each item starts from its own, empty state: an item whose value has no
    // rules keeps "its last evaluation", which must not be the item's before.
    cnstUtil_ClearConstInfo(info);
    WORD r = const_UpdateConstDataX(CNST_MODE_DEFAULTS, hPrinter, cddd, dm, pd, nullptr, id, type, &value, info,
                                    changed, CNST_LEVEL_VALUE);
    if (changed) *produced = *changed;
    if (r != CNST_OK) return Step::Failed;
    if (info->action == CNST_ACTION_NONE) return Step::Next;
    if (cdmFindSkipDataByDdmID(skip, id, 1)) return Step::Next; // keeps firing: only flagged
    if (id == *lastId && !cdmSkipAddID(skip, id, 1)) return Step::Failed;
    *lastId = id;
    return Step::Again;
}

} // namespace

SkipArray* cdmNewSkipArray(void) { return static_cast<SkipArray*>(GlobalAlloc(GPTR, sizeof(SkipArray))); }

void cdmFreeSkipArray(SkipArray* array) {
    if (array) GlobalFree(array);
}

void cdmInitSkipFlag(SkipArray* array) {
    if (!array) return;
    for (CdmSkipSlot& s : array->slot) s.dwFlag = 0;
}

int cdmSkipAddID(SkipArray* array, WORD id, DWORD flag) {
    if (!array || !id) return 0;
    CdmSkipSlot* empty = nullptr;
    for (CdmSkipSlot& s : array->slot) {
        if (s.wDdmId == id) {
            s.dwFlag = flag;
            return 1;
        }
        if (!s.wDdmId && !empty) empty = &s;
    }
    if (!empty) return 0;
    empty->wDdmId = id;
    empty->dwFlag = flag;
    return 1;
}

int cdmFindSkipDataByDdmID(SkipArray* array, WORD id, DWORD flag) {
    if (!array || !id) return 0;
    for (CdmSkipSlot& s : array->slot) {
        if (s.wDdmId != id) continue;
        s.dwFlag = flag;
        return 1;
    }
    return 0;
}

int cdmIsSkipFlagOffAll(const SkipArray* array, WORD* id) {
    if (!array) return 1;
    for (const CdmSkipSlot& s : array->slot) {
        if (!s.dwFlag) continue;
        if (id) *id = s.wDdmId;
        return 0;
    }
    return 1;
}

int cdmAllDataConstUpdate(HINSTANCE, HANDLE hPrinter, CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd,
                          WORD** changed, HWND, SkipArray* skip, WORD* lastId) {
    if (!lastId) return CDM_PASS_FAILED;
    cdmInitSkipFlag(skip);
    ConstInfo* info = const_AllocConstData();
    if (!info) return CDM_PASS_FAILED;
    WORD* produced = nullptr; // the list this pass's last evaluation handed out
    int result = CDM_PASS_DONE;
    for (DWORD category = 0; category < CDM_CATEGORY_COUNT && result == CDM_PASS_DONE; ++category) {
        const CdmItemRow* table = nullptr;
        WORD count = 0;
        if (!cdmGetDmDataFuncTbl(category, &table, &count, nullptr)) {
            result = CDM_PASS_FAILED;
            break;
        }
        for (WORD i = 0; i < count && result == CDM_PASS_DONE; ++i) {
            Step step = EvaluateItem(hPrinter, cddd, dm, pd, &table[i], info, changed, &produced, skip, lastId);
            if (step == Step::Again) result = CDM_PASS_AGAIN;
            if (step == Step::Failed) result = CDM_PASS_FAILED;
        }
    }
    if (!const_FreeConstData(info)) result = CDM_PASS_FAILED;
    return result;
}
