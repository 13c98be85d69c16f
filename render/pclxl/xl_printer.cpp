// The printer object and its transform cache.
#include "xl_printer.h"

#include "pdev.h"
#include "xl_clip.h"
#include "xl_page.h"
#include "xl_stream.h"

#include <cstring>

// GPTR hands back zeroed memory, so the cached transform starts as all zero bytes and the first
// transform with any nonzero byte is sent. Control needs its own assignment, as zero would switch
// the comparison off.
CGS* CGS_Create(void) {
    CGS* cgs = (CGS*)GlobalAlloc(GPTR, sizeof(CGS));
    if (cgs) cgs->control = 1;
    return cgs;
}

void CGS_Delete(CGS* cgs) {
    if (cgs) GlobalFree(cgs);
}

void CGS_SetControl(CGS* cgs, INT control) {
    if (cgs) cgs->control = control;
}

// Only control 1 lets a repeated transform be skipped (0 sends every one).
BOOL CGS_IsSameMainXform(const CGS* cgs, const trvxform* xform) {
    // A missing cache or transform counts as "not the same", so doubt leads to a repeated send and
    // not to a skipped one.
    if (!cgs || !xform || cgs->control != 1) return FALSE;
    return memcmp(&cgs->mainXform, xform, sizeof(trvxform)) == 0;
}

void CGS_SetMainXform(CGS* cgs, const trvxform* xform) {
    if (cgs && xform) cgs->mainXform = *xform;
}

void CGS_GetMainXform(const CGS* cgs, trvxform* xform) {
    if (cgs && xform) *xform = cgs->mainXform;
}

void CGS_SetInvalidatePage(CGS* cgs) {
    // No separate flag says whether the cache is valid: zeros stand for "nothing sent", so the
    // next transform with a nonzero byte differs and goes out.
    if (cgs) memset(&cgs->mainXform, 0, sizeof cgs->mainXform);
}

Printer* Printer_Create(PDEV* pdev) {
    Printer* printer = (Printer*)GlobalAlloc(GPTR, sizeof(Printer));
    if (!printer) return nullptr;
    printer->cgs = CGS_Create();
    if (!printer->cgs) {
        // Gives back the half-built object, so a non-NULL printer always starts with a cache.
        GlobalFree(printer);
        return nullptr;
    }
    printer->pdev = pdev;
    printer->jobControl = 1;
    printer->pageControl = 1;
    // Copied once here; a later change of the PDEV's pointer is not followed.
    printer->pJobData = pdev ? pdev->pJobData : nullptr;
    return printer;
}

int Printer_Delete(Printer* printer) {
    if (!printer) return 0;
    // The cache goes first because its pointer lives in the printer. The PDEV and job data are
    // borrowed and stay.
    CGS_Delete(printer->cgs);
    GlobalFree(printer);
    return 0;
}

void Printer_SetJobPageControl(Printer* printer, INT jobControl, INT pageControl) {
    if (!printer) return;
    printer->jobControl = jobControl;
    printer->pageControl = pageControl;
}

int Printer_JOBInitialize(Printer* printer) {
    if (!printer) return -1;
    xl_initcgs(printer->pdev);
    return 0;
}

int Printer_PageInitialize(Printer* printer) {
    if (!printer) return -1;
    if (printer->pageControl == 1) Printer_JOBInitialize(printer);
    xl_initcgs(printer->pdev);
    // Job initialisation leaves the cached transform alone; this call drops it, so a page's first
    // transform is written even when it equals the previous page's.
    CGS_SetInvalidatePage(printer->cgs);
    return 0;
}

INT Printer_SetCGSControl(Printer* printer, INT control) {
    if (!printer || !printer->cgs) return 0;
    INT previous = printer->cgs->control;
    CGS_SetControl(printer->cgs, control);
    return previous;
}

int Printer_SetCoordinate(Printer* printer, const trvxform* xform) {
    if (!printer || !xform) return -1;
    if (CGS_IsSameMainXform(printer->cgs, xform)) return 0;
    // The cache is updated only after the write succeeded. Otherwise a retry with the same
    // transform would be skipped as already sent.
    if (xl_setcoordinate(printer->pdev, xform) != XL_OK) return -1;
    CGS_SetMainXform(printer->cgs, xform);
    return 0;
}

int Printer_SetCoordinate_Virtual(Printer* printer, const trvxform* xform) {
    if (!printer || !xform) return -1;
    // With control 1, a following Printer_SetCoordinate with this same transform writes nothing,
    // so the output must already be in that coordinate system.
    CGS_SetMainXform(printer->cgs, xform);
    return 0;
}

int Printer_GetCoordinate(Printer* printer, trvxform* xform) {
    if (!printer || !xform) return -1;
    CGS_GetMainXform(printer->cgs, xform);
    return 0;
}

int Printer_InitClip(Printer* printer) {
    if (!printer) return -1;
    return xl_setcliptopage(printer->pdev);
}
