// The job-control text of the renderer: the head and trailer in both
// dialects, the stream header line's device and system versions, the
// time-stamp comment by mode, the page start's media-size and media-source
// arguments, and the job record.
#include "ctl2k.h"
#include "ddd_api.h"
#include "ddm_ids.h"
#include "jobinfo.h"
#include "output_fixture.h"
#include "pjl_reader.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace mrltest;
using namespace rendertest;

namespace {

const std::string kUelText = "\x1B%-12345X";

class Ctl2kTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        if (HasFatalFailure()) return;
        SetFlags(JOBFLAG_OPEN | JOBFLAG_HEADER_SENT);
        SYSTEMTIME t{};
        t.wYear = 2009;
        t.wMonth = 3;
        t.wDay = 4;
        t.wHour = 7;
        t.wMinute = 8;
        t.wSecond = 9;
        plat_SetLocalTime(&t);
        const char16_t name[] = u"Quarterly report";
        memcpy(pdev_->jobInfo.documentName, name, sizeof name);
    }
    void TearDown() override {
        plat_SetLocalTime(nullptr);
        OutputTest::TearDown();
    }
    // The data of the one Comment the last call wrote.
    std::string TakeComment() {
        xl::Stream s = TakeOps();
        EXPECT_EQ(s.names(), Names({"Comment"})) << s.str();
        const xl::Op* op = s.find("Comment");
        return op ? op->get("CommentData").bytes : std::string();
    }
};

// ---------------------------------------------------------------- head and trailer
TEST_F(Ctl2kTest, HeadAndTrailerInBothDialects) {
    struct Case {
        DWORD pjl;
        int head;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 1, kUelText + "@PJL ENTER LANGUAGE=PCLXL\n", {pjl::kUel, "@PJL ENTER LANGUAGE=PCLXL"}},
        {0, 1, kUelText, {pjl::kUel}},
        {1, 0, kUelText + "@PJL EOJ\n", {pjl::kUel, "@PJL EOJ"}},
        {0, 0, kUelText + "@EOJO\n", {pjl::kUel, "@EOJO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "PJL dialect " << c.pjl << ", head " << c.head);
        pdev_->jobInfo.pjlDialect = c.pjl;
        EXPECT_EQ(_ctl2k_sendTolm(pdev_, c.head, 0), 0);
        std::string bytes = Take();
        EXPECT_EQ(bytes, c.bytes);
        std::vector<pjl::Line> lines = pjl::ReadLines(bytes);
        EXPECT_EQ(pjl::Texts(lines), c.lines);
        for (const pjl::Line& line : lines) {
            if (line.kind == pjl::Kind::Uel) continue;
            EXPECT_EQ(line.end, pjl::LineEnd::LF) << line.str();
        }
    }
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 2, 0), -1) << "neither head nor trailer";
    EXPECT_EQ(_ctl2k_sendTolm(nullptr, 1, 0), -1);
    EXPECT_EQ(Take(), "");
    jobOutput_close(pdev_, TRUE);
    EXPECT_EQ(_ctl2k_sendTolm(pdev_, 0, 0), -1) << "a closed output";
}

// ---------------------------------------------------------------- stream header
TEST_F(Ctl2kTest, StreamHeaderLine) {
    struct Case {
        DWORD device; // DDM 8205
        DWORD osMajor, osMinor;
        const char* line;
    } cases[] = {
        {0x2010000, 5, 1, ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n"},
        {0x1010802, 5, 1, ") HP-PCL XL;2;1;VEVOD2-0.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n"}, // below the range
        {0x2000000, 5, 0, ") HP-PCL XL;2;1;VEVOD2-0.0.0,WINNT-5.0,MRL2DRV-2.4.3.4\n"},
        {0x2000105, 6, 1, ") HP-PCL XL;2;1;VEVOD2-0.1.5,WINNT-6.1,MRL2DRV-2.4.3.4\n"}, // inside
        {0x3020304, 10, 11, ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-a.b,MRL2DRV-2.4.3.4\n"}, // above; hexadecimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetItem(pdev_, DDM_PDL_VERSION, c.device);
        plat_SetVersion(c.osMajor, c.osMinor, 2600, VER_PLATFORM_WIN32_NT, u"");
        EXPECT_EQ(_ctl2k_trvInit(pdev_), 0);
        std::string bytes = Take();
        EXPECT_EQ(bytes, c.line);
        xl::Stream s = xl::DecodeStream(bytes);
        EXPECT_TRUE(s.ok && s.hasHeader) << s.str();
        EXPECT_EQ(s.header.protocolClass, 2);
        EXPECT_EQ(s.header.revision, 1);
    }
    SetItem(pdev_, DDM_PDL_VERSION, 0x2010000);
    plat_InjectFailure("GetVersionExW", ERROR_INVALID_PARAMETER, 1);
    EXPECT_EQ(_ctl2k_trvInit(pdev_), 0);
    EXPECT_EQ(Take(), ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.0,MRL2DRV-2.4.3.4\n") << "an unreadable system version";

    EXPECT_EQ(_ctl2k_trvInit(nullptr), -1);
    jobOutput_close(pdev_, TRUE);
    EXPECT_EQ(_ctl2k_trvInit(pdev_), -1) << "a closed output";
}

// ---------------------------------------------------------------- time stamps
TEST_F(Ctl2kTest, TimeStampModes) {
    const std::string where = "[2009,03/04,07:08:09][Quarterly report][C:\\test.prn]";
    struct Case {
        DWORD mode;
        const char16_t* text;
        std::string comment;
    } cases[] = {
        {0x4, u"", "\"" + where + "\""}, // the job-start comment
        {0x0, u"EndJob", "\"EndJob\""},
        {0x4, u"EndJob", "\"" + where + "EndJob\""},
        {0x5, u"", "\"" + where + "\""}, // restarting the clock writes nothing of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(_ctl2k_timestamp(pdev_, c.text, c.mode), 0);
        EXPECT_EQ(TakeComment(), c.comment);
    }

    // The elapsed part counts from the clock start, in milliseconds.
    pdev_->pageCtrl.timeStampState = GetTickCount() - 5000;
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"StartPage", 0x6), 0);
    std::string comment = TakeComment();
    std::string head = "\"" + where + "[";
    ASSERT_EQ(comment.compare(0, head.size(), head), 0) << comment;
    size_t ms = comment.find("ms]StartPage\"", head.size());
    ASSERT_NE(ms, std::string::npos) << comment;
    unsigned long elapsed = strtoul(comment.substr(head.size(), ms - head.size()).c_str(), nullptr, 10);
    EXPECT_GE(elapsed, 5000ul);
    EXPECT_LT(elapsed, 5000ul + 600000ul);

    // Mode 1 with no text: the clock restarts, nothing is written.
    pdev_->pageCtrl.timeStampState = 0;
    DWORD before = GetTickCount();
    EXPECT_EQ(_ctl2k_timestamp(pdev_, nullptr, 0x1), 0);
    EXPECT_GE(pdev_->pageCtrl.timeStampState, before);
    EXPECT_EQ(_ctl2k_timestamp(pdev_, nullptr, 0x6), 0);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"x", 0x2), 0);
    comment = TakeComment();
    EXPECT_EQ(comment.substr(0, 2), "\"[");
    EXPECT_LT(strtoul(comment.substr(2).c_str(), nullptr, 10), 600000ul) << comment;

    EXPECT_EQ(_ctl2k_timestamp(nullptr, u"x", 0x4), -1);
}

TEST_F(Ctl2kTest, TimeStampTexts) {
    // The port part stays empty when the printer's information cannot be read.
    plat_InjectFailure("GetPrinterW", ERROR_INVALID_HANDLE, -1);
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"", 0x4), 0);
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][Quarterly report][]\"");
    plat_ClearFaults();

    // Texts in the ANSI code page; the text is cut to 260 bytes.
    const char16_t accented[] = u"R\u00e9sum\u00e9";
    memcpy(pdev_->jobInfo.documentName, accented, sizeof accented);
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"caf\u00e9", 0x4), 0);
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][R\xe9sum\xe9][C:\\test.prn]caf\xe9\"");
    std::u16string longText(300, u'a');
    EXPECT_EQ(_ctl2k_timestamp(pdev_, longText.c_str(), 0), 0);
    EXPECT_EQ(TakeComment(), "\"" + std::string(260, 'a') + "\"");

    // A document name that fills its field without a terminator is cut.
    for (WCHAR& ch : pdev_->jobInfo.documentName) ch = u'd';
    EXPECT_EQ(_ctl2k_timestamp(pdev_, u"", 0x4), 0);
    EXPECT_EQ(TakeComment(), "\"[2009,03/04,07:08:09][" + std::string(260, 'd') + "][C:\\test.prn]\"");
}

// ---------------------------------------------------------------- page-start arguments
TEST_F(Ctl2kTest, MediaSizeArgument) {
    struct Case {
        const char* what;
        POINT lower, upper; // the Paper record's size limits
        WORD code;          // its portrait code
        WORD width, length; // the job's paper
        int result;
        BYTE media;
        WORD size[2];
    } cases[] = {
        {"fixed paper with its code", {2100, 2970}, {2100, 2970}, 2, 2100, 2970, 0, 2, {0, 0}},
        {"fixed paper with code Q", {2000, 2500}, {2000, 2500}, 'Q', 2000, 2500, 0, 'Q', {2000, 2500}},
        {"fixed in one direction only is variable", {2000, 2500}, {2000, 3000}, 'Q', 2000, 2600, 0, 'Q',
         {2000, 2600}},
        {"variable paper of A4 size", {900, 1390}, {2970, 4320}, 'Q', 2100, 2970, 0, 2, {0, 0}},
        {"variable paper of another size", {900, 1390}, {2970, 4320}, 'Q', 1000, 1480, 0, 'Q', {1000, 1480}},
        {"variable paper, A4 turned", {900, 1390}, {2970, 4320}, 'Q', 2970, 2100, 0, 'Q', {2970, 2100}},
        {"variable paper without code Q", {900, 1390}, {2970, 4320}, 2, 2100, 2970, -1, 0xEE, {0xEEEE, 0xEEEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paper record{};
        record.head.type = DDD_CAT_PAPER;
        record.lower = c.lower;
        record.upper = c.upper;
        record.portraitArg = c.code;
        PAPERINFO paper{};
        paper.width = c.width;
        paper.length = c.length;
        BYTE media = 0xEE;
        WORD size[2] = {0xEEEE, 0xEEEE};
        EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, &media, size), c.result);
        EXPECT_EQ(media, c.media);
        EXPECT_EQ(size[0], c.size[0]);
        EXPECT_EQ(size[1], c.size[1]);
    }

    // Without the record's size limits (no Paper record) the call fails.
    PAPERINFO paper{};
    Tray tray{};
    tray.head.type = DDD_CAT_INPUT_TRAY;
    BYTE media = 0xEE;
    WORD size[2] = {1, 1};
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, reinterpret_cast<const Paper*>(&tray), &media, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, nullptr, &media, size), -1);
    EXPECT_EQ(media, 0xEE);
    Paper record{};
    record.head.type = DDD_CAT_PAPER;
    EXPECT_EQ(_ctr2k_GetPaperArg(nullptr, &record, &media, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, nullptr, size), -1);
    EXPECT_EQ(_ctr2k_GetPaperArg(&paper, &record, &media, nullptr), -1);
}

// The sample model's input trays and their job-stream codes.
TEST_F(Ctl2kTest, MediaSourceArgument) {
    struct Case {
        WORD tray;
        int result;
        BYTE arg;
    } cases[] = {
        {7, 0, 1},      // automatic tray selection
        {1, 0, 4},      // tray 1
        {266, 0, 8},    // tray 4
        {4, 0, 3},      // bypass tray
        {99, -1, 0xEE}, // no such tray
        {0, -1, 0xEE},
    };
    for (const Case& c : cases) {
        BYTE arg = 0xEE;
        EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, pdev_->companionDdd, c.tray, &arg), c.result) << c.tray;
        EXPECT_EQ(arg, c.arg) << c.tray;
    }
    EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, pdev_->companionDdd, 1, nullptr), -1);
    BYTE arg = 0xEE;
    EXPECT_EQ(_ctr2k_GetInputbinArg(nullptr, nullptr, 1, &arg), -1);
    EXPECT_EQ(_ctr2k_GetInputbinArg(pdev_->mainDdd, nullptr, 1, &arg), 0) << "the trays lie in the main file";
    EXPECT_EQ(arg, 4);
}

TEST_F(Ctl2kTest, JobRecord) {
    TOLMJOB record{0xdeadbeef, 0xdeadbeef};
    EXPECT_EQ(tolminfo_initInfo(&record, printer(), 42), 0);
    EXPECT_EQ(record.jobId, 42u);
    EXPECT_EQ(record.docMonitor, 0u);
    EXPECT_EQ(tolminfo_initInfo(nullptr, printer(), 42), -1);
}

} // namespace
