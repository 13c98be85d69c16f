// Small helpers every layer of the renderer uses on a PDEV: its check, reads
// of the job's settings, and unit conversions between PSReal units (1/256
// point, 18,432 to the inch), micrometres, tenths of a millimetre and pixels.
#pragma once

#include "win32.h"

struct PDEV;

// TRUE when the pointer is not NULL and both signature fields hold MRLD.
BOOL bValidatePDEV(const PDEV* pdev);
// The PDEV of an engine call: the device handle's, or the one of the
// surface object. NULL, with ERROR_INVALID_PARAMETER, when it does not check
// out.
PDEV* PdevOf(DHPDEV dhpdev);
PDEV* PdevOfSurface(const SURFOBJ* pso);

// 1 for a PC-fax job of a fax device that sends the document (the job type
// of jobInfo is fax and the fax mode is not "send sheet only"); a print job
// on a fax device is no fax job.
BOOL PdevIsFaxJob(const PDEV* pdev);

// An item of the job DEVMODE and printer-data record. A failed read gives 0
// (every item read through these is present in every DEVMODE and
// printer-data record).
SHORT DDMS_GetShort(PDEV* pdev, WORD ddmId);
// The item's 32-bit value (a byte item's byte), used as a flag.
DWORD DDMS_GetBool(PDEV* pdev, WORD ddmId);
// A string item inside the job DEVMODE or printer-data record; NULL when the
// read fails.
LPCWSTR DDMS_GetPStr(PDEV* pdev, WORD ddmId);

// Conversions, worked in floating point and truncated toward zero.
DWORD PSRealToPixel(DWORD value, DWORD dpi);
LONG MicronToPSReal(LONG micrometres);
LONG PSRealToMicron(DWORD value);
// PSReal units to tenths of a millimetre, rounded to nearest.
LONG PSRealToDeciMM(LONG value);

// a x b / c rounded on the first decimal of the remainder; 0 for c = 0.
DWORD w40c_Round(DWORD a, DWORD b, DWORD c);
