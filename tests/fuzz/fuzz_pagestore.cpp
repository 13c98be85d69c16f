// The read-back of a stored page from page-store bytes that come from
// outside (a damaged or truncated file): the bytes are the page-store file,
// an index entry of any values points into it, and the page is walked as a
// replay walks it: raw bytes in 1,024-byte pieces up to each command block,
// the block's header, its parameters into a buffer exactly as long as the
// header says (a read past it is a sanitizer error), until the end of the
// page or the first error.
//
// Input: i32 start, i32 end, i32 first block (little-endian), then the
// file's bytes.
#include "fuzz_support.h"
#include "jobdata.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace mrlfuzz;

namespace {

jobData* gStore;

LONG Le32(const uint8_t* p) { return (LONG)((DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpRoot();
    gStore = jobData_enable(nullptr);
    if (!gStore) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12 || size > (1u << 20)) return 0;
    jobData* jd = gStore;
    if (jobData_page_startToUse(jd, 0, sizeof(pageInfo), 1) != 0) abort();
    if (jobData_page_writeStream(jd, (DWORD)(size - 12), data + 12) != (int)(size - 12)) abort();
    jobDataPageIndex entry{Le32(data), Le32(data + 4), Le32(data + 8)};
    if (variableArray_getArrayNum(&jd->pageIndex) < 1 && variableArray_expand(&jd->pageIndex) != 0) abort();
    if (variableArray_setItem(&jd->pageIndex, 0, &entry) != 0) abort();
    jd->storedPages = 1;
    if (jobData_page_startToRead(jd, 0) == 0) {
        uint8_t piece[1024];
        for (int blocks = 0; blocks < 100000; ++blocks) {
            int got;
            while ((got = jobData_page_readToNextCmdBlock(jd, sizeof piece, piece)) > 0) {
            }
            if (got < 0) break;
            jobDataCmdBlockHeader h{};
            if (jobData_page_readCmdBlockHeader(jd, &h) != 0) break;
            std::vector<uint8_t> params(h.length);
            if (jobData_page_readCmdBlockParam(jd, h.length, params.data()) != 0) break;
        }
        jobData_page_finishToRead(jd);
    }
    if (jobData_page_endToUse(jd) != 0) abort();
    return 0;
}
