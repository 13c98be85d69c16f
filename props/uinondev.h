// The non-device data store as the property sheets use it: the recipients
// of a fax job travel in the sheets' fax data as a chain list of 742-byte
// entries, and are turned into the stored fax address blob and back. The
// store itself is common/printerdata/nondev.
//
// Results: 1 done, 0 failed.
#pragma once

#include "uicom_chainlist.h"
#include "win32.h"

#include <cstddef>

// The part of the fax sheet's data the store reads and writes (an in-memory
// record: the list pointer is pointer-wide).
struct UiFaxData {
    WCHAR header1[41];      // 0: the first header text, carried as it is
    WCHAR header2[41];      // 82: the second header text
    BYTE sheet[1424 - 164]; // 164: the sheet's other settings, not read here
    ChainList* list;        // 1424: the recipients, one 742-byte block per node, the oldest node first
};
static_assert(offsetof(UiFaxData, header2) == 82 && offsetof(UiFaxData, list) == 1424, "fax sheet data");

// Saves the non-device data (3,800 bytes) as nonDev_SaveNonDevDat does;
// with fax, the recipients of its list follow as a fax address blob, in the
// order in which they were added, with both header texts. 0 also for a
// list that is NULL or holds more than 86 recipients.
int uiNonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, const UiFaxData* fax, const BYTE data[3800]);
// Loads the non-device data as nonDev_LoadNonDevDat does; with fax, a
// stored fax address blob must follow, whose header texts go to fax and
// whose entries, from the first, are added to fax->list as new 742-byte
// global blocks (the list's owner frees them). On failure data and the
// header texts are untouched; when memory runs out part of the way, the
// entries added before stay in the list. 0 also for a NULL list.
int uiNonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, UiFaxData* fax, BYTE data[3800]);
