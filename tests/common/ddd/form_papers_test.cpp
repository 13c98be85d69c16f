// Spooler forms and DDD papers: the form list and its checks, form numbers
// to names and built-in tests, DDD paper ids over the sample models and a
// model of this file's own, form records and sizes in tenths of a
// millimetre, and a spooler that refuses.
#include "cddd_testbed.h"
#include "form_papers.h"

#include <cstring>

using namespace cdddtest;
using mrltest::kPoison;

namespace {

// FORMPAP.DDD: a model whose paper-size setting does not offer A4 (9) but
// has a paper of its own named "A4"; Letter (1) is offered under another
// name; "Office Sheet" matches a user form; a paper without a name stands
// before "Executive", which the name walk therefore never reaches.
constexpr const char* kFormModel = R"(unchecked
file main
  base "FORMPAP"
  version "DDD Version:1.0.0"
  format 0x0500
  model "MRL Test Forms"

option 8 "Paper size"
  method list
  default 1
  item "US Letter"
    ref paper 1
    value short 1
  item "A4"
    ref paper 301
    value short 301
  item "Office Sheet"
    ref paper 302
    value short 302
  item "Nameless"
    ref paper 303
    value short 303
  item "Executive"
    ref paper 304
    value short 304

paper 1 "US Letter"
  size 1
  imageable 1
  margins 2
paper 301 "A4"
  size 1
  imageable 1
  margins 2
paper 302 "Office Sheet"
  size 1
  imageable 1
  margins 2
paper 303 ""
  size 1
  imageable 1
  margins 2
paper 304 "Executive"
  size 1
  imageable 1
  margins 2

sizedata 1 lower 2100 2970 upper 2100 2970
sizedata 2 lower 40 40 upper 40 40
)";

// The built-in forms: form n is paper size n; user forms follow.
constexpr DWORD kBuiltinForms = 118;
// Numbers count from 1, while the spooler's array counts from 0, so form n is read as forms[n -
// 1]: A4 (9) sits at index 8. kBuiltinForms (118) is therefore both the number of the last
// built-in form and the index of the first user form, whose number is 119.
constexpr DWORD kA3 = 8, kA4 = 9, kA4Small = 10, kLegal = 5, kLetter = 1, kExecutive = 7, kA6 = 70;

// Fixture for the tests below. User forms take their numbers from the order of the AddUserForm
// calls, so a test that names kBuiltinForms + 1, + 2 and so on depends on that order; inserting a
// call in between shifts the later numbers.
class FormTest : public PrinterModelTest {
protected:
    // Adds a user form (thousandths of a millimetre); its number is the
    // next after the forms already there.
    static void AddUserForm(HANDLE printer, const char16_t* name, LONG cx, LONG cy, RECTL area) {
        // FORM_INFO_1W declares its name as a writable LPWSTR, hence the const_cast. The fields
        // are flags, name, size and imageable area, in that order.
        FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, area};
        // A fatal assertion returns only from this helper. The calling test is marked as failed
        // but goes on without the form, so later mismatches in form numbers may follow from this
        // one.
        ASSERT_TRUE(AddFormW(printer, 1, (LPBYTE)&form)) << plat_ErrorName(GetLastError());
    }
    // For tests that care only about the name: a sheet of 200 x 250 mm whose imageable area is the
    // whole sheet.
    static void AddUserForm(HANDLE printer, const char16_t* name) {
        AddUserForm(printer, name, 200000, 250000, RECTL{0, 0, 200000, 250000});
    }

    // A printer of FORMPAP.DDD, compiled by the build's dddc into the
    // driver directory.
    HANDLE InstallFormModel() {
        // The driver directory has to be in place before the compiler writes its output there. A
        // null handle from any step is caught by the caller's ASSERT_TRUE.
        if (!mrltest::LinkDriverDirectory()) return nullptr;
        WriteWinFile(u"C:\\src\\formpap.ddds", kFormModel);
        std::string messages;
        int status =
            mrltest::CompileDdd(u"C:\\src\\formpap.ddds", PLAT_DRIVER_DIRECTORY u"\\FORMPAP.DDD", "", &messages);
        if (status != 0) {
            // ADD_FAILURE is used because the ASSERT macros return without a value and so do not
            // compile in a function that returns a HANDLE. It records the compiler's messages, and
            // the null return then stops the test.
            ADD_FAILURE() << "dddc failed on the form model:\n" << messages;
            return nullptr;
        }
        // No fixture is passed along, unlike for DDMAVAL.DDD, because the compile step has already
        // put the file into the driver directory.
        return InstallModel(u"FORMPAP.DDD");
    }
};

// A form list block as a spooler would fill it: records, then names.
struct ListBlock {
    // The pName pointers point into this buffer. Its size must stay fixed after construction,
    // since a reallocation would leave every name dangling; the test cases therefore change bytes
    // in place only.
    std::vector<BYTE> bytes;
    FORM_INFO_1W* Form(size_t i) { return reinterpret_cast<FORM_INFO_1W*>(bytes.data()) + i; }
    // Works in two passes: the first adds up the size so that the buffer is allocated once, the
    // second copies the names and sets the pointers. For "A4" and "Letter" the size is two records
    // plus (3 + 7) * 2 = 20 bytes of names, terminators included. The block ends exactly at the
    // last terminator, with no slack behind it.
    explicit ListBlock(std::initializer_list<const char16_t*> names) {
        size_t size = names.size() * sizeof(FORM_INFO_1W);
        for (const char16_t* n : names) size += (std::char_traits<char16_t>::length(n) + 1) * sizeof(WCHAR);
        bytes.assign(size, 0);
        // The names start right after the last record. Record sizes are even and each name adds
        // whole WCHARs, so every name begins at an even offset.
        size_t at = names.size() * sizeof(FORM_INFO_1W), i = 0;
        for (const char16_t* n : names) {
            size_t chars = std::char_traits<char16_t>::length(n) + 1;
            memcpy(bytes.data() + at, n, chars * sizeof(WCHAR));
            Form(i++)->pName = reinterpret_cast<LPWSTR>(bytes.data() + at);
            at += chars * sizeof(WCHAR);
        }
    }
};

TEST_F(FormTest, TheFormListIsTheSpoolersInItsOrder) {
    HANDLE printer = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_NE(printer, nullptr);
    // The only user form here becomes number 119, so the list is expected to hold 119 records with
    // this one at index 118.
    AddUserForm(printer, u"MRL Office Sheet");

    // The outputs start out poisoned so that a value the function leaves unwritten shows up as a
    // failure and cannot pass for a result.
    FORM_INFO_1W* forms = reinterpret_cast<FORM_INFO_1W*>(kPoison);
    DWORD needed = kPoison, count = kPoison;
    ASSERT_EQ(MyEnumForms(printer, &forms, &needed, &count), FORM_FOUND);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(count, kBuiltinForms + 1);
    // needed is the byte size of the data, and GlobalSize may report more because an allocation
    // can be rounded up; hence "at least" and not "equal".
    EXPECT_GE(GlobalSize(forms), needed);
    EXPECT_TRUE(form_CheckList(forms, needed, count));
    EXPECT_EQ(Text(forms[kA4 - 1].pName), "A4");
    EXPECT_EQ(forms[kA4 - 1].Flags, (DWORD)FORM_BUILTIN);
    EXPECT_EQ(Text(forms[kBuiltinForms].pName), "MRL Office Sheet") << "user forms after the built-in ones";
    EXPECT_EQ(forms[kBuiltinForms].Flags, (DWORD)FORM_USER);
    // The list is a global block that belongs to the caller, and the names lie inside it, so this
    // one call releases both.
    GlobalFree(forms);

    // Refusals leave no block and zero counts.
    struct Case {
        const char* what;
        HANDLE printer;
        const char* inject;
        DWORD error;
        int result;
    } cases[] = {
        {"a spooler that refuses", printer, "EnumFormsW", ERROR_ACCESS_DENIED, FORM_NO_FORMS},
        {"no printer", nullptr, nullptr, 0, FORM_NO_FORMS},
        {"no memory for the list", printer, "GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, FORM_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        if (c.inject) plat_InjectFailure(c.inject, c.error, 1);
        forms = reinterpret_cast<FORM_INFO_1W*>(kPoison);
        needed = count = kPoison;
        int result = MyEnumForms(c.printer, &forms, &needed, &count);
        // Cleared before the checks, so that a fault the call did not use up cannot reach the next
        // case or the calls after the loop.
        plat_ClearFaults();
        EXPECT_EQ(result, c.result) << c.what << ": " << form_ResultName(result);
        EXPECT_EQ(forms, nullptr) << c.what;
        EXPECT_EQ(needed, 0u) << c.what;
        EXPECT_EQ(count, 0u) << c.what;
    }
    // With one output pointer missing the call is refused as a bad argument, whichever of the
    // three it is.
    EXPECT_EQ(MyEnumForms(printer, nullptr, &needed, &count), FORM_BAD_ARGUMENT);
    EXPECT_EQ(MyEnumForms(printer, &forms, nullptr, &count), FORM_BAD_ARGUMENT);
    EXPECT_EQ(MyEnumForms(printer, &forms, &needed, nullptr), FORM_BAD_ARGUMENT);
}

TEST_F(FormTest, AnAnswerWhoseCountOrNamesLeaveTheBlockIsRefused) {
    // Static, so that the lambdas below can use it without a capture; only lambdas without
    // captures convert to the plain function pointer in Case.
    static const WCHAR kOutside[] = u"Outside";
    struct Case {
        const char* what;
        void (*damage)(ListBlock&);
        // The count handed to the check, independent of the two records the block really holds. A
        // count of 1 is still sound, as the first record and its name lie inside. A count of 20 is
        // not: with 40-byte records on a 64-bit build it claims 800 bytes of a block of 100.
        DWORD count;
        bool sound;
    } cases[] = {
        {"a sound list", [](ListBlock&) {}, 2, true},
        {"one record of two", [](ListBlock&) {}, 1, true},
        {"no record", [](ListBlock&) {}, 0, false},
        {"more records than the block holds", [](ListBlock&) {}, 20, false},
        {"a NULL name", [](ListBlock& b) { b.Form(1)->pName = nullptr; }, 2, false},
        {"a name outside the block", [](ListBlock& b) { b.Form(0)->pName = const_cast<LPWSTR>(kOutside); }, 2, false},
        {"a name at an odd byte", [](ListBlock& b) { b.Form(0)->pName = (LPWSTR)((BYTE*)b.Form(0)->pName + 1); },
         2, false},
        {"a name without a terminator", [](ListBlock& b) { b.bytes.back() = 'x'; b.bytes[b.bytes.size() - 2] = 'x'; },
         2, false},
    };
    for (const Case& c : cases) {
        // A new block for each case, because the damage is done in place. "Letter" comes last, so
        // overwriting the final two bytes removes its terminator and a scan of the name would run
        // to the end of the block.
        ListBlock block({u"A4", u"Letter"});
        c.damage(block);
        EXPECT_EQ(form_CheckList(block.bytes.data(), (DWORD)block.bytes.size(), c.count), c.sound) << c.what;
    }
    // A null block is refused even though the size and count given with it look plausible.
    EXPECT_FALSE(form_CheckList(nullptr, 100, 1));
}

TEST_F(FormTest, FormNumbersGiveNamesAndBuiltinTests) {
    HANDLE printer = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_NE(printer, nullptr);
    // Becomes form 119, the first number past the built-in range. The cases cover both edges: 118
    // is the last built-in form, 119 exists but is not built in, and 120 does not exist.
    AddUserForm(printer, u"MRL Office Sheet");
    struct Case {
        DWORD form;
        int result;
        const char* name;
        BOOL builtin;
    } cases[] = {
        {kLetter, FORM_FOUND, "Letter", TRUE},
        {kA4, FORM_FOUND, "A4", TRUE},
        {kBuiltinForms, FORM_FOUND, "PRC Envelope #10 Rotated", TRUE},
        {kBuiltinForms + 1, FORM_FOUND, "MRL Office Sheet", FALSE},
        {kBuiltinForms + 2, FORM_NOT_FOUND, "(null)", FALSE}, // beyond the list
        {0, FORM_BAD_ARGUMENT, "(null)", FALSE},
    };
    for (const Case& c : cases) {
        LPWSTR name = reinterpret_cast<LPWSTR>(kPoison);
        // This function reports a status beside the name, while GetFormNameByID below returns only
        // the name, with null for any failure. Both are held to the same expected text, where
        // "(null)" stands for a null pointer.
        int result = GetDatabaseFormNameByID(printer, c.form, &name);
        EXPECT_EQ(result, c.result) << "form " << c.form << ": " << form_ResultName(result);
        EXPECT_EQ(Text(name), c.name) << "form " << c.form;
        // Each successful call hands over a block the caller must free. After a refusal the
        // pointer is null, and GlobalFree accepts that.
        GlobalFree(name);
        name = GetFormNameByID(printer, c.form);
        EXPECT_EQ(Text(name), c.name) << "form " << c.form;
        GlobalFree(name);
        EXPECT_EQ(IsSystemBuiltinPaperID(printer, c.form), c.builtin) << "form " << c.form;
    }
    // The same error is expected without a name pointer and with one; in the second call the
    // poisoned pointer must also come back as null.
    EXPECT_EQ(GetDatabaseFormNameByID(nullptr, kA4, nullptr), FORM_BAD_ARGUMENT);
    LPWSTR name = reinterpret_cast<LPWSTR>(kPoison);
    EXPECT_EQ(GetDatabaseFormNameByID(nullptr, kA4, &name), FORM_BAD_ARGUMENT);
    EXPECT_EQ(name, nullptr);

    struct ByName {
        const char16_t* name;
        // Form numbers start at 1, so 0 is free to mean that no built-in form has this name.
        DWORD form;
    } byName[] = {
        {u"A4", kA4},
        {u"Reserved48", 48},
        {u"a4", 0},               // case counts
        {u"MRL Office Sheet", 0}, // a user form
        {u"No Such Form", 0},
        {u"", 0},
    };
    for (const ByName& b : byName)
        EXPECT_EQ(GetSystemBuiltinPaperID(printer, b.name), b.form) << Text(b.name);
    EXPECT_EQ(GetSystemBuiltinPaperID(printer, nullptr), 0u);
}

TEST_F(FormTest, TheDescriptionKnowsThePaperIdsItsPaperSizeSettingOffers) {
    HANDLE mono = InstallModel(MRLTEST_MONO_MODEL);
    HANDLE color = InstallModel(MRLTEST_COLOR_MODEL);
    // DDMAVAL.DDD and DDMABAD.DDD are fixtures and not installed models, so their files are passed
    // along with the name.
    HANDLE values = InstallModel(u"DDMAVAL.DDD", {Fixture("DDMAVAL.DDD")});
    HANDLE damaged = InstallModel(u"DDMABAD.DDD", {Fixture("DDMABAD.DDD")});
    HANDLE none = InstallModel(u"");
    ASSERT_TRUE(mono && color && values && damaged && none);
    struct Case {
        const char* what;
        HANDLE printer;
        // The ids are compared with the item values of the model's paper-size setting. Being a
        // known form is not enough: A3 (8) is a built-in form, yet the mono model does not offer
        // it.
        WORD paper;
        BOOL offered;
    } cases[] = {
        {"mono A4", mono, 9, TRUE},
        {"mono custom size", mono, 262, TRUE},
        {"the DEVMODE's custom size is no item value", mono, 256, FALSE},
        {"mono A3", mono, 8, FALSE},
        {"mono A6", mono, 70, FALSE},
        {"colour A6", color, 70, TRUE},
        {"an item that stands for no paper", values, 300, TRUE},
        {"values A4", values, 9, TRUE},
        {"values Legal", values, 5, FALSE},
        {"an Option that cannot be read", damaged, 9, FALSE},
        {"no description", none, 9, FALSE},
        {"no printer", nullptr, 9, FALSE},
    };
    // Compared with TRUE itself, so another nonzero value would fail. A model that cannot be read
    // and a missing printer both count as "not offered" and raise no separate error.
    for (const Case& c : cases) EXPECT_EQ(CheckPaperIDinDDD(c.printer, c.paper), c.offered) << c.what;
}

TEST_F(FormTest, FormNumbersGiveDddPaperIds) {
    HANDLE mono = InstallModel(MRLTEST_MONO_MODEL);
    HANDLE color = InstallModel(MRLTEST_COLOR_MODEL);
    HANDLE values = InstallModel(u"DDMAVAL.DDD", {Fixture("DDMAVAL.DDD")});
    HANDLE damaged = InstallModel(u"DDMABAD.DDD", {Fixture("DDMABAD.DDD")});
    // The form model supplies the cases the sample models lack: Letter offered under another name,
    // A4 present by name only, and a nameless paper in the middle of the list.
    HANDLE own = InstallFormModel();
    HANDLE none = InstallModel(u"");
    ASSERT_TRUE(mono && color && values && damaged && own && none);
    // User forms are the spooler's, the same for every printer.
    AddUserForm(mono, u"MRL Office Sheet");     // form 119
    // "Custom size" is also the name of the mono model's paper 262, so form 120 resolves there by
    // name alone.
    AddUserForm(mono, u"Custom size");          // form 120
    AddUserForm(mono, u"Office Sheet");         // form 121
    // These follow the order of the three calls above: 119, 120 and 121. kOwnOffice + 1 is then
    // 122, the first number without a form.
    constexpr DWORD kOffice = kBuiltinForms + 1, kCustom = kBuiltinForms + 2, kOwnOffice = kBuiltinForms + 3;

    // The rows expect two steps: a built-in form whose number the setting offers gives that
    // number; anything else is looked up by name among the model's papers. In the form model,
    // Letter gives 1 although its paper is called "US Letter". A4 (9) is not offered, but the name
    // "A4" leads to 301. Executive (7) is not offered either, and the walk stops at nameless paper
    // 303 before it reaches 304.
    struct Case {
        const char* what;
        HANDLE printer;
        DWORD form;
        int result;
        WORD paper;
    } cases[] = {
        {"a built-in form the model offers", mono, kA4, FORM_FOUND, 9},
        {"the colour model's A6", color, kA6, FORM_FOUND, 70},
        {"offered under another name: names are not compared", own, kLetter, FORM_FOUND, 1},
        {"not offered, but a paper of its name", own, kA4, FORM_FOUND, 301},
        {"a built-in form the model lacks", mono, kA3, FORM_NOT_FOUND, 0},
        {"a built-in form named like no paper", mono, kA4Small, FORM_NOT_FOUND, 0},
        {"a user form named like no paper", mono, kOffice, FORM_NOT_FOUND, 0},
        {"a user form named like a paper", mono, kCustom, FORM_FOUND, 262},
        {"a user form of the own model", own, kOwnOffice, FORM_FOUND, 302},
        {"a paper without a name ends the walk", own, kExecutive, 0, 0},
        // A read that fails ends the walk with its status: a missing record
        // reads as not found; a failure as 0, never as its 1 (found).
        {"an item that stands for no record", values, kLegal, DDD_ERR_NOT_FOUND, 0},
        {"an Option that cannot be read", damaged, kA4Small, 0, 0},
        {"form 0", mono, 0, FORM_BAD_ARGUMENT, 0},
        {"beyond the list", mono, kOwnOffice + 1, FORM_BAD_ARGUMENT, 0},
        {"no description", none, kA4, FORM_BAD_ARGUMENT, 0},
        {"no printer", nullptr, kA4, FORM_BAD_ARGUMENT, 0},
    };
    for (const Case& c : cases) {
        // Every refused case expects 0 here, so the function must clear the output and not merely
        // leave it alone.
        WORD paper = (WORD)kPoison;
        int result = form_GetPaperIDByFormID(c.printer, c.form, &paper);
        EXPECT_EQ(result, c.result) << c.what << ": " << form_ResultName(result);
        EXPECT_EQ(paper, c.paper) << c.what;
    }
    EXPECT_EQ(form_GetPaperIDByFormID(mono, kA4, nullptr), FORM_BAD_ARGUMENT);
}

TEST_F(FormTest, FormRecordsCarryTheirWholeName) {
    HANDLE printer = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_NE(printer, nullptr);
    const std::u16string longName(63, u'N'); // the longest name the spooler takes
    // Four unequal margins, so that mixed-up edges of the imageable area would be noticeable in
    // the record.
    AddUserForm(printer, u"MRL Office Sheet", 200000, 250000, RECTL{5000, 6000, 195000, 244000});
    AddUserForm(printer, longName.c_str());

    struct Case {
        DWORD form;
        std::u16string name;
        DWORD flags;
        LONG cx, cy;
        // 64 in the last row is the 63 characters of the long name plus its terminator. The
        // shorter names still expect FORM_NAME_ROOM characters, however little of it they fill.
        SIZE_T room; // characters of name room in the block, at least
    } cases[] = {
        {kA4, u"A4", FORM_BUILTIN, 210000, 297000, FORM_NAME_ROOM},
        {kBuiltinForms + 1, u"MRL Office Sheet", FORM_USER, 200000, 250000, FORM_NAME_ROOM},
        {kBuiltinForms + 2, longName, FORM_USER, 200000, 250000, 64},
    };
    for (const Case& c : cases) {
        FORM_INFO_1W* form = reinterpret_cast<FORM_INFO_1W*>(kPoison);
        int result = GetDatabaseFormsByID(printer, c.form, &form);
        ASSERT_EQ(result, FORM_FOUND) << "form " << c.form << ": " << form_ResultName(result);
        // The name pointer must lead into the same block, directly behind the record. This is what
        // lets a single GlobalFree release the record and its name together.
        EXPECT_EQ(form->pName, reinterpret_cast<LPWSTR>(form + 1)) << "the name follows the record";
        EXPECT_GE(GlobalSize(form), sizeof(FORM_INFO_1W) + c.room * sizeof(WCHAR)) << "form " << c.form;
        EXPECT_EQ(std::u16string(form->pName), c.name) << "form " << c.form;
        EXPECT_EQ(form->Flags, c.flags);
        EXPECT_EQ(form->Size.cx, c.cx);
        EXPECT_EQ(form->Size.cy, c.cy);
        GlobalFree(form);

        // The same form is fetched once more by name and must give the same record, although the
        // two functions ask the spooler in different ways.
        form = reinterpret_cast<FORM_INFO_1W*>(kPoison);
        result = GetDatabaseFormsByName(printer, c.name.c_str(), &form);
        ASSERT_EQ(result, FORM_FOUND) << "form " << c.form << ": " << form_ResultName(result);
        EXPECT_EQ(std::u16string(form->pName), c.name);
        EXPECT_EQ(form->Flags, c.flags);
        EXPECT_EQ(form->Size.cx, c.cx);
        GlobalFree(form);
    }

    // Form 200 and "No Such Form" do not exist; the injected faults hit the
    // enumeration (by number) and GetFormW (by name) of form 9, "A4".
    struct Refusal {
        const char* what;
        const char* injectById;
        const char* injectByName;
        DWORD error;
        int byId, byName;
    } refusals[] = {
        {"no such form", nullptr, nullptr, 0, FORM_NOT_FOUND, FORM_NOT_FOUND},
        // Any refused size query of GetFormW reads as no such form.
        {"a spooler that refuses", "EnumFormsW", "GetFormW", ERROR_ACCESS_DENIED, FORM_NO_FORMS, FORM_NOT_FOUND},
        {"no memory", "GlobalAlloc", "GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, FORM_BAD_ARGUMENT, FORM_BAD_ARGUMENT},
    };
    for (const Refusal& r : refusals) {
        FORM_INFO_1W* form = reinterpret_cast<FORM_INFO_1W*>(kPoison);
        if (r.injectById) plat_InjectFailure(r.injectById, r.error, 1);
        // A row without a fault asks for a form that does not exist; a row with one asks for A4,
        // which does, so that the refusal can only come from the injected fault.
        EXPECT_EQ(GetDatabaseFormsByID(printer, r.injectById ? kA4 : 200, &form), r.byId) << r.what;
        EXPECT_EQ(form, nullptr) << r.what;
        // Cleared between the two lookups, so that the fault meant for the lookup by number cannot
        // also hit the one by name.
        plat_ClearFaults();
        form = reinterpret_cast<FORM_INFO_1W*>(kPoison);
        if (r.injectByName) plat_InjectFailure(r.injectByName, r.error, 1);
        EXPECT_EQ(GetDatabaseFormsByName(printer, r.injectByName ? u"A4" : u"No Such Form", &form), r.byName)
            << r.what;
        EXPECT_EQ(form, nullptr) << r.what;
        plat_ClearFaults();
    }
    // Here only the status is checked: form 0, a null printer, a null name and a null output
    // pointer are all bad arguments.
    FORM_INFO_1W* form = nullptr;
    EXPECT_EQ(GetDatabaseFormsByID(printer, 0, &form), FORM_BAD_ARGUMENT);
    EXPECT_EQ(GetDatabaseFormsByID(nullptr, kA4, &form), FORM_BAD_ARGUMENT);
    EXPECT_EQ(GetDatabaseFormsByID(printer, kA4, nullptr), FORM_BAD_ARGUMENT);
    EXPECT_EQ(GetDatabaseFormsByName(printer, nullptr, &form), FORM_BAD_ARGUMENT);
    EXPECT_EQ(GetDatabaseFormsByName(nullptr, u"A4", &form), FORM_BAD_ARGUMENT);
    EXPECT_EQ(GetDatabaseFormsByName(printer, u"A4", nullptr), FORM_BAD_ARGUMENT);
}

TEST_F(FormTest, FormSizesInTenthsOfAMillimetre) {
    HANDLE printer = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_NE(printer, nullptr);
    // Sizes chosen to show truncation: 211999 / 100 gives 2119 where rounding would give 2120, and
    // 4299 / 100 gives 42 and not 43. The right and bottom edges are cut the same way, 207766 to
    // 2077 and 292768 to 2927.
    AddUserForm(printer, u"MRL Edges", 211999, 297001, RECTL{4233, 4299, 207766, 292768});
    // Its length of 7000000 / 100 = 70000 tenths does not fit a WORD, which ends at 65535. The
    // whole form is then refused and all six values are 0, even the width of 2100 that would fit.
    AddUserForm(printer, u"MRL Banner", 210000, 7000000, RECTL{0, 0, 210000, 7000000}); // 70 m
    // The banner is the last form in the list, so kBanner + 1 (121) serves as a number that does
    // not exist.
    constexpr DWORD kEdges = kBuiltinForms + 1, kBanner = kBuiltinForms + 2;
    struct Case {
        // A name, when given, decides and the number is ignored; with a null name the number
        // decides, and then 0 is a bad argument.
        const char16_t* name;
        DWORD form;
        int result;
        WORD w, h, l, t, r, b;
    } cases[] = {
        {u"A4", 0, FORM_FOUND, 2100, 2970, 0, 0, 2100, 2970},
        {nullptr, kA4, FORM_FOUND, 2100, 2970, 0, 0, 2100, 2970},
        {u"A3", kA4, FORM_FOUND, 2970, 4200, 0, 0, 2970, 4200}, // the name wins
        {nullptr, 26, FORM_FOUND, 8636, 11176, 0, 0, 8636, 11176},  // E size sheet, 34 x 44 in
        {u"MRL Edges", 0, FORM_FOUND, 2119, 2970, 42, 42, 2077, 2927}, // remainders dropped
        {nullptr, kEdges, FORM_FOUND, 2119, 2970, 42, 42, 2077, 2927},
        {u"MRL Banner", 0, FORM_NO_FORMS, 0, 0, 0, 0, 0, 0}, // beyond 16 bits of 0.1 mm
        {nullptr, kBanner + 1, FORM_NOT_FOUND, 0, 0, 0, 0, 0, 0},
        {u"No Such Form", 0, FORM_NOT_FOUND, 0, 0, 0, 0, 0, 0},
        {nullptr, 0, FORM_BAD_ARGUMENT, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Order of the six outputs: width, height, left, top, right, bottom. Right and bottom are
        // positions measured from the sheet's origin, not margin widths: a full A4 sheet gives
        // 2100 and 2970.
        WORD v[6];
        for (WORD& x : v) x = (WORD)kPoison;
        int result = form_GetPaperSize(printer, c.name, c.form, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        std::string what = c.name ? Text(c.name) : "form " + std::to_string(c.form);
        EXPECT_EQ(result, c.result) << what << ": " << form_ResultName(result);
        const WORD want[6] = {c.w, c.h, c.l, c.t, c.r, c.b};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], want[i]) << what << " value " << i;
    }
    // One variable can stand in for five outputs because only the status matters; the sixth
    // pointer is null and must be refused.
    WORD v = 0;
    EXPECT_EQ(form_GetPaperSize(printer, u"A4", 0, &v, &v, &v, &v, &v, nullptr), FORM_BAD_ARGUMENT);
}

TEST_F(FormTest, ASpoolerThatRefusesItsFormsAnswersNothing) {
    HANDLE printer = InstallModel(MRLTEST_MONO_MODEL);
    ASSERT_NE(printer, nullptr);
    // With -1 the refusal has to last through all the calls below, not just the first. It is
    // injected after the fatal assertions, and the checks that follow are non-fatal, so
    // plat_ClearFaults at the end is reached even when one of them fails.
    plat_InjectFailure("EnumFormsW", ERROR_ACCESS_DENIED, -1);
    LPWSTR name = reinterpret_cast<LPWSTR>(kPoison);
    EXPECT_EQ(GetDatabaseFormNameByID(printer, kA4, &name), FORM_NO_FORMS);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(GetFormNameByID(printer, kA4), nullptr);
    EXPECT_FALSE(IsSystemBuiltinPaperID(printer, kA4));
    EXPECT_EQ(GetSystemBuiltinPaperID(printer, u"A4"), 0u);
    WORD paper = (WORD)kPoison;
    // The spooler's refusal does not come through as FORM_NO_FORMS here: without a name for the
    // form the function reports a bad argument, and the paper id is still set to 0.
    EXPECT_EQ(form_GetPaperIDByFormID(printer, kA4, &paper), FORM_BAD_ARGUMENT) << "a form without a name";
    EXPECT_EQ(paper, 0);
    WORD v[6];
    EXPECT_EQ(form_GetPaperSize(printer, nullptr, kA4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), FORM_NO_FORMS);
    // The one form query that still succeeds, since the fault covers only EnumFormsW. The same A4
    // asked for by number, one line earlier, goes through the enumeration and fails.
    EXPECT_EQ(form_GetPaperSize(printer, u"A4", 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), FORM_FOUND)
        << "a form by name asks GetFormW";
    EXPECT_EQ(CheckPaperIDinDDD(printer, 9), TRUE) << "the description needs no forms";
    plat_ClearFaults();
}

} // namespace
