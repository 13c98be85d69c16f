// The binding of mrlsetdb and the item reads and writes through it. One
// binding per driver library, shared by every job of the process: the user
// count, the module and the two cached entry points change only under one
// lock, so that two jobs starting or ending at once neither lose a count nor
// free the library under the other. The calls into mrlsetdb run outside the
// lock (the library keeps no state); a caller is a counted user for as long as
// it reads or writes. Loading, freeing and resolving take the module
// loader's lock inside this one; the other order happens only in a driver
// library's own entry, while no other thread can be in its binding.
// It does not interpret settings (ddm_core) and never copies a value out of
// the caller's records.
#include "ddm_access.h"

#include "dma_catalog.h"
#include "driver_strings.h"
#include "resource_lib.h"

#include <cstring>

namespace {

struct DdmBinding {
    CRITICAL_SECTION lock;
    WORD wDdmAccessCounter = 0;                      // users of the settings access
    HMODULE lhDdmDll = nullptr;                      // mrlsetdb; NULL when not loaded
    PFN_dma_GetValue lpProc_dma_GetValue = nullptr;  // cached "dma_GetValue", NULL until first use
    PFN_dma_SetValue lpProc_dma_SetValue = nullptr;  // cached "dma_SetValue", NULL until first use
    DdmBinding() { InitializeCriticalSection(&lock); }
    ~DdmBinding() { DeleteCriticalSection(&lock); }
};

DdmBinding& Binding() {
    static DdmBinding b;
    return b;
}

class Locked {
public:
    explicit Locked(DdmBinding& b) : b_(b) { EnterCriticalSection(&b_.lock); }
    ~Locked() { LeaveCriticalSection(&b_.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    DdmBinding& b_;
};

// The full path of mrlsetdb for the first user: the driver directory and the
// module's own string. False when either is missing or they do not fit one
// path together; a name cut by the buffer is always too long to fit.
bool SetdbPath(HINSTANCE module, WCHAR (&path)[MAX_PATH]) {
    if (!vqlib_GetDriverDirectory(path, sizeof path) || !path[0]) return false;
    WCHAR name[MAX_PATH];
    int len = LoadStringW(module, IDS_SETDB_LIBRARY_FILE, name, MAX_PATH);
    if (len <= 0 || lstrlenW(path) + len >= MAX_PATH) return false;
    lstrcatW(path, name);
    return true;
}

// The entry point cached in `slot`, resolved on first use while the library
// is loaded. NULL without the library or the export.
template <class Proc> Proc Resolve(Proc DdmBinding::*slot, const char* exportName) {
    DdmBinding& b = Binding();
    Locked g(b);
    if (!(b.*slot) && b.lhDdmDll) b.*slot = reinterpret_cast<Proc>(GetProcAddress(b.lhDdmDll, exportName));
    return b.*slot;
}

// Turns the 4-byte offset of a string or LOGFONT result into a pointer into
// its block of the caller's records. False, leaving the offset, for a block
// that is unknown or not given, or an offset outside it.
bool OffsetToPointer(TRVDEVMODE* dm, PrinterData* pd, WORD block, void* value) {
    BYTE* base = dma_BlockBase(dm, pd, block);
    DWORD offset;
    memcpy(&offset, value, sizeof offset);
    if (!base || offset >= dma_BlockSize(block)) return false;
    BYTE* at = base + offset;
    memcpy(value, &at, sizeof at);
    return true;
}

} // namespace

int ddm_AccessInit(HINSTANCE module) {
    DdmBinding& b = Binding();
    Locked g(b);
    ++b.wDdmAccessCounter;
    if (b.wDdmAccessCounter > 1) return 1;
    if (!module) return 0;
    WCHAR path[MAX_PATH];
    if (!SetdbPath(module, path)) return 0;
    b.lhDdmDll = LoadLibraryW(path);
    return b.lhDdmDll ? 1 : 0;
}

void ddm_AccessEnd(void) {
    DdmBinding& b = Binding();
    Locked g(b);
    if (b.wDdmAccessCounter == 0) return; // an unmatched end: nothing is held for it
    if (--b.wDdmAccessCounter > 0 || !b.lhDdmDll) return;
    FreeLibrary(b.lhDdmDll);
    b.lhDdmDll = nullptr;
    b.lpProc_dma_GetValue = nullptr;
    b.lpProc_dma_SetValue = nullptr;
}

WORD ddm_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value) {
    PFN_dma_GetValue get = Resolve(&DdmBinding::lpProc_dma_GetValue, DMA_GETVALUE_EXPORT);
    if (!get) return DMA_ERR_FAIL;
    WORD block = 0xFFFF;
    WORD r = get(id, dm, pd, type, size, value, &block);
    if (r != DMA_OK || !type || !value) return r;
    if (*type == DDMTYPE_STRING || *type == DDMTYPE_LOGFONT)
        if (!OffsetToPointer(dm, pd, block, value)) return DMA_ERR_FAIL;
    return r;
}

WORD ddm_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD type, DWORD size, const void* value) {
    PFN_dma_SetValue set = Resolve(&DdmBinding::lpProc_dma_SetValue, DMA_SETVALUE_EXPORT);
    if (!set) return DMA_ERR_FAIL;
    return set(id, dm, pd, type, size, value);
}

DWORD_PTR ctl_GetDDMValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type) {
    if (!dm) return 0;
    DWORD expected;
    switch (type) {
    case DDMTYPE_BOOL:
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD: expected = 4; break;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: expected = 2; break;
    case DDMTYPE_BYTE: expected = 1; break;
    case DDMTYPE_STRING: expected = 0; break; // any size: the text's
    default: return 0;
    }
    WORD readType;
    DWORD size;
    DWORD_PTR value = 0;
    if (ddm_GetValue(id, dm, pd, &readType, &size, &value) != DMA_OK) return 0;
    if (expected && size != expected) return 0;
    return value;
}

DWORD ddm_ValueSizeOfType(WORD id, WORD type, DWORD_PTR value) {
    switch (type) {
    case DDMTYPE_BOOL: // 4 for every BOOL: bit items take any size, whole BOOLs only 4
    case DDMTYPE_LONG:
    case DDMTYPE_DWORD: return 4;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: return 2;
    case DDMTYPE_BYTE: return 1;
    case DDMTYPE_STRING: {
        const BYTE* text = reinterpret_cast<const BYTE*>(value);
        const DMA_ITEM* item = nullptr;
        if (!text || dma_LookupItem(id, nullptr, &item) != DMA_OK) return 0;
        // Measured within the field: the caller's text need not end where
        // the field does, and a longer one is refused rather than read on.
        return 2 * rec_TextChars(text, item->dwMax / 2) + 2;
    }
    default: return 0;
    }
}

int ctl_SetDDMValue(TRVDEVMODE* dm, PrinterData* pd, WORD id, WORD type, DWORD_PTR value) {
    if (!dm) return -1;
    DWORD size = ddm_ValueSizeOfType(id, type, value);
    if (size) ddm_SetValue(id, dm, pd, type, size, &value);
    return 0;
}
