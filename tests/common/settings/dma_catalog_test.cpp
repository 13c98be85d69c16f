// The settings item catalogue: table shapes and order, rows at the offsets
// the stored records use (spot rows and the regular groups recomputed from
// their formulas), lookups that fail, bit masks, type sizes and the DmaID map.
#include "ddm_ids.h"
#include "dma_catalog.h"
#include "mrltest.h"

#include <set>
#include <vector>

using namespace mrltest;

namespace {

// Holds the catalogue against numbers written out in the tests: the index of ranges first, then
// single rows, groups with a formula, failing lookups, bit masks, type sizes and the mapping from
// DmaIDs. Rows walks a table directly, while Find goes through dma_LookupItem, so both the stored
// tables and the lookup over them are covered. Outputs are preset to a marker value where a failed
// call must leave them alone.
class CatalogTest : public RootTest {};

constexpr WORD S = DDMTYPE_SHORT, W = DDMTYPE_WORD, DW = DDMTYPE_DWORD, L = DDMTYPE_LONG, B = DDMTYPE_BYTE,
               BL = DDMTYPE_BOOL, STR = DDMTYPE_STRING, LF = DDMTYPE_LOGFONT, LFF = DDMTYPE_FONTFIELD;

// Copies a table up to its end row, the one with id 0, which is not included. The row must be
// below DMA_ROW_COUNT, because the index's closing row has no table to walk.
std::vector<DMA_ITEM> Rows(WORD row) {
    std::vector<DMA_ITEM> rows;
    for (const DMA_ITEM* item = aId_FuncTbl[row].pItems; item->wDdmId; ++item) rows.push_back(*item);
    return rows;
}

// Turns any lookup failure into a null pointer and writes block only on success. Tests that need
// to tell the two failure codes apart call dma_LookupItem themselves.
const DMA_ITEM* Find(WORD id, WORD* block = nullptr) {
    const DMA_ITEM* item = nullptr;
    WORD b = 0xFFFF;
    if (dma_LookupItem(id, &b, &item) != DMA_OK) return nullptr;
    if (block) *block = b;
    return item;
}

// The row counts also show how many ids a range leaves out: 400 to 447 spans 48 ids but lists 28
// rows, and the 20 missing ones are 415 to 434, which the test of failing ids expects to be
// refused.
TEST_F(CatalogTest, RangeRowsAndTablesStandInTheirOrder) {
    struct Expect {
        WORD block, first, last;
        size_t rows;
    } expect[DMA_ROW_COUNT] = {
        {0, 257, 303, 45},  {0, 304, 351, 46},  {0, 352, 399, 47},  {0, 400, 447, 28},
        {0, 448, 464, 17},  {0, 1281, 1376, 96}, {1, 1793, 1861, 69}, {2, 4097, 4358, 38},
        {2, 4609, 4640, 32}, {2, 5121, 5185, 58}, {2, 5633, 8211, 178}, {0, 1, 25, 25},
    };
    size_t total = 0;
    // Shared by the rows of the index, so an id listed in two different tables is caught as well
    // as one repeated within a table.
    std::set<WORD> seen;
    for (WORD row = 0; row < DMA_ROW_COUNT; ++row) {
        const DMA_RANGE& range = aId_FuncTbl[row];
        EXPECT_EQ(range.wBlock, expect[row].block) << "row " << row;
        EXPECT_EQ(range.wFirstId, expect[row].first) << "row " << row;
        EXPECT_EQ(range.wLastId, expect[row].last) << "row " << row;
        std::vector<DMA_ITEM> rows = Rows(row);
        EXPECT_EQ(rows.size(), expect[row].rows) << "row " << row;
        total += rows.size();
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_GE(rows[i].wDdmId, range.wFirstId);
            EXPECT_LE(rows[i].wDdmId, range.wLastId);
            EXPECT_TRUE(seen.insert(rows[i].wDdmId).second) << rows[i].wDdmId << " listed twice";
            // Ascending order is demanded of the other tables only. The printer-data table is
            // exempt because its runs do not follow one another by number, and its exact order is
            // compared further down.
            if (row != DMA_ROW_PD_OTHER && i > 0) {
                EXPECT_LT(rows[i - 1].wDdmId, rows[i].wDdmId) << "row " << row;
            }
        }
    }
    // Adding or removing an item changes this total, its row's count above and the total in the
    // catalogue walk's test.
    EXPECT_EQ(total, 679u);
    EXPECT_EQ(aId_FuncTbl[DMA_ROW_COUNT].pItems, nullptr) << "the index ends with a row without table";
    EXPECT_EQ(PrtDataTblUpgrade[0].wDdmId, 0) << "only its end row";

    // The printer-data table keeps its stored order: six runs, each complete.
    std::vector<WORD> order;
    // The runs have 22, 7, 75, 10, 60 and 4 ids, together the 178 rows expected of this table.
    // Comparing whole lists finds a missing id, an extra one and a changed order alike.
    for (auto run : {std::pair<WORD, WORD>{5633, 5654}, {8201, 8207}, {6145, 6219}, {6401, 6410}, {5889, 5948},
                     {8208, 8211}})
        for (WORD id = run.first; id <= run.second; ++id) order.push_back(id);
    std::vector<WORD> other;
    for (const DMA_ITEM& item : Rows(DMA_ROW_PD_OTHER)) other.push_back(item.wDdmId);
    EXPECT_EQ(other, order);
}

// Rows read off the stored layouts: ends of runs, odd offsets, shared fields.
TEST_F(CatalogTest, RowsLieAtTheirStoredOffsets) {
    struct Case {
        WORD id, block, type, presented;
        DWORD offset, max;
    } cases[] = {
        {1, 0, STR, 0, 0, 64},       {14, 0, DW, 0, 90, 0},        {20, 0, S, 0, 90, 0},
        {21, 0, S, 0, 96, 0},        {25, 0, DW, 0, 200, 0},       {259, 0, STR, 0, 224, 64},
        {261, 0, DW, 0, 292, 0},     {272, 0, B, W, 321, 0},       {285, 0, S, 0, 350, 0},
        {288, 0, B, W, 374, 0},      {295, 0, B, W, 379, 0},       {298, 0, STR, 0, 382, 66},
        {299, 0, STR, 0, 448, 130},  {303, 0, W, 0, 586, 0},       {304, 0, LF, 0, 588, 92},
        {311, 0, LFF, 0, 596, 0},    {318, 0, B, 0, 615, 0},       {329, 0, STR, 0, 693, 49},
        {346, 0, B, 0, 797, 0},      {351, 0, W, 0, 804, 0},       {357, 0, LF, 0, 816, 92},
        {375, 0, STR, 0, 1188, 258}, {388, 0, W, 0, 306, 0},       {389, 0, W, 0, 314, 0},
        {390, 0, B, W, 320, 0},      {391, 0, B, W, 352, 0},       {411, 0, W, 0, 926, 0},
        {436, 0, STR, 0, 1472, 42},  {447, 0, B, 0, 1524, 0},      {456, 0, B, W, 1536, 0},
        {458, 0, B, 0, 1540, 0},     {461, 0, S, 0, 1544, 0},      {462, 0, DW, 0, 1548, 0},
        {464, 0, B, 0, 1564, 0},     {1284, 0, BL, DW, 288, 0},    {1302, 0, BL, B, 288, 0},
        {1312, 0, BL, 0, 288, 0},    {1322, 0, BL, W, 292, 0},     {1332, 0, BL, W, 292, 0},
        {1376, 0, BL, 0, 1548, 0},   {1793, 1, W, 0, 0, 0},        {1799, 1, STR, 0, 512, 522},
        {1818, 1, STR, 0, 1300, 42}, {1828, 1, L, 0, 2064, 0},     {1833, 1, STR, 0, 2894, 258},
        {1853, 1, W, 0, 3190, 0},    {1854, 1, STR, 0, 3196, 2},   {1858, 1, STR, 0, 3732, 58},
        {1860, 1, W, 0, 3792, 0},    {1861, 1, W, 0, 3794, 0},    {4128, 2, BL, 0, 8, 0},       {4355, 2, B, 0, 3050, 0},
        {4358, 2, B, 0, 4430, 0},    {4640, 2, BL, 0, 2988, 0},    {5121, 2, STR, 0, 18, 66},
        {5137, 2, W, 0, 1188, 0},    {5154, 2, B, 0, 3032, 0},     {5161, 2, STR, 0, 3120, 34},
        {5163, 2, B, 0, 3844, 0},    {5173, 2, BL, 0, 4000, 0},    {5185, 2, STR, 0, 4394, 34},
        {5647, 2, STR, 0, 1036, 30}, {8203, 2, W, 0, 4, 0},        {8207, 2, DW, 0, 1504, 0},
        {8211, 2, B, 0, 3154, 0},
    };
    // Different ids may share an offset: 1284, 1302 and 1312 all lie at 288 because they are bits
    // of one 32-bit word, yet their presented types differ. Equal offsets in the cases are
    // therefore no slip.
    for (const Case& c : cases) {
        WORD block = 0xFFFF;
        const DMA_ITEM* item = Find(c.id, &block);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(block, c.block) << c.id;
        EXPECT_EQ(item->wType, c.type) << c.id;
        EXPECT_EQ(item->wPresentedType, c.presented) << c.id;
        EXPECT_EQ(item->dwOffset, c.offset) << c.id;
        EXPECT_EQ(item->dwMax, c.max) << c.id;
    }
}

// The regular groups, recomputed from their own rules.
TEST_F(CatalogTest, RegularGroupsFollowTheirFormulas) {
    // A failed ASSERT inside the lambda leaves only the lambda, so the loops go on and report the
    // remaining ids too.
    auto expectAt = [](WORD id, WORD type, DWORD offset, DWORD max) {
        const DMA_ITEM* item = Find(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->wType, type) << id;
        EXPECT_EQ(item->dwOffset, offset) << id;
        EXPECT_EQ(item->dwMax, max) << id;
    };
    // Ids run field by field over the 15 bins, whereas storage runs bin by bin. For k = 2 and f =
    // 3 the id is the first plus 47 and the offset is 1608 + 20 + 6 = 1634. The last record ends
    // at 1758, where the paper slots begin.
    for (WORD k = 0; k < 15; ++k) // input-bin records of five WORDs
        for (WORD f = 0; f < 5; ++f) expectAt(DDM_INPUTBIN_CONFIG_FIRST + 15 * f + k, W, 1608 + 10 * k + 2 * f, 0);
    // Slot 9 starts at 1758 + 612 = 2370 and ends at 2438, but slot 10 starts at 3156, so one
    // formula cannot serve both halves. Width, length and a 64-byte name fill the 68 bytes.
    for (WORD i = 0; i < DDM_USERPAPER_SLOTS; ++i) { // paper slots of 68 bytes, in two halves
        DWORD slot = i < 10 ? 1758 + 68 * i : 3156 + 68 * (i - 10);
        expectAt(DDM_USERPAPER_WIDTH + i, W, slot, 0);
        expectAt(DDM_USERPAPER_LENGTH + i, W, slot + 2, 0);
        expectAt(DDM_USERPAPER_NAME + i, STR, slot + 4, 64);
    }
    for (WORD i = 0; i < 10; ++i) expectAt(6401 + i, STR, 2484 + 50 * i, 50);
    // The three ids of a lane word have the same offset, that of the whole DWORD, not of a byte in
    // it: w = 1 and b = 2 gives the first id plus 5 at 360.
    for (WORD w = 0; w < 4; ++w) // byte lanes: three ids on each of four words
        for (WORD b = 0; b < 3; ++b) expectAt(DDM_SCALE_LANE_FIRST + 3 * w + b, DW, 356 + 4 * w, 0);

    // Shared storage: the whole words of the bit items, one stamp-name field.
    EXPECT_EQ(Find(DDM_BITFLAGS1)->dwOffset, Find(DDM_BITFLAG1_FIRST)->dwOffset);
    EXPECT_EQ(Find(DDM_BITFLAGS2)->dwOffset, Find(DDM_BITFLAG2_FIRST)->dwOffset);
    EXPECT_EQ(Find(DDM_BITFLAGS3)->dwOffset, Find(DDM_BITFLAG3_FIRST)->dwOffset);
    EXPECT_EQ(Find(DDM_STAMP_NAME)->dwOffset, Find(DDM_STAMP_NAME_LIST)->dwOffset);
}

TEST_F(CatalogTest, IdsOutsideTheTablesFail) {
    // These are mostly the ids just before and just after a range, where a wrong comparison at a
    // boundary would show. The marker pointer is only compared, never followed.
    for (WORD id : {0, 26, 256, 465, 1280, 1377, 1792, 1862, 4096, 4359, 4608, 4641, 5120, 5186, 5632, 8212, 0xFFFF}) {
        const DMA_ITEM* item = reinterpret_cast<const DMA_ITEM*>(&kPoison);
        EXPECT_EQ(dma_LookupItem(id, nullptr, &item), DMA_ERR_NORANGE) << id << " lies in no range";
        EXPECT_EQ(item, reinterpret_cast<const DMA_ITEM*>(&kPoison)) << "no output on failure";
    }
    // These ids lie between a range's first and last id but have no row, so the lookup finds the
    // range and then fails with a different code from the one above. The null outputs show that a
    // caller may ask for the result alone.
    std::vector<WORD> notFound = {289, 290, 337, 347, 378, 5122, 5124, 5128, 5133, 5139, 5140, 5151};
    for (auto gap : {std::pair<WORD, WORD>{415, 434}, {4129, 4352}, {5655, 5888}, {5949, 6144}, {6220, 6400},
                     {6411, 8200}})
        for (WORD id = gap.first; id <= gap.second; ++id) notFound.push_back(id);
    for (WORD id : notFound) EXPECT_EQ(dma_LookupItem(id, nullptr, nullptr), DMA_ERR_FAIL) << id << " is in a range";
}

TEST_F(CatalogTest, BitItemsHaveTheBitOfTheirPlaceInTheirRun) {
    struct Table {
        const DMA_BITMASK* rows;
        size_t count;
        std::vector<WORD> runStarts;
    } tables[] = {
        {DevmodeBitFlagTbl.data(), 96, {1281, 1313, 1345}},
        {OptionTbl.data(), 32, {4097}},
        {PrinterDataBitFlagTbl.data(), 32, {4609}},
    };
    for (const Table& t : tables) {
        size_t n = 0;
        for (const DMA_BITMASK* row = t.rows; row->wDdmId; ++row, ++n) {
            WORD start = 0;
            // The last start not above the id wins, so runStarts must be ascending. Id 1350
            // belongs to the run from 1345 and gets the mask 1 << 5 = 32. A run may have at most
            // 32 ids, or the shift would leave the 32-bit word.
            for (WORD s : t.runStarts)
                if (row->wDdmId >= s) start = s;
            EXPECT_EQ(row->dwMask, 1u << (row->wDdmId - start)) << row->wDdmId;
            DWORD mask = kPoison;
            EXPECT_EQ(dma_GetBitFlagValue(row->wDdmId, &mask), 1);
            EXPECT_EQ(mask, row->dwMask);
            EXPECT_TRUE(dma_IsBitFlagItem(row->wDdmId));
            EXPECT_EQ(Find(row->wDdmId)->wType, BL) << row->wDdmId;
        }
        EXPECT_EQ(n, t.count);
    }
    // BOOLs that keep a whole 32-bit value are not bit items.
    for (WORD id : {1280, 1377, 4129, 4608, 4641, 5168, 5173, 5648, 5650, 8201, 8206}) {
        // The list also has ids with no catalogue row, such as 1280 and 4129. They get the same
        // answer as an ordinary item: 0, with the mask left as it was.
        DWORD mask = kPoison;
        EXPECT_EQ(dma_GetBitFlagValue(id, &mask), 0) << id;
        EXPECT_EQ(mask, kPoison);
        EXPECT_FALSE(dma_IsBitFlagItem(id)) << id;
    }
}

// Strings and both font types count as 4 bytes here whatever their content, so this size cannot be
// used as the length of a text. Types 0, 7 and 11 are refused and leave the output alone.
TEST_F(CatalogTest, TypeSizes) {
    struct Case {
        WORD type;
        int ok;
        DWORD size;
    } cases[] = {{0, 0, 0},   {BL, 1, 4},  {S, 1, 2},  {W, 1, 2}, {L, 1, 4},   {DW, 1, 4},
                 {STR, 1, 4}, {7, 0, 0},   {B, 1, 1},  {LF, 1, 4}, {LFF, 1, 4}, {11, 0, 0}};
    for (const Case& c : cases) {
        DWORD size = kPoison;
        EXPECT_EQ(dma_GetDataSize(1, c.type, &size), c.ok) << "type " << c.type;
        EXPECT_EQ(size, c.ok ? c.size : kPoison) << "type " << c.type;
    }
    EXPECT_EQ(dma_GetDataSize(1, W, nullptr), 0);
}

TEST_F(CatalogTest, DmaIdsNameDdmIds) {
    struct Case {
        WORD dmaId, ddmId;
    } cases[] = {
        {1, 1},       {25, 25},     {288, 288},   {289, 1832},  {290, 1833},  {291, 291},   {337, 1829},
        {347, 1831},  {378, 1830},  {415, 1834},  {434, 1853},  {447, 447},   {4097, 448},  {4104, 455},
        {4105, 458},  {4111, 464},  {449, 1281},  {499, 1331},  {500, 1335},  {505, 1340},  {548, 1828},
        {549, 1855},  {552, 1858},  {797, 4125},  {801, 4353},  {806, 4358},  {897, 4609},  {928, 4640},
        {1025, 5121}, {1026, 1333}, {1028, 1332}, {1032, 1334}, {1037, 456},  {1043, 1859}, {1044, 1860},
        {1055, 457},  {1089, 5185}, {1281, 8201}, {1297, 8202}, {1310, 8207}, {1340, 5938}, {1415, 6219},
        {1439, 5908}, {1536, 5919}, {1555, 5948}, {36865, 5159}, {36868, 5175}, {36869, 1858}, {36872, 5185},
        // Inside the rows' ranges but not listed, and outside every range.
        {798, 0},     {799, 0},     {800, 0},     {1282, 0},    {1296, 0},    {1440, 0},    {1535, 0},
        {0, 0},       {26, 0},      {448, 0},     {506, 0},     {4112, 0},    {36873, 0},
    };
    // DmaIDs and DdmIDs use overlapping numbers with different meanings: DmaID 1281 names item
    // 8201, while item 1281 is named by DmaID 449. A result of 0 means that no item is named,
    // which works because 0 is no catalogued id.
    for (const Case& c : cases) EXPECT_EQ(dma_ConvertDmaID(c.dmaId, DMAID_VIEW_SETDB), c.ddmId) << c.dmaId;

    // Every listed DmaID names a catalogued item; the user-interface view is
    // the same without the password row.
    size_t rows[DMA_SEARCH_ROWS] = {25, 47, 48, 48, 48, 15, 57, 40, 35, 32, 65, 156, 8};
    for (size_t i = 0; i < DMA_SEARCH_ROWS; ++i) {
        const DMA_SEARCHID& search = SerchConvertFuncID_Tbl[i];
        size_t n = 0;
        for (const DMA_CNVID* row = search.pTable; row->wDmaId; ++row, ++n) {
            EXPECT_GE(row->wDmaId, search.wFirstDmaId);
            EXPECT_LE(row->wDmaId, search.wLastDmaId);
            EXPECT_NE(Find(row->wDdmId), nullptr) << "DmaID " << row->wDmaId << " names " << row->wDdmId;
            EXPECT_EQ(dma_ConvertDmaID(row->wDmaId, DMAID_VIEW_SETDB), row->wDdmId);
            // The last search row is the password row. Its ids convert in the settings view but
            // give 0 in the other, so that row must stay last for this check to hold.
            EXPECT_EQ(dma_ConvertDmaID(row->wDmaId, DMAID_VIEW_PROPS), i + 1 < DMA_SEARCH_ROWS ? row->wDdmId : 0)
                << row->wDmaId;
        }
        EXPECT_EQ(n, rows[i]) << "search row " << i;
    }
    EXPECT_EQ(SerchConvertFuncID_Tbl[DMA_SEARCH_ROWS].pTable, nullptr);

    // The password limits fit the stored form: n bytes of text become
    // 4 * ceil(n / 3) Base64 characters and a NUL in the UTF-16 item.
    for (WORD i = 0; i < DMAID_PASSWORD_COUNT; ++i) {
        const DMA_ITEM* item = Find(dma_ConvertDmaID(DMAID_PASSWORD_FIRST + i, DMAID_VIEW_SETDB));
        ASSERT_NE(item, nullptr);
        // The buffer size counts the NUL, which is not encrypted. A size of 13 leaves 12 bytes of
        // text, which become 16 characters; with the NUL that is 17 UTF-16 units, or 34 bytes.
        // Raising a limit thus needs a larger item as soon as the text passes a multiple of three.
        DWORD text = BuffSize_EncryptedPasswordWithEncrypting[i] - 1;
        EXPECT_EQ(2 * ((text + 2) / 3 * 4 + 1), item->dwMax) << "password " << i;
    }
}

} // namespace
