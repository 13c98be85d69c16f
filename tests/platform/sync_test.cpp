// Critical sections (recursion, the fields Windows fills, exclusion between
// threads), interlocked arithmetic, and mutexes: recursion, abandonment, and
// named ones across processes.
#include "mrltest.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace mrltest;

// Makes threads and forked processes compete for critical sections and mutexes and checks who gets
// in, what the loser is told and what state is left. Helper threads store their results in
// captured locals, which the test reads only after the join, so those locals need no lock of their
// own. Child processes answer through exit codes or a pipe and reach a mutex by its name through a
// handle they create themselves. Each wait must be matched by a release, so the order of waits,
// releases and closes in a test is part of what it checks.
class SyncTest : public RootTest {};

namespace {
// Gives the kernel's thread id in the form of OwningThread, so the two can be compared. The step
// through uintptr_t widens the number to pointer size before the cast.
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

    // Starts as TRUE, so the check below passes only if the thread really stored FALSE.
    BOOL otherGot = TRUE;
    // The try version is needed here: a blocking entry would wait for this thread, which is itself
    // waiting in join.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot) << "another thread may not enter while it is owned";

    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 1);
    // The second leave matches the second entry and is the one that frees the section and clears
    // its owner.
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    EXPECT_EQ(cs.OwningThread, nullptr);
    EXPECT_EQ(cs.LockCount, -1);
    LeaveCriticalSection(&cs); // not owned: changes nothing
    EXPECT_EQ(cs.LockCount, -1);

    HANDLE otherOwner = nullptr;
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // Read before leaving, because the leave sets the owner back to NULL.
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
                // Entering twice puts the recursion under contention: the counter changes at depth
                // two, and the section is free for others only after both leaves.
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    // The threads use cs and counter on this stack frame by reference, so they must end before the
    // total is read and the section deleted.
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST_F(SyncTest, InterlockedCalls) {
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6) << "the new value";
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5) << "the old value";
    // The new value comes before the value to compare with. 9 is not 3, so 1 is not stored; with 9
    // as the third argument it is. Both calls return 9, so the checks of v tell the two cases
    // apart.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 3), 9) << "no match: the value found, unchanged";
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);

    LONG volatile shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // With a plain increment two threads could read the same value, and the total would
            // fall short of 4 * 20000.
            for (int i = 0; i < 20000; ++i) InterlockedIncrement(&shared);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(shared, 80000);
}

// ---------------------------------------------------------------- mutexes

TEST_F(SyncTest, AMutexIsRecursiveForItsOwnerAndKeepsOtherThreadsOut) {
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    // The second wait raises the depth to two, which is why two releases succeed further down and
    // the third fails.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner waits again";
    DWORD other = 0;
    // A finite wait, since this thread keeps the mutex until after the join.
    std::thread([&] { other = WaitForSingleObject(m, 20); }).join();
    EXPECT_EQ(other, WAIT_TIMEOUT);
    BOOL released = TRUE;
    std::thread([&] {
        released = ReleaseMutex(m);
        // Read inside the thread that made the call, because the last error belongs to a thread.
        // The variable now holds an error code, not a wait result.
        other = GetLastError();
    }).join();
    EXPECT_FALSE(released) << "only the owner releases";
    EXPECT_EQ(other, (DWORD)ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "released as often as waited for";
    std::thread([&] {
        other = WaitForSingleObject(m, 0);
        // Released before the thread ends; otherwise the mutex would be left abandoned before the
        // step that tests this on purpose.
        if (other == WAIT_OBJECT_0) ReleaseMutex(m);
    }).join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    // A thread that ends while it owns the mutex leaves it abandoned.
    std::thread([&] { WaitForSingleObject(m, INFINITE); }).join();
    // WAIT_ABANDONED also hands over ownership, so a release has to follow.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
}

TEST_F(SyncTest, ANamedMutexIsOneObjectForEveryHandleAndProcess) {
    HANDLE a = CreateMutexW(nullptr, TRUE, u"Global\\MrlTestMutex");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    HANDLE b = CreateMutexW(nullptr, FALSE, u"Global\\MrlTestMutex");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\MrlTestMutex");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"MrlNoSuchMutex"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // One backslash may end the "Global" prefix; a second one in the rest of the name is refused.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\Two\\Parts"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);

    // Owned here (from its creation): another process cannot have it.
    auto child = [](DWORD wait, bool hold) {
        // The exit code carries the child's result: 0 for the mutex, 1 for an abandoned one, 2 for
        // a timeout, 3 for a failure, 40 when it ended as owner. A child that did not exit
        // normally gives -1.
        pid_t pid = fork();
        if (pid == 0) {
            HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\MrlTestMutex");
            DWORD w = m ? WaitForSingleObject(m, wait) : WAIT_FAILED;
            // _exit ends the child on the spot, without a release and without running the exit
            // handlers copied from the parent.
            if (hold && (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED)) _exit(40); // ends owning it
            if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(m);
            _exit(w == WAIT_OBJECT_0 ? 0 : w == WAIT_ABANDONED ? 1 : w == WAIT_TIMEOUT ? 2 : 3);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(child(50, false), 2) << "owned by this process";
    // The depth is now two, one from the creation through a and one through c. The releases
    // through b and a bring it to zero, so ownership belongs to the thread and not to a handle.
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0) << "through another handle, by the same owner";
    EXPECT_TRUE(ReleaseMutex(b));
    EXPECT_TRUE(ReleaseMutex(a));
    EXPECT_EQ(child(1000, false), 0) << "free now";
    EXPECT_EQ(child(1000, true), 40);
    EXPECT_EQ(WaitForSingleObject(a, 1000), WAIT_ABANDONED) << "the child ended owning it";
    EXPECT_TRUE(ReleaseMutex(a));
    // An abandoned mutex is reported once; after a normal release the next wait is an ordinary
    // one.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(a));
    for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
}

// A named mutex ends with its last handle, as in Windows: the name is new
// again to the next creator.
TEST_F(SyncTest, ANamedMutexEndsWithItsLastHandle) {
    HANDLE a = CreateMutexW(nullptr, FALSE, u"MrlShortLived");
    ASSERT_NE(a, nullptr);
    HANDLE b = CreateMutexW(nullptr, FALSE, u"MrlShortLived");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(a));
    HANDLE c = CreateMutexW(nullptr, FALSE, u"MrlShortLived");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "one handle is still open";
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_TRUE(CloseHandle(c));
    // Without the poison value, a creation that leaves the last error alone could not be told from
    // one that sets it to ERROR_SUCCESS.
    SetLastError(kPoison);
    HANDLE d = CreateMutexW(nullptr, TRUE, u"MrlShortLived");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "every handle was closed";
    EXPECT_TRUE(ReleaseMutex(d)) << "owned by its creator";
    EXPECT_TRUE(CloseHandle(d));
}

// A creator asking to own a name that another process owns gets a handle,
// no ownership, and ERROR_ALREADY_EXISTS, as Windows answers for a name that
// exists.
TEST_F(SyncTest, InitialOwnershipOfANameAnotherProcessOwnsIsNotGiven) {
    // The pipes put the processes in order: ready tells the parent that the child owns the mutex,
    // done tells the child that it may release it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        HANDLE m = CreateMutexW(nullptr, TRUE, u"MrlHeldElsewhere");
        char c = m && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
        // An explicit release, so that the parent's later wait gives WAIT_OBJECT_0 and not
        // WAIT_ABANDONED.
        _exit(ReleaseMutex(m) ? 0 : 1);
    }
    char owns = 0;
    EXPECT_EQ(read(ready[0], &owns, 1), 1);
    EXPECT_EQ(owns, 'y') << "the child owns it";
    SetLastError(kPoison);
    HANDLE m = CreateMutexW(nullptr, TRUE, u"MrlHeldElsewhere");
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    SetLastError(kPoison);
    EXPECT_FALSE(ReleaseMutex(m)) << "not owned here";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
    EXPECT_EQ(write(done[1], "x", 1), 1);
    int status = -1;
    // Once the child has ended its release is done, and its exit code tells whether that
    // succeeded.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0) << "free once the child released it";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
}

// Two processes and two threads each counting up a number in a file, read and
// written back under the mutex: no increment is lost.
TEST_F(SyncTest, ANamedMutexSerialisesProcessesAndThreads) {
    std::string file = Root() + "/counter";
    FILE* start = fopen(file.c_str(), "w");
    ASSERT_NE(start, nullptr);
    fputs("0", start);
    fclose(start);
    // Each caller creates its own handle to the shared name. A wait that gives anything but
    // WAIT_OBJECT_0, abandonment included, counts as a failure.
    auto count = [&file](int times) {
        HANDLE m = CreateMutexW(nullptr, FALSE, u"MrlCounter");
        for (int i = 0; i < times; ++i) {
            if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return false;
            // "r+" keeps the old number readable; "w" would empty the file first.
            FILE* f = fopen(file.c_str(), "r+");
            int n = 0;
            if (!f || fscanf(f, "%d", &n) != 1) return false;
            // Widens the gap between reading and writing, so that missing exclusion would show as
            // lost increments.
            usleep(100);
            // Going back to the start also allows the switch from reading to writing on this
            // stream. The new number is never shorter than the old one, so no old digits remain
            // behind it.
            rewind(f);
            fprintf(f, "%d", n + 1);
            // Closing writes the buffered number out and must come before the release, or the next
            // owner could read the old value.
            fclose(f);
            ReleaseMutex(m);
        }
        CloseHandle(m);
        return true;
    };
    // The fork comes before the threads are started, because a child gets a copy of the calling
    // thread only.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool ok = true;
        std::thread t([&] { ok = count(100); });
        bool mine = count(100);
        t.join();
        _exit(ok && mine ? 0 : 1);
    }
    bool ok = true;
    std::thread t([&] { ok = count(100); });
    bool mine = count(100);
    t.join();
    EXPECT_TRUE(mine);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    FILE* f = fopen(file.c_str(), "r");
    int n = 0;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fscanf(f, "%d", &n), 1);
    fclose(f);
    // Two processes with two threads each, 100 rounds per thread: 2 * 2 * 100.
    EXPECT_EQ(n, 400);
}
