// The pages of the sample document that mrlprint prints: drawn through the
// stand-in's GDI as an application draws them, in device pixels of the
// printer's resolution, from the printable area's corner.
#pragma once

#include "win32.h"

// Draws sample page `page` (0 first): the vector page, the text page and
// the image page in turn, so that the first page is the vector page. `dpi` is the device's
// resolution.
// NULL when every call succeeded, else the name of the first call that
// failed.
const char* DrawSamplePage(HDC hdc, int page, int dpi);

// Where the printable area lies on the sheet, in device pixels.
struct MixedPageFrame {
    LONG sheetHeight; // the sheet's height
    LONG offsetX;     // the printable area's left and top on the sheet
    LONG offsetY;
};

// Draws the mixed page of an ordinary document: forty lines of 9-point
// text, two hundred small Bezier shapes in random colours, filled and
// stroked, and a 1,200 x 900 photo-like image scaled into 250 x 187.5 points. NULL when every call succeeded, else the name of the first call
// that failed.
const char* DrawMixedPage(HDC hdc, int dpi, const MixedPageFrame& frame);
