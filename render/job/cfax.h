// The send sheet of a PC-fax job: its text lines laid out from the layout
// tables (the send number, the addressee, the sender and the comment, from
// the recipient record and the send sheet's settings), wrapped at whole
// characters of the ANSI code page, and written as the sheet's byte-coded
// command stream; the form overlay of the user's fax form and the default
// fax form file of the model.
//
// Every text is bounded by the field it is copied into: a line holds at
// most FAX_SHEET_PIECE_BYTES bytes of the ANSI code page, cut between
// characters, never inside a double-byte one.
//
// Not here: when a send sheet is due and where its bytes go (jobctrl and
// joboutput).
#pragma once

#include "faxctrl.h"
#include "win32.h"

struct PDEV;
struct PAPERINFO;

constexpr int FAX_SHEET_LINES = 40;          // lines of a send sheet at most
constexpr int FAX_SHEET_TEXT_CHARS = 129;    // a line's text with its NUL
constexpr int FAX_SHEET_PIECE_BYTES = 127;   // ANSI bytes of a line's text at most
constexpr int FAX_SHEET_LABEL_CHARS = 50;    // a label string at most

// One line of the sheet.
struct FAXSHEETLINE {
    SHORT x;        // tenths of a millimetre from the left edge
    SHORT y;        // tenths of a millimetre from the top edge
    SHORT size;     // tenths of a point
    SHORT font;     // 1 or 2
    WCHAR text[FAX_SHEET_TEXT_CHARS];
};

// One row of a layout table.
struct FAXSHEETROW {
    SHORT kind;     // FAXROW_*
    SHORT stringId; // the label's resource string
    SHORT font;     // 1 or 2
    SHORT xMode;    // 1 right-aligned at x
    SHORT yMode;    // 2 baseline-corrected
    SHORT size;     // tenths of a point
    SHORT x, y;     // tenths of a millimetre
    SHORT bytes;    // ANSI bytes per line
    SHORT lines;    // lines at most
    SHORT step;     // tenths of a millimetre between lines
};

// Row kinds.
enum : SHORT {
    FAXROW_SENDNUMBER = 0,
    FAXROW_LABEL = 1,
    FAXROW_NAME = 2,         // the addressee's or the sender's name
    FAXROW_TITLE = 3,
    FAXROW_TEXT2 = 4,        // the addressee's second name text or the sender address
    FAXROW_SECOND_TITLE = 5,
    FAXROW_SENDER_TEXT3 = 6,
    FAXROW_NUMBER_LABEL = 7,
    FAXROW_NUMBER = 8,       // the fax number or the sender's fourth text
    FAXROW_HEADER1 = 9,
    FAXROW_HEADER2 = 10,
    FAXROW_END = 11,
};

// The wrapped pieces of one text.
struct FAXSHEETPIECES {
    int count;
    WCHAR text[16][FAX_SHEET_TEXT_CHARS];
};

// The sheet's lines for the recipient record (FAX_ADDRESS_INFO_BYTES) under
// the settings: 1 with *count lines in `lines` (room for FAX_SHEET_LINES),
// 0 for a NULL argument.
int GetCoverSheetInfo(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit,
                      FAXSHEETLINE* lines, int* count);
// The lines of one row's text appended to the table (*count lines so far,
// never past FAX_SHEET_LINES). 1; 0 for a NULL argument or a full table.
int MakeStringTable(LPCWSTR text, const FAXSHEETROW* row, FAXSHEETLINE* lines, int* count);
// Splits text (converted to the ANSI code page) into pieces of at most
// bytesPerLine bytes, at most linesMax pieces: CR LF ends a piece (the pair
// is dropped), a character that would pass the limit starts the next piece;
// what is left after linesMax pieces is dropped. 1; 0 for a NULL argument
// or a limit below 1.
int MakeStringList(LPCWSTR text, int bytesPerLine, int linesMax, FAXSHEETPIECES* pieces);
// Appends an ANSI piece of at most FAX_SHEET_PIECE_BYTES bytes as wide text.
// 1; 0 for a longer piece or a full list.
int SetLineString(const char* piece, int bytes, FAXSHEETPIECES* pieces);

// The byte size the sheet's command stream needs at most (its exact size
// for single-byte texts), or -1.
int cfax_SendSheetStringSize(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit);
// Writes the sheet's command stream (clip, drawing modes, colour, and per
// line font, size and text) into out, which has cfax_SendSheetStringSize
// bytes. Bytes written, or -1 (a line whose characters have no width in the
// font fails the stream).
int cfax_getSendSheetString(const BYTE* recipient, const FAXCOVERSHEETINFO* cover, const FaxPrefixInfo* lineKit,
                            PDEV* pdev, const PAPERINFO* sheetPaper, BYTE* out);
// The form overlay of the user's fax form (the base name of the form file
// DDM 1830): its bytes, or -1 without a name or for a name of more than 256
// ANSI bytes.
int cfax_FaxFormSize(PDEV* pdev);
int cfax_getFaxForm(PDEV* pdev, BYTE* out);
// The model's default fax form file (printer-information string 31, in the
// driver folder) opened for reading; INVALID_HANDLE_VALUE when it is
// missing or its name is not a plain file name.
HANDLE cfax_DefaultFaxFormHandle(PDEV* pdev);
// Reads up to `count` bytes of the form into out. Bytes read; 0 at the end
// and -1 on a read error, the file then closed.
int cfax_getDefaultFaxForm(HANDLE file, DWORD count, BYTE* out);
