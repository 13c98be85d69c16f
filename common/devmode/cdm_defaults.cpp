// Defaults of the settings, by the item model's tables.
#include "cdm_defaults.h"

#include "cddd_handle.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"
#include "preconfig_seam.h"

#include <cstring>

namespace {

// The output tray a finisher makes the default.
constexpr WORD kFinisherOutputTray = 13;

bool IsBlockType(WORD type) { return type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT; }

WORD StatusOfError(WORD error) {
    switch (error) {
    case CDDD_ERR_NOT_FOUND: return CDM_DEFAULT_NONE;
    case CDDD_ERR_NO_MEMORY: return CDM_DEFAULT_NO_MEMORY;
    default: return CDM_DEFAULT_FAILED;
    }
}

// Whether the finisher is installed: bit 3 of byte 10 of the printer data.
bool FinisherInstalled(TRVDEVMODE* dm, PrinterData* pd) {
    if (!pd) return false;
    WORD type;
    DWORD size;
    DWORD_PTR value = 0;
    return ddm_GetValue(DDM_OPT_FINISHER, dm, pd, &type, &size, &value) == DMA_OK && (value & 0xFF) != 0;
}

// One row of the defaults pass: false when the item has a default that
// could not be had, written or freed.
bool SetRowDefault(CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd, LPCWSTR deviceName, const CdmItemRow* row) {
    DWORD_PTR value = 0;
    WORD type = 0, status = CDM_DEFAULT_FAILED;
    DWORD size = 0;
    if (!cdmGetDefaultDataInfo(cddd, pd, deviceName, row, &value, &type, &size, &status))
        return status == CDM_DEFAULT_NONE; // no default: the item stays 0
    bool written = cdm_SetValue(row->wDdmId, dm, pd, size, type, &value) != 0;
    bool freed = cdmGetDefaultDataFree(row, &value, type) != 0;
    return written && freed;
}

// CdmDefaultParam's numberDefault: another item's default as a number, its
// block (a string's or LOGFONT's) freed.
int NumberDefault(CdddHandle* cddd, WORD id, LONG* value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    CdmDefaultQuery query = {cddd, id, &type, &size, &v};
    if (!value || cdmGetDefaultData(&query) != CDM_GETDEFAULT_FOUND) return 0;
    *value = cdmDmConvertINT(type, &v);
    cdmDmIdDefaultDataFree(id, &v, type);
    return 1;
}

} // namespace

const char* cdm_DefaultStatusName(WORD status) {
    switch (status) {
#define CDM_DEFAULT_STATUS_NAME(name, value) \
    case value: return #name;
        CDM_DEFAULT_STATUS_LIST(CDM_DEFAULT_STATUS_NAME)
#undef CDM_DEFAULT_STATUS_NAME
    }
    return "CDM_DEFAULT_?";
}

int cdmGetDefaultDataInfo(CdddHandle* cddd, PrinterData* pd, LPCWSTR deviceName, const CdmItemRow* row,
                          DWORD_PTR* value, WORD* type, DWORD* size, WORD* status) {
    if (status) *status = CDM_DEFAULT_FAILED;
    if (!row || !value || !type || !size || !status) return 0;
    if (cdmIsLocalFuncSupported(row, CDM_OP_DEFAULT)) {
        const CdmItemRecord& record = *row->pRecord;
        if (record.pFixed && (record.pFixed->wFlags & CDM_FIXED_HOLDS_VALUE)) {
            // Fixed values are numbers: none of the records fixes a string.
            *value = record.pFixed->dwValue;
            *type = record.pFixed->wType;
            *size = cdmSetParamSize(value, *type, record.pFixed->dwLength);
            *status = CDM_DEFAULT_FOUND;
        } else {
            CdmDefaultParam param = {pd, deviceName, type, value, size, NumberDefault};
            if (record.pfnHandler(cddd, CDM_OP_DEFAULT, row->wDdmId, &param)) *status = CDM_DEFAULT_FOUND;
        }
    } else {
        WORD error = CDDD_ERR_FAILURE;
        if (cdddGetDefaultDataInfo(cddd, row->wDdmId, value, type, &error)) {
            *size = cdmSetParamSize(value, *type, CDM_SIZE_COMPUTE);
            *status = CDM_DEFAULT_FOUND;
        } else {
            *status = StatusOfError(error);
        }
    }
    // Pre-configured values are numbers: a string or LOGFONT default keeps
    // its block.
    if (*status == CDM_DEFAULT_FOUND && cddd && !IsBlockType(*type)) {
        WORD before = *type;
        if (PreConfig_GetDefaultData(row->wDdmId, cddd->preConfig, value, type) && *type != before)
            *size = cdmSetParamSize(value, *type, CDM_SIZE_COMPUTE);
    }
    return *status == CDM_DEFAULT_FOUND;
}

int cdmGetDefaultData(const CdmDefaultQuery* query) {
    if (!query || !query->type || !query->size || !query->value) return CDM_GETDEFAULT_FAILED;
    const CdmItemRow* row = cdmSerchDmDataFuncTbl(query->id);
    if (!row) return CDM_GETDEFAULT_FAILED;
    WORD status = CDM_DEFAULT_FAILED;
    if (cdmGetDefaultDataInfo(query->cddd, nullptr, nullptr, row, query->value, query->type, query->size, &status))
        return CDM_GETDEFAULT_FOUND;
    return status == CDM_DEFAULT_NONE ? CDM_GETDEFAULT_NONE : CDM_GETDEFAULT_FAILED;
}

int cdmGetDefaultDataFree(const CdmItemRow* row, DWORD_PTR* value, WORD type) {
    if (!value) return 0;
    if (!IsBlockType(type) || !*value) return 1;
    bool freed;
    if (cdmIsLocalFuncSupported(row, CDM_OP_DEFAULT))
        freed = GlobalFree((HGLOBAL)*value) == nullptr;
    else
        freed = cdddGetDefaultDataFree(*value, type) != FALSE;
    if (freed) *value = 0;
    return freed ? 1 : 0;
}

int cdmDmIdDefaultDataFree(WORD id, DWORD_PTR* value, WORD type) {
    return cdmGetDefaultDataFree(cdmSerchDmDataFuncTbl(id), value, type);
}

int cdmSetDefaultData(const CdmSetDefaultRequest* request) {
    if (!request) return 0;
    const CdmItemRow* row = cdmSerchDmDataFuncTbl(request->id);
    if (!row) return 1; // the model gives the item no default
    DWORD_PTR value = 0;
    WORD type = 0, status = CDM_DEFAULT_FAILED;
    DWORD size = 0;
    if (!cdmGetDefaultDataInfo(request->cddd, request->pd, nullptr, row, &value, &type, &size, &status))
        return status == CDM_DEFAULT_NONE;
    if (request->id == DDM_OUTPUTTRAY && FinisherInstalled(request->dm, request->pd)) {
        if (!cdmGetDefaultDataFree(row, &value, type)) return 0;
        value = kFinisherOutputTray;
        type = DDMTYPE_WORD;
        size = cdmSetParamSize(&value, type, CDM_SIZE_COMPUTE);
    }
    bool written = cdm_SetValue(request->id, request->dm, request->pd, size, type, &value) != 0;
    bool freed = cdmGetDefaultDataFree(row, &value, type) != 0;
    return written && freed;
}

int cdm_SetDefaultDevmode(CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd, LPCWSTR deviceName) {
    if (dm) memset(dm, 0, sizeof *dm);
    if (pd) memset(pd, 0, sizeof *pd);
    // Every item is tried and any failure is kept: a caller told of success
    // holds a record in which every listed item has its default.
    bool ok = true;
    for (DWORD category = 0; category < CDM_CATEGORY_COUNT; ++category) {
        const CdmItemRow* table = nullptr;
        WORD count = 0, kind = 0;
        if (!cdmGetDmDataFuncTbl(category, &table, &count, &kind)) return 0;
        if (kind == CDM_KIND_PRINTERDATA ? !pd : !dm) continue; // storage not given: not an error
        for (WORD i = 0; i < count; ++i)
            if (!SetRowDefault(cddd, dm, pd, deviceName, &table[i])) ok = false;
    }
    return ok ? 1 : 0;
}
