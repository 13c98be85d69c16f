// The rendering library as the graphics engine drives it, for the driver's
// tests: the built mrlrender loaded from the driver directory, its table of
// driver functions, an engine device, and DEVMODEs of the sample models.
#pragma once

#include "ddm_ids.h"
#include "mrltest_printers.h"
#include "pdev.h"
#include "platctl.h"
#include "render_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace drivertest {

using rendertest::PdevTest;

class DriverTest : public PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        if (HasFatalFailure()) return;
        enableDriver_ = (PFN_DrvEnableDriver)GetProcAddress(driver_, "DrvEnableDriver");
        disableDriver_ = (PFN_DrvDisableDriver)GetProcAddress(driver_, "DrvDisableDriver");
        ASSERT_NE(enableDriver_, nullptr);
        ASSERT_NE(disableDriver_, nullptr);
        DRVENABLEDATA ded = {};
        ASSERT_TRUE(enableDriver_(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded)) << plat_ErrorName(GetLastError());
        for (ULONG i = 0; i < ded.c; ++i) fn_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
        hdev_ = plat_EngCreateDevice();
        ASSERT_NE(hdev_, nullptr);
        baseline_ = plat_EngLiveObjects();
    }
    void TearDown() override {
        if (hdev_) plat_EngDeleteDevice(hdev_);
        // The driver ends its resource library at DrvDisableDriver; this
        // program's own binding is ended by the fixture.
        if (disableDriver_) disableDriver_();
        PdevTest::TearDown();
    }
    template <typename F>
    F Fn(ULONG index) {
        return (F)fn_[index];
    }
    // A DEVMODE of the model's printer as an application hands it over:
    // the model's default, changed by `edit`.
    template <typename Edit>
    std::vector<BYTE> Devmode(PDEV* model, Edit edit, size_t extra = 0) {
        edit(model);
        std::vector<BYTE> bytes(TRV_DEVMODE_SIZE + extra);
        memcpy(bytes.data(), &model->jobDevmode, TRV_DEVMODE_SIZE);
        return bytes;
    }
    DHPDEV Enable(const void* devmode, GDIINFO* gdi, DEVINFO* info, HANDLE printer) {
        memset(gdi, 0xCD, sizeof *gdi);
        memset(info, 0xCD, sizeof *info);
        SetLastError(0xdeadbeef);
        DHPDEV pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)((DEVMODEW*)devmode, (LPWSTR)u"FILE:", 0, nullptr,
                                                                 sizeof *gdi, (ULONG*)gdi, sizeof *info, info,
                                                                 hdev_, (LPWSTR)u"MRL Test Printer", printer);
        if (pdev) plat_EngSetDevicePdev(hdev_, pdev); // the engine learns its PDEV
        return pdev;
    }
    void Disable(DHPDEV pdev) { Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev); }

    // A PDEV of the engine's device with its surface, as the engine makes
    // one for a document, and its teardown.
    struct Document {
        DHPDEV pdev = nullptr;
        HSURF surface = nullptr;
        SURFOBJ* so = nullptr;
        PDEV* p() const { return (PDEV*)pdev; }
    };
    Document Open(const std::vector<BYTE>& dm) {
        Document d;
        GDIINFO gdi;
        DEVINFO info;
        d.pdev = Enable(dm.data(), &gdi, &info, printer());
        EXPECT_NE(d.pdev, nullptr) << plat_ErrorName(GetLastError());
        if (!d.pdev) return d;
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(d.pdev, hdev_);
        d.surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(d.pdev);
        EXPECT_NE(d.surface, nullptr);
        d.so = d.surface ? EngLockSurface(d.surface) : nullptr;
        return d;
    }
    void Close(Document& d) {
        if (d.so) EngUnlockSurface(d.so);
        if (d.surface) Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d.pdev);
        if (d.pdev) Disable(d.pdev);
        d = Document{};
    }
    // The spooler's document around the engine's, and what it captured.
    DWORD StartSpoolerDoc() {
        DOC_INFO_1W doc{(LPWSTR)docName_, nullptr, (LPWSTR)u"RAW"};
        DWORD job = StartDocPrinterW(printer(), 1, (LPBYTE)&doc);
        EXPECT_NE(job, 0u) << plat_ErrorName(GetLastError());
        return job;
    }
    std::string EndSpoolerDoc() {
        EXPECT_TRUE(EndDocPrinter(printer()));
        WCHAR path[MAX_PATH] = {};
        plat_GetLastCaptureFile(path, MAX_PATH);
        return ReadWinFile(path);
    }
    bool StartDoc(Document& d, DWORD job) {
        return Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(d.so, (LPWSTR)docName_, job) != FALSE;
    }
    bool StartPage(Document& d) { return Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(d.so) != FALSE; }
    bool SendPage(Document& d) { return Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(d.so) != FALSE; }
    bool EndDoc(Document& d) { return Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(d.so, 0) != FALSE; }

    const char16_t* docName_ = u"Job test"; // the document's name in the spooler and the driver

    PFN_DrvEnableDriver enableDriver_ = nullptr;
    PFN_DrvDisableDriver disableDriver_ = nullptr;
    PFN fn_[INDEX_LAST + 1] = {};
    HDEV hdev_ = nullptr;
    DWORD baseline_ = 0;
};

} // namespace drivertest
