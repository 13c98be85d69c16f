// mrlsetdb's two exports, dma_GetValue and dma_SetValue, loaded from the
// build's driver folder as the driver binds them, on a DEVMODE and a
// PrinterData record whose bytes come from outside (an application's
// DEVMODE, stored printer data). Every value buffer is exactly as large as
// the caller says, so that a read or write past it is a sanitizer error, and
// a string or LOGFONT handed out by offset must lie inside its block.
//
// Input: the operations and the records as two parts (fuzz_support.h). An
// operation is u8 kind (bit 0: set, else get; bit 1: no DEVMODE; bit 2: no
// PrinterData), u16 id, u8 type, u16 size and, for a set, the value's
// bytes; the records part fills the TRVDEVMODE, then the PrinterData.
#include "dma_api.h"
#include "fuzz_support.h"
#include "platctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace mrlfuzz;

namespace {

PFN_dma_GetValue gGet;
PFN_dma_SetValue gSet;
constexpr int kMaxOps = 64;
constexpr DWORD kMaxValue = 8192;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    WCHAR path[1024];
    if (!plat_WinPathOf(MRL_FUZZ_DRIVER_DIR "/mrlsetdb.so", path, 1024)) abort();
    HMODULE lib = LoadLibraryW(path);
    if (!lib) {
        fprintf(stderr, "fuzz_dma: cannot load %s: %s\n", MRL_FUZZ_DRIVER_DIR "/mrlsetdb.so",
                plat_ErrorName(GetLastError()));
        abort();
    }
    gGet = reinterpret_cast<PFN_dma_GetValue>(GetProcAddress(lib, DMA_GETVALUE_EXPORT));
    gSet = reinterpret_cast<PFN_dma_SetValue>(GetProcAddress(lib, DMA_SETVALUE_EXPORT));
    if (!gGet || !gSet) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> parts = SplitParts(data, size, 2);
    // Exactly sized records.
    std::unique_ptr<TRVDEVMODE> dm(new TRVDEVMODE());
    std::unique_ptr<PrinterData> pd(new PrinterData());
    const std::vector<uint8_t>& records = parts[1];
    size_t dmBytes = records.size() < sizeof(TRVDEVMODE) ? records.size() : sizeof(TRVDEVMODE);
    if (dmBytes) memcpy(dm.get(), records.data(), dmBytes);
    size_t pdBytes = records.size() - dmBytes < sizeof(PrinterData) ? records.size() - dmBytes : sizeof(PrinterData);
    if (pdBytes) memcpy(pd.get(), records.data() + dmBytes, pdBytes);

    Bytes ops{parts[0].data(), parts[0].size()};
    for (int op = 0; op < kMaxOps && ops.n >= 6; ++op) {
        uint8_t kind = ops.U8();
        WORD id = ops.U16();
        WORD type = ops.U8();
        DWORD valueSize = ops.U16() % (kMaxValue + 1);
        TRVDEVMODE* d = (kind & 2) ? nullptr : dm.get();
        PrinterData* p = (kind & 4) ? nullptr : pd.get();
        if (kind & 1) {
            std::unique_ptr<uint8_t[]> value(new uint8_t[valueSize ? valueSize : 1]());
            size_t take = ops.n < valueSize ? ops.n : valueSize;
            if (take) memcpy(value.get(), ops.p, take);
            ops.p += take;
            ops.n -= take;
            if (type == DDMTYPE_STRING || type == DDMTYPE_LOGFONT) {
                const uint8_t* pointer = value.get();
                gSet(id, d, p, type, valueSize, &pointer);
            } else {
                gSet(id, d, p, type, valueSize, value.get());
            }
        } else {
            std::unique_ptr<uint8_t[]> value(new uint8_t[4]);
            WORD outType = 0, block = 0;
            DWORD outSize = 0;
            if (gGet(id, d, p, &outType, &outSize, value.get(), &block) != DMA_OK) continue;
            if (outType == DDMTYPE_STRING || outType == DDMTYPE_LOGFONT) {
                DWORD offset;
                memcpy(&offset, value.get(), sizeof offset);
                BYTE* base = dma_BlockBase(d, p, block);
                if (!base || offset > dma_BlockSize(block) || outSize > dma_BlockSize(block) - offset) {
                    fprintf(stderr, "fuzz_dma: item %u handed out at %lu + %lu bytes outside block %u\n", id,
                            (unsigned long)offset, (unsigned long)outSize, block);
                    abort();
                }
            }
        }
    }
    return 0;
}
