// The tokens of a DDD source: words, numbers, quoted texts and hex blocks,
// each with its line. Line ends carry no meaning; "#" starts a comment.
// It does not know the grammar: the parser gives the tokens their meaning.
#pragma once

#include "dddt_model.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace dddt {

struct Token {
    enum Type { Word, Number, Text, Hex, End } type = End;
    std::string text; // Word: the word; Text: the UTF-8 text
    int64_t number = 0;
    bool sign = false; // Number: written with a leading + or -
    Bytes hex;         // Hex: the bytes
    int line = 0;
};

// A fault in a source, at a line (0: no line, as for command-line options).
struct SourceError : std::runtime_error {
    int line;
    SourceError(int at, const std::string& message) : std::runtime_error(message), line(at) {}
};

// Splits a source into tokens ending with one End token; throws SourceError.
std::vector<Token> Tokenize(const std::string& source, int firstLine = 1);

// How a token reads in an error message: the word, the number, "a text", ...
std::string Describe(const Token& t);

} // namespace dddt
