// Driver utilities: resource library, user paper slots, user name, Letter/A4,
// default folders, operating-system codes.
#include "mrltest.h"
#include "mrltest_printers.h"
#include "osver.h"
#include "resource_lib.h"
#include "vqlib.h"

#include <cstring>

using namespace mrltest;

namespace {

// StartWithFixtureDriver spells this folder out again in its two file paths, so a change here has
// to be repeated there.
const char16_t kFixtureDir[] = u"C:\\fixture";

// The tests share the module's count of users. Each Start helper adds one user and TearDown gives
// one back, which is also accepted when no user is counted, so tests that never start the module
// can use this class too.
class UtilitiesTest : public RootTest {
protected:
    // Starts the resource module with a driver module whose resource library is
    // the build's mrlres (the rendering library, loaded as code) or the
    // fixture's fakeres (its string 16 ends in digits).
    HMODULE StartWithBuildDriver() {
        // The mount comes first because the path loaded next lies inside the mounted directory.
        MountBuildDriverDirectory();
        HMODULE drv = LoadLibraryW(PLAT_DRIVER_DIRECTORY u"\\mrlrender.dll");
        EXPECT_NE(drv, nullptr) << plat_ErrorName(GetLastError());
        // No path is passed here: a library loaded as code has a module file name from which its
        // folder can be found.
        resource_startToUse(drv, nullptr);
        return drv;
    }
    HMODULE StartWithFixtureDriver() {
        CreateDirectoryW(kFixtureDir, nullptr);
        EXPECT_TRUE(plat_MountHostDirectory(kFixtureDir, MRL_TEST_COMMON_FIXTURES));
        // A data module has no module file name: the given path stands in.
        HMODULE drv = LoadLibraryExW(u"C:\\fixture\\fakedrv.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(drv, nullptr) << plat_ErrorName(GetLastError());
        resource_startToUse(drv, u"C:\\fixture\\fakedrv.dll");
        return drv;
    }
    void TearDown() override {
        // The module lets go of its libraries while the test's root still exists.
        resource_finishToUse();
        RootTest::TearDown();
    }
};

TEST_F(UtilitiesTest, ResourceLibraryIsFoundByTheDriversOwnString) {
    EXPECT_EQ(resource_get_hInstance(), nullptr) << "no user counted yet";
    HMODULE drv = StartWithBuildDriver();
    EXPECT_EQ(driver_get_hInstance(), drv);

    WCHAR dir[MAX_PATH];
    // The size is in bytes, not characters: MAX_PATH is 260 characters of two bytes, so 520 is the
    // least that is accepted.
    EXPECT_EQ(vqlib_GetDriverDirectory(dir, 519), 0) << "519 bytes are too few";
    ASSERT_EQ(vqlib_GetDriverDirectory(dir, 520), 1);
    EXPECT_EQ(std::u16string(dir), std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\");

    HINSTANCE res = resource_get_hInstance();
    ASSERT_NE(res, nullptr);
    WCHAR text[64];
    EXPECT_GT(LoadStringW(res, 16, text, 64), 0);
    EXPECT_EQ(resource_get_hInstance_forIcon(), res);
    EXPECT_EQ(resource_get_hInstance_forBitmap(), res);

    // A second user keeps everything; the last one releases it.
    resource_startToUse(drv, nullptr);
    // The count stands at two here. The first unload leaves one user and the handles stay, the
    // second reaches zero and clears both handles, and the third finds nothing to release.
    resource_unload();
    EXPECT_EQ(resource_get_hInstance(), res);
    resource_unload();
    EXPECT_EQ(driver_get_hInstance(), nullptr);
    EXPECT_EQ(resource_get_hInstance(), nullptr);
    resource_unload(); // never below zero
    EXPECT_EQ(resource_finishToUse(), 1);
    // Releasing the last user has already cleared the module's handle, but the reference taken by
    // LoadLibraryW is still the test's to free.
    FreeLibrary(drv);
}

TEST_F(UtilitiesTest, UserPaperSlotsAndTheirIds) {
    // Two separate runs of paper ids share one row of slots: 262 to 266 are slots 0 to 4, and 287
    // to 301 are slots 5 to 19, so 301 gives 301 - 287 + 5 = 19. The ids just outside each run
    // must give 0xFFFF, the answer for no slot.
    struct Case {
        WORD paperId;
        WORD slot;
    } cases[] = {{262, 0}, {266, 4}, {267, 0xFFFF}, {286, 0xFFFF}, {287, 5},
                 {301, 19}, {302, 0xFFFF}, {0, 0xFFFF}, {261, 0xFFFF}};
    for (auto& c : cases) {
        EXPECT_EQ(vqLib_GetUsrDefPapIndex(c.paperId), c.slot) << c.paperId;
        EXPECT_EQ(vqLib_IsUsrDefPaper(c.paperId), c.slot != 0xFFFF) << c.paperId;
        if (c.slot != 0xFFFF) {
            EXPECT_EQ(vqLib_GetUsrDefPapID(c.slot), c.paperId);
        }
    }
    // Slots run from 0 to 19, so 20 is the first one without a paper id.
    EXPECT_EQ(vqLib_GetUsrDefPapID(20), 0xFFFF);
    // 5888 and 5929 lie just outside the accepted range. 5908 and 5909 are its middle, twenty ids
    // from either end, where a gap between two runs of twenty would show.
    for (WORD id : {5888, 5929}) EXPECT_EQ(vqLib_IsUsrDefPapSizeDdmId(id), 0) << id;
    for (WORD id : {5889, 5908, 5909, 5928}) EXPECT_EQ(vqLib_IsUsrDefPapSizeDdmId(id), 1) << id;
}

// Slots count from 0 but the numbers in the names count from 1, so slot 19 is named 20.
TEST_F(UtilitiesTest, DefaultSlotNames) {
    WCHAR name[40];
    // Without a resource library the built-in name is used.
    ASSERT_EQ(vqLib_GetUsrDefPap_DefaultName(19, name, 40), 1);
    EXPECT_EQ(std::u16string(name), u"User Defined20");
    EXPECT_EQ(vqLib_GetUsrDefPap_DefaultName(0, nullptr, 40), 0);

    StartWithFixtureDriver(); // string 16 is "Paper Slot 07": its digits go
    ASSERT_EQ(vqLib_GetUsrDefPap_DefaultName(2, name, 40), 1);
    // Dropping "07" leaves "Paper Slot " with its blank, and slot 2 adds 2 + 1 = 3.
    EXPECT_EQ(std::u16string(name), u"Paper Slot 3");

    // A short buffer keeps the number and cuts the name.
    WCHAR small[8];
    // The fill makes each character 0xABAB, so a write past the stated size can be seen.
    memset(small, 0xAB, sizeof small);
    // Six characters hold five and the NUL. The number 12 takes two of them, which leaves three
    // for the name: "Pap".
    ASSERT_EQ(vqLib_GetUsrDefPap_DefaultName(11, small, 6), 1);
    EXPECT_EQ(std::u16string(small), u"Pap12");
    EXPECT_EQ(small[6], (WCHAR)0xABAB) << "written past the buffer";
}

TEST_F(UtilitiesTest, UserNameFallsBackForTheServiceAccount) {
    WCHAR name[64];
    DWORD size = 64;
    plat_SetUserName(u"alice");
    ASSERT_EQ(vqLib_GetUserName(name, &size), 1);
    EXPECT_EQ(std::u16string(name), u"alice");
    // On return the size counts the NUL: five letters and one.
    EXPECT_EQ(size, 6u);

    plat_SetUserName(u"SYSTEM");
    // The size is both input and output, so it is set again before each call; otherwise the length
    // of the last name would be taken as the room in the buffer.
    size = 64;
    // This has to run before the DefaultUserName value is written below, or that value would be
    // returned in place of the last fallback.
    ASSERT_EQ(vqLib_GetUserName(name, &size), 1);
    EXPECT_EQ(std::u16string(name), u"UnknownUser") << "no logged-on default user recorded";

    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t bob[] = u"bob";
    // The size of the array includes the NUL, as a REG_SZ value needs: four characters, 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)bob, sizeof bob), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only these two spellings are tested as the service account; the all lower-case one further
    // down is returned as it stands.
    for (const char16_t* service : {u"SYSTEM", u"System"}) {
        plat_SetUserName(service);
        size = 64;
        ASSERT_EQ(vqLib_GetUserName(name, &size), 1);
        EXPECT_EQ(std::u16string(name), u"bob") << Utf8(service);
    }
    // "system" is an ordinary user name.
    plat_SetUserName(u"system");
    size = 64;
    vqLib_GetUserName(name, &size);
    EXPECT_EQ(std::u16string(name), u"system");

    // A buffer too small for the user's and the default user's name takes the
    // last fallback, cut to fit.
    plat_SetUserName(u"alice");
    // Room for two characters and the NUL: "alice" would need 6 and "bob" 4, so both are passed
    // over and "UnknownUser" is cut to "Un".
    size = 3;
    ASSERT_EQ(vqLib_GetUserName(name, &size), 1);
    EXPECT_EQ(std::u16string(name), u"Un");
}

// The flag is cached for the life of the process: each case runs in a child.
TEST_F(UtilitiesTest, LetterOrA4ByCountry) {
    // Flag 1 is Letter and 2 is A4. The codes bracket the Letter ranges 50 to 59 and 500 to 599
    // with their neighbours 49, 60, 499 and 600, and pick out 55 and 593, which are A4 although
    // they lie inside.
    struct Case {
        const char16_t* country;
        int flag;
    } cases[] = {{u"1", 1},   {u"2", 1},   {u"49", 2},  {u"50", 1},  {u"54", 1},  {u"55", 2},
                 {u"56", 1},  {u"59", 1},  {u"60", 2},  {u"81", 2},  {u"499", 2}, {u"500", 1},
                 {u"592", 1}, {u"593", 2}, {u"594", 1}, {u"599", 1}, {u"600", 2}};
    // In this style the child is a fork that carries on from here with the parent's memory. The
    // table therefore has to run before the calls below store a flag in the parent.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (auto& c : cases) {
        EXPECT_EXIT(
            {
                plat_SetLocaleInfo(LOCALE_ICOUNTRY, c.country);
                exit(driver_get_letter_flag(1));
            },
            ::testing::ExitedWithCode(c.flag), "")
            << Utf8(c.country);
    }
    EXPECT_EQ(driver_get_letter_flag(0), 2) << "use 0 always answers A4";
    // Only a valid flag is stored: 3 is refused, 1 replaces the cached answer, and use 0 still
    // gives A4 afterwards.
    EXPECT_EQ(driver_put_letter_flag(3), 0);
    EXPECT_EQ(driver_put_letter_flag(1), 1);
    EXPECT_EQ(driver_get_letter_flag(1), 1);
    EXPECT_EQ(driver_get_letter_flag(0), 2);
}

TEST_F(UtilitiesTest, DefaultFolders) {
    WCHAR path[MAX_PATH + 1];
    EXPECT_EQ(vqLib_GetDefaultDirectory(DEFDIR_DRIVER, path, MAX_PATH), 0) << "no resource library: no name";
    StartWithFixtureDriver();
    const std::u16string docs = u"C:\\Documents and Settings\\All Users\\Documents\\Driver Files";
    struct Case {
        int kind;
        const char16_t* suffix; // NULL: refused
    } cases[] = {{0, u""}, {1, u"\\Forms"}, {2, u"\\Favorites"}, {3, u"\\Fax"}, {4, nullptr}, {-1, nullptr}};
    for (auto& c : cases) {
        int r = vqLib_GetDefaultDirectory(c.kind, path, MAX_PATH);
        if (!c.suffix) {
            EXPECT_EQ(r, 0) << c.kind;
            continue;
        }
        ASSERT_EQ(r, 1) << c.kind;
        EXPECT_EQ(std::u16string(path), docs + c.suffix) << c.kind;
    }
    // The size is in characters and includes the NUL. "\Forms" has six, so size() + 6 leaves no
    // room for the NUL and size() + 7 just fits.
    EXPECT_EQ(vqLib_GetDefaultDirectory(1, path, (int)(docs.size() + 6)), 0) << "one character short";
    EXPECT_EQ(vqLib_GetDefaultDirectory(1, path, (int)(docs.size() + 7)), 1);

    LPWSTR forms = vqLib_GetFormDirDefault();
    ASSERT_NE(forms, nullptr);
    // Unlike the folders above, this one ends in a backslash, and the caller frees the text with
    // GlobalFree.
    EXPECT_EQ(std::u16string(forms), docs + u"\\Forms\\");
    GlobalFree(forms);

    // With the shared documents folder unavailable, the driver's folder is placed at the root of
    // the drive instead of the call failing.
    plat_InjectFailure("SHGetFolderPathW", ERROR_PATH_NOT_FOUND, 1);
    ASSERT_EQ(vqLib_GetDefaultDirectory(0, path, MAX_PATH), 1);
    EXPECT_EQ(std::u16string(path), u"C:\\Driver Files");
}

TEST_F(UtilitiesTest, OperatingSystemCodes) {
    // Each platform has a code range of its own, chosen by version: on platform 2 anything below
    // 4.0 gives 512, 4.0 gives 513 and 5.0 or later 514. On platform 1, 4.10 and 5.0 share 258.
    // Platform 0 gives code 0 and still reports ICM.
    struct Case {
        DWORD platform, major, minor;
        WORD code;
        int icm;
    } cases[] = {
        {1, 3, 10, 256, 0}, {1, 4, 0, 257, 0}, {1, 4, 10, 258, 1}, {1, 5, 0, 258, 1}, {2, 3, 51, 512, 0},
        {2, 4, 0, 513, 0},  {2, 5, 0, 514, 1}, {2, 5, 1, 514, 1},  {2, 6, 1, 514, 1}, {0, 3, 1, 0, 1},
    };
    for (auto& c : cases) {
        plat_SetVersion(c.major, c.minor, 0, c.platform, u"");
        // The start value proves that the call writes the code, even where the code is 0.
        WORD code = 0xdead;
        ASSERT_EQ(osVer_GetOS(&code), 1);
        EXPECT_EQ(code, c.code) << c.platform << " " << c.major << "." << c.minor;
        DWORD value = kPoison;
        EXPECT_EQ(osVer_IsAvaliableICM(&value), c.icm) << c.code;
        // The value is written only when ICM is available; otherwise the poison must still be
        // there.
        EXPECT_EQ(value, c.icm ? 512u : kPoison);
    }
    // Two failures are set up, one for each of the two calls below.
    plat_InjectFailure("GetVersionExW", ERROR_INVALID_PARAMETER, 2);
    WORD code;
    DWORD value;
    EXPECT_EQ(osVer_GetOS(&code), -1);
    EXPECT_EQ(osVer_IsAvaliableICM(&value), -1);

    GTEST_FLAG_SET(death_test_style, "fast");
    // The answer is cached in the process, so these two versions are asked in children. The parent
    // must not have asked before, or both children would inherit its answer.
    EXPECT_EXIT((plat_SetVersion(5, 0, 2195, 2, u""), exit(osVer_IsWindowsXPorLater())),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT((plat_SetVersion(6, 0, 6000, 2, u""), exit(osVer_IsWindowsXPorLater())),
                ::testing::ExitedWithCode(1), "");
    // From here the parent holds the cached answer: 5.1 gives 1, and the later change to 5.0 no
    // longer matters.
    plat_SetVersion(5, 1, 2600, 2, u"");
    EXPECT_EQ(osVer_IsWindowsXPorLater(), 1);
    plat_SetVersion(5, 0, 2195, 2, u"");
    EXPECT_EQ(osVer_IsWindowsXPorLater(), 1) << "the answer is cached";
}

} // namespace
