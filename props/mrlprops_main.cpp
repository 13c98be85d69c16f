// Entry of the user-interface library: at process attach it starts the
// resource library and then the settings access; at detach it releases them
// in the same order. A missing settings library does not refuse the load:
// every settings read then fails on its own.
#include "ddm_access.h"
#include "resource_lib.h"
#include "win32.h"

namespace {

BOOL WINAPI DllInitialize(HINSTANCE hinst, DWORD reason, LPVOID) {
    resource_OnProcessEvent(hinst, reason);
    if (reason == DLL_PROCESS_ATTACH)
        ddm_AccessInit(hinst);
    else if (reason == DLL_PROCESS_DETACH)
        ddm_AccessEnd();
    return TRUE;
}

} // namespace

MRL_DLL_ENTRY(DllInitialize);
