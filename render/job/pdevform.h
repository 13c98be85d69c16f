// Paper and form lookup for the PDEV: which paper the job is drawn on (the
// current form) and which the device feeds (the output form), with their
// imageable areas, from the job DEVMODE, the spooler's forms and the device
// description's Paper records.
#pragma once

#include "win32.h"

struct PDEV;
struct Paper;

// A form of the PDEV. Lengths in PSReal units (1/256 point, 18,432 to the inch).
struct FORMREC {
    WCHAR name[32];   // the form's name, NUL-terminated; empty when none
    LONG left, top, right, bottom; // imageable rectangle
    LONG width, length; // paper size
    DWORD landscape;  // 1 after the record was turned for a landscape job
    DWORD defaultPaper; // 1 when the device's default paper took the paper's place
    Paper* paper;     // the device description's Paper record; owned, freed with ddd_Free
};

// Fills both forms of the PDEV; 1 ok, 0 failure.
int SetFormMetrics(PDEV* pdev);
