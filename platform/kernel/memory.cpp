// Global and local memory blocks (one implementation for both families) and
// private heaps. Every live block is kept in a lookup table, so a handle or
// pointer that is not a live block of the right kind is refused with
// ERROR_INVALID_HANDLE before anything is read through it. Memory itself comes
// from the C allocator. Not implemented: discarding under memory pressure
// (only an explicit GlobalReAlloc to size 0 discards), turning a fixed block
// into a moveable one through GMEM_MODIFY, and the exceptions of
// HEAP_GENERATE_EXCEPTIONS (failures return NULL as without it).
#include "internal/plat.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>

namespace {

// ---------------------------------------------------------------- global and local blocks

struct GlobalBlock {
    void* data;         // NULL while discarded; freed with the block
    size_t size;        // bytes the caller asked for
    bool moveable;
    bool discardable;
    unsigned lockCount; // moveable blocks only; fixed blocks stay at 0
    HGLOBAL handle;     // fixed: the data pointer itself
};

struct GlobalTable {
    std::mutex lock;
    uint64_t serial = 0; // numbers the moveable handles
    std::unordered_map<const void*, GlobalBlock*> byHandle; // moveable handles
    std::unordered_map<const void*, GlobalBlock*> byData;   // data pointers of every block
};

GlobalTable& Globals() {
    static GlobalTable* t = new GlobalTable; // never destroyed: blocks may be freed from exit handlers
    return *t;
}

// Moveable handles: bit 2 set, so never equal to a data pointer (the
// allocator's are 16-byte aligned), and above 2^40, away from the small
// values of kernel handles. Never dereferenced.
HGLOBAL NewMoveableHandle(GlobalTable& t) {
    return reinterpret_cast<HGLOBAL>((uintptr_t(1) << 40) + (++t.serial << 3) + 4);
}

// The block a handle names: a moveable handle, a fixed block's pointer, or
// the data pointer of a moveable block (Windows accepts that one too).
// Called with the table locked.
GlobalBlock* FindBlock(GlobalTable& t, const void* h) {
    if (!h) return nullptr;
    auto it = t.byHandle.find(h);
    if (it != t.byHandle.end()) return it->second;
    auto jt = t.byData.find(h);
    return jt != t.byData.end() ? jt->second : nullptr;
}

void* Allocate(size_t bytes, bool zero) {
    if (bytes == 0) bytes = 1; // a unique pointer even for an empty block
    return zero ? calloc(1, bytes) : malloc(bytes);
}

HGLOBAL MemAlloc(UINT flags, SIZE_T bytes) {
    bool moveable = (flags & GMEM_MOVEABLE) != 0;
    void* data = nullptr;
    if (!moveable || bytes > 0) { // a moveable block of size 0 starts discarded
        data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    auto* b = new GlobalBlock{data, bytes, moveable, (flags & GMEM_DISCARDABLE) != 0, 0, data};
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    if (moveable) {
        b->handle = NewMoveableHandle(t);
        t.byHandle[b->handle] = b;
    }
    if (data) t.byData[data] = b;
    return b->handle;
}

HGLOBAL MemReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (flags & GMEM_MODIFY) {
        if (b->moveable) b->discardable = (flags & GMEM_DISCARDABLE) != 0;
        return b->handle;
    }
    if (bytes == 0 && b->moveable) { // discards the block, the handle stays
        if (b->lockCount) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (b->data) {
            t.byData.erase(b->data);
            free(b->data);
        }
        b->data = nullptr;
        b->size = 0;
        return b->handle;
    }
    bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (!b->data) { // a discarded block gets memory again
        b->data = Allocate(bytes, zero);
        if (!b->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->size = bytes;
        t.byData[b->data] = b;
        return b->handle;
    }
    size_t old = b->size;
    if (bytes > malloc_usable_size(b->data)) {
        // A locked moveable block, or a fixed one, moves only when asked to.
        bool canMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->lockCount == 0);
        void* moved = canMove ? realloc(b->data, bytes) : nullptr;
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        t.byData.erase(b->data);
        b->data = moved;
        t.byData[moved] = b;
        if (!b->moveable) b->handle = moved;
    }
    if (zero && bytes > old) memset(static_cast<BYTE*>(b->data) + old, 0, bytes - old);
    b->size = bytes;
    return b->handle;
}

LPVOID MemLock(HGLOBAL h) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!b->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (b->moveable) ++b->lockCount;
    return b->data;
}

// Fixed blocks are never locked: GlobalUnlock answers TRUE for them, while
// LocalUnlock fails with ERROR_NOT_LOCKED, as the two Windows calls differ.
BOOL MemUnlock(HGLOBAL h, BOOL fixedAnswer) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!b->moveable) {
        if (!fixedAnswer) SetLastError(ERROR_NOT_LOCKED);
        return fixedAnswer;
    }
    if (b->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->lockCount > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

// A locked block is freed as well, as Windows frees it.
HGLOBAL MemFree(HGLOBAL h) {
    if (!h) return nullptr;
    GlobalBlock* b;
    {
        GlobalTable& t = Globals();
        std::lock_guard<std::mutex> g(t.lock);
        b = FindBlock(t, h);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return h;
        }
        if (b->moveable) t.byHandle.erase(b->handle);
        if (b->data) t.byData.erase(b->data);
    }
    free(b->data);
    delete b;
    return nullptr;
}

HGLOBAL MemHandle(LPCVOID p) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, p);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return b->handle;
}

SIZE_T MemSize(HGLOBAL h) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

UINT MemFlags(HGLOBAL h) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    GlobalBlock* b = FindBlock(t, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = b->lockCount > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->lockCount;
    if (b->discardable) flags |= GMEM_DISCARDABLE;
    if (!b->data) flags |= GMEM_DISCARDED;
    return flags;
}

// ---------------------------------------------------------------- heaps

// A heap's blocks, with the bytes they hold against the heap's maximum.
// Records are never freed: a destroyed heap's record waits for reuse under a
// new generation, so a stale handle meets a record that refuses it instead
// of freed memory, whatever another thread is doing.
struct HeapRecord {
    std::mutex lock;
    uint32_t generation = 0; // in the handle; raised at every create and destroy
    bool live = false;
    SIZE_T maximum = 0;      // 0: growable
    SIZE_T used = 0;         // bytes asked for by the live blocks
    std::unordered_map<void*, SIZE_T> blocks;
};

constexpr size_t kMaxHeaps = 4096; // heaps alive at once; slot 0 is the process heap
std::atomic<HeapRecord*> g_heaps[kMaxHeaps];
std::mutex g_heapSlots; // serialises HeapCreate and HeapDestroy

// Handle value: generation << 16 | slot << 4. Never NULL (generations start
// at 1) and never INVALID_HANDLE_VALUE.
HANDLE HeapHandleOf(size_t slot, uint32_t generation) {
    return reinterpret_cast<HANDLE>((uintptr_t(generation) << 16) | (slot << 4));
}

// The record of a live heap, returned locked; NULL with ERROR_INVALID_HANDLE.
HeapRecord* LockHeap(HANDLE h, std::unique_lock<std::mutex>& held) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    size_t slot = (v >> 4) & 0xFFF;
    uint64_t generation = v >> 16;
    HeapRecord* r = (v & 0xF) == 0 && generation <= UINT32_MAX ? g_heaps[slot].load(std::memory_order_acquire)
                                                               : nullptr;
    if (r) {
        held = std::unique_lock<std::mutex>(r->lock);
        if (r->live && r->generation == generation) return r;
        held.unlock();
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool WithinMaximum(const HeapRecord& r, SIZE_T more) {
    return r.maximum == 0 || (more <= r.maximum && r.used <= r.maximum - more);
}

HANDLE CreateHeapIn(size_t first, size_t last, SIZE_T maximum) {
    std::lock_guard<std::mutex> g(g_heapSlots);
    for (size_t slot = first; slot <= last; ++slot) {
        HeapRecord* r = g_heaps[slot].load(std::memory_order_acquire);
        if (!r) {
            r = new HeapRecord;
            g_heaps[slot].store(r, std::memory_order_release);
        }
        std::lock_guard<std::mutex> rg(r->lock);
        if (r->live) continue;
        r->live = true;
        ++r->generation;
        r->maximum = maximum;
        r->used = 0;
        return HeapHandleOf(slot, r->generation);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

HANDLE ProcessHeapHandle() {
    static HANDLE heap = CreateHeapIn(0, 0, 0);
    return heap;
}

} // namespace

// ---------------------------------------------------------------- reports

WINBASEAPI DWORD plat_GetGlobalBlockCount(void) {
    GlobalTable& t = Globals();
    std::lock_guard<std::mutex> g(t.lock);
    size_t n = t.byData.size();
    for (const auto& e : t.byHandle)
        if (!e.second->data) ++n; // a discarded moveable block has no data pointer
    return (DWORD)n;
}

// ---------------------------------------------------------------- global memory

WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    PLAT_FAULT_POINT(nullptr);
    return MemAlloc(uFlags, dwBytes);
}

WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    PLAT_FAULT_POINT(nullptr);
    return MemReAlloc(hMem, dwBytes, uFlags);
}

WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    PLAT_FAULT_POINT(nullptr);
    return MemLock(hMem);
}

WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    PLAT_FAULT_POINT(FALSE);
    return MemUnlock(hMem, TRUE);
}

WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    PLAT_FAULT_POINT(hMem);
    return MemFree(hMem);
}

WINBASEAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    PLAT_FAULT_POINT(nullptr);
    return MemHandle(pMem);
}

WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    PLAT_FAULT_POINT(0);
    return MemSize(hMem);
}

WINBASEAPI UINT WINAPI GlobalFlags(HGLOBAL hMem) {
    PLAT_FAULT_POINT(GMEM_INVALID_HANDLE);
    return MemFlags(hMem);
}

// ---------------------------------------------------------------- local memory

WINBASEAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    PLAT_FAULT_POINT(nullptr);
    return MemAlloc(uFlags, uBytes);
}

WINBASEAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    PLAT_FAULT_POINT(nullptr);
    return MemReAlloc(hMem, uBytes, uFlags);
}

WINBASEAPI LPVOID WINAPI LocalLock(HLOCAL hMem) {
    PLAT_FAULT_POINT(nullptr);
    return MemLock(hMem);
}

WINBASEAPI BOOL WINAPI LocalUnlock(HLOCAL hMem) {
    PLAT_FAULT_POINT(FALSE);
    return MemUnlock(hMem, FALSE);
}

WINBASEAPI HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    PLAT_FAULT_POINT(hMem);
    return MemFree(hMem);
}

WINBASEAPI HLOCAL WINAPI LocalHandle(LPCVOID pMem) {
    PLAT_FAULT_POINT(nullptr);
    return MemHandle(pMem);
}

WINBASEAPI SIZE_T WINAPI LocalSize(HLOCAL hMem) {
    PLAT_FAULT_POINT(0);
    return MemSize(hMem);
}

WINBASEAPI UINT WINAPI LocalFlags(HLOCAL hMem) {
    PLAT_FAULT_POINT(GMEM_INVALID_HANDLE);
    return MemFlags(hMem);
}

// ---------------------------------------------------------------- heaps

WINBASEAPI HANDLE WINAPI HeapCreate(DWORD, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
    PLAT_FAULT_POINT(nullptr);
    if (dwMaximumSize && dwInitialSize > dwMaximumSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateHeapIn(1, kMaxHeaps - 1, dwMaximumSize);
}

WINBASEAPI HANDLE WINAPI GetProcessHeap(void) {
    PLAT_FAULT_POINT(nullptr);
    return ProcessHeapHandle();
}

WINBASEAPI BOOL WINAPI HeapDestroy(HANDLE hHeap) {
    PLAT_FAULT_POINT(FALSE);
    if (hHeap && hHeap == ProcessHeapHandle()) { // lives as long as the process
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::unordered_map<void*, SIZE_T> blocks;
    {
        std::lock_guard<std::mutex> g(g_heapSlots);
        std::unique_lock<std::mutex> held;
        HeapRecord* r = LockHeap(hHeap, held);
        if (!r) return FALSE;
        blocks.swap(r->blocks);
        r->live = false;
        ++r->generation;
        r->used = 0;
    }
    for (auto& b : blocks) free(b.first);
    return TRUE;
}

WINBASEAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    PLAT_FAULT_POINT(nullptr);
    std::unique_lock<std::mutex> held;
    HeapRecord* r = LockHeap(hHeap, held);
    if (!r) return nullptr;
    void* p = WithinMaximum(*r, dwBytes) ? Allocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0) : nullptr;
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    r->blocks.emplace(p, dwBytes);
    r->used += dwBytes;
    return p;
}

WINBASEAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    PLAT_FAULT_POINT(nullptr);
    std::unique_lock<std::mutex> held;
    HeapRecord* r = LockHeap(hHeap, held);
    if (!r) return nullptr;
    auto it = r->blocks.find(lpMem);
    if (it == r->blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SIZE_T old = it->second;
    if (dwBytes > old && !WithinMaximum(*r, dwBytes - old)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = lpMem;
    if (dwBytes > malloc_usable_size(lpMem)) {
        p = (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) ? nullptr : realloc(lpMem, dwBytes);
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        r->blocks.erase(it);
        it = r->blocks.emplace(p, old).first;
    }
    if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old) memset(static_cast<BYTE*>(p) + old, 0, dwBytes - old);
    it->second = dwBytes;
    r->used = r->used - old + dwBytes;
    return p;
}

WINBASEAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
    PLAT_FAULT_POINT(FALSE);
    std::unique_lock<std::mutex> held;
    HeapRecord* r = LockHeap(hHeap, held);
    if (!r) return FALSE;
    if (!lpMem) return TRUE;
    auto it = r->blocks.find(lpMem);
    if (it == r->blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    r->used -= it->second;
    r->blocks.erase(it);
    held.unlock();
    free(lpMem);
    return TRUE;
}

WINBASEAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
    PLAT_FAULT_POINT((SIZE_T)-1);
    std::unique_lock<std::mutex> held;
    HeapRecord* r = LockHeap(hHeap, held);
    if (!r) return (SIZE_T)-1;
    auto it = r->blocks.find(const_cast<void*>(lpMem));
    if (it == r->blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return (SIZE_T)-1;
    }
    return it->second;
}
