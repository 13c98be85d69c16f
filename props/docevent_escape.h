// The private escapes through which the document events hand a job's
// settings to the rendering library and read its state back, on the job's
// device context, with the sizes of the blocks they carry. An escape
// succeeds when the renderer answers more than 0. Codes and names come from
// one list.
#pragma once

#include "win32.h"

// name, code
#define DOCEVENT_ESCAPE_LIST(X)                                                               \
    X(SetStartDocFlag, 0x5020)  /* in: u32 1 */                                                \
    X(GetDevMode, 0x5002)       /* out: the job's TRVDEVMODE, 5,372 bytes */                   \
    X(SetDevMode, 0x5005)       /* in: the job's TRVDEVMODE, 5,372 bytes */                    \
    X(GetPEscapeStatus, 0x5028) /* out: the private-escape state, 12 bytes */                  \
    X(SetPEscapeStatus, 0x5029) /* in: the same, given back unchanged */                       \
    X(GetIsFax, 0x5009)         /* out: u32, not 0 on a fax-capable device */                  \
    X(Query_EMFSpool, 0x502A)   /* out: u32 EMF spool state */                                 \
    X(SetStatus, 0x5021)        /* in: u16 0 before the settings batch, 1 after it */          \
    X(SetLetterFlag, 0x5100)    /* in: u16 1 Letter, 2 A4 */                                   \
    X(SetDocName, 0x5023)       /* in: wchar[261] */                                           \
    X(SetPrinterData, 0x500B)   /* in: the printer-data record, 4,436 bytes */                 \
    X(SetHeaderFooter, 0x5007)  /* in: HeaderFooterData, 768 bytes */                          \
    X(DisableFormFile, 0x502B)  /* in: u32 1 */                                                \
    X(SetFaxAddressInfo, 0x5024) /* in: the fax address blob */                                \
    X(SetJCLHeader, 0x5025)     /* in: the job-control header buffer (wire form) */            \
    X(SetAppMargin, 0x5010)     /* in: AppMarginInfo, 10 bytes */

enum : int {
#define DOCEVENT_ESCAPE_ENUM(name, code) ESC_##name = code,
    DOCEVENT_ESCAPE_LIST(DOCEVENT_ESCAPE_ENUM)
#undef DOCEVENT_ESCAPE_ENUM
};

// "SetDevMode" for 0x5005; NULL for a code not in the list.
inline const char* docevent_EscapeName(int code) {
    switch (code) {
#define DOCEVENT_ESCAPE_NAME(name, value) \
    case value:                           \
        return #name;
        DOCEVENT_ESCAPE_LIST(DOCEVENT_ESCAPE_NAME)
#undef DOCEVENT_ESCAPE_NAME
    }
    return nullptr;
}

// Sizes of the blocks the escapes carry.
#define DOCEVENT_DOCNAME_CHARS 261      // document name with its NUL: at most 260 characters
#define DOCEVENT_USERNAME_CHARS 257     // user name with its NUL
#define DOCEVENT_PESCAPE_STATUS_SIZE 12 // PEscapeStatus, opaque here
#define DOCEVENT_HEADERFOOTER_SIZE 768  // HeaderFooterData
#define DOCEVENT_FAX_RECIPIENT_SIZE 64  // nimb_FaxRecipient_Info: two char[32] summaries

// The renderer's answer to one escape: true when it answered more than 0.
inline bool docevent_Escape(HDC hdc, int code, int cbIn, const void* in, int cbOut, void* out) {
    return ExtEscape(hdc, code, cbIn, static_cast<LPCSTR>(in), cbOut, static_cast<LPSTR>(out)) > 0;
}
