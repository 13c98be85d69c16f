// The job data store: one record per job through which every byte the
// rendering library produces passes. A 2,048-byte spool buffer gathers small
// writes and sends them to one of three directions: the spooler (the job's
// printer handle), the page store (a temporary file keeping pages that must
// be seen whole before they go out) or a file (the form file of a
// form-registration job). The page store's bookkeeping (which pages are
// stored, where each lies, one information item per page) lives here too;
// pages are read back with the command blocks inside them (cmdblock.cpp).
// No locks: a record is used on its job's calls only.
#pragma once

#include "tempfile.h"
#include "varray.h"
#include "win32.h"

// Size of the spool buffer.
constexpr DWORD JOBDATA_SPOOL_SIZE = 2048;

// Where the spool buffer goes.
enum : SHORT {
    JOBDATA_DIR_CLOSED = 0,
    JOBDATA_DIR_PRINTER = 1,
    JOBDATA_DIR_PAGESTORE = 2,
    JOBDATA_DIR_FILE = 3,
};

#pragma pack(push, 1)
// Where one stored page lies in the page-store file.
struct jobDataPageIndex {
    LONG start;         // offset of the page's first byte
    LONG end;           // file size when the page was finished
    LONG firstCmdBlock; // offset of the page's first command block, -1 when none
};
static_assert(sizeof(jobDataPageIndex) == 12, "page index entry");

// Reader and writer state of the command blocks in the page store.
struct jobDataCmdBlockState {
    LONG mode;       // 0 idle, 1 reading, 2 writing
    LONG firstBlock; // offset of the page's first block, -1 none
    LONG lastBlock;  // offset of the last block written, -1 none
    LONG nextBlock;  // offset of the next block to read
    LONG end;        // writing: file size after the last block; reading: the page end
    LONG readPos;    // read position
};
static_assert(sizeof(jobDataCmdBlockState) == 24, "command-block state");

// A command block's header as read back.
struct jobDataCmdBlockHeader {
    SHORT id;       // CMDBLOCK_*
    WORD length;    // parameter bytes after the header
    LONG distance;  // from this header to the next one; 0 for the page's last block
};
#pragma pack(pop)

// Command-block ids, the parameter length of each, and the header result at
// the end of a page.
enum : SHORT { CMDBLOCK_STARTPAGE = 0, CMDBLOCK_SHOWPAGE = 1, CMDBLOCK_ENDPAGE = 2, CMDBLOCK_SETCOORDINATE = 3 };
constexpr WORD CMDBLOCK_STARTPAGE_SIZE = 52;
constexpr WORD CMDBLOCK_SETCOORDINATE_SIZE = 24;
constexpr int CMDBLOCK_NO_MORE = 3;

#pragma pack(push, 1)
// The information item the job state machine keeps per stored page.
struct pageInfo {
    BYTE paperInfo[32];      // the input-paper record of the layout when the page was stored
    DWORD landscape;         // the layout's orientation flag
    BYTE fewColorInfo[76];   // the page's few-colour record
    DWORD colorMode;         // 0 undecided, 1 monochrome, 2 colour
};
static_assert(sizeof(pageInfo) == 116, "pageInfo");
#pragma pack(pop)

struct jobData {
    SHORT direction;            // JOBDATA_DIR_*
    HANDLE printer;             // spooler handle of the printer direction; NULL while closed; not owned
                                // (except a second document's, closed by jobData_closePrinter)
    WORD firstStoredPage;       // page number of the first page in the page store
    WORD storedPages;           // pages completely stored
    variableArray pageInfos;    // one information item per stored page
    DWORD buffered;             // bytes waiting in spoolBuffer
    BYTE spoolBuffer[JOBDATA_SPOOL_SIZE];
    tempFile pageStore;         // the page store's temporary file
    HINSTANCE resourceModule;   // mrlres, for message texts; not owned
    HANDLE outputFile;          // the file of the file direction; INVALID_HANDLE_VALUE when none
    DWORD fileErrorText;        // string number of the file-write retry text (0 at creation)
    variableArray pageIndex;    // one jobDataPageIndex per stored page
    jobDataCmdBlockState cmdBlock;
};

// Results: 0 (or a count) on success, -1 on failure and for a NULL record.
// Where a function runs several steps, every step runs and any failure
// makes the result -1.

// A zeroed global-memory record: closed, no printer, no output file, an
// empty page store. NULL when memory or the page-store reset fails.
jobData* jobData_enable(HINSTANCE resourceModule);
// Releases the page-store bookkeeping and frees the record.
int jobData_disable(jobData* jd);
// Deletes the temporary files earlier jobs left behind, takes the printer
// handle and opens the printer direction with an empty buffer. A NULL handle
// leaves the store closed and fails. The names and the job id are not used.
int jobData_open(jobData* jd, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
// Ends the job's output: on success the buffer is flushed into its
// direction, otherwise it is dropped (the job is being discarded); the handle
// is released (not closed: it belongs to the graphics engine), and the store
// is closed. The result is the flush's (a store without a handle has nothing
// buffered: 0).
int jobData_close(jobData* jd, BOOL success);
// 1 while a printer handle is held, else 0.
int jobData_isOpened(const jobData* jd);

// A second spooler document on the same printer (one per fax destination):
// on success the store holds the new handle (the one held before is
// replaced, not closed) and writes go to it; on failure the store is closed.
int jobData_openPrinter(jobData* jd, HANDLE printer, LPCWSTR outputFile, LPCWSTR docName, DWORD jobId);
// Flushes on success (drops the buffer otherwise), ends the page and the
// document, closes the handle; the store is closed.
int jobData_closePrinter(jobData* jd, BOOL success);

// The file direction. Open modes as drvio_file_open. The size reported is
// the file's size when it was opened (writes append) / when it is closed.
int jobData_openOutfile(jobData* jd, LPCWSTR path, DWORD* size, int mode);
int jobData_closeOutfile(jobData* jd, DWORD* size);
// From the printer direction only: all output goes to a new file at path
// until jobData_finishOutputPrinterAndFile, which goes back to the printer.
int jobData_startOutputPrinterAndFile(jobData* jd, LPCWSTR path);
int jobData_finishOutputPrinterAndFile(jobData* jd);

// Appends to the spool buffer; a block that does not fit what is left of it
// is written straight to the direction after the buffer is flushed. Returns
// count, or -1 when the store is closed, bytes is NULL with a nonzero count,
// or any byte failed to reach its direction (a spooler that takes fewer
// bytes than offered is a failure too).
int jobData_spool_write(jobData* jd, DWORD count, const void* bytes);

// Sends what the spool buffer holds to the direction; -1 when closed.
int jobData_spool_flush(jobData* jd);

// Page-store bookkeeping. Pages enter the store in ascending order without
// gaps; the page-store file only grows.
int jobData_page_enable(jobData* jd);
int jobData_page_disable(jobData* jd);
// Puts the store to use: no pages stored, the first stored page, the two
// tables with the given item size and growth step, a new page-store file.
// When the file cannot be created the tables are freed again.
int jobData_page_startToUse(jobData* jd, WORD firstPage, WORD itemSize, WORD growth);
// No pages, tables freed, page-store file closed and deleted; -1 when the
// deletion fails.
int jobData_page_endToUse(jobData* jd);
// 1 while the page-store file is open and accessible, else 0.
int jobData_page_isEnable(jobData* jd);
// Starts storing `page`, which must be the next page (first stored page +
// stored pages), from the printer direction: the buffer is flushed, the
// page's information item is cleared and its index entry begun; from then
// on every byte goes into the page-store file. -1 without touching the
// store for any other page.
int jobData_page_startToStore(jobData* jd, WORD page);
// Flushes into the page store, completes the page's index entry, goes back
// to the printer direction and counts the page. -1 unless a page is being
// stored.
int jobData_page_endToStore(jobData* jd);
// Copy a page's information item in or out: the page must lie in
// [first stored page, first stored page + table capacity) and size must be
// the item size.
int jobData_page_setPageInfo(jobData* jd, WORD page, DWORD size, const void* item);
int jobData_page_getPageInfo(jobData* jd, WORD page, DWORD size, void* item);
// Appends raw bytes at the end of the page-store file; the count written.
int jobData_page_writeStream(jobData* jd, DWORD count, const void* bytes);
// Flushes the spool buffer into the page store, then appends a command
// block: every byte written before the event precedes it.
int jobData_page_writeCmdBlock(jobData* jd, SHORT id, WORD length, const void* parameters);
// Starts reading a completely stored page (first stored page <= page <
// first + stored pages) from its index entry; -1 when the entry does not
// fit the file.
int jobData_page_startToRead(jobData* jd, WORD page);
// Raw bytes up to the next command block: the count read, 0 at the block
// (and for a count of 0).
int jobData_page_readToNextCmdBlock(jobData* jd, DWORD count, void* buffer);
// The next block's header: 0, CMDBLOCK_NO_MORE at the page end (the reader
// is then finished), -1 for a header that cannot be read or does not fit
// the page.
int jobData_page_readCmdBlockHeader(jobData* jd, jobDataCmdBlockHeader* header);
// The block's parameters; 0 for a count of 0.
int jobData_page_readCmdBlockParam(jobData* jd, DWORD count, void* buffer);
// Ends a read (also one broken off).
int jobData_page_finishToRead(jobData* jd);

// The command-block layer over the page-store file. Results 0 / -1 unless
// said. Write: writeInit (from idle) puts the writer at the file's end;
// write appends a block at the file's end and links the previous block to
// it; writeFinish returns the page's first block (-1 none). Read: readInit
// takes a page's index entry (checked against the file); readStream reads
// raw bytes, never past the next block, and returns their count; readHeader
// reads the next header (CMDBLOCK_NO_MORE at the page end) and checks its
// parameters and its link against the page; readParam reads parameters.
int cmdBlock_init(jobDataCmdBlockState* state, tempFile* file);
int cmdBlock_writeInit(jobDataCmdBlockState* state, tempFile* file);
int cmdBlock_write(jobDataCmdBlockState* state, tempFile* file, SHORT id, WORD length, const void* parameters);
LONG cmdBlock_writeFinish(jobDataCmdBlockState* state, tempFile* file);
int cmdBlock_readInit(jobDataCmdBlockState* state, tempFile* file, const jobDataPageIndex* entry);
int cmdBlock_readStream(jobDataCmdBlockState* state, tempFile* file, DWORD count, void* buffer);
int cmdBlock_readHeader(jobDataCmdBlockState* state, tempFile* file, jobDataCmdBlockHeader* header);
int cmdBlock_readParam(jobDataCmdBlockState* state, tempFile* file, DWORD count, void* buffer);
int cmdBlock_readFinish(jobDataCmdBlockState* state, tempFile* file);
// The little-endian fields of command blocks: n bytes of v at p, and back.
inline void cmdBlock_putLe(BYTE* p, DWORD v, int n) {
    for (int i = 0; i < n; ++i) p[i] = (BYTE)(v >> (8 * i));
}
inline DWORD cmdBlock_getLe(const BYTE* p, int n) {
    DWORD v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
