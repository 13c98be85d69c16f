// The pending-image list.
#include "image_pending.h"

#include "pdev.h"

int Image_OutputZafImage(PDEV* pdev, int) { return pdev ? 0 : -1; }
