// iccmake: writes the test profile set, ICC version 2 profiles made by the
// tests' profile maker (tests/support/icc_maker.h): the usable ones and the
// damaged ones, into a folder, or one profile of the set to a path. A host
// program: it is not part of the driver.
#include "icc_maker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    fprintf(stderr,
            "usage: iccmake FOLDER         write every profile of the set into FOLDER\n"
            "       iccmake --list         name each profile and what it is\n"
            "       iccmake --one NAME PATH  write the profile NAME of the set to PATH\n");
    return 1;
}

std::vector<iccm::NamedProfile> All() {
    std::vector<iccm::NamedProfile> all = iccm::GoodProfiles();
    for (iccm::NamedProfile& p : iccm::BrokenProfiles()) all.push_back(std::move(p));
    return all;
}

bool Write(const std::string& path, const iccm::Bytes& bytes) {
    if (iccm::WriteFile(path, bytes)) return true;
    fprintf(stderr, "iccmake: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const iccm::NamedProfile& p : All())
            printf("%-32s %4d %4d  %s\n", p.name.c_str(), p.checkCode, p.buildCode, p.what.c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        for (const iccm::NamedProfile& p : All())
            if (p.name == argv[2]) return Write(argv[3], p.bytes) ? 0 : 1;
        fprintf(stderr, "iccmake: no profile %s in the set\n", argv[2]);
        return 1;
    }
    if (argc != 2 || argv[1][0] == '-') return Usage();
    for (const iccm::NamedProfile& p : All())
        if (!Write(std::string(argv[1]) + "/" + p.name, p.bytes)) return 1;
    return 0;
}
