// The property sheets' side of the non-device data store: the conversion
// between the sheets' recipient list and the fax address blob around the
// store's save and load.
#include "uinondev.h"

#include "fax_address.h"
#include "nondev.h"

#include <cstring>

namespace {

constexpr WCHAR kFaxMagic[8] = u"TLVN001";
constexpr DWORD kHeaderTextBytes = sizeof(UiFaxData::header1);
static_assert(kHeaderTextBytes == FAXH_TEXT2 - FAXH_TEXT1, "header texts");

// The blob of the recipient list in a new global block, its bytes in *size:
// the header with the count and both texts, then the entries in the order
// in which they were added (the walk gives the newest first, so they are
// collected and written from the end). NULL for a NULL list, one of more
// than 86 recipients, one whose count does not match its nodes, or no
// memory.
BYTE* local_ConvFaxDataListToArray(const UiFaxData* fax, DWORD* size) {
    int count = uiComChainListGetTblNum(fax->list);
    if (count < 0 || count > NONDEV_FAX_MAX_ENTRIES) return nullptr;
    const void* entries[NONDEV_FAX_MAX_ENTRIES];
    ChainNode* next = nullptr;
    void* data = uiComChainListSeqSearchStart(fax->list, &next);
    for (int n = 0; n < count; ++n) {
        if (!data) return nullptr;
        entries[count - 1 - n] = data;
        data = uiComChainListSeqSearchNext(next, &next);
    }
    if (data) return nullptr; // more nodes than counted

    DWORD bytes = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)count;
    BYTE* blob = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    if (!blob) return nullptr;
    memcpy(blob + FAXH_MAGIC, kFaxMagic, sizeof kFaxMagic);
    WORD stored = (WORD)count;
    memcpy(blob + FAXH_COUNT, &stored, sizeof stored);
    memcpy(blob + FAXH_TEXT1, fax->header1, kHeaderTextBytes);
    memcpy(blob + FAXH_TEXT2, fax->header2, kHeaderTextBytes);
    for (int i = 0; i < count; ++i)
        memcpy(blob + FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)i, entries[i],
               FAX_ADDRESS_ENTRY_BYTES);
    *size = bytes;
    return blob;
}

// Adds the entries of a checked blob, from the first, to the list as new
// blocks, then takes its header texts.
int local_ConvFaxDataArrayToList(const BYTE* blob, UiFaxData* fax) {
    WORD count = GetFaxAddressCount(blob);
    for (WORD i = 0; i < count; ++i) {
        BYTE* entry = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, FAX_ADDRESS_ENTRY_BYTES));
        if (!entry) return 0;
        memcpy(entry, GetAddressDataPointer(blob, i), FAX_ADDRESS_ENTRY_BYTES);
        if (!uiComChainListAdd(fax->list, 0, 0, entry)) {
            GlobalFree(entry);
            return 0;
        }
    }
    memcpy(fax->header1, blob + FAXH_TEXT1, kHeaderTextBytes);
    memcpy(fax->header2, blob + FAXH_TEXT2, kHeaderTextBytes);
    return 1;
}

} // namespace

int uiNonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, const UiFaxData* fax, const BYTE data[3800]) {
    if (!fax) return nonDev_SaveNonDevDat(hPrinter, path, where, nullptr, 0, data);
    DWORD size = 0;
    BYTE* blob = local_ConvFaxDataListToArray(fax, &size);
    if (!blob) return 0;
    int saved = nonDev_SaveNonDevDat(hPrinter, path, where, blob, size, data);
    GlobalFree(blob);
    return saved;
}

int uiNonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR path, int where, UiFaxData* fax, BYTE data[3800]) {
    if (!data) return 0;
    if (!fax) return nonDev_LoadNonDevDat(hPrinter, path, where, nullptr, data);
    if (!fax->list) return 0;
    BYTE* loaded = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, NONDEV_DATA_BYTES));
    if (!loaded) return 0;
    memcpy(loaded, data, NONDEV_DATA_BYTES); // a shorter stored data size leaves the rest as it was
    BYTE* blob = nullptr;
    int taken = nonDev_LoadNonDevDat(hPrinter, path, where, &blob, loaded) && local_ConvFaxDataArrayToList(blob, fax);
    if (taken) memcpy(data, loaded, NONDEV_DATA_BYTES);
    DeleteFaxAddressInfo(blob);
    GlobalFree(loaded);
    return taken;
}
