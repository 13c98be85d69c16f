// Spooler forms and DDD papers: two-call spooler queries whose answers are
// checked before use, form numbers to names and DDD paper ids through the
// paper-size setting's items, and form sizes in tenths of a millimetre. It
// adds, changes and deletes no form.
#include "form_papers.h"

#include "cddd_handle.h"
#include "ddm_ids.h"

#include <cstdint>
#include <cstring>

namespace {

// ---------------------------------------------------------------- two-call queries
// How a two-call spooler query ended.
enum class Fetch {
    kOk,       // the block holds the answer
    kNoBuffer, // the size query did not fail with ERROR_INSUFFICIENT_BUFFER
    kEmpty,    // the size query asked for 0 bytes
    kFailed,   // the second call failed
    kNoMemory, // the block could not be allocated
};

// A size query without a buffer, then the answer into a zeroed block of
// the size asked for. query is (buffer, its size, &needed) -> BOOL.
template <class Query> Fetch FetchBlock(Query query, BYTE** block, DWORD* size) {
    *block = nullptr;
    *size = 0;
    DWORD needed = 0;
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return Fetch::kNoBuffer;
    if (needed == 0) return Fetch::kEmpty;
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (!buffer) return Fetch::kNoMemory;
    DWORD filled = 0;
    if (!query(buffer, needed, &filled)) {
        GlobalFree(buffer);
        return Fetch::kFailed;
    }
    *block = buffer;
    *size = needed;
    return Fetch::kOk;
}

// Does the name lie whole, terminated, in [block, block + size)? The
// spooler's strings are read no further than the block it filled: false
// for a NULL name, one outside the block or misaligned, or one without a
// terminator before the block's end.
bool NameInBlock(LPCWSTR name, const void* block, DWORD size) {
    auto start = reinterpret_cast<uintptr_t>(block);
    auto at = reinterpret_cast<uintptr_t>(name);
    if (!name || at < start || at >= start + size || (at - start) % sizeof(WCHAR) != 0) return false;
    size_t room = (start + size - at) / sizeof(WCHAR);
    for (size_t n = 0; n < room; ++n)
        if (name[n] == 0) return true;
    return false;
}

// The printer's checked form list, freed by the destructor.
struct FormList {
    FORM_INFO_1W* forms = nullptr;
    DWORD count = 0;
    int result = FORM_BAD_ARGUMENT;

    explicit FormList(HANDLE hPrinter) {
        DWORD needed = 0;
        result = MyEnumForms(hPrinter, &forms, &needed, &count);
    }
    ~FormList() {
        if (forms) GlobalFree(forms);
    }
    FormList(const FormList&) = delete;
    FormList& operator=(const FormList&) = delete;

    // Form k (1-based), NULL beyond the list or when it was not read.
    const FORM_INFO_1W* Form(DWORD formId) const {
        return result == FORM_FOUND && formId >= 1 && formId <= count ? &forms[formId - 1] : nullptr;
    }
    // Form k with the result of the lookup: the list's when it was not
    // read, FORM_NOT_FOUND beyond it.
    int Find(DWORD formId, const FORM_INFO_1W** form) const {
        *form = Form(formId);
        return result != FORM_FOUND ? result : *form ? FORM_FOUND : FORM_NOT_FOUND;
    }
};

// ---------------------------------------------------------------- the paper-size setting
// The 16-bit value of a paper-size item; false when it holds fewer bytes.
bool ItemValue(const OptionItem* item, WORD* value) {
    const DevmodeValue& v = item->value;
    if (!v.data || (DWORD)v.size * v.count < sizeof(WORD)) return false;
    memcpy(value, v.data, sizeof(WORD)); // data in the image is not aligned
    return true;
}

// Reads the paper-size setting's items in order (load flag 0) and hands
// each to visit (item) -> true to go on. The status of the read that ended
// the walk (DDD_ERR_NOT_FOUND after the last item), or DDD_OK when visit
// stopped it.
template <class Visit> DddError WalkPaperItems(CdddHandle* handle, Visit visit) {
    for (WORD n = 1; n != 0; ++n) {
        void* record = nullptr;
        DddError status =
            ddma_GetItemDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, DDM_PAPERSIZE, n, nullptr, &record);
        if (status != DDD_OK) return status;
        bool goOn = visit(static_cast<const OptionItem*>(record));
        ddd_Free(&record, DDD_FREE_OWN_TYPE);
        if (!goOn) return DDD_OK;
    }
    return DDD_ERR_NOT_FOUND;
}

// The result of a walk that a failed read ended: its status word, but 0
// for DDD_ERR_FAILURE, whose 1 is FORM_FOUND's value and would pass for a
// paper found.
int ReadFailure(DddError status) { return status == DDD_ERR_FAILURE ? 0 : (int)status; }

// The paper id of the first item whose paper is named `name`, as
// form_GetPaperIDByFormID gives it.
int PaperIdByName(CdddHandle* handle, LPCWSTR name, WORD* paperId) {
    int result = FORM_NOT_FOUND;
    DddError status = WalkPaperItems(handle, [&](const OptionItem* item) {
        void* paper = nullptr;
        DddError read = ddma_GetRefDataX(DDD_LOAD_BRIEF, handle->main, handle->companion, item, nullptr, &paper);
        if (read != DDD_OK) {
            result = ReadFailure(read);
            return false;
        }
        LPCWSTR own = ddd_GetNameFromData(paper);
        WORD value = 0;
        if (!own) {
            result = 0; // a paper without a name ends the walk
        } else if (lstrcmpW(own, name) == 0) {
            result = ItemValue(item, &value) ? FORM_FOUND : 0;
            if (result == FORM_FOUND) *paperId = value;
        }
        ddd_Free(&paper, DDD_FREE_OWN_TYPE);
        return own && result == FORM_NOT_FOUND;
    });
    return status == DDD_OK ? result : ReadFailure(status);
}

// A form length in thousandths of a millimetre as tenths; false when it is
// negative or does not fit 16 bits.
bool Tenths(LONG micrometres, WORD* tenths) {
    if (micrometres < 0 || micrometres / 100 > 0xFFFF) return false;
    *tenths = (WORD)(micrometres / 100);
    return true;
}

} // namespace

// ---------------------------------------------------------------- results
const char* form_ResultName(int result) {
    switch (result) {
#define FORM_RESULT_NAME(name, value) \
    case value: return #name;
        FORM_RESULT_LIST(FORM_RESULT_NAME)
#undef FORM_RESULT_NAME
    }
    return "FORM_?";
}

// ---------------------------------------------------------------- the form list
bool form_CheckList(const void* block, DWORD size, DWORD count) {
    if (!block || count == 0 || (uint64_t)count * sizeof(FORM_INFO_1W) > size) return false;
    const auto* forms = static_cast<const FORM_INFO_1W*>(block);
    for (DWORD i = 0; i < count; ++i)
        if (!NameInBlock(forms[i].pName, block, size)) return false;
    return true;
}

int MyEnumForms(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
    if (forms) *forms = nullptr;
    if (needed) *needed = 0;
    if (count) *count = 0;
    if (!forms || !needed || !count) return FORM_BAD_ARGUMENT;
    DWORD returned = 0;
    BYTE* block = nullptr;
    DWORD size = 0;
    Fetch fetched = FetchBlock(
        [&](LPBYTE buffer, DWORD bytes, DWORD* asked) {
            return EnumFormsW(hPrinter, 1, buffer, bytes, asked, &returned);
        },
        &block, &size);
    if (fetched == Fetch::kNoMemory) return FORM_BAD_ARGUMENT;
    if (fetched != Fetch::kOk) return FORM_NO_FORMS;
    if (!form_CheckList(block, size, returned)) {
        GlobalFree(block);
        return FORM_NO_FORMS;
    }
    *forms = reinterpret_cast<FORM_INFO_1W*>(block);
    *needed = size;
    *count = returned;
    return FORM_FOUND;
}

int GetDatabaseFormNameByID(HANDLE hPrinter, DWORD formId, LPWSTR* name) {
    if (name) *name = nullptr;
    if (!hPrinter || formId == 0 || !name) return FORM_BAD_ARGUMENT;
    FormList list(hPrinter);
    const FORM_INFO_1W* form = nullptr;
    int result = list.Find(formId, &form);
    if (result != FORM_FOUND) return result;
    *name = ddma_CopyText(form->pName);
    return *name ? FORM_FOUND : FORM_BAD_ARGUMENT;
}

LPWSTR GetFormNameByID(HANDLE hPrinter, DWORD formId) {
    LPWSTR name = nullptr;
    GetDatabaseFormNameByID(hPrinter, formId, &name);
    return name;
}

BOOL IsSystemBuiltinPaperID(HANDLE hPrinter, DWORD formId) {
    if (!hPrinter || formId == 0) return FALSE;
    FormList list(hPrinter);
    const FORM_INFO_1W* form = list.Form(formId);
    return form && (form->Flags & FORM_BUILTIN) ? TRUE : FALSE;
}

DWORD GetSystemBuiltinPaperID(HANDLE hPrinter, LPCWSTR name) {
    if (!hPrinter || !name) return 0;
    FormList list(hPrinter);
    for (DWORD k = 1; const FORM_INFO_1W* form = list.Form(k); ++k)
        if (lstrcmpW(form->pName, name) == 0) return form->Flags & FORM_BUILTIN ? k : 0;
    return 0;
}

// ---------------------------------------------------------------- DDD papers
BOOL CheckPaperIDinDDD(HANDLE hPrinter, WORD paperId) {
    CdddHandle* handle = cddd_Open(hPrinter);
    if (!handle) return FALSE;
    bool offered = false;
    WalkPaperItems(handle, [&](const OptionItem* item) {
        WORD value = 0;
        offered = ItemValue(item, &value) && value == paperId;
        return !offered;
    });
    cddd_Close(handle);
    return offered ? TRUE : FALSE;
}

int form_GetPaperIDByFormID(HANDLE hPrinter, DWORD formId, WORD* paperId) {
    if (!paperId) return FORM_BAD_ARGUMENT;
    *paperId = 0;
    if (formId <= 0xFFFF && IsSystemBuiltinPaperID(hPrinter, formId) && CheckPaperIDinDDD(hPrinter, (WORD)formId)) {
        *paperId = (WORD)formId;
        return FORM_FOUND;
    }
    LPWSTR name = GetFormNameByID(hPrinter, formId);
    if (!name) return FORM_BAD_ARGUMENT;
    int result = FORM_BAD_ARGUMENT;
    if (CdddHandle* handle = cddd_Open(hPrinter)) {
        result = PaperIdByName(handle, name, paperId);
        cddd_Close(handle);
    }
    GlobalFree(name);
    if (result != FORM_FOUND) *paperId = 0;
    return result;
}

// ---------------------------------------------------------------- forms with sizes (the renderer)
int GetDatabaseFormsByName(HANDLE hPrinter, LPCWSTR name, FORM_INFO_1W** form) {
    if (form) *form = nullptr;
    if (!hPrinter || !name || !form) return FORM_BAD_ARGUMENT;
    BYTE* block = nullptr;
    DWORD size = 0;
    Fetch fetched = FetchBlock(
        [&](LPBYTE buffer, DWORD bytes, DWORD* asked) {
            return GetFormW(hPrinter, const_cast<LPWSTR>(name), 1, buffer, bytes, asked);
        },
        &block, &size);
    switch (fetched) {
    case Fetch::kOk: break;
    case Fetch::kNoBuffer: return FORM_NOT_FOUND;
    case Fetch::kNoMemory: return FORM_BAD_ARGUMENT;
    case Fetch::kEmpty:
    case Fetch::kFailed: return FORM_NO_FORMS;
    }
    if (!form_CheckList(block, size, 1)) {
        GlobalFree(block);
        return FORM_NO_FORMS;
    }
    *form = reinterpret_cast<FORM_INFO_1W*>(block);
    return FORM_FOUND;
}

int GetDatabaseFormsByID(HANDLE hPrinter, DWORD formId, FORM_INFO_1W** form) {
    if (form) *form = nullptr;
    if (!hPrinter || formId == 0 || !form) return FORM_BAD_ARGUMENT;
    FormList list(hPrinter);
    const FORM_INFO_1W* found = nullptr;
    int result = list.Find(formId, &found);
    if (result != FORM_FOUND) return result;
    // Room for the whole name: user forms may have longer names than the
    // FORM_NAME_ROOM that callers count on.
    size_t length = (size_t)lstrlenW(found->pName); // terminated in its block (form_CheckList)
    size_t room = length + 1 > FORM_NAME_ROOM ? length + 1 : FORM_NAME_ROOM;
    auto* copy = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + room * sizeof(WCHAR)));
    if (!copy) return FORM_BAD_ARGUMENT;
    *copy = *found;
    copy->pName = reinterpret_cast<LPWSTR>(copy + 1);
    memcpy(copy->pName, found->pName, length * sizeof(WCHAR)); // the block is zeroed: terminated
    *form = copy;
    return FORM_FOUND;
}

int form_GetPaperSize(HANDLE hPrinter, LPCWSTR name, DWORD formId, WORD* width, WORD* height, WORD* left,
                      WORD* top, WORD* right, WORD* bottom) {
    WORD* outputs[] = {width, height, left, top, right, bottom};
    for (WORD* out : outputs) {
        if (!out) return FORM_BAD_ARGUMENT;
        *out = 0;
    }
    if (!name && formId == 0) return FORM_BAD_ARGUMENT;
    FORM_INFO_1W* form = nullptr;
    int result = name ? GetDatabaseFormsByName(hPrinter, name, &form) : GetDatabaseFormsByID(hPrinter, formId, &form);
    if (result != FORM_FOUND) return result;
    const LONG lengths[] = {form->Size.cx,          form->Size.cy,         form->ImageableArea.left,
                            form->ImageableArea.top, form->ImageableArea.right, form->ImageableArea.bottom};
    static_assert(sizeof lengths / sizeof lengths[0] == sizeof outputs / sizeof outputs[0], "one length per output");
    GlobalFree(form);
    WORD tenths[6] = {};
    for (size_t i = 0; i < 6; ++i)
        if (!Tenths(lengths[i], &tenths[i])) return FORM_NO_FORMS;
    for (size_t i = 0; i < 6; ++i) *outputs[i] = tenths[i];
    return FORM_FOUND;
}
