// Colour judgement of the objects of a page in automatic colour mode, and the
// page's few-colour record. Every object colour, palette and image passes
// ColorJudge_JudgeObjectColor before it is written: a colour object turns the
// undecided page into a colour page, and the page's distinct colours are
// collected up to a small limit. Pixels and palette entries are 3 bytes; a
// colour value is first << 16 | second << 8 | third.
#pragma once

#include "win32.h"

struct PDEV;

// Judgements.
enum : LONG {
    COLORJUDGE_COLOR = 1,
    COLORJUDGE_GRAY = 2,      // every pixel has three equal bytes
    COLORJUDGE_NEAR_GRAY = 3,
    COLORJUDGE_NONE = 4,      // not judged
};

// Format codes of the judged data.
enum : DWORD {
    COLORJUDGE_FORMAT_RGB = 4,      // 24-bit pixels
    COLORJUDGE_FORMAT_INDEXED = 11, // palette indices of 1, 4 or 8 bits
};

// The latest judgement of the job (global memory, one per job).
struct ColorJudgeInfo {
    LONG judgement; // COLORJUDGE_*; 0 before the first
};

// The few-colour record of a page (part of the page control).
#pragma pack(push, 1)
struct fewColorInfo {
    LONG counting;    // 1 while colours are collected, 0 once given up
    WORD count;       // distinct colours collected
    WORD maximum;     // most colours to collect (0 to 15)
    LONG whiteCounts; // 1: white is collected like any colour
    DWORD colors[16]; // entries 1 to maximum used; 0xFFFFFF after initialisation
};
#pragma pack(pop)
static_assert(sizeof(fewColorInfo) == 76, "the few-colour record");

// Allocates the record with judgement 0: 0, -1 for no slot, -2 no memory.
int ColorJudge_InitColorJudgeInfo(ColorJudgeInfo** info);
// Frees it and empties the slot: 0, -1 for no slot.
int ColorJudge_DisposeColorJudgeInfo(ColorJudgeInfo** info);

// Judges an object and collects its colours: 0, or -1 (missing record, PDEV
// or pixels; data that cannot be judged; the page's colour or the colour
// count failing). `format` COLORJUDGE_FORMAT_*; rows are not padded.
int ColorJudge_JudgeObjectColor(ColorJudgeInfo* info, fewColorInfo* fewColor, PDEV* pdev, const BYTE* pixels,
                                DWORD width, DWORD height, const BYTE* palette, DWORD paletteEntries, DWORD format,
                                DWORD bitsPerPixel, DWORD unused);
// For the colour conversion: 1 when `strict` is 1 and the latest judgement
// is colour; 2 when the latest judgement is grey; otherwise the strict
// judgement of 24-bit pixels (1 or 2); -1 for other formats or missing
// arguments. The palette arguments and `unused` are not read.
int ColorJudge_JudgeObjectColorForGrayH(ColorJudgeInfo* info, const BYTE* pixels, DWORD width, DWORD height,
                                        const BYTE* palette, DWORD paletteEntries, DWORD format, DWORD bitsPerPixel,
                                        DWORD unused, DWORD strict);

// Resets the record (count 0, every colour 0xFFFFFF): 0; -1 for NULL or a
// maximum above 15.
int fewColor_init(fewColorInfo* info, LONG counting, WORD maximum, LONG whiteCounts);
// Stops the counting: 0, -1 for NULL.
int fewColor_giveup(fewColorInfo* info);
// Adds every colour of `other` while `info` is counting: 0, -1 for NULL.
int fewColor_margeInfo(fewColorInfo* info, const fewColorInfo* other);
// The page colour-mode byte: `colorMode` 2 with a counting record becomes
// 2 + 16 x count; any other byte is copied. 0, -1 for NULL.
int fewColor_addColorCountBits(const fewColorInfo* info, BYTE colorMode, BYTE* out);
// Collects the colours of an image of 1, 4, 8 or 24 bits per pixel; the
// palette holds every entry the depth can index (2, 16 or 256). With
// `colorFlag` 0 the palette holds one grey byte per entry and 24-bit data
// one grey byte per pixel. 0; -1 for a missing argument, a record that is not
// counting or another depth.
int fewColor_countColorsInDIB(fewColorInfo* info, const BYTE* pixels, DWORD width, DWORD height,
                              DWORD bitsPerPixel, DWORD colorFlag, const BYTE* palette);
