// Clip operators of the PCL XL writer, with the clip part of the
// graphics-state cache: the page clip and a clip rectangle are sent only
// when not already in force; a path clip is always sent. Results as in
// xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

// ClipRegion of a path clip from the current path; never skipped.
int xl_setclipreplace(PDEV* pdev, BYTE region);
// ClipRegion and the BoundingBox (brought into range around the operator);
// skipped when the same rectangle and region are in force. The rectangle is
// cached in the caller's units.
int xl_setcliprectangle(PDEV* pdev, BYTE region, LONG left, LONG top, LONG right, LONG bottom);
int xl_setcliptopage(PDEV* pdev);
int xl_setclipmode(PDEV* pdev, BYTE mode);
