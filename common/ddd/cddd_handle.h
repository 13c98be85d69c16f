// The printer DDD handle: a printer's main and companion device description,
// opened from a printer handle through the spooler's driver data file, with
// the model's pre-configuration data; and the conveniences the settings
// model, the property sheets and the document events call on it (defaults,
// select lists, papers, model values). It opens no file by name of its own
// choosing and locks nothing: a handle is used by one thread at a time.
//
// The operations answer BOOL 1 on success and 0 on failure with an error
// word (CDDD_ERR_*) in an output that may be NULL; on failure no output
// holds an allocation. What they hand out belongs to the caller and outlives
// the handle, except the name pointer of cdddGetSelectItemInfo (it lives
// with its Option record) and the pointers of cdddGetSelectItemForDataTbl
// (they live with their GUIData).
#pragma once

#include "ddma_access.h"

struct PrCfgData; // the model's pre-configuration (preconfig_seam.h)

// One printer's device description.
struct CdddHandle {
    DFILE* main;          // allocated zeroed with the handle, freed by cddd_HandleFree
    DFILE* companion;     // the same; closed when the model has no companion
    PrCfgData* preConfig; // NULL when the model has no pre-configuration; freed with the handle
};

// ---------------------------------------------------------------- error words
// The error words of the handle operations, translated from DDD status
// words by cdddErrSet.
#define CDDD_ERROR_LIST(X)                                            \
    X(CDDD_ERR_NONE, 0)      /* success */                            \
    X(CDDD_ERR_FAILURE, 1)   /* any failure not named below */        \
    X(CDDD_ERR_NOT_FOUND, 2) /* from DDD_ERR_NOT_FOUND */             \
    X(CDDD_ERR_NO_MEMORY, 3) /* from DDD_ERR_NO_MEMORY */

enum : WORD {
#define CDDD_ERROR_ENUM(name, value) name = value,
    CDDD_ERROR_LIST(CDDD_ERROR_ENUM)
#undef CDDD_ERROR_ENUM
};
// "CDDD_ERR_NOT_FOUND" for 2; "CDDD_?" for a value not in the list.
const char* cddd_ErrorName(WORD error);
// The error word of a DDD status into *error (nothing for a NULL error).
void cdddErrSet(DddError status, WORD* error);

// ---------------------------------------------------------------- the handle
// Opens the printer's description: the data file of its driver
// (DRIVER_INFO_2), then the pre-configuration file of the model (a missing
// one is no failure). NULL for a printer without a data file, a file that is
// not a DDD file, a missing companion or a damaged header.
CdddHandle* cddd_Open(HANDLE hPrinter);
// Closes both files and frees the handle. 1 when both closed cleanly; a
// model without companion answers 0 (and is freed all the same).
BOOL cddd_Close(CdddHandle* handle);
// Frees the handle, its two DFILE objects (without closing them) and its
// pre-configuration data. 0 for NULL.
BOOL cddd_HandleFree(CdddHandle* handle);
// The renderer's temporary handle over its own open pair: copies of the two
// DFILE objects, sharing their images, and no pre-configuration. Release it
// with cddd_HandleFree only, never cddd_Close, while the renderer's files
// are still open. NULL for a NULL argument or without memory.
CdddHandle* cddd_ConvertHandle(const DFILE* main, const DFILE* companion);
// A new copy of the printer driver's data file path; NULL when it has none.
LPWSTR cdddGetFileName(HANDLE hPrinter);
// The file name of library kind `kind` (DDD_DLL_*) of the printer's
// description, opened for the call, as a new string; NULL when the
// description cannot be opened or names none.
LPWSTR cdddGetDllName(HANDLE hPrinter, int kind);

// ---------------------------------------------------------------- defaults and select lists
// The default of a setting with its overrides (ddma_GetDefaultPDEV): a new
// block freed with cdddGetDefaultPDEVFree.
BOOL cdddGetDefaultPDEV(CdddHandle* handle, WORD ddmId, void** value, WORD* error);
BOOL cdddGetDefaultPDEVFree(void* value);
// The default with its type: for a string (6) or a LOGFONT (9) *value is a
// new block (free it with cdddGetDefaultDataFree), for every other type the
// value's bytes zero-extended to 32 bits.
BOOL cdddGetDefaultDataInfo(CdddHandle* handle, WORD ddmId, DWORD_PTR* value, WORD* type, WORD* error);
// Frees a string or LOGFONT default; other types hold nothing. 1.
BOOL cdddGetDefaultDataFree(DWORD_PTR value, WORD type);
// The setting's Option record (read whole) and from it the selection method,
// the item count and its display name (NULL when it has none). method, count
// and name may be NULL. Free the record with cdddSelectItemInfoFree.
BOOL cdddGetSelectItemInfo(CdddHandle* handle, WORD ddmId, WORD* method, DWORD* count, LPCWSTR* name,
                           Option** option, WORD* error);
BOOL cdddSelectItemInfoFree(Option* option);
// The GUIData of item n (n = 0: the setting itself), ddma_GetGUIData. Free it
// with cdddSelectItemDataFree, which also clears the pointer.
BOOL cdddGetSelectItemData(CdddHandle* handle, WORD ddmId, WORD n, GUIData** data, WORD* error);
BOOL cdddSelectItemDataFree(GUIData** data);
// Unpacks a GUIData: its value bytes (NULL when none; for a string the text),
// name, value type and icon (NULL when none). Each output may be NULL.
BOOL cdddGetSelectItemForDataTbl(const GUIData* data, const void** value, LPCWSTR* name, WORD* type,
                                 const IconRawData** icon);
// 1 when the setting has an item with that value (ddma_GetDataX's value
// argument), else 0.
BOOL cdddSearchItemData(CdddHandle* handle, WORD ddmId, const void* value);

// ---------------------------------------------------------------- papers
// The record the item of the setting with that 16-bit value stands for (for
// the paper size, DDM 8, a Paper); *type its category. Free it with
// cdddGetPaperSizeInfoFree. NULL with the error word when none is found.
void* cdddGetPaperSizeInfo(CdddHandle* handle, WORD ddmId, WORD value, WORD* type, WORD* error);
BOOL cdddGetPaperSizeInfoFree(void* paper);
// The size limits, 0.1 mm, of the paper the value stands for; each size
// output may be NULL. 0 with CDDD_ERR_FAILURE when there is no such paper.
BOOL cdddGetPaperSize(CdddHandle* handle, WORD ddmId, WORD value, WORD* lowerWidth, WORD* lowerLength,
                      WORD* upperWidth, WORD* upperLength, WORD* error);
// The lower size of the setting's default paper.
BOOL cdddGetDefaultPaperSize(CdddHandle* handle, WORD ddmId, WORD* width, WORD* length, WORD* error);
// A new copy of the default paper's display name; NULL with the error word.
LPWSTR cdddGetDefaultPaperName(CdddHandle* handle, WORD ddmId, WORD* error);
// 1 when two sizes (0.1 mm) are the same within 1 mm: width with width and
// length with length when both have the same orientation, crosswise otherwise
// (square sizes included).
BOOL cdddIsSamePaperSize(LONG width1, LONG length1, LONG width2, LONG length2);

// The paper matching record of cdddSamePaper.
struct CdddPaper {
    WORD id;     // paper id
    WORD width;  // 0.1 mm
    WORD length; // 0.1 mm
    LPWSTR name; // in the output a new copy, freed by cdddSamePaperFree
};
#define CDDD_SAME_PAPER_ID 1   // by paper id
#define CDDD_SAME_PAPER_SIZE 2 // by size (cdddIsSamePaperSize on the paper's lower size)
#define CDDD_SAME_PAPER_NAME 3 // by display name, exact and case-sensitive
// The first item of the setting whose paper matches `in` by the mode: `out`
// gets the paper's id, lower size and a copy of its name. CDDD_ERR_NOT_FOUND
// when no item matches (any other mode matches nothing); a NULL name in mode
// 3 fails at once.
BOOL cdddSamePaper(CdddHandle* handle, WORD ddmId, int mode, const CdddPaper* in, CdddPaper* out, WORD* error);
// Frees the output's name and clears it.
void cdddSamePaperFree(CdddPaper* paper);

// ---------------------------------------------------------------- model values
// A new copy of the model name of the main file's header.
LPWSTR cdddGetModelName(CdddHandle* handle, WORD* error);
// The model name as a DEVMODE stores it (DDM 259): cut to its field, NUL
// included. What a stored name is compared with.
LPWSTR cdddGetStoredModelName(CdddHandle* handle, WORD* error);
// Printer-information item 5: 2 colour, 1 monochrome, -1 when it is 0 (not
// stated), cannot be read or the handle is NULL.
int cdddGetPrinterColor(CdddHandle* handle);
// Item 7, the colour-management version; -1 when it cannot be read.
int cdddGetICMVersion(CdddHandle* handle);
// Item 4, the maximum copies (0: no limit); 0 when it cannot be read.
int cdddGetMaxCopies(CdddHandle* handle);
