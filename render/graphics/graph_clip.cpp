// The device clip and its cache, path-data copies and the general-path
// writer. The cache follows what was completely written: a clip write that
// fails leaves the state unknown, so the next clip goes out whole.
#include "graph_clip.h"

#include "pdev.h"
#include "xl_clip.h"
#include "xl_path.h"
#include "xl_stream.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr BYTE kClipRegionInterior = 0; // ClipRegion: the inside of the rectangle or path
constexpr BYTE kClipModeEvenOdd = 1;    // ClipMode of a path clip
constexpr ULONGLONG kRecordBytes = sizeof(PathDataCopy);
constexpr ULONGLONG kPointBytes = sizeof(POINTFIX);

// The piece PATHOBJ_bEnum gives for an empty path: no points, no flags.
bool IsNothing(const PATHDATA& pd) { return pd.count == 0 && pd.flags == 0; }

// Calls f for every piece of the path from the first; false as soon as f
// refuses or a piece has points but no address.
template <typename F>
bool ForEachPiece(PATHOBJ* ppo, F f) {
    PATHOBJ_vEnumStart(ppo);
    BOOL more;
    do {
        PATHDATA pd = {};
        more = PATHOBJ_bEnum(ppo, &pd);
        if (IsNothing(pd)) continue;
        if (!pd.pptfx && pd.count) return false;
        if (!f(pd)) return false;
    } while (more);
    return true;
}

// ---------------------------------------------------------------- path-data copies
// The size of the path's copy in bytes, its pieces and points; -1 when the
// copy would pass GRAPH_PATHDATA_MAX_BYTES (counts from the engine are
// summed in 64 bits, so no count wraps).
int _Graph_iGetPathDataSize(PATHOBJ* ppo, DWORD* subPaths, DWORD* points) {
    ULONGLONG bytes = 0, pieces = 0, total = 0;
    bool fits = ForEachPiece(ppo, [&](const PATHDATA& pd) {
        bytes += kRecordBytes + (ULONGLONG)pd.count * kPointBytes;
        ++pieces;
        total += pd.count;
        return bytes <= GRAPH_PATHDATA_MAX_BYTES;
    });
    if (!fits) return -1;
    *subPaths = (DWORD)pieces;
    *points = (DWORD)total;
    return (int)bytes;
}

// Fills a block of `bytes` made for `subPaths` pieces by enumerating the
// path again; false unless the path gives exactly that.
bool _Graph_bEnumPathData(PATHOBJ* ppo, void* block, DWORD bytes, DWORD subPaths) {
    PathDataCopy* record = (PathDataCopy*)block;
    BYTE* at = (BYTE*)block + subPaths * kRecordBytes;
    BYTE* const end = (BYTE*)block + bytes;
    DWORD i = 0;
    bool ok = ForEachPiece(ppo, [&](const PATHDATA& pd) {
        ULONGLONG length = (ULONGLONG)pd.count * kPointBytes;
        if (i >= subPaths || length > (ULONGLONG)(end - at)) return false;
        record[i] = PathDataCopy{(DWORD)pd.flags, (DWORD)pd.count, pd.count ? (POINTFIX*)at : nullptr};
        if (length) memcpy(at, pd.pptfx, (size_t)length);
        at += length;
        ++i;
        return true;
    });
    return ok && i == subPaths && at == end;
}

// Whether a copy can be read: at least one piece, the records inside the
// block, every piece's points after the records and inside the block, and
// the records' points filling the rest exactly. Its points in *points.
bool _Graph_bCheckPathData(const void* data, DWORD bytes, DWORD subPaths, DWORD* points) {
    if (!data || subPaths == 0 || (uintptr_t)data % alignof(PathDataCopy)) return false;
    const ULONGLONG head = subPaths * kRecordBytes;
    if (head > bytes) return false;
    const uintptr_t start = (uintptr_t)data + (uintptr_t)head, end = (uintptr_t)data + bytes;
    const PathDataCopy* record = (const PathDataCopy*)data;
    ULONGLONG total = 0;
    for (DWORD i = 0; i < subPaths; ++i) {
        const ULONGLONG length = record[i].count * kPointBytes;
        total += length;
        if (total > bytes - head) return false;
        if (!length) continue;
        const uintptr_t p = (uintptr_t)record[i].points;
        if (p < start || p > end || length > end - p || (p - start) % alignof(POINTFIX)) return false;
    }
    if (head + total != bytes) return false;
    if (points) *points = (DWORD)(total / kPointBytes);
    return true;
}

// Copies a checked block and points its records into the new one.
void _Graph_vPathDataCpy(void* to, const void* from, DWORD bytes, DWORD subPaths) {
    memcpy(to, from, bytes);
    const PathDataCopy* source = (const PathDataCopy*)from;
    PathDataCopy* target = (PathDataCopy*)to;
    for (DWORD i = 0; i < subPaths; ++i)
        target[i].points = source[i].count ? (POINTFIX*)((BYTE*)to + ((const BYTE*)source[i].points - (const BYTE*)from))
                                           : nullptr;
}

// Two checked blocks of the same piece count: 0 when every piece has the
// same flags, count and points.
int _Graph_iPathDataCmp(const void* a, const void* b, DWORD subPaths) {
    const PathDataCopy* x = (const PathDataCopy*)a;
    const PathDataCopy* y = (const PathDataCopy*)b;
    for (DWORD i = 0; i < subPaths; ++i) {
        if (x[i].flags != y[i].flags || x[i].count != y[i].count) return 1;
        if (x[i].count && memcmp(x[i].points, y[i].points, x[i].count * sizeof(POINTFIX)) != 0) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- general paths
// Where the path stands while its pieces are written.
struct PathPen {
    bool open = false;  // a sub-path is begun and not ended
    POINTL current{0, 0};
    BOOL written = FALSE;
};

// One piece of a sub-path. A piece that continues no open sub-path (the
// first without the begin flag, or one after an ended sub-path) begins one
// at its first point, so that no run ever starts from an undefined cursor.
BOOL WritePiece(PDEV* pdev, DWORD flags, DWORD count, const POINTFIX* points, PathPen* pen) {
    DWORD first = 0;
    if (count && ((flags & PD_BEGINSUBPATH) || !pen->open)) {
        POINTL p{ConvertPointfixParam(points[0].x), ConvertPointfixParam(points[0].y)};
        if (xl_setcursor(pdev, p.x, p.y) != XL_OK) return FALSE;
        pen->current = p;
        pen->open = true;
        pen->written = TRUE;
        first = 1;
    }
    const DWORD rest = count - first;
    const bool bezier = (flags & PD_BEZIERS) != 0;
    if (bezier && rest % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (rest) {
        POINTL* device = (POINTL*)GlobalAlloc(GMEM_FIXED, (SIZE_T)rest * sizeof(POINTL));
        if (!device) return FALSE;
        for (DWORD i = 0; i < rest; ++i)
            device[i] = POINTL{ConvertPointfixParam(points[first + i].x), ConvertPointfixParam(points[first + i].y)};
        int r = bezier ? xl_bezierpath_multi_nt(pdev, rest, device, &pen->current)
                       : xl_linepath_multi_nt(pdev, rest, device, &pen->current);
        GlobalFree(device);
        if (r != XL_OK) return FALSE;
        pen->written = TRUE;
    }
    if ((flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE) && pen->open &&
        xl_closesubpath(pdev) != XL_OK)
        return FALSE;
    if (flags & PD_ENDSUBPATH) pen->open = false;
    return TRUE;
}

// ---------------------------------------------------------------- the device clip
enum class Cached { Same, Changed, NoMemory, Unusable };

void FreeCachedPath(PDEV* pdev) {
    CLIPCGS& c = pdev->clipCgs;
    if (c.path) HeapFree(pdev->heap, 0, c.path);
    c.path = nullptr;
    c.pathSize = 0;
    c.subPaths = 0;
}

bool CacheMatches(const CLIPCGS& c, DWORD bytes, DWORD subPaths) {
    return c.state == CLIPCGS_PATH && c.path && (DWORD)c.pathSize == bytes && (DWORD)c.subPaths == subPaths;
}

// The caller's checked copy against the cache; replaced when it differs.
Cached _Graph_bDoCacheClipPathWithPathdata(PDEV* pdev, const void* data, DWORD bytes, DWORD subPaths) {
    CLIPCGS& c = pdev->clipCgs;
    if (CacheMatches(c, bytes, subPaths) && _Graph_iPathDataCmp(c.path, data, subPaths) == 0) return Cached::Same;
    FreeCachedPath(pdev);
    void* copy = HeapAlloc(pdev->heap, 0, bytes);
    if (!copy) return Cached::NoMemory;
    _Graph_vPathDataCpy(copy, data, bytes, subPaths);
    c.path = copy;
    c.pathSize = (INT)bytes;
    c.subPaths = (INT)subPaths;
    return Cached::Changed;
}

// An engine path of `bytes` and `subPaths` against the cache: enumerated
// and compared when the sizes match, copied over the cache when it differs.
Cached _Graph_bDoCacheClipPath(PDEV* pdev, PATHOBJ* ppo, DWORD bytes, DWORD subPaths) {
    CLIPCGS& c = pdev->clipCgs;
    if (CacheMatches(c, bytes, subPaths)) {
        void* fresh = HeapAlloc(pdev->heap, 0, bytes);
        if (!fresh) {
            FreeCachedPath(pdev);
            return Cached::NoMemory;
        }
        Cached result = Cached::Unusable;
        if (_Graph_bEnumPathData(ppo, fresh, bytes, subPaths)) {
            result = _Graph_iPathDataCmp(fresh, c.path, subPaths) == 0 ? Cached::Same : Cached::Changed;
            if (result == Cached::Changed) _Graph_vPathDataCpy(c.path, fresh, bytes, subPaths);
        }
        HeapFree(pdev->heap, 0, fresh);
        if (result == Cached::Unusable) FreeCachedPath(pdev);
        return result;
    }
    FreeCachedPath(pdev);
    void* copy = HeapAlloc(pdev->heap, 0, bytes);
    if (!copy) return Cached::NoMemory;
    if (!_Graph_bEnumPathData(ppo, copy, bytes, subPaths)) {
        HeapFree(pdev->heap, 0, copy);
        return Cached::Unusable;
    }
    c.path = copy;
    c.pathSize = (INT)bytes;
    c.subPaths = (INT)subPaths;
    return Cached::Changed;
}

BOOL Fail(PDEV* pdev) {
    pdev->clipCgs.state = CLIPCGS_UNKNOWN;
    return FALSE;
}

// The page clip unless it is in force.
BOOL ToPage(PDEV* pdev) {
    CLIPCGS& c = pdev->clipCgs;
    if (c.state == CLIPCGS_PAGE) return TRUE;
    if (xl_setcliptopage(pdev) != XL_OK) return Fail(pdev);
    c.state = CLIPCGS_PAGE;
    return TRUE;
}

bool Inside(const RECTL& inner, const RECTL& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

BOOL ClipToRectangle(PDEV* pdev, const RECTL& clip, const RECTL* bounds) {
    CLIPCGS& c = pdev->clipCgs;
    // The drawing lies inside the clip: no clip is needed.
    if (bounds && Inside(*bounds, clip)) return ToPage(pdev);
    if (c.state == CLIPCGS_RECTANGLE && memcmp(&c.rect, &clip, sizeof clip) == 0) return TRUE;
    // SetClipRectangle intersects with the clip in force: only a smaller
    // rectangle inside the cached one can go on top of it.
    if (c.state == CLIPCGS_PATH || (c.state == CLIPCGS_RECTANGLE && !Inside(clip, c.rect)))
        if (!ToPage(pdev)) return FALSE;
    if (xl_setcliprectangle(pdev, kClipRegionInterior, clip.left, clip.top, clip.right, clip.bottom) != XL_OK)
        return Fail(pdev);
    c.state = CLIPCGS_RECTANGLE;
    c.rect = clip;
    return TRUE;
}

// A path clip from the engine path (ppo) or the caller's checked copy.
BOOL ClipToPath(PDEV* pdev, PATHOBJ* ppo, const void* data, DWORD bytes, DWORD subPaths) {
    CLIPCGS& c = pdev->clipCgs;
    DWORD points = 0;
    Cached cached;
    if (ppo) {
        int size = _Graph_iGetPathDataSize(ppo, &subPaths, &points);
        if (size < 0) return FALSE;
        bytes = (DWORD)size;
        // A region without points clips everything away: nothing to send.
        if (points == 0) return FALSE;
        cached = _Graph_bDoCacheClipPath(pdev, ppo, bytes, subPaths);
    } else {
        if (!_Graph_bCheckPathData(data, bytes, subPaths, &points) || points == 0) return FALSE;
        cached = _Graph_bDoCacheClipPathWithPathdata(pdev, data, bytes, subPaths);
    }
    if (cached == Cached::Unusable) return FALSE;
    if (cached == Cached::Same) return TRUE;
    if (!ToPage(pdev)) return FALSE;
    BOOL written = FALSE;
    BOOL ok = cached == Cached::Changed
                  ? Graph_bCommonPathXL(pdev, nullptr, c.path, (DWORD)c.pathSize, (DWORD)c.subPaths, &written)
                  : Graph_bCommonPathXL(pdev, ppo, data, bytes, subPaths, &written);
    if (!ok || !written || xl_setclipmode(pdev, kClipModeEvenOdd) != XL_OK ||
        xl_setclipreplace(pdev, kClipRegionInterior) != XL_OK)
        return Fail(pdev);
    c.state = CLIPCGS_PATH;
    return TRUE;
}

} // namespace

void Graph_vInitClipCgs(PDEV* pdev) {
    if (!pdev) return;
    CLIPCGS& c = pdev->clipCgs;
    if (c.path) HeapFree(pdev->heap, 0, c.path);
    memset(&c, 0, sizeof c);
    c.state = CLIPCGS_UNKNOWN;
}

int Graph_GetPathData(PATHOBJ* ppo, void** pathData, DWORD* pathBytes, DWORD* subPaths) {
    if (pathData) *pathData = nullptr;
    if (pathBytes) *pathBytes = 0;
    if (subPaths) *subPaths = 0;
    if (!ppo || !pathData || !pathBytes || !subPaths) return GRAPH_PATHDATA_BAD;
    DWORD pieces = 0, points = 0;
    int size = _Graph_iGetPathDataSize(ppo, &pieces, &points);
    if (size < 0) return GRAPH_PATHDATA_BAD;
    if (points == 0) return GRAPH_PATHDATA_EMPTY;
    void* block = GlobalAlloc(GMEM_FIXED, (SIZE_T)size);
    if (!block) return GRAPH_PATHDATA_NO_MEMORY;
    if (!_Graph_bEnumPathData(ppo, block, (DWORD)size, pieces)) {
        GlobalFree(block);
        return GRAPH_PATHDATA_BAD;
    }
    *pathData = block;
    *pathBytes = (DWORD)size;
    *subPaths = pieces;
    return GRAPH_PATHDATA_MADE;
}

BOOL Graph_bCommonPathXL(PDEV* pdev, PATHOBJ* ppo, const void* pathData, DWORD pathBytes, DWORD subPaths,
                         BOOL* pointsWritten) {
    if (pointsWritten) *pointsWritten = FALSE;
    if (!pdev || (!ppo && !_Graph_bCheckPathData(pathData, pathBytes, subPaths, nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (xl_newpath(pdev) != XL_OK) return FALSE;
    PathPen pen;
    BOOL ok = TRUE;
    if (ppo) {
        bool walked = ForEachPiece(ppo, [&](const PATHDATA& pd) {
            ok = WritePiece(pdev, (DWORD)pd.flags, (DWORD)pd.count, pd.pptfx, &pen);
            return ok != FALSE;
        });
        if (!walked && ok) {
            SetLastError(ERROR_INVALID_PARAMETER); // a piece with points but no address
            ok = FALSE;
        }
    } else {
        const PathDataCopy* record = (const PathDataCopy*)pathData;
        for (DWORD i = 0; i < subPaths && ok; ++i)
            ok = WritePiece(pdev, record[i].flags, record[i].count, record[i].points, &pen);
    }
    if (pointsWritten) *pointsWritten = pen.written;
    return ok;
}

BOOL Graph_bDoClipObj(PDEV* pdev, CLIPOBJ* pco, const RECTL* bounds) {
    return Graph_bDoClipObjWithPath(pdev, pco, bounds, nullptr, 0, 0);
}

BOOL Graph_bDoClipObjWithPath(PDEV* pdev, CLIPOBJ* pco, const RECTL* bounds, const void* pathData, DWORD pathBytes,
                              DWORD subPaths) {
    if (!pdev) return FALSE;
    if (pathData && !_Graph_bCheckPathData(pathData, pathBytes, subPaths, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The first clip of a page: the device's clip is not known.
    if (pdev->clipCgs.state == CLIPCGS_UNKNOWN && !ToPage(pdev)) return FALSE;
    if (!pco || pco->iDComplexity == DC_TRIVIAL) return ToPage(pdev);
    if (pco->iDComplexity == DC_RECT) return ClipToRectangle(pdev, pco->rclBounds, bounds);
    if (pco->iDComplexity != DC_COMPLEX) return FALSE;
    if (pathData) return ClipToPath(pdev, nullptr, pathData, pathBytes, subPaths);
    PATHOBJ* clipPath = CLIPOBJ_ppoGetPath(pco);
    if (!clipPath) return FALSE;
    BOOL ok = ClipToPath(pdev, clipPath, nullptr, 0, 0);
    EngDeletePath(clipPath);
    return ok;
}
