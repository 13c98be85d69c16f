// Internals shared by the spooler's files: the one spooler lock, the table of
// printer handles, the registry helpers over the Print key, and the packer
// that lays returned records out in a caller's buffer. Not visible outside
// the stand-in library. Printers, drivers and forms are read from the
// registry on every call; only the handle table and the documents open on it
// outlive a change of machine root, so handles are closed before one.
#pragma once

#include "internal/plat.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
namespace spl {

// ---------------------------------------------------------------- locations
extern const char16_t kPrintKey[];      // HKLM\SYSTEM\CurrentControlSet\Control\Print
extern const char16_t kPrintersKey[];   // ...\Printers
extern const char16_t kDriversKey[];    // ...\Environments\Windows NT x86\Drivers\Version-3
extern const char16_t kFormsKey[];      // ...\Forms
extern const char16_t kEnvironment[];   // "Windows NT x86"
extern const char16_t kDriverDataKey[]; // "PrinterDriverData"

// Every exported spooler function holds this lock for its whole call; the
// registry takes its own lock inside, never the other way round.
std::recursive_mutex& Lock();

// ---------------------------------------------------------------- registry
// An open registry key, closed when it goes out of scope.
class Key {
public:
    Key() = default;
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    LONG Open(HKEY parent, std::u16string_view subKey, REGSAM access = KEY_READ);
    LONG Create(HKEY parent, std::u16string_view subKey);
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// Value reads. Each returns ERROR_SUCCESS, the registry's error, or
// ERROR_INVALID_DATA when the value has another type or shape (a damaged
// hive must not crash the spooler).
LONG ReadBytes(HKEY key, const char16_t* name, std::vector<BYTE>& out, DWORD* type);
LONG ReadString(HKEY key, const char16_t* name, std::u16string& out);
LONG ReadDword(HKEY key, const char16_t* name, DWORD& out);
LONG ReadMultiString(HKEY key, const char16_t* name, std::vector<std::u16string>& out);
// A string value, or `fallback` when it is missing or unreadable.
std::u16string StringOr(HKEY key, const char16_t* name, std::u16string_view fallback = u"");
DWORD DwordOr(HKEY key, const char16_t* name, DWORD fallback);

LONG WriteString(HKEY key, const char16_t* name, std::u16string_view value);
LONG WriteDword(HKEY key, const char16_t* name, DWORD value);
LONG WriteBytes(HKEY key, const char16_t* name, DWORD type, const void* data, size_t size);
LONG WriteMultiString(HKEY key, const char16_t* name, const std::vector<std::u16string>& values);

// The names of a key's sub-keys, in the registry's order.
LONG SubKeyNames(HKEY key, std::vector<std::u16string>& out);

struct Value {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};
// Every value of a key, in the registry's order.
LONG ReadValues(HKEY key, std::vector<Value>& out);

// Deletes a key with everything below it (RegDeleteKeyW refuses a key
// with sub-keys).
LONG DeleteTree(HKEY parent, std::u16string_view subKey);

// Splits a multi-string (NUL-separated, ending at an empty string or at the
// end of the data) into its strings.
std::vector<std::u16string> SplitMultiString(const WCHAR* data, size_t chars);

// ---------------------------------------------------------------- packing
// Lays a returned record out as Windows does: the fixed records at the start
// of the buffer, then each string or blob they point to at a pointer-aligned
// offset. A sizing pass (no buffer) gives the size; a writing pass fills the
// buffer and the pointers point into it.
class Packer {
public:
    Packer(BYTE* base, size_t fixedSize) : base_(base), end_(fixedSize) {}
    size_t Size() const { return end_; }
    LPWSTR String(std::u16string_view s);
    // NULL for an empty string.
    LPWSTR OptString(std::u16string_view s) { return s.empty() ? nullptr : String(s); }
    // A double-NUL-terminated list; NULL when there is none.
    LPWSTR MultiString(const std::vector<std::u16string>& list);
    // NULL for no bytes.
    void* Bytes(const std::vector<BYTE>& bytes);
    // Stores fixed record `index` of type R (memcpy: the caller's buffer need
    // not be aligned for R).
    template <typename R>
    void Record(size_t index, const R& r) {
        if (base_) memcpy(base_ + index * sizeof(R), &r, sizeof(R));
    }

private:
    BYTE* Reserve(size_t bytes);
    BYTE* base_;
    size_t end_;
};

// Runs `fill` to size the result, then, when it fits, to write it into buf.
// Sets *pcbNeeded. FALSE with ERROR_INSUFFICIENT_BUFFER when buf is NULL or
// short (ERROR_INVALID_USER_BUFFER for a NULL buffer claimed big enough).
BOOL Emit(size_t fixedSize, const std::function<void(Packer&)>& fill, LPBYTE buf, DWORD cbBuf,
          LPDWORD pcbNeeded);

// ---------------------------------------------------------------- handles
// A document open on a handle, written to its capture file.
struct Document {
    int fd = -1;
    std::u16string winPath; // normalised Windows path of the capture file
    std::string hostPath;
};

struct Handle {
    bool server = false;    // a handle to the spooler itself (forms only)
    std::u16string printer; // printer name as opened (matched without case)
    ACCESS_MASK access = 0; // rights granted at open
    bool deleted = false;   // its printer was deleted while it was open
    std::unique_ptr<Document> doc;
};

HANDLE NewHandle(std::unique_ptr<Handle> h);
// The live handle, or NULL for anything else (never dereferences `h`).
Handle* FindHandle(HANDLE h);
void ForEachHandle(const std::function<void(Handle&)>& fn);
void RemoveHandle(HANDLE h);

// The printer handle behind `h`: ERROR_INVALID_HANDLE for anything that is
// not an open printer handle, ERROR_PRINTER_DELETED once its printer is gone.
DWORD PrinterHandle(HANDLE h, Handle** out);

// Closes the document of a handle; `abort` also deletes its capture file.
// ERROR_SUCCESS, or the error of closing the file (the document has ended
// all the same). Implemented with the jobs.
DWORD EndDocument(Handle& h, bool abort);

// Sets the error and answers FALSE: the failure of the BOOL calls.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// ---------------------------------------------------------------- printers
// The registry key path of a printer, below HKEY_LOCAL_MACHINE.
std::u16string PrinterKeyPath(std::u16string_view name);

// A printer as kept under Printers\<name>.
struct PrinterRecord {
    std::u16string name;
    std::u16string port;
    std::u16string driver;
    std::u16string datatype;
    std::u16string printProcessor;
    std::u16string comment; // "Description"
    std::u16string location;
    std::u16string shareName;
    DWORD attributes = 0;
    DWORD priority = 1;
    DWORD defaultPriority = 0;
    DWORD status = 0;
    std::vector<BYTE> devMode; // dmSize + dmDriverExtra bytes; empty when none
};
// ERROR_INVALID_PRINTER_NAME when there is no such printer.
DWORD LoadPrinter(std::u16string_view name, PrinterRecord& out);

// Whether a driver of that name is installed.
bool DriverInstalled(std::u16string_view name);

} // namespace spl
} // namespace plat
