// Evaluation of settings against a model's constraints, through a printer of
// the stand-in spooler whose data file is a fixture (CNSTRULE.DDD, and the
// malformed CNSTBRKN.DDD and CNSTGONE.DDD) or a sample model: the connectors,
// the modes, the winning action, the change rules, the lists of fired
// records and related items, the ChangedIdList, the re-evaluation filter, and
// malformed rules refused cleanly.
#include "cddd_testbed.h"
#include "cnstutil_compare.h"
#include "const_eval.h"
#include "dma_catalog.h"

#include <memory>
#include <sstream>
#include <vector>

using namespace cdddtest;
using mrltest::kPoison;

namespace {

typedef std::vector<WORD> Ids;

std::string Show(const Ids& ids) {
    std::ostringstream s;
    s << "{";
    for (size_t i = 0; i < ids.size(); ++i) s << (i ? " " : "") << ids[i];
    s << "}";
    return s.str();
}

// What one evaluation gave; the ChangedIdList read up to its 0, which must
// be the block's last word.
struct Outcome {
    WORD status = (WORD)kPoison;
    SHORT action = -1;
    Ids fired7, fired8, related;
    bool listed = false; // a list came back
    Ids list;
};

class ConstEvalTest : public PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        StartDriver(true); // settings are read and written through mrlsetdb
        dm_.reset(new TRVDEVMODE());
        pd_.reset(new PrinterData());
        info_ = const_AllocConstData();
        ASSERT_NE(info_, nullptr);
    }
    void TearDown() override {
        const_FreeConstData(info_);
        PrinterModelTest::TearDown();
    }

    // Opens a model's description through a printer: a fixture of the
    // common tests, or a sample of the driver folder (no fixture file).
    void Open(const char16_t* dataFile, const char* fixture = nullptr) {
        std::vector<std::string> files;
        if (fixture) files.push_back(Fixture(fixture));
        cddd_ = OpenPrinter(ModelPrinter(dataFile, files), &printer_);
        ASSERT_NE(cddd_, nullptr);
    }
    void OpenRules() { Open(u"CNSTRULE.DDD", "CNSTRULE.DDD"); }

    // Writes a plain value under the item's stored type.
    void Put(WORD id, DWORD value) {
        const DMA_ITEM* item = nullptr;
        ASSERT_EQ(dma_LookupItem(id, nullptr, &item), DMA_OK) << id;
        DWORD size = 0;
        ASSERT_TRUE(dma_GetDataSize(id, item->wType, &size)) << id;
        WORD r = ddm_SetValue(id, dm_.get(), pd_.get(), item->wType, size, &value);
        ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
    }
    void PutText(WORD id, const char16_t* text) {
        DWORD size = (DWORD)(std::char_traits<char16_t>::length(text) + 1) * 2;
        ASSERT_EQ(ddm_SetValue(id, dm_.get(), pd_.get(), DDMTYPE_STRING, size, &text), DMA_OK) << id;
    }
    struct Setting {
        WORD id;
        DWORD value;
    };
    void PutAll(const std::vector<Setting>& settings) {
        for (const Setting& s : settings) Put(s.id, s.value);
    }

    // Evaluates item `id` into info_ (cleared of its last evaluation unless
    // `keep`), with the value under test `value` (none when `hasValue` is
    // false), asking for the ChangedIdList when `wantList`.
    Outcome Eval(WORD mode, WORD id, WORD type, bool hasValue, DWORD value, WORD level = CNST_LEVEL_VALUE,
                 bool wantList = true, const WORD* changed = nullptr, bool keep = false) {
        if (!keep) cnstUtil_ClearConstInfo(info_);
        DWORD_PTR buffer = value;
        WORD* list = reinterpret_cast<WORD*>((DWORD_PTR)kPoison);
        Outcome o;
        o.status = const_UpdateConstDataX(mode, printer_, cddd_, dm_.get(), pd_.get(), changed, id, type,
                                          hasValue ? &buffer : nullptr, info_, wantList ? &list : nullptr, level);
        o.action = info_->action;
        o.fired7.assign(info_->fired7, info_->fired7 + info_->fired7Count);
        o.fired8.assign(info_->fired8, info_->fired8 + info_->fired8Count);
        o.related.assign(info_->related, info_->related + info_->relatedCount);
        if (wantList && list) {
            o.listed = true;
            SIZE_T words = GlobalSize(list) / sizeof(WORD);
            for (SIZE_T i = 0; i < words && list[i]; ++i) o.list.push_back(list[i]);
            EXPECT_EQ(words, o.list.size() + 1) << "the list ends with its 0";
            GlobalFree(list);
        }
        return o;
    }
    Outcome Value(WORD mode, WORD id, WORD type, DWORD value) { return Eval(mode, id, type, true, value); }

    HANDLE printer_ = nullptr;
    CdddHandle* cddd_ = nullptr;
    std::unique_ptr<TRVDEVMODE> dm_;
    std::unique_ptr<PrinterData> pd_;
    ConstInfo* info_ = nullptr;
};

// ---------------------------------------------------------------- connectors

// Record 1 of pages per sheet 2: ((7 = 2 or 12 = 5) and 18 = 1) close,
// (13 = 4) closed by connector 4. The ids of the groups that made it fire
// are listed, those of a group that failed are not; every condition's item
// is related.
TEST_F(ConstEvalTest, ConditionsJoinInOrChainsAndedInGroupsThatAreOred) {
    OpenRules();
    struct Case {
        const char* what;
        std::vector<Setting> settings; // orientation 7, copies 12, collate 18, source 13
        SHORT action;
        Ids list; // empty: no list
    } cases[] = {
        {"first member of the OR-chain", {{7, 2}, {12, 0}, {18, 1}, {13, 0}}, CNST_ACTION_REFUSE, {7, 18, 295}},
        {"second member of the OR-chain", {{7, 1}, {12, 5}, {18, 1}, {13, 0}}, CNST_ACTION_REFUSE, {12, 18, 295}},
        {"no member of the chain", {{7, 1}, {12, 0}, {18, 1}, {13, 0}}, CNST_ACTION_NONE, {}},
        {"the AND fails, the second group holds", {{7, 2}, {12, 0}, {18, 0}, {13, 4}}, CNST_ACTION_REFUSE, {13, 295}},
        {"both groups hold", {{7, 2}, {12, 5}, {18, 1}, {13, 4}}, CNST_ACTION_REFUSE, {7, 18, 13, 295}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutAll(c.settings);
        Outcome o = Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 2);
        ASSERT_EQ(o.status, CNST_OK) << cnst_StatusName(o.status);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.fired7, c.list.empty() ? Ids{} : Ids{1});
        EXPECT_EQ(o.listed, !c.list.empty());
        EXPECT_EQ(Show(o.list), Show(c.list));
        EXPECT_EQ(Show(o.related), Show({7, 12, 18, 13}));
        // Without a list the first true group decides alone.
        EXPECT_EQ(Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 2, CNST_LEVEL_VALUE, false).action, c.action);
    }
}

TEST_F(ConstEvalTest, AGroupThatIsNeverClosedNeverFires) {
    OpenRules();
    PutAll({{7, 2}, {12, 5}}); // both its conditions hold
    Outcome o = Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 4);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
    EXPECT_TRUE(o.fired7.empty());
    EXPECT_FALSE(o.listed);
    EXPECT_EQ(Show(o.related), Show({7, 12}));
}

// ---------------------------------------------------------------- actions

TEST_F(ConstEvalTest, EveryRecordThatFiresIsListedAndTheHeaviestActionWins) {
    OpenRules();
    struct Case {
        DWORD pages; // the item whose records fire (none has conditions)
        Ids fired;
        SHORT action;
    } cases[] = {
        {8, {3, 4}, CNST_ACTION_REFUSE},      // warning, refusal
        {16, {5, 3}, CNST_ACTION_WARN},       // accepted without message, warning
        {32, {6, 7}, CNST_ACTION_NO_MESSAGE}, // no action, no message
        {64, {8, 9, 10}, CNST_ACTION_HIDE},   // a code without weight, dimmed, hidden
        {100, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, CNST_ACTION_NO_MESSAGE},
    };
    for (const Case& c : cases) {
        Outcome o = Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, c.pages);
        ASSERT_EQ(o.status, CNST_OK) << c.pages;
        EXPECT_EQ(Show(o.fired7), Show(c.fired)) << c.pages;
        EXPECT_EQ(o.action, c.action) << c.pages;
        EXPECT_FALSE(o.listed) << "records without conditions collect no ids";
        EXPECT_TRUE(o.related.empty());
    }
    EXPECT_NE(info_->fired7, info_->fired7Inline) << "eleven records outgrow the inline room of eight";
}

// ---------------------------------------------------------------- modes

// Paper source 1: records skipped in mode 1 (dim), skipped in mode 2
// (refuse), always (warn), all on portrait; and one without conditions that
// carries both skip flags (no message).
TEST_F(ConstEvalTest, ModesSkipTheRecordsTheirFlagsName) {
    OpenRules();
    Put(7, 1);
    struct Case {
        WORD mode;
        Ids fired;
        SHORT action;
    } cases[] = {
        {CNST_MODE_ALL, {27, 28, 29, 30}, CNST_ACTION_DIM},
        {CNST_MODE_DEFAULTS, {28, 29, 30}, CNST_ACTION_REFUSE},
        {CNST_MODE_SOLVE, {27, 29, 30}, CNST_ACTION_DIM},
        {CNST_MODE_BUILTIN_ONLY, {30}, CNST_ACTION_NO_MESSAGE}, // only the record without conditions
    };
    for (const Case& c : cases) {
        Outcome o = Value(c.mode, 13, DDMTYPE_SHORT, 1);
        ASSERT_EQ(o.status, CNST_OK) << c.mode;
        EXPECT_EQ(Show(o.fired7), Show(c.fired)) << "mode " << c.mode;
        EXPECT_EQ(o.action, c.action) << "mode " << c.mode;
        EXPECT_EQ(Show(o.related), Show({7})) << "skipped records still name what they read";
    }
    EXPECT_EQ(Value(CNST_MODE_LAST + 1, 13, DDMTYPE_SHORT, 1).status, CNST_ERR_ARGS) << "an unknown mode";
}

// Paper source 3 warns when two-sided printing is on; two-sided printing is
// dimmed as a whole at 9 copies.
TEST_F(ConstEvalTest, InTheDefaultsModeAGroupNamingADimmedSettingIsIgnored) {
    OpenRules();
    PutAll({{16, 2}, {12, 9}});
    EXPECT_EQ(Value(CNST_MODE_DEFAULTS, 13, DDMTYPE_SHORT, 3).action, CNST_ACTION_NONE);
    EXPECT_EQ(Value(CNST_MODE_ALL, 13, DDMTYPE_SHORT, 3).action, CNST_ACTION_WARN) << "mode 0 runs no dimming test";
    Put(12, 0);
    Outcome o = Value(CNST_MODE_DEFAULTS, 13, DDMTYPE_SHORT, 3);
    EXPECT_EQ(o.action, CNST_ACTION_WARN);
    EXPECT_EQ(Show(o.list), Show({16, 13}));

    // Pages per sheet 128: (16 = 2 and 18 = 1) close, (13 = 4) close. The
    // first group fails after its dimmed first member held; the second
    // group's test sees only its own item.
    PutAll({{16, 2}, {12, 9}, {18, 0}, {13, 4}});
    EXPECT_EQ(Eval(CNST_MODE_DEFAULTS, 295, DDMTYPE_WORD, true, 128, CNST_LEVEL_VALUE, false).action,
              CNST_ACTION_WARN);
}

TEST_F(ConstEvalTest, InTheDefaultsModeADimmedSettingIsNotTestedAgainstAValue) {
    OpenRules();
    Put(12, 9); // two-sided printing dimmed as a whole; its long edge is refused besides
    Outcome o = Value(CNST_MODE_DEFAULTS, 16, DDMTYPE_SHORT, 2);
    ASSERT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE) << "the evaluation of the whole, its action cleared";
    EXPECT_EQ(Show(o.fired7), Show({32}));
    EXPECT_FALSE(o.listed) << "no list, though one was asked for";
    EXPECT_EQ(Value(CNST_MODE_ALL, 16, DDMTYPE_SHORT, 2).action, CNST_ACTION_REFUSE);
    Put(12, 0);
    o = Value(CNST_MODE_DEFAULTS, 16, DDMTYPE_SHORT, 2);
    EXPECT_EQ(o.action, CNST_ACTION_REFUSE);
    EXPECT_EQ(Show(o.fired7), Show({33}));
}

// ---------------------------------------------------------------- the item as a whole

// Orientation's own rule: landscape is hidden at 3 copies.
TEST_F(ConstEvalTest, TheRulesOfASettingAsAWholeTestItsCurrentValueOrTheValueUnderTest) {
    OpenRules();
    PutAll({{7, 2}, {12, 3}});
    EXPECT_EQ(Eval(CNST_MODE_ALL, 7, DDMTYPE_SHORT, false, 0, CNST_LEVEL_ITEM).action, CNST_ACTION_HIDE);
    Put(7, 1);
    EXPECT_EQ(Eval(CNST_MODE_ALL, 7, DDMTYPE_SHORT, false, 0, CNST_LEVEL_ITEM).action, CNST_ACTION_NONE);
    EXPECT_EQ(Eval(CNST_MODE_ALL, 7, DDMTYPE_SHORT, true, 2, CNST_LEVEL_ITEM).action, CNST_ACTION_HIDE)
        << "the value under test, not the current value";
    EXPECT_EQ(Eval(CNST_MODE_ALL, 7, DDMTYPE_SHORT, true, 2, CNST_LEVEL_VALUE).action, CNST_ACTION_NONE)
        << "the landscape item carries no rule of its own";
}

// ---------------------------------------------------------------- change rules

// Collate's item On: change rule 1 (guard 18 = 1, condition 7 = 1) and change
// rule 2 without conditions; the setting as a whole carries rule 1.
TEST_F(ConstEvalTest, AChangeRuleFiresWhenTheSettingIsChangedToItsValue) {
    OpenRules();
    PutAll({{18, 0}, {7, 1}});
    Outcome o = Value(CNST_MODE_ALL, 18, DDMTYPE_SHORT, 1);
    ASSERT_EQ(o.status, CNST_OK);
    EXPECT_EQ(Show(o.fired8), Show({1, 2}));
    EXPECT_EQ(o.action, CNST_ACTION_WARN);
    EXPECT_TRUE(o.fired7.empty());
    EXPECT_EQ(Show(o.list), Show({18}));
    EXPECT_EQ(Show(o.related), Show({18}));

    Put(18, 1); // already collated: only the rule without conditions fires
    o = Value(CNST_MODE_ALL, 18, DDMTYPE_SHORT, 1);
    EXPECT_EQ(Show(o.fired8), Show({2}));
    EXPECT_EQ(o.action, CNST_ACTION_ACCEPT);

    for (DWORD current : {0u, 1u}) {
        Put(18, current);
        o = Eval(CNST_MODE_ALL, 18, DDMTYPE_SHORT, false, 0, CNST_LEVEL_ITEM);
        EXPECT_EQ(o.status, CNST_OK);
        EXPECT_TRUE(o.fired8.empty()) << "without a value under test, with collate " << current;
    }
}

// Whether a setting already holds the value under test: its current value
// compared with it; an item that cannot be read, or no value, is no answer.
TEST_F(ConstEvalTest, ASettingHoldsTheValueUnderTestOrNot) {
    OpenRules();
    Put(18, 1);
    ConstSettings settings{cddd_, dm_.get(), pd_.get(), nullptr};
    DWORD_PTR one = 1, zero = 0;
    struct Case {
        const char* what;
        ConstValue value;
        WORD expected;
    } cases[] = {
        {"the value it holds", {18, DDMTYPE_SHORT, &one}, CNST_TRUE},
        {"another value", {18, DDMTYPE_SHORT, &zero}, CNST_FALSE},
        {"no value", {18, DDMTYPE_SHORT, nullptr}, CNST_ERR_ARGS},
        {"an id of no range", {0, DDMTYPE_SHORT, &one}, CNST_ERR_ARGS},
    };
    for (const Case& c : cases) EXPECT_EQ(cnstUtil_IsDevmodeUpdated(&settings, &c.value), c.expected) << c.what;
    EXPECT_EQ(cnstUtil_IsDevmodeUpdated(nullptr, &cases[0].value), CNST_ERR_ARGS);
}

// ---------------------------------------------------------------- guarded values and condition values

TEST_F(ConstEvalTest, GuardedValuesAndConditionValuesAreComparedAsTheirRecordsSay) {
    OpenRules();
    // Record 22 guards A5 and A6 and has no conditions: the value under test
    // picks the one tried.
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 11).action, CNST_ACTION_WARN) << "A5";
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 1).action, CNST_ACTION_NONE) << "Letter is not guarded";

    // Record 23 (A4): copies op 2 {1, 2}.
    struct {
        DWORD copies;
        SHORT action;
    } notEqual[] = {{2, CNST_ACTION_NONE}, {1, CNST_ACTION_NONE}, {3, CNST_ACTION_REFUSE}};
    for (auto& c : notEqual) {
        Put(12, c.copies);
        EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 9).action, c.action) << "copies " << c.copies;
    }

    // Record 35 (B4): the form folder is C:\Forms, exactly.
    PutText(1829, u"C:\\Forms");
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 12).action, CNST_ACTION_REFUSE);
    PutText(1829, u"C:\\forms");
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 12).action, CNST_ACTION_NONE);

    // A value under test of another type than the guarded value does not
    // compare: record 23 would refuse A4 at 3 copies.
    Put(12, 3);
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 9).action, CNST_ACTION_REFUSE);
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_WORD, 9).action, CNST_ACTION_NONE);
}

TEST_F(ConstEvalTest, ConditionsThatCannotBeEvaluatedDoNotFire) {
    OpenRules();
    // A6: copies compared with a word (record 24) and with a short of one
    // byte (record 25); both would hold at 5 copies.
    Put(12, 5);
    Outcome o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 70);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
    EXPECT_TRUE(o.fired7.empty());
    EXPECT_EQ(Show(o.related), Show({12}));

    // Legal, record 37: text 1858 against forty X. The DEVMODE's last text
    // and every byte after it up to the record's end are X, without a NUL:
    // the text is not read past its field (nor the comparison past the record).
    for (DWORD at = 3732; at < TRV_NONDEV_SIZE; at += 2) rec_SetWord(dm_->nonDevData + at, u'X');
    o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 5);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
}

// Pages per sheet 256: record 38 has a true group (portrait) and then one
// that cannot be decided; record 39 the undecided group first, then a true
// one (landscape). A group found true decides its record, whether the
// caller asks for a list (which walks on through the later groups) or not;
// an undecided group before any true one leaves the record unfired.
TEST_F(ConstEvalTest, AGroupFoundTrueDecidesTheRecordWithOrWithoutAList) {
    OpenRules();
    Put(12, 5);
    for (bool wantList : {true, false}) {
        SCOPED_TRACE(wantList ? "with a list" : "without a list");
        Put(7, 1);
        Outcome o = Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 256, CNST_LEVEL_VALUE, wantList);
        ASSERT_EQ(o.status, CNST_OK) << cnst_StatusName(o.status);
        EXPECT_EQ(o.action, CNST_ACTION_WARN);
        EXPECT_EQ(o.fired7, Ids{38});
        if (wantList) {
            EXPECT_EQ(Show(o.list), Show({7, 295}));
        }
        Put(7, 2);
        o = Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 256, CNST_LEVEL_VALUE, wantList);
        ASSERT_EQ(o.status, CNST_OK) << cnst_StatusName(o.status);
        EXPECT_EQ(o.action, CNST_ACTION_NONE);
        EXPECT_TRUE(o.fired7.empty());
    }
}

// B5, record 26 of kind 1 (the paper against the input tray): its condition
// holds, the tray check finds the paper fitting, so it does not fire; it
// depends on the papers and trays all the same.
TEST_F(ConstEvalTest, APaperTrayKindNamesTheItemsItsCheckReads) {
    OpenRules();
    Put(12, 5);
    Outcome o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 13);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
    EXPECT_EQ(Show(o.related), Show({12, 262, 8, 265, 13}));
}

// ---------------------------------------------------------------- re-evaluation

TEST_F(ConstEvalTest, AnItemIsEvaluatedAgainOnlyWhenItOrAnItemItDependsOnChanged) {
    OpenRules();
    PutAll({{7, 2}, {18, 1}});
    ASSERT_EQ(Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 2).action, CNST_ACTION_REFUSE);
    Put(7, 1); // the rule would no longer fire

    const WORD unrelated[] = {16, 0};
    Outcome o = Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 2, CNST_LEVEL_VALUE, true, unrelated, true);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_REFUSE) << "kept from the last evaluation";
    EXPECT_EQ(Show(o.fired7), Show({1}));
    EXPECT_EQ(Show(o.related), Show({7, 12, 18, 13}));
    EXPECT_FALSE(o.listed);

    const WORD empty[] = {0};
    EXPECT_EQ(Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 2, CNST_LEVEL_VALUE, true, empty, true).action,
              CNST_ACTION_NONE)
        << "an empty array filters nothing";
    ASSERT_EQ(Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 2).action, CNST_ACTION_NONE);
    Put(7, 2);
    const WORD orientation[] = {16, 7, 0};
    EXPECT_EQ(Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 2, CNST_LEVEL_VALUE, true, orientation, true).action,
              CNST_ACTION_REFUSE);
    const WORD itself[] = {295, 0};
    Put(7, 1);
    EXPECT_EQ(Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 2, CNST_LEVEL_VALUE, true, itself, true).action,
              CNST_ACTION_NONE);

    // An item the description does not describe keeps its last evaluation.
    ASSERT_EQ(Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 8).action, CNST_ACTION_REFUSE);
    o = Eval(CNST_MODE_ALL, 5154, DDMTYPE_BYTE, true, 1, CNST_LEVEL_VALUE, true, nullptr, true);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_REFUSE);
    EXPECT_EQ(Show(o.fired7), Show({3, 4}));
    // So does a value that no item of the setting carries.
    o = Eval(CNST_MODE_ALL, 295, DDMTYPE_WORD, true, 3, CNST_LEVEL_VALUE, true, nullptr, true);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_REFUSE);
}

// ---------------------------------------------------------------- failures

TEST_F(ConstEvalTest, MissingArgumentsLeaveTheRecordAsItWas) {
    OpenRules();
    DWORD_PTR value = 2;
    TRVDEVMODE* dm = dm_.get();
    PrinterData* pd = pd_.get();
    struct Case {
        const char* what;
        HANDLE printer;
        CdddHandle* cddd;
        TRVDEVMODE* dm;
        PrinterData* pd;
        ConstInfo* info;
    } cases[] = {
        {"no printer", nullptr, cddd_, dm, pd, info_}, {"no description", printer_, nullptr, dm, pd, info_},
        {"no DEVMODE", printer_, cddd_, nullptr, pd, info_}, {"no printer data", printer_, cddd_, dm, nullptr, info_},
        {"no ConstInfo", printer_, cddd_, dm, pd, nullptr},
    };
    for (const Case& c : cases) {
        info_->action = (SHORT)0x5A5A;
        WORD* list = reinterpret_cast<WORD*>((DWORD_PTR)kPoison);
        WORD r = const_UpdateConstDataX(CNST_MODE_ALL, c.printer, c.cddd, c.dm, c.pd, nullptr, 295, DDMTYPE_WORD,
                                        &value, c.info, &list, CNST_LEVEL_VALUE);
        EXPECT_EQ(r, CNST_ERR_ARGS) << c.what << ": " << cnst_StatusName(r);
        EXPECT_EQ(list, nullptr) << c.what;
        EXPECT_EQ(info_->action, (SHORT)0x5A5A) << c.what;
    }
}

TEST_F(ConstEvalTest, MalformedRulesAreRefusedCleanly) {
    Open(u"CNSTBRKN.DDD", "CNSTBRKN.DDD");
    // A4: record 1 fires, then position 9 is beyond the records there are.
    Outcome o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 9);
    EXPECT_EQ(o.status, CNST_ERR_ARGS) << cnst_StatusName(o.status);
    EXPECT_FALSE(o.listed);
    // A5: the guarded group is not there: the record is passed over.
    o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 11);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
    // A6: a condition over a group of stored texts, which are no texts.
    PutText(1829, u"AB");
    o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 70);
    EXPECT_EQ(o.status, CNST_OK);
    EXPECT_EQ(o.action, CNST_ACTION_NONE);
    EXPECT_EQ(Show(o.related), Show({1829}));
}

TEST_F(ConstEvalTest, ARuleRecordThatCannotBeReadFailsTheEvaluation) {
    Open(u"CNSTGONE.DDD", "CNSTGONE.DDD");
    Outcome o = Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 2);
    EXPECT_EQ(o.status, CNST_ERR_ARGS) << cnst_StatusName(o.status);
    EXPECT_FALSE(o.listed);
    EXPECT_EQ(Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 8).action, CNST_ACTION_REFUSE) << "the other records read";
}

TEST_F(ConstEvalTest, OutOfMemoryIsReportedWithoutAList) {
    OpenRules();
    PutAll({{7, 2}, {18, 1}});
    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    Outcome o = Value(CNST_MODE_ALL, 295, DDMTYPE_WORD, 2);
    EXPECT_EQ(o.status, CNST_ERR_MEMORY) << cnst_StatusName(o.status);
    EXPECT_FALSE(o.listed);
}

// ---------------------------------------------------------------- the sample models

TEST_F(ConstEvalTest, TheColourModelsRulesDecideItsSettings) {
    Open(MRLTEST_COLOR_MODEL);
    // Two-sided printing without the duplex unit (4103) is dimmed; with it,
    // A6 paper refuses it (an OR of two papers).
    Outcome o = Value(CNST_MODE_ALL, 16, DDMTYPE_SHORT, 2);
    EXPECT_EQ(o.action, CNST_ACTION_DIM);
    EXPECT_EQ(Show(o.fired7), Show({1}));
    EXPECT_EQ(Show(o.list), Show({4103, 16}));
    PutAll({{4103, 1}, {8, 70}});
    o = Value(CNST_MODE_ALL, 16, DDMTYPE_SHORT, 3);
    EXPECT_EQ(o.action, CNST_ACTION_REFUSE);
    EXPECT_EQ(Show(o.fired7), Show({2}));
    EXPECT_EQ(Show(o.list), Show({8, 16}));
    EXPECT_EQ(Show(o.related), Show({4103, 8}));

    // Stapling on A5 without the finisher: dimmed (rule 3) outweighs the
    // paper warning (rule 8).
    Put(8, 11);
    o = Value(CNST_MODE_ALL, 320, DDMTYPE_WORD, 1);
    EXPECT_EQ(Show(o.fired7), Show({3, 8}));
    EXPECT_EQ(o.action, CNST_ACTION_DIM);
    Put(4116, 1);
    EXPECT_EQ(Value(CNST_MODE_ALL, 320, DDMTYPE_WORD, 1).action, CNST_ACTION_WARN);

    // Choosing A6 while printing on both sides: the change rule warns that it
    // switches two-sided printing off.
    PutAll({{8, 9}, {16, 2}});
    o = Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 70);
    EXPECT_EQ(Show(o.fired8), Show({1}));
    EXPECT_EQ(o.action, CNST_ACTION_WARN);
    Put(8, 70);
    EXPECT_EQ(Value(CNST_MODE_ALL, 8, DDMTYPE_SHORT, 70).action, CNST_ACTION_NONE) << "A6 already";

    // Toner save: refused in automatic or colour mode at 1200 dpi (an
    // OR-chain ANDed), or when colour is judged page by page.
    struct {
        DWORD colour, resolution, judge;
        SHORT action;
    } toner[] = {
        {0, 0x04b004b0, 0, CNST_ACTION_REFUSE}, {2, 0x04b004b0, 0, CNST_ACTION_REFUSE},
        {1, 0x04b004b0, 0, CNST_ACTION_NONE},   {2, 0x02580258, 0, CNST_ACTION_NONE},
        {1, 0x02580258, 1, CNST_ACTION_REFUSE},
    };
    for (auto& t : toner) {
        PutAll({{270, t.colour}, {14, t.resolution}, {1289, t.judge}});
        EXPECT_EQ(Value(CNST_MODE_ALL, 1320, DDMTYPE_BOOL, 1).action, t.action)
            << "colour " << t.colour << ", resolution " << std::hex << t.resolution << ", judge " << t.judge;
    }

    // The fax settings are dimmed as a whole unless the job is a fax.
    for (WORD fax : {1803, 1859, 1860}) {
        Put(334, 0);
        EXPECT_EQ(Eval(CNST_MODE_ALL, fax, DDMTYPE_WORD, false, 0, CNST_LEVEL_ITEM).action, CNST_ACTION_DIM) << fax;
        Put(334, 5);
        EXPECT_EQ(Eval(CNST_MODE_ALL, fax, DDMTYPE_WORD, false, 0, CNST_LEVEL_ITEM).action, CNST_ACTION_NONE) << fax;
    }
}

TEST_F(ConstEvalTest, TheMonochromeModelsHighCapacityTrayNeedsItsOption) {
    Open(MRLTEST_MONO_MODEL);
    EXPECT_EQ(Value(CNST_MODE_ALL, 13, DDMTYPE_SHORT, 3).action, CNST_ACTION_DIM);
    Put(4097, 1);
    EXPECT_EQ(Value(CNST_MODE_ALL, 13, DDMTYPE_SHORT, 3).action, CNST_ACTION_NONE);
    EXPECT_EQ(Value(CNST_MODE_ALL, 13, DDMTYPE_SHORT, 1).action, CNST_ACTION_NONE) << "tray 1 has no rule";
}

} // namespace
