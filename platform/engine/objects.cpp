// The table of engine objects (internal/engobjects.h), with the addresses
// of the records the driver knows by their public structure, and the count
// of live engine records that plat_EngLiveObjects reports. Handle values are
// kind << 40 | serial << 4: above every kernel handle and global-memory
// handle, never NULL, and with a 36-bit serial per kind that is not expected
// to wrap in a process's life, so values are never reused. Not here: what
// any object does (its family's file).
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace plat {
namespace {

constexpr unsigned kKindShift = 40;
constexpr unsigned kSerialShift = 4;
constexpr uintptr_t kLastSerial = (uintptr_t(1) << (kKindShift - kSerialShift)) - 1;

struct Entry {
    EngineKind kind;
    std::shared_ptr<void> record;
};

struct EngineTable {
    std::mutex lock;
    uintptr_t serial = 0; // the last serial handed out, shared by every kind
    std::unordered_map<uintptr_t, Entry> objects;
    std::unordered_map<const void*, uintptr_t> byAddress; // records known by their public structure
};

EngineTable& Table() {
    static EngineTable* t = new EngineTable; // never destroyed: objects may be deleted from exit handlers
    return *t;
}

std::atomic<DWORD> g_liveRecords{0};

} // namespace

EngineLiveToken::EngineLiveToken() { g_liveRecords.fetch_add(1, std::memory_order_relaxed); }
EngineLiveToken::~EngineLiveToken() { g_liveRecords.fetch_sub(1, std::memory_order_relaxed); }

void* AddEngineRecord(EngineKind kind, std::shared_ptr<void> record, const void* address) {
    EngineTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.serial >= kLastSerial) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    uintptr_t value = (uintptr_t(kind) << kKindShift) | (++t.serial << kSerialShift);
    try {
        auto entered = t.objects.emplace(value, Entry{kind, std::move(record)}).first;
        if (address) {
            try {
                t.byAddress[address] = value;
            } catch (const std::bad_alloc&) {
                t.objects.erase(entered);
                throw;
            }
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<void*>(value);
}

void* AddEngineObject(EngineKind kind, std::shared_ptr<void> record) {
    return AddEngineRecord(kind, std::move(record), nullptr);
}

std::shared_ptr<void> LookupEngineAddress(const void* address, EngineKind kind) {
    EngineTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto at = t.byAddress.find(address);
        if (at != t.byAddress.end()) {
            auto it = t.objects.find(at->second);
            if (it != t.objects.end() && it->second.kind == kind) return it->second.record;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool RemoveEngineAddress(const void* address, EngineKind kind) {
    uintptr_t value = 0;
    {
        EngineTable& t = Table();
        std::lock_guard<std::mutex> g(t.lock);
        auto at = t.byAddress.find(address);
        if (at != t.byAddress.end()) value = at->second;
    }
    return value && RemoveEngineObject(reinterpret_cast<void*>(value), kind);
}

std::shared_ptr<void> LookupEngineObject(const void* handle, EngineKind kind) {
    EngineTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end() && it->second.kind == kind) return it->second.record;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool RemoveEngineObject(const void* handle, EngineKind kind) {
    std::shared_ptr<void> doomed; // released after the table lock: a destructor may use the table
    EngineTable& t = Table();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it != t.objects.end() && it->second.kind == kind) {
            doomed = std::move(it->second.record);
            t.objects.erase(it);
            // The record's public structure is its first member: its address is the record's.
            t.byAddress.erase(doomed.get());
        }
    }
    if (!doomed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

} // namespace plat

// Records, not handles: a surface deleted while it is still locked counts
// until its last EngUnlockSurface.
WINBASEAPI DWORD plat_EngLiveObjects(void) { return plat::g_liveRecords.load(std::memory_order_relaxed); }
