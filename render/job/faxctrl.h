// The fax controller of a PC-fax job: the job's recipients (a fax address
// blob), the fax settings of the PDEV's fax record, the fax line kit, the
// send sheet's settings and its paper, and the fax address file of the job.
//
// It neither writes pages nor decides when a send sheet is due: the send
// sheet's text is cfax's, the job logic jobctrl's.
//
// Results: 0 ok, -1 failure (and for a NULL PDEV or output).
#pragma once

#include "fax_address.h"
#include "win32.h"

struct PDEV;
struct PAPERINFO;

// The send sheet's settings, read from the job DEVMODE and printer data.
// Every text is NUL-terminated within its field.
#pragma pack(push, 1)
struct FAXCOVERSHEETINFO {
    WORD layout;                  // DDM 1804: 0 the first layout tables, other the second
    WCHAR sendNumber[5];          // DDM 1805
    WORD oneJob;                  // DDM 379: 1 one job for all destinations (0 below two destinations)
    WCHAR addressee[29];          // DDM 1806: the addressee of a job for all destinations
    WORD addresseeTitle;          // DDM 1807: 1 or 2 a title string, other none
    WORD secondTitle;             // DDM 1808: 1 or 2 a title string, other none
    WORD prefixedNumber;          // DDM 1809: 1 the fax number shown with its dialling prefix
    WCHAR senderName[41];         // DDM 1820
    WCHAR senderAddress[209];     // DDM 1821
    WCHAR senderText3[31];        // DDM 1822
    WCHAR senderText4[31];        // DDM 1823
};
#pragma pack(pop)
static_assert(sizeof(FAXCOVERSHEETINFO) == 702, "FAXCOVERSHEETINFO");

// The job's recipients: none.
int faxctrl_InitAddressInfo(PDEV* pdev);
// A copy of the blob (size bytes), or without a blob the recipient list
// stored in the printer's data, becomes the job's recipients and their count
// the destination count. -1 for a blob that is not whole (magic, count and
// length) or more than the list holds, or no memory; the recipients are then
// unchanged.
int faxctrl_CreateAddressInfoFromMem(PDEV* pdev, DWORD size, const BYTE* blob);
// The recipient record (FAX_ADDRESS_INFO_BYTES) of destination `index`; -1
// without recipients or for an index past them.
int faxctrl_GetAddressInfo(PDEV* pdev, WORD index, BYTE* out);
// Frees the recipients; 0 also when there were none.
int faxctrl_DeleteAddressInfo(PDEV* pdev);
// The fax line kit's dialling prefixes.
int faxctrl_GetLineKitInfo(PDEV* pdev, FaxPrefixInfo* out);
int faxctrl_GetCoverSheetInfo(PDEV* pdev, FAXCOVERSHEETINFO* out);
// The send sheet's paper: the description's A4 paper with its imageable area
// centred and its default margins; -1 when the description has none.
int faxctrl_GetSheetPaperInfo(PDEV* pdev, PAPERINFO* out);

// The fax recipients received by escape: 0 with nothing done on a device
// that is not a fax device; otherwise the fax record is read from the job's
// settings and the blob becomes the recipients (-1 as
// faxctrl_CreateAddressInfoFromMem, the recipients then none and the send
// sheet off).
int _faxCtrl_setFaxInfo(PDEV* pdev, DWORD size, const BYTE* blob);
// Reads the fax record's settings: fax mode, send sheet and its kind, the
// delayed send, and whether the job goes once per destination.
int _faxctrl_initJobStart(PDEV* pdev);
// The output paper of the job's first page, kept for the send sheets of a
// job sent once per destination.
int _faxctrl_setFirstPaper(PDEV* pdev);
// Deletes the fax address file named by the job DEVMODE (DDM 375); 0 when it
// names none, -1 when it cannot be deleted.
int _faxctrl_DeleteAddressFile(PDEV* pdev);
