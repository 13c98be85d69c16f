// Resources: lookups by ordinal, string and language in the three kinds of
// module that carry them (an ELF module's embedded image, the same file
// loaded as data, a .res file), LoadStringW's rules, and damaged files.
#include "fixture_files.h"
#include "mrltest.h"

#include <cstdlib>
#include <dlfcn.h>
#include <elf.h>

using namespace mrltest;

namespace {

// A std::u16string and not a bare literal, so that tests can join it with + to names held in
// variables, as set-up does with the parameter's file name.
const std::u16string kDriverDir = PLAT_DRIVER_DIRECTORY;

// Goes through the calls a caller of the resource API makes: load, lock, then ask the size. The
// length comes from SizeofResource, so zero bytes inside the data are kept. When LockResource
// gives null the marker text comes back, and the test fails on a readable comparison instead of a
// read through null.
std::string ResourceBytes(HMODULE h, HRSRC r) {
    HGLOBAL data = LoadResource(h, r);
    const char* p = static_cast<const char*>(LockResource(data));
    DWORD size = SizeofResource(h, r);
    return p ? std::string(p, size) : std::string("<no data>");
}

// The parameter of ResourceTest: which built fixture to place, under which name, and how to load
// it.
struct ModuleKind {
    const char* label;
    const char* fixture;  // built fixture copied into the root
    const char16_t* file; // its name in the driver directory
    DWORD flags;          // LoadLibraryExW flags
};

// The first two rows place the same bytes under the same name and differ in the flags alone, so a
// test that passes for one and fails for the other points at the way of loading. The labels become
// part of the test names and must stay unique.
const ModuleKind kKinds[] = {
    {"ElfImage", "mrlfixture.so", u"rsrc.so", 0},
    {"ElfDataFile", "mrlfixture.so", u"rsrc.so", LOAD_LIBRARY_AS_DATAFILE},
    {"ResFile", "mrlfixture.res", u"rsrc.res", 0},
};

// Runs each TEST_P once for every row of kKinds, with the module written and loaded anew each
// time. The expected values in the tests are shared by all kinds, so the ELF and .res fixtures
// must carry the same resources.
class ResourceTest : public RootTest, public ::testing::WithParamInterface<ModuleKind> {
protected:
    void SetUp() override {
        // The base set-up goes first because the fixture is then written into the root.
        RootTest::SetUp();
        WriteWinFile((kDriverDir + u"\\" + GetParam().file).c_str(), FixtureBytes(GetParam().fixture));
        // Asks for the bare file name, not the path just written, so the load also depends on the
        // module search reaching the driver directory.
        module_ = LoadLibraryExW(GetParam().file, nullptr, GetParam().flags);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // module_ without a check. TearDown still runs, which is why it tests for null.
        ASSERT_NE(module_, nullptr) << plat_ErrorName(GetLastError());
    }
    void TearDown() override {
        // The module is released before the base class takes down the root that holds its file.
        if (module_) FreeLibrary(module_);
        RootTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

// The last argument names each instance by its label, giving for example
// Kinds/ResourceTest.ChoosesTheLanguage/ResFile in place of a running number.
INSTANTIATE_TEST_SUITE_P(Kinds, ResourceTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ModuleKind>& kind) { return kind.param.label; });

// Expected data of resource 100. The length is passed explicitly, so the string holds exactly
// these four bytes whatever their values.
const std::string kBytes100("\x01\x02\x03\x04", 4);

// An ordinal may be given as a number or as "#" with decimal digits, for the name and for the type
// alike: RT_RCDATA is 10, so "#10" means the same type. The two spellings of FixtureData must
// reach one resource, since string names match without case.
TEST_P(ResourceTest, FindsByOrdinalByStringAndByNumberString) {
    struct Case {
        LPCWSTR name;
        LPCWSTR type;
        std::string data;
    } cases[] = {
        {MAKEINTRESOURCEW(100), RT_RCDATA, kBytes100},
        {u"#100", RT_RCDATA, kBytes100},
        {MAKEINTRESOURCEW(100), u"#10", kBytes100},
        {u"FixtureData", RT_RCDATA, "named"},
        {u"fixturedata", RT_RCDATA, "named"},
        {MAKEINTRESOURCEW(200), RT_RCDATA, "neutral"},
    };
    for (const Case& c : cases) {
        // The ordinal check has to come first. MAKEINTRESOURCEW(100) is the number 100 in a
        // pointer's type, and Utf8 would read text at that address.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string((ULONG_PTR)c.name) : Utf8(c.name));
        SetLastError(kPoison);
        HRSRC r = FindResourceW(module_, c.name, c.type);
        // Fatal, because the next line passes the handle on to the load and size calls.
        ASSERT_NE(r, nullptr) << plat_ErrorName(GetLastError());
        EXPECT_EQ(ResourceBytes(module_, r), c.data);
    }
}

// A lookup goes down from type to name to language, and the error tells at which level it ended.
// The first row asks for name 100, which exists as RT_RCDATA, under a type that is absent, so the
// type error wins. The last row has type and name right and fails on the language alone.
TEST_P(ResourceTest, ReportsWhatIsMissing) {
    // SUBLANG_DEFAULT is 1 and sits above the ten bits of the primary language, so this is 0x0407.
    const WORD kGerman = MAKELANGID(0x07, SUBLANG_DEFAULT);
    struct Case {
        LPCWSTR name;
        LPCWSTR type;
        WORD language;
        DWORD error;
    } cases[] = {
        {MAKEINTRESOURCEW(100), RT_DIALOG, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEW(101), RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"Missing", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"#1x0", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},   // not a number: a string
        {u"#70000", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND}, // past a WORD: a string
        {nullptr, RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        // A specific language is that language or a neutral resource, never another.
        {MAKEINTRESOURCEW(100), RT_RCDATA, kGerman, ERROR_RESOURCE_LANG_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // The null name counts as an ordinal here and is traced as "0", so it is not handed to
        // Utf8.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string((ULONG_PTR)c.name) : Utf8(c.name));
        SetLastError(kPoison);
        // FindResourceExW takes the type before the name, the reverse of FindResourceW. The table
        // lists the name first, so the fields are swapped here.
        EXPECT_EQ(FindResourceExW(module_, c.type, c.name, c.language), nullptr);
        EXPECT_EQ(GetLastError(), c.error)
            << "expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
    }
}

// Resource 200 exists as neutral and Japanese, so it shows which of the two wins. Asked for 0x0411
// it gives "japanese"; asked for no language it gives "neutral" even when the user's locale is
// 0x0411. Resource 100 has no neutral form and shows the fallback to whatever is present.
TEST_P(ResourceTest, ChoosesTheLanguage) {
    // Outside the range of a WORD, so it cannot be mistaken for a language id, not even for 0, the
    // neutral one.
    const int kAny = -1; // FindResourceW: no language asked
    struct Case {
        WORD id;
        int language;
        LCID userLocale;
        std::string data;
    } cases[] = {
        {200, 0x0411, 0x0409, "japanese"},
        {200, 0x0409, 0x0409, "neutral"}, // a neutral resource serves any language
        {200, kAny, 0x0411, "neutral"},   // neutral first, before the user's language
        {100, 0x0409, 0x0409, kBytes100},
        {100, kAny, 0x0411, kBytes100}, // not in the user's language: the first present
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " in " + std::to_string(c.language));
        // Set in every row, since a locale left from the row before would decide the result of the
        // rows that ask for no language.
        plat_SetUserLocale(c.userLocale);
        SetLastError(kPoison);
        HRSRC r = c.language == kAny ? FindResourceW(module_, MAKEINTRESOURCEW(c.id), RT_RCDATA)
                                     : FindResourceExW(module_, RT_RCDATA, MAKEINTRESOURCEW(c.id), (WORD)c.language);
        ASSERT_NE(r, nullptr) << plat_ErrorName(GetLastError());
        EXPECT_EQ(ResourceBytes(module_, r), c.data);
    }
}

// The size counts the terminator and the result does not. With "One" and room for 3 characters,
// two are copied and the third place takes the zero, so the result is 2; with room for 1 just the
// terminator fits and the result is 0. Truncation leaves the last error alone.
TEST_P(ResourceTest, LoadStringCopiesTruncatesAndTerminates) {
    // String n lies in block n / 16 + 1 at slot n % 16. So 17 is slot 1 of block 2, 3 is an empty
    // slot of block 1, and 1000 would need block 63. 0x10011 keeps its low word 0x0011, which is
    // 17 again.
    struct Case {
        UINT id;
        int size;
        int result;
        const char16_t* text;
        DWORD error; // kPoison: left alone
    } cases[] = {
        {1, 16, 3, u"One", kPoison},
        {1, 4, 3, u"One", kPoison},
        {1, 3, 2, u"On", kPoison},
        {1, 1, 0, u"", kPoison},
        {17, 16, 9, u"Seventeen", kPoison},
        {0x10011, 16, 9, u"Seventeen", kPoison}, // the low word is the string number
        // An empty slot of a present block is no error; a missing block is.
        {3, 16, 0, u"", kPoison},
        {1000, 16, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    // Not zero, so a terminator must have been written by the call and a stray write beyond the
    // size shows.
    const WCHAR kFill = 0xA5A5;
    for (const Case& c : cases) {
        SCOPED_TRACE("string " + std::to_string(c.id) + ", buffer " + std::to_string(c.size));
        // Eight filled characters follow the part the call is told about and act as a guard area.
        std::vector<WCHAR> buf((size_t)c.size + 8, kFill);
        SetLastError(kPoison);
        EXPECT_EQ(LoadStringW(module_, c.id, buf.data(), c.size), c.result);
        EXPECT_EQ(GetLastError(), c.error)
            << "expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
        EXPECT_EQ(std::u16string(buf.data()), c.text);
        // Starts at the first character the call may not touch: for a size of 3 it looks at
        // indexes 3 to 10 of an 11-character buffer. One report per row is enough, hence the
        // break.
        for (size_t i = (size_t)c.size; i < buf.size(); ++i)
            if (buf[i] != kFill) {
                ADD_FAILURE() << "written past the buffer at " << i;
                break;
            }
    }
}

// With a size of 0 the buffer argument changes its meaning: it is the address of a pointer, which
// receives the place of the text inside the resource, and the result is the length. This needs the
// casts from LPCWSTR* to LPWSTR.
TEST_P(ResourceTest, LoadStringWithoutBufferGivesTheTextInPlace) {
    // A poison address instead of null, so that a pointer left alone can be told from one that was
    // set to null.
    LPCWSTR text = reinterpret_cast<LPCWSTR>((ULONG_PTR)kPoison);
    EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&text), 0), 9);
    // Fatal, because the next line reads nine characters through the pointer.
    ASSERT_NE(text, reinterpret_cast<LPCWSTR>((ULONG_PTR)kPoison));
    EXPECT_EQ(std::u16string(text, 9), u"Seventeen") << "read-only and not terminated: read by the length";

    text = reinterpret_cast<LPCWSTR>((ULONG_PTR)kPoison);
    EXPECT_EQ(LoadStringW(module_, 1000, reinterpret_cast<LPWSTR>(&text), 0), 0);
    EXPECT_EQ(text, reinterpret_cast<LPCWSTR>((ULONG_PTR)kPoison)) << "a missing string leaves the pointer";

    // With a size above 0 the argument is an ordinary buffer again, and null is refused as a bad
    // parameter.
    SetLastError(kPoison);
    EXPECT_EQ(LoadStringW(module_, 1, nullptr, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER)
        << "expected ERROR_INVALID_PARAMETER, got " << plat_ErrorName(GetLastError());
}

TEST_P(ResourceTest, LoadStringTakesTheBlockInTheUsersLanguage) {
    WCHAR buf[16];
    plat_SetUserLocale(0x0411);
    EXPECT_EQ(LoadStringW(module_, 1, buf, 16), 2);
    EXPECT_EQ(std::u16string(buf), u"\u4e00\u4e8c");
    // The language is chosen for the block of sixteen strings as a whole: the
    // Japanese block has no string 2, and the English one is not consulted.
    EXPECT_EQ(LoadStringW(module_, 2, buf, 16), 0);
    // The buffer still held the two characters of string 1, so an empty result proves that the
    // call ended the text itself.
    EXPECT_EQ(std::u16string(buf), u"");
    EXPECT_EQ(LoadStringW(module_, 17, buf, 16), 9) << "a block only in English";
}

// ---------------------------------------------------------------- handles

class ResourceHandleTest : public RootTest {};

// Both files hold the same bytes, so a resource handle from one would describe valid data in the
// other too. The refusals below must therefore come from a check of ownership and not from the
// contents.
TEST_F(ResourceHandleTest, HandlesAreCheckedAgainstTheirModule) {
    WriteWinFile((kDriverDir + u"\\a.res").c_str(), FixtureBytes("mrlfixture.res"));
    WriteWinFile((kDriverDir + u"\\b.res").c_str(), FixtureBytes("mrlfixture.res"));
    // Asked for without an extension: the loader has to find "a.res" from "a".
    HMODULE a = LoadLibraryW(u"a");
    HMODULE b = LoadLibraryW(u"b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Equal contents under two names must give two modules, or the cross-module rows would test
    // nothing.
    ASSERT_NE(a, b);
    HRSRC ofA = FindResourceW(a, MAKEINTRESOURCEW(100), RT_RCDATA);
    ASSERT_NE(ofA, nullptr);
    // Its address gives a handle value that is neither null nor a module, yet points at readable
    // memory.
    int notAModule = 0;
    HMODULE bogus = reinterpret_cast<HMODULE>(&notAModule);
    WCHAR buf[8];
    // Each call is stored as a closure and runs in the loop, after the last error has been
    // poisoned, so the error read is the one that call set. The closures hold references to the
    // locals above and must not outlive this test.
    struct Case {
        const char* what;
        std::function<bool()> failed;
        DWORD error;
    } cases[] = {
        {"LoadResource of another module's resource", [&] { return !LoadResource(b, ofA); }, ERROR_INVALID_HANDLE},
        {"SizeofResource of another module's resource", [&] { return SizeofResource(b, ofA) == 0; },
         ERROR_INVALID_HANDLE},
        {"LoadResource(NULL resource)", [&] { return !LoadResource(a, nullptr); }, ERROR_INVALID_HANDLE},
        {"FindResourceW in a bad module", [&] { return !FindResourceW(bogus, MAKEINTRESOURCEW(100), RT_RCDATA); },
         ERROR_INVALID_HANDLE},
        {"FindResourceW in the program", [&] { return !FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_RCDATA); },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"LoadStringW in the program", [&] { return LoadStringW(nullptr, 1, buf, 8) == 0 && buf[0] == 0; },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"LoadStringW in a bad module", [&] { return LoadStringW(bogus, 1, buf, 8) == 0 && buf[0] == 0; },
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Refilled for each row, so that the LoadStringW rows can see the buffer being ended on
        // failure.
        buf[0] = u'x';
        SetLastError(kPoison);
        EXPECT_TRUE(c.failed()) << c.what;
        EXPECT_EQ(GetLastError(), c.error)
            << c.what << ": expected " << plat_ErrorName(c.error) << ", got " << plat_ErrorName(GetLastError());
    }
    EXPECT_FALSE(FreeResource(LoadResource(a, ofA))) << "FALSE, as every 32-bit Windows answers";
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(b));
}

TEST_F(ResourceHandleTest, AnElfModuleWithoutResourcesHasNone) {
    // dladdr tells which loaded file holds GetLastError. That gives a real ELF module to open
    // without a fixture made for the purpose.
    Dl_info info;
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&GetLastError), &info));
    WCHAR lib[4096];
    // dladdr reports a host path, while LoadLibraryExW wants a Windows one.
    ASSERT_GT(plat_WinPathOf(info.dli_fname, lib, 4096), 0u);
    HMODULE h = LoadLibraryExW(lib, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
    // The module itself loads; the lookup then fails with the error for having no resource data at
    // all, not with the one for a missing type.
    SetLastError(kPoison);
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND)
        << "expected ERROR_RESOURCE_DATA_NOT_FOUND, got " << plat_ErrorName(GetLastError());
    EXPECT_TRUE(FreeLibrary(h));
}

// ---------------------------------------------------------------- damaged files

// Builds a .res image entry by entry, starting with the empty entry.
class ResBuilder {
public:
    // Type and name of an entry take the same form: a number or a string. When name is set the
    // ordinal is ignored.
    struct Id {
        WORD ordinal;
        const char16_t* name; // nullptr: the ordinal
    };
    // The empty entry is 32 bytes long: 8 for the two sizes, 4 for each ordinal and 16 of fixed
    // fields, with no data. The first entry a test adds therefore starts at offset 32, and the
    // damage tests count on that.
    ResBuilder() { Add({0, nullptr}, {0, nullptr}, 0, ""); }

    // Appends an entry; returns its offset in the image.
    size_t Add(Id type, Id name, WORD language, const std::string& data) {
        size_t start = bytes_.size();
        // The header from the type onwards is built apart, because its length has to be written
        // before it.
        std::string h;
        PutId(h, type);
        PutId(h, name);
        while ((8 + h.size()) % 4) h += '\0';
        // The padding above counts the 8 bytes of sizes that will stand in front. A name "AB" with
        // an ordinal type gives 8 + 4 + 6 = 18 bytes, so two zeros bring the fixed fields to
        // offset 20.
        Put32(h, 0);          // DataVersion
        Put16(h, 0x1030);     // MemoryFlags
        Put16(h, language);   // LanguageId
        Put32(h, 0);          // Version
        Put32(h, 0);          // Characteristics
        // The data size is the true one, without the padding that follows the data. The header
        // size includes the two size fields themselves.
        Put32(bytes_, (DWORD)data.size());
        Put32(bytes_, (DWORD)(8 + h.size()));
        bytes_ += h + data;
        // Keeps the end of the data and the end of its padding. An entry at offset 32 with a
        // 32-byte header and the data "abcde" ends at 69 and is padded to 72, so a file cut to 69,
        // 70, 71 or 72 bytes is still whole.
        ends_.push_back({bytes_.size(), (bytes_.size() + 3) & ~(size_t)3});
        while (bytes_.size() % 4) bytes_ += '\0';
        return start;
    }
    const std::string& Bytes() const { return bytes_; }
    // Could a file cut to `length` bytes still be read? Only when it ends
    // within an entry's end padding (or exactly at an entry's end).
    bool CompleteAt(size_t length) const {
        for (auto& e : ends_)
            if (length >= e.first && length <= e.second) return true;
        return false;
    }

    // Low byte first, whatever the byte order of the host: 0x1030 becomes 0x30, 0x10.
    static void Put16(std::string& s, WORD v) { s += (char)(v & 0xFF), s += (char)(v >> 8); }
    static void Put32(std::string& s, DWORD v) { Put16(s, (WORD)v), Put16(s, (WORD)(v >> 16)); }
    // Overwrites four bytes in place, so at + 4 must not exceed the length of the string.
    static void Set32(std::string& s, size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
    }

private:
    // An ordinal is the marker 0xFFFF followed by the number; a name is its UTF-16 characters with
    // a zero at the end.
    static void PutId(std::string& s, Id id) {
        if (!id.name) {
            Put16(s, 0xFFFF);
            Put16(s, id.ordinal);
            return;
        }
        for (const char16_t* p = id.name; *p; ++p) Put16(s, *p);
        Put16(s, 0);
    }
    std::string bytes_;
    std::vector<std::pair<size_t, size_t>> ends_;
};

class DamagedFileTest : public RootTest {
protected:
    // Places the bytes as the driver directory's "damaged.res" (or .so) and
    // loads it as code and as data: both must fail with ERROR_BAD_EXE_FORMAT.
    void ExpectRefused(const std::string& label, const std::string& bytes, const char16_t* file = u"damaged.res") {
        WriteWinFile((kDriverDir + u"\\" + file).c_str(), bytes);
        // Both ways of loading get the same bytes, since neither may accept what the other
        // refuses.
        for (DWORD flags : {0u, (DWORD)LOAD_LIBRARY_AS_DATAFILE}) {
            SetLastError(kPoison);
            HMODULE h = LoadLibraryExW(file, nullptr, flags);
            EXPECT_EQ(h, nullptr) << label << ", flags " << flags;
            EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT)
                << label << ", flags " << flags << ": expected ERROR_BAD_EXE_FORMAT, got "
                << plat_ErrorName(GetLastError());
            // A module that loads against expectation is released, so that it does not stay loaded
            // when the next case writes the same file name.
            if (h) FreeLibrary(h);
        }
    }
    // The caller owns the returned module; it is null when the image is refused.
    HMODULE LoadRes(const std::string& bytes) {
        WriteWinFile((kDriverDir + u"\\built.res").c_str(), bytes);
        return LoadLibraryW(u"built");
    }
};

TEST_F(DamagedFileTest, EveryTruncationIsRefusedUnlessItEndsAtAnEntry) {
    ResBuilder b;
    b.Add({10, nullptr}, {1, nullptr}, 0x0409, "abcde");
    b.Add({10, nullptr}, {0, u"NAMED"}, 0x0409, "xyz");
    const std::string& full = b.Bytes();
    // The image is 32 + 40 + 44 = 116 bytes, and the loop includes the full length. Loads are
    // expected at 32, where just the empty entry is left, at 69 to 72, and at 115 and 116; all
    // other lengths must be refused.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(full.size()));
        WriteWinFile((kDriverDir + u"\\cut.res").c_str(), full.substr(0, length));
        SetLastError(kPoison);
        HMODULE h = LoadLibraryW(u"cut");
        if (b.CompleteAt(length)) {
            EXPECT_NE(h, nullptr) << plat_ErrorName(GetLastError());
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT)
                << "expected ERROR_BAD_EXE_FORMAT, got " << plat_ErrorName(GetLastError());
        }
        if (h) FreeLibrary(h);
    }
    HMODULE h = LoadRes(full);
    ASSERT_NE(h, nullptr);
    // Stored as "NAMED" and asked for in lower case, so the read back also covers matching without
    // case.
    HRSRC r = FindResourceW(h, u"named", RT_RCDATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ResourceBytes(h, r), "xyz") << "the whole file reads back";
    EXPECT_TRUE(FreeLibrary(h));
}

// Starts from a good image of 108 bytes, with entries at 0, 32 and 72, and damages one thing per
// case. In an entry the data size is at offset 0 and the header size at offset 4, which is what
// the patches below aim at.
TEST_F(DamagedFileTest, LengthsAndHeadersThatDoNotFitAreRefused) {
    ResBuilder b;
    size_t first = b.Add({10, nullptr}, {1, nullptr}, 0x0409, "abcde");
    size_t second = b.Add({10, nullptr}, {2, nullptr}, 0x0409, "xyz");
    const std::string good = b.Bytes();
    // 108 - 72 = 36: a 32-byte header, the three bytes "xyz" and one byte of padding.
    const size_t rest = good.size() - second; // bytes from the second entry on

    auto patched = [&](size_t at, DWORD value) {
        std::string s = good;
        ResBuilder::Set32(s, at, value);
        return s;
    };
    // A header whose name runs to its end without a terminator.
    std::string unterminated = good.substr(0, second);
    // The header claims 32 bytes: 8 of sizes, 4 for the type and ten letters of two bytes. The
    // name fills it to the last byte, so a reader that looks for the zero must stop at the
    // header's end.
    ResBuilder::Put32(unterminated, 0);
    ResBuilder::Put32(unterminated, 32);
    ResBuilder::Put16(unterminated, 0xFFFF);
    ResBuilder::Put16(unterminated, 10);
    for (int i = 0; i < 10; ++i) ResBuilder::Put16(unterminated, u'N');
    // A header with room for TYPE and NAME but not the fixed fields after them.
    std::string cramped = good.substr(0, second);
    // Again 32 bytes: 8 of sizes, 20 for a nine-letter type with its zero and 4 for the name
    // ordinal. Both ids are well formed, but nothing is left for the 16 bytes of fixed fields.
    ResBuilder::Put32(cramped, 0);
    ResBuilder::Put32(cramped, 32);
    for (char16_t c : std::u16string(u"ABCDEFGHI")) ResBuilder::Put16(cramped, c);
    ResBuilder::Put16(cramped, 0);
    ResBuilder::Put16(cramped, 0xFFFF);
    ResBuilder::Put16(cramped, 1);

    // The values sit at the edges. A data size of 36 - 32 + 1 = 5 is one more than the bytes left.
    // 0xFFFFFFF8 plus the header's 32 is 24 in 32-bit arithmetic and would seem to fit. The header
    // size of 40 is past the end but still a multiple of four, so the alignment rule is not what
    // refuses it.
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"data size past the end", patched(second, (DWORD)(rest - 32 + 1))},
        {"data size that wraps", patched(second, 0xFFFFFFF8)},
        {"header size past the end", patched(second + 4, (DWORD)rest + 4)},
        {"header size that wraps", patched(second + 4, 0xFFFFFFFC)},
        {"header size below the smallest header", patched(first + 4, 16)},
        {"header size not a DWORD multiple", patched(first + 4, 34)},
        {"name without a terminator", unterminated},
        {"no room for the fixed fields", cramped},
        {"no leading empty entry", good.substr(32)},
        {"leading entry with data", patched(0, 4)},
        {"bytes after the last entry", good + std::string(5, '\0')},
        {"empty file", ""},
        {"text", "STRINGTABLE BEGIN 1 \"One\" END\n"},
    };
    for (const Case& c : cases) ExpectRefused(c.label, c.bytes);
}

TEST_F(DamagedFileTest, StringCountsPastTheirBlockReadAsMissing) {
    ResBuilder b;
    // Strings stand one after another, each a count and its characters, so a slot is found by
    // stepping over those before it. After the bad count in slot 1 the later slots cannot be
    // reached either, which is why 2 and 15 are expected empty.
    std::string block1; // string 0 "A", then a count of 50 with one character left
    ResBuilder::Put16(block1, 1);
    ResBuilder::Put16(block1, u'A');
    ResBuilder::Put16(block1, 50);
    ResBuilder::Put16(block1, u'B');
    b.Add({6, nullptr}, {1, nullptr}, 0x0409, block1);
    b.Add({6, nullptr}, {2, nullptr}, 0x0409, std::string("\x05\x00\x41", 3)); // an odd-sized block
    HMODULE h = LoadRes(b.Bytes());
    ASSERT_NE(h, nullptr) << plat_ErrorName(GetLastError());
    struct Case {
        UINT id;
        int result;
        const char16_t* text;
    } cases[] = {
        {0, 1, u"A"},
        {1, 0, u""},
        {2, 0, u""},
        {15, 0, u""},
        {16, 0, u""},
    };
    for (const Case& c : cases) {
        WCHAR buf[64];
        buf[0] = u'x';
        EXPECT_EQ(LoadStringW(h, c.id, buf, 64), c.result) << "string " << c.id;
        EXPECT_EQ(std::u16string(buf), c.text) << "string " << c.id;
        // The form without a buffer must report the same length, or a caller would read past the
        // block through the pointer.
        LPCWSTR text = nullptr;
        EXPECT_EQ(LoadStringW(h, c.id, reinterpret_cast<LPWSTR>(&text), 0), c.result) << "string " << c.id;
    }
    EXPECT_TRUE(FreeLibrary(h));
}

// The test module's ELF headers, to damage one field at a time.
struct ElfLayout {
    Elf64_Ehdr header;
    std::vector<Elf64_Shdr> sections;
    // Stays 0 when no such section is found. Index 0 is the reserved null entry of an ELF section
    // table, so it cannot be a real match.
    size_t resourceSection = 0; // index of ".mrlrsrc"
};

// Follows the header's offsets and counts as they stand, so it is meant for the intact fixture and
// not for patched bytes. The structures are copied out, which avoids reading them at unaligned
// addresses.
ElfLayout ReadLayout(const std::string& elf) {
    ElfLayout l;
    memcpy(&l.header, elf.data(), sizeof l.header);
    l.sections.resize(l.header.e_shnum);
    memcpy(l.sections.data(), elf.data() + l.header.e_shoff, l.sections.size() * sizeof(Elf64_Shdr));
    // Section names are offsets into a string table, and that table is itself a section, picked by
    // e_shstrndx.
    const char* names = elf.data() + l.sections[l.header.e_shstrndx].sh_offset;
    for (size_t i = 0; i < l.sections.size(); ++i)
        if (strcmp(names + l.sections[i].sh_name, ".mrlrsrc") == 0) l.resourceSection = i;
    return l;
}

TEST_F(DamagedFileTest, DamagedElfModulesAreRefusedBeforeAnyCodeRuns) {
    const std::string elf = FixtureBytes("mrlfixture.so");
    const ElfLayout l = ReadLayout(elf);
    ASSERT_NE(l.resourceSection, 0u) << "the test module carries its resources";
    // File offset of the resource section's own header, to which the rows below add the offset of
    // one field.
    const size_t sectionAt = l.header.e_shoff + l.resourceSection * sizeof(Elf64_Shdr);

    // Writes `value` over the field at `at`, of the field's own size.
    auto patched = [&](size_t at, auto value) {
        // The type of value decides how many bytes are replaced, so the casts in the rows matter:
        // Elf64_Half writes 2 bytes, Elf64_Word 4 and Elf64_Off 8.
        std::string s = elf;
        memcpy(&s[at], &value, sizeof value);
        return s;
    };
    // Each row changes one field of an otherwise good module. A name table index equal to the
    // section count is the first one out of range. A section size of -8 is huge as an unsigned
    // number, and offset plus size wraps to 8 below the offset.
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"section table past the end", patched(offsetof(Elf64_Ehdr, e_shoff), (Elf64_Off)elf.size())},
        {"section count past the end", patched(offsetof(Elf64_Ehdr, e_shnum), (Elf64_Half)0xFFFE)},
        {"section entry size", patched(offsetof(Elf64_Ehdr, e_shentsize), (Elf64_Half)32)},
        {"name table index", patched(offsetof(Elf64_Ehdr, e_shstrndx), (Elf64_Half)l.header.e_shnum)},
        {"section name past its table", patched(sectionAt + offsetof(Elf64_Shdr, sh_name), (Elf64_Word)0xFFFFFF)},
        {"resources past the end", patched(sectionAt + offsetof(Elf64_Shdr, sh_offset), (Elf64_Off)elf.size() - 4)},
        {"resource size that wraps", patched(sectionAt + offsetof(Elf64_Shdr, sh_size), (Elf64_Xword)-8)},
        {"damaged resource image", patched(l.sections[l.resourceSection].sh_offset, (DWORD)1)},
        {"32-bit class", patched(EI_CLASS, (BYTE)ELFCLASS32)},
        {"cut in half", elf.substr(0, elf.size() / 2)},
    };
    for (const Case& c : cases) {
        ExpectRefused(c.label, c.bytes, u"damaged.so");
        char host[4096];
        ASSERT_GT(plat_HostPathOf((kDriverDir + u"\\damaged.so").c_str(), host, sizeof host), 0u);
        // With RTLD_NOLOAD dlopen loads nothing and returns a handle just when the file is already
        // mapped. A non-null result thus means that the refused module had reached the dynamic
        // loader, which could have run its constructors.
        void* mapped = dlopen(host, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(mapped, nullptr) << c.label << ": given to the dynamic loader";
        // A successful dlopen adds a reference even with RTLD_NOLOAD, so it is given back.
        if (mapped) dlclose(mapped);
    }
}

} // namespace
