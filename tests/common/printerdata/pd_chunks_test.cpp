// Chunked blobs in the printer data: the pieces as stored (names, lengths,
// the size value), the limits, damaged piece sets, deleting, and writes that
// fail part of the way.
#include "cddd_testbed.h"

#include "pd_chunks.h"

#include <cstring>
#include <functional>

using mrltest::kPoison;

namespace {

std::vector<BYTE> Blob(DWORD size, BYTE seed) {
    std::vector<BYTE> b(size);
    for (DWORD i = 0; i < size; ++i) b[i] = (BYTE)(seed + i * 7 + i / 256);
    return b;
}

class ChunkTest : public cdddtest::PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        printer_ = InstallModel(u"");
        ASSERT_NE(printer_, nullptr);
    }

public: // the damage cases below reach these through a ChunkTest&
    // A value of the printer data as stored; empty when absent.
    std::vector<BYTE> Value(const char16_t* name, DWORD* error = nullptr) {
        DWORD type = 0, needed = 0;
        DWORD e = GetPrinterDataW(printer_, (LPWSTR)name, &type, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        if (e == ERROR_MORE_DATA) e = GetPrinterDataW(printer_, (LPWSTR)name, &type, bytes.data(), needed, &needed);
        if (error) *error = e;
        if (e != ERROR_SUCCESS) bytes.clear();
        return bytes;
    }
    bool Has(const char16_t* name) {
        DWORD error = 0;
        Value(name, &error);
        return error == ERROR_SUCCESS;
    }
    void Put(const char16_t* name, const std::vector<BYTE>& bytes, DWORD type = REG_BINARY) {
        ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)name, type, (LPBYTE)bytes.data(), (DWORD)bytes.size()),
                  (DWORD)ERROR_SUCCESS);
    }
    void PutSize(DWORD size) { Put(u"PrinterDataSize", std::vector<BYTE>((BYTE*)&size, (BYTE*)&size + 4), REG_DWORD); }
    void Remove(const char16_t* name) { ASSERT_EQ(DeletePrinterDataW(printer_, (LPWSTR)name), (DWORD)ERROR_SUCCESS); }

    // The printer-data blob read back in a new block; empty (and the block
    // pointer NULL) when the read fails.
    std::vector<BYTE> Load() {
        DWORD size = kPoison;
        void* block = (void*)(DWORD_PTR)kPoison;
        if (!vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &block, 0)) {
            EXPECT_EQ(block, nullptr) << "a failed read hands out no block";
            return {};
        }
        std::vector<BYTE> bytes((BYTE*)block, (BYTE*)block + size);
        GlobalFree(block);
        return bytes;
    }
    bool Save(const std::vector<BYTE>& blob) {
        return vqSavePrinterDataToRegistry(printer_, blob.data(), (DWORD)blob.size(), PD_KIND_PRINTERDATA) == 1;
    }

    HANDLE printer_ = nullptr;
};

TEST_F(ChunkTest, BlobsAreStoredInPiecesOf768BytesAndReadBackWhole) {
    struct Case {
        DWORD size;
        DWORD pieces;
        DWORD last; // bytes of the last piece
    } cases[] = {
        {1, 1, 1}, {768, 1, 768}, {769, 2, 1}, {972, 2, 204}, {4436, 6, 596}, {PD_BLOB_MAX, 99, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(vqDeleatePrinterData(printer_, PD_KIND_USERSETTINGINFO), 1);
        std::vector<BYTE> blob = Blob(c.size, (BYTE)c.size);
        ASSERT_EQ(vqSavePrinterDataToRegistry(printer_, blob.data(), c.size, PD_KIND_USERSETTINGINFO), 1);

        std::vector<BYTE> size = Value(u"UserSettingInfoSize");
        ASSERT_EQ(size.size(), 4u);
        EXPECT_EQ(rec_GetDword(size.data()), c.size);
        for (DWORD n = 1; n <= c.pieces; ++n) {
            std::u16string name = u"UserSettingInfo" + mrltest::U16(std::to_string(n));
            EXPECT_EQ(Value(name.c_str()).size(), n == c.pieces ? c.last : 768u) << "piece " << n;
        }
        std::u16string beyond = u"UserSettingInfo" + mrltest::U16(std::to_string(c.pieces + 1));
        EXPECT_FALSE(Has(beyond.c_str()));

        // Into a block of its own, and into a buffer of exactly its size.
        DWORD got = 0;
        void* block = nullptr;
        ASSERT_EQ(vqGetPrinterDataFromRegistry(printer_, &got, PD_KIND_USERSETTINGINFO, 0, &block, 0), 1);
        EXPECT_EQ(got, c.size);
        EXPECT_EQ(memcmp(block, blob.data(), c.size), 0);
        GlobalFree(block);
        std::vector<BYTE> mine(c.size + 8, 0xEE);
        void* into = mine.data();
        got = c.size;
        ASSERT_EQ(vqGetPrinterDataFromRegistry(printer_, &got, PD_KIND_USERSETTINGINFO, 0, &into, 1), 1);
        EXPECT_EQ(memcmp(mine.data(), blob.data(), c.size), 0);
        for (DWORD i = c.size; i < c.size + 8; ++i) ASSERT_EQ(mine[i], 0xEE) << "guard byte " << i;
    }
}

TEST_F(ChunkTest, SizesKindsAndArgumentsOutsideTheLimitsAreRefused) {
    std::vector<BYTE> big = Blob(PD_BLOB_MAX + 1, 1);
    EXPECT_EQ(vqSavePrinterDataToRegistry(printer_, big.data(), PD_BLOB_MAX + 1, PD_KIND_PRINTERDATA), 0)
        << "100 pieces";
    EXPECT_EQ(vqSavePrinterDataToRegistry(printer_, big.data(), 0, PD_KIND_PRINTERDATA), 0) << "an empty blob";
    EXPECT_EQ(vqSavePrinterDataToRegistry(printer_, nullptr, 10, PD_KIND_PRINTERDATA), 0);
    EXPECT_EQ(vqSavePrinterDataToRegistry(nullptr, big.data(), 10, PD_KIND_PRINTERDATA), 0);
    for (int kind : {-1, (int)PD_KIND_COUNT}) {
        EXPECT_EQ(vqSavePrinterDataToRegistry(printer_, big.data(), 10, kind), 0) << kind;
        DWORD size = 10;
        void* block = nullptr;
        EXPECT_EQ(vqGetPrinterDataFromRegistry(printer_, &size, kind, 0, &block, 0), 0) << kind;
        EXPECT_EQ(vqDeleatePrinterData(printer_, kind), 0) << kind;
    }
    EXPECT_FALSE(Has(u"PrinterDataSize")) << "nothing refused was stored";
    EXPECT_FALSE(Has(u"PrinterData1"));

    // Stored sizes the reader does not take: 0 is no blob, 76,033 bytes are 100 pieces.
    ASSERT_TRUE(Save(Blob(100, 2)));
    PutSize(0);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 0) << "a size of 0 deletes nothing";
    PutSize(PD_BLOB_MAX + 1);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 0);
    DWORD size = 100;
    void* block = nullptr;
    EXPECT_EQ(vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 1, &block, 0), 0)
        << "the reserved argument must be 0";
}

TEST_F(ChunkTest, DamagedPieceSetsAreNotRead) {
    struct Case {
        const char* what;
        std::function<void(ChunkTest&)> damage;
        bool reads;
    } cases[] = {
        {"a piece missing", [](ChunkTest& t) { t.Remove(u"PrinterData3"); }, false},
        {"the last piece missing", [](ChunkTest& t) { t.Remove(u"PrinterData6"); }, false},
        {"a piece longer than its share", [](ChunkTest& t) { t.Put(u"PrinterData2", Blob(769, 3)); }, false},
        {"the last piece longer", [](ChunkTest& t) { t.Put(u"PrinterData6", Blob(597, 3)); }, false},
        {"a piece shorter than its share", [](ChunkTest& t) { t.Put(u"PrinterData4", Blob(767, 3)); }, false},
        {"the last piece shorter", [](ChunkTest& t) { t.Put(u"PrinterData6", Blob(595, 3)); }, false},
        {"the size value no 4-byte number", [](ChunkTest& t) { t.Put(u"PrinterDataSize", Blob(2, 3)); }, false},
        {"the size value too long", [](ChunkTest& t) { t.Put(u"PrinterDataSize", Blob(8, 3)); }, false},
        {"a size value that counts one piece less", [](ChunkTest& t) { t.PutSize(3840); }, true},
        {"an extra piece after the last", [](ChunkTest& t) { t.Put(u"PrinterData7", Blob(768, 3)); }, true},
    };
    std::vector<BYTE> blob = Blob(4436, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
        ASSERT_TRUE(Save(blob));
        c.damage(*this);
        std::vector<BYTE> back = Load();
        if (!c.reads) {
            EXPECT_TRUE(back.empty());
            // A caller's buffer is neither freed nor filled past the blob.
            std::vector<BYTE> mine(4436, 0xEE);
            void* into = mine.data();
            DWORD size = 4436;
            EXPECT_EQ(vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &into, 1), 0);
            EXPECT_EQ(into, mine.data());
        } else {
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(memcmp(back.data(), blob.data(), back.size()), 0) << "as many bytes as the size value says";
        }
    }
}

TEST_F(ChunkTest, ABlobLongerThanTheCallersBufferIsRefused) {
    ASSERT_TRUE(Save(Blob(4437, 4)));
    std::vector<BYTE> mine(4436 + 8, 0xEE);
    void* into = mine.data();
    DWORD size = 4436;
    EXPECT_EQ(vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &into, 1), 0);
    for (BYTE b : mine) ASSERT_EQ(b, 0xEE) << "nothing written";
    // A shorter blob fills the front of the buffer and says how long it is.
    ASSERT_TRUE(Save(Blob(900, 5)));
    size = 4436;
    ASSERT_EQ(vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &into, 1), 1);
    EXPECT_EQ(size, 900u);
    EXPECT_EQ(mine[900], 0xEE);
}

TEST_F(ChunkTest, DeletingRemovesEveryPieceAndTheSize) {
    EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PAPERMARGIN), 1) << "never stored";
    std::vector<BYTE> blob = Blob(2000, 6);
    ASSERT_EQ(vqSavePrinterDataToRegistry(printer_, blob.data(), 2000, PD_KIND_PAPERMARGIN), 1);
    ASSERT_EQ(DeletePrinterDataW(printer_, (LPWSTR)u"PaperMarginArray2"), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PAPERMARGIN), 1) << "a missing piece counts as deleted";
    for (const char16_t* name : {u"PaperMarginArraySize", u"PaperMarginArray1", u"PaperMarginArray3"})
        EXPECT_FALSE(Has(name)) << mrltest::Utf8(name);

    plat_InjectFailureAfter("DeletePrinterDataW", 1, ERROR_ACCESS_DENIED, 1);
    ASSERT_EQ(vqSavePrinterDataToRegistry(printer_, blob.data(), 2000, PD_KIND_PAPERMARGIN), 1);
    EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PAPERMARGIN), 0) << "the second piece refused";
    EXPECT_TRUE(Has(u"PaperMarginArraySize")) << "the size value stays";
}

// A store that fails part of the way leaves what was stored before readable,
// or, when not even that can be written back, no blob: never a mixture.
TEST_F(ChunkTest, AWriteFailingPartOfTheWayLeavesTheOldBlob) {
    struct Case {
        const char* what;
        DWORD oldSize;      // 0: nothing stored before
        DWORD newSize;
        LONG skip;          // SetPrinterDataW calls that still succeed
        LONG count;         // then fail (-1: every call)
        bool oldPieceGone;  // the old blob lacks its third piece
        bool oldReads;      // after the failure the old blob reads, else no blob
    } cases[] = {
        {"the first piece", 4436, 4436, 0, 1, false, true},
        {"the third piece", 4436, 4436, 2, 1, false, true},
        {"the size value", 4436, 4436, 6, 1, false, true},
        {"the size value of a longer blob", 972, 4436, 6, 1, false, true},
        {"the third piece of a shorter blob", 4436, 2000, 2, 1, false, true},
        {"every write from the third piece", 4436, 4436, 2, -1, false, false},
        {"the fourth piece over a damaged blob", 4436, 4436, 3, 1, true, false},
        {"the second piece with nothing before", 0, 4436, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat_ClearFaults();
        ASSERT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
        for (int n = 1; n <= 6; ++n) { // pieces a longer blob of the case before left
            std::u16string piece = u"PrinterData" + mrltest::U16(std::to_string(n));
            DeletePrinterDataW(printer_, (LPWSTR)piece.c_str());
        }
        std::vector<BYTE> old = Blob(c.oldSize, 0x11), fresh = Blob(c.newSize, 0x77);
        if (c.oldSize) {
            ASSERT_TRUE(Save(old));
        }
        if (c.oldPieceGone) Remove(u"PrinterData3");

        plat_InjectFailureAfter("SetPrinterDataW", c.skip, ERROR_NOT_ENOUGH_MEMORY, c.count);
        EXPECT_FALSE(Save(fresh));
        plat_ClearFaults();
        std::vector<BYTE> back = Load();
        if (c.oldReads) {
            EXPECT_EQ(back, old);
        } else {
            EXPECT_TRUE(back.empty()) << "read " << back.size() << " bytes";
        }

        ASSERT_TRUE(Save(fresh)) << "the next store works";
        EXPECT_EQ(Load(), fresh);
    }
}

} // namespace
