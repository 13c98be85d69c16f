// Throughput of the PCL XL writer into the job data store's spool buffer:
// a polyline of a million points, and a long run of small operators. The
// store's file direction writes to the null device, so that the numbers are
// the writer's and the buffer's, not a disk's or the spooler's.
#include "jobdata.h"
#include "pdev.h"
#include "platctl.h"
#include "xl_gs.h"
#include "xl_line.h"
#include "xl_paint.h"
#include "xl_path.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A machine root and an open store writing to the null device.
struct Sink {
    std::string root;
    jobData* jd = nullptr;
    std::unique_ptr<PDEV> pdev{new PDEV()};

    Sink() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mrlbench-XXXXXX").string();
        if (mkdtemp(&tmpl[0])) root = tmpl;
        plat_SetRoot(root.c_str());
        jd = jobData_enable(nullptr);
        if (jd) jobData_openOutfile(jd, u"\\\\?\\unix\\/dev/null", nullptr, 0);
        pdev->pJobData = jd;
        xl_initcgs(pdev.get());
    }
    ~Sink() {
        if (jd) {
            jobData_closeOutfile(jd, nullptr);
            jobData_disable(jd);
        }
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    bool ok() const { return jd && jd->direction == JOBDATA_DIR_FILE; }
};

// A million points of a wavy line of small steps, with a jump every 4,000
// points: the jump keeps the runs in 16-bit relative points, so the output is
// runs of 65,535 points split only by the run limit.
void BM_PolylineMillionPoints(benchmark::State& state) {
    Sink sink;
    if (!sink.ok()) {
        state.SkipWithError("no output store");
        return;
    }
    std::vector<POINTL> pts(1000000);
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = POINTL{(LONG)(i % 4000) + (i % 4000 == 0 ? 20000 : 0), (LONG)((i * 37) % 90) + (LONG)(i / 4000)};
    for (auto _ : state) {
        POINTL current{0, 0};
        if (xl_linepath_multi_nt(sink.pdev.get(), (DWORD)pts.size(), pts.data(), &current) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)pts.size());
}
BENCHMARK(BM_PolylineMillionPoints)->Unit(benchmark::kMillisecond);

// Small operators one after another, with a state change between them, as a
// page of simple drawing gives them.
void BM_SmallOperators(benchmark::State& state) {
    Sink sink;
    if (!sink.ok()) {
        state.SkipWithError("no output store");
        return;
    }
    PDEV* p = sink.pdev.get();
    const int kOperators = 100000;
    for (auto _ : state) {
        for (int i = 0; i < kOperators / 5; ++i) {
            int failed = xl_setbrushsource_gray(p, (BYTE)(i & 1)) | xl_setpenwidth(p, (DWORD)(i & 3)) |
                         xl_newpath(p) | xl_setcursor(p, i & 0x3FFF, 100) | xl_rectangle(p, 10, 20, 300 + (i & 7), 400);
            if (failed) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperators);
}
BENCHMARK(BM_SmallOperators)->Unit(benchmark::kMillisecond);

} // namespace
