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
// DOZ_ERR_* code, the CST then in mode -1. Every read is bounded by the
// file: a damaged profile is refused, never read past.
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

// Zero-filled movable global memory, locked; NULL on failure.
void* doz_MAlloc(DWORD bytes);
// Unlocks and frees a block of doz_MAlloc; NULL is ignored.
void doz_MFree(void* block);
// Reads up to `length` bytes, looping over short reads until the length or
// the end of the file: the bytes read, -1 when a read fails.
LONG huge_read(HANDLE file, void* buffer, DWORD length);
