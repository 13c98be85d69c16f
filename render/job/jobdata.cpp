// The job data store. The spool buffer is flushed before every change of
// direction and every page-store step, so that bytes always reach their
// direction in the order they were written; a flushed buffer is empty
// afterwards even when its write failed (the job is then failing anyway).
#include "jobdata.h"

#include "drvio_spool.h"
#include "mrlres_ids.h"

#include <cstring>

namespace {

// Both texts start zeroed, so without a resource module, or with fileErrorText still at the 0 that
// jobData_enable sets, the question is asked with empty strings instead of stack garbage. A zero
// answer makes WriteToFile give up.
BOOL AskFileRetry(const jobData* jd) {
    WCHAR caption[256] = {0}, text[1024] = {0};
    if (jd->resourceModule) {
        LoadStringW(jd->resourceModule, IDS_WARNING_CAPTION, caption, 256);
        if (jd->fileErrorText) LoadStringW(jd->resourceModule, jd->fileErrorText, text, 1024);
    }
    return drvio_askRetry(caption, text);
}

// Writes the whole block to the output file. A write that fails or takes
// fewer bytes asks whether to retry; OK goes on with the bytes not yet
// written (never the whole block again, which would repeat what the file
// already holds).
int WriteToFile(const jobData* jd, const BYTE* bytes, DWORD count) {
    DWORD done = 0;
    // With count 2048 and a first write that takes 1500, done becomes 1500; after a retry answer
    // the next round offers the 548 bytes from offset 1500. Resetting took in each round keeps the
    // previous round's figure from being added twice.
    while (done < count) {
        DWORD took = 0;
        drvio_file_write(jd->outputFile, bytes + done, count - done, &took);
        done += took;
        if (done < count && !AskFileRetry(jd)) return -1;
    }
    return 0;
}

// Writes a block straight to the current direction; 0 only when every byte
// was taken.
int WriteDirect(jobData* jd, const BYTE* bytes, DWORD count) {
    switch (jd->direction) {
    case JOBDATA_DIR_PRINTER: {
        DWORD written = 0;
        // Unlike the file direction, a short write is not resumed here: if the spooler takes 1000
        // of 2048 bytes, the block has failed.
        return drvio_printer_write(jd->printer, bytes, count, &written) && written == count ? 0 : -1;
    }
    case JOBDATA_DIR_PAGESTORE: return jobData_page_writeStream(jd, count, bytes) == (int)count ? 0 : -1;
    case JOBDATA_DIR_FILE: return WriteToFile(jd, bytes, count);
    default: return -1;
    }
}

// Sends to whatever direction is current at the call, so callers must flush before they change
// direction, printer or outputFile. With the store closed, waiting bytes reach the default case of
// WriteDirect: the result is -1 and they are dropped.
int _jobData_spool_flush(jobData* jd) {
    if (jd->buffered == 0) return 0;
    int result = WriteDirect(jd, jd->spoolBuffer, jd->buffered);
    jd->buffered = 0;
    return result;
}

// Offset 0 is a real position in the page-store file, so "no block" has to be -1 and a zeroed
// state would not do.
void ResetCmdBlock(jobDataCmdBlockState* s) {
    s->mode = 0;
    s->firstBlock = -1;
    s->lastBlock = -1;
    s->nextBlock = 0;
    s->end = 0;
    s->readPos = 0;
}

// The flush runs while the old direction is still set, so earlier bytes do not land in the new
// file. If the open or the seek then fails, the old direction stays, with its buffer already sent.
// A failed flush alone still opens the file and switches to it, although the result is -1.
int OpenFileDirection(jobData* jd, LPCWSTR path, DWORD* size, int mode) {
    if (jd->outputFile != INVALID_HANDLE_VALUE) return -1; // one output file at a time
    int result = _jobData_spool_flush(jd);
    HANDLE f = drvio_file_open(path, mode);
    if (f == INVALID_HANDLE_VALUE) return -1;
    // One seek does two jobs: it places the writes behind the existing content and yields the size
    // to report. The handle is not in the record yet, so the failure path has to close it here.
    LONG end = drvio_file_seekLast(f, 0);
    if (end < 0) {
        drvio_file_close(f);
        return -1;
    }
    if (size) *size = (DWORD)end;
    jd->outputFile = f;
    jd->direction = JOBDATA_DIR_FILE;
    return result;
}

int CloseFileDirection(jobData* jd, DWORD* size) {
    if (jd->outputFile == INVALID_HANDLE_VALUE) return -1;
    // Must precede the seek, or the reported size would miss the buffered bytes: a file of 5000
    // bytes with 300 still waiting is reported as 5300.
    int result = _jobData_spool_flush(jd);
    LONG end = drvio_file_seekLast(jd->outputFile, 0);
    if (end < 0)
        result = -1;
    else if (size)
        *size = (DWORD)end;
    jd->direction = JOBDATA_DIR_PRINTER;
    drvio_file_close(jd->outputFile);
    jd->outputFile = INVALID_HANDLE_VALUE;
    return result;
}

// Ends the buffer's life at a close: sent on success, dropped otherwise.
int FinishBuffer(jobData* jd, BOOL success) {
    if (success) return _jobData_spool_flush(jd);
    jd->buffered = 0;
    return 0;
}

// Closes the printer direction: the buffer sent or dropped, the handle
// released by `release` (which answers 1 on success). The engine's own handle
// is only let go of, so its release does not count in the result.
int CloseStore(jobData* jd, BOOL success, int (*release)(HANDLE), bool releaseCounts) {
    if (!jd) return -1;
    int result = FinishBuffer(jd, success);
    // Comes after FinishBuffer because a flush in the printer direction still writes through this
    // handle.
    if (!release(jd->printer) && releaseCounts) result = -1;
    jd->printer = nullptr;
    jd->direction = JOBDATA_DIR_CLOSED;
    return result;
}

} // namespace

jobData* jobData_enable(HINSTANCE resourceModule) {
    // GPTR gives fixed, zeroed memory, so the handle is itself the pointer, and the buffer count
    // and the page-store path start out empty.
    jobData* jd = (jobData*)GlobalAlloc(GPTR, sizeof(jobData));
    if (!jd) return nullptr;
    jd->direction = JOBDATA_DIR_CLOSED;
    jd->printer = nullptr;
    // Zeroed memory does not mean "no file" here: the open and close checks compare with
    // INVALID_HANDLE_VALUE.
    jd->outputFile = INVALID_HANDLE_VALUE;
    jd->fileErrorText = 0;
    jd->resourceModule = resourceModule;
    // Needs resourceModule already set, since it hands it on to the page store's temporary file.
    if (jobData_page_enable(jd) != 0) {
        GlobalFree(jd);
        return nullptr;
    }
    return jd;
}

// Nothing is flushed, so bytes still in the spool buffer are lost; close the store first. An
// output file left open is closed here, while the printer handle is left alone.
int jobData_disable(jobData* jd) {
    if (!jd) return -1;
    jobData_page_disable(jd);
    drvio_file_close(jd->outputFile);
    GlobalFree(jd);
    return 0;
}

int jobData_open(jobData* jd, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId) {
    if (!jd) return -1;
    // A page store that an earlier job on this record never ended goes first.
    if (jd->pageStore.file != INVALID_HANDLE_VALUE || jd->pageStore.path[0]) tempFile_closeAndDelete(&jd->pageStore);
    tempFile_init(&jd->pageStore, 1, jd->resourceModule);
    // Bytes left over from an earlier job must not go out to the new printer.
    jd->buffered = 0;
    jd->printer = drvio_printer_open(printer, outputFile, docName, jobId);
    jd->direction = jd->printer ? JOBDATA_DIR_PRINTER : JOBDATA_DIR_CLOSED;
    return jd->printer ? 0 : -1;
}

int jobData_close(jobData* jd, BOOL success) { return CloseStore(jd, success, drvio_printer_close, false); }

int jobData_isOpened(const jobData* jd) { return jd && jd->printer ? 1 : 0; }

int jobData_openPrinter(jobData* jd, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId) {
    if (!jd) return -1;
    // The flush still goes through the old handle, so the first document gets its own last bytes.
    // A closed store has no direction to send to, so its leftovers are simply dropped. A failed
    // flush does not prevent the switch: the result is -1, yet the new handle is held.
    int result = jd->direction != JOBDATA_DIR_CLOSED ? _jobData_spool_flush(jd) : 0;
    jd->buffered = 0;
    HANDLE fresh = drvio_printer_force_open(printer, outputFile, docName, jobId);
    jd->printer = fresh;
    jd->direction = fresh ? JOBDATA_DIR_PRINTER : JOBDATA_DIR_CLOSED;
    return fresh ? result : -1;
}

int jobData_closePrinter(jobData* jd, BOOL success) {
    return CloseStore(jd, success, drvio_printer_force_close, true);
}

int jobData_openOutfile(jobData* jd, LPCWSTR path, DWORD* size, int mode) {
    if (!jd) return -1;
    return OpenFileDirection(jd, path, size, mode);
}

int jobData_closeOutfile(jobData* jd, DWORD* size) {
    if (!jd) return -1;
    return CloseFileDirection(jd, size);
}

int jobData_startOutputPrinterAndFile(jobData* jd, LPCWSTR path) {
    // CloseFileDirection goes back to the printer direction in every case, so starting from there
    // restores what was current before.
    if (!jd || jd->direction != JOBDATA_DIR_PRINTER) return -1;
    return OpenFileDirection(jd, path, nullptr, DRVIO_FILE_CREATE);
}

int jobData_finishOutputPrinterAndFile(jobData* jd) {
    if (!jd) return -1;
    return CloseFileDirection(jd, nullptr);
}

int jobData_spool_write(jobData* jd, DWORD count, const void* bytes) {
    if (!jd || jd->direction == JOBDATA_DIR_CLOSED) return -1;
    if (count == 0) return 0;
    if (!bytes || count > 0x7FFFFFFF) return -1; // counts are reported as int
    // The sum cannot wrap, as count is at most 0x7FFFFFFF and buffered at most 2048. With 2000
    // bytes waiting, 48 more fit and leave a full buffer that is not sent until a later call; 49
    // force the flush, and those 49 then go straight to the direction although the buffer is empty
    // again.
    if (jd->buffered + count <= JOBDATA_SPOOL_SIZE) {
        memcpy(jd->spoolBuffer + jd->buffered, bytes, count);
        jd->buffered += count;
        return (int)count;
    }
    // The block must not go out after a gap: a failed flush stops here.
    if (_jobData_spool_flush(jd) != 0) return -1;
    return WriteDirect(jd, (const BYTE*)bytes, count) == 0 ? (int)count : -1;
}

int jobData_page_enable(jobData* jd) {
    if (!jd) return -1;
    jd->firstStoredPage = 0;
    jd->storedPages = 0;
    variableArray_init(&jd->pageInfos);
    variableArray_init(&jd->pageIndex);
    ResetCmdBlock(&jd->cmdBlock);
    return tempFile_init(&jd->pageStore, 0, jd->resourceModule);
}

// Leaves the record ready for another jobData_page_startToUse. The result is that of the reset; a
// failed deletion of the temporary file does not show in it.
int jobData_page_disable(jobData* jd) {
    if (!jd) return -1;
    if (jd->pageStore.file != INVALID_HANDLE_VALUE || jd->pageStore.path[0]) tempFile_closeAndDelete(&jd->pageStore);
    variableArray_dispose(&jd->pageInfos);
    variableArray_dispose(&jd->pageIndex);
    return jobData_page_enable(jd);
}

int jobData_page_startToUse(jobData* jd, WORD firstPage, WORD itemSize, WORD growth) {
    // Refused while a page is being stored, because jobData_page_endToStore still needs the tables
    // and the block state that are thrown away below.
    if (!jd || jd->direction == JOBDATA_DIR_PAGESTORE) return -1;
    jd->storedPages = 0;
    jd->firstStoredPage = firstPage;
    variableArray_dispose(&jd->pageInfos);
    variableArray_dispose(&jd->pageIndex);
    ResetCmdBlock(&jd->cmdBlock);
    // The chain stops at the first failure, so the cleanup disposes both tables whichever step
    // failed. The file comes last, so no later step can fail and leave it open.
    if (variableArray_create(&jd->pageInfos, itemSize, growth) != 0 ||
        variableArray_create(&jd->pageIndex, sizeof(jobDataPageIndex), growth) != 0 ||
        tempFile_open(&jd->pageStore) != 0) {
        variableArray_dispose(&jd->pageInfos);
        variableArray_dispose(&jd->pageIndex);
        return -1;
    }
    return 0;
}

int jobData_page_endToUse(jobData* jd) {
    if (!jd || jd->direction == JOBDATA_DIR_PAGESTORE) return -1;
    jd->firstStoredPage = 0;
    jd->storedPages = 0;
    variableArray_dispose(&jd->pageInfos);
    variableArray_dispose(&jd->pageIndex);
    ResetCmdBlock(&jd->cmdBlock);
    return tempFile_closeAndDelete(&jd->pageStore);
}

int jobData_page_isEnable(jobData* jd) { return jd && tempFile_status(&jd->pageStore) == 1 ? 1 : 0; }

int jobData_page_startToStore(jobData* jd, WORD page) {
    if (!jd || jd->direction != JOBDATA_DIR_PRINTER || tempFile_status(&jd->pageStore) != 1) return -1;
    // With first page 5 and three stored pages, only page 8 is accepted. The sum is formed in 32
    // bits, so it does not wrap to a low page number after 65535.
    if ((DWORD)page != (DWORD)jd->firstStoredPage + jd->storedPages) return -1;
    // Reader and writer share cmdBlock, so a read still under way has to be finished first.
    if (jd->cmdBlock.mode != 0) return -1;
    int result = _jobData_spool_flush(jd);
    DWORD slot = (DWORD)page - jd->firstStoredPage;
    // The slot equals storedPages at this point, so the table is at most one entry short and a
    // single expansion is enough, given a growth step above 0.
    if (variableArray_getArrayNum(&jd->pageInfos) <= slot && variableArray_expand(&jd->pageInfos) != 0) return -1;
    if (variableArray_getArrayNum(&jd->pageIndex) <= slot && variableArray_expand(&jd->pageIndex) != 0) return -1;
    if (variableArray_setFillData(&jd->pageInfos, slot, 0) != 0) return -1;
    LONG size = tempFile_getWritten(&jd->pageStore);
    // Only start is final; jobData_page_endToStore fills in the end and the first command block.
    jobDataPageIndex entry{size, size, -1};
    if (size < 0 || variableArray_setItem(&jd->pageIndex, slot, &entry) != 0) return -1;
    // The command-block writer starts at the end of the file.
    int end = tempFile_seekLast(&jd->pageStore);
    if (end < 0) return -1;
    // Writer state and direction change only after the last step that can return early, so those
    // returns leave the printer direction and an idle block state.
    jd->cmdBlock.mode = 2;
    jd->cmdBlock.firstBlock = -1;
    jd->cmdBlock.lastBlock = -1;
    jd->cmdBlock.end = end;
    jd->direction = JOBDATA_DIR_PAGESTORE;
    return result;
}

int jobData_page_endToStore(jobData* jd) {
    if (!jd || jd->direction != JOBDATA_DIR_PAGESTORE) return -1;
    // The direction is still the page store, so the page's last bytes land there and are counted
    // in the size taken next.
    int result = _jobData_spool_flush(jd);
    LONG size = tempFile_getWritten(&jd->pageStore);
    if (size < 0) result = -1;
    jd->cmdBlock.mode = 0;
    jd->cmdBlock.end = size;
    jobDataPageIndex entry{};
    // Reads the entry back to keep its start. storedPages is still the slot of the page being
    // finished, which is why it is raised only at the end. The page is counted even when a step
    // failed.
    if (variableArray_getItem(&jd->pageIndex, jd->storedPages, &entry) != 0) result = -1;
    entry.end = size;
    entry.firstCmdBlock = jd->cmdBlock.firstBlock;
    if (variableArray_setItem(&jd->pageIndex, jd->storedPages, &entry) != 0) result = -1;
    jd->direction = JOBDATA_DIR_PRINTER;
    ++jd->storedPages;
    return result;
}

static int PageInfoSlot(const jobData* jd, WORD page, DWORD size, DWORD* slot) {
    if (!jd || page < jd->firstStoredPage) return -1;
    *slot = (DWORD)page - jd->firstStoredPage;
    // The limit is the table's capacity, not storedPages, so the item of a page still being stored
    // can be set too. The subtraction above cannot go below zero because lower pages were already
    // turned away.
    if (*slot >= variableArray_getArrayNum(&jd->pageInfos)) return -1;
    return size == variableArray_getBlockSize(&jd->pageInfos) ? 0 : -1;
}

int jobData_page_setPageInfo(jobData* jd, WORD page, DWORD size, const void* item) {
    DWORD slot = 0;
    if (PageInfoSlot(jd, page, size, &slot) != 0) return -1;
    return variableArray_setItem(&jd->pageInfos, slot, item);
}

int jobData_page_getPageInfo(jobData* jd, WORD page, DWORD size, void* item) {
    DWORD slot = 0;
    if (PageInfoSlot(jd, page, size, &slot) != 0) return -1;
    return variableArray_getItem(&jd->pageInfos, slot, item);
}

// Bypasses the spool buffer: a direct caller must flush first if buffered bytes belong ahead of
// these.
int jobData_page_writeStream(jobData* jd, DWORD count, const void* bytes) {
    if (!jd || tempFile_status(&jd->pageStore) != 1) return -1;
    if (count == 0) return 0;
    // The store only grows: a seek is needed only after a read moved away.
    if (jd->pageStore.position != jd->pageStore.written && tempFile_seekLast(&jd->pageStore) < 0) return -1;
    return tempFile_write(&jd->pageStore, bytes, count);
}

int jobData_spool_flush(jobData* jd) {
    if (!jd || jd->direction == JOBDATA_DIR_CLOSED) return -1;
    return _jobData_spool_flush(jd);
}

int jobData_page_writeCmdBlock(jobData* jd, SHORT id, WORD length, const void* parameters) {
    if (!jd || jd->direction != JOBDATA_DIR_PAGESTORE || tempFile_status(&jd->pageStore) != 1) return -1;
    // A block appended after a failed flush would sit at the wrong place in the page's data, so
    // nothing is written then.
    if (_jobData_spool_flush(jd) != 0) return -1;
    return cmdBlock_write(&jd->cmdBlock, &jd->pageStore, id, length, parameters);
}

int jobData_page_startToRead(jobData* jd, WORD page) {
    if (!jd || tempFile_status(&jd->pageStore) != 1 || jd->direction == JOBDATA_DIR_PAGESTORE) return -1;
    // With first page 5 and three stored pages, 5 to 7 can be read; a page not yet finished has no
    // valid end in its entry.
    if (page < jd->firstStoredPage || (DWORD)page >= (DWORD)jd->firstStoredPage + jd->storedPages) return -1;
    jobDataPageIndex entry{};
    if (variableArray_getItem(&jd->pageIndex, (DWORD)page - jd->firstStoredPage, &entry) != 0) return -1;
    return cmdBlock_readInit(&jd->cmdBlock, &jd->pageStore, &entry);
}

// Meant to be called until it returns 0; the reader then stands at a block or the page end, and
// jobData_page_readCmdBlockHeader tells which.
int jobData_page_readToNextCmdBlock(jobData* jd, DWORD count, void* buffer) {
    if (!jd) return -1;
    if (count == 0) return 0;
    return cmdBlock_readStream(&jd->cmdBlock, &jd->pageStore, count, buffer);
}

int jobData_page_readCmdBlockHeader(jobData* jd, jobDataCmdBlockHeader* header) {
    if (!jd) return -1;
    int result = cmdBlock_readHeader(&jd->cmdBlock, &jd->pageStore, header);
    // Only the regular page end finishes the read here. After -1 the caller has to call
    // jobData_page_finishToRead, since storing a page requires an idle block state.
    if (result == CMDBLOCK_NO_MORE) cmdBlock_readFinish(&jd->cmdBlock, &jd->pageStore);
    return result;
}

int jobData_page_readCmdBlockParam(jobData* jd, DWORD count, void* buffer) {
    if (!jd) return -1;
    if (count == 0) return 0;
    return cmdBlock_readParam(&jd->cmdBlock, &jd->pageStore, count, buffer);
}

int jobData_page_finishToRead(jobData* jd) {
    if (!jd) return -1;
    // The mode check lets callers end a read unconditionally, even when the page end has already
    // finished it.
    return jd->cmdBlock.mode == 1 ? cmdBlock_readFinish(&jd->cmdBlock, &jd->pageStore) : 0;
}
