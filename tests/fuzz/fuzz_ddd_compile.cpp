// The compiler (dddc's parser, checks and encoder) on a source text, with
// its two round trips: the canonical print of a parsed source parses and
// encodes to the same bytes, and the files' dump recompiles to them.
//
// Input: a DDD source (docs/ddd-source.md); `file` blocks are looked for in
// an empty folder.
#include "ddd_roundtrip.h"
#include "dddt_check.h"
#include "dddt_encode.h"
#include "dddt_parse.h"
#include "dddt_print.h"
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

dddt::ParseOptions Options() {
    dddt::ParseOptions options;
    options.folder = mrlfuzz::RootDir() + "/empty";
    return options;
}

bool Compile(const std::string& source, dddt::Pair& pair, dddt::Encoded& files) {
    try {
        pair = dddt::ParseSource(source, Options());
        if (!pair.unchecked && !dddt::CheckPair(pair).empty()) return false;
        files = dddt::Encode(pair);
    } catch (const dddt::SourceError&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mrlfuzz::SetUpRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    {
        dddt::Pair pair;
        dddt::Encoded files;
        if (!Compile(source, pair, files)) return 0;

        std::string canonical = dddt::PrintPair(pair);
        dddt::Pair again;
        dddt::Encoded filesAgain;
        if (!Compile(canonical, again, filesAgain) || filesAgain.main.bytes != files.main.bytes ||
            filesAgain.companion.bytes != files.companion.bytes) {
            fprintf(stderr, "canonical form broken: it does not compile to the same bytes\n--- canonical:\n%s---\n",
                    canonical.c_str());
            abort();
        }

        bool companion = files.companion.write && !files.companion.bytes.empty();
        if (files.main.write)
            mrlfuzz::CheckDumpRecompiles(files.main.bytes, companion ? &files.companion.bytes : nullptr, true);
    }
    return 0;
}
