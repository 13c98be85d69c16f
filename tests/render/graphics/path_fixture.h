// The fixture of the path and clip tests: a PDEV of the colour model writing
// into a spooler document with an open page (its printer object holding the
// identity page transform), the job's colour judgement and a conversion that
// changes nothing, the clip cache unknown as at a page start; engine paths,
// clip objects and transforms made through the engine; the decoded stream
// filtered to the operators the tests look at.
#pragma once

#include "colorconv.h"
#include "colorjudge.h"
#include "ddm_ids.h"
#include "graph_clip.h"
#include "graph_path.h"
#include "job/output_fixture.h"
#include "joboutput.h"
#include "platctl.h"
#include "xl_printer.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace pathtest {

// An engine path built from sub-paths of pixel points (28.4 inside).
struct PathDeleter {
    void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;
struct ClipDeleter {
    void operator()(CLIPOBJ* c) const { plat_EngDeleteClip(c); }
};
using Clip = std::unique_ptr<CLIPOBJ, ClipDeleter>;
struct XformDeleter {
    void operator()(XFORMOBJ* x) const { plat_EngDeleteXform(x); }
};
using Xform = std::unique_ptr<XFORMOBJ, XformDeleter>;

inline FIX Fx(LONG pixels) { return pixels * 16; }

// One sub-path: a start point and lines (or Bezier triples) after it, in
// 28.4 units; closed when asked.
struct Figure {
    std::vector<POINTFIX> points;
    bool bezier = false;
    bool closed = true;
};

inline Path MakePath(const std::vector<Figure>& figures) {
    Path path(EngCreatePath());
    EXPECT_NE(path, nullptr);
    if (!path) return path;
    for (const Figure& f : figures) {
        EXPECT_TRUE(PATHOBJ_bMoveTo(path.get(), f.points[0]));
        std::vector<POINTFIX> rest(f.points.begin() + 1, f.points.end());
        if (f.bezier) {
            EXPECT_TRUE(PATHOBJ_bPolyBezierTo(path.get(), rest.data(), (ULONG)rest.size()));
        } else {
            EXPECT_TRUE(PATHOBJ_bPolyLineTo(path.get(), rest.data(), (ULONG)rest.size()));
        }
        if (f.closed) {
            EXPECT_TRUE(PATHOBJ_bCloseFigure(path.get()));
        }
    }
    return path;
}

// A closed rectangle of pixels, its first edge horizontal (or vertical).
inline Figure RectFigure(LONG l, LONG t, LONG r, LONG b, bool verticalFirst = false) {
    Figure f;
    if (verticalFirst)
        f.points = {{Fx(l), Fx(t)}, {Fx(l), Fx(b)}, {Fx(r), Fx(b)}, {Fx(r), Fx(t)}};
    else
        f.points = {{Fx(l), Fx(t)}, {Fx(r), Fx(t)}, {Fx(r), Fx(b)}, {Fx(l), Fx(b)}};
    return f;
}
inline Path RectPath(LONG l, LONG t, LONG r, LONG b, bool verticalFirst = false) {
    return MakePath({RectFigure(l, t, r, b, verticalFirst)});
}

// An ellipse in the box as four Bezier arcs, flagged as the GDI's Ellipse
// flags it.
inline Path EllipsePath(LONG l, LONG t, LONG r, LONG b) {
    const FIX cx = (Fx(l) + Fx(r)) / 2, cy = (Fx(t) + Fx(b)) / 2;
    const FIX kx = (Fx(r) - Fx(l)) * 276 / 1000, ky = (Fx(b) - Fx(t)) * 276 / 1000;
    Figure f;
    f.bezier = true;
    f.points = {{Fx(r), cy},      {Fx(r), cy + ky}, {cx + kx, Fx(b)}, {cx, Fx(b)},      {cx - kx, Fx(b)},
                {Fx(l), cy + ky}, {Fx(l), cy},      {Fx(l), cy - ky}, {cx - kx, Fx(t)}, {cx, Fx(t)},
                {cx + kx, Fx(t)}, {Fx(r), cy - ky}, {Fx(r), cy}};
    Path path = MakePath({f});
    if (path) path->fl |= PO_ELLIPSE;
    return path;
}

inline Clip RectClip(LONG l, LONG t, LONG r, LONG b) {
    RECTL bounds{l, t, r, b};
    return Clip(plat_EngCreateClip(DC_RECT, &bounds, nullptr, 0));
}
inline Clip ComplexClip(const std::vector<RECTL>& rects) {
    RECTL bounds = rects[0];
    for (const RECTL& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return Clip(plat_EngCreateClip(DC_COMPLEX, &bounds, rects.data(), (ULONG)rects.size()));
}
inline Xform MakeXform(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, FLOAT dx, FLOAT dy) {
    XFORML m{m11, m12, m21, m22, dx, dy};
    return Xform(plat_EngCreateXform(&m));
}

// A cosmetic pen of one pixel, solid unless given a style.
inline LINEATTRS Cosmetic() {
    LINEATTRS la = {};
    la.elWidth.l = 1;
    return la;
}
// A geometric pen of the width.
inline LINEATTRS Geometric(FLOAT width, ULONG join = JOIN_MITER, ULONG cap = ENDCAP_BUTT, FLOAT miter = 10.0f) {
    LINEATTRS la = {};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = width;
    la.iJoin = join;
    la.iEndCap = cap;
    la.eMiterLimit = miter;
    return la;
}

// The page start the drawing calls ask for: counted, never refused unless told.
struct JobCalls {
    static inline int starts = 0;
    static inline int refuse = 0;
    static int Start(PDEV*) {
        ++starts;
        return refuse;
    }
};
inline constexpr GRAPH_JOBCALLS kJob = {JobCalls::Start, jobOutput_redirect_setcoordinate};

// The operators that draw and clip, and the null pen and brush of the draw
// mode, as "Name" or "Name(values)" for the box of a shape and a clip
// rectangle; other state (colours, ROP, line attributes) left out.
std::vector<std::string> Shapes(const mrltest::xl::Stream& s);

class PathTest : public rendertest::OutputTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The graphics layer's entries on the fixture's surface.
    BOOL Fill(PATHOBJ* path, CLIPOBJ* clip = nullptr, FLONG fillMode = FP_ALTERNATEMODE);
    BOOL Stroke(PATHOBJ* path, LINEATTRS la, CLIPOBJ* clip = nullptr, XFORMOBJ* xform = nullptr);
    BOOL StrokeAndFill(PATHOBJ* path, LINEATTRS la, CLIPOBJ* clip = nullptr, XFORMOBJ* xform = nullptr);
    // Shapes(TakeOps()).
    std::vector<std::string> TakeShapes();

    SURFOBJ surface_ = {};
    BRUSHOBJ black_ = {};      // a solid black brush
    MIX mix_ = 0x0D0D;         // copy pen
    Xform identity_;

private:
    DWORD liveObjects_ = 0;
};

} // namespace pathtest
