/*
 * Decodes a pair, prints it as source, parses and encodes that text, then decodes and prints the
 * result to compare the two texts. Input without a main file or with diagnostics returns quietly.
 * After that, a mismatch ends in Broken, which writes the source to stderr and aborts.
 */
#include "ddd_roundtrip.h"

#include "dddt_check.h"
#include "dddt_decode.h"
#include "dddt_encode.h"
#include "dddt_parse.h"
#include "dddt_print.h"

#include <cstdio>
#include <cstdlib>

namespace mrlfuzz {

namespace {

[[noreturn]] void Broken(const char* what, const std::string& source) {
    fprintf(stderr, "round trip broken: %s\n--- the dump:\n%s--- end of the dump\n", what, source.c_str());
    abort();
}

} // namespace

void CheckDumpRecompiles(const dddt::Bytes& main, const dddt::Bytes* companion, bool sameBytes) {
    dddt::Decoded d = dddt::Decode(main, companion);
    if (!d.pair.main.present) return;
    // Printing comes before the diagnostics test, so the printer also runs on pairs that decoded
    // with faults.
    std::string printed = dddt::PrintPair(d.pair, false);
    if (!d.diagnostics.empty()) return;

    dddt::Pair again;
    dddt::Encoded files;
    try {
        again = dddt::ParseSource(printed, dddt::ParseOptions());
        if (!again.unchecked) {
            std::vector<dddt::Problem> problems = dddt::CheckPair(again);
            if (!problems.empty()) Broken(("the dump does not check: " + problems[0].message).c_str(), printed);
        }
        files = dddt::Encode(again);
    } catch (const dddt::SourceError& e) {
        // Broken never returns, so files is always filled below; other exceptions, such as
        // std::bad_alloc, pass to the caller.
        Broken((std::string("the dump does not compile: line ") + std::to_string(e.line) + ": " + e.what()).c_str(),
               printed);
    }
    // An empty companion counts as none, and Decode then gets a null pointer.
    bool hasCompanion = files.companion.write && !files.companion.bytes.empty();
    if (sameBytes) {
        if (files.main.bytes != main) Broken("the main file compiles to other bytes", printed);
        if (companion && hasCompanion && files.companion.bytes != *companion)
            Broken("the companion compiles to other bytes", printed);
    }
    dddt::Decoded d2 = dddt::Decode(files.main.bytes, hasCompanion ? &files.companion.bytes : nullptr);
    // Carried over so that a differing code page alone cannot fail the text comparison.
    d2.pair.codePage = d.pair.codePage;
    if (!d2.diagnostics.empty())
        Broken(("the recompiled files have faults: " + d2.diagnostics[0].file + ": " + d2.diagnostics[0].message).c_str(),
               printed);
    if (dddt::PrintPair(d2.pair, false) != printed) Broken("the recompiled files dump to another source", printed);
}

} // namespace mrlfuzz
