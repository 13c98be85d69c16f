// The renderer's colour library: colour-space transforms (CST) that take
// 24-bit pixels to sRGB, built from a preset white point and gamma or from an
// ICC version 2 profile (matrix and tone curves, or a 17 x 17 x 17 lookup
// table), grey brightness and contrast, black treatment, and the memory and
// file helpers they need. Pixels are 3 bytes in blue, green, red order; grey
// pixels 1 byte. The RGB adjustment, flat grey and the profile header check
// are shared with the user interface (doz_common.h).
#pragma once

#include "doz_common.h"
#include "win32.h"

// Modes of a CST.
enum : LONG {
    CST_MODE_INVALID = -1, // converting copies
    CST_MODE_MATRIX = 0,
    CST_MODE_LUT = 1,
};

// Grid points per axis of the lookup table and its bytes.
constexpr DWORD DOZ_LUT_GRID = 17;
constexpr DWORD DOZ_LUT_BYTES = DOZ_LUT_GRID * DOZ_LUT_GRID * DOZ_LUT_GRID * 3 * sizeof(WORD); // 29,478

// A colour-space transform, owned by the caller.
struct CST {
    // Tone curves by 8-bit input: in matrix mode linear light 0..65535; in
    // lookup mode a grid coordinate, the top 4 bits the cell (0..15), the
    // low 12 bits the place inside the cell.
    WORD curve[3][256];
    LONG matrix[3][3]; // 16.16, row = output R, G, B; column = input R, G, B
    WORD* lut;         // 17^3 entries of R, G, B (linear sRGB), red outermost; doz_MAlloc; NULL in matrix mode
    LONG mode;         // CST_MODE_*
    LONG corner[8][3]; // white-correction corner outputs, corner index r << 2 | g << 1 | b (1 = 0xFFFF)
    LONG whiteCorrection; // 1 when the corners are in use
};

// Grey brightness and contrast.
struct LCCGray {
    LONG slope;  // 16.16
    LONG offset; // 16.16
};

// Preset transform: white point 5000, 6500 or 9300; gamma code 10, 14, 18,
// 22 or 26 (gamma times ten). 0, or -1 with the CST in mode -1.
int doz_Create_CST_Param_WpGm(CST* cst, WORD whitePoint, WORD gammaCode);
// Profile transform from the ICC profile at an ANSI path: DOZ_OK or a
// DOZ_ERR_* code, the CST then in mode -1 with no table. The profile is
// outside input; every count, offset and size in it is checked against the
// file, and a damaged profile is refused, never read past:
//   DOZ_ERR_ARGUMENT   no CST or no path
//   DOZ_ERR_OPEN       the file does not open
//   DOZ_ERR_READ       a short read or failed seek; a tag table or a tag
//                      beyond the end of the file; a tag too small for what
//                      it declares (curve entries, XYZ numbers, lut tables
//                      and grid)
//   DOZ_ERR_CLOSE      closing failed when nothing else did
//   DOZ_ERR_SIGNATURE, DOZ_ERR_CLASS, DOZ_ERR_CONNECTION as the header check
//   DOZ_ERR_CONNECTION also: a matrix tag missing, a tag of the wrong type,
//                      a white point or colorants that give no matrix, a
//                      lut with other than 3 inputs and 3 outputs, grid
//                      points outside 2..255, lut16 entries outside 2..4096
//   DOZ_ERR_MEMORY     no memory for a tag or the table
int doz_Create_CST_Param_Prof(CST* cst, LPCSTR path);
// Frees the lookup table; mode -1, white correction 0. 0, -1 for NULL.
int doz_Dispose_CST_Param(CST* cst);
// Converts `pixels` pixels; NULL or mode -1 copies. Source and destination
// may be the same.
void doz_CST_Conv_sBGR(const CST* cst, const BYTE* src, BYTE* dst, DWORD pixels);

// Grey adjustment from brightness and contrast (-100..100): 0, -1 for NULL.
int doz_Create_LCC_Param_sGray(LCCGray* lcc, SHORT brightness, SHORT contrast);
// Applies it to `pixels` grey bytes; NULL copies.
void doz_LCC_Conv_sGray(const LCCGray* lcc, const BYTE* src, BYTE* dst, DWORD pixels);
// Pure white stays white, every other pixel becomes black (3-byte pixels).
void doz_ColorToBlack(const BYTE* src, BYTE* dst, DWORD width, DWORD rows);

// The builders behind the transforms, on 3 x 3 row-major double matrices
// and big-endian ICC tag bytes.
// result = a x b (result may be a or b).
void mulmat33(double result[9], const double a[9], const double b[9]);
// Row i of m times v[i].
void mulcoemat33(const double v[3], double m[9]);
// The inverse of m: 1, or 0 with the result untouched when m is singular.
int inv33(double result[9], const double m[9]);
// XYZ to linear sRGB after a von Kries adaptation from `white` (X, Y, Z) to
// D65: 1, or 0 for a white that gives no adaptation (a component not above
// 0), the result then untouched.
int MakeXYZ2sRGBFloatMatrix(double result[9], const double white[3]);
// curve[i] = (i / 255)^gamma, limited to 0..1, times 65535, truncated.
void Gamma2Lut(double gamma, WORD curve[256]);
// A "curv" tag of `size` bytes to 256 entries: 0 entries the identity, 1 a
// gamma of entry / 256, 256 as they are, others resampled. DOZ_OK;
// DOZ_ERR_READ when the tag is shorter than its entries; DOZ_ERR_CONNECTION
// for another tag type.
int TrcTag2Trc(const BYTE* tag, DWORD size, WORD curve[256]);
// Tetrahedral interpolation of a grid of g^3 x 3 big-endian 16-bit values
// (first axis outermost) at x, y, z in 0..1: 3 outputs, rounded.
void TetraHydraHokanMft16(const BYTE* grid, DWORD g, double x, double y, double z, DWORD out[3]);
// CIE L*a*b* to XYZ against `white`.
void Lab2XYZ(double L, double a, double b, const double white[3], double xyz[3]);

// Zero-filled movable global memory, locked; NULL on failure.
void* doz_MAlloc(DWORD bytes);
// Unlocks and frees a block of doz_MAlloc; NULL is ignored.
void doz_MFree(void* block);
// Reads up to `length` bytes (at most 0x7FFFFFFF), looping over short reads
// until the length or the end of the file: the bytes read, -1 when a read
// fails or the length does not fit the result.
LONG huge_read(HANDLE file, void* buffer, DWORD length);
