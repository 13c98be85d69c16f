// The binding of mrlsetdb as it runs: loaded by the driver module's own string
// from the driver directory, counted across users and across the two driver
// libraries, released by the last user only and never counted below zero;
// first users that cannot bind; a library without an entry point. Then the
// item access through the real library: string and LOGFONT results as
// pointers into each block, and the value shortcuts.
#include "ddm_ids.h"
#include "ddm_testbed.h"

#include <cstring>
#include <thread>

using namespace mrltest;
using namespace ddmtest;

namespace {

class DdmAccessTest : public DdmTest {
protected:
    // A read into a poisoned pointer-wide buffer.
    struct Read {
        WORD result, type;
        DWORD size;
        DWORD_PTR value;
    };
    Read Get(WORD id, TRVDEVMODE* dm, PrinterData* pd) {
        Read r = {0, (WORD)kPoison, kPoison, (DWORD_PTR)0xdeadbeefdeadbeefull};
        r.result = ddm_GetValue(id, dm, pd, &r.type, &r.size, &r.value);
        return r;
    }
};

TEST_F(DdmAccessTest, TheLastUserFreesTheLibraryAndTheCountNeverGoesBelowZero) {
    HMODULE drv = StartDriver(u"fakedrv.dll", PLAT_DRIVER_DIRECTORY);
    EXPECT_FALSE(SetdbLoaded());
    ASSERT_EQ(Init(drv), 1);
    EXPECT_TRUE(SetdbLoaded()) << "loaded by the name in string 32766, from the driver directory";
    EXPECT_EQ(Init(nullptr), 1) << "a later user needs no module handle";

    End();
    EXPECT_TRUE(SetdbLoaded()) << "one user still holds it";
    Put(DDM_COPIES, 3);
    End();
    EXPECT_FALSE(SetdbLoaded());
    EXPECT_EQ(Get(DDM_COPIES, dm_.get(), pd_.get()).result, DMA_ERR_FAIL) << "no library: DMA_ERR_FAIL";

    // An unmatched end is ignored: the next user is a first user again, and
    // its end frees the library.
    ddm_AccessEnd();
    ASSERT_EQ(Init(drv), 1);
    EXPECT_TRUE(SetdbLoaded());
    EXPECT_EQ(Get(DDM_COPIES, dm_.get(), pd_.get()).value & 0xFFFF, 3u) << "entry points resolved afresh";
    End();
    EXPECT_FALSE(SetdbLoaded()) << "a count wrapped below zero would keep it";
}

TEST_F(DdmAccessTest, AFirstUserThatCannotBindFailsAndLaterUsersDoNot) {
    struct Case {
        const char* what;
        const char16_t* driver; // NULL: no driver module handle
        const char16_t* folder; // the driver directory
    } cases[] = {
        {"NULL module handle", nullptr, PLAT_DRIVER_DIRECTORY},
        {"no string 32766", u"fakeres.dll", PLAT_DRIVER_DIRECTORY},
        {"no mrlsetdb in the driver directory", u"fakedrv.dll", DDMTEST_FIXTURE_DIR},
        {"name too long for the driver directory", u"longdrv.dll", PLAT_DRIVER_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HMODULE drv = StartDriver(c.driver ? c.driver : u"fakedrv.dll", c.folder);
        if (!c.driver) drv = nullptr;
        EXPECT_EQ(Init(drv), 0);
        EXPECT_EQ(Init(drv), 1) << "only the first user learns of the failure";
        EXPECT_FALSE(SetdbLoaded());

        dm_->dmPublic.dmCopies = 7;
        WORD copies = 9;
        EXPECT_EQ(ddm_SetValue(DDM_COPIES, dm_.get(), pd_.get(), DDMTYPE_SHORT, 2, &copies), DMA_ERR_FAIL);
        EXPECT_EQ(dm_->dmPublic.dmCopies, 7) << "nothing written";
        Read r = Get(DDM_COPIES, dm_.get(), pd_.get());
        EXPECT_EQ(r.result, DMA_ERR_FAIL) << "expected DMA_ERR_FAIL, got " << dma_ResultName(r.result);
        EXPECT_EQ(r.value, (DWORD_PTR)0xdeadbeefdeadbeefull) << "value buffer untouched";
        EXPECT_EQ(r.type, (WORD)kPoison);

        End();
        End();
        resource_finishToUse();
    }
}

// Run in a process of its own, as ctest runs every test: the driver directory
// is recorded by the first driver module started in the process.
TEST_F(DdmAccessTest, WithoutADriverDirectoryNothingIsLoaded) {
    WCHAR dir[MAX_PATH];
    ASSERT_EQ(vqlib_GetDriverDirectory(dir, sizeof dir), 1);
    if (dir[0]) GTEST_SKIP() << "a driver directory was recorded earlier in this process";
    HMODULE drv = LoadLibraryExW(DDMTEST_FIXTURE_DIR u"\\fakedrv.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(drv, nullptr);
    EXPECT_EQ(Init(drv), 0) << "the resource library was not started: no driver directory";
    EXPECT_FALSE(SetdbLoaded());
    End();
    FreeLibrary(drv);
}

TEST_F(DdmAccessTest, AMissingEntryPointFailsOnlyItsOwnCalls) {
    HMODULE drv = StartDriver(u"halfdrv.dll", DDMTEST_FIXTURE_DIR);
    ASSERT_EQ(Init(drv), 1) << "the library loads; its entry points are looked for on use";
    EXPECT_NE(GetModuleHandleW(u"halfsetdb.dll"), nullptr);

    dm_->dmPublic.dmCopies = 7;
    WORD copies = 9;
    EXPECT_EQ(ddm_SetValue(DDM_COPIES, dm_.get(), pd_.get(), DDMTYPE_SHORT, 2, &copies), DMA_ERR_FAIL)
        << "no dma_SetValue";
    EXPECT_EQ(dm_->dmPublic.dmCopies, 7);

    Read r = Get(1, dm_.get(), pd_.get());
    ASSERT_EQ(r.result, DMA_OK);
    EXPECT_EQ(r.value, (DWORD_PTR)dm_.get()) << "dma_GetValue is still there";

    // Answers that name no place in the caller's records are refused, and
    // the offset stays as the library wrote it.
    for (WORD id : {2, 3}) {
        r = Get(id, dm_.get(), pd_.get());
        EXPECT_EQ(r.result, DMA_ERR_FAIL) << id << ": expected DMA_ERR_FAIL, got " << dma_ResultName(r.result);
        EXPECT_EQ((DWORD)r.value, id == 2 ? 0u : (DWORD)TRV_NONDEV_SIZE) << id;
    }
    End();
    EXPECT_EQ(GetModuleHandleW(u"halfsetdb.dll"), nullptr);
}

TEST_F(DdmAccessTest, BothDriverLibrariesShareTheLoadedLibrary) {
    HMODULE render = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
    ASSERT_NE(render, nullptr) << plat_ErrorName(GetLastError());
    EXPECT_FALSE(SetdbLoaded()) << "the rendering library binds when it enables a PDEV, not when it loads";

    HMODULE props = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlprops.dll");
    ASSERT_NE(props, nullptr) << plat_ErrorName(GetLastError());
    EXPECT_TRUE(SetdbLoaded()) << "the user-interface library binds at process attach";

    // The rendering library's own string names the library too: this
    // program binds with it as its driver module, as the renderer will.
    resource_startToUse(render, nullptr);
    ASSERT_EQ(Init(render), 1);
    ASSERT_TRUE(FreeLibrary(props));
    EXPECT_TRUE(SetdbLoaded()) << "released by mrlprops, still held here";
    Put(DDM_COPIES, 2);
    EXPECT_EQ(dm_->dmPublic.dmCopies, 2);
    End();
    EXPECT_FALSE(SetdbLoaded());

    // The other order, and a library loaded twice: attached once, released
    // with its last reference.
    ASSERT_EQ(Init(render), 1);
    props = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlprops.dll");
    ASSERT_EQ(LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlprops.dll"), props);
    End();
    EXPECT_TRUE(SetdbLoaded()) << "held by mrlprops";
    ASSERT_TRUE(FreeLibrary(props));
    EXPECT_TRUE(SetdbLoaded()) << "mrlprops is still loaded once";
    ASSERT_TRUE(FreeLibrary(props));
    EXPECT_FALSE(SetdbLoaded());
    ASSERT_TRUE(FreeLibrary(render));
}

TEST_F(DdmAccessTest, UsersOnManyThreadsKeepOneCount) {
    HMODULE drv = StartDriver(u"fakedrv.dll", PLAT_DRIVER_DIRECTORY);
    ASSERT_EQ(Init(drv), 1); // held throughout, so that the count is what the threads leave
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            TRVDEVMODE own{};
            for (int i = 0; i < 200; ++i) {
                if (ddm_AccessInit(drv) != 1) ++failures[t];
                WORD copies = (WORD)i, type;
                DWORD size;
                DWORD_PTR value = 0;
                if (ddm_SetValue(DDM_COPIES, &own, nullptr, DDMTYPE_SHORT, 2, &copies) != DMA_OK ||
                    ddm_GetValue(DDM_COPIES, &own, nullptr, &type, &size, &value) != DMA_OK || value != copies)
                    ++failures[t];
                ddm_AccessEnd();
            }
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_TRUE(SetdbLoaded());
    End();
    EXPECT_FALSE(SetdbLoaded()) << "every thread's users were counted off again";
}

TEST_F(DdmAccessTest, StringAndFontResultsPointIntoTheCallersBlocks) {
    BindBuildSetdb();
    struct Case {
        WORD id;
        WORD type;
        const BYTE* at; // where the pointer must point
    } cases[] = {
        {DDM_MODELNAME, DDMTYPE_STRING, (const BYTE*)dm_.get() + 224},      // block 0
        {DDM_STAMP_FONT, DDMTYPE_LOGFONT, (const BYTE*)dm_.get() + 588},    // block 0
        {DDM_FORM_PATH, DDMTYPE_STRING, dm_->nonDevData + 2072},            // block 1
        {DDM_FIXED_USERNAME, DDMTYPE_STRING, (const BYTE*)pd_.get() + 18},  // block 2
    };
    for (const Case& c : cases) {
        Read r = Get(c.id, dm_.get(), pd_.get());
        ASSERT_EQ(r.result, DMA_OK) << c.id << ": " << dma_ResultName(r.result);
        EXPECT_EQ(r.type, c.type) << c.id;
        EXPECT_EQ((const BYTE*)r.value, c.at) << c.id << ": pointer into the caller's record";
    }

    // Writing through the pointer changes the record; the size is the text's.
    Read r = Get(DDM_FIXED_USERNAME, nullptr, pd_.get());
    ASSERT_EQ(r.result, DMA_OK) << "printer-data items need no DEVMODE";
    memcpy((WCHAR*)r.value, u"alice", 12);
    r = Get(DDM_FIXED_USERNAME, nullptr, pd_.get());
    EXPECT_EQ(std::u16string((const WCHAR*)r.value), u"alice");
    EXPECT_EQ(r.size, 12u);

    // A scalar fills the bytes of its type and leaves the rest of the buffer.
    Put(DDM_COLORMODE, 2);
    r = Get(DDM_COLORMODE, dm_.get(), pd_.get());
    ASSERT_EQ(r.result, DMA_OK);
    EXPECT_EQ(r.type, DDMTYPE_WORD);
    EXPECT_EQ(r.value & 0xFFFF, 2u);
    EXPECT_EQ(r.value >> 32, 0xdeadbeefu);
}

TEST_F(DdmAccessTest, ValueShortcuts) {
    BindBuildSetdb();
    Put(DDM_COLORMODE, 2);                         // BYTE handed out as WORD
    dm_->dmPublic.dmOrientation = -1;              // short
    // DDM_INVERTED_BIT reads 1 while its bit is clear, as in a zeroed record.
    Text(DDM_MODELNAME, u"Model");

    struct ReadCase {
        WORD id, type;
        DWORD_PTR expected;
    } gets[] = {
        {DDM_COLORMODE, DDMTYPE_WORD, 2},
        {DDM_COLORMODE, DDMTYPE_DWORD, 0}, // read 2 bytes, 4 expected
        {DDM_COLORMODE, DDMTYPE_BYTE, 0},
        {DDM_ORIENTATION, DDMTYPE_SHORT, 0xFFFF}, // zero-extended
        {DDM_INVERTED_BIT, DDMTYPE_BOOL, 1},
        {DDM_MODELNAME, DDMTYPE_STRING, (DWORD_PTR)(dm_->dmPrivate + 4)},
        {DDM_STAMP_FONT, DDMTYPE_LOGFONT, 0}, // not a plain value
        {26, DDMTYPE_WORD, 0},                // in no range
    };
    for (const auto& g : gets)
        EXPECT_EQ(ctl_GetDDMValue(dm_.get(), pd_.get(), g.id, g.type), g.expected) << g.id << " as type " << g.type;
    EXPECT_EQ(ctl_GetDDMValue(nullptr, pd_.get(), DDM_COLORMODE, DDMTYPE_WORD), 0u);

    // Writes under every plain type. Whole BOOLs, BOOL bits presented under
    // another type and strings of any length in their field take their own
    // sizes.
    struct WriteCase {
        WORD id, type;
        DWORD_PTR value, readBack;
    } sets[] = {
        {DDM_COPIES, DDMTYPE_SHORT, 4, 4},
        {DDM_COLORMODE, DDMTYPE_WORD, 1, 1},
        {DDM_STAMP_FONT_ITALIC, DDMTYPE_BYTE, 1, 1},
        {DDM_STAMP_COLOR, DDMTYPE_DWORD, 0x00FF00, 0x00FF00},
        {DDM_COND_1307, DDMTYPE_BOOL, 1, 1},      // a bit item
        {DDM_HF_USERNAME_ON, DDMTYPE_BOOL, 1, 1}, // a bit item handed out as BYTE
        {5648, DDMTYPE_BOOL, 1, 1},               // a whole 4-byte BOOL of the printer data
    };
    for (const WriteCase& s : sets) {
        EXPECT_EQ(ctl_SetDDMValue(dm_.get(), pd_.get(), s.id, s.type, s.value), 0) << s.id;
        WORD type;
        DWORD size;
        DWORD_PTR value = 0;
        ASSERT_EQ(ddm_GetValue(s.id, dm_.get(), pd_.get(), &type, &size, &value), DMA_OK) << s.id;
        EXPECT_EQ(value & 0xFFFFFFFF, s.readBack) << s.id;
    }
    const char16_t* name = u"A model name of thirty chars..";
    EXPECT_EQ(ctl_SetDDMValue(dm_.get(), pd_.get(), DDM_MODELNAME, DDMTYPE_STRING, (DWORD_PTR)name), 0);
    EXPECT_EQ(std::u16string((const WCHAR*)ctl_GetDDMValue(dm_.get(), pd_.get(), DDM_MODELNAME, DDMTYPE_STRING)),
              name);

    // A text longer than the field, a LOGFONT and a NULL DEVMODE write nothing.
    std::u16string tooLong(40, u'x');
    EXPECT_EQ(ctl_SetDDMValue(dm_.get(), pd_.get(), DDM_MODELNAME, DDMTYPE_STRING, (DWORD_PTR)tooLong.c_str()), 0);
    EXPECT_EQ(ddm_ValueSizeOfType(DDM_MODELNAME, DDMTYPE_STRING, (DWORD_PTR)tooLong.c_str()), 66u)
        << "measured within the 64-byte field";
    EXPECT_EQ(std::u16string((const WCHAR*)(dm_->dmPrivate + 4)), name);
    LOGFONTW font{};
    font.lfHeight = 99;
    EXPECT_EQ(ctl_SetDDMValue(dm_.get(), pd_.get(), DDM_STAMP_FONT, DDMTYPE_LOGFONT, (DWORD_PTR)&font), 0);
    EXPECT_EQ(rec_GetDword(dm_->dmPrivate + (588 - 220)), 0u);
    EXPECT_EQ(ctl_SetDDMValue(nullptr, pd_.get(), DDM_COPIES, DDMTYPE_SHORT, 5), -1);
}

} // namespace
