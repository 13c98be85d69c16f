// Settings-level access to a DDD pair: the three walks over an Option (the
// item carrying a value, the numbered item, the default item), the names,
// icons and GUIData records built from what they find, and the locale
// overrides of the defaults. The records themselves come from ddd_api.
#include "ddma_access.h"

#include "dma_api.h"
#include "dma_catalog.h"
#include "vqlib.h"

#include <cstring>
#include <iterator>

namespace {

// ---------------------------------------------------------------- the id map
// Settings described by a record of another category than their Option.
struct CategoryRange {
    WORD first, last; // DDM ids, inclusive
    WORD category;
    WORD recordId; // 0: the DDM id itself
};
static constexpr CategoryRange kCategoryRanges[] = {
    {4097, 4358, DDD_CAT_PRINTER_OPTION, 0}, // printer options
    {1, 1, DDD_CAT_FILEINFO, 0},             // the model name
    {259, 259, DDD_CAT_FILEINFO, 0},         // the model name kept in the private part
    {274, 277, DDD_CAT_OPTION, 274},         // groups of four described by their first id
    {278, 281, DDD_CAT_OPTION, 278},
    {282, 285, DDD_CAT_OPTION, 282},
};

// Pseudo ids: the value is the id of a record of the category.
struct PseudoId {
    WORD ddmId;
    WORD category;
};
static constexpr PseudoId kPseudoIds[] = {
    {DDM_DDD_PAPER, DDD_CAT_PAPER},
    {DDM_DDD_INPUTTRAY, DDD_CAT_INPUT_TRAY},
    {DDM_DDD_OUTPUTTRAY, DDD_CAT_OUTPUT_TRAY},
    {DDM_DDD_PAPERTYPE, DDD_CAT_PAPERTYPE},
};

bool IsOptionCategory(WORD category) { return category == DDD_CAT_PRINTER_OPTION || category == DDD_CAT_OPTION; }
bool IsItemCategory(WORD category) {
    return category == DDD_CAT_PRINTER_OPTIONITEM || category == DDD_CAT_OPTIONITEM;
}
WORD TypeOf(const void* record) { return static_cast<const DddRecordHead*>(record)->type; }

// ---------------------------------------------------------------- small copies
void* CopyBytes(const void* bytes, DWORD n) {
    void* copy = GlobalAlloc(GMEM_FIXED, n);
    if (copy) memcpy(copy, bytes, n);
    return copy;
}

// The bytes a value holds: one element's size times the element count.
DWORD ValueBytes(const DevmodeValue& v) { return v.data ? (DWORD)v.size * v.count : 0; }

// The first `width` bytes at p as a little-endian number.
DWORD ReadNumber(const void* p, DWORD width) {
    DWORD n = 0;
    memcpy(&n, p, width);
    return n;
}

// The model name of the main file's header as a new string.
DddError ModelName(DFILE* main, LPWSTR* name) {
    FileInfo* info = nullptr;
    DddError status = ddd_GetFileInfo(main, &info);
    if (status != DDD_OK) return status;
    *name = info->modelName; // taken out of the record
    info->modelName = nullptr;
    DFREE_FreeFileInfo(info);
    return DDD_OK;
}

// ---------------------------------------------------------------- value matching
// The description's value types are the settings' (DDMTYPE_*), except 7: a
// 32-bit float there, where the settings have no valid type.
constexpr WORD kValueFloat = 7;

// Does the item carry the value? By the item's value type; types without a
// defined comparison (LOGFONTs, grouped values, unknown types) and items
// without a value match nothing.
bool ItemMatches(WORD ddmId, const OptionItem* item, const void* value) {
    const DevmodeValue& v = item->value;
    if (v.type == DDMTYPE_WORD && ddmId == DDMA_RANGE_SETTING) return true; // one item stands for the range
    DWORD have = ValueBytes(v);
    switch (v.type) {
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD:
        return have >= 2 && ReadNumber(v.data, 2) == ReadNumber(value, 2);
    case DDMTYPE_BYTE:
        return have >= 1 && ReadNumber(v.data, 1) == ReadNumber(value, 1);
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD:
    case DDMTYPE_FONTFIELD:
        return have >= 4 && ReadNumber(v.data, 4) == ReadNumber(value, 4);
    case kValueFloat: {
        if (have < 4) return false;
        float a, b;
        memcpy(&a, v.data, 4);
        memcpy(&b, value, 4);
        return a == b;
    }
    case DDMTYPE_STRING: {
        // The caller's value holds a text pointer only for a setting whose
        // own type is a string: a damaged description may give a numeric
        // setting a string item, whose number must not be taken for a pointer.
        const DMA_ITEM* setting = nullptr;
        if (dma_LookupItem(ddmId, nullptr, &setting) != DMA_OK || setting->wType != DDMTYPE_STRING) return false;
        LPCWSTR text = nullptr;
        memcpy(&text, value, sizeof text);
        return have >= sizeof(WCHAR) && text && lstrcmpW(text, static_cast<LPCWSTR>(v.data)) == 0;
    }
    default:
        return false;
    }
}

// The item of the Option whose value matches (ddma_GetItemDataByDEVMODE):
// the item list in order, each item read by its position.
DddError ddma_GetItemDataByDEVMODE(int load, DFILE* main, DFILE* companion, const Option* option, WORD ddmId,
                                   const void* value, WORD* type, void** record) {
    WORD itemCategory =
        option->head.type == DDD_CAT_PRINTER_OPTION ? DDD_CAT_PRINTER_OPTIONITEM : DDD_CAT_OPTIONITEM;
    for (WORD i = 0; i < option->items.count; ++i) {
        void* item = nullptr;
        DddError status = ddd_GetDataByIndexX(load, main, companion, itemCategory, option->items.e.ids[i], &item);
        if (status != DDD_OK) return status;
        if (ItemMatches(ddmId, static_cast<const OptionItem*>(item), value)) {
            if (type) *type = itemCategory;
            *record = item;
            return DDD_OK;
        }
        ddd_Free(&item, DDD_FREE_OWN_TYPE);
    }
    return DDD_ERR_NOT_FOUND;
}

// ---------------------------------------------------------------- defaults
// Country codes and the value a setting takes for them.
struct CountryValue {
    int code;
    BYTE value;
};
// Paper-size series (4356): 4 inch, 3 A/B and 13/14 inch, 2 A/B and 8K/16K,
// 1 A/B; any other country 0 (A/B and 13 inch).
static constexpr CountryValue kSeriesByCountry[] = {
    {1, 4},   {2, 4},                                                   // North America
    {51, 3},  {52, 3},  {54, 3},  {55, 3}, {56, 3}, {57, 3}, {58, 3}, {593, 3}, // Latin America
    {60, 2},  {62, 2},  {63, 2},  {65, 2}, {66, 2}, {82, 2}, {84, 2}, {86, 2}, {852, 2}, {886, 2}, // Asia
    {81, 1},                                                            // Japan
};
constexpr BYTE kPaperSeriesOther = 0;
// 8K/16K variant (4358): 1 simplified, 0 traditional; other countries keep
// the description's default.
static constexpr CountryValue kVariantByCountry[] = {
    {86, 1}, {852, 1},
    {60, 0}, {62, 0}, {63, 0}, {65, 0}, {66, 0}, {82, 0}, {84, 0}, {886, 0},
};

// Settings with an override of their default.
constexpr WORD kLetter = 1, kA4 = 9;            // paper ids
constexpr WORD kGroupLetter = 3, kGroupA4 = 8;  // standard paper groups
constexpr DWORD kLetterRuleBit = 1u << 22;      // printer-information item 26: Letter or A4 by country

// The user locale's country code read as a number; false when there is none.
bool CountryCode(int* code) {
    WCHAR text[16];
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
    *code = _wtoi(text);
    return true;
}

bool FindCountry(const CountryValue* table, size_t rows, int code, BYTE* value) {
    for (size_t i = 0; i < rows; ++i)
        if (table[i].code == code) {
            *value = table[i].value;
            return true;
        }
    return false;
}

// Does the letter rule of the model say Letter?
bool LetterByRule(DFILE* main) {
    DWORD flags = ddd_GetPrinterInfo_orderedItem_Indirect(main, 26, 4, 0);
    return driver_get_letter_flag((flags & kLetterRuleBit) ? 1 : 0) == LETTER_FLAG_LETTER;
}

// A default being built: the value's block, its size and type.
struct Default {
    void* block;
    DWORD bytes;
    WORD type;
};

// Writes a number into a numeric default in its own width; strings, fonts
// and odd widths keep what the description gave.
void SetNumber(Default& d, DWORD number) {
    if (d.type == DDMTYPE_STRING || d.type == DDMTYPE_LOGFONT) return;
    if (d.bytes == 1 || d.bytes == 2 || d.bytes == 4) memcpy(d.block, &number, d.bytes);
}

void ApplyOverride(DFILE* main, WORD ddmId, Default& d) {
    int code = 0;
    BYTE byCountry = 0;
    switch (ddmId) {
    case DDM_PAPERSIZE:
    case DDM_NONDEV_PAPERSIZE:
        SetNumber(d, LetterByRule(main) ? kLetter : kA4);
        break;
    case DDM_PAPER_COUNTRY:
        SetNumber(d, LetterByRule(main) ? kGroupLetter : kGroupA4);
        break;
    case DDM_PAPER_SERIES:
        if (!CountryCode(&code) || !FindCountry(kSeriesByCountry, std::size(kSeriesByCountry), code, &byCountry))
            byCountry = kPaperSeriesOther;
        SetNumber(d, byCountry);
        break;
    case DDM_8K16K_VARIANT:
        if (CountryCode(&code) && FindCountry(kVariantByCountry, std::size(kVariantByCountry), code, &byCountry))
            SetNumber(d, byCountry);
        break;
    case DDM_FORM_PATH:
        // Without the folder (no resource library) the description's text stays.
        if (LPWSTR folder = vqLib_GetFormDirDefault()) {
            GlobalFree(d.block);
            d.block = folder;
            d.bytes = (DWORD)(lstrlenW(folder) + 1) * sizeof(WCHAR);
            d.type = DDMTYPE_STRING;
        }
        break;
    case DDM_ACCOUNT_MODE:
        SetNumber(d, 1);
        break;
    default:
        break;
    }
}

// The option flag of a printer option: bit (id - 4097) of the standard
// equipment word.
DWORD optionID2optionFlag(WORD ddmId) { return 1u << (ddmId - 4097); }

} // namespace

LPWSTR ddma_CopyText(LPCWSTR text) {
    int chars = lstrlenW(text) + 1;
    auto* copy = (LPWSTR)GlobalAlloc(GMEM_FIXED, (SIZE_T)chars * sizeof(WCHAR));
    if (copy) memcpy(copy, text, (size_t)chars * sizeof(WCHAR));
    return copy;
}

// ---------------------------------------------------------------- ids and categories
void DDMIDtoCategory(WORD ddmId, const void* value, WORD* category, WORD* recordId) {
    WORD c = DDD_CAT_OPTION, id = ddmId;
    for (const CategoryRange& r : kCategoryRanges)
        if (ddmId >= r.first && ddmId <= r.last) {
            c = r.category;
            id = r.recordId ? r.recordId : ddmId;
            break;
        }
    for (const PseudoId& p : kPseudoIds)
        if (ddmId == p.ddmId) {
            c = p.category;
            id = value ? (WORD)ReadNumber(value, 2) : 0;
        }
    if (category) *category = c;
    if (recordId) *recordId = id;
}

// ---------------------------------------------------------------- records of a setting
DddError ddma_GetDataX(int load, DFILE* main, DFILE* companion, WORD ddmId, const void* value, WORD* type,
                       void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    if (!main) return DDD_ERR_FAILURE;
    WORD category = 0, id = 0;
    DDMIDtoCategory(ddmId, value, &category, &id);
    if (category == DDD_CAT_FILEINFO) {
        LPWSTR name = nullptr;
        DddError status = ModelName(main, &name);
        if (status == DDD_OK) *record = name;
        return status;
    }
    if (!IsOptionCategory(category) || !value) {
        DddError status = ddd_GetDataByIDX(load, main, companion, category, id, 0, record);
        if (status == DDD_OK && type) *type = category;
        return status;
    }
    void* option = nullptr;
    DddError status = ddd_GetDataByIDX(DDD_LOAD_ALL, main, companion, category, id, 0, &option);
    if (status != DDD_OK) return status;
    status = ddma_GetItemDataByDEVMODE(load, main, companion, static_cast<Option*>(option), ddmId, value, type,
                                       record);
    ddd_Free(&option, DDD_FREE_OWN_TYPE);
    return status;
}

DddError ddma_GetItemDataX(int load, DFILE* main, DFILE* companion, WORD ddmId, WORD n, WORD* type, void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    if (!main || n == 0) return DDD_ERR_FAILURE;
    WORD category = 0, id = 0;
    DDMIDtoCategory(ddmId, nullptr, &category, &id);
    DddError status = DDD_ERR_NOT_FOUND;
    if (IsOptionCategory(category)) {
        status = ddd_GetDataByIDX(load, main, companion, category, id, n, record);
    } else if (category == DDD_CAT_INPUT_TRAY || category == DDD_CAT_OUTPUT_TRAY || category == DDD_CAT_PAPER) {
        status = ddd_GetDataByIndexX(load, main, companion, category, n, record);
    }
    if (status == DDD_OK && type) *type = TypeOf(*record);
    return status;
}

DddError ddma_GetRefDataX(int load, DFILE* main, DFILE* companion, const void* optionItem, WORD* type,
                          void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    if (!optionItem || !IsItemCategory(TypeOf(optionItem))) return DDD_ERR_FAILURE;
    const auto* item = static_cast<const OptionItem*>(optionItem);
    DddError status = ddd_GetDataByIDX(load, main, companion, item->refCategory, item->refId, 0, record);
    if (status == DDD_OK && type) *type = item->refCategory;
    return status;
}

// ---------------------------------------------------------------- names, values, icons
DddError ddma_GetNameFromDDD(DFILE* main, DFILE* companion, WORD ddmId, const void* value, LPWSTR* name) {
    if (!name) return DDD_ERR_FAILURE;
    *name = nullptr;
    if (ddmId == DDMA_RANGE_SETTING && !value) return DDD_ERR_FAILURE;
    WORD type = 0;
    void* record = nullptr;
    DddError status = ddma_GetDataX(DDD_LOAD_BRIEF, main, companion, ddmId, value, &type, &record);
    if (status != DDD_OK) return status;
    WORD category = 0;
    DDMIDtoCategory(ddmId, value, &category, nullptr);
    if (category == DDD_CAT_FILEINFO) { // the model name is its own record
        *name = static_cast<LPWSTR>(record);
        return DDD_OK;
    }
    if (ddmId == DDMA_RANGE_SETTING) {
        WCHAR digits[8];
        _itow((int)ReadNumber(value, 2), digits, 10);
        *name = ddma_CopyText(digits);
    } else if (LPCWSTR own = ddd_GetNameFromData(record)) {
        *name = ddma_CopyText(own);
    }
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    return *name ? DDD_OK : DDD_ERR_FAILURE;
}

DddError ddma_GetIconData(DFILE* main, DFILE* companion, const void* record, IconRawDataRecord** icon) {
    if (!icon) return DDD_ERR_FAILURE;
    *icon = nullptr;
    if (!record) return DDD_ERR_FAILURE;
    WORD iconId = 0;
    WORD type = TypeOf(record);
    if (IsOptionCategory(type)) {
        iconId = static_cast<const Option*>(record)->iconId;
    } else if (IsItemCategory(type)) {
        iconId = static_cast<const OptionItem*>(record)->iconId;
    } else {
        return DDD_ERR_FAILURE;
    }
    if (iconId == 0) return DDD_ERR_NOT_FOUND;
    void* found = nullptr;
    DddError status = ddd_GetDataByIDX(DDD_LOAD_ALL, main, companion, DDD_CAT_ICON, iconId, 0, &found);
    if (status != DDD_OK) return status;
    auto* source = static_cast<Icon*>(found);
    auto* copy = static_cast<IconRawDataRecord*>(DALLOC_AllocData(source->head.file, DDD_KIND_ICONRAWDATA));
    if (copy) {
        copy->head.id = source->head.id;
        copy->head.selector = source->head.selector;
        copy->icon = source->icon; // the bytes move to the copy
        source->icon = IconRawData{};
    }
    ddd_Free(&found, DDD_CAT_ICON);
    if (!copy) return DDD_ERR_NO_MEMORY;
    *icon = copy;
    return DDD_OK;
}

DddError ddma_GetGUIData(DFILE* main, DFILE* companion, WORD ddmId, WORD n, GUIData** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    WORD category = 0;
    DDMIDtoCategory(ddmId, nullptr, &category, nullptr);
    if (category == DDD_CAT_FILEINFO) return DDD_ERR_FAILURE; // the model name is no record
    WORD type = 0;
    void* source = nullptr;
    DddError status = n ? ddma_GetItemDataX(DDD_LOAD_ALL, main, companion, ddmId, n, &type, &source)
                        : ddma_GetDataX(DDD_LOAD_ALL, main, companion, ddmId, nullptr, &type, &source);
    if (status != DDD_OK) return status;

    const auto* head = static_cast<const DddRecordHead*>(source);
    auto* gui = static_cast<GUIData*>(DALLOC_AllocData(head->file, DDD_KIND_GUIDATA));
    status = gui ? DDD_OK : DDD_ERR_NO_MEMORY;
    if (gui) {
        gui->head.id = head->id;
        gui->head.selector = head->selector;
        LPCWSTR name = ddd_GetNameFromData(source);
        gui->name = ddma_CopyText(name ? name : u"");
        if (!gui->name) status = DDD_ERR_NO_MEMORY;
    }
    if (status == DDD_OK) {
        switch (head->type) {
        case DDD_CAT_PRINTER_OPTIONITEM:
        case DDD_CAT_OPTIONITEM: {
            const DevmodeValue& v = static_cast<const OptionItem*>(source)->value;
            DWORD bytes = ValueBytes(v);
            gui->valueType = v.type;
            if (bytes > 0xFFFF) {
                status = DDD_ERR_FAILURE; // no room in the record's size
            } else if (bytes) {
                gui->value = CopyBytes(v.data, bytes);
                gui->valueSize = (WORD)bytes;
                if (!gui->value) status = DDD_ERR_NO_MEMORY;
            }
            break;
        }
        case DDD_CAT_INPUT_TRAY:
        case DDD_CAT_OUTPUT_TRAY:
        case DDD_CAT_PAPER:
            gui->value = CopyBytes(&head->id, sizeof head->id);
            gui->valueSize = sizeof head->id;
            gui->valueType = DDMTYPE_WORD;
            if (!gui->value) status = DDD_ERR_NO_MEMORY;
            break;
        case DDD_CAT_PRINTER_OPTION:
        case DDD_CAT_OPTION:
            break; // a setting has no value of its own
        default:
            status = DDD_ERR_FAILURE;
            break;
        }
    }
    if (status == DDD_OK && (IsOptionCategory(head->type) || IsItemCategory(head->type))) {
        DddError iconStatus = ddma_GetIconData(main, companion, source, &gui->icon);
        if (iconStatus != DDD_OK && iconStatus != DDD_ERR_NOT_FOUND) status = iconStatus;
    }
    ddd_Free(&source, DDD_FREE_OWN_TYPE);
    if (status != DDD_OK) {
        if (gui) DFREE_FreeGUIData(gui);
        return status;
    }
    *record = gui;
    return DDD_OK;
}

DddError ddma_GetNameAndDEVMODE(DFILE* main, DFILE* companion, WORD ddmId, WORD n, LPWSTR* name, void** value,
                                WORD* type) {
    if (!name || !value) return DDD_ERR_FAILURE;
    *name = nullptr;
    *value = nullptr;
    GUIData* gui = nullptr;
    DddError status = ddma_GetGUIData(main, companion, ddmId, n, &gui);
    if (status != DDD_OK) return status;
    *name = gui->name; // both move out of the record
    *value = gui->value;
    if (type) *type = gui->valueType;
    gui->name = nullptr;
    gui->value = nullptr;
    DFREE_FreeGUIData(gui);
    return DDD_OK;
}

// ---------------------------------------------------------------- defaults
DddError ddma_GetDefaultPDEV(DFILE* main, DFILE* companion, WORD ddmId, void** value, WORD* type) {
    if (!value) return DDD_ERR_FAILURE;
    *value = nullptr;
    WORD category = 0, id = 0;
    DDMIDtoCategory(ddmId, nullptr, &category, &id);
    if (!main || !IsOptionCategory(category)) return DDD_ERR_FAILURE;
    if (id == 0) return DDD_ERR_NOT_FOUND;
    void* option = nullptr;
    DddError status = ddd_GetDataByIDX(DDD_LOAD_BRIEF, main, companion, category, id, 0, &option);
    if (status != DDD_OK) return status;
    const auto* o = static_cast<const Option*>(option);
    void* item = nullptr;
    if (o->defaultItem == 0 || o->defaultItem > o->items.count) {
        status = DDD_ERR_FAILURE;
    } else {
        status = ddd_GetItemDataByIndexX(DDD_LOAD_BRIEF, 1, main, companion, o, 0, nullptr, &item);
    }
    ddd_Free(&option, DDD_FREE_OWN_TYPE);
    if (status != DDD_OK) return status;

    const DevmodeValue& v = static_cast<const OptionItem*>(item)->value;
    Default d{nullptr, ValueBytes(v), v.type};
    if (d.bytes) d.block = CopyBytes(v.data, d.bytes);
    status = d.bytes == 0 ? DDD_ERR_FAILURE : d.block ? DDD_OK : DDD_ERR_NO_MEMORY;
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    if (status != DDD_OK) return status;
    ApplyOverride(main, ddmId, d);
    *value = d.block;
    if (type) *type = d.type;
    return DDD_OK;
}

int ddma_IsDefaultOption(DFILE* main, DFILE*, WORD ddmId) {
    if (ddmId < 4097 || ddmId > 4128) return 1;
    DWORD standard = 0;
    if (ddd_GetPrinterInfo_orderedItem(main, 12, 4, 0, &standard) != DDD_OK) return 1;
    return (standard & optionID2optionFlag(ddmId)) ? 0 : 1;
}
