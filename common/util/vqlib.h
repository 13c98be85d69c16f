// Small services of both driver libraries: the user-defined
// paper slots, the user name for job attributes, Letter or A4 by country, the
// driver's default folders, and version comparison.
#pragma once

#include "win32.h"

// User-defined paper slots: 20 of them; slots 0-4 have paper ids 262-266,
// slots 5-19 paper ids 287-301. Slot i keeps its width in DDM 5889+i, its
// length in DDM 5909+i and its display name in DDM 5929+i.
#define USRDEF_PAPER_SLOTS 20
#define USRDEF_PAPER_INVALID 0xFFFF

int vqLib_IsUsrDefPaper(WORD paperId);
// 1 for the width and length items of the slots (DDM 5889-5928).
int vqLib_IsUsrDefPapSizeDdmId(WORD ddmId);
// The slot of a paper id, USRDEF_PAPER_INVALID for any other id.
WORD vqLib_GetUsrDefPapIndex(WORD paperId);
// The paper id of a slot, USRDEF_PAPER_INVALID for a slot of 20 or more.
WORD vqLib_GetUsrDefPapID(WORD slot);
// The slot's default display name: resource string 16 ("User Defined" when
// missing) without its trailing digits, then slot + 1 ("User Defined3"),
// truncated to fit cchBuffer characters with the NUL. 0 for a NULL or empty
// buffer, else 1.
int vqLib_GetUsrDefPap_DefaultName(WORD slot, LPWSTR buffer, int cchBuffer);

// The user name for job attributes: GetUserNameW, or for the service account
// ("System", "SYSTEM") or a failure the logged-on default user name of the
// machine, or "UnknownUser". *size: characters of the buffer with the NUL;
// on return the length of the name with the NUL. 0 for a NULL argument.
int vqLib_GetUserName(LPWSTR buffer, DWORD* size);

int vqLib_IsSupportFuncWithVersion(DWORD version, DWORD required);
int vqLib_atoi(LPCWSTR text);

// Paper size by country: 1 Letter, 2 A4. use 0 always answers 2; otherwise
// the flag cached on first use from the user's country code.
#define LETTER_FLAG_LETTER 1
#define LETTER_FLAG_A4 2
int driver_get_letter_flag(int use);
// Sets the cached flag (1 or 2: the value mrlprops sends by escape); 0 for any
// other value, else 1.
int driver_put_letter_flag(int flag);

// The driver's default folders under the common documents folder:
// kind 0 the driver's own folder, 1 form files, 2 favorites files,
// 3 PC-fax phonebook and hand-off files.
#define DEFDIR_DRIVER 0
#define DEFDIR_FORMS 1
#define DEFDIR_FAVORITES 2
#define DEFDIR_PHONEBOOK 3
// 1 on success; 0 for another kind, a missing string, a path over 260
// characters, or a buffer of fewer than cchBuffer characters than it needs.
int vqLib_GetDefaultDirectory(int kind, LPWSTR buffer, int cchBuffer);
// The form-files folder with a trailing backslash in a new global block (the
// caller frees it with GlobalFree); NULL on failure.
LPWSTR vqLib_GetFormDirDefault(void);
