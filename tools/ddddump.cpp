// ddddump: prints a DDD pair back as DDD source (docs/ddd-source.md) and
// names everything in the files that does not hold together. Its reader is
// its own, written from the file format, so that a dump checks the driver's
// reader and the compiler alike. A host program: it is not part of the driver.
#include "dddt_decode.h"
#include "dddt_files.h"
#include "dddt_parse.h"
#include "dddt_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

using namespace dddt;

namespace {

int Usage() {
    fprintf(stderr,
            "usage: ddddump [options] MAIN\n"
            "  --codepage N       the code page of the texts (default 1252)\n"
            "  --companion PATH   the companion file (default: beside the main file, under the\n"
            "                     name its header gives)\n"
            "Prints the source to standard output and each fault found to standard error;\n"
            "exits with 0 for a sound pair, 2 when faults were found, 1 when the file could not be opened.\n");
    return 1;
}

} // namespace

static int Run(int argc, char** argv) {
    std::string mainPath, companionPath;
    uint32_t codePage = 1252;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--codepage" && i + 1 < argc) {
            codePage = (uint32_t)strtoul(argv[++i], nullptr, 10);
            if (!KnownCodePage(codePage)) {
                fprintf(stderr, "ddddump: code page %s is not known\n", argv[i]);
                return 1;
            }
        } else if (a == "--companion" && i + 1 < argc) {
            companionPath = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage();
        } else if (mainPath.empty()) {
            mainPath = a;
        } else {
            return Usage();
        }
    }
    if (mainPath.empty()) return Usage();

    Bytes main;
    if (!ReadHostFile(mainPath, main)) {
        fprintf(stderr, "ddddump: cannot read %s: %s\n", mainPath.c_str(), strerror(errno));
        return 1;
    }
    Bytes companion;
    bool haveCompanion = false;
    std::string name = CompanionNameOf(main);
    bool badName = false;
    if (!name.empty() && companionPath.empty() && !IsBareFileName(name)) {
        // The driver opens no companion by such a name: neither does the dump.
        fprintf(stderr, "ddddump: %s: main: the companion name \"%s\" is no bare file name\n", mainPath.c_str(),
                name.c_str());
        name.clear();
        badName = true;
    }
    if (!name.empty()) {
        if (companionPath.empty()) companionPath = FileInFolder(FolderOf(mainPath), name);
        haveCompanion = ReadHostFile(companionPath, companion);
        if (!haveCompanion) fprintf(stderr, "ddddump: cannot read the companion %s\n", companionPath.c_str());
    }
    Decoded d = Decode(main, haveCompanion ? &companion : nullptr);
    d.pair.codePage = codePage;
    if (d.pair.main.present) fputs(PrintPair(d.pair, false).c_str(), stdout);
    for (const Diagnostic& diag : d.diagnostics)
        fprintf(stderr, "ddddump: %s: %s: %s\n", mainPath.c_str(), diag.file.c_str(), diag.message.c_str());
    return d.diagnostics.empty() && !badName && (name.empty() || haveCompanion) ? 0 : 2;
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "ddddump: out of memory\n");
        return 2;
    }
}
