// No pre-configuration file: every model is used as its device description
// and the user's settings give it.
#include "preconfig_seam.h"

LPWSTR PreConfig_GetPreConfigFileName(CdddHandle*) { return nullptr; }

PrCfgData* PreConfig_OpenFileEx(LPCWSTR, LPCWSTR) { return nullptr; }

int PreConfig_CloseFileEx(PrCfgData*) { return 1; }

int PreConfig_SetAllDataToDDM(PrCfgData* data, TRVDEVMODE*, PrinterData*, int) { return data ? 1 : 0; }

int PreConfig_GetDefaultData(WORD, PrCfgData*, void*, WORD*) { return 0; }
