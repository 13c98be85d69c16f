// The vocabulary of the constraint engine: its status codes, the evaluation
// modes, the action codes with their priority, the settings and the value
// under test as the engine passes them (ConstSettings, ConstValue), and the
// result of one evaluation (ConstInfo) with the word arrays it is built from.
// It evaluates nothing and reads no setting: the walk over the description's
// rules is cnstutil_accept, the entry of an evaluation const_eval.
//
// Memory: a ConstInfo and the lists that outgrow their inline storage are
// global memory owned by the caller; a ChangedIdList is a global block the
// caller frees with GlobalFree.
#pragma once

#include "cddd_handle.h"
#include "dma_api.h"

// ---------------------------------------------------------------- status codes
// Results of the engine's functions. Each function says which it answers;
// the comparisons answer CNST_TRUE / CNST_FALSE, the evaluations CNST_OK.
#define CNST_STATUS_LIST(X)                                                                 \
    X(CNST_OK, 0)             /* done */                                                    \
    X(CNST_ERR_ARGS, 1)       /* bad arguments, unreadable settings or description record */ \
    X(CNST_ERR_MEMORY, 2)     /* out of memory; the list concerned is unchanged */          \
    X(CNST_UNCHANGED, 3)      /* a solution pass changed nothing */                         \
    X(CNST_APPLIED, 4)        /* a solution pass changed settings */                        \
    X(CNST_NOTHING, 6)        /* nothing to evaluate: no rule for the item, or no value */  \
    X(CNST_TYPES_DIFFER, 7)   /* the two values compared are of different types */          \
    X(CNST_NOT_COMPARABLE, 8) /* values of this type are not compared */                   \
    X(CNST_TRUE, 9)           /* the comparison or check holds */                          \
    X(CNST_FALSE, 10)         /* it does not */                                             \
    X(CNST_BAD_OPERATOR, 11)  /* the operator cannot be used with the type */

enum : WORD {
#define CNST_STATUS_ENUM(name, value) name = value,
    CNST_STATUS_LIST(CNST_STATUS_ENUM)
#undef CNST_STATUS_ENUM
};
// "CNST_TRUE" for 9; "CNST_?" for a value not in the list.
const char* cnst_StatusName(WORD status);

// ---------------------------------------------------------------- evaluation modes
#define CNST_MODE_ALL 0          // every record (the dimming test, device capabilities)
#define CNST_MODE_DEFAULTS 1     // records with CNST_FLAG_SKIP_DEFAULTS skipped; dimmed condition items ignored
#define CNST_MODE_SOLVE 2        // records with CNST_FLAG_SKIP_SOLVE skipped (the check-and-solve pass)
#define CNST_MODE_BUILTIN_ONLY 3 // no record with conditions is evaluated: built-in rules only
#define CNST_MODE_LAST CNST_MODE_BUILTIN_ONLY

// Function levels of const_UpdateConstDataX.
#define CNST_LEVEL_VALUE 0 // the rules of the option item of the value under test
#define CNST_LEVEL_ITEM 1  // the rules of the item as a whole (its option record)

// ---------------------------------------------------------------- record flags
// The flag word of a Constraints record.
#define CNST_FLAG_ACTION_MASK 0x00FF  // the record's action code
#define CNST_FLAG_SKIP_SOLVE 0x0100   // skipped in CNST_MODE_SOLVE
#define CNST_FLAG_SKIP_DEFAULTS 0x0200 // skipped in CNST_MODE_DEFAULTS
#define CNST_FLAG_KIND_MASK 0x3C00    // kind of the extra paper/tray check
#define CNST_FLAG_KIND_SHIFT 10
// Kinds of the extra check (flag bits 10-13).
#define CNST_KIND_NONE 0
#define CNST_KIND_USER_SIZE 4 // the user-defined paper against its paper's size range
// Kinds 1-3 and 5-9 test a paper against a tray's limits; 10-15 name no check.

// Condition connectors.
#define CNST_CONNECT_OR 2        // OR with the next condition
#define CNST_CONNECT_END 3       // ends a group
#define CNST_CONNECT_END_OTHER 4 // ends a group too
// Any other connector: AND with the next condition.

// Comparison operators (left operand the description's value, right the setting's).
#define CNST_OP_EQUAL 1     // 0, 7, 8, 10, 11 and 12 compare for equality too
#define CNST_OP_NOT_EQUAL 2
#define CNST_OP_GREATER 3   // the setting is below the description's value
#define CNST_OP_GREATER_EQUAL 4
#define CNST_OP_LESS 5
#define CNST_OP_LESS_EQUAL 6
#define CNST_OP_SIZE_RANGE 9 // the user-defined paper outside a size range
// 7, 8, 10, 11 and 12: equality, then the tray-size check decides.

// ---------------------------------------------------------------- actions
// `constraint action`: what the user interface does about an item.
#define CNST_ACTION_NONE 0
#define CNST_ACTION_DIM 1          // not selectable
#define CNST_ACTION_REFUSE 2       // error: the value is refused
#define CNST_ACTION_WARN 3         // warning, OK or Cancel
#define CNST_ACTION_NO_MESSAGE 4
#define CNST_ACTION_MARGIN 5       // margin message
#define CNST_ACTION_HIDE 6
#define CNST_ACTION_NOT_OPEN 7     // not-open message
#define CNST_ACTION_BUTTON_WARN 8  // button warning
#define CNST_ACTION_ACCEPT 9       // accepted without message
#define CNST_ACTION_STAPLE_PUNCH_10 10 // 10-13: mixed staple and punch messages
#define CNST_ACTION_STAPLE_PUNCH_11 11
#define CNST_ACTION_STAPLE_PUNCH_12 12
#define CNST_ACTION_STAPLE_PUNCH_13 13
#define CNST_ACTION_NO_LIST 14     // the property sheets offer no list
#define CNST_ACTION_PLACEHOLDER 15 // the property sheets show a placeholder text for the value

// The weight of an action in the priority (higher wins); 0 for a code with
// no weight.
int cnstUtil_ActionWeight(SHORT action);
// Keeps in *action the action of higher weight: `action` is replaced only
// when the new one weighs more, so of equal weights the first stays and a
// code without weight is never taken.
void cnstUtil_UpdateAction(SHORT* action, SHORT newAction);

// ---------------------------------------------------------------- settings and value under test
struct ConstInfo;
struct ConstSettings;

// Evaluates one setting as a whole at its current value, in `mode`, into
// `info`; a CNST_ status.
typedef WORD (*CnstItemEvaluator)(WORD mode, HANDLE hPrinter, const ConstSettings* settings, WORD ddmId,
                                  ConstInfo* info);

// The settings an evaluation reads and writes: the open description and the
// job's two records, all three present.
struct ConstSettings {
    CdddHandle* cddd;
    TRVDEVMODE* dm;
    PrinterData* pd;
    // The evaluation of another setting as a whole, which the dimming test of
    // a true group asks for. The evaluation gives its own entry here, so that
    // the rule walk it calls needs nothing above itself. NULL: such a test is
    // undecided.
    CnstItemEvaluator evaluateItem;
};

// The value under test. `value` points at the value as a value buffer of
// the settings access holds it (ddm_GetValue): a scalar in its first bytes,
// for a string (type 6) a pointer to the text. NULL: no value under test;
// the item's current value is read from the settings instead.
struct ConstValue {
    WORD ddmId;
    WORD type; // DDMTYPE_*
    const void* value;
};

// ---------------------------------------------------------------- word arrays
// A word array is a count, an inline array of fixed capacity and a pointer
// that points at the inline array until the list outgrows it; then at a
// global block that grows by CNST_WORD_ARRAY_GROWTH words at a time.
#define CNST_WORD_ARRAY_GROWTH 5
#define CNST_FIRED_INLINE 8    // fired records of each category
#define CNST_RELATED_INLINE 20 // related DDM ids
#define CNST_CHANGED_INLINE 5  // a ChangedIdList while it is built

// Adds `word` unless it is present. A full list moves to a zeroed global
// block of its capacity + 5 words (the previous block freed unless it was
// the inline one). CNST_OK added or present; CNST_ERR_ARGS for a NULL
// argument; CNST_ERR_MEMORY (list unchanged), also when the count would
// pass 65535.
WORD cnstUtil_AddWordArray(WORD word, WORD inlineCapacity, WORD** list, WORD* count);
// Adds every word of `words` (count `n`) as cnstUtil_AddWordArray does; the
// first failure ends it.
WORD cnstUtil_MergeWordArray(const WORD* words, WORD n, WORD inlineCapacity, WORD** list, WORD* count);
// A word array of inline capacity CNST_CHANGED_INLINE that a function holds
// for the length of a call (a ChangedIdList while it is built, the items of
// a condition group); a block it grew into is freed with it.
struct CnstIdList {
    WORD inlineWords[CNST_CHANGED_INLINE];
    WORD* words = inlineWords;
    WORD count = 0;
    CnstIdList() = default;
    CnstIdList(const CnstIdList&) = delete;
    CnstIdList& operator=(const CnstIdList&) = delete;
    ~CnstIdList() { Empty(); }
    // Frees a grown block; the list is empty again.
    void Empty();
    // Adds an id as cnstUtil_AddWordArray does; 0 is no item and is passed
    // over. False without memory.
    bool Add(WORD id);
};

// Appends `id` to a fixed array that ends with a 0 word, holding at most
// `capacity` words with that 0, unless it is present or the array is full;
// the array never grows. CNST_OK added or present, CNST_ERR_ARGS full, for a
// NULL array or id 0.
WORD cnstUtil_AddChangedID(WORD id, WORD* array, WORD capacity);

// ---------------------------------------------------------------- the result of an evaluation
// ConstInfo: the result of evaluating one item, cleared at the start of each
// evaluation. The three lists are word arrays: fired7 and fired8 hold the
// positions (in categories 7 and 8) of the records that fired, related the
// DDM ids the item's rules read (what the next evaluation's changed ids are
// compared with).
struct ConstInfo {
    DWORD reserved;      // never written by the engine
    SHORT action;        // the winning constraint action, CNST_ACTION_NONE when none fired
    WORD conditionFlags; // paper/tray flags of the last paper or tray check; 0 none
    WORD fired7Count;
    WORD fired7Inline[CNST_FIRED_INLINE];
    WORD* fired7; // fired7Inline, or a global block once more than 8
    WORD fired8Count;
    WORD fired8Inline[CNST_FIRED_INLINE];
    WORD* fired8;
    WORD relatedCount;
    WORD relatedInline[CNST_RELATED_INLINE];
    WORD* related; // relatedInline, or a global block once more than 20
};

// Makes a record the caller holds itself (on the stack) an empty one with
// its lists at their inline arrays; whatever it held is not freed.
void cnstUtil_InitConstInfo(ConstInfo* info);
// A zeroed global block holding one empty ConstInfo; NULL without memory.
ConstInfo* const_AllocConstData(void);
// Frees the lists that outgrew their inline storage, then the block. 1
// freed, 0 for NULL.
int const_FreeConstData(ConstInfo* info);
// Frees the outgrown lists and empties the record, its lists back at their
// inline arrays; `reserved` is kept. CNST_OK (also for NULL).
WORD cnstUtil_ClearConstInfo(ConstInfo* info);
// Makes `dst` a copy of `src` with lists of its own: inline when the count
// fits, else a global block of the capacity the growth rules give. What dst
// held is freed first; out of memory leaves it empty (CNST_ERR_MEMORY).
// CNST_OK; CNST_ERR_ARGS for a NULL argument.
WORD cnstUtil_CopyConstInfo(ConstInfo* dst, const ConstInfo* src);
// Adds a record position to the fired list of category 7 (selector 0) or 8
// (selector 1). CNST_OK, CNST_ERR_ARGS, CNST_ERR_MEMORY.
#define CNST_LIST_7 0
#define CNST_LIST_8 1
WORD cnstUtil_WriteConstInfo(int selector, ConstInfo* info, WORD number);
// Adds a DDM id (not 0) to the related list. CNST_OK, CNST_ERR_ARGS,
// CNST_ERR_MEMORY.
WORD cnstUtil_AddRelatedID(ConstInfo* info, WORD ddmId);
