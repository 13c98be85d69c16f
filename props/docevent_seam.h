// The seam of the print-time services that run inside the document events:
// the accounting prompt, the confidential-job check, the header/footer texts
// and their drawing with the stamps at page end, and the document-monitor
// registration. This version prompts for nothing and draws nothing: every
// job goes on as one without accounting, confidential type, stamps,
// header/footer or document monitor. The modules of those services replace
// these functions, keeping their signatures. (The PC-fax set-up is
// docevent_fax.)
#pragma once

#include "trv_records.h"
#include "win32.h"

#pragma pack(push, 1)
// The header/footer block exchanged with the renderer, 768 bytes.
typedef struct _HeaderFooterData {
    DWORD on;              // 1 when any part is to be printed
    WORD position[6];      // user name, accounting user, document name, page number, date, time; 0xFFFF: off
    WCHAR userName[64];    // 16
    WCHAR accountName[32]; // 144
    WCHAR documentName[260]; // 208
    WORD reserved728;      // 728: not used here
    WORD pageNumber;       // 730: filled by the renderer
    WCHAR date[11];        // 732: at most 10 characters
    WCHAR time[7];         // 754: at most 6 characters
} HeaderFooterData;
#pragma pack(pop)
static_assert(sizeof(HeaderFooterData) == 768, "HeaderFooterData");
static_assert(offsetof(HeaderFooterData, userName) == 16 && offsetof(HeaderFooterData, accountName) == 144 &&
                  offsetof(HeaderFooterData, documentName) == 208 && offsetof(HeaderFooterData, pageNumber) == 730 &&
                  offsetof(HeaderFooterData, date) == 732 && offsetof(HeaderFooterData, time) == 754,
              "HeaderFooterData fields");
// The position code of a part that is not printed.
#define HF_POSITION_OFF 0xFFFF

// The accounting prompt at the start of a document: 1 the job goes on,
// -1 cancelled. Here: no prompt is due, 1.
int TallionSetting(PrinterData* printerData, TRVDEVMODE* devmode, HANDLE hPrinter, HDC hdc);
// The check of secure and sample jobs: 1 the job goes on, -1 refused.
// Here: 1.
int ConfidentialUserSetting(HDC hdc, HANDLE hPrinter);
// Fills the job's header/footer block at the start of a document; 1, or -1
// on failure. Here: every part off (no text, positions HF_POSITION_OFF), 1.
int _HeaderFooterStartDocProc(HeaderFooterData* block, HANDLE hPrinter, HDC hdc, TRVDEVMODE* devmode,
                              PrinterData* printerData, LPCWSTR documentName);
// Stamps and header/footer at the end of a page and of the document: 1, or
// -1 when drawing failed. Here: nothing is drawn, 1.
int _DocEventEndPage(HANDLE hPrinter, HDC hdc);
int _DocEventEndDoc(HANDLE hPrinter, HDC hdc);
// The job's registration with the document monitor after the document
// started; `input` is the STARTDOCPOST input as the engine gave it (the
// address of the spooler's job id, cbIn bytes). Its answer is not used.
// Here: no monitor, 1.
int _Brimlock_StartDocPost(HANDLE hPrinter, ULONG cbIn, PVOID input, BYTE* faxRecipient);
