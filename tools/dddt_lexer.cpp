// Tokens of a DDD source.
#include "dddt_lexer.h"

#include <cctype>

namespace dddt {

namespace {

// Returns the value 0 to 15, or -1 for any other character, which the callers use to end a number
// or report a fault.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool WordStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
// A hyphen may stand inside a word but not start one, so input-tray is a single token.
bool WordChar(char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '-'; }

// UTF-8 of one code point below 0x100.
void AppendLatin(std::string& out, unsigned v) {
    if (v < 0x80) {
        out += (char)v;
    } else {
        // Two-byte form for 0x80 to 0xFF: 0xE9 gives 0xC3 (0xC0 with the top bits 3) and then 0xA9
        // (0x80 with the low bits 0x29).
        out += (char)(0xC0 | v >> 6);
        out += (char)(0x80 | (v & 0x3F));
    }
}

// Walks the source once with the cursor i_. Run skips blanks, picks the token kind from the next
// one or two characters and lets the matching method consume the rest. It holds the source by
// reference, so the string must outlive it.
class Lexer {
public:
    Lexer(const std::string& s, int line) : s_(s), line_(line) {}

    std::vector<Token> Run() {
        std::vector<Token> out;
        for (;;) {
            SkipBlanks();
            Token t;
            t.line = line_;
            if (i_ >= s_.size()) {
                t.type = Token::End;
                out.push_back(t);
                return out;
            }
            char c = s_[i_];
            // Tested before words because x also starts a word: x"41" is a hex block, xy a word.
            // The quote must follow the x directly.
            if (c == 'x' && i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
                HexLiteral(t);
            } else if (c == '"') {
                TextLiteral(t);
            } else if (std::isdigit((unsigned char)c) ||
                       ((c == '-' || c == '+') && i_ + 1 < s_.size() && std::isdigit((unsigned char)s_[i_ + 1]))) {
                NumberLiteral(t);
            } else if (WordStart(c)) {
                t.type = Token::Word;
                while (i_ < s_.size() && WordChar(s_[i_])) t.text += s_[i_++];
            } else {
                throw SourceError(line_, std::string("unexpected character '") + c + "'");
            }
            out.push_back(std::move(t));
        }
    }

private:
    void SkipBlanks() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (std::isspace((unsigned char)c)) {
                ++i_;
            } else {
                return;
            }
        }
    }

    // Pairs digits across blanks and line ends, so "4 1" is the byte 0x41. A "#" is no comment in
    // here but a fault.
    void HexLiteral(Token& t) {
        t.type = Token::Hex;
        i_ += 2;
        int pending = -1;
        for (;;) {
            if (i_ >= s_.size()) throw SourceError(t.line, "hex block without its closing quote");
            char c = s_[i_++];
            if (c == '"') break;
            if (c == '\n') ++line_;
            if (std::isspace((unsigned char)c)) continue;
            int d = HexDigit(c);
            if (d < 0) throw SourceError(line_, std::string("'") + c + "' in a hex block");
            if (pending < 0) {
                pending = d;
            } else {
                t.hex.push_back((uint8_t)(pending << 4 | d));
                pending = -1;
            }
        }
        // A digit still waiting at the closing quote means an odd number of digits.
        if (pending >= 0) throw SourceError(t.line, "a hex block needs two digits per byte");
    }

    void TextLiteral(Token& t) {
        t.type = Token::Text;
        ++i_;
        for (;;) {
            // A text cannot run over a line end, which is why this method has no need to count
            // lines.
            if (i_ >= s_.size() || s_[i_] == '\n') throw SourceError(t.line, "text without its closing quote");
            char c = s_[i_++];
            if (c == '"') return;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (i_ >= s_.size()) throw SourceError(t.line, "text without its closing quote");
            char e = s_[i_++];
            switch (e) {
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            case 'n': t.text += '\n'; break;
            case 'r': t.text += '\r'; break;
            case 't': t.text += '\t'; break;
            case 'x': {
                // Both digits must lie within the source before either is used. Exactly two are
                // taken, so \x413 reads as "A" followed by "3".
                int h = i_ + 1 < s_.size() ? HexDigit(s_[i_]) : -1;
                int l = h >= 0 ? HexDigit(s_[i_ + 1]) : -1;
                if (l < 0) throw SourceError(t.line, "\\x needs two hex digits");
                // The two digits name a code point, not a raw byte: \xE9 enters the text as the
                // UTF-8 of U+00E9.
                AppendLatin(t.text, (unsigned)(h << 4 | l));
                i_ += 2;
                break;
            }
            default: throw SourceError(t.line, std::string("unknown escape \\") + e);
            }
        }
    }

    // Run calls this only at a digit or at a sign with a digit behind it, so s_[i_] is valid after
    // the sign. A leading 0 does not mean octal: 010 is ten.
    void NumberLiteral(Token& t) {
        t.type = Token::Number;
        bool negative = false;
        if (s_[i_] == '+' || s_[i_] == '-') {
            t.sign = true;
            negative = s_[i_] == '-';
            ++i_;
        }
        int64_t v = 0;
        bool any = false;
        if (s_[i_] == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            i_ += 2;
            while (i_ < s_.size() && HexDigit(s_[i_]) >= 0) {
                v = v * 16 + HexDigit(s_[i_++]);
                any = true;
                // Testing after each digit keeps v far from the int64_t limit. Values above 32
                // bits still pass; the parser applies the range of each field.
                if (v > 0xFFFFFFFFFFLL) throw SourceError(line_, "number too large");
            }
        } else {
            while (i_ < s_.size() && std::isdigit((unsigned char)s_[i_])) {
                v = v * 10 + (s_[i_++] - '0');
                any = true;
                if (v > 0xFFFFFFFFFFLL) throw SourceError(line_, "number too large");
            }
        }
        // Refuses 0x without digits and numbers that run into a word, such as 12ab or 3-4.
        if (!any || (i_ < s_.size() && WordChar(s_[i_]))) throw SourceError(line_, "malformed number");
        t.number = negative ? -v : v;
    }

    const std::string& s_;
    size_t i_ = 0;
    int line_;
};

} // namespace

std::vector<Token> Tokenize(const std::string& source, int firstLine) { return Lexer(source, firstLine).Run(); }

std::string Describe(const Token& t) {
    switch (t.type) {
    case Token::Word: return "'" + t.text + "'";
    case Token::Number: return "the number " + std::to_string(t.number);
    case Token::Text: return "a text";
    case Token::Hex: return "a hex block";
    default: return "the end of the source";
    }
}

} // namespace dddt
