// No pre-configuration file: every model is used as its device description
// and the user's settings give it.
#include "preconfig_seam.h"

LPWSTR PreConfig_GetPreConfigFileName(CdddHandle* cddd) {
    (void)cddd;
    return nullptr;
}

PrCfgData* PreConfig_OpenFileEx(LPCWSTR modelName, LPCWSTR filePath) {
    (void)modelName;
    (void)filePath;
    return nullptr;
}

int PreConfig_CloseFileEx(PrCfgData* data) {
    (void)data;
    return 1;
}

int PreConfig_SetAllDataToDDM(PrCfgData* data, TRVDEVMODE* dm, PrinterData* pd, int mode) {
    (void)dm;
    (void)pd;
    (void)mode;
    return data ? 1 : 0;
}

int PreConfig_GetDefaultData(WORD id, PrCfgData* data, void* target, WORD* type) {
    (void)id;
    (void)target;
    (void)type;
    (void)data;
    return 0;
}
