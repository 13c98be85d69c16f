// The clip the device holds, as the drawing calls last set it: its cache
// ClipCgs in the PDEV, so that an unchanged clip is not sent again. The clip
// writers of the drawing calls join this module; here is its reset.
#pragma once

#include "win32.h"

struct PDEV;

enum : INT {
    CLIPCGS_PAGE = 0,
    CLIPCGS_RECTANGLE = 1,
    CLIPCGS_PATH = 2,
    CLIPCGS_UNKNOWN = 3,
};

struct CLIPCGS {
    INT state;        // CLIPCGS_*
    RECTL rect;       // the rectangle clip, device pixels
    void* path;       // copy of the last clip path, on the PDEV's private heap; NULL none
    INT pathSize;     // bytes of the copy
    INT subPaths;     // sub-paths of the copy
};

// Unknown clip: the next clip is sent whatever it is; frees the cached path.
void Graph_vInitClipCgs(PDEV* pdev);
