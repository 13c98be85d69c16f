// Modules of the stand-in: LoadLibrary finds a module file by its Windows
// name, loads an ELF shared object with dlopen and runs its entry point, or
// keeps a data module (a .res file, or any module loaded as a data file) that
// only gives its resources. A module handle is the address of a record of this
// file, checked against the table on every use. Does not parse resources
// (resource.cpp) and has no import tables: dlopen resolves symbols.
#include "internal/plat.h"
#include "kernel/resource_image.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

struct Module {
    std::u16string winPath; // the folder it was found in and the name asked, ".dll" added
    std::string hostPath;   // the file dlopen or the resource reader was given
    dev_t device = 0;       // identity of the host file: the same file loads once
    ino_t inode = 0;
    bool data = false;            // resources only: no code mapped
    bool resFile = false;         // a .res file: a data module however it is loaded
    void* dl = nullptr;           // dlopen handle; nullptr for data modules
    const void* object = nullptr; // the loaded object's link map, to tell its exports from its dependencies'
    PDLL_ENTRY entry = nullptr;   // registered by MRL_DLL_ENTRY; nullptr when it has none
    bool attached = false;        // DLL_PROCESS_ATTACH succeeded and DETACH is still due
    LONG refs = 0;                // 0 only while the module is being unloaded
    std::unique_ptr<ResourceImage> resources; // nullptr: the module has none
};

struct ModuleTable {
    std::recursive_mutex lock; // the loader lock: held around entry-point calls, as on Windows
    std::vector<Module*> loaded; // in load order; owned here from load to the last FreeLibrary
    Module program;              // the program: never unloaded, no resources
    bool exiting = false;        // the exit-time detach has run: no more entry calls or dlclose
};

ModuleTable& Table() {
    static ModuleTable* t = [] {
        ModuleTable* table = new ModuleTable; // never destroyed: used at exit, after static destructors
        table->program.dl = dlopen(nullptr, RTLD_NOW);
        struct link_map* map = nullptr;
        if (table->program.dl && dlinfo(table->program.dl, RTLD_DI_LINKMAP, &map) == 0)
            table->program.object = map;
        table->program.refs = 1;
        return table;
    }();
    return *t;
}

// Entry points registered by static initializers while their object is
// mapped, keyed by the object's link map. Kept apart from the table under a
// lock of its own: dlopen may run initializers on any thread.
struct EntryRegistry {
    std::mutex lock;
    std::map<const void*, PDLL_ENTRY> byObject;
};

EntryRegistry& Entries() {
    static EntryRegistry* r = new EntryRegistry; // never destroyed
    return *r;
}

// The loaded object that contains `address`, as its link map.
const void* ObjectOf(const void* address) {
    Dl_info info;
    struct link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
    return map;
}

PDLL_ENTRY RegisteredEntry(const void* object) {
    std::lock_guard<std::mutex> g(Entries().lock);
    auto it = Entries().byObject.find(object);
    return it == Entries().byObject.end() ? nullptr : it->second;
}

// After dlclose: drops the registration when the object is really gone, so
// that a later object at the same link-map address is not given a stale entry.
// An object that stays mapped (another reference holds it) keeps it, since
// its initializers will not run again.
void ForgetEntryIfUnmapped(const std::string& hostPath, const void* object) {
    if (void* still = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        dlclose(still);
        return;
    }
    std::lock_guard<std::mutex> g(Entries().lock);
    Entries().byObject.erase(object);
}

// The record a handle names (NULL: the program), compared by address only.
Module* Find(HMODULE handle) {
    ModuleTable& t = Table();
    if (!handle) return &t.program;
    if (handle == reinterpret_cast<HMODULE>(&t.program)) return &t.program;
    for (Module* m : t.loaded)
        if (reinterpret_cast<HMODULE>(m) == handle) return m;
    return nullptr;
}

HMODULE HandleOf(Module* m) { return reinterpret_cast<HMODULE>(m); }

std::string ProgramFile() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

// ---------------------------------------------------------------- names and search

// A module name as LoadLibrary reads it.
struct ModuleName {
    bool hasFolder = false;
    std::u16string folder; // normalised, when hasFolder
    std::u16string file;   // the last component; ".dll" added when it has no extension
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

DWORD ParseModuleName(std::u16string_view in, ModuleName* out) {
    out->hasFolder = (in.size() >= 2 && in[1] == u':');
    for (char16_t c : in) out->hasFolder = out->hasFolder || IsSeparator(c);
    size_t lastStart = in.size();
    while (lastStart > 0 && !IsSeparator(in[lastStart - 1]) && !(lastStart == 2 && in[1] == u':')) --lastStart;
    std::u16string_view last = in.substr(lastStart);
    // A trailing dot means "no extension": nothing is added (and the dot goes).
    bool noExtension = !last.empty() && last.back() == u'.';
    std::u16string file;
    if (out->hasFolder) {
        std::u16string norm;
        DWORD error = 0;
        if (!NormaliseWinPath(in, norm, &error)) return error == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : error;
        size_t cut = norm.rfind(u'\\');
        out->folder = norm.substr(0, cut);
        if (out->folder.size() == 2 && out->folder[1] == u':') out->folder += u'\\';
        file = norm.substr(cut + 1);
    } else {
        file = std::u16string(last);
        while (!file.empty() && (file.back() == u'.' || file.back() == u' ')) file.pop_back();
    }
    if (file.empty()) return ERROR_MOD_NOT_FOUND;
    if (!noExtension && file.find(u'.') == std::u16string::npos) file += u".dll";
    out->file = file;
    return 0;
}

bool EndsWithNoCase(const std::u16string& s, std::u16string_view tail) {
    return s.size() >= tail.size() && EqualNoCase(std::u16string_view(s).substr(s.size() - tail.size()), tail);
}

std::u16string Join(const std::u16string& folder, const std::u16string& file) {
    return !folder.empty() && folder.back() == u'\\' ? folder + file : folder + u"\\" + file;
}

// The Windows folder of the module that contains `address`; the program's
// folder when that is the program. Empty when it cannot be told.
std::u16string CallerFolder(const void* address) {
    Dl_info info;
    struct link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return std::u16string();
    std::string file =
        map == Table().program.object || !info.dli_fname || !*info.dli_fname ? ProgramFile() : info.dli_fname;
    char* real = realpath(file.c_str(), nullptr);
    if (!real) return std::u16string();
    std::string path = real;
    free(real);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::u16string();
    return WinPath(slash ? path.substr(0, slash) : std::string("/"));
}

struct FoundFile {
    std::u16string winPath;
    std::string hostPath;
    struct stat st;
};

// Looks for the module in the folders in turn (ModuleFileIn for each).
DWORD Search(const ModuleName& name, const void* caller, FoundFile* found) {
    std::vector<std::u16string> folders;
    if (name.hasFolder) {
        folders.push_back(name.folder);
    } else {
        folders.push_back(PLAT_DRIVER_DIRECTORY);
        std::u16string callerFolder = CallerFolder(caller);
        if (!callerFolder.empty()) folders.push_back(callerFolder);
        folders.push_back(kSystemDir);
    }
    for (const std::u16string& folder : folders) {
        DWORD error = 0;
        if (ModuleFileIn(folder, name.file, found->hostPath, &found->st, &error)) {
            found->winPath = Join(folder, name.file);
            return 0;
        }
        if (error == ERROR_INVALID_NAME) return error;
    }
    return ERROR_MOD_NOT_FOUND;
}

} // namespace

// In a folder, "name.dll" may also be "name.so" or "name.res" (matched
// without case by the path mapping).
bool ModuleFileIn(std::u16string_view folder, std::u16string_view file, std::string& host, struct stat* st,
                  DWORD* error) {
    std::u16string name(file);
    std::vector<std::u16string> candidates{name};
    if (EndsWithNoCase(name, u".dll")) {
        std::u16string stem = name.substr(0, name.size() - 4);
        candidates.push_back(stem + u".so");
        candidates.push_back(stem + u".res");
    }
    struct stat local;
    if (!st) st = &local;
    for (const std::u16string& candidate : candidates) {
        if (!HostPath(Join(std::u16string(folder), candidate), host, error)) {
            if (*error == ERROR_INVALID_NAME) return false;
            continue;
        }
        if (stat(host.c_str(), st) == 0 && S_ISREG(st->st_mode)) return true;
    }
    *error = ERROR_FILE_NOT_FOUND;
    return false;
}

namespace {

// ---------------------------------------------------------------- loading and unloading

// Runs the exit-time DLL_PROCESS_DETACH: registered with atexit after every
// module that attached, so that the last registration runs before the static
// destructors of any module loaded so far. Later runs find nothing to do.
void DetachAllAtExit() {
    ModuleTable& t = Table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    t.exiting = true;
    for (auto it = t.loaded.rbegin(); it != t.loaded.rend(); ++it) {
        Module* m = *it;
        if (!m->attached) continue;
        m->attached = false;
        m->entry(HandleOf(m), DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)); // non-NULL: process exit
    }
}

// Takes an unloaded record out of the table; its code is unmapped unless the
// process is exiting (destructors of that code may still be pending).
void Discard(ModuleTable& t, Module* m) {
    for (auto it = t.loaded.begin(); it != t.loaded.end(); ++it)
        if (*it == m) {
            t.loaded.erase(it);
            break;
        }
    if (m->dl && !t.exiting) {
        dlclose(m->dl);
        ForgetEntryIfUnmapped(m->hostPath, m->object);
    }
    delete m;
}

bool WantsData(DWORD flags) {
    return (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) !=
           0;
}

// An already loaded record for the file: a data load also takes the file's
// image module, as Windows hands back an image already mapped; an image load
// takes a data record only of a .res file, which is never anything else.
Module* AlreadyLoaded(ModuleTable& t, const struct stat& st, bool data) {
    Module* dataRecord = nullptr;
    for (Module* m : t.loaded) {
        if (m->refs <= 0 || m->device != st.st_dev || m->inode != st.st_ino) continue;
        if (!m->data || m->resFile) return m;
        if (!dataRecord) dataRecord = m;
    }
    return data ? dataRecord : nullptr;
}

HMODULE Load(LPCWSTR lpLibFileName, HANDLE hFile, DWORD flags, const void* caller) {
    if (!lpLibFileName || hFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleName name;
    FoundFile found;
    DWORD error = ParseModuleName(lpLibFileName, &name);
    if (!error) error = Search(name, caller, &found);
    if (error) {
        SetLastError(error);
        return nullptr;
    }

    ModuleTable& t = Table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    const bool wantData = WantsData(flags);
    if (Module* m = AlreadyLoaded(t, found.st, wantData)) {
        ++m->refs;
        return HandleOf(m);
    }

    // The file's content decides what it is; resources are read (and a
    // damaged file refused) before any of its code runs.
    int fd = open(found.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleFileKind kind = ModuleFileKind::Other;
    std::unique_ptr<ResourceImage> resources;
    error = ReadModuleResources(fd, &kind, &resources);
    close(fd);
    if (!error && !wantData && kind == ModuleFileKind::ElfOther) error = ERROR_BAD_EXE_FORMAT;
    if (error) {
        SetLastError(error);
        return nullptr;
    }

    auto m = std::make_unique<Module>();
    m->winPath = found.winPath;
    m->hostPath = found.hostPath;
    m->device = found.st.st_dev;
    m->inode = found.st.st_ino;
    m->resFile = kind == ModuleFileKind::Res;
    m->data = wantData || m->resFile;
    m->refs = 1;
    m->resources = std::move(resources);
    if (!m->data) {
        // Never RTLD_DEEPBIND: it breaks the sanitizers' interposition.
        m->dl = dlopen(found.hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m->dl) {
            SetLastError(ERROR_MOD_NOT_FOUND); // a dependency or a symbol is missing
            return nullptr;
        }
        struct link_map* map = nullptr;
        if (dlinfo(m->dl, RTLD_DI_LINKMAP, &map) == 0) m->object = map;
        m->entry = RegisteredEntry(m->object);
    }
    Module* record = m.release();
    t.loaded.push_back(record);

    if (record->entry && !(flags & DONT_RESOLVE_DLL_REFERENCES) && !t.exiting) {
        if (!record->entry(HandleOf(record), DLL_PROCESS_ATTACH, nullptr)) {
            // As documented: a refusing module is detached at once and unloaded.
            record->refs = 0;
            record->entry(HandleOf(record), DLL_PROCESS_DETACH, nullptr);
            Discard(t, record);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        record->attached = true;
        atexit(DetachAllAtExit);
    }
    return HandleOf(record);
}

// Does a loaded module answer to this GetModuleHandleW name?
bool Answers(const Module& m, const ModuleName& name) {
    if (name.hasFolder) return EqualNoCase(m.winPath, Join(name.folder, name.file));
    size_t slash = m.winPath.rfind(u'\\');
    return EqualNoCase(std::u16string_view(m.winPath).substr(slash + 1), name.file);
}

} // namespace

std::recursive_mutex& ModuleTableLock() { return Table().lock; }

const ResourceImage* ModuleResourcesLocked(HMODULE module, DWORD* error) {
    Module* m = Find(module);
    if (!m) {
        *error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (!m->resources) {
        *error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return nullptr;
    }
    return m->resources.get();
}

} // namespace plat

using namespace plat;

// The caller's return address finds "the folder of the calling module"; one
// byte back keeps it inside the caller when the call is its last instruction.
// A caller that tail-calls LoadLibrary is taken for its own caller.
#define PLAT_CALLER_ADDRESS() \
    (static_cast<const char*>(__builtin_extract_return_addr(__builtin_return_address(0))) - 1)

WINBASEAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    PLAT_FAULT_POINT(nullptr);
    return Load(lpLibFileName, nullptr, 0, PLAT_CALLER_ADDRESS());
}

WINBASEAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    PLAT_FAULT_POINT(nullptr);
    return Load(lpLibFileName, hFile, dwFlags, PLAT_CALLER_ADDRESS());
}

WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    PLAT_FAULT_POINT(FALSE);
    ModuleTable& t = Table();
    std::lock_guard<std::recursive_mutex> g(t.lock);
    Module* m = hLibModule ? Find(hLibModule) : nullptr;
    if (!m || m->refs <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m == &t.program) return TRUE;
    if (--m->refs > 0) return TRUE;
    if (m->attached) {
        m->attached = false;
        m->entry(HandleOf(m), DLL_PROCESS_DETACH, nullptr);
    }
    Discard(t, m);
    return TRUE;
}

WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    PLAT_FAULT_POINT(nullptr);
    std::lock_guard<std::recursive_mutex> g(Table().lock);
    Module* m = Find(hModule);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // No module of ours exports by ordinal; data modules export nothing.
    if (IS_INTRESOURCE(lpProcName) || m->data || !m->dl) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(m->dl, lpProcName);
    // dlsym also searches the module's dependencies; GetProcAddress answers
    // only for the module's own exports.
    if (!symbol || ObjectOf(symbol) != m->object) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Finds image modules only, as Windows does (data-file loads are not in its
// module list), and takes no reference.
WINBASEAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    PLAT_FAULT_POINT(nullptr);
    ModuleTable& t = Table();
    if (!lpModuleName) return HandleOf(&t.program);
    ModuleName name;
    DWORD error = ParseModuleName(lpModuleName, &name);
    if (error) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> g(t.lock);
    for (Module* m : t.loaded)
        if (!m->data && m->refs > 0 && Answers(*m, name)) return HandleOf(m);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Data modules have no file name, as documented for LOAD_LIBRARY_AS_DATAFILE.
WINBASEAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    PLAT_FAULT_POINT(0);
    std::u16string path;
    {
        ModuleTable& t = Table();
        std::lock_guard<std::recursive_mutex> g(t.lock);
        Module* m = Find(hModule);
        if (!m) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (m->data) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = m == &t.program ? WinPath(ProgramFile()) : m->winPath;
    }
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!lpFilename) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path.size() < nSize) {
        std::copy(path.begin(), path.end(), lpFilename);
        lpFilename[path.size()] = 0;
        return (DWORD)path.size();
    }
    // Too long: truncated to the buffer, still terminated, and the full buffer reported.
    std::copy(path.begin(), path.begin() + (nSize - 1), lpFilename);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

WINBASEAPI int plat_RegisterDllEntry(PDLL_ENTRY entry) {
    PLAT_FAULT_POINT(0);
    if (!entry) return 0;
    const void* object = ObjectOf(reinterpret_cast<const void*>(entry));
    if (!object) return 0;
    std::lock_guard<std::mutex> g(Entries().lock);
    Entries().byObject[object] = entry;
    return 1;
}
