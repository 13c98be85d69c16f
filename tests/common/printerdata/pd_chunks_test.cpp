// Chunked blobs in the printer data: the pieces as stored (names, lengths,
// the size value), the limits, damaged piece sets, deleting, and writes that
// fail part of the way.
#include "cddd_testbed.h"

#include "pd_chunks.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

    // Stored sizes the reader does not take: 0 is no blob, 76,033 bytes are
    // 100 pieces. A delete takes them away with every piece there is.
    for (DWORD size : {0u, (DWORD)PD_BLOB_MAX + 1}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(Save(Blob(1000, 2)));
        PutSize(size);
        EXPECT_TRUE(Load().empty());
        EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
        for (const char16_t* name : {u"PrinterDataSize", u"PrinterData1", u"PrinterData2"})
            EXPECT_FALSE(Has(name)) << mrltest::Utf8(name);
    }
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

    ASSERT_EQ(vqSavePrinterDataToRegistry(printer_, blob.data(), 2000, PD_KIND_PAPERMARGIN), 1);
    plat_InjectFailureAfter("DeletePrinterDataW", 1, ERROR_ACCESS_DENIED, 1);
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

// What a reader may find after a store of `fresh` over `old` that did not
// complete: the old blob, the new one or none, never a mixture.
::testing::AssertionResult OldNewOrNone(const std::vector<BYTE>& back, const std::vector<BYTE>& old,
                                        const std::vector<BYTE>& fresh) {
    if (back.empty() || back == old || back == fresh) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a mixture of " << back.size() << " bytes";
}

// Blob pairs of equal and of different sizes: the second is stored over the first.
struct Pair {
    DWORD oldSize, newSize;
} const kPairs[] = {{4436, 4436}, {972, 4436}, {4436, 2000}, {4436, 0}};

// Every write of a store failing in turn, once, and from there on (so that
// putting the old blob back fails too), with deletes failing as well: the
// reader finds the old blob, the new one or none.
TEST_F(ChunkTest, AFailureAtAnyWriteOfAStoreLeavesTheOldBlobTheNewOneOrNone) {
    for (const Pair& p : kPairs) {
        std::vector<BYTE> old = Blob(p.oldSize, 0x21), fresh = Blob(p.newSize ? p.newSize : 4436, 0x5A);
        for (LONG skip = 0; skip <= 8; ++skip) {
            // 0: one write fails; 1: every write from there on; 2 and 3: deletes
            // fail too, from the first or the second on.
            for (int how = 0; how < 4; ++how) {
                SCOPED_TRACE(testing::Message() << p.oldSize << " -> " << fresh.size() << ", write " << skip
                                                << ", how " << how);
                plat_ClearFaults();
                ASSERT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
                ASSERT_TRUE(Save(old));
                if (!p.newSize) { // a shorter blob stored last, the longer one's pieces behind it
                    old = Blob(900, 0x33);
                    ASSERT_TRUE(Save(old));
                }
                if (how == 0) plat_InjectFailureAfter("SetPrinterDataW", skip, ERROR_NOT_ENOUGH_MEMORY, 1);
                if (how >= 1) plat_InjectFailureAfter("SetPrinterDataW", skip, ERROR_NOT_ENOUGH_MEMORY, -1);
                if (how >= 2) plat_InjectFailureAfter("DeletePrinterDataW", how - 2, ERROR_ACCESS_DENIED, -1);
                bool saved = Save(fresh);
                plat_ClearFaults();
                std::vector<BYTE> back = Load();
                EXPECT_TRUE(OldNewOrNone(back, old, fresh));
                if (saved) {
                    EXPECT_EQ(back, fresh) << "a store that answers 1 is read back";
                }
                if (p.newSize == 0) old = Blob(p.oldSize, 0x21);
            }
        }
    }
}

// A storing process killed before each of its writes in turn: what it left
// reads as the old blob, the new one or none.
TEST_F(ChunkTest, AStoreKilledBeforeAnyWriteLeavesTheOldBlobTheNewOneOrNone) {
    for (const Pair& p : kPairs) {
        if (!p.newSize) continue;
        std::vector<BYTE> old = Blob(p.oldSize, 0x42), fresh = Blob(p.newSize, 0x99);
        for (LONG skip = 0; skip <= 8; ++skip) {
            for (const char* function : {"SetPrinterDataW", "DeletePrinterDataW"}) {
                SCOPED_TRACE(testing::Message() << p.oldSize << " -> " << p.newSize << ", " << function << " "
                                                << skip);
                ASSERT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
                ASSERT_TRUE(Save(old));
                pid_t pid = fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    plat_InjectFailureAfter(function, skip, PLAT_FAULT_EXIT, 1);
                    _exit(Save(fresh) ? 0 : 1);
                }
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                ASSERT_TRUE(WIFEXITED(status));
                int code = WEXITSTATUS(status);
                ASSERT_TRUE(code == 0 || code == PLAT_FAULT_EXIT_STATUS) << code;
                std::vector<BYTE> back = Load();
                EXPECT_TRUE(OldNewOrNone(back, old, fresh));
                if (code == 0) {
                    EXPECT_EQ(back, fresh);
                }
            }
        }
    }
}

// Stores of two records of one printer at once, by two processes and by two
// threads: every read, and the record left at the end, is one of them whole.
TEST_F(ChunkTest, TwoWritersAtOnceNeverMixTheirRecords) {
    const std::vector<BYTE> a = Blob(4436, 0x01), b = Blob(4436, 0x80);
    constexpr int kRounds = 12;
    // One writer's rounds: store its record, read back one whole record.
    auto writer = [this, &a, &b](const std::vector<BYTE>& mine) {
        int bad = 0;
        for (int i = 0; i < kRounds; ++i) {
            if (!Save(mine)) ++bad;
            std::vector<BYTE> back = Load();
            if (back != a && back != b) ++bad;
        }
        return bad;
    };
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Save(a));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(writer(b) ? 1 : 0);
        int bad = writer(a);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process stored and read whole records";
        EXPECT_EQ(bad, 0);
        std::vector<BYTE> last = Load();
        EXPECT_TRUE(last == a || last == b) << "the process runs leave one record whole";

        int badA = 0, badB = 0;
        std::thread other([&] { badB = writer(b); });
        badA = writer(a);
        other.join();
        EXPECT_EQ(badA, 0);
        EXPECT_EQ(badB, 0);
        last = Load();
        EXPECT_TRUE(last == a || last == b) << "the thread runs leave one record whole";
    }
}

// Stored sizes near 4 GB: (size + 767) / 768 in 32 bits wraps round to a
// small count from 0xFFFFFD01 on. Each is 100 pieces or more: no read, no
// block asked for (a store after it still works when no 4 GB can be had),
// and a delete takes every piece away.
TEST_F(ChunkTest, SizesNear4GBAreRefusedBeforeAnythingIsAllocated) {
    for (DWORD size : {0xFFFFFD00u, 0xFFFFFD01u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << size);
        std::vector<BYTE> blob = Blob(4436, 0x3C);
        ASSERT_TRUE(Save(blob));
        PutSize(size);
        EXPECT_TRUE(Load().empty());
#if !defined(__SANITIZE_ADDRESS__)
        // In a child whose address space cannot hold a 4 GB block.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (1u << 30);
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(9);
            DWORD got = 0;
            void* block = nullptr;
            if (vqReadPrinterDataFromRegistry(printer_, &got, PD_KIND_PRINTERDATA, &block, 0) != PD_READ_NONE)
                _exit(1);
            if (!Save(blob)) _exit(2);
            _exit(Load() == blob ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read was no plain refusal, 2: the store was refused";
        PutSize(size);
#endif
        EXPECT_EQ(vqDeleatePrinterData(printer_, PD_KIND_PRINTERDATA), 1);
        for (const char16_t* name : {u"PrinterDataSize", u"PrinterData1", u"PrinterData6"})
            EXPECT_FALSE(Has(name)) << mrltest::Utf8(name) << " left behind";
    }
}

} // namespace
