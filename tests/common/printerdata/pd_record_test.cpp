// The printer-data record: the defaults of a printer without one, stored in
// chunks and read back, the users' own items kept out of the printer data,
// older and damaged records, the identity settled by a read with full
// access only, stores that fail, and the rendering library's name.
#include "cdm_testbed.h"

#include "pd_chunks.h"
#include "pd_record.h"
#include "upgrade_seam.h"
#include "usr_key.h"
#include "usr_settings.h"

#include <cstring>
#include <functional>

using namespace cdmtest;
using mrltest::kPoison;

namespace {

class PrinterDataTest : public CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        mrltest::TestPrinter p = ModelPrinter(MRLTEST_COLOR_MODEL, {});
        p.name = u"MRL Data Printer";
        cddd_ = OpenPrinter(p, &printer_);
        ASSERT_NE(cddd_, nullptr);
        defaults_.reset(new PrinterData());
        ASSERT_EQ(cdm_SetDefaultDevmode(cddd_, dm_.get(), defaults_.get(), u"DummyName"), 1);
    }

    // The record as pd_GetPrinterData gives it; a test failure when it fails.
    std::unique_ptr<PrinterData> Read(HANDLE printer = nullptr) {
        std::unique_ptr<PrinterData> out(new PrinterData());
        memset(out.get(), 0xCC, sizeof *out);
        EXPECT_EQ(pd_GetPrinterData(printer ? printer : printer_, out.get(), cddd_), 1);
        return out;
    }
    // The stored blob as it is in the printer data; empty when unreadable.
    std::vector<BYTE> Stored() {
        DWORD size = 0;
        void* block = nullptr;
        if (!vqGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, 0, &block, 0)) return {};
        std::vector<BYTE> bytes((BYTE*)block, (BYTE*)block + size);
        GlobalFree(block);
        return bytes;
    }
    void StoreRaw(const PrinterData& record, DWORD length = sizeof(PrinterData)) {
        ASSERT_EQ(vqSavePrinterDataToRegistry(printer_, &record, length, PD_KIND_PRINTERDATA), 1);
    }
    std::vector<BYTE> PrnId(HANDLE printer = nullptr) {
        BYTE id[PRNID_BYTES];
        if (!getPRNID(printer ? printer : printer_, id)) return {};
        return std::vector<BYTE>(id, id + PRNID_BYTES);
    }
    static bool Same(const PrinterData& a, const PrinterData& b) { return memcmp(&a, &b, sizeof a) == 0; }
    // The record with the default per-user items written in: what is stored,
    // and what a user without settings of their own reads back.
    static std::unique_ptr<PrinterData> WithUserDefaults(const PrinterData& record) {
        std::unique_ptr<PrinterData> out(new PrinterData(record));
        UserSettingInfo usi;
        EXPECT_EQ(SetDefaultCurrentUserSettingInfo(&usi), 1);
        EXPECT_EQ(SetCurrentUserSettingInfo(out.get(), &usi, USI_PART_ALL), 1);
        return out;
    }

    HANDLE printer_ = nullptr;
    CdddHandle* cddd_ = nullptr;
    std::unique_ptr<PrinterData> defaults_;
};

TEST_F(PrinterDataTest, APrinterWithoutARecordGetsTheDefaultsStoredInChunksAndReadBack) {
    std::unique_ptr<PrinterData> first = Read();
    EXPECT_TRUE(Same(*first, *defaults_));
    EXPECT_TRUE(PrnId().empty()) << "the defaults make no identity";

    ASSERT_EQ(pd_SetPrinterData(printer_, first.get(), 1), 1);
    std::vector<BYTE> stored = Stored();
    ASSERT_EQ(stored.size(), sizeof(PrinterData));
    std::unique_ptr<PrinterData> expected = WithUserDefaults(*first);
    EXPECT_EQ(memcmp(stored.data(), expected.get(), stored.size()), 0) << "stored with the default user items";
    WCHAR name[40] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer_, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)name, sizeof name, &needed),
              (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(std::u16string(name), u"mrlrender.dll");
    EXPECT_EQ(needed, sizeof(u"mrlrender.dll")) << "with its NUL";

    // Read back byte for byte; the read with full access settles the identity, once.
    std::unique_ptr<PrinterData> second = Read();
    EXPECT_TRUE(Same(*second, *expected));
    std::vector<BYTE> id = PrnId();
    EXPECT_EQ(id.size(), 16u);
    std::unique_ptr<PrinterData> third = Read();
    EXPECT_TRUE(Same(*third, *expected));
    EXPECT_EQ(PrnId(), id);
}

// The stored record never carries one user's items: each user gets their own
// back from their key, another user the defaults.
TEST_F(PrinterDataTest, TheUsersOwnItemsLiveUnderTheirKeys) {
    PrinterData record = *defaults_;
    PutText(5129, u"Alice Owner", nullptr, &record);
    PutText(5176, u"alice-account", nullptr, &record);
    Put(5169, 1, nullptr, &record);
    Put(5889, 2500, nullptr, &record); // a user paper's width: the printer's, not the user's
    PrinterData before = record;
    ASSERT_EQ(pd_SetPrinterData(printer_, &record, 1), 1);
    EXPECT_TRUE(Same(record, before)) << "the caller's record is not changed";
    std::vector<BYTE> stored = Stored();
    ASSERT_EQ(stored.size(), sizeof(PrinterData));
    PrinterData* blob = (PrinterData*)stored.data();
    EXPECT_EQ(String(5129, nullptr, blob), "");
    EXPECT_EQ(String(5176, nullptr, blob), "");
    EXPECT_EQ(Number(5169, nullptr, blob), 0);
    EXPECT_EQ(Number(5889, nullptr, blob), 2500);

    UserSettingInfo alice;
    ASSERT_EQ(GetCurrentUserSettingInfo(printer_, &record, &alice), 1);
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &alice, USI_PART_ALL), 1);
    std::unique_ptr<PrinterData> hers = Read();
    EXPECT_EQ(String(5129, nullptr, hers.get()), "Alice Owner");
    EXPECT_EQ(String(5176, nullptr, hers.get()), "alice-account");
    EXPECT_EQ(Number(5169, nullptr, hers.get()), 1);
    EXPECT_EQ(Number(5889, nullptr, hers.get()), 2500);

    plat_SetUserName(u"Bob");
    std::unique_ptr<PrinterData> his = Read();
    EXPECT_EQ(String(5129, nullptr, his.get()), "");
    EXPECT_EQ(Number(5169, nullptr, his.get()), 0);
    EXPECT_EQ(Number(5889, nullptr, his.get()), 2500);
}

// Records of another version, cut short or with a piece missing: the
// defaults (the upgrades convert none yet), never the damaged record.
TEST_F(PrinterDataTest, OlderNewerAndDamagedRecordsGiveTheDefaults) {
    struct Case {
        const char* what;
        std::function<void(PrinterData&)> make;
        DWORD length;
    } cases[] = {
        {"an older driver before per-user storage",
         [](PrinterData& r) { r.wDriverVersion = 0x2000, r.wStructVersion = 0x4003; }, 4436},
        {"an older driver with per-user storage",
         [](PrinterData& r) { r.wDriverVersion = 0x2100, r.wStructVersion = 0x5003; }, 4436},
        {"a newer driver", [](PrinterData& r) { r.wDriverVersion = 0x2104; }, 4436},
        {"the current driver, another layout", [](PrinterData& r) { r.wStructVersion = 0x4003; }, 4436},
        {"the current driver, another size", [](PrinterData& r) { r.wRecordSize = 4000; }, 4436},
        {"the current driver, stored short", [](PrinterData&) {}, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterData record = *defaults_;
        Put(5889, 1234, nullptr, &record); // marks the stored record
        c.make(record);
        StoreRaw(record, c.length);
        std::unique_ptr<PrinterData> out = Read();
        EXPECT_TRUE(Same(*out, *defaults_));
    }
    PrinterData record = *defaults_;
    Put(5889, 1234, nullptr, &record);
    StoreRaw(record);
    ASSERT_EQ(DeletePrinterDataW(printer_, (LPWSTR)u"PrinterData4"), (DWORD)ERROR_SUCCESS);
    EXPECT_TRUE(Same(*Read(), *defaults_)) << "a piece missing";
}

// A record of the current driver that is refused (another layout, size or
// length) hands nothing on: the user's key and the printer's identity stay
// as they were, and the user reads no item of it back.
TEST_F(PrinterDataTest, ARefusedCurrentRecordWritesNothingForTheUser) {
    struct Case {
        const char* what;
        std::function<void(PrinterData&)> make;
        DWORD length;
    } cases[] = {
        {"another layout", [](PrinterData& r) { r.wStructVersion = 0x4003; }, 4436},
        {"another size", [](PrinterData& r) { r.wRecordSize = 4000; }, 4436},
        {"stored short", [](PrinterData&) {}, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterData record = *defaults_;
        PutText(5129, u"Refused Owner", nullptr, &record);
        c.make(record);
        StoreRaw(record, c.length);
        EXPECT_TRUE(Same(*Read(), *defaults_));
        EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0) << "no record made for the user";
        EXPECT_TRUE(PrnId().empty()) << "no identity made";
        UserSettingInfo usi = {};
        ASSERT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
        PrinterData check = {};
        ASSERT_EQ(SetCurrentUserSettingInfo(&check, &usi, USI_PART_ALL), 1);
        EXPECT_EQ(String(5129, nullptr, &check), "") << "the user's items are the defaults";
    }
}

// The upgrade seam takes only a record of the current layout and model.
TEST_F(PrinterDataTest, TheUpgradeSeamCopiesOnlyACurrentRecord) {
    PrinterData record = *defaults_;
    Put(5889, 1234, nullptr, &record);
    PrinterData out;
    memset(&out, 0xCC, sizeof out);
    ASSERT_EQ(CommonConvertPrinterData(&record, &out, cddd_), CCPD_COPIED);
    EXPECT_TRUE(Same(out, record));
    struct Case {
        const char* what;
        std::function<void(PrinterData&)> make;
    } cases[] = {
        {"an older driver", [](PrinterData& r) { r.wDriverVersion = 0x2100; }},
        {"another layout", [](PrinterData& r) { r.wStructVersion = 0x5003; }},
        {"another size", [](PrinterData& r) { r.wRecordSize = 4000; }},
        {"another model", [](PrinterData& r) { Put(5137, 77, nullptr, &r); }},
    };
    for (const Case& c : cases) {
        PrinterData other = record;
        c.make(other);
        memset(&out, 0xCC, sizeof out);
        EXPECT_EQ(CommonConvertPrinterData(&other, &out, cddd_), CCPD_FAILED) << c.what;
        EXPECT_EQ(out.wRecordSize, 0xCCCC) << c.what << ": nothing written";
    }
    EXPECT_EQ(CommonConvertPrinterData(nullptr, &out, cddd_), CCPD_FAILED);
    EXPECT_EQ(CommonConvertPrinterData(&record, &out, nullptr), CCPD_FAILED);
}

// A record from before per-user storage hands its per-user items to the
// user's key, so that they survive the record.
TEST_F(PrinterDataTest, AnOldRecordsUserItemsMoveToTheUsersKey) {
    PrinterData record = *defaults_;
    PutText(5129, u"Legacy Owner", nullptr, &record);
    record.wDriverVersion = 0x2000;
    record.wStructVersion = 0x4003;
    StoreRaw(record);
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0);
    std::unique_ptr<PrinterData> out = Read();
    EXPECT_TRUE(Same(*out, *defaults_));
    ASSERT_EQ(CurrentUserSettingInfoRegCheck(printer_), 1);
    UserSettingInfo usi = {};
    ASSERT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
    PrinterData check = {};
    ASSERT_EQ(SetCurrentUserSettingInfo(&check, &usi, USI_PART_ALL), 1);
    EXPECT_EQ(String(5129, nullptr, &check), "Legacy Owner");

    // Once the user has a record, a later read takes it instead.
    PutText(5129, u"Changed Owner", nullptr, &record);
    StoreRaw(record);
    Read();
    ASSERT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
    ASSERT_EQ(SetCurrentUserSettingInfo(&check, &usi, USI_PART_ALL), 1);
    EXPECT_EQ(String(5129, nullptr, &check), "Legacy Owner");
}

TEST_F(PrinterDataTest, OnlyAReadWithFullAccessMakesTheIdentity) {
    StoreRaw(*defaults_);
    plat_SetUserIsAdministrator(FALSE);
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"MRL Data Printer", &user, nullptr));
    std::unique_ptr<PrinterData> out = Read(user);
    EXPECT_TRUE(Same(*out, *WithUserDefaults(*defaults_))) << "the record all the same";
    EXPECT_TRUE(PrnId(user).empty());
    ClosePrinter(user);

    plat_SetUserIsAdministrator(TRUE);
    Read();
    EXPECT_EQ(PrnId().size(), 16u);
}

TEST_F(PrinterDataTest, AStoreFailingPartOfTheWayKeepsTheStoredRecord) {
    PrinterData record = *defaults_;
    Put(5889, 2000, nullptr, &record);
    ASSERT_EQ(pd_SetPrinterData(printer_, &record, 1), 1);
    PrinterData changed = record;
    Put(5889, 2500, nullptr, &changed);

    // SetPrinterDataW: the library's name, then the pieces; the third piece fails.
    plat_InjectFailureAfter("SetPrinterDataW", 3, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(pd_SetPrinterData(printer_, &changed, 1), 0);
    plat_ClearFaults();
    EXPECT_EQ(Number(5889, nullptr, Read().get()), 2000);

    // The library's name cannot be refreshed: the record is stored all the same.
    plat_InjectFailure("OpenPrinterW", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(pd_SetPrinterData(printer_, &changed, 1), 1);
    EXPECT_EQ(Number(5889, nullptr, Read().get()), 2500);

    // A read that fails is no missing record: no defaults that a store
    // would put over the real one.
    PrinterData out;
    memset(&out, 0xCC, sizeof out);
    plat_InjectFailure("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(pd_GetPrinterData(printer_, &out, cddd_), 0);
    plat_ClearFaults();
    EXPECT_EQ(((BYTE*)&out)[0], 0xCC) << "out untouched";
    EXPECT_EQ(Number(5889, nullptr, Read().get()), 2500) << "the stored record as it was";
}

TEST_F(PrinterDataTest, ArgumentsStoreZeroAndTheLibraryName) {
    EXPECT_EQ(pd_SetPrinterData(printer_, defaults_.get(), 0), 0);
    EXPECT_TRUE(Stored().empty()) << "store 0 stores no record";
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer_, (LPWSTR)u"SPLUserModePrinterDriver", &type, nullptr, 0, &needed),
              (DWORD)ERROR_MORE_DATA) << "but the library's name is written";
    EXPECT_EQ(pd_SetPrinterData(nullptr, defaults_.get(), 1), 0);
    EXPECT_EQ(pd_SetPrinterData(printer_, nullptr, 1), 0);
    PrinterData out;
    EXPECT_EQ(pd_GetPrinterData(nullptr, &out, cddd_), 0);
    EXPECT_EQ(pd_GetPrinterData(printer_, nullptr, cddd_), 0);
    EXPECT_EQ(pd_GetPrinterData(printer_, &out, nullptr), 0);

    LPWSTR name = MakeUMDllName(printer_);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"mrlrender.dll");
    GlobalFree(name);
    HANDLE bare = InstallModel(u"");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(MakeUMDllName(bare), nullptr);
    EXPECT_EQ(SetSPLUMName(bare), 0);
    EXPECT_EQ(MakeUMDllName(nullptr), nullptr);
}

// A model whose defaults cannot all be built: no record, and the caller's
// buffer as it was.
TEST_F(PrinterDataTest, WithoutDefaultsThereIsNoRecord) {
    HANDLE fixture = nullptr;
    mrltest::TestPrinter p = ModelPrinter(u"CDMMODEL.DDD", {Fixture("CDMMODEL.DDD")});
    CdddHandle* h = OpenPrinter(p, &fixture);
    ASSERT_NE(h, nullptr);
    PrinterData out;
    memset(&out, 0xCC, sizeof out);
    EXPECT_EQ(pd_GetPrinterData(fixture, &out, h), 0);
    for (BYTE b : std::vector<BYTE>((BYTE*)&out, (BYTE*)&out + sizeof out)) ASSERT_EQ(b, 0xCC);
}

// A stored blob too short for the record's head (size, structure version,
// driver version) is no record: the defaults, and nothing is migrated from
// it into the user's key (its zeroes would read as an old structure version
// and leave the user an empty record in place of the shared default).
TEST_F(PrinterDataTest, ABlobTooShortForItsHeadCountsAsAbsent) {
    PrinterData owner = *defaults_;
    PutText(5129, u"Shared Owner", nullptr, &owner);
    UserSettingInfo named = {};
    ASSERT_EQ(GetCurrentUserSettingInfo(printer_, &owner, &named), 1);
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &named, USI_PART_SHARED), 1);
    for (DWORD length : {1u, 2u, 5u}) {
        SCOPED_TRACE(length);
        PrinterData record = *defaults_;
        record.wRecordSize = 0x0102; // whatever the bytes hold
        StoreRaw(record, length);
        std::unique_ptr<PrinterData> out = Read();
        EXPECT_TRUE(Same(*out, *defaults_)) << "the defaults";
        EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0) << "no record made for the user";
        UserSettingInfo usi = {};
        ASSERT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
        PrinterData check = {};
        ASSERT_EQ(SetCurrentUserSettingInfo(&check, &usi, USI_PART_ALL), 1);
        EXPECT_EQ(String(5129, nullptr, &check), "Shared Owner") << "the user still reads the shared default";
    }
}

// A model one of whose DEVMODE defaults cannot be written still gives the
// printer its printer-data defaults: they are judged by the printer-data
// items alone.
TEST_F(PrinterDataTest, ARefusedDevmodeDefaultLeavesThePrinterDataDefaults) {
    HANDLE fixture = nullptr;
    mrltest::TestPrinter p = ModelPrinter(u"CDMDMREF.DDD", {Fixture("CDMDMREF.DDD")});
    CdddHandle* h = OpenPrinter(p, &fixture);
    ASSERT_NE(h, nullptr);
    std::unique_ptr<TRVDEVMODE> dm(new TRVDEVMODE());
    std::unique_ptr<PrinterData> expected(new PrinterData());
    ASSERT_EQ(cdm_SetDefaultDevmode(h, dm.get(), expected.get(), u"DummyName"), 0) << "a DEVMODE item is refused";
    ASSERT_EQ(cdm_SetDefaultDevmode(h, nullptr, expected.get(), u"DummyName"), 1) << "every printer-data item is not";
    PrinterData out;
    memset(&out, 0xCC, sizeof out);
    ASSERT_EQ(pd_GetPrinterData(fixture, &out, h), 1);
    EXPECT_TRUE(Same(out, *expected));
    EXPECT_EQ(Number(4355, nullptr, &out), 1) << "the printer-data default of the model";
    EXPECT_EQ(out.wRecordSize, PRINTERDATA_SIZE);
}

} // namespace
