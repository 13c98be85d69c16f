// The resource library's handle, the driver module and the driver directory.
// The values are recorded once by the first user and stay until the last one
// leaves; loading mrlres is serialised so that two first uses on different
// threads load it once.
#include "resource_lib.h"

#include <mutex>

namespace {

constexpr int kPathChars = MAX_PATH;

struct ResourceState {
    std::mutex lock;
    LONG users = 0;
    HINSTANCE driverModule = nullptr;
    WCHAR modulePath[kPathChars] = {};
    WCHAR driverDirectory[kPathChars] = {};
    WCHAR resourcePath[kPathChars] = {}; // empty when the name did not fit
    HINSTANCE resourceModule = nullptr;
};

ResourceState& RS() {
    static ResourceState s;
    return s;
}

// Everything up to and including the last backslash of path.
void DirectoryOf(const WCHAR* path, WCHAR* out) {
    int last = -1;
    for (int i = 0; path[i] && i < kPathChars - 1; ++i)
        if (path[i] == u'\\') last = i;
    int n = last + 1;
    for (int i = 0; i < n; ++i) out[i] = path[i];
    out[n] = 0;
}

void RecordDriver(ResourceState& s, HINSTANCE driverModule, LPCWSTR modulePath) {
    s.driverModule = driverModule;
    s.modulePath[0] = 0;
    if (!GetModuleFileNameW(driverModule, s.modulePath, kPathChars) && modulePath)
        lstrcpynW(s.modulePath, modulePath, kPathChars);
    DirectoryOf(s.modulePath, s.driverDirectory);
    s.resourcePath[0] = 0;
    WCHAR name[kPathChars];
    int len = LoadStringW(driverModule, IDS_RESOURCE_LIBRARY_FILE, name, kPathChars);
    // The length rule compares with the module's path; the directory bound
    // keeps a path that ends in a backslash from overrunning the buffer.
    if (len > 0 && len + lstrlenW(s.modulePath) <= kPathChars &&
        len + lstrlenW(s.driverDirectory) < kPathChars) {
        lstrcpynW(s.resourcePath, s.driverDirectory, kPathChars);
        lstrcatW(s.resourcePath, name);
    }
}

} // namespace

int resource_startToUse(HINSTANCE driverModule, LPCWSTR modulePath) {
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.users == 0) RecordDriver(s, driverModule, modulePath);
    ++s.users;
    return 1;
}

HINSTANCE resource_get_hInstance(void) {
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.users <= 0) return nullptr;
    if (!s.resourceModule) {
        WCHAR path[kPathChars];
        if (s.resourcePath[0]) {
            lstrcpynW(path, s.resourcePath, kPathChars);
        } else {
            WCHAR name[kPathChars];
            if (LoadStringW(s.driverModule, IDS_RESOURCE_LIBRARY_FILE, name, kPathChars) <= 0) return nullptr;
            if (lstrlenW(s.driverDirectory) + lstrlenW(name) >= kPathChars) return nullptr;
            lstrcpynW(path, s.driverDirectory, kPathChars);
            lstrcatW(path, name);
        }
        s.resourceModule =
            LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    }
    return s.resourceModule;
}

HINSTANCE resource_get_hInstance_forIcon(void) { return resource_get_hInstance(); }

HINSTANCE resource_get_hInstance_forBitmap(void) { return resource_get_hInstance(); }

HINSTANCE driver_get_hInstance(void) {
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    return s.driverModule;
}

namespace {
void UnloadLocked(ResourceState& s) {
    if (s.users == 1) {
        s.driverModule = nullptr;
        if (s.resourceModule) FreeLibrary(s.resourceModule);
        s.resourceModule = nullptr;
    }
    if (s.users > 0) --s.users;
}
} // namespace

int resource_unload(void) {
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    UnloadLocked(s);
    return 1;
}

int resource_finishToUse(void) {
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.users > 0) {
        s.users = 1;
        UnloadLocked(s);
    }
    return 1;
}

BOOL resource_OnProcessEvent(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH)
        resource_startToUse(module, nullptr);
    else if (reason == DLL_PROCESS_DETACH)
        resource_finishToUse();
    return TRUE;
}

int vqlib_GetDriverDirectory(LPWSTR buffer, DWORD sizeInBytes) {
    if (!buffer || sizeInBytes < kPathChars * sizeof(WCHAR)) return 0; // 520 bytes
    ResourceState& s = RS();
    std::lock_guard<std::mutex> g(s.lock);
    lstrcpynW(buffer, s.driverDirectory, (int)(sizeInBytes / sizeof(WCHAR)));
    return 1;
}
