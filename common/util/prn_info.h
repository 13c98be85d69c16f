// The spooler's level records of a printer and of its driver, fetched whole
// into a zeroed global block that the caller frees with GlobalFree. It keeps
// nothing and interprets no field.
#pragma once

#include "win32.h"

// The PRINTER_INFO_<level> of the printer (GetPrinterW); NULL when the size
// query does not answer ERROR_INSUFFICIENT_BUFFER with a size, memory is
// short, or the second call fails.
void* MyGetPrinter(HANDLE hPrinter, DWORD level);
// The DRIVER_INFO_<level> of the printer's driver for the current
// environment (GetPrinterDriverW), the same way.
void* MyGetPrinterDriver(HANDLE hPrinter, DWORD level);
