// The graphics engine's part of printing a document, as mrlprint plays it:
// the rendering library loaded and enabled, a PDEV made for the printer and
// its surface, the document's entries called in the engine's order, and the
// teardown. A failing step is named, with an exit status of its own.
#pragma once

#include "win32.h"

#include <string>

// The steps, each with the exit status mrlprint answers when it fails.
enum EngineStep : int {
    STEP_LOAD = 10,          // loading the rendering library
    STEP_ENABLE_DRIVER = 11, // DrvEnableDriver
    STEP_ENABLE_PDEV = 12,   // DrvEnablePDEV
    STEP_ENABLE_SURFACE = 13,
    STEP_START_DOC = 14,
    STEP_START_PAGE = 15,
    STEP_SEND_PAGE = 16,
    STEP_END_DOC = 17,
};

// What the engine learnt of the device.
struct EngineReport {
    GDIINFO gdi;
    DEVINFO devinfo;
    SIZEL surface;       // pixels of the device surface
    FLONG hooks;         // drawing calls the driver hooked
    DWORD functions;     // entries of the driver's function table
};

// Runs one document of `pages` pages through the printer's rendering
// library (the file `driverPath`) with the DEVMODE `dm`, on the spooler
// document the caller started as `jobId`. 0 on success, else the
// EngineStep that failed (its name and the error in *failure).
int RunRenderer(LPCWSTR driverPath, HANDLE printer, LPCWSTR printerName, LPCWSTR port, const DEVMODEW* dm,
                LPCWSTR docName, DWORD jobId, int pages, EngineReport* report, std::string* failure);
