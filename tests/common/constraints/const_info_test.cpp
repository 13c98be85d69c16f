// The constraint engine's result record: word arrays that move to global
// blocks growing by five words, the action priority, copies with lists of
// their own, and the fixed changed-id arrays of the message builders.
#include "const_info.h"

#include "mrltest.h"

#include <vector>

namespace {

using mrltest::kPoison;

// Each test drives the record functions by hand and then compares pointers, counts and block
// sizes, so it checks where a list lives as well as what it holds. A list starts in an inline
// array and moves to a global block once that is full, so the caller passes the addresses of both
// the list pointer and the count. The copy test builds on this: it grows some lists of one record,
// copies them into another and then makes a copy fail.
class ConstInfoTest : public mrltest::RootTest {};

std::vector<WORD> Words(const WORD* list, WORD count) { return std::vector<WORD>(list, list + count); }

TEST_F(ConstInfoTest, WordArraysGrowByFiveWordsBeyondTheirInlineRoom) {
    // The same inline size, 3, goes into each call below. It tells the function when the list
    // still lives in the caller's array, and the later capacities are counted from it: 3, then 8,
    // then 13.
    WORD inlineWords[3];
    WORD* list = inlineWords;
    WORD count = 0;
    for (WORD w = 1; w <= 3; ++w) ASSERT_EQ(cnstUtil_AddWordArray(w, 3, &list, &count), CNST_OK);
    EXPECT_EQ(list, inlineWords) << "three words fit the inline array";
    EXPECT_EQ(cnstUtil_AddWordArray(2, 3, &list, &count), CNST_OK);
    EXPECT_EQ(count, 3) << "a word already present is not added again";

    ASSERT_EQ(cnstUtil_AddWordArray(4, 3, &list, &count), CNST_OK);
    ASSERT_NE(list, inlineWords) << "the fourth word moves the list to a block";
    EXPECT_EQ(GlobalSize(list), 8u * sizeof(WORD)) << "capacity 3 + 5";
    // The block address is kept to show that words 5 to 8 go into the room already allocated. Only
    // a full list, at counts 3 and 8 here, takes a new block.
    WORD* first = list;
    for (WORD w = 5; w <= 8; ++w) ASSERT_EQ(cnstUtil_AddWordArray(w, 3, &list, &count), CNST_OK);
    EXPECT_EQ(list, first) << "the block holds eight words";
    ASSERT_EQ(cnstUtil_AddWordArray(9, 3, &list, &count), CNST_OK);
    EXPECT_EQ(GlobalSize(list), 13u * sizeof(WORD)) << "full again: 8 + 5";
    EXPECT_EQ(Words(list, count), (std::vector<WORD>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // 9 and 1 are already in the list and are skipped, while 10 and 11 go to the end in the order
    // given. The count rises from 9 to 11, which still fits the capacity of 13.
    const WORD more[] = {9, 10, 1, 11};
    EXPECT_EQ(cnstUtil_MergeWordArray(more, 4, 3, &list, &count), CNST_OK);
    EXPECT_EQ(Words(list, count), (std::vector<WORD>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // A list that has left its inline array belongs to the caller, who must free the block. The
    // inline array itself must never be passed to GlobalFree.
    GlobalFree(list);

    EXPECT_EQ(cnstUtil_AddWordArray(1, 3, nullptr, &count), CNST_ERR_ARGS);
    WORD* none = nullptr;
    EXPECT_EQ(cnstUtil_AddWordArray(1, 3, &none, &count), CNST_ERR_ARGS);
}

TEST_F(ConstInfoTest, AGrowthThatFindsNoMemoryLeavesTheListAsItWas) {
    WORD inlineWords[2] = {7, 8};
    // Two words in an inline array of two make the list full, so adding 9 has to allocate. The
    // pointer and count may change only after that allocation succeeds, or the caller would lose
    // the words it had.
    WORD* list = inlineWords;
    WORD count = 2;
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(cnstUtil_AddWordArray(9, 2, &list, &count), CNST_ERR_MEMORY);
    EXPECT_EQ(list, inlineWords);
    EXPECT_EQ(Words(list, count), (std::vector<WORD>{7, 8}));
}

TEST_F(ConstInfoTest, TheActionOfHigherWeightWins) {
    struct Case {
        SHORT first, second, winner;
    } cases[] = {
        {CNST_ACTION_WARN, CNST_ACTION_REFUSE, CNST_ACTION_REFUSE},
        {CNST_ACTION_ACCEPT, CNST_ACTION_WARN, CNST_ACTION_WARN},
        {CNST_ACTION_NONE, CNST_ACTION_NO_MESSAGE, CNST_ACTION_NO_MESSAGE},
        {CNST_ACTION_DIM, CNST_ACTION_HIDE, CNST_ACTION_HIDE},
        {CNST_ACTION_STAPLE_PUNCH_11, CNST_ACTION_STAPLE_PUNCH_13, CNST_ACTION_STAPLE_PUNCH_13}, // 540 < 545
        {CNST_ACTION_STAPLE_PUNCH_12, CNST_ACTION_STAPLE_PUNCH_10, CNST_ACTION_STAPLE_PUNCH_12}, // 555 > 550
        {CNST_ACTION_PLACEHOLDER, CNST_ACTION_NO_LIST, CNST_ACTION_PLACEHOLDER},
        {CNST_ACTION_REFUSE, CNST_ACTION_MARGIN, CNST_ACTION_REFUSE},
        {CNST_ACTION_WARN, 20, CNST_ACTION_WARN},   // a code without weight is ignored as a new action
        {20, CNST_ACTION_NONE, CNST_ACTION_NONE},   // and weighs 0 as the current one
        {CNST_ACTION_NOT_OPEN, CNST_ACTION_BUTTON_WARN, CNST_ACTION_NOT_OPEN},
    };
    for (const Case& c : cases) {
        SHORT action = CNST_ACTION_NONE;
        cnstUtil_UpdateAction(&action, c.first);
        // Code 20 has no weight, so the update above ignored it and left CNST_ACTION_NONE. Writing
        // it directly is the only way here to test it as the current action, where its weight of 0
        // lets CNST_ACTION_NONE replace it.
        if (c.first == 20) action = 20; // stands as the current action
        cnstUtil_UpdateAction(&action, c.second);
        EXPECT_EQ(action, c.winner) << c.first << " then " << c.second;
    }
    // Codes 0 to 15 all have a weight, and the codes just outside on either side give 0. Since
    // SHORT is signed, the lookup has to hold at the lower end as well as the upper.
    for (SHORT a = 0; a <= 15; ++a) EXPECT_GT(cnstUtil_ActionWeight(a), 0) << a;
    EXPECT_EQ(cnstUtil_ActionWeight(16), 0);
    EXPECT_EQ(cnstUtil_ActionWeight(-1), 0);
}

TEST_F(ConstInfoTest, ACopyHasListsOfItsOwnAndAClearedRecordIsEmpty) {
    ConstInfo* info = const_AllocConstData();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fired7, info->fired7Inline);
    EXPECT_EQ(info->related, info->relatedInline);
    info->reserved = kPoison;
    info->action = CNST_ACTION_WARN;
    info->conditionFlags = 0x23;
    // Ten words overrun the eight inline places, so this list moves to a block, while the single
    // word written to the other list stays inline. The copy below therefore meets both kinds of
    // list in one record.
    for (WORD n = 1; n <= 10; ++n) ASSERT_EQ(cnstUtil_WriteConstInfo(CNST_LIST_7, info, n), CNST_OK);
    ASSERT_EQ(cnstUtil_WriteConstInfo(CNST_LIST_8, info, 4), CNST_OK);
    for (WORD id = 100; id < 125; ++id) ASSERT_EQ(cnstUtil_AddRelatedID(info, id), CNST_OK);
    EXPECT_EQ(cnstUtil_AddRelatedID(info, 0), CNST_ERR_ARGS) << "0 is no item";
    EXPECT_EQ(cnstUtil_WriteConstInfo(2, info, 1), CNST_ERR_ARGS) << "no third list";
    EXPECT_NE(info->fired7, info->fired7Inline);
    EXPECT_EQ(info->fired8, info->fired8Inline);

    ConstInfo copy;
    // The lists must point at the record's own inline arrays before the copy, because copying
    // releases what the target held. Uninitialised stack pointers would be taken for grown blocks.
    cnstUtil_InitConstInfo(&copy);
    ASSERT_EQ(cnstUtil_CopyConstInfo(&copy, info), CNST_OK);
    EXPECT_EQ(copy.reserved, kPoison);
    EXPECT_EQ(copy.action, CNST_ACTION_WARN);
    EXPECT_EQ(copy.conditionFlags, 0x23);
    EXPECT_EQ(Words(copy.fired7, copy.fired7Count), Words(info->fired7, info->fired7Count));
    EXPECT_NE(copy.fired7, info->fired7) << "its own block";
    EXPECT_EQ(GlobalSize(copy.fired7), 13u * sizeof(WORD)) << "10 words: capacity 8 + 5";
    // A plain structure copy would leave this pointer aimed at the inline array inside the source
    // record. It has to be set to the copy's own array, or it would dangle once the source is
    // freed.
    EXPECT_EQ(copy.fired8, copy.fired8Inline) << "one word stays inline";
    EXPECT_EQ(copy.fired8[0], 4);
    EXPECT_EQ(GlobalSize(copy.related), 25u * sizeof(WORD)) << "25 words: capacity 20 + 5";
    EXPECT_EQ(Words(copy.related, copy.relatedCount), Words(info->related, info->relatedCount));

    // Copying over a record with grown lists releases them (a leak would show
    // in the sanitizer build); a copy that finds no memory leaves it empty.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    // The copy still owns two blocks from the first call when this one fails. It ends with its
    // lists inline again, so the local record can go out of scope without a further clear.
    EXPECT_EQ(cnstUtil_CopyConstInfo(&copy, info), CNST_ERR_MEMORY);
    EXPECT_EQ(copy.fired7Count, 0);
    EXPECT_EQ(copy.fired7, copy.fired7Inline);
    EXPECT_EQ(copy.action, CNST_ACTION_NONE);

    EXPECT_EQ(cnstUtil_ClearConstInfo(info), CNST_OK);
    EXPECT_EQ(info->reserved, kPoison) << "never written";
    EXPECT_EQ(info->action, CNST_ACTION_NONE);
    EXPECT_EQ(info->fired7Count + info->fired8Count + info->relatedCount, 0);
    EXPECT_EQ(info->fired7, info->fired7Inline);
    EXPECT_EQ(info->related, info->relatedInline);
    EXPECT_EQ(cnstUtil_CopyConstInfo(nullptr, info), CNST_ERR_ARGS);
    EXPECT_EQ(const_FreeConstData(info), 1);
    EXPECT_EQ(const_FreeConstData(nullptr), 0);
}

TEST_F(ConstInfoTest, ChangedIdArraysNeverGrowAndStayEnded) {
    // Only the first word is 0, which marks the array as empty; the rest is poison. The final
    // comparison thus proves that each addition wrote a new 0 behind its word and did not rely on
    // a zeroed array.
    WORD ids[4] = {0, kPoison & 0xFFFF, kPoison & 0xFFFF, kPoison & 0xFFFF};
    EXPECT_EQ(cnstUtil_AddChangedID(8, ids, 4), CNST_OK);
    EXPECT_EQ(cnstUtil_AddChangedID(8, ids, 4), CNST_OK) << "present";
    EXPECT_EQ(cnstUtil_AddChangedID(16, ids, 4), CNST_OK);
    EXPECT_EQ(cnstUtil_AddChangedID(13, ids, 4), CNST_OK);
    // Four places hold three ids and the ending 0. A fourth id would overwrite that 0, and a
    // reader looking for the end would run past the array.
    EXPECT_EQ(cnstUtil_AddChangedID(7, ids, 4), CNST_ERR_ARGS) << "full: the last word keeps the 0";
    EXPECT_EQ(Words(ids, 4), (std::vector<WORD>{8, 16, 13, 0}));
    EXPECT_EQ(cnstUtil_AddChangedID(0, ids, 4), CNST_ERR_ARGS);
    EXPECT_EQ(cnstUtil_AddChangedID(5, nullptr, 4), CNST_ERR_ARGS);
}

} // namespace
