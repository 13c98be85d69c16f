// The font files of the tests that draw text: Debian's TrueType files
// placed in the test's machine root by plat_InstallFonts. A machine without
// them skips those tests with a message.
#pragma once

#include "win32.h"
#include "platctl.h"

#include <gtest/gtest.h>

// The face most tests draw with (fonts-dejavu-core).
#define MRL_TEST_FACE u"DejaVu Sans"
#define MRL_TEST_FACE_FILE "DejaVuSans.ttf"

#define MRL_REQUIRE_FONTS()                                                                       \
    do {                                                                                          \
        if (plat_InstallFonts(nullptr) == 0)                                                      \
            GTEST_SKIP() << "no TrueType font files on this machine: install fonts-dejavu-core"; \
    } while (0)
