// The process-wide table of kernel objects behind HANDLE values: files, find
// handles and file mappings, and whatever later areas add to ObjectKind.
// A handle is a small multiple of 4 (never NULL, never INVALID_HANDLE_VALUE);
// a value is not handed out again before some half a billion others, so a
// closed handle stays invalid. The table does not know what an object does: its destructor does
// the closing work, run when the last reference goes.
#pragma once

#include "win32.h"

#include <memory>

namespace plat {

enum class ObjectKind {
    Any, // for lookups and closes that accept every kind
    File,
    Find,
    FileMapping,
    Mutex,
};

// Base of every object in the table. A subclass names its kind in
// `static constexpr ObjectKind kKind` so that LookupHandle<T> can check it.
class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    ObjectKind Kind() const { return kind_; }

private:
    ObjectKind kind_;
};

// Enters the object; NULL with ERROR_NOT_ENOUGH_MEMORY when no value is left.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object of a live handle of that kind (Any: of every kind); empty with
// ERROR_INVALID_HANDLE otherwise. The reference keeps the object alive while
// the caller uses it, even if another thread closes the handle meanwhile.
std::shared_ptr<KernelObject> LookupObject(HANDLE handle, ObjectKind kind);

template <typename T>
std::shared_ptr<T> LookupHandle(HANDLE handle) {
    return std::static_pointer_cast<T>(LookupObject(handle, T::kKind));
}

// Removes a live handle of that kind (Any: of every kind); false with
// ERROR_INVALID_HANDLE otherwise. The object goes with its last reference.
bool RemoveHandle(HANDLE handle, ObjectKind kind);

} // namespace plat
