// Typed values of the settings model: a setting's value as a value buffer of
// the settings access holds it (ddm_GetValue: the value in its first bytes,
// little-endian, or a string's pointer), widened, narrowed, stored into an
// item-sized slot, compared and formatted by its DDMType; one item read or
// written by DDM id as such a value or as a number; and the bytes an
// application's DEVMODE declares. It knows the settings access and the
// catalogue only: no item model table, no handler, no device description.
// It allocates nothing.
//
// A value argument points at such a buffer: a scalar is read as wide as its
// type (1, 2 or 4 bytes), a string (type 6) is the pointer the buffer holds.
#pragma once

#include "dma_api.h"

// The bytes a value of the type takes when it is handed to the settings
// access: 4 for BOOL, long, DWORD and a font field, 2 for short and WORD, 1
// for BYTE, 92 for a LOGFONTW, for a string (value: the buffer holding its
// pointer) the bytes of the text with its NUL, 0 for a NULL string. Any other
// type code gives the code itself, which no item accepts as a size. A `size`
// other than CDM_SIZE_COMPUTE is the answer as it stands.
// The text is one the driver made (a default's block) and ends in its NUL.
#define CDM_SIZE_COMPUTE 0xFFFFFFFF
DWORD cdmSetParamSize(const void* value, WORD type, DWORD size);

// The value widened to 32 bits: types 1, 4, 5 and 10 as stored, 2
// sign-extended, 3 and 8 zero-extended; 0 for another type or NULL.
LONG cdmDmConvertINT(WORD type, const void* value);
DWORD cdmDmConvertDWORD(WORD type, const void* value);
// The low 16 bits: the first WORD for types 1-5 and 10, the byte for 8; 0
// for another type or NULL.
WORD cdmDmConvertWORD(WORD type, const void* value);

// Stores the 32-bit value at `value` into the item-sized slot `out`: four
// bytes for types 1, 4, 5 and 10, two for 2 and 3, one for 8; for a string
// (6) the pointer-wide pointer the buffer holds. 1, or 0 for another type or
// a NULL argument.
int cdmSetData(WORD type, void* out, const void* value);

// Results of cdmCompare.
#define CDM_COMPARE_EQUAL 0
#define CDM_COMPARE_GREATER 1   // a is greater
#define CDM_COMPARE_SMALLER (-1) // a is smaller
#define CDM_COMPARE_UNUSABLE 2  // a NULL argument or string, or a type that has no order
// Orders a against b by the type: 1, 4 and 10 signed 32-bit, 2 signed
// 16-bit, 3 unsigned 16-bit, 5 unsigned 32-bit, 8 unsigned byte, 6 the two
// texts by UTF-16 unit (as wcscmp). The texts end in their NUL.
int cdmCompare(WORD type, const void* a, const void* b);
// The same, with the texts compared within maxBytes, their field: a text
// read from an application's DEVMODE need not end before its field does.
int cdmCompareBounded(WORD type, const void* a, const void* b, DWORD maxBytes);

// The room cdmDmConvertStr writes into: the largest string field (522 bytes)
// covers every string item and any number.
#define CDM_STR_BUFFER_BYTES 522
// Formats the value as decimal text ("%d" for types 1, 2, 3, 8 and 10; types
// 4 and 5 as signed 32-bit, so that a DWORD prints signed), or copies a
// string (type 6) within CDM_STR_BUFFER_BYTES. `buffer` holds
// CDM_STR_BUFFER_BYTES bytes. buffer, or NULL for another type or a NULL
// argument.
LPWSTR cdmDmConvertStr(WORD type, const void* value, LPWSTR buffer);

// ---------------------------------------------------------------- items by id
// Writes one item (ddm_SetValue) with the size given, or for CDM_SIZE_COMPUTE
// cdmSetParamSize's. 1 when the settings access answers DMA_OK, else 0 (also
// for a NULL value).
int cdm_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, DWORD size, WORD type, const DWORD_PTR* value);
// An item read as the number of its presented type (widened by
// cdmDmConvertINT; a bit item 0 or 1). 1 with *value, 0 when it cannot be read.
int cdm_GetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG* value);
// Writes a number as the item's stored type. 1 / 0.
int cdm_SetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG value);
// dmFields (DDM 6) gains `set` and loses `clear`. 1 / 0.
int cdm_ChangeFields(TRVDEVMODE* dm, DWORD set, DWORD clear);

// ---------------------------------------------------------------- an application's DEVMODE
// An application's DEVMODE is outside input. What it declares, dmSize (its
// public part) and dmDriverExtra (what follows), is taken as its size.
// The bytes an application's DEVMODE declares (dmSize + dmDriverExtra); 0
// for NULL or a dmSize that does not cover the fixed header through dmFields.
DWORD cdm_DevmodeExtent(const DEVMODEW* dm);
// 1 when the item's field (block 0) lies within what the DEVMODE declares:
// a public field within dmSize, a private one within the extent. 0 for NULL,
// an item of another block or not in the catalogue.
int cdm_DevmodeHolds(const DEVMODEW* dm, WORD id);
// The DEVMODE as a record of the settings access, to read an item of it. An
// application's DEVMODE is only read; the settings access takes records that
// are not const.
inline TRVDEVMODE* cdm_RecordOf(const DEVMODEW* dm) {
    return reinterpret_cast<TRVDEVMODE*>(const_cast<DEVMODEW*>(dm));
}
