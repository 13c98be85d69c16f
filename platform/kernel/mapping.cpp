// File mappings and their views, with mmap. A mapping holds its file open
// and a view holds its mapping, so a view stays valid after both handles are
// closed, until it is unmapped. Views always start at the beginning of the
// file. Not implemented: mappings backed by the paging file
// (INVALID_HANDLE_VALUE), named mappings shared between callers (a name is
// ignored), and views at an offset.
#include "file_shared.h"

#include <cerrno>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

using namespace plat;

namespace {

class MappingObject : public KernelObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::FileMapping;
    MappingObject(std::shared_ptr<FileObject> f, ULONGLONG n, bool w)
        : KernelObject(kKind), file(std::move(f)), size(n), writable(w) {
        AddMappedSize(file->id, size);
    }
    ~MappingObject() override { RemoveMappedSize(file->id, size); }

    std::shared_ptr<FileObject> file;
    ULONGLONG size; // bytes of the file the mapping covers
    bool writable;  // PAGE_READWRITE
};

struct View {
    size_t length;
    std::shared_ptr<MappingObject> mapping;
};

struct ViewTable {
    std::mutex lock;
    std::unordered_map<const void*, View> views; // by base address
};

ViewTable& Views() {
    static ViewTable* t = new ViewTable;
    return *t;
}

} // namespace

// The mapping covers the file (size 0) or the size given; a read-write
// mapping larger than the file makes the file that long.
WINBASEAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                            DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR) {
    PLAT_FAULT_POINT(nullptr);
    auto file = LookupHandle<FileObject>(hFile);
    if (!file) return nullptr;
    DWORD protect = flProtect & 0xFF; // the SEC_* bits above change nothing here
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool writable = protect == PAGE_READWRITE;
    DWORD needed = writable ? kAccessRead | kAccessWrite : kAccessRead;
    if ((file->access & needed) != needed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    ULONGLONG fileSize = (ULONGLONG)st.st_size;
    ULONGLONG size = ((ULONGLONG)dwMaximumSizeHigh << 32) | dwMaximumSizeLow;
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        size = fileSize;
    }
    if (size > (ULONGLONG)SIZE_MAX / 2) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (size > fileSize) {
        if (!writable) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (ftruncate(file->fd, (off_t)size) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return nullptr;
        }
    }
    HANDLE h = AddHandle(std::make_shared<MappingObject>(std::move(file), size, writable));
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

// FILE_MAP_WRITE (and FILE_MAP_ALL_ACCESS) needs a read-write mapping;
// FILE_MAP_COPY gives a private copy that is written to no file. The view
// must start at offset 0 (ERROR_INVALID_PARAMETER otherwise) and may not be
// larger than the mapping (ERROR_ACCESS_DENIED).
WINBASEAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                       DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    PLAT_FAULT_POINT(nullptr);
    auto mapping = LookupHandle<MappingObject>(hFileMappingObject);
    if (!mapping) return nullptr;
    if (dwFileOffsetHigh || dwFileOffsetLow || !(dwDesiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool copy = (dwDesiredAccess & FILE_MAP_COPY) && !(dwDesiredAccess & FILE_MAP_WRITE);
    bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
    size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : (size_t)mapping->size;
    if ((write && !mapping->writable) || length > mapping->size) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int prot = write || copy ? PROT_READ | PROT_WRITE : PROT_READ;
    void* base = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->file->fd, 0);
    if (base == MAP_FAILED) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> g(Views().lock);
    Views().views[base] = View{length, std::move(mapping)};
    return base;
}

// Only the base address MapViewOfFile returned unmaps a view.
WINBASEAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    PLAT_FAULT_POINT(FALSE);
    View view{0, nullptr};
    {
        std::lock_guard<std::mutex> g(Views().lock);
        auto it = Views().views.find(lpBaseAddress);
        if (it != Views().views.end()) {
            view = std::move(it->second);
            Views().views.erase(it);
        }
    }
    if (!view.mapping) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    munmap(const_cast<void*>(lpBaseAddress), view.length);
    return TRUE; // the mapping, and its file, go with the last reference
}
