// Typed values of the settings model. Values are read by bytes (memcpy):
// a buffer may point into a record at an odd offset.
#include "cdm_values.h"

#include "cnstutil_compare.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "dma_catalog.h"

#include <cstddef>
#include <cstring>

namespace {

template <class T> T As(const void* v) {
    T t;
    memcpy(&t, v, sizeof t);
    return t;
}

template <class T> int Order(T a, T b) {
    return a == b ? CDM_COMPARE_EQUAL : a > b ? CDM_COMPARE_GREATER : CDM_COMPARE_SMALLER;
}

// Bytes of a plain value of the type; 0 for strings, LOGFONTs and codes
// that are no type. One table with the constraint engine's value widths.
DWORD ScalarBytes(WORD type) { return type == DDMTYPE_STRING ? 0 : cnstUtil_ValueBytes(type); }

// No bound: the texts end in their NUL.
constexpr DWORD kUnbounded = 0xFFFFFFFF;

// Orders two texts by UTF-16 unit, looking at no more than maxBytes of
// either. Read by bytes: a text of the private part may start at an odd
// offset.
int CompareTexts(const BYTE* s, const BYTE* t, DWORD maxBytes) {
    for (DWORD i = 0; i + 1 < maxBytes; i += 2) {
        WORD cs = rec_GetWord(s + i), ct = rec_GetWord(t + i);
        if (cs != ct) return Order(cs, ct);
        if (!cs) break;
    }
    return CDM_COMPARE_EQUAL;
}

// The fixed header a DEVMODE must declare before any field is read from it:
// through dmFields.
constexpr DWORD kHeaderBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The bytes an item's field takes in its record.
DWORD FieldBytes(const DMA_ITEM& item) {
    switch (item.wType) {
    case DDMTYPE_STRING:
    case DDMTYPE_LOGFONT: return item.dwMax;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: return 2;
    case DDMTYPE_BYTE: return 1;
    default: return 4;
    }
}

} // namespace

DWORD cdmSetParamSize(const void* value, WORD type, DWORD size) {
    if (size != CDM_SIZE_COMPUTE) return size;
    if (type == DDMTYPE_LOGFONT) return sizeof(LOGFONTW);
    if (type == DDMTYPE_STRING) {
        LPCWSTR text = value ? As<LPCWSTR>(value) : nullptr;
        return text ? (DWORD)(2 * lstrlenW(text) + 2) : 0;
    }
    DWORD bytes = ScalarBytes(type);
    return bytes ? bytes : type; // no item takes a type code as its size
}

LONG cdmDmConvertINT(WORD type, const void* value) { return (LONG)cdmDmConvertDWORD(type, value); }

DWORD cdmDmConvertDWORD(WORD type, const void* value) {
    if (!value) return 0;
    if (type == DDMTYPE_SHORT) return (DWORD)(LONG)As<SHORT>(value);
    DWORD v = 0;
    memcpy(&v, value, ScalarBytes(type)); // zero-extended; nothing for other types
    return v;
}

WORD cdmDmConvertWORD(WORD type, const void* value) {
    if (!value) return 0;
    DWORD bytes = ScalarBytes(type);
    WORD v = 0;
    memcpy(&v, value, bytes < sizeof v ? bytes : sizeof v);
    return v;
}

int cdmSetData(WORD type, void* out, const void* value) {
    if (!out || !value) return 0;
    DWORD bytes = cnstUtil_ValueBytes(type); // a string's pointer-wide pointer
    if (!bytes) return 0;
    memcpy(out, value, bytes);
    return 1;
}

int cdmCompare(WORD type, const void* a, const void* b) { return cdmCompareBounded(type, a, b, kUnbounded); }

int cdmCompareBounded(WORD type, const void* a, const void* b, DWORD maxBytes) {
    if (!a || !b) return CDM_COMPARE_UNUSABLE;
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_FONTFIELD: return Order(As<LONG>(a), As<LONG>(b));
    case DDMTYPE_SHORT: return Order(As<SHORT>(a), As<SHORT>(b));
    case DDMTYPE_WORD: return Order(As<WORD>(a), As<WORD>(b));
    case DDMTYPE_DWORD: return Order(As<DWORD>(a), As<DWORD>(b));
    case DDMTYPE_BYTE: return Order(As<BYTE>(a), As<BYTE>(b));
    case DDMTYPE_STRING: {
        const BYTE* s = As<const BYTE*>(a);
        const BYTE* t = As<const BYTE*>(b);
        if (!s || !t) return CDM_COMPARE_UNUSABLE;
        return CompareTexts(s, t, maxBytes);
    }
    default: return CDM_COMPARE_UNUSABLE;
    }
}

LPWSTR cdmDmConvertStr(WORD type, const void* value, LPWSTR buffer) {
    if (!value || !buffer) return nullptr;
    if (ScalarBytes(type)) {
        wsprintfW(buffer, u"%d", cdmDmConvertINT(type, value));
        return buffer;
    }
    if (type != DDMTYPE_STRING) return nullptr;
    const BYTE* text = As<const BYTE*>(value);
    if (!text) return nullptr;
    // Within the buffer: the text may be a field without its NUL.
    constexpr DWORD units = CDM_STR_BUFFER_BYTES / 2;
    rec_CopyText(buffer, units, text, units);
    return buffer;
}

// ---------------------------------------------------------------- items by id
int cdm_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, DWORD size, WORD type, const DWORD_PTR* value) {
    if (!value) return 0;
    DWORD bytes = cdmSetParamSize(value, type, size);
    return ddm_SetValue(id, dm, pd, type, bytes, value) == DMA_OK;
}

int cdm_GetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG* value) {
    if (!value) return 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    if (ddm_GetValue(id, dm, pd, &type, &size, &v) != DMA_OK) return 0;
    if (type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) return 0; // no number
    *value = cdmDmConvertINT(type, &v);
    return 1;
}

int cdm_SetNumber(WORD id, TRVDEVMODE* dm, PrinterData* pd, LONG value) {
    const DMA_ITEM* item = nullptr;
    if (dma_LookupItem(id, nullptr, &item) != DMA_OK) return 0;
    DWORD_PTR v = (DWORD)value;
    return cdm_SetValue(id, dm, pd, CDM_SIZE_COMPUTE, item->wType, &v);
}

int cdm_ChangeFields(TRVDEVMODE* dm, DWORD set, DWORD clear) {
    LONG fields = 0;
    if (!cdm_GetNumber(DDM_FIELDS, dm, nullptr, &fields)) return 0;
    return cdm_SetNumber(DDM_FIELDS, dm, nullptr, (LONG)(((DWORD)fields | set) & ~clear));
}

// ---------------------------------------------------------------- an application's DEVMODE
DWORD cdm_DevmodeExtent(const DEVMODEW* dm) {
    if (!dm || dm->dmSize < kHeaderBytes) return 0;
    return (DWORD)dm->dmSize + dm->dmDriverExtra;
}

int cdm_DevmodeHolds(const DEVMODEW* dm, WORD id) {
    WORD block = 0xFFFF;
    const DMA_ITEM* item = nullptr;
    if (!dm || dma_LookupItem(id, &block, &item) != DMA_OK || block != DMA_BLOCK_DEVMODE) return 0;
    DWORD end = item->dwOffset + FieldBytes(*item);
    DWORD limit = item->dwOffset < TRV_PUBLIC_SIZE ? dm->dmSize : cdm_DevmodeExtent(dm);
    return cdm_DevmodeExtent(dm) && end <= limit;
}

