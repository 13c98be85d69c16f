// EngFindResource: a module's resource by integer name and type, found
// through the kernel's resource calls (kernel/resource.cpp), so the engine
// and the kernel read one resource image. Not here: named (string)
// resources, languages other than FindResourceW's choice, and
// EngLoadModule's files mapped as data.
#include "internal/plat.h"

namespace {

// Resource ordinals are WORDs: a wider number would be cut to another one.
bool IsOrdinal(int id) { return id > 0 && id <= 0xFFFF; }

} // namespace

// The data stays the module's, valid while it is loaded. NULL and a size of
// 0 when it has no such resource, the last error saying what was missing.
WINBASEAPI PVOID WINAPI EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    if (pulSize) *pulSize = 0;
    PLAT_FAULT_POINT(nullptr);
    if (!IsOrdinal(iType) || !IsOrdinal(iName)) {
        SetLastError(IsOrdinal(iType) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = static_cast<HMODULE>(h);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
    if (!found) return nullptr;
    HGLOBAL data = LoadResource(module, found);
    if (!data) return nullptr;
    DWORD size = SizeofResource(module, found);
    PVOID bytes = LockResource(data);
    if (!bytes) return nullptr;
    if (pulSize) *pulSize = size;
    return bytes;
}
