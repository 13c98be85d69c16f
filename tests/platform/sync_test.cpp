// Critical sections (recursion, the fields Windows fills, exclusion between
// threads) and interlocked arithmetic.
#include "mrltest.h"

#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mrltest;

class SyncTest : public RootTest {};

namespace {
HANDLE ThisThread() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(syscall(SYS_gettid))); }
} // namespace

TEST_F(SyncTest, CriticalSectionIsRecursiveAndFillsItsFields) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EXPECT_EQ(cs.LockCount, -1);
    EXPECT_EQ(cs.RecursionCount, 0);
    EXPECT_EQ(cs.OwningThread, nullptr);

    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the owner enters again";
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, ThisThread());
    EXPECT_EQ(cs.LockCount, 1) << "-1 plus one per entry";

    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot) << "another thread may not enter while it is owned";

    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 1);
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    EXPECT_EQ(cs.OwningThread, nullptr);
    EXPECT_EQ(cs.LockCount, -1);
    LeaveCriticalSection(&cs); // not owned: changes nothing
    EXPECT_EQ(cs.LockCount, -1);

    HANDLE otherOwner = nullptr;
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        otherOwner = cs.OwningThread;
        if (otherGot) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    EXPECT_NE(otherOwner, ThisThread());
    EXPECT_NE(otherOwner, nullptr);
    DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, CriticalSectionExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0; // deliberately not atomic: the section protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, InterlockedCalls) {
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6) << "the new value";
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5) << "the old value";
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 3), 9) << "no match: the value found, unchanged";
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);

    LONG volatile shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) InterlockedIncrement(&shared);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared, 80000);
}
