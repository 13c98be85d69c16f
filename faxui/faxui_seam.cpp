// Stand-ins of the recipient, confirmation, phonebook and conversion
// dialogs: every one answers as cancelled.
#include "faxui_seam.h"

INT_PTR faxui_RunDialog(int, HWND) { return 0; }

bool faxui_OfferConversion(HWND, LPCWSTR, int, std::u16string*) { return false; }
