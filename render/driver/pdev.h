// The rendering library's device record (PDEV) as far as the PCL XL writer
// and the job objects use it: the job data store, the page control field the
// page transform reads, and the writer's graphics-state cache. The driver
// entry's own fields join it in their order.
#pragma once

#include "win32.h"
#include "xl_gs.h"

struct jobData;

// Page control, the fields the writer reads.
struct PAGECTRL {
    DWORD paperRotation; // 1 to 4: 2 = 180, 3 = 90, 4 = 270 degrees; other values 0
};

struct PDEV {
    jobData* pJobData;   // the job data store; owned by the job pipeline
    PAGECTRL pageCtrl;
    XLCGS xlcgs;         // the PCL XL graphics-state cache
};
