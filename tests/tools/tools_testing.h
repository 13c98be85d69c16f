// Helpers of the DDD tools' tests: sources compiled and dumped in-process,
// fixtures read, the two programs run as a user runs them.
#pragma once

#include "dddt_decode.h"
#include "dddt_encode.h"
#include "dddt_model.h"

#include <string>
#include <vector>

namespace toolstest {

std::string ReadFile(const std::string& path);
// A file of tests/tools/fixtures in the source tree.
std::string Fixture(const std::string& name);

// Parses, checks and encodes a source; any fault fails the test (and gives an
// empty result).
struct Compiled {
    dddt::Pair pair;
    dddt::Encoded files;
};
Compiled Compile(const std::string& source, const std::vector<std::string>& damage = {});
// The fault message of a source: parse and check errors as "LINE: message",
// "" when it compiles.
std::string SourceFault(const std::string& source);

// Decodes the files as the dumper does (the companion only when written).
dddt::Decoded Dump(const dddt::Encoded& files);
// The diagnostics' messages, one per line.
std::string Messages(const dddt::Decoded& d);

// Little-endian reads of a file image, for the layout tests.
uint32_t U16At(const dddt::Bytes& b, size_t at);
uint32_t U32At(const dddt::Bytes& b, size_t at);

struct Outcome {
    int status;
    std::string out, err;
};
// Runs a command line through the shell.
Outcome RunCommand(const std::string& command);

} // namespace toolstest
