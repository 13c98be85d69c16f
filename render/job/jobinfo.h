// Job settings at job start: jobInfo (job-wide switches and values) and
// layoutInfo (the page geometry), read from the job DEVMODE and checked as
// they are read.
#pragma once

#include "win32.h"

struct JOBINFO {
    DWORD outputPaperAsInput; // DDM 262 = 267: the output paper follows the input paper
    WCHAR documentName[261];
};

struct LAYOUTINFO {
    WORD appMargins[5]; // left, right, top, bottom, paper id of the application margins
};
