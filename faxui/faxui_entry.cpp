// Recipient prompt and phonebook dialog entry work.
#include "faxui_entry.h"

#include <cstring>

#include "faxcmd.h"
#include "faxui_ids.h"
#include "faxui_seam.h"
#include "faxui_state.h"

// Runs the fax prompt as a fixed sequence. The caller's buffer is first read as a registry key,
// then the recipient and confirmation dialogs run, and last the command text made from the shared
// state overwrites the same buffer. The key therefore has to be used before formatting.
int FormatFaxCommands(char* buffer) {
    FaxUiState& s = faxui_State();
    int bad = -1;
    return FormatFaxCommands(&s.listInfo, s.iOptions, &s.delaySend, buffer, FAX_COMMAND_BUFFER_BYTES, &bad);
}

void faxui_ShowCommandError(HWND owner, int result) {
    LPCWSTR text = u"傳真命令無效。";
    if (result == FAXCMD_TOO_LONG)
        text = u"收件者太多，傳真命令超過長度限制。";
    else if (result == FAXCMD_BAD_RECIPIENT)
        text = u"收件者資料含有無效的字元。";
    else if (result == FAXCMD_SCRAMBLE_FAILED)
        text = u"無法加密密碼。";
    MessageBoxW(owner, text, u"PC-FAX", MB_OK | MB_ICONERROR);
}

int faxui_StartDocFax(HWND owner, void* buffer, int options) {
    if (!buffer) return 0;
    FaxUiState& s = faxui_State();
    WCHAR* key = static_cast<WCHAR*>(buffer);
    // The key is read only within the caller's block.
    bool terminated = false;
    for (int i = 0; i < FAX_COMMAND_BUFFER_BYTES / 2; ++i)
        if (!key[i]) {
            terminated = true;
            break;
        }
    // An unusable key does not stop the prompt; it is only recorded in dbErr.
    s.dbErr = 0;
    if (!terminated || !key[0] || !SetDBPath(key)) s.dbErr = 1;
    // Keeps only the options the device has: with iDevModel 3, options 7 becomes 3.
    s.iOptions = s.iDevModel & options;
    if (!faxui_RunDialog(IDD_FAXUI_RECIPIENT, owner)) return 0;
    if (!faxui_RunDialog(IDD_FAXUI_CONFIRM, owner)) return 0;
    int rc = FormatFaxCommands(static_cast<char*>(buffer));
    if (rc < 0) {
        faxui_ShowCommandError(owner, rc);
        return 0;
    }
    return 1;
}

int faxui_Phonebook(HWND owner, LPCWSTR key) {
    if (!key || !key[0]) return 0;
    WCHAR copy[FAXUI_KEY_UNITS] = {};
    size_t n = 0;
    while (key[n]) ++n;
    // SetDBPath may cut a trailing backslash in place, hence the copy; 273 units still leave room
    // for the NUL.
    if (n >= FAXUI_KEY_UNITS) return 0;
    memcpy(copy, key, n * sizeof(WCHAR));
    if (!SetDBPath(copy)) return 0;
    return faxui_RunDialog(IDD_FAXUI_PHONEBOOK, owner) == 1 ? 1 : 0;
}
