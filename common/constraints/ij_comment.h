// The job-information comment: the block of "@PJL COMMENT VQJOBINFO " lines
// that ends a job and describes it as it was printed (PDL, job and storage
// type, copies, duplex, N-up, poster, booklet, page order, slip sheets,
// toner saving, page counts and one line per page). A list collects the
// values item by item and the page records in a paged array; the writer
// turns them into text in pieces of a bounded buffer.
//
// Memory: lists and arrays are global memory owned by their creator.
#pragma once

#include "win32.h"

// ---------------------------------------------------------------- the paged array
// Records of one size kept in blocks of at most 64,000 bytes.
struct IJ_Array;

IJ_Array* IJ_aInit(DWORD capacity, DWORD recordSize, DWORD growth);
void IJ_aEnd(IJ_Array* array);
DWORD IJ_aNum(const IJ_Array* array);
// Makes record `index` (1-based) current: the index, 0 when it is above the count.
DWORD IJ_aLocate(IJ_Array* array, DWORD index);
DWORD IJ_aGetIndex(const IJ_Array* array);
// The current record's address, NULL when none.
void* IJ_aAddr(const IJ_Array* array);
// Copies the current record; 1, 0 when none.
int IJ_aGet(const IJ_Array* array, void* destination);
// Appends a zeroed record and makes it current: its index, 0 on failure
// (the array unchanged).
DWORD IJ_aAppend(IJ_Array* array);

// ---------------------------------------------------------------- the list
struct IJ_List;

// Colour modes of a page record.
enum : int { IJ_COLOR_UNKNOWN = 0, IJ_COLOR_COLOR = 1, IJ_COLOR_MONOCHROME = 2, IJ_COLOR_EMPTY = 3 };
// PDL index of PCL XL.
constexpr int IJ_PDL_PCLXL = 3;
// The piece buffer of the renderer's trailer.
constexpr DWORD IJ_PIECE_BYTES = 513;
// Status bit: a required item was missing or a page lacked its paper size.
constexpr WORD IJ_STATUS_LACKING = 0x1;

// A zeroed list with its page array, LF line ends, and the items VERSION,
// BEGIN and END set; NULL when memory runs out.
IJ_List* IJ_lInit(DWORD initialPages, DWORD pageGrowth);
void IJ_lEnd(IJ_List* list);
// CR LF line ends when flag is nonzero, else LF.
void IJ_lSetCRPut(IJ_List* list, int flag);

// Job items; each stores its value and marks its item. 1, 0 for a NULL list
// (or a NULL version text).
int IJ_lSetPdlType(IJ_List* list, int index, LPCSTR version);
int IJ_lSetJobType(IJ_List* list, int type);
int IJ_lSetStoredType(IJ_List* list, int type);
int IJ_lSetJobCopies(IJ_List* list, int copies);
int IJ_lSetPageCopies(IJ_List* list, int copies);
int IJ_lSetDuplexType(IJ_List* list, int type);
int IJ_lSetNUp(IJ_List* list, int nup);
int IJ_lSetPoster(IJ_List* list, int poster);
int IJ_lSetBooklet(IJ_List* list, int type, int threshold);
int IJ_lSetPageOrder(IJ_List* list, int order);
int IJ_lSetSlipSheet(IJ_List* list, int slip);
int IJ_lSetTonerSave(IJ_List* list, int save);
int IJ_lSetLogicalPages(IJ_List* list, DWORD pages);

// Page records: appended in page order, the setters act on the current one
// (1, 0 when there is none or the text is NULL).
DWORD IJ_lAppendPage(IJ_List* list); // its index, 0 on failure
DWORD IJ_lGetIndex(const IJ_List* list); // 0 = none
int IJ_lSetPaperSize(IJ_List* list, LPCSTR text); // at most 15 characters kept
int IJ_lSetColorMode(IJ_List* list, int mode);
int IJ_lSetColors(IJ_List* list, int count);
int IJ_lSetInTray(IJ_List* list, DWORD tray);

// The writer, resumable: fills buffer (size bytes, no NUL) with whole lines
// and answers the bytes written; *more is 1 while lines remain (call again
// with an emptied buffer), 0 after the last. *status gets IJ_STATUS_ bits.
// -1 (and *more 0, the cursor reset) for NULL arguments and for a line that
// does not fit an empty buffer.
int IJ_lGetComment(IJ_List* list, LPSTR buffer, DWORD size, int* more, WORD* status);
