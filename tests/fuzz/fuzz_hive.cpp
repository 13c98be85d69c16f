// The stand-in's registry hive loader: the input replaces the machine hive
// file the way another process replaces it (a new file renamed over it), and
// the whole tree it gives is read through the registry functions: every key
// opened, every value enumerated and queried. A damaged hive is set aside
// and the registry starts empty; the set-aside file is removed again.
//
// Input: a hive file (platform/registry/hive.cpp describes the format).
#include "fuzz_support.h"
#include "platctl.h"

#include <cstdio>
#include <fstream>
#include <vector>

using namespace mrlfuzz;

namespace {

constexpr int kMaxDepth = 12;
constexpr DWORD kMaxChildren = 64;
volatile DWORD gSink;

void Walk(HKEY key, int depth) {
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                         &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < values && i < kMaxChildren; ++i) {
        std::vector<WCHAR> name(maxValueName + 1);
        DWORD nameChars = (DWORD)name.size(), type = 0, dataSize = 0;
        if (RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            continue;
        std::vector<BYTE> bytes(dataSize ? dataSize : 1);
        DWORD got = dataSize;
        if (RegQueryValueExW(key, name.data(), nullptr, &type, bytes.data(), &got) == ERROR_SUCCESS)
            for (DWORD b = 0; b < got; ++b) gSink = gSink + bytes[b];
    }
    if (depth >= kMaxDepth) return;
    for (DWORD i = 0; i < subKeys && i < kMaxChildren; ++i) {
        std::vector<WCHAR> name(maxSubKey + 1);
        DWORD chars = (DWORD)name.size();
        if (RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        Walk(sub, depth + 1);
        RegCloseKey(sub);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string hive = RootDir() + "/registry/machine.hive";
    std::string writer = hive + ".writer";
    {
        std::ofstream f(writer, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    if (rename(writer.c_str(), hive.c_str()) != 0) return 0;
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root) == ERROR_SUCCESS) {
        Walk(root, 0);
        RegCloseKey(root);
    }
    char aside[4096];
    if (plat_GetDamagedHive(aside, sizeof aside) && aside[0]) std::remove(aside);
    return 0;
}
