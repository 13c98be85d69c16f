// Position and edge translations in both directions: the staple and punch
// cells under both sheet relations, the binding margin, the cells without a
// value, and keys that give no relation.
#include "mrltest.h"
#include "transedge.h"

using namespace mrltest;

namespace {

// Drives the position and edge translations through two small helpers that build a key, preset the
// output and hand back both the value and the result code. Tables fix the expected edge of each
// position under both sheet relations, and a second pass sends each edge found back through the
// reverse call. The remaining tests cover keys that give no relation, null arguments, and the
// binding margin, whose forward call takes no key while its reverse call needs one.
class TransEdgeTest : public RootTest {};

// {orientation, pages per sheet} pairs of each relation.
const WORD kSame[][2] = {{1, 1}, {1, 4}, {1, 16}, {2, 2}, {2, 8}, {2, 32}};
// Changing the orientation or doubling the page count flips the relation: {1, 1} is in the first
// list, {1, 2} here, and {2, 2} in the first again.
const WORD kCrossed[][2] = {{1, 2}, {1, 8}, {1, 32}, {2, 1}, {2, 4}, {2, 16}};

// The preset 0xBEEF comes back unchanged when the call fails without writing, so one return value
// shows both a wrong edge and a write on failure.
WORD PosToEdge(WORD id, WORD orientation, WORD pages, WORD position, int* result) {
    TransEdgeKey key = {orientation, pages, position};
    WORD edge = 0xBEEF;
    *result = TransEdge_TranslatePosToEdge(id, &key, &edge);
    return edge;
}

// Takes the same orientation and pages as PosToEdge, so an edge can be sent back under the key
// that produced it.
WORD EdgeToPos(WORD id, WORD orientation, WORD pages, WORD edge, int* result) {
    TransEdgeOtherKey key = {orientation, pages, 0x5A5A, edge}; // the third word is not read
    WORD position = 0xBEEF;
    *result = TransEdge_TranslateOtherToPos(id, &key, &position);
    return position;
}

TEST_F(TransEdgeTest, StapleAndPunchPositionsGiveTheirEdges) {
    struct Case {
        WORD id, position, same, crossed; // 0xBEEF: fails
    } cases[] = {
        {320, 0, 0, 0},           {320, 3, 0x0101, 0x0303}, {320, 5, 0x0404, 0x0101}, {320, 7, 0x0202, 0x0404},
        {320, 1, 0x0303, 0x0202}, {320, 4, 0x0104, 0x0103}, {320, 2, 0x0103, 0x0203}, {320, 6, 0x0204, 0x0104},
        {320, 8, 0x0203, 0x0204}, {320, 9, 0x0606, 0x0606}, {320, 10, 0x0707, 0x0707}, {320, 11, 0x0808, 0x0808},
        {320, 12, 0xBEEF, 0xBEEF},
        {341, 0, 0, 0},           {341, 2, 0x0101, 0x0303}, {341, 3, 0x0404, 0x0101}, {341, 4, 0x0202, 0x0404},
        {341, 1, 0x0303, 0x0202}, {341, 5, 0x0606, 0x0606}, {341, 6, 0xBEEF, 0xBEEF}, {341, 9, 0xBEEF, 0xBEEF},
        // No punch cell holds the dash: it is no position.
        {341, TRANSEDGE_NONE, 0xBEEF, 0xBEEF},
    };
    // Each row runs under all six pairs of both lists, so a pair that falls into the wrong
    // relation shows up. Position 3 of 320 must give 0x0101 under {1, 1} and 0x0303 under {1, 2}.
    for (const Case& c : cases)
        for (int crossed = 0; crossed < 2; ++crossed)
            for (const auto& pair : crossed ? kCrossed : kSame) {
                int result;
                WORD edge = PosToEdge(c.id, pair[0], pair[1], c.position, &result);
                // A wanted 0xBEEF stands for two expectations: result 1 and an output left as it
                // was preset.
                WORD want = crossed ? c.crossed : c.same;
                EXPECT_EQ(result, want == 0xBEEF ? 1 : 0)
                    << c.id << " position " << c.position << " orientation " << pair[0] << " pages " << pair[1];
                EXPECT_EQ(edge, want) << c.id << " position " << c.position << " pages " << pair[1];
            }
}

// Every position comes back from its edge under the same key, and no edge
// that no position gives (the dash included) is taken.
TEST_F(TransEdgeTest, EdgesTranslateBackToTheirPositions) {
    for (WORD id : {320, 341})
        for (int crossed = 0; crossed < 2; ++crossed)
            for (const auto& pair : crossed ? kCrossed : kSame)
                for (WORD position = 0; position <= 12; ++position) {
                    int result;
                    WORD edge = PosToEdge(id, pair[0], pair[1], position, &result);
                    // Positions without an edge are skipped, such as 12 for 320 and 6 for 341. The
                    // table test above is what notices a position that wrongly fails, since this
                    // loop would pass over it.
                    if (result != 0) continue;
                    WORD back = EdgeToPos(id, pair[0], pair[1], edge, &result);
                    EXPECT_EQ(result, 0) << id << " edge " << edge;
                    EXPECT_EQ(back, position) << id << " edge " << edge << " pages " << pair[1];
                }
    int result;
    // Under {1, 1}, 320 gives the corner edges and 0x0707 and 0x0808 for its own positions, but
    // 341 has no such rows. The cast gives the braced list a single element type, which the loop
    // needs.
    for (WORD edge : {0x0103, 0x0104, 0x0204, 0x0203, 0x0707, 0x0808, (int)TRANSEDGE_NONE, 0x0505}) {
        EXPECT_EQ(EdgeToPos(341, 1, 1, edge, &result), 0xBEEF) << "no punch position gives " << edge;
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(EdgeToPos(320, 1, 1, TRANSEDGE_NONE, &result), 0xBEEF);
    EXPECT_EQ(result, 1);
}

TEST_F(TransEdgeTest, KeysWithoutSheetRelationFailOnlyForTheRelativeRows) {
    // Each pair spoils one half of the key: an orientation other than 1 or 2, or a page count that
    // is zero or no power of two.
    const WORD noRelation[][2] = {{0, 1}, {3, 1}, {1, 0}, {1, 3}, {2, 6}, {0xFFFF, 1}};
    for (const auto& pair : noRelation) {
        int result;
        EXPECT_EQ(PosToEdge(320, pair[0], pair[1], 3, &result), 0xBEEF) << "row 1 needs a relation";
        EXPECT_EQ(result, 1);
        // Edge 0x0101 belongs to position 3 under one relation and to position 5 under the other,
        // so without a relation there is no answer to give.
        EXPECT_EQ(EdgeToPos(320, pair[0], pair[1], 0x0101, &result), 0xBEEF);
        EXPECT_EQ(result, 1);
        // Rows 0, 9, 10 and 11 are the same under every relation.
        EXPECT_EQ(PosToEdge(320, pair[0], pair[1], 9, &result), 0x0606);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(PosToEdge(341, pair[0], pair[1], 0, &result), 0);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(EdgeToPos(320, pair[0], pair[1], 0x0808, &result), 11);
        EXPECT_EQ(result, 0);
    }
    // Both keys are valid for 320 and 341 (0x0101 is position 2 of 341), so each call below fails
    // for its one bad argument alone.
    TransEdgeKey key = {1, 1, 3};
    TransEdgeOtherKey other = {1, 1, 0, 0x0101};
    WORD out = 0xBEEF;
    EXPECT_EQ(TransEdge_TranslatePosToEdge(326, &key, &out), 1) << "only 320 and 341 have positions";
    EXPECT_EQ(TransEdge_TranslatePosToEdge(320, nullptr, &out), 1);
    EXPECT_EQ(TransEdge_TranslatePosToEdge(320, &key, nullptr), 1);
    EXPECT_EQ(TransEdge_TranslateOtherToPos(267, &other, &out), 1);
    EXPECT_EQ(TransEdge_TranslateOtherToPos(341, nullptr, &out), 1);
    EXPECT_EQ(TransEdge_TranslateOtherToPos(341, &other, nullptr), 1);
    // One check covers the four calls above that were given this output: none of them wrote to it.
    EXPECT_EQ(out, 0xBEEF);
}

TEST_F(TransEdgeTest, BindingMarginAndEdgeBothWays) {
    // Indexed by margin. Edges 1 to 4 each appear twice, so the way back needs the relation to
    // choose between two margins.
    const WORD edgeOf[9] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
    for (WORD margin = 0; margin <= 8; ++margin) {
        WORD edge = 0xBEEF;
        EXPECT_EQ(TransEdge_TranslateMarginToEdge(margin, &edge), 0) << margin;
        EXPECT_EQ(edge, edgeOf[margin]) << margin;
        // The margin comes back from its edge under one of the two relations.
        int found = 0;
        // Margin 5 gives edge 1, which comes back as 6 under {1, 1} and as 5 under {1, 2}.
        for (int crossed = 0; crossed < 2; ++crossed) {
            TransEdgeOtherKey key = {1, (WORD)(crossed ? 2 : 1), 0x5A5A, edge};
            WORD back = 0xBEEF;
            EXPECT_EQ(TransEdge_TranslateOtherToMargin(&key, &back), 0) << "edge " << edge;
            found += back == margin;
        }
        // Margin 0 is found under both relations and the others under one, hence at least one
        // rather than exactly one.
        EXPECT_GE(found, 1) << "margin " << margin;
    }
    // Margins end at 8. The two values beyond must fail and leave the output alone.
    WORD edge = 0xBEEF;
    EXPECT_EQ(TransEdge_TranslateMarginToEdge(9, &edge), 1);
    EXPECT_EQ(TransEdge_TranslateMarginToEdge(0xFFFF, &edge), 1);
    EXPECT_EQ(edge, 0xBEEF);
    EXPECT_EQ(TransEdge_TranslateMarginToEdge(1, nullptr), 1);

    struct Case {
        WORD orientation, pages, edge, margin; // 0xBEEF: fails
    } cases[] = {
        {1, 1, 1, 6}, {1, 1, 2, 8}, {1, 1, 3, 1}, {1, 1, 4, 2},         {2, 2, 1, 6},      {1, 2, 1, 5},
        {1, 2, 2, 4}, {1, 2, 3, 3}, {1, 2, 4, 7}, {2, 16, 4, 7},        {0, 1, 0, 0},      {3, 3, 0, 0},
        {0, 1, 1, 0xBEEF},          {1, 3, 2, 0xBEEF}, {1, 1, 5, 0xBEEF}, {1, 1, 0x0101, 0xBEEF},
    };
    // Edge 0 gives margin 0 even when the key has no relation, while edge 1 with the same key
    // fails. Margin edges are the plain numbers 0 to 4, so the staple edge 0x0101 is refused too.
    for (const Case& c : cases) {
        TransEdgeOtherKey key = {c.orientation, c.pages, 0, c.edge};
        WORD margin = 0xBEEF;
        EXPECT_EQ(TransEdge_TranslateOtherToMargin(&key, &margin), c.margin == 0xBEEF ? 1 : 0) << "edge " << c.edge;
        EXPECT_EQ(margin, c.margin) << "edge " << c.edge << " orientation " << c.orientation << " pages " << c.pages;
    }
    TransEdgeOtherKey key = {1, 1, 0, 1};
    EXPECT_EQ(TransEdge_TranslateOtherToMargin(nullptr, &edge), 1);
    EXPECT_EQ(TransEdge_TranslateOtherToMargin(&key, nullptr), 1);
}

} // namespace
