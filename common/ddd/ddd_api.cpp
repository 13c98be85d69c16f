// The DDD access operations: opening a pair, the file information, the
// printer information, records by category, and the record accessors. The
// reading itself is ddd_file (container) and ddd_records (bodies).
//
// The format gates of the accessors test the format version kept in each
// record's head, the format of the file the record was read from; there is
// no process-wide "last opened" version, which would answer for the wrong
// model whenever two are open, as they are in the spooler.
#include "ddd_api.h"

#include "cp_convert.h"

#include <cstring>

namespace {

// The record as T when its type is one of the two given.
template <typename T>
const T* As(const void* record, WORD type, WORD otherType = 0) {
    // Answers nullptr for a null record, so the accessors built on it need only one test for both
    // a missing and a wrong record. Reading the type this way relies on every record passed in
    // starting with its DddRecordHead.
    if (!record) return nullptr;
    WORD t = static_cast<const DddRecordHead*>(record)->type;
    // A zero otherType means that no second type is given; without the test for it, a record whose
    // type is 0 would match each one-type call.
    return t == type || (otherType && t == otherType) ? static_cast<const T*>(record) : nullptr;
}

// Does the file the record was read from have at least this format?
bool From(const void* record, DWORD gate) { return static_cast<const DddRecordHead*>(record)->formatVersion >= gate; }

// Input and output trays share the Tray layout, so both pass here. ddd_GetTrayTRVArg calls As
// itself because it accepts input trays only.
const Tray* AsTray(const void* r) { return As<Tray>(r, DDD_CAT_INPUT_TRAY, DDD_CAT_OUTPUT_TRAY); }
const Paper* AsPaper(const void* r) { return As<Paper>(r, DDD_CAT_PAPER); }
const Font* AsFont(const void* r) { return As<Font>(r, DDD_CAT_FONT); }
const OmbqQuery* AsQuery(const void* r) { return As<OmbqQuery>(r, DDD_CAT_OMBQQUERY); }

// A header name field (64 bytes, NUL-terminated within the field; bounded
// by the field when it is not) as a new UTF-16 string.
LPWSTR NameField(const char (&field)[64]) {
    // One byte longer than the field: a name filling all 64 bytes still gets its terminator at
    // text[64].
    char text[sizeof field + 1];
    memcpy(text, field, sizeof field);
    text[sizeof field] = 0;
    int chars = 0;
    return allocAndCopyMB2WC(0, text, &chars);
}

// The text after the last '.' of the path is "DDD" in any case.
bool HasDddExtension(LPCWSTR path) {
    // The last dot decides, so "model.v2.ddd" passes. With "C:\\x.ddd\\model" the text compared is
    // "ddd\\model", which fails.
    LPCWSTR dot = nullptr;
    for (LPCWSTR p = path; *p; ++p)
        if (*p == u'.') dot = p;
    return dot && lstrcmpiW(dot + 1, u"DDD") == 0;
}

// The companion's path: the main path up to and including its last
// backslash (or slash), then the name; the bare name for a bare main path.
LPWSTR CompanionPath(LPCWSTR mainPath, LPCWSTR name) {
    // Counts the characters of the main path to keep, 0 when it has no separator. For
    // "C:\\m\\a.ddd" the last backslash is at index 4, so cut is 5; the name "b.ddd" then gives a
    // block of 5 + 5 + 1 characters holding "C:\\m\\b.ddd".
    int cut = 0;
    for (int i = 0; mainPath[i]; ++i)
        if (mainPath[i] == u'\\' || mainPath[i] == u'/') cut = i + 1;
    int nameLength = lstrlenW(name);
    auto* path = (LPWSTR)GlobalAlloc(GMEM_FIXED, ((SIZE_T)cut + nameLength + 1) * sizeof(WCHAR));
    if (!path) return nullptr;
    memcpy(path, mainPath, (size_t)cut * sizeof(WCHAR));
    // Copies one character more than the name's length, which brings the terminator of the whole
    // path along.
    memcpy(path + cut, name, ((size_t)nameLength + 1) * sizeof(WCHAR));
    return path;
}

// Needs a main file that is already open, since the companion's name comes from its header.
// Whatever the outcome, main stays open here; closing it after a failure is left to ddd_OpenFile.
DddError OpenCompanion(LPCWSTR mainPath, DFILE* main, DFILE* companion) {
    LPWSTR name = NameField(dfile_Header(main)->companionName);
    if (!name) return DDD_ERR_NO_MEMORY;
    DddError status = DDD_OK;
    // An empty name means a model without companion: the status stays DDD_OK and the companion is
    // never opened.
    if (name[0]) {
        // The field holds a file name only: a directory or drive in it would
        // open a file outside the model's folder.
        LPWSTR path = dfile_IsBareFileName(name) ? CompanionPath(mainPath, name) : nullptr;
        // A null path has two causes, so the name is tested again to tell them apart: a name with
        // a directory or drive is DDD_ERR_FAILURE, a bare name means the allocation failed.
        if (!path) {
            status = dfile_IsBareFileName(name) ? DDD_ERR_NO_MEMORY : DDD_ERR_FAILURE;
        } else {
            status = DFILE_OpenFileX(path, companion, main);
            if (status == DDD_OK) {
                // The companion is open by now, so a rejected version must close it here;
                // ddd_OpenFile closes only the main file when this function fails.
                status = dfile_CheckVersion(companion);
                if (status != DDD_OK) DFILE_CloseFileX(companion);
            }
            GlobalFree(path);
        }
    }
    GlobalFree(name);
    return status;
}

// The value of a TypeSizeValue as its bytes: the inline slot, or the block
// of a longer value. Strings are handed out by each accessor as it says.
const void* ValueBytes(const TypeSizeValue& v) {
    // The result points into the record and is valid only as long as the record is. Strings are
    // kept from the block branch because both callers handle them before calling this.
    return v.owned && v.type != DDD_VALUE_STRING ? (const void*)v.value.block : (const void*)v.value.bytes;
}

// The bitmap of the Image with that id, taken out of its record.
DddError TakeImageBitmap(DFILE* main, DFILE* companion, WORD id, BYTE** bitmap, WORD* word1, WORD* word2) {
    // Loads the whole Image record, detaches its bitmap for the caller and frees the rest. When
    // the load fails *bitmap is not written, so callers set it to null beforehand.
    void* record = nullptr;
    DddError status = DFILE_GetDataByIDX(DDD_LOAD_ALL, main, companion, DDD_CAT_IMAGE, id, 0, &record);
    if (status != DDD_OK) return status;
    auto* image = static_cast<Image*>(record);
    *bitmap = image->bitmap;
    // Clearing the field hands the bitmap over to the caller; otherwise ddd_Free would release it
    // along with the record.
    image->bitmap = nullptr;
    if (word1) *word1 = image->word1;
    if (word2) *word2 = image->word2;
    ddd_Free(&record, DDD_CAT_IMAGE);
    // A record without a bitmap is a failure too, although the two words have been written by
    // then.
    return *bitmap ? DDD_OK : DDD_ERR_FAILURE;
}

} // namespace

// ---------------------------------------------------------------- opening and closing
DddError ddd_OpenFile(LPCWSTR path, DWORD, DFILE* main, DFILE* companion) {
    // Both objects must be closed on entry; an open one is refused rather than opened over.
    if (!path || !main || !companion || main->isOpen || companion->isOpen) return DDD_ERR_FAILURE;
    if (!HasDddExtension(path)) return DDD_ERR_FAILURE;
    DddError status = DFILE_OpenFileX(path, main, nullptr);
    // Errors from opening the main file are narrowed to two, no memory and failure. Statuses from
    // the version check and the companion below pass through unchanged.
    if (status != DDD_OK) return status == DDD_ERR_NO_MEMORY ? status : DDD_ERR_FAILURE;
    // ddd_GetFileInfo later reports this kind as the selector of its record.
    main->kind = DFILE_MAIN;
    status = dfile_CheckVersion(main);
    if (status == DDD_OK) {
        // Set before it is known whether the model has a companion, so the kind alone does not
        // tell that the companion is open; isOpen does.
        companion->kind = DFILE_COMPANION;
        status = OpenCompanion(path, main, companion);
    }
    // Any failure after the main file was opened closes it again, so a failed call leaves the
    // caller nothing to close in main.
    if (status != DDD_OK) DFILE_CloseFileX(main);
    return status;
}

// Closes in the reverse order of opening, and the second close runs even when the first fails. The
// two statuses are combined bit by bit, so two different errors may merge into another value:
// compare the result with DDD_OK only.
DddError ddd_CloseFile(DFILE* main, DFILE* companion) {
    DddError status = DFILE_CloseFileX(companion);
    return status | DFILE_CloseFileX(main);
}

DddError ddd_GetFileInfo(DFILE* file, FileInfo** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    const DddHeader* header = dfile_Header(file);
    if (!header) return DDD_ERR_FAILURE;
    BYTE major = 0, minor = 0;
    WORD build = 0;
    // The version text is parsed before anything is allocated, so a malformed one needs no
    // clean-up.
    if (dfile_ParseVersionText(header->versionText, &major, &minor, &build) != DDD_OK) return DDD_ERR_FAILURE;
    auto* info = static_cast<FileInfo*>(DALLOC_AllocData(file, DDD_CAT_FILEINFO));
    if (!info) return DDD_ERR_NO_MEMORY;
    info->head.selector = file->kind;
    info->baseName = NameField(header->baseName);
    info->modelName = NameField(header->modelName);
    info->companionName = NameField(header->companionName);
    info->major = major;
    info->minor = minor;
    info->build = build;
    info->formatVersion = dfile_FormatVersionOf(header->formatVersion);
    // The three copies are checked together, and a partly filled record goes to DFREE_FreeFileInfo
    // as a whole. An absent companion is an empty string here, not a null pointer, so null means
    // no memory.
    if (!info->baseName || !info->modelName || !info->companionName) {
        DFREE_FreeFileInfo(info);
        return DDD_ERR_NO_MEMORY;
    }
    *record = info;
    return DDD_OK;
}

// ---------------------------------------------------------------- printer information
DddError ddd_GetPrinterInfo_orderedItem(DFILE* file, int item, WORD elementSize, WORD index, void* destination) {
    // Count, element size and the address of the first element come from the item itself; the
    // caller's elementSize is only checked against them.
    WORD count = 0, size = 0;
    const BYTE* first = nullptr;
    DddError status = dfile_PrinterInfoItem(file, item, &count, &size, &first);
    if (status != DDD_OK) return status;
    // The stride is the item's own: another size would read neighbouring
    // elements or items as this one.
    if (!destination || size == 0 || elementSize != size || index >= count) return DDD_ERR_FAILURE;
    // Element 3 of a 2-byte item is copied from offset 6. The cast makes the product unsigned
    // 32-bit, which holds even 65535 * 65535, where a plain int would overflow.
    memcpy(destination, first + (DWORD)index * size, size);
    return DDD_OK;
}

DWORD ddd_GetPrinterInfo_orderedItem_Indirect(DFILE* file, int item, WORD elementSize, WORD index) {
    // Starts zeroed, so elements shorter than four bytes come out zero-extended.
    BYTE bytes[4] = {};
    if (elementSize == 0 || elementSize > 4) return 0;
    // Any failure answers 0, which looks the same as a stored 0. Callers that must tell them apart
    // need ddd_GetPrinterInfo_orderedItem.
    if (ddd_GetPrinterInfo_orderedItem(file, item, elementSize, index, bytes) != DDD_OK) return 0;
    // Puts the bytes together with the lowest first, whatever the processor's own order: the
    // 2-byte element 34 12 (hex) becomes 0x1234.
    return (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16) | ((DWORD)bytes[3] << 24);
}

DddError ddd_GetPrinterInfo_allItems(DFILE* file, int item, WORD elementSize, WORD* count, void** array) {
    if (!count || !array) return DDD_ERR_FAILURE;
    *count = 0;
    *array = nullptr;
    WORD n = 0, size = 0;
    const BYTE* first = nullptr;
    DddError status = dfile_PrinterInfoItem(file, item, &n, &size, &first);
    if (status != DDD_OK) return status;
    // Tested before the empty case, so a wrong element size fails even for an item without
    // elements.
    if (size == 0 || elementSize != size) return DDD_ERR_FAILURE;
    // An item without elements is a success with count 0 and a null array; callers must not take
    // the null array for an error.
    if (n == 0) return DDD_OK;
    // The copy belongs to the caller and is a GlobalAlloc block. Count and array are written only
    // once it is filled, so on failure they stay 0 and null.
    void* copy = GlobalAlloc(GMEM_FIXED, (SIZE_T)n * size);
    if (!copy) return DDD_ERR_NO_MEMORY;
    memcpy(copy, first, (size_t)n * size);
    *count = n;
    *array = copy;
    return DDD_OK;
}

DddError ddd_GetPrinterInfo_orderedString(DFILE* file, int item, WORD index, LPWSTR* string) {
    if (!string) return DDD_ERR_FAILURE;
    *string = nullptr;
    const BYTE* stored = nullptr;
    WORD length = 0;
    DddError status = dfile_PrinterInfoStringBytes(file, item, index, &stored, &length);
    if (status != DDD_OK) return status;
    // A stored length of 0 still yields an allocated string to be freed, so on success *string is
    // never null in this branch.
    if (length == 0) {
        *string = (LPWSTR)GlobalAlloc(GPTR, sizeof(WCHAR)); // no text: an empty string
        return *string ? DDD_OK : DDD_ERR_NO_MEMORY;
    }
    // Receives the decoded size, which this function does not pass on.
    WORD bytes = 0;
    return dfile_DecodeStoredString(file, stored, length, string, &bytes);
}

LPWSTR ddd_GetPrinterInfo_orderedString_Indirect(DFILE* file, int item, WORD index) {
    LPWSTR string = nullptr;
    // The status can be dropped because the call clears the string before it can fail: null stands
    // for every failure.
    ddd_GetPrinterInfo_orderedString(file, item, index, &string);
    return string;
}

DddError ddd_GetDLLName(DFILE* file, int kind, LPWSTR* name) {
    if (!name) return DDD_ERR_FAILURE;
    *name = nullptr;
    // Kinds 0 to 5 each have an item of their own, 17 to 22, so kind 3 reads item 20.
    if (kind >= 0 && kind <= 5) return ddd_GetPrinterInfo_orderedString(file, 17 + kind, 0, name);
    // Kinds 6 to 9 share item 39 as its elements 0 to 3, so kind 8 reads element 2.
    if (kind >= 6 && kind <= 9) return ddd_GetPrinterInfo_orderedString(file, 39, (WORD)(kind - 6), name);
    // Kind 12 follows as element 4 of the same item. Kinds 10 and 11 have no element and fall
    // through to the failure.
    if (kind == 12) return ddd_GetPrinterInfo_orderedString(file, 39, 4, name);
    return DDD_ERR_FAILURE;
}

DddError ddd_GetRegistry(DFILE* file, int which, LPWSTR* string) {
    if (!string) return DDD_ERR_FAILURE;
    *string = nullptr;
    if (which != 0 && which != 1) return DDD_ERR_FAILURE;
    return ddd_GetPrinterInfo_orderedString(file, which == 0 ? 33 : 36, 0, string);
}

BYTE* ddd_GetPrinterLogoBitmap(DFILE* main, DFILE* companion, WORD* word1, WORD* word2) {
    WORD id = 0;
    // The first 2-byte element of item 1 is the id of the logo's Image record. The id is read from
    // the main file, but the image is looked up with both files.
    if (ddd_GetPrinterInfo_orderedItem(main, 1, 2, 0, &id) != DDD_OK) return nullptr;
    BYTE* bitmap = nullptr;
    // The status is not needed: bitmap stays null on every failure. A bitmap handed out belongs to
    // the caller.
    TakeImageBitmap(main, companion, id, &bitmap, word1, word2);
    return bitmap;
}

// ---------------------------------------------------------------- records by category
WORD ddd_GetNumOfData(DFILE* file, WORD category) {
    // Counts the table of the given file only. A result of 0 covers both an empty table and one
    // that cannot be found.
    DWORD table = 0;
    WORD count = 0;
    return dfile_GetTable(file, category, &table, &count) == DDD_OK ? count : 0;
}

DddError ddd_GetDataByIndexX(int load, DFILE* main, DFILE* companion, WORD category, WORD n, void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    if (!main || n == 0) return DDD_ERR_FAILURE;
    DFILE* at = nullptr;
    // Finds the n-th record, counted from 1, and sets `at` to the file holding it. DFILE_GetData
    // is not given n, so it depends on the position left here: nothing may move that file between
    // the two calls.
    DddError status = DFILE_GotoData(main, companion, category, n, &at);
    if (status != DDD_OK) return status;
    return DFILE_GetData(load, at, main, companion, category, record);
}

DddError ddd_GetDataByIDX(int load, DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber,
                          void** record) {
    return DFILE_GetDataByIDX(load, main, companion, category, id, itemNumber, record);
}

DddError ddd_GetItemDataByIndexX(int load, int useDefault, DFILE* main, DFILE* companion, const void* option, WORD n,
                                 WORD* type, void** record) {
    if (!record) return DDD_ERR_FAILURE;
    *record = nullptr;
    const Option* o = As<Option>(option, DDD_CAT_PRINTER_OPTION, DDD_CAT_OPTION);
    // With useDefault set n is ignored and may be 0; otherwise n counts from 1.
    if (!o || (!useDefault && n == 0)) return DDD_ERR_FAILURE;
    WORD number = useDefault ? o->defaultItem : n;
    // A default of 0 or a number past the end of the list is DDD_ERR_NOT_FOUND, unlike an explicit
    // n of 0, which fails as a bad argument above.
    if (number == 0 || number > o->items.count) return DDD_ERR_NOT_FOUND;
    // The items of a printer option are kept in a category of their own, so the category follows
    // from the option's type.
    WORD category = o->head.type == DDD_CAT_PRINTER_OPTION ? DDD_CAT_PRINTER_OPTIONITEM : DDD_CAT_OPTIONITEM;
    // Item numbers count from 1 and the id list from 0: item 3 uses ids[2].
    DddError status = DFILE_GetDataByIDX(load, main, companion, category, o->items.e.ids[number - 1], 0, record);
    if (status == DDD_OK && type) *type = category;
    return status;
}

DddError ddd_GetNameFromDDD(DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber, LPWSTR* name) {
    if (!name) return DDD_ERR_FAILURE;
    *name = nullptr;
    DFILE* at = nullptr;
    // Passed by address because the lookup may change it; the name must then be read with the
    // category it leaves, not with the one asked for.
    WORD categoryAt = category;
    DddError status = DFILE_GotoDataByID(main, companion, category, id, itemNumber, &at, &categoryAt);
    if (status != DDD_OK) return status;
    return DFILE_GetNameFromDDD(at, categoryAt, name);
}

LPCWSTR ddd_GetNameFromData(const void* record) {
    if (!record) return nullptr;
    // The type picks the structure to read the name from. The pointer belongs to the record and
    // must not be freed or used after it.
    switch (static_cast<const DddRecordHead*>(record)->type) {
    case DDD_CAT_PRINTER_OPTION:
    case DDD_CAT_OPTION:
        return static_cast<const Option*>(record)->name;
    case DDD_CAT_INPUT_TRAY:
    case DDD_CAT_OUTPUT_TRAY:
        return static_cast<const Tray*>(record)->name;
    case DDD_CAT_PAPER:
        return static_cast<const Paper*>(record)->name;
    case DDD_CAT_FONT:
        return static_cast<const Font*>(record)->name;
    case DDD_CAT_PRINTER_OPTIONITEM:
    case DDD_CAT_OPTIONITEM:
        return static_cast<const OptionItem*>(record)->name;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- Tray
const POINT* ddd_GetTrayLowerPaper(const void* tray) {
    const Tray* t = AsTray(tray);
    return t ? &t->lower : nullptr;
}

const POINT* ddd_GetTrayUpperPaper(const void* tray) {
    const Tray* t = AsTray(tray);
    return t ? &t->upper : nullptr;
}

namespace {
// Element n (1-based) of a list of ids.
DddError IdAt(const DddList& list, WORD n, const WORD** entry) {
    // Number 0 is a bad argument, while a number past the end is DDD_ERR_NOT_FOUND, so a caller
    // can count up from 1 until that status ends the list.
    if (n == 0) return DDD_ERR_FAILURE;
    if (n > list.count) return DDD_ERR_NOT_FOUND;
    *entry = &list.e.ids[n - 1];
    return DDD_OK;
}
} // namespace

DddError ddd_GetAcceptablePaperID(const void* tray, WORD n, const WORD** entry) {
    const Tray* t = AsTray(tray);
    if (!t || !entry) return DDD_ERR_FAILURE;
    // Hands out a pointer into the tray's own list, valid while the tray is;
    // ddd_GetAcceptableFeedID copies the id instead.
    return IdAt(t->papers, n, entry);
}

DddError ddd_GetAcceptableFeedID(const void* tray, WORD n, WORD* id) {
    const Tray* t = AsTray(tray);
    const WORD* entry = nullptr;
    if (!t || !id) return DDD_ERR_FAILURE;
    DddError status = IdAt(t->feeds, n, &entry);
    if (status == DDD_OK) *id = *entry;
    return status;
}

DddError ddd_GetTrayTRVArg(const void* tray, WORD* value) {
    const Tray* t = As<Tray>(tray, DDD_CAT_INPUT_TRAY);
    if (!t || !value) return DDD_ERR_FAILURE;
    *value = t->trvArg;
    return DDD_OK;
}

DddError ddd_GetTrayDuplexAvailability(const void* tray, BYTE* availability) {
    const Tray* t = AsTray(tray);
    // From reads the record's head without a null test, so it has to come after the test of t. A
    // tray from a format before DDD_FORMAT_DUPLEX fails and leaves the output untouched.
    if (!t || !availability || !From(t, DDD_FORMAT_DUPLEX)) return DDD_ERR_FAILURE;
    *availability = t->duplex;
    return DDD_OK;
}

// ---------------------------------------------------------------- Paper
const POINT* ddd_GetPaperLower(const void* paper) {
    const Paper* p = AsPaper(paper);
    return p ? &p->lower : nullptr;
}

const POINT* ddd_GetPaperUpper(const void* paper) {
    const Paper* p = AsPaper(paper);
    return p ? &p->upper : nullptr;
}

const POINT* ddd_GetImageableSizeLower(const void* paper) {
    const Paper* p = AsPaper(paper);
    return p ? &p->imageableLower : nullptr;
}

const POINT* ddd_GetImageableSizeUpper(const void* paper) {
    const Paper* p = AsPaper(paper);
    return p ? &p->imageableUpper : nullptr;
}

DddError ddd_GetMarginDefault(const void* paper, const POINT** first, const POINT** second) {
    const Paper* p = AsPaper(paper);
    if (!p || !first || !second) return DDD_ERR_FAILURE;
    *first = &p->marginFirst;
    *second = &p->marginSecond;
    return DDD_OK;
}

WORD ddd_GetPortraitArg(const void* paper) {
    const Paper* p = AsPaper(paper);
    // 0 is also the answer for a record that is not a paper.
    return p ? p->portraitArg : 0;
}

// Note the order of the outputs: upper comes before lower, and as both have the same type the
// compiler will not catch a swap.
DddError ddd_GetPaperDuplexAvailability(const void* paper, BYTE* availability, const POINT** upper,
                                        const POINT** lower) {
    const Paper* p = AsPaper(paper);
    if (!p || !availability || !upper || !lower || !From(p, DDD_FORMAT_DUPLEX)) return DDD_ERR_FAILURE;
    *availability = p->duplex;
    *upper = &p->duplexUpper;
    *lower = &p->duplexLower;
    return DDD_OK;
}

// ---------------------------------------------------------------- Font and typed values
DddError ddd_GetSubstFontName(const void* font, WORD n, LPCWSTR* name) {
    const Font* f = AsFont(font);
    if (!f || !name || n == 0) return DDD_ERR_FAILURE;
    if (n > f->faceCount) return DDD_ERR_NOT_FOUND;
    *name = f->faces[n - 1];
    return DDD_OK;
}

const BYTE* ddd_GetQFMData(const void* font) {
    const Font* f = AsFont(font);
    return f ? f->qfm : nullptr;
}

DWORD ddd_GetQFMSize(const void* font) {
    const Font* f = AsFont(font);
    return f ? f->qfmSize : 0;
}

namespace {
// The typed values of a Font or an OmbqQuery; false for other records.
bool TypedValues(const void* record, WORD* count, const TypeSizeValue** values) {
    // A Font keeps count and array in fields of its own, an OmbqQuery in a list; from here on both
    // look alike to the callers.
    if (const Font* f = AsFont(record)) {
        *count = f->valueCount;
        *values = f->values;
        return true;
    }
    if (const OmbqQuery* q = AsQuery(record)) {
        *count = q->values.count;
        *values = q->values.e.values;
        return true;
    }
    return false;
}
} // namespace

DddError ddd_GetNumOfDataEx(const void* record, WORD* count) {
    const TypeSizeValue* values = nullptr;
    if (!count || !TypedValues(record, count, &values)) return DDD_ERR_FAILURE;
    return DDD_OK;
}

DddError ddd_GetDataEx(const void* record, WORD n, WORD* size, WORD* type, const void** value) {
    WORD count = 0;
    const TypeSizeValue* values = nullptr;
    if (!size || !type || !value || !TypedValues(record, &count, &values)) return DDD_ERR_FAILURE;
    // A number past the end is DDD_ERR_FAILURE here, not the DDD_ERR_NOT_FOUND of
    // ddd_GetSubstFontName, so a loop should take its limit from ddd_GetNumOfDataEx.
    if (n == 0 || n > count) return DDD_ERR_FAILURE;
    // For a string *value becomes the text pointer itself; for other types it points to the
    // value's bytes. Both live with the record.
    const TypeSizeValue& v = values[n - 1];
    *size = v.size;
    *type = v.type;
    *value = v.type == DDD_VALUE_STRING ? (const void*)v.value.text : ValueBytes(v);
    return DDD_OK;
}

// ---------------------------------------------------------------- Tolm, additional flags, PaperType
LPCWSTR ddd_GetTOLMCommand(const void* tolm) {
    const TolmRecord* t = As<TolmRecord>(tolm, DDD_CAT_TOLM);
    return t ? t->command : nullptr;
}

LPCWSTR ddd_GetTOLMArgument(const void* tolm) {
    const TolmRecord* t = As<TolmRecord>(tolm, DDD_CAT_TOLM);
    return t ? t->argument : nullptr;
}

DddError ddd_GetAdditionalFlag(const void* record, WORD* flag) {
    if (!record || !flag) return DDD_ERR_FAILURE;
    // Each record type has its own format gate, since the flag did not enter all of them at the
    // same format. A record of the right type but too old a format fails at once, with *flag
    // untouched.
    if (const Paper* p = AsPaper(record)) {
        if (!From(p, DDD_FORMAT_ADDITIONAL_FLAG)) return DDD_ERR_FAILURE;
        *flag = p->additionalFlag;
    } else if (const TolmRecord* t = As<TolmRecord>(record, DDD_CAT_TOLM)) {
        if (!From(t, DDD_FORMAT_ADDITIONAL_FLAG)) return DDD_ERR_FAILURE;
        *flag = t->additionalFlag;
    } else if (const Font* f = AsFont(record)) {
        if (!From(f, DDD_FORMAT_FONT_FLAG)) return DDD_ERR_FAILURE;
        *flag = f->additionalFlag;
    } else if (const OmbqQuery* q = AsQuery(record)) {
        if (!From(q, DDD_FORMAT_QUERY_FLAG)) return DDD_ERR_FAILURE;
        *flag = q->flags;
    } else {
        return DDD_ERR_FAILURE;
    }
    return DDD_OK;
}

DddError ddd_GetPaperTypeDuplexAvailability(const void* paperType, BYTE* availability) {
    const PaperType* p = As<PaperType>(paperType, DDD_CAT_PAPERTYPE);
    if (!p || !availability || !From(p, DDD_FORMAT_DUPLEX)) return DDD_ERR_FAILURE;
    *availability = p->duplex;
    return DDD_OK;
}

// ---------------------------------------------------------------- Favorite
DddError ddd_GetFavoriteSettingNum(const void* favorite, WORD* count) {
    const Favorite* f = As<Favorite>(favorite, DDD_CAT_FAVORITE);
    if (!f || !count || !From(f, DDD_FORMAT_FAVORITE)) return DDD_ERR_FAILURE;
    *count = f->settingCount;
    return DDD_OK;
}

DddError ddd_GetFavoriteSetting(const void* favorite, WORD n, WORD* ddmId, WORD* size, WORD* type,
                                const void** value) {
    const Favorite* f = As<Favorite>(favorite, DDD_CAT_FAVORITE);
    if (!f || !ddmId || !size || !type || !value || n == 0 || !From(f, DDD_FORMAT_FAVORITE)) return DDD_ERR_FAILURE;
    // Past the last setting the status is DDD_ERR_NOT_FOUND, which can end a loop counting up from
    // 1.
    if (n > f->settingCount) return DDD_ERR_NOT_FOUND;
    // For a string *value gets the address of the text pointer, one level more than in
    // ddd_GetDataEx, so the caller must dereference it once to reach the text.
    const FavoriteSetting& s = f->settings[n - 1];
    *ddmId = s.ddmId;
    *size = s.value.size;
    *type = s.value.type;
    *value = s.value.type == DDD_VALUE_STRING ? (const void*)&s.value.value.text : ValueBytes(s.value);
    return DDD_OK;
}

// ---------------------------------------------------------------- OmbqQuery, ImCondition
DddError ddd_GetQueryString(const void* query, WORD n, LPCWSTR* string) {
    const OmbqQuery* q = AsQuery(query);
    // The string handed out stays in the query record; a number past the end is a plain failure
    // here.
    if (!q || !string || n == 0 || n > q->names.count) return DDD_ERR_FAILURE;
    *string = q->names.e.strings[n - 1].text;
    return DDD_OK;
}

DddError ddd_GetImageFromImageCondition(DFILE* main, DFILE* companion, const void* condition, SHORT* x, SHORT* y,
                                        BYTE** bitmap) {
    // Outputs are cleared before any check, so even a wrong record leaves zeros and a null bitmap.
    // A null output is tolerated only here; the check below then fails the call.
    if (x) *x = 0;
    if (y) *y = 0;
    if (bitmap) *bitmap = nullptr;
    const ImCondition* c = As<ImCondition>(condition, DDD_CAT_IMCONDITION);
    if (!c || !x || !y || !bitmap) return DDD_ERR_FAILURE;
    // The position is filled in only after the bitmap was obtained, so on failure x and y remain
    // 0. The caller owns the bitmap.
    DddError status = TakeImageBitmap(main, companion, c->placement.imageId, bitmap, nullptr, nullptr);
    if (status != DDD_OK) return status;
    *x = c->placement.x;
    *y = c->placement.y;
    return DDD_OK;
}

// The kind is an item of the main file; the companion is not read.
int vqLib_WhatDevice(DFILE* ddd, DFILE*) {
    if (!ddd) return 0;
    // Element 0 of item 23 is read as one byte. The indirect read answers 0 on failure, so an item
    // that cannot be read counts as VQ_DEVICE_PRINTER; 0 is returned only for a null file or a
    // stored value above 1.
    switch (ddd_GetPrinterInfo_orderedItem_Indirect(ddd, 23, 1, 0)) {
    case 0:
        return VQ_DEVICE_PRINTER;
    case 1:
        return VQ_DEVICE_FAX;
    default:
        return 0;
    }
}
