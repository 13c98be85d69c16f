// The TrueType test faces the build writes with fontTools
// (make_test_fonts.py; the files are listed in README.md).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace mrltest {
namespace fonts {

// The folder of the test faces; empty when the build could not write them.
const std::string& Dir();
// The host path of one test face ("mrltest.ttf"); empty without the folder.
std::string Path(const char* file);
// The bytes of one test face; empty when it cannot be read.
std::string Read(const char* file);
// Why the tests that need the faces skip.
std::string MissingMessage();

} // namespace fonts
} // namespace mrltest

// In a test body: skips the test, saying why, when the faces were not written.
#define MRL_SKIP_WITHOUT_TEST_FONTS()                                             \
    do {                                                                          \
        if (::mrltest::fonts::Dir().empty())                                      \
            GTEST_SKIP() << ::mrltest::fonts::MissingMessage();                   \
    } while (0)
