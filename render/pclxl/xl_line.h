// Line and fill attributes of the PCL XL writer: fill mode, miter limit,
// line cap and join, dash pattern and pen width, each sent only when the
// graphics-state cache does not hold the value. Results as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

int xl_setfillmode(PDEV* pdev, BYTE mode);
// A uint16 MiterLength (a limit above 65,535 is clamped); skipped when the
// value is the cached whole limit.
int xl_setmiterlimit(PDEV* pdev, DWORD limit);
// The format takes MiterLength as ubyte or uint16 only, so the limit is
// rounded to the nearest whole number, clamped to 0..65535 and written by
// xl_setmiterlimit with its cache (10.5 goes out as 11). -1 for NaN.
int xl_setmiterlimit_r32(PDEV* pdev, FLOAT limit);
int xl_setlinecap(PDEV* pdev, BYTE cap);
int xl_setlinejoin(PDEV* pdev, BYTE join);
int xl_setlinedash_solid(PDEV* pdev);
// The most LineDashStyle entries the format allows (and the cache keeps).
constexpr int XL_DASH_MAX = 20;
// How many of count entries are written: all up to 20; for a longer style
// its shortest repeat when that is 20 entries or fewer (the same line),
// otherwise its first 20 entries.
DWORD xl_dash_fit(DWORD count, const WORD* dashes);
// LineDashStyle of xl_dash_fit entries, then DashOffset when the offset is
// not 0 (uint16 when positive, sint16 when negative). A style of no entries
// or only zeros, which the format refuses, is a solid line
// (xl_setlinedash_solid). Skipped when the entries written, their count and
// the offset are cached.
int xl_setlinedash_dash(PDEV* pdev, DWORD count, const WORD* dashes, SHORT offset);
// PenWidth; skipped when the value as a u16 is cached.
int xl_setpenwidth(PDEV* pdev, DWORD width);
