// The document events' records, their list and its lock, and the library's
// pin while a record lives.
#include "docevent_record.h"

#include "resource_lib.h"

#include <cstring>
#include <mutex>

namespace {

// The list, newest record first, and the critical section that guards it.
DocEventData* g_head = nullptr;
CRITICAL_SECTION g_listLock;
bool g_listLockLive = false;
// Guards the critical section's lifetime: held while the list is tested for
// emptiness and the critical section created or deleted, and around every
// use of it, so that no thread enters a critical section being deleted.
std::mutex g_lifetime;

// The path of this library with room for 260 characters and the NUL.
constexpr DWORD kPinPathChars = MAX_PATH + 1;

} // namespace

HMODULE _LoadLibraryForStay(HANDLE) {
    WCHAR path[kPinPathChars];
    DWORD n = GetModuleFileNameW(driver_get_hInstance(), path, kPinPathChars);
    if (n == 0 || n >= kPinPathChars) return nullptr;
    return LoadLibraryW(path);
}

void _FreeLibraryForStay(HMODULE module) {
    if (module) FreeLibrary(module);
}

void _InitialDocEventData(DocEventData* record) {
    if (!record) return;
    record->startDocFlag = 0;
    record->isFax = 0;
    record->emfSpoolState = 0;
    record->disableFormFile = 0;
    memset(record->documentName, 0, sizeof record->documentName);
    memset(record->userName, 0, sizeof record->userName);
    record->headerFooter.on = 0;
    record->jclHeader = nullptr;
    record->jobIds = nullptr;
    record->faxAddressSize = 0;
    record->faxAddress = nullptr;
    memset(record->escapeState, 0, sizeof record->escapeState);
}

void _ReleaseDocEventData(DocEventData* record) {
    if (!record) return;
    if (record->jclHeader) GlobalFree(record->jclHeader);
    record->jclHeader = nullptr;
    if (record->jobIds) GlobalFree(record->jobIds);
    record->jobIds = nullptr;
    if (record->faxAddress) GlobalFree(record->faxAddress);
    record->faxAddress = nullptr;
    record->faxAddressSize = 0;
}

int _ResetDocEventData(DocEventData* record) {
    if (!record) return 0;
    _ReleaseDocEventData(record);
    _InitialDocEventData(record);
    return 1;
}

DocEventData* _CreateDocEventData(HANDLE hPrinter) {
    std::lock_guard<std::mutex> lifetime(g_lifetime);
    if (!g_head && !g_listLockLive) {
        InitializeCriticalSection(&g_listLock);
        g_listLockLive = true;
    }
    EnterCriticalSection(&g_listLock);
    auto* record = static_cast<DocEventData*>(GlobalAlloc(GPTR, sizeof(DocEventData)));
    if (record) {
        record->printer = hPrinter;
        record->next = g_head;
        g_head = record;
        _InitialDocEventData(record);
        record->pin = _LoadLibraryForStay(hPrinter);
    }
    bool empty = g_head == nullptr;
    LeaveCriticalSection(&g_listLock);
    // A first record that could not be made leaves the list empty as it was.
    if (empty) {
        DeleteCriticalSection(&g_listLock);
        g_listLockLive = false;
    }
    return record;
}

DocEventData* _GetDocEventData(HANDLE hPrinter) {
    std::lock_guard<std::mutex> lifetime(g_lifetime);
    if (!g_listLockLive) return nullptr;
    EnterCriticalSection(&g_listLock);
    DocEventData* record = g_head;
    while (record && record->printer != hPrinter) record = record->next;
    LeaveCriticalSection(&g_listLock);
    return record;
}

int _DeleteDocEventData(HANDLE hPrinter) {
    std::lock_guard<std::mutex> lifetime(g_lifetime);
    if (!g_listLockLive) return 1;
    EnterCriticalSection(&g_listLock);
    DocEventData** link = &g_head;
    while (*link && (*link)->printer != hPrinter) link = &(*link)->next;
    DocEventData* record = *link;
    if (record) *link = record->next;
    bool empty = g_head == nullptr;
    LeaveCriticalSection(&g_listLock);
    if (record) {
        _ReleaseDocEventData(record);
        HMODULE pin = record->pin;
        GlobalFree(record);
        // The caller holds its own load of the library: this release never
        // unmaps the code that runs it.
        _FreeLibraryForStay(pin);
    }
    if (empty) {
        DeleteCriticalSection(&g_listLock);
        g_listLockLive = false;
    }
    return 1;
}
