// Nothing to upgrade: a DEVMODE or printer-data record is recognised as
// current by its key values and copied; the older layouts, another model's
// DEVMODE or record and the defaults wait for the upgrades.
#include "upgrade_seam.h"

#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddm_ids.h"
#include "dma_catalog.h"
#include "trv_records.h"

#include <cstring>
#include <string>

namespace {

// The model name of the printer's description as a DEVMODE stores it; NULL
// when the printer or its description cannot be read.
LPWSTR PrinterModel(LPCWSTR printerName) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return nullptr;
    LPWSTR model = nullptr;
    if (CdddHandle* cddd = cddd_Open(printer)) {
        model = cdddGetStoredModelName(cddd, nullptr);
        cddd_Close(cddd);
    }
    ClosePrinter(printer);
    return model;
}

bool WordAt(const DEVMODEW* dm, WORD id, WORD want) {
    const DMA_ITEM* item = nullptr;
    return dma_LookupItem(id, nullptr, &item) == DMA_OK &&
           rec_GetWord(reinterpret_cast<const BYTE*>(dm) + item->dwOffset) == want;
}

// The DEVMODE's model name and the model's stored name, without case.
bool SameModel(const DEVMODEW* dm, LPCWSTR model) {
    const DMA_ITEM* item = nullptr;
    if (dma_LookupItem(DDM_MODELNAME, nullptr, &item) != DMA_OK) return false;
    // Bounded by the field: a DEVMODE from elsewhere may be unterminated (and
    // then matches no stored name, which ends within the field).
    std::u16string stored(item->dwMax / sizeof(WCHAR) + 1, u'\0');
    memcpy(&stored[0], reinterpret_cast<const BYTE*>(dm) + item->dwOffset, item->dwMax);
    return lstrcmpiW(stored.c_str(), model) == 0;
}

// A DEVMODE of the current layout for this model. Its private part is read
// only once its sizes say it has one of the current size.
bool IsCurrent(const DEVMODEW* dm, LPCWSTR model) {
    return dm->dmSize == TRV_PUBLIC_SIZE && dm->dmSpecVersion == DM_SPECVERSION &&
           dm->dmDriverExtra == TRV_PRIVATE_SIZE && WordAt(dm, DDM_PRIV_STRUCTVERSION, TRV_STRUCT_VERSION) &&
           WordAt(dm, DDM_PRIV_DRIVERVERSION, TRV_DRIVER_VERSION) && SameModel(dm, model);
}

} // namespace

int CommonConvertDevmode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CCDM_FAILED;
    }
    if (mode != CDM_CONVERT && mode != CDM_DRIVER_DEFAULT) return CCDM_FAILED;
    if (*size < (LONG)TRV_DEVMODE_SIZE) {
        *size = TRV_DEVMODE_SIZE;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return CCDM_SHORT_BUFFER;
    }
    *size = TRV_DEVMODE_SIZE;
    if (mode != CDM_CONVERT || !printerName || !in || !out) return CCDM_FAILED;
    LPWSTR model = PrinterModel(printerName);
    if (!model) return CCDM_FAILED;
    bool current = IsCurrent(in, model);
    GlobalFree(model);
    if (!current) return CCDM_FAILED;
    memmove(out, in, TRV_DEVMODE_SIZE);
    return CCDM_COPIED;
}

int CommonConvertPrinterData(const PrinterData* stored, PrinterData* out, CdddHandle* cddd) {
    if (!stored || !out || !cddd) return CCPD_FAILED;
    if (stored->wDriverVersion != TRV_DRIVER_VERSION || stored->wStructVersion != TRV_STRUCT_VERSION ||
        stored->wRecordSize != PRINTERDATA_SIZE)
        return CCPD_FAILED;
    // The model id, as the description's default gives it (0 when it has none).
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR model = 0;
    CdmDefaultQuery query = {cddd, DDM_MODEL_ID, &type, &size, &model};
    int found = cdmGetDefaultData(&query);
    if (found == CDM_GETDEFAULT_FAILED) return CCPD_FAILED;
    const DMA_ITEM* item = nullptr;
    if (dma_LookupItem(DDM_MODEL_ID, nullptr, &item) != DMA_OK) return CCPD_FAILED;
    if (rec_GetWord(reinterpret_cast<const BYTE*>(stored) + item->dwOffset) != (WORD)model) return CCPD_FAILED;
    memmove(out, stored, PRINTERDATA_SIZE);
    return CCPD_COPIED;
}
