// Test support: machine-root fixture, host paths, the build's DDD compiler
// and the size-query checker.
#include "mrltest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace mrltest {

// gtest runs this before each test body. An ASSERT that fails here returns at once, and gtest then
// skips the body but still calls TearDown, so root_ may still be empty there.
void RootTest::SetUp() {
    std::string tmpl = (fs::temp_directory_path() / "mrlroot-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    root_ = buf.data();
    // The reset comes before the new root is set, so the test starts without what an earlier one
    // left and the reset cannot touch this root.
    plat_ResetState();
    ASSERT_TRUE(plat_SetRoot(root_.c_str()));
}

void RootTest::TearDown() {
    plat_ResetState();
    // With an error_code, remove_all does not throw, so a folder that cannot be removed does not
    // fail the test. An empty root_ removes nothing.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Callers take the empty string as the failure sign, and it also covers a host path that does not
// fit the 4096 bytes.
std::string HostOf(const char16_t* winPath) {
    char host[4096];
    if (!plat_HostPathOf(winPath, host, sizeof host)) return std::string();
    return host;
}

int CompileDdd(const char16_t* sourceWin, const char16_t* targetWin, const std::string& options,
               std::string* messages) {
    messages->clear();
    std::string source = HostOf(sourceWin), target = HostOf(targetWin);
    if (source.empty() || target.empty()) {
        *messages = "no host path for the source or the target";
        return -1;
    }
    // The paths stand in single quotes so that spaces survive the shell, while options goes in raw
    // so that it can hold several arguments. popen reads only standard output, hence 2>&1 to catch
    // the error messages too.
    std::string command = std::string("'") + MRL_TEST_BINARY_DIR + "/bin/dddc' " + options + " -o '" + target +
                          "' '" + source + "' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    if (!out) {
        *messages = "cannot run dddc";
        return -1;
    }
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, out)) > 0) messages->append(chunk, n);
    int status = pclose(out);
    // The wait status packs more than the exit code: an exit with 3 gives 3 here, while a compiler
    // ended by a signal gives -1.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RootTest::WriteWinFile(const char16_t* winPath, const std::string& bytes) {
    std::string host = HostOf(winPath);
    // This ASSERT leaves only the helper; the calling test runs on with the failure recorded.
    ASSERT_FALSE(host.empty());
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream f(host, std::ios::binary);
    f << bytes;
}

// A file that cannot be opened gives the same empty string as an empty file; WinFileExists tells
// them apart.
std::string RootTest::ReadWinFile(const char16_t* winPath) {
    std::ifstream f(HostOf(winPath), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string RootTest::LastCapturedJob() {
    WCHAR path[MAX_PATH] = {};
    plat_GetLastCaptureFile(path, MAX_PATH);
    return ReadWinFile(path);
}

bool RootTest::WinFileExists(const char16_t* winPath) {
    std::string host = HostOf(winPath);
    return !host.empty() && fs::exists(host);
}

void RootTest::MountBuildDriverDirectory() {
    ASSERT_TRUE(plat_MountHostDirectory(PLAT_DRIVER_DIRECTORY, MRL_TEST_DRIVER_DIR));
}

std::vector<BYTE> CheckSizeQuery(const std::function<SizeOutcome(void* buf, DWORD units)>& call,
                                 DWORD expectedNeeded, DWORD unitSize, DWORD shortError, bool neededOnShort) {
    const DWORD kGuard = 16;
    const BYTE kFill = 0xA5;
    std::vector<BYTE> result;

    // The poison shows up in the outcome when the function fails without setting a last error,
    // provided that call reads it.
    SetLastError(kPoison);
    SizeOutcome none = call(nullptr, 0);
    EXPECT_FALSE(none.ok) << "NULL buffer must fail";
    EXPECT_EQ(none.error, shortError) << "NULL buffer: expected " << plat_ErrorName(shortError) << ", got "
                                      << plat_ErrorName(none.error);
    EXPECT_EQ(none.needed, expectedNeeded) << "NULL buffer: needed size";

    for (long delta : {-1L, 0L, 1L}) {
        long units = (long)expectedNeeded + delta;
        // An expected size of 0 has no shorter buffer, so only 0 and 1 units are tried.
        if (units < 0) continue;
        // With 10 units of 2 bytes, the exact buffer has 20 bytes and 16 guard bytes, the short
        // one 18 and 16. A function that writes all 10 units into the short one changes bytes 18
        // and 19, which the loop below finds.
        std::vector<BYTE> buf((size_t)units * unitSize + kGuard, kFill);
        SetLastError(kPoison);
        // Zero units go with a null pointer, as in the first query.
        SizeOutcome o = call(units ? buf.data() : nullptr, (DWORD)units);
        if (delta < 0) {
            EXPECT_FALSE(o.ok) << "buffer one unit short must fail";
            EXPECT_EQ(o.error, shortError) << "short buffer: expected " << plat_ErrorName(shortError)
                                           << ", got " << plat_ErrorName(o.error);
            if (neededOnShort) {
                EXPECT_EQ(o.needed, expectedNeeded) << "short buffer: needed size";
            }
        } else {
            EXPECT_TRUE(o.ok) << "buffer of " << units << " units must succeed (error "
                              << plat_ErrorName(o.error) << ")";
            if (delta == 0) result.assign(buf.begin(), buf.begin() + (long)units * unitSize);
        }
        for (size_t i = (size_t)units * unitSize; i < buf.size(); ++i) {
            if (buf[i] != kFill) {
                ADD_FAILURE() << "byte " << i << " written past a buffer of " << units << " units";
                // One report per buffer is enough; an overrun would otherwise fail once for each
                // byte.
                break;
            }
        }
    }
    return result;
}

std::string Utf8(const WCHAR* s) {
    std::string out;
    if (!s) return out;
    for (; *s; ++s) {
        // U+00E9 takes the two-byte branch and gives C3 A9; U+20AC takes the three-byte branch and
        // gives E2 82 AC.
        char16_t c = *s;
        if (c < 0x80) out += (char)c;
        else if (c < 0x800) { out += (char)(0xC0 | (c >> 6)); out += (char)(0x80 | (c & 0x3F)); }
        else { out += (char)(0xE0 | (c >> 12)); out += (char)(0x80 | ((c >> 6) & 0x3F)); out += (char)(0x80 | (c & 0x3F)); }
    }
    return out;
}

std::u16string U16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        // Plain char may be signed, and then each byte from 0x80 up would be negative and pass as
        // ASCII. A sequence cut off at the end of the string stops the loop and is dropped.
        unsigned char b = (unsigned char)s[i];
        if (b < 0x80) { out += (char16_t)b; i += 1; }
        else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) { out += (char16_t)(((b & 0x1F) << 6) | (s[i + 1] & 0x3F)); i += 2; }
        else if (i + 2 < s.size()) { out += (char16_t)(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)); i += 3; }
        else break;
    }
    return out;
}

} // namespace mrltest
