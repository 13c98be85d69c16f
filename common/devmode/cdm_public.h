// The public DEVMODE fields: their item handlers (ids 6-25 but the papers;
// the record identity is cdm_handlers'), the fields the driver supports on
// each Windows family, and the settings kept in step with them:
// colour with colour mode, TrueType option with font substitution, ICM method
// with colour matching, the DM_ field bits with the items that switch them,
// input bin with default source, the mask of colour-adjusted object groups,
// the font threshold with the resolution; the model's colour capability and
// the fixed stamp colours. The settings kept in step are read and written in
// the caller's TRVDEVMODE (and printer data) in place through the settings
// access, by DDM id. It decides nothing about papers (cdm_paper), looks up no item table
// (cdm_tables) and runs no chain (the adjustments after a merge are
// cdm_merge's).
//
// Results of the settings kept in step: 1 done, 0 when an item cannot be
// read or written; steps done before a failing write stay done.
#pragma once

#include "cdm_handlers.h"

// ---------------------------------------------------------------- DEVMODE fields
// The Windows families of the field masks, in table order.
enum : int {
    CDM_FAMILY_WIN95 = 0,   // osVer code 257
    CDM_FAMILY_WIN98 = 1,   // 258: Windows 98 and Me
    CDM_FAMILY_NT4 = 2,     // 513
    CDM_FAMILY_WIN2000 = 3, // 514: Windows 2000 and later
    CDM_FAMILY_COUNT = 4,
};
// Bits of a family's mask.
#define CDM_FIELD_DEFAULT 1  // set in the default dmFields
#define CDM_FIELD_ACCEPTED 2 // taken from an application's DEVMODE
#define CDM_FIELD_NEEDS_ICM 4 // only with image colour management available

// One DEVMODE field the driver supports (16 bytes).
struct CdmFieldType {
    DWORD dwField; // DM_* bit
    WORD wDdmId;
    WORD wMask[CDM_FAMILY_COUNT]; // CDM_FIELD_* per family
    WORD wReserved;               // 0
};
static_assert(sizeof(CdmFieldType) == 16, "CdmFieldType");
// 16 rows, ended by a zero row.
extern const CdmFieldType cdmFieldTypeTbl[16 + 1];

// The DM_ bits of the fields the driver supports on this system with the
// requested mask bit (CDM_FIELD_DEFAULT or CDM_FIELD_ACCEPTED); the fields
// that need colour management only when the system has it and the model names
// a colour-management version. 1 with *fields; 0 on a system outside the four
// families, when the system cannot be asked, or for a NULL output.
int cdmGetFields(CdddHandle* cddd, DWORD* fields, WORD mask);

// ---------------------------------------------------------------- item handlers
int cdmFields(CdddHandle* cddd, WORD op, WORD id, void* block);        // 6: the default fields
int cdmOrientation(CdddHandle* cddd, WORD op, WORD id, void* block);   // 7: 1 or 2
int cdmScale(CdddHandle* cddd, WORD op, WORD id, void* block);         // 11: above 0
int cdmCopies(CdddHandle* cddd, WORD op, WORD id, void* block);        // 12: 1 to the model's maximum
int cdmDefaultSource(CdddHandle* cddd, WORD op, WORD id, void* block); // 13: above 0
// 15: 1 or 2, from the defaults of colour mode and colour capability (the
// block's numberDefault; without it, colour).
int cdmColor(CdddHandle* cddd, WORD op, WORD id, void* block);
int cdmDuplex(CdddHandle* cddd, WORD op, WORD id, void* block);    // 16: 1, 2 or 3
int cdmTTOption(CdddHandle* cddd, WORD op, WORD id, void* block);  // 17: 1-4
int cdmCollate(CdddHandle* cddd, WORD op, WORD id, void* block);   // 18: 0 or 1
int cdmIcmMethod(CdddHandle* cddd, WORD op, WORD id, void* block); // 22: 1; 1-4 valid
int cdmIcmIntent(CdddHandle* cddd, WORD op, WORD id, void* block); // 23: 1-4 valid
int cdmMediaType(CdddHandle* cddd, WORD op, WORD id, void* block); // 24, 25: any application value

// ---------------------------------------------------------------- colour
// dmColor from the colour mode (270) and the colour capability (345):
// DMCOLOR_MONOCHROME when both are 1, else DMCOLOR_COLOR. 1 / 0.
int cdmGetColorFromColorCapability(TRVDEVMODE* dm, PrinterData* pd, SHORT* color);
// Writes that dmColor (15) and sets DM_COLOR.
int cdmColorCapabilityTodmColor(TRVDEVMODE* dm, PrinterData* pd);
// dmICMMethod (22): DMICMMETHOD_SYSTEM when colour matching (293) is 3, else
// DMICMMETHOD_NONE; sets DM_ICMMETHOD.
int cdmIcmModeToIcmMethod(TRVDEVMODE* dm, PrinterData* pd);
// The model's colour capability (cdddGetPrinterColor): 2 colour, 1
// monochrome, -1 when it cannot be told.
int cdmGetPrinterColor(CdddHandle* cddd);

// ---------------------------------------------------------------- fonts and resolution
// Direction DDM_TTOPTION (17): the font kind (292) follows dmTTOption: 1
// when dmTTOption is 1, else 2 when it is not 0, else 0. Any other
// direction: dmTTOption follows the font kind: 1 when it is 1, else 3.
int cdmConvertTTOptionAndFontType(TRVDEVMODE* dm, PrinterData* pd, WORD direction);
// Below 600 x 600 (item 14, compared as unsigned 32-bit) the resolution
// setting (346) becomes 0.
int cdmResolutionToFontThreshold(TRVDEVMODE* dm, PrinterData* pd);

// ---------------------------------------------------------------- field bits
// DM_SCALE set while application zoom (1324) is 1, cleared otherwise.
int cdmApplicationZoomToDmScale(TRVDEVMODE* dm);
// DM_PAPERLENGTH and DM_PAPERWIDTH set while item 1331 is 1, cleared otherwise.
int cdmEnableDmPaperWidthLength(TRVDEVMODE* dm);

// ---------------------------------------------------------------- input bin and default source
// The input bin (265) that lets the default source decide the tray.
constexpr LONG CDM_INPUTBIN_BY_SOURCE = 258;
// While the link (457) is set and the `from` item differs from `excluded`,
// its value is written into the `to` item; nothing otherwise. 1 / 0.
int cdmConvertInputBinAndDefaultSource(TRVDEVMODE* dm, PrinterData* pd, LONG excluded, WORD from, WORD to);
// Input bin (265) to default source (13), except input bin 258.
int cdmInputBinToDefaultSource(TRVDEVMODE* dm, PrinterData* pd);
// Default source (13) to input bin (265), except DMBIN_FORMSOURCE.
int cdmDefaultSourceToInputBin(TRVDEVMODE* dm, PrinterData* pd);

// ---------------------------------------------------------------- colour adjustments
// Item 273 becomes the mask of the object groups with a nonzero adjustment:
// with per-object adjustment (1314) bit 1 for 275, 279 or 283, bit 2 for 276,
// 280 or 284, bit 4 for 277, 281 or 285; without it 7 when any of 274, 278
// and 282 is nonzero, else 0.
int cdmAdjustObjectSet(TRVDEVMODE* dm, PrinterData* pd);

// ---------------------------------------------------------------- stamp colours
#define CDM_STAMP_COLORS 7     // fixed colours, selections 1-7
#define CDM_STAMP_SELECTIONS 8 // selection 8: the user's own colour
extern const BYTE cdmStampSelectTbl[CDM_STAMP_SELECTIONS];
extern const COLORREF cdmStampColorTbl[CDM_STAMP_COLORS];
// The fixed colour of a stamp: with index -1 the colour of `selection`
// (found in cdmStampSelectTbl), else the colour at `index`. 1 with *colour
// for an index (given or found) of 0-6; 0 otherwise (selection 8 included)
// and for a NULL output.
int cdmStampColorGet(DWORD selection, COLORREF* colour, int index);
