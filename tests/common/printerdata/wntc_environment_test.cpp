// The printer environment of the print-time paths over the two seams: the
// printer's DEVMODE taken as it is when it is current, refused otherwise,
// and the conversion's size and argument rules.
#include "cddd_testbed.h"
#include "upgrade_seam.h"
#include "wntc_environment.h"

#include <cstring>
#include <vector>

using namespace cdddtest;
using mrltest::kPoison;

namespace {

// Builds DEVMODE records item by item, installs them as the stored settings of a test printer, and
// checks what wNTc_MakeEnvironment and CommonConvertDevmode make of them. CurrentDevmode produces
// the bytes, ColorPrinter wraps them in a TestPrinter, OpenPrinter or Install yields the printer
// handle, and Make runs the call into a poisoned buffer. ColorPrinter keeps only a pointer to the
// bytes, so the vector has to stay alive and unresized at least until the printer is installed.
// The driver has to be started before a DEVMODE is built, because the items are written through
// the settings library.
class WntcTest : public PrinterModelTest {
protected:
    void SetUp() override {
        PrinterModelTest::SetUp();
        StartDriver(true); // the DEVMODEs are written through mrlsetdb
    }

    // A DEVMODE of the current layout for the colour model, written item by item.
    std::vector<BYTE> CurrentDevmode(const char16_t* model = u"MRL Colour Multifunction 30") {
        // The record is filled at TRV_FULL_SIZE because it is accessed as a whole TRVDEVMODE, and
        // brought to TRV_DEVMODE_SIZE before it is returned. The vector starts zeroed, so items
        // not written here read as 0.
        std::vector<BYTE> bytes(TRV_FULL_SIZE);
        auto* dm = reinterpret_cast<TRVDEVMODE*>(bytes.data());
        struct {
            WORD id, type, value;
        } words[] = {{2, DDMTYPE_WORD, DM_SPECVERSION},
                     {4, DDMTYPE_WORD, TRV_PUBLIC_SIZE},
                     {5, DDMTYPE_WORD, TRV_PRIVATE_SIZE},
                     {257, DDMTYPE_WORD, TRV_STRUCT_VERSION},
                     {258, DDMTYPE_WORD, TRV_DRIVER_VERSION}};
        // EXPECT and not ASSERT: gtest's fatal assertions need a function that returns void, and
        // this one returns the bytes.
        for (auto& w : words) EXPECT_EQ(ddm_SetValue(w.id, dm, nullptr, w.type, 2, &w.value), DMA_OK) << w.id;
        // Size in bytes with the terminator: the default name has 27 characters, so (27 + 1) * 2 =
        // 56.
        DWORD size = (DWORD)(std::char_traits<char16_t>::length(model) + 1) * 2;
        // A string item takes the address of the pointer to the text, just as the WORD items above
        // take the address of their value.
        EXPECT_EQ(ddm_SetValue(259, dm, nullptr, DDMTYPE_STRING, size, &model), DMA_OK);
        dm->dmPublic.dmCopies = 3; // a user's setting travels along
        bytes.resize(TRV_DEVMODE_SIZE);
        return bytes;
    }
    // The colour model's printer with the DEVMODE (NULL: none).
    static mrltest::TestPrinter ColorPrinter(const std::vector<BYTE>* devmode) {
        mrltest::TestPrinter p;
        p.name = u"MRL Environment";
        p.dataFile = MRLTEST_COLOR_MODEL;
        p.devMode = devmode ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr;
        return p;
    }
    // wNTc_MakeEnvironment into a poisoned DEVMODE buffer.
    struct Outcome {
        PRINTER_INFO_2W* info;
        int ok;
        LONG size;
    };
    Outcome Make(HANDLE printer, CdddHandle* cddd, std::vector<BYTE>& out, LONG size = TRV_DEVMODE_SIZE) {
        // The buffer has its full size even when a test passes a smaller one; only the size told
        // to the call changes. The 0xA5 fill shows whether anything was written, and the poison in
        // ok shows whether the call set it.
        out.assign(TRV_DEVMODE_SIZE, 0xA5);
        Outcome o{nullptr, (int)kPoison, size};
        // o.size goes in as the room offered and comes back as whatever the call leaves there, so
        // tests can check both directions through one field.
        o.info = wNTc_MakeEnvironment(printer, cddd, reinterpret_cast<DEVMODEW*>(out.data()), &o.size, &o.ok);
        return o;
    }
};

TEST_F(WntcTest, ACurrentDevmodeIsTakenAsItIs) {
    std::vector<BYTE> stored = CurrentDevmode();
    HANDLE printer = nullptr;
    CdddHandle* cddd = OpenPrinter(ColorPrinter(&stored), &printer);
    ASSERT_NE(cddd, nullptr);
    std::vector<BYTE> out;
    Outcome o = Make(printer, cddd, out);
    ASSERT_NE(o.info, nullptr);
    EXPECT_EQ(o.ok, 1);
    EXPECT_EQ(o.size, (LONG)TRV_DEVMODE_SIZE);
    EXPECT_EQ((BYTE*)o.info->pDevMode, out.data()) << "the record points at the caller's DEVMODE";
    EXPECT_EQ(Text(o.info->pPrinterName), "MRL Environment");
    EXPECT_EQ(memcmp(out.data(), stored.data(), TRV_DEVMODE_SIZE), 0) << "copied byte for byte";
    // The record is the caller's to release with GlobalFree. Its pDevMode points into out, which
    // the vector frees by itself.
    GlobalFree(o.info);

    // The model name is compared without case.
    stored = CurrentDevmode(u"mrl COLOUR multifunction 30");
    // Only the printer and its stored DEVMODE are replaced; cddd from the first open is used
    // again.
    ASSERT_NE(printer = Install(ColorPrinter(&stored)), nullptr);
    o = Make(printer, cddd, out);
    EXPECT_NE(o.info, nullptr);
    EXPECT_EQ(o.ok, 1);
    GlobalFree(o.info);

    // A model name longer than the field is stored cut short, and matches.
    stored = CurrentDevmode(u"MRL Test Model With A Name Of F");
    // The stored name has 31 characters, which with the terminator take 64 bytes. The printer also
    // needs the matching data file, since ColorPrinter fills in the colour model's.
    mrltest::TestPrinter longName = ColorPrinter(&stored);
    longName.dataFile = u"CDMLONG.DDD";
    longName.files = {Fixture("CDMLONG.DDD")};
    ASSERT_NE(printer = Install(longName), nullptr);
    o = Make(printer, cddd, out);
    EXPECT_NE(o.info, nullptr);
    EXPECT_EQ(o.ok, 1) << "the stored name is the model's, cut to the field";
    GlobalFree(o.info);
}

TEST_F(WntcTest, OtherDevmodesAreRefusedUntilTheyCanBeUpgraded) {
    CdddHandle* cddd = OpenColor();
    ASSERT_NE(cddd, nullptr);
    // Each case changes a single item of an otherwise current DEVMODE, so a refusal can be put
    // down to that item alone.
    struct Case {
        const char* what;
        WORD id;
        WORD value;
    } cases[] = {
        {"an older structure version", 257, 0x5010},
        {"another driver version", 258, 0x2102},
        {"another dmSpecVersion", 2, 0x0400},
    };
    std::vector<BYTE> out;
    for (const Case& c : cases) {
        std::vector<BYTE> stored = CurrentDevmode();
        // Back to the full size for the write, as in CurrentDevmode, then cut again to the size a
        // printer stores.
        stored.resize(TRV_FULL_SIZE);
        ASSERT_EQ(ddm_SetValue(c.id, reinterpret_cast<TRVDEVMODE*>(stored.data()), nullptr, DDMTYPE_WORD, 2, &c.value),
                  DMA_OK);
        stored.resize(TRV_DEVMODE_SIZE);
        HANDLE printer = Install(ColorPrinter(&stored));
        ASSERT_NE(printer, nullptr);
        Outcome o = Make(printer, cddd, out);
        EXPECT_EQ(o.info, nullptr) << c.what;
        EXPECT_EQ(o.ok, 0) << c.what;
        // Byte 0 begins dmDeviceName, which CurrentDevmode leaves zero, so a copied DEVMODE would
        // show 0 here and not the fill.
        EXPECT_EQ(out[0], 0xA5) << c.what << ": nothing written";
    }

    // Another model's DEVMODE, a DEVMODE without a private part, none.
    std::vector<BYTE> mono = CurrentDevmode(u"MRL Mono Printer 25");
    // The zeroed vector leaves dmDriverExtra at 0, which is how a DEVMODE says that no private
    // part follows.
    std::vector<BYTE> publicOnly(TRV_PUBLIC_SIZE);
    auto* dm = reinterpret_cast<DEVMODEW*>(publicOnly.data());
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = TRV_PUBLIC_SIZE;
    for (const std::vector<BYTE>* stored : std::vector<const std::vector<BYTE>*>{&mono, &publicOnly, nullptr}) {
        HANDLE printer = Install(ColorPrinter(stored));
        ASSERT_NE(printer, nullptr);
        Outcome o = Make(printer, cddd, out);
        EXPECT_EQ(o.info, nullptr);
        EXPECT_EQ(o.ok, 0);
    }
}

TEST_F(WntcTest, SizesAndArguments) {
    std::vector<BYTE> stored = CurrentDevmode();
    HANDLE printer = nullptr;
    CdddHandle* cddd = OpenPrinter(ColorPrinter(&stored), &printer);
    ASSERT_NE(cddd, nullptr);
    std::vector<BYTE> out;
    // One byte too few is enough to be refused, and the size comes back corrected so that a caller
    // can allocate and try again.
    Outcome o = Make(printer, cddd, out, TRV_DEVMODE_SIZE - 1);
    EXPECT_EQ(o.info, nullptr);
    EXPECT_EQ(o.ok, 0);
    EXPECT_EQ(o.size, (LONG)TRV_DEVMODE_SIZE) << "the size needed";
    EXPECT_EQ(Make(printer, nullptr, out).info, nullptr);
    EXPECT_EQ(Make(nullptr, cddd, out).info, nullptr);
    LONG size = TRV_DEVMODE_SIZE;
    // Poisoned again so that the check for 0 proves the call clears ok even when it is given no
    // DEVMODE buffer.
    int ok = (int)kPoison;
    EXPECT_EQ(wNTc_MakeEnvironment(printer, cddd, nullptr, &size, &ok), nullptr);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(wNTc_MakeEnvironment(printer, cddd, (DEVMODEW*)out.data(), nullptr, &ok), nullptr);
    EXPECT_EQ(wNTc_MakeEnvironment(printer, cddd, (DEVMODEW*)out.data(), &size, nullptr), nullptr);

    // The conversion itself: its size rule comes first, in both modes.
    const auto* in = reinterpret_cast<const DEVMODEW*>(stored.data());
    // out still has TRV_DEVMODE_SIZE bytes from the last Make, which is the room the successful
    // conversion below needs.
    auto* to = reinterpret_cast<DEVMODEW*>(out.data());
    struct Case {
        const char16_t* printerName;
        DWORD mode;
        LONG size;
        int result;
        DWORD error; // 0: not looked at
    } cases[] = {
        {u"MRL Environment", CDM_CONVERT, TRV_DEVMODE_SIZE - 1, CCDM_SHORT_BUFFER, ERROR_INSUFFICIENT_BUFFER},
        {u"MRL Environment", CDM_DRIVER_DEFAULT, 0, CCDM_SHORT_BUFFER, ERROR_INSUFFICIENT_BUFFER},
        {u"MRL Environment", CDM_CONVERT, TRV_DEVMODE_SIZE + 100, CCDM_COPIED, 0},
        {u"MRL Environment", CDM_DRIVER_DEFAULT, TRV_DEVMODE_SIZE, CCDM_FAILED, 0}, // no defaults here
        {u"MRL Environment", CDM_CONVERT351, TRV_DEVMODE_SIZE, CCDM_FAILED, 0},
        {u"No Such Printer", CDM_CONVERT, TRV_DEVMODE_SIZE, CCDM_FAILED, 0},
    };
    for (const Case& c : cases) {
        // A copy, because the call writes the size back: a size of 0 or of TRV_DEVMODE_SIZE + 100
        // both come back as TRV_DEVMODE_SIZE.
        LONG s = c.size;
        // Poisoned so that an error code left by an earlier case cannot satisfy the check below.
        SetLastError(kPoison);
        EXPECT_EQ(CommonConvertDevmode(c.printerName, in, to, &s, c.mode), c.result)
            << Text(c.printerName) << " mode " << c.mode << " size " << c.size;
        // The size is reported even when the conversion then fails, as for the unknown printer;
        // for CDM_CONVERT351 it is not checked.
        if (c.mode != CDM_CONVERT351) {
            EXPECT_EQ(s, (LONG)TRV_DEVMODE_SIZE) << "mode " << c.mode;
        }
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error) << plat_ErrorName(GetLastError());
        }
    }
    SetLastError(kPoison);
    EXPECT_EQ(CommonConvertDevmode(u"MRL Environment", in, to, nullptr, CDM_CONVERT), CCDM_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << plat_ErrorName(GetLastError());
    // Set again because earlier calls were given this variable to write to; with enough room
    // offered, the missing DEVMODE is what makes the calls fail.
    size = TRV_DEVMODE_SIZE;
    EXPECT_EQ(CommonConvertDevmode(u"MRL Environment", nullptr, to, &size, CDM_CONVERT), CCDM_FAILED);
    EXPECT_EQ(CommonConvertDevmode(u"MRL Environment", in, nullptr, &size, CDM_CONVERT), CCDM_FAILED);
}

} // namespace
