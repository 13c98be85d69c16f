// Critical sections and interlocked arithmetic. A critical section is a
// plain mutex in LockImpl plus the owner and recursion count kept in the
// record, as Windows keeps them, which makes it recursive. LockCount follows
// the older Windows rule: -1 when free, raised by every entry and lowered by
// every leave. No spin counts, no debug information, no deadlock detection.
// Only TryEnterCriticalSection has a fault point: the other calls cannot
// fail in Windows.
#include "internal/plat.h"

#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's thread id, the number Windows-style code sees as the thread id.
HANDLE CurrentThreadTag() {
    thread_local HANDLE tag = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(syscall(SYS_gettid)));
    return tag;
}

HANDLE Owner(const CRITICAL_SECTION* cs) { return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED); }

void SetOwner(CRITICAL_SECTION* cs, HANDLE owner) { __atomic_store_n(&cs->OwningThread, owner, __ATOMIC_RELAXED); }

// The section's mutex. A record that was never initialised (all zero) gets
// one on first use rather than crashing; the first thread to install it wins.
std::mutex* LockOf(CRITICAL_SECTION* cs) {
    void* impl = __atomic_load_n(&cs->LockImpl, __ATOMIC_ACQUIRE);
    if (impl) return static_cast<std::mutex*>(impl);
    auto* fresh = new std::mutex;
    void* expected = nullptr;
    if (__atomic_compare_exchange_n(&cs->LockImpl, &expected, static_cast<void*>(fresh), false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return fresh;
    delete fresh;
    return static_cast<std::mutex*>(expected);
}

// Called by the thread that now holds the mutex, or already held it.
void TakeOwnership(CRITICAL_SECTION* cs, HANDLE me) {
    if (Owner(cs) == me) {
        ++cs->RecursionCount;
    } else {
        SetOwner(cs, me);
        cs->RecursionCount = 1;
    }
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_RELAXED);
}

} // namespace

WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!lpCriticalSection) return;
    lpCriticalSection->LockImpl = new std::mutex;
    lpCriticalSection->LockCount = -1;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->OwningThread = nullptr;
    lpCriticalSection->SpinCount = 0;
}

WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!lpCriticalSection) return;
    delete static_cast<std::mutex*>(lpCriticalSection->LockImpl);
    lpCriticalSection->LockImpl = nullptr;
    lpCriticalSection->LockCount = -1;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->OwningThread = nullptr;
}

WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!lpCriticalSection) return;
    HANDLE me = CurrentThreadTag();
    if (Owner(lpCriticalSection) != me) LockOf(lpCriticalSection)->lock();
    TakeOwnership(lpCriticalSection, me);
}

WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    PLAT_FAULT_POINT(FALSE);
    if (!lpCriticalSection) return FALSE;
    HANDLE me = CurrentThreadTag();
    if (Owner(lpCriticalSection) != me && !LockOf(lpCriticalSection)->try_lock()) return FALSE;
    TakeOwnership(lpCriticalSection, me);
    return TRUE;
}

// A leave by a thread that does not own the section changes nothing.
WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!lpCriticalSection || Owner(lpCriticalSection) != CurrentThreadTag()) return;
    __atomic_sub_fetch(&lpCriticalSection->LockCount, 1, __ATOMIC_RELAXED);
    if (--lpCriticalSection->RecursionCount > 0) return;
    lpCriticalSection->RecursionCount = 0;
    SetOwner(lpCriticalSection, nullptr);
    LockOf(lpCriticalSection)->unlock();
}

// A NULL target gives 0 and changes nothing (Windows would fault).
WINBASEAPI LONG WINAPI InterlockedIncrement(LONG volatile* Addend) {
    return Addend ? __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST) : 0;
}

WINBASEAPI LONG WINAPI InterlockedDecrement(LONG volatile* Addend) {
    return Addend ? __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST) : 0;
}

WINBASEAPI LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
    return Target ? __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST) : 0;
}

WINBASEAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand) {
    if (!Destination) return 0;
    __atomic_compare_exchange_n(Destination, &Comperand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return Comperand; // the value found, whether or not it was replaced
}
