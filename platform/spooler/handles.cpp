// Printer handles: OpenPrinterW and ClosePrinter over a table of open
// handles. A handle value is a key into the table, never a pointer the
// spooler dereferences, so a stale or made-up handle fails with
// ERROR_INVALID_HANDLE. It does not check rights beyond the administer
// right: Windows' security descriptors on printers are not modelled.
#include "spooler_internal.h"

#include <map>

namespace plat {
namespace spl {
namespace {

struct HandleTable {
    std::map<uintptr_t, std::unique_ptr<Handle>> open;
    uintptr_t next = 0x5000; // handle values are multiples of 8 from here, never reused
};

HandleTable& Table() {
    static HandleTable* t = new HandleTable; // never destroyed
    return *t;
}

} // namespace

HANDLE NewHandle(std::unique_ptr<Handle> h) {
    HandleTable& t = Table();
    uintptr_t v = t.next;
    t.next += 8;
    t.open[v] = std::move(h);
    return (HANDLE)v;
}

Handle* FindHandle(HANDLE h) {
    auto it = Table().open.find((uintptr_t)h);
    return it == Table().open.end() ? nullptr : it->second.get();
}

void ForEachHandle(const std::function<void(Handle&)>& fn) {
    for (auto& e : Table().open) fn(*e.second);
}

void RemoveHandle(HANDLE h) { Table().open.erase((uintptr_t)h); }

DWORD PrinterHandle(HANDLE h, Handle** out) {
    Handle* p = FindHandle(h);
    if (!p || p->server) return ERROR_INVALID_HANDLE;
    if (p->deleted) return ERROR_PRINTER_DELETED;
    *out = p;
    return ERROR_SUCCESS;
}

namespace {

// The rights an open grants for the rights asked: none asked means use; the
// generic rights map onto the printer rights as Windows maps them.
ACCESS_MASK GrantedAccess(ACCESS_MASK wanted) {
    if (wanted == 0) return PRINTER_ACCESS_USE;
    const ACCESS_MASK generic = GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE;
    ACCESS_MASK a = wanted & ~generic;
    if (wanted & GENERIC_ALL) a |= PRINTER_ALL_ACCESS;
    if (wanted & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) a |= PRINTER_ACCESS_USE | READ_CONTROL;
    return a;
}

} // namespace
} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

WINBASEAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    PLAT_FAULT_POINT(FALSE);
    if (!phPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    std::lock_guard<std::recursive_mutex> g(Lock());
    auto h = std::make_unique<Handle>();
    h->access = GrantedAccess(pDefault ? pDefault->DesiredAccess : 0);
    ACCESS_MASK adminRights = PRINTER_ACCESS_ADMINISTER;
    if (!pPrinterName || !*pPrinterName) {
        h->server = true;
        adminRights |= SERVER_ACCESS_ADMINISTER;
    } else {
        PrinterRecord rec;
        DWORD err = LoadPrinter(pPrinterName, rec);
        if (err != ERROR_SUCCESS) {
            SetLastError(err);
            return FALSE;
        }
        h->printer = rec.name;
    }
    if ((h->access & adminRights) && !Settings().administrator) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *phPrinter = NewHandle(std::move(h));
    return TRUE;
}

WINBASEAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
    PLAT_FAULT_POINT(FALSE);
    std::lock_guard<std::recursive_mutex> g(Lock());
    Handle* h = FindHandle(hPrinter);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (h->doc) EndDocument(*h, true); // a document left open is aborted, as the spooler does
    RemoveHandle(hPrinter);
    return TRUE;
}
