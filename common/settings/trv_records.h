// The settings records the driver keeps and hands between its libraries: its
// DEVMODE (`TRVDEVMODE`: public DEVMODEW, private part, non-device data) and
// the per-printer record (`PrinterData`), with the little-endian access used
// at the items' byte offsets. Only the fields the record formats themselves fix
// are named here; every other setting lies at the offset the settings
// catalogue gives (dma_catalog.h) and is read and written by its DDM id.
#pragma once

#include "win32.h"

#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the records are little-endian, as the host's integers");

// Sizes of the parts. Kind 1 of a TRVDEVMODE is the first TRV_DEVMODE_SIZE
// bytes (what the spooler and applications see), kind 0 the whole record.
#define TRV_PUBLIC_SIZE 220
#define TRV_PRIVATE_SIZE 1352
#define TRV_NONDEV_SIZE 3800
#define TRV_DEVMODE_SIZE (TRV_PUBLIC_SIZE + TRV_PRIVATE_SIZE)
#define TRV_FULL_SIZE (TRV_DEVMODE_SIZE + TRV_NONDEV_SIZE)
#define PRINTERDATA_SIZE 4436

// Version words of the current layout: the structure version of the private
// part, the non-device data and the printer data, and the driver version of
// the private part and the printer data.
#define TRV_STRUCT_VERSION 0x5011
#define TRV_DRIVER_VERSION 0x2103

#pragma pack(push, 1)
// The driver's DEVMODE, 5,372 bytes.
typedef struct _TRVDEVMODE {
    DEVMODEW dmPublic;                     // bytes 0-219: the public DEVMODE
    BYTE dmPrivate[TRV_PRIVATE_SIZE];      // bytes 220-1571: items 257-464 and 1281-1376
    BYTE nonDevData[TRV_NONDEV_SIZE];      // bytes 1572-5371: items 1793-1860
} TRVDEVMODE;

// The per-printer settings record, 4,436 bytes, created zeroed by its owner.
typedef struct _PrinterData {
    WORD wRecordSize;                      // 0: size of the record, PRINTERDATA_SIZE (DDM 8202)
    WORD wStructVersion;                   // 2: TRV_STRUCT_VERSION (DDM 8204)
    WORD wDriverVersion;                   // 4: TRV_DRIVER_VERSION (DDM 8203)
    BYTE reserved6[2];                     // 6: belongs to no item
    DWORD dwOptions;                       // 8: installed-option bits (DDM 4097-4128)
    BYTE items[PRINTERDATA_SIZE - 12];     // 12-4435: the other printer-data items
} PrinterData;

// The application margins of a full-scale job (tenths of a millimetre),
// carried behind the 1,572 bytes of a DEVMODE handed to the rendering
// library at device-context creation, and by escape at page start.
typedef struct _AppMarginInfo {
    WORD paper;                            // the paper the margins are for
    WORD left, right, top, bottom;         // of the portrait page
} AppMarginInfo;
#pragma pack(pop)
static_assert(sizeof(AppMarginInfo) == 10, "AppMarginInfo");

static_assert(sizeof(TRVDEVMODE) == TRV_FULL_SIZE && TRV_FULL_SIZE == 5372, "TRVDEVMODE");
static_assert(offsetof(TRVDEVMODE, dmPrivate) == 220, "TRVDEVMODE.dmPrivate");
static_assert(offsetof(TRVDEVMODE, nonDevData) == 1572, "TRVDEVMODE.nonDevData");
static_assert(TRV_DEVMODE_SIZE == 1572, "TRVDEVMODE kind 1");
static_assert(sizeof(PrinterData) == PRINTERDATA_SIZE, "PrinterData");
static_assert(offsetof(PrinterData, wRecordSize) == 0, "PrinterData.wRecordSize");
static_assert(offsetof(PrinterData, wStructVersion) == 2, "PrinterData.wStructVersion");
static_assert(offsetof(PrinterData, wDriverVersion) == 4, "PrinterData.wDriverVersion");
static_assert(offsetof(PrinterData, dwOptions) == 8, "PrinterData.dwOptions");

// Little-endian fields at a byte offset of a record. Items sit at odd offsets
// (a UTF-16 text at 693, BYTEs between WORDs), so the access goes by bytes.
inline WORD rec_GetWord(const void* at) {
    WORD v;
    memcpy(&v, at, sizeof v);
    return v;
}
inline DWORD rec_GetDword(const void* at) {
    DWORD v;
    memcpy(&v, at, sizeof v);
    return v;
}
inline void rec_SetWord(void* at, WORD v) { memcpy(at, &v, sizeof v); }
inline void rec_SetDword(void* at, DWORD v) { memcpy(at, &v, sizeof v); }
// Characters of a UTF-16 text at `at` before its NUL, looking at no more
// than `units`; `units` when none of them is the NUL. A field of an
// application's DEVMODE need not end in its NUL.
inline DWORD rec_TextChars(const void* at, DWORD units) {
    const BYTE* text = static_cast<const BYTE*>(at);
    for (DWORD i = 0; i < units; ++i)
        if (!rec_GetWord(text + 2 * i)) return i;
    return units;
}
// Copies the text at `src` (reading no more than srcUnits characters) into
// `dst` of dstUnits characters, ending it with a NUL there; neither side
// needs a NUL of its own. The characters copied.
inline DWORD rec_CopyText(void* dst, DWORD dstUnits, const void* src, DWORD srcUnits) {
    if (!dstUnits) return 0;
    DWORD n = rec_TextChars(src, srcUnits < dstUnits - 1 ? srcUnits : dstUnits - 1);
    memcpy(dst, src, (size_t)n * 2);
    rec_SetWord(static_cast<BYTE*>(dst) + 2 * n, 0);
    return n;
}
