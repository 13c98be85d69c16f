// Validity in the item model: a table of application DEVMODEs (the driver's
// own, another model's, a foreign driver's, short, oversized and garbage)
// through the own-DEVMODE tests, one item checked by the driver's rule or
// the description, and the public fields' check.
#include "cdm_testbed.h"

#include "cdm_check.h"
#include "ddm_favorite.h"
#include "ddm_ids.h"

#include <functional>

using namespace cdmtest;

namespace {

// Runs the DEVMODE ownership tests, the single-item check and the public-field check against
// records built from two opened sample models. SetUp fills one default record per model, and the
// tests vary copies of them or build bare buffers whose declared sizes they control. The colour
// handle, its record and pd_ belong together, while the monochrome pair serves as the near miss:
// same layout, other model. A check request carries handle, item, records and operation, so a test
// can swap one of these and leave the rest alone.
class CdmCheckTest : public CdmTest {
protected:
    void SetUp() override {
        CdmTest::SetUp();
        color_ = OpenColor();
        mono_ = OpenMono();
        ASSERT_TRUE(color_ && mono_);
        ASSERT_EQ(DefaultsInChild(color_, &own_, pd_.get(), u"MRL"), 1);
        // No printer data is passed here, so pd_ keeps the colour model's defaults that the call
        // above wrote.
        ASSERT_EQ(DefaultsInChild(mono_, &other_, nullptr, u"MRL"), 1);
    }
    CdddHandle* color_ = nullptr;
    CdddHandle* mono_ = nullptr;
    TRVDEVMODE own_ = {};   // the colour model's default DEVMODE
    TRVDEVMODE other_ = {}; // the monochrome model's
};

// Each row states two answers because the two functions test different things: cdm_IsDevmode also
// needs the model to match, wNTc_IsDevmodeOurs looks at the layout alone. The rows answering 0 and
// 1, another model's record and the unterminated name, are those that tell them apart.
TEST_F(CdmCheckTest, OnlyTheDriversOwnDevmodeOfThisModelIsOurs) {
    struct Case {
        const char* what;
        // Returns a new object that the caller owns; the loop below puts it in a unique_ptr.
        std::function<AppDevmode*(const TRVDEVMODE& own, const TRVDEVMODE& other)> make;
        int isDevmode; // for the colour model
        int ours;      // wNTc_IsDevmodeOurs: the layout, whatever the model
    } cases[] = {
        {"ours", [](const TRVDEVMODE& o, const TRVDEVMODE&) { return new AppDevmode(o, TRV_DEVMODE_SIZE); }, 1, 1},
        {"another model's",
         [](const TRVDEVMODE&, const TRVDEVMODE& m) { return new AppDevmode(m, TRV_DEVMODE_SIZE); }, 0, 1},
        {"public size 1572",
         [](const TRVDEVMODE& o, const TRVDEVMODE&) {
             // The buffer grows to 2924 bytes to cover what the header will declare, a public part
             // of 1572 plus the private 1352.
             auto* d = new AppDevmode(o, 1572 + 1352);
             d->PutWord(offsetof(DEVMODEW, dmSize), 1572);
             return d;
         },
         1, 1},
        {"older private version",
         [](const TRVDEVMODE& o, const TRVDEVMODE&) {
             auto* d = new AppDevmode(o, TRV_DEVMODE_SIZE);
             // The private part starts at 220, so 222 is its second word. The driver's own records
             // carry 0x2103 as private version; one less is enough for both tests to refuse.
             d->PutWord(222, 0x2102);
             return d;
         },
         0, 0},
        {"model name without NUL",
         [](const TRVDEVMODE& o, const TRVDEVMODE&) {
             auto* d = new AppDevmode(o, TRV_DEVMODE_SIZE);
             // Fills all 32 characters of the name field, bytes 224 to 287, leaving no room for a
             // terminator. The layout test still accepts the record; only the model comparison
             // fails.
             for (size_t i = 224; i < 288; i += 2) d->PutWord(i, u'M');
             return d;
         },
         0, 1},
        {"declares less than the driver's (212 + 1352)",
         [](const TRVDEVMODE& o, const TRVDEVMODE&) {
             // The total is 1564 bytes, 8 short of the driver's 1572. Size 212 by itself passes
             // the check of item 4 in the next test, but a whole record declaring it is refused.
             auto* d = new AppDevmode(o, 212 + 1352);
             d->PutWord(offsetof(DEVMODEW, dmSize), 212);
             return d;
         },
         0, 0},
        {"oversized private part",
         [](const TRVDEVMODE& o, const TRVDEVMODE&) {
             auto* d = new AppDevmode(o, 220 + 2000);
             // A larger private part is no better than a smaller one: 2000 in place of 1352 is
             // refused although the buffer really holds it.
             d->PutWord(offsetof(DEVMODEW, dmDriverExtra), 2000);
             return d;
         },
         0, 0},
        {"foreign driver",
         [](const TRVDEVMODE&, const TRVDEVMODE&) {
             auto* d = new AppDevmode(220, 300);
             // The same specification version as the driver's own records, so the refusal has to
             // come from something other than this field.
             d->PutWord(offsetof(DEVMODEW, dmSpecVersion), 0x0401);
             d->PutDword(offsetof(DEVMODEW, dmFields), DM_COPIES);
             return d;
         },
         0, 0},
        {"short public part, no private part",
         [](const TRVDEVMODE&, const TRVDEVMODE&) {
             auto* d = new AppDevmode(156, 0);
             d->PutWord(offsetof(DEVMODEW, dmSpecVersion), 0x0401);
             return d;
         },
         0, 0},
        {"no more than the header", [](const TRVDEVMODE&, const TRVDEVMODE&) { return new AppDevmode(72, 0); }, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AppDevmode> d(c.make(own_, other_));
        EXPECT_EQ(cdm_IsDevmode(color_, d->get(), pd_.get()), c.isDevmode) << c.what;
        EXPECT_EQ(wNTc_IsDevmodeOurs(d->get()), c.ours) << c.what;
    }
    EXPECT_EQ(cdm_IsDevmode(mono_, reinterpret_cast<DEVMODEW*>(&other_), nullptr), 1) << "the mono model's own";
    EXPECT_EQ(cdm_IsDevmode(color_, nullptr, pd_.get()), 0);
    EXPECT_EQ(wNTc_IsDevmodeOurs(nullptr), 0);

    // A model whose name is longer than the field: its own DEVMODE holds the
    // name cut short, and is still its own.
    CdddHandle* longName = OpenModel(u"CDMLONG.DDD", {Fixture("CDMLONG.DDD")});
    ASSERT_NE(longName, nullptr);
    auto longOwn = std::make_unique<TRVDEVMODE>();
    PrinterData longPd = {};
    cdm_SetDefaultDevmode(longName, longOwn.get(), &longPd, u"MRL");
    EXPECT_EQ(String(DDM_MODELNAME, longOwn.get(), nullptr), "MRL Test Model With A Name Of F")
        << "31 characters and the NUL";
    EXPECT_EQ(cdm_IsDevmode(longName, &longOwn->dmPublic, &longPd), 1);

    // Garbage of every declared size, each in a buffer of exactly that size.
    ForEachGarbageDevmode(6, 200, [&](AppDevmode& d, WORD dmSize, WORD extra) {
        EXPECT_EQ(cdm_IsDevmode(color_, d.get(), pd_.get()), 0) << dmSize << " + " << extra;
        EXPECT_EQ(wNTc_IsDevmodeOurs(d.get()), 0) << dmSize << " + " << extra;
    });
}

// The two operations can disagree on one value. Copies of 1000 fail CDM_OP_CHECK, which applies
// the model's maximum of 999, but pass CDM_OP_PUBLIC_CHECK, which only wants a value above 0; tray
// 5 likewise fails against the description and passes the public rule.
TEST_F(CdmCheckTest, AnItemIsCheckedByTheDriversRuleOrTheDescription) {
    struct Case {
        WORD op;
        WORD id;
        DWORD value;
        int valid;
    } cases[] = {
        {CDM_OP_CHECK, 7, 2, 1},          {CDM_OP_CHECK, 7, 3, 0},          {CDM_OP_PUBLIC_CHECK, 7, 0, 0},
        {CDM_OP_CHECK, 11, 0, 0},         {CDM_OP_PUBLIC_CHECK, 11, 50, 1}, // scale above 0
        {CDM_OP_CHECK, 12, 999, 1},       {CDM_OP_CHECK, 12, 1000, 0},      // up to the model's maximum
        {CDM_OP_PUBLIC_CHECK, 12, 1000, 1}, {CDM_OP_PUBLIC_CHECK, 12, 0, 0}, // above 0 only
        {CDM_OP_CHECK, 13, 265, 1},       {CDM_OP_CHECK, 13, 5, 0},         // the description's trays
        {CDM_OP_PUBLIC_CHECK, 13, 5, 1},
        {CDM_OP_CHECK, 8, 9, 1},          {CDM_OP_CHECK, 8, 4, 0},          // the description's papers
        {CDM_OP_CHECK, 16, 3, 1},         {CDM_OP_PUBLIC_CHECK, 16, 4, 0},
        {CDM_OP_CHECK, 15, 1, 1},         {CDM_OP_CHECK, 15, 3, 0},
        {CDM_OP_CHECK, 17, 4, 1},         {CDM_OP_CHECK, 17, 5, 0},         {CDM_OP_PUBLIC_CHECK, 18, 2, 0},
        {CDM_OP_CHECK, 3, 0x5011, 1},     {CDM_OP_CHECK, 3, 0x5010, 0},     // the fixed value
        {CDM_OP_CHECK, 8202, 4436, 1},    {CDM_OP_CHECK, 8202, 4435, 0},
        {CDM_OP_CHECK, 4, 212, 1},        {CDM_OP_CHECK, 4, 1572, 1},       {CDM_OP_CHECK, 4, 221, 0},
        {CDM_OP_CHECK, 22, 4, 1},         {CDM_OP_CHECK, 22, 5, 0},
        {CDM_OP_CHECK, 24, 5, 0},         {CDM_OP_PUBLIC_CHECK, 24, 5, 1},  // no such setting in the description
        {CDM_OP_CHECK, 263, 100, 0},      // no such setting in the description
        {CDM_OP_SELECT_INFO, 7, 1, 0},    // not a check
    };
    for (const Case& c : cases) {
        // A fresh copy per row keeps one row's value out of the next. pd_ is not copied, so what a
        // row writes to a printer-data item such as 8202 stays there for later rows.
        TRVDEVMODE dm = own_;
        Put(c.id, c.value, &dm, pd_.get());
        CdmCheckRequest r = {color_, c.id, &dm, pd_.get(), c.op};
        EXPECT_EQ(cdmCheckData(&r), c.valid) << c.id << " = " << c.value << ", " << cdm_OpName(c.op);
    }
    TRVDEVMODE dm = own_;
    CdmCheckRequest model = {color_, DDM_MODELNAME, &dm, pd_.get(), CDM_OP_CHECK};
    EXPECT_EQ(cdmCheckData(&model), 1);
    // Record and item stay as they were; only the handle changes, so the new answer comes from
    // comparing the stored name with the other model's.
    model.cddd = mono_;
    EXPECT_EQ(cdmCheckData(&model), 0) << "another model's name";
    CdmCheckRequest deviceName = {color_, DDM_DEVICENAME, &dm, pd_.get(), CDM_OP_CHECK};
    // An item without a check answers 0, just like a bad value, so callers of cdmCheckData can't
    // tell the two apart.
    EXPECT_EQ(cdmCheckData(&deviceName), 0) << "the device name has no check";
    CdmCheckRequest noRow = {color_, 20, &dm, pd_.get(), CDM_OP_CHECK};
    EXPECT_EQ(cdmCheckData(&noRow), 0);
    CdmCheckRequest noDescription = {nullptr, DDM_PAPERSIZE, &dm, pd_.get(), CDM_OP_CHECK};
    EXPECT_EQ(cdmCheckData(&noDescription), 0);
    CdmCheckRequest unreadable = {color_, DDM_ORIENTATION, nullptr, pd_.get(), CDM_OP_CHECK};
    EXPECT_EQ(cdmCheckData(&unreadable), 0);
    EXPECT_EQ(cdmCheckData(nullptr), 0);

    // On NT 4 every colour-management value passes.
    plat_SetVersion(4, 0, 1381, VER_PLATFORM_WIN32_NT, u"Service Pack 6");
    // The table above has 5 refused for item 22 under CDM_OP_CHECK. The version change comes last
    // so that the earlier checks run without it.
    Put(DDM_ICMMETHOD, 5, &dm, pd_.get());
    CdmCheckRequest icm = {color_, DDM_ICMMETHOD, &dm, pd_.get(), CDM_OP_PUBLIC_CHECK};
    EXPECT_EQ(cdmCheckData(&icm), 1);
}

TEST_F(CdmCheckTest, PublicFieldsAreCheckedWithinWhatTheDevmodeDeclares) {
    // Only a public part is declared, so the items written through the record pointer must lie
    // within its 220 bytes.
    AppDevmode d(220, 0);
    TRVDEVMODE* r = d.record();
    Put(DDM_COPIES, 3, r, nullptr);
    Put(DDM_MEDIATYPE, 0xDEAD, r, nullptr);
    EXPECT_EQ(cdmPublicDataCheck(color_, d.get(), pd_.get(), DDM_COPIES, CDM_OP_PUBLIC_CHECK), 1);
    // Here an unchecked item answers 1, the reverse of cdmCheckData, which answers 0 when it has
    // no check.
    EXPECT_EQ(cdmPublicDataCheck(color_, d.get(), pd_.get(), DDM_MEDIATYPE, CDM_OP_CHECK), 1) << "not checked";
    EXPECT_EQ(cdmPublicDataCheck(color_, d.get(), pd_.get(), DDM_PAPERSIZE, CDM_OP_CHECK), 1) << "not checked";

    // dmCopies lies at 86: a public part of 86 bytes does not hold it.
    AppDevmode shortOne(86, 0);
    // The two-byte field would end at 88, past the declared 86, so the answer is 0 whatever the
    // value.
    EXPECT_EQ(cdmPublicDataCheck(color_, shortOne.get(), pd_.get(), DDM_COPIES, CDM_OP_PUBLIC_CHECK), 0);
    AppDevmode justEnough(88, 0);
    justEnough.PutWord(86, 2);
    EXPECT_EQ(cdmPublicDataCheck(color_, justEnough.get(), pd_.get(), DDM_COPIES, CDM_OP_PUBLIC_CHECK), 1);
    // The field must lie in the public part, not in what follows it.
    AppDevmode inExtra(80, 100);
    // Offset 86 is inside the 180-byte buffer but beyond the public size of 80, so this word
    // belongs to the private part and must not be read as dmCopies.
    inExtra.PutWord(86, 2);
    EXPECT_EQ(cdmPublicDataCheck(color_, inExtra.get(), pd_.get(), DDM_COPIES, CDM_OP_PUBLIC_CHECK), 0);
    EXPECT_EQ(cdm_DevmodeHolds(inExtra.get(), DDM_COPIES), 0);
    EXPECT_EQ(cdm_DevmodeHolds(justEnough.get(), DDM_COPIES), 1);
    EXPECT_EQ(cdm_DevmodeHolds(justEnough.get(), DDM_NONDEV_VERSION), 0) << "not a DEVMODE item";
    // The extent is the public size plus the private one: 80 + 100.
    EXPECT_EQ(cdm_DevmodeExtent(inExtra.get()), 180u);
    // dmFields takes bytes 72 to 75, so a public size of 74 cuts it in half and the extent is
    // reported as 0 instead of 74.
    AppDevmode header(74, 0);
    EXPECT_EQ(cdm_DevmodeExtent(header.get()), 0u) << "dmFields not declared";
}

} // namespace
