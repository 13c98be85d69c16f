// Validity of settings and of whole DEVMODEs, by the item model's tables.
#include "cdm_check.h"

#include "cddd_handle.h"
#include "ddm_access.h"
#include "dma_catalog.h"
#include "ddm_ids.h"
#include "osver.h"

#include <cstddef>

namespace {

// The fixed header a DEVMODE must declare before any field is read from it:
// through dmFields.
constexpr DWORD kHeaderBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The public fields an application may set, in the order they are checked.
static constexpr WORD kPublicChecked[] = {
    DDM_COPIES, DDM_DEFAULTSOURCE, DDM_DUPLEX, DDM_ORIENTATION, DDM_TTOPTION,
    DDM_ICMMETHOD, DDM_COLOR, DDM_SCALE, DDM_COLLATE, DDM_ICMINTENT,
};

// What makes a DEVMODE the driver's own for the model.
static constexpr WORD kOwnItems[] = {DDM_SPECVERSION, DDM_SIZE, DDM_DRIVEREXTRA, DDM_PRIV_DRIVERVERSION,
                                     DDM_MODELNAME};

// The bytes an item's field takes in its record.
DWORD FieldBytes(const DMA_ITEM& item) {
    switch (item.wType) {
    case DDMTYPE_STRING:
    case DDMTYPE_LOGFONT: return item.dwMax;
    case DDMTYPE_SHORT:
    case DDMTYPE_WORD: return 2;
    case DDMTYPE_BYTE: return 1;
    default: return 4;
    }
}

// The Windows family of an osVer code; -1 for any other.
int FamilyOf(WORD os) {
    switch (os) {
    case OSVER_WIN95: return CDM_FAMILY_WIN95;
    case OSVER_WIN98: return CDM_FAMILY_WIN98;
    case OSVER_NT4: return CDM_FAMILY_NT4;
    case OSVER_WIN2000: return CDM_FAMILY_WIN2000;
    default: return -1;
    }
}

} // namespace

DWORD cdm_DevmodeExtent(const DEVMODEW* dm) {
    if (!dm || dm->dmSize < kHeaderBytes) return 0;
    return (DWORD)dm->dmSize + dm->dmDriverExtra;
}

int cdm_DevmodeHolds(const DEVMODEW* dm, WORD id) {
    WORD block = 0xFFFF;
    const DMA_ITEM* item = nullptr;
    if (!dm || dma_LookupItem(id, &block, &item) != DMA_OK || block != DMA_BLOCK_DEVMODE) return 0;
    DWORD end = item->dwOffset + FieldBytes(*item);
    DWORD limit = item->dwOffset < TRV_PUBLIC_SIZE ? dm->dmSize : cdm_DevmodeExtent(dm);
    return cdm_DevmodeExtent(dm) && end <= limit;
}

int cdmCheckData(const CdmCheckRequest* request) {
    if (!request || (request->op != CDM_OP_CHECK && request->op != CDM_OP_PUBLIC_CHECK)) return 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR value = 0;
    if (ddm_GetValue(request->id, request->dm, request->pd, &type, &size, &value) != DMA_OK) return 0;
    const CdmItemRow* row = cdmSerchDmDataFuncTbl(request->id);
    if (!row) return 0;
    // The public check goes to the handler whatever the mask says.
    if (!row->pRecord || (request->op == CDM_OP_CHECK && !cdmIsLocalFuncSupported(row, CDM_OP_CHECK)))
        return cdddSearchItemData(request->cddd, request->id, &value) ? 1 : 0;
    CdmCheckParam param = {&value, request->dm, request->pd};
    return row->pRecord->pfnHandler(request->cddd, request->op, request->id, &param) ? 1 : 0;
}

int cdm_CheckOwnItems(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd, const WORD* ids, int count) {
    // A DEVMODE shorter than the driver's cannot be its own, and its private
    // items would lie beyond what it holds.
    if (cdm_DevmodeExtent(dm) < TRV_DEVMODE_SIZE || !ids) return 0;
    // Only read: the records of the settings access are not const.
    auto* record = reinterpret_cast<TRVDEVMODE*>(const_cast<DEVMODEW*>(dm));
    for (int i = 0; i < count; ++i) {
        CdmCheckRequest request = {cddd, ids[i], record, pd, CDM_OP_CHECK};
        if (!cdmCheckData(&request)) return 0;
    }
    return 1;
}

int cdm_IsDevmode(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd) {
    return cdm_CheckOwnItems(cddd, dm, pd, kOwnItems, (int)(sizeof kOwnItems / sizeof kOwnItems[0]));
}

int cdmPublicDataCheck(CdddHandle* cddd, const DEVMODEW* dm, PrinterData* pd, WORD id, WORD op) {
    bool checked = false;
    for (WORD c : kPublicChecked)
        if (c == id) checked = true;
    if (!checked) return 1;
    if (!cdm_DevmodeHolds(dm, id)) return 0;
    auto* record = reinterpret_cast<TRVDEVMODE*>(const_cast<DEVMODEW*>(dm));
    CdmCheckRequest request = {cddd, id, record, pd, op};
    return cdmCheckData(&request);
}

int cdmGetFields(CdddHandle* cddd, DWORD* fields, WORD mask) {
    if (!fields) return 0;
    WORD os = 0;
    if (osVer_GetOS(&os) != 1) return 0;
    int family = FamilyOf(os);
    if (family < 0) return 0;
    DWORD icmValue = 0;
    int icm = osVer_IsAvaliableICM(&icmValue);
    if (icm < 0) return 0;
    int icmVersion = cdddGetICMVersion(cddd);
    bool withIcm = icm == 1 && icmVersion != 0 && icmVersion != -1;
    DWORD result = 0;
    for (const CdmFieldType* row = cdmFieldTypeTbl; row->dwField; ++row) {
        WORD m = row->wMask[family];
        if (!(m & mask)) continue;
        if ((m & CDM_FIELD_NEEDS_ICM) && !withIcm) continue;
        result |= row->dwField;
    }
    *fields = result;
    return 1;
}
