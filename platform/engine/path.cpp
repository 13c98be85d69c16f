// Paths: PATHOBJ records of sub-paths of 28.4 points, each a start point
// and runs of lines or Bezier triples, built with the PATHOBJ_b* calls and
// enumerated in pieces (PATHOBJ_bEnum) as the engine hands them to a
// driver. A sub-path that never got a segment is dropped. Not here:
// flattening, widening or any rasterisation of a path.
#include "internal/engdraw.h"
#include "internal/engobjects.h"
#include "internal/plat.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Points of one piece at most: a run longer than this comes in several
// pieces. A multiple of 3, so that Bezier pieces hold whole curves.
constexpr ULONG kPiecePoints = 1020;
static_assert(kPiecePoints % 3 == 0, "Bezier pieces hold whole curves");

struct Run {
    bool bezier;
    ULONG count; // points of the run
};

struct SubPath {
    std::vector<POINTFIX> points; // the start point, then every run's points in order
    std::vector<Run> runs;
    bool closed = false;
};

struct PathRecord {
    PATHOBJ po; // what the driver sees; first, so that a PATHOBJ* leads back here
    static constexpr plat::EngineKind kKind = plat::EngineKind::Path;
    std::vector<SubPath> subpaths;
    bool open = false;     // the last sub-path takes further segments
    POINTFIX current = {0, 0};
    // Enumeration: the next piece is run `run` of sub-path `sub`, from its point `at`.
    size_t sub = 0, run = 0;
    ULONG at = 0;
    plat::EngineLiveToken live;
};
static_assert(std::is_standard_layout<PathRecord>::value, "PathRecord: offsetof must be meaningful");
static_assert(offsetof(PathRecord, po) == 0, "PathRecord: the PATHOBJ comes first");

std::shared_ptr<PathRecord> Find(PATHOBJ* ppo) { return plat::LookupEngineAt<PathRecord>(ppo); }

// Skips sub-paths without runs; false when no piece is left.
bool SettleOnPiece(PathRecord& p) {
    while (p.sub < p.subpaths.size()) {
        const SubPath& s = p.subpaths[p.sub];
        if (p.run < s.runs.size()) return true;
        ++p.sub;
        p.run = 0;
        p.at = 0;
    }
    return false;
}

// The first point index of run `run` in its sub-path's points.
ULONG RunStart(const SubPath& s, size_t run) {
    ULONG first = 1;
    for (size_t i = 0; i < run; ++i) first += s.runs[i].count;
    return first;
}

bool Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Appends a run of points to the current sub-path, starting one at the
// current point when none is open.
bool Append(PathRecord& p, const POINTFIX* points, ULONG count, bool bezier) {
    try {
        if (!p.open || p.subpaths.empty()) {
            SubPath s;
            s.points.push_back(p.current);
            p.subpaths.push_back(std::move(s));
            p.open = true;
        }
        SubPath& s = p.subpaths.back();
        s.points.insert(s.points.end(), points, points + count);
        if (!s.runs.empty() && s.runs.back().bezier == bezier)
            s.runs.back().count += count;
        else
            s.runs.push_back(Run{bezier, count});
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    p.current = points[count - 1];
    p.po.cCurves += bezier ? count / 3 : count;
    if (bezier) p.po.fl |= PO_BEZIERS;
    return true;
}

} // namespace

namespace plat {

bool ClosePathFigures(PATHOBJ* ppo) {
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p) return false;
    for (SubPath& s : p->subpaths) s.closed = s.closed || !s.runs.empty();
    if (!p->subpaths.empty() && !p->subpaths.back().runs.empty()) {
        p->current = p->subpaths.back().points.front();
        p->open = false;
    }
    return true;
}

} // namespace plat

WINBASEAPI PATHOBJ* WINAPI EngCreatePath(void) {
    PLAT_FAULT_POINT(nullptr);
    std::shared_ptr<PathRecord> p;
    try {
        p = std::make_shared<PathRecord>();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    p->po = PATHOBJ{};
    PATHOBJ* po = &p->po;
    if (!plat::AddEngineRecord(PathRecord::kKind, std::move(p), po)) return nullptr;
    return po;
}

// An unknown PATHOBJ (one of a drawing call's, deleted already) is left alone.
WINBASEAPI void WINAPI EngDeletePath(PATHOBJ* ppo) {
    if (ppo) plat::RemoveEngineAddress(ppo, PathRecord::kKind);
}

WINBASEAPI void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (std::shared_ptr<PathRecord> p = Find(ppo)) {
        p->sub = p->run = 0;
        p->at = 0;
    }
}

// The first piece of a sub-path starts with its start point and carries
// PD_BEGINSUBPATH | PD_RESETSTYLE: every sub-path's style starts afresh.
WINBASEAPI BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    if (!ppd) return Invalid();
    *ppd = PATHDATA{};
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p || !SettleOnPiece(*p)) return FALSE;
    SubPath& s = p->subpaths[p->sub];
    const Run& run = s.runs[p->run];
    ULONG first = RunStart(s, p->run) + p->at;
    ULONG count = std::min(run.count - p->at, kPiecePoints);
    FLONG flags = run.bezier ? PD_BEZIERS : 0;
    if (p->run == 0 && p->at == 0) {
        flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        --first; // the start point leads the piece
        ++count;
    }
    ppd->pptfx = s.points.data() + first;
    ppd->count = count;
    p->at += (flags & PD_BEGINSUBPATH) ? count - 1 : count;
    if (p->at == run.count) {
        ++p->run;
        p->at = 0;
        if (p->run == s.runs.size()) {
            flags |= PD_ENDSUBPATH;
            if (s.closed) flags |= PD_CLOSEFIGURE;
        }
    }
    ppd->flags = flags;
    return SettleOnPiece(*p) ? TRUE : FALSE;
}

WINBASEAPI void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    if (!prectfx) return;
    *prectfx = RECTFX{0, 0, 0, 0};
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p) return;
    bool any = false;
    for (const SubPath& s : p->subpaths) {
        if (s.runs.empty()) continue;
        for (const POINTFIX& pt : s.points) {
            if (!any) {
                *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
                any = true;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
            prectfx->yTop = std::min(prectfx->yTop, pt.y);
            prectfx->xRight = std::max(prectfx->xRight, pt.x);
            prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
        }
    }
}

WINBASEAPI BOOL WINAPI PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p) return Invalid();
    try {
        if (!p->subpaths.empty() && p->subpaths.back().runs.empty()) {
            p->subpaths.back().points.assign(1, ptfx); // a start that got no segment is replaced
        } else {
            SubPath s;
            s.points.push_back(ptfx);
            p->subpaths.push_back(std::move(s));
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    p->open = true;
    p->current = ptfx;
    return TRUE;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p || !pptfx || cptfx == 0) return Invalid();
    return Append(*p, pptfx, cptfx, false) ? TRUE : FALSE;
}

WINBASEAPI BOOL WINAPI PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p || !pptfx || cptfx == 0 || cptfx % 3 != 0) return Invalid();
    return Append(*p, pptfx, cptfx, true) ? TRUE : FALSE;
}

// Closing a sub-path without segments does nothing; the next segment
// starts a new sub-path at the closed one's start.
WINBASEAPI BOOL WINAPI PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    std::shared_ptr<PathRecord> p = Find(ppo);
    if (!p) return Invalid();
    if (p->open && !p->subpaths.empty() && !p->subpaths.back().runs.empty()) {
        p->subpaths.back().closed = true;
        p->current = p->subpaths.back().points.front();
        p->open = false;
    }
    return TRUE;
}
