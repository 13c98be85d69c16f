// The interface of the settings access library `mrlsetdb` as the driver
// libraries bind it at run time: the value types and storage blocks of the
// settings, the result codes, and the two entry points by name and type.
// It declares no function: the entry points are found with GetProcAddress.
#pragma once

#include "trv_records.h"

// ---------------------------------------------------------------- value types
// `DDMType`: the type an item is stored as, and the type it is handed to
// callers as (its presented type; DDMTYPE_ASSTORED: as stored).
#define DDMTYPE_ASSTORED 0
#define DDMTYPE_BOOL 1       // 4 bytes, or one bit of a 32-bit word; handed over as 0 or 1
#define DDMTYPE_SHORT 2      // signed 16-bit
#define DDMTYPE_WORD 3       // unsigned 16-bit
#define DDMTYPE_LONG 4       // signed 32-bit
#define DDMTYPE_DWORD 5      // unsigned 32-bit
#define DDMTYPE_STRING 6     // UTF-16 text with its NUL in a field of `max` bytes; handed over by offset
#define DDMTYPE_INVALID 7    // no size: every access fails
#define DDMTYPE_BYTE 8       // unsigned 8-bit
#define DDMTYPE_LOGFONT 9    // LOGFONTW, 92 bytes; handed over by offset
#define DDMTYPE_FONTFIELD 10 // one LONG field of a stored LOGFONTW

// ---------------------------------------------------------------- blocks
// Where an item is stored; its offset counts from the block's first byte.
#define DMA_BLOCK_DEVMODE 0     // TRVDEVMODE bytes 0-1571
#define DMA_BLOCK_NONDEV 1      // TRVDEVMODE bytes 1572-5371
#define DMA_BLOCK_PRINTERDATA 2 // the PrinterData record
#define DMA_BLOCK_COUNT 3

// The first byte of a block of the caller's records; NULL when that record
// is NULL or the block number is unknown.
inline BYTE* dma_BlockBase(TRVDEVMODE* dm, PrinterData* pd, WORD block) {
    switch (block) {
    case DMA_BLOCK_DEVMODE: return dm ? (BYTE*)dm : nullptr;
    case DMA_BLOCK_NONDEV: return dm ? dm->nonDevData : nullptr;
    case DMA_BLOCK_PRINTERDATA: return pd ? (BYTE*)pd : nullptr;
    default: return nullptr;
    }
}

// Bytes in each block.
inline DWORD dma_BlockSize(WORD block) {
    switch (block) {
    case DMA_BLOCK_DEVMODE: return TRV_DEVMODE_SIZE;
    case DMA_BLOCK_NONDEV: return TRV_NONDEV_SIZE;
    case DMA_BLOCK_PRINTERDATA: return PRINTERDATA_SIZE;
    default: return 0;
    }
}

// ---------------------------------------------------------------- results
// Results of dma_GetValue and dma_SetValue (and of the catalogue lookup).
// One value each, never combined.
#define DMA_RESULT_LIST(X)                                                                                  \
    X(DMA_OK, 0)          /* read, or written together with its derived item */                            \
    X(DMA_ERR_NORANGE, 1) /* the id lies in no range of the catalogue */                                    \
    X(DMA_ERR_TYPE, 2)    /* written type is neither the stored nor the presented type */                   \
    X(DMA_ERR_LENGTH, 4)  /* string or LOGFONT longer than its field, or a text longer than its size */     \
    X(DMA_ERR_SIZE, 8)    /* written size differs from the size of the type */                              \
    X(DMA_ERR_FAIL, 16)   /* NULL argument or record, id not in its table, no size or mask, odd font angle, \
                             failed edge translation */

enum : WORD {
#define DMA_RESULT_ENUM(name, value) name = value,
    DMA_RESULT_LIST(DMA_RESULT_ENUM)
#undef DMA_RESULT_ENUM
};

// The result's name ("DMA_ERR_TYPE"), "DMA_?" for a value not in the list.
inline const char* dma_ResultName(WORD result) {
    switch (result) {
#define DMA_RESULT_NAME(name, value) \
    case value: return #name;
        DMA_RESULT_LIST(DMA_RESULT_NAME)
#undef DMA_RESULT_NAME
    }
    return "DMA_?";
}

// ---------------------------------------------------------------- entry points
// dma_GetValue (id, dm, pd, &type, &size, value, &block): reads one item.
// `value` holds at least 4 bytes and receives the item zero-extended to its
// presented type, or for strings and LOGFONTs the 32-bit offset of the field
// in its block (*block says which; the caller adds the block's base).
// *type is the type handed out, *size its size (for a string the bytes of the
// text with its NUL, never more than the field; for a LOGFONT 92).
// dm may be NULL for printer-data items, pd for the others.
typedef WORD(WINAPI* PFN_dma_GetValue)(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size,
                                       void* value, WORD* block);
// dma_SetValue (id, dm, pd, type, size, value): writes one item, then the
// item derived from it. `value` points to the value, or for strings and
// LOGFONTs to a pointer to the text or the LOGFONTW.
typedef WORD(WINAPI* PFN_dma_SetValue)(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD type, DWORD size,
                                       const void* value);

#define DMA_GETVALUE_EXPORT "dma_GetValue"
#define DMA_SETVALUE_EXPORT "dma_SetValue"
