// The TrueType substitution table: built from the description's font
// records, read from and stored in the printer's data, searched and changed.
// Every table is walked through one reader (TableUnits) bounded by its
// block, so a damaged table is never read past its end.
#include "ttsb.h"

#include "cddd_handle.h"
#include "ddd_api.h"
#include "pd_chunks.h"

#include <cstring>

namespace {

// The default table's first block and the step by which it grows.
constexpr SIZE_T kDefaultFirstBytes = 1279;
constexpr SIZE_T kDefaultGrowBytes = 1280;
constexpr SIZE_T kUnit = sizeof(WCHAR);

// The length, in code units and without its NUL, of the string at units[at]
// ending before units[count]; -1 when no NUL ends it there.
long StringUnits(const WCHAR* units, size_t count, size_t at) {
    for (size_t i = at; i < count; ++i)
        if (units[i] == 0) return (long)(i - at);
    return -1;
}

// The code units of the table in units[0 .. count), its closing NUL
// included; 0 when they hold no whole table (a string not ended within
// them, an empty device font, no closing string).
size_t TableUnits(const WCHAR* units, size_t count) {
    size_t at = 0;
    while (at < count) {
        if (units[at] == 0) return at + 1; // the closing empty string
        long face = StringUnits(units, count, at);
        if (face < 0) return 0;
        at += (size_t)face + 1;
        long device = StringUnits(units, count, at);
        if (device <= 0) return 0; // unterminated, or an empty device font
        at += (size_t)device + 1;
    }
    return 0;
}

// The code units of a table handed in, bounded by its global block; 0 for
// NULL, a block that is not one, or a damaged table.
size_t BlockTableUnits(const FontSubTable* table) {
    if (!table) return 0;
    SIZE_T bytes = GlobalSize((HGLOBAL)table);
    return TableUnits(reinterpret_cast<const WCHAR*>(table), bytes / kUnit);
}

// Exact comparison, code unit by code unit: faces that differ in letter
// case or in any other way are different faces.
bool SameString(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The first code unit of the face's pair in a table of `count` units, or
// count when the face has none.
size_t FindPair(const WCHAR* units, size_t count, LPCWSTR face) {
    size_t at = 0;
    while (at < count && units[at] != 0) {
        if (SameString(units + at, face)) return at;
        at += lstrlenW(units + at) + 1; // the face: whole, the table checked
        at += lstrlenW(units + at) + 1; // its device font
    }
    return count;
}

// The units of the pair starting at units[at] of a checked table.
size_t PairUnits(const WCHAR* units, size_t at) {
    size_t face = lstrlenW(units + at) + 1;
    return face + lstrlenW(units + at + face) + 1;
}

FontSubTable* NewTable(SIZE_T bytes) { return static_cast<FontSubTable*>(GlobalAlloc(GPTR, bytes)); }

// The stored table, whole and closed exactly at the blob's end; NULL when
// there is none, it is damaged or the printer's data cannot be read. *read,
// when given, tells PD_READ_ERROR (unreadable) from the other answers.
FontSubTable* ReadStored(HANDLE hPrinter, int* read) {
    DWORD size = 0;
    void* block = nullptr;
    int status = vqReadPrinterDataFromRegistry(hPrinter, &size, PD_KIND_FONTSUBTABLE, &block, 0);
    if (read) *read = status;
    if (status != PD_READ_OK) return nullptr;
    if (size % kUnit != 0 || TableUnits(static_cast<const WCHAR*>(block), size / kUnit) * kUnit != size) {
        if (read) *read = PD_READ_NONE; // damaged: no table
        GlobalFree(block);
        return nullptr;
    }
    return static_cast<FontSubTable*>(block);
}

// Appends one pair to the default table being built in *table (capacity
// *capacity bytes, *used bytes before its closing string), moving it to a
// larger block when the pair and the closing string would not fit.
bool AppendDefaultPair(FontSubTable** table, SIZE_T* capacity, SIZE_T* used, LPCWSTR face, LPCWSTR device) {
    SIZE_T faceBytes = ((SIZE_T)lstrlenW(face) + 1) * kUnit;
    SIZE_T deviceBytes = ((SIZE_T)lstrlenW(device) + 1) * kUnit;
    SIZE_T needed = *used + faceBytes + deviceBytes + kUnit;
    if (needed > *capacity) {
        // Steps of the growth until the pair fits: one step may be too few
        // for long names.
        SIZE_T steps = (needed - *capacity + kDefaultGrowBytes - 1) / kDefaultGrowBytes;
        SIZE_T larger = *capacity + steps * kDefaultGrowBytes;
        FontSubTable* grown = NewTable(larger);
        if (!grown) return false;
        memcpy(grown, *table, *used);
        GlobalFree(*table);
        *table = grown;
        *capacity = larger;
    }
    BYTE* end = reinterpret_cast<BYTE*>(*table) + *used;
    memcpy(end, face, faceBytes);
    memcpy(end + faceBytes, device, deviceBytes);
    *used += faceBytes + deviceBytes;
    return true;
}

// The substitute faces of one font record appended; false on any failure.
bool AppendRecordPairs(const void* record, FontSubTable** table, SIZE_T* capacity, SIZE_T* used) {
    LPCWSTR device = ddd_GetNameFromData(record);
    if (!device || !*device) return false;
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        LPCWSTR face = nullptr;
        DddError status = ddd_GetSubstFontName(record, (WORD)n, &face);
        if (status == DDD_ERR_NOT_FOUND) return true;
        if (status != DDD_OK || !face || !*face) return false;
        if (!AppendDefaultPair(table, capacity, used, face, device)) return false;
    }
    return true;
}

} // namespace

FontSubTable* ttsb_DefaultTrueTypeSubstTable(CdddHandle* cddd) {
    if (!cddd || !cddd->main) return nullptr;
    SIZE_T capacity = kDefaultFirstBytes, used = 0;
    FontSubTable* table = NewTable(capacity);
    if (!table) return nullptr;
    for (DWORD n = 1; n <= 0xFFFF; ++n) {
        void* record = nullptr;
        DddError status = ddd_GetDataByIndexX(DDD_LOAD_BRIEF, cddd->main, cddd->companion, DDD_CAT_FONT, (WORD)n,
                                              &record);
        if (status == DDD_ERR_NOT_FOUND) break;
        bool ok = status == DDD_OK && AppendRecordPairs(record, &table, &capacity, &used);
        if (record) ddd_Free(&record, DDD_FREE_OWN_TYPE);
        if (!ok) {
            GlobalFree(table);
            return nullptr;
        }
    }
    memset(reinterpret_cast<BYTE*>(table) + used, 0, kUnit); // the closing empty string
    return table;
}

FontSubTable* ttsb_CurrentTrueTypeSubstTableNODEFAULT(HANDLE hPrinter, DWORD) {
    return hPrinter ? ReadStored(hPrinter, nullptr) : nullptr;
}

FontSubTable* ttsb_CurrentTrueTypeSubstTable(HANDLE hPrinter, DWORD) {
    if (!hPrinter) return nullptr;
    if (FontSubTable* stored = ReadStored(hPrinter, nullptr)) return stored;
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd) return nullptr;
    FontSubTable* table = ttsb_DefaultTrueTypeSubstTable(cddd);
    cddd_Close(cddd);
    return table;
}

LPCWSTR ttsb_FindTrueTypeSubstTable(const FontSubTable* table, LPCWSTR face) {
    size_t count = BlockTableUnits(table);
    if (!count || !face) return nullptr;
    const WCHAR* units = reinterpret_cast<const WCHAR*>(table);
    size_t at = FindPair(units, count, face);
    if (at == count) return nullptr;
    return units + at + lstrlenW(units + at) + 1;
}

int ttsb_SetTrueTypeSubstTable(HANDLE hPrinter, DWORD, const FontSubTable* table) {
    size_t count = BlockTableUnits(table);
    if (!hPrinter || !count) return 0;
    return vqSavePrinterDataToRegistry(hPrinter, table, (DWORD)(count * kUnit), PD_KIND_FONTSUBTABLE);
}

FontSubTable* ttsb_ModifyTrueTypeSubstTable(const FontSubTable* table, LPCWSTR face, LPCWSTR deviceFont) {
    size_t count = BlockTableUnits(table);
    if (!count || !face) return nullptr;
    size_t faceUnits = lstrlenW(face) + 1;
    size_t deviceUnits = deviceFont ? lstrlenW(deviceFont) + 1 : 0;
    if (deviceFont && (faceUnits == 1 || deviceUnits == 1 || (faceUnits + deviceUnits) * kUnit > TTSB_PAIR_MAX_BYTES))
        return nullptr;
    const WCHAR* units = reinterpret_cast<const WCHAR*>(table);
    size_t at = FindPair(units, count, face);
    // What the new table keeps of the old: units[0 .. at) and units[rest ..
    // count), the pair in between (none when the face has none) replaced by
    // the new pair or dropped.
    size_t rest = at == count ? count - 1 : at + PairUnits(units, at);
    if (at == count) at = count - 1; // a new pair goes before the closing string
    size_t newUnits = at + (deviceFont ? faceUnits + deviceUnits : 0) + (count - rest);
    FontSubTable* out = NewTable(newUnits * kUnit);
    if (!out) return nullptr;
    WCHAR* o = reinterpret_cast<WCHAR*>(out);
    memcpy(o, units, at * kUnit);
    size_t w = at;
    if (deviceFont) {
        memcpy(o + w, face, faceUnits * kUnit);
        w += faceUnits;
        memcpy(o + w, deviceFont, deviceUnits * kUnit);
        w += deviceUnits;
    }
    memcpy(o + w, units + rest, (count - rest) * kUnit);
    return out;
}

void ttsb_FreeTrueTypeSubstTable(FontSubTable* table) {
    if (table) GlobalFree((HGLOBAL)table);
}

int UpgradeTrueTypeSubstTable(HANDLE hPrinter, DWORD, CdddHandle* cddd) {
    if (!hPrinter) return 0;
    int read = PD_READ_NONE;
    if (FontSubTable* stored = ReadStored(hPrinter, &read)) {
        ttsb_FreeTrueTypeSubstTable(stored);
        return 1;
    }
    if (read == PD_READ_ERROR) return 0;
    FontSubTable* table = ttsb_DefaultTrueTypeSubstTable(cddd);
    if (!table) return 0;
    int stored = ttsb_SetTrueTypeSubstTable(hPrinter, 0, table);
    ttsb_FreeTrueTypeSubstTable(table);
    return stored;
}
