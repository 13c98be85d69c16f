// The renderer's escapes behind DrvEscape: the settings the user-interface
// library hands over for a job (status, letter flag, document name, DEVMODE,
// printer data, header/footer texts, private-escape status, fax recipients,
// job-control header), the page information it reads back to draw stamps
// and header/footer, the stamp and header drawing modes, and the public
// escapes SETCOPYCOUNT and GETTECHNOLOGY.
//
// Every escape is a row of one table: its code, handler, the sizes its input
// and output must have, and whether it is guarded. The buffers are checked
// there, before the handler runs: any application can send these escapes,
// so nothing is read or written outside the sizes the caller gave. A
// guarded escape changes nothing (and succeeds) while the escape status
// says the settings came too late for the job; the guard is tested before
// the sizes.
//
// Results, as the engine passes them on: CTLFC_OK (1) done, CTLFC_NOT_SUPPORTED
// (0) not an escape of the table or not available, CTLFC_FAILED (-1) refused
// or failed; a refusal changes nothing. Some refusals also set the last
// error (ERROR_INVALID_PARAMETER), as the table says.
//
// Not here: QUERYESCSUPPORT and the check of the PDEV (the driver entry does
// both), and the application private escapes 0x1071-0x1074, whose rows
// answer "not available".
#pragma once

#include "win32.h"

struct PDEV;

// The public escape codes the renderer answers.
#ifndef QUERYESCSUPPORT
#define QUERYESCSUPPORT 8
#endif
#ifndef SETCOPYCOUNT
#define SETCOPYCOUNT 17
#endif
#ifndef GETTECHNOLOGY
#define GETTECHNOLOGY 20
#endif

constexpr LONG CTLFC_OK = 1;
constexpr LONG CTLFC_NOT_SUPPORTED = 0;
constexpr LONG CTLFC_FAILED = -1;

// The private escape codes.
enum : ULONG {
    CTLFC_PRIVATE_GATE = 0x1071,       // application private escapes 0x1071-0x1074
    CTLFC_PRIVATE_LAST = 0x1074,
    CTLFC_GET_PAGE_INFO = 0x5001,
    CTLFC_GET_DEVMODE = 0x5002,
    CTLFC_GET_SET_STAMP_MODE = 0x5003,
    CTLFC_SET_PAPER_OFFSET = 0x5004,
    CTLFC_SET_DEVMODE = 0x5005,
    CTLFC_GET_HEADER_FOOTER = 0x5006,
    CTLFC_SET_HEADER_FOOTER = 0x5007,
    CTLFC_GET_SET_HEADER_MODE = 0x5008,
    CTLFC_GET_IS_FAX = 0x5009,
    CTLFC_GET_PAGE_NUMBER = 0x500A,
    CTLFC_SET_PRINTER_DATA = 0x500B,
    CTLFC_SET_APP_MARGIN = 0x5010,
    CTLFC_SET_START_DOC_FLAG = 0x5020,
    CTLFC_SET_STATUS = 0x5021,
    CTLFC_SET_DOC_NAME = 0x5023,
    CTLFC_SET_FAX_ADDRESS_INFO = 0x5024,
    CTLFC_SET_JCL_HEADER = 0x5025,
    CTLFC_GET_PESCAPE_STATUS = 0x5028,
    CTLFC_SET_PESCAPE_STATUS = 0x5029,
    CTLFC_QUERY_EMF_SPOOL = 0x502A,
    CTLFC_DISABLE_FORM_FILE = 0x502B,
    CTLFC_SET_LETTER_FLAG = 0x5100,
};

// Bits of the escape status word of jobInfo (cleared at job enable).
enum : WORD {
    ESCSTATUS_RECEIVED = 0x1, // the user-interface library's batch arrived whole
    ESCSTATUS_TOO_LATE = 0x10, // the batch came without an open job or after its header: guarded escapes do nothing
};

#pragma pack(push, 1)
// The answer of CTLFC_GET_PAGE_INFO, 44 bytes. Rectangles in device pixels
// at the job's resolution.
struct StampPageInfo {
    DWORD sheetStamp;   // 1: draw the per-sheet stamp now
    DWORD pageStamp;    // 1: draw the per-page stamp now
    DWORD headerFooter; // the job's header/footer switch when a sheet ends here, else 0
    FLOAT pageLeft, pageTop, pageRight, pageBottom;     // the current page's imageable rectangle
    FLOAT sheetLeft, sheetTop, sheetRight, sheetBottom; // the output paper's imageable rectangle
};
// The private-escape status as the user-interface library keeps it between
// device contexts, 12 bytes.
struct PEscapeStatus {
    DWORD gate;              // 1 open, 0 closed
    DWORD explicitColorMode; // 1 while the application chooses the colour of each page
    WORD pageColorMode;      // the chosen page colour mode (0xFFFF none)
    BYTE unused[2];          // 0
};
#pragma pack(pop)
static_assert(sizeof(StampPageInfo) == 44, "StampPageInfo");
static_assert(sizeof(PEscapeStatus) == 12, "PEscapeStatus");

// 1 when `code` is a row of the escape table (the application private
// escapes included).
BOOL ctlfc_IsEscape(ULONG code);
// Runs the escape `code` on a checked PDEV: the guard, the buffer sizes of
// its row, then its handler. CTLFC_NOT_SUPPORTED for a code of no row.
LONG ctlfc_Escape(PDEV* pdev, ULONG code, ULONG cbIn, const void* pvIn, ULONG cbOut, void* pvOut);
