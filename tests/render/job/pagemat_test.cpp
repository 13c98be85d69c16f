// Page layout geometry: the page transform of every N-up count, order and
// orientation, with binding, adjustment, zoom, 180-degree turn, alignment
// and margins, checked point by point against a model of the page on the
// sheet written here in sheet coordinates (y downward): the page's printable
// box is turned by whole quarters, fitted into its cell and moved into the
// cell's free space, with no matrix products. Also the units, the matrix
// utilities, the other page matrices, the cell rectangles, the output paper
// orientation and the paper rotation code, and the refusals.
#include "jobinfo.h"
#include "pagemat.h"
#include "pdev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- papers
// A paper in tenths of a millimetre whose imageable area is centred with the
// same border on opposite sides (even differences).
struct Paper {
    const char* name;
    WORD id, width, length, printableWidth, printableLength;
};
constexpr Paper kA4{"A4", 9, 2100, 2970, 2016, 2882};
constexpr Paper kA3{"A3", 8, 2970, 4200, 2886, 4112};
constexpr Paper kLetter{"Letter", 1, 2159, 2794, 2075, 2710}; // wider than A4's shape
constexpr Paper kLegal{"Legal", 5, 2159, 3556, 2075, 3472};   // narrower than A4's shape

// Builds a paper record whose margins equal its printable offsets, so the drawing origin falls on
// the corner of the printable box. For A4 the borders are (2100 - 2016) / 2 = 42 and (2970 - 2882)
// / 2 = 44. Tests that need the two apart change the margins afterwards.
PAPERINFO Record(const Paper& p) {
    PAPERINFO r{};
    r.paperId = p.id;
    r.width = p.width;
    r.length = p.length;
    r.printableWidth = p.printableWidth;
    r.printableLength = p.printableLength;
    // Integer division: the paper and its printable size must differ by an even number of tenths,
    // or the border loses half a tenth and the area is no longer centred.
    r.offsetX = (WORD)((p.width - p.printableWidth) / 2);
    r.offsetY = (WORD)((p.length - p.printableLength) / 2);
    r.leftMargin = r.rightMargin = r.offsetX;
    r.topMargin = r.bottomMargin = r.offsetY;
    r.bothSides = 1;
    return r;
}

// ---------------------------------------------------------------- a layout
struct Layout {
    // The defaults describe a job whose fit is exactly 1: an A4 page on an A4 sheet, 1-up,
    // portrait, with no binding, adjustment, zoom or turn. Each test changes only the settings it
    // is about, so a mismatch points at those.
    PAPERINFO page = Record(kA4);
    PAPERINFO sheet = Record(kA4);
    DWORD landscape = 0;
    WORD nup = 1;
    DWORD order = 0;
    DWORD nupLandscape = 0;
    DWORD alignment = 0;
    DWORD duplex = 0;
    DWORD bindingEdge = 0;
    // Binding widths in tenths of a millimetre. The model uses the back width only on side 1 of a
    // duplex job; a simplex job takes the front width on either side.
    SHORT front = 0, back = 0;
    DWORD shrink = 0;
    DWORD adjustKind = 0;
    SHORT adjustX = 0, adjustY = 0;
    DWORD zoomOn = 0;
    WORD zoom = 100;
    DWORD rotate180 = 0;
    SHORT rx = 600, ry = 600;

    // Goes into the failure message, so that a mismatch found deep inside the nested loops can be
    // repeated from the text alone. A new setting that a test varies should be printed here too.
    std::string str() const {
        std::ostringstream o;
        o << "page " << page.width << "x" << page.length << (landscape ? " landscape" : " portrait") << " margins "
          << page.leftMargin << "/" << page.rightMargin << "/" << page.topMargin << "/" << page.bottomMargin
          << ", sheet " << sheet.width << "x" << sheet.length << ", " << nup << "-up order " << order
          << (nupLandscape ? " landscape" : " portrait") << ", alignment " << alignment << ", duplex " << duplex
          << ", binding " << bindingEdge << " " << front << "/" << back << (shrink ? " shrinks" : "") << ", adjust "
          << adjustKind << " " << adjustX << "," << adjustY << ", zoom " << zoomOn << "@" << zoom << ", 180 kind "
          << rotate180 << ", " << rx << "x" << ry << " dpi";
        return o.str();
    }
};

LAYOUTINFO ToLayoutInfo(const Layout& l) {
    LAYOUTINFO li{};
    li.inputPaper = l.page;
    li.outputPaper = l.sheet;
    li.landscape = l.landscape;
    li.nupCount = l.nup;
    li.nupOrder = l.order;
    li.nupLandscape = l.nupLandscape;
    // The three setters run once the papers, the orientation and the N-up count, order and
    // orientation are in place, and before anything else is filled in. They derive nupColumns,
    // nupRows and cellsTurned, which this function does not assign itself and which the model
    // reads back. Changing nupCount in a finished record therefore leaves a stale grid until the
    // setters run again.
    SetNupNumberGrp(&li);
    SetNupDividedNumber(&li);
    SetNupOutPaperDirection(&li);
    li.alignment = l.alignment;
    li.duplex = l.duplex;
    li.bindingEdge = l.bindingEdge;
    li.bindingFront = l.front;
    li.bindingBack = l.back;
    li.bindingShrinks = l.shrink;
    li.adjustKind = l.adjustKind;
    li.adjustX = l.adjustX;
    li.adjustY = l.adjustY;
    li.zoomOn = l.zoomOn;
    li.zoom = l.zoom;
    li.rotate180Kind = l.rotate180;
    li.resolutionX = l.rx;
    li.resolutionY = l.ry;
    return li;
}

// ---------------------------------------------------------------- the model
struct Pt {
    double x, y;
};

// An inch is 254 tenths of a millimetre, so 2100 tenths at 600 dpi give 4960.6 units. The result
// stays a double and is not truncated, unlike that of l_dmm2dev.
double Dev(double tenths, SHORT dpi) { return tenths * dpi / 254.0; }

// Treats the point as a row vector multiplied by the matrix: eM21 is what y adds to x, and eM12
// what x adds to y. With {0, 1, -1, 0, 5, 7} the point (4, -3) goes to (3 + 5, 4 + 7) = (8, 11).
Pt Apply(const trvxform& m, Pt p) {
    return Pt{m.eM11 * p.x + m.eM21 * p.y + m.eDx, m.eM12 * p.x + m.eM22 * p.y + m.eDy};
}

// How the cells follow each other on the sheet: the corner of the first one
// and whether the walk goes down (or up) a column before the next column.
struct Walk {
    bool fromRight, fromTop, alongColumns;
};

Walk WalkOf(WORD nup, DWORD order, bool turned) {
    if (nup == 1) return {false, true, false};
    if (nup == 2) {
        bool forward = order == 1 || order == 3 || order == 4;
        // For two pages the order only decides which end comes first, and turned cells swap the
        // ends. Order 1 with turned cells gives fromTop = false, so on a grid of one column and
        // two rows cell 0 is the lower one; order 2 puts it at the top.
        return {false, forward != turned, true};
    }
    if (!turned) {
        switch (order) {
        case 4: return {false, true, true};
        case 5: return {true, true, false};
        case 6: return {true, true, true};
        default: return {false, true, false}; // 0-3: across the rows from the top-left cell
        }
    }
    // Each entry is the upright walk of the same order turned a quarter counter-clockwise. Order 5
    // upright starts at the top right and runs left; turned, it starts at the top left and runs
    // down. A change to one table needs the matching change in the other.
    switch (order) {
    case 4: return {false, false, false};
    case 5: return {false, true, true};
    case 6: return {false, true, false};
    default: return {false, false, true}; // 0-3: up the columns from the bottom-left cell
    }
}

bool Turned180(DWORD kind, DWORD landscape) { return kind == 3 || (kind == 1 && landscape) || (kind == 2 && !landscape); }

// A cell in sheet coordinates (y downward).
struct Box {
    double left, top, width, height;
};

enum Edge { LEFT, RIGHT, TOP, BOTTOM };

// The sheet's printable area after the binding and the adjustment.
Box SheetArea(const Layout& l, int side) {
    // The sheet keeps its own width and length here whatever the page's orientation; only the page
    // is swapped for landscape, in ModelPoint. Everything is in device units with y downward, so a
    // larger top value means lower on the sheet.
    double sheetW = Dev(l.sheet.width, l.rx), sheetH = Dev(l.sheet.length, l.ry);
    double left = Dev(l.sheet.offsetX, l.rx), right = left + Dev(l.sheet.printableWidth, l.rx);
    // The sheet's printable origin is read upward from its bottom edge.
    double bottom = sheetH - Dev(l.sheet.offsetY, l.ry), top = bottom - Dev(l.sheet.printableLength, l.ry);
    if (l.bindingEdge) {
        // Indexed by bindingEdge from 1 to 4. Entry 0 only fills the place, because 0 means no
        // binding and never gets here. Layouts given to the model must stay within 4, since
        // nothing checks the index.
        static const Edge kEdges[5] = {LEFT, LEFT, RIGHT, TOP, BOTTOM};
        Edge edge = kEdges[l.bindingEdge];
        bool back = l.duplex != 0 && side == 1;
        // Turning the sheet over swaps either left and right or top and bottom, never both. Duplex
        // 2 swaps left and right, so it moves a left or right binding to the opposite edge and
        // leaves a top or bottom one alone; duplex 1 does the reverse.
        bool mirrored = back && (l.bindingEdge <= 2 ? l.duplex == 2 : l.duplex == 1);
        if (mirrored) edge = edge == LEFT ? RIGHT : edge == RIGHT ? LEFT : edge == TOP ? BOTTOM : TOP;
        // The width is converted at the horizontal resolution even for the top and bottom edges,
        // as the page record does it. At 600 x 300 dpi a top binding of 250 tenths is 590.6 units,
        // while the top border it is compared with uses the vertical resolution.
        double w = Dev(back ? l.back : l.front, l.rx);
        double border = edge == LEFT ? left : edge == RIGHT ? sheetW - right : edge == TOP ? top : sheetH - bottom;
        // Only the part of the binding beyond the unprintable border counts. On A4 at 600 dpi a
        // left binding of 200 tenths is 472.4 units against a border of 99.2, so the area moves by
        // 373.2. A binding of 10 tenths gives a negative difference and changes nothing.
        double d = w - border;
        if (d > 0) {
            // Moving takes the opposite edge along and keeps the area's size, so the page keeps
            // its scale and may run past the far border. Shrinking moves the bound edge alone, and
            // the smaller cells then also reduce the fitted page.
            bool move = !l.shrink;
            switch (edge) {
            case LEFT: left += d, right += move ? d : 0; break;
            case RIGHT: right -= d, left -= move ? d : 0; break;
            case TOP: top += d, bottom += move ? d : 0; break;
            case BOTTOM: bottom -= d, top -= move ? d : 0; break;
            }
        }
    }
    if (l.adjustKind) {
        // The adjustment follows the finished sheet as it is read, not as it is fed. The sheet
        // reads upright when the N-up orientation is portrait, and a count of 2, 8 or 32 reverses
        // that. With adjustX 30 and adjustY -45 an upright layout moves 30 right and 45 down; the
        // other kind moves 45 right and 30 up.
        bool upright = (l.nupLandscape == 0) != (l.nup == 2 || l.nup == 8 || l.nup == 32);
        double ax = Dev(l.adjustX, l.rx), ay = Dev(l.adjustY, l.rx);
        double mx = upright ? ax : -ay, my = upright ? -ay : -ax; // right and down
        left += mx, right += mx, top += my, bottom += my;
    }
    return Box{left, top, right - left, bottom - top};
}

// Where drawing point d of the page in `cell` on `side` lands on the sheet.
Pt ModelPoint(const Layout& l, const LAYOUTINFO& li, int cell, int side, Pt d) {
    // Follows the point as a fraction of the page's printable box instead of multiplying matrices:
    // first the fraction, then the number of quarter turns, the cell, the size of the fitted box
    // and its place in the cell, and last the fraction applied to the turned box. An error in the
    // matrix code is thus unlikely to be repeated here.
    bool land = l.landscape != 0;
    // Taken from the derived record, as are the columns and rows below. The model therefore checks
    // what the matrix does with the grid, not whether the setters chose the right grid.
    bool turned = li.cellsTurned != 0;
    // The page in its orientation; its printable box.
    double x0 = Dev(land ? l.page.offsetY : l.page.offsetX, l.rx);
    double y0 = Dev(land ? l.page.offsetX : l.page.offsetY, l.ry);
    double ex = Dev(land ? l.page.printableLength : l.page.printableWidth, l.rx);
    double ey = Dev(land ? l.page.printableWidth : l.page.printableLength, l.ry);
    // The drawing origin lies on the page's margins (a landscape page's left
    // and top margins are the paper's bottom and left ones).
    double mx = land ? Dev(l.page.bottomMargin, l.ry) : Dev(l.page.leftMargin, l.rx);
    // Each margin is converted at the resolution of the paper's own axis, so a landscape page's
    // left margin, the paper's bottom one, uses the vertical resolution. At 600 x 300 dpi the 44
    // tenths become 52 units while x0 is 103.9, and u is slightly below 0 at the drawing origin
    // even with default margins.
    double my = land ? Dev(l.page.leftMargin, l.rx) : Dev(l.page.topMargin, l.ry);
    // Both run from 0 to 1 across the printable box and are not clamped: a drawing point outside
    // the box gives a value outside that range, which still maps correctly because the placement
    // is linear.
    double u = (mx + d.x - x0) / ex, v = (my + d.y - y0) / ey;

    // Counter-clockwise quarter turns: the page is turned to the cells'
    // orientation, turned cells add a quarter, and the 180-degree turn two.
    int quarters = 0;
    if (!l.nupLandscape && land) quarters += 1;
    // Three counter-clockwise quarters are one clockwise quarter: a portrait page in landscape
    // cells turns the other way from a landscape page in portrait cells.
    if (l.nupLandscape && !land) quarters += 3;
    if (turned) quarters += 1;
    if (Turned180(l.rotate180, l.landscape)) quarters += 2;
    // The contributions can add up to more than a full turn. A landscape page in turned portrait
    // cells with the 180-degree turn gives 1 + 1 + 2 = 4, which is upright again.
    quarters %= 4;

    Box area = SheetArea(l, side);
    int columns = li.nupColumns, rows = li.nupRows;
    Walk walk = WalkOf(l.nup, l.order, turned);
    int i = cell % (columns * rows);
    // The index is first laid out as if the walk began at the top left, then mirrored for the
    // other corners. Four-up order 5 in upright cells puts cell 1 in column 1, which mirrors to
    // column 0: the second page lies at the top left, beside the first.
    int column = walk.alongColumns ? i / rows : i % columns;
    int row = walk.alongColumns ? i % rows : i / columns; // counted from the walk's first row
    if (walk.fromRight) column = columns - 1 - column;
    if (!walk.fromTop) row = rows - 1 - row;
    double cellW = area.width / columns, cellH = area.height / rows;
    double cellL = area.left + cellW * column, cellT = area.top + cellH * row;

    // The turned box, fitted into the cell.
    bool quarter = quarters % 2 == 1;
    double boxW = quarter ? ey : ex, boxH = quarter ? ex : ey;
    double z = l.zoomOn ? l.zoom / 100.0 : 1.0;
    // A zoom replaces the fit instead of multiplying it, so the box may be larger than its cell.
    // Without zoom the smaller of the two ratios keeps the whole box inside, and it may be above
    // 1, which enlarges the page.
    double s = l.zoomOn ? z : std::min(cellW / boxW, cellH / boxH);
    boxW *= s, boxH *= s;
    // Upright cells hold the box at their top-left corner, turned cells at
    // their bottom-left one; the alignment moves it into the free space.
    double bx = cellL, by = turned ? cellT + cellH - boxH : cellT;
    DWORD a = l.alignment;
    if (l.duplex != 0 && side == 1) {
        // Alignments are numbered round the cell's own corners, so turned cells need the other
        // table to get the same mirroring on the sheet. With duplex 2 and turned cells, alignment
        // 0 at the bottom left becomes 3 by kOther, and 3 lies at the bottom right when turned:
        // left and right are still what changed.
        bool acrossColumns = (l.duplex == 2) != turned; // the back mirrors left and right
        static const DWORD kLeftRight[5] = {1, 0, 3, 2, 4}, kOther[5] = {3, 2, 1, 0, 4};
        a = acrossColumns ? kLeftRight[a] : kOther[a];
    }
    // Negative when a zoomed box exceeds its cell, and the shifts below still hold. At 150 per
    // cent an A4 page on A4 has freeX = -2381 units at 600 dpi; alignment 4 takes half of it and
    // moves the box 1190.6 to the left, so it overhangs equally on both sides.
    double freeX = cellW - boxW, freeY = cellH - boxH;
    double half = a == 4 ? 0.5 : 1.0;
    // In upright cells 0 to 3 go clockwise from the top left: top left, top right, bottom right,
    // bottom left. In turned cells the same numbers begin at the bottom left and go up first, so 1
    // is reached by the vertical shift alone and 3 by the horizontal one.
    bool right = a == 1 ? !turned : a == 2 || a == 4 || (a == 3 && turned);
    bool shifted = a == 1 ? turned : a == 2 || a == 4 || (a == 3 && !turned); // down, or up when turned
    if (right) bx += freeX * half;
    if (shifted) by += (turned ? -freeY : freeY) * half;

    // The box is already turned and scaled, so each case only decides which fraction runs along
    // which side and from which end. With one quarter the page's origin, u = v = 0, lands at the
    // box's bottom left corner and growing u climbs the sheet.
    switch (quarters) {
    case 0: return Pt{bx + u * boxW, by + v * boxH};
    case 1: return Pt{bx + v * boxW, by + (1 - u) * boxH};       // the page's top at the left
    case 2: return Pt{bx + (1 - u) * boxW, by + (1 - v) * boxH}; // upside down
    default: return Pt{bx + (1 - v) * boxW, by + u * boxH};      // the page's top at the right
    }
}

// The matrix of the layout against the model, at a few drawing points.
::testing::AssertionResult MatchesModel(const Layout& l, int cell, int side) {
    LAYOUTINFO li = ToLayoutInfo(l);
    trvxform m{};
    // Cell and side count from 0 here, as in pageCtrl. A refusal is reported apart from a wrong
    // position, since the matrix would then still hold zeros and the distances would mislead.
    if (pagemat_setPageMatrix_byLayoutInfo(&m, &li, cell, side) != 0)
        return ::testing::AssertionFailure() << "refused: " << l.str() << ", cell " << cell << " side " << side;
    // Three points that are not on one line fix an affine transform completely. The fourth lies
    // off both axes and far from the origin, where an error in scale or turn shows most.
    for (Pt d : {Pt{0, 0}, Pt{1000, 0}, Pt{0, 1000}, Pt{2345, 3456}}) {
        Pt want = ModelPoint(l, li, cell, side, d);
        Pt got = Apply(m, d);
        // The tolerance is in device units: 0.05 at 600 dpi is about 0.002 millimetres. It absorbs
        // rounding in the matrix but not a whole tenth of a millimetre, which is 2.36 units.
        if (std::fabs(got.x - want.x) > 0.05 || std::fabs(got.y - want.y) > 0.05)
            return ::testing::AssertionFailure()
                   << l.str() << ", cell " << cell << " side " << side << ": (" << d.x << ", " << d.y << ") lands at ("
                   << got.x << ", " << got.y << "), expected (" << want.x << ", " << want.y << ")";
    }
    return ::testing::AssertionSuccess();
}

constexpr WORD kNupCounts[] = {1, 2, 4, 8, 16, 32};

// Every cell of a side of the layout.
void ExpectAllCells(const Layout& l, int side) {
    // A failure is added without ending the test, so the loops around this go on to the next
    // layout after the first bad cell.
    for (int cell = 0; cell < l.nup; ++cell) {
        ::testing::AssertionResult r = MatchesModel(l, cell, side);
        if (!r) {
            ADD_FAILURE() << r.message();
            return; // one report per layout
        }
    }
}

// ---------------------------------------------------------------- the layout against the model
TEST(PageMatrix, EveryNupCountOrderAndOrientationPlacesThePagesInTheirCells) {
    for (WORD nup : kNupCounts)
        for (DWORD order = 0; order <= 6; ++order)
            for (DWORD landscape = 0; landscape <= 1; ++landscape)
                for (DWORD nupLandscape = 0; nupLandscape <= 1; ++nupLandscape) {
                    Layout l;
                    l.nup = nup, l.order = order, l.landscape = landscape, l.nupLandscape = nupLandscape;
                    ExpectAllCells(l, 0);
                    // A4 pages now scale by more than 1. For one upright page the ratios are 2886
                    // / 2016 = 1.4315 across and 4112 / 2882 = 1.4268 down; the smaller one wins
                    // and leaves a little room across. This catches a fit that is capped at full
                    // size.
                    l.sheet = Record(kA3); // a larger sheet: the pages grow into the cells
                    ExpectAllCells(l, 0);
                }
}

TEST(PageMatrix, AlignmentMovesThePageIntoTheFreeSpaceAndMirrorsOnTheBackSide) {
    // Letter and Legal pages on A4 sheets leave free space down and across.
    for (const Paper& page : {kLetter, kLegal})
    for (WORD nup : kNupCounts)
        for (DWORD landscape = 0; landscape <= 1; ++landscape)
            for (DWORD nupLandscape = 0; nupLandscape <= 1; ++nupLandscape)
                for (DWORD alignment = 0; alignment <= 4; ++alignment)
                    for (DWORD duplex = 0; duplex <= 2; ++duplex)
                        for (int side = 0; side <= 1; ++side) {
                            Layout l;
                            l.page = Record(page);
                            l.nup = nup, l.order = 3, l.landscape = landscape, l.nupLandscape = nupLandscape;
                            // Letter fits A4 by its width at 0.9716 and leaves 249 tenths free
                            // down; Legal fits by its length at 0.8301 and leaves 294 free across.
                            // Between them both directions of each alignment become visible. Side
                            // 1 with duplex 0 is included because there the alignment must not be
                            // mirrored.
                            l.alignment = alignment, l.duplex = duplex;
                            ExpectAllCells(l, side);
                        }
}

TEST(PageMatrix, BindingMovesOrNarrowsTheSheetAreaOnTheBoundEdge) {
    for (DWORD edge = 1; edge <= 4; ++edge)
        for (DWORD duplex = 0; duplex <= 2; ++duplex)
            for (int side = 0; side <= 1; ++side)
                for (DWORD shrink = 0; shrink <= 1; ++shrink)
                    for (WORD nup : {1, 2, 4})
                        for (DWORD landscape = 0; landscape <= 1; ++landscape) {
                            Layout l;
                            l.nup = nup, l.order = 3, l.landscape = landscape, l.nupLandscape = landscape;
                            // Both widths exceed the A4 borders of 42 and 44, so the binding takes
                            // effect on each edge, and they differ so that using the wrong side's
                            // width shows. Alignment 2 holds the page at the corner away from the
                            // cell's starting one, where a far edge that moves is told from one
                            // that stays.
                            l.bindingEdge = edge, l.front = 200, l.back = 120, l.shrink = shrink;
                            l.duplex = duplex, l.alignment = 2;
                            ExpectAllCells(l, side);
                            l.front = l.back = 10; // narrower than the unprintable border: nothing moves
                            ExpectAllCells(l, side);
                        }
}

TEST(PageMatrix, AdjustmentZoomTurnAndMarginsMoveScaleAndTurnThePage) {
    std::vector<Layout> layouts;
    for (WORD nup : {1, 2, 4, 8})
        for (DWORD nupLandscape = 0; nupLandscape <= 1; ++nupLandscape) {
            Layout l;
            l.nup = nup, l.order = 4, l.nupLandscape = nupLandscape;
            // Different sizes and opposite signs, so that swapped axes or a wrong direction cannot
            // give the expected position by chance. The counts 1 and 4 against 2 and 8 cover both
            // ways the adjustment is turned.
            l.adjustKind = 1, l.adjustX = 30, l.adjustY = -45;
            layouts.push_back(l);
        }
    for (WORD zoom : {25, 150, 400})
        for (DWORD landscape = 0; landscape <= 1; ++landscape)
            for (DWORD alignment : {0, 4}) {
                Layout l;
                // 25 per cent leaves free space in the cell, while 150 and 400 make it negative.
                // Alignments 0 and 4 check the corner and the centred position for each.
                l.zoomOn = 1, l.zoom = zoom, l.landscape = landscape, l.nupLandscape = landscape;
                l.alignment = alignment;
                layouts.push_back(l);
            }
    for (DWORD kind = 0; kind <= 3; ++kind)
        for (DWORD landscape = 0; landscape <= 1; ++landscape)
            for (WORD nup : {1, 2, 16}) {
                Layout l;
                l.rotate180 = kind, l.landscape = landscape, l.nupLandscape = landscape, l.nup = nup, l.order = 3;
                layouts.push_back(l);
            }
    // Application margins apart from the printable origin, in both orientations.
    for (DWORD landscape = 0; landscape <= 1; ++landscape)
        for (WORD nup : {1, 4}) {
            Layout l;
            // Four different margins: the drawing origin depends on the left and top ones in
            // portrait and on the bottom and left ones in landscape, so reading the wrong field
            // moves every point.
            l.page.leftMargin = 100, l.page.rightMargin = 60, l.page.topMargin = 150, l.page.bottomMargin = 80;
            l.landscape = landscape, l.nupLandscape = 0, l.nup = nup, l.order = 3;
            layouts.push_back(l);
        }
    // Resolutions that differ across and down.
    for (DWORD landscape = 0; landscape <= 1; ++landscape)
        for (WORD nup : {1, 2, 4}) {
            Layout l;
            l.rx = 600, l.ry = 300, l.landscape = landscape, l.nupLandscape = landscape, l.nup = nup, l.order = 3;
            // A top binding at unequal resolutions is where the conversions part: 250 tenths
            // become 590.6 units at 600 dpi, the 44 tenths of border 52 at 300 dpi, and the area
            // moves down by 538.6.
            l.bindingEdge = 3, l.front = 250, l.adjustKind = 1, l.adjustX = 20, l.adjustY = 10;
            l.page.leftMargin = 70;
            layouts.push_back(l);
        }
    for (const Layout& l : layouts) {
        // None of these layouts is duplex, so side 1 must give the same placement as side 0, with
        // the front binding width and no mirroring.
        ExpectAllCells(l, 0);
        ExpectAllCells(l, 1);
    }
}

// ---------------------------------------------------------------- cases pinned by value
TEST(PageMatrix, FourUpOrderThreeFillsTheUpperRowFirst) {
    Layout l;
    l.nup = 4, l.order = 3;
    auto pdev = std::make_unique<PDEV>();
    pdev->layoutInfo = ToLayoutInfo(l);
    // The printable area of A4 at 600 dpi: x 99.2 to 4861.4, y 103.9 to 6911.8.
    const RECTL want[4] = {{99, 103, 2480, 3507}, {2480, 103, 4861, 3507}, {99, 3507, 2480, 6911},
                           {2480, 3507, 4861, 6911}};
    // The edges are truncated, not rounded: the line between the rows lies at 3507.9 and is
    // expected as 3507. Neighbouring cells share the same value, so the rectangles meet without a
    // gap.
    for (int cell = 0; cell < 4; ++cell) {
        RECTL r{};
        ASSERT_EQ(pagemat_setLogPageArea_current(pdev.get(), &r, cell), 0);
        EXPECT_EQ(r.left, want[cell].left) << cell;
        EXPECT_EQ(r.top, want[cell].top) << cell;
        EXPECT_EQ(r.right, want[cell].right) << cell;
        EXPECT_EQ(r.bottom, want[cell].bottom) << cell;
    }
}

TEST(PageMatrix, TwoUpOfPortraitA4TurnsThePagesAndScalesThemToSeventyPerCent) {
    Layout l;
    l.nup = 2, l.order = 1;
    LAYOUTINFO li = ToLayoutInfo(l);
    EXPECT_EQ(li.halfSheetCells, 1u);
    EXPECT_EQ(li.cellsTurned, 1u);
    trvxform m{};
    ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, 0, 0), 0);
    // The page's height across the sheet: 2016 / 2882 of its size.
    EXPECT_FLOAT_EQ(m.eM11, 0.0f);
    EXPECT_FLOAT_EQ(m.eM22, 0.0f);
    // Absolute values, because the signs depend on the direction of the turn, which the model
    // checks elsewhere. Both are equal as one scale serves both axes: turned, the page needs 2882
    // of the 2016 across and 2016 of the 1441 down, and 0.6995 is the smaller ratio.
    EXPECT_NEAR(std::fabs(m.eM12), 2016.0 / 2882.0, 1e-5);
    EXPECT_NEAR(std::fabs(m.eM21), 2016.0 / 2882.0, 1e-5);
}

TEST(PageMatrix, ZoomScalesTheOneUpPage) {
    Layout l;
    l.zoomOn = 1, l.zoom = 150;
    LAYOUTINFO li = ToLayoutInfo(l);
    trvxform m{};
    ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, 0, 0), 0);
    // The fit of an A4 page on A4 would be 1.0, so 1.5 shows that the zoom takes its place.
    EXPECT_FLOAT_EQ(m.eM11, 1.5f);
    EXPECT_FLOAT_EQ(m.eM22, 1.5f);
    EXPECT_FLOAT_EQ(m.eM12, 0.0f);
    EXPECT_FLOAT_EQ(m.eM21, 0.0f);
}

// A page record whose sheet starts 100 device units from the left.
pageInfoStruct BindingRecord() {
    Layout l;
    LAYOUTINFO li = ToLayoutInfo(l);
    pageInfoStruct s{};
    // EXPECT and not ASSERT: the fatal form returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(pagemat_setPageInfoStruct(&s, &li), 0);
    // Replaces the 99.2 units of A4 with a round number. The binding is also set directly in the
    // record, with its width already in device units, as comm_Page_Layout does no conversion from
    // a LAYOUTINFO.
    s.sheetX0 = 100.0f;
    s.bindingEdge = 1;
    s.bindingFront = f_dmm2dev(&li, 200, 1);
    return s;
}

TEST(PageMatrix, BindingWidthBeyondTheBorderMovesOrNarrowsTheCell) {
    pageInfoStruct s = BindingRecord();
    const FLOAT x1 = s.sheetX1;
    EXPECT_NEAR(s.bindingFront, 472.44f, 0.01f);
    trvxform m;
    PAGEAREA area{};
    // Cell and side count from 1 in this call, unlike in the functions that take a LAYOUTINFO. The
    // edge moves by 472.44 - 100 = 372.44.
    ASSERT_EQ(comm_Page_Layout(&m, &s, 1, 1, &area), 0);
    EXPECT_NEAR(area.left, 472.44f, 0.01f) << "x0 moves right by 372.4";
    EXPECT_NEAR(area.right, x1 + 372.44f, 0.01f) << "and x1 with it";
    s.bindingShrinks = 1;
    // The same record is used again after the first call. The right edge comes back to x1, which
    // also shows that the first call kept the moved edge out of the record.
    ASSERT_EQ(comm_Page_Layout(&m, &s, 1, 1, &area), 0);
    EXPECT_NEAR(area.left, 472.44f, 0.01f);
    EXPECT_FLOAT_EQ(area.right, x1) << "binding shrinks: only x0 moves";
}

TEST(PageMatrix, BackSideOfALongEdgeDuplexMirrorsAlignmentZeroToOne) {
    Layout l;
    l.page = Record(kLegal); // fitted to the cell's height: free space across
    l.duplex = 2;
    LAYOUTINFO li = ToLayoutInfo(l);
    trvxform front{}, back{};
    ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&front, &li, 0, 0), 0);
    ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&back, &li, 0, 1), 0);
    li.alignment = 1;
    trvxform right{};
    ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&right, &li, 0, 0), 0);
    // The Legal page leaves about 693 units free across at 600 dpi, and the back side's page moves
    // by all of it. The margin of 1 only keeps rounding from passing as a move.
    EXPECT_GT(back.eDx, front.eDx + 1.0f) << "the back side's page sits at the right";
    EXPECT_FLOAT_EQ(back.eDx, right.eDx);
    EXPECT_FLOAT_EQ(back.eDy, right.eDy);
}

// ---------------------------------------------------------------- refusals
// Fills a transform with a pattern no computation gives.
trvxform Poisoned() {
    trvxform m;
    memset(&m, 0xEF, sizeof m);
    return m;
}

bool Unchanged(const trvxform& m) {
    trvxform p = Poisoned();
    // Compares bytes, not values, so a refused call that wrote even one field is found.
    return memcmp(&m, &p, sizeof m) == 0;
}

TEST(PageMatrix, BadArgumentsAndSettingsThatWouldDivideByZeroAreRefused) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The
        // change is applied after ToLayoutInfo, which lets a case break a derived field such as
        // nupColumns that the setters would otherwise fill in.
        void (*change)(LAYOUTINFO*);
        int cell, side;
    };
    const Case cases[] = {
        {"cell 32", [](LAYOUTINFO*) {}, 32, 0},
        {"cell -1", [](LAYOUTINFO*) {}, -1, 0},
        {"side 2", [](LAYOUTINFO*) {}, 0, 2},
        {"side -1", [](LAYOUTINFO*) {}, 0, -1},
        {"horizontal resolution 0", [](LAYOUTINFO* li) { li->resolutionX = 0; }, 0, 0},
        {"vertical resolution 0", [](LAYOUTINFO* li) { li->resolutionY = 0; }, 0, 0},
        {"negative resolution", [](LAYOUTINFO* li) { li->resolutionX = -600; }, 0, 0},
        {"no columns", [](LAYOUTINFO* li) { li->nupColumns = 0; }, 0, 0},
        {"no rows", [](LAYOUTINFO* li) { li->nupRows = 0; }, 0, 0},
        {"N-up count 0", [](LAYOUTINFO* li) { li->nupCount = 0; }, 0, 0},
        {"zoom on at 0 per cent", [](LAYOUTINFO* li) { li->zoomOn = 1, li->zoom = 0; }, 0, 0},
        {"page without printable width", [](LAYOUTINFO* li) { li->inputPaper.printableWidth = 0; }, 0, 0},
        {"page without printable length", [](LAYOUTINFO* li) { li->inputPaper.printableLength = 0; }, 0, 0},
        {"binding edge 5", [](LAYOUTINFO* li) { li->bindingEdge = 5; }, 0, 0},
        {"alignment 5", [](LAYOUTINFO* li) { li->alignment = 5; }, 0, 0},
        {"N-up order 7", [](LAYOUTINFO* li) { li->nupOrder = 7; }, 0, 0},
    };
    for (const Case& c : cases) {
        Layout l;
        LAYOUTINFO li = ToLayoutInfo(l);
        c.change(&li);
        // Poisoned anew for each case, so a matrix written by one refusal cannot hide in the next.
        trvxform m = Poisoned();
        EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, &li, c.cell, c.side), -1) << c.what;
        EXPECT_TRUE(Unchanged(m)) << c.what;
    }
    Layout l;
    LAYOUTINFO li = ToLayoutInfo(l);
    trvxform m = Poisoned();
    EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(nullptr, &li, 0, 0), -1);
    EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&m, nullptr, 0, 0), -1);
    EXPECT_EQ(pagemat_setPageMatrix_current(nullptr, &m), -1);
    EXPECT_EQ(pagemat_setPageInfoStruct(nullptr, &li), -1);
    pageInfoStruct s{};
    EXPECT_EQ(pagemat_setPageInfoStruct(&s, nullptr), -1);
    PAGEAREA area{};
    EXPECT_EQ(comm_Page_Layout(&m, &s, 0, 1, &area), -1) << "cells count from 1";
    EXPECT_EQ(comm_Page_Layout(&m, &s, 1, 0, &area), -1) << "sides count from 1";
    EXPECT_EQ(comm_Page_Layout(nullptr, &s, 1, 1, &area), -1);
    EXPECT_EQ(comm_Page_Layout(&m, nullptr, 1, 1, &area), -1);
    RECTL r{};
    EXPECT_EQ(pagemat_setLogPageArea_current(nullptr, &r, 0), -1);
    auto pdev = std::make_unique<PDEV>();
    pdev->layoutInfo = ToLayoutInfo(l);
    EXPECT_EQ(pagemat_setLogPageArea_current(pdev.get(), nullptr, 0), -1);
    EXPECT_EQ(pagemat_setLogPageArea_current(pdev.get(), &r, 32), -1);
    // The calls that work on the current page take the side from pageCtrl and not from an
    // argument, so a value out of range there has to be refused by both of them.
    pdev->pageCtrl.side = 2;
    EXPECT_EQ(pagemat_setLogPageArea_current(pdev.get(), &r, 0), -1) << "pageCtrl's side out of range";
    EXPECT_EQ(pagemat_setPageMatrix_current(pdev.get(), &m), -1);
}

// ---------------------------------------------------------------- the page record and units
TEST(PageMatrix, PageRecordTakesThePageInItsOrientationWithEachAxisResolution) {
    Layout l;
    // Unequal resolutions make a value converted for the wrong axis come out at twice or half its
    // size. The margins, binding widths and adjustments below all differ, so a swapped pair of
    // fields shows as well.
    l.rx = 600, l.ry = 300;
    l.page.leftMargin = 50, l.page.rightMargin = 60, l.page.topMargin = 70, l.page.bottomMargin = 80;
    l.sheet = Record(kA3);
    l.front = 100, l.back = 110, l.adjustKind = 1, l.adjustX = 20, l.adjustY = 30, l.bindingEdge = 2;
    for (DWORD landscape = 0; landscape <= 1; ++landscape) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        l.landscape = landscape;
        LAYOUTINFO li = ToLayoutInfo(l);
        pageInfoStruct s;
        // The record starts as a pattern, so a field that the call leaves unwritten cannot pass
        // for a correct zero.
        memset(&s, 0xEF, sizeof s);
        ASSERT_EQ(pagemat_setPageInfoStruct(&s, &li), 0);
        auto x = [&](double t) { return Dev(t, 600); };
        auto y = [&](double t) { return Dev(t, 300); };
        const PAPERINFO& p = l.page;
        if (landscape) {
            // In landscape the page's sides swap before the conversion: the 2970 tenths of length
            // are converted at 600 dpi to 7015.7 units across, and the 2100 of width at 300 dpi to
            // 2480.3 down.
            EXPECT_NEAR(s.pageWidth, x(p.length), 1e-3);
            EXPECT_NEAR(s.pageHeight, y(p.width), 1e-3);
            EXPECT_NEAR(s.pageX0, x(p.offsetY), 1e-3);
            EXPECT_NEAR(s.pageY0, y(p.offsetX), 1e-3);
            EXPECT_NEAR(s.pageX1, x(p.offsetY + p.printableLength), 1e-2);
            EXPECT_NEAR(s.pageY1, y(p.offsetX + p.printableWidth), 1e-2);
        } else {
            EXPECT_NEAR(s.pageWidth, x(p.width), 1e-3);
            EXPECT_NEAR(s.pageHeight, y(p.length), 1e-3);
            EXPECT_NEAR(s.pageX0, x(p.offsetX), 1e-3);
            EXPECT_NEAR(s.pageY0, y(p.offsetY), 1e-3);
            EXPECT_NEAR(s.pageX1, x(p.offsetX + p.printableWidth), 1e-2);
            EXPECT_NEAR(s.pageY1, y(p.offsetY + p.printableLength), 1e-2);
        }
        // The sheet in feed orientation; margins in portrait terms.
        EXPECT_NEAR(s.sheetWidth, x(2970), 1e-3);
        // The sheet's values are the same in both rounds of the loop: the page's orientation does
        // not swap them, nor the margins checked below.
        EXPECT_NEAR(s.sheetHeight, y(4200), 1e-3);
        EXPECT_NEAR(s.sheetX0, x(42), 1e-3);
        EXPECT_NEAR(s.sheetY1, y(44 + 4112), 1e-2);
        EXPECT_NEAR(s.marginLeft, x(50), 1e-3);
        EXPECT_NEAR(s.marginRight, x(60), 1e-3);
        EXPECT_NEAR(s.marginTop, y(70), 1e-3);
        EXPECT_NEAR(s.marginBottom, y(80), 1e-3);
        // Binding widths and adjustments across, whatever their direction.
        EXPECT_NEAR(s.bindingFront, x(100), 1e-3);
        EXPECT_NEAR(s.bindingBack, x(110), 1e-3);
        EXPECT_NEAR(s.adjustX, x(20), 1e-3);
        EXPECT_NEAR(s.adjustY, x(30), 1e-3);
        EXPECT_EQ(s.zoom, 100) << "zoom off reads as 100";
        EXPECT_EQ(s.columns, 1);
        EXPECT_EQ(s.pageLandscape, landscape);
    }
    // A resolution of 0 leaves nothing behind.
    LAYOUTINFO li = ToLayoutInfo(l);
    li.resolutionY = 0;
    pageInfoStruct s;
    memset(&s, 0xEF, sizeof s);
    // Here a refusal clears the record, where the matrix functions leave their output as it was. A
    // caller cannot keep an earlier record by passing it to a call that fails.
    EXPECT_EQ(pagemat_setPageInfoStruct(&s, &li), -1);
    EXPECT_EQ(s.pageWidth, 0.0f);
    EXPECT_EQ(s.columns, 0);
}

TEST(PageMatrix, TenthsOfAMillimetreBecomeDeviceUnitsOfTheAxisResolution) {
    LAYOUTINFO li{};
    li.resolutionX = 600;
    li.resolutionY = 300;
    struct Case {
        LONG value;
        int horizontal;
        FLOAT f;
        LONG l;
    };
    const Case cases[] = {
        {254, 1, 600.0f, 600}, {254, 0, 300.0f, 300}, {254, 2, 300.0f, 300}, // any other value: vertical
        {1, 1, 600.0f / 254.0f, 2}, {-1, 1, -600.0f / 254.0f, -2},        // truncated toward zero
        {0, 1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // A start value that none of the cases yields, so a call that returns 0 without writing is
        // noticed.
        FLOATOBJ v = 12.5f;
        EXPECT_EQ(FLOATOBJ_set_dmm2device(&li, &v, c.value, c.horizontal), 0);
        EXPECT_FLOAT_EQ(v, c.f) << c.value << " " << c.horizontal;
        EXPECT_FLOAT_EQ(f_dmm2dev(&li, c.value, c.horizontal), c.f);
        EXPECT_EQ(l_dmm2dev(&li, c.value, c.horizontal), c.l);
    }
    // A resolution of 0 leaves the output as it was.
    li.resolutionX = 0;
    FLOATOBJ v = 12.5f;
    EXPECT_EQ(FLOATOBJ_set_dmm2device(&li, &v, 254, 1), -1);
    EXPECT_EQ(v, 12.5f);
    // These two return the converted value itself and have no status, so a failed conversion
    // cannot be told from a length of 0. Code that must know uses FLOATOBJ_set_dmm2device.
    EXPECT_EQ(f_dmm2dev(&li, 254, 1), 0.0f);
    EXPECT_EQ(l_dmm2dev(&li, 254, 1), 0);
    EXPECT_FLOAT_EQ(f_dmm2dev(&li, 254, 0), 300.0f) << "the other axis still converts";
    EXPECT_EQ(FLOATOBJ_set_dmm2device(nullptr, &v, 254, 1), -1);
    EXPECT_EQ(FLOATOBJ_set_dmm2device(&li, nullptr, 254, 0), -1);
    FLOATOBJ f = 2.25f;
    EXPECT_EQ(layout_FLOATOBJ_GetFloat(&f), 2.25f);
    EXPECT_EQ(layout_FLOATOBJ_GetFloatLong(-7), -7.0f);
}

// ---------------------------------------------------------------- matrix utilities
TEST(PageMatrix, ProductsApplyTheFirstMatrixFirst) {
    const trvxform move{1, 0, 0, 1, 10, 0}, scale{2, 0, 0, 3, 0, 0}, turn{0, 1, -1, 0, 5, 7};
    trvxform out{};
    ASSERT_EQ(layout_concatMatrix(&out, &move, &scale), 0);
    // Move first: (1, 1) goes to (11, 1) and then to (22, 3). In the reverse order x would be 2 +
    // 10 = 12, so the point tells the two orders apart.
    Pt p = Apply(out, Pt{1, 1});
    EXPECT_DOUBLE_EQ(p.x, 22.0) << "moved, then scaled";
    EXPECT_DOUBLE_EQ(p.y, 3.0);
    // A product equals applying its factors one after the other.
    trvxform a = turn;
    // Works in place: the first argument is both the first factor and the result. (4, -3) is
    // turned to (8, 11) and then scaled to (16, 33).
    ASSERT_EQ(comm_Matrix_Product(&a, &scale), 0);
    Pt q = Apply(scale, Apply(turn, Pt{4, -3}));
    Pt r = Apply(a, Pt{4, -3});
    EXPECT_DOUBLE_EQ(r.x, q.x);
    EXPECT_DOUBLE_EQ(r.y, q.y);
    // The output may be one of the factors.
    trvxform b = move;
    // A product that stored its elements straight into the output would read changed ones halfway
    // through. The right result takes (2, 3) to (12, 3) and on to (2, 19).
    ASSERT_EQ(layout_concatMatrix(&b, &b, &turn), 0);
    Pt s = Apply(b, Pt{2, 3});
    Pt t = Apply(turn, Apply(move, Pt{2, 3}));
    EXPECT_DOUBLE_EQ(s.x, t.x);
    EXPECT_DOUBLE_EQ(s.y, t.y);
    EXPECT_EQ(layout_concatMatrix(nullptr, &move, &turn), -1);
    EXPECT_EQ(comm_Matrix_Product(&a, nullptr), -1);

    for (int (*setter)(trvxform*) : {SetUnitMatrix, layout_setBaseMatrix, pagemat_setBaseMatrix}) {
        trvxform m = Poisoned();
        ASSERT_EQ(setter(&m), 0);
        EXPECT_TRUE(m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 && m.eDy == 0);
        EXPECT_EQ(setter(nullptr), -1);
    }
    // Six different values that binary fractions hold exactly, so the fields can be compared with
    // == and an exchanged pair is found.
    const FLOATOBJ_XFORM fx{1.5f, -2, 3, 4, 5.25f, -6};
    trvxform c = Poisoned();
    ASSERT_EQ(layout_conv_matrix_trvxform(&c, &fx), 0);
    EXPECT_TRUE(c.eM11 == 1.5f && c.eM12 == -2 && c.eM21 == 3 && c.eM22 == 4 && c.eDx == 5.25f && c.eDy == -6);
    EXPECT_EQ(layout_conv_matrix_trvxform(&c, nullptr), -1);
}

TEST(PageMatrix, DeviceMatrixTurnsYDownwardDrawingThroughTheYUpwardLayout) {
    // With a layout that only scales by 2, drawing point (x, y) goes to the
    // page at (x + 30, y + 40), y upward (page height 1000), is scaled, and
    // is read from the top of a sheet of height 3000.
    const trvxform layout{2, 0, 0, 2, 0, 0};
    trvxform out{};
    ASSERT_EQ(layout_culcDeviceMatrix(&layout, &out, 1000.0f, 30.0f, 40.0f, 3000.0f), 0);
    for (Pt d : {Pt{0, 0}, Pt{5, 7}, Pt{-3, 100}}) {
        // Traced for (5, 7): across, 2 * (5 + 30) = 70; down, the point is 1000 - 47 = 953 above
        // the page's bottom, scaled to 1906, and 3000 - 1906 = 1094 from the top of the sheet.
        Pt got = Apply(out, d);
        EXPECT_DOUBLE_EQ(got.x, 2 * (d.x + 30));
        EXPECT_DOUBLE_EQ(got.y, 3000 - 2 * (1000 - (d.y + 40)));
    }
    EXPECT_EQ(layout_culcDeviceMatrix(nullptr, &out, 1, 2, 3, 4), -1);
    EXPECT_EQ(layout_culcDeviceMatrix(&layout, nullptr, 1, 2, 3, 4), -1);
}

TEST(PageMatrix, TurnKindsTurnTheirOrientations) {
    const int want[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}}; // kind 0-3 by portrait, landscape
    for (DWORD kind = 0; kind <= 3; ++kind)
        for (DWORD landscape = 0; landscape <= 1; ++landscape)
            EXPECT_EQ(isRotate180Original(kind, landscape), want[kind][landscape]) << kind << " " << landscape;
    // A kind outside 0 to 3 means no turn; it is not reported as an error.
    EXPECT_EQ(isRotate180Original(4, 1), 0);
}

// ---------------------------------------------------------------- the other page matrices
class OtherMatrices : public ::testing::Test {
protected:
    void SetUp() override {
        pdev_ = std::make_unique<PDEV>();
        job_.nup = 1;
        // This is a copy: a test that changes job_ must convert it again before the device sees
        // the change.
        pdev_->layoutInfo = ToLayoutInfo(job_);
    }
    trvxform OutputPaper(LONG dx, LONG dy, DWORD landscape) {
        trvxform m = Poisoned();
        EXPECT_EQ(pagemat_setPageMatrix_outputPaper(pdev_.get(), &m, dx, dy, landscape), 0);
        return m;
    }
    trvxform Stamp(LONG dx, LONG dy, DWORD landscape) {
        trvxform m = Poisoned();
        EXPECT_EQ(pagemat_setPageMatrix_phsycalStamppPaper(pdev_.get(), &m, dx, dy, landscape), 0);
        return m;
    }
    static void ExpectSamePoints(const trvxform& a, const trvxform& b, const char* what) {
        // Compares where points land instead of the fields, with the model's tolerance. Three
        // points not on one line are enough to tell any two affine transforms apart.
        for (Pt p : {Pt{0, 0}, Pt{1000, 0}, Pt{0, 1000}}) {
            Pt pa = Apply(a, p), pb = Apply(b, p);
            EXPECT_NEAR(pa.x, pb.x, 0.05) << what;
            EXPECT_NEAR(pa.y, pb.y, 0.05) << what;
        }
    }
    std::unique_ptr<PDEV> pdev_;
    Layout job_;
};

TEST_F(OtherMatrices, OutputPaperMatrixDrawsOnTheWholeSheetMovedByTheOffset) {
    // 120 and -60 device units are 50 and -25 tenths of a millimetre (integer
    // division): the drawing origin moves from the printable origin by them.
    trvxform m = OutputPaper(120, -60, 0);
    EXPECT_NEAR(m.eM11, 1.0, 1e-6);
    EXPECT_NEAR(m.eM22, 1.0, 1e-6);
    // 120 * 254 / 600 is 50.8 and truncates to 50, -60 gives -25.4 and truncates to -25. The
    // origin lies at 92 and 19 tenths, or 217.3 and 44.9 units, so a positive dy moves it down the
    // sheet.
    EXPECT_NEAR(m.eDx, Dev(42 + 50, 600), 0.02);
    EXPECT_NEAR(m.eDy, Dev(44 - 25, 600), 0.02);

    // Landscape: the offsets change axes and the output paper is the page.
    Layout want;
    want.page = Record(kA4);
    want.sheet = Record(kA4);
    want.sheet.offsetX = (WORD)(42 - 25);
    // A move to the right on the landscape page runs up the portrait sheet. The model measures
    // this offset from the bottom edge: 94 tenths put the area's lower edge at 2970 - 94 = 2876
    // and its upper one at -6, which is 50 higher than before.
    want.sheet.offsetY = (WORD)(44 + 50);
    want.landscape = 1;
    want.nupLandscape = 0;
    // First checks the stand-alone layout against the model, so that the comparison below rests on
    // a matrix already known to be right.
    EXPECT_TRUE(MatchesModel(want, 0, 0));
    ExpectSamePoints(OutputPaper(120, -60, 1), [&] {
        LAYOUTINFO li = ToLayoutInfo(want);
        trvxform w{};
        EXPECT_EQ(pagemat_setPageMatrix_byLayoutInfo(&w, &li, 0, 0), 0);
        return w;
    }(), "landscape output paper");

    // The job's zoom, turn and binding do not apply.
    pdev_->layoutInfo.zoomOn = 1, pdev_->layoutInfo.zoom = 200;
    pdev_->layoutInfo.rotate180Kind = 3;
    pdev_->layoutInfo.bindingEdge = 1, pdev_->layoutInfo.bindingFront = 300;
    ExpectSamePoints(OutputPaper(120, -60, 0), m, "job settings that do not apply");

    // Refusals: a zero resolution divides, an origin beyond the record.
    trvxform p = Poisoned();
    pdev_->layoutInfo.resolutionY = 0;
    EXPECT_EQ(pagemat_setPageMatrix_outputPaper(pdev_.get(), &p, 0, 0, 0), -1);
    // Restored first, so that the two refusals below come from the origin and not from the
    // resolution.
    pdev_->layoutInfo.resolutionY = 600;
    // -200 units are -84 tenths, and 42 - 84 is below 0. The y offset is measured from the bottom
    // and dy is subtracted from it, so there it is the positive 200 that fails, with 44 - 84.
    EXPECT_EQ(pagemat_setPageMatrix_outputPaper(pdev_.get(), &p, -200, 0, 0), -1) << "x origin below 0";
    EXPECT_EQ(pagemat_setPageMatrix_outputPaper(pdev_.get(), &p, 0, 200, 0), -1) << "y origin below 0";
    EXPECT_TRUE(Unchanged(p));
    EXPECT_EQ(pagemat_setPageMatrix_outputPaper(nullptr, &p, 0, 0, 0), -1);
    EXPECT_EQ(pagemat_setPageMatrix_outputPaper(pdev_.get(), nullptr, 0, 0, 0), -1);
}

TEST_F(OtherMatrices, NupFrameMatrixDrawsInSheetCoordinates) {
    // Whatever the job's layout, on either side.
    job_.nup = 4, job_.order = 5, job_.alignment = 2, job_.duplex = 2;
    job_.bindingEdge = 1, job_.front = 300, job_.adjustKind = 1, job_.adjustX = 40;
    job_.rotate180 = 3, job_.landscape = 1, job_.nupLandscape = 1;
    job_.page = Record(kLetter);
    pdev_->layoutInfo = ToLayoutInfo(job_);
    for (WORD side = 0; side <= 1; ++side) {
        pdev_->pageCtrl.side = side;
        trvxform m = Poisoned();
        ASSERT_EQ(pagemat_setPageMatrix_NupFrame(pdev_.get(), &m), 0);
        ExpectSamePoints(m, trvxform{1, 0, 0, 1, 0, 0}, "frame matrix");
    }
    EXPECT_EQ(pagemat_setPageMatrix_NupFrame(nullptr, nullptr), -1);
}

TEST_F(OtherMatrices, StampMatrixTurnsWithTheSheet) {
    const FLOAT w = (FLOAT)Dev(2100, 600), h = (FLOAT)Dev(2970, 600);
    // Half a turn about the sheet's centre: (x, y) goes to (w - x, h - y). It is written in sheet
    // coordinates and must therefore be the second factor, after the matrix that places the
    // drawing on the sheet.
    const trvxform sheetTurn{-1, 0, 0, -1, w, h};
    const trvxform plain = OutputPaper(30, 40, 0);
    trvxform turned{};
    layout_concatMatrix(&turned, &plain, &sheetTurn);

    struct Case {
        const char* what;
        DWORD booklet, bookletBinding, rotate180, landscape;
        bool turn;
    };
    const Case cases[] = {
        {"plain portrait", 0, 0, 0, 0, false},
        {"portrait pages turned", 0, 0, 2, 0, true},
        {"landscape pages turned, portrait stamp", 0, 0, 1, 0, false},
        {"always turned", 0, 0, 3, 0, true},
        {"booklet, portrait", 1, 1, 0, 0, true},
        {"booklet bound on the other side, portrait: turned twice", 1, 2, 0, 0, false},
        {"booklet ignores the page turn", 1, 1, 3, 0, true},
    };
    for (const Case& c : cases) {
        // Every case sets all three fields again, since the device is shared and would otherwise
        // keep the values of the case before.
        pdev_->jobInfo.booklet = c.booklet;
        pdev_->layoutInfo.bookletBinding = c.bookletBinding;
        pdev_->layoutInfo.rotate180Kind = c.rotate180;
        ExpectSamePoints(Stamp(30, 40, c.landscape), c.turn ? turned : plain, c.what);
    }
    // The job's adjustment and N-up cells do not move the stamp; with N-up
    // the page's turn is not the sheet's.
    pdev_->jobInfo.booklet = 0;
    pdev_->layoutInfo.rotate180Kind = 3;
    pdev_->layoutInfo.adjustKind = 1, pdev_->layoutInfo.adjustX = 50;
    // The grid is written by hand to match the count, because the setters are not run again here.
    pdev_->layoutInfo.nupCount = 4, pdev_->layoutInfo.nupColumns = pdev_->layoutInfo.nupRows = 2;
    ExpectSamePoints(Stamp(30, 40, 0), plain, "N-up job");

    // Landscape: a landscape page turned into a single cell, against the
    // booklet's landscape rules.
    pdev_->layoutInfo = ToLayoutInfo(job_);
    const trvxform landscapePlain = Stamp(30, 40, 1);
    EXPECT_NEAR(std::fabs(landscapePlain.eM12), 1.0, 1e-5) << "the page is turned a quarter";
    trvxform landscapeTurned{};
    layout_concatMatrix(&landscapeTurned, &landscapePlain, &sheetTurn);
    pdev_->jobInfo.booklet = 1;
    pdev_->layoutInfo.bookletBinding = 1;
    // The reverse of the portrait rule: with booklet binding 1 a portrait stamp is turned and a
    // landscape one is not, and binding 2 exchanges them.
    ExpectSamePoints(Stamp(30, 40, 1), landscapePlain, "booklet, landscape");
    pdev_->layoutInfo.bookletBinding = 2;
    ExpectSamePoints(Stamp(30, 40, 1), landscapeTurned, "booklet bound on the other side, landscape");
    trvxform p = Poisoned();
    EXPECT_EQ(pagemat_setPageMatrix_phsycalStamppPaper(nullptr, &p, 0, 0, 0), -1);
    pdev_->layoutInfo.resolutionX = 0;
    EXPECT_EQ(pagemat_setPageMatrix_phsycalStamppPaper(pdev_.get(), &p, 0, 0, 0), -1);
    EXPECT_TRUE(Unchanged(p));
}

TEST_F(OtherMatrices, CurrentPageMatrixIsTheCellAndSideOfPageCtrl) {
    // The binding widths differ between the sides and duplex 2 moves the back's binding to the
    // right edge, so a matrix made for the wrong side cannot match.
    job_.nup = 4, job_.order = 3, job_.duplex = 2, job_.bindingEdge = 1, job_.front = 200, job_.back = 300;
    pdev_->layoutInfo = ToLayoutInfo(job_);
    for (WORD side = 0; side <= 1; ++side)
        for (WORD cell = 0; cell < 4; ++cell) {
            pdev_->pageCtrl.cellIndex = cell;
            pdev_->pageCtrl.side = side;
            trvxform m = Poisoned(), want{};
            ASSERT_EQ(pagemat_setPageMatrix_current(pdev_.get(), &m), 0);
            ASSERT_EQ(pagemat_setPageMatrix_byLayoutInfo(&want, &pdev_->layoutInfo, cell, side), 0);
            // Exact bytes, as both calls should run the same computation on the same input. The
            // model check that follows covers the case that both are wrong in the same way.
            EXPECT_EQ(memcmp(&m, &want, sizeof m), 0) << "cell " << cell << " side " << side;
            EXPECT_TRUE(MatchesModel(job_, cell, side));
        }
}

// ---------------------------------------------------------------- paper orientation and direction
TEST(PaperDirection, OutputPaperOrientationFollowsTheCells) {
    struct Case {
        const char* what;
        DWORD booklet, landscape, nupLandscape;
        WORD nup;
        DWORD want;
    };
    // 1 stands for landscape. A single page follows its own orientation and ignores the N-up one.
    // Several pages follow the N-up orientation, reversed for the counts 2, 8 and 32. A booklet
    // takes the opposite of the N-up orientation.
    const Case cases[] = {
        {"1-up portrait", 0, 0, 0, 1, 0},
        {"1-up landscape", 0, 1, 1, 1, 1},
        {"1-up landscape page, portrait N-up setting", 0, 1, 0, 1, 1},
        {"2-up portrait: half-sheet cells turn the sheet", 0, 0, 0, 2, 1},
        {"2-up landscape", 0, 1, 1, 2, 0},
        {"8-up portrait", 0, 0, 0, 8, 1},
        {"32-up landscape", 0, 0, 1, 32, 0},
        {"4-up portrait, landscape pages", 0, 1, 0, 4, 0},
        {"16-up landscape", 0, 0, 1, 16, 1},
        {"booklet of portrait pages", 1, 0, 0, 1, 1},
        {"booklet of landscape pages", 1, 1, 1, 1, 0},
        {"booklet: the N-up orientation, not the page's", 1, 1, 0, 1, 1},
    };
    auto pdev = std::make_unique<PDEV>();
    for (const Case& c : cases) {
        pdev->jobInfo.booklet = c.booklet;
        pdev->layoutInfo.landscape = c.landscape;
        pdev->layoutInfo.nupLandscape = c.nupLandscape;
        pdev->layoutInfo.nupCount = c.nup;
        // The device is reused, and the half-sheet grouping depends on the count just set; without
        // this call a case would be judged by the count before it.
        SetNupNumberGrp(&pdev->layoutInfo);
        EXPECT_EQ(pagemat_getOutputPaperOrient(pdev.get()), c.want) << c.what;
        EXPECT_EQ(_getOutputPaperOrient(&pdev->jobInfo, &pdev->layoutInfo), c.want) << c.what;
    }
    // The result is an orientation and not a status, so a missing device yields 1 and no -1.
    EXPECT_EQ(pagemat_getOutputPaperOrient(nullptr), 1u);
}

TEST(PaperDirection, RotationCodeByLayoutAndWhetherTheJobStarts) {
    // A value that no layout gives. The call returns 0 even when it leaves the code alone, so only
    // this marker tells a kept code from a written one.
    constexpr DWORD kKept = 0xBEEF;
    struct Case {
        const char* what;
        DWORD booklet, bookletBinding, landscape;
        WORD nup;
        DWORD cellsTurned;
        BOOL atJobStart;
        DWORD want;
    };
    // A single page is coded by its orientation at any time, N-up by the turn of its cells and a
    // booklet by binding and orientation, the last two only at the start of the job. A value
    // outside the expected ones gives code 0 and still succeeds.
    const Case cases[] = {
        {"1-up portrait", 0, 0, 0, 1, 0, TRUE, 1},
        {"1-up landscape", 0, 0, 1, 1, 1, TRUE, 3},
        {"1-up, each page", 0, 0, 1, 1, 1, FALSE, 3},
        {"1-up, another orientation value", 0, 0, 2, 1, 0, TRUE, 0},
        {"N-up, upright cells", 0, 0, 1, 4, 0, TRUE, 1},
        {"N-up, turned cells", 0, 0, 0, 2, 1, TRUE, 3},
        {"N-up, another cells value", 0, 0, 0, 4, 2, TRUE, 0},
        {"N-up, each page: kept", 0, 0, 0, 2, 1, FALSE, kKept},
        {"booklet 1 portrait", 1, 1, 0, 1, 0, TRUE, 3},
        {"booklet 1 landscape", 1, 1, 1, 1, 0, TRUE, 2},
        {"booklet 2 portrait", 1, 2, 0, 1, 0, TRUE, 4},
        {"booklet 2 landscape", 1, 2, 1, 1, 0, TRUE, 1},
        {"booklet without binding", 1, 0, 0, 1, 0, TRUE, 0},
        {"booklet, each page: kept", 1, 1, 0, 1, 0, FALSE, kKept},
    };
    for (const Case& c : cases) {
        JOBINFO ji{};
        LAYOUTINFO li{};
        ji.booklet = c.booklet;
        li.bookletBinding = c.bookletBinding;
        li.landscape = c.landscape;
        li.nupCount = c.nup;
        // Set by hand, not through the setters, because one case needs the value 2 and the code
        // under test reads just this field for N-up.
        li.cellsTurned = c.cellsTurned;
        DWORD code = kKept;
        EXPECT_EQ(_get_PaperDirection(&ji, &li, &code, c.atJobStart), 0) << c.what;
        EXPECT_EQ(code, c.want) << c.what;
    }
    JOBINFO ji{};
    LAYOUTINFO li{};
    DWORD code = kKept;
    EXPECT_EQ(_get_PaperDirection(nullptr, &li, &code, TRUE), -1);
    EXPECT_EQ(_get_PaperDirection(&ji, nullptr, &code, TRUE), -1);
    EXPECT_EQ(_get_PaperDirection(&ji, &li, nullptr, TRUE), -1);
    EXPECT_EQ(code, kKept);
}

} // namespace
