// Job-stream splitter and line reader for tests: cuts a job stream into the
// job-control lines before the PCL XL stream header, the PCL XL stream itself
// (decoded by xl_decoder.h) and the lines after it, keeping every line's exact
// bytes and telling LF from CR LF line ends. It reads text lines only; it
// does not interpret PJL commands or check their syntax.
#pragma once

#include "xl_decoder.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace mrltest {
namespace pjl {

// The universal exit: ESC and "%-12345X".
constexpr char kUel[] = "\x1B%-12345X";

enum class LineEnd { None, LF, CRLF };

enum class Kind {
    Uel,    // a universal exit (it is followed directly by the next line's text)
    Pjl,    // a line beginning with "@PJL" and a blank, or "@PJL" alone
    Bare,   // another line beginning with "@" (attribute lines of the bare dialect)
    Other,  // any other line
};

struct Line {
    size_t offset = 0;  // offset of the line's first byte in the job stream
    Kind kind = Kind::Other;
    std::string text;   // without its line end; the universal exit's own bytes for Kind::Uel
    LineEnd end = LineEnd::None;
    std::string raw;    // the exact bytes, line end included

    // Readable form: <UEL>, or the text with \r and \n spelt out.
    std::string str() const;
};

// The lines of bytes [begin, end): a universal exit at the start of a line is
// an entry of its own; a last line without LF has LineEnd::None.
std::vector<Line> ReadLines(const std::string& bytes, size_t begin = 0, size_t end = std::string::npos);

// The texts of the lines (kUel for a universal exit), for comparing sequences.
std::vector<std::string> Texts(const std::vector<Line>& lines);
// The lines' bytes joined again.
std::string Raw(const std::vector<Line>& lines);

// A job stream in its three parts.
struct Job {
    bool ok = false;
    std::string error;       // the decoder's error when the PCL XL part does not decode
    size_t errorOffset = 0;
    std::vector<Line> head;  // everything before the stream header line
    bool hasXl = false;      // a stream header line was found
    size_t xlBegin = 0;      // offset of the stream header line
    size_t xlEnd = 0;        // offset after the last operator: the tail's universal exit or the end
    xl::Stream xl;           // the decoded PCL XL part
    std::vector<Line> tail;  // everything after the PCL XL part

    std::vector<std::string> headTexts() const { return Texts(head); }
    std::vector<std::string> tailTexts() const { return Texts(tail); }
};

// Splits a job stream. The PCL XL part starts at the first line that reads as
// a stream header line (") HP-PCL XL;"), at a line start or right after a
// universal exit, and ends at the first universal exit between its
// operators. Without a stream header line every byte is a head line.
Job SplitJob(const std::string& bytes);

void PrintTo(const Line& line, std::ostream* os);

} // namespace pjl
} // namespace mrltest
