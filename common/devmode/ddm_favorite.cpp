// The favourites comparison: a walk over the catalogue's DEVMODE and
// non-device rows, reading each compared item from both records and comparing
// the two values by their type. The combined font-angle items are left out:
// reading the stamp font's fails whenever its escapement and orientation
// differ, which would make a DEVMODE unequal to itself, and the header
// font's gives the escapement alone; the escapement and orientation fields
// of both fonts are compared on their own in the walk.
// It copies no value; strings are compared where they lie, within their field.
#include "ddm_favorite.h"

#include "cdm_check.h"
#include "cdm_values.h"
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
    {1, 6},       // device name, dmSpecVersion and dmDriverVersion, public and private sizes, dmFields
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

// One item of both records: 1 when both reads work and the values agree.
bool SameItem(const DMA_ITEM& item, TRVDEVMODE* a, TRVDEVMODE* b, PrinterData* pd) {
    WORD typeA, typeB;
    DWORD sizeA, sizeB;
    DWORD_PTR valueA = 0, valueB = 0;
    if (ddm_GetValue(item.wDdmId, a, pd, &typeA, &sizeA, &valueA) != DMA_OK) return false;
    if (ddm_GetValue(item.wDdmId, b, pd, &typeB, &sizeB, &valueB) != DMA_OK) return false;
    // Strings within their field: an application's DEVMODE may hold a
    // text without NUL.
    return typeA == typeB && cdmCompareBounded(typeA, &valueA, &valueB, item.dwMax) == CDM_COMPARE_EQUAL;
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

int wNTc_IsDevmodeOurs(const DEVMODEW* dm) {
    static constexpr WORD kOurs[] = {DDM_SPECVERSION, DDM_SIZE, DDM_DRIVEREXTRA, DDM_PRIV_DRIVERVERSION};
    return cdm_CheckOwnItems(nullptr, dm, nullptr, kOurs, (int)(sizeof kOurs / sizeof kOurs[0]));
}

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
