// The job-control command formatters through a printer of a sample model
// (the colour model is a fax-kind device, the mono model a printer) with the
// settings access bound and the stand-in document-management library of the
// driver directory: the hints with rules of their own, the fax-kind hints,
// the booklet surface count and its placeholder, the fixed group with its
// library texts and fax commands, the job owner's modes, the fax destination
// lines, texts from outside kept inside their line, and the library's texts
// bounded by their buffers.
#include "cddd_testbed.h"
#include "dma_catalog.h"
#include "fax_address.h"
#include "pjl_reader.h"
#include "tolm_format.h"
#include "tolm_qylib.h"
#include "vqlib.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace cdddtest;

namespace {

// These variables belong to the whole process, so SetUp and TearDown both clear them; otherwise
// one test's forced failure or host text would reach the next. MRLDOCMG_FAIL holds the names of
// the exports that shall fail, separated by commas.
constexpr const char* kLibraryVariables[] = {"MRLDOCMG_FAIL", "MRLDOCMG_HOST", "MRLDOCMG_ADDRESS"};
constexpr DWORD kPjl = TOLM_FLAG_PJL;

// What a formatter wrote: its result and, for a byte count, its text.
struct Out {
    // A positive result is the number of bytes without the closing NUL, 0 means nothing was
    // written, and a refusal is a negative TOLM_ERR_ code with an empty text.
    int result;
    std::string text;
};
// The count is taken from the expected text, so a table row checks result and text from one
// literal: "@INSP=3:12" stands for the result 10.
Out Wrote(const std::string& text) { return {(int)text.size(), text}; }
Out Refused(int code) { return {code, ""}; }
const Out kNothing = {0, ""};
std::ostream& operator<<(std::ostream& os, const Out& o) { return os << o.result << " \"" << o.text << "\""; }

// "ab" repeated as a double-byte text of code page 932 (U+3042 is 0x82 0xA0).
std::u16string Hiragana(size_t n) { return std::u16string(n, u'\u3042'); }
// The bytes are spelled out instead of converted, so the expected text does not depend on the
// conversion under test. One character gives two bytes: n = 12 makes 24.
std::string HiraganaBytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\x82\xA0";
    return s;
}

// Each test starts with fresh settings, calls Open to choose the model and the flags, fills items
// with Put and PutText, and then runs a formatter through Hint, Group or FaxLines. The formatters
// see the settings through param_, and context_ points to param_, so a test can change either one
// between two calls without opening the printer again.
class TolmFormatTest : public PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        for (const char* v : kLibraryVariables) unsetenv(v);
        StartDriver(true);
        // A fixed name, because it comes back in the expected owner lines, such as
        // "@JOAU=1,0,0:tester".
        plat_SetUserName(u"tester");
        dm_.reset(new TRVDEVMODE());
        pd_.reset(new PrinterData());
    }
    // The library is released while the fixture's context still holds its handle and before the
    // base class takes down its part. The clock and the environment are reset because they outlive
    // the fixture object.
    void TearDown() override {
        local_FreeQuilleryLib(&context_);
        for (const char* v : kLibraryVariables) unsetenv(v);
        plat_SetLocalTime(nullptr);
        PrinterModelTest::TearDown();
    }

    // A sample model's description and printer; the context gets `flags`.
    void Open(bool fax, DWORD flags) {
        // context_ is overwritten below with a null library. A test that opens a second model
        // would lose the handle of the first load without this release. On the first call the
        // context is still empty, so the release has to accept that.
        local_FreeQuilleryLib(&context_);
        CdddHandle* h = OpenPrinter(ModelPrinter(fax ? MRLTEST_COLOR_MODEL : MRLTEST_MONO_MODEL, {}), &printer_);
        // A fatal assertion leaves just this helper, not the test that called it; param_ and
        // context_ then keep their former contents.
        ASSERT_NE(h, nullptr);
        // Starting from an empty parameter block drops the document name, job id, surface count
        // and fax range that an earlier Open in the same test may have been followed by. The
        // settings in dm_ and pd_ are kept.
        param_ = TolmParam{};
        param_.settings = dm_.get();
        param_.printerData = pd_.get();
        param_.printer = printer_;
        param_.fixedGroup = 1;
        context_ = TolmCommandContext{&param_, h->main, h->companion, nullptr, flags};
    }

    // Sets a numeric item. The catalogue supplies the item's type and size, so a test can pass a
    // DWORD for an item of another width; the value is handed over by address together with the
    // item's own size.
    void Put(WORD id, DWORD value) {
        const DMA_ITEM* item = nullptr;
        ASSERT_EQ(dma_LookupItem(id, nullptr, &item), DMA_OK) << id;
        DWORD size = 0;
        ASSERT_TRUE(dma_GetDataSize(id, item->wType, &size)) << id;
        WORD r = ddm_SetValue(id, dm_.get(), pd_.get(), item->wType, size, &value);
        ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
    }
    // A string item takes the address of a pointer to the text, not the text itself. The size
    // counts bytes with the closing NUL: "Alice" gives (5 + 1) * 2 = 12.
    void PutText(WORD id, const std::u16string& text) {
        LPCWSTR p = text.c_str();
        DWORD size = (DWORD)(text.size() + 1) * 2;
        ASSERT_EQ(ddm_SetValue(id, dm_.get(), pd_.get(), DDMTYPE_STRING, size, &p), DMA_OK) << id;
    }
    // Reads a string item back, to see what a formatter changed in the settings. The value is an
    // address; the text is put together from byte pairs, low byte first, so it need not be
    // aligned. A null address gives an empty string.
    std::u16string Text(WORD id) {
        WORD type = 0;
        DWORD size = 0;
        DWORD_PTR value = 0;
        EXPECT_EQ(ddm_GetValue(id, dm_.get(), pd_.get(), &type, &size, &value), DMA_OK) << id;
        std::u16string s;
        for (const BYTE* p = (const BYTE*)value; p && (p[0] || p[1]); p += 2) s.push_back((char16_t)(p[0] | p[1] << 8));
        return s;
    }

    // The text a call wrote into a poisoned buffer, checked to end in its NUL.
    template <class Call> static Out Collect(Call call) {
        // The 'x' filling makes a missing NUL visible after a positive result and a stray first
        // byte visible after a 0. For a negative result the buffer is not checked and the text
        // stays empty.
        std::vector<char> buf(16384, 'x');
        int r = call(buf.data(), buf.size());
        Out o{r, ""};
        if (r > 0) {
            // The count excludes the NUL, so the terminator has to stand at index r: for "@X=3" r
            // is 4 and buf[4] is 0.
            EXPECT_EQ(buf[(size_t)r], 0) << "a NUL after the " << r << " bytes";
            o.text.assign(buf.data(), (size_t)r);
        } else if (r == 0) {
            EXPECT_EQ(buf[0], 'x') << "nothing written";
        }
        return o;
    }
    // Runs one hint with the current param_ and context_. The short default command suits tests
    // that look at the value; the command text is copied in front of the value as it stands, so
    // "@X=" and "3" give "@X=3".
    Out Hint(WORD hint, LPCWSTR command = u"@X=") {
        return Collect([&](char* dst, size_t room) {
            return local_WriteCommandWithHint(context_.ddd, context_.ddd2, command, hint, &param_, &context_, dst,
                                              room);
        });
    }
    // Runs the whole fixed group with a line feed as the line end to use.
    Out Group() {
        return Collect([&](char* dst, size_t room) { return local_WriteHardCodeCommand(&context_, dst, room, u"\n"); });
    }
    // The group's lines (each with its line end checked: LF, or CR LF for the
    // fax command text); empty with a test failure when it failed.
    std::vector<std::string> GroupLines() {
        Out o = Group();
        EXPECT_GE(o.result, 0) << o;
        return mrltest::pjl::Texts(mrltest::pjl::ReadLines(o.text));
    }
    // The fax context is built anew for each call from the current param_, so a range set or
    // changed just before is seen. The lines come back with CR LF although a bare LF is passed.
    Out FaxLines() {
        TolmFaxContext fax{&param_, context_.ddd, context_.ddd2};
        return Collect([&](char* dst, size_t room) { return tolmFax_WriteHardCodeCommand(&fax, dst, room, u"\n"); });
    }

    // param_ keeps raw pointers to this object and to the printer data. Tests that want fresh
    // settings therefore assign new contents to the objects instead of replacing the pointers,
    // which would leave param_ with dangling ones.
    std::unique_ptr<TRVDEVMODE> dm_;
    std::unique_ptr<PrinterData> pd_;
    // Filled by OpenPrinter in Open. The test of user-defined papers also adds its forms to this
    // printer.
    HANDLE printer_ = nullptr;
    TolmParam param_{};
    TolmCommandContext context_{};
};

// Builds a local time down to the minute; the seconds, milliseconds and day of the week stay 0.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

// ---------------------------------------------------------------- hints with rules of their own

TEST_F(TolmFormatTest, InsertPositionsAreSortedEachOnceWithinTheirRange) {
    Open(false, 0);
    struct Case {
        // The first row shows all steps at once: 12, 3, 12, 0 loses the 0 and the second 12, then
        // is sorted to 3:12. The last row holds the neighbours of both limits, 1 and 9999, and
        // since nothing remains not even the command is written.
        std::vector<DWORD> values; // DDM 1834 on; the rest 0
        Out expected;
    } cases[] = {
        {{12, 3, 12, 0}, Wrote("@INSP=3:12")},
        {{25, 3, 10}, Wrote("@INSP=3:10:25")},
        {{2, 9998, 5000, 2}, Wrote("@INSP=2:5000:9998")},
        {{1, 9999, 0}, kNothing}, // outside 2-9998: nothing
    };
    for (const Case& c : cases) {
        // All slots are written for each row, the last one included, so that positions of a longer
        // row before do not stay behind in the settings.
        for (size_t i = 0; i <= DDM_INSERT_SHEET_LAST - DDM_INSERT_SHEET_FIRST; ++i)
            Put((WORD)(DDM_INSERT_SHEET_FIRST + i), i < c.values.size() ? c.values[i] : 0);
        Out o = Hint(DDM_INSERT_SHEET_FIRST, u"@INSP=");
        EXPECT_EQ(o.result, c.expected.result) << o;
        EXPECT_EQ(o.text, c.expected.text);
    }
}

TEST_F(TolmFormatTest, DelayedPrintTimeMovesToTomorrowOnceItHasPassed) {
    Open(false, 0);
    struct Case {
        // The date is today's unless the chosen time is earlier than now. At 8:31 on 30 June a job
        // for 8:30 goes to 1 July, while at 8:30 sharp it stays on the same day.
        SYSTEMTIME now;
        DWORD hour, minute;
        const char* text;
    } cases[] = {
        {At(2025, 12, 31, 9, 0), 8, 30, "@PRTM=2026:01:01:08:30"},  // the year rolls over
        {At(2025, 12, 31, 8, 30), 8, 30, "@PRTM=2025:12:31:08:30"}, // equal times stay today
        {At(2025, 12, 31, 8, 29), 8, 30, "@PRTM=2025:12:31:08:30"},
        {At(2024, 2, 28, 23, 59), 0, 0, "@PRTM=2024:02:29:00:00"},  // a leap day
        {At(2025, 6, 30, 8, 31), 8, 30, "@PRTM=2025:07:01:08:30"},
    };
    for (const Case& c : cases) {
        // The clock has to stand still for an exact text; with a running one the expected date
        // would depend on when the test runs.
        plat_SetLocalTime(&c.now);
        Put(DDM_DELAYED_HOUR, c.hour);
        Put(DDM_DELAYED_MINUTE, c.minute);
        Out o = Hint(DDM_HINT_DELAYED_TIME, u"@PRTM=");
        EXPECT_EQ(o.text, c.text) << o;
    }
}

TEST_F(TolmFormatTest, InsertPaperKeywordsAndUserDefinedSizesInTheirOrientation) {
    Open(false, 0);
    // Forms of the first two user-defined papers (262, 263), by their default names.
    struct FormSize {
        // Slot 0 belongs to paper 262 and slot 1 to 263. Paper 264 gets no form, which the last
        // row of the case table relies on.
        WORD slot;
        LONG cx, cy; // thousandths of a millimetre
    } forms[] = {{0, 210000, 297000}, {1, 99500, 148400}};
    for (const FormSize& f : forms) {
        WCHAR name[64];
        // The formatter finds a user-defined size through the form of that name on the printer, so
        // the form has to be added under exactly the default name of its slot.
        ASSERT_EQ(vqLib_GetUsrDefPap_DefaultName(f.slot, name, 64), 1);
        FORM_INFO_1W form{FORM_USER, name, {f.cx, f.cy}, {0, 0, f.cx, f.cy}};
        ASSERT_TRUE(AddFormW(printer_, 1, (LPBYTE)&form)) << plat_ErrorName(GetLastError());
    }
    struct Case {
        WORD hint;
        // The tray chooses which feed item counts. Tray 4 goes by bypassFeed: with 1 there and 2
        // in trayFeed the text is 297:210. Tray 264 goes by trayFeed, and the same pair gives
        // 210:297.
        DWORD paper, tray, bypassFeed, trayFeed;
        Out expected;
    } cases[] = {
        {DDM_INSERT_PAPER1, 9, 0, 0, 0, Wrote("@IP=A4")},
        {DDM_INSERT_PAPER2, 43, 0, 0, 0, Wrote("@IP=HAGAKI")},
        {DDM_INSERT_PAPER1, 7, 0, 0, 0, Refused(TOLM_ERR_UNRESOLVED)}, // no keyword
        // 210.0 x 297.0 mm: width first for orientation 2, else length first.
        {DDM_INSERT_PAPER1, 262, 4, 2, 0, Wrote("@IP=UNFIXED:210:297")},
        {DDM_INSERT_PAPER2, 262, 4, 1, 2, Wrote("@IP=UNFIXED:297:210")},
        {DDM_INSERT_PAPER1, 262, 264, 1, 2, Wrote("@IP=UNFIXED:210:297")}, // tray 264 has its own item
        // Whole millimetres rounded: 99.5 x 148.4 mm.
        {DDM_INSERT_PAPER1, 263, 4, 2, 0, Wrote("@IP=UNFIXED:100:148")},
        {DDM_INSERT_PAPER1, 262, 7, 2, 2, Refused(TOLM_ERR_UNRESOLVED)}, // no orientation for tray 7
        {DDM_INSERT_PAPER1, 264, 4, 2, 0, Refused(TOLM_ERR_UNRESOLVED)}, // no form
    };
    for (const Case& c : cases) {
        Put(c.hint, c.paper);
        // Both insert paper hints take their tray from this one item, so the rows for
        // DDM_INSERT_PAPER1 and DDM_INSERT_PAPER2 set the same id.
        Put(DDM_INSERT3_TRAY, c.tray);
        Put(DDM_BYPASS_FEED, c.bypassFeed);
        Put(DDM_TRAY_FEED, c.trayFeed);
        Out o = Hint(c.hint, u"@IP=");
        EXPECT_EQ(o.result, c.expected.result) << c.paper << ": " << o;
        EXPECT_EQ(o.text, c.expected.text) << c.paper;
    }
}

TEST_F(TolmFormatTest, OrientationTakesTheFirstInsertSheetFedFromTheBypass) {
    Open(false, 0);
    struct Case {
        WORD hint;
        // on[i] and tray[i] describe one insert sheet, which counts when it is on and its tray is
        // 4. In the first row sheet 2 qualifies, so bypassFeed 2 gives SEF. In the second, sheet 1
        // is on but has tray 2 and the others are off, so feed 1 decides and gives LEF.
        DWORD on[3], tray[3];
        DWORD bypassFeed, feed;
        const char* text;
    } cases[] = {
        {DDM_BYPASS_FEED, {0, 1, 1}, {4, 4, 2}, 2, 1, "@O=SEF"}, // the second pair: 412
        {DDM_BYPASS_FEED, {1, 0, 0}, {2, 4, 4}, 2, 1, "@O=LEF"}, // none: 438
        {DDM_BYPASS_FEED, {0, 0, 1}, {0, 0, 4}, 1, 2, "@O=LEF"},
        {DDM_FEED_ORIENTATION, {1, 1, 1}, {4, 4, 4}, 2, 1, "@O=LEF"}, // 438 always
        {DDM_FEED_ORIENTATION, {0, 0, 0}, {0, 0, 0}, 1, 2, "@O=SEF"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            // Relies on the three switch items having consecutive ids, and likewise the three tray
            // items.
            Put((WORD)(DDM_INSERT1 + i), c.on[i]);
            Put((WORD)(DDM_INSERT1_TRAY + i), c.tray[i]);
        }
        Put(DDM_BYPASS_FEED, c.bypassFeed);
        Put(DDM_FEED_ORIENTATION, c.feed);
        EXPECT_EQ(Hint(c.hint, u"@O=").text, c.text) << c.hint;
    }
}

TEST_F(TolmFormatTest, DocumentNamesWithinTheDevicesLimitOrCutWithoutSplittingACharacter) {
    // Limits and cuts are counted in bytes of the ANSI code page, so a double-byte page has to be
    // active for a character to take two bytes.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    struct Case {
        const char* what;
        DWORD flags;
        // A single-byte device drops a name over 12 bytes entirely, while a double-byte device
        // cuts at 24. "A" with 15 double-byte characters has 31 bytes; byte 24 would be the first
        // half of a character, so the cut falls at 23 = 1 + 11 * 2.
        std::u16string name;
        std::string written; // after "@DN="; empty: nothing
    } cases[] = {
        {"12 single-byte, single-byte device", 0, u"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"13 single-byte, single-byte device", 0, u"ABCDEFGHIJKLM", ""},
        {"13 single-byte, double-byte device", TOLM_FLAG_DBCS_DOCNAME, u"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
        {"30 bytes cut to 24", TOLM_FLAG_DBCS_DOCNAME, Hiragana(15), HiraganaBytes(12)},
        {"31 bytes cut to 23", TOLM_FLAG_DBCS_DOCNAME, u"A" + Hiragana(15), "A" + HiraganaBytes(11)},
        {"double-byte on a single-byte device", 0, Hiragana(1), ""},
        {"blanks only", TOLM_FLAG_DBCS_DOCNAME, u"   ", ""},
        {"a line feed", 0, u"a\nb", ""},
        {"a double quote", 0, u"Re\"port", "Report"},
    };
    Open(false, 0);
    for (const Case& c : cases) {
        context_.flags = c.flags;
        // param_ borrows the text of the table row, which lives until the end of the test; no copy
        // is made here.
        param_.documentName = c.name.c_str();
        Out o = Hint(DDM_ACCOUNT_MODE, u"@DN="); // hint 5163: the job's document name
        // With an empty expected name the whole output has to be empty: a refused name suppresses
        // the command too.
        EXPECT_EQ(o.text, c.written.empty() ? "" : "@DN=" + c.written) << c.what << ": " << o;
    }
    param_.documentName = nullptr;
    EXPECT_EQ(Hint(DDM_ACCOUNT_MODE).result, 0) << "no document name";
}

TEST_F(TolmFormatTest, EnteredDocumentNameIsCheckedOrTheJobsNameTakesItsPlace) {
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    Open(false, 0);
    param_.documentName = u"Job name";
    struct Case {
        // Kind 0 sends the entered name, kind 1 puts the job's name in its place, and kind 2
        // yields no value. An empty entry under kind 0 writes nothing, which differs from the
        // refusal of an entry with wrong characters.
        DWORD kind;
        std::u16string entered;
        Out expected;
    } cases[] = {
        {0, u"", kNothing},
        {0, u"Secret", Wrote("@X=Secret")},
        {0, Hiragana(2), Refused(TOLM_ERR_UNRESOLVED)}, // refused by the character check
        {1, u"Secret", Wrote("@X=Job name")},
        {2, u"Secret", Refused(TOLM_ERR_NO_VALUE)},
    };
    for (const Case& c : cases) {
        Put(DDM_SECURE_DOCNAME_KIND, c.kind);
        PutText(DDM_SECURE_DOCNAME, c.entered);
        Out o = Hint(DDM_SECURE_DOCNAME);
        EXPECT_EQ(o.result, c.expected.result) << c.kind << ": " << o;
        EXPECT_EQ(o.text, c.expected.text);
    }
}

TEST_F(TolmFormatTest, LoginNameRules) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // This is the name the formatter falls back on for the service account and when the system
    // gives no name. The size passed below is in bytes and includes the NUL.
    const char16_t winlogon[] = u"logon-default";
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)winlogon, sizeof winlogon),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    Open(false, 0);
    struct Case {
        // The limit is 255 bytes. 200 double-byte characters are cut to 127 * 2 = 254, because a
        // 255th byte would be half a character; with a leading "A" the same 127 characters fill 1
        // + 254 = 255.
        std::u16string user;
        std::string name;
    } cases[] = {
        {u"alice", "alice"},
        {u"SYSTEM", "logon-default"}, // the service account: the logged-on default user
        {u"System", "logon-default"},
        {u"a\tb", "UnknownUser"},           // a character outside the ranges
        {u"   ", "UnknownUser"},            // blanks only
        {u"\u3000\u3000", "UnknownUser"},   // double-byte blanks only
        {u"Al\"ice", "Alice"},              // in the ranges, but it would close a quoted value
        {Hiragana(200), HiraganaBytes(127)}, // 400 bytes: 254, no half character
        {u"A" + Hiragana(200), "A" + HiraganaBytes(127)}, // 255
    };
    for (const Case& c : cases) {
        plat_SetUserName(c.user.c_str());
        Out o = Hint(DDM_HINT_LOGIN_USER, u"@LUNA=");
        EXPECT_EQ(o.text, "@LUNA=" + c.name) << mrltest::Utf8(c.user.c_str()) << ": " << o;
    }
    // No name from the system: the logged-on default user.
    plat_InjectFailure("GetUserNameW", ERROR_NOT_ENOUGH_MEMORY, -1);
    // A failing name query leads to the registry's name, whereas a name that was obtained but is
    // unusable becomes "UnknownUser".
    EXPECT_EQ(Hint(DDM_HINT_LOGIN_USER, u"@LUNA=").text, "@LUNA=logon-default");
}

TEST_F(TolmFormatTest, CopiesAreForcedToOneOnlyWhereTheDeviceCollates) {
    struct Case {
        const char* what;
        // The first row meets all conditions; each later row breaks exactly one of them and the 3
        // copies come through. The version limit is inclusive: 0x01010903 forces one copy,
        // 0x01010902 does not.
        DWORD flags, disk, gate, version, collate;
        const char* text;
    } cases[] = {
        {"every condition", TOLM_FLAG_COPIES_ONE, 0, 0, 0x01010903, 1, "@JOCO=1"},
        {"one capability bit", 0x10000, 0, 0, 0x01010903, 1, "@JOCO=3"},
        {"a hard disk", TOLM_FLAG_COPIES_ONE, 1, 0, 0x01010903, 1, "@JOCO=3"},
        {"the collation gate", TOLM_FLAG_COPIES_ONE, 0, 1, 0x01010903, 1, "@JOCO=3"},
        {"an older version", TOLM_FLAG_COPIES_ONE, 0, 0, 0x01010902, 1, "@JOCO=3"},
        {"not collated", TOLM_FLAG_COPIES_ONE, 0, 0, 0x01010903, 0, "@JOCO=3"},
    };
    Open(false, 0);
    for (const Case& c : cases) {
        context_.flags = c.flags;
        Put(DDM_COPIES, 3);
        Put(DDM_OPT_HARDDISK, c.disk);
        Put(DDM_COLLATION_GATE, c.gate);
        Put(DDM_PDL_VERSION, c.version);
        Put(DDM_COLLATE, c.collate);
        EXPECT_EQ(Hint(DDM_COPIES, u"@JOCO=").text, c.text) << c.what;
    }
}

TEST_F(TolmFormatTest, JobIdentifiersGoOutOnceAndWithoutLineBreakers) {
    Open(false, 0);
    // The 8-bit text of DDM 329, written as the item's bytes.
    const char bytes[10] = "JOB\"-1\n";
    LPCWSTR p = reinterpret_cast<LPCWSTR>(bytes);
    ASSERT_EQ(ddm_SetValue(DDM_JOB_IDENTIFIER, dm_.get(), pd_.get(), DDMTYPE_STRING, sizeof bytes, &p), DMA_OK);
    Put(DDM_DOCMON_HANDOFF, 1);
    // The hand-off writes nothing and also leaves the identifier in place; the call after
    // switching it off still finds it.
    EXPECT_EQ(Hint(DDM_JOB_IDENTIFIER).result, 0) << "handed to the document monitor";
    Put(DDM_DOCMON_HANDOFF, 0);
    Out o = Hint(DDM_JOB_IDENTIFIER);
    EXPECT_EQ(o.text, "@X=JOB-1") << o;
    // Sending the identifier empties the item, so a second call has nothing to write. A test that
    // needs the text twice has to set it again.
    EXPECT_EQ(Hint(DDM_JOB_IDENTIFIER).result, 0) << "cleared after it went out";

    // The document monitor's job id (hint 8201).
    EXPECT_EQ(Hint(DDM_DOCMON_AVAILABLE).result, 0) << "no valid job id";
    param_.jobIdValid = 1;
    // Six characters and their NUL make 7 bytes. The CR and LF are there to be removed from the
    // output.
    memcpy(param_.jobId, "17-A\r\n", 7);
    EXPECT_EQ(Hint(DDM_DOCMON_AVAILABLE).text, "@X=17-A");
}

TEST_F(TolmFormatTest, AccountingTextsWhenEmptyAndWithQuotes) {
    Open(false, 0);
    struct Case {
        // The hint's number is also the id of the item that holds the text, so one field serves
        // both PutText and Hint.
        WORD hint;
        std::u16string text;
        Out expected;
    } cases[] = {
        {DDM_JOAP_TEXT1, u"", kNothing},      // nothing for the first two
        {DDM_JOAP_TEXT2, u"", kNothing},
        {DDM_PASSWORD2, u"", Wrote("@X=")},    // the command alone
        {DDM_PASSWORD8, u"c2VjcmV0", Wrote("@X=c2VjcmV0")},
        {DDM_JBA_TEXT1, u"", Wrote("@X=")},    // written also when empty
        {DDM_AUTH_USERID, u"u\"1\r", Wrote("@X=u1")},
    };
    for (const Case& c : cases) {
        PutText(c.hint, c.text);
        Out o = Hint(c.hint);
        EXPECT_EQ(o.result, c.expected.result) << c.hint << ": " << o;
        EXPECT_EQ(o.text, c.expected.text) << c.hint;
    }
}

TEST_F(TolmFormatTest, ComputerNameIsTheHostPartOfTheLibrarysText) {
    Open(false, 0);
    EXPECT_EQ(Hint(DDM_HINT_COMPUTER_NAME, u"@CNAM=").text, "@CNAM=MRLHOST");
    // After the release the next hint has to load the library again, now with the changed host
    // variable in the environment.
    local_FreeQuilleryLib(&context_);
    setenv("MRLDOCMG_HOST", "PC-7", 1);
    EXPECT_EQ(Hint(DDM_HINT_COMPUTER_NAME, u"@CNAM=").text, "@CNAM=PC-7");
    // Set while the library stays loaded, so this variable takes effect at the next call. The
    // failure is reported as an error here, not as an empty result.
    setenv("MRLDOCMG_FAIL", QY_OWNER_FROM_USER_HOST_EXPORT, 1);
    EXPECT_EQ(Hint(DDM_HINT_COMPUTER_NAME).result, TOLM_ERR_LIBRARY);
}

// ---------------------------------------------------------------- fax-kind hints

TEST_F(TolmFormatTest, FaxKindDevicesTakeOnlyTheirOwnGenericHints) {
    Open(true, kPjl);
    Put(DDM_DUPLEX, 2);
    EXPECT_EQ(Hint(DDM_DUPLEX).result, TOLM_ERR_NO_VALUE) << "a generic hint on a fax-kind device";
    PutText(DDM_FAXKIND_HINT, u"3");
    EXPECT_EQ(Hint(DDM_FAXKIND_HINT).text, "@X=3");
    // With the switch on, the hint writes hour and minute in two digits each, 7 and 5 giving
    // 07:05; with the switch off it writes the switch itself.
    Put(DDM_FAX_DELAYED, 1);
    Put(DDM_FAX_DELAYED_HOUR, 7);
    Put(DDM_FAX_DELAYED_MINUTE, 5);
    EXPECT_EQ(Hint(DDM_FAX_DELAYED).text, "@X=07:05");
    Put(DDM_FAX_DELAYED, 0);
    EXPECT_EQ(Hint(DDM_FAX_DELAYED).text, "@X=0") << "the item's own value";
    TolmFaxContext fax{&param_, context_.ddd, context_.ddd2};
    char buf[16];
    // A null command is refused with an error code of its own, before the item's value matters.
    EXPECT_EQ(tolmFax_WriteCommandWithHint(&fax, nullptr, DDM_FAX_DELAYED, buf, sizeof buf), TOLM_ERR_KEY);
    // The extra room is needed for the fax-kind model alone; the printer model below reports 0.
    EXPECT_EQ(tolmFax_bufferSizeHead(context_.ddd, context_.ddd2), 100 * 600);

    // Opening the other model keeps dm_ and pd_, so the duplex value 2 set above is still there
    // and the device kind alone makes the difference.
    Open(false, 0);
    EXPECT_EQ(Hint(DDM_DUPLEX).text, "@X=2") << "the same hint on a printer";
    EXPECT_EQ(tolmFax_bufferSizeHead(context_.ddd, context_.ddd2), 0);
}

// ---------------------------------------------------------------- booklet surface count

TEST_F(TolmFormatTest, BookletCountPlaceholderIsPatchedInPlace) {
    Open(false, kPjl);
    // Open left bookletSurfaces at 0, which means the count is not known yet, so blanks are
    // written to keep room for it.
    Out placeholder = Collect([&](char* dst, size_t room) { return local_WriteCommandBKTP(&context_, dst, room); });
    EXPECT_EQ(placeholder.text, std::string(38, ' '));
    // The renderer writes the attribute over the placeholder's start.
    std::string line = placeholder.text + "\n";
    char text[38];
    ASSERT_EQ(tolm_FormatBKTP(kPjl, 12, text, sizeof text), 27);
    // The attribute for 12 has 27 characters and the placeholder 38, so 11 blanks remain and the
    // line keeps its length. What follows it in the output does not move.
    line.replace(0, 27, text, 27);
    EXPECT_EQ(line, "@PJL SET JOBATTR=\"@BKTP=12\"" + std::string(11, ' ') + "\n");
    // Room for 26 is one short of the 27 characters; the result is an error and not a shortened
    // attribute.
    EXPECT_EQ(tolm_FormatBKTP(kPjl, 12, text, 26), TOLM_ERR_OVERFLOW);

    // Once the count is known the attribute is written at once and without padding.
    param_.bookletSurfaces = 12;
    EXPECT_EQ(Collect([&](char* dst, size_t room) { return local_WriteCommandBKTP(&context_, dst, room); }).text,
              "@PJL SET JOBATTR=\"@BKTP=12\"");
    // Without the PJL flag the bare attribute is written, and its placeholder is shorter too: 20
    // blanks instead of 38.
    context_.flags = 0;
    EXPECT_EQ(Collect([&](char* dst, size_t room) { return local_WriteCommandBKTP(&context_, dst, room); }).text,
              "@BKTP=12");
    param_.bookletSurfaces = 0;
    EXPECT_EQ(Collect([&](char* dst, size_t room) { return local_WriteCommandBKTP(&context_, dst, room); }).text,
              std::string(20, ' '));
}

// ---------------------------------------------------------------- the fixed group

TEST_F(TolmFormatTest, FixedGroupAsksTheLibraryForNupHostAndOwner) {
    Open(false, kPjl | TOLM_FLAG_NUP_LIBRARY | TOLM_FLAG_HOST_LIBRARY);
    Put(DDM_PAGES_PER_SHEET, 4);
    // The order of the lines is part of the check: N-up, host address, job owner. The N-up value
    // is a code and not the number of pages: 4 pages per sheet give 2.
    EXPECT_EQ(GroupLines(), (std::vector<std::string>{"@PJL SET JOBATTR=\"@NLPP=2\"",
                                                      "@PJL SET JOBATTR=\"@HOAD=192.0.2.1\"",
                                                      // kind 1, layout 0, bin 0 with these bits
                                                      "@PJL SET JOBATTR=\"@JOAU=1,0,0:tester\""}));

    // The N-up codes; a layout without one leaves its line empty.
    struct Case {
        // For kind 1 the poster grid comes first: 0x0303 gives 10 although pages is 1. The grid
        // 0x0505 has no code, so the 8 pages decide and give 4.
        DWORD kind, poster, pages;
        const char* nup;
    } cases[] = {
        {2, 0, 1, "@NLPP=1"},  {1, 0x0303, 1, "@NLPP=10"}, {1, 0x0404, 1, "@NLPP=11"},
        {1, 0x0505, 8, "@NLPP=4"}, {0, 0, 32, "@NLPP=12"}, {0, 0, 3, nullptr},
    };
    // Dropping the host flag removes the address line, which leaves two lines per group.
    context_.flags = TOLM_FLAG_NUP_LIBRARY; // the bare dialect
    for (const Case& c : cases) {
        Put(DDM_LAYOUT_KIND, c.kind);
        Put(DDM_POSTER_GRID, c.poster);
        Put(DDM_PAGES_PER_SHEET, c.pages);
        std::vector<std::string> lines = GroupLines();
        // Three pages per sheet have no code, yet the line stays as an empty one, so the count is
        // 2 for all rows. The check is fatal because both lines are indexed below.
        ASSERT_EQ(lines.size(), 2u) << c.pages;
        EXPECT_EQ(lines[0], c.nup ? c.nup : "") << c.kind << " " << c.poster << " " << c.pages;
        // With the N-up bit set the three numbers stay 1,0,0 whatever the layout of the row is.
        EXPECT_EQ(lines[1], "@JOAU=1,0,0:tester");
    }
}

TEST_F(TolmFormatTest, FixedGroupLibraryFailures) {
    Open(false, kPjl | TOLM_FLAG_NUP_LIBRARY | TOLM_FLAG_HOST_LIBRARY);
    Put(DDM_PAGES_PER_SHEET, 2);
    setenv("MRLDOCMG_FAIL", QY_HOST_ADDRESS_EXPORT, 1);
    EXPECT_EQ(GroupLines(), (std::vector<std::string>{"@PJL SET JOBATTR=\"@NLPP=1\"",
                                                      "@PJL SET JOBATTR=\"@JOAU=1,0,0:tester\""}))
        << "a failing host address writes nothing";
    // The address failure by itself was tolerated above, so the error here comes from the N-up
    // text.
    setenv("MRLDOCMG_FAIL", "QYGetTOLMStringOfHostAddress,QYGetTOLMStringOfNup", 1);
    EXPECT_EQ(Group().result, TOLM_ERR_LIBRARY) << "a failing N-up fails the group";
    setenv("MRLDOCMG_FAIL", QY_OWNER_FROM_USER_HOST_EX_EXPORT, 1);
    EXPECT_EQ(Group().result, TOLM_ERR_LIBRARY) << "a failing owner fails the group";
    unsetenv("MRLDOCMG_FAIL");
    // The library's text keeps to its line and its quotes.
    setenv("MRLDOCMG_ADDRESS", "10.\"0.\n0.7", 1);
    // Index 1 is the address line, after the N-up line. The quote and the line feed are dropped
    // and the rest is joined: 10."0., LF, 0.7 becomes 10.0.0.7.
    EXPECT_EQ(GroupLines()[1], "@PJL SET JOBATTR=\"@HOAD=10.0.0.7\"");
}

TEST_F(TolmFormatTest, JobOwnerModes) {
    Open(false, 0);
    struct Setting {
        WORD id;
        DWORD value;
    };
    struct Case {
        const char* what;
        // Only what differs from fresh settings is listed, as the loop resets both settings
        // objects before each row.
        std::vector<Setting> settings;
        std::vector<std::pair<WORD, std::u16string>> names;
        // A composed owner consists of kind, layout and bin, then the name. In the first row
        // billing gives 3, the poster 100 and input bin 7 the code 0. A fixed or entered name goes
        // out alone, without the numbers.
        const char* line; // nullptr: no owner line
    } cases[] = {
        {"billing, user and host; poster", {{DDM_PAGES_PER_SHEET, 1}, {DDM_LAYOUT_KIND, 1}, {DDM_INPUTBIN, 7}}, {},
         "@JOAU=3,100,0:tester"},
        {"billing, user and host, kind 4; booklet",
         {{DDM_BILLING_USER_SOURCE, 3}, {DDM_PAGES_PER_SHEET, 1}, {DDM_LAYOUT_KIND, 2}, {DDM_INPUTBIN, 1}}, {},
         "@JOAU=4,2,1:tester"},
        {"billing, fixed name", {{DDM_BILLING_USER_SOURCE, 1}}, {{DDM_FIXED_USERNAME, u"Alice"}}, "@JOAU=Alice"},
        {"authentication, second fixed name",
         {{DDM_ACCOUNT_MODE, 1}, {DDM_AUTH_USER_SOURCE, 6}},
         {{DDM_FIXED_USERNAME2, u"Carol"}},
         "@JOAU=Carol"},
        {"asked at print time", {{DDM_ASK_BILLING, 1}}, {{DDM_ACCOUNT_OWNER, u"Dave"}}, "@JOAU=Dave"},
        {"asked, other than 1", {{DDM_ACCOUNT_MODE, 1}, {DDM_ASK_AUTH, 2}}, {{DDM_FIXED_USERNAME2, u"Erin"}},
         "@JOAU=Erin"},
        {"a source without owner", {{DDM_BILLING_USER_SOURCE, 2}}, {}, nullptr},
        {"quotes and a line feed", {{DDM_BILLING_USER_SOURCE, 1}}, {{DDM_FIXED_USERNAME, u"Al\"ice\n@X"}},
         "@JOAU=Alice@X"},
    };
    for (const Case& c : cases) {
        *dm_ = TRVDEVMODE();
        *pd_ = PrinterData();
        for (const Setting& s : c.settings) Put(s.id, s.value);
        for (const auto& n : c.names) PutText(n.first, n.second);
        std::vector<std::string> lines = GroupLines();
        // A source without owner leaves no line at all, so the expected list is empty and does not
        // hold an empty string.
        EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.what;
    }

    // Asked at print time on the authentication tab: the owner becomes
    // "UnknownUser", in the settings too.
    *pd_ = PrinterData();
    Put(DDM_ASK_BILLING, 1);
    Put(DDM_ACCT_LAST_TAB, 1);
    PutText(DDM_ACCOUNT_OWNER, u"Dave");
    EXPECT_EQ(GroupLines(), std::vector<std::string>{"@JOAU=UnknownUser"});
    // The formatter writes the replacement into the settings as well, so a later reader of this
    // item no longer finds the name that was entered.
    EXPECT_EQ(Text(DDM_ACCOUNT_OWNER), u"UnknownUser");

    setenv("MRLDOCMG_FAIL", QY_OWNER_FROM_INPUT_EXPORT, 1);
    // An entered owner goes through an export of its own, and its failure fails the whole group.
    EXPECT_EQ(Group().result, TOLM_ERR_LIBRARY);
}

TEST_F(TolmFormatTest, JobOwnerInputBinCodes) {
    Open(false, 0);
    struct Case {
        // Bins 4 and 260 are refined by the bypass paper type: 3 gives 9, 5 gives 8, and 1 and 8
        // give 10. An unlisted bin such as 999 ends up at 11. With the capability bit, source 3
        // gives 2 although the driver bin is 7; source 15 hands the decision back to bin 7, which
        // gives 0.
        DWORD flags, driverBin, source, bypassType;
        int code;
    } cases[] = {
        {0, 7, 0, 0, 0},     {0, 258, 1, 0, 1},   {0, 3, 0, 0, 2},     {0, 265, 0, 0, 3},
        {0, 266, 0, 0, 4},   {0, 267, 0, 0, 5},   {0, 2, 0, 0, 6},     {0, 257, 0, 0, 7},
        {0, 4, 0, 3, 9},     {0, 260, 0, 1, 10},  {0, 4, 0, 8, 10},    {0, 4, 0, 5, 8},
        {0, 999, 0, 0, 11},
        // With the capability bit the paper source decides, unless it is 15.
        {TOLM_FLAG_OWNER_BIN, 7, 3, 0, 2},
        {TOLM_FLAG_OWNER_BIN, 7, 15, 0, 0},
    };
    // One page per sheet holds for all rows and fixes the middle number at 1, so the rows differ
    // in the last number alone.
    Put(DDM_PAGES_PER_SHEET, 1);
    for (const Case& c : cases) {
        context_.flags = c.flags;
        Put(DDM_INPUTBIN, c.driverBin);
        Put(DDM_DEFAULTSOURCE, c.source);
        Put(DDM_BYPASS_PAPER_TYPE, c.bypassType);
        EXPECT_EQ(GroupLines(), std::vector<std::string>{"@JOAU=3,1," + std::to_string(c.code) + ":tester"})
            << c.driverBin << " " << c.source << " " << c.bypassType;
    }
}

TEST_F(TolmFormatTest, FaxJobsGetTheirCommandsAndTheSetUpsFile) {
    Open(true, kPjl);
    Put(DDM_JOB_TYPE, 5);
    Put(DDM_OPT_FAX_KIT, 1);
    Put(DDM_FAX_RESOLUTION, 2);
    Put(DDM_FAX_TX_REPORT, 1);
    Put(DDM_FAX_TX_HEADER, 1);
    Put(DDM_PAGES_PER_SHEET, 1);
    const std::string file = "@PJL SET JOBATTR=\"@FAEN=1\"\r\n@PJL SET JOBATTR=\"@FAEN=2\"\r\n";
    WriteWinFile(u"C:\\fax\\cmd.txt", file);
    PutText(DDM_FAX_COMMAND_FILE, u"C:\\fax\\cmd.txt");
    const std::vector<std::string> fixed = {
        "@PJL SET RESOLUTION=400",       "@PJL SET JOBATTR=\"@FARE=SUPERFINE\"", "@PJL SET JOBATTR=\"@TRRE=ONERROR\"",
        "@PJL SET JOBATTR=\"@TXHE=ON\"", "@PJL SET JOBATTR=\"@JOAU=3,1,11:tester\"",
    };
    Out o = Group();
    ASSERT_GT(o.result, 0) << o;
    // The offset where the fixed lines end and the file's text begins. It is used again for the
    // later calls, which holds as long as the settings behind the fixed lines stay unchanged.
    size_t at = o.text.find("@PJL SET JOBATTR=\"@FAEN=1\"");
    ASSERT_NE(at, std::string::npos) << o;
    EXPECT_EQ(mrltest::pjl::Texts(mrltest::pjl::ReadLines(o.text.substr(0, at))), fixed);
    EXPECT_EQ(o.text.substr(at), file) << "the set-up's text unchanged, its CR LF kept";
    EXPECT_TRUE(WinFileExists(u"C:\\fax\\cmd.txt")) << "read, never deleted";

    // The DEVMODE's file comes first; a NUL ends the text; at most 9,600 bytes.
    WriteWinFile(u"C:\\fax\\dm.txt", std::string("@PJL SET JOBATTR=\"@FAEN=9\"\r\n\0ignored", 37));
    // The first file's item stays set, so the changed output shows which of the two takes
    // precedence. The file was written with an explicit length, since a string built from the
    // literal alone would end at its NUL.
    PutText(DDM_FAX_COMMAND_FILE_DM, u"C:\\fax\\dm.txt");
    EXPECT_EQ(Group().text.substr(at), "@PJL SET JOBATTR=\"@FAEN=9\"\r\n");
    // 12,000 bytes are cut to the first 9,600; an oversized file is not an error.
    WriteWinFile(u"C:\\fax\\dm.txt", std::string(12000, 'f'));
    EXPECT_EQ(Group().text.substr(at), std::string(9600, 'f'));

    // The set-up never writes a control character but the line ends: a
    // universal exit (ESC) or another one refuses the file.
    for (const std::string& bad : {std::string("\x1B%-12345X@PJL\r\n"), std::string("@PJL\r\n\x0C")}) {
        // One text starts with the control character and the other has it after a complete line,
        // so the check has to cover the whole text. Refusing the file fails the group with its
        // fixed lines as well.
        WriteWinFile(u"C:\\fax\\dm.txt", bad);
        EXPECT_EQ(Group().result, TOLM_ERR_UNRESOLVED);
    }
    // The first file still exists and is still named in the settings, but it does not step in for
    // the missing one.
    PutText(DDM_FAX_COMMAND_FILE_DM, u"C:\\fax\\missing.txt");
    EXPECT_EQ(GroupLines(), fixed) << "a missing file writes nothing";

    Put(DDM_OPT_FAX_KIT, 0);
    // Job type and fax settings are unchanged here; without the kit the fax lines and the file
    // both drop out, and the owner line remains.
    EXPECT_EQ(GroupLines(), std::vector<std::string>{"@PJL SET JOBATTR=\"@JOAU=3,1,11:tester\""})
        << "without the fax kit";
}

// ---------------------------------------------------------------- fax destination lines

void PutU16(std::vector<BYTE>& b, DWORD offset, WORD v) { memcpy(&b[offset], &v, 2); }
// No NUL is written; the text ends because FaxBlob fills the blob with zeros first.
void PutUnits(std::vector<BYTE>& b, DWORD offset, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) PutU16(b, offset + 2 * (DWORD)i, text[i]);
}
// A blob of dialled numbers; entry i with `prefix` and `mode` of its pair.
std::vector<BYTE> FaxBlob(const std::vector<std::pair<std::u16string, WORD>>& numbers) {
    // The blob is one header followed by entries of fixed size, so entry i starts at the header
    // size plus i times the entry size.
    std::vector<BYTE> b(FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * numbers.size(), 0);
    PutUnits(b, FAXH_MAGIC, u"TLVN001");
    PutU16(b, FAXH_COUNT, (WORD)numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        DWORD e = FAX_ADDRESS_HEADER_BYTES + FAX_ADDRESS_ENTRY_BYTES * (DWORD)i;
        PutUnits(b, e + FAXE_DESTINATION, numbers[i].first);
        PutU16(b, e + FAXE_PREFIX, numbers[i].second);
        // A number with a prefix gets mode 1, one without gets 0.
        PutU16(b, e + FAXE_MODE, numbers[i].second ? 1 : 0);
    }
    return b;
}

TEST_F(TolmFormatTest, FaxDestinationLinesOfTheRange) {
    Open(true, kPjl);
    // The prefix settings: the first prefix "0" with its flag set.
    Put(DDM_OPT_FAX_LINE_KIT, 1);
    PutText(DDM_FAX_PREFIX1, u"0");
    Put(DDM_FAX_PREFIX1_FLAG, 1);
    PutText(DDM_FAX_PREFIX2, u"81");
    // The first number selects prefix 2 in its entry, which brings the "0" of the first prefix
    // setting in front: "0" and "0312345678" give 00312345678. The second has no prefix and goes
    // out as dialled.
    std::vector<BYTE> blob = FaxBlob({{u"0312345678", 2}, {u"5551234", 0}});
    const std::string first = "@FANU=00312345678{21}{32}\r\n", second = "@FANU=5551234{20}{30}\r\n";
    EXPECT_EQ(FaxLines().result, 0) << "no fax range";

    // Both ends count from 0 and are included, so 0 to 1 covers the two entries.
    TolmFaxRange range{0, 1, blob.data(), (DWORD)blob.size()};
    // param_ keeps the address of this local variable. The later cases assign to range itself, so
    // the pointer does not have to be set again.
    param_.faxRange = &range;
    struct Case {
        WORD first, last;
        DWORD destinations;
        Out expected;
    } cases[] = {
        {0, 1, 2, Wrote(first + second)},
        {1, 1, 2, Wrote(second)},
        {1, 0, 2, Refused(TOLM_ERR_UNRESOLVED)}, // first after last
        {0, 2, 2, Refused(TOLM_ERR_UNRESOLVED)}, // past the destinations
        {0, 1, 3, kNothing},                   // the blob counts another number of destinations
    };
    for (const Case& c : cases) {
        range.first = c.first;
        range.last = c.last;
        // The settings' number of destinations has to agree with the blob's count. With 3 against
        // 2 nothing is written, while a bad range is an error.
        Put(DDM_FAX_DESTINATIONS, c.destinations);
        Out o = FaxLines();
        EXPECT_EQ(o.result, c.expected.result) << c.first << "-" << c.last << ": " << o;
        EXPECT_EQ(o.text, c.expected.text);
    }
    // A blob shorter than its count says, or a number that would break its line.
    Put(DDM_FAX_DESTINATIONS, 2);
    // One byte less than header and two entries need, while the count inside still says 2: the
    // blob is refused as a whole.
    range = {0, 1, blob.data(), (DWORD)blob.size() - 1};
    EXPECT_EQ(FaxLines().result, TOLM_ERR_UNRESOLVED);
    // The second entry is harmless, but the CR LF inside the first number refuses the call, so
    // neither line goes out.
    std::vector<BYTE> broken = FaxBlob({{u"555\r\n@PJL", 0}, {u"1", 0}});
    range = {0, 1, broken.data(), (DWORD)broken.size()};
    EXPECT_EQ(FaxLines().result, TOLM_ERR_UNRESOLVED);
}

// ---------------------------------------------------------------- the library binding

TEST_F(TolmFormatTest, LibraryIsLoadedOncePerHeadAndReleased) {
    Open(false, 0);
    // Starts out non-null, so the null below shows that a failed lookup clears it. The function's
    // address serves as a filler and is not called.
    FARPROC f = reinterpret_cast<FARPROC>(&Hiragana);
    EXPECT_EQ(local_LoadQuilleryLibAndGetProcAddress(&context_, "QYNoSuchFunction", &f), 0);
    EXPECT_EQ(f, nullptr);
    // The library stays loaded although the export was not found, and the next lookup uses the
    // same handle.
    HMODULE loaded = context_.library;
    ASSERT_NE(loaded, nullptr) << "MRLDOCMG.DLL from the driver directory";
    ASSERT_EQ(local_LoadQuilleryLibAndGetProcAddress(&context_, QY_NUP_EXPORT, &f), 1);
    EXPECT_EQ(context_.library, loaded);
    local_FreeQuilleryLib(&context_);
    EXPECT_EQ(context_.library, nullptr);
    // No module of that name remains, so one release was enough: the second lookup did not take
    // another reference.
    EXPECT_EQ(GetModuleHandleW(u"MRLDOCMG.DLL"), nullptr) << "released";

    // A description without a document-management library.
    TolmCommandContext none{&param_, nullptr, nullptr, nullptr, 0};
    // Both heads are null here. The lookup reports 0 and leaves the context without a library.
    EXPECT_EQ(local_LoadQuilleryLibAndGetProcAddress(&none, QY_NUP_EXPORT, &f), 0);
    EXPECT_EQ(none.library, nullptr);
}

TEST_F(TolmFormatTest, LibraryTextsAreBoundedByTheirBuffers) {
    Open(false, 0);
    CreateDirectoryW(u"C:\\fixture", nullptr);
    ASSERT_TRUE(plat_MountHostDirectory(u"C:\\fixture", MRL_TEST_COMMON_FIXTURES));
    // Every text fills its buffer without a NUL and reports 0xFFFF bytes.
    context_.library = LoadLibraryW(u"C:\\fixture\\qylong.dll");
    // A library already in the context is used as it is, so the calls below reach this one and not
    // the driver directory's. TearDown releases it like any other.
    ASSERT_NE(context_.library, nullptr) << plat_ErrorName(GetLastError());

    char text[64];
    // The size goes in as the room of the buffer and comes back as the length without the NUL. The
    // library's own report of 0xFFFF is not passed on.
    DWORD size = QY_NUP_BYTES;
    ASSERT_TRUE(local_QYGetTOLMStringOfNup(&context_, 2, text, &size));
    EXPECT_EQ(size, QY_NUP_BYTES - 1);
    EXPECT_EQ(std::string(text), std::string(QY_NUP_BYTES - 1, 'N'));
    size = QY_HOST_ADDRESS_BYTES;
    ASSERT_TRUE(local_QYGetTOLMStringOfHostAddress(&context_, text, &size));
    EXPECT_EQ(std::string(text), std::string(QY_HOST_ADDRESS_BYTES - 1, 'H'));
    size = QY_OWNER_BYTES;
    ASSERT_TRUE(local_QYGetTOLMStringOfJobOwnerFromInput(&context_, 3, u"x", 1, 11, text, &size));
    // "AB\" takes 3 of the QY_OWNER_BYTES - 1 characters that fit before the NUL, which leaves
    // QY_OWNER_BYTES - 4 for the C's.
    EXPECT_EQ(std::string(text), "AB\\" + std::string(QY_OWNER_BYTES - 4, 'C'));
    size = QY_OWNER_BYTES;
    ASSERT_TRUE(local_QYGetTOLMStringOfJobOwnerStringFromUserHostName(&context_, 3, 1, 11, text, &size));
    // For the owner the part before the backslash is kept, and the size follows the cut. The
    // computer name hint below takes the part after it, which is all C's.
    EXPECT_EQ(std::string(text), "AB") << "cut at the backslash";
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(Hint(DDM_HINT_COMPUTER_NAME).text, "@X=" + std::string(QY_OWNER_BYTES - 4, 'C'));
}

} // namespace
