// The rendering library's utilities: temporary file names, memory and string
// routines, the paths of the libraries a printer's description names.
#include "ddd_api.h"
#include "drvio_util.h"
#include "mrltest.h"
#include "mrltest_printers.h"
#include "render_util.h"

#include <cstring>

using namespace mrltest;

namespace {

using RenderUtilTest = RootTest;

TEST_F(RenderUtilTest, TemporaryFilesTakeTheFirstFolderThatWorks) {
    WCHAR name[MAX_PATH];
    EXPECT_EQ(drvio_tmpFileName_makeEx(nullptr, nullptr), 0);
    ASSERT_EQ(drvio_tmpFileName_makeEx(name, nullptr), 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The characters after VQP differ from call to call and are left unchecked.
    EXPECT_EQ(std::u16string(name).rfind(u"C:\\WINDOWS\\Temp\\VQP", 0), 0u) << Utf8(name);
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES) << "the file is created";
    EXPECT_TRUE(drvio_file_delete(name));

    // With the first folder denied, the name comes from C:\WINDOWS instead. The prefix passed in
    // replaces VQP, which a null prefix gave above.
    plat_DenyPath(u"C:\\WINDOWS\\Temp", ERROR_ACCESS_DENIED);
    ASSERT_EQ(drvio_tmpFileName_makeEx(name, u"VQA"), 1);
    EXPECT_EQ(std::u16string(name).rfind(u"C:\\WINDOWS\\VQA", 0), 0u) << Utf8(name);

    // With no folder allowing a file there is no name at all, not a shared one.
    plat_DenyPath(u"C:\\", ERROR_ACCESS_DENIED);
    // The buffer is made non-empty first, so the check below proves that a failed call clears it.
    name[0] = u'x';
    EXPECT_EQ(drvio_tmpFileName_makeEx(name, nullptr), 0);
    EXPECT_EQ(name[0], 0);
}

TEST_F(RenderUtilTest, MemoryAndStringRoutines) {
    BYTE* block = (BYTE*)GlobalAlloc(GPTR, 4);
    memcpy(block, "abcd", 4);
    // The arguments are the block, its old size and its new size. Growing from 4 to 8 keeps the
    // four bytes and zeroes the rest. The test works on with the returned pointer and releases
    // only the last one.
    BYTE* grown = (BYTE*)MEMREALLOC(block, 4, 8);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(memcmp(grown, "abcd\0\0\0\0", 8), 0);
    BYTE* shrunk = (BYTE*)MEMREALLOC(grown, 8, 2);
    EXPECT_EQ(memcmp(shrunk, "ab", 2), 0);
    GlobalFree(shrunk);

    WCHAR w[6];
    memset(w, 0xAB, sizeof w);
    // The count includes the terminator: 4 gives three letters and a zero, and w[4] keeps its fill
    // pattern.
    CopyStringW(w, u"hello world", 4);
    EXPECT_EQ(std::u16string(w), u"hel");
    EXPECT_EQ(w[4], (WCHAR)0xABAB);
    CopyStringW(w, u"hi", 6);
    EXPECT_EQ(w[2] | w[3] | w[4] | w[5], 0) << "the rest of count is zero-filled";

    // ANSI to wide: count <= 0 takes the whole text; a short count cuts it.
    WCHAR u[32];
    CopyStr2Unicode(u, "caf\xe9", 0);
    EXPECT_EQ(std::u16string(u), u"caf\u00e9");
    memset(u, 0xAB, sizeof u);
    // Here too the terminator takes one of the four places, so three letters remain and u[4] is
    // untouched.
    CopyStr2Unicode(u, "abcdef", 4);
    EXPECT_EQ(std::u16string(u), u"abc");
    EXPECT_EQ(u[4], (WCHAR)0xABAB);
    // In a double-byte code page a character is never split.
    ASSERT_TRUE(plat_SetAnsiCodePage(932));
    // The three places hold a, one double-byte character and the terminator, although those two
    // characters take three bytes of the source.
    CopyStr2Unicode(u, "a\x82\xa0\x82\xa2", 3);
    EXPECT_EQ(std::u16string(u), u"a\u3042");
    int written = -1;
    // Sizes are in bytes: u has 32 characters, hence 64, and two characters written give 4.
    EXPECT_EQ(MyMultiByteToUnicode(u, 64, &written, "xy", 2), 4);
    EXPECT_EQ(written, 4);
}

// The library paths come from the printer's description.
TEST_F(RenderUtilTest, DriverLibraryPaths) {
    TestPrinter colourSpec;
    colourSpec.dataFile = MRLTEST_COLOR_MODEL;
    HANDLE colour = InstallTestPrinter(colourSpec);
    TestPrinter monoSpec;
    monoSpec.name = u"MRL Test Mono";
    monoSpec.dataFile = MRLTEST_MONO_MODEL;
    HANDLE mono = InstallTestPrinter(monoSpec);
    TestPrinter bareSpec;
    bareSpec.name = u"MRL Test Bare";
    HANDLE bare = InstallTestPrinter(bareSpec);
    ASSERT_TRUE(colour && mono && bare);

    // The caller owns the returned string. It is copied before being freed because the expected
    // paths below are built from it, and its closing backslash lets a file name follow directly.
    LPWSTR directory = MyGetDriverDirectory(colour);
    ASSERT_NE(directory, nullptr);
    const std::u16string dir = directory;
    GlobalFree(directory);
    EXPECT_EQ(dir, std::u16string(PLAT_DRIVER_DIRECTORY) + u"\\");

    struct Case {
        const char* what;
        HANDLE printer;
        int index;
        const char16_t* name; // NULL: no path
    } cases[] = {
        {"colour engine", colour, DDD_DLL_COLOR_ENGINE, u"MRLCOLOR.DLL"},
        {"its data file", colour, DDD_DLL_COLOR_DATA, u"MRLCOLOR.DAT"},
        {"the query library's second file", colour, DDD_DLL_QUERY_FILE_1, u"MRLQUERY.CFG"},
        {"a model without a colour engine", mono, DDD_DLL_COLOR_ENGINE, nullptr},
        {"the mono model's renderer", mono, DDD_DLL_RENDERER, u"mrlrender.dll"},
        {"a kind the description has no name for", colour, 10, nullptr},
        {"a printer without a description", bare, DDD_DLL_RENDERER, nullptr},
        {"no printer", nullptr, DDD_DLL_RENDERER, nullptr},
    };
    // A null path is compared as "(none)", so a missing path and a wrong one both fail with
    // readable text. Each path returned belongs to the caller.
    for (const Case& c : cases) {
        LPWSTR path = MakeDllFullPath(c.printer, c.index);
        EXPECT_EQ(Utf8(path ? path : u"(none)"), Utf8(c.name ? (dir + c.name).c_str() : u"(none)")) << c.what;
        if (path) GlobalFree(path);
    }

    for (HANDLE p : {colour, mono, bare}) ClosePrinter(p);
}

} // namespace
