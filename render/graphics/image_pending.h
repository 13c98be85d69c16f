// The pending-image list: images waiting to be drawn in one batch. Every
// drawing call and every page end flushes it first.
#pragma once

#include "win32.h"

struct PDEV;

// Draws the pending images and empties the list; 0 ok, -1 failure (the
// pending images are dropped). `engineAllowed` 0 keeps the colour engine out
// of the flush. Nothing is held yet: no image drawing puts anything on the
// list.
int Image_OutputZafImage(PDEV* pdev, int engineAllowed);
