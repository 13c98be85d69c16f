// Position and edge translations. The rule tables of the sheet relation are
// held as two relations (same, crossed) indexed by row, which gives the
// answers of the orientation and page-count rules in one lookup.
#include "transedge.h"

namespace {

constexpr WORD kDash = TRANSEDGE_NONE;

// The sheet relation of an orientation and a page count.
enum Relation { kSame = 0, kCrossed = 1, kRelations };

// Row 1-8 mappings by relation (index 0 unused: rows 0, 9, 10 and 11 map to
// themselves in both directions). Each table is the inverse of the other.
static constexpr WORD kPosRowToEdgeRow[kRelations][9] = {
    {0, 1, 4, 2, 3, 6, 5, 7, 8}, // same
    {0, 3, 1, 4, 2, 5, 8, 6, 7}, // crossed
};
static constexpr WORD kEdgeRowToPosRow[kRelations][9] = {
    {0, 1, 3, 4, 2, 6, 5, 7, 8}, // same
    {0, 2, 4, 1, 3, 5, 7, 8, 6}, // crossed
};

// Binding margin position 0-8 to binding edge.
static constexpr WORD kMarginToEdge[9] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
// Binding edge 1-4 back to the margin position, by relation (index 0: edge 0).
static constexpr WORD kEdgeToMargin[kRelations][5] = {
    {0, 6, 8, 1, 2}, // same
    {0, 5, 4, 3, 7}, // crossed
};

// Portrait with 1, 4 or 16 pages per sheet, or landscape with 2, 8 or 32, is
// the same relation; the other pairings are crossed; anything else has none.
bool SheetRelation(WORD orientation, WORD pagesPerSheet, Relation* relation) {
    int group;
    switch (pagesPerSheet) {
    case 1:
    case 4:
    case 16: group = 1; break;
    case 2:
    case 8:
    case 32: group = 2; break;
    default: return false;
    }
    if (orientation == 1)
        *relation = group == 1 ? kSame : kCrossed;
    else if (orientation == 2)
        *relation = group == 2 ? kSame : kCrossed;
    else
        return false;
    return true;
}

bool Column(WORD id, int* column) {
    if (id == 320) *column = 0;
    else if (id == 341) *column = 1;
    else return false;
    return true;
}

// The first row whose cell in the column holds value. A dash cell holds no
// value, so it never matches (an edge or position of 0xFFFF is no cell's).
bool FindRow(const WORD (&table)[12][2], int column, WORD value, int* row) {
    if (value == kDash) return false;
    for (int r = 0; r < 12; ++r)
        if (table[r][column] == value) {
            *row = r;
            return true;
        }
    return false;
}

// Row r of one table to the row of the other: rows 1-8 by the relation.
bool MapRow(int row, WORD orientation, WORD pagesPerSheet, const WORD (&map)[kRelations][9], int* mapped) {
    if (row < 1 || row > 8) {
        *mapped = row;
        return true;
    }
    Relation relation;
    if (!SheetRelation(orientation, pagesPerSheet, &relation)) return false;
    *mapped = map[relation][row];
    return true;
}

// The translation between the two tables shared by both directions. The
// answer is never a dash cell.
int Translate(WORD id, WORD orientation, WORD pagesPerSheet, WORD value, const WORD (&from)[12][2],
              const WORD (&to)[12][2], const WORD (&map)[kRelations][9], WORD* out) {
    int column, row, mapped;
    if (!out || !Column(id, &column) || !FindRow(from, column, value, &row) ||
        !MapRow(row, orientation, pagesPerSheet, map, &mapped))
        return 1;
    WORD answer = to[mapped][column];
    if (answer == kDash) return 1;
    *out = answer;
    return 0;
}

} // namespace

// Rows 0-11; a dash (0xFFFF) marks a cell with no value.
constexpr WORD wTblTransPos[12][2] = {
    {0, 0},     {3, 2},     {5, 3},     {7, 4}, {1, 1},      {4, kDash},
    {2, kDash}, {6, kDash}, {8, kDash}, {9, 5}, {10, kDash}, {11, kDash},
};
constexpr WORD wTblTransEdge[12][2] = {
    {0, 0},            {0x0101, 0x0101}, {0x0202, 0x0202}, {0x0303, 0x0303}, {0x0404, 0x0404}, {0x0103, kDash},
    {0x0104, kDash},   {0x0204, kDash},  {0x0203, kDash},  {0x0606, 0x0606}, {0x0707, kDash},  {0x0808, kDash},
};

int TransEdge_TranslateMarginToEdge(WORD margin, WORD* edge) {
    if (!edge || margin > 8) return 1;
    *edge = kMarginToEdge[margin];
    return 0;
}

int TransEdge_TranslatePosToEdge(WORD id, const TransEdgeKey* key, WORD* edge) {
    if (!key) return 1;
    return Translate(id, key->wOrientation, key->wPagesPerSheet, key->wPosition, wTblTransPos, wTblTransEdge,
                     kPosRowToEdgeRow, edge);
}

int TransEdge_TranslateOtherToPos(WORD id, const TransEdgeOtherKey* key, WORD* position) {
    if (!key) return 1;
    return Translate(id, key->wOrientation, key->wPagesPerSheet, key->wEdge, wTblTransEdge, wTblTransPos,
                     kEdgeRowToPosRow, position);
}

int TransEdge_TranslateOtherToMargin(const TransEdgeOtherKey* key, WORD* margin) {
    if (!key || !margin || key->wEdge > 4) return 1;
    if (key->wEdge == 0) {
        *margin = 0;
        return 0;
    }
    Relation relation;
    if (!SheetRelation(key->wOrientation, key->wPagesPerSheet, &relation)) return 1;
    *margin = kEdgeToMargin[relation][key->wEdge];
    return 0;
}
