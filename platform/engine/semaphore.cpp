// Engine semaphores: recursive critical sections (kernel/sync.cpp) behind
// HSEMAPHORE values, so a thread that holds one may acquire it again and
// must release it as often. An unknown handle is ignored by every call, as
// a NULL one is by EngDeleteSemaphore. Not here: shared (reader) locks;
// deleting a semaphore that a thread still holds is the caller's error.
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <new>

namespace {

struct SemaphoreRecord {
    static constexpr plat::EngineKind kKind = plat::EngineKind::Semaphore;
    CRITICAL_SECTION section;
    plat::EngineLiveToken live;

    SemaphoreRecord() { InitializeCriticalSection(&section); }
    ~SemaphoreRecord() { DeleteCriticalSection(&section); }
    SemaphoreRecord(const SemaphoreRecord&) = delete;
    SemaphoreRecord& operator=(const SemaphoreRecord&) = delete;
};

} // namespace

WINBASEAPI HSEMAPHORE WINAPI EngCreateSemaphore(void) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<SemaphoreRecord> s;
    try {
        s = std::make_shared<SemaphoreRecord>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HSEMAPHORE>(plat::AddEngineObject(SemaphoreRecord::kKind, std::move(s)));
}

// The record's reference is held across the wait, so a deletion by another
// thread meanwhile cannot free the section under it.
WINBASEAPI void WINAPI EngAcquireSemaphore(HSEMAPHORE hsem) {
    if (std::shared_ptr<SemaphoreRecord> s = plat::LookupEngine<SemaphoreRecord>(hsem))
        EnterCriticalSection(&s->section);
}

// A release by a thread that does not hold the semaphore changes nothing.
WINBASEAPI void WINAPI EngReleaseSemaphore(HSEMAPHORE hsem) {
    if (std::shared_ptr<SemaphoreRecord> s = plat::LookupEngine<SemaphoreRecord>(hsem))
        LeaveCriticalSection(&s->section);
}

WINBASEAPI void WINAPI EngDeleteSemaphore(HSEMAPHORE hsem) {
    if (hsem) plat::RemoveEngineObject(hsem, SemaphoreRecord::kKind);
}
