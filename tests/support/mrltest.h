// Test support shared by every test program: a fresh machine root per test,
// poison values, host paths of Windows paths, the build's DDD compiler, and
// one checker for the functions that report a needed size.
#pragma once

#include "platctl.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mrltest {

// Poison for last errors and out-parameters before a call.
constexpr DWORD kPoison = 0xdeadbeef;

// A test with its own machine root (removed afterwards) and the stand-in's
// default machine settings.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The host folder of the root.
    const std::string& Root() const { return root_; }
    // Writes a host file under the root from a Windows path; creates folders.
    void WriteWinFile(const char16_t* winPath, const std::string& bytes);
    // Reads a host file named by a Windows path; empty when missing.
    std::string ReadWinFile(const char16_t* winPath);
    // The bytes of the last document the spooler captured.
    std::string LastCapturedJob();
    bool WinFileExists(const char16_t* winPath);
    // Shows the build's driver folder as the spooler's driver directory.
    void MountBuildDriverDirectory();

private:
    std::string root_;
};

// The last error, named in the message when it is not the one expected.
#define EXPECT_ERROR(expected)                                                                          \
    EXPECT_EQ(GetLastError(), (DWORD)(expected))                                                        \
        << "expected " << plat_ErrorName(expected) << ", got " << plat_ErrorName(GetLastError())

// What one call of a size-reporting function gave.
struct SizeOutcome {
    bool ok;       // the function reported success
    DWORD needed;  // the size it reported as needed (units of the query)
    DWORD error;   // its error: the return code or the last error
};

// Checks a size query in every shape: (NULL, 0), exact - 1, exact and exact + 1,
// with guard bytes after the buffer that must stay untouched. `call` makes the
// call with a buffer of `units` units (buf may be NULL); `unitSize` is 1 for
// byte counts and 2 for character counts. shortError is what a short buffer
// fails with (ERROR_INSUFFICIENT_BUFFER or ERROR_MORE_DATA). neededOnShort:
// whether the function reports the needed size on a short buffer.
// Returns the bytes of the exact-size call.
std::vector<BYTE> CheckSizeQuery(const std::function<SizeOutcome(void* buf, DWORD units)>& call,
                                 DWORD expectedNeeded, DWORD unitSize, DWORD shortError,
                                 bool neededOnShort = true);

// The host path of a Windows path under the root; empty when it has none.
std::string HostOf(const char16_t* winPath);

// Compiles a DDD source with the build's dddc: sourceWin and targetWin are
// Windows paths under the root (the companion lands beside the target);
// `options` are further dddc arguments, quoted for the shell. dddc's
// messages go to *messages. Its exit status, -1 when it did not run.
int CompileDdd(const char16_t* sourceWin, const char16_t* targetWin, const std::string& options,
               std::string* messages);

// UTF-16 helpers for assertions.
std::string Utf8(const WCHAR* s);
std::u16string U16(const std::string& utf8);

} // namespace mrltest
