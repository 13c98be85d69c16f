// Shared parts of the fuzz targets: a machine root of their own for the
// process, files written into it, the framing of inputs that hold several
// files, and the allocation faults injected through the stand-in's fault
// points.
#pragma once

#include "platctl.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mrlfuzz {

// Sets up a fresh machine root in a temporary folder (removed at exit) and
// copies the build's string libraries (MRLCMFPR.res, mrlres.res) into the
// spooler's driver directory, which also becomes the driver directory of the
// driver code (resource_startToUse is the caller's: only mrlcommon knows it).
// Calling it again does nothing.
void SetUpRoot();
const std::string& RootDir();

// Writes bytes to the host file a Windows path names (its folder made);
// false when the path cannot be mapped or written.
bool WriteWinFile(const char16_t* winPath, const uint8_t* data, size_t size);
bool WriteWinFile(const std::u16string& winPath, const std::vector<uint8_t>& bytes);
void RemoveWinFile(const std::u16string& winPath);

// Inputs of several files: every part but the last is a u32 byte length
// (little-endian) and the bytes; the last part is the rest. A length past
// the end takes the rest; parts missing at the end are empty.
std::vector<std::vector<uint8_t>> SplitParts(const uint8_t* data, size_t size, size_t parts);

// A reader of the control bytes at the front of an input.
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t U8() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    uint16_t U16() {
        uint16_t lo = U8();
        return (uint16_t)(lo | (U8() << 8));
    }
};

// The allocation fault of one input: 0 none; otherwise call number `fault`
// (1-based, counted from now) of each of GlobalAlloc, LocalAlloc,
// GlobalReAlloc and LocalReAlloc fails with ERROR_NOT_ENOUGH_MEMORY, and
// with `persistent` every later call too. Cleared by ClearFault.
void InjectAllocationFault(uint16_t fault, bool persistent);
void ClearFault();

} // namespace mrlfuzz
