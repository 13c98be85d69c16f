// The per-user settings record: its stored layout, the exchange with the
// printer-data record, saving and loading by part with the shared default,
// the conversion of the 900-byte layout, unusable stored records, and
// writes that fail.
#include "cdm_testbed.h"

#include "pd_chunks.h"
#include "usr_key.h"
#include "usr_settings.h"
#include "mrlres_ids.h"

#include <cstring>

using namespace cdmtest;
using mrltest::kPoison;

namespace {

// Checks the per-user settings record from its byte layout up to its storage. TextOf and NumberOf
// derive a value from an item's table row, so an expected value can be worked out again instead of
// being kept. FillUserItems puts such values into the printer data, RecordOf builds a record from
// them, the save and load functions take it through the store, and SetCurrentUserSettingInfo
// writes it back into printer data. The tests fill the same pd_ repeatedly with different tags, so
// a record has to be taken before the next fill.
std::u16string TextOf(WORD id, DWORD fieldBytes) {
    std::u16string t = u"T" + mrltest::U16(std::to_string(id)) + u"-abcdefghijklmnopqrstuvwxyz";
    // One unit is left for the NUL: a 50-byte field gets 24 of the 32 characters, and a 66-byte
    // field holds all 32.
    t.resize(fieldBytes / 2 - 1 < t.size() ? fieldBytes / 2 - 1 : t.size()); // fills short fields whole
    return t;
}
// Bools and bytes are never 0 here, so a written one can be told from a cleared record. DDM 5165
// as a byte gives 5165 % 200 + 1 = 166.
DWORD NumberOf(const UsiItem& row) {
    switch (row.wType) {
    case DDMTYPE_BOOL: return 1;
    case DDMTYPE_BYTE: return (BYTE)(row.wDdmId % 200 + 1);
    default: return (WORD)(row.wDdmId * 3);
    }
}
std::u16string FieldText(const void* at, DWORD bytes) {
    std::u16string t((const char16_t*)at, bytes / 2);
    // The text is limited to the field before the NUL is looked for. Without a NUL, find gives
    // npos and the whole field is returned.
    return t.substr(0, t.find(u'\0'));
}

class UserSettingsTest : public CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        mrltest::TestPrinter p = ModelPrinter(MRLTEST_COLOR_MODEL, {});
        p.name = u"MRL User Printer";
        printer_ = Install(p);
        ASSERT_NE(printer_, nullptr);
    }

    // Every per-user item of the printer-data record set to a value of its own.
    void FillUserItems(PrinterData* pd, const char16_t* tag = u"") {
        // Each table ends at a row whose wDdmId is 0.
        for (const UsiItem* table : {CurUser_HeaderDataTable, CurUser_DocDataTable, CurUser_PrnDataTable})
            for (const UsiItem* row = table; row->wDdmId; ++row) {
                if (row->wType == DDMTYPE_STRING) {
                    // The tag goes in front and the cut comes off the end, so records filled with
                    // different tags differ even in short strings: tag "1" in an 8-byte field
                    // gives "1T5".
                    std::u16string t = (tag + TextOf(row->wDdmId, row->dwSize)).substr(0, row->dwSize / 2 - 1);
                    PutText(row->wDdmId, t.c_str(), nullptr, pd);
                } else {
                    Put(row->wDdmId, NumberOf(*row), nullptr, pd);
                }
            }
    }
    UserSettingInfo RecordOf(PrinterData* pd) {
        UserSettingInfo usi;
        // A field that the call leaves unwritten shows up as 0xCC instead of passing for a zero.
        memset(&usi, 0xCC, sizeof usi);
        EXPECT_EQ(GetCurrentUserSettingInfo(printer_, pd, &usi), 1);
        return usi;
    }
    UserSettingInfo Loaded(int part = USI_PART_ALL) {
        UserSettingInfo usi = {};
        EXPECT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, part), 1);
        return usi;
    }
    // Starts from zeros because setting the defaults leaves the head as it was.
    static UserSettingInfo Defaults() {
        UserSettingInfo usi = {};
        SetDefaultCurrentUserSettingInfo(&usi);
        return usi;
    }
    // Compares the two item parts only. The head stays out because defaults do not set it, so it
    // may differ between records that are otherwise equal.
    static bool SameParts(const UserSettingInfo& a, const UserSettingInfo& b) {
        return memcmp(a.doc, b.doc, sizeof a.doc) == 0 && memcmp(a.prn, b.prn, sizeof a.prn) == 0;
    }
    // Stores raw bytes as the user's "UserSettingInfo".
    void StoreRaw(const std::vector<BYTE>& bytes) {
        // Goes through the general value writer, which checks neither version nor length, so
        // records can be stored that the settings functions would not produce.
        ASSERT_EQ(SaveCurrentUserData(printer_, bytes.data(), (DWORD)bytes.size(), REG_BINARY, nullptr,
                                      u"UserSettingInfo"),
                  1);
    }

    HANDLE printer_ = nullptr;
};

// The stored layout is a file format: items at their offsets, strings cut to
// their field, and every item back in its place in the printer-data record.
TEST_F(UserSettingsTest, TheRecordHoldsEveryItemAtItsOffset) {
    FillUserItems(pd_.get());
    PutText(5130, u"ABCD", nullptr, pd_.get()); // fills the printer data's 10 bytes; the record has 8
    UserSettingInfo usi = RecordOf(pd_.get());
    // Reads by fixed byte offsets instead of members, so a change to the structure that moves an
    // item fails here rather than making stored records unreadable.
    const BYTE* raw = (const BYTE*)&usi;
    EXPECT_EQ(rec_GetWord(raw + 0), 2);
    // The lengths fit the offsets: the document part starts at 74 and its 352 bytes end at 426,
    // where the printer part's length word stands. The 544 bytes after that word run from 428 to
    // 972, the end of the string at 938.
    EXPECT_EQ(rec_GetWord(raw + 72), 352);
    EXPECT_EQ(rec_GetWord(raw + 426), 544);
    EXPECT_EQ(FieldText(raw + 8, 64), u"MRL Colour Multifunction 30");
    EXPECT_EQ(rec_GetWord(raw + 2), 8203 * 3) << "header item 8203";
    EXPECT_EQ(FieldText(raw + 74, 50), TextOf(5129, 50));
    EXPECT_EQ(FieldText(raw + 124, 8), u"ABC") << "cut to its field, with its NUL";
    // The string's field runs from 124 to 132, so copying all 10 bytes of the printer data would
    // overwrite this word.
    EXPECT_EQ(rec_GetWord(raw + 132), 5146 * 3) << "the item after the cut string is intact";
    EXPECT_EQ(FieldText(raw + 392, 34), TextOf(5159, 34));
    EXPECT_EQ(raw[554], 5165 % 200 + 1);
    // Read as a whole dword because the record started as 0xCC: storing only the low byte would
    // give 0xCCCCCC01.
    EXPECT_EQ(rec_GetDword(raw + 708), 1u) << "DDM 5169, a 4-byte BOOL";
    EXPECT_EQ(FieldText(raw + 938, 34), TextOf(5185, 34));

    // Back into a cleared record: each item as it was (5130 as cut).
    PrinterData back = {};
    ASSERT_EQ(SetCurrentUserSettingInfo(&back, &usi, USI_PART_ALL), 1);
    for (const UsiItem* table : {CurUser_DocDataTable, CurUser_PrnDataTable})
        for (const UsiItem* row = table; row->wDdmId; ++row) {
            // The one item that does not come back as filled: it was set to "ABCD" above and lost
            // its last character to the shorter field.
            if (row->wDdmId == 5130)
                EXPECT_EQ(String(5130, nullptr, &back), "ABC");
            else if (row->wType == DDMTYPE_STRING)
                EXPECT_EQ(String(row->wDdmId, nullptr, &back), mrltest::Utf8(TextOf(row->wDdmId, row->dwSize).c_str()))
                    << row->wDdmId;
            else
                EXPECT_EQ((DWORD)Number(row->wDdmId, nullptr, &back), NumberOf(*row)) << row->wDdmId;
        }
    EXPECT_EQ(Number(8203, nullptr, &back), 0) << "the header items are not written";

    // One part at a time.
    PrinterData printerPart = {}, docPart = {};
    // Each part goes into its own cleared record. DDM 5150 belongs to the printer part and 5129 to
    // the document part, so each must be empty where the other part was written.
    ASSERT_EQ(SetCurrentUserSettingInfo(&printerPart, &usi, USI_PART_PRINTER), 1);
    ASSERT_EQ(SetCurrentUserSettingInfo(&docPart, &usi, USI_PART_DOCUMENT), 1);
    EXPECT_EQ(String(5150, nullptr, &printerPart), mrltest::Utf8(TextOf(5150, 66).c_str()));
    EXPECT_EQ(String(5129, nullptr, &printerPart), "");
    EXPECT_EQ(String(5129, nullptr, &docPart), mrltest::Utf8(TextOf(5129, 50).c_str()));
    EXPECT_EQ(String(5150, nullptr, &docPart), "");
    // A value that names no part is refused.
    EXPECT_EQ(SetCurrentUserSettingInfo(&docPart, &usi, 4), 0);
}

// A stored record may lack its NULs: written into the printer data, each
// string stays inside its field.
TEST_F(UserSettingsTest, UnterminatedStoredStringsStayInTheirFields) {
    UserSettingInfo usi = Defaults();
    memset(usi.doc, 'x', sizeof usi.doc);
    memset(usi.prn, 'y', sizeof usi.prn);
    ASSERT_EQ(SetCurrentUserSettingInfo(pd_.get(), &usi, USI_PART_ALL), 1);
    // Two 'x' bytes make the unit 0x7878, a character that takes three bytes in UTF-8, hence 24 *
    // 3 = 72. The same holds for 0x7979 below.
    EXPECT_EQ(String(5129, nullptr, pd_.get()).size(), 24u * 3) << "24 characters of its 25";
    EXPECT_EQ(String(5185, nullptr, pd_.get()).size(), 16u * 3);
}

TEST_F(UserSettingsTest, DefaultsClearBothPartsAndKeepTheHead) {
    UserSettingInfo usi;
    memset(&usi, 0xAB, sizeof usi);
    ASSERT_EQ(SetDefaultCurrentUserSettingInfo(&usi), 1);
    const BYTE* raw = (const BYTE*)&usi;
    // The 74 bytes include the document part's length word at 72, so neither length is set by the
    // defaults.
    for (int i = 0; i < 74; ++i) ASSERT_EQ(raw[i], 0xAB) << "head byte " << i;
    EXPECT_EQ(usi.wPrnLength, 0xABAB);
    WCHAR name[33] = {};
    // The expected name comes from the same string resource, and a missing resource means an empty
    // name. 33 units are the 66 bytes of the field.
    if (LoadStringW(resource_get_hInstance(), IDS_DEFAULT_USER_NAME, name, 33) <= 0) name[0] = 0;
    EXPECT_EQ(FieldText(raw + 428, 66), std::u16string(name)) << "DDM 5150";
    EXPECT_EQ(FieldText(raw + 722, 66), std::u16string(name)) << "DDM 5174";
    EXPECT_EQ(FieldText(raw + 74, 50), u"");
    EXPECT_EQ(rec_GetDword(raw + 708), 0u);
    EXPECT_EQ(SetDefaultCurrentUserSettingInfo(nullptr), 0);
}

TEST_F(UserSettingsTest, PartsAreSavedAndLoadedWithTheSharedDefault) {
    // Nothing stored at all: the defaults.
    EXPECT_TRUE(SameParts(Loaded(), Defaults()));

    FillUserItems(pd_.get(), u"1");
    UserSettingInfo first = RecordOf(pd_.get());
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &first, USI_PART_ALL), 1);
    UserSettingInfo back = Loaded();
    EXPECT_EQ(memcmp(&back, &first, USI_SIZE), 0) << "the whole record";

    FillUserItems(pd_.get(), u"2");
    UserSettingInfo second = RecordOf(pd_.get());
    // The second record differs from the first in both parts, so a save that ignored the part
    // argument would show in the document part.
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &second, USI_PART_PRINTER), 1);
    back = Loaded();
    EXPECT_EQ(memcmp(back.doc, first.doc, sizeof back.doc), 0) << "the stored document part kept";
    EXPECT_EQ(memcmp(back.prn, second.prn, sizeof back.prn), 0);
    FillUserItems(pd_.get(), u"3");
    UserSettingInfo third = RecordOf(pd_.get());
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &third, USI_PART_DOCUMENT), 1);
    back = Loaded();
    EXPECT_EQ(memcmp(back.doc, third.doc, sizeof back.doc), 0);
    EXPECT_EQ(memcmp(back.prn, second.prn, sizeof back.prn), 0) << "the stored printer part kept";

    // The shared default: what a user without a record of their own gets.
    FillUserItems(pd_.get(), u"S");
    UserSettingInfo shared = RecordOf(pd_.get());
    // This save must leave the current user's own record alone, which the next load without a part
    // checks.
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &shared, USI_PART_SHARED), 1);
    EXPECT_TRUE(SameParts(Loaded(USI_PART_SHARED), shared));
    back = Loaded();
    EXPECT_EQ(memcmp(back.doc, third.doc, sizeof third.doc), 0) << "a user's own record comes first";
    // The other user has no record under this printer's key, so loading everything falls back to
    // the shared default.
    plat_SetUserName(u"Another User");
    EXPECT_TRUE(SameParts(Loaded(), shared));
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0) << "the shared default is no user's record";
    EXPECT_EQ(SaveCurrentUserSettingInfo(printer_, &shared, 9), 0);
}

TEST_F(UserSettingsTest, TheOlderLayoutIsConverted) {
    // A version-1 record of 900 bytes, each item a value of its own.
    std::vector<BYTE> old(USI_OLD_SIZE, 0);
    rec_SetWord(old.data(), USI_VERSION_OLD);
    for (const UsiItem* row = CurUser_OldDataTable; row->wDdmId; ++row) {
        if (row->wType == DDMTYPE_STRING) {
            // One character less than TextOf allows makes room for the "O". A 50-byte field gets 1
            // + 23 characters, and its NUL comes from the zeroed buffer since only the characters
            // are copied.
            std::u16string t = u"O" + TextOf(row->wDdmId, row->dwSize).substr(0, row->dwSize / 2 - 2);
            memcpy(old.data() + row->dwOffset, t.c_str(), t.size() * 2);
        } else {
            DWORD v = NumberOf(*row);
            // Copies the low bytes of the number, as many as the field has, which relies on
            // little-endian order.
            memcpy(old.data() + row->dwOffset, &v, row->dwSize);
        }
    }
    StoreRaw(old);
    UserSettingInfo usi = Loaded();
    // The comparison goes through the printer data and item ids, because an item's offset may
    // differ between the two layouts.
    ASSERT_EQ(SetCurrentUserSettingInfo(pd_.get(), &usi, USI_PART_ALL), 1);
    for (const UsiItem* row = CurUser_OldDataTable; row->wDdmId; ++row) {
        if (row->wType == DDMTYPE_STRING)
            EXPECT_EQ(String(row->wDdmId, nullptr, pd_.get()),
                      "O" + mrltest::Utf8(TextOf(row->wDdmId, row->dwSize).substr(0, row->dwSize / 2 - 2).c_str()))
                << row->wDdmId;
        else
            EXPECT_EQ((DWORD)Number(row->wDdmId, nullptr, pd_.get()), NumberOf(*row)) << row->wDdmId;
    }
    EXPECT_EQ(String(5159, nullptr, pd_.get()), "") << "no such item in the older layout";
    EXPECT_EQ(String(5161, nullptr, pd_.get()), "");
}

// Stored records that are no record of a known layout give the defaults,
// not the shared default and not a failure.
TEST_F(UserSettingsTest, UnusableStoredRecordsGiveTheDefaults) {
    FillUserItems(pd_.get(), u"S");
    UserSettingInfo shared = RecordOf(pd_.get());
    // A shared default unlike the built-in defaults is stored first, so falling back to it by
    // mistake would be noticed.
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &shared, USI_PART_SHARED), 1);
    struct Case {
        const char* what;
        WORD version;
        DWORD size;
        int regCheck; // CurrentUserSettingInfoRegCheck
    } cases[] = {
        {"version 4", 4, USI_SIZE, 1},
        {"version 0", 0, USI_SIZE, 1},
        {"version 2 cut short", 2, 500, 1},
        {"version 1 cut short", 1, USI_OLD_SIZE - 1, 1},
        {"longer than a record", 2, USI_SIZE + 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 'z' fill is unlike the defaults, so a record accepted by mistake would fail the
        // comparison.
        std::vector<BYTE> bytes(c.size, 'z');
        rec_SetWord(bytes.data(), c.version);
        StoreRaw(bytes);
        UserSettingInfo usi;
        memset(&usi, 0x5A, sizeof usi);
        ASSERT_EQ(LoadCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
        EXPECT_TRUE(SameParts(usi, Defaults()));
        // The check does not vouch for the content: a version 4 record answers 1 although loading
        // it gives the defaults. Only the overlong value answers 0.
        EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), c.regCheck);
    }
    // Version 3 is read as the current layout.
    FillUserItems(pd_.get(), u"3");
    UserSettingInfo three = RecordOf(pd_.get());
    three.wVersion = 3;
    StoreRaw(std::vector<BYTE>((BYTE*)&three, (BYTE*)&three + USI_SIZE));
    UserSettingInfo back = Loaded();
    // The comparison covers the version word too, so the record comes back still marked 3 and is
    // not rewritten as 2.
    EXPECT_EQ(memcmp(&three, &back, USI_SIZE), 0);
}

TEST_F(UserSettingsTest, AFailedWriteKeepsTheStoredRecord) {
    FillUserItems(pd_.get(), u"1");
    UserSettingInfo first = RecordOf(pd_.get());
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &first, USI_PART_ALL), 1);
    // Both stores hold the first record before any fault is armed, so every load below has a known
    // earlier state to return.
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &first, USI_PART_SHARED), 1);
    FillUserItems(pd_.get(), u"2");
    UserSettingInfo second = RecordOf(pd_.get());

    // The two faults hit different stages: one when the value is written, the other when the key
    // is created or opened.
    for (const char* fn : {"RegSetValueExW", "RegCreateKeyExW"}) {
        plat_InjectFailure(fn, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(SaveCurrentUserSettingInfo(printer_, &second, USI_PART_ALL), 0) << fn;
        UserSettingInfo back = Loaded();
        EXPECT_EQ(memcmp(&back, &first, USI_SIZE), 0) << fn;
    }
    // Lets one SetPrinterDataW call through and fails the next, so part of the new record is
    // already written when the save gives up. Loading must still give the earlier record whole,
    // not a mix of the two.
    plat_InjectFailureAfter("SetPrinterDataW", 1, ERROR_NOT_ENOUGH_MEMORY, 1);
    EXPECT_EQ(SaveCurrentUserSettingInfo(printer_, &second, USI_PART_SHARED), 0) << "its second piece";
    EXPECT_TRUE(SameParts(Loaded(USI_PART_SHARED), first));
}

TEST_F(UserSettingsTest, TheRegistryCheckNeedsAnIdentityAndARecord) {
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0) << "no identity";
    BYTE id[PRNID_BYTES] = {9};
    // Sets the identity alone, which creates no settings record. That separates the two reasons
    // for a 0 answer.
    ASSERT_EQ(setPRNID(printer_, id), 1);
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 0) << "no record";
    UserSettingInfo usi = Defaults();
    ASSERT_EQ(SaveCurrentUserSettingInfo(printer_, &usi, USI_PART_ALL), 1);
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(printer_), 1);
    // A null printer is answered with 0, like a missing record.
    EXPECT_EQ(CurrentUserSettingInfoRegCheck(nullptr), 0);

    // Without a model name there is no record of the printer data.
    HANDLE bare = InstallModel(u"");
    ASSERT_NE(bare, nullptr);
    // Both directions fail on such a printer: no record can be built from printer data, and
    // loading reports failure instead of giving defaults.
    EXPECT_EQ(GetCurrentUserSettingInfo(bare, pd_.get(), &usi), 0);
    EXPECT_EQ(LoadCurrentUserSettingInfo(bare, &usi, USI_PART_ALL), 0) << "no key can be named";
}

} // namespace
