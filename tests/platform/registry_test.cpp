// The registry of the stand-in: Windows rules for keys, values, sizes,
// enumeration and access, and the hive files behind them (persistence,
// damaged files, changes made by another process, per-user hives).

#include "mrltest.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mrltest;
namespace fs = std::filesystem;

// Poisons the last error, makes the call, and checks the code it returns and
// that the last error was left alone (registry functions return their error).
#define EXPECT_REG(want, call)                                                                         \
    do {                                                                                               \
        SetLastError(kPoison);                                                                         \
        LONG rc_ = (call);                                                                             \
        EXPECT_EQ((DWORD)rc_, (DWORD)(want))                                                           \
            << #call << ": expected " << plat_ErrorName(want) << ", got " << plat_ErrorName((DWORD)rc_); \
        EXPECT_EQ(GetLastError(), kPoison) << #call << " changed the last error";                      \
    } while (0)

namespace {

// Calls the registry functions on hives kept as text files under the test root and checks return
// codes, sizes, handles and the files themselves. A typical test builds keys with Create and Set,
// calls Reload to drop everything cached, and reads back with Open and Get, so that what it sees
// must have come from the file. Other tests replace or damage a hive from outside, or write from
// threads and forked processes, to check locking and the pick-up of foreign changes. EXPECT_REG
// wraps most calls, since these functions return their error and must leave the last error alone.
const HKEY kPoisonKey = (HKEY)(ULONG_PTR)kPoison;

// Writes the low byte of each unit first whatever the host's byte order, so U+65E5 becomes E5 65.
// Units are copied without checking pairs, which lets the tests store a lone surrogate.
std::vector<BYTE> Utf16Bytes(const std::u16string& s) {
    std::vector<BYTE> b;
    for (char16_t c : s) {
        b.push_back((BYTE)(c & 0xFF));
        b.push_back((BYTE)(c >> 8));
    }
    return b;
}
// A string value as Windows programs store it: the text and its NUL.
std::vector<BYTE> Sz(const std::u16string& s) { return Utf16Bytes(s + u'\0'); }

// Binary mode keeps every byte, so results can be compared with what was written. A file that
// cannot be opened reads as an empty string.
std::string ReadHost(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Writes a file the way another writer replaces a hive: a new file renamed
// over the old one.
void ReplaceHost(const std::string& path, const std::string& bytes) {
    // The temporary name lies in the same folder, so the rename stays within one file system and
    // swaps the file in one step: a reader sees the old text or the new, never a part.
    std::string tmp = path + ".writer";
    {
        // The inner scope ends before the rename, which closes the stream and so flushes it;
        // otherwise a file with its text still buffered could be moved into place.
        std::ofstream f(tmp, std::ios::binary);
        f << bytes;
    }
    ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
}

// The path where the last damaged hive was put, or an empty string when none is reported.
std::string DamagedHive() {
    char buf[4096];
    return plat_GetDamagedHive(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Values of every kind, stored and read back byte for byte.
struct ValueCase {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};
const std::vector<ValueCase>& ValueCases() {
    // Two tests share this table and depend on its shape: "Text" must stay first and the number of
    // entries must stay 12. The names and texts with quotes, percent signs, a line break and lone
    // surrogates are there to strain the escaping in the text file. The list is built with an
    // explicit length of 5 because a plain literal would end at its first NUL.
    static const std::vector<ValueCase> cases = {
        {u"Text", REG_SZ, Sz(u"Gr\u00FC\u00DFe \u65E5\u672C")},
        {u"NoNul", REG_SZ, {0x41, 0x00, 0x42}}, // odd size and no NUL: kept as given
        {u"Path", REG_EXPAND_SZ, Sz(u"%TEMP%\\x \"q\"")},
        {u"List", REG_MULTI_SZ, Sz(std::u16string(u"a\0bc\0", 5))},
        {u"Empty", REG_BINARY, {}},
        {u"Blob", REG_BINARY, {0x00, 0xFF, 0x10, 0x0A, 0x0D}},
        {u"Count", REG_DWORD, {5, 0, 0, 0}},
        {u"Short", REG_DWORD, {7, 0}}, // not 4 bytes: kept as given
        {u"Odd type", 0x12345678, {1, 2, 3}},
        {u"", REG_SZ, Sz(u"default")},
        {u"Line\nbreak %41 \"q\"", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {std::u16string(u"Lone") + (char16_t)0xD800, REG_SZ, Sz(std::u16string(u"x") + (char16_t)0xDC00)},
    };
    return cases;
}

} // namespace

// The helpers report a failure and return all the same, so a test goes on with whatever handle the
// call left. Each handle they return is the caller's to close.
class RegistryTest : public RootTest {
protected:
    HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
        // Starts as a value that is no key, so an output the call never wrote cannot be mistaken
        // for a handle.
        HKEY h = kPoisonKey;
        LONG rc = RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &h, nullptr);
        EXPECT_EQ(rc, ERROR_SUCCESS) << Utf8(path) << ": " << plat_ErrorName((DWORD)rc);
        return h;
    }
    HKEY Open(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY h = kPoisonKey;
        LONG rc = RegOpenKeyExW(root, path, 0, sam, &h);
        EXPECT_EQ(rc, ERROR_SUCCESS) << Utf8(path) << ": " << plat_ErrorName((DWORD)rc);
        return h;
    }
    // The size counts bytes and nothing is added, so a string has its NUL only if the data holds
    // one. Empty data may pass a null pointer, which is accepted together with size 0.
    void Set(HKEY h, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
        EXPECT_REG(ERROR_SUCCESS, RegSetValueExW(h, name.c_str(), 0, type, data.data(), (DWORD)data.size()));
    }
    // Type and bytes of a value; type REG_NONE-poison when missing.
    std::pair<DWORD, std::vector<BYTE>> Get(HKEY h, const std::u16string& name) {
        // Asks twice: first without a buffer, for the type and size, then for the bytes into a
        // buffer of just that size. A value that is not there comes back with type kPoison, so a
        // caller comparing types fails visibly.
        DWORD type = kPoison, cb = 0;
        if (RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &cb) != ERROR_SUCCESS) return {kPoison, {}};
        std::vector<BYTE> data(cb);
        EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(h, name.c_str(), nullptr, &type, data.data(), &cb));
        return {type, data};
    }
    // Forgets every cached hive and handle, so the next call reads the files.
    void Reload() { ASSERT_TRUE(plat_SetRoot(Root().c_str())); }
    std::string HiveFile(const char* name) const { return Root() + "/registry/" + name; }
};

TEST_F(RegistryTest, CreatesLevelsAndReportsTheDisposition) {
    HKEY h = kPoisonKey;
    DWORD disposition = kPoison;
    // One call makes all three levels, and the disposition speaks of the last one.
    EXPECT_REG(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Product", 0, nullptr, 0,
                                              KEY_ALL_ACCESS, nullptr, &h, &disposition));
    EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(h));

    // Names without case, the case of creation kept; a trailing '\' is ignored.
    disposition = kPoison;
    EXPECT_REG(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor\\", 0, nullptr, 0,
                                              KEY_ALL_ACCESS, nullptr, &h, &disposition));
    EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
    WCHAR name[16];
    DWORD cch = 16;
    // The key was just opened through upper and lower case mixed differently, yet its sub-key is
    // listed with the spelling it was created under.
    EXPECT_REG(ERROR_SUCCESS, RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(name), u"Product");
    HKEY sub = Open(h, u"PRODUCT");
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(sub));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(h));

    // A failed open leaves a NULL handle.
    h = kPoisonKey;
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing\\Product", 0,
                                                   KEY_READ, &h));
    EXPECT_EQ(h, nullptr);
    // The two functions differ for a null result pointer: opening gives ERROR_INVALID_PARAMETER
    // and creating gives ERROR_BADKEY.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, nullptr));
    EXPECT_REG(ERROR_BADKEY, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, KEY_READ, nullptr,
                                             nullptr, nullptr));
}

TEST_F(RegistryTest, SubKeyPathRules) {
    // 255 characters is the longest name a level may have, and 256 is one too many.
    std::u16string longest(255, u'n'), tooLong(256, u'n');
    // The level that is too long stands in the middle, so every level has to be measured and not
    // just the last.
    std::u16string longLevel = u"Software\\" + tooLong + u"\\x";
    struct Case {
        const char16_t* subKey;
        DWORD openError;
        DWORD createError;
    } cases[] = {
        {u"\\Software", ERROR_BAD_PATHNAME, ERROR_BAD_PATHNAME},
        {tooLong.c_str(), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {longLevel.c_str(), ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
        {longest.c_str(), ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
        {u"A\\\\B", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS}, // empty names are skipped
        {u"A\\B", ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(Utf8(c.subKey).substr(0, 40));
        HKEY h = kPoisonKey;
        // Opening comes before creating in each round, so the open sees the state the earlier
        // cases left. The 255-character name is not found here and then created below.
        EXPECT_REG(c.openError, RegOpenKeyExW(HKEY_CURRENT_USER, c.subKey, 0, KEY_READ, &h));
        if (c.openError == ERROR_SUCCESS) RegCloseKey(h);
        h = kPoisonKey;
        EXPECT_REG(c.createError,
                   RegCreateKeyExW(HKEY_CURRENT_USER, c.subKey, 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr));
        if (c.createError == ERROR_SUCCESS)
            RegCloseKey(h);
        else
            EXPECT_EQ(h, nullptr);
    }
}

TEST_F(RegistryTest, EmptySubKeyOpensTheSameKey) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Same");
    Set(key, u"v", REG_DWORD, {1, 0, 0, 0});
    // A null pointer and an empty string must behave alike in every call of the loop.
    for (const char16_t* empty : {(const char16_t*)nullptr, u""}) {
        HKEY again = kPoisonKey;
        EXPECT_REG(ERROR_SUCCESS, RegOpenKeyExW(key, empty, 0, KEY_READ, &again));
        EXPECT_NE(again, key) << "the Ex form gives a new handle";
        EXPECT_EQ(Get(again, u"v").first, (DWORD)REG_DWORD);
        EXPECT_REG(ERROR_SUCCESS, RegCloseKey(again));

        // RegOpenKeyW and RegCreateKeyW give back the very handle passed in
        // for an empty sub-key: closing both would close it twice.
        HKEY same = kPoisonKey;
        EXPECT_REG(ERROR_SUCCESS, RegOpenKeyW(key, empty, &same));
        EXPECT_EQ(same, key);
        same = kPoisonKey;
        EXPECT_REG(ERROR_SUCCESS, RegCreateKeyW(key, empty, &same));
        EXPECT_EQ(same, key);
    }
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
    // The second close is refused, which shows that the handles returned by RegOpenKeyW and
    // RegCreateKeyW were this one and not further references to it.
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCloseKey(key));
}

TEST_F(RegistryTest, StoresValuesExactlyAndPersistsThem) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Values");
    for (auto& c : ValueCases()) Set(h, c.name, c.type, c.data);
    // The write time is taken before the reload and compared after it, so it too has to be kept in
    // the file.
    FILETIME written{};
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, &written));
    EXPECT_NE(written.dwHighDateTime, 0u);

    // A root change forgets open keys: the old handle is no longer known.
    Reload();
    EXPECT_REG(ERROR_INVALID_HANDLE, RegQueryValueExW(h, u"Text", nullptr, nullptr, nullptr, nullptr));

    // Read-only access and another case are enough to find the key again.
    h = Open(HKEY_LOCAL_MACHINE, u"software\\values", KEY_READ);
    for (auto& c : ValueCases()) {
        SCOPED_TRACE(Utf8(c.name.c_str()));
        auto got = Get(h, c.name);
        EXPECT_EQ(got.first, c.type);
        EXPECT_EQ(got.second, c.data);
    }
    DWORD count = kPoison;
    FILETIME read{};
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                               nullptr, nullptr, nullptr, &read));
    EXPECT_EQ(count, (DWORD)ValueCases().size());
    EXPECT_EQ(read.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(read.dwHighDateTime, written.dwHighDateTime);

    // Readable text with a header line and a closing line.
    std::string text = ReadHost(HiveFile("machine.hive"));
    // rfind with position 0 looks only at the start, so this asks whether the text begins with the
    // header.
    EXPECT_EQ(text.rfind("MRL-REGISTRY-HIVE 1\n", 0), 0u);
    // The bytes 05 00 00 00 are written as one number, the lowest byte last.
    EXPECT_NE(text.find("value \"Count\" REG_DWORD dword:00000005\n"), std::string::npos) << text;
    // The closing line counts keys and values: the root, Software and Software\Values make 3, and
    // the table gives 12.
    EXPECT_NE(text.find("\nend 3 12\n"), std::string::npos) << text;
    RegCloseKey(h);
}

TEST_F(RegistryTest, QueryValueSizeRules) {
    HKEY h = Create(HKEY_CURRENT_USER, u"Software\\Query");
    for (auto& c : ValueCases()) Set(h, c.name, c.type, c.data);

    for (auto& c : ValueCases()) {
        // An empty value has no buffer that is too short, so the size rules have nothing to test
        // there.
        if (c.data.empty()) continue;
        SCOPED_TRACE(Utf8(c.name.c_str()));
        // CheckSizeQuery tries buffers of different sizes through the lambda; the unit is one byte
        // and a short buffer must give ERROR_MORE_DATA.
        std::vector<BYTE> got = CheckSizeQuery(
            [&](void* buf, DWORD units) {
                DWORD cb = units, type = kPoison;
                BYTE none;
                // A null buffer is replaced by a real byte, because null data asks for the size
                // only and returns success, while this check is about buffers that are too small.
                LONG rc = RegQueryValueExW(h, c.name.c_str(), nullptr, &type, buf ? (BYTE*)buf : &none, &cb);
                EXPECT_EQ(type, c.type) << "the type is given with every answer";
                return SizeOutcome{rc == ERROR_SUCCESS, cb, (DWORD)rc};
            },
            (DWORD)c.data.size(), 1, ERROR_MORE_DATA);
        EXPECT_EQ(got, c.data);
    }

    // NULL data with a size: the size, and success.
    DWORD type = kPoison, cb = kPoison;
    EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(h, u"blob", nullptr, &type, nullptr, &cb));
    EXPECT_EQ(type, (DWORD)REG_BINARY);
    EXPECT_EQ(cb, 5u);
    // The default value answers to NULL and to "".
    type = kPoison;
    EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(type, (DWORD)REG_SZ);

    BYTE buf[8];
    DWORD reserved = 0;
    type = kPoison;
    cb = kPoison;
    // For a value that does not exist, neither the type nor the size may be written; both still
    // hold the poison below.
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegQueryValueExW(h, u"Missing", nullptr, &type, buf, &cb));
    EXPECT_EQ(type, kPoison);
    EXPECT_EQ(cb, kPoison);
    // Three bad parameter sets: a buffer without its size, a reserved argument that is not null,
    // and a null pointer said to hold 4 bytes.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegQueryValueExW(h, u"Blob", nullptr, &type, buf, nullptr));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegQueryValueExW(h, u"Blob", &reserved, &type, nullptr, &cb));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegSetValueExW(h, u"Blob", 0, REG_BINARY, nullptr, 4));

    // Setting a value again keeps its case and its place.
    Set(h, u"TEXT", REG_DWORD, {9, 0, 0, 0});
    WCHAR name[8];
    DWORD cch = 8;
    // Index 0 still gives "Text", while the type has changed from REG_SZ to REG_DWORD.
    EXPECT_REG(ERROR_SUCCESS, RegEnumValueW(h, 0, name, &cch, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(std::u16string(name), u"Text");
    EXPECT_EQ(type, (DWORD)REG_DWORD);

    EXPECT_REG(ERROR_SUCCESS, RegDeleteValueW(h, u"text"));
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegDeleteValueW(h, u"text"));
    // The empty name deletes the default value, and a query with a null name then finds nothing.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteValueW(h, u""));
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegQueryValueExW(h, nullptr, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(h);
}

TEST_F(RegistryTest, EnumeratesInOrderOfCreation) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Order");
    // Neither the keys here nor the values below are created in alphabetical order, so a sorted
    // enumeration would fail. The long names supply the maximum lengths checked at the end.
    const char16_t* keys[] = {u"beta", u"Alpha", u"gamma-long-name"};
    for (auto k : keys) RegCloseKey(Create(h, k));
    Set(h, u"z", REG_SZ, Sz(u"last letter"));
    Set(h, u"Yes", REG_BINARY, {1});
    Set(h, u"X-long-value-name", REG_DWORD, {1, 2, 3, 4});

    for (DWORD i = 0; i < 3; ++i) {
        WCHAR name[32];
        // Set again in every round, because the call overwrites it with the length of the name
        // found.
        DWORD cch = 32;
        FILETIME ft{};
        EXPECT_REG(ERROR_SUCCESS, RegEnumKeyExW(h, i, name, &cch, nullptr, nullptr, nullptr, &ft));
        EXPECT_EQ(std::u16string(name), keys[i]);
        EXPECT_EQ(cch, (DWORD)std::u16string(keys[i]).size()) << "the length out has no NUL";
        EXPECT_NE(ft.dwHighDateTime, 0u);
        EXPECT_REG(ERROR_SUCCESS, RegEnumKeyW(h, i, name, 32));
        EXPECT_EQ(std::u16string(name), keys[i]);
    }
    WCHAR name[32];
    DWORD cch = 32;
    // Three keys and three values exist, so index 3 is the first one past the end.
    EXPECT_REG(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(h, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_NO_MORE_ITEMS, RegEnumValueW(h, 3, name, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegEnumKeyExW(h, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegEnumValueW(h, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr));

    // A name buffer must hold the NUL too; a short one is left as it was,
    // and so is its size. Key 1 is "Alpha", value 1 is "Yes".
    struct NameCase {
        DWORD cch; // for "Alpha"; two less for "Yes"
        DWORD error;
    } nameCases[] = {{0, ERROR_MORE_DATA}, {5, ERROR_MORE_DATA}, {6, ERROR_SUCCESS}};
    // "Alpha" has 5 characters, so 5 units lack room for the NUL and 6 are just enough. For "Yes"
    // the sizes become 3 and 4, with the same outcomes.
    for (auto& c : nameCases) {
        SCOPED_TRACE(c.cch);
        WCHAR buf[8];
        std::fill(std::begin(buf), std::end(buf), (WCHAR)0xA5A5);
        DWORD n = c.cch;
        EXPECT_REG(c.error, RegEnumKeyExW(h, 1, buf, &n, nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(n, c.error ? c.cch : 5u);
        // On failure the first unit must still be the fill; on success the unit after the five
        // letters must be the NUL.
        EXPECT_EQ(buf[c.error ? 0 : 5], c.error ? (WCHAR)0xA5A5 : 0);
        // Six units are the most any case offers, so this one must never be touched.
        EXPECT_EQ(buf[6], (WCHAR)0xA5A5);
        EXPECT_REG(c.error, RegEnumKeyW(h, 1, buf, c.cch));

        std::fill(std::begin(buf), std::end(buf), (WCHAR)0xA5A5);
        DWORD type = kPoison, cb = kPoison;
        // The size is unsigned, so 0 less 2 would wrap to a huge buffer size; 0 stays 0.
        DWORD cchValue = c.cch ? c.cch - 2 : 0;
        n = cchValue;
        EXPECT_REG(c.error, RegEnumValueW(h, 1, buf, &n, nullptr, &type, nullptr, &cb));
        EXPECT_EQ(n, c.error ? cchValue : 3u);
        EXPECT_EQ(buf[c.error ? 0 : 3], c.error ? (WCHAR)0xA5A5 : 0);
        EXPECT_EQ(type, (DWORD)REG_BINARY);
        EXPECT_EQ(cb, 1u) << "the data size comes with ERROR_MORE_DATA too";
    }

    // The data of an enumerated value follows the size rules of a query.
    std::vector<BYTE> got = CheckSizeQuery(
        [&](void* buf, DWORD units) {
            WCHAR vname[32];
            DWORD vcch = 32, cb = units;
            BYTE none;
            // The name buffer is large enough for the 17 characters, so only the size of the data
            // decides the result.
            LONG rc = RegEnumValueW(h, 2, vname, &vcch, nullptr, nullptr, buf ? (BYTE*)buf : &none, &cb);
            if (rc == ERROR_SUCCESS) {
                EXPECT_EQ(std::u16string(vname), u"X-long-value-name");
            }
            return SizeOutcome{rc == ERROR_SUCCESS, cb, (DWORD)rc};
        },
        4, 1, ERROR_MORE_DATA);
    EXPECT_EQ(got, (std::vector<BYTE>{1, 2, 3, 4}));

    // Counts and longest lengths: names in characters without the NUL, data in bytes.
    DWORD subKeys = kPoison, maxSubKey = kPoison, maxClass = kPoison, values = kPoison, maxValueName = kPoison,
          maxValue = kPoison, cchClass = 8;
    // Starts with a letter, so the zero found later shows that an empty class name was really
    // written.
    WCHAR cls[8] = {u'x'};
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(h, cls, &cchClass, nullptr, &subKeys, &maxSubKey, &maxClass, &values,
                                               &maxValueName, &maxValue, nullptr, nullptr));
    EXPECT_EQ(subKeys, 3u);
    // From "gamma-long-name"; the 17 below comes from "X-long-value-name". The longest data is 11
    // letters and a NUL at 2 bytes each, which makes 24.
    EXPECT_EQ(maxSubKey, 15u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValueName, 17u);
    EXPECT_EQ(maxValue, 24u); // "last letter" and its NUL
    EXPECT_EQ(maxClass, 0u);
    EXPECT_EQ(cchClass, 0u);
    EXPECT_EQ(cls[0], 0);
    RegCloseKey(h);
}

TEST_F(RegistryTest, DeletesOneKeyAtATime) {
    HKEY parent = Create(HKEY_LOCAL_MACHINE, u"Software\\Tree");
    HKEY child = Create(parent, u"Child");
    // A second handle to the same key, reached by the full path, to show that a deletion is seen
    // through every handle and not only through the one used.
    HKEY other = Open(HKEY_LOCAL_MACHINE, u"Software\\Tree\\Child");

    // RegDeleteKeyW never deletes a tree: the driver relies on a key with
    // sub-keys being refused.
    EXPECT_REG(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tree"));
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(parent, u"Missing"));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegDeleteKeyW(parent, nullptr));
    // An empty sub-key names the key itself, and a predefined key may not be deleted that way.
    EXPECT_REG(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""));
    // Deletion succeeds although two handles to the key are open; they turn stale instead of
    // blocking it.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteKeyW(parent, u"CHILD"));

    // Every handle to the deleted key knows it, even once the name is used again.
    RegCloseKey(Create(parent, u"Child"));
    for (HKEY h : {child, other}) {
        HKEY sub = kPoisonKey;
        WCHAR name[8];
        DWORD cch = 8;
        BYTE b = 0;
        // Each kind of use must answer ERROR_KEY_DELETED. A key looked up by name would find the
        // new Child here and wrongly succeed.
        EXPECT_REG(ERROR_KEY_DELETED, RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, nullptr));
        EXPECT_REG(ERROR_KEY_DELETED, RegSetValueExW(h, u"v", 0, REG_BINARY, &b, 1));
        EXPECT_REG(ERROR_KEY_DELETED, RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
        EXPECT_REG(ERROR_KEY_DELETED, RegOpenKeyExW(h, nullptr, 0, KEY_READ, &sub));
        EXPECT_REG(ERROR_KEY_DELETED, RegCreateKeyExW(h, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
        EXPECT_REG(ERROR_KEY_DELETED, RegDeleteKeyW(h, u""));
        // A stale handle still has to be closed, and closing it succeeds.
        EXPECT_REG(ERROR_SUCCESS, RegCloseKey(h));
    }
    // A key may delete itself through an empty sub-key; then its parent can go.
    HKEY again = Open(parent, u"Child");
    EXPECT_REG(ERROR_SUCCESS, RegDeleteKeyW(again, u""));
    // Refused at the start of the test, this succeeds now that no sub-key is left, even with the
    // parent's handle still open.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Tree"));
    RegCloseKey(again);
    RegCloseKey(parent);
    Reload();
    HKEY h = kPoisonKey;
    // Read after a reload, so the deletion must have reached the file.
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, KEY_READ, &h));
}

TEST_F(RegistryTest, HandlesAskForTheirRights) {
    // Creates Existing up front, so that one of the cases can ask to create a key that is already
    // there.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Rights\\Existing"));
    HKEY setup = Open(HKEY_LOCAL_MACHINE, u"Software\\Rights");
    Set(setup, u"v", REG_DWORD, {1, 0, 0, 0});
    RegCloseKey(setup);

    enum Op { kQuery, kSet, kDeleteValue, kCreateNew, kCreateExisting, kEnumKeys, kEnumValues, kInfo };
    // The handle is opened with sam, then op is tried on it and must return error. Opening
    // succeeds in every case; the rights are tested when the handle is used.
    struct Case {
        REGSAM sam;
        Op op;
        DWORD error;
    } cases[] = {
        {KEY_SET_VALUE, kQuery, ERROR_ACCESS_DENIED},
        {KEY_QUERY_VALUE, kQuery, ERROR_SUCCESS},
        {KEY_READ, kSet, ERROR_ACCESS_DENIED},
        {KEY_SET_VALUE, kSet, ERROR_SUCCESS},
        {KEY_READ, kDeleteValue, ERROR_ACCESS_DENIED},
        {KEY_READ, kCreateNew, ERROR_ACCESS_DENIED},
        {KEY_CREATE_SUB_KEY, kCreateNew, ERROR_SUCCESS},
        {KEY_READ, kCreateExisting, ERROR_SUCCESS}, // nothing to create: an open
        {KEY_QUERY_VALUE, kEnumKeys, ERROR_ACCESS_DENIED},
        {KEY_ENUMERATE_SUB_KEYS, kEnumKeys, ERROR_SUCCESS},
        {KEY_ENUMERATE_SUB_KEYS, kEnumValues, ERROR_ACCESS_DENIED},
        {KEY_QUERY_VALUE, kEnumValues, ERROR_SUCCESS},
        {KEY_SET_VALUE, kInfo, ERROR_ACCESS_DENIED},
        {GENERIC_READ, kQuery, ERROR_SUCCESS},
        {GENERIC_READ, kSet, ERROR_ACCESS_DENIED},
        {GENERIC_WRITE, kSet, ERROR_SUCCESS},
        {KEY_READ | KEY_WOW64_64KEY, kInfo, ERROR_SUCCESS},
    };
    int n = 0;
    for (auto& c : cases) {
        // The counter moves on inside the trace message, so from here to the end of the round n is
        // one more than the case number shown.
        SCOPED_TRACE(testing::Message() << "case " << n++);
        HKEY h = Open(HKEY_LOCAL_MACHINE, u"Software\\Rights", c.sam);
        BYTE b = 1;
        WCHAR name[16];
        DWORD cch = 16, count = 0;
        HKEY sub = kPoisonKey;
        // Each round gets its own name, so a key made by one case cannot turn a later creation
        // into an open.
        std::u16string fresh = u"New" + mrltest::U16(std::to_string(n));
        switch (c.op) {
        case kQuery:
            EXPECT_REG(c.error, RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, nullptr));
            break;
        case kSet:
            // Writes "w" and leaves "v" alone, since later cases query and enumerate "v".
            EXPECT_REG(c.error, RegSetValueExW(h, u"w", 0, REG_BINARY, &b, 1));
            break;
        case kDeleteValue:
            EXPECT_REG(c.error, RegDeleteValueW(h, u"v"));
            break;
        case kCreateNew:
        case kCreateExisting:
            // The two operations differ only in the name: a fresh one needs the right to create
            // sub-keys, while "Existing" only has to be opened.
            EXPECT_REG(c.error, RegCreateKeyExW(h, c.op == kCreateNew ? fresh.c_str() : u"Existing", 0, nullptr, 0,
                                                KEY_READ, nullptr, &sub, nullptr));
            if (c.error == ERROR_SUCCESS) RegCloseKey(sub);
            break;
        case kEnumKeys:
            EXPECT_REG(c.error, RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
            break;
        case kEnumValues:
            EXPECT_REG(c.error, RegEnumValueW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr));
            break;
        case kInfo:
            EXPECT_REG(c.error, RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr));
            break;
        }
        RegCloseKey(h);
    }
    HKEY h = kPoisonKey;
    // Case 5, a creation through a KEY_READ handle, ran with n at 6, so New6 is the refused key;
    // it must not have been made. The permitted creation in the next case is New7.
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Rights\\New6", 0, KEY_READ, &h));
}

TEST_F(RegistryTest, PredefinedAndUnknownHandles) {
    // Closing a predefined key succeeds and changes nothing: HKEY_LOCAL_MACHINE is used again
    // further down.
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCloseKey(kPoisonKey));
    HKEY h = kPoisonKey;
    // HKEY_USERS is not among the roots served here, so it is refused like an unknown handle, for
    // opening and for creating.
    EXPECT_REG(ERROR_INVALID_HANDLE, RegOpenKeyExW(HKEY_USERS, u".DEFAULT", 0, KEY_READ, &h));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCreateKeyExW(HKEY_USERS, u"x", 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegQueryValueExW(kPoisonKey, u"v", nullptr, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegFlushKey(kPoisonKey));
    EXPECT_REG(ERROR_SUCCESS, RegFlushKey(HKEY_LOCAL_MACHINE));

    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    HKEY cls = Create(HKEY_CLASSES_ROOT, u".mrl");
    Set(cls, u"", REG_SZ, Sz(u"MrlFile"));
    RegCloseKey(cls);
    // Written through one root and read through the other, in a different case, to show that both
    // lead to the same key.
    cls = Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.MRL", KEY_READ);
    EXPECT_EQ(Get(cls, u"").second, Sz(u"MrlFile"));
    RegCloseKey(cls);
}

TEST_F(RegistryTest, StrayTemporaryFileDoesNotHurt) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Atomic");
    Set(h, u"v", REG_DWORD, {3, 0, 0, 0});
    RegCloseKey(h);
    // What a save cut short leaves behind: a partial temporary file beside the hive.
    std::string valid = ReadHost(HiveFile("machine.hive"));
    {
        std::ofstream f(HiveFile("machine.hive.tmp-4242-1"), std::ios::binary);
        // Half of a valid hive: had it been taken for the hive, it would have been reported as
        // damaged.
        f << valid.substr(0, valid.size() / 2);
    }
    Reload();
    h = Open(HKEY_LOCAL_MACHINE, u"Software\\Atomic", KEY_READ);
    EXPECT_EQ(Get(h, u"v").second, (std::vector<BYTE>{3, 0, 0, 0}));
    // The partial file must be neither loaded nor set aside; the check below shows that it is
    // simply left where it is.
    EXPECT_EQ(DamagedHive(), "");
    RegCloseKey(h);
    for (auto& e : fs::directory_iterator(Root() + "/registry")) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "machine.hive" || name == "machine.hive.tmp-4242-1") << "left behind: " << name;
    }
}

TEST_F(RegistryTest, DamagedHiveIsSetAsideAndTheHiveStartsEmpty) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Vendor");
    Set(h, u"Name", REG_SZ, Sz(u"value"));
    RegCloseKey(h);
    // Taken while the hive is sound; several cases below are cut from this text or add to it.
    const std::string valid = ReadHost(HiveFile("machine.hive"));
    // A header and the root key. Followed by "end 1 0" this would be a complete hive, so each case
    // built on it has a single fault.
    const std::string header = "MRL-REGISTRY-HIVE 1\nkey 0000000000000000 \"\"\n";
    // An array and not a string pointer, because the bytes include a NUL: sizeof less 1 keeps what
    // follows it and drops only the final terminator.
    static const char kGarbage[] = "\x7f" "ELF\x01\x02\x00 binary";
    // The first cut takes 5 characters off and so ends inside the closing line, and the second
    // removes that line whole. In "wrong counts" the closing line claims 2 keys where there is 1.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"truncated in a line", valid.substr(0, valid.size() - 5)},
        {"truncated at a line", valid.substr(0, valid.rfind("end "))},
        {"garbage", std::string(kGarbage, sizeof kGarbage - 1)},
        {"empty", ""},
        {"other version", "MRL-REGISTRY-HIVE 2" + valid.substr(valid.find('\n'))},
        {"bad hex", header + "value \"v\" REG_BINARY hex:0g\nend 1 1\n"},
        {"odd hex", header + "value \"v\" REG_BINARY hex:012\nend 1 1\n"},
        {"bad line", header + "keys \"x\"\nend 1 0\n"},
        {"wrong counts", header + "end 2 0\n"},
        {"key before its parent", header + "key 0000000000000000 \"a\\b\"\nend 2 0\n"},
        {"unclosed quote", header + "value \"v REG_SZ \"x\"\nend 1 1\n"},
        {"text after the end", valid + "key 0000000000000000 \"late\"\n"},
    };
    // Files set aside are numbered from 1 in the order they are found, so n also predicts the name
    // of the next one.
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        ReplaceHost(HiveFile("machine.hive"), c.text);
        Reload();
        h = kPoisonKey;
        // A damaged hive is not an error for the caller: the key is just not there, because the
        // hive starts empty.
        EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, KEY_READ, &h));
        std::string aside = HiveFile("machine.hive.damaged-") + std::to_string(n);
        EXPECT_EQ(DamagedHive(), aside);
        EXPECT_EQ(ReadHost(aside), c.text) << "the damaged file is kept as it was";
        // The file was moved and not copied, and a failed open gives no reason to save a new one.
        EXPECT_FALSE(fs::exists(HiveFile("machine.hive")));
    }
    // The new hive works and is saved.
    h = Create(HKEY_LOCAL_MACHINE, u"Software\\Fresh");
    Set(h, u"v", REG_DWORD, {1, 0, 0, 0});
    RegCloseKey(h);
    Reload();
    h = Open(HKEY_LOCAL_MACHINE, u"Software\\Fresh", KEY_READ);
    EXPECT_EQ(Get(h, u"v").second, (std::vector<BYTE>{1, 0, 0, 0}));
    // The report still names the last damaged file, number 12, after a good hive has been written
    // and read.
    EXPECT_EQ(DamagedHive(), HiveFile("machine.hive.damaged-") + std::to_string(n));
    RegCloseKey(h);
}

TEST_F(RegistryTest, PicksUpWhatASecondProcessSaved) {
    HKEY shared = Create(HKEY_LOCAL_MACHINE, u"Software\\Shared");
    // Kept open here while the other process deletes the key, to see what becomes of the handle.
    HKEY gone = Create(shared, u"Gone");
    Set(shared, u"v", REG_DWORD, {1, 0, 0, 0});

    // The child starts with a copy of this process's memory, open handles included, so shared can
    // be used on both sides while later changes travel only through the file.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) { // the other process: its own copy of the registry state
        BYTE two[4] = {2, 0, 0, 0};
        HKEY made = nullptr;
        bool ok = RegSetValueExW(shared, u"v", 0, REG_DWORD, two, 4) == ERROR_SUCCESS &&
                  RegDeleteKeyW(shared, u"Gone") == ERROR_SUCCESS &&
                  RegCreateKeyExW(shared, u"Made", 0, nullptr, 0, KEY_READ, nullptr, &made, nullptr) ==
                      ERROR_SUCCESS;
        // _exit ends the child at once; exit would run the exit handlers it inherited from the
        // test program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // The parent looks only after the child has ended, so the file holds all three changes.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The open handle follows the key into the file the other process wrote.
    EXPECT_EQ(Get(shared, u"v").second, (std::vector<BYTE>{2, 0, 0, 0}));
    HKEY made = Open(shared, u"Made", KEY_READ);
    // The deletion was made by the other process, yet the handle held here must report it and not
    // just a value that is not there.
    EXPECT_REG(ERROR_KEY_DELETED, RegQueryValueExW(gone, u"v", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(made);
    RegCloseKey(gone);
    RegCloseKey(shared);
}

// HKEY_CLASSES_ROOT's key, missing from the hive, is made even by a read; that
// is a change like any other: it waits for the hive's lock file and is made
// in the file as the lock's holder saved it, so that neither save is lost.
TEST_F(RegistryTest, MakingTheClassesKeyWaitsForTheHiveLock) {
    // Makes a hive that has Software but not Classes, so that the read below has a key to create.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software"));
    // Another process in the middle of a change holds the lock file.
    int fd = open((Root() + "/sync/machine.hive.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file and not to the process, so it also holds up a thread
    // of this same program that opens the lock file itself.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::atomic<bool> done{false};
    // Written by the thread and read only after the join, so unlike done it need not be atomic.
    LONG rc = (LONG)kPoison;
    std::thread reader([&] {
        rc = RegQueryValueExW(HKEY_CLASSES_ROOT, u"none", nullptr, nullptr, nullptr, nullptr);
        done = true;
    });
    // Gives the thread 200 ms to reach the lock. If it ran on without waiting, done would be set
    // by the end of this pause.
    usleep(200 * 1000);
    EXPECT_FALSE(done) << "the read waits to make the key";
    // The other process saves its change and lets go.
    ReplaceHost(HiveFile("machine.hive"),
                "MRL-REGISTRY-HIVE 1\n"
                "key 01d0000000000000 \"\"\n"
                "key 01d0000000000000 \"Software\"\n"
                "key 01d0000000000000 \"Software\\Saved\"\n"
                "value \"Who\" REG_SZ \"other\"\n"
                "end 3 1\n");
    // Released only after the new hive is in place, so the waiting thread must find that file and
    // add its key to it.
    flock(fd, LOCK_UN);
    close(fd);
    reader.join();
    // The key is made but has no value called none.
    EXPECT_EQ((DWORD)rc, (DWORD)ERROR_FILE_NOT_FOUND);

    // Drops the cached state, so both keys below must be in the file: one from the replaced hive,
    // the other added to it by the read.
    Reload();
    HKEY saved = Open(HKEY_LOCAL_MACHINE, u"Software\\Saved", KEY_READ);
    EXPECT_EQ(Get(saved, u"Who").second, Sz(u"other")) << "the other process's save is kept";
    HKEY classes = Open(HKEY_LOCAL_MACHINE, u"Software\\Classes", KEY_READ); // and the key made after it
    RegCloseKey(classes);
    RegCloseKey(saved);
}

TEST_F(RegistryTest, ReadsAHiveWrittenByAnotherWriter) {
    HKEY soft = Create(HKEY_LOCAL_MACHINE, u"Software");
    RegCloseKey(soft);
    // No Reload follows, so the next open has to see by itself that the file has changed.
    ReplaceHost(HiveFile("machine.hive"),
                "MRL-REGISTRY-HIVE 1\n"
                "key 01d0000000000000 \"\"\n"
                "key 01d0000000000000 \"Software\"\n"
                "key 01d0000000000000 \"Software\\Phone Book\"\n"
                "value \"Name\" REG_SZ \"Caf\xC3\xA9 %0022A%0022\"\n"
                "value \"Raw\" 77 hex:DEAD\n"
                "end 3 2\n");
    HKEY h = Open(HKEY_LOCAL_MACHINE, u"Software\\Phone Book", KEY_READ);
    // The two UTF-8 bytes C3 A9 become U+00E9, and %0022 stands for a quotation mark, so the
    // stored text ends in "A" with its quotes.
    EXPECT_EQ(Get(h, u"Name").second, Sz(u"Caf\u00E9 \"A\""));
    auto raw = Get(h, u"Raw");
    // A type without a name is written as a plain number and comes back unchanged, with the two
    // bytes DE and AD.
    EXPECT_EQ(raw.first, 77u);
    EXPECT_EQ(raw.second, (std::vector<BYTE>{0xDE, 0xAD}));
    RegCloseKey(h);
    EXPECT_EQ(DamagedHive(), "");
}

TEST_F(RegistryTest, EachUserHasAHive) {
    plat_SetUserName(u"Alice");
    HKEY h = Create(HKEY_CURRENT_USER, u"Software\\Prefs");
    Set(h, u"Who", REG_SZ, Sz(u"alice"));
    RegCloseKey(h);

    // The change of user counts from the next call, without a reload: the same path under
    // HKEY_CURRENT_USER is not found now.
    plat_SetUserName(u"Bob");
    h = kPoisonKey;
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Prefs", 0, KEY_READ, &h));
    h = Create(HKEY_CURRENT_USER, u"Software\\Prefs");
    Set(h, u"Who", REG_SZ, Sz(u"bob"));
    RegCloseKey(h);

    plat_SetUserName(u"ALICE"); // user names match without case
    h = Open(HKEY_CURRENT_USER, u"Software\\Prefs", KEY_READ);
    EXPECT_EQ(Get(h, u"Who").second, Sz(u"alice"));
    RegCloseKey(h);
    // The file is named in lower case, which lets "Alice" and "ALICE" share it.
    EXPECT_TRUE(fs::exists(HiveFile("user-alice.hive")));
    EXPECT_TRUE(fs::exists(HiveFile("user-bob.hive")));
    h = Open(HKEY_LOCAL_MACHINE, nullptr, KEY_READ); // the machine hive is no user's
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegQueryValueExW(h, u"Who", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(h);

    // A name that is not a safe file name still gets a hive inside the folder.
    plat_SetUserName(u"../x/..");
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software"));
    // Counts the files whose names begin with user-. There should be 3: one each for Alice and
    // Bob, and one for the name made of path parts.
    int users = 0;
    for (auto& e : fs::directory_iterator(Root() + "/registry"))
        users += e.path().filename().string().rfind("user-", 0) == 0;
    EXPECT_EQ(users, 3);
    // This is where "../x" would lead from the registry folder.
    EXPECT_FALSE(fs::exists(Root() + "/x"));
}

TEST_F(RegistryTest, DeniedKeysRefuseTheDeniedRights) {
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Locked\\Inner"));
    // Shares its first letters with Locked, so a rule that compared paths as plain text, and not
    // level by level, would deny it too.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\LockedOut"));
    plat_DenyRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Locked", KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE);

    HKEY soft = Open(HKEY_LOCAL_MACHINE, u"Software");
    // Reading Locked is allowed because only write rights were denied. Inner is refused through
    // the key above it, and the rule for HKEY_LOCAL_MACHINE does not reach the same path under
    // HKEY_CURRENT_USER, which just does not exist.
    struct Case {
        HKEY root;
        const char16_t* subKey;
        REGSAM sam;
        DWORD error;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, u"Software\\Locked", KEY_READ, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, u"software\\locked", KEY_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\Locked\\Inner", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\LockedOut", KEY_ALL_ACCESS, ERROR_SUCCESS},
        {soft, u"Locked", KEY_SET_VALUE, ERROR_ACCESS_DENIED}, // the path below the root counts
        {HKEY_CURRENT_USER, u"Software\\Locked", KEY_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(Utf8(c.subKey));
        HKEY h = kPoisonKey;
        EXPECT_REG(c.error, RegOpenKeyExW(c.root, c.subKey, 0, c.sam, &h));
        if (c.error == ERROR_SUCCESS) RegCloseKey(h);
    }
    HKEY h = kPoisonKey;
    EXPECT_REG(ERROR_ACCESS_DENIED, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Locked\\New", 0, nullptr, 0,
                                                    KEY_ALL_ACCESS, nullptr, &h, nullptr));
    EXPECT_EQ(h, nullptr);
    EXPECT_REG(ERROR_FILE_NOT_FOUND,
               RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Locked\\New", 0, KEY_READ, &h)); // nothing made
    // Deleting Inner is refused because DELETE is among the rights denied on the key above it.
    EXPECT_REG(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Locked\\Inner"));

    // RegOpenKeyW asks for what is allowed: it opens, and the denied rights stay denied.
    EXPECT_REG(ERROR_SUCCESS, RegOpenKeyW(soft, u"Locked", &h));
    BYTE b = 1;
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr));
    // The open above succeeded, so the denial has to be remembered in the handle and applied when
    // it is used.
    EXPECT_REG(ERROR_ACCESS_DENIED, RegSetValueExW(h, u"v", 0, REG_BINARY, &b, 1));
    RegCloseKey(h);
    RegCloseKey(soft);
}

TEST_F(RegistryTest, EveryFunctionCanBeMadeToFail) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Faults");
    WCHAR name[8];
    DWORD cch = 8;
    HKEY out;
    // The name must be spelled as the injection knows it. The calls run twice each, so RegCloseKey
    // is given a predefined key; closing h would break the cases after it.
    struct Case {
        const char* function;
        std::function<LONG()> call;
    } cases[] = {
        {"RegOpenKeyExW", [&] { return RegOpenKeyExW(h, nullptr, 0, KEY_READ, &out); }},
        {"RegOpenKeyW", [&] { return RegOpenKeyW(h, u"", &out); }},
        {"RegCreateKeyExW", [&] { return RegCreateKeyExW(h, u"", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }},
        {"RegCreateKeyW", [&] { return RegCreateKeyW(h, u"", &out); }},
        {"RegCloseKey", [&] { return RegCloseKey(HKEY_LOCAL_MACHINE); }},
        {"RegFlushKey", [&] { return RegFlushKey(h); }},
        {"RegQueryValueExW", [&] { return RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, nullptr); }},
        {"RegSetValueExW", [&] { return RegSetValueExW(h, u"v", 0, REG_NONE, nullptr, 0); }},
        {"RegDeleteValueW", [&] { return RegDeleteValueW(h, u"v"); }},
        {"RegDeleteKeyW", [&] { return RegDeleteKeyW(h, u"x"); }},
        {"RegEnumKeyExW", [&] { return RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); }},
        {"RegEnumKeyW", [&] { return RegEnumKeyW(h, 0, name, 8); }},
        {"RegEnumValueW", [&] { return RegEnumValueW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr); }},
        {"RegQueryInfoKeyW", [&] {
             return RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.function);
        // The count of 1 spends the failure on the first call, so the second one runs normally.
        plat_InjectFailure(c.function, ERROR_OUTOFMEMORY, 1);
        EXPECT_REG(ERROR_OUTOFMEMORY, c.call());
        SetLastError(kPoison);
        // Without the injection some of these calls succeed and others fail for reasons of their
        // own, such as a value that does not exist, so only the injected code is ruled out.
        EXPECT_NE(c.call(), (LONG)ERROR_OUTOFMEMORY) << "only the next call fails";
    }
    RegCloseKey(h);
}

TEST_F(RegistryTest, ThreadsShareOneRegistry) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Threads");
    // The threads only count what went wrong, and the check is made once, after they have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The lambda takes t by value, because the loop moves on while the threads run; the rest is
    // shared by reference.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Thread and round together make each name unique, from t0-0 to t3-24, so no two
                // threads create the same key.
                std::u16string name = U16("t" + std::to_string(t) + "-" + std::to_string(i));
                HKEY sub = nullptr;
                DWORD v = (DWORD)i;
                // Success is 0, so the chain stops at the first call that fails and counts one
                // failure for that round.
                if (RegCreateKeyExW(h, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) ||
                    RegSetValueExW(sub, u"v", 0, REG_DWORD, (const BYTE*)&v, 4) || RegCloseKey(sub))
                    ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    RegCloseKey(h);
    Reload();
    h = Open(HKEY_LOCAL_MACHINE, u"Software\\Threads", KEY_READ);
    DWORD subKeys = 0;
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr));
    // 4 threads with 25 keys each, counted from the file after a reload; a save that dropped
    // another thread's key would lower the number.
    EXPECT_EQ(subKeys, 100u);
    RegCloseKey(h);
}

TEST_F(RegistryTest, FailedSaveKeepsTheChangeAndTheOldFile) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Flush");
    Set(h, u"old", REG_DWORD, {1, 0, 0, 0});
    // The text the file must still hold after the failed save.
    const std::string before = ReadHost(HiveFile("machine.hive"));

    // In a child process whose files may not grow past a few bytes, so that
    // every save fails; the steps report the first check that did not hold.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A write past the size limit raises this signal, which would end the process by default.
        // Ignored, it lets the write fail with an error that the registry code can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        // Remembered so that the limit can be put back for the second attempt.
        rlim_t soft = limit.rlim_cur;
        limit.rlim_cur = 16; // the soft limit only, so that it can be raised again
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
        BYTE two[4] = {2, 0, 0, 0};
        DWORD cb = 4;
        BYTE got[4] = {};
        // Setting the value succeeds although it cannot be saved. The failure shows up in the
        // flush, and the value can still be read from memory.
        if (RegSetValueExW(h, u"new", 0, REG_DWORD, two, 4) != ERROR_SUCCESS) _exit(1);
        if (RegFlushKey(h) != ERROR_REGISTRY_IO_FAILED) _exit(2);
        if (RegQueryValueExW(h, u"new", nullptr, nullptr, got, &cb) != ERROR_SUCCESS || got[0] != 2) _exit(3);
        // A failed save must leave the previous hive whole, with no part of the new text in it.
        if (ReadHost(HiveFile("machine.hive")) != before) _exit(4);
        limit.rlim_cur = soft;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(9);
        // With the limit raised, flushing again must write the change that is still waiting.
        if (RegFlushKey(h) != ERROR_SUCCESS) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "first failed step of the child";
    // The child's memory is gone by now, so the value can have come only from the file.
    EXPECT_EQ(Get(h, u"new").second, (std::vector<BYTE>{2, 0, 0, 0})) << "the retried save reached the file";
    for (auto& e : fs::directory_iterator(Root() + "/registry"))
        EXPECT_EQ(e.path().filename().string(), "machine.hive") << "no temporary file left";
    RegCloseKey(h);
}

// Two processes writing distinct values into one hive at once: each change is
// made to the file the other saved, so none is lost.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEveryValue) {
    HKEY h = Create(HKEY_LOCAL_MACHINE, u"Software\\Both");
    constexpr int kEach = 100;
    // The same code runs in both processes, with the handle captured by value; a prefix keeps
    // their value names apart. It stops and returns false at the first call that fails.
    auto write = [h](const char* prefix) {
        for (int i = 0; i < kEach; ++i) {
            std::u16string name = U16(std::string(prefix) + std::to_string(i));
            // The number fits in one byte because i stays below 100.
            BYTE v[4] = {(BYTE)i, 0, 0, 0};
            if (RegSetValueExW(h, name.c_str(), 0, REG_DWORD, v, 4) != ERROR_SUCCESS) return false;
        }
        return true;
    };
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child starts writing here while the parent goes straight on to its own values, so the
    // two compete for the hive.
    if (pid == 0) _exit(write("child") ? 0 : 1);
    EXPECT_TRUE(write("parent"));
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Without this the parent could count values it only remembers; after it, both sets must be
    // found in the file.
    Reload();
    HKEY again = Open(HKEY_LOCAL_MACHINE, u"Software\\Both", KEY_READ);
    DWORD values = 0;
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                               nullptr, nullptr, nullptr, nullptr));
    // 100 values from each process, 200 in all. The loop below then looks up each name, so that a
    // wrong name cannot hide behind a right total.
    EXPECT_EQ(values, 2u * kEach);
    for (const char* prefix : {"child", "parent"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(Get(again, U16(std::string(prefix) + std::to_string(i))).first, (DWORD)REG_DWORD)
                << prefix << i;
    RegCloseKey(again);
}
