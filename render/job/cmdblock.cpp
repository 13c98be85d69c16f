// Command blocks of the page store: the page-level events of a stored page,
// written between its raw bytes as a chain of 8-byte headers (id, parameter
// length, distance to the next header; little-endian) with their
// parameters, and read back in order. The page store is a file the driver
// reads back, so every offset and size read from it is checked against the
// page's range before it is used.
#include "jobdata.h"

#include <cstring>

namespace {

constexpr LONG kHeaderSize = 8;


} // namespace

int cmdBlock_init(jobDataCmdBlockState* state, tempFile*) {
    if (!state) return -1;
    state->mode = 0;
    state->firstBlock = -1;
    state->lastBlock = -1;
    state->nextBlock = 0;
    state->end = 0;
    state->readPos = 0;
    return 0;
}

int cmdBlock_writeInit(jobDataCmdBlockState* state, tempFile* file) {
    if (!state || !file || state->mode != 0) return -1;
    int end = tempFile_seekLast(file);
    if (end < 0) return -1;
    state->mode = 2;
    state->firstBlock = -1;
    state->lastBlock = -1;
    state->end = end;
    return 0;
}

int cmdBlock_write(jobDataCmdBlockState* state, tempFile* file, SHORT id, WORD length, const void* parameters) {
    if (!state || !file || state->mode != 2 || (length && !parameters)) return -1;
    LONG at = tempFile_getWritten(file);
    if (at < 0 || at > 0x7FFFFFFF - kHeaderSize - length) return -1;
    if (state->firstBlock < 0) {
        state->firstBlock = at;
    } else {
        BYTE distance[4];
        cmdBlock_putLe(distance, (DWORD)(at - state->lastBlock), 4);
        if (tempFile_seekSet(file, (DWORD)state->lastBlock + 4) < 0 || tempFile_write(file, distance, 4) != 4)
            return -1;
    }
    BYTE header[kHeaderSize];
    cmdBlock_putLe(header, (WORD)id, 2);
    cmdBlock_putLe(header + 2, length, 2);
    cmdBlock_putLe(header + 4, 0, 4);
    if (tempFile_seekLast(file) < 0 || tempFile_write(file, header, kHeaderSize) != kHeaderSize) return -1;
    if (length && tempFile_write(file, parameters, length) != (int)length) return -1;
    state->lastBlock = at;
    state->end = at + kHeaderSize + length;
    return tempFile_getWritten(file) == state->end ? 0 : -1;
}

LONG cmdBlock_writeFinish(jobDataCmdBlockState* state, tempFile* file) {
    if (!state || !file || state->mode != 2) return -1;
    state->mode = 0;
    LONG size = tempFile_getWritten(file);
    if (size < 0) return -1;
    state->end = size;
    return state->firstBlock;
}

int cmdBlock_readInit(jobDataCmdBlockState* state, tempFile* file, const jobDataPageIndex* entry) {
    if (!state || !file || !entry || state->mode != 0) return -1;
    LONG size = tempFile_getWritten(file);
    // The page's range must lie in the file, its first block inside it with
    // room for a header.
    if (size < 0 || entry->start < 0 || entry->start > entry->end || entry->end > size) return -1;
    if (entry->firstCmdBlock != -1 &&
        (entry->firstCmdBlock < entry->start || entry->firstCmdBlock > entry->end - kHeaderSize))
        return -1;
    state->mode = 1;
    state->readPos = entry->start;
    state->end = entry->end;
    state->firstBlock = entry->firstCmdBlock;
    state->nextBlock = entry->firstCmdBlock >= 0 ? entry->firstCmdBlock : entry->end;
    return 0;
}

int cmdBlock_readStream(jobDataCmdBlockState* state, tempFile* file, DWORD count, void* buffer) {
    if (!state || !file || state->mode != 1 || (count && !buffer)) return -1;
    if (state->readPos > state->end || state->readPos > state->nextBlock) return -1;
    DWORD left = (DWORD)(state->nextBlock - state->readPos);
    if (count > left) count = left;
    if (count == 0) return 0;
    if (tempFile_seekSet(file, (DWORD)state->readPos) < 0 || tempFile_read(file, buffer, count) != (int)count)
        return -1;
    state->readPos += (LONG)count;
    return (int)count;
}

int cmdBlock_readHeader(jobDataCmdBlockState* state, tempFile* file, jobDataCmdBlockHeader* header) {
    if (!state || !file || !header || state->mode != 1) return -1;
    if (state->readPos != state->nextBlock) return -1; // the chain does not meet the read position
    if (state->readPos == state->end) return CMDBLOCK_NO_MORE;
    if (state->readPos > state->end - kHeaderSize) return -1; // no whole header before the page end
    BYTE raw[kHeaderSize];
    if (tempFile_seekSet(file, (DWORD)state->readPos) < 0 || tempFile_read(file, raw, kHeaderSize) != kHeaderSize)
        return -1;
    jobDataCmdBlockHeader h{(SHORT)cmdBlock_getLe(raw, 2), (WORD)cmdBlock_getLe(raw + 2, 2), (LONG)cmdBlock_getLe(raw + 4, 4)};
    LONG at = state->readPos, paramEnd = at + kHeaderSize + h.length;
    // The parameters must lie in the page, the next header after them and
    // within the page.
    if (paramEnd > state->end) return -1;
    LONG next = state->end;
    if (h.distance != 0) {
        if (h.distance < kHeaderSize + (LONG)h.length || h.distance > state->end - at) return -1;
        next = at + h.distance;
    }
    *header = h;
    state->readPos = at + kHeaderSize;
    state->nextBlock = next;
    return 0;
}

int cmdBlock_readParam(jobDataCmdBlockState* state, tempFile* file, DWORD count, void* buffer) {
    if (!state || !file || state->mode != 1 || (count && !buffer)) return -1;
    if (state->readPos < 0 || state->readPos > state->nextBlock ||
        count > (DWORD)(state->nextBlock - state->readPos))
        return -1;
    if (count == 0) return 0;
    if (tempFile_seekSet(file, (DWORD)state->readPos) < 0 || tempFile_read(file, buffer, count) != (int)count)
        return -1;
    state->readPos += (LONG)count;
    return 0;
}

int cmdBlock_readFinish(jobDataCmdBlockState* state, tempFile*) {
    if (!state || state->mode != 1) return -1;
    state->mode = 0;
    return 0;
}
