// Files: CreateFileW and the calls on an open file, deleting, moving and
// copying, and attributes, with the shared pieces declared in file_shared.h
// (errno table, share modes, kept attributes, times). Share modes are
// enforced between the handles of this process only; the host's own locks
// are not used. Not implemented: overlapped I/O, FILE_FLAG_BACKUP_SEMANTICS
// (a folder never opens), and the delete-pending state after DeleteFileW of
// an open file (the name goes at once, as on the host).
#include "file_shared.h"
#include "kernel/text_internal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- paths and errors

namespace {

// Host errno to Windows error, the one table for every file call.
struct ErrnoRow {
    int err;
    DWORD error;
};
// Callers that need another meaning adjust the result themselves: OpenFile, for example, gives
// ERROR_FILE_EXISTS for CREATE_NEW on a present file, where EEXIST here gives
// ERROR_ALREADY_EXISTS.
static constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND}, // PathError tells a missing folder apart
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
    {ESPIPE, ERROR_SEEK_ON_DEVICE},
    {EIO, ERROR_GEN_FAILURE},
};

} // namespace

// Searches the table from the top. An errno that is not listed becomes ERROR_GEN_FAILURE, so a
// failed host call never comes back as 0, which callers read as success.
DWORD ErrorFromErrno(int err) {
    for (const ErrnoRow& row : kErrnoTable)
        if (row.err == err) return row.error;
    return ERROR_GEN_FAILURE;
}

// Works in two steps: the text becomes a full Windows path in out.win, and that becomes a host
// path in out.host. The second step is skipped when the first fails. Success does not mean that
// the file exists; ResolveExisting adds that check.
bool ResolvePath(LPCWSTR path, ResolvedPath& out, DWORD* error) {
    if (!path) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    return NormaliseWinPath(path, out.win, error) && HostPath(out.win, out.host, error);
}

// With followLinks false the link itself is described, which is what deleting needs: DeleteFileW
// and RemoveDirectoryW act on the name, not on what it points to. st is filled in only when the
// result is true.
bool ResolveExisting(LPCWSTR path, ResolvedPath& out, struct stat& st, DWORD* error, bool followLinks) {
    if (!ResolvePath(path, out, error)) return false;
    if ((followLinks ? stat(out.host.c_str(), &st) : lstat(out.host.c_str(), &st)) == 0) return true;
    *error = PathError(out.host, errno);
    return false;
}

// Tells a missing file from a missing folder by looking at the parent. For "/data/a/b.txt" with
// ENOENT, "/data/a" is checked: if it is a folder the answer is ERROR_FILE_NOT_FOUND, otherwise
// ERROR_PATH_NOT_FOUND. Other errno values go straight to the table.
DWORD PathError(const std::string& host, int err) {
    if (err != ENOENT) return ErrorFromErrno(err);
    size_t slash = host.find_last_of('/');
    // A slash at position 0 keeps one character, so the parent of "/x" is "/" and not an empty
    // string. A name without a slash is looked up in the host's current directory.
    std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash ? slash : 1);
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// ---------------------------------------------------------------- share modes

namespace {

struct OpenEntry {
    // Used only as an identity to compare with, never followed. The destructor of FileObject
    // removes the entry, so the pointer does not outlive its object here.
    const FileObject* owner;
    DWORD access; // kAccess* bits
    DWORD share;  // FILE_SHARE_* bits
};

// Every file that has open objects in the process.
struct ShareNode {
    std::vector<OpenEntry> opens;
    std::multiset<ULONGLONG> mapped; // sizes of the live mappings
    bool deletePending = false;      // a delete-on-close handle went; deleted with the last open
    std::string deletePath;
};

// The one lock covers the node map and everything inside the nodes. Nodes are keyed by file
// identity and not by path, so two names for the same file share one set of opens and mappings.
struct ShareTable {
    std::mutex lock;
    std::map<FileId, ShareNode> nodes;
};

ShareTable& Shares() {
    static ShareTable* t = new ShareTable; // never destroyed: files may be closed from exit handlers
    return *t;
}

// Does an open asking `access` with `share` clash with an existing one?
bool Conflicts(const OpenEntry& e, DWORD access, DWORD share) {
    // The test runs both ways: the new access must be allowed by the earlier open's share mode,
    // and the earlier access by the new share mode. A reader that shares only FILE_SHARE_READ
    // blocks a later writer by the second line, even if that writer shares everything.
    return ((access & kAccessRead) && !(e.share & FILE_SHARE_READ)) ||
           ((access & kAccessWrite) && !(e.share & FILE_SHARE_WRITE)) ||
           ((access & kAccessDelete) && !(e.share & FILE_SHARE_DELETE)) ||
           ((e.access & kAccessRead) && !(share & FILE_SHARE_READ)) ||
           ((e.access & kAccessWrite) && !(share & FILE_SHARE_WRITE)) ||
           ((e.access & kAccessDelete) && !(share & FILE_SHARE_DELETE));
}

// Enters an open; the error when it clashes. An open without read, write or
// delete access takes part in no share check, as in Windows.
DWORD RegisterOpen(const FileObject* owner, const FileId& id, DWORD access, DWORD share, bool truncating) {
    // The check and the entry are made under one lock, so two threads opening the same file cannot
    // both pass before either is recorded.
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> g(t.lock);
    ShareNode& node = t.nodes[id];
    DWORD error = 0;
    // A pending delete refuses every new open, even one that asks for no access, because the file
    // is to vanish with the last handle already open.
    if (node.deletePending) {
        error = ERROR_ACCESS_DENIED;
    } else if (truncating && !node.mapped.empty()) {
        error = ERROR_USER_MAPPED_FILE;
    } else if (access) {
        for (const OpenEntry& e : node.opens)
            if (Conflicts(e, access, share)) error = ERROR_SHARING_VIOLATION;
    }
    if (error) {
        // The lookup by [] above may have just created the node. A refused open must not leave an
        // empty one behind, but a node with opens or mappings belongs to others and stays.
        if (node.opens.empty() && node.mapped.empty()) t.nodes.erase(id);
        return error;
    }
    // An open with no access bits is entered as sharing everything, so later opens do not clash
    // with it either. It still needs an entry, since it counts among the handles that hold back a
    // pending delete.
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    node.opens.push_back(OpenEntry{owner, access, access ? share : shareAll});
    return 0;
}

// Does the host path still name that file?
bool StillNames(const std::string& host, const FileId& id) {
    // Compares identities and not just existence: the name may have been moved away or given to a
    // new file since the open, and that other file must not be deleted. lstat is used so that a
    // link put in its place does not pass for the file.
    struct stat st;
    return lstat(host.c_str(), &st) == 0 && IdOf(st) == id;
}

} // namespace

// Undoes RegisterOpen and carries out delete-on-close. The first such handle to go marks the file
// as pending and records its path; whichever handle goes last does the unlink. An object that
// never received a descriptor has nothing to undo.
FileObject::~FileObject() {
    if (fd < 0) return;
    ShareTable& t = Shares();
    {
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.nodes.find(id);
        if (it != t.nodes.end()) {
            ShareNode& node = it->second;
            for (size_t i = 0; i < node.opens.size(); ++i)
                if (node.opens[i].owner == this) {
                    node.opens.erase(node.opens.begin() + (long)i);
                    break;
                }
            if (deleteOnClose && !node.deletePending) {
                node.deletePending = true;
                node.deletePath = host;
            }
            if (node.opens.empty()) {
                // The unlink happens under the table lock, before the node is erased, so no open
                // in this process can register for the file between the decision and the deletion.
                if (node.deletePending && StillNames(node.deletePath, id)) {
                    unlink(node.deletePath.c_str());
                    ForgetAttributes(id);
                }
                t.nodes.erase(it);
            }
        }
    }
    // The descriptor stays open until here. While it is open the host cannot reuse the file's
    // inode number, so the identity compared above still means this file.
    close(fd);
}

// Says whether the file may be deleted, renamed or replaced now. The caller is treated as an open
// that wants delete access and shares everything, so the only clash left is an existing open
// without FILE_SHARE_DELETE. A file with no node is free: 0.
DWORD DeleteSharingError(const FileId& id) {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.nodes.find(id);
    if (it == t.nodes.end()) return 0;
    if (it->second.deletePending) return ERROR_ACCESS_DENIED;
    for (const OpenEntry& e : it->second.opens)
        if (Conflicts(e, kAccessDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
            return ERROR_SHARING_VIOLATION;
    return 0;
}

// Creates the node if there is none. The sizes are a multiset, so two mappings of 4096 bytes are
// two entries, and each call needs its own RemoveMappedSize with the same size.
void AddMappedSize(const FileId& id, ULONGLONG size) {
    std::lock_guard<std::mutex> g(Shares().lock);
    Shares().nodes[id].mapped.insert(size);
}

void RemoveMappedSize(const FileId& id, ULONGLONG size) {
    std::lock_guard<std::mutex> g(Shares().lock);
    auto it = Shares().nodes.find(id);
    if (it == Shares().nodes.end()) return;
    // Erases through the iterator to take out one entry. Erasing by value would remove all
    // mappings of that size, and the file could then be cut while one of them is still live.
    auto m = it->second.mapped.find(size);
    if (m != it->second.mapped.end()) it->second.mapped.erase(m);
    if (it->second.opens.empty() && it->second.mapped.empty()) Shares().nodes.erase(it);
}

// Only the largest live mapping matters. With mappings of 4096 and 65536 bytes, a new size of 5000
// is refused because 65536 is greater, while a new size of 65536 or more is allowed.
DWORD TruncateError(const FileId& id, ULONGLONG newSize) {
    std::lock_guard<std::mutex> g(Shares().lock);
    auto it = Shares().nodes.find(id);
    if (it == Shares().nodes.end() || it->second.mapped.empty()) return 0;
    return *it->second.mapped.rbegin() > newSize ? (DWORD)ERROR_USER_MAPPED_FILE : 0;
}

// ---------------------------------------------------------------- attributes

namespace {

const char kAttributeName[] = "user.mrl.attributes";

// Where the file system takes no extended attribute: kept per file here.
struct AttributeTable {
    std::mutex lock;
    std::map<FileId, DWORD> kept;
};

// Never destroyed, like the share table: a file closed from an exit handler may still reach
// ForgetAttributes through its destructor.
AttributeTable& Attributes() {
    static AttributeTable* t = new AttributeTable;
    return *t;
}

// The extended attribute holds the bits as 8 hexadecimal digits; anything
// else there reads as no bits.
DWORD ParseAttributeValue(const char* text, ssize_t n) {
    // Exactly 8 digits are accepted, in either case and without a NUL. Each digit shifts the value
    // by four bits, so "00000022" gives 0x22, which is hidden plus archive.
    if (n != 8) return 0;
    DWORD v = 0;
    for (ssize_t i = 0; i < n; ++i) {
        char c = text[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return 0;
        v = (v << 4) | (DWORD)d;
    }
    return v;
}

// A folder keeps READONLY among the stored bits, since its host permissions do not express it. For
// a file that bit is left out, because the host write permission is its only source and a second
// copy could disagree.
DWORD KeptMask(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? kKeptAttributes | FILE_ATTRIBUTE_READONLY : kKeptAttributes;
}

} // namespace

// Looks only at the owner's write bit in the mode, not at what this process may do, so the answer
// is the same for a process that could write anyway. Folders are never read-only by this test.
bool IsReadOnlyFile(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// The table is asked first because an entry there means the last store to the extended attribute
// failed, so whatever the file still carries is out of date. No attribute, an unreadable one or a
// malformed one all give 0.
DWORD KeptAttributesOf(const std::string& host, const struct stat& st) {
    {
        AttributeTable& t = Attributes();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.kept.find(IdOf(st));
        if (it != t.kept.end()) return it->second & KeptMask(st);
    }
    char text[16];
    ssize_t n = getxattr(host.c_str(), kAttributeName, text, sizeof text);
    return n > 0 ? ParseAttributeValue(text, n) & KeptMask(st) : 0;
}

// Combines the stored bits with those derived from the host. A hidden folder gives 0x12, which is
// hidden plus directory. NORMAL is returned only when no other bit is set, so the result is never
// 0.
DWORD AttributesOf(const std::string& host, const struct stat& st) {
    DWORD a = KeptAttributesOf(host, st);
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnlyFile(st)) a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Tries the extended attribute first and falls back to the table. At most one place is current: a
// successful store erases the table entry, and a failed one writes the entry that KeptAttributesOf
// then prefers. There is no error result, since the fallback always takes the bits.
void KeepAttributes(const std::string& host, const struct stat& st, DWORD attributes) {
    DWORD bits = attributes & KeptMask(st);
    bool stored;
    if (bits) {
        // Nine bytes because snprintf adds a NUL; only the 8 digits are stored, the length
        // ParseAttributeValue insists on.
        char text[9];
        snprintf(text, sizeof text, "%08X", (unsigned)bits);
        stored = setxattr(host.c_str(), kAttributeName, text, 8, 0) == 0;
    } else {
        // Having no attribute to remove counts as success. On any other failure the table keeps a
        // 0, which hides an old value still attached to the file.
        stored = removexattr(host.c_str(), kAttributeName) == 0 || errno == ENODATA;
    }
    AttributeTable& t = Attributes();
    std::lock_guard<std::mutex> g(t.lock);
    if (stored)
        t.kept.erase(IdOf(st));
    else
        t.kept[IdOf(st)] = bits;
}

// Called once a file is gone. The host can give the same inode number to a new file, which would
// otherwise inherit the old bits.
void ForgetAttributes(const FileId& id) {
    AttributeTable& t = Attributes();
    std::lock_guard<std::mutex> g(t.lock);
    t.kept.erase(id);
}

// ---------------------------------------------------------------- times

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;

// Shifts Unix time to the 1601 epoch in 100-nanosecond units. One second before 1970 gives
// -10000000, and the unsigned addition wraps round to 116444735990000000 as it should. Times
// before 1601 cannot be expressed and become 0.
FILETIME ToFileTime(long long sec, long long nsec) {
    ULONGLONG t = sec < -11644473600LL ? 0 : (ULONGLONG)(sec * 10000000LL + nsec / 100) + kUnixEpochAsFileTime;
    return FILETIME{(DWORD)t, (DWORD)(t >> 32)};
}

} // namespace

// Uses the descriptor when there is one, so an open file is described even after its name has
// changed; host then goes unused. Each output may be null. On failure errno is left for the caller
// to translate.
bool FileTimesOf(int fd, const std::string& host, FILETIME* creation, FILETIME* access, FILETIME* write) {
    struct statx sx;
    int r = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx)
                    : statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx);
    if (r != 0) return false;
    // Not every file system records a birth time. The mask tells whether this one did; if not, the
    // last write time stands in as the creation time.
    const struct statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    if (creation) *creation = ToFileTime(born.tv_sec, born.tv_nsec);
    if (access) *access = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    if (write) *write = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    return true;
}

// ---------------------------------------------------------------- opening

namespace {

// Reduces the Windows rights to the three that share modes know. A request for attributes alone
// gives 0 and so takes no part in sharing. Delete-on-close counts as delete access even when
// DELETE was not asked for, so other handles must share deletion.
DWORD AccessBits(DWORD desired, bool deleteOnClose) {
    DWORD bits = 0;
    if (desired & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) bits |= kAccessRead;
    if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kAccessWrite;
    if ((desired & (DELETE | GENERIC_ALL)) || deleteOnClose) bits |= kAccessDelete;
    return bits;
}

// Host open flags for the access. An open for neither reading nor writing
// gets a read descriptor (so that it can seek) but no read access.
int OpenFlags(DWORD bits) {
    int flags = O_CLOEXEC;
    if ((bits & kAccessRead) && (bits & kAccessWrite)) return flags | O_RDWR;
    if (bits & kAccessWrite) return flags | O_WRONLY;
    return flags | O_RDONLY;
}

} // namespace

// The core of every open: look at the file, apply the Windows rules, open it on the host, register
// it with the share table, and only then change its contents or attributes. Returns null with
// *error set on failure. CreateFileW and CopyOneFile both come through here.
std::shared_ptr<FileObject> OpenFile(const ResolvedPath& path, DWORD desiredAccess, DWORD shareMode,
                                     DWORD disposition, DWORD flagsAndAttributes, DWORD* error, bool* existed,
                                     bool ownerOnly) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    DWORD bits = AccessBits(desiredAccess, deleteOnClose);
    if (disposition == TRUNCATE_EXISTING && !(bits & kAccessWrite)) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    // The only attribute bits honoured here; the rest of flagsAndAttributes is flags. They matter
    // when a file is created or overwritten, and a plain open of an existing file leaves its
    // attributes alone.
    DWORD given = flagsAndAttributes & (kKeptAttributes | FILE_ATTRIBUTE_READONLY);
    // The file may appear or go between the look and the open: look again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st;
        bool exists = stat(path.host.c_str(), &st) == 0;
        // Only ENOENT means the name is free. Any other failure, such as a folder that may not be
        // searched, says nothing about existence and must not lead to creating the file.
        if (!exists && errno != ENOENT) {
            *error = ErrorFromErrno(errno);
            return nullptr;
        }
        bool truncating = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
        int fd;
        if (exists) {
            if (disposition == CREATE_NEW) {
                *error = ERROR_FILE_EXISTS;
                return nullptr;
            }
            if (S_ISDIR(st.st_mode) ||
                (IsReadOnlyFile(st) && ((bits & kAccessWrite) || deleteOnClose || truncating))) {
                *error = ERROR_ACCESS_DENIED;
                return nullptr;
            }
            // Overwriting a hidden or system file must name those attributes again.
            if (disposition == CREATE_ALWAYS &&
                (KeptAttributesOf(path.host, st) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~given)) {
                *error = ERROR_ACCESS_DENIED;
                return nullptr;
            }
            if ((bits & kAccessWrite) || truncating || deleteOnClose) {
                if (DWORD denied = PathDenied(path.win)) {
                    *error = denied;
                    return nullptr;
                }
            }
            // No O_TRUNC, because the share check has not been made yet; truncating here would
            // destroy the contents of a file whose open is about to be refused.
            fd = open(path.host.c_str(), OpenFlags(bits));
            if (fd < 0 && errno == EACCES && !(bits & (kAccessRead | kAccessWrite)))
                fd = open(path.host.c_str(), O_PATH | O_CLOEXEC); // looking needs no permission
            // The file went between the look and the open. The next round sees it as absent and
            // either creates it or reports it missing, as the disposition asks.
            if (fd < 0 && errno == ENOENT) continue;
        } else {
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
                *error = PathError(path.host, ENOENT);
                return nullptr;
            }
            if (DWORD denied = PathDenied(path.win)) {
                *error = denied;
                return nullptr;
            }
            // A new read-only file still takes writes through the handle that made it.
            mode_t mode = (given & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
            // Leaves only the owner's bits: 0666 becomes 0600, and 0444 becomes 0400. The mode is
            // applied at creation, so there is no moment when others could open the file.
            if (ownerOnly) mode &= 0600;
            // O_EXCL makes the host refuse a name that has appeared since the look. That case goes
            // round again, so the file is handled as an existing one with all the checks that
            // brings.
            fd = open(path.host.c_str(), OpenFlags(bits) | O_CREAT | O_EXCL, mode);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0 && errno == ENOENT) {
                *error = ERROR_PATH_NOT_FOUND;
                return nullptr;
            }
        }
        if (fd < 0) {
            *error = ErrorFromErrno(errno);
            return nullptr;
        }
        auto file = std::make_shared<FileObject>();
        struct stat opened;
        // Asks about the descriptor and not the path, since the name may have changed hands since
        // the first look. The folder test is repeated for the same reason: a read-only open of a
        // folder succeeds on the host.
        if (fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
            *error = ERROR_ACCESS_DENIED;
            close(fd);
            return nullptr;
        }
        // The object's address is the key under which its destructor finds the entry again. Until
        // this succeeds the object does not own fd, so the error path closes it by hand.
        DWORD clash = RegisterOpen(file.get(), IdOf(opened), bits, shareMode, truncating);
        if (clash) {
            close(fd);
            *error = clash;
            return nullptr;
        }
        // From here the object owns both the descriptor and its share entry. A later return with
        // an error needs no cleanup, as dropping the pointer runs the destructor.
        file->fd = fd;
        file->id = IdOf(opened);
        file->access = bits;
        // Set when FILE_APPEND_DATA is the only write right requested. WriteFile then moves to the
        // end before writing, wherever the position was.
        file->appendOnly = (desiredAccess & FILE_APPEND_DATA) &&
                           !(desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
        file->deleteOnClose = deleteOnClose;
        file->host = path.host;
        if (truncating && ftruncate(fd, 0) != 0) {
            *error = ErrorFromErrno(errno);
            return nullptr;
        }
        // Overwriting replaces the old attributes, even with none. A new file is touched only if
        // there are bits to keep. TRUNCATE_EXISTING and an OPEN_ALWAYS that found the file leave
        // the attributes as they were.
        if ((exists && disposition == CREATE_ALWAYS) || (!exists && (given & kKeptAttributes))) {
            KeepAttributes(path.host, opened, given);
            // A new file got its read-only mode when it was created, so only an overwritten one
            // needs this. It comes after KeepAttributes because setting a user attribute needs
            // write permission on the file.
            if (exists && (given & FILE_ATTRIBUTE_READONLY)) fchmod(fd, opened.st_mode & ~0222);
        }
        if (existed) *existed = exists;
        return file;
    }
    *error = ERROR_SHARING_VIOLATION; // the file kept changing under us
    return nullptr;
}

} // namespace plat

using namespace plat;

namespace {

// The open file behind a handle, with the access the call needs; empty with
// the last error set.
std::shared_ptr<FileObject> FileFor(HANDLE h, DWORD neededAccess) {
    // A neededAccess of 0 accepts any file handle, which is how the size, time and position calls
    // work on a handle opened without read or write access. The returned pointer keeps the file
    // alive if another thread closes the handle meanwhile.
    auto file = LookupHandle<FileObject>(h);
    if (file && (file->access & neededAccess) != neededAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// The new position of a seek, or false with the error.
bool Seek(const FileObject& file, LONGLONG distance, DWORD method, LONGLONG* result, DWORD* error) {
    // Only computes the target and does not move, so SetFilePointer can still reject a result that
    // does not fit 32 bits with the position unchanged. MoveTo does the move.
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    LONGLONG base = 0;
    if (whence == SEEK_CUR) {
        base = lseek(file.fd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat st;
        base = fstat(file.fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) {
        *error = ErrorFromErrno(errno);
        return false;
    }
    // The start is never negative here, so adding a negative distance cannot overflow. From
    // position 100, a distance of -101 is refused and -100 gives 0.
    if (distance < 0 && base + distance < 0) {
        *error = ERROR_NEGATIVE_SEEK;
        return false;
    }
    // Compared by subtraction, because base + distance could itself overflow. Positions beyond the
    // end of the file are allowed.
    if (distance > 0 && base > INT64_MAX - distance) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    *result = base + distance;
    return true;
}

bool MoveTo(const FileObject& file, LONGLONG position, DWORD* error) {
    if (lseek(file.fd, position, SEEK_SET) < 0) {
        *error = ErrorFromErrno(errno);
        return false;
    }
    return true;
}

// Copies the bytes of one open file into another; false with the error.
bool CopyContents(int from, int to, DWORD* error) {
    // Copies from the current position of both descriptors in blocks of 64 KiB. The inner loop is
    // needed because the host may write less than it was given; done counts what has gone out of
    // the block.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = ErrorFromErrno(errno);
            return false;
        }
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                *error = ErrorFromErrno(errno);
                return false;
            }
            done += w;
        }
    }
}

// CopyFileW's work; 0 or the error. The copy takes the source's attributes
// and last write time; a failed copy leaves no partial target behind.
DWORD CopyOneFile(const ResolvedPath& from, const ResolvedPath& to, bool failIfExists) {
    DWORD error = 0;
    // The source does not share writing, so nobody in this process can change it during the copy.
    // It also stops a copy onto itself: the target's open clashes with this one before anything is
    // truncated.
    auto source = OpenFile(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, &error);
    if (!source) return error;
    struct stat st;
    if (fstat(source->fd, &st) != 0) return ErrorFromErrno(errno);
    DWORD attributes = KeptAttributesOf(from.host, st) | (IsReadOnlyFile(st) ? FILE_ATTRIBUTE_READONLY : 0);
    auto target = OpenFile(to, GENERIC_WRITE, 0, failIfExists ? CREATE_NEW : CREATE_ALWAYS, attributes, &error);
    if (!target) return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
    // The partial target is removed only if the name still leads to the file opened here. source
    // and target are released on return, which closes both and removes their share entries.
    if (!CopyContents(source->fd, target->fd, &error)) {
        if (StillNames(to.host, target->id)) unlink(to.host.c_str());
        return error;
    }
    // The last access time becomes now and the last write time the source's. It must follow the
    // copying, since each write updates the time again.
    struct timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
    futimens(target->fd, times);
    return 0;
}

// The last component of a normalised path and the host path of its folder.
bool SplitLast(const std::u16string& win, std::string& folderHost, std::u16string& name, DWORD* error) {
    // "C:\a\b.txt" gives the name "b.txt" and the folder "C:\a". For "C:\b.txt" the folder would
    // be "C:", which means the drive's current directory, so the backslash is put back.
    size_t cut = win.find_last_of(u'\\');
    if (cut == std::u16string::npos) {
        *error = ERROR_INVALID_NAME;
        return false;
    }
    name = win.substr(cut + 1);
    std::u16string folder = win.substr(0, cut);
    if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
    return HostPath(folder, folderHost, error);
}

// MoveFileExW's work; 0 or the error.
DWORD MoveOneFile(const ResolvedPath& from, const ResolvedPath& to, DWORD flags) {
    struct stat src;
    // lstat, because a link is moved as a link. All checks come before the rename, since rename on
    // the host would replace the target without asking and ignores share modes and the read-only
    // state.
    if (lstat(from.host.c_str(), &src) != 0) return PathError(from.host, errno);
    if (DWORD denied = PathDenied(from.win)) return denied;
    if (DWORD denied = PathDenied(to.win)) return denied;
    if (DWORD busy = DeleteSharingError(IdOf(src))) return busy;
    std::string targetHost = to.host;
    struct stat dst;
    bool replacing = false;
    if (lstat(to.host.c_str(), &dst) == 0) {
        if (EqualNoCase(from.win, to.win)) {
            // The same name in another case: rename to the spelling asked for.
            std::u16string name;
            DWORD error = 0;
            if (!SplitLast(to.win, targetHost, name, &error)) return error;
            // Moving "C:\a\Readme" to "C:\a\README" finds the target present, but it is the source
            // itself. The host path is rebuilt from the folder and the requested spelling, so it
            // is neither refused as existing nor treated as a replacement.
            targetHost += "/" + ToUtf8(name);
        } else {
            if (!(flags & MOVEFILE_REPLACE_EXISTING)) return ERROR_ALREADY_EXISTS;
            if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || IsReadOnlyFile(dst)) return ERROR_ACCESS_DENIED;
            if (DWORD busy = DeleteSharingError(IdOf(dst))) return busy;
            replacing = true;
        }
    } else if (errno != ENOENT) {
        return ErrorFromErrno(errno);
    }
    if (rename(from.host.c_str(), targetHost.c_str()) == 0) {
        // The renamed file keeps its identity, so its own kept attributes follow it without any
        // work. Only the entry of the replaced file has to go.
        if (replacing) ForgetAttributes(IdOf(dst));
        return 0;
    }
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND; // the source was there: the target's folder is not
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) return ErrorFromErrno(errno);
    // The move crosses file systems, so it becomes a copy and a delete. Existing targets were
    // settled above, hence false for failIfExists. The source is unlinked only after the copy has
    // succeeded.
    if (DWORD error = CopyOneFile(from, to, false)) return error;
    if (unlink(from.host.c_str()) != 0) return ErrorFromErrno(errno);
    ForgetAttributes(IdOf(src));
    return 0;
}

// Resolves both paths of a move or copy and runs it: TRUE, or FALSE with the error.
template <typename Op>
BOOL OnTwoPaths(LPCWSTR existing, LPCWSTR target, Op op) {
    // The two resolutions share one error variable, and the second is not tried when the first
    // fails, so the error belongs to the first bad path.
    ResolvedPath from, to;
    DWORD error = 0;
    if (!ResolvePath(existing, from, &error) || !ResolvePath(target, to, &error)) return FailWith(error);
    error = op(from, to);
    return error ? FailWith(error) : TRUE;
}

} // namespace

// ---------------------------------------------------------------- the calls

WINBASEAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE) {
    PLAT_FAULT_POINT(INVALID_HANDLE_VALUE);
    ResolvedPath path;
    DWORD error = 0;
    bool existed = false;
    std::shared_ptr<FileObject> file;
    if (ResolvePath(lpFileName, path, &error))
        file = OpenFile(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, &error,
                        &existed,
                        OwnerOnlyDescriptor(lpSecurityAttributes ? lpSecurityAttributes->lpSecurityDescriptor : nullptr));
    if (!file) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = AddHandle(file);
    // On failure the last reference to file goes with this return, and its destructor closes the
    // descriptor and takes back the share entry.
    if (!h) return INVALID_HANDLE_VALUE;
    bool reportsExisting = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS;
    // Set on success too, after AddHandle: callers of CREATE_ALWAYS and OPEN_ALWAYS read the last
    // error to learn whether the file was already there, and a stale value would mislead them.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// The ANSI path is converted with the active code page; the rest is CreateFileW's.
WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    PLAT_FAULT_POINT(INVALID_HANDLE_VALUE);
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string wide = AnsiToWide(lpFileName);
    return CreateFileW(wide.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                       dwFlagsAndAttributes, hTemplateFile);
}

// lpNumberOfBytesRead may be NULL (nothing is reported there).
WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    PLAT_FAULT_POINT(FALSE);
    // Cleared before any check, so a call that fails early reports 0 bytes and not what the
    // caller's variable held.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto file = FileFor(hFile, kAccessRead);
    if (!file) return FALSE;
    if (lpOverlapped) return FailWith(ERROR_NOT_SUPPORTED);
    if (!lpBuffer && nNumberOfBytesToRead) return FailWith(ERROR_NOACCESS);
    DWORD done = 0;
    // Goes on until the request is met or the file ends, because the host may return less at a
    // time. If an error comes after some bytes, the call fails but still reports how many were
    // read.
    while (done < nNumberOfBytesToRead) {
        ssize_t n = read(file->fd, static_cast<BYTE*>(lpBuffer) + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            return FailWith(ErrorFromErrno(errno));
        }
        if (n == 0) break; // the end of the file: success with what there was
        done += (DWORD)n;
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    return TRUE;
}

// The write allowance (plat_SetWriteFault) may shorten a write, which still
// succeeds with fewer bytes, or fail it.
WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    PLAT_FAULT_POINT(FALSE);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto file = FileFor(hFile, kAccessWrite);
    if (!file) return FALSE;
    if (lpOverlapped) return FailWith(ERROR_NOT_SUPPORTED);
    if (!lpBuffer && nNumberOfBytesToWrite) return FailWith(ERROR_NOACCESS);
    // Writing nothing succeeds at once, without using up the write allowance or moving an
    // append-only handle to the end.
    if (nNumberOfBytesToWrite == 0) return TRUE;
    DWORD error = 0;
    DWORD allowed = WriteAllowance(PLAT_WRITE_FILE, nNumberOfBytesToWrite, &error);
    if (allowed == 0) return FailWith(error ? error : ERROR_DISK_FULL);
    if (file->appendOnly && lseek(file->fd, 0, SEEK_END) < 0) return FailWith(ErrorFromErrno(errno));
    DWORD done = 0;
    while (done < allowed) {
        ssize_t n = write(file->fd, static_cast<const BYTE*>(lpBuffer) + done, allowed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return FailWith(ErrorFromErrno(errno));
        }
        done += (DWORD)n;
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return TRUE;
}

// Without a high part the distance is a signed 32-bit value and the result
// must fit 32 bits. A successful result of 0xFFFFFFFF sets NO_ERROR so that
// it can be told from INVALID_SET_FILE_POINTER.
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
    PLAT_FAULT_POINT(INVALID_SET_FILE_POINTER);
    auto file = FileFor(hFile, 0);
    if (!file) return INVALID_SET_FILE_POINTER;
    // The low part is widened as unsigned, so its top bit cannot spill into the high part. High -1
    // with low -10 joins to 0xFFFFFFFFFFFFFFF6, which is -10. High 0 with low 0x80000000 is
    // +2147483648, while the same low part without a high part means -2147483648.
    LONGLONG distance = lpDistanceToMoveHigh
                            ? (LONGLONG)(((ULONGLONG)(DWORD)*lpDistanceToMoveHigh << 32) | (DWORD)lDistanceToMove)
                            : (LONGLONG)lDistanceToMove;
    LONGLONG position = 0;
    DWORD error = 0;
    bool ok = Seek(*file, distance, dwMoveMethod, &position, &error);
    if (ok && !lpDistanceToMoveHigh && position > (LONGLONG)0xFFFFFFFE) {
        ok = false;
        error = ERROR_INVALID_PARAMETER;
    }
    if (!ok || !MoveTo(*file, position, &error)) {
        SetLastError(error);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = (LONG)(position >> 32);
    // Only reachable with a high part, for instance at position 0x1FFFFFFFF, whose low half looks
    // like the failure value. Without a high part the check above has already refused such
    // positions.
    if ((DWORD)position == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return (DWORD)position;
}

WINBASEAPI BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
    PLAT_FAULT_POINT(FALSE);
    auto file = FileFor(hFile, 0);
    if (!file) return FALSE;
    LONGLONG position = 0;
    DWORD error = 0;
    if (!Seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, &position, &error) || !MoveTo(*file, position, &error))
        return FailWith(error);
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
    return TRUE;
}

// A mapping of the file may not be cut: ERROR_USER_MAPPED_FILE.
WINBASEAPI BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    PLAT_FAULT_POINT(FALSE);
    auto file = FileFor(hFile, kAccessWrite);
    if (!file) return FALSE;
    // The new end is the handle's current position, so callers seek first. It may lie beyond the
    // old end, in which case the file grows and reads as zeros there.
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0) return FailWith(ErrorFromErrno(errno));
    if (DWORD mapped = TruncateError(file->id, (ULONGLONG)position)) return FailWith(mapped);
    if (ftruncate(file->fd, position) != 0) return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

WINBASEAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    PLAT_FAULT_POINT(FALSE);
    auto file = FileFor(hFile, kAccessWrite);
    if (!file) return FALSE;
    // EINVAL means the descriptor is of a kind that cannot be synchronised, so there is nothing to
    // flush and the call succeeds.
    if (fsync(file->fd) != 0 && errno != EINVAL) return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

// A successful size whose low part is INVALID_FILE_SIZE sets NO_ERROR.
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    PLAT_FAULT_POINT(INVALID_FILE_SIZE);
    auto file = FileFor(hFile, 0);
    if (!file) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    ULONGLONG size = (ULONGLONG)st.st_size;
    if (lpFileSizeHigh) *lpFileSizeHigh = (DWORD)(size >> 32);
    if ((DWORD)size == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return (DWORD)size;
}

WINBASEAPI BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    PLAT_FAULT_POINT(FALSE);
    auto file = FileFor(hFile, 0);
    if (!file) return FALSE;
    if (!lpFileSize) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(file->fd, &st) != 0) return FailWith(ErrorFromErrno(errno));
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                   LPFILETIME lpLastWriteTime) {
    PLAT_FAULT_POINT(FALSE);
    auto file = FileFor(hFile, 0);
    if (!file) return FALSE;
    if (!FileTimesOf(file->fd, std::string(), lpCreationTime, lpLastAccessTime, lpLastWriteTime))
        return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

WINBASEAPI BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    PLAT_FAULT_POINT(FALSE);
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(lpFileName, path, st, &error, false)) return FailWith(error);
    // Must be checked by hand: on the host, unlink depends on the folder's permissions and would
    // remove a read-only file.
    if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return FailWith(ERROR_ACCESS_DENIED);
    if (DWORD denied = PathDenied(path.win)) return FailWith(denied);
    if (DWORD busy = DeleteSharingError(IdOf(st))) return FailWith(busy);
    if (unlink(path.host.c_str()) != 0) return FailWith(ErrorFromErrno(errno));
    ForgetAttributes(IdOf(st));
    return TRUE;
}

WINBASEAPI BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    PLAT_FAULT_POINT(FALSE);
    return OnTwoPaths(lpExistingFileName, lpNewFileName, [](const ResolvedPath& from, const ResolvedPath& to) {
        // Same as MoveFileExW with only the copy flag: a file may cross file systems, but an
        // existing target is never replaced.
        return MoveOneFile(from, to, MOVEFILE_COPY_ALLOWED);
    });
}

// Delayed moves (MOVEFILE_DELAY_UNTIL_REBOOT, a NULL target) are not kept.
WINBASEAPI BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    PLAT_FAULT_POINT(FALSE);
    return OnTwoPaths(lpExistingFileName, lpNewFileName, [dwFlags](const ResolvedPath& from, const ResolvedPath& to) {
        return MoveOneFile(from, to, dwFlags);
    });
}

WINBASEAPI BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    PLAT_FAULT_POINT(FALSE);
    return OnTwoPaths(lpExistingFileName, lpNewFileName, [bFailIfExists](const ResolvedPath& from, const ResolvedPath& to) {
        return CopyOneFile(from, to, bFailIfExists != FALSE);
    });
}

WINBASEAPI DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    PLAT_FAULT_POINT(INVALID_FILE_ATTRIBUTES);
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(lpFileName, path, st, &error)) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path.host, st);
}

// READONLY of a file goes to the host write permission (cleared: the owner
// may write again); the other bits are kept beside the file. DIRECTORY and
// NORMAL are not stored.
WINBASEAPI BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    PLAT_FAULT_POINT(FALSE);
    ResolvedPath path;
    DWORD error = 0;
    struct stat st;
    if (!ResolveExisting(lpFileName, path, st, &error)) return FailWith(error);
    if (DWORD denied = PathDenied(path.win)) return FailWith(denied);
    if (!S_ISDIR(st.st_mode)) {
        // Setting READONLY clears all write bits, 0644 to 0444; clearing it restores only the
        // owner's, 0444 to 0644. chmod is skipped when the mode would not change, so a caller who
        // does not own the file can still change the other attributes.
        mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
        if ((mode & 07777) != (st.st_mode & 07777) && chmod(path.host.c_str(), mode & 07777) != 0)
            return FailWith(ErrorFromErrno(errno));
    }
    KeepAttributes(path.host, st, dwFileAttributes);
    return TRUE;
}
