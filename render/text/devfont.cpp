// Device fonts of the PDEV and the driver-wide glyph set.
#include "devfont.h"

#include "pdev.h"

BOOL EnableDriverDeviceFonts(void) { return TRUE; }

void DisableDriverDeviceFonts(void) {}

BOOL EnablePDEVDeviceFonts(PDEV* pdev) { return pdev ? FALSE : FALSE; }

int FontID2FontIndex(PDEV* pdev, DWORD fontId) {
    if (!pdev) return -1;
    for (DWORD i = 0; i < pdev->devFonts.count; ++i)
        if (pdev->devFonts.fonts[i].fontId == fontId) return (int)i;
    return -1;
}
