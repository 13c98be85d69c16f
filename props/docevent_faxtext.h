// The fax command text that the PC-fax library writes into the caller's
// buffer at the start of a fax job: 8-bit lines ended by line feeds, the
// names summary first, the numbers summary second, then the destination
// lines, the whole ended by a zero. This module only takes the two summary
// lines out for the document monitor; it does not check the destination
// lines (the job-header writer refuses a text with control bytes).
#pragma once

#include "docevent_escape.h"
#include "win32.h"

// The command buffer handed to the PC-fax library, and the command file's size.
#define FAX_COMMAND_BUFFER_BYTES 9600
// One summary field with its NUL: at most 31 bytes of text.
#define FAX_SUMMARY_BYTES 32

// The recipient summaries of a fax job for the document monitor: one block
// per process, cleared at every document start.
typedef struct nimb_FaxRecipient_Info {
    char name[FAX_SUMMARY_BYTES];   // the recipients' names, terminated
    char number[FAX_SUMMARY_BYTES]; // their fax numbers, terminated
} nimb_FaxRecipient_Info;
static_assert(sizeof(nimb_FaxRecipient_Info) == DOCEVENT_FAX_RECIPIENT_SIZE, "nimb_FaxRecipient_Info");

// 1 when the buffer's text ends (a zero byte) within its size bytes; 0
// otherwise or for NULL.
int docevent_FaxTextEnds(const BYTE* buffer, DWORD size);

// Takes the first two lines of the text out: line 1 into info->name,
// line 2 into info->number. Each summary keeps the line's bytes without
// control bytes and double quotes, cut at a whole character of the ANSI code
// page to at most 31 bytes; a line that is missing leaves its summary empty.
// The buffer then begins with the third line, and the bytes freed at its
// end are zero. 1 done; 0 with nothing changed for a NULL argument or a text
// that does not end within the buffer.
int docevent_FaxTakeSummaries(BYTE* buffer, DWORD size, nimb_FaxRecipient_Info* info);
