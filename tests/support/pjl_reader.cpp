// Job-stream splitter and line reader for tests: lines are cut at LF, a CR
// right before the LF belongs to the line end, and a universal exit at a line
// start stands alone because the job-control text follows it without a break.
#include "pjl_reader.h"

namespace mrltest {
namespace pjl {

namespace {

constexpr size_t kUelSize = sizeof kUel - 1;
// What follows the binding byte of a stream header line.
constexpr char kHeaderAfterBinding[] = " HP-PCL XL;";
constexpr size_t kHeaderAfterBindingSize = sizeof kHeaderAfterBinding - 1;

bool At(const std::string& b, size_t at, size_t end, const char* text, size_t size) {
    return size <= end - at && b.compare(at, size, text) == 0;
}

Kind KindOf(const std::string& text) {
    if (text.compare(0, 4, "@PJL") == 0 && (text.size() == 4 || text[4] == ' ')) return Kind::Pjl;
    if (!text.empty() && text[0] == '@') return Kind::Bare;
    return Kind::Other;
}

// Reads lines from `at` to `end` into `out`; with stopAtHeader, stops before a
// line that reads as a stream header line. Returns where it stopped.
size_t ReadInto(const std::string& b, size_t at, size_t end, bool stopAtHeader, std::vector<Line>& out) {
    while (at < end) {
        if (At(b, at, end, kUel, kUelSize)) {
            Line uel;
            uel.offset = at;
            uel.kind = Kind::Uel;
            uel.text = uel.raw = kUel;
            out.push_back(uel);
            at += kUelSize;
            continue;
        }
        if (stopAtHeader && end - at > kHeaderAfterBindingSize &&
            At(b, at + 1, end, kHeaderAfterBinding, kHeaderAfterBindingSize))
            return at;
        Line line;
        line.offset = at;
        size_t lf = b.find('\n', at);
        size_t next = lf == std::string::npos || lf >= end ? end : lf + 1;
        line.raw = b.substr(at, next - at);
        line.text = line.raw;
        if (next > at && b[next - 1] == '\n') {
            line.text.pop_back();
            line.end = LineEnd::LF;
            if (!line.text.empty() && line.text.back() == '\r') {
                line.text.pop_back();
                line.end = LineEnd::CRLF;
            }
        }
        line.kind = KindOf(line.text);
        out.push_back(line);
        at = next;
    }
    return at;
}

} // namespace

std::string Line::str() const {
    if (kind == Kind::Uel) return "<UEL>";
    std::string s = text;
    if (end == LineEnd::CRLF) s += "\\r";
    if (end != LineEnd::None) s += "\\n";
    return s;
}

std::vector<Line> ReadLines(const std::string& bytes, size_t begin, size_t end) {
    std::vector<Line> lines;
    if (end > bytes.size()) end = bytes.size();
    if (begin < end) ReadInto(bytes, begin, end, false, lines);
    return lines;
}

std::vector<std::string> Texts(const std::vector<Line>& lines) {
    std::vector<std::string> texts;
    for (const Line& l : lines) texts.push_back(l.text);
    return texts;
}

std::string Raw(const std::vector<Line>& lines) {
    std::string raw;
    for (const Line& l : lines) raw += l.raw;
    return raw;
}

Job SplitJob(const std::string& bytes) {
    Job job;
    size_t at = ReadInto(bytes, 0, bytes.size(), true, job.head);
    if (at == bytes.size()) {
        job.ok = true;
        return job;
    }
    job.hasXl = true;
    job.xlBegin = at;
    xl::Options o;
    o.expectHeader = true;
    o.stopAtUel = true;
    job.xl = xl::Decode((const uint8_t*)bytes.data(), bytes.size(), at, o);
    if (!job.xl.ok) {
        job.error = job.xl.error;
        job.errorOffset = job.xl.errorOffset;
        job.xlEnd = job.xl.end;
        return job;
    }
    job.xlEnd = job.xl.end;
    ReadInto(bytes, job.xlEnd, bytes.size(), false, job.tail);
    job.ok = true;
    return job;
}

void PrintTo(const Line& line, std::ostream* os) { *os << line.str(); }

} // namespace pjl
} // namespace mrltest
