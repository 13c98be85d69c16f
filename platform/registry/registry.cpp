// The Reg* functions: predefined keys, key handles and their access rights,
// and the Windows rules for names, paths, sizes and enumeration, over the
// hives of hive.cpp. HKEY_LOCAL_MACHINE is <root>/registry/machine.hive,
// HKEY_CURRENT_USER the current user's <root>/registry/user-<name>.hive, and
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
//
// Deliberately not provided: HKEY_USERS and the other predefined keys
// (ERROR_INVALID_HANDLE), key classes (none is kept; every class reads as
// empty), security descriptors, volatile keys (kept like any other) and
// change notification.
//
// A handle names a key object, not a path: a key deleted while open answers
// ERROR_KEY_DELETED through every handle to it, also when another process
// deleted it. A root change forgets every hive and handle; a handle opened
// before it answers ERROR_INVALID_HANDLE (handle values are never reused).
// Changes are saved at once. A save that fails (disk full, a damaged hive
// that could not be set aside) keeps the change in memory and the file as it
// was; it is retried with the next change and by RegFlushKey, which reports
// it: as with Windows' lazy hive writes, the call that made the change still
// succeeds. A file replaced by another process meanwhile wins over such
// unsaved changes.
//
// Every call that changes a hive holds the hive's lock file
// <root>/sync/<hive file>.lock (flock) from before the hive is brought up to
// date until after it is saved, so that the read-modify-write of two
// processes never interleaves: each change is made to the file the other
// process last saved. Reads take no lock: the save replaces the file whole
// (a read of HKEY_CLASSES_ROOT that must make its key is a change).
#include "registry/hive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

using namespace plat;
using plat::reg::Key;
using plat::reg::Value;

namespace {

// One hive file and its tree as this process last read or wrote it.
struct Hive {
    std::string path;          // host path of the hive file
    std::shared_ptr<Key> root; // null until first loaded
    reg::FileStamp stamp;      // of the file as last read or written
    bool writable = true;      // false while a damaged file could not be set aside
    bool dirty = false;        // changes the file does not hold yet
};

// An open key handle.
struct OpenKey {
    std::shared_ptr<Hive> hive;
    std::shared_ptr<Key> key;
    REGSAM access;       // rights granted at the open, generic rights mapped
    HKEY root;           // the predefined key `path` is below, for denial checks
    std::u16string path; // below root, '\'-separated, "" for the root itself
};

struct RegistryState {
    std::recursive_mutex lock;
    std::map<std::string, std::shared_ptr<Hive>> hives; // by host path
    std::map<ULONG_PTR, OpenKey> handles;                // by handle value
    ULONG_PTR handleSerial = 0;                          // never reset: values are not reused
    std::u16string userName;                             // whose hive HKEY_CURRENT_USER is
};

RegistryState& RS() {
    static RegistryState* s = [] {
        auto* st = new RegistryState; // never destroyed: other statics' destructors may close keys
        st->userName = Settings().userName;
        OnRootChange([st] {
            std::lock_guard<std::recursive_mutex> g(st->lock);
            st->hives.clear();
            st->handles.clear();
        });
        OnUserChange([st] {
            std::u16string name = Settings().userName;
            std::lock_guard<std::recursive_mutex> g(st->lock);
            st->userName = name;
        });
        return st;
    }();
    return *s;
}

// Takes the registry lock. The root is looked up first, outside the lock: its
// first use installs it, which calls the root-change callback above.
std::unique_lock<std::recursive_mutex> Lock() {
    RootDir();
    return std::unique_lock<std::recursive_mutex>(RS().lock);
}

ULONG_PTR HandleValue(HKEY h) { return (ULONG_PTR)h; }

bool IsPredefined(HKEY h) {
    ULONG_PTR v = HandleValue(h);
    return v >= (ULONG_PTR)(LONG)0x80000000 && v <= (ULONG_PTR)(LONG)0x80000006;
}

// The user part of a hive file name: the name folded to one case (user names
// match without case) with everything but ASCII letters, digits, '-', '_'
// and '.' written as %XXXX, so that no name can leave the folder.
std::string UserHiveFile(std::u16string_view user) {
    std::string out = "user-";
    for (char16_t c : user) {
        char16_t u = FoldUpper(c);
        if (u >= u'A' && u <= u'Z')
            out += (char)(u - u'A' + 'a');
        else if ((u >= u'0' && u <= u'9') || u == u'-' || u == u'_' || u == u'.')
            out += (char)u;
        else {
            char buf[8];
            snprintf(buf, sizeof buf, "%%%04X", (unsigned)u);
            out += buf;
        }
    }
    return out + ".hive";
}

std::shared_ptr<Hive> HiveAt(const std::string& path) {
    auto& slot = RS().hives[path];
    if (!slot) {
        slot = std::make_shared<Hive>();
        slot->path = path;
    }
    return slot;
}

std::shared_ptr<Hive> MachineHive() { return HiveAt(RootDir() + "/registry/machine.hive"); }
std::shared_ptr<Hive> UserHive() { return HiveAt(RootDir() + "/registry/" + UserHiveFile(RS().userName)); }

// The names from the hive root down to the key.
std::vector<std::u16string> NamesOf(const Key* k) {
    std::vector<std::u16string> names;
    for (; k && k->parent; k = k->parent) names.push_back(k->name);
    return std::vector<std::u16string>(names.rbegin(), names.rend());
}

std::shared_ptr<Key> FindPath(const std::shared_ptr<Key>& root, const std::vector<std::u16string>& names) {
    std::shared_ptr<Key> k = root;
    for (auto& n : names)
        if (!(k = k->FindSubKey(n))) return nullptr;
    return k;
}

// Points the open handles of a hive at the same keys of its newly read tree;
// a key the new tree lacks was deleted by the other process.
void Remap(Hive& h, const std::shared_ptr<Key>& newRoot) {
    struct Move {
        OpenKey* handle;
        std::vector<std::u16string> names;
    };
    std::vector<Move> moves;
    for (auto& entry : RS().handles) {
        OpenKey& o = entry.second;
        if (o.hive.get() == &h && !o.key->deleted) moves.push_back({&o, NamesOf(o.key.get())});
    }
    std::vector<std::shared_ptr<Key>> gone;
    for (auto& m : moves) {
        std::shared_ptr<Key> found = FindPath(newRoot, m.names);
        if (found)
            m.handle->key = found;
        else
            gone.push_back(m.handle->key);
    }
    // Only now: the paths above were read through the old parents.
    for (auto& k : gone) {
        k->deleted = true;
        k->parent = nullptr;
    }
}

// Brings the hive up to date with its file: loads it on first use and again
// whenever another process has replaced the file since this process last
// read or wrote it.
LONG Refresh(Hive& h) {
    reg::FileStamp now;
    DWORD err = 0;
    if (!reg::StampOf(h.path, now, &err)) return (LONG)err;
    if (h.root && now == h.stamp) return ERROR_SUCCESS;
    std::shared_ptr<Key> root;
    reg::FileStamp read;
    bool setAside = true;
    if (!reg::LoadHiveFile(h.path, root, read, &setAside, &err)) return (LONG)err;
    if (h.root) Remap(h, root);
    h.root = root;
    h.stamp = read;
    h.writable = setAside;
    h.dirty = false;
    return ERROR_SUCCESS;
}

// Saves the hive after a change; a failure keeps the change in memory and
// leaves the hive dirty for the next change or RegFlushKey.
LONG Commit(Hive& h) {
    h.dirty = true;
    if (!h.writable) return ERROR_REGISTRY_IO_FAILED;
    DWORD err = 0;
    if (!reg::SaveHiveFile(h.path, *h.root, h.stamp, &err)) {
        fprintf(stderr, "registry: cannot save %s (%s); the change is kept in memory\n", h.path.c_str(),
                plat_ErrorName(err));
        return (LONG)err;
    }
    h.dirty = false;
    return ERROR_SUCCESS;
}

// The hive's lock file, held for one change. Taken under the registry lock
// and at most once by a call: flock counts open files, not processes, so a
// second take by the same call would wait for itself.
class HiveFileLock {
public:
    HiveFileLock() = default;
    HiveFileLock(const HiveFileLock&) = delete;
    HiveFileLock& operator=(const HiveFileLock&) = delete;
    ~HiveFileLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }
    LONG Take(const std::string& hivePath) {
        int fd = OpenSyncLock(SyncLockPath(hivePath.substr(hivePath.rfind('/') + 1) + ".lock"));
        if (fd < 0) return ERROR_REGISTRY_IO_FAILED;
        if (!FlockSyncLock(fd, LOCK_EX)) {
            close(fd);
            return ERROR_REGISTRY_IO_FAILED;
        }
        fd_ = fd;
        return ERROR_SUCCESS;
    }
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The hive a predefined key or an open handle names; null for any other
// handle.
std::shared_ptr<Hive> HiveOf(HKEY h) {
    if (h == HKEY_LOCAL_MACHINE || h == HKEY_CLASSES_ROOT) return MachineHive();
    if (h == HKEY_CURRENT_USER) return UserHive();
    auto it = RS().handles.find(HandleValue(h));
    return it != RS().handles.end() ? it->second.hive : nullptr;
}

// Takes the lock file of the hive that `h` names (nothing for a handle that
// names none: the call then fails as it would).
LONG LockHiveOf(HKEY h, HiveFileLock& lock) {
    std::shared_ptr<Hive> hive = HiveOf(h);
    return hive ? lock.Take(hive->path) : (LONG)ERROR_SUCCESS;
}

void Touch(Key& k) { k.lastWrite = reg::Now(); }

std::shared_ptr<Key> AddSubKey(Key& parent, const std::u16string& name) {
    auto k = std::make_shared<Key>();
    k->name = name;
    k->parent = &parent;
    Touch(*k);
    parent.subKeys.push_back(k);
    Touch(parent);
    return k;
}

// HKEY_CLASSES_ROOT's key into *out, made when missing (Windows always has
// it). Making it is a change like any other: under the hive's lock file,
// taken here unless the call holds it already, and to the file as another
// process may have saved it since the caller's Refresh.
LONG ClassesKey(Hive& h, const HiveFileLock* held, std::shared_ptr<Key>* out) {
    static const std::vector<std::u16string> kPath{u"SOFTWARE", u"Classes"};
    if ((*out = FindPath(h.root, kPath))) return ERROR_SUCCESS;
    HiveFileLock own;
    if (!held || !held->Held()) {
        if (LONG rc = own.Take(h.path)) return rc;
        if (LONG rc = Refresh(h)) return rc;
        if ((*out = FindPath(h.root, kPath))) return ERROR_SUCCESS;
    }
    std::shared_ptr<Key> cur = h.root;
    for (auto& n : kPath) {
        std::shared_ptr<Key> next = FindPath(cur, {n});
        cur = next ? next : AddSubKey(*cur, n);
    }
    Commit(h);
    *out = cur;
    return ERROR_SUCCESS;
}

// The key a call works on, from a predefined key or an open handle.
struct Target {
    std::shared_ptr<Hive> hive;
    std::shared_ptr<Key> key;
    REGSAM access;
    HKEY root;
    std::u16string path;
    bool predefined;
};

// `held`: the hive lock the call holds, if any.
LONG Resolve(HKEY h, Target& t, const HiveFileLock* held = nullptr) {
    t.hive = HiveOf(h);
    if (!t.hive) return ERROR_INVALID_HANDLE;
    if (LONG rc = Refresh(*t.hive)) return rc; // may point the handle at a new key
    t.predefined = IsPredefined(h);
    if (t.predefined) {
        t.key = t.hive->root;
        if (h == HKEY_CLASSES_ROOT) {
            if (LONG rc = ClassesKey(*t.hive, held, &t.key)) return rc;
        }
        t.access = KEY_ALL_ACCESS;
        t.root = h;
        t.path.clear();
        return ERROR_SUCCESS;
    }
    const OpenKey& o = RS().handles.find(HandleValue(h))->second; // HiveOf found it; Refresh keeps handles
    t.key = o.key;
    t.access = o.access;
    t.root = o.root;
    t.path = o.path;
    return t.key->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// Resolves a handle that must allow `right`.
LONG ResolveFor(HKEY h, REGSAM right, Target& t, const HiveFileLock* held = nullptr) {
    if (LONG rc = Resolve(h, t, held)) return rc;
    return (t.access & right) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Splits a sub-key path into names. Empty names (a trailing '\', doubled
// separators) are skipped; a leading '\' is refused as Windows refuses it.
LONG SplitPath(LPCWSTR subKey, std::vector<std::u16string>& names) {
    names.clear();
    if (!subKey) return ERROR_SUCCESS;
    std::u16string_view s(subKey, WLen(subKey));
    if (!s.empty() && s[0] == u'\\') return ERROR_BAD_PATHNAME;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(u'\\', i);
        if (j == std::u16string_view::npos) j = s.size();
        if (j - i > reg::kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        if (j > i) names.emplace_back(s.substr(i, j - i));
        i = j + 1;
    }
    return ERROR_SUCCESS;
}

std::u16string JoinPath(std::u16string base, const std::vector<std::u16string>& names) {
    for (auto& n : names) {
        if (!base.empty()) base += u'\\';
        base += n;
    }
    return base;
}

bool Denied(HKEY root, const std::u16string& path, REGSAM access) {
    if (RegistryDenied(root, path, access)) return true;
    if (root != HKEY_CLASSES_ROOT) return false;
    std::u16string machinePath = u"SOFTWARE\\Classes";
    if (!path.empty()) machinePath += u"\\" + path;
    return RegistryDenied(HKEY_LOCAL_MACHINE, machinePath, access);
}

// The rights an open asking for `sam` gets, generic rights mapped to key
// rights; 0 when refused. MAXIMUM_ALLOWED (RegOpenKeyW, RegCreateKeyW) gets
// every key right that is not denied.
REGSAM GrantAccess(HKEY root, const std::u16string& path, REGSAM sam, bool* denied) {
    sam &= ~(REGSAM)(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    if (sam & GENERIC_READ) sam |= KEY_READ;
    if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
    if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
    sam &= ~(REGSAM)(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    *denied = false;
    if (sam & MAXIMUM_ALLOWED) {
        REGSAM granted = sam & ~(REGSAM)MAXIMUM_ALLOWED;
        for (REGSAM bit = 1; bit; bit <<= 1)
            if ((KEY_ALL_ACCESS & bit) && !Denied(root, path, bit)) granted |= bit;
        if (!(granted & KEY_ALL_ACCESS & 0xFFFF) || Denied(root, path, granted)) *denied = true;
        return granted;
    }
    if (Denied(root, path, sam)) *denied = true;
    return sam;
}

HKEY NewHandle(const Target& base, std::shared_ptr<Key> key, REGSAM access, std::u16string path) {
    ULONG_PTR value = 0x1000 + 4 * ++RS().handleSerial;
    RS().handles[value] = OpenKey{base.hive, std::move(key), access, base.root, std::move(path)};
    return (HKEY)value;
}

LONG OpenKeyImpl(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Target base;
    if (LONG rc = Resolve(hKey, base)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    std::shared_ptr<Key> key = FindPath(base.key, names);
    if (!key) return ERROR_FILE_NOT_FOUND;
    std::u16string path = JoinPath(base.path, names);
    bool denied;
    REGSAM access = GrantAccess(base.root, path, samDesired, &denied);
    if (denied) return ERROR_ACCESS_DENIED;
    *phkResult = NewHandle(base, key, access, path);
    return ERROR_SUCCESS;
}

LONG CreateKeyImpl(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_BADKEY;
    *phkResult = nullptr;
    HiveFileLock fileLock;
    if (LONG rc = LockHiveOf(hKey, fileLock)) return rc;
    Target base;
    if (LONG rc = Resolve(hKey, base, &fileLock)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    std::shared_ptr<Key> key = base.key;
    size_t existing = 0; // names that already exist, from the top
    for (; existing < names.size(); ++existing) {
        std::shared_ptr<Key> next = key->FindSubKey(names[existing]);
        if (!next) break;
        key = next;
    }
    bool creates = existing < names.size();
    if (creates && !(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    std::u16string path = JoinPath(base.path, names);
    bool denied;
    REGSAM access = GrantAccess(base.root, path, samDesired, &denied);
    if (denied) return ERROR_ACCESS_DENIED;
    for (size_t i = existing; i < names.size(); ++i) key = AddSubKey(*key, names[i]);
    if (creates) Commit(*base.hive);
    if (lpdwDisposition) *lpdwDisposition = creates ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(base, key, access, path);
    return ERROR_SUCCESS;
}

LONG EnumKeyImpl(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPWSTR lpClass, LPDWORD lpcchClass,
                 LPFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_ENUMERATE_SUB_KEYS, t)) return rc;
    if (dwIndex >= t.key->subKeys.size()) return ERROR_NO_MORE_ITEMS;
    const Key& sub = *t.key->subKeys[dwIndex];
    // Sizes in, with the NUL; the length out, without it. A short buffer is
    // left untouched with its size, as Windows leaves it.
    if (*lpcchName <= sub.name.size() || (lpClass && *lpcchClass == 0)) return ERROR_MORE_DATA;
    memcpy(lpName, sub.name.data(), sub.name.size() * sizeof(WCHAR));
    lpName[sub.name.size()] = 0;
    *lpcchName = (DWORD)sub.name.size();
    if (lpClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) {
        lpftLastWriteTime->dwLowDateTime = (DWORD)sub.lastWrite;
        lpftLastWriteTime->dwHighDateTime = (DWORD)(sub.lastWrite >> 32);
    }
    return ERROR_SUCCESS;
}

std::u16string_view NameOf(LPCWSTR name) { return name ? std::u16string_view(name, WLen(name)) : u""; }

} // namespace

WINBASEAPI LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    PLAT_FAULT_POINT_CODE();
    // ulOptions: REG_OPTION_OPEN_LINK: there are no links
    auto g = Lock();
    return OpenKeyImpl(hKey, lpSubKey, samDesired, phkResult);
}

// Windows documents that a NULL or empty sub-key gives back the handle passed
// in, not a new one: the caller must then close it only once. Called locked.
namespace {
LONG SameKey(HKEY hKey, PHKEY phkResult) {
    Target t;
    LONG rc = Resolve(hKey, t);
    if (rc == ERROR_KEY_DELETED) rc = ERROR_SUCCESS;
    *phkResult = rc ? nullptr : hKey;
    return rc;
}
} // namespace

WINBASEAPI LONG WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    PLAT_FAULT_POINT_CODE();
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    if (!lpSubKey || !*lpSubKey) return SameKey(hKey, phkResult);
    return OpenKeyImpl(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult);
}

WINBASEAPI LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                                       LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    PLAT_FAULT_POINT_CODE();
    // lpClass: no classes are kept
    // dwOptions: volatile keys are kept like the others
    // lpSecurityAttributes: no security descriptors
    auto g = Lock();
    return CreateKeyImpl(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
}

// As RegOpenKeyW, a NULL or empty sub-key gives back the handle passed in.
WINBASEAPI LONG WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    PLAT_FAULT_POINT_CODE();
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    if (!lpSubKey || !*lpSubKey) return SameKey(hKey, phkResult);
    return CreateKeyImpl(hKey, lpSubKey, MAXIMUM_ALLOWED, phkResult, nullptr);
}

WINBASEAPI LONG WINAPI RegCloseKey(HKEY hKey) {
    PLAT_FAULT_POINT_CODE();
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    auto g = Lock();
    return RS().handles.erase(HandleValue(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINBASEAPI LONG WINAPI RegFlushKey(HKEY hKey) {
    PLAT_FAULT_POINT_CODE();
    auto g = Lock();
    HiveFileLock fileLock;
    if (LONG rc = LockHiveOf(hKey, fileLock)) return rc;
    Target t;
    if (LONG rc = Resolve(hKey, t, &fileLock)) return rc;
    return t.hive->dirty ? Commit(*t.hive) : (LONG)ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData) {
    PLAT_FAULT_POINT_CODE();
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, t)) return rc;
    const Value* v = t.key->FindValue(NameOf(lpValueName));
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD size = (DWORD)v->data.size();
    // A short buffer is left untouched: only the size needed is given.
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size) memcpy(lpData, v->data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                                      DWORD cbData) {
    PLAT_FAULT_POINT_CODE();
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    HiveFileLock fileLock;
    if (LONG rc = LockHiveOf(hKey, fileLock)) return rc;
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_SET_VALUE, t, &fileLock)) return rc;
    std::u16string_view name = NameOf(lpValueName);
    // Exactly the bytes given: no NUL is added to strings, and a REG_DWORD of
    // another size than 4 is kept as it is, as Windows keeps it.
    std::vector<BYTE> data(lpData, lpData + (lpData ? cbData : 0));
    if (Value* v = t.key->FindValue(name)) { // keeps its place in the enumeration
        v->type = dwType;
        v->data = std::move(data);
    } else {
        t.key->values.push_back(Value{std::u16string(name), dwType, std::move(data)});
    }
    Touch(*t.key);
    Commit(*t.hive);
    return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    PLAT_FAULT_POINT_CODE();
    auto g = Lock();
    HiveFileLock fileLock;
    if (LONG rc = LockHiveOf(hKey, fileLock)) return rc;
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_SET_VALUE, t, &fileLock)) return rc;
    std::u16string_view name = NameOf(lpValueName);
    auto& values = t.key->values;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (EqualNoCase(it->name, name)) {
            values.erase(it);
            Touch(*t.key);
            Commit(*t.hive);
            return ERROR_SUCCESS;
        }
    return ERROR_FILE_NOT_FOUND;
}

WINBASEAPI LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    PLAT_FAULT_POINT_CODE();
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    HiveFileLock fileLock;
    if (LONG rc = LockHiveOf(hKey, fileLock)) return rc;
    Target base;
    if (LONG rc = Resolve(hKey, base, &fileLock)) return rc;
    std::vector<std::u16string> names;
    if (LONG rc = SplitPath(lpSubKey, names)) return rc;
    std::shared_ptr<Key> key = FindPath(base.key, names);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // Neither a predefined key nor a hive's root can go; nor can a key that
    // still has sub-keys: Windows deletes one key, never a tree.
    if ((base.predefined && names.empty()) || !key->parent || !key->subKeys.empty()) return ERROR_ACCESS_DENIED;
    if (Denied(base.root, JoinPath(base.path, names), DELETE)) return ERROR_ACCESS_DENIED;
    Key* parent = key->parent;
    auto& siblings = parent->subKeys;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == key.get()) {
            siblings.erase(it);
            break;
        }
    key->deleted = true;
    key->parent = nullptr;
    Touch(*parent);
    Commit(*base.hive);
    return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                     LPFILETIME lpftLastWriteTime) {
    PLAT_FAULT_POINT_CODE();
    if (lpReserved) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    return EnumKeyImpl(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass, lpftLastWriteTime);
}

WINBASEAPI LONG WINAPI RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
    PLAT_FAULT_POINT_CODE();
    auto g = Lock();
    return EnumKeyImpl(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr);
}

WINBASEAPI LONG WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                     LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    PLAT_FAULT_POINT_CODE();
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, t)) return rc; // values need the query right, as in Windows
    if (dwIndex >= t.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = t.key->values[dwIndex];
    DWORD size = (DWORD)v.data.size();
    if (lpType) *lpType = v.type;
    // Either buffer short: ERROR_MORE_DATA with the data size; neither the
    // name nor its size is touched.
    bool dataShort = lpData && *lpcbData < size;
    if (*lpcchValueName <= v.name.size() || dataShort) {
        if (lpcbData) *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    memcpy(lpValueName, v.name.data(), v.name.size() * sizeof(WCHAR));
    lpValueName[v.name.size()] = 0;
    *lpcchValueName = (DWORD)v.name.size();
    if (lpData && size) memcpy(lpData, v.data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                        LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                        LPFILETIME lpftLastWriteTime) {
    PLAT_FAULT_POINT_CODE();
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    auto g = Lock();
    Target t;
    if (LONG rc = ResolveFor(hKey, KEY_QUERY_VALUE, t)) return rc;
    const Key& k = *t.key;
    // Name lengths in characters without the NUL (despite the "cb" of the
    // names); the data length in bytes.
    DWORD maxSubKey = 0, maxValueName = 0, maxData = 0;
    for (auto& s : k.subKeys) maxSubKey = std::max(maxSubKey, (DWORD)s->name.size());
    for (auto& v : k.values) {
        maxValueName = std::max(maxValueName, (DWORD)v.name.size());
        maxData = std::max(maxData, (DWORD)v.data.size());
    }
    if (lpcSubKeys) *lpcSubKeys = (DWORD)k.subKeys.size();
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSubKey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = (DWORD)k.values.size();
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxValueName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) {
        lpftLastWriteTime->dwLowDateTime = (DWORD)k.lastWrite;
        lpftLastWriteTime->dwHighDateTime = (DWORD)(k.lastWrite >> 32);
    }
    if (lpcchClass) {
        bool room = !lpClass || *lpcchClass > 0;
        if (lpClass && room) lpClass[0] = 0;
        *lpcchClass = 0;
        if (!room) return ERROR_MORE_DATA;
    }
    return ERROR_SUCCESS;
}
