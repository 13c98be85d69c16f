// The colour functions both driver libraries carry: the ICC profile header
// check (the user interface checks a profile the user picks with it, the
// renderer the profile it is about to read), the byte swap it needs, the
// brightness / saturation / contrast matrix with its application to 24-bit
// pixels, and flat grey. Pixels are 3 bytes in blue, green, red order, rows
// without gaps; grey pixels are 1 byte. The profile transforms and the grey
// adjustments belong to the renderer's colour library.
#pragma once

#include "win32.h"

// The RGB adjustment record: nine 16.16 coefficients, rows for red, green and
// blue output, columns for red, green and blue input, then the 16.16 offsets
// of red, green and blue.
struct LCC {
    LONG m[9];
    LONG offset[3];
};
static_assert(sizeof(LCC) == 48, "nine coefficients and three offsets");

// Results of the profile checks.
enum : int {
    DOZ_OK = 0,
    DOZ_ERR_ARGUMENT = -1,     // no path (no record for the builders)
    DOZ_ERR_OPEN = -2,         // the file does not open
    DOZ_ERR_READ = -3,         // a short read or a failed seek
    DOZ_ERR_CLOSE = -4,        // closing failed when nothing else did
    DOZ_ERR_SIGNATURE = -5,    // not an ICC profile
    DOZ_ERR_CLASS = -6,        // not RGB, or a class / connection space pair the renderer cannot use
    DOZ_ERR_CONNECTION = -7,   // connection space neither XYZ nor Lab (the builder: tags missing or unusable too)
    DOZ_ERR_MEMORY = -8,       // the builder: no memory or lookup table not built
};

// Bytes of an ICC header with its tag count.
constexpr DWORD DOZ_ICC_HEADER_BYTES = 132;

// The header tests in their order (signature, colour space, connection
// space, class) on the first 132 bytes of a profile: DOZ_OK or the first
// failing code. A monitor profile must connect through XYZ; a scanner
// profile may use XYZ or Lab.
int doz_CheckProfileHeader(const BYTE header[DOZ_ICC_HEADER_BYTES]);

// Checks the profile at an ANSI path: DOZ_OK, or the code of the first
// failure (the file is closed in every case once it was opened).
int doz_Check_ICC_Prof(LPCSTR path);

// The value with its four bytes in reverse order.
DWORD ReverseEndian32(DWORD value);

// Fills the record from brightness, saturation and contrast, each limited to
// -100..100: 0, -1 for NULL.
int doz_Create_LCC_Param_sBGR(LCC* lcc, SHORT brightness, SHORT saturation, SHORT contrast);
// Applies the record to `pixels` pixels; NULL copies; nothing happens
// without source or destination. Source and destination may be the same.
void doz_LCC_Conv_sBGR(const LCC* lcc, const BYTE* src, BYTE* dst, DWORD pixels);
// width x rows 3-byte pixels to one grey byte each.
void doz_ColorToFlatGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows);
