// Comparison of setting values for the constraint engine: a value from the
// device description (the left operand) against a value of the settings,
// by one of the rules' operators, and the test whether an item already
// holds a value. Value buffers as the settings access fills them.
// It knows no rule: which values are compared is cnstutil_accept's.
#pragma once

#include "const_info.h"

// The bytes a value of the type fills at the start of a value buffer: 4 for
// BOOL, long, DWORD and a font field, 2 for short and WORD, 1 for BYTE, a
// pointer's for a string (the buffer holds the text's pointer); 0 for a type
// that is not compared (7, 9 and unknown types).
WORD cnstUtil_ValueBytes(WORD type);

// Compares A (the description's) with B (the setting's), both by pointer
// to a value buffer of their type; for strings the buffers hold pointers to
// the texts. The types must be equal:
//   1 (BOOL) as 32-bit values, equality operators and 2 only;
//   2 signed 16-bit, 3 unsigned 16-bit, 4 and 10 signed 32-bit,
//   5 unsigned 32-bit, 8 unsigned 8-bit: every operator;
//   6 texts, exact, equality operators and 2 only (a NULL text: CNST_NOTHING);
//   7, 9 and others: CNST_NOT_COMPARABLE.
// Operators: 0, 1, 7, 8, 10, 11, 12 A = B; 2 A != B; 3 A > B; 4 A >= B;
// 5 A < B; 6 A <= B; 9 and above 12 CNST_BAD_OPERATOR.
// CNST_TRUE, CNST_FALSE, CNST_BAD_OPERATOR, CNST_NOTHING (a NULL pointer),
// CNST_TYPES_DIFFER, CNST_NOT_COMPARABLE.
WORD cnstUtil_CompareDevmodeValue(BYTE op, WORD typeA, const void* a, WORD typeB, const void* b);
// The ordering operators on numbers: CNST_TRUE, CNST_FALSE or
// CNST_BAD_OPERATOR.
WORD cnstUtil_CompareSignedValue(BYTE op, LONG a, LONG b);
WORD cnstUtil_CompareUnSignedValue(BYTE op, DWORD a, DWORD b);

// Reads an item's current value into `buffer` (DDM_VALUE_BYTES bytes) with
// ddm_GetValue: the access's result, or DMA_ERR_FAIL for a text that does
// not end within the size read (an application's DEVMODE may hold an
// unterminated one). *type is the type read.
WORD cnstUtil_ReadCurrentValue(const ConstSettings* settings, WORD ddmId, WORD* type, DWORD_PTR* buffer);

// Does the item hold the value under test already? CNST_TRUE when its
// current value equals it, CNST_FALSE when it differs, CNST_ERR_ARGS when
// the item cannot be read, there is no value, or the two cannot be compared.
WORD cnstUtil_IsDevmodeUpdated(const ConstSettings* settings, const ConstValue* value);

// Exact equality of two wide texts, read by bytes: a text of the private part
// may sit at an odd offset.
bool cnstUtil_SameText(LPCWSTR a, LPCWSTR b);
