// The dumper's reader (dddt::Decode) and printer on a main file and a
// companion, with the round trip: a pair dumped without a fault recompiles
// to files that dump to the same source (fuzz_ddd_compile checks the same
// bytes, for files the compiler laid out).
//
// Input: the main file and the companion as two parts (fuzz_support.h); an
// empty companion part is no companion.
#include "ddd_roundtrip.h"
#include "fuzz_support.h"

#include <new>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> parts = mrlfuzz::SplitParts(data, size, 2);
    dddt::Bytes main(parts[0].begin(), parts[0].end());
    dddt::Bytes companion(parts[1].begin(), parts[1].end());
    try {
        mrlfuzz::CheckDumpRecompiles(main, companion.empty() ? nullptr : &companion, false);
    } catch (const std::bad_alloc&) {
        // A length that asks for more than the fuzzer's memory limit: ddddump says "out of memory" too.
    }
    return 0;
}
