// Value comparison of the constraint engine. Values are read by bytes: the
// description's lie unaligned in its image.
#include "cnstutil_compare.h"

#include "ddm_access.h"

#include <cstring>

namespace {

// Operators that compare for equality.
bool IsEqualityOperator(BYTE op) {
    switch (op) {
    case 0:
    case CNST_OP_EQUAL:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12: return true;
    default: return false;
    }
}

// BOOLs and texts know only equal and not equal.
WORD EqualityOnly(BYTE op, bool equal) {
    if (IsEqualityOperator(op)) return equal ? CNST_TRUE : CNST_FALSE;
    if (op == CNST_OP_NOT_EQUAL) return equal ? CNST_FALSE : CNST_TRUE;
    return CNST_BAD_OPERATOR;
}

// T decides how the operands are ordered: the bits 0xFFFFFFFF are below 1 as a LONG (-1) but above
// it as a DWORD. The equality group is settled first, so the switch sees only the remaining codes,
// and its default rejects 9 and those above 12.
template <class T> WORD Ordered(BYTE op, T a, T b) {
    if (IsEqualityOperator(op)) return a == b ? CNST_TRUE : CNST_FALSE;
    bool holds;
    switch (op) {
    case CNST_OP_NOT_EQUAL: holds = a != b; break;
    case CNST_OP_GREATER: holds = a > b; break;
    case CNST_OP_GREATER_EQUAL: holds = a >= b; break;
    case CNST_OP_LESS: holds = a < b; break;
    case CNST_OP_LESS_EQUAL: holds = a <= b; break;
    default: return CNST_BAD_OPERATOR;
    }
    return holds ? CNST_TRUE : CNST_FALSE;
}

template <class T> T Read(const void* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// const_UpdateConstDataX copies this many bytes of the caller's value into its own buffer; on 0 it
// keeps the caller's pointer instead. For a string only the pointer is copied, so the text must
// outlive the evaluation.
WORD cnstUtil_ValueBytes(WORD type) {
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD:
    case DDMTYPE_FONTFIELD: return 4;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: return 2;
    case DDMTYPE_BYTE: return 1;
    case DDMTYPE_STRING: return sizeof(LPCWSTR);
    default: return 0;
    }
}

WORD cnstUtil_CompareSignedValue(BYTE op, LONG a, LONG b) { return Ordered(op, a, b); }

WORD cnstUtil_CompareUnSignedValue(BYTE op, DWORD a, DWORD b) { return Ordered(op, a, b); }

WORD cnstUtil_CompareDevmodeValue(BYTE op, WORD typeA, const void* a, WORD typeB, const void* b) {
    if (!a || !b) return CNST_NOTHING;
    // Past this test typeA gives the width of both reads. Nothing is widened: a SHORT 5 against a
    // LONG 5 ends here, not as equal.
    if (typeA != typeB) return CNST_TYPES_DIFFER;
    switch (typeA) {
    // The raw 32 bits are compared, not truth: 1 and 2 are unequal although both are nonzero.
    case DDMTYPE_BOOL: return EqualityOnly(op, Read<DWORD>(a) == Read<DWORD>(b));
    case DDMTYPE_SHORT: return cnstUtil_CompareSignedValue(op, Read<SHORT>(a), Read<SHORT>(b));
    case DDMTYPE_WORD: return cnstUtil_CompareUnSignedValue(op, Read<WORD>(a), Read<WORD>(b));
    case DDMTYPE_LONG:
    case DDMTYPE_FONTFIELD: return cnstUtil_CompareSignedValue(op, Read<LONG>(a), Read<LONG>(b));
    case DDMTYPE_DWORD: return cnstUtil_CompareUnSignedValue(op, Read<DWORD>(a), Read<DWORD>(b));
    case DDMTYPE_BYTE: return cnstUtil_CompareUnSignedValue(op, Read<BYTE>(a), Read<BYTE>(b));
    case DDMTYPE_STRING: {
        LPCWSTR textA = Read<LPCWSTR>(a), textB = Read<LPCWSTR>(b);
        // Two NULL texts do not count as equal either.
        if (!textA || !textB) return CNST_NOTHING;
        return EqualityOnly(op, cnstUtil_SameText(textA, textB));
    }
    default: return CNST_NOT_COMPARABLE;
    }
}

WORD cnstUtil_ReadCurrentValue(const ConstSettings* settings, WORD ddmId, WORD* type, DWORD_PTR* buffer) {
    *buffer = 0;
    *type = 0;
    DWORD size = 0;
    WORD r = ddm_GetValue(ddmId, settings->dm, settings->pd, type, &size, buffer);
    if (r != DMA_OK || *type != DDMTYPE_STRING) return r;
    // The text is compared up to its NUL: it must have one within the size
    // the access reports, which never passes the item's field.
    const BYTE* text = reinterpret_cast<const BYTE*>(*buffer);
    // The bound keeps both bytes of a character inside the size: with size 5 the pairs at 0 and 2
    // are tested and the odd last byte is ignored. A size of 0 or 1 holds no terminator and fails.
    for (DWORD i = 0; i + 1 < size; i += 2)
        if (!text[i] && !text[i + 1]) return DMA_OK;
    return DMA_ERR_FAIL;
}

WORD cnstUtil_IsDevmodeUpdated(const ConstSettings* settings, const ConstValue* value) {
    if (!settings || !settings->dm || !value || !value->value) return CNST_ERR_ARGS;
    WORD type;
    DWORD_PTR current;
    if (cnstUtil_ReadCurrentValue(settings, value->ddmId, &type, &current) != DMA_OK) return CNST_ERR_ARGS;
    WORD r = cnstUtil_CompareDevmodeValue(CNST_OP_EQUAL, value->type, value->value, type, &current);
    // Differing or incomparable types and NULL texts become an error, so that they are not
    // mistaken for a changed value.
    if (r == CNST_TRUE || r == CNST_FALSE) return r;
    return CNST_ERR_ARGS;
}

// Both texts must be non-NULL and NUL-terminated, as no length limits the loop. It cannot pass the
// shorter text's end: "A" against "AB" stops at the second character, where 0 differs from B.
bool cnstUtil_SameText(LPCWSTR a, LPCWSTR b) {
    const BYTE* p = reinterpret_cast<const BYTE*>(a);
    const BYTE* q = reinterpret_cast<const BYTE*>(b);
    for (;; p += 2, q += 2) {
        WORD x = Read<WORD>(p), y = Read<WORD>(q);
        if (x != y) return false;
        if (!x) return true;
    }
}
