// The job's colour conversion: the user's colour balance (for all objects or
// per object kind, in colour or grey), the colour correction (a preset white
// point and gamma, or ICC profiles), the grey and black treatment of text and
// graphics, and for images the outside colour engine, which analyses a batch
// of images and converts them together. ColorConv_CreateParam reads the
// job's settings once at the start of the document; the drawing layers ask
// it object by object. Pixels are 3 bytes in blue, green, red order.
#pragma once

#include "doz.h"
#include "trv_records.h"
#include "win32.h"

struct PDEV;
struct ColorJudgeInfo;
struct Imagelink;

// The colour engine's entry points, looked up by name in the library the
// model's description names (library kind 4). Every result but 0 (and 1 from
// the end of the parameters: nothing to convert) is an error.
typedef DWORD_PTR (*PFN_Zaf_LoadZaf32)(LPCWSTR dataFile); // the engine handle, 0: no engine
typedef int (*PFN_Zaf_FreeZaf32)(DWORD_PTR engine);
typedef int (*PFN_Zaf_CreateParam_Begin32)(DWORD_PTR engine, BYTE mode);
typedef int (*PFN_Zaf_CreateParam32)(DWORD_PTR engine, const BYTE* pixels, DWORD width, DWORD height);
typedef int (*PFN_Zaf_CreateParam_End32)(DWORD_PTR engine);
typedef int (*PFN_Zaf_DeleteParam32)(DWORD_PTR engine);
typedef int (*PFN_Zaf_ColorConvert32)(DWORD_PTR engine, const BYTE* src, BYTE* dst, DWORD width, DWORD height);

// Request flags of the job.
enum : WORD {
    CCREQ_TEXT_RGB = 0x0001,
    CCREQ_TEXT_GRAY = 0x0002,
    CCREQ_GRAPH_RGB = 0x0004,
    CCREQ_GRAPH_GRAY = 0x0008,
    CCREQ_IMAGE_RGB = 0x0010,
    CCREQ_ALL_RGB = 0x0020,  // one RGB adjustment for text, graphics and images
    CCREQ_ALL_GRAY = 0x0040, // one grey adjustment for text and graphics
    CCREQ_PRESET = 0x0080,
    CCREQ_SOURCE_PROFILE = 0x0100,
    CCREQ_IMAGE_PROFILE = 0x0200,
    CCREQ_ENGINE = 0x0400,
};

// Per-object flags of text and graphics.
enum : WORD {
    CCTG_FLAT_GRAY = 0x01,
    CCTG_RGB = 0x02,
    CCTG_GRAY = 0x04,
    CCTG_PRESET = 0x08,
    CCTG_PROFILE = 0x10,
    CCTG_BLACK = 0x20,
};

// Image flags.
enum : WORD {
    CCIMG_RGB = 0x02,
    CCIMG_PRESET = 0x08,
    CCIMG_PROFILE = 0x10,
    CCIMG_GRAY = 0x20,   // black-and-white output
    CCIMG_ENGINE = 0x0100, // the image belongs to the engine's batch
};

// Results.
enum : int {
    COLORCONV_COLOR = 1,
    COLORCONV_GRAY = 2,
    COLORCONV_FAILED = -1,
    COLORCONV_NO_MEMORY = -2,
    COLORCONV_SOURCE_PROFILE = -3, // the source profile is unusable and the user chose Cancel
    COLORCONV_IMAGE_PROFILE = -4,  // the image profile likewise
    COLORCONV_TOO_LARGE = -5,      // width or height above 65,535 (or no scratch memory)
    COLORCONV_ENGINE = -6,         // an engine call failed
};

// Image conversion types.
enum : int {
    COLORCONV_IMAGE_NOW = 3,
    COLORCONV_IMAGE_BATCH = 4,
};

// Object kinds of ColorConv_ConvertTextGraph.
enum : int {
    COLORCONV_TEXT = 0,
    COLORCONV_GRAPHICS = 1,
};

// One per job (zero-filled global memory, in the PDEV).
struct ColorConvParam {
    WORD request;    // CCREQ_*
    WORD textFlags;  // CCTG_* of the object being converted
    WORD graphFlags; // CCTG_*
    WORD imageFlags; // CCIMG_*
    CST* preset;       // the preset transform, or NULL
    CST* profile;      // the text and graphics profile transform, or NULL
    CST* imageProfile; // the text and graphics one, one from the image profile, or NULL
    LCC* textRGB;      // RGB adjustments; one record in all three when one serves all objects
    LCC* graphRGB;
    LCC* imageRGB;
    LCCGray* textGray; // grey adjustments
    LCCGray* graphGray;
    DWORD_PTR engine;  // the engine's handle, 0 when the engine is not used
    CST cstA;          // the preset or source-profile transform
    CST cstB;          // the image-profile transform
    LCC lcc[3];
    LCCGray lccGray[2];
    HMODULE engineModule;
    PFN_Zaf_LoadZaf32 zafLoad;
    PFN_Zaf_FreeZaf32 zafFree;
    PFN_Zaf_CreateParam_Begin32 zafBegin;
    PFN_Zaf_CreateParam32 zafCreate;
    PFN_Zaf_CreateParam_End32 zafEnd;
    PFN_Zaf_DeleteParam32 zafDelete;
    PFN_Zaf_ColorConvert32 zafConvert;
    WORD engineMode; // DDM 291
};

// Builds the job's conversion from its settings: 0, or a COLORCONV_* code
// (the slot then empty). A record already in the slot is not freed. A
// profile that cannot be used asks the user (OK, Cancel) whether to print
// without it.
int ColorConv_CreateParam(ColorConvParam** slot, TRVDEVMODE* dm, HMODULE resource, HANDLE printer);
// Frees the record, its transforms once each and the engine: 0 (also for an
// empty slot), -1 for no slot.
int ColorConv_DisposeParam(ColorConvParam** slot);
// Converts a text (0) or graphics (1) object's pixels: COLORCONV_COLOR,
// COLORCONV_GRAY (one grey byte per pixel at the start of `dst`), -1, -5.
int ColorConv_ConvertTextGraph(ColorConvParam* param, ColorJudgeInfo* judge, PDEV* pdev, TRVDEVMODE* dm,
                               const BYTE* src, BYTE* dst, DWORD width, DWORD height, int objectKind,
                               DWORD grayJudge);
// Chooses the conversions of the image about to be drawn, ending or starting
// the engine's batch: 0, -1 (also when writing the batch fails, or when the
// engine is in use and there is no list). A batch is written through the
// list's flush, only when it holds images.
int ColorConv_CheckConditionImage(ColorConvParam* param, Imagelink* list, TRVDEVMODE* dm, PDEV* pdev, DWORD width,
                                  DWORD height, DWORD bitsPerPixel, DWORD sourceKind, DWORD rop, DWORD imageKind);
// COLORCONV_IMAGE_BATCH, COLORCONV_IMAGE_NOW, -1 for NULL.
int ColorConv_QueryImageConversionType(const ColorConvParam* param);
// Converts an image that is not held back: 1, 2, -1 (also for more than 256
// palette entries), -5.
int ColorConv_ConvertImage(ColorConvParam* param, const BYTE* src, BYTE* dst, DWORD width, DWORD height,
                           const BYTE* srcPalette, BYTE* dstPalette, DWORD paletteEntries, DWORD format,
                           DWORD bitsPerPixel, BOOL grayFlag);
// Converts the pending images in one batch, each stored back into its block:
// 0, -1 (also for an image not of 24-bit pixels or whose block is smaller
// than its size), -2, -6.
int ColorConv_ConvertZafImage(ColorConvParam* param, Imagelink* list, int engineAllowed);
// 3-byte pixels to one grey byte each, (G x 151 + B x 28 + R x 77) >> 8.
void ColorToBlanceGray(const BYTE* src, BYTE* dst, DWORD width, DWORD rows);
