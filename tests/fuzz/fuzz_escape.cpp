// The renderer's escapes as any application can send them: DrvEscape of the
// build's mrlrender on a PDEV of the colour sample model (a fax device),
// with codes from the escape table, QUERYESCSUPPORT and codes of none,
// inputs and outputs of any size in exactly sized buffers (a read or write
// past what the caller gave is a sanitizer error), between the pages of a
// document, across a reset of the device context, and the teardown; no
// global memory block may be left behind.
//
// Input: u8 flags (bit 0: no document; bit 1: the document ends aborted),
// then operations: u8 op. An op below the code count is an escape of that
// code: u8 size mode (bits 0-1 the input size: 0 the record's, 1 one less,
// 2 one more, 3 a u16 that follows; bit 2 no input; bits 3-4 and bit 5 the
// same for the output), the u16 sizes asked for, u16 patch offset, u8 patch
// length and its bytes, laid over the code's template input. Other ops:
// 0 page start, 1 page end, 2 reset to a new PDEV, 3 page start through the
// paper-offset escape (op minus the code count, modulo 4).
#include "cddd_handle.h"
#include "cdm_defaults.h"
#include "ddm_access.h"
#include "fax_address.h"
#include "fuzz_renderer.h"
#include "fuzz_support.h"
#include "pd_record.h"
#include "platctl.h"
#include "resource_lib.h"
#include "trv_records.h"
#include "vqlib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace mrlfuzz;
namespace fs = std::filesystem;

namespace {

HANDLE gPrinter;
HDEV gDevice;
PFN gFn[INDEX_LAST + 1];
constexpr char16_t kPrinter[] = u"MRL Fuzz Printer";
constexpr int kMaxOps = 64;

// The codes, with the record sizes of their input and output (0: none) and
// a template input.
struct Code {
    ULONG code;
    DWORD in, out;
    std::vector<uint8_t> input;
};
std::vector<Code> gCodes;
int gLetterFlag; // the mrlrender copy's flag at start, put back after each input

[[noreturn]] void Die(const char* what) {
    fprintf(stderr, "fuzz_escape: %s: %s\n", what, plat_ErrorName(GetLastError()));
    abort();
}

template <typename F>
F Fn(ULONG index) {
    return (F)gFn[index];
}

std::vector<uint8_t> Bytes32(DWORD v) {
    return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
}

template <typename T>
std::vector<uint8_t> Record(const T& value) {
    return std::vector<uint8_t>((const uint8_t*)&value, (const uint8_t*)&value + sizeof value);
}

void MakeCodes(const TRVDEVMODE& dm, const PrinterData& pd) {
    std::vector<uint8_t> texts(768, 0);
    memcpy(texts.data() + 16, u"user", 8);
    memcpy(texts.data() + 208, u"doc", 6);
    memcpy(texts.data() + 732, u"2024/01/02", 20);
    memcpy(texts.data() + 754, u"12:34", 10);
    std::vector<uint8_t> fax(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES, 0);
    memcpy(fax.data() + FAXH_MAGIC, u"TLVN001", 16);
    fax[FAXH_COUNT] = 1;
    memcpy(fax.data() + FAX_ADDRESS_HEADER_BYTES + FAXE_DESTINATION, u"0123", 8);
    const char header[] = "\x1B%-12345X@PJL JOB\n@PJL SET JOBATTR=\"@BKTP=   \"\n";
    std::vector<uint8_t> jcl(16 + 64 + 4, 0);
    jcl[0] = 1;
    jcl[4] = 64;
    jcl[16] = sizeof header - 1;
    memcpy(jcl.data() + 20, header, sizeof header - 1);
    jcl[16 + 64] = 30; // the booklet placeholder
    AppMarginInfo margins = {9, 46, 46, 46, 46};
    gCodes = {
        {8, 4, 0, Bytes32(0x5001)},  // QUERYESCSUPPORT
        {17, 4, 4, Bytes32(2)},      // SETCOPYCOUNT
        {20, 4, 5, {}},              // GETTECHNOLOGY
        {0x1071, 8, 18, {8, 0, 0, 0, 1, 0, 1, 0x11}},
        {0x1072, 40, 0, {}},
        {0x1073, 2, 0, {0x01, 0x12}},
        {0x1074, 8, 2, {8, 0, 0, 0, 0x01, 0x13, 0, 0}},
        {0x5001, 4, 44, Bytes32(0)},
        {0x5002, 0, sizeof(TRVDEVMODE), {}},
        {0x5003, 4, 4, Bytes32(1)},
        {0x5004, 8, 0, {}},
        {0x5005, sizeof(TRVDEVMODE), 0, Record(dm)},
        {0x5006, 0, 768, {}},
        {0x5007, 768, 0, texts},
        {0x5008, 4, 4, Bytes32(1)},
        {0x5009, 0, 4, {}},
        {0x500A, 0, 4, {}},
        {0x500B, sizeof(PrinterData), 0, Record(pd)},
        {0x5010, sizeof(AppMarginInfo), 0, Record(margins)},
        {0x5020, 4, 0, Bytes32(1)},
        {0x5021, 2, 0, {0, 0}},
        {0x5023, 522, 0, {'d', 0, 'o', 0, 'c', 0}},
        {0x5024, (DWORD)fax.size(), 0, fax},
        {0x5025, (DWORD)jcl.size(), 0, jcl},
        {0x5028, 0, 12, {}},
        {0x5029, 12, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
        {0x502A, 0, 4, {}},
        {0x502B, 4, 0, Bytes32(1)},
        {0x5100, 2, 0, {2, 0}},
        {0x5022, 4, 4, {}}, // codes of no escape
        {0x50FF, 4, 4, {}},
    };
}

// Sizes by mode: the record's, one less, one more, or asked for.
DWORD SizeOf(int mode, DWORD record, Bytes& in) {
    switch (mode & 3) {
    case 0: return record;
    case 1: return record ? record - 1 : 0;
    case 2: return record + 1;
    default: return in.U16();
    }
}

struct Document {
    DHPDEV pdev = nullptr;
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;
};

Document Open() {
    Document d;
    GDIINFO gdi;
    DEVINFO info;
    d.pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(nullptr, (LPWSTR)u"FILE:", 0, nullptr, sizeof gdi,
                                                        (ULONG*)&gdi, sizeof info, &info, gDevice, (LPWSTR)kPrinter,
                                                        gPrinter);
    if (!d.pdev) return d;
    plat_EngSetDevicePdev(gDevice, d.pdev);
    Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(d.pdev, gDevice);
    d.surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(d.pdev);
    d.so = d.surface ? EngLockSurface(d.surface) : nullptr;
    return d;
}

void Close(Document& d) {
    if (d.so) {
        // The process-wide Letter/A4 flag as it was.
        BYTE flag = (BYTE)gLetterFlag;
        Fn<PFN_DrvEscape>(INDEX_DrvEscape)(d.so, 0x5100, 1, &flag, 0, nullptr);
        EngUnlockSurface(d.so);
    }
    if (d.surface) Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d.pdev);
    if (d.pdev) Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(d.pdev);
    d = Document{};
}

void Escape(const Document& d, const Code& c, Bytes& in) {
    uint8_t mode = in.U8();
    DWORD cbIn = SizeOf(mode, c.in, in);
    DWORD cbOut = SizeOf(mode >> 3, c.out, in);
    uint16_t at = in.U16();
    uint8_t length = in.U8();
    // Exactly the sizes asked for: nothing around them may be touched.
    std::unique_ptr<uint8_t[]> input(new uint8_t[cbIn ? cbIn : 1]);
    std::unique_ptr<uint8_t[]> output(new uint8_t[cbOut ? cbOut : 1]);
    memset(input.get(), 0, cbIn);
    if (!c.input.empty()) memcpy(input.get(), c.input.data(), std::min<size_t>(cbIn, c.input.size()));
    for (uint8_t i = 0; i < length; ++i) {
        uint8_t byte = in.U8();
        if (cbIn) input[((size_t)at + i) % cbIn] = byte;
    }
    memset(output.get(), 0xCD, cbOut);
    Fn<PFN_DrvEscape>(INDEX_DrvEscape)(d.so, c.code, cbIn, (mode & 4) ? nullptr : input.get(), cbOut,
                                       (mode & 32) ? nullptr : output.get());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RendererPrinter r;
    InstallRendererPrinter(kPrinter, Die, &r);
    gPrinter = r.printer;
    gDevice = r.device;
    memcpy(gFn, r.fn, sizeof gFn);
    CdddHandle* cddd = cddd_Open(gPrinter);
    static TRVDEVMODE dm;
    static PrinterData pd;
    if (!cddd || cdm_SetDefaultDevmode(cddd, &dm, nullptr, kPrinter) != 1) Die("the model's default DEVMODE");
    if (pd_GetPrinterData(gPrinter, &pd, cddd) != 1) Die("the printer's data");
    cddd_Close(cddd);
    MakeCodes(dm, pd);
    gLetterFlag = driver_get_letter_flag(1);

    // One document first, so that what the first use of the driver keeps
    // for the process is not counted against an input.
    Document d = Open();
    if (!d.so) Die("the first PDEV");
    if (Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(d.so, (LPWSTR)u"warm-up", 1)) {
        Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(d.so);
        Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(d.so);
    }
    Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, 0);
    Close(d);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    uint8_t flags = in.U8();
    DWORD blocksBefore = plat_GetGlobalBlockCount();
    Document d = Open();
    if (!d.so) {
        Close(d);
        return 0;
    }
    bool inDocument = !(flags & 1) && Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(d.so, (LPWSTR)u"fuzz", 1);
    const size_t codes = gCodes.size();
    for (int n = 0; n < kMaxOps && in.n; ++n) {
        uint8_t op = in.U8();
        if (op < codes) {
            Escape(d, gCodes[op], in);
            continue;
        }
        switch ((op - codes) % 4) {
        case 0: Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(d.so); break;
        case 1: Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(d.so); break;
        case 2: {
            // The device context reset: the document moves to a new PDEV.
            Document next = Open();
            if (!next.so) {
                Close(next);
                break;
            }
            Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(d.pdev, next.pdev);
            Close(d);
            d = next;
            if (inDocument) Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(d.so, (LPWSTR)u"fuzz", 1);
            break;
        }
        default: {
            LONG offset[2] = {0, 0};
            Fn<PFN_DrvEscape>(INDEX_DrvEscape)(d.so, 0x5004, sizeof offset, offset, 0, nullptr);
        }
        }
    }
    if (inDocument) Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, (flags & 2) ? ED_ABORTDOC : 0);
    Close(d);
    DWORD blocksAfter = plat_GetGlobalBlockCount();
    if (blocksAfter != blocksBefore) {
        fprintf(stderr, "fuzz_escape: %lu global memory blocks left behind\n",
                (unsigned long)(blocksAfter - blocksBefore));
        abort();
    }
    return 0;
}
