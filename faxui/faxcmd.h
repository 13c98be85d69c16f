// The fax command text: two summary lines (names, numbers) and one
// "@PJL SET JOBATTR="@FAEN=..."" line per recipient, then an optional
// delayed-send line, 8-bit text with LF line ends, NUL-terminated.
//
// A caller with recipient records fills a ListInfo (count and entries, in
// the order the destinations are to be dialled) and calls
// FormatFaxCommands(&list, options, delay or null, buffer, size, &bad):
// the text is written only when the whole of it, with its NUL, fits into
// size bytes and every recipient is valid; nothing is written otherwise.
#pragma once

#include "faxrec.h"

constexpr int FAX_COMMAND_BUFFER_BYTES = 9600; // the caller's buffer
constexpr int FAX_SUMMARY_BYTES = 31;          // each summary line

// Options: bit 0 offers the G4 mode (without it a G4 recipient is sent as
// G3, and its list entry is changed to G3).
constexpr int FAXOPT_G4 = 0x1;
constexpr int FAXOPT_SPEEDDIAL_999 = 0x2;

struct FaxDelaySend {
    BOOL enabled;
    int hour;   // 0-23
    int minute; // 0-59
};

// Results below 0: nothing was written.
constexpr int FAXCMD_TOO_LONG = -1;        // the text with its NUL exceeds the buffer
constexpr int FAXCMD_BAD_RECIPIENT = -2;   // a field fails its character set or range (*bad names it)
constexpr int FAXCMD_SCRAMBLE_FAILED = -3; // a password could not be scrambled (*bad names it)
constexpr int FAXCMD_BAD_ARGUMENT = -4;    // no list or buffer, a count outside 0-50, a bad delay time

// Writes one destination value with its closing quote and LF into out
// (size bytes, no NUL); the bytes written, or FAXCMD_BAD_RECIPIENT,
// FAXCMD_SCRAMBLE_FAILED or FAXCMD_TOO_LONG.
int DoFaxNumParam(const FaxRecipient& r, char* out, int size);

// The whole text from the list; its length without the NUL, or a result
// below 0. bad (may be null) receives the index of a refused recipient, -1
// otherwise.
int FormatFaxCommands(ListInfo* list, int options, const FaxDelaySend* delay, char* buffer, int size, int* bad);
