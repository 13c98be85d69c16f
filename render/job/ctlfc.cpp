// The escape table and its handlers: the settings hand-over of the
// user-interface library, the page information for stamps and
// header/footer, the drawing modes, and the public escapes.
#include "ctlfc.h"

#include "ctlfc_hf.h"
#include "ddd_api.h"
#include "ddm_ids.h"
#include "jobctrl.h"
#include "jobinfo.h"
#include "pagemat.h"
#include "pdev.h"
#include "pdev_util.h"
#include "pdevform.h"
#include "tolm_jcl.h"
#include "vqlib.h"
#include "xl_printer.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Printer-information items of the device description read here.
constexpr int kMaxCopiesItem = 4;   // u16: the device's largest copy count, 0 none
constexpr int kCapabilityItem = 26; // u32 flags
constexpr DWORD kLetterRuleBit = 0x400000; // item 26: Letter or A4 by the user's country

// Dots per inch of a DEVMODE whose resolution is not above 0.
constexpr DWORD kDefaultResolution = 600;

// What GETTECHNOLOGY answers, with its NUL.
constexpr char kTechnology[] = "PCL6";
static_assert(sizeof kTechnology == 5, "four letters and a NUL");

// Characters of the job's document name an escape may set (the field keeps
// one more for the NUL).
constexpr size_t kDocNameChars = 260;
static_assert(sizeof(JOBINFO::documentName) / sizeof(WCHAR) == kDocNameChars + 1, "the job's name field");

// The buffers a handler gets, as its row's rules let them through: an input
// or output the row does not use, or an optional one that is absent or does
// not fit, comes as NULL.
struct EscBuffers {
    ULONG cbIn;
    const BYTE* in;
    ULONG cbOut;
    BYTE* out;
};

using EscHandler = LONG (*)(PDEV* pdev, const EscBuffers& b);

// How a row takes one buffer.
enum BufKind : BYTE {
    BUF_NONE,           // not used
    BUF_OPTIONAL,       // used when present with at least `size` bytes
    BUF_OPTIONAL_EXACT, // used when present with exactly `size` bytes
    BUF_EXACT,          // required, exactly `size` bytes; else CTLFC_FAILED
    BUF_AT_LEAST,       // required: absent gives `missing`, fewer than `size` bytes `refused` (with `error`)
};

struct BufRule {
    BufKind kind;
    DWORD size;
    LONG missing;
    LONG refused;
    DWORD error; // last error of a refusal; 0 leaves it
};

constexpr BufRule None() { return {BUF_NONE, 0, 0, 0, 0}; }
constexpr BufRule Optional(DWORD size) { return {BUF_OPTIONAL, size, 0, 0, 0}; }
constexpr BufRule OptionalExact(DWORD size) { return {BUF_OPTIONAL_EXACT, size, 0, 0, 0}; }
constexpr BufRule Exact(DWORD size) { return {BUF_EXACT, size, CTLFC_FAILED, CTLFC_FAILED, 0}; }
constexpr BufRule AtLeast(DWORD size, LONG missing = CTLFC_FAILED, LONG refused = CTLFC_FAILED, DWORD error = 0) {
    return {BUF_AT_LEAST, size, missing, refused, error};
}

struct EscapeRow {
    ULONG code;
    EscHandler handler;
    BufRule in;
    BufRule out;
    bool guarded; // no effect while the escape status says the settings came too late
};

// Applies a rule: the buffer the handler sees in *seen; false with *result
// when the row refuses the call.
bool TakeBuffer(const BufRule& rule, ULONG size, void* buffer, BYTE** seen, LONG* result) {
    *seen = nullptr;
    switch (rule.kind) {
    case BUF_NONE: return true;
    case BUF_OPTIONAL:
        if (buffer && size >= rule.size) *seen = (BYTE*)buffer;
        return true;
    case BUF_OPTIONAL_EXACT:
        if (buffer && size == rule.size) *seen = (BYTE*)buffer;
        return true;
    case BUF_EXACT:
        if (!buffer || size != rule.size) {
            *result = CTLFC_FAILED;
            return false;
        }
        *seen = (BYTE*)buffer;
        return true;
    case BUF_AT_LEAST:
        if (!buffer) {
            *result = rule.missing;
            return false;
        }
        if (size < rule.size) {
            if (rule.error) SetLastError(rule.error);
            *result = rule.refused;
            return false;
        }
        *seen = (BYTE*)buffer;
        return true;
    }
    *result = CTLFC_FAILED;
    return false;
}

DWORD ReadU32(const BYTE* at) {
    DWORD v;
    memcpy(&v, at, sizeof v);
    return v;
}
void WriteU32(BYTE* at, DWORD v) { memcpy(at, &v, sizeof v); }

bool JobFlags(const PDEV* pdev, DWORD bits) { return (pdev->pageCtrl.jobFlags & bits) == bits; }

// PSReal units to device pixels at `dpi`, the sign kept (a rectangle moved
// inward by margins larger than itself).
FLOAT Pixels(LONG value, DWORD dpi) {
    DWORD magnitude = value < 0 ? (DWORD)(-(int64_t)value) : (DWORD)value;
    FLOATOBJ pixels = (FLOAT)PSRealToPixel(magnitude, dpi);
    if (value < 0) pixels = -pixels;
    return layout_FLOATOBJ_GetFloat(&pixels);
}

// Tenths of a millimetre in PSReal units.
LONG DeciToPSReal(LONG tenths) { return MicronToPSReal(tenths * 100); }

// ---------------------------------------------------------------- the public escapes

// The device's maximum (0: none) bounds the count, compared unsigned, so a
// negative request asks for the most; a count of 0 prints once.
LONG ctlfc_SetCopyCount(PDEV* pdev, const EscBuffers& b) {
    DWORD request = ReadU32(b.in);
    DWORD most = (WORD)ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kMaxCopiesItem, sizeof(WORD), 0);
    if (most != 0) pdev->copyCount = request < most ? request : most;
    if (pdev->copyCount == 0) pdev->copyCount = 1;
    if (b.out) WriteU32(b.out, pdev->copyCount);
    return CTLFC_OK;
}

LONG ctlfc_GetTechnology(PDEV*, const EscBuffers& b) {
    memcpy(b.out, kTechnology, sizeof kTechnology);
    return CTLFC_OK;
}

// The application private escapes have no handlers in this library yet.
LONG ctlfc_PrivateEscapeUnavailable(PDEV*, const EscBuffers&) { return CTLFC_NOT_SUPPORTED; }

// ---------------------------------------------------------------- page information and drawing modes

// What is due at the end of the current page (or of the document) and where
// the page and the sheet can be drawn on. All zero outside a physical page.
LONG ctlfc_GetPageInfo(PDEV* pdev, const EscBuffers& b) {
    StampPageInfo info = {};
    if (JobFlags(pdev, JOBFLAG_OPEN | JOBFLAG_HEADER_SENT | JOBFLAG_PHYSICAL_PAGE)) {
        const JOBINFO& ji = pdev->jobInfo;
        const PAGECTRL& pc = pdev->pageCtrl;
        const LAYOUTINFO& li = pdev->layoutInfo;
        DWORD cells = ji.nupCount;
        if (cells == 0) return CTLFC_FAILED;
        bool endOfDocument = b.in && ReadU32(b.in) != 0;
        DWORD page = pc.logicalPages + 1;     // the page being drawn
        DWORD sheet = pc.physicalPages;       // the sheet it ends, counted from 1 when it does
        DWORD sheetStamp, pageStamp;
        if (!endOfDocument) {
            sheetStamp = page % cells == 0 ? 1 : 0;
            pageStamp = 1;
        } else {
            sheetStamp = pc.logicalPages % cells != 0 ? 1 : 0; // a partly filled sheet remains
            pageStamp = 0;
        }
        if (sheetStamp) ++sheet;
        if (!ji.stampPerPage || (ji.stampFirstPageOnly && page != 1)) pageStamp = 0;
        DWORD headerFooter = sheetStamp;
        if (headerFooter == 1) {
            headerFooter = ji.headerFooter;
            if (!ji.stampPerSheet || (ji.stampFirstPageOnly && sheet != 1)) sheetStamp = 0;
        }
        info.sheetStamp = sheetStamp;
        info.pageStamp = pageStamp;
        info.headerFooter = headerFooter;

        // A resolution not above 0 is taken as 600 dots per inch, as the
        // job's layout takes it.
        SHORT resolution = DDMS_GetShort(pdev, DDM_PRINTQUALITY);
        DWORD dpi = resolution > 0 ? (DWORD)resolution : kDefaultResolution;
        const FORMREC& cur = pdev->currentForm;
        LONG left = cur.left, top = cur.top, right = cur.right, bottom = cur.bottom;
        if (pageStamp) {
            // Inward by the page's margins beyond the printable offsets.
            const PAPERINFO& p = li.inputPaper;
            LONG ml = (LONG)p.leftMargin - p.offsetX, mr = (LONG)p.rightMargin - p.offsetX;
            LONG mt = (LONG)p.topMargin - p.offsetY, mb = (LONG)p.bottomMargin - p.offsetY;
            if (li.landscape) {
                left += DeciToPSReal(mb);
                top += DeciToPSReal(ml);
                right -= DeciToPSReal(mt);
                bottom -= DeciToPSReal(mr);
            } else {
                left += DeciToPSReal(ml);
                top += DeciToPSReal(mt);
                right -= DeciToPSReal(mr);
                bottom -= DeciToPSReal(mb);
            }
        }
        info.pageLeft = Pixels(left, dpi);
        info.pageTop = Pixels(top, dpi);
        info.pageRight = Pixels(right, dpi);
        info.pageBottom = Pixels(bottom, dpi);
        const FORMREC& out = pdev->outputForm;
        info.sheetLeft = Pixels(out.left, dpi);
        info.sheetTop = Pixels(out.top, dpi);
        info.sheetRight = Pixels(out.right, dpi);
        info.sheetBottom = Pixels(out.bottom, dpi);
        if (pagemat_getOutputPaperOrient(pdev) == 1) {
            std::swap(info.sheetLeft, info.sheetTop);
            std::swap(info.sheetRight, info.sheetBottom);
        }
    }
    memcpy(b.out, &info, sizeof info);
    return CTLFC_OK;
}

LONG ctlfc_GetSetStampMode(PDEV* pdev, const EscBuffers& b) {
    if (b.out) WriteU32(b.out, (DWORD)jobCtrl_isStampDrawMode(pdev));
    if (b.in && jobCtrl_setStampDrawMode(pdev, ReadU32(b.in) == 1, FALSE) != 0) return CTLFC_FAILED;
    return CTLFC_OK;
}

LONG ctlfc_GetSetHeaderMode(PDEV* pdev, const EscBuffers& b) {
    if (b.out) WriteU32(b.out, pdev->pageCtrl.headerMode);
    if (b.in && jobCtrl_setStampDrawMode(pdev, FALSE, ReadU32(b.in) == 1) != 0) return CTLFC_FAILED;
    return CTLFC_OK;
}

// Drawing on the physical sheet at (x, y): the page is started when none is
// open, and the sheet's stamp matrix goes to the device.
LONG ctlfc_SetPaperOffset(PDEV* pdev, const EscBuffers& b) {
    if (!b.in) return CTLFC_OK; // any other size: nothing to do
    LONG x = (LONG)ReadU32(b.in), y = (LONG)ReadU32(b.in + 4);
    int result = 0;
    if (!JobFlags(pdev, JOBFLAG_LOGICAL_PAGE)) result = jobCtrl_StartPage(pdev);
    trvxform matrix;
    if (result == 0)
        result = pagemat_setPageMatrix_phsycalStamppPaper(pdev, &matrix, x, y, pagemat_getOutputPaperOrient(pdev));
    if (result == 0) result = Printer_SetCoordinate(pdev->printerObject, &matrix);
    if (result == 0) result = Printer_InitClip(pdev->printerObject);
    return result == 0 ? CTLFC_OK : CTLFC_FAILED;
}

LONG ctlfc_GetPageNumber(PDEV* pdev, const EscBuffers& b) {
    WriteU32(b.out, pdev->pageCtrl.physicalPages);
    return CTLFC_OK;
}

// ---------------------------------------------------------------- the job's settings

LONG ctlfc_GetDevMode(PDEV* pdev, const EscBuffers& b) {
    memcpy(b.out, &pdev->jobDevmode, sizeof(TRVDEVMODE));
    return CTLFC_OK;
}

LONG ctlfc_SetDevMode(PDEV* pdev, const EscBuffers& b) {
    memcpy(&pdev->jobDevmode, b.in, sizeof(TRVDEVMODE));
    return CTLFC_OK;
}

LONG ctlfc_SetPrinterData(PDEV* pdev, const EscBuffers& b) {
    if (!pdev->printerData) return CTLFC_FAILED;
    memcpy(pdev->printerData, b.in, sizeof(PrinterData));
    return CTLFC_OK;
}

LONG ctlfc_GetHeaderFooter(PDEV* pdev, const EscBuffers& b) {
    HeaderFooterData data;
    int result = ctlfc_FillHeaderFooter(pdev, &data);
    memcpy(b.out, &data, sizeof data);
    return result == 1 ? CTLFC_OK : CTLFC_FAILED;
}

LONG ctlfc_SetHeaderFooter(PDEV* pdev, const EscBuffers& b) {
    HeaderFooterData data;
    memcpy(&data, b.in, sizeof data);
    return ctlfc_StoreHeaderFooter(pdev, &data) == 1 ? CTLFC_OK : CTLFC_FAILED;
}

LONG ctlfc_GetIsFax(PDEV* pdev, const EscBuffers& b) {
    WriteU32(b.out, pdev->fax.faxDevice);
    return CTLFC_OK;
}

LONG ctlfc_SetAppMargin(PDEV* pdev, const EscBuffers& b) {
    AppMarginInfo margins;
    memcpy(&margins, b.in, sizeof margins);
    WORD* kept = pdev->layoutInfo.appMargins;
    kept[0] = margins.left;
    kept[1] = margins.right;
    kept[2] = margins.top;
    kept[3] = margins.bottom;
    kept[4] = margins.paper;
    return CTLFC_OK;
}

LONG ctlfc_SetStartDocFlag(PDEV* pdev, const EscBuffers&) {
    pdev->startDocFlag = 1;
    return CTLFC_OK;
}

// 0 opens the batch: it comes too late when the job is not open or its
// header is already out. 1 closes it.
LONG ctlfc_SetStatus(PDEV* pdev, const EscBuffers& b) {
    WORD value;
    memcpy(&value, b.in, sizeof value);
    WORD& status = pdev->jobInfo.escapeStatus;
    if (value == 0) {
        if (!JobFlags(pdev, JOBFLAG_OPEN) || JobFlags(pdev, JOBFLAG_HEADER_SENT)) status |= ESCSTATUS_TOO_LATE;
    } else if (value == 1) {
        status = (WORD)((status & ~ESCSTATUS_TOO_LATE) | ESCSTATUS_RECEIVED);
    }
    return CTLFC_OK;
}

// Read only within the input: a name without its NUL, or an odd size, ends
// at the input's end.
LONG ctlfc_SetDocName(PDEV* pdev, const EscBuffers& b) {
    WCHAR* name = pdev->jobInfo.documentName;
    size_t chars = b.cbIn / sizeof(WCHAR);
    size_t n = 0;
    for (; n < chars && n < kDocNameChars; ++n) {
        WCHAR c;
        memcpy(&c, b.in + n * sizeof(WCHAR), sizeof c);
        if (!c) break;
        name[n] = c;
    }
    name[n] = 0;
    return CTLFC_OK;
}

LONG ctlfc_SetFaxAddressInfo(PDEV* pdev, const EscBuffers& b) {
    return jobCtrl_setFaxInfo(pdev, b.cbIn, b.in) == 0 ? CTLFC_OK : CTLFC_FAILED;
}

// Kept only when every count, length and offset lies inside the input, all
// worked in 64 bits: the slots are later read and patched by these words.
LONG ctlfc_SetJCLHeader(PDEV* pdev, const EscBuffers& b) {
    if (!tolm_JclCheck(b.in, b.cbIn)) return CTLFC_FAILED;
    DWORD count = ReadU32(b.in), slotSize = ReadU32(b.in + 4);
    uint64_t total = tolm_JclBytes(count, slotSize); // at most cbIn
    BYTE* copy = (BYTE*)GlobalAlloc(GMEM_FIXED, (SIZE_T)total);
    if (!copy) return CTLFC_FAILED;
    memcpy(copy, b.in, (size_t)total);
    // Our references are 8 bytes: the copy keeps the offsets in the places.
    WriteU32(copy + TOLM_JCL_SLOTS_PLACE, TOLM_JCL_HEAD_BYTES);
    WriteU32(copy + TOLM_JCL_TABLE_PLACE, (DWORD)tolm_JclTableAt(count, slotSize));
    if (pdev->tolmHeader) GlobalFree(pdev->tolmHeader);
    pdev->tolmHeader = (HGLOBAL)copy;
    return CTLFC_OK;
}

LONG ctlfc_GetPEscapeStatus(PDEV* pdev, const EscBuffers& b) {
    const PRIVESCSTATE& state = pdev->privateEscape;
    PEscapeStatus status = {};
    status.gate = state.gate;
    status.explicitColorMode = state.explicitColorMode;
    status.pageColorMode = (WORD)state.pageColorMode;
    memcpy(b.out, &status, sizeof status);
    return CTLFC_OK;
}

LONG ctlfc_SetPEscapeStatus(PDEV* pdev, const EscBuffers& b) {
    PEscapeStatus status;
    memcpy(&status, b.in, sizeof status);
    PRIVESCSTATE& state = pdev->privateEscape;
    state.gate = status.gate;
    state.explicitColorMode = status.explicitColorMode;
    state.pageColorMode = (SHORT)status.pageColorMode;
    return CTLFC_OK;
}

// Whether the document is spooled as records: with the start-doc flag the
// escape comes before the job opens.
LONG ctlfc_Query_EMFSpool(PDEV* pdev, const EscBuffers& b) {
    bool open = JobFlags(pdev, JOBFLAG_OPEN);
    if (pdev->startDocFlag) {
        WriteU32(b.out, open ? 0 : 1);
        return CTLFC_OK;
    }
    WriteU32(b.out, open ? 1 : 0);
    return open ? CTLFC_OK : CTLFC_FAILED;
}

LONG ctlfc_DisableFormFile(PDEV* pdev, const EscBuffers& b) {
    pdev->jobInfo.noFormFile = ReadU32(b.in);
    return CTLFC_OK;
}

// A change of the Letter/A4 flag changes the device's default paper: an
// output form that holds it takes the new one.
LONG ctlfc_SetLetterFlag(PDEV* pdev, const EscBuffers& b) {
    DWORD caps = ddd_GetPrinterInfo_orderedItem_Indirect(pdev->mainDdd, kCapabilityItem, sizeof(DWORD), 0);
    int previous = driver_get_letter_flag((caps & kLetterRuleBit) ? 1 : 0);
    int flag = b.in[0];
    bool changed = driver_put_letter_flag(flag) == 1 && flag != previous;
    if (changed && pdev->outputForm.defaultPaper) {
        Paper* paper = nullptr;
        if (GetDefaultDddPaper(pdev->mainDdd, pdev->companionDdd, &paper) != DDD_OK) return CTLFC_FAILED;
        if (!SetPrinterForm(paper, &pdev->outputForm, DDMS_GetBool(pdev, DDM_EDGE_TO_EDGE) == 1)) {
            ddd_Free((void**)&paper, DDD_FREE_OWN_TYPE);
            return CTLFC_FAILED;
        }
    }
    return CTLFC_OK;
}

// ---------------------------------------------------------------- the table
// By code, ascending. Sizes of the records: DEVMODE 5,372, printer data
// 4,436, header/footer 768, StampPageInfo 44, PEscapeStatus 12,
// AppMarginInfo 10.
constexpr DWORD kDevmode = sizeof(TRVDEVMODE), kPrinterData = sizeof(PrinterData);
constexpr DWORD kHeaderFooter = sizeof(HeaderFooterData), kPageInfo = sizeof(StampPageInfo);
constexpr DWORD kPEscape = sizeof(PEscapeStatus), kAppMargin = sizeof(AppMarginInfo);

constexpr EscapeRow kEscapes[] = {
    // code, handler, input, output, guarded
    {SETCOPYCOUNT, ctlfc_SetCopyCount, AtLeast(4), Optional(4), false},
    // An input pointer is required but not read; the output takes the
    // four letters and the NUL.
    {GETTECHNOLOGY, ctlfc_GetTechnology, AtLeast(0, CTLFC_NOT_SUPPORTED),
     AtLeast(sizeof kTechnology, CTLFC_FAILED, CTLFC_NOT_SUPPORTED, ERROR_INVALID_PARAMETER), false},
    {0x1071, ctlfc_PrivateEscapeUnavailable, None(), None(), false}, // private gate
    {0x1072, ctlfc_PrivateEscapeUnavailable, None(), None(), false}, // direct image
    {0x1073, ctlfc_PrivateEscapeUnavailable, None(), None(), false}, // page colour mode
    {0x1074, ctlfc_PrivateEscapeUnavailable, None(), None(), false}, // layout
    {CTLFC_GET_PAGE_INFO, ctlfc_GetPageInfo, OptionalExact(4), Exact(kPageInfo), false},
    {CTLFC_GET_DEVMODE, ctlfc_GetDevMode, None(), Exact(kDevmode), false},
    {CTLFC_GET_SET_STAMP_MODE, ctlfc_GetSetStampMode, Optional(4), Optional(4), false},
    {CTLFC_SET_PAPER_OFFSET, ctlfc_SetPaperOffset, OptionalExact(8), None(), false},
    {CTLFC_SET_DEVMODE, ctlfc_SetDevMode, Exact(kDevmode), None(), true},
    {CTLFC_GET_HEADER_FOOTER, ctlfc_GetHeaderFooter, None(), Exact(kHeaderFooter), false},
    {CTLFC_SET_HEADER_FOOTER, ctlfc_SetHeaderFooter, Exact(kHeaderFooter), None(), true},
    {CTLFC_GET_SET_HEADER_MODE, ctlfc_GetSetHeaderMode, Optional(4), Optional(4), false},
    {CTLFC_GET_IS_FAX, ctlfc_GetIsFax, None(), AtLeast(4, CTLFC_FAILED, CTLFC_NOT_SUPPORTED, ERROR_INVALID_PARAMETER),
     false},
    {CTLFC_GET_PAGE_NUMBER, ctlfc_GetPageNumber, None(), AtLeast(4), false},
    {CTLFC_SET_PRINTER_DATA, ctlfc_SetPrinterData, Exact(kPrinterData), None(), true},
    {CTLFC_SET_APP_MARGIN, ctlfc_SetAppMargin, Exact(kAppMargin), None(), false},
    {CTLFC_SET_START_DOC_FLAG, ctlfc_SetStartDocFlag, None(), None(), false},
    {CTLFC_SET_STATUS, ctlfc_SetStatus, AtLeast(sizeof(WORD)), None(), false},
    {CTLFC_SET_DOC_NAME, ctlfc_SetDocName, AtLeast(1), None(), true},
    {CTLFC_SET_FAX_ADDRESS_INFO, ctlfc_SetFaxAddressInfo, AtLeast(1, CTLFC_NOT_SUPPORTED), None(), true},
    {CTLFC_SET_JCL_HEADER, ctlfc_SetJCLHeader, AtLeast(TOLM_JCL_HEAD_BYTES), None(), true},
    {CTLFC_GET_PESCAPE_STATUS, ctlfc_GetPEscapeStatus, None(), Exact(kPEscape), false},
    {CTLFC_SET_PESCAPE_STATUS, ctlfc_SetPEscapeStatus, Exact(kPEscape), None(), false},
    {CTLFC_QUERY_EMF_SPOOL, ctlfc_Query_EMFSpool, None(), Exact(4), false},
    {CTLFC_DISABLE_FORM_FILE, ctlfc_DisableFormFile, Exact(4), None(), false},
    {CTLFC_SET_LETTER_FLAG, ctlfc_SetLetterFlag, AtLeast(1), None(), false}, // the first byte
};

constexpr bool Ascending() {
    for (size_t i = 1; i < std::size(kEscapes); ++i)
        if (kEscapes[i].code <= kEscapes[i - 1].code) return false;
    return true;
}
static_assert(std::size(kEscapes) == 28, "two public escapes, four private ones, 22 of the user-interface library");
static_assert(Ascending(), "one row per code, by code");

const EscapeRow* FindRow(ULONG code) {
    for (const EscapeRow& row : kEscapes)
        if (row.code == code) return &row;
    return nullptr;
}

} // namespace

BOOL ctlfc_IsEscape(ULONG code) { return FindRow(code) != nullptr; }

LONG ctlfc_Escape(PDEV* pdev, ULONG code, ULONG cbIn, const void* pvIn, ULONG cbOut, void* pvOut) {
    const EscapeRow* row = FindRow(code);
    if (!row) return CTLFC_NOT_SUPPORTED;
    if (!pdev) return CTLFC_FAILED;
    if (row->guarded && (pdev->jobInfo.escapeStatus & ESCSTATUS_TOO_LATE)) return CTLFC_OK;
    EscBuffers b = {cbIn, nullptr, cbOut, nullptr};
    BYTE* in = nullptr;
    LONG refusal = CTLFC_FAILED;
    if (!TakeBuffer(row->in, cbIn, const_cast<void*>(pvIn), &in, &refusal)) return refusal;
    if (!TakeBuffer(row->out, cbOut, pvOut, &b.out, &refusal)) return refusal;
    b.in = in;
    return row->handler(pdev, b);
}
