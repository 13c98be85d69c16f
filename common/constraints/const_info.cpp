// The constraint engine's result record and word arrays, and the priority
// of its actions. No description record or setting is read here.
#include "const_info.h"

#include <cstring>

namespace {

// The weight of each action: the action that weighs most wins.
struct ActionWeight {
    SHORT action;
    int weight;
};
static constexpr ActionWeight kActionWeights[] = {
    {CNST_ACTION_HIDE, 900},
    {CNST_ACTION_DIM, 800},
    {CNST_ACTION_NOT_OPEN, 700},
    {CNST_ACTION_BUTTON_WARN, 600},
    {CNST_ACTION_PLACEHOLDER, 590}, // states of the property sheets' controls
    {CNST_ACTION_NO_LIST, 580},
    {CNST_ACTION_STAPLE_PUNCH_12, 555}, // the mixed staple and punch messages
    {CNST_ACTION_STAPLE_PUNCH_10, 550},
    {CNST_ACTION_STAPLE_PUNCH_13, 545},
    {CNST_ACTION_STAPLE_PUNCH_11, 540},
    {CNST_ACTION_REFUSE, 500},
    {CNST_ACTION_MARGIN, 400},
    {CNST_ACTION_WARN, 300},
    {CNST_ACTION_ACCEPT, 270},
    {CNST_ACTION_NO_MESSAGE, 200},
    {CNST_ACTION_NONE, 100},
};
static_assert(sizeof kActionWeights / sizeof kActionWeights[0] == 16, "one weight for each action code 0-15");

// The list of a word array grows by CNST_WORD_ARRAY_GROWTH words beyond its
// inline capacity: the room a list of `count` words has.
DWORD Capacity(WORD count, WORD inlineCapacity) {
    if (count <= inlineCapacity) return inlineCapacity;
    DWORD beyond = count - inlineCapacity;
    return inlineCapacity + (beyond + CNST_WORD_ARRAY_GROWTH - 1) / CNST_WORD_ARRAY_GROWTH * CNST_WORD_ARRAY_GROWTH;
}

// Frees a list that outgrew its inline array and points it back there.
void ReleaseList(WORD*& list, WORD& count, WORD* inlineArray) {
    if (list && list != inlineArray) GlobalFree(list);
    list = inlineArray;
    count = 0;
}

// Copies `n` words into a list of its own: the inline array when they fit,
// else a new block of the growth rules' capacity.
bool CopyList(const WORD* from, WORD n, WORD inlineCapacity, WORD* inlineArray, WORD*& list, WORD& count) {
    list = inlineArray;
    count = 0;
    if (n > inlineCapacity) {
        list = (WORD*)GlobalAlloc(GPTR, Capacity(n, inlineCapacity) * sizeof(WORD));
        if (!list) {
            list = inlineArray;
            return false;
        }
    }
    if (n) memcpy(list, from, n * sizeof(WORD));
    count = n;
    return true;
}

} // namespace

const char* cnst_StatusName(WORD status) {
    switch (status) {
#define CNST_STATUS_NAME(name, value) \
    case value: return #name;
        CNST_STATUS_LIST(CNST_STATUS_NAME)
#undef CNST_STATUS_NAME
    }
    return "CNST_?";
}

int cnstUtil_ActionWeight(SHORT action) {
    for (const ActionWeight& w : kActionWeights)
        if (w.action == action) return w.weight;
    return 0;
}

void cnstUtil_UpdateAction(SHORT* action, SHORT newAction) {
    if (action && cnstUtil_ActionWeight(newAction) > cnstUtil_ActionWeight(*action)) *action = newAction;
}

// ---------------------------------------------------------------- word arrays
WORD cnstUtil_AddWordArray(WORD word, WORD inlineCapacity, WORD** list, WORD* count) {
    if (!list || !*list || !count) return CNST_ERR_ARGS;
    WORD* words = *list;
    for (WORD i = 0; i < *count; ++i)
        if (words[i] == word) return CNST_OK;
    if (*count >= inlineCapacity && Capacity(*count, inlineCapacity) == *count) {
        // Full: move to a block 5 words larger.
        if (*count > 0xFFFF - CNST_WORD_ARRAY_GROWTH) return CNST_ERR_MEMORY;
        WORD* grown = (WORD*)GlobalAlloc(GPTR, (*count + CNST_WORD_ARRAY_GROWTH) * sizeof(WORD));
        if (!grown) return CNST_ERR_MEMORY;
        if (*count) memcpy(grown, words, *count * sizeof(WORD));
        if (*count > inlineCapacity) GlobalFree(words); // a block of our own, not the inline array
        *list = words = grown;
    }
    words[(*count)++] = word;
    return CNST_OK;
}

WORD cnstUtil_MergeWordArray(const WORD* words, WORD n, WORD inlineCapacity, WORD** list, WORD* count) {
    if (n && !words) return CNST_ERR_ARGS;
    for (WORD i = 0; i < n; ++i) {
        WORD r = cnstUtil_AddWordArray(words[i], inlineCapacity, list, count);
        if (r != CNST_OK) return r;
    }
    return CNST_OK;
}

void CnstIdList::Empty() {
    if (words != inlineWords) GlobalFree(words);
    words = inlineWords;
    count = 0;
}

bool CnstIdList::Add(WORD id) {
    return id == 0 || cnstUtil_AddWordArray(id, CNST_CHANGED_INLINE, &words, &count) == CNST_OK;
}

WORD cnstUtil_AddChangedID(WORD id, WORD* array, WORD capacity) {
    if (!array || id == 0 || capacity == 0) return CNST_ERR_ARGS;
    WORD n = 0;
    for (; n < capacity && array[n]; ++n)
        if (array[n] == id) return CNST_OK;
    // The last slot keeps the 0 that ends the array.
    if (n + 1 >= capacity) return CNST_ERR_ARGS;
    array[n] = id;
    array[n + 1] = 0;
    return CNST_OK;
}

// ---------------------------------------------------------------- the record
void cnstUtil_InitConstInfo(ConstInfo* info) {
    if (!info) return;
    memset(info, 0, sizeof *info);
    info->fired7 = info->fired7Inline;
    info->fired8 = info->fired8Inline;
    info->related = info->relatedInline;
}

ConstInfo* const_AllocConstData(void) {
    ConstInfo* info = (ConstInfo*)GlobalAlloc(GPTR, sizeof(ConstInfo));
    cnstUtil_InitConstInfo(info);
    return info;
}

WORD cnstUtil_ClearConstInfo(ConstInfo* info) {
    if (!info) return CNST_OK;
    DWORD reserved = info->reserved;
    ReleaseList(info->fired7, info->fired7Count, info->fired7Inline);
    ReleaseList(info->fired8, info->fired8Count, info->fired8Inline);
    ReleaseList(info->related, info->relatedCount, info->relatedInline);
    cnstUtil_InitConstInfo(info);
    info->reserved = reserved;
    return CNST_OK;
}

int const_FreeConstData(ConstInfo* info) {
    if (!info) return 0;
    cnstUtil_ClearConstInfo(info);
    GlobalFree(info);
    return 1;
}

WORD cnstUtil_CopyConstInfo(ConstInfo* dst, const ConstInfo* src) {
    if (!dst || !src) return CNST_ERR_ARGS;
    if (dst == src) return CNST_OK;
    cnstUtil_ClearConstInfo(dst);
    dst->reserved = src->reserved;
    dst->action = src->action;
    dst->conditionFlags = src->conditionFlags;
    bool ok = CopyList(src->fired7, src->fired7Count, CNST_FIRED_INLINE, dst->fired7Inline, dst->fired7,
                       dst->fired7Count) &&
              CopyList(src->fired8, src->fired8Count, CNST_FIRED_INLINE, dst->fired8Inline, dst->fired8,
                       dst->fired8Count) &&
              CopyList(src->related, src->relatedCount, CNST_RELATED_INLINE, dst->relatedInline, dst->related,
                       dst->relatedCount);
    if (ok) return CNST_OK;
    cnstUtil_ClearConstInfo(dst);
    return CNST_ERR_MEMORY;
}

WORD cnstUtil_WriteConstInfo(int selector, ConstInfo* info, WORD number) {
    if (!info) return CNST_ERR_ARGS;
    switch (selector) {
    case CNST_LIST_7: return cnstUtil_AddWordArray(number, CNST_FIRED_INLINE, &info->fired7, &info->fired7Count);
    case CNST_LIST_8: return cnstUtil_AddWordArray(number, CNST_FIRED_INLINE, &info->fired8, &info->fired8Count);
    default: return CNST_ERR_ARGS;
    }
}

WORD cnstUtil_AddRelatedID(ConstInfo* info, WORD ddmId) {
    if (!info || ddmId == 0) return CNST_ERR_ARGS;
    return cnstUtil_AddWordArray(ddmId, CNST_RELATED_INLINE, &info->related, &info->relatedCount);
}
