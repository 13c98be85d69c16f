// The fax library's process-wide state, set up per load: the module handle,
// the device's option mask, the phonebook location handed in by the caller,
// the job's recipients and the delayed-send choice. The dialogs and the
// entry points run on the caller's user-interface thread only.
#pragma once

#include "faxcmd.h"
#include "faxrec.h"

constexpr int FAXUI_KEY_UNITS = 274;

struct FaxUiState {
    HINSTANCE hAddOn;
    int iDevModel; // bit 0 G4 may be offered, bit 1 speed-dial numbers up to 999
    int iOptions;
    WCHAR dbRegPath[FAXUI_KEY_UNITS];
    WCHAR dbDefPath[FAXUI_KEY_UNITS];
    int dbErr;
    ListInfo listInfo;
    ListInfo oldListInfo;
    ExtraInfo dbextraInfo[FAX_MAX_RECIPIENTS];
    FaxDelaySend delaySend;
    WCHAR szHelpFilePath[MAX_PATH];
};

FaxUiState& faxui_State();
// Back to the state of a fresh load (the module handle is kept).
void faxui_ResetState();

// Takes the caller's registry sub-key (one trailing backslash removed in
// place, one leading one skipped) and reads the phonebook directory from
// its default value; 1 when both are there, else 0 with both emptied.
int SetDBPath(WCHAR* key);
// The help file beside the library ("MRL.HLP" from the library's strings).
LPCWSTR GetHelpFileName();
