// The per-user settings record: its item tables, the move from the older
// layout, the item-by-item exchange with the printer-data record through the
// settings access, and the stored copies (the user's value, the shared
// default in chunked printer data).
#include "usr_settings.h"

#include "mrlres_ids.h"

#include "cddd_handle.h"
#include "ddm_access.h"
#include "pd_chunks.h"
#include "resource_lib.h"
#include "usr_key.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr char16_t kUsiValue[] = u"UserSettingInfo";
constexpr DWORD kLongestText = 258; // the widest string field, in bytes

constexpr WORD BL = DDMTYPE_BOOL, W = DDMTYPE_WORD, STR = DDMTYPE_STRING, B = DDMTYPE_BYTE;

// Every row lies inside [first, end) of the record, with the size its type
// has; a string field holds at least its NUL and fits the copy buffers.
template <size_t N> constexpr bool Within(const UsiItem (&t)[N], DWORD first, DWORD end) {
    for (size_t i = 0; i + 1 < N; ++i) {
        const UsiItem& r = t[i];
        DWORD width = r.wType == BL ? 4 : r.wType == W ? 2 : r.wType == B ? 1 : r.wType == STR ? r.dwSize : 0;
        if (width == 0 || width != r.dwSize || r.dwOffset < first || r.dwOffset + width > end) return false;
        if (r.wType == STR && (width < 2 || width % 2 || width > kLongestText)) return false;
    }
    return t[N - 1].wDdmId == 0;
}

} // namespace

// The header items (offsets 2-7).
constexpr UsiItem CurUser_HeaderDataTable[4] = {
    {8203, W, 2, 2}, // driver version
    {8204, W, 4, 2}, // structure version
    {5137, W, 6, 2}, // model id
    {0, 0, 0, 0},
};
// The document part (bytes 74-425).
constexpr UsiItem CurUser_DocDataTable[6] = {
    {5129, STR, 74, 50},   // the job owner's name
    {5130, STR, 124, 8},
    {5146, W, 132, 2},
    {5147, STR, 134, 258},
    {5159, STR, 392, 34},  // a scrambled password
    {0, 0, 0, 0},
};
// The printer part (bytes 428-971); single bytes are followed by a pad byte.
constexpr UsiItem CurUser_PrnDataTable[18] = {
    {5150, STR, 428, 66}, {5148, STR, 494, 26}, {5161, STR, 520, 34}, // 5161: a scrambled password
    {5165, B, 554, 1},    {5178, W, 556, 2},    {5167, STR, 558, 66}, {5180, STR, 624, 50},
    {5182, STR, 674, 34}, // a scrambled password
    {5169, BL, 708, 4},   {5171, BL, 712, 4},   {5173, BL, 716, 4},   {5183, B, 720, 1},
    {5174, STR, 722, 66}, {5175, STR, 788, 34}, // 5175: a scrambled password
    {5176, STR, 822, 66}, {5184, STR, 888, 50}, {5185, STR, 938, 34}, // 5185: a scrambled password
    {0, 0, 0, 0},
};
// The older layout (record version 1, 900 bytes), items from offset 72.
constexpr UsiItem CurUser_OldDataTable[21] = {
    {5150, STR, 72, 66},  {5148, STR, 138, 26}, {5129, STR, 164, 50}, {5130, STR, 214, 8},
    {5146, W, 222, 2},    {5147, STR, 224, 258}, {5165, B, 482, 1},   {5178, W, 484, 2},
    {5167, STR, 486, 66}, {5180, STR, 552, 50}, {5182, STR, 602, 34}, {5169, BL, 636, 4},
    {5171, BL, 640, 4},   {5173, BL, 644, 4},   {5183, B, 648, 1},    {5174, STR, 650, 66},
    {5175, STR, 716, 34}, {5176, STR, 750, 66}, {5184, STR, 816, 50}, {5185, STR, 866, 34},
    {0, 0, 0, 0},
};

static_assert(Within(CurUser_HeaderDataTable, 2, 8), "header items");
static_assert(Within(CurUser_DocDataTable, 74, 426), "document items");
static_assert(Within(CurUser_PrnDataTable, 428, USI_SIZE), "printer items");
static_assert(Within(CurUser_OldDataTable, 72, USI_OLD_SIZE), "older items");

namespace {

// Every item of the older layout has a place of the same size and type in
// the current one.
template <size_t N, size_t M> constexpr const UsiItem* RowOf(const UsiItem (&t)[N], const UsiItem (&u)[M], WORD id) {
    for (const UsiItem& r : t)
        if (r.wDdmId == id) return &r;
    for (const UsiItem& r : u)
        if (r.wDdmId == id) return &r;
    return nullptr;
}
constexpr bool OldItemsHavePlaces() {
    for (const UsiItem& old : CurUser_OldDataTable) {
        if (!old.wDdmId) break;
        const UsiItem* now = RowOf(CurUser_DocDataTable, CurUser_PrnDataTable, old.wDdmId);
        if (!now || now->wType != old.wType || now->dwSize != old.dwSize) return false;
    }
    return true;
}
static_assert(OldItemsHavePlaces(), "older items in the current layout");

} // namespace

namespace {

BYTE* At(UserSettingInfo* usi, const UsiItem& row) { return reinterpret_cast<BYTE*>(usi) + row.dwOffset; }
const BYTE* At(const UserSettingInfo* usi, const UsiItem& row) {
    return reinterpret_cast<const BYTE*>(usi) + row.dwOffset;
}

// The row of an id in a table; NULL when it has none.
const UsiItem* Find(const UsiItem* table, WORD id) {
    for (; table->wDdmId; ++table)
        if (table->wDdmId == id) return table;
    return nullptr;
}

// Copies a text of at most srcBytes into a field of dstBytes, ending it with
// a NUL inside the field: neither side needs one of its own.
void CopyText(BYTE* dst, DWORD dstBytes, const BYTE* src, DWORD srcBytes) {
    DWORD n = rec_CopyText(dst, dstBytes / 2, src, srcBytes / 2);
    memset(dst + 2 * n, 0, dstBytes - 2 * n);
}

// Reads every item of a table from the printer-data record into the record.
bool ReadItems(const UsiItem* table, PrinterData* pd, UserSettingInfo* out) {
    for (; table->wDdmId; ++table) {
        WORD type = 0;
        DWORD size = 0;
        DWORD_PTR value = 0;
        if (ddm_GetValue(table->wDdmId, nullptr, pd, &type, &size, &value) != DMA_OK || type != table->wType)
            return false;
        if (type == STR)
            CopyText(At(out, *table), table->dwSize, reinterpret_cast<const BYTE*>(value), size);
        else
            memcpy(At(out, *table), &value, table->dwSize); // the value's low bytes: little-endian
    }
    return true;
}

// Writes every item of a table from the record into the printer-data record.
bool WriteItems(const UsiItem* table, const UserSettingInfo* in, PrinterData* pd) {
    for (; table->wDdmId; ++table) {
        WORD r;
        if (table->wType == STR) {
            WCHAR text[kLongestText / 2];
            CopyText(reinterpret_cast<BYTE*>(text), table->dwSize, At(in, *table), table->dwSize);
            LPCWSTR p = text;
            r = ddm_SetValue(table->wDdmId, nullptr, pd, STR, (DWORD)(lstrlenW(text) + 1) * sizeof(WCHAR), &p);
        } else {
            DWORD_PTR value = 0;
            memcpy(&value, At(in, *table), table->dwSize);
            r = ddm_SetValue(table->wDdmId, nullptr, pd, table->wType, table->dwSize, &value);
        }
        if (r != DMA_OK) return false;
    }
    return true;
}

// Whether a stored record of `size` bytes holds the whole layout of its version.
bool LayoutFits(const UserSettingInfo* usi, DWORD size) {
    switch (usi->wVersion) {
    case USI_VERSION_OLD: return size >= USI_OLD_SIZE;
    case 2:
    case 3: return size >= USI_SIZE;
    default: return false;
    }
}

} // namespace

int SetDefaultCurrentUserSettingInfo(UserSettingInfo* usi) {
    if (!usi) return 0;
    memset(usi->doc, 0, sizeof usi->doc);
    memset(usi->prn, 0, sizeof usi->prn);
    WCHAR name[33] = {}; // at most 32 characters
    if (LoadStringW(resource_get_hInstance(), IDS_DEFAULT_USER_NAME, name, 33) <= 0) name[0] = 0;
    for (WORD id : {5150, 5174}) {
        const UsiItem* row = Find(CurUser_PrnDataTable, id);
        CopyText(At(usi, *row), row->dwSize, reinterpret_cast<const BYTE*>(name), sizeof name);
    }
    return 1;
}

int VersionUpCurrentUserSettingInfo(const UserSettingInfo* in, UserSettingInfo* out) {
    if (!in || !out) return 0;
    switch (in->wVersion) {
    case 2:
    case 3: memmove(out, in, USI_SIZE); return 1;
    case USI_VERSION_OLD:
        for (const UsiItem* old = CurUser_OldDataTable; old->wDdmId; ++old) {
            const UsiItem* now = Find(CurUser_DocDataTable, old->wDdmId);
            if (!now) now = Find(CurUser_PrnDataTable, old->wDdmId);
            memmove(At(out, *now), At(in, *old), old->dwSize);
        }
        return 1;
    default: return 0;
    }
}

int GetCurrentUserSettingInfo(HANDLE hPrinter, PrinterData* record, UserSettingInfo* out) {
    if (!record || !out) return 0;
    memset(out, 0, sizeof *out);
    out->wVersion = USI_VERSION;
    out->wDocLength = USI_DOC_LENGTH;
    out->wPrnLength = USI_PRN_LENGTH;
    if (!ReadItems(CurUser_HeaderDataTable, record, out) || !ReadItems(CurUser_DocDataTable, record, out) ||
        !ReadItems(CurUser_PrnDataTable, record, out))
        return 0;
    CdddHandle* cddd = hPrinter ? cddd_Open(hPrinter) : nullptr;
    if (!cddd) return 0;
    LPWSTR model = cdddGetModelName(cddd, nullptr);
    cddd_Close(cddd);
    if (!model) return 0;
    lstrcpynW(out->szModelName, model, USI_MODEL_CHARS);
    GlobalFree(model);
    return 1;
}

int SetCurrentUserSettingInfo(PrinterData* record, const UserSettingInfo* in, int part) {
    if (!record || !in) return 0;
    switch (part) {
    case USI_PART_ALL:
        return WriteItems(CurUser_DocDataTable, in, record) && WriteItems(CurUser_PrnDataTable, in, record);
    case USI_PART_PRINTER: return WriteItems(CurUser_PrnDataTable, in, record);
    case USI_PART_DOCUMENT:
    case USI_PART_SHARED: return WriteItems(CurUser_DocDataTable, in, record);
    default: return 0;
    }
}

int SaveCurrentUserSettingInfo(HANDLE hPrinter, const UserSettingInfo* in, int part) {
    if (!hPrinter || !in) return 0;
    if (part == USI_PART_SHARED) return vqSavePrinterDataToRegistry(hPrinter, in, USI_SIZE, PD_KIND_USERSETTINGINFO);
    if (part != USI_PART_ALL && part != USI_PART_PRINTER && part != USI_PART_DOCUMENT) return 0;
    UserSettingInfo merged = *in;
    if (part != USI_PART_ALL) {
        UserSettingInfo stored = {};
        if (!LoadCurrentUserSettingInfo(hPrinter, &stored, USI_PART_ALL)) return 0;
        if (part == USI_PART_PRINTER)
            memcpy(merged.doc, stored.doc, sizeof merged.doc);
        else
            memcpy(merged.prn, stored.prn, sizeof merged.prn);
    }
    return SaveCurrentUserData(hPrinter, &merged, USI_SIZE, REG_BINARY, nullptr, kUsiValue);
}

int LoadCurrentUserSettingInfo(HANDLE hPrinter, UserSettingInfo* out, int part) {
    if (!hPrinter || !out) return 0;
    UserSettingInfo work = {};
    DWORD size = sizeof work;
    // A user's value too long to be a record is the user's all the same: it
    // gives the defaults, not the shared default.
    int found = USR_DATA_NOT_STORED;
    if (part != USI_PART_SHARED) {
        found = LoadCurrentUserData(hPrinter, &work, &size, nullptr, nullptr, kUsiValue);
        if (found == USR_DATA_FAILED) return 0;
    }
    bool read = found == USR_DATA_READ;
    if (found == USR_DATA_NOT_STORED) {
        void* buffer = &work;
        size = sizeof work;
        read = vqGetPrinterDataFromRegistry(hPrinter, &size, PD_KIND_USERSETTINGINFO, 0, &buffer, 1) != 0;
    }
    SetDefaultCurrentUserSettingInfo(out);
    if (read && (!LayoutFits(&work, size) || !VersionUpCurrentUserSettingInfo(&work, out)))
        SetDefaultCurrentUserSettingInfo(out);
    return 1;
}

int CurrentUserSettingInfoRegCheck(HANDLE hPrinter) {
    UserSettingInfo work;
    DWORD size = sizeof work;
    return hPrinter && LoadCurrentUserData(hPrinter, &work, &size, nullptr, nullptr, kUsiValue) == USR_DATA_READ;
}
