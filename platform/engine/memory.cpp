// Engine memory (EngAllocMem, EngFreeMem) and the engine's names for the
// thread's last error. Every live block is kept in a set, so EngFreeMem
// frees only blocks of its own and plat_EngGetMemBlockCount can show a test
// what a driver left behind. The pool tag is accepted and not kept; paged
// and non-paged memory are the same here.
#include "internal/plat.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

struct EngineBlocks {
    std::mutex lock;
    std::unordered_set<void*> live;
};

EngineBlocks& Blocks() {
    static EngineBlocks* b = new EngineBlocks; // never destroyed: blocks may be freed from exit handlers
    return *b;
}

} // namespace

// A block of 0 bytes is a unique pointer as well, to be freed like any other.
WINBASEAPI PVOID WINAPI EngAllocMem(ULONG fl, ULONG cj, ULONG) {
    PLAT_FAULT_POINT(nullptr);
    size_t bytes = cj ? cj : 1;
    void* p = (fl & FL_ZERO_MEMORY) ? calloc(1, bytes) : malloc(bytes);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    EngineBlocks& b = Blocks();
    try {
        std::lock_guard<std::mutex> g(b.lock);
        b.live.insert(p);
    } catch (const std::bad_alloc&) {
        free(p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return p;
}

// NULL, and a pointer that is not a live engine block (another allocator's,
// or one freed already), are left alone: Windows would stop the system.
WINBASEAPI void WINAPI EngFreeMem(PVOID pv) {
    if (!pv) return;
    EngineBlocks& b = Blocks();
    {
        std::lock_guard<std::mutex> g(b.lock);
        if (b.live.erase(pv) == 0) return;
    }
    free(pv);
}

WINBASEAPI void WINAPI EngSetLastError(ULONG iError) { SetLastError(iError); }

WINBASEAPI ULONG WINAPI EngGetLastError(void) { return GetLastError(); }

WINBASEAPI DWORD plat_EngGetMemBlockCount(void) {
    EngineBlocks& b = Blocks();
    std::lock_guard<std::mutex> g(b.lock);
    return (DWORD)b.live.size();
}
