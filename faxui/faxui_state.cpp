// Process-wide state of the fax library and the phonebook location.
#include "faxui_state.h"

#include <cstring>

#include "faxui_ids.h"

namespace {
// Holds the one state object that the entry points share and fills its two phonebook paths from
// the registry. SetDBPath leaves both paths empty on failure, and the phonebook code tests for
// that before using them.
FaxUiState g_state = {nullptr, 3, 0, {}, {}, 0, {}, {}, {}, {}, {}};
} // namespace

FaxUiState& faxui_State() { return g_state; }

void faxui_ResetState() {
    // Saved first because the memset clears the whole structure.
    HINSTANCE module = g_state.hAddOn;
    memset(&g_state, 0, sizeof g_state);
    g_state.hAddOn = module;
    g_state.iDevModel = 3;
}

int SetDBPath(WCHAR* key) {
    FaxUiState& s = g_state;
    s.dbRegPath[0] = 0;
    s.dbDefPath[0] = 0;
    if (!key) return 0;
    size_t n = 0;
    while (n < FAXUI_KEY_UNITS && key[n]) ++n;
    if (n == FAXUI_KEY_UNITS) return 0;
    if (n > 0 && key[n - 1] == u'\\') key[--n] = 0;
    const WCHAR* rest = key[0] == u'\\' ? key + 1 : key;
    if (!rest[0]) return 0;
    // The skipped leading backslash is taken off the length and the + 1 takes in the NUL: for
    // \A\B, n is 4 and 4 units are copied.
    memcpy(s.dbRegPath, rest, (n - static_cast<size_t>(rest - key) + 1) * sizeof(WCHAR));
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, s.dbRegPath, 0, KEY_READ, &hkey) != ERROR_SUCCESS) {
        s.dbRegPath[0] = 0;
        return 0;
    }
    WCHAR dir[FAXUI_KEY_UNITS] = {};
    // 546 bytes are 273 units, so the last unit of dir stays free for the NUL, which a registry
    // string may lack.
    DWORD type = 0, bytes = 546;
    LONG rc = RegQueryValueExW(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(dir), &bytes);
    RegCloseKey(hkey);
    dir[FAXUI_KEY_UNITS - 1] = 0;
    if (rc != ERROR_SUCCESS || type != REG_SZ || !dir[0]) {
        s.dbRegPath[0] = 0;
        return 0;
    }
    size_t d = 0;
    while (dir[d]) ++d;
    if (d > 0 && dir[d - 1] == u'\\') dir[--d] = 0;
    memcpy(s.dbDefPath, dir, (d + 1) * sizeof(WCHAR));
    return 1;
}

LPCWSTR GetHelpFileName() {
    FaxUiState& s = g_state;
    s.szHelpFilePath[0] = 0;
    WCHAR name[MAX_PATH] = {};
    if (!s.hAddOn || LoadStringW(s.hAddOn, IDS_FAXUI_HELP_FILE, name, MAX_PATH) <= 0) return s.szHelpFilePath;
    WCHAR dir[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(s.hAddOn, dir, MAX_PATH);
    // A result equal to the buffer size means that the path was cut.
    if (n == 0 || n >= MAX_PATH) return s.szHelpFilePath;
    while (n > 0 && dir[n - 1] != u'\\') --n;
    dir[n] = 0;
    size_t a = n, b = 0;
    while (name[b]) ++b;
    if (a + b + 1 > MAX_PATH) return s.szHelpFilePath;
    memcpy(s.szHelpFilePath, dir, a * sizeof(WCHAR));
    memcpy(s.szHelpFilePath + a, name, (b + 1) * sizeof(WCHAR));
    return s.szHelpFilePath;
}
