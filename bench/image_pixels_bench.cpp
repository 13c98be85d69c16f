// The pixel services of the image drawing on a photo-sized image: a quarter
// turn of a 2,400 x 1,800 24-bit image into the rotation handle's buffer, and
// its reduction to half the size row by row. Memory only: no root, no output.
#include "imgrot.h"
#include "resoconv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr DWORD kWidth = 2400;
constexpr DWORD kHeight = 1800;

std::vector<BYTE> Photo() {
    std::vector<BYTE> px((size_t)kWidth * kHeight * 3);
    unsigned seed = 1;
    for (size_t i = 0; i < px.size(); ++i) px[i] = (BYTE)(i / 3 % 256 + ((seed = seed * 1103515245u + 12345u) >> 29));
    return px;
}

void BM_RotateQuarterTurn24(benchmark::State& state) {
    std::vector<BYTE> px = Photo();
    IMGROTHANDLE* handle = imgrot_CreateHandle();
    for (auto _ : state) {
        BYTE* out = nullptr;
        if (imgrot_ImageRotation(handle, kWidth, kHeight, kWidth * 3, 24, px.data(), 1, &out) != IMGROT_OK) {
            state.SkipWithError("rotation failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    imgrot_DeleteHandle(handle);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)px.size());
}
BENCHMARK(BM_RotateQuarterTurn24)->Unit(benchmark::kMillisecond);

void BM_ReduceToHalf24(benchmark::State& state) {
    std::vector<BYTE> px = Photo();
    std::vector<BYTE> line(kWidth / 2 * 3);
    RESOCONV* handle = ResoConv_GetHandle();
    ResoConv_Init(handle, 1, 600, 600, 300);
    for (auto _ : state) {
        if (!ResoConv_CreateConvParam(handle, kWidth, kHeight, kWidth / 2, kHeight / 2)) {
            state.SkipWithError("no conversion");
            break;
        }
        for (DWORD y = 0; y < kHeight; ++y) {
            if (ResoConv_ConvertData(handle, &px[(size_t)y * kWidth * 3], kWidth * 3, kWidth, 24) > 0)
                ResoConv_GetLineData(handle, line.data(), (DWORD)line.size());
        }
        benchmark::DoNotOptimize(line.data());
    }
    ResoConv_FreeHandle(handle);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)px.size());
}
BENCHMARK(BM_ReduceToHalf24)->Unit(benchmark::kMillisecond);

} // namespace
