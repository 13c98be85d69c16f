// The clip cache of the PDEV.
#include "graph_clip.h"

#include "pdev.h"

#include <cstring>

void Graph_vInitClipCgs(PDEV* pdev) {
    if (!pdev) return;
    CLIPCGS& c = pdev->clipCgs;
    if (c.path) HeapFree(pdev->heap, 0, c.path);
    memset(&c, 0, sizeof c);
    c.state = CLIPCGS_UNKNOWN;
}
