// The process-wide table of graphics-engine objects behind HSURF, HPALETTE,
// HSEMAPHORE and HDEV values and of the drawing objects (paths, clip
// objects, brushes, translations, transforms, fonts, strings), apart from the kernel's
// handle table so that CloseHandle never reaches an engine object and an
// engine call never reaches a file. Each family keeps its own private record (engine/*.cpp);
// a record that has a public structure holds it as its first member, so the
// pointer the driver is given leads back to the record. The table knows
// nothing of what an object does: the record's destructor does the closing
// work, run when its last reference goes.
#pragma once

#include "win32.h"

#include <memory>

namespace plat {

// Each family's handles lie in a range of their own, so a palette handle
// given where a surface is expected is refused.
enum class EngineKind {
    Surface = 1,
    Palette = 2,
    Semaphore = 3,
    Device = 4,
    // Objects the driver is handed by the address of their public structure
    // (PATHOBJ*, CLIPOBJ*, ...): entered with that address (AddEngineRecord)
    // and found by it.
    Path = 5,
    Clip = 6,
    Brush = 7,
    Xlate = 8,
    Xform = 9,
    Font = 10,
    String = 11,
};

// A member of every engine record (not its first: that place is the public
// structure's): counts the records alive for plat_EngLiveObjects, from
// construction to destruction, whether or not a handle still names them.
class EngineLiveToken {
public:
    EngineLiveToken();
    ~EngineLiveToken();
    EngineLiveToken(const EngineLiveToken&) = delete;
    EngineLiveToken& operator=(const EngineLiveToken&) = delete;
};

// Enters the record under a new handle of its kind; a value is never handed
// out twice, so a deleted object's handle stays invalid. NULL with
// ERROR_NOT_ENOUGH_MEMORY when the table cannot grow.
void* AddEngineObject(EngineKind kind, std::shared_ptr<void> record);

// The record of a live handle of that kind; empty with ERROR_INVALID_HANDLE
// otherwise. The reference keeps the record alive while the caller uses it,
// even if another thread deletes the handle meanwhile.
std::shared_ptr<void> LookupEngineObject(const void* handle, EngineKind kind);

// A record type names its kind in `static constexpr EngineKind kKind`.
template <typename T>
std::shared_ptr<T> LookupEngine(const void* handle) {
    return std::static_pointer_cast<T>(LookupEngineObject(handle, T::kKind));
}

// Removes a live handle of that kind; false with ERROR_INVALID_HANDLE
// otherwise. The record goes with its last reference.
bool RemoveEngineObject(const void* handle, EngineKind kind);

// Records the driver knows by the address of their public structure (the
// record's first member): entered under a handle of their kind and found
// by that address, so a pointer that is not a live record of the kind is
// refused instead of being read. NULL (AddEngineRecord) or false with
// ERROR_NOT_ENOUGH_MEMORY or ERROR_INVALID_HANDLE as above.
void* AddEngineRecord(EngineKind kind, std::shared_ptr<void> record, const void* address);
std::shared_ptr<void> LookupEngineAddress(const void* address, EngineKind kind);
bool RemoveEngineAddress(const void* address, EngineKind kind);

template <typename T>
std::shared_ptr<T> LookupEngineAt(const void* address) {
    return address ? std::static_pointer_cast<T>(LookupEngineAddress(address, T::kKind)) : nullptr;
}

// The driver's PDEV the host gave a live engine device (plat_EngSetDevicePdev;
// NULL until then); false with ERROR_INVALID_HANDLE for an unknown device.
bool EngineDevicePdev(HDEV device, DHPDEV* pdev);

} // namespace plat
