// The favourites comparison: a walk over the catalogue's DEVMODE and
// non-device rows, reading each compared item from both records and comparing
// the two values by their type. The combined font-angle items are left out:
// reading the stamp font's fails whenever its escapement and orientation
// differ, which would make a DEVMODE unequal to itself, and the header
// font's gives the escapement alone; the escapement and orientation fields
// of both fonts are compared on their own in the walk.
// It copies no value; strings are compared where they lie, within their field.
#include "ddm_favorite.h"

#include "ddm_access.h"
#include "ddm_ids.h"
#include "dma_catalog.h"

#include <cstring>

namespace {

struct IdRange {
    WORD first, last; // inclusive
};

// Items left out of the comparison. dmCopies (12) is among them: two
// DEVMODEs that differ only in their copies count as the same favourite.
static constexpr IdRange kNotCompared[] = {
    {1, 6},       // device name, spec and driver versions, public and private sizes, dmFields
    {9, 10},      // paper length and width
    {12, 12},     // copies
    {13, 14},     // default source; print quality with Y resolution
    {17, 17},     // TrueType option
    {19, 22},     // form name, print quality, Y resolution, ICM method
    {24, 25},     // media type, dither type
    {257, 258},   // structure and driver version of the private part
    {260, 261},   // whole words of the bit items 1281-1344
    {266, 266},   // output tray
    {311, 311},   // stamp font angle: its escapement (309) and orientation (310) are compared
    {349, 349},
    {364, 364},   // header/footer font angle: its escapement (362) and orientation (363) are compared
    {365, 372},   // header/footer font: its seven BYTE fields and its width
    {374, 374},   // non-device data file
    {439, 439},   // where the non-device data is kept
    {442, 442},   // the chosen favourite
    {463, 463},   // margins from the user's store
    {1295, 1295}, // few-colour counting
    {1793, 1793}, // structure version of the non-device data
    {1802, 1803}, // delayed fax minute, fax resolution
    {1824, 1828}, // paper size of the non-device data and the four values after it
    {1859, 1860}, // fax transmit header, fax transmission report
};

bool IsCompared(WORD id) {
    for (const IdRange& r : kNotCompared)
        if (id >= r.first && id <= r.last) return false;
    return true;
}

// Stands in for the settings model's typed comparison cdmCompare until that
// exists, with its rules: 0 equal, 1 a greater, -1 a smaller, 2 for an
// unsupported type or a NULL string. Values lie as ddm_GetValue hands them
// out; strings are compared by UTF-16 unit within maxBytes, their field:
// an application's DEVMODE may hold a text without NUL.
template <class T> int Order(T a, T b) { return a == b ? 0 : a > b ? 1 : -1; }
template <class T> T As(const void* v) {
    T t;
    memcpy(&t, v, sizeof t);
    return t;
}

int local_cdmCompare(WORD type, const void* a, const void* b, DWORD maxBytes) {
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_FONTFIELD: return Order(As<LONG>(a), As<LONG>(b));
    case DDMTYPE_SHORT: return Order(As<SHORT>(a), As<SHORT>(b));
    case DDMTYPE_WORD: return Order(As<WORD>(a), As<WORD>(b));
    case DDMTYPE_DWORD: return Order(As<DWORD>(a), As<DWORD>(b));
    case DDMTYPE_BYTE: return Order(As<BYTE>(a), As<BYTE>(b));
    case DDMTYPE_STRING: {
        // By bytes: a text of the private part may start at an odd offset.
        const BYTE* s = As<const BYTE*>(a);
        const BYTE* t = As<const BYTE*>(b);
        if (!s || !t) return 2;
        for (DWORD i = 0; i + 1 < maxBytes; i += 2) {
            WORD cs = rec_GetWord(s + i), ct = rec_GetWord(t + i);
            if (cs != ct) return Order(cs, ct);
            if (!cs) break;
        }
        return 0;
    }
    default: return 2;
    }
}

// One item of both records: 1 when both reads work and the values agree.
bool SameItem(const DMA_ITEM& item, TRVDEVMODE* a, TRVDEVMODE* b, PrinterData* pd) {
    WORD typeA, typeB;
    DWORD sizeA, sizeB;
    DWORD_PTR valueA = 0, valueB = 0;
    if (ddm_GetValue(item.wDdmId, a, pd, &typeA, &sizeA, &valueA) != DMA_OK) return false;
    if (ddm_GetValue(item.wDdmId, b, pd, &typeB, &sizeB, &valueB) != DMA_OK) return false;
    return typeA == typeB && local_cdmCompare(typeA, &valueA, &valueB, item.dwMax) == 0;
}

// Whether the record names a stamp. False when the name cannot be read.
bool ReadHasStamp(TRVDEVMODE* dm, PrinterData* pd, bool* hasStamp) {
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    if (ddm_GetValue(DDM_STAMP_NAME, dm, pd, &type, &size, &value) != DMA_OK) return false;
    const BYTE* name = reinterpret_cast<const BYTE*>(value);
    *hasStamp = name && rec_GetWord(name) != 0;
    return true;
}

} // namespace

int ddm_IsStampDdmId(WORD id) {
    return (id >= 297 && id <= 320) || (id >= 1286 && id <= 1288) || id == 1856 || id == 1857;
}

int ddm_CompFavoriteDevmode(TRVDEVMODE* a, TRVDEVMODE* b, PrinterData* pd) {
    if (!a || !b) return 0;
    bool stampA, stampB;
    if (!ReadHasStamp(a, pd, &stampA) || !ReadHasStamp(b, pd, &stampB)) return 0;
    const bool compareStamps = stampA || stampB;
    for (WORD row = 0; row < DMA_ROW_COUNT; ++row) {
        if (aId_FuncTbl[row].wBlock == DMA_BLOCK_PRINTERDATA) continue;
        for (const DMA_ITEM* item = aId_FuncTbl[row].pItems; item->wDdmId; ++item) {
            // LOGFONTs are compared by their fields.
            if (item->wType == DDMTYPE_LOGFONT || !IsCompared(item->wDdmId)) continue;
            if (!compareStamps && ddm_IsStampDdmId(item->wDdmId)) continue;
            if (!SameItem(*item, a, b, pd)) return 0;
        }
    }
    return 1;
}
