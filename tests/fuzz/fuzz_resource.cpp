// The stand-in's resource file reader and its lookups: the input is a .res
// file, loaded as a data module the way the driver loads its resource and
// string libraries; every resource its entry headers seem to name (each
// ordinal type and ordinal name pair "FFFF type FFFF name" in the bytes) is
// looked up, loaded and read whole, and for string tables LoadStringW is
// asked for each of the block's sixteen strings, copied and in place.
//
// Input: a .res file.
#include "fuzz_support.h"

#include <cstring>

using namespace mrlfuzz;

namespace {

const char16_t kPath[] = PLAT_DRIVER_DIRECTORY u"\\FUZZRES.res";
const char16_t kLoadName[] = PLAT_DRIVER_DIRECTORY u"\\FUZZRES.dll";
constexpr size_t kMaxProbes = 64;

volatile DWORD gSink;

void Touch(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    DWORD sum = 0;
    for (size_t i = 0; i < n; ++i) sum += b[i];
    gSink = gSink + sum;
}

WORD U16At(const uint8_t* p) { return (WORD)(p[0] | p[1] << 8); }

void Probe(HMODULE module, WORD type, WORD name) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(name), MAKEINTRESOURCEW(type));
    if (found) {
        DWORD size = SizeofResource(module, found);
        HGLOBAL loaded = LoadResource(module, found);
        if (const void* bytes = LockResource(loaded)) Touch(bytes, size);
    }
    if (type != LOWORD(RT_STRING) || name == 0) return;
    for (UINT slot = 0; slot < 16; ++slot) {
        UINT id = (UINT)(name - 1) * 16 + slot;
        WCHAR text[512];
        int n = LoadStringW(module, id, text, 512);
        if (n > 0) Touch(text, (size_t)n * sizeof(WCHAR));
        WCHAR small[3];
        LoadStringW(module, id, small, 3); // cut to the buffer
        LPWSTR inPlace = nullptr;
        n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&inPlace), 0);
        if (n > 0 && inPlace) Touch(inPlace, (size_t)n * sizeof(WCHAR));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteWinFile(kPath, data, size)) return 0;
    HMODULE module = LoadLibraryExW(kLoadName, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module) {
        size_t probes = 0;
        for (size_t at = 0; at + 8 <= size && probes < kMaxProbes; at += 2) {
            if (U16At(data + at) != 0xFFFF || U16At(data + at + 4) != 0xFFFF) continue;
            Probe(module, U16At(data + at + 2), U16At(data + at + 6));
            ++probes;
        }
        // Strings of the first blocks whatever the bytes say, and a type by name.
        for (WORD block = 1; block <= 2; ++block) Probe(module, LOWORD(RT_STRING), block);
        FindResourceW(module, u"NAME", u"TYPE");
        FreeLibrary(module);
    }
    RemoveWinFile(kPath);
    return 0;
}
