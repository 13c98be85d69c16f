// dddc: the DDD compiler. Builds a device description pair (main file and
// companion) from a source (docs/ddd-source.md), computing every length,
// offset and table; on request it writes deliberately damaged files for
// tests. A host program: it is not part of the driver.
#include "dddt_check.h"
#include "dddt_encode.h"
#include "dddt_files.h"
#include "dddt_parse.h"
#include "dddt_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace dddt;

namespace {

// Turns the command line into a source path, an output path and a list of damage texts, then runs
// one pass over the source. The text becomes a Pair, the damage texts change it, and CheckPair
// judges it unless checking is off. The result is either printed in canonical form or encoded and
// written. Each stage that fails prints its reason to standard error and ends the run with 1.
int Usage() {
    fprintf(stderr,
            "usage: dddc [options] SOURCE\n"
            "  -o, --output MAIN      the main file to write\n"
            "  --companion PATH       where the companion goes (default: beside the main file,\n"
            "                         under the name the main file's header gives)\n"
            "  -d, --damage TEXT      damage the files as TEXT says (\"main truncate 100\",\n"
            "                         \"paper 9 cut 12\"; see docs/ddd-source.md)\n"
            "  --unchecked            write references that name nothing and other faults\n"
            "  --canonical            print the source's canonical form instead of writing files\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string source, output, companion;
    std::vector<std::string> damage;
    bool canonical = false, unchecked = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. It returns false when the option is the last argument. The value itself is
        // not looked at: in "-o -d" the output name becomes "-d".
        auto value = [&](std::string& to) {
            if (i + 1 >= argc) return false;
            to = argv[++i];
            return true;
        };
        if (a == "-o" || a == "--output") {
            if (!value(output)) return Usage();
        } else if (a == "--companion") {
            if (!value(companion)) return Usage();
        } else if (a == "-d" || a == "--damage") {
            std::string d;
            if (!value(d)) return Usage();
            damage.push_back(d);
        } else if (a == "--unchecked") {
            unchecked = true;
        } else if (a == "--canonical") {
            // The size test lets a lone "-" through as a source name.
            canonical = true;
        } else if (a.size() > 1 && a[0] == '-') {
            fprintf(stderr, "dddc: unknown option %s\n", a.c_str());
            return Usage();
        } else if (source.empty()) {
            source = a;
        } else {
            return Usage();
        }
    }
    // An output path may be missing only with --canonical, which writes no files.
    if (source.empty() || (output.empty() && !canonical)) return Usage();

    Bytes text;
    if (!ReadHostFile(source, text)) {
        fprintf(stderr, "dddc: cannot read %s: %s\n", source.c_str(), strerror(errno));
        return 1;
    }
    Pair pair;
    try {
        ParseOptions options;
        options.folder = FolderOf(source);
        pair = ParseSource(std::string(text.begin(), text.end()), options);
        // The option can only switch checking off: a pair that is already unchecked after parsing
        // stays so without it.
        if (unchecked) pair.unchecked = true;
        // Damage goes in command-line order and before the checks, so CheckPair and PrintPair work
        // on the pair as ApplyDamage leaves it.
        for (const std::string& d : damage) ApplyDamage(pair, d);
    } catch (const SourceError& e) {
        if (e.line) fprintf(stderr, "%s:%d: error: %s\n", source.c_str(), e.line, e.what());
        else fprintf(stderr, "%s: error: %s\n", source.c_str(), e.what());
        return 1;
    }
    if (!pair.unchecked) {
        std::vector<Problem> problems = CheckPair(pair);
        // All problems are printed before the exit, so one run shows the whole list.
        for (const Problem& p : problems) {
            if (p.line) fprintf(stderr, "%s:%d: error: %s\n", source.c_str(), p.line, p.message.c_str());
            else fprintf(stderr, "%s: error: %s\n", source.c_str(), p.message.c_str());
        }
        if (!problems.empty()) return 1;
    }
    if (canonical) {
        fputs(PrintPair(pair).c_str(), stdout);
        return 0;
    }

    Encoded files;
    try {
        // Encoding finishes before the first write, so a SourceError here leaves the files on disk
        // untouched.
        files = Encode(pair);
    } catch (const SourceError& e) {
        fprintf(stderr, "%s:%d: error: %s\n", source.c_str(), e.line, e.what());
        return 1;
    }
    if (!WriteHostFile(output, files.main.bytes)) {
        fprintf(stderr, "dddc: cannot write %s: %s\n", output.c_str(), strerror(errno));
        return 1;
    }
    if (pair.companion.present) {
        const Bytes& stored = pair.main.header.companion;
        std::string name(stored.begin(), std::find(stored.begin(), stored.end(), 0)); // as the reader takes it
        // A path given with --companion replaces the header's name altogether, so the name is
        // tested only when it will be joined to the output folder.
        if (companion.empty() && !IsBareFileName(name)) {
            fprintf(stderr, "dddc: the companion name \"%s\" is no bare file name: give its path with --companion\n",
                    name.c_str());
            return 1;
        }
        std::string path = companion.empty() ? FolderOf(output) + "/" + name : companion;
        if (!files.companion.write) {
            std::remove(path.c_str()); // an omitted companion must not be an older build's
        } else if (!WriteHostFile(path, files.companion.bytes)) {
            fprintf(stderr, "dddc: cannot write %s: %s\n", path.c_str(), strerror(errno));
            return 1;
        }
    }
    return 0;
}
