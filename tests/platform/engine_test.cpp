// The graphics engine's callbacks as a printer driver uses them: device
// surfaces, their association with the engine's device and their locks;
// palettes of every mode; semaphores; engine memory and the last error;
// EngFindResource on a module with resources; the live-object count that
// shows a leak; and injected failures of the calls a driver must survive.
#include "fixture_files.h"
#include "mrltest.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace mrltest;

namespace {

// Every test gives back what it made: the engine objects and memory blocks
// alive at the end are what the test leaked.
class EngineTest : public RootTest {
protected:
    // The ASSERTs end SetUp with a fatal failure, and GoogleTest then skips the test body but
    // still runs TearDown. Starting from zero is what lets TearDown put any count above zero down
    // to this test, and not to one that ran earlier in the same process.
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(plat_EngLiveObjects(), 0u);
        ASSERT_EQ(plat_EngGetMemBlockCount(), 0u);
    }
    // EXPECT and not ASSERT, because a fatal check would return from here and leave
    // RootTest::TearDown uncalled. A test that deletes its objects out of order or not at all
    // fails here even when its own checks passed.
    void TearDown() override {
        EXPECT_EQ(plat_EngLiveObjects(), 0u) << "engine objects left alive";
        EXPECT_EQ(plat_EngGetMemBlockCount(), 0u) << "engine memory left allocated";
        RootTest::TearDown();
    }
};

// These two stand for pointers a driver would own. The tests only compare them and never follow
// them, so no memory need exist there. They differ, so a mix-up of dhsurf and dhpdev shows.
const DHSURF kDhsurf = reinterpret_cast<DHSURF>(uintptr_t(0x5A5A0));
const DHPDEV kPdev = reinterpret_cast<DHPDEV>(uintptr_t(0xD0D0));
// A4 is 210 by 297 mm: 210 / 25.4 * 600 is about 4960 dots and 297 / 25.4 * 600 about 7016. The
// sides differ, so a swap of cx and cy would fail the size checks.
const SIZEL kA4At600 = {4960, 7016};

} // namespace

// ---------------------------------------------------------------- surfaces

TEST_F(EngineTest, DeviceSurfaceHasItsSizeAndFormatAndNoBits) {
    const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    for (ULONG format : formats) {
        SCOPED_TRACE("format " + std::to_string(format));
        SetLastError(kPoison);
        HSURF h = EngCreateDeviceSurface(kDhsurf, kA4At600, format);
        ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        SURFOBJ* so = EngLockSurface(h);
        ASSERT_NE(so, nullptr) << plat_ErrorName(GetLastError());
        EXPECT_EQ(so->dhsurf, kDhsurf);
        EXPECT_EQ(so->hsurf, h);
        EXPECT_EQ(so->dhpdev, nullptr) << "not associated yet";
        EXPECT_EQ(so->hdev, nullptr) << "not associated yet";
        EXPECT_EQ(so->sizlBitmap.cx, kA4At600.cx);
        EXPECT_EQ(so->sizlBitmap.cy, kA4At600.cy);
        EXPECT_EQ(so->iBitmapFormat, format);
        EXPECT_EQ(so->iType, STYPE_DEVICE);
        EXPECT_EQ(so->cjBits, 0u) << "a device surface has no bits";
        EXPECT_EQ(so->pvBits, nullptr);
        EXPECT_EQ(so->pvScan0, nullptr);
        EXPECT_EQ(so->lDelta, 0);
        // Locks are counted, so this second lock needs its own unlock. Both are given back before
        // the deletion: one still held would keep the object alive, as
        // LockedSurfaceOutlivesItsDeletion shows, and TearDown would report it.
        EXPECT_EQ(EngLockSurface(h), so) << "every lock gives the same SURFOBJ";
        EngUnlockSurface(so);
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(h));

        // The last error is poisoned before each call whose error is checked. Otherwise the
        // ERROR_INVALID_HANDLE of the lock could pass for the one the second deletion has to set
        // itself.
        SetLastError(kPoison);
        EXPECT_EQ(EngLockSurface(h), nullptr) << "a deleted surface's handle stays invalid";
        EXPECT_ERROR(ERROR_INVALID_HANDLE);
        SetLastError(kPoison);
        EXPECT_FALSE(EngDeleteSurface(h));
        EXPECT_ERROR(ERROR_INVALID_HANDLE);
    }
}

TEST_F(EngineTest, CreateDeviceSurfaceRefusesSizesAndFormats) {
    // Each row spoils one argument and keeps the others valid, so a refusal can only come from
    // that one: a side of zero, a negative side, format 0, the value just past BMF_32BPP, and a
    // format with every bit set.
    struct Case {
        LONG cx, cy;
        ULONG format;
    } cases[] = {
        {0, 100, BMF_1BPP},        {100, 0, BMF_1BPP},       {-1, 100, BMF_1BPP},
        {100, -100, BMF_24BPP},    {100, 100, 0},            {100, 100, BMF_32BPP + 1},
        {100, 100, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy) + " format " + std::to_string(c.format));
        SetLastError(kPoison);
        EXPECT_EQ(EngCreateDeviceSurface(kDhsurf, SIZEL{c.cx, c.cy}, c.format), nullptr);
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }
    // TearDown would see such a leak too, but checking here, before anything else could add to the
    // count, ties it to the refused calls.
    EXPECT_EQ(plat_EngLiveObjects(), 0u) << "a refusal makes no object";
}

TEST_F(EngineTest, AssociateSurfaceTakesTheDeviceAndItsPdev) {
    HDEV device = plat_EngCreateDevice();
    ASSERT_NE(device, nullptr);
    // The PDEV has to be set before the association, because EngAssociateSurface copies it into
    // the SURFOBJ at that moment and does not look it up again later.
    ASSERT_TRUE(plat_EngSetDevicePdev(device, kPdev));
    HSURF h = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_24BPP);
    ASSERT_NE(h, nullptr);

    // Both outputs start with a poison value, so a null device and zero hooks prove that
    // plat_EngSurfaceInfo wrote them, and not that it left the variables untouched.
    HDEV associated = reinterpret_cast<HDEV>(uintptr_t(kPoison));
    FLONG hooks = kPoison;
    ASSERT_TRUE(plat_EngSurfaceInfo(h, &associated, &hooks));
    EXPECT_EQ(associated, nullptr) << "before EngAssociateSurface";
    EXPECT_EQ(hooks, 0u);

    // Seven flags at once: the surface has to record the whole set as given, and the comparison
    // below is for equality, so a dropped or an added bit fails.
    const FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                         HOOK_COPYBITS | HOOK_STRETCHBLTROP;
    SetLastError(kPoison);
    EXPECT_TRUE(EngAssociateSurface(h, device, kHooks));
    EXPECT_EQ(GetLastError(), kPoison) << "success leaves the last error alone";
    ASSERT_TRUE(plat_EngSurfaceInfo(h, &associated, &hooks));
    EXPECT_EQ(associated, device);
    EXPECT_EQ(hooks, kHooks);
    EXPECT_TRUE(plat_EngSurfaceInfo(h, nullptr, nullptr)) << "every output may be NULL";

    // The lock is held across the PDEV change and the second association, so the checks below
    // watch one and the same SURFOBJ being updated while a caller still holds it.
    SURFOBJ* so = EngLockSurface(h);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->hdev, device);
    EXPECT_EQ(so->dhpdev, kPdev) << "SURFOBJ.dhpdev comes from the device's PDEV";

    // The PDEV is read at association: a later change of the device's PDEV
    // reaches only surfaces associated after it.
    const DHPDEV kOtherPdev = reinterpret_cast<DHPDEV>(uintptr_t(0xE0E0));
    ASSERT_TRUE(plat_EngSetDevicePdev(device, kOtherPdev));
    EXPECT_EQ(so->dhpdev, kPdev);
    // Hooks of 0 tell replacing from merging: if the new flags were added to the old ones, the
    // query below would still report kHooks. The call also reads the PDEV afresh, which is why
    // dhpdev changes only now.
    EXPECT_TRUE(EngAssociateSurface(h, device, 0)) << "associating again replaces the hooks";
    EXPECT_EQ(so->dhpdev, kOtherPdev);
    ASSERT_TRUE(plat_EngSurfaceInfo(h, nullptr, &hooks));
    EXPECT_EQ(hooks, 0u);
    EngUnlockSurface(so);

    // Deleting the device leaves the surface and what it records alone.
    EXPECT_TRUE(plat_EngDeleteDevice(device));
    // The surface still reports the handle of the deleted device. It is a recorded value to
    // compare with, no longer one to pass to a device call. The surface may therefore be deleted
    // after its device.
    ASSERT_TRUE(plat_EngSurfaceInfo(h, &associated, nullptr));
    EXPECT_EQ(associated, device);
    EXPECT_TRUE(EngDeleteSurface(h));
}

TEST_F(EngineTest, AssociateSurfaceRefusesUnknownSurfacesAndDevices) {
    HDEV device = plat_EngCreateDevice(), goneDevice = plat_EngCreateDevice();
    HSURF surface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    HSURF goneSurface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    HPALETTE palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // All five objects are live at this point, and only then are two of them deleted. Their
    // handles were therefore real once, which is a harder case for the lookup than a number that
    // was never given out.
    ASSERT_TRUE(device && goneDevice && surface && goneSurface && palette);
    ASSERT_TRUE(plat_EngDeleteDevice(goneDevice));
    ASSERT_TRUE(EngDeleteSurface(goneSurface));
    // In each row one argument is bad and the other is live. The two rows that pass a live object
    // of the wrong kind check that a lookup compares the kind as well as the handle: a palette is
    // not a surface, nor a surface a device.
    struct Case {
        const char* label;
        HSURF surface;
        HDEV device;
    } cases[] = {
        {"deleted surface", goneSurface, device},
        {"NULL surface", nullptr, device},
        {"palette as surface", reinterpret_cast<HSURF>(palette), device},
        {"deleted device", surface, goneDevice},
        {"NULL device", surface, nullptr},
        {"surface as device", surface, reinterpret_cast<HDEV>(surface)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(kPoison);
        EXPECT_FALSE(EngAssociateSurface(c.surface, c.device, HOOK_BITBLT));
        EXPECT_ERROR(ERROR_INVALID_HANDLE);
    }
    // Three of the rows named this live surface together with a bad device. It must look as if it
    // had never been associated, so the device has to be checked before anything is stored in the
    // surface.
    HDEV associated = reinterpret_cast<HDEV>(uintptr_t(kPoison));
    FLONG hooks = kPoison;
    ASSERT_TRUE(plat_EngSurfaceInfo(surface, &associated, &hooks));
    EXPECT_EQ(associated, nullptr) << "a refused association changes nothing";
    EXPECT_EQ(hooks, 0u);

    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_TRUE(plat_EngDeleteDevice(device));
    EXPECT_TRUE(EngDeletePalette(palette));
}

TEST_F(EngineTest, DeviceControlsRefuseUnknownHandles) {
    HDEV device = plat_EngCreateDevice();
    ASSERT_NE(device, nullptr);
    // Deleting the device first leaves a handle that was valid a moment ago. Every call below
    // except the one with NULL uses it, the last of them in the place of a surface.
    ASSERT_TRUE(plat_EngDeleteDevice(device));
    SetLastError(kPoison);
    EXPECT_FALSE(plat_EngDeleteDevice(device));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(plat_EngSetDevicePdev(device, kPdev));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(plat_EngSetDevicePdev(nullptr, kPdev));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    SetLastError(kPoison);
    EXPECT_FALSE(plat_EngSurfaceInfo(reinterpret_cast<HSURF>(device), nullptr, nullptr));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
}

// The engine may still be drawing on a SURFOBJ when the driver deletes its
// surface: the handle goes at once, the SURFOBJ with the last unlock.
TEST_F(EngineTest, LockedSurfaceOutlivesItsDeletion) {
    HSURF h = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_8BPP);
    ASSERT_NE(h, nullptr);
    SURFOBJ* so = EngLockSurface(h);
    ASSERT_NE(so, nullptr);
    // With the second lock the deletion has two unlocks to wait for. The live count shows the
    // steps: 1 after EngDeleteSurface, still 1 after the first unlock, 0 after the second.
    ASSERT_EQ(EngLockSurface(h), so);
    EXPECT_TRUE(EngDeleteSurface(h));
    SetLastError(kPoison);
    EXPECT_EQ(EngLockSurface(h), nullptr);
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_EQ(plat_EngLiveObjects(), 1u) << "still locked twice";
    // Reading through so is allowed here because two locks are still held. After the second unlock
    // below the pointer must not be used again.
    EXPECT_EQ(so->sizlBitmap.cx, kA4At600.cx) << "the SURFOBJ is still readable";
    EngUnlockSurface(so);
    EXPECT_EQ(plat_EngLiveObjects(), 1u) << "still locked once";
    EngUnlockSurface(so);
    EXPECT_EQ(plat_EngLiveObjects(), 0u);

    // Unlocking what is not locked changes nothing.
    EngUnlockSurface(nullptr);
    // A SURFOBJ on the stack is one that no lock ever gave out, so the engine has to recognise it
    // as foreign and leave it alone. The counts in TearDown would show it if some object were
    // released or made by mistake.
    SURFOBJ stray = {};
    EngUnlockSurface(&stray);
}

// ---------------------------------------------------------------- palettes

TEST_F(EngineTest, PaletteOfEveryMode) {
    ULONG colours[] = {0x000000, 0xFFFFFF, 0x0000FF};
    // The arguments and the expected masks are kept apart because not every mode uses what it is
    // given. PAL_RGB and PAL_BGR ignore 1, 2, 3 and report their fixed masks, an indexed palette
    // reports masks of zero, and a bit-field palette is given three colours but holds no entries.
    struct Case {
        const char* label;
        ULONG mode;
        ULONG count;
        ULONG* colours;
        FLONG red, green, blue;                 // arguments
        ULONG entries;                          // entries the palette holds
        FLONG maskRed, maskGreen, maskBlue;     // masks it reports
    } cases[] = {
        {"indexed", PAL_INDEXED, 3, colours, 1, 2, 3, 3, 0, 0, 0},
        {"indexed, empty", PAL_INDEXED, 0, nullptr, 0, 0, 0, 0, 0, 0, 0},
        {"bit fields 5-6-5", PAL_BITFIELDS, 3, colours, 0xF800, 0x07E0, 0x001F, 0, 0xF800, 0x07E0, 0x001F},
        {"RGB", PAL_RGB, 0, nullptr, 1, 2, 3, 0, 0x0000FF, 0x00FF00, 0xFF0000},
        {"BGR", PAL_BGR, 0, nullptr, 1, 2, 3, 0, 0xFF0000, 0x00FF00, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(kPoison);
        HPALETTE pal = EngCreatePalette(c.mode, c.count, c.colours, c.red, c.green, c.blue);
        ASSERT_NE(pal, nullptr) << plat_ErrorName(GetLastError());
        // Four slots for at most three entries: the one after the last entry always exists and
        // must keep its poison. For the indexed row that is got[3], for the rows without entries
        // got[0].
        ULONG mode = kPoison, entries = kPoison, got[4] = {kPoison, kPoison, kPoison, kPoison};
        FLONG masks[3] = {kPoison, kPoison, kPoison};
        ASSERT_TRUE(plat_EngPaletteInfo(pal, &mode, &entries, got, 4, masks));
        EXPECT_EQ(mode, c.mode);
        ASSERT_EQ(entries, c.entries);
        // This compares with the array of the test, not with c.colours, which is NULL in several
        // rows. The loop does not run for those, because they expect 0 entries.
        for (ULONG i = 0; i < c.entries; ++i) EXPECT_EQ(got[i], colours[i]) << "entry " << i;
        EXPECT_EQ(got[c.entries], kPoison) << "no more than the palette holds";
        EXPECT_EQ(masks[0], c.maskRed);
        EXPECT_EQ(masks[1], c.maskGreen);
        EXPECT_EQ(masks[2], c.maskBlue);
        EXPECT_TRUE(EngDeletePalette(pal));
    }
}

TEST_F(EngineTest, IndexedPaletteKeepsItsOwnCopy) {
    ULONG colours[] = {0x112233, 0x445566};
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
    ASSERT_NE(pal, nullptr);
    // The palette is read only after the caller's array was overwritten. Had it kept the pointer,
    // got[0] would come back as 0 and not as 0x112233.
    colours[0] = colours[1] = 0;
    ULONG got[2] = {};
    ULONG entries = 0;
    // Room for one entry of two: the count still says 2, got[0] is filled, and got[1] keeps its 0,
    // where a copy of everything would put 0x445566. The NULLs for mode and masks show that these
    // outputs may be left out.
    ASSERT_TRUE(plat_EngPaletteInfo(pal, nullptr, &entries, got, 1, nullptr));
    EXPECT_EQ(entries, 2u) << "the count of all entries, whatever the buffer";
    EXPECT_EQ(got[0], 0x112233u) << "the caller's array may change after the call";
    EXPECT_EQ(got[1], 0u) << "only cMaxColors entries are copied";
    EXPECT_TRUE(EngDeletePalette(pal));
}

TEST_F(EngineTest, CreatePaletteRefusesUnknownModesAndMissingColours) {
    ULONG colours[] = {1, 2};
    // A palette has exactly one mode, so none, an unknown one and two joined ones are all refused.
    // The last row asks for two colours without an array; a NULL array is accepted with a count of
    // 0, as PaletteOfEveryMode shows.
    struct Case {
        const char* label;
        ULONG mode;
        ULONG count;
        ULONG* colours;
    } cases[] = {
        {"no mode", 0, 2, colours},
        {"unknown mode", 0x10, 2, colours},
        {"two modes", PAL_INDEXED | PAL_RGB, 2, colours},
        {"RGB and BGR", PAL_RGB | PAL_BGR, 0, nullptr},
        {"indexed without colours", PAL_INDEXED, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(kPoison);
        EXPECT_EQ(EngCreatePalette(c.mode, c.count, c.colours, 0, 0, 0), nullptr);
        EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    }

    HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    HSURF surface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    ASSERT_TRUE(pal && surface);
    ASSERT_TRUE(EngDeletePalette(pal));
    // A deleted palette, NULL, and a live object of another kind. The surface comes last and has
    // to survive its refused deletion, which the call after the loop proves by deleting it
    // properly.
    const HPALETTE unknown[] = {pal, nullptr, reinterpret_cast<HPALETTE>(surface)};
    for (HPALETTE u : unknown) {
        SetLastError(kPoison);
        EXPECT_FALSE(EngDeletePalette(u));
        EXPECT_ERROR(ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(EngDeleteSurface(surface)) << "the refused deletion left the surface alone";
}

// ---------------------------------------------------------------- semaphores

TEST_F(EngineTest, SemaphoreIsRecursiveAndExcludesOtherThreads) {
    HSEMAPHORE sem = EngCreateSemaphore();
    ASSERT_NE(sem, nullptr);
    EngAcquireSemaphore(sem);
    EngAcquireSemaphore(sem); // the holder may acquire again

    // Atomic because this thread reads the flag while the other one may be writing it; only the
    // semaphore under test would otherwise order the two.
    std::atomic<bool> otherHolds{false};
    std::thread other([&] {
        EngAcquireSemaphore(sem);
        otherHolds = true;
        EngReleaseSemaphore(sem);
    });
    // The pause gives the other thread time to reach its acquisition. A slow start cannot make the
    // check fail wrongly, since the flag stays false until this thread has released twice. The
    // check after the join needs no timing at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHolds) << "held twice";
    EngReleaseSemaphore(sem);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHolds) << "held once: each acquisition needs its release";
    EngReleaseSemaphore(sem);
    other.join();
    EXPECT_TRUE(otherHolds);

    // Four threads add 10000 each, so the sum has to be 40000; two threads inside at once could
    // lose an addition. Each one acquires twice, so that recursion is tried under contention too.
    long counter = 0; // deliberately not atomic: the semaphore protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EngAcquireSemaphore(sem);
                EngAcquireSemaphore(sem);
                ++counter;
                EngReleaseSemaphore(sem);
                EngReleaseSemaphore(sem);
            }
        });
    // Every thread is joined before the counter is read and before the semaphore is deleted, as
    // none may still be using it then.
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 40000);
    EngDeleteSemaphore(sem);
}

TEST_F(EngineTest, SemaphoreCallsIgnoreNullAndUnknownHandles) {
    HSEMAPHORE sem = EngCreateSemaphore();
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(plat_EngLiveObjects(), 1u);
    // From here on sem is a stale handle. The acquire and release calls below report nothing, so
    // what the test asks is that they return: acquiring a deleted or NULL semaphore must not wait.
    // The counts in TearDown cover the rest.
    EngDeleteSemaphore(sem);
    EXPECT_EQ(plat_EngLiveObjects(), 0u);
    EngDeleteSemaphore(nullptr); // a driver's clean-up deletes what it may not have made
    EngDeleteSemaphore(sem);
    EngAcquireSemaphore(sem);
    EngReleaseSemaphore(sem);
    EngAcquireSemaphore(nullptr);
    EngReleaseSemaphore(nullptr);
}

// ---------------------------------------------------------------- memory and last error

TEST_F(EngineTest, AllocMemZeroesOnRequest) {
    const ULONG kTag = 0x20204c52; // 'RL  '
    BYTE* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 4096, kTag));
    ASSERT_NE(zeroed, nullptr);
    bool allZero = true;
    for (int i = 0; i < 4096; ++i) allZero = allZero && zeroed[i] == 0;
    EXPECT_TRUE(allZero) << "FL_ZERO_MEMORY";
    BYTE* plain = static_cast<BYTE*>(EngAllocMem(0, 16, kTag));
    ASSERT_NE(plain, nullptr);
    // Writing all 16 bytes uses the block to its full size. Its first contents are not checked,
    // because nothing is promised about them without FL_ZERO_MEMORY.
    memset(plain, 0xA5, 16);
    void* empty = EngAllocMem(0, 0, kTag);
    EXPECT_NE(empty, nullptr) << "a block of 0 bytes is still a block";
    EXPECT_NE(empty, static_cast<void*>(plain));
    EXPECT_EQ(plat_EngGetMemBlockCount(), 3u);

    EngFreeMem(zeroed);
    EngFreeMem(plain);
    EngFreeMem(empty);
    EXPECT_EQ(plat_EngGetMemBlockCount(), 0u);
    // Not engine blocks: left alone.
    EngFreeMem(nullptr);
    // This block was freed above and local never came from EngAllocMem. Both have to be told from
    // live blocks by address alone, as the memory of a freed block may no longer be read.
    EngFreeMem(plain);
    int local = 0;
    EngFreeMem(&local);
}

TEST_F(EngineTest, EngineLastErrorIsTheThreadsLastError) {
    // The two pairs of functions share one value, tried in both directions: what EngSetLastError
    // stores GetLastError reads, and what SetLastError stores EngGetLastError reads.
    SetLastError(kPoison);
    EngSetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_ERROR(ERROR_INVALID_PARAMETER);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(EngGetLastError(), (ULONG)ERROR_NOT_ENOUGH_MEMORY);
    ULONG otherThread = kPoison;
    // Joined in the same statement, so the thread is over before otherThread is read. It left
    // ERROR_INVALID_HANDLE as its own last error, and this thread must still see
    // ERROR_NOT_ENOUGH_MEMORY.
    std::thread([&] {
        EngSetLastError(ERROR_INVALID_HANDLE);
        otherThread = EngGetLastError();
    }).join();
    EXPECT_EQ(otherThread, (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(EngGetLastError(), (ULONG)ERROR_NOT_ENOUGH_MEMORY) << "one last error per thread";
}

// ---------------------------------------------------------------- resources

class EngineResourceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The fixture's bytes have to be in the driver directory before LoadLibraryW looks for the
        // bare name.
        WriteWinFile(PLAT_DRIVER_DIRECTORY u"\\rsrc.so", FixtureBytes("mrlfixture.so"));
        module_ = LoadLibraryW(u"rsrc.so");
        ASSERT_NE(module_, nullptr) << plat_ErrorName(GetLastError());
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped at its ASSERT, and module_ is NULL then. The
        // library goes before the base class checks its counts and takes its folders down.
        if (module_) FreeLibrary(module_);
        EngineTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

const int kRcdata = 10; // RT_RCDATA

TEST_F(EngineResourceTest, FindsTheModulesResourceByNumber) {
    struct Case {
        int name;
        std::string data;
    } cases[] = {
        {100, std::string("\x01\x02\x03\x04", 4)},
        {200, "neutral"}, // FindResourceW's choice of language: the neutral one first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ULONG size = kPoison;
        SetLastError(kPoison);
        const char* p = static_cast<const char*>(EngFindResource(module_, c.name, kRcdata, &size));
        ASSERT_NE(p, nullptr) << plat_ErrorName(GetLastError());
        EXPECT_EQ(std::string(p, size), c.data);
    }
}

TEST_F(EngineResourceTest, MissingResourceIsNullWithSizeZero) {
    // Names and types are 16-bit numbers in a module, and the int arguments must not be cut to
    // fit. 0x10064 would become 0x64, which is 100, and 0x1000A would become 10, which is
    // RT_RCDATA; both would then find the resource that exists.
    struct Case {
        const char* label;
        int name;
        int type;
        DWORD error;
    } cases[] = {
        {"no such name", 101, kRcdata, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"no such type", 100, 5, ERROR_RESOURCE_TYPE_NOT_FOUND},
        // Not cut to a WORD: 0x10064 is not resource 100.
        {"name past a WORD", 0x10064, kRcdata, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"negative name", -1, kRcdata, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"name 0", 0, kRcdata, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"type past a WORD", 100, 0x1000A, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ULONG size = kPoison;
        SetLastError(kPoison);
        EXPECT_EQ(EngFindResource(module_, c.name, c.type, &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_ERROR(c.error);
    }
}

// ---------------------------------------------------------------- live objects and faults

TEST_F(EngineTest, LiveObjectsCountEveryFamily) {
    HDEV device = plat_EngCreateDevice();
    HSURF surface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HSEMAPHORE sem = EngCreateSemaphore();
    ASSERT_TRUE(device && surface && palette && sem);
    // One object of each family is alive, so the count starts at 4 and every deletion must lower
    // it by exactly one. A family left out of the count would show as a step that does not change
    // it.
    EXPECT_EQ(plat_EngLiveObjects(), 4u);
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_EQ(plat_EngLiveObjects(), 3u);
    EXPECT_TRUE(EngDeletePalette(palette));
    EXPECT_EQ(plat_EngLiveObjects(), 2u);
    EngDeleteSemaphore(sem);
    EXPECT_EQ(plat_EngLiveObjects(), 1u);
    EXPECT_TRUE(plat_EngDeleteDevice(device));
    EXPECT_EQ(plat_EngLiveObjects(), 0u);
}

TEST_F(EngineTest, InjectedFailures) {
    HDEV device = plat_EngCreateDevice();
    HSURF surface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    ASSERT_TRUE(device && surface);
    // Every lambda makes its call, gives back what it got and tells whether the call worked, since
    // the second run succeeds and must not leak. The name is the key under which the fault is
    // armed, so it has to match the function called.
    struct Case {
        const char* function;
        std::function<bool()> call; // true when the call succeeded
    } cases[] = {
        {"EngCreateDeviceSurface",
         [&] {
             HSURF h = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_24BPP);
             if (h) EngDeleteSurface(h);
             return h != nullptr;
         }},
        {"EngAssociateSurface", [&] { return EngAssociateSurface(surface, device, HOOK_BITBLT) != FALSE; }},
        {"EngLockSurface",
         [&] {
             SURFOBJ* so = EngLockSurface(surface);
             // After the injected failure so is NULL, and unlocking NULL does nothing. This
             // clean-up must also leave the last error alone, because the error is checked only
             // once the lambda has returned.
             EngUnlockSurface(so);
             return so != nullptr;
         }},
        {"EngCreatePalette",
         [&] {
             HPALETTE p = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
             if (p) EngDeletePalette(p);
             return p != nullptr;
         }},
        {"EngCreateSemaphore",
         [&] {
             HSEMAPHORE s = EngCreateSemaphore();
             EngDeleteSemaphore(s);
             return s != nullptr;
         }},
        {"EngAllocMem",
         [&] {
             void* p = EngAllocMem(FL_ZERO_MEMORY, 64, 0);
             EngFreeMem(p);
             return p != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The fault is armed for a single call: the first c.call() fails with the given error and
        // the second one works again.
        plat_InjectFailure(c.function, ERROR_NOT_ENOUGH_MEMORY, 1);
        SetLastError(kPoison);
        EXPECT_FALSE(c.call());
        EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_TRUE(c.call()) << "the fault was for one call";
    }

    // The deleting calls fail and keep the object, to be deleted again.
    plat_InjectFailure("EngDeleteSurface", ERROR_ACCESS_DENIED, 1);
    SetLastError(kPoison);
    EXPECT_FALSE(EngDeleteSurface(surface));
    EXPECT_ERROR(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_TRUE(plat_EngDeleteDevice(device));
}

// A driver's DrvEnableSurface fails part of the way: the second surface of a
// sequence is refused, and the clean-up leaves nothing alive.
TEST_F(EngineTest, InjectedFailurePartOfTheWay) {
    // One call passes, then one fails: the first surface is made and the second is refused. The
    // live count of 1 shows that the refused call left nothing behind.
    plat_InjectFailureAfter("EngCreateDeviceSurface", 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    HSURF first = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    SetLastError(kPoison);
    HSURF second = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(plat_EngLiveObjects(), 1u);
    EXPECT_TRUE(EngDeleteSurface(first));

    HDEV device = plat_EngCreateDevice();
    HSURF surface = EngCreateDeviceSurface(kDhsurf, kA4At600, BMF_1BPP);
    ASSERT_TRUE(device && surface);
    plat_InjectFailure("EngAssociateSurface", ERROR_INVALID_HANDLE, -1);
    SetLastError(kPoison);
    EXPECT_FALSE(EngAssociateSurface(surface, device, HOOK_BITBLT));
    EXPECT_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_FALSE(EngAssociateSurface(surface, device, HOOK_BITBLT)) << "-1: every call fails";
    // A fault with a count of -1 never wears off by itself, so it has to be cleared by hand.
    plat_ClearFaults();
    HDEV associated = reinterpret_cast<HDEV>(uintptr_t(kPoison));
    ASSERT_TRUE(plat_EngSurfaceInfo(surface, &associated, nullptr));
    EXPECT_EQ(associated, nullptr) << "the failed association changed nothing";
    EXPECT_TRUE(EngDeleteSurface(surface));
    EXPECT_TRUE(plat_EngDeleteDevice(device));
}

TEST_F(EngineResourceTest, InjectedFailureOfFindResource) {
    plat_InjectFailure("EngFindResource", ERROR_NOT_ENOUGH_MEMORY, 1);
    ULONG size = kPoison;
    SetLastError(kPoison);
    EXPECT_EQ(EngFindResource(module_, 100, kRcdata, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_ERROR(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_NE(EngFindResource(module_, 100, kRcdata, &size), nullptr);
    // Resource 100 is four bytes long, as FindsTheModulesResourceByNumber shows, so the call after
    // the fault gives the full result again.
    EXPECT_EQ(size, 4u);
}
