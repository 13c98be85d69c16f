/*
 * Gives the process a private temporary folder as its machine root and reads and writes files
 * there through Windows paths. One static string holds the folder's name, and while it is empty
 * setup has not run. SetUpRoot comes first, since the file helpers rely on the platform layer to
 * map each path to a host path. Setup failures abort the process, while a path that cannot be
 * mapped makes a write return false and a removal do nothing.
 */
#include "fuzz_support.h"

#include "platctl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef MRL_FUZZ_DRIVER_DIR
#error "MRL_FUZZ_DRIVER_DIR names the build's driver folder"
#endif

namespace fs = std::filesystem;

namespace mrlfuzz {

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

void RemoveRoot() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during exit.
    if (!Root().empty()) fs::remove_all(Root(), ec);
}

std::string HostOf(const char16_t* winPath) {
    char host[4096];
    if (!plat_HostPathOf(winPath, host, sizeof host)) return std::string();
    return host;
}

} // namespace

void SetUpRoot() {
    if (!Root().empty()) return;
    std::string tmpl = (fs::temp_directory_path() / "mrlfuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        perror("mrlfuzz: mkdtemp");
        abort();
    }
    Root() = buf.data();
    // Root()'s string was constructed before this registration, so the handler runs before that
    // string is destroyed.
    atexit(RemoveRoot);
    plat_ResetState();
    if (!plat_SetRoot(Root().c_str())) {
        fprintf(stderr, "mrlfuzz: cannot set the machine root %s\n", Root().c_str());
        abort();
    }
    std::string driverDir = HostOf(PLAT_DRIVER_DIRECTORY);
    fs::create_directories(driverDir);
    for (const char* name : {"MRLCMFPR.res", "mrlres.res"}) {
        std::error_code ec;
        fs::copy_file(fs::path(MRL_FUZZ_DRIVER_DIR) / name, fs::path(driverDir) / name,
                      fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fprintf(stderr, "mrlfuzz: cannot copy %s from %s: %s\n", name, MRL_FUZZ_DRIVER_DIR, ec.message().c_str());
            abort();
        }
    }
}

const std::string& RootDir() { return Root(); }

bool WriteWinFile(const char16_t* winPath, const uint8_t* data, size_t size) {
    std::string host = HostOf(winPath);
    if (host.empty()) return false;
    std::error_code ec;
    // An error here is not tested: without the folder the open below fails, and the stream's state
    // reports it.
    fs::create_directories(fs::path(host).parent_path(), ec);
    std::ofstream f(host, std::ios::binary | std::ios::trunc);
    if (size) f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    return (bool)f;
}

bool WriteWinFile(const std::u16string& winPath, const std::vector<uint8_t>& bytes) {
    return WriteWinFile(winPath.c_str(), bytes.data(), bytes.size());
}

void RemoveWinFile(const std::u16string& winPath) {
    std::string host = HostOf(winPath.c_str());
    if (!host.empty()) std::remove(host.c_str());
}

std::vector<std::vector<uint8_t>> SplitParts(const uint8_t* data, size_t size, size_t parts) {
    std::vector<std::vector<uint8_t>> out(parts);
    for (size_t i = 0; i < parts; ++i) {
        size_t take = size;
        if (i + 1 < parts) {
            // Too short for a length prefix: the leftover bytes are dropped, leaving this part and
            // all later ones empty.
            if (size < 4) {
                data += size;
                size = 0;
                continue;
            }
            uint32_t n = (uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 | (uint32_t)data[3] << 24;
            data += 4;
            size -= 4;
            // With two parts and 10 bytes, a length of 3 splits the remaining 6 into 3 and 3; a
            // length of 100 gives 6 and 0.
            take = n < size ? n : size;
        }
        out[i].assign(data, data + take);
        data += take;
        size -= take;
    }
    return out;
}

void InjectAllocationFault(uint16_t fault, bool persistent) {
    if (!fault) return;
    for (const char* function : {"GlobalAlloc", "LocalAlloc", "GlobalReAlloc", "LocalReAlloc"})
        plat_InjectFailureAfter(function, fault - 1, ERROR_NOT_ENOUGH_MEMORY, persistent ? -1 : 1);
}

void ClearFault() { plat_ClearFaults(); }

} // namespace mrlfuzz
