// Runs check-pxl on a temporary file holding the job and reads its report,
// and the PNG pages it draws when asked for (libpng's simplified reader).
#include "pxl_interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mrltest {
namespace pxl {

namespace {

#ifndef MRL_TEST_PCLXL_CHECK
#define MRL_TEST_PCLXL_CHECK ""
#endif

std::string Configured() {
    const char* env = std::getenv("MRL_PCLXL_CHECK");
    return env && *env ? std::string(env) : std::string(MRL_TEST_PCLXL_CHECK);
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A PNG file's pixels in `format`; false when the file cannot be read.
bool ReadPixels(const std::string& file, png_uint_32 format, Page* page, std::vector<uint8_t>* pixels) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = format;
    page->width = (int)image.width;
    page->height = (int)image.height;
    pixels->assign(PNG_IMAGE_SIZE(image), 255);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// A PNG page read as grey and as colour; false when the file cannot be read.
bool ReadPage(const std::string& file, Page* page) {
    return ReadPixels(file, PNG_FORMAT_GRAY, page, &page->grey) && ReadPixels(file, PNG_FORMAT_RGB, page, &page->rgb);
}

} // namespace

std::string CheckerPath() {
    std::string path = Configured();
    if (path.empty() || access(path.c_str(), X_OK) != 0) return std::string();
    return path;
}

std::string MissingMessage() {
    std::string path = Configured();
    return "no PCL XL interpreter" + (path.empty() ? std::string() : " at " + path) +
           ": the stream is checked by the decoder only (set MRL_PCLXL_CHECK to check-pxl to render it)";
}

Result Check(const std::string& job, int dpi) {
    Result r;
    std::string checker = CheckerPath();
    if (checker.empty()) {
        r.output = MissingMessage();
        return r;
    }
    namespace fs = std::filesystem;
    static int serial = 0;
    fs::path file = fs::temp_directory_path() /
                    ("mrl-pxl-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".pxl");
    // The bare dialect's job control is the device's own: a PJL interpreter
    // would print its lines as pages of text. Its head lines (after the
    // universal exit, before the stream header line) and its trailer (the
    // universal exit, "@EOJO" and LF) are left out, so that the interpreter
    // reads the universal exit and the PCL XL stream.
    static const std::string kUel = "\x1B%-12345X";
    static const std::string kBareTrailer = kUel + "@EOJO\n";
    std::string drawn = job;
    if (drawn.size() >= kBareTrailer.size() &&
        drawn.compare(drawn.size() - kBareTrailer.size(), kBareTrailer.size(), kBareTrailer) == 0) {
        drawn.resize(drawn.size() - kBareTrailer.size() + kUel.size());
        size_t header = drawn.find(") HP-PCL XL");
        if (drawn.compare(0, kUel.size(), kUel) == 0 && header != std::string::npos)
            drawn = kUel + drawn.substr(header);
    }
    {
        std::ofstream out(file, std::ios::binary);
        out.write(drawn.data(), (std::streamsize)drawn.size());
    }
    const std::string prefix = file.string() + "-page";
    std::string cmd = Quoted(checker) + " " + Quoted(file.string());
    if (dpi > 0) cmd += " " + Quoted(prefix) + " " + std::to_string(dpi);
    cmd += " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int status = pclose(p);
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        r.output = "cannot run " + checker;
    }
    std::error_code ec;
    fs::remove(file, ec);
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == '\r')) r.output.pop_back();
    if (r.ok && std::sscanf(r.output.c_str(), "ok %d pages", &r.pages) != 1) r.ok = false;
    // Every page drawn is read when the job went through, and removed
    // whatever the checker said (an error can come after pages were drawn).
    for (int n = 1; dpi > 0; ++n) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "-%03d.png", n);
        const std::string page = prefix + suffix;
        if (!fs::exists(page, ec)) break;
        if (r.ok && n <= r.pages) {
            r.drawn.emplace_back();
            if (!ReadPage(page, &r.drawn.back())) {
                r.ok = false;
                r.output += "; page " + std::to_string(n) + " cannot be read";
            }
        }
        fs::remove(page, ec);
    }
    if (r.ok && (int)r.drawn.size() != (dpi > 0 ? r.pages : 0)) {
        r.ok = false;
        r.output += "; the pages drawn are not all there";
    }
    return r;
}

} // namespace pxl
} // namespace mrltest
