// TRVDEVMODE buffers of both kinds, the private part, and the catalogue walk
// against the catalogue itself, ending at every table's end.
#include "dm_buffers.h"
#include "dma_catalog.h"
#include "mrltest.h"

#include <cstring>

using namespace mrltest;

namespace {

// Checks the settings buffers by their raw bytes and the catalogue walk by the tables it reads.
// Sizes and boundaries are written out as numbers, so a change to the stored record's layout has
// to be repeated here. The walk's results are compared with aId_FuncTbl itself, and only the row
// total and the block numbers are fixed by hand.
class DmBuffersTest : public RootTest {};

TEST_F(DmBuffersTest, BuffersOfBothKinds) {
    struct Case {
        WORD kind;
        DWORD size;
    } cases[] = {{TRV_KIND_FULL, 5372}, {TRV_KIND_DEVMODE, 1572}, {7, 5372}};
    // Kind 7 is neither of the named kinds and gets the full 5372 bytes, so an unknown kind yields
    // a buffer that is large enough for either.
    for (const Case& c : cases) {
        EXPECT_EQ(dmGetSizeTRVDEVMODE(c.kind), c.size) << c.kind;
        TRVDEVMODE* dm = dmCreateTRVDEVMODE(c.kind);
        ASSERT_NE(dm, nullptr);
        EXPECT_EQ(GlobalSize(dm), c.size) << c.kind;
        const BYTE* bytes = (const BYTE*)dm;
        for (DWORD i = 0; i < c.size; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i << " of kind " << c.kind;
        dmDeleteTRVDEVMODE(dm);
    }

    // A kind-1 copy and clear stop at the private part's end.
    TRVDEVMODE* src = dmCreateTRVDEVMODE(TRV_KIND_FULL);
    TRVDEVMODE* dst = dmCreateTRVDEVMODE(TRV_KIND_FULL);
    ASSERT_TRUE(src && dst);
    // A non-zero fill makes copied bytes differ from the zeros of a new buffer. Byte 1571 is the
    // last of a kind-1 record and 1572 the first beyond it, so the pair catches a copy that is one
    // byte off either way.
    memset(src, 0x5A, sizeof *src);
    dmCopyTRVDEVMODE(dst, src, TRV_KIND_DEVMODE);
    EXPECT_EQ(((BYTE*)dst)[1571], 0x5A);
    EXPECT_EQ(((BYTE*)dst)[1572], 0) << "non-device data not copied";
    dmCopyTRVDEVMODE(dst, src, TRV_KIND_FULL);
    EXPECT_EQ(memcmp(dst, src, sizeof *src), 0);
    EXPECT_EQ(dmZeroClearTRVDEVMODE(dst, TRV_KIND_DEVMODE), 0);
    EXPECT_EQ(((BYTE*)dst)[1571], 0);
    EXPECT_EQ(((BYTE*)dst)[1572], 0x5A);
    dmCopyTRVDEVMODE(nullptr, src, TRV_KIND_FULL);
    dmCopyTRVDEVMODE(dst, nullptr, TRV_KIND_FULL);
    EXPECT_EQ(dmZeroClearTRVDEVMODE(nullptr, TRV_KIND_FULL), 0);

    // The private part starts at 220 and has 1352 bytes, which gives the kind-1 size: 220 + 1352 =
    // 1572.
    EXPECT_EQ(cdm_GetPrivateDataAddr(src), (BYTE*)src + 220);
    EXPECT_EQ(cdm_GetPrivateDataAddr(nullptr), nullptr);
    EXPECT_EQ(cdm_GetExtraSize(), 1352);
    dmDeleteTRVDEVMODE(src);
    dmDeleteTRVDEVMODE(dst);
    dmDeleteTRVDEVMODE(nullptr);

    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(dmCreateTRVDEVMODE(TRV_KIND_FULL), nullptr);
}

TEST_F(DmBuffersTest, CatalogueWalkGivesEveryRowInOrder) {
    const WORD blocks[DMA_ROW_COUNT] = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 0};
    size_t total = 0;
    for (WORD row = 0; row < DMA_ROW_COUNT; ++row) {
        WORD block = 0xFFFF;
        ASSERT_EQ(dmGetDevmodeTableKind(row, &block), 1) << row;
        EXPECT_EQ(block, blocks[row]) << row;
        WORD index = 0;
        // The id 0 ends the loop and leaves index at the table's length, which the checks below
        // and the total rely on.
        for (; WORD id = dmGetDevmodeDdmID(row, index); ++index)
            ASSERT_EQ(id, aId_FuncTbl[row].pItems[index].wDdmId) << "row " << row << " entry " << index;
        EXPECT_EQ(aId_FuncTbl[row].pItems[index].wDdmId, 0) << "the walk ends at the table's end, row " << row;
        EXPECT_EQ(dmGetDevmodeDdmID(row, index + 1), 0) << "past the end, row " << row;
        EXPECT_EQ(dmGetDevmodeDdmID(row, 0xFFFF), 0) << "far past the end, row " << row;
        total += index;
    }
    EXPECT_EQ(total, 679u);

    // A row number one too high must leave the caller's block as it was.
    WORD block = 0xBEEF;
    EXPECT_EQ(dmGetDevmodeTableKind(DMA_ROW_COUNT, &block), 0);
    EXPECT_EQ(block, 0xBEEF);
    EXPECT_EQ(dmGetDevmodeTableKind(0, nullptr), 0);
    EXPECT_EQ(dmGetDevmodeDdmID(DMA_ROW_COUNT, 0), 0);
}

} // namespace
