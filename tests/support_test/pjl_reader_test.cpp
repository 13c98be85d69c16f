// The job-stream splitter and line reader of the test support: job streams of
// both dialects cut into head lines, the PCL XL part and tail lines, with
// every byte kept and LF told from CR LF.
#include "mrltest.h"
#include "pjl_reader.h"

using namespace mrltest;
using pjl::Kind;
using pjl::LineEnd;
using xl::Bytes;

namespace {

class PjlReaderTest : public RootTest {};

// Held as a std::string so that + with a literal joins texts. Its nine bytes explain the offsets
// expected below: whatever follows a leading universal exit starts at offset 9.
const std::string kUel = pjl::kUel;
const std::string kStreamHeader = ") HP-PCL XL;2;1;VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4\n";

// BeginSession, a ReadImage whose data holds the bytes of a universal exit,
// and EndSession.
std::string SessionWithUelInsideData() {
    // The length 10 after 0xFB counts the nine bytes of the exit plus the LF added here. A
    // splitter that searched for the next exit instead of stepping over the data by its length
    // would end the PCL XL part inside the image and lose the closing 0x42.
    return Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00, 0xF8, 0x8F, 0x41,
                  0xC1, 0, 0, 0xF8, 0x6D, 0xC1, 1, 0, 0xF8, 0x63, 0xC0, 0, 0xF8, 0x65, 0xB1, 0xFB, 10}) +
           kUel + "\n" + Bytes({0x42});
}

TEST_F(PjlReaderTest, PjlDialectJobSplitsIntoItsThreeParts) {
    // The exit runs straight into the first command, two commands end in LF and the line without
    // @PJL ends in CR LF, so kind and line end have to be found line by line.
    const std::string head = kUel + "@PJL SET JOBATTR=\"@JOAU=someone\"\n" + "@PJL SET JOBATTR=\"@CODE=12\"\n" +
                             "@FANU={0312345678}\r\n";
    const std::string xlPart = kStreamHeader + SessionWithUelInsideData();
    const std::string tail = kUel + "@PJL COMMENT VQJOBINFO VERSION=1.0.0\r\n" +
                             "@PJL COMMENT VQJOBINFO END\r\n" + "@PJL EOJ\n";
    const std::string stream = head + xlPart + tail;

    pjl::Job job = pjl::SplitJob(stream);
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.headTexts(), (std::vector<std::string>{kUel, "@PJL SET JOBATTR=\"@JOAU=someone\"",
                                                         "@PJL SET JOBATTR=\"@CODE=12\"", "@FANU={0312345678}"}));
    // ASSERT ends the test on a wrong count, because the checks below index up to head[3].
    ASSERT_EQ(job.head.size(), 4u);
    EXPECT_EQ(job.head[0].kind, Kind::Uel);
    // The exit forms a line of its own without a line end, which is why the first command starts
    // at offset 9 and not after an LF.
    EXPECT_EQ(job.head[0].end, LineEnd::None);
    EXPECT_EQ(job.head[1].kind, Kind::Pjl);
    EXPECT_EQ(job.head[1].offset, 9u);
    EXPECT_EQ(job.head[1].end, LineEnd::LF);
    EXPECT_EQ(job.head[3].kind, Kind::Bare);
    EXPECT_EQ(job.head[3].end, LineEnd::CRLF);
    // raw keeps the line end that the text in headTexts() leaves out; Raw() below can rebuild the
    // head only from raw.
    EXPECT_EQ(job.head[3].raw, "@FANU={0312345678}\r\n");
    EXPECT_EQ(pjl::Raw(job.head), head);

    ASSERT_TRUE(job.hasXl);
    EXPECT_EQ(job.xlBegin, head.size());
    // The range is half-open: xlEnd is one past the last PCL XL byte, and so the offset of the
    // tail's universal exit.
    EXPECT_EQ(job.xlEnd, head.size() + xlPart.size());
    EXPECT_EQ(job.xl.header.comment, "VEVOD2-1.0.0,WINNT-5.1,MRL2DRV-2.4.3.4");
    EXPECT_EQ(job.xl.names(), (std::vector<std::string>{"BeginSession", "ReadImage", "EndSession"}));
    // The exit inside the image comes back as data, and EndSession after it was still found, so
    // the split was made at the second exit.
    EXPECT_EQ(job.xl.find("ReadImage")->data, kUel + "\n");

    EXPECT_EQ(job.tailTexts(), (std::vector<std::string>{kUel, "@PJL COMMENT VQJOBINFO VERSION=1.0.0",
                                                         "@PJL COMMENT VQJOBINFO END", "@PJL EOJ"}));
    ASSERT_EQ(job.tail.size(), 4u);
    // Offsets of tail lines count from the start of the whole stream, not from the start of the
    // tail.
    EXPECT_EQ(job.tail[0].offset, job.xlEnd);
    EXPECT_EQ(job.tail[1].end, LineEnd::CRLF);
    EXPECT_EQ(job.tail[3].end, LineEnd::LF);
    // The three parts joined give the input again: no byte is dropped between them, counted twice
    // or normalized.
    EXPECT_EQ(pjl::Raw(job.head) + stream.substr(job.xlBegin, job.xlEnd - job.xlBegin) + pjl::Raw(job.tail),
              stream);
}

TEST_F(PjlReaderTest, BareDialectJobWithoutCommands) {
    // No command lines: the stream header follows the universal exit directly.
    const std::string stream = kUel + kStreamHeader + Bytes({0x41, 0x42}) + kUel + "@EOJO\n";
    pjl::Job job = pjl::SplitJob(stream);
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.headTexts(), (std::vector<std::string>{kUel}));
    EXPECT_EQ(job.xlBegin, 9u);
    EXPECT_EQ(job.xl.names(), (std::vector<std::string>{"BeginSession", "EndSession"}));
    EXPECT_EQ(job.tailTexts(), (std::vector<std::string>{kUel, "@EOJO"}));
    EXPECT_EQ(job.tail[1].kind, Kind::Bare);
    EXPECT_EQ(pjl::Raw(job.tail), kUel + "@EOJO\n");
}

TEST_F(PjlReaderTest, StreamWithoutTailOrWithoutPclXl) {
    pjl::Job noTail = pjl::SplitJob(kUel + kStreamHeader + Bytes({0x41}));
    ASSERT_TRUE(noTail.ok) << noTail.error;
    // Nine bytes of exit, the header line and the single operator 0x41. Without a closing exit the
    // PCL XL part runs to the end of the stream, and that is no error.
    EXPECT_EQ(noTail.xlEnd, 9 + kStreamHeader.size() + 1);
    EXPECT_TRUE(noTail.tail.empty());

    pjl::Job textOnly = pjl::SplitJob(kUel + "@PJL ENTER LANGUAGE=PCLXL\n@EOJO");
    ASSERT_TRUE(textOnly.ok);
    // A job without a stream header is still ok; its lines all go to the head, so callers must
    // look at hasXl before they use xl.
    EXPECT_FALSE(textOnly.hasXl);
    EXPECT_EQ(textOnly.headTexts(), (std::vector<std::string>{kUel, "@PJL ENTER LANGUAGE=PCLXL", "@EOJO"}));
    EXPECT_EQ(textOnly.head.back().end, LineEnd::None) << "the last line has no line end";
    EXPECT_TRUE(textOnly.tail.empty());
}

TEST_F(PjlReaderTest, PclXlPartThatDoesNotDecodeIsReportedWithItsOffset) {
    const std::string head = kUel + "@PJL JOB\n";
    // A value without its attribute id right before the tail's universal exit.
    const std::string stream = head + kStreamHeader + Bytes({0x41, 0xC0, 0x01}) + kUel + "@PJL EOJ\n";
    pjl::Job job = pjl::SplitJob(stream);
    EXPECT_FALSE(job.ok);
    // Operator 0x41 is at +0 and the value at +1 and +2, so +3 is the first byte of the exit,
    // where an attribute id was due. The offset counts from the start of the stream, not of the
    // PCL XL part.
    EXPECT_EQ(job.errorOffset, head.size() + kStreamHeader.size() + 3) << job.error;
    EXPECT_NE(job.error.find("not followed by an attribute id"), std::string::npos) << job.error;
    EXPECT_EQ(job.headTexts(), (std::vector<std::string>{kUel, "@PJL JOB"}));
    // The head read before the error stays available, but no tail is given.
    EXPECT_TRUE(job.tail.empty());

    pjl::Job bigEndian = pjl::SplitJob(kUel + "( HP-PCL XL;2;1;x\n");
    EXPECT_FALSE(bigEndian.ok);
    // The high-byte-first header is taken as the start of a PCL XL part and refused at its first
    // byte, not passed over as a text line.
    EXPECT_EQ(bigEndian.errorOffset, 9u) << bigEndian.error;
}

TEST_F(PjlReaderTest, LinesKeepTheirExactBytes) {
    const std::string text = "@PJL\n@PJLX=1\r\n\n\r\nplain\rtext\n" + kUel + kUel + "@PJL EOJ";
    std::vector<pjl::Line> lines = pjl::ReadLines(text);
    struct Want {
        Kind kind;
        const char* text;
        LineEnd end;
    };
    // @PJL counts as a command only as a whole word, so @PJLX=1 is Bare. An empty line is kept as
    // Other with its line end, and two exits in a row give two lines.
    const Want want[] = {
        {Kind::Pjl, "@PJL", LineEnd::LF},
        {Kind::Bare, "@PJLX=1", LineEnd::CRLF},
        {Kind::Other, "", LineEnd::LF},
        {Kind::Other, "", LineEnd::CRLF},
        {Kind::Other, "plain\rtext", LineEnd::LF},  // a CR alone is part of the text
        {Kind::Uel, pjl::kUel, LineEnd::None},
        {Kind::Uel, pjl::kUel, LineEnd::None},
        {Kind::Pjl, "@PJL EOJ", LineEnd::None},
    };
    // The loop indexes want by the number of lines read, so the counts must match first.
    ASSERT_EQ(lines.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, want[i].kind) << i << ": " << lines[i].str();
        EXPECT_EQ(lines[i].text, want[i].text) << i;
        EXPECT_EQ(lines[i].end, want[i].end) << i << ": " << lines[i].str();
    }
    // str() writes CR and LF as visible escapes, which lets a failure message show which line end
    // was found.
    EXPECT_EQ(lines[1].str(), "@PJLX=1\\r\\n");
    EXPECT_EQ(lines[5].str(), "<UEL>");
    EXPECT_EQ(pjl::Raw(lines), text);

    // A range of the bytes: the line cut at the range's end has no line end.
    std::vector<pjl::Line> part = pjl::ReadLines(text, 5, 10);
    // The arguments are begin and end, not begin and length: bytes 5 to 9 are @PJLX. Ten bytes
    // from offset 5 would have reached past the CR LF into the next line.
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].offset, 5u);
    EXPECT_EQ(part[0].text, "@PJLX");
    EXPECT_EQ(part[0].end, LineEnd::None);
    // An empty range gives no lines, not one empty line, and a start beyond the text gives none
    // either.
    EXPECT_TRUE(pjl::ReadLines(text, 10, 10).empty());
    EXPECT_TRUE(pjl::ReadLines(text, text.size() + 5).empty());
}

} // namespace
