// The merge of application DEVMODEs into the driver's: a table of them (the
// driver's own, a foreign driver's, short, oversized, garbage), each in a
// buffer of exactly the size it declares, and the file paths an own
// DEVMODE may and may not bring in; and the chain of adjustments after the
// merge (default source, paper, resolution, colour, fonts, scale, input
// bin), with its failure leaving the steps before it applied.
#include "cdm_papermodel.h"

#include "cdm_check.h"
#include "cdm_merge.h"
#include "ddm_ids.h"

#include <algorithm>
#include <functional>

using namespace cdmtest;

namespace {

// Both sides of a merge start from the same defaults_: Merge copies it for the target and Own
// copies it for the source. An item that differs from it afterwards can so be traced to what the
// case changed.
class CdmMergeTest : public CdmTest {
public: // the case table's makers use Own and the defaults
    // The base part runs first because pd_ comes from it and is handed to DefaultsInChild. The
    // ASSERT on color_ stands before that call, so the defaults are not asked for with a null
    // handle.
    void SetUp() override {
        CdmTest::SetUp();
        color_ = OpenColor();
        ASSERT_NE(color_, nullptr);
        ASSERT_EQ(DefaultsInChild(color_, &defaults_, pd_.get(), u"MRL"), 1);
        Put(DDM_SCALE, 100, &defaults_, pd_.get()); // the model gives none: a refused scale must keep this
    }
    // Merges into a copy of the defaults; the target and the answer.
    int Merge(AppDevmode* incoming, TRVDEVMODE* target, WORD op = CDM_OP_PUBLIC_CHECK) {
        *target = defaults_;
        // The members are given by position: model handle, target, source, printer data, printer,
        // op. The printer is null here, so these merges run without one; the adjust tests below
        // pass printer_. A null source is handed on as it is, which is the "nothing to merge"
        // call.
        CdmModifyRequest r = {color_, target, incoming ? incoming->get() : nullptr, pd_.get(), nullptr, op};
        return cdm_ModifyDevmode(&r);
    }
    // An own DEVMODE: the defaults with changes.
    AppDevmode* Own(const std::function<void(TRVDEVMODE*)>& change) {
        // The change works on a local copy, so one case cannot leak into the next through
        // defaults_. It may write items of the public and the private part alike, but setting a
        // bit in dmFields is left to the change itself.
        TRVDEVMODE dm = defaults_;
        change(&dm);
        return new AppDevmode(dm, TRV_DEVMODE_SIZE);
    }
    // Enters a path in the user-interface library's temporary-file register.
    static void Register(const char* name, const char16_t* path, DWORD bytes = 532) {
        // The ASSERT macros need a function returning void, and a failing one leaves this helper
        // but not the calling test.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vesk Quelm\\VQ Printer Driver Data\\TempFile", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The entry is zeroed first and the path copied with its NUL, bounded by the smaller of
        // the two sizes. The 17 characters of C:\Temp\VQF12.tmp make 36 bytes of the 532; the rest
        // stays zero.
        std::vector<BYTE> entry(bytes, 0);
        memcpy(entry.data(), path, std::min(entry.size(), 2 * (std::char_traits<char16_t>::length(path) + 1)));
        std::u16string n = mrltest::U16(name);
        ASSERT_EQ(RegSetValueExW(key, n.c_str(), 0, REG_BINARY, entry.data(), (DWORD)entry.size()), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    CdddHandle* color_ = nullptr;
    TRVDEVMODE defaults_ = {};
};

// The mask holds no paper, resolution or colour bit. Those fields are changed by the steps after
// the merge and have their cases in the adjust tests further down.
constexpr DWORD kPublicBits = DM_ORIENTATION | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX | DM_TTOPTION |
                              DM_COLLATE | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;

// A foreign driver's DEVMODE: a full public part and a private part of its
// own, with public values and fields as given.
AppDevmode* Foreign(WORD dmSize, WORD extra, DWORD fields, std::vector<std::pair<WORD, DWORD>> values) {
    auto* d = new AppDevmode(dmSize, extra);
    d->PutWord(offsetof(DEVMODEW, dmSpecVersion), 0x0401);
    // The bytes past the public part are filled with 0xEE, so that private data taken from a
    // foreign DEVMODE by mistake would show as values that differ from the defaults.
    for (size_t b = dmSize; b < d->size(); ++b) d->bytes()[b] = 0xEE;
    for (auto& v : values) {
        const DMA_ITEM* item = nullptr;
        EXPECT_EQ(dma_LookupItem(v.first, nullptr, &item), DMA_OK);
        // The item's type decides how many bytes are written. A DWORD put at dmCopies would also
        // overwrite dmDefaultSource, which follows it directly, and so spoil another value of the
        // same case.
        if (item->wType == DDMTYPE_SHORT || item->wType == DDMTYPE_WORD)
            d->PutWord(item->dwOffset, (WORD)v.second);
        else
            d->PutDword(item->dwOffset, v.second);
    }
    // The fields are given apart from the values, so a case can store a valid value without
    // declaring it: duplex 2 with DM_COPIES alone must leave the target's duplex at 1.
    d->PutDword(offsetof(DEVMODEW, dmFields), fields);
    return d;
}

TEST_F(CdmMergeTest, ApplicationDevmodesMergeWhatTheDriverAccepts) {
    // A maker returns a new AppDevmode which the loop takes over. The op belongs to the case
    // because the same source value may pass one check and fail the other.
    struct Case {
        const char* what;
        std::function<AppDevmode*(CdmMergeTest*)> make;
        WORD op;
        std::vector<std::pair<WORD, LONG>> after; // the target's items after the merge
    } cases[] = {
        {"ours: the private part and the public fields; scale without application zoom refused",
         [](CdmMergeTest* t) {
             // No bit of dmFields is set for pages per sheet or colour mode, yet both are expected
             // in the target: they arrive with the private part. Scale is declared by DM_SCALE and
             // still stays at 100, because application zoom is 0 in the source.
             return t->Own([](TRVDEVMODE* dm) {
                 Put(DDM_ORIENTATION, 2, dm, nullptr);
                 Put(DDM_COPIES, 5, dm, nullptr);
                 Put(DDM_SCALE, 50, dm, nullptr);
                 Put(DDM_DUPLEX, 2, dm, nullptr);
                 Put(DDM_PAGES_PER_SHEET, 4, dm, nullptr);
                 Put(DDM_COLORMODE, 2, dm, nullptr);
                 Put(DDM_APP_ZOOM, 0, dm, nullptr);
                 dm->dmPublic.dmFields |= DM_ORIENTATION | DM_COPIES | DM_SCALE | DM_DUPLEX;
             });
         },
         CDM_OP_PUBLIC_CHECK,
         {{DDM_ORIENTATION, 2}, {DDM_COPIES, 5}, {DDM_SCALE, 100}, {DDM_DUPLEX, 2}, {DDM_PAGES_PER_SHEET, 4},
          {DDM_COLORMODE, 2}}},
        {"ours with application zoom: scale taken",
         [](CdmMergeTest* t) {
             // The zoom setting arrives in the same merge as the scale it permits, so the target
             // need not have had it before.
             return t->Own([](TRVDEVMODE* dm) {
                 Put(DDM_SCALE, 50, dm, nullptr);
                 Put(DDM_APP_ZOOM, 1, dm, nullptr);
                 dm->dmPublic.dmFields |= DM_SCALE;
             });
         },
         CDM_OP_PUBLIC_CHECK, {{DDM_SCALE, 50}, {DDM_APP_ZOOM, 1}}},
        {"foreign: valid accepted values only, its private part not taken",
         [](CdmMergeTest*) {
             // Three of the ten values are out of range and leave the default in place: copies 0
             // gives 1, scale 0 gives 100, duplex 4 gives 1. The other seven are taken, so one bad
             // value does not spoil the rest. Pages per sheet staying at 1 shows that the 0xEE
             // bytes were not copied.
             return Foreign(220, 100, kPublicBits,
                            {{DDM_ORIENTATION, 2}, {DDM_COPIES, 0}, {DDM_SCALE, 0}, {DDM_DUPLEX, 4},
                             {DDM_COLLATE, 0}, {DDM_DEFAULTSOURCE, 4}, {DDM_TTOPTION, 2}, {DDM_ICMINTENT, 3},
                             {DDM_MEDIATYPE, 0x100}, {DDM_DITHERTYPE, 7}});
         },
         CDM_OP_PUBLIC_CHECK,
         {{DDM_ORIENTATION, 2}, {DDM_COPIES, 1}, {DDM_SCALE, 100}, {DDM_DUPLEX, 1}, {DDM_COLLATE, 0},
          {DDM_DEFAULTSOURCE, 4}, {DDM_TTOPTION, 2}, {DDM_ICMINTENT, 3}, {DDM_MEDIATYPE, 0x100},
          {DDM_DITHERTYPE, 7}, {DDM_PAGES_PER_SHEET, 1}}},
        {"foreign without DM_DUPLEX: its valid duplex ignored",
         [](CdmMergeTest*) { return Foreign(220, 0, DM_COPIES, {{DDM_DUPLEX, 2}, {DDM_COPIES, 3}}); },
         CDM_OP_PUBLIC_CHECK, {{DDM_DUPLEX, 1}, {DDM_COPIES, 3}}},
        {"foreign under the ordinary check: the model's limits",
         [](CdmMergeTest*) {
             // Each field is judged alone: copies 1000 and source 5 are refused and leave 1 and 7,
             // while duplex 3 in the same DEVMODE is taken. The next case sends the same copies
             // and source under the public check, and both pass.
             return Foreign(220, 0, DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX,
                            {{DDM_COPIES, 1000}, {DDM_DEFAULTSOURCE, 5}, {DDM_DUPLEX, 3}});
         },
         CDM_OP_CHECK, {{DDM_COPIES, 1}, {DDM_DEFAULTSOURCE, 7}, {DDM_DUPLEX, 3}}},
        {"foreign under the public check: above 0 is enough",
         [](CdmMergeTest*) {
             return Foreign(220, 0, DM_COPIES | DM_DEFAULTSOURCE, {{DDM_COPIES, 1000}, {DDM_DEFAULTSOURCE, 5}});
         },
         CDM_OP_PUBLIC_CHECK, {{DDM_COPIES, 1000}, {DDM_DEFAULTSOURCE, 5}}},
        {"short public part: fields beyond dmSize not read",
         [](CdmMergeTest*) {
             // dmICMMethod starts at 188: the colour-management fields lie beyond.
             return Foreign(188, 0, kPublicBits, {{DDM_ORIENTATION, 2}, {DDM_COLLATE, 0}});
         },
         CDM_OP_PUBLIC_CHECK, {{DDM_ORIENTATION, 2}, {DDM_COLLATE, 0}, {DDM_ICMINTENT, 0}, {DDM_MEDIATYPE, 0}}},
        {"oversized: an own DEVMODE with a larger private part is foreign",
         [](CdmMergeTest* t) {
             TRVDEVMODE dm = t->defaults_;
             Put(DDM_PAGES_PER_SHEET, 4, &dm, nullptr);
             Put(DDM_COPIES, 2, &dm, nullptr);
             auto* d = new AppDevmode(dm, 220 + 3000);
             // The copied header still declares the driver's own private size. It must be changed
             // to 3000 to match the buffer of 220 + 3000 bytes, and this differing size is what
             // makes the DEVMODE count as foreign, although its contents began as the driver's.
             d->PutWord(offsetof(DEVMODEW, dmDriverExtra), 3000);
             return d;
         },
         CDM_OP_PUBLIC_CHECK, {{DDM_PAGES_PER_SHEET, 1}, {DDM_COPIES, 2}}},
        {"no more than the header: nothing merged",
         [](CdmMergeTest*) { return new AppDevmode(72, 0); }, CDM_OP_PUBLIC_CHECK, {{DDM_ORIENTATION, 1}}},
    };
    // The checks after the case's own items hold for the whole table, whether the source is the
    // driver's own, foreign or too short.
    for (const Case& c : cases) {
        std::unique_ptr<AppDevmode> d(c.make(this));
        TRVDEVMODE target;
        EXPECT_EQ(Merge(d.get(), &target, c.op), 1) << c.what;
        for (auto& a : c.after)
            EXPECT_EQ(Number(a.first, &target, pd_.get()), a.second) << c.what << ": item " << a.first;
        // What was taken is declared in the target's fields; nothing is dropped
        // but DM_SCALE, which follows the application-zoom bit after a merge.
        DWORD incoming = cdm_DevmodeExtent(d->get()) ? d->get()->dmFields : 0;
        DWORD kept = defaults_.dmPublic.dmFields & ~(DWORD)DM_SCALE;
        // A bit in the target must come from the defaults or from the source; a merge invents
        // none.
        EXPECT_EQ(target.dmPublic.dmFields & ~defaults_.dmPublic.dmFields & ~incoming, 0u) << c.what;
        EXPECT_EQ(target.dmPublic.dmFields & kept, kept) << c.what;
        // The bit follows the zoom setting in both directions. In the first case the source
        // declares DM_SCALE but zoom is 0, so the bit must be gone; in the second zoom is 1 and it
        // must be set. For a foreign source the target's own zoom setting counts.
        EXPECT_EQ((target.dmPublic.dmFields & DM_SCALE) != 0, Number(DDM_APP_ZOOM, &target, pd_.get()) == 1)
            << c.what;
        // This part of the target stays as it was even when an own DEVMODE brings in its private
        // part.
        EXPECT_EQ(memcmp(target.nonDevData, defaults_.nonDevData, TRV_NONDEV_SIZE), 0) << c.what;
    }

    // Garbage of every declared size: no read past it, no private part taken.
    ForEachGarbageDevmode(6, 200, [&](AppDevmode& d, WORD dmSize, WORD extra) {
        TRVDEVMODE target;
        // The answer is left unchecked, since garbage may be refused or partly merged. What must
        // hold either way is that the private part stays byte for byte.
        Merge(&d, &target);
        EXPECT_EQ(memcmp(target.dmPrivate, defaults_.dmPrivate, TRV_PRIVATE_SIZE), 0) << dmSize << " + " << extra;
    });

    TRVDEVMODE target;
    EXPECT_EQ(Merge(nullptr, &target), 1) << "nothing to merge";
    EXPECT_EQ(memcmp(&target, &defaults_, sizeof target), 0);
    // The source is a valid one, so the zeros below come from the missing target or printer data
    // and not from its contents.
    std::unique_ptr<AppDevmode> d(Foreign(220, 0, DM_COPIES, {{DDM_COPIES, 3}}));
    CdmModifyRequest noTarget = {color_, nullptr, d->get(), pd_.get(), nullptr, CDM_OP_CHECK};
    EXPECT_EQ(cdm_ModifyDevmode(&noTarget), 0);
    CdmModifyRequest noPrinterData = {color_, &target, d->get(), nullptr, nullptr, CDM_OP_CHECK};
    EXPECT_EQ(cdm_ModifyDevmode(&noPrinterData), 0);
    EXPECT_EQ(cdm_ModifyDevmode(nullptr), 0);
    // Without the system's fields nothing can be merged.
    plat_SetVersion(3, 51, 1057, VER_PLATFORM_WIN32_NT, u"");
    // Merge sets the target to the defaults again before the call. The 1 read next therefore shows
    // that the 3 copies of the source were not taken.
    EXPECT_EQ(Merge(d.get(), &target), 0);
    EXPECT_EQ(Number(DDM_COPIES, &target, pd_.get()), 1);
}

TEST_F(CdmMergeTest, AnOwnDevmodeBringsInOnlyPathsTheDriverRegistered) {
    Register("TlvnInfo_1", u"C:\\Temp\\VQF12.tmp");
    Register("TlvnInfo_2", u"C:\\Temp\\VQF13.tmp", 400); // not an entry: wrong size
    Register("Other_3", u"C:\\Temp\\VQF14.tmp");         // not an entry: another name
    const char16_t* kept = u"C:\\Temp\\VQF99.tmp";       // the target's own
    struct Case {
        const char16_t* path; // NULL: a text filling the field without NUL
        bool taken;
    } cases[] = {
        {u"c:\\temp\\vqf12.TMP", true}, // registered, compared without case
        {u"", true},                    // no path
        {u"C:\\Windows\\system.ini", false},
        {u"C:\\Temp\\VQF13.tmp", false},
        {u"C:\\Temp\\VQF14.tmp", false},
        {nullptr, false},
    };
    // Both path items go through the same six cases, as each of them could name a file.
    for (WORD id : {DDM_NONDEV_FILE, DDM_FAX_COMMAND_FILE_DM}) {
        for (const Case& c : cases) {
            std::unique_ptr<AppDevmode> d(Own([&](TRVDEVMODE* dm) {
                // This value marks the private part: it must arrive as 2 even where the path is
                // refused, so refusing a path does not mean refusing the DEVMODE.
                Put(DDM_PAGES_PER_SHEET, 2, dm, nullptr);
                if (c.path) {
                    PutText(id, c.path, dm, nullptr);
                } else {
                    // The text is written straight into the field, without a NUL. The first field
                    // begins at 930 and is 258 bytes long, so it ends at 1188, where the second
                    // begins; a read that looked for a NUL would run on into the neighbour.
                    BYTE* at = (BYTE*)dm + (id == DDM_NONDEV_FILE ? 930 : 1188);
                    for (int i = 0; i < 258; i += 2) rec_SetWord(at + i, u'x');
                }
            }));
            TRVDEVMODE target = defaults_;
            // The target gets a path of its own first. A refused path then shows as this one still
            // standing, which differs from an empty field.
            PutText(id, kept, &target, pd_.get());
            CdmModifyRequest r = {color_, &target, d->get(), pd_.get(), nullptr, CDM_OP_PUBLIC_CHECK};
            ASSERT_EQ(cdm_ModifyDevmode(&r), 1);
            // An empty path counts as taken, so it replaces the target's path with nothing instead
            // of leaving it.
            std::string want = c.taken ? Text((LPCWSTR)c.path) : Text((LPCWSTR)kept);
            EXPECT_EQ(String(id, &target, pd_.get()), want)
                << id << ": " << (c.path ? Text((LPCWSTR)c.path) : "no NUL");
            EXPECT_EQ(Number(DDM_PAGES_PER_SHEET, &target, pd_.get()), 2) << "the rest of the private part is taken";
        }
    }
}

// The adjustments, on the paper model's printer with its defaults.
namespace adjust {

using cdmtest::Foreign; // the paper model's application DEVMODEs
using CdmMergeAdjustTest = PaperModelTest;

TEST_F(CdmMergeAdjustTest, AfterAMergePublicFieldsStayInStepWithPrivateSettings) {
    struct Case {
        const char* what;
        std::function<AppDevmode*(PaperModelTest*)> make;
        // These items make the step under test visible. With source item 13 at 0, input bin item
        // 265 decides what it becomes: 258 gives DMBIN_AUTO and 3 gives DMBIN_FORMSOURCE.
        Items target; // set in the target before the merge
        // The resolution cases turn on this. 0x012C012C holds 300 in both halves and is refused by
        // the ordinary check, leaving 0x02580258, which is 600 by 600; 0x04B004B0, which is 1200,
        // passes. Under the public check 300 is taken and reaches item 21 too, though only item 20
        // was declared.
        WORD op;
        Items after;
        DWORD set, clear; // the target's dmFields against the target's before
    } cases[] = {
        {"ours: colour, fonts, colour matching and scale follow its private part",
         [](PaperModelTest* t) {
             // Item 292 is written as 0 here but expected as 1 in the target, so it is worked out
             // after the merge and not just copied. Items 15 and 22 start at 2 and 1 in the target
             // and must both change.
             TRVDEVMODE dm = t->defaults_;
             PutAll({{270, 1}, {345, 1}, {17, 1}, {292, 0}, {293, 3}, {1324, 1}, {11, 80}}, &dm);
             return new AppDevmode(dm, TRV_DEVMODE_SIZE);
         },
         {{15, 2}, {22, 1}}, CDM_OP_PUBLIC_CHECK, {{15, 1}, {292, 1}, {22, 2}, {11, 80}}, DM_SCALE, 0},
        {"a scale without application zoom loses DM_SCALE",
         [](PaperModelTest*) { return Foreign(DM_SCALE, {{11, 80}}); }, {{1324, 0}}, CDM_OP_PUBLIC_CHECK, {{11, 80}},
         0, DM_SCALE},
        {"300 dpi under the public check: taken, the font threshold cleared",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY, {{20, 300}}); }, {{346, 1}}, CDM_OP_PUBLIC_CHECK,
         {{20, 300}, {21, 300}, {346, 0}}, 0, 0},
        {"300 dpi under the ordinary check: not the model's",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION, {{14, 0x012C012C}}); },
         {{346, 1}}, CDM_OP_CHECK, {{14, 0x02580258}, {346, 1}}, 0, 0},
        {"1200 dpi under the ordinary check",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION, {{14, 0x04B004B0}}); },
         {{346, 1}}, CDM_OP_CHECK, {{14, 0x04B004B0}, {346, 1}}, 0, 0},
        {"a device resolution code is not a resolution",
         [](PaperModelTest*) { return Foreign(DM_PRINTQUALITY, {{20, -4}}); }, {}, CDM_OP_PUBLIC_CHECK,
         {{14, 0x02580258}}, 0, 0},
        {"a paper", [](PaperModelTest*) { return Foreign(DM_PAPERSIZE, {{8, 1}}); }, {}, CDM_OP_PUBLIC_CHECK,
         {{8, 1}, {9, 2794}, {10, 2159}}, 0, 0},
        {"no default source, input bin by source",
         [](PaperModelTest*) { return Foreign(DM_COPIES, {{12, 2}}); }, {{13, 0}, {265, 258}}, CDM_OP_PUBLIC_CHECK,
         {{13, DMBIN_AUTO}, {12, 2}}, 0, 0},
        {"no default source, another input bin",
         [](PaperModelTest*) { return Foreign(DM_DEFAULTSOURCE, {{13, 0}}); }, {{13, 0}, {265, 3}},
         CDM_OP_PUBLIC_CHECK, {{13, DMBIN_FORMSOURCE}}, 0, 0},
        {"a default source reaches the linked input bin",
         [](PaperModelTest*) { return Foreign(DM_DEFAULTSOURCE, {{13, 4}}); }, {{457, 1}, {265, 3}},
         CDM_OP_PUBLIC_CHECK, {{13, 4}, {265, 4}}, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<AppDevmode> d(c.make(this));
        TRVDEVMODE target = defaults_;
        PutAll(c.target, &target);
        // The fields are read after the case's items are in the target, so the comparison covers
        // the merge alone.
        DWORD before = target.dmPublic.dmFields;
        CdmModifyRequest r = {model_, &target, d->get(), pd_.get(), printer_, c.op};
        EXPECT_EQ(cdm_ModifyDevmode(&r), 1) << c.what;
        ExpectAll(c.after, &target, c.what);
        // A case with 0 for both set and clear does not compare dmFields at all; it does not claim
        // that they stay the same.
        if (c.set || c.clear) {
            EXPECT_EQ(target.dmPublic.dmFields, (before | c.set) & ~c.clear) << c.what;
        }
    }
    // The form name is text and does not fit the numeric items of the table, so it has a merge of
    // its own.
    TRVDEVMODE target = defaults_;
    std::unique_ptr<AppDevmode> letter(Foreign(DM_PAPERSIZE, {{8, 1}}));
    CdmModifyRequest r = {model_, &target, letter->get(), pd_.get(), printer_, CDM_OP_PUBLIC_CHECK};
    ASSERT_EQ(cdm_ModifyDevmode(&r), 1);
    EXPECT_EQ(String(DDM_FORMNAME, &target, nullptr), "Letter") << "the paper's form name goes with it";
}

TEST_F(CdmMergeAdjustTest, TheChainStopsAtItsFirstFailingStep) {
    std::unique_ptr<AppDevmode> d(Foreign(DM_PRINTQUALITY, {{20, 300}}));
    TRVDEVMODE target = defaults_;
    // Each step gets something to show: source 0 is there to be fixed, and items 270 and 345 turn
    // item 15 from 2 to 1 once the chain gets that far.
    PutAll({{13, 0}, {265, 3}, {270, 1}, {345, 1}}, &target);
    // An op that is no check fails the resolution step; the default source
    // before it is fixed, dmColor after it is not.
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, d->get(), pd_.get(), printer_, DM_PRINTQUALITY,
                                     DM_PRINTQUALITY, CDM_OP_SELECT_INFO),
              0);
    ExpectAll({{13, DMBIN_FORMSOURCE}, {15, 2}, {20, 600}}, &target, "stopped");
    // Resolution fields not shared: the step is not run and the chain ends.
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, d->get(), pd_.get(), printer_, DM_COPIES, DM_PRINTQUALITY,
                                     CDM_OP_SELECT_INFO),
              1);
    ExpectAll({{15, 1}, {20, 600}}, &target, "completed");
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, nullptr, d->get(), pd_.get(), printer_, 0, 0, CDM_OP_CHECK), 0);
    EXPECT_EQ(cdmAdjustMergedDevmode(model_, &target, nullptr, pd_.get(), printer_, 0, 0, CDM_OP_CHECK), 0);
}

} // namespace adjust

} // namespace
