// The font files of the tests that draw text: five faces of Debian's
// fonts-dejavu-core linked into the test's machine root, so that every
// machine offers the same families (DejaVu Sans with its bold, DejaVu Sans
// Mono with its bold, DejaVu Serif without one, none with italics). A
// machine without them skips those tests with a message.
#pragma once

#include "win32.h"
#include "platctl.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define MRL_TEST_FACE u"DejaVu Sans"
#define MRL_TEST_FACE_FILE "DejaVuSans.ttf"
#define MRL_DEBIAN_FONT_FOLDER "/usr/share/fonts/truetype/dejavu"

inline bool InstallTestFonts(const std::string& root) {
    static const char* const kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                         "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf"};
    std::string dir = root + "/test-fonts";
    mkdir(dir.c_str(), 0777);
    for (const char* f : kFiles) {
        std::string from = std::string(MRL_DEBIAN_FONT_FOLDER "/") + f;
        if (access(from.c_str(), R_OK) != 0 || symlink(from.c_str(), (dir + "/" + f).c_str()) != 0) return false;
    }
    return plat_InstallFonts(dir.c_str()) == sizeof kFiles / sizeof *kFiles;
}

#define MRL_REQUIRE_FONTS()                                                                             \
    do {                                                                                                \
        if (!InstallTestFonts(Root()))                                                                  \
            GTEST_SKIP() << "no TrueType font files in " MRL_DEBIAN_FONT_FOLDER ": install fonts-dejavu-core"; \
    } while (0)
