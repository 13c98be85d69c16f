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

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mrltest {
namespace pxl {

// The checker's path when it is an executable file, else empty.
std::string CheckerPath();
// Why there is no checker, for the skip message.
std::string MissingMessage();

// One drawn page in grey: 0 black to 255 white, rows from the top.
struct Page {
    int width = 0, height = 0;
    std::vector<uint8_t> grey; // width x height
    std::vector<uint8_t> rgb;  // width x height x 3, red first
    // The level at a pixel; white outside the page.
    int At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 255 : grey[(size_t)y * width + x];
    }
    bool Dark(int x, int y) const { return At(x, y) < 128; }
    // The red, green and blue levels at a pixel; white outside the page.
    std::array<int, 3> Rgb(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {255, 255, 255};
        const uint8_t* c = rgb.data() + 3 * ((size_t)y * width + x);
        return {c[0], c[1], c[2]};
    }
    // The first dark pixel in reading order (rows from the top): where a
    // page's drawing begins, so that a test can place its checks relative to
    // it. false on a page without one.
    bool FirstDark(int* x, int* y) const {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                if (Dark(col, row)) {
                    *x = col;
                    *y = row;
                    return true;
                }
        return false;
    }
};

struct Result {
    bool ok = false;      // the interpreter drew the job without a PCL XL error
    int pages = 0;        // pages drawn
    std::string output;   // the checker's report ("ok 1 pages" or the error)
    std::vector<Page> drawn; // the pages as pixels, when rendered at a resolution
};

// Renders a whole job (PJL and the universal exit allowed, or the stream
// header line and operators alone). A bare-dialect job's own job control is
// left out: its head lines before the stream header line and its trailer
// ("@EOJO" after the last universal exit). Needs CheckerPath(). With dpi above 0
// the pages are also drawn at that resolution into `drawn`; a page that
// cannot be read makes the result not ok.
Result Check(const std::string& job, int dpi = 0);

} // namespace pxl
} // namespace mrltest

// In a test body: skips the test, saying why, when there is no interpreter.
#define MRL_SKIP_WITHOUT_PCLXL_INTERPRETER()                                      \
    do {                                                                          \
        if (::mrltest::pxl::CheckerPath().empty())                                \
            GTEST_SKIP() << ::mrltest::pxl::MissingMessage();                     \
    } while (0)
