// The independent PCL XL interpreter for tests (../shared/pclxl-interpreter/
// check-pxl beside the project, GhostPCL): renders a whole job as a printer
// would, so that a test learns whether the stream is accepted and how many
// pages it draws. The decoder checks what was written against the format;
// the interpreter checks that a real implementation takes it.
//
// Where the checker is: the environment variable MRL_PCLXL_CHECK when set,
// else the path the build configured (CMake cache variable MRL_PCLXL_CHECK,
// by default ../shared/pclxl-interpreter/check-pxl from the project's root).
// A fresh clone has neither, and tests then skip with a message.
#pragma once

#include <string>

namespace mrltest {
namespace pxl {

// The checker's path when it is an executable file, else empty.
std::string CheckerPath();
// Why there is no checker, for the skip message.
std::string MissingMessage();

struct Result {
    bool ok = false;      // the interpreter drew the job without a PCL XL error
    int pages = 0;        // pages drawn
    std::string output;   // the checker's report ("ok 1 pages" or the error)
};

// Renders a whole job (PJL and the universal exit allowed, or the stream
// header line and operators alone). Needs CheckerPath().
Result Check(const std::string& job);

} // namespace pxl
} // namespace mrltest

// In a test body: skips the test, saying why, when there is no interpreter.
#define MRL_SKIP_WITHOUT_PCLXL_INTERPRETER()                                      \
    do {                                                                          \
        if (::mrltest::pxl::CheckerPath().empty())                                \
            GTEST_SKIP() << ::mrltest::pxl::MissingMessage();                     \
    } while (0)
