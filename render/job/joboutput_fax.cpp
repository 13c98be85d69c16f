// The send sheet's bodies in the job's output: the user's fax form overlay,
// the model's default fax form copied unchanged, and the sheet's text
// stream, each written raw into the current page.
#include "joboutput.h"

#include "cfax.h"
#include "faxctrl.h"
#include "jobinfo.h"
#include "pdev.h"

#include <vector>

namespace {

// Pieces of the default form read at once.
constexpr DWORD kFormPiece = 16384;

} // namespace

int jobOutput_SendsheetUserForm(PDEV* pdev) {
    if (!pdev) return -1;
    int size = cfax_FaxFormSize(pdev);
    if (size <= 0) return -1;
    std::vector<BYTE> block((size_t)size, 0);
    int n = cfax_getFaxForm(pdev, block.data());
    if (n <= 0) return 0; // the form cannot be named: the sheet goes without it
    return jobOutput_spool_write(pdev, (DWORD)n, block.data());
}

int jobOutput_SendsheetDefault(PDEV* pdev) {
    if (!pdev) return -1;
    HANDLE file = cfax_DefaultFaxFormHandle(pdev);
    if (file == INVALID_HANDLE_VALUE) return -1;
    std::vector<BYTE> piece(kFormPiece);
    int result = 0;
    for (;;) {
        int n = cfax_getDefaultFaxForm(file, kFormPiece, piece.data());
        if (n < 0) return -1;
        if (n == 0) break;
        // After a failed write the rest is still read, to close the file.
        if (result == 0) result = jobOutput_spool_write(pdev, (DWORD)n, piece.data());
    }
    return result ? -1 : 0;
}

int jobOutput_SendsheetString(PDEV* pdev, const BYTE* recipient) {
    if (!pdev || !recipient) return -1;
    FAXCOVERSHEETINFO cover;
    PAPERINFO paper;
    FaxPrefixInfo lineKit;
    if (faxctrl_GetCoverSheetInfo(pdev, &cover) != 0 || faxctrl_GetSheetPaperInfo(pdev, &paper) != 0 ||
        faxctrl_GetLineKitInfo(pdev, &lineKit) != 0)
        return -1;
    int size = cfax_SendSheetStringSize(recipient, &cover, &lineKit);
    if (size <= 0) return -1;
    std::vector<BYTE> stream((size_t)size, 0);
    int n = cfax_getSendSheetString(recipient, &cover, &lineKit, pdev, &paper, stream.data());
    if (n < 0 || n > size) return -1;
    return jobOutput_spool_write(pdev, (DWORD)n, stream.data());
}
