// The kernel object table and CloseHandle. Handle values come from a counter
// (4, 8, 12, ...) that wraps only after some half a billion handles, which
// makes a stale handle fail instead of reaching a newer object. It does not duplicate or inherit
// handles: the stand-in has one process.
#include "internal/handles.h"
#include "internal/plat.h"

#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Largest value handed out; beyond it the counter starts again at 4 and
// skips the values still in use.
constexpr uintptr_t kLastValue = 0x7FFFFFFC;

struct HandleTable {
    std::mutex lock;
    uintptr_t next = 4;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
    static HandleTable* t = new HandleTable; // never destroyed: handles may be closed from exit handlers
    return *t;
}

bool KindMatches(const KernelObject& object, ObjectKind kind) {
    return kind == ObjectKind::Any || object.Kind() == kind;
}

} // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.objects.size() >= kLastValue / 4) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    while (t.objects.count(t.next)) t.next = t.next >= kLastValue ? 4 : t.next + 4;
    uintptr_t value = t.next;
    t.next = t.next >= kLastValue ? 4 : t.next + 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE handle, ObjectKind kind) {
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end() && KindMatches(*it->second, kind)) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool RemoveHandle(HANDLE handle, ObjectKind kind) {
    std::shared_ptr<KernelObject> doomed; // released after the table lock: destructors may use the table
    HandleTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end() && KindMatches(*it->second, kind)) {
            doomed = std::move(it->second);
            t.objects.erase(it);
        }
    }
    if (!doomed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

} // namespace plat

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject) {
    PLAT_FAULT_POINT(FALSE);
    return plat::RemoveHandle(hObject, plat::ObjectKind::Any) ? TRUE : FALSE;
}
