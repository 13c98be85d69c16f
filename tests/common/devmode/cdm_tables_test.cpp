// The item model's tables against the settings catalogue: every category
// lists the catalogue's items of its range in the catalogue's order, less
// the items the model gives no default, in the block its kind names; and
// which operations the driver answers itself.
#include "cdm_tables.h"

#include "dma_catalog.h"
#include "mrltest.h"

#include <set>
#include <vector>

namespace {

// Catalogue items the model lists no row for.
std::set<WORD> ItemsWithoutRow() {
    // The ranges below include both ends; with these seven single ids the set holds 78 items.
    std::set<WORD> ids = {20, 21, 304, 309, 310, 329, 442};
    for (WORD id = 312; id <= 319; ++id) ids.insert(id);
    for (WORD id = 362; id <= 372; ++id) ids.insert(id);
    for (WORD id = 5633; id <= 5654; ++id) ids.insert(id);
    for (WORD id = 6190; id <= 6219; ++id) ids.insert(id);
    return ids;
}

// The category of each catalogue row, in the catalogue's row order.
constexpr DWORD kCategoryOfRow[DMA_ROW_COUNT] = {
    CDM_CAT_PRIVATE1, CDM_CAT_PRIVATE2, CDM_CAT_PRIVATE3, CDM_CAT_PRIVATE4, CDM_CAT_PRIVATE5, CDM_CAT_BITFLAG,
    CDM_CAT_NONDEV,   CDM_CAT_PD_OPTION, CDM_CAT_PD_BITFLAG, CDM_CAT_PD_INIT, CDM_CAT_PD_OTHER, CDM_CAT_PUBLIC,
};

// One row number r runs through the catalogue, the index and kCategoryOfRow, so the three must
// keep the same order. A category added in the middle of one shifts the comparison for all that
// follow.
TEST(CdmTablesTest, EveryCategoryListsItsCatalogueRowLessTheItemsWithoutDefault) {
    const std::set<WORD> without = ItemsWithoutRow();
    size_t rows = 0, records = 0;
    for (WORD r = 0; r < DMA_ROW_COUNT; ++r) {
        const DWORD category = kCategoryOfRow[r];
        const CdmItemRow* table = nullptr;
        // Starts at 0xFFFF so that a kind left unwritten does not pass for block 0.
        WORD count = 0, kind = 0xFFFF;
        // Fatal on failure, because the loops below read through table.
        ASSERT_EQ(cdmGetDmDataFuncTbl(category, &table, &count, &kind), 1) << category;
        EXPECT_EQ(kind, aId_FuncTbl[r].wBlock) << "category " << category << " kept where its items are";
        EXPECT_EQ(cdmDmDataIdIndex[r].dwCategory, category) << "index row " << r;
        EXPECT_EQ(cdmDmDataIdIndex[r].wFirstId, aId_FuncTbl[r].wFirstId) << "index row " << r;
        EXPECT_EQ(cdmDmDataIdIndex[r].wLastId, aId_FuncTbl[r].wLastId) << "index row " << r;

        std::vector<WORD> expected, listed;
        // The catalogue's lists end at an item with id 0, whereas the model's tables are bounded
        // by count.
        for (const DMA_ITEM* item = aId_FuncTbl[r].pItems; item->wDdmId; ++item)
            if (!without.count(item->wDdmId)) expected.push_back(item->wDdmId);
        for (WORD i = 0; i < count; ++i) {
            listed.push_back(table[i].wDdmId);
            if (table[i].pRecord) ++records;
            // Compares addresses, not contents: the search must land on this very row, so an id
            // listed twice would fail for one of its rows.
            EXPECT_EQ(cdmSerchDmDataFuncTbl(table[i].wDdmId), &table[i]) << table[i].wDdmId;
        }
        // Vectors compare element by element, so a wrong order fails as well as a missing or extra
        // item.
        EXPECT_EQ(listed, expected) << "category " << category;
        rows += count;
    }
    // Fixed totals over all categories. They must be changed along with the tables when a row or a
    // driver record is added or removed, even if catalogue and model still agree.
    EXPECT_EQ(rows, 601u);
    EXPECT_EQ(records, 94u) << "rows whose record is the driver's";
    for (WORD id : without) EXPECT_EQ(cdmSerchDmDataFuncTbl(id), nullptr) << id;
    for (WORD id : {0, 26, 256, 465, 1377, 4096, 9000, 0x8001}) EXPECT_EQ(cdmSerchDmDataFuncTbl(id), nullptr) << id;

    EXPECT_EQ(cdmGetDmDataFuncTbl(CDM_CAT_END, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(cdmGetDmDataFuncTbl(CDM_CAT_PUBLIC, nullptr, nullptr, nullptr), 1) << "every output optional";
    // Both tables carry one entry past the last category, marked CDM_CAT_END, so a walk can stop
    // without knowing the count.
    EXPECT_EQ(cdmFuncTbl[CDM_CATEGORY_COUNT].dwCategory, (DWORD)CDM_CAT_END);
    EXPECT_EQ(cdmDmDataIdIndex[CDM_CATEGORY_COUNT].dwCategory, (DWORD)CDM_CAT_END);
}

// A row's mask has to contain the operation asked for. Mask 18 is 16 + 2 and admits both checks;
// mask 16 alone still admits the public check but no longer CDM_OP_CHECK. A row without a record
// supports neither operation tried here.
TEST(CdmTablesTest, TheDriverAnswersTheOperationsOfItsMaskOnly) {
    struct Case {
        WORD id;
        WORD op;
        int supported;
    } cases[] = {
        {1, CDM_OP_DEFAULT, 1},        {1, CDM_OP_SELECT_ITEM, 1},     // mask 0xFFFF
        {7, CDM_OP_DEFAULT, 0},        {7, CDM_OP_CHECK, 1},           {7, CDM_OP_PUBLIC_CHECK, 1}, // mask 18
        {13, CDM_OP_CHECK, 0},         {13, CDM_OP_PUBLIC_CHECK, 1},   // mask 16
        {16, CDM_OP_DEFAULT, 0},       {16, CDM_OP_PUBLIC_CHECK, 1},
        {24, CDM_OP_PUBLIC_CHECK, 0},  {25, CDM_OP_CHECK, 0},          // mask 0
        {439, CDM_OP_DEFAULT, 0},      {463, CDM_OP_DEFAULT, 0},       // a fixed value that is never used
        {3, CDM_OP_DEFAULT, 1},        {8202, CDM_OP_CHECK, 1},        {1793, CDM_OP_DEFAULT, 1},
        {8, CDM_OP_DEFAULT, 0},        {260, CDM_OP_CHECK, 0},         // no record: the description decides
        {5929, CDM_OP_DEFAULT, 1},     {5948, CDM_OP_DEFAULT, 1},
    };
    for (const Case& c : cases) {
        const CdmItemRow* row = cdmSerchDmDataFuncTbl(c.id);
        // Fatal, since row->pRecord is read below.
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(cdmIsLocalFuncSupported(row, c.op), c.supported) << c.id << " " << cdm_OpName(c.op);
        if (row->pRecord) {
            // A record must name a handler even where its mask is 0.
            EXPECT_NE(row->pRecord->pfnHandler, nullptr) << c.id << ": no empty handler slot";
        }
    }
    EXPECT_EQ(cdmIsLocalFuncSupported(nullptr, CDM_OP_DEFAULT), 0);
    EXPECT_STREQ(cdm_OpName(CDM_OP_PUBLIC_CHECK), "CDM_OP_PUBLIC_CHECK");
    // A value that is no single known operation gets a fixed text, so the name can be printed in a
    // failure message for any input.
    EXPECT_STREQ(cdm_OpName(3), "CDM_OP_?");
}

} // namespace
