// mrlprint as a user runs it: exit codes, messages and the capture file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string output; // stdout and stderr together
};

Outcome Mrlprint(const std::string& args) {
    std::string cmd = std::string(MRL_TEST_MRLPRINT) + " " + args + " 2>&1";
    Outcome r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), (int)buf.size(), p)) r.output += buf.data();
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class MrlprintTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mrlprint-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string Root() const { return "--root " + root_.string(); }
    fs::path root_;
};

TEST_F(MrlprintTest, InstallThenPrintWritesACaptureFile) {
    Outcome install = Mrlprint(Root() + " install");
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_NE(install.output.find("installed"), std::string::npos) << install.output;
    EXPECT_TRUE(fs::exists(root_ / "drive_c/WINDOWS/system32/spool/DRIVERS/W32X86/3/mrlrender.so"));

    Outcome print = Mrlprint(Root() + " print");
    ASSERT_EQ(print.status, 0) << print.output;
    size_t at = print.output.find(" to ");
    ASSERT_NE(at, std::string::npos) << print.output;
    std::string file = print.output.substr(at + 4);
    file.erase(file.find_last_not_of("\n") + 1);
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 0u);

    // A second install replaces the printer; job numbers keep growing.
    ASSERT_EQ(Mrlprint(Root() + " install").status, 0);
    Outcome again = Mrlprint(Root() + " print");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output, print.output) << "each document has its own file";

    Outcome mono = Mrlprint(Root() + " print -p \"MRL Sample Mono\"");
    ASSERT_EQ(mono.status, 0) << mono.output;
    EXPECT_NE(mono.output.find("mono-"), std::string::npos) << mono.output;

    fs::path out = root_ / "out.prn";
    Outcome named = Mrlprint(Root() + " print -o " + out.string());
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(MrlprintTest, FailuresAreReportedWithTheirExitCodes) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {" print", 1, "not installed"},
        {" frobnicate", 2, "unknown argument"},
        {"", 2, "usage"},
        {" install -o x", 2, "-o and -p are options of print"},
        {" print -p \"No Such Printer\"", 1, "not installed"},
        {" --help", 0, "usage"},
    };
    for (auto& c : cases) {
        Outcome r = Mrlprint(Root() + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

} // namespace
