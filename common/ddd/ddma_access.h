// The device description as the settings model sees it: a setting (DDM id)
// and a value instead of a category and a record id. It maps an id to the
// record that describes it, finds the item of a setting that carries a value,
// reads a setting's n-th item, gives names, icons and the small GUIData
// records of the user-interface lists, and computes a setting's default from
// the DDD together with the overrides that follow the user's locale.
// Everything works on an open DDD pair (main, companion) as ddd_api opens it;
// nothing is cached between calls and nothing is locked (one pair, one
// thread).
//
// Results are DDD status words (DDD_OK, DDD_ERR_*). Every record, string and
// value handed out is new global memory owned by the caller: records through
// ddd_Free, strings and values as plain blocks (GlobalFree). On failure no
// output holds an allocation.
#pragma once

#include "ddd_api.h"
#include "ddm_ids.h"

// A new copy of a text (global memory, the caller frees it); NULL without
// memory.
LPWSTR ddma_CopyText(LPCWSTR text);

// ---------------------------------------------------------------- ids and categories
// Pseudo ids (ddm_ids.h) are settings whose value is the id of a record of
// another category: DDM_DDD_PAPER a Paper (category 10), DDM_DDD_INPUTTRAY
// and DDM_DDD_OUTPUTTRAY a Tray (5, 6), DDM_DDD_PAPERTYPE a PaperType (19).

// The setting whose items all carry one value of a range: every item matches
// it, and its names are the value's decimal text.
constexpr WORD DDMA_RANGE_SETTING = DDM_SUBBOOKLET_SHEETS;

// Value arguments: `value` points at the value as a value buffer of the
// settings access holds it (ddm_GetValue): a scalar in its first bytes,
// little-endian, read as wide as the compared item's value type (1, 2 or 4
// bytes); for a string, a pointer to the text. The pseudo ids read a 16-bit
// record id from it.

// The category and record id that describe a setting (always succeeds):
// printer options 4097-4358 category 3; 1 and 259 (the model name) category
// 1; the four-item groups 274-277, 278-281 and 282-285 the Option of their
// first id in category 4; the pseudo ids the record of their value (id 0
// without a value); any other id its Option in category 4.
void DDMIDtoCategory(WORD ddmId, const void* value, WORD* category, WORD* recordId);

// ---------------------------------------------------------------- records of a setting
// The record of a setting. Category 1: *record is a new copy of the model
// name (a plain string; *type untouched). Categories 3 and 4 with a value:
// the Option's item whose value matches (*type 13 or 14; DDD_ERR_NOT_FOUND
// when none does). Otherwise the record of the mapped category and id (the
// Option itself without a value), *type the category.
DddError ddma_GetDataX(int load, DFILE* main, DFILE* companion, WORD ddmId, const void* value, WORD* type,
                       void** record);
// Item n (1-based) of a setting: for categories 3 and 4 item n of its Option
// (*type 13 or 14); for the paper and tray pseudo ids record n of that
// category (*type the category). DDD_ERR_FAILURE for n = 0; DDD_ERR_NOT_FOUND
// beyond the list, and for any other category.
DddError ddma_GetItemDataX(int load, DFILE* main, DFILE* companion, WORD ddmId, WORD n, WORD* type, void** record);
// The record an OptionItem stands for (its referenced category and id),
// *type its category. DDD_ERR_FAILURE when the record is not an OptionItem.
DddError ddma_GetRefDataX(int load, DFILE* main, DFILE* companion, const void* optionItem, WORD* type,
                          void** record);

// ---------------------------------------------------------------- names, values, icons
// A new copy of the display name of the record ddma_GetDataX finds for the
// value; for setting 323 the decimal text of the 16-bit value. The lookup's
// status when nothing is found; DDD_ERR_FAILURE when the record has no name.
DddError ddma_GetNameFromDDD(DFILE* main, DFILE* companion, WORD ddmId, const void* value, LPWSTR* name);
// New copies of item n's display name and value (as ddma_GetGUIData makes
// them; n = 0: the setting's Option, which has no value: *value NULL, *type
// 0). The caller frees both with GlobalFree.
DddError ddma_GetNameAndDEVMODE(DFILE* main, DFILE* companion, WORD ddmId, WORD n, LPWSTR* name, void** value,
                                WORD* type);
// One entry of a user-interface list (record type 523, freed with ddd_Free):
// item n (n = 0: the setting's Option). Name: a copy of the display name
// (empty when the record has none). Value: an OptionItem's value data and
// type; a Tray's or Paper's id as 2 bytes of type 3; none and type 0 for an
// Option; other records fail with DDD_ERR_FAILURE. Icon: the Option's or
// OptionItem's icon, NULL when it names none.
DddError ddma_GetGUIData(DFILE* main, DFILE* companion, WORD ddmId, WORD n, GUIData** record);
// A new copy (record type 522) of the Icon that an Option or OptionItem
// names. DDD_ERR_NOT_FOUND when it names none (icon id 0) or the Icon is not
// there; DDD_ERR_FAILURE for other records.
DddError ddma_GetIconData(DFILE* main, DFILE* companion, const void* record, IconRawDataRecord** icon);

// ---------------------------------------------------------------- defaults
// The default of a setting: the value of its Option's default item (a new
// block of the value's bytes; *type the value's type), then the overrides by
// the user's locale and the driver's folders:
//   8, 1824  Letter (1) when the letter rule says Letter, else A4 (9);
//   327      3 for Letter, else 8;
//   4356     the paper-size series of the user's country code;
//   4358     the 8K/16K variant of the country code (other codes: the DDD's);
//   1829     the default form folder (a string, *type 6);
//   5163     1.
// The letter rule is driver_get_letter_flag of bit 22 of printer-information
// item 26. Only settings of categories 3 and 4 have defaults: others
// DDD_ERR_FAILURE, record id 0 DDD_ERR_NOT_FOUND; an Option without its
// setting's record DDD_ERR_NOT_FOUND; a default item number of 0 or beyond
// the list, or a default item without a value, DDD_ERR_FAILURE.
DddError ddma_GetDefaultPDEV(DFILE* main, DFILE* companion, WORD ddmId, void** value, WORD* type);
// 0 when the id is a printer option 4097-4128 whose bit (id - 4097) is set in
// printer-information item 12 (standard equipment of the model); 1 in every
// other case (4129-4358, the item unreadable, no file).
int ddma_IsDefaultOption(DFILE* main, DFILE* companion, WORD ddmId);
