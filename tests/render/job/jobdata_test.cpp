// The job data store: the spool buffer's boundaries, spooler pieces and short
// takes, closing with and without success, second spooler documents, the
// file direction and the page store's bookkeeping.
#include "drvio_spool.h"
#include "jobdata.h"
#include "render_fixture.h"

#include <cstring>
#include <string>

using namespace mrltest;
using namespace rendertest;

namespace {

// Byte i is (i * 7 + seed) mod 256, so seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256
// successive bytes all differ, and a byte that is lost, repeated or moved by less than 256 places
// shows up in a comparison.
std::string Pattern(size_t n, int seed = 0) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 7 + seed) & 0xFF);
    return s;
}

// Every test starts with a store that is already open on the fixture's printer. The tests compare
// three views of it: the result of each write, the fields of jd_, and Captured(), which holds what
// has passed the buffer and reached the spooler.
class JobDataTest : public PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the store would be opened on a printer that may not exist.
        if (HasFatalFailure()) return;
        jd_ = jobData_enable(nullptr);
        ASSERT_NE(jd_, nullptr);
        ASSERT_EQ(jobData_open(jd_, printer_, nullptr, u"Render test", 1), 0);
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, so jd_ may still be null. The store
        // goes before the base class because it was opened on the printer that the base class set
        // up.
        if (jd_) jobData_disable(jd_);
        PrinterTest::TearDown();
    }
    // Returns what the store returns: the byte count, which for a buffered block says nothing
    // about the spooler, or -1 on failure.
    int Write(const std::string& bytes) { return jobData_spool_write(jd_, (DWORD)bytes.size(), bytes.data()); }

    jobData* jd_ = nullptr;
};

// The buffer takes a block while buffered + count <= 2,048; a block that does
// not fit flushes the buffer and goes out directly, in order.
TEST_F(JobDataTest, SpoolBufferBoundaries) {
    // Row one adds up to 1000 + 1048 = 2048 and stays buffered. Row two reaches 2049, so the 1000
    // bytes are flushed and the 1049 follow directly. In the last row 2047 + 2 is one too many in
    // the same way, although the second block is tiny.
    struct Case {
        const char* what;
        size_t first, second; // two writes
        size_t spooledAfter;  // bytes the spooler has after both
    } cases[] = {
        {"exactly the free space stays buffered", 1000, 1048, 0},
        {"one byte more flushes and writes directly", 1000, 1049, 2049},
        {"a full buffer at once stays buffered", 2048, 0, 0},
        {"2,049 bytes at once go out directly", 2049, 0, 2049},
        {"a small block after a nearly full buffer", 2047, 2, 2049},
    };
    // The capture goes on growing across the reopening below, so each row is judged by what it
    // adds to the bytes of the rows before it.
    size_t before = 0;
    int seed = 0;
    std::string expected;
    for (const auto& c : cases) {
        // A new seed for each block makes the two blocks differ, so a direct write that overtook
        // the flushed buffer would be seen in the comparison with expected.
        std::string a = Pattern(c.first, ++seed), b = Pattern(c.second, ++seed);
        EXPECT_EQ(Write(a), (int)c.first) << c.what;
        EXPECT_EQ(Write(b), (int)c.second) << c.what;
        // This has to be read before the close, which sends whatever is still buffered and would
        // hide the difference between the rows.
        EXPECT_EQ(Captured().size(), before + c.spooledAfter) << c.what;
        expected += a + b;
        // For the rows with spooledAfter 0 this close is what brings the bytes to the spooler.
        // Reopening afterwards gives the next row an empty buffer.
        ASSERT_EQ(jobData_close(jd_, TRUE), 0) << c.what;
        ASSERT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);
        before = expected.size();
        EXPECT_EQ(Captured(), expected) << c.what << ": every byte, in order";
    }
}

TEST_F(JobDataTest, EmptyWritesAndAClosedStore) {
    EXPECT_EQ(jobData_spool_write(jd_, 0, nullptr), 0) << "0 bytes on an open store succeeds, also with NULL";
    EXPECT_EQ(jobData_spool_write(jd_, 5, nullptr), -1) << "NULL bytes with a count";
    // Neither the empty write nor the refused one may leave anything behind in the buffer.
    EXPECT_EQ(jd_->buffered, 0u);
    EXPECT_EQ(jobData_spool_write(nullptr, 1, "x"), -1);
    EXPECT_EQ(jobData_close(jd_, TRUE), 0);
    EXPECT_EQ(jobData_isOpened(jd_), 0);
    EXPECT_EQ(jobData_spool_write(jd_, 0, nullptr), -1) << "every write fails on a closed store";
    EXPECT_EQ(jobData_spool_write(jd_, 1, "x"), -1);
    EXPECT_EQ(jobData_close(jd_, TRUE), 0) << "no handle held: the result is the empty flush's";
    EXPECT_EQ(jobData_open(jd_, nullptr, nullptr, nullptr, 0), -1) << "a NULL handle fails";
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_CLOSED);
    // A failed open leaves the store usable: the same store opens again once it gets a valid
    // handle.
    EXPECT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);
    EXPECT_EQ(jobData_isOpened(jd_), 1);
}

// Spooler writes go in pieces of at most 1,000,000 bytes; a full piece the
// spooler takes only in part fails the write with nothing reported written.
TEST_F(JobDataTest, SpoolerPiecesAndShortTakes) {
    const std::string big = Pattern(2500000);
    // The first number limits what one call takes, the second what all calls take together, and 0
    // sets no limit. The write must therefore split into 1,000,000 + 1,000,000 + 500,000; a larger
    // piece would be taken short and fail it.
    plat_SetWriteFault(PLAT_WRITE_PRINTER, 1000000, 0);
    EXPECT_EQ(Write(big), 2500000) << "no piece is larger than 1,000,000 bytes";
    EXPECT_EQ(Captured(), big);

    // 1,500,000 bytes allowed in all: the first piece goes, the second is short.
    plat_SetWriteFault(PLAT_WRITE_PRINTER, 0, 1500000);
    // The poison value shows that the call itself stores 0 on failure and does not leave the
    // variable as it was.
    DWORD written = kPoison;
    // This goes past the store to the function below it, because the store's result is a plain -1
    // and does not show the written count.
    EXPECT_FALSE(drvio_printer_write(printer_, big.data(), (DWORD)big.size(), &written));
    EXPECT_EQ(written, 0u) << "a short full piece reports nothing written";
    EXPECT_EQ(Captured().size(), big.size() + 1500000) << "a whole first piece, then the part the spooler took";
    plat_ClearFaults();

    written = kPoison;
    EXPECT_TRUE(drvio_printer_write(printer_, "", 0, &written)) << "0 bytes succeed without a call";
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(drvio_printer_write(nullptr, "x", 1, &written));
    EXPECT_FALSE(drvio_printer_write(printer_, nullptr, 1, &written));
}

// A spooler that takes fewer bytes than offered is never a success: not in a
// direct write, not in a flush (whose bytes are then dropped).
TEST_F(JobDataTest, ShortTakesFailTheWrite) {
    // The sizes at the end are measured from here, so the total covers just the three failures of
    // this test.
    size_t start = Captured().size();
    plat_SetWriteFault(PLAT_WRITE_PRINTER, 3000, 0);
    // 5000 bytes exceed the buffer and go out directly as one piece, of which the spooler takes
    // 3000.
    EXPECT_EQ(Write(Pattern(5000)), -1) << "the last piece of a direct write taken short";

    plat_SetWriteFault(PLAT_WRITE_PRINTER, 1000, 0);
    EXPECT_EQ(Write(Pattern(1500)), 1500) << "buffered";
    // 1500 + 600 = 2100 does not fit in 2048, so the 1500 are flushed first and 1000 of them are
    // taken. The 600 new bytes are neither sent nor buffered, as the empty buffer below shows.
    EXPECT_EQ(Write(Pattern(600)), -1) << "the flush was taken short";
    EXPECT_EQ(jd_->buffered, 0u) << "the flushed buffer is empty after a failure";
    plat_ClearFaults();

    // The ten bytes go into the buffer without a spooler call, so the single injected failure
    // waits for the flush in the close.
    plat_InjectFailure("WritePrinter", ERROR_DISK_FULL, 1);
    EXPECT_EQ(Write(Pattern(10)), 10);
    EXPECT_EQ(jobData_close(jd_, TRUE), -1) << "the flush at the close failed";
    size_t afterFailures = Captured().size();
    // 3000 come from the direct write and 1000 from the flush. Neither the rest of those blocks
    // nor the 600 and 10 byte blocks may turn up later.
    EXPECT_EQ(afterFailures - start, 3000u + 1000u) << "only what the spooler took";
}

// Closing without success discards what is buffered; with success it goes.
// The engine's own document stays open either way.
TEST_F(JobDataTest, CloseSendsOrDropsTheBuffer) {
    EXPECT_EQ(Write("discarded"), 9);
    EXPECT_EQ(jobData_close(jd_, FALSE), 0);
    EXPECT_EQ(Captured(), "");
    ASSERT_EQ(jobData_open(jd_, printer_, nullptr, nullptr, 0), 0);
    EXPECT_EQ(Write("kept"), 4);
    EXPECT_EQ(jobData_close(jd_, TRUE), 0);
    EXPECT_EQ(Captured(), "kept");
    DWORD written = 0;
    // WritePrinter needs a started document, so its success shows that the close flushed the store
    // and left the document alone.
    EXPECT_TRUE(WritePrinter(printer_, (LPVOID) "+", 1, &written)) << "the engine's document was not ended";
    EXPECT_EQ(Captured(), "kept+");
}

// One spooler document per fax destination: a new handle with its own
// document; closing it ends that document only.
TEST_F(JobDataTest, SecondSpoolerDocument) {
    EXPECT_EQ(Write("first"), 5);
    EXPECT_EQ(jobData_close(jd_, TRUE), 0);
    ASSERT_EQ(jobData_openPrinter(jd_, printer_, nullptr, u"Destination 2", 7), 0);
    EXPECT_NE(jd_->printer, printer_);
    // The second document has a capture file of its own. Its name is taken while it is the latest
    // one, and the contents are compared after the close has flushed them.
    WCHAR second[MAX_PATH] = {0};
    plat_GetLastCaptureFile(second, MAX_PATH);
    EXPECT_NE(std::u16string(second), capture_);
    EXPECT_EQ(Write("second"), 6);
    EXPECT_EQ(jobData_closePrinter(jd_, TRUE), 0);
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_CLOSED);
    EXPECT_EQ(ReadWinFile(second), "second");
    EXPECT_EQ(Captured(), "first");
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer_, (LPVOID) "!", 1, &written)) << "the engine's document is still open";

    // When the new handle cannot be opened, the store stays closed and holds no printer, so it
    // does not fall back to the handle it was given.
    plat_InjectFailure("OpenPrinterW", ERROR_INVALID_PRINTER_NAME, 1);
    EXPECT_EQ(jobData_openPrinter(jd_, printer_, nullptr, u"x", 8), -1);
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_CLOSED);
    EXPECT_EQ(jd_->printer, nullptr);

    plat_InjectFailure("StartDocPrinterW", ERROR_DISK_FULL, 1);
    EXPECT_EQ(drvio_printer_force_open(printer_, nullptr, u"x", 9), nullptr)
        << "a handle without a document is not handed out";

    plat_InjectFailure("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
    // The result can thus be the very handle that was passed in. A caller has to compare the two
    // before it treats the result as a second document.
    EXPECT_EQ(drvio_printer_force_open(printer_, nullptr, u"x", 9), printer_)
        << "without memory for the name the given handle comes back";
    EXPECT_EQ(drvio_printer_force_close(nullptr), 0);
}

// The file direction appends to the file, reports its sizes, and survives
// short takes without repeating bytes; opening for reading never creates.
TEST_F(JobDataTest, FileDirection) {
    WriteWinFile(u"C:\\out\\form.bin", "12345");
    DWORD size = kPoison;
    ASSERT_EQ(jobData_openOutfile(jd_, u"C:\\out\\form.bin", &size, 0), 0);
    EXPECT_EQ(size, 5u) << "opened at its end";
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_FILE);
    // Each short take asks whether to go on (the texts the form-registration
    // output sets up); OK goes on with the bytes not yet written.
    HMODULE res = LoadLibraryExW(PLAT_DRIVER_DIRECTORY u"\\mrlres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // The question's text and caption are read from this resource module, so it has to be loaded
    // before the first short take and kept until the last write that may ask.
    ASSERT_NE(res, nullptr) << plat_ErrorName(GetLastError());
    jd_->resourceModule = res;
    jd_->fileErrorText = 4;
    plat_SetWriteFault(PLAT_WRITE_FILE, 700, 0);
    const std::string body = Pattern(5000);
    EXPECT_EQ(Write("ab"), 2);
    // The answers are queued before the write because each short take uses one up. 5000 bytes at
    // 700 a take need seven full takes (4900) and a last one of 100; the first seven leave a rest
    // and ask, the last does not.
    for (int i = 0; i < 7; ++i) plat_ScriptMessageBox(IDOK);
    EXPECT_EQ(Write(body), 5000) << "takes of 700 bytes: seven questions, each answered OK";
    plat_ClearFaults();
    EXPECT_EQ(plat_GetMessageBoxCount(), 7u);
    WCHAR text[256] = {}, caption[64] = {};
    UINT type = 0;
    ASSERT_TRUE(plat_GetLastMessageBox(text, 256, caption, 64, &type, nullptr));
    EXPECT_EQ(Utf8(caption), "Warning");
    EXPECT_EQ(Utf8(text).rfind("The output file cannot be written.", 0), 0u) << Utf8(text);
    EXPECT_EQ(type, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND));
    size = kPoison;
    EXPECT_EQ(jobData_closeOutfile(jd_, &size), 0);
    // The size reported at the close counts the whole file: 5 bytes that were there, 2 from the
    // short write and 5000 from the body.
    EXPECT_EQ(size, 5u + 2 + 5000);
    EXPECT_EQ(ReadWinFile(u"C:\\out\\form.bin"), "12345ab" + body);
    // Closing the file returns the store to the printer it was opened on and does not close the
    // store.
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_PRINTER);
    EXPECT_EQ(Captured(), "") << "nothing reached the spooler";

    // A write that fails asks again after each failure; Cancel, or a box that
    // cannot be shown, fails the write.
    ASSERT_EQ(jobData_openOutfile(jd_, u"C:\\out\\full.bin", nullptr, DRVIO_FILE_CREATE), 0);
    // 100 bytes are allowed in all. The first take gets them and OK retries the other 2900; that
    // retry takes nothing, and Cancel ends the write.
    plat_SetWriteFault(PLAT_WRITE_FILE, 0, 100);
    plat_ScriptMessageBox(IDOK);
    plat_ScriptMessageBox(IDCANCEL);
    EXPECT_EQ(Write(Pattern(3000)), -1);
    EXPECT_EQ(plat_GetMessageBoxCount(), 7u + 2) << "asked after the short take and after the failed retry";
    EXPECT_EQ(Write(Pattern(3000)), -1) << "no answer scripted: no box, no retry";
    plat_ClearFaults();
    EXPECT_EQ(jobData_closeOutfile(jd_, nullptr), 0);
    EXPECT_EQ(ReadWinFile(u"C:\\out\\full.bin").size(), 100u) << "what was taken stays, once";
    FreeLibrary(res);

    EXPECT_EQ(drvio_file_open(u"C:\\out\\missing.bin", DRVIO_FILE_READONLY), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WinFileExists(u"C:\\out\\missing.bin")) << "a read-only open does not create the file";
    EXPECT_EQ(jobData_openOutfile(jd_, u"C:\\out\\missing.bin", nullptr, DRVIO_FILE_READONLY), -1);
    // A file that cannot be opened leaves the direction as it was, so later writes still go to the
    // printer.
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_PRINTER);
}

// Output is switched to a file and back in the middle of a job. The buffer is flushed at the
// switch, so no byte crosses from one target to the other, and the printer sees the bytes from
// before and after as one stream.
TEST_F(JobDataTest, OutputToAFileInsteadOfThePrinter) {
    EXPECT_EQ(Write("before"), 6);
    ASSERT_EQ(jobData_startOutputPrinterAndFile(jd_, u"C:\\out\\copy.bin"), 0);
    EXPECT_EQ(Captured(), "before") << "the buffer went to the printer first";
    EXPECT_EQ(Write("filed"), 5);
    EXPECT_EQ(jobData_startOutputPrinterAndFile(jd_, u"C:\\out\\other.bin"), -1) << "only from the printer direction";
    EXPECT_EQ(jobData_finishOutputPrinterAndFile(jd_), 0);
    EXPECT_EQ(ReadWinFile(u"C:\\out\\copy.bin"), "filed");
    EXPECT_EQ(Write("after"), 5);
    EXPECT_EQ(jobData_close(jd_, TRUE), 0);
    EXPECT_EQ(Captured(), "beforeafter");
}

// Pages enter the store in order without gaps; the page index says where
// each lies; information items are addressed by page number.
TEST_F(JobDataTest, PageStoreBookkeeping) {
    EXPECT_EQ(jobData_page_isEnable(jd_), 0);
    EXPECT_EQ(jobData_page_startToStore(jd_, 0), -1) << "no store in use";
    // The store is told that its first page is number 3. Table positions are therefore page number
    // minus 3, and a start with any other first number would leave a gap.
    ASSERT_EQ(jobData_page_startToUse(jd_, 3, sizeof(pageInfo), 1), 0);
    EXPECT_EQ(jobData_page_isEnable(jd_), 1);
    // The path is copied now so that the file can still be looked up after the store has been
    // given up and its file deleted.
    std::u16string storePath = jd_->pageStore.path;

    EXPECT_EQ(Write("printed"), 7);
    const std::string page3 = Pattern(3000, 3), page4 = "four";
    ASSERT_EQ(jobData_page_startToStore(jd_, 3), 0);
    EXPECT_EQ(Captured(), "printed") << "the buffer was flushed into the old direction";
    EXPECT_EQ(jobData_startOutputPrinterAndFile(jd_, u"C:\\out\\x.bin"), -1) << "not while a page is stored";
    EXPECT_EQ(Write(page3.substr(0, 100)), 100);
    // 100 + 2900 passes the buffer's 2048 bytes, so one page mixes a flushed block with a direct
    // one. Both must land in the page store in order.
    EXPECT_EQ(Write(page3.substr(100)), 2900);
    EXPECT_EQ(jobData_page_endToStore(jd_), 0);
    EXPECT_EQ(jobData_page_endToStore(jd_), -1) << "no page is being stored";
    ASSERT_EQ(jobData_page_startToStore(jd_, 4), 0);
    EXPECT_EQ(Write(page4), 4);
    EXPECT_EQ(jobData_page_endToStore(jd_), 0);
    EXPECT_EQ(jd_->storedPages, 2);

    EXPECT_EQ(jobData_page_startToStore(jd_, 7), -1) << "a gap";
    EXPECT_EQ(jd_->direction, JOBDATA_DIR_PRINTER) << "the failed start touched nothing";
    ASSERT_EQ(jobData_page_startToStore(jd_, 5), 0) << "the next page";
    // A page without any write is still a page: it gets an index entry whose start and end are
    // equal.
    EXPECT_EQ(jobData_page_endToStore(jd_), 0);
    EXPECT_EQ(Captured(), "printed") << "stored pages do not reach the printer";

    // The end is exclusive and is the next page's start: page 3 fills 0 to 3000, page 4 adds four
    // bytes up to 3004, and the empty page 5 lies at 3004.
    struct Expected {
        LONG start, end;
    } index[] = {{0, 3000}, {3000, 3004}, {3004, 3004}};
    for (DWORD i = 0; i < 3; ++i) {
        jobDataPageIndex e{};
        ASSERT_EQ(variableArray_getItem(&jd_->pageIndex, i, &e), 0);
        EXPECT_EQ(e.start, index[i].start) << "page " << 3 + i;
        EXPECT_EQ(e.end, index[i].end) << "page " << 3 + i;
        EXPECT_EQ(e.firstCmdBlock, -1) << "page " << 3 + i;
    }
    std::string stored(3004, 0);
    ASSERT_EQ(tempFile_seekSet(&jd_->pageStore, 0), 0);
    ASSERT_EQ(tempFile_read(&jd_->pageStore, &stored[0], 3004), 3004);
    EXPECT_EQ(stored, page3 + page4);

    pageInfo info{};
    info.colorMode = 2;
    info.landscape = 1;
    EXPECT_EQ(jobData_page_setPageInfo(jd_, 4, sizeof info, &info), 0);
    pageInfo back{};
    // The poison value makes sure that the colour mode compared below was really read back from
    // the table.
    back.colorMode = kPoison;
    EXPECT_EQ(jobData_page_getPageInfo(jd_, 4, sizeof back, &back), 0);
    EXPECT_EQ(back.colorMode, 2u);
    EXPECT_EQ(back.landscape, 1u);
    // Pages 3 to 5 are in the table, so 2 and 6 are the nearest numbers outside it on either side.
    // An item size other than the one given at the start is refused too, here by one byte.
    EXPECT_EQ(jobData_page_getPageInfo(jd_, 2, sizeof back, &back), -1) << "before the first stored page";
    EXPECT_EQ(jobData_page_getPageInfo(jd_, 6, sizeof back, &back), -1) << "beyond the table";
    EXPECT_EQ(jobData_page_getPageInfo(jd_, 4, sizeof back - 1, &back), -1) << "a wrong item size";

    EXPECT_EQ(jobData_page_endToUse(jd_), 0);
    EXPECT_EQ(jobData_page_isEnable(jd_), 0);
    EXPECT_FALSE(WinFileExists(storePath.c_str())) << "the page-store file is deleted";
}
} // namespace
