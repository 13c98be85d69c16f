// Fixture models of the device-font tests: the head of a description that
// a PDEV can be made of, to which a test adds its own font records, and the
// fixture that compiles such a source into the driver directory.
#pragma once

#include "mrltest.h"
#include "render_fixture.h"

#include <string>

namespace devfonttest {

// What the PDEV needs of a model besides its fonts: a paper size with its
// paper and the custom-size range, so that every default of the DEVMODE and
// the printer data can be had.
inline constexpr const char* kFontModelHead = R"(file main
  base "DEVFONT"
  version "DDD Version:1.0.0"
  format 0x0500
  model "MRL Device Font Test"
  info 26 0                       # no Letter or A4 rule

option 8 "Paper size"
  method list
  default 1
  item "A4"
    ref paper 9
    value short 9

paper 9 "A4"
  size 2
  imageable 12
  margins 20

paper 262 "User size"
  size 9
  imageable 19
  margins 21

sizedata 2 lower 2100 2970 upper 2100 2970
sizedata 9 lower 900 1390 upper 2970 4320
sizedata 12 lower 2016 2886 upper 2016 2886
sizedata 19 lower 816 1306 upper 2886 4236
sizedata 20 lower 42 42 upper 42 42
sizedata 21 lower 30 40 upper 50 60
)";

class FontModelTest : public rendertest::PdevTest {
protected:
    // Compiles a fixture model into the driver directory; false (with a
    // test failure) when dddc refuses it.
    bool CompileModel(const char16_t* file, const std::string& source) {
        std::u16string src = std::u16string(u"C:\\src\\") + file + u".ddds";
        std::u16string target = std::u16string(PLAT_DRIVER_DIRECTORY u"\\") + file;
        WriteWinFile(src.c_str(), source);
        std::string messages;
        int status = mrltest::CompileDdd(src.c_str(), target.c_str(), "", &messages);
        EXPECT_EQ(status, 0) << "dddc on " << mrltest::Utf8((const WCHAR*)file) << ":\n" << messages;
        return status == 0;
    }
};

} // namespace devfonttest
