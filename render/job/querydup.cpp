// Duplex availability of a sheet from the device description's tray, paper
// and paper-type records.
#include "querydup.h"

#include "ddma_access.h"
#include "pdev.h" // with the paper record of the job settings (the job settings include this module)
#include "pdev_util.h"

namespace {

typedef DddError (*AvailabilityOf)(const void* record, BYTE* availability);

// The record that the pseudo id names for `id` allows duplex unless it is
// read and answers a zero availability. A record that cannot be read, or one
// of a format without the information, allows.
int RecordAllows(PDEV* pdev, WORD pseudoId, WORD id, AvailabilityOf availabilityOf) {
    if (!pdev) return 0;
    if (id == 0) return 1;
    DWORD_PTR value = id; // a whole value buffer: the lookup reads 16 bits of it
    void* record = nullptr;
    if (ddma_GetDataX(DDD_LOAD_BRIEF, pdev->mainDdd, pdev->companionDdd, pseudoId, &value, nullptr, &record) !=
        DDD_OK)
        return 1;
    BYTE availability = 0;
    int allows = availabilityOf(record, &availability) != DDD_OK || availability != 0 ? 1 : 0;
    ddd_Free(&record, DDD_FREE_OWN_TYPE);
    return allows;
}

// The paper's own flag; no paper record restricts nothing.
int PaperAllows(const PAPERINFO* paper) { return !paper || paper->bothSides ? 1 : 0; }

} // namespace

int _queryDup_isEnableDuplex_InputTray(PDEV* pdev, WORD tray) {
    return RecordAllows(pdev, DDM_DDD_INPUTTRAY, tray, ddd_GetTrayDuplexAvailability);
}

int _queryDup_isEnableDuplex_OutputTray(PDEV* pdev, WORD tray) {
    return RecordAllows(pdev, DDM_DDD_OUTPUTTRAY, tray, ddd_GetTrayDuplexAvailability);
}

int _queryDup_isEnableDuplex_PaperType(PDEV* pdev, WORD paperType) {
    return RecordAllows(pdev, DDM_DDD_PAPERTYPE, paperType, ddd_GetPaperTypeDuplexAvailability);
}

int queryDup_isEnableDuplex(PDEV* pdev, const PAPERINFO* outputPaper, WORD tray) {
    if (!pdev) return 0;
    int possible;
    if (tray == QUERYDUP_TRAY_AUTO) {
        possible = PaperAllows(outputPaper);
    } else {
        possible = _queryDup_isEnableDuplex_InputTray(pdev, tray);
        if (possible && tray == QUERYDUP_TRAY_BYPASS)
            possible = PaperAllows(outputPaper) &&
                       _queryDup_isEnableDuplex_PaperType(pdev, (WORD)DDMS_GetShort(pdev, DDM_BYPASS_PAPER_TYPE));
    }
    return possible && _queryDup_isEnableDuplex_OutputTray(pdev, (WORD)DDMS_GetShort(pdev, DDM_OUTPUTTRAY)) ? 1 : 0;
}
