// The header/footer texts the user-interface library hands over by escape:
// the 768-byte block both libraries exchange, and the renderer's own record
// of the texts it received (user name, account name, document name, date,
// time), each in a block of global memory of its own. The record lives in
// the PDEV (headerFooter) from the first texts received until the job's
// resources are released.
//
// It does not draw anything: the user-interface library draws the header and
// footer through the engine with the texts it reads back.
#pragma once

#include "win32.h"

#include <cstddef>

struct PDEV;

#pragma pack(push, 1)
// The block of escapes 0x5006 and 0x5007 (little-endian, 768 bytes).
struct HeaderFooterData {
    DWORD on;                // 1 when any part is printed
    WORD positions[6];       // user name, account, document name, page number, date, time; 0xFFFF not printed
    WCHAR userName[64];
    WCHAR accountName[32];
    WCHAR documentName[260];
    WORD documentWord;       // the word after the document name, kept with it
    WORD pageNumber;         // the sheet number, filled by the renderer
    WCHAR date[11];          // at most 10 characters and the terminator
    WCHAR time[7];           // at most 6 characters and the terminator
};
#pragma pack(pop)
static_assert(sizeof(HeaderFooterData) == 768, "HeaderFooterData");
static_assert(offsetof(HeaderFooterData, userName) == 16, "HeaderFooterData.userName");
static_assert(offsetof(HeaderFooterData, accountName) == 144, "HeaderFooterData.accountName");
static_assert(offsetof(HeaderFooterData, documentName) == 208, "HeaderFooterData.documentName");
static_assert(offsetof(HeaderFooterData, pageNumber) == 730, "HeaderFooterData.pageNumber");
static_assert(offsetof(HeaderFooterData, date) == 732, "HeaderFooterData.date");
static_assert(offsetof(HeaderFooterData, time) == 754, "HeaderFooterData.time");

// The received texts. The record and each block are global memory, freed by
// ctlfc_FreeHeaderFooter; a part never received has no block.
struct CTLFC_HFPARTS {
    BYTE* userName;     // 128 bytes: up to 63 characters, terminated
    BYTE* accountName;  // 64 bytes: up to 31 characters, terminated
    BYTE* documentName; // 522 bytes: up to 259 characters, terminated, then the word after the field
    BYTE* date;         // 22 bytes: up to 10 characters, terminated
    BYTE* time;         // 12 bytes: up to 6 characters, terminated only when shorter
};

// Stores the texts of `data` whose first character is not 0 into the PDEV's
// record (made when missing); each text is read only within its field and
// stored terminated. 1 ok; -1 when the record or a block cannot be made
// (the other texts are still stored).
int ctlfc_StoreHeaderFooter(PDEV* pdev, const HeaderFooterData* data);
// Fills `data` for the user-interface library: the switch and positions of
// the job, the stored texts of the parts that are printed (the document
// name from the job), the sheet number. Without a record only the page
// number (the physical pages ended) is filled and the result is -1; else 1.
int ctlfc_FillHeaderFooter(PDEV* pdev, HeaderFooterData* data);
// Frees the record and its blocks; nothing without one. 0.
int ctlfc_FreeHeaderFooter(PDEV* pdev);
