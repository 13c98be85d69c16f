// Helpers of the DDD tools' tests.
#include "tools_testing.h"

#include "dddt_check.h"
#include "dddt_parse.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace toolstest {

// A file that cannot be opened gives an empty string and no error, so callers that need the file
// test for emptiness.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Fixture(const std::string& name) {
    return ReadFile(std::string(MRL_TEST_SOURCE_DIR) + "/tests/tools/fixtures/" + name);
}

Compiled Compile(const std::string& source, const std::vector<std::string>& damage) {
    Compiled c;
    try {
        c.pair = dddt::ParseSource(source, dddt::ParseOptions());
        for (const std::string& d : damage) dddt::ApplyDamage(c.pair, d);
        // Damage is already applied here, so the check sees it. Each problem fails the test
        // without stopping it, and the pair is still encoded; only a SourceError ends the work
        // early, leaving files as constructed.
        if (!c.pair.unchecked)
            for (const dddt::Problem& p : dddt::CheckPair(c.pair)) ADD_FAILURE() << p.line << ": " << p.message;
        c.files = dddt::Encode(c.pair);
    } catch (const dddt::SourceError& e) {
        ADD_FAILURE() << "line " << e.line << ": " << e.what();
    }
    return c;
}

std::string SourceFault(const std::string& source) {
    try {
        dddt::Pair p = dddt::ParseSource(source, dddt::ParseOptions());
        std::vector<dddt::Problem> problems = dddt::CheckPair(p);
        // Only the first problem is reported. Unlike in Compile, the check also runs for a pair
        // marked unchecked.
        if (!problems.empty()) return std::to_string(problems[0].line) + ": " + problems[0].message;
        dddt::Encode(p);
    } catch (const dddt::SourceError& e) {
        return std::to_string(e.line) + ": " + e.what();
    }
    return std::string();
}

dddt::Decoded Dump(const dddt::Encoded& files) {
    bool companion = files.companion.write && !files.companion.bytes.empty();
    return dddt::Decode(files.main.bytes, companion ? &files.companion.bytes : nullptr);
}

std::string Messages(const dddt::Decoded& d) {
    std::string s;
    for (const dddt::Diagnostic& x : d.diagnostics) s += x.file + ": " + x.message + "\n";
    return s;
}

uint32_t U16At(const dddt::Bytes& b, size_t at) {
    if (at + 2 > b.size()) {
        ADD_FAILURE() << "read at " << at << " outside " << b.size() << " bytes";
        return 0;
    }
    return b[at] | b[at + 1] << 8;
}

// U16At returns uint32_t, so the shift is unsigned: bytes 78 56 34 12 give 0x5678 | 0x1234 << 16,
// which is 0x12345678.
uint32_t U32At(const dddt::Bytes& b, size_t at) { return U16At(b, at) | U16At(b, at + 2) << 16; }

Outcome RunCommand(const std::string& command) {
    Outcome r{-1, "", ""};
    char errName[] = "/tmp/dddt-stderr-XXXXXX";
    int fd = mkstemp(errName);
    if (fd < 0) return r;
    close(fd);
    // Stderr goes to a file so that only one pipe has to be drained; a child that filled a second,
    // unread pipe would block.
    FILE* p = popen((command + " 2>" + errName).c_str(), "r");
    if (p) {
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        // pclose waits for the shell to end, so the error file is complete when it is read below.
        // A shell killed by a signal gives -1, as a failed popen does.
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.err = ReadFile(errName);
    unlink(errName);
    return r;
}

} // namespace toolstest
