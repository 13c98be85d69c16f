// Validity of settings and of whole DEVMODEs, by the item model's tables.
#include "cdm_check.h"

#include "cddd_handle.h"
#include "cdm_values.h"
#include "ddm_access.h"
#include "ddm_ids.h"

namespace {

// The public fields an application may set, in the order they are checked.
static constexpr WORD kPublicChecked[] = {
    DDM_COPIES, DDM_DEFAULTSOURCE, DDM_DUPLEX, DDM_ORIENTATION, DDM_TTOPTION,
    DDM_ICMMETHOD, DDM_COLOR, DDM_SCALE, DDM_COLLATE, DDM_ICMINTENT,
};

// What makes a DEVMODE the driver's own for the model.
static constexpr WORD kOwnItems[] = {DDM_SPECVERSION, DDM_SIZE, DDM_DRIVEREXTRA, DDM_PRIV_DRIVERVERSION,
                                     DDM_MODELNAME};

} // namespace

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
    TRVDEVMODE* record = cdm_RecordOf(dm);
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
    CdmCheckRequest request = {cddd, id, cdm_RecordOf(dm), pd, op};
    return cdmCheckData(&request);
}
