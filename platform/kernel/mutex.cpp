// Mutexes: CreateMutexW, OpenMutexW, ReleaseMutex and WaitForSingleObject.
// A mutex is a state shared by every handle to it: its owner thread (the
// kernel's thread id, 0 when free) and recursion count, guarded by a plain
// mutex with a condition for the threads of this process that wait. A named
// mutex is one state per name in the process and, against other processes,
// the lock file <root>/sync/mutex-<name>.lock: the owner's process holds
// flock(LOCK_EX) on it while it owns the mutex. The file's first byte is '1'
// while owned and '0' once released, so that the next owner sees that a
// process ended while it owned the mutex (the kernel drops its flock) and
// gets WAIT_ABANDONED. A thread that ends while it owns a mutex leaves it
// abandoned in the same way for the other threads of its process.
//
// After fork() the child opens the lock file anew (an flock belongs to the
// open file, which the child shares with its parent until then) and starts
// with the mutex free in the child; the parent's ownership stays the parent's.
// ERROR_ALREADY_EXISTS is reported for a name with a handle open in this
// process, and to a creator asking to own a name that another process owns
// (it gets no ownership); OpenMutexW finds a name whose lock file exists.
//
// The lock-file helpers of plat.h live here too: the registry orders its
// hive saves through lock files in the same folder.
#include "internal/handles.h"
#include "internal/plat.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

pid_t ThreadId() { return (pid_t)syscall(SYS_gettid); }

bool ThreadAlive(pid_t tid) { return syscall(SYS_tgkill, getpid(), tid, 0) == 0 || errno != ESRCH; }

struct MutexState {
    std::mutex lock;
    std::condition_variable freed;
    pid_t owner = 0;      // thread id of the owner, 0 when free
    DWORD recursion = 0;  // waits of the owner not yet released
    std::string file;     // host path of the lock file; empty for an unnamed mutex
    int fd = -1;          // the lock file, opened by process `pid`
    pid_t pid = 0;

    MutexState() = default;
    MutexState(const MutexState&) = delete;
    MutexState& operator=(const MutexState&) = delete;
    // The last handle closed: an owner's flock goes with the file (the next
    // owner then finds the mutex abandoned). In a child of fork() that has
    // not used the mutex, fd is still the parent's open file; closing the
    // child's copy of it leaves the parent's flock alone.
    ~MutexState() {
        if (fd >= 0) close(fd);
    }

    // After fork() the child has no ownership and needs an open file of its own.
    bool ForProcess() {
        if (file.empty() || pid == getpid()) return true;
        owner = 0;
        recursion = 0;
        if (fd >= 0) close(fd); // the parent's flock stays with the parent's open file
        fd = plat::OpenSyncLock(file);
        pid = getpid();
        return fd >= 0;
    }
};

struct MutexObject : plat::KernelObject {
    static constexpr plat::ObjectKind kKind = plat::ObjectKind::Mutex;
    explicit MutexObject(std::shared_ptr<MutexState> s) : KernelObject(kKind), state(std::move(s)) {}
    std::shared_ptr<MutexState> state;
};

// The named mutexes with a handle open in this process. Entries do not keep
// their state: once its last handle is closed the name is new again.
struct Names {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<MutexState>> byFile;
};

Names& AllNames() {
    static Names* n = new Names; // never destroyed: handles may be closed from exit handlers
    return *n;
}

// The lock file of a name: characters other than ASCII letters, digits, '-',
// '_' and '.' as %XXXX; a long name shortened and ended by a hash of it.
bool LockFileOf(LPCWSTR name, std::string& file) {
    std::u16string_view n(name, plat::WLen(name));
    for (std::u16string_view prefix : {u"Global\\", u"Local\\"})
        if (n.substr(0, prefix.size()) == prefix) {
            n.remove_prefix(prefix.size());
            break;
        }
    if (n.empty() || n.find(u'\\') != std::u16string_view::npos) return false;
    std::string encoded;
    unsigned long long hash = 1469598103934665603ull; // FNV-1a
    for (char16_t c : n) {
        hash = (hash ^ c) * 1099511628211ull;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
            c == u'_' || c == u'.') {
            encoded += (char)c;
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "%%%04X", (unsigned)c);
            encoded += buf;
        }
    }
    if (encoded.size() > 180) {
        char buf[24];
        snprintf(buf, sizeof buf, "~%016llx", hash);
        encoded = encoded.substr(0, 160) + buf;
    }
    file = plat::SyncLockPath("mutex-" + encoded + ".lock");
    return true;
}

// The state of a name; *existed when a handle of this process has it open.
// NULL with the last error set when the lock file cannot be made (or, for an
// open, does not exist).
std::shared_ptr<MutexState> NamedState(LPCWSTR name, bool create, bool* existed) {
    std::string file;
    if (plat::WLen(name) > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    if (!LockFileOf(name, file)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    Names& names = AllNames();
    std::lock_guard<std::mutex> g(names.lock);
    auto it = names.byFile.find(file);
    std::shared_ptr<MutexState> found = it != names.byFile.end() ? it->second.lock() : nullptr;
    *existed = found != nullptr;
    if (found) return found;
    if (!create && access(file.c_str(), F_OK) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto state = std::make_shared<MutexState>();
    state->file = file;
    state->fd = plat::OpenSyncLock(file);
    state->pid = getpid();
    if (state->fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    names.byFile[file] = state;
    return state;
}

// flock on the lock file until the deadline (none: as long as it takes).
bool LockFile(int fd, bool forever, Clock::time_point deadline, bool* failed) {
    *failed = false;
    for (;;) {
        if (plat::FlockSyncLock(fd, forever ? LOCK_EX : LOCK_EX | LOCK_NB)) return true;
        if (errno != EWOULDBLOCK) {
            *failed = true;
            return false;
        }
        if (Clock::now() >= deadline) return false;
        usleep(1000);
    }
}

DWORD Acquire(MutexState& s, DWORD milliseconds) {
    bool forever = milliseconds == INFINITE;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    std::unique_lock<std::mutex> lk(s.lock);
    if (!s.ForProcess()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return WAIT_FAILED;
    }
    pid_t me = ThreadId();
    if (s.owner == me) {
        if (s.recursion == 0x7FFFFFFF) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        }
        ++s.recursion;
        return WAIT_OBJECT_0;
    }
    while (s.owner != 0) {
        // An owner thread that has ended leaves the mutex abandoned; this
        // process still holds the lock file for it.
        if (!ThreadAlive(s.owner)) {
            s.owner = me;
            s.recursion = 1;
            return WAIT_ABANDONED;
        }
        Clock::time_point until = Clock::now() + std::chrono::milliseconds(50);
        if (!forever && deadline < until) until = deadline;
        s.freed.wait_until(lk, until);
        if (!forever && s.owner != 0 && Clock::now() >= deadline) return WAIT_TIMEOUT;
    }
    s.owner = me; // keeps the other threads of this process out while the file is locked
    bool abandoned = false;
    if (!s.file.empty()) {
        int fd = s.fd;
        lk.unlock();
        bool failed = false;
        bool got = LockFile(fd, forever, deadline, &failed);
        lk.lock();
        if (!got) {
            s.owner = 0;
            s.freed.notify_one();
            if (!failed) return WAIT_TIMEOUT;
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        char mark = '0';
        abandoned = pread(fd, &mark, 1, 0) == 1 && mark == '1';
        if (pwrite(fd, "1", 1, 0) != 1) { /* the mark only tells of abandonment */ }
    }
    s.recursion = 1;
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

} // namespace

namespace plat {

std::string SyncLockPath(std::string_view name) { return RootDir() + "/sync/" + std::string(name); }

int OpenSyncLock(const std::string& path) {
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0777); // normally there already; a failure shows in the open
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool FlockSyncLock(int fd, int operation) {
    while (flock(fd, operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace plat

WINBASEAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    PLAT_FAULT_POINT(nullptr);
    bool existed = false;
    std::shared_ptr<MutexState> state;
    if (lpName && *lpName) {
        state = NamedState(lpName, true, &existed);
        if (!state) return nullptr;
    } else {
        state = std::make_shared<MutexState>();
    }
    // As in Windows, only the creator of a mutex can own it from the start; a
    // named one that another process owns now is not waited for: it exists
    // already, and the caller does not own it.
    if (bInitialOwner && !existed) {
        DWORD w = Acquire(*state, 0);
        existed = w != WAIT_OBJECT_0 && w != WAIT_ABANDONED;
    }
    HANDLE h = plat::AddHandle(std::make_shared<MutexObject>(state));
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

WINBASEAPI HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
    PLAT_FAULT_POINT(nullptr);
    if (!lpName || !*lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    std::shared_ptr<MutexState> state = NamedState(lpName, false, &existed);
    if (!state) return nullptr;
    return plat::AddHandle(std::make_shared<MutexObject>(state));
}

WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    PLAT_FAULT_POINT(FALSE);
    auto object = plat::LookupHandle<MutexObject>(hMutex);
    if (!object) return FALSE;
    MutexState& s = *object->state;
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.ForProcess() || s.owner != ThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--s.recursion > 0) return TRUE;
    if (!s.file.empty()) {
        if (pwrite(s.fd, "0", 1, 0) != 1) { /* see Acquire */ }
        flock(s.fd, LOCK_UN);
    }
    s.owner = 0;
    s.freed.notify_one();
    return TRUE;
}

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    PLAT_FAULT_POINT(WAIT_FAILED);
    auto object = plat::LookupHandle<MutexObject>(hHandle);
    if (!object) return WAIT_FAILED; // ERROR_INVALID_HANDLE: also for a handle of another kind
    return Acquire(*object->state, dwMilliseconds);
}
