// Windows paths mapped under the machine root.
#include "mrltest.h"

#include <fstream>
#include <sys/stat.h>

using namespace mrltest;

class PathTest : public RootTest {};

// The relative names resolve to C:\, the current directory here, and ".." at the top of the drive
// stays there. The result is compared as a whole, so a wrong separator or a lost final backslash
// fails too.
TEST_F(PathTest, NormalisesAgainstTheCurrentDirectory) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"c:\\Windows\\Temp", u"C:\\Windows\\Temp"},
        {u"C:/a/b/../c/./d", u"C:\\a\\c\\d"},
        {u"C:\\a\\b\\", u"C:\\a\\b\\"}, // a folder keeps its backslash
        {u"C:\\", u"C:\\"},
        {u"C:\\..", u"C:\\"},
        {u"rel\\x.txt", u"C:\\rel\\x.txt"},
        {u"\\top", u"C:\\top"},
        {u"C:\\dir.\\name. ", u"C:\\dir\\name"}, // trailing dots and spaces go
        {u"\\\\?\\unix\\tmp\\x", u"\\\\?\\unix\\tmp\\x"},
    };
    for (auto& c : cases) {
        WCHAR out[MAX_PATH];
        ASSERT_GT(GetFullPathNameW(c.in, MAX_PATH, out, nullptr), 0u) << Utf8(c.in);
        EXPECT_EQ(std::u16string(out), c.out) << Utf8(c.in);
    }
}

TEST_F(PathTest, RefusesNamesThatCannotBeFiles) {
    struct Case {
        const char16_t* in;
        DWORD error;
    } cases[] = {
        {u"", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {u"C:\\a<b", ERROR_INVALID_NAME},
        {u"C:\\a?b", ERROR_INVALID_NAME},
        {u"1:\\x", ERROR_INVALID_NAME},
    };
    for (auto& c : cases) {
        WCHAR out[MAX_PATH];
        SetLastError(kPoison);
        EXPECT_EQ(GetFullPathNameW(c.in, MAX_PATH, out, nullptr), 0u) << Utf8(c.in);
        EXPECT_EQ(GetLastError(), c.error) << Utf8(c.in);
    }
}

TEST_F(PathTest, MatchesExistingComponentsWithoutCase) {
    char host[4096];
    // WINDOWS and system32 take the case they have on disk, while New Folder and f.txt keep the
    // case they were asked with.
    ASSERT_GT(plat_HostPathOf(u"c:\\windows\\SYSTEM32\\New Folder\\f.txt", host, sizeof host), 0u);
    EXPECT_EQ(std::string(host), Root() + "/drive_c/WINDOWS/system32/New Folder/f.txt");
    WCHAR win[MAX_PATH];
    ASSERT_GT(plat_WinPathOf(host, win, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(win), u"C:\\WINDOWS\\system32\\New Folder\\f.txt");
    // This file lies outside the root, so it has no drive letter to be shown under.
    ASSERT_GT(plat_WinPathOf("/etc/hosts", win, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(win), u"\\\\?\\unix\\etc\\hosts");
}

TEST_F(PathTest, MountShowsAHostFolder) {
    ASSERT_TRUE(plat_MountHostDirectory(PLAT_DRIVER_DIRECTORY, MRL_TEST_DRIVER_DIR));
    char host[4096];
    ASSERT_GT(plat_HostPathOf(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\mrlres.res", host, sizeof host), 0u);
    // The expected path is resolved with realpath because the mount gives resolved paths; realpath
    // allocates the result, hence the free below.
    char* real = realpath(MRL_TEST_DRIVER_DIR, nullptr);
    EXPECT_EQ(std::string(host), std::string(real) + "/mrlres.res");
    free(real);
}

// A root whose folders cannot be made is refused whole: the old root, its
// mounts and its files stay in use.
TEST_F(PathTest, ARefusedRootLeavesTheOldOneInUse) {
    std::string other = Root() + "/other-root";
    ASSERT_EQ(mkdir(other.c_str(), 0777), 0);
    // A plain file under the name registry stops a folder of that name from being made, and so the
    // new root from being set up.
    std::ofstream(other + "/registry") << "a file where the registry folder goes";
    std::string before = plat_GetRoot();
    EXPECT_FALSE(plat_SetRoot(other.c_str()));
    EXPECT_EQ(std::string(plat_GetRoot()), before);
    WriteWinFile(u"C:\\kept.txt", "x");
    EXPECT_TRUE(WinFileExists(u"C:\\kept.txt"));
    std::ifstream inOld(before + "/drive_c/kept.txt");
    EXPECT_TRUE(inOld.good()) << "files still go to the old root";
}

TEST_F(PathTest, ErrorNamesComeFromTheList) {
    EXPECT_STREQ(plat_ErrorName(ERROR_MORE_DATA), "ERROR_MORE_DATA");
    // A code without a known name falls back to its number.
    EXPECT_STREQ(plat_ErrorName(99999), "ERROR_99999");
}
