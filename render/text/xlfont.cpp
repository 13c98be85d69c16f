// The downloaded-font cache.
#include "xlfont.h"

#include "pdev.h"
#include "xl_font.h"
#include "xl_gs.h"

#include <cstring>

void xlfont_InitCache(PDEV* pdev) {
    if (!pdev) return;
    pdev->xlfont.count = 0;
    pdev->xlfont.list = nullptr;
}

int xlfont_DeleteLastFont(PDEV* pdev) {
    if (!pdev || !pdev->xlfont.list) return -1;
    XLFontRecord** link = &pdev->xlfont.list;
    while ((*link)->next) link = &(*link)->next;
    XLFontRecord* last = *link;
    *link = nullptr;
    size_t length = strnlen((const char*)last->name, XLFONT_NAME_BYTES);
    int result = xl_RemoveFont(pdev, (DWORD)length, last->name);
    GlobalFree(last);
    if (pdev->xlfont.count > 0) --pdev->xlfont.count;
    if (!pdev->xlfont.list) {
        pdev->xlfont.count = 0;
        xl_initfontcgs(pdev);
    }
    return result == 0 ? 0 : -1;
}

int xlfont_DeleteCache(PDEV* pdev) {
    if (!pdev) return -1;
    int result = 0;
    while (pdev->xlfont.list)
        if (xlfont_DeleteLastFont(pdev) != 0) result = -1;
    pdev->xlfont.count = 0;
    return result;
}
