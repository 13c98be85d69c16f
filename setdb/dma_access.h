// The get and set engine of the settings access library: its two exports and
// the internal steps the library's other entry points build on. The callers
// outside the library bind the exports by name (dma_api.h gives their types).
#pragma once

#include "dma_api.h"

#include <type_traits>

#define DMA_EXPORT extern "C" __attribute__((visibility("default")))

// Exported: see PFN_dma_GetValue and PFN_dma_SetValue in dma_api.h.
DMA_EXPORT WORD WINAPI dma_GetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD* type, DWORD* size, void* value,
                                    WORD* block);
DMA_EXPORT WORD WINAPI dma_SetValue(WORD id, TRVDEVMODE* dm, PrinterData* pd, WORD type, DWORD size,
                                    const void* value);
static_assert(std::is_same<decltype(&dma_GetValue), PFN_dma_GetValue>::value, "dma_GetValue type");
static_assert(std::is_same<decltype(&dma_SetValue), PFN_dma_SetValue>::value, "dma_SetValue type");

// The item of an id with its place in the caller's records: stored and
// presented type, the size of the stored type, the field size, the item's
// address (block 0: dm + offset, block 1: dm + 1572 + offset, block 2:
// pd + offset), offset and block. DMA_OK; DMA_ERR_NORANGE for an id in no
// range; DMA_ERR_FAIL for an id not in its table, a NULL record of its
// block, or a stored type without size.
WORD dma_GetInfo(WORD id, WORD* type, WORD* presented, DWORD* typeSize, DWORD* max, TRVDEVMODE* dm,
                 PrinterData* pd, BYTE** address, DWORD* offset, WORD* block);

// The input check of a write, first failure wins: DMA_ERR_TYPE for a type
// that is neither the stored nor the presented one; for strings and LOGFONTs
// DMA_ERR_FAIL for a NULL pointer and DMA_ERR_LENGTH for a size or text
// beyond the field (or a text beyond the size); for the other types
// DMA_ERR_SIZE unless size is the type's size.
WORD dma_CheckTypeAndSize(WORD id, const void* value, WORD type, DWORD size, WORD storedType, WORD presentedType,
                          DWORD storedSize, DWORD max);
