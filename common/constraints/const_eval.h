// The evaluation of one setting against the model's constraints: the
// built-in rules (const_hard_seam), then the rules of the device
// description that the item's option or option-item record lists
// (cnstutil_accept), into the caller's ConstInfo with the winning action,
// the records that fired and the items the rules depend on; and the list
// of the items that made rules fire (ChangedIdList). It keeps no state
// between calls and changes no setting.
#pragma once

#include "const_info.h"

// Evaluates item `ddmId` into `info` (cleared first). mode: CNST_MODE_*.
// hPrinter is handed to the built-in rules and must not be NULL. changedIds:
// NULL or a 0-terminated array of the items changed since the last
// evaluation; when it is not empty the item is evaluated again only when
// it, or an item of info's related list, is among them (otherwise info
// keeps its last evaluation). type and value: the value under test (value
// NULL: none; the current value is read where one is compared). level:
// CNST_LEVEL_ITEM the rules of the item as a whole, any other the rules of
// the option item of the value under test.
// In CNST_MODE_DEFAULTS with a value, an item that the rules of its option
// already dim, hide, refuse to open or button-warn (evaluated without a
// value) is not tested against the value: that evaluation is the result,
// its action set to CNST_ACTION_NONE, and no list is returned.
// outList, when not NULL, receives NULL when no ids were collected, else a
// new global block (freed by the caller with GlobalFree): the items whose
// conditions made rules fire, then ddmId, then 0.
// CNST_OK; CNST_ERR_ARGS (a missing description, DEVMODE, printer data,
// ConstInfo or printer handle, an unknown mode: info is left as it was; or
// an unreadable description record); CNST_ERR_MEMORY; or a failure of the
// built-in rules. On failure *outList is NULL.
WORD const_UpdateConstDataX(WORD mode, HANDLE hPrinter, CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd,
                            const WORD* changedIds, WORD ddmId, WORD type, const void* value, ConstInfo* info,
                            WORD** outList, WORD level);

// The description's part of an evaluation: the re-evaluation filter
// against `previous`, the item's option record (level CNST_LEVEL_ITEM) or
// the option item of the value under test, then its category-7 and
// category-8 lists in check form into `info`. list and count: the requested
// id list (NULL when none; a word array of inline capacity
// CNST_CHANGED_INLINE). CNST_NOTHING when it has nothing to do (filtered out,
// or no record for the item or value); CNST_OK (also for a record that is
// neither an option nor an option item: it carries no rules); CNST_ERR_ARGS;
// CNST_ERR_MEMORY.
WORD const_DDDUpdateConstData(WORD mode, HANDLE hPrinter, const ConstSettings* settings, const ConstValue* value,
                              const WORD* changedIds, const ConstInfo* previous, ConstInfo* info, WORD** list,
                              WORD* count, WORD level);
