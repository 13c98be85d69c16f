// The printer object: one per job, through which the rendering job pipeline
// resets the writer's graphics-state cache at job and page start and sets
// the page coordinate system. Its small cache CGS holds the page transform
// last sent, so that an unchanged transform is not sent again (unless the
// comparison is switched off, as around frames, marks and replayed pages).
// Memory is global memory, freed by Printer_Delete.
#pragma once

#include "win32.h"
#include "xl_gs.h"

struct PDEV;
struct jobData;

struct CGS {
    INT control;         // 1 compare with the cached transform, 0 always send
    trvxform mainXform;  // the page transform last sent
};

struct Printer {
    PDEV* pdev;          // not owned
    INT jobControl;      // 1 after creation
    INT pageControl;     // 1: every page start also does the job initialisation
    CGS* cgs;            // owned
    jobData* pJobData;   // the PDEV's job data store; not owned
};

// NULL when memory runs out.
Printer* Printer_Create(PDEV* pdev);
int Printer_Delete(Printer* printer);
void Printer_SetJobPageControl(Printer* printer, INT jobControl, INT pageControl);
// Resets the graphics-state cache; 0.
int Printer_JOBInitialize(Printer* printer);
// With page control 1 first the job initialisation; then the cache is reset
// and the cached transform cleared to zeros; 0.
int Printer_PageInitialize(Printer* printer);
// Sets the comparison and returns the previous setting.
INT Printer_SetCGSControl(Printer* printer, INT control);
// Sends the transform unless the comparison is on and the six values equal
// the cached ones bit for bit; caches it. -1 when the writer fails (the
// cache is then unchanged).
int Printer_SetCoordinate(Printer* printer, const trvxform* xform);
// Caches the transform without writing anything; 0.
int Printer_SetCoordinate_Virtual(Printer* printer, const trvxform* xform);
int Printer_GetCoordinate(Printer* printer, trvxform* xform);
// SetClipToPage (skipped when the page clip is in force).
int Printer_InitClip(Printer* printer);

// The accessors behind the printer object.
CGS* CGS_Create(void);
void CGS_Delete(CGS* cgs);
void CGS_SetControl(CGS* cgs, INT control);
// Bit-for-bit equality; false whenever the control is 0.
BOOL CGS_IsSameMainXform(const CGS* cgs, const trvxform* xform);
void CGS_SetMainXform(CGS* cgs, const trvxform* xform);
void CGS_GetMainXform(const CGS* cgs, trvxform* xform);
// Zeroes the cached transform.
void CGS_SetInvalidatePage(CGS* cgs);
