// The operations through which both driver libraries read a model's DDD
// pair: opening and closing the main file with its companion, the file
// information, the printer information, records by category and position
// or id, and accessors of single record fields. The level that speaks in
// DDM ids is built on top of this; nothing here locks (a DFILE carries its
// cursor: one pair is used by one thread at a time).
//
// Results are global memory owned by the caller: records through ddd_Free,
// strings and bitmaps as plain blocks (GlobalFree, or ddd_Free with type 0).
// Accessors hand out pointers into their record, valid while it lives.
// Format gates are tested against the format of the file each record was
// read from, so records of several open models answer each for its own file.
#pragma once

#include "ddd_records.h"

// ---------------------------------------------------------------- opening and closing
// Opens the main file at `path` (its extension must be "DDD", any case) and
// the companion its header names (in the main file's folder), sharing the
// main file's string access. reserved is 0. On any failure every file opened
// so far is closed. DDD_OK; DDD_ERR_FAILURE (bad argument, a missing or bad
// main file or companion); DDD_ERR_NO_MEMORY.
DddError ddd_OpenFile(LPCWSTR path, DWORD reserved, DFILE* main, DFILE* companion);
// Closes the companion, then the main file: the bitwise OR of the two close
// results, so a model without companion answers DDD_ERR_FAILURE.
DddError ddd_CloseFile(DFILE* main, DFILE* companion);
// The header of the file as a new FileInfo record.
DddError ddd_GetFileInfo(DFILE* file, FileInfo** record);

// ---------------------------------------------------------------- printer information
// Element `index` (0-based) of a fixed-size item; elementSize is the item's.
DddError ddd_GetPrinterInfo_orderedItem(DFILE* file, int item, WORD elementSize, WORD index, void* destination);
// That element as a number (elements of 1 to 4 bytes, zero-extended); 0 on
// any failure.
DWORD ddd_GetPrinterInfo_orderedItem_Indirect(DFILE* file, int item, WORD elementSize, WORD index);
// All elements in one new array of count × elementSize bytes (NULL with a
// count of 0 for an empty item).
DddError ddd_GetPrinterInfo_allItems(DFILE* file, int item, WORD elementSize, WORD* count, void** array);
// String element `index` (0-based) of a string item, decoded into a new
// string (empty for an empty element); NULL on failure.
DddError ddd_GetPrinterInfo_orderedString(DFILE* file, int item, WORD index, LPWSTR* string);
LPWSTR ddd_GetPrinterInfo_orderedString_Indirect(DFILE* file, int item, WORD index);

// Library kinds of ddd_GetDLLName.
#define DDD_DLL_COLOR_DATA 1     // data file of the colour engine
#define DDD_DLL_RENDERER 2       // the rendering library
#define DDD_DLL_DOCMANAGEMENT 3  // the document-management library
#define DDD_DLL_COLOR_ENGINE 4   // the colour engine
#define DDD_DLL_DEVICE_QUERY 6   // the device-configuration query library
#define DDD_DLL_QUERY_FILE_1 7   // further files handed to that library
#define DDD_DLL_QUERY_FILE_2 8
// The library file name of a kind (0-9 and 12) as a new string; NULL and
// DDD_ERR_FAILURE for another kind.
DddError ddd_GetDLLName(DFILE* file, int kind, LPWSTR* name);
// which 0: the model's template registry key (item 33); 1: the per-user
// key prefix (item 36).
DddError ddd_GetRegistry(DFILE* file, int which, LPWSTR* string);
// The bitmap (information and bits) of the printer picture, the Image named
// by item 1, with the image's two words; NULL when missing.
BYTE* ddd_GetPrinterLogoBitmap(DFILE* main, DFILE* companion, WORD* word1, WORD* word2);

// ---------------------------------------------------------------- records by category
// The count of the category's offset table in that file; 0 on any failure.
WORD ddd_GetNumOfData(DFILE* file, WORD category);
// Record n (1-based) of the main file's table, read from the file its entry
// selects. DDD_ERR_FAILURE for n = 0 or bad arguments, DDD_ERR_NOT_FOUND
// beyond the count.
DddError ddd_GetDataByIndexX(int load, DFILE* main, DFILE* companion, WORD category, WORD n, void** record);
// The record with that id; with a non-zero item number (categories 3 and 4)
// that item of the Option (type 13 or 14). DDD_ERR_NOT_FOUND when missing.
DddError ddd_GetDataByIDX(int load, DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber,
                          void** record);
// Item n (1-based) of an Option's item list, or with useDefault its default
// item, found by id in category 13 or 14 (*type). DDD_ERR_FAILURE when the
// record is not an Option or n is 0 without useDefault; DDD_ERR_NOT_FOUND
// when the number is 0 or beyond the list.
DddError ddd_GetItemDataByIndexX(int load, int useDefault, DFILE* main, DFILE* companion, const void* option, WORD n,
                                 WORD* type, void** record);
// Only the display name of the record ddd_GetDataByIDX would read, as a new
// string; DDD_ERR_NOT_FOUND when it has none.
DddError ddd_GetNameFromDDD(DFILE* main, DFILE* companion, WORD category, WORD id, WORD itemNumber, LPWSTR* name);
// The display name held in an Option, Tray, Paper, Font or OptionItem (not a
// copy); NULL for other records or no name.
LPCWSTR ddd_GetNameFromData(const void* record);

// ---------------------------------------------------------------- record accessors
// Tray. Sizes are width and length in 0.1 mm.
const POINT* ddd_GetTrayLowerPaper(const void* tray);
const POINT* ddd_GetTrayUpperPaper(const void* tray);
// n is 1-based: DDD_ERR_FAILURE for n = 0 or other records, DDD_ERR_NOT_FOUND
// beyond the count.
DddError ddd_GetAcceptablePaperID(const void* tray, WORD n, const WORD** entry);
DddError ddd_GetAcceptableFeedID(const void* tray, WORD n, WORD* id);
// Input trays (category 5) only.
DddError ddd_GetTrayTRVArg(const void* tray, WORD* value);
// From format 0x200.
DddError ddd_GetTrayDuplexAvailability(const void* tray, BYTE* availability);

// Paper.
const POINT* ddd_GetPaperLower(const void* paper);
const POINT* ddd_GetPaperUpper(const void* paper);
const POINT* ddd_GetImageableSizeLower(const void* paper);
const POINT* ddd_GetImageableSizeUpper(const void* paper);
DddError ddd_GetMarginDefault(const void* paper, const POINT** first, const POINT** second);
// 0 for other records.
WORD ddd_GetPortraitArg(const void* paper);
// From format 0x200; the limits are zero when the paper names none.
DddError ddd_GetPaperDuplexAvailability(const void* paper, BYTE* availability, const POINT** upper,
                                        const POINT** lower);

// Font.
DddError ddd_GetSubstFontName(const void* font, WORD n, LPCWSTR* name);
// Read with the load flag 1 only; NULL / 0 for other records.
const BYTE* ddd_GetQFMData(const void* font);
DWORD ddd_GetQFMSize(const void* font);
// Font and OmbqQuery: the typed values. The value of ddd_GetDataEx is the
// string itself for type 6, else the value's bytes.
DddError ddd_GetNumOfDataEx(const void* record, WORD* count);
DddError ddd_GetDataEx(const void* record, WORD n, WORD* size, WORD* type, const void** value);

// Tolm record.
LPCWSTR ddd_GetTOLMCommand(const void* tolm);
LPCWSTR ddd_GetTOLMArgument(const void* tolm);
// Paper and Tolm from format 0x500, Font from 0x100, OmbqQuery (its flags)
// from 0x1000; DDD_ERR_FAILURE otherwise.
DddError ddd_GetAdditionalFlag(const void* record, WORD* flag);

// PaperType, from format 0x200.
DddError ddd_GetPaperTypeDuplexAvailability(const void* paperType, BYTE* availability);

// Favorite, from format 0x300. The value points at the setting's inline
// value: for strings at the string pointer, for values longer than 4 bytes
// at their bytes. DDD_ERR_FAILURE on bad arguments, DDD_ERR_NOT_FOUND beyond
// the count.
DddError ddd_GetFavoriteSettingNum(const void* favorite, WORD* count);
DddError ddd_GetFavoriteSetting(const void* favorite, WORD n, WORD* ddmId, WORD* size, WORD* type,
                                const void** value);

// OmbqQuery: attribute name n (1-based).
DddError ddd_GetQueryString(const void* query, WORD n, LPCWSTR* string);

// ImCondition: its position and the bitmap of the Image it names (a new
// block); every output zeroed on failure.
DddError ddd_GetImageFromImageCondition(DFILE* main, DFILE* companion, const void* condition, SHORT* x, SHORT* y,
                                        BYTE** bitmap);

// The device kind of a model, a driver utility over the description: from
// printer-information item 23 of its main file, 0 (a printer) gives 1, 1 (a
// fax-capable device) gives 2, any other value 0. A model without the item is a printer; no file at all gives 0.
#define VQ_DEVICE_PRINTER 1
#define VQ_DEVICE_FAX 2
int vqLib_WhatDevice(DFILE* ddd, DFILE* companion);

