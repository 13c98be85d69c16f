// The clip the device holds, as the drawing calls last set it: its cache
// ClipCgs in the PDEV, so that an unchanged clip is not sent again, and the
// clip writer every drawing call goes through (page, rectangle or path
// clip). With it the path-data copy of an engine path, in which a complex
// clip's path is cached and a pending image keeps its clip, and the writer
// of general paths, which draws a path and a clip path alike.
//
// An engine path and a path-data copy are outside input: every count is
// worked in 64 bits and bounded, every sub-path of a copy is checked to lie
// inside its block before a point is read.
//
// Results: the clip and path writers BOOL (FALSE as soon as a write fails or
// the input is unusable); Graph_GetPathData a GRAPH_PATHDATA_* code.
#pragma once

#include "win32.h"

struct PDEV;

enum : INT {
    CLIPCGS_PAGE = 0,
    CLIPCGS_RECTANGLE = 1,
    CLIPCGS_PATH = 2,
    CLIPCGS_UNKNOWN = 3,
};

struct CLIPCGS {
    INT state;        // CLIPCGS_*
    RECTL rect;       // the rectangle clip, device pixels
    void* path;       // path-data copy of the last clip path, on the PDEV's private heap; NULL none
    INT pathSize;     // bytes of the copy
    INT subPaths;     // sub-paths of the copy
};

// Path-data copy: one block holding one PathDataCopy record per sub-path
// piece of an engine path, in the order the engine enumerates them,
// followed by all their points (28.4 POINTFIX). Each record's points lie in
// the same block, after the records. In memory only (the pointer is
// pointer-wide): sizeof(PathDataCopy) bytes per piece plus 8 per point.
struct PathDataCopy {
    DWORD flags;        // the piece's PD_* flags
    DWORD count;        // its points
    POINTFIX* points;   // its first point, inside the block
};

// The largest copy made: its size must fit the cache's INT.
constexpr DWORD GRAPH_PATHDATA_MAX_BYTES = 0x7FFFFFFF;

// Results of Graph_GetPathData.
enum : int {
    GRAPH_PATHDATA_BAD = -1,      // no path or no output, or a path too large to copy
    GRAPH_PATHDATA_EMPTY = 0,     // the path has no points: nothing made
    GRAPH_PATHDATA_NO_MEMORY = 3,
    GRAPH_PATHDATA_MADE = 4,      // *pathData holds the copy
};

// An engine point in device pixels: an arithmetic shift right by 4, which
// rounds toward minus infinity.
inline LONG ConvertPointfixParam(FIX value) { return value >> 4; }

// Unknown clip: the next clip is sent whatever it is; frees the cached path.
void Graph_vInitClipCgs(PDEV* pdev);

// A path-data copy of an engine path in global memory (the caller frees it
// with GlobalFree), with its size and piece count: what a pending image
// keeps of its complex clip and hands back to Graph_bDoClipObjWithPath.
int Graph_GetPathData(PATHOBJ* ppo, void** pathData, DWORD* pathBytes, DWORD* subPaths);

// Makes the device clip match the clip object (NULL: no clip). bounds, when
// given, are the drawing's pixels: a rectangular clip holding them all is
// not needed. A complex clip's path comes from the clip object (or, in the
// full form, from the caller's path-data copy, for a clip object that is a
// saved copy of the engine's); an unchanged complex clip is not sent again.
// FALSE for a clip of another complexity, an empty or unreadable clip path,
// a copy whose pieces do not lie inside its block, or a failed write (the
// cache is then unknown, so the next clip is sent whole).
BOOL Graph_bDoClipObj(PDEV* pdev, CLIPOBJ* pco, const RECTL* bounds);
BOOL Graph_bDoClipObjWithPath(PDEV* pdev, CLIPOBJ* pco, const RECTL* bounds, const void* pathData, DWORD pathBytes,
                              DWORD subPaths);

// NewPath, then the sub-paths of the engine path, or of the path-data copy
// when ppo is NULL: SetCursor at each begun sub-path, the points in line or
// Bezier runs from the cursor, CloseSubPath for a closed one; points are
// the engine's shifted to pixels. *pointsWritten tells whether any point
// went out. FALSE with ERROR_INVALID_PARAMETER for Bezier points not in
// threes, a copy without pieces or one that does not check out; FALSE when
// a write fails or the point buffer cannot be had.
BOOL Graph_bCommonPathXL(PDEV* pdev, PATHOBJ* ppo, const void* pathData, DWORD pathBytes, DWORD subPaths,
                         BOOL* pointsWritten);
