/*
 * Finds the build's folder of test faces once per process and reads faces from it as raw bytes;
 * Path and Read both depend on Dir, so a missing folder turns into empty strings.
 */
#include "test_fonts.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace mrltest {
namespace fonts {

const std::string& Dir() {
    static const std::string dir = [] {
        std::string d = MRL_TEST_FONT_DIR;
        struct stat st;
        // One face stands for the whole set: without mrltest.ttf the folder counts as not written.
        if (d.empty() || stat((d + "/mrltest.ttf").c_str(), &st) != 0) return std::string();
        return d;
    }();
    return dir;
}

std::string Path(const char* file) {
    if (Dir().empty()) return std::string();
    return Dir() + "/" + file;
}

std::string Read(const char* file) {
    std::string path = Path(file);
    if (path.empty()) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MissingMessage() {
    return "no test fonts: the build writes them with a Python that has fontTools "
           "(python3-fonttools for /usr/bin/python3)";
}

} // namespace fonts
} // namespace mrltest
