// Entry points of the fax library: the recipient prompt of a fax job, the
// phonebook dialog, the library's entry and its dialog procedures.
#include "faxui_entry.h"
#include "faxui_ids.h"
#include "faxui_state.h"
#include "win32.h"

#define MRL_FAXUI_EXPORT extern "C" __attribute__((visibility("default")))

MRL_FAXUI_EXPORT BOOL WINAPI DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        faxui_ResetState();
        faxui_State().hAddOn = hinst;
    }
    return TRUE;
}

MRL_DLL_ENTRY(DllInitialize);

MRL_FAXUI_EXPORT int WINAPI StartDocFax(HINSTANCE, HWND owner, void* buffer, int options) {
    return faxui_StartDocFax(owner, buffer, options);
}

MRL_FAXUI_EXPORT int WINAPI uiPhonebook(HWND owner, LPCWSTR key) { return faxui_Phonebook(owner, key); }

// The dialog procedures: their dialogs are not shown yet, so every message
// is left unhandled.
#define FAXUI_DLGPROC(name) \
    MRL_FAXUI_EXPORT INT_PTR WINAPI name(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
FAXUI_DLGPROC(CommDlgProc)
FAXUI_DLGPROC(EditDBGrpDlgProc)
FAXUI_DLGPROC(EditDBInfoDlgProc)
FAXUI_DLGPROC(FaxPromptDlgProc)
FAXUI_DLGPROC(NewEntryDlgProc)
FAXUI_DLGPROC(PhonebookDlgProc)
FAXUI_DLGPROC(RecipientDlgProc)
FAXUI_DLGPROC(ShowDBGrpDlgProc)
FAXUI_DLGPROC(ShowDBInfoDlgProc)
