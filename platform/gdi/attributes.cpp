// A printer context's drawing state: made with the first call that needs
// it (black pen, white brush, the system font, opaque white background,
// copy-pen mix, alternate fill, miter limit 10, no clip, MM_TEXT), its simple
// attributes (background, text colour, mix, fill mode, miter limit), SaveDC
// and RestoreDC, and the forgetting of realized brushes and fonts when the
// PDEV changes or the context goes. Not here: objects (objects.cpp), clip
// (region.cpp), coordinate spaces (xform.cpp).
#include "gdi/gdi_draw.h"
#include "internal/plat.h"

#include <new>

namespace plat {
namespace gdi {

DrawState::DrawState() {
    attr.pen = StockObjectRecord(BLACK_PEN);
    attr.penHandle = StockHandle(BLACK_PEN);
    attr.brush = StockObjectRecord(WHITE_BRUSH);
    attr.brushHandle = StockHandle(WHITE_BRUSH);
    attr.font = SystemFontRecord();
    attr.fontHandle = SystemFontHandle();
}

DrawState::~DrawState() {
    DropBrushes();
    DropFonts();
    DropPath();
}

void DrawState::DropBrushes() {
    for (auto& entry : brushes) DeleteBrush(entry.second.bo);
    brushes.clear();
}

void DrawState::DropPath() {
    if (pathObject) EngDeletePath(pathObject);
    pathObject = nullptr;
    path = PathState::None;
    figureOpen = false;
}

DrawState* DrawingOf(DcRecord& dc) {
    if (dc.kind != DcKind::Printer && dc.kind != DcKind::Memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!dc.drawing) {
        try {
            dc.drawing = std::make_shared<DrawState>();
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return dc.drawing.get();
}

DrawingDc FindDrawingDc(HDC hdc) {
    DrawingDc d;
    d.dc = FindPrinterDc(hdc);
    if (d.dc) d.draw = DrawingOf(*d.dc);
    return d;
}

DrawingDc FindAnyDrawingDc(HDC hdc) {
    DrawingDc d;
    d.dc = FindDc(hdc);
    if (d.dc && d.dc->kind != DcKind::Printer && d.dc->kind != DcKind::Memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        d.dc = nullptr;
    }
    if (d.dc) d.draw = DrawingOf(*d.dc);
    return d;
}

void ForgetDrawing(DcRecord& dc, bool everything) {
    if (!dc.drawing) return;
    dc.drawing->DropBrushes();
    dc.drawing->DropFonts();
    if (everything) dc.drawing.reset();
}

} // namespace gdi
} // namespace plat

using namespace plat;
using namespace plat::gdi;

namespace {

// Sets one attribute after checking it: the previous value, or `failed`
// with the last error.
template <typename T, typename Check, typename Field>
T SetAttribute(HDC hdc, T value, T failed, Check valid, Field field) {
    DrawingDc d = FindAnyDrawingDc(hdc);
    if (!d) return failed;
    if (!valid(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return failed;
    }
    T& slot = field(d.draw->attr);
    T previous = slot;
    slot = value;
    return previous;
}

} // namespace

WINBASEAPI int WINAPI SetBkMode(HDC hdc, int mode) {
    return SetAttribute<int>(hdc, mode, 0, [](int m) { return m == TRANSPARENT || m == OPAQUE; },
                             [](DcAttributes& a) -> int& { return a.bkMode; });
}

WINBASEAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return SetAttribute<COLORREF>(hdc, color & 0xFFFFFF, CLR_INVALID, [](COLORREF) { return true; },
                                  [](DcAttributes& a) -> COLORREF& { return a.bkColor; });
}

WINBASEAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return SetAttribute<COLORREF>(hdc, color & 0xFFFFFF, CLR_INVALID, [](COLORREF) { return true; },
                                  [](DcAttributes& a) -> COLORREF& { return a.textColor; });
}

WINBASEAPI int WINAPI SetROP2(HDC hdc, int rop2) {
    return SetAttribute<int>(hdc, rop2, 0, [](int r) { return r >= R2_BLACK && r <= R2_WHITE; },
                             [](DcAttributes& a) -> int& { return a.rop2; });
}

WINBASEAPI int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    return SetAttribute<int>(hdc, mode, 0, [](int m) { return m == ALTERNATE || m == WINDING; },
                             [](DcAttributes& a) -> int& { return a.fillMode; });
}

WINBASEAPI BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    if (!(limit >= 1.0f)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (old) *old = d.draw->attr.miterLimit;
    d.draw->attr.miterLimit = limit;
    return TRUE;
}

WINBASEAPI int WINAPI SaveDC(HDC hdc) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return 0;
    try {
        d.draw->saved.push_back(d.draw->attr);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return (int)d.draw->saved.size();
}

// Level n is the state the n-th SaveDC saved; it and every later one go.
WINBASEAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    DrawingDc d = FindDrawingDc(hdc);
    if (!d) return FALSE;
    std::vector<DcAttributes>& saved = d.draw->saved;
    long level = nSavedDC < 0 ? (long)saved.size() + 1 + nSavedDC : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > (long)saved.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    d.draw->attr = std::move(saved[(size_t)level - 1]);
    saved.resize((size_t)level - 1);
    return TRUE;
}
