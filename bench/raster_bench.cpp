// The image coders on a full A4 page at 600 dots per inch in 24-bit colour
// (4,960 x 7,016 pixels, 104 MB): PackBits and delta row row by row as the
// block writer codes them, and baseline JPEG of the whole page into the
// image module's temporary file. Each reports its bytes processed and the
// size of its code against the raw pixels.
#include "image_data.h"
#include "imagecomp.h"
#include "platctl.h"
#include "tempfile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWidth = 4960, kHeight = 7016, kRowBytes = kWidth * 3;

// A photo-like page: smooth gradients with a little noise, blue, green, red.
const std::vector<BYTE>& Page() {
    static std::vector<BYTE> page = [] {
        std::vector<BYTE> p((size_t)kRowBytes * kHeight);
        std::mt19937 random(1);
        BYTE* at = p.data();
        for (DWORD y = 0; y < kHeight; ++y)
            for (DWORD x = 0; x < kWidth; ++x) {
                int n = (int)(random() % 5) - 2;
                auto c = [n](double v) { return (BYTE)std::min(255.0, std::max(0.0, v + n)); };
                *at++ = c(255.0 * y / kHeight);
                *at++ = c(128 + 100 * std::sin(x / 300.0) * std::cos(y / 400.0));
                *at++ = c(255.0 * x / kWidth);
            }
        return p;
    }();
    return page;
}

void Report(benchmark::State& state, size_t coded) {
    state.SetBytesProcessed(state.iterations() * (int64_t)Page().size());
    state.counters["code_ratio"] = (double)coded / (double)Page().size();
}

void BM_PackBitsPage(benchmark::State& state) {
    const std::vector<BYTE>& page = Page();
    std::vector<BYTE> out(kRowBytes + (kRowBytes + 2) / 3 + 1);
    size_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (DWORD y = 0; y < kHeight; ++y) coded += RLECompress(out.data(), page.data() + (size_t)y * kRowBytes, kRowBytes);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, coded);
}
BENCHMARK(BM_PackBitsPage)->Unit(benchmark::kMillisecond);

void BM_DeltaRowPage(benchmark::State& state) {
    const std::vector<BYTE>& page = Page();
    std::vector<BYTE> out(2 + kRowBytes + kRowBytes / 8 + kRowBytes / 31 + 1);
    std::vector<BYTE> zeros(kRowBytes, 0);
    size_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (DWORD y = 0; y < kHeight; ++y) {
            const BYTE* seed = y ? page.data() + (size_t)(y - 1) * kRowBytes : zeros.data();
            coded += DeltaRowCompress(out.data(), page.data() + (size_t)y * kRowBytes, seed, kRowBytes);
        }
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, coded);
}
BENCHMARK(BM_DeltaRowPage)->Unit(benchmark::kMillisecond);

// JPEG of the page, already in red, green, blue order, into a temporary
// file of a machine root of its own.
void BM_JpegPage(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "mrlbench-XXXXXX").string();
    std::string root = mkdtemp(&tmpl[0]) ? tmpl : std::string();
    plat_SetRoot(root.c_str());
    std::vector<BYTE> rgb = Page();
    BGRtoRGB(rgb.data(), kWidth, kHeight);
    tempFile file;
    tempFile_init(&file, 0, nullptr);
    ImageCompRequest request = {};
    request.file = &file;
    request.sourceKind = 2;
    request.format = 4;
    request.bitsPerPixel = 8;
    request.width = kWidth;
    request.height = kHeight;
    request.size = (DWORD)rgb.size();
    for (auto _ : state) {
        if (ImageComp_CompressByJPEG(&request, rgb.data()) != 0) {
            state.SkipWithError("JPEG coding failed");
            break;
        }
    }
    Report(state, request.codedSize);
    tempFile_closeAndDelete(&file);
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_JpegPage)->Unit(benchmark::kMillisecond);

} // namespace
