// The spooler's forms: the built-in table, user forms and their refusals,
// through a server handle.
#include "mrltest.h"

#include <string>
#include <vector>

using namespace mrltest;

namespace {

// The print calls take names as non-const LPWSTR, so the cast lets literals and c_str() results be
// passed. A null pointer goes through unchanged, which the "no name" cases rely on.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Doubles as the index of the first user form in an enumeration, since user forms are listed after
// the built-in ones.
constexpr DWORD kBuiltinCount = 118;

class FormsTest : public RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // A null printer name opens the print server itself, which is the handle the form calls
        // below work on. A failed ASSERT here in SetUp keeps the test body from running without a
        // handle.
        ASSERT_TRUE(OpenPrinterW(nullptr, &server_, nullptr)) << plat_ErrorName(GetLastError());
    }
    void TearDown() override {
        ClosePrinter(server_);
        RootTest::TearDown();
    }

    // Asks for the size, then fetches the list. The returned records are copies, but their pName
    // pointers still point into storage, so storage must outlive them, and a second Enum with the
    // same storage leaves the names of the earlier result invalid.
    std::vector<FORM_INFO_1W> Enum(std::vector<BYTE>& storage) {
        DWORD needed = 0, returned = 0;
        // With no buffer this call is there just to fill in needed, so its result is not checked.
        EnumFormsW(server_, 1, nullptr, 0, &needed, &returned);
        storage.assign(needed, 0);
        EXPECT_TRUE(EnumFormsW(server_, 1, storage.data(), needed, &needed, &returned))
            << plat_ErrorName(GetLastError());
        const FORM_INFO_1W* f = (const FORM_INFO_1W*)storage.data();
        return std::vector<FORM_INFO_1W>(f, f + returned);
    }

    // Returns the bare result without an expectation, so that tests of refusals can use it too and
    // read GetLastError straight afterwards.
    BOOL Add(const char16_t* name, LONG cx, LONG cy, RECTL area) {
        FORM_INFO_1W f{FORM_USER, W(name), {cx, cy}, area};
        return AddFormW(server_, 1, (LPBYTE)&f);
    }

    HANDLE server_ = nullptr;
};

// Size of the packed FORM_INFO_1W list: records, then each name pointer-aligned.
DWORD PackedForms(const std::vector<std::u16string>& names) {
    size_t end = names.size() * sizeof(FORM_INFO_1W);
    // Rounds up before each name and not after the last, so the total ends right behind the last
    // terminator. With 8-byte pointers, "A4" takes (2 + 1) * 2 = 6 bytes; a name after it starts 8
    // bytes on, while as the last name it adds just 6.
    for (auto& n : names) end = (end + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*) + (n.size() + 1) * 2;
    return (DWORD)end;
}

TEST_F(FormsTest, BuiltinFormsArePaperSizesInOrder) {
    std::vector<BYTE> storage;
    std::vector<FORM_INFO_1W> forms = Enum(storage);
    ASSERT_EQ(forms.size(), kBuiltinCount);
    std::vector<std::u16string> names;
    for (auto& f : forms) {
        // Kept in list order because PackedForms pads every name but the last, so which name comes
        // last can change the expected size.
        names.push_back(f.pName);
        EXPECT_EQ(f.Flags, (DWORD)FORM_BUILTIN) << Utf8(f.pName);
        EXPECT_EQ(f.ImageableArea.left, 0) << Utf8(f.pName);
        EXPECT_EQ(f.ImageableArea.top, 0) << Utf8(f.pName);
        EXPECT_EQ(f.ImageableArea.right, f.Size.cx) << "whole sheet: " << Utf8(f.pName);
        EXPECT_EQ(f.ImageableArea.bottom, f.Size.cy) << "whole sheet: " << Utf8(f.pName);
    }
    CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            // Both outputs start from a marker, so the zero count expected after a failure has to
            // be stored by the call and cannot be left over from the initial value.
            DWORD needed = kPoison, returned = kPoison;
            BOOL ok = EnumFormsW(server_, 1, (LPBYTE)buf, cb, &needed, &returned);
            EXPECT_EQ(returned, ok ? kBuiltinCount : 0u);
            return SizeOutcome{ok != FALSE, needed, ok ? 0 : GetLastError()};
        },
        PackedForms(names), 1, ERROR_INSUFFICIENT_BUFFER);

    // The driver finds a paper size's form at position paper size - 1.
    struct Case {
        short paper;
        const char16_t* name;
        // Thousandths of a millimetre: Letter is 8.5 inches wide, 8.5 * 25.4 = 215.9 mm, hence
        // 215900.
        LONG cx, cy;
    } cases[] = {
        {DMPAPER_LETTER, u"Letter", 215900, 279400},
        {DMPAPER_LEGAL, u"Legal", 215900, 355600},
        {DMPAPER_A3, u"A3", 297000, 420000},
        {DMPAPER_A4, u"A4", 210000, 297000},
        {DMPAPER_A5, u"A5", 148000, 210000},
        {DMPAPER_B4, u"B4 (JIS)", 257000, 364000},
        {DMPAPER_B5, u"B5 (JIS)", 182000, 257000},
        {DMPAPER_ENV_10, u"Envelope #10", 104775, 241300},
        {DMPAPER_A6, u"A6", 105000, 148000},
        {DMPAPER_PENV_10_ROTATED, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (auto& c : cases) {
        // DMPAPER_A4 is 9, so A4 is read from forms[8]. The last row's paper size is 118 and reads
        // forms[117], in range because the ASSERT on the count stops the test on a shorter list.
        const FORM_INFO_1W& f = forms[c.paper - 1];
        EXPECT_EQ(std::u16string(f.pName), c.name) << "paper " << c.paper;
        EXPECT_EQ(f.Size.cx, c.cx) << Utf8(c.name);
        EXPECT_EQ(f.Size.cy, c.cy) << Utf8(c.name);
    }
}

TEST_F(FormsTest, GetFormMatchesNamesWithoutCase) {
    CheckSizeQuery(
        [&](void* buf, DWORD cb) {
            DWORD needed = kPoison;
            BOOL ok = GetFormW(server_, W(u"a4"), 1, (LPBYTE)buf, cb, &needed);
            return SizeOutcome{ok != FALSE, needed, ok ? 0 : GetLastError()};
        },
        PackedForms({u"A4"}), 1, ERROR_INSUFFICIENT_BUFFER);
    BYTE buf[256];
    DWORD needed = 0;
    // The lookup ignores case, and the name that comes back is the stored spelling, not the
    // caller's.
    ASSERT_TRUE(GetFormW(server_, W(u"lETTER"), 1, buf, sizeof buf, &needed));
    const FORM_INFO_1W* f = (const FORM_INFO_1W*)buf;
    EXPECT_EQ(std::u16string(f->pName), u"Letter");
    EXPECT_EQ(f->Size.cy, 279400);

    struct Case {
        const char* what;
        const char16_t* name;
        DWORD level;
        DWORD error;
    } cases[] = {
        {"unknown form", u"No Such Form", 1, ERROR_INVALID_FORM_NAME},
        {"no name", nullptr, 1, ERROR_INVALID_FORM_NAME},
        {"level 2", u"A4", 2, ERROR_INVALID_LEVEL},
    };
    for (auto& c : cases) {
        // A call that fails without setting an error would otherwise be judged by the code of an
        // earlier call.
        SetLastError(kPoison);
        EXPECT_FALSE(GetFormW(server_, W(c.name), c.level, buf, sizeof buf, &needed)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    }
}

TEST_F(FormsTest, UserFormsFollowInAddingOrder) {
    ASSERT_TRUE(Add(u"Zeta Card", 100000, 150000, {0, 0, 100000, 150000})) << plat_ErrorName(GetLastError());
    ASSERT_TRUE(Add(u"Alpha Label", 50000, 20000, {1000, 1000, 49000, 19000})) << plat_ErrorName(GetLastError());
    std::vector<BYTE> storage;
    std::vector<FORM_INFO_1W> forms = Enum(storage);
    ASSERT_EQ(forms.size(), kBuiltinCount + 2);
    EXPECT_EQ(std::u16string(forms[kBuiltinCount].pName), u"Zeta Card");
    EXPECT_EQ(std::u16string(forms[kBuiltinCount + 1].pName), u"Alpha Label");
    EXPECT_EQ(forms[kBuiltinCount + 1].Flags, (DWORD)FORM_USER);
    EXPECT_EQ(forms[kBuiltinCount + 1].ImageableArea.left, 1000);

    // Replaced: new size, same name and place.
    FORM_INFO_1W bigger{FORM_USER, W(u"ignored"), {120000, 160000}, {0, 0, 120000, 160000}};
    // The name argument picks the form, again without case; the pName inside the record has no
    // effect, as the unchanged "Zeta Card" below shows.
    ASSERT_TRUE(SetFormW(server_, W(u"zeta card"), 1, (LPBYTE)&bigger)) << plat_ErrorName(GetLastError());
    forms = Enum(storage);
    ASSERT_EQ(forms.size(), kBuiltinCount + 2);
    EXPECT_EQ(std::u16string(forms[kBuiltinCount].pName), u"Zeta Card");
    EXPECT_EQ(forms[kBuiltinCount].Size.cx, 120000);

    // Deleting closes the gap: "Alpha Label" moves from kBuiltinCount + 1 down to kBuiltinCount.
    ASSERT_TRUE(DeleteFormW(server_, W(u"ZETA CARD"))) << plat_ErrorName(GetLastError());
    forms = Enum(storage);
    ASSERT_EQ(forms.size(), kBuiltinCount + 1);
    EXPECT_EQ(std::u16string(forms[kBuiltinCount].pName), u"Alpha Label");
    ASSERT_TRUE(Add(u"Zeta Card", 100000, 150000, {0, 0, 100000, 150000}));
    forms = Enum(storage);
    EXPECT_EQ(std::u16string(forms[kBuiltinCount + 1].pName), u"Zeta Card") << "added again: now last";
}

TEST_F(FormsTest, AddFormRefusals) {
    // Has to exist first, as the "MINE" row below collides with it. Its area equals the sheet, so
    // an edge may lie on the border; 1001 on a sheet of 1000 is already refused.
    ASSERT_TRUE(Add(u"Mine", 100000, 100000, {0, 0, 100000, 100000}));
    const std::u16string longest(63, u'x'), tooLong(64, u'x');
    EXPECT_TRUE(Add(longest.c_str(), 1000, 1000, {0, 0, 1000, 1000})) << "63 characters are allowed";
    struct Case {
        const char* what;
        const char16_t* name;
        LONG cx, cy;
        RECTL area;
        DWORD error;
    } cases[] = {
        {"built-in name", u"letter", 1000, 1000, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
        {"user name", u"MINE", 1000, 1000, {0, 0, 1000, 1000}, ERROR_FILE_EXISTS},
        {"empty name", u"", 1000, 1000, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
        {"no name", nullptr, 1000, 1000, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
        {"64 characters", tooLong.c_str(), 1000, 1000, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
        {"zero width", u"New", 0, 1000, {0, 0, 0, 1000}, ERROR_INVALID_FORM_SIZE},
        {"negative height", u"New", 1000, -5, {0, 0, 1000, 0}, ERROR_INVALID_FORM_SIZE},
        {"empty area", u"New", 1000, 1000, {500, 0, 500, 1000}, ERROR_INVALID_FORM_SIZE},
        {"area past the sheet", u"New", 1000, 1000, {0, 0, 1001, 1000}, ERROR_INVALID_FORM_SIZE},
        {"area before the sheet", u"New", 1000, 1000, {-1, 0, 1000, 1000}, ERROR_INVALID_FORM_SIZE},
    };
    for (auto& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(Add(c.name, c.cx, c.cy, c.area)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    }
    // A valid new form, so the level alone is wrong in the first call and the user's rights alone
    // in the second.
    FORM_INFO_1W f{FORM_USER, W(u"New"), {1000, 1000}, {0, 0, 1000, 1000}};
    SetLastError(kPoison);
    EXPECT_FALSE(AddFormW(server_, 2, (LPBYTE)&f));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL) << plat_ErrorName(GetLastError());
    // Comes last because adding a form is denied from here on.
    plat_SetUserIsAdministrator(FALSE);
    SetLastError(kPoison);
    EXPECT_FALSE(AddFormW(server_, 1, (LPBYTE)&f));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << plat_ErrorName(GetLastError());
}

TEST_F(FormsTest, BuiltinFormsCannotBeChangedOrDeleted) {
    FORM_INFO_1W f{FORM_USER, W(u"A4"), {1000, 1000}, {0, 0, 1000, 1000}};
    ASSERT_TRUE(Add(u"Mine", 1000, 1000, {0, 0, 1000, 1000}));
    // The name belongs to an existing form, so the refusal comes from the size: the area reaches
    // 2000 on a sheet 1000 wide.
    FORM_INFO_1W bad{FORM_USER, W(u"Mine"), {1000, 1000}, {0, 0, 2000, 1000}};
    struct Case {
        const char* what;
        BOOL result;
        DWORD error;
    };
    // The form call runs while its Case is being built, before this body starts, so GetLastError
    // still holds that call's error. Each use must set the marker first.
    auto check = [](const Case& c) {
        EXPECT_FALSE(c.result) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what << ": expected " << plat_ErrorName(c.error) << ", got "
                                           << plat_ErrorName(GetLastError());
    };
    SetLastError(kPoison);
    check({"delete built-in", DeleteFormW(server_, W(u"a4")), ERROR_INVALID_PARAMETER});
    SetLastError(kPoison);
    check({"set built-in", SetFormW(server_, W(u"A4"), 1, (LPBYTE)&f), ERROR_INVALID_PARAMETER});
    SetLastError(kPoison);
    check({"delete unknown", DeleteFormW(server_, W(u"Nothing")), ERROR_INVALID_FORM_NAME});
    SetLastError(kPoison);
    check({"set unknown", SetFormW(server_, W(u"Nothing"), 1, (LPBYTE)&f), ERROR_INVALID_FORM_NAME});
    SetLastError(kPoison);
    check({"set bad size", SetFormW(server_, W(u"Mine"), 1, (LPBYTE)&bad), ERROR_INVALID_FORM_SIZE});
    plat_SetUserIsAdministrator(FALSE);
    SetLastError(kPoison);
    // "Mine" still exists here, so the refusal is about rights and not about an unknown name.
    check({"delete as a user", DeleteFormW(server_, W(u"Mine")), ERROR_ACCESS_DENIED});
}

TEST_F(FormsTest, DamagedUserFormsArePassedOver) {
    ASSERT_TRUE(Add(u"Good", 1000, 1000, {0, 0, 1000, 1000}));
    HKEY k = nullptr;
    // User forms are stored as values under this key, named after the form, so the test can plant
    // damaged ones without going through AddFormW.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms", 0,
                            KEY_ALL_ACCESS, &k),
              0);
    const BYTE shortValue[] = {1, 2, 3};
    // Right type but just 3 bytes long; the next value has the wrong type, its 4 bytes being "x"
    // and a terminator in UTF-16.
    RegSetValueExW(k, u"Broken", 0, REG_BINARY, shortValue, sizeof shortValue);
    RegSetValueExW(k, u"Text", 0, REG_SZ, (const BYTE*)u"x", 4);
    RegCloseKey(k);
    std::vector<BYTE> storage;
    std::vector<FORM_INFO_1W> forms = Enum(storage);
    // Neither damaged value is counted, and the enumeration still succeeds with the intact form.
    ASSERT_EQ(forms.size(), kBuiltinCount + 1);
    EXPECT_EQ(std::u16string(forms[kBuiltinCount].pName), u"Good");
    BYTE buf[256];
    DWORD needed = 0;
    SetLastError(kPoison);
    // Lookup by name skips the damaged value as well and answers as for a form that does not
    // exist.
    EXPECT_FALSE(GetFormW(server_, W(u"Broken"), 1, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME) << plat_ErrorName(GetLastError());
}

} // namespace
