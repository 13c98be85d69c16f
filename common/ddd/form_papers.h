// Spooler forms and the device description's papers: the printer's form
// list read at level 1, form numbers (1-based positions in that list) turned
// into form names, built-in tests and DDD paper ids, and, for the renderer,
// a form's record and its size in tenths of a millimetre. Every call asks
// the spooler anew and opens the printer's DDD handle of its own where it
// needs one: callers use these once per event, not in loops over forms.
// Nothing is cached and nothing is locked.
//
// The spooler's answers are checked before they are read: a list whose
// count does not fit its block, or whose names do not lie terminated inside
// it, is refused like an enumeration that failed.
//
// Results (FORM_RESULT_LIST) where a function gives one; blocks handed out
// are global memory the caller frees with GlobalFree.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------- results
// FORM_NOT_FOUND: a form number beyond the list, no form or no DDD paper of
// the name. FORM_NO_FORMS: the spooler refused the query, has no forms, or
// answered in a way that cannot be read.
#define FORM_RESULT_LIST(X)                                          \
    X(FORM_FOUND, 1)         /* the form, name or paper was found */ \
    X(FORM_NOT_FOUND, 2)     /* nothing of that number or name */    \
    X(FORM_NO_FORMS, 3)      /* no usable answer of the spooler */   \
    X(FORM_BAD_ARGUMENT, 10) /* a NULL or 0 argument, or no memory */

enum : int {
#define FORM_RESULT_ENUM(name, value) name = value,
    FORM_RESULT_LIST(FORM_RESULT_ENUM)
#undef FORM_RESULT_ENUM
};
// "FORM_NOT_FOUND" for 2; "FORM_?" for a value not in the list.
const char* form_ResultName(int result);

// The room for a name that the block of GetDatabaseFormsByID has at least,
// in characters with the terminator; a longer name gets the room it needs.
constexpr DWORD FORM_NAME_ROOM = 32;

// ---------------------------------------------------------------- the form list
// Whether a spooler block of `size` bytes holding `count` FORM_INFO_1W
// records can be read: at least one record, the records inside the block,
// and every name non-NULL and terminated inside it.
bool form_CheckList(const void* block, DWORD size, DWORD count);

// The printer's forms at level 1 (EnumFormsW, a size query first) in a new
// block: *forms the records in the spooler's order, *needed the block's
// bytes, *count the records (at least 1). FORM_FOUND; FORM_NO_FORMS when
// the size query does not ask for a buffer, the second call fails, or the
// answer does not pass form_CheckList; FORM_BAD_ARGUMENT for a NULL output
// or without memory. On failure *forms is NULL and the counts 0.
int MyEnumForms(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);

// A new copy of form k's name: FORM_FOUND; FORM_NOT_FOUND when k is beyond
// the list; FORM_NO_FORMS when the list is empty or cannot be read;
// FORM_BAD_ARGUMENT for a NULL handle or output, k = 0, or no memory.
// *name is NULL unless the form was found.
int GetDatabaseFormNameByID(HANDLE hPrinter, DWORD formId, LPWSTR* name);
// The same name as the caller's new block, or NULL.
LPWSTR GetFormNameByID(HANDLE hPrinter, DWORD formId);
// 1 when form k exists and is a built-in form (FORM_BUILTIN); 0 otherwise,
// form 0 included.
BOOL IsSystemBuiltinPaperID(HANDLE hPrinter, DWORD formId);
// The form number of the first form whose name equals `name` exactly (case
// counts) when that form is built-in; 0 when there is none, it is a user
// form, or the list cannot be read.
DWORD GetSystemBuiltinPaperID(HANDLE hPrinter, LPCWSTR name);

// ---------------------------------------------------------------- DDD papers
// 1 when an item of the paper-size setting (DDM 8) of the printer's device
// description carries the 16-bit value paperId; 0 otherwise, also when the
// description cannot be opened. The items are walked in order until the
// list ends or a read fails.
BOOL CheckPaperIDinDDD(HANDLE hPrinter, WORD paperId);
// The DDD paper id for form k. A built-in form whose number the paper-size
// setting offers keeps it; any other form is matched by its name against
// the display names of the papers the setting's items stand for, first item
// first, exactly. FORM_FOUND with *paperId; FORM_BAD_ARGUMENT when the form
// has no name (k = 0, beyond the list, no list), the description does not
// open, or an argument is NULL; FORM_NOT_FOUND after the last item; the
// DDD status word of a read that fails (DDD_ERR_NOT_FOUND, _NO_MEMORY,
// _BAD_VERSION), but 0 for DDD_ERR_FAILURE, whose 1 would read as found;
// 0 at the first paper without a display name, which ends the walk, and
// for a matching item without a 16-bit value. *paperId is 0 unless the
// result is FORM_FOUND.
int form_GetPaperIDByFormID(HANDLE hPrinter, DWORD formId, WORD* paperId);

// ---------------------------------------------------------------- forms with sizes (the renderer)
// The level-1 record of the form of that name (GetFormW, a size query
// first; the spooler matches the name without case) as a new block:
// FORM_FOUND; FORM_NOT_FOUND when the size query fails with anything but
// ERROR_INSUFFICIENT_BUFFER (no such form); FORM_NO_FORMS when it asks for
// 0 bytes, the second call fails or the record does not pass
// form_CheckList; FORM_BAD_ARGUMENT for a NULL argument or no memory.
int GetDatabaseFormsByName(HANDLE hPrinter, LPCWSTR name, FORM_INFO_1W** form);
// A new block holding a copy of form k's record followed by its name, the
// record's pName pointing at it; the name's room is FORM_NAME_ROOM
// characters, or the name's length and terminator when longer, so that no
// name is cut. Results as GetDatabaseFormNameByID.
int GetDatabaseFormsByID(HANDLE hPrinter, DWORD formId, FORM_INFO_1W** form);
// The size and imageable area of a form in tenths of a millimetre (each
// length / 100, truncated): by name when `name` is given, else by number.
// FORM_FOUND; the query's result otherwise; FORM_BAD_ARGUMENT for number 0
// without a name or a NULL output; FORM_NO_FORMS for a length that is
// negative or does not fit 16 bits. The six outputs are 0 unless the
// result is FORM_FOUND.
int form_GetPaperSize(HANDLE hPrinter, LPCWSTR name, DWORD formId, WORD* width, WORD* height, WORD* left,
                      WORD* top, WORD* right, WORD* bottom);
