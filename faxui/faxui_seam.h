// The dialogs of the fax library that are not there yet: each answers as
// cancelled, so that the entry points run without them.
#pragma once

#include <string>

#include "win32.h"

// A modal dialog of the library's own resources: its result, 0 (cancel) here.
INT_PTR faxui_RunDialog(int dialogId, HWND owner);
// Offers to convert an older phonebook file (format 6 or 7); true with the
// new file's path when converted. Declined here.
bool faxui_OfferConversion(HWND owner, LPCWSTR oldFile, int format, std::u16string* newFile);
