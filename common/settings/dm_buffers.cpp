// TRVDEVMODE buffers in global memory and the catalogue walk. The walk stops
// at a table's end row, so an index past it answers 0 instead of reading on.
#include "dm_buffers.h"

#include "dma_catalog.h"

DWORD dmGetSizeTRVDEVMODE(WORD kind) { return kind == TRV_KIND_DEVMODE ? TRV_DEVMODE_SIZE : TRV_FULL_SIZE; }

TRVDEVMODE* dmCreateTRVDEVMODE(WORD kind) {
    return static_cast<TRVDEVMODE*>(GlobalAlloc(GPTR, dmGetSizeTRVDEVMODE(kind)));
}

void dmCopyTRVDEVMODE(TRVDEVMODE* dst, const TRVDEVMODE* src, WORD kind) {
    if (dst && src) memcpy(dst, src, dmGetSizeTRVDEVMODE(kind));
}

TRVDEVMODE* dmCopyNONDEVDAT(TRVDEVMODE* dst, const TRVDEVMODE* src) {
    if (dst && src) memcpy(dst->nonDevData, src->nonDevData, sizeof dst->nonDevData);
    return dst;
}

int dmZeroClearTRVDEVMODE(TRVDEVMODE* dm, WORD kind) {
    if (dm) memset(dm, 0, dmGetSizeTRVDEVMODE(kind));
    return 0;
}

void dmDeleteTRVDEVMODE(void* block) {
    if (block) GlobalFree(block);
}

BYTE* cdm_GetPrivateDataAddr(TRVDEVMODE* dm) { return dm ? dm->dmPrivate : nullptr; }

WORD cdm_GetExtraSize(void) { return TRV_DEVMODE_SIZE - TRV_PUBLIC_SIZE; }

int dmGetDevmodeTableKind(WORD row, WORD* block) {
    if (row >= DMA_ROW_COUNT || !block) return 0;
    *block = aId_FuncTbl[row].wBlock;
    return 1;
}

WORD dmGetDevmodeDdmID(WORD row, WORD index) {
    if (row >= DMA_ROW_COUNT) return 0;
    const DMA_ITEM* items = aId_FuncTbl[row].pItems;
    for (WORD i = 0; i < index; ++i)
        if (!items[i].wDdmId) return 0;
    return items[index].wDdmId;
}
