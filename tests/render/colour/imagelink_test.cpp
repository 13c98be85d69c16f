// The pending-image list: the order elements are appended and walked in,
// removal from its ends only, the image data's lock and release, the batch's
// check data, and arguments it refuses. Blocks left behind are seen through
// the stand-in's count of live global blocks.
#include "imagelink.h"
#include "mrltest.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace mrltest;

namespace {

// Poison for pointer out-parameters.
template <typename T>
T* Poisoned() {
    // The value is only compared, never dereferenced. A call that forgets to write its
    // out-parameter leaves this non-null value behind, so a later check for nullptr fails instead
    // of passing by luck.
    return reinterpret_cast<T*>((uintptr_t)kPoison);
}

// Gives each test a fresh, empty list and, on tear-down, requires the global block count to return
// to where it began. A test must therefore free whatever blocks it still owns itself; what it
// handed to an element goes with the list.
class ImagelinkTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // Taken before the list exists, so the list's own block counts above it: an empty list
        // reads as baseline_ + 1 in the tests.
        baseline_ = plat_GetGlobalBlockCount();
        ASSERT_EQ(Imagelink_AllocImagelink(&list_), IMAGELINK_OK);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        // The list goes first, with any elements still in it, so that the count below sees only
        // blocks nobody freed. The call must also clear the slot it was given.
        EXPECT_EQ(Imagelink_FreeImagelink(&list_), IMAGELINK_OK);
        EXPECT_EQ(list_, nullptr);
        EXPECT_EQ(plat_GetGlobalBlockCount(), baseline_) << "every block freed";
        RootTest::TearDown();
    }

    // Appends `n` elements, each with its index as the header's destX.
    std::vector<ImagelinkElement*> Append(int n) {
        std::vector<ImagelinkElement*> added;
        for (int i = 0; i < n; ++i) {
            ImagelinkElement* e = nullptr;
            EXPECT_EQ(Imagelink_AllocElement(list_, &e), IMAGELINK_OK);
            // A failed allocation ends the run early, so the returned vector is shorter than `n`;
            // callers that index into it check its size for this.
            if (!e) break;
            // The count already includes the new element, so count - 1 is its index: the fourth
            // element gets 3. Numbering goes on from the elements already in the list and starts
            // at 0 only when it is empty.
            e->header.destX = (FLOAT)(list_->count - 1);
            added.push_back(e);
        }
        return added;
    }

    // The header indices from the first element on, through the getters.
    std::vector<int> Walk() {
        std::vector<int> order;
        ImagelinkElement* e = Poisoned<ImagelinkElement>();
        // On an empty list this already returns IMAGELINK_END, the loop is skipped and the result
        // is an empty vector.
        int result = Imagelink_GetTipElementAddr(list_, FALSE, &e);
        while (result == IMAGELINK_OK) {
            order.push_back((int)e->header.destX);
            // The current element is passed by value and its variable takes the next one, so the
            // last call leaves null in it. Any code but IMAGELINK_OK ends the loop; the check
            // after it tells a proper end from an error.
            result = Imagelink_GetNextElementAddr(e, &e);
        }
        EXPECT_EQ(result, IMAGELINK_END);
        EXPECT_EQ(e, nullptr) << "no element past the end";
        // The count is stored apart from the links, so the two can drift; each walk compares them.
        EXPECT_EQ((size_t)list_->count, order.size());
        return order;
    }

    // A movable block holding `bytes`, unlocked.
    static HGLOBAL Pixels(const std::vector<BYTE>& bytes) {
        // GHND makes the block movable, which is what gives it a lock count to test; a fixed block
        // has none.
        HGLOBAL block = GlobalAlloc(GHND, bytes.size());
        BYTE* p = block ? (BYTE*)GlobalLock(block) : nullptr;
        if (!p) return nullptr;
        memcpy(p, bytes.data(), bytes.size());
        // Brings the lock count back to 0, so any lock seen later was taken by the element.
        GlobalUnlock(block);
        return block;
    }

    // Masks the count out of the flags. An invalid handle's flag lies outside the mask and would
    // read as 0 here, so tests for a freed block compare the whole GlobalFlags value instead.
    static UINT LockCount(HGLOBAL block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }

    Imagelink* list_ = nullptr;
    DWORD baseline_ = 0;
};

TEST_F(ImagelinkTest, ElementsAreAppendedAndWalkedOldestFirst) {
    ImagelinkElement* e = Poisoned<ImagelinkElement>();
    EXPECT_EQ(Imagelink_GetTipElementAddr(list_, FALSE, &e), IMAGELINK_END) << "empty";
    EXPECT_EQ(e, nullptr);
    // Poisoned again, since the call before has just set it to null and the next check would
    // otherwise prove nothing.
    e = Poisoned<ImagelinkElement>();
    EXPECT_EQ(Imagelink_GetTipElementAddr(list_, TRUE, &e), IMAGELINK_END);
    EXPECT_EQ(e, nullptr);

    std::vector<ImagelinkElement*> added = Append(3);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(Walk(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Imagelink_GetTipElementAddr(list_, FALSE, &e), IMAGELINK_OK);
    EXPECT_EQ(e, added[0]);
    EXPECT_EQ(Imagelink_GetTipElementAddr(list_, TRUE, &e), IMAGELINK_OK);
    EXPECT_EQ(e, added[2]);
    // A new element is zero-filled but for its links, which run both ways.
    EXPECT_EQ(added[1]->prev, added[0]);
    EXPECT_EQ(added[1]->next, added[2]);
    EXPECT_EQ(added[1]->data, nullptr);
    EXPECT_EQ(added[1]->clip.path, nullptr);
}

TEST_F(ImagelinkTest, OnlyTheFirstOrTheLastElementIsRemoved) {
    struct Case {
        const char* name;
        int removed; // index among four
        int result;
        std::vector<int> left;
    } cases[] = {
        {"first", 0, IMAGELINK_OK, {1, 2, 3}},
        {"last", 3, IMAGELINK_OK, {0, 1, 2}},
        {"second", 1, IMAGELINK_ERROR, {0, 1, 2, 3}},
        {"third", 2, IMAGELINK_ERROR, {0, 1, 2, 3}},
    };
    // Each round empties the list at its end, so the four new elements are numbered 0 to 3 again
    // and `left` can name them by index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ImagelinkElement*> added = Append(4);
        ASSERT_EQ(added.size(), 4u);
        // Removing index 1 must return an error and leave all four linked, while index 0 leaves 1,
        // 2, 3.
        EXPECT_EQ(Imagelink_FreeElement(list_, added[c.removed], TRUE), c.result);
        EXPECT_EQ(Walk(), c.left);
        // Backwards from the last element too.
        std::vector<int> back;
        // Inserting at the front turns the backward walk round: visiting 3, 2, 1 builds {1, 2, 3},
        // which compares directly with `left`. A prev link not mended by the removal shows only
        // here.
        for (ImagelinkElement* e = list_->last; e; e = e->prev) back.insert(back.begin(), (int)e->header.destX);
        EXPECT_EQ(back, c.left);
        EXPECT_EQ(Imagelink_FreeAllElements(list_), IMAGELINK_OK);
        EXPECT_EQ(list_->count, 0);
        EXPECT_EQ(list_->first, nullptr);
        EXPECT_EQ(list_->last, nullptr);
    }

    // The one element is both ends; an element of another list is neither.
    Imagelink* other = nullptr;
    ASSERT_EQ(Imagelink_AllocImagelink(&other), IMAGELINK_OK);
    ImagelinkElement* stranger = nullptr;
    ASSERT_EQ(Imagelink_AllocElement(other, &stranger), IMAGELINK_OK);
    ImagelinkElement* only = Append(1)[0];
    // The stranger is alone in its list, so both its links are null, just like those of a sole
    // element here. Only comparing it with this list's own ends can tell them apart.
    EXPECT_EQ(Imagelink_FreeElement(list_, stranger, TRUE), IMAGELINK_ERROR);
    EXPECT_EQ(Imagelink_FreeElement(list_, only, TRUE), IMAGELINK_OK);
    EXPECT_EQ(Walk(), std::vector<int>{});
    // Takes the stranger with it; otherwise the block count at tear-down would be too high.
    EXPECT_EQ(Imagelink_FreeImagelink(&other), IMAGELINK_OK);
}

TEST_F(ImagelinkTest, ImageDataIsLockedOnFirstUseAndFreedWithItsElement) {
    const std::vector<BYTE> pixels{1, 2, 3, 4, 5, 6};
    ImagelinkElement* e = Append(1)[0];
    BYTE* data = Poisoned<BYTE>();
    EXPECT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_ERROR) << "no data yet";
    EXPECT_EQ(data, nullptr);

    HGLOBAL block = Pixels(pixels);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Imagelink_SetImageData(e, block), IMAGELINK_OK);
    EXPECT_EQ(LockCount(block), 0u) << "not locked until asked for";
    ASSERT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_OK);
    EXPECT_EQ(std::vector<BYTE>(data, data + pixels.size()), pixels);
    BYTE* again = nullptr;
    ASSERT_EQ(Imagelink_GetImageData(e, &again), IMAGELINK_OK);
    EXPECT_EQ(again, data);
    EXPECT_EQ(LockCount(block), 1u) << "locked once";

    // Replacing the data frees the block held before, locked as it is.
    HGLOBAL second = Pixels({9, 9, 9});
    ASSERT_EQ(Imagelink_SetImageData(e, second), IMAGELINK_OK);
    EXPECT_EQ(GlobalFlags(block), (UINT)GMEM_INVALID_HANDLE) << "the first block is gone";
    ASSERT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_OK);
    EXPECT_EQ(data[0], 9);
    // Setting the handle already held must not free it as a replaced block, and its lock is kept,
    // so the pointer fetched above stays valid.
    EXPECT_EQ(Imagelink_SetImageData(e, second), IMAGELINK_OK) << "the same block again";
    EXPECT_EQ(LockCount(second), 1u);

    // With its data: the block (locked) and the clip path copy go with it.
    ImageClipInfo clip{};
    clip.path = GlobalAlloc(GPTR, 64);
    clip.pathBytes = 64;
    // The element takes over the path block itself, not a duplicate of its bytes: the caller does
    // not free it, and the count below still falls to the list alone.
    ASSERT_EQ(Imagelink_SetClipInfo(e, &clip), IMAGELINK_OK);
    EXPECT_EQ(Imagelink_FreeElement(list_, e, TRUE), IMAGELINK_OK);
    EXPECT_EQ(GlobalFlags(second), (UINT)GMEM_INVALID_HANDLE);
    EXPECT_EQ(plat_GetGlobalBlockCount(), baseline_ + 1) << "only the list left";

    // Without: both stay the caller's.
    e = Append(1)[0];
    HGLOBAL kept = Pixels(pixels);
    // The earlier path block was freed with its element, so the record needs a new one before it
    // is used again.
    clip.path = GlobalAlloc(GPTR, 64);
    ASSERT_EQ(Imagelink_SetImageData(e, kept), IMAGELINK_OK);
    ASSERT_EQ(Imagelink_SetClipInfo(e, &clip), IMAGELINK_OK);
    ASSERT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_OK);
    // With FALSE only the element's own block goes. The lock taken by Imagelink_GetImageData is
    // not undone, so the caller unlocks before freeing.
    EXPECT_EQ(Imagelink_FreeElement(list_, e, FALSE), IMAGELINK_OK);
    EXPECT_EQ(LockCount(kept), 1u) << "still the caller's, as it was";
    GlobalUnlock(kept);
    EXPECT_EQ(GlobalFree(kept), nullptr);
    EXPECT_EQ(GlobalFree(clip.path), nullptr);

    // A block the element cannot lock.
    e = Append(1)[0];
    HGLOBAL gone = Pixels(pixels);
    GlobalFree(gone);
    // Written straight into the field to plant a handle that is already freed. It is cleared again
    // at the end, so that freeing the list does not meet the stale handle.
    e->data = gone;
    EXPECT_EQ(Imagelink_GetImageData(e, &data), IMAGELINK_ERROR);
    EXPECT_EQ(data, nullptr);
    e->data = nullptr;
}

TEST_F(ImagelinkTest, FreeingTheListFreesEveryPendingImage) {
    // Elements with locked and unlocked data, a clip path, and none; the
    // fixture's tear-down frees the list and counts the blocks left.
    std::vector<ImagelinkElement*> added = Append(3);
    ASSERT_EQ(added.size(), 3u);
    BYTE* data = nullptr;
    ASSERT_EQ(Imagelink_SetImageData(added[0], Pixels({1, 2, 3})), IMAGELINK_OK);
    // Leaves the first block locked while the second stays unlocked, so tear-down has to free both
    // kinds.
    ASSERT_EQ(Imagelink_GetImageData(added[0], &data), IMAGELINK_OK);
    ASSERT_EQ(Imagelink_SetImageData(added[1], Pixels({4, 5, 6})), IMAGELINK_OK);
    ImageClipInfo clip{};
    clip.path = GlobalAlloc(GPTR, 32);
    ASSERT_EQ(Imagelink_SetClipInfo(added[1], &clip), IMAGELINK_OK);
    // A clip replaced by another frees the path copy it held.
    clip.path = GlobalAlloc(GPTR, 16);
    ASSERT_EQ(Imagelink_SetClipInfo(added[1], &clip), IMAGELINK_OK);
    // One list, three elements, two pixel blocks and one clip path: 7 above the baseline. Were the
    // replaced 32-byte path still held, it would be 8.
    EXPECT_EQ(plat_GetGlobalBlockCount(), baseline_ + 1 + 3 + 2 + 1);
}

TEST_F(ImagelinkTest, RecordsAreCopiedInAndReadInPlace) {
    ZafCheckData check{};
    ASSERT_EQ(Imagelink_GetZafCheckData(list_, &check), IMAGELINK_OK);
    // The OR is 0 only if all four fields are 0.
    EXPECT_EQ(check.imageKind | check.bitsPerPixel | check.width | check.height, 0u) << "a new list has none";
    const ZafCheckData batch{2, 24, 640, 16};
    ASSERT_EQ(Imagelink_SetZafCheckData(list_, &batch), IMAGELINK_OK);
    ASSERT_EQ(Imagelink_GetZafCheckData(list_, &check), IMAGELINK_OK);
    EXPECT_EQ(memcmp(&check, &batch, sizeof check), 0);

    ImagelinkElement* e = Append(1)[0];
    ImageHeader header{};
    header.destX = 12.5f;
    header.sendWidth = 640;
    header.format = 4;
    header.dataSize = 640 * 16 * 3;
    ASSERT_EQ(Imagelink_SetImageHeader(e, &header), IMAGELINK_OK);
    // Changed after the set, so a list that kept the caller's pointer would now read 0 instead of
    // 12.5.
    header.destX = 0;
    ImageHeader* stored = nullptr;
    ASSERT_EQ(Imagelink_GetImageHeader(e, &stored), IMAGELINK_OK);
    EXPECT_EQ(stored, &e->header) << "the element's own record";
    EXPECT_EQ(stored->destX, 12.5f) << "a copy, not the caller's record";
    EXPECT_EQ(stored->dataSize, 640u * 16 * 3);

    ImageClipInfo clip{};
    clip.target = {10, 20, 650, 36};
    clip.clip.iDComplexity = DC_RECT;
    ASSERT_EQ(Imagelink_SetClipInfo(e, &clip), IMAGELINK_OK);
    ImageClipInfo* kept = nullptr;
    ASSERT_EQ(Imagelink_GetClipInfo(e, &kept), IMAGELINK_OK);
    EXPECT_EQ(kept, &e->clip);
    EXPECT_EQ(kept->target.right, 650);
    EXPECT_EQ(kept->clip.iDComplexity, DC_RECT);
}

TEST_F(ImagelinkTest, MissingArgumentsAndMemoryAreReported) {
    ImagelinkElement* e = Append(1)[0];
    ImagelinkElement* out = nullptr;
    ZafCheckData check{};
    ImageClipInfo clip{}, *clipOut = nullptr;
    ImageHeader header{}, *headerOut = nullptr;
    BYTE* data = nullptr;
    // A refused call must not take ownership, so this block is still the test's to free after the
    // table has run.
    HGLOBAL block = Pixels({1});
    // The calls run while the array is being filled, from top to bottom, and the loop only
    // compares stored results. The refused frees must leave `e` and the list alive, since later
    // rows use both.
    struct Case {
        const char* name;
        int result;
    } cases[] = {
        {"AllocImagelink", Imagelink_AllocImagelink(nullptr)},
        {"FreeImagelink", Imagelink_FreeImagelink(nullptr)},
        {"AllocElement list", Imagelink_AllocElement(nullptr, &out)},
        {"AllocElement out", Imagelink_AllocElement(list_, nullptr)},
        {"FreeElement list", Imagelink_FreeElement(nullptr, e, TRUE)},
        {"FreeElement element", Imagelink_FreeElement(list_, nullptr, TRUE)},
        {"FreeAllElements", Imagelink_FreeAllElements(nullptr)},
        {"GetTipElementAddr list", Imagelink_GetTipElementAddr(nullptr, FALSE, &out)},
        {"GetTipElementAddr out", Imagelink_GetTipElementAddr(list_, TRUE, nullptr)},
        {"GetNextElementAddr element", Imagelink_GetNextElementAddr(nullptr, &out)},
        {"GetNextElementAddr out", Imagelink_GetNextElementAddr(e, nullptr)},
        {"GetZafCheckData list", Imagelink_GetZafCheckData(nullptr, &check)},
        {"GetZafCheckData out", Imagelink_GetZafCheckData(list_, nullptr)},
        {"SetZafCheckData list", Imagelink_SetZafCheckData(nullptr, &check)},
        {"SetZafCheckData data", Imagelink_SetZafCheckData(list_, nullptr)},
        {"GetClipInfo element", Imagelink_GetClipInfo(nullptr, &clipOut)},
        {"GetClipInfo out", Imagelink_GetClipInfo(e, nullptr)},
        {"SetClipInfo element", Imagelink_SetClipInfo(nullptr, &clip)},
        {"SetClipInfo clip", Imagelink_SetClipInfo(e, nullptr)},
        {"GetImageHeader element", Imagelink_GetImageHeader(nullptr, &headerOut)},
        {"GetImageHeader out", Imagelink_GetImageHeader(e, nullptr)},
        {"SetImageHeader element", Imagelink_SetImageHeader(nullptr, &header)},
        {"SetImageHeader header", Imagelink_SetImageHeader(e, nullptr)},
        {"GetImageData element", Imagelink_GetImageData(nullptr, &data)},
        {"GetImageData out", Imagelink_GetImageData(e, nullptr)},
        {"SetImageData element", Imagelink_SetImageData(nullptr, block)},
        {"SetImageData data", Imagelink_SetImageData(e, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, IMAGELINK_ERROR) << c.name;
    EXPECT_EQ(Walk(), std::vector<int>{0}) << "the list as it was";
    GlobalFree(block);

    // An empty slot is freed without complaint.
    Imagelink* none = nullptr;
    // A null list in a valid slot is fine, whereas a null pointer to the slot is the error in the
    // table above.
    EXPECT_EQ(Imagelink_FreeImagelink(&none), IMAGELINK_OK);

    // Out of memory: nothing is made, the list stays as it was.
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 2);
    Imagelink* list = Poisoned<Imagelink>();
    EXPECT_EQ(Imagelink_AllocImagelink(&list), IMAGELINK_NO_MEMORY);
    EXPECT_EQ(list, nullptr);
    out = Poisoned<ImagelinkElement>();
    EXPECT_EQ(Imagelink_AllocElement(list_, &out), IMAGELINK_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Walk(), std::vector<int>{0});
}

} // namespace
