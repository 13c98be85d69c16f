// Translation between finishing positions, which the user picks relative to
// the document (binding margin 267, staple 320, punch 341), and edge codes,
// which name edges of the sheet (325, 326, 344). The sheet relation comes
// from the orientation (item 7) and the pages per sheet (item 295). The
// settings access runs position to edge on every write of a position; the
// driver libraries run edge to position when orientation or pages per sheet
// change. Pure computation: no record is read or written here.
#pragma once

#include "win32.h"

// Edge codes hold one edge number in each byte: two equal bytes 1-4 a single
// edge, two different bytes a corner, 0x0606, 0x0707, 0x0808 further
// placements, 0 none. The binding edge is a single edge number 0-4.
#define TRANSEDGE_NONE 0xFFFF // a cell with no value

// The key of a position: {orientation, pages per sheet, position}.
typedef struct _TransEdgeKey {
    WORD wOrientation;   // 1 portrait, 2 landscape
    WORD wPagesPerSheet; // 1, 2, 4, 8, 16, 32
    WORD wPosition;
} TransEdgeKey;
static_assert(sizeof(TransEdgeKey) == 6, "TransEdgeKey");

// The key of an edge: {orientation, pages per sheet, not read, edge}.
typedef struct _TransEdgeOtherKey {
    WORD wOrientation;
    WORD wPagesPerSheet;
    WORD wUnused;
    WORD wEdge;
} TransEdgeOtherKey;
static_assert(sizeof(TransEdgeOtherKey) == 8, "TransEdgeOtherKey");

// Position and edge cells: 12 rows of two columns, column 0 the staple items
// (320 and 326), column 1 the punch items (341 and 344).
extern const WORD wTblTransPos[12][2];
extern const WORD wTblTransEdge[12][2];

// The results: 0 ok, 1 failure.
// Binding-margin position 0-8 to binding edge, whatever the sheet relation.
// Fails for a NULL edge and a position above 8.
int TransEdge_TranslateMarginToEdge(WORD margin, WORD* edge);
// Staple (id 320) or punch (id 341) position to edge code. Fails for another
// id, a NULL argument, a position no cell holds, and for the positions that
// depend on the sheet relation when orientation and pages per sheet give none.
int TransEdge_TranslatePosToEdge(WORD id, const TransEdgeKey* key, WORD* edge);
// Binding edge back to the binding-margin position under the key's sheet
// relation; edge 0 gives 0 in any relation. Fails for a NULL argument, an edge
// above 4 and, for edges 1-4, a key without a relation.
int TransEdge_TranslateOtherToMargin(const TransEdgeOtherKey* key, WORD* margin);
// Staple (320) or punch (341) edge code back to the position; the reverse of
// TransEdge_TranslatePosToEdge under the same key.
int TransEdge_TranslateOtherToPos(WORD id, const TransEdgeOtherKey* key, WORD* position);
