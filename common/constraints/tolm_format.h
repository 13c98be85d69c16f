// The formatters of the job-control commands: the record of a command that
// names a setting (its hint) is completed by the formatter of that hint; the
// "%" record marks the place of the fixed group the code writes itself (N-up,
// host address, fax resolution and reports, job owner, fax destination text)
// and, on fax-kind devices, of the "@FANU=" destination lines.
//
// Every formatter writes 8-bit text at dst (room bytes there, the NUL
// included) and answers the bytes written, 0 when its command does not apply
// (nothing written), or a negative TOLM_ERR_ code.
#pragma once

#include "tolm_util.h"

// The formatter of a hinted record. command is the record's command text (in
// the PJL dialect it may already end in an opening double quote).
int local_WriteCommandWithHint(DFILE* ddd, DFILE* ddd2, LPCWSTR command, WORD hint, TolmParam* param,
                               TolmCommandContext* context, char* dst, size_t room);
// The fixed group at the "%" record; delimiter is the command delimiter.
int local_WriteHardCodeCommand(TolmCommandContext* context, char* dst, size_t room, LPCWSTR delimiter);
// The booklet surface count: the attribute for a known count, else a
// placeholder of blanks (38 in the PJL dialect, 20 in the bare dialect).
int local_WriteCommandBKTP(TolmCommandContext* context, char* dst, size_t room);
// The text of the booklet surface count for a known count, without its NUL
// into dst: "@PJL SET JOBATTR=\"@BKTP=<n>\"" (PJL dialect) or "@BKTP=<n>".
// Its length, or a negative code.
int tolm_FormatBKTP(DWORD flags, WORD surfaces, char* dst, size_t room);

// The fax formatters' inputs.
struct TolmFaxContext {
    TolmParam* param;
    DFILE* ddd;
    DFILE* ddd2;
};
// The "@FANU=" line of each destination of the parameter record's fax range
// (each ends in CR LF); 0 without a fax range.
int tolmFax_WriteHardCodeCommand(const TolmFaxContext* context, char* dst, size_t room, LPCWSTR delimiter);
// The fax-kind hints (1800, 5147); TOLM_ERR_NO_VALUE for any other hint,
// TOLM_ERR_KEY for a NULL context, command or destination.
int tolmFax_WriteCommandWithHint(const TolmFaxContext* context, LPCWSTR command, WORD hint, char* dst,
                                 size_t room);
// The fax part of the head's size: printer-information item 24 x item 25.
int tolmFax_bufferSizeHead(DFILE* ddd, DFILE* ddd2);
