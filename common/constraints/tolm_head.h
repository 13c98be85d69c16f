// The job-control (Tolm) command writer: the head of a job (the universal
// exit, then one line per command record of the model's description whose
// conditions hold, with the fixed group and the fax destination lines at the
// "%" record) and the trailer pieces (universal exit, end of job).
//
// Two passes: a tolm_bufferSize... function answers an upper bound of the
// bytes needed (the NUL included), the caller allocates that much, and the
// matching tolm_getTOLMCommands... function writes the text into it and
// answers the bytes written (the NUL not counted) or a negative TOLM_ERR_
// code. The capacity handed in bounds every write.
#pragma once

#include "tolm_util.h"

int tolm_bufferSizeHead(DFILE* ddd, DFILE* ddd2);
int tolm_getTOLMCommandsHead(DFILE* ddd, DFILE* ddd2, TolmParam* param, char* dst, size_t capacity);

// UEL, end-of-job command ("@PJL EOJ" or "@EOJO"), LF.
int tolm_bufferSizeTail(DFILE* ddd, DFILE* ddd2);
int tolm_getTOLMCommandsTail(DFILE* ddd, DFILE* ddd2, char* dst, size_t capacity);
// The universal exit alone.
int tolm_bufferSizeUniversalExit(void);
int tolm_getTOLMCommandsUniversalExit(char* dst, size_t capacity);
// End-of-job command and LF.
int tolm_bufferSizeEndOfJob(DFILE* ddd, DFILE* ddd2);
int tolm_getTOLMCommandsEndOfJob(DFILE* ddd, DFILE* ddd2, char* dst, size_t capacity);

// The repeat rule for one record: 1 when the record is skipped. Remembers
// what the rule asks for in state.
int tolmUtil_IsCutCommand(const TolmRecord* record, DWORD flags, TolmRepeatState* state);
// Remembers the record's identity after its conditions were evaluated;
// passed: whether they held.
void tolmUtil_RememberCommand(const TolmRecord* record, DWORD flags, TolmRepeatState* state, int passed);
