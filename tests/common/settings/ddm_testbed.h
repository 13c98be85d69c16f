// The settings access bound as a driver library binds it, for the tests of
// the binding, the effective values and the favourites comparison: a fixture
// driver module started as the resource library's driver (so that its folder
// is the driver directory and its string 32766 names the settings library),
// counted users that the fixture releases after each test, and exactly sized
// records (a read past one is a sanitizer error).
#pragma once

#include "ddm_access.h"
#include "dma_catalog.h"
#include "mrltest.h"
#include "resource_lib.h"

#include <memory>
#include <string>
#include <vector>

namespace ddmtest {

// The build's fixture folder of the common tests, shown at this Windows path.
#define DDMTEST_FIXTURE_DIR u"C:\\fixture"

class DdmTest : public mrltest::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MountBuildDriverDirectory();
        CreateDirectoryW(DDMTEST_FIXTURE_DIR, nullptr);
        ASSERT_TRUE(plat_MountHostDirectory(DDMTEST_FIXTURE_DIR, MRL_TEST_COMMON_FIXTURES));
        dm_.reset(new TRVDEVMODE());
        other_.reset(new TRVDEVMODE());
        pd_.reset(new PrinterData());
    }
    void TearDown() override {
        while (users_ > 0) End();
        resource_finishToUse();
        for (HMODULE m : modules_) FreeLibrary(m);
        RootTest::TearDown();
    }

    // Starts the resource library with the fixture driver module `file` (a
    // resource file loaded as data from the fixture folder) as though it lay
    // in `folder`, which becomes the driver directory.
    HMODULE StartDriver(const char16_t* file, const char16_t* folder) {
        std::u16string from = std::u16string(DDMTEST_FIXTURE_DIR) + u"\\" + file;
        HMODULE drv = LoadLibraryExW(from.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(drv, nullptr) << plat_ErrorName(GetLastError());
        if (drv) modules_.push_back(drv);
        std::u16string as = std::u16string(folder) + u"\\" + file;
        resource_startToUse(drv, as.c_str());
        return drv;
    }
    // ddm_AccessInit and ddm_AccessEnd, counted.
    int Init(HINSTANCE module) {
        ++users_;
        return ddm_AccessInit(module);
    }
    void End() {
        --users_;
        ddm_AccessEnd();
    }
    // The fixture driver in the build's driver folder, bound to the real mrlsetdb.
    void BindBuildSetdb() {
        HMODULE drv = StartDriver(u"fakedrv.dll", PLAT_DRIVER_DIRECTORY);
        ASSERT_EQ(Init(drv), 1);
    }
    static bool SetdbLoaded() { return GetModuleHandleW(u"mrlsetdb.dll") != nullptr; }

    // Writes a plain value under the item's stored type (a string with Text).
    void Put(WORD id, DWORD value, TRVDEVMODE* dm = nullptr) {
        const DMA_ITEM* item = nullptr;
        ASSERT_EQ(dma_LookupItem(id, nullptr, &item), DMA_OK) << id;
        DWORD size = 0;
        ASSERT_TRUE(dma_GetDataSize(id, item->wType, &size)) << id;
        WORD r = ddm_SetValue(id, dm ? dm : dm_.get(), pd_.get(), item->wType, size, &value);
        ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
    }
    void Text(WORD id, const char16_t* text, TRVDEVMODE* dm = nullptr) {
        DWORD size = (DWORD)(std::char_traits<char16_t>::length(text) + 1) * 2;
        WORD r = ddm_SetValue(id, dm ? dm : dm_.get(), pd_.get(), DDMTYPE_STRING, size, &text);
        ASSERT_EQ(r, DMA_OK) << id << ": " << dma_ResultName(r);
    }
    // The first byte of an item in a record, from the catalogue.
    BYTE* At(WORD id, TRVDEVMODE* dm, PrinterData* pd) {
        WORD block = 0xFFFF;
        const DMA_ITEM* item = nullptr;
        EXPECT_EQ(dma_LookupItem(id, &block, &item), DMA_OK) << id;
        BYTE* base = dma_BlockBase(dm, pd, block);
        return base && item ? base + item->dwOffset : nullptr;
    }

    std::unique_ptr<TRVDEVMODE> dm_, other_;
    std::unique_ptr<PrinterData> pd_;

private:
    int users_ = 0;
    std::vector<HMODULE> modules_;
};

} // namespace ddmtest
