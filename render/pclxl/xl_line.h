// Line and fill attributes of the PCL XL writer: fill mode, miter limit,
// line cap and join, dash pattern and pen width, each sent only when the
// graphics-state cache does not hold the value. Results as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

int xl_setfillmode(PDEV* pdev, BYTE mode);
// A uint16 MiterLength; skipped when the value as a u16 is the cached whole
// limit.
int xl_setmiterlimit(PDEV* pdev, DWORD limit);
// A whole-numbered limit in 0..65535 goes to xl_setmiterlimit; any other a
// real32 MiterLength, skipped when it equals the cached real limit.
int xl_setmiterlimit_r32(PDEV* pdev, FLOAT limit);
int xl_setlinecap(PDEV* pdev, BYTE cap);
int xl_setlinejoin(PDEV* pdev, BYTE join);
int xl_setlinedash_solid(PDEV* pdev);
// LineDashStyle of count entries, DashOffset when the offset is not 0.
// Skipped when count, offset and the first min(count, 20) entries are
// cached; a dash of more than 20 entries is written every time.
int xl_setlinedash_dash(PDEV* pdev, DWORD count, const WORD* dashes, SHORT offset);
// PenWidth; skipped when the value as a u16 is cached.
int xl_setpenwidth(PDEV* pdev, DWORD width);
