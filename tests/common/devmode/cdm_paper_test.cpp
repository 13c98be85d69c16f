// Papers of a DEVMODE: the searches by size, id and name as a table over the
// built-in forms, user forms, the fixture's papers and the samples'; the
// user-defined slots and their names; the custom-size range; the paper
// fields written after a search, from an application's DEVMODE, in place and
// from the printer's own DEVMODE; and the form name of a paper.
#include "cdm_papermodel.h"

#include "cdm_paper.h"
#include "ddm_ids.h"

#include <functional>

using namespace cdmtest;
using mrltest::kPoison;

namespace {

// The built-in forms: form n is paper size n; user forms follow.
constexpr WORD kLetter = 1, kA3 = 8, kA4 = 9, kA4Small = 10, kA5 = 11, kB5 = 13, kA6 = 70;
// The user forms SetUp adds, in this order after the 118 built-in ones.
constexpr WORD kOfficeSheet = 119; // 200 x 250 mm, a paper of the fixture by name
constexpr WORD kCard = 120;        // 130 x 180 mm, a paper of the fixture by name
// The form measures 130.4 x 180.3 mm against 130 x 180 mm, so it is 0.4 and 0.3 mm off. A search
// that ends here by id or name is therefore expected to answer with "Card".
constexpr WORD kBigCard = 121;     // the size of "Card" within 1 mm, a name the fixture does not know
// In tenths of a millimetre it is 1230 x 2340, inside the fixture's range of 896 to 2966 across
// and 1406 to 4336 down.
constexpr WORD kOddSheet = 122;    // in the custom-size range, no paper's size
// It comes to 4000 x 6000 where the range ends at 2966 x 4336, so neither a paper nor a custom
// size can stand for it.
constexpr WORD kHugeSheet = 123;   // beyond the custom-size range
// 124 is "User Defined3", the form of slot 2 (no test names it).
constexpr WORD kLongName = 125;    // a name dmFormName cannot hold, in the custom-size range
constexpr WORD kNoForm = 500;

// A paper as the tests write it: a name of NULL is none.
struct Paper {
    // Sizes are in tenths of a millimetre, so A4 is 2100 x 2970. Width comes before length here,
    // whereas a DEVMODE stores the length first. The name is a borrowed pointer.
    WORD id, width, length;
    const char16_t* name;
};

// The fixture adds forms to the spooler that differ in what the description makes of them: known
// by name, known by size only, a custom size, or none of these.
class CdmPaperTest : public PaperModelTest {
public: // the case tables' makers use the defaults
    // The order of the calls gives the forms their numbers, 119 to 125, on which the constants
    // above rest. Moving a call or putting one in between shifts the numbers after it.
    void SetUp() override {
        PaperModelTest::SetUp();
        AddForm(u"Office Sheet", 200000, 250000);
        AddForm(u"Card", 130000, 180000);
        AddForm(u"Big Card", 130400, 180300);
        AddForm(u"Odd Sheet", 123000, 234000);
        AddForm(u"Huge Sheet", 400000, 600000);
        AddForm(u"User Defined3", 150000, 200000);
        AddForm(u"A form whose name is longer than dmFormName", 150000, 200000);
    }
    void AddForm(const char16_t* name, LONG cx, LONG cy) {
        // The spooler takes sizes in thousandths of a millimetre, a hundred times finer than a
        // DEVMODE: 200000 here is 2000 there. The imageable area is the whole sheet. The cast is
        // needed because the structure's name member is not const.
        FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
        ASSERT_TRUE(AddFormW(printer_, 1, (LPBYTE)&form)) << plat_ErrorName(GetLastError());
    }
    // A printer of the fixture model whose own DEVMODE holds Letter.
    HANDLE LetterPrinter() {
        TRVDEVMODE own = defaults_;
        // Id, length, width and name are changed together, so that the printer's paper agrees with
        // itself. The tests that fall back on it compare all four.
        Put(DDM_PAPERSIZE, kLetter, &own, nullptr);
        Put(DDM_PAPERLENGTH, 2794, &own, nullptr);
        Put(DDM_PAPERWIDTH, 2159, &own, nullptr);
        PutText(DDM_FORMNAME, u"Letter", &own, nullptr);
        mrltest::TestPrinter p = ModelPrinter(u"CDMPAPER.DDD", {Fixture("CDMPAPER.DDD")});
        // The name differs from that of the fixture's printer, so the two can stand side by side
        // with the same model, one with a DEVMODE of its own and one without.
        p.name = u"MRL Letter Printer";
        p.devMode = &own.dmPublic;
        return Install(p);
    }
    // The paper fields of a DEVMODE.
    static Paper PaperOf(TRVDEVMODE* dm, std::u16string* name) {
        *name = mrltest::U16(String(DDM_FORMNAME, dm, nullptr));
        // The returned Paper points into the caller's string, so that string must outlive it and
        // must not be changed while the Paper is in use.
        return {(WORD)Number(DDM_PAPERSIZE, dm, nullptr), (WORD)Number(DDM_PAPERWIDTH, dm, nullptr),
                (WORD)Number(DDM_PAPERLENGTH, dm, nullptr), name->c_str()};
    }
    static void ExpectPaper(const Paper& got, const Paper& want, const std::string& what) {
        EXPECT_EQ(got.id, want.id) << what;
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.length, want.length) << what;
        EXPECT_EQ(Text(got.name), Text(want.name)) << what;
    }
};

TEST_F(CdmPaperTest, SearchesFindTheFormTheDescriptionCanPrint) {
    CdddHandle* color = OpenColor();
    CdddHandle* mono = OpenMono();
    ASSERT_TRUE(color && mono);
    // The kinds can be combined. With the size among them, id and name only choose between forms
    // of that size; without it the id is tried first and then the name.
    constexpr DWORD S = CDM_SEARCH_SIZE, I = CDM_SEARCH_ID, N = CDM_SEARCH_NAME;
    struct Case {
        const char* what;
        CdddHandle* model;
        // A4 and A4 Small are both 2100 x 2970. A size search alone gives A4, and the wanted id or
        // name 'A4 Small' tips it to the other. If the wanted id is no paper of the description,
        // as 55 is not, the answer is A4 again.
        Paper wanted;
        DWORD kinds;
        // Slot names are compared as prefixes. With "A4 S" stored, the wanted "A4 Small" begins
        // with it, so the name is not used and the size alone gives A4.
        const char16_t* slotName; // slot 0's display name in the printer data; NULL: none stored
        bool found;
        // A custom size comes back as DMPAPER_USER with its dimensions and no name. By id, a
        // built-in form is returned even if the description lacks it, as A6 here, but a user form
        // has to be matched: "Big Card" becomes "Card" by its size, "Odd Sheet" a custom size, and
        // "Huge Sheet" nothing.
        Paper result;
    } cases[] = {
        // By size: among the forms of the size, the first the description knows.
        {"A4 by size", model_, {0, 2100, 2970, nullptr}, S, nullptr, true, {kA4, 2100, 2970, u"A4"}},
        {"within 1 mm", model_, {0, 2103, 2968, nullptr}, S, nullptr, true, {kA4, 2100, 2970, u"A4"}},
        {"crosswise", model_, {0, 2970, 2100, nullptr}, S, nullptr, true, {kA4, 2100, 2970, u"A4"}},
        {"the wanted id first", model_, {kA4Small, 2100, 2970, nullptr}, S | I, nullptr, true,
         {kA4Small, 2100, 2970, u"A4 Small"}},
        {"the wanted id only when known", model_, {55, 2100, 2970, nullptr}, S | I, nullptr, true,
         {kA4, 2100, 2970, u"A4"}},
        {"the wanted name", model_, {0, 2100, 2970, u"A4 Small"}, S | N, nullptr, true,
         {kA4Small, 2100, 2970, u"A4 Small"}},
        // An empty slot name is the prefix of every name: it must not turn
        // name matching off (slot names are empty in zeroed printer data).
        {"empty slot names match nothing", model_, {0, 2100, 2970, u"A4 Small"}, S | N, u"", true,
         {kA4Small, 2100, 2970, u"A4 Small"}},
        {"a name beginning with a slot's name is not matched", model_, {0, 2100, 2970, u"A4 Small"}, S | N,
         u"A4 S", true, {kA4, 2100, 2970, u"A4"}},
        {"a user form the description knows", model_, {0, 2000, 2500, nullptr}, S, nullptr, true,
         {kOfficeSheet, 2000, 2500, u"Office Sheet"}},
        {"no known form: a custom size in range", model_, {0, 1234, 2345, nullptr}, S | I | N, nullptr, true,
         {DMPAPER_USER, 1234, 2345, nullptr}},
        {"the custom range's bounds included", model_, {0, 896, 1406, nullptr}, S, nullptr, true,
         {DMPAPER_USER, 896, 1406, nullptr}},
        {"just below the range", model_, {0, 895, 1406, nullptr}, S, nullptr, false, {}},
        {"beyond the range", model_, {0, 4000, 6000, nullptr}, S, nullptr, false, {}},
        {"a size search decides alone", model_, {kA4, 4000, 6000, u"A4"}, S | I | N, nullptr, false, {}},
        // By id, then by name.
        {"a built-in form by id", model_, {kA4, 0, 0, nullptr}, I, nullptr, true, {kA4, 2100, 2970, u"A4"}},
        {"a built-in form the description lacks", model_, {kA6, 0, 0, nullptr}, I, nullptr, true,
         {kA6, 1050, 1480, u"A6"}},
        {"a user form known by name", model_, {kCard, 0, 0, nullptr}, I, nullptr, true,
         {kCard, 1300, 1800, u"Card"}},
        {"a user form of a known paper's size", model_, {kBigCard, 0, 0, nullptr}, I, nullptr, true,
         {kCard, 1300, 1800, u"Card"}},
        {"a user form in the custom range", model_, {kOddSheet, 0, 0, nullptr}, I, nullptr, true,
         {DMPAPER_USER, 1230, 2340, nullptr}},
        {"a user form beyond it", model_, {kHugeSheet, 0, 0, nullptr}, I, nullptr, false, {}},
        {"a form whose name does not fit", model_, {kLongName, 0, 0, nullptr}, I, nullptr, true,
         {DMPAPER_USER, 1500, 2000, nullptr}},
        {"no such form", model_, {kNoForm, 0, 0, nullptr}, I, nullptr, false, {}},
        {"form 0", model_, {0, 0, 0, nullptr}, I, nullptr, false, {}},
        {"by name", model_, {0, 0, 0, u"Big Card"}, N, nullptr, true, {kCard, 1300, 1800, u"Card"}},
        {"by name after a failed id", model_, {kNoForm, 0, 0, u"Office Sheet"}, I | N, nullptr, true,
         {kOfficeSheet, 2000, 2500, u"Office Sheet"}},
        {"names compare exactly", model_, {0, 0, 0, u"office sheet"}, N, nullptr, false, {}},
        {"an empty name", model_, {0, 0, 0, u""}, N, nullptr, false, {}},
        {"no kind", model_, {kA4, 2100, 2970, u"A4"}, 0, nullptr, false, {}},
        // The samples: paper 262's imageable size with its margins is the custom range.
        {"colour: A6 by size", color, {0, 1050, 1480, nullptr}, S, nullptr, true, {kA6, 1050, 1480, u"A6"}},
        {"colour: a custom size", color, {0, 1234, 2345, nullptr}, S, nullptr, true,
         {DMPAPER_USER, 1234, 2345, nullptr}},
        {"colour: the custom range's upper bounds", color, {0, 2970, 4320, nullptr}, S, nullptr, true,
         {DMPAPER_USER, 2970, 4320, nullptr}},
        {"colour: beyond the custom range", color, {0, 2971, 4320, nullptr}, S, nullptr, false, {}},
        {"colour: B5 by name", color, {0, 0, 0, u"B5 (JIS)"}, N, nullptr, true, {kB5, 1820, 2570, u"B5 (JIS)"}},
        {"mono: A3 by size", mono, {0, 2970, 4200, nullptr}, S, nullptr, false, {}},
        {"mono: A3 by id, a built-in form", mono, {kA3, 0, 0, nullptr}, I, nullptr, true,
         {kA3, 2970, 4200, u"A3"}},
        {"mono: A5 by id", mono, {kA5, 0, 0, nullptr}, I, nullptr, true, {kA5, 1480, 2100, u"A5"}},
    };
    for (const Case& c : cases) {
        // The printer data start zeroed for each case, so a slot name stored by one case cannot
        // influence the next.
        PrinterData pd = {};
        if (c.slotName) PutText(DDM_USERPAPER_NAME, c.slotName, nullptr, &pd);
        CdmPaperDesc wanted = {c.wanted.id, c.wanted.width, c.wanted.length, const_cast<LPWSTR>(c.wanted.name)};
        // The output starts out as poison, the name pointer included. A search that fails without
        // setting the name to null would be noticed, and the free below must not be handed a stray
        // pointer.
        CdmPaperDesc found = {(WORD)kPoison, (WORD)kPoison, (WORD)kPoison, reinterpret_cast<LPWSTR>(kPoison)};
        int r = cdmFormSearchFromPaperInfo(c.model, printer_, &pd, &wanted, c.kinds, &found);
        EXPECT_EQ(r, c.found ? 1 : 0) << c.what;
        if (r) {
            ExpectPaper({found.id, found.width, found.length, found.formName}, c.result, c.what);
        } else {
            EXPECT_EQ(found.formName, nullptr) << c.what << ": nothing to free";
        }
        // The name found belongs to the caller and is released here. The call is made after a
        // failed search too, where the name is null, and must leave null in both cases.
        cdmPaperDescFree(&found);
        EXPECT_EQ(found.formName, nullptr);
    }

    // A spooler that cannot list its forms, or no memory for the list: not found.
    CdmPaperDesc wanted = {kA4, 2100, 2970, nullptr}, found = {};
    // A4 by id is found in the table above with the same model and printer, so the 0 here comes
    // from the injected fault. The faults are cleared before the next round, so each round meets
    // its own.
    for (const char* fault : {"EnumFormsW", "GlobalAlloc"}) {
        plat_InjectFailure(fault, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(cdmFormSearchFromPaperInfo(model_, printer_, pd_.get(), &wanted, CDM_SEARCH_ID, &found), 0)
            << fault;
        plat_ClearFaults();
        EXPECT_EQ(found.formName, nullptr) << fault;
    }
    // The wanted size is A4, which the forms do contain. Without a model none of them counts as
    // known, and there is no custom range to fall back on either.
    EXPECT_EQ(cdmFormSearchFromPaperInfo(nullptr, printer_, pd_.get(), &wanted, CDM_SEARCH_SIZE, &found), 0)
        << "no description knows a name";
    EXPECT_EQ(cdmFormSearchFromPaperInfo(model_, printer_, pd_.get(), nullptr, CDM_SEARCH_ID, &found), 0);
    EXPECT_EQ(cdmFormSearchFromPaperInfo(model_, printer_, pd_.get(), &wanted, CDM_SEARCH_ID, nullptr), 0);
}

TEST_F(CdmPaperTest, TheCustomRangeIsThePapersImageableSizeWithItsMargins) {
    CdddHandle* mono = OpenMono();
    ASSERT_NE(mono, nullptr);
    struct Case {
        CdddHandle* model;
        WORD paper;
        int ok;
        // The order is the lower pair and then the upper one, each with width before length, and
        // matches the pointers in the query. An ordinary paper such as A4 has equal bounds, 2100 x
        // 2970 twice.
        WORD minW, minL, maxW, maxL;
    } cases[] = {
        {model_, CDM_PAPER_CUSTOM_RANGE, 1, 896, 1406, 2966, 4336}, // left and right across, top and bottom down
        {model_, kA4, 1, 2100, 2970, 2100, 2970},
        {mono, CDM_PAPER_CUSTOM_RANGE, 1, 900, 1390, 2159, 3556},
        {mono, DMPAPER_USER, 0, 0, 0, 0, 0}, // the DEVMODE's custom size is no paper of the description
        {model_, 4000, 0, 0, 0, 0, 0},
        {nullptr, CDM_PAPER_CUSTOM_RANGE, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs are poisoned so that a failing query can be seen to leave the width alone,
        // and a succeeding one to have written all four.
        WORD v[4] = {(WORD)kPoison, (WORD)kPoison, (WORD)kPoison, (WORD)kPoison};
        CdmPaperSizeQuery q = {c.model, c.paper, &v[0], &v[1], &v[2], &v[3]};
        EXPECT_EQ(cdmGetPaperSize(&q), c.ok) << c.paper;
        if (c.ok) {
            EXPECT_EQ(v[0], c.minW) << c.paper;
            EXPECT_EQ(v[1], c.minL) << c.paper;
            EXPECT_EQ(v[2], c.maxW) << c.paper;
            EXPECT_EQ(v[3], c.maxL) << c.paper;
        } else {
            EXPECT_EQ(v[0], (WORD)kPoison) << c.paper << ": outputs untouched";
        }
    }
    // Without outputs the query still answers whether the description has the paper.
    CdmPaperSizeQuery noOutputs = {model_, CDM_PAPER_CUSTOM_RANGE, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(cdmGetPaperSize(&noOutputs), 1);
    EXPECT_EQ(cdmGetPaperSize(nullptr), 0);

    // A custom paper needs the id DMPAPER_USER and both dimensions. A zero in either one makes it
    // no custom paper, and so does another id with good dimensions.
    struct UserCase {
        Paper paper;
        int user;
    } users[] = {
        {{DMPAPER_USER, 2100, 2970, nullptr}, 1},
        {{DMPAPER_USER, 0, 2970, nullptr}, 0},
        {{DMPAPER_USER, 2100, 0, nullptr}, 0},
        {{kA4, 2100, 2970, nullptr}, 0},
    };
    for (const UserCase& u : users) {
        CdmPaperDesc d = {u.paper.id, u.paper.width, u.paper.length, nullptr};
        EXPECT_EQ(cdmCheckDmPaperUser(&d), u.user) << u.paper.id << " " << u.paper.width << " x " << u.paper.length;
    }
    EXPECT_EQ(cdmCheckDmPaperUser(nullptr), 0);
}

TEST_F(CdmPaperTest, UserDefinedSlotsHaveTheirItemsAndNames) {
    // The count agrees with the two runs of ids in the table below: 262 to 266 are slots 0 to 4,
    // and 287 to 301 are slots 5 to 19.
    EXPECT_EQ(cdmGetMaxDefineNum(), 20);
    struct Case {
        WORD paper;
        WORD type;
        // The slot does not follow from the id by one subtraction, because the ids have a gap: 266
        // is slot 4, but 287 is slot 5, and 301 is 5 + 14 = 19. The ids 267 and 302 lie just
        // behind the runs. Names count from 1, so slot 4 is "User Defined5".
        int slot; // -1: not a slot's paper
        const char* name;
    } cases[] = {
        {262, DDMTYPE_SHORT, 0, "User Defined1"}, {266, DDMTYPE_WORD, 4, "User Defined5"},
        {287, DDMTYPE_SHORT, 5, "User Defined6"}, {301, DDMTYPE_DWORD, 19, "User Defined20"},
        {267, DDMTYPE_SHORT, -1, ""},             {302, DDMTYPE_SHORT, -1, ""},
        {DMPAPER_USER, DDMTYPE_SHORT, -1, ""},
    };
    for (const Case& c : cases) {
        DWORD_PTR value = c.paper;
        WORD width = (WORD)kPoison, length = (WORD)kPoison, name = (WORD)kPoison;
        WCHAR text[32] = u"poison";
        int r = cdmSearchDefineId(&value, c.type, &width, &length, &name, text, 32);
        EXPECT_EQ(r, c.slot >= 0 ? 1 : 0) << c.paper;
        if (c.slot < 0) {
            EXPECT_EQ(width, (WORD)kPoison) << c.paper;
            continue;
        }
        // The items of a slot lie in three runs, one each for width, length and name, and the slot
        // is the offset in each of them.
        EXPECT_EQ(width, DDM_USERPAPER_WIDTH + c.slot) << c.paper;
        EXPECT_EQ(length, DDM_USERPAPER_LENGTH + c.slot) << c.paper;
        EXPECT_EQ(name, DDM_USERPAPER_NAME + c.slot) << c.paper;
        EXPECT_EQ(Text(text), c.name) << c.paper;
    }
    // Paper 264 is slot 2. The variable is used again below, where the same slot gets a size and a
    // name in the printer data.
    DWORD_PTR slot2 = 264;
    EXPECT_EQ(cdmSearchDefineId(&slot2, DDMTYPE_SHORT, nullptr, nullptr, nullptr, nullptr, 0), 1)
        << "every output optional";
    EXPECT_EQ(cdmSearchDefineId(nullptr, DDMTYPE_SHORT, nullptr, nullptr, nullptr, nullptr, 0), 0);

    // A slot's size and display name come from the printer data; the name
    // is cut to the caller's buffer.
    Put(DDM_USERPAPER_WIDTH + 2, 1500, nullptr, pd_.get());
    Put(DDM_USERPAPER_LENGTH + 2, 2000, nullptr, pd_.get());
    PutText(DDM_USERPAPER_NAME + 2, u"Post card", nullptr, pd_.get());
    WCHAR name[32];
    CdmPaperDesc paper = {};
    // One request serves the calls that follow, with a member changed before each of them, so what
    // an earlier step set still holds unless it is put back.
    CdmDefineInfoRequest info = {nullptr, pd_.get(), &slot2, DDMTYPE_SHORT, &paper, name, 32};
    ASSERT_EQ(cdmSearchDefineInfo(&info), 1);
    ExpectPaper({paper.id, paper.width, paper.length, paper.formName}, {264, 1500, 2000, u"Post card"}, "slot 2");
    // The description borrows the caller's buffer, so the buffer must outlive it. This differs
    // from the form search, whose name is freed with cdmPaperDescFree.
    EXPECT_EQ(paper.formName, name) << "the caller's buffer";
    // The count includes the NUL: 5 leaves room for four characters, so "Post card" becomes
    // "Post".
    info.cchName = 5;
    ASSERT_EQ(cdmSearchDefineInfo(&info), 1);
    EXPECT_EQ(Text(name), "Post");
    DWORD_PTR notSlot = kA4;
    info.paperValue = &notSlot;
    EXPECT_EQ(cdmSearchDefineInfo(&info), 0);
    // The slot's id is put back before the printer data are taken away, so the next 0 has a single
    // cause.
    info.paperValue = &slot2;
    info.pd = nullptr;
    EXPECT_EQ(cdmSearchDefineInfo(&info), 0) << "no printer data";
    EXPECT_EQ(cdmSearchDefineInfo(nullptr), 0);

    // Names beginning with a slot's name: the display names (slot 2's only;
    // the other slots' are empty and name nothing) or the default names.
    struct NameCase {
        const char16_t* name;
        int mode;
        int found;
    } names[] = {
        {u"Post card", CDM_DEFINE_NAMES_STORED, 1},
        {u"Post cards of Kyoto", CDM_DEFINE_NAMES_STORED, 1},
        {u"Post car", CDM_DEFINE_NAMES_STORED, 0},
        {u"A4", CDM_DEFINE_NAMES_STORED, 0},
        {u"", CDM_DEFINE_NAMES_STORED, 0},
        {u"User Defined12", CDM_DEFINE_NAMES_DEFAULT, 1},
        {u"User Defined", CDM_DEFINE_NAMES_DEFAULT, 0},
        {u"Post card", CDM_DEFINE_NAMES_DEFAULT, 0},
        {u"Post card", 3, 0},
    };
    for (const NameCase& n : names) {
        CdmDefineNameRequest r = {nullptr, pd_.get(), n.name, n.mode};
        EXPECT_EQ(cdmSearchDefineFormName(&r), n.found) << Text(n.name) << " mode " << n.mode;
    }
    CdmDefineNameRequest noName = {nullptr, pd_.get(), nullptr, CDM_DEFINE_NAMES_STORED};
    EXPECT_EQ(cdmSearchDefineFormName(&noName), 0);
    CdmDefineNameRequest noData = {nullptr, nullptr, u"Post card", CDM_DEFINE_NAMES_STORED};
    EXPECT_EQ(cdmSearchDefineFormName(&noData), 0);
}

// An application's DEVMODE of `dmSize` public bytes (and `extra` after),
// the paper fields as given and a form name that fills dmFormName as far
// as it goes, without NUL when it is longer.
AppDevmode* AppPaper(WORD dmSize, WORD extra, DWORD fields, SHORT paper, SHORT width, SHORT length,
                     const char16_t* name = nullptr) {
    AppDevmode* d = Foreign(fields, {{DDM_PAPERSIZE, paper}, {DDM_PAPERWIDTH, width}, {DDM_PAPERLENGTH, length}},
                            dmSize, extra);
    // The copy stops at the 32 characters of dmFormName without adding a NUL. A shorter name
    // relies on the zeros already in the buffer to end it.
    for (size_t i = 0; name && name[i] && i < CCHFORMNAME; ++i)
        d->PutWord(offsetof(DEVMODEW, dmFormName) + 2 * i, name[i]);
    return d;
}

TEST_F(CdmPaperTest, TheTargetTakesThePaperFoundWithItsFields) {
    // The two bits are used as a pair: in the cases below a paper gains both of them or neither.
    constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
    struct Case {
        const char* what;
        std::function<AppDevmode*(CdmPaperTest*)> make;
        bool changed;
        // In the custom-range case the name is still "A4", left over from the defaults. It is no
        // longer declared, since DM_FORMNAME is cleared, while both size bits are set.
        Paper paper;      // the target's paper fields after
        DWORD set, clear; // of its dmFields
    } cases[] = {
        {"a paper size", [](CdmPaperTest*) { return AppPaper(220, 0, DM_PAPERSIZE, kLetter, 0, 0); }, true,
         {kLetter, 2159, 2794, u"Letter"}, DM_PAPERSIZE, 0},
        {"a custom size of a known form",
         [](CdmPaperTest*) { return AppPaper(220, 0, DM_PAPERSIZE | kSize, DMPAPER_USER, 2100, 2970); }, true,
         {kA4, 2100, 2970, u"A4"}, DM_PAPERSIZE, 0},
        {"a custom size in the custom range",
         [](CdmPaperTest*) { return AppPaper(220, 0, DM_PAPERSIZE | DM_FORMNAME, DMPAPER_USER, 1234, 2345); },
         true, {DMPAPER_USER, 1234, 2345, u"A4"}, DM_PAPERSIZE | kSize, DM_FORMNAME},
        {"a form name", [](CdmPaperTest*) { return AppPaper(220, 0, DM_FORMNAME, 0, 0, 0, u"Office Sheet"); }, true,
         {kOfficeSheet, 2000, 2500, u"Office Sheet"}, DM_FORMNAME, 0},
        {"a form name without NUL in its field: cut, and no form has it",
         [](CdmPaperTest*) {
             // The text has 38 characters, so the field keeps the first 32, "Office Sheet Office
             // Sheet Office". The spooler has no form of that name, although it has one called
             // "Office Sheet".
             return AppPaper(220, 0, DM_FORMNAME, 0, 0, 0, u"Office Sheet Office Sheet Office Sheet");
         },
         false, {}, 0, 0},
        {"a public part without dmFormName: no name",
         [](CdmPaperTest*) { return AppPaper(156, 0, DM_FORMNAME, 0, 0, 0, u"Office Sheet"); }, false, {}, 0, 0},
        {"no such form", [](CdmPaperTest*) { return AppPaper(220, 0, DM_PAPERSIZE, 4000, 0, 0); }, false, {}, 0, 0},
        {"no paper field", [](CdmPaperTest*) { return AppPaper(220, 0, DM_COPIES, kLetter, 0, 0); }, false, {}, 0, 0},
        {"an own DEVMODE with dimensions given: the size bits",
         [](CdmPaperTest* t) {
             // The source declares DM_PAPERSIZE alone. The size bits the target is expected to
             // gain come from the dimensions item in the private part, which makes this case
             // differ from the first one with the same paper.
             TRVDEVMODE dm = t->defaults_;
             Put(DDM_PAPERSIZE, kLetter, &dm, nullptr);
             Put(DDM_PAPER_DIMENSIONS, 1, &dm, nullptr);
             dm.dmPublic.dmFields = DM_PAPERSIZE;
             return new AppDevmode(dm, TRV_DEVMODE_SIZE);
         },
         true, {kLetter, 2159, 2794, u"Letter"}, DM_PAPERSIZE | kSize, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AppDevmode> d(c.make(this));
        TRVDEVMODE target = defaults_;
        target.dmPublic.dmFields &= ~(DWORD)(DM_PAPERSIZE | kSize); // so that what is gained shows
        DWORD before = target.dmPublic.dmFields;
        // The last member tells which paper fields to look at. Here it is what the source itself
        // declares; the garbage run below sets it by hand.
        CdmPaperFixRequest r = {model_, &target, d->get(), pd_.get(), printer_, d->get()->dmFields};
        // With a separate target the answer is 1 even if no paper was found; the target is then
        // merely left alone. In place the same situation can give 0.
        EXPECT_EQ(cdmCheckAndModifyPaper(&r), 1) << c.what;
        std::u16string name;
        if (!c.changed) {
            EXPECT_EQ(target.dmPublic.dmFields, before) << c.what;
            // The bits cleared before the call are put back first. Without this the comparison of
            // the whole structure would fail on dmFields even though nothing else had changed.
            target.dmPublic.dmFields = defaults_.dmPublic.dmFields;
            EXPECT_EQ(memcmp(&target, &defaults_, sizeof target), 0) << c.what << ": the target as it was";
            continue;
        }
        ExpectPaper(PaperOf(&target, &name), c.paper, c.what);
        EXPECT_EQ(target.dmPublic.dmFields, (before | c.set) & ~c.clear) << c.what;
    }
    // Garbage of every declared size: nothing read past it.
    ForEachGarbageDevmode(9, 100, [&](AppDevmode& d, WORD, WORD) {
        TRVDEVMODE target = defaults_;
        // The four paper bits are forced on, so the size, id and name fields are asked for
        // whatever the garbage declares in its own dmFields.
        CdmPaperFixRequest r = {model_, &target, d.get(), pd_.get(), printer_, kSize | DM_PAPERSIZE | DM_FORMNAME};
        cdmCheckAndModifyPaper(&r);
    });
    CdmPaperFixRequest noSource = {model_, &defaults_, nullptr, pd_.get(), printer_, DM_PAPERSIZE};
    EXPECT_EQ(cdmCheckAndModifyPaper(&noSource), 0);
    EXPECT_EQ(cdmCheckAndModifyPaper(nullptr), 0);
}

TEST_F(CdmPaperTest, InPlaceAPaperNotFoundIsThePrintersOwn) {
    HANDLE letter = LetterPrinter();
    ASSERT_NE(letter, nullptr);
    TRVDEVMODE dm = defaults_;
    Put(DDM_PAPERSIZE, 4000, &dm, nullptr);
    // A null target means that the source is corrected in place. The request keeps pointing at dm,
    // so ids put into dm later are seen by the next call without building it again.
    CdmPaperFixRequest r = {model_, nullptr, &dm.dmPublic, pd_.get(), letter, DM_PAPERSIZE};
    ASSERT_EQ(cdmCheckAndModifyPaper(&r), 1);
    std::u16string name;
    // The defaults' size and the name "A4" were still in dm, but with DM_PAPERSIZE alone they are
    // no help in finding a paper. They are replaced along with the id.
    ExpectPaper(PaperOf(&dm, &name), {kLetter, 2159, 2794, u"Letter"}, "the printer's paper");

    // Found in place: written over the source itself.
    Put(DDM_PAPERSIZE, kCard, &dm, nullptr);
    // The fields still describe Letter from the call before, so size and name must be overwritten
    // too for the four to agree.
    ASSERT_EQ(cdmCheckAndModifyPaper(&r), 1);
    ExpectPaper(PaperOf(&dm, &name), {kCard, 1300, 1800, u"Card"}, "found");

    // A printer without a DEVMODE of its own has no paper to give.
    Put(DDM_PAPERSIZE, 4000, &dm, nullptr);
    r.hPrinter = printer_;
    EXPECT_EQ(cdmCheckAndModifyPaper(&r), 0);
    // The fallback is also called directly: without a printer, or without a DEVMODE to write to,
    // it fails.
    EXPECT_EQ(cdmPaperInfoDefaultSet(model_, &dm, pd_.get(), nullptr), 0);
    EXPECT_EQ(cdmPaperInfoDefaultSet(model_, nullptr, pd_.get(), letter), 0);
}

TEST_F(CdmPaperTest, APaperIsNamedAndItsFieldsMadeToAgree) {
    HANDLE letter = LetterPrinter();
    ASSERT_NE(letter, nullptr);
    struct Case {
        const char* what;
        // The number is first a paper of the description and not always a form. Paper 302 is
        // "Office Sheet" there and becomes form 119, while 264 is slot 2, whose default name leads
        // to the form "User Defined3" of 150 x 200 mm. Paper 265 is slot 3, and no form carries
        // its default name.
        WORD paper;
        HANDLE printer;
        int result;
        // A failed conversion leaves the fields as they were: 4000 as put in, with the size and
        // name of A4.
        Paper after;
        // The bit gained tells how the paper is identified: DM_PAPERSIZE for a built-in form,
        // DM_FORMNAME for a user form, and the two size bits for a custom size. Falling back on
        // the printer's paper gains none.
        DWORD set, clear;
    } cases[] = {
        {"a built-in form: by id, its own name", kA4, printer_, 1, {kA4, 2100, 2970, u"A4"}, DM_PAPERSIZE, 0},
        {"a description paper: by its name, as the spooler's form", 302, printer_, 1,
         {kOfficeSheet, 2000, 2500, u"Office Sheet"}, DM_FORMNAME, 0},
        {"a slot's paper: by its default name, a custom size", 264, printer_, 1,
         {DMPAPER_USER, 1500, 2000, u"User Defined3"}, DM_PAPERLENGTH | DM_PAPERWIDTH, DM_FORMNAME},
        {"a slot without a form: the printer's paper", 265, letter, 1, {kLetter, 2159, 2794, u"Letter"}, 0, 0},
        {"a paper nothing knows", 4000, printer_, 0, {4000, 2100, 2970, u"A4"}, 0, 0},
    };
    for (const Case& c : cases) {
        TRVDEVMODE dm = defaults_;
        Put(DDM_PAPERSIZE, c.paper, &dm, nullptr);
        // Both bits are taken out beforehand so that a gain shows. Clearing DM_FORMNAME in the
        // slot's case therefore means that the bit must not come back, although the name is filled
        // in.
        dm.dmPublic.dmFields &= ~(DWORD)(DM_PAPERSIZE | DM_FORMNAME);
        DWORD before = dm.dmPublic.dmFields;
        CdmConvertPaperRequest r = {model_, c.printer, &dm, pd_.get()};
        EXPECT_EQ(cdmConvertPaperSize_NT(&r), c.result) << c.what;
        std::u16string name;
        ExpectPaper(PaperOf(&dm, &name), c.after, c.what);
        EXPECT_EQ(dm.dmPublic.dmFields, (before | c.set) & ~c.clear) << c.what;
    }
    // The DEVMODE is a good one, so the first 0 comes from the missing model.
    TRVDEVMODE dm = defaults_;
    CdmConvertPaperRequest noModel = {nullptr, printer_, &dm, pd_.get()};
    EXPECT_EQ(cdmConvertPaperSize_NT(&noModel), 0);
    CdmConvertPaperRequest noDevmode = {model_, printer_, nullptr, pd_.get()};
    EXPECT_EQ(cdmConvertPaperSize_NT(&noDevmode), 0);
    EXPECT_EQ(cdmConvertPaperSize_NT(nullptr), 0);
}

} // namespace
