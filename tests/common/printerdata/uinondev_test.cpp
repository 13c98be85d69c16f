// The property sheets' side of the non-device data (props/, linked into this
// program until the user-interface library has a test program of its own):
// the chain list's count and walk, and the recipient list saved as a fax
// address blob and loaded back in the order it was built.
#include "cdm_testbed.h"

#include "fax_address.h"
#include "nondev.h"
#include "uicom_chainlist.h"
#include "uinondev.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(ChainListTest, CountsAndWalksFromTheNewestNode) {
    EXPECT_EQ(uiComChainListGetTblNum(nullptr), -1);
    ChainNode* next = reinterpret_cast<ChainNode*>(1);
    EXPECT_EQ(uiComChainListSeqSearchStart(nullptr, &next), nullptr);
    EXPECT_EQ(next, nullptr);

    ChainList* list = uiComChainListCreate();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(uiComChainListGetTblNum(list), 0);
    EXPECT_EQ(uiComChainListSeqSearchStart(list, &next), nullptr) << "an empty list";
    int a = 1, b = 2, c = 3;
    ASSERT_EQ(uiComChainListAdd(list, 10, 0, &a), 1);
    ASSERT_EQ(uiComChainListAdd(list, 11, 0, &b), 1);
    ASSERT_EQ(uiComChainListAdd(list, 12, 1, &c), 1);
    EXPECT_EQ(uiComChainListAdd(list, 13, 0, nullptr), 0) << "no data";
    EXPECT_EQ(uiComChainListAdd(nullptr, 13, 0, &a), 0) << "no list";
    EXPECT_EQ(uiComChainListGetTblNum(list), 3);

    std::vector<void*> walk;
    for (void* data = uiComChainListSeqSearchStart(list, &next); data; data = uiComChainListSeqSearchNext(next, &next))
        walk.push_back(data);
    EXPECT_EQ(walk, (std::vector<void*>{&c, &b, &a})) << "newest first";
    EXPECT_EQ(list->head->key, 12);
    EXPECT_EQ(list->head->subkey, 1);

    ASSERT_EQ(uiComChainListDestroy(&list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(uiComChainListDestroy(&list), 1) << "a list already gone";
    EXPECT_EQ(uiComChainListDestroy(nullptr), 0);
}

class UiNonDevTest : public cdmtest::CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        printer_ = Install(ModelPrinter(MRLTEST_COLOR_MODEL, {}));
        ASSERT_NE(printer_, nullptr);
        memset(&fax_, 0, sizeof fax_);
        fax_.list = uiComChainListCreate();
        ASSERT_NE(fax_.list, nullptr);
    }
    void TearDown() override {
        Free(&fax_);
        CdmTest::TearDown();
    }
    // Frees a list's blocks, then the list.
    static void Free(UiFaxData* fax) {
        ChainNode* next = nullptr;
        for (void* data = uiComChainListSeqSearchStart(fax->list, &next); data;
             data = uiComChainListSeqSearchNext(next, &next))
            GlobalFree(data);
        uiComChainListDestroy(&fax->list);
    }
    // Adds a recipient whose entry bytes are all `mark`.
    static void AddRecipient(UiFaxData* fax, BYTE mark) {
        BYTE* entry = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, FAX_ADDRESS_ENTRY_BYTES));
        ASSERT_NE(entry, nullptr);
        memset(entry, mark, FAX_ADDRESS_ENTRY_BYTES);
        ASSERT_EQ(uiComChainListAdd(fax->list, 0, 0, entry), 1);
    }
    // The first byte of each entry, newest first.
    static Bytes Marks(const UiFaxData& fax) {
        Bytes marks;
        ChainNode* next = nullptr;
        for (void* data = uiComChainListSeqSearchStart(fax.list, &next); data;
             data = uiComChainListSeqSearchNext(next, &next))
            marks.push_back(*static_cast<BYTE*>(data));
        return marks;
    }

    HANDLE printer_ = nullptr;
    UiFaxData fax_;
};

TEST_F(UiNonDevTest, TheRecipientListKeepsItsOrder) {
    lstrcpyW(fax_.header1, u"Sender");
    lstrcpyW(fax_.header2, u"Subject line");
    for (BYTE mark : {0x11, 0x22, 0x33}) AddRecipient(&fax_, mark);
    Bytes data(NONDEV_DATA_BYTES, 0x5A);
    ASSERT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_USER, &fax_, data.data()), 1);

    // The stored blob holds the entries as they were added: the oldest first.
    Bytes out(NONDEV_DATA_BYTES);
    BYTE* blob = nullptr;
    ASSERT_EQ(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_USER, &blob, out.data()), 1);
    ASSERT_EQ(GetFaxAddressCount(blob), 3);
    EXPECT_EQ(lstrcmpW(reinterpret_cast<LPCWSTR>(blob + FAXH_TEXT1), u"Sender"), 0);
    EXPECT_EQ(lstrcmpW(reinterpret_cast<LPCWSTR>(blob + FAXH_TEXT2), u"Subject line"), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*GetAddressDataPointer(blob, i), 0x11 * (i + 1)) << "entry " << i;
    DeleteFaxAddressInfo(blob);

    // Loaded into a new list, the walk is the one of the list saved.
    UiFaxData back;
    memset(&back, 0, sizeof back);
    back.list = uiComChainListCreate();
    out.assign(NONDEV_DATA_BYTES, 0);
    ASSERT_EQ(uiNonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_USER, &back, out.data()), 1);
    EXPECT_EQ(out, data);
    EXPECT_EQ(Marks(back), Marks(fax_));
    EXPECT_EQ(Marks(back), (Bytes{0x33, 0x22, 0x11}));
    EXPECT_EQ(lstrcmpW(back.header1, u"Sender"), 0);
    EXPECT_EQ(lstrcmpW(back.header2, u"Subject line"), 0);
    Free(&back);

    // Without fax data the blob with a list is refused, data untouched.
    out.assign(NONDEV_DATA_BYTES, 0xAB);
    EXPECT_EQ(uiNonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_USER, nullptr, out.data()), 0);
    EXPECT_EQ(out, Bytes(NONDEV_DATA_BYTES, 0xAB));
}

TEST_F(UiNonDevTest, ListsThatCannotBeStoredAreRefused) {
    Bytes data(NONDEV_DATA_BYTES, 1);
    // An empty list is a header without entries.
    ASSERT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &fax_, data.data()), 1);
    WORD count = 99;
    BYTE* blob = nullptr;
    Bytes out(NONDEV_DATA_BYTES);
    ASSERT_EQ(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &blob, out.data()), 1);
    EXPECT_EQ(GlobalSize(blob), FAX_ADDRESS_HEADER_BYTES);
    count = GetFaxAddressCount(blob);
    EXPECT_EQ(count, 0);
    DeleteFaxAddressInfo(blob);

    for (int i = 0; i < 86; ++i) AddRecipient(&fax_, (BYTE)i);
    ASSERT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &fax_, data.data()), 1);
    AddRecipient(&fax_, 86);
    EXPECT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &fax_, data.data()), 0)
        << "87 recipients do not fit 16-bit sizes";

    // The 86 stored load into a list of their own; a NULL list loads nothing.
    UiFaxData back;
    memset(&back, 0, sizeof back);
    out.assign(NONDEV_DATA_BYTES, 0xAB);
    EXPECT_EQ(uiNonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &back, out.data()), 0);
    EXPECT_EQ(out, Bytes(NONDEV_DATA_BYTES, 0xAB));
    back.list = uiComChainListCreate();
    ASSERT_EQ(uiNonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &back, out.data()), 1);
    EXPECT_EQ(uiComChainListGetTblNum(back.list), 86);
    Free(&back);

    UiFaxData none;
    memset(&none, 0, sizeof none);
    EXPECT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, &none, data.data()), 0)
        << "no list";
    // Without fax data only the non-device data are stored.
    ASSERT_EQ(uiNonDev_SaveNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, data.data()), 1);
    ASSERT_EQ(uiNonDev_LoadNonDevDat(printer_, nullptr, NONDEV_WHERE_PRINTERDATA, nullptr, out.data()), 1);
    EXPECT_EQ(out, data);
}

} // namespace
