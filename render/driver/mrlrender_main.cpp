// Entry of the rendering library: starts the resource library at process
// attach and releases it at detach.
#include "resource_lib.h"
#include "win32.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID) { return resource_OnProcessEvent(hinst, reason); }

} // namespace

MRL_DLL_ENTRY(DllMain);
