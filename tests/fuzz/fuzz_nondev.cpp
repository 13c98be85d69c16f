// The non-device data store on a file of arbitrary bytes (the file a
// DEVMODE names, entered in the temporary-file register as the property
// sheets enter it), and the fax address blob copied from memory: what the
// load takes, what it hands out and what it leaves alone.
//
// Properties: a load succeeds exactly when the bytes are a blob (the
// magic, a data size within the file) followed by nothing, or, when the fax
// list is asked for, by a whole fax address blob of at most 86 entries; it
// then gives the data's first min(size, 3,800) bytes and leaves the rest of
// the buffer alone, and the fax blob handed out is the tail itself. A
// refused load leaves the whole buffer alone and hands out no blob. A fax
// blob copied from memory is taken exactly when it is whole and of at most
// 86 entries, and the copy and its count are the input's. No global memory
// block is left behind.
//
// Input: u8 flags (bit 0: ask for the fax list), then the file's bytes; the
// same bytes, and the tail after a blob's data, are also tried as a fax
// address blob in memory.
#include "fax_address.h"
#include "fuzz_support.h"
#include "nondev.h"
#include "platctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace mrlfuzz;

namespace {

constexpr char16_t kFile[] = u"C:\\WINDOWS\\Temp\\VQF7.tmp";
constexpr BYTE kPoisonByte = 0xA5;
constexpr size_t kReadLimit = 76032; // the longest blob the store reads

[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "fuzz_nondev: %s\n", what);
    abort();
}

DWORD U32(const uint8_t* p) {
    DWORD v;
    memcpy(&v, p, 4);
    return v;
}

// Whether the bytes are a fax address blob the store takes.
bool FaxFits(const uint8_t* p, size_t n) {
    if (n < FAX_ADDRESS_HEADER_BYTES || n > NONDEV_FAX_MAX_BYTES) return false;
    if (memcmp(p, u"TLVN001", 16) != 0) return false;
    WORD count;
    memcpy(&count, p + FAXH_COUNT, 2);
    return n == FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (size_t)count;
}

void FromMemory(const uint8_t* p, size_t n) {
    // Exactly sized: a read past the blob is a sanitizer error.
    std::unique_ptr<BYTE[]> copyIn(new BYTE[n ? n : 1]);
    if (n) memcpy(copyIn.get(), p, n);
    WORD count = 0xBEEF;
    BYTE* blob = CreateFaxAddressInfoFromMem(nullptr, 0, (DWORD)n, copyIn.get(), &count);
    if ((blob != nullptr) != FaxFits(p, n)) Fail("a fax blob taken or refused against its check");
    if (blob) {
        if (memcmp(blob, p, n) != 0) Fail("the copy is not the blob");
        if (count != GetFaxAddressCount(blob)) Fail("count not the blob's");
    } else if (count != 0) {
        Fail("a refused blob reports a count");
    }
    DeleteFaxAddressInfo(blob);
}

void Load(const uint8_t* p, size_t n, bool askFax) {
    std::unique_ptr<BYTE[]> out(new BYTE[NONDEV_DATA_BYTES]);
    memset(out.get(), kPoisonByte, NONDEV_DATA_BYTES);
    BYTE* fax = reinterpret_cast<BYTE*>(1);
    int r = nonDev_LoadNonDevDat(nullptr, kFile, 0, askFax ? &fax : nullptr, out.get());

    bool blob = n >= NONDEV_HEAD_BYTES && n <= kReadLimit && memcmp(p, u"NDEV001", 16) == 0 &&
                U32(p + 20) <= n - NONDEV_HEAD_BYTES;
    size_t dataSize = blob ? U32(p + 20) : 0;
    size_t tail = blob ? n - NONDEV_HEAD_BYTES - dataSize : 0;
    bool expected = blob && (askFax ? FaxFits(p + NONDEV_HEAD_BYTES + dataSize, tail) : tail == 0);
    if (r != (expected ? 1 : 0)) Fail("load taken or refused against the blob's shape");

    size_t copied = r ? (dataSize < NONDEV_DATA_BYTES ? dataSize : NONDEV_DATA_BYTES) : 0;
    if (copied && memcmp(out.get(), p + NONDEV_HEAD_BYTES, copied) != 0) Fail("data not the file's");
    for (size_t i = copied; i < NONDEV_DATA_BYTES; ++i)
        if (out[i] != kPoisonByte) Fail("bytes written past the data handed out");
    if (askFax) {
        if (!r && fax) Fail("a refused load hands out a fax blob");
        if (r && (!fax || memcmp(fax, p + NONDEV_HEAD_BYTES + dataSize, tail) != 0))
            Fail("the fax blob handed out is not the file's tail");
        DeleteFaxAddressInfo(fax);
    }
    if (blob) FromMemory(p + NONDEV_HEAD_BYTES + dataSize, tail);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    HWND window = CreateWindowExW(0, u"MrlFuzz", u"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window || !WriteWinFile(kFile, nullptr, 0) || RegFile_SetTmpFile(window, kFile, 2) != 1)
        Fail("the temporary file cannot be registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes control{data, size};
    bool askFax = control.U8() & 1;
    if (!WriteWinFile(kFile, control.p, control.n)) Fail("the file cannot be written");
    DWORD blocksBefore = plat_GetGlobalBlockCount();
    Load(control.p, control.n, askFax);
    FromMemory(control.p, control.n);
    if (plat_GetGlobalBlockCount() != blocksBefore) Fail("global memory blocks left behind");
    return 0;
}
