// Host file helpers of the DDD tools.
#include "dddt_files.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <strings.h>
#include <unistd.h>

namespace dddt {

// Moves whole files between disk and byte buffers and works out paths. Failures come back as
// false, without a message. A write goes to a temporary file beside the target first, so a failed
// one leaves the old file in place.
bool ReadHostFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteHostFile(const std::string& path, const Bytes& bytes) {
    std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        out.close(); // the last bytes reach the file here: a full disk shows now
        if (out.fail()) {
            std::remove(temp.c_str());
            return false;
        }
    }
    // The rename replaces an existing file in one step; both names lie in the same folder, so no
    // copying is involved.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

std::string FileInFolder(const std::string& folder, const std::string& name) {
    std::string exact = folder + "/" + name;
    if (access(exact.c_str(), F_OK) == 0) return exact;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d)) {
            // The exact spelling was tried first; this finds DATA.DDD for data.ddd. Without a
            // match the exact path is returned, so the caller's open fails under the expected
            // name.
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                std::string found = folder + "/" + e->d_name;
                closedir(d);
                return found;
            }
        }
        closedir(d);
    }
    return exact;
}

} // namespace dddt
