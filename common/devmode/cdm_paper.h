// Papers of a DEVMODE: finding the paper it means among the spooler's forms,
// the device description's papers and the 20 user-defined paper slots, and
// writing paper size, width, length and form name so that they agree; the
// slots' items and names; and the item handlers of the paper fields and of
// the slots. Sizes are in tenths of a millimetre (DEVMODE units); spooler
// forms, in thousandths, are divided by 100.
//
// Paper ids: a spooler form's id is its position in the spooler's form list
// plus 1 (built-in form n is paper size n); DMPAPER_USER (256) is a custom
// size; the slots have the ids of vqLib_GetUsrDefPapID. The custom-size range
// is that of the device description's paper 262.
//
// A DEVMODE handed in by an application is read within what it declares
// (cdm_DevmodeHolds); its form name need not end in its field. It asks the
// spooler and the device description anew on every search and caches
// nothing. It looks up no item table (cdm_tables) and keeps no other setting
// in step (cdm_public).
#pragma once

#include "cdm_handlers.h"

// ---------------------------------------------------------------- the paper of a search
// A paper wanted by a search and the paper it finds.
struct CdmPaperDesc {
    WORD id;         // paper id
    WORD width;      // 0.1 mm
    WORD length;     // 0.1 mm
    LPWSTR formName; // wanted: the form name or NULL; found: a new global block or NULL
                     // (no form name), freed by the caller with cdmPaperDescFree
};
// Frees a found paper's form name and clears it.
void cdmPaperDescFree(CdmPaperDesc* paper);

// The paper id of a custom size and of the description's custom-size paper.
#define CDM_PAPER_CUSTOM DMPAPER_USER
#define CDM_PAPER_CUSTOM_RANGE 262

// ---------------------------------------------------------------- user-defined slots
// The number of slots: 20.
int cdmGetMaxDefineNum(void);
// For a slot's paper id (the value at `paperValue`, of DDMType `type`): the
// DDM ids of its width, length and name, and its default name in `name`
// (cchName characters with the NUL). Each output may be NULL. 1, or 0 for
// any other paper.
int cdmSearchDefineId(const void* paperValue, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId, LPWSTR name,
                      int cchName);

// The request of cdmSearchDefineInfo.
struct CdmDefineInfoRequest {
    TRVDEVMODE* dm;         // may be NULL: the slots live in the printer data
    PrinterData* pd;
    const void* paperValue; // the paper id, as cdmSearchDefineId reads it
    WORD type;
    CdmPaperDesc* paper;    // out: the slot's id, width and length; formName points at `name`
    LPWSTR name;            // out: the slot's display name, cut to cchName characters with the NUL
    int cchName;
};
// A slot paper's width, length and display name read from the printer data.
// 1, or 0 for any other paper, an unreadable item or a NULL output.
int cdmSearchDefineInfo(const CdmDefineInfoRequest* request);

// Modes of cdmSearchDefineFormName.
#define CDM_DEFINE_NAMES_STORED 1  // the display names of items 5929-5948
#define CDM_DEFINE_NAMES_DEFAULT 2 // the slots' default names
// The request of cdmSearchDefineFormName.
struct CdmDefineNameRequest {
    TRVDEVMODE* dm;  // may be NULL
    PrinterData* pd; // needed for CDM_DEFINE_NAMES_STORED
    LPCWSTR name;
    int mode;
};
// 1 when the name begins with a slot's name (compared over the slot name's
// length); 0 otherwise, for another mode or a NULL name. A slot whose name
// is empty is passed over: an empty prefix would match every name.
int cdmSearchDefineFormName(const CdmDefineNameRequest* request);

// ---------------------------------------------------------------- sizes
// 1 for a custom size (DMPAPER_USER) with a nonzero width and length.
int cdmCheckDmPaperUser(const CdmPaperDesc* paper);

// The query of cdmGetPaperSize.
struct CdmPaperSizeQuery {
    CdddHandle* cddd;
    WORD paperId; // the id of a paper record of the description
    WORD* minWidth;
    WORD* minLength;
    WORD* maxWidth;
    WORD* maxLength; // each output may be NULL
};
// The paper record's lower and upper imageable size, each plus the paper's
// two default margins (width: left and right; length: top and bottom).
// 1 / 0: no such record, no imageable size or margins, or a sum that does
// not fit 16 bits.
int cdmGetPaperSize(const CdmPaperSizeQuery* query);

// ---------------------------------------------------------------- searches
// Kinds of a search.
#define CDM_SEARCH_SIZE 1 // by width and length
#define CDM_SEARCH_ID 2   // by paper id (form number)
#define CDM_SEARCH_NAME 4 // by form name

// What a search looks at: the printer's description, its printer data (the
// slots' display names) and the spooler's form list (MyEnumForms).
struct CdmPaperSearch {
    CdddHandle* cddd;
    PrinterData* pd; // may be NULL: no slot has a display name then
    const FORM_INFO_1W* forms;
    DWORD count;
};
// A form whose name does not fit dmFormName, or whose size in tenths of a
// millimetre is 0 or beyond a DEVMODE's 16-bit fields, is never found as
// itself: a DEVMODE could not hold it. Found by id or name, such a form of a
// size in the custom-size range still gives that custom size.

// Among the forms of the wanted size (cdddIsSamePaperSize), the first that
// the description knows by name (cdddSamePaper) of: the form of the wanted
// id (CDM_SEARCH_ID in `kinds`); the form of the wanted name
// (CDM_SEARCH_NAME, a non-empty name that does not begin with a slot's
// display name); any such form in the spooler's order. Found: the form's id,
// size and name. None: within the custom-size range (bounds included) a
// DMPAPER_USER of the wanted size and no name. 1 found, 0 not.
int cdmFormSearchBySize(const CdmPaperSearch* search, const CdmPaperDesc* wanted, DWORD kinds,
                        CdmPaperDesc* found);
// The first form of the wanted id (CDM_SEARCH_ID) or of the wanted,
// non-empty name (CDM_SEARCH_NAME) when cdmIsFormDataInDDD accepts it;
// else, when its size lies in the custom-size range, a DMPAPER_USER of that
// size. 1 found, 0 not.
int cdmFormSearch(const CdmPaperSearch* search, const CdmPaperDesc* wanted, DWORD kind, CdmPaperDesc* found);
// Whether the description can print form `formId`: a built-in form
// (FORM_BUILTIN) or a form whose name it knows is found as it is; a form
// whose size matches a description paper (cdddSamePaper by size) is found
// as the form of that paper's name. 1 with `found`, 0 otherwise.
int cdmIsFormDataInDDD(const CdmPaperSearch* search, DWORD formId, CdmPaperDesc* found);
// One search over the printer's forms: by size alone when `kinds` asks for
// it, else by id and then by name. 1 found; 0 not found, also when the forms
// cannot be listed or memory is short.
int cdmFormSearchFromPaperInfo(CdddHandle* cddd, HANDLE hPrinter, PrinterData* pd, const CdmPaperDesc* wanted,
                               DWORD kinds, CdmPaperDesc* found);

// ---------------------------------------------------------------- writing the paper fields
// The request of cdmCheckAndModifyPaper.
struct CdmPaperFixRequest {
    CdddHandle* cddd;
    TRVDEVMODE* target; // NULL: in place, the source is the target
    DEVMODEW* source;   // an application's DEVMODE (only read) or, in place, the driver's
    PrinterData* pd;
    HANDLE hPrinter;
    DWORD fields; // the source's fields: which kinds the search tries
};
// Searches the source's paper (paper size, width, length, form name and item
// 1331): the search needs one of DM_PAPERSIZE, DM_PAPERLENGTH, DM_PAPERWIDTH
// and DM_FORMNAME in `fields`; a DMPAPER_USER with a size searches by size
// only, otherwise DM_PAPERLENGTH or DM_PAPERWIDTH asks for a size search,
// which decides alone, DM_PAPERSIZE for one by id and DM_FORMNAME by name.
// Found: length, width, paper id and (when it has one) form name go to the
// target, whose dmFields gains the DM_FORMNAME and DM_PAPERSIZE bits of
// `fields`, DM_PAPERLENGTH and DM_PAPERWIDTH when 1331 is set, and for a
// DMPAPER_USER both size bits while losing DM_FORMNAME. Not found: in place,
// the printer's own paper (cdmPaperInfoDefaultSet); otherwise the target as
// it was. 1 / 0 (an item that cannot be read or written).
int cdmCheckAndModifyPaper(const CdmPaperFixRequest* request);
// Paper size, length, width and form name (8, 9, 10, 19) taken from the
// printer's own DEVMODE (PRINTER_INFO_2). 1 / 0, also for a printer without
// one.
int cdmPaperInfoDefaultSet(CdddHandle* cddd, TRVDEVMODE* dm, PrinterData* pd, HANDLE hPrinter);

// The request of cdmConvertPaperSize_NT.
struct CdmConvertPaperRequest {
    CdddHandle* cddd;
    HANDLE hPrinter;
    TRVDEVMODE* dm;
    PrinterData* pd;
};
// Names the paper of dmPaperSize: a slot's paper by its default name, a
// description paper by its display name (cut to the field), then searches
// it by that name in place; a built-in form keeps its name for the search by
// id to write. 0 without description, for an unreadable item or a paper
// none of these knows; else cdmCheckAndModifyPaper's answer.
int cdmConvertPaperSize_NT(const CdmConvertPaperRequest* request);

// ---------------------------------------------------------------- item handlers
int cdmPaperLength(CdddHandle* cddd, WORD op, WORD id, void* block);  // 9: of the default paper
int cdmPaperWidth(CdddHandle* cddd, WORD op, WORD id, void* block);   // 10: of the default paper
int cdmFormName(CdddHandle* cddd, WORD op, WORD id, void* block);     // 19: the default paper's name
int cdmDefineWidth(CdddHandle* cddd, WORD op, WORD id, void* block);  // 5889-5908: A4's width
int cdmDefineLength(CdddHandle* cddd, WORD op, WORD id, void* block); // 5909-5928: A4's length
int cdmDefineName(CdddHandle* cddd, WORD op, WORD id, void* block);   // 5929-5948: the slot's default name
