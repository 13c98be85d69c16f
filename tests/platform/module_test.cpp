// Modules: the search for a module file, reference counts and the entry
// point's calls, data-file loads, exports, module handles and file names.
#include "fixture_files.h"
#include "mrltest.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

using namespace mrltest;

namespace {

// Loads real shared objects into the test process and checks the module functions by what can be
// seen from outside. The fixture places copies of a test module under the test's own root, the
// tests load and free them, and the module's entry point leaves one log line per call in a file
// named by an environment variable. Handles show whether two loads met the same module, and the
// log shows when code ran, so together they reveal the reference count. Calls expected to fail are
// preceded by a poisoned last error, so that a code left from earlier cannot pass for the right
// one.
typedef std::vector<std::string> Lines;
typedef HINSTANCE (*InstanceFn)(void);
typedef HMODULE (*LoadFn)(LPCWSTR);

// Kept as a string object so that tests can append to it; each use adds a backslash together with
// the file name.
const std::u16string kDriverDir = PLAT_DRIVER_DIRECTORY;

class ModuleTest : public RootTest {
protected:
    // The base class goes first because the log's path is built from Root(), which has to name
    // this test's folder by then.
    void SetUp() override {
        RootTest::SetUp();
        log_ = Root() + "/fixture.log";
        // The environment is the channel to the module, which is a separate object and shares no
        // variable with the test. The last argument 1 overwrites a value that is already there.
        setenv("MRL_FIXTURE_LOG", log_.c_str(), 1);
        // A value inherited from the shell that started the tests would make every attach fail, so
        // it is cleared here and set only by the test that wants a refusal.
        unsetenv("MRL_FIXTURE_REFUSE");
    }
    // Environment variables belong to the whole process, so one left behind would reach the tests
    // that run after this one.
    void TearDown() override {
        unsetenv("MRL_FIXTURE_LOG");
        unsetenv("MRL_FIXTURE_REFUSE");
        RootTest::TearDown();
    }

    // A copy of the test module (or of its resources alone) at winPath.
    void InstallModule(const std::u16string& winPath) { WriteWinFile(winPath.c_str(), FixtureBytes("mrlfixture.so")); }
    void InstallRes(const std::u16string& winPath) { WriteWinFile(winPath.c_str(), FixtureBytes("mrlfixture.res")); }

    // Gives an empty string when the path cannot be mapped, since plat_HostPathOf then returns 0
    // and the buffer is not read.
    std::string Host(const std::u16string& winPath) {
        char host[4096];
        return plat_HostPathOf(winPath.c_str(), host, sizeof host) ? std::string(host) : std::string();
    }
    // Is the host file mapped by the dynamic loader?
    bool Mapped(const std::u16string& winPath) {
        // RTLD_NOLOAD makes dlopen answer only for an object that is already resident, so asking
        // does not load it. A successful answer still adds a reference, and without the dlclose
        // below the question itself would keep the module mapped.
        void* h = dlopen(Host(winPath).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }

    // The entry-point calls logged so far, one "<file> <reason> <call|exit>" each.
    Lines Log() {
        // The file is read afresh on each call. If no entry point has run there may be no file at
        // all; the stream then yields nothing and the result equals Lines{}.
        Lines lines;
        std::ifstream f(log_);
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    // Treats both a result of 0 (failure) and a result of MAX_PATH (the path was cut) as no name.
    // It leaves the last error as the call set it, so a caller can check the code afterwards.
    static std::u16string FileNameOf(HMODULE h) {
        WCHAR buf[MAX_PATH];
        DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
        return n && n < MAX_PATH ? std::u16string(buf, n) : std::u16string();
    }

    // A null address stays null through both casts, so callers test the typed pointer before
    // calling it.
    template <typename Fn>
    static Fn Proc(HMODULE h, const char* name) {
        // Through void (*)(void), the one function type a cast to any other is
        // not warned about.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(GetProcAddress(h, name)));
    }

    std::string log_;
};

// Every test loads copies it placed in its own root, so each one is a new
// object for the dynamic loader.

TEST_F(ModuleTest, CountsReferencesAndCallsTheEntryPointOnFirstLoadAndLastFree) {
    // The file on disk ends in .so, while the test asks for it without an extension and the log
    // calls it mrlfix.dll.
    InstallModule(kDriverDir + u"\\mrlfix.so");
    SetLastError(kPoison);
    HMODULE h = LoadLibraryW(u"mrlfix");
    ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
    InstanceFn instance = Proc<InstanceFn>(h, "fixture_Instance");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(), h) << "the entry point is given the module's handle";

    // The second load, under another case and with an extension, takes the count from 1 to 2. The
    // entry point is not called again, which the single log line below confirms.
    EXPECT_EQ(LoadLibraryW(u"MRLFIX.DLL"), h) << "the same file loads once";
    // Count 2 to 1: the module has to stay usable and no detach may be logged yet.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_NE(GetProcAddress(h, "fixture_Instance"), nullptr) << "one reference is left";
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call"}));

    // Count 1 to 0: only now does the detach line appear, and the object leaves the process.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call", "mrlfix.dll detach call"}));
    EXPECT_FALSE(Mapped(kDriverDir + u"\\mrlfix.so")) << "the last FreeLibrary unmaps it";

    SetLastError(kPoison);
    // From here h is just an old value whose object is unmapped. Both calls must recognise that
    // without reading through it, and report the handle and not the name as the problem.
    EXPECT_EQ(GetProcAddress(h, "fixture_Instance"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "expected ERROR_INVALID_HANDLE, got " << plat_ErrorName(GetLastError());
    SetLastError(kPoison);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "expected ERROR_INVALID_HANDLE, got " << plat_ErrorName(GetLastError());
}

// The first handle stays open through the whole test, so every other spelling can be judged by
// whether it returns that same handle.
TEST_F(ModuleTest, NameFormsFindTheSameFile) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryW(u"mrlfix.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FileNameOf(h), kDriverDir + u"\\mrlfix.dll") << "the path found, under the name asked";
    // Each pass adds a reference and gives it back, so the count is 1 again after every name. The
    // last name is a full path whose folders differ in case from those on disk.
    for (const char16_t* name : {u"mrlfix", u"MrlFix.DLL", u"mrlfix.so",
                                 u"c:\\windows\\system32\\spool\\drivers\\w32x86\\3\\MRLFIX.dll"}) {
        SetLastError(kPoison);
        EXPECT_EQ(LoadLibraryW(name), h) << Utf8(name) << ": " << plat_ErrorName(GetLastError());
        EXPECT_TRUE(FreeLibrary(h));
    }
    struct Case {
        const char16_t* name;
        DWORD error;
    } missing[] = {
        {u"mrlfix.", ERROR_MOD_NOT_FOUND}, // a trailing dot: no ".dll" is added
        {u"mrlfix.exe", ERROR_MOD_NOT_FOUND},
        {u"C:\\WINDOWS\\mrlfix.dll", ERROR_MOD_NOT_FOUND}, // a folder is the only place looked in
        {u"", ERROR_MOD_NOT_FOUND},
        {u"mrl<fix", ERROR_INVALID_NAME},
    };
    // The module is loaded while these names are tried, so the C:\WINDOWS case also shows that a
    // loaded module with the same file name does not answer for a path in another folder.
    for (const Case& c : missing) {
        SetLastError(kPoison);
        EXPECT_EQ(LoadLibraryW(c.name), nullptr) << Utf8(c.name);
        EXPECT_EQ(GetLastError(), c.error)
            << Utf8(c.name) << ": expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
    }
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, SearchesDriverDirectoryThenCallerFolderThenSystemDirectory) {
    // The caller is a module in C:\app: LoadLibraryW called from its code.
    InstallModule(u"C:\\app\\app.so");
    HMODULE app = LoadLibraryW(u"C:\\app\\app.dll");
    ASSERT_NE(app, nullptr);
    // Calling through this export makes code inside app.so the caller of LoadLibraryW, so C:\app
    // is the caller's folder. A direct call from the test would count as coming from the test
    // program.
    LoadFn load = Proc<LoadFn>(app, "fixture_LoadLibrary");
    ASSERT_NE(load, nullptr);

    // Listed in the order the search is expected to take; the loop below depends on that order.
    const std::u16string places[] = {kDriverDir, u"C:\\app", u"C:\\WINDOWS\\system32"};
    // All three copies exist before the first load, so each result is a choice between places and
    // not simply the only file there is.
    for (const std::u16string& place : places) InstallModule(place + u"\\order.so");
    // Round one finds the copy in the driver directory, which is then freed and deleted. Round two
    // therefore finds the one in C:\app, and round three the one in system32.
    for (const std::u16string& place : places) {
        SetLastError(kPoison);
        HMODULE h = load(u"order");
        ASSERT_NE(h, nullptr) << Utf8(place.c_str()) << ": " << plat_ErrorName(GetLastError());
        EXPECT_EQ(FileNameOf(h), place + u"\\order.dll");
        EXPECT_TRUE(FreeLibrary(h));
        // The file to delete carries the .so name it was installed under, though the module
        // reports itself as order.dll.
        std::filesystem::remove(Host(place + u"\\order.so"));
    }
    SetLastError(kPoison);
    // With the last copy deleted, the same call has nowhere left to find the name.
    EXPECT_EQ(load(u"order"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << "expected ERROR_MOD_NOT_FOUND, got " << plat_ErrorName(GetLastError());

    // mrlfixprog.res sits beside the test program: found when the program
    // asks, not when the module in C:\app does.
    SetLastError(kPoison);
    HMODULE prog = LoadLibraryW(u"mrlfixprog");
    ASSERT_NE(prog, nullptr) << plat_ErrorName(GetLastError());
    // Finding resource 100 shows that the handle really stands for the .res file, which has no
    // exports to ask for.
    EXPECT_NE(FindResourceW(prog, MAKEINTRESOURCEW(100), RT_RCDATA), nullptr);
    EXPECT_TRUE(FreeLibrary(prog));
    SetLastError(kPoison);
    EXPECT_EQ(load(u"mrlfixprog"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << "expected ERROR_MOD_NOT_FOUND, got " << plat_ErrorName(GetLastError());
    EXPECT_TRUE(FreeLibrary(app));
}

TEST_F(ModuleTest, RefusedAttachDetachesAndUnloads) {
    InstallModule(kDriverDir + u"\\refuse.so");
    // Has to be set before the load, because the entry point runs inside LoadLibraryW and no
    // handle exists through which to tell the module anything earlier.
    setenv("MRL_FIXTURE_REFUSE", "1", 1);
    SetLastError(kPoison);
    EXPECT_EQ(LoadLibraryW(u"refuse"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED)
        << "expected ERROR_DLL_INIT_FAILED, got " << plat_ErrorName(GetLastError());
    // Both lines come from the one failed load: the detach call is made even though the caller
    // never received a handle.
    EXPECT_EQ(Log(), (Lines{"refuse.dll attach call", "refuse.dll detach call"}));
    EXPECT_FALSE(Mapped(kDriverDir + u"\\refuse.so"));

    // Mapped again, the object registers its entry point again.
    unsetenv("MRL_FIXTURE_REFUSE");
    HMODULE h = LoadLibraryW(u"refuse");
    ASSERT_NE(h, nullptr);
    // The log keeps growing across loads, so the first two lines are those of the refused attempt
    // and only the third belongs to this load.
    EXPECT_EQ(Log(), (Lines{"refuse.dll attach call", "refuse.dll detach call", "refuse.dll attach call"}));
    EXPECT_TRUE(FreeLibrary(h));
}

// The exports can be looked up although no attach was made. The log is read after the free, so the
// empty result covers the detach as well.
TEST_F(ModuleTest, DontResolveReferencesSkipsTheEntryPoint) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryExW(u"mrlfix", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "fixture_Instance"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), Lines{});
}

TEST_F(ModuleTest, DataFileLoadsRunNoCode) {
    const std::u16string file = kDriverDir + u"\\mrlfix.so";
    InstallModule(file);
    // The three flags are held to the same behaviour. Each round ends with no reference left, so
    // the next one starts with a fresh load.
    for (DWORD flags : {LOAD_LIBRARY_AS_DATAFILE, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE, LOAD_LIBRARY_AS_IMAGE_RESOURCE}) {
        SCOPED_TRACE(flags);
        SetLastError(kPoison);
        HMODULE h = LoadLibraryExW(u"mrlfix", nullptr, flags);
        ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        EXPECT_FALSE(Mapped(file)) << "a data file is never given to the dynamic loader";
        EXPECT_NE(FindResourceW(h, MAKEINTRESOURCEW(100), RT_RCDATA), nullptr) << "its resources are there";
        // A second load returns the same handle and raises the count to 2. That is why two calls
        // of FreeLibrary succeed below and the third is refused.
        EXPECT_EQ(LoadLibraryExW(u"mrlfix", nullptr, flags), h);

        SetLastError(kPoison);
        // The handle is valid here, so the error names the procedure; a handle that is not a
        // module gives ERROR_INVALID_HANDLE instead.
        EXPECT_EQ(GetProcAddress(h, "fixture_Instance"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << "expected ERROR_PROC_NOT_FOUND, got " << plat_ErrorName(GetLastError());
        // Data-file modules are not in the module list: no name, no GetModuleHandleW.
        SetLastError(kPoison);
        EXPECT_EQ(FileNameOf(h), u"");
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << "expected ERROR_MOD_NOT_FOUND, got " << plat_ErrorName(GetLastError());
        EXPECT_EQ(GetModuleHandleW(u"mrlfix"), nullptr);

        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_FALSE(FreeLibrary(h));
    }
    EXPECT_EQ(Log(), Lines{});
}

// The image load counts 1 and the data load of the same file counts 2 on the same handle. The
// first free leaves the code attached, and only the second one runs the detach.
TEST_F(ModuleTest, DataLoadOfALoadedImageSharesItsHandle) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryW(u"mrlfix");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadLibraryExW(u"mrlfix", nullptr, LOAD_LIBRARY_AS_DATAFILE), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call"}));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call", "mrlfix.dll detach call"}));
}

TEST_F(ModuleTest, ContentNotExtensionDecidesWhatAFileIs) {
    // An ELF file named .dll is code; a .res file is data however it is loaded.
    InstallModule(kDriverDir + u"\\code.dll");
    InstallRes(kDriverDir + u"\\strings.res");
    HMODULE code = LoadLibraryW(u"code");
    ASSERT_NE(code, nullptr);
    EXPECT_NE(GetProcAddress(code, "fixture_Instance"), nullptr);
    EXPECT_EQ(Log(), (Lines{"code.dll attach call"}));

    HMODULE strings = LoadLibraryW(u"strings");
    ASSERT_NE(strings, nullptr);
    // Asked for by its full name and as data, the file gives the handle that the plain load gave.
    // Two references are now held, hence the two frees below.
    EXPECT_EQ(LoadLibraryExW(u"strings.res", nullptr, LOAD_LIBRARY_AS_DATAFILE), strings);
    SetLastError(kPoison);
    EXPECT_EQ(GetProcAddress(strings, "fixture_Instance"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << "expected ERROR_PROC_NOT_FOUND, got " << plat_ErrorName(GetLastError());
    EXPECT_TRUE(FreeLibrary(strings));
    EXPECT_TRUE(FreeLibrary(strings));
    EXPECT_TRUE(FreeLibrary(code));
}

TEST_F(ModuleTest, RefusesFilesThatAreNotModules) {
    // The literals are split after \x7f because E is a hex digit and would be drawn into the
    // escape. The elf32.so entry is 7 given bytes and 57 zeros, 64 in all, the size of a 64-bit
    // ELF header, but its class byte is 1, which marks a 32-bit object.
    struct Case {
        const char16_t* file;
        std::string bytes;
    } cases[] = {
        {u"junk.dll", "this is not a module"},
        {u"empty.dll", ""},
        {u"short.dll", "\x7f" "ELF"},
        {u"elf32.so", std::string("\x7f" "ELF\x01\x01\x01", 7) + std::string(57, '\0')},
    };
    for (const Case& c : cases) {
        WriteWinFile((kDriverDir + u"\\" + c.file).c_str(), c.bytes);
        // A data load runs no code, yet it must still recognise the content, so both ways of
        // loading have to refuse each file.
        for (DWORD flags : {0u, (DWORD)LOAD_LIBRARY_AS_DATAFILE}) {
            SetLastError(kPoison);
            EXPECT_EQ(LoadLibraryExW(c.file, nullptr, flags), nullptr) << Utf8(c.file);
            EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT)
                << Utf8(c.file) << ": expected ERROR_BAD_EXE_FORMAT, got " << plat_ErrorName(GetLastError());
        }
    }
    SetLastError(kPoison);
    // A null name is a bad parameter, while the empty name in NameFormsFindTheSameFile is looked
    // for and not found.
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "expected ERROR_INVALID_PARAMETER, got " << plat_ErrorName(GetLastError());
    // Installed so that the name would load by itself; the refusal below can then come only from
    // the hFile argument.
    InstallModule(kDriverDir + u"\\mrlfix.so");
    SetLastError(kPoison);
    EXPECT_EQ(LoadLibraryExW(u"mrlfix", reinterpret_cast<HANDLE>(1), 0), nullptr) << "hFile is reserved";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "expected ERROR_INVALID_PARAMETER, got " << plat_ErrorName(GetLastError());
}

TEST_F(ModuleTest, BadHandlesAreRefused) {
    int notAModule = 0;
    // The address of a local variable is readable memory that no load ever returned, so the
    // refusal has to come from checking the handle itself.
    HMODULE bogus = reinterpret_cast<HMODULE>(&notAModule);
    WCHAR buf[MAX_PATH];
    // Each lambda turns its function's own failure value (FALSE, a null pointer or a length of 0)
    // into true, so that one loop can check them all. GetModuleFileNameW has no NULL case because
    // NULL there means the program.
    struct Case {
        const char* what;
        std::function<bool()> call; // true when the call failed
    } cases[] = {
        {"FreeLibrary", [&] { return !FreeLibrary(bogus); }},
        {"FreeLibrary(NULL)", [&] { return !FreeLibrary(nullptr); }},
        {"GetProcAddress", [&] { return !GetProcAddress(bogus, "fixture_Instance"); }},
        {"GetModuleFileNameW", [&] { return GetModuleFileNameW(bogus, buf, MAX_PATH) == 0; }},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE)
            << c.what << ": expected ERROR_INVALID_HANDLE, got " << plat_ErrorName(GetLastError());
    }
}

TEST_F(ModuleTest, GetProcAddressAnswersOnlyForTheModulesOwnExports) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryW(u"mrlfix");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(GetProcAddress(h, "fixture_LoadLibrary"), nullptr);
    const char* missing[] = {
        "fixture_Hidden",     // linked in, not exported
        "GetModuleFileNameW", // exported by a library it depends on, which dlsym would search
        "fixture_instance",   // names are matched with case
        reinterpret_cast<const char*>(1), // an ordinal
        nullptr,
    };
    for (const char* name : missing) {
        SetLastError(kPoison);
        // IS_INTRESOURCE holds for values that fit in 16 bits, so both the ordinal 1 and the null
        // pointer print as "(ordinal)" and are never read as text.
        EXPECT_EQ(GetProcAddress(h, name), nullptr) << (IS_INTRESOURCE(name) ? "(ordinal)" : name);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND)
            << "expected ERROR_PROC_NOT_FOUND, got " << plat_ErrorName(GetLastError());
    }
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, GetModuleHandleFindsLoadedModulesWithoutAReference) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryW(u"mrlfix");
    ASSERT_NE(h, nullptr);
    for (const char16_t* name :
         {u"mrlfix", u"MRLFIX.DLL", u"C:\\WINDOWS\\system32\\spool\\DRIVERS\\W32X86\\3\\mrlfix.dll"}) {
        SetLastError(kPoison);
        EXPECT_EQ(GetModuleHandleW(name), h) << Utf8(name) << ": " << plat_ErrorName(GetLastError());
    }
    // A loaded module is listed under its .dll name, so mrlfix.so is not found here although
    // LoadLibraryW accepts that spelling.
    for (const char16_t* name : {u"other", u"mrlfix.so", u"C:\\WINDOWS\\mrlfix.dll"}) {
        SetLastError(kPoison);
        EXPECT_EQ(GetModuleHandleW(name), nullptr) << Utf8(name);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND)
            << Utf8(name) << ": expected ERROR_MOD_NOT_FOUND, got " << plat_ErrorName(GetLastError());
    }
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call", "mrlfix.dll detach call"})) << "no reference was taken";
    EXPECT_EQ(GetModuleHandleW(u"mrlfix"), nullptr);

    // NULL is the program, under its own file's path.
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    char exe[4096];
    // readlink does not terminate what it writes. One byte of the buffer is held back for the NUL
    // that is put at exe[n] below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    WCHAR expected[4096];
    ASSERT_GT(plat_WinPathOf(exe, expected, 4096), 0u);
    // NULL and the handle that GetModuleHandleW(nullptr) returned must both name the executable,
    // mapped by the same plat_WinPathOf that other host paths go through.
    EXPECT_EQ(FileNameOf(nullptr), std::u16string(expected));
    EXPECT_EQ(FileNameOf(program), std::u16string(expected));
    EXPECT_TRUE(FreeLibrary(program)) << "the program is never unloaded";
}

TEST_F(ModuleTest, GetModuleFileNameTruncatesToTheBuffer) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    HMODULE h = LoadLibraryW(u"mrlfix");
    ASSERT_NE(h, nullptr);
    const std::u16string path = kDriverDir + u"\\mrlfix.dll";
    // Counts characters without the terminator, so the smallest buffer that holds the path is len
    // + 1.
    const DWORD len = (DWORD)path.size();
    // The size is not reported: a short buffer gets as much of the path as
    // fits, terminated, the buffer's size as the result and
    // ERROR_INSUFFICIENT_BUFFER.
    struct Case {
        DWORD size;
        DWORD result;
        DWORD error; // kPoison: left alone
        // Characters expected before the terminator. At size len only len - 1 fit beside the NUL
        // and the result is len; at len + 1 everything fits and the result is again len, so only
        // the last error tells the two apart.
        size_t copied;
    } cases[] = {
        {0, 0, ERROR_INSUFFICIENT_BUFFER, 0},
        {1, 1, ERROR_INSUFFICIENT_BUFFER, 0},
        {len, len, ERROR_INSUFFICIENT_BUFFER, len - 1},
        {len + 1, len, kPoison, len},
        {len + 2, len, kPoison, len},
    };
    const WCHAR kFill = 0xA5A5;
    for (const Case& c : cases) {
        // The 8 extra units give an overrun somewhere to land where it can be seen, and they keep
        // the buffer non-empty when the size under test is 0.
        std::vector<WCHAR> buf(c.size + 8, kFill);
        SetLastError(kPoison);
        EXPECT_EQ(GetModuleFileNameW(h, buf.data(), c.size), c.result) << "size " << c.size;
        EXPECT_EQ(GetLastError(), c.error)
            << "size " << c.size << ": expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
        // With size 0 no terminator is written, and building a string from the buffer would run on
        // through the fill.
        if (c.size) {
            // The string ends at the first NUL, so this comparison checks the terminator's place
            // as well as the text.
            EXPECT_EQ(std::u16string(buf.data()), path.substr(0, c.copied)) << "size " << c.size;
        }
        for (size_t i = c.size; i < buf.size(); ++i) {
            if (buf[i] != kFill) {
                ADD_FAILURE() << "size " << c.size << ": written past the buffer at " << i;
                break;
            }
        }
        if (c.size == 0) {
            EXPECT_EQ(buf[0], kFill) << "nothing is written to an empty buffer";
        }
    }
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModuleTest, InjectedFailuresFailTheNamedCall) {
    InstallModule(kDriverDir + u"\\mrlfix.so");
    // The file is in place, so the failure can come only from the injection. The count of 1 lets
    // the identical call below succeed.
    plat_InjectFailure("LoadLibraryW", ERROR_NOT_ENOUGH_MEMORY, 1);
    SetLastError(kPoison);
    EXPECT_EQ(LoadLibraryW(u"mrlfix"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "expected ERROR_NOT_ENOUGH_MEMORY, got " << plat_ErrorName(GetLastError());
    HMODULE h = LoadLibraryW(u"mrlfix");
    EXPECT_NE(h, nullptr) << "one failure only";
    EXPECT_EQ(Log(), (Lines{"mrlfix.dll attach call"})) << "the failed call ran nothing";
    EXPECT_TRUE(FreeLibrary(h));
}

using ModuleDeathTest = ModuleTest;

// The exit happens in a child process. Its calls can still be checked here because the log is a
// file under the root, which the parent reads after the child has ended.
TEST_F(ModuleDeathTest, ProcessExitDetachesModulesStillLoadedInReverseOrder) {
    for (const char16_t* name : {u"\\first.so", u"\\second.so", u"\\freed.so", u"\\inert.so"})
        InstallModule(kDriverDir + name);
    EXPECT_EXIT(
        {
            LoadLibraryW(u"first");
            LoadLibraryW(u"second");
            FreeLibrary(LoadLibraryW(u"freed"));
            LoadLibraryExW(u"inert", nullptr, DONT_RESOLVE_DLL_REFERENCES);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The module freed before the exit was detached by an ordinary call and gets no second line.
    // The one loaded without its entry point leaves no line at all.
    EXPECT_EQ(Log(), (Lines{
                         "first.dll attach call",
                         "second.dll attach call",
                         "freed.dll attach call",
                         "freed.dll detach call",
                         "second.dll detach exit", // lpvReserved non-NULL: the process is ending
                         "first.dll detach exit",
                     }));
}

} // namespace
