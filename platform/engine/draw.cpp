// The engine's own drawing, which a driver calls for what it hands back:
// the stand-in has no renderer, so on a device surface (no bits to draw
// into) and on bitmap surfaces alike every call answers FALSE with
// ERROR_NOT_SUPPORTED, which the driver sees as the engine's refusal.
// Without a surface, ERROR_INVALID_PARAMETER.
#include "internal/plat.h"

namespace {

BOOL Refuse(const SURFOBJ* pso) {
    SetLastError(pso ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

WINBASEAPI BOOL WINAPI EngStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                                     MIX) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}

WINBASEAPI BOOL WINAPI EngFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}

WINBASEAPI BOOL WINAPI EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                            BRUSHOBJ*, POINTL*, MIX, FLONG) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}

WINBASEAPI BOOL WINAPI EngLineTo(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}

WINBASEAPI BOOL WINAPI EngPaint(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}

WINBASEAPI BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                  POINTL*, MIX) {
    PLAT_FAULT_POINT(FALSE);
    return Refuse(pso);
}
