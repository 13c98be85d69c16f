// Printer data: the Get/Set/Delete/EnumPrinterData calls over the values of
// a printer's "PrinterDriverData" key (or, for the Ex calls, any other
// sub-key of the printer's key). They return an ERROR_* code and leave the
// last error alone, as the registry calls do. Server handles have no data
// here: Windows' server settings (spool folder, version, ...) are not modelled.
#include "spooler_internal.h"

#include <algorithm>

namespace plat {
namespace spl {
namespace {

// Opens the data key `keyName` of the printer behind a handle; changing data
// needs the administer right. A key to read that does not exist:
// ERROR_FILE_NOT_FOUND; one to write is created.
DWORD OpenDataKey(HANDLE hPrinter, LPCWSTR keyName, bool write, Key& out) {
    Handle* h = nullptr;
    DWORD err = PrinterHandle(hPrinter, &h);
    if (err != ERROR_SUCCESS) return err;
    if (write && !(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    Key printer;
    LONG e = printer.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(h->printer), write ? KEY_ALL_ACCESS : KEY_READ);
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_INVALID_PRINTER_NAME;
    if (e != ERROR_SUCCESS) return (DWORD)e;
    return (DWORD)(write ? out.Create(printer.get(), keyName) : out.Open(printer.get(), keyName, KEY_READ));
}

} // namespace
} // namespace spl
} // namespace plat

using namespace plat;
using namespace plat::spl;

namespace {

DWORD GetData(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
    if (!pcbNeeded || !pKeyName || !*pKeyName) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> g(Lock());
    Key k;
    DWORD err = OpenDataKey(hPrinter, pKeyName, false, k);
    if (err != ERROR_SUCCESS) return err;
    std::vector<BYTE> bytes;
    DWORD type = REG_NONE;
    LONG e = ReadBytes(k.get(), pValueName, bytes, &type);
    if (e != ERROR_SUCCESS) return (DWORD)e;
    *pcbNeeded = (DWORD)bytes.size();
    if (pType) *pType = type;
    if (nSize < bytes.size()) return ERROR_MORE_DATA;
    if (!bytes.empty()) {
        if (!pData) return ERROR_INVALID_USER_BUFFER;
        memcpy(pData, bytes.data(), bytes.size());
    }
    return ERROR_SUCCESS;
}

DWORD SetData(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, const BYTE* pData, DWORD cbData) {
    if (!pKeyName || !*pKeyName || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> g(Lock());
    Key k;
    DWORD err = OpenDataKey(hPrinter, pKeyName, true, k);
    if (err != ERROR_SUCCESS) return err;
    return (DWORD)WriteBytes(k.get(), pValueName, Type, pData, cbData);
}

} // namespace

WINBASEAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                        DWORD nSize, LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT_CODE();
    return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

// "PrinterDriverData" as the key name is the data of GetPrinterDataW.
WINBASEAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    PLAT_FAULT_POINT_CODE();
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

WINBASEAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                                        DWORD cbData) {
    PLAT_FAULT_POINT_CODE();
    return SetData(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

WINBASEAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData) {
    PLAT_FAULT_POINT_CODE();
    return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

WINBASEAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
    PLAT_FAULT_POINT_CODE();
    std::lock_guard<std::recursive_mutex> g(Lock());
    Key k;
    DWORD err = OpenDataKey(hPrinter, kDriverDataKey, true, k);
    if (err != ERROR_SUCCESS) return err;
    return (DWORD)RegDeleteValueW(k.get(), pValueName);
}

// Value dwIndex of the printer's data, its name size in bytes with the
// terminator. With cbValueName and cbData both 0 it reports the largest
// name and data sizes of all values instead, and succeeds.
WINBASEAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                         LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                         LPDWORD pcbData) {
    PLAT_FAULT_POINT_CODE();
    if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> g(Lock());
    Key k;
    DWORD err = OpenDataKey(hPrinter, kDriverDataKey, false, k);
    if (err == ERROR_FILE_NOT_FOUND) return ERROR_NO_MORE_ITEMS; // a printer without any data
    if (err != ERROR_SUCCESS) return err;
    std::vector<Value> values;
    LONG e = ReadValues(k.get(), values);
    if (e != ERROR_SUCCESS) return (DWORD)e;
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    if (cbValueName == 0 && cbData == 0) {
        size_t name = 0, data = 0;
        for (auto& v : values) {
            name = std::max(name, (v.name.size() + 1) * sizeof(WCHAR));
            data = std::max(data, v.data.size());
        }
        *pcbValueName = (DWORD)name;
        *pcbData = (DWORD)data;
        return ERROR_SUCCESS;
    }
    const Value& v = values[dwIndex];
    size_t nameBytes = (v.name.size() + 1) * sizeof(WCHAR);
    *pcbValueName = (DWORD)nameBytes;
    *pcbData = (DWORD)v.data.size();
    if (pType) *pType = v.type;
    if (cbValueName < nameBytes || cbData < v.data.size()) return ERROR_MORE_DATA;
    if (!pValueName || (!pData && !v.data.empty())) return ERROR_INVALID_USER_BUFFER;
    memcpy(pValueName, v.name.c_str(), nameBytes);
    if (!v.data.empty()) memcpy(pData, v.data.data(), v.data.size());
    return ERROR_SUCCESS;
}
