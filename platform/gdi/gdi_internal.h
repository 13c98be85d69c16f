// The device contexts of the stand-in's GDI, shared by its files: the record
// behind an HDC, the table that hands them out, and the document events sent
// to a printer's user-interface library. A printer device context owns what
// CreateDCW made for it (printer handle, the two driver libraries, the
// engine's device, the driver's PDEV and surface); an escape device context
// has only a callback. Not here: the drawing state (gdi_draw.h), which the
// record only holds.
#pragma once

#include "win32.h"
#include "platctl.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace gdi {

struct RendererLibrary; // a rendering library shared by the contexts that loaded it (dc.cpp)
struct DrawState;       // a printer context's drawing state (gdi_draw.h)

enum class DcKind {
    Printer, // made by CreateDCW
    Escape,  // made by plat_GdiCreateEscapeDC
    Display, // made by GetDC: the screen, which only lists the installed faces
    Memory,  // made by CreateCompatibleDC: draws into its selected bitmap
};

// Where a printer device context stands in its document.
enum class DocState {
    None,     // no document (before StartDocW, after EndDoc or AbortDoc, after a cancelled job)
    Document, // between StartDocW and EndDoc, outside a page
    Page,     // between StartPage and EndPage
};

struct DcRecord {
    DcKind kind = DcKind::Printer;

    // Escape device contexts.
    PLAT_ESCAPE_FN escape = nullptr;
    void* escapeContext = nullptr;

    // Printer device contexts.
    HANDLE printer = nullptr;       // opened by CreateDCW, closed by DeleteDC; the events' printer handle
    std::u16string device;          // the printer's name, as the application gave it
    std::u16string driverName;      // the printer's driver, as the spooler names it
    std::u16string port;            // the printer's port, DrvEnablePDEV's logical address
    HMODULE ui = nullptr;           // the user-interface library (the driver's configuration file)
    PFN_DrvDocumentEvent documentEvent = nullptr; // its DrvDocumentEvent; NULL when it has none
    HMODULE rendererModule = nullptr;  // this context's load of the rendering library
    RendererLibrary* renderer = nullptr; // its function table, shared; NULL until DrvEnableDriver answered
    HDEV hdev = nullptr;            // the engine's device of the PDEV
    DHPDEV pdev = nullptr;
    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;          // the surface, locked from its enabling to its disabling
    GDIINFO gdi = {};               // as DrvEnablePDEV filled them, for plat_GdiGetDeviceInfo
    DEVINFO devinfo = {};
    DWORD jobId = 0;                // the spooler's job of the open document; 0 outside one
    DocState state = DocState::None;
    std::vector<int> events;        // the document events sent, in order (plat_GdiGetEventLog)
    std::shared_ptr<DrawState> drawing; // made by the first drawing call; freed with the record
};

// Enters a record under a new HDC; NULL with ERROR_NOT_ENOUGH_MEMORY.
HDC AddDc(std::shared_ptr<DcRecord> record);
// The record of a live HDC; empty with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<DcRecord> FindDc(HDC hdc);
// The record of a live printer HDC; empty with ERROR_INVALID_HANDLE for any
// other value (an escape device context among them).
std::shared_ptr<DcRecord> FindPrinterDc(HDC hdc);

// The driver function of the context's rendering library at an INDEX_Drv*
// entry; NULL when the driver has none.
PFN DriverFunction(const DcRecord& dc, ULONG index);
template <typename F>
F Driver(const DcRecord& dc, ULONG index) {
    return reinterpret_cast<F>(DriverFunction(dc, index));
}

// Sends a document event to the user-interface library and logs it; 0
// (unsupported) without a DrvDocumentEvent, which sends and logs nothing.
int SendEvent(DcRecord& dc, HDC hdc, int event, ULONG cbIn, PVOID in, ULONG cbOut, PVOID out);
// The open document ended as aborted: DrvEndDoc(ED_ABORTDOC) where the
// context has its surface, the spooler's job dropped. Nothing without a
// document.
void AbortJob(DcRecord& dc);

// The brush objects realized for the context's PDEV go (a reset makes a
// new PDEV); with `everything`, the path bracket too (the context goes).
void ForgetDrawing(DcRecord& dc, bool everything);

// A library refuses with a negative answer (DOCUMENTEVENT_FAILURE); 0 is
// "not handled", never a refusal.
inline bool Refused(int answer) { return answer < 0; }

} // namespace gdi
} // namespace plat
