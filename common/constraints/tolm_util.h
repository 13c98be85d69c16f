// The vocabulary and the pieces shared by the job-control (Tolm) command
// writer and its formatters: the head's parameter record, the context a
// formatter gets, the memory of the repeat rule, the error codes, the text
// writers, the value reads by DDM id, the condition walk of a command record,
// the generic formatter, and the character checks and cutting of names.
//
// Output is 8-bit text in the active ANSI code page. Every writer gets its
// destination and the bytes left there (`room`, the terminating NUL
// included): a piece is copied with its NUL, so the text always ends in a NUL,
// and its length without the NUL is the result. A piece that does not fit is
// not written and answers TOLM_ERR_OVERFLOW.
#pragma once

#include "ddd_records.h"
#include "trv_records.h"
#include "win32.h"

#include <cstddef>

// ---------------------------------------------------------------- errors
// All negative; 0 and positive results are byte counts.
enum : int {
    TOLM_ERR_RECORD = -110,        // reading or releasing a command record failed
    TOLM_ERR_NO_COMMAND = -120,    // a record without command text
    TOLM_ERR_NO_ARGUMENT = -130,   // a record with neither hint nor argument text
    TOLM_ERR_BASE_SIZE = -140,     // printer-information item 2 is 0 or less
    TOLM_ERR_OPERATOR = -160,      // comparison operator code outside the table
    TOLM_ERR_TYPE = -170,          // a value type the comparison or formatting does not support
    TOLM_ERR_OPERATOR_TYPE = -175, // operator other than equal / not equal on a boolean or string
    TOLM_ERR_ACCESS = -210,        // the settings access failed, or an unsupported type was asked for
    TOLM_ERR_HINT_TYPE = -220,     // hinted item of a type outside 1-8 and 10
    TOLM_ERR_SIZE = -230,          // the item's size does not match its type
    TOLM_ERR_COPY = -310,          // copying text failed
    TOLM_ERR_LENGTH = -320,        // negative text length
    TOLM_ERR_OVERFLOW = -330,      // the text does not fit the caller's buffer
    TOLM_ERR_CONVERT = -340,       // conversion to ANSI failed (no memory)
    TOLM_ERR_RANGE = -410,         // the DDM id lies in no known range
    TOLM_ERR_COND_TYPE = -420,     // a condition's type differs from the item's type
    TOLM_ERR_KEY = -440,           // attribute record without "=" in its argument; NULL fax argument
    TOLM_ERR_LIBRARY = -510,       // the document-management library or a function of it is missing or failed
    TOLM_ERR_UNRESOLVED = -610,    // a value, paper, destination or fax text did not resolve
    TOLM_ERR_NO_VALUE = -620,      // a hinted command without a usable value
};

// ---------------------------------------------------------------- capability flags
// Bits of the model's capability flag word (printer-information item 26).
enum : DWORD {
    TOLM_FLAG_DBCS_DOCNAME = 0x2,     // double-byte document names of up to 24 bytes (else 12, single-byte)
    TOLM_FLAG_NUP_LIBRARY = 0x4,      // the N-up attribute comes from the document-management library
    TOLM_FLAG_HOST_LIBRARY = 0x8,     // the host address attribute comes from it
    TOLM_FLAG_OWNER_BIN = 0x10,       // input-bin rule of the job owner attribute
    TOLM_FLAG_COPIES_ONE = 0x30000,   // both bits: the copies command may be forced to 1
    TOLM_FLAG_PJL = 0x40000,          // PJL dialect; clear: the bare dialect
    TOLM_FLAG_BOOKLET_COUNT = 0x4000000, // the device takes the booklet surface count
};

// The capability flag word of a model (0 when the item is missing).
DWORD tolmUtil_GetFlags(DFILE* ddd);

// ---------------------------------------------------------------- records
// The fax destinations one head is for.
struct TolmFaxRange {
    WORD first;              // first destination index, 0-based
    WORD last;               // last destination index, inclusive
    const BYTE* faxAddress;  // the fax address blob ("TLVN001")
    DWORD faxAddressSize;    // its bytes
};

// The parameter record of a head, filled by its caller.
struct TolmParam {
    TRVDEVMODE* settings;      // the job's settings
    PrinterData* printerData;  // the printer's settings
    DWORD jobIdValid;          // 1 when jobId is valid
    char jobId[50];            // document-monitor job id, ANSI, NUL-terminated
    WCHAR jobOwner[65];        // the job owner the renderer found; not read by the writer
    LPCWSTR documentName;      // the job's document name; may be NULL
    DWORD fixedGroup;          // nonzero: the fixed command group is written at the "%" record
    const TolmFaxRange* faxRange; // NULL, or the fax destinations of this head
    HANDLE printer;            // spooler printer handle (user-defined forms)
    WORD bookletSurfaces;      // booklet paper surfaces, 0 = not yet known
    DWORD bktpOffset;          // out: offset of the booklet surface placeholder, 0 = none
};

// What the head writer hands every formatter.
struct TolmCommandContext {
    TolmParam* param;
    DFILE* ddd;
    DFILE* ddd2;
    HMODULE library; // the document-management library; NULL until first needed
    DWORD flags;     // the capability flag word
};

// Texts of this many characters or more are not remembered by the repeat rule.
constexpr int TOLM_REPEAT_CHARS = 128;

// The memory of the repeat rule, one per head; all zero at the start.
struct TolmRepeatState {
    DWORD lastPassed;                   // 1 when the last remembered record was written
    WCHAR command[TOLM_REPEAT_CHARS];   // the command slot
    WCHAR argument[TOLM_REPEAT_CHARS];  // the argument slot: attribute key or argument text
    WORD mode;                          // TOLM_MODE_* bits
};
enum : WORD {
    TOLM_MODE_FORM_REGISTRATION = 0x1, // DDM 336 is 1
};

// ---------------------------------------------------------------- fixed texts
// The universal exit: ESC "%-12345X" (9 bytes).
extern const char kTolmUniversalExit[];
constexpr int TOLM_UEL_BYTES = 9;
// The command delimiter, LF in both dialects.
constexpr char TOLM_DELIMITER = '\n';
// The attribute wrapper of the PJL dialect.
extern const WCHAR kTolmJobAttr[]; // u"@PJL SET JOBATTR="

// ---------------------------------------------------------------- writers
// The ANSI text with its NUL; its length. TOLM_ERR_COPY for a NULL text or
// destination, TOLM_ERR_LENGTH for a negative length, TOLM_ERR_OVERFLOW when
// it does not fit.
int tolmUtil_WriteStringToBufferMB(LPCSTR text, char* dst, size_t room);
// The wide text converted to ANSI (TOLM_ERR_CONVERT when that fails), then
// as above.
int tolmUtil_WriteStringToBuffer(LPCWSTR text, char* dst, size_t room);
// The command immediately followed by the value, no separator: the first
// negative result of the two pieces, else the sum.
int tolmUtil_WriteCommandDirect(LPCWSTR command, LPCWSTR value, char* dst, size_t room);
// The universal exit (9).
int tolmUtil_WriteUniversalExit(char* dst, size_t room);
// The delimiter as a wide string into out (room for 2 characters); 1.
int tolmUtil_GetCommandDelimiter(DFILE* ddd, DFILE* ddd2, LPWSTR out);

// ---------------------------------------------------------------- values
// Reads DDM item `id` from the settings and printer data of `param` and
// stores it by `type`: types 1, 4, 5 and 10 as 4 bytes, 6 as a pointer,
// 2 and 3 as 2 bytes, 8 as 1 byte. 1; TOLM_ERR_RANGE when the id lies in no
// range, TOLM_ERR_ACCESS for another failure or type.
int tolmUtil_GetValue(WORD id, const TolmParam* param, WORD type, void* out);
// 101 when the string item is empty, 102 when it has text, 103 when the item
// is not a string; TOLM_ERR_RANGE / TOLM_ERR_ACCESS as above.
int tolmUtil_CheckNULLStr(WORD id, const TolmParam* param);

// The generic formatter: the command text, then the value of DDM item `id`
// as text: a boolean "ON" or "OFF", numbers in decimal (type 10 signed), a
// string as it is stored, without line breakers.
int tolmUtil_WriteCommandRefID(LPCWSTR command, WORD id, const TolmParam* param, char* dst, size_t room);

// ---------------------------------------------------------------- conditions
// A command record's conditions evaluated on the settings of `param`:
// positive when they hold (an empty list holds), 0 when not, or a negative
// error.
int tolmUtil_CheckConditionsOf(const TolmRecord* record, const TolmParam* param);

// ---------------------------------------------------------------- names
// Flag of tolmUtil_IsStr: the text is empty or all blank.
constexpr DWORD TOLM_ISSTR_BLANK = 0x1;
// Character check of a text in its ANSI form. sbRanges: pairs {low, high}
// ended by a 0 byte; dbRanges: quadruples {low lead, low trail, high lead,
// high trail} ended by a 0 byte; exclusions: single bytes ended by 0, and
// double-byte pairs ended by 0. An empty or NULL range list admits every
// character of its kind. 0 when a character is outside its ranges or
// excluded, or the text is all blank; else 1. *flags (may be NULL) gets
// TOLM_ISSTR_BLANK for an empty or all-blank text.
int tolmUtil_IsStr(LPCWSTR text, const BYTE* sbRanges, const BYTE* dbRanges, const BYTE* sbExclusions,
                   const BYTE* dbExclusions, DWORD* flags);
// Copies source into destination (chars characters with the NUL) and ends it
// before the first character whose ANSI form would make it longer than
// maxBytes. 1; 0 for NULL arguments.
int tolmUtil_CutStr(LPCWSTR source, LPWSTR destination, size_t chars, int maxBytes);
// 1 when the record's command text begins with "%".
int tolmUtil_IsHardCodeCommand(const TolmRecord* record);

// Values that come from the settings, a phonebook or the system (names,
// numbers, passwords) must stay inside their job-control line and its
// quotes: tolmUtil_StripLineBreakers removes, in place, every control
// character (0x00-0x1F, 0x7F) and double quote of an ANSI text (trail bytes
// of double-byte characters are never in that range). NULL is ignored.
void tolmUtil_StripLineBreakers(LPSTR text);
// A value written after its command: converted to ANSI, stripped as above,
// then written like tolmUtil_WriteStringToBufferMB.
int tolmUtil_WriteValueToBuffer(LPCWSTR value, char* dst, size_t room);
