// Global, local and heap memory: moveable blocks and their lock counts,
// reallocation rules, refusal of anything that is not a live block, heap
// limits and HeapDestroy (the sanitizer build checks that it leaks nothing).
#include "mrltest.h"

#include <thread>
#include <vector>

using namespace mrltest;

// Exercises the Global, Local and Heap calls against the Windows rules for block life, locking,
// resizing and refusal. The tests keep to one pattern: set the last error to kPoison, make a call,
// then check both its result and the code it left, so that a code from an earlier call can't pass
// for a fresh one. The state they share is process-wide: the last error, the process heap and the
// faults armed with the plat_InjectFailure calls. An armed fault hits the next matching calls, so
// the order of allocations in those tests matters. Blocks left in a private heap are released by
// HeapDestroy.
class MemoryTest : public RootTest {};

namespace {

// Stops at the first byte that isn't zero; a length of 0 gives true without reading p. The
// reallocation tests pass a pointer past the kept bytes, so that only the grown tail is judged.
bool AllZero(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

} // namespace

TEST_F(MemoryTest, MoveableBlockMustBeLockedAndCountsLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h) << "a moveable handle is not the address";
    EXPECT_TRUE(AllZero(p, 16)) << "GMEM_ZEROINIT";
    EXPECT_EQ(GlobalLock(h), p) << "a second lock gives the same address";
    // Two locks are now open. The three unlocks below take the count from 2 to 1 (TRUE), from 1 to
    // 0 (FALSE with NO_ERROR), and then fail because nothing is locked.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalSize(h), 16u);

    SetLastError(kPoison);
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    SetLastError(kPoison);
    // FALSE has two meanings here, the last lock released or no lock held, and only the last error
    // tells them apart. Without the poison before each call the two cases would look the same.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR) << "unlocked at zero: NO_ERROR, got " << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED) << "expected ERROR_NOT_LOCKED, got " << plat_ErrorName(GetLastError());
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(MemoryTest, FixedBlockIsItsOwnHandle) {
    BYTE* p = static_cast<BYTE*>(GlobalAlloc(GPTR, 32));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 32));
    // The pointer serves as both handle and address, so this lock changes nothing and needs no
    // matching unlock.
    EXPECT_EQ(GlobalLock(p), p);
    EXPECT_EQ(GlobalHandle(p), p);
    EXPECT_EQ(GlobalFlags(p), 0u) << "fixed blocks keep a lock count of 0";
    // Fixed blocks are never locked, yet GlobalUnlock answers TRUE while
    // LocalUnlock fails with ERROR_NOT_LOCKED: the two Windows calls differ.
    SetLastError(kPoison);
    EXPECT_TRUE(GlobalUnlock(p));
    HLOCAL l = LocalAlloc(LPTR, 8);
    SetLastError(kPoison);
    EXPECT_FALSE(LocalUnlock(l));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED) << "expected ERROR_NOT_LOCKED, got " << plat_ErrorName(GetLastError());
    EXPECT_EQ(LocalFree(l), nullptr);
    EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST_F(MemoryTest, ReAllocMovesAFixedBlockOnlyWhenAllowed) {
    const SIZE_T kBig = 1 << 20; // far beyond any slack of a 16-byte block
    BYTE* p = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 16));
    ASSERT_NE(p, nullptr);
    // A pattern that isn't zero, so that bytes carried over by the move can be told from bytes
    // zeroed by GMEM_ZEROINIT.
    memset(p, 0x5A, 16);

    SetLastError(kPoison);
    // Without GMEM_MOVEABLE the block may grow only where it lies, and 16 bytes can't become
    // 1,048,576 there. The refusal must leave p valid, since the next call resizes it again.
    EXPECT_EQ(GlobalReAlloc(p, kBig, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    EXPECT_EQ(GlobalSize(p), 16u) << "a refused reallocation leaves the block";

    // Here GMEM_MOVEABLE only permits a new address. Once this succeeds p may be stale, so
    // everything below goes through q.
    BYTE* q = static_cast<BYTE*>(GlobalReAlloc(p, kBig, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0x5A);
    EXPECT_EQ(q[15], 0x5A);
    EXPECT_TRUE(AllZero(q + 16, kBig - 16)) << "GMEM_ZEROINIT zeroes the grown part";
    EXPECT_EQ(GlobalSize(q), kBig);
    EXPECT_EQ(GlobalHandle(q), q) << "still a fixed block";
    EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST_F(MemoryTest, ReAllocOfMoveableBlocks) {
    const SIZE_T kBig = 1 << 20;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(h, nullptr);
    // This lock stays open on purpose: the next two reallocations must meet a locked block.
    memset(GlobalLock(h), 0x33, 16);

    SetLastError(kPoison);
    EXPECT_EQ(GlobalReAlloc(h, kBig, 0), nullptr) << "a locked block stays where it is";
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    // With GMEM_MOVEABLE even a locked block may move, which makes any address from an earlier
    // GlobalLock stale. The data is therefore checked through a new lock below.
    EXPECT_EQ(GlobalReAlloc(h, kBig, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << "the handle survives a move";
    GlobalUnlock(h);
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(p[15], 0x33);
    EXPECT_TRUE(AllZero(p + 16, kBig - 16));
    GlobalUnlock(h);

    // With GMEM_MODIFY the size argument is ignored, so the 0 discards nothing. The exact flag
    // comparison that follows also proves that the lock count, kept in the low bits, is back at 0.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
    EXPECT_EQ(GlobalFlags(h), (UINT)GMEM_DISCARDABLE) << "GMEM_MODIFY changes the flags only";
    EXPECT_EQ(GlobalSize(h), kBig);

    // The same size of 0 without GMEM_MODIFY discards the contents. The handle stays valid with
    // size 0, but it can't be locked until it is given memory again.
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalFlags(h), (UINT)(GMEM_DISCARDABLE | GMEM_DISCARDED));
    EXPECT_EQ(GlobalSize(h), 0u);
    SetLastError(kPoison);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED) << plat_ErrorName(GetLastError());
    // Revives the discarded handle with 8 new bytes. Nothing of the old contents is kept, so all 8
    // must be zero, not just a grown part.
    EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 8));
    EXPECT_EQ(GlobalFree(h), nullptr) << "a locked block is freed as well";
}

TEST_F(MemoryTest, GlobalCallsRefuseWhatIsNotALiveBlock) {
    HGLOBAL freedFixed = GlobalAlloc(GMEM_FIXED, 8);
    GlobalFree(freedFixed);
    HGLOBAL freedMoveable = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalFree(freedMoveable);
    BYTE* live = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, 64));
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 8);
    void* heapBlock = HeapAlloc(GetProcessHeap(), 0, 8);
    int onStack = 0;
    // The interior pointer and the handle plus one are built from blocks that are still live, so a
    // lookup that accepts near misses would be caught.
    struct Case {
        const char* what;
        HGLOBAL h;
    } cases[] = {
        {"never allocated", &onStack},
        {"freed fixed block", freedFixed},
        {"freed moveable handle", freedMoveable},
        {"interior pointer", live + 8},
        {"moveable handle plus one", static_cast<BYTE*>(moveable) + 1},
        {"heap block", heapBlock},
        {"small number", reinterpret_cast<HGLOBAL>(0x1234)},
    };
    // Seven calls on each of the seven bad handles, 49 refusals in all, and each must fail without
    // touching the live blocks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the code left by the call just made, then poisons the last error again so that
        // the next call has to set its own.
        auto expectInvalid = [](const char* call) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE)
                << call << ": expected ERROR_INVALID_HANDLE, got " << plat_ErrorName(GetLastError());
            SetLastError(kPoison);
        };
        SetLastError(kPoison);
        // GlobalFree returns NULL on success, so getting the handle back is the sign of failure.
        EXPECT_EQ(GlobalFree(c.h), c.h) << "GlobalFree gives the handle back on failure";
        expectInvalid("GlobalFree");
        EXPECT_EQ(GlobalLock(c.h), nullptr);
        expectInvalid("GlobalLock");
        EXPECT_FALSE(GlobalUnlock(c.h));
        expectInvalid("GlobalUnlock");
        // A size of 0 is also the right answer for a discarded block; the last error is what marks
        // this one as a refusal.
        EXPECT_EQ(GlobalSize(c.h), 0u);
        expectInvalid("GlobalSize");
        EXPECT_EQ(GlobalFlags(c.h), (UINT)GMEM_INVALID_HANDLE);
        expectInvalid("GlobalFlags");
        EXPECT_EQ(GlobalReAlloc(c.h, 16, GMEM_MOVEABLE), nullptr);
        expectInvalid("GlobalReAlloc");
        EXPECT_EQ(GlobalHandle(c.h), nullptr);
        expectInvalid("GlobalHandle");
    }
    SetLastError(kPoison);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), kPoison) << "freeing NULL is no error";
    EXPECT_EQ(GlobalSize(live), 64u) << "the refusals left the live block alone";
    GlobalFree(live);
    GlobalFree(moveable);
    HeapFree(GetProcessHeap(), 0, heapBlock);
}

TEST_F(MemoryTest, InjectedFailure) {
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(kPoison);
    EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    HGLOBAL h = GlobalAlloc(GPTR, 8);
    EXPECT_NE(h, nullptr) << "the fault was for one call";
    GlobalFree(h);

    // After two calls that still succeed, the next two fail, then none.
    plat_InjectFailureAfter("GlobalAlloc", 2, ERROR_NOT_ENOUGH_MEMORY, 2);
    // Calls 0 and 1 use up the two that are let through, calls 2 and 3 take the two faults, and
    // call 4 shows that the fault has run out.
    const bool expected[] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i) {
        SetLastError(kPoison);
        HGLOBAL g = GlobalAlloc(GPTR, 8);
        EXPECT_EQ(g != nullptr, expected[i]) << "call " << i;
        if (!expected[i]) {
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
        }
        // For the two failed calls g is NULL, which GlobalFree accepts without an error.
        GlobalFree(g);
    }
}

// The renderer's private heap per job: a failed HeapCreate or HeapAlloc is
// what an out-of-memory job meets first.
TEST_F(MemoryTest, InjectedHeapFailures) {
    plat_InjectFailure("HeapCreate", ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(kPoison);
    EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr) << "the fault was for one call";

    // One call is let through and one fails, so the first and third allocations succeed and only
    // the second returns NULL.
    plat_InjectFailureAfter("HeapAlloc", 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    void* first = HeapAlloc(heap, 0, 16);
    SetLastError(kPoison);
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    void* third = HeapAlloc(heap, 0, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_TRUE(HeapDestroy(heap)) << "frees the blocks with the heap";
}

TEST_F(MemoryTest, HeapZeroesResizesAndKeepsInPlace) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    BYTE* p = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    memset(p, 0x77, 100);

    // Bytes 10 to 99 leave the block here while possibly still holding 0x77 in memory, which
    // matters for the zeroing check below.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 10), p) << "shrinking stays in place";
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);
    SetLastError(kPoison);
    // The failed growth must leave the block at 10 bytes and still usable, as it is resized once
    // more below.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 20), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    EXPECT_EQ(HeapSize(heap, 0, p), 10u);

    BYTE* q = static_cast<BYTE*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 1 << 20));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[9], 0x77);
    // Zeroing has to start at the current size, 10, and not at the 100 bytes first allocated;
    // otherwise the old 0x77 bytes could show up again.
    EXPECT_TRUE(AllZero(q + 10, (1 << 20) - 10)) << "HEAP_ZERO_MEMORY zeroes the grown part";
    EXPECT_TRUE(HeapFree(heap, 0, q));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr)) << "freeing NULL succeeds";
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MemoryTest, HeapCallsRefuseForeignBlocks) {
    HANDLE heap = HeapCreate(0, 0, 0), other = HeapCreate(0, 0, 0), gone = HeapCreate(0, 0, 0);
    ASSERT_TRUE(heap && other && gone);
    // Destroyed before the table is built, so that its handle is a stale one that once named a
    // real heap.
    HeapDestroy(gone);
    BYTE* mine = static_cast<BYTE*>(HeapAlloc(heap, 0, 32));
    void* theirs = HeapAlloc(other, 0, 32);
    void* freed = HeapAlloc(heap, 0, 32);
    HeapFree(heap, 0, freed);
    HGLOBAL global = GlobalAlloc(GMEM_FIXED, 32);
    // The first four cases pair a good heap with a block it doesn't own; the last three pair a
    // live block with a bad heap. Each half of the check is thus tested alone.
    struct Case {
        const char* what;
        HANDLE heap;
        void* block;
    } cases[] = {
        {"block of another heap", heap, theirs},
        {"freed block", heap, freed},
        {"interior pointer", heap, mine + 4},
        {"global block", heap, global},
        {"NULL heap", nullptr, mine},
        {"destroyed heap", gone, mine},
        {"not a heap", reinterpret_cast<HANDLE>(0x1234), mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kPoison);
        EXPECT_FALSE(HeapFree(c.heap, 0, c.block));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "HeapFree: " << plat_ErrorName(GetLastError());
        SetLastError(kPoison);
        // HeapSize reports failure as the largest SIZE_T value, not as 0.
        EXPECT_EQ(HeapSize(c.heap, 0, c.block), (SIZE_T)-1);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "HeapSize: " << plat_ErrorName(GetLastError());
        SetLastError(kPoison);
        EXPECT_EQ(HeapReAlloc(c.heap, 0, c.block, 64), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "HeapReAlloc: " << plat_ErrorName(GetLastError());
    }
    // Both live blocks were offered to HeapFree and HeapReAlloc above, so their unchanged size
    // shows that no refused call took effect.
    EXPECT_EQ(HeapSize(heap, 0, mine), 32u);
    EXPECT_EQ(HeapSize(other, 0, theirs), 32u);
    GlobalFree(global);
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_TRUE(HeapDestroy(other));
}

TEST_F(MemoryTest, HeapWithAMaximumRefusesBeyondIt) {
    SetLastError(kPoison);
    EXPECT_EQ(HeapCreate(0, 2, 1), nullptr) << "initial size above the maximum";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << plat_ErrorName(GetLastError());

    HANDLE heap = HeapCreate(0, 0, 64 * 1024);
    ASSERT_NE(heap, nullptr);
    void* a = HeapAlloc(heap, 0, 40 * 1024);
    ASSERT_NE(a, nullptr);
    SetLastError(kPoison);
    // 40 KB is already in use, and another 40 KB would make 80 KB against a maximum of 64 KB.
    EXPECT_EQ(HeapAlloc(heap, 0, 40 * 1024), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    // 80 KB is over the maximum by itself, even if the old 40 KB were given back first. The block
    // survives the refusal and is freed next.
    EXPECT_EQ(HeapReAlloc(heap, 0, a, 80 * 1024), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << plat_ErrorName(GetLastError());
    EXPECT_TRUE(HeapFree(heap, 0, a));
    EXPECT_NE(HeapAlloc(heap, 0, 40 * 1024), nullptr) << "freed bytes count again";
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MemoryTest, HeapDestroyFreesEveryBlock) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    // Sizes run from 16 to 1015 bytes, so the heap has to release blocks of many sizes.
    for (int i = 0; i < 1000; ++i) blocks.push_back(HeapAlloc(heap, 0, 16 + i));
    EXPECT_TRUE(HeapDestroy(heap)); // the sanitizer build reports any of them left behind
    SetLastError(kPoison);
    // The stale block address is only passed on, never read. The heap handle is already dead, so
    // the call must be refused.
    EXPECT_FALSE(HeapFree(heap, 0, blocks[0])) << "the blocks went with the heap";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_FALSE(HeapDestroy(GetProcessHeap())) << "the process heap stays";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << plat_ErrorName(GetLastError());

    HANDLE again = HeapCreate(0, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, heap) << "a new heap never takes a destroyed heap's handle";
    HeapDestroy(again);
}

TEST_F(MemoryTest, OneHeapUsedByManyThreads) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized. Each thread writes only its own element,
    // so no lock is needed, and the totals are read after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([heap, t, &failures] {
            std::vector<BYTE*> mine;
            for (int i = 0; i < 2000; ++i) {
                BYTE* p = static_cast<BYTE*>(HeapAlloc(heap, 0, 24));
                if (!p) {
                    ++failures[t];
                    continue;
                }
                // Marks the block with its thread's number. If the heap gave the same memory to
                // two threads, one mark could overwrite the other and the check at the end would
                // count it.
                p[0] = (BYTE)t;
                mine.push_back(p);
                // Frees the block just made when i is 0, 3, 6 and so on up to 1998: 667 of 2000,
                // which leaves 1333 per thread if no allocation fails. Frees are thus mixed with
                // the other threads' allocations.
                if (i % 3 == 0) {
                    if (!HeapFree(heap, 0, mine.back())) ++failures[t];
                    mine.pop_back();
                }
            }
            for (BYTE* p : mine)
                if (p[0] != (BYTE)t || HeapSize(heap, 0, p) != 24) ++failures[t];
        });
    // All threads must be done before the counts are read and the heap is destroyed, since they
    // use both.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_TRUE(HeapDestroy(heap)); // with the blocks the threads left
}
