// The walk over an item's rule records and the evaluation of their
// conditions. Values of the description are loaded into value buffers by
// bytes and bounded by their stored size: a damaged or hand-made file may
// give a value shorter than its type.
#include "cnstutil_accept.h"

#include "cnstutil_compare.h"
#include "const_solution_seam.h"
#include "const_tray_seam.h"
#include "ddm_access.h"
#include "ddm_ids.h"

#include <cstring>

namespace {

// The ids a record's paper/tray kind (flag bits 10-13) makes it depend on:
// the papers and trays the check reads.
struct KindIds {
    WORD kind;
    WORD ids[4]; // ended by 0 when shorter
};
static constexpr KindIds kKindRelatedIds[] = {
    {1, {DDM_OUTPUT_PAPERSIZE, DDM_PAPERSIZE, DDM_INPUTBIN, DDM_DEFAULTSOURCE}}, // paper in the input tray
    {2, {DDM_OUTPUT_PAPERSIZE, DDM_PAPERSIZE, DDM_SECOND_SOURCE}},             // paper in the second source
    {3, {DDM_OUTPUT_PAPERSIZE, DDM_PAPERSIZE, DDM_OUTPUTTRAY}},                // paper in the output tray
    {5, {DDM_INSERT_PAPER1}},                                                  // insert paper 1 in tray 4
    {6, {DDM_INSERT_PAPER2}},                                                  // insert paper 2 in tray 264
    {7, {DDM_INSERT_PAPER2, DDM_OUTPUTTRAY}},                                  // insert paper 2 in the output tray
    {8, {DDM_INSERT_PAPER1, DDM_OUTPUTTRAY}},                                  // insert paper 1 in the output tray
    {9, {DDM_OUTPUT_PAPERSIZE, DDM_PAPERSIZE, DDM_COVER_TRAY}},                // paper in the cover tray
};

// Everything one walk passes down.
struct Walk {
    WORD mode;
    bool check;
    int selector;
    HANDLE hPrinter;
    const ConstSettings* settings;
    const ConstValue* value;
    ConstInfo* info;
    const void* option;
    WORD** changed;
    WORD* changedCount;
    WORD** related;
    WORD* relatedCount;

    bool Collecting() const { return related && *related && relatedCount; }
    DFILE* Main() const { return settings->cddd->main; }
};

WORD TypeOf(const void* record) { return static_cast<const DddRecordHead*>(record)->type; }

bool IsOption(WORD type) { return type == DDD_CAT_PRINTER_OPTION || type == DDD_CAT_OPTION; }
bool IsOptionItem(WORD type) { return type == DDD_CAT_PRINTER_OPTIONITEM || type == DDD_CAT_OPTIONITEM; }

// The constraint list of the selector in an Option or OptionItem; NULL for
// any other record.
const DddList* ConstraintList(const void* record, int selector) {
    WORD type = TypeOf(record);
    if (IsOption(type)) {
        const auto* o = static_cast<const Option*>(record);
        return selector == CNST_LIST_7 ? &o->constraintsA : &o->constraintsB;
    }
    if (IsOptionItem(type)) {
        const auto* o = static_cast<const OptionItem*>(record);
        return selector == CNST_LIST_7 ? &o->constraintsA : &o->constraintsB;
    }
    return nullptr;
}

WORD ValueCount(const DevmodeValue& v) { return v.data ? v.count : 0; }

// Element i of a description value into a value buffer. False when it
// cannot stand for a value: missing, shorter than its type, or a text that
// is not a decoded one (the elements of a grouped text value are the stored
// bytes in the image, not a text). Types that are not compared load as 0,
// and the comparison refuses them.
bool LoadElement(const DevmodeValue& v, WORD i, DWORD_PTR* buffer) {
    *buffer = 0;
    if (i >= ValueCount(v)) return false;
    if (v.type == DDMTYPE_STRING) {
        if (!v.owned || i != 0) return false;
        *buffer = reinterpret_cast<DWORD_PTR>(v.data);
        return true;
    }
    WORD width = cnstUtil_ValueBytes(v.type);
    if (v.size < width) return false;
    if (width) memcpy(buffer, static_cast<const BYTE*>(v.data) + (DWORD)i * v.size, width);
    return true;
}

bool EndsGroup(BYTE connector) { return connector == CNST_CONNECT_END || connector == CNST_CONNECT_END_OTHER; }

// Operators whose true comparison the tray-size check then decides.
bool IsTrayOperator(BYTE op) { return op == 7 || op == 8 || op == 10 || op == 11 || op == 12; }

// Whether the mode leaves a record with conditions out. Mode 3 leaves out
// every one: it evaluates the built-in rules only.
bool Skipped(WORD mode, WORD flags) {
    switch (mode) {
    case CNST_MODE_DEFAULTS: return (flags & CNST_FLAG_SKIP_DEFAULTS) != 0;
    case CNST_MODE_SOLVE: return (flags & CNST_FLAG_SKIP_SOLVE) != 0;
    case CNST_MODE_BUILTIN_ONLY: return true;
    default: return false;
    }
}

int FromCheck(WORD status) {
    if (status == CNST_TRUE) return CNST_DECIDE_FIRES;
    if (status == CNST_FALSE) return CNST_DECIDE_NO;
    return CNST_DECIDE_UNDECIDED;
}

// Adds an id to the requested list when ids are collected. 0 is no item and
// would end the list early: it is never added.
bool Collect(const Walk& w, WORD id) {
    if (!w.Collecting() || id == 0) return true;
    return cnstUtil_AddWordArray(id, CNST_CHANGED_INLINE, w.related, w.relatedCount) == CNST_OK;
}

// The size-range id of an operator-9 condition: from the record of the item
// under test when the condition is about it and that record fits (the
// option for a condition without values, the option item whose value is the
// first value), else from the record the description gives for the
// condition's item and first value. 0 when there is none.
WORD SizeRangeId(const ConstSettings* s, const ConstValue* v, const ITEM* cond, const void* option) {
    DWORD_PTR first = 0;
    bool hasFirst = LoadElement(cond->value, 0, &first);
    if (v && option && cond->ddmId == v->ddmId) {
        WORD type = TypeOf(option);
        if (!ValueCount(cond->value) && IsOption(type)) return static_cast<const Option*>(option)->sizeRef;
        if (hasFirst && IsOptionItem(type) &&
            cnstUtil_CompareDevmodeValue(CNST_OP_EQUAL, cond->value.type, &first, v->type, v->value) == CNST_TRUE)
            return static_cast<const OptionItem*>(option)->sizeRef;
    }
    WORD type = 0;
    void* record = nullptr;
    if (ddma_GetDataX(DDD_LOAD_ALL, s->cddd->main, s->cddd->companion, cond->ddmId, hasFirst ? &first : nullptr, &type,
                      &record) != DDD_OK)
        return 0;
    WORD id = 0;
    if (IsOption(type))
        id = static_cast<const Option*>(record)->sizeRef;
    else if (IsOptionItem(type))
        id = static_cast<const OptionItem*>(record)->sizeRef;
    ddd_Free(&record, type); // the model name of category 1 is a plain block: type 0
    return id;
}

// Whether the dimming test ignores a true group: one of its items is dimmed
// when evaluated as a whole in mode 0. CNST_DECIDE_FIRES dimmed,
// CNST_DECIDE_NO not, CNST_DECIDE_UNDECIDED an evaluation failed.
int isDimoutConditions(const Walk& w, const CnstIdList& ids) {
    for (WORD i = 0; i < ids.count; ++i) {
        ConstInfo item;
        cnstUtil_InitConstInfo(&item);
        const ConstSettings* s = w.settings;
        WORD r = s->evaluateItem ? s->evaluateItem(CNST_MODE_ALL, w.hPrinter, s, ids.words[i], &item) : (WORD)CNST_ERR_ARGS;
        SHORT action = item.action;
        cnstUtil_ClearConstInfo(&item);
        if (r != CNST_OK) return CNST_DECIDE_UNDECIDED;
        if (action == CNST_ACTION_DIM) return CNST_DECIDE_FIRES;
    }
    return CNST_DECIDE_NO;
}

// A group that came out true: CNST_DECIDE_FIRES it fires, CNST_DECIDE_NO the
// dimming test ignores it, or _UNDECIDED / _FAILED.
int TrueGroup(const Walk& w, const CnstIdList& ids, WORD flags) {
    if (w.mode == CNST_MODE_DEFAULTS) {
        int dimmed = isDimoutConditions(w, ids);
        if (dimmed == CNST_DECIDE_UNDECIDED) return dimmed;
        if (dimmed == CNST_DECIDE_FIRES) return CNST_DECIDE_NO;
    }
    if (w.info) w.info->conditionFlags |= flags;
    if (w.Collecting() &&
        cnstUtil_MergeWordArray(ids.words, ids.count, CNST_CHANGED_INLINE, w.related, w.relatedCount) != CNST_OK)
        return CNST_DECIDE_FAILED;
    return CNST_DECIDE_FIRES;
}

// Category 7: the conditions in groups. A group runs up to a condition with
// connector 3 or 4; inside it, conditions joined by 2 form an OR-chain and
// the chains are ANDed; the groups are ORed. A group that is not closed
// never fires. A condition (or dimming test) that cannot be decided makes
// the record undecided unless a group before it was found true: that group
// decides, whether ids are collected (and the walk goes on to the later
// groups) or not (and the walk ends with it).
int AcceptGroups(const Walk& w, Constraints* record) {
    const DddList& list = record->conditions;
    CnstIdList ids;     // items of the true conditions of the current group
    WORD flags = 0;    // their paper/tray flags
    bool fired = false;
    for (WORD i = 0; i < list.count; ++i) {
        DddCondition& cond = list.e.conditions[i];
        WORD condFlags = 0;
        int r = cnstUtil_CheckConstAcceptCondition(w.settings, w.value, &cond.item, w.option, &condFlags);
        // A group found true decides the record: what a later group cannot
        // decide changes nothing, with ids collected or without.
        if (r == CNST_DECIDE_UNDECIDED) return fired ? CNST_DECIDE_FIRES : r;
        if (r == CNST_DECIDE_NO) {
            if (cond.connector == CNST_CONNECT_OR) continue; // the next member of the chain decides
            // The group is false: go on after its end. Its ids and flags are
            // dropped, so that a later group's dimming test sees only its own.
            WORD end = i;
            while (end < list.count && !EndsGroup(list.e.conditions[end].connector)) ++end;
            if (end < list.count) i = end;
            ids.Empty();
            flags = 0;
            continue;
        }
        if (!ids.Add(cond.item.ddmId)) return CNST_DECIDE_FAILED;
        flags |= condFlags;
        // A true member decides its OR-chain: skip to the chain's last member.
        while (list.e.conditions[i].connector == CNST_CONNECT_OR && i + 1 < list.count) ++i;
        if (!EndsGroup(list.e.conditions[i].connector)) continue;
        int g = TrueGroup(w, ids, flags);
        if (g == CNST_DECIDE_FAILED) return g;
        if (g == CNST_DECIDE_UNDECIDED) return fired ? CNST_DECIDE_FIRES : g;
        if (g == CNST_DECIDE_FIRES) {
            if (!w.Collecting()) return g;
            fired = true; // collecting: every true group gives its ids
        }
        ids.Empty();
        flags = 0;
    }
    return fired ? CNST_DECIDE_FIRES : CNST_DECIDE_NO;
}

// Category 8: the guarded item as a condition on the current settings; the
// record fires when it is false (the item is being changed to a guarded
// value from one the record does not match).
int AcceptChange(const Walk& w, Constraints* record) {
    WORD flags = 0;
    int r = cnstUtil_CheckConstAcceptCondition(w.settings, w.value, &record->guarded, w.option, &flags);
    if (w.info) w.info->conditionFlags = flags;
    if (!Collect(w, record->guarded.ddmId)) return CNST_DECIDE_FAILED;
    if (r == CNST_DECIDE_UNDECIDED) return r;
    return r == CNST_DECIDE_NO ? CNST_DECIDE_FIRES : CNST_DECIDE_NO;
}

// One record with one of its guarded values (`index`; ignored when it has
// none): CNST_DECIDE_UNCONDITIONAL, _FIRES, _NO, _UNDECIDED or _FAILED.
int local_Check_ConstCondition_Normal(const Walk& w, Constraints* record, WORD index) {
    if (record->conditions.count == 0) return CNST_DECIDE_UNCONDITIONAL;
    if (w.check && cnstUtil_CheckConstRelationID(w.selector, w.info, record) == CNST_ERR_MEMORY)
        return CNST_DECIDE_FAILED;
    const ITEM& guard = record->guarded;
    if (ValueCount(guard.value)) {
        if (guard.ddmId != w.value->ddmId) return CNST_DECIDE_UNDECIDED;
        DWORD_PTR tried;
        if (!LoadElement(guard.value, index, &tried)) return CNST_DECIDE_UNDECIDED;
        WORD type = w.value->type;
        const void* underTest = w.value->value;
        DWORD_PTR current;
        if (!underTest) {
            if (cnstUtil_ReadCurrentValue(w.settings, w.value->ddmId, &type, &current) != DMA_OK)
                return CNST_DECIDE_UNDECIDED;
            underTest = &current;
        }
        WORD r = cnstUtil_CompareDevmodeValue(guard.op, guard.value.type, &tried, type, underTest);
        if (r == CNST_FALSE) return CNST_DECIDE_NO;
        if (r != CNST_TRUE) return CNST_DECIDE_UNDECIDED;
    }
    return cnstUtil_CheckConstAccept(w.mode, w.check, w.selector, w.hPrinter, w.settings, w.value, w.info, record,
                                     w.option, w.related, w.relatedCount);
}

// The extra check a record's kind names, once it has fired: its answer
// decides (conflict: fires; no conflict or undecided: does not).
int ExtraCheck(const Walk& w, const Constraints* record, int decision) {
    WORD kind = (record->flags & CNST_FLAG_KIND_MASK) >> CNST_FLAG_KIND_SHIFT;
    int r;
    if (kind == CNST_KIND_NONE || kind >= 10)
        return decision;
    else if (kind == CNST_KIND_USER_SIZE)
        r = cnstUtil_CheckUserDefRange(w.mode, w.settings, w.value, record);
    else
        r = cnstUtil_CheckPaperTrayRange(w.mode, w.settings, w.value, record, w.info, w.option, w.related,
                                         w.relatedCount);
    return r == 1 ? CNST_DECIDE_FIRES : CNST_DECIDE_NO;
}

// A record that fired: recorded (check form) or solved (apply form).
WORD Fire(const Walk& w, const Constraints* record, WORD number) {
    if (w.check) {
        WORD r = cnstUtil_WriteConstInfo(w.selector, w.info, number);
        if (r != CNST_OK) return r;
        cnstUtil_UpdateAction(&w.info->action, (SHORT)(record->flags & CNST_FLAG_ACTION_MASK));
        return CNST_OK;
    }
    WORD r = cnstUtil_ApplySolution(w.settings, record, w.changed, w.changedCount);
    if (r == CNST_UNCHANGED || r == CNST_APPLIED) return CNST_OK;
    return r;
}

// One record of the list, at its position `number`. A record fires at most
// once: its guarded values are tried until one fires.
WORD WalkRecord(const Walk& w, Constraints* record, WORD number) {
    if (DFILE_ExpandGroupedDevmodeValues(w.Main(), &record->guarded.value) != DDD_OK) return CNST_OK; // skipped
    const DevmodeValue& guarded = record->guarded.value;
    WORD n = ValueCount(guarded);
    WORD first = 0, last = n ? (WORD)(n - 1) : 0;
    if (w.value->value && n > 1 && guarded.size == 2 && record->guarded.op == CNST_OP_EQUAL) {
        // Several 16-bit values: only the one the value under test equals is tried.
        WORD wanted;
        memcpy(&wanted, w.value->value, sizeof wanted);
        WORD j = 0;
        for (; j < n; ++j) {
            WORD element;
            memcpy(&element, static_cast<const BYTE*>(guarded.data) + 2u * j, sizeof element);
            if (element == wanted) break;
        }
        if (j == n) return CNST_OK;
        first = last = j;
    }
    for (DWORD i = first; i <= last; ++i) {
        int d = local_Check_ConstCondition_Normal(w, record, (WORD)i);
        if (d == CNST_DECIDE_FAILED) return CNST_ERR_MEMORY;
        if (d == CNST_DECIDE_UNCONDITIONAL || d == CNST_DECIDE_FIRES) d = ExtraCheck(w, record, d);
        if (d == CNST_DECIDE_UNCONDITIONAL || d == CNST_DECIDE_FIRES) return Fire(w, record, number);
    }
    return CNST_OK;
}

} // namespace

WORD cnstUtil_CheckConstAcceptX(WORD mode, int check, int selector, HANDLE hPrinter, const ConstSettings* settings,
                                const ConstValue* value, ConstInfo* info, const void* option, WORD** changed,
                                WORD* changedCount, WORD** related, WORD* relatedCount) {
    if (!settings || !settings->cddd || !settings->dm || !value || !option) return CNST_ERR_ARGS;
    if ((check && !info) || (selector != CNST_LIST_7 && selector != CNST_LIST_8)) return CNST_ERR_ARGS;
    const DddList* positions = ConstraintList(option, selector);
    if (!positions) return CNST_ERR_ARGS;
    Walk w{mode, check != 0, selector, hPrinter, settings, value, info, option, changed, changedCount, related,
           relatedCount};
    WORD category = selector == CNST_LIST_7 ? DDD_CAT_CONSTRAINTS_A : DDD_CAT_CONSTRAINTS_B;
    for (WORD i = 0; i < positions->count; ++i) {
        WORD number = positions->e.ids[i];
        void* record = nullptr;
        DddError status = ddd_GetDataByIndexX(DDD_LOAD_ALL, settings->cddd->main, settings->cddd->companion,
                                              category, number, &record);
        if (status == DDD_ERR_NO_MEMORY) return CNST_ERR_MEMORY;
        if (status != DDD_OK) return CNST_ERR_ARGS;
        WORD r = WalkRecord(w, static_cast<Constraints*>(record), number);
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
        if (r != CNST_OK) return r;
    }
    return CNST_OK;
}

int cnstUtil_CheckConstAccept(WORD mode, int check, int selector, HANDLE hPrinter, const ConstSettings* settings,
                              const ConstValue* value, ConstInfo* info, Constraints* record, const void* option,
                              WORD** related, WORD* relatedCount) {
    if (!settings || !value || !record) return CNST_DECIDE_UNDECIDED;
    if (Skipped(mode, record->flags)) return CNST_DECIDE_NO;
    Walk w{mode, check != 0, selector, hPrinter, settings, value, info, option, nullptr, nullptr, related,
           relatedCount};
    return selector == CNST_LIST_8 ? AcceptChange(w, record) : AcceptGroups(w, record);
}

int cnstUtil_CheckConstAcceptCondition(const ConstSettings* settings, const ConstValue* value, ITEM* condition,
                                       const void* option, WORD* flags) {
    WORD ignored;
    if (!flags) flags = &ignored;
    *flags = 0;
    if (!settings || !settings->cddd || !condition) return CNST_DECIDE_UNDECIDED;
    if (condition->op == CNST_OP_SIZE_RANGE) {
        if (DFILE_ExpandGroupedDevmodeValues(settings->cddd->main, &condition->value) != DDD_OK)
            return CNST_DECIDE_NO;
        WORD id = SizeRangeId(settings, value, condition, option);
        if (id == 0) return CNST_DECIDE_NO;
        return FromCheck(cnstUtil_SizeCheck(settings, value, id, flags));
    }
    WORD type;
    DWORD_PTR current;
    WORD read = cnstUtil_ReadCurrentValue(settings, condition->ddmId, &type, &current);
    if (read == DMA_ERR_NORANGE) return CNST_DECIDE_NO; // the item is not a setting of this driver
    if (read != DMA_OK) return CNST_DECIDE_UNDECIDED;
    if (DFILE_ExpandGroupedDevmodeValues(settings->cddd->main, &condition->value) != DDD_OK)
        return CNST_DECIDE_UNDECIDED;
    WORD n = ValueCount(condition->value);
    if (n == 0) return CNST_DECIDE_UNDECIDED;
    if (condition->value.type == DDMTYPE_STRING) n = 1; // a text condition compares its first text
    // Operator 2 holds when the setting differs from every value, the others
    // as soon as one comparison holds.
    bool notEqual = condition->op == CNST_OP_NOT_EQUAL;
    bool holds = notEqual;
    for (WORD i = 0; i < n; ++i) {
        DWORD_PTR a;
        if (!LoadElement(condition->value, i, &a)) return CNST_DECIDE_UNDECIDED;
        WORD r = cnstUtil_CompareDevmodeValue(condition->op, condition->value.type, &a, type, &current);
        if (r != CNST_TRUE && r != CNST_FALSE) return CNST_DECIDE_UNDECIDED;
        if (notEqual && r == CNST_FALSE) {
            holds = false;
            break;
        }
        if (!notEqual && r == CNST_TRUE) {
            holds = true;
            break;
        }
    }
    if (holds && IsTrayOperator(condition->op))
        return FromCheck(cnstUtil_TraySizeCheck(settings, value, condition, flags));
    return holds ? CNST_DECIDE_FIRES : CNST_DECIDE_NO;
}

WORD cnstUtil_CheckConstRelationID(int selector, ConstInfo* info, const Constraints* record) {
    if (!info || !record) return CNST_ERR_ARGS;
    auto add = [info](WORD id) { return id == 0 ? (WORD)CNST_OK : cnstUtil_AddRelatedID(info, id); };
    if (selector == CNST_LIST_8) return add(record->guarded.ddmId);
    for (WORD i = 0; i < record->conditions.count; ++i) {
        WORD r = add(record->conditions.e.conditions[i].item.ddmId);
        if (r != CNST_OK) return r;
    }
    WORD kind = (record->flags & CNST_FLAG_KIND_MASK) >> CNST_FLAG_KIND_SHIFT;
    for (const KindIds& k : kKindRelatedIds) {
        if (k.kind != kind) continue;
        for (WORD id : k.ids) {
            WORD r = add(id);
            if (r != CNST_OK) return r;
        }
    }
    return CNST_OK;
}
