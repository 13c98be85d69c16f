// What the file calls share (file.cpp, directory.cpp, mapping.cpp): path
// resolution, the host errno table, open file objects with the share modes
// of every open handle, and the attributes Windows keeps that the host does
// not. Internal to the stand-in; apart from FailWith, nothing here sets the
// last error.
#pragma once

#include "internal/handles.h"
#include "internal/plat.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace plat {

// ---------------------------------------------------------------- paths and errors

// The Windows error for a host errno.
DWORD ErrorFromErrno(int err);

// A path argument: normalised Windows form and the host path it names.
struct ResolvedPath {
    std::u16string win;
    std::string host;
};
// false with *error for NULL or a path that names no file.
bool ResolvePath(LPCWSTR path, ResolvedPath& out, DWORD* error);
// Resolves a path that must name an existing file or folder and looks at it
// (lstat when `followLinks` is false); false with *error otherwise.
bool ResolveExisting(LPCWSTR path, ResolvedPath& out, struct stat& st, DWORD* error, bool followLinks = true);

// The error for a host call on `host` that failed with errno `err`. A
// missing file is ERROR_FILE_NOT_FOUND when its folder exists,
// ERROR_PATH_NOT_FOUND when the folder is missing too.
DWORD PathError(const std::string& host, int err);

// Sets the error and answers FALSE: the failure of the BOOL calls.
inline BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ---------------------------------------------------------------- open files

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};
inline FileId IdOf(const struct stat& st) { return FileId{st.st_dev, st.st_ino}; }

// Access of an open handle, reduced to what share modes and I/O check.
enum : DWORD {
    kAccessRead = 1,
    kAccessWrite = 2,
    kAccessDelete = 4,
};

// An open file. Destroying it releases its share entry, performs a pending
// delete-on-close when it was the file's last open, and closes the host file.
class FileObject : public KernelObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::File;
    FileObject() : KernelObject(kKind) {}
    ~FileObject() override;

    int fd = -1;
    FileId id{};
    DWORD access = 0;        // kAccess* bits
    bool appendOnly = false; // FILE_APPEND_DATA without write data: every write goes to the end
    bool deleteOnClose = false;
    std::string host;        // the host path it was opened by
};

// Opens as CreateFileW does, without entering a handle. *existed tells
// whether the file was there before; a file created with ownerOnly gets no
// permissions for others. Empty with *error on failure.
std::shared_ptr<FileObject> OpenFile(const ResolvedPath& path, DWORD desiredAccess, DWORD shareMode,
                                     DWORD disposition, DWORD flagsAndAttributes, DWORD* error,
                                     bool* existed = nullptr, bool ownerOnly = false);

// Whether a security descriptor of ConvertStringSecurityDescriptorToSecurityDescriptorW
// grants access to the owner only (false for none).
bool OwnerOnlyDescriptor(const void* descriptor);

// ERROR_SHARING_VIOLATION when an open handle of the file does not share
// delete (deleting and renaming need that), ERROR_ACCESS_DENIED when a delete
// is pending, else 0.
DWORD DeleteSharingError(const FileId& id);

// Sizes of the live mappings of a file: a file may not be cut below them.
void AddMappedSize(const FileId& id, ULONGLONG size);
void RemoveMappedSize(const FileId& id, ULONGLONG size);
// ERROR_USER_MAPPED_FILE when a mapping of the file reaches past newSize, else 0.
DWORD TruncateError(const FileId& id, ULONGLONG newSize);

// ---------------------------------------------------------------- attributes

// HIDDEN, SYSTEM, ARCHIVE and TEMPORARY are kept beside the file (READONLY
// too for a folder, whose host write permission must stay); a file's
// READONLY is its host write permission.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

bool IsReadOnlyFile(const struct stat& st);
// The Windows attributes of an existing file (FILE_ATTRIBUTE_NORMAL when none).
DWORD AttributesOf(const std::string& host, const struct stat& st);
// The kept attributes alone.
DWORD KeptAttributesOf(const std::string& host, const struct stat& st);
// Replaces the kept attributes (kKeptAttributes, plus READONLY for a folder).
void KeepAttributes(const std::string& host, const struct stat& st, DWORD attributes);
// Drops what the process table holds for a file that is going away.
void ForgetAttributes(const FileId& id);

// ---------------------------------------------------------------- times

// Creation (birth time where the file system has one, else the last write),
// last access and last write time of a file: by descriptor when fd >= 0,
// else by host path. false with errno when the file cannot be examined.
bool FileTimesOf(int fd, const std::string& host, FILETIME* creation, FILETIME* access, FILETIME* write);

} // namespace plat
