// The binding of the document-management library: found by the model's
// description, loaded from the driver directory once per head, functions
// taken by name. The library is outside code: every text it answers is
// bounded here by the capacity the caller handed in, whatever length it
// reports, and always ends in a NUL within that capacity. It does not judge
// the texts themselves; the formatters do.
#include "tolm_qylib.h"

#include "cp_convert.h"
#include "ddd_api.h"
#include "resource_lib.h"

#include <cstring>

namespace {

// The driver directory as vqlib_GetDriverDirectory gives it: 520 bytes.
constexpr DWORD kDirectoryChars = 260;

// A file name of the driver directory: no folder, no drive.
bool IsPlainFileName(LPCWSTR name) {
    if (!name || !*name) return false;
    for (LPCWSTR p = name; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return true;
}

// The capacity of a call, taken from *size before it; 0 when there is none
// to speak of (the library is then not called).
DWORD CapacityOf(LPSTR text, const DWORD* size) {
    if (!text || !size || *size == 0) return 0;
    return *size;
}

// After a call: the text ends within the capacity and within the length the
// library reported (its low 16 bits), at its own NUL when that comes first;
// *size becomes that length. On failure the text is empty.
void SettleText(BOOL ok, LPSTR text, DWORD* size, DWORD capacity) {
    if (!ok) {
        text[0] = 0;
        *size = 0;
        return;
    }
    DWORD length = LOWORD(*size);
    if (length > capacity - 1) length = capacity - 1;
    text[length] = 0;
    *size = (DWORD)strlen(text);
}

template <class Function> bool Bind(TolmCommandContext* context, LPCSTR name, Function* function) {
    FARPROC found = nullptr;
    *function = nullptr;
    if (!local_LoadQuilleryLibAndGetProcAddress(context, name, &found)) return false;
    *function = reinterpret_cast<Function>(found);
    return true;
}

} // namespace

int local_LoadQuilleryLib_NT(DFILE* ddd, HMODULE* module) {
    if (!module) return 0;
    if (*module) return 1;
    LPWSTR name = nullptr;
    if (ddd_GetDLLName(ddd, DDD_DLL_DOCMANAGEMENT, &name) != DDD_OK || !name) {
        if (name) GlobalFree(name);
        return 0;
    }
    int loaded = 0;
    WCHAR path[kDirectoryChars];
    // Only a file of the driver directory is loaded: a name with a folder in
    // it would reach outside.
    if (IsPlainFileName(name) && vqlib_GetDriverDirectory(path, sizeof path) &&
        lstrlenW(path) + lstrlenW(name) < (int)kDirectoryChars) {
        lstrcatW(path, name);
        *module = LoadLibraryW(path);
        loaded = *module != nullptr;
    }
    GlobalFree(name);
    return loaded;
}

int local_LoadQuilleryLibAndGetProcAddress(TolmCommandContext* context, LPCSTR name, FARPROC* function) {
    if (!function) return 0;
    *function = nullptr;
    if (!context || !name) return 0;
    if (!context->library && !local_LoadQuilleryLib_NT(context->ddd, &context->library)) return 0;
    *function = GetProcAddress(context->library, name);
    return *function != nullptr;
}

void local_FreeQuilleryLib(TolmCommandContext* context) {
    if (!context || !context->library) return;
    FreeLibrary(context->library);
    context->library = nullptr;
}

BOOL local_QYGetTOLMStringOfNup(TolmCommandContext* context, WORD nup, LPSTR text, DWORD* size) {
    DWORD capacity = CapacityOf(text, size);
    PFN_QYGetTOLMStringOfNup call;
    if (!capacity || !Bind(context, QY_NUP_EXPORT, &call)) return FALSE;
    WORD status = 0;
    BOOL ok = call(nup, text, size, &status);
    SettleText(ok, text, size, capacity);
    return ok;
}

BOOL local_QYGetTOLMStringOfHostAddress(TolmCommandContext* context, LPSTR text, DWORD* size) {
    DWORD capacity = CapacityOf(text, size);
    PFN_QYGetTOLMStringOfHostAddress call;
    if (!capacity || !Bind(context, QY_HOST_ADDRESS_EXPORT, &call)) return FALSE;
    WORD status = 0;
    BOOL ok = call(text, size, &status);
    SettleText(ok, text, size, capacity);
    return ok;
}

BOOL local_QYGetTOLMStringOfJobOwnerFromInput(TolmCommandContext* context, WORD kind, LPCWSTR owner, WORD layout,
                                              WORD bin, LPSTR text, DWORD* size) {
    DWORD capacity = CapacityOf(text, size);
    PFN_QYGetTOLMStringOfJobOwnerFromInputA call;
    if (!capacity || !owner || !Bind(context, QY_OWNER_FROM_INPUT_EXPORT, &call)) return FALSE;
    LPSTR ansi = allocAndCopyWC2MB(CP_ACP, owner);
    if (!ansi) return FALSE;
    WORD status = 0;
    BOOL ok = call(kind, ansi, layout, bin, text, size, &status);
    GlobalFree(ansi);
    SettleText(ok, text, size, capacity);
    return ok;
}

BOOL local_QYGetTOLMStringOfJobOwnerStringFromUserHostName(TolmCommandContext* context, WORD kind, WORD layout,
                                                           WORD bin, LPSTR text, DWORD* size) {
    DWORD capacity = CapacityOf(text, size);
    PFN_QYGetTOLMStringOfJobOwnerStringFromUserHostNameEx call;
    if (!capacity || !Bind(context, QY_OWNER_FROM_USER_HOST_EX_EXPORT, &call)) return FALSE;
    WORD status = 0;
    BOOL ok = call(kind, layout, bin, text, size, 1, &status);
    SettleText(ok, text, size, capacity);
    if (ok) {
        // The host part after the first backslash is not the owner's.
        if (char* backslash = strchr(text, '\\')) {
            *backslash = 0;
            *size = (DWORD)(backslash - text);
        }
    }
    return ok;
}
