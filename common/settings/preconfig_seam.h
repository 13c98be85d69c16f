// The seam of the pre-configuration file: the functions through which the
// printer DDD handle reads a model's pre-configuration and the settings
// model applies it. This version finds no pre-configuration file for any
// model: it reads no file, holds no data and changes no setting. The module
// that reads the file replaces this one with the same functions.
#pragma once

#include "trv_records.h"

struct CdddHandle;
struct PrCfgData; // the pre-configuration of one model, held by its DDD handle

// The path of the model's pre-configuration file as a new string; NULL when
// there is none to look for (here: always).
LPWSTR PreConfig_GetPreConfigFileName(CdddHandle* cddd);
// The pre-configuration of the section for the model in the file; NULL when
// the file or the section is missing (here: always).
PrCfgData* PreConfig_OpenFileEx(LPCWSTR modelName, LPCWSTR filePath);
// Frees the data. 1.
int PreConfig_CloseFileEx(PrCfgData* data);
// Applies the pre-configured values to a DEVMODE and a printer-data record
// (either may be NULL): mode 0 the default and enforced values, mode 1 the
// enforced ones only. 0 when the data is NULL, else 1.
int PreConfig_SetAllDataToDDM(PrCfgData* data, TRVDEVMODE* dm, PrinterData* pd, int mode);
// The pre-configured default or enforced value of an item, converted to the
// item's value and stored into `target` (a value buffer) by *type
// (cdmSetData). 1 when written; 0 when the data is NULL or holds nothing for
// the item (here: always).
int PreConfig_GetDefaultData(WORD id, PrCfgData* data, void* target, WORD* type);
