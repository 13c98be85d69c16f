// Device fonts: the printer's resident fonts as the device description lists
// them, registered per PDEV, and the driver-wide glyph set.
#pragma once

#include "win32.h"

struct PDEV;
struct FontSubTable;

// One device font (PDEV heap).
struct DEVFONTINFO {
    LPWSTR faceName;    // at most 32 characters (PDEV heap)
    BYTE pclxlName[18]; // 16 characters padded with spaces, NUL-terminated
    WORD symbolSet;
    DWORD fontId;       // the font id string read as hexadecimal
    BYTE pitchAndFamily;
    BYTE charSet;
    WORD weight;
    INT italic;
};

// The PDEV's device-font block.
struct DEVFONTBLOCK {
    DEVFONTINFO* fonts;  // every font record, PDEV heap
    DWORD count;
    FontSubTable* substTable; // TrueType substitution table; NULL when none
};

BOOL EnableDriverDeviceFonts(void);
void DisableDriverDeviceFonts(void);
BOOL EnablePDEVDeviceFonts(PDEV* pdev);
// 0-based number of the device font with that id; -1 when none.
int FontID2FontIndex(PDEV* pdev, DWORD fontId);
