// The spooler's storage helpers: registry locations, typed value reads and
// writes over the Reg* functions, and the packer of returned records. It
// reads values defensively (wrong types, odd sizes, missing terminators)
// because a hive can be damaged; it keeps nothing in memory.
#include "spooler_internal.h"

#include <cstring>

namespace plat {
namespace spl {

// Registry values reach callers through ReadBytes, which the typed readers call and then check for
// type and size, and go back through WriteBytes, which the typed writers share. SubKeyNames and
// ReadValues walk a key by index, and DeleteTree uses the former to empty a key before removing
// it. Reply buffers are built by Emit, which runs the caller's fill function twice over a Packer:
// once without memory to measure, once to write. Registry functions return their error as a LONG,
// while Emit returns FALSE and sets the last error.
const char16_t kPrintKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print";
const char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
const char16_t kDriversKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";
const char16_t kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
const char16_t kEnvironment[] = u"Windows NT x86";
const char16_t kDriverDataKey[] = u"PrinterDriverData";

// Recursive, so a thread that already holds the lock can call into code that takes it again.
std::recursive_mutex& Lock() {
    static std::recursive_mutex* m = new std::recursive_mutex; // never destroyed: handles may outlive statics
    return *m;
}

// ---------------------------------------------------------------- Key

Key::~Key() {
    if (h_) RegCloseKey(h_);
}

LONG Key::Open(HKEY parent, std::u16string_view subKey, REGSAM access) {
    // The old handle goes first, so after a failed open the Key is empty and does not still refer
    // to the previous key.
    if (h_) RegCloseKey(h_);
    h_ = nullptr;
    // A string_view need not end in a NUL, which the registry call requires, hence the copy.
    std::u16string sub(subKey);
    HKEY k = nullptr;
    LONG r = RegOpenKeyExW(parent, sub.c_str(), 0, access, &k);
    if (r == ERROR_SUCCESS) h_ = k;
    return r;
}

LONG Key::Create(HKEY parent, std::u16string_view subKey) {
    if (h_) RegCloseKey(h_);
    h_ = nullptr;
    std::u16string sub(subKey);
    HKEY k = nullptr;
    LONG r = RegCreateKeyExW(parent, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr);
    if (r == ERROR_SUCCESS) h_ = k;
    return r;
}

// ---------------------------------------------------------------- reads

LONG ReadBytes(HKEY key, const char16_t* name, std::vector<BYTE>& out, DWORD* type) {
    // The value may change between the size query and the read when another
    // thread writes the registry directly: retry a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD t = REG_NONE, size = 0;
        // With no data buffer this call only reports the type and the size in bytes.
        LONG r = RegQueryValueExW(key, name, nullptr, &t, nullptr, &size);
        if (r != ERROR_SUCCESS) return r;
        out.assign(size, 0);
        DWORD got = size;
        r = RegQueryValueExW(key, name, nullptr, &t, size ? out.data() : nullptr, &got);
        // The value grew after the size query, so the next attempt asks for the size again.
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) return r;
        // The value may also have shrunk: 10 bytes at the query and 6 at the read leave 6 bytes in
        // out, without the zero padding.
        out.resize(got < size ? got : size);
        if (type) *type = t;
        return ERROR_SUCCESS;
    }
    // Reached only when all four attempts found the value larger than the size just queried.
    return ERROR_MORE_DATA;
}

namespace {
std::u16string CharsOf(const std::vector<BYTE>& bytes) {
    // Halving drops an odd last byte: 5 bytes give 2 characters.
    std::u16string s(bytes.size() / 2, u'\0');
    if (!s.empty()) memcpy(&s[0], bytes.data(), s.size() * 2);
    return s;
}
} // namespace

LONG ReadString(HKEY key, const char16_t* name, std::u16string& out) {
    std::vector<BYTE> bytes;
    DWORD type = REG_NONE;
    LONG r = ReadBytes(key, name, bytes, &type);
    if (r != ERROR_SUCCESS) return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    out = CharsOf(bytes);
    // Cuts at the first NUL, so the terminator and whatever follows it are dropped.
    size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos) out.resize(nul); // stored with or without its terminator
    return ERROR_SUCCESS;
}

LONG ReadDword(HKEY key, const char16_t* name, DWORD& out) {
    std::vector<BYTE> bytes;
    DWORD type = REG_NONE;
    LONG r = ReadBytes(key, name, bytes, &type);
    if (r != ERROR_SUCCESS) return r;
    // The size is checked as well as the type, because the copy below reads exactly four bytes.
    if (type != REG_DWORD || bytes.size() != sizeof(DWORD)) return ERROR_INVALID_DATA;
    memcpy(&out, bytes.data(), sizeof(DWORD));
    return ERROR_SUCCESS;
}

// Splits at NULs and stops at the first empty string or at the end of the data, whichever comes
// first. The five characters a, NUL, b, NUL, NUL give "a" and "b"; without the last two NULs the
// result is the same, because the inner loop is bounded by chars too.
std::vector<std::u16string> SplitMultiString(const WCHAR* data, size_t chars) {
    std::vector<std::u16string> list;
    size_t i = 0;
    while (i < chars && data[i]) {
        size_t j = i;
        while (j < chars && data[j]) ++j;
        list.emplace_back(data + i, data + j);
        i = j + 1;
    }
    return list;
}

LONG ReadMultiString(HKEY key, const char16_t* name, std::vector<std::u16string>& out) {
    std::vector<BYTE> bytes;
    DWORD type = REG_NONE;
    LONG r = ReadBytes(key, name, bytes, &type);
    if (r != ERROR_SUCCESS) return r;
    if (type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
    std::u16string chars = CharsOf(bytes);
    out = SplitMultiString(chars.data(), chars.size());
    return ERROR_SUCCESS;
}

// The fallback covers every failed read, a value of the wrong type as well as a missing one.
std::u16string StringOr(HKEY key, const char16_t* name, std::u16string_view fallback) {
    std::u16string s;
    return ReadString(key, name, s) == ERROR_SUCCESS ? s : std::u16string(fallback);
}

DWORD DwordOr(HKEY key, const char16_t* name, DWORD fallback) {
    DWORD v = 0;
    return ReadDword(key, name, v) == ERROR_SUCCESS ? v : fallback;
}

// ---------------------------------------------------------------- writes

LONG WriteBytes(HKEY key, const char16_t* name, DWORD type, const void* data, size_t size) {
    // The registry takes a 32-bit size; a larger one is refused here because the cast below would
    // cut it.
    if (size > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
    static const BYTE kNothing = 0;
    // Empty data is written from a dummy byte, so the call gets a valid pointer even when the
    // caller passes null with size 0.
    return RegSetValueExW(key, name, 0, type, size ? (const BYTE*)data : &kNothing, (DWORD)size);
}

LONG WriteString(HKEY key, const char16_t* name, std::u16string_view value) {
    std::u16string s(value);
    // The stored size counts the terminator: "abc" is written as 8 bytes.
    return WriteBytes(key, name, REG_SZ, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
}

LONG WriteDword(HKEY key, const char16_t* name, DWORD value) {
    return WriteBytes(key, name, REG_DWORD, &value, sizeof value);
}

// Each string gets its own NUL and one more closes the list, so "a" and "b" take 5 characters, 10
// bytes. Entries should not be empty, since SplitMultiString takes an empty string as the end.
LONG WriteMultiString(HKEY key, const char16_t* name, const std::vector<std::u16string>& values) {
    std::u16string s;
    for (auto& v : values) {
        s += v;
        s += u'\0';
    }
    s += u'\0';
    if (values.empty()) s += u'\0'; // an empty list is stored as two terminators
    return WriteBytes(key, name, REG_MULTI_SZ, s.data(), s.size() * sizeof(WCHAR));
}

// ---------------------------------------------------------------- enumeration

LONG SubKeyNames(HKEY key, std::vector<std::u16string>& out) {
    out.clear();
    std::vector<WCHAR> buf(256);
    for (DWORD i = 0;; ++i) {
        // The call takes the capacity in cch and returns the name's length there, so it is set
        // anew for each name.
        DWORD cch = (DWORD)buf.size();
        LONG r = RegEnumKeyExW(key, i, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        // The buffer grows from 256 by fours to 65536 characters; if that is still too short, the
        // error is returned to the caller.
        if (r == ERROR_MORE_DATA && buf.size() < 65536) {
            buf.resize(buf.size() * 4);
            // Cancels the loop's increment so the same index is tried again. At index 0 the
            // unsigned value wraps and the increment brings it back to 0.
            --i;
            continue;
        }
        if (r != ERROR_SUCCESS) return r;
        out.emplace_back(buf.data(), buf.data() + (cch < buf.size() ? cch : buf.size()));
    }
}

// Both buffers are kept between values and only grow. On an error, out holds the values read so
// far.
LONG ReadValues(HKEY key, std::vector<Value>& out) {
    out.clear();
    std::vector<WCHAR> name(256);
    std::vector<BYTE> data(1024);
    int retries = 0;
    for (DWORD i = 0;; ++i) {
        DWORD cch = (DWORD)name.size();
        DWORD cb = (DWORD)data.size();
        DWORD type = REG_NONE;
        LONG r = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, data.data(), &cb);
        if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        // Limits one value to 11 growth rounds; the counter is cleared once a call ends in
        // anything but a retry.
        if (r == ERROR_MORE_DATA && ++retries < 12) {
            // Either buffer may be short; grow both within the registry's limits.
            if (name.size() < 32768) name.resize(name.size() * 2);
            // Uses the size the call reported when it exceeds the buffer, and otherwise doubles up
            // to 64 MiB.
            if (cb > data.size())
                data.resize(cb);
            else if (data.size() < (1u << 26))
                data.resize(data.size() * 2);
            --i;
            continue;
        }
        retries = 0;
        if (r != ERROR_SUCCESS) return r;
        Value v;
        v.name.assign(name.data(), name.data() + (cch < name.size() ? cch : name.size()));
        v.type = type;
        v.data.assign(data.begin(), data.begin() + (cb < data.size() ? cb : data.size()));
        out.push_back(std::move(v));
    }
}

// Removes the children depth first, because RegDeleteKeyW refuses a key that still has subkeys. It
// stops at the first error, and what was deleted by then stays deleted.
LONG DeleteTree(HKEY parent, std::u16string_view subKey) {
    {
        // The enclosing block closes this handle before the key itself is deleted.
        Key k;
        LONG r = k.Open(parent, subKey, KEY_ALL_ACCESS);
        if (r != ERROR_SUCCESS) return r;
        std::vector<std::u16string> children;
        // All names are collected before any deletion, since removing subkeys during an
        // enumeration by index would shift the rest.
        r = SubKeyNames(k.get(), children);
        if (r != ERROR_SUCCESS) return r;
        for (auto& c : children) {
            r = DeleteTree(k.get(), c);
            if (r != ERROR_SUCCESS) return r;
        }
    }
    std::u16string sub(subKey);
    return RegDeleteKeyW(parent, sub.c_str());
}

// ---------------------------------------------------------------- packing

BYTE* Packer::Reserve(size_t bytes) {
    const size_t align = sizeof(void*);
    // Rounds the offset up to pointer size: with 4-byte pointers, 21 becomes 24. It is the offset
    // from the buffer's start that is aligned, not the address.
    end_ = (end_ + align - 1) / align * align;
    // Without a buffer the result is null, but end_ still advances, which is how the sizing pass
    // measures.
    BYTE* p = base_ ? base_ + end_ : nullptr;
    end_ += bytes;
    return p;
}

LPWSTR Packer::String(std::u16string_view s) {
    BYTE* p = Reserve((s.size() + 1) * sizeof(WCHAR));
    if (!p) return nullptr;
    if (!s.empty()) memcpy(p, s.data(), s.size() * sizeof(WCHAR));
    memset(p + s.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
    return (LPWSTR)p;
}

LPWSTR Packer::MultiString(const std::vector<std::u16string>& list) {
    // An empty list takes no space and gives a null pointer in both passes.
    if (list.empty()) return nullptr;
    std::u16string s;
    for (auto& v : list) {
        s += v;
        s += u'\0';
    }
    s += u'\0';
    BYTE* p = Reserve(s.size() * sizeof(WCHAR));
    if (!p) return nullptr;
    memcpy(p, s.data(), s.size() * sizeof(WCHAR));
    return (LPWSTR)p;
}

void* Packer::Bytes(const std::vector<BYTE>& bytes) {
    if (bytes.empty()) return nullptr;
    BYTE* p = Reserve(bytes.size());
    if (!p) return nullptr;
    memcpy(p, bytes.data(), bytes.size());
    return p;
}

// The fill function must make the same requests in both passes, because Reserve does not check
// against the end of the buffer. During the first pass it gets null pointers back and must cope
// with them.
BOOL Emit(size_t fixedSize, const std::function<void(Packer&)>& fill, LPBYTE buf, DWORD cbBuf,
          LPDWORD pcbNeeded) {
    Packer sizing(nullptr, fixedSize);
    fill(sizing);
    if (sizing.Size() > 0xFFFFFFFFu) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The size is reported before the buffer is checked, so a caller can ask with cbBuf 0 and call
    // again with enough room.
    DWORD needed = (DWORD)sizing.Size();
    *pcbNeeded = needed;
    if (cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The caller claimed enough room but passed no buffer.
    if (!buf && needed) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    Packer writer(buf, fixedSize);
    fill(writer);
    return TRUE;
}

} // namespace spl
} // namespace plat
