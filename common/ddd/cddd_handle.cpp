// The printer DDD handle and its conveniences: opening a printer's pair from
// the spooler's driver record, the renderer's temporary handle, and the
// defaults, select lists, papers and model values in BOOL-plus-error-word
// form over ddma_access and ddd_api.
#include "cddd_handle.h"

#include "ddm_ids.h"
#include "dma_api.h"
#include "dma_catalog.h"
#include "preconfig_seam.h"
#include "prn_info.h"

#include <cstring>

namespace {

// The result of an operation: its error word, and 1 for DDD_OK.
BOOL Answer(DddError status, WORD* error) {
    // cdddErrSet accepts a NULL error word, so callers that want just the BOOL may pass none.
    cdddErrSet(status, error);
    return status == DDD_OK;
}

// Both halves of the pair must exist. cddd_Open and cddd_ConvertHandle also use this test on a
// handle they are still building, to catch a failed allocation of the handle or of either half.
bool Usable(const CdddHandle* handle) { return handle && handle->main && handle->companion; }

// A value argument of ddma_GetDataX for a 16-bit value: a whole value
// buffer, so that an item of a wider type reads no byte outside it.
struct ValueBuffer {
    // Starts as zero at full pointer width, so the bytes above the 16-bit value read as 0. The
    // pointer from get() is valid only while the buffer object lives.
    DWORD_PTR bytes = 0;
    explicit ValueBuffer(WORD value) { bytes = value; }
    const void* get() const { return &bytes; }
};

// A printer-information element of 1 or 2 bytes as a number; false when the
// item cannot be read.
bool InfoNumber(const CdddHandle* handle, int item, WORD size, DWORD* value) {
    // size must be 1 or 2, because the local buffer holds two bytes. They are joined low byte
    // first: 0x0F, 0x27 gives 0x270F = 9999. On failure *value keeps what the caller put there.
    if (!Usable(handle)) return false;
    BYTE bytes[2] = {};
    if (ddd_GetPrinterInfo_orderedItem(handle->main, item, size, 0, bytes) != DDD_OK) return false;
    *value = bytes[0] | (size == 2 ? (DWORD)bytes[1] << 8 : 0);
    return true;
}

// Does the paper match the wanted one in the mode?
bool PaperMatches(const Paper* paper, int mode, const CdddPaper* in) {
    switch (mode) {
    case CDDD_SAME_PAPER_ID:
        return paper->head.id == in->id;
    case CDDD_SAME_PAPER_SIZE:
        return cdddIsSamePaperSize(in->width, in->length, paper->lower.x, paper->lower.y);
    case CDDD_SAME_PAPER_NAME:
        // A paper without a name matches no name. cdddSamePaper has already refused a NULL
        // in->name in this mode.
        return paper->name && lstrcmpW(paper->name, in->name) == 0;
    default:
        return false;
    }
}

// The paper item n of the setting stands for (the item itself for the paper
// pseudo id); *paper NULL for an item that stands for no paper.
DddError ItemPaper(CdddHandle* handle, WORD ddmId, WORD n, void** paper) {
    *paper = nullptr;
    void* item = nullptr;
    // A status returned from here is that of the item itself. For an n past the last item it is
    // DDD_ERR_NOT_FOUND, which cdddSamePaper takes as the end of its walk.
    DddError status = ddma_GetItemDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, ddmId, n, nullptr, &item);
    if (status != DDD_OK) return status;
    const auto* head = static_cast<const DddRecordHead*>(item);
    // The item is the paper itself, so it is handed on without being freed and the caller releases
    // it.
    if (head->type == DDD_CAT_PAPER) {
        *paper = item;
        return DDD_OK;
    }
    const auto* optionItem = static_cast<const OptionItem*>(item);
    // The category is tested before refCategory counts, since the cast to OptionItem holds only
    // for the two option item types. For any other record status stays DDD_OK and *paper stays
    // NULL, which the walk skips.
    bool standsForPaper = (head->type == DDD_CAT_PRINTER_OPTIONITEM || head->type == DDD_CAT_OPTIONITEM) &&
                          optionItem->refCategory == DDD_CAT_PAPER;
    if (standsForPaper)
        status = ddma_GetRefDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, item, nullptr, paper);
    // The item was needed only to find its reference. The paper is a record of its own and
    // outlives it.
    ddd_Free(&item, DDD_FREE_OWN_TYPE);
    // A paper that cannot be read matches nothing: the items after it are
    // still tried. Only the end of the list (or no memory) ends the walk.
    if (status != DDD_OK && status != DDD_ERR_NO_MEMORY) {
        *paper = nullptr;
        // Passing on a DDD_ERR_NOT_FOUND of the reference would look to cdddSamePaper like the end
        // of the list and hide the papers behind this item.
        return DDD_OK;
    }
    return status;
}

} // namespace

// ---------------------------------------------------------------- error words
const char* cddd_ErrorName(WORD error) {
    switch (error) {
// Expands to one case for each entry of the error list, so a new entry gets its name here without
// further work. Two entries with the same value would not compile.
#define CDDD_ERROR_NAME(name, value) \
    case value: return #name;
        CDDD_ERROR_LIST(CDDD_ERROR_NAME)
#undef CDDD_ERROR_NAME
    }
    return "CDDD_?";
}

// Folds the DDD status into the few codes of the error word: a status without a case of its own
// becomes CDDD_ERR_FAILURE.
void cdddErrSet(DddError status, WORD* error) {
    if (!error) return;
    switch (status) {
    case DDD_OK: *error = CDDD_ERR_NONE; break;
    case DDD_ERR_NOT_FOUND: *error = CDDD_ERR_NOT_FOUND; break;
    case DDD_ERR_NO_MEMORY: *error = CDDD_ERR_NO_MEMORY; break;
    default: *error = CDDD_ERR_FAILURE; break;
    }
}

// ---------------------------------------------------------------- the handle
LPWSTR cdddGetDllName(HANDLE hPrinter, int kind) {
    // Opens a handle just for this query and closes it again before returning. The name is a
    // separate block that the caller releases with GlobalFree.
    CdddHandle* cddd = hPrinter ? cddd_Open(hPrinter) : nullptr;
    if (!cddd) return nullptr;
    LPWSTR name = nullptr;
    // An empty name counts as no name. It is still an allocated block, so it is freed before NULL
    // is returned.
    if (ddd_GetDLLName(cddd->main, kind, &name) != DDD_OK || (name && !*name)) {
        if (name) GlobalFree(name);
        name = nullptr;
    }
    cddd_Close(cddd);
    return name;
}

LPWSTR cdddGetFileName(HANDLE hPrinter) {
    auto* driver = static_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, 2));
    if (!driver) return nullptr;
    // The path lies inside the driver record, so it is copied before the record is freed. The
    // caller owns the copy.
    LPWSTR path = driver->pDataFile && driver->pDataFile[0] ? ddma_CopyText(driver->pDataFile) : nullptr;
    GlobalFree(driver);
    return path;
}

CdddHandle* cddd_Open(HANDLE hPrinter) {
    LPWSTR path = cdddGetFileName(hPrinter);
    if (!path) return nullptr;
    // Zeroed memory matters here: if a later step fails, cddd_HandleFree sees NULL for the members
    // not yet set and skips them.
    auto* handle = (CdddHandle*)GlobalAlloc(GPTR, sizeof(CdddHandle));
    if (handle) {
        handle->main = (DFILE*)GlobalAlloc(GPTR, sizeof(DFILE));
        handle->companion = (DFILE*)GlobalAlloc(GPTR, sizeof(DFILE));
    }
    // Usable comes first so that ddd_OpenFile gets two allocated structures or is not called at
    // all.
    bool opened = Usable(handle) && ddd_OpenFile(path, 0, handle->main, handle->companion) == DDD_OK;
    GlobalFree(path);
    if (!opened) {
        // Nothing was opened, so the memory is released without ddd_CloseFile.
        cddd_HandleFree(handle);
        return nullptr;
    }
    // The pre-configuration is optional: a model without one is complete.
    if (LPWSTR file = PreConfig_GetPreConfigFileName(handle)) {
        // The model name selects the entry in the pre-configuration file. If either text is
        // missing, preConfig stays NULL and the open still succeeds.
        if (LPWSTR model = cdddGetModelName(handle, nullptr)) {
            handle->preConfig = PreConfig_OpenFileEx(model, file);
            GlobalFree(model);
        }
        GlobalFree(file);
    }
    return handle;
}

BOOL cddd_Close(CdddHandle* handle) {
    if (!Usable(handle)) {
        // A half-built handle has no open pair to close, but its memory is still released. A NULL
        // handle ends here too and gives FALSE.
        cddd_HandleFree(handle);
        return FALSE;
    }
    // The files are closed before their structures are freed. The memory goes even when closing
    // fails; the result then only reports it.
    DddError status = ddd_CloseFile(handle->main, handle->companion);
    cddd_HandleFree(handle);
    return status == DDD_OK;
}

// Releases memory and the pre-configuration but does not close the DDD pair. This is the release
// for a handle from cddd_ConvertHandle, whose files belong to someone else; a handle from
// cddd_Open goes through cddd_Close.
BOOL cddd_HandleFree(CdddHandle* handle) {
    if (!handle) return FALSE;
    if (handle->main) GlobalFree(handle->main);
    if (handle->companion) GlobalFree(handle->companion);
    if (handle->preConfig) PreConfig_CloseFileEx(handle->preConfig);
    GlobalFree(handle);
    return TRUE;
}

CdddHandle* cddd_ConvertHandle(const DFILE* main, const DFILE* companion) {
    if (!main || !companion) return nullptr;
    auto* handle = (CdddHandle*)GlobalAlloc(GPTR, sizeof(CdddHandle));
    if (!handle) return nullptr;
    // These blocks need no zeroing because they are overwritten whole below. The handle itself is
    // zeroed, which leaves preConfig NULL for cddd_HandleFree.
    handle->main = (DFILE*)GlobalAlloc(GMEM_FIXED, sizeof(DFILE));
    handle->companion = (DFILE*)GlobalAlloc(GMEM_FIXED, sizeof(DFILE));
    if (!Usable(handle)) {
        cddd_HandleFree(handle);
        return nullptr;
    }
    // Plain copies: each has its own cursor over the image of the original,
    // which stays the renderer's to close.
    *handle->main = *main;
    *handle->companion = *companion;
    return handle;
}

// ---------------------------------------------------------------- defaults and select lists
BOOL cdddGetDefaultPDEV(CdddHandle* handle, WORD ddmId, void** value, WORD* error) {
    if (!value) return Answer(DDD_ERR_FAILURE, error);
    *value = nullptr;
    if (!Usable(handle)) return Answer(DDD_ERR_FAILURE, error);
    // On success the caller owns the value block and returns it through cdddGetDefaultPDEVFree.
    return Answer(ddma_GetDefaultPDEV(handle->main, handle->companion, ddmId, value, nullptr), error);
}

BOOL cdddGetDefaultPDEVFree(void* value) {
    if (!value) return FALSE;
    GlobalFree(value);
    return TRUE;
}

// Turns the default's block into a value and its type: numbers come back by value, strings and
// LOGFONTs as the block itself. The caller hands both outputs to cdddGetDefaultDataFree, which
// needs the type to tell a pointer from a number. *type is written only on success.
BOOL cdddGetDefaultDataInfo(CdddHandle* handle, WORD ddmId, DWORD_PTR* value, WORD* type, WORD* error) {
    if (!value || !type) return Answer(DDD_ERR_FAILURE, error);
    *value = 0;
    if (!Usable(handle)) return Answer(DDD_ERR_FAILURE, error);
    void* block = nullptr;
    WORD valueType = 0;
    DddError status = ddma_GetDefaultPDEV(handle->main, handle->companion, ddmId, &block, &valueType);
    if (status != DDD_OK) return Answer(status, error);
    *type = valueType;
    if (valueType == DDMTYPE_STRING || valueType == DDMTYPE_LOGFONT) {
        // A LOGFONT is a block as a string is: its 92 bytes do not fit a number.
        *value = (DWORD_PTR)block;
    } else {
        DWORD number = 0;
        // At most four bytes go into a zeroed number, so a shorter block is neither read past its
        // end nor mixed with leftovers: a two-byte block 09 00 gives 9.
        SIZE_T bytes = GlobalSize(block);
        memcpy(&number, block, bytes < sizeof number ? bytes : sizeof number);
        *value = number;
        GlobalFree(block);
    }
    return Answer(DDD_OK, error);
}

BOOL cdddGetDefaultDataFree(DWORD_PTR value, WORD type) {
    // A number owns no memory, and freeing it as a pointer would corrupt the heap; hence the test
    // of the type.
    if ((type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) && value) GlobalFree((void*)value);
    return TRUE;
}

BOOL cdddGetSelectItemInfo(CdddHandle* handle, WORD ddmId, WORD* method, DWORD* count, LPCWSTR* name,
                           Option** option, WORD* error) {
    if (!option) return Answer(DDD_ERR_FAILURE, error);
    *option = nullptr;
    WORD category = 0;
    DDMIDtoCategory(ddmId, nullptr, &category, nullptr);
    // The record is read as an Option below, which is valid only for these two categories, so
    // other settings are refused before loading.
    if (!Usable(handle) || (category != DDD_CAT_PRINTER_OPTION && category != DDD_CAT_OPTION))
        return Answer(DDD_ERR_FAILURE, error);
    void* record = nullptr;
    DddError status =
        ddma_GetDataX(DDD_LOAD_ALL, handle->main, handle->companion, ddmId, nullptr, nullptr, &record);
    if (status != DDD_OK) return Answer(status, error);
    auto* o = static_cast<Option*>(record);
    // The name points into the record and is valid until cdddSelectItemInfoFree releases the
    // option.
    if (method) *method = o->selectionMethod;
    if (count) *count = o->items.count;
    if (name) *name = o->name;
    *option = o;
    return Answer(DDD_OK, error);
}

BOOL cdddSelectItemInfoFree(Option* option) {
    // ddd_Free gets the address of a local copy, so the caller's own pointer is not cleared and
    // must not be used afterwards.
    void* record = option;
    return ddd_Free(&record, DDD_FREE_OWN_TYPE) == DDD_OK;
}

BOOL cdddGetSelectItemData(CdddHandle* handle, WORD ddmId, WORD n, GUIData** data, WORD* error) {
    if (!data) return Answer(DDD_ERR_FAILURE, error);
    *data = nullptr;
    if (!Usable(handle)) return Answer(DDD_ERR_FAILURE, error);
    return Answer(ddma_GetGUIData(handle->main, handle->companion, ddmId, n, data), error);
}

BOOL cdddSelectItemDataFree(GUIData** data) {
    if (!data || !*data) return FALSE;
    // The caller's pointer is cleared before the record is freed, so a second call with the same
    // variable returns FALSE instead of freeing twice.
    void* record = *data;
    *data = nullptr;
    return ddd_Free(&record, DDD_KIND_GUIDATA) == DDD_OK;
}

BOOL cdddGetSelectItemForDataTbl(const GUIData* data, const void** value, LPCWSTR* name, WORD* type,
                                 const IconRawData** icon) {
    if (!data || data->head.type != DDD_KIND_GUIDATA) return FALSE;
    // The outputs are borrowed from data and end with cdddSelectItemDataFree. Each may be NULL
    // when the caller does not want it.
    if (value) *value = data->value;
    if (name) *name = data->name;
    if (type) *type = data->valueType;
    if (icon) *icon = data->icon ? &data->icon->icon : nullptr;
    return TRUE;
}

BOOL cdddSearchItemData(CdddHandle* handle, WORD ddmId, const void* value) {
    if (!Usable(handle) || !value) return FALSE;
    void* record = nullptr;
    WORD type = 0; // left 0 for the model name of setting 1 or 259: a plain block
    // The lookup itself is the test: a record found for the value means the setting has it, and
    // the record is then dropped. Any failure counts as not found.
    if (ddma_GetDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, ddmId, value, &type, &record) != DDD_OK)
        return FALSE;
    ddd_Free(&record, type);
    return TRUE;
}

// ---------------------------------------------------------------- papers
void* cdddGetPaperSizeInfo(CdddHandle* handle, WORD ddmId, WORD value, WORD* type, WORD* error) {
    if (!Usable(handle)) {
        Answer(DDD_ERR_FAILURE, error);
        return nullptr;
    }
    // Two steps: the value selects an item of the setting, then the item's reference leads to the
    // paper. The caller releases the paper with cdddGetPaperSizeInfoFree.
    ValueBuffer wanted(value);
    void* item = nullptr;
    void* paper = nullptr;
    WORD itemType = 0; // left 0 for the model name: a plain block
    DddError status =
        ddma_GetDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, ddmId, wanted.get(), &itemType, &item);
    if (status == DDD_OK) {
        // A plain block (the model name) is no record and refers to nothing.
        status = itemType ? ddma_GetRefDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, item, type, &paper)
                          : DDD_ERR_NOT_FOUND;
        ddd_Free(&item, itemType);
    }
    Answer(status, error);
    return paper;
}

BOOL cdddGetPaperSizeInfoFree(void* paper) { return ddd_Free(&paper, DDD_FREE_OWN_TYPE) == DDD_OK; }

BOOL cdddGetPaperSize(CdddHandle* handle, WORD ddmId, WORD value, WORD* lowerWidth, WORD* lowerLength,
                      WORD* upperWidth, WORD* upperLength, WORD* error) {
    // The inner error word is not asked for, so a value that is not found is answered as
    // CDDD_ERR_FAILURE here, like other failures.
    void* paper = cdddGetPaperSizeInfo(handle, ddmId, value, nullptr, nullptr);
    const POINT* lower = ddd_GetPaperLower(paper);
    const POINT* upper = ddd_GetPaperUpper(paper);
    // The outputs are written only when both limits are there; otherwise they keep their old
    // contents.
    if (lower && upper) {
        if (lowerWidth) *lowerWidth = (WORD)lower->x;
        if (lowerLength) *lowerLength = (WORD)lower->y;
        if (upperWidth) *upperWidth = (WORD)upper->x;
        if (upperLength) *upperLength = (WORD)upper->y;
    }
    if (paper) cdddGetPaperSizeInfoFree(paper);
    return Answer(lower && upper ? DDD_OK : DDD_ERR_FAILURE, error);
}

BOOL cdddGetDefaultPaperSize(CdddHandle* handle, WORD ddmId, WORD* width, WORD* length, WORD* error) {
    DWORD_PTR value = 0;
    WORD type = 0;
    // The error word is already set by the inner call, so it is left as it is.
    if (!cdddGetDefaultDataInfo(handle, ddmId, &value, &type, error)) return FALSE;
    if (type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) { // no paper id
        cdddGetDefaultDataFree(value, type);
        return Answer(DDD_ERR_FAILURE, error);
    }
    return cdddGetPaperSize(handle, ddmId, (WORD)value, width, length, nullptr, nullptr, error);
}

LPWSTR cdddGetDefaultPaperName(CdddHandle* handle, WORD ddmId, WORD* error) {
    DWORD_PTR value = 0;
    WORD type = 0;
    if (!cdddGetDefaultDataInfo(handle, ddmId, &value, &type, error)) return nullptr;
    if (type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) {
        cdddGetDefaultDataFree(value, type);
        Answer(DDD_ERR_FAILURE, error);
        return nullptr;
    }
    // Unlike cdddGetPaperSize, this passes the error word down, so the caller can tell a paper not
    // found from other failures.
    void* paper = cdddGetPaperSizeInfo(handle, ddmId, (WORD)value, nullptr, error);
    if (!paper) return nullptr;
    LPCWSTR own = ddd_GetNameFromData(paper);
    // The name belongs to the paper record, so it is copied before the record is freed.
    LPWSTR name = own ? ddma_CopyText(own) : nullptr;
    cdddGetPaperSizeInfoFree(paper);
    // Tells two cases apart: a paper without a name is a failure, a name that could not be copied
    // is lack of memory.
    Answer(name ? DDD_OK : own ? DDD_ERR_NO_MEMORY : DDD_ERR_FAILURE, error);
    return name;
}

BOOL cdddIsSamePaperSize(LONG width1, LONG length1, LONG width2, LONG length2) {
    constexpr LONG kTolerance = 10; // 1 mm
    // The limit is inclusive: sides 2100 and 2110 match, 2100 and 2111 do not.
    auto near = [](LONG a, LONG b) { return (a > b ? a - b : b - a) <= kTolerance; };
    // Papers turned against each other are compared crosswise: 2100 x 2970 and 2970 x 2100 compare
    // 2100 with 2100 and 2970 with 2970, and match. A square paper has no orientation and also
    // takes the crosswise way, which gives the right answer for it.
    bool sameOrientation = (width1 < length1 && width2 < length2) || (width1 > length1 && width2 > length2);
    if (sameOrientation) return near(width1, width2) && near(length1, length2);
    return near(width1, length2) && near(length1, width2);
}

BOOL cdddSamePaper(CdddHandle* handle, WORD ddmId, int mode, const CdddPaper* in, CdddPaper* out, WORD* error) {
    // Cleared before any check, so cdddSamePaperFree finds nothing to free after a failed call.
    if (out) out->name = nullptr;
    if (!Usable(handle) || !in || !out || (mode == CDDD_SAME_PAPER_NAME && !in->name))
        return Answer(DDD_ERR_FAILURE, error);
    if (mode != CDDD_SAME_PAPER_ID && mode != CDDD_SAME_PAPER_SIZE && mode != CDDD_SAME_PAPER_NAME)
        return Answer(DDD_ERR_NOT_FOUND, error);
    // Items are numbered from 1 and the first match wins. The loop has no count of its own: it
    // ends on a match or on a status other than DDD_OK from ItemPaper.
    for (WORD n = 1;; ++n) {
        void* record = nullptr;
        DddError status = ItemPaper(handle, ddmId, n, &record);
        if (status != DDD_OK) return Answer(status, error); // DDD_ERR_NOT_FOUND past the last item
        const auto* paper = static_cast<const Paper*>(record);
        if (paper && PaperMatches(paper, mode, in)) {
            LPWSTR name = paper->name ? ddma_CopyText(paper->name) : nullptr;
            // A paper without a name is still a match and gives a NULL name; only a failed copy is
            // an error. The other fields are then left unwritten.
            bool copied = name || !paper->name;
            if (copied) {
                out->id = paper->head.id;
                out->width = (WORD)paper->lower.x;
                out->length = (WORD)paper->lower.y;
                out->name = name;
            }
            // Released only after its fields and name have been copied out.
            ddd_Free(&record, DDD_FREE_OWN_TYPE);
            return Answer(copied ? DDD_OK : DDD_ERR_NO_MEMORY, error);
        }
        if (record) ddd_Free(&record, DDD_FREE_OWN_TYPE);
    }
}

void cdddSamePaperFree(CdddPaper* paper) {
    if (!paper || !paper->name) return;
    // Only the name is allocated; the structure itself is the caller's.
    GlobalFree(paper->name);
    paper->name = nullptr;
}

// ---------------------------------------------------------------- model values
LPWSTR cdddGetModelName(CdddHandle* handle, WORD* error) {
    if (!Usable(handle)) {
        Answer(DDD_ERR_FAILURE, error);
        return nullptr;
    }
    // The model name is the record of the setting that names it.
    void* name = nullptr;
    // The result is a plain text block without a record head, so it is released with GlobalFree,
    // as cddd_Open does, and not with ddd_Free.
    Answer(ddma_GetDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, DDM_MODELNAME, nullptr, nullptr, &name),
           error);
    return static_cast<LPWSTR>(name);
}

LPWSTR cdddGetStoredModelName(CdddHandle* handle, WORD* error) {
    LPWSTR name = cdddGetModelName(handle, error);
    const DMA_ITEM* field = nullptr;
    if (name && dma_LookupItem(DDM_MODELNAME, nullptr, &field) == DMA_OK) {
        // dwMax counts bytes and includes the NUL: with 64 bytes there is room for 32 characters,
        // so a name of 32 or more is cut to 31. If the lookup fails, the name is returned uncut.
        DWORD chars = field->dwMax / sizeof(WCHAR);
        if (chars && (DWORD)lstrlenW(name) >= chars) name[chars - 1] = 0;
    }
    return name;
}

int cdddGetPrinterColor(CdddHandle* handle) {
    DWORD color = 0;
    // An unreadable item and a stored 0 both give -1. Of the other values 2 stays 2 and the rest
    // become 1.
    if (!InfoNumber(handle, 5, 1, &color) || color == 0) return -1;
    return color == 2 ? 2 : 1;
}

int cdddGetICMVersion(CdddHandle* handle) {
    DWORD version = 0;
    // 0 can be a stored value, so a failed read is told apart by -1.
    return InfoNumber(handle, 7, 1, &version) ? (int)version : -1;
}

int cdddGetMaxCopies(CdddHandle* handle) {
    DWORD copies = 0;
    // Here a failed read gives 0, the same answer as a stored 0.
    return InfoNumber(handle, 4, 2, &copies) ? (int)copies : 0;
}
