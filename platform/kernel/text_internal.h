// Helpers shared by the stand-in's text functions (kernel strings, wsprintf,
// shlwapi): 8-bit text in the active ANSI code page, and the one ordering
// of lstrcmpW and StrCmpNW. Not exported; not a second code-page converter
// (these call into codepage.cpp's tables).
#pragma once

#include "win32.h"

#include <string>
#include <string_view>

namespace plat {

// Active ANSI code page to UTF-16 and back, never failing: sequences that do
// not convert become the code page's default character, as the conversions
// without MB_ERR_INVALID_CHARS give them.
std::u16string AnsiToWide(std::string_view s);
std::string WideToAnsi(std::u16string_view s);

// The largest length <= n of s (ANSI code page text) that does not end
// between the two bytes of a double-byte character.
size_t AnsiCharBoundary(const char* s, size_t n);
// The bytes of the first `chars` characters of s (ANSI code page text),
// stopping at the NUL: a lead byte and the valid trail byte after it are one
// character. Never reads past the last byte it counts, plus the one that ends
// the count.
size_t AnsiPrefixBytes(const char* s, size_t chars);

// Windows' word order as lstrcmpW gives it: the strings compared after
// FoldUpper; strings equal but for case put the lower-case letter first at
// the first difference. -1, 0 or 1.
int CompareWordOrder(std::u16string_view a, std::u16string_view b);

} // namespace plat
