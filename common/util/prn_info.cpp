// Two-call fetches of the spooler's level records: a size query without a
// buffer, then the record into a block of exactly that size.
#include "prn_info.h"

namespace {

// One level query: (buffer, its size, &needed) -> the spooler's BOOL.
template <class Query> void* FetchRecord(Query query) {
    DWORD needed = 0;
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || !needed) return nullptr;
    void* block = GlobalAlloc(GPTR, needed);
    if (!block) return nullptr;
    if (!query(static_cast<LPBYTE>(block), needed, &needed)) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

} // namespace

void* MyGetPrinter(HANDLE hPrinter, DWORD level) {
    return FetchRecord([&](LPBYTE buf, DWORD cb, DWORD* needed) {
        return GetPrinterW(hPrinter, level, buf, cb, needed);
    });
}

void* MyGetPrinterDriver(HANDLE hPrinter, DWORD level) {
    return FetchRecord([&](LPBYTE buf, DWORD cb, DWORD* needed) {
        return GetPrinterDriverW(hPrinter, nullptr, level, buf, cb, needed);
    });
}
