// The PC-fax set-up at the document start: the phonebook key, the PC-fax
// library's prompt and the fax command file. It shows no dialog of its own
// and does not judge the destination lines: the job-header writer refuses a
// text with control bytes.
#include "docevent_fax.h"

#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "drvio_util.h"
#include "docevent_escape.h"
#include "docevent_faxtext.h"
#include "docevent_record.h"
#include "mrlres_ids.h"
#include "resource_lib.h"
#include "vqlib.h"

#include <cstring>

namespace {

// The job type of a fax job (DDM 334).
constexpr DWORD kJobTypeFax = 5;
// The phonebook key's name: at most 260 characters.
constexpr int kKeyChars = 260;
// The folder value is written with the whole folder buffer, 261 characters.
constexpr DWORD kFolderValueBytes = (MAX_PATH + 1) * sizeof(WCHAR);
// The prefix of the command file's temporary name; the renderer removes
// only files of this prefix that it finds among the temporary folders.
const WCHAR kCommandFilePrefix[] = u"VQF";
const WCHAR kLibraryExtension[] = u".DLL";

// One item of the record's settings as a number (zero-extended); 0 when it
// cannot be read.
DWORD ReadNumber(DocEventData* record, WORD id) {
    LONG value = 0;
    return cdm_GetNumber(id, &record->devmode, &record->printerData, &value) ? (DWORD)value : 0;
}

// The foreground window as the prompt's owner, disabled while the step
// runs and given its former state back on every way out (a window that was
// disabled before stays so).
class OwnerWindow {
public:
    OwnerWindow() : window_(GetForegroundWindow()) {
        if (window_) wasDisabled_ = EnableWindow(window_, FALSE);
    }
    ~OwnerWindow() {
        if (window_ && !wasDisabled_) EnableWindow(window_, TRUE);
    }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND window() const { return window_; }

private:
    HWND window_;
    BOOL wasDisabled_ = FALSE;
};

// Creates the folder and the folders above it that are missing. A folder
// that cannot be made is not an error here: the PC-fax library finds no
// phonebook then.
void MakeFolder(LPCWSTR path) {
    WCHAR part[MAX_PATH + 1];
    int length = lstrlenW(path);
    if (length > MAX_PATH) return;
    for (int i = 0; i <= length; ++i) {
        if (path[i] != u'\\' && path[i] != 0) continue;
        if (i == 0 || path[i - 1] == u':') continue; // the drive's root
        memcpy(part, path, (size_t)i * sizeof(WCHAR));
        part[i] = 0;
        CreateDirectoryW(part, nullptr); // it may be there already
    }
}

// Points the user's phonebook key at the folder; a key that cannot be
// created or written is skipped.
void SetPhonebookKey(LPCWSTR keyName, const WCHAR (&folder)[MAX_PATH + 1]) {
    if (!keyName[0]) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), kFolderValueBytes);
    RegCloseKey(key);
}

// What the application's fax command file (DDM 375) says of the prompt.
enum class AppFile {
    kNone,    // none named: the prompt runs
    kUsable,  // a file with content: no prompt, the DEVMODE stays
    kRefused, // named, but missing, empty or not a path: the job is cancelled
};

AppFile ApplicationFile(DocEventData* record) {
    BYTE value[DDM_VALUE_BYTES] = {};
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(DDM_FAX_COMMAND_FILE_DM, &record->devmode, &record->printerData, &type, &size, value) !=
            DMA_OK ||
        type != DDMTYPE_STRING)
        return AppFile::kNone;
    const BYTE* text = nullptr;
    memcpy(&text, value, sizeof text);
    if (!text) return AppFile::kNone;
    // Bounded by the field: an application's DEVMODE need not end its text.
    const DWORD units = size / sizeof(WCHAR);
    const DWORD length = rec_TextChars(text, units);
    if (length == 0) return AppFile::kNone;
    if (length == units || length > MAX_PATH) return AppFile::kRefused;
    WCHAR path[MAX_PATH + 1];
    rec_CopyText(path, MAX_PATH + 1, text, length);

    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return AppFile::kRefused;
    LARGE_INTEGER bytes{};
    BOOL sized = GetFileSizeEx(file, &bytes);
    CloseHandle(file);
    return sized && bytes.QuadPart > 0 ? AppFile::kUsable : AppFile::kRefused;
}

// The PC-fax library from the driver folder, by the file name the resource
// library gives it; NULL when it is missing.
HMODULE LoadFaxLibrary() {
    WCHAR path[MAX_PATH + 1];
    WCHAR name[MAX_PATH + 1];
    if (!vqlib_GetDriverDirectory(path, sizeof path)) return nullptr;
    if (LoadStringW(resource_get_hInstance(), IDS_PCFAX_LIBRARY, name, MAX_PATH + 1) <= 0) return nullptr;
    if (lstrlenW(path) + lstrlenW(name) + lstrlenW(kLibraryExtension) > MAX_PATH) return nullptr;
    lstrcatW(path, name);
    lstrcatW(path, kLibraryExtension);
    return LoadLibraryW(path);
}

// Writes the whole command buffer over the file the name maker created.
bool WriteCommandFile(LPCWSTR path, const BYTE* buffer) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, buffer, FAX_COMMAND_BUFFER_BYTES, &written, nullptr);
    ok = CloseHandle(file) && ok;
    return ok && written == FAX_COMMAND_BUFFER_BYTES;
}

// The answer of a confirmed prompt to the renderer: the summaries taken
// out for the document monitor when it serves the printer, the command
// file named in DDM 1799 of the DEVMODE sent back, the file written. A
// command file of a job that is cancelled here, or one written in part
// (which could hold half a fax number), is removed.
int HandOver(HDC hdc, DocEventData* record, BYTE* buffer, BYTE* faxRecipient) {
    if (!docevent_FaxTextEnds(buffer, FAX_COMMAND_BUFFER_BYTES)) return -1;
    if (faxRecipient && ReadNumber(record, DDM_DOCMON_AVAILABLE))
        docevent_FaxTakeSummaries(buffer, FAX_COMMAND_BUFFER_BYTES, reinterpret_cast<nimb_FaxRecipient_Info*>(faxRecipient));

    WCHAR path[MAX_PATH + 1];
    if (!drvio_tmpFileName_makeEx(path, kCommandFilePrefix)) return -1;
    LPCWSTR pointer = path;
    bool named = ddm_SetValue(DDM_FAX_COMMAND_FILE, &record->devmode, &record->printerData, DDMTYPE_STRING,
                              (DWORD)(lstrlenW(path) + 1) * sizeof(WCHAR), &pointer) == DMA_OK;
    named = docevent_Escape(hdc, ESC_SetDevMode, sizeof record->devmode, &record->devmode, 0, nullptr) && named;
    if (!named || !WriteCommandFile(path, buffer)) {
        DeleteFileW(path);
        return -1;
    }
    return 1;
}

// The recipient prompt of the PC-fax library and its answer.
int Prompt(HDC hdc, DocEventData* record, HWND owner, LPCWSTR keyName, BYTE* faxRecipient) {
    HMODULE library = LoadFaxLibrary();
    if (!library) return 1;
    auto start = reinterpret_cast<PFN_StartDocFax>(GetProcAddress(library, "StartDocFax"));
    int result = 1;
    if (start) {
        // On entry the buffer holds the key's name, at most 260 characters
        // and its NUL; the rest is zero.
        BYTE buffer[FAX_COMMAND_BUFFER_BYTES] = {};
        memcpy(buffer, keyName, (size_t)(lstrlenW(keyName) + 1) * sizeof(WCHAR));
        if (start(resource_get_hInstance(), owner, buffer, 0) == 0)
            result = -1;
        else
            result = HandOver(hdc, record, buffer, faxRecipient);
    }
    FreeLibrary(library);
    return result;
}

} // namespace

int FaxJobSetting(HDC hdc, HANDLE hPrinter, PVOID, BYTE* faxRecipient) {
    if (!hdc) return -1;
    DocEventData* record = _GetDocEventData(hPrinter);
    if (!record) return 1;
    if (!docevent_Escape(hdc, ESC_GetDevMode, 0, nullptr, sizeof record->devmode, &record->devmode)) return -1;
    if (ReadNumber(record, DDM_JOB_TYPE) != kJobTypeFax || ReadNumber(record, DDM_OPT_FAX_KIT) != 1) return 1;

    // The phonebook folder, and the user's key that names it to the library.
    WCHAR folder[MAX_PATH + 1] = {};
    if (!vqLib_GetDefaultDirectory(DEFDIR_PHONEBOOK, folder, MAX_PATH + 1)) return -1;
    MakeFolder(folder);
    WCHAR keyName[kKeyChars + 1] = {};
    if (LoadStringW(resource_get_hInstance(), IDS_PCFAX_PHONEBOOK_KEY, keyName, kKeyChars + 1) <= 0) keyName[0] = 0;
    SetPhonebookKey(keyName, folder);

    OwnerWindow owner;
    switch (ApplicationFile(record)) {
    case AppFile::kUsable: return 1;
    case AppFile::kRefused: return -1;
    case AppFile::kNone: break;
    }
    return Prompt(hdc, record, owner.window(), keyName, faxRecipient);
}
