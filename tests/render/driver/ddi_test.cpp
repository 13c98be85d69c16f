// The rendering library as the graphics engine sees it: loaded from the
// driver directory, enabled through its exports, its PDEV's capabilities
// read back from GDIINFO and DEVINFO, its surface, the document entries and
// the teardown, and refusals of bad input that leave nothing behind.
#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pdev.h"
#include "platctl.h"
#include "driver_fixture.h"
#include "render_fixture.h"
#include "xl_printer.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using rendertest::PdevTest;

// round(a x b / c) on the first decimal, as the driver rounds GDIINFO values.
LONG Round(LONG a, LONG b, LONG c) {
    // The product is formed in 64 bits so that it cannot overflow a LONG. For 2100 x 600 / 254 the
    // quotient is 4960 with remainder 160, the first decimal is 1600 / 254 = 6, and the result is
    // 4961. For 42 x 600 / 254 the decimal is 2 and the result stays 99.
    long long p = (long long)a * b;
    LONG q = (LONG)(p / c);
    return (p % c) * 10 / c > 4 ? q + 1 : q;
}

// Tenths of a millimetre to pixels of a surface, through PSReal units.
LONG SurfacePixels(LONG startTenths, LONG endTenths, LONG dpi) {
    // 254 tenths of a millimetre are one inch, or 18432 units. Each edge is cut to a whole unit
    // before the subtraction and the pixels are cut again, so the result can be one less than
    // Round gives: Letter's printable width at 600 dpi is 4901 here and 4902 there.
    auto ps = [](LONG t) { return (LONG)((double)t * 100 * 18432.0 / 25400.0); };
    return (LONG)((double)(ps(endTenths) - ps(startTenths)) * dpi / 18432.0);
}

using drivertest::DriverTest;

TEST_F(DriverTest, EnableDriverChecksTheEngineAndGivesItsTable) {
    DRVENABLEDATA ded;
    struct Case {
        // The first row is one below the NT4 version. The other two are a byte short of the
        // structure: 11 suits 32-bit pointers, where it takes 12 bytes, and sizeof ded - 1 suits
        // the build at hand.
        ULONG version;
        ULONG size;
    } refused[] = {{0x1FFFF, sizeof ded}, {DDI_DRIVER_VERSION_NT4, 11}, {DDI_DRIVER_VERSION_NT4, sizeof ded - 1}};
    for (const Case& c : refused) {
        memset(&ded, 0xCD, sizeof ded);
        // A value no call sets shows that the error read afterwards comes from this call.
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(enableDriver_(c.version, c.size, &ded)) << std::hex << c.version << " " << c.size;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_DRIVER_LEVEL) << plat_ErrorName(GetLastError());
    }
    ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded)) << "a newer engine takes it too";
    EXPECT_EQ(ded.iDriverVersion, (ULONG)DDI_DRIVER_VERSION_NT4);
    // The engine's function indexes in the order the driver lists them. The names below run
    // parallel to this array, so an entry added to the driver's table needs a line in both at the
    // same position.
    const ULONG order[] = {0, 7, 1, 2, 3, 4, 18, 20, 19, 23, 26, 27, 28, 53, 32, 14, 15, 16, 12, 33, 35, 24, 34, 37, 69};
    // Fatal on a mismatch, because the loop indexes both arrays with the driver's count.
    ASSERT_EQ(ded.c, std::size(order));
    const char* names[] = {"DrvEnablePDEV",   "DrvResetPDEV",        "DrvCompletePDEV",  "DrvDisablePDEV",
                           "DrvEnableSurface", "DrvDisableSurface",  "DrvBitBlt",        "DrvStretchBlt",
                           "DrvCopyBits",     "DrvTextOut",          "DrvQueryFont",     "DrvQueryFontTree",
                           "DrvQueryFontData", "DrvQueryAdvanceWidths", "DrvSendPage",   "DrvStrokePath",
                           "DrvFillPath",     "DrvStrokeAndFillPath", "DrvRealizeBrush", "DrvStartPage",
                           "DrvStartDoc",     "DrvEscape",           "DrvEndDoc",        "DrvGetGlyphMode",
                           "DrvStretchBltROP"};
    for (ULONG i = 0; i < ded.c; ++i) {
        EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << i;
        // Comparing with the export of the same name catches a table entry paired with the wrong
        // function, which the index check alone would miss.
        EXPECT_EQ((void*)ded.pdrvfn[i].pfn, (void*)GetProcAddress(driver_, names[i])) << names[i];
    }
}

TEST_F(DriverTest, QueryDriverInfoAnswersUserMode) {
    // Fetched by name because this entry is not among those in the driver's table.
    auto query = (PFN_DrvQueryDriverInfo)GetProcAddress(driver_, "DrvQueryDriverInfo");
    ASSERT_NE(query, nullptr);
    BYTE buffer[8];
    DWORD needed = 0xdeadbeef;
    SetLastError(0xdeadbeef);
    // Three bytes are one too few. The call fails but still reports the four it needs, so a caller
    // can ask for the size first.
    EXPECT_FALSE(query(DRVQUERY_USERMODE, buffer, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The fill makes a write past the fourth byte visible in buffer[4].
    memset(buffer, 0xCD, sizeof buffer);
    ASSERT_TRUE(query(DRVQUERY_USERMODE, buffer, 4, &needed));
    EXPECT_EQ(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | buffer[3] << 24, 1) << "a user-mode driver";
    EXPECT_EQ(buffer[4], 0xCD) << "four bytes written";
    SetLastError(0xdeadbeef);
    // A query number the driver does not know is refused with another error than a short buffer,
    // even though four bytes would fit here.
    EXPECT_FALSE(query(2, buffer, 4, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// What GDIINFO must say for a DEVMODE of a sample model (the models' papers
// have 4.2 mm margins all round).
struct CapsCase {
    const char* what;
    const char16_t* model;
    SHORT paper;       // DDM 8
    // Given in portrait for landscape rows too; the test swaps the sides itself.
    LONG width, length; // the paper, 0.1 mm
    SHORT orientation; // 1 portrait, 2 landscape
    SHORT dpi;
    SHORT scale;
    // Set on the colour model only, so its value in the mono rows has no effect.
    SHORT colourMode;  // DDM 270
    // Also decides the DEVMODE's colour item, besides the depth and halftone format expected back.
    bool colour;       // GDIINFO in colour
    ULONG fonts;       // device fonts of the model
};

// Every row is turned into a DEVMODE, enabled, and compared with values worked out here from
// paper, margins, resolution and scale. The surface is then made and everything is torn down
// again, so each row also checks for leaks.
TEST_F(DriverTest, CapabilitiesFollowTheDevmodeAndTheDescription) {
    const CapsCase cases[] = {
        {"colour A4", MRLTEST_COLOR_MODEL, 9, 2100, 2970, 1, 600, 100, 2, true, 4},
        {"colour A4 landscape", MRLTEST_COLOR_MODEL, 9, 2100, 2970, 2, 600, 100, 2, true, 4},
        {"colour A3 at 1200 dpi", MRLTEST_COLOR_MODEL, 8, 2970, 4200, 1, 1200, 100, 2, true, 4},
        {"colour Letter at half scale", MRLTEST_COLOR_MODEL, 1, 2159, 2794, 1, 600, 50, 2, true, 4},
        {"black and white on the colour model", MRLTEST_COLOR_MODEL, 9, 2100, 2970, 1, 600, 100, 1, false, 4},
        {"mono A5", MRLTEST_MONO_MODEL, 11, 1480, 2100, 1, 600, 100, 1, false, 3},
        {"mono Legal landscape", MRLTEST_MONO_MODEL, 5, 2159, 3556, 2, 600, 100, 1, false, 3},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* model = MakePdev(c.model);
        ASSERT_NE(model, nullptr);
        bool monoModel = std::u16string(c.model) == MRLTEST_MONO_MODEL;
        std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) {
            UsePaperSize(p, c.paper);
            SetItem(p, DDM_ORIENTATION, (WORD)c.orientation);
            SetItem(p, DDM_PRINTQUALITY, (WORD)c.dpi);
            SetItem(p, DDM_SCALE, (WORD)c.scale);
            // The mono model is not given the colour mode item; DDM_COLOR below is set for both
            // models.
            if (!monoModel) SetItem(p, DDM_COLORMODE, (WORD)c.colourMode);
            SetItem(p, DDM_COLOR, c.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
        });
        GDIINFO gdi;
        DEVINFO info;
        DHPDEV pdev = Enable(dm.data(), &gdi, &info, printer());
        ASSERT_NE(pdev, nullptr) << plat_ErrorName(GetLastError());

        bool landscape = c.orientation == 2;
        // 84 is two margins of 42 tenths of a millimetre, so A4 leaves 2016 by 2886.
        LONG pw = c.width - 84, pl = c.length - 84; // printable, portrait
        LONG printW = landscape ? pl : pw, printL = landscape ? pw : pl;
        LONG paperW = landscape ? c.length : c.width, paperL = landscape ? c.width : c.length;
        EXPECT_EQ(gdi.ulVersion, 0x400u);
        EXPECT_EQ(gdi.ulTechnology, (ULONG)DT_RASPRINTER);
        // The size in millimetres grows as the scale shrinks. A4 at 100 gives 20160 / 100, rounded
        // to 202 mm; Letter at half scale gives 20750 / 50 = 415 mm, twice its printable width.
        EXPECT_EQ(gdi.ulHorzSize, (ULONG)Round(printW, 10, c.scale));
        EXPECT_EQ(gdi.ulVertSize, (ULONG)Round(printL, 10, c.scale));
        // The pixel count does not depend on the scale, unlike the size above and the logical
        // resolution below: 2016 x 600 / 254 gives 4762 for A4 at any scale.
        EXPECT_EQ(gdi.ulHorzRes, (ULONG)Round(printW, c.dpi, 254));
        EXPECT_EQ(gdi.ulVertRes, (ULONG)Round(printL, c.dpi, 254));
        EXPECT_EQ(gdi.cBitsPixel, c.colour ? 24u : 1u);
        EXPECT_EQ(gdi.cPlanes, 1u);
        EXPECT_EQ(gdi.ulNumColors, c.colour ? 16u : 2u) << "colour depth item off: 16 colours";
        // At half scale 600 dpi is reported as 300, so an application lays out a page twice as
        // large on the same pixels.
        EXPECT_EQ(gdi.ulLogPixelsX, (ULONG)(c.dpi * c.scale / 100));
        EXPECT_EQ(gdi.ulLogPixelsY, (ULONG)(c.dpi * c.scale / 100));
        EXPECT_EQ(gdi.flTextCaps, 0x19F7u);
        EXPECT_EQ(gdi.ulAspectX, (ULONG)c.dpi);
        // Integer arithmetic throughout: 600 dpi gives 848 for the diagonal and 24 for the style
        // step, 1200 dpi gives 1696 and 48.
        EXPECT_EQ(gdi.ulAspectXY, (ULONG)(c.dpi * 1414 / 1000));
        EXPECT_EQ(gdi.denStyleStep, c.dpi / 25);
        // Both offsets come from the same 42 tenths, since the margins are equal on all sides and
        // turning the page changes nothing. That is 99 pixels at 600 dpi and 198 at 1200.
        EXPECT_EQ(gdi.ptlPhysOffset.x, Round(42, c.dpi, 254));
        EXPECT_EQ(gdi.ptlPhysOffset.y, Round(42, c.dpi, 254));
        // The physical size is the whole paper, turned with the orientation but not scaled: A4 in
        // portrait at 600 dpi is 4961 by 7016.
        EXPECT_EQ(gdi.szlPhysSize.cx, Round(paperW, c.dpi, 254));
        EXPECT_EQ(gdi.szlPhysSize.cy, Round(paperL, c.dpi, 254));
        EXPECT_EQ(gdi.ulHTPatternSize, c.dpi >= 1200 ? (ULONG)HT_PATSIZE_12x12_M : (ULONG)HT_PATSIZE_8x8_M);
        EXPECT_EQ(gdi.ulHTOutputFormat, c.colour ? (ULONG)HT_FORMAT_4BPP : (ULONG)HT_FORMAT_1BPP);
        EXPECT_EQ(gdi.flHTFlags, (ULONG)HT_FLAG_HAS_BLACK_DYE);
        EXPECT_EQ(gdi.ulPanningHorzRes, 0u) << "every other field 0";

        EXPECT_EQ(info.flGraphicsCaps, 0x11Fu | GCAPS_DONTJOURNAL);
        EXPECT_EQ(info.cFonts, c.fonts);
        EXPECT_EQ(info.iDitherFormat, (ULONG)BMF_24BPP);
        EXPECT_NE(info.hpalDefault, nullptr);
        if (c.fonts) {
            EXPECT_EQ(mrltest::Utf8(info.lfDefaultFont.lfFaceName), "MRL Sans") << "DDM 384: font id 1";
            // The division cuts toward zero, giving -83 at 600 dpi and -166 at 1200. A negative
            // lfHeight asks for the character height, not the cell height.
            EXPECT_EQ(info.lfDefaultFont.lfHeight, 100 * c.dpi / -720);
            EXPECT_EQ(info.lfDefaultFont.lfWeight, 400);
            EXPECT_EQ(mrltest::Utf8(info.lfAnsiVarFont.lfFaceName), "Helvetica");
            EXPECT_EQ(info.lfAnsiVarFont.lfPitchAndFamily, 34);
            EXPECT_EQ(mrltest::Utf8(info.lfAnsiFixFont.lfFaceName), "Courier");
            EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 49);
        }

        // The surface is the imageable area of the form.
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev_);
        // The steps follow the engine's order: the PDEV is completed with the engine's handle,
        // then its surface is made, and the handle is locked to reach the SURFOBJ.
        HSURF surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev);
        ASSERT_NE(surface, nullptr) << plat_ErrorName(GetLastError());
        SURFOBJ* so = EngLockSurface(surface);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->dhpdev, pdev);
        // The right and bottom edges are measured from the paper's far side, less the margin.
        // SurfacePixels is used in place of Round because the surface cuts fractions off, so its
        // size may differ from ulHorzRes by a pixel.
        LONG sx = SurfacePixels(42, (landscape ? c.length : c.width) - 42, c.dpi);
        LONG sy = SurfacePixels(42, (landscape ? c.width : c.length) - 42, c.dpi);
        EXPECT_EQ(so->sizlBitmap.cx, sx);
        EXPECT_EQ(so->sizlBitmap.cy, sy);
        // The surface has 24 bits even in the black and white rows, where GDIINFO reports one bit
        // per pixel.
        EXPECT_EQ(so->iBitmapFormat, (ULONG)BMF_24BPP);
        // The lock is given back before the surface is destroyed.
        EngUnlockSurface(so);
        FLONG hooks = 0;
        ASSERT_TRUE(plat_EngSurfaceInfo(surface, nullptr, &hooks));
        EXPECT_EQ(hooks, 0x24EBu);
        Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
        Disable(pdev);
        // The count is taken after both the surface and the PDEV are gone, so an object left by
        // either shows up here, in the row that left it.
        EXPECT_EQ(plat_EngLiveObjects(), baseline_) << "surface and palette released";
    }
}

// Two settings replace the description's margins: edge to edge takes them away, and full-scale
// printing takes the application's own from behind the DEVMODE. The last pass shows that the same
// extra bytes count for nothing when full-scale printing is off.
TEST_F(DriverTest, EdgeToEdgeAndApplicationMarginsShapeThePrintableArea) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    GDIINFO gdi;
    DEVINFO info;
    std::vector<BYTE> edge = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 9);
        SetItem(p, DDM_EDGE_TO_EDGE, 1);
    });
    DHPDEV pdev = Enable(edge.data(), &gdi, &info, printer());
    ASSERT_NE(pdev, nullptr) << plat_ErrorName(GetLastError());
    EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
    EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
    EXPECT_EQ(gdi.ulHorzRes, (ULONG)gdi.szlPhysSize.cx) << "the printable area is the paper";
    EXPECT_EQ(gdi.ulVertRes, (ULONG)gdi.szlPhysSize.cy);
    Disable(pdev);

    // Full-scale printing: margins behind the DEVMODE, the private size ten
    // bytes longer. With DDM 387 off the same bytes are not read.
    for (DWORD fullScale : {1u, 0u}) {
        SCOPED_TRACE(fullScale);
        // The last argument makes room for the margin record behind the driver's own DEVMODE. The
        // size field is then raised to match, since it tells the driver how much follows the
        // public part.
        std::vector<BYTE> dm = Devmode(
            model,
            [&](PDEV* p) {
                // The first DEVMODE built from this model had edge to edge on, which would take
                // all margins away, so it is switched off again.
                SetItem(p, DDM_EDGE_TO_EDGE, 0);
                SetItem(p, DDM_FULL_SCALE, fullScale);
                SetItem(p, DDM_ORIENTATION, 1);
            },
            sizeof(AppMarginInfo));
        ((DEVMODEW*)dm.data())->dmDriverExtra = TRV_PRIVATE_SIZE + sizeof(AppMarginInfo);
        AppMarginInfo margins = {9, 100, 50, 200, 150}; // left, right, top, bottom
        // The record goes directly behind the full DEVMODE, at the offset where the driver looks
        // for it.
        memcpy(dm.data() + TRV_DEVMODE_SIZE, &margins, sizeof margins);
        pdev = Enable(dm.data(), &gdi, &info, printer());
        ASSERT_NE(pdev, nullptr) << plat_ErrorName(GetLastError());
        // The private size comes back to normal whether or not the margins were read.
        EXPECT_EQ(((PDEV*)pdev)->jobDevmode.dmPublic.dmDriverExtra, TRV_PRIVATE_SIZE) << "lowered by ten";
        if (!fullScale) {
            // Without full-scale printing the same bytes are not read: the
            // description's margins stay.
            EXPECT_EQ(gdi.ptlPhysOffset.x, Round(42, 600, 254));
            EXPECT_EQ(gdi.ulHorzRes, (ULONG)Round(2100 - 84, 600, 254));
            Disable(pdev);
            continue;
        }
        // Left and top give the offsets, 236 and 472 pixels. The width loses left and right
        // together, 100 + 50, and the length top and bottom, 200 + 150, which leaves 4606 by 6189
        // pixels.
        EXPECT_EQ(gdi.ptlPhysOffset.x, Round(100, 600, 254));
        EXPECT_EQ(gdi.ptlPhysOffset.y, Round(200, 600, 254));
        EXPECT_EQ(gdi.ulHorzRes, (ULONG)Round(2100 - 150, 600, 254));
        EXPECT_EQ(gdi.ulVertRes, (ULONG)Round(2970 - 350, 600, 254));
        EXPECT_EQ(((PDEV*)pdev)->jobDevmode.dmPublic.dmDriverExtra, TRV_PRIVATE_SIZE) << "lowered by ten";
        // The driver lowers the size in its own copy, so the same DEVMODE can be passed in again.
        EXPECT_EQ(((DEVMODEW*)dm.data())->dmDriverExtra, TRV_PRIVATE_SIZE + 10) << "the caller's DEVMODE is read only";
        Disable(pdev);
    }
    EXPECT_EQ(plat_EngLiveObjects(), baseline_);
}

// Each way of failing is tried on input that is otherwise good, so the refusal can only come from
// the one thing spoilt. Objects made before the failure must be gone again, which the live object
// count checks at the end for all of them together.
TEST_F(DriverTest, BadInputFailsTheEnableAndLeavesNothing) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> good = Devmode(model, [](PDEV*) {});
    GDIINFO gdi;
    DEVINFO info;
    struct Case {
        const char* what;
        // Changes one thing in a fresh copy of the good DEVMODE. The private part starts at byte
        // 220, behind the public DEVMODEW, so the third row overwrites its beginning and leaves
        // both sizes correct.
        std::function<void(std::vector<BYTE>&)> spoil;
        DWORD error;
    } cases[] = {
        {"a short public part", [](std::vector<BYTE>& d) { ((DEVMODEW*)d.data())->dmSize = 156; },
         ERROR_INVALID_PARAMETER},
        {"a short private part", [](std::vector<BYTE>& d) { ((DEVMODEW*)d.data())->dmDriverExtra = 100; },
         ERROR_INVALID_PARAMETER},
        {"another driver's private part", [](std::vector<BYTE>& d) { memset(d.data() + 220, 0x5A, 64); },
         ERROR_INVALID_PARAMETER},
        {"scale 0", [&](std::vector<BYTE>& d) { ((DEVMODEW*)d.data())->dmScale = 0; }, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy per case keeps one row's damage out of the next.
        std::vector<BYTE> dm = good;
        c.spoil(dm);
        EXPECT_EQ(Enable(dm.data(), &gdi, &info, printer()), nullptr);
        EXPECT_EQ(GetLastError(), c.error) << plat_ErrorName(GetLastError());
    }
    // Missing engine records.
    SetLastError(0xdeadbeef);
    // Called directly because the Enable helper always hands over a GDIINFO. Here its size is
    // right and only the pointer is null, while the DEVINFO is complete.
    EXPECT_EQ(Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)((DEVMODEW*)good.data(), nullptr, 0, nullptr, sizeof gdi,
                                                         nullptr, sizeof info, &info, hdev_, nullptr, printer()),
              nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // Injected failures of the engine and the heap.
    for (const char* function : {"HeapCreate", "HeapAlloc", "EngCreatePalette", "GetPrinterDriverW"}) {
        // These calls fail at different depths of the enable, so each leaves a different amount to
        // undo. Only the null result is checked, not which error comes back.
        plat_InjectFailure(function, ERROR_NOT_ENOUGH_MEMORY, 1);
        EXPECT_EQ(Enable(good.data(), &gdi, &info, printer()), nullptr) << function;
        // Cleared in every round so that a failure set for one function cannot reach the next
        // round or the enable further down.
        plat_ClearFaults();
    }
    EXPECT_EQ(plat_EngLiveObjects(), baseline_);

    // A NULL DEVMODE takes the model's defaults.
    DHPDEV pdev = Enable(nullptr, &gdi, &info, printer());
    // This also shows that the failures above left the driver able to enable a PDEV.
    ASSERT_NE(pdev, nullptr) << plat_ErrorName(GetLastError());
    Disable(pdev);
}

// Two descriptions that cannot be used, told apart by their error: one is present but is no
// description, the other is no longer there when the PDEV is enabled.
TEST_F(DriverTest, MissingOrDamagedDescriptionFailsTheEnable) {
    WriteWinFile(PLAT_DRIVER_DIRECTORY u"\\BROKEN.DDD", std::string(300, 'x'));
    WriteWinFile(PLAT_DRIVER_DIRECTORY u"\\GONE.DDD", std::string(300, 'x'));
    mrltest::TestPrinter broken;
    broken.name = u"MRL Broken";
    broken.dataFile = u"BROKEN.DDD";
    mrltest::TestPrinter missing;
    missing.name = u"MRL Missing";
    missing.dataFile = u"GONE.DDD";
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    // The DEVMODE comes from a sound model, so the description file is the only thing wrong.
    std::vector<BYTE> dm = Devmode(model, [](PDEV*) {});
    for (const mrltest::TestPrinter* p : {&broken, &missing}) {
        HANDLE printerHandle = mrltest::InstallTestPrinter(*p);
        ASSERT_NE(printerHandle, nullptr);
        // The file has to exist while the printer is installed and is removed only afterwards, so
        // the enable and not the installation meets the missing file.
        if (p == &missing) {
            ASSERT_TRUE(DeleteFileW(PLAT_DRIVER_DIRECTORY u"\\GONE.DDD")) << "gone after installation";
        }
        GDIINFO gdi;
        DEVINFO info;
        EXPECT_EQ(Enable(dm.data(), &gdi, &info, printerHandle), nullptr) << mrltest::Utf8(p->dataFile.c_str());
        EXPECT_EQ(GetLastError(), p == &broken ? (DWORD)ERROR_BAD_FORMAT : (DWORD)ERROR_FILE_NOT_FOUND)
            << plat_ErrorName(GetLastError());
        // Each pass opened its own printer handle and closes it here.
        ClosePrinter(printerHandle);
    }
    EXPECT_EQ(plat_EngLiveObjects(), baseline_);
}

// The document and page entries at the engine's level.
TEST_F(DriverTest, DocumentAndPageEntriesKeepTheStateBits) {
    PDEV* model = MakePdev(MRLTEST_MONO_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [](PDEV*) {});
    GDIINFO gdi;
    DEVINFO info;
    DHPDEV dh = Enable(dm.data(), &gdi, &info, printer());
    ASSERT_NE(dh, nullptr);
    // The handle the engine holds is the address of the PDEV itself, so the test can read the
    // state bits behind it.
    PDEV* pdev = (PDEV*)dh;
    HSURF surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dh);
    ASSERT_NE(surface, nullptr);
    // The document and page entries take the SURFOBJ and find the PDEV through its dhpdev.
    SURFOBJ* so = EngLockSurface(surface);
    auto startDoc = Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    auto startPage = Fn<PFN_DrvStartPage>(INDEX_DrvStartPage);
    auto sendPage = Fn<PFN_DrvSendPage>(INDEX_DrvSendPage);
    auto endDoc = Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc);

    ASSERT_TRUE(startDoc(so, (LPWSTR)u"Doc", 7));
    // The mask covers two bits, 0x4 for being inside a document and 0x8 for a start that failed,
    // so exactly 0x4 means a good start.
    EXPECT_EQ(pdev->ddiState & 0xC, 0x4u) << "inside a document, not failed";
    ASSERT_TRUE(startPage(so));
    // Kept whole, so the repeated start below is compared on every bit and not only on the page
    // bits.
    DWORD state = pdev->ddiState;
    EXPECT_EQ(state & 0xC000, 0xC000u) << "page started, first page of the job";
    EXPECT_TRUE(startPage(so)) << "a second start without a send";
    EXPECT_EQ(pdev->ddiState, state) << "changes nothing";
    EXPECT_TRUE(sendPage(so));
    // Sending clears the page-started bit 0x8000; without that, the next start would be taken for
    // a repeat.
    EXPECT_EQ(pdev->ddiState & 0x8000, 0u);
    EXPECT_TRUE(endDoc(so, ED_ABORTDOC));
    // The end clears both the document bit and the first-page bit, so the next document starts
    // counting afresh.
    EXPECT_EQ(pdev->ddiState & (0x4 | 0x4000), 0u);

    // A PDEV whose signature is gone is refused by every entry.
    pdev->signatureEnd = 0;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(startDoc(so, (LPWSTR)u"Doc", 8));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    SetLastError(0xdeadbeef);
    // The drawing entry gets null for all its objects; the refusal is expected on the PDEV's
    // signature alone.
    EXPECT_FALSE(Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(so, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // Put back before the surface and the PDEV are released, since those entries are given this
    // PDEV too.
    pdev->signatureEnd = PDEV_SIGNATURE;
    EXPECT_FALSE(Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, 0xCCCC))
        << "a drawing call not drawn yet";
    EngUnlockSurface(so);
    Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dh);
    Disable(dh);
    EXPECT_EQ(plat_EngLiveObjects(), baseline_);
}

// Settings are judged in two places. The enable accepts this DEVMODE, and the unusable N-up count
// comes to light only when the document starts.
TEST_F(DriverTest, AJobWhoseSettingsCannotBePrintedFailsItsStart) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [&](PDEV* p) { SetItem(p, DDM_PAGES_PER_SHEET, 3); });
    GDIINFO gdi;
    DEVINFO info;
    DHPDEV dh = Enable(dm.data(), &gdi, &info, printer());
    ASSERT_NE(dh, nullptr) << "the PDEV does not read the N-up count";
    HSURF surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dh);
    ASSERT_NE(surface, nullptr);
    SURFOBJ* so = EngLockSurface(surface);
    EXPECT_FALSE(Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, (LPWSTR)u"Doc", 3)) << "3 pages per sheet";
    // Both bits are set: the document counts as begun although its start failed. That is why the
    // page start below is refused while the document end is still accepted.
    EXPECT_EQ(((PDEV*)dh)->ddiState & 0xC, 0xCu) << "inside a document that could not be opened";
    EXPECT_FALSE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
    EXPECT_TRUE(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0)) << "the engine still sees the document end";
    EngUnlockSurface(so);
    Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dh);
    Disable(dh);
}

// With no document running, the new PDEV takes over only the snapshot of the first page's DEVMODE,
// and no job.
TEST_F(DriverTest, ResetOutsideADocumentCopiesOnlyTheSnapshot) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm = Devmode(model, [](PDEV*) {});
    GDIINFO gdi;
    DEVINFO info;
    DHPDEV oldPdev = Enable(dm.data(), &gdi, &info, printer());
    DHPDEV newPdev = Enable(dm.data(), &gdi, &info, printer());
    ASSERT_NE(oldPdev, nullptr);
    ASSERT_NE(newPdev, nullptr);
    ((PDEV*)oldPdev)->firstPageDevmode.dmPublic.dmCopies = 42;
    // The old PDEV comes first, the new one second. The 42 copies put into the old snapshot are a
    // marker the new PDEV could not have from its own DEVMODE.
    ASSERT_TRUE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(oldPdev, newPdev));
    EXPECT_EQ(((PDEV*)newPdev)->firstPageDevmode.dmPublic.dmCopies, 42);
    EXPECT_EQ(((PDEV*)newPdev)->ddiState & DDI_JOB_CARRIED, 0u) << "no job carried";
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(oldPdev, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The reset does not dispose of the old PDEV; each one is still disabled separately.
    Disable(oldPdev);
    Disable(newPdev);
}

// A running job moves into the new PDEV only when nothing can refuse it any
// more; a refused reset leaves the old PDEV its whole job.
TEST_F(DriverTest, ResetInsideADocumentCarriesTheJobOrNothing) {
    PDEV* model = MakePdev(MRLTEST_COLOR_MODEL);
    ASSERT_NE(model, nullptr);
    // The two DEVMODEs differ in paper, copies and output paper, so every value found after the
    // reset tells which PDEV it came from.
    std::vector<BYTE> a4 = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 9);
        SetItem(p, DDM_COPIES, 5);
        SetItem(p, DDM_OUTPUT_PAPERSIZE, 9); // printed on A4, not tied to the input paper
    });
    std::vector<BYTE> a3 = Devmode(model, [&](PDEV* p) {
        UsePaperSize(p, 8);
        SetItem(p, DDM_COPIES, 1);
        SetItem(p, DDM_OUTPUT_PAPERSIZE, 8);
    });
    auto reset = Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
    auto startDoc = Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    GDIINFO gdi;
    DEVINFO info;
    struct Case {
        const char* what;
        // Written straight into the old PDEV to put its job into the wanted state without printing
        // anything.
        DWORD oldJobFlags;
        bool carried;
    } cases[] = {
        {"a job not yet open", 0, true},
        {"an open job", JOBFLAG_OPEN | JOBFLAG_HEADER_SENT, true},
        {"an aborted job", JOBFLAG_OPEN | JOBFLAG_ABORTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both PDEVs are made anew for each row, because a reset changes them.
        DHPDEV oldDh = Enable(a4.data(), &gdi, &info, printer());
        DHPDEV newDh = Enable(a3.data(), &gdi, &info, printer());
        ASSERT_TRUE(oldDh && newDh);
        PDEV* oldPdev = (PDEV*)oldDh;
        PDEV* newPdev = (PDEV*)newDh;
        // The document entry needs only the dhpdev here, so a zeroed SURFOBJ stands in for a real
        // surface.
        SURFOBJ so = {};
        so.dhpdev = oldDh;
        // The start marks the old PDEV as inside a document, without which the reset would copy
        // only the snapshot. Its job flags are replaced after this call, as the start may set them
        // itself.
        ASSERT_TRUE(startDoc(&so, (LPWSTR)u"Doc", 9));
        oldPdev->pageCtrl.jobFlags = c.oldJobFlags;
        // A byte pattern that shows below whether the non-device data came over from the old PDEV.
        memset(oldPdev->jobDevmode.nonDevData, 0x77, 16);
        // The printer object and the block below are made by the test and hung on the old PDEV, so
        // that their change of owner can be followed by address.
        Printer* printerObject = Printer_Create(oldPdev);
        ASSERT_NE(printerObject, nullptr);
        oldPdev->printerObject = printerObject;
        jobData* jd = (jobData*)GlobalAlloc(GPTR, 16); // stands for the job's store
        oldPdev->pJobData = jd;
        // Both widths are noted before the reset, which may overwrite the new PDEV's.
        LONG oldOutputWidth = oldPdev->outputForm.width, newOutputWidth = newPdev->outputForm.width;
        bool tied = oldPdev->jobInfo.outputPaperAsInput != 0;
        ASSERT_FALSE(tied);
        // With equal widths the output paper check below would pass whichever form was kept.
        ASSERT_NE(oldOutputWidth, newOutputWidth);

        BOOL moved = reset(oldDh, newDh);
        EXPECT_EQ(moved, c.carried ? TRUE : FALSE);
        // The owner is chosen by what the row expects, not by what the reset returned, so a job
        // moved by mistake fails the pointer checks.
        PDEV* owner = c.carried ? newPdev : oldPdev;
        PDEV* other = c.carried ? oldPdev : newPdev;
        EXPECT_EQ(owner->printerObject, printerObject);
        // The link back has to move with the object; otherwise it would go on pointing at the old
        // PDEV after that is disabled.
        EXPECT_EQ(printerObject->pdev, owner) << "the printer object points at its PDEV";
        EXPECT_EQ(owner->pJobData, jd);
        EXPECT_EQ(other->printerObject, nullptr) << "never owned twice";
        EXPECT_EQ(other->pJobData, nullptr);
        if (c.carried) {
            // The new PDEV must count as inside the document already, because the engine ends the
            // document through it from now on.
            EXPECT_EQ(newPdev->ddiState & (DDI_JOB_CARRIED | DDI_IN_DOCUMENT), DDI_JOB_CARRIED | DDI_IN_DOCUMENT);
            EXPECT_TRUE(newPdev->pageCtrl.jobFlags & JOBFLAG_READ_PAPER);
            bool open = c.oldJobFlags & JOBFLAG_OPEN;
            // An open job keeps its settings but the new paper; a job not yet
            // open keeps the new settings and the old non-device data.
            EXPECT_EQ(newPdev->jobDevmode.dmPublic.dmCopies, open ? 5 : 1);
            // The paper is the new one, A3, in both carried cases, and the non-device data is the
            // old PDEV's in both.
            EXPECT_EQ(newPdev->jobDevmode.dmPublic.dmPaperSize, 8);
            EXPECT_EQ(newPdev->jobDevmode.nonDevData[0], 0x77);
            // The output paper goes on with an open job, unless it follows the input paper.
            EXPECT_EQ(newPdev->outputForm.width, open && !tied ? oldOutputWidth : newOutputWidth);
            SURFOBJ nso = {};
            nso.dhpdev = newDh;
            // The engine starts the document again on the new PDEV. The carried mark keeps this
            // from opening a second job or reading the settings once more, which the copies check
            // confirms.
            EXPECT_TRUE(startDoc(&nso, (LPWSTR)u"Doc", 9)) << "the carried job only marks the document";
            EXPECT_EQ(newPdev->jobDevmode.dmPublic.dmCopies, open ? 5 : 1) << "and reads nothing again";
        } else {
            EXPECT_EQ(newPdev->ddiState & DDI_JOB_CARRIED, 0u);
            EXPECT_EQ(newPdev->jobDevmode.dmPublic.dmCopies, 1) << "the new PDEV keeps its own settings";
        }
        // The test's own objects are unhooked before the PDEVs are disabled, so that only the test
        // frees them.
        owner->printerObject = nullptr;
        owner->pJobData = nullptr;
        Printer_Delete(printerObject);
        GlobalFree(jd);
        Disable(oldDh);
        Disable(newDh);
    }
    EXPECT_EQ(plat_EngLiveObjects(), baseline_);
}

} // namespace
