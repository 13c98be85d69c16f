// Font download, font selection, character attributes and text operators of
// the PCL XL writer, with the font part of the graphics-state cache. Font
// names are byte strings of a given length. Results as in xl_stream.h.
#pragma once

#include "win32.h"

struct PDEV;

// Download: FontFormat 0 headers and characters.
int xl_BeginFontHeader(PDEV* pdev, DWORD nameLength, const BYTE* name);
// FontHeaderLength (at most 65,535 bytes), ReadFontHeader, the embedded data.
int xl_ReadFontHeader(PDEV* pdev, DWORD length, const BYTE* data);
int xl_EndFontHeader(PDEV* pdev);
int xl_BeginChar(PDEV* pdev, DWORD nameLength, const BYTE* name);
// CharCode, CharDataSize, ReadChar, the embedded data.
int xl_ReadChar(PDEV* pdev, WORD charCode, DWORD dataSize, const BYTE* data);
int xl_EndChar(PDEV* pdev);
int xl_RemoveFont(PDEV* pdev, DWORD nameLength, const BYTE* name);

// SetFont: skipped while the font state is valid and size, symbol set and
// name are cached; otherwise the cache takes the new values first. A name
// of more than 97 bytes, or one holding a NUL, is not cached (SetFont is
// then always written for it).
int xl_SetFont(PDEV* pdev, DWORD nameLength, const BYTE* name, FLOAT size, WORD symbolSet);
// Written when the font state is invalid or the value differs; the value is
// cached before the operator is written. CharAngle goes out folded into
// -360..360 like the page angle, as uint16 when it is not negative and as
// sint16 when it is.
int xl_SetCharAngle(PDEV* pdev, SHORT angle);
int xl_SetCharBoldValue(PDEV* pdev, FLOAT value);
// Only the first mode is compared, and only the first is written: the
// format takes CharSubModeArray of exactly one element. count must be at
// least 1.
int xl_SetCharSubMode(PDEV* pdev, DWORD count, const BYTE* modes);
int xl_SetCharAttributes(PDEV* pdev, BYTE writingMode);
// Skipped while the font state is valid and both values are cached;
// otherwise cached and written, and while the font state is valid followed
// by SetCharAngle with the cached angle (the angle applies after them).
int xl_SetCharScale(PDEV* pdev, FLOAT sx, FLOAT sy);
int xl_SetCharShear(PDEV* pdev, FLOAT x, FLOAT y);
// TextData, and XSpacingData / YSpacingData when their flag is set (count
// values each). A complete Text makes the font state valid.
int xl_Text(PDEV* pdev, DWORD count, const WORD* codes, BOOL xFlag, const SHORT* xSpacing, BOOL yFlag,
            const SHORT* ySpacing);
